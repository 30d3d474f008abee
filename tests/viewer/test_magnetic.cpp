// The magnetic phase, the magnetic atoms with their moments drawn as arrows,
// and the moment listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "crystlib/otl_symmetry.h"
#include "crystlib/otl_symmetry_build.h"
#include "scene_fixture.h"
#include "viewer/wotgl_matom_tree.h"

using namespace viewer;
using namespace viewer::wotgl_matom_tree;
using crystlib::vec3f;
namespace mx = viewer::wotgl_metrix;

namespace {

// Each test defines a magnetic phase (lattice, propagation vectors, symmetry operators with their
// magnetic operators), pushes atoms built from moment terms, and checks one of three results: the
// moment of a term at one copy, the recorded OpenGL calls, or the lines of the listing and of the
// written block. The phase comes first, because push_matom works out an atom's copies and moments
// from it. Phase, atom list, main display list, cell and box are state shared by the whole viewer,
// so a test that draws a second scene calls reset() between the two.
class Magnetic : public Scene {
 protected:
  // A phase of one lattice, propagation vectors and operators with one magnetic operator each.
  static void phase(const std::string& lattice, const std::vector<vec3f>& k,
                    const std::vector<std::pair<std::string, std::string>>& ops) {
    std::vector<std::string> xs;
    std::vector<std::vector<std::string>> ms;
    for (const auto& [x, m] : ops) {
      xs.push_back(x);
      ms.push_back({m});
    }
    // The counts come from the lists themselves, and the final 1 is the number of magnetic
    // operators per symmetry operator. A test that needs counts smaller than its lists calls
    // define_magnetic_phase directly.
    define_magnetic_phase(lattice, k, xs, ms, static_cast<int>(k.size()), static_cast<int>(xs.size()), 1);
  }
  // ik and isym count from 1: with a single vector defined, ik = 2 names none. The phase is a
  // fraction of a full turn, so 0.25 stands for a quarter turn.
  static term_input term(int ik, int isym, vec3f re, vec3f im = {0, 0, 0}, float phase = 0) {
    term_input t;
    t.ik = ik;
    t.isym = isym;
    // vec3f takes indices 1 to 3 while Skj is indexed from 0, hence the a + 1.
    for (int a = 0; a < 3; ++a) t.Skj[a] = {re(a + 1), im(a + 1)};
    t.phase = phase;
    t.color = {1, 0, 0, 1};
    return t;
  }
};

// A term without a moment gives an empty optional. ASSERT_TRUE then returns from this helper
// before the value is dereferenced, and the calling test goes on with its next line.
void expect_v(const std::optional<vec3f>& v, const vec3f& want) {
  ASSERT_TRUE(v);
  for (int a = 1; a <= 3; ++a) EXPECT_NEAR((*v)(a), want(a), 1e-5) << a;
}

TEST_F(Magnetic, PhaseAndPropagationVectors) {
  erase_magnetic_phase();  // nothing defined: nothing happens
  EXPECT_FALSE(current_k_list);
  append_k_vector({0.5f, 0, 0});
  ASSERT_EQ(current_k_list->size(), 1u);
  // Erasing the last vector leaves a list that is present and empty, which differs from the absent
  // list of a scene without a phase.
  erase_k_vector(1);
  ASSERT_TRUE(current_k_list);
  EXPECT_TRUE(current_k_list->empty());
  append_k_vector({0, 0.5f, 0});
  EXPECT_EQ(current_k_list->size(), 1u);

  const std::string long_op = "x,y,z" + std::string(75, ' ') + "TAIL";  // 84 characters
  // The counts 3, 2, 2 decide what is stored, not the lengths of the lists: the fourth vector (9,
  // 9, 9) and the third magnetic operator of the first row are dropped, while the second row, one
  // operator short, is filled up with an empty text. Of the lattice text the first letter is kept.
  define_magnetic_phase("Ixyz", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {9, 9, 9}}, {long_op, "-x,-y,-z"},
                        {{"MSYM u,v,w,0", "MSYM -u,v,w,0", "unused"}, {"MSYM -u,-v,-w,0"}}, 3, 2, 2);
  EXPECT_EQ(*current_magnetic_lattice, "I");
  ASSERT_EQ(current_k_list->size(), 3u);
  EXPECT_EQ((*current_xsym_list)[0], "x,y,z");  // cut at 80, no trailing blanks
  EXPECT_EQ((*current_msym_list)[0], (std::vector<std::string>{"MSYM u,v,w,0", "MSYM -u,v,w,0"}));
  EXPECT_EQ((*current_msym_list)[1], (std::vector<std::string>{"MSYM -u,-v,-w,0", ""}));
  erase_k_vector(2);
  ASSERT_EQ(current_k_list->size(), 2u);
  EXPECT_FLOAT_EQ((*current_k_list)[1](3), 1.0f);  // the third is now the second
  // Vectors are numbered from 1 and two are left, so 0 and 3 are out of range and change nothing;
  // the checks after the valid change of vector 2 would show a 5 otherwise.
  modify_k_vector(0, {5, 5, 5});
  modify_k_vector(3, {5, 5, 5});
  modify_k_vector(2, {0, 0, 0.5f});
  EXPECT_FLOAT_EQ((*current_k_list)[1](3), 0.5f);
  EXPECT_FLOAT_EQ((*current_k_list)[0](1), 1.0f);
  define_magnetic_phase("P", {}, {}, {}, 0, 0, 0);  // replaces every part; k list present and empty
  EXPECT_TRUE(current_k_list && current_k_list->empty());
  EXPECT_TRUE(current_xsym_list->empty());
  erase_magnetic_phase();
  EXPECT_FALSE(current_magnetic_lattice || current_k_list || current_xsym_list || current_msym_list);
}

