// Generation of the reflection list of a phase: counts, multiplicities,
// absences and d-spacings against a reference list, satellites of a phase
// with a propagation vector, the two components of a doublet, the capacity
// of the list and indices that cannot be coded.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/otl_reflct_util.h"
#include "crystlib/program_stop.h"
#include "crystlib/otl_chem_scatt.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/otl_symmetry_build.h"
#include "engine/freflect.h"
#include "engine/freflect_absences.h"
#include "engine/fscat.h"
#include "engine/fstrfac.h"
#include "engine/zv_pcr.h"
#include "test_reflections_support.h"

namespace {

namespace tp = engine::tessival_params;
namespace rm = engine::reflections_mod;
namespace ru = crystlib::reflections_utilities;
using reflections_test::ReflectionModel;

// A reference reflection. Its indices are one representative of the equivalent set and may differ
// from the setting the generator stores, so comparisons go through the symmetry test and not
// through equality of h, k and l.
struct ref_refl {
  int h, k, l, mult;
  double d;
};
// What the reference lists for a named phase: the reflections that must be generated, and indices
// to which no generated row may be equivalent.
struct ref_phase {
  std::vector<ref_refl> refl;
  std::vector<crystlib::vec3i> absent;
};
// A reference satellite. The vector v already includes the propagation vector, so it is
// fractional, and the tests add k to the stored integer indices before comparing.
struct ref_sat {
  double v[3];
  double d;
};

std::string fixture_path() { return std::string(TEST_DATA_DIR) + "/engine/reflections/reference.txt"; }

// Scans the fixture line by line, keyed on the first word. A "phase" line switches collecting on
// or off by its name, and "end" switches it off. A file that does not open or a name that is not
// found gives empty lists, not an error, so the caller has to check that refl is not empty before
// trusting a comparison.
ref_phase read_phase(const std::string& name) {
  std::ifstream in(fixture_path());
  std::string line;
  ref_phase p;
  bool inside = false;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string key;
    s >> key;
    if (key == "phase") {
      std::string n;
      s >> n;
      inside = n == name;
    } else if (inside && key == "refl") {
      ref_refl r{};
      s >> r.h >> r.k >> r.l >> r.mult >> r.d;
      p.refl.push_back(r);
    } else if (inside && key == "absent") {
      int h, k, l;
      s >> h >> k >> l;
      p.absent.push_back({h, k, l});
    } else if (key == "end") {
      inside = false;
    }
  }
  return p;
}

// Collects the "sat" lines wherever they stand, regardless of phase blocks. The fixture can
// therefore hold just one set of satellites, and the tests that use it must keep the same cell,
// propagation vector, wavelength and 2theta range.
std::vector<ref_sat> read_satellites() {
  std::ifstream in(fixture_path());
  std::string line;
  std::vector<ref_sat> out;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string key;
    s >> key;
    if (key == "sat") {
      ref_sat r{};
      s >> r.v[0] >> r.v[1] >> r.v[2] >> r.d;
      out.push_back(r);
    }
  }
  return out;
}

// d-spacing of a row of a 2theta pattern from its sin^2(theta).
double row_d(int i, int p, double lambda) { return lambda / (2.0 * std::sqrt(tp::REFS(i, 4, p))); }

class Generation : public ReflectionModel {};

