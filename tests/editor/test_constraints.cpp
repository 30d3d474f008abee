// The Constraints dialog: the relation lists built from the refinement
// codes, New, Add, Modify and Delete on them through the dialog, and what
// the engine reads back from the saved file.
#include <cmath>
#include <fstream>
#include <set>

#include "dialogs_support.h"
#include "editor/scrivel_codewords.h"
#include "editor/scrivel_constraints.h"
#include "engine/afpd_par.h"
#include "engine/zv_codes.h"
#include "engine/zv_names.h"

namespace {

using namespace dialogs_test;
namespace tc = engine::tessival_codes;
namespace nm = engine::tessival_names_mod;
namespace cw = scrivel::scrivel_codewords;
namespace sc = scrivel::scrivel_constraints;

// A job of one pattern and one phase in P 1 whose atoms have the codes
// given (X, Y, Z, Biso, Occ of each atom).
std::string job_text(const std::vector<std::array<const char*, 5>>& atoms) {
  // The fixed text holds one job whose own codes are zero; the atoms' codes come from the caller
  // alone. A code packs a parameter number n and a factor f as 10n + |f| with the sign of f, so
  // 21.00 is number 2 with factor 1 and 10.50 is number 1 with factor 0.5.
  std::string t =
      "COMM Constraint relations between atoms\n"
      "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
      "   0   7   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   1\n"
      "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
      "   0   0   1   0   1   0   0   0   0   3  10   1   1   0   0   0   0\n"
      "!\n"
      "! lambda1 Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz ->Patt# 1\n"
      " 1.540510 1.540510  0.0000   60.000  8.0000  0.0000  0.0000   30.00    0.0000\n"
      "!\n"
      "!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0\n"
      " 10  0.10  1.00  1.00  1.00  1.00     20.0000   0.020000   100.0000   0.000   0.000\n"
      "!\n"
      "!\n"
      "       0    !Number of refined parameters\n"
      "!\n"
      "!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# 1\n"
      "  0.00000   0.00  0.00000   0.00  0.00000   0.00 0.000000    0.00   0\n"
      "!   Background coefficients/codes  for Pattern#  1\n"
      " 0.25000E+02 0.00000E+00 0.00000E+00 0.00000E+00 0.00000E+00 0.00000E+00\n"
      "       0.000       0.000       0.000       0.000       0.000       0.000\n"
      "!-------------------------------------------------------------------------------\n"
      "!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00\n"
      "!-------------------------------------------------------------------------------\n"
      "Triclinic test phase\n"
      "!\n"
      "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n";
  char line[200];
  // The first field is the atom count, so it has to agree with the number of atom and code line
  // pairs the loop below appends.
  std::snprintf(line, sizeof line, "%4d   0   0 0.0 0.0 1.0   0   0   0   0   0          0.000   0   7   0\n",
                static_cast<int>(atoms.size()));
  t += line;
  t += "!\nP 1                      <--Space group symbol\n";
  t += "!Atom Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n";
  for (size_t a = 0; a < atoms.size(); ++a) {
    // The index keeps labels and positions apart: a = 0 gives C1 at 0.00100, 0.00200, 0.00300 and
    // a = 1 gives C2 at 0.01100, 0.01200, 0.01300. Five digits hold up to a = 99.
    std::snprintf(line, sizeof line, "C%-3d C        0.%05d  0.%05d  0.%05d  0.50000   1.00000   0   0   0    0\n",
                  static_cast<int>(a + 1), static_cast<int>(1000 * a + 100), static_cast<int>(1000 * a + 200),
                  static_cast<int>(1000 * a + 300));
    t += line;
    std::snprintf(line, sizeof line, "             %8s %8s %8s %8s %8s\n", atoms[a][0], atoms[a][1], atoms[a][2],
                  atoms[a][3], atoms[a][4]);
    t += line;
  }
  t +=
      "!-------> Profile Parameters for Pattern #  1\n"
      "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model\n"
      " 0.10000E-01   0.00000   0.00000   0.00000   0.00000   0.00000       0\n"
      "     0.00000     0.000     0.000     0.000     0.000     0.000\n"
      "!       U         V          W           X           Y        GauSiz   LorSiz Size-Model\n"
      "   0.010000  -0.005000   0.003000   0.000000   0.020000   0.000000   0.000000    0\n"
      "      0.000      0.000      0.000      0.000      0.000      0.000      0.000\n"
      "!     a          b         c        alpha      beta       gamma      #Cell Info\n"
      "   4.360000   5.360000   6.360000  80.000000  85.000000  95.000000\n"
      "    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000\n"
      "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L\n"
      "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n"
      "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n";
  return t;
}

// Tests write a job, queue the answers, run the dialog to its end, and then look at the codes in
// the model, the relation lists or the saved text.
struct Constraints : Dialogs {
  // Writes the job into the scratch folder and reads it.
  bool open_job(const std::string& text) {
    const fs::path src = dir.path() / "src" / "job.pcr";
    fs::create_directories(src.parent_path());
    std::ofstream(src) << text;
    return open_copy(src);
  }
  // The name of slot s (1 X, 2 Y, ...) of atom a of phase 1.
  static std::string atom_name(int a, int s) { return cw::position_name(cw::group::xl, a, s, 1); }
  // The lists as the dialog builds them on opening.
  static void build_lists() {
    // A failed ASSERT here leaves this helper, not the test that called it.
    ASSERT_TRUE(sc::rederive_codes());
    nm::get_nampar(tc::Maximum_Lcode);
    // One entry per parameter number, hence sized after the codes have been derived again and
    // before the four groups are listed.
    sc::done_par.assign(static_cast<size_t>(tc::Maximum_Lcode), 0);
    for (const char* k : {"glb", "xl", "par", "nvk"}) sc::get_list_ph(k);
  }
  // The answers of dialog 246: the name, and the factor when given.
  static std::vector<std::string> choose(const std::string& name, const std::string& factor = {}) {
    // The name goes in without its padding. With an empty factor no answer is queued for field
    // 1444, so the dialog keeps what it shows there.
    std::vector<std::string> s = {"answer 246 1046 " + crystlib::trim(name)};
    if (!factor.empty()) s.push_back("answer 246 1444 " + factor);
    s.push_back("ok");
    return s;
  }
  // The answers are queued first because info_constraints runs until the dialog is closed. One
  // left over means the script and the dialog fell out of step, for example when an expected
  // message did not come.
  static void run(const std::vector<std::string>& answers) {
    script::add_answers(answers);
    sc::info_constraints();
    EXPECT_EQ(script::answers_left(), 0u);
  }
};

// Six numbers, 1 to 6, each used once: X and Y of three atoms, with nothing shared at the start.
const std::vector<std::array<const char*, 5>> separate = {
    {"11.00", "21.00", "0.00", "0.00", "0.00"}, {"31.00", "41.00", "0.00", "0.00", "0.00"},
    {"51.00", "61.00", "0.00", "0.00", "0.00"}};

TEST_F(Constraints, NewThenAddLinksTheSecondCodeWithItsFactor) {
  for (const char* factor : {"0.5", "-1.0"}) {
    ASSERT_TRUE(open_job(job_text(separate)));
    build_lists();
    // A relation needs a number carried by at least two codes, so these lists start empty.
    EXPECT_EQ(sc::ListConstr_XL.count() + sc::ListConstr_GLB.count() + sc::ListConstr_PAR.count(), 0);
    const int p = tc::code_number(tp::A(1, 1));
    ASSERT_GT(p, 0);
    // Button 1449 makes a new relation, whose parent is picked in dialog 246. It becomes item 1 of
    // list 1448, which is selected before button 1454 adds the second code to it.
    std::vector<std::string> s = {"tab 129 1443 285", "button 1449"};
    for (const auto& x : choose(atom_name(1, 1))) s.push_back(x);
    s.insert(s.end(), {"answer 285 1448 1", "button 1454"});
    for (const auto& x : choose(atom_name(2, 2), factor)) s.push_back(x);
    s.push_back("cancel");  // the codes stay changed; no renumbering
    run(s);
    const float f = static_cast<float>(std::atof(factor));
    EXPECT_EQ(tp::A(2, 2), tc::make_code(p, f)) << factor;
    // The packing written out by hand as a check on make_code: with p = 1, the factor 0.5 gives
    // 10.5 and the factor -1 gives -11.
    EXPECT_EQ(tp::A(2, 2), f > 0 ? 10.0f * p + 0.5f : -(10.0f * p + 1.0f)) << factor;
    // Saved and read back: the engine decodes one parameter for both.
    save_and_reread();
    tc::mod_codes();
    EXPECT_EQ(tc::code_number(tp::A(1, 1)), tc::code_number(tp::A(2, 2)));
    // Six numbers went in and Y of atom 2 gave up its own, which leaves five.
    EXPECT_EQ(tc::Maximum_Lcode, 5);
    EXPECT_FLOAT_EQ(tc::code_multiplier(tp::A(1, 1), tc::code_number(tp::A(1, 1))), 1.0f);
    // The sign of the factor has to survive the file as well, since it is stored as the sign of
    // the whole code.
    EXPECT_FLOAT_EQ(tc::code_multiplier(tp::A(2, 2), tc::code_number(tp::A(2, 2))), f);
    si::close_pcrfile();
  }
}

// The last step of the manual's first refinement of the rutile template: the
// boxes of x and y of O and of the two B ticked and saved (one number each
// in this hand-numbered job), then New Constraint Relation on the X of O and
// Add Constraint on its Y with the factor 1, and OK: x and y carry one number
// with the multiplier 1, and OK's renumbering closes the gap, so that the
// count is the highest number and every number below it is used.
TEST_F(Constraints, TheManualsFirstRefinementTiesYOfOxygenToItsX) {
  ASSERT_TRUE(open_copy(fs::path(EXAMPLES_DIR) / "rutile_xy" / "rutile.pcr"));
  // A code of 1.0 means refined but not yet numbered: its number is 0 and its factor 1. Saving and
  // reading back gives these four their numbers.
  for (float* code : {&tp::A(2, 1), &tp::A(2, 2), &tp::A(1, 4), &tp::A(2, 4)}) *code = 1.0f;
  save_and_reread();
  // X and Y must start with different numbers, or the link made below would already exist and be
  // refused.
  ASSERT_NE(tc::code_number(tp::A(2, 1)), tc::code_number(tp::A(2, 2))) << saved_text();
  std::vector<std::string> s = {"tab 129 1443 285", "button 1449"};
  for (const auto& x : choose(atom_name(2, 1))) s.push_back(x);
  s.insert(s.end(), {"answer 285 1448 1", "button 1454"});
  for (const auto& x : choose(atom_name(2, 2), "1.0")) s.push_back(x);
  s.push_back("ok");
  run(s);
  save_and_reread();
  const int x = tc::code_number(tp::A(2, 1));
  EXPECT_GT(x, 0);
  EXPECT_EQ(tc::code_number(tp::A(2, 2)), x);
  EXPECT_FLOAT_EQ(tc::code_multiplier(tp::A(2, 2), x), 1.0f);
  // Collects the numbers in use over the global, atom and profile codes. Fixed codes decode to
  // number 0, which is taken out before the comparison.
  std::set<int> used;
  cw::walk_group(cw::group::glb, [&](float& c, int, int, int) { used.insert(tc::code_number(c)); });
  cw::walk_group(cw::group::xl, [&](float& c, int, int, int) { used.insert(tc::code_number(c)); });
  cw::walk_group(cw::group::par, [&](float& c, int, int, int) { used.insert(tc::code_number(c)); });
  used.erase(0);
  // Comparing the whole set finds a gap as well as a wrong highest number: a leftover hole at 5,
  // say, would give 1 to 4 and 6 to 9.
  EXPECT_EQ(used, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8})) << saved_text();
  EXPECT_NE(saved_text().find("       8    !Number of refined parameters"), std::string::npos) << saved_text();
  si::close_pcrfile();
}

