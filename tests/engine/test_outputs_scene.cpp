// The scene files of the structure viewer: golden files of the end-of-run
// pass over phases of every kind (a crystal phase hosting a magnetic phase,
// a conical structure, basis functions, a crystal-and-magnetic phase with
// generators), and the keyword searches of names, cell texts and atom texts.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <string>
#include <vector>

#include "crystlib/otl_cryst_types.h"
#include "engine/dfinou.h"
#include "engine/fexpu_scene.h"
#include "test_cycle_model.h"

namespace {

namespace fs = std::filesystem;
namespace rc = run_control_test;
namespace io = engine::tessival_inout;
namespace sc = engine::fexpu::scene;
namespace tp = engine::tessival_params;

fs::path golden(const std::string& name) { return fs::path(TEST_DATA_DIR) / "engine" / "outputs2" / name; }

class SceneFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    cycle_test::ensure_arrays();
    // The model as a run starts it, whatever an earlier test of another
    // fixture left (stored symmetry text lines, operator tables).
    engine::tessival_init::init_val();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::make_unique<rc::scratch_dir>(std::string("scene_") + info->name());
    io::FILENAM = "job";
    tp::NPHASE = 0;
    natoms_ = 0;
  }
  void TearDown() override {
    cycle_test::reset_links();
    engine::tessival_init::init_val();
    io::FILENAM.clear();
    dir_.reset();
  }
  // A phase with its name, symbol, cell and cell-line text.
  void phase(const std::string& name, const std::string& symb, crystlib::vec3f len, crystlib::vec3f ang, int jbt,
             const std::string& cell_text = "") {
    const int i = ++tp::NPHASE;
    tp::PHSNM(i) = name;
    tp::SYMB(i) = symb;
    tp::CEL_INFO(i) = cell_text;
    tp::JBT(i) = jbt;
    tp::NATOM(i) = 0;
    crystlib::crystal_types::set_crystal_cell(len, ang, tp::cellp(i), "A");
  }
  // An atom of the last phase; p holds P6 to P11 and MagPh.
  int atom(const std::string& lab, const std::string& typ, crystlib::vec3f x, int nt, const std::string& text = "",
           std::vector<float> p = {}) {
    const int k = ++natoms_;
    ++tp::NATOM(tp::NPHASE);
    tp::ATEXT(k) = lab;
    tp::NTYP(k) = typ;
    for (int j = 1; j <= 3; ++j) tp::XL(k, j) = x(j);
    tp::N_T(k) = nt;
    tp::ATM_INFO(k) = text;
    for (size_t j = 0; j < p.size(); ++j) tp::XL(k, 6 + static_cast<int>(j)) = p[j];
    tp::IKV(k) = 1;
    tp::IMAGR(k) = 1;
    return k;
  }
  static void symmetry_lines(int i, std::initializer_list<const char*> lines) {
    int k = 0;
    for (const char* l : lines) tp::PAGE_TEXT(i, ++k) = l;
    tp::NLINES_TEXT(i) = k;
  }
  static void end_of_run_pass() {
    for (int i = 1; i <= tp::NPHASE; ++i) sc::scene_file(i);
    sc::close_scene_files();
  }
  std::unique_ptr<rc::scratch_dir> dir_;
  int natoms_ = 0;
};

TEST_F(SceneFiles, CrystalPhaseHostsAMagneticPhase) {
  phase("Fe oxide magph2 VIEW 10 20 BKG RED", "P 21/c", {5.0f, 6.0f, 7.0f}, {90, 100, 90}, 0,
        "# BOX -0.5 1.5 -0.5 1.5 -0.5 1.5");
  atom("Fe1", "FE", {0.1f, 0.2f, 0.3f}, 0, "# COLOR GREEN  BOND Fe1 O1 0.0 2.2");
  atom("O1", "O", {-0.25f, 0.5f, 0.0f}, 0, "CONN O Fe 0 2.5");
  atom("O2", "O", {0.5f, 0.5f, 0.5f}, 0, "# COLORRED      RADIUS 0.5");
  phase("magnetic part", "P 1", {5.0f, 6.0f, 7.0f}, {90, 100, 90}, 1);
  tp::NVK(2) = 2;
  tp::GENK(2) = "Y";  // the second vector is the opposite of the first
  tp::PVK(2, 1, 1) = 0.5f;
  symmetry_lines(2, {"SYMM x,y,z", "MSYM u,v,w,0.0"});
  atom("Fe1", "MFE3", {0.1f, 0.2f, 0.3f}, 1, "", {1, 2, 3, 0, 0, 0, 0.25f});
  const int k = atom("Fe1", "MFE3", {0.1f, 0.2f, 0.3005f}, 1, "", {0, 0, 1, 0, 0, 0, 0.0f});
  tp::IKV(k) = -2;
  end_of_run_pass();
  EXPECT_FALSE(fs::exists("job2.tvs"));
  EXPECT_EQ(rc::read_file("job1.tvs"), rc::read_file(golden("scene_host.tvs")));
}

