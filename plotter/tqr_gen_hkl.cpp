// The reflection list of a cell and a space group (module hkl_gen_module):
// the dialog, the cell constraints of the crystal system, the generation of
// the independent reflections with their multiplicities through the
// crystallographic library, their order by sin(theta)/lambda, the file
// "gen_hkl.out" in the working directory and its "HKL list:" window.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "crystlib/farray.h"
#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_math_gen_sort.h"
#include "crystlib/otl_reflct_util.h"
#include "crystlib/otl_symmetry_build.h"
#include "crystlib/units.h"
#include "platform/realwin/realwin.h"
#include "plotter/calc/tqr_calc.h"
#include "plotter/calc/tqr_irf.h"
#include "plotter/tqr_cryst_tools.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_dialogs_detail.h"
#include "plotter/tqr_macr.h"

namespace tarquil::hkl_gen_module {

namespace tp = tarquil::tarquil_params;
namespace ff = crystlib::fortran_format;
namespace ct = crystlib::crystal_types;
namespace cs = crystlib::crystallographic_symmetry;
namespace ru = crystlib::reflections_utilities;
namespace lsg = tarquil::list_space_groups_module;
using namespace realwin;

namespace {

// One number in free format from a text; false when it holds none.
template <class T>
bool read_number(const std::string& text, T& v) {
  // The number is read into a temporary so that v keeps its value when the text holds none.
  T r{};
  if (ff::read(text, "*", {r}).iostat != 0) return false;
  v = r;
  return true;
}

// The result has exactly n characters: longer text is cut, shorter text is filled with blanks.
std::string padded(std::string_view s, std::size_t n) {
  std::string t(s.substr(0, std::min(s.size(), n)));
  t.resize(n, ' ');
  return t;
}

}  // namespace

// ---------------------------------------------------------------- parameters

namespace {

// The zero angles become 90 when the dialog opens, while the zero lengths have to be filled in by
// the user. The flag set last keeps later runs from resetting what was entered.
void init_hkl_generation_parameters() {
  cell_lengths = {0.0f, 0.0f, 0.0f};
  cell_angles = {0.0f, 0.0f, 0.0f};
  wavelength = 1.5406f;
  two_theta_min = 0.0f;
  two_theta_max = 180.0f;
  hkl_gen_initialised = true;
}

}  // namespace

// n must lie between 1 and n_space_groups, since it indexes the symbols at n - 1. The point after
// the number is what the dialog later splits on: entry 14 starts with " 14. ".
std::string space_group_entry(int n) {
  return ff::write("(I3)", {n}) + ". " + crystlib::rtrim(lsg::space_group_symbols[static_cast<std::size_t>(n - 1)]);
}

// ok turns true only on the last line, so each early return means that nothing should be
// generated. The cell, wavelength and range are shared state and keep what was read before such a
// return.
void get_hkl_generation_parameters(bool& ok) {
  ok = false;
  std::vector<std::string> entries;
  entries.reserve(lsg::n_space_groups);
  for (int n = 1; n <= lsg::n_space_groups; ++n) entries.push_back(space_group_entry(n));
  for (int i = 1; i <= 3; ++i)
    if (cell_angles(i) < 0.1f) cell_angles(i) = 90.0f;

  // Items: nine label and edit pairs (1-18), the group's label and list
  // (19, 20), OK and Cancel (21, 22).
  std::vector<dialog_item> items;
  const char* labels[9] = {"a (A):", "b (A):", "c (A):", "alpha (deg):", "beta (deg) :", "gamma (deg):",
                           "Enter wavelength (A):", "2Theta_min (deg):", "2Theta_max (deg):"};
  // The order must match the labels and the tests on k further down: 0 to 5 are the cell, 6 the
  // wavelength, 7 and 8 the range. Entry k uses items 2k + 1 and 2k + 2, so the wavelength's edit
  // field is item 14.
  float* values[9] = {&cell_lengths(1), &cell_lengths(2), &cell_lengths(3), &cell_angles(1), &cell_angles(2),
                      &cell_angles(3), &wavelength, &two_theta_min, &two_theta_max};
  for (int k = 0; k < 9; ++k) {
    const double y = 8 + 14 * k;
    set_dialog_item(items, 2 * k + 1, DLG_STATIC, labels[k], {}, 0, 8, y, 80, 10);
    set_dialog_item(items, 2 * k + 2, DLG_EDIT, "", dialogs::detail::field_text(*values[k]), 0, 92, y, 60, 12);
  }
  set_dialog_item(items, 19, DLG_STATIC, "Space group:", {}, 0, 8, 8 + 14 * 9, 80, 10);
  set_dialog_item(items, 20, DLG_COMBO, "", {}, 0, 92, 8 + 14 * 9, 90, 12);
  set_dialog_item(items, 21, DLG_OK, "", {}, 0, 40, 8 + 14 * 10 + 6, 50, 14);
  set_dialog_item(items, 22, DLG_CANCEL, "", {}, 0, 110, 8 + 14 * 10 + 6, 50, 14);
  // Item 20 stands at index 19. The reference is taken once the items are all set, because a
  // vector that grows afterwards would leave it dangling.
  dialog_item& list = items[19];
  list.entries = entries;
  if (spg_number >= 1 && spg_number <= lsg::n_space_groups) {
    list.state = spg_number;
    list.text = entries[static_cast<std::size_t>(spg_number - 1)];
  }
  const int code = dialogs::detail::show(items, "Enter HKL generation parameters:", 200, 8 + 14 * 12);

  // A blank cell field ends the dialog before anything is read into the state, whichever button
  // was pressed.
  for (int k = 0; k < 6; ++k)
    if (dialogs::detail::blank(items, 2 * k + 2)) return;
  if (code != IDOK) return;
  // Read in order, straight into the state: a field that is no number, or a
  // cell value or wavelength below eps, stops the reading there.
  for (int k = 0; k < 9; ++k) {
    if (!dialogs::detail::read_field(items, 2 * k + 2, *values[k])) return;
    if (k < 7 && *values[k] < tp::eps) return;
    if (k == 7 && two_theta_min < tp::eps) two_theta_min = 0.0f;
  }
  if (two_theta_max < tp::eps) two_theta_max = 180.0f;
  // A reversed range is replaced by the full one: 60 to 40 becomes 0 to 180. Equal limits are
  // kept.
  if (two_theta_max < two_theta_min) {
    two_theta_min = 0.0f;
    two_theta_max = 180.0f;
  }

  // The group: a number before the first point selects the constraints, the
  // text after it is the symbol; a text without a point is the symbol, with
  // the number 2.
  const std::string text = crystlib::rtrim(list.text.substr(0, std::min<std::size_t>(list.text.size(), spg_symbol_length)));
  const std::size_t point = text.find('.');
  int number = 0;
  if (point != std::string::npos && read_number(text.substr(0, point), number)) {
    spg_number = number;
  } else {
    // With number 2 verif_cell_parameters changes nothing, so a symbol typed without a number
    // keeps the cell as it was entered.
    spg_number = 2;
  }
  spg_symbol = point == std::string::npos ? text : text.substr(point + 1);
  ok = true;
}

// Overwrites the lengths and angles that the crystal system fixes, going by the group number. It
// has to run before generate_hkl_list, which builds the cell from these values. For group 225, a =
// 5.43 gives b = c = 5.43 and three right angles, whatever was typed.
void verif_cell_parameters() {
  const int n = spg_number;
  if (n <= 2) return;
  if (n <= 15) {
    // Monoclinic groups are taken with b as the unique axis, so beta alone stays free.
    cell_angles(1) = cell_angles(3) = 90.0f;
  } else if (n <= 74) {
    cell_angles = {90.0f, 90.0f, 90.0f};
  } else if (n <= 142) {
    cell_lengths(2) = cell_lengths(1);
    cell_angles = {90.0f, 90.0f, 90.0f};
  } else if (n <= 194) {
    cell_lengths(2) = cell_lengths(1);
    // Trigonal groups, rhombohedral ones included, are handled on hexagonal axes.
    cell_angles = {90.0f, 90.0f, 120.0f};
  } else {
    cell_lengths(2) = cell_lengths(3) = cell_lengths(1);
    cell_angles = {90.0f, 90.0f, 90.0f};
  }
}

// Bragg's law gives sin(theta) = lambda * stl, and the arctangent form below is the arcsine of
// that product. For lambda 1.5406 and stl 0.25, x is 0.38515 and 2theta about 45.31 degrees.
void calcul_2theta(float stl, float lambda, float& two_theta) {
  const float x = lambda * stl;
  const float x2 = x * x;
  // Written as a negation so that a NaN also ends here. It keeps the square root positive and the
  // division finite.
  if (!(x2 < 1.0f)) {
    two_theta = 180.0f;
    return;
  }
  const float theta = std::atan(x / std::sqrt(1.0f - x2));
  two_theta = (theta + theta) * 180.0f / std::numbers::pi_v<float>;
}

// ---------------------------------------------------------------- generation

bool generate_hkl_list(std::vector<hkl_line>& list, std::string& message) {
  list.clear();
  message.clear();
  // Halves 2theta and converts degrees to radians in one factor. A 2theta of 180 gives a sine of
  // 1, so stl_max is 1 / 1.5406 = 0.649 for the default wavelength.
  const double to_rad = std::numbers::pi / 360.0;
  stl_min = static_cast<float>(std::sin(two_theta_min * to_rad) / wavelength);
  stl_max = static_cast<float>(std::sin(two_theta_max * to_rad) / wavelength);

  // The error state belongs to the library and not to the call, so it is cleared first; otherwise
  // an earlier failure could be taken for one of this cell.
  ct::init_err_crys();
  ct::set_crystal_cell(cell_lengths, cell_angles, hkl_gen_cell);
  if (ct::Err_Crys) {
    message = crystlib::trim(ct::Err_Mess_Crys);
    return false;
  }
  cs::init_err_symm();
  cs::set_spacegroup(padded(spg_symbol, spg_symbol_length), hkl_gen_group);
  if (cs::Err_Symm) {
    message = crystlib::trim(cs::Err_Mess_Symm);
    return false;
  }

  // The estimate needs the volume of the cell set above. Testing it here refuses an oversized
  // request before any room is allocated.
  const int estimate = ru::get_maxnumref(stl_max, hkl_gen_cell.CellVol, stl_min);
  if (estimate > max_reflections) {
    message = "! Too many reflections: about " + std::to_string(estimate) + " (at most " +
              std::to_string(max_reflections) + ") !";
    return false;
  }
  // The estimate holds every reflection of the shell; should the list fill
  // all the same, it is made again with more room so that none is lost.
  int capacity = std::max(estimate, 0);
  crystlib::farray<ru::hkl_ref_type, 1> reflex;
  int n = 0;
  for (;;) {
    reflex.allocate(capacity);
    bool full = false;
    ru::init_err_refl();
    ru::hkl_gen(hkl_gen_cell, hkl_gen_group, true, stl_min, stl_max, n, reflex, &full);
    if (!full) break;
    // A list that is still full at the limit is refused rather than cut short. This test also ends
    // the loop, as capacity cannot grow beyond max_reflections.
    if (capacity >= max_reflections) {
      message = "! Too many reflections: more than " + std::to_string(max_reflections) + " !";
      return false;
    }
    // Doubling alone would stay at 0 for a zero estimate, hence the floor of 1024.
    capacity = std::min(max_reflections, std::max(2 * capacity, 1024));
  }
  num_ref = n;
  // No reflection in the range counts as success: the caller then writes a file with its heading
  // and a count of 0.
  if (n == 0) return true;

  crystlib::farray<float, 1> stl(n);
  crystlib::farray<int, 1> ordered_array(n);
  for (int i = 1; i <= n; ++i) stl(i) = reflex(i).S;
  // The sort delivers an order and leaves the reflections in place: ordered_array(i) is the
  // position in reflex of the i-th one. These arrays count from 1.
  crystlib::math_gen::sort_r(stl, n, ordered_array);
  list.reserve(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) {
    const ru::hkl_ref_type& r = reflex(ordered_array(i));
    list.push_back({r.H(1), r.H(2), r.H(3), r.Mult, r.S});
  }
  return true;
}

namespace {

std::vector<std::string> gen_hkl_lines(const std::vector<hkl_line>& list) {
  std::vector<std::string> out;
  out.push_back(" HKL list generation:");
  out.push_back(" " + std::string(19, '-'));
  out.push_back(" ");
  out.push_back(ff::write("(A,F10.5)", {" Wavelength:  ", wavelength}));
  out.push_back(ff::write("(A,F10.5)", {" 2theta_min:  ", two_theta_min}));
  out.push_back(ff::write("(A,F10.5)", {" 2theta_max:  ", two_theta_max}));
  out.push_back(" Space group: " + padded(spg_symbol, spg_symbol_length));
  out.push_back(ff::write("(A,3F10.5)", {" Cell parameters: ", cell_lengths(1), cell_lengths(2), cell_lengths(3)}));
  out.push_back(ff::write("(A,3F10.5)", {" Cell angles:     ", cell_angles(1), cell_angles(2), cell_angles(3)}));
  out.push_back(" ");
  out.push_back(ff::write("(A,I6)", {" > Number of reflexions: ", static_cast<int>(list.size())}));
  out.push_back(" ");
  out.push_back("          h   k   l   mult     stl(A-1)    d_hkl(A)    2theta(deg)");
  out.push_back(" ");
  int i = 0;
  for (const hkl_line& r : list) {
    // Since stl = sin(theta) / lambda = 1 / (2d), d is 0.5 / stl; an stl of 0.25 gives 2
    // angstroms.
    const float d = 0.5f / r.stl;
    float two_theta = 0.0f;
    calcul_2theta(r.stl, wavelength, two_theta);
    out.push_back(ff::write("(I6,1X,3I4,I6,6X,F8.5,4X,F8.5,8X,F7.3)", {++i, r.h, r.k, r.l, r.mult, r.stl, d, two_theta}));
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------- the tool

void hkl_generation() {
  // The symbol table must be defined before the dialog opens, because its list of groups is built
  // from it.
  if (!hkl_gen_initialised) {
    init_hkl_generation_parameters();
    lsg::definition_space_groups();
  }
  bool ok = false;
  get_hkl_generation_parameters(ok);
  if (!ok) return;
  verif_cell_parameters();

  std::vector<hkl_line> list;
  std::string message;
  if (!generate_hkl_list(list, message)) {
    message_box(message, "Tarquil", MB_ICONEXCLAMATION);
    return;
  }
  const std::string file = calc::data_directory_file("gen_hkl.out");
  std::string why;
  // The window shows the file and not the list in memory, so it is opened only after the writing
  // has succeeded.
  if (crystlib::units::write_file_replacing(file, gen_hkl_lines(list), &why) != 0) {
    message_box("! Unable to write the file " + file + " !", "Tarquil", MB_ICONEXCLAMATION);
    return;
  }
  hkl_list_window = calc::result_window("HKL list:", 0.1, 0.1, 0.5, 0.6, true, select_font("courier", 8));
  show_file(hkl_list_window, file);
}

}  // namespace tarquil::hkl_gen_module
