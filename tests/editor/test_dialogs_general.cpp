// The General information and simulated-annealing dialogs on the script
// backend: the title with and without its keyword in both layouts, the kind
// of calculation with the codes that have no button, the S.A. Options
// button, and the annealing options saved and read back by the engine.
#include "dialogs_support.h"
#include "editor/scrivel_general.h"
#include "engine/afpd_par.h"

namespace {

using namespace dialogs_test;
namespace sg = scrivel::scrivel_general;

struct General : Dialogs {};


TEST_F(General, TitleWithAndWithoutTheKeywordInBothLayouts) {
  struct Case {
    bool single;
    std::string stored, typed, shown, kept;
  };
  const std::string long_text(90, 'x');
  const std::vector<Case> cases = {
      {true, "COMM  Silicon standard", "", "Silicon standard", "COMM Silicon standard"},
      {true, "   COMM Silicon", "", "Silicon", "COMM Silicon"},
      {true, "A title without the keyword", "", "A title without the keyword", "A title without the keyword"},
      {true, "COMM old", long_text, long_text, "COMM " + std::string(75, 'x')},
      {false, "COMM word", "", "word", "COMM word"},
      {false, "Four patterns", "Three patterns", "Four patterns", "Three patterns"},
      {false, "Four patterns", long_text, "Four patterns", std::string(80, 'x')},
      // A letter of two or three bytes across the limit is left out whole:
      // its first bytes alone were written, a broken character.
      {true, "COMM old", std::string(74, 'x') + "\xc3\xa9t\xc3\xa9", "", "COMM " + std::string(74, 'x')},
      {false, "Four patterns", std::string(79, 'x') + "\xc3\xa9", "", std::string(79, 'x')},
      {false, "Four patterns", std::string(78, 'x') + "\xe2\x82\xac", "", std::string(78, 'x')},
      {false, "Four patterns", std::string(77, 'x') + "\xe2\x82\xac", "", std::string(77, 'x') + "\xe2\x82\xac"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(open_copy(c.single ? single_file : four_file));
    ASSERT_EQ(tp::S_format && tp::N_PATT == 1, c.single);
    tp::TITLE = c.stored;
    const std::string before = saved_text();
    if (!c.typed.empty()) script::add_answers({"answer 103 1023 " + c.typed});
    script::add_answers({"ok"});
    sg::info_general();
    EXPECT_TRUE(logged("dialog 103 \"General Information\" shown"));
    EXPECT_EQ(tp::TITLE, c.kept) << c.stored;
    save_and_reread();
    EXPECT_EQ(tp::TITLE, c.kept) << c.stored;
    // Only the title line changed.
    const auto diff = changed_lines(before, saved_text());
    for (const auto& d : diff) EXPECT_EQ(d.find(" => " + c.kept), d.find(" => ")) << d;
    EXPECT_LE(diff.size(), 1u) << c.stored;
    si::close_pcrfile();
  }
}

TEST_F(General, KindsWithoutAButtonAreKeptAndTheAnnealingButtonFollowsTheChoice) {
  ASSERT_TRUE(open_copy(single_file));
  // 2: the message, no button chosen, kept by OK and by Cancel; 4: kept too.
  for (int kind : {2, 4}) {
    for (const char* close : {"ok", "cancel"}) {
      tp::ICRYG = kind;
      script::clear_log();
      if (kind == 2) script::add_answers({"ok"});
      script::add_answers({close});
      sg::info_general();
      EXPECT_EQ(tp::ICRYG, kind);
      EXPECT_EQ(logged("\"Option not available in Scrivel\""), kind == 2);
    }
  }
  // The button is live while the third kind is chosen, and greyed again
  // with another one: pressing it then is refused.
  tp::ICRYG = 0;
  script::add_answers({"answer 103 1003 1", "button 1040", "cancel", "answer 103 1001 1", "button 1040"});
  EXPECT_THROW(sg::info_general(), platform::kit::script_error);
  platform::kit::kit().script.clear();
  script::uninstall();
  script::install();
  winteracter::set_resources(scrivel::resources());
  // Choosing a kind and the optimisation switch: stored on OK, read back.
  script::add_answers({"answer 103 1002 1", "answer 103 1038 1", "ok"});
  sg::info_general();
  EXPECT_EQ(tp::ICRYG, 1);
  EXPECT_TRUE(tp::Optimize);
  save_and_reread();
  EXPECT_EQ(tp::ICRYG, 1);
  EXPECT_TRUE(tp::Optimize);
}

TEST_F(General, AnnealingOptionsSavedAndReadBack) {
  ASSERT_TRUE(open_copy(fs::path(TEST_DATA_DIR) / "engine" / "pcr" / "annealing_single.pcr"));
  ASSERT_EQ(tp::ICRYG, 3);
  EXPECT_EQ(tp::nalgor, 0);
  const std::string before = saved_text();
  // A Corana algorithm names the step criterion; the conventional one the percentage.
  script::add_answers({"button 1040", "cancel", "cancel"});
  sg::info_general();
  EXPECT_EQ(shown(146, 1009).text, "Lowest admissible average step for convergence:");
  EXPECT_EQ(shown(146, 1229).state, winteracter::Disabled);
  EXPECT_EQ(shown(146, 1029).text, "123457");
  // The algorithm list's label; the interchange count live once ticked.
  script::add_answers({"button 1040", "answer 146 1220 Conventional Algorithm with Fixed Steps", "answer 146 1228 1",
                       "answer 146 1229 25", "answer 146 1221 35.5", "answer 146 1029 4711", "answer 146 1223 Random configuration",
                       "ok", "cancel"});
  sg::info_general();  // Cancel here keeps what the annealing dialog stored
  EXPECT_EQ(shown(146, 1009).text, "Percentage of accepted configurations for convergence:");
  EXPECT_EQ(tp::nalgor, 2);
  EXPECT_EQ(tp::ISWAP, 25);
  EXPECT_FLOAT_EQ(tp::T_ini, 35.5f);
  EXPECT_EQ(tp::seed_sa(1), 4711);
  EXPECT_EQ(tp::initconfig, 0);
  save_and_reread();
  EXPECT_EQ(tp::nalgor, 2);
  EXPECT_EQ(tp::ISWAP, 25);
  EXPECT_FLOAT_EQ(tp::T_ini, 35.5f);
  EXPECT_EQ(tp::seed_sa(1), 4711);
  EXPECT_EQ(tp::initconfig, 0);
  EXPECT_FLOAT_EQ(tp::ANNEAL, 0.9f);
  EXPECT_EQ(tp::NCONFG, 60);
  EXPECT_EQ(changed_lines(before, saved_text()).size(), 3u);  // the three lines of the options

  // Switch flags: three with 1, 0, 1; the count lowered to 2 keeps the third flag.
  tp::MCOMPL = 3;
  tp::VAR_COMPL(1) = 1;
  tp::VAR_COMPL(2) = 0;
  tp::VAR_COMPL(3) = 1;
  script::add_answers({"button 1040", "answer 146 1230 2", "ok", "ok"});
  sg::info_general();
  EXPECT_EQ(tp::MCOMPL, 2);
  EXPECT_EQ(tp::VAR_COMPL(1), 1);
  EXPECT_EQ(tp::VAR_COMPL(2), 0);
  EXPECT_EQ(tp::VAR_COMPL(3), 1);
  // Raised again, the third row comes back ticked; ticking row 2 stores it.
  script::add_answers({"button 1040", "answer 146 1230 3", "cell 146 1231 1 2 1", "ok", "ok"});
  sg::info_general();
  EXPECT_EQ(tp::MCOMPL, 3);
  EXPECT_EQ(tp::VAR_COMPL(2), 1);
  EXPECT_EQ(tp::VAR_COMPL(3), 1);
  // More than the twelve flags is refused by the count's range with a box
  // naming the count; the dialog stays, and Cancel keeps the count.
  script::add_answers({"button 1040", "answer 146 1230 13", "ok", "ok", "cancel", "ok"});
  sg::info_general();
  EXPECT_TRUE(logged("Number of coefficients to be switched between real or pure imaginary: the value 13 must lie between 0 and 12"));
  EXPECT_EQ(script::answers_left(), 0u);
  EXPECT_EQ(tp::MCOMPL, 3);
  // Cancel in the annealing dialog keeps everything.
  script::add_answers({"button 1040", "answer 146 1224 7", "answer 146 1230 0", "cancel", "ok"});
  sg::info_general();
  EXPECT_EQ(tp::NUM_TEMPS, 90);
  EXPECT_EQ(tp::MCOMPL, 3);
}

}  // namespace
