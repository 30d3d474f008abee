// Loading pattern files (format dialog, selection order, the checks that
// refuse a file, the store's limit), multi-detector raw-data scans, buffer
// files and the recent-files entries that reopen them.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include "crystlib/fortran_format.h"
#include "plotter_gl/tqn_format_files.h"
#include "plotter_gl/tqn_io_files.h"
#include "plotter_gl/tqn_xspace.h"
#include "plotter_gl_fixture.h"
#include "test_temp.h"

namespace plotter_gl_test {
namespace {

namespace io = tarquilgl::tqn_io_files;
namespace fmt = tarquilgl::tqn_format_files;
namespace ff = crystlib::fortran_format;
using namespace std::string_literals;

// Gives each test a temporary folder, the dialogs the loaders can open and loader settings put
// back to their start values. Tests queue the answers in the order in which the dialogs will ask
// for them, before calling the loader.
class Loaders : public PlotterGl {
 protected:
  fs::path dir = test_temp_path("plotter_gl_loaders");
  void SetUp() override {
    // The base set-up runs first, so the values set below are the ones the test starts with.
    PlotterGl::SetUp();
    fs::create_directories(dir);
    // Both sets of dialogs go into one list, because a load can need the format dialog as well as
    // the x-space ones.
    std::vector<platform::kit::form> forms = io::io_dialogs();
    for (auto& f : tarquilgl::tqn_xspace::xspace_dialogs()) forms.push_back(f);
    wi::set_resources(forms);
    // Dashes mark free entries. Several tests look for one at index 0 to show that a file stayed
    // off the list.
    pg::recent_files.fill("-");
    pg::xspace = "----";
    pg::prf_loaded = pg::prf_slot = 0;
    io::uniform_profiles = false;
    // The raw-data reader keeps the last wavelength between files, so without this a test could
    // pass on the value of an earlier one.
    fmt::rawdata_lambda = 0.0f;
  }
  void TearDown() override {
    // The folder goes before the base class is torn down, so each test starts with no files from
    // another.
    fs::remove_all(dir);
    PlotterGl::TearDown();
  }
  // A free-format pattern of 11 points from x0, all counts c.
  std::string pattern(const std::string& name, float x0, int c) {
    std::ofstream o(dir / name);
    // The second line holds start, step and end. For x0 = 10 it reads 10.00, 0.10, 11.00, which
    // makes (11 - 10) / 0.1 + 1 = 11 points, the number of counts written below. The two must stay
    // in step.
    o << "title " << name << "\n" << ff::write("(3f8.2)", {x0, 0.1f, x0 + 1.0f}) << "\n";
    for (int i = 0; i < 11; ++i) o << c << " ";
    o << "\n";
    return (dir / name).string();
  }
  // An XY-sigma pattern of n points from x0 by step dx (dx < 0: decreasing x).
  std::string xy_pattern(const std::string& name, float x0, float dx, int n = 20) {
    std::ofstream o(dir / name);
    o << "Some title line\n";
    // The counts rise by one from 100 and sigma is 2 throughout. With x0 = 30 and dx = -0.1 the
    // last of 20 points lies at 28.1, below the first.
    for (int i = 0; i < n; ++i) o << ff::write("(3f10.3)", {x0 + dx * static_cast<float>(i), 100.0f + i, 2.0f}) << "\n";
    return (dir / name).string();
  }
  // The answers of dialog 104 for format button k (1 free format).
  static std::vector<std::string> format(int k) { return {"answer * " + std::to_string(1001 + k) + " 1", "ok"}; }
  // Returns the log entries of error boxes, in the order they were shown, since the last clearing
  // of the log.
  static std::vector<std::string> errors() { return log_with("\"Error Message\""); }
};

TEST_F(Loaders, SelectionLoadsFromTheLastNameAndSetsUniformProfiles) {
  const std::string a = pattern("a.dat", 10.0f, 1), b = pattern("b.dat", 10.0f, 2), c = pattern("c.dat", 10.0f, 3);
  // The selection is the folder followed by the names, separated by null characters. The s suffix
  // is needed: as a plain C string the literal would end at its first null and lose every name.
  const std::string selection = dir.string() + "\0a.dat\0b.dat\0c.dat\0"s;
  sc::add_answers({"file " + selection});
  // The format is answered once for all three files, so the loader must not ask again for each
  // name.
  for (const std::string& s : format(1)) sc::add_answers({s});
  io::open_data_file("");
  ASSERT_EQ(pg::NumProfiles, 3);
  // The names are taken from the end of the selection, so c.dat becomes profile 1 and a.dat
  // profile 3.
  EXPECT_EQ(pg::ProfileAdd(1).filename, "c.dat");
  EXPECT_EQ(pg::ProfileAdd(2).filename, "b.dat");
  EXPECT_EQ(pg::ProfileAdd(3).filename, "a.dat");
  // Each file holds its own constant count, so a 3 ties the data in slot 1 to c.dat and not just
  // to its name.
  EXPECT_EQ(pg::ProfileBas(1).y(1), 3.0f);
  EXPECT_EQ(pg::ProfileAdd(1).directory, dir.string());
  EXPECT_EQ(pg::ProfileAdd(1).source_kind, "DATA");
  EXPECT_EQ(pg::ProfileAdd(1).format_name, "FreeFormat");
  EXPECT_TRUE(pg::ProfileAdd(1).ReflCode.allocated());
  // The array is allocated with no elements, which differs from the unallocated sigma checked
  // below.
  EXPECT_EQ(pg::ProfileAdd(1).ReflCode.size(), 0u);
  EXPECT_FALSE(pg::ProfileBas(1).sigma.allocated());
  EXPECT_EQ(pg::xspace, "2theta");
  EXPECT_TRUE(io::uniform_profiles);
  // Each loaded file goes to the head of the list. Loading c, b, a in that order leaves a at index
  // 0 and c at index 2.
  EXPECT_EQ(pg::recent_files[0], a);
  EXPECT_EQ(pg::recent_files[2], c);
  // Shows that every queued answer was used, so no expected dialog was left out.
  EXPECT_EQ(sc::answers_left(), 0u);
  // One more file into a store that was not empty clears the flag.
  for (const std::string& s : format(1)) sc::add_answers({s});
  io::open_data_file(a);
  EXPECT_EQ(pg::NumProfiles, 4);
  EXPECT_FALSE(io::uniform_profiles);
}

TEST_F(Loaders, CancelAndFormatButtonsAndLongNames) {
  // With an empty name the first dialog is the file selection, so this Cancel stops there. The
  // second call passes a name and its Cancel meets the format dialog.
  sc::add_answers({"cancel"});
  io::open_data_file("");
  const std::string a = pattern("a.dat", 10.0f, 1);
  sc::add_answers({"cancel"});
  io::open_data_file(a);
  EXPECT_EQ(pg::NumProfiles, 0);
  EXPECT_EQ(io::format_keyword(9), "XYSIGMA");
  EXPECT_EQ(io::format_keyword(2), "MDET");
  EXPECT_EQ(io::format_keyword(12), "TIMEVARIABLE");
  // A selection whose names run past 300 characters loads every name whole.
  const std::string n1 = std::string(150, 'm') + ".dat", n2 = std::string(150, 'n') + ".dat";
  // The copy has to come first, because the rename below takes a.dat away.
  fs::copy_file(a, dir / n1);
  fs::rename(a, dir / n2);
  sc::add_answers({"file " + dir.string() + "\0"s + n1 + "\0"s + n2 + "\0"s});
  for (const std::string& s : format(1)) sc::add_answers({s});
  io::open_data_file("");
  ASSERT_EQ(pg::NumProfiles, 2);
  // The last name again goes into slot 1, so n1 is loaded second and ends at the head of the
  // recent list.
  EXPECT_EQ(pg::ProfileAdd(1).filename, n2);
  EXPECT_EQ(pg::ProfileAdd(2).filename, n1);
  EXPECT_EQ(pg::recent_files[0], (dir / n1).string());
  EXPECT_EQ(sc::answers_left(), 0u);
}

TEST_F(Loaders, RefusedFilesGiveTheirSlotBackAndStayOffTheList) {
  pg::xspace = "2theta";
  // An empty reason matches any text after the file name, so such a row checks only the heading of
  // the message.
  struct row {
    std::string file;
    int format;
    std::string reason;
  };
  const std::vector<row> rows = {
      // The reader keeps the first and last x as the range, so a decreasing
      // file fails the range check before the order check.
      {xy_pattern("down.dat", 30.0f, -0.1f), 9, "xmin value >= xmax value"},
      {(dir / "missing.dat").string(), 1, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.file);
    // The log is emptied for each row, so that exactly one error can be asked for below.
    sc::clear_log();
    for (const std::string& s : format(r.format)) sc::add_answers({s});
    // Closes the error box that the refused file brings up.
    sc::add_answers({"ok"});
    io::open_data_file(r.file);
    EXPECT_EQ(pg::NumProfiles, 0);
    const auto e = errors();
    // Must be an ASSERT, since e[0] is read next.
    ASSERT_EQ(e.size(), 1u);
    // The heading and the reason are parted by a carriage return inside one message, for example
    // "ERROR Opening file: down.dat\rxmin value >= xmax value".
    EXPECT_NE(e[0].find("ERROR Opening file: " + fs::path(r.file).filename().string() + "\r" + r.reason),
              std::string::npos)
        << e[0];
  }
  EXPECT_EQ(pg::recent_files[0], "-");
  // A TOF plot refuses a 2theta file through the x-space check.
  pg::xspace = "TOF";
  sc::clear_log();
  for (const std::string& s : format(1)) sc::add_answers({s});
  sc::add_answers({"ok"});
  // The file itself is sound and loads in other tests; only the plot's x-space makes it fail here.
  io::open_data_file(pattern("a.dat", 10.0f, 1));
  EXPECT_EQ(pg::NumProfiles, 0);
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_NE(errors()[0].find("Present space: TOF, file in 2theta,"), std::string::npos);
}

TEST_F(Loaders, XydataHeadingThatTakesInPointsIsReported) {
  // One comment line after XYDATA: the five heading lines keep lines 3 to 6,
  // points that xylib's text reader reads, and a warning says so; a file
  // whose heading is whole loads without one.
  const fs::path fixture = fs::path(TEST_DATA_DIR) / "plotter" / "xydata_one_comment.xy";
  const fs::path f = dir / "one_comment.xy";
  // The loader works on a copy in the temporary folder, so the test data stays as it is.
  fs::copy_file(fixture, f);
  std::vector<std::pair<float, float>> ref;
  std::ifstream in(fixture.string() + ".xyconv");
  // The reference lists one x and y pair on each line; blank lines and those starting with # are
  // skipped.
  for (std::string row; std::getline(in, row);)
    if (!row.empty() && row[0] != '#') {
      std::istringstream r(row);
      float x = 0, y = 0;
      r >> x >> y;
      ref.emplace_back(x, y);
    }
  // Guards the indexing below, which reaches element 11. It also catches a reference file that
  // could not be opened, since ref would then be empty.
  ASSERT_EQ(ref.size(), 12u);
  for (const std::string& s : format(9)) sc::add_answers({s});
  // Closes the warning box. The file still loads, so the answer follows the two for the format
  // dialog.
  sc::add_answers({"ok"});
  io::open_data_file(f.string());
  ASSERT_EQ(pg::NumProfiles, 1);
  ASSERT_EQ(pg::ProfileBas(1).npts, 8);
  for (int i = 1; i <= 8; ++i) {
    // Profile points count from 1 and ref from 0, with four points lost: point 1 is ref[4] and
    // point 8 is ref[11].
    EXPECT_FLOAT_EQ(pg::ProfileBas(1).x(i), ref[static_cast<std::size_t>(i + 3)].first) << i;
    EXPECT_FLOAT_EQ(pg::ProfileBas(1).y(i), ref[static_cast<std::size_t>(i + 3)].second) << i;
  }
  const auto warned = log_with("\"Warning Message\"");
  ASSERT_EQ(warned.size(), 1u);
  EXPECT_NE(warned[0].find("6 lines of " + f.string() + " were taken as its heading, but line 3 reads as a data point"),
            std::string::npos)
      << warned[0];
  EXPECT_EQ(sc::answers_left(), 0u);

  sc::clear_log();
  // The keyword and five text lines make up the six heading lines, so all three points are kept.
  // The temporary stream closes at the end of the statement, before the loader opens the file.
  std::ofstream(dir / "whole.xy") << "XYDATA\ntitle\nTEMP 295\na\nb\nc\n20 100 10\n21 110 10\n22 120 10\n";
  // No "ok" is queued this time, because no box should open.
  for (const std::string& s : format(9)) sc::add_answers({s});
  io::open_data_file((dir / "whole.xy").string());
  ASSERT_EQ(pg::NumProfiles, 2);
  EXPECT_TRUE(log_with("\"Warning Message\"").empty());
}

TEST_F(Loaders, TheStoresLimitLoadsOneOfThreeAndReportsOnce) {
  // Fills all slots but one, so that just one of the three files fits.
  for (int k = 1; k < pg::max_profiles; ++k) add_profile(11, 10.0f, 0.1f, [](int) { return 1; });
  ASSERT_EQ(pg::NumProfiles, 1999);
  pattern("a.dat", 10.0f, 1), pattern("b.dat", 10.0f, 2), pattern("c.dat", 10.0f, 3);
  // This selection has no null after the last name, unlike the one in the first test; c.dat must
  // still be recognised.
  sc::add_answers({"file " + dir.string() + "\0a.dat\0b.dat\0c.dat"s});
  for (const std::string& s : format(1)) sc::add_answers({s});
  // One answer is enough: the limit is reported once and not for each of the two files left over.
  sc::add_answers({"ok"});
  sc::clear_log();
  io::open_data_file("");
  EXPECT_EQ(pg::NumProfiles, 2000);
  // Names are taken from the end, so c.dat is the one that gets the last free slot.
  EXPECT_EQ(pg::ProfileAdd(2000).filename, "c.dat");
  EXPECT_EQ(log_with("The maximum number of profiles has been attained!").size(), 1u);
}

// ---- Raw data ----

// A raw-data scan: twelve header lines (line 5 the shifts), then points of
// the bank's 2theta, one count per detector and a temperature, each point
// over two lines.
std::string raw_file(const fs::path& p, int nshifts, int ndet, int npts, bool lambda = true) {
  // The stream is a local, so the file is closed and complete by the time the caller uses the
  // returned path.
  std::ofstream o(p);
  o << "scan 1\n" << (lambda ? "at 10:42 wave lambda : 1.594  A\n" : "no wavelength here\n") << "line 3\nline 4\n";
  // Detector d gets a shift of 0.5 * (d - 1): 0 for the first, 9.5 for the twentieth.
  for (int d = 1; d <= nshifts; ++d) o << 0.5f * static_cast<float>(d - 1) << " ";
  o << "\n0.5\n1000\n0.0\n300\nowner\nline 11\ndescriptors\n";
  for (int i = 0; i < npts; ++i) {
    o << 5.0f + 0.05f * static_cast<float>(i) << "\n";
    // The count names its origin: 100 * d + i is 2003 for detector 20 at the fourth point (i = 3).
    // A value stored in the wrong profile or place is therefore seen at once.
    for (int d = 1; d <= ndet; ++d) o << 100 * d + i << " ";
    o << 1.5f + static_cast<float>(i) << "\n";
  }
  return p.string();
}

TEST_F(Loaders, RawDataFilesOfFiftyTwentyAndThirtyShifts) {
  struct row {
    int shifts, det;
  };
  // The last case has more shifts than counts for each point. Twenty profiles must come out, so
  // the surplus shifts do not become detectors.
  for (const row r : {row{50, 50}, row{20, 20}, row{30, 20}}) {
    SCOPED_TRACE(r.shifts);
    // Empties the store, so each case fills it from slot 1.
    tarquilgl::tqn_initialize::init_val();
    const std::string f = raw_file(dir / "scan.raw", r.shifts, r.det, 4);
    // The counts start at 0 and err at true, so the values checked below must have been written by
    // the reader.
    int ndet = 0, n = 0;
    bool err = true;
    std::string msg;
    fmt::read_format_rawdata_instr(f, ndet, n, err, msg);
    ASSERT_FALSE(err) << msg;
    EXPECT_EQ(ndet, r.det);
    EXPECT_EQ(n, r.det);
    // The last detector is checked because an error in the count or the shifts shows most clearly
    // there.
    const pg::typebas& last = pg::ProfileBas(r.det);
    EXPECT_EQ(last.title, "Detector No. " + ff::write("(i6)", {r.det}) + " of scan.raw");
    EXPECT_EQ(last.npts, 4);
    // The shift is subtracted from the bank's 2theta. Detector 50 has a shift of 24.5, so its
    // first point lies at 5 - 24.5 = -19.5.
    EXPECT_FLOAT_EQ(last.x(1), 5.0f - 0.5f * static_cast<float>(r.det - 1));
    EXPECT_EQ(last.y(4), static_cast<float>(100 * r.det + 3));
    EXPECT_FLOAT_EQ(last.lambda1, 1.594f);
    // The temperature kept is the one of the last point: 1.5 + 3 = 4.5.
    EXPECT_FLOAT_EQ(last.sample_temperature, 4.5f);
    EXPECT_EQ(last.xmin, last.x(1));
    EXPECT_EQ(last.xmax, last.x(4));
    EXPECT_EQ(last.ymax, last.y(4));
    EXPECT_FALSE(last.sigma.allocated());
    EXPECT_EQ(pg::ProfileAdd(1).source_kind, "RAW");
    EXPECT_EQ(pg::ProfileAdd(1).directory, dir.string());
  }
}

TEST_F(Loaders, RawDataIntoAStoreOfThreeAndTheLimit) {
  for (int k = 1; k <= 3; ++k) add_profile(11, 1.0f, 0.1f, [](int) { return 1; });
  const std::string f = raw_file(dir / "scan.raw", 20, 20, 3);
  io::open_rawdata_file(f);
  // Three profiles and twenty detectors make 23; detector 1 goes into slot 4 and the three before
  // it stay as they were.
  ASSERT_EQ(pg::NumProfiles, 23);
  EXPECT_EQ(pg::ProfileBas(3).title, "Profile 3");
  EXPECT_EQ(pg::ProfileBas(4).title, "Detector No.      1 of scan.raw");
  EXPECT_EQ(pg::ProfileBas(23).title, "Detector No.     20 of scan.raw");
  // Raw-data files are not entered in the recent list, even when they load.
  EXPECT_EQ(pg::recent_files[0], "-");
  // 1990 profiles: the twenty detectors would pass slot 2000 and none loads.
  while (pg::NumProfiles < 1990) add_profile(2, 1.0f, 0.1f, [](int) { return 1; });
  // Slot 1991 is beyond the profiles in use. Its title is kept to show that the refused file does
  // not write even into unused slots.
  const std::string title1991 = pg::ProfileBas(1991).title;
  sc::clear_log();
  sc::add_answers({"ok"});
  io::open_rawdata_file(f);
  // 1990 + 20 = 2010 would pass the limit, and the ten detectors that would still fit are not
  // loaded either.
  EXPECT_EQ(pg::NumProfiles, 1990);
  EXPECT_EQ(log_with("The maximum number of profiles has been attained!").size(), 1u);
  EXPECT_EQ(pg::ProfileBas(1991).title, title1991);
}

TEST_F(Loaders, RawDataFailures) {
  const std::string good = raw_file(dir / "scan.raw", 20, 20, 2);
  {
    std::ofstream o(dir / "short.raw");
    o << "1\nlambda : 1.5\n3\n4\n";
  }
  {
    std::ofstream o(dir / "badlambda.raw");
    // The label is found but no number follows it, which is an error. A line without the label is
    // accepted, as shown further down.
    o << "1\nlambda : x1.5\n";
  }
  {
    std::ofstream o(dir / "fewshifts.raw");
    // Three shifts are too few, and give the same message as a missing line.
    o << "1\nlambda : 1.5\n3\n4\n1 2 3\n";
  }
  struct row {
    std::string file, message;
  };
  for (const row& r : {row{(dir / "none.raw").string(), "ERROR 00: File not found"},
                       row{(dir / "short.raw").string(), "ERROR: Reading line #5: detectors shift"},
                       row{(dir / "badlambda.raw").string(), "ERROR: Reading line #2: wavelength"},
                       row{(dir / "fewshifts.raw").string(), "ERROR: Reading line #5: detectors shift"}}) {
    SCOPED_TRACE(r.file);
    // A failed read must leave n alone. The 5 is there to show it, and err starts false so that
    // the reader has to set it.
    int ndet = 0, n = 5;
    bool err = false;
    std::string msg;
    fmt::read_format_rawdata_instr(r.file, ndet, n, err, msg);
    EXPECT_TRUE(err);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(msg, r.message);
  }
  // Several names from the dialog are refused; a line 2 without the
  // wavelength keeps the last one read.
  sc::add_answers({"ok"});
  // The null character makes this a selection of more than one name. It is refused before anything
  // loads, although the first name is a good file.
  io::open_rawdata_file(good + "\0b.raw"s);
  EXPECT_EQ(log_with("Trying to select more than one file!").size(), 1u);
  EXPECT_EQ(pg::NumProfiles, 0);
  const std::string nolambda = raw_file(dir / "nolambda.raw", 20, 20, 2, false);
  io::open_rawdata_file(good);
  // The order matters: the good file leaves 1.594 as the last wavelength read, which the second
  // file then takes over.
  io::open_rawdata_file(nolambda);
  ASSERT_EQ(pg::NumProfiles, 40);
  EXPECT_FLOAT_EQ(pg::ProfileBas(40).lambda1, 1.594f);
  // A header with no complete point loads profiles of no points.
  const std::string empty = raw_file(dir / "empty.raw", 20, 20, 0);
  int ndet = 0, n = 0;
  bool err = true;
  std::string msg;
  // With n = 0 the profiles are stored from slot 1, although 40 are loaded. The two-point profile
  // there is replaced by one without points.
  fmt::read_format_rawdata_instr(empty, ndet, n, err, msg);
  EXPECT_FALSE(err);
  EXPECT_EQ(pg::ProfileBas(1).npts, 0);
}

TEST_F(Loaders, RawDataRefusedByTheXSpaceGivesEveryProfileBack) {
  pg::xspace = "TOF";
  sc::add_answers({"ok"});
  io::open_rawdata_file(raw_file(dir / "scan.raw", 20, 20, 2));
  // All twenty profiles must go, not just the first one checked, and the refusal is reported once
  // for the whole scan.
  EXPECT_EQ(pg::NumProfiles, 0);
  EXPECT_EQ(log_with("Present space: TOF, file in 2theta,").size(), 1u);
}

// ---- Buffer files and recent entries ----

TEST_F(Loaders, BufferSaveAndOpenGiveTheSameStore) {
  const std::string a = pattern("a.dat", 10.0f, 1), b = pattern("b.dat", 10.0f, 2);
  for (const std::string& f : {a, b}) {
    for (const std::string& s : format(1)) sc::add_answers({s});
    io::open_data_file(f);
  }
  // A profile of kind PRF is added to show that saving leaves it out: the buffer file below lists
  // only the two data files.
  add_profile(11, 10.0f, 0.1f, [](int) { return 7; }, "PRF");
  ASSERT_EQ(pg::NumProfiles, 3);
  const fs::path buf = dir / "list.buf";
  sc::add_answers({"file " + buf.string()});
  io::save_buf_file();
  std::ifstream in(buf);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  EXPECT_EQ(lines, (std::vector<std::string>{a, b}));
  // Saving again asks before replacing: No keeps the file as it was.
  pg::ProfileAdd(1).filename = "changed.dat";
  // The file already exists, so the "no" answers the question that follows the file dialog.
  sc::add_answers({"file " + buf.string(), "no"});
  io::save_buf_file();
  EXPECT_EQ(log_with("Over Write BUF file?").size(), 1u);
  // The name is put right in the store only. Had the file been written in spite of the "no", it
  // would list changed.dat and the load below would fail.
  pg::ProfileAdd(1).filename = "a.dat";

  // These are copies, taken before init_val empties the store.
  std::vector<pg::typebas> before{pg::ProfileBas(1), pg::ProfileBas(2)};
  tarquilgl::tqn_initialize::init_val();
  pg::xspace = "----";
  io::uniform_profiles = false;
  // As with a selection, the format is asked once for the whole list.
  for (const std::string& s : format(1)) sc::add_answers({s});
  io::open_buf_file(buf.string());
  ASSERT_EQ(pg::NumProfiles, 2);
  for (int k = 1; k <= 2; ++k) {
    EXPECT_EQ(pg::ProfileBas(k).npts, before[static_cast<size_t>(k - 1)].npts);
    EXPECT_EQ(pg::ProfileBas(k).y(1), before[static_cast<size_t>(k - 1)].y(1));
    EXPECT_EQ(pg::ProfileAdd(k).source_kind, "DATA");
  }
  // A buffer file is loaded from its first line down, so a.dat is profile 1, unlike a selection,
  // which starts from its last name.
  EXPECT_EQ(pg::ProfileAdd(1).filename, "a.dat");
  EXPECT_TRUE(io::uniform_profiles);
  // The buffer file itself heads the recent list, and not the patterns it names.
  EXPECT_EQ(pg::recent_files[0], buf.string());
  EXPECT_EQ(sc::answers_left(), 0u);
}

TEST_F(Loaders, BufferLinesBlankLineAndNameOnly) {
  pattern("a.dat", 10.0f, 1), pattern("b.dat", 10.0f, 2);
  {
    std::ofstream o(dir / "list.buf");
    // The blank line ends the list, so b.dat is not loaded although its path is good.
    o << "a.dat\n\n" << (dir / "b.dat").string() << "\n";
  }
  for (const std::string& s : format(1)) sc::add_answers({s});
  io::open_buf_file((dir / "list.buf").string());
  ASSERT_EQ(pg::NumProfiles, 1);
  EXPECT_EQ(pg::ProfileAdd(1).filename, "a.dat");
  // A bare name leaves the folder empty, while the file is still found beside the buffer file.
  EXPECT_EQ(pg::ProfileAdd(1).directory, "");
  EXPECT_FALSE(io::uniform_profiles);
  // Saved again the name gets a leading separator and reads back the same way.
  sc::add_answers({"file " + (dir / "again.buf").string()});
  io::save_buf_file();
  std::ifstream in(dir / "again.buf");
  std::string l;
  std::getline(in, l);
  // The line is written as folder, separator, name. With an empty folder this gives "/a.dat".
  EXPECT_EQ(l, "/a.dat");
  tarquilgl::tqn_initialize::init_val();
  for (const std::string& s : format(1)) sc::add_answers({s});
  io::open_buf_file((dir / "again.buf").string());
  ASSERT_EQ(pg::NumProfiles, 1);
  // The count of 1 shows that "/a.dat" led back to the pattern in the test folder and was not
  // taken as a file in the root.
  EXPECT_EQ(pg::ProfileBas(1).y(1), 1.0f);
  // A missing buffer file asks first; Cancel stops there.
  sc::add_answers({"cancel"});
  io::open_buf_file((dir / "none.buf").string());
  EXPECT_EQ(log_with("File not exist...").size(), 1u);
  // The missing file is not entered, so the last one opened is still at the head.
  EXPECT_EQ(pg::recent_files[0], (dir / "again.buf").string());
}

TEST_F(Loaders, RecentEntriesOpenByTheirExtension) {
  const std::string a = pattern("a.dat", 10.0f, 1);
  const std::string upper = (dir / "A.DAT").string();
  // The copy needs a file system that tells A.DAT from a.dat.
  fs::copy_file(a, upper);
  struct row {
    std::string path, message;
    int loaded;
  };
  // A dot in a folder name must not count as an extension, hence "in.folder/noext". Extensions
  // match in all lower or all upper case, so ".Dat" is unknown while ".dat" and ".DAT" load.
  const std::vector<row> rows = {
      {"", "Bad name: len_trim=0", 0},
      {(dir / "noext").string(), "Bad name: without extension", 0},
      {(dir / "in.folder" / "noext").string(), "Bad name: without extension", 0},
      {(dir / "notes.txt").string(), "Unknown file extension", 0},
      {(dir / "a.Dat").string(), "Unknown file extension", 0},
      {a, "", 1},
      {upper, "", 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.path);
    sc::clear_log();
    // The store is not emptied between rows, so the growth is compared and not the total.
    const int before = pg::NumProfiles;
    // A row that loads meets the format dialog; a row that fails meets a message box that needs
    // one "ok".
    if (r.loaded) {
      for (const std::string& s : format(1)) sc::add_answers({s});
    } else {
      sc::add_answers({"ok"});
    }
    io::menuitemfileopen(r.path);
    EXPECT_EQ(pg::NumProfiles - before, r.loaded);
    if (!r.message.empty()) {
      EXPECT_EQ(log_with(r.message).size(), 1u);
    }
  }
  // The recent commands run through the file-menu dispatch.
  pg::recent_files[1] = (dir / "notes.txt").string();
  sc::clear_log();
  sc::add_answers({"ok"});
  // Command 40067 opens entry 1 of the recent list. It returns true because the command belongs to
  // this menu, even though the file could not be opened.
  EXPECT_TRUE(io::file_menu_command(40067));
  EXPECT_EQ(log_with("Unknown file extension").size(), 1u);
  // An id the file menu does not handle returns false.
  EXPECT_FALSE(io::file_menu_command(40122));
  EXPECT_EQ(sc::answers_left(), 0u);
}

// A byte-order mark an editor wrote before the first line is no text: a
// buffer file names the same first pattern, a profile file keeps its title.
TEST_F(Loaders, ByteOrderMarkBeforeTheFirstLineIsNoText) {
  // These three bytes are the byte-order mark of UTF-8.
  const std::string bom = "\xEF\xBB\xBF";
  pattern("a.dat", 10.0f, 3);
  // Read in binary, so the copies written below differ from the original by the mark alone.
  std::ifstream prf_in(fs::path(TEST_DATA_DIR) / "engine" / "outputs" / "si_refined.prf", std::ios::binary);
  const std::string prf(std::istreambuf_iterator<char>(prf_in), {});
  // The first round runs without the mark and shows that the same checks hold for plain files.
  for (const std::string& mark : {std::string(), bom}) {
    SCOPED_TRACE(mark.size());
    tarquilgl::tqn_initialize::init_val();
    std::ofstream(dir / "list.buf", std::ios::binary) << mark << "a.dat\n";
    for (const std::string& s : format(1)) sc::add_answers({s});
    io::open_buf_file((dir / "list.buf").string());
    ASSERT_EQ(pg::NumProfiles, 1);
    EXPECT_EQ(pg::ProfileAdd(1).filename, "a.dat");
    // The pattern was written with a count of 3, so this confirms the data as well as the name.
    EXPECT_EQ(pg::ProfileBas(1).y(1), 3.0f);

    std::ofstream(dir / "run.prf", std::ios::binary) << mark << prf;
    pg::typebas b;
    pg::typeadd a;
    // Starts at a value other than 0, so the reader has to report success itself.
    int ierr = 7;
    std::string msg;
    fmt::read_format_prf((dir / "run.prf").string(), b, a, ierr, msg);
    ASSERT_EQ(ierr, 0) << msg;
    // A reverse search limited to position 0 tests whether the title starts with the file's first
    // ten characters. With the mark left in, the title would start with its bytes and the search
    // would fail.
    EXPECT_EQ(b.title.rfind(prf.substr(0, 10), 0), 0u) << b.title;
  }
}

}  // namespace
}  // namespace plotter_gl_test
