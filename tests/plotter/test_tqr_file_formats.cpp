// The older plotter's readers of formats 7 to 11, 13, 14 and 56 and the
// constant-time normalisation of UXD scans: against xylib's conversions of
// the engine's vendor fixtures, against the engine's readers of the same
// layouts, the edge cases of each layout, the questions the readers ask
// through the script backend, and files cut after every line.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_diffpatt.h"
#include "engine/instrument_codes.h"
#include "platform/script/script.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_dialogs.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_set.h"
#include "plotter/tqr_window.h"
#include "test_pattern_files.h"
#include "test_patterns_support.h"

namespace tp = tarquil::tarquil_params;
namespace tf = tarquil::tqr_file;
namespace tw = tarquil::tqr_window_services;
namespace fs = std::filesystem;

namespace {

const fs::path engine_data = fs::path(TEST_DATA_DIR) / "engine" / "patterns";
const fs::path plotter_data = fs::path(TEST_DATA_DIR) / "plotter";

class ReaderFormats : public pattern_file_test {
 protected:
  void TearDown() override {
    pattern_file_test::TearDown();
    tf::cps_mode = tf::cps_mode_set = 0;
    tf::gsas_abscissa_kind = 0;
  }
  // The reading state at its start, in command-line mode (no questions
  // unless a test asks for them).
  static void reset_counters() {
    tf::pattern_index = tf::nb_patterns = tf::active_pattern = 0;
    tf::buffer_mode = tf::user_axis_titles = tf::another_scan = tf::sc_scan_mode = false;
    tf::command_line_mode = true;
    tf::cps_mode = 0;
    tf::cps_mode_set = 0;
    tf::gsas_abscissa_kind = 0;
    tf::plot_title.clear();
    tp::x_is_tof = false;
    tp::x_is_2theta = true;
  }
  void SetUp() override {
    pattern_file_test::SetUp();
    reset_counters();
  }
  static void dims(int patterns, int points) {
    pattern_file_test::dims(patterns, points);
    reset_counters();
  }
  bool load_lines(const std::vector<std::string>& lines, int format, const std::string& name = "f.dat") {
    write_lines(dir / name, lines);
    return load(dir / name, format);
  }
  // A text in the script log, where double quotes inside a quoted text
  // are escaped.
  static bool logged(std::string_view text) {
    std::string escaped;
    for (char ch : text) {
      if (ch == '"') escaped += '\\';
      escaped += ch;
    }
    for (const std::string& l : platform::script::log())
      if (l.find(text) != std::string::npos || l.find(escaped) != std::string::npos) return true;
    return false;
  }
};

// xylib's conversion beside an engine fixture: rows of numbers.
std::vector<std::vector<double>> xylib_rows(const fs::path& file) {
  std::vector<std::vector<double>> rows;
  std::ifstream in(file);
  for (std::string l; std::getline(in, l);) {
    if (l.empty() || l[0] == '#') continue;
    std::istringstream s(l);
    std::vector<double> r;
    for (std::string w; s >> w;) r.push_back(w == "nan" ? NAN : std::stod(w));
    rows.push_back(r);
  }
  return rows;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

// Fixtures written from the layouts.
std::vector<std::string> code6_file(int records, bool end_record, float m1 = 2000, float m2 = 1000) {
  std::vector<std::string> l{"code six sample", std::string(16, ' ') + "   0.050", "  10.000",
                             crystlib::fortran_format::write("(2F8.0)", {m1, m2})};
  for (int r = 0; r < records; ++r) {
    std::string rec;
    for (int j = 0; j < 10; ++j) {
      const int i = 10 * r + j;
      rec += crystlib::fortran_format::write("(I2,F6.0)", {1 + i % 3, static_cast<float>(100 + 7 * i)});
    }
    l.push_back(rec);
  }
  if (end_record) l.push_back(" 1 -1000");
  return l;
}

std::vector<std::string> code8_file(int n) {
  // Ten values a line in fields of 8 columns: the engine's fixed fields
  // and the plotter's free format read them alike.
  std::vector<std::string> l{"code eight sample", "any text", "10.0 0.05 " + std::to_string(10.0 + 0.05 * (n - 1))};
  std::string y;
  for (int i = 0; i < n; ++i) {
    y += crystlib::fortran_format::write("(I8)", {200 + i});
    if (i % 10 == 9 || i + 1 == n) {
      l.push_back(y);
      y.clear();
    }
  }
  std::string row;
  for (int i = 0; i < n; ++i) {
    row += crystlib::fortran_format::write("(F8.1)", {10.5f + static_cast<float>(i % 4)});
    if (i % 10 == 9 || i + 1 == n) {
      l.push_back(row);
      row.clear();
    }
  }
  return l;
}

std::vector<std::string> code11_file(const std::vector<float>& t, const std::vector<float>& c) {
  std::vector<std::string> l{"a", "b", "c", "d", "10.0 0.05 " + std::to_string(10.0 + 0.05 * (t.size() - 1))};
  std::string rec;
  for (std::size_t i = 0; i < t.size(); ++i) {
    rec += crystlib::fortran_format::write("(F6.1,F10.1)", {t[i], c[i]});
    if (i % 5 == 4 || i + 1 == t.size()) {
      l.push_back(rec);
      rec.clear();
    }
  }
  return l;
}

std::vector<std::string> bank14_file(bool ralf) {
  return {"two banks", std::string("BANK 1") + (ralf ? " RALF" : ""), "1000 0.5 0.1", "1010 0.6 0.2", "1030 0.8 0.2",
          "! a comment in the bank",   "BANK 2", "2000 1 0.1", "2010 2 0.1", "2020 3 0.1", "2040 4 0.1"};
}

}  // namespace

// ---------------------------------------------------------------- xylib

TEST_F(ReaderFormats, VendorFilesAgainstXylib) {
  struct row {
    const char* file;
    int format;
  } rows[] = {{"counts.uxd", 9}, {"counts.uxd", 56}, {"cps.uxd", 9}, {"scan.udf", 13}, {"scan.xrdml", 13},
              {"scan.csv", 13}};
  for (const row& r : rows) {
    reset_counters();
    fresh_script();
    tf::cps_mode = 1;  // rates as rates for the cps file; the counts file holds counts
    if (std::string(r.file) == "counts.uxd") tf::cps_mode = 0;
    tf::command_line_mode = false;
    tf::cps_mode_set = 1;
    ASSERT_TRUE(load(engine_data / r.file, r.format)) << r.file;
    std::vector<std::vector<double>> ref;
    for (const auto& row : xylib_rows(engine_data / (std::string(r.file) + ".xy")))
      if (!std::isnan(row[0])) ref.push_back(row);  // the CSV rows that have an x
    const int p = tf::pattern_index;
    ASSERT_EQ(tp::nombre_de_points(p), static_cast<int>(ref.size())) << r.file;
    for (int i = 1; i <= tp::nombre_de_points(p); ++i) {
      ASSERT_NEAR(tp::X(i, p), ref[i - 1][0], 1e-4) << r.file << " " << i;
      ASSERT_FLOAT_EQ(tp::Y(i, p), static_cast<float>(ref[i - 1][1])) << r.file << " " << i;
    }
    EXPECT_EQ(tp::ZV_Format(p), r.format == 13 ? 13 : 9) << r.file;
  }
}

TEST_F(ReaderFormats, ThreeRangesAndMultiLineXrdmlAgainstXylib) {
  // xylib writes each range as a block of its own.
  std::vector<std::vector<std::vector<double>>> blocks;
  {
    std::ifstream in(plotter_data / "three_ranges.uxd.xyconv");
    for (std::string l; std::getline(in, l);) {
      if (l.rfind("### block", 0) == 0) blocks.emplace_back();
      if (l.empty() || l[0] == '#') continue;
      std::istringstream r(l);
      double x = 0, y = 0;
      r >> x >> y;
      blocks.back().push_back({x, y});
    }
  }
  ASSERT_EQ(blocks.size(), 3u);
  ASSERT_TRUE(load(plotter_data / "three_ranges.uxd", 56));
  ASSERT_EQ(tf::nb_patterns, 3);
  for (int k = 1; k <= 3; ++k) {
    const auto& ref = blocks[static_cast<std::size_t>(k - 1)];
    ASSERT_EQ(tp::nombre_de_points(k), static_cast<int>(ref.size())) << k;
    for (int i = 1; i <= tp::nombre_de_points(k); ++i) {
      ASSERT_NEAR(tp::X(i, k), ref[i - 1][0], 1e-4) << k << " " << i;
      ASSERT_FLOAT_EQ(tp::Y(i, k), static_cast<float>(ref[i - 1][1])) << k << " " << i;
    }
  }
  // On the command line a .uxd file is read with the settings' default
  // format, 56: every range.
  reset_counters();
  tf::ligne_commande({(plotter_data / "three_ranges.uxd").string()});
  ASSERT_TRUE(tp::io_ok);
  EXPECT_EQ(tf::numero_format, 56);
  EXPECT_EQ(tf::nb_patterns, 3);
  EXPECT_EQ(tp::data_file(2).comment, "scan_#2");
  reset_counters();
  ASSERT_TRUE(load(plotter_data / "multiline.xrdml", 13));
  const auto ref = xylib_rows(plotter_data / "multiline.xrdml.xyconv");
  ASSERT_EQ(tp::nombre_de_points(1), static_cast<int>(ref.size()));
  for (int i = 1; i <= tp::nombre_de_points(1); ++i) {
    ASSERT_NEAR(tp::X(i, 1), ref[i - 1][0], 1e-4) << i;
    ASSERT_FLOAT_EQ(tp::Y(i, 1), static_cast<float>(ref[i - 1][1])) << i;
  }
}

// ---------------------------------------------------------------- engine

TEST_F(ReaderFormats, SameValuesAsTheEngineReaders) {
  struct row {
    std::string name;
    std::vector<std::string> lines;
    int format, code;
    const char* ext;
  };
  std::vector<float> t, c;
  for (int i = 0; i < 23; ++i) {
    t.push_back(1.0f + static_cast<float>(i % 4));
    c.push_back(static_cast<float>(50 + 13 * i));
  }
  // GSAS banks written from the layout table: STD (counters and counts),
  // ESD (intensity and sigma pairs), ALT with CONST binning (triplets).
  std::vector<std::string> gsas_std{"GSAS std", "BANK 1 25 3 CONST 1000 5 0 0 STD"}, gsas_esd{"GSAS esd",
      "BANK 1 25 5 CONST 1000 5 0 0 ESD"}, gsas_alt{"GSAS alt", "BANK 1 25 7 CONST 32000 160 0 0 ALT"};
  {
    std::string a, b, d;
    for (int i = 0; i < 25; ++i) {
      a += crystlib::fortran_format::write("(I2,F6.0)", {1 + i % 3, static_cast<float>(300 + 11 * i)});
      b += crystlib::fortran_format::write("(2F8.1)", {static_cast<float>(300 + 11 * i), 17.0f + i % 5});
      d += crystlib::fortran_format::write("(F8.1,I7,I5)", {32000.0f + 160.0f * i, 1000 * (300 + 11 * i), 1000 * (17 + i % 5)});
      if (i % 10 == 9 || i == 24) gsas_std.push_back(a), a.clear();
      if (i % 5 == 4 || i == 24) gsas_esd.push_back(b), b.clear();
      if (i % 4 == 3 || i == 24) gsas_alt.push_back(d), d.clear();
    }
  }
  std::vector<std::string> bank14{"one bank", "BANK 1"};
  for (int i = 0; i < 30; ++i) bank14.push_back(std::to_string(5000 + 3 * i) + " " + std::to_string(0.5 + 0.01 * i) + " 0.02");
  const std::vector<row> rows{{"code6", code6_file(5, true), 7, 6, ".dat"},
                              {"code8", code8_file(41), 8, 8, ".dat"},
                              {"code11", code11_file(t, c), 10, 11, ".dat"},
                              {"counts", read_lines(engine_data / "counts.uxd"), 9, 9, ".uxd"},
                              {"udf", read_lines(engine_data / "scan.udf"), 13, 13, ".udf"},
                              {"xrdml", read_lines(engine_data / "scan.xrdml"), 13, 13, ".xrdml"},
                              {"gsas_std", gsas_std, 11, 12, ".gsa"},
                              {"gsas_esd", gsas_esd, 11, 12, ".gsa"},
                              {"gsas_alt", gsas_alt, 11, 12, ".gsa"},
                              {"bank14", bank14, 14, 14, ".dat"}};
  for (const row& r : rows) {
    dims(15, 6000);
    fresh_script();
    ASSERT_TRUE(load_lines(r.lines, r.format, "f" + std::string(r.ext))) << r.name;
    const int n = tp::nombre_de_points(1);
    std::vector<float> x(n), y(n), s(n);
    for (int i = 1; i <= n; ++i) {
      x[i - 1] = tp::X(i, 1);
      y[i - 1] = tp::Y(i, 1);
      s[i - 1] = tp::sigY(i, 1);
    }
    patterns_test::pattern_scratch scratch("oracle_formats_" + r.name);
    const auto out = patterns_test::read_text(joined(r.lines), r.code, r.ext);
    ASSERT_EQ(out.stop, "") << r.name;
    namespace ep = engine::tessival_params;
    ASSERT_EQ(ep::NPTS(1), n) << r.name;
    for (int i = 1; i <= n; ++i) {
      ASSERT_NEAR(ep::TXV(i, 1), x[i - 1], 1e-4) << r.name << " " << i;
      ASSERT_NEAR(ep::Y(i, 1), y[i - 1], 1e-5 * std::fabs(y[i - 1])) << r.name << " " << i;
      // The engine keeps variances, and a variance of 1 where a count is 0.
      if (y[i - 1] > 0) {
        ASSERT_NEAR(std::sqrt(ep::VAR(i, 1)), s[i - 1], 1e-4f * s[i - 1]) << r.name << " " << i;
      }
    }
  }
}

// ---------------------------------------------------------------- vendor layouts

// Every layout of the vendor files (tests/data/vendor_layouts, written by
// scripts/gen_vendor_layouts.py) read by the three programs that read it --
// the library's pattern reader (tarquilgl's), the engine and tarquil --
// against the columns xylib gives for it; a layout that none of them reads
// is refused by each, naming its line.
TEST_F(ReaderFormats, VendorLayoutsReadAlikeByTheLibraryTheEngineAndTarquil) {
  namespace dp = crystlib::diffraction_patterns_mod;
  namespace ep = engine::tessival_params;
  struct program_codes {
    const char* ext;
    int engine_code, plotter_format;
    const char* library_mode;
  };
  const program_codes codes[] = {
      {".xrdml", 13, 13, "PANALYTICAL"}, {".udf", 13, 13, "PANALYTICAL"}, {".csv", 13, 13, "PANALYTICAL"},
      {".jcp", 13, 13, "PANALYTICAL"}, {".uxd", 9, 9, "SOCABIM"}};
  const fs::path dir = fs::path(TEST_DATA_DIR) / "vendor_layouts";
  std::ifstream table(dir / "layouts.tsv");
  ASSERT_TRUE(table);
  int layouts = 0;
  for (std::string row; std::getline(table, row);) {
    if (row.empty() || row[0] == '#') continue;
    std::istringstream f(row);
    std::string name, readers;
    f >> name >> readers;
    SCOPED_TRACE(name);
    ++layouts;
    const fs::path file = dir / name;
    const program_codes* c = nullptr;
    for (const auto& k : codes)
      if (file.extension() == k.ext) c = &k;
    ASSERT_NE(c, nullptr);
    const bool read = readers == "read";
    const std::string line = read ? "" : readers.substr(readers.find(':') + 1);
    const auto ref = read ? xylib_rows(fs::path(file.string() + ".xy")) : std::vector<std::vector<double>>{};
    auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-4 + 1e-6 * std::fabs(b); };

    dp::diffraction_pattern pat;
    dp::read_pattern_one(file.string(), pat, c->library_mode);
    if (read) {
      ASSERT_FALSE(dp::err_diffpatt) << dp::err_diffpatt_mess;
      ASSERT_EQ(pat.npts, static_cast<int>(ref.size()));
      for (int i = 1; i <= pat.npts; ++i)
        ASSERT_TRUE(near(pat.x(i), ref[i - 1][0]) && near(pat.y(i), ref[i - 1][1])) << "library, point " << i;
    } else {
      EXPECT_TRUE(dp::err_diffpatt);
      EXPECT_NE(dp::err_diffpatt_mess.find("line " + line + " "), std::string::npos) << dp::err_diffpatt_mess;
    }

    {
      patterns_test::pattern_scratch scratch("vendor_layout", 1, 5000);
      patterns_test::name_pattern(1, (dir / file.stem()).string(), c->ext, c->engine_code);
      const auto out = patterns_test::read_pattern(1);
      if (read) {
        ASSERT_EQ(out.stop, "");
        ASSERT_EQ(ep::NPTS(1), static_cast<int>(ref.size()));
        for (int i = 1; i <= ep::NPTS(1); ++i)
          ASSERT_TRUE(near(ep::TXV(i, 1), ref[i - 1][0]) && near(ep::Y(i, 1), ref[i - 1][1])) << "engine, point " << i;
      } else {
        EXPECT_NE(out.stop, "");
        EXPECT_TRUE(patterns_test::has_line(out.console, name + ", line " + line)) << out.stop;
      }
    }

    dims(15, 6000);
    fresh_script();
    const bool loaded = load(file, c->plotter_format);
    if (read) {
      ASSERT_TRUE(loaded);
      ASSERT_EQ(tp::nombre_de_points(1), static_cast<int>(ref.size()));
      for (int i = 1; i <= tp::nombre_de_points(1); ++i)
        ASSERT_TRUE(near(tp::X(i, 1), ref[i - 1][0]) && near(tp::Y(i, 1), ref[i - 1][1])) << "tarquil, point " << i;
    } else {
      EXPECT_FALSE(loaded);
      EXPECT_TRUE(logged("(line " + line + ")"));
    }
  }
  EXPECT_GT(layouts, 0);
}

