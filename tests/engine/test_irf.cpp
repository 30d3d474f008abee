// The instrumental resolution file: the constant-wavelength keywords and
// width lines, the time-of-flight keywords and alpha-beta table, tabulated
// widths, files shared by consecutive patterns, the refusals, the listing,
// and the widths given to reflections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/zvvoigt.h"
#include "test_patterns_support.h"

namespace {

using namespace patterns_test;
namespace ir = engine::instrumental_resolution;

// Reads pattern ipat's section of the file named for it.
bool read(int ipat) {
  // The flag outlives a read, so a refusal by an earlier read would otherwise be returned as a
  // failure of this one. The message text is left alone and means something only after a false
  // return.
  ti::file_error = false;
  ir::read_irf(ipat);
  return !ti::file_error;
}

// Gives pattern ipat its file name, resolution kind and abscissa unit, the choices the tests make
// before reading. JOBTYP and CTHM go back to 0 so that a value found afterwards comes from this
// read and not from an earlier row.
void setup(int ipat, const std::string& file, int ireso, int ixunit) {
  ti::FILERES(ipat) = file;
  tp::IRESO(ipat) = ireso;
  tp::IXUNIT(ipat) = ixunit;
  tp::JOBTYP(ipat) = 0;
  tp::CTHM(ipat) = 0.0f;
}

// The file mixes lower and upper case keywords, a leading blank and a comment line, none of which
// may disturb the reading. Its two closing width lines differ in every number, so a column filled
// from the wrong line shows.
TEST(Irf, ConstantWavelengthKeywordsAndTwoWidthLines) {
  pattern_scratch s("irf_cw");
  tp::NPHASE = 2;
  write_file("d1a.irf",
             "D1A resolution\n! comment\n  jobt xrc\nWAVE 1.5406 1.5444 0.5\nTHRG 10.0 0.05 120.0\nCTHM 0.8\n"
             "RKK 0.1\ngeom sync 0.95\nPROF 5 0.5 0.01 0.02\nASYM 0.02 0.03\n"
             "0.01 -0.02 0.03 0.004 0.005 0.006\n0.11 -0.12 0.13 0.014 0.015 0.016\n");
  // Kind 1 ends its section with U V W X Y Z lines; unit 0 goes with the constant-wavelength files
  // here and unit 1 with the time-of-flight ones.
  setup(1, "d1a.irf", 1, 0);
  ASSERT_TRUE(read(1)) << ti::file_error_mess;
  EXPECT_EQ(ir::instru, "D1A resolution");
  EXPECT_EQ(tp::JOBTYP(1), 2);
  EXPECT_FLOAT_EQ(tp::LAMDA(1, 1), 1.5406f);
  EXPECT_FLOAT_EQ(tp::LAMDA(2, 1), 1.5444f);
  EXPECT_FLOAT_EQ(tp::RATIO(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(tp::RATIO(2, 1), 0.5f);
  EXPECT_FLOAT_EQ(tp::THMIN(1), 10.0f);
  EXPECT_FLOAT_EQ(tp::STEP(1), 0.05f);
  EXPECT_FLOAT_EQ(tp::THMAX(1), 120.0f);
  EXPECT_FLOAT_EQ(tp::CTHM(1), 0.8f);
  EXPECT_EQ(tp::ILOR(1), 3);
  EXPECT_FLOAT_EQ(tp::RKK(1), 0.95f);  // the GEOM line's value after RKK's
  EXPECT_EQ(tp::NPROF(1), 5);
  // The three numbers after the profile number go to parameters 17, 15 and 16 in that order, not
  // in index order, and are copied to both phases. NPHASE must therefore be set before the read.
  for (int iph = 1; iph <= 2; ++iph) {
    EXPECT_FLOAT_EQ(tp::PAR(iph, 17, 1), 0.5f);
    EXPECT_FLOAT_EQ(tp::PAR(iph, 15, 1), 0.01f);
    EXPECT_FLOAT_EQ(tp::PAR(iph, 16, 1), 0.02f);
  }
  // The ASYM pair is kept in the first entry of the arrays that hold the last two columns of a
  // kind 8 table, with a point count of 1.
  EXPECT_FLOAT_EQ(ir::sl_ins(1, 1), 0.02f);
  EXPECT_FLOAT_EQ(ir::dl_ins(1, 1), 0.03f);
  EXPECT_EQ(ir::npoins(1), 1);
  // Each keyword met raises its flag for the pattern; the alpha-beta flag stays down because this
  // file has no such table.
  for (auto* f : {&ir::wavel_g, &ir::rkk_g, &ir::range_g, &ir::cthm_g, &ir::geom_g, &ir::asym_g}) EXPECT_TRUE((*f)(1));
  EXPECT_FALSE(ir::alfbet_g(1));
  EXPECT_FLOAT_EQ(ir::uins(1, 1), 0.01f);
  EXPECT_FLOAT_EQ(ir::vins(1, 1), -0.02f);
  EXPECT_FLOAT_EQ(ir::zins(1, 1), 0.006f);
  EXPECT_FLOAT_EQ(ir::uins(2, 1), 0.11f);
  EXPECT_FLOAT_EQ(ir::zins(2, 1), 0.016f);
  // Unit 13 has to be free again once the last pattern using the file has been read.
  EXPECT_FALSE(crystlib::units::is_connected(13));
}

// Each row gives one keyword word and the values it must leave. The neutron words neuc and neut
// also put the CTHM of 0.8 back to 0, although the CTHM line comes after JOBT; the X-ray words
// keep it.
TEST(Irf, JobTypeGeometryAndProfileWords) {
  struct row {
    const char* lines;
    int jobtyp, ilor;
    float cthm, alpsd;
  } rows[] = {
      {"JOBT xrc\nCTHM 0.8\n", 2, 0, 0.8f, 0.0f},  {"JOBT XR\nCTHM 0.8\n", 0, 0, 0.8f, 0.0f},
      {"JOBT neuc\nCTHM 0.8\n", 3, 0, 0.0f, 0.0f}, {"JOBT neut\nCTHM 0.8\n", 1, 0, 0.0f, 0.0f},
      {"GEOM psd 12.5\n", 0, 1, 0.0f, 12.5f},      {"GEOM TRMB\n", 0, 2, 0.0f, 0.0f},
      {"GEOM trmf\n", 0, 4, 0.0f, 0.0f},           {"GEOM DEBYE\n", 0, 0, 0.0f, 0.0f},
  };
  for (const auto& rw : rows) {
    pattern_scratch s("irf_words");
    write_file("a.irf", std::string("title\n") + rw.lines + "1 2 3 4 5 6\n");
    setup(1, "a.irf", 1, 0);
    // 7 is none of the expected geometry codes, so a GEOM word that was ignored is caught even for
    // DEBYE, whose code is 0.
    tp::ILOR(1) = 7;
    tp::ALPSD(1) = 0.0f;
    ASSERT_TRUE(read(1)) << rw.lines;
    EXPECT_EQ(tp::JOBTYP(1), rw.jobtyp) << rw.lines;
    // The ilor column means nothing in the JOBT rows: without a GEOM line the seeded 7 is not
    // compared.
    if (std::string(rw.lines).rfind("GEOM", 0) == 0) {
      EXPECT_EQ(tp::ILOR(1), rw.ilor) << rw.lines;
    }
    EXPECT_FLOAT_EQ(tp::CTHM(1), rw.cthm) << rw.lines;
    EXPECT_FLOAT_EQ(tp::ALPSD(1), rw.alpsd) << rw.lines;
    // One width line before the end of the file: the second column copies it.
    EXPECT_FLOAT_EQ(ir::uins(2, 1), 1.0f);
    EXPECT_FLOAT_EQ(ir::zins(2, 1), 6.0f);
  }
  {
    pattern_scratch s("irf_prof7");
    tp::NPHASE = 1;
    // Seeds for a profile 7 line: the shape number is taken, but the numbers after it must not
    // reach the phase parameters, which keep 9. With PROF 5 the same numbers are stored.
    tp::PAR(1, 15, 1) = tp::PAR(1, 16, 1) = tp::PAR(1, 17, 1) = 9.0f;
    write_file("a.irf", "title\nPROF 7 0.5 0.01 0.02\n1 2 3 4 5 6\n");
    setup(1, "a.irf", 1, 0);
    ASSERT_TRUE(read(1));
    EXPECT_EQ(tp::NPROF(1), 7);
    EXPECT_FLOAT_EQ(tp::PAR(1, 15, 1), 9.0f);
    EXPECT_FLOAT_EQ(tp::PAR(1, 17, 1), 9.0f);
  }
}

// The title is read once, at the head of the file, and pattern 2 carries on where pattern 1
// stopped. The reads must therefore run in pattern order.
TEST(Irf, PatternsSharingAFileReadConsecutiveSections) {
  pattern_scratch s("irf_shared", 3);
  // Pattern 1 has one width line: the next line starts pattern 2's section.
  write_file("a.irf", "shared title\nWAVE 1.1 1.1 0.0\n1 1 1 1 1 1\nWAVE 2.2 2.2 0.0\n2 2 2 2 2 2\n3 3 3 3 3 3\n");
  write_file("b.irf", "own title\nWAVE 3.3 3.3 0.0\n4 4 4 4 4 4\n");
  // All three names are set before the first read, because whether the file stays open after a
  // pattern depends on the next pattern naming it too.
  setup(1, "a.irf", 1, 0);
  setup(2, "a.irf", 1, 0);
  setup(3, "b.irf", 1, 0);
  ASSERT_TRUE(read(1)) << ti::file_error_mess;
  // Still connected here, since pattern 2 needs the rest of a.irf; closed after pattern 2, since
  // pattern 3 names another file.
  EXPECT_TRUE(crystlib::units::is_connected(13));
  ASSERT_TRUE(read(2)) << ti::file_error_mess;
  EXPECT_FALSE(crystlib::units::is_connected(13));
  ASSERT_TRUE(read(3)) << ti::file_error_mess;
  EXPECT_FLOAT_EQ(tp::LAMDA(1, 1), 1.1f);
  // The WAVE line after the single width line ends pattern 1's widths, so column 2 copies column
  // 1. Pattern 2 has two width lines and gets 2 and 3.
  EXPECT_FLOAT_EQ(ir::uins(2, 1), 1.0f);
  EXPECT_FLOAT_EQ(tp::LAMDA(1, 2), 2.2f);
  EXPECT_FLOAT_EQ(ir::uins(1, 2), 2.0f);
  EXPECT_FLOAT_EQ(ir::uins(2, 2), 3.0f);
  EXPECT_FLOAT_EQ(tp::LAMDA(1, 3), 3.3f);
  EXPECT_EQ(ir::instru, "own title");
}

// The third table point is split over two lines, 2.0 0.4 and then 0.04, and must still be read as
// one point of three numbers.
TEST(Irf, TimeOfFlightKeywordsAndTheAlphaBetaTable) {
  pattern_scratch s("irf_tof");
  write_file("tof.irf",
             "GEM bank 1\n! tof\nJOBT TOFC\nNPROF 13\nD2TOF 7476.0 -2.5 1.5\nTOFRG 2000.0 5.0 18000.0\n"
             "D2TOT 1 2 3 4\nTWOTH 154.4\nSIGMA 10 20 30\nGAMMA 1 2 3\nALFBE 0.1 0.2 0.3 0.4\nALFBT 1.1 1.2 1.3 1.4\n"
             "LISTALFBET 3\n 0.5 0.1 0.01\n 1.0 0.2 0.02\n 2.0 0.4\n 0.04\nEND\n");
  setup(1, "tof.irf", 5, 1);
  ASSERT_TRUE(read(1)) << ti::file_error_mess;
  EXPECT_EQ(tp::JOBTYP(1), -3);
  EXPECT_EQ(tp::NPROF(1), 13);
  EXPECT_FLOAT_EQ(tp::DTT1_i(1), 7476.0f);
  EXPECT_FLOAT_EQ(tp::DTT2_i(1), -2.5f);
  EXPECT_FLOAT_EQ(tp::zero_i(1), 1.5f);
  EXPECT_FLOAT_EQ(tp::LOW_Range(1), 2000.0f);
  EXPECT_FLOAT_EQ(tp::HIGH_Range(1), 18000.0f);
  EXPECT_FLOAT_EQ(tp::STEP(1), 5.0f);
  // The fourth number of the D2TOT line.
  EXPECT_FLOAT_EQ(tp::wcross_i(1), 4.0f);
  EXPECT_FLOAT_EQ(tp::TOFTET_i(1), 154.4f);
  // SIGMA lists its terms from the highest order down, sig2 sig1 sig0, so 10 20 30 gives sig0 =
  // 30. GAMMA runs the same way, so its first number is gamma2.
  EXPECT_FLOAT_EQ(tp::sig0_i(1), 30.0f);
  EXPECT_FLOAT_EQ(tp::gamma2_i(1), 1.0f);
  EXPECT_FLOAT_EQ(tp::beta1_i(1), 0.4f);
  EXPECT_FLOAT_EQ(tp::alfa0t_i(1), 1.1f);
  EXPECT_TRUE(ir::alfbet_g(1));
  EXPECT_TRUE(ir::range_g(1));
  ASSERT_EQ(ir::npoins(1), 3);
  EXPECT_FLOAT_EQ(ir::tins(3, 1), 2.0f);
  EXPECT_FLOAT_EQ(ir::cins(3, 1), 0.04f);

  // The listing zeroes the analytic alpha-beta terms when a table is given.
  ir::write_irf_info(1);
  EXPECT_FLOAT_EQ(tp::alfa0_i(1), 0.0f);
  EXPECT_FLOAT_EQ(tp::beta1_i(1), 0.0f);
  auto l = s.listing();
  EXPECT_TRUE(has_line(l, " => The resolution function is IRESOL:   5 for profile function #  13"));
  EXPECT_TRUE(has_line(l, "      Alpha0_i       Beta0_i       Alpha1_i      Kappa_i"));
  EXPECT_TRUE(has_line(l, "            1.00000        0.200000        0.020000"));
  EXPECT_TRUE(has_line(l, "  The instrumental coefficients: Alfa0_i, Beta0_i, Alfa1_i & Beta1_i have been put to zero! "));
  EXPECT_TRUE(has_line(l, "  => Time of flight limited to the range: [     2000.00 ,     18000.00] microseconds"));

  // Two numbers on D2TOF leave zero_i; kind 6 takes the peak shape 10.
  pattern_scratch s2("irf_tof2");
  write_file("t2.irf", "t\nJOBT tof\nD2TOF 100 2\nSIGMA 0 1 0\nTWOTH 90.0\nEND\n");
  setup(1, "t2.irf", 5, 1);
  // A value the file does not contain: if the missing third number were taken as 0, the -7 would
  // be lost.
  tp::zero_i(1) = -7.0f;
  ASSERT_TRUE(read(1));
  EXPECT_EQ(tp::JOBTYP(1), -1);
  EXPECT_FLOAT_EQ(tp::DTT2_i(1), 2.0f);
  EXPECT_FLOAT_EQ(tp::zero_i(1), -7.0f);
  setup(1, "t2.irf", 6, 1);
  // Cleared so that the 10 found below can only come from the read, as this file has no NPROF
  // line.
  tp::NPROF(1) = 0;
  ASSERT_TRUE(read(1));
  EXPECT_EQ(tp::NPROF(1), 10);
}

// The D2TOF line of kind 5 gives the zero as its third number whatever
// separates the numbers; two numbers, or a remark after the three, leave it.
TEST(Irf, D2tofZeroWithTheSeparatorsOfTheLine) {
  // The expected zero is either the line's third number, 4, or the -7 seeded before the read.
  // Trailing blanks and tabs do not count as a remark, and both D and E exponents are accepted.
  struct row {
    const char* what;
    const char* line;
    float dtt1, dtt2, zero;
  } rows[] = {
      {"blanks", "D2TOF 7000.0 -2.0 4.0", 7000.0f, -2.0f, 4.0f},
      {"tabs", "D2TOF\t7000.0\t-2.0\t4.0", 7000.0f, -2.0f, 4.0f},
      {"blanks and tabs", "D2TOF 7000.0 \t -2.0\t 4.0 \t", 7000.0f, -2.0f, 4.0f},
      {"exponents", "D2TOF 7.0E+03 -2.0D+00 4.0e0", 7000.0f, -2.0f, 4.0f},
      {"two numbers after a tab", "D2TOF\t7000.0\t-2.0", 7000.0f, -2.0f, -7.0f},
      {"a remark after the three", "D2TOF 7000.0 -2.0 4.0 bank", 7000.0f, -2.0f, -7.0f},
  };
  for (const row& rw : rows) {
    SCOPED_TRACE(rw.what);
    pattern_scratch s("irf_d2tof");
    // The SIGMA and TWOTH lines are needed even though nothing checks them: kind 5 refuses a file
    // without either.
    write_file("z.irf", std::string("t\nJOBT tof\n") + rw.line + "\nSIGMA 0 1 0\nTWOTH 90.0\nEND\n");
    setup(1, "z.irf", 5, 1);
    tp::zero_i(1) = -7.0f;
    ASSERT_TRUE(read(1)) << ti::file_error_mess;
    EXPECT_FLOAT_EQ(tp::DTT1_i(1), rw.dtt1);
    EXPECT_FLOAT_EQ(tp::DTT2_i(1), rw.dtt2);
    EXPECT_FLOAT_EQ(tp::zero_i(1), rw.zero);
  }
}

// Kind 4 has three columns a point and kind 8 five, the last two being the asymmetry terms. The
// count line follows the title, after any comment and keyword lines.
TEST(Irf, TabulatedWidthsOfKinds4And8) {
  pattern_scratch s("irf_table");
  write_file("t4.irf", "table\n! widths\nWAVE 1.54 1.54 0.0\n3\n10 0.1 0.01\n20 0.3 0.03\n30 0.5 0.05\n");
  setup(1, "t4.irf", 4, 0);
  ASSERT_TRUE(read(1)) << ti::file_error_mess;
  EXPECT_TRUE(ir::wavel_g(1));
  ASSERT_EQ(ir::npoins(1), 3);
  EXPECT_FLOAT_EQ(ir::gins(2, 1), 0.3f);
  write_file("t8.irf", "table\n2\n10 0.1 0.01 0.5 0.6\n20 0.3 0.03 0.7 0.8\n");
  setup(1, "t8.irf", 8, 0);
  ASSERT_TRUE(read(1)) << ti::file_error_mess;
  EXPECT_FLOAT_EQ(ir::dl_ins(2, 1), 0.8f);
  ir::write_irf_info(1);
  EXPECT_TRUE(has_line(s.listing(), "     20.0000      0.300000      0.030000      0.700000      0.800000"));
}

TEST(Irf, RefusalsNameTheFileAndTheLine) {
  std::string long_table = "t\n101\n";
  // All 101 points are present, so the refusal is due to the count alone and not to a table that
  // ends early.
  for (int i = 0; i < 101; ++i) long_table += std::to_string(i) + " 0.1 0.1\n";
  // The line number in a message counts every line from the title as 1, comments and blanks
  // included. When a required line is absent, it is the last line read: 7, the END line, in the
  // row without SIGMA.
  struct row {
    const char* what;
    std::string text;
    int ireso, ixunit;
    const char* message;
  } rows[] = {
      {"table over 100 points", long_table, 4, 0, "line 2: a table of 101 points (from 1 to 100)"},
      {"table shorter than its count", "t\n3\n10 0.1 0.01\n20 0.3\n", 4, 0, "line 4: the table ends before its 3 points"},
      {"count not a number", "t\nthree\n", 4, 0, "line 2: the number of points of the table is not an integer"},
      {"no count", "t\n! only a comment\n", 8, 0, "the number of points of the table is missing"},
      {"width line of five numbers", "t\nWAVE 1 1 0\n1 2 3 4 5\n", 1, 0, "line 3: the width line must hold six numbers"},
      {"blank line before the widths", "t\n\n1 2 3 4 5 6\n", 1, 0, "line 2: the width line"},
      {"alpha-beta table over 100", "t\nLISTALFBET 200\n", 5, 1, "a table of 200 points"},
      // Mutations of the time-of-flight job's bank.irf and of a
      // constant-wavelength file.
      {"empty file", "", 1, 0, "line 0: the file is empty"},
      {"title only", "t\n", 1, 0, "line 1: the file ends before its U V W X Y Z line"},
      {"keywords but no widths", "t\nWAVE 1.54 1.54 0.5\nTHRG 10 0.02 100\n", 1, 0,
       "line 3: the file ends before its U V W X Y Z line"},
      {"NaN in the widths", "t\n0.1 -0.1 nan 0 0 0\n", 1, 0, "line 2: the width line must hold six numbers"},
      {"width beyond single precision", "t\n0.1 -0.1 1e39 0 0 0\n", 1, 0, "line 2: the width line"},
      {"SIGMA line deleted", "t\nNPROF 9\nTOFRG 4500.0 4.0 18000.0\nD2TOF 7000.0 -2.0 4.0\nTWOTH 145.0\n"
       "GAMMA 0.0 3.0 0.0\nEND\n", 5, 1, "line 7: the SIGMA line (sig2, sig1, sig0) is missing"},
      {"SIGMA cut", "t\nSIGMA 0.0 40.0\nEND\n", 5, 1, "line 2: the SIGMA line must hold 3 finite numbers"},
      {"TWOTH Inf", "t\nTWOTH inf\nSIGMA 0 1 0\n", 5, 1, "line 2: the TWOTH line must hold one finite number"},
      // Kinds 5 and 6 set the bank angle from the file: it must be there.
      {"TWOTH line deleted", "t\nNPROF 9\nTOFRG 4500.0 4.0 18000.0\nD2TOF 7000.0 -2.0 4.0\nSIGMA 0 1 0\nEND\n", 5, 1,
       "line 6: the TWOTH line (2-theta of the detector bank) is missing"},
      {"TWOTH missing, kind 6", "t\nD2TOF 7000.0\nSIGMA 0 1 0\n", 6, 1, "the TWOTH line (2-theta of the detector bank)"},
      {"TOFRG with a NaN", "t\nTOFRG 4500.0 NaN 18000.0\n", 5, 1, "line 2: the TOFRG line must hold 3 finite numbers"},
      {"GAMMA 1d300", "t\nSIGMA 0 1 0\nGAMMA 0.0 1d300 0.0\n", 5, 1, "line 3: the GAMMA line"},
      // A profile number outside the shape table, on either line that sets it.
      {"NPROF 14", "t\nNPROF 14\nSIGMA 0 1 0\n", 5, 1, "line 2: unknown peak shape (Npr) 14; known shapes: 0 to 13"},
      {"PROF -1", "t\nPROF -1 0.1 0.0 0.0\n0.1 -0.1 0.01 0 0 0\n", 1, 0,
       "line 2: unknown peak shape (Npr) -1; known shapes: 0 to 13"},
  };
  for (const auto& rw : rows) {
    pattern_scratch s("irf_err");
    write_file("bad.irf", rw.text);
    setup(1, "bad.irf", rw.ireso, rw.ixunit);
    EXPECT_FALSE(read(1)) << rw.what;
    EXPECT_NE(ti::file_error_mess.find("resolution file bad.irf"), std::string::npos) << ti::file_error_mess;
    EXPECT_NE(ti::file_error_mess.find(rw.message), std::string::npos) << rw.what << ": " << ti::file_error_mess;
    // A refusal must close the file as well, or the unit would still be connected when the next
    // row is read.
    EXPECT_FALSE(crystlib::units::is_connected(13)) << rw.what;
  }
  {
    pattern_scratch s("irf_missing");
    setup(1, "nowhere.irf", 1, 0);
    EXPECT_FALSE(read(1));
    EXPECT_EQ(ti::file_error_mess, "Error opening Instrumental Resolution File: nowhere.irf, pattern  1");
    // The flag is cleared by hand because read_irf is called directly: the helper setup would
    // write array entries for pattern 51, beyond the 50 allowed.
    ti::file_error = false;
    ir::read_irf(51);
    EXPECT_TRUE(ti::file_error);
    EXPECT_EQ(ti::file_error_mess, "The external instrumental function can be given only for  50 patterns!");
  }
}

// Without a separator, runs of blanks divide the items and blanks at the ends add none. With a
// comma, the empty item in a,b,,c is not counted, which gives 3.
TEST(Irf, ItemsOfAText) {
  struct row {
    const char* text;
    std::optional<char> sep;
    int n;
  } rows[] = {{"  one   two three   ", std::nullopt, 3}, {"     ", std::nullopt, 0}, {"", std::nullopt, 0},
              {"a,b,,c", ',', 3},                       {"word", std::nullopt, 1}};
  for (const auto& rw : rows) EXPECT_EQ(ir::num_items(rw.text, rw.sep, 40), rw.n) << "[" << rw.text << "]";
}

// ---------------------------------------------------------------- widths of reflections

void widths(int ipat, int kind, std::vector<float> col1, std::vector<float> col2) {
  // Stores the six coefficients U to Z for both wavelengths without a file. Each vector must hold
  // at least six values, as no size is checked.
  tp::IRESO(ipat) = kind;
  for (int c = 1; c <= 2; ++c) {
    const auto& v = c == 1 ? col1 : col2;
    ir::uins(c, ipat) = v[0];
    ir::vins(c, ipat) = v[1];
    ir::wins(c, ipat) = v[2];
    ir::xins(c, ipat) = v[3];
    ir::yins(c, ipat) = v[4];
    ir::zins(c, ipat) = v[5];
  }
  // Lowered on every call, so a test that wants the asymmetry terms must raise it after calling
  // this.
  ir::asym_g(ipat) = false;
}

TEST(IrfApply, AnalyticWidthsByKind) {
  model_guard m;
  // t is 2theta in degrees and th is theta in radians. Kinds 2 and 3 use t itself in some
  // polynomials: with kind 3, 1e-4 * 1600 + 2e-3 * 40 + 0.3 = 0.54 for GGI.
  const float t = 40.0f, th = 20.0f * 3.14159265f / 180.0f;
  const float tan1 = std::tan(th), tan2 = tan1 * tan1, costh = std::cos(th);
  struct row {
    int kind;
    std::vector<float> c;
    float ggi, cci;
  } rows[] = {
      {1, {0, 0, 0.01f, 0, 0, 0}, 0.01f, 0.0f},
      {1, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}, 0.1f * tan2 + 0.2f * tan1 + 0.3f, 0.4f * tan1 + 0.5f / costh + 0.6f},
      {2, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}, 0.1f * tan2 + 0.2f * tan1 + 0.3f, 0.4f * t * t + 0.5f * t + 0.6f},
      {3, {1e-4f, 2e-3f, 0.3f, 4e-5f, 5e-4f, 0.6f}, 1e-4f * t * t + 2e-3f * t + 0.3f, 4e-5f * t * t + 5e-4f * t + 0.6f},
  };
  for (const auto& rw : rows) {
    // The 9s in the second column would give quite different widths if the first wavelength picked
    // the wrong column.
    widths(1, rw.kind, rw.c, {9, 9, 9, 9, 9, 9});
    // The squared tangent is passed before the tangent; swapping the two would still compile.
    ir::apply_irf_cw(1, 1, 3, t, tan2, tan1, costh);
    EXPECT_FLOAT_EQ(tp::GGI(3, 1), rw.ggi) << rw.kind;
    EXPECT_FLOAT_EQ(tp::CCI(3, 1), rw.cci) << rw.kind;
  }
  // The second wavelength takes the second column; an ASYM line gives the
  // asymmetry terms.
  widths(1, 1, {0, 0, 0.01f, 0, 0, 0}, {0, 0, 0.02f, 0, 0, 0.5f});
  ir::asym_g(1) = true;
  // The asymmetry pair has no column per wavelength: the second wavelength reads entry 1 too.
  ir::sl_ins(1, 1) = 0.03f;
  ir::dl_ins(1, 1) = 0.04f;
  ir::apply_irf_cw(1, 2, 4, t, tan2, tan1, costh);
  EXPECT_FLOAT_EQ(tp::GGI(4, 1), 0.02f);
  EXPECT_FLOAT_EQ(tp::CCI(4, 1), 0.5f);
  EXPECT_FLOAT_EQ(tp::SL_I(4, 1), 0.03f);
  EXPECT_FLOAT_EQ(tp::DL_I(4, 1), 0.04f);
  // Kind -1: a pseudo-Voigt of width H and mixing X + Y*2theta split into
  // its Gaussian and Lorentzian widths.
  widths(1, -1, {0.01f, -0.02f, 0.03f, 0.2f, 0.001f, 0}, {0, 0, 0, 0, 0, 0});
  ir::apply_irf_cw(1, 1, 5, t, tan2, tan1, costh);
  float hg = 0, hl = 0;
  // Here H squared is about 0.0013 - 0.0073 + 0.03 = 0.0240, so H is about 0.155, and the mixing
  // is 0.2 + 0.001 * 40 = 0.24. GGI takes the Gaussian width squared, CCI the Lorentzian width as
  // it is.
  engine::pseudo_voigt_mod::keijser(std::sqrt(0.01f * tan2 - 0.02f * tan1 + 0.03f), 0.2f + 0.001f * t, hg, hl);
  EXPECT_FLOAT_EQ(tp::GGI(5, 1), hg * hg);
  EXPECT_FLOAT_EQ(tp::CCI(5, 1), hl);
  // Kinds without widths leave the reflection as it was.
  for (int kind : {0, 5, 6, 7}) {
    // The coefficients are all 1, so any kind that did compute widths would replace these 7s.
    tp::GGI(6, 1) = tp::CCI(6, 1) = 7.0f;
    widths(1, kind, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1});
    ir::apply_irf_cw(1, 1, 6, t, tan2, tan1, costh);
    EXPECT_FLOAT_EQ(tp::GGI(6, 1), 7.0f) << kind;
    EXPECT_FLOAT_EQ(tp::CCI(6, 1), 7.0f) << kind;
  }
}

