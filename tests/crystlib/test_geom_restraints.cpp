// Tests of the restraint file of the distance analysis with deviations: the
// repeat tests of distances and angles, the layouts of the lines, the limit of
// 500 entries, and a file that gathers the sections of a whole run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crystlib/otl_geom_calc.h"
#include "crystlib/otl_geom_calc_restraints.h"
#include "crystlib/otl_symmetry_build.h"
#include "crystlib/units.h"

using namespace crystlib;
using namespace crystlib::geom_calculations;
namespace cs = crystlib::crystallographic_symmetry;

namespace {

class RestraintFile : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() / ("restraints_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    init_restraint_file();
    init_err_geom();
    cs::set_spacegroup("P -1", p1bar_);
    ASSERT_EQ(p1bar_.Multip, 2);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
    init_restraint_file();
    init_err_geom();
  }
  static std::vector<std::string> file() {
    std::ifstream f(Restraint_File_Name);
    std::vector<std::string> v;
    for (std::string l; std::getline(f, l);) v.push_back(l);
    return v;
  }
  static std::vector<std::string> starting(const std::vector<std::string>& lines, const std::string& p) {
    std::vector<std::string> v;
    for (const auto& l : lines)
      if (l.rfind(p, 0) == 0) v.push_back(rtrim(l));
    return v;
  }
  static int unit() { return units::free_unit(); }

  cs::group_symmetry_type p1bar_;
  std::filesystem::path old_, dir_;
};

TEST_F(RestraintFile, DistanceRepeats) {
  {
    restraint_lists r(unit(), p1bar_);
    ASSERT_TRUE(r.active());
    // Around Fe1: O1 by the identity, the same distance by the inversion with
    // a translation (an accidental coincidence), and a longer one.
    r.add_distance(1, "Fe1", "O1", 1, {0, 0, 0}, 1.9512f, 0.0021f);
    r.add_distance(2, "Fe1", "O1", 2, {1, 0, 0}, 1.95124f, 0.00212f);
    r.add_distance(3, "Fe1", "O1", 1, {0, 0, 1}, 2.1f, 0.002f);
    // Around O1: the same bond seen from the other end.
    r.add_distance(1, "O1", "Fe1", 2, {0, 0, 0}, 1.9512f, 0.0021f);
    // Labels that differ after their fourth character are one label.
    r.add_distance(4, "Cu12a", "O1", 1, {0, 0, 0}, 1.8f, 0.0021f);
    r.add_distance(5, "Cu12b", "O1", 2, {0, 0, 0}, 1.8f, 0.0021f);
    // Another deviation makes another text.
    r.add_distance(3, "O1", "Fe1", 1, {0, 0, 0}, 1.9512f, 0.0031f);
    EXPECT_EQ(r.distance_count(), 4);
    r.close();
  }
  EXPECT_FALSE(err_geom);
  EXPECT_FALSE(std::filesystem::exists(std::string(Restraint_File_Name) + ".tmp"));
  const auto f = file();
  const auto rows = starting(f, "  Fe1   O1  ");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], "  Fe1   O1      1   0.00000   0.00000   0.00000      1.9512 0.0021");
  EXPECT_EQ(rows[1], "  Fe1   O1      1   0.00000   0.00000   1.00000      2.1000 0.0020");
  const auto dfix = starting(f, "DFIX ");
  ASSERT_EQ(dfix.size(), 4u);
  EXPECT_EQ(dfix[0], "DFIX   1.95120  0.00210  Fe1  O1_1");
  EXPECT_EQ(dfix[1], "DFIX   2.10000  0.00200  Fe1  O1_1.556");
  EXPECT_EQ(dfix[2], "DFIX   1.80000  0.00210  Cu12a  O1_1");
  EXPECT_EQ(dfix[3], "DFIX   1.95120  0.00310  O1  Fe1_1");
  EXPECT_EQ(starting(f, "=> Total number of independent distances: "),
            std::vector<std::string>{"=> Total number of independent distances:     4"});
  EXPECT_EQ(starting(f, "=> Total number of independent distance restraints: "),
            std::vector<std::string>{"=> Total number of independent distance restraints:     4"});
  // No angle pass: no help lines and a total of 0.
  EXPECT_TRUE(starting(f, "=> Help for possible angle").empty());
  EXPECT_EQ(starting(f, "=> Total number of possible angle restraints: "),
            std::vector<std::string>{"=> Total number of possible angle restraints:     0"});
  // Heading and the closing parts in their order.
  ASSERT_GT(f.size(), 20u);
  EXPECT_EQ(f[0], " FILE with lines for soft distance and angle constraints (restraints).");
  EXPECT_EQ(f[6], "");
  EXPECT_EQ(f[7], " Warning! ");
  EXPECT_EQ(f[10], "");
  EXPECT_EQ(f[11], "");
  EXPECT_EQ(f[12], "=> Total number of independent distances:     4");
  EXPECT_EQ(f[13], "   List of possible restraints: ");
  EXPECT_EQ(f[15], " At1   At2  ITnum     T1        T2        T3          DIST   SIGMA");
  EXPECT_EQ(f[16].size(), 134u);  // 2X and the whole 132-character row
}