TEST_F(Constraints, AddRefusesLargeFactorsSelfLinksAndDoubleLinks) {
  // X of atom 1 and X of atom 2 share a number: one relation with one child.
  ASSERT_TRUE(open_job(job_text({{"11.00", "21.00", "0.00", "0.00", "0.00"},
                                 {"10.50", "0.00", "0.00", "0.00", "0.00"},
                                 {"31.00", "0.00", "0.00", "0.00", "0.00"}})));
  const std::string before = saved_text();
  struct refusal {
    std::string name, factor, message;
  };
  // A factor of 10 cannot be packed: 10 on number 4 gives 50, which reads back as number 5 with
  // factor 0. The other two cases choose the parent itself and a child it already has.
  const refusal cases[] = {{atom_name(3, 1), "10.0", "smaller than 10"},
                           {atom_name(1, 1), "1.0", "linked to itself"},
                           {atom_name(2, 1), "1.0", "already linked"}};
  for (const refusal& c : cases) {
    // Without this, a message logged by the case before would satisfy the check below.
    script::clear_log();
    std::vector<std::string> s = {"tab 129 1443 285", "answer 285 1448 1", "button 1454"};
    for (const auto& x : choose(c.name, c.factor)) s.push_back(x);
    s.insert(s.end(), {"ok", "cancel", "cancel"});  // the message, dialog 246, the dialog
    run(s);
    EXPECT_TRUE(logged("message_box")) << c.message;
    EXPECT_EQ(saved_text(), before) << c.message;
  }
  // No item selected: no parent.
  script::clear_log();
  // Here "ok" answers the message and "cancel" the Constraints dialog. Dialog 246 gets no answer,
  // as without a parent it is not reached.
  run({"tab 129 1443 285", "button 1454", "ok", "cancel"});
  EXPECT_TRUE(logged("message_box"));
  EXPECT_EQ(saved_text(), before);
}

