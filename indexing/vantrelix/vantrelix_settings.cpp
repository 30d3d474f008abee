// The settings file vantrelix.ini: found in the configuration folder, read
// key by key (keys in any case, anywhere in a non-comment line; values keep
// their case), written anew by the end box.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <utility>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_file_checks.h"
#include "crystlib/units.h"
#include "indexing/vantrelix/vantrelix_front.h"
#include "platform/os/os.h"
#include "platform/realwin/realwin.h"
#include "tools/text_helpers/text_helpers.h"

namespace indexing::vantrelix {

namespace ff = crystlib::fortran_format;
namespace fs = std::filesystem;

namespace {

constexpr int setting_unit = 33;

// The line of the file holding key, as it stands in the file; false when no
// non-comment line holds it. The file is searched from its top. A line that
// holds the key only after its "=" (structure=my_cell_content) holds it in
// a value, whose text that is: the search goes on below it.
bool key_line(const std::string& key, std::string& line) {
  crystlib::units::rewind_unit(setting_unit);
  for (;;) {
    std::string k = key, lowered;
    bool found = false;
    text_helpers::recherche(setting_unit, k, found, lowered, "!#", true);
    if (!found) return false;
    if (lowered.find(k) < lowered.find('=')) break;
  }
  crystlib::units::backspace_unit(setting_unit);
  return crystlib::units::read_record(setting_unit, line) == 0;
}

// The text after the first "=" without its surrounding blanks; false when
// there is no "=" or nothing after it.
bool value_of(const std::string& line, std::string& value) {
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  value = trimmed(line.substr(eq + 1));
  return !value.empty();
}

bool real_value(const std::string& key, float& x) {
  std::string line, v;
  if (!key_line(key, line) || !value_of(line, v)) return false;
  float r = 0;
  if (ff::read(v, "*", {r}).iostat != 0 || !std::isfinite(r)) return false;
  x = r;
  return true;
}

void yes_no(const std::string& key, bool& answer, bool* found = nullptr) {
  answer = false;
  std::string line;
  const bool f = key_line(key, line);
  if (found) *found = f;
  if (f) get_create_answer(line, answer);
}

}  // namespace

std::string trimmed(const std::string& s) {
  const std::size_t b = s.find_first_not_of(' ');
  const std::size_t e = s.find_last_not_of(" \r");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

void get_create_answer(const std::string& line, bool& answer) {
  std::string v, word;
  if (!value_of(line, v)) return;
  if (ff::read(v, "*", {word}).iostat != 0 || word.empty()) return;
  if (word[0] == 'y' || word[0] == 'Y') answer = true;
}

void chaine_sans_blanc(std::string& text) { std::erase(text, ' '); }

void get_setting_file_name() {
  front.setting_path = (fs::path(platform::os::config_directory("TARQUIL")) / "vantrelix.ini").string();
  front.settings = settings_record{};
  lecture_winvantrel_ini();
}

void lecture_winvantrel_ini() {
  settings_record& s = front.settings;
  // A file that cannot be opened (none, a folder) leaves the defaults; one
  // that is there but cannot be reached or read (a loop of links, a name too
  // long, a named pipe or a device) is named with the reason.
  if (const std::string problem = crystlib::file_checks::input_file_problem(front.setting_path);
      problem == "not found" || problem == "a folder, not a file") {
    return;
  } else if (!problem.empty()) {
    realwin::message_box("The settings file " + front.setting_path + " cannot be read (" + problem +
                             "): the default settings are used",
                         "Settings file:");
    return;
  }
  if (crystlib::units::open_unit(setting_unit, front.setting_path, "old", "asis", "read") != 0) return;
  float x = 0;
  s.x_pos = real_value("x_pos", x) && x >= 0.0f && x <= 0.5f ? x : 0.15f;
  s.y_pos = real_value("y_pos", x) && x >= 0.0f && x <= 0.5f ? x : 0.05f;
  if (real_value("width", x)) {
    x = std::fabs(x);
    s.width = x + s.x_pos > 1.0f ? 1.0f - s.x_pos : x;
  } else {
    s.width = 1.0f - 2.0f * s.x_pos;
  }
  if (real_value("height", x)) {
    x = std::fabs(x);
    s.height = x + s.y_pos > 1.0f ? 1.0f - s.y_pos : x;
  } else {
    s.height = 1.0f - 2.0f * s.y_pos;
  }
  yes_no("create_PCR_input_file", s.create_PCR_input_file, &s.pcr_answered);
  s.irf_file.clear();
  s.irf_file_missing.clear();
  std::string line, v;
  if (key_line("IRF_FILE", line) && value_of(line, v)) {
    s.irf_file = v;
    if (!platform::os::file_exists(s.irf_file)) s.irf_file_missing = std::exchange(s.irf_file, {});
  }
  yes_no("create_CRY_input_file", s.create_CRY_input_file);
  yes_no("create_expo_input_file", s.create_expo_input_file);
  if (s.create_expo_input_file) {
    std::string word;
    s.structure = "struct";
    if (key_line("structure", line) && value_of(line, v) && ff::read(v, "*", {word}).iostat == 0 && !word.empty())
      s.structure = word;
    s.cell_content = key_line("cell_content", line) && value_of(line, v) ? v : "C 4 H 9 O 6 N 1";
    s.space_group = key_line("space_group", line) && value_of(line, v) ? v : "";
  }
  crystlib::units::close_unit(setting_unit);
}

std::vector<std::string> setting_lines(const settings_record& s) {
  std::vector<std::string> r;
  auto yn = [](bool b) { return b ? "y" : "n"; };
  r.push_back("! Setting file for VANTRELIX");
  r.push_back(" ");
  r.push_back("[VANTRELIX WINDOW]");
  r.push_back(ff::write("(A,F5.2)", {"x_pos =", s.x_pos}));
  r.push_back(ff::write("(A,F5.2)", {"y_pos =", s.y_pos}));
  r.push_back(ff::write("(A,F5.2)", {"width =", s.width}));
  r.push_back(ff::write("(A,F5.2)", {"height =", s.height}));
  r.push_back(" ");
  r.push_back("[TESSIVAL]");
  r.push_back(std::string("create_PCR_input_file=") + yn(s.create_PCR_input_file));
  // A file chosen in this run replaces the one named but missing.
  const std::string irf = trimmed(s.irf_file).empty() ? trimmed(s.irf_file_missing) : trimmed(s.irf_file);
  if (!irf.empty()) r.push_back("irf_file=" + irf);
  r.push_back(" ");
  r.push_back("[CRYSFIRE]");
  r.push_back(std::string("create_CRY_input_file=") + yn(s.create_CRY_input_file));
  r.push_back("");
  r.push_back("[EXPO]");
  if (s.create_expo_input_file) {
    r.push_back("create_expo_input_file=y");
    r.push_back("space_group=" + trimmed(s.space_group));
    r.push_back("structure=" + trimmed(s.structure));
    r.push_back("cell_content=" + trimmed(s.cell_content));
  } else {
    r.push_back("create_expo_input_file=n");
    r.push_back("!space_group=P 21 21 21");
    r.push_back("!structure=struct");
    r.push_back("!cell_content=C4 H9 O6 N1");
  }
  return r;
}

int click_on_bye() {
  if (front.setting_path.empty()) return 1;
  return crystlib::units::write_file_replacing(front.setting_path, setting_lines(front.settings));
}

}  // namespace indexing::vantrelix
