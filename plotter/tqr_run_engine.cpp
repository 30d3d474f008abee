// The engine run of menu 94: the control file and its data file, the
// engine's working-directory file, the run (waited for, window alive), the
// replot of the profile file the run wrote, the editor and the structure
// viewer after it; menu 2020 starts the structure viewer.
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "crystlib/ftext.h"
#include "crystlib/units.h"
#include "platform/os/os.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_prf.h"
#include "plotter/tqr_ini.h"
#include "plotter/tqr_launch.h"
#include "plotter/tqr_macr.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_plot.h"

namespace tarquil::launch {

using crystlib::rtrim;
using crystlib::trim;
namespace tp = tarquil::tarquil_params;
namespace fs = std::filesystem;

namespace {

// The write times of the profile files before the run (none: absent).
std::map<std::string, std::optional<fs::file_time_type>> marks;
bool marking = false;

std::optional<fs::file_time_type> write_time(const std::string& file) {
  std::error_code ec;
  if (file.empty() || !fs::is_regular_file(file, ec)) return std::nullopt;
  const auto t = fs::last_write_time(file, ec);
  if (ec) return std::nullopt;
  return t;
}

// The two lines of tessival.dir; false when it is missing or short.
bool read_engine_dir(std::string& folder, std::string& code) {
  const std::string file = platform::os::native_path(trim(tp::tessival_dir));
  if (file.empty() || !platform::os::file_exists(file)) return false;
  std::ifstream in(file);
  std::string l1, l2;
  if (!in || !std::getline(in, l1)) return false;
  crystlib::units::drop_utf8_bom(l1);  // an editor's byte-order mark
  if (!l1.empty() && l1.back() == '\r') l1.pop_back();
  folder = trim(l1);
  if (!std::getline(in, l2)) {
    code.clear();
    return false;
  }
  if (!l2.empty() && l2.back() == '\r') l2.pop_back();
  code = trim(l2);
  return true;
}

void note(std::string_view text) { tp::trash_box = realwin::message_box(text, "Running Tessival:"); }

// The text after position `from` read as a free-format integer.
bool first_integer(const std::string& line, std::size_t from, int& value) {
  std::istringstream s(from < line.size() ? line.substr(from) : std::string());
  return static_cast<bool>(s >> value);
}

// The extension of a name (after its last dot, lower case), "" when none.
std::string extension_of(const std::string& name) {
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || name.find_first_of("/\\", dot) != std::string::npos) return {};
  std::string e = name.substr(dot + 1);
  realwin::lower_case(e);
  return e;
}

std::string stem_of(const std::string& name) {
  const std::size_t dot = name.find_last_of('.');
  return extension_of(name).empty() && (dot == std::string::npos || name.find_first_of("/\\", dot) != std::string::npos)
             ? name
             : name.substr(0, dot);
}

}  // namespace

std::string engine_program() {
  const std::string t = unquoted(tp::Tessival);
  return t.empty() ? std::string("tessicon") : platform::os::native_path(t);
}

void mark_profile_files(const std::string& stem) {
  marks.clear();
  marking = true;
  for (const std::string& s : {stem, stem + "_1"}) {
    const std::string f = platform::os::find_with_extension(s, ".prf");
    marks[s] = write_time(f);
  }
}

void clear_profile_marks() {
  marks.clear();
  marking = false;
}

void lecture_tessival_tmp(int& state) { state = services::lecture_tessival_tmp(); }

