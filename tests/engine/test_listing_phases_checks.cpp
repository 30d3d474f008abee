// The checks of the first listing: holes in the normal matrix, zero counts,
// room for points and reflections, the list of varied parameters and its
// early returns, the page headers of the reflection lists, the stops of the
// phase header and the symmetry information texts.
#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_string_util_findfmt.h"
#include "crystlib/otl_symmetry_list.h"
#include "crystlib/program_stop.h"
#include "engine/freflect.h"
#include "engine/fwrite_out_ph.h"
#include "engine/zv_pcr.h"
#include "test_listing_phases_support.h"

namespace listing_phases_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Runs f and returns the message of the stop it raised ("" when none).
template <class F>
std::string stop_message(F f) {
  // Only program_stop is caught, so any other exception leaves this function and fails the test. A
  // stop with an empty message could not be told from no stop at all.
  try {
    f();
  } catch (const crystlib::program_stop& e) {
    // The return type is std::string, so the message is copied before the exception object goes
    // away.
    return e.what();
  }
  return "";
}

// The checks passed: no stop.
const std::string kPassed;

// Occurrences are sought again one character after each hit, so overlapping ones count separately.
// The text sought must not be empty, since an empty one is found at every position.
int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t i = text.find(what); i != std::string::npos; i = text.find(what, i + 1)) ++n;
  return n;
}

using ClosingChecks = ListingTest;

// Each row sets the highest parameter number MAXS and lists the numbers that nothing carries. With
// MAXS 5 and no profile slot the carriers are 1, 3 and 4, so 2 and 5 must be reported; with MAXS 7
// and the slot, 1 to 4 are covered and 5, 6 and 7 remain.
TEST_F(ClosingChecks, EveryParameterNoValueCarriesIsReportedThenTheRunStops) {
  struct row {
    const char* what;
    int icryg;
    int maxs;
    bool profile_slot;  // a profile slot carries number 2
    std::vector<int> missing;
  };
  // Values carry 1 (an atom), 3 (a propagation vector), 4 (a domain
  // population, held as a real) and, when asked, 2 (a profile slot).
  for (const row& r : {row{"numbers 1 and 3 of 3 in use", 0, 3, false, {2}}, row{"every number carried", 0, 4, true, {}},
                       row{"three holes, one stop", 0, 7, true, {5, 6, 7}},
                       row{"the global search skips the check", 2, 7, true, {}},
                       row{"a negative search kind checks", -1, 5, false, {2, 5}}}) {
    SCOPED_TRACE(r.what);
    // The rows share the global tables, so each one starts from a fresh model; otherwise the slot
    // number or a hole of the previous row would carry over.
    reset_model(1, 1);
    open_units();
    tp::ICRYG = r.icryg;
    tp::MAXS = r.maxs;
    tp::NATOM(1) = 1;
    tp::LP(1, 2) = 1;
    tp::NVK(1) = 1;
    tp::LVK(1, 1, 3) = 3;
    tp::MagDom_set(1) = 1;
    tp::MagDom(1).nd = 2;
    tp::MagDom(1).lpop(2, 2) = 4.0f;
    tp::LPAR(1, 9, 1) = r.profile_slot ? 2 : 0;
    tp::NPTS(1) = 10;
    // Ten points with counts and variance well above the limits keep the zero-count check silent,
    // so a stop here can come only from the other checks.
    for (int i = 1; i <= 10; ++i) tp::Y(i, 1) = tp::VAR(i, 1) = 5.0f;
    const std::string msg = stop_message(wo::closing_checks);
    const std::string out = text("t.out");
    for (int m : r.missing)
      EXPECT_THAT(out, HasSubstr(crystlib::fortran_format::write(
                           "(a,i3,a)", {" => Hole in the matrix!, element ", m, "in the Normal matrix is missing"})));
    // The loop above proves that each expected number is named; this total proves that no further
    // number is. The row with three holes also shows that all of them are listed before the single
    // stop is raised.
    EXPECT_EQ(count(out, "Hole in the matrix"), static_cast<int>(r.missing.size()));
    EXPECT_EQ(msg, r.missing.empty() ? kPassed : " Hole(s) in the Normal Matrix");
    // Only the row with search kind 0 and no hole gets here. Its one refined atom, given by LP(1,
    // 2) = 1, must have been counted by the same call.
    if (r.icryg == 0 && r.missing.empty()) {
      EXPECT_EQ(tp::n_atom_refined(1), 1);
    }
  }
}

