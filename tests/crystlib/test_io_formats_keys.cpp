// Keyword structure-input files: the keyword readers and their messages, the
// job block, and phases of a real two-phase file against cctbx and gemmi
// (tests/data/io_formats_reference.txt, from scripts/gen_io_formats_reference.py).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/otl_io_formats.h"
#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_string_util.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/otl_symmetry_build.h"
#include "crystlib/units.h"
#include "io_formats_test_lines.h"
#include "test_temp.h"

using namespace crystlib;
using namespace crystlib::io_formats;
using namespace io_formats_test;

namespace {

file_lines_type load(const std::string& name) {
  const std::vector<std::string> v = read_text(data_path(name));
  file_lines_type f;
  f.nlines = static_cast<int>(v.size());
  f.line = lines_of(v);
  return f;
}

// One block of the reference: "# <title>" then key lines; atoms in order.
struct reference_block {
  std::map<std::string, std::vector<double>> values;
  std::vector<std::vector<std::string>> atoms;
};

std::map<std::string, reference_block> load_reference() {
  std::ifstream in(data_path("io_formats_reference.txt"));
  std::map<std::string, reference_block> r;
  std::string title;
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("# ", 0) == 0) {
      title = l.substr(2);
      continue;
    }
    std::istringstream s(l);
    std::string key;
    s >> key;
    if (key.empty()) continue;
    std::vector<std::string> words;
    for (std::string w; s >> w;) words.push_back(w);
    if (key == "atom") {
      r[title].atoms.push_back(words);
    } else if (key == "group") {
      r[title].values[key] = {std::stod(words[0]), std::stod(words[1]), std::stod(words[2])};
      r[title].values["lattice"] = {static_cast<double>(words[3][0])};
    } else {
      for (const auto& w : words) r[title].values[key].push_back(std::stod(w));
    }
  }
  return r;
}

// Every test starts without an error state of the module or of the scanner,
// as the first call of a program does.
class IoFormatsKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    init_err_form();
    string_utilities::iErr_fmt = 0;
  }
};

}  // namespace

// ---------------------------------------------------------------- messages

// Every message of the keyword readers, verbatim, each with the input that
// raises it.
TEST_F(IoFormatsKeys, MessageTable) {
  struct row {
    const char* what;
    std::vector<std::string> lines;
    std::function<void(const farray<std::string, 1>&)> call;
    const char* message;
  };
  atom_type at;
  Cell_Type cell;
  vec6f c6;
  mat3f m;
  vec3f o;
  std::string s;
  const std::vector<row> rows = {
      {"ATOM keyword", {"ATAM O1 O 0.1 0.2 0.3"}, [&](auto& f) { read_atom(f(1), at); },
       " Error reading the ATOM keyword"},
      {"no number", {"ATOM O1 O x 0.2 0.3"}, [&](auto& f) { read_atom(f(1), at); },
       "Error reading parameters of atom:O1"},
      {"two numbers", {"ATOM O1 O 0.1 0.2"}, [&](auto& f) { read_atom(f(1), at); },
       "Error reading Coordinates of atom:O1"},
      {"symbol word left out", {"ATOM O1 0.1 0.2 0.3"}, [&](auto& f) { read_atom(f(1), at); },
       "Error reading Coordinates of atom:O1"},
      {"five U terms", {"U_IJ 0.01 0.01 0.01 0 0"},
       [&](auto& f) {
         at.Lab = "Fe1";
         read_uvals(f(1), at, "u_ij");
       },
       "  Error reading the anisotropic thermal parameters of atom:Fe1"},
      {"seven U terms", {"U_IJ 0.01 0.01 0.01 0 0 0 0"},
       [&](auto& f) {
         at.Lab = "Fe1";
         read_uvals(f(1), at, "u_ij");
       },
       "  Error reading the anisotropic thermal parameters of atom:Fe1"},
      {"five cell numbers", {"CELL 5.43 5.43 5.43 90 90"}, [&](auto& f) { read_file_cellt(f, 1, 1, cell); },
       " Bad Cell Parameters..."},
      {"no CELL line", {"SPGR P 1"}, [&](auto& f) { read_file_cellt(f, 1, 1, cell); }, " Bad Cell Parameters..."},
      {"title holding cell", {"TITLE a cell of silicon", "CELL 5.43 5.43 5.43 90 90 90"},
       [&](auto& f) { read_file_cellt(f, 1, 2, cell); }, " Bad Cell Parameters..."},
      {"cellc with a deviation", {"CELL 5.43(1) 5.43 5.43 90 90 90"},
       [&](auto& f) { read_file_cellc(f, 1, 1, c6); }, " Bad Cell Parameters..."},
      {"CELL keyword", {"CELX 5.43 5.43 5.43 90 90 90"}, [&](auto& f) { read_cell(f(1), c6); },
       " Error reading the CELL keyword"},
      {"cell line, five numbers", {"CELL 5.43 5.43 5.43 90 90"}, [&](auto& f) { read_cell(f(1), c6); },
       " Error reading the Cell Parameters"},
      {"SPGR blank", {"SPGR   "}, [&](auto& f) { read_file_spg(f, 1, 1, s); },
       " Problems reading the Space Group symbol/number"},
      {"SPGR comment alone", {"SPGR ! to be found"}, [&](auto& f) { read_file_spg(f, 1, 1, s); },
       " Problems reading the Space Group symbol/number"},
      {"no SUBG line", {"SPGR P 1"}, [&](auto& f) { read_file_spg(f, 1, 1, s, false); },
       " Problems reading the Space Group symbol/number"},
      {"TRANS eleven", {"TRANS 1 0 0 0 1 0 0 0 1 0.5 0"}, [&](auto& f) { read_file_transf(f, 1, 1, m, o); },
       " Bad matrix/origin setting..."},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    set_err_form("left from before");
    const auto f = lines_of(r.lines);
    r.call(f);
    EXPECT_TRUE(err_form);
    EXPECT_EQ(err_mess_form, r.message);
  }
  // The readers that never fail clear the state.
  const auto f = lines_of({"WAVE x"});
  float a = 0, b = 0, c = 0;
  set_err_form("left from before");
  read_file_lambda(f, 1, 1, a, b, c);
  EXPECT_FALSE(err_form);
  set_err_form("left from before");
  read_file_rngsintl(f, 1, 1, a, b);
  EXPECT_FALSE(err_form);
  EXPECT_EQ(err_mess_form, "");
}