// The library's space-group builder takes no bare lattice letter; the
// centrings come from its lattice table.
TEST_F(Magnetic, CentringsOfEachLatticeLetter) {
  crystlib::crystallographic_symmetry::group_symmetry_type g;
  crystlib::crystallographic_symmetry::set_spacegroup("I", g);
  EXPECT_TRUE(crystlib::crystallographic_symmetry::Err_Symm);
  // The refused letter leaves the library's error flag set, and the flag is global. It is cleared
  // here so that the phases defined below do not start with it.
  crystlib::crystallographic_symmetry::init_err_symm();
  const std::vector<std::pair<std::string, std::vector<vec3f>>> rows = {
      {"P", {{0, 0, 0}}},
      {"A", {{0, 0, 0}, {0, 0.5f, 0.5f}}},
      {"B", {{0, 0, 0}, {0.5f, 0, 0.5f}}},
      {"C", {{0, 0, 0}, {0.5f, 0.5f, 0}}},
      {"I", {{0, 0, 0}, {0.5f, 0.5f, 0.5f}}},
      {"R", {{0, 0, 0}, {2 / 3.0f, 1 / 3.0f, 1 / 3.0f}, {1 / 3.0f, 2 / 3.0f, 2 / 3.0f}}},
      {"F", {{0, 0, 0}, {0, 0.5f, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0.5f, 0}}},
      {"X", {{0, 0, 0}}},
      {" ", {{0, 0, 0}}}};
  for (const auto& [letter, want] : rows) {
    SCOPED_TRACE(letter);
    // Both the atoms and the phase of the row before must go, since each row looks at the last
    // atom and expects its copies to come from its own letter.
    reset();
    phase(letter, {{0, 0, 0}}, {{"x,y,z", "u,v,w,0"}});
    push_matom("Fe1", "Fe", {0.1f, 0.1f, 0.1f}, {term(1, 1, {1, 0, 0})}, 1, false, false);
    const auto& eq = matom_list.back().xf_eq;
    ASSERT_EQ(eq.size(), want.size());
    EXPECT_NEAR(eq[0](1), 0.1f, 1e-6);  // the origin first, the others in the table's order
    // The order after the first copy is left open here: each wanted centring has to appear
    // somewhere, and the equal sizes checked above rule out extra copies.
    for (const vec3f& w : want)
      EXPECT_TRUE(std::any_of(eq.begin(), eq.end(), [&](const vec3f& e) {
        // The atom sits at 0.1 on each axis, so a centring of 2/3 is expected at 0.7667. The three
        // differences are summed, so one bound covers the whole position.
        return std::fabs(e(1) - std::fmod(w(1) + 0.1f, 1.0f)) + std::fabs(e(2) - std::fmod(w(2) + 0.1f, 1.0f)) +
                   std::fabs(e(3) - std::fmod(w(3) + 0.1f, 1.0f)) < 1e-5f;
      })) << w(1) << " " << w(2) << " " << w(3);
  }
}

