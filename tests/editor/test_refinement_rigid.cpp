// The free-atom and rigid-block dialog on the script backend: the atoms
// grouped as the control-file reader groups them, the rebuild's order read
// back into the same groups with every field following its atom, labels
// that keep their group, names that do not fit, the Z-matrix connectivity,
// an atom added to a block before another phase, and the refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <map>
#include <tuple>

#include "crystlib/ftext.h"
#include "dialogs_support.h"
#include "editor/rc/scrivel_rc_refine.h"
#include "editor/scrivel_refine.h"
#include "editor_test_support.h"
#include "engine/afpd_par.h"
#include "engine/afpd_par_reorder.h"
#include "platform/script/script.h"

namespace sr = scrivel::scrivel_refinement;
namespace rc = scrivel::rc;

namespace {

using namespace dialogs_test;

const fs::path rigid_dir = fs::path(TEST_DATA_DIR) / "engine" / "rigid_job";

// Everything the file keeps of an atom, by its label.
using record = std::tuple<std::string, std::vector<float>, std::vector<float>, int, int, int, std::string>;
std::map<std::string, record> atoms_of(int phase) {
  int off = 0;
  for (int k = 1; k < phase; ++k) off += tp::NATOM(k);
  std::map<std::string, record> m;
  for (int a = off + 1; a <= off + tp::NATOM(phase); ++a) {
    std::vector<float> x, c;
    for (int s = 1; s <= 16; ++s) x.push_back(tp::XL(a, s)), c.push_back(tp::A(a, s) == 0.0f ? 0.0f : 1.0f);
    m[crystlib::trim(tp::ATEXT(a))] = {crystlib::trim(tp::NTYP(a)), x, c, tp::IKV(a), tp::IMAGR(a), tp::sp_pointers(a),
                                       crystlib::trim(tp::ATM_INFO(a))};
  }
  return m;
}
std::vector<std::string> labels_of(int phase) {
  int off = 0;
  for (int k = 1; k < phase; ++k) off += tp::NATOM(k);
  std::vector<std::string> l;
  for (int a = off + 1; a <= off + tp::NATOM(phase); ++a) l.push_back(crystlib::trim(tp::ATEXT(a)));
  return l;
}

struct Rigid : Dialogs {
  // rigid.pcr's atoms (1 Ba, 2 SO1, 3 to 6 SO2 to SO5) rearranged and
  // relabelled, saved and read again.
  void arrange(const std::vector<int>& from, const std::vector<std::string>& labels) {
    ASSERT_TRUE(open_copy(rigid_dir / "rigid.pcr"));
    ASSERT_TRUE(tp::reorder_atoms(1, from));
    for (size_t i = 0; i < labels.size(); ++i) tp::ATEXT(static_cast<int>(i) + 1) = labels[i];
    save_and_reread();
  }
  static std::string cell(int form, int grid, int col, int row) {
    const auto g = shown(form, grid);
    if (!g.grid) return "";
    const auto* c = g.grid->cell(col, row);
    return c ? crystlib::trim(c->text) : "";
  }
  static int rows(int grid) {
    const auto g = shown(rc::IDD_Atoms3, grid);
    return g.grid ? g.grid->rows : -1;
  }
};

TEST_F(Rigid, BlocksAndFreeAtomsAsTheReaderGroupsThem) {
  arrange({2, 3, 4, 1, 2, 5, 1}, {"C1", "C2", "C3", "O", "N1", "N2", "Fe"});
  const auto before = atoms_of(1);
  ASSERT_EQ(before.size(), 7u);
  script::add_answers({"ok"});
  sr::dialog_refpha_atoms(1);
  EXPECT_EQ(script::answers_left(), 0u);
  EXPECT_FALSE(logged("Error Message"));
  EXPECT_EQ(rows(rc::IDG_FreeAtoms), 2);
  EXPECT_EQ(cell(rc::IDD_Atoms3, rc::IDG_FreeAtoms, 1, 1), "O");
  EXPECT_EQ(cell(rc::IDD_Atoms3, rc::IDG_FreeAtoms, 1, 2), "Fe");
  EXPECT_EQ(rows(rc::IDG_Blocks), 2);
  EXPECT_EQ(cell(rc::IDD_Atoms3, rc::IDG_Blocks, 1, 1), "C");
  EXPECT_EQ(cell(rc::IDD_Atoms3, rc::IDG_Blocks, 2, 1), "3");
  EXPECT_EQ(cell(rc::IDD_Atoms3, rc::IDG_Blocks, 1, 2), "N");
  EXPECT_EQ(cell(rc::IDD_Atoms3, rc::IDG_Blocks, 2, 2), "2");
  EXPECT_EQ(rows(rc::IDG_Internal), 5);
  save_and_reread();
  EXPECT_EQ(labels_of(1), (std::vector<std::string>{"O", "Fe", "C1", "C2", "C3", "N1", "N2"}));
  EXPECT_EQ(atoms_of(1), before);
  // Read back in that order, OK unchanged gives the same file.
  const std::string text = saved_text();
  script::add_answers({"ok"});
  sr::dialog_refpha_atoms(1);
  EXPECT_EQ(saved_text(), text);
}

TEST_F(Rigid, FreeAtomsComeFirstWithEveryFieldFollowingItsAtom) {
  arrange({2, 3, 4, 1}, {"O1", "O2", "O3", "Fe"});
  tp::ATM_INFO(4) = "# the iron";
  tp::sp_pointers(4) = 3;
  const auto before = atoms_of(1);
  script::add_answers({"ok"});
  sr::dialog_refpha_atoms(1);
  save_and_reread();
  EXPECT_EQ(labels_of(1), (std::vector<std::string>{"Fe", "O1", "O2", "O3"}));
  EXPECT_EQ(atoms_of(1), before);
}

// A member whose label holds no number (O1a) stays in its block, with its
// label; a member after a free atom stays with it.
TEST_F(Rigid, LabelsKeepTheirGroup) {
  arrange({1, 2, 3, 4, 5}, {"Ba", "O1", "O2", "O1a", "O3"});
  const auto before = atoms_of(1);
  script::add_answers({"ok"});
  sr::dialog_refpha_atoms(1);
  EXPECT_EQ(cell(rc::IDD_Atoms3, rc::IDG_Blocks, 2, 1), "4");
  save_and_reread();
  EXPECT_EQ(labels_of(1), (std::vector<std::string>{"Ba", "O1", "O2", "O1a", "O3"}));
  EXPECT_EQ(atoms_of(1), before);
  arrange({1, 3, 2, 4}, {"Ba", "Ba2", "S1", "S2"});
  const auto two = atoms_of(1);
  script::add_answers({"ok"});
  sr::dialog_refpha_atoms(1);
  EXPECT_EQ(rows(rc::IDG_FreeAtoms), 2);
  save_and_reread();
  EXPECT_EQ(labels_of(1), (std::vector<std::string>{"Ba", "Ba2", "S1", "S2"}));
  EXPECT_EQ(atoms_of(1), two);
}

// Block names whose labels would not read back as the block: refused with
// the block's name, the dialog open, the model as it was.
TEST_F(Rigid, NamesThatDoNotFitAreRefused) {
  struct refusal {
    std::vector<std::string> answers;
    const char* message;
  };
  const refusal cases[] = {
      {{"cell 167 1407 1 1 Phe", "cell 167 1407 2 1 12"}, "rigid block Phe with 12 atoms do not fit four characters"},
      {{"cell 167 1407 1 1 Phe"}, "rigid block Phe do not read back as a block"},
      {{"cell 167 1407 1 1 C2"}, "rigid block C2 do not read back as a block"},
      {{"cell 167 1361 1 1 Ba5"}, "The label Ba5 of free atom 1 holds a digit"},
      {{"cell 167 1361 1 1 X1"}, "The label X1 of free atom 1 holds a digit"},
      {{"cell 167 1361 3 1  "}, "Some Cells are undefined in free atoms area"},
      {{"cell 167 1407 5 1 x"}, "Some Cells are undefined in ridig blocks area"},
      {{"cell 167 1407 2 1  "}, "Some Cells are undefined in ridig blocks area"},
      {{"cell 167 1408 8 3  "}, "Some Cells are undefined in ridig blocks area"},
      {{"cell 167 1407 2 1 6", "cell 167 1407 3 1 0.5"}, "Some Cells are undefined in ridig blocks area"},
      {{"answer 167 1411 501"}, "The number of free atoms is 0 to 500"},
      {{"answer 167 1409 -1"}, "The number of rigid blocks is 0 to 500"},
  };
  for (const refusal& c : cases) {
    ASSERT_TRUE(open_copy(rigid_dir / "rigid.pcr"));
    const std::string text = saved_text();
    std::vector<std::string> a = c.answers;
    a.insert(a.end(), {"ok", "ok", "button 1343", "cancel"});
    script::add_answers(a);
    sr::dialog_refpha_atoms(1);
    EXPECT_TRUE(logged(c.message)) << c.message;
    EXPECT_EQ(script::answers_left(), 0u) << c.message;
    EXPECT_EQ(saved_text(), text) << c.message;
    si::close_pcrfile();
    fs::current_path(old_dir);
    script::clear_log();
  }
}

// The Z-matrix presentation shows the members' connectivity and stores it.
TEST_F(Rigid, ZMatrixConnectivityRoundTrip) {
  ASSERT_TRUE(open_copy(rigid_dir / "rigid_z.pcr"));
  const std::string text = saved_text();
  script::add_answers({"answer 167 1311 1", "ok"});
  sr::dialog_refpha_atoms(1);
  EXPECT_FALSE(logged("Error Message"));
  EXPECT_EQ(saved_text(), text);
  const auto g = shown(rc::IDD_Atoms3, rc::IDG_Internal);
  ASSERT_TRUE(g.grid);
  EXPECT_EQ(g.grid->ncols(), 10);
  EXPECT_EQ(g.grid->columns[7].label, "N1");
  EXPECT_EQ(cell(rc::IDD_Atoms3, rc::IDG_Internal, 8, 5), "1");
  EXPECT_EQ(cell(rc::IDD_Atoms3, rc::IDG_Internal, 9, 5), "2");
  EXPECT_EQ(cell(rc::IDD_Atoms3, rc::IDG_Internal, 10, 5), "3");
  EXPECT_EQ(cell(rc::IDD_Atoms3, rc::IDG_Internal, 8, 1), "");  // the block's first atom
  script::add_answers({"answer 167 1311 1", "cell 167 1408 10 5 2", "cell 167 1408 4 5 100.5", "ok"});
  sr::dialog_refpha_atoms(1);
  save_and_reread();
  EXPECT_FLOAT_EQ(tp::XL(6, 8), 2.0f);
  EXPECT_FLOAT_EQ(tp::XL(6, 10), 100.5f);
  EXPECT_FLOAT_EQ(tp::XL(6, 6), 1.0f);
  EXPECT_FLOAT_EQ(tp::XL(2, 6), 4.0f);  // the first atom's kind stays
  // A connectivity no integer holds shows an empty cell, which OK refuses.
  tp::XL(6, 7) = std::numeric_limits<float>::quiet_NaN();
  tp::XL(6, 8) = 1.0e12f;
  script::add_answers({"answer 167 1311 1", "ok", "ok", "cancel"});
  sr::dialog_refpha_atoms(1);
  EXPECT_EQ(cell(rc::IDD_Atoms3, rc::IDG_Internal, 8, 5), "1");
  EXPECT_EQ(cell(rc::IDD_Atoms3, rc::IDG_Internal, 9, 5), "");
  EXPECT_EQ(cell(rc::IDD_Atoms3, rc::IDG_Internal, 10, 5), "");
  EXPECT_TRUE(logged("Some Cells are undefined in ridig blocks area"));
  EXPECT_EQ(script::answers_left(), 0u);
}

// The Z-matrix presentation switched on and off again: B and Occ of the
// block atoms, whose cells its integer columns took, show again, so OK
// unchanged gives the same file.
TEST_F(Rigid, ZMatrixOnAndOffKeepsBAndOcc) {
  ASSERT_TRUE(open_copy(rigid_dir / "rigid.pcr"));
  const std::string text = saved_text();
  script::add_answers({"answer 167 1311 1", "answer 167 1311 0", "ok"});
  sr::dialog_refpha_atoms(1);
  EXPECT_EQ(script::answers_left(), 0u);
  EXPECT_FALSE(logged("Error Message"));
  EXPECT_EQ(saved_text(), text);
  EXPECT_NE(cell(rc::IDD_Atoms3, rc::IDG_Internal, 8, 1), "");
}

// An atom added to the block of the second phase: the first phase keeps
// its atoms; the new member reads back with what its row gave it.
TEST_F(Rigid, AnAtomAddedToABlockOfTheSecondPhase) {
  ASSERT_TRUE(open_copy(rigid_dir / "rigid_2ph.pcr"));
  ASSERT_EQ(tp::NPHASE, 2);
  ASSERT_EQ(std::abs(tp::JBT(2)), 4);
  const int n2 = tp::NATOM(2);
  const auto first = atoms_of(1);
  const auto before = atoms_of(2);
  script::add_answers({"ok"});
  sr::dialog_refpha_atoms(2);
  const int internal = rows(rc::IDG_Internal);
  ASSERT_EQ(internal, n2 - 1);  // Ba is free
  const std::string r = std::to_string(internal + 1);
  script::add_answers({"cell 167 1407 2 1 " + r, "cell 167 1407 3 1 0.1875", "cell 167 1408 1 " + r + " O",
                       "cell 167 1408 2 " + r + " 1.5", "cell 167 1408 4 " + r + " 0", "cell 167 1408 6 " + r + " 0",
                       "cell 167 1408 8 " + r + " 0.5", "cell 167 1408 10 " + r + " 1", "ok"});
  sr::dialog_refpha_atoms(2);
  EXPECT_FALSE(logged("Error Message"));
  save_and_reread();
  EXPECT_EQ(tp::NATOM(2), n2 + 1);
  EXPECT_EQ(atoms_of(1), first);
  auto now = atoms_of(2);
  ASSERT_EQ(now.count("SO6"), 1u);
  EXPECT_EQ(std::get<0>(now["SO6"]), "O");
  EXPECT_FLOAT_EQ(std::get<1>(now["SO6"])[8], 1.5f);
  EXPECT_FLOAT_EQ(std::get<1>(now["SO1"])[11], 0.1875f);
  now.erase("SO6");
  std::get<1>(now["SO1"])[11] = std::get<1>(before.at("SO1"))[11];
  EXPECT_EQ(now, before);
}

}  // namespace
