// The Laue-class model of the peak shifts: for each class of list 1284 its
// ModS code and its quadratic (from profile slot 64) and quartic (from slot
// 70) shift coefficients in the order of the control file's shift block,
// and the shaping of grid 1412 (a value column and a check box for each);
// the peak-shift dialog 199 of a phase and pattern: Sol, Shift1 to Shift3
// and one of the axis, rule or Laue-class models of ModS.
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

namespace {

const std::vector<std::string> d4_first = {"D4_400", "D4_040", "D4_004", "D4_220", "D4_202", "D4_022"};
std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

const std::vector<shift_class>& shift_classes() {
  const std::vector<std::string> d2_tetra = {"D2_200", "D2_002"};
  const std::vector<std::string> tetra = join(d2_tetra, {"D4_400", "D4_004", "D4_220", "D4_202"});
  const std::vector<std::string> rhombo = join(d2_tetra, {"D4_400", "D4_004", "D4_112", "D4_211"});
  const std::vector<std::string> hexa = join(d2_tetra, {"D4_400", "D4_004", "D4_112"});
  const std::vector<std::string> cubic = {"D2_200", "D4_400", "D4_220"};
  static const std::vector<shift_class> table = {
      {"-1", 101,
       join({"D2_200", "D2_020", "D2_002", "D2_011", "D2_101", "D2_110"},
            join(d4_first, {"D4_211", "D4_121", "D4_112", "D4_310", "D4_301", "D4_130", "D4_103", "D4_013", "D4_031"}))},
      {"1 2/m 1", 102, join({"D2_200", "D2_020", "D2_002", "D2_101"}, join(d4_first, {"D4_121", "D4_301", "D4_103"}))},
      {"1 1 2/m", -102, join({"D2_200", "D2_020", "D2_002", "D2_110"}, join(d4_first, {"D4_112", "D4_310", "D4_130"}))},
      {"mmm", 103, join({"D2_200", "D2_020", "D2_002"}, d4_first)},
      {"4/m", 104, tetra},
      {"4/mmm", 105, tetra},
      {"-3R", 106, rhombo},
      {"-3mR", 107, rhombo},
      {"-3H", 108, hexa},
      {"-3m1", 109, hexa},
      {"-31m", 110, hexa},
      {"6/m", 111, hexa},
      {"6/mmm", 112, hexa},
      {"m3", 113, cubic},
      {"m3m", 114, cubic},
  };
  return table;
}

const shift_class* shift_class_of(int mods) {
  for (const shift_class& c : shift_classes())
    if (c.mods == mods) return &c;
  return nullptr;
}

std::vector<int> shift_slots(const shift_class& c) {
  std::vector<int> slots;
  int d2 = 64, d4 = 70;
  for (const std::string& n : c.names) slots.push_back(n.compare(0, 3, "D2_") == 0 ? d2++ : d4++);
  return slots;
}

namespace {

// The columns of grid 1412 for the class: a value and a box per
// coefficient, and the spare pair of the cubic classes.
int shift_columns(const shift_class& c) {
  // The cubic classes keep a spare pair after their three coefficients.
  return 2 * static_cast<int>(c.names.size()) + (c.names.size() == 3 ? 2 : 0);
}

}  // namespace

void shape_pair_grid(int grid, int ncol, const std::vector<std::string>& names) {
  if (winfogrid(grid, GridColumns) != ncol) {
    std::vector<int> kinds;
    for (int k = 1; k <= ncol; ++k) kinds.push_back(k % 2 ? GridReal : GridCheckBox);
    wgridcolumns(grid, ncol, kinds);
  }
  // Every column relabelled is editable again, so the spare pairs of one
  // class do not stay read-only for the class chosen after it.
  for (int k = 1; k <= ncol; ++k) wgridstate(grid, k, Enabled);
  const int named = 2 * static_cast<int>(names.size());
  for (size_t i = 0; i < names.size(); ++i) wgridlabelcolumn(grid, 2 * static_cast<int>(i) + 1, names[i]);
  for (int k = named + 1; k <= ncol; ++k) {
    if (k % 2) wgridlabelcolumn(grid, k, " ");
    wgridstate(grid, k, ReadOnly);
  }
}

void subdialog_labelshift3(int mods) {
  const shift_class* c = shift_class_of(mods);
  if (c) shape_pair_grid(rc::IDG_ShiftCoeffs, shift_columns(*c), c->names);
}

// ---- The peak-shift dialog ----
rule_rows read_rule_rows(int grid, int max_rows, int j, int p, int first_slot, const char* format) {
  rule_rows out;
  for (int r = 1; r <= max_rows; ++r) {
    std::array<int, 5> n{};
    infoerror(1);
    for (int k = 1; k <= 5; ++k) wgridgetcellinteger(grid, k, r, n[static_cast<size_t>(k - 1)]);
    if (infoerror(1) != ErrNone) break;
    const std::vector<cell_ref> one = {{grid, 6, r, &tp::PAR(j, first_slot + r, p), &tp::APAR(j, first_slot + r, p), format}};
    cell_values v;
    if (!read_cells(one, v)) break;
    out.ints.push_back(n);
    out.cells.push_back(one[0]);
    out.got.values.push_back(v.values[0]);
    out.got.codes.push_back(v.codes[0]);
  }
  return out;
}

namespace {

const char* const shift_format = "(f12.5)";

// The code list 1284 stands for, by entry, and the code whose columns and
// headers an entry shows (entries of one group share them).
int code_of_entry(int entry) {
  const auto& t = shift_classes();
  return entry >= 1 && entry <= static_cast<int>(t.size()) ? t[static_cast<size_t>(entry - 1)].mods : 0;
}
int shape_of_entry(int entry) {
  static const int shapes[15] = {101, 102, -102, 103, 104, 105, 106, 106, 108, 108, 108, 108, 108, 113, 113};
  return entry >= 1 && entry <= 15 ? shapes[entry - 1] : 0;
}
int entry_of_code(int mods) {
  const auto& t = shift_classes();
  for (size_t k = 0; k < t.size(); ++k)
    if (t[k].mods == mods) return static_cast<int>(k) + 1;
  return 0;
}

bool rule_model(int mods) { return mods <= -2 && mods >= -max_shift_rules && mods != -102; }

// The pairs of the Laue-class coefficients of a class, in grid 1412.
std::vector<cell_ref> laue_cells(int j, int p, const shift_class& c) {
  std::vector<cell_ref> cells;
  const std::vector<int> slots = shift_slots(c);
  for (size_t i = 0; i < slots.size(); ++i)
    cells.push_back({IDG_ShiftCoeffs, 2 * static_cast<int>(i) + 1, 1, &tp::PAR(j, slots[i], p), &tp::APAR(j, slots[i], p),
                     shift_format});
  return cells;
}

}  // namespace

void dialog_refpha_shift(int j, int p) {
  wdialogload(IDD_Shift);
  wdialogtitle("HKL Shifts: " + phase_pattern_tag(j, p, " "));
  wgridlabelrow(IDG_Shifts, 1, "Coefficents");
  wdialogselect(IDD_ShiftAxis);
  wgridlabelrow(IDG_ShiftAxis, 1, "Parameters");
  wdialogselect(IDD_ShiftRules);
  for (int r = 1; r <= max_shift_rules; ++r) wgridlabelrow(IDG_ShiftRules, r, "#" + std::to_string(r));
  wdialogselect(IDD_ShiftLaue);
  wgridlabelrow(IDG_ShiftCoeffs, 1, "Coefficients");
  wdialogselect(IDD_Shift);
  const int pages[3] = {IDD_ShiftAxis, IDD_ShiftRules, IDD_ShiftLaue};
  const int mods0 = tp::ISHIF(j);
  std::vector<cell_ref> shifts;
  for (int k = 0; k < 3; ++k)
    shifts.push_back({IDG_Shifts, 2 * k + 1, 1, &tp::PAR(j, 38 + k, p), &tp::APAR(j, 38 + k, p), "(f10.5)"});
  // The fields of the page in front, which the box 1386 switches.
  auto page_fields = [](int page) -> std::vector<int> {
    if (page == IDD_ShiftAxis) return {IDG_ShiftAxis};
    if (page == IDD_ShiftRules) return {IDG_ShiftRules};
    return {ID_ShiftLaue, IDG_ShiftCoeffs};
  };
  auto in_front = [] {
    wdialogselect(IDD_Shift);
    int page = 0;
    wdialoggettab(IDT_Shift, page);
    return page;
  };
  auto set_use = [&](bool on) {
    wdialogselect(IDD_Shift);
    const int page = in_front();
    wdialogfieldstate(IDG_Shifts, on ? Enabled : Disabled);
    for (int pg : pages) wdialogtabstate(IDT_Shift, pg, on ? 1 : 0);
    wdialogfieldstate(IDT_Shift, on ? Enabled : Disabled);
    wdialogselect(page);
    for (int f : page_fields(page)) wdialogfieldstate(f, on ? Enabled : Disabled);
    wdialogselect(IDD_Shift);
  };
  if (tp::JSOL(j) == 0) {
    set_use(false);
  } else {
    wdialogputcheckbox(ID_ShiftInUse, 1);
    fill_cells(shifts);
    if (mods0 == 1 || mods0 == -1) {
      wdialogsettab(IDT_Shift, IDD_ShiftAxis);
      wdialogselect(IDD_ShiftAxis);
      for (int k = 1; k <= 3; ++k) wgridputcellreal(IDG_ShiftAxis, k, 1, tp::PSH(j, k), "(f8.4)");
    } else if (rule_model(mods0)) {
      wdialogsettab(IDT_Shift, IDD_ShiftRules);
      wdialogselect(IDD_ShiftRules);
      std::vector<cell_ref> shf;
      for (int r = 1; r <= -mods0; ++r) {
        for (int k = 1; k <= 5; ++k) wgridputcellinteger(IDG_ShiftRules, k, r, tp::SHFT(k, r, j));
        shf.push_back({IDG_ShiftRules, 6, r, &tp::PAR(j, 63 + r, p), &tp::APAR(j, 63 + r, p), shift_format});
      }
      fill_cells(shf);
    } else if (const shift_class* c = shift_class_of(mods0)) {
      wdialogsettab(IDT_Shift, IDD_ShiftLaue);
      wdialogselect(IDD_ShiftLaue);
      wdialogputoption1(ID_ShiftLaue, entry_of_code(mods0));
      subdialog_labelshift3(mods0);
      fill_cells(laue_cells(j, p, *c));
    } else {
      // No hkl-dependent model: the pages stay shut until the box is
      // cleared and ticked again, and OK keeps ModS as it is.
      wdialogsettab(IDT_Shift, IDD_ShiftAxis);
      wdialogfieldstate(IDT_Shift, Disabled);
      wdialogselect(IDD_ShiftAxis);
      wdialogfieldstate(IDG_ShiftAxis, Disabled);
    }
    wdialogselect(IDD_Shift);
  }
  // Without a Laue-class model the grid of page 261 takes the shape of the
  // entry its list shows, so that this class too can be filled and stored.
  if (!shift_class_of(mods0) || tp::JSOL(j) == 0) {
    wdialogselect(IDD_ShiftLaue);
    subdialog_labelshift3(shape_of_entry(dialog_aids::menu_item(ID_ShiftLaue)));
    wdialogselect(IDD_Shift);
  }
  auto ticked = [] {
    wdialogselect(IDD_Shift);
    return dialog_aids::checked(ID_ShiftInUse);
  };
  auto laue_entry = [] {
    wdialogselect(IDD_ShiftLaue);
    return dialog_aids::menu_item(ID_ShiftLaue);
  };
  dialog_loop d;
  d.id = IDD_Shift;
  d.help_page = "dialog_refphapatshifts.htm";
  d.format_of = [](const win_message&) { return std::string(shift_format); };
  d.on_button = [&](int b) {
    if (b != IDB_RefineAll && b != IDB_FixAll) return;
    const char* kind = b == IDB_RefineAll ? "refin" : "fixed";
    wdialogselect(IDD_Shift);
    if (winfodialogfield(IDG_Shifts, FieldStateInfo) == Enabled) {
      std::vector<cell_ref> c;
      for (int k = 0; k < 3; ++k) c.push_back({IDG_Shifts, 2 * k + 1, 1, nullptr, &cw::codecol, shift_format});
      mark_cells(c, kind);
    }
    if (!ticked()) return;
    const int page = in_front();
    std::vector<cell_ref> c;
    wdialogselect(page);
    if (page == IDD_ShiftRules)
      for (int r = 1; r <= max_shift_rules; ++r) c.push_back({IDG_ShiftRules, 6, r, nullptr, &cw::codecol, shift_format});
    if (page == IDD_ShiftLaue)
      for (int k = 1; k < winfogrid(IDG_ShiftCoeffs, GridColumns); k += 2)
        c.push_back({IDG_ShiftCoeffs, k, 1, nullptr, &cw::codecol, shift_format});
    mark_cells(c, kind);
    wdialogselect(IDD_Shift);
  };
  d.on_change = [&](const win_message& m) {
    if (!dialog_aids::inside(m)) return;
    if (m.win == IDD_Shift && m.value2 == ID_ShiftInUse) {
      set_use(ticked());
    } else if (m.win == IDD_ShiftRules) {
      wdialogselect(IDD_ShiftRules);
      cw::wgridactualizecode(m, 7, shift_format);
    } else if (m.win == IDD_ShiftLaue && m.value2 == ID_ShiftLaue) {
      const int shape = shape_of_entry(laue_entry());
      wdialogselect(IDD_ShiftLaue);
      if (shape) subdialog_labelshift3(shape);
    } else if (m.win == IDD_ShiftLaue) {
      wdialogselect(IDD_ShiftLaue);
      cw::wgridactualizecode(m, 2, shift_format);
    }
  };
  d.on_ok = [&] {
    // Every cell the stored model needs is read before anything is stored.
    const bool use = ticked();
    if (!use) {
      tp::JSOL(j) = 0;
      return true;
    }
    cell_values got;
    wdialogselect(IDD_Shift);
    if (!read_cells(shifts, got)) {
      dialog_aids::error_message("Some cells are undefined");
      return false;
    }
    wdialogselect(IDD_Shift);
    const bool model_on = winfodialogfield(IDT_Shift, FieldStateInfo) != Disabled;
    const int page = in_front();
    int mods = mods0;
    float axis[3] = {};
    std::vector<cell_ref> pairs;
    cell_values got_pairs;
    int rules[max_shift_rules][5] = {};
    if (model_on && page == IDD_ShiftAxis) {
      wdialogselect(IDD_ShiftAxis);
      for (int k = 1; k <= 3; ++k)
        if (!dialog_aids::get_cell(IDG_ShiftAxis, k, 1, axis[k - 1])) {
          dialog_aids::error_message("Some cells are undefined in axis vector");
          return false;
        }
      // The cosine form (+1) stays unless another model was stored.
      mods = mods0 == 1 ? 1 : -1;
    } else if (model_on && page == IDD_ShiftRules) {
      wdialogselect(IDD_ShiftRules);
      rule_rows got_rules = read_rule_rows(IDG_ShiftRules, max_shift_rules, j, p, 63, shift_format);
      if (got_rules.ints.size() < 2) {
        dialog_aids::error_message("Insufficient number of relations");
        return false;
      }
      mods = -static_cast<int>(got_rules.ints.size());
      for (size_t r = 0; r < got_rules.ints.size(); ++r)
        for (int k = 0; k < 5; ++k) rules[r][k] = got_rules.ints[r][static_cast<size_t>(k)];
      pairs = got_rules.cells;
      got_pairs = got_rules.got;
    } else if (model_on && page == IDD_ShiftLaue) {
      const int entry = laue_entry();
      const shift_class* c = shift_class_of(code_of_entry(entry));
      if (!c) {
        dialog_aids::error_message("Some Cells are undefined");
        return false;
      }
      wdialogselect(IDD_ShiftLaue);
      pairs = laue_cells(j, p, *c);
      if (!read_cells(pairs, got_pairs)) {
        dialog_aids::error_message("Some Cells are undefined");
        return false;
      }
      mods = c->mods;
    }
    // A phase carries Sol on its line of further flags, which the file has
    // only when More is set.
    if (tp::JSOL(j) == 0) tp::JSOL(j) = 1;
    if (tp::IMORE(j) == 0) tp::IMORE(j) = 1;
    store_cells(shifts, got);
    tp::ISHIF(j) = mods;
    if (model_on && page == IDD_ShiftAxis)
      for (int k = 1; k <= 3; ++k) tp::PSH(j, k) = axis[k - 1];
    if (model_on && page == IDD_ShiftRules) {
      for (int r = 1; r <= -mods; ++r)
        for (int k = 1; k <= 5; ++k) tp::SHFT(k, r, j) = rules[r - 1][k - 1];
      tp::NSHFT(j) = -mods;
    }
    store_cells(pairs, got_pairs);
    return true;
  };
  run_dialog(d);
}

}  // namespace scrivel::scrivel_refinement