TEST_F(Generation, SiCAndZnMatchTheReferenceLists) {
  const float lam = 1.54051f;
  set_pattern(1, 1.0f, 0.05f, 100.0f, lam, 0.0f);
  set_phase(1, "F -4 3 m", 4.3596f, 4.3596f, 4.3596f, 90, 90, 90);
  set_phase(2, "P 63/m m c", 2.6649f, 2.6649f, 4.9468f, 90, 90, 120);
  // Phase 1 has to be generated first: the rows of phase 2 are stored behind it, at an offset
  // equal to the number of rows of phase 1.
  rm::genera(1, tp::MaxREFLT, 1);
  rm::genera(1, tp::MaxREFLT, 2);

  struct {
    int iph;
    const char* name;
  } cases[] = {{1, "SiC"}, {2, "Zn"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ref_phase ref = read_phase(c.name);
    ASSERT_FALSE(ref.refl.empty());
    ASSERT_EQ(tp::Num_refl(c.iph, 1), static_cast<int>(ref.refl.size()));
    // The block offset counts the rows before the phase, and rows are numbered from 1, hence the
    // added one.
    const int first = rm::block_offset(c.iph, 1) + 1;
    const int last = first + tp::Num_refl(c.iph, 1) - 1;
    const auto& g = tp::Spgr(c.iph);
    // Marks reference rows already claimed. Together with the equal counts asserted above, this
    // makes the match one to one: a reflection generated twice finds its reference row taken and
    // fails, instead of hiding one that is absent from the list.
    std::vector<bool> used(ref.refl.size(), false);
    for (int i = first; i <= last; ++i) {
      const auto code = rm::irefs_unpack(tp::IREFS(i, 1));
      EXPECT_EQ(code.iph, c.iph);
      EXPECT_EQ(code.w, 1);
      EXPECT_EQ(tp::IHKL(i, 1), 0);
      if (i > first) {
        EXPECT_LE(tp::REFS(i - 1, 2, 1), tp::REFS(i, 2, 1));
      }
      const crystlib::vec3i h{code.h, code.k, code.l};
      const double d = row_d(i, 1, lam);
      // Bragg's law turns d back into the stored position. For SiC (1,1,1), d = 4.3596 / sqrt(3) =
      // 2.517, so sin(theta) = 1.54051 / 5.034 = 0.306 and 2theta is about 35.64 degrees.
      EXPECT_NEAR(tp::REFS(i, 2, 1), 2.0 * std::asin(lam / (2.0 * d)) * 180.0 / M_PI, 2e-3);
      bool found = false;
      for (size_t r = 0; r < ref.refl.size(); ++r) {
        const auto& e = ref.refl[r];
        if (used[r] || !ru::hkl_equiv(h, crystlib::vec3i{e.h, e.k, e.l}, g, true)) continue;
        used[r] = found = true;
        EXPECT_EQ(tp::MLT(i, 1), e.mult) << e.h << " " << e.k << " " << e.l;
        // The tolerance is relative to d, because the row's d comes back through a
        // single-precision sin^2(theta).
        EXPECT_NEAR(d, e.d, 2e-5 * e.d);
      }
      EXPECT_TRUE(found) << "row " << i << ": " << h(1) << " " << h(2) << " " << h(3);
      for (const auto& a : ref.absent) EXPECT_FALSE(ru::hkl_equiv(h, a, g, true)) << a(1) << " " << a(2) << " " << a(3);
    }
  }
  // Phase 2's block follows phase 1's.
  EXPECT_EQ(rm::block_offset(2, 1), tp::Num_refl(1, 1));
}

TEST_F(Generation, PhaseWithPropagationVectorGivesTheReferenceSatellites) {
  const float lam = 1.54051f;
  set_pattern(1, 10.0f, 0.05f, 70.0f, lam, 0.0f);
  set_phase(1, "P -1", 3.9f, 4.6f, 5.3f, 90, 90, 90);
  tp::NVK(1) = 1;
  const float k[3] = {0.5f, 0.0f, 0.25f};
  // PVK is indexed by phase, number of the vector and component, the last two counted from 1,
  // while the local k counts from 0.
  for (int j = 0; j < 3; ++j) tp::PVK(1, 1, j + 1) = k[j];
  rm::genera(1, tp::MaxREFLT, 1);

  const auto ref = read_satellites();
  ASSERT_FALSE(ref.empty());
  const int n = tp::Num_refl(1, 1);
  std::vector<bool> used(ref.size(), false);
  int origin = 0, satellites = 0;
  for (int i = 1; i <= n; ++i) {
    const auto code = rm::irefs_unpack(tp::IREFS(i, 1));
    if (tp::IHKL(i, 1) == 0) continue;  // the fundamental reflections
    // IHKL holds the number of the propagation vector a satellite belongs to, and this phase has
    // one vector.
    ASSERT_EQ(tp::IHKL(i, 1), 1);
    ++satellites;
    const double v[3] = {code.h + k[0], code.k + k[1], code.l + k[2]};
    // Indices (0,0,0) mark the satellite of the origin, which is k itself. Its d is about 7.32,
    // which puts it near 12.1 degrees, inside the range that starts at 10. The pair +k and -k is
    // counted in one row, hence the multiplicity 2.
    if (code.h == 0 && code.k == 0 && code.l == 0) {
      ++origin;
      EXPECT_EQ(tp::MLT(i, 1), 2);
    }
    bool found = false;
    for (size_t r = 0; r < ref.size() && !found; ++r) {
      if (used[r]) continue;
      // The reference may list either member of a pair of opposite vectors, which have the same d:
      // (0.5, 0, 0.25) also matches (-0.5, 0, -0.25). The sign must be the same for all three
      // components, so two flags are carried through the loop.
      bool plus = true, minus = true;
      for (int j = 0; j < 3; ++j) {
        plus = plus && std::fabs(v[j] - ref[r].v[j]) < 1e-4;
        minus = minus && std::fabs(v[j] + ref[r].v[j]) < 1e-4;
      }
      if (plus || minus) {
        used[r] = found = true;
        EXPECT_NEAR(row_d(i, 1, lam), ref[r].d, 2e-5 * ref[r].d);
      }
    }
    EXPECT_TRUE(found) << "satellite " << v[0] << " " << v[1] << " " << v[2];
  }
  // Every satellite row has claimed a different reference entry, so equal counts mean that no
  // entry is left over.
  EXPECT_EQ(satellites, static_cast<int>(ref.size()));
  EXPECT_EQ(origin, 1);
}

// The cell, vector and range are those of the previous test, so the same reference list gives the
// expected count. With IRF at -1 the fundamental reflections are left out.
TEST_F(Generation, SatellitesOnlyWithIrfMinusOne) {
  set_pattern(1, 10.0f, 0.05f, 70.0f, 1.54051f, 0.0f);
  set_phase(1, "P -1", 3.9f, 4.6f, 5.3f, 90, 90, 90);
  tp::NVK(1) = 1;
  tp::PVK(1, 1, 1) = 0.5f;
  tp::PVK(1, 1, 3) = 0.25f;
  tp::IRF(1, 1) = -1;
  rm::genera(1, tp::MaxREFLT, 1);
  const int n = tp::Num_refl(1, 1);
  EXPECT_EQ(n, static_cast<int>(read_satellites().size()));
  for (int i = 1; i <= n; ++i) EXPECT_EQ(tp::IHKL(i, 1), 1);
  // Generating again with IRF at 0 replaces the list and brings the fundamental reflections back.
  // The total must then be the earlier satellites plus these, so the switch may not change the
  // number of satellites.
  tp::IRF(1, 1) = 0;
  rm::genera(1, tp::MaxREFLT, 1);
  int fundamentals = 0;
  for (int i = 1; i <= tp::Num_refl(1, 1); ++i) fundamentals += tp::IHKL(i, 1) == 0;
  EXPECT_GT(fundamentals, 0);
  EXPECT_EQ(tp::Num_refl(1, 1), n + fundamentals);
}

TEST_F(Generation, DoubletRowsAndNoRowBeyondTwoThetaOf180) {
  // The second wavelength is far from the first on purpose. The squared ratio is about 1.290, so a
  // reflection whose first component has sin^2(theta) above about 0.775, or 2theta above about
  // 123.4 degrees, has no second component at all.
  const float l1 = 1.54051f, l2 = 1.75f;
  set_pattern(1, 5.0f, 0.05f, 178.0f, l1, l2);
  set_phase(1, "P 63/m m c", 2.6649f, 2.6649f, 4.9468f, 90, 90, 120);
  rm::genera(1, tp::MaxREFLT, 1);
  const int n = tp::Num_refl(1, 1);
  int w1 = 0, w2 = 0, w2_expected = 0, beyond = 0;
  for (int i = 1; i <= n; ++i) {
    const auto code = rm::irefs_unpack(tp::IREFS(i, 1));
    const float pos = tp::REFS(i, 2, 1);
    ASSERT_TRUE(std::isfinite(pos));
    EXPECT_LE(pos, 178.0f);
    // A sin^2(theta) of 1 or more has no Bragg angle, and its arcsine would give a position that
    // is not a number.
    EXPECT_LT(tp::REFS(i, 4, 1), 1.0f);
    if (code.w == 1) {
      ++w1;
      // At fixed d, sin^2(theta) grows with the square of the wavelength, so the second component
      // follows from the row of the first. A component between 178 and 180 degrees exists but lies
      // outside the pattern, and is counted neither as expected nor as beyond.
      const double s2 = tp::REFS(i, 4, 1) * (l2 / l1) * (l2 / l1);
      if (s2 < 1.0 && 2.0 * std::asin(std::sqrt(s2)) * 180.0 / M_PI <= 178.0) {
        ++w2_expected;
      } else if (s2 >= 1.0) {
        ++beyond;
      }
    } else {
      ++w2;
      EXPECT_EQ(code.w, 2);
    }
  }
  EXPECT_GT(w1, 0);
  EXPECT_GT(beyond, 0) << "the case needs reflections whose second component lies beyond 180 degrees";
  EXPECT_EQ(w2, w2_expected);
}

TEST_F(Generation, CapacityIsCheckedBeforeRowsAreStored) {
  set_pattern(1, 1.0f, 0.05f, 100.0f, 1.54051f, 0.0f);
  set_phase(1, "F -4 3 m", 4.3596f, 4.3596f, 4.3596f, 90, 90, 90);
  set_phase(2, "P 63/m m c", 2.6649f, 2.6649f, 4.9468f, 90, 90, 120);
  struct {
    int capacity, failing_phase;
  } cases[] = {{5, 1}, {14, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.capacity);
    // The first phase needs 6 rows in this range, so a capacity of 5 stops it. A capacity of 14
    // takes those 6 and leaves 8, too few for the second phase.
    tp::MaxREFLT = c.capacity;
    // Clearing the codes makes zero mean "not written", so rows left by the previous case cannot
    // be mistaken for rows of this one.
    tp::IREFS.fill(0);
    tp::Num_refl.fill(0);
    try {
      for (int iph = 1; iph <= 2; ++iph) rm::genera(1, tp::MaxREFLT, iph);
      FAIL() << "no stop";
    } catch (const crystlib::program_stop& e) {
      const std::string m = e.what();
      EXPECT_NE(m.find("Too many reflections"), std::string::npos) << m;
      EXPECT_NE(m.find("phase " + std::to_string(c.failing_phase)), std::string::npos) << m;
      EXPECT_NE(m.find("MaxREFLT"), std::string::npos) << m;
    }
    // Nothing was written past the capacity.
    for (int i = c.capacity + 1; i <= 30; ++i) EXPECT_EQ(tp::IREFS(i, 1), 0) << i;
    // When the first phase does not fit, even row 1 stays empty: the count is checked before the
    // first row is stored, not when the list runs full.
    if (c.failing_phase == 1) {
      EXPECT_EQ(tp::IREFS(1, 1), 0);
    }
  }
}

TEST_F(Generation, IndicesThatCannotBeCodedStopTheRun) {
  set_pattern(1, 1.0f, 0.05f, 100.0f, 1.54051f, 0.0f);
  // Only the long b axis can run out of range. The (0,128,0) reflection has d = 200 / 128 = 1.5625
  // and lies near 59 degrees, well inside the pattern, but the largest index that can be coded is
  // 127.
  set_phase(1, "P m m m", 2.0f, 200.0f, 2.0f, 90, 90, 90);
  try {
    rm::genera(1, tp::MaxREFLT, 1);
    FAIL() << "no stop";
  } catch (const crystlib::program_stop& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("phase 1"), std::string::npos) << m;
    EXPECT_NE(m.find(",128,"), std::string::npos) << m;
  }
}