// ---------------------------------------------------------------- format 14

TEST_F(ReaderFormats, MultiBankTimeOfFlight) {
  ASSERT_TRUE(load_lines(bank14_file(false), 14));
  EXPECT_EQ(tf::pattern_index, 2);
  EXPECT_EQ(tf::nb_patterns, 2);
  EXPECT_EQ(tp::nombre_de_points(1), 3);
  EXPECT_EQ(tp::nombre_de_points(2), 4);
  EXPECT_TRUE(tp::sigma_arrays);
  EXPECT_FLOAT_EQ(tp::Y(2, 1), 600.0f);
  EXPECT_FLOAT_EQ(tp::sigY(2, 1), 200.0f);
  EXPECT_FLOAT_EQ(tp::sigY(4, 2), 100.0f);  // each bank in its own column
  EXPECT_EQ(tp::ZV_Format(1), 14);
  EXPECT_EQ(tp::ZV_Format(2), 14);
  EXPECT_TRUE(tp::x_is_tof);
  EXPECT_EQ(tp::data_file(1).comment, "BANK_1");
  EXPECT_EQ(tp::data_file(2).comment, "BANK_2");

  // RALF: divided by the width to the next abscissa, the last point dropped.
  reset_counters();
  ASSERT_TRUE(load_lines(bank14_file(true), 14));
  EXPECT_EQ(tp::nombre_de_points(1), 2);
  EXPECT_EQ(tp::nombre_de_points(2), 3);
  EXPECT_FLOAT_EQ(tp::Y(1, 1), 500.0f / 10.0f);
  EXPECT_FLOAT_EQ(tp::Y(2, 1), 600.0f / 20.0f);
  EXPECT_FLOAT_EQ(tp::Y(3, 2), 3000.0f / 20.0f);

  // Words after the first bank end the reading: the second is not read.
  reset_counters();
  auto words = bank14_file(false);
  words.insert(words.begin() + 5, "end of the data");
  ASSERT_TRUE(load_lines(words, 14));
  EXPECT_EQ(tf::pattern_index, 1);
  EXPECT_EQ(tp::nombre_de_points(1), 3);

  // Data before the first BANK line, and no data at all, are errors.
  reset_counters();
  EXPECT_FALSE(load_lines({"title", "1000 1 1", "BANK 1", "1010 1 1"}, 14));
  EXPECT_TRUE(logged("before the first BANK line"));
  EXPECT_EQ(line_named("before the first BANK line"), 2);
  EXPECT_EQ(tf::pattern_index, 0);
  reset_counters();
  EXPECT_FALSE(load_lines({"title", "BANK 1"}, 14));
  EXPECT_EQ(line_named("! No data point in the file !"), 2);  // the file ends after its BANK line
  EXPECT_EQ(tf::pattern_index, 0);

  // More banks than Max_Patterns - 1 keep the first ones with the warning;
  // a bank cut at MaxPoints skips the rest of its records.
  dims(5, 3);
  fresh_script();
  std::vector<std::string> many{"title"};
  for (int b = 1; b <= 6; ++b) {
    many.push_back("BANK " + std::to_string(b));
    for (int i = 0; i < 5; ++i) many.push_back(std::to_string(1000 + 10 * i) + " 1 1");
  }
  ASSERT_TRUE(load_lines(many, 14));
  EXPECT_EQ(tf::pattern_index, 4);
  EXPECT_EQ(tf::nb_patterns, 4);
  EXPECT_EQ(tp::nombre_de_points(4), 3);
  EXPECT_TRUE(logged("!! Max_Patterns =   5 in Tarquil.set !!"));
  EXPECT_TRUE(logged("Increase MaxPoints"));
}

