// The propagation vectors and the atom dialogs of magnetic and modulated
// phases on the script backend: one component and one box changed per
// dialog, saved and read back by the engine's reader to exactly that change;
// rows of the lower grids that follow their atoms when a kind or a wave
// count changes; undefined cells and counts out of range keep the dialog
// open and the model as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "crystlib/ftext.h"
#include "dialogs_support.h"
#include "editor/rc/scrivel_rc_magnetic.h"
#include "editor/scrivel_refine.h"
#include "editor/scrivel_refine_magnetic.h"
#include "editor/scrivel_outputs.h"
#include "engine/afpd_par.h"
#include "engine/zv_codes.h"

namespace {

using namespace dialogs_test;
namespace tc = engine::tessival_codes;
namespace sr = scrivel::scrivel_refinement;

struct Magnetic : Dialogs {
  int offset(int j) const {
    int o = 0;
    for (int k = 1; k < j; ++k) o += tp::NATOM(k);
    return o;
  }
  // The first phase of the file whose Jbt passes.
  int phase_of(const std::function<bool(int)>& fits) const {
    for (int j = 1; j <= tp::NPHASE; ++j)
      if (fits(tp::JBT(j))) return j;
    return 0;
  }
  // Every value slot of every atom, to compare before and after.
  static std::vector<float> all_values() {
    std::vector<float> v;
    int n = 0;
    for (int j = 1; j <= tp::NPHASE; ++j) n += tp::NATOM(j);
    for (int a = 1; a <= n; ++a)
      for (int s = 1; s <= 60; ++s) v.push_back(tp::XL(a, s));
    return v;
  }
  static std::string data(const std::string& name) { return std::string(TEST_DATA_DIR) + "/engine/" + name; }
};

bool refined(float code) { return tc::code_number(code) != 0; }

// The differences of two value lists: (index, before, after).
std::vector<std::tuple<size_t, float, float>> changes(const std::vector<float>& a, const std::vector<float>& b) {
  std::vector<std::tuple<size_t, float, float>> d;
  for (size_t k = 0; k < std::min(a.size(), b.size()); ++k)
    if (a[k] != b[k]) d.emplace_back(k, a[k], b[k]);
  return d;
}

TEST_F(Magnetic, VectorsWithMinusKShowTheGivenOnesAndSaveTheNegativeCount) {
  ASSERT_TRUE(open_copy(data("pcr/atom_kinds_single.pcr")));
  const int j = phase_of([](int jbt) { return std::abs(jbt) == 15; });
  ASSERT_GT(j, 0);
  ASSERT_EQ(tp::NVK(j), 2);  // -1 in the file: one given vector and its negative
  ASSERT_EQ(crystlib::rtrim(tp::GENK(j)), "Y");
  // A second given vector: four held.
  script::add_answers({"answer 170 1347 2", "cell 170 1349 1 2 0.25", "cell 170 1349 3 2 0.5", "cell 170 1349 5 2 0",
                       "cell 170 1349 6 2 1", "ok"});
  sr::dialog_refpha_propag(j);
  EXPECT_EQ(script::answers_left(), 0u);
  EXPECT_EQ(tp::NVK(j), 4);
  EXPECT_FLOAT_EQ(tp::PVK(j, 4, 1), -0.25f);
  EXPECT_EQ(tc::code_number(tp::AVK(j, 2, 3)), 0);
  EXPECT_FLOAT_EQ(tp::AVK(j, 2, 3), 1.0f);
  // Opened again: 2 shown, the box ticked; OK unchanged keeps 4 and "Y".
  script::add_answers({"ok"});
  sr::dialog_refpha_propag(j);
  EXPECT_EQ(shown(170, 1347).ivalue, 2);
  EXPECT_EQ(shown(170, 1348).ivalue, 1);
  EXPECT_EQ(tp::NVK(j), 4);
  // 25 given with -k would be 50 held: refused, the model untouched.
  script::add_answers({"answer 170 1347 25", "ok", "ok", "cancel"});
  sr::dialog_refpha_propag(j);
  EXPECT_TRUE(logged("Error Message"));
  EXPECT_EQ(tp::NVK(j), 4);
  // A new row left empty: refused, the model untouched.
  script::clear_log();
  script::add_answers({"answer 170 1347 3", "ok", "ok", "cancel"});
  sr::dialog_refpha_propag(j);
  EXPECT_TRUE(logged("Error Message"));
  EXPECT_EQ(tp::NVK(j), 4);
  const std::string text = saved_text();
  EXPECT_NE(text.find("Propagation Vector  2"), std::string::npos);
  EXPECT_EQ(text.find("Propagation Vector  3"), std::string::npos);
  save_and_reread();
  EXPECT_EQ(tp::NVK(j), 4);
  EXPECT_EQ(crystlib::rtrim(tp::GENK(j)), "Y");
  EXPECT_FLOAT_EQ(tp::PVK(j, 2, 1), 0.25f);
  EXPECT_FLOAT_EQ(tp::PVK(j, 3, 1), -tp::PVK(j, 1, 1));
  EXPECT_FLOAT_EQ(tp::PVK(j, 4, 2), -0.5f);
  EXPECT_TRUE(refined(tp::AVK(j, 2, 3)));
  // Clearing the box holds the given vectors only.
  script::add_answers({"answer 170 1348 0", "ok"});
  sr::dialog_refpha_propag(j);
  EXPECT_EQ(tp::NVK(j), 2);
  EXPECT_EQ(crystlib::rtrim(tp::GENK(j)), "N");
}

// One component and one box per dialog, on the magnetic fixtures and the
// modulated one: the reread model differs from the first in that value and
// that codeword only.
struct one_change {
  const char* file;
  int jbt;              // |Jbt| of the phase
  int dialog, grid, col, row;
  int slot;             // the value slot behind the cell, of the phase's first atom
  const char* extra;    // a further answer (nullptr: none)
};

TEST_F(Magnetic, OneComponentAndOneBoxPerDialogReadBackExactly) {
  const one_change cases[] = {
      {"mag_job/true_bas.pcr", 1, 178, 1272, 13, 1, 13, nullptr},  // C7 of the basis functions
      {"mag_job/true_sph.pcr", 1, 178, 1358, 3, 1, 7, nullptr},    // Re[Phi] of a spherical moment
      {"mag_job/true_two.pcr", 1, 178, 1272, 1, 1, 13, nullptr},   // beta11
      {"mag_job/true_j10tr.pcr", 10, 185, 1363, 5, 1, 8, nullptr},
      {"mag_job/true_j10.pcr", 10, 185, 1363, 13, 1, 12, nullptr},  // MPhase
      {"pcr/atom_kinds_single.pcr", 15, 189, 1368, 3, 2, 27, nullptr},  // Dy of wave 2
  };
  for (const one_change& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(open_copy(data(c.file)));
    save_and_reread();  // the values as the file's precision gives them
    const int j = phase_of([&](int jbt) { return std::abs(jbt) == c.jbt; });
    ASSERT_GT(j, 0);
    const int a = offset(j) + 1;
    const float old = tp::XL(a, c.slot);
    ASSERT_FALSE(refined(tp::A(a, c.slot)));
    const std::vector<float> before = all_values();
    const std::string d = std::to_string(c.dialog) + " " + std::to_string(c.grid) + " ";
    script::add_answers({"cell " + d + std::to_string(c.col) + " " + std::to_string(c.row) + " 0.375",
                         "cell " + d + std::to_string(c.col + 1) + " " + std::to_string(c.row) + " 1", "ok"});
    sr::dialog_refpha_atoms(j);
    EXPECT_EQ(script::answers_left(), 0u);
    EXPECT_FALSE(logged("Error Message"));
    save_and_reread();
    const auto diff = changes(before, all_values());
    ASSERT_EQ(diff.size(), 1u);
    EXPECT_FLOAT_EQ(std::get<1>(diff[0]), old);
    EXPECT_FLOAT_EQ(tp::XL(a, c.slot), 0.375f);
    EXPECT_TRUE(refined(tp::A(a, c.slot)));
    si::close_pcrfile();
  }
}

// A label or species typed of letters of several bytes is cut to its four
// bytes between letters (a cut inside a letter kept a broken character).
TEST_F(Magnetic, AtomLabelsOfLettersOfSeveralBytesAreCutBetweenLetters) {
  ASSERT_TRUE(open_copy(data("mag_job/true_j10.pcr")));
  const int j = phase_of([](int jbt) { return std::abs(jbt) == 10; });
  ASSERT_GT(j, 0);
  const struct {
    const char *typed, *label;
  } rows[] = {
      {"O\xc3\x96\xc3\x96" "1", "O\xc3\x96"},       // the second O-umlaut across the fourth byte
      {"\xe2\x82\xac\xe2\x82\xac", "\xe2\x82\xac"},  // two euro signs, three bytes each
      {"O\xc3\x96" "1", "O\xc3\x96" "1"},           // four bytes: kept whole
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    script::add_answers({std::string("cell 185 1362 1 1 ") + r.typed, std::string("cell 185 1362 2 1 ") + r.typed, "ok"});
    sr::dialog_refpha_atoms(j);
    EXPECT_EQ(script::answers_left(), 0u);
    EXPECT_EQ(crystlib::rtrim(tp::ATEXT(offset(j) + 1)), r.label);
    EXPECT_EQ(crystlib::rtrim(tp::NTYP(offset(j) + 1)), r.label);
  }
}

TEST_F(Magnetic, KindChangeKeepsTheOtherAtomsMagneticComponents) {
  ASSERT_TRUE(open_copy(data("mag_job/true_j10.pcr")));
  const int j = phase_of([](int jbt) { return std::abs(jbt) == 10; });
  ASSERT_GT(j, 0);
  ASSERT_GE(tp::NATOM(j), 2);
  const int a1 = offset(j) + 1, a2 = a1 + 1;
  ASSERT_EQ(tp::N_T(a1), 1);
  ASSERT_EQ(tp::N_T(a2), 0);
  const float rz1 = tp::XL(a1, 8);
  // Atom 2 made magnetic: its row follows atom 1's; then atom 1 loses its
  // row and atom 2's moves up with what was typed into it.
  script::add_answers({"cell 185 1362 15 2 Magnetic", "cell 185 1363 1 2 1.5", "cell 185 1362 15 1 Isotropic", "ok"});
  sr::dialog_refpha_atoms(j);
  EXPECT_EQ(script::answers_left(), 0u);
  EXPECT_EQ(shown(185, 1363).grid->rows, 1);
  EXPECT_EQ(shown(185, 1363).grid->row_labels[0], "Atom #2");
  EXPECT_FALSE(logged("Error Message"));
  save_and_reread();
  EXPECT_EQ(tp::N_T(a1), 0);
  EXPECT_EQ(tp::N_T(a2), 1);
  EXPECT_FLOAT_EQ(tp::XL(a2, 6), 1.5f);
  // Atom 1 back to magnetic: its row shows its components as the file has them.
  script::add_answers({"cell 185 1362 15 1 Magnetic", "ok"});
  tp::XL(a1, 8) = rz1;
  sr::dialog_refpha_atoms(j);
  EXPECT_EQ(shown(185, 1363).grid->rows, 2);
  EXPECT_EQ(shown(185, 1363).grid->row_labels[1], "Atom #2");
  EXPECT_FLOAT_EQ(tp::XL(a2, 6), 1.5f);
  EXPECT_FLOAT_EQ(tp::XL(a1, 8), rz1);
}

TEST_F(Magnetic, WavesFollowTheirAtomsAndSevenAreRefused) {
  ASSERT_TRUE(open_copy(data("pcr/atom_kinds_single.pcr")));
  const int j = phase_of([](int jbt) { return std::abs(jbt) == 15; });
  ASSERT_GT(j, 0);
  const int a1 = offset(j) + 1, a2 = a1 + 1;
  ASSERT_EQ(tp::nk(a1), 2);
  // A second atom with one wave (its new rows start from zeros).
  script::add_answers({"answer 189 1356 2", "cell 189 1365 1 2 Ni2", "cell 189 1365 2 2 MNI2", "cell 189 1365 3 2 1",
                       "cell 189 1365 4 2 1", "cell 189 1365 5 2 0.5", "cell 189 1365 7 2 0.5", "cell 189 1365 9 2 0.5",
                       "cell 189 1365 11 2 0.3", "cell 189 1365 13 2 1", "cell 189 1365 15 2 Isotropic",
                       "cell 189 1365 16 2 1", "cell 189 1368 1 3 0.125", "cell 189 1368 15 3 1",
                       "cell 189 1368 16 3 1", "ok"});
  sr::dialog_refpha_atoms(j);
  EXPECT_EQ(script::answers_left(), 0u);
  EXPECT_FALSE(logged("Error Message"));
  save_and_reread();
  ASSERT_EQ(tp::NATOM(j), 2);
  EXPECT_EQ(tp::nk(a2), 1);
  EXPECT_FLOAT_EQ(tp::XL(a2, 19), 0.125f);
  EXPECT_EQ(tp::IDEPR(a2, 1), 1);
  const float w2 = tp::XL(a1, 26);
  // A third wave for atom 1: a row at its place; atom 2's wave stays its own.
  script::add_answers({"cell 189 1365 16 1 3", "cell 189 1368 3 3 0.0625", "ok"});
  sr::dialog_refpha_atoms(j);
  EXPECT_EQ(shown(189, 1368).grid->rows, 4);
  EXPECT_EQ(shown(189, 1368).grid->row_labels[3], "Atom #  2");
  EXPECT_FALSE(logged("Error Message"));
  save_and_reread();
  EXPECT_EQ(tp::nk(a1), 3);
  EXPECT_FLOAT_EQ(tp::XL(a1, 26), w2);
  EXPECT_FLOAT_EQ(tp::XL(a1, 34), 0.0625f);
  EXPECT_EQ(tp::nk(a2), 1);
  EXPECT_FLOAT_EQ(tp::XL(a2, 19), 0.125f);
  // Seven waves do not fit the atom's slots: refused, the model untouched.
  script::add_answers({"cell 189 1365 16 1 7", "ok", "ok", "cancel"});
  sr::dialog_refpha_atoms(j);
  EXPECT_TRUE(logged("Error Message"));
  EXPECT_EQ(tp::nk(a1), 3);
}

TEST_F(Magnetic, UndefinedCellKeepsTheDialogOpenAndTheModelAsItWas) {
  struct open_case {
    const char* file;
    int jbt, dialog;
  };
  for (const open_case& c : {open_case{"mag_job/true_bas.pcr", 1, 178}, open_case{"mag_job/true_j10.pcr", 10, 185},
                             open_case{"pcr/atom_kinds_single.pcr", 15, 189}}) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(open_copy(data(c.file)));
    const int j = phase_of([&](int jbt) { return std::abs(jbt) == c.jbt; });
    const int n = tp::NATOM(j);
    const std::vector<float> before = all_values();
    const std::string d = std::to_string(c.dialog);
    // One more atom left empty, and a changed coordinate of the first.
    script::add_answers({"answer " + d + " 1356 " + std::to_string(n + 1), "ok", "ok", "cancel"});
    sr::dialog_refpha_atoms(j);
    EXPECT_EQ(script::answers_left(), 0u);
    EXPECT_TRUE(logged("Some Cells are undefined"));
    EXPECT_EQ(tp::NATOM(j), n);
    EXPECT_TRUE(changes(before, all_values()).empty());
    script::clear_log();
    si::close_pcrfile();
  }
}