// With an order of 2 the rows (0,0,l) with odd l are dropped; rows with h or k different from zero
// are not checked here.
TEST_F(Generation, StackingAxisKeepsOnlyMultiplesOfTheOrder) {
  set_pattern(1, 1.0f, 0.05f, 120.0f, 1.54051f, 0.0f);
  set_phase(1, "P 4/m m m", 3.0f, 3.0f, 7.0f, 90, 90, 90);
  tp::LAYERT(1) = 3;
  tp::LAY_subcell(1) = 2;
  rm::genera(1, tp::MaxREFLT, 1);
  bool has004 = false;
  for (int i = 1; i <= tp::Num_refl(1, 1); ++i) {
    const auto c = rm::irefs_unpack(tp::IREFS(i, 1));
    if (c.h == 0 && c.k == 0) {
      EXPECT_EQ(c.l % 2, 0) << c.l;
      if (std::abs(c.l) == 4) has004 = true;
    }
  }
  // Without this the test would also pass if all (0,0,l) rows had been dropped. The (0,0,4)
  // reflection has d = 1.75 and lies near 52 degrees, inside the range.
  EXPECT_TRUE(has004);
}

// Six is the count by hand: the limit of 100 degrees allows h^2+k^2+l^2 up to about 18.8, and the
// face-centred lattice leaves the sums 3, 4, 8, 11, 12 and 16. The next one, 19, falls just
// outside.
TEST_F(Generation, ListingReportsTheRangeAndTheCount) {
  set_pattern(1, 1.0f, 0.05f, 100.0f, 1.54051f, 0.0f);
  set_phase(1, "F -4 3 m", 4.3596f, 4.3596f, 4.3596f, 90, 90, 90);
  rm::genera(1, tp::MaxREFLT, 1);
  // The listing is closed before it is read, so that buffered text has reached the disk.
  crystlib::units::close_unit(7);
  const std::string text = run_control_test::read_file("listing.out");
  EXPECT_NE(text.find(" => Laue symmetry m-3m  will be used to generate HKL for pattern#   1"), std::string::npos)
      << text;
  EXPECT_NE(text.find(" => The number of reflections generated is:      6"), std::string::npos) << text;
}

}  // namespace

