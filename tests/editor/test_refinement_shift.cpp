// The Laue-class shift coefficients: the editor's table against the comment
// lines and value records of the engine's writer for every class (two
// transcriptions of one table), and the shaping of grid 1412 by class; the
// peak-shift dialog: every class, the rules, the axis and the refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "dialogs_support.h"
#include "editor/rc/scrivel_rc_refine.h"
#include "editor/scrivel_refine.h"
#include "engine/afpd_par.h"
#include "editor_test_support.h"
#include "platform/kit/kit.h"
#include "platform/script/script.h"
#include "platform/winteracter/winteracter.h"

namespace sr = scrivel::scrivel_refinement;
namespace kit = platform::kit;
using namespace winteracter;

namespace {

using namespace dialogs_test;

struct ShiftClasses : Dialogs {};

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
struct ShiftGrid : Dialogs {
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

// The peak-shift dialog 199 on the script backend.
namespace {

struct ShiftDialog : Dialogs {
  // A phase of sic_zn with a shift block of the model mods, every slot of
  // the block holding its own value and codeword.
  void open_with(int mods) {
    ASSERT_TRUE(open_copy(fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.pcr"));
    tp::IMORE(1) = 1;
    tp::JSOL(1) = 1;
    tp::ISHIF(1) = mods;
    for (int s = 38; s <= 84; ++s) {
      if (s > 40 && s < 64) continue;
      tp::PAR(1, s, 1) = 0.5f + static_cast<float>(s) / 8.0f;
      tp::APAR(1, s, 1) = s % 3 == 0 ? 0.0f : 10.0f * static_cast<float>(s) + 1.0f;
    }
    for (int r = 1; r <= 10; ++r)
      for (int k = 1; k <= 5; ++k) tp::SHFT(k, r, 1) = (r + k) % 4 - 1;
    for (int k = 1; k <= 3; ++k) tp::PSH(1, k) = 0.25f * static_cast<float>(k);
  }
  // The values and codewords of the slots.
  static std::vector<float> slots(const std::vector<int>& s) {
    std::vector<float> v;
    for (int k : s) v.push_back(tp::PAR(1, k, 1)), v.push_back(tp::APAR(1, k, 1) == 0.0f ? 0.0f : 1.0f);
    return v;
  }
};

// Every Laue class: a model with distinct values in every slot, opened and
// closed with OK, saved and read back, holds the same slots and ModS.
TEST_F(ShiftDialog, EveryLaueClassOkUnchangedReadsBackTheSameSlots) {
  for (const sr::shift_class& c : sr::shift_classes()) {
    open_with(c.mods);
    const std::vector<int> s = sr::shift_slots(c);
    std::vector<int> all = {38, 39, 40};
    all.insert(all.end(), s.begin(), s.end());
    const auto before = slots(all);
    const std::string text = saved_text();
    script::add_answers({"ok"});
    sr::dialog_refpha_shift(1, 1);
    EXPECT_EQ(script::answers_left(), 0u) << c.text;
    EXPECT_FALSE(logged("Error Message")) << c.text;
    EXPECT_EQ(saved_text(), text) << c.text;
    save_and_reread();
    EXPECT_EQ(tp::ISHIF(1), c.mods) << c.text;
    EXPECT_EQ(slots(all), before) << c.text;
    // The grid was headed by the class's coefficient names.
    const auto g = shown(scrivel::rc::IDD_ShiftLaue, scrivel::rc::IDG_ShiftCoeffs);
    ASSERT_TRUE(g.grid) << c.text;
    for (size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(g.grid->columns[2 * i].label, c.names[i]) << c.text;
    si::close_pcrfile();
    fs::current_path(old_dir);
  }
}

TEST_F(ShiftDialog, ChangingTheClassStoresTheCodeOfTheEntryAndReadsItsPairs) {
  open_with(101);
  // -1 (42 columns) to mmm: nine pairs read from columns 1 to 18, as shown.
  script::add_answers({"answer 261 1284 mmm", "cell 261 1412 7 1 2.5", "ok"});
  sr::dialog_refpha_shift(1, 1);
  EXPECT_EQ(tp::ISHIF(1), 103);
  EXPECT_FLOAT_EQ(tp::PAR(1, 70, 1), 2.5f);  // D4_400, the fourth pair of mmm
  EXPECT_EQ(shown(261, scrivel::rc::IDG_ShiftCoeffs).grid->ncols(), 18);
  // Entries of one group share the grid: -3R to -3mR stores 107.
  open_with(106);
  script::add_answers({"answer 261 1284 -3mR", "ok"});
  sr::dialog_refpha_shift(1, 1);
  EXPECT_EQ(tp::ISHIF(1), 107);
  save_and_reread();
  EXPECT_EQ(tp::ISHIF(1), 107);
}

// A phase whose model is no Laue class, or whose shifts are off: page 261
// has the columns of the entry its list shows ("-1"), so that class too can
// be filled and stored without picking another entry first.
TEST_F(ShiftDialog, TheClassTheListShowsCanBeStoredFromAnotherModel) {
  open_with(-3);
  std::vector<std::string> a = {"tab 199 1204 261"};
  for (int i = 1; i <= 21; ++i) a.push_back("cell 261 1412 " + std::to_string(2 * i - 1) + " 1 " + std::to_string(i) + ".25");
  a.push_back("ok");
  script::add_answers(a);
  sr::dialog_refpha_shift(1, 1);
  EXPECT_EQ(script::answers_left(), 0u);
  EXPECT_FALSE(logged("Error Message"));
  save_and_reread();
  EXPECT_EQ(tp::ISHIF(1), 101);
  for (int i = 1; i <= 21; ++i) EXPECT_FLOAT_EQ(tp::PAR(1, 63 + i, 1), static_cast<float>(i) + 0.25f) << i;
  tp::JSOL(1) = 0;
  tp::ISHIF(1) = 105;
  script::add_answers({"cancel"});
  sr::dialog_refpha_shift(1, 1);
  EXPECT_EQ(shown(261, scrivel::rc::IDG_ShiftCoeffs).grid->ncols(), 42);
}

// Rules: ModS -3 unchanged stays -3; rows 1 and 2 give -2; one row is
// refused, the dialog stays open and the model as it was.
TEST_F(ShiftDialog, RulesAreCountedFromTheFirstRow) {
  open_with(-3);
  const std::string text = saved_text();
  script::add_answers({"ok"});
  sr::dialog_refpha_shift(1, 1);
  EXPECT_EQ(saved_text(), text);
  save_and_reread();
  EXPECT_EQ(tp::ISHIF(1), -3);
  script::add_answers({"cell 207 1277 3 3 x", "cell 207 1277 2 4 1", "ok"});
  sr::dialog_refpha_shift(1, 1);
  EXPECT_EQ(tp::ISHIF(1), -2);
  save_and_reread();
  EXPECT_EQ(tp::ISHIF(1), -2);
  const std::string two = saved_text();
  script::add_answers({"cell 207 1277 6 2  ", "ok", "ok", "cancel"});
  sr::dialog_refpha_shift(1, 1);
  EXPECT_TRUE(logged("Insufficient number of relations"));
  EXPECT_EQ(script::answers_left(), 0u);
  EXPECT_EQ(saved_text(), two);
  // Ten rules: -10, each rule's integers and shift in the file.
  script::clear_log();
  std::vector<std::string> a;
  for (int r = 3; r <= 10; ++r) {
    for (int k = 1; k <= 5; ++k) a.push_back("cell 207 1277 " + std::to_string(k) + " " + std::to_string(r) + " " + std::to_string(r - k));
    a.push_back("cell 207 1277 6 " + std::to_string(r) + " " + std::to_string(r) + ".5");
  }
  a.push_back("ok");
  script::add_answers(a);
  sr::dialog_refpha_shift(1, 1);
  save_and_reread();
  EXPECT_EQ(tp::ISHIF(1), -10);
  EXPECT_EQ(tp::SHFT(2, 10, 1), 8);
  EXPECT_FLOAT_EQ(tp::PAR(1, 73, 1), 10.5f);
}

TEST_F(ShiftDialog, TheAxisKeepsItsFormAndANoModelPhaseKeepsModS) {
  for (int mods : {1, -1}) {
    open_with(mods);
    script::add_answers({"cell 130 1260 2 1 0.75", "ok"});
    sr::dialog_refpha_shift(1, 1);
    save_and_reread();
    EXPECT_EQ(tp::ISHIF(1), mods);
    EXPECT_FLOAT_EQ(tp::PSH(1, 2), 0.75f);
  }
  // Sol 1 without an hkl model: the pages are shut and OK keeps ModS 0.
  open_with(0);
  const std::string text = saved_text();
  script::add_answers({"ok"});
  sr::dialog_refpha_shift(1, 1);
  EXPECT_FALSE(logged("Error Message"));
  EXPECT_EQ(saved_text(), text);
  EXPECT_EQ(shown(199, scrivel::rc::IDT_Shift).state, Disabled);
  // Clearing the box drops the shift block; nothing else changes.
  script::add_answers({"answer 199 1386 0", "ok"});
  sr::dialog_refpha_shift(1, 1);
  EXPECT_EQ(tp::JSOL(1), 0);
  EXPECT_EQ(tp::ISHIF(1), 0);
}

// An undefined cell in each kind of page: the message, the dialog open
// (the next answers go to it), the model as it was.
TEST_F(ShiftDialog, AnUndefinedCellKeepsTheDialogOpenAndTheModel) {
  struct refusal {
    int mods;
    const char* cell;
    const char* message;
  };
  const refusal cases[] = {{105, "cell 199 1259 3 1  ", "Some cells are undefined"},
                           {-1, "cell 130 1260 3 1 x", "Some cells are undefined in axis vector"},
                           {113, "cell 261 1412 5 1  ", "Some Cells are undefined"},
                           {-4, "cell 207 1277 6 1  ", "Insufficient number of relations"}};
  for (const refusal& c : cases) {
    open_with(c.mods);
    const std::string text = saved_text();
    script::add_answers({c.cell, "ok", "ok", "button 1343", "cancel"});
    sr::dialog_refpha_shift(1, 1);
    EXPECT_TRUE(logged(c.message)) << c.cell;
    EXPECT_EQ(script::answers_left(), 0u) << c.cell;
    EXPECT_EQ(saved_text(), text) << c.cell;
    si::close_pcrfile();
    fs::current_path(old_dir);
  }
}

// A phase without the line of further flags: ticking the box gives it one,
// so that the shift block is written and read back.
TEST_F(ShiftDialog, ShiftsSwitchedOnAreWrittenAndReadBack) {
  ASSERT_TRUE(open_copy(fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.pcr"));
  ASSERT_EQ(tp::IMORE(1), 0);
  ASSERT_EQ(tp::JSOL(1), 0);
  script::add_answers({"answer 199 1386 1", "ok", "ok"});
  for (int k = 1; k <= 3; ++k) {
    script::add_answers({"cell 199 1259 " + std::to_string(2 * k - 1) + " 1 0." + std::to_string(k),
                         "cell 130 1260 " + std::to_string(k) + " 1 " + std::to_string(k)});
  }
  script::add_answers({"ok"});
  sr::dialog_refpha_shift(1, 1);
  EXPECT_TRUE(logged("Some cells are undefined"));
  EXPECT_EQ(script::answers_left(), 0u);
  save_and_reread();
  EXPECT_EQ(tp::JSOL(1), 1);
  EXPECT_EQ(tp::ISHIF(1), -1);
  EXPECT_FLOAT_EQ(tp::PAR(1, 39, 1), 0.2f);
  EXPECT_FLOAT_EQ(tp::PSH(1, 3), 3.0f);
}

TEST_F(ShiftDialog, FixAllAndRefineAllMarkTheShownPairs) {
  open_with(104);
  script::add_answers({"button 1343", "ok"});
  sr::dialog_refpha_shift(1, 1);
  for (int s : {38, 39, 40, 64, 65, 70, 71, 72, 73}) EXPECT_FLOAT_EQ(tp::APAR(1, s, 1), 0.0f) << s;
  script::add_answers({"button 1342", "ok"});
  sr::dialog_refpha_shift(1, 1);
  for (int s : {38, 39, 40, 64, 65, 70, 71, 72, 73}) EXPECT_NE(tp::APAR(1, s, 1), 0.0f) << s;
  // The phase page's button opens the dialog of the phase and its pattern.
  script::add_answers({"button 1383", "ok", "cancel"});
  sr::info_refinement();
  EXPECT_EQ(script::answers_left(), 0u);
  EXPECT_TRUE(logged("HKL Shifts: Phase    1 Pattern  1"));
}

}  // namespace