// Points 1 and 2 lack counts (zero and negative), point 4 lacks variance, and points 3 and 5 are
// good. Point 3 has counts of 2.0e-6, just above the limit, and must come through unchanged.
TEST_F(ClosingChecks, PointsWithoutCountsOrVarianceAreFixedAndReported) {
  tp::NPTS(1) = 5;
  const float y[5] = {0.0f, -5.0f, 2.0e-6f, 7.0f, 3.0f};
  const float v[5] = {1.0f, 1.0f, 1.0f, 0.0f, 3.0f};
  for (int i = 1; i <= 5; ++i) {
    tp::Y(i, 1) = y[i - 1];
    tp::VAR(i, 1) = v[i - 1];
    tp::TXV(i, 1) = 10.0f + static_cast<float>(i);
  }
  EXPECT_EQ(stop_message(wo::closing_checks), kPassed);
  const std::string out = text("t.out");
  EXPECT_THAT(out, HasSubstr(" => Zero counts at step no.      1 at 2theta/TOF/E(KeV):        11.0000"
                             "  Intensity fixed to 1.0 and variance to 1E6"));
  // Point 4 has its counts: what it lacks is its variance.
  EXPECT_THAT(out, HasSubstr(" => Variance at or below 1E-6 at step no.      4 at 2theta/TOF/E(KeV):        14.0000"
                             "  Intensity fixed to 1.0 and variance to 1E6"));
  EXPECT_EQ(count(out, "Zero counts"), 2);
  EXPECT_EQ(count(out, "Variance at or below"), 1);
  // Whichever of the two values was lacking, both are replaced: a count of 1 with a variance of
  // 1E6 gives the point next to no weight beside ordinary points.
  for (int i : {1, 2, 4}) {
    EXPECT_EQ(tp::Y(i, 1), 1.0f) << i;
    EXPECT_EQ(tp::VAR(i, 1), 1.0e6f) << i;
  }
  EXPECT_EQ(tp::Y(3, 1), 2.0e-6f);
  EXPECT_EQ(tp::Y(5, 1), 3.0f);
}

// Among many good points the ones that lack counts or variance are found
// wherever they stand: in the first four, between groups of four, among the
// last points that make no group of four, and the last one alone.
TEST_F(ClosingChecks, LackingPointsAreFoundWhereverTheyStandInALongPattern) {
  // Counted in fours from point 1, 23 points make five groups and leave 21 to 23 over. Point 2
  // lies inside the first group, 9 and 12 are the two ends of the third, 21 opens the remainder
  // and 23 closes it.
  const int np = 23;
  tp::NPTS(1) = np;
  const std::vector<int> no_counts = {2, 9, 21}, no_variance = {12, 23};
  for (int i = 1; i <= np; ++i) {
    tp::Y(i, 1) = 50.0f + static_cast<float>(i);
    tp::VAR(i, 1) = 50.0f;
    tp::TXV(i, 1) = 10.0f + static_cast<float>(i);
  }
  // Point 9 has counts of exactly 1.0e-6 and point 12 a variance of exactly 1.0e-6, so the limit
  // itself already counts as lacking. The other chosen points lie below it, one of them with a
  // negative variance.
  for (int i : no_counts) tp::Y(i, 1) = i == 9 ? 1.0e-6f : 0.0f;
  for (int i : no_variance) tp::VAR(i, 1) = i == 12 ? 1.0e-6f : -1.0f;
  EXPECT_EQ(stop_message(wo::closing_checks), kPassed);
  const std::string out = text("t.out");
  EXPECT_EQ(count(out, "Zero counts"), 3);
  EXPECT_EQ(count(out, "Variance at or below"), 2);
  for (int i = 1; i <= np; ++i) {
    const bool lacking = std::count(no_counts.begin(), no_counts.end(), i) +
                             std::count(no_variance.begin(), no_variance.end(), i) >
                         0;
    // The good counts differ from point to point, so a repair written to a neighbouring point, or
    // a value moved by one place, would show here as well.
    EXPECT_EQ(tp::Y(i, 1), lacking ? 1.0f : 50.0f + static_cast<float>(i)) << i;
    EXPECT_EQ(tp::VAR(i, 1), lacking ? 1.0e6f : 50.0f) << i;
  }
  EXPECT_THAT(out, HasSubstr(" => Variance at or below 1E-6 at step no.     23 at 2theta/TOF/E(KeV):        33.0000"));
}

TEST_F(ClosingChecks, PointsAndReflectionsMustLeaveRoomInThePointArrays) {
  // 150 reflections of the phase and 20 integrated reflections share the
  // last rows of the point arrays.
  tp::Num_refl(1, 1) = 150;
  tp::NOBSERV(1) = 20;
  tp::ICRYG = 4;  // no hole check; the room check runs for every job
  // Points and reflections together now equal MaxPOINT (MaxPOINT - 170 + 150 + 20), and that is
  // already too many. One point fewer passes, so the sum must stay strictly below MaxPOINT.
  tp::NPTS(1) = tp::MaxPOINT - 170;
  EXPECT_EQ(stop_message(wo::closing_checks), " Too many reflections or too many points!");
  tp::NPTS(1) = tp::MaxPOINT - 171;
  EXPECT_EQ(stop_message(wo::closing_checks), kPassed);
}

