// The fixture of the plotter's program-start tests: a scratch store whose
// programs are a small recorder (its argument vector, working directory and
// standard input written to RECORD_FILE) under the names the plotter knows.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "plotter/tqr_file.h"
#include "plotter/tqr_launch.h"
#include "tqr_calc_fixture.h"

namespace launch_test {

namespace ln = tarquil::launch;
namespace fs = std::filesystem;

// One start of the recorder: its name, folder, arguments and input.
struct run {
  std::string name, cwd;
  std::vector<std::string> args;
  bool empty_input = false;
};

class Launch : public CalcStore {
 protected:
  void SetUp() override {
    CalcStore::SetUp();
    record = dir / "record.txt";
    ::setenv("RECORD_FILE", record.c_str(), 1);
    for (const char* v : {"RECORD_WRITE", "RECORD_TEXT", "RECORD_COPY", "RECORD_STATUS", "TESSIVAL", "TARQUIL"})
      ::unsetenv(v);
    tp::log_file_name = (dir / "tarquil.log").string();
    tp::tessival_getenv = tp::tarquil_getenv = false;
    tp::tessival_path_name = tp::tarquil_path_name = tp::tessival_dir = "";
    tp::data_directory = dir.string();
    tp::num_tessival = 1;
    tp::version(1) = "Windows version";
    tp::Tessival = recorder("tessicon").string();
    tp::my_editor = recorder("editor").string();
    tp::num_edit = 2;
    tp::version(2) = "Windows version";
    tp::plot_prf = true;
    tp::edit_pcr = tp::edit_new = tp::draw_tvs = false;
    for (std::string* s : {&tp::system_browser, &tp::system_PS_viewer, &tp::system_PDF_reader,
                           &tp::system_BMP_viewer, &tp::system_HGL_viewer, &tp::system_CIF_viewer})
      s->clear();
    tarquil::tqr_file::command_line_mode = true;
    ln::tvs_file.clear();
  }
  void TearDown() override {
    for (const char* v : {"RECORD_FILE", "RECORD_WRITE", "RECORD_TEXT", "RECORD_COPY", "RECORD_STATUS", "TESSIVAL",
                          "TARQUIL"})
      ::unsetenv(v);
    tarquil::tqr_file::command_line_mode = false;
    CalcStore::TearDown();
  }
  // The recorder under a name, in the folder "bin" of the scratch folder.
  fs::path recorder(const std::string& name, const fs::path& folder = {}) const {
    const fs::path where = folder.empty() ? dir / "bin" : folder;
    fs::create_directories(where);
    const fs::path p = where / name;
    if (!fs::exists(fs::symlink_status(p))) fs::create_symlink(RECORD_LAUNCH, p);
    return p;
  }
  // The starts recorded so far; a program not waited for may still be
  // starting, so its block is waited for when `expected` says how many
  // there should be.
  std::vector<run> runs(std::size_t expected = 0) const {
    std::vector<run> out = recorded();
    for (int i = 0; i < 2000 && out.size() < expected; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      out = recorded();
    }
    return out;
  }
  std::vector<run> recorded() const {
    std::vector<run> out;
    std::vector<std::string> lines = read_lines(record);
    // Only whole blocks: the input line ends one.
    while (!lines.empty() && lines.back().rfind("stdin", 0) != 0) lines.pop_back();
    for (const std::string& l : lines) {
      const std::string key = l.substr(0, l.find(' ')), value = l.size() > key.size() ? l.substr(key.size() + 1) : "";
      if (key == "run") out.push_back({value, "", {}, false});
      else if (key == "cwd") out.back().cwd = value;
      else if (key == "arg") out.back().args.push_back(value);
      else if (l == "stdin empty") out.back().empty_input = true;
    }
    return out;
  }
  static void answers(const std::vector<std::string>& a) { platform::script::add_answers(a); }
  fs::path record;
};

}  // namespace launch_test