void run_tessival() {
  // Each run starts as a single-pattern run that looks for its own scene
  // file, whatever the control file of an earlier run said.
  tvs_file.clear();
  tp::multi_pattern = false;
  tp::ZV_NPATT = 0;
  clear_profile_marks();
  // 1. The engine's working-directory file gives the starting folder.
  if (!tp::tessival_getenv) {
    note("No TESSIVAL environment variable has been defined:");
  } else {
    const std::string file = platform::os::native_path(trim(tp::tessival_dir));
    if (!file.empty() && platform::os::file_exists(file)) {
      std::ifstream in(file);
      std::string l;
      if (in && std::getline(in, l)) {
        crystlib::units::drop_utf8_bom(l);  // an editor's byte-order mark
        if (!l.empty() && l.back() == '\r') l.pop_back();
        tp::data_directory = trim(l);
      }
    }
  }
  // 3. The control file.
  std::string chosen = rtrim(file_of(PCR));
  if (!realwin::get_open_file_name(chosen, "Select Tessival input file", trim(tp::data_directory),
                                   {{"PCR files", "*.PCR;*.NEW"}}))
    return;
  std::string name, folder;
  text_helpers::get_name_directory(chosen, name, folder);
  tp::data_directory = folder;
  // 5. A ".new" file becomes the control file; another extension gives way
  // to the ".pcr" file of the same name. Only the extension is compared in
  // lower case: the names keep their case.
  const std::string ext = extension_of(name);
  std::string code = stem_of(name);
  const std::string dir = with_separator(folder);
  if (ext == "new") {
    const std::string from = dir + name, to = dir + code + ".pcr";
    if (!copy_replacing(from, to)) {
      tp::trash_box = realwin::message_box(" ! " + from + " cannot be copied to " + to + " !", "Tarquil",
                                           realwin::MB_ICONEXCLAMATION);
      return;
    }
    note("Tessival input file .NEW is copied to .PCR file before launching Tessival");
  } else if (ext != "pcr") {
    note(("Incorrect Tessival input file: the corresponding " + code + ".PCR file will be used").substr(0, 256));
  }
  name = code + ".pcr";
  file_of(PCR) = name;
  const std::string pcr = dir + name;
  // 7-8. The control file's NPATT line and job code.
  std::ifstream in(pcr);
  if (!in) {
    file_error(pcr, "\"OPEN file\" error");
    return;
  }
  std::string line;
  if (!std::getline(in, line)) return;  // an empty file: nothing to run
  int job = 0;
  bool job_found = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("NPATT", 0) == 0) {
      tp::multi_pattern = true;
      int n = 0;
      tp::ZV_NPATT = first_integer(line, 5, n) ? n : 0;
      continue;
    }
    if ((!line.empty() && line[0] == '!') || line.rfind("W_PAT", 0) == 0) continue;
    if (!first_integer(line, 0, job)) {
      file_error(pcr);
      return;
    }
    job_found = true;
    break;
  }
  in.close();
  if (!job_found) return;
  // 9. The data file, whatever the case of its extension.
  std::string data;
  if (job != 2 && std::abs(job) != 3 && !tp::multi_pattern) {
    static const std::pair<const char*, const char*> candidates[] = {
        {"", ".dat"}, {"", ".uxd"}, {"", ".int"}, {"1", ".int"}, {"", ".acq"}, {"", ".udf"}, {"", ".csv"},
        {"", ".xrdml"}};
    bool found = false;
    for (const auto& [suffix, e] : candidates) {
      const std::string f = platform::os::find_with_extension(dir + code + suffix, e);
      if (f.empty()) continue;
      tp::file_name = f;
      data = *suffix ? std::string() : code;
      found = true;
      break;
    }
    if (!found) {
      std::string d;
      if (!realwin::get_open_file_name(d, "Select Tessival data file", trim(tp::data_directory),
                                       {{"data files", "*.dat; *.uxd; *.int; *.acq; *.udf; *.csv; *.xrdml"}}))
        return;
      std::string dname, dfolder;
      text_helpers::get_name_directory(d, dname, dfolder);
      // The engine runs in the control file's folder: a data file elsewhere
      // is given with its folder.
      data = with_separator(dfolder) == dir ? stem_of(dname) : with_separator(dfolder) + stem_of(dname);
      tp::file_name = d;
    }
  }
  // 10. The engine's working-directory file, when it exists.
  if (tp::tessival_getenv) {
    const std::string file = platform::os::native_path(trim(tp::tessival_dir));
    if (!file.empty() && platform::os::file_exists(file)) {
      const std::vector<std::string> lines{rtrim(tp::data_directory), code};
      if (crystlib::units::write_file_replacing(file, lines) != 0) {
        file_error(file);
        return;
      }
    }
  }
  // 11. The run, waited for.
  // A code or data name that begins with '-' goes as ./-name, which the
  // engine does not take for an option (it refused the run).
  command c{engine_program(), {platform::os::file_argument(code)}, dir.empty() ? std::string() : dir};
  if (!data.empty()) c.args.push_back(platform::os::file_argument(data));
  c.empty_input = true;  // the plotter waits: no one could answer a question
  mark_profile_files(dir + code);
  services::argument_area area;
  const bool ran = start_entry(tp::num_tessival, c, area, true);
  if (!ran) {
    clear_profile_marks();
    return;
  }
  // 12. The profile file of the run.
  bool found_run = true;
  if (tp::plot_prf) {
    if (tp::tessival_getenv) {
      get_dernier_fichier_pcr();
      if (tp::Lecture_ok) trace_dernier_fichier_prf();
      else found_run = false;
    } else {
      note("No TESSIVAL environment variable defined : PRF file cannot be displayed !");
    }
  }
  clear_profile_marks();
  // 13. The control file or its new-parameter file in the editor.
  if (found_run && tp::Lecture_ok && (tp::edit_pcr || tp::edit_new)) {
    std::string f;
    if (tp::edit_pcr) {
      f = trim(file_of(PCR));
    } else {
      const std::string p = trim(file_of(PCR));
      new_file() = stem_of(p) + ".new";
      f = new_file();
    }
    services::edition_fichier(f);
  }
  // 14. The structure viewer.
  if (tp::draw_tvs) launch_vistrelle("auto");
}

