// The bond analysis of a refined phase: its structure file with the refined
// values and deviations, read back by the library, and the listing with the
// distances and bond-valence sums of MgO, also among the end of run's files
// put in place together; an unknown group, an unreadable file and limits
// whose listing would fill a disk end the analysis with a note.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_symmetry_build.h"
#include "crystlib/units.h"
#include "engine/dfinou.h"
#include "engine/fexpu_glisk.h"
#include "test_cycle_model.h"

namespace {

namespace fs = std::filesystem;
namespace rc = run_control_test;
namespace io = engine::tessival_inout;
namespace bd = engine::fexpu::bonds;
namespace tp = engine::tessival_params;

// MgO (rock salt, a = 4.2112 refined with deviation 0.0004) as phase 2 of a
// run whose phase 1 has one atom.
class BondFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    cycle_test::ensure_arrays();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::make_unique<rc::scratch_dir>(std::string("bonds_") + info->name());
    io::FILENAM = "abc";
    tp::NPHASE = 2;
    tp::NATOM(1) = 1;
    tp::NATOM(2) = 2;
    tp::PHSNM(2) = "MgO periclase";
    crystlib::crystallographic_symmetry::set_spacegroup("F m -3 m", tp::Spgr(2));
    const float cell[6] = {4.2112f, 4.2112f, 4.2112f, 90, 90, 90};
    for (int k = 1; k <= 6; ++k) tp::SAVEC(2, k, 1) = cell[k - 1];
    tp::MAXS = 2;
    for (int k = 6; k <= 8; ++k) {
      tp::LPAR(2, k, 1) = 1;
      tp::APAR(2, k, 1) = 1.0f;
    }
    tp::SVALX(1) = 0.0004f;
    tp::SVALX(2) = 0.03f;
    atom(2, "Mg1", "MG", {0, 0, 0}, 0.3f, 1);
    atom(3, "O1", "O", {0.5f, 0.5f, 0.5f}, 0.5f, 2);
    tp::LP(3, 4) = 2;  // B of O1 refined
    tp::dis_max(2) = 3.0f;
    tp::ang_max(2) = 0.0f;
    tp::bvs(2) = "BVS";
    tp::N_cations(2) = 1;
    tp::N_anions(2) = 1;
    tp::cations(2, 1) = "MG+2";
    tp::anions(2, 1) = "O-2";
    tp::tolerance(2) = 20.0f;
    tp::JDIST(2) = 3;
    crystlib::units::open_unit(7, "abc.out", "replace");
  }
  void TearDown() override {
    crystlib::units::close_all();
    cycle_test::reset_links();
    engine::tessival_init::init_val();
    tp::MAXS = 0;
    io::FILENAM.clear();
    dir_.reset();
  }
  static void atom(int k, const char* lab, const char* typ, crystlib::vec3f x, float b, int spc) {
    tp::ATEXT(k) = lab;
    tp::NTYP(k) = typ;
    for (int j = 1; j <= 3; ++j) tp::XL(k, j) = x(j);
    tp::XL(k, 4) = b;
    tp::XL(k, 5) = 1.0f / 48.0f;
    tp::sp_species(k) = spc;
  }
  std::unique_ptr<rc::scratch_dir> dir_;
};

