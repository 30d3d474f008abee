// The end-of-run files of magnetic phases: the magnetic reflection list
// (selection, grouping and merging of coincident reflections, exclusions,
// RF2, the layouts with and without propagation vectors, widened fields),
// and the listing of spherical moments in crystallographic components
// (a unit moment has length 1 in a monoclinic cell).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "engine/dfinou.h"
#include "engine/freflect_code.h"
#include "engine/zv_mag.h"
#include "test_magnetic_support.h"
#include "test_run_control_support.h"

namespace {

using namespace magnetic_test;
namespace io = engine::tessival_inout;
namespace rc = run_control_test;

// Compared with the golden file of that name under
// tests/data/engine/magnetic; with TESSIVAL_WRITE_GOLDEN set it is written.
void expect_golden(const std::string& file, const std::string& golden) {
  const std::string got = rc::read_file(file);
  const std::string path = std::string(TEST_DATA_DIR) + "/engine/magnetic/" + golden;
  if (std::getenv("TESSIVAL_WRITE_GOLDEN")) {
    rc::write_file(path, got);
    return;
  }
  EXPECT_EQ(got, rc::read_file(path)) << file << " differs from " << path;
}

struct hkl_row {
  int ph, h, k, l, ivk, mult;
  float ff, obs, pos, d;
};

// The reflections of pattern 1 and its range: 2theta 10 to 80, zero shift
// 0.05, one excluded region 40 to 42.
void set_pattern(const std::vector<hkl_row>& rows) {
  tp::N_PATT = 1;
  tp::GLB(1, 1) = 0.05f;
  tp::THMIN(1) = 10.0f;
  tp::THMAX(1) = 80.0f;
  tp::NEXCRG(1) = 1;
  tp::ALOW(1, 1) = 40.0f;
  tp::AHIGH(1, 1) = 42.0f;
  tp::NUMOR(1) = 4711;
  tp::TSAMP(1) = 1.5f;
  for (size_t i = 0; i < rows.size(); ++i) {
    const int r = static_cast<int>(i) + 1;
    const hkl_row& w = rows[i];
    tp::IREFS(r, 1) = engine::reflections_mod::irefs_pack(w.ph, 1, w.h, w.k, w.l);
    tp::IHKL(r, 1) = w.ivk;
    tp::MLT(r, 1) = w.mult;
    tp::FF(r, 1) = w.ff;
    tp::BSFA(r, 1) = w.obs;
    tp::REFS(r, 2, 1) = w.pos;
    tp::REFS(r, 4, 1) = w.d;
  }
}

class MagneticFiles : public ::testing::Test {
 protected:
  MagneticFiles() : dir_("magnetic_files"), code_(io::FILENAM) {
    io::FILENAM = "job";
    // A file that could not be opened in an earlier test stopped that run only.
    io::file_error = false;
    io::file_error_mess.clear();
    // Nor a unit it left open: the lists are written on units of their own.
    crystlib::units::close_all();
    io::reset_openfile();
  }
  ~MagneticFiles() override { io::FILENAM = code_; }
  model_guard guard_;
  rc::scratch_dir dir_;
  std::string code_;
};

TEST_F(MagneticFiles, ReflectionListWithoutPropagationVectors) {
  tp::NPHASE = 2;
  tp::PHSNM(1) = "Antiferromagnetic phase with a very long name that is cut";
  tp::NVK(1) = 0;
  set_pattern({
      {2, 1, 0, 0, 0, 2, 50.0f, 48.0f, 12.0f, 4.0f},       // another phase
      {1, 1, 0, 0, 0, 2, 0.0009f, 0.5f, 15.0f, 3.5f},      // below 0.001
      {1, 1, 1, 0, 0, 4, 0.001f, 0.002f, 15.5f, 3.4f},     // exactly 0.001: kept
      {1, 1, 1, 1, 0, 8, 10.0f, 9.0f, 20.0f, 3.0f},        // 0.05 per cent apart: merged
      {1, -1, 1, 1, 0, 8, 10.005f, 9.5f, 20.0f, 3.0f},
      {1, 2, 0, 0, 0, 6, 10.0f, 11.0f, 25.0f, 2.5f},       // 0.2 per cent apart: two rows
      {1, 0, 2, 0, 0, 6, 10.02f, 11.5f, 25.0f, 2.5f},
      {1, 2, 1, 0, 0, 24, 5.0f, 4.0f, 30.0f, 2.2f},        // 0.0005 apart, 1 per cent: two rows, larger first
      {1, 1, 2, 0, 0, 24, 5.05f, 4.1f, 30.0005f, 2.2f},
      {1, 2, 1, 1, 0, 24, 3.0f, 2.0f, 41.0f, 2.0f},        // in the excluded region
      {1, 2, 2, 0, 0, 12, 7.0f, 7.5f, 42.0f - 0.05f, 1.9f},  // on the region's end
      {1, 3, 1, 0, 0, 24, 2.0e11f, 1.5e11f, 60.0f, 1.5f},   // too large for F14.3
      {1, 3, 3, 3, 0, 8, 1.0f, 1.2f, 80.0f - 0.05f, 1.0f},  // on the upper limit
  });
  engine::zv_mag::sortmag(1, 13, 1);
  expect_golden("job1.hkl", "sortmag_no_k.hkl");
}

TEST_F(MagneticFiles, ReflectionListWithPropagationVectorsAndEmptySelection) {
  tp::NPHASE = 1;
  tp::PHSNM(1) = "Helix";
  tp::NVK(1) = 2;
  tp::PVK(1, 1, 1) = 0.0f, tp::PVK(1, 1, 2) = 0.0f, tp::PVK(1, 1, 3) = 0.23f;
  tp::PVK(1, 2, 1) = 0.0f, tp::PVK(1, 2, 2) = 0.0f, tp::PVK(1, 2, 3) = -0.23f;
  set_pattern({
      {1, 1, 0, 0, 0, 2, 8.0f, 7.0f, 18.0f, 4.1f},
      {1, 0, 0, 0, 1, 1, 30.0f, 31.0f, 19.0f, 4.0f},
      {1, 1, 0, 1, 2, 2, 12.0f, 11.0f, 33.0f, 2.7f},
  });
  engine::zv_mag::sortmag(1, 3, 1);
  expect_golden("job1.hkl", "sortmag_k.hkl");
  // Nothing selected: the two header lines, the heading with the vectors
  // and no rows.
  for (int r = 1; r <= 3; ++r) tp::FF(r, 1) = 0.0f;
  engine::zv_mag::sortmag(1, 3, 1);
  const auto lines = rc::read_lines("job1.hkl");
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[1].substr(0, 16), "       0    4711");
  EXPECT_EQ(lines[1].substr(lines[1].size() - 6), "  0.00");
}

