// The CIF files of the end of the run: the structure template and the
// powder-profile file of two refined jobs read back by the library's CIF
// reader against what gemmi and iotbx.cif read from them (fixture of
// scripts/check_cif_outputs.py), and both writers on a model set up by hand
// for the cases the jobs do not reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/ftext.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_io_formats.h"
#include "crystlib/otl_io_formats_cif.h"
#include "crystlib/otl_symmetry_build.h"
#include "engine/dfinou.h"
#include "engine/fexpu_cif.h"
#include "engine/frfact.h"
#include "test_cycle_model.h"
#include "test_outputs2_support.h"
#include "test_outputs_jobs.h"

namespace {

namespace fs = std::filesystem;
namespace rc = run_control_test;
namespace cif = engine::tessival_to_cif;
namespace io = engine::tessival_inout;
namespace iof = crystlib::io_formats;
namespace ct = crystlib::crystal_types;
namespace sy = crystlib::crystallographic_symmetry;
namespace tp = engine::tessival_params;

struct phase_read {
  ct::Cell_Type cell;
  sy::group_symmetry_type group;
  crystlib::atom_module::atom_set_type atoms;
};

// Phase iphase of a CIF file as the library's reader builds it.
phase_read read_phase(const std::vector<std::string>& lines, int iphase) {
  phase_read r;
  iof::init_err_form();
  iof::readn_set_xtal_cif(lines, static_cast<int>(lines.size()), r.cell, r.group, r.atoms, iphase);
  EXPECT_FALSE(iof::err_form) << iof::err_mess_form;
  return r;
}

// Lines of a file: values of the rows that follow the loop whose first name
// is `first`, up to the next blank line, data name or loop.
std::vector<std::vector<std::string>> loop_rows(const std::vector<std::string>& lines, const std::string& first) {
  std::vector<std::vector<std::string>> rows;
  size_t i = 0;
  while (i < lines.size() && crystlib::trim(lines[i]) != first) ++i;
  while (i < lines.size() && crystlib::trim(lines[i]).rfind('_', 0) == 0) ++i;
  while (i < lines.size() && crystlib::trim(lines[i]).empty()) ++i;
  for (; i < lines.size(); ++i) {
    const std::string t = crystlib::trim(lines[i]);
    if (t.empty() || t[0] == '_' || t[0] == '#' || t == "loop_") break;
    std::istringstream w(t);
    std::vector<std::string> v;
    for (std::string s; w >> s;) v.push_back(s);
    rows.push_back(v);
  }
  return rows;
}

// The first loop of lines that holds no value after its data names ("" when
// every loop has values): CIF readers refuse such a loop.
std::string empty_loop(const std::vector<std::string>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (crystlib::trim(lines[i]) != "loop_") continue;
    size_t j = i + 1;
    while (j < lines.size() && crystlib::trim(lines[j]).rfind('_', 0) == 0) ++j;
    while (j < lines.size() && (crystlib::trim(lines[j]).empty() || crystlib::trim(lines[j])[0] == '#')) ++j;
    const std::string t = j < lines.size() ? crystlib::trim(lines[j]) : std::string();
    if (t.empty() || t[0] == '_' || t == "loop_" || t.rfind("data_", 0) == 0)
      return i + 1 < lines.size() ? lines[i + 1] : "loop_";
  }
  return "";
}

std::string value_of(const std::vector<std::string>& lines, const std::string& name) {
  for (const auto& l : lines) {
    std::istringstream w(l);
    std::string n, v;
    if (w >> n && n == name && w >> v) return v;
  }
  return "";
}

// ------------------------------------------------------------ refined jobs

struct fixture_site {
  std::string label, type;
  float x, y, z, occ, u;
};
struct fixture_phase {
  std::string block;
  float cell[6];
  int multip, Z;
  std::vector<fixture_site> sites;
};
struct fixture_job {
  std::vector<fixture_phase> phases;
  int points = 0, reflections = 0;
};