TEST_F(ClosingChecks, FixedScaleProfileMatchingPhasesUseIrf2InEveryPattern) {
  reset_model(2, 2);
  open_units();
  tp::ICRYG = 4;
  tp::JBT(1) = -2;
  tp::JBT(2) = 3;
  // The flag is cleared for phase 1 in pattern 2, yet IRF is expected to become 2 there too: the
  // rule follows JBT alone. Phase 2, whose JBT is 3, keeps its IRF of 1.
  tp::JCONTR(1, 2) = 0;
  tp::IRF(1, 1) = tp::IRF(1, 2) = 0;
  tp::IRF(2, 1) = 1;
  EXPECT_EQ(stop_message(wo::closing_checks), kPassed);
  EXPECT_EQ(tp::IRF(1, 1), 2);
  EXPECT_EQ(tp::IRF(1, 2), 2);
  EXPECT_EQ(tp::IRF(2, 1), 1);
}

// All three calls must end without a stop. They build on one another: ICRYG stays 1 for the last
// call, where only the sign of IRF changes.
TEST_F(ClosingChecks, AnIntegratedPhaseNeedsTheFirstCalculation) {
  tp::ICRYG = 4;
  tp::IRF(1, 1) = 4;
  EXPECT_EQ(stop_message(wo::closing_checks), kPassed) << "calculation-only jobs make no first calculation";
  tp::ICRYG = 1;
  EXPECT_EQ(stop_message(wo::closing_checks), kPassed) << "the first calculation of integrated data runs";
  tp::IRF(1, 1) = -4;
  EXPECT_EQ(stop_message(wo::closing_checks), kPassed) << "partial structure factors are not part of it";
}

using VariedParameters = ListingTest;

TEST_F(VariedParameters, NamesAndStartingValuesOfTheRefinedParameters) {
  struct row {
    int icryg;
    const char* name1;
  };
  // The same refined coordinate is listed under two names: with ICRYG 3 the phase suffix is
  // dropped and the name is set to the right.
  for (const row& r : {row{0, "X_Na_ph1"}, row{3, "    X_Na"}}) {
    SCOPED_TRACE(r.icryg);
    reset_model(1, 1);
    open_units();
    tp::ICRYG = r.icryg;
    tp::NATOM(1) = 1;
    set_atom(1, "Na", "NA", 0.125f, 0.0f, 0.0f, 0.5f, 1.0f);
    // A code is ten times the parameter number plus a factor, here 1: 11 ties the x coordinate to
    // parameter 1, and 21 below ties the cell slot to parameter 2. MAXS must therefore be 2.
    tp::A(1, 1) = 11.0f;
    tp::SAVEC(1, 1, 1) = 5.5f;
    // The cell slot holds 1/a^2, about 0.0331 for 5.5, while SAVEC keeps the constant itself. The
    // different numbers let the check on VALX(2) tell which of them is listed.
    tp::PAR(1, 6, 1) = 1.0f / (5.5f * 5.5f);
    tp::APAR(1, 6, 1) = 21.0f;
    tp::MAXS = 2;
    EXPECT_TRUE(wo::write_varied_parameters());
    const std::string out = text("t.out");
    EXPECT_THAT(out, HasSubstr("\n     --------------------------------------------------------------\n"
                               "      SYMBOLIC NAMES AND INITIAL VALUES OF PARAMETERS TO BE VARIED:\n"
                               "     --------------------------------------------------------------\n\n"));
    // The expected line is built by the library formatter from the same format string, so the test
    // does not have to spell out how g18.8 lays out 0.125.
    EXPECT_THAT(out, HasSubstr(crystlib::fortran_format::write(
                         "(5x,a,i4,a,a20,g18.8)", {" ->  Parameter number ", 1, "   -> Symbolic Name: ",
                                                   crystlib::fortran_format::out_item::text(r.name1, 20), 0.125f})));
    EXPECT_THAT(out, HasSubstr("Cell_A"));
    EXPECT_FLOAT_EQ(tp::VALX(2), 5.5f) << "the listed value of a refined cell slot is the cell constant";
    EXPECT_THAT(out, HasSubstr("\n  \n"));
  }
}

