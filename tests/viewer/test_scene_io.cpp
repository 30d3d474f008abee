// The scene file: the reader's keyword and group rules line by line, the
// writer's layout and its read-back, write failures, and the scenes that the
// engine writes for the bundled examples (run here on scratch copies).
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>

#include "scene_fixture.h"
#include "tests/engine/test_run_control_support.h"
#include "viewer/wotgl_display.h"
#include "viewer/wotgl_io.h"
#include "viewer/wotgl_matom_tree.h"

using namespace viewer;
using crystlib::vec3f;
using wotgl_quaternion::quaternion;
namespace rc = run_control_test;
namespace fs = std::filesystem;
namespace mt = viewer::wotgl_matom_tree;
namespace mx = viewer::wotgl_metrix;

namespace {

// Scene texts go through the viewer's reader, the global scene they leave (atoms, bonds, cell,
// box, group, magnetic phase, view) is inspected, and many tests then write that scene out and
// compare the text or read it again. SceneFile does this with short texts in a scratch folder of
// its own; EngineScenes does it with scenes that a real run of the engine produces once for all
// its tests. A successful read replaces the scene, while a refused file leaves it alone. Tables of
// cases still call reset() where a row must not see what the row before it left.
class SceneFile : public Scene {
 protected:
  void SetUp() override {
    // The base fixture is set up first and torn down last, so the scratch folder exists only while
    // the scene does. The relative names used by the tests (scene.tvs, out.tvs) land in that
    // folder, which is named after the running test.
    Scene::SetUp();
    dir_ = std::make_unique<rc::scratch_dir>("viewer_io_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
  }
  void TearDown() override {
    dir_.reset();
    Scene::TearDown();
  }
  // Reads the text as a scene file.
  static void read_text(const std::string& text, quaternion* q = nullptr) {
    // The file name is fixed because it appears in the expected messages. Without a rotation the
    // view lines of the text have no effect on the caller.
    rc::write_file("scene.tvs", text);
    wotgl_io::read_tvs_file("scene.tvs", q);
  }
  // The check is an EXPECT and not an ASSERT because an ASSERT can only be used in a function that
  // returns nothing. The default rotation is the identity, with the scalar part first.
  static std::string write_text(const quaternion& q = {1, 0, 0, 0}) {
    wotgl_io::write_tvs_file("out.tvs", q);
    EXPECT_FALSE(wotgl_io::io_error) << wotgl_io::io_message;
    return rc::read_file("out.tvs");
  }
  std::unique_ptr<rc::scratch_dir> dir_;
};

// The components are compared one by one, signs included. A quaternion and its negative describe
// the same turn but would not pass as equal here.
void expect_q(const quaternion& q, const quaternion& want) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(q[i], want[i], 1e-6) << i;
}

// ---------------------------------------------------------------- reader cases

TEST_F(SceneFile, ReaderCases) {
  using atoms = wotgl_atom_tree::atom_tree_node;
  // A rotation quaternion holds the cosine and sine of half the angle. For a quarter turn both are
  // those of 45 degrees, sqrt(0.5), so {r45, 0, 0, r45} is 90 degrees about z.
  const float r45 = std::sqrt(0.5f);
  // check receives the rotation that the read produced; everything else is looked up in the
  // globals. An ASSERT inside it leaves only that check, and the loop goes on with the next row.
  struct row {
    const char* name;
    std::string text;
    std::function<void(const quaternion&)> check;
  };
  const std::vector<row> rows = {
      {"bang in column 1 only", "!ATOM O1 O 0 0 0\n#ATOM O2 O 0 0 0\n !ATOM O3 O 0 0 0\n",
       [](const quaternion&) {
         // The blank before the third bang moves it out of column 1, so that line is not a comment
         // and its ATOM is read. The marks in column 1 hide O1 and O2.
         ASSERT_EQ(wotgl_atom_tree::atom_list.size(), 1u);
         EXPECT_EQ(wotgl_atom_tree::atom_list[0].atom.label, "O3");
       }},
      {"lower case with colour, radius, hidden", "atom fe1 fe 0.1 0.2 0.3 color 1 0 0 1 radius 0.4 nodisplay\n",
       [](const quaternion&) {
         ASSERT_EQ(wotgl_atom_tree::atom_list.size(), 1u);
         const atoms& a = wotgl_atom_tree::atom_list[0];
         // Keywords are found in either case, but the label keeps the letters it was written with.
         EXPECT_EQ(a.atom.label, "fe1");
         EXPECT_TRUE(a.nodisplay);
         EXPECT_FLOAT_EQ(a.atom.radius, 0.4f);
         EXPECT_EQ(a.atom.color, (std::array<float, 4>{1, 0, 0, 1}));
         // default_color tells a colour given on the line from the element's own; the writer
         // leaves out COLOR for an atom that has the default.
         EXPECT_FALSE(a.atom.default_color);
         EXPECT_NEAR(a.atom.xf(2), 0.2f, 1e-6);
       }},
      {"element radius and colour; bond radius 1", "ATOM O1 O 0 0 0\nATOM Fe1 Fe 0.5 0.5 0.5\nBOND O1 Fe1 1.5 2.2\n",
       [](const quaternion&) {
         ASSERT_EQ(wotgl_atom_tree::atom_list.size(), 2u);
         EXPECT_TRUE(wotgl_atom_tree::atom_list[0].atom.default_color);
         ASSERT_EQ(wotgl_bond_tree::bond_list.size(), 1u);
         // No RADIUS and no COLOR on the line: the radius is 1 and the colour is not marked as the
         // user's, so a later write gives the radius and no colour.
         EXPECT_FLOAT_EQ(wotgl_bond_tree::bond_list[0].radius, 1.0f);
         EXPECT_FALSE(wotgl_bond_tree::bond_list[0].user_color);
       }},
      {"MATOM outside the block is an atom, ATOM inside is nothing", "MATOM Fe1 Fe 0 0 0\n{\nATOM O1 O 0 0 0\n}\n",
       [](const quaternion&) {
         // MATOM contains ATOM, which is why it makes a plain atom outside the braces. Inside them
         // plain ATOM lines are not read, so O1 appears in neither list.
         ASSERT_EQ(wotgl_atom_tree::atom_list.size(), 1u);
         EXPECT_EQ(wotgl_atom_tree::atom_list[0].atom.label, "Fe1");
         EXPECT_TRUE(mt::matom_list.empty());
       }},
      {"SVIEW acts as VIEW", "SVIEW 1 0 0\n", [=](const quaternion& q) { expect_q(q, {r45, 0, r45, 0}); }},
      {"VIEW along z changes nothing", "VIEW 0 0 1\nVIEW 0 0 -1\n", [](const quaternion& q) { expect_q(q, {1, 0, 0, 0}); }},
      {"the last view line wins", "ROTAX 90 0 0 1\nVIEW 1 0 0\n", [=](const quaternion& q) { expect_q(q, {r45, 0, r45, 0}); }},
      {"the identity as written reads back as the identity", "VIEW 1 0 0\nROTAX     0.000  0.00000  0.00000  0.00000\n",
       [](const quaternion& q) { expect_q(q, {1, 0, 0, 0}); }},
      {"ROTXYZ is qz qy qx", "ROTXYZ 0 0 90\n", [=](const quaternion& q) { expect_q(q, {r45, 0, 0, r45}); }},
      {"a view line with a number not finite leaves the view", "ROTXYZ 0 0 90\nROTXYZ 0 inf 0\nROTAX nan 0 0 1\n",
       [=](const quaternion& q) { expect_q(q, {r45, 0, 0, r45}); }},
      {"SPHER gives VIEW's rotation", "SPHER 90 0\n", [=](const quaternion& q) { expect_q(q, {r45, 0, r45, 0}); }},
      {"the engine's two-number VIEW is ignored", "VIEW 10 20\n", [](const quaternion& q) { expect_q(q, {1, 0, 0, 0}); }},
      {"GENR run, then SPACEG replaces it", "GENR -x,-y,-z\nGENR x+1/2,y+1/2,z\nSPACEG P 21/c\n",
       [](const quaternion&) { EXPECT_EQ(mx::current_space_group->SPG_Symb, "P 21/C"); }},
      {"SPACEG, then a GENR run replaces it; a second run does nothing",
       "SPACEG P 21/c\nGENR -x,-y,-z\nGENR x+1/2,y+1/2,z\nATOM O1 O 0 0 0\nGENR x,-y,z\n",
       [](const quaternion&) { EXPECT_EQ(mx::current_space_group->Multip, 4); }},
      {"K and blank, then K anywhere; an unreadable K line adds nothing",
       "{\nKX 9 9 9\nK 0.5 0 0\n  k 0 0.5 0\nxK bad\nkk 0 0 0\nxxK 0 0 0.25\nSYMM x,y,z\nMSYM u,v,w,0.0\nMATOM Fe1 Fe 0 0 0\n"
       "SKP 1 1 1 0 0 0 0 0 0\n}\n",
       [](const quaternion&) {
         ASSERT_TRUE(mt::current_k_list);
         // The vectors kept are (0.5, 0, 0), (0, 0.5, 0) and (0, 0, 0.25). KX comes before the run
         // has started and is no K line; "xK bad" and "kk 0 0 0" lie within the run but give no
         // three numbers.
         ASSERT_EQ(mt::current_k_list->size(), 3u);
         EXPECT_FLOAT_EQ((*mt::current_k_list)[1](2), 0.5f);
         EXPECT_FLOAT_EQ((*mt::current_k_list)[2](3), 0.25f);  // "kk 0 0 0": "k" is no number
       }},
      {"MSYM before the first SYMM, and after its group, ignored",
       "{\nMSYM -u,-v,-w,0.0\nSYMM x,y,z\nMSYM u,v,w,0.0\nMSYM -u,v,-w,0.5\nLATTICE I\nMSYM u,-v,w,0.0\n"
       "SYMM -x,-y,-z\nMSYM -u,-v,-w,0.0\nMSYM u,v,w,0.5\nMATOM Fe1 Fe 0 0 0\nSKP 1 2 1 0 0 0 0 0 0\n}\n",
       [](const quaternion&) {
         ASSERT_TRUE(mt::current_msym_list);
         ASSERT_EQ(mt::current_msym_list->size(), 2u);
         // The LATTICE line ends the group of the first operator, so the "MSYM u,-v,w,0.0" after
         // it belongs to nothing, as does the one before the first SYMM. The first operator keeps
         // its two texts.
         EXPECT_EQ((*mt::current_msym_list)[0], (std::vector<std::string>{"MSYM u,v,w,0.0", "MSYM -u,v,-w,0.5"}));
         EXPECT_EQ(*mt::current_magnetic_lattice, "I");
         // A phase defined without K lines has an empty list of vectors, not an absent one.
         EXPECT_EQ(mt::current_k_list->size(), 0u);
       }},
      {"SCALE 2.5 and three SKP lines; the next atom at 1.0; COLOR on the second SKP",
       "{\nK 0 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\nMATOM Fe1 Fe 0 0 0 COLOR 0 0 1 1\nSCALE 2.5\nSKP 1 1 1 0 0 0 0 0 0\n"
       "SKP 1 1 0 1 0 0 0 0 0 COLOR 1 0 0 1\nSKP 1 1 0 0 1 0 0 0 0\nMATOM Mn1 Mn 0.5 0 0\nSKP 1 1 1 0 0 0 0 0 0\n}\n",
       [](const quaternion&) {
         ASSERT_EQ(mt::matom_list.size(), 2u);
         const auto& a = mt::matom_list[0];
         // SCALE belongs to the atom being read and is put back to 1 for the next MATOM, as the
         // check on the second atom shows.
         EXPECT_FLOAT_EQ(a.scale, 2.5f);
         ASSERT_EQ(a.moment.size(), 3u);
         // The colour carries forward within an atom: the first term takes blue from the MATOM
         // line, the second sets red, and the third, with no COLOR of its own, stays red.
         EXPECT_EQ(a.moment[0].color, (std::array<float, 4>{0, 0, 1, 1}));
         EXPECT_EQ(a.moment[1].color, (std::array<float, 4>{1, 0, 0, 1}));
         EXPECT_EQ(a.moment[2].color, (std::array<float, 4>{1, 0, 0, 1}));
         EXPECT_FLOAT_EQ(mt::matom_list[1].scale, 1.0f);
         EXPECT_FALSE(mt::matom_list[1].group);
       }},
      {"MATOM replaced by the next before any SKP; end of file ends the SKP group",
       "{\nK 0 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\nMATOM Fe1 Fe 0 0 0\nMATOM Mn1 Mn 0 0 0 GROUP\nSKP 1 1 1 0 0 0 0 0 0\n"
       "SKP 1 1 bad\nSKP 1 1 0 1 0 0 0 0 0",
       [](const quaternion&) {
         // Fe1 has no SKP line when the next MATOM arrives, so it is dropped. Of the three SKP
         // lines of Mn1 the unreadable one gives no term, and the last counts although the file
         // ends without a line break or a closing brace.
         ASSERT_EQ(mt::matom_list.size(), 1u);
         EXPECT_EQ(mt::matom_list[0].label, "Mn1");
         EXPECT_TRUE(mt::matom_list[0].group);
         EXPECT_EQ(mt::matom_list[0].moment.size(), 2u);
       }},
      {"an atom whose SKP lines give no term is not kept, as one without SKP lines",
       "{\nK 0 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\nMATOM Fe1 Fe 0 0 0\nSKP\nSKP 1 1 bad\nMATOM Mn1 Mn 0 0 0\n"
       "SKP 1 1 1 0 0 0 0 0 0\n}\n",
       [](const quaternion&) {
         // What keeps an atom is a term and not the presence of an SKP line: both SKP lines of Fe1
         // fail to read, so only Mn1 remains.
         ASSERT_EQ(mt::matom_list.size(), 1u);
         EXPECT_EQ(mt::matom_list[0].label, "Mn1");
         EXPECT_EQ(mt::matom_list[0].moment.size(), 1u);
       }},
      {"a block with a phase and no atom gives the phase",
       "{\nLATTICE I\nK 0.5 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\n}\n",
       [](const quaternion&) {
         // The phase is stored even though no atom follows it, so a scene can carry a lattice and
         // vectors alone.
         ASSERT_TRUE(mt::current_magnetic_lattice);
         EXPECT_EQ(*mt::current_magnetic_lattice, "I");
         ASSERT_TRUE(mt::current_k_list);
         EXPECT_EQ(mt::current_k_list->size(), 1u);
         EXPECT_TRUE(mt::matom_list.empty());
       }},
      {"an empty block gives no phase", "{\n}\n",
       [](const quaternion&) { EXPECT_FALSE(mt::current_magnetic_lattice); }},
      {"no LATTICE line: P", "{\nK 0 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\nMATOM Fe1 Fe 0 0 0\nSKP 1 1 1 0 0 0 0 0 0\n}\n",
       [](const quaternion&) {
         EXPECT_EQ(*mt::current_magnetic_lattice, "P");
         EXPECT_EQ(mt::matom_list[0].xf_eq.size(), 1u);
       }},
      {"CELL with three numbers; BOX with four; BKG with three", "BKG 1 1 1\nCELL 4 5 6\nBOX 0 2 0 2\n",
       [](const quaternion&) {
         // A CELL line that cannot be read still gives a cell, the default one with edges of 10
         // and right angles. BOX and BKG with too few numbers leave the default box and the black
         // background.
         EXPECT_FLOAT_EQ(mx::current_cell->a, 10.0f);
         EXPECT_FLOAT_EQ(mx::current_cell->gamma, 90.0f);
         EXPECT_EQ(*mx::current_box, (mx::view_box{0, 1, 0, 1, 0, 1}));
         EXPECT_EQ(wotgl_display::background_colour, (std::array<float, 4>{0, 0, 0, 1}));
       }},
      // Boxes no list can be drawn in: the default box, and the atom drawn in it.
      {"a BOX beyond a thousand cells", "BOX -0.15 1.+15 -0.15 1.15 -0.15 1.15\nATOM Ni NI 0 0 0\n",
       [](const quaternion&) { EXPECT_EQ(*mx::current_box, (mx::view_box{0, 1, 0, 1, 0, 1})); }},
      {"a BOX of more than a million cells", "BOX -500 500 -500 500 0 1\nATOM Ni NI 0 0 0\n",
       [](const quaternion&) { EXPECT_EQ(*mx::current_box, (mx::view_box{0, 1, 0, 1, 0, 1})); }},
      {"CELL with its flags and colour", "CELL 4 5 6 90 90 120 COLOR 1 0 0 1 MULTIPLE NODISPLAY\nBOX -1 2 0 1 0 1\n",
       [](const quaternion&) {
         EXPECT_FLOAT_EQ(mx::current_cell->b, 5.0f);
         // The two flags may follow the colour on the same line, and each is found by its keyword.
         EXPECT_TRUE(mx::current_cell->multiple);
         EXPECT_TRUE(mx::current_cell->nodisplay);
         EXPECT_EQ(mx::current_cell->colour, (std::array<float, 4>{1, 0, 0, 1}));
         EXPECT_EQ(*mx::current_box, (mx::view_box{-1, 2, 0, 1, 0, 1}));
       }},
      {"an empty file: P 1, nothing else", "",
       [](const quaternion& q) {
         EXPECT_EQ(mx::current_space_group->SPG_Symb, "P 1");
         EXPECT_TRUE(wotgl_atom_tree::atom_list.empty());
         // Without a CELL line there is no cell at all, unlike a CELL line that fails to read,
         // which gives the default cell.
         EXPECT_FALSE(mx::current_cell);
         EXPECT_EQ(*mx::current_box, (mx::view_box{0, 1, 0, 1, 0, 1}));
         expect_q(q, {1, 0, 0, 0});
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    reset();
    // The starting rotation is not the identity, so a row that expects the identity also proves
    // that the reader set it and did not just leave the caller's value.
    quaternion q{0.5f, 0.5f, 0.5f, 0.5f};
    read_text(r.text, &q);
    r.check(q);
  }
}

// Values no scene can be drawn with: the line reads as one that cannot be
// read (the default cell, no atom), and the first such line is the message,
// with the file and the line quoted.
// A byte-order mark an editor wrote before the first line is no text: each
// scene gives what it gives without it (a bang that begins the first line
// still makes it a comment).
TEST_F(SceneFile, ByteOrderMarkBeforeTheFirstLineIsNoText) {
  // These three bytes are the UTF-8 form of the mark.
  const std::string bom = "\xEF\xBB\xBF";
  const struct {
    const char* name;
    std::string text;
  } scenes[] = {
      {"cell first", "CELL 5 6 7 90 100 90\nSPACEG P 21/c\nATOM Fe1 Fe 0.1 0.2 0.3\n"},
      {"an atom first", "ATOM O1 O 0 0 0\nATOM Fe1 Fe 0.5 0.5 0.5\nBOND O1 Fe1 1.5 2.2\n"},
      {"a view first", "ROTXYZ 0 0 90\nATOM O1 O 0 0 0\n"},
      {"a comment first", "!ATOM O2 O 0.5 0 0\nATOM O1 O 0 0 0\n"},
  };
  for (const auto& c : scenes) {
    SCOPED_TRACE(c.name);
    quaternion q{1, 0, 0, 0};
    read_text(c.text, &q);
    // The written text stands for the whole scene, so comparing two of them covers cell, group,
    // atoms, bonds and view at once. For the scene that begins with a comment, a mark counted as
    // text would push the bang out of column 1 and O2 would turn up as an atom.
    const std::string plain = write_text(q);
    ASSERT_EQ(plain.find(bom), std::string::npos);
    quaternion qm{1, 0, 0, 0};
    read_text(bom + c.text, &qm);
    EXPECT_EQ(write_text(qm), plain);
  }
}

TEST_F(SceneFile, UnusableValuesAreRefusedWithTheirLine) {
  // A row gives the text, the start of the message, the number of atoms that must survive and the
  // cell length a. The length is compared only when the text has a CELL line.
  const struct {
    const char* name;
    std::string text;
    std::string message;  // empty: nothing refused
    std::size_t atoms;
    float cell_a;
  } rows[] = {
      {"a cell of 1e38", "CELL 1e38 4 4 90 90 90\nATOM Si SI 0 0 0\n",
       " scene.tvs, line 1: the cell length a must be a finite number from 0.1 to 1e+06: \"CELL 1e38 4 4 90 90 90\"", 1, 10},
      {"a NaN angle", "!x\nCELL 4 4 4 90 nan 90\n",
       " scene.tvs, line 2: the cell angle beta must be a finite number above 0 and below 180 degrees: \"CELL 4 4 4 90 nan 90\"",
       0, 10},
      {"an atom at infinity, the next one kept", "CELL 4 4 4 90 90 90\nATOM Si SI 0 inf 0\nATOM C C 0.25 0.25 0.25\n",
       " scene.tvs, line 2: a coordinate of the atom must be a finite number from -1000 to 1000: \"ATOM Si SI 0 inf 0\"",
       1, 4},
      {"the first refusal is the message", "ATOM Si SI 1e9 0 0\nCELL 0 4 4 90 90 90\n",
       " scene.tvs, line 1: a coordinate of the atom must be a finite number from -1000 to 1000: \"ATOM Si SI 1e9 0 0\"",
       0, 10},
      {"wide but usable values", "CELL 99999 4 4 80 100 90\nATOM Si SI -999 1000 0.5\n", "", 1, 99999},
      // Lines whose values cannot be read at all: the default cell, the atom
      // left out, and the first such line said.
      {"a cell of words", "CELL a b c 90 90 90\nATOM Si SI 0 0 0\n",
       " scene.tvs, line 1: the six numbers of the cell (CELL a b c alpha beta gamma) cannot be read: \"CELL a b c 90 90 90\"",
       1, 10},
      {"a space group no one knows", "SPACEG Q 9 9\nCELL 4 4 4 90 90 90\nATOM Si SI 0 0 0\n",
       " scene.tvs, line 1: the space group symbol is not known: the scene is drawn in P 1: \"SPACEG Q 9 9\"", 1, 4},
      {"an atom without its coordinates, the next one kept", "CELL 4 4 4 90 90 90\nATOM X\nATOM C C 0.25 0.25 0.25\n",
       " scene.tvs, line 2: the atom's label, symbol and three coordinates (ATOM label symbol x y z) cannot be read: "
       "\"ATOM X\"",
       1, 4},
      // A denormal angle is above 0 but leaves no volume (it was written
      // back as 0.0000, a cell that cannot be read).
      {"a flat cell", "CELL 8 8 8 90 91.4E-45 90\nATOM Ni NI 0 0 0\n",
       " scene.tvs, line 1: the cell angles leave the cell no volume: \"CELL 8 8 8 90 91.4E-45 90\"", 1, 10},
      {"angles that close no cell", "CELL 8 8 8 60 60 120\n",
       " scene.tvs, line 1: the cell angles leave the cell no volume", 0, 10},
      // Colour components beyond the dialogs' 0 to 1: the atom is kept with
      // the colour of its element.
      {"a colour of 2e9", "ATOM Si SI 0 0 0 COLOR 2e9 0 0 1\n",
       " scene.tvs, line 1: a colour component must be a finite number from 0 to 1: \"ATOM Si SI 0 0 0 COLOR 2e9 0 0 1\"",
       1, 10},
      {"an infinite background", "BKG inf 0 0 1\nATOM Si SI 0 0 0\n",
       " scene.tvs, line 1: a colour component must be a finite number from 0 to 1", 1, 10},
      // A view line with a number that is not finite or far beyond a turn
      // leaves the view as it was (a rotation of NaN draws nothing).
      {"a view angle of inf", "ATOM Si SI 0 0 0 ROTXYZ 0.02 Inf 0\n",
       " scene.tvs, line 1: a number of the view must be a finite number from -1e+06 to 1e+06: \"ATOM Si SI 0 0 0 ROTXYZ",
       1, 10},
      {"a NaN rotation angle", "ROTAX nan 0 0 1\n", " scene.tvs, line 1: a number of the view", 0, 10},
      {"a view direction of inf", "VIEW 1 inf 0\n", " scene.tvs, line 1: a number of the view", 0, 10},
      {"a polar angle of 1e30", "SPHER 1e30 0\n", " scene.tvs, line 1: a number of the view", 0, 10},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    reset();
    quaternion q{1, 0, 0, 0};
    read_text(r.text, &q);
    for (float c : q) EXPECT_TRUE(std::isfinite(c)) << c;
    // Only as many characters as the row gives are compared, so a row may stop before the quoted
    // line. An empty expectation would match whatever was said, which is why the next line asks
    // for an empty message in that case.
    EXPECT_EQ(wotgl_io::read_message.substr(0, r.message.size()), r.message);
    if (r.message.empty()) { EXPECT_EQ(wotgl_io::read_message, ""); }
    EXPECT_EQ(wotgl_atom_tree::atom_list.size(), r.atoms);
    // A refused colour must not reach the scene: the atom falls back to its element's colour and
    // the background keeps a usable one, so the components stay within 0 to 1 in every row.
    for (const auto& a : wotgl_atom_tree::atom_list)
      for (float c : a.atom.color) EXPECT_TRUE(c >= 0 && c <= 1) << c;
    for (float c : wotgl_display::background_colour) EXPECT_TRUE(c >= 0 && c <= 1) << c;
    // The cell must exist even when its line was refused, since the default with a = 10 then takes
    // its place.
    if (r.text.find("CELL") != std::string::npos) {
      ASSERT_TRUE(mx::current_cell);
      EXPECT_FLOAT_EQ(mx::current_cell->a, r.cell_a);
    }
  }
}

TEST_F(SceneFile, WithoutRotationViewLinesDoNothing) {
  quaternion q{0.5f, 0.5f, 0.5f, 0.5f};
  // A file that cannot be opened must not touch the rotation, not even to set it to the identity
  // as a successful read does.
  wotgl_io::read_tvs_file("no such file.tvs", &q);
  expect_q(q, {0.5f, 0.5f, 0.5f, 0.5f});  // not opened: nothing changes
  // The rotation may be left out or passed as null; both calls read the same text, whose view
  // lines must then do no harm.
  read_text("ROTAX 90 0 0 1\nVIEW 1 0 0\n");
  read_text("ROTAX 90 0 0 1\nVIEW 1 0 0\n", nullptr);
  expect_q(q, {0.5f, 0.5f, 0.5f, 0.5f});
}

TEST_F(SceneFile, FileThatCannotBeReadLeavesTheSceneWithAMessage) {
  // make runs in the scratch folder just before the read and returns the name to open, so each row
  // can prepare its own kind of obstacle. reason is the end of the expected message.
  struct row {
    const char* name;
    std::function<std::string()> make;  // makes the file, returns its name
    const char* reason;
  };
  const std::vector<row> rows = {
      {"missing", [] { return std::string("absent.tvs"); }, "it does not exist"},
      {"folder", [] { std::filesystem::create_directory("folder.tvs"); return std::string("folder.tvs"); },
       "it is a folder"},
      {"unreadable",
       [] {
         rc::write_file("locked.tvs", "ATOM C9 C 0.5 0.5 0.5\n");
         std::filesystem::permissions("locked.tvs", std::filesystem::perms::none);
         return std::string("locked.tvs");
       },
       "Permission denied"},
      // Inputs that never end or cannot be reached: refused at once.
      {"named pipe", [] { EXPECT_EQ(::mkfifo("pipe.tvs", 0600), 0); return std::string("pipe.tvs"); },
       "not a regular file (a named pipe, a device or a socket)"},
      {"device", [] { return std::string("/dev/zero"); }, "not a regular file (a named pipe, a device or a socket)"},
      {"loop of links", [] { std::filesystem::create_symlink("loop.tvs", "loop.tvs"); return std::string("loop.tvs"); },
       "Too many levels of symbolic links"},
      {"endless line", [] { rc::write_file("long.tvs", std::string(1 << 20, 'A') + "\n"); return std::string("long.tvs"); },
       "line 1 is longer than 65536 characters"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // A good scene is loaded first, so that the checks after the refused file can tell an
    // untouched scene from an emptied one.
    read_text("SPGR F m -3 m\nATOM Na1 Na 0 0 0\n");
    const std::string file = r.make();
    // Permission bits do not stop the superuser from reading, so the row cannot show its failure
    // there. The permissions are given back before the row is skipped, as they are after the
    // checks below.
    if (std::string(r.name) == "unreadable" && ::geteuid() == 0) {
      std::filesystem::permissions(file, std::filesystem::perms::owner_all);
      continue;  // the superuser reads every file
    }
    // Uneven to the identity on purpose: a reader that reset the view before finding the file
    // unusable would be seen.
    quaternion q{0.5f, 0.5f, 0.5f, 0.5f};
    wotgl_io::read_tvs_file(file, &q);
    EXPECT_EQ(wotgl_io::read_message, " The scene file " + file + " cannot be read: " + r.reason);
    ASSERT_EQ(wotgl_atom_tree::atom_list.size(), 1u);
    EXPECT_EQ(wotgl_atom_tree::atom_list[0].atom.label, "Na1");
    expect_q(q, {0.5f, 0.5f, 0.5f, 0.5f});
    if (std::string(r.name) == "unreadable") std::filesystem::permissions(file, std::filesystem::perms::owner_all);
  }
  // A file read after it clears the message.
  read_text("ATOM O1 O 0 0 0\n");
  EXPECT_EQ(wotgl_io::read_message, "");
  // A file that holds nothing to draw (empty, of another kind, binary) is said
  // to: it showed an empty window without a word. A cell alone is a scene.
  for (const std::string& text : {std::string(), std::string("x y z\n1 2 3\n"), std::string("\x7f" "ELF\x02\x01\0\0\xff\n", 10)}) {
    // The binary text is built with its length of 10 because it holds null bytes, at which a plain
    // conversion from a literal would stop.
    read_text(text);
    EXPECT_EQ(wotgl_io::read_message, " The scene file scene.tvs holds no atom and no cell: nothing to show");
    // Such a file was read, so it does replace the scene: the oxygen atom of the text before is
    // gone. This differs from the unreadable files above, which keep the old atoms.
    EXPECT_TRUE(wotgl_atom_tree::atom_list.empty());
  }
  read_text("CELL 5 5 5 90 90 90\n");
  EXPECT_EQ(wotgl_io::read_message, "");
}

TEST_F(SceneFile, CapacitiesAreKept) {
  // Each list is overfilled: 30 vectors where 24 are kept, 200 operators where 192 are kept, and
  // 30 terms where 24 are kept. The surplus is dropped and the rest of the block is still read.
  std::string text = "{\n";
  for (int i = 0; i < 30; ++i) text += "K 0 0 " + std::to_string(i) + "\n";
  for (int i = 0; i < 200; ++i) text += "SYMM x,y,z\nMSYM u,v,w,0.0\n";
  text += "MATOM Fe1 Fe 0 0 0\n";
  for (int i = 0; i < 30; ++i) text += "SKP 1 1 1 0 0 0 0 0 0\n";
  text += "}\n";
  read_text(text);
  EXPECT_EQ(mt::current_k_list->size(), 24u);
  EXPECT_EQ(mt::current_xsym_list->size(), 192u);
  ASSERT_EQ(mt::matom_list.size(), 1u);
  EXPECT_EQ(mt::matom_list[0].moment.size(), 24u);
  // The operators are all the identity, and still each one gives a copy: equal positions are not
  // merged.
  EXPECT_EQ(mt::matom_list[0].xf_eq.size(), 192u);
}

// ---------------------------------------------------------------- writer

TEST_F(SceneFile, WriterLayoutAndReadBack) {
  // Nothing but the lines that are always written.
  EXPECT_EQ(write_text(), "BKG  0.000  0.000  0.000  1.000\nROTAX     0.000  0.00000  0.00000  0.00000\n{\n}\n");
  // The scene uses each kind of line at least once, with and without its optional fields, so that
  // the expected text below fixes the layout of both forms.
  read_text(
      "BKG 0.2 0.3 0.4 1\nCELL 5 6 7 90 100 90 COLOR 0.1 0.2 0.3 1 MULTIPLE\nBOX -0.5 1.5 -0.5 1.5 -0.5 1.5\n"
      "SPACEG P 21/c\nATOM Fe1 Fe 0.1 0.2 0.3\nATOM O1234567890 O -0.25 0.5 0 COLOR 1 0 0 1 RADIUS 0.5 NODISPLAY\n"
      "BOND Fe1 O123456789 0.0 2.2\nCONN O Fe 1.9 2.1 COLOR 0 1 0 1 RADIUS 0.3 NODISPLAY\n"
      "{\nLATTICE C\nK 0.5 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\nSYMM -x,y,-z+1/2\nMSYM -u,v,-w,0.5\n"
      "MATOM Fe1 Fe 0.1 0.2 0.3 GROUP\nSCALE 2\nSKP 1 1 1 2 3 0.5 0 0 0.25 COLOR 0 0 1 1\n}\n");
  // The half angle is 0.5 rad, so the view is a turn of 1 rad about z, written as 57.29578
  // degrees.
  const quaternion q{std::cos(0.5f), 0, 0, std::sin(0.5f)};
  const std::string first = write_text(q);
  // Some values are changed on reading and appear so here: the label O1234567890 is cut to its
  // first 10 characters, and x = -0.25 is brought into the cell as 0.7500. Flags that are not set
  // leave blanks, so lines of one kind keep their width.
  const std::string want =
      "BKG  0.200  0.300  0.400  1.000\n"
      "CELL     5.0000    6.0000    7.0000   90.0000  100.0000   90.0000 COLOR  0.100  0.200  0.300  1.000 MULTIPLE"
      "          \n"
      "BOX  -0.500   1.500  -0.500   1.500  -0.500   1.500\n"
      "ROTAX  57.29578  0.00000  0.00000  1.00000\n"
      "SPACEG P 21/C              \n"
      "ATOM Fe1       Fe  0.1000  0.2000  0.3000 RADIUS 0.750          \n"
      "ATOM O123456789 O   0.7500  0.5000  0.0000 COLOR 1.000 0.000 0.000 1.000 RADIUS 0.500 NODISPLAY\n"
      "BOND Fe1       O123456789  0.000 2.200 RADIUS 1.000          \n"
      "CONN O         Fe          1.900  2.100 RADIUS  0.300 COLOR 0.000 1.000 0.000 1.000 NODISPLAY\n"
      "{\n"
      "LATTICE C\n"
      "K   0.5000  0.0000  0.0000\n"
      "SYMM x,y,z" + std::string(75, ' ') + "\n"
      "MSYM u,v,w,0.0" + std::string(66, ' ') + "\n"
      "SYMM -x,y,-z+1/2" + std::string(69, ' ') + "\n"
      "MSYM -u,v,-w,0.5" + std::string(64, ' ') + "\n"
      "MATOM Fe1       Fe  0.1000  0.2000  0.3000 SCALE  2.00 GROUP          \n"
      "SKP   1  1    1.000    2.000    3.000    0.500    0.000    0.000    0.250 COLOR  0.000 0.000 1.000 1.000\n"
      "}\n";
  EXPECT_EQ(first, want);
  // A label of 10 characters is followed by a blank. Read back, the scene and the view are the same, and so is the file.
  quaternion back{};
  wotgl_io::read_tvs_file("out.tvs", &back);
  // The angle and the axis are written with five decimals, so the rotation that comes back differs
  // slightly from q; hence a wider bound than in expect_q.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(back[i], q[i], 2e-5);
  EXPECT_EQ(wotgl_atom_tree::atom_list.size(), 2u);
  EXPECT_EQ(wotgl_atom_tree::atom_list[1].atom.label, "O123456789");
  EXPECT_EQ(wotgl_atom_tree::atom_list[1].atom.symbol, "O");
  ASSERT_EQ(wotgl_bond_tree::bond_list.size(), 2u);
  EXPECT_EQ(wotgl_bond_tree::bond_list[0].label2, "O123456789");
  EXPECT_EQ(mx::current_cell->colour, (std::array<float, 4>{0.1f, 0.2f, 0.3f, 1.0f}));
  // The second write takes q and not the rotation read back, so rounding of the view cannot hide
  // or cause a difference in the rest of the file.
  EXPECT_EQ(write_text(q), first);
}

// Scenes whose names or operator texts, written as plain fields, would read
// back as other values: each written file reads back into a scene written the
// same, holding the names and operators first read.
TEST_F(SceneFile, NamesAndOperatorTextsReadBackAsRead) {
  // Empty expectations switch a check off: a case with neither label nor symbol skips the atom
  // checks, and one without symm skips the phase. Such cases still have to pass the comparison of
  // the two written files.
  struct Case {
    const char* what;
    std::string text;
    std::string label, symbol;                  // of the first atom, when one is expected
    std::vector<std::string> symm, first_msym;  // of the magnetic phase, when one is expected
  };
  // Ends a magnetic block with one atom and one term, so that the cases for operator texts differ
  // only in their SYMM and MSYM lines.
  const std::string block_tail = "MATOM Fe1 Fe 0 0 0\nSKP 1 1 1 0 0 0 0 0 0\n}\n";
  // Names are read as items of a list: a slash ends the list, a comma with nothing before it is an
  // empty item, and within apostrophes a doubled apostrophe stands for one, so 'x/y''z' is the
  // label x/y'z. The writer has to protect such names again. The other cases put keywords inside
  // names or operators, where a search for the keyword would find them.
  const std::vector<Case> cases = {
      {"a slash ends the list before the symbol", "ATOM Ni   /c\n", "Ni", "", {}, {}},
      {"a null label", "ATOM , Fe 0.1 0.2 0.3\n", "", "Fe", {}, {}},
      {"a quoted label with a blank and a comma", "ATOM 'a b,c' Fe 0.1 0.2 0.3\n", "a b,c", "Fe", {}, {}},
      {"a label with a slash and an apostrophe", "ATOM 'x/y''z' O 0 0 0\n", "x/y'z", "O", {}, {}},
      {"a label that looks like a repeat count", "ATOM '2*Fe' Fe 0 0 0\n", "2*Fe", "Fe", {}, {}},
      {"a label opening with a bracket", "ATOM '(a' Fe 0 0 0\n", "(a", "Fe", {}, {}},
      {"MSYM on the SYMM line", "{\nK 0 0 0\nSYMM x,y,z MSYM u,v,w,0.0\n" + block_tail, "", "", {"x,y,z"},
       {"MSYM u,v,w,0.0"}},
      {"MSYM right after the operator", "{\nK 0 0 0\nSYMM x,\x01MSYM u,v,w,0.0\n" + block_tail, "", "",
       {"x,\x01"}, {"MSYM u,v,w,0.0"}},
      {"a magnetic operator holding SYMM", "{\nK 0 0 0\nMSYMM x,y,z\n" + block_tail, "", "", {"x,y,z"},
       {"MSYMM x,y,z"}},
      {"texts ending in K, after the K lines", "{\nK 0 0 0\nLATTICE P\nSYMM x,y,zK\nMSYM u,v,wK\n" + block_tail, "",
       "", {"x,y,zK"}, {"MSYM u,v,wK"}},
      {"an operator after the magnetic operators of another, on the line of its own first one",
       "{\nK 0 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\n\nMSYMM -x,y,z\n" + block_tail, "", "", {"x,y,z", "-x,y,z"},
       {"MSYM u,v,w,0.0", "MSYMM -x,y,z"}},
      {"an atom whose label holds a group's mark, after the group",
       "GENR -x,y,-z\nGENR -x,-y,-z\nGENR x+1/2,y+1/2,z\nGENR x+1/2,y,z+1/2\n\nATOM GENR1 Fe 0 0 0\n", "GENR1", "Fe",
       {}, {}},
      {"an atom whose label holds GENR, the group given by its symbol",
       "GENR -x,-y,-z\nGENx\nSPACEG P 21/c\nATOM GENR1 Fe 0 0 0\n", "GENR1", "Fe", {}, {}},
      {"atoms labelled by keywords of their lines",
       "ATOM   COLOR  0.00 1.00 0.00 1.00\nATOM COLOR Fe 0 0 0\nATOM RADIUS Fe 0 0 0 RADIUS 2\n"
       "BOND COLOR RADIUS 0 2 COLOR 1 0 0 1 RADIUS 0.5\n", "", "", {}, {}},
      {"atoms labelled by keywords of the whole scene",
       "CELL 4 4 8 90 90 90\nBOX 0 2 0 2 0 2\nBKG 0.5 0.5 0.5 1\nVIEW 1 1 1\nATOM MnCELL 8 8 8 90 90 94\nATOM xBOX Fe 0 0 0\n"
       "ATOM BKGy Fe 0 0 0\nATOM SPHERE Fe 0 0 0\n", "", "", {}, {}},
      {"two operators whose first magnetic operators hold SYMM",
       "{\nK 0 0 0\nSYMM -x,y,-z MSYM -u,v,-w,0.0 SYMM\n\nSYMM x,-y,z MSYM u,-v,w,0.0 SYMM\n" + block_tail, "", "",
       {"-x,y,-z", "x,-y,z"}, {"MSYM -u,v,-w,0.0 SYMM", "MSYM u,-v,w,0.0 SYMM"}},
      {"a symmetry operator holding SPACEG", "{\nK 0 0 0\nSYMM x,-ySPACEG,z\nMSYM u,v,w,0.0\n" + block_tail +
       "SPACEG P 21/c\n", "", "", {}, {}},
      {"a magnetic atom whose names end in K, after a tab", "{\nK 0 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\n"
       "MATOM Fe1K\tK\t0 0 0\nSKP 1 1 1 0 0 0 0 0 0\nMATOM Fe2 Fe 0 0 0\nSKP 1 1 1 0 0 0 0 0 0\n}\n", "", "",
       {"x,y,z"}, {"MSYM u,v,w,0.0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    read_text(c.text);
    // The same expectations are applied to the scene as first read and as read back. A failed
    // ASSERT leaves the lambda only, and the write and second read still take place.
    auto expect_scene = [&] {
      if (!c.symbol.empty() || !c.label.empty()) {
        ASSERT_EQ(wotgl_atom_tree::atom_list.size(), 1u);
        EXPECT_EQ(wotgl_atom_tree::atom_list[0].atom.label, c.label);
        EXPECT_EQ(wotgl_atom_tree::atom_list[0].atom.symbol, c.symbol);
      }
      if (!c.symm.empty()) {
        ASSERT_TRUE(mt::current_xsym_list && mt::current_msym_list);
        EXPECT_EQ(*mt::current_xsym_list, c.symm);
        ASSERT_EQ(mt::current_msym_list->size(), c.first_msym.size());
        for (std::size_t i = 0; i < c.first_msym.size(); ++i) {
          ASSERT_FALSE((*mt::current_msym_list)[i].empty());
          // Only the first magnetic operator of each symmetry operator is compared, because that
          // is the one that can share a line with SYMM or be taken for it.
          EXPECT_EQ((*mt::current_msym_list)[i][0], c.first_msym[i]);
        }
      }
    };
    expect_scene();
    // Counted before the write, since the read that follows replaces the list.
    const std::size_t matoms = mt::matom_list.size();
    const std::string first = write_text();
    wotgl_io::read_tvs_file("out.tvs", nullptr);
    expect_scene();
    EXPECT_EQ(mt::matom_list.size(), matoms);
    // A fixed point is required: once written, the scene must give the same bytes after a read.
    // The text is printed on failure because the difference often lies in a quoted or shifted
    // field.
    EXPECT_EQ(write_text(), first) << first;
  }
}

TEST_F(SceneFile, WideAndPreciseValuesReadBack) {
  read_text("CELL 123456 5 6 90 90 90\nBOX -100 1000 0 1 0 1\nATOM Fe1 Fe 0.33333 0.30631 0.5\n"
            "BOND Fe1 Fe1 0 123456\n");
  const std::string text = write_text();
  // The number needs 11 characters, more than the usual field of the CELL line holds, so the field
  // grows and the next one still follows after its blanks.
  EXPECT_NE(text.find("CELL  123456.0000    5.0000"), std::string::npos) << text;
  EXPECT_NE(text.find("BOX -100.000 1000.000   0.000"), std::string::npos) << text;
  // Five decimals where four would lose the position.
  EXPECT_NE(text.find("ATOM Fe1       Fe 0.33333 0.30631  0.5000"), std::string::npos) << text;
  EXPECT_NE(text.find(" 0.000 123456.000 RADIUS"), std::string::npos) << text;
  // An asterisk is what a fixed-width Fortran field shows when its number does not fit; a file
  // with one could not be read back.
  EXPECT_EQ(text.find('*'), std::string::npos);
  // The lines are kept before the second read, which replaces both lists, and serve as the record
  // of the first scene.
  const auto atoms = wotgl_atom_tree::atom_lines();
  const auto bonds = wotgl_bond_tree::bond_lines();
  read_text(text);
  EXPECT_EQ(wotgl_atom_tree::atom_lines(), atoms);
  EXPECT_EQ(wotgl_bond_tree::bond_lines(), bonds);
  EXPECT_FLOAT_EQ(mx::current_cell->a, 123456.0f);
  EXPECT_EQ(mx::current_box->at(1), 1000.0f);
  // With four decimals x would come back as 0.3333, off by 3e-5; the bound of 2e-7 shows that the
  // fifth decimal was written and read.
  EXPECT_NEAR(wotgl_atom_tree::atom_list[0].atom.xf(1), 0.33333f, 2e-7);
}

// A group made from generators that has no symbol is written as its operators.
TEST_F(SceneFile, GroupWithoutSymbolWrittenAsGenerators) {
  read_text("GENR -x,y,-z\nGENR -x,-y,-z\nGENR x+1/2,y+1/2,z\nGENR x+1/2,y,z+1/2\n");
  // The number of operators identifies the group here, as it has no symbol to compare. More than 1
  // shows that the GENR lines were taken up and the group is not plain P 1.
  const int n = mx::current_space_group->Multip;
  ASSERT_GT(n, 1);
  const std::string text = write_text();
  EXPECT_EQ(text.find("SPACEG"), std::string::npos);
  read_text(text);
  EXPECT_EQ(mx::current_space_group->Multip, n);
  EXPECT_EQ(write_text(), text);
}

TEST_F(SceneFile, WriteFailuresLeaveTheOldFile) {
  rc::write_file("kept.tvs", "ATOM O1 O 0 0 0\n");
  // The hook tells the writer which files are being edited in the program. It is set for one name
  // and taken away right after the write, so that the later writes are judged on their own
  // grounds.
  wotgl_io::file_open_in_program = [](std::string_view f) { return f == "kept.tvs"; };
  wotgl_io::write_tvs_file("kept.tvs", {1, 0, 0, 0});
  wotgl_io::file_open_in_program = nullptr;
  EXPECT_TRUE(wotgl_io::io_error);
  EXPECT_EQ(wotgl_io::io_message, " The file is being edited! Please close the file before saving! (kept.tvs)");
  // The refusal comes before the file is touched: the content is still the line put there at the
  // start.
  EXPECT_EQ(rc::read_file("kept.tvs"), "ATOM O1 O 0 0 0\n");
  wotgl_io::write_tvs_file("no/such/dir/x.tvs", {1, 0, 0, 0});
  EXPECT_TRUE(wotgl_io::io_error);
  EXPECT_EQ(wotgl_io::io_message, " Error opening the file no/such/dir/x.tvs (the folder no/such/dir does not exist)");
  // A write that succeeds clears the flag and the message left by the failures before it.
  wotgl_io::write_tvs_file("fine.tvs", {1, 0, 0, 0});
  EXPECT_FALSE(wotgl_io::io_error);
  EXPECT_TRUE(wotgl_io::io_message.empty());
  // The folder may hold just the kept file and the good one, so neither a refused nor a completed
  // write leaves a temporary file behind.
  for (const auto& e : fs::directory_iterator(fs::current_path()))
    EXPECT_TRUE(e.path().filename() == "kept.tvs" || e.path().filename() == "fine.tvs") << e.path();
}

// Random and shuffled lines of real scenes never crash the reader nor store
// beyond its capacities.
TEST_F(SceneFile, RandomAndShuffledLines) {
  // Real lines make the noise reach deep into the reader: shuffled, they open groups that never
  // close and refer to operators that were never given. The pool must not be empty, because its
  // size is the divisor when a line is picked.
  std::vector<std::string> pool;
  for (const char* f : {"/engine/outputs2/scene_host.tvs", "/engine/outputs2/scene_job1.tvs",
                        "/engine/outputs2/scene_job3.tvs", "/viewer/mnf2_magnetic.tvs"}) {
    std::ifstream in(std::string(TEST_DATA_DIR) + f);
    for (std::string l; std::getline(in, l);) pool.push_back(l);
  }
  // The seed is fixed and this generator's sequence is laid down by the C++ standard, so a failing
  // round comes back on the next run.
  std::mt19937 gen(79);
  const std::string alphabet = "KSYMPGENRATOCLBXDV{}!# ,.-/0123456789xyzuvw";
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int n = static_cast<int>(gen() % 60);
    for (int i = 0; i < n; ++i) {
      // About one line in four is made of random characters, up to 299 of them, and the others
      // come from the pool. A round has 0 to 59 lines, so an empty file occurs as well.
      if (gen() % 4 == 0) {
        std::string l;
        const int m = static_cast<int>(gen() % 300);
        for (int c = 0; c < m; ++c) l += alphabet[gen() % alphabet.size()];
        text += l + "\n";
      } else {
        text += pool[gen() % pool.size()] + "\n";
      }
    }
    reset();
    quaternion q{1, 0, 0, 0};
    read_text(text, &q);
    // The list is absent when the shuffled lines gave no phase, so its size is looked at only when
    // it is there.
    if (mt::current_k_list) {
      EXPECT_LE(mt::current_k_list->size(), 24u);
    }
    if (mt::current_xsym_list) {
      EXPECT_LE(mt::current_xsym_list->size(), 192u);
    }
    for (const auto& a : mt::matom_list) EXPECT_LE(a.moment.size(), 24u);
    // Whatever the view lines held, the rotation must stay finite.
    for (float v : q) EXPECT_TRUE(std::isfinite(v));
    // Writing is part of the test: each scene the reader accepts must also be one the writer can
    // put out without an error.
    write_text(q);
  }
}

// ---------------------------------------------------------------- the engine's scenes

class EngineScenes : public Scene {
 protected:
  // Runs once for the suite, since the engine runs are the slow part: the inputs are copied into
  // one scratch folder, each job is run there, and the tests read the scenes it leaves.
  static void SetUpTestSuite() {
    dir_ = new rc::scratch_dir("viewer_engine_scenes");
    const std::string root = std::string(TEST_DATA_DIR) + "/../../";
    for (const char* f : {"examples/sic_zn/sic_zn.pcr", "examples/sic_zn/sic_zn.dat", "examples/al2o3_neutron/al2o3.pcr",
                          "examples/al2o3_neutron/al2o3.dat", "tests/data/engine/mag_job/mnf2.pcr",
                          "tests/data/engine/mag_job/mnf2.dat"})
      fs::copy_file(root + f, fs::path(f).filename());
    // The exit codes are stored and checked in a test, where a failure can be reported with the
    // name of its job.
    for (const char* job : {"sic_zn", "al2o3", "mnf2"}) status_[job] = rc::run_tessicon({job}, std::string(job) + ".log");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static std::string file(const std::string& name) {
    // Names that begin with "scene_" are stored files of the test data; others are the fresh
    // output of the jobs and are found in the scratch folder.
    return name.rfind("scene_", 0) == 0 ? std::string(TEST_DATA_DIR) + "/engine/outputs2/" + name : name;
  }
  // A static pointer, because the folder has to outlive the fixture object of each single test and
  // must be removed at the end of the suite.
  static inline rc::scratch_dir* dir_ = nullptr;
  static inline std::map<std::string, int> status_;
};

// The values of a scene to compare after a write and a read: the written
// lines carry 4 decimals for positions and 3 for moments.
struct scene_values {
  // Numbers and names are flat lists filled in a fixed order. Two scenes can therefore be compared
  // entry by entry, numbers with a tolerance and names exactly.
  std::vector<double> v;
  std::vector<std::string> names;
};
scene_values values_now() {
  scene_values s;
  if (mx::current_cell)
    for (float x : {mx::current_cell->a, mx::current_cell->b, mx::current_cell->c, mx::current_cell->alpha,
                    mx::current_cell->beta, mx::current_cell->gamma})
      s.v.push_back(x);
  s.names.push_back(mx::current_space_group->SPG_Symb);
  for (const auto& a : wotgl_atom_tree::atom_list) {
    // The multiplicity is part of the name, so a group that reads back differently shows up as an
    // unequal text.
    s.names.push_back(a.atom.label + " " + a.atom.symbol + " " + std::to_string(a.atom.mult));
    for (int k = 1; k <= 3; ++k) s.v.push_back(a.atom.xf(k));
  }
  for (const auto& b : wotgl_bond_tree::bond_list) s.names.push_back(b.label1 + "-" + b.label2);
  for (const auto& a : mt::matom_list) {
    // The number of copies is included for the same reason: it changes when a symmetry operator or
    // the magnetic lattice is lost.
    s.names.push_back(a.label + " " + std::to_string(a.xf_eq.size()));
    for (const auto& t : a.moment)
      for (const auto& c : t.Skj) {
        s.v.push_back(c.real());
        s.v.push_back(c.imag());
      }
  }
  return s;
}

TEST_F(EngineScenes, ReadWriteReadKeepsEachScene) {
  for (const auto& [job, rc_] : status_) EXPECT_EQ(rc_, 0) << job;
  for (const char* name : {"sic_zn1.tvs", "sic_zn2.tvs", "al2o31.tvs", "mnf21.tvs", "mnf22.tvs", "scene_host.tvs",
                           "scene_job1.tvs", "scene_job2.tvs", "scene_job3.tvs"}) {
    SCOPED_TRACE(name);
    // The scene is cleared before both reads, so the values compared can come from nowhere but the
    // file just read.
    reset();
    ASSERT_TRUE(fs::exists(file(name)));
    quaternion q{};
    wotgl_io::read_tvs_file(file(name), &q);
    const scene_values a = values_now();
    wotgl_io::write_tvs_file("again.tvs", q);
    ASSERT_FALSE(wotgl_io::io_error);
    const std::string first = rc::read_file("again.tvs");
    reset();
    quaternion q2{};
    wotgl_io::read_tvs_file("again.tvs", &q2);
    const scene_values b = values_now();
    EXPECT_EQ(a.names, b.names);
    // The lengths are asserted first because the loop below indexes both lists with the same
    // counter.
    ASSERT_EQ(a.v.size(), b.v.size());
    // Half of the last written digit for three decimals is 0.0005; the bound is a little wider, to
    // leave room for float rounding.
    for (std::size_t i = 0; i < a.v.size(); ++i) EXPECT_NEAR(a.v[i], b.v[i], 5.01e-4) << i;
    wotgl_io::write_tvs_file("again2.tvs", q2);
    // The first write may round the values of the scene, the second may not change anything more:
    // it starts from the rounded numbers and has to give the same bytes.
    EXPECT_EQ(rc::read_file("again2.tvs"), first);
  }
}

TEST_F(EngineScenes, CellGroupAtomsAndSpheresAgainstTheOracle) {
  // The expected symbol and cell length a for each scene; at() throws for a row that names another
  // one.
  const std::map<std::string, std::pair<std::string, float>> groups = {{"sic_zn1.tvs", {"F -4 3 M", 4.357277f}},
                                                                       {"sic_zn2.tvs", {"P 63/M M C", 2.668411f}},
                                                                       {"al2o31.tvs", {"R -3 C", 4.758908f}},
                                                                       {"mnf21.tvs", {"P 42/M N M", 4.873662f}}};
  const std::vector<sphere_row> rows = sphere_rows("engine_spheres.txt");
  EXPECT_EQ(rows.size(), 7u);
  for (const auto& [line, name, label, x, y, z, mult, spheres] : rows) {
    SCOPED_TRACE(line);
    reset();
    wotgl_io::read_tvs_file(name);
    EXPECT_EQ(mx::current_space_group->SPG_Symb, groups.at(name).first);
    EXPECT_FLOAT_EQ(mx::current_cell->a, groups.at(name).second);
    EXPECT_TRUE(mx::current_cell->multiple);
    // The box reaches 0.15 beyond the cell on each side, so an atom at 0 along an axis is shown
    // again at 1. An atom at the origin therefore gives 2 * 2 * 2 = 8 spheres.
    EXPECT_EQ(*mx::current_box, (mx::view_box{-0.15f, 1.15f, -0.15f, 1.15f, -0.15f, 1.15f}));
    const wotgl_atom_tree::atom_tree_node* node = nullptr;
    for (const auto& a : wotgl_atom_tree::atom_list)
      if (a.atom.label == label) node = &a;
    ASSERT_NE(node, nullptr);
    EXPECT_NEAR(node->atom.xf(1), x, 1e-5);
    EXPECT_NEAR(node->atom.xf(3), z, 1e-5);
    EXPECT_EQ(node->atom.mult, mult);
    // Each sphere drawn is one glCallList in the atom's own display list, so the count covers
    // symmetry, translations and the box together.
    EXPECT_EQ(count(node->list_id, "glCallList"), spheres);
  }
}

// The moments of every copy inside the box, summed over the terms, against
// an independent computation (fixture): the engine's MnF2 scene and a
// body-centred cone with two propagation vectors.
TEST_F(EngineScenes, MomentsAgainstTheOracle) {
  std::ifstream in(TEST_DATA_DIR "/viewer/magnetic_moments.txt");
  ASSERT_TRUE(in);
  // The lines are grouped by their first word, the name of the scene, and keep their order within
  // a scene. That order is needed below, where they are used up one after another.
  std::map<std::string, std::vector<std::string>> want;
  for (std::string line; std::getline(in, line);)
    if (line[0] != '#') want[line.substr(0, line.find(' '))].push_back(line);
  ASSERT_EQ(want.size(), 2u);
  // The engine's scene of this run is the fixture's input.
  EXPECT_EQ(rc::read_file("mnf22.tvs"), rc::read_file(TEST_DATA_DIR "/viewer/mnf2_magnetic.tvs"));
  for (const auto& [name, lines] : want) {
    SCOPED_TRACE(name);
    reset();
    wotgl_io::read_tvs_file(name == "mnf2_magnetic.tvs" ? "mnf22.tvs" : file(name));
    // Counts the lines used so far. The loops must run over atom, copy and the three translations
    // in this order, with the last translation fastest, because that is how the lines are
    // arranged.
    std::size_t row = 0;
    for (const auto& a : mt::matom_list)
      for (std::size_t p = 0; p < a.xf_eq.size(); ++p)
        for (int ta = -1; ta <= 2; ++ta)
          for (int tb = -1; tb <= 2; ++tb)
            for (int tc = -1; tc <= 2; ++tc) {
              const vec3f t{float(ta), float(tb), float(tc)};
              const vec3f x = a.xf_eq[p];
              // Copies outside the box have no line in the fixture, so they are passed over before
              // a line is taken.
              if (!mx::in_limit(vec3f{x(1) + t(1), x(2) + t(2), x(3) + t(3)})) continue;
              // The terms are summed here as GROUP would do for an arrow. A term that gives no
              // moment for this copy adds nothing.
              vec3f m{0, 0, 0};
              for (const auto& term : a.moment)
                if (auto v = mt::term_moment(term, p, t))
                  for (int k = 1; k <= 3; ++k) m(k) += (*v)(k);
              ASSERT_LT(row, lines.size());
              std::istringstream s(lines[row++]);
              std::string scene, label;
              int pp, wa, wb, wc;
              // The underscore keeps the variable from hiding mx, the alias used for the box test
              // above.
              double mx_, my, mz;
              s >> scene >> label >> pp >> wa >> wb >> wc >> mx_ >> my >> mz;
              EXPECT_EQ(label, a.label);
              // Copies are numbered from 1 in the fixture and from 0 in xf_eq.
              EXPECT_EQ(pp, static_cast<int>(p) + 1);
              EXPECT_EQ((std::array<int, 3>{wa, wb, wc}), (std::array<int, 3>{ta, tb, tc}));
              EXPECT_NEAR(m(1), mx_, 2e-4);
              EXPECT_NEAR(m(2), my, 2e-4);
              EXPECT_NEAR(m(3), mz, 2e-4);
            }
    // Too many copies stop at the ASSERT above; this catches the opposite, lines that no copy has
    // used.
    EXPECT_EQ(row, lines.size());
  }
}

}  // namespace

namespace {

// The engine writes element symbols in capitals ("FE"); a CONN line in the
// user's case still binds them, and its rule keeps the user's text.
TEST_F(SceneFile, ConnFindsAtomsWhateverTheCaseOfTheSymbols) {
  read_text("CELL 4.0 4.0 4.0 90 90 90\nSPACEG P 1\nBOX 0 1 0 1 0 1\n"
            "ATOM Fe1 FE 0.0 0.0 0.0\nATOM O1 O 0.5 0.0 0.0\nCONN O Fe 1.5 2.5\nCONN fe o 1.5 2.5\n");
  ASSERT_EQ(wotgl_bond_tree::bond_list.size(), 2u);
  for (const auto& r : wotgl_bond_tree::bond_list) {
    // The two atoms are half a cell apart along a, 0.5 * 4.0 = 2.0, which lies within 1.5 to 2.5.
    // An empty list can therefore only mean that the symbols FE and Fe, or O and o, were not
    // matched.
    EXPECT_FALSE(r.bond.empty()) << r.label1 << " " << r.label2;
  }
  EXPECT_EQ(wotgl_bond_tree::bond_list[0].label2, "Fe");
}

// A SYMM line without MSYM lines (as the engine writes for an operator the
// user gave none): the moments of the operators that have theirs are kept,
// and the reading says which operator lacks them.
TEST_F(SceneFile, SymmWithoutMsymKeepsTheOtherMomentsAndSaysSo) {
  quaternion q{};
  wotgl_io::read_tvs_file(std::string(TEST_DATA_DIR) + "/engine/outputs2/scene_job3.tvs", &q);
  ASSERT_TRUE(mt::current_msym_list.has_value());
  ASSERT_EQ(mt::matom_list.size(), 1u);
  const auto& term = mt::matom_list[0].moment.at(0);
  // The term counts as defined although one operator has no MSYM lines; only the copies made by
  // that operator go without a moment.
  EXPECT_TRUE(term.defined);
  ASSERT_FALSE(term.Skj_eq.empty());
  const auto m = mt::term_moment(term, 0, vec3f{0, 0, 0});
  ASSERT_TRUE(m.has_value());
  // The length is compared and not the components, so the check does not depend on the direction
  // of the moment in the cell.
  EXPECT_NEAR(std::hypot((*m)(1), (*m)(2), (*m)(3)), 2.0, 1e-3);
  EXPECT_EQ(wotgl_io::read_message, " " + std::string(TEST_DATA_DIR) + "/engine/outputs2/scene_job3.tvs: Missing MSYM "
                                    "lines for SYMM x,-y,z: its copies carry no moment");
  // Written back, the operator without MSYM lines gets none (no blank lines).
  const std::string text = write_text(q);
  EXPECT_EQ(text.find("\n\n"), std::string::npos);
  EXPECT_NE(text.find("SYMM x,-y,z"), std::string::npos);
  // A block with no MSYM lines at all cannot place moments: said as well.
  read_text("{\nK 0 0 0\nSYMM x,y,z\nMATOM Ni NI 0 0 0\nSKP 1 1 1 0 0 0 0 0 0\n}\n");
  EXPECT_EQ(wotgl_io::read_message, " scene.tvs: No MSYM lines: the magnetic moments cannot be placed");
  ASSERT_EQ(mt::matom_list.size(), 1u);
  // The atom and its term are kept, marked as not defined, so the scene still holds what the file
  // said while no moment can be placed.
  EXPECT_FALSE(mt::matom_list[0].moment.at(0).defined);
  // A complete block reads without a message.
  read_text("{\nK 0 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\nMATOM Ni NI 0 0 0\nSKP 1 1 1 0 0 0 0 0 0\n}\n");
  EXPECT_TRUE(wotgl_io::read_message.empty());
}

// Atoms and bond rules given in the dialogs with a brace in a label or
// symbol: the file written reads back into the same scene (a "{" on an atom's
// line opened the magnetic block, and that atom and every later one were
// lost), with the magnetic phase after them, and is written the same again.
TEST_F(SceneFile, BracesInNamesFromTheDialogsReadBack) {
  read_text("CELL 5 5 5 90 90 90\n{\nK 0 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\nMATOM Fe1 Fe 0 0 0\n"
            "SKP 1 1 1 0 0 0 0 0 0\n}\n");
  ASSERT_EQ(mt::matom_list.size(), 1u);
  // The names hold an opening brace, a closing one, both in reverse order, or nothing but a brace,
  // and one has it in the symbol. The plain O2 comes last to show that the atoms after the others
  // are still read.
  const std::vector<std::pair<std::string, std::string>> atoms = {
      {"Fe{1", "Fe"}, {"{", "O"}, {"a}{b", "O"}, {"Mn}", "Mn"}, {"O1", "{"}, {"O2", "O"}};
  for (const auto& [label, symbol] : atoms)
    wotgl_atom_tree::push_atom(label, symbol, vec3f{0.1f, 0.2f, 0.3f}, 1.0f, false);
  // The rules name the odd texts too, one by label and one by symbol, since bond lines have to
  // protect them in the same way as atom lines.
  wotgl_bond_tree::push_bond_by_label("Fe{1", "O2", 0.0f, 3.0f, 1.0f, false);
  wotgl_bond_tree::push_bond_by_symbol("{", "O", 0.0f, 3.0f, 1.0f, false);
  const std::string first = write_text();
  // The scene is emptied before the read, so the atoms and rules found afterwards all come from
  // the written file.
  reset();
  wotgl_io::read_tvs_file("out.tvs");
  EXPECT_EQ(wotgl_io::read_message, "");
  ASSERT_EQ(wotgl_atom_tree::atom_list.size(), atoms.size());
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    EXPECT_EQ(wotgl_atom_tree::atom_list[i].atom.label, atoms[i].first);
    EXPECT_EQ(wotgl_atom_tree::atom_list[i].atom.symbol, atoms[i].second);
    EXPECT_NEAR(wotgl_atom_tree::atom_list[i].atom.xf(3), 0.3f, 1e-6);
  }
  ASSERT_EQ(wotgl_bond_tree::bond_list.size(), 2u);
  EXPECT_EQ(wotgl_bond_tree::bond_list[0].label1, "Fe{1");
  EXPECT_EQ(wotgl_bond_tree::bond_list[1].label1, "{");
  // The real magnetic block follows the names in the file. One atom called Fe1 shows that it was
  // opened by its own brace and not by one within a label.
  ASSERT_EQ(mt::matom_list.size(), 1u);
  EXPECT_EQ(mt::matom_list[0].label, "Fe1");
  ASSERT_TRUE(mx::current_cell.has_value());
  EXPECT_EQ(write_text(), first);
}

}  // namespace
