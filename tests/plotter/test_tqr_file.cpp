// The older plotter's pattern files: format numbers, the command line, the
// buffer file, the reading frame and the readers of formats 1 to 6 and 12,
// against xylib's conversions of the same fixtures where xylib reads them.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "platform/script/script.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_detail.h"
#include "plotter/tqr_ini.h"
#include "plotter/tqr_launch.h"
#include "test_pattern_files.h"

namespace tp = tarquil::tarquil_params;
namespace tf = tarquil::tqr_file;
namespace fs = std::filesystem;

namespace {

const fs::path data_dir = fs::path(TEST_DATA_DIR) / "plotter";

class PatternFiles : public pattern_file_test {
 protected:
  static bool logged(std::string_view text) {
    for (const std::string& l : boxes())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

// xylib's conversion: rows of columns after its "#" lines.
std::vector<std::vector<double>> xyconv(const std::string& name) {
  std::vector<std::vector<double>> rows;
  std::ifstream in(data_dir / (name + ".xyconv"));
  for (std::string l; std::getline(in, l);) {
    if (l.empty() || l[0] == '#') continue;
    std::istringstream s(l);
    std::vector<double> r;
    for (double v; s >> v;) r.push_back(v);
    rows.push_back(r);
  }
  return rows;
}

}  // namespace

TEST_F(PatternFiles, FormatNumbersFromExtensions) {
  struct row {
    const char* name;
    int start, expected;
  } rows[] = {
      {"plot.XY", 0, 1},      {"plot.xye", 0, 1},        {"a.int", 0, 1},     {"s.sub", 0, 2},
      {"scan.dat", 0, 1},     {"data.data", 0, 1},       {"scan.uxd", 0, 56}, {"s.cpi", 0, 12},
      {"a.b.udf", 0, 13},     {"run.xrdml", 0, 13},      {"r.001", 0, 54},    {"r.prf", 0, 101},
      {"r.seq", 0, -2},       {"r.tgf", 0, -1},          {"r.ass", 0, 203},   {"noext", 7, 7},
      {"my.dir/noext", 7, 7}, {"r.unknown", 4, 4},
  };
  for (const row& r : rows) {
    int n = r.start;
    tf::get_numero_format(r.name, n);
    EXPECT_EQ(n, r.expected) << r.name;
  }
  for (int n : {-1, 1, 14, 51, 57, 100, 105, 201, 203}) EXPECT_TRUE(tf::test_format(n)) << n;
  for (int n : {-2, 0, 15, 50, 58, 106, 204}) EXPECT_FALSE(tf::test_format(n)) << n;
}

TEST_F(PatternFiles, CommandLineOrders) {
  const fs::path f = dir / "data.dat";
  fs::copy_file(data_dir / "code0.dat", f);
  int format = 0;
  tf::active_pattern = 0;
  ASSERT_TRUE(tf::ligne_commande_items({"3", f.string()}, format));
  EXPECT_EQ(format, 3);
  EXPECT_EQ(tf::data_file_name, f.string());
  ASSERT_TRUE(tf::ligne_commande_items({f.string(), "57", "3"}, format));
  EXPECT_EQ(format, 57);
  EXPECT_EQ(tf::active_pattern, 3);
  ASSERT_TRUE(tf::ligne_commande_items({f.string()}, format));
  EXPECT_EQ(format, 1);
  // Only the whole word "last" opens the last plot.
  tf::program_directory = dir.string() + "/";
  ASSERT_TRUE(tf::ligne_commande_items({"LAST"}, format));
  EXPECT_EQ(format, -1);
  EXPECT_EQ(tf::data_file_name, dir.string() + "/last.tgf");
  const fs::path lastrun = dir / "lastrun.dat";
  fs::copy_file(data_dir / "code0.dat", lastrun);
  ASSERT_TRUE(tf::ligne_commande_items({lastrun.string()}, format));
  EXPECT_EQ(format, 1);
  // Refusals.
  EXPECT_FALSE(tf::ligne_commande_items({f.string(), "99"}, format));
  EXPECT_TRUE(logged("! Erroneous Tarquil format number !"));
  EXPECT_FALSE(tf::ligne_commande_items({"a.dat", "b.dat"}, format));
  EXPECT_TRUE(logged("! Problem in reading the arguments !"));
  EXPECT_FALSE(tf::ligne_commande_items({(dir / "none.dat").string()}, format));
  EXPECT_TRUE(logged("does not exist in the current directory"));
  EXPECT_FALSE(tf::command_line_mode);
  // A format without a reader in this build, and file.seq.
  tf::ligne_commande({f.string(), "14"});
  EXPECT_FALSE(tp::io_ok);
  const fs::path seq = dir / "file.seq";
  fs::copy_file(data_dir / "code0.dat", seq);
  tf::ligne_commande({seq.string()});
  EXPECT_TRUE(logged("! Erroneous format in command line !"));
  // A whole read: format 2 by number.
  tf::ligne_commande({"2", f.string()});
  ASSERT_TRUE(tp::io_ok);
  EXPECT_EQ(tp::nombre_de_points(1), 201);
  EXPECT_TRUE(tf::command_line_mode);
}

TEST_F(PatternFiles, ProfileFileFromTheCommandLine) {
  // The engine's profile file by its extension alone or with its format
  // number in either order: read as File > Open a Rietveld file reads it.
  const fs::path f = dir / "si.prf";
  fs::copy_file(fs::path(TEST_DATA_DIR) / "engine" / "outputs" / "si_refined.prf", f);
  const std::vector<std::vector<std::string>> lines = {{f.string()}, {f.string(), "101"}, {"101", f.string()}};
  for (const auto& line : lines) {
    SCOPED_TRACE(line.size() == 1 ? line[0] : line[0] + " " + line[1]);
    dims(15, 6000);
    fresh_script();
    tf::ligne_commande(line);
    EXPECT_TRUE(tp::io_ok);
    EXPECT_TRUE(tf::command_line_mode);
    EXPECT_FALSE(logged("Erroneous"));
    EXPECT_EQ(tp::data_file(1).format, 101);
    EXPECT_GT(tp::nombre_de_points(1), 100);
  }
  for (int n = 100; n <= 105; ++n) EXPECT_TRUE(tf::test_format(n)) << n;
}

TEST_F(PatternFiles, BufferFile) {
  const fs::path sub = dir / "sub";
  fs::create_directories(sub);
  fs::copy_file(data_dir / "code0.dat", sub / "a.dat");
  fs::copy_file(data_dir / "code5.dat", dir / "abs.dat");
  write_lines(sub / "list.buf", {"a.dat  trailing comment", (dir / "abs.dat").string(), "", "ignored.dat"});
  tf::data_file_name = (sub / "list.buf").string();
  tf::lecture_fichier_tampon();
  ASSERT_TRUE(tp::io_ok);
  EXPECT_EQ(tf::nb_patterns, 2);
  EXPECT_EQ(tp::data_file(1).name, (sub / "a.dat").string());   // relative: beside the list
  EXPECT_EQ(tp::data_file(2).name, (dir / "abs.dat").string());  // absolute: as it stands
  // More names than slots: the first Max_Patterns, with a warning.
  tp::deallocate_arrays();
  dims(5, 6000);
  std::vector<std::string> many;
  for (int i = 0; i < 7; ++i) many.push_back("f" + std::to_string(i) + ".dat");
  write_lines(dir / "many.buf", many);
  tf::data_file_name = (dir / "many.buf").string();
  tf::lecture_fichier_tampon();
  EXPECT_EQ(tf::nb_patterns, 5);
  EXPECT_TRUE(logged("Max_Patterns"));
  // A whole series from the command line, format 2 for both files.
  tp::deallocate_arrays();
  dims(15, 6000);
  fs::copy_file(data_dir / "code0.dat", sub / "b.dat");
  write_lines(sub / "two.buf", {"a.dat", "b.dat"});
  tf::ligne_commande({(sub / "two.buf").string(), "2"});
  ASSERT_TRUE(tp::io_ok);
  EXPECT_EQ(tf::pattern_index, 2);
  EXPECT_FALSE(tf::buffer_mode);
  EXPECT_EQ(tp::nombre_de_points(2), 201);
  EXPECT_EQ(tp::data_file(2).comment, "b.dat");
}

TEST_F(PatternFiles, FreeFormatAgainstXylib) {
  for (const char* name : {"two_columns.xy", "big.chi"}) {
    tp::deallocate_arrays();
    dims(15, 6000);
    ASSERT_TRUE(load(data_dir / name, 1)) << name;
    const auto ref = xyconv(name);
    ASSERT_EQ(tp::nombre_de_points(1), static_cast<int>(ref.size())) << name;
    for (int i = 1; i <= tp::nombre_de_points(1); ++i) {
      ASSERT_FLOAT_EQ(tp::X(i, 1), static_cast<float>(ref[i - 1][0])) << name << " " << i;
      ASSERT_FLOAT_EQ(tp::Y(i, 1), static_cast<float>(ref[i - 1][1])) << name << " " << i;
      ASSERT_FLOAT_EQ(tp::sigY(i, 1), std::max(1.0f, std::sqrt(std::fabs(tp::Y(i, 1))))) << name;
    }
  }
  EXPECT_EQ(tp::ZV_Format(1), 0);
  // Three columns: the zero sigma becomes 1, the repeated abscissa is skipped.
  tp::deallocate_arrays();
  dims(15, 6000);
  ASSERT_TRUE(load(data_dir / "three_columns.xye", 1));
  auto ref = xyconv("three_columns.xye");
  ref.erase(ref.begin() + 11);
  ASSERT_EQ(tp::nombre_de_points(1), 50);
  for (int i = 1; i <= 50; ++i) {
    EXPECT_FLOAT_EQ(tp::X(i, 1), static_cast<float>(ref[i - 1][0]));
    EXPECT_FLOAT_EQ(tp::Y(i, 1), static_cast<float>(ref[i - 1][1]));
    EXPECT_FLOAT_EQ(tp::sigY(i, 1), i == 4 ? 1.0f : static_cast<float>(ref[i - 1][2]));
  }
  EXPECT_TRUE(tp::raw_sigma(1));
  EXPECT_EQ(tp::ZV_Format(1), 10);
  EXPECT_EQ(tp::data_file(1).comment, "three_columns.xye");
  EXPECT_EQ(tf::x_axis_title, "2 Theta (deg.)");
}

TEST_F(PatternFiles, FreeFormatLayouts) {
  // Five columns into four patterns; with three slots only three.
  ASSERT_TRUE(load(data_dir / "five_columns.dat", 1));
  EXPECT_EQ(tf::pattern_index, 4);
  EXPECT_TRUE(tf::column_patterns);
  EXPECT_EQ(tp::nombre_de_points(4), 30);
  EXPECT_FLOAT_EQ(tp::X(30, 4), 22.9f);
  EXPECT_EQ(tp::Y(1, 4), tp::Y(1, 1) + 3);
  EXPECT_EQ(tp::data_file(1).comment, "column  2");
  EXPECT_FALSE(tp::sigma(4));
  tp::deallocate_arrays();
  dims(3, 6000);
  ASSERT_TRUE(load(data_dir / "five_columns.dat", 1));
  EXPECT_EQ(tf::pattern_index, 3);
  EXPECT_TRUE(logged("intensity columns are read"));
  // One column: X = 1, 2, 3 ...
  tp::deallocate_arrays();
  dims(15, 6000);
  ASSERT_TRUE(load(data_dir / "one_column.dat", 1));
  EXPECT_EQ(tp::nombre_de_points(1), 12);
  EXPECT_EQ(tp::X(12, 1), 12.0f);
  // .chi with 5000 points in a store of 4000: 4000 read, one warning.
  tp::deallocate_arrays();
  dims(15, 4000);
  fresh_script();
  ASSERT_TRUE(load(data_dir / "big.chi", 1));
  EXPECT_EQ(tp::nombre_de_points(1), 4000);
  int warnings = 0;
  for (const std::string& b : boxes()) warnings += b.find("Increase MaxPoints") != std::string::npos;
  EXPECT_EQ(warnings, 1);
  // Two points of a .chi file with the same X: refused, naming the second.
  fresh_script();
  write_lines(dir / "same.chi", {"title", "2-theta", "intensity", "     4", "10 1", "11 2", "11 3", "12 4"});
  EXPECT_FALSE(load(dir / "same.chi", 1));
  EXPECT_EQ(line_named("Continuous points have same X"), 7) << ::testing::PrintToString(boxes());
  // Only comments: no data point is an error.
  tp::deallocate_arrays();
  dims(15, 6000);
  EXPECT_FALSE(load(data_dir / "comments_only.xy", 1));
  EXPECT_EQ(tf::pattern_index, 0);
  EXPECT_EQ(tf::nb_patterns, 0);
  // 1000 then 20: a second file in constant wavelength after time of flight is refused.
  write_lines(dir / "tof.xy", {"1000 5", "1010 6"});
  write_lines(dir / "cw.xy", {"20 5", "21 6"});
  ASSERT_TRUE(load(dir / "tof.xy", 1));
  EXPECT_TRUE(tp::x_is_tof);
  EXPECT_FALSE(load(dir / "cw.xy", 1));
  EXPECT_TRUE(logged("! Constant wavelength data cannot be mixed with time of flight data !"));
  EXPECT_EQ(tf::pattern_index, 1);
  tp::x_is_tof = false;
  // XYDATA header: the title and the data after the "!" lines.
  write_lines(dir / "x.xy", {"XYDATA", "my title", "a", "b", "c", "d", "! one", "! two", "5 10", "6 11"});
  ASSERT_TRUE(load(dir / "x.xy", 1));
  EXPECT_EQ(tf::plot_title, "my title");
  EXPECT_EQ(tp::nombre_de_points(2), 2);
  EXPECT_EQ(tp::X(1, 2), 5.0f);
  // IGOR .int: data up to END; a dashed title line.
  write_lines(dir / "i.int", {"IGOR", "WAVES a b", "BEGIN", "5 10", "5 11", "6 12", "END", "7 13"});
  ASSERT_TRUE(load(dir / "i.int", 1));
  EXPECT_EQ(tp::nombre_de_points(tf::pattern_index), 2);
  EXPECT_EQ(tp::Y(2, tf::pattern_index), 12.0f);
  write_lines(dir / "d.xy", {"title", "----------", "5 10", "6 11", "7 12"});
  ASSERT_TRUE(load(dir / "d.xy", 1));
  EXPECT_EQ(tp::nombre_de_points(tf::pattern_index), 3);
  // An unreadable line in the middle of three columns names its line.
  write_lines(dir / "bad.xye", {"1 2 3", "2 x 3", "3 4 5"});
  EXPECT_FALSE(load(dir / "bad.xye", 1));
  EXPECT_TRUE(logged("(line 2)"));
}

TEST_F(PatternFiles, TabsAndCommasSeparateTheColumnsOfAFreeFormatFile) {
  // The layout is taken from the first data line with the separators the
  // free-format read knows: a tab- or comma-separated file is read as its
  // x, y [, sigma] or column patterns, not as one column of counts at x = 1, 2, ...
  struct row {
    const char* name;
    std::vector<std::string> lines;
    int patterns;
    float sigma;  // of the first point, from the third column (0: none)
  } rows[] = {
      {"tabs.xy", {"10.0\t100.5", "10.5\t200.25", "11.0\t150"}, 1, 0},
      {"commas.csv", {"10.0,100.5", "10.5,200.25", "11.0,150"}, 1, 0},
      {"comma_blank.xy", {"! heading", "10.0, 100.5", "10.5, 200.25", "11.0, 150"}, 1, 0},
      {"tabs.xye", {"10.0\t100.5\t3.5", "10.5\t200.25\t4.5", "11.0\t150\t5.5"}, 1, 3.5f},
      {"crlf_tabs.xye", {"10.0\t100.5\t3.5\r", "10.5\t200.25\t4.5\r", "11.0\t150\t5.5\r"}, 1, 3.5f},
      {"commas.dat", {"10.0,100.5,7", "10.5,200.25,8", "11.0,150,9"}, 1, 7.0f},
      {"columns.dat", {"10.0\t100.5\t1\t2", "10.5\t200.25\t3\t4", "11.0\t150\t5\t6"}, 3, 0},
  };
  for (const row& r : rows) {
    tp::deallocate_arrays();
    dims(15, 6000);
    fresh_script();
    write_lines(dir / r.name, r.lines);
    ASSERT_TRUE(load(dir / r.name, 1)) << r.name << ::testing::PrintToString(boxes());
    ASSERT_EQ(tf::pattern_index, r.patterns) << r.name;
    ASSERT_EQ(tp::nombre_de_points(1), 3) << r.name;
    EXPECT_FLOAT_EQ(tp::X(1, 1), 10.0f) << r.name;
    EXPECT_FLOAT_EQ(tp::X(3, 1), 11.0f) << r.name;
    EXPECT_FLOAT_EQ(tp::Y(1, 1), 100.5f) << r.name;
    EXPECT_FLOAT_EQ(tp::Y(2, 1), 200.25f) << r.name;
    if (r.sigma > 0) EXPECT_FLOAT_EQ(tp::sigY(1, 1), r.sigma) << r.name;
    if (r.patterns == 3) {
      EXPECT_FLOAT_EQ(tp::Y(1, 2), 1.0f) << r.name;
      EXPECT_FLOAT_EQ(tp::Y(3, 3), 6.0f) << r.name;
      EXPECT_FLOAT_EQ(tp::X(2, 3), 10.5f) << r.name;
    }
  }
}

TEST_F(PatternFiles, XydataHeadingThatTakesInPointsIsReported) {
  // One comment line after XYDATA where the layout has five heading lines:
  // the heading keeps its six lines, so points 1 to 4 of xylib's reading
  // are not read, and the user is told which line starts the points.
  ASSERT_TRUE(load(data_dir / "xydata_one_comment.xy", 1));
  const auto ref = xyconv("xydata_one_comment.xy");
  ASSERT_EQ(ref.size(), 12u);
  ASSERT_EQ(tp::nombre_de_points(1), 8);
  for (int i = 1; i <= 8; ++i) {
    EXPECT_FLOAT_EQ(tp::X(i, 1), static_cast<float>(ref[static_cast<std::size_t>(i + 3)][0])) << i;
    EXPECT_FLOAT_EQ(tp::Y(i, 1), static_cast<float>(ref[static_cast<std::size_t>(i + 3)][1])) << i;
  }
  const std::string file = (data_dir / "xydata_one_comment.xy").string();
  EXPECT_TRUE(logged("6 lines of " + file + " were taken as its heading, but line 3 reads as a data point"));

  struct row {
    const char* what;
    std::vector<std::string> lines;
    int points;
    const char* notice;  // nullptr: no notice
  } rows[] = {
      {"full heading", {"XYDATA", "title", "INTER 1.0 1.0 0", "TEMP 295", "a", "b", "5 10", "6 11"}, 2, nullptr},
      {"no heading line", {"XYDATA", "5 10", "6 11", "7 12", "8 13", "9 14", "10 15", "11 16"}, 2,
       "6 lines of <f> were taken as its heading, but line 2 reads as a data point"},
      {"points before the ! lines", {"XYDATA", "title", "a", "6 11", "7 12", "8 13", "! note", "9 14", "10 15"}, 2,
       "7 lines of <f> were taken as its heading, but line 4 reads as a data point"},
      {"points before a text line", {"XYDATA", "title", "5 10", "6 11", "7 12", "end of heading", "8 13"}, 1, nullptr},
      {"two numbers over three columns", {"XYDATA", "title", "a", "b", "c", "1 2", "5 10 3", "6 11 3"}, 2, nullptr},
      {"three columns", {"XYDATA", "title", "a", "b", "c", "4 9 3", "5 10 3", "6 11 3"}, 2,
       "6 lines of <f> were taken as its heading, but line 6 reads as a data point"},
  };
  for (const row& r : rows) {
    fresh_script();
    dims(15, 6000);
    const fs::path f = dir / "h.xy";
    write_lines(f, r.lines);
    ASSERT_TRUE(load(f, 1)) << r.what;
    EXPECT_EQ(tp::nombre_de_points(1), r.points) << r.what;
    bool told = false;
    for (const std::string& b : boxes()) told = told || b.find("were taken as its heading") != std::string::npos;
    if (!r.notice) {
      EXPECT_FALSE(told) << r.what;
      continue;
    }
    std::string want = r.notice;
    want.replace(want.find("<f>"), 3, f.string());
    EXPECT_TRUE(logged(want)) << r.what;
  }
}

TEST_F(PatternFiles, InstrumentCodes) {
  // Code 0 against xylib's riet7 reading, and the code 0 file with a title line.
  ASSERT_TRUE(load(data_dir / "riet7.dat", 2));
  const auto ref = xyconv("riet7.dat");
  ASSERT_EQ(tp::nombre_de_points(1), 201);
  for (int i = 1; i <= 201; ++i) {
    ASSERT_NEAR(tp::X(i, 1), ref[i - 1][0], 1e-4);
    ASSERT_FLOAT_EQ(tp::Y(i, 1), static_cast<float>(ref[i - 1][1]));
  }
  ASSERT_TRUE(load(data_dir / "code0.dat", 2));
  EXPECT_EQ(tf::plot_title, "my sample");
  EXPECT_EQ(tp::nombre_de_points(2), 201);
  EXPECT_FLOAT_EQ(tp::X(201, 2), 20.0f);
  EXPECT_EQ(tp::ZV_Format(2), 0);
  EXPECT_EQ(tp::longueur_d_onde(2), 1.5406f);  // no wavelength in the file: the settings' first
  EXPECT_TRUE(tp::sigma(2));
  // Code 1: a zero counter counts as one, a zero intensity becomes 1.
  ASSERT_TRUE(load(data_dir / "code1.dat", 3));
  const int p = tf::pattern_index;
  EXPECT_EQ(tp::nombre_de_points(p), 201);
  EXPECT_EQ(tp::Y(10, p), 1.0f);
  EXPECT_FLOAT_EQ(tp::sigY(8, 1), std::sqrt(tp::Y(8, p) / 1.0f));
  EXPECT_FLOAT_EQ(tp::sigY(2, 1), std::sqrt(tp::Y(2, p) / 2.0f));
  EXPECT_TRUE(tp::raw_sigma(p));
  EXPECT_EQ(tp::ZV_Format(p), 1);
  // Code 3: 25 points over three lines, the title from column 33.
  ASSERT_TRUE(load(data_dir / "code3.dat", 4));
  EXPECT_EQ(tp::nombre_de_points(tf::pattern_index), 25);
  EXPECT_EQ(tf::plot_title, "code three sample");
  EXPECT_FLOAT_EQ(tp::X(25, tf::pattern_index), 11.2f);
  // Code 4: the zero intensity of point 5 takes point 4's, a zero sigma becomes 1.
  ASSERT_TRUE(load(data_dir / "code4.dat", 5));
  const int q = tf::pattern_index;
  EXPECT_EQ(tp::nombre_de_points(q), 45);
  EXPECT_EQ(tp::Y(5, q), tp::Y(4, q));
  EXPECT_EQ(tp::sigY(7, 1), 1.0f);
  EXPECT_NEAR(tp::sigY(1, 1), std::sqrt(tp::Y(1, q)), 0.06);
  // Code 5: monitors 2000 and 1000 double the variance of the counting rule.
  ASSERT_TRUE(load(data_dir / "code5.dat", 6));
  const int r = tf::pattern_index;
  EXPECT_EQ(tf::plot_title, "code five sample");
  EXPECT_FLOAT_EQ(tp::sigY(1, 1), std::sqrt(2.0f * tp::Y(1, r)));
  EXPECT_EQ(tp::ZV_Format(r), 5);
}

// Names that cannot serve as a data file are refused with the file and the
// reason: a loop of links or a name too long aborted the program, a named
// pipe, a device or an endless line kept it reading gigabytes.
TEST_F(PatternFiles, FilesThatCannotBeRead) {
  const std::string loop = (dir / "loop.dat").string(), pipe = (dir / "pipe.dat").string();
  fs::create_symlink("loop.dat", loop);
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string long_name = (dir / (std::string(5000, 'x') + ".dat")).string();
  int format = 0;
  for (const auto& [name, reason] : std::vector<std::pair<std::string, std::string>>{
           {loop, loop + " cannot be read: Too many levels of symbolic links"},
           {long_name, " cannot be read: File name too long"}}) {
    SCOPED_TRACE(reason);
    fresh_script();
    EXPECT_FALSE(tf::ligne_commande_items({name, "2"}, format));
    EXPECT_TRUE(logged(reason));
  }
  std::ofstream(dir / "long.dat") << "10 0.1 20\n" << std::string(tf::detail::max_data_line + 1, '1') << "\n";
  for (const auto& [name, reason] : std::vector<std::pair<std::string, std::string>>{
           {pipe, pipe + ": not a regular file"},
           {"/dev/zero", "/dev/zero: not a regular file"},
           {loop, loop + ": Too many levels of symbolic links"},
           {(dir / "long.dat").string(), (dir / "long.dat").string() + ", line 2: a line longer than 16777216 characters"}}) {
    SCOPED_TRACE(reason);
    fresh_script();
    EXPECT_FALSE(load(name, 2));
    EXPECT_TRUE(logged("! ERROR OPENING THE " + name + " FILE !"));
    EXPECT_TRUE(logged(reason));
    EXPECT_EQ(tf::pattern_index, 0);
  }
}

TEST_F(PatternFiles, RangeRefusals) {
  struct row {
    int format;
    std::vector<std::string> lines;
    const char* message;
    int line;  // the line the refusal names: the one that gives the range, or the last one looked at
  } rows[] = {
      {2, {"20.0 0.1 10.0", "1 2 3"}, "! THmin <= THmax !", 1},
      {2, {"10.0 20.0 15.0", "1 2 3"}, "! Problem with THmin, step & THmax !", 1},
      {3, {"20.0 0.1 10.0"}, "! THmin <= THmax !", 1},
      {5, {"10.0 20.0 15.0"}, "! Problem with THmin, step & THmax !", 1},
      {6, {"t", "a", "b", "     2       0.000     0.000    0    1000.0     500.0", "20.0 0.1 10.0"},
       "! THmin <= THmax !", 5},
      {4, {"a", "b", "c", "0 0 185.0 0 0 0 0 0 0.05", "  10"}, "! Erroneous format: THmin > 180.00 !", 4},
      {12, {"c", "10", "10", "0.02"}, "! THmin <= THmax !", 3},
      {12, {"c", "10", "80", "0", "Cu", "1.54", "SCANDATA", "1"}, "! Problem with THmin, step & THmax !", 4},
      {2, std::vector<std::string>(17, "text only"), "2Theta_min step 2Theta_max", 15},
  };
  for (const row& r : rows) {
    fresh_script();
    write_lines(dir / "r.dat", r.lines);
    EXPECT_FALSE(load(dir / "r.dat", r.format)) << r.message;
    EXPECT_TRUE(logged(r.message)) << r.message;
    EXPECT_EQ(line_named(), r.line) << r.message << ": " << boxes().back();
    EXPECT_EQ(tf::pattern_index, 0);
  }
  // A read error names the line with the file.
  fresh_script();
  write_lines(dir / "r.dat", {"10.0 1.0 14.0", "1 2", "3 x 5"});
  EXPECT_FALSE(load(dir / "r.dat", 2));
  EXPECT_TRUE(logged("\"ERROR in file " + (dir / "r.dat").string() + ", line 3\"")) << ::testing::PrintToString(boxes());
}

// A value the plot cannot use refuses the file, naming the file and the line
// with the line quoted; the pattern loaded before it stays as it was.
TEST_F(PatternFiles, UnusableValuesAreRefusedNamingTheLine) {
  struct row {
    const char* name;
    int format;
    std::vector<std::string> lines;
    const char* message;
  } rows[] = {
      {"nan.xy", 1, {"20 5", "21 NaN", "22 7"}, "! Y = nan is not a finite number of at most 1E+20 in magnitude, at line 2: "},
      {"inf.xy", 1, {"20 5", "21 6", "22 -Infinity"}, "! Y = -inf is not a finite number"},
      {"huge.xy", 1, {"20 5", "21 6", "22 1e25"}, "! Y = 1e+25 is not a finite number of at most 1E+20 in magnitude, at line 3"},
      {"huge_x.xy", 1, {"20 5", "1e30 6"}, "! X = 1e+30 is not a finite number"},
      {"sigma.xye", 1, {"20 5 1", "21 6 nan"}, "! sigma = nan is not a finite number"},
      // Three intensity columns, three patterns over the loaded one: refused before they replace it.
      {"columns.xy", 1, {"20 5 1 2", "21 6 Inf 3"}, "! Y = inf is not a finite number of at most 1E+20 in magnitude, at line 2"},
      {"code0.dat", 2, {"10.0 0.1 10.5", "1 2 3 NaN 5 6"}, "at line 2: \\\"1 2 3 NaN 5 6\\\" !"},
  };
  write_lines(dir / "good.xy", {"10 1", "11 2"});
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    tp::deallocate_arrays();
    dims(15, 6000);
    fresh_script();
    ASSERT_TRUE(load(dir / "good.xy", 1));
    write_lines(dir / r.name, r.lines);
    EXPECT_FALSE(load(dir / r.name, r.format));
    EXPECT_TRUE(logged(r.message)) << (boxes().empty() ? std::string("no box") : boxes().back());
    EXPECT_TRUE(logged("ERROR in file " + (dir / r.name).string()));
    EXPECT_EQ(tf::pattern_index, 1);
    EXPECT_EQ(tf::nb_patterns, 1);
    EXPECT_EQ(tp::nombre_de_points(1), 2);
    EXPECT_EQ(tp::Y(2, 1), 2.0f);
  }
}

// A file of several intensity columns replaces the loaded patterns from slot
// 1 only once it has read to its end: refused part way (a short line, a
// field that is not a number, a value the plot cannot use), it leaves the
// two loaded patterns as they were and says why.
TEST_F(PatternFiles, ColumnFileRefusedPartWayLeavesTheLoadedPatterns) {
  const std::vector<std::string> good = {"20 5 6 7", "21 8 9 10", "22 11 12 13"};
  struct row {
    const char* name;
    std::vector<std::string> bad;  // lines after the good ones
    const char* message;
  } rows[] = {
      {"short line", {"23 14 15"}, "Error reading X and Y data (line 4)"},
      {"not a number", {"23 14 x 16"}, "Error reading X and Y data (line 4)"},
      {"not finite", {"23 14 15 NaN"}, "! Y = nan is not a finite number of at most 1E+20 in magnitude, at line 4"},
  };
  write_lines(dir / "one.xy", {"10 1", "11 2"});
  write_lines(dir / "two.xy", {"10 3", "11 4", "12 5"});
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    tp::deallocate_arrays();
    dims(15, 6000);
    fresh_script();
    ASSERT_TRUE(load(dir / "one.xy", 1));
    ASSERT_TRUE(load(dir / "two.xy", 1));
    std::vector<std::string> lines = good;
    lines.insert(lines.end(), r.bad.begin(), r.bad.end());
    write_lines(dir / "cols.xy", lines);
    EXPECT_FALSE(load(dir / "cols.xy", 1));
    EXPECT_TRUE(logged(r.message)) << (boxes().empty() ? std::string("no box") : boxes().back());
    EXPECT_EQ(tf::pattern_index, 2);
    EXPECT_EQ(tf::nb_patterns, 2);
    EXPECT_EQ(tp::nombre_de_points(1), 2);
    EXPECT_EQ(tp::nombre_de_points(2), 3);
    const float x1[] = {10, 11}, y1[] = {1, 2}, x2[] = {10, 11, 12}, y2[] = {3, 4, 5};
    for (int i = 1; i <= 2; ++i) {
      EXPECT_EQ(tp::X(i, 1), x1[i - 1]);
      EXPECT_EQ(tp::Y(i, 1), y1[i - 1]);
    }
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(tp::X(i, 2), x2[i - 1]);
      EXPECT_EQ(tp::Y(i, 2), y2[i - 1]);
    }
    EXPECT_EQ(tp::data_file(1).comment, "one.xy");
    EXPECT_EQ(tp::data_file(2).comment, "two.xy");
  }
}