TEST_F(VariedParameters, EarlyReturnsAfterFaultyCodesAndForCalculatedPatterns) {
  tp::MaxPARAM = 60;
  tp::NATOM(1) = 1;
  // The code is 611, which means parameter 61 with factor 1, one more than the 60 allowed above.
  // The call must return false and raise iErr_fmt before the heading of the list is written.
  tp::A(1, 1) = 10.0f * 61.0f + 1.0f;  // a number beyond the run's parameters
  tp::MAXS = 1;
  EXPECT_FALSE(wo::write_varied_parameters());
  EXPECT_GT(crystlib::string_utilities::iErr_fmt, 0);
  EXPECT_THAT(text("t.out"), Not(HasSubstr("SYMBOLIC NAMES")));

  // The second case needs its own model and listing, because the exact comparison below allows
  // nothing but one line of two blanks. Only pattern 2 is a calculated one, so a single such
  // pattern is enough to end the listing.
  reset_model(2, 1);
  open_units();
  tp::JOBTYP(2) = 2;
  EXPECT_FALSE(wo::write_varied_parameters()) << "a calculated pattern ends the listing after the end message";
  EXPECT_EQ(text("t.out"), "  \n");
}

TEST_F(VariedParameters, LimitsAndSearchSettings) {
  // ILI gives the parameter number for each row of limits. VLIM1 and VLIM2 are indexed by that
  // number, not by the row, so the limits of row 1 stand at index 2.
  tp::NRELL = 1;
  tp::ILI(1) = 2;
  tp::VLIM1(2) = -1.0f;
  tp::VLIM2(2) = 1.5f;
  tp::JPOUT(1) = 1;
  tp::ICRYG = 3;
  tp::T_ini = 10.0f;
  tp::NCONFG = 200;
  tp::NSELR = 50;
  tp::NSOLU = 3;
  tp::nalgor = 1;
  tp::MCOMPL = 3;
  tp::VAR_COMPL(1) = 4, tp::VAR_COMPL(2) = 7, tp::VAR_COMPL(3) = 9;
  EXPECT_TRUE(wo::write_varied_parameters());
  const std::string out = text("t.out");
  EXPECT_THAT(out, HasSubstr("\n => The following parameter limits have been read:\n\n"
                             "  -> Parameter no.:    2 Limits:    -1.0000    1.5000 Step for SA & BoundaryCond: "));
  EXPECT_THAT(out, HasSubstr("  => A number of     200 cycles/temperature will be performed on   50 observations\n"));
  // The first coefficient closes the heading line and the others start a new one, so three values
  // take two lines.
  EXPECT_THAT(out, HasSubstr(" => Coefficients allowed to switch Real/Imaginary:       4\n       7       9\n"));
  EXPECT_THAT(out, HasSubstr("     The scale factor is fixed (or in the parameter set)\n"));
  EXPECT_THAT(out, HasSubstr("     The steps in parameter space are fixed by user\n"));
}

using ReflectionList = ListingTest;

// Headers depend on the row number, not on how many rows have been written: one comes before rows
// 1, 61, 121 and so on. A list from 35 to 70 thus has its only header before row 61, and one from
// 62 to 120 has none, not even at its start.
TEST_F(ReflectionList, PageHeadersEverySixtyRowsOfThePatternsList) {
  struct row {
    int first, last;
    std::vector<int> headed;  // rows preceded by a header
  };
  for (const row& r : {row{1, 130, {1, 61, 121}}, row{35, 70, {61}}, row{62, 120, {}}, row{45, 45, {}}}) {
    SCOPED_TRACE(r.first);
    reset_model(1, 1);
    open_units();
    for (int i = r.first; i <= r.last; ++i) {
      tp::IREFS(i, 1) = engine::reflections_mod::code_reflection(1, 1, -3, 0, 2);
      tp::MLT(i, 1) = 2;
    }
    wo::write_reflection_list(1, 1, r.first, r.last);
    crystlib::units::close_all();
    const std::vector<std::string> lines = read_lines("t.out");
    ASSERT_FALSE(lines.empty());
    // Code 1 and the indices -3 0 2 decoded from the packed word.
    EXPECT_EQ(lines.back().substr(5, 19), "   1     -3   0   2");
    std::vector<int> headed;
    // A header is known by the text that opens its first line. The row it introduces stands two
    // lines further down, with its number in characters 2 to 5.
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].rfind("1No.", 0) == 0) headed.push_back(std::stoi(lines[i + 2].substr(1, 4)));
    EXPECT_EQ(headed, r.headed);
  }
}