// ---------------------------------------------------------------- codes 6, 8, 11

TEST_F(ReaderFormats, StartAndStepLayouts) {
  // Code 6: three records and the end record keep two records, 20 points;
  // monitors 2000 / 1000 give sigma sqrt(2 Y / c).
  ASSERT_TRUE(load_lines(code6_file(3, true), 7));
  EXPECT_EQ(tp::nombre_de_points(1), 20);
  EXPECT_EQ(tf::plot_title, "code six sample");
  EXPECT_FLOAT_EQ(tp::X(20, 1), 10.0f + 19 * 0.05f);
  EXPECT_FLOAT_EQ(tp::sigY(2, 1), std::sqrt(2.0f * 107.0f / 2.0f));
  EXPECT_EQ(tp::ZV_Format(1), 6);
  EXPECT_FLOAT_EQ(tp::mean_counters, 39.0f / 20.0f);
  struct end_row {
    const char* end;
    bool ends;
  } ends[] = {{" 1-1000.", true}, {" 1 -999", false}};
  for (const end_row& e : ends) {
    reset_counters();
    auto l = code6_file(3, false);
    l.push_back(e.end);
    l.push_back(code6_file(1, false).back());
    ASSERT_TRUE(load_lines(l, 7)) << e.end;
    EXPECT_EQ(tp::nombre_de_points(1), e.ends ? 20 : 40) << e.end;
  }
  // The end record among the first two records: no point, an error.
  reset_counters();
  EXPECT_FALSE(load_lines(code6_file(1, true), 7));
  EXPECT_EQ(tf::pattern_index, 0);

  // Code 8: 10.0 0.05 12.0 gives 41 points; the deviations are read.
  reset_counters();
  ASSERT_TRUE(load_lines(code8_file(41), 8));
  EXPECT_EQ(tp::nombre_de_points(1), 41);
  EXPECT_FLOAT_EQ(tp::X(41, 1), 12.0f);
  EXPECT_FLOAT_EQ(tp::Y(41, 1), 240.0f);
  EXPECT_FLOAT_EQ(tp::sigY(2, 1), 11.5f);
  // More intensities than MaxPoints: the excess is skipped, the deviations
  // are read from their own block.
  dims(15, 30);
  fresh_script();
  ASSERT_TRUE(load_lines(code8_file(41), 8));
  EXPECT_EQ(tp::nombre_de_points(1), 30);
  EXPECT_FLOAT_EQ(tp::sigY(30, 1), 11.5f);
  EXPECT_TRUE(logged("Increase MaxPoints"));
  dims(15, 6000);
  fresh_script();
  // Code 8 and 11 with a step of 0: refused.
  for (int format : {8, 10}) {
    reset_counters();
    std::vector<std::string> l = format == 8 ? std::vector<std::string>{"t", "x", "10 0 12", "1 2"}
                                             : std::vector<std::string>{"a", "b", "c", "d", "10 0 12", "1 2"};
    EXPECT_FALSE(load_lines(l, format)) << format;
    EXPECT_TRUE(logged("! Problem with THmin, step & THmax !")) << format;
  }

  // Code 11: times 10, 20, 30 and counts 100: T = 20, Y = 200, 100, 66.67
  // with the deviations (T / t) sqrt(c); raw, Y = 100 and sigma 10.
  reset_counters();
  ASSERT_TRUE(load_lines(code11_file({10, 20, 30}, {100, 100, 100}), 10));
  EXPECT_EQ(tp::nombre_de_points(1), 3);
  EXPECT_FLOAT_EQ(tp::Y(1, 1), 200.0f);
  EXPECT_FLOAT_EQ(tp::Y(2, 1), 100.0f);
  EXPECT_NEAR(tp::Y(3, 1), 66.6667f, 1e-3);
  EXPECT_FLOAT_EQ(tp::sigY(1, 1), 20.0f);
  EXPECT_NEAR(tp::sigY(3, 1), 6.66667f, 1e-4);
  EXPECT_EQ(tp::ZV_Format(1), 11);
  // Outside command-line mode the data kind is asked.
  reset_counters();
  tf::command_line_mode = false;
  fresh_script({"answer * 2 1", "ok"});
  ASSERT_TRUE(load_lines(code11_file({10, 20, 30}, {100, 100, 100}), 10));
  EXPECT_TRUE(logged("dialog \"INSTRM = 11 data file:\" shown"));
  EXPECT_FLOAT_EQ(tp::Y(1, 1), 100.0f);
  EXPECT_FLOAT_EQ(tp::sigY(1, 1), 10.0f);
  // Cancelled: nothing read, no message.
  reset_counters();
  tf::command_line_mode = false;
  fresh_script({"cancel"});
  EXPECT_FALSE(load_lines(code11_file({10, 20, 30}, {100, 100, 100}), 10));
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(tf::pattern_index, 0);
  // A zero time, and THmax = THmin.
  reset_counters();
  fresh_script();
  EXPECT_FALSE(load_lines(code11_file({10, 0, 30}, {100, 100, 100}), 10));
  EXPECT_TRUE(logged("! Zero time at     2point !"));
  reset_counters();
  EXPECT_FALSE(load_lines({"a", "b", "c", "d", "10 0.05 10", "  1.0     100.0"}, 10));
  EXPECT_TRUE(logged("! THmin <= THmax !"));
}