std::map<std::string, fixture_job> read_readback_fixture() {
  std::map<std::string, fixture_job> jobs;
  std::ifstream in(fs::path(TEST_DATA_DIR) / "engine" / "outputs2" / "cif_readback.txt");
  std::string line, job;
  std::map<std::string, std::vector<fixture_site>> pending;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream w(line);
    std::string kind, block;
    w >> kind;
    if (kind == "job") {
      w >> job;
      continue;
    }
    w >> block;
    if (kind == "site") {
      fixture_site s;
      w >> s.label >> s.type >> s.x >> s.y >> s.z >> s.occ >> s.u;
      pending[block].push_back(s);
    } else if (kind == "cell") {
      fixture_phase p;
      p.block = block;
      for (float& c : p.cell) w >> c;
      w >> p.multip >> p.Z;
      p.sites = pending[block];
      pending.erase(block);
      jobs[job].phases.push_back(p);
    } else if (kind == "profile") {
      w >> jobs[job].points >> jobs[job].reflections;
    }
  }
  return jobs;
}

TEST(CifOutputs, RefinedJobsReadBackAsGemmiAndIotbxReadThem) {
  const auto jobs = read_readback_fixture();
  ASSERT_EQ(jobs.size(), 5u);
  for (const auto& [job, want] : jobs) {
    SCOPED_TRACE(job);
    rc::scratch_dir dir("cif_" + job);
    outputs_jobs::prepare_job(outputs_jobs::job(job));
    ASSERT_EQ(rc::run_tessicon({job, job}, "run.log"), 0) << rc::read_file("run.log");

    const std::vector<std::string> lines = rc::read_lines(job + ".cif");
    ASSERT_GE(want.phases.size(), 1u);
    // Every site's type is spelt as a row of the atom-type loops (readers
    // match the two exactly).
    std::vector<std::string> types;
    for (size_t i = 0; i < lines.size(); ++i)
      if (crystlib::trim(lines[i]) == "_atom_type_symbol")
        for (const auto& r : loop_rows(std::vector<std::string>(lines.begin() + static_cast<long>(i), lines.end()),
                                       "_atom_type_symbol"))
          if (r.size() >= 2) types.push_back(r[0]);
    for (const auto& r : loop_rows(lines, "_atom_site_label"))
      EXPECT_NE(std::find(types.begin(), types.end(), r.back()), types.end()) << r.back();
    for (int ip = 1; ip <= static_cast<int>(want.phases.size()); ++ip) {
      const fixture_phase& f = want.phases[static_cast<size_t>(ip - 1)];
      SCOPED_TRACE(f.block);
      const phase_read r = read_phase(lines, ip);
      // Cells as refined: the fixture and this build agree to the printed
      // precision, with room for the last digit of a refinement.
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(r.cell.cell(k + 1), f.cell[k], 2e-3f);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(r.cell.ang(k + 1), f.cell[3 + k], 1e-4f);
      EXPECT_EQ(r.group.Multip, f.multip);
      ASSERT_EQ(r.atoms.natoms, static_cast<int>(f.sites.size()));
      // The block's own figures: Z and the formula written, not "?".
      size_t start = 0;
      for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("data_" + f.block, 0) == 0) start = i;
      const std::vector<std::string> block(lines.begin() + static_cast<long>(start), lines.end());
      EXPECT_EQ(value_of(block, "_cell_formula_units_Z"), std::to_string(f.Z));
      EXPECT_NE(value_of(block, "_chemical_formula_sum"), "?");
      EXPECT_NE(value_of(block, "_chemical_formula_weight"), "?");
      // What the refinement knows: the wavelength (an X-ray tube's too), the
      // goodness of fit, the profile and background functions.
      EXPECT_FALSE(value_of(block, "_diffrn_radiation_wavelength").empty());
      EXPECT_NEAR(std::stof(value_of(block, "_diffrn_radiation_wavelength")),
                  job == "al2o3" ? 1.594f : 1.54051f, 1e-4f);
      EXPECT_GT(std::stof(value_of(block, "_refine_ls_goodness_of_fit_all")), 0.5f);
      EXPECT_EQ(value_of(block, "_pd_proc_ls_profile_function"), "'T-C-H");
      EXPECT_EQ(value_of(block, "_pd_proc_ls_background_function").substr(0, 11), "'Background");
      for (int a = 1; a <= r.atoms.natoms; ++a) {
        const auto& at = r.atoms.atom(a);
        const fixture_site& s = f.sites[static_cast<size_t>(a - 1)];
        EXPECT_EQ(crystlib::rtrim(at.Lab), s.label);
        EXPECT_EQ(crystlib::trim(at.ChemSymb), s.type);
        EXPECT_NEAR(at.X(1), s.x, 1e-5f);
        EXPECT_NEAR(at.X(2), s.y, 1e-5f);
        EXPECT_NEAR(at.X(3), s.z, 1e-5f);
        // The reader scales the occupancy by the site's share of the group.
        EXPECT_NEAR(at.Occ * static_cast<float>(r.group.Multip) / static_cast<float>(at.Mult), s.occ, 1e-4f);
        if (at.Utype == "beta") {
          // U_eq of the anisotropic loop: the betas' trace with the Biso.
          const ct::vec6f u = ct::convert_betas_u(at.U, r.cell);
          EXPECT_NEAR(ct::u_equiv(r.cell, u), s.u, 2e-5f);
        } else {
          EXPECT_NEAR(at.Biso / iof::Cif_Eight_Pi2, s.u, 2e-3f);
        }
      }
    }

    // The profile: one row per point announced, the reflections of the
    // range.
    const std::vector<std::string> prof = rc::read_lines(job + "_prof.cif");
    EXPECT_EQ(value_of(prof, "_pd_proc_number_of_points"), std::to_string(want.points));
    EXPECT_EQ(static_cast<int>(loop_rows(prof, "_pd_proc_point_id").size()), want.points);
    const auto refl = loop_rows(prof, "_refln_index_h");
    EXPECT_EQ(static_cast<int>(refl.size()), want.reflections);
    for (const auto& r : refl) EXPECT_EQ(r.size(), 10u);
  }
}