TEST_F(Magnetic, LayoutsByPhaseTypeAndDescription) {
  // Basis functions: the magnetic grid off, the third grid holds C1 to C9.
  ASSERT_TRUE(open_copy(data("mag_job/true_bas.pcr")));
  int j = phase_of([](int jbt) { return std::abs(jbt) == 1; });
  script::add_answers({"cancel"});
  sr::dialog_refpha_atoms(j);
  EXPECT_EQ(shown(178, 1358).state, 0);
  EXPECT_EQ(shown(178, 1397).text, "Basis Functions Coefficients");
  EXPECT_EQ(shown(178, 1272).grid->columns[12].label, "C7");
  si::close_pcrfile();
  // Spherical components: their headers; the betas with blank read-only columns.
  ASSERT_TRUE(open_copy(data("mag_job/true_sph.pcr")));
  j = phase_of([](int jbt) { return jbt == -1; });
  ASSERT_GT(j, 0);
  script::add_answers({"cancel"});
  sr::dialog_refpha_atoms(j);
  EXPECT_EQ(shown(178, 1358).grid->columns[0].label, "Re[M]");
  EXPECT_EQ(shown(178, 1358).grid->columns[10].label, "Im[The]");
  EXPECT_EQ(shown(178, 1272).grid->columns[0].label, "B11");
  EXPECT_EQ(shown(178, 1272).grid->cell(7, 1)->state, 2);
  si::close_pcrfile();
  // Kind 10: the lower grid shaped by the kinds present.
  ASSERT_TRUE(open_copy(data("mag_job/true_j10.pcr")));
  j = phase_of([](int jbt) { return std::abs(jbt) == 10; });
  tp::JBT(j) = -10;
  tp::ISYM(j) = -2;
  script::add_answers({"cell 185 1362 15 2 Form Factor", "cancel"});
  sr::dialog_refpha_atoms(j);
  EXPECT_EQ(shown(185, 1363).grid->columns[0].label, "C1");
  EXPECT_EQ(shown(185, 1364).grid->ncols(), 28);
  EXPECT_EQ(shown(185, 1364).grid->columns[26].label, "F14");
  EXPECT_EQ(shown(185, 1364).grid->row_labels[0], "Atom #2");
  script::add_answers({"cell 185 1362 15 2 Anisotropic", "cancel"});
  sr::dialog_refpha_atoms(j);
  EXPECT_EQ(shown(185, 1364).grid->ncols(), 14);
  EXPECT_EQ(shown(185, 1364).grid->columns[0].label, "B11");
  EXPECT_EQ(shown(185, 1364).grid->cell(13, 1)->state, 2);
  // Cancel stored nothing.
  EXPECT_EQ(tp::N_T(offset(j) + 2), 0);
}