// ---------------------------------------------------------------- GSAS

TEST_F(ReaderFormats, GsasBanks) {
  auto std_bank = [](int nchan, const char* kind = " STD") {
    std::vector<std::string> l{"GSAS title", "BANK 1 " + std::to_string(nchan) + " 200 CONST 1000 5 0 0" + kind};
    std::string rec;
    for (int i = 0; i < nchan; ++i) {
      rec += crystlib::fortran_format::write("(I2,F6.0)", {i % 5 == 0 ? 0 : 2, static_cast<float>(i % 7 == 0 ? 0 : 100 + i)});
      if (i % 10 == 9 || i + 1 == nchan) {
        rec.resize(80, ' ');
        l.push_back(rec);
        rec.clear();
      }
    }
    return l;
  };
  // Constant wavelength (command line: BCOEF1 / 100 below 180 degrees).
  ASSERT_TRUE(load_lines(std_bank(2000), 11, "g.gsa"));
  EXPECT_EQ(tp::nombre_de_points(1), 2000);
  EXPECT_FLOAT_EQ(tp::THmin, 10.0f);
  EXPECT_FLOAT_EQ(tf::THstep, 0.05f);
  EXPECT_NEAR(tp::THmax, 109.95f, 1e-4);
  EXPECT_FLOAT_EQ(tp::Y(1, 1), 1.0f);   // counts 0 and 0 counters
  EXPECT_FLOAT_EQ(tp::sigY(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(tp::sigY(2, 1), std::sqrt(101.0f / 2.0f));
  EXPECT_FALSE(tp::x_is_tof);
  EXPECT_EQ(tf::gsas_abscissa_kind, 1);
  // Without its ninth field the bank reads as STD; the dialog asks the kind.
  reset_counters();
  tf::command_line_mode = false;
  fresh_script({"answer * 2 1", "ok"});
  ASSERT_TRUE(load_lines(std_bank(20, ""), 11, "g.gsa"));
  EXPECT_TRUE(logged("dialog \"      Type of GSAS data\" shown"));
  EXPECT_TRUE(tp::x_is_tof);
  EXPECT_FLOAT_EQ(tp::THmin, 1000.0f);
  EXPECT_FLOAT_EQ(tf::THstep, 5.0f);
  // 5000 points into 4000: the rest of the records are skipped.
  dims(15, 4000);
  fresh_script();
  auto big = std_bank(5000);
  ASSERT_TRUE(load_lines(big, 11, "g.gsa"));
  EXPECT_EQ(tp::nombre_de_points(1), 4000);
  EXPECT_TRUE(logged("Increase MaxPoints"));
  dims(15, 6000);
  fresh_script();

  // Two FXYE banks: slots 1 and 2, legends BANK_1 and BANK_2, nb_patterns 2,
  // each bank's deviations in its own column.
  tp::sigma_arrays = true;
  dims(15, 6000);
  fresh_script();
  const std::vector<std::string> fxye{"title", "BANK 1 3 1 CONST 20000 5 0 0 FXYE", "20000 10 2", "20005 20 3",
                                      "20010 30 4", "BANK 2 2 1 CONST 30000 5 0 0 FXYE", "30000 40 5 30005 50 6"};
  ASSERT_TRUE(load_lines(fxye, 11, "g.gsa"));
  EXPECT_EQ(tf::pattern_index, 2);
  EXPECT_EQ(tf::nb_patterns, 2);
  EXPECT_EQ(tp::data_file(1).comment, "BANK_1");
  EXPECT_EQ(tp::data_file(2).comment, "BANK_2");
  EXPECT_FLOAT_EQ(tp::sigY(3, 1), 4.0f);
  EXPECT_FLOAT_EQ(tp::sigY(2, 2), 6.0f);
  EXPECT_FLOAT_EQ(tp::X(2, 2), 30005.0f);
  EXPECT_TRUE(tp::x_is_tof);
  tp::sigma_arrays = false;
  dims(15, 6000);
  fresh_script();

  // FXY: the counting rule; a zero count becomes 1 with sigma 1.
  ASSERT_TRUE(load_lines({"title", "BANK 7 3 1 CONST 20000 5 0 0 FXY", "20000 16 20005 25", "20010 0"}, 11, "g.gsa"));
  EXPECT_FLOAT_EQ(tp::sigY(1, 1), 4.0f);
  EXPECT_FLOAT_EQ(tp::sigY(2, 1), 5.0f);
  EXPECT_FLOAT_EQ(tp::Y(3, 1), 1.0f);
  EXPECT_FLOAT_EQ(tp::sigY(3, 1), 1.0f);
  EXPECT_EQ(tp::data_file(1).comment, "BANK_1");  // the frame's legend of the last slot
  reset_counters();
  fresh_script();

  // ALT with RALF: 32000, 32320, 32640 (1000, 1010, 1020) and 10, 20, 30
  // give 1000, 2000, 3000 (the last point takes the width before it).
  const std::vector<std::string> alt{"title", "BANK 1 3 1 RALF 32000 320 0 0 ALT",
                                     " 32000.0 100000 1000 32320.0 200000 1000 32640.0 300000 1000"};
  ASSERT_TRUE(load_lines(alt, 11, "g.gsa"));
  EXPECT_FLOAT_EQ(tp::X(2, 1), 1010.0f);
  EXPECT_FLOAT_EQ(tp::Y(1, 1), 1000.0f);
  EXPECT_FLOAT_EQ(tp::Y(2, 1), 2000.0f);
  EXPECT_FLOAT_EQ(tp::Y(3, 1), 3000.0f);
  EXPECT_FLOAT_EQ(tp::THmax, 1020.0f);
  EXPECT_FALSE(logged("Type of GSAS data\""));
  // A one-point ALT/RALF bank keeps its values.
  reset_counters();
  ASSERT_TRUE(load_lines({"title", "BANK 1 1 1 RALF 32000 320 0 0 ALT", " 32000.0 100000 1000"}, 11, "g.gsa"));
  EXPECT_FLOAT_EQ(tp::Y(1, 1), 10.0f);

  // Refusals.
  struct refusal {
    std::vector<std::string> lines;
    const char* message;
    int line;  // the line the refusal names: the BANK line, or the last of the seven looked at for it
  } refusals[] = {
      {{"t", "bank 1", "bank", "b", "b", "b", "b", "b", "b"}, "=> Error in the input GSAS-file: BANK not found!", 7},
      {{"t"}, "=> Error in the input GSAS-file: BANK not found!", 1},
      {{"t", "BANK 1 10 1 RALF 1000 5 0 0 STD"}, " => Only BINTYP=CONST is allowed for standard data", 2},
      {{"t", "BANK 1 10 1 RALF 1000 5 0 0 ESD"}, "=> Only BINTYP=CONST is allowed for ESD data", 2},
      {{"t", "BANK 1 10 1 LOG6 1000 5 0 0 ALT"}, " => Only BINTYP=RALF or CONST is allowed for ALT data", 2},
      {{"t", "BANK 1 10 1 CONST 1000 5 0 0 XYZ"}, "!! XYZ keyword not recognized by Tarquil !!", 2},
      {{"t", "BANK 1 10 1 CONST 1000 5 0"}, "! Erroneous BANK line", 2},
      {{"t", "! comment", "BANK 1 ten 1 CONST 1000 5 0 0"}, "! Erroneous BANK line", 3},
      {{"t", "BANK 1 0 1 CONST 1000 5 0 0"}, "! Erroneous BANK line", 2},
  };
  for (const refusal& r : refusals) {
    reset_counters();
    fresh_script();
    EXPECT_FALSE(load_lines(r.lines, 11, "g.gsa")) << r.message;
    EXPECT_TRUE(logged(r.message)) << r.message;
    EXPECT_EQ(line_named(), r.line) << r.message << ": " << boxes().back();
    EXPECT_EQ(tf::pattern_index, 0) << r.message;
  }
}

// Constant-wavelength banks give their abscissas in centidegrees in every
// layout: read from the menu or the command line, the kind is asked (the
// BANK line's first abscissa preselecting the answer) and 2-theta comes out
// in degrees; a time-of-flight bank keeps its microseconds.
TEST_F(ReaderFormats, GsasConstantWavelengthAbscissasInDegreesOnEveryPath) {
  namespace ff = crystlib::fortran_format;
  std::string std_rec, esd_rec;
  for (int i = 0; i < 4; ++i) {
    std_rec += ff::write("(F2.0,F6.0)", {1.0f, static_cast<float>(100 + 10 * i)});
    esd_rec += ff::write("(2F8.0)", {static_cast<float>(100 + 10 * i), 10.0f});
  }
  struct row {
    const char* layout;
    std::vector<std::string> lines;
    float x1, x4;
    bool tof;
  } rows[] = {
      {"STD", {"t", "BANK 1 4 1 CONST 1000 5 0 0 STD", std_rec}, 10.0f, 10.15f, false},
      {"ESD", {"t", "BANK 1 4 1 CONST 1000 5 0 0 ESD", esd_rec}, 10.0f, 10.15f, false},
      {"FXY", {"t", "BANK 1 4 1 CONST 1000 5 0 0 FXY", "1000 100 1005 110", "1010 120 1015 130"}, 10.0f, 10.15f,
       false},
      {"FXYE", {"t", "BANK 1 4 2 CONST 1000 5 0 0 FXYE", "1000 100 10", "1005 110 10", "1010 120 10", "1015 130 10"},
       10.0f, 10.15f, false},
      {"FXYE of time of flight",
       {"t", "BANK 1 4 2 CONST 20000 5 0 0 FXYE", "20000 100 10", "20005 110 10", "20010 120 10", "20015 130 10"},
       20000.0f, 20015.0f, true},
  };
  for (const row& r : rows)
    for (const bool command_line : {true, false}) {
      SCOPED_TRACE(std::string(r.layout) + (command_line ? " from the command line" : " from the menu"));
      reset_counters();
      tf::command_line_mode = command_line;
      fresh_script();
      ASSERT_TRUE(load_lines(r.lines, 11, "g.gsa"));
      EXPECT_TRUE(logged("dialog \"      Type of GSAS data\" shown"));
      EXPECT_EQ(tp::x_is_tof, r.tof);
      ASSERT_EQ(tp::nombre_de_points(1), 4);
      EXPECT_NEAR(tp::X(1, 1), r.x1, 1e-4f);
      EXPECT_NEAR(tp::X(4, 1), r.x4, 1e-3f);
      EXPECT_NEAR(tp::THmin, r.x1, 1e-4f);
      EXPECT_FLOAT_EQ(tp::Y(4, 1), 130.0f);
    }
  // The answer overrides the preselection: a bank that looks like 2-theta
  // read as time of flight keeps its abscissas as written.
  reset_counters();
  tf::command_line_mode = false;
  fresh_script({"answer * 2 1", "ok"});
  ASSERT_TRUE(load_lines(rows[3].lines, 11, "g.gsa"));
  EXPECT_TRUE(tp::x_is_tof);
  EXPECT_FLOAT_EQ(tp::X(1, 1), 1000.0f);
}

// ---------------------------------------------------------------- UXD

TEST_F(ReaderFormats, UxdScans) {
  const std::vector<std::string> three{
      "; three ranges",     "_DRIVE='COUPLED'", "_SAMPLE=quartz", "_WL1=1.5406",   "_STEPTIME=1",
      "_STEPSIZE=0.5",      "_START=10",        "_COUNTS",        "10 20 30",      "40",
      "; (Data for Range number 2)", "_STEPTIME=4", "_START=12",   "_2THETACOUNTS", "12.0 100",
      "12.5 200",           "; (Data for Range number 3)", "_START=14", "_COUNTS", "120;130;125", "1;130"};
  ASSERT_TRUE(load_lines(three, 56, "s.uxd"));
  EXPECT_EQ(tf::pattern_index, 3);
  EXPECT_EQ(tf::nb_patterns, 3);
  EXPECT_EQ(tp::nombre_de_points(1), 4);
  EXPECT_EQ(tp::nombre_de_points(2), 2);
  EXPECT_EQ(tp::nombre_de_points(3), 5);
  EXPECT_FLOAT_EQ(tp::X(1, 2), 12.0f);   // from _START, not from the 2theta column
  EXPECT_FLOAT_EQ(tp::Y(2, 2), 200.0f);
  EXPECT_FLOAT_EQ(tp::Moniteur(2), 4.0f);
  EXPECT_FLOAT_EQ(tp::Y(3, 3), 125.0f);
  EXPECT_FLOAT_EQ(tp::Y(5, 3), 130.0f);
  EXPECT_EQ(tp::data_file(3).comment, "scan_#3");
  EXPECT_EQ(tf::plot_title, "quartz");
  EXPECT_FLOAT_EQ(tp::longueur_d_onde(1), 1.5406f);
  // Format 9: the first range and the "Only the first scan" message.
  reset_counters();
  fresh_script();
  ASSERT_TRUE(load_lines(three, 9, "s.uxd"));
  EXPECT_EQ(tp::nombre_de_points(1), 4);
  EXPECT_TRUE(logged("Only the first scan of this multiple scan file can be displayed"));

  // Drives: COUPLED bare or quoted, a blank after "=", and a blank before
  // it (not a key).
  struct drive_row {
    const char* line;
    bool two_theta;
  } drives[] = {{"_DRIVE=COUPLED", true}, {"_DRIVE= 'COUPLED'", true}, {"_DRIVE='PHI'", false},
                {"_DRIVE ='PHI'", true}};
  for (const drive_row& d : drives) {
    reset_counters();
    ASSERT_TRUE(load_lines({d.line, "_START=10", "_STEPSIZE=1", "_COUNTS", "1 2"}, 9, "s.uxd")) << d.line;
    EXPECT_EQ(tp::x_is_2theta, d.two_theta) << d.line;
  }
  // Counts per second asked once: 100 counts with a step time of 4 give
  // 25 +- 2.5.
  reset_counters();
  tf::command_line_mode = false;
  fresh_script({"answer * 2 1", "ok"});
  ASSERT_TRUE(load_lines({"_STEPTIME=4", "_START=10", "_STEPSIZE=1", "_COUNTS", "100 100"}, 9, "s.uxd"));
  EXPECT_TRUE(logged("dialog \".UXD data:\" shown"));
  EXPECT_FLOAT_EQ(tp::Y(1, 1), 25.0f);
  EXPECT_FLOAT_EQ(tp::sigY(1, 1), 2.5f);
  EXPECT_EQ(tf::cps_mode, 1);
  EXPECT_EQ(tf::cps_mode_set, 1);

  // The start of a scan: _START, else the _2THETA= the engine reads (not for
  // a PHI or OMEGA drive, whose _2THETA= is the fixed detector angle); each
  // range of a file takes its own.
  struct start_row {
    std::vector<std::string> lines;
    float start;
  } starts[] = {
      {{"_2THETA=20", "_STEPSIZE=1", "_COUNTS", "1 2"}, 20.0f},
      {{"_2THETA=20", "_START=10", "_STEPSIZE=1", "_COUNTS", "1 2"}, 10.0f},
      {{"_DRIVE='COUPLED'", "_2THETA=x", "_START=10", "_STEPSIZE=1", "_COUNTS", "1 2"}, 10.0f},
  };
  for (const start_row& r : starts) {
    reset_counters();
    fresh_script();
    ASSERT_TRUE(load_lines(r.lines, 9, "s.uxd")) << r.lines[0];
    EXPECT_FLOAT_EQ(tp::X(1, 1), r.start) << r.lines[0];
    EXPECT_FLOAT_EQ(tp::X(2, 1), r.start + 1.0f) << r.lines[0];
  }
  reset_counters();
  fresh_script();
  ASSERT_TRUE(load_lines({"_START=10", "_STEPSIZE=1", "_COUNTS", "1 2", "; range 2", "_2THETA=30", "_COUNTS", "3 4"},
                         56, "s.uxd"));
  EXPECT_FLOAT_EQ(tp::X(1, 1), 10.0f);
  EXPECT_FLOAT_EQ(tp::X(1, 2), 30.0f);
  // Fewer points than _STEPCOUNT: a file cut short, said so; the points
  // read are kept.
  for (const int announced : {3, 5}) {
    reset_counters();
    fresh_script();
    ASSERT_TRUE(load_lines({"_START=10", "_STEPSIZE=1", "_STEPCOUNT=" + std::to_string(announced), "_COUNTS", "1 2 3"},
                           9, "s.uxd"));
    EXPECT_EQ(tp::nombre_de_points(1), 3);
    EXPECT_EQ(logged("The scan holds 3 of the 5 points of its _STEPCOUNT: the file may be cut short"), announced == 5);
  }

  // Refusals: the point-5 error (a letter in place of a value), a scan
  // without _START (a _2THETA= under a PHI drive is no start), a key value
  // that is not a number, a missing step time with counts per second.
  struct refusal {
    std::vector<std::string> lines;
    int cps;
    const char* message;
    int stored;
    int line;  // the line the refusal names (a header that lacks an item: the _COUNTS line that ends it)
  } refusals[] = {
      {{"_START=10", "_STEPSIZE=1", "_COUNTS", "10;20", "30;40", "x;50"}, 0, "\"5\" style", 4, 6},
      {{"_STEPSIZE=1", "_COUNTS", "1 2"}, 0, "! Erroneous format !", 0, 2},
      {{"_DRIVE='PHI'", "_2THETA=20", "_STEPSIZE=1", "_COUNTS", "1 2"}, 0, "! Erroneous format !", 0, 4},
      {{"_STEPSIZE=1", "_START=ten", "_COUNTS", "1 2"}, 0, "! Erroneous format !", 0, 2},
      {{"_START=10", "_STEPSIZE=1", "_COUNTS", "1 2"}, 1, "\"STEP_TIME\" item not defined in the .UXD file !", 0, 3},
      {{"_START=10", "_STEPSIZE=1"}, 0, "! Erroneous format !", 0, 2},
  };
  for (const refusal& r : refusals) {
    reset_counters();
    fresh_script();
    tf::cps_mode = r.cps;
    tf::cps_mode_set = 1;
    tf::command_line_mode = false;
    for (float& v : tp::Y) v = 0;
    EXPECT_FALSE(load_lines(r.lines, 9, "s.uxd")) << r.message;
    EXPECT_TRUE(logged(r.message)) << r.message;
    EXPECT_EQ(line_named(), r.line) << r.message << ": " << boxes().back();
    if (r.stored > 0) {
      EXPECT_FLOAT_EQ(tp::Y(r.stored, 1), 40.0f);
    }
  }
}

TEST_F(ReaderFormats, ConstantTimeNormalisation) {
  // Two scans of 100 points, 1 s and 4 s a step, that share abscissae.
  fs::copy_file(plotter_data / "two_scans.uxd", dir / "two.uxd");
  ASSERT_TRUE(load(dir / "two.uxd", 56));
  ASSERT_EQ(tf::pattern_index, 2);
  fresh_script();
  tf::constant_time_normalization();
  const fs::path out = dir / "two_INSTRM10.dat";
  ASSERT_TRUE(fs::exists(out));
  EXPECT_TRUE(logged(" >> The two_INSTRM10.dat file has been created. "));
  EXPECT_TRUE(logged("create \" Constant time normalization of UXD data:  \""));
  // The data lines equal those numpy computed from the same scans.
  auto data_lines = [](const std::vector<std::string>& lines) {
    std::vector<std::string> d;
    for (const std::string& l : lines)
      if (l.rfind("!", 0) != 0) d.push_back(l);
    return d;
  };
  const auto all = read_lines(out);
  const auto got = data_lines(all);
  const auto want = data_lines(read_lines(plotter_data / "two_scans_INSTRM10.dat"));
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    std::istringstream a(got[i]), b(want[i]);
    for (int k = 0; k < 3; ++k) {
      double u = 0, v = 0;
      a >> u;
      b >> v;
      ASSERT_NEAR(u, v, 2e-5 * std::max(1.0, std::fabs(v))) << i;
    }
  }
  EXPECT_EQ(all[0], "! file created from: two.uxd");
  EXPECT_EQ(all[11], "! data are normalised to a constant acquisition time:     2.50 sec.");
  EXPECT_EQ(all[12], "! total number of points     :      200");
  // T = 2.5 s: the first count 40 becomes 100 +- 15.81139; the merged points
  // are reloaded as one format-1 pattern (which keeps one point of lines
  // whose printed abscissae are equal).
  EXPECT_EQ(tf::numero_format, 1);
  EXPECT_EQ(tf::pattern_index, 1);
  std::set<std::string> abscissae;
  for (const std::string& l : want) abscissae.insert(l.substr(0, 16));
  EXPECT_EQ(tp::nombre_de_points(1), static_cast<int>(abscissae.size()));
  EXPECT_NEAR(tp::Y(1, 1), 100.0f, 1e-3);
  EXPECT_NEAR(tp::sigY(1, 1), 15.81139f, 1e-4);
  // After a format-9 file: only the message.
  reset_counters();
  fresh_script();
  fs::remove(out);
  ASSERT_TRUE(load(dir / "two.uxd", 9));
  tf::constant_time_normalization();
  EXPECT_TRUE(logged("This routine is adapted for UXD files containing several scans"));
  EXPECT_FALSE(fs::exists(out));
  // One scan: written unchanged, no sorting.
  reset_counters();
  fresh_script();
  write_lines(dir / "one.uxd", {"_STEPTIME=2", "_STEPSIZE=1", "_START=5", "_COUNTS", "9 4"});
  ASSERT_TRUE(load(dir / "one.uxd", 56));
  tf::constant_time_normalization();
  const auto one = read_lines(dir / "one_INSTRM10.dat");
  ASSERT_GE(one.size(), 2u);
  EXPECT_EQ(one.back(), "         6.00000         4.00000         2.00000");
  // Counts too wide for F15.5 keep their digits, and the reload reads them.
  reset_counters();
  fresh_script();
  write_lines(dir / "wide.uxd", {"_STEPTIME=2", "_STEPSIZE=1", "_START=5", "_COUNTS", "2000000000 -1500000000 9"});
  ASSERT_TRUE(load(dir / "wide.uxd", 56));
  tf::constant_time_normalization();
  const auto wide = read_lines(dir / "wide_INSTRM10.dat");
  ASSERT_GE(wide.size(), 3u);
  EXPECT_EQ(wide[wide.size() - 3], "         5.00000 2000000000.00000     44721.35938");
  EXPECT_EQ(wide[wide.size() - 2], "         6.00000 -1500000000.00000     38729.83203");
  EXPECT_EQ(tf::numero_format, 1);
  ASSERT_EQ(tp::nombre_de_points(1), 3);
  EXPECT_FLOAT_EQ(tp::Y(1, 1), 2.0e9f);
  EXPECT_FLOAT_EQ(tp::Y(2, 1), -1.5e9f);
  EXPECT_FLOAT_EQ(tp::Y(3, 1), 9.0f);
}

// ---------------------------------------------------------------- UDF, JCP, CSV, XRDML, old Philips

TEST_F(ReaderFormats, PanalyticalAndPhilipsFiles) {
  // UDF of 3501 points: 437 full lines and one of 5.
  std::vector<std::string> udf{"SampleIdent,big ,/", "LabdaAlpha1, 1.54056 ,/", "DataAngleRange, 10.0000, 80.0000,/",
                               "ScanStepSize, 0.020,/", "RawScan"};
  for (int line = 0; line <= 437; ++line) {
    std::string t;
    const int m = line < 437 ? 8 : 5;
    for (int k = 0; k < m; ++k) t += crystlib::fortran_format::write("(I8)", {100 + 8 * line + k}) + (k + 1 < m ? "," : "");
    udf.push_back(t + (line < 437 ? "," : "/"));
  }
  ASSERT_TRUE(load_lines(udf, 13, "big.udf"));
  EXPECT_EQ(tp::nombre_de_points(1), 3501);
  EXPECT_FLOAT_EQ(tp::Y(3501, 1), 3600.0f);
  EXPECT_NEAR(tp::X(3501, 1), 80.0f, 1e-3);
  EXPECT_EQ(tf::plot_title, "big");
  EXPECT_FLOAT_EQ(tp::longueur_d_onde(1), 1.54056f);
  // A range without a comma is an erroneous format.
  reset_counters();
  EXPECT_FALSE(load_lines({"DataAngleRange, 10.0000 80.0000,/", "ScanStepSize, 0.02,/", "RawScan", "1,/"}, 13, "a.udf"));
  EXPECT_TRUE(logged("! Erroneous format !"));

  // JCP: NPOINTS 10, five intensities a line, whole numbers divided by 1000;
  // NPOINTS 12 keeps the 12 points the lines hold.
  auto jcp = [](int n) {
    std::vector<std::string> l{"## TITLE= jcp sample", "## FIRSTX= 10.0", "## DELTAX= 0.02",
                               "## NPOINTS= " + std::to_string(n), "## XYDATA= X++<Y..Y>"};
    for (int i = 0; i < n; i += 5) {
      std::string t = crystlib::fortran_format::write("(F9.3)", {10.0f + 0.02f * i});
      for (int k = i; k < std::min(i + 5, n); ++k) t += " " + crystlib::fortran_format::write("(I10)", {1000 * (k + 1)});
      l.push_back(t);
    }
    l.push_back("## END=");
    return l;
  };
  reset_counters();
  ASSERT_TRUE(load_lines(jcp(10), 13, "a.jcp"));
  EXPECT_EQ(tp::nombre_de_points(1), 10);
  EXPECT_FLOAT_EQ(tp::Y(10, 1), 10.0f);
  EXPECT_NEAR(tp::X(7, 1), 10.12f, 1e-5);
  EXPECT_EQ(tf::plot_title, "jcp sample");
  reset_counters();
  ASSERT_TRUE(load_lines(jcp(12), 13, "a.jcp"));
  EXPECT_EQ(tp::nombre_de_points(1), 12);
  reset_counters();
  auto no_end = jcp(10);
  no_end.pop_back();
  EXPECT_FALSE(load_lines(no_end, 13, "a.jcp"));

  // CSV with 0 points: an error.
  reset_counters();
  fresh_script();
  EXPECT_FALSE(load_lines({"No. of points,0", "[Scan points]", "Angle,Intensity"}, 13, "a.csv"));
  EXPECT_TRUE(logged("! No data point in the file !"));

  // XRDML of 3501 values over several lines; one value is an error.
  auto xrdml = [](const std::vector<std::string>& body) {
    std::vector<std::string> l{"<positions axis=\"2Theta\" unit=\"deg\">", "<startPosition>10</startPosition>",
                               "<endPosition>80</endPosition>"};
    l.insert(l.end(), body.begin(), body.end());
    return l;
  };
  std::vector<std::string> body{"<intensities unit=\"counts\">1"};
  for (int i = 2; i <= 3501; i += 500) {
    std::string t;
    for (int k = i; k < std::min(i + 500, 3502); ++k) t += std::to_string(k) + " ";
    body.push_back(t);
  }
  body.push_back("</intensities>");
  reset_counters();
  ASSERT_TRUE(load_lines(xrdml(body), 13, "a.xrdml"));
  EXPECT_EQ(tp::nombre_de_points(1), 3501);
  EXPECT_NEAR(tf::THstep, 0.02f, 1e-6);
  EXPECT_FLOAT_EQ(tp::Y(3501, 1), 3501.0f);
  struct refusal {
    std::vector<std::string> body;
    const char* message;
    int line;  // the line the refusal names
  } refusals[] = {{{"<intensities unit=\"counts\">5</intensities>"}, "! Fewer than 2 intensities", 4},
                  {{"<intensities unit=\"cps\">5 6</intensities>", "</scan>"},
                   "\"<intensities unit=\"counts\">\" string has not been found",
                   4}};
  for (const refusal& r : refusals) {
    reset_counters();
    fresh_script();
    EXPECT_FALSE(load_lines(xrdml(r.body), 13, "a.xrdml")) << r.message;
    EXPECT_TRUE(logged(r.message)) << r.message;
    EXPECT_EQ(line_named(), r.line) << r.message << ": " << boxes().back();
  }

  // Old Philips: start 100 and end 800 give 10 to 80 with the last point on
  // THmax; a second block with k = 2 goes to the next slot.
  reset_counters();
  fresh_script();
  std::vector<std::string> ph{"7", "1", "1000", "100", "800"};
  for (int i = 0; i < 8; ++i) ph.push_back(std::to_string(50 + i));
  ph.insert(ph.end(), {"3", "2", "500", "200", "230", "9", "16", "25", "36"});
  ASSERT_TRUE(load_lines(ph, 13, "philips"));
  EXPECT_EQ(tf::pattern_index, 2);
  EXPECT_TRUE(tf::multi_scan_file);
  EXPECT_FLOAT_EQ(tp::X(1, 1), 10.0f);
  EXPECT_FLOAT_EQ(tp::X(8, 1), 80.0f);
  EXPECT_EQ(tp::nombre_de_points(2), 4);
  EXPECT_FLOAT_EQ(tp::X(4, 2), 23.0f);
  EXPECT_FLOAT_EQ(tp::sigY(2, 1), 4.0f);  // the frame's working column holds the last block
  EXPECT_EQ(tp::data_file(2).comment, "scan_#2");
  EXPECT_FLOAT_EQ(tp::Moniteur(2), 500.0f);

  // Format 13 with an extension that names no reader is an error.
  reset_counters();
  fresh_script();
  EXPECT_FALSE(load_lines({"1 2 3"}, 13, "run.1.dat"));
  EXPECT_TRUE(logged("No reader of format 13"));
  EXPECT_EQ(tf::pattern_index, 0);
}

// ---------------------------------------------------------------- the frame's dialogs

TEST_F(ReaderFormats, ReadingBoxAndColumnChoice) {
  tf::command_line_mode = false;
  fresh_script({"answer * 3 0", "ok"});
  tp::file_name = (plotter_data / "five_columns.dat").string();  // as the open command sets it
  ASSERT_TRUE(load(plotter_data / "five_columns.dat", 1));
  // The reading box (titled with the file's name), then the choice of the
  // columns to plot, then the box of the processing.
  EXPECT_TRUE(logged("five_columns.dat:"));
  EXPECT_TRUE(logged("Tarquil is reading the data"));
  EXPECT_TRUE(logged("dialog \"Select columns to plot -\" shown"));
  EXPECT_TRUE(logged("Processing data for plot. Please wait ..."));
  EXPECT_EQ(tf::dialog_rows, 10);
  EXPECT_TRUE(tw::dialog_ok);
  EXPECT_TRUE(tp::trace_pattern(1));
  EXPECT_FALSE(tp::trace_pattern(2));
  EXPECT_TRUE(tp::trace_pattern(4));
  EXPECT_EQ(tp::data_file(1).comment, "column  2");
  // A failed read removes the box.
  fresh_script();
  write_lines(dir / "bad.dat", {"! only comments"});
  EXPECT_FALSE(load(dir / "bad.dat", 1));
  EXPECT_EQ(tp::reading_data_box, 0);
  // In command-line mode neither the box nor the dialog is shown.
  reset_counters();
  fresh_script();
  ASSERT_TRUE(load(plotter_data / "five_columns.dat", 1));
  EXPECT_FALSE(logged("Tarquil is reading the data"));
  EXPECT_FALSE(logged("Select columns to plot -"));
}

// ---------------------------------------------------------------- truncation

TEST_F(ReaderFormats, TruncatedFilesNeverShowOldPoints) {
  const float marker = 123456.0f;
  std::vector<float> t(23, 2.0f), c(23, 77.0f);
  struct fixture {
    std::string name;
    std::vector<std::string> lines;
    int format;
  };
  const std::vector<fixture> fixtures{
      {"s.uxd", read_lines(engine_data / "counts.uxd"), 9},
      {"c.uxd", read_lines(engine_data / "cps.uxd"), 9},
      {"g.gsa", {"t", "BANK 1 12 2 CONST 1000 5 0 0 FXYE", "1000 1 1 1005 2 1", "1010 3 1", "1015 4 1 1020 5 1",
                 "1025 6 1", "1030 7 1", "1035 8 1", "1040 9 1", "1045 10 1", "1050 11 1", "1055 12 1"}, 11},
      {"u.udf", read_lines(engine_data / "scan.udf"), 13},
      {"x.xrdml", read_lines(engine_data / "scan.xrdml"), 13},
      {"c.csv", read_lines(engine_data / "scan.csv"), 13},
      {"b.dat", bank14_file(false), 14},
      {"six.dat", code6_file(4, true), 7},
      {"eight.dat", code8_file(30), 8},
      {"eleven.dat", code11_file(t, c), 10},
  };
  for (const fixture& f : fixtures) {
    for (std::size_t cut = 0; cut < f.lines.size(); ++cut) {
      fresh_script();
      for (float& v : tp::Y) v = marker;
      reset_counters();
      tf::cps_mode_set = 1;
      write_lines(dir / f.name, std::vector<std::string>(f.lines.begin(), f.lines.begin() + static_cast<long>(cut)));
      if (!load(dir / f.name, f.format)) {
        EXPECT_EQ(tf::pattern_index, 0) << f.name << " cut " << cut;
        continue;
      }
      for (int k = 1; k <= tf::pattern_index; ++k)
        for (int i = 1; i <= tp::nombre_de_points(k); ++i)
          ASSERT_NE(tp::Y(i, k), marker) << f.name << " cut " << cut << " point " << i;
    }
  }
}

// ---------------------------------------------------------------- the data kinds

// Every row of the readers' table of data kinds: a small file of the kind's
// layout read through lecture_fichier by the kind's reader (the points it
// holds, the engine code recorded where the frame records one), the kind's
// filter and description as the settings' defaults, its button in the format
// dialog giving its number and texts back, and its engine code one the engine
// reads. A kind added to the table without a file here fails.
TEST_F(ReaderFormats, EveryDataKindIsReadDefaultedAndOffered) {
  struct fixture {
    std::string name;
    std::vector<std::string> lines;
    int points;  // of the last slot read
  };
  const std::vector<float> t(23, 2.0f), c(23, 77.0f);
  const std::map<int, fixture> fixtures{
      {1, {"k.xy", read_lines(plotter_data / "two_columns.xy"), 201}},
      {2, {"k.dat", read_lines(plotter_data / "riet7.dat"), 201}},
      {3, {"k.dat", read_lines(plotter_data / "code1.dat"), 201}},
      {4, {"k.dat", read_lines(plotter_data / "code3.dat"), 25}},
      {5, {"k.dat", read_lines(plotter_data / "code4.dat"), 45}},
      {6, {"k.dat", read_lines(plotter_data / "code5.dat"), 0}},
      {7, {"k.dat", code6_file(4, true), 30}},
      {8, {"k.dat", code8_file(30), 30}},
      {9, {"k.uxd", read_lines(engine_data / "counts.uxd"), 30}},
      {10, {"k.dat", code11_file(t, c), 23}},
      {11, {"k.gsa", {"t", "BANK 1 12 2 CONST 1000 5 0 0 FXYE", "1000 1 1 1005 2 1", "1010 3 1", "1015 4 1 1020 5 1",
                      "1025 6 1", "1030 7 1", "1035 8 1", "1040 9 1", "1045 10 1", "1050 11 1", "1055 12 1"}, 12}},
      {12, {"k.cpi", read_lines(plotter_data / "scan.cpi"), 3501}},
      {13, {"k.udf", read_lines(engine_data / "scan.udf"), 21}},
      {14, {"k.dat", bank14_file(false), 4}},
  };
  for (const tf::data_kind& kind : tf::data_kinds()) {
    const int k = kind.number;
    SCOPED_TRACE("kind " + std::to_string(k));
    dims(15, 6000);
    tp::tarquil_file_setup.clear();
    tarquil::settings::read_tarquil_set(false);
    tp::help_files = false;
    tarquil::dialogs::clear_kept_items();
    EXPECT_EQ(tp::tarquil_data_file(k).extension, kind.extension);
    EXPECT_EQ(tp::tarquil_data_file(k).type, kind.type);
    if (kind.engine_code >= 0) {
      EXPECT_NE(engine::instrument_codes::find(kind.engine_code), nullptr);
    }
    EXPECT_TRUE(kind.engine_code >= 0 || !kind.records_code);
    fresh_script({"answer * " + std::to_string(k + 2) + " 1", "ok"});
    std::array<std::string, 2> filter;
    tarquil::dialogs::dialog_box_format(filter);
    EXPECT_EQ(tp::Num_file_format, k);
    EXPECT_EQ(filter[0], kind.type);
    EXPECT_EQ(filter[1], kind.extension);

    const auto f = fixtures.find(k);
    ASSERT_NE(f, fixtures.end()) << "no file of this kind";
    fresh_script();
    tf::cps_mode_set = 1;
    write_lines(dir / f->second.name, f->second.lines);
    ASSERT_TRUE(load(dir / f->second.name, k));
    const int q = tf::pattern_index;
    ASSERT_GE(q, 1);
    EXPECT_EQ(tp::data_file(q).format, k);
    EXPECT_GT(tp::nombre_de_points(q), 0);
    if (f->second.points > 0) {
      EXPECT_EQ(tp::nombre_de_points(q), f->second.points);
    }
    if (kind.records_code) {
      EXPECT_EQ(tp::ZV_Format(q), kind.engine_code);
    }
  }
}
