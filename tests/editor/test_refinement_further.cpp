// The further-parameters dialog on the script backend: names, values and
// codewords of one pattern stored on OK and read back from the saved file;
// a raised count gives the other patterns defined new parameters; Fix All,
// Cancel, and the cells and names that OK refuses with the model untouched.
#include <gtest/gtest.h>

#include <filesystem>

#include "crystlib/ftext.h"
#include "dialogs_support.h"
#include "editor/rc/scrivel_rc_refine.h"
#include "editor/scrivel_refine.h"
#include "editor_test_support.h"
#include "engine/afpd_par.h"
#include "engine/zv_codes.h"
#include "platform/script/script.h"

namespace sr = scrivel::scrivel_refinement;
namespace tc = engine::tessival_codes;

namespace {

using namespace dialogs_test;

struct Further : Dialogs {
  static std::string name(int j, int i) { return crystlib::trim(tp::NAMEF(j, i)); }
};

const fs::path tls_file = fs::path(TEST_DATA_DIR) / "engine" / "rigid_job" / "rigid_tls.pcr";

TEST_F(Further, NamesValuesAndCodewordsOfThePatternReadBack) {
  ASSERT_TRUE(open_copy(tls_file));
  ASSERT_EQ(tp::IFURT(1), 21);
  ASSERT_FLOAT_EQ(tp::APAR(1, 98, 1), 141.0f);  // T11, refined: stays 141 while ticked
  const float t33 = tp::PAR(1, 100, 1);
  script::add_answers({"cell 172 1350 1 2 Tq", "cell 172 1350 2 2 0.25", "cell 172 1350 3 3 0",
                       "cell 172 1350 3 4 1", "ok"});
  sr::dialog_refpha_futher(1, 1);
  EXPECT_EQ(script::answers_left(), 0u);
  EXPECT_FALSE(logged("Error Message"));
  save_and_reread();
  EXPECT_EQ(tp::IFURT(1), 21);
  EXPECT_EQ(name(1, 1), "T11");
  EXPECT_EQ(name(1, 2), "Tq");
  EXPECT_FLOAT_EQ(tp::PAR(1, 99, 1), 0.25f);
  EXPECT_EQ(tc::code_number(tp::APAR(1, 98, 1)), 14);
  EXPECT_FLOAT_EQ(tp::APAR(1, 100, 1), 0.0f);
  EXPECT_FLOAT_EQ(tp::PAR(1, 100, 1), t33);
  EXPECT_NE(tc::code_number(tp::APAR(1, 101, 1)), 0);  // T12 newly refined
  // Lowering the count drops the last parameters from the file.
  script::add_answers({"answer 172 1274 2", "ok"});
  sr::dialog_refpha_futher(1, 1);
  save_and_reread();
  EXPECT_EQ(tp::IFURT(1), 2);
  EXPECT_EQ(name(1, 2), "Tq");
}

// The phase page's "Further Parameters" opens the dialog of the phase and
// of the pattern chosen there.
TEST_F(Further, ThePhasePageOpensTheDialogOfItsPhaseAndPattern) {
  ASSERT_TRUE(open_copy(tls_file));
  script::add_answers({"button 1396", "cell 172 1350 2 1 0.125", "ok", "cancel"});
  sr::info_refinement();
  EXPECT_EQ(script::answers_left(), 0u);
  EXPECT_TRUE(logged("Futher Parameters: Phase    1 Pattern  1"));
  EXPECT_FLOAT_EQ(tp::PAR(1, 98, 1), 0.125f);
}

TEST_F(Further, FixAllStoresZeroCodesAndCancelKeepsTheModel) {
  ASSERT_TRUE(open_copy(tls_file));
  const auto before = saved_text();
  script::add_answers({"button 1343", "cell 172 1350 2 1 9", "cancel"});
  sr::dialog_refpha_futher(1, 1);
  EXPECT_EQ(saved_text(), before);
  script::add_answers({"button 1343", "ok"});
  sr::dialog_refpha_futher(1, 1);
  for (int i = 1; i <= tp::IFURT(1); ++i) EXPECT_FLOAT_EQ(tp::APAR(1, 97 + i, 1), 0.0f) << i;
  script::add_answers({"button 1342", "ok"});
  sr::dialog_refpha_futher(1, 1);
  for (int i = 1; i <= tp::IFURT(1); ++i) EXPECT_NE(tp::APAR(1, 97 + i, 1), 0.0f) << i;
}

// A phase without further parameters in a job of two patterns: the grid
// opens disabled; two parameters added for pattern 2 read back with their
// values there and 0, fixed, in pattern 1.
TEST_F(Further, ARaisedCountDefinesTheParametersOfEveryPattern) {
  ASSERT_TRUE(open_copy(fs::path(TEST_DATA_DIR) / "engine" / "joint_job" / "joint.pcr"));
  ASSERT_GE(tp::N_PATT, 2);
  ASSERT_EQ(tp::IFURT(1), 0);
  tp::PAR(1, 98, 1) = 7.0f;  // a stale slot the new parameter must not show in pattern 1
  tp::APAR(1, 98, 1) = 31.0f;
  script::add_answers({"answer 172 1274 2", "cell 172 1350 1 1 Ta", "cell 172 1350 2 1 0.5",
                       "cell 172 1350 3 1 1", "cell 172 1350 1 2 Tb", "cell 172 1350 2 2 -1.5", "ok"});
  sr::dialog_refpha_futher(1, 2);
  EXPECT_EQ(script::answers_left(), 0u);
  save_and_reread();
  ASSERT_EQ(tp::IFURT(1), 2);
  EXPECT_EQ(name(1, 1), "Ta");
  EXPECT_EQ(name(1, 2), "Tb");
  EXPECT_FLOAT_EQ(tp::PAR(1, 98, 2), 0.5f);
  EXPECT_NE(tc::code_number(tp::APAR(1, 98, 2)), 0);
  EXPECT_FLOAT_EQ(tp::PAR(1, 99, 2), -1.5f);
  EXPECT_FLOAT_EQ(tp::APAR(1, 99, 2), 0.0f);
  for (int s : {98, 99}) {
    EXPECT_FLOAT_EQ(tp::PAR(1, s, 1), 0.0f) << s;
    EXPECT_FLOAT_EQ(tp::APAR(1, s, 1), 0.0f) << s;
  }
}

// A count the grid cannot show, read from a file, stays on OK unchanged.
TEST_F(Further, ACountTheGridCannotShowIsKept) {
  ASSERT_TRUE(open_copy(tls_file));
  tp::IFURT(1) = -1;
  const auto before = saved_text();
  script::add_answers({"ok"});
  sr::dialog_refpha_futher(1, 1);
  EXPECT_FALSE(logged("Error Message"));
  EXPECT_EQ(tp::IFURT(1), -1);
  EXPECT_EQ(saved_text(), before);
}

// What OK refuses: the message, the dialog still open (the next answers go
// to it), the model as it was.
TEST_F(Further, UndefinedCellsAndUnwritableNamesAreRefused) {
  struct refusal {
    const char* answer;
    const char* message;
  };
  const refusal cases[] = {
      {"cell 172 1350 2 3 x", "Some fields are undefined"},
      {"answer 172 1274 22", "Some fields are undefined"},  // a new row left empty
      {"cell 172 1350 1 2  ", "The name of further parameter 2 must be one word"},
      {"cell 172 1350 1 5 !T", "The name of further parameter 5 must be one word"},
      {"cell 172 1350 1 1 T 1", "The name of further parameter 1 must be one word"},
      {"answer 172 1274 150", "The number of further parameters is 0 to 100"},
  };
  for (const refusal& c : cases) {
    ASSERT_TRUE(open_copy(tls_file));
    const auto before = saved_text();
    script::add_answers({c.answer, "ok", "ok", "cancel"});
    sr::dialog_refpha_futher(1, 1);
    EXPECT_TRUE(logged(c.message)) << c.answer;
    EXPECT_EQ(script::answers_left(), 0u) << c.answer;
    EXPECT_EQ(saved_text(), before) << c.answer;
    si::close_pcrfile();
    fs::current_path(old_dir);
  }
  // Special reflections of the phase share the slots: the file would not
  // read back, so OK refuses. (The model is compared slot by slot: the
  // writer cannot write a special reflection without its stored record.)
  ASSERT_TRUE(open_copy(tls_file));
  tp::Nref_sp(1, 1) = 1;
  const float t11 = tp::PAR(1, 98, 1);
  script::add_answers({"cell 172 1350 2 1 0.5", "answer 172 1274 3", "ok", "ok", "cancel"});
  sr::dialog_refpha_futher(1, 1);
  EXPECT_TRUE(logged("take the slots of further parameters"));
  EXPECT_EQ(tp::IFURT(1), 21);
  EXPECT_FLOAT_EQ(tp::PAR(1, 98, 1), t11);
  tp::Nref_sp(1, 1) = 0;
}

}  // namespace