// ---------------------------------------------------------------- ATOM lines

TEST_F(IoFormatsKeys, AtomLines) {
  struct row {
    const char* line;
    const char* lab;
    const char* symb;
    vec3f x, xs;
    float biso, bstd, occ, ostd, moment, charge;
  };
  const row rows[] = {
      {"ATOM O1 O 0.1 0.2 0.3", "O1", "O", {0.1f, 0.2f, 0.3f}, {}, 0, 0, 0, 0, 0, 0},
      {"ATOM Fe1 Fe3+ 0.0 0.0 0.0 0.5 1.0", "Fe1", "Fe", {}, {}, 0.5f, 0, 1.0f, 0, 0, 3},
      {"ATOM O1 O2- 0.25(1) 0.25 0.25 0.7(2) 0.5", "O1", "O", {0.25f, 0.25f, 0.25f}, {0.01f, 0, 0}, 0.7f, 0.2f,
       0.5f, 0, 0, -2},
      {"atom Mn2 Mn+3 0.1 0.2 0.3", "Mn2", "Mn", {0.1f, 0.2f, 0.3f}, {}, 0, 0, 0, 0, 0, 3},
      {"ATOM C4 C+4 0.1 0.2 0.3", "C4", "C", {0.1f, 0.2f, 0.3f}, {}, 0, 0, 0, 0, 0, 4},
      {"ATOM Cl1 Cl1- 0.1 0.2 0.3", "Cl1", "Cl", {0.1f, 0.2f, 0.3f}, {}, 0, 0, 0, 0, 0, -1},
      {"ATOM Na1 Na+ 0.1 0.2 0.3", "Na1", "Na", {0.1f, 0.2f, 0.3f}, {}, 0, 0, 0, 0, 0, 0},
      // A charge given as the seventh number wins; 0 lets the symbol decide.
      {"ATOM Fe1 Fe3+ 0 0 0 0.5 1.0 2.2 1.5", "Fe1", "Fe", {}, {}, 0.5f, 0, 1.0f, 0, 2.2f, 1.5f},
      {"ATOM Fe1 Fe3+ 0 0 0 0.5 1.0 2.2 0", "Fe1", "Fe", {}, {}, 0.5f, 0, 1.0f, 0, 2.2f, 3},
      // Long label cut to five; a "!" comment ends the numbers.
      {"ATOM Oxygen12 O 0.1 0.2 0.3 0.4 0.9 ! a comment", "Oxyge", "O", {0.1f, 0.2f, 0.3f}, {}, 0.4f, 0, 0.9f, 0,
       0, 0},
      // Numbers eight to ten are read and not used.
      {"ATOM S1 S 0.1 0.2 0.3 1 1 0 0 7 8 9", "S1", "S", {0.1f, 0.2f, 0.3f}, {}, 1, 0, 1, 0, 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    atom_type at;
    read_atom(r.line, at);
    ASSERT_FALSE(err_form) << err_mess_form;
    EXPECT_EQ(at.Lab, r.lab);
    EXPECT_EQ(at.ChemSymb, r.symb);
    EXPECT_EQ(at.X, r.x);
    EXPECT_EQ(at.X_Std, r.xs);
    EXPECT_FLOAT_EQ(at.Biso, r.biso);
    EXPECT_FLOAT_EQ(at.Biso_std, r.bstd);
    EXPECT_FLOAT_EQ(at.Occ, r.occ);
    EXPECT_FLOAT_EQ(at.Moment, r.moment);
    EXPECT_FLOAT_EQ(at.Charge, r.charge);
    EXPECT_EQ(at.Mult, 1);
    EXPECT_EQ(at.Utype, "none");
    EXPECT_EQ(at.ThType, "isotr");
  }
}

TEST_F(IoFormatsKeys, AtomListWithAnisotropicLines) {
  // A bad ATOM line followed by good ones: the state is clear at the end; the
  // U_IJ line may be indented and may lie past the last line of the range.
  const auto f = lines_of({
      "ATOM O1 O 0.1 0.2",
      "ATOM Fe1 Fe 0.0 0.0 0.0 0.5 1.0",
      "   u_ij 0.01(1) 0.02 0.03 0.001 0.002 0.003",
      " ATOM X1 X 0.5 0.5 0.5",
      "ATOM S1 S 0.1 0.2 0.3",
      "  Beta 0.001 0.002 0.003 0 0 0",
  });
  atom_set_type a;
  atom_module::allocate_atom_list(6, a);
  read_file_atomlist(f, 1, 5, a);
  EXPECT_FALSE(err_form) << err_mess_form;
  ASSERT_EQ(a.natoms, 2);
  EXPECT_EQ(a.atom(1).Lab, "Fe1");
  EXPECT_EQ(a.atom(1).Utype, "u_ij");
  EXPECT_EQ(a.atom(1).ThType, "aniso");
  EXPECT_EQ(a.atom(1).U, (vec6f{0.01f, 0.02f, 0.03f, 0.001f, 0.002f, 0.003f}));
  EXPECT_FLOAT_EQ(a.atom(1).U_std(1), 0.01f);
  EXPECT_EQ(a.atom(2).Lab, "S1");
  EXPECT_EQ(a.atom(2).Utype, "beta");

  // The last ATOM line with five U terms: the atom is dropped and reported.
  const auto g = lines_of({"ATOM Fe1 Fe 0 0 0", "ATOM S1 S 0.1 0.2 0.3", "B_IJ 1 1 1 0 0"});
  read_file_atomlist(g, 1, 3, a);
  EXPECT_TRUE(err_form);
  EXPECT_EQ(err_mess_form, "  Error reading the anisotropic thermal parameters of atom:S1");
  EXPECT_EQ(a.natoms, 1);

  // More atoms than the list holds: an error, the atoms that fit kept.
  atom_module::allocate_atom_list(1, a);
  read_file_atomlist(lines_of({"ATOM A1 C 0 0 0", "ATOM A2 C 0.5 0 0"}), 1, 2, a);
  EXPECT_TRUE(err_form);
  EXPECT_EQ(err_mess_form, " Too many atoms for the atom list: room for 1 atoms");
  ASSERT_EQ(a.natoms, 1);
  EXPECT_EQ(a.atom(1).Lab, "A1");
}

TEST_F(IoFormatsKeys, PointList) {
  const auto f = lines_of({"ATOM Ca1 Ca 0.1 0.2 0.3", "U_IJ 1 2", "ATOM bad", "ATOM O1 O 0.5 0.6 0.7 1.0"});
  geom_calculations::labelled_points_type pl;
  int ier = 0;
  geom_calculations::allocate_point_list(4, pl, ier);
  ASSERT_EQ(ier, 0);
  read_file_pointlist(f, 1, 4, pl);
  EXPECT_FALSE(err_form);
  ASSERT_EQ(pl.npts, 2);
  EXPECT_EQ(pl.nam(1), "Ca1");
  EXPECT_EQ(pl.nam(2), "O1");
  EXPECT_FLOAT_EQ(pl.x(3, 2), 0.7f);
  EXPECT_EQ(pl.p(2), 0);
  geom_calculations::deallocate_point_list(pl);
  geom_calculations::allocate_point_list(1, pl, ier);
  read_file_pointlist(f, 1, 4, pl);
  EXPECT_TRUE(err_form);
  EXPECT_EQ(pl.npts, 1);
}

// ---------------------------------------------------------------- other keywords

TEST_F(IoFormatsKeys, CellGroupTransformation) {
  Cell_Type cell;
  read_file_cellt(lines_of({"! cell 1 1 1 1 1 1", "Cell 5.4310(2) 5.431 5.431 90 90 90(1)"}), 1, 2, cell);
  ASSERT_FALSE(err_form);
  EXPECT_EQ(cell.cell, (vec3f{5.431f, 5.431f, 5.431f}));
  EXPECT_FLOAT_EQ(cell.cell_std(1), 0.0002f);
  EXPECT_FLOAT_EQ(cell.ang_std(3), 1.0f);
  EXPECT_EQ(cell.CartType, "A");
  EXPECT_NEAR(cell.CellVol, 5.431 * 5.431 * 5.431, 1e-3);

  vec6f c6;
  read_file_cellc(lines_of({"CELL 5.43 5.43 5.43 90 90 90"}), 1, 1, c6);
  EXPECT_FALSE(err_form);
  EXPECT_EQ(c6(6), 90.0f);
  read_cell("cell 3 4 5 90 91 92", c6);
  EXPECT_FALSE(err_form);
  EXPECT_EQ(c6, (vec6f{3, 4, 5, 90, 91, 92}));

  // The space-group text, case kept; a trailing comment is not part of it;
  // SUBG with the flag; the caller's length cuts.
  std::string s;
  const auto f = lines_of({"SUBG P 1 21 1", "spgr P 21/c   ! monoclinic, b unique", "SPGR 225"});
  read_file_spg(f, 1, 3, s);
  EXPECT_FALSE(err_form);
  EXPECT_EQ(s, "P 21/c");
  read_file_spg(f, 3, 3, s);
  EXPECT_EQ(s, "225");
  read_file_spg(f, 1, 3, s, true);
  EXPECT_EQ(s, "P 1 21 1");
  read_file_spg(f, 1, 3, s, true, 3);
  EXPECT_EQ(s, "P 1");

  mat3f m;
  vec3f o;
  read_file_transf(lines_of({"TRANS 1 0 0 0 1 0 0 0 1 0.5 0 0"}), 1, 1, m, o);
  EXPECT_FALSE(err_form);
  EXPECT_EQ(m, mat3f::identity());
  EXPECT_EQ(o, (vec3f{0.5f, 0, 0}));
  read_file_transf(lines_of({"TRANS 0 1 0 -1 0 0 0 0 1 0 0 0.25"}), 1, 1, m, o);
  EXPECT_EQ(m(1, 2), 1.0f);
  EXPECT_EQ(m(2, 1), -1.0f);
}

TEST_F(IoFormatsKeys, WavelengthsAndRange) {
  struct row {
    std::vector<std::string> lines;
    float l1, l2, ratio;
  };
  const row waves[] = {
      {{"TITLE none"}, 1.54056f, 1.54056f, 0},
      {{"WAVE"}, 1.54056f, 1.54056f, 0},
      {{"WAVE 1.5406"}, 1.5406f, 1.5406f, 0},
      {{"WAVE 1.5406 1.5444"}, 1.5406f, 1.5444f, 0.5f},
      {{"! WAVE 2 2 2", "wave 1.5406 1.5444 0.48"}, 1.5406f, 1.5444f, 0.48f},
      {{"WAVE 1.5406 1.5444 0.48 7"}, 1.5406f, 1.5444f, 0.48f},
  };
  for (const row& r : waves) {
    float a = 0, b = 0, c = -1;
    read_file_lambda(lines_of(r.lines), 1, 2, a, b, c);
    EXPECT_EQ(a, r.l1);
    EXPECT_EQ(b, r.l2);
    EXPECT_EQ(c, r.ratio);
  }
  const std::pair<const char*, vec3f> ranges[] = {
      {"TITLE none", {0, 1, 0}}, {"RNGSL 0.6", {0, 0.6f, 0}}, {"RNGSL 0.1 0.6", {0.1f, 0.6f, 0}},
      {"RNGSL 0.1 0.6 0.9", {0.1f, 0.6f, 0}}};
  for (const auto& [line, want] : ranges) {
    float a = -1, b = -1;
    read_file_rngsintl(lines_of({line}), 1, 1, a, b);
    EXPECT_EQ(a, want(1)) << line;
    EXPECT_EQ(b, want(2)) << line;
  }
}

// ---------------------------------------------------------------- job block

TEST_F(IoFormatsKeys, JobDefaults) {
  job_header_type j;
  get_job_info(lines_of({"CELL 1 1 1 90 90 90", "SPGR P 1"}), 1, 2, j);
  EXPECT_EQ(j.Title, " General Job: orthiel");
  EXPECT_EQ(j.Num_Phases, 1);
  EXPECT_EQ(j.Num_Patterns, 1);
  EXPECT_EQ(j.Num_Cmd, 0);
  EXPECT_FALSE(j.cmd.allocated());
  EXPECT_EQ(j.Phas_nam(1), " General Job: orthiel");
  EXPECT_EQ(j.Patt_typ(1), "XRAY_2THE");
  EXPECT_EQ(j.Lambda(1), (range_type{1.5405f, 1.5405f}));
  EXPECT_EQ(j.range_2theta(1), (range_type{0, 120}));
  EXPECT_EQ(j.range_stl(1).low, 0.0f);
  EXPECT_FLOAT_EQ(j.range_stl(1).high, 0.5621716f);
  EXPECT_FLOAT_EQ(j.range_q(1).high, static_cast<float>(4.0 * 3.141592653589793 * 0.5621716f));
  EXPECT_FLOAT_EQ(j.range_d(1).low, 0.5f / 0.5621716f);
  EXPECT_EQ(j.range_d(1).high, std::numeric_limits<float>::infinity());
}

TEST_F(IoFormatsKeys, JobPatternsPhasesCommands) {
  job_header_type j;
  const auto f = lines_of({
      "  title my sample",
      "NPATT 3",
      "PATT_1 XRAY_2THE 1.5406 1.5444 0.5 10 100",
      "PATT_2 NEUT_2THE 1.9",
      "PATT_3 NEUT_TOF 0 0 1000 500",
      "PATT_4 XRAY_ENER 0 0 0 0",
      "PATT_5 XRAY_SXTA",
      "PATT_6 SYNC_HIGH 1 2 3",
      "PHASE_1 Quartz low",
      "CMDL   BVS Si O",
      "PHASE_2 Cristobalite",
      "PHASE_10 Tridymite",
  });
  get_job_info(f, 1, f.size(), j);
  EXPECT_EQ(j.Title, "MY SAMPLE");
  EXPECT_EQ(j.Num_Patterns, 6);  // the PATT_ lines, whatever NPATT said
  EXPECT_EQ(j.Patt_typ(1), "XRAY_2THE");
  EXPECT_EQ(j.range_stl(1).low, math_gen::sind_sp(5.0f) / 1.5406f);
  EXPECT_EQ(j.range_stl(1).high, math_gen::sind_sp(50.0f) / 1.5444f);
  EXPECT_EQ(j.ratio(1), 0.5f);
  EXPECT_EQ(j.Lambda(2), (range_type{1.9f, 1.9f}));
  EXPECT_EQ(j.ratio(2), 0.0f);
  EXPECT_EQ(j.range_2theta(2), (range_type{0, 120}));
  EXPECT_EQ(j.Patt_typ(3), "NEUT_TOF");
  EXPECT_EQ(j.dtt1(3), 1000.0f);
  EXPECT_EQ(j.range_tof(3), (range_type{1000, 2000}));
  EXPECT_FLOAT_EQ(j.range_d(3).low, 1.0f);
  EXPECT_FLOAT_EQ(j.range_d(3).high, 2.0f);
  EXPECT_FLOAT_EQ(j.range_stl(3).low, 0.25f);
  EXPECT_FLOAT_EQ(j.range_stl(3).high, 0.5f);
  EXPECT_EQ(j.dtt1(4), 12.4f);
  EXPECT_EQ(j.range_Energy(4), (range_type{0, 0}));
  EXPECT_FLOAT_EQ(j.range_d(4).low, 6.2f);
  EXPECT_FLOAT_EQ(j.range_d(4).high, 1240.0f);
  EXPECT_FLOAT_EQ(j.range_q(4).high, static_cast<float>(4.0 * 3.141592653589793 * (0.5f / 6.2f)));
  EXPECT_EQ(j.Lambda(5), (range_type{1.5405f, 1.5405f}));
  EXPECT_EQ(j.Patt_typ(6), "SYNC_HIGH");
  EXPECT_EQ(j.range_stl(6), (range_type{}));
  EXPECT_EQ(j.Num_Phases, 3);
  EXPECT_EQ(j.Phas_nam(3), " Tridymite");
  // The name is the line from its 8th character on, blank after PHASE_n
  // included; a two-digit phase number is not part of it.
  EXPECT_EQ(j.Phas_nam(1), " Quartz low");
  EXPECT_EQ(j.Phas_nam(2), " Cristobalite");
  ASSERT_EQ(j.Num_Cmd, 1);
  EXPECT_EQ(j.cmd(1), "BVS Si O");
}

TEST_F(IoFormatsKeys, JobTimeOfFlightWithQuadraticTerm) {
  // TOF = dtt1 d + dtt2 d^2: d = 1 at 7475.37 for dtt1 7476.91, dtt2 -1.54.
  job_header_type j;
  get_job_info(lines_of({"PATT_1 NEUT_TOF 7476.91 -1.54 7475.37 14950.74"}), 1, 1, j);
  EXPECT_NEAR(j.range_d(1).low, 1.0f, 2e-6f);
  const double d = j.range_d(1).high;
  EXPECT_NEAR(7476.91 * d - 1.54 * d * d, 14950.74, 2e-2);
}

TEST_F(IoFormatsKeys, JobStopsAtABadPatternLine) {
  job_header_type j;
  get_job_info(lines_of({"PATT_1 XRAY_2THE 1.54", "PATT_2 XRAY_2THE abc", "PHASE_1 A", "CMDL x y"}), 1, 4, j);
  EXPECT_EQ(j.Num_Patterns, 2);
  EXPECT_EQ(j.Patt_typ(1), "XRAY_2THE");
  EXPECT_EQ(j.Patt_typ(2), "");
  EXPECT_EQ(j.Phas_nam(1), "");
  EXPECT_EQ(j.cmd(1), "");
  EXPECT_NE(string_utilities::iErr_fmt, 0);
  EXPECT_FALSE(err_form);
}

// ---------------------------------------------------------------- the file reader

// Both phases of the corundum and rutile file against cctbx: cell with its
// deviations, volume, reciprocal lengths, group, multiplicities and betas
// from U_IJ, B_IJ and BETA lines.
TEST_F(IoFormatsKeys, TwoPhaseFileAgainstReference) {
  const auto ref = load_reference();
  const file_lines_type f = load("io_formats_oxides.ocf");
  for (int phase = 1; phase <= 2; ++phase) {
    SCOPED_TRACE(phase);
    const reference_block& r = ref.at("io_formats_oxides.ocf phase " + std::to_string(phase));
    Cell_Type cell;
    group_symmetry_type g;
    atom_set_type a;
    job_header_type job;
    init_err_form();
    readn_set_xtal_ocf(f.line, f.nlines, cell, g, a, phase, &job);
    ASSERT_FALSE(err_form) << err_mess_form;
    for (int k = 1; k <= 3; ++k) {
      EXPECT_FLOAT_EQ(cell.cell(k), r.values.at("cell")[k - 1]);
      EXPECT_FLOAT_EQ(cell.ang(k), r.values.at("cell")[k + 2]);
      EXPECT_FLOAT_EQ(cell.cell_std(k), r.values.at("cell_std")[k - 1]);
      EXPECT_NEAR(cell.rcell(k), r.values.at("rcell")[k - 1], 2e-7);
    }
    EXPECT_NEAR(cell.CellVol, r.values.at("volume")[0], 2e-3);
    EXPECT_EQ(g.Multip, r.values.at("group")[0]);
    EXPECT_EQ(g.NumOps, r.values.at("group")[1]);
    EXPECT_EQ(g.Centred, r.values.at("group")[2]);
    EXPECT_EQ(g.SPG_lat[0], static_cast<char>(r.values.at("lattice")[0]));
    EXPECT_EQ(a.atom.size(), 4);  // every ATOM line of the file
    ASSERT_EQ(a.natoms, static_cast<int>(r.atoms.size()));
    for (int i = 1; i <= a.natoms; ++i) {
      expect_reference_atom(a.atom(i), r.atoms[static_cast<std::size_t>(i - 1)]);
    }
    // The job block of the phase's lines.
    // The job block of the phase's lines: phase 1 runs to the PHASE_2 line.
    EXPECT_EQ(job.Num_Phases, phase == 1 ? 2 : 1);
  }
  // The charges of the symbol words.
  Cell_Type cell;
  group_symmetry_type g;
  atom_set_type a;
  readn_set_xtal_ocf(f.line, f.nlines, cell, g, a, 2);
  EXPECT_EQ(a.atom(1).Charge, 4.0f);
  EXPECT_EQ(a.atom(2).Charge, -2.0f);
  EXPECT_EQ(a.atom(1).U_std(3), 0.006f);  // deviations as read, not converted
}

TEST_F(IoFormatsKeys, JobBlockOfAPhase) {
  const file_lines_type f = load("io_formats_oxides.ocf");
  Cell_Type cell;
  group_symmetry_type g;
  atom_set_type a;
  job_header_type job;
  readn_set_xtal_ocf(f.line, f.nlines, cell, g, a, 1, &job);
  // Lines before the first PHASE_ line belong to no phase: no PATT_ line in
  // phase 1, so the default pattern; its own Title line.
  EXPECT_EQ(job.Title, "  AL2O3 CORUNDUM AT ROOM TEMPERATURE");
  EXPECT_EQ(job.Num_Patterns, 1);
  EXPECT_EQ(job.Phas_nam(1), " Corundum alpha-Al2O3 (Lewis, Schwarzenbach & Flack, 1982)");
  get_job_info(f.line, 1, f.nlines, job);
  EXPECT_EQ(job.Title, "  AL2O3 CORUNDUM AT ROOM TEMPERATURE");
  EXPECT_EQ(job.Num_Patterns, 2);
  EXPECT_EQ(job.Patt_typ(2), "NEUT_TOF");
  EXPECT_EQ(job.cmd(1), "CALC_DIST 3.2");
}

TEST_F(IoFormatsKeys, FileReaderFailures) {
  Cell_Type cell;
  group_symmetry_type g;
  atom_set_type a;
  const file_lines_type f = load("io_formats_oxides.ocf");

  // A phase the file does not have: the range is the last line alone.
  readn_set_xtal_ocf(f.line, f.nlines, cell, g, a, 3);
  EXPECT_TRUE(err_form);
  EXPECT_EQ(err_mess_form, " Bad Cell Parameters...");
  EXPECT_EQ(a.natoms, 4);  // allocated at the defaults
  readn_set_xtal_ocf(f.line, f.nlines, cell, g, a, 21);
  EXPECT_TRUE(err_form);
  EXPECT_EQ(err_mess_form, " Phase number out of range: phases 1 to 20 can be read");
  readn_set_xtal_ocf(f.line, f.nlines, cell, g, a, 0);
  EXPECT_TRUE(err_form);

  // No SPGR line: the cell is set.
  const auto nospgr = lines_of({"CELL 5 6 7 90 100 90", "ATOM C1 C 0 0 0"});
  readn_set_xtal_ocf(nospgr, 2, cell, g, a);
  EXPECT_EQ(err_mess_form, " Problems reading the Space Group symbol/number");
  EXPECT_EQ(cell.ang(2), 100.0f);

  // A space-group text that builds no group is reported; no atom is
  // processed with the failed group.
  const auto badgroup = lines_of({"CELL 5 6 7 90 100 90", "SPGR X 9 9 ! no such group", "ATOM C1 C 0 0 0"});
  readn_set_xtal_ocf(badgroup, 3, cell, g, a);
  EXPECT_TRUE(err_form);
  EXPECT_EQ(err_mess_form.rfind(" Space group not built from \"X 9 9\": Not a Hall symbol: \"X 9 9\"", 0), 0u)
      << err_mess_form;
  EXPECT_EQ(a.atom(1).Lab, "");

  // No ATOM line: cell and group, an empty list, no error.
  const auto noatoms = lines_of({"CELL 5 6 7 90 100 90", "SPGR P 21/c"});
  readn_set_xtal_ocf(noatoms, 2, cell, g, a);
  EXPECT_FALSE(err_form);
  EXPECT_EQ(a.natoms, 0);
  EXPECT_EQ(g.Multip, 4);

  // The last atom unreadable: reported, the atoms before stored unprocessed.
  const auto badatom = lines_of({"CELL 5 6 7 90 100 90", "SPGR P 21/c", "ATOM C1 C 0 0 0", "ATOM C2 C 0.5"});
  readn_set_xtal_ocf(badatom, 4, cell, g, a);
  EXPECT_EQ(err_mess_form, "Error reading Coordinates of atom:C2");
  EXPECT_EQ(a.natoms, 1);
  EXPECT_EQ(a.atom(1).Mult, 1);

  // A special position: an inversion centre of P 21/c counts half the
  // general multiplicity; nlines shorter than the array limits the reading.
  const auto special = lines_of({"CELL 5 6 7 90 100 90", "SPGR 14", "ATOM C1 C 0 0 0", "ATOM C2 C 0.1 0.2 0.3"});
  readn_set_xtal_ocf(special, 3, cell, g, a);
  EXPECT_FALSE(err_form);
  EXPECT_EQ(a.atom.size(), 1);
  EXPECT_EQ(a.atom(1).Mult, 2);
}

// Lines up to 200 characters are held whole; readers see blanks past the end.
TEST_F(IoFormatsKeys, LongAndShortLines) {
  std::string longline = "ATOM C1 C 0.1 0.2 0.3" + std::string(170, ' ') + "9";
  atom_type at;
  read_atom(longline, at);
  EXPECT_FALSE(err_form);
  EXPECT_EQ(at.Biso, 9.0f);
  job_header_type j;
  get_job_info(lines_of({"TITLE"}), 1, 1, j);
  EXPECT_EQ(j.Title, "");
}

// The keyword structure file the library writes reads back into the same
// group: by its symbol when the table has one, by its operators otherwise.
TEST_F(IoFormatsKeys, WrittenFileReadsBackWithItsGroup) {
  namespace cs = crystallographic_symmetry;
  Cell_Type cell;
  crystal_types::set_crystal_cell(vec3f{3.785f, 3.785f, 9.514f}, vec3f{90, 90, 90}, cell, "A");
  atom_set_type atoms;
  atom_module::allocate_atom_list(2, atoms);
  atoms.atom(1).Lab = "Ti1";
  atoms.atom(1).ChemSymb = "Ti";
  atoms.atom(2).Lab = "O1";
  atoms.atom(2).ChemSymb = "O";
  atoms.atom(2).X = vec3f{0.0f, 0.0f, 0.2081f};
  // Anatase in origin choice 1, built from generators: no table symbol.
  const std::vector<std::string> gens = {"-y+1/2,x,z+3/4", "x+1/2,-y,-z+3/4", "-x+1/2,-y,-z+3/4",
                                         "x+1/2,y+1/2,z+1/2"};
  cs::group_symmetry_type from_ops, tabulated;
  cs::set_spacegroup(" ", from_ops, std::span<const std::string>(gens), static_cast<int>(gens.size()), "GEN");
  ASSERT_FALSE(cs::Err_Symm) << cs::Err_Mess_Symm;
  ASSERT_EQ(from_ops.Multip, 32);
  cs::set_spacegroup("P 21/c", tabulated);
  const std::string path = test_temp_path("keys_read_back.ocf").string();
  for (const cs::group_symmetry_type* g : {&from_ops, &tabulated}) {
    SCOPED_TRACE(g->SPG_Symb);
    ASSERT_EQ(units::open_unit(40, path, "replace", "asis", "write"), 0);
    atom_module::write_ocf(40, cell, *g, atoms);
    units::close_unit(40);
    Cell_Type c2;
    cs::group_symmetry_type g2;
    atom_set_type a2;
    readn_set_xtal_structure_split(path, c2, g2, a2);
    ASSERT_FALSE(err_form) << err_mess_form;
    ASSERT_EQ(g2.Multip, g->Multip);
    for (int i = 1; i <= g->Multip; ++i) {
      bool found = false;
      for (int j = 1; j <= g2.Multip && !found; ++j) found = cs::equal_symop(g->SymOp(i), g2.SymOp(j));
      EXPECT_TRUE(found) << g->SymopSymb(i);
    }
    ASSERT_EQ(a2.natoms, 2);
    EXPECT_EQ(a2.atom(1).Mult, g == &from_ops ? 4 : 2);
  }
  std::filesystem::remove(path);
}