// The third REFS column is multiplied by MLT in place, 1.5 * 4 = 6 and 2 * 6 = 12. With LST1 at 0
// nothing is printed, but the product must still be formed.
TEST_F(ReflectionList, ListedOrNotTheLorentzFactorTakesTheMultiplicity) {
  tp::Num_refl(1, 1) = 2;
  tp::REFS(1, 3, 1) = 1.5f, tp::MLT(1, 1) = 4;
  tp::REFS(2, 3, 1) = 2.0f, tp::MLT(2, 1) = 6;
  tp::LST1(1) = 0;
  wo::finish_phase_list(1, 1);
  EXPECT_EQ(text("t.out"), "");
  EXPECT_FLOAT_EQ(tp::REFS(1, 3, 1), 6.0f);
  EXPECT_FLOAT_EQ(tp::REFS(2, 3, 1), 12.0f);
}

TEST_F(ReflectionList, RadiationIndexFromTheWavelengthOfIntegratedData) {
  struct row {
    int irf, jtyp;
    float lambda;
    int index;
  };
  // The wavelength decides only in the first three rows, where IRF is 4 or -4 and JTYP is 0 or 4.
  // The last two rows get 2, the index passed in as third argument, although their wavelength is
  // that of the first row, which gives 3.
  for (const row& r : {row{4, 0, 1.5406f, 3}, row{4, 0, 0.45f, 6}, row{-4, 4, 2.5f, 1}, row{4, 1, 1.5406f, 2},
                       row{0, 0, 1.5406f, 2}}) {
    tp::IRF(1, 1) = r.irf;
    tp::JTYP(1, 1) = r.jtyp;
    tp::R_LAMBDA(1) = r.lambda;
    EXPECT_EQ(engine::write_out_mod::radiation_index(1, 1, 2), r.index) << r.irf << " " << r.jtyp << " " << r.lambda;
  }
}

TEST_F(ReflectionList, AnIllegalIrfStopsTheRun) {
  tp::IRF(1, 1) = 7;
  // stop_message calls its argument without parameters, so a function that takes a phase number
  // has to be wrapped in a lambda.
  EXPECT_EQ(stop_message([] { wo::write_phase_reflections(1); }), " Illegal IRF value");
}

using PhaseHeader = ListingTest;

TEST_F(PhaseHeader, TwoDigitPhaseNumbersPrintInFull) {
  // The arguments are the number of patterns and then of phases; the tables must reach phase 12
  // before its entries are set below.
  reset_model(1, 12);
  open_units();
  tp::PHSNM(12) = "Twelfth";
  tp::ISYM(12) = 1;  // operators from the file: no group needed here
  tp::IMORE(12) = 1;
  tp::JVIEW(12) = 11;
  wo::write_phase_header(12);
  const std::string out = text("t.out");
  EXPECT_THAT(out, HasSubstr(" => Phase  No.12\n      Twelfth"));
  EXPECT_THAT(out, HasSubstr(" => Clusters of overlapped reflections is output for phase:12\n"));
  EXPECT_THAT(out, HasSubstr(" =>-------> Data for PHASE:12\n"));
  EXPECT_THAT(read_file("t.sum"), HasSubstr(" => Crystal Structure Refinement for phase:12\n"));
}

TEST_F(PhaseHeader, VariableScaleProfileMatchingNeedsIrf2) {
  set_phase(1, "P 1", 3.f, 4.f, 5.f, 90.f, 90.f, 90.f, 0, "Le Bail");
  tp::JBT(1) = -3;
  tp::IRF(1, 1) = 2;
  EXPECT_EQ(stop_message([] { wo::write_phase_header(1); }), "");
  tp::IRF(1, 1) = 0;
  crystlib::units::close_all();
  open_units();
  EXPECT_EQ(stop_message([] { wo::write_phase_header(1); }), " Illegal JBT and IRF");
  const std::string out = text("t.out");
  // The hint is 32 characters long with its newline. Comparing the tail of the listing shows that
  // it is the last text written before the stop.
  EXPECT_EQ(out.substr(out.size() - 32), " => Input data if irf=2: F(H)^2\n");
}

TEST_F(PhaseHeader, TheGroupListingIsTheLibrarysOwn) {
  for (const char* symbol : {"P 63/m m c", "F m -3 m", "I 41/a m d"}) {
    SCOPED_TRACE(symbol);
    reset_model(1, 1);
    open_units();
    set_phase(1, symbol, 4.f, 4.f, 6.f, 90.f, 90.f, 120.f, 0, "group");
    wo::write_phase_header(1);
    crystlib::units::open_unit(20, "ref.txt", "replace");
    // The library writes the reference from the same group object, so a change of its layout moves
    // both sides together. The phase header puts more text around the group listing, hence the
    // search for a substring.
    crystlib::crystallographic_symmetry::write_spacegroup(tp::Spgr(1), 20);
    const std::string ref = text("ref.txt");
    EXPECT_THAT(read_file("t.out"), HasSubstr(ref));
  }
}

