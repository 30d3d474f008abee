// Binary map files: the size diagram of a phase read back record by record
// (framing, lengths, the images of the cell and group records, the grid in
// its order), and the solid for several surfaces.
#include <gtest/gtest.h>

#include <cmath>

#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crystlib/otl_symmetry_build.h"
#include "engine/dfinou.h"
#include "engine/fexpu_maps.h"
#include "engine/fmicro.h"
#include "test_cycle_model.h"

namespace {

namespace fs = std::filesystem;
namespace rc = run_control_test;
namespace mp = engine::fexpu::maps;
namespace tp = engine::tessival_params;

using bytes = std::vector<std::uint8_t>;

std::uint32_t u32(const bytes& b, size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
int i32(const bytes& b, size_t at) { return static_cast<int>(u32(b, at)); }
float f32(const bytes& b, size_t at) { return std::bit_cast<float>(u32(b, at)); }
std::string text(const bytes& b, size_t at, size_t n) { return std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n)); }

// The records of a file framed by their lengths; the framing is checked.
std::vector<bytes> read_records(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const bytes all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<bytes> r;
  size_t at = 0;
  while (at + 8 <= all.size()) {
    const std::uint32_t n = u32(all, at);
    EXPECT_LE(at + 8 + n, all.size());
    if (at + 8 + n > all.size()) break;
    EXPECT_EQ(u32(all, at + 4 + n), n) << "record " << r.size() + 1;
    r.emplace_back(all.begin() + static_cast<long>(at + 4), all.begin() + static_cast<long>(at + 4 + n));
    at += 8 + n;
  }
  EXPECT_EQ(at, all.size());
  return r;
}

class MapFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    cycle_test::ensure_arrays();
    dir_ = std::make_unique<rc::scratch_dir>("maps");
    crystlib::crystallographic_symmetry::set_spacegroup("P 63/m m c", tp::Spgr(3));
  }
  void TearDown() override {
    engine::tessival_init::init_val();
    dir_.reset();
  }
  static crystlib::farray<float, 2> surface(float v) {
    crystlib::farray<float, 2> s(crystlib::fb{0, 90}, crystlib::fb{0, 360});
    s.fill(v);
    return s;
  }
  std::unique_ptr<rc::scratch_dir> dir_;
};