TEST_F(Magnetic, CentredCopyReversedByThePropagationVector) {
  phase("I", {{0, 0, 1}}, {{"x,y,z", "MSYM u,v,w,0.0"}});
  push_matom("Mn1", "Mn", {0, 0, 0}, {term(1, 1, {1, 0, 0})}, 1, false, false);
  const auto& a = matom_list.back();
  ASSERT_EQ(a.xf_eq.size(), 2u);
  expect_v(term_moment(a.moment[0], 0, {0, 0, 0}), {1, 0, 0});
  expect_v(term_moment(a.moment[0], 1, {0, 0, 0}), {-1, 0, 0});
  // A whole translation along c turns the moment by k.t = 1: unchanged.
  expect_v(term_moment(a.moment[0], 1, {0, 0, 1}), {-1, 0, 0});
  // The term's phase (a quarter turn) on a complex component.
  reset();
  phase("P", {{0.5f, 0, 0}}, {{"x,y,z", "MSYM u,v,w,0.0"}, {"-x,y,-z+1/2", "MSYM -u,v,-w,0.5"}});
  push_matom("Fe1", "Fe", {0.1f, 0.2f, 0.3f}, {term(1, 1, {1, 0, 0}, {0, 1, 0}, 0.25f)}, 1, false, false);
  const auto& b = matom_list.back();
  ASSERT_EQ(b.xf_eq.size(), 2u);
  // (1, i, 0) exp(-i pi/2) = (-i, 1, 0): real part (0, 1, 0).
  expect_v(term_moment(b.moment[0], 0, {0, 0, 0}), {0, 1, 0});
  // t = (1, 0, 0): exp(-i pi) more.
  expect_v(term_moment(b.moment[0], 0, {1, 0, 0}), {0, -1, 0});
  // Second copy: (-x, y, -z + 1/2) = (-0.1, 0.2, 0.2), reduced by T = (1, 0, 0),
  // the operator (-u, v, -w) with its half turn, and exp(-2 pi i k.T) = -1.
  EXPECT_NEAR(b.xf_eq[1](1), 0.9f, 1e-6);
  // Traced: (1, i, 0) becomes (-1, i, 0) under the operator, (i, 1, 0) after the term's quarter
  // turn, (-i, -1, 0) after the operator's half turn and (i, 1, 0) after the factor -1 of T. The
  // real part is (0, 1, 0); leaving out either of the last two steps would reverse it.
  expect_v(term_moment(b.moment[0], 1, {0, 0, 0}), {0, 1, 0});
}