TEST_F(PatternFiles, CpiAgainstXylib) {
  ASSERT_TRUE(load(data_dir / "scan.cpi", 12));
  const auto ref = xyconv("scan.cpi");
  ASSERT_EQ(tp::nombre_de_points(1), 3501);
  ASSERT_EQ(ref.size(), 3501u);
  for (int i = 1; i <= 3501; ++i) {
    ASSERT_NEAR(tp::X(i, 1), ref[i - 1][0], 2e-4) << i;
    ASSERT_FLOAT_EQ(tp::Y(i, 1), static_cast<float>(ref[i - 1][1])) << i;
  }
  EXPECT_EQ(tp::sigY(1, 1), 1.0f);  // count 0
  EXPECT_EQ(tp::sigY(2, 1), 2.0f);  // count 4
  EXPECT_EQ(tp::Y(3, 1), -9.0f);
  EXPECT_EQ(tp::sigY(3, 1), 3.0f);
  EXPECT_EQ(tp::Y(4, 1), 1520.0f);
  EXPECT_FLOAT_EQ(tp::longueur_d_onde(1), 1.5406f);
  // MaxPoints 3000: one warning, 3000 points.
  tp::deallocate_arrays();
  dims(15, 3000);
  fresh_script();
  ASSERT_TRUE(load(data_dir / "scan.cpi", 12));
  EXPECT_EQ(tp::nombre_de_points(1), 3000);
  int warnings = 0;
  for (const std::string& b : boxes()) warnings += b.find("Increase MaxPoints") != std::string::npos;
  EXPECT_EQ(warnings, 1);
}

