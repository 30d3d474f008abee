// The microstructure dialog 198 of a phase and pattern: the strain and size
// formulation Str, the strain and size models and their parameters on the
// pages "Strain" (anisotropic strain, Lorentzian mixing, axial vector,
// additional or general strain parameters, quartic form by Laue class) and
// "Size" (platelet vector, broadening rules, spherical harmonics by Laue
// class, generalized size parameters).
#include <cmath>
#include <string>

#include "editor/rc/scrivel_rc_refine.h"
#include "editor/scrivel_codewords.h"
#include "editor/scrivel_dialog_aids.h"
#include "editor/scrivel_refine.h"
#include "editor/scrivel_refine_cells.h"
#include "editor/scrivel_refine_rules.h"
#include "engine/afpd_par.h"
#include "platform/winteracter/winteracter.h"

namespace scrivel::scrivel_refinement {

namespace tp = engine::tessival_params;
namespace cw = scrivel::scrivel_codewords;
using namespace winteracter;
using namespace scrivel::rc;

// The row order is the order of the Laue class list: row k is entry k, and class_at and entry_in
// rely on it. The table is static, so pointers to its rows stay valid and entry_in can compare
// addresses. The second member is the model value stored in ISMO; no two rows share one. The names
// label consecutive profile slots from 18 on, so their order decides which coefficient goes where;
// the 15 names of "-1" fill slots 18 to 32, just below the Lorentzian mixing in slot 33.
const std::vector<micro_class>& strain_classes() {
  const std::vector<std::string> first = {"S_400", "S_040", "S_004", "S_220", "S_202", "S_022"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> n = first;
    n.insert(n.end(), more.begin(), more.end());
    return n;
  };
  const std::vector<std::string> tetra = {"S_400", "S_004", "S_220", "S_202"};
  const std::vector<std::string> rhombo = {"S_400", "S_004", "S_112", "S_211"};
  const std::vector<std::string> hexa = {"S_400", "S_004", "S_112"};
  const std::vector<std::string> cubic = {"S_400", "S_220"};
  static const std::vector<micro_class> table = {
      {"-1", 1, with({"S_211", "S_121", "S_112", "S_310", "S_301", "S_130", "S_103", "S_013", "S_031"})},
      {"1 2/m 1", 2, with({"S_121", "S_301", "S_103"})},
      {"1 1 2/m", -2, with({"S_112", "S_310", "S_130"})},
      {"mmm", 3, first},
      {"4/m", 4, tetra},
      {"4/mmm", 5, tetra},
      {"-3R", 6, rhombo},
      {"-3mR", 7, rhombo},
      {"-3", 8, hexa},
      {"-3m1", 9, hexa},
      {"-31m", 10, hexa},
      {"6/m", 11, hexa},
      {"6/mmm", 12, hexa},
      {"m3", 13, cubic},
      {"m3m", 14, cubic},
  };
  return table;
}

// As in the strain table, row k is entry k of the list, here ID_SizeLaue, and the names label
// consecutive slots, from 51 on. Some classes share a model value: 17 stands for m3 and m3m, 19
// for 6/m and 6/mmm, 21 for 4/m and 4/mmm. The model alone cannot tell such a pair apart.
const std::vector<micro_class>& size_classes() {
  const std::vector<std::string> cubic = {"K00", "K41", "K61", "K62", "K81"};
  const std::vector<std::string> hexa = {"Y00", "Y20", "Y40", "Y60", "Y66+", "Y66-"};
  const std::vector<std::string> tetra = {"Y00", "Y20", "Y40", "Y44+", "Y44-", "Y60", "Y64+", "Y64-"};
  static const std::vector<micro_class> table = {
      {"-1", 22, {"Y00", "Y20", "Y21+", "Y21-", "Y22+", "Y22-"}},
      {"2/m", 15, {"Y00", "Y22+", "Y22-", "Y20", "Y44+", "Y44-", "Y42+", "Y42-", "Y40"}},
      {"-3mH", 16, {"Y00", "Y20", "Y40", "Y43-", "Y60", "Y63", "Y66+"}},
      {"m3", 17, cubic},
      {"m3m", 17, cubic},
      {"mmm", 18, {"Y00", "Y20", "Y22+", "Y40", "Y42+", "Y44+"}},
      {"6/m", 19, hexa},
      {"6/mmm", 19, hexa},
      {"-3H", 20, {"Y00", "Y20", "Y40", "Y43+", "Y43-"}},
      {"4/m", 21, tetra},
      {"4/mmm", 21, tetra},
  };
  return table;
}

namespace {

// The first class of the table with that model value (null: none).
const micro_class* micro_class_of(const std::vector<micro_class>& table, int model) {
  // Where rows share a model the earlier one wins, so 17 in the size table gives "m3".
  for (const micro_class& c : table)
    if (c.model == model) return &c;
  return nullptr;
}

}  // namespace

// Two columns per coefficient, a value and its box, but never fewer than 8: the two names of a
// cubic class still give 8 columns, the six of mmm give 12 and the fifteen of -1 give 30.
int strain_columns(const micro_class& c) { return std::max(8, 2 * static_cast<int>(c.names.size())); }

namespace {

const char* const edit_format = "(f12.5)";
const char* const value_format = "(f14.5)";

// The blank last entry of list 1392: no class.
constexpr int strain_blank = 16;

// The match is by address, so c must point into this same table; a null or foreign pointer gives
// 0, which is no entry.
int entry_in(const std::vector<micro_class>& table, const micro_class* c) {
  for (size_t k = 0; k < table.size(); ++k)
    if (&table[k] == c) return static_cast<int>(k) + 1;
  return 0;
}
// The inverse of entry_in. Entries outside the table, such as the blank 16 of the strain list,
// give null, and callers take that as no class chosen.
const micro_class* class_at(const std::vector<micro_class>& table, int entry) {
  return entry >= 1 && entry <= static_cast<int>(table.size()) ? &table[static_cast<size_t>(entry - 1)] : nullptr;
}

// Str by entry of list 1413.
constexpr int formulations[5] = {0, 1, 2, -1, 3};
// 0 means the list has no entry for this Str; the dialog then leaves the list as loaded and keeps
// the model's own value until the user picks another entry.
int entry_of_str(int str) {
  for (int k = 0; k < 5; ++k)
    if (formulations[k] == str) return k + 1;
  return 0;
}

// count pairs of profile slots from `slot` on, in value columns 1, 3, 5, ...
std::vector<cell_ref> slot_pairs(int grid, int j, int p, int slot, int count, const char* format) {
  // The cells point straight at PAR and its code APAR, so the same list serves to fill a grid and
  // later to store it. With slot 18 and count 3, slots 18, 19 and 20 go to columns 1, 3 and 5 of
  // row 1.
  std::vector<cell_ref> c;
  for (int i = 0; i < count; ++i)
    c.push_back({grid, 2 * i + 1, 1, &tp::PAR(j, slot + i, p), &tp::APAR(j, slot + i, p), format});
  return c;
}
// The value cells of the pairs a grid shows, for Refine All and Fix All.
std::vector<cell_ref> shown_pairs(int grid, int rows = 1, int first_col = 1, int step = 2) {
  // These cells carry no model value, only the shared codecol, so marking them works on the grid
  // and not on PAR. The column count is read from the selected dialog, so the grid's page must be
  // selected first.
  std::vector<cell_ref> c;
  const int cols = winfogrid(grid, GridColumns);
  for (int r = 1; r <= rows; ++r)
    for (int k = first_col; k <= cols; k += step) c.push_back({grid, k, r, nullptr, &cw::codecol, "(f10.5)"});
  return c;
}

bool enabled(int field) { return winfodialogfield(field, FieldStateInfo) != Disabled; }
// Selects the page as a side effect and leaves it selected, as front does; code that goes on with
// another page has to select that page again.
int selected(int page, int list) {
  wdialogselect(page);
  return dialog_aids::menu_item(list);
}
int front(int page, int tab) {
  wdialogselect(page);
  int shown = 0;
  wdialoggettab(tab, shown);
  return shown;
}

// Grid 1398 laid out for the formulation: the five additional parameters
// of Str 0 ("Str4" to "Str8") or the twelve general ones ("Str1" to
// "Str12"), filled from the model when its shape changes.
void layout_more(int j, int p, int str, bool refill) {
  wdialogselect(IDD_StrainMore);
  const int pairs = str == 0 ? 5 : 12;
  // The width has to be compared before shape_pair_grid sets it, or a change of shape would go
  // unnoticed and the new columns would keep stale contents.
  const bool reshape = winfogrid(IDG_StrainMore, GridColumns) != 2 * pairs;
  std::vector<std::string> names;
  // Both layouts start at slot 21, though the labels differ: "Str4" of the five and "Str1" of the
  // twelve are each slot 21.
  for (int i = 1; i <= pairs; ++i) names.push_back("Str" + std::to_string(str == 0 ? i + 3 : i));
  shape_pair_grid(IDG_StrainMore, 2 * pairs, names);
  // Without refill an unchanged shape keeps what the user has typed; going from 10 to 24 columns
  // or back reloads the model's values.
  if (reshape || refill) fill_cells(slot_pairs(IDG_StrainMore, j, p, 21, pairs, value_format));
}


// Sets the list entry, the columns and their headers, but fills in no coefficients; that is left
// to the caller. A model the table does not hold changes nothing.
void subdialog_labelstrain2c(int y) {
  const micro_class* c = micro_class_of(strain_classes(), y);
  if (!c) return;
  wdialogputoption1(ID_StrainLaue, entry_in(strain_classes(), c));
  shape_pair_grid(IDG_StrainQuartic, strain_columns(*c), c->names);
}

// Labels only, as for the strain classes. The list is set to the first class of the model, so
// picking "m3m" (entry 5) leads through model 17 back to "m3" (entry 4).
void subdialog_labelsize3c(int z) {
  const micro_class* c = micro_class_of(size_classes(), z);
  if (!c) return;
  wdialogputoption1(ID_SizeLaue, entry_in(size_classes(), c));
  shape_pair_grid(IDG_SizeHarmonic, 2 * static_cast<int>(c->names.size()), c->names);
}

// Lays out the strain page for Str a and strain model y from the model's values, at opening and
// again when another formulation is picked; what was typed in the grids it fills is replaced.
void subdialog_strain(int j, int p, int a, int y) {
  wdialogselect(IDD_MicroStrain);
  std::vector<cell_ref> aniso = slot_pairs(IDG_StrainAniso, j, p, 18, 3, "(f10.5)");
  // The same condition decides on OK whether these three cells are stored. Under Str 1 with a
  // quartic model, slots 18 to 20 hold the first quartic coefficients, so the grid shows zeros
  // instead.
  if (a == 0 || a == 3 || (a == 1 && y == 0)) {
    fill_cells(aniso);
  } else {
    // The cells now point at locals of this block, so aniso must not be used once the block ends.
    float zero = 0.0f, none = 0.0f;
    for (cell_ref& c : aniso) c.value = &zero, c.code = &none;
    fill_cells(aniso);
  }
  // The Lorentzian mixing stands in the file for these cases only.
  if (tp::NPRO(j, p) >= 7 && (y != 0 || a == 1 || a == 3)) {
    wdialogfieldstate(IDG_LorStrain, Enabled);
    fill_cells({{IDG_LorStrain, 1, 1, &tp::PAR(j, 33, p), &tp::APAR(j, 33, p), value_format}});
  } else {
    // On OK slot 33 is read and stored only while this grid is enabled, so disabling it also
    // protects the model's value.
    wdialogfieldstate(IDG_LorStrain, Disabled);
  }
  for (int pg : {IDD_StrainAxis, IDD_StrainMore, IDD_StrainQuartic}) wdialogtabstate(IDT_Strain, pg, 0);
  wdialogputoption1(ID_StrainModel, 1);
  // The axis page is also the one in front when no strain model applies; its grid is then disabled
  // further down.
  int page = IDD_StrainAxis;
  const int abs_a = std::abs(a);
  // The meaning of y depends on Str: 7 is the axial vector under Str 0, but the class -3mR under
  // Str 1. In the same way 9 and above mean additional parameters under Str 0 and Laue classes
  // under Str 1.
  if (abs_a == 0 && y == 7) {
    wdialogputoption1(ID_StrainModel, 2);
    wdialogtabstate(IDT_Strain, IDD_StrainAxis, 1);
  } else if (abs_a == 0 && y >= 9) {
    wdialogputoption1(ID_StrainModel, 3);
    wdialogtabstate(IDT_Strain, IDD_StrainMore, 1);
    page = IDD_StrainMore;
  } else if (abs_a == 1) {
    // With Str 1, y 0 selects entry 3, the twelve general parameters, and any other y entry 4, the
    // quartic form. The lambda strain_model in dialog_refpha_micro reverses this mapping and has
    // to change with it.
    wdialogputoption1(ID_StrainModel, y == 0 ? 3 : 4);
    wdialogtabstate(IDT_Strain, y == 0 ? IDD_StrainMore : IDD_StrainQuartic, 1);
    page = y == 0 ? IDD_StrainMore : IDD_StrainQuartic;
  } else if (abs_a == 3) {
    wdialogputoption1(ID_StrainModel, 3);
    page = IDD_StrainMore;
  }
  wdialogsettab(IDT_Strain, page);
  wdialogselect(IDD_StrainMore);
  wdialogtitle(abs_a == 1 || abs_a == 3 ? "General Parameters" : "Additional Parameters");
  if (page == IDD_StrainAxis) {
    wdialogselect(IDD_StrainAxis);
    if (abs_a == 0 && y == 7) {
      wdialogfieldstate(IDG_StrainAxis, Enabled);
      for (int k = 1; k <= 3; ++k) wgridputcellreal(IDG_StrainAxis, k, 1, tp::PST(j, k), "(f8.4)");
    } else {
      wdialogfieldstate(IDG_StrainAxis, Disabled);
    }
  } else if (page == IDD_StrainMore) {
    layout_more(j, p, abs_a == 0 ? 0 : a, true);
  } else {
    wdialogselect(IDD_StrainQuartic);
    wdialogfieldstate(ID_StrainLaue, Enabled);
    wdialogfieldstate(IDG_StrainQuartic, Enabled);
    if (const micro_class* c = micro_class_of(strain_classes(), y)) {
      subdialog_labelstrain2c(y);
      fill_cells(slot_pairs(IDG_StrainQuartic, j, p, 18, static_cast<int>(c->names.size()), value_format));
    } else {
      // A model the table does not hold: the blank entry, no coefficients.
      wdialogputoption1(ID_StrainLaue, strain_blank);
      shape_pair_grid(IDG_StrainQuartic, 8, {});
    }
  }
  // The main dialog is selected again on leaving, since the pages above were selected in turn.
  wdialogselect(IDD_Micro);
}

// z alone chooses the model page: -9 to -2 is a count of rules, 1 or -1 the platelet vector, 15 to
// 22 a harmonic class, and other values show no model. Str a adds the general page independently
// of z.
void subdialog_size(int j, int p, int a, int z) {
  wdialogselect(IDD_MicroSize);
  for (int pg : {IDD_SizeAxis, IDD_SizeRules, IDD_SizeHarmonic, IDD_SizeGeneral}) wdialogtabstate(IDT_Size, pg, 0);
  wdialogputoption1(ID_SizeModel, 1);
  const bool general = a == -1 || a == 2 || a == 3;
  if (general) wdialogtabstate(IDT_Size, IDD_SizeGeneral, 1);
  // Grid 1394 holds the model's values whether or not its page is in use,
  // so that a formulation picked later shows them.
  wdialogselect(IDD_SizeGeneral);
  wgridlabelrow(IDG_SizeGeneral, 1, "Coefficients");
  // Slots 51 to 56 are also those of the first rules or harmonics, so at opening the general page
  // and the model page can show the same numbers.
  fill_cells(slot_pairs(IDG_SizeGeneral, j, p, 51, 6, value_format));
  wdialogselect(IDD_MicroSize);
  int page = IDD_SizeAxis;
  if (z >= -9 && z <= -2) {
    wdialogtabstate(IDT_Size, IDD_SizeRules, 1);
    wdialogputoption1(ID_SizeModel, 3);
    page = IDD_SizeRules;
  } else if (z == 1 || z == -1) {
    wdialogtabstate(IDT_Size, IDD_SizeAxis, 1);
    wdialogputoption1(ID_SizeModel, 2);
  } else if (z >= 15 && z <= 22) {
    wdialogtabstate(IDT_Size, IDD_SizeHarmonic, 1);
    wdialogputoption1(ID_SizeModel, 4);
    page = IDD_SizeHarmonic;
  }
  if (general) wdialogsettab(IDT_Size, IDD_SizeGeneral);
  wdialogsettab(IDT_Size, page);
  if (page == IDD_SizeRules) {
    wdialogselect(IDD_SizeRules);
    std::vector<cell_ref> sz;
    // A z of -4 means four rules: rows 1 to 4 take their five integers from SIZT and their size
    // value from slots 51 to 54.
    for (int i = 1; i <= -z; ++i) {
      for (int k = 1; k <= 5; ++k) wgridputcellinteger(IDG_SizeRules, k, i, tp::SIZT(k, i, j));
      sz.push_back({IDG_SizeRules, 6, i, &tp::PAR(j, 50 + i, p), &tp::APAR(j, 50 + i, p), value_format});
    }
    fill_cells(sz);
  } else if (page == IDD_SizeHarmonic) {
    wdialogselect(IDD_SizeHarmonic);
    subdialog_labelsize3c(z);
    // Each value from 15 to 22 has a row in the table, so c is not null here. Widening the range
    // of z above without adding a row would break this.
    const micro_class* c = micro_class_of(size_classes(), z);
    fill_cells(slot_pairs(IDG_SizeHarmonic, j, p, 51, static_cast<int>(c->names.size()), value_format));
  } else {
    wdialogselect(IDD_SizeAxis);
    if (z == 1 || z == -1)
      for (int k = 1; k <= 3; ++k) wgridputcellreal(IDG_SizeAxis, k, 1, tp::PSZ(j, k), "(f8.4)");
    else
      wdialogfieldstate(IDG_SizeAxis, Disabled);
  }
  wdialogselect(IDD_Micro);
}

}  // namespace

void dialog_refpha_micro(int j, int p) {
  // The opening values are kept because the lists cannot show each of them exactly; OK writes them
  // back where the user left the lists alone. The handlers below capture these locals by
  // reference, so they must not outlive this call.
  const int a0 = tp::ISTR(j), y0 = tp::ISMO(j), z0 = tp::ISI(j);
  wdialogload(IDD_Micro);
  wdialogtitle("Size / Strain Information: " + phase_pattern_tag(j, p, " "));
  for (auto [page, grid] : {std::pair{IDD_MicroStrain, IDG_StrainAniso}, {IDD_MicroStrain, IDG_LorStrain},
                            {IDD_StrainAxis, IDG_StrainAxis}, {IDD_StrainMore, IDG_StrainMore},
                            {IDD_StrainQuartic, IDG_StrainQuartic}, {IDD_SizeAxis, IDG_SizeAxis},
                            {IDD_SizeHarmonic, IDG_SizeHarmonic}}) {
    wdialogselect(page);
    wgridlabelrow(grid, 1, grid == IDG_LorStrain ? "Coefficient" : grid == IDG_StrainMore ? "Coefficents" : "Coefficients");
  }
  wdialogselect(IDD_Micro);
  if (entry_of_str(a0)) wdialogputoption1(ID_MicroModel, entry_of_str(a0));
  subdialog_strain(j, p, a0, y0);
  subdialog_size(j, p, a0, z0);
  // What the lists showed at opening: a model they cannot show is kept
  // while they show the same.
  struct shown_lists {
    int micro, strain, strain_laue, size, size_laue;
  };
  auto lists = [] {
    return shown_lists{selected(IDD_Micro, ID_MicroModel), selected(IDD_MicroStrain, ID_StrainModel),
                       selected(IDD_StrainQuartic, ID_StrainLaue), selected(IDD_MicroSize, ID_SizeModel),
                       selected(IDD_SizeHarmonic, ID_SizeLaue)};
  };
  // Taken after both pages are laid out, since laying them out sets these lists.
  const shown_lists at_open = lists();
  // The formulation of the list's entry (the model's own while the list
  // shows what it showed at opening).
  auto formulation = [&] {
    // Entry 4, for example, gives Str -1. An entry equal to the opening one gives a0 even if a0 is
    // a Str the list does not offer.
    const int e = selected(IDD_Micro, ID_MicroModel);
    return e == at_open.micro || e < 1 || e > 5 ? a0 : formulations[e - 1];
  };
  // The strain model the strain page stands for now, by its lists.
  auto strain_model = [&](int str) {
    // Entry 3 is ambiguous without Str: it gives 9 (additional parameters) under Str 0 and 0
    // (general parameters) otherwise. A blank Laue entry falls back on the model's y0.
    const int e = selected(IDD_MicroStrain, ID_StrainModel);
    if (e == 2) return 7;
    if (e == 3) return str == 0 ? 9 : 0;
    if (e == 4) {
      const micro_class* c = class_at(strain_classes(), selected(IDD_StrainQuartic, ID_StrainLaue));
      return c ? c->model : y0;
    }
    return 0;
  };
  // Enables the page given as on and disables the others; with 0 all of those listed are disabled
  // and the tab in front is not changed.
  auto set_tabs = [](int tab, std::initializer_list<int> pages, int on) {
    for (int pg : pages) wdialogtabstate(tab, pg, pg == on ? 1 : 0);
    if (on) wdialogsettab(tab, on);
  };

  dialog_loop d;
  d.id = IDD_Micro;
  d.help_page = "dialog_refphapatmicrostruct.htm";
  d.on_button = [&](int b) {
    if (b != IDB_RefineAll && b != IDB_FixAll) return;
    const char* kind = b == IDB_RefineAll ? "refin" : "fixed";
    // The buttons act on the side in front, strain or size. The axis pages have no branch because
    // their vectors carry no refinement codes.
    if (front(IDD_Micro, IDT_Micro) == IDD_MicroSize) {
      const int page = front(IDD_MicroSize, IDT_Size);
      wdialogselect(page);
      // In the rules grid columns 1 to 5 are the integers of a rule, so marking starts at column
      // 6, the size value; the step of 7 keeps it from reaching a second column of a seven-column
      // row.
      if (page == IDD_SizeRules) mark_cells(shown_pairs(IDG_SizeRules, max_size_rules, 6, 7), kind);
      if (page == IDD_SizeHarmonic) mark_cells(shown_pairs(IDG_SizeHarmonic), kind);
      if (page == IDD_SizeGeneral) mark_cells(shown_pairs(IDG_SizeGeneral), kind);
    } else {
      wdialogselect(IDD_MicroStrain);
      mark_cells(shown_pairs(IDG_StrainAniso), kind);
      if (enabled(IDG_LorStrain)) mark_cells(shown_pairs(IDG_LorStrain), kind);
      const int page = front(IDD_MicroStrain, IDT_Strain);
      wdialogselect(page);
      if (page == IDD_StrainMore) mark_cells(shown_pairs(IDG_StrainMore), kind);
      if (page == IDD_StrainQuartic) mark_cells(shown_pairs(IDG_StrainQuartic), kind);
    }
    wdialogselect(IDD_Micro);
  };
  d.on_change = [&](const win_message& m) {
    if (!dialog_aids::inside(m)) return;
    if (m.win == IDD_Micro && m.value2 == ID_MicroModel) {
      // The strain page is laid out again for the formulation picked, with
      // the strain model its lists stand for, from the model's values; back
      // on the formulation it opened with, it shows the model as it opened
      // (entry 3 of list 1310 stands for another model under each).
      const int str = formulation();
      const int e = selected(IDD_Micro, ID_MicroModel);
      // The argument strain_model(str) is evaluated before subdialog_strain resets the model list,
      // so it still sees the user's choice. Going from Str 0 to Str 1 with entry 3 shown gives y
      // 0, and the page comes up with the twelve general parameters.
      if (e == at_open.micro) subdialog_strain(j, p, a0, y0);
      else subdialog_strain(j, p, str, strain_model(str));
      wdialogselect(IDD_MicroSize);
      // Entries 3, 4 and 5 are Str 2, -1 and 3, the same three that subdialog_size and the OK
      // handler treat as having general size parameters.
      wdialogtabstate(IDT_Size, IDD_SizeGeneral, e >= 3 ? 1 : 0);
    } else if (m.win == IDD_MicroStrain && m.value2 == ID_StrainModel) {
      const int e = selected(IDD_MicroStrain, ID_StrainModel);
      if (e < 1 || e > 4) return;
      const int str = formulation();
      wdialogselect(IDD_MicroStrain);
      // Indexed by list entry; entry 1 has no page, so its 0 makes set_tabs disable the three, and
      // the axis page is then brought to the front with its grid disabled.
      const int on[5] = {0, 0, IDD_StrainAxis, IDD_StrainMore, IDD_StrainQuartic};
      set_tabs(IDT_Strain, {IDD_StrainAxis, IDD_StrainMore, IDD_StrainQuartic}, on[e]);
      if (e == 1) wdialogsettab(IDT_Strain, IDD_StrainAxis);
      wdialogselect(IDD_StrainAxis);
      wdialogfieldstate(IDG_StrainAxis, e == 2 ? Enabled : Disabled);
      if (e == 3) {
        // No forced refill: values typed earlier survive a visit to another strain model as long
        // as the number of parameters is the same.
        layout_more(j, p, str == 0 ? 0 : 1, false);
        wdialogfieldstate(IDG_StrainMore, Enabled);
      }
      if (e == 4) {
        // The argument matters only for entry 3, so any value would do here. With the blank Laue
        // entry this is y0, and if the table does not hold y0 the grid is left as it is.
        const int y = strain_model(1);
        wdialogselect(IDD_StrainQuartic);
        wdialogfieldstate(ID_StrainLaue, Enabled);
        wdialogfieldstate(IDG_StrainQuartic, Enabled);
        subdialog_labelstrain2c(y);
      }
    } else if (m.win == IDD_StrainQuartic && m.value2 == ID_StrainLaue) {
      const micro_class* c = class_at(strain_classes(), selected(IDD_StrainQuartic, ID_StrainLaue));
      wdialogselect(IDD_StrainQuartic);
      // On the blank entry the columns and headers stay as they were.
      if (c) subdialog_labelstrain2c(c->model);
    } else if (m.win == IDD_MicroSize && m.value2 == ID_SizeModel) {
      const int e = selected(IDD_MicroSize, ID_SizeModel);
      if (e < 1 || e > 4) return;
      wdialogselect(IDD_MicroSize);
      const int on[5] = {0, 0, IDD_SizeAxis, IDD_SizeRules, IDD_SizeHarmonic};
      for (int pg : {IDD_SizeAxis, IDD_SizeRules, IDD_SizeHarmonic}) wdialogtabstate(IDT_Size, pg, pg == on[e] ? 1 : 0);
      wdialogsettab(IDT_Size, e == 1 ? IDD_SizeAxis : on[e]);
      wdialogselect(IDD_SizeAxis);
      wdialogfieldstate(IDG_SizeAxis, e == 2 ? Enabled : Disabled);
      if (e == 3) {
        wdialogselect(IDD_SizeRules);
        wdialogfieldstate(IDG_SizeRules, Enabled);
      }
      if (e == 4) {
        wdialogselect(IDD_SizeHarmonic);
        wdialogfieldstate(ID_SizeLaue, Enabled);
        wdialogfieldstate(IDG_SizeHarmonic, Enabled);
        const micro_class* c = class_at(size_classes(), selected(IDD_SizeHarmonic, ID_SizeLaue));
        wdialogselect(IDD_SizeHarmonic);
        if (c) subdialog_labelsize3c(c->model);
      }
    } else if (m.win == IDD_SizeHarmonic && m.value2 == ID_SizeLaue) {
      const micro_class* c = class_at(size_classes(), selected(IDD_SizeHarmonic, ID_SizeLaue));
      wdialogselect(IDD_SizeHarmonic);
      if (c) subdialog_labelsize3c(c->model);
    } else if (m.win != IDD_Micro) {
      // A box toggled in a grid of a page: its value repainted.
      wdialogselect(m.win);
      // The box follows the value: column 7 after column 6 in the rules grid, column 2 after
      // column 1 in the grids of pairs.
      cw::wgridactualizecode(m, m.win == IDD_SizeRules ? 7 : 2, edit_format);
    }
    wdialogselect(IDD_Micro);
  };
  // Works in two stages: everything is read into locals first, and the model is written only after
  // the last check has passed. A new check belongs before the first assignment to the model, or a
  // refused OK would leave it half changed.
  d.on_ok = [&] {
    const shown_lists now = lists();
    auto fail = [](const char* text) {
      wdialogselect(IDD_Micro);
      dialog_aids::error_message(text);
      return false;
    };
    auto read_on = [](int page, const std::vector<cell_ref>& cells, cell_values& got) {
      wdialogselect(page);
      return read_cells(cells, got);
    };
    const int str = formulation();
    // Strain: the anisotropic parameters, the Lorentzian mixing, the model.
    const std::vector<cell_ref> aniso = slot_pairs(IDG_StrainAniso, j, p, 18, 3, "(f10.5)");
    cell_values got_aniso, got_lor, got_strain, got_size, got_general;
    if (!read_on(IDD_MicroStrain, aniso, got_aniso)) return fail("Undefine Values parameters");
    std::vector<cell_ref> lor;
    wdialogselect(IDD_MicroStrain);
    // While the grid is disabled lor stays empty, so slot 33 takes no part in reading or storing.
    if (enabled(IDG_LorStrain)) lor = {{IDG_LorStrain, 1, 1, &tp::PAR(j, 33, p), &tp::APAR(j, 33, p), value_format}};
    if (!read_on(IDD_MicroStrain, lor, got_lor)) return fail("Lorentzian Strain mixing is undefined");
    // The Laue entry counts only while the quartic model is shown; a change left behind in that
    // hidden list does not make the model a new one.
    const bool strain_kept = now.micro == at_open.micro && now.strain == at_open.strain &&
                             (now.strain != 4 || now.strain_laue == at_open.strain_laue);
    int y = 0;
    float axis[3] = {};
    bool strain_axis = false;
    std::vector<cell_ref> strain_cells;
    if (now.strain == 2) {
      y = 7;
      strain_axis = true;
      wdialogselect(IDD_StrainAxis);
      for (int k = 1; k <= 3; ++k)
        if (!dialog_aids::get_cell(IDG_StrainAxis, k, 1, axis[k - 1])) return fail("Axial vector is undefined");
    } else if (now.strain == 3) {
      y = str == 0 ? 9 : 0;
      strain_cells = slot_pairs(IDG_StrainMore, j, p, 21, str == 0 ? 5 : 12, value_format);
      if (!read_on(IDD_StrainMore, strain_cells, got_strain)) return fail("Additional Strain Parameters are undefined");
    } else if (now.strain == 4) {
      const micro_class* c = class_at(strain_classes(), now.strain_laue);
      // A blank class is accepted only if it was blank at opening. In that case no coefficients
      // are read and the model's y and slots stay as they are.
      if (!c && !strain_kept) return fail("Broadening model was not completly fill");
      if (c) {
        y = c->model;
        strain_cells = slot_pairs(IDG_StrainQuartic, j, p, 18, static_cast<int>(c->names.size()), value_format);
        if (!read_on(IDD_StrainQuartic, strain_cells, got_strain)) return fail("Broadening model was not completly fill");
      }
    }
    // Restores what the lists cannot tell apart: a model opened with Str 0 and y 10 shows entry 3,
    // which reads back as 9, and this line makes it 10 again. It has to come before y is used in
    // storing.
    if (strain_kept) y = y0;
    // Size: the model and its parameters.
    const bool size_kept = now.size == at_open.size && (now.size != 4 || now.size_laue == at_open.size_laue);
    int z = 0;
    float size_axis[3] = {};
    int rules[max_size_rules][5] = {};
    std::vector<cell_ref> size_cells;
    if (now.size == 2) {
      // Both 1 and -1 show as entry 2, so the sign is kept from the model while the list is
      // unchanged; a newly picked platelet model gets 1.
      z = size_kept && z0 == -1 ? -1 : 1;
      wdialogselect(IDD_SizeAxis);
      for (int k = 1; k <= 3; ++k)
        if (!dialog_aids::get_cell(IDG_SizeAxis, k, 1, size_axis[k - 1])) return fail("Platelets vector is undefined");
    } else if (now.size == 3) {
      wdialogselect(IDD_SizeRules);
      rule_rows got_rules = read_rule_rows(IDG_SizeRules, max_size_rules, j, p, 50, value_format);
      const int n = static_cast<int>(got_rules.ints.size());
      // One rule would give z -1, which already stands for the platelet vector, so a rule set
      // needs at least two rows.
      if (n < 2) return fail("Incorrect number of rules");
      z = -n;
      for (int r = 0; r < n; ++r)
        for (int k = 0; k < 5; ++k) rules[r][k] = got_rules.ints[static_cast<size_t>(r)][static_cast<size_t>(k)];
      size_cells = got_rules.cells;
      got_size = got_rules.got;
    } else if (now.size == 4) {
      const micro_class* c = class_at(size_classes(), now.size_laue);
      if (!c && !size_kept) return fail("Broadening Spherical Model are undefined");
      if (c) {
        z = c->model;
        size_cells = slot_pairs(IDG_SizeHarmonic, j, p, 51, static_cast<int>(c->names.size()), value_format);
        if (!read_on(IDD_SizeHarmonic, size_cells, got_size)) return fail("Broadening Spherical Model are undefined");
      }
    }
    // Rules are left out because their z is the row count, which can change while the list does
    // not: a fourth row added to a model opened with z -3 must give -4. For the rest this keeps
    // values the list shows only as entry 1.
    if (size_kept && now.size != 3) z = z0;
    std::vector<cell_ref> general;
    // The general page was filled at opening whatever the formulation, so these cells hold numbers
    // even if Str was changed only now.
    if (str == -1 || str == 2 || str == 3) {
      general = slot_pairs(IDG_SizeGeneral, j, p, 51, 6, value_format);
      if (!read_on(IDD_SizeGeneral, general, got_general)) return fail("Generalized Size Parameters undefined");
    }
    // Every cell read: the model takes them.
    tp::ISTR(j) = str;
    tp::ISMO(j) = y;
    tp::ISI(j) = z;
    store_cells(lor, got_lor);
    if (strain_axis)
      for (int k = 1; k <= 3; ++k) tp::PST(j, k) = axis[k - 1];
    store_cells(strain_cells, got_strain);
    // Uses the final y, after the kept model is restored. Storing these under Str 1 with a quartic
    // model would overwrite the first three coefficients written just above.
    if (str == 0 || str == 3 || (str == 1 && y == 0)) store_cells(aniso, got_aniso);
    if (now.size == 2)
      for (int k = 1; k <= 3; ++k) tp::PSZ(j, k) = size_axis[k - 1];
    if (now.size == 3) {
      // The count is rebuilt from zero: it is the number of rules whose first three integers are
      // all 0, so of the rows 0 0 0 2 1 and 1 0 0 2 0 only the first adds to it.
      tp::NSIZT(j) = 0;
      for (int r = 1; r <= -z; ++r) {
        for (int k = 1; k <= 5; ++k) tp::SIZT(k, r, j) = rules[r - 1][k - 1];
        if (rules[r - 1][0] == 0 && rules[r - 1][1] == 0 && rules[r - 1][2] == 0) ++tp::NSIZT(j);
      }
    }
    store_cells(size_cells, got_size);
    // Stored after the size model on purpose of order: where both lists cover slots 51 to 56, the
    // values of the general page are the ones that remain.
    store_cells(general, got_general);
    return true;
  };
  run_dialog(d);
}

}  // namespace scrivel::scrivel_refinement