TEST_F(Magnetic, MomentConeDialogOfAPhaseBuiltHere) {
  // No fixture holds a phase of |Jbt| 5: the first magnetic phase of a
  // fixture turned into one, its atoms given moment, phase and cone.
  ASSERT_TRUE(open_copy(data("mag_job/true_two.pcr")));
  const int j = phase_of([](int jbt) { return std::abs(jbt) == 1; });
  ASSERT_GT(j, 0);
  tp::JBT(j) = 5;
  const int a = offset(j) + 1;
  script::add_answers({"cell 183 1440 1 1 2.5", "cell 183 1440 2 1 1", "cell 183 1440 9 1 45", "button 1343", "ok"});
  sr::dialog_refpha_atoms(j);
  EXPECT_EQ(script::answers_left(), 0u);
  EXPECT_FALSE(logged("Error Message"));
  EXPECT_FLOAT_EQ(tp::XL(a, 6), 2.5f);
  EXPECT_FLOAT_EQ(tp::XL(a, 10), 45.0f);
  EXPECT_EQ(tp::A(a, 6), 0.0f);  // Fix All cleared the box ticked before
  // An empty cell keeps the dialog open and the model.
  script::add_answers({"answer 183 1356 " + std::to_string(tp::NATOM(j) + 1), "ok", "ok", "cancel"});
  sr::dialog_refpha_atoms(j);
  EXPECT_TRUE(logged("Some Cells are undefined"));
}

}  // namespace