// A magnetic phase given by operator matrices (no stored text lines) lists
// every operator of its table with its magnetic matrices, so that the
// viewer draws every moment of the orbit (an ordered pair: x,y,z with u,v,w
// and -x,-y,-z with -u,-v,-w).
TEST_F(SceneFiles, MagneticPhaseGivenByMatricesListsItsOperators) {
  phase("AF pair", "P -1", {4.0f, 4.0f, 4.0f}, {90, 90, 90}, 1);
  tp::ISYM(1) = 1;
  tp::MLTG(1) = 2;
  tp::NMAGR(1) = 1;
  tp::IVEC(1, 1) = 1;   // identity
  tp::IVEC(1, 2) = -1;  // the centre
  // The two operators' translations and phases as set here, whatever an
  // earlier test left in the table.
  for (int j = 1; j <= 2; ++j) {
    for (int c = 1; c <= 3; ++c) tp::TR(1, j, c) = 0.0f;
    tp::PMAG(1, 1, j) = 0.0f;
  }
  tp::TR(1, 2, 1) = 0.5f;
  tp::MVEC(1, 1, 1) = 1;
  tp::MVEC(1, 1, 2) = -1;
  tp::PMAG(1, 1, 2) = 0.5f;
  atom("Mn1", "MMN2", {0.1f, 0.2f, 0.3f}, 1, "", {0, 0, 4, 0, 0, 0, 0});
  std::vector<std::string> r;
  sc::studio_records(1, 0, -1, r);
  const auto at = std::find(r.begin(), r.end(), "SYMM  x,y,z");
  ASSERT_NE(at, r.end());
  ASSERT_GE(r.end() - at, 4);
  EXPECT_EQ(at[1], "MSYM  u,v,w,0.0000");
  EXPECT_EQ(at[2], "SYMM  -x+1/2,-y,-z");
  EXPECT_EQ(at[3], "MSYM  -u,-v,-w,0.5000");
  EXPECT_EQ(std::count_if(r.begin(), r.end(), [](const std::string& l) { return l.rfind("SYMM", 0) == 0; }), 2);
}

TEST_F(SceneFiles, ConicalBasisAndGeneratorPhases) {
  phase("cone", "I 4/m m m", {4.0f, 4.0f, 8.0f}, {90, 90, 90}, 5);
  tp::IRF(1, 1) = 0;
  tp::PVK(1, 1, 3) = 0.1f;
  atom("Mn1", "MMN2", {0.0f, 0.0f, 0.0f}, 1, "", {3.0f, 30.0f, 10.0f, 0.0f, 90.0f, 0, 0.5f});
  atom("Mn2", "MMN2", {0.5f, 0.5f, 0.5f}, 1, "", {3.0f, 30.0f, 20.0f, 0, 0, 0, 0.0f});

  phase("basis", "P -1", {3.0f, 3.0f, 3.0f}, {90, 90, 90}, 1);
  tp::ISYM(2) = -2;
  tp::NVK(2) = 0;
  tp::MLTG(2) = 2;
  tp::IVEC(2, 1) = 1;   // identity
  tp::IVEC(2, 2) = -1;  // inversion
  tp::TR(2, 2, 1) = 0.5f;
  tp::N_BAS(2) = 2;
  tp::ICOMPL(2, 2) = 1;  // the second coefficient multiplies by i
  for (int g = 1; g <= 2; ++g) {
    tp::BASR(1, 1, 1, g) = 1.0f;
    tp::BASR(3, 2, 1, g) = g == 1 ? 1.0f : -1.0f;
    tp::BASI(2, 2, 1, g) = 0.5f;
  }
  atom("Co", "MCO2", {0.1f, 0.2f, 0.3f}, 1, "# COLOR BLUE", {2.0f, 1.0f, 0, 0, 0, 0, 0.0f});
  atom("Zr", "ZR", {0.0f, 0.0f, 0.0f}, 0);  // not magnetic: no moment lines

  phase("both", "F m -3 m", {8.0f, 8.0f, 8.0f}, {90, 90, 90}, -10);
  tp::ISYM(3) = -1;
  tp::ICET(3) = 2;
  symmetry_lines(3, {"SYMM -x,y,-z", "MSYM -u,v,-w,0.0", "SYMM x,-y,z"});
  atom("Ni", "MNI2", {0.0f, 0.0f, 0.0f}, 1, "", {2.0f, 45.0f, 90.0f, 0, 0, 0, 0.0f});
  atom("O", "O", {0.5f, 0.5f, 0.5f}, 0);
  end_of_run_pass();
  for (const char* f : {"job1.tvs", "job2.tvs", "job3.tvs"}) {
    SCOPED_TRACE(f);
    EXPECT_EQ(rc::read_file(f), rc::read_file(golden(std::string("scene_") + f)));
  }
}

