// The end-of-run files other programs read, on the jobs that
// scripts/check_cif_outputs.py reads with cctbx and gemmi (fixture
// outputs_readback.txt): the engine's F^2 equals what cctbx computes from
// the structure CIF, a magnetic atom's site gives its displacement, the
// SHELX instruction files build through the library's reader the structure
// cctbx built, every HKLF 3 row reads with a nonzero sigma, the sequential file splits into its fields, and the header
// of a binary map holds the mean and deviation of its grid.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "crystlib/farray.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_atom_mod.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_io_formats.h"
#include "crystlib/otl_io_formats_shelx.h"
#include "crystlib/otl_string_util_text.h"
#include "crystlib/otl_symmetry.h"
#include "test_outputs_jobs.h"
#include "test_run_control_support.h"

namespace {

namespace fs = std::filesystem;
namespace rc = run_control_test;
namespace oj = outputs_jobs;
namespace ct = crystlib::crystal_types;

std::vector<std::vector<std::string>> fixture(const std::string& kind, const std::string& job) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(fs::path(TEST_DATA_DIR) / "engine" / "outputs2" / "outputs_readback.txt");
  for (std::string l; std::getline(in, l);) {
    std::istringstream w(l);
    std::vector<std::string> f;
    for (std::string t; w >> t;) f.push_back(t);
    if (f.size() >= 2 && f[0] == kind && f[1] == job) rows.emplace_back(f.begin() + 2, f.end());
  }
  return rows;
}

std::vector<std::string> words(const std::string& l) {
  std::istringstream w(l);
  std::vector<std::string> f;
  for (std::string t; w >> t;) f.push_back(t);
  return f;
}

void run_job(const std::string& name) {
  oj::prepare_job(oj::job(name));
  ASSERT_EQ(rc::run_tessicon({name, name}, "run.log"), 0) << rc::read_file("run.log");
}

// The F^2_calc column of the profile CIF, by phase and indices.
std::map<std::tuple<int, int, int, int>, double> profile_f2(const std::string& file) {
  const std::vector<std::string> prof = rc::read_lines(file);
  std::map<std::tuple<int, int, int, int>, double> f2;
  size_t i = 0;
  while (i < prof.size() && crystlib::trim(prof[i]) != "_refln_index_h") ++i;
  while (i < prof.size() && crystlib::trim(prof[i]).rfind('_', 0) == 0) ++i;
  for (; i < prof.size(); ++i) {
    const auto f = words(prof[i]);
    if (f.size() != 10) break;
    f2[{std::stoi(f[4]), std::stoi(f[0]), std::stoi(f[1]), std::stoi(f[2])}] = std::stod(f[7]);
  }
  return f2;
}

// F^2_calc of the profile CIF for every reflection cctbx computed from the
// structure CIF of the same run: the F^2 are those of the refined model the
// structure CIF gives, also when the last cycle still shifted a parameter
// (the bundled example from its starting values moves the SiC Biso by 0.03
// in its last cycle), with an anisotropic Zn, and with an anisotropic Zn
// that also refines its Biso.
TEST(OutputsReadBack, StructureCifGivesTheEngineFSquared) {
  for (const char* name : {"sic_zn", "sic_zn_aniso", "sic_zn_shelx"}) {
    SCOPED_TRACE(name);
    const auto want = fixture("fcalc", name);
    ASSERT_FALSE(want.empty());
    rc::scratch_dir dir(std::string("readback_fcalc_") + name);
    run_job(name);
    auto engine = profile_f2(std::string(name) + "_prof.cif");
    ASSERT_EQ(engine.size(), want.size());  // every reflection of the profile CIF
    for (const auto& w : want) {
      const auto key = std::make_tuple(std::stoi(w[0]), std::stoi(w[1]), std::stoi(w[2]), std::stoi(w[3]));
      ASSERT_TRUE(engine.count(key)) << w[1] << w[2] << w[3];
      const double cc = std::stod(w[4]);
      EXPECT_NEAR(engine[key], cc, 1e-3 * cc) << "phase " << w[0] << " " << w[1] << " " << w[2] << " " << w[3];
    }
  }
}