namespace {

TEST(MagneticHelp, EveryHelpPageOfTheseDialogsExists) {
  std::vector<std::string> pages = scrivel::scrivel_refinement::magnetic_help_pages();
  for (const std::string& p : scrivel::scrivel_output::help_pages()) pages.push_back(p);
  for (const std::string& p : pages)
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(SCRIVEL_HTMAN_DIR) / p)) << p;
}

}  // namespace

namespace {

// The helpers of the first fixture, for the cases below.
struct MagneticKinds : Magnetic {
  int phase_with(int jbt) const {
    return phase_of([jbt](int j) { return std::abs(j) == jbt; });
  }
};

// "Biso -> BAniso" gives an atom no row in a lower grid when it is chosen,
// when the dialog opens on it and at OK; the atom's betas stay as they were.
TEST_F(MagneticKinds, BisoToBanisoHasNoLowerRowAndKeepsItsBetas) {
  struct kind_case {
    const char* file;
    int jbt, dialog, atoms, magnetic, lower;
  };
  for (const kind_case& c : {kind_case{"mag_job/true_j10.pcr", 10, 185, 1362, 1363, 1364},
                             kind_case{"pcr/atom_kinds_single.pcr", 15, 189, 1365, 1366, 1367}}) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(open_copy(std::string(TEST_DATA_DIR) + "/engine/" + c.file));
    const int j = phase_with(c.jbt);
    ASSERT_GT(j, 0);
    const int a1 = offset(j) + 1;
    std::vector<float> betas;
    for (int s = 13; s <= 18; ++s) betas.push_back(tp::XL(a1, s));
    const std::string d = std::to_string(c.dialog) + " " + std::to_string(c.atoms);
    script::add_answers({"cell " + d + " 15 1 Biso -> BAniso", "ok"});
    sr::dialog_refpha_atoms(j);
    EXPECT_EQ(script::answers_left(), 0u);
    EXPECT_FALSE(logged("Error Message"));
    EXPECT_EQ(tp::N_T(a1), 5);
    for (int g : {c.magnetic, c.lower}) {
      const auto f = shown(c.dialog, g);
      EXPECT_TRUE(f.state == 0 || f.grid->rows == 0 ||
                  std::find(f.grid->row_labels.begin(), f.grid->row_labels.end(), "Atom #1") == f.grid->row_labels.end())
          << g;
    }
    // Opened again on the stored kind: still no lower row; OK unchanged
    // keeps the file.
    const std::string before = saved_text();
    script::add_answers({"ok"});
    sr::dialog_refpha_atoms(j);
    EXPECT_EQ(shown(c.dialog, c.magnetic).state * shown(c.dialog, c.lower).state, 0);
    EXPECT_EQ(saved_text(), before);
    for (int s = 13; s <= 18; ++s) EXPECT_FLOAT_EQ(tp::XL(a1, s), betas[static_cast<size_t>(s - 13)]) << s;
    EXPECT_EQ(tp::N_T(a1), 5);
    si::close_pcrfile();
  }
}

