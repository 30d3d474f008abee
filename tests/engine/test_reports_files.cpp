// The SHELX-style instruction file and the Fourier-map template of the first
// phase: golden records of a small monoclinic model, the instruction file
// read back by the library's SHELX reader, and the variants of the template.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crystlib/farray.h"
#include "crystlib/otl_atom_mod.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_io_formats.h"
#include "crystlib/otl_io_formats_shelx.h"
#include "crystlib/otl_symmetry_build.h"
#include "crystlib/program_stop.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fout_files.h"
#include "engine/zv_init.h"
#include "test_reports_support.h"
#include "test_run_control_support.h"

namespace {

namespace tp = engine::tessival_params;
namespace io = engine::tessival_inout;
namespace af = engine::aux_files;
namespace rc = run_control_test;
namespace cs = crystlib::crystallographic_symmetry;

using reports_test::lines_of;

// One row of the test model, in the units of the engine's own atom table, so set_atoms copies the
// values over unscaled.
struct atom_row {
  const char* label;
  int species;  // in the species table of pattern 1
  // The isotropic displacement b is a B value, not U. The occupancy already holds the site's
  // share: a full atom on a centre of P 21/c has 0.5, not 1.
  float x, y, z, b, occ;
  int mult;
  bool aniso;
  // Order 11, 22, 33, 12, 13, 23, the order in which the read-back test pairs them with the
  // reciprocal metric. Isotropic rows give {}, which makes all six zero.
  float beta[6];
};

// The writers take their model from the engine's global arrays, not from arguments, so the fixture
// fills those arrays before each test and resets them afterwards. A test changes only the entries
// it is about and inherits the rest of the P 21/c model.
class ReportFiles : public ::testing::Test {
 protected:
  // init_val comes first because it would otherwise wipe the model set below it.
  void SetUp() override {
    engine::tessival_init::init_val();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test name in the directory name keeps the tests apart. The tests open their output by
    // bare file name and list ".", so they depend on this object making its directory the current
    // one.
    dir_ = std::make_unique<rc::scratch_dir>(std::string("reports_files_") + info->name());
    io::FILENAM = "nio2";
    tp::N_PATT = 1;
    tp::TITLE = "Nickel oxide test model";
    tp::LAMDA(1, 1) = 1.54056f;
    // A second wavelength that differs visibly from LAMDA: with IRF at 4 the CELL record must
    // start with 0.7107, otherwise with 1.5406.
    tp::R_LAMBDA(1) = 0.71073f;
    tp::IRF(1, 1) = 0;
    tp::ICRYG = 0;
    tp::JBT(1) = 0;
    tp::JFOU(1) = 2;
    tp::SYMB(1) = "P 1 21/c 1";
    cs::set_spacegroup(tp::SYMB(1), tp::Spgr(1));
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
    // half-built space group.
    ASSERT_FALSE(cs::Err_Symm);
    // Must follow set_spacegroup, which fills NumOps. The centre of symmetry is given separately
    // by ICET, 2 for centric and 1 for acentric.
    tp::MLTG(1) = tp::Spgr(1).NumOps;
    tp::ICET(1) = 2;
    crystlib::crystal_types::set_crystal_cell({5.1f, 6.2f, 7.3f}, {90.0f, 101.5f, 90.0f}, tp::cellp(1), "A");
    tp::NAM(1, 1) = "ni";
    tp::NAM(2, 1) = "o";
    tp::NAM(3, 1) = "c";
    set_atoms({
        {"Ni1", 1, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 2, true, {0.004f, 0.003f, 0.002f, 0.0001f, 0.0004f, -0.0002f}},
        {"O1", 2, 0.25f, 0.1f, 0.3f, 0.8f, 1.0f, 4, false, {}},
        {"O2", 2, 0.6f, 0.35f, 0.15f, 0.9f, 1.0f, 4, false, {}},
        {"C1", -3, 0.1f, 0.7f, 0.45f, 1.2f, 0.5f, 4, false, {}},
    });
  }
  void TearDown() override {
    engine::tessival_init::init_val();
    dir_.reset();
  }
  // Replaces the atom list by writing rows from 1 upwards and setting NATOM to their number. Rows
  // beyond the new count keep their old contents: three atoms set after the fixture's four leave
  // row 4 as it was, outside NATOM.
  static void set_atoms(const std::vector<atom_row>& atoms) {
    tp::NATOM(1) = static_cast<int>(atoms.size());
    int i = 0;
    for (const auto& a : atoms) {
      ++i;
      tp::ATEXT(i) = a.label;
      tp::PTR(i, 1, 1) = a.species;
      tp::XL(i, 1) = a.x;
      tp::XL(i, 2) = a.y;
      tp::XL(i, 3) = a.z;
      tp::XL(i, 4) = a.b;
      tp::XL(i, 5) = a.occ;
      tp::multipl(i) = a.mult;
      // 2 marks an anisotropic atom and 0 an isotropic one; the read-back test branches on the
      // same value.
      tp::N_T(i) = a.aniso ? 2 : 0;
      // The betas go to columns 13 to 18. The zeros of isotropic atoms are written too, so no beta
      // of an earlier atom in the same row survives.
      for (int c = 0; c < 6; ++c) tp::XL(i, 13 + c) = a.beta[c];
    }
  }
  std::unique_ptr<rc::scratch_dir> dir_;
};

// ---------------------------------------------------------------- SHELX-style file

TEST_F(ReportFiles, ShelxFileMatchesGolden) {
  af::shelxf(1);
  EXPECT_EQ(lines_of("nio2.ins"), lines_of(std::string(TEST_DATA_DIR) + "/engine/reports/shelx_p21c.ins"));
  // Nothing but the file itself is left in the directory.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(".")) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1);
}

// A round trip through an independent reader: it catches a file that matches its golden copy but
// does not mean the same structure. The expected values are taken from the engine arrays, so they
// follow any change to the fixture.
TEST_F(ReportFiles, ShelxFileReadsBackThroughTheLibrary) {
  af::shelxf(1);
  const auto text = lines_of("nio2.ins");
  crystlib::farray<std::string, 1> f(static_cast<int>(text.size()));
  // The vector counts from 0 and the farray from 1, hence the shift by one.
  for (size_t i = 0; i < text.size(); ++i) f(static_cast<int>(i) + 1) = text[i];
  crystlib::crystal_types::Cell_Type cell;
  cs::group_symmetry_type g;
  crystlib::atom_module::atom_set_type at;
  crystlib::io_formats::init_err_form();
  crystlib::io_formats::readn_set_xtal_shx(f, f.size(), cell, g, at);
  ASSERT_FALSE(crystlib::io_formats::err_form) << crystlib::io_formats::err_mess_form;
  for (int k = 1; k <= 3; ++k) {
    EXPECT_NEAR(cell.cell(k), tp::cellp(1).cell(k), 1e-4);
    EXPECT_NEAR(cell.ang(k), tp::cellp(1).ang(k), 1e-4);
  }
  EXPECT_EQ(g.Multip, tp::Spgr(1).Multip);
  EXPECT_EQ(g.Centred, tp::Spgr(1).Centred);
  // Fatal, because the loop below indexes the engine arrays and the atoms read by the same number
  // and relies on equal counts and equal order.
  ASSERT_EQ(at.natoms, tp::NATOM(1));
  for (int i = 1; i <= at.natoms; ++i) {
    SCOPED_TRACE(tp::ATEXT(i));
    EXPECT_EQ(at.atom(i).Lab, tp::ATEXT(i));
    for (int c = 1; c <= 3; ++c) EXPECT_NEAR(at.atom(i).X(c), tp::XL(i, c), 1e-5);
    if (tp::N_T(i) == 2) {
      // The whole displacement: the betas with B / 4 times the reciprocal
      // metric added (U to 5 decimals).
      const auto& G = tp::cellp(1).GR;
      // For Ni1, B / 4 is 0.125 and G(2, 2) is 1 / 6.2^2 = 0.0260, so the 22 term should come back
      // as 0.003 + 0.00325 = 0.00625. G(1, 2) is zero in this monoclinic cell, which leaves the 12
      // term at its plain beta, while the 13 term does get a share.
      const float iso[6] = {G(1, 1), G(2, 2), G(3, 3), G(1, 2), G(1, 3), G(2, 3)};
      for (int c = 1; c <= 6; ++c)
        EXPECT_NEAR(at.atom(i).U(c), tp::XL(i, 12 + c) + 0.25f * tp::XL(i, 4) * iso[c - 1], 1e-5);
    } else {
      EXPECT_NEAR(at.atom(i).Biso, tp::XL(i, 4), 2e-4);
    }
  }
  // The site occupation is the occupancy of the control file, the chemical
  // occupancy times the site's share of the general position: a full site
  // on a centre 2 / 4, a full general site 1.
  EXPECT_NEAR(at.atom(1).Occ, 0.5f, 1e-5);
  EXPECT_NEAR(at.atom(2).Occ, 1.0f, 1e-5);
  // C1 also has 0.5, but for another reason than Ni1: it is a half-occupied atom on a general
  // position, 4 / 4 times 0.5.
  EXPECT_NEAR(at.atom(4).Occ, 0.5f, 1e-5);
  // Every record fits the 80 columns that SHELX reads, and HKLF closes the
  // instructions after the atoms (SHELX reads nothing after it).
  for (const auto& s : text) EXPECT_LE(s.size(), 80u) << s;
  // Fatal, since size() - 2 is unsigned and would wrap round for a shorter file.
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text[text.size() - 2], "HKLF 3");
  EXPECT_EQ(text.back(), "END  ");
}

