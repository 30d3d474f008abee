// The supercell input file: the conversion of the observations, the optional
// records of the commensurate case, the records of the incommensurate case,
// the errors that stop the program, and the echo written into the result file.
#include <cmath>

#include "crystlib/program_stop.h"
#include "supercell_support.h"

using namespace supercell_test;

namespace {

std::vector<std::string> header(const std::string& rec2, const std::string& cell = "4 4 4 90 90 90 1.5406") {
  return {"! a title that begins with a comment sign", "! Nobser  TOL ...", rec2, "! cell", cell};
}

// The first list is taken by value, so the caller's list stays as it was and calls can be nested
// to add one record after another.
std::vector<std::string> cat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

TEST_F(SupercellTest, ObservationsBecomePositionsAndTolerancesInS) {
  start();
  // Record 2 holds NOBS, the tolerance, Nsol, Idat, Ind and Kvt. Here Idat = 1 says that the
  // positions are 2theta in degrees, and Kvt = 0 selects the commensurate case, whose next record
  // is IaMax, IbMax and IcMax.
  sv::input_data(cat(header("1 0.05 3 1 3 0"), {"! 2*theta", "  30.0", "3 3 3"}));
  EXPECT_EQ(sv::sv.title, "! a title that begins with a comment sign");
  // S = 2 sin(theta) / lambda, so 2theta = 30 gives 2 x 0.258819 / 1.5406 = 0.33600.
  EXPECT_NEAR(sv::sv.Sobs(1), 0.33600, 5e-6);
  // The tolerance in 2theta goes through the derivative of S: cos(15) / 1.5406 x 0.05 x pi / 180 =
  // 0.00054714. It thus depends on the position, unlike a tolerance given in 1/d.
  EXPECT_NEAR(sv::sv.dSobs(1), 0.00054714, 5e-9);
  EXPECT_FLOAT_EQ(sv::sv.TTobs(1), 30.0f);
  // With one observation the expected R-factor is its relative tolerance in percent, 100 x
  // 0.00054714 / 0.33600 = 0.1628.
  EXPECT_NEAR(sv::sv.Rexp, 100.0f * 0.00054714f / 0.33600f, 1e-4);
  EXPECT_EQ(sv::sv.NTRIALS, 1);  // records 6 and 7 absent

  // d* input: the tolerance is that of every observation; smax is the
  // largest S + 10 dS.
  start();
  sv::input_data(cat(header("2 0.002 3 2 3 0"), {"0.2", "! between observations", "0.3", "1 1 1"}));
  EXPECT_FLOAT_EQ(sv::sv.dSobs(1), 0.002f);
  EXPECT_FLOAT_EQ(sv::sv.dSobs(2), 0.002f);
  // The second observation sets the limit: 0.3 + 10 x 0.002 = 0.32.
  EXPECT_NEAR(sv::sv.smax, 0.32, 1e-6);
  // The position in 1/d is turned back into 2theta: asin(1.5406 x 0.3 / 2) is 13.36 degrees, so
  // 2theta is 26.72, the value echoed in the last line checked here.
  EXPECT_NEAR(sv::sv.TTobs(2), 2.0 * std::asin(1.5406 * 0.3 / 2.0) * 180.0 / M_PI, 1e-4);
  EXPECT_TRUE(contains(sv::sv.out_lines, " => Tolerance in 1/d=2sin(theta)/Lambda (1/angstroms):0.002000"));
  EXPECT_TRUE(contains(sv::sv.out_lines, "      26.72     0.3000     0.0020    2"));
}

TEST_F(SupercellTest, OptionalRecordsOfTheCommensurateCase) {
  struct row {
    // The records that follow the single observation: the multiples of the cell, then, if present,
    // record 6 with the number of trials and record 7 with the ranges of the cell parameters.
    std::vector<std::string> tail;
    int ntrials;
    // Whether record 7 was read, so that cell_min and cell_max are filled.
    bool bounds;
  };
  // More than one trial needs both records: "10 7" without record 7 falls back to 1 trial, and so
  // does an unreadable record 6 although the limits of record 7 are then still set.
  const row rows[] = {
      {{"2 2 2"}, 1, false},
      {{"2 2 2", "10 7"}, 1, false},                        // record 7 missing: the cell as read
      {{"2 2 2", "10 7", "0.1 0.2 0.3 1 2 3"}, 10, true},
      {{"2 2 2", "ten seven", "0.1 0.2 0.3 1 2 3"}, 1, true},  // record 6 unreadable, record 7 still read
  };
  for (const row& r : rows) {
    start();
    sv::input_data(cat(cat(header("1 0.05 3 1 3 0"), {"30"}), r.tail));
    EXPECT_EQ(sv::sv.NTRIALS, r.ntrials) << r.tail.size();
    EXPECT_EQ(sv::sv.IaMax, 2);
    if (r.bounds) {
      // Record 7 gives half-widths around the cell of header(): 4 - 0.1 = 3.9 for a, 4 + 0.3 = 4.3
      // for c and 90 + 3 = 93 for gamma.
      EXPECT_FLOAT_EQ(sv::sv.cell_min(1), 3.9f);
      EXPECT_FLOAT_EQ(sv::sv.cell_max(3), 4.3f);
      EXPECT_FLOAT_EQ(sv::sv.cell_max(6), 93.0f);
    } else {
      // Without record 7 no limits are worked out. A half-width of zero would have given 4 here,
      // not 0.
      EXPECT_FLOAT_EQ(sv::sv.cell_max(1), 0.0f);
    }
  }
}

TEST_F(SupercellTest, RecordsOfThePropagationVectorSearch) {
  // ICOND = 0: no ranges nor divisions, the next record is R_admis.
  start();
  // Kvt = 1 selects the search for a propagation vector. After the observation come lattice and
  // harmonic index, then eight condition flags. The last flag decides whether the ranges and the
  // divisions follow; here it is 0, so "4.5" is taken as R_admis.
  sv::input_data(cat(header("1 0.05 3 1 1 1"), {"30", "3 2", "1 0 1 0 0 0 0 0", "4.5"}));
  EXPECT_EQ(sv::sv.ILAT, 3);
  EXPECT_EQ(sv::sv.N_harmonic, 2);
  EXPECT_EQ(sv::sv.IAXE, 1);
  EXPECT_EQ(sv::sv.IZ0, 1);
  EXPECT_FLOAT_EQ(sv::sv.R_admis, 4.5f);
  // No range record was given, so this limit is a default, and the echo leaves out the lines on
  // the search limits.
  EXPECT_FLOAT_EQ(sv::sv.Kxmax, 1.0f);
  const auto& out = sv::sv.out_lines;
  EXPECT_TRUE(contains(out, " => Lattice =  3 => Harmonic index =  2"));
  EXPECT_TRUE(contains(out, " => F-Centered lattice"));
  EXPECT_TRUE(contains(out, " => Propagation vector : // A*"));
  EXPECT_TRUE(contains(out, " => Propagation vector : Component Z zero "));
  EXPECT_FALSE(contains(out, " => Propagation vector to be searched between:"));

  start();
  // The last flag is now 1, so two more records come before R-max: the limits as min and max pairs
  // for x, y and z, then the divisions along each axis. The second flag ties the components X and
  // Y together.
  sv::input_data(cat(header("1 0.05 3 1 1 1"), {"30", "1 0", "0 1 0 0 0 0 0 1", "0 0.5 0 0.5 0 0", "10 10 0", "2"}));
  EXPECT_EQ(sv::sv.N_div_a, 10);
  EXPECT_FLOAT_EQ(sv::sv.Kymax, 0.5f);
  EXPECT_TRUE(contains(sv::sv.out_lines, "     (Kymin, Kymax) =  (  0.0000  0.5000)"));
  EXPECT_TRUE(contains(sv::sv.out_lines, " => Propagation vector : Components X & Y equal"));
}

TEST_F(SupercellTest, InputErrorsShowTheirMessageAndStop) {
  std::vector<std::string> forty;
  for (int i = 0; i < 40; ++i) forty.push_back(std::to_string(10 + i));
  // Each names the file and the line it refuses, quoted, or the line after
  // which the file ends (the texts alone did not say where).
  struct row {
    std::vector<std::string> lines;
    const char* message;  // nullptr: accepted
  };
  // The rows cut or spoil the input one record further on each time, in the order of reading. A
  // missing record is reported with the last line that exists; a record that is present but wrong
  // is reported with its own line and, unless it is blank, its text.
  const row rows[] = {
      {{}, " => t.sat: Error reading the title of the input file: the file is empty"},
      {{"title"}, " => t.sat: Error reading NOBS, Nsol, Idat, Ind & Kvt: the file ends after line 1"},
      {{"title", ""}, " => t.sat, line 2: Error reading NOBS, Nsol, Idat, Ind & Kvt"},  // a blank line is a record
      {{"title", "1 0.05 x 1 3 0"}, " => t.sat, line 2: Error reading NOBS, Nsol, Idat, Ind & Kvt: \"1 0.05 x 1 3 0\""},
      {header("41 0.05 3 1 3 0"), " => t.sat, line 3: Too many lines!, the maximum is: 40: \"41 0.05 3 1 3 0\""},
      {cat(cat(header("40 0.05 3 1 3 0"), forty), {"1 1 1"}), nullptr},
      {header("0 0.05 3 1 3 0"), " => t.sat, line 3: The number of observations must be at least 1: \"0 0.05 3 1 3 0\""},
      {header("1 0.05 3 3 3 0"),
       " => t.sat, line 3: Invalid Idat parameter: 1 for 2theta, 2 for 1/d!: \"1 0.05 3 3 3 0\""},
      {{"title", "1 0.05 3 1 3 0"}, " => t.sat: Error reading cell parameters & Wavelength: the file ends after line 2"},
      {cat(header("2 0.05 3 1 3 0"), {"30"}),
       " => t.sat: Error reading list of input data (2theta/ d*): the file ends after line 6"},
      {cat(header("2 0.05 3 1 3 0"), {"30", "3O"}),
       " => t.sat, line 7: Error reading list of input data (2theta/ d*): \"3O\""},
      {cat(header("1 0.05 3 1 3 0"), {"30"}), " => t.sat: Error reading IaMax, IbMax & IcMax: the file ends after line 6"},
      {cat(header("1 0.05 3 1 3 1"), {"30"}),
       " => t.sat: Error reading lattice and harmonic index: the file ends after line 6"},
      {cat(header("1 0.05 3 1 3 1"), {"30", "1 0"}),
       " => t.sat: Error reading conditions on k-vector search: the file ends after line 7"},
      {cat(header("1 0.05 3 1 3 1"), {"30", "1 0", "0 0 0 0 0 0 0 1"}),
       " => t.sat: Error reading k-vector ranges: the file ends after line 8"},
      {cat(header("1 0.05 3 1 3 1"), {"30", "1 0", "0 0 0 0 0 0 0 1", "0 1 0 1 0 1"}),
       " => t.sat: Error reading number of divisions of k-vector ranges: the file ends after line 9"},
      {cat(header("1 0.05 3 1 3 1"), {"30", "1 0", "0 0 0 0 0 0 0 0"}),
       " => t.sat: Error reading R-max to output solutions: the file ends after line 8"},
  };
  for (const row& r : rows) {
    start();
    // Each message begins with the name of the input file, so infile must hold the name used in
    // the table before the input is read.
    sv::sv.infile = "t.sat";
    if (r.message == nullptr) {
      EXPECT_NO_THROW(sv::input_data(r.lines));
      EXPECT_EQ(sv::sv.NOBS, 40);
      // The accepted row has no message, and the code below would build a string from the null
      // pointer.
      continue;
    }
    try {
      sv::input_data(r.lines);
      // Reached only when input_data returns normally; without it a row that is wrongly accepted
      // would pass unnoticed.
      ADD_FAILURE() << r.message;
    } catch (const crystlib::program_stop& e) {
      EXPECT_EQ(std::string(e.what()), r.message);
      // The script backend's log escapes the quotes.
      std::string shown;
      // Each quote becomes a backslash and a quote, so "3O" is looked for on the screen as \"3O\".
      // Both branches yield std::string because the conditional needs one common type.
      for (const char* c = r.message; *c != 0; ++c) shown += *c == '"' ? std::string("\\\"") : std::string(1, *c);
      EXPECT_TRUE(contains(screen(), shown)) << shown;
    }
  }
  // The echo of the incommensurate case stops after items 1 to 6.
  start();
  EXPECT_THROW(sv::input_data(cat(header("1 0.05 3 1 3 1"), {"30"})), crystlib::program_stop);
  // The expected R-factor depends only on the observations, so it is already written when the
  // missing lattice record stops the program.
  EXPECT_TRUE(contains(sv::sv.out_lines, " => The expected maximum R-factor for a solution is: 0.1628"));
  EXPECT_FALSE(contains(sv::sv.out_lines, " => Writing partial results ..."));
}

TEST_F(SupercellTest, EchoOfTheInput) {
  start();
  sv::input_data(fixture("cubic222.sat"));
  const std::vector<std::string> head(sv::sv.out_lines.begin(), sv::sv.out_lines.begin() + 14);
  // The first 14 lines are compared as whole strings, so the blanks that pad the title to its
  // field width count as well.
  const std::vector<std::string> expect = {
      "", "", "   *********************************************", "   *            PROGRAM SUPERCELL              *",
      "   *********************************************",
      "     Supercells and propagation vectors from the positions of satellite peaks", "",
      " => Title: Cubic a = 4: peaks of the 2 x 2 x 2 supercell                                   ",
      " => NO. of observations:    4", " => Angular tolerance (degrees 2theta):  0.0200", " => Cell parameters & Lambda:",
      "              a=    4.0000    b=    4.0000      c=    4.0000",
      "          alpha=   90.0000 beta=   90.0000  gamma=   90.0000", "     Wavelength= 1.54060"};
  EXPECT_EQ(head, expect);
  EXPECT_TRUE(contains(sv::sv.out_lines, " => Maximum cell: 3a x 3b x 3c"));
  EXPECT_TRUE(contains(sv::sv.out_lines, "    (where the sum is extended to  4 terms)"));
  EXPECT_EQ(sv::sv.out_lines.back(), "");
  EXPECT_EQ(sv::sv.out_lines[sv::sv.out_lines.size() - 2], " => Writing partial results ...");
  // The screen gets only the R-factor and the closing message, each set off by empty lines. The
  // comparison covers the whole screen, so any further line shown while reading breaks it.
  EXPECT_EQ(screen(), (std::vector<std::string>{"", " => The expected maximum R-factor for a solution is: 0.2229", "",
                                                " => Writing partial results ...", ""}));
}

// Tabs before and between the values of the records stand for blanks: a
// comment indented by a tab is passed over and the records read as the file
// written with blanks (the comment was read as the cell record and stopped
// the program).
TEST_F(SupercellTest, TabsBeforeAndBetweenValuesReadAsBlanks) {
  const std::vector<std::string> plain = fixture("cubic222.sat");
  start();
  sv::input_data(plain);
  // A copy is needed, because the later runs write their own echo into out_lines.
  const std::vector<std::string> expected = sv::sv.out_lines;
  const float tobs = sv::sv.TTobs(4), sobs = sv::sv.Sobs(4);
  // Makes sure there is a real echo to compare with; two short or empty echoes would agree without
  // proving anything.
  ASSERT_GT(expected.size(), 14u);
  for (const std::string lead : {"\t", " \t"}) {
    SCOPED_TRACE("[" + lead + "]");
    // The title is kept as it stands, since it is echoed literally and a tab in it would change
    // the expected output.
    std::vector<std::string> tabbed{plain[0]};
    for (std::size_t i = 1; i < plain.size(); ++i) {
      std::string t = lead;
      // Every blank becomes a tab, also those inside the comment lines and next to each other, so
      // no separator in the records is left as a blank.
      for (const char c : plain[i]) t += c == ' ' ? '\t' : c;
      tabbed.push_back(t);
    }
    start();
    EXPECT_NO_THROW(sv::input_data(tabbed)) << (screen().empty() ? "" : screen().back());
    EXPECT_EQ(sv::sv.out_lines, expected);
    // Exact equality is meant here: the same digits must give the same float whatever separates
    // them.
    EXPECT_EQ(sv::sv.TTobs(4), tobs);
    EXPECT_EQ(sv::sv.Sobs(4), sobs);
  }
}

// A value that cannot be used is refused where it is read, with the file, the
// line number and the record, in the window; no search starts (a position of
// 999999999 once ran on for minutes, huge cells gave Inf and NaN in the
// result file).
TEST_F(SupercellTest, UnusableValuesAreRefusedWithTheirLine) {
  const std::vector<std::string> kvt1 = {"30", "1 0", "0 0 0 0 0 0 0 1"};
  const struct {
    const char* what;
    std::vector<std::string> lines;
    // The start of the expected message; several rows leave out the quoted record at its end. Some
    // limits derive from the input: 1/d cannot exceed 2 / 1.5406 = 1.2982, and a range of 3.9
    // leaves a length of 4 - 3.9 = 0.1, the smallest allowed. The position 1e-45 is stored as the
    // nearest float, 1.4013e-45, which gives d = 1.5406 / (1.4013e-45 x pi / 180) = 0.62991E+47.
    std::string message;
  } rows[] = {
      {"huge cell", cat(header("1 0.05 3 1 3 0", "1e38 4 4 90 90 90 1.5406"), {"30", "1 1 1"}),
       " => t.sat, line 5: the cell length a must be a finite number from 0.1 to 5000: \"1e38 4 4 90 90 90 1.5406\""},
      {"wavelength NaN", cat(header("1 0.05 3 1 3 0", "4 4 4 90 90 90 NaN"), {"30", "1 1 1"}),
       " => t.sat, line 5: the wavelength must be a finite number from 0.01 to 100"},
      {"tolerance 0", cat(header("1 0 3 1 3 0"), {"30", "1 1 1"}),
       " => t.sat, line 3: the tolerance must be a finite number above 0 and at most 10"},
      {"position 999999999", cat(header("1 0.05 3 1 3 0"), {"999999999", "1 1 1"}),
       " => t.sat, line 6: the position 2theta (degrees) must be a finite number above 0 and at most 180: "
       "\"999999999\""},
      {"position 1/d beyond the wavelength", cat(header("1 0.001 3 2 3 0"), {"1e30", "1 1 1"}),
       " => t.sat, line 6: the position 1/d (1/angstroms) must be a finite number above 0 and at most 1.2982"},
      // A satellite next to the origin gave an infinite expected R-factor.
      {"position 1e-45", cat(header("1 0.05 3 1 3 0"), {"1e-45", "1 1 1"}),
       " => t.sat, line 6: the position gives d = 0.62991E+47 angstroms, beyond 10000: \"1e-45\""},
      {"position 1/d 1e-38", cat(header("1 0.0001 3 2 3 0"), {"1e-38", "1 1 1"}),
       " => t.sat, line 6: the position gives d = 0.10000E+39 angstroms, beyond 10000: \"1e-38\""},
      {"multiple of the cell", cat(header("1 0.05 3 1 3 0"), {"30", "1000 1 1"}),
       " => t.sat, line 7: a multiple of the cell (IaMax, IbMax, IcMax) must be a finite number from 0 to 99"},
      {"trials", cat(header("1 0.05 3 1 3 0"), {"30", "1 1 1", "999999999 1"}),
       " => t.sat, line 8: the number of trials must be a finite number from 0 to 100000"},
      {"range of a length", cat(header("1 0.05 3 1 3 0"), {"30", "1 1 1", "10 1", "5 0 0 0 0 0"}),
       " => t.sat, line 9: a range of a cell length must be a finite number from -3.9 to 3.9"},
      {"lattice", cat(header("1 0.05 3 1 3 1"), {"30", "9 0"}),
       " => t.sat, line 7: the lattice (ILAT) must be a finite number from 1 to 5"},
      {"limit of k", cat(cat(header("1 0.05 3 1 3 1"), kvt1), {"0 Inf 0 1 0 1"}),
       " => t.sat, line 9: a limit of the propagation vector must be a finite number from -10 to 10"},
      {"divisions", cat(cat(header("1 0.05 3 1 3 1"), kvt1), {"0 1 0 1 0 1", "999999 1 1"}),
       " => t.sat, line 10: a number of divisions must be a finite number from -1000 to 1000"},
      {"R-max", cat(header("1 0.05 3 1 3 1"), {"30", "1 0", "0 0 0 0 0 0 0 0", "NaN"}),
       " => t.sat, line 9: R-max must be a finite number from 0 to 1e+06"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    start();
    sv::sv.infile = "t.sat";
    try {
      sv::input_data(r.lines);
      ADD_FAILURE() << "accepted";
    } catch (const crystlib::program_stop& e) {
      const std::string what = e.what();
      // rfind with position 0 can match only at the start, so this tests for a prefix.
      EXPECT_EQ(what.rfind(r.message, 0), 0u) << what;
      // The window shows the message (the script backend's log escapes its
      // quotes).
      bool shown = false;
      // The first 40 characters end before any quoted record, so the escaping in the log does not
      // matter.
      for (const std::string& l : screen()) shown = shown || l.rfind(r.message.substr(0, 40), 0) == 0;
      EXPECT_TRUE(shown);
    }
    // Whatever was echoed before the stop must also be free of such values.
    for (const std::string& l : sv::sv.out_lines)
      for (const char* bad : {"NaN", "Infinity"}) EXPECT_EQ(l.find(bad), std::string::npos) << l;
  }
}
