// The Laue-class model of the peak shifts: for each class of list 1284 its
// ModS code and its quadratic (from profile slot 64) and quartic (from slot
// 70) shift coefficients in the order of the control file's shift block,
// and the shaping of grid 1412 (a value column and a check box for each).
#include <string>

#include "editor/rc/scrivel_rc_refine.h"
#include "editor/scrivel_refine.h"
#include "platform/winteracter/winteracter.h"

namespace scrivel::scrivel_refinement {

using namespace winteracter;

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

int shift_columns(const shift_class& c) {
  // The cubic classes keep a spare pair after their three coefficients.
  return 2 * static_cast<int>(c.names.size()) + (c.names.size() == 3 ? 2 : 0);
}

void subdialog_labelshift3(int mods) {
  const shift_class* c = shift_class_of(mods);
  if (!c) return;
  const int grid = rc::IDG_ShiftCoeffs;
  const int ncol = shift_columns(*c);
  if (winfogrid(grid, GridColumns) != ncol) {
    std::vector<int> kinds;
    for (int k = 1; k <= ncol; ++k) kinds.push_back(k % 2 ? GridReal : GridCheckBox);
    wgridcolumns(grid, ncol, kinds);
  }
  // Every column relabelled is editable again, so the spare pair of a cubic
  // class does not stay read-only for the class chosen after it.
  for (int k = 1; k <= ncol; ++k) wgridstate(grid, k, Enabled);
  for (size_t i = 0; i < c->names.size(); ++i) wgridlabelcolumn(grid, 2 * static_cast<int>(i) + 1, c->names[i]);
  if (ncol > 2 * static_cast<int>(c->names.size())) {
    wgridlabelcolumn(grid, ncol - 1, " ");
    wgridstate(grid, ncol - 1, ReadOnly);
    wgridstate(grid, ncol, ReadOnly);
  }
}

}  // namespace scrivel::scrivel_refinement