// Every fixture cut after each of its lines reads to the points it holds
// with a warning, or fails; never to a value of an earlier file.
TEST_F(PatternFiles, TruncatedFilesNeverShowOldPoints) {
  const float marker = 123456.0f;
  struct fixture {
    const char* name;
    int format;
  } fixtures[] = {{"two_columns.xy", 1}, {"three_columns.xye", 1}, {"five_columns.dat", 1}, {"big.chi", 1},
                  {"code0.dat", 2},      {"code1.dat", 3},         {"code3.dat", 4},        {"code4.dat", 5},
                  {"code5.dat", 6},      {"scan.cpi", 12}};
  for (const fixture& f : fixtures) {
    const std::vector<std::string> all = read_lines(data_dir / f.name);
    const std::size_t stride = all.size() > 300 ? 97 : 1;
    for (std::size_t cut = 0; cut < all.size(); cut += stride) {
      fresh_script();
      for (float& v : tp::Y) v = marker;
      tf::pattern_index = tf::nb_patterns = tf::active_pattern = 0;
      tp::x_is_tof = false;
      write_lines(dir / f.name, std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(cut)));
      if (!load(dir / f.name, f.format)) continue;
      for (int k = 1; k <= tf::pattern_index; ++k)
        for (int i = 1; i <= tp::nombre_de_points(k); ++i)
          ASSERT_NE(tp::Y(i, k), marker) << f.name << " cut " << cut << " point " << i;
    }
  }
}

