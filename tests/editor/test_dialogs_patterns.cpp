// The Patterns dialog on the script backend: moving, weights, adding and
// deleting patterns (the following patterns move down a slot), the layout
// switch, and the limit of seven patterns; then each edit saved and read
// back by the engine's reader.
#include "dialogs_support.h"
#include "editor/scrivel_dialog_aids.h"
#include "editor/scrivel_patterns.h"
#include "engine/afpd_par.h"
#include "editor/rc/scrivel_rc_patterns.h"
#include "editor/rc/scrivel_rc_phases.h"
#include "editor/scrivel_phases.h"
#include "engine/instrument_codes.h"
#include "engine/peak_shapes.h"

namespace {

using namespace dialogs_test;
namespace sp = scrivel::scrivel_patterns;

struct Patterns : Dialogs {};


TEST_F(Patterns, DeletingPatternTwoMovesTheFollowingPatternsDown) {
  ASSERT_TRUE(open_copy(four_file));
  ASSERT_EQ(tp::N_PATT, 4);
  const float w3 = tp::W_pat(3);
  script::add_answers({"answer 107 1132 0.25", "button 1140", "button 1139", "ok"});
  sp::info_patterns();
  EXPECT_EQ(shown(107, 1035).text, "Pattern: 2/3");
  EXPECT_EQ(shown(107, 1132).text, scrivel::dialog_aids::exact_text(w3, 6, 4));
  EXPECT_FLOAT_EQ(tp::W_pat(1), 0.25f);
  EXPECT_EQ(tp::N_PATT, 3);
  save_and_reread();
  EXPECT_EQ(tp::N_PATT, 3);
  // Slot 2 holds the former third pattern (energy), slot 3 the former fourth.
  EXPECT_EQ(tp::IXUNIT(2), 2);
  EXPECT_EQ(tp::JOBTYP(2), 0);
  EXPECT_EQ(ti::FILEDAT(2), "energy");
  EXPECT_EQ(ti::EXTDAT(2), ".dat");
  EXPECT_FLOAT_EQ(tp::THMAX(2), 60.0f);
  EXPECT_FLOAT_EQ(tp::BKPOS(2), 30.0f);
  EXPECT_EQ(tp::INSTR(2), 10);
  EXPECT_EQ(tp::JOBTYP(3), 1);
  EXPECT_EQ(ti::FILEDAT(3), "neutron");
  EXPECT_EQ(tp::NBCKGD(3), -4);
  EXPECT_EQ(tp::AFFpat(3), 0);
  EXPECT_EQ(tp::JOBTYP(1), 0);
  EXPECT_EQ(ti::FILEDAT(1), "xray_part");
}

TEST_F(Patterns, AddDeleteTheLimitOfSevenAndTheButtonStates) {
  ASSERT_TRUE(open_copy(four_file));
  // Deleting the last pattern makes the one before current; Add brings the
  // slot back with weight 1.
  tp::W_pat(4) = 0.5f;
  script::add_answers({"button 1141", "button 1139", "button 1138", "ok"});
  sp::info_patterns();
  EXPECT_EQ(shown(107, 1035).text, "Pattern: 4/4");
  EXPECT_EQ(shown(107, 1132).text, "1.0000");
  EXPECT_EQ(tp::N_PATT, 4);
  EXPECT_FLOAT_EQ(tp::W_pat(4), 1.0f);
  EXPECT_EQ(tp::JOBTYP(4), 1);
  save_and_reread();
  EXPECT_EQ(tp::N_PATT, 4);
  EXPECT_EQ(ti::FILEDAT(4), "neutron");
  // Up to seven patterns: Add is greyed then.
  script::add_answers({"button 1138", "button 1138", "button 1138", "cancel"});
  sp::info_patterns();
  EXPECT_EQ(tp::N_PATT, 7);
  EXPECT_EQ(shown(107, 1138).state, Disabled);
  EXPECT_EQ(shown(107, 1035).text, "Pattern: 7/7");
  EXPECT_EQ(shown(107, 1140).state, Disabled);
  EXPECT_EQ(shown(107, 1136).state, Enabled);
  // Deleting every pattern: 0/0 and only Add live.
  std::vector<std::string> s(7, "button 1139");
  s.push_back("cancel");
  script::add_answers(s);
  sp::info_patterns();
  EXPECT_EQ(tp::N_PATT, 0);
  EXPECT_EQ(shown(107, 1035).text, "Pattern: 0/0");
  for (int id : {1136, 1137, 1139, 1140, 1141, 1022, 1133, 1134, 1039, 1129, 1132})
    EXPECT_EQ(shown(107, id).state, Disabled) << id;
  EXPECT_EQ(shown(107, 1138).state, Enabled);
}

TEST_F(Patterns, OnePatternKeepsItsLayoutAndAddSwitchesIt) {
  ASSERT_TRUE(open_copy(single_file));
  ASSERT_TRUE(tp::S_format);
  script::add_answers({"ok"});
  sp::info_patterns();
  EXPECT_EQ(shown(107, 1132).state, Disabled);
  EXPECT_EQ(shown(107, 1035).text, "Pattern: 1/1");
  EXPECT_TRUE(tp::S_format);
  script::add_answers({"button 1138", "ok"});
  sp::info_patterns();
  EXPECT_EQ(shown(107, 1035).text, "Pattern: 2/2");
  EXPECT_EQ(shown(107, 1136).state, Enabled);
  EXPECT_EQ(shown(107, 1140).state, Disabled);
  EXPECT_FALSE(tp::S_format);
  EXPECT_EQ(tp::N_PATT, 2);
  // A single-crystal job's first pattern added: Background Type stays greyed.
  tp::N_PATT = 0;
  tp::ICRYG = 1;
  script::add_answers({"button 1138", "cancel"});
  sp::info_patterns();
  EXPECT_EQ(shown(107, 1133).state, Disabled);
  EXPECT_EQ(shown(107, 1022).state, Enabled);
}

// A pattern added to a new job (File, New) takes part in the refinement, as
// every pattern of a file read does: a ticked Ref box of its values gets a
// number when the job is saved (the new pattern was left out of the
// refinement, so that every code of it and of the phases it holds was
// dropped until the saved file was read again).
TEST_F(Patterns, APatternAddedToANewJobIsRefined) {
  fs::current_path(dir.path());
  si::new_pcrfile();
  ASSERT_TRUE(si::model_loaded);
  for (int i = 1; i <= tp::NPATT; ++i) tp::AFFpat(i) = 0;  // slots no file has set
  script::add_answers({"button 1138", "ok"});
  sp::info_patterns();
  ASSERT_EQ(tp::N_PATT, 1);
  EXPECT_EQ(tp::AFFpat(1), 1);
  tp::AGLB(1, 1) = 1.0f;  // the Zero's Ref box ticked
  const std::string text = saved_text();
  EXPECT_NE(text.find("       1    !Number of refined parameters"), std::string::npos) << text;
  EXPECT_NE(text.find("  0.00000  11.00"), std::string::npos) << text;  // the Zero refined as parameter 1
}

// The format buttons and the engine's table of instrument codes agree: every
// button sets a code the engine reads, and every code the engine reads has a
// button, or is the sign variant of one that has (the sign is kept as read).
TEST(PatternFormats, EveryInstrumentCodeOfTheEngineHasItsButton) {
  const std::vector<int> buttons = sp::format_button_codes();
  auto has_button = [&](int code) { return std::find(buttons.begin(), buttons.end(), code) != buttons.end(); };
  for (int code : buttons) EXPECT_NE(engine::instrument_codes::find(code), nullptr) << code;
  for (const auto& row : engine::instrument_codes::all()) {
    EXPECT_TRUE(has_button(row.code) || (row.code < 0 && has_button(-row.code))) << row.code;
    EXPECT_EQ(std::count(buttons.begin(), buttons.end(), row.code), has_button(row.code) ? 1 : 0) << row.code;
  }
}

// The pattern's shape menu and the phase's shape list offer each shape the
// engine computes once, and nothing else.
TEST(PatternFormats, EveryPeakShapeOfTheEngineIsOfferedOnce) {
  std::vector<int> phase_list;
  for (const auto& s : scrivel::scrivel_phases::peak_shapes) phase_list.push_back(s.code);
  for (const std::vector<int>& offered : {sp::shape_menu_codes(), phase_list}) {
    for (int npr : offered) EXPECT_NE(engine::peak_shapes::find(npr), nullptr) << npr;
    for (const auto& row : engine::peak_shapes::shapes)
      EXPECT_EQ(std::count(offered.begin(), offered.end(), row.npr), 1) << row.npr;
  }
}


// The shape menus of the pattern and of the phase's contribution name each
// shape that is not a time-of-flight one by the text of the phase's shape
// list, entry k of a menu being its shape k.
TEST(PatternFormats, ShapeMenusNameTheShapesAsThePhaseListDoes) {
  auto text_of = [](int npr) {
    for (const auto& s : scrivel::scrivel_phases::peak_shapes)
      if (s.code == npr) return std::string(s.text);
    return std::string("?");
  };
  auto menu_of = [](const std::vector<platform::kit::form>& forms, int form, int id) {
    for (const auto& f : forms)
      if (f.id == form)
        for (const auto& field : f.fields)
          if (field.id == id) return field.entries;
    return std::vector<std::string>{};
  };
  const std::vector<platform::kit::form> forms = scrivel::resources();
  const std::vector<int> codes = sp::shape_menu_codes();
  const std::vector<std::string> pattern_menu = menu_of(forms, scrivel::rc::IDD_DialogProfileDataC, scrivel::rc::ID_NPROF);
  const std::vector<std::string> phase_menu =
      menu_of(forms, scrivel::rc::IDD_DialogProfileContributions1, scrivel::rc::ID_NPRO);
  ASSERT_EQ(pattern_menu.size(), codes.size());
  ASSERT_EQ(phase_menu.size(), codes.size());
  for (size_t k = 0; k < codes.size(); ++k) {
    EXPECT_EQ(phase_menu[k], text_of(codes[k])) << codes[k];
    if (!engine::peak_shapes::traits(codes[k]).time_of_flight) {
      EXPECT_EQ(pattern_menu[k], text_of(codes[k])) << codes[k];
    }
  }
}

}  // namespace
