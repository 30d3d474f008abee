// The Laue-class shift coefficients: the editor's table against the comment
// lines and value records of the engine's writer for every class (two
// transcriptions of one table), and the shaping of grid 1412 by class.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "dialogs_support.h"
#include "editor/rc/scrivel_rc_refine.h"
#include "editor/scrivel_refine.h"
#include "engine/afpd_par.h"
#include "platform/kit/kit.h"
#include "platform/winteracter/winteracter.h"

namespace fs = std::filesystem;
namespace sr = scrivel::scrivel_refinement;
namespace tp = engine::tessival_params;
namespace kit = platform::kit;
using namespace winteracter;

namespace {

struct ShiftClasses : dialogs_test::Dialogs {};

// The coefficient names and the values under them, from the shift block of
// the written file: the comment lines naming D2_/D4_ coefficients after
// "ModS", each followed by its value record.
void written_coefficients(const std::string& text, std::vector<std::string>& names, std::vector<float>& values) {
  std::istringstream in(text);
  std::string line;
  bool in_block = false;
  while (std::getline(in, line)) {
    if (line.find("Shift1    Shift2    Shift3    ModS") != std::string::npos) {
      in_block = true;
      continue;
    }
    if (!in_block) continue;
    if (line.rfind("!   D", 0) != 0) {
      if (!names.empty() && line.rfind("!", 0) == 0) break;
      continue;
    }
    std::istringstream words(line.substr(1));
    std::string w;
    int here = 0;
    while (words >> w)
      if (w.rfind("D2_", 0) == 0 || w.rfind("D4_", 0) == 0) names.push_back(w), ++here;
    std::string rec;
    std::getline(in, rec);
    std::istringstream nums(rec);
    for (int k = 0; k < here; ++k) {
      float v = 0;
      nums >> v;
      values.push_back(v);
    }
  }
}

TEST_F(ShiftClasses, TheTableIsTheWritersShiftBlockForEveryClass) {
  ASSERT_TRUE(open_copy(fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.pcr"));
  tp::IMORE(1) = 1;  // the line of further flags, where JSOL asks for the shift block
  tp::JSOL(1) = 1;
  ASSERT_EQ(sr::shift_classes().size(), 15u);
  for (const sr::shift_class& c : sr::shift_classes()) {
    tp::ISHIF(1) = c.mods;
    for (int s = 64; s <= 84; ++s) tp::PAR(1, s, 1) = static_cast<float>(s);  // each slot shows its number
    std::vector<std::string> names;
    std::vector<float> values;
    written_coefficients(saved_text(), names, values);
    EXPECT_EQ(names, c.names) << c.text;
    const std::vector<int> slots = sr::shift_slots(c);
    ASSERT_EQ(values.size(), slots.size()) << c.text;
    for (size_t k = 0; k < slots.size(); ++k) EXPECT_EQ(values[k], static_cast<float>(slots[k])) << c.text << " " << k;
    EXPECT_EQ(sr::shift_class_of(c.mods), &c);
  }
  EXPECT_EQ(sr::shift_class_of(115), nullptr);
  EXPECT_EQ(sr::shift_class_of(-3), nullptr);
}

// Grid 1412 in a dialog of its own, starting with one pair of columns.
struct ShiftGrid : dialogs_test::Dialogs {
  void SetUp() override {
    Dialogs::SetUp();
    kit::grid_column v, b;
    v.kind = GridReal, v.label = "value";
    b.kind = GridCheckBox, b.label = "Ref";
    kit::form d;
    d.id = 261;
    d.title = "Shifts";
    d.fields = {grid(scrivel::rc::IDG_ShiftCoeffs, {v, b}, 1), field(IDOK, PushButton, "OK")};
    std::vector<kit::form> all = scrivel::resources();
    all.push_back(d);
    set_resources(all);
    wdialogload(261);
  }
  void TearDown() override {
    wdialogunload(261);
    set_resources(scrivel::resources());
    Dialogs::TearDown();
  }
  static kit::grid_model& g() { return *kit::find_form(261)->field(scrivel::rc::IDG_ShiftCoeffs)->grid; }
  static std::vector<std::string> heads() {
    std::vector<std::string> h;
    for (int c = 1; c <= g().ncols(); c += 2) h.push_back(g().columns[static_cast<size_t>(c - 1)].label);
    return h;
  }
};

TEST_F(ShiftGrid, ColumnsAndHeadersFollowTheClass) {
  for (const sr::shift_class& c : sr::shift_classes()) {
    sr::subdialog_labelshift3(c.mods);
    const bool cubic = c.mods == 113 || c.mods == 114;
    ASSERT_EQ(g().ncols(), 2 * static_cast<int>(c.names.size()) + (cubic ? 2 : 0)) << c.text;
    for (int k = 1; k <= g().ncols(); ++k)
      EXPECT_EQ(g().columns[static_cast<size_t>(k - 1)].kind, k % 2 ? GridReal : GridCheckBox) << c.text << k;
    std::vector<std::string> want = c.names;
    if (cubic) want.push_back(" ");
    EXPECT_EQ(heads(), want) << c.text;
    for (int k = 1; k <= g().ncols(); ++k)
      EXPECT_EQ(g().columns[static_cast<size_t>(k - 1)].state, cubic && k >= 7 ? ReadOnly : Enabled) << c.text << k;
  }
  EXPECT_EQ(g().ncols(), 8);  // the last class, m3m
  // After a cubic class the next class with eight or more columns has its
  // columns 7 and 8 editable again.
  sr::subdialog_labelshift3(113);
  sr::subdialog_labelshift3(104);
  EXPECT_EQ(g().ncols(), 12);
  EXPECT_EQ(g().columns[6].state, Enabled);
  EXPECT_EQ(g().columns[7].state, Enabled);
  EXPECT_EQ(g().columns[6].label, "D4_004");
  // A code outside the table leaves the grid as it is.
  sr::subdialog_labelshift3(-3);
  EXPECT_EQ(g().ncols(), 12);
  // The two monoclinic settings share the column count, not the headers.
  sr::subdialog_labelshift3(-102);
  sr::subdialog_labelshift3(102);
  EXPECT_EQ(g().ncols(), 26);
  EXPECT_EQ(heads()[3], "D2_101");
  EXPECT_EQ(heads()[12], "D4_103");
}

}  // namespace