TEST_F(Magnetic, ArrowsOnEveryCopyInsideTheBox) {
  mx::define_cell({4, 4, 4}, {90, 90, 90});
  phase("P", {{0, 0, 0}}, {{"x,y,z", "MSYM u,v,w,0.0"}});
  // The arrow length is the scale times the moment: 1.5 * 2 gives the 3 in glScalef below.
  push_matom("Fe1", "Fe", {0, 0, 0}, {term(1, 1, {2, 0, 0})}, 1.5f, false, false);
  const auto& a = matom_list.back();
  // Box 0..1: translations -1..2 tried; the eight corners drawn.
  EXPECT_EQ(count(a.list_id, "glCallList"), 8);
  const auto& l = platform::gl::recorded_list(a.list_id);
  // The outer push and pop hold the translation to one copy, the inner pair the turn and the
  // stretch of one arrow. The first copy recorded is the one at the origin, because translations
  // of -1 fall outside the box.
  const std::vector<std::string> first = {"glPushMatrix",     "glTranslatef 0 0 0",
                                          "glPushMatrix",     "glRotatef 0 0 0 1",
                                          "glRotatef -0 0 1 0",
                                          "glScalef 3 1 1",   "glMaterialfv GL_FRONT_AND_BACK GL_AMBIENT_AND_DIFFUSE 1 0 0 1",
                                          "glCallList " + std::to_string(wotgl_objects_definition::moment_definition),
                                          "glPopMatrix",      "glPopMatrix"};
  ASSERT_GE(l.size(), first.size());
  EXPECT_EQ(std::vector<std::string>(l.begin(), l.begin() + static_cast<long>(first.size())), first);
  EXPECT_EQ(platform::gl::recorded_list(*main_matom_list),
            (std::vector<std::string>{"glCallList " + std::to_string(a.list_id)}));

  // Two opposite terms: two arrows per copy, none with GROUP; a term too short draws none.
  push_matom("Fe2", "Fe", {0.5f, 0.5f, 0.5f}, {term(1, 1, {1, 0, 0}), term(1, 1, {-1, 0, 0})}, 1, false, false);
  // GROUP adds the terms before drawing: (1, 0, 0) and (-1, 0, 0) sum to nothing, so no arrow is
  // called, yet the copy's translation is still recorded once.
  push_matom("Fe3", "Fe", {0.5f, 0.5f, 0.5f}, {term(1, 1, {1, 0, 0}), term(1, 1, {-1, 0, 0})}, 1, false, true);
  push_matom("Fe4", "Fe", {0.5f, 0.5f, 0.5f}, {term(1, 1, {0.00001f, 0, 0})}, 1, false, false);
  EXPECT_EQ(count(matom_list[1].list_id, "glCallList"), 2);
  EXPECT_EQ(count(matom_list[2].list_id, "glCallList"), 0);
  EXPECT_EQ(count(matom_list[2].list_id, "glTranslatef"), 1);
  EXPECT_EQ(count(matom_list[3].list_id, "glCallList"), 0);

  // Terms naming no vector or no operator set, and refused operators.
  push_matom("Fe5", "Fe", {0.5f, 0.5f, 0.5f}, {term(2, 1, {1, 0, 0}), term(1, 2, {1, 0, 0}), term(1, 1, {1, 0, 0})},
             1, false, false);
  // Only one vector and one operator are defined, so the first two terms point past the lists and
  // are passed over; the third still gives its arrow.
  EXPECT_EQ(count(matom_list[4].list_id, "glCallList"), 1);
  phase("P", {{0, 0, 0}}, {{"x,y,z", "MSYM u,v,w,0.0"}, {"x,y,q", "MSYM u,v,w,0.0"}, {"-x,-y,-z", "MSYM u,v,#,0"}});
  push_matom("Fe6", "Fe", {0.5f, 0.5f, 0.5f}, {term(1, 1, {1, 0, 0})}, 1, false, false);
  // An operator is left out when either half cannot be read: "x,y,q" fails as a symmetry operator
  // and "u,v,#" as a magnetic one, which leaves the identity and one copy.
  EXPECT_EQ(matom_list.back().xf_eq.size(), 1u);

  // Hiding keeps the atoms' lists; showing compiles the main list again.
  const auto kept = platform::gl::recorded_list(matom_list[0].list_id);
  change_matoms_plotting_status(true);
  EXPECT_TRUE(platform::gl::recorded_list(*main_matom_list).empty());
  change_matoms_plotting_status(false);
  // One call for each of the six atoms Fe1 to Fe6, including those whose own lists hold no arrow.
  EXPECT_EQ(platform::gl::recorded_list(*main_matom_list).size(), 6u);
  EXPECT_EQ(platform::gl::recorded_list(matom_list[0].list_id), kept);
  // A changed box recompiles the atoms' lists at the next draw.
  mx::define_box(0.2f, 0.8f, 0.2f, 0.8f, 0.2f, 0.8f);
  draw_matoms();
  // Fe1 sits on the cell corners, and no corner lies within 0.2 to 0.8, so its new list calls no
  // arrow.
  EXPECT_EQ(count(matom_list[0].list_id, "glCallList"), 0);

  // Atoms are numbered from 1 and there are six, so 0 and 7 remove nothing.
  pop_matom(0);
  pop_matom(7);
  EXPECT_EQ(matom_list.size(), 6u);
  pop_matom(1);
  EXPECT_EQ(matom_list.front().label, "Fe2");
  empty_matom_list();
  EXPECT_FALSE(main_matom_list);
  push_matom("Fe7", "Fe", {0, 0, 0}, {term(1, 1, {1, 0, 0})}, 1, false, false);
  EXPECT_EQ(matom_list.size(), 1u);
  EXPECT_TRUE(main_matom_list);
}

