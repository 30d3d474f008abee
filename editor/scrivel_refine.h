// The refinement dialogs of the editor: the refinement information dialog
// (cycles, convergence, relaxation, reflection ordering, one page per
// pattern and per phase) and the parameter dialogs opened from its pages:
// background coefficients and points (with the import of a background
// file), instrumental constants, microabsorption, and the scales,
// extinctions and cell of an integrated-intensity phase. Each dialog fills
// its grids from the model, reads every cell back before it stores anything,
// and stores on its own OK.
#pragma once

#include <string>
#include <vector>

namespace scrivel::scrivel_refinement {

// Dialog numbers of the refinement information dialog and its pages.
inline constexpr int IDD_Refinement = 104;
inline constexpr int pattern_pages[7] = {124, 125, 151, 272, 273, 274, 275};
// Phases 1 to 8 have the pages of the resource; 9 to 16 pages of their own.
inline constexpr int phase_pages[16] = {263, 262, 264, 290, 298, 306, 314, 322,
                                        3901, 3902, 3903, 3904, 3905, 3906, 3907, 3908};
inline constexpr int IDD_Atoms = 174;
inline constexpr int IDD_BackPoly = 128, IDD_BackPoints = 127, IDD_Instrumental = 131, IDD_Absorption = 132,
                     IDD_Intensity = 194;

// The whole refinement information dialog, until OK or Cancel.
void info_refinement();
void dialog_refinementpat(int pattern);
void dialog_refinementpha(int phase);

void dialog_refpat_background(int pattern);
void dialog_refpat_instrumental(int pattern);
void dialog_refpat_absorption(int pattern);
void dialog_refpha_intensity(int phase, int pattern);
void dialog_refpha_profile(int phase, int pattern);
// The atoms of a phase: the dialog its |Jbt| chooses (0 or 2: dialog 174).
void dialog_refpha_atoms(int phase);
// The further parameters of a phase, their values and codewords for one
// pattern (dialog 172).
void dialog_refpha_futher(int phase, int pattern);

// A background file's points: position, height and codeword (0 for a
// two-number line). three_columns tells whether any accepted line held three
// numbers; a line holding a number too large for single precision is not
// taken. False when the file cannot be opened.
struct background_point {
  float pos = 0, height = 0, code = 0;
};
bool read_background_file(const std::string& file, std::vector<background_point>& points, bool& three_columns);

// What dialog 131 shows by the pattern's unit and profile function: the
// caption of its group, the headers of the four value columns ("" keeps the
// resource's), whether the thermal constants show, whether column 4 holds
// the bank angle (fixed, its box read-only), the values' format, and the
// dialog's height (cut below the first group unless the thermal constants
// show).
struct instrumental_layout {
  std::string caption;
  std::string heads[4];
  bool thermal = false, bank = false;
  std::string format;
  int height = 70;
};
instrumental_layout instrumental_layout_of(int uni, int npr);
// The row of the dialog's buttons when it is cut to its first group.
inline constexpr double instrumental_cut_buttons_y = 44;

// Grid 1380 of the profile dialog for a constant-wavelength (or energy)
// pattern by the profile function: the headers of its value columns 1, 3,
// 5, 7 (null: the resource's own), the profile slots behind them (0: none)
// and the first read-only column (9: none).
struct shape_row {
  const char* heads[4];
  int slots[4];
  int ro_from;
};
shape_row shape_layout(int npr);

// The Laue classes of the peak-shift model by coefficients: the text of
// list 1284, the ModS code, and the shift coefficients in the order of the
// control file's shift block.
struct shift_class {
  std::string text;
  int mods = 0;
  std::vector<std::string> names;
};
const std::vector<shift_class>& shift_classes();
// The class of a ModS code (null: none of the table).
const shift_class* shift_class_of(int mods);
// The profile slots of the coefficients, in the order of names: the
// quadratic ones from 64, the quartic ones from 70.
std::vector<int> shift_slots(const shift_class& c);
// Shapes grid 1412 of the current dialog for a ModS code of the table:
// column count, headers of the value columns; a code outside the table
// changes nothing.
void subdialog_labelshift3(int mods);
// Shapes a grid of value and check-box pairs of the current dialog: ncol
// columns, the value columns headed by the names, the pairs after them
// blank and read-only, every other column editable.
void shape_pair_grid(int grid, int ncol, const std::vector<std::string>& names);

// The peak shifts of a phase for one pattern (dialog 199): Sol, Shift1 to
// Shift3 and the axis, rule or Laue-class model of ModS.
void dialog_refpha_shift(int phase, int pattern);
// The strain and size formulation of a phase and its microstructure
// parameters for one pattern (dialog 198 with its Strain and Size pages).
void dialog_refpha_micro(int phase, int pattern);
// The quartic strain form and the spherical-harmonic size expansion by
// Laue class: the entry of list 1392 or 1393, the model value, and the
// coefficient names in the order of the control file (coefficient i in
// profile slot 17 + i, or 50 + i).
struct micro_class {
  std::string text;
  int model = 0;
  std::vector<std::string> names;
};
const std::vector<micro_class>& strain_classes();
const std::vector<micro_class>& size_classes();
// The columns of grid 1402 or 1391 for a class: a pair per coefficient,
// the quartic grid with spare pairs up to eight columns.
int strain_columns(const micro_class& c);
// The free atoms and rigid blocks of a phase of |Jbt| 4 (dialog 167).
void subdialog_atomref3(int phase);

// The help pages the refinement dialogs open.
const std::vector<std::string>& help_pages();

}  // namespace scrivel::scrivel_refinement