void get_dernier_fichier_pcr() {
  std::string folder, code;
  // A folder of any length: the file found in it is the one the run wrote.
  if (!read_engine_dir(folder, code)) {
    tp::Lecture_ok = false;
    return;
  }
  const std::string dir = with_separator(folder);
  file_of(PCR) = dir + code + ".pcr";
  tp::Lecture_ok = true;
  const std::string stem = dir + code;
  tp::file_name = stem + (tp::ZV_NPATT < 2 || !tp::multi_pattern ? ".PRF" : "_1.PRF");
}

void trace_dernier_fichier_prf() {
  const std::string wanted = rtrim(tp::file_name);
  const std::string stem = stem_of(wanted);
  const std::string file = stem.size() < wanted.size()
                               ? platform::os::find_with_extension(stem, wanted.substr(stem.size()))
                               : (platform::os::file_exists(wanted) ? wanted : std::string());
  bool fresh = !file.empty();
  if (fresh && marking) {
    const auto it = marks.find(stem);
    const auto now = write_time(file);
    fresh = it == marks.end() || !it->second || (now && *now > *it->second);
    if (!fresh)
      tp::trash_box = realwin::message_box(" ! The profile file " + file + " was not written by this run !",
                                           "Tarquil", realwin::MB_ICONEXCLAMATION);
  }
  if (fresh) {
    const std::string kept_pcr = file_of(PCR);
    const int kept_npatt = tp::ZV_NPATT;
    const bool kept_multi = tp::multi_pattern;
    tp::reinitialisation();
    tp::file_name = file;
    tp::ZV_NPATT = kept_npatt;
    file_of(PCR) = kept_pcr;
    tp::multi_pattern = kept_multi;
    tp::Num_file_format = tp::my_rietveld_default_format;
    // The reset cleared the kind of profile plot: without it the observed,
    // calculated, difference and tick slots would be drawn as four patterns.
    tp::set_profile_plot_kind(tp::Num_file_format);
    tqr_file::data_file_name = file;
    tqr_file::numero_format = tp::Num_file_format;
    tqr_file::lecture_rietveld_file();
    tp::sup_file = tp::Npat + 1 != tp::MaxCourbes;
    if (tp::Lecture_ok) {
      tp::zoom = tp::focus = false;
      tp::powder_toolbar_enabled = true;
      if (tp::ZV_NPATT > 1) {
        tp::PRF_buttons = false;
        main_window::modif_toolbar_prf();
        tp::num_ZV_NPATT = 1;
      }
      tqr_plot::dessin();
    }
    main_window::modification_menus();
  }
  realwin::update_menu_item(703, realwin::MENU_GRAYED);
}

void launch_vistrelle(std::string_view mode) {
  std::string folder, code;
  if (tp::tessival_getenv && read_engine_dir(folder, code)) tp::data_directory = folder;
  if (trim(tvs_file).empty()) {
    tvs_file = with_separator(tp::data_directory) + code + "1.tvs";
    if (code.empty() || !platform::os::file_exists(tvs_file)) {
      tvs_file.clear();
      return;
    }
  }
  if (rtrim(mode).substr(0, 4) != "auto") {
    std::string chosen = tvs_file;
    if (!realwin::get_open_file_name(chosen, "Select Vistrelle file", trim(tp::data_directory),
                                     {{"TVS files for Vistrelle", "*.TVS"}}))
      return;
    tvs_file = chosen;
  }
  start(command{"vistrelle", {rtrim(tvs_file)}, working_folder()}, false);
}

}  // namespace tarquil::launch
