// The first listing up to the phases: golden listings and summaries of two
// small jobs (X-ray constant wavelength, neutron time of flight) read from
// their control files, the frame of the listing (section order, what a search
// job skips, the end of a job without phases, the wavelength index), the stop
// texts, the initial background of every kind, the profile and variance
// corrections, and the fixed comment blocks and calculation modes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/otl_string_util_findfmt.h"
#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fwrite_out.h"
#include "engine/peak_shapes.h"
#include "engine/zv_init.h"
#include "engine/zv_pcr.h"
#include "test_work_arrays.h"

namespace fs = std::filesystem;
namespace tp = engine::tessival_params;
namespace io = engine::tessival_inout;
namespace wo = engine::write_out_mod;
namespace un = crystlib::units;

namespace {

fs::path fixture(const std::string& name) { return fs::path(TEST_DATA_DIR) / "engine" / "listing" / name; }

// Reads in binary, so the tests compare the bytes as they were written. A file that cannot be
// opened gives an empty string and no error of its own: a listing that was not written then shows
// up in the caller as a failed search or a wrong number of lines.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Splits at the newline and drops it. An empty line in the middle is kept as an empty string, but
// a final newline adds no entry: "a\n\nb\n" gives "a", "" and "b". A text with and one without its
// last newline therefore compare as equal.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::stringstream s(text);
  for (std::string l; std::getline(s, l);) v.push_back(l);
  return v;
}

// The stream is a temporary, closed at the end of the statement, so the file is complete on disk
// before the next statement reads it. An existing file of that name is replaced, which lets a test
// write a second version of the same table.
void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// A reader of the tests that takes every line after the six heading lines
// of a pattern's X-Y-sigma file, however many.
void xy_reader(int p) {
  // The function returns void because the fatal assertion below needs that. The file must lie in
  // the current directory, where read_job copies it.
  std::ifstream in(io::FILEDAT(p) + io::EXTDAT(p));
  ASSERT_TRUE(in.good()) << "no data file for pattern " << p;
  std::string heading;
  for (int k = 0; k < 6; ++k) std::getline(in, heading);
  int n = 0;
  // The loop ends at the end of the file or at the first triple that cannot be read. Points are
  // stored from 1 on, and n is not compared with MaxPOINT: the stop test for too many observed
  // points relies on this.
  for (float x, y, s; in >> x >> y >> s;) {
    ++n;
    tp::TXV(n, p) = x;
    tp::Y(n, p) = y;
    // The third column is a standard deviation while the store holds variances, hence the square.
    tp::VAR(n, p) = s * s;
  }
  // The range and the step come from the points themselves, so the step is the mean one: points at
  // 10, 11 and 12 give (12 - 10) / 2 = 1. At least two points are needed, since one point would
  // divide by zero.
  tp::NPTS(p) = n;
  tp::THMIN(p) = tp::TXV(1, p);
  tp::THMAX(p) = tp::TXV(n, p);
  tp::STEP(p) = (tp::THMAX(p) - tp::THMIN(p)) / static_cast<float>(n - 1);
  tp::ICONSTEP(p) = 1;
}
// Shared with counting_reader, which adds one for each call, and set to 0 by SetUp. A test can
// thus prove that the observed data were read once, or that a search job did not ask for them.
int reader_calls = 0;
// The observed-data reader of the engine, counted.
void counting_reader(int p) {
  ++reader_calls;
  engine::read_intens::readint(p);
}
// Takes the place of the engine's resolution text with one short record that names the pattern, so
// the listing shows where the service was called without depending on the contents of a resolution
// file.
void irf_info(int p) { un::write_record(7, " [resolution of pattern " + std::to_string(p) + "]"); }