TEST_F(Constraints, DeletingAParentLeavesItsChildrenRelatedAmongThemselves) {
  // X of atoms 1 to 3 and Y of atom 1 share one number.
  ASSERT_TRUE(open_job(job_text({{"11.00", "11.00", "0.00", "0.00", "0.00"},
                                 {"11.00", "0.00", "0.00", "0.00", "0.00"},
                                 {"11.00", "21.00", "0.00", "0.00", "0.00"}})));
  build_lists();
  ASSERT_EQ(sc::ListConstr_XL.count(), 1);
  // Four codes carry the number; the first one met, X of atom 1, is the parent and the other three
  // are its children.
  EXPECT_EQ(sc::ListConstr_XL.rec[0].NumH, 3);
  EXPECT_EQ(crystlib::trim(sc::ListConstr_XL.rec[0].NamePadre.substr(0, 20)), crystlib::trim(atom_name(1, 1)));
  // The record text has fixed columns: the name in the first 20 characters, the factor from offset
  // 29 on.
  EXPECT_EQ(sc::ListConstr_XL.rec[0].NamePadre.substr(29), "Factor:      1.0000");
  run({"tab 129 1443 285", "answer 285 1448 1", "button 1455", "ok"});
  // The deleted parent stays refined with factor 1, under a number of its own, as the last check
  // on this job shows.
  EXPECT_EQ(tc::code_multiplier(tp::A(1, 1), tc::code_number(tp::A(1, 1))), 1.0f);
  build_lists();
  ASSERT_EQ(sc::ListConstr_XL.count(), 1);
  // This reference points into the list, so it must not be used after the next build_lists.
  const sc::Constr_Type& r = sc::ListConstr_XL.rec[0];
  // Y of atom 1, the first child, has moved up to be the parent of the two that remain.
  EXPECT_EQ(crystlib::trim(r.NamePadre.substr(0, 20)), crystlib::trim(atom_name(1, 2)));
  ASSERT_EQ(r.NumH, 2);
  EXPECT_EQ(crystlib::trim(r.NameHijo[0].substr(0, 20)), crystlib::trim(atom_name(2, 1)));
  EXPECT_EQ(crystlib::trim(r.NameHijo[1].substr(0, 20)), crystlib::trim(atom_name(3, 1)));
  EXPECT_NE(tc::code_number(tp::A(1, 1)), tc::code_number(tp::A(2, 1)));
  // Deleting the only child of a relation removes the relation; the parent
  // keeps its code.
  ASSERT_TRUE(open_job(job_text({{"11.00", "0.00", "0.00", "0.00", "0.00"},
                                 {"10.50", "0.00", "0.00", "0.00", "0.00"},
                                 {"21.00", "0.00", "0.00", "0.00", "0.00"}})));
  build_lists();
  ASSERT_EQ(sc::ListConstr_XL.count(), 1);
  const float parent_code = tp::A(1, 1);
  // Item 1001 is parent 1 times the stride 1000 plus child 1; a bare 1 would select the parent.
  run({"tab 129 1443 285", "answer 285 1448 1001", "button 1455", "ok"});
  EXPECT_EQ(tp::A(1, 1), parent_code);
  build_lists();
  EXPECT_EQ(sc::ListConstr_XL.count(), 0);
}