// Without a cell the components are drawn as Cartesian components.
TEST_F(Magnetic, WithoutCellComponentsAreCartesian) {
  phase("P", {{0, 0, 0}}, {{"x,y,z", "MSYM u,v,w,0.0"}});
  mx::define_box(0.2f, 0.8f, 0.2f, 0.8f, 0.2f, 0.8f);
  // The only copy inside the narrowed box is the one at 0.5. A moment along the second axis turns
  // the arrow by 90 degrees about z, and its length is 2 * 3 = 6.
  push_matom("Fe1", "Fe", {0.5f, 0.5f, 0.5f}, {term(1, 1, {0, 3, 0})}, 2, false, false);
  const auto& l = platform::gl::recorded_list(matom_list.back().list_id);
  EXPECT_NE(std::find(l.begin(), l.end(), "glTranslatef 0.5 0.5 0.5"), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), "glRotatef 90 0 0 1"), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), "glScalef 6 1 1"), l.end());
}

TEST_F(Magnetic, BlockAndListingWithoutAtoms) {
  EXPECT_EQ(magnetic_structure_lines(), (std::vector<std::string>{"{", "}"}));
  EXPECT_EQ(magnetic_moment_list_lines(), (std::vector<std::string>{"No moments found"}));
  phase("P", {{0.5f, 0, 0}}, {{"x,y,z", "MSYM u,v,w,0.0"}});
  const auto block = magnetic_structure_lines();
  // The six lines are the two braces, LATTICE, K, SYMM and MSYM.
  ASSERT_EQ(block.size(), 6u);
  EXPECT_EQ(block[1], "LATTICE P");
  EXPECT_EQ(block[2], "K   0.5000  0.0000  0.0000");
  EXPECT_EQ(block[5], "}");
  EXPECT_EQ(magnetic_moment_list_lines(), (std::vector<std::string>{"No moments found"}));
}