TEST_F(PhaseHeader, RotationPartsOfTheTwoFamilies) {
  struct row {
    int it;
    bool hexa;
    const char* text;
  };
  // Adding 24 to a number of the first family, or 12 to a hexagonal one, gives the inverted
  // operator: 25 and 13 change the signs that 1 and 4 show or lack. Numbers 49 and 25 lie past the
  // end of their families and give an empty text.
  for (const row& r : {row{1, false, "( x, y, z)"}, row{5, false, "( z, x, y)"}, row{25, false, "(-x,-y,-z)"},
                       row{26, false, "( x, y,-z)"}, row{1, true, "( x  ,   y, z)"}, row{2, true, "(  -y, x-y, z)"},
                       row{3, true, "(-x+y,-x  , z)"}, row{4, true, "(-x  ,  -y, z)"}, row{13, true, "(-x  ,  -y,-z)"},
                       row{49, false, ""}, row{25, true, ""}})
    EXPECT_EQ(engine::write_out_mod::rotation_part_text(r.it, r.hexa), r.text) << r.it << " " << r.hexa;
}

// The operator rows are laid out without the format's interpretation; they
// match the statement they stand for, field overflows and long or empty
// texts included.
TEST(OperatorRow, MatchesTheFormattedStatement) {
  struct row {
    int k, it;
    const char* symb;
    const char* rot;
    float t[3];
  };
  // The fifth row overflows on purpose: 10000 does not fit i4, 100 does not fit i2, and 1234.5 and
  // -123.4567 need nine characters in f8.4. Its last value, 99.99999, rounds to 100.0000 and just
  // fits. The last row has values that round near zero, where sign and last digit are easily got
  // wrong.
  const row rows[] = {
      {1, 1, "1", "( x, y, z)", {0.0f, 0.0f, 0.0f}},
      {2, 26, "m  x,y,0", "( x, y,-z)", {0.5f, -0.25f, 0.75f}},
      {12, 24, "-3+ 0,0,z", "(-x+y,-x  ,-z)", {0.0f, 0.0f, 0.5f}},
      {3, 0, "", "", {0.1666667f, 0.3333333f, -0.6666667f}},
      {10000, 100, "a-symbol-longer-than-fourteen", "(a rotation text past its field)", {1234.5f, -123.4567f, 99.99999f}},
      {-5, -9, "2  0,y,0", "(-x, y,-z)", {-0.00004f, 0.00005f, -1.0f}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.k);
    const std::string rot = r.rot;
    // The symbol is padded to 14 characters and so stands at the left of its field. The rotation
    // text keeps its own length, and the a14 edit sets a shorter text to the right: the ten
    // characters of ( x, y, z) get four blanks before them.
    const std::string want = crystlib::fortran_format::write(
        "(i4,a,i2,a,a14,a,a14,a,3f8.4,a)",
        {r.k, ": (", r.it, ") ", crystlib::fortran_format::out_item::text(r.symb, 14), " --> ",
         crystlib::fortran_format::out_item::text(rot, static_cast<int>(rot.size())), " + {", r.t[0], r.t[1], r.t[2],
         "}"});
    EXPECT_EQ(engine::write_out_mod::operator_row(r.k, r.it, r.symb, r.rot, r.t), want);
  }
}

// The site-symmetry lines match the statements they stand for: the number
// fields (overflows included) and the texts cut, padded and trimmed where
// those statements do.
TEST(SiteSymmetryLines, MatchTheFormattedStatements) {
  namespace ff = crystlib::fortran_format;
  struct stab {
    int i;
    const char* symop;
    const char* symbol;
  };
  for (const stab& r : {stab{2, "-x,-y,z", "2 0,0,z"}, stab{12, "-x+y,y,z+1/2", "c x,2x,z"},
                        stab{100, "x,y,z  with an operator text well past thirty columns", "1  "},
                        stab{-3, "", ""}, stab{7, "y,x,-z   ", "  2 x,x,0  "}}) {
    SCOPED_TRACE(r.i);
    std::string want = ff::write("(a,i2,a)", {"     Operator ", r.i, ": "});
    want.resize(19, ' ');
    std::string symop = r.symop;
    symop.resize(40, ' ');
    want += symop;
    // The operator text starts after column 19 and the symbol after column 49, so 30 columns are
    // left for it. The padding to 40 made above is cut back here, as is a longer text.
    want.resize(49, ' ');
    want += crystlib::rtrim(r.symbol);
    EXPECT_EQ(engine::write_out_mod::stabiliser_line(r.i, r.symop, r.symbol), crystlib::rtrim(want));
  }
  struct orbit {
    const char* label;
    int j;
    float x[3];
    const char* symop;
  };
  for (const orbit& r : {orbit{"Si1", 1, {0.3333333f, 0.6666667f, 0.0f}, "x,y,z"},
                         orbit{"Zn", 12, {-0.25f, 0.5f, 0.999999f}, "-x+y,-x,z+1/2  "},
                         orbit{"O12a  ", 1000, {12345.6f, -1234.56f, 0.000004f}, ""},
                         orbit{"", -7, {0.0f, -0.0f, 1.0f}, "x,y,z"},
                         orbit{"LongLabelPastTheColumns", 3, {0.125f, 0.375f, 0.625f}, "-x,-y,-z"}}) {
    SCOPED_TRACE(r.label);
    std::string want = ff::write("(9x,a,a,i3,a)", {crystlib::rtrim(r.label), "(", r.j, ")"});
    // Nine blanks precede the label, so label, bracket and number share ten columns. Si1 with its
    // number takes eight and is padded; the long label is cut after ten characters and loses its
    // number altogether.
    want.resize(19, ' ');
    want += ff::write("(3f9.5,4x,a)", {r.x[0], r.x[1], r.x[2], crystlib::rtrim(r.symop)});
    EXPECT_EQ(engine::write_out_mod::orbit_line(r.label, r.j, r.x, r.symop), crystlib::rtrim(want));
  }
}