// ------------------------------------------------------------ hand-built model

// Two phases in one X-ray pattern: cubic silicon with a refined and a
// negative coordinate, and a hexagonal phase (gamma held a little off 120)
// with an anisotropic atom, a second silicon atom and a half-occupied site.
class CifModel : public ::testing::Test {
 protected:
  void SetUp() override {
    cycle_test::ensure_arrays();
    // The model as a run starts it: nothing of an earlier job's atoms.
    engine::tessival_init::init_val();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::make_unique<rc::scratch_dir>(std::string("cif_model_") + info->name());
    io::FILENAM = "job";
    io::FILEDAT(1) = "my data";
    tp::N_PATT = 1;
    tp::NPHASE = 2;
    tp::JOBTYP(1) = 0;
    tp::MAXS = 3;
    tp::SVALX(1) = 0.00012f;  // x of the first hexagonal atom
    tp::SVALX(2) = 0.0003f;   // a of silicon
    tp::SVALX(3) = 0.004f;    // beta11 of the anisotropic atom
    phase(1, "Si standard", "F d -3 m", {5.43102f, 5.43102f, 5.43102f}, {90, 90, 90}, 7);
    phase(2, "Hex phase", "P 63/m m c", {3.2f, 3.2f, 5.2f}, {90, 90, 119.99f}, 12);
    tp::LPAR(1, 6, 1) = 2;
    tp::LPAR(1, 7, 1) = 2;
    tp::LPAR(1, 8, 1) = 2;
    tp::NATOM(1) = 2;
    tp::NATOM(2) = 3;
    atom(1, "Si1", "SI", {0.125f, 0.125f, 0.125f}, 0.5f, 0.0f, 1);
    tp::XL(1, 5) = static_cast<float>(tp::multipl(1)) / 192.0f;  // a full site
    atom(2, "Si2", "SI", {-0.1f, 0.0f, 0.0f}, 0.6f, 0.25f, 1);
    atom(3, "Mg1", "MG", {1.0f / 3.0f, 2.0f / 3.0f, 0.25f}, 0.4f, 2.0f / 24.0f, 2);
    tp::LP(3, 1) = 1;
    tp::N_T(3) = 2;
    for (int j = 0; j < 6; ++j) tp::XL(3, 13 + j) = std::array<float, 6>{0.02f, 0.02f, 0.01f, 0.01f, 0, 0}[j];
    tp::LP(3, 13) = 3;
    atom(4, "Si3", "SI", {0.0f, 0.0f, 0.0f}, 1.0f, 1.0f / 24.0f, 1);
    atom(5, "O1", "O", {0.5f, 0.0f, 0.0f}, 1.0f, 0.5f * 6.0f / 24.0f, 3);
    species(1, "Si", 14.0f);
    species(2, "Mg", 12.0f);
    species(3, "O", 8.0f);
    // The occupancy normaliser of each phase, as the first listing sets it.
    for (int p = 1; p <= 2; ++p) {
      const int k = p == 1 ? 1 : 3;
      tp::first_site_occ(p) = tp::XL(k, 5) * static_cast<float>(tp::Spgr(p).Multip) / static_cast<float>(tp::multipl(k));
    }
  }
  void TearDown() override {
    cif::forget_profile_files();
    cycle_test::reset_links();
    engine::tessival_init::init_val();
    tp::MAXS = 0;
    io::FILENAM.clear();
    io::FILEDAT.fill("");
    dir_.reset();
  }
  static void phase(int p, const std::string& name, const std::string& symbol, crystlib::vec3f len,
                    crystlib::vec3f ang, int laue) {
    tp::PHSNM(p) = name;
    sy::set_spacegroup(symbol, tp::Spgr(p));
    ct::set_crystal_cell(len, ang, tp::cellp(p));
    for (int k = 1; k <= 3; ++k) {
      tp::SAVEC(p, k, 1) = len(k);
      tp::SAVEC(p, 3 + k, 1) = ang(k);
    }
    tp::NUMSPG(p) = laue;
    tp::JTYP(p, 1) = 0;
    tp::VOLUM(1, p, 1) = tp::cellp(p).CellVol;
    tp::VOLUM(2, p, 1) = 0.0f;
  }
  static void atom(int k, const std::string& lab, const std::string& typ, crystlib::vec3f x, float b, float occ,
                   int s) {
    tp::ATEXT(k) = lab;
    tp::NTYP(k) = typ;
    for (int j = 1; j <= 3; ++j) tp::XL(k, j) = x(j);
    tp::XL(k, 4) = b;
    tp::XL(k, 5) = occ;
    tp::PTR(k, 1, 1) = s;
    const int p = k <= tp::NATOM(1) ? 1 : 2;
    tp::multipl(k) = sy::get_multip_pos(x, tp::Spgr(p));
  }
  static void species(int s, const std::string& sym, float a1) {
    tp::NAM(s, 1) = sym;
    for (int m = 1; m <= 9; ++m) tp::AC(m, s, 1) = m == 1 ? a1 : 0.1f * static_cast<float>(m);
  }
  std::unique_ptr<rc::scratch_dir> dir_;
};

