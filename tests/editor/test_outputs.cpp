// The output options dialog on the script backend: the switch lines the
// engine's writer makes of a table of settings (the classical one-pattern
// layout and the multi-pattern one), values no control shows kept through
// OK, and the geometric-calculations grid whose name columns follow the
// cation and anion counts while every name stays with its phase.
#include <gtest/gtest.h>

#include <sstream>

#include "crystlib/ftext.h"
#include "dialogs_support.h"
#include "editor/scrivel_outputs.h"
#include "engine/afpd_par.h"

namespace {

using namespace dialogs_test;
namespace so = scrivel::scrivel_output;

struct Outputs : Dialogs {
  static std::string data(const std::string& name) { return std::string(TEST_DATA_DIR) + "/engine/" + name; }
  // The lines that follow the first line starting with the comment (none: empty).
  static std::vector<std::string> after(const std::string& text, const std::string& comment, int count = 1) {
    const auto lines = lines_of(text);
    for (size_t k = 0; k < lines.size(); ++k)
      if (lines[k].rfind(comment, 0) == 0)
        return std::vector<std::string>(lines.begin() + static_cast<long>(k) + 1,
                                        lines.begin() + static_cast<long>(std::min(lines.size(), k + 1 + count)));
    return {};
  }
  // The blank-separated words of a line.
  static std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string t; in >> t;) w.push_back(t);
    return w;
  }
  static void run(const std::vector<std::string>& answers) {
    script::add_answers(answers);
    script::add_answers({"ok"});
    so::info_output();
    EXPECT_EQ(script::answers_left(), 0u);
  }
};

struct switch_case {
  const char* what;
  std::vector<std::string> answers;
  std::vector<std::string> lines;  // the switch line, then the limit lines when there are
};