// Dialog 178 with the six components: the refine buttons and the boxes
// reach the model at OK; Fix All clears every box of the three grids.
TEST_F(MagneticKinds, FourierComponentsRefineAndFixAll) {
  ASSERT_TRUE(open_copy(std::string(TEST_DATA_DIR) + "/engine/mag_job/true_two.pcr"));
  const int j = phase_with(1);
  ASSERT_GT(j, 0);
  ASSERT_NE(tp::ISYM(j), -2);
  const int a = offset(j) + 1;
  script::add_answers({"button 1269", "button 1509", "cell 178 1358 6 1 1", "cell 178 1358 14 1 1",
                       "cell 178 1272 4 1 1", "ok"});
  sr::dialog_refpha_atoms(j);
  EXPECT_EQ(script::answers_left(), 0u);
  for (int s : {1, 2, 3, 4, 8, 12, 14}) EXPECT_NE(tp::A(a, s), 0.0f) << s;
  EXPECT_EQ(tp::A(a, 5), 0.0f);
  // Fix All then Cancel: nothing changes; Fix All then OK: every box clear.
  script::add_answers({"button 1343", "cancel"});
  sr::dialog_refpha_atoms(j);
  EXPECT_NE(tp::A(a, 8), 0.0f);
  script::add_answers({"button 1343", "ok"});
  sr::dialog_refpha_atoms(j);
  EXPECT_FALSE(logged("Error Message"));
  for (int s = 1; s <= 15; ++s) EXPECT_EQ(tp::A(a, s), 0.0f) << s;
}

