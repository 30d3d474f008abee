// The Box/Restraints dialog: range limits, linear restraints and the
// distance, angle and moment restraints of the phases, through the engine's
// writer and reader; its messages; and its rotation options against the
// rotation parts of the two point groups.
#include <cmath>
#include <fstream>
#include <set>

#include "dialogs_support.h"
#include "editor/scrivel_restraints.h"
#include "engine/afpd_par.h"

namespace {

using namespace dialogs_test;
namespace sr = scrivel::scrivel_restraints;

struct Restraints : Dialogs {
  // A job of four phases (the third magnetic) with two range limits, a
  // linear restraint of ten terms, distances and an angle in phase 1 and a
  // distance and two moments in phase 3, written and read back once.
  void open_fixture() {
    ASSERT_TRUE(open_copy(fs::path(TEST_DATA_DIR) / "engine" / "pcr" / "operators_magnetic_multi.pcr"));
    sr::build_variable_list();
    ASSERT_GE(sr::name_refinable.size(), 3u);
    const int p1 = sr::parameter_of_option(2), p2 = sr::parameter_of_option(3);
    ASSERT_GT(p1, 0);
    ASSERT_GT(p2, 0);
    tp::NRELL = 2;
    tp::ILI(1) = p1, tp::ILI(2) = p2;
    tp::NAMPAR(p1) = crystlib::trim(sr::name_refinable[1]);
    tp::NAMPAR(p2) = crystlib::trim(sr::name_refinable[2]);
    tp::VLIM1(p1) = -0.25f, tp::VLIM2(p1) = 0.5f, tp::VLIM1(p2) = 1.0f, tp::VLIM2(p2) = 2.0f;
    tp::NLINC = 1;
    tp::name_linc(1) = "Sum10";
    tp::num_coef(1) = 10;
    tp::val_lin(1) = 1.0f, tp::sval_lin(1) = 0.01f;
    for (int j = 1; j <= 10; ++j) tp::lin_coef(j, 1) = 0.1f * j, tp::lin_para(j, 1) = j % 2 ? p1 : p2;
    tp::NDIC(1) = 2;
    tp::CATOD(1, 1, 1) = "O1", tp::CATOD(2, 1, 1) = "O1", tp::ISYMC(1, 1) = 2;
    tp::TRANSL(1, 1, 1) = 0.5f, tp::TRANSL(2, 1, 1) = 0.0f, tp::TRANSL(3, 1, 1) = -1.0f;
    tp::DIO(1, 1) = 2.5f, tp::SDIO(1, 1) = 0.01f;
    tp::CATOD(1, 1, 2) = "O1", tp::CATOD(2, 1, 2) = "O1", tp::ISYMC(1, 2) = -4;
    tp::DIO(1, 2) = 3.25f, tp::SDIO(1, 2) = 0.02f;
    tp::NANGC(1) = 1;
    for (int a = 1; a <= 3; ++a) tp::CATOA(a, 1, 1) = "O1";
    tp::ISYMCA(1, 1, 1) = 2, tp::ISYMCA(2, 1, 1) = -3, tp::TRANSLA(4, 1, 1) = 1.0f;
    tp::ANGL(1, 1) = 109.5f, tp::SCANG(1, 1) = 0.5f;
    tp::NDIC(3) = 1;
    tp::CATOD(1, 3, 1) = "Fe1", tp::CATOD(2, 3, 1) = "Fe1", tp::ISYMC(3, 1) = 1, tp::DIO(3, 1) = 4.0f;
    tp::SDIO(3, 1) = 0.1f;
    tp::NMAGC(3) = 2;
    tp::CMATOM(3, 2) = "Fe", tp::SMO(3, 2) = 3.0f, tp::SSMO(3, 2) = 0.2f;
    const std::string text = saved_text();
    const fs::path src = dir.path() / "fixture" / "job.pcr";
    fs::create_directories(src.parent_path());
    std::ofstream(src) << text;
    ASSERT_TRUE(open_copy(src));
    ASSERT_EQ(saved_text(), text);  // the writer's file reads back to the same model
    ASSERT_EQ(tp::NDIC(1), 2);
    ASSERT_EQ(tp::NMAGC(3), 2);
  }
  static void run(const std::vector<std::string>& answers) {
    script::add_answers(answers);
    sr::info_restraints();
    EXPECT_EQ(script::answers_left(), 0u);
  }
};

TEST_F(Restraints, OkUnchangedKeepsTheFileAndEditsReadBack) {
  open_fixture();
  const std::string before = saved_text();
  run({"ok"});
  EXPECT_EQ(changed_lines(before, saved_text()), std::vector<std::string>{});
  // Visiting the magnetic phase and coming back changes nothing either.
  run({"answer 297 1507 3", "answer 312 1507 1", "ok"});
  EXPECT_EQ(changed_lines(before, saved_text()), std::vector<std::string>{});

  const int p1 = tp::ILI(1);
  run({"cell 294 1215 3 1 0.75", "cell 296 1427 1 1 LONGNAME12", "cell 296 1427 23 1 2.5",
       "cell 297 1320 3 1 (-x, y,-z)", "cell 297 1320 4 1 1", "cell 297 1320 5 1 1 0 0.5",
       "cell 311 1319 10 1 100.5", "answer 297 1507 3", "cell 312 1261 1 1 Fe12", "cell 312 1261 2 1 3.5", "ok"});
  save_and_reread();
  EXPECT_FLOAT_EQ(tp::VLIM2(p1), 0.75f);
  EXPECT_FLOAT_EQ(tp::VLIM1(p1), -0.25f);
  EXPECT_EQ(crystlib::trim(tp::name_linc(1)), "LONGNAME");
  EXPECT_FLOAT_EQ(tp::lin_coef(10, 1), 2.5f);
  EXPECT_FLOAT_EQ(tp::lin_coef(9, 1), 0.9f);
  EXPECT_EQ(tp::ISYMC(1, 1), -3);
  EXPECT_EQ(tp::ISYMC(1, 2), -4);
  EXPECT_FLOAT_EQ(tp::TRANSL(1, 1, 1), 1.0f);
  EXPECT_FLOAT_EQ(tp::TRANSL(3, 1, 1), 0.5f);
  EXPECT_FLOAT_EQ(tp::ANGL(1, 1), 100.5f);
  EXPECT_EQ(crystlib::trim(tp::CMATOM(3, 1)), "Fe");
  EXPECT_FLOAT_EQ(tp::SMO(3, 1), 3.5f);
  EXPECT_EQ(tp::NMAGC(3), 2);
  EXPECT_EQ(tp::NDIC(3), 1);
}

TEST_F(Restraints, RefusedPagesStoreNothing) {
  open_fixture();
  const std::string before = saved_text();
  struct refusal {
    std::string edit, message;
  };
  const refusal cases[] = {{"cell 297 1320 5 1 1 2", "Three reals are expected"},
                           {"cell 297 1320 3 1 Hexagonal Frames", "Option no valid"},
                           {"cell 311 1319 6 1 1", "Option no valid"},
                           {"cell 294 1215 1 2 1", "Option no valid"},
                           {"cell 296 1427 12 1 1", "Option no valid"},
                           {"cell 294 1215 2 1 x", "There are some fields undefined"},
                           // What the control-file reader would refuse.
                           {"cell 297 1320 3 1 ( y, x,-z)", "has 4 operators"},
                           {"cell 297 1320 2 1 Zz9", "is not an atom of phase 1"},
                           {"cell 297 1320 6 2 x", "There are some fields undefined"}};
  for (const refusal& c : cases) {
    script::clear_log();
    // A change that would be stored comes first.
    run({"cell 294 1215 3 1 0.875", c.edit, "ok", "ok", "cancel"});
    EXPECT_TRUE(logged(c.message)) << c.edit;
    EXPECT_EQ(changed_lines(before, saved_text()), std::vector<std::string>{}) << c.edit;
  }
  // A blank translation is (0, 0, 0).
  run({"cell 297 1320 5 1 ", "ok"});
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(tp::TRANSL(c, 1, 1), 0.0f);
}

TEST_F(Restraints, GridsFollowTheirCounts) {
  open_fixture();
  run({"answer 297 1256 5", "answer 311 1257 0", "answer 296 1371 2", "cancel"});
  const auto d = shown(297, 1320);
  ASSERT_TRUE(d.grid);
  EXPECT_EQ(d.grid->rows, 5);
  const auto a = shown(311, 1319);
  EXPECT_EQ(a.state, winteracter::Disabled);
  EXPECT_EQ(a.grid->rows, 1);  // rows and contents kept
  // A raised count of linear restraints blanks every Variable choice.
  const auto l = shown(296, 1427);
  EXPECT_EQ(l.grid->rows, 2);
  EXPECT_EQ(l.grid->cell(6, 1)->ivalue, 1);
  EXPECT_EQ(l.grid->row_labels[0], "Relation #1 ");
  // New rows are empty: OK is refused at their rotation part.
  script::clear_log();
  run({"answer 297 1256 3", "ok", "ok", "cancel"});
  EXPECT_TRUE(logged("Option no valid"));
  // Counts beyond the model's capacity are refused.
  script::clear_log();
  run({"answer 296 1371 31", "ok", "ok", "cancel"});
  EXPECT_TRUE(logged("0 to 30"));
  EXPECT_EQ(tp::NLINC, 1);
}

// A rotation text "( x-y, x  , z)" as the rows of its matrix.
std::vector<int> matrix_of(const std::string& text) {
  std::vector<int> m;
  std::string body = text.substr(1, text.size() - 2);
  size_t start = 0;
  for (int row = 0; row < 3; ++row) {
    const size_t end = row < 2 ? body.find(',', start) : body.size();
    int v[3] = {0, 0, 0}, sign = 1;
    for (size_t i = start; i < end; ++i) {
      const char ch = body[i];
      if (ch == '-') sign = -1;
      else if (ch == '+') sign = 1;
      else if (ch == 'x' || ch == 'y' || ch == 'z') v[ch - 'x'] += sign, sign = 1;
    }
    m.insert(m.end(), v, v + 3);
    start = end + 1;
  }
  return m;
}

TEST(RestraintRotations, OptionsAreTheProperRotationsOfBothGroups) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/editor_rotations.txt");
  ASSERT_TRUE(in);
  std::set<std::vector<int>> cubic, hexagonal;
  for (std::string word; in >> word;) {
    if (word[0] == '#') {
      std::getline(in, word);
      continue;
    }
    std::vector<int> m(9);
    for (int& v : m) in >> v;
    (word == "cubic" ? cubic : hexagonal).insert(m);
  }
  ASSERT_EQ(cubic.size(), 24u);
  ASSERT_EQ(hexagonal.size(), 12u);
  const auto& o = sr::rotation_options();
  ASSERT_EQ(o.size(), 39u);
  EXPECT_EQ(o[0], "");
  EXPECT_EQ(o[1], "Non-Hexagonal Frames");
  EXPECT_EQ(o[26], "Hexagonal Frames");
  std::set<std::vector<int>> got_cubic, got_hex;
  for (int n = 1; n <= 36; ++n) {
    const int option = sr::option_of_operator(n);
    EXPECT_EQ(sr::operator_of_option(option), n);
    EXPECT_EQ(sr::option_of_operator(-n), option);
    (n <= 24 ? got_cubic : got_hex).insert(matrix_of(o[static_cast<size_t>(option - 1)]));
  }
  EXPECT_EQ(got_cubic, cubic);
  EXPECT_EQ(got_hex, hexagonal);
  // The table's order: operator 13 is ( y, x,-z), 30 is ( x-y, x  , z).
  EXPECT_EQ(o[static_cast<size_t>(sr::option_of_operator(1) - 1)], "( x, y, z)");
  EXPECT_EQ(sr::option_of_operator(13), 15);
  EXPECT_EQ(o[14], "( y, x,-z)");
  EXPECT_EQ(sr::option_of_operator(-30), 33);
  EXPECT_EQ(o[32], "( x-y, x  , z)");
  for (int option : {1, 2, 27}) EXPECT_EQ(sr::operator_of_option(option), 0);
  EXPECT_EQ(sr::option_of_operator(0), 1);
  EXPECT_EQ(sr::option_of_operator(37), 1);
}

}  // namespace

TEST_F(Restraints, EditedAtomsCarryTheirAtomNumbers) {
  // The atom dialog renumbers restraints by their atom numbers: an edited
  // label takes its atom's number at once, as the reader gives it.
  open_fixture();
  const std::string first = crystlib::trim(tp::ATEXT(1));
  ASSERT_FALSE(first.empty());
  run({"cell 297 1320 2 1 " + first, "ok"});
  EXPECT_EQ(crystlib::trim(tp::CATOD(2, 1, 1)), first);
  EXPECT_EQ(tp::P_dis(2, 1, 1), 1);
}