TEST_F(CifModel, TemplateReadsBackAsTheModel) {
  std::vector<float> rb{0.0f, 3.5f, 7.25f};
  cif::write_cif_template("job.cif", 1, 2, rb);
  const std::vector<std::string> lines = rc::read_lines("job.cif");

  const phase_read si = read_phase(lines, 1);
  // Values come back to the precision they are written with (5.4310(3)).
  EXPECT_NEAR(si.cell.cell(1), 5.43102f, 5e-5f);
  EXPECT_EQ(si.group.Multip, 192);
  ASSERT_EQ(si.atoms.natoms, 2);
  EXPECT_NEAR(si.atoms.atom(2).X(1), -0.1f, 1e-6f);
  EXPECT_NEAR(si.atoms.atom(1).Biso, 0.5f, 0.5e-5f * iof::Cif_Eight_Pi2);

  const phase_read hex = read_phase(lines, 2);
  EXPECT_EQ(hex.group.Multip, 24);
  EXPECT_FLOAT_EQ(hex.cell.ang(3), 120.0f);  // the hexagonal gamma whatever the model holds
  ASSERT_EQ(hex.atoms.natoms, 3);
  EXPECT_NEAR(hex.atoms.atom(1).X(1), 1.0f / 3.0f, 1e-5f);
  EXPECT_EQ(hex.atoms.atom(1).Utype, "beta");  // from the anisotropic loop
  // The anisotropic loop holds the whole displacement the structure factors
  // apply: the betas with the atom's isotropic B (0.4) added.
  const auto& GR = tp::cellp(2).GR;
  EXPECT_NEAR(hex.atoms.atom(1).U(1), 0.02f + 0.1f * GR(1, 1), 3e-4f);
  EXPECT_NEAR(hex.atoms.atom(1).U(3), 0.01f + 0.1f * GR(3, 3), 3e-4f);
  EXPECT_NEAR(hex.atoms.atom(1).U(4), 0.01f + 0.1f * GR(1, 2), 3e-4f);

  // Sites of the text: refined x with its deviation, chemical occupancies
  // from the site multiplicities, U_eq as the trace of the Cartesian U over
  // 3, the ADP kind, the type spelt as the atom-type loop spells it.
  const auto sites = loop_rows(lines, "_atom_site_label");  // first phase block
  ASSERT_EQ(sites.size(), 2u);
  EXPECT_EQ(sites[0], (std::vector<std::string>{"Si1", "0.12500", "0.12500", "0.12500", "0.00633", "1.000", "Uiso",
                                                "Si"}));
  EXPECT_EQ(sites[1][1], "-0.10000");
  // A fixed occupancy keeps the decimals that the control file's five
  // support once scaled by g / m (24 on 8a: three; 2: four).
  char occ[32];
  std::snprintf(occ, sizeof occ, "%.4f", 0.25 * 192.0 / tp::multipl(2));  // Occ g / m
  EXPECT_EQ(sites[1][5], occ);
  size_t hex_start = 0;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind("data_Hex_phase", 0) == 0) hex_start = i;
  ASSERT_GT(hex_start, 0u);
  const std::vector<std::string> hex_lines(lines.begin() + static_cast<long>(hex_start), lines.end());
  const auto hsites = loop_rows(hex_lines, "_atom_site_label");
  ASSERT_EQ(hsites.size(), 3u);
  EXPECT_EQ(hsites[0][1], "0.33333(12)");
  const auto& c = tp::cellp(2).Cr_Orth_cel;
  double tr = 0;
  const float b[3][3] = {{0.02f, 0.01f, 0}, {0.01f, 0.02f, 0}, {0, 0, 0.01f}};
  for (int r = 1; r <= 3; ++r)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) tr += c(r, i + 1) * b[i][j] * c(r, j + 1);
  // The betas' share and B / (8 pi^2).
  EXPECT_NEAR(std::stof(hsites[0][4]), tr / (3 * 2 * M_PI * M_PI) + 0.4 / (8 * M_PI * M_PI), 5e-5);
  // Its deviation from that of beta11 alone: dU_eq/dbeta11 = a^2 / (6 pi^2),
  // the trace of the Cartesian U (not a third of the CIF U11's deviation,
  // which is a^2 / (8 pi^2) in this cell).
  {
    const std::string& text = hsites[0][4];
    const size_t open = text.find('('), dot = text.find('.');
    ASSERT_NE(open, std::string::npos) << text;
    const double sd = std::stod(text.substr(open + 1)) * std::pow(10.0, -double(open - dot - 1));
    const double a = tp::cellp(2).cell(1);
    EXPECT_NEAR(sd, 0.004 * a * a / (6 * M_PI * M_PI), 1.5 * std::pow(10.0, -double(open - dot - 1))) << text;
  }
  EXPECT_EQ(hsites[0][6], "Uani");
  EXPECT_EQ(hsites[2][5], "0.5000");
  EXPECT_EQ(loop_rows(hex_lines, "_atom_site_aniso_label").size(), 1u);
  EXPECT_EQ(value_of(hex_lines, "_cell_angle_gamma"), "120.00000");
  EXPECT_EQ(value_of(lines, "_cell_length_a"), "5.4310(3)");
  EXPECT_EQ(value_of(hex_lines, "_refine_ls_R_I_factor"), "7.2500");
  EXPECT_EQ(value_of(hex_lines, "_refine_ls_number_restraints"), "0");

  // Each species is listed once, in the block of the first phase that holds it.
  EXPECT_EQ(loop_rows(lines, "_atom_type_symbol").size(), 3u);  // Si: three lines
  int si_rows = 0;
  for (const auto& l : lines) si_rows += l.rfind("Si  ", 0) == 0;
  EXPECT_EQ(si_rows, 1);

  // The formula of the contents over Z, the largest number dividing every
  // site multiplicity (Mg and Si on 2-fold sites, O half on a 6-fold one),
  // in Hill order, with its weight.
  auto line_of = [&](const std::string& name) {
    for (const auto& l : hex_lines)
      if (l.rfind(name + " ", 0) == 0) return crystlib::trim(l.substr(name.size()));
    return std::string();
  };
  EXPECT_EQ(line_of("_chemical_formula_sum"), "'Mg O1.5 Si0.5'");
  EXPECT_NEAR(std::stof(line_of("_chemical_formula_weight")), 24.305f + 1.5f * 15.999f + 0.5f * 28.086f, 0.02f);
  EXPECT_EQ(line_of("_cell_formula_units_Z"), "2");
}