void table(int ipat, std::vector<std::vector<float>> rows) {
  // Fills the arrays a table read from a file would fill, converting the 0-based rows to 1-based
  // points. Rows of three values get zero asymmetry terms.
  ir::npoins(ipat) = static_cast<int>(rows.size());
  for (int i = 1; i <= ir::npoins(ipat); ++i) {
    const auto& r = rows[static_cast<std::size_t>(i - 1)];
    ir::tins(i, ipat) = r[0];
    ir::gins(i, ipat) = r[1];
    ir::cins(i, ipat) = r[2];
    ir::sl_ins(i, ipat) = r.size() > 3 ? r[3] : 0.0f;
    ir::dl_ins(i, ipat) = r.size() > 4 ? r[4] : 0.0f;
  }
}

// At 15 the width is halfway between 0.1 and 0.3, so GGI = 0.2 * 0.2 = 0.04; interpolating the
// squares would give 0.05. Angles outside the table, 5 and 45, take the nearest end point.
TEST(IrfApply, TablesInterpolateTheWidthThenSquareIt) {
  model_guard m;
  table(1, {{10, 0.1f, 0.01f, 0.5f, 0.6f}, {20, 0.3f, 0.03f, 0.7f, 0.8f}, {30, 0.5f, 0.05f, 0.9f, 1.0f}});
  struct row {
    int kind;
    float t, g, c, sl;
  } rows[] = {
      {4, 5.0f, 0.1f, 0.01f, -1}, {4, 15.0f, 0.2f, 0.02f, -1}, {4, 30.0f, 0.5f, 0.05f, -1},
      {4, 45.0f, 0.5f, 0.05f, -1}, {8, 25.0f, 0.4f, 0.04f, 0.8f}, {8, 10.0f, 0.1f, 0.01f, 0.5f},
  };
  for (const auto& rw : rows) {
    tp::IRESO(1) = rw.kind;
    // Kind 4 must leave this -1 alone, which is why its rows expect -1; kind 8 replaces it, at 25
    // by the mean of 0.7 and 0.9.
    tp::SL_I(2, 1) = -1.0f;
    ir::apply_irf_cw(1, 1, 2, rw.t, 0, 0, 1);
    EXPECT_FLOAT_EQ(tp::GGI(2, 1), rw.g * rw.g) << rw.kind << " " << rw.t;
    EXPECT_FLOAT_EQ(tp::CCI(2, 1), rw.c) << rw.kind << " " << rw.t;
    EXPECT_FLOAT_EQ(tp::SL_I(2, 1), rw.sl) << rw.kind << " " << rw.t;
  }
  // Time of flight: alpha and beta in d, not squared; one point serves all.
  table(1, {{0.5f, 0.1f, 0.01f}, {1.5f, 0.3f, 0.03f}});
  // d = 1.0 lies midway between the two points, so the plain means 0.2 and 0.02 are expected.
  ir::apply_irf_tof(1, 2, 1.0f);
  EXPECT_FLOAT_EQ(tp::GGI(2, 1), 0.2f);
  EXPECT_FLOAT_EQ(tp::CCI(2, 1), 0.02f);
  table(1, {{0.5f, 0.1f, 0.01f}});
  // 3.0 is far from the only point, 0.5, and there is no second point to interpolate with: its
  // values are used as they are.
  ir::apply_irf_tof(1, 2, 3.0f);
  EXPECT_FLOAT_EQ(tp::GGI(2, 1), 0.1f);
  EXPECT_FLOAT_EQ(tp::CCI(2, 1), 0.01f);
}

}  // namespace