TEST_F(Outputs, SwitchLinesOfTheClassicalLayout) {
  const std::string head = "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana";
  const switch_case cases[] = {
      {"unchanged", {}, {"   0   0   1   0   1   0   0   0   0   1  10   1   1   0   0   0   0"}},
      {"CIF wins over RPA", {"answer 326 1020 1"}, {"   0   0   1   0   1   0   0   0   0   1  10  -1   1   0   0   0   0"}},
      {"the reflection list",
       {"answer 326 1019 0", "cell 315 1525 1 1 1", "cell 315 1525 2 1 10", "cell 315 1525 3 1 100"},
       {"   0   0   1   0   1   0   0   0   0   1  10   2   1   0   0   0   0", "!  2Th1/TOF1    2Th2/TOF2  Pattern # 1",
        "      10.000     100.000"}},
      {"plot limits over list limits",
       {"answer 326 1019 0", "cell 315 1525 1 1 1", "cell 315 1525 2 1 10", "cell 315 1525 3 1 100",
        "cell 352 1526 1 1 1", "cell 352 1526 2 1 20", "cell 352 1526 3 1 80"},
       {"   0   0   1   0   1   0   4   0   0   1  10   2   1   0   0   0   0", "!  2Th1/TOF1    2Th2/TOF2  Pattern # 1",
        "      20.000      80.000"}},
      {"RPA with a list box: RPA, the limits kept",
       {"cell 315 1525 1 1 1", "cell 315 1525 2 1 10"},
       {"   0   0   1   0   1   0   0   0   0   1  10   1   1   0   0   0   0"}},
      {"nothing asked: Rpa 0", {"answer 326 1019 0"}, {"   0   0   1   0   1   0   0   0   0   1  10   0   1   0   0   0   0"}},
      {"second wavelength checks row 5", {"cell 332 1514 1 6 1"},
       {"   0   0   2   0   1   0   0   0   0   1  10   1   1   0   0   0   0"}},
      {"row 5 cleared clears row 6", {"cell 332 1514 1 6 1", "cell 332 1514 1 5 0"},
       {"   0   0   0   0   1   0   0   0   0   1  10   1   1   0   0   0   0"}},
      {"listing, matrix, files",
       {"answer 332 1031 1", "answer 332 1032 Diagonal L.S. Matrix (every cycle)", "cell 332 1514 1 1 1",
        "cell 156 1517 1 2 1", "cell 288 1518 1 3 1", "cell 157 1519 1 5 1", "cell 141 1520 1 2 1",
        "cell 155 1521 1 2 1", "cell 335 1516 1 1 1", "answer 326 1018 0"},
       {"   3   3   1   2   1   1   0   0   0   2  10   1   0   5   3   1   1"}},
      {"one choice per column", {"cell 288 1518 1 1 1", "cell 288 1518 1 3 1"},
       {"   0   0   1   0   1   0   0   0   0   1  10   1   1   0   3   0   0"}},
  };
  for (const switch_case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(open_copy(fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.pcr"));
    run(c.answers);
    EXPECT_FALSE(logged("Error Message"));
    const std::string text = saved_text();
    EXPECT_EQ(after(text, head), std::vector<std::string>{c.lines[0]});
    if (c.lines.size() > 1) {
      EXPECT_EQ(after(text, "!  2Th1/TOF1", 1), std::vector<std::string>{c.lines[2]});
    } else {
      EXPECT_EQ(text.find("!  2Th1/TOF1"), std::string::npos);
    }
    save_and_reread();
    EXPECT_EQ(after(saved_text(), head), std::vector<std::string>{c.lines[0]});
    si::close_pcrfile();
  }
}

TEST_F(Outputs, SwitchLinesOfTheMultiPatternLayout) {
  const switch_case cases[] = {
      {"unchanged", {}, {"   0   1   0   2   0   0", "   0   0   1   0   0   0   1   6   0   0   0", "      20.000     140.000"}},
      {"list switched off for all", {"cell 315 1525 1 2 0"}, {"   0   1   0   0   0   0", "   0   0   1   0   0   0   1   6   0   0   0"}},
      {"plot on screen of pattern 2",
       {"cell 352 1526 1 2 1", "cell 352 1526 2 2 30", "cell 352 1526 3 2 90", "cell 332 1514 2 4 1"},
       {"   0   1   0   2   0   0", "   0   0   1   0   0   0   1   6   0   0   0", "      30.000      90.000"}},
      {"an emptied limit keeps the model's", {"cell 315 1525 2 2", "cell 315 1525 3 2 150"},
       {"   0   1   0   2   0   0", "   0   0   1   0   0   0   1   6   0   0   0", "      20.000     150.000"}},
      {"classical box off with two patterns, RPA", {"answer 326 1019 1"},
       {"   0   1   0   1   0   0", "   0   0   1   0   0   0   1   6   0   0   0"}},
  };
  for (const switch_case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(open_copy(data("pcr/neutron_cw_multi.pcr")));
    ASSERT_EQ(tp::N_PATT, 2);
    run(c.answers);
    EXPECT_FALSE(logged("Error Message"));
    const std::string text = saved_text();
    EXPECT_EQ(after(text, "!Mat Pcr NLI Rpa Sym Sho"), std::vector<std::string>{c.lines[0]});
    EXPECT_EQ(after(text, "!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana")[0], c.lines[1]);
    if (c.lines.size() > 2) {
      EXPECT_EQ(after(text, "!  2Th1/TOF1    2Th2/TOF2  Pattern # 2"), std::vector<std::string>{c.lines[2]});
    } else {
      EXPECT_EQ(text.find("!  2Th1/TOF1"), std::string::npos);
    }
    si::close_pcrfile();
  }
  // Pattern 2 with its plot on screen: Ls2 4 in its own line.
  ASSERT_TRUE(open_copy(data("pcr/neutron_cw_multi.pcr")));
  run({"cell 352 1526 1 2 1", "cell 352 1526 2 2 30", "cell 352 1526 3 2 90"});
  EXPECT_EQ(after(saved_text(), "!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana", 2)[1], "   2   0   1   0   4   0   1   6   0   0   1");
}

TEST_F(Outputs, ValuesNoControlShowsAreKeptAndCancelKeepsAll) {
  ASSERT_TRUE(open_copy(fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.pcr"));
  tp::MAT = 3, tp::IPC(1) = 3, tp::JFOU(1) = 5, tp::IPL(1) = 1, tp::JLKH(1) = -2, tp::PL_PRF(1) = -3;
  tp::ISHOR = 2, tp::JSY = 2;
  const std::string before = saved_text();
  run({});
  EXPECT_EQ(saved_text(), before);
  // A control changed stores what it shows now, the others keep theirs.
  run({"cell 288 1518 1 2 1"});
  EXPECT_EQ(tp::JFOU(1), 2);
  EXPECT_EQ(tp::MAT, 3);
  EXPECT_EQ(tp::JLKH(1), -2);
  EXPECT_EQ(tp::PL_PRF(1), -3);
  const std::string now = saved_text();
  script::add_answers({"answer 326 1020 1", "cell 332 1514 1 1 1", "answer 332 1031 0", "cancel"});
  so::info_output();
  EXPECT_EQ(saved_text(), now);
  // A new control file asked for: the model says so, the saved file keeps
  // the choice (Pcr 2, so the engine's run writes the ".new" file and leaves
  // the control file as it is), and it reads back so.
  run({"answer 326 1016 Create CODFIL.NEW"});
  EXPECT_EQ(tp::NXT, 2);
  EXPECT_EQ(words(after(saved_text(), "!Ipr Ppl Ioc Mat Pcr")[0])[4], "2");
  save_and_reread();
  EXPECT_EQ(tp::NXT, 2);
  run({"answer 326 1016 Overwrite PCR File"});
  EXPECT_EQ(words(after(saved_text(), "!Ipr Ppl Ioc Mat Pcr")[0])[4], "1");
}

TEST_F(Outputs, RpaAndCifExcludeEachOtherAndCloseTheReflectionList) {
  ASSERT_TRUE(open_copy(fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.pcr"));
  ASSERT_EQ(tp::JCIL, 1);
  auto list_page_on = [] {
    const auto t = shown(327, 1552);
    return t.page_states.at(5) != 0;  // page 315, the sixth
  };
  script::add_answers({"answer 326 1020 1"});
  script::add_answers({"cancel"});
  so::info_output();
  EXPECT_EQ(shown(326, 1019).ivalue, 0);
  EXPECT_EQ(shown(326, 1020).ivalue, 1);
  EXPECT_FALSE(list_page_on());
  script::add_answers({"answer 326 1019 0", "cancel"});
  so::info_output();
  EXPECT_TRUE(list_page_on());
  EXPECT_EQ(tp::JCIL, 1);
  // One pattern: the classical layout shown; Ana and the summary grid.
  EXPECT_EQ(shown(326, 1299).ivalue, tp::S_format ? 1 : 0);
  EXPECT_EQ(shown(332, 1514).grid->columns[1].label, "-");
  EXPECT_EQ(shown(340, 1515).grid->columns[0].state, 2);  // not a simulation
}

TEST_F(Outputs, StructurePlotsOverlappedPeaksAndMore) {
  ASSERT_TRUE(open_copy(fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.pcr"));
  ASSERT_GE(tp::NPHASE, 2);
  ASSERT_NE(tp::JBT(1), 2);
  ASSERT_EQ(tp::IMORE(1), 0);
  // Page 250 is off without a profile-matching phase of constant scale; its
  // cell gives no 11 to a phase of another kind.
  run({"cell 350 1523 1 2 1", "cell 250 1513 2 1 1", "cell 317 1522 2 3 1"});
  EXPECT_EQ(tp::JVIEW(1), 2);
  EXPECT_EQ(tp::IMORE(1), 1);
  EXPECT_EQ(tp::JVIEW(2), 0);
  EXPECT_EQ(tp::JDIST(2), 2);
  EXPECT_EQ(tp::IMORE(2), 1);
  save_and_reread();
  EXPECT_EQ(tp::JVIEW(1), 2);
  EXPECT_EQ(tp::JDIST(2), 2);
  // A profile-matching phase of constant scale takes 11 and loses its SCH choice.
  tp::JBT(2) = 2;
  run({"cell 350 1523 2 1 1", "cell 250 1513 2 1 1"});
  EXPECT_EQ(tp::JVIEW(2), 11);
}

TEST_F(Outputs, NamesStayWithTheirPhasesWhenCountsChange) {
  ASSERT_TRUE(open_copy(fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.pcr"));
  ASSERT_GE(tp::NPHASE, 2);
  run({"cell 318 1524 1 1 1", "cell 318 1524 2 1 3.5", "cell 318 1524 3 1 2.5", "cell 318 1524 4 1 1",
       "cell 318 1524 5 1 1", "cell 318 1524 8 1 Si", "cell 318 1524 6 1 1", "cell 318 1524 9 1 C",
       "cell 318 1524 7 1 5", "cell 318 1524 4 2 1", "cell 318 1524 5 2 2", "cell 318 1524 8 2 Zn",
       "cell 318 1524 9 2 Si", "cell 318 1524 6 2 1", "cell 318 1524 10 2 C"});
  // Phase 1's anion moved from column 9 to 10 when phase 2 took two cations.
  const auto g = shown(318, 1524).grid;
  EXPECT_EQ(g->ncols(), 10);
  EXPECT_EQ(g->cell(8, 1)->text, "Si");
  EXPECT_EQ(g->cell(10, 1)->text, "C");
  EXPECT_EQ(g->cell(9, 2)->text, "Si");
  EXPECT_FALSE(logged("Error Message"));
  EXPECT_EQ(tp::JDIST(1), 3);
  EXPECT_EQ(crystlib::rtrim(tp::bvs(1)), "BVS");
  EXPECT_EQ(tp::JDIST(2), 4);
  EXPECT_EQ(tp::N_cations(2), 2);
  EXPECT_EQ(crystlib::rtrim(tp::cations(2, 2)), "Si");
  EXPECT_EQ(crystlib::rtrim(tp::anions(1, 1)), "C");
  EXPECT_FLOAT_EQ(tp::dis_max(1), 3.5f);
  EXPECT_FLOAT_EQ(tp::tolerance(1), 5.0f);
  save_and_reread();
  EXPECT_EQ(tp::JDIST(1), 3);
  EXPECT_EQ(crystlib::rtrim(tp::anions(1, 1)), "C");
  EXPECT_EQ(crystlib::rtrim(tp::cations(2, 1)), "Zn");
  // Three cations for phase 1: every name stays where it was.
  run({"cell 318 1524 5 1 3", "cell 318 1524 9 1 O", "cell 318 1524 10 1 Zn"});
  EXPECT_EQ(tp::N_cations(1), 3);
  EXPECT_EQ(crystlib::rtrim(tp::cations(1, 1)), "Si");
  EXPECT_EQ(crystlib::rtrim(tp::cations(1, 3)), "Zn");
  EXPECT_EQ(crystlib::rtrim(tp::anions(1, 1)), "C");
  EXPECT_EQ(crystlib::rtrim(tp::cations(2, 2)), "Si");
  EXPECT_EQ(crystlib::rtrim(tp::anions(2, 1)), "C");
  // Seventeen cations do not fit: refused, the dialog stays open.
  script::add_answers({"cell 318 1524 5 1 17", "ok", "ok", "cancel"});
  so::info_output();
  EXPECT_TRUE(logged("Error Message"));
  EXPECT_EQ(tp::N_cations(1), 3);
}

TEST_F(Outputs, SimulatedPatternFileSetsDumOnlyForASimulation) {
  ASSERT_TRUE(open_copy(fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.pcr"));
  ASSERT_LT(std::abs(tp::JOBTYP(1)), 2);
  // A refinement: the refinement dialog's value stays whatever else changes.
  tp::IDUM = 3;
  run({"cell 332 1514 1 1 1"});
  EXPECT_EQ(tp::IDUM, 3);
  EXPECT_EQ(shown(340, 1515).grid->columns[0].state, 2);
  // A simulation: unchanged OK keeps 3; the box asks for the file (1) and
  // clearing it gives 0.
  tp::JOBTYP(1) = 2;
  run({});
  EXPECT_EQ(tp::IDUM, 3);
  run({"cell 340 1515 1 1 1"});
  EXPECT_EQ(tp::IDUM, 1);
  run({});
  EXPECT_EQ(shown(340, 1515).grid->cell(1, 1)->ivalue, 1);
  EXPECT_EQ(tp::IDUM, 1);
  run({"cell 340 1515 1 1 0"});
  EXPECT_EQ(tp::IDUM, 0);
}

}  // namespace