// A full site whose occupancy the control file holds to five decimals
// (2/24 as 0.08333) reads 1 within those digits, not 0.99996; the type
// symbol is spelt alike in the site and atom-type rows whatever the case of
// the control file.
TEST_F(CifModel, FullSiteOfRoundedOccupancyReadsOne) {
  tp::XL(3, 5) = 0.08333f;
  tp::NAM(2, 1) = "mg";
  tp::NTYP(3) = "MG";
  tp::XL(3, 17) = 0.002f;  // beta13 and beta23: the row's last values keep every digit
  tp::XL(3, 18) = -0.003f;
  for (int j = 13; j <= 18; ++j) tp::LP(3, j) = 3;  // every U with its deviation: texts longer than their fields
  std::vector<float> rb{0.0f, 3.5f, 7.25f};
  cif::write_cif_template("job.cif", 1, 2, rb);
  const std::vector<std::string> lines = rc::read_lines("job.cif");
  size_t hex_start = 0;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind("data_Hex_phase", 0) == 0) hex_start = i;
  const std::vector<std::string> hex_lines(lines.begin() + static_cast<long>(hex_start), lines.end());
  const auto hsites = loop_rows(hex_lines, "_atom_site_label");
  ASSERT_EQ(hsites.size(), 3u);
  EXPECT_EQ(hsites[0][5], "1.000");
  EXPECT_EQ(hsites[0].back(), "Mg");
  EXPECT_EQ(loop_rows(hex_lines, "_atom_site_aniso_label")[0].back(), "Mg");
  EXPECT_EQ(loop_rows(hex_lines, "_atom_type_symbol")[0][0], "Mg");
  const phase_read hex = read_phase(lines, 2);
  const ct::vec6f u = ct::convert_betas_u(hex.atoms.atom(1).U, hex.cell);
  ct::vec6f beta;
  for (int j = 1; j <= 6; ++j) beta(j) = tp::XL(3, 12 + j);
  const ct::vec6f want = ct::convert_betas_u(beta, tp::cellp(2));
  EXPECT_NEAR(u(5), want(5), 6e-6f);
  EXPECT_NEAR(u(6), want(6), 6e-6f);
}