TEST_F(Constraints, ModifyChangesTheFactorAndTheShownText) {
  ASSERT_TRUE(open_job(job_text({{"11.00", "0.00", "0.00", "0.00", "0.00"},
                                 {"10.50", "0.00", "0.00", "0.00", "0.00"},
                                 {"21.00", "0.00", "0.00", "0.00", "0.00"}})));
  const int p = tc::code_number(tp::A(1, 1));
  // Button 1453 opens dialog 246 for the selected child. Its factor alone is answered, so the name
  // stays, and the changed code outlives the cancel that follows.
  run({"tab 129 1443 285", "answer 285 1448 1001", "button 1453", "answer 246 1444 0.25", "ok", "cancel"});
  EXPECT_EQ(tp::A(2, 1), tc::make_code(p, 0.25f));
  const auto tree = shown(285, 1448).tree;
  bool found = false;
  // The spaces are part of the match, so a change in the width of the number breaks it. If the
  // tree has no item 1001, found stays false.
  for (const auto& n : tree)
    if (n.id == 1001) found = n.text.find("Factor:       0.2500") != std::string::npos;
  EXPECT_TRUE(found);
  // Add with a child selected links to the child's parent.
  std::vector<std::string> s = {"tab 129 1443 285", "answer 285 1448 1001", "button 1454"};
  for (const auto& x : choose(atom_name(3, 1), "2.0")) s.push_back(x);
  s.push_back("cancel");
  run(s);
  // The selected item was a child, yet the new code takes the parent's number p with its own
  // factor: for p = 1 that is 12.
  EXPECT_EQ(tp::A(3, 1), tc::make_code(p, 2.0f));
}

