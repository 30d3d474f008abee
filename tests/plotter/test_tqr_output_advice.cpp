// The messages of outputs tarquil cannot create in a folder the user may not
// write: each names the file and says what to do. The writes run in a child
// that is not the superuser, so that the folder refuses them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "as_unprivileged.h"
#include "platform/script/script.h"
#include "plotter/calc/tqr_calc.h"
#include "plotter/tqr_set.h"
#include "tqr_calc_fixture.h"

namespace calc = tarquil::calc;
namespace fs = std::filesystem;

namespace {

class OutputAdvice : public CalcStore {};

// The message boxes the script backend showed, one a line.
std::string boxes() {
  std::string out;
  for (const std::string& l : platform::script::log())
    if (l.find("message_box") != std::string::npos) out += l + "\n";
  return out;
}

TEST_F(OutputAdvice, OutputsInAReadOnlyFolderSayWhatToDo) {
  struct row {
    const char* what;
    std::string file;  // in the scratch folder
    std::vector<std::string> answers;
    std::function<void()> write;
  };
  pattern(1, {20.0f, 40.0f, 60.0f}, {0, 10, 0});
  tp::num_file_on_screen = 1;
  tp::longueur_d_onde(1) = 1.54056f;
  const std::vector<row> rows = {
      {"integration results", calc::integration_file_name, {"ok"}, [] { calc::calculation_command(610); }},
      {"wavelength change", "p.NWL", {"answer * 2 1.0", "ok", "ok"},
       [this] {
         tp::data_file(1).name = (dir / "p.dat").string();
         calc::change_wave_length();
       }},
      {"settings", "tarquil.set", {"yes", "ok"},
       [this] {
         tp::tarquil_file_setup = (dir / "tarquil.set").string();
         tarquil::settings::save_tarquil_setup();
       }},
  };
  const std::string advice = " (the folder " + dir.string() + " cannot be written: run in a folder you may write)";
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string shown = run_as_unprivileged([&] {
      platform::script::clear_log();
      platform::script::add_answers(r.answers);
      r.write();
      return boxes();
    });
    EXPECT_NE(shown.find((dir / r.file).string()), std::string::npos) << shown;
    EXPECT_NE(shown.find(advice), std::string::npos) << shown;
    EXPECT_FALSE(fs::exists(dir / r.file));
  }
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
}

}  // namespace
