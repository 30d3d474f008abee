// The end of a morlinix run: the first solution read back from the
// condensed results, the CRY file and the dated cell summary, the
// profile-matching control file (the instrument dialogs and settings of the
// shared front end), the settings file and the final box.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "crystlib/fortran_format.h"
#include "crystlib/fortran_format_fit.h"
#include "crystlib/units.h"
#include "indexing/common/pcr_pm.h"
#include "indexing/morlin/morlin_data.h"
#include "indexing/morlinix/morlinix_front.h"
#include "indexing/vantrelix/vantrelix_front.h"
#include "platform/os/os.h"
#include "platform/realwin/realwin.h"
#include "tools/text_helpers/text_helpers.h"

namespace indexing::morlinix {

namespace ff = crystlib::fortran_format;
namespace fs = std::filesystem;
namespace mo = indexing::morlin;
namespace vx = indexing::vantrelix;
using vx::trimmed;
using namespace realwin;

namespace {

// The unit of the input's positions, by its CHOICE keyword.
pcr_module::pcr_record::unit peak_unit() {
  using unit = pcr_module::pcr_record::unit;
  switch (mo::CHOICE) {
    case 0: return unit::sin2_theta;
    case 2: return unit::theta;
    case 3: return unit::two_theta;
    case 4: return unit::d;
    default: return unit::inverse_d2;
  }
}

std::vector<std::string> file_lines(const std::string& name, bool& opened) {
  std::vector<std::string> v;
  std::ifstream in(platform::os::native_path(name));
  opened = static_cast<bool>(in);
  for (std::string s; std::getline(in, s);) {
    if (!s.empty() && s.back() == '\r') s.pop_back();
    v.push_back(s);
  }
  return v;
}

bool is_comment(const std::string& line) {
  const std::size_t b = line.find_first_not_of(' ');
  return b != std::string::npos && (line[b] == '!' || line[b] == '#');
}

// The index of the first non-comment line at or after from holding key in
// any case; -1 when none does.
int find_line(const std::vector<std::string>& lines, std::string key, std::size_t from = 0) {
  text_helpers::lower_case(key);
  for (std::size_t i = from; i < lines.size(); ++i) {
    if (is_comment(lines[i])) continue;
    std::string l = lines[i];
    text_helpers::lower_case(l);
    if (l.find(key) != std::string::npos) return static_cast<int>(i);
  }
  return -1;
}

// The number between the first "=" and the first stop character after it.
bool number_after_equal(const std::string& line, char stop, float& x) {
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  std::size_t end = line.find(stop, eq + 1);
  if (end == std::string::npos) end = line.size();
  return ff::read(line.substr(eq + 1, end - eq - 1), "*", {x}).iostat == 0;
}

void announce(const std::string& text) { message_box(text, "File created:"); }

}  // namespace

// ---- Settings ----

void get_setting_file_name() {
  vx::front_data& f = vx::front;
  f.setting_path = (fs::path(platform::os::config_directory("TARQUIL")) / "morlinix.ini").string();
  f.settings = vx::settings_record{};
  f.settings.cell_content = "C 4  H 9  O 6  N 1";
  f.settings.structure = "struct";
  vx::lecture_winvantrel_ini();
}

std::vector<std::string> setting_lines() {
  std::vector<std::string> r = vx::setting_lines(vx::front.settings);
  r[0] = "! Setting file for MORLINIX";
  r[2] = "[MORLINIX_Window]";
  for (std::string& l : r)
    if (l.rfind("irf_file=", 0) == 0) l.replace(0, 9, "IRF_file=");
  // The EXPO section follows the CRYSFIRE answer without a blank line.
  for (std::size_t i = 1; i < r.size(); ++i)
    if (r[i] == "[EXPO]" && r[i - 1].empty()) {
      r.erase(r.begin() + static_cast<std::ptrdiff_t>(i) - 1);
      break;
    }
  return r;
}

int click_on_bye() {
  if (vx::front.setting_path.empty()) return 1;
  return crystlib::units::write_file_replacing(vx::front.setting_path, setting_lines());
}

// ---- Result files ----

void lecture_fichier_cnd() {
  win.result_flag = 0;
  bool opened = false;
  const std::vector<std::string> lines = file_lines(win.condensed_file_name, opened);
  if (!opened) return;
  const int found = find_line(lines, "CYCLE RESULTS");
  if (found < 0 || found + 10 >= static_cast<int>(lines.size())) return;
  double cell[6] = {};  // the digits of the file: a float wrote 98.001000 as 98.000999
  for (int k = 0; k < 3; ++k) {
    float sa = 0, sb = 0;
    if (ff::read(lines[found + 8 + k], "(6X,2F10.6,11X,2F10.6)", {cell[k], sa, cell[k + 3], sb}).iostat != 0) return;
  }
  // A cell that no file made from it could hold, or a crystal system that
  // gives no Laue class, is no solution; the file and its lines are named
  // once a run.
  auto refuse = [](const std::string& where, const std::string& why) {
    const std::string text = " ! ERROR READING THE " + trimmed(win.condensed_file_name) + " FILE AT " + where + "! " + why;
    if (text != win.condensed_refusal) message_box(trimmed(text), "MORLINIX");
    win.condensed_refusal = text;
  };
  if (const std::string why = pcr_module::unusable_cell(cell); !why.empty())
    return refuse("LINES " + std::to_string(found + 9) + " TO " + std::to_string(found + 11), why);
  // The block's header is the nearest line above the cell lines whose
  // characters 2 to 4 are "** "; none above them means no solution.
  int header = -1;
  for (int i = found + 9; i >= 0; --i)
    if (lines[i].size() >= 4 && lines[i].compare(1, 3, "** ") == 0) {
      header = i;
      break;
    }
  if (header < 0) return;
  const std::string& h = lines[header];
  const std::size_t test = h.find("TEST");
  const std::string system = trimmed(h.substr(4, test == std::string::npos ? std::string::npos : test - 4));
  std::string laue;
  pcr_module::laue_class_of_system(system, laue);
  if (laue.empty())
    return refuse("LINE " + std::to_string(header + 1), "(the header \"" + system + "\" names no crystal system)");
  win.crystal_system = system;
  for (int k = 0; k < 6; ++k) win.solution_cell[k] = cell[k];
  win.result_flag = 1;
}

void creation_fichier_cry() {
  if (!vx::front.settings.create_CRY_input_file) return;
  lecture_fichier_cnd();
  if (win.result_flag == 0) {
    message_box("No solution has been found !", "MORLINIX:");
    return;
  }
  pcr_module::laue_class_of_system(win.crystal_system, win.laue_symbol);
  std::string symbol = trimmed(win.laue_symbol);
  vx::chaine_sans_blanc(symbol);
  const double* c = win.solution_cell;
  const std::vector<std::string> lines{"Morlin solution (Automatic generated CRY file)",
                                       win.crystal_system.substr(0, 4), symbol,
                                       ff::write("(6F10.4)", {c[0], c[1], c[2], c[3], c[4], c[5]})};
  std::string why;
  if (crystlib::units::write_file_replacing(platform::os::native_path(win.cry_file_name), lines, &why) != 0) {
    message_box(" ! ERROR WRITING THE " + win.cry_file_name + " FILE ! " + why, "Error writing a file:");
    return;
  }
  announce(" ==> " + trimmed(win.cry_file_name) + " file has been created");
  win.result_flag = 0;
  lecture_fichier_out();
}

std::string summary_file_name(const std::string& listing) {
  std::string name, dir;
  text_helpers::get_name_directory(listing, name, dir);
  return dir + name.substr(0, name.find('.', 1)) + "_morlin_cell.sum";  // a leading dot belongs to the name
}

void lecture_fichier_out() {
  const std::string sum = summary_file_name(win.listing_file_name);
  bool opened = false;
  const std::vector<std::string> lines = file_lines(win.listing_file_name, opened);
  std::vector<std::string> out;
  const int n = static_cast<int>(lines.size());
  bool complete = opened;
  for (int i = opened ? find_line(lines, "TOTAL NUMBER OF LINES =") : -1; i >= 0;
       i = find_line(lines, "TOTAL NUMBER OF LINES =", i + 1)) {
    float nl = 0, vol = 0, fom = 0, cell[6] = {};
    bool ok = i + 4 < n && number_after_equal(lines[i], '\0', nl);
    for (int k = 0; ok && k < 3; ++k) {
      const std::string& l = lines[i + 1 + k];
      ok = l.size() >= 47 && ff::read(l.substr(6, 10), "*", {cell[k]}).iostat == 0 &&
           ff::read(l.substr(37, 10), "*", {cell[k + 3]}).iostat == 0;
    }
    ok = ok && number_after_equal(lines[i + 4], 'A', vol);
    const int calc = ok ? find_line(lines, "NUMBER OF CALC. LINES =", i + 5) : -1;
    ok = ok && calc >= 0 && calc + 2 < n && number_after_equal(lines[calc + 2], '(', fom);
    if (!ok) {
      // A block the summary cannot read is said, not passed over in silence
      // (the summary would stop there with no word of it).
      message_box("! ERROR READING THE " + trimmed(win.listing_file_name) + " FILE AT LINE " + std::to_string(i + 1) +
                      "! (a solution's block cannot be read)",
                  "MORLINIX");
      complete = false;
      break;
    }
    // Values the summary's fields cannot hold (a count of lines that is no
    // count, a cell, volume or figure of merit out of range) end it there,
    // named with the block's line.
    if (!(nl >= 0.0f && nl < 1.0e6f) || !pcr_module::unusable_cell(cell).empty() || !(vol > 0.0f && vol < 1.0e7f) ||
        !(fom > -1.0e4f && fom < 1.0e7f)) {
      message_box("! ERROR READING THE " + trimmed(win.listing_file_name) + " FILE AT LINE " + std::to_string(i + 1) +
                      "! (the solution's values are out of range)",
                  "MORLINIX");
      complete = false;
      break;
    }
    const platform::os::date_time t = platform::os::local_date_time();
    const std::string date = ff::write("(I2.2,'/',I2.2,'/',I2.2)", {t.day, t.month, t.year % 100});
    const std::string time = ff::write("(I2.2,':',I2.2,':',I2.2)", {t.hour, t.minute, t.second});
    // A figure of merit of 10000 or more fills its 8 columns and would run
    // into the count before it: a blank comes first and the rest of the line
    // is one column further on, as after a count of three digits.
    const std::string fom_text =
        fom < 9999.995f ? ff::write("(F8.2)", {fom}) : " " + crystlib::fortran_format::fitting_text(fom, 8, 2);
    out.push_back(pcr_module::summary_with_count(
        ff::write("(I2,A,F11.3,F6.2,A2,A12,A9,A9,7X,3F9.4,3F8.3)",
                  {static_cast<int>(nl), fom_text, vol, 1.0f, " P", " WinMORLINIX", " " + date, " " + time, cell[0],
                   cell[1], cell[2], cell[3], cell[4], cell[5]}),
        static_cast<int>(nl)));
  }
  std::string why;
  if (crystlib::units::write_file_replacing(platform::os::native_path(sum), out, &why) != 0) {
    message_box(" ! ERROR WRITING THE " + sum + " FILE ! " + why, "Error writing a file:");
    return;
  }
  if (complete) announce(" ==>> " + trimmed(sum) + " file has been created");
}

// ---- Control file ----

void dialog_box_tessival_file() {
  lecture_fichier_cnd();
  if (win.result_flag == 0) return;
  vx::settings_record& s = vx::front.settings;
  if (s.pcr_answered && s.create_PCR_input_file) return;
  const int answer = message_box(" Create PCR input file (profile matching mode)\n for Tessival?", "Win_MORLINIX ",
                                 MB_YESNO);
  if (answer == IDYES) s.create_PCR_input_file = true;
}

void get_background_points() {
  vx::front_data& f = vx::front;
  f.peak_positions.assign(&mo::peak_positions(1), &mo::peak_positions(1) + mo::n_peaks);
  f.peak_backgrounds.assign(&mo::peak_background(1), &mo::peak_background(1) + mo::n_peaks);
  f.peak_backgrounds_given = mo::has_background == 1 && mo::n_peaks > 0;
  f.pcr.background_x.clear();
  f.pcr.background_y.clear();
  f.pcr.background = false;
  const std::size_t dot = win.input_file_name.find_last_of('.');
  std::string name, dir;
  text_helpers::get_name_directory(win.input_file_name, name, dir);
  if (dot == std::string::npos || name.find('.', 1) == std::string::npos) return;  // no extension (a leading dot is none)
  // Its reading errors are morlinix's own, titled like its other file errors.
  vx::get_background_points(win.input_file_name.substr(0, dot), "Error reading a file:");
}

void creation_fichier_pcr() {
  vx::front_data& f = vx::front;
  vx::settings_record& s = f.settings;
  if (!s.pcr_answered) {
    s.create_PCR_input_file = false;
    dialog_box_tessival_file();
  }
  if (!s.create_PCR_input_file) return;
  int radiation = 0, choice = -1;
  if (!s.irf_file.empty()) {
    f.irf.file_name = s.irf_file;
    if (!platform::os::file_exists(s.irf_file) || !std::ifstream(platform::os::native_path(s.irf_file))) {
      message_box(" ! ERROR OPENING THE " + s.irf_file + " FILE !", "MORLINIX");
      return;
    }
    if (!irf_module::read_irf_file(f.irf, "MORLINIX")) s.irf_file.clear();
  }
  if (s.irf_file.empty()) {
    // The resolution file of the settings is gone: the user is told, and
    // chooses the instrument for this run; the settings keep its name.
    if (!s.irf_file_missing.empty()) message_box(" ! ERROR OPENING THE " + s.irf_file_missing + " FILE !", "MORLINIX");
    vx::dialog_box_diffractometer(radiation, choice);
    if (choice == 0) return;
  }
  get_background_points();
  lecture_fichier_cnd();
  if (win.result_flag == 0) return;
  pcr_module::laue_class_of_system(win.crystal_system, win.laue_symbol);
  pcr_module::pcr_record& p = f.pcr;
  for (int k = 0; k < 6; ++k) p.cell[k] = win.solution_cell[k];
  p.Zero = 0.0f;
  p.laue_symbol = win.laue_symbol;
  p.peak_positions.assign(&mo::peak_positions(1), &mo::peak_positions(1) + mo::n_peaks);
  p.peak_unit = peak_unit();
  p.wavelength = mo::wavelength;
  f.wavelength = mo::wavelength;
  p.instrument_code = mo::instrument_code;
  std::string why;
  if (pcr_module::fichier_pcr_pm(win.pcr_file_name, radiation, choice, "morlin", p, f.irf, &why) != 0) {
    message_box(" ! ERROR WRITING THE " + win.pcr_file_name + " FILE ! " + why, "Error writing a file:");
    return;
  }
  announce(" ==> " + trimmed(win.pcr_file_name) + " file has been created");
  if (s.create_expo_input_file) {
    f.base_path = win.base_path;
    vx::create_expo_input_file(win.expo_file_name, choice);
    if (f.expo_accepted) announce(" ==> " + trimmed(win.expo_file_name) + " file has been created (EXPO input file)");
  }
}

// ---- End of the run ----

int stop_box(bool normal_end, int status) {
  if (normal_end) {
    crystlib::units::close_unit(mo::in_unit);
    crystlib::units::close_unit(mo::out_unit);
    crystlib::units::close_unit(mo::condensed_unit);
    if (mo::instrument_code >= 0) {
      creation_fichier_pcr();
      creation_fichier_cry();
    } else {
      lecture_fichier_cnd();
      if (win.result_flag == 1) {
        const std::string pad(10, ' ');
        message_box(pad + "  A solution has been found but PCR file for Tessival\n" + pad +
                        "can not be created because MORLIN input file has not been\n" + pad +
                        "            previously created by Tarquil. Sorry!",
                    "! Warning !");
      }
      creation_fichier_cry();
    }
  }
  std::vector<dialog_item> items;
  // A run that stopped on an error (its message already shown) does not end
  // on the words of a normal end.
  set_dialog_item(items, 1, DLG_STATIC, status == 0 ? "Normal end of MORLINIX" : "End of MORLINIX: error", {}, 0, 10, 8,
                  120, 10);
  set_dialog_item(items, 2, DLG_STATIC, "", {}, 0, 10, 20, 120, 10);
  set_dialog_item(items, 3, DLG_PUSH, "Bye !", {}, 0, 40, 32, 50, 14);
  dialog_box(items, "MORLINIX program", win.main_window_handle, 0.4, 0.5);
  click_on_bye();
  return status;
}

}  // namespace indexing::morlinix
