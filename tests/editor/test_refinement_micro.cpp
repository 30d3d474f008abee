// The microstructure dialog on the script backend: every quartic strain
// class and every spherical-harmonic size model, opened and closed with OK,
// reads back the same slots, its grid headed by the coefficient names the
// engine's writer puts on its comment lines; the broadening rules, the
// needle vector, the strain page laid out again for another formulation,
// and the refusals that leave the dialog open and the model as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "dialogs_support.h"
#include "editor/rc/scrivel_rc_refine.h"
#include "editor/scrivel_refine.h"
#include "editor_test_support.h"
#include "engine/afpd_par.h"
#include "platform/script/script.h"

namespace sr = scrivel::scrivel_refinement;
namespace rc = scrivel::rc;

namespace {

using namespace dialogs_test;

struct Micro : Dialogs {
  // sic_zn with the formulation and models given, every microstructure
  // slot holding a value and a codeword of its own.
  void open_with(int str, int strain, int size) {
    ASSERT_TRUE(open_copy(fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.pcr"));
    tp::ISTR(1) = str;
    tp::ISMO(1) = strain;
    tp::ISI(1) = size;
    for (int s = 18; s <= 59; ++s) {
      tp::PAR(1, s, 1) = 0.25f + static_cast<float>(s) / 16.0f;
      tp::APAR(1, s, 1) = s % 4 == 0 ? 0.0f : 10.0f * static_cast<float>(s) + 1.0f;
    }
    for (int i = 1; i <= 9; ++i)
      for (int k = 1; k <= 5; ++k) tp::SIZT(k, i, 1) = (i * k) % 5 - 2;
    for (int k = 1; k <= 3; ++k) tp::PSZ(1, k) = 0.5f * static_cast<float>(k), tp::PST(1, k) = -0.25f * static_cast<float>(k);
  }
  static std::vector<float> slots(int from, int to) {
    std::vector<float> v;
    for (int s = from; s <= to; ++s) v.push_back(tp::PAR(1, s, 1)), v.push_back(tp::APAR(1, s, 1) == 0.0f ? 0.0f : 1.0f);
    return v;
  }
  // The coefficient names on the comment lines of the written file that
  // match the pattern.
  static std::vector<std::string> written_names(const std::string& text, const std::regex& name) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("!", 0) != 0) continue;
      std::istringstream words(line.substr(1));
      for (std::string w; words >> w;)
        if (std::regex_match(w, name)) out.push_back(w);
    }
    return out;
  }
  static std::vector<std::string> heads(int page, int grid, size_t n) {
    std::vector<std::string> h;
    const auto g = shown(page, grid);
    for (size_t i = 0; i < n && g.grid && 2 * i < g.grid->columns.size(); ++i) h.push_back(g.grid->columns[2 * i].label);
    return h;
  }
  void ok_unchanged(const std::string& what) {
    const std::string text = saved_text();
    script::add_answers({"ok"});
    sr::dialog_refpha_micro(1, 1);
    EXPECT_EQ(script::answers_left(), 0u) << what;
    EXPECT_FALSE(logged("Error Message")) << what;
    const auto diff = changed_lines(text, saved_text());
    EXPECT_TRUE(diff.empty()) << what << ": " << (diff.empty() ? "" : diff.front());
  }
  void next() {
    si::close_pcrfile();
    fs::current_path(old_dir);
    script::clear_log();
  }
};

TEST_F(Micro, EveryQuarticStrainClassReadsBackItsSlotsUnderTheWritersNames) {
  ASSERT_EQ(sr::strain_classes().size(), 15u);
  for (const sr::micro_class& c : sr::strain_classes()) {
    open_with(1, c.model, 0);
    const size_t n = c.names.size();
    const auto before = slots(18, 17 + static_cast<int>(n));
    EXPECT_EQ(written_names(saved_text(), std::regex("S_[0-9]{3}")), c.names) << c.text;
    ok_unchanged(c.text);
    EXPECT_EQ(heads(rc::IDD_StrainQuartic, rc::IDG_StrainQuartic, n), c.names) << c.text;
    ASSERT_TRUE(shown(rc::IDD_StrainQuartic, rc::IDG_StrainQuartic).grid) << c.text;
    EXPECT_EQ(shown(rc::IDD_StrainQuartic, rc::IDG_StrainQuartic).grid->ncols(), sr::strain_columns(c)) << c.text;
    save_and_reread();
    EXPECT_EQ(tp::ISTR(1), 1) << c.text;
    EXPECT_EQ(tp::ISMO(1), c.model) << c.text;
    EXPECT_EQ(slots(18, 17 + static_cast<int>(n)), before) << c.text;
    next();
  }
}

