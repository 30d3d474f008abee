// The input file of the supercell program (".SAT") from the selected points:
// the record of the search parameters (module supercell_module), the first
// dialog (title, observations, kind of search, cell and wavelength), the
// commensurate and incommensurate search dialogs, and the file itself.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/units.h"
#include "platform/realwin/realwin.h"
#include "plotter/tqr_cryst_tools.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_dialogs_detail.h"
#include "plotter/tqr_macr.h"

namespace tarquil::supercell_module {

namespace tp = tarquil::tarquil_params;
namespace ff = crystlib::fortran_format;
using namespace realwin;
using items_t = dialogs::items_t;

namespace {

const char* const dialog_title = "Input parameters for ViradUVEV";

using dialogs::detail::blank;
using dialogs::detail::default_text;
using dialogs::detail::item;
using dialogs::detail::read_field;
// Radio buttons and check boxes share this test, so a dialog reads its choices back by item number
// after it closes.
inline bool on(items_t& it, int k) { return dialogs::detail::ticked(it, k); }

std::string real_text(float v) { return dialogs::detail::field_text(v); }

// Item builders: rows of label and edit pairs placed down one column.
struct layout {
  // The layout only borrows the list, so the list must outlive it.
  items_t& items;
  // The running vertical position. Each builder places its item here and moves it down, and after
  // the last item it is passed to show as the dialog's height. The order of the calls is therefore
  // the order on screen.
  double y = 6;
  void label(int k, std::string_view text, bool bold = false) {
    set_dialog_item(items, k, DLG_STATIC, text, {}, 0, 8, y, 200, 10);
    item(items, k).bold = bold;
    if (bold) item(items, k).font = tp::bold_font;
    y += 12;
  }
  // Takes two item numbers: the label at k and the edit field at k + 1. Code that reads the value
  // back must use k + 1, so NOBS, placed at 4, is read from item 5.
  void edit(int k, std::string_view text, std::string_view value, double width = 60) {
    set_dialog_item(items, k, DLG_STATIC, text, {}, 0, 16, y, 70, 10);
    set_dialog_item(items, k + 1, DLG_EDIT, "", value, 0, 90, y, width, 12);
    y += 14;
  }
  // A column of real fields: label and value k at items first + 2k, first + 2k + 1.
  void reals(int first, std::initializer_list<std::pair<std::string_view, float>> fields) {
    // Seven fields starting at 21 fill items 21 to 34, with the values at 22, 24 up to 34. The
    // next free number is then 35, where the first dialog puts its buttons.
    for (const auto& [text, value] : fields) {
      edit(first, text, real_text(value));
      first += 2;
    }
  }
  // The count must match the number of radio calls that follow, since it alone fixes the box's
  // height: 2 buttons give 12 * 2 + 12 = 36.
  void group(int k, std::string_view text, int buttons) {
    // The title's line and one line a member: the box ends where the next item starts.
    set_dialog_item(items, k, DLG_GROUP, text, {}, 0, 8, y, 200, 12 * buttons + 12);
    // Moves past the title only, not the whole box, so that the radio buttons placed next are
    // drawn inside it.
    y += 12;
  }
  void radio(int k, std::string_view text, bool set) {
    set_dialog_item(items, k, DLG_RADIO, text, {}, set ? 1 : 0, 16, y, 180, 10);
    y += 12;
  }
  void check(int k, std::string_view text) {
    set_dialog_item(items, k, DLG_CHECK, text, {}, 0, 16, y, 180, 10);
    y += 12;
  }
  // Uses item k for OK and k + 1 for Cancel, so both numbers must be free.
  void buttons(int k) {
    y += 4;
    set_dialog_item(items, k, DLG_OK, "OK", {}, 0, 40, y, 50, 14);
    set_dialog_item(items, k + 1, DLG_CANCEL, "Cancel", {}, 0, 120, y, 50, 14);
    y += 20;
  }
};

int show(items_t& items, double height) { return dialogs::detail::show(items, dialog_title, 220, height); }

// The wavelength of the patterns on display: the active one when one is
// shown, else the first shown in the plot's drawing order.
void wavelength_on_display() {
  // When no usable slot is found, wavelength keeps its earlier value, and the first dialog
  // replaces it by 1.0 if it is below 0.001.
  const int slots = tp::longueur_d_onde.size();
  auto valid = [&](int s) { return s >= 1 && s <= slots; };
  if (tp::nb_pattern_to_plot == 1) {
    if (valid(tp::num_file_on_screen)) wavelength = tp::longueur_d_onde(tp::num_file_on_screen);
    return;
  }
  // The number of patterns can exceed the wavelengths stored, so the scan stops at the smaller of
  // the two.
  const int last = std::min(tp::Npat + tp::sup, slots);
  for (int k = 1; k <= last; ++k) {
    // In reverse order the scan starts from the top: with last = 4, k = 1 looks at slot 4 and k =
    // 4 at slot 1.
    const int s = tp::plot_in_positive_order ? k : last + 1 - k;
    if (s <= tp::trace_pattern.size() && tp::trace_pattern(s)) {
      wavelength = tp::longueur_d_onde(s);
      return;
    }
  }
}

// The slot of the selected points and how many it holds.
int points_slot() { return tp::Npat + tp::sup; }
constexpr int max_sat_observations = 40;

// The upper bound for NOBS, used both when the dialog is read and when the file is built. It gives
// 0 when the slot lies outside the second dimension of X, and otherwise limits the selected count
// to the rows X has, so reading X(i, slot) for i up to this value stays in range.
int points_held() {
  const int slot = points_slot();
  if (slot < 1 || slot > tp::X.size(2)) return 0;
  return std::clamp(tp::selected_points_number, 0, tp::X.size(1));
}

}  // namespace

// Zeros here mostly mean "not chosen yet": the dialogs turn a zero cell length into 5, a zero
// angle into 90 and a zero i_Amax into 5 when they open. The K limits start at the full range 0 to
// 1 instead.
void reset_supercell_module() {
  TITLE.clear();
  NOBS = NSOL = IDAT = IND = KVT = 0;
  TOL = 0.0f;
  a = b = c = alpha = beta = gamma = wavelength = 0.0f;
  i_Amax = i_Bmax = i_Cmax = NTRIALS = CSYSTEM = 0;
  delta_A = delta_B = delta_C = delta_Alfa = delta_Beta = delta_Gamma = 0.0f;
  ILAT = N_harmonic = IAXE = 0;
  IXY = IZ0 = IYZ = IX0 = IXZ = IY0 = ICOND = 0;
  Kx_min = Ky_min = Kz_min = 0.0f;
  Kx_max = Ky_max = Kz_max = 1.0f;
  N_div_a = N_div_b = N_div_c = 0;
  R_admis = 0.0f;
  sat_path.clear();
}

// Checks that a field holds a usable positive number, looking at no more than its first length
// characters. The value itself is not returned, so the caller reads the field again once the check
// has passed.
void verif_edit_box(std::string_view text, int& error, int length) {
  const std::string t = crystlib::trim(text.substr(0, std::min<std::size_t>(text.size(), static_cast<std::size_t>(length))));
  // Failure is assumed first, so each early return below reports an error and only a value that
  // passes all the tests clears it. The limit 0.0001 itself is accepted; zero and negative numbers
  // are not.
  error = 1;
  if (t.empty()) return;
  float v = 0.0f;
  if (ff::read(t, "*", {v}).iostat != 0) return;
  // An infinity (typed, or a number past the single-precision range) or a
  // NaN is no cell value: the file would hold asterisks.
  if (!std::isfinite(v) || v < 0.0001f) return;
  error = 0;
}

// ---------------------------------------------------------------- first dialog

void dialog_box_supercell() {
  float* cell[6] = {&a, &b, &c, &alpha, &beta, &gamma};
  // Lengths and angles left at zero get a starting value that passes the check made on OK, so an
  // untouched form is accepted.
  for (int k = 0; k < 3; ++k)
    if (*cell[k] < 0.001f) *cell[k] = 5.0f;
  for (int k = 3; k < 6; ++k)
    if (*cell[k] < 0.001f) *cell[k] = 90.0f;
  // Runs at every opening, so a wavelength typed earlier gives way to that of the pattern on
  // display when there is one.
  wavelength_on_display();
  if (wavelength < 0.001f) wavelength = 1.0f;

  items_t items;
  layout l{items};
  l.label(1, "* line_1: TITLE", true);
  const std::string title = crystlib::rtrim(tp::legend_main.text.substr(0, std::min<std::size_t>(tp::legend_main.text.size(), 64)));
  set_dialog_item(items, 2, DLG_EDIT, "", title, 0, 16, l.y, 190, 12);
  l.y += 14;
  l.label(3, "* line_2:", true);
  l.edit(4, "NOBS:", std::to_string(tp::selected_points_number));
  l.edit(6, "TOL:", real_text(TOL));
  l.edit(8, "NSOL:", std::to_string(NSOL));
  l.group(10, "IDAT:", 2);
  // The plot's current axis preselects the kind of data, because the selected positions are
  // written in the units they were picked in.
  l.radio(11, "1: 2Theta (deg)", tp::X_space == 1 && tp::data_2theta);
  l.radio(12, "2: 1/d (A-1)", tp::X_space == 5);
  l.group(13, "IND:", 3);
  l.radio(14, "triclinic", true);
  l.radio(15, "monoclinic", false);
  l.radio(16, "orthorhombic", false);
  l.group(17, "KVT:", 2);
  l.radio(18, "0: commensurate", true);
  l.radio(19, "1: incommensurate", false);
  l.label(20, "* line_3: Cell parameters and wavelength:", true);
  l.reals(21, {{"a (A):", a}, {"b (A):", b}, {"c (A):", c}, {"Alfa (°):", alpha}, {"Beta (°):", beta},
               {"Gamma (°):", gamma}, {"wavelength (A):", wavelength}});
  l.buttons(35);
  const int code = show(items, l.y);

  // The success flag is lowered before the first return and raised only on the last line, so
  // Cancel and a refused value both leave it at 0 for save_as_supercell_file to see.
  tp::click_on_ok = 0;
  if (code != IDOK) return;
  // The title holds 80 characters: a longer one keeps its first 80.
  TITLE = crystlib::rtrim(item(items, 2).text.substr(0, std::min<std::size_t>(item(items, 2).text.size(), title_length)));
  // An unreadable or zero count becomes 1 before the limits apply. With 60 typed and 55 points
  // held, NOBS goes to 55 and then to 40; with no points held it ends at 0.
  if (!read_field(items, 5, NOBS) || NOBS == 0) NOBS = 1;
  // Values past the selected points are not defined: at most the points held.
  NOBS = std::min(NOBS, points_held());
  // The supercell program reads at most 40 observations; a longer list
  // would make it refuse the whole file.
  if (NOBS > max_sat_observations) {
    tp::trash_box = message_box("! The supercell program reads at most 40 observations: the first 40 are kept !", "Supercell:",
                                MB_ICONEXCLAMATION);
    NOBS = max_sat_observations;
  }
  default_text(items, 7, "0.0");
  // Zero counts as not given: a tolerance below about 0.00001 is replaced by 0.03.
  if (!read_field(items, 7, TOL) || TOL < 1.0000001e-5f) TOL = 0.03f;
  default_text(items, 9, "5");
  if (!read_field(items, 9, NSOL) || NSOL <= 0) NSOL = 5;
  if (on(items, 11)) IDAT = 1;
  if (on(items, 12)) IDAT = 2;
  for (int k = 0; k < 3; ++k)
    if (on(items, 14 + k)) IND = k + 1;
  if (on(items, 18)) KVT = 0;
  if (on(items, 19)) KVT = 1;

  // The messages follow the order of the seven fields, so the index k serves the message, the edit
  // item 22 + 2 * k and the scratch slot alike.
  static const char* const messages[7] = {
      "! Erroneous A parameter value !",    "! Erroneous B parameter value !",    "! Erroneous C parameter value !",
      "! Erroneous Alfa parameter value !", "! Erroneous Beta parameter value !", "! Erroneous Gamma parameter value !",
      "! Erroneous Wavelength value !"};
  // The values are gathered here and copied to the record only after all seven pass, so a bad
  // Gamma does not leave a half-changed cell. The title, counts and choices above are already
  // stored by then.
  float scratch[7] = {};
  for (int k = 0; k < 7; ++k) {
    int error = 0;
    // For k = 0 this is item 22, the A length; for k = 6 it is item 34, the wavelength. Adding a
    // field before the cell block shifts these numbers.
    verif_edit_box(item(items, 22 + 2 * k).text, error, 256);
    if (error != 0) {
      tp::trash_box = message_box(messages[k], "Supercell:", MB_ICONEXCLAMATION);
      return;
    }
    (void)read_field(items, 22 + 2 * k, scratch[k]);
  }
  a = scratch[0];
  b = scratch[1];
  c = scratch[2];
  alpha = scratch[3];
  beta = scratch[4];
  gamma = scratch[5];
  wavelength = scratch[6];
  tp::click_on_ok = 1;
}

// ---------------------------------------------------------------- search dialogs

void dialog_box_kvt_0() {
  // The starting value 5 applies to a limit still at zero when the dialog opens. A zero typed by
  // the user becomes 1 on OK instead.
  if (i_Amax == 0) i_Amax = 5;
  if (i_Bmax == 0) i_Bmax = 5;
  if (i_Cmax == 0) i_Cmax = 5;
  items_t items;
  layout l{items};
  l.label(1, "=> Input parameter for a commensurate supercell search:");
  l.label(2, "* line_5:", true);
  l.edit(3, "i_Amax:", std::to_string(i_Amax));
  l.edit(5, "i_Bmax:", std::to_string(i_Bmax));
  l.edit(7, "i_Cmax:", std::to_string(i_Cmax));
  l.label(9, "* line_6:", true);
  l.edit(10, "NTRIALS:", std::to_string(NTRIALS));
  l.group(12, "CSYSTEM:", 7);
  static const char* const systems[7] = {"1: triclinic",  "2: monoclinic", "3: orthorhombic", "4: tetragonal",
                                         "5: rhomboedric", "6: hexagonal",  "7: cubic"};
  // Triclinic is preselected at each opening, whatever CSYSTEM holds from an earlier search.
  for (int k = 0; k < 7; ++k) l.radio(13 + k, systems[k], k == 0);
  l.label(20, "* line_7:", true);
  l.reals(21, {{"delta_A:", delta_A}, {"delta_B:", delta_B}, {"delta_C:", delta_C}, {"delta_Alfa:", delta_Alfa},
               {"delta_Beta:", delta_Beta}, {"delta_Gamma:", delta_Gamma}});
  l.buttons(33);
  const int code = show(items, l.y);

  tp::click_on_ok = 0;
  if (code != IDOK) return;
  for (int k : {4, 6, 8, 11}) default_text(items, k, "1");
  for (int k = 22; k <= 32; k += 2) default_text(items, k, "0.0");
  int* counts[4] = {&i_Amax, &i_Bmax, &i_Cmax, &NTRIALS};
  const int count_items[4] = {4, 6, 8, 11};
  // A count of zero is replaced by 1, whereas the deltas further down may be zero and fall back to
  // zero when unreadable.
  for (int k = 0; k < 4; ++k)
    if (!read_field(items, count_items[k], *counts[k]) || *counts[k] == 0) *counts[k] = 1;
  for (int k = 0; k < 7; ++k)
    if (on(items, 13 + k)) CSYSTEM = k + 1;
  float* deltas[6] = {&delta_A, &delta_B, &delta_C, &delta_Alfa, &delta_Beta, &delta_Gamma};
  for (int k = 0; k < 6; ++k)
    if (!read_field(items, 22 + 2 * k, *deltas[k])) *deltas[k] = 0.0f;
  tp::click_on_ok = 1;
}

void dialog_box_kvt_1() {
  items_t items;
  layout l{items};
  l.label(1, "=> Input parameters for a incommensurate supercell search:");
  l.label(2, "* line_5:", true);
  l.group(3, "ILAT:", 5);
  static const char* const lattices[5] = {"1. primitive lattice", "2. rhomboedral lattice on hexagonal indices",
                                          "3. F-centered lattice", "4. I-centered lattice", "5. C-centered lattice"};
  for (int k = 0; k < 5; ++k) l.radio(4 + k, lattices[k], k == 0);
  l.edit(9, "N_harmonic:", std::to_string(N_harmonic));
  l.label(11, "* line_6:", true);
  l.group(12, "IAXE:", 3);
  l.radio(13, "1. K // a*", true);
  l.radio(14, "2. K // b*", false);
  l.radio(15, "3. K // c*", false);
  static const char* const conditions[7] = {"Kx = Ky", "Ky = Kz", "Kx = Kz", "Kx = 0.", "Ky = 0.", "Kz = 0.", "ICOND"};
  // The boxes take items 16 to 22 in this order, which is not the order of the flags in the file.
  // The reading below ties each item to its flag by name, so a box moved here must be moved there
  // too.
  for (int k = 0; k < 7; ++k) l.check(16 + k, conditions[k]);
  l.label(23, "* line_7:");
  l.reals(24, {{"Kx_min:", Kx_min}, {"Ky_min:", Ky_min}, {"Kz_min:", Kz_min}, {"Kx_max:", Kx_max},
               {"Ky_max:", Ky_max}, {"Kz_max:", Kz_max}});
  l.label(36, "* line_8:", true);
  l.edit(37, "N_div_a:", std::to_string(N_div_a));
  l.edit(39, "N_div_b:", std::to_string(N_div_b));
  l.edit(41, "N_div_c:", std::to_string(N_div_c));
  l.label(43, "* line_9:", true);
  l.edit(44, "R_admis:", real_text(R_admis));
  l.buttons(46);
  const int code = show(items, l.y);

  tp::click_on_ok = 0;
  if (code != IDOK) return;
  for (int k : {10, 25, 27, 29, 31, 33, 35, 38, 40, 42, 45}) default_text(items, k, "1");
  for (int k = 0; k < 5; ++k)
    if (on(items, 4 + k)) ILAT = k + 1;
  if (!read_field(items, 10, N_harmonic)) N_harmonic = 0;
  for (int k = 0; k < 3; ++k)
    if (on(items, 13 + k)) IAXE = k + 1;
  // The flags are assigned both ways, so unticking a box clears what an earlier search had set.
  IXY = on(items, 16) ? 1 : 0;
  IYZ = on(items, 17) ? 1 : 0;
  IXZ = on(items, 18) ? 1 : 0;
  IX0 = on(items, 19) ? 1 : 0;
  IY0 = on(items, 20) ? 1 : 0;
  IZ0 = on(items, 21) ? 1 : 0;
  ICOND = on(items, 22) ? 1 : 0;
  // The K limits and divisions are taken from the form only with ICOND ticked, the same condition
  // under which sat_file_lines writes them. Otherwise typed values are dropped and the record
  // keeps its former ones.
  if (ICOND == 1) {
    // All the minima come first, as in the form; the file pairs each minimum with its maximum
    // instead.
    float* limits[6] = {&Kx_min, &Ky_min, &Kz_min, &Kx_max, &Ky_max, &Kz_max};
    for (int k = 0; k < 6; ++k)
      if (!read_field(items, 25 + 2 * k, *limits[k])) *limits[k] = 0.0f;
    int* divisions[3] = {&N_div_a, &N_div_b, &N_div_c};
    for (int k = 0; k < 3; ++k)
      if (!read_field(items, 38 + 2 * k, *divisions[k])) *divisions[k] = 1;
  }
  if (!read_field(items, 45, R_admis)) R_admis = 1.0f;
  tp::click_on_ok = 1;
}

// ---------------------------------------------------------------- the file

std::vector<std::string> sat_file_lines() {
  // Builds the whole text from the module's record and the selected points without touching the
  // disk, so the dialogs must have filled the record first.
  std::vector<std::string> out;
  // The limit is applied again because the selection may have shrunk since NOBS was stored.
  const int nobs = std::min(NOBS, points_held());
  out.push_back(crystlib::rtrim(TITLE));
  out.push_back("! Nobser  TOL  Nsol  Idat(=1 2th,=2 1/d)  Ind(1=tri,2=mon,3=orth)   K_VT");
  // The fields sit in fixed columns: 12 observations end in column 5, a TOL of 0.030 ends in
  // column 13 and an NSOL of 5 stands in column 17. Changing a width shifts everything to its
  // right.
  out.push_back(ff::write("(1X,I4,1X,F7.3,1X,I3,7X,I1,22X,I1,21X,I1)", {nobs, TOL, NSOL, IDAT, IND, KVT}));
  out.push_back("!    a          b         c         alpha       beta      gamma   Wavelength");
  // F9.5 leaves three digits before the point, so 120.00000 just fills its field. The wavelength's
  // F8.5 leaves two.
  out.push_back(ff::write("(1X,F9.5,5(2X,F9.5),2X,F8.5)", {a, b, c, alpha, beta, gamma, wavelength}));
  out.push_back(IDAT == 1 ? "! 2*theta (deg.)" : "! 1/d (A-1)");
  const int slot = points_slot();
  // The positions go out as they stand in X, with no conversion, so IDAT has to describe the axis
  // they were picked on.
  for (int i = 1; i <= nobs; ++i) out.push_back(ff::write("(F9.5)", {tp::X(i, slot)}));
  // The two kinds of search continue the file with different lines, so KVT written above also
  // tells which block follows.
  if (KVT == 0) {
    out.push_back("!     IAmax   IBmax   ICmax");
    out.push_back(ff::write("(3(5X,I3))", {i_Amax, i_Bmax, i_Cmax}));
    out.push_back("!     NTRIALS  CSYSTEM");
    out.push_back(ff::write("(2(5X,I4))", {NTRIALS, CSYSTEM}));
    out.push_back("! delta_A  delta_B  delta_C  delta_ALFA  delta_BETA  delta_GAMMA");
    out.push_back(ff::write("(3(2X,F7.4),3(5X,F7.4))",
                            {delta_A, delta_B, delta_C, delta_Alfa, delta_Beta, delta_Gamma}));
  } else {
    out.push_back("!     Lattice_Type   Harmonics");
    out.push_back(ff::write("(2(10X,I2))", {ILAT, N_harmonic}));
    out.push_back("!  axe,x=y,z=0,y=z,x=0,x=z,y=0, Conditions");
    // Eight flags of two columns each: K along c* with only Kz = 0 ticked gives 3 0 1 0 0 0 0 0,
    // since IZ0 comes third here.
    out.push_back(ff::write("(2X,8I2)", {IAXE, IXY, IZ0, IYZ, IX0, IXZ, IY0, ICOND}));
    if (ICOND != 0) {
      out.push_back("! Kx_min  Kx_max      Ky_min  Ky_max      Kz_min  Kz_max");
      // Two decimals are kept, so a limit such as 0.125 is rounded in the file.
      out.push_back(ff::write("(F8.2,F8.2,2(4X,F8.2,F8.2))", {Kx_min, Kx_max, Ky_min, Ky_max, Kz_min, Kz_max}));
      out.push_back("!    ndiv_a  ndiv_b  ndiv_c");
      out.push_back(ff::write("(3(4X,I4))", {N_div_a, N_div_b, N_div_c}));
    }
    out.push_back("! R_admis (max. value)");
    out.push_back(ff::write("(2X,F6.3)", {R_admis}));
  }
  return out;
}

namespace {

// Asks the file name and writes the file; a file that cannot be written is
// reported and the record kept.
void create_sat_file() {
  // The last path chosen is offered again. It is replaced only once a non-blank name is confirmed,
  // so cancelling keeps it.
  std::string chosen = sat_path;
  if (!get_save_file_name(chosen, "Save as SuperCell input file", tp::data_directory,
                          {{"Save as SuperCell input file", "*.SAT"}}))
    return;
  chosen = crystlib::trim(chosen);
  if (chosen.empty()) return;
  // Stored before the write, so after a failure the next attempt proposes the same name.
  sat_path = chosen;
  std::string directory;
  macros::get_name_directory(chosen, tp::fichier_reduit, directory);
  tp::data_directory = directory;
  std::string why;
  if (crystlib::units::write_file_replacing(chosen, sat_file_lines(), &why) != 0) {
    tp::trash_box = message_box("! Unable to write the file " + tp::fichier_reduit + " !", "Supercell:", MB_ICONEXCLAMATION);
    return;
  }
  tp::trash_box = message_box(crystlib::rtrim(tp::fichier_reduit) + " has been created", "Supercell:", MB_OK);
}

}  // namespace

// Runs the steps in order: the common dialog, the one for the chosen kind of search, then the
// file. KVT must come from the first dialog before the branch, and leaving either dialog without
// success ends the command with no file written.
void save_as_supercell_file() {
  dialog_box_supercell();
  if (tp::click_on_ok == 0) return;
  if (KVT == 0) {
    dialog_box_kvt_0();
  } else {
    dialog_box_kvt_1();
  }
  // The second dialog resets the flag itself, so this test reports on that dialog and not on the
  // first.
  if (tp::click_on_ok == 0) return;
  create_sat_file();
}

}  // namespace tarquil::supercell_module