TEST_F(Magnetic, MomentListing) {
  mx::define_cell({4, 4, 4}, {90, 90, 90});
  // The box is placed so that exactly one translation of the atom at (0, 0.5, 0) falls inside: x =
  // -1, y = 0.5, z = 2, listed as (  -1,   0,   2).
  mx::define_box(-1.2f, -0.8f, 0.2f, 0.8f, 1.8f, 2.2f);
  phase("P", {}, {{"x,y,z", "MSYM u,v,w,0.0"}});
  append_k_vector({0, 0, 0});
  // The third term names a vector that does not exist. It is listed as "not defined" and adds
  // nothing to the sum, which is 1 - 1 = 0 here.
  push_matom("Fe1", "Fe", {0, 0.5f, 0}, {term(1, 1, {1, 0, 0}), term(1, 1, {-1, 0, 0}), term(2, 1, {1, 0, 0})}, 1,
             false, true);
  // The atom is hidden from the drawing but listed all the same.
  push_matom("Co1", "Co", {0, 0.5f, 0}, {term(1, 1, {1, 0, 0})}, 1, true, false);
  // Texts are filled with blanks to fixed widths: the operator after "SYMM " to 80 characters, the
  // MSYM text to 80 with its keyword counted. Mtot appears on the sum line alone.
  const std::vector<std::string> want = {
      " Magnetic lattice type : P",
      " ",
      " Magnetic k-vectors :",
      "   0.000   0.000   0.000",
      " ",
      " Symmetry operations :",
      "SYMM x,y,z" + std::string(75, ' '),
      "MSYM u,v,w,0.0" + std::string(66, ' '),
      " ",
      "Atom : Fe1       Fe",
      std::string(84, '-'),
      "        x        y        z        Translation    k MSYM     m(a)     m(b)     m(c)     Mtot",
      "    0.000    0.500    0.000",
      std::string(30, ' ') + "(  -1,   0,   2)" + std::string(64, ' '),
      std::string(46, ' ') + "    1    1    1.000    0.000    0.000",
      std::string(46, ' ') + "    1    1   -1.000    0.000    0.000",
      std::string(46, ' ') + "    2    1  not defined",
      std::string(56, ' ') + std::string(36, '-'),
      std::string(56, ' ') + "    0.000    0.000    0.000    0.000",
      "Atom : Co1       Co",
      std::string(84, '-'),
      "        x        y        z        Translation    k MSYM     m(a)     m(b)     m(c)     Mtot",
      "    0.000    0.500    0.000",
      std::string(30, ' ') + "(  -1,   0,   2)" + std::string(64, ' '),
      std::string(46, ' ') + "    1    1    1.000    0.000    0.000",
      std::string(56, ' ') + std::string(36, '-'),
      std::string(56, ' ') + "    1.000    0.000    0.000    1.000"};
  EXPECT_EQ(magnetic_moment_list_lines(), want);
  // The columns of the heading: x, y, z, Translation, k, MSYM, m(a), m(b), m(c), Mtot.
  const std::string& h = want[11];
  // The number is the column where each heading word ends. The blank added to the search keeps a
  // short word such as "k" from matching inside a longer one; Mtot ends the line and has no blank
  // after it.
  for (const auto& [word, end] : std::vector<std::pair<std::string, std::size_t>>{
           {"x", 9}, {"y", 18}, {"z", 27}, {"Translation", 46}, {"k", 51}, {"MSYM", 56}, {"m(a)", 65}, {"m(b)", 74},
           {"m(c)", 83}, {"Mtot", 92}})
    EXPECT_EQ(h.find(word + (end < 92 ? " " : "")) + word.size(), end) << word;
  EXPECT_EQ(want[13].find(')') + 1, 46u);
  // A scene without propagation vectors: the heading and no vector below it.
  define_magnetic_phase("P", {}, {"x,y,z"}, {{"MSYM u,v,w,0.0"}}, 0, 1, 1);
  const auto l = magnetic_moment_list_lines();
  EXPECT_EQ(l[2], " Magnetic k-vectors :");
  EXPECT_EQ(l[3], " ");
  // The written block.
  EXPECT_EQ(magnetic_structure_lines()[4],
            "MATOM Fe1       Fe  0.0000  0.5000  0.0000 SCALE  1.00 GROUP          ");
  // With no K line left, the lines before this one are the brace, LATTICE, SYMM, MSYM, the first
  // atom and its three SKP lines, so the second atom is at index 8.
  EXPECT_EQ(magnetic_structure_lines()[8],
            "MATOM Co1       Co  0.0000  0.5000  0.0000 SCALE  1.00       NODISPLAY");
}

}  // namespace