TEST_F(MagneticFiles, ReflectionListThatCannotBeOpenedStopsTheRun) {
  io::FILENAM = "no_such_dir/job";
  set_pattern({});
  EXPECT_THROW(engine::zv_mag::sortmag(1, 0, 1), crystlib::program_stop);
}

TEST_F(MagneticFiles, MomentListingInCrystallographicComponents) {
  mag_case c;
  c.name = "mono";
  const float cell[6] = {5, 6, 7, 90, 110, 90};
  for (int i = 0; i < 6; ++i) c.cell[i] = cell[i];
  c.ops.push_back({mat3i::identity(), vec3f{}, 1});
  // Unit moments in several directions, a zero one, one along z, and a
  // phase beyond one cycle as stored.
  const float moments[][7] = {{1, 0, 90, 0, 0, 0, 0.25f},     {1, 90, 90, 1, 0, 0, 0},
                              {1, 0, 0, 1, 37, 61, 1.5f},     {0, 45, 45, 0, 10, 20, 0},
                              {2.5f, 30, 50, 1, 200, 120, -0.3f}};
  for (const auto& m : moments) {
    atom_def a;
    for (int i = 0; i < 6; ++i) a.slots[i] = m[i];
    a.magph = m[6];
    c.atoms.push_back(a);
  }
  set_phase(c, -1);
  ASSERT_EQ(crystlib::units::open_unit(7, "job.out", "replace"), 0);
  engine::zv_mag::print_magmon_cryst(1, 1, 0);
  crystlib::units::close_unit(7);
  expect_golden("job.out", "magmon_monoclinic.out");

  // Read back, every listed component has the length of its modulus in the
  // cell's metric.
  const auto lines = rc::read_lines("job.out");
  ASSERT_EQ(lines.size(), 5u + c.atoms.size());
  const auto& G = tp::cellp(1).GD;
  for (size_t i = 0; i < c.atoms.size(); ++i) {
    const std::string& l = lines[5 + i];
    for (int part = 0; part < 2; ++part) {
      double v[3];
      for (int k = 0; k < 3; ++k) v[k] = std::stod(l.substr(9 + 10 * (3 * part + k), 10));
      double n = 0;
      for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q)
          n += v[p] * v[q] * G(p + 1, q + 1) / (tp::cellp(1).cell(p + 1) * tp::cellp(1).cell(q + 1));
      EXPECT_NEAR(std::sqrt(n), c.atoms[i].slots[3 * part], 2e-4) << "atom " << i + 1 << " part " << part;
    }
  }
}

}  // namespace