// Fixed values too small for their decimals (a coordinate of 3.0E-06, a
// dopant's occupancy) are written in the exponent form, which reads back as
// the value; they were written as zero. The same atom's values of ordinary
// size are written as before.
TEST_F(CifModel, TinyFixedValuesKeepTheirDigits) {
  std::vector<float> rb{0.0f, 3.5f, 7.25f};
  auto si2_row = [&] {
    cif::write_cif_template("job.cif", 1, 2, rb);
    const auto rows = loop_rows(rc::read_lines("job.cif"), "_atom_site_label");
    EXPECT_GE(rows.size(), 2u);
    return rows.size() >= 2 ? rows[1] : std::vector<std::string>{};
  };
  const std::vector<std::string> plain = si2_row();
  ASSERT_GE(plain.size(), 6u);
  EXPECT_EQ(plain[1], "-0.10000");
  const float scale = std::stof(plain[5]) / 0.25f;  // the site's share of the CIF occupancy
  const struct {
    float x, occ;
  } cases[] = {{3.0e-6f, 0.25f}, {-4.0e-6f, 1.0e-7f}, {0.00001f, 4.0e-8f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.occ));
    tp::XL(2, 1) = c.x;
    tp::XL(2, 5) = c.occ;
    const std::vector<std::string> row = si2_row();
    ASSERT_GE(row.size(), 6u);
    EXPECT_FLOAT_EQ(std::stof(row[1]), c.x) << row[1];
    EXPECT_NEAR(std::stof(row[5]), c.occ * scale, 1e-4f * c.occ * scale) << row[5];
    const phase_read si = read_phase(rc::read_lines("job.cif"), 1);
    ASSERT_EQ(si.atoms.natoms, 2);
    EXPECT_FLOAT_EQ(si.atoms.atom(2).X(1), c.x);
  }
}