// Covers the records that depend on a choice. LATT carries the lattice type as its number (P 1, I
// 2, F 4) and a minus sign when the structure is acentric; a leading COMM is cut from the title
// before TITL is put in front.
TEST_F(ReportFiles, ShelxRecordVariants) {
  struct variant {
    const char* what;
    int cen;
    const char* symbol;
    const char* title;
    int irf;
    const char* latt;
    const char* titl;
    const char* cell_prefix;
  } cases[] = {
      {"primitive centric", 2, "P 1 21/c 1", "Nickel", 0, "LATT   1", "TITL Nickel", "CELL   1.5406"},
      {"primitive acentric", 1, "P 1 21 1", "COMMNickel", 0, "LATT  -1", "TITL Nickel", "CELL   1.5406"},
      {"body centred, single-crystal wavelength", 2, "I 1 2/m 1", "Ni", 4, "LATT   2", "TITL Ni", "CELL   0.7107"},
      {"face centred acentric", 1, "F 2 2 2", "Ni", 0, "LATT  -4", "TITL Ni", "CELL   1.5406"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tp::ICET(1) = c.cen;
    // Only the symbol and ICET change here, while Spgr stays P 21/c from the fixture. The expected
    // LATT values therefore hold only if the writer takes the lattice from the symbol's text and
    // the centre from ICET.
    tp::SYMB(1) = c.symbol;
    tp::TITLE = c.title;
    tp::IRF(1, 1) = c.irf;
    const auto r = af::shelx_records(1);
    EXPECT_EQ(r[0], c.titl);  // no trailing blanks
    EXPECT_EQ(r[1].substr(0, 13), c.cell_prefix);
    EXPECT_EQ(r[3], c.latt);
  }
}

TEST_F(ReportFiles, ShelxWithoutAtomsAndInP1) {
  tp::NATOM(1) = 0;
  tp::SYMB(1) = "P 1";
  cs::set_spacegroup(tp::SYMB(1), tp::Spgr(1));
  tp::MLTG(1) = 1;
  const auto r = af::shelx_records(1);
  // Fatal, as the checks below index up to record 13. SFAC stands at 4, directly after LATT at 3,
  // because P 1 has no operator besides the identity to list. SFAC and UNIT are kept even with
  // nothing to count.
  ASSERT_EQ(r.size(), 14u);
  EXPECT_EQ(r[4], "SFAC");
  EXPECT_EQ(r[5], "UNIT ");
  EXPECT_EQ(r[12], "HKLF 3");
  EXPECT_EQ(r[13], "END  ");
}

TEST_F(ReportFiles, ShelxUnitCountsAtomsInSfacOrder) {
  // 0.49999 x 2 operators x 2 (centric) x 4 (F) = 7.99992: 8 atoms, not 7.
  set_atoms({{"Ni1", 1, 0.0f, 0.0f, 0.0f, 0.5f, 0.49999f, 4, false, {}}});
  tp::MLTG(1) = 2;
  tp::SYMB(1) = "F 1 2/m 1";
  auto r = af::shelx_records(1);
  EXPECT_NE(std::find(r.begin(), r.end(), "UNIT    8"), r.end());
  // Species numbers of the pattern in another order than the atoms meet
  // them: SFAC, UNIT and the atom entries all count in SFAC's order.
  tp::MLTG(1) = 1;
  // ICET is still 2 from the fixture, so the counts below are doubled: carbon (1 + 1) x 1 x 2 = 4
  // and oxygen 0.5 x 1 x 2 = 1.
  tp::SYMB(1) = "P 1";
  set_atoms({{"C1", 3, 0.1f, 0.2f, 0.3f, 1.0f, 1.0f, 1, false, {}},
             {"O1", 2, 0.3f, 0.2f, 0.1f, 1.0f, 0.5f, 1, false, {}},
             {"C2", 3, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 1, false, {}}});
  r = af::shelx_records(1);
  // Carbon is species 3 of the pattern but is met first, so it becomes number 1 in SFAC and oxygen
  // number 2. The atom entries checked below must use these new numbers.
  EXPECT_NE(std::find(r.begin(), r.end(), "SFAC  c  o"), r.end());
  EXPECT_NE(std::find(r.begin(), r.end(), "UNIT    4   1"), r.end());
  int c2 = -1;
  for (size_t i = 0; i < r.size(); ++i)
    if (r[i].rfind("C2  ", 0) == 0) c2 = static_cast<int>(i);
  ASSERT_GE(c2, 0);
  EXPECT_EQ(r[static_cast<size_t>(c2)].substr(0, 8), "C2    1 ");
  EXPECT_EQ(r[static_cast<size_t>(c2) - 1].substr(0, 8), "O1    2 ");
}

// ---------------------------------------------------------------- Fourier template

TEST_F(ReportFiles, FourierTemplateMatchesGolden) {
  tp::JFOU(1) = 3;
  af::fourier_template(1);
  EXPECT_EQ(lines_of("nio2.inp"), lines_of(std::string(TEST_DATA_DIR) + "/engine/reports/fourier_p21c.inp"));
}

// Each row sets every input it depends on, so no row relies on the one before. JFOU is set for the
// pattern under test, whereas JBT and NATOM are set at index 1 throughout. The file name gets a
// pattern suffix only when there are several patterns.
TEST_F(ReportFiles, FourierTemplateVariants) {
  struct variant {
    const char* what;
    int fou, jbt, npatt, pattern, natoms;
    const char* synthesis;
    const char* file;
    const char* form;  // "" when no Form record
    const char* scan;
  } cases[] = {
      {"Fobs, A B layout", -3, 0, 1, 1, 4, "Fourier Fobs ", "File  fou nio2.fou", "Form    h k l   A  B  fo ",
       "Scan   5"},
      {"profile matching", 4, 2, 1, 1, 4, "Fourier Patt FOSQ", "File  fou nio2.fou", "Form    h k l fo fc phase",
       "Scan   5"},
      {"two patterns, no layout", 5, 0, 2, 2, 4, "Fourier Fobs ", "File  fou nio2_2.fou", "", "Scan   5"},
      {"twelve patterns", 3, 0, 12, 12, 4, "Fourier Fobs ", "File  fou nio2_12.fou", "Form    h k l   A  B  fo ",
       "Scan   5"},
      {"no atoms", 3, 0, 1, 1, 0, "Fourier Fobs ", "File  fou nio2.fou", "Form    h k l   A  B  fo ", "Scan   5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tp::JFOU(c.pattern) = c.fou;
    tp::JBT(1) = c.jbt;
    tp::N_PATT = c.npatt;
    tp::NATOM(1) = c.natoms;
    const auto r = af::fourier_records(c.pattern);
    // Index of the first record equal to the whole string, trailing blanks included, or -1 when
    // there is none.
    auto at = [&](const std::string& s) {
      for (size_t i = 0; i < r.size(); ++i)
        if (r[i] == s) return static_cast<int>(i);
      return -1;
    };
    EXPECT_GE(at(c.synthesis), 0);
    EXPECT_GE(at(c.file), 0);
    EXPECT_GE(at(c.scan), 0);
    EXPECT_EQ(at("  ! Atoms in the asymmetric unit ") >= 0, c.natoms > 0);
    const int fmt = at("  ! Format of the Fourier-reflection file");
    ASSERT_GE(fmt, 0);
    // The layout is optional, so its absence is checked by position: the record after the format
    // comment must then already be the heading of the next section.
    if (*c.form) {
      EXPECT_EQ(r[static_cast<size_t>(fmt) + 1], c.form);
    } else {
      EXPECT_EQ(r[static_cast<size_t>(fmt) + 1], "  ! List distances");
    }
    // The empty record and the space-group comment follow the cell in every case.
    const int cellrec = at("  ! Cell parameters");
    ASSERT_GE(cellrec, 0);
    const size_t sg = static_cast<size_t>(at("  ! Space group symbol"));
    EXPECT_EQ(r[sg - 1], "");
  }
  // Only the count is raised, which is enough for Scan: it stays at 5 for 0 and 4 atoms and
  // follows the number of atoms at 12. The other settings are those left by the last row above.
  tp::NATOM(1) = 12;
  const auto r = af::fourier_records(1);
  EXPECT_NE(std::find(r.begin(), r.end(), "Scan  12"), r.end());
}

// The directory in the name does not exist in the scratch directory, so the output file cannot be
// opened. Both writers must report this by throwing program_stop, not by returning without a file.
TEST_F(ReportFiles, UnwritableFileStopsTheRun) {
  io::FILENAM = "missing_dir/nio2";
  EXPECT_THROW(af::shelxf(1), crystlib::program_stop);
  EXPECT_THROW(af::fourier_template(1), crystlib::program_stop);
}

}  // namespace