TEST_F(MapFiles, SizeDiagramReadsBackRecordByRecord) {
  mp::crea_filebin(3, surface(1.0f), "abc_size_3" + std::string(246, ' '), "size");
  ASSERT_TRUE(fs::exists("abc_size_3.bin"));
  EXPECT_EQ(fs::file_size("abc_size_3.bin"), 1007797u);
  const std::vector<bytes> r = read_records("abc_size_3.bin");
  ASSERT_EQ(r.size(), 10u + 61u * 61u);
  const size_t lengths[10] = {80, 5, 228, 20 + 68764, 4, 184, 648, 28, 56, 8};
  for (size_t k = 0; k < 10; ++k) EXPECT_EQ(r[k].size(), lengths[k]) << "record " << k + 1;
  EXPECT_EQ(text(r[0], 0, 20), "Average-Size Diagram");
  EXPECT_EQ(text(r[1], 0, 5), "03.20");
  // The cubic cell: a, the reciprocal length, the volumes, the frame letter.
  EXPECT_FLOAT_EQ(f32(r[2], 0), 5.0f);
  EXPECT_FLOAT_EQ(f32(r[2], 48), 0.2f);
  EXPECT_FLOAT_EQ(f32(r[2], 72), 25.0f);   // GD(1,1)
  EXPECT_FLOAT_EQ(f32(r[2], 144), 5.0f);   // Cr_Orth_cel(1,1)
  EXPECT_FLOAT_EQ(f32(r[2], 216), 125.0f);
  EXPECT_EQ(text(r[2], 224, 1), "A");
  // The group of the phase after its symbol.
  const auto& g = tp::Spgr(3);
  EXPECT_EQ(text(r[3], 0, 20), crystlib::pad(g.SPG_Symb, 20));
  EXPECT_EQ(text(r[3], 20 + 4, 20), crystlib::pad(g.SPG_Symb, 20));
  EXPECT_EQ(i32(r[3], 20 + 456), g.Multip);
  EXPECT_EQ(i32(r[3], 20 + 148), 1);  // hexagonal axes
  EXPECT_EQ(text(r[3], 20 + 9680, 5), crystlib::pad(g.SymopSymb(1), 5));
  EXPECT_EQ(i32(r[3], 20 + 17360), g.Wyckoff.num_orbit);
  EXPECT_EQ(i32(r[4], 0), 0);
  EXPECT_EQ(text(r[5], 0, 10), "Fedum     ");
  EXPECT_EQ(i32(r[7], 8), 1);
  EXPECT_EQ(i32(r[8], 0), 61);
  EXPECT_FLOAT_EQ(f32(r[8], 20), 0.0f);
  EXPECT_FLOAT_EQ(f32(r[8], 24), 1.0f);
  EXPECT_FLOAT_EQ(f32(r[8], 44), 1.0f / 60.0f);
  // The header's average and standard deviation are those of the grid.
  double sum = 0.0, sum2 = 0.0;
  for (size_t q = 10; q < r.size(); ++q)
    for (size_t k = 0; k < 61; ++k) {
      const double v = f32(r[q], 4 * k);
      sum += v;
      sum2 += v * v;
    }
  const double cnt = 61.0 * 61.0 * 61.0, mean = sum / cnt;
  EXPECT_NEAR(f32(r[9], 0), mean, 1e-5);
  EXPECT_NEAR(f32(r[9], 4), std::sqrt(sum2 / cnt - mean * mean), 1e-5);
  EXPECT_GT(f32(r[9], 0), 1.0f);
  EXPECT_LT(f32(r[9], 0), 5.0f);
  // The grid: records j fastest, values along z; the centre inside, the
  // corners outside a sphere of radius 1.
  auto value = [&](int i, int j, int k) { return f32(r[10 + static_cast<size_t>((i - 1) * 61 + (j - 1))], 4 * static_cast<size_t>(k - 1)); };
  EXPECT_EQ(value(31, 31, 31), 5.0f);
  EXPECT_EQ(value(1, 1, 1), 1.0f);
  EXPECT_EQ(value(61, 61, 61), 1.0f);
  EXPECT_EQ(value(31, 31, 61), 5.0f);  // on the sphere
}

TEST_F(MapFiles, SolidOfTheSurface) {
  struct probe {
    int i, j, k;
    float value;
  };
  // A ball of radius 0.5: the face centres are outside.
  mp::crea_filebin(3, surface(0.5f), "s", "strain");
  std::vector<bytes> r = read_records("s.bin");
  auto value = [&](const probe& p) { return f32(r[10 + static_cast<size_t>((p.i - 1) * 61 + (p.j - 1))], 4 * static_cast<size_t>(p.k - 1)); };
  EXPECT_EQ(text(r[0], 0, 21), " Micro-Strain Diagram");
  for (const probe& p : {probe{31, 31, 31, 5.0f}, probe{31, 31, 61, 1.0f}, probe{31, 31, 45, 5.0f}, probe{1, 31, 31, 1.0f}})
    EXPECT_EQ(value(p), p.value) << p.i << " " << p.j << " " << p.k;
  // Directions below the xy plane read the table at 180 - theta; negative
  // azimuths at phi + 360: a surface long only at theta 45 and phi 270.
  crystlib::farray<float, 2> s = surface(0.1f);
  s(45, 270) = 2.0f;
  mp::crea_filebin(3, s, "t", "size");
  r = read_records("t.bin");
  // (0, -0.5, -0.5): theta 135, phi -90.
  EXPECT_EQ(value(probe{31, 16, 16, 0}), 5.0f);
  EXPECT_EQ(value(probe{31, 46, 16, 0}), 1.0f);  // phi +90
}

}  // namespace