// A phase of more atoms than the grids hold opens no dialog: its OK would
// store 500 and drop the rest.
TEST_F(MagneticKinds, MoreAtomsThanTheGridsHoldAreRefused) {
  ASSERT_TRUE(open_copy(std::string(TEST_DATA_DIR) + "/engine/mag_job/true_j10.pcr"));
  const int j = phase_with(10);
  ASSERT_GT(j, 0);
  ASSERT_TRUE(tp::set_atom_count(j, 501));
  script::add_answers({"ok"});
  sr::dialog_refpha_atoms(j);
  EXPECT_EQ(script::answers_left(), 0u);
  EXPECT_TRUE(logged("has 501 atoms: this dialog shows at most 500"));
  EXPECT_FALSE(logged("dialog 185 "));
  EXPECT_EQ(tp::NATOM(j), 501);
}

// A count the count field cannot hold (more rows than the grids show, or
// fewer than none) is refused at OK: the atoms stay, the dialog stays open.
TEST_F(MagneticKinds, ACountTheFieldCannotHoldKeepsTheAtoms) {
  ASSERT_TRUE(open_copy(std::string(TEST_DATA_DIR) + "/engine/mag_job/true_j10.pcr"));
  const int j = phase_with(10);
  ASSERT_GT(j, 0);
  const int n = tp::NATOM(j);
  ASSERT_GT(n, 0);
  const std::string before = saved_text();
  for (const char* count : {"501", "-1"}) {
    SCOPED_TRACE(count);
    script::clear_log();
    script::add_answers({std::string("answer 185 1356 ") + count, "ok", "ok", "cancel"});
    sr::dialog_refpha_atoms(j);
    EXPECT_EQ(script::answers_left(), 0u);
    EXPECT_TRUE(logged("The number of atoms is 0 to 500"));
    EXPECT_EQ(tp::NATOM(j), n);
    EXPECT_EQ(saved_text(), before);
  }
}

}  // namespace