TEST_F(PhaseHeader, OperatorsReadFromTheFileInTheHexagonalFamily) {
  tp::ISYM(1) = 1;
  tp::ICET(1) = 1;
  tp::NUMSPG(1) = 12;
  tp::MLTG(1) = 2;
  // In the hexagonal family the stored codes lie 24 above the operator numbers: 25 stands for 1
  // and 26 for 2, which is why the listing shows ( 2) for the second operator.
  tp::IVEC(1, 1) = 25;
  tp::IVEC(1, 2) = 26;
  tp::TR(1, 2, 3) = 0.5f;
  wo::write_symm_info(1, wo::lun_out);
  const std::string out = text("t.out");
  EXPECT_THAT(out, HasSubstr(" -> The structure is treated as non-centrosymmetric\n"));
  EXPECT_THAT(out, HasSubstr("   2: ( 2)  3+ ( 0, 0, z) --> (  -y, x-y, z) + {  0.0000  0.0000  0.5000}\n"));
}

TEST_F(PhaseHeader, ConstraintOperatorsSelectTheirFamilyByCode) {
  tp::NDIC(1) = 2;
  tp::CATOD(1, 1, 1) = "O1", tp::CATOD(2, 1, 1) = "O2";
  // A negative code means the inverted operator of the first family: -2 prints the rotation part
  // of number 26. The code 27 below is above 24 and so selects the hexagonal family, where 27 - 24
  // = 3.
  tp::ISYMC(1, 1) = -2;
  tp::CATOD(1, 1, 2) = "O1", tp::CATOD(2, 1, 2) = "O3";
  tp::ISYMC(1, 2) = 27;
  wo::write_phase_kvectors(1);
  const std::string out = text("t.out");
  EXPECT_THAT(out, HasSubstr("     (-2)     ( x, y,-z) + {  0.0000  0.0000  0.0000}\n"));
  EXPECT_THAT(out, HasSubstr("     (27) (-x+y,-x  , z) + {"));
  const std::string sum = read_file("t.sum");
  // Both distance constraints appear in the summary, but the pointer to the symmetry details is
  // written once, and no heading for angles comes without an angle constraint.
  EXPECT_EQ(count(sum, "    Distance between "), 2);
  EXPECT_EQ(count(sum, "(See output file *.OUT for symmetry details)"), 1);
  EXPECT_EQ(count(sum, "angles"), 0);
}

TEST_F(PhaseHeader, AnAtomlessCrystalPhaseWritesTheHeadingsAndKeepsItsAtz) {
  set_phase(1, "P 1", 3.f, 4.f, 5.f, 90.f, 90.f, 90.f, 0, "empty");
  // A value of 1.5 is below the 2 from which a given ATZ is kept, so a phase with atoms would have
  // it computed. Without atoms there is nothing to sum, and it must stay as it is and go unlisted.
  tp::ATZ(1) = 1.5f;
  wo::write_phase_atoms(1);
  const std::string out = text("t.out");
  EXPECT_THAT(out, HasSubstr(" => IT IS ASSUMED THAT THE FIRST GIVEN SITE IS FULLY OCCUPIED"));
  EXPECT_THAT(out, Not(HasSubstr("ATZ")));
  EXPECT_EQ(tp::ATZ(1), 1.5f);
}

