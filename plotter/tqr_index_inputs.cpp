// The indexing programs' input files and their dialogs (see the header).
#include "plotter/tqr_index_inputs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "platform/realwin/realwin.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_dialogs_detail.h"
#include "plotter/tqr_launch.h"
#include "plotter/tqr_macr.h"
#include "plotter/tqr_services.h"
#include "plotter/tqr_write_files.h"

namespace tarquil::index_inputs {

namespace tp = tarquil::tarquil_params;
namespace ff = crystlib::fortran_format;
namespace dd = tarquil::dialogs::detail;
using crystlib::rtrim;
using namespace realwin;
using items_t = dialogs::items_t;

namespace {

constexpr std::size_t title_length = 64;

// Taking the smaller of both lengths makes a text shorter than n come back whole.
std::string cut(std::string_view s, std::size_t n) { return std::string(s.substr(0, std::min(s.size(), n))); }

// The title field's text, trailing blanks removed, at most 64 characters.
std::string title_of(items_t& it, int k) { return rtrim(cut(rtrim(dd::item(it, k).text), title_length)); }
std::string start_title() { return rtrim(cut(tp::legend_main.text, title_length)); }
// The title is trimmed for the test only; one that is not blank is returned with its leading
// blanks.
std::string or_default(const std::string& title, std::string_view fallback) {
  return crystlib::trim(title).empty() ? std::string(fallback) : title;
}

// Has to be checked before wavelength() and data_name(), which index these arrays without a test
// of their own. The dialogs call it first and do nothing when no valid pattern is active.
bool active_valid() {
  const int k = tp::num_file_on_screen;
  return k >= 1 && k <= tp::longueur_d_onde.size() && k <= tp::data_file.size();
}
// The active pattern's data file without its folder: the inputs are named
// after it and name it (the pattern's title is a heading, not a file).
std::string data_name() {
  std::string name, folder;
  macros::get_name_directory(crystlib::trim(tp::data_file(tp::num_file_on_screen).name), name, folder);
  return crystlib::trim(name);
}
int instrm() {
  const int k = tp::num_file_on_screen;
  // active_valid does not cover this array, so its upper bound is tested here; a pattern without
  // an entry counts as 0.
  return k <= tp::ZV_format.size() ? tp::ZV_format(k) : 0;
}
// Returns a reference into the pattern array: a value read into it from a dialog changes the
// active pattern itself, not just the input file.
float& wavelength() { return tp::longueur_d_onde(tp::num_file_on_screen); }

// Dialog rows placed down one column.
struct layout {
  items_t& items;
  // Each row is placed at y and then moves it down. After the last row y is the height needed, and
  // the dialogs pass it to show.
  double y = 6;
  void heading(int k, std::string_view text) {
    set_dialog_item(items, k, DLG_STATIC, text, {}, 0, 8, y, 220, 10);
    dd::item(items, k).bold = true;
    dd::item(items, k).font = tp::bold_font;
    y += 12;
  }
  void field(int k, std::string_view value, double width = 200) {
    set_dialog_item(items, k, DLG_EDIT, "", value, 0, 16, y, width, 12);
    y += 14;
  }
  // Takes two item numbers, k for the label and k + 1 for the edit field. A pair placed at 18 is
  // therefore read back from 19, and the next row must start at 20.
  void pair(int k, std::string_view text, std::string_view value) {
    set_dialog_item(items, k, DLG_STATIC, text, {}, 0, 16, y, 150, 10);
    set_dialog_item(items, k + 1, DLG_EDIT, "", value, 0, 170, y, 60, 12);
    y += 14;
  }
  void radio(int k, std::string_view text, bool set) {
    set_dialog_item(items, k, DLG_RADIO, text, {}, set ? 1 : 0, 16, y, 200, 10);
    y += 12;
  }
  void check(int k, std::string_view text, bool set) {
    set_dialog_item(items, k, DLG_CHECK, text, {}, set ? 1 : 0, 16, y, 200, 10);
    y += 12;
  }
  // Also uses two numbers, k for OK and k + 1 for Cancel.
  void buttons(int k) {
    y += 4;
    set_dialog_item(items, k, DLG_OK, "OK", {}, 0, 40, y, 50, 14);
    set_dialog_item(items, k + 1, DLG_CANCEL, "Cancel", {}, 0, 120, y, 50, 14);
    y += 20;
  }
};

std::string txt(float v) { return dd::field_text(v); }

// Writes the file in data_directory and confirms it; the kept name goes to
// the file slot. False, after the writer's message, when it failed.
bool write_input(launch::file_kind kind, const std::string& name, const std::vector<std::string>& lines) {
  const std::string path = launch::with_separator(crystlib::trim(tp::data_directory)) + name;
  if (!tqr_fout::write_lines(path, lines, false)) return false;
  // The slot is set only after a successful write, so a failure keeps the former path. The callers
  // that offer to edit or run the file take its path from this slot.
  launch::file_of(kind) = path;
  tp::trash_box = message_box(cut(name + " file has been created", 128), "Indexing input file:", MB_OK);
  return true;
}

// Editing needs an explicit Yes, whereas not_no below lets the program run on any answer but No.
// The two differ when the box returns something else.
bool yes(std::string_view question) { return message_box(question, "Indexing input file:", MB_YESNO | MB_ICONQUESTION) == IDYES; }
bool not_no(std::string_view question) { return message_box(question, "Indexing input file:", MB_YESNO | MB_ICONQUESTION) != IDNO; }

void run_program(int entry, const std::string& program, const std::string& file) {
  services::argument_area area;
  services::execute(entry, rtrim(program), area, file);
}

// Two blanks and a value in F12.5; one too wide for the field (an
// intensity of a million counts) in as many columns as it needs, which the
// indexers, reading in free format, take as well as the field's asterisks
// would have been lost.
std::string peak_field(float v) {
  // F12.5 has room for six digits before the point. 1234567 would need 13 columns and comes back
  // as asterisks, so it is written in the wide format and trimmed to 1234567.00000.
  const std::string field = ff::write("(F12.5)", {v});
  if (field.find('*') == std::string::npos) return "  " + field;
  return "  " + crystlib::trim(ff::write("(F60.5)", {v}));
}

// One line a peak: (2X,F12.5) for its position, and for its intensity and
// background when the source gives them.
void peak_lines(std::vector<std::string>& l, const peak_source& peaks) {
  for (int i = 0; i < peaks.count(); ++i) {
    std::string line = peak_field(peaks.position[i]);
    // Relies on the three lists having the same length whenever three is set; current_peaks fills
    // them together.
    if (peaks.three) line += peak_field(peaks.intensity[i]) + peak_field(peaks.background[i]);
    l.push_back(line);
  }
}

}  // namespace

// Takes the peaks from the peak search when it is on, otherwise the positions alone from a column
// of X. An empty search result is returned as it is and does not fall back on the column.
peak_source current_peaks() {
  peak_source p;
  if (tp::peak_search) {
    p.three = true;
    int n = tp::Npat >= 1 && tp::Npat <= tp::nombre_de_points.size() ? tp::nombre_de_points(tp::Npat) : 0;
    // The stored count may exceed what an array holds, so the smallest of the four sizes bounds
    // the loop.
    n = std::min({n, tp::position_pic.size(), tp::intensite_pic.size(), tp::background_pic.size()});
    for (int i = 1; i <= n; ++i) {
      p.position.push_back(tp::position_pic(i));
      p.intensity.push_back(tp::intensite_pic(i));
      p.background.push_back(tp::background_pic(i));
    }
    return p;
  }
  // The column used lies one after Npat, so an Npat of 0 selects column 1. The bounds are tested
  // on the slot and not on Npat.
  const int slot = tp::Npat + 1;
  if (slot < 1 || slot > tp::X.size(2) || slot > tp::nombre_de_points.size()) return p;
  const int n = std::min(tp::nombre_de_points(slot), tp::X.size(1));
  for (int i = 1; i <= n; ++i) p.position.push_back(tp::X(i, slot));
  return p;
}

namespace {

// The input file's name: the data file's name without folder cut before its
// first (or last) ".", then the suffix.
std::string input_name(std::string_view data_name, bool at_last_dot, std::string_view suffix) {
  // For "run.2.dat" the first point leaves "run" and the last one "run.2". A name without a point
  // is kept whole before the suffix.
  const std::string name = crystlib::trim(data_name);
  const std::size_t dot = at_last_dot ? name.rfind('.') : name.find('.');
  return (dot == std::string::npos ? name : name.substr(0, dot)) + std::string(suffix);
}

}  // namespace

// ---------------------------------------------------------------- file texts

std::vector<std::string> vantrel_lines(const vantrel_dialog_state& s, std::string_view title,
                                       std::string_view data_name, int instrm, const platform::os::date_time& now,
                                       const peak_source& peaks) {
  // Builds the text only; the time, the peaks and the state come in as arguments, and writing is
  // left to write_input.
  std::vector<std::string> l;
  l.push_back("# Input file for VANTRELIX (created by Tarquil)");
  l.push_back(ff::write("(A,I2.2,A,I2.2,A,I4.4,A,I2.2,A,I2.2,A,I2.2)",
                        {"# created by Tarquil: ", now.day, "-", now.month, "-", now.year, "  at ", now.hour, ":",
                         now.minute, ":", now.second}));
  l.push_back("! DATA FILE: " + crystlib::trim(data_name));
  l.push_back(ff::write("(A,I3)", {"! INSTRM:", instrm}));
  l.push_back(" " + rtrim(or_default(std::string(title), " VANTREL input parameters: ")));
  // The parameters are recognised by position. The names after the "!" follow the same order, so a
  // value that is moved needs its name moved as well.
  l.push_back(ff::write("(8(1X,I3),22X,A)",
                        {s.N, s.ITYPE, s.JC, s.JT, s.JH, s.JO, s.JM, s.JTR, "! N,ITYPE,JC,JT,JH,JO,JM,JTR "}));
  l.push_back(ff::write("(3(1X,F5.1),2(1X,F8.1),2(1X,F5.1),6X,A)",
                        {s.AMAX, s.BMAX, s.CMAX, s.VOLMIN, s.VOLMAX, s.BEMIN, s.BEMAX,
                         "! AMAX,BMAX,CMAX,VOLMIN,VOLMAX,BEMIN,BEMAX"}));
  l.push_back(ff::write("(1X,F8.5,3(1X,F8.3),18X,A)", {s.WAVE, s.POIMOL, s.DENS, s.DELDEN, "! WAVE,POIMOL,DENS,DELDEN"}));
  // The last number is 1 when intensity and background follow each position. It must agree with
  // peak_lines, which tests the same flag to choose its columns.
  l.push_back(ff::write("(2(1X,F8.3),4(1X,I3),20X,A)",
                        {s.EPS, s.FOM, s.N_IMP, s.ZERO_search, s.ZERO_refinement, peaks.three ? 1 : 0,
                         "! EPS,FOM, N_IMP, ZERO_search, ZERO_refinement, ISUP"}));
  peak_lines(l, peaks);
  return l;
}

std::vector<std::string> ito_lines(std::string_view title, float wavelength, float zero_shift,
                                   const peak_source& peaks) {
  std::vector<std::string> l;
  l.push_back("NAME= " + rtrim(or_default(std::string(title), " ITO input parameters: ")));
  // Below 0.001 no wavelength is given, and the short line takes the place of the whole parameter
  // line.
  if (wavelength >= 0.001f)
    l.push_back(ff::write("(I1,A1,A1,I1,3I2,2F5.2,F10.5,I2,2I1,5I2)",
                          {0, "0", " ", 4, 0, 0, 0, 3.0f, 4.5f, wavelength, 0, 0, 0, 3, 6, 6, 6, 0}));
  else
    l.push_back("9");
  l.push_back(ff::write("(4F10.5)", {zero_shift, 4.0f, 14.0f, 0.0f}));
  // Only positions are written here, even when the peak search supplied intensities.
  for (int i = 0; i < peaks.count(); ++i) l.push_back(ff::write("(F10.5)", {peaks.position[i]}));
  // These two lines close the list and are written even when there are no peaks.
  l.push_back("0.0 ");
  l.push_back("END");
  return l;
}

namespace {

std::vector<std::string> morlin_lines(const morlin_values& v, std::string_view title, std::string_view data_name,
                                      int instrm, const peak_source& peaks) {
  // The peaks come before the parameters in this file, with a blank line between them. The
  // parameters are keyword assignments, each ending in a comma, and "END*" closes them.
  std::vector<std::string> l;
  l.push_back("! DATA FILE: " + crystlib::trim(data_name));
  l.push_back(ff::write("(A,I3)", {"! INSTRM:", instrm}));
  l.push_back(" " + rtrim(or_default(std::string(title), " MORLIN input parameters: ")));
  peak_lines(l, peaks);
  l.push_back(" ");
  l.push_back(ff::write("(2X,A,I1,A)", {"CHOICE=", v.spacing_type, ","}));
  l.push_back(ff::write("(2X,A,F8.5,A)", {"WAVE=", v.wavelength, ","}));
  // A beta of zero or less leaves the keyword out altogether; MERIT below is treated in the same
  // way.
  if (v.beta > 0.0f) l.push_back(ff::write("(2X,A,F6.2,A)", {"MONO=", v.beta, ","}));
  l.push_back(ff::write("(2X,A,F7.0,A)", {"VOL=", v.volume, ","}));
  // This keyword is written in any case: an edge of 0 or less is replaced by 20.
  l.push_back(ff::write("(2X,A,F5.0,A)", {"CEM=", v.edge > 0.0f ? v.edge : 20.0f, ","}));
  if (v.merit > 0.0f) l.push_back(ff::write("(2X,A,F5.0,A)", {"MERIT=", v.merit, ","}));
  l.push_back("  END*");
  return l;
}

}  // namespace

std::vector<std::string> mcmaille_lines(std::string_view title, float wavelength, float zero_shift,
                                        const peak_source& peaks) {
  std::vector<std::string> l;
  l.push_back(rtrim(or_default(std::string(title), " McMaille input parameters: ")));
  l.push_back("! Wavelength, zeropoint and NGRID (NGRID=3: black box mode)");
  l.push_back(ff::write("(F10.6,2X,F6.3,2X,A)", {wavelength, zero_shift, "3"}));
  l.push_back("! List of 2theta positions, intensity (min.=20)");
  for (int i = 0; i < peaks.count(); ++i) {
    // Without measured intensities each peak gets 100.0, which lies above the minimum of 20 named
    // in the heading. With them the intensity is written, but not the background.
    if (peaks.three)
      l.push_back(peak_field(peaks.position[i]) + peak_field(peaks.intensity[i]));
    else
      l.push_back(ff::write("(F10.5,2X,A)", {peaks.position[i], " 100.0"}));
  }
  return l;
}

// ---------------------------------------------------------------- dialogs

void dialog_box_vantrel04() {
  if (!active_valid()) return;
  // The state outlives the dialog, so the values read here are offered again next time. Being a
  // reference, it also keeps the fields read before an unreadable one stops the function.
  vantrel_dialog_state& s = vantrel_state;
  if (!vantrel_state_set) {
    s = vantrel_dialog_state{};
    // The starting error applies to 2theta data only, and only at the first opening; later the
    // value last read is shown.
    s.EPS = tp::data_2theta && tp::X_space == 1 ? 0.03f : 0.0f;
    vantrel_state_set = true;
  }
  const peak_source peaks = current_peaks();
  // Has to come before the rows are built, because the wavelength field is filled from the active
  // pattern and not from the kept state.
  if (wavelength() < 0.01f) wavelength() = 1.5406f;
  if (tp::help_files) launch::winvant_ins_affichage();

  items_t items;
  layout l{items};
  l.heading(1, "* TITLE:");
  l.field(2, start_title());
  l.heading(3, "* NUMBER OF LINES USED:");
  // Offers 20 lines at most, or fewer when there are fewer peaks; the user may ask for more.
  set_dialog_item(items, 4, DLG_EDIT, "", std::to_string(std::min(peaks.count(), 20)), 0, 16, l.y, 60, 12);
  l.y += 14;
  l.heading(5, "* SPACING DATA TYPE:");
  l.radio(6, "1:  Theta bragg in degrees", false);
  l.radio(7, "2:  2-theta angle in degrees", tp::X_space == 1);
  l.radio(8, "3:  d-spacing in angstroms", tp::X_space == 3);
  l.radio(9, "4:  Q specified in Q-units as E+04/d**2", false);
  l.heading(10, "* TESTED CRYSTAL SYMMETRY:");
  const char* systems[] = {"cubic", "tetragonal", "hexagonal", "orthorhombic", "monoclinic", "triclinic"};
  // Items 11 to 16 start unticked at each opening: the symmetries of the previous run are not
  // shown, unlike the limits below.
  for (int k = 0; k < 6; ++k) l.check(11 + k, systems[k], false);
  l.heading(17, "* UNIT CELL LIMITS:");
  l.pair(18, "Amax (Å):", txt(s.AMAX));
  l.pair(20, "Bmax (Å):", txt(s.BMAX));
  l.pair(22, "Cmax (Å):", txt(s.CMAX));
  l.pair(24, "BEmin (°):", txt(s.BEMIN));
  l.pair(26, "BEmax (°):", txt(s.BEMAX));
  l.pair(28, "VOLmin (Å3):", txt(s.VOLMIN));
  l.pair(30, "VOLmax (Å3):", txt(s.VOLMAX));
  l.heading(32, "* EXPERIMENTAL PARAMETERS:");
  l.pair(33, "Wavelength (Å):", txt(wavelength()));
  l.pair(35, "Mol. weight (g):", txt(s.POIMOL));
  l.pair(37, "Density (g/cm3):", txt(s.DENS));
  l.pair(39, "Density error:", txt(s.DELDEN));
  l.heading(41, "* VANTREL PARAMETERS:");
  l.pair(42, "Data absolute error (EPS):", txt(s.EPS));
  l.pair(44, "Lower figure of merit (FOM):", txt(s.FOM));
  l.pair(46, "Max. number of impurity lines (eg 3 or -3):", std::to_string(s.N_IMP));
  l.check(48, "A priori search of zero_shift", false);
  l.check(49, "Zero shift refinement", true);
  l.buttons(50);
  const int code = dd::show(items, "Input parameters for VANTREL", 250, l.y);
  // Cleared here and set to 1 only after the file is written, so Cancel, an unreadable field and a
  // failed write leave 0.
  tp::click_on_ok = 0;
  if (code != IDOK) {
    launch::close_window(launch::WinVANT_ins_window);
    return;
  }

  const std::string title = title_of(items, 2);
  if (!dd::read_field(items, 4, s.N)) return;
  // The file cannot announce more lines than it lists: 20 entered with 15 peaks becomes 15.
  s.N = std::min(s.N, peaks.count());
  // The first ticked button decides, item 6 giving 1 and item 9 giving 4. With none ticked the
  // kept type remains.
  for (int k = 0; k < 4; ++k)
    if (dd::ticked(items, 6 + k)) {
      s.ITYPE = k + 1;
      break;
    }
  // Same order as the check boxes, cubic to triclinic, since flag k is read from item 11 + k.
  int* flags[] = {&s.JC, &s.JT, &s.JH, &s.JO, &s.JM, &s.JTR};
  bool any = false;
  // The compound assignment does not stop at the first ticked box, so the six flags are all
  // stored, zeros included.
  for (int k = 0; k < 6; ++k) any |= (*flags[k] = dd::ticked(items, 11 + k) ? 1 : 0) != 0;
  // At least one symmetry has to be tested; with no box ticked it is the cubic one.
  if (!any) s.JC = 1;
  float* reals[] = {&s.AMAX, &s.BMAX, &s.CMAX, &s.VOLMIN, &s.VOLMAX, &s.BEMIN, &s.BEMAX,
                    &s.WAVE, &s.POIMOL, &s.DENS, &s.DELDEN};
  // Edit item of each value in reals, pair by pair. The numbers do not rise steadily because the
  // dialog asks for the beta limits before the volumes, while reals lists the volumes first:
  // VOLMIN is read from 29 and BEMIN from 25.
  const int fields[] = {19, 21, 23, 29, 31, 25, 27, 34, 36, 38, 40};
  for (int k = 0; k < 11; ++k)
    if (!dd::read_field(items, fields[k], *reals[k])) return;
  // Carries the wavelength back to the active pattern, once the eleven values have been read.
  wavelength() = s.WAVE;
  if (!dd::read_field(items, 43, s.EPS) || !dd::read_field(items, 45, s.FOM) || !dd::read_field(items, 47, s.N_IMP))
    return;
  // The sign of the impurity count is ignored. With 20 lines, 3 and -3 both pass; with 3 lines
  // both are refused and no file is written. N of 0 is refused for any count.
  if (std::abs(s.N_IMP) >= s.N) {
    tp::trash_box = message_box("! Number of impurity lines = Number of peaks !", "Tarquil: VANTREL input file",
                                MB_ICONEXCLAMATION);
    return;
  }
  s.ZERO_search = dd::ticked(items, 48) ? 1 : 0;
  s.ZERO_refinement = dd::ticked(items, 49) ? 1 : 0;
  const std::string name = input_name(data_name(), false, ".vti04");
  if (!write_input(launch::VTI, name,
                   vantrel_lines(s, title, data_name(), instrm(), platform::os::local_date_time(), peaks)))
    return;
  // The guide is closed before the two questions, which may open an editor or start the program.
  launch::close_window(launch::WinVANT_ins_window);
  tp::click_on_ok = 1;
  if (yes("Edit VANTREL04 input file ?")) services::edition_fichier(launch::file_of(launch::VTI));
  if (not_no("Run VANTREL04 ?")) run_program(tp::num_vantrel, tp::vantrel, launch::file_of(launch::VTI));
}

namespace {

// The dialog of ITO and McMaille: title, wavelength (read into the active
// pattern) and zero shift; false on Cancel or an unreadable field.
bool title_wave_zero(std::string_view dialog_title, float& zero, std::string& title) {
  // Shared by two dialogs, so the item numbers read back below (2, 5 and 7) must follow the rows
  // placed here.
  items_t items;
  layout l{items};
  l.heading(1, "* TITLE:");
  l.field(2, start_title());
  l.heading(3, "* EXPERIMENTAL PARAMETERS:");
  l.pair(4, "Wavelength (Å):", txt(wavelength()));
  l.pair(6, "zero_shift:", txt(zero));
  l.buttons(8);
  if (dd::show(items, dialog_title, 250, l.y) != IDOK) return false;
  title = title_of(items, 2);
  // The wavelength goes into the pattern before the zero shift is read. An unreadable zero shift
  // therefore returns false with the new wavelength already in place.
  if (!dd::read_field(items, 5, wavelength())) return false;
  return dd::read_field(items, 7, zero);
}

}  // namespace

void dialog_box_ito() {
  if (!active_valid()) return;
  std::string title;
  // The kept zero shift is passed itself, so the dialog shows the last value and stores the new
  // one directly.
  if (!title_wave_zero("Input parameters for ITO", ito_zero_shift, title)) return;
  // Nothing depends on the result, as no question follows; write_input shows its own confirmation.
  // A very small wavelength is dealt with in ito_lines.
  write_input(launch::ITO, input_name(data_name(), false, ".ito"),
              ito_lines(title, wavelength(), ito_zero_shift, current_peaks()));
}

void dialog_box_morlin() {
  if (!active_valid()) return;
  // Made anew at each opening, so limits and merit start from their defaults; the spacing type and
  // the wavelength are what carries over.
  morlin_values v;
  float zero = 0.0f;
  if (tp::help_files) launch::morlin_ins_affichage();
  if (wavelength() < 0.01f) wavelength() = 1.540598f;
  items_t items;
  layout l{items};
  l.heading(1, "* Title:");
  l.field(2, start_title());
  l.heading(3, "* Spacing data type:");
  l.radio(4, "1:  Theta bragg in degrees", false);
  l.radio(5, "2:  2-theta angle in degrees", tp::X_space == 1);
  l.radio(6, "3:  d-spacing in angstroms", tp::X_space == 3);
  l.heading(7, "* Unit cell limits:");
  l.pair(8, "VOLmax (Å3)      :", txt(v.volume));
  l.pair(10, "BETAmax (°)      :", txt(v.beta));
  l.pair(12, "Cell edge max (A):", txt(v.edge));
  l.heading(14, "* Experimental parameters:");
  l.pair(15, "Wavelength (Å):", txt(wavelength()));
  l.pair(17, "zero_shift:", txt(zero));
  l.heading(19, "* Figure of merit as stop limit:");
  l.pair(20, "MERIT:", txt(v.merit));
  l.buttons(22);
  const int code = dd::show(items, "Input parameters for MORLIN", 250, l.y);
  tp::click_on_ok = 0;
  // The guide closes on every way out of the dialog.
  struct close_guide {
    // The guard is declared after the dialog has returned, and its destructor covers each return
    // from there on, an unreadable field included.
    ~close_guide() { launch::close_window(launch::MORLIN_ins_window); }
  } guide;
  if (code != IDOK) return;
  const std::string title = title_of(items, 2);
  // Items 4, 5 and 6 give types 2, 3 and 4, one more than the number in the button's label. The
  // value is written after CHOICE=. With no button ticked the type of the previous run stays.
  for (int k = 0; k < 3; ++k)
    if (dd::ticked(items, 4 + k)) morlin_spacing_type = k + 2;
  v.spacing_type = morlin_spacing_type;
  if (!dd::read_field(items, 9, v.volume) || !dd::read_field(items, 11, v.beta) || !dd::read_field(items, 13, v.edge))
    return;
  if (!dd::read_field(items, 16, wavelength())) return;
  // The test before the dialog covers the value offered; this one covers what the user typed, such
  // as 0. It must precede the copy into v, which is what the file receives.
  if (wavelength() < tp::eps) wavelength() = 1.540598f;
  v.wavelength = wavelength();
  if (!dd::read_field(items, 18, zero) || !dd::read_field(items, 21, v.merit)) return;
  // Cuts at the last point, unlike the other two-question dialog: "run.2.dat" gives "run.2.inp".
  if (!write_input(launch::MORLIN, input_name(data_name(), true, ".inp"),
                   morlin_lines(v, title, data_name(), instrm(), current_peaks())))
    return;
  // The guard alone would act only when the function ends, after the editor and the program have
  // been called; it then closes the window a second time.
  launch::close_window(launch::MORLIN_ins_window);  // before the questions
  tp::click_on_ok = 1;
  if (yes("Edit MORLINIX input file ?")) services::edition_fichier(launch::file_of(launch::MORLIN));
  // The path comes from the slot that write_input has just set, so this must stay after the
  // successful write.
  if (not_no("Run MORLINIX ?")) run_program(tp::num_morlin, tp::morlin, launch::file_of(launch::MORLIN));
}

void dialog_box_mcmaille() {
  if (!active_valid()) return;
  std::string title;
  // Works on a copy, so that Cancel or an unreadable field leaves the kept zero shift unchanged;
  // it is stored only after the dialog has succeeded.
  float zero = mcmaille_zero_shift;
  if (!title_wave_zero("Input parameters for McMaille", zero, title)) return;
  mcmaille_zero_shift = zero;
  // Applied after the dialog, so it also replaces a tiny value typed there, and the active pattern
  // keeps the replacement.
  if (wavelength() < 0.001f) wavelength() = 1.54056f;
  // The suffix is joined to the name without a point, so "run.dat" gives "run_mcmy.dat" and the
  // data file's own name is not reused.
  write_input(launch::MCMY, input_name(data_name(), true, "_mcmy.dat"),
              mcmaille_lines(title, wavelength(), mcmaille_zero_shift, current_peaks()));
}

}  // namespace tarquil::index_inputs
