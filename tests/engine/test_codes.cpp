// Refinement codewords: decoding of the five coded sets of the model, the
// automatic renumbering and the rebuilding of codewords.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <string_view>
#include <vector>

#include "crystlib/fortran_format.h"

#include "test_codes_model.h"

namespace tc = engine::tessival_codes;
namespace sutil = crystlib::string_utilities;
using codes_test::CodesModel;
using codes_test::tp::A;
using codes_test::tp::AGLB;
using codes_test::tp::APAR;
using codes_test::tp::GLB;
using codes_test::tp::LGLB;
using codes_test::tp::LP;
using codes_test::tp::LPAR;
using codes_test::tp::PAR;
using codes_test::tp::VALX;
using codes_test::tp::XL;
namespace tp = codes_test::tp;

namespace {

// Splits each codeword with code_number and code_multiplier, then puts the two parts back together
// with make_code, so the three functions are held to one convention.
TEST(Codewords, SplitAndRebuildTable) {
  struct row {
    float code;
    int n;
    float f;
  };
  // A codeword packs a parameter number n and a multiplier f as 10 n + |f| with the sign of f. So
  // -21.5 gives 2 and -1.5, 5011 gives 501 and 1, and -4999.75 gives 499 and -9.75. Below 10 in
  // magnitude the number is 0 and the whole value is the multiplier.
  for (const row& r : {row{0.0f, 0, 0.0f}, {21.0f, 2, 1.0f}, {-21.5f, 2, -1.5f}, {20.0f, 2, 0.0f}, {5.0f, 0, 5.0f},
                       {-0.5f, 0, -0.5f}, {31.5f, 3, 1.5f}, {5011.0f, 501, 1.0f}, {-4999.75f, 499, -9.75f}}) {
    const int n = tc::code_number(r.code);
    EXPECT_EQ(n, r.n) << r.code;
    EXPECT_FLOAT_EQ(tc::code_multiplier(r.code, n), r.f) << r.code;
    // A negative codeword with multiplier 0 cannot come back from its parts, since a zero
    // multiplier carries no sign to rebuild. The condition keeps such a row out of the comparison.
    if (r.f != 0.0f || r.code >= 0.0f) {
      EXPECT_FLOAT_EQ(tc::make_code(n, tc::code_multiplier(r.code, n)), r.code);
    }
  }
  // A multiplier 0 keeps its number: 20, never -20.
  EXPECT_FLOAT_EQ(tc::make_code(2, 0.0f), 20.0f);
}

class Decoding : public CodesModel {};

TEST_F(Decoding, EverySetIsSplitAndTheFirstPositiveValueSeedsItsParameter) {
  tp::N_PATT = 2;
  tp::NATOM(1) = 2;
  tp::NVK(1) = 1;
  XL(1, 1) = 0.25f, A(1, 1) = 21.0f;   // number 2, multiplier 1
  XL(2, 2) = 0.40f, A(2, 2) = -21.0f;  // number 2, negative: never seeds
  XL(2, 5) = 0.75f, A(2, 5) = 30.5f;   // number 3, multiplier 0.5
  tp::PVK(1, 1, 3) = 0.5f, tp::AVK(1, 1, 3) = 41.0f;
  PAR(1, 6, 1) = 5.43f, APAR(1, 6, 1) = 11.0f;
  PAR(1, 6, 2) = 5.44f, APAR(1, 6, 2) = 11.0f;  // seen second: no seed
  // "Positive" is about the codeword and not the value: -0.02 seeds VALX(5) because its codeword
  // 51 is positive.
  GLB(1, 2) = -0.02f, AGLB(1, 2) = 51.0f;
  tc::mod_codes();
  EXPECT_EQ(sutil::iErr_fmt, 0);
  EXPECT_TRUE(tp::code_splitted);
  EXPECT_EQ(tc::Maximum_Lcode, 5);
  EXPECT_EQ(LP(1, 1), 2);
  EXPECT_FLOAT_EQ(A(1, 1), 1.0f);
  EXPECT_EQ(LP(2, 2), 2);
  EXPECT_FLOAT_EQ(A(2, 2), -1.0f);
  EXPECT_EQ(LP(2, 5), 3);
  EXPECT_FLOAT_EQ(A(2, 5), 0.5f);
  EXPECT_EQ(tp::LVK(1, 1, 3), 4);
  EXPECT_FLOAT_EQ(tp::AVK(1, 1, 3), 1.0f);
  EXPECT_EQ(LPAR(1, 6, 1), 1);
  EXPECT_EQ(LPAR(1, 6, 2), 1);
  EXPECT_EQ(LGLB(1, 2), 5);
  EXPECT_FLOAT_EQ(VALX(1), 5.43f);
  EXPECT_FLOAT_EQ(VALX(2), 0.25f);
  // The seed is the model value itself, not divided or scaled by the multiplier 0.5 of its
  // codeword.
  EXPECT_FLOAT_EQ(VALX(3), 0.75f);
  EXPECT_FLOAT_EQ(VALX(4), 0.5f);
  EXPECT_FLOAT_EQ(VALX(5), -0.02f);
  // Without automatic numbering nothing is renumbered: gaps and MAXS stay.
  EXPECT_EQ(tp::MAXS, 0);
}

// Puts one codeword at a time into a set and checks which numbers are refused, the text of the
// message and what a failed decoding leaves in the model.
TEST_F(Decoding, ANumberAboveTheMaximumIsReported) {
  tp::MaxPARAM = 50;
  VALX.allocate(std::array<crystlib::fb, 1>{crystlib::fb{0, 50}});
  struct row {
    const char* where;
    float code;
    bool error;
  };
  // Codewords whose number does not fit an int (99999999999, 3.5e38 read
  // as Inf, NaN) are refused like any number above the maximum, in every set.
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  // With a maximum of 50, 509.5 still passes as number 50 with multiplier 9.5, while 510 is
  // already number 51 with multiplier 0.
  for (const row& r : {row{"glb", 501.0f, false}, {"glb", 509.5f, false}, {"glb", 510.0f, true},
                       {"par", 731.0f, true}, {"atom", 511.0f, true}, {"glb", 99999999999.0f, true},
                       {"par", -99999999999.0f, true}, {"atom", -inf, true}, {"par", inf, true},
                       {"glb", nan, true}, {"atom", 1.0e38f, true}}) {
    codes_test::reset_model(1, 1, 50);
    tp::NATOM(1) = 1;
    // The pointer is taken after the model is reset and kept, so that the same slot can be read
    // back once decoding has failed.
    float* cell = std::string_view(r.where) == "glb" ? &AGLB(3, 1) : std::string_view(r.where) == "par" ? &APAR(1, 4, 1)
                                                                                                      : &A(1, 2);
    *cell = r.code;
    A(1, 5) = 11.0f;    // earlier than any error: decoded
    AGLB(9, 1) = 21.0f;  // after the error: decoded only when the error lies in the atoms
    tc::mod_codes();
    SCOPED_TRACE(r.where);
    if (!r.error) {
      EXPECT_EQ(sutil::iErr_fmt, 0);
      continue;
    }
    EXPECT_EQ(sutil::iErr_fmt, 100);
    ASSERT_EQ(sutil::Mess_FindFMT.nlines, 2);
    // NaN fails the comparison and so takes the es12.4 format, together with the infinities and
    // every magnitude from 1e8 up, which would not all fit the twelve columns of f12.2.
    EXPECT_EQ(sutil::Mess_FindFMT.txt(1),
              "                        Error in a code: " +
                  crystlib::fortran_format::write(std::fabs(r.code) < 1.0e8f ? "(f12.2)" : "(es12.4)", {r.code}));
    // rfind with start 0 tests only whether the line begins with this text. What follows "File: "
    // is left open.
    EXPECT_EQ(sutil::Mess_FindFMT.txt(2).rfind("    The maximum number of parameters is:   50 ! File: ", 0), 0u)
        << sutil::Mess_FindFMT.txt(2);
    EXPECT_TRUE(tp::code_splitted);
    EXPECT_EQ(tc::Maximum_Lcode, 0);  // unchanged by a failed decoding
    const bool atoms = std::string_view(r.where) == "atom";
    // A decoded slot holds the bare multiplier, so 21 turns into 1. An error among the atoms does
    // not keep the global slots from being decoded, while an error in a profile or global slot
    // leaves this one at 21.
    EXPECT_FLOAT_EQ(AGLB(9, 1), atoms ? 1.0f : 21.0f);
    // NaN is unequal to itself, so the float comparison would fail even on an untouched slot.
    if (std::isnan(r.code))
      EXPECT_TRUE(std::isnan(*cell));
    else
      EXPECT_FLOAT_EQ(*cell, r.code);  // the failing codeword is left as it was
  }
}

TEST_F(Decoding, AnExcludedPatternClearsItsCodesAndRenumbersForTheCall) {
  tp::N_PATT = 2;
  // Pattern 2 is excluded here, so numbers 2 and 3, used by that pattern alone, drop out and leave
  // gaps that have to be closed.
  tp::AFFpat(2) = 0;
  APAR(1, 6, 1) = 41.0f;
  APAR(1, 6, 2) = 21.0f;
  AGLB(1, 2) = 31.0f;
  AGLB(1, 1) = 61.0f;
  tc::mod_codes();
  // The renumbering is switched on for this one call and must be off again when it returns, or
  // later calls would renumber a model that never asked for it.
  EXPECT_FALSE(tp::Automatic);
  EXPECT_FLOAT_EQ(APAR(1, 6, 2), 0.0f);
  EXPECT_EQ(LPAR(1, 6, 2), 0);
  EXPECT_EQ(LGLB(1, 2), 0);
  // Numbers 4 and 6 are left: renumbered into 1 and 2.
  EXPECT_EQ(tp::MAXS, 2);
  // Two parameters are left, so both numbers lie above the new count. The highest moves first into
  // the lowest gap: 6 becomes 1, then 4 becomes 2.
  EXPECT_EQ(LGLB(1, 1), 1);
  EXPECT_EQ(LPAR(1, 6, 1), 2);
  EXPECT_EQ(tc::Maximum_Lcode, 6);  // the decoded maximum
  // A phase that contributes to the excluded pattern only is suppressed: its
  // atoms and vectors lose their codes, its profile codes elsewhere stay.
  codes_test::reset_model(2, 2);
  tp::AFFpat(2) = 0;
  // Phase 2 no longer contributes to pattern 1, which leaves it the excluded pattern 2 alone.
  // Phase 1 still contributes to pattern 1 and must not be suppressed.
  tp::JCONTR(2, 1) = 0;
  tp::NATOM(1) = 1, tp::NATOM(2) = 1;
  tp::NVK(2) = 1;
  A(1, 1) = 11.0f, A(2, 1) = 21.0f;
  tp::AVK(2, 1, 1) = 31.0f;
  APAR(2, 1, 1) = 41.0f;
  tp::MagDom_set(2) = 1;
  tp::MagDom(1).nd = 2;
  tp::MagDom(1).chir = true;
  tp::MagDom(1).cpop(1, 1) = 51.0f;
  tc::mod_codes();
  EXPECT_TRUE(tp::SUPPRESS(2));
  EXPECT_FALSE(tp::SUPPRESS(1));
  EXPECT_EQ(LP(2, 1), 0);
  EXPECT_EQ(tp::LVK(2, 1, 1), 0);
  EXPECT_NE(LPAR(2, 1, 1), 0);
  // The domain populations of the suppressed phase keep a number, unlike its atoms and vectors.
  EXPECT_NE(tp::MagDom(1).lpop(1, 1), 0.0f);
  // A failed decoding lowers Automatic again too.
  codes_test::reset_model(2, 1, 10);
  tp::AFFpat(1) = 0;
  // Number 50 is above the maximum of 10. The codeword sits in pattern 2, which is not excluded,
  // so it is not cleared before the limit is checked.
  AGLB(1, 2) = 500.0f;
  tc::mod_codes();
  EXPECT_EQ(sutil::iErr_fmt, 100);
  EXPECT_FALSE(tp::Automatic);
}

TEST_F(Decoding, DomainPopulationsKeepOneFreeDomainLess) {
  for (bool chiral : {false, true}) {
    codes_test::reset_model();
    // MagDom_set leads from a phase to its entry in MagDom. Phase 1 uses entry 2 here, so indexing
    // MagDom by the phase would miss these populations.
    tp::MagDom_set(1) = 2;
    auto& s = tp::MagDom(2);
    s.nd = 3;
    s.chir = chiral;
    for (int d = 1; d <= 3; ++d) {
      // The codewords carry numbers 1 to 3 for the first population of each domain and 4 to 6 for
      // the second.
      s.pop(1, d) = 0.3f, s.cpop(1, d) = 10.0f * d + 1.0f;
      s.pop(2, d) = 0.5f, s.cpop(2, d) = 10.0f * (d + 3) + 1.0f;
    }
    tc::mod_codes();
    SCOPED_TRACE(chiral ? "chiral" : "not chiral");
    EXPECT_FLOAT_EQ(s.lpop(1, 1), 1.0f);
    EXPECT_FLOAT_EQ(s.lpop(1, 2), 2.0f);
    // The last population in use loses its number. Without chirality that is the third of the
    // first row, and the second row is cleared whole; with chirality the first row stays complete
    // and the last entry of the second row goes.
    EXPECT_FLOAT_EQ(s.lpop(1, 3), chiral ? 3.0f : 0.0f);
    EXPECT_FLOAT_EQ(s.lpop(2, 1), chiral ? 4.0f : 0.0f);
    EXPECT_FLOAT_EQ(s.lpop(2, 3), 0.0f);
    EXPECT_FLOAT_EQ(s.cpop(2, 3), 0.0f);
  }
}

TEST_F(Decoding, AnisotropyFlagOfThePhase) {
  struct row {
    int jbt;
    std::vector<int> kinds;
    float col10;
    int ianis;
  };
  // With Jbt 0 a single atom whose N_T is 2 or 3 gives flag 1, wherever it stands in the list. A
  // value in column 10 gives 2 by itself in the Jbt 1 row and 3 together with such an atom. Jbt 4
  // and -4 give 1 whatever these rows hold in the other two inputs.
  for (const row& r : {row{0, {0, 0}, 0.0f, 0}, {0, {0, 2}, 0.0f, 1}, {0, {3, 0}, 0.0f, 1}, {1, {0}, 0.5f, 2},
                       {0, {2, 5}, 0.5f, 3}, {4, {0}, 0.5f, 1}, {-4, {5}, 0.0f, 1}}) {
    codes_test::reset_model();
    tp::JBT(1) = r.jbt;
    tp::NATOM(1) = static_cast<int>(r.kinds.size());
    for (int i = 1; i <= tp::NATOM(1); ++i) tp::N_T(i) = r.kinds[i - 1];
    XL(1, 10) = r.col10;
    tc::mod_codes();
    EXPECT_EQ(tp::IANIS(1), r.ianis) << "Jbt " << r.jbt;
  }
  // A rigid-body phase keeps its codewords and its flag.
  codes_test::reset_model();
  tp::JBT(1) = 2;
  tp::IANIS(1) = 7;
  tp::NATOM(1) = 1;
  A(1, 1) = 41.5f;
  tc::mod_codes();
  EXPECT_EQ(tp::IANIS(1), 7);
  EXPECT_FLOAT_EQ(A(1, 1), 41.5f);
  EXPECT_EQ(LP(1, 1), 0);
  // The codeword 41.5 stays whole and LP stays 0, yet its number 4 still counts towards the
  // maximum.
  EXPECT_EQ(tc::Maximum_Lcode, 4);
}

TEST_F(Decoding, HelixKeepsTheImaginaryPartPerpendicular) {
  // Cartesian components in a cell with a 120 degree gamma.
  tp::JBT(1) = 1;
  tp::JHELIX(1) = 1;
  PAR(1, 9, 1) = 90.0f, PAR(1, 10, 1) = 90.0f, PAR(1, 11, 1) = 120.0f;
  tp::NATOM(1) = 1;
  const float rx = 1.0f, ry = 0.5f, rz = 2.0f, ix = 0.3f, iy = -0.7f;
  // The 9.0 in column 11 is only a starting value. Perpendicularity fixes it: 0.3 - 0.35 + 2 iz -
  // 0.5 (-0.7 + 0.15) = 0 gives iz = -0.1125.
  XL(1, 6) = rx, XL(1, 7) = ry, XL(1, 8) = rz, XL(1, 9) = ix, XL(1, 10) = iy, XL(1, 11) = 9.0f;
  A(1, 8) = 21.0f, A(1, 11) = 31.0f;
  tc::mod_codes();
  const float cg = std::cos(120.0f * 3.14159265358979f / 180.0f);
  // The metric product of the real and imaginary parts vanishes.
  const float iz = XL(1, 11);
  const float dot = rx * ix + ry * iy + rz * iz + cg * (rx * iy + ry * ix);
  EXPECT_NEAR(dot, 0.0f, 1e-5f);
  // The component now follows from the other five, so it can't be a free parameter and its
  // codeword 31 is dropped.
  EXPECT_EQ(LP(1, 11), 0);
  EXPECT_FLOAT_EQ(A(1, 11), 0.0f);
  // Spherical components: Iphi follows from the angles; beyond 90 degrees
  // apart Itheta is put at 90 from Rtheta.
  struct row {
    float rth, ith, iphi, ith_out;
  };
  // Perpendicular vectors need cos(Iphi - Rphi) = -cot(Rtheta) cot(Itheta). For 60 and 120 this is
  // 1/3, hence 70.52878 degrees beyond Rphi = 30. For 30 and 150 it would be 3, which no angle
  // gives, so Itheta becomes 120 and Iphi equals Rphi. The last two rows fall below -1 and take
  // 180 degrees.
  for (const row& r : {row{60.0f, 120.0f, 30.0f + 70.52878f, 120.0f}, {30.0f, 150.0f, 30.0f, 120.0f},
                       {10.0f, 10.0f, 30.0f + 180.0f, 10.0f}, {0.0f, 45.0f, 30.0f + 180.0f, 45.0f}}) {
    codes_test::reset_model();
    tp::JBT(1) = -1;
    tp::JHELIX(1) = 1;
    tp::NATOM(1) = 1;
    XL(1, 7) = 30.0f, XL(1, 8) = r.rth, XL(1, 11) = r.ith;
    A(1, 7) = 11.0f, A(1, 10) = 21.0f;
    tc::mod_codes();
    EXPECT_NEAR(XL(1, 10), r.iphi, 2e-3f) << r.rth << " " << r.ith;
    EXPECT_FLOAT_EQ(XL(1, 11), r.ith_out);
    EXPECT_EQ(LP(1, 10), 0);
  }
}

// ---------------------------------------------------------------- renumbering and rebuilding

class Renumbering : public CodesModel {
 protected:
  // Codewords on global slots 1..n of pattern 1, in visiting order.
  static void set_codes(const std::vector<float>& codes) {
    for (std::size_t k = 0; k < codes.size(); ++k) {
      AGLB(static_cast<int>(k) + 1, 1) = codes[k];
      // Slot k holds 0.1 k, a different value in each slot, so a value found in VALX can be traced
      // to the slot that seeded it.
      GLB(static_cast<int>(k) + 1, 1) = 0.1f * static_cast<float>(k + 1);
    }
  }
  static std::vector<float> rebuilt(std::size_t n) {
    std::vector<float> out;
    for (std::size_t k = 1; k <= n; ++k) out.push_back(AGLB(static_cast<int>(k), 1));
    return out;
  }
};

TEST_F(Renumbering, CasesOfTheNumbering) {
  struct row {
    bool automatic;
    std::vector<float> in;
    std::vector<float> out;
    int maxs;
  };
  // A codeword without a number asks for one under automatic numbering. Up to magnitude 1 it is
  // the multiplier itself (-0.5 gives -30.5); above that 1 is taken off first, so 1.5 gives 20.5
  // and -3 gives -22. 0.0005 is too small to count as a request. Without automatic numbering,
  // codewords lacking a number are rebuilt as 0.
  const std::vector<row> rows = {
      {true, {1.0f, 0.0f, 31.0f, 1.5f}, {11.0f, 0.0f, 31.0f, 20.5f}, 3},
      {true, {11.0f, 31.0f, 51.0f}, {11.0f, 31.0f, 21.0f}, 3},
      {true, {41.0f, 51.0f}, {21.0f, 11.0f}, 2},
      {true, {2.0f, -3.0f, 0.0005f, -0.5f}, {11.0f, -22.0f, 0.0005f, -30.5f}, 3},
      {true, {5.0f, 71.0f}, {14.0f, 21.0f}, 2},
      {false, {5.0f, 71.0f, 0.5f}, {0.0f, 71.0f, 0.0f}, 0},
      {false, {20.0f, -21.5f}, {20.0f, -21.5f}, 0},
  };
  for (const row& r : rows) {
    codes_test::reset_model();
    tp::Automatic = r.automatic;
    set_codes(r.in);
    tc::mod_codes();
    tc::restore_codes();
    EXPECT_FALSE(tp::code_splitted);
    EXPECT_EQ(rebuilt(r.in.size()), r.out) << "first code " << r.in[0];
    // A second restore finds codewords already and leaves them.
    tc::restore_codes();
    EXPECT_EQ(rebuilt(r.in.size()), r.out) << "restored twice, first code " << r.in[0];
    EXPECT_EQ(tp::MAXS, r.maxs) << "first code " << r.in[0];
  }
}

TEST_F(Renumbering, NewNumbersTakeTheirValuesAndMovedOnesKeepThem) {
  tp::Automatic = true;
  set_codes({1.0f, 51.0f, 31.0f});  // free: 1, 2, 4
  // A stale entry under the old number. Decoding seeds number 5 from the slot before it is moved,
  // so VALX(2) must end as 0.2 and not as 7.5.
  VALX(5) = 7.5f;
  tc::mod_codes();
  EXPECT_EQ(LGLB(1, 1), 1);
  EXPECT_FLOAT_EQ(VALX(1), GLB(1, 1));
  EXPECT_EQ(LGLB(2, 1), 2);  // 5 moved into the free 2
  EXPECT_FLOAT_EQ(VALX(2), GLB(2, 1));
  EXPECT_EQ(tp::MAXS, 3);
}

TEST_F(Renumbering, MoreParametersThanTheMaximumAreReported) {
  codes_test::reset_model(1, 1, 4);
  tp::Automatic = true;
  // Six requests against a maximum of 4: numbering has to stop there, and no slot may be left with
  // a number beyond the table.
  set_codes({1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f});
  tc::mod_codes();
  EXPECT_EQ(sutil::iErr_fmt, 100);
  EXPECT_LE(tp::MAXS, 4);
  ASSERT_EQ(sutil::Mess_FindFMT.nlines, 2);
  EXPECT_EQ(sutil::Mess_FindFMT.txt(2).rfind("    The maximum number of parameters is:    4", 0), 0u);
  for (int k = 1; k <= 6; ++k) EXPECT_LE(LGLB(k, 1), 4);
}

TEST_F(Renumbering, VisitingOrderOfNewNumbers) {
  // Global slots first, then per phase its profile slots, vectors, domains
  // and atoms.
  tp::Automatic = true;
  // Every codeword below is the same request 1.0, so the numbers handed out show the visiting
  // order and not the order of these assignments.
  tp::NATOM(1) = 1;
  tp::NVK(1) = 1;
  A(1, 1) = 1.0f;
  tp::AVK(1, 1, 2) = 1.0f;
  APAR(1, 3, 1) = 1.0f;
  AGLB(7, 1) = 1.0f;
  tp::MagDom_set(1) = 1;
  tp::MagDom(1).nd = 2;
  tp::MagDom(1).cpop(1, 1) = 1.0f;
  tc::mod_codes();
  EXPECT_EQ(LGLB(7, 1), 1);
  EXPECT_EQ(LPAR(1, 3, 1), 2);
  EXPECT_EQ(tp::LVK(1, 1, 2), 3);
  EXPECT_FLOAT_EQ(tp::MagDom(1).lpop(1, 1), 4.0f);
  EXPECT_EQ(LP(1, 1), 5);
  EXPECT_EQ(tp::MAXS, 5);
}

TEST_F(Renumbering, RigidBodyCodesSurviveReadRenumberWrite) {
  for (bool automatic : {false, true}) {
    codes_test::reset_model(1, 2);
    tp::Automatic = automatic;
    tp::JBT(1) = 0, tp::JBT(2) = 2;
    tp::NATOM(1) = 1, tp::NATOM(2) = 2;
    A(1, 1) = 11.0f;
    // Atoms of all phases share one list, so phase 2 owns rows 2 and 3 after the single atom of
    // phase 1.
    A(2, 1) = 21.0f, A(2, 2) = -21.5f, A(2, 3) = 0.5f, A(3, 4) = 31.0f;
    AGLB(1, 1) = 41.0f;
    tc::mod_codes();
    tc::restore_codes();
    SCOPED_TRACE(automatic ? "Aut" : "no Aut");
    EXPECT_FLOAT_EQ(A(2, 1), 21.0f);
    EXPECT_FLOAT_EQ(A(2, 2), -21.5f);
    // In a rigid-body phase 0.5 is not a request: it keeps its value and gets no number, even
    // under automatic numbering.
    EXPECT_FLOAT_EQ(A(2, 3), 0.5f);
    EXPECT_FLOAT_EQ(A(3, 4), 31.0f);
    EXPECT_FLOAT_EQ(A(1, 1), 11.0f);
    EXPECT_FLOAT_EQ(AGLB(1, 1), 41.0f);
    EXPECT_EQ(tp::MAXS, automatic ? 4 : 0);
  }
  // When renumbering closes a gap the rigid-body codes move with it.
  codes_test::reset_model(1, 1);
  tp::Automatic = true;
  tp::JBT(1) = 3;
  tp::NATOM(1) = 1;
  A(1, 1) = -51.5f;
  AGLB(1, 1) = 11.0f;
  tc::mod_codes();
  tc::restore_codes();
  // Two numbers are in use, 1 and 5, so 5 moves to 2. Sign and multiplier 1.5 are carried over
  // into -21.5.
  EXPECT_FLOAT_EQ(A(1, 1), -21.5f);
  EXPECT_EQ(tp::MAXS, 2);
}

TEST_F(Renumbering, HighestNumberOfTheCodewords) {
  tp::N_PATT = 2;
  tp::NPHASE = 2;
  tp::NATOM(1) = 1, tp::NATOM(2) = 1;
  tp::JBT(2) = 3;
  // The sign does not matter for the number: -131 counts as 13. The slot lies far out, in column
  // 64, so the search must cover the wide rows of a rigid-body phase.
  A(2, 64) = -131.0f;
  int m = -1;
  tc::get_code_max(m);
  EXPECT_EQ(m, 13);
  APAR(2, 350, 2) = 2051.0f;
  tp::MagDom_set(1) = 1;
  tp::MagDom(1).nd = 1;
  tp::MagDom(1).cpop(2, 1) = 171.0f;
  tc::get_code_max(m);
  // The population's number 17 stays below the 205 of the profile slot and must not replace it.
  EXPECT_EQ(m, 205);
  AGLB(222, 2) = 3001.0f;
  tc::get_code_max(m);
  EXPECT_EQ(m, 300);
  // The search only reads: codewords are still whole afterwards, not split.
  EXPECT_FLOAT_EQ(AGLB(222, 2), 3001.0f);
}

}  // namespace