// One test's scratch directory, current while the test runs; the listing
// (unit 7), the summary (unit 8) and the console (unit 34) are files in it.
class Listing : public ::testing::Test {
 protected:
  // Prepares the shared state of the engine for one test. The order matters: the old directory is
  // noted before the change to the new one, and the console file is opened after it, so that its
  // relative name lands in the scratch directory. The log unit is turned to that file last, once
  // it is open.
  void SetUp() override {
    const auto* t = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(t->test_suite_name()) + "_" + t->name();
    // The names of parameterised tests contain slashes, which would otherwise make nested
    // directories out of the name.
    for (char& c : name)
      if (c == '/') c = '_';
    old_ = fs::current_path();
    // The process number and the test name together keep apart tests that run at the same time in
    // several processes. What an earlier process with the same number may have left is deleted
    // before the directory is made.
    dir_ = fs::temp_directory_path() / ("engine_listing_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    wo::services::readint = counting_reader;
    wo::services::write_irf_info = irf_info;
    reader_calls = 0;
    // Some tests lower MaxPOINT to provoke a stop. It is a global of the engine, so the value
    // found here is put back in TearDown, or the next test would run with the small limit.
    max_point = tp::MaxPOINT;
    un::open_unit(34, "console.txt", "replace");
    io::LOGFIL = 34;
  }
  // Undoes what SetUp and the tests changed, also after a fatal assertion in the test body.
  // Services are put back one by one because tests replace them by their own readers. The units
  // are closed and the old directory is made current before the scratch directory is deleted, as
  // some systems refuse to delete open files or the current directory.
  void TearDown() override {
    io::LOGFIL = 6;
    tp::MaxPOINT = max_point;
    engine::read_intens::reset_read_intens();
    wo::services::readint = engine::read_intens::readint;
    wo::services::write_irf_info = engine::instrumental_resolution::write_irf_info;
    wo::services::look_for = wo::services::look_for_missing;
    un::close_all();
    io::reset_openfile();
    fs::current_path(old_);
    // With an error code the deletion reports a failure instead of throwing, so a directory that
    // cannot be removed does not make the test fail.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Reads the control file code.pcr of the fixtures (with its data file) as
  // a run does; the job keeps no phase.
  void read_job(const std::string& code) {
    // Without options copy_file throws when the target exists. A test that calls read_job twice
    // for the same code must first remove the copies, as the stop tests do.
    fs::copy_file(fixture(code + ".pcr"), code + ".pcr");
    if (fs::exists(fixture(code + ".dat"))) fs::copy_file(fixture(code + ".dat"), code + ".dat");
    io::FILENAM = code;
    io::FILEDAT(1) = code;
    io::EXTDAT(1) = ".dat";
    io::file_error = false;
    ASSERT_EQ(un::open_unit(1, code + ".pcr", "old", "rewind", "read"), 0);
    engine::read_pcr_mod::read_pcr();
    un::close_unit(1);
    // The control-file reader reports a format error through this flag and not by its return, so
    // the flag has to be looked at. A fatal assertion here leaves only this helper; the test that
    // called it goes on.
    ASSERT_EQ(crystlib::string_utilities::iErr_fmt, 0);
    // Tests that need a phase set the count to 1 after this call, since any earlier value would be
    // lost here.
    tp::NPHASE = 0;
    // A fixed date and time in place of the clock's, because the text is written into the output
    // and compared there character by character.
    engine::tessival_util::DAT_TIM = " => Date: 01/02/2026  Time: 10:20:30.000";
  }
  // Runs the first listing on the model as it stands; returns the stop
  // message, "" when the listing ended normally.
  std::string run() {
    // Both files are opened anew with "replace", so a second run in the same test starts from
    // empty files and does not append. The console file stays open across runs and gathers the
    // lines of all of them.
    un::open_unit(7, io::FILENAM + ".out", "replace");
    un::open_unit(8, io::FILENAM + ".sum", "replace");
    std::string stop;
    try {
      wo::write_out();
    } catch (const crystlib::program_stop& e) {
      stop = e.what();
    }
    // The files are closed after a stop as well as after a normal end, so that the text is on disk
    // when listing() or summary() reads it. The console is only flushed, because later steps of
    // the test still write to it.
    for (int u : {2, 3, 7, 8}) un::close_unit(u);
    un::flush_unit(34);
    return stop;
  }
  std::string listing() const { return slurp(io::FILENAM + ".out"); }
  std::string summary() const { return slurp(io::FILENAM + ".sum"); }
  std::string console() const { return slurp("console.txt"); }

  // A model of one pattern built by hand: initial values, one pattern of n
  // points from x0 in steps dx.
  void hand_model(int n, float x0, float dx) {
    // Builds a pattern without a control file, for tests that call one section of the listing
    // directly. The initial values come first, then the job items over them, then the dimensions
    // and the arrays, and the points last, once there are arrays to hold them. Units 7 and 8 are
    // left open: a test has to close them before it reads hand.out or hand.sum.
    engine::tessival_init::init_val();
    tp::N_PATT = 1;
    // The job items the control-file reader sets, as a single X-ray pattern
    // of a profile refinement without options gives them.
    tp::ICRYG = 0;
    tp::NPHASE = 0;
    tp::NRELL = 0;
    tp::NLINC = 0;
    tp::MAXS = 0;
    tp::JCIL = 0;
    tp::JSY = 0;
    tp::Optimize = false;
    tp::JOBTYP(1) = 0;
    tp::NPROF(1) = 0;
    tp::NBCKGD(1) = 0;
    tp::ISBAC(1) = 1;
    tp::NEXCRG(1) = 0;
    tp::NSCAT(1) = 0;
    tp::IRESO(1) = 0;
    tp::IXUNIT(1) = 0;
    tp::ICORR(1) = 0;
    tp::IWGT(1) = 0;
    tp::IGLMORE(1) = 0;
    tp::NBk_pr(1) = 0;
    tp::W_pat(1) = 1.0f;
    wo::bkg_from_file(1) = false;
    // The standard dimensions, as a run without a dimension file has them.
    test_work_arrays::standard_dimensions();
    tp::allocate_arrays();
    io::FILENAM = "hand";
    io::FILEDAT(1) = "hand";
    io::EXTDAT(1).clear();
    tp::NPTS(1) = n;
    tp::THMIN(1) = x0;
    tp::STEP(1) = dx;
    // The range holds n points and so n - 1 steps: 56 points from 5 in steps of 1 end at 60.
    tp::THMAX(1) = x0 + static_cast<float>(n - 1) * dx;
    tp::ICONSTEP(1) = 1;
    // Each abscissa is worked out from the start, not from its neighbour, so rounding errors do
    // not add up along the pattern.
    for (int i = 1; i <= n; ++i) tp::TXV(i, 1) = x0 + static_cast<float>(i - 1) * dx;
    un::open_unit(7, "hand.out", "replace");
    un::open_unit(8, "hand.sum", "replace");
  }
  // Runs one section and returns its stop text, or an empty string when it ends normally. Unlike
  // run() it neither opens nor closes units, so the output written before the stop may still be in
  // a buffer until the test closes or flushes the unit. Other exceptions pass through and fail the
  // test.
  std::string catch_stop(const std::function<void()>& f) {
    try {
      f();
    } catch (const crystlib::program_stop& e) {
      return e.what();
    }
    return "";
  }

 private:
  fs::path old_, dir_;
  int max_point = 0;
};

// ---------------------------------------------------------------- golden listings

// The golden files were produced once by this code and checked line by line
// against the texts and layouts of the listing; setting LISTING_GOLDEN_OUT to
// a directory writes the current output there for a new review.
void compare_golden(const std::string& actual, const std::string& golden) {
  // The current output is written out before the comparison, so it is there even when the
  // comparison fails. Setting the variable does not switch the comparison off.
  if (const char* dir = std::getenv("LISTING_GOLDEN_OUT")) put(fs::path(dir) / golden, actual);
  const std::vector<std::string> want = lines_of(slurp(fixture(golden))), got = lines_of(actual);
  // The common part is compared first and stops at the first line that differs, which avoids a
  // flood of messages after one inserted line. The number of lines is checked only when that part
  // agrees, and it catches a text that was cut short or has lines added at its end.
  for (std::size_t i = 0; i < std::min(want.size(), got.size()); ++i)
    ASSERT_EQ(got[i], want[i]) << golden << " line " << i + 1;
  EXPECT_EQ(got.size(), want.size()) << golden;
}

TEST_F(Listing, XrayConstantWavelengthJobAndPatternSections) {
  read_job("xray_cw");
  // A stop is fatal to the test: the golden comparison of a half-written listing would only hide
  // the message that explains it.
  ASSERT_EQ(run(), "");
  compare_golden(listing(), "xray_cw.out");
  compare_golden(summary(), "xray_cw.sum");
  EXPECT_EQ(reader_calls, 1);
  EXPECT_EQ(wo::tube_index(1), 3);
  // The polynomial background at the first point, t = 10/40 - 1.
  const float t = 10.0f / 40.0f - 1.0f;
  // Here t is -0.75, so the background is 120.5 + 0.9225 + 0.2565 = 121.679. The value is read
  // from the store, which shows that the listing also fills the background and does not just print
  // its coefficients.
  EXPECT_FLOAT_EQ(tp::BK(1, 1), 120.5f - 1.23f * t + 0.456f * t * t);
  // The symmetry file gets the title without "COMM".
  std::string sym_title = "  Corundum-like test job, X-ray, constant wavelength";
  sym_title.resize(77, ' ');  // one blank and the 76 characters after "COMM"
  EXPECT_EQ(lines_of(slurp("xray_cw.sym")).at(0), sym_title);
  EXPECT_NE(console().find(" => Reading intensity file of pattern  1  xray_cw.dat"), std::string::npos);
}

TEST_F(Listing, NeutronTimeOfFlightJobAndPatternSections) {
  read_job("tof");
  ASSERT_EQ(run(), "");
  compare_golden(listing(), "tof.out");
  compare_golden(summary(), "tof.sum");
  EXPECT_EQ(wo::tube_index(1), 0);
  EXPECT_FALSE(fs::exists("tof.sym"));
  EXPECT_FALSE(fs::exists("tof.rpa"));
}

// ---------------------------------------------------------------- frame

TEST_F(Listing, RefinementSummaryHeaderHoldsTheCodesBeforeTheListingChangesThem) {
  read_job("xray_cw");
  tp::NPHASE = 1;  // a one-phase job: Ls3 is listed as given, then cleared
  tp::LST3(1) = 1;
  // The returned stop text is left unchecked on purpose of scope: the assertions below concern
  // only the records at the head of the .rpa file and the code LST3.
  run();
  const std::vector<std::string> rpa = lines_of(slurp("xray_cw.rpa"));
  ASSERT_GE(rpa.size(), 20u);  // the reader of the data may add its own records
  EXPECT_EQ(rpa[0], "TITL  Corundum-like test job, X-ray, constant wavelength                         ");
  EXPECT_EQ(rpa[1], "FILES => PCR-file : xray_cw.pcr");
  EXPECT_EQ(rpa[2].substr(0, 27), "FILES => DAT-files: xray_cw");
  // The label "FILES => DAT-files: " takes 20 characters and the name follows in a field of 512,
  // filled up with blanks. This is why the record is compared by its first 27 characters, 20 for
  // the label and 7 for the name, and by its length.
  EXPECT_EQ(rpa[2].size(), 20u + 512u);
  EXPECT_EQ(rpa[3], "DATE & TIME  => Date: 01/02/2026  Time: 10:20:30.000                              ");
  EXPECT_EQ(rpa[4], "REM   NPHASE    IDUM   IASG    NRELL   ICRYG ");
  EXPECT_EQ(rpa[5], "GLB1     1       0       0       0       0");
  EXPECT_EQ(rpa[7], "GLB1     0       7       0       2       1       0");
  EXPECT_EQ(rpa[10], "REM   IOT   IPL   IPC   MAT   NXT  lst1  lst2  lst3  NLIN  PL_PRF");
  EXPECT_EQ(rpa[11], "OUT1    0     0     1     0     1     0     4     1     0     3");
  EXPECT_EQ(rpa[13], "OUT2   10     1     1     0     0     0     0");
  // The eighth number, under lst3, is the 1 set above. LST3 is 0 by the end of the run, so the
  // record has to be written before the listing clears the code; written later it would show 0.
  EXPECT_EQ(rpa[15], "OUT1    0     1     0     1     1     0");
  EXPECT_EQ(rpa[17], "OUT2    0     0     1     0     4     1");
  EXPECT_EQ(rpa[19], "OUT3    3    10     0     0     0");
  EXPECT_EQ(tp::LST3(1), 0);
}

TEST_F(Listing, AMonteCarloJobListsTheSearchButReadsNoPattern) {
  read_job("xray_cw");
  // The job kind is changed after the control file was read, because reading sets it. The fixture
  // is a profile job, and this turns it into a search over three parameters with everything else
  // unchanged.
  tp::ICRYG = 2;
  tp::NRELL = 3;
  ASSERT_EQ(run(), "");
  const std::string out = listing();
  EXPECT_EQ(reader_calls, 0);
  EXPECT_NE(summary().find(" => Montecarlo search for a number of   3 parameters"), std::string::npos);
  EXPECT_NE(out.find(" => Refinement/Calculation of X-ray integrated intensity data"), std::string::npos);
  EXPECT_EQ(out.find(" ==> Angular range"), std::string::npos);
  EXPECT_EQ(out.find("PATTERN number"), std::string::npos);
  EXPECT_NE(out.find(" => Number of cycles:    1"), std::string::npos);
  EXPECT_EQ(tp::MCYCLE, 1);
  // The tube index is the same as in the profile job: it is set although no pattern is read.
  EXPECT_EQ(wo::tube_index(1), 3);
}

TEST_F(Listing, SectionsComeInTheirOrderAndAJobWithoutPhasesEndsWithTheModes) {
  read_job("xray_cw");
  ASSERT_EQ(run(), "");
  const std::string out = listing();
  std::size_t at = 0;
  for (const char* heading :
       {" => DAT file code: xray_cw.dat", " ==> CONDITIONS OF THIS RUN FOR PATTERN No.:  1",
        " ==> INPUT/OUTPUT OPTIONS:", " => X-Y type of data: 2theta/TOF/E(Kev) Intens sigma for pattern:  1",
        " => Number of cycles:", " => Excluded regions for Pattern#  1", " => Scattering factors ==>",
        " => Number of Least-Squares parameters varied:", " =>------->  PATTERN number:  1",
        " ==> Angular range, step and number of points:", " => No optimization for routine tasks"}) {
    // Each search starts where the heading before it was found. A heading that comes too early in
    // the listing is therefore not found, although it is there, and the test fails with its name.
    const std::size_t k = out.find(heading, at);
    ASSERT_NE(k, std::string::npos) << heading;
    at = k;
  }
}

TEST_F(Listing, APhaseWithoutItsGroupStopsTheListingInItsHeader) {
  read_job("xray_cw");
  tp::NPHASE = 1;
  // A phase slot no control file has filled (an earlier test may have left one).
  tp::Spgr(1) = {};
  tp::ISYM(1) = 0;
  const std::string stop = run();
  EXPECT_NE(stop.find("is illegal: reflections cannot be generated!"), std::string::npos) << stop;
  // The angular range belongs to the pattern sections, so finding it proves that the listing got
  // through the patterns and stopped only at the phase.
  EXPECT_NE(listing().find(" ==> Angular range"), std::string::npos);
}

TEST_F(Listing, TubeIndexFollowsTheFirstWavelength) {
  // A row gives the job type, the first wavelength, the expected index and the unit of the
  // abscissa. The unit is 0 where a row leaves it out, so only the last two rows are energy
  // dispersive. The neutron row with 1.5406 expects 0 where the X-ray row with the same wavelength
  // expects 3: the job type decides before the wavelength does.
  struct row {
    int job;
    float lambda;
    int index;
    int uni = 0;
  };
  hand_model(3, 10.0f, 1.0f);
  // An energy-dispersive X-ray pattern (Uni 2) has no tube, whatever its
  // wavelength field holds (0 would read as a silver tube).
  for (const row& r : {row{0, 1.5406f, 3}, row{0, 0.3f, 5}, row{0, 2.5f, 1}, row{2, 0.71f, 4}, row{-4, 0.03f, 5},
                       row{1, 1.5406f, 0}, row{0, 1.9f, 2}, row{0, 0.0f, 0, 2}, row{2, 1.5406f, 0, 2}}) {
    tp::JOBTYP(1) = r.job;
    tp::LAMDA(1, 1) = r.lambda;
    tp::IXUNIT(1) = r.uni;
    wo::set_tube_index();
    EXPECT_EQ(wo::tube_index(1), r.index) << r.job << " " << r.lambda << " " << r.uni;
  }
  tp::IXUNIT(1) = 0;
}

TEST_F(Listing, LongDataFileNamesAreWrittenWhole) {
  read_job("xray_cw");
  io::FILEDAT(1) = "a_rather_long_directory_name/and_a_long_data_file";
  tp::ICRYG = 2;  // no pattern is read
  // A search with 0 parameters is a stop of its own, so one parameter is needed to get the listing
  // written. The search avoids the reading of a data file under this name, which does not exist.
  tp::NRELL = 1;
  run();
  const std::string first = lines_of(listing()).at(0);
  EXPECT_EQ(first.substr(0, 77), " => DAT file code: a_rather_long_directory_name/and_a_long_data_file.dat -> R");
  EXPECT_EQ(first.size(), 132u);
  // These are 24 characters, 19 for the label and 5 for the name. The expected line fills them up
  // to 39, a field of 20 for the name, before the arrow. The long name above has 53 characters
  // with its extension and pushes the arrow on instead of being cut.
  const std::string short_line = " => DAT file code: x.dat";
  io::FILEDAT(1) = "x";
  run();
  EXPECT_EQ(lines_of(listing()).at(0).substr(0, 72),
            short_line + std::string(39 - short_line.size(), ' ') + " -> Relative contribution: 1.0000");
}

TEST_F(Listing, LinearRestraintsAreListedWithTheirArrow) {
  read_job("xray_cw");
  tp::NLINC = 2;
  tp::name_linc(1) = "pair";
  tp::num_coef(1) = 2;
  // The first index is the term and the second the restraint, so this restraint reads 1 * Par(3) -
  // 1 * Par(5) = 0 within 0.01. The listing joins terms with a plus sign and keeps the sign of the
  // coefficient, hence the "+ -1.0000" below.
  tp::lin_coef(1, 1) = 1.0f;
  tp::lin_para(1, 1) = 3;
  tp::lin_coef(2, 1) = -1.0f;
  tp::lin_para(2, 1) = 5;
  tp::val_lin(1) = 0.0f;
  tp::sval_lin(1) = 0.01f;
  tp::name_linc(2) = "one";
  tp::num_coef(2) = 1;
  tp::lin_coef(1, 2) = 0.5f;
  tp::lin_para(1, 2) = 12;
  tp::val_lin(2) = 1.5f;
  tp::sval_lin(2) = 0.2f;
  run();
  const std::string out = listing();
  EXPECT_NE(out.find("\n ==>  GLOBAL LINEAR RESTRAINTS\n\n =>  A set of  2 linear restraints have been provided:\n"),
            std::string::npos);
  EXPECT_NE(out.find("    Restraint named: pair     with   2 coefficients\n"
                     "  1.0000 * Par(  3) + -1.0000 * Par(  5) ->   0.00000+/-   0.01000\n"),
            std::string::npos);
  EXPECT_NE(out.find("  0.5000 * Par( 12) ->   1.50000+/-   0.20000\n"), std::string::npos);
}

// ---------------------------------------------------------------- stop texts

TEST_F(Listing, StopTexts) {
  // Each row changes one thing in a job that otherwise runs to its end, and gives the whole stop
  // text, blanks included. The change is made after the control file is read and before the
  // listing runs.
  struct row {
    const char* what;
    std::function<void()> change;
    std::string stop;
  };
  const std::vector<row> rows = {
      {"invalid job", [] { tp::JOBTYP(1) = 5; }, " Invalid JOBTYP "},
      {"Monte Carlo without parameters",
       [] {
         tp::ICRYG = 2;
         tp::NRELL = 0;
       },
       "Montecarlo search for 0 parameters???"},
      {"annealing without parameters",
       [] {
         tp::ICRYG = 3;
         tp::NRELL = 0;
       },
       "Simulated Annealing for 0 parameters???"},
      {"too many observed points",
       [] {
         tp::MaxPOINT = 60;
         wo::services::readint = xy_reader;  // a reader that does not keep to the arrays
       },
       " Too many data points "},
      {"too many calculated points",
       [] {
         tp::JOBTYP(1) = 2;
         tp::MaxPOINT = 60;
       },
       " Too many data points "},
      {"Fourier filtering beyond the arrays",
       [] {
         // Two background points with a negative sign select the Fourier filtering. Its work
         // length can exceed the number of points, so this stop has to come although the points by
         // themselves fit the arrays.
         tp::NBCKGD(1) = 2;
         tp::ISBAC(1) = -1;
         tp::FWINDOW(1) = 10.0f;
         tp::MaxPOINT = 100;
       },
       " You should diminish your maximum 2Theta/TOF/En ! "},
      {"numerical profile too long",
       [] {
         tp::NPROF(1) = 8;
         put("xray_cw.shp", "title\n151 1 0.5\n");
       },
       " => Too many points in numerical profile!"},
      {"missing additional profile",
       [] {
         tp::IGLMORE(1) = 2;
         tp::NBk_pr(1) = 1;
       },
       " Error reading additional background file ! "},
      {"background file missing", [] { tp::NBCKGD(1) = 1; },
       " => Error opening a BAC-file: xray_cw.bac   - or - xray_cw.bac"},
      {"background file with a title only",
       [] {
         // The title is read without trouble and the values are missing, which separates this stop
         // from the one of the row before, where there is no file at all.
         tp::NBCKGD(1) = 1;
         put("xray_cw.bac", "title only\n");
       },
       " End of file *.BAC "},
      {"more background points than the store holds", [] { tp::NBCKGD(1) = 201; },
       " => Too many background points of pattern 1:   201 (at most  200)"},
      {"polynomial origin zero", [] { tp::BKPOS(1) = 0.0f; },
       " => Background of pattern  1: the origin of the polynomial (Bkpos) is zero"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // read_job cannot copy over existing files, and a side file left by one row would be found by
    // the next: the row that expects a missing background file would then read one. The point
    // limit and the reader, which some rows change, are put back for the same reason before the
    // job is read.
    for (const char* f : {"xray_cw.pcr", "xray_cw.dat", "xray_cw.shp", "xray_cw.bac"}) fs::remove(f);
    tp::MaxPOINT = 70000;
    wo::services::readint = counting_reader;
    read_job("xray_cw");
    r.change();
    EXPECT_EQ(run(), r.stop);
  }
  // The listing lines and console lines that come before two of the stops.
  tp::MaxPOINT = 70000;
  fs::remove("xray_cw.pcr");
  fs::remove("xray_cw.dat");
  read_job("xray_cw");
  tp::JOBTYP(1) = 2;
  tp::MaxPOINT = 60;
  // A mark that the grid of this pattern cannot produce. If it is still there after the stop, the
  // number of points was checked before the first abscissa was written.
  tp::TXV(1, 1) = -7.0f;
  run();
  EXPECT_NE(listing().find(" => Program can handle only   60 points\n        61 points were input\n"),
            std::string::npos);
  EXPECT_NE(console().find(" => Too many data points NPTS>MaxPOINT!"), std::string::npos);
  EXPECT_EQ(tp::TXV(1, 1), -7.0f) << "the grid is not filled beyond the arrays";
}

// ---------------------------------------------------------------- initial background

// The polynomial background of the eighth-order rows below at x.
float eighth_order(float x) {
  // Computes the expected value in double precision, independently of the engine, and rounds once
  // at the end. With the origin at 30 the point x = 30 has t = 0 and gives 100; x = 45 has t = 0.5
  // and gives about 108.2705; x = 60 has t = 1 and gives the sum of the coefficients, 117.75.
  const double c[9] = {100.0, 20.0, -10.0, 5.0, 3.0, -2.0, 1.0, 0.5, 0.25};
  const double t = x / 30.0 - 1.0;
  double v = 0.0, p = 1.0;
  for (double k : c) {
    v += k * p;
    p *= t;
  }
  return static_cast<float>(v);
}

TEST_F(Listing, InitialBackgroundOfEveryKind) {
  // nba and sign go into NBCKGD and ISBAC, which together choose the kind of background; uni is
  // the unit of the abscissa. The function sets what the kind needs on a fresh model. In expect,
  // point i lies at x = 4 + i, so point 1 is at 5 and point 56 at 60.
  struct row {
    const char* what;
    int nba, sign, uni;
    std::function<void()> set;
    std::vector<std::pair<int, float>> expect;  // point, background
  };
  const std::vector<row> rows = {
      {"flat polynomial",
       0,
       1,
       0,
       [] {
         tp::GLB(13, 1) = 100.0f;
         tp::BKPOS(1) = 40.0f;
       },
       {{1, 100.0f}, {56, 100.0f}}},
      // Every power of t = x / Bkpos - 1 up to the eighth, alone and with
      // the inverse powers of x (x from 5 to 60, Bkpos 30).
      {"polynomial of the eighth order",
       0,
       1,
       0,
       [] {
         const float c[9] = {100.0f, 20.0f, -10.0f, 5.0f, 3.0f, -2.0f, 1.0f, 0.5f, 0.25f};
         // Slots 13 to 21 hold the powers 0 to 8. All nine differ from zero, so a power that is
         // left out or multiplied once too often changes the result at any point where t is not 0.
         for (int k = 0; k < 9; ++k) tp::GLB(13 + k, 1) = c[k];
         tp::BKPOS(1) = 30.0f;
         // Fifty-five points are thirteen groups of four and three more. Point 53 is the first of
         // those three and point 55 the last, which is why both are among the expected values.
         tp::NPTS(1) = 55;  // the last three points after the groups of four
       },
       {{1, eighth_order(5.0f)}, {26, eighth_order(30.0f)}, {41, eighth_order(45.0f)}, {53, eighth_order(57.0f)},
        {55, eighth_order(59.0f)}}},
      {"polynomial with inverse powers",
       0,
       1,
       0,
       [] {
         const float c[9] = {100.0f, 20.0f, -10.0f, 5.0f, 3.0f, -2.0f, 1.0f, 0.5f, 0.25f};
         for (int k = 0; k < 9; ++k) tp::GLB(13 + k, 1) = c[k];
         // Slots 22 to 24 multiply 1/x, 1/x^2 and 1/x^3, with x itself and not the reduced
         // variable t. At x = 5 they add 10 - 4 + 1.6 = 7.6 to the polynomial.
         tp::GLB(22, 1) = 50.0f;
         tp::GLB(23, 1) = -100.0f;
         tp::GLB(24, 1) = 200.0f;
         tp::BKPOS(1) = 30.0f;
       },
       {{1, eighth_order(5.0f) + 50.0f / 5.0f - 100.0f / 25.0f + 200.0f / 125.0f},
        {56, eighth_order(60.0f) + 50.0f / 60.0f - 100.0f / 3600.0f + 200.0f / 216000.0f}}},
      {"Debye-like term with a zero distance",
       1,
       -1,
       0,
       [] {
         tp::BKPOS(1) = 40.0f;
         tp::LAMDA(1, 1) = 1.54f;
         // Only the amplitude is set and the distance in slot 31 stays 0. The term must then take
         // its limit, the amplitude itself, at every point; evaluating sin(z)/z as it stands would
         // divide zero by zero.
         tp::GLB(25, 1) = 7.0f;
       },
       {{1, 7.0f}, {30, 7.0f}}},
      {"cosine series on time of flight",
       4,
       -1,
       1,
       [] {
         // The end of the range sets the scale of the angle: 180 degrees at x = 60, thus 3 degrees
         // for each unit of x. The coefficient in slot 14 goes with the cosine of one times that
         // angle, so x = 5 gives 1 + 2 cos(15) or about 2.932.
         tp::THMAX(1) = 60.0f;
         tp::GLB(13, 1) = 1.0f;
         tp::GLB(14, 1) = 2.0f;
       },
       // y = 3 x: at x = 5 cos(15 degrees), at x = 30 cos(90 degrees).
       {{1, 1.0f + 2.0f * std::cos(15.0f * 3.14159265f / 180.0f)}, {26, 1.0f}}},
      {"linear between two points",
       2,
       1,
       0,
       [] {
         tp::POS(1, 1) = 10.0f;
         tp::POS(2, 1) = 50.0f;
         tp::GLB(13, 1) = 100.0f;
         tp::GLB(14, 1) = 200.0f;
       },
       // Points below 10 take 100; 30 is half way; beyond 50 the added
       // point at 60 keeps 200; the last point copies the one before it.
       {{1, 100.0f}, {6, 100.0f}, {26, 150.0f}, {51, 200.0f}, {56, 200.0f}}},
      {"two points closer than 0.0001",
       3,
       1,
       0,
       [] {
         tp::POS(1, 1) = 10.0f;
         // The gap of 0.00005 is small but survives in single precision. The two heights make a
         // step: the point at x = 10 keeps 80, and beyond it the level is 90, with no slope of 10
         // / 0.00005 carried into the points that follow.
         tp::POS(2, 1) = 10.00005f;
         tp::POS(3, 1) = 60.0f;
         tp::GLB(13, 1) = 80.0f;
         tp::GLB(14, 1) = 90.0f;
         tp::GLB(15, 1) = 90.0f;
       },
       {{6, 80.0f}, {30, 90.0f}}},
      {"spline through five points on a line",
       5,
       -1,
       0,
       [] {
         // The last point stands at the end of the range: none is added,
         // and the natural spline through points on a line is that line.
         for (int j = 1; j <= 5; ++j) {
           // The points stand at 5, 18.75, 32.5, 46.25 and 60 with heights of twice their
           // position. Point 20 is at x = 24, between two of them, and must come out as 48.
           tp::POS(j, 1) = 5.0f + 13.75f * static_cast<float>(j - 1);
           tp::GLB(12 + j, 1) = 2.0f * tp::POS(j, 1);
         }
       },
       {{1, 10.0f}, {20, 48.0f}, {56, 120.0f}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    hand_model(56, 5.0f, 1.0f);  // 5 .. 60
    tp::NBCKGD(1) = r.nba;
    tp::ISBAC(1) = r.sign;
    tp::IXUNIT(1) = r.uni;
    r.set();
    // No expected background is negative, so a point that the calculation leaves out keeps -1 and
    // is seen. Without this it might hold a plausible value from the row before.
    for (int i = 1; i <= 56; ++i) tp::BK(i, 1) = -1.0f;
    wo::initial_background();
    for (const auto& [i, v] : r.expect) EXPECT_NEAR(tp::BK(i, 1), v, 1e-3f) << "point " << i;
  }
}

TEST_F(Listing, BackgroundFileOfVariableStep) {
  hand_model(5, 10.0f, 1.0f);
  tp::NBCKGD(1) = 1;
  tp::ISBAC(1) = 1;
  // A step that is not constant makes the file one of pairs, abscissa and intensity, one to a
  // line; with a constant step it would be read as a run of values.
  tp::ICONSTEP(1) = 0;
  wo::bkg_from_file(1) = true;
  put("hand.bac", "! title\n  ! a comment\n10.0 11.0\n11.0 12.0\n! another\n12.5 13.0\n\n13.0 99.0\n");
  for (int i = 1; i <= 5; ++i) tp::BK(i, 1) = -1.0f;
  wo::initial_background();
  // The comments are skipped, the blank line ends the values, the points
  // after the last value keep it with a warning.
  EXPECT_EQ(tp::BK(1, 1), 11.0f);
  EXPECT_EQ(tp::BK(2, 1), 12.0f);
  // The third pair is at 12.5 while the third point is at 12, and the value is 13 all the same.
  // Pairs are taken in their order, not interpolated: interpolation between 11 and 12.5 would give
  // about 12.67. The 99 after the blank line must not turn up in any point.
  EXPECT_EQ(tp::BK(3, 1), 13.0f);
  EXPECT_EQ(tp::BK(5, 1), 13.0f);
  un::close_unit(7);
  EXPECT_NE(slurp("hand.out").find(" => WARNING: the background file of pattern  1 ends     2 points early"),
            std::string::npos);
}

TEST_F(Listing, AdditionalBackgroundProfiles) {
  hand_model(4, 10.0f, 1.0f);
  tp::NBCKGD(1) = 0;
  tp::BKPOS(1) = 10.0f;
  tp::GLB(13, 1) = 1.0f;
  tp::IGLMORE(1) = 2;
  tp::NBk_pr(1) = 2;
  // Only the first profile has a name. The second is looked for under the code of the job with its
  // number, hand_2.bac, as the listing confirms below.
  tp::FILEBKG(1, 1) = "prof";
  tp::GLB(213, 1) = 2.0f;
  tp::AGLB(213, 1) = 21.0f;
  tp::GLB(214, 1) = 0.5f;
  put("prof.bac", "first profile\n1 2\n3 4\n");
  put("hand_2.bac", "second profile\n10 10 10 10\n");
  const long long memo = tp::memo;
  wo::initial_background();
  // The constant polynomial gives 1, to which each profile adds its coefficient times its value: 1
  // + 2 * 1 + 0.5 * 10 = 8 at the first point and 1 + 2 * 4 + 0.5 * 10 = 14 at the fourth. The
  // four values of prof.bac stand on two lines, so values are counted and not lines.
  EXPECT_EQ(tp::BK(1, 1), 1.0f + 2.0f * 1.0f + 0.5f * 10.0f);
  EXPECT_EQ(tp::BK(4, 1), 1.0f + 2.0f * 4.0f + 0.5f * 10.0f);
  EXPECT_GE(tp::memo, memo);
  un::close_unit(7);
  EXPECT_NE(slurp("hand.out")
                .find("\n => Additional background profiles read :  2\n"
                      "    Coefficients of the linear combination and codes : \n"
                      "      2.0000      0.5000\n"
                      "     21.0000      0.0000\n"
                      "    Background profile #1 read from file: prof.bac\n"
                      "    Background profile #2 read from file: hand_2.bac\n \n"),
            std::string::npos);
  // No profile: the two headings and two empty value lines.
  un::open_unit(7, "none.out", "replace");
  tp::NBk_pr(1) = 0;
  wo::initial_background();
  un::close_unit(7);
  EXPECT_EQ(slurp("none.out"),
            "\n => Additional background profiles read :  0\n"
            "    Coefficients of the linear combination and codes : \n\n\n"
            " \n");
}

// A value of a background or correction file that is not a finite number
// (or a background beyond the range of an intensity, or an abscissa of a
// correction table below the one before it) stops the run; the
// console names the file and the line, whatever the layout of the file.
TEST_F(Listing, SideFileValuesThatAreNotNumbersStopTheRunNamingTheLine) {
  // Two texts are looked for in different places: stop is part of the message of the stop, and
  // where is part of what goes to the console. read is the section that meets the file, run under
  // catch_stop.
  struct row {
    const char* what;
    const char* file;
    const char* text;
    std::function<void()> set;
    std::function<void()> read;
    const char* stop;
    const char* where;
  };
  const auto background = [] { wo::initial_background(); };
  const auto corrections = [] {
    wo::read_intensity_corrections(1);
    // Kind 2 is a function that is applied to the observed points after it was read. The row with
    // the overflow has finite numbers in its file, so reading accepts them and only this second
    // step can fail.
    if (tp::ICORR(1) == 2 && tp::ITYCORR(1) == 2) wo::corr_prof(1);
  };
  const row rows[] = {
      {"background file, a value a point", "hand.bac", "title\n1 2 3\n4 nan 6\n",
       [] {
         tp::NBCKGD(1) = 1;
         wo::bkg_from_file(1) = true;
       },
       background, "background file *.BAC lies outside its range", "file hand.bac, line 3"},
      {"background file, pairs", "hand.bac", "! title\n10 1\n11 1e12\n",
       [] {
         tp::NBCKGD(1) = 1;
         tp::ICONSTEP(1) = 0;
         wo::bkg_from_file(1) = true;
       },
       background, "background file *.BAC lies outside its range", "file hand.bac, line 3"},
      {"background file, a value too large for single precision", "hand.bac", "title\n1 2 3\n4 5 -1e40\n",
       [] {
         // -1e40 is a valid number in the text but lies beyond single precision, whose limit is
         // near 3.4e38. It becomes an infinity on reading, which is why the expected message shows
         // -Inf and not the text of the file.
         tp::NBCKGD(1) = 1;
         wo::bkg_from_file(1) = true;
       },
       background, "background file *.BAC lies outside its range",
       "The background intensity -Inf must lie between -1.0E+09 and 1.0E+09: file hand.bac, line 3"},
      {"background file, pairs, abscissa", "hand.bac", "! title\n10 1\n11 1\ninf 2\n",
       [] {
         tp::NBCKGD(1) = 1;
         tp::ICONSTEP(1) = 0;
         wo::bkg_from_file(1) = true;
       },
       background, "background file *.BAC lies outside its range", "file hand.bac, line 4"},
      {"additional background profile", "prof.bac", "profile\n1 2\n3 4\n5\n-inf 6\n",
       [] {
         tp::IGLMORE(1) = 2;
         tp::NBk_pr(1) = 1;
         tp::FILEBKG(1, 1) = "prof";
       },
       background, "Error reading additional background file", "file prof.bac, line 5"},
      {"correction table", "hand.cor", "title\n10 1.0\n20 nan\n30 2.0\n", [] { tp::ICORR(1) = 1; }, corrections,
       "intensity-correction file of pattern  1", "file hand.cor, line 3"},
      {"correction table out of order", "hand.cor", "title\n10 1.0\n30 2.0\n20 1.5\n", [] { tp::ICORR(1) = 1; },
       corrections, "intensity-correction file of pattern  1",
       "abscissae of the intensity-correction file must not decrease: file hand.cor, line 4"},
      {"correction polynomial", "hand.cor", "title\n1 1 3\n1.0\n2.0 inf\n", [] { tp::ICORR(1) = 2; }, corrections,
       "intensity-correction file of pattern  1", "file hand.cor, line 4"},
      {"correction that overflows", "hand.cor", "title\n2 1 2\n1.0 1e20\n0 0\n", [] { tp::ICORR(1) = 2; },
       corrections, "gives a value that is not finite at the point      1", ""},
      {"numerical profile", "hand.shp", "title\n 1 1 10.0\n0.0\n nan 1\n", [] {}, [] { wo::read_numerical_profile(); },
       "Error reading the numerical profile file", "file hand.shp, line 4"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    hand_model(6, 10.0f, 1.0f);
    // The corrections divide these intensities and variances, so they need known finite values;
    // otherwise a failure could come from the data and not from the file.
    for (int i = 1; i <= 6; ++i) {
      tp::Y(i, 1) = 100.0f;
      tp::VAR(i, 1) = 100.0f;
    }
    put(r.file, r.text);
    r.set();
    // The console starts empty for each row. Several rows expect the same file and line, and a
    // message left by an earlier row would satisfy the search below.
    un::close_unit(34);
    un::open_unit(34, "console.txt", "replace");
    EXPECT_NE(catch_stop(r.read).find(r.stop), std::string::npos);
    un::flush_unit(34);
    EXPECT_NE(console().find(r.where), std::string::npos) << console();
    // A stop leaves the reading section by an exception. The file has to be closed on that path
    // too, or the next row could not open the unit afresh and the removal below could fail where
    // open files are locked.
    EXPECT_FALSE(un::is_connected(12) || un::is_connected(99)) << "the file is closed";
    fs::remove(r.file);
  }
}

// ---------------------------------------------------------------- corrections

TEST_F(Listing, ProfileCorrectionDividesTheIntensities) {
  hand_model(3, 10.0f, 10.0f);
  for (int i = 1; i <= 3; ++i) {
    tp::Y(i, 1) = 100.0f;
    tp::VAR(i, 1) = 100.0f;
  }
  tp::ITYFUNC(1) = 1;
  tp::NPCORR(1) = 1;
  tp::CORRV(1, 1) = 2.0f;
  tp::CORRP(1, 1) = 0.0f;
  wo::corr_prof(1);
  // The correction is 2, so the intensity goes from 100 to 50. The variance is divided by the
  // square of the correction, 100 / 4 = 25, because a standard deviation scales like the
  // intensity.
  EXPECT_EQ(tp::Y(2, 1), 50.0f);
  EXPECT_EQ(tp::VAR(2, 1), 25.0f);
  // Exponential form with three terms: C = c1 + c2 exp(-c3/x^2)/x^5.
  tp::ITYFUNC(1) = 2;
  tp::NPCORR(1) = 3;
  tp::CORRV(1, 1) = 1.0f;
  tp::CORRV(2, 1) = 1.0e5f;
  tp::CORRV(3, 1) = 100.0f;
  tp::CORRV(4, 1) = 5.0f;  // beyond the three terms: not used
  // The first correction has already halved this point, so its intensity is set again before the
  // second one is applied.
  tp::Y(1, 1) = 100.0f;
  wo::corr_prof(1);
  // At x = 10 the exponent is -100 / 100 = -1 and x^5 is 1e5, which cancels the second
  // coefficient. The correction is 1 + exp(-1), about 1.368, and the intensity becomes about 73.1.
  const float c = 1.0f + 1.0e5f * std::exp(-1.0f) / 1.0e5f;
  EXPECT_NEAR(tp::Y(1, 1), 100.0f / c, 1e-4f);
  // A correction of zero cannot divide.
  tp::ITYFUNC(1) = 1;
  tp::CORRV(1, 1) = 0.0f;
  tp::NPCORR(1) = 1;
  EXPECT_NE(catch_stop([] { wo::corr_prof(1); }).find("is zero at the point"), std::string::npos);
}

TEST_F(Listing, VarianceCorrections) {
  hand_model(12, 10.0f, 1.0f);  // 10 .. 21
  for (int i = 1; i <= 12; ++i) tp::VAR(i, 1) = 100.0f;
  tp::IXUNIT(1) = 0;
  // The general table is valid and would change a variance of 100 to 99. It is there to show two
  // things: the table named after the job goes before it, and when that one is refused the program
  // does not fall back on the general one.
  put("corr_var.wgt", "generic\n0 1.0\n0 1\n100 1\n200 1\n300 1\n400 1\n");
  put("hand.wgt", "own table\n0 2.0\n10 3\n11 3\n12 3\n20 1\n");  // 4 pairs only
  engine::variances::corr_variances(1, 12);
  EXPECT_EQ(tp::VAR(1, 1), 100.0f) << "a table of four pairs is refused";
  // One more pair than the refused table, five in all, is enough for the table to be used. The
  // second line gives the multiplier 2.
  put("hand.wgt", "own table\n0 2.0\n10 3\n11 3\n12 3\n20 1\n30 1\n");
  engine::variances::corr_variances(1, 12);
  // Squares of the values: 9 at 10, 11 and 12, times 2.
  EXPECT_EQ(tp::VAR(1, 1), 100.0f - 18.0f);
  EXPECT_EQ(tp::VAR(3, 1), 100.0f - 18.0f);
  // The squares are interpolated, not the values. Between 9 at 12 and 1 at 20 the square at 13 is
  // 8, and 100 - 2 * 8 = 84. Interpolating the values first would give 2.75, its square 7.5625 and
  // a variance of 84.875.
  EXPECT_NEAR(tp::VAR(4, 1), 100.0f - 2.0f * (9.0f - 8.0f / 8.0f), 1e-4f);  // at 13, between 12 and 20
  EXPECT_EQ(lines_of(slurp("hand_test_var.xy")).size(), 12u);
  EXPECT_TRUE(fs::exists("hand_test_var2.xy"));
  EXPECT_FALSE(fs::exists("test_var.xy"));
  un::close_unit(7);
  const std::string out = slurp("hand.out");
  EXPECT_NE(out.find(" => WARNING: too small number of points in file => hand.wgt\n"
                     " => WARNING: corrected variances are not used!\n"),
            std::string::npos);
  EXPECT_NE(out.find(" => File for modifying variances => hand.wgt\n"), std::string::npos);
  EXPECT_NE(out.find("    Multiplier factor:     2.0000\n    Scattering variable: 2Theta \n"), std::string::npos);
}

// A variance table that cannot be used (a multiplier or a pair that is not
// finite, abscissae that go down, a correction that overflows) leaves every
// variance as it was, with the line of the file named; corrected variances
// at or below zero are counted in the listing.
TEST_F(Listing, UnusableVarianceTablesLeaveTheVariances) {
  struct row {
    const char* table;
    const char* warning;
  };
  // Each row breaks a different step of the work. 1e20 is finite but its square, 1e40, is not in
  // single precision. In the last row every square is finite, 1e20 for the first pair, and only
  // the product with the multiplier 1e30 overflows, so the message names a point and not a line.
  const row rows[] = {
      {"t\n0 nan\n10 3\n11 3\n12 3\n20 1\n30 1\n",
       " => WARNING: the multiplier factor is not a finite number: line 2 of file => hand.wgt\n"},
      {"t\n0 2.0\n10 3\n11 3\nnan 3\n20 1\n30 1\n",
       " => WARNING: a value is not a finite number (or its square is not): line 5 of file => hand.wgt\n"},
      {"t\n0 2.0\n10 3\n11 1e20\n12 3\n20 1\n30 1\n",
       " => WARNING: a value is not a finite number (or its square is not): line 4 of file => hand.wgt\n"},
      {"t\n0 2.0\n10 3\n12 3\n11 3\n20 1\n30 1\n",
       " => WARNING: the abscissae must be increasing: line 5 of file => hand.wgt\n"},
      {"t\n0 1e30\n10 1e10\n11 3\n12 3\n20 1\n30 1\n",
       " => WARNING: the correction is not a finite number at point 1 with the values of file => hand.wgt\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.table);
    hand_model(12, 10.0f, 1.0f);
    for (int i = 1; i <= 12; ++i) tp::VAR(i, 1) = 100.0f;
    put("hand.wgt", r.table);
    engine::variances::corr_variances(1, 12);
    // All points are checked, since a bad pair may come after good ones: the table has to be
    // accepted as a whole before the first variance is changed. The test file with the corrected
    // variances must not appear either.
    for (int i = 1; i <= 12; ++i) EXPECT_EQ(tp::VAR(i, 1), 100.0f) << i;
    un::close_unit(7);
    EXPECT_NE(slurp("hand.out").find(std::string(r.warning) + " => WARNING: corrected variances are not used!\n"),
              std::string::npos)
        << slurp("hand.out");
    EXPECT_FALSE(fs::exists("hand_test_var.xy"));
  }
  hand_model(12, 10.0f, 1.0f);
  for (int i = 1; i <= 12; ++i) tp::VAR(i, 1) = 100.0f;
  put("hand.wgt", "t\n0 20.0\n10 3\n11 3\n12 3\n20 1\n30 1\n");
  engine::variances::corr_variances(1, 12);
  // With the multiplier 20 the square 9 takes away 180 from 100 and leaves -80.
  EXPECT_EQ(tp::VAR(1, 1), 100.0f - 180.0f) << "a variance driven below zero is kept";
  un::close_unit(7);
  // The squares are 9 at 10, 11 and 12 and then fall by 1 for each point: 8 at 13 down to 5 at 16.
  // Twenty times 5 is exactly 100, so the point at 16 ends at zero and counts; the one at 17 keeps
  // 20 and does not. That makes seven points.
  EXPECT_NE(slurp("hand.out").find(" => WARNING: 7 point(s) get a corrected variance at or below zero (ratios in "
                                   "hand_test_var2.xy)\n"),
            std::string::npos);
}

// ---------------------------------------------------------------- comment blocks and calculation modes

TEST_F(Listing, CommentBlocks) {
  hand_model(1, 10.0f, 1.0f);
  // The calls write one after the other to the same unit, so the indices checked below depend on
  // their order and on the number of lines each block has. A line added to one block moves every
  // index after it.
  wo::comshif(0);
  wo::comsize(-12);
  wo::comstra(12);
  wo::comsize(-5);
  wo::comsize(17);
  wo::comments4(2);
  un::close_unit(7);
  const std::vector<std::string> l = lines_of(slurp("hand.out"));
  ASSERT_EQ(l.size(), 23u);
  EXPECT_EQ(l[0], " ==> Sorry, no shift model available!   0");
  EXPECT_EQ(l[1], " =>  Broadening of Bragg reflections according to the expressions: ");
  EXPECT_EQ(l[7], "     The presence of this type of broadening is typical of antiphase domains ");
  EXPECT_EQ(l[8], "");
  EXPECT_EQ(l[9], " => Cubic Anisotropic Broadening using Cubic Harmonics up");
  EXPECT_EQ(l[14].size(), 52u);
  EXPECT_EQ(l[15], "");
  EXPECT_EQ(l[16], "");
  EXPECT_EQ(l[17], " ==>  Rigid Body constraints for phase  2");
  EXPECT_EQ(l[19].size(), 77u);
  EXPECT_EQ(l[21], "                 =========================================");
  EXPECT_EQ(l[22], "");
}

TEST_F(Listing, CalculationModes) {
  struct phase {
    int jbt, npr, jtyp, str;
  };
  struct row {
    bool opt;
    std::vector<phase> phases;
    int mode;
  };
  // The rows show how little decides the mode. With profile 7 and type 1, a single phase gives 11,
  // while a second phase of another kind or a strain code of 1 gives 10. Profile 5 under the same
  // two changes gives 0.
  const std::vector<row> rows = {
      {false, {{0, 7, 0, 0}}, 0},
      {true, {{0, 7, 0, 0}, {0, 7, 0, 0}}, 15},
      {true, {{0, 5, 0, 0}, {0, 5, 0, 0}}, 5},
      {true, {{0, 5, 1, 0}, {1, 5, 1, 0}}, 0},
      {true, {{0, 7, 1, 0}, {1, 7, 1, 0}}, 10},
      {true, {{0, 5, 1, 1}}, 0},
      {true, {{0, 7, 1, 1}}, 10},
      {true, {{0, 7, 1, 0}}, 11},
      {true, {{4, 6, 0, 0}}, 0},
  };
  for (const row& r : rows) {
    hand_model(1, 10.0f, 1.0f);
    tp::Optimize = r.opt;
    tp::NPHASE = static_cast<int>(r.phases.size());
    for (int ph = 1; ph <= tp::NPHASE; ++ph) {
      const phase& f = r.phases[static_cast<std::size_t>(ph - 1)];
      tp::JBT(ph) = f.jbt;
      tp::NPRO(ph, 1) = f.npr;
      tp::JTYP(ph, 1) = f.jtyp;
      tp::ISTR(ph) = f.str;
      // The phase must contribute to the pattern, or it would have no say in the choice of the
      // mode.
      tp::JCONTR(ph, 1) = 1;
    }
    wo::set_calc_mode();
    EXPECT_EQ(tp::CALC_MODE(1), r.mode) << "row with " << r.phases.size() << " phases, mode " << r.mode;
    un::close_unit(7);
    const std::string out = slurp("hand.out");
    if (r.opt)
      EXPECT_NE(out.find(" => Calculation mode for patter#:   1  " + wo::calc_mode_name(r.mode)), std::string::npos);
    else
      EXPECT_EQ(out, " \n => No optimization for routine tasks\n");
  }
  // The number of phases is a global that TearDown does not put back. Tests that follow in the
  // same process should not find phases that this one made up.
  tp::NPHASE = 0;
}


TEST_F(Listing, CodewordsOfTheProfileParameters) {
  hand_model(1, 10.0f, 1.0f);
  tp::N_PATT = 3;
  tp::NPHASE = 1;
  for (int p = 1; p <= 3; ++p) {
    tp::JCONTR(1, p) = p == 2 ? 0 : 1;
    tp::NPRO(1, p) = 7;
    tp::IRF(1, p) = 0;
    tp::IXUNIT(p) = 0;
    // Every codeword is ten times its slot plus one, so a printed number tells where it was taken
    // from: 171 is slot 17, and the asymmetry line with 141, 351, 361 and 371 shows slots 14, 35,
    // 36 and 37. A wrong slot is seen at once in the text.
    for (int j = 1; j <= 60; ++j) tp::APAR(1, j, p) = static_cast<float>(10 * j + 1);
  }
  tp::ISTR(1) = 1;
  tp::ISMO(1) = 0;
  wo::print_codesprof(1);
  un::close_unit(7);
  const std::string out = slurp("hand.out");
  // Two blocks, for the patterns the phase contributes to.
  EXPECT_NE(out.find(" ==> CODEWORDS FOR PROFILE PARAMETERS of PATTERN#  1\n"), std::string::npos);
  EXPECT_EQ(out.find("PATTERN#  2"), std::string::npos);
  EXPECT_NE(out.find(" ==> CODEWORDS FOR PROFILE PARAMETERS of PATTERN#  3\n"), std::string::npos);
  EXPECT_NE(out.find("\n => Overall scale factor:   11.000\n => ETA (p-Voigt) OR M (Pearson VII):  171.000\n"),
            std::string::npos);
  EXPECT_NE(out.find(" => Direct cell parameters:   61.000  71.000  81.000  91.000 101.000 111.000\n"),
            std::string::npos);
  EXPECT_NE(out.find(" => Asymmetry parameters     :  141.000 351.000 361.000 371.000\n"), std::string::npos);
  // A generalized strain shows the plain strain codes as 0, then its block.
  EXPECT_NE(out.find(" => Strain parameters        :    0.000   0.000   0.000\n"
                     " => Size   parameters        :  341.000 511.000\n"),
            std::string::npos);
  EXPECT_NE(out.find("\n\n => Generalized Strain parameters and codes\n\n"), std::string::npos);

  // Integrated data: one domain writes an empty fraction record; seven scale
  // factors take two records.
  un::open_unit(7, "int.out", "replace");
  tp::N_PATT = 1;
  tp::ISTR(1) = 0;
  // This code turns the block of a profile into the one for integrated data, which lists scale
  // factors, domains and extinction in place of the profile parameters.
  tp::IRF(1, 1) = 4;
  tp::N_domains(1) = 1;
  wo::print_codesprof(1);
  tp::N_domains(1) = 0;
  // A record holds six factors, so the seventh opens a second record, which is printed with all
  // its six slots. The slots are not in one run: the first record takes 1 to 5 and then 12, the
  // second 20 to 25. A third record would begin at 13 and must not appear.
  tp::NUM_SCALE(1) = 7;
  wo::print_codesprof(1);
  un::close_unit(7);
  const std::string ints = slurp("int.out");
  EXPECT_NE(ints.find("\n => Scale factor :   11.000\n\n => Domain Fractions ( 1: 5): \n"), std::string::npos);
  EXPECT_NE(ints.find("\n => Scale factors ( 1: 6):   11.000  21.000  31.000  41.000  51.000 121.000\n"
                      "\n => Scale factors ( 7:12):  201.000 211.000 221.000 231.000 241.000 251.000\n"),
            std::string::npos);
  EXPECT_EQ(ints.find("(13:18)"), std::string::npos);
  EXPECT_NE(ints.find(" => Extinction parameters:  131.000 141.000 151.000 161.000 171.000 181.000 191.000\n\n"),
            std::string::npos);
  tp::NPHASE = 0;
  tp::IRF(1, 1) = 0;
  tp::NUM_SCALE(1) = 0;
}


TEST_F(Listing, BackgroundPointsExcludedRegionsAndScatteringData) {
  hand_model(10, 5.0f, 1.0f);
  tp::NBCKGD(1) = 25;
  tp::ISBAC(1) = 1;
  for (int j = 1; j <= 25; ++j) {
    // The 25 points stand at 5 to 29, so point j is at 4 + j. That places 10, 11 and 12 at j = 6,
    // 7 and 8, the slots 18 to 20 whose codes are looked at below.
    tp::POS(j, 1) = 4.0f + static_cast<float>(j);
    tp::GLB(12 + j, 1) = 100.0f;
    tp::AGLB(12 + j, 1) = 1.0f;
  }
  tp::brefint(1) = true;
  tp::NEXCRG(1) = 2;
  tp::ALOW(1, 1) = 10.0f;  // points at 10 .. 12: limits included
  tp::AHIGH(1, 1) = 12.0f;
  tp::ALOW(2, 1) = 11.5f;  // overlaps: 12 is fixed twice
  tp::AHIGH(2, 1) = 12.2f;
  tp::NSCAT(1) = 1;
  tp::JOBTYP(1) = 1;
  tp::NAM(1, 1) = "Ox";
  tp::ITY(1, 1) = 0;
  tp::DFP(1, 1) = 0.5803f;
  // A coefficient that plain scattering lengths do not use. It is set so that the test can see it
  // cleared.
  tp::AC(1, 1, 1) = 3.0f;
  wo::write_background_scattering();
  un::close_unit(7);
  const std::vector<std::string> l = lines_of(slurp("hand.out"));
  ASSERT_GE(l.size(), 40u);
  EXPECT_EQ(l[0], " => Background ==> ");
  EXPECT_EQ(l[1], "    Position   Intensity");
  EXPECT_EQ(l[2], "        5.00      100.00        1.00");
  EXPECT_EQ(l[22], "") << "the repeated group starts a new record after twenty points";
  EXPECT_EQ(l[23], "       25.00      100.00        1.00");
  EXPECT_EQ(l[28], "");
  EXPECT_EQ(l[29], " ");
  EXPECT_EQ(l[30], " => Background height fixed to      100.00 at point (in excluded region):        10.00");
  // Four lines for three points: 10, 11 and 12 from the first region, and 12 again from the
  // second, which starts at 11.5 and so holds none of the other two.
  EXPECT_EQ(l[33], " => Background height fixed to      100.00 at point (in excluded region):        12.00");
  EXPECT_EQ(l[34], "");
  EXPECT_EQ(l[35], " => Excluded regions for Pattern#  1");
  EXPECT_EQ(l[37], "     10.0000     12.0000");
  EXPECT_EQ(l[39], "");
  EXPECT_EQ(l[40], " => Scattering lengths (real & imaginary parts) ==>");
  EXPECT_EQ(l[41], "    For Ox     0.580300  0.000000");
  EXPECT_EQ(l[42], " => Number of Least-Squares parameters varied:     0");
  EXPECT_EQ(tp::AGLB(12 + 6, 1), 0.0f);  // 10
  EXPECT_EQ(tp::AGLB(12 + 8, 1), 0.0f);  // 12
  EXPECT_EQ(tp::AGLB(12 + 9, 1), 1.0f);  // 13, outside
  EXPECT_EQ(tp::AC(1, 1, 1), 0.0f) << "plain scattering lengths carry no coefficients";

  // Electrons: the Mott lines and coefficients with no anomalous terms;
  // X-ray tables of interpolation.
  un::open_unit(7, "scatt.out", "replace");
  tp::NBCKGD(1) = 0;
  tp::NEXCRG(1) = 0;
  // The anomalous term was set to 0.5803 for the neutron part above, and the electron listing
  // prints it as 0.000000.
  tp::JOBTYP(1) = 4;
  tp::NAM(1, 1) = "C";
  wo::write_background_scattering();
  tp::JOBTYP(1) = 0;
  // A negative number of scatterers means tables for linear interpolation. NPSC gives the number
  // of pairs of the table, here two, with the abscissa in STAR and the factor in AC.
  tp::NSCAT(1) = -1;
  tp::NPSC(1, 1) = 2;
  tp::STAR(1, 1, 1) = 0.0f;
  tp::AC(1, 1, 1) = 6.0f;
  tp::STAR(2, 1, 1) = 500.0f;
  tp::AC(2, 1, 1) = 3.0f;
  wo::write_background_scattering();
  un::close_unit(7);
  EXPECT_EQ(slurp("scatt.out"),
            " => Scattering factors ==>\n"
            " => Electron diffraction, scattering factors calculated using the Mott formula fe=(Z-fx(s))/s^2\n"
            "    The coefficients below correspond to the calculation of fx(s)= Sum{a(i)exp(-b(i)*s^2)}+c  \n"
            " -> For c    Dfp=  0.000000 Dfpp=  0.000000\n"
            "    Coefficients:   0.000000  0.000000  0.000000  0.000000  0.000000  0.000000  0.000000  0.000000  "
            "0.000000\n"
            " => Number of Least-Squares parameters varied:     0\n"
            " => Scattering factors ==>\n"
            "\n     *(Tables for Linear Interpolation)*\n\n"
            " => For c    Dfp=  0.000000 Dfpp=  0.000000\n"
            " =>  R*=1000/d       F(R*)   \n\n"
            "       0.00000       6.00000\n"
            "     500.00000       3.00000\n"
            " \n"
            " => Number of Least-Squares parameters varied:     0\n");
}

TEST_F(Listing, ConditionsOfEachPattern) {
  struct row {
    const char* what;
    std::function<void()> set;
    std::string expect;  // a piece of the listing
  };
  const std::vector<row> rows = {
      {"energy dispersive", [] { tp::IXUNIT(1) = 2; },
       " => Global Refinement of X-ray powder diffraction data                          \n"
       " => Energy Dispersive X-ray data                                                \n"},
      {"integrated neutron data",
       [] {
         tp::JOBTYP(1) = 1;
         tp::ICRYG = 1;
       },
       " => Refinement/Calculation of Neutron integrated intensity data or Flipping Rati\n"},
      {"spline points",
       [] {
         tp::NBCKGD(1) = 7;
         tp::ISBAC(1) = -1;
       },
       " => Background interpolated by cubic splines between the    7 points given\n"},
      {"linear points", [] { tp::NBCKGD(1) = 7; },
       " => Background linearly interpolated between the    7 points given\n"},
      {"negative weighting code", [] { tp::IWGT(1) = -1; }, " => Conventional weights: w=1.0/Variance(yobs)\n"},
      {"Fourier filtering",
       [] {
         tp::NBCKGD(1) = 2;
         tp::ISBAC(1) = -1;
       },
       " => Background adjusted by Fourier filtering \n"},
      {"calculated neutron pattern", [] { tp::JOBTYP(1) = 3; }, " => Pattern calculation, Neutrons\n"},
      {"intensity corrections",
       [] {
         tp::ICORR(1) = 1;
         // The table ends at the line that is not a pair, and the pair after it is not taken up,
         // although it could be read.
         put("hand.cor", "title\n10 1.0\n20 1.5\n30 2.0\nnot a pair\n40 9\n");
       },
       " => Intensities corrections in file *.cor\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // A fresh model for each row, with units 7 and 8 opened anew, so that neither a setting nor a
    // line of the listing from one row can satisfy the next.
    hand_model(3, 10.0f, 1.0f);
    tp::NPROF(1) = 5;
    r.set();
    wo::write_pattern_conditions();
    un::close_unit(7);
    EXPECT_NE(slurp("hand.out").find(r.expect), std::string::npos) << slurp("hand.out");
  }
  // This relies on the correction row being the last of the table: its result is still in the
  // store here. A row added after it, or the next call of hand_model, may change these values.
  EXPECT_EQ(tp::NPCORR(1), 3) << "an unreadable line ends the correction table";
  EXPECT_EQ(tp::CORRV(3, 1), 2.0f);
  // The integrated-data block ends after the job line.
  hand_model(3, 10.0f, 1.0f);
  tp::ICRYG = 1;
  wo::write_pattern_conditions();
  un::close_unit(7);
  EXPECT_EQ(slurp("hand.out").find("Number of phases"), std::string::npos);
  tp::ICRYG = 0;
  hand_model(3, 10.0f, 1.0f);
  tp::NBCKGD(1) = 2;
  tp::ISBAC(1) = -1;
  wo::write_pattern_conditions();
  // The two settings that select Fourier filtering also change the code IPL, which this test does
  // not set itself.
  EXPECT_EQ(tp::IPL(1), 2);
}

// Every shape of the engine's table is listed with its number, its name and
// its formula (the axial-divergence text where it has that asymmetry); a
// shape added to the table without its listing has no row here and fails.
TEST_F(Listing, EveryPeakShapeOfTheTableIsListedWithItsFormula) {
  // Rows are found by the number of the shape, not by their position. A shape without a name or
  // formula has a row with no lines, which is different from having no row: the first is checked
  // to list nothing more, the second fails.
  struct row {
    int npr;
    std::vector<std::string> lines;
  };
  const std::string axial = "    divergence as formulated by: ";
  const std::string eta0 = "                 X-parameter correspond to: ETA=ETA0+X*2theta";
  const std::string b2b = "    Decay double Exponential convoluted with pseudo-Voigt:";
  const std::vector<row> rows = {
      {0, {}},
      {1, {}},
      {2, {}},
      {3, {}},
      {4, {" => Tripled pseudo-Voigt function (ETA unique)", "      p4(x) = X*pV(x-D) + (1-X-Y)*pV(x) + Y*pV(x+D) "}},
      {5, {" => Pseudo-Voigt function (ETA variable)", eta0}},
      {6, {" => Normalized Pearson VII (m exponent variable)", "                m=m0+100*X/2theta+10000*Y/2theta**2 "}},
      {7, {" => T-C-H Pseudo-Voigt function ", axial}},
      {8, {" => Numerical profile provided by user in file GLOBAL.SHP"}},
      {9, {" => T.O.F Profile Function #1 ", b2b}},
      {10, {" => T.O.F Profile Function #1 ", b2b}},
      {11, {" => Split pseudo-Voigt function ", "    For x<=0 eta and FWHM (H) are different than for x>0"}},
      {12, {" => Pseudo-Voigt function (ETA variable)", eta0, axial}},
      {13, {" => T.O.F Profile Function #3 ", "    Ikeda-Carpenter function convoluted with pseudo-Voigt:"}},
  };
  // The loop goes over the engine's own table and looks each shape up in the rows. Looping over
  // the rows would pass in silence when the engine gets a shape that is not among them.
  for (const engine::peak_shapes::peak_shape& shape : engine::peak_shapes::shapes) {
    SCOPED_TRACE("profile " + std::to_string(shape.npr));
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const row& r) { return r.npr == shape.npr; });
    ASSERT_NE(it, rows.end()) << "no listing expected for this shape";
    hand_model(3, 10.0f, 1.0f);
    tp::NPROF(1) = shape.npr;
    // Shape 8 would otherwise look for a profile file, and there is none in the scratch directory.
    // The flag says that it has been read; it is shared by later tests and is cleared again after
    // the loop.
    wo::shp_read = true;
    wo::write_pattern_conditions();
    un::close_unit(7);
    const std::string out = slurp("hand.out");
    std::string head = " => The ";
    // The number stands right-aligned in four places, so one digit takes three blanks before it
    // and two digits take two. The ending is "th" for each number.
    head += std::string(shape.npr < 10 ? "   " : "  ") + std::to_string(shape.npr) + "th default profile function was selected\n";
    size_t at = out.find(head);
    ASSERT_NE(at, std::string::npos) << out;
    at += head.size();
    // The listed lines follow the number in their order; a shape without a
    // name or formula lists nothing after it (it closes the pattern's block).
    for (const std::string& l : it->lines) {
      const size_t next = out.find(l + "\n", at);
      ASSERT_NE(next, std::string::npos) << l << "\n" << out.substr(at);
      // Goes on after the newline of the line just found, so the lines must follow in the given
      // order, though others may stand between them.
      at = next + l.size() + 1;
    }
    if (it->lines.empty()) {
      EXPECT_EQ(out.substr(at), "");
    }
  }
  wo::shp_read = false;
}

TEST_F(Listing, NumericalProfileIsReadOncePerRun) {
  hand_model(3, 10.0f, 1.0f);
  tp::N_PATT = 2;
  for (int p = 1; p <= 2; ++p) {
    tp::NPROF(p) = 8;
    tp::JOBTYP(p) = 0;
  }
  io::FILEDAT(2) = "hand";
  // Two points and two profiles. The list of angles and the values of a point may run on to the
  // next line: 20 is the second angle, and the second point continues with 7 and 8. After the
  // abscissa come a P_8 and a PP_8 for each profile, so P_8(1, 2) is 3 and PP_8(2, 2) is 8.
  put("hand.shp", "numerical profile\n 2 2 10.0\n  20.0\n-0.5 1 2 3 4\n0.5 5 6\n 7 8\n");
  wo::shp_read = false;
  wo::write_pattern_conditions();
  EXPECT_EQ(tp::NP8, 2);
  EXPECT_EQ(tp::NUPR, 2);
  EXPECT_EQ(tp::ANPR(2), 20.0f);
  EXPECT_EQ(tp::X_8(2), 0.5f);
  EXPECT_EQ(tp::P_8(1, 2), 3.0f);
  EXPECT_EQ(tp::PP_8(2, 2), 8.0f);
  EXPECT_TRUE(wo::shp_read);
  // A second pattern with the numerical profile does not read it again.
  fs::remove("hand.shp");
  // With the file gone, another attempt to read it would stop the run, so an empty stop text
  // proves that the flag is respected.
  EXPECT_EQ(catch_stop([] { wo::write_pattern_conditions(); }), "");
}

TEST_F(Listing, GlobalParametersAndPointsOfEachPattern) {
  hand_model(3, 10.0f, 1.0f);
  tp::GLB(9, 1) = 1.5406f;
  tp::AGLB(9, 1) = 0.5f;
  tp::LAMDA(1, 1) = 1.54f;
  tp::JOBTYP(1) = 2;
  tp::THMIN(1) = 10.0f;
  tp::STEP(1) = 0.02f;
  tp::THMAX(1) = 100.0f;
  wo::write_pattern_globals(1);
  // The limit is strict: a code of 0.5 leaves the wavelength alone, while 0.51 below counts as
  // refined and copies the global parameter from slot 9 to both wavelengths.
  EXPECT_EQ(tp::LAMDA(1, 1), 1.54f) << "a wavelength code of 0.5 is not refined";
  // A calculated pattern makes its own grid from the range and the step: (100 - 10) / 0.02 + 1 =
  // 4501 points, both ends included.
  EXPECT_EQ(tp::NPTS(1), 4501);
  EXPECT_NEAR(tp::TXV(4501, 1), 100.0f, 1e-3f);
  EXPECT_EQ(tp::ICONSTEP(1), 1);
  tp::AGLB(9, 1) = 0.51f;
  tp::THMAX(1) = 5.0f;  // below the start: no points
  // A mark in the first abscissa. The range from 10 down to 5 has no points, so the grid must be
  // left untouched and the mark must survive.
  tp::TXV(1, 1) = -3.0f;
  wo::write_pattern_globals(1);
  EXPECT_EQ(tp::LAMDA(1, 1), 1.5406f);
  EXPECT_EQ(tp::LAMDA(2, 1), 1.5406f);
  EXPECT_LE(tp::NPTS(1), 0);
  EXPECT_EQ(tp::TXV(1, 1), -3.0f);
  un::close_unit(7);
  un::close_unit(8);
  const std::string out = slurp("hand.out");
  EXPECT_NE(out.find(" => Refined Wavelength:  1.540600    0.51\n"), std::string::npos);
  EXPECT_EQ(out.find("Angular range"), std::string::npos);
  EXPECT_EQ(slurp("hand.sum"), " => Wavelength is refined\n");

  // Observed data with a variable step turn the profile-file code 1 into
  // -3; a Fourier-filtered background of 3000 points and a window of 20.4
  // needs 8192 points of work.
  hand_model(3, 10.0f, 1.0f);
  tp::JOBTYP(1) = 0;
  tp::PL_PRF(1) = 1;
  tp::NBCKGD(1) = 2;
  tp::ISBAC(1) = -1;
  tp::FWINDOW(1) = 20.4f;
  // The reader replaces the one set by SetUp for the rest of this test, and TearDown puts the
  // engine's own back. It gives only the number of points and the variable step, which is what the
  // two checks below depend on.
  wo::services::readint = [](int p) {
    tp::NPTS(p) = 3000;
    tp::ICONSTEP(p) = 0;
  };
  wo::write_pattern_globals(1);
  EXPECT_EQ(tp::PL_PRF(1), -3);
  EXPECT_EQ(wo::fourier_length, 8192);
}


TEST_F(Listing, BackgroundCoefficientsAsTheBackgroundUsesThem) {
  struct row {
    int nba, sign;
    std::string expect;
  };
  const std::vector<row> rows = {
      // The Debye-like terms are listed from the slots the background takes
      // them from: Bc(i) from 25, D(i) from 31.
      {1, -1,
       " => Background Polynomial parameters and codes ==>\n\n"
       " 13.0000     14.0000     15.0000     16.0000     17.0000     18.0000    \n"
       "      113.00      114.00      115.00      116.00      117.00      118.00\n"
       " => Background Bc(i) parameters and codes ==>\n\n"
       " 25.0000     26.0000     27.0000     28.0000     29.0000     30.0000    \n"
       "      125.00      126.00      127.00      128.00      129.00      130.00\n"
       " => Background D(i) parameters and codes ==>\n\n"
       " 31.0000     32.0000     33.0000     34.0000     35.0000     36.0000    \n"},
      {1, 1,
       "\n => Background read from file and transformed according to:\n"
       "    Back(2q) = a * BackRead[ (1+c)*2q+d ] + b\n\n"
       " => Background coefficients a,b,c,d and codes ==>\n\n"
       "             13.000000   14.000000   15.000000   16.000000\n"
       "                113.00      114.00      115.00      116.00\n"},
      {4, -1,
       " => Background parameters and codes for cosine Fourier series ==>\n"
       " 13.0000     14.0000     15.0000     16.0000     17.0000     18.0000    \n"
       "      113.00      114.00      115.00      116.00      117.00      118.00\n"
       " 19.0000     20.0000     21.0000     22.0000     23.0000     24.0000    \n"},
  };
  for (const row& r : rows) {
    hand_model(3, 10.0f, 1.0f);
    tp::JOBTYP(1) = 2;  // a calculated pattern: no data file
    tp::NBCKGD(1) = r.nba;
    tp::ISBAC(1) = r.sign;
    for (int s = 13; s <= 36; ++s) {
      // Each value is the number of its slot and each code is 100 more, so the expected text shows
      // which slots are listed, and that a code stands under its own value.
      tp::GLB(s, 1) = static_cast<float>(s);
      tp::AGLB(s, 1) = static_cast<float>(100 + s);
    }
    wo::write_pattern_globals(1);
    un::close_unit(7);
    EXPECT_NE(slurp("hand.out").find(r.expect), std::string::npos) << slurp("hand.out");
  }
}


TEST_F(Listing, CorrectionFileOfKindTwoCorrectsTheObservedProfile) {
  hand_model(3, 10.0f, 1.0f);
  tp::ICORR(1) = 2;
  // Kind 2, polynomial form, two terms given as coefficient and deviation.
  put("hand.cor", "intensity corrections\n2 1 2\n2.0 0.0\n0.0 0.0\n");
  wo::write_pattern_conditions();
  EXPECT_EQ(tp::ITYCORR(1), 2);
  EXPECT_EQ(tp::ITYFUNC(1), 1);
  EXPECT_EQ(tp::NPCORR(1), 2);
  EXPECT_EQ(tp::CORRV(1, 1), 2.0f);
  // The intensities are set inside the reader because the correction is applied after the data
  // were read. Values put into the arrays before the call would be overwritten by it.
  wo::services::readint = [](int p) {
    tp::NPTS(p) = 3;
    tp::ICONSTEP(p) = 1;
    for (int i = 1; i <= 3; ++i) {
      tp::Y(i, p) = 100.0f;
      tp::VAR(i, p) = 100.0f;
    }
  };
  wo::write_pattern_globals(1);
  EXPECT_EQ(tp::Y(3, 1), 50.0f);
  EXPECT_EQ(tp::VAR(3, 1), 25.0f);
  // More terms than the table holds.
  put("hand.cor", "intensity corrections\n2 1 151\n");
  EXPECT_EQ(catch_stop([] { wo::write_pattern_conditions(); }),
            " => Too many terms in the intensity-correction file (at most 150)!");
}

TEST_F(Listing, EnergyDispersivePatternListsItsConstantsAndRange) {
  hand_model(3, 10.0f, 1.0f);
  tp::IXUNIT(1) = 2;
  tp::DTT1(1) = 6.2f;
  // Slot 2 is the code of dtt1, printed beside it as 21.000. The code of dtt2 is not set and
  // appears as 0.000.
  tp::AGLB(2, 1) = 21.0f;
  tp::DTT2(1) = -0.5f;
  tp::TOFTET(1) = 0.2f;
  // The range in the summary comes from here: the reader replaces the 10 to 12 of the model by 5
  // to 60, and the listing must show the values as they are after the reading.
  wo::services::readint = [](int p) {
    tp::NPTS(p) = 3;
    tp::THMIN(p) = 5.0f;
    tp::THMAX(p) = 60.0f;
  };
  wo::write_pattern_globals(1);
  un::close_unit(7);
  un::close_unit(8);
  EXPECT_NE(slurp("hand.out").find(" =>    s=1/d to Energy(Kev) coefficient dtt1 and code:      6.200    21.000\n"
                                   " =>    s=1/d to Energy(Kev) coefficient dtt2 and code:     -0.500     0.000\n"
                                   " => X-rays Energy Dispersive 2theta detector angle:      0.200\n"),
            std::string::npos);
  EXPECT_EQ(slurp("hand.sum"),
            " ==> Energy range, and number of points:\n"
            "   Emin:       5.000000  Emax:      60.000000\n"
            "    No. of points:      3\n");
}

}  // namespace