// Every atom site of the structure CIF of a job with a magnetic phase, the
// magnetic atom included, gives its displacement: the ADP type and the U
// (B / 8 pi^2 of the rewritten control file) that gemmi read. Every site of
// MnF2 is full: each reads occupancy 1, the magnetic Mn at 2a too, and each
// block's formula and Z are those of its atoms (Mn of the magnetic form
// factor MMN2 is manganese).
TEST(OutputsReadBack, MagneticAtomsGiveTheirDisplacementInTheStructureCif) {
  const auto want = fixture("adp", "mnf2");
  ASSERT_FALSE(want.empty());
  rc::scratch_dir dir("readback_adp");
  run_job("mnf2");
  const std::vector<std::string> cif = rc::read_lines("mnf2.cif");
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> sites;
  std::map<std::pair<std::string, std::string>, std::string> items;  // block, data name: value
  std::string block;
  for (size_t i = 0; i < cif.size(); ++i) {
    if (cif[i].rfind("data_", 0) == 0) block = crystlib::trim(cif[i].substr(5));
    if (const auto f = words(cif[i]); f.size() >= 2 && f[0][0] == '_')
      items[{block, f[0]}] = crystlib::trim(cif[i].substr(cif[i].find(f[0]) + f[0].size()));
    if (crystlib::trim(cif[i]) != "_atom_site_type_symbol") continue;
    for (size_t j = i + 1; j < cif.size() && !crystlib::trim(cif[j]).empty(); ++j) {
      const auto f = words(cif[j]);
      if (f.size() == 8) sites[{block, f[0]}] = f;  // label, x, y, z, U, occupancy, ADP type, type
    }
  }
  for (const auto& w : want) {
    SCOPED_TRACE(w[0] + " " + w[1]);
    ASSERT_TRUE(sites.count({w[0], w[1]}));
    const auto& f = sites[{w[0], w[1]}];
    EXPECT_EQ(f[6], w[2]);
    EXPECT_NEAR(std::stod(f[4].substr(0, f[4].find('('))), std::stod(w[3]), 1e-5);
    EXPECT_NEAR(std::stod(f[5]), 1.0, 1e-4) << f[5];
  }
  const std::string formula[][4] = {{"MnF2_nuclear", "'F2 Mn'", "92.93", "2"}, {"MnF2_magnetic", "'Mn'", "54.94", "2"}};
  for (const auto& [b, sum, weight, z] : formula) {
    SCOPED_TRACE(b);
    EXPECT_EQ(items[std::make_pair(b, std::string("_chemical_formula_sum"))], sum);
    EXPECT_EQ(items[std::make_pair(b, std::string("_chemical_formula_weight"))], weight);
    EXPECT_EQ(items[std::make_pair(b, std::string("_cell_formula_units_Z"))], z);
  }
}

// Each phase's instruction file: the library's SHELX reader builds the cell,
// group and atoms that cctbx built from it (occupancies and U of the control
// file, the total displacement of the anisotropic Zn); its HKLF 3 file holds
// the rows cctbx read, each with a positive sigma.
TEST(OutputsReadBack, ShelxPairsBuildTheRefinedStructure) {
  for (const char* name : {"sic_zn_shelx", "al2o3"}) {
    SCOPED_TRACE(name);
    const auto cells = fixture("ins_cell", name);
    const auto atoms = fixture("ins", name);
    const auto hklf = fixture("hklf", name);
    ASSERT_FALSE(cells.empty());
    rc::scratch_dir dir(std::string("readback_shelx_") + name);
    run_job(name);
    for (const auto& c : cells) {
      SCOPED_TRACE(c[0]);
      const std::vector<std::string> text = rc::read_lines(c[0]);
      ASSERT_FALSE(text.empty());
      // SHELX reads nothing after HKLF: it closes the instructions.
      EXPECT_EQ(text[text.size() - 2], "HKLF 3");
      crystlib::farray<std::string, 1> f(static_cast<int>(text.size()));
      for (size_t i = 0; i < text.size(); ++i) f(static_cast<int>(i) + 1) = text[i];
      ct::Cell_Type cell;
      crystlib::crystallographic_symmetry::group_symmetry_type g;
      crystlib::atom_module::atom_set_type at;
      crystlib::io_formats::init_err_form();
      crystlib::io_formats::readn_set_xtal_shx(f, f.size(), cell, g, at);
      ASSERT_FALSE(crystlib::io_formats::err_form) << crystlib::io_formats::err_mess_form;
      for (int k = 1; k <= 3; ++k) {
        EXPECT_NEAR(cell.cell(k), std::stof(c[k]), 1e-4f);
        EXPECT_NEAR(cell.ang(k), std::stof(c[3 + k]), 1e-4f);
      }
      EXPECT_EQ(g.Multip, std::stoi(c[7]));
      std::vector<std::vector<std::string>> mine;
      for (const auto& a : atoms)
        if (a[0] == c[0]) mine.push_back(a);
      ASSERT_EQ(at.natoms, static_cast<int>(mine.size()));
      for (int i = 1; i <= at.natoms; ++i) {
        const auto& a = mine[static_cast<size_t>(i - 1)];
        const auto& x = at.atom(i);
        SCOPED_TRACE(a[1]);
        EXPECT_EQ(crystlib::string_utilities::u_case(crystlib::rtrim(x.Lab)), a[1]);
        for (int k = 1; k <= 3; ++k) EXPECT_NEAR(x.X(k), std::stof(a[2 + k]), 1e-5f);
        // SOF - 10 is the occupancy times the site's share of the group.
        EXPECT_NEAR(x.Occ * static_cast<float>(g.Multip) / static_cast<float>(x.Mult), std::stof(a[6]), 2e-4f);
        if (a.size() == 13) {
          const ct::vec6f u = ct::convert_betas_u(x.U, cell);
          for (int k = 1; k <= 6; ++k) EXPECT_NEAR(u(k), std::stof(a[6 + k]), 1e-5f) << "U" << k;
        } else {
          EXPECT_NEAR(x.Biso * 0.0126651f, std::stof(a[7]), 1e-5f);
        }
      }
    }
    for (const auto& h : hklf) {
      SCOPED_TRACE(h[0]);
      const std::vector<std::string> rows = rc::read_lines(h[0]);
      ASSERT_EQ(static_cast<int>(rows.size()), std::stoi(h[1]));
      for (const auto& r : rows) {
        // h, k, l in 3I4 and F, sigma(F) in two F8 fields, nothing else.
        ASSERT_EQ(r.size(), 28u) << r;
        const auto f = words(r);
        ASSERT_EQ(f.size(), 5u) << r;
        EXPECT_GT(std::stof(r.substr(20, 8)), 0.0f) << r;
        EXPECT_GE(std::stof(r.substr(12, 8)), 0.0f) << r;
      }
    }
  }
}