TEST_F(Micro, EverySphericalHarmonicSizeModelReadsBackItsSlotsUnderTheWritersNames) {
  std::set<int> models;
  for (const sr::micro_class& c : sr::size_classes()) {
    if (!models.insert(c.model).second) continue;  // the first entry of a model shows it
    open_with(0, 0, c.model);
    const size_t n = c.names.size();
    const auto before = slots(51, 50 + static_cast<int>(n));
    // The writer's second line of model 21 ends "Y64-+"; its lines of model
    // 15 name the nine coefficients in another order than the listing
    // (Y00, Y22+, Y22-, Y20, ...), whose order the table follows.
    std::vector<std::string> names = written_names(saved_text(), std::regex("[YK][0-9]{2}[+-]*"));
    for (std::string& w : names)
      if (w == "Y64-+") w = "Y64-";
    if (c.model == 15)
      EXPECT_EQ(std::multiset<std::string>(names.begin(), names.end()),
                std::multiset<std::string>(c.names.begin(), c.names.end()));
    else
      EXPECT_EQ(names, c.names) << c.text;
    ok_unchanged(c.text);
    EXPECT_EQ(heads(rc::IDD_SizeHarmonic, rc::IDG_SizeHarmonic, n), c.names) << c.text;
    save_and_reread();
    EXPECT_EQ(tp::ISI(1), c.model) << c.text;
    EXPECT_EQ(slots(51, 50 + static_cast<int>(n)), before) << c.text;
    next();
  }
  EXPECT_EQ(models.size(), 8u);
  // m3 and m3m share the model 17 and its grid.
  open_with(0, 0, 17);
  script::add_answers({"answer 280 1393 m3m", "ok"});
  sr::dialog_refpha_micro(1, 1);
  EXPECT_EQ(tp::ISI(1), 17);
}

// Rules: Size-Model -4 unchanged stays -4; a broken third row gives -2;
// nine rows give -9; one row is refused.
TEST_F(Micro, BroadeningRulesAreCountedFromTheFirstRow) {
  open_with(0, 0, -4);
  ok_unchanged("rules");
  script::add_answers({"cell 265 1387 2 3 x", "ok"});
  sr::dialog_refpha_micro(1, 1);
  save_and_reread();
  EXPECT_EQ(tp::ISI(1), -2);
  std::vector<std::string> a;
  for (int r = 3; r <= 9; ++r) {
    for (int k = 1; k <= 5; ++k) a.push_back("cell 265 1387 " + std::to_string(k) + " " + std::to_string(r) + " " + std::to_string(k - r));
    a.push_back("cell 265 1387 6 " + std::to_string(r) + " 0." + std::to_string(r));
  }
  a.push_back("ok");
  script::add_answers(a);
  sr::dialog_refpha_micro(1, 1);
  save_and_reread();
  EXPECT_EQ(tp::ISI(1), -9);
  EXPECT_EQ(tp::SIZT(5, 9, 1), -4);
  EXPECT_FLOAT_EQ(tp::PAR(1, 59, 1), 0.9f);
  const std::string text = saved_text();
  script::add_answers({"cell 265 1387 6 2  ", "ok", "ok", "cancel"});
  sr::dialog_refpha_micro(1, 1);
  EXPECT_TRUE(logged("Incorrect number of rules"));
  EXPECT_EQ(script::answers_left(), 0u);
  EXPECT_EQ(saved_text(), text);
}