TEST_F(RestraintFile, AnglesAndTheirRepeats) {
  {
    restraint_lists r(unit(), p1bar_);
    r.add_distance(1, "Si1", "O1", 1, {0, 0, 0}, 1.61f, 0.001f);
    r.add_distance(2, "Si1", "O2", 2, {0, 1, 0}, 1.62f, 0.001f);
    r.add_distance(3, "Si1", "O_3", 1, {0, 0, 0}, 1.63f, 0.001f);
    r.begin_angles("Si1");
    r.add_angle("Si1", 1, " O1", 2, " O2", 35.25f, 0.05f);
    // Same angle, central atom and first neighbour: a repeat whatever follows.
    r.add_angle("Si1", 1, " O1", 3, " O_3", 35.25f, 0.05f);
    // A first neighbour whose label holds "_": the compared part ends there,
    // before its own symmetry code.
    r.add_angle("Si1", 3, " O_3", 1, " O1", 36.0f, 0.05f);
    r.add_angle("Si1", 3, " O_4", 2, " O2", 36.0f, 0.05f);  // repeat: equal up to "O_"
    // Another central atom with no pair still gets its help line.
    r.add_distance(1, "O1", "Si1", 1, {0, 0, 0}, 1.61f, 0.001f);
    r.begin_angles("O1");
    EXPECT_EQ(r.angle_count(), 2);
    r.close();
  }
  const auto f = file();
  EXPECT_EQ(starting(f, "=> Help for possible angle restraints around atom "),
            (std::vector<std::string>{"=> Help for possible angle restraints around atom Si1",
                                      "=> Help for possible angle restraints around atom O1"}));
  const auto cand = starting(f, "Si1   O1 ");
  ASSERT_EQ(cand.size(), 2u);
  // Rotation numbers: the identity 1, the inversion -1.
  EXPECT_EQ(cand[0], "Si1   O1   O2    1  -1   0.0000  0.0000  0.0000   0.0000  1.0000  0.0000  35.25   0.05");
  const auto afix = starting(f, "AFIX ");
  ASSERT_EQ(afix.size(), 2u);
  EXPECT_EQ(afix[0], "AFIX    35.250    0.050  Si1  O1_1  O2_2.565");
  EXPECT_EQ(afix[1], "AFIX    36.000    0.050  Si1  O_3_1  O1_1");
  EXPECT_EQ(starting(f, "=> Total number of possible angle restraints: "),
            std::vector<std::string>{"=> Total number of possible angle restraints:     2"});
}

TEST_F(RestraintFile, FiveHundredEntriesAtMost) {
  {
    restraint_lists r(unit(), p1bar_);
    for (int n = 1; n <= 503; ++n) r.add_distance(n, "A1", "B1", 1, {0, 0, 0}, 1.0f + 0.001f * n, 0.001f);
    EXPECT_EQ(r.distance_count(), 500);
    r.close();
  }
  EXPECT_TRUE(err_geom);
  const auto f = file();
  const auto dfix = starting(f, "DFIX ");
  ASSERT_EQ(dfix.size(), 500u);
  EXPECT_EQ(dfix[499], "DFIX   1.50000  0.00100  A1  B1_1");  // the 500th kept, not overwritten
  EXPECT_EQ(starting(f, "=> Warning!      3 further independent distances").size(), 1u);
  EXPECT_EQ(starting(f, "=> Total number of independent distances: "),
            std::vector<std::string>{"=> Total number of independent distances:   500"});
}