// The searches of the phase name, the cell-line text and the atom text.
TEST_F(SceneFiles, KeywordsOfNamesCellTextsAndAtomTexts) {
  struct name_case {
    const char* name;
    const char* view;  // the line after the box line ("" when none)
    const char* bkg;
  };
  for (const name_case& c : {name_case{"phase SVIEW 30 40", "SVIEW 30 40", ""},
                             name_case{"phase bkg red", "", "BKG  1.00 0.00 0.00 1.00"},
                             name_case{"phase VIEW 1 2 bkg RED", "VIEW 1 2 bkg RED", ""},
                             name_case{"phase ROTXYZ 5 BKG 0.1 0.2 0.3 1", "ROTXYZ 5", "BKG  0.1 0.2 0.3 1"}}) {
    SCOPED_TRACE(c.name);
    tp::NPHASE = 0;
    natoms_ = 0;
    phase(c.name, "P 1", {3, 3, 3}, {90, 90, 90}, 0);
    std::vector<std::string> l;
    sc::studio_records(1, 0, 0, l);
    ASSERT_GE(l.size(), 5u);
    std::vector<std::string> extra(l.begin() + 5, l.end());
    std::vector<std::string> want;
    if (*c.view) want.emplace_back(c.view);
    if (*c.bkg) want.emplace_back(c.bkg);
    EXPECT_EQ(extra, want);
  }

  // Cell-line texts: the suffix of the cell line and the box line.
  struct cell_case {
    const char* text;
    const char* suffix;
    const char* box;
  };
  for (const cell_case& c :
       {cell_case{"", " DISPLAY MULTIPLE", "BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15"},
        cell_case{"# DISPLAY", " DISPLAY", "BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15"},
        cell_case{"#BOX 0 1 0 1 0 1", "", "BOX 0 1 0 1 0 1"}}) {
    SCOPED_TRACE(c.text);
    tp::CEL_INFO(1) = c.text;
    std::vector<std::string> l;
    sc::studio_records(1, 0, 0, l);
    EXPECT_EQ(crystlib::rtrim(l[3].substr(std::min<size_t>(l[3].size(), 70))), c.suffix);
    EXPECT_EQ(crystlib::rtrim(l[4]), c.box);
  }

  // Atom texts: the drawing hint of the atom line.
  struct atom_case {
    const char* text;
    const char* hint;
  };
  for (const atom_case& c : {atom_case{"# COLOR GREEN", " COLOR  0.00 1.00 0.00 1.00"},
                             atom_case{"# COLOR LIME", " COLOR LIME"},
                             atom_case{"# COLOR RED 0.5", " COLOR RED 0.5"},
                             atom_case{"plain words", "plain words"},
                             atom_case{"BOND A B 0 2", ""},
                             atom_case{"# COLOR DARKGREEN", " COLOR  0.00 0.39 0.00 1.00"}}) {
    SCOPED_TRACE(c.text);
    tp::CEL_INFO(1) = "";
    tp::NATOM(1) = 0;
    natoms_ = 0;
    atom("A", "A", {0, 0, 0}, 0, c.text);
    std::vector<std::string> l;
    sc::studio_records(1, 0, 0, l);
    std::string line;
    for (const auto& r : l)
      if (r.rfind("ATOM ", 0) == 0) line = r;
    ASSERT_GE(line.size(), 46u);
    EXPECT_EQ(crystlib::rtrim(line.substr(46)), c.hint);
  }
}

TEST_F(SceneFiles, OnlyAnEarlierPhaseWithTheExactKeyHosts) {
  const struct {
    const char* host_name;
    bool hosted;
  } cases[] = {{"host magph2 ", true}, {"host MAGPH2 ", false}, {"host magph23", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host_name);
    tp::NPHASE = 0;
    phase(c.host_name, "P 1", {3, 3, 3}, {90, 90, 90}, 0);
    phase("mag", "P 1", {3, 3, 3}, {90, 90, 90}, -1);
    EXPECT_EQ(sc::scene_mode(2), c.hosted ? 1 : -1);
  }
  // A magnetic first phase never has a host.
  tp::NPHASE = 0;
  phase("magph1 ", "P 1", {3, 3, 3}, {90, 90, 90}, 1);
  EXPECT_EQ(sc::scene_mode(1), -1);
}

}  // namespace