namespace {

namespace tp = engine::tessival_params;
namespace rm = engine::reflections_mod;

class GenerationKinds : public reflections_test::ReflectionModel {};

TEST_F(GenerationKinds, TimeOfFlightPositionsWidthsAndExponentials) {
  set_phase(1, "F -4 3 m", 4.3596f, 4.3596f, 4.3596f, 90, 90, 90);
  tp::IXUNIT(1) = 1;
  tp::NPROF(1) = 9;
  for (int j = 3; j <= 5; ++j) tp::PAR(1, j, 1) = 0.0f;
  tp::THMIN(1) = 5000.0f;
  tp::THMAX(1) = 20000.0f;
  tp::DTT1(1) = 10000.0f;
  tp::DTT2(1) = -2.0f;
  tp::NPTS(1) = 2;
  tp::TXV(1, 1) = 5000.0f;
  tp::TXV(2, 1) = 20000.0f;
  tp::alfa0_i(1) = 0.1f;
  tp::alfa1_i(1) = 0.2f;
  tp::beta0_i(1) = 0.03f;
  tp::beta1_i(1) = 0.004f;
  tp::sig1_i(1) = 30.0f;
  // The last check of the loop multiplies this by d^4 / 2, which leaves d^4 sin(45 degrees), or
  // 0.7071 at d = 1.
  tp::GLB(9, 1) = 2.0f * std::sin(static_cast<float>(45 * M_PI / 180));
  rm::genera(1, tp::MaxREFLT, 1);
  const int n = tp::Num_refl(1, 1);
  // d from 0.5 (5000/10000 lowered to 0.42 by the reduction) to 2.
  ASSERT_GT(n, 3);
  for (int i = 1; i <= n; ++i) {
    SCOPED_TRACE(i);
    // In a time-of-flight pattern this column holds d itself, not sin^2(theta), so row_d does not
    // apply here.
    const float d = tp::REFS(i, 4, 1);
    // The stored position is the linear part alone. For (2,2,0), d = 1.5413 gives about 15413,
    // while the quadratic term of about -4.75 enters only the two range checks below.
    EXPECT_NEAR(tp::REFS(i, 2, 1), 10000.0f * d, 1e-2f);
    EXPECT_GE(d * 10000.0f - 2.0f * d * d, 0.42f * 10000.0f - 1.0f);
    EXPECT_LE(d * 10000.0f - 2.0f * d * d, 20000.0f);
    // The two exponentials depend on d differently, the first on 1/d and the second on 1/d^4. At d
    // = 0.5 they are 0.1 + 0.4 = 0.5 and 0.03 + 0.064 = 0.094.
    EXPECT_NEAR(tp::REFS(i, 5, 1), 0.1f + 0.2f / d, 1e-5f);
    EXPECT_NEAR(tp::REFS(i, 6, 1), 0.03f + 0.004f / (d * d * d * d), 1e-5f);
    EXPECT_NEAR(tp::HALFG(i, 1), 30.0f * d * d, 1e-3f);
    EXPECT_NEAR(tp::REFS(i, 3, 1), 0.5f * d * d * d * d * tp::GLB(9, 1), 1e-4f);
  }
}

TEST_F(GenerationKinds, SpecialReflectionsTakeTheirSlots) {
  set_pattern(1, 1.0f, 0.05f, 100.0f, 1.54051f, 0.0f);
  set_phase(1, "F -4 3 m", 4.3596f, 4.3596f, 4.3596f, 90, 90, 90);
  set_phase(2, "P 63/m m c", 2.6649f, 2.6649f, 4.9468f, 90, 90, 120);
  // This first run only finds out which equivalent setting the generator stores in row 1, so that
  // the special list can name exactly those indices.
  rm::genera(1, tp::MaxREFLT, 1);
  const auto first = rm::irefs_unpack(tp::IREFS(1, 1));  // (1,1,1) in some setting
  tp::hkl_sp.allocate(4, 80, tp::NPHT, tp::NPATT);
  tp::hkl_sp.fill(0);
  tp::Nref_sp(1, 1) = 2;
  tp::Nref_sp(2, 1) = 1;
  const int idx[3] = {first.h, first.k, first.l};
  for (int c = 0; c < 3; ++c) {
    // The match is put in slot 2 of phase 1, behind a slot that matches nothing, so the test tells
    // the slot's number from a mere count of matches.
    tp::hkl_sp(c + 1, 2, 1, 1) = idx[c];
    tp::hkl_sp(c + 1, 1, 2, 1) = 99;  // matches nothing
  }
  tp::hkl_sp(1, 1, 1, 1) = 99;
  rm::genera(1, tp::MaxREFLT, 1);
  rm::genera(1, tp::MaxREFLT, 2);
  int marked = 0;
  for (int i = 1; i <= tp::Num_refl(1, 1) + tp::Num_refl(2, 1); ++i) {
    if (!tp::SPEC_REF(i, 1)) {
      EXPECT_EQ(tp::ICOD(i, 1), 0);
      continue;
    }
    ++marked;
    EXPECT_EQ(i, 1);
    // The code depends on the slot: 98 for slot 1 and three more for each further slot, so slot 2
    // gives 101.
    EXPECT_EQ(tp::ICOD(i, 1), 98 + 3 * (2 - 1));
  }
  EXPECT_EQ(marked, 1);
  // The array is global and was allocated by this test, so it is released here and does not reach
  // the tests that follow.
  tp::hkl_sp.deallocate();
}

// The rows of a phase with atoms get the squared structure factor of the
// phase's own atoms: phase 2 (3C-SiC) follows a phase of one atom, so its
// atoms start at the second slot of the atom list. Zinc blende with
// occupancies 1/24 over the 24 operators gives, with F = f + i f'' of each
// species, F(111) = 4 (F_Si +/- i F_C) and F(220) = 4 (F_Si + F_C); a
// powder row holds the mean |F|^2 of the Friedel pair.
TEST_F(GenerationKinds, RowsOfAPhaseWithAtomsGetItsStructureFactors) {
  namespace cs = crystlib::scattering_chemical_tables;
  // The scattering tables are global. They are loaded before the atom types are looked up and
  // removed at the end of the test.
  cs::set_chem_info();
  cs::set_delta_fp_fpp();
  cs::set_xray_form();
  set_pattern(1, 20.0f, 0.05f, 100.0f, 1.54051f, 0.0f);
  set_phase(1, "P 1", 3.0f, 3.0f, 3.0f, 90, 90, 90);
  tp::JCONTR(1, 1) = 0;
  set_phase(2, "F -4 3 m", 4.3596f, 4.3596f, 4.3596f, 90, 90, 90);
  tp::JBT(2) = 0;
  tp::NATOM(2) = 2;
  tp::ISYM(2) = 0;
  // The operator table of the phase, as the control-file reader sets it.
  engine::read_pcr_mod::read_symmetry(2, "F -4 3 m", 0);
  const float xyz[2][3] = {{0.0f, 0.0f, 0.0f}, {0.25f, 0.25f, 0.25f}};
  const char* typ[2] = {"SI", "C"};
  for (int a = 0; a < 2; ++a) {
    const int j = 2 + a;  // after the one atom of phase 1
    for (int m = 1; m <= tp::NAT_P; ++m) tp::XL(j, m) = 0.0f;
    for (int m = 0; m < 3; ++m) tp::XL(j, m + 1) = xyz[a][m];
    tp::XL(j, 5) = 1.0f / 24.0f;
    tp::NTYP(j) = typ[a];
  }
  tp::NTYP(1) = "O";
  engine::look_scatt::lookup(1, 2, 2, 0, 3, 0);
  // Only phase 2 is generated. Phase 1 has no rows, so the block of phase 2 starts at row 1, as
  // the loop below assumes.
  rm::genera(1, tp::MaxREFLT, 2);
  int seen = 0;
  for (int i = 1; i <= tp::Num_refl(2, 1); ++i) {
    const rm::irefs_parts c = rm::irefs_unpack(tp::IREFS(i, 1));
    const int a = std::abs(c.h), b = std::abs(c.k), d = std::abs(c.l);
    // This is (sin(theta)/lambda)^2 = 1/(4 d^2), which for a cubic cell is (h^2+k^2+l^2)/(4 a^2).
    // For (1,1,1) it is 0.75 / 19.006 = 0.0395.
    const float s2 = 0.25f * static_cast<float>(a * a + b * b + d * d) / (4.3596f * 4.3596f);
    float fsi = 0.0f, fc = 0.0f, fsi2 = 0.0f, fc2 = 0.0f;
    engine::structure_factors_mod::species_factor(1, 2, tp::PTR(2, 1, 1), s2, fsi, fsi2);
    engine::structure_factors_mod::species_factor(1, 2, tp::PTR(3, 1, 1), s2, fc, fc2);
    if (a == 1 && b == 1 && d == 1) {
      // The powder average of the Friedel pair: the cross terms of f'' cancel.
      EXPECT_NEAR(tp::FF(i, 1), 16.0f * (fsi * fsi + fsi2 * fsi2 + fc * fc + fc2 * fc2), 1e-4f * tp::FF(i, 1));
      ++seen;
    }
    // Picks the permutations of (2,2,0) in whatever setting was stored: the sum 4 with a zero
    // index and a largest index of 2 excludes (4,0,0).
    if (a + b + d == 4 && a * b * d == 0 && std::max({a, b, d}) == 2) {
      EXPECT_NEAR(tp::FF(i, 1), 16.0f * ((fsi + fc) * (fsi + fc) + (fsi2 + fc2) * (fsi2 + fc2)), 1e-4f * tp::FF(i, 1));
      ++seen;
    }
  }
  // Guards against a loop that compared nothing because neither kind of reflection was in the
  // list.
  EXPECT_GE(seen, 2);
  cs::remove_xray_form();
  cs::remove_delta_fp_fpp();
  cs::remove_chem_info();
}

// The structure factors of a generated list against the plain call of the
// structure-factor routine for every row, with derivatives wanted as in the
// cycle: the same |F|^2 and stored parts bit for bit, for both
// components of a doublet (the second takes the first row's values) and for
// satellites, while the list leaves the cycle's derivative sums untouched.
// Centred, hexagonal, trigonal and glide-absence groups, anisotropic and
// refined atoms, and a phase with a propagation vector.
TEST_F(GenerationKinds, StructureFactorsOfTheListMatchThePlainCallRowByRow) {
  namespace cs = crystlib::scattering_chemical_tables;
  namespace sf = engine::structure_factors_mod;
  namespace ru = crystlib::reflections_utilities;
  // An atom of a test structure. A b11 other than zero makes the atom anisotropic, and the same
  // value is used for the second diagonal term.
  struct atom {
    const char* type;
    float x, y, z, b11, b33;
  };
  struct sf_case {
    const char* symbol;
    float a, b, c, gamma;
    std::vector<atom> atoms;
    float k[3];  // propagation vector, none when zero
  };
  const sf_case cases[] = {
      {"F -4 3 m", 4.3596f, 4.3596f, 4.3596f, 90, {{"SI", 0, 0, 0, 0, 0}, {"C", 0.25f, 0.25f, 0.25f, 0, 0}}, {0, 0, 0}},
      {"P 63 m c", 3.2495f, 3.2495f, 5.2069f, 120,
       {{"ZN", 1 / 3.0f, 2 / 3.0f, 0, 0.004f, 0.003f}, {"O", 1 / 3.0f, 2 / 3.0f, 0.382f, 0.006f, 0}}, {0, 0, 0}},
      {"R -3 m", 4.3835f, 4.3835f, 30.487f, 120,
       {{"BI", 0, 0, 0.4001f, 0.003f, 0.0004f}, {"TE", 0, 0, 0, 0, 0}, {"TE", 0, 0, 0.2095f, 0, 0}}, {0, 0, 0}},
      {"I 41/a m d", 3.7852f, 3.7852f, 9.5139f, 90, {{"TI", 0, 0.75f, 0.125f, 0, 0}, {"O", 0, 0.75f, 0.3333f, 0.01f, 0.002f}},
       {0, 0, 0}},
      {"P -1", 3.9f, 4.6f, 5.3f, 90, {{"FE", 0.1f, 0.2f, 0.3f, 0.005f, 0.002f}, {"O", 0.4f, 0.35f, 0.15f, 0, 0}},
       {0.5f, 0.0f, 0.25f}},
  };
  cs::set_chem_info();
  cs::set_delta_fp_fpp();
  cs::set_xray_form();
  for (const sf_case& t : cases) {
    SCOPED_TRACE(t.symbol);
    set_pattern(1, 10.0f, 0.05f, 150.0f, 1.54056f, 1.54439f);
    set_phase(1, t.symbol, t.a, t.b, t.c, 90, 90, t.gamma);
    tp::JBT(1) = 0;
    tp::ISYM(1) = 0;
    const int nat = static_cast<int>(t.atoms.size());
    tp::NATOM(1) = nat;
    engine::read_pcr_mod::read_symmetry(1, t.symbol, 0);
    const bool kvec = t.k[0] != 0 || t.k[1] != 0 || t.k[2] != 0;
    tp::NVK(1) = kvec ? 1 : 0;
    for (int j = 0; j < 3; ++j) tp::PVK(1, 1, j + 1) = t.k[j];
    // Upper limit for the parameter codes given out below. In the second case two anisotropic
    // atoms take six codes each and reach 12 exactly; in the third the atoms take 6, 4 and 2, and
    // the rest of the last atom stays unrefined.
    tp::MAXS = 12;
    int code = 0;
    for (int a = 1; a <= nat; ++a) {
      const atom& at = t.atoms[a - 1];
      for (int m = 1; m <= tp::NAT_P; ++m) tp::XL(a, m) = 0.0f, tp::LP(a, m) = 0, tp::A(a, m) = 1.0f;
      tp::XL(a, 1) = at.x, tp::XL(a, 2) = at.y, tp::XL(a, 3) = at.z;
      tp::XL(a, 4) = 0.4f;
      tp::XL(a, 5) = 1.0f;
      tp::XL(a, 13) = at.b11, tp::XL(a, 14) = at.b11, tp::XL(a, 15) = at.b33;
      tp::NTYP(a) = at.type;
      // This has to be set before the codes are given out, since the loop below reads it to decide
      // whether the betas are refined.
      tp::N_T(a) = at.b11 != 0.0f ? 2 : 0;
      // Positions, occupancy and betas refined where the atom has them.
      for (int m : {1, 2, 3, 5, 13, 15})
        if (code < tp::MAXS && (m <= 5 || tp::N_T(a) == 2)) tp::LP(a, m) = ++code;
    }
    engine::look_scatt::lookup(1, 1, nat, 0, 3, 0);
    // An arbitrary marker value: any write to the derivative sums while the list is generated
    // shows up as a change from 7.
    for (int j = 1; j <= tp::DERIV.size(); ++j) tp::DERIV(j) = 7.0f;
    rm::genera(1, tp::MaxREFLT, 1);
    for (int j = 1; j <= tp::DERIV.size(); ++j) ASSERT_EQ(tp::DERIV(j), 7.0f) << "DERIV(" << j << ")";

    int second = 0, satellites = 0;
    for (int i = 1; i <= tp::Num_refl(1, 1); ++i) {
      const rm::irefs_parts p = rm::irefs_unpack(tp::IREFS(i, 1));
      // The stored indices are integers, so a satellite's propagation vector must be added before
      // its structure factor can be calculated.
      crystlib::vec3f v{static_cast<float>(p.h), static_cast<float>(p.k), static_cast<float>(p.l)};
      if (tp::IHKL(i, 1) > 0) {
        ++satellites;
        for (int j = 1; j <= 3; ++j) v(j) += tp::PVK(1, tp::IHKL(i, 1), j);
      }
      if (p.w == 2) ++second;
      const float s = ru::hs_r(v, tp::cellp(1));
      // These copies must be taken before the plain call, which stores its own parts in the same
      // row; afterwards the comparison would be of the new values with themselves.
      const float ff = tp::FF(i, 1), fa = tp::ASFA(i, 1), fb = tp::BSFA(i, 1);
      float f2 = 0.0f;
      sf::stfac(1, i, 1, tp::phase_operator_count(1), nat, 0, tp::ICET(1), v.data(), s * s, f2);
      // Comparing bit patterns is stricter than comparing floats: it also tells 0 from -0, and
      // allows no rounding difference.
      EXPECT_EQ(std::bit_cast<uint32_t>(ff), std::bit_cast<uint32_t>(f2)) << "row " << i;
      EXPECT_EQ(std::bit_cast<uint32_t>(fa), std::bit_cast<uint32_t>(tp::ASFA(i, 1))) << "row " << i;
      EXPECT_EQ(std::bit_cast<uint32_t>(fb), std::bit_cast<uint32_t>(tp::BSFA(i, 1))) << "row " << i;
    }
    EXPECT_GT(second, 0);
    EXPECT_EQ(satellites > 0, kvec);
    // Both settings are global, so they are put back before the next case and the next test.
    tp::MAXS = 0;
    tp::NVK(1) = 0;
  }
  cs::remove_xray_form();
  cs::remove_delta_fp_fpp();
  cs::remove_chem_info();
}

// The absence table of a sweep gives crystlib's absence test for every index
// of a box, in groups with screws and glides of every kind of translation:
// halves, quarters (d glides, 4_1), thirds and sixths (3_1, 6_1, 6_5), centred
// lattices whose operators carry the centring, hexagonal and rhombohedral axes
// and a group without translations.
TEST(AbsenceTable, AgreesWithTheAbsenceTestOverABox) {
  namespace cs = crystlib::crystallographic_symmetry;
  for (const char* symbol : {"P n m a", "F d -3 m", "I 41/a m d", "P 61 2 2", "P 65", "P 31 2 1", "R -3 c",
                             "P 21/c", "C m c e", "I a -3 d", "P 43 3 2", "P m m m", "P -1"}) {
    SCOPED_TRACE(symbol);
    cs::group_symmetry_type g;
    cs::set_spacegroup(symbol, g);
    ASSERT_FALSE(cs::Err_Symm) << cs::Err_Mess_Symm;
    // The table is built once per group and then asked for each index, as a sweep over many
    // indices would use it.
    const rm::detail::absence_ops table(g);
    int absent = 0;
    for (int h = -12; h <= 12; ++h)
      for (int k = -12; k <= 12; ++k)
        for (int l = -12; l <= 12; ++l) {
          // The box runs to 12 in both directions, and 12 is a multiple of 2, 3, 4 and 6, so every
          // remainder that decides an absence for these translations occurs, with either sign.
          const bool expected = ru::hkl_absent(crystlib::vec3i{h, k, l}, g);
          ASSERT_EQ(table.absent(h, k, l), expected) << h << " " << k << " " << l;
          if (expected) ++absent;
        }
    // Every group but the two without translations has absences to compare.
    EXPECT_EQ(absent > 0, std::string(symbol) != "P m m m" && std::string(symbol) != "P -1");
  }
}

}  // namespace