// Every parameter line of the sequential file is four fields: number, name,
// value, deviation, as the plotting programs split it.
TEST(OutputsReadBack, SequentialFileSplitsIntoFields) {
  const auto want = fixture("seq", "sic_zn_seq");
  ASSERT_EQ(want.size(), 21u);
  rc::scratch_dir dir("readback_seq");
  run_job("sic_zn_seq");
  const std::vector<std::string> lines = rc::read_lines("sic_zn_seq.seq");
  ASSERT_GT(lines.size(), want.size());
  EXPECT_EQ(lines[0], "NEW_REFINEMENT       sic_zn_seq");
  const auto parval = words(lines[4]);
  ASSERT_GE(parval.size(), 4u);
  EXPECT_EQ(parval[0], "PARVAL");
  EXPECT_EQ(parval[1], "1");  // the number of patterns, then one temperature and run number
  EXPECT_EQ(parval.size(), 4u);
  for (size_t k = 0; k < want.size(); ++k) {
    const auto f = words(lines[lines.size() - want.size() + k]);
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0], std::to_string(k + 1));
    EXPECT_EQ(f[1], want[k][1]);
    EXPECT_NEAR(std::stod(f[2]), std::stod(want[k][2]), 1e-5 * std::fabs(std::stod(want[k][2])) + 1e-9);
  }
}

// The size and strain maps of the microstructure job (Jvi 5): the header's
// average and standard deviation are those of the grid written, as the
// script found them.
TEST(OutputsReadBack, MapHeadersHoldTheGridStatistics) {
  const auto want = fixture("map", "micro_maps");
  ASSERT_EQ(want.size(), 2u);
  rc::scratch_dir dir("readback_maps");
  run_job("micro_maps");
  for (const auto& w : want) {
    SCOPED_TRACE(w[0]);
    std::ifstream in(w[0], std::ios::binary);
    ASSERT_TRUE(in.good());
    std::vector<std::vector<char>> records;
    for (std::uint32_t n = 0; in.read(reinterpret_cast<char*>(&n), 4);) {
      std::vector<char> b(n);
      in.read(b.data(), n);
      std::uint32_t m = 0;
      in.read(reinterpret_cast<char*>(&m), 4);
      ASSERT_EQ(m, n);
      records.push_back(std::move(b));
    }
    auto f32 = [](const std::vector<char>& b, size_t at) {
      float v;
      std::memcpy(&v, b.data() + at, 4);
      return v;
    };
    const int nz = std::stoi(w[3]);
    ASSERT_EQ(records.size(), 10u + static_cast<size_t>(std::stoi(w[1]) * std::stoi(w[2])));
    double sum = 0, sum2 = 0, cnt = 0;
    for (size_t q = 10; q < records.size(); ++q)
      for (int k = 0; k < nz; ++k) {
        const double v = f32(records[q], 4 * static_cast<size_t>(k));
        sum += v, sum2 += v * v, cnt += 1;
      }
    const double mean = sum / cnt, sd = std::sqrt(sum2 / cnt - mean * mean);
    EXPECT_NEAR(f32(records[9], 0), mean, 1e-5);
    EXPECT_NEAR(f32(records[9], 4), sd, 1e-5);
    EXPECT_NEAR(mean, std::stod(w[4]), 1e-5);
    EXPECT_NEAR(sd, std::stod(w[5]), 1e-5);
  }
}

}  // namespace