TEST_F(RestraintFile, OneFileForTheWholeRun) {
  {
    restraint_lists r(unit(), p1bar_);
    r.add_distance(1, "Fe1", "O1", 1, {0, 0, 0}, 2.0f, 0.001f);
    r.close();
  }
  {
    restraint_lists r(unit(), p1bar_);
    r.add_distance(1, "Ti1", "O1", 1, {0, 0, 0}, 1.9f, 0.001f);
    r.close();
  }
  auto f = file();
  EXPECT_EQ(starting(f, " FILE with lines").size(), 2u);
  const auto dfix = starting(f, "DFIX ");
  ASSERT_EQ(dfix.size(), 2u);
  EXPECT_EQ(dfix[0], "DFIX   2.00000  0.00100  Fe1  O1_1");
  EXPECT_EQ(dfix[1], "DFIX   1.90000  0.00100  Ti1  O1_1");
  // An analysis that stops before its end leaves the file as it was.
  {
    restraint_lists r(unit(), p1bar_);
    r.add_distance(1, "Zr1", "O1", 1, {0, 0, 0}, 2.1f, 0.001f);
  }
  EXPECT_EQ(file(), f);
  EXPECT_FALSE(std::filesystem::exists(std::string(Restraint_File_Name) + ".tmp"));
  // A new run starts the file afresh.
  init_restraint_file();
  {
    restraint_lists r(unit(), p1bar_);
    r.close();
  }
  f = file();
  EXPECT_EQ(starting(f, " FILE with lines").size(), 1u);
  EXPECT_TRUE(starting(f, "DFIX ").empty());
}

// A file in place that cannot be replaced (read-only) is reported and kept
// as it was, with no temporary left beside it.
TEST_F(RestraintFile, FileThatCannotBeReplacedIsReported) {
  {
    std::ofstream(Restraint_File_Name) << "old\n";
  }
  std::filesystem::permissions(Restraint_File_Name, std::filesystem::perms::owner_read);
  {
    restraint_lists r(unit(), p1bar_);
    r.add_distance(1, "Fe1", "O1", 1, {0, 0, 0}, 2.0f, 0.001f);
    r.close();
  }
  EXPECT_TRUE(err_geom);
  EXPECT_EQ(err_mess_geom, " => The restraint file OTL_Restraints.tpcr cannot be written");
  EXPECT_EQ(file(), std::vector<std::string>{"old"});
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_)) ++entries;
  EXPECT_EQ(entries, 1);
  // The next run's file does not hold the section that was not written.
  std::filesystem::permissions(Restraint_File_Name, std::filesystem::perms::owner_all);
  init_err_geom();
  {
    restraint_lists r(unit(), p1bar_);
    r.close();
  }
  EXPECT_FALSE(err_geom);
  EXPECT_EQ(starting(file(), " FILE with lines").size(), 1u);
}

TEST_F(RestraintFile, UnitThatCannotBeOpened) {
  restraint_lists r(0, p1bar_);
  EXPECT_FALSE(r.active());
  EXPECT_TRUE(err_geom);
  r.add_distance(1, "A", "B", 1, {0, 0, 0}, 1.0f, 0.0f);
  r.close();
  EXPECT_FALSE(std::filesystem::exists(Restraint_File_Name));
}

}  // namespace

// The distance analysis with deviations hands its distances and angles to the
// restraint file when it is given a unit for it: rutile, Ti at 0,0,0 and O at
// x,x,0 in P 42/m n m.
TEST_F(RestraintFile, WrittenByTheDistanceAnalysis) {
  cs::group_symmetry_type g;
  cs::set_spacegroup("P 42/m n m", g);
  ASSERT_FALSE(cs::Err_Symm) << cs::Err_Mess_Symm;
  Cell_Type cell;
  crystal_types::set_crystal_cell({4.594f, 4.594f, 2.959f}, {90.0f, 90.0f, 90.0f}, cell, "A",
                                  vec3f{0.001f, 0.001f, 0.001f}, vec3f{});
  atom_module::atom_set_type a;
  atom_module::allocate_atom_list(2, a);
  a.atom(1).Lab = "Ti1";
  a.atom(1).ChemSymb = "Ti";
  a.atom(1).X = {0.0f, 0.0f, 0.0f};
  a.atom(2).Lab = "O1";
  a.atom(2).ChemSymb = "O";
  a.atom(2).X = {0.3049f, 0.3049f, 0.0f};
  a.atom(2).X_Std = {0.0002f, 0.0002f, 0.0f};
  calc_dist_angle_sigma(2.2f, 2.2f, cell, g, a, std::nullopt, unit());
  ASSERT_FALSE(err_geom) << err_mess_geom;
  const auto f = file();
  const auto dfix = starting(f, "DFIX ");
  // Two independent Ti-O distances (apical and equatorial), each kept once.
  ASSERT_EQ(dfix.size(), 2u) << (f.empty() ? "no file" : f[0]);
  for (const auto& l : dfix) EXPECT_NE(l.find("Ti1"), std::string::npos) << l;
  EXPECT_FALSE(starting(f, "AFIX ").empty());
}