// A byte-order mark an editor wrote before the first line is no text: each
// pattern file reads the points, title and format it reads without it, and a
// buffer file names the same first file.
TEST_F(PatternFiles, ByteOrderMarkBeforeTheFirstLineIsNoText) {
  const std::string bom = "\xEF\xBB\xBF";
  auto bytes = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // What a load gave: its answer, the patterns' points, titles and formats.
  auto loaded = [&](const fs::path& file, int format) {
    dims(15, 6000);
    fresh_script();
    std::ostringstream o;
    o << load(file, format) << '|' << tf::pattern_index << '|' << tf::plot_title;
    for (int k = 1; k <= tf::pattern_index; ++k) {
      o << '|' << tp::data_file(k).comment << ' ' << tp::ZV_Format(k) << ' ' << tp::nombre_de_points(k);
      for (int i = 1; i <= tp::nombre_de_points(k); ++i) o << ' ' << tp::X(i, k) << ',' << tp::Y(i, k);
    }
    return o.str();
  };
  const struct {
    const char* name;
    int format;
  } files[] = {{"two_columns.xy", 1}, {"three_columns.xye", 1}, {"one_column.dat", 1}, {"riet7.dat", 2},
               {"code0.dat", 2},      {"code1.dat", 3},         {"code3.dat", 4},      {"code4.dat", 5},
               {"code5.dat", 6},      {"scan.cpi", 12}};
  for (const auto& c : files) {
    SCOPED_TRACE(c.name);
    const std::string text = bytes(data_dir / c.name);
    const fs::path plain = dir / "plain" / c.name, marked = dir / "marked" / c.name;
    fs::create_directories(plain.parent_path());
    fs::create_directories(marked.parent_path());
    std::ofstream(plain, std::ios::binary) << text;
    std::ofstream(marked, std::ios::binary) << bom << text;
    const std::string want = loaded(plain, c.format);
    EXPECT_EQ(want.rfind("1|", 0), 0u) << want.substr(0, 200);
    EXPECT_EQ(want.find(bom), std::string::npos);
    EXPECT_EQ(loaded(marked, c.format), want);
  }
  fs::copy_file(data_dir / "code0.dat", dir / "a.dat");
  for (const std::string& mark : {std::string(), bom}) {
    SCOPED_TRACE(mark.size());
    std::ofstream(dir / "list.buf", std::ios::binary) << mark << "a.dat\n";
    dims(15, 6000);
    tf::data_file_name = (dir / "list.buf").string();
    tf::lecture_fichier_tampon();
    ASSERT_TRUE(tp::io_ok);
    ASSERT_EQ(tf::nb_patterns, 1);
    EXPECT_EQ(tp::data_file(1).name, (dir / "a.dat").string());
  }
  // The plotter's and the engine's working-directory files: the folder on
  // their first line.
  const auto names = std::make_tuple(tp::tessival_path_name, tp::tessival_dir, tp::tarquil_path_name, tp::tarquil_dir,
                                     tp::tarquil_file_setup, tp::vantrelix_file_setup, tp::morlinix_file_setup,
                                     tp::data_directory, tp::file_name);
  const auto flags = std::make_tuple(tp::tessival_getenv, tp::tarquil_getenv);
  for (const std::string& mark : {std::string(), bom}) {
    SCOPED_TRACE(mark.size());
    std::ofstream(dir / "tarquil.dir", std::ios::binary) << mark << "/data/\nlast.dat\n";
    std::ofstream(dir / "tessival.dir", std::ios::binary) << mark << "/runs/\nabc\n";
    ::setenv("TARQUIL", dir.c_str(), 1);
    const int curves = tp::MaxCourbes, points = tp::MaxPoints, refl = tp::MaxRefl;
    tp::read_dimensions();  // the store's sizes of the folder's settings: kept as allocated
    tp::MaxCourbes = curves, tp::MaxPoints = points, tp::MaxRefl = refl;
    ::unsetenv("TARQUIL");
    EXPECT_EQ(tp::data_directory, "/data/");
    tp::tessival_dir = (dir / "tessival.dir").string();
    tarquil::launch::get_dernier_fichier_pcr();
    EXPECT_TRUE(tp::Lecture_ok);
    EXPECT_EQ(tarquil::launch::file_of(tarquil::launch::PCR), "/runs/abc.pcr");
  }
  // The text files the plotter reads line by line (sequential runs, reflection
  // lists, the programs' summaries): the same lines.
  for (const std::string& text : {std::string("SEQ  runs of a series\nFILES 1 3\n"), std::string("  1  0  0  3.1\n")}) {
    SCOPED_TRACE(text);
    std::vector<std::string> plain, marked;
    std::ofstream(dir / "plain.txt", std::ios::binary) << text;
    std::ofstream(dir / "marked.txt", std::ios::binary) << bom << text;
    ASSERT_TRUE(tarquil::launch::read_lines((dir / "plain.txt").string(), plain));
    ASSERT_TRUE(tarquil::launch::read_lines((dir / "marked.txt").string(), marked));
    EXPECT_EQ(marked, plain);
  }
  // The state the next tests start from: no buffer file, the folders as they were.
  dims(15, 6000);
  std::tie(tp::tessival_path_name, tp::tessival_dir, tp::tarquil_path_name, tp::tarquil_dir, tp::tarquil_file_setup,
           tp::vantrelix_file_setup, tp::morlinix_file_setup, tp::data_directory, tp::file_name) = names;
  std::tie(tp::tessival_getenv, tp::tarquil_getenv) = flags;
  tarquil::launch::file_of(tarquil::launch::PCR).clear();
  fs::remove_all(dir);
}