// The angles turn to radians by the group's DEG and KIND, which the reader
// gives every atom of a group, not by the listed P6 and P16: a member whose P6
// is 0 converts too, and P16 (a connectivity or satellite code) never chooses
// the coordinate kind. The control-file writer is told to turn them back.
TEST_F(PhaseHeader, GroupAnglesTurnToRadiansByTheGroupsDegAndKind) {
  set_phase(1, "P 1", 3.f, 4.f, 5.f, 90.f, 90.f, 90.f, 3, "groups");
  tp::JBT(1) = 4;
  set_atom(1, "C1", "C", 0.f, 0.f, 0.f, 1.f, 1.f);
  set_atom(2, "C2", "C", 0.f, 0.f, 0.f, 1.f, 1.f);
  set_atom(3, "C3", "C", 0.f, 0.f, 0.f, 1.f, 1.f);
  tp::XL(1, 6) = 1.0f;
  for (int k = 1; k <= 3; ++k) {
    tp::XL(k, 7) = 30.0f;
    tp::XL(k, 10) = 60.0f;
    tp::XL(k, 11) = 90.0f;
    tp::XL(k, 16) = 2.0f;  // a code that is not the kind
  }
  tp::IKV(1) = tp::IKV(2) = 1;
  tp::IMAGR(1) = tp::IMAGR(2) = 2;  // cylindrical: only P10 is an angle
  tp::IKV(3) = 0;                   // a free atom
  // The flag is cleared first, so that finding it true afterwards can only be the work of
  // write_phase_atoms.
  engine::read_pcr_mod::rigid_angles_in_radians = false;
  wo::write_phase_atoms(1);
  const float r = 0.017453292f;
  EXPECT_FLOAT_EQ(tp::XL(1, 7), 30.0f * r) << "the group angle of the first atom";
  EXPECT_FLOAT_EQ(tp::XL(2, 7), 30.0f) << "a member has no group angles";
  for (int k = 1; k <= 2; ++k) {
    EXPECT_FLOAT_EQ(tp::XL(k, 10), 60.0f * r) << k;
    EXPECT_FLOAT_EQ(tp::XL(k, 11), 90.0f) << k;
  }
  EXPECT_FLOAT_EQ(tp::XL(3, 10), 60.0f) << "a free atom keeps its values";
  EXPECT_TRUE(engine::read_pcr_mod::rigid_angles_in_radians);
  // The flag and the codes are globals shared with other tests, so they are put back here.
  engine::read_pcr_mod::rigid_angles_in_radians = false;
  for (int k = 1; k <= 3; ++k) tp::IKV(k) = tp::IMAGR(k) = 0;
}

// Both atoms have DEG set, yet each limit may be converted only once: 180 becomes 3.1416, and a
// second pass for the second atom would leave 0.0548. The parameters to convert are picked by
// name, with or without a phase suffix, and the coordinate X_C1_ph1 is left alone.
TEST_F(PhaseHeader, AnnealingLimitsOfGroupAnglesTurnToRadiansOnce) {
  set_phase(1, "P 1", 3.f, 4.f, 5.f, 90.f, 90.f, 90.f, 2, "groups");
  tp::JBT(1) = 4;
  tp::ICRYG = 3;
  set_atom(1, "C1", "C", 0.f, 0.f, 0.f, 1.f, 1.f);
  set_atom(2, "C2", "C", 0.f, 0.f, 0.f, 1.f, 1.f);
  tp::XL(1, 6) = tp::XL(2, 6) = 1.0f;
  tp::IKV(1) = tp::IKV(2) = 1;  // DEG: the group's angles are in degrees
  tp::NRELL = 3;
  const char* names[3] = {"ThRGB_C1_ph1", "PhiIn_C1", "X_C1_ph1"};
  for (int j = 1; j <= 3; ++j) {
    tp::ILI(j) = j;
    tp::NAMPAR(j) = names[j - 1];
    tp::VLIM1(j) = 0.0f;
    tp::VLIM2(j) = 180.0f;
    tp::steppar(j) = 10.0f;
  }
  wo::write_phase_atoms(1);
  const std::string out = text("t.out");
  EXPECT_EQ(count(out, "WARNING! (Angular parameters changed internally to radians: "), 2);
  // The step is converted along with the limits, 10 degrees giving 0.1745; a step left in degrees
  // would be larger than the whole range.
  EXPECT_THAT(out, HasSubstr("Limits and step for Simulated Annealing: ThRGB_C1_ph1    0.0000    3.1416    0.1745\n"));
  EXPECT_FLOAT_EQ(tp::VLIM2(2), 3.1415927f);
  EXPECT_FLOAT_EQ(tp::VLIM2(3), 180.0f) << "a coordinate keeps its limits";
}

}  // namespace
}  // namespace listing_phases_test