// What the lists cannot show, or show for two values, stays while they show
// the same: the needle vector, Strain-Model 12 of the five additional
// parameters, the harmonic strain formulation Str 4.
TEST_F(Micro, ModelsTheListsShowAlikeAreKept) {
  struct kept {
    int str, strain, size;
  };
  for (const kept& k : {kept{0, 0, -1}, kept{0, 12, 0}, kept{0, 3, 30}, kept{4, 3, 0}, kept{2, 7, 16}, kept{3, 0, 0},
                        kept{-1, 5, 0}}) {
    open_with(k.str, k.strain, k.size);
    ok_unchanged(std::to_string(k.str) + " " + std::to_string(k.strain) + " " + std::to_string(k.size));
    EXPECT_EQ(tp::ISTR(1), k.str);
    EXPECT_EQ(tp::ISMO(1), k.strain);
    EXPECT_EQ(tp::ISI(1), k.size);
    next();
  }
  // Picking the platelet entry again for a needle makes it a platelet only
  // when another model was picked in between.
  open_with(0, 0, -1);
  script::add_answers({"answer 134 1255 None", "answer 134 1255 Platelets Vector Size", "ok"});
  sr::dialog_refpha_micro(1, 1);
  EXPECT_EQ(tp::ISI(1), -1);
}

// Another formulation lays the strain page out again: the five additional
// parameters of Str 0 become the twelve general ones of Str 1, which OK
// reads as the grid shows them.
TEST_F(Micro, AnotherFormulationLaysTheStrainPageOut) {
  open_with(0, 9, 0);
  script::add_answers({"cancel"});
  sr::dialog_refpha_micro(1, 1);
  ASSERT_TRUE(shown(rc::IDD_StrainMore, rc::IDG_StrainMore).grid);
  EXPECT_EQ(shown(rc::IDD_StrainMore, rc::IDG_StrainMore).grid->ncols(), 10);
  const auto general = slots(21, 32);
  script::add_answers({"answer 198 1413 General Strain formulation", "cell 244 1398 23 1 -3.5", "ok"});
  sr::dialog_refpha_micro(1, 1);
  EXPECT_EQ(script::answers_left(), 0u);
  EXPECT_FALSE(logged("Error Message"));
  EXPECT_EQ(shown(rc::IDD_StrainMore, rc::IDG_StrainMore).grid->ncols(), 24);
  save_and_reread();
  EXPECT_EQ(tp::ISTR(1), 1);
  EXPECT_EQ(tp::ISMO(1), 0);
  std::vector<float> want = general;
  want[22] = -3.5f;
  EXPECT_EQ(slots(21, 32), want);
  // The quartic form of a class picked on the page: "-3" leaves a spare
  // pair, "4/m" after it has four editable pairs, which the user fills (a
  // class picked relabels the grid and puts no value in it).
  script::add_answers({"answer 210 1310 Broadening Model (Quartic form)", "answer 269 1392 -3", "answer 269 1392 4/m",
                       "cell 269 1402 7 1 1.5", "ok", "ok", "cell 269 1402 1 1 0.5", "cell 269 1402 3 1 0.25",
                       "cell 269 1402 5 1 2", "ok"});
  sr::dialog_refpha_micro(1, 1);
  EXPECT_TRUE(logged("Broadening model was not completly fill"));
  EXPECT_EQ(script::answers_left(), 0u);
  EXPECT_EQ(tp::ISMO(1), 4);
  EXPECT_FLOAT_EQ(tp::PAR(1, 21, 1), 1.5f);
  EXPECT_EQ(shown(rc::IDD_StrainQuartic, rc::IDG_StrainQuartic).grid->columns[6].state, winteracter::Enabled);
}

