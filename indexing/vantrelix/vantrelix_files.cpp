// The files made from the solutions of a run: one profile-matching control
// file per solution (with the background points and the instrument), the CRY
// files and the cell summary, and the EXPO input files.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "crystlib/fortran_format.h"
#include "crystlib/units.h"
#include "indexing/vantrel/vantrel_mess.h"
#include "indexing/vantrelix/vantrelix_front.h"
#include "platform/os/os.h"
#include "platform/realwin/realwin.h"
#include "tools/text_helpers/text_helpers.h"

namespace indexing::vantrelix {

namespace ff = crystlib::fortran_format;
namespace fs = std::filesystem;
namespace pm = indexing::pcr_module;
using vantrel_mess::mess;
using namespace realwin;

namespace {

constexpr int max_background = 500;

// The columns of a solution line of the condensed file that hold the cell
// (3F8.4,3F8.3).
constexpr std::size_t cell_columns = 48;

// A background point the control file's F13.3 fields hold.
bool usable_point(float x, float y) {
  return std::isfinite(x) && std::isfinite(y) && std::fabs(x) < 1.0e8f && std::fabs(y) < 1.0e8f;
}

// Why a solution line of the condensed file cannot give a cell: the values
// must be those the indexer writes there (lengths F8.4, angles, zero shift
// F8.4) and the cell summary holds (volume F11.3); empty when they are.
std::string unusable_solution(const solution_line& s) {
  if (std::string why = pm::unusable_cell(s.cell); !why.empty()) return why;
  if (!(s.volume > 0.0f && s.volume < 1.0e7f)) return "(the volume is not between 0 and 1.0E7 A3)";
  if (!(std::fabs(s.zero_shift) < 100.0f)) return "(the zero shift is not between -100 and 100 degrees)";
  return {};
}

std::string name_only(const std::string& path) {
  std::string name, dir;
  text_helpers::get_name_directory(path, name, dir);
  return name;
}

void row(std::vector<dialog_item>& items, int kind, const std::string& caption, const std::string& text = {}) {
  const int k = static_cast<int>(items.size()) + 1;
  set_dialog_item(items, k, kind, caption, text, 0, 10, 8 + 12 * (k - 1), 200, 10);
}

void written(const std::string& file, const std::string& what) {
  mess("");
  mess(" ==> " + name_only(file) + " file has been created (" + what + ")");
}

// The current solution into the control-file record.
void set_solution(const solution_line& s) {
  for (int k = 0; k < 6; ++k) front.pcr.cell[k] = s.cell[k];
  // The condensed zero is the correction added to the observed 2-theta (the
  // zero search's and the refined one together); the engine adds its Zero
  // to the calculated positions, so it takes the opposite (never -0).
  front.pcr.Zero = 0.0f - s.zero_shift;
  pm::laue_class(s.symmetry, front.pcr.laue_symbol);
}

}  // namespace

std::vector<solution_line> read_condensed(const std::string& base, int* instrument_code) {
  const std::string file = base + ".ucp";
  std::ifstream in(platform::os::native_path(file));
  if (!in) reading_error(file, 0);
  std::string line;
  for (int k = 1; k <= 6; ++k) {
    if (!std::getline(in, line)) reading_error(file, k);
    if (k == 4) {
      const std::size_t colon = line.find(':');
      int code = 0;
      if (colon == std::string::npos || ff::read(line.substr(colon + 1), "(I3)", {code}).iostat != 0)
        reading_error(file, 4);
      if (instrument_code) *instrument_code = code;
    }
  }
  std::vector<solution_line> out;
  for (int k = 7; std::getline(in, line); ++k) {
    if (trimmed(line).empty()) continue;
    solution_line s;
    float m = 0, f = 0;
    int n = 0;
    // A cell length of 100 A or more fills its F8.4 field and meets the one
    // before it ("6.0000100.9992"), which reads as no number: such a line is
    // read by the columns the indexer writes, the cell's six fields first.
    if (ff::read(line, "*", {s.cell[0], s.cell[1], s.cell[2], s.cell[3], s.cell[4], s.cell[5], s.symmetry, s.volume,
                             s.zero_shift})
            .iostat != 0) {
      if (line.size() <= cell_columns ||
          ff::read(line.substr(0, cell_columns), "(3F8.4,3F8.3)",
                   {s.cell[0], s.cell[1], s.cell[2], s.cell[3], s.cell[4], s.cell[5]})
                  .iostat != 0 ||
          ff::read(line.substr(cell_columns), "*", {s.symmetry, s.volume, s.zero_shift}).iostat != 0)
        reading_error(file, k);
      if (ff::read(line.substr(cell_columns), "*", {s.symmetry, s.volume, s.zero_shift, m, f, n}).iostat == 0) s.n = n;
    } else if (ff::read(line, "*", {s.cell[0], s.cell[1], s.cell[2], s.cell[3], s.cell[4], s.cell[5], s.symmetry,
                                    s.volume, s.zero_shift, m, f, n})
                   .iostat == 0) {
      s.n = n;
    }
    if (const std::string why = unusable_solution(s); !why.empty()) reading_error(file, k, why);
    out.push_back(s);
  }
  return out;
}

std::string solution_file_name(const std::string& base, int n, const std::string& suffix) {
  std::string name, dir;
  text_helpers::get_name_directory(base, name, dir);
  const std::size_t dot = name.find('.', 1);  // a leading dot belongs to the name
  if (dot != std::string::npos) name.resize(dot);
  return dir + name + "_" + std::to_string(n) + suffix;
}

void dialog_box_tessival_files() {
  std::vector<dialog_item> items;
  row(items, DLG_STATIC, " Create PCR input files for Tessival ?");
  row(items, DLG_YES, "Yes");
  row(items, DLG_NO, "No");
  front.settings.create_PCR_input_file = dialog_box(items, "VANTRELIX ", front.main_window) == IDYES;
}

void get_background_points(const std::string& base, const std::string& title) {
  pm::pcr_record& p = front.pcr;
  const std::string file = base + "_background.xy";
  if (!platform::os::file_exists(file)) {
    // The peak lines give background points only when they hold background
    // values; without them the control file refines background coefficients.
    if (!front.peak_backgrounds_given) return;
    p.background_x = front.peak_positions;
    p.background_y = front.peak_backgrounds;
    p.background_y.resize(p.background_x.size(), 0.0f);
    p.background = true;
    p.background_from_peaks = true;
    return;
  }
  std::ifstream in(platform::os::native_path(file));
  if (!in) reading_error(file, 0, {}, title);
  std::vector<float> x, y;
  std::string line;
  for (int k = 1; std::getline(in, line); ++k) {
    if (k == 1) crystlib::units::drop_utf8_bom(line);  // an editor's byte-order mark
    line = trimmed(line);
    if (line.empty() || line[0] == '!' || line[0] == '#') continue;
    float a = 0, b = 0;
    // A line from which two numbers do not read is no point.
    if (ff::read(line, "*", {a, b}).iostat != 0) continue;
    if (!usable_point(a, b)) reading_error(file, k, "(a background point is not a finite number below 1.0E8)", title);
    if (static_cast<int>(x.size()) == max_background)
      reading_error(file, k, "(more than " + std::to_string(max_background) + " background points)", title);
    x.push_back(a);
    y.push_back(b);
  }
  if (x.empty()) return;
  p.background_x = x;
  p.background_y = y;
  p.background = true;
  p.background_from_peaks = false;  // the file's x are the pattern's 2theta
}

void creation_fichiers_pcr(const std::string& base) {
  settings_record& s = front.settings;
  if (!s.pcr_answered) dialog_box_tessival_files();
  if (!s.create_PCR_input_file) return;
  int radiation = 0, choice = -1;
  if (!s.irf_file.empty()) {
    front.irf.file_name = s.irf_file;
    // An IRF file without a resolution line cannot set up the instrument:
    // the user chooses it instead.
    if (!indexing::irf_module::read_irf_file(front.irf)) s.irf_file.clear();
  }
  if (s.irf_file.empty()) {
    // The resolution file of the settings is gone: the user is told, and
    // chooses the instrument for this run; the settings keep its name.
    if (!s.irf_file_missing.empty())
      realwin::message_box(" ! ERROR OPENING THE " + s.irf_file_missing + " FILE !", "VANTRELIX");
    dialog_box_diffractometer(radiation, choice);
    if (choice == 0) return;
  }
  get_background_points(base);
  int code = 0;
  const std::vector<solution_line> solutions = read_condensed(base, &code);
  front.instrument_code = code;
  front.pcr.peak_positions = front.peak_positions;
  front.pcr.peak_unit = front.peak_unit;
  front.pcr.wavelength = front.wavelength;
  front.pcr.instrument_code = code;
  int n = 0;
  for (const solution_line& sol : solutions) {
    ++n;
    set_solution(sol);
    const std::string name = solution_file_name(base, n, ".pcr");
    std::string why;
    if (pm::fichier_pcr_pm(name, radiation, choice, "vantrel", front.pcr, front.irf, &why) != 0) {
      mess(" ! ERROR WRITING THE " + name + " FILE !");
      continue;
    }
    written(name, "Tessival input file");
    if (s.create_expo_input_file) {
      const std::string expo = solution_file_name(base, n, "_expo.in");
      create_expo_input_file(expo, choice);
      if (front.expo_accepted) written(expo, "EXPO input file");
    }
  }
}

std::string summary_line(const solution_line& s) {
  const platform::os::date_time t = platform::os::local_date_time();
  const std::string date = ff::write("(I2.2,'/',I2.2,'/',I2.2)", {t.day, t.month, t.year % 100});
  const std::string time = ff::write("(I2.2,':',I2.2,':',I2.2)", {t.hour, t.minute, t.second});
  return pm::summary_with_count(
      ff::write("(I2,F8.2,F11.3,F6.2,A2,A12,A9,A9,A7,3F9.4,3F8.3)",
                {s.n, s.zero_shift, s.volume, 1.0f, "P", " VANTRELXC", date, time, " ", s.cell[0], s.cell[1],
                 s.cell[2], s.cell[3], s.cell[4], s.cell[5]}),
      s.n);
}

void create_fichier_cry(const std::string& name, int n, const std::string& symmetry, const std::string& laue) {
  static const char* const codes[][2] = {{"Cubic", "CUBI"},   {"Tetrag.", "TETR"}, {"Hexag.", "HEXA"},
                                         {"Orthorh.", "ORTH"}, {"Monocl.", "MONO"}, {"Tricl.", "TRIC"}};
  std::vector<std::string> lines{"Vantrel04 solution: " + std::to_string(n) + " (Automatic generated CRY file)"};
  for (const auto& c : codes)
    if (symmetry == c[0]) lines.emplace_back(c[1]);
  std::string symbol = laue;
  chaine_sans_blanc(symbol);
  lines.push_back(symbol);
  const double* c = front.pcr.cell;
  lines.push_back(ff::write("(6F10.4)", {c[0], c[1], c[2], c[3], c[4], c[5]}));
  if (crystlib::units::write_file_replacing(platform::os::native_path(name), lines) != 0)
    mess(" ! ERROR WRITING THE " + name + " FILE !");
}

void creation_fichiers_cry(const std::string& base) {
  if (!front.settings.create_CRY_input_file) return;
  const std::string summary = base + "_vantrel_cell.sum";
  const std::vector<solution_line> solutions = read_condensed(base);
  std::vector<std::string> lines;
  int n = 0;
  for (const solution_line& sol : solutions) {
    ++n;
    set_solution(sol);
    const std::string name = solution_file_name(base, n, ".cry");
    create_fichier_cry(name, n, sol.symmetry, front.pcr.laue_symbol);
    lines.push_back(summary_line(sol));
    written(name, "CELREF format");
  }
  if (crystlib::units::write_file_replacing(platform::os::native_path(summary), lines) != 0) {
    mess(" ! ERROR WRITING THE " + summary + " FILE !");
    return;
  }
  written(summary, "Crysfire summary file");
  mess("");
}

void expo_info_box() {
  settings_record& s = front.settings;
  if (trimmed(s.space_group).empty()) s.space_group = front.pcr.laue_symbol;
  std::string title = "Enter parameters for EXPO input file:";
  title.resize(43, ' ');
  std::vector<dialog_item> items;
  row(items, DLG_STATIC, " Name of the structure: ");
  row(items, DLG_EDIT, "", s.structure);
  row(items, DLG_STATIC, " Space group: ");
  row(items, DLG_EDIT, "", s.space_group);
  row(items, DLG_STATIC, " Cell contents: ");
  row(items, DLG_EDIT, "", s.cell_content);
  row(items, DLG_OK, "OK");
  row(items, DLG_CANCEL, "Cancel");
  if (dialog_box(items, title, front.main_window) != IDOK) {
    front.expo_accepted = false;
    return;
  }
  auto take = [](const std::string& text, const char* deflt) {
    const std::string t = trimmed(text);
    return t.empty() ? std::string(deflt) : t;
  };
  s.structure = take(items[1].text, "expo structure");
  s.space_group = take(items[3].text, "P 21 21 21");
  s.cell_content = take(items[5].text, "C4 O6 H9 N1");
  front.expo_accepted = true;
}

void create_expo_input_file(const std::string& name, int choice) {
  const float wave = choice == -1 ? front.irf.lambda1 : front.wavelength;
  expo_info_box();
  if (!front.expo_accepted) return;
  const settings_record& s = front.settings;
  const double* c = front.pcr.cell;
  const std::vector<std::string> lines{
      "%struct  " + trimmed(s.structure),
      "%job     " + trimmed(s.structure),
      "%init",
      "%data",
      "   cont  " + trimmed(s.cell_content),
      ff::write("(A,F9.6)", {"   wave  ", wave}),
      ff::write("(A,6F11.6)", {"   cell  ", c[0], c[1], c[2], c[3], c[4], c[5]}),
      "   space " + trimmed(s.space_group),
      "   ref2  expo.hkl",
      "%continue",
  };
  if (crystlib::units::write_file_replacing(platform::os::native_path(name), lines) != 0) {
    mess(" ! ERROR WRITING THE " + name + " FILE !");
    front.expo_accepted = false;
  }
}

}  // namespace indexing::vantrelix