TEST_F(Constraints, ListRemovalsMoveAndRenumber) {
  auto make = [](int parents, int children) {
    sc::constr_list l;
    for (int i = 1; i <= parents; ++i) {
      sc::Constr_Type r;
      r.NamePadre = "P" + std::to_string(i);
      for (int j = 1; j <= children; ++j) r.NameHijo.push_back("C" + std::to_string(i) + std::to_string(j));
      r.NumH = children;
      l.rec.push_back(r);
    }
    // The records are built without item numbers; renumber fills in Id_Padre and Id_Hijo and
    // settles the stride.
    sc::renumber(l);
    return l;
  };
  struct removal {
    int parents, children, parent, child;
    std::vector<std::string> names;  // parent: children, per parent left
    std::vector<std::vector<int>> ids;
  };
  // In the first case C13 moves from 1003 to 1002. In the second P2 loses its only child and goes
  // too, so P3 becomes item 2 and its child 2001. In the third, child 0 asks for the whole of P2
  // to be removed.
  const removal cases[] = {
      {1, 3, 1, 2, {"P1:C11,C13"}, {{1, 1001, 1002}}},
      {3, 1, 2, 1, {"P1:C11", "P3:C31"}, {{1, 1001}, {2, 2001}}},
      {3, 2, 2, 0, {"P1:C11,C12", "P3:C31,C32"}, {{1, 1001, 1002}, {2, 2001, 2002}}},
  };
  for (const removal& c : cases) {
    sc::constr_list l = make(c.parents, c.children);
    if (c.child) sc::del_listhijo(c.parent, c.child, l);
    else sc::del_listpadre(c.parent, l);
    // This has to stop the test on a mismatch, because the loop below uses the same index for the
    // expected names and ids.
    ASSERT_EQ(l.count(), static_cast<int>(c.names.size()));
    for (int i = 0; i < l.count(); ++i) {
      const sc::Constr_Type& r = l.rec[static_cast<size_t>(i)];
      std::string got = r.NamePadre + ":";
      std::vector<int> ids = {r.Id_Padre};
      for (int j = 0; j < r.NumH; ++j) {
        got += (j ? "," : "") + r.NameHijo[static_cast<size_t>(j)];
        ids.push_back(r.Id_Hijo[static_cast<size_t>(j)]);
      }
      EXPECT_EQ(got, c.names[static_cast<size_t>(i)]);
      EXPECT_EQ(ids, c.ids[static_cast<size_t>(i)]);
    }
  }
  // Item numbers stay apart beyond 999 children.
  sc::constr_list big = make(2, 1200);
  // With 1200 children a stride of 1000 would let items of neighbouring parents collide: child
  // 1105 of parent 1 and child 105 of parent 2 would both be 2105.
  EXPECT_EQ(big.stride, 10000);
  int parent = 0, child = 0;
  sc::split_item(big, 2 * 10000 + 1105, parent, child);
  EXPECT_EQ(parent, 2);
  EXPECT_EQ(child, 1105);
  // A number below the stride is a parent, reported as child 0.
  sc::split_item(big, 2, parent, child);
  EXPECT_EQ(parent, 2);
  EXPECT_EQ(child, 0);
}

TEST_F(Constraints, ANumberSharedByMoreThanFiftyCodesIsListed) {
  // Eleven atoms with five codes each make 55 codes on number 1: one parent and 54 children, the
  // last of them item 1000 + 54.
  std::vector<std::array<const char*, 5>> atoms(11, {"11.00", "11.00", "11.00", "11.00", "11.00"});
  ASSERT_TRUE(open_job(job_text(atoms)));
  build_lists();
  ASSERT_EQ(sc::ListConstr_XL.count(), 1);
  EXPECT_EQ(sc::ListConstr_XL.rec[0].NumH, 54);
  EXPECT_EQ(sc::ListConstr_XL.rec[0].Id_Hijo[53], 1054);
}

}  // namespace