// Another formulation picked and then the one the dialog opened with: the
// strain page shows the model as it opened (entry 3 of the strain list
// stands for the five additional parameters under Str 0 and for the twelve
// general ones under Str 1), so OK leaves the file as it was.
TEST_F(Micro, BackOnTheFormulationItOpenedWithTheStrainModelIsKept) {
  struct trip {
    int str, strain;
    const char *away, *back;
  };
  const char* const models = "Strain/Size parameters according to selected models";
  for (const trip& t : {trip{0, 0, "General Strain formulation", models}, trip{0, 7, "General Strain formulation", models},
                        trip{1, 5, models, "General Strain formulation"}}) {
    open_with(t.str, t.strain, 0);
    const std::string text = saved_text();
    script::add_answers({std::string("answer 198 1413 ") + t.away, std::string("answer 198 1413 ") + t.back, "ok"});
    sr::dialog_refpha_micro(1, 1);
    EXPECT_EQ(script::answers_left(), 0u) << t.str << " " << t.strain;
    EXPECT_FALSE(logged("Error Message")) << t.str << " " << t.strain;
    EXPECT_EQ(tp::ISTR(1), t.str);
    EXPECT_EQ(tp::ISMO(1), t.strain);
    const auto diff = changed_lines(text, saved_text());
    EXPECT_TRUE(diff.empty()) << t.str << " " << t.strain << ": " << (diff.empty() ? "" : diff.front());
    next();
  }
}

// An undefined cell on each page, and a Laue class left blank: the message,
// the dialog open, the model as it was.
TEST_F(Micro, UndefinedCellsAndBlankClassesAreRefused) {
  struct refusal {
    int str, strain, size;
    std::vector<std::string> answers;
    const char* message;
  };
  const refusal cases[] = {
      {0, 0, 0, {"cell 210 1385 3 1  "}, "Undefine Values parameters"},
      {0, 7, 0, {"cell 169 1247 2 1 x"}, "Axial vector is undefined"},
      {0, 9, 0, {"cell 244 1398 9 1  "}, "Additional Strain Parameters are undefined"},
      {1, 3, 0, {"answer 269 1392 16"}, "Broadening model was not completly fill"},
      {1, 3, 0, {"cell 269 1402 11 1  "}, "Broadening model was not completly fill"},
      {0, 0, 1, {"cell 205 1294 3 1  "}, "Platelets vector is undefined"},
      {0, 0, 18, {"answer 280 1393 12"}, "Broadening Spherical Model are undefined"},
      {0, 0, 18, {"cell 280 1391 1 1  "}, "Broadening Spherical Model are undefined"},
      {2, 0, 0, {"cell 286 1394 11 1  "}, "Generalized Size Parameters undefined"},
  };
  for (const refusal& c : cases) {
    open_with(c.str, c.strain, c.size);
    tp::NPRO(1, 1) = 7;  // the Lorentzian mixing shown
    const std::string text = saved_text();
    std::vector<std::string> a = c.answers;
    a.insert(a.end(), {"ok", "ok", "button 1343", "cancel"});
    script::add_answers(a);
    sr::dialog_refpha_micro(1, 1);
    EXPECT_TRUE(logged(c.message)) << c.message;
    EXPECT_EQ(script::answers_left(), 0u) << c.message;
    EXPECT_EQ(saved_text(), text) << c.message;
    next();
  }
  // The Lorentzian mixing of a profile function from 7 on, and Fix All
  // then OK: every pair shown stored fixed.
  open_with(1, 0, 0);
  tp::NPRO(1, 1) = 7;
  script::add_answers({"cell 210 1414 1 1  ", "ok", "ok", "cell 210 1414 1 1 0.125", "button 1343", "ok"});
  sr::dialog_refpha_micro(1, 1);
  EXPECT_TRUE(logged("Lorentzian Strain mixing is undefined"));
  EXPECT_FLOAT_EQ(tp::PAR(1, 33, 1), 0.125f);
  for (int s : {18, 19, 20, 33}) EXPECT_FLOAT_EQ(tp::APAR(1, s, 1), 0.0f) << s;
  // The phase page's button opens the dialog of the phase and its pattern.
  script::add_answers({"button 1346", "ok", "cancel"});
  sr::info_refinement();
  EXPECT_EQ(script::answers_left(), 0u);
  EXPECT_TRUE(logged("Size / Strain Information: Phase    1 Pattern  1"));
}

}  // namespace