TEST_F(BondFiles, StructureFileAndListingOfMgO) {
  bd::glisk(2);
  const std::vector<std::string> ocf = rc::read_lines("abc_2.ocf");
  ASSERT_GE(ocf.size(), 12u);
  EXPECT_EQ(ocf[1], "Title  OCF-file generated from Tessival for phase: MgO periclase");
  EXPECT_EQ(ocf[3], "Cell    4.2112(4)  4.2112(4)  4.2112(4)  90.00000  90.00000  90.00000");
  EXPECT_EQ(ocf[5], "SpGR  F M -3 M");
  // Species from the species line (bond valences asked), values in their
  // columns, the refined B with its deviation.
  EXPECT_EQ(ocf[8], "Atom Mg1  MG+2  0.00000     0.00000     0.00000     0.30000     0.02083");
  EXPECT_EQ(ocf[9], "Atom O1   O-2   0.50000     0.50000     0.50000     0.50(3)     0.02083");
  EXPECT_EQ(ocf[12], "DISTANCE ");
  EXPECT_EQ(ocf.back(), "TOL   20.0000");

  // The listing: the banner, the echo of the file, Mg-O at a/2 with its
  // deviation, and bond-valence sums near 2 for both ions.
  const std::string dis = rc::read_file("abc_2.dis");
  EXPECT_NE(dis.find("====== PROGRAM GLISK ======"), std::string::npos);
  EXPECT_NE(dis.find("         SpGR  F M -3 M"), std::string::npos);
  EXPECT_NE(dis.find("( Mg1 )-( O1  ): 2.10560(20)"), std::string::npos) << dis;
  EXPECT_EQ(dis.find("finished in error"), std::string::npos);
  EXPECT_FALSE(fs::exists("abc_2.dis.part"));
  EXPECT_TRUE(fs::exists("abc_2_sum.bvs"));
}

TEST_F(BondFiles, FailuresEndTheAnalysisWithANote) {
  // A group the model does not know: the note ends the structure file and
  // nothing else is written.
  tp::Spgr(2).SPG_Symb = "unknown";
  bd::glisk(2);
  const std::vector<std::string> ocf = rc::read_lines("abc_2.ocf");
  EXPECT_EQ(ocf.back(), " In a future release the user-given symmetry operators will be used");
  EXPECT_FALSE(fs::exists("abc_2.dis"));

  // Bond valences for a cation without parameters: the listing says so and
  // holds no sums; the run goes on.
  crystlib::crystallographic_symmetry::set_spacegroup("F m -3 m", tp::Spgr(2));
  tp::cations(2, 1) = "XX+2";
  bd::glisk(2);
  const std::string dis = rc::read_file("abc_2.dis");
  EXPECT_NE(dis.find(" => PROGRAM GLISK finished in error!"), std::string::npos) << dis;
  EXPECT_FALSE(fs::exists("abc_2.dis.part"));
}


TEST_F(BondFiles, AmongTheEndOfRunFilesTheStructureFileIsReadBack) {
  // The end of the run writes its files as one batch put in place at its
  // end: the structure file written there is read back, though no file of
  // that name stood before.
  ASSERT_FALSE(fs::exists("abc_2.ocf"));
  {
    crystlib::units::replacement_batch files_together;
    bd::glisk(2);
  }
  const std::string dis = rc::read_file("abc_2.dis");
  EXPECT_NE(dis.find("( Mg1 )-( O1  ): 2.10560(20)"), std::string::npos) << dis;
  EXPECT_EQ(dis.find("contains nothing"), std::string::npos);
  EXPECT_EQ(rc::read_file("abc.out").find("GLISK finished in error"), std::string::npos);
}

TEST_F(BondFiles, LimitsWhoseListingWouldFillADiskAreRefused) {
  // Distances and angles up to 30 A around the ions of MgO: some 12,000
  // neighbours each, tens of gigabytes of angles. The listing says why it
  // stops and holds no distance; the bond-valence sums still follow.
  tp::dis_max(2) = 30.0f;
  tp::ang_max(2) = 30.0f;
  bd::glisk(2);
  const std::string dis = rc::read_file("abc_2.dis");
  EXPECT_NE(dis.find(" => Distances up to 30.0000 and angles up to 30.0000 angstrom would take more than 1 GB (at "
                     "least "),
            std::string::npos)
      << dis;
  EXPECT_NE(dis.find("neighbours around Mg1): give smaller limits"), std::string::npos) << dis;
  EXPECT_EQ(dis.find("( Mg1 )-( O1  ):"), std::string::npos);
  EXPECT_LT(fs::file_size("abc_2.dis"), 100000u);
  if (fs::exists("OTL_Restraints.tpcr")) EXPECT_LT(fs::file_size("OTL_Restraints.tpcr"), 100000u);
}

}  // namespace