TEST_F(CifModel, VariantsDifferInTheirOwnItemsOnly) {
  const struct {
    int flag;
    const char* present;
    const char* absent;
  } cases[] = {{0, "_exptl_crystal_F_000", "_pd_meas_number_of_points"},
               {0, "_refine_ls_shift/su_max", "_pd_proc_ls_prof_R_factor"},
               {1, "_pd_meas_number_of_points", "_exptl_crystal_F_000"},
               {1, "_pd_proc_wavelength", "_diffrn_standards_number"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.present);
    cif::write_cif_template("job.cif", c.flag, 2, {});
    const std::string text = rc::read_file("job.cif");
    EXPECT_NE(text.find(c.present), std::string::npos);
    EXPECT_EQ(text.find(c.absent), std::string::npos);
  }
  // Every loop holds values and every value is one token: for both variants,
  // a run without phases (one block with the placeholder symmetry) and a
  // phase whose species were all listed before and that has no atoms of its
  // own.
  for (int flag : {0, 1}) {
    cif::write_cif_template("job.cif", flag, 2, {});
    EXPECT_EQ(empty_loop(rc::read_lines("job.cif")), "") << flag;
  }
  EXPECT_EQ(value_of(rc::read_lines("job.cif"), "_computing_structure_refinement"), "TESSIVAL");
  cif::write_cif_template("job.cif", 0, 2, {});
  for (const auto& l : rc::read_lines("job.cif"))
    if (l.rfind("_computing_data_reduction", 0) == 0) {
      EXPECT_NE(l.find("'OLMIRA (OTL-v.1)'"), std::string::npos);
    }
  cif::write_cif_template("job.cif", 0, 0, {});
  const std::vector<std::string> lines = rc::read_lines("job.cif");
  EXPECT_EQ(value_of(lines, "_symmetry_space_group_name_H-M"), "'?'");
  EXPECT_EQ(empty_loop(lines), "");
  tp::NATOM(2) = 0;
  cif::write_cif_template("job.cif", 1, 2, {});
  EXPECT_EQ(empty_loop(rc::read_lines("job.cif")), "");
}

// ------------------------------------------------------------ profile file

class CifProfile : public CifModel {
 protected:
  void SetUp() override {
    CifModel::SetUp();
    outputs2_test::small_pattern();
  }
};

TEST_F(CifProfile, RowsSkipExcludedPointsAndKeepTheirNumbers) {
  tp::NEXCRG(1) = 1;
  tp::ALOW(1, 1) = 13.0f;  // points 4 to 6 (x 13, 14, 15), limits included
  tp::AHIGH(1, 1) = 15.0f;
  cif::write_cif_powder_profile("my data_prof.cif", 1);
  const std::vector<std::string> lines = rc::read_lines("my data_prof.cif");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "data_my_data"), lines.end());
  const auto rows = loop_rows(lines, "_pd_proc_point_id");
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(value_of(lines, "_pd_proc_number_of_points"), "7");
  EXPECT_EQ(rows[3][0], "7");                        // the gap of the region
  EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "9.5000", "101(10)", "99.0000", "10.0000"}));
  EXPECT_EQ(rows[1][2], "102.00000");                // zero variance: no deviation
  const auto refl = loop_rows(lines, "_refln_index_h");
  ASSERT_EQ(refl.size(), 2u);  // 14 lies in the region, 30 beyond the range
  EXPECT_EQ((std::vector<std::string>(refl[0].begin(), refl[0].begin() + 5)),
            (std::vector<std::string>{"1", "1", "1", "6", "1"}));
  EXPECT_EQ(refl[1][4], "10");

  // Without regions every point and reflection is there; the satellite has
  // real indices.
  tp::NEXCRG(1) = 0;
  cif::forget_profile_files();
  cif::write_cif_powder_profile("p.cif", 1);
  const std::vector<std::string> all = rc::read_lines("p.cif");
  EXPECT_EQ(loop_rows(all, "_pd_proc_point_id").size(), 10u);
  const auto r2 = loop_rows(all, "_refln_index_h");
  ASSERT_EQ(r2.size(), 4u);
  EXPECT_EQ((std::vector<std::string>(r2[1].begin(), r2[1].begin() + 3)),
            (std::vector<std::string>{"1.50", "0.00", "0.00"}));
}

// The count after _pd_proc_number_of_points and the point numbers that
// start the rows are read by words: from a million points on (the engine
// holds any count of an int) each keeps a blank before it and all its digits.
TEST(CifProfileCounts, CountsStayApartAndWhole) {
  const struct {
    int count;
    const char* item;  // the count line; the point row's first field after it
    const char* point;
  } cases[] = {
      {7, "_pd_proc_number_of_points      7", "     7"},
      {999999, "_pd_proc_number_of_points 999999", "999999"},
      {1000000, "_pd_proc_number_of_points 1000000", "1000000"},
      {2147483647, "_pd_proc_number_of_points 2147483647", "2147483647"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    const std::string item = cif::point_count_item(c.count);
    const std::string point = cif::point_number(c.count);
    EXPECT_EQ(item, c.item);
    EXPECT_EQ(point, c.point);
    std::istringstream words(item);
    std::string name;
    long long n = 0;
    words >> name >> n;
    EXPECT_EQ(name, "_pd_proc_number_of_points");
    EXPECT_EQ(n, c.count);
  }
}

TEST_F(CifProfile, SameDataFileAddsABlockAndTimeOfFlightGivesD) {
  cif::write_cif_powder_profile("x_prof.cif", 1);
  tp::IXUNIT(1) = 1;
  tp::zero_i(1) = 0.5f;
  tp::DTT1(1) = 2.0f;
  cif::write_cif_powder_profile("x_prof.cif", 1);
  const std::vector<std::string> lines = rc::read_lines("x_prof.cif");
  int blocks = 0;
  for (const auto& l : lines) blocks += l.rfind("data_", 0) == 0;
  EXPECT_EQ(blocks, 2);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "data_my_data_1"), lines.end());  // names differ
  // The second block: d = (TOF - zero - zero_i) / Dtt1, no wavelength.
  size_t second = 0;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == "data_my_data_1") second = i;
  const std::vector<std::string> tof(lines.begin() + static_cast<long>(second), lines.end());
  EXPECT_EQ(loop_rows(tof, "_pd_proc_point_id")[0][1], "4.5000");
  EXPECT_EQ(value_of(tof, "_diffrn_radiation_wavelength"), "");
  EXPECT_EQ(value_of(tof, "_pd_meas_2theta_range_min"), "");
  const size_t first_len = second;
  EXPECT_NE(value_of(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(first_len)),
                     "_diffrn_radiation_wavelength"),
            "");
  // With a quadratic calibration term the d of a point is the root of
  // Dtt1 d + Dtt2 d^2 = TOF - zero - zero_i (9 here): not 9 / Dtt1 = 4.5.
  tp::DTT2(1) = 0.1f;
  tp::NPROF(1) = 9;
  cif::forget_profile_files();
  cif::write_cif_powder_profile("t2.cif", 1);
  const std::vector<std::string> quad = rc::read_lines("t2.cif");
  const double d = std::stod(loop_rows(quad, "_pd_proc_point_id")[0][1]);
  EXPECT_NEAR(2.0 * d + 0.1 * d * d, 9.0, (2.0 + 0.2 * d) * 5e-5 + 1e-6) << d;  // d to 4 decimals
}

// With the epithermal-thermal crossover calibration the d of every point is
// the d the calibration places at its time of flight, in the epithermal and
// thermal regimes and across the crossover, as the reflections' d are.
TEST_F(CifProfile, CrossoverCalibrationGivesTheDOfEachPoint) {
  tp::IXUNIT(1) = 1;
  tp::NPROF(1) = 10;
  tp::DTT1(1) = 2.0f;  // epithermal: 0.5 + 2 d
  tp::DTT2(1) = 0.4f;  // not part of this calibration
  tp::GLB(4, 1) = 0.2f;
  tp::DTT1t(1) = 2.3f;  // thermal: 0.2 + 2.3 d - 0.6 / d
  tp::DTT2t(1) = 0.6f;
  const struct {
    const char* regime;
    float xcross, wcross;
  } cases[] = {{"epithermal", -5.0f, 8.0f}, {"thermal", 5.0f, 8.0f}, {"crossover", 0.19f, 12.0f}};
  for (const auto& c : cases) {
    tp::xcross_i(1) = c.xcross;
    tp::wcross_i(1) = c.wcross;
    cif::forget_profile_files();
    cif::write_cif_powder_profile("x.cif", 1);
    const auto rows = loop_rows(rc::read_lines("x.cif"), "_pd_proc_point_id");
    ASSERT_EQ(rows.size(), 10u) << c.regime;
    for (int i = 1; i <= 10; ++i) {
      const double d = std::stod(rows[static_cast<size_t>(i - 1)][1]);
      const double m = 0.5 * std::erfc(c.wcross * (c.xcross - 1.0 / d));
      const double t = m * (0.5 + 2.0 * d) + (1.0 - m) * (0.2 + 2.3 * d - 0.6 / d);
      // d to four decimals: t within the slope of the calibration (at most
      // about 2.4 + 12 * 0.3 / d^2 here) times half a unit of the last decimal.
      EXPECT_NEAR(t, tp::TXV(i, 1), 6.0 * 5e-5 + 1e-6) << c.regime << " point " << i << " d " << d;
    }
  }
}

}  // namespace
