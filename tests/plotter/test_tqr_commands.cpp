// tarquil's File, Plot and tool-bar commands through the control hook and
// the script backend: opening pattern, buffer and plot files (log lines,
// refusals, the x space around a read), the tqr and tgf round trips, the
// exports and the print, the reset, the Plot menu's layout commands and
// their dialogs, and the tool-bar navigation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "platform/kit/kit.h"
#include "platform/realwin/realwin.h"
#include "platform/script/script.h"
#include "plotter/calc/tqr_calc.h"
#include "plotter/tqr_commands.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_export.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_prf.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_plot.h"
#include "plotter/tqr_plot_files.h"
#include "plotter/tqr_sequential.h"
#include "plotter/tqr_write_files.h"
#include "tarquil_start.h"

namespace tp = tarquil::tarquil_params;
namespace mw = tarquil::main_window;
namespace tf = tarquil::tqr_file;
namespace pf = tarquil::plot_files;
namespace cmd = tarquil::commands;
namespace sq = tarquil::sequential;
namespace fs = std::filesystem;

// The bitmap, PDF and print tests draw texts through Qt, whose font library
// keeps a few allocations for the life of the process; the leak checker of
// the sanitizer build is told so, as for the other picture tests.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }

namespace {

const std::string data_dir = std::string(TEST_DATA_DIR) + "/plotter/";

// A point line of the engine's tgf layout.
std::string ff_point(float x, float y) { return crystlib::fortran_format::write("(f10.6,f14.6)", {x, y}); }

class TqrCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = tarquil_scratch("tqc_");
    // The bitmap and PDF pictures go through Qt, which keeps its runtime
    // folder in the test's own folder (mode 0700, as Qt wants it).
    fs::create_directories(dir / "runtime");
    fs::permissions(dir / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", (dir / "runtime").c_str(), 1);
    write_lines(dir / "tarquil.set", {"[LOG FILE]", "yes"});
    start_tarquil(dir.string() + "/");
    tf::program_directory = dir.string() + "/";
    pf::tqr_file_name.clear();
    pf::tgf_file_name.clear();
    pf::pattern_offsets.clear();
  }
  void TearDown() override {
    stop_tarquil();
    mw::menu_bar.clear();
    ::unsetenv("TARQUIL");
    ::unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(dir);
  }
  // Runs one command with its answers; every answer is used.
  void command(int id, const std::vector<std::string>& answers) {
    platform::script::add_answers(answers);
    EXPECT_EQ(mw::rw_control(id, tp::main_window), 1);
    EXPECT_EQ(platform::script::answers_left(), 0u) << id;
  }
  // Opens a pattern file of format `format` (1-14) through Open pattern file.
  void open_pattern(const std::string& file, int format) {
    command(101, {"answer * " + std::to_string(format + 2) + " 1", "ok", "file " + file});
  }
  // A pattern of n points in slot `slot`: a peak on a slope.
  void load(int slot, int n, float height = 400) {
    tp::nombre_de_points(slot) = n;
    for (int i = 1; i <= n; ++i) {
      const float x = 10.0f + 0.5f * static_cast<float>(i - 1);
      tp::X(i, slot) = x;
      tp::Y(i, slot) = 50.0f + height * std::exp(-0.5f * (x - 20) * (x - 20));
    }
    tp::data_file(slot).name = "p" + std::to_string(slot) + ".dat";
    tp::data_file(slot).format = 1;
    tp::trace_pattern(slot) = true;
    tp::Npat = std::max(tp::Npat, slot);
    tp::nb_pattern_to_plot = tp::Npat;
    tp::num_file_on_screen = 1;
  }
  // The message boxes whose line holds a text.
  int boxes(const std::string& text) {
    int n = 0;
    for (const std::string& l : platform::script::log())
      if (l.rfind("message_box", 0) == 0 && l.find(text) != std::string::npos) ++n;
    return n;
  }
  int count(const std::string& text) {
    int n = 0;
    for (const std::string& l : platform::script::log())
      if (l.find(text) != std::string::npos) ++n;
    return n;
  }
  // The log-file lines written since `from`.
  std::vector<std::string> log_since(std::size_t from) {
    const auto l = read_lines(dir / "tarquil.log");
    return from < l.size() ? std::vector<std::string>(l.begin() + static_cast<long>(from), l.end())
                           : std::vector<std::string>{};
  }
  std::size_t log_size() { return read_lines(dir / "tarquil.log").size(); }
  fs::path dir;
};

// ---------------------------------------------------------------- 33.111

// Open pattern file with a fixture of several formats: its log lines, the
// slot it fills, the redraw, the computed-curve flags cleared.
TEST_F(TqrCommands, OpenPatternFileOfEachFormat) {
  struct row {
    const char* file;
    int format;
    const char* description;
    int points;
  } const rows[] = {{"two_columns.xy", 1, " X,Y data + INSTRM=10", 0},
                    {"code0.dat", 2, " INSTRM=0: Free F.(Ti,step,Tf)", 0},
                    {"code1.dat", 3, " INSTRM=1: fixed step, older layout", 0},
                    {"code3.dat", 4, " INSTRM=3: fixed step with titles", 0},
                    {"scan.cpi", 12, " CPI (Xrays)", 0}};
  int slot = 0;
  for (const row& r : rows) {
    tp::sup = 1;
    tp::peak_search = true;
    const std::size_t before = log_size();
    platform::script::clear_log();
    open_pattern(data_dir + r.file, r.format);
    ++slot;
    ASSERT_TRUE(tp::Lecture_ok) << r.file;
    EXPECT_EQ(tp::Npat, slot) << r.file;
    EXPECT_GT(tp::nombre_de_points(slot), 0) << r.file;
    EXPECT_EQ(tp::sup, 0);
    EXPECT_FALSE(tp::peak_search);
    EXPECT_EQ(tp::scroll_name.selected, data_dir + r.file);
    EXPECT_EQ(tp::data_directory, data_dir);
    EXPECT_FALSE(draw_lines().empty()) << r.file;
    const auto lines = log_since(before);
    ASSERT_GE(lines.size(), 4u) << r.file;
    EXPECT_EQ(lines[0], " ");
    EXPECT_EQ(lines[1], " > Open a data file:");
    EXPECT_EQ(lines[2], std::string("           format:    ") + r.description);
    EXPECT_EQ(lines[3], "           file name: " + data_dir + r.file);
  }
}

// With the store full, the warning comes before any dialog; with
// time-of-flight data only GSAS and X,Y pass and the format dialog returns
// until Cancel; with a resolution curve every format is refused.
TEST_F(TqrCommands, OpenPatternFileRefusals) {
  tp::Npat = tp::MaxCourbes;
  const std::size_t before = log_size();
  platform::script::clear_log();
  command(101, {"ok"});
  EXPECT_EQ(count("message_box \"Warning!\" \"!! Max_Patterns =  15 in Tarquil.set !!\""), 1);
  EXPECT_EQ(count("dialog_box"), 0);
  const auto l = log_since(before);
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[2], "  => WARNING: !! Max_Patterns =  15 in Tarquil.set !!");
  EXPECT_EQ(l[3], " ");

  tp::Npat = 0;
  load(1, 20);
  tp::data_tof = true;
  tp::data_2theta = false;
  platform::script::clear_log();
  // INSTRM=0 refused, then GSAS passes to the file dialog (cancelled).
  command(101, {"answer * 4 1", "ok", "ok", "answer * 13 1", "ok", "cancel"});
  EXPECT_EQ(boxes("! Constant wavelength data cannot be mixed with time of flight data !"), 1);
  // X,Y passes too; a raw data file is refused whatever its format.
  command(101, {"answer * 3 1", "ok", "cancel"});
  command(102, {"answer * 3 1", "ok", "ok", "cancel"});
  EXPECT_EQ(boxes("! Constant wavelength data cannot be mixed with time of flight data: please reset !"), 1);
  tp::data_tof = false;
  tp::caglioti_IRF = true;
  command(101, {"answer * 3 1", "ok", "ok", "cancel"});
  EXPECT_EQ(boxes("! Diffraction data can not be mixed with a IRF file: please Reset !"), 1);
  EXPECT_EQ(tp::Npat, 1);
}

// In Q space, the patterns loaded keep their Q values while the new one
// arrives converted; a failed read leaves the old ones in Q as well.
TEST_F(TqrCommands, OpenInQSpaceConvertsOnlyTheNewPattern) {
  open_pattern(data_dir + "three_columns.xye", 1);
  ASSERT_EQ(tp::Npat, 1);
  const float two_theta = tp::X(1, 1);
  tp::wl = true;
  tp::change_wl = false;
  for (int i = 1; i <= tp::MaxCourbes; ++i) tp::longueur_d_onde(i) = 1.5406f;
  ASSERT_EQ(tarquil::calc::space_command(2), 1);
  ASSERT_EQ(tp::X_space, 2);
  const float q = tp::X(1, 1);
  EXPECT_NEAR(q, 4 * 3.14159265f * std::sin(two_theta * 3.14159265f / 360) / 1.5406f, 1e-4f);
  open_pattern(data_dir + "three_columns.xye", 1);
  ASSERT_EQ(tp::Npat, 2);
  EXPECT_NEAR(tp::X(1, 1), q, 1e-5f);
  EXPECT_NEAR(tp::X(1, 2), q, 1e-5f);
  EXPECT_EQ(tp::legend_X.text, "Q (\u00c5-1)");
  // A file that does not read: the loaded patterns are back in Q.
  write_lines(dir / "bad.xy", {"not a number"});
  platform::script::add_answers({"answer * 3 1", "ok", "file " + (dir / "bad.xy").string(), "ok", "ok", "ok"});
  mw::rw_control(101, tp::main_window);
  EXPECT_EQ(tp::Npat, 2);
  EXPECT_EQ(tp::X_space, 2);
  EXPECT_NEAR(tp::X(1, 1), q, 1e-5f);
}

// A buffer file whose third file fails still shows the two read before it.
TEST_F(TqrCommands, BufferWithAFailingThirdFileShowsTwoPatterns) {
  fs::copy_file(data_dir + "three_columns.xye", dir / "a.xy");
  fs::copy_file(data_dir + "three_columns.xye", dir / "b.xy");
  write_lines(dir / "list.buf", {"a.xy", "b.xy", "missing.xy"});
  platform::script::clear_log();
  platform::script::add_answers({"file " + (dir / "list.buf").string(), "answer * 3 1", "ok", "ok", "ok", "ok"});
  mw::rw_control(105, tp::main_window);
  EXPECT_EQ(tp::Npat, 2);
  EXPECT_EQ(tp::nb_pattern_to_plot, 2);
  EXPECT_TRUE(tp::trace_pattern(1));
  EXPECT_TRUE(tp::trace_pattern(2));
  EXPECT_FALSE(draw_lines().empty());
  EXPECT_FALSE(tf::buffer_mode);
  EXPECT_FALSE(tp::fichier_tampon);
}

// The pattern chosen alone in Select files is the one the File menu's
// writers save: the plot's current pattern and the writers' are one.
TEST_F(TqrCommands, WritersSaveThePatternChosenInSelectFiles) {
  fs::copy_file(data_dir + "three_columns.xye", dir / "a.xy");
  fs::copy_file(data_dir + "two_columns.xy", dir / "b.xy");
  open_pattern((dir / "a.xy").string(), 1);
  open_pattern((dir / "b.xy").string(), 1);
  ASSERT_EQ(tp::Npat, 2);
  command(108, {"answer * 1 0", "answer * 2 1", "ok"});
  ASSERT_EQ(tp::nb_pattern_to_plot, 1);
  EXPECT_EQ(tp::num_file_on_screen, 2);
  EXPECT_EQ(tf::active_pattern, 2);
  command(1132, {"ok", "ok"});
  EXPECT_TRUE(fs::exists(dir / "b_xy.XY"));
  EXPECT_FALSE(fs::exists(dir / "a_xy.XY"));
  const std::vector<std::string> saved = read_lines(dir / "b_xy.XY");
  ASSERT_EQ(saved.size(), static_cast<std::size_t>(tp::nombre_de_points(2)));
  EXPECT_EQ(saved.front(), crystlib::fortran_format::write("(1X,F10.4,F10.0)", {tp::X(1, 2), tp::Y(1, 2)}));
}

// Open raw data file after UXD multiscans starts afresh: the scans of the
// first file are not kept under the new one's.
TEST_F(TqrCommands, RawFileAfterMultiscansResetsTheStore) {
  command(102, {"answer * 8 1", "ok", "file " + data_dir + "two_scans.uxd", "ok"});
  ASSERT_TRUE(tp::Lecture_ok);
  const int scans = tp::Npat;
  ASSERT_GE(scans, 2);
  // The intensities' question is asked once a run.
  command(102, {"answer * 8 1", "ok", "file " + data_dir + "two_scans.uxd"});
  ASSERT_TRUE(tp::Lecture_ok);
  EXPECT_EQ(tp::Npat, scans);
}

// A pattern or raw file opened while a set of single-crystal scans is shown
// replaces the set: it used to land in the last scan's slot, behind scans
// that stayed in scan mode.
TEST_F(TqrCommands, AFileAfterAScanSetReplacesTheSet) {
  for (const int id : {101, 102}) {
    SCOPED_TRACE(id);
    tp::reinitialisation();
    command(102, {"answer * 9 1", "ok", "file " + data_dir + "three_scans.sc", "ok"});
    ASSERT_TRUE(tp::Lecture_ok);
    ASSERT_TRUE(tarquil::tqr_file::sc_scan_mode);
    if (id == 101) {
      open_pattern(data_dir + "two_columns.xy", 1);
    } else {
      command(102, {"answer * 8 1", "ok", "file " + data_dir + "two_scans.uxd", "ok"});
    }
    ASSERT_TRUE(tp::Lecture_ok);
    EXPECT_FALSE(tarquil::tqr_file::sc_scan_mode);
    EXPECT_NE(tp::data_file(1).name.find(id == 101 ? "two_columns.xy" : "two_scans.uxd"), std::string::npos)
        << tp::data_file(1).name;
  }
}

// ---------------------------------------------------------------- plot files

// Save as tqr, reset, reopen: the same draw list; the tgf likewise; a tqr
// damaged at its third item names it; tarquil's "last" reopens last.tgf.
TEST_F(TqrCommands, PlotFilesRoundTrip) {
  fs::copy_file(data_dir + "three_columns.xye", dir / "a.xy");
  fs::copy_file(data_dir + "two_columns.xy", dir / "b.xy");
  open_pattern((dir / "a.xy").string(), 1);
  open_pattern((dir / "b.xy").string(), 1);
  ASSERT_EQ(tp::Npat, 2);
  command(203, {"answer * 2 0.5", "answer * 4 30", "ok"});
  tp::same_for_all = false;
  command(204, {"answer * 2 1", "ok", "answer * 4 7", "ok", "answer * 4 -3", "ok"});
  tp::legend_main.text = "my plot";
  tp::pattern(2).color = realwin::rgb(10, 20, 30);
  tarquil::tqr_plot::dessin();
  const std::vector<std::string> drawn = draw_lines();

  // Only the measured x space is saved as a tqr file.
  tp::X_space = 2;
  platform::script::clear_log();
  command(1141, {"ok"});
  EXPECT_EQ(boxes("Please plot in 2Theta/TOF/Energy space !"), 1);
  tp::X_space = 1;
  const std::size_t before = log_size();
  command(1141, {"file " + (dir / "plot").string()});
  EXPECT_EQ(log_since(before)[1], " > Save current plot as a Tarquil file:");
  ASSERT_TRUE(fs::exists(dir / "plot.TQR"));
  EXPECT_EQ(pf::tqr_file_name, (dir / "plot.TQR").string());
  const std::string tgf = (dir / "plot.tgf").string();
  command(1142, {"file " + tgf});
  ASSERT_TRUE(fs::exists(tgf));

  command(115, {});
  EXPECT_EQ(tp::Npat, 0);
  platform::script::clear_log();
  command(106, {"file " + (dir / "plot.TQR").string()});
  EXPECT_EQ(tp::Npat, 2);
  EXPECT_EQ(draw_lines(), drawn);
  EXPECT_FLOAT_EQ(tp::total_shift_y, 30);

  command(115, {});
  platform::script::clear_log();
  command(107, {"file " + tgf});
  EXPECT_TRUE(tp::file_.TGF);
  EXPECT_EQ(tp::Npat, 2);
  EXPECT_EQ(draw_lines(), drawn);

  // A plot of a tgf file has no data files to name in a tqr file.
  platform::script::clear_log();
  command(1141, {"ok"});
  EXPECT_EQ(boxes("! The patterns of a .TGF file can only be saved as a .TGF file !"), 1);

  // The third item damaged: the reader names it.
  std::vector<std::string> lines = read_lines(dir / "plot.TQR");
  lines[2] = "Profile_file:  x";
  write_lines(dir / "bad.tqr", lines);
  platform::script::clear_log();
  command(106, {"file " + (dir / "bad.tqr").string(), "ok"});
  EXPECT_EQ(count("! Error reading the " + (dir / "bad.tqr").string() + " file: line 3 (Profile_file:) line !"), 1);
  EXPECT_EQ(tp::Npat, 0);
  // A window edge that is no number (a NaN) is refused and named as well.
  lines = read_lines(dir / "plot.TQR");
  std::size_t w = 0;
  while (w < lines.size() && lines[w].rfind("Window:", 0) != 0) ++w;
  ASSERT_LT(w, lines.size());
  lines[w] = "Window:         1             nan   2.0 0.0 1.0";
  write_lines(dir / "nan.tqr", lines);
  platform::script::clear_log();
  command(106, {"file " + (dir / "nan.tqr").string(), "ok"});
  EXPECT_EQ(count(" file: line " + std::to_string(w + 1) + " (Window:) line !"), 1);
  EXPECT_EQ(tp::Npat, 0);

  // The quit writes last.tgf; "tarquil last" reads it back.
  command(107, {"file " + tgf});
  platform::script::add_answers({"yes"});
  EXPECT_EQ(mw::shutdown_check(tp::main_window), 1);
  ASSERT_TRUE(fs::exists(dir / "last.tgf"));
  tp::Npat = 0;
  tf::ligne_commande({"last"});
  EXPECT_TRUE(tp::Lecture_ok);
  EXPECT_EQ(tp::Npat, 2);
}

// "tarquil last" shows the last plot as it was: a whole plot as a whole one
// (no zoom in force, the navigation buttons of the tool bar hidden, the same
// picture), a zoomed plot zoomed on the same window with the buttons shown.
// A byte-order mark an editor wrote before the first line is no text: the
// plot files open and draw as they do without it.
TEST_F(TqrCommands, PlotFilesWithAByteOrderMarkOpenAsWithout) {
  const std::string bom = "\xEF\xBB\xBF";
  fs::copy_file(data_dir + "three_columns.xye", dir / "a.xy");
  open_pattern((dir / "a.xy").string(), 1);
  ASSERT_EQ(tp::Npat, 1);
  command(1141, {"file " + (dir / "plot").string()});
  ASSERT_TRUE(fs::exists(dir / "plot.TQR"));
  const std::string tgf = (dir / "plot.tgf").string();
  command(1142, {"file " + tgf});
  ASSERT_TRUE(fs::exists(tgf));
  const struct {
    const char* file;
    int menu;
  } files[] = {{"plot.TQR", 106}, {"plot.tgf", 107}};
  for (const auto& c : files) {
    SCOPED_TRACE(c.file);
    std::ifstream in(dir / c.file, std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    const fs::path marked = dir / (std::string("marked_") + c.file);
    std::ofstream(marked, std::ios::binary) << bom << text;
    command(115, {});
    command(c.menu, {"file " + (dir / c.file).string()});
    ASSERT_EQ(tp::Npat, 1);
    const std::vector<std::string> drawn = draw_lines();
    command(115, {});
    command(c.menu, {"file " + marked.string()});
    EXPECT_EQ(tp::Npat, 1);
    EXPECT_EQ(draw_lines(), drawn);
  }
}

TEST_F(TqrCommands, TheLastPlotReopensZoomedOnlyWhereItWasZoomed) {
  auto button = [](int id) {
    for (const auto& b : platform::kit::find(tp::main_window)->toolbar)
      if (b.id == id && b.style == 0) return b.state;
    return -1;
  };
  struct last_plot {
    const char* name;
    bool zoomed;
  };
  for (const last_plot& c : {last_plot{"whole", false}, last_plot{"zoomed", true}}) {
    SCOPED_TRACE(c.name);
    command(115, {});
    load(1, 41);
    load(2, 41, 200);
    tp::zoom = c.zoomed;
    if (c.zoomed) {
      tp::zoom_Xmin = 14;
      tp::zoom_Xmax = 24;
      tp::zoom_Ymin = 0;
      tp::zoom_Ymax = 500;
    }
    platform::script::clear_log();
    tarquil::tqr_plot::dessin();
    const std::vector<std::string> drawn = draw_lines();
    const int shown_before = button(2002);
    pf::save_as_tgf("last");
    ASSERT_TRUE(fs::exists(dir / "last.tgf"));
    command(115, {});
    tf::ligne_commande({"last"});
    ASSERT_TRUE(tp::io_ok);
    platform::script::clear_log();
    tarquil::tqr_plot::dessin();
    EXPECT_EQ(tp::zoom, c.zoomed);
    EXPECT_EQ(draw_lines(), drawn);
    for (int id : {2001, 2002, 2007, 2010, 2012})
      EXPECT_EQ(button(id), c.zoomed ? realwin::TOOLBAR_ENABLED : realwin::TOOLBAR_HIDDEN) << id;
    EXPECT_EQ(button(2002), shown_before);
    if (c.zoomed) {
      EXPECT_FLOAT_EQ(tp::zoom_Xmin, 14);
      EXPECT_FLOAT_EQ(tp::zoom_Xmax, 24);
    }
    fs::remove(dir / "last.tgf");
  }
}

// The points of a tgf read back as written: the engine's columns where both
// numbers keep a blank before them, wider fields where one would fill its
// column (a difference curve of -100000 counts in F14.6, an x of 100 or more).
TEST_F(TqrCommands, TgfPointsReadBackWithEveryValue) {
  struct point {
    float x, y;
  } points[] = {{10.5f, 250.25f}, {11.0f, -99999.5f}, {11.5f, -100000.5f}, {12.0f, -654321.25f},
                {12.5f, 999999.5f}, {150.25f, 12.5f}, {13.0f, 1234567.0f}};
  const int n = static_cast<int>(std::size(points));
  load(1, n);
  for (int i = 1; i <= n; ++i) tp::X(i, 1) = points[i - 1].x, tp::Y(i, 1) = points[i - 1].y;
  pf::save_as_tgf("last");
  const std::vector<std::string> lines = read_lines(dir / "last.tgf");
  std::size_t at = 0;
  while (at < lines.size() && lines[at].find("DATA: X Y") == std::string::npos) ++at;
  ASSERT_LT(at + n, lines.size());
  EXPECT_EQ(lines[at + 1], ff_point(10.5f, 250.25f));
  EXPECT_EQ(lines[at + 2], ff_point(11.0f, -99999.5f));
  command(115, {});
  tf::ligne_commande({"last"});
  ASSERT_TRUE(tp::io_ok);
  ASSERT_EQ(tp::nombre_de_points(1), n);
  for (int i = 1; i <= n; ++i) {
    EXPECT_FLOAT_EQ(tp::X(i, 1), points[i - 1].x) << lines[at + i];
    EXPECT_FLOAT_EQ(tp::Y(i, 1), points[i - 1].y) << lines[at + i];
  }
  fs::remove(dir / "last.tgf");
}

// The plot window a tgf keeps reads back as written whatever the size of
// the counts: a y range of a million counts or more fills the F14.6 columns
// of the YMIN YMAX line (and ten million overflows them).
TEST_F(TqrCommands, TgfWindowOfLargeCountsReadsBack) {
  struct row {
    float height, base;
  } rows[] = {{400, 50}, {2.0e6f, 50}, {3.0e7f, -2.0e6f}, {5.0e9f, 0}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.height);
    command(115, {});
    load(1, 41, r.height);
    for (int i = 1; i <= 41; ++i) tp::Y(i, 1) += r.base - 50.0f;
    tp::zoom = false;
    tarquil::tqr_plot::dessin();
    const float y0 = tp::first_y, y1 = tp::last_y, x0 = tp::first_X, x1 = tp::last_X;
    pf::save_as_tgf("last");
    const std::vector<std::string> lines = read_lines(dir / "last.tgf");
    for (const std::string& l : lines) EXPECT_EQ(l.find('*'), std::string::npos) << l;
    command(115, {});
    tf::ligne_commande({"last"});
    ASSERT_TRUE(tp::io_ok);
    EXPECT_FLOAT_EQ(tp::zoom_Ymin, y0);
    EXPECT_FLOAT_EQ(tp::zoom_Ymax, y1);
    EXPECT_FLOAT_EQ(tp::zoom_Xmin, x0);
    EXPECT_FLOAT_EQ(tp::zoom_Xmax, x1);
    EXPECT_FALSE(tp::zoom);  // the whole pattern, as it was shown
    fs::remove(dir / "last.tgf");
  }
}

// A tgf in the engine's layout: the leading empty line, two main-legend
// lines, no font lines; the first legend is the title.
TEST_F(TqrCommands, EngineLayoutTgfOpens) {
  std::vector<std::string> l = {"",
                                "# .TGF (Tarquil Graphics file) created by Tessival:",
                                "# 01-02-2026  at 10:20:30",
                                "#",
                                "# X SPACE:           1  0",
                                "# MAIN LEGEND TEXT:  Resonant test",
                                "# MAIN LEGEND TEXT:  Anomalous dispersion patterns for : Resonant test",
                                "# X LEGEND TEXT   : SinTheta/Lambda (1/Angtr.)",
                                "# Y LEGEND TEXT   : Dif-Intensity (a.u.)",
                                "# XMIN XMAX:       0.100000      0.300000      0.100000      0.300000   1   1",
                                "# YMIN YMAX:      -2.000000      5.000000     -2.000000      5.000000   1   1",
                                "# X AND Y GRADUATIONS:   6  8  5  5",
                                "# WRITE TEXT (X grad., Y grad. , Yneg. grad. , file_name):   1  1  1  1",
                                "# GRID (X and Y):            0  0",
                                "# FRAME FEATURES:           0.70    3    3    1    4    3",
                                "# DRAW ERROR BARRS       :  N",
                                "# BACKGROUND PLOT COLOR  :  RGB(255,255,255)",
                                "# NUMBER OF PATTERNS:            2          "};
  for (int p = 1; p <= 2; ++p) {
    l.push_back(std::string(129, '#'));
    l.push_back("# >>>>>>>> PATTERN #:      " + std::to_string(p));
    l.push_back("#        FILE NAME  :  Observed: res minus ref");
    l.push_back("#            TITLE  :  Delta");
    l.push_back("#  NUMBER OF POINTS :          3");
    l.push_back("#            MARKER : 4");
    l.push_back("#              SIZE : 1.0");
    l.push_back("#          RGBCOLOR : RGB(  0,  0,255)");
    l.push_back("#             STYLE : 0");
    l.push_back("#         PEN WIDTH : 1");
    l.push_back("#        DATA: X Y  ");
    for (int i = 0; i < 3; ++i) l.push_back(ff_point(0.1f + 0.1f * i, static_cast<float>(p * i)));
  }
  l.push_back("# END OF FILE ");
  write_lines(dir / "engine.tgf", l);
  command(107, {"file " + (dir / "engine.tgf").string()});
  ASSERT_TRUE(tp::Lecture_ok);
  EXPECT_EQ(tp::Npat, 2);
  EXPECT_EQ(tp::legend_main.text, "Resonant test");
  EXPECT_EQ(tp::legend_X.text, "SinTheta/Lambda (1/Angtr.)");
  EXPECT_EQ(tp::pattern(1).color, realwin::rgb(0, 0, 255));
  EXPECT_FLOAT_EQ(tp::X(3, 2), 0.3f);
  EXPECT_FLOAT_EQ(tp::Y(3, 2), 4.0f);
  // A file name and a title that end at their colons are empty (they threw
  // out of the reader).
  {
    std::vector<std::string> bare = l;
    for (std::string& t : bare)
      if (t.rfind("#        FILE NAME  :", 0) == 0 || t.rfind("#            TITLE  :", 0) == 0) t.resize(21);
    write_lines(dir / "bare.tgf", bare);
    command(107, {"file " + (dir / "bare.tgf").string()});
    ASSERT_TRUE(tp::Lecture_ok);
    EXPECT_EQ(tp::Npat, 2);
    EXPECT_EQ(tp::data_file(1).name, "");
    EXPECT_EQ(tp::data_file(2).comment, "");
    EXPECT_FLOAT_EQ(tp::Y(3, 2), 4.0f);
  }
  // Numbers that are none (a NaN frame width, an infinite window edge or
  // point) refuse the file; the box's caption names the line (index k + 1)
  // and the item.
  struct non_finite_row {
    std::size_t k;
    std::string text;
    const char* item;
  };
  const non_finite_row non_finite[] = {
      {14, "# FRAME FEATURES:            NaN    3    3    1    4    3", "FRAME FEATURES"},
      {9, "# XMIN XMAX:       0.100000           Inf      0.100000      0.300000   1   1", "XMIN XMAX"},
      {l.size() - 2, "  0.300000      Infinity", "PATTERN 2 point 3"}};
  for (const auto& [k, text, item] : non_finite) {
    std::vector<std::string> bad = l;
    bad[k] = text;
    write_lines(dir / "bad.tgf", bad);
    platform::script::clear_log();
    command(107, {"file " + (dir / "bad.tgf").string(), "ok"});
    EXPECT_EQ(count("! Error reading the bad.tgf file ! "), 1) << text;
    EXPECT_EQ(count("\"bad.tgf, line " + std::to_string(k + 1) + " (" + item + ")\""), 1) << text;
    EXPECT_EQ(tp::Npat, 0) << text;
  }
  // Cut in its second block: refused with the message naming the last line,
  // nothing loaded.
  l.resize(l.size() - 3);
  write_lines(dir / "cut.tgf", l);
  platform::script::clear_log();
  command(107, {"file " + (dir / "cut.tgf").string(), "ok"});
  EXPECT_EQ(count("! Error reading the cut.tgf file ! "), 1);
  EXPECT_EQ(count("\"cut.tgf, line " + std::to_string(l.size()) + " (PATTERN 2 point 2)\""), 1);
  EXPECT_EQ(tp::Npat, 0);
}

// ---------------------------------------------------------------- 33.112

// A title in UTF-8 (a name such as Zé, or a sign beyond Latin-1) is drawn in
// the PostScript file with its face reencoded to Latin-1, its letters as
// octal escapes; the face is defined once, and texts in ASCII keep the plain
// face (as the golden file of the fixed plot shows).
TEST_F(TqrCommands, PostScriptTextsBeyondAsciiAreDrawnInLatin1) {
  load(1, 41);
  tp::legend_main.text = "Z\xc3\xa9 \xe2\x9c\x93 (\xc3\xa0)";
  tarquil::tqr_plot::dessin();
  tp::orientation_paysage = true;
  platform::script::clear_log();
  command(1191, {"answer * 1 1", "ok", "file " + (dir / "utf8").string(), "no"});
  const std::vector<std::string> ps = read_lines(dir / "utf8.ps");
  ASSERT_FALSE(ps.empty());
  int definitions = 0, shown = 0, plain_faces = 0;
  std::string texts;  // the texts drawn, for the message of a failure
  for (const std::string& l : ps) {
    if (l.find(" show") != std::string::npos) texts += l.substr(l.find('(')) + "\n";
    if (l.find("/Encoding ISOLatin1Encoding def") != std::string::npos) ++definitions;
    if (l.find(" moveto (Z\\351 ? \\(\\340\\))") != std::string::npos) ++shown;
    if (l.rfind("/Times-Roman findfont", 0) == 0 || l.rfind("/Courier findfont", 0) == 0) ++plain_faces;
    for (char c : l) ASSERT_LT(static_cast<unsigned char>(c), 0x80u) << l;
  }
  EXPECT_EQ(definitions, 1);
  EXPECT_EQ(shown, 1) << texts;
  EXPECT_GT(plain_faces, 0);  // the graduations, in ASCII
}

// PostScript and HPGL of a fixed plot are golden texts; the BMP is a
// bitmap; the viewer of each kind is asked for after the file.
TEST_F(TqrCommands, ExportsOfAFixedPlot) {
  load(1, 41);
  load(2, 41, 200);
  tarquil::tqr_plot::dessin();
  tp::orientation_paysage = true;
  tp::file_name = "loaded.dat";
  platform::script::clear_log();
  command(1191, {"answer * 1 1", "ok", "file " + (dir / "plot").string(), "no"});
  ASSERT_TRUE(fs::exists(dir / "plot.ps"));
  // The viewer is offered on the file written; the loaded file's name stays.
  EXPECT_GT(count("Launch the PostScript viewer ?"), 0);
  EXPECT_EQ(tp::file_name, "loaded.dat");
  std::vector<std::string> ps = read_lines(dir / "plot.ps");
  expect_golden(ps, "tqr_export_landscape.ps");
  command(1191, {"answer * 2 1", "ok", "file " + (dir / "half.ps").string(), "no"});
  EXPECT_FALSE(tp::orientation_paysage);
  ps = read_lines(dir / "half.ps");
  ASSERT_FALSE(ps.empty());
  bool portrait_box = false;
  for (const auto& s : ps)
    if (s.rfind("%%BoundingBox: 0 0 595 842", 0) == 0) portrait_box = true;
  EXPECT_TRUE(portrait_box);
  platform::script::clear_log();
  command(1192, {"ok", "file " + (dir / "plot.hgl").string(), "no"});
  EXPECT_GT(count("Launch the HGL viewer ?"), 0);
  expect_golden(read_lines(dir / "plot.hgl"), "tqr_export.hgl");
  platform::script::clear_log();
  command(1193, {"file " + (dir / "plot.bmp").string(), "no"});
  EXPECT_GT(count("Launch the BMP viewer ?"), 0);
  std::ifstream bmp(dir / "plot.bmp", std::ios::binary);
  char magic[2] = {0, 0};
  bmp.read(magic, 2);
  EXPECT_EQ(std::string(magic, 2), "BM");
  EXPECT_FALSE(fs::exists(dir / "plot.bmp.part"));
  // A bitmap and a printed page of the longest name a folder takes (255
  // bytes, no room for the temporary's ".part") are written under their
  // names, and nothing else is left beside them.
  const fs::path longest = dir / "longest";
  fs::create_directories(longest);
  const std::string bmp_name = std::string(251, 'L') + ".bmp", pdf_name = std::string(251, 'P') + ".pdf";
  platform::script::clear_log();
  command(1193, {"file " + (longest / bmp_name).string(), "no"});
  EXPECT_EQ(count("! Error writing"), 0);
  EXPECT_GT(count("Launch the BMP viewer ?"), 0);
  command(118, {"file " + (longest / pdf_name).string()});
  EXPECT_EQ(count("print plot to \"" + (longest / pdf_name).string() + "\" -> 1"), 1);
  std::vector<std::string> written;
  for (const auto& e : fs::directory_iterator(longest)) written.push_back(e.path().filename().string());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{bmp_name, pdf_name}));
  // scripts/compare_tqr_exports.py renders the PostScript golden and
  // compares it with this bitmap: TQR_EXPORT_KEEP=<folder> keeps a copy.
  if (const char* keep = std::getenv("TQR_EXPORT_KEEP"))
    fs::copy_file(dir / "plot.bmp", fs::path(keep) / "tqr_export_plot.bmp", fs::copy_options::overwrite_existing);
}

// Print: nothing loaded warns and starts no job; Cancel leaves impression
// at 0; a confirmed print writes the page.
TEST_F(TqrCommands, PrintCases) {
  platform::script::clear_log();
  command(118, {"ok"});
  EXPECT_EQ(count("message_box \"WARNING !\" \"! No data on screen!\""), 1);
  EXPECT_EQ(count("get_save_file_name"), 0);
  load(1, 41);
  tarquil::tqr_plot::dessin();
  platform::script::clear_log();
  command(118, {"cancel"});
  EXPECT_FALSE(tp::impression);
  EXPECT_EQ(count("print plot -> 0"), 1);
  // The print dialog, not a file dialog: the script names the PDF that
  // stands for the printer.
  command(118, {"file " + (dir / "page.pdf").string()});
  EXPECT_FALSE(tp::impression);
  EXPECT_EQ(count("get_save_file_name"), 0);
  EXPECT_EQ(count("print plot to \"" + (dir / "page.pdf").string() + "\" -> 1"), 1);
  std::ifstream pdf(dir / "page.pdf", std::ios::binary);
  std::string head(4, ' ');
  pdf.read(head.data(), 4);
  EXPECT_EQ(head, "%PDF");
  // A page that cannot be written is said so.
  command(118, {"file " + (dir / "no_folder" / "page.pdf").string(), "ok"});
  EXPECT_EQ(boxes("! Error writing the " + (dir / "no_folder" / "page.pdf").string() + " file !"), 1);
  EXPECT_FALSE(tp::impression);
}

// Reset gives the state of a fresh start; Save Sup file saves the computed
// curve when one is stored, whatever is plotted, and nothing with two
// patterns plotted and no curve.
TEST_F(TqrCommands, ResetAndSaveSupFile) {
  load(1, 41);
  load(2, 41);
  tp::X_space = 3;
  tp::frame_width_setting = 0.5f;
  tp::tmp_X(1) = 12.5f;
  command(115, {});
  EXPECT_EQ(tp::Npat, 0);
  EXPECT_EQ(tp::X_space, 1);
  EXPECT_FLOAT_EQ(tp::frame_width_setting, 0.7f);
  EXPECT_FLOAT_EQ(tp::tmp_X(1), 12.5f);  // the work copies survive

  load(1, 41);
  load(2, 41);
  tarquil::tqr_fout::last_written.clear();
  command(112, {});
  EXPECT_EQ(tarquil::tqr_fout::last_written, "");
  load(3, 41);
  tp::Npat = 2;
  tp::sup = 1;
  tp::data_file(3).name = "summed_curve";
  command(112, {"file " + (dir / "sum.xy").string(), "ok"});
  EXPECT_FALSE(tarquil::tqr_fout::last_written.empty());
  EXPECT_TRUE(fs::exists(tarquil::tqr_fout::last_written));
}

// ---------------------------------------------------------------- 33.120, 33.160

TEST_F(TqrCommands, FrameWidthStepsStayWithinBounds) {
  load(1, 41);
  tp::frame_width_setting = 0.79f;
  command(208, {});
  EXPECT_FLOAT_EQ(tp::frame_width_setting, 0.8f);
  command(208, {});
  EXPECT_FLOAT_EQ(tp::frame_width_setting, 0.8f);
  tp::frame_width_setting = 0.2f;
  command(209, {});
  EXPECT_FLOAT_EQ(tp::frame_width_setting, 0.2f);
  tp::nb_pattern_to_plot = 0;
  platform::script::clear_log();
  command(209, {"ok"});
  EXPECT_EQ(boxes("! No data on screen!"), 1);
}

// Offsets of three patterns, one a pattern: a Cancel in the third keeps
// the first two and the plot is redrawn.
TEST_F(TqrCommands, OffsetsPerPatternWithCancelInTheLast) {
  load(1, 21);
  load(2, 21);
  load(3, 21);
  const float y1 = tp::Y(1, 1), y2 = tp::Y(1, 2), y3 = tp::Y(1, 3);
  platform::script::clear_log();
  command(204, {"answer * 2 1", "ok", "answer * 4 10", "ok", "answer * 4 20", "ok", "answer * 4 30", "cancel"});
  EXPECT_FLOAT_EQ(tp::Y(1, 1), y1 + 10);
  EXPECT_FLOAT_EQ(tp::Y(1, 2), y2 + 20);
  EXPECT_FLOAT_EQ(tp::Y(1, 3), y3);
  EXPECT_EQ(count("dialog \" 1- p1.dat\" shown"), 1);
  EXPECT_EQ(count("dialog \" 3- p3.dat\" shown"), 1);
  EXPECT_FALSE(draw_lines().empty());
}

// Focus with a non-numeric Xmax: Xmin already changed, focus 1, no redraw.
// A shift of 0.0000005 is summed and not applied.
TEST_F(TqrCommands, FocusAndShiftDialogs) {
  load(1, 41);
  load(2, 41);
  tarquil::tqr_plot::dessin();
  platform::script::clear_log();
  command(201, {"answer * 2 12", "answer * 4 abc", "ok"});
  EXPECT_FLOAT_EQ(tp::zoom_Xmin, 12);
  EXPECT_TRUE(tp::focus);
  EXPECT_TRUE(draw_lines().empty());
  command(201, {"answer * 2 12", "answer * 4 20", "ok"});
  EXPECT_FLOAT_EQ(tp::first_X, 12);
  EXPECT_FLOAT_EQ(tp::last_X, 20);

  const float y2 = tp::Y(1, 2);
  tp::shift_X_input = tp::shift_Y_input = false;
  command(203, {"answer * 2 0", "answer * 4 0.0000005", "ok"});
  EXPECT_FLOAT_EQ(tp::total_shift_y, 0.0000005f);
  EXPECT_FLOAT_EQ(tp::Y(1, 2), y2);
  EXPECT_FALSE(tp::shift_Y_input);
  command(203, {"answer * 2 0", "answer * 4 5", "ok"});
  EXPECT_FLOAT_EQ(tp::Y(1, 2), y2 + 5);
  EXPECT_TRUE(tp::shift_Y_input);
  EXPECT_FALSE(tp::shift_X_input);
}

// Reverse order twice: positive again, each line naming the order; error
// bars toggle their check mark.
TEST_F(TqrCommands, TogglesAndTheirLogLines) {
  load(1, 21);
  const std::size_t before = log_size();
  command(2055, {});
  command(2055, {});
  EXPECT_TRUE(tp::plot_in_positive_order);
  const auto l = log_since(before);
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[1], " > Change plot order: => negative order");
  EXPECT_EQ(l[3], " > Change plot order: => positive order");
  command(207, {});
  EXPECT_TRUE(tp::trace_sigma);
  EXPECT_EQ(realwin::menu_item_state(207) & realwin::MENU_CHECKED, realwin::MENU_CHECKED);
  command(207, {});
  EXPECT_EQ(realwin::menu_item_state(207) & realwin::MENU_CHECKED, 0);
}

// ---------------------------------------------------------------- 33.121

// The window steps on a known window: each moves by a tenth of the width or
// height shown; expand then shrink leaves 0.96 of the width.
TEST_F(TqrCommands, WindowStepsOnAKnownWindow) {
  load(1, 41);  // X 10 .. 30
  // Each step from the window 14 .. 24 by 0 .. 500: the X or Y limits after it.
  struct row {
    int id;
    bool x;
    float low, high;
  } const rows[] = {{2001, true, 10, 20},  {2002, true, 13, 23},   {2003, true, 15, 25}, {2004, true, 20, 30},
                    {2005, true, 15, 23},  {2006, true, 13, 25},   {2007, true, 10, 30}, {2008, false, 0, 450},
                    {2009, false, 0, 550}, {2011, false, 50, 550}, {2012, false, -50, 450}};
  auto known_window = [] {
    tp::zoom = true;
    tp::zoom_Xmin = 14;
    tp::zoom_Xmax = 24;
    tp::zoom_Ymin = 0;
    tp::zoom_Ymax = 500;
    tarquil::tqr_plot::dessin();
  };
  for (const row& r : rows) {
    known_window();
    tp::auto_first_grad_X = tp::auto_first_grad_Y = false;
    command(r.id, {});
    EXPECT_FLOAT_EQ(r.x ? tp::first_X : tp::first_y, r.low) << r.id;
    EXPECT_FLOAT_EQ(r.x ? tp::last_X : tp::last_y, r.high) << r.id;
    EXPECT_TRUE(r.x ? tp::auto_first_grad_X : tp::auto_first_grad_Y) << r.id;
  }
  command(2010, {});
  EXPECT_LT(tp::first_y, 60);
  EXPECT_GT(tp::last_y, 440);
  known_window();
  command(2006, {});
  command(2005, {});
  EXPECT_NEAR(tp::delta_x, 9.6f, 1e-4f);
  EXPECT_NEAR(0.5f * (tp::first_X + tp::last_X), 19, 1e-4f);
}

// In add-peaks mode the up-arrow keeps the status text; the down-arrow blanks it.
TEST_F(TqrCommands, ArrowsAndTheStatusTextOfAddPeaks) {
  load(1, 41);
  tarquil::tqr_plot::dessin();
  tp::add_peaks = true;
  realwin::set_status_item(mw::status_fields, 1, "click to add a peak");
  command(2011, {});
  EXPECT_EQ(mw::status_fields[0].text, "click to add a peak");
  command(2012, {});
  EXPECT_EQ(mw::status_fields[0].text, "");
  tp::add_peaks = false;
}

// 410 and 411 through the hook: each sets its mode (and clears the other),
// shows its mouse help in the first status field and leaves the mode to the
// mouse until the right button; the right button gives the general layout back.
TEST_F(TqrCommands, AddAndRemovePeaksModes) {
  load(1, 41);
  load(2, 3);
  tp::Npat = 2;
  tp::peak_search = true;
  tp::compteur = 5;
  command(410, {});
  EXPECT_TRUE(tp::add_peaks);
  EXPECT_FALSE(tp::remove_peaks);
  EXPECT_EQ(tp::compteur, 0);
  ASSERT_FALSE(mw::status_fields.empty());
  EXPECT_EQ(mw::status_fields[0].text, "Mouse: Left: select position & intensity  / Right: Valid & exit");
  command(411, {});
  EXPECT_FALSE(tp::add_peaks);
  EXPECT_TRUE(tp::remove_peaks);
  EXPECT_EQ(mw::status_fields[0].text, "Mouse: Left: select peak to remove / Right: Valid & exit");
  platform::script::add_answers({"mouse main 1 1 right"});
  realwin::process_messages();
  EXPECT_EQ(platform::script::answers_left(), 0u);
  EXPECT_FALSE(tp::remove_peaks);
  EXPECT_EQ(mw::status_fields[0].text.find("Mouse:"), std::string::npos);
  tp::peak_search = false;
  tp::Npat = 1;
  // Without a peak search there is nothing to save: both Save peaks say so.
  for (int id : {402, 403}) {
    platform::script::clear_log();
    command(id, {"ok"});
    bool said = false;
    for (const std::string& l : platform::script::log())
      said = said || (l.rfind("message_box", 0) == 0 && l.find("! No peaks to save") != std::string::npos);
    EXPECT_TRUE(said) << id;
  }
}

// The numbered series: run_9 to run_10 and back, run_99 to run_100, a name
// without "_"; a missing next file gives its message and the plot is reset.
TEST_F(TqrCommands, ProfileFileSeries) {
  EXPECT_EQ(cmd::numbered_file_name("run_9.prf", 10), "run_10.prf");
  EXPECT_EQ(cmd::numbered_file_name("run_10.prf", 9), "run_9.prf");
  EXPECT_EQ(cmd::numbered_file_name("/d/run_99.prf", 100), "/d/run_100.prf");
  EXPECT_EQ(cmd::numbered_file_name("series.prf", 3), "3.prf");
  load(1, 21);
  tp::data_file(1).name = (dir / "run_9.prf").string();
  tp::multi_pattern = true;
  tp::num_ZV_NPATT = 9;
  tp::ZV_NPATT = 12;
  platform::script::clear_log();
  command(2016, {"ok"});
  EXPECT_EQ(tp::num_ZV_NPATT, 10);
  EXPECT_TRUE(tp::multi_pattern);
  EXPECT_EQ(count(" ! The " + (dir / "run_10.prf").string() + "doesn't exist !"), 1);
  EXPECT_EQ(tp::Npat, 0);
  // At the end of the series nothing happens.
  tp::num_ZV_NPATT = 12;
  platform::script::clear_log();
  command(2016, {});
  EXPECT_EQ(tp::num_ZV_NPATT, 12);
  EXPECT_EQ(count("message_box"), 0);
}

// Select files refuses more than 80 patterns with a box; View file shows the
// file in a text window and keeps its name for the working-directory file;
// File infos lists the loaded files.
TEST_F(TqrCommands, SelectViewAndInfos) {
  tp::Npat = 81;
  platform::script::clear_log();
  command(108, {"ok"});
  EXPECT_EQ(boxes("More than 80 patterns"), 1);
  EXPECT_EQ(count("dialog \""), 0);
  tp::Npat = 0;
  command(110, {"file " + data_dir + "code0.dat"});
  EXPECT_EQ(tp::scroll_name.selected, data_dir + "code0.dat");
  bool shown = false;
  for (const auto& [handle, w] : platform::kit::kit().windows)
    if (w.title == data_dir + "code0.dat" && !w.lines.empty()) shown = w.lines[0] == "Measured on the lab diffractometer";
  EXPECT_TRUE(shown);
  load(1, 21);
  command(111, {});
  ASSERT_TRUE(realwin::window_exists(tp::file_infos_window));
  const auto& lines = platform::kit::find(tp::file_infos_window)->lines;
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], " Pattern   1: p1.dat");
}

// One profile file (2017), then the folder's list stepped forwards and
// back; a cancelled file dialog leaves an empty, reset plot.
TEST_F(TqrCommands, ProfileFilesOfAFolder) {
  const std::string prf = data_dir + "profiles/sim_block.prf";
  fs::copy_file(prf, dir / "run_1.prf");
  fs::copy_file(prf, dir / "run_2.prf");
  command(2017, {"file " + (dir / "run_1.prf").string()});
  ASSERT_TRUE(tp::Lecture_ok);
  EXPECT_GE(tp::Npat, 3);
  tf::prf_browse = true;
  tf::prf_file_list = {(dir / "run_1.prf").string(), (dir / "run_2.prf").string()};
  tf::current_prf_file = 1;
  tf::n_prf_files = 2;
  const std::size_t before = log_size();
  command(2016, {});
  EXPECT_EQ(tf::data_file_name, (dir / "run_2.prf").string());
  EXPECT_TRUE(tp::Lecture_ok);
  const auto l = log_since(before);
  ASSERT_GE(l.size(), 4u);
  EXPECT_EQ(l[1], " > Load next PRF file");
  EXPECT_EQ(l[2], " format   : 101");
  EXPECT_EQ(l[3], " file name: " + (dir / "run_2.prf").string());
  tf::prf_browse = true;
  tf::current_prf_file = 2;
  tf::n_prf_files = 2;
  platform::script::clear_log();
  command(2016, {});  // the end of the list: nothing
  EXPECT_EQ(count("message_box"), 0);
  // The reader has listed the folder again (names as the folder gives them).
  command(2015, {});
  EXPECT_EQ(fs::path(tf::data_file_name).filename(), "run_1.prf");
  EXPECT_TRUE(tp::Lecture_ok);
  command(2017, {"cancel"});
  EXPECT_EQ(tp::Npat, 0);
  EXPECT_TRUE(tp::prf_plot);
}

// Open raw data file with UXD multiscans: its log lines, every scan loaded,
// and "save UXD file as single scans" enabled.
TEST_F(TqrCommands, OpenRawMultiscanFile) {
  const std::size_t before = log_size();
  // The reader asks how the UXD intensities are given (OK: as they stand).
  command(102, {"answer * 8 1", "ok", "file " + data_dir + "two_scans.uxd", "ok"});
  ASSERT_TRUE(tp::Lecture_ok);
  EXPECT_GE(tp::Npat, 2);
  const auto l = log_since(before);
  ASSERT_GE(l.size(), 4u);
  EXPECT_EQ(l[1], " > Open a raw data file:");
  EXPECT_EQ(l[2], "           format:    56. UXD multiscans (Socabim)");
  EXPECT_EQ(realwin::menu_item_state(1134) & realwin::MENU_GRAYED, 0);
}

// A gathered list of two runs of two reflections in the engine's columns;
// `runs_line` is its second line, the count of runs.
std::string gathered_list(const std::string& runs_line) {
  std::string s = "# Cyclic Tessival: \n" + runs_line + "\n#\n";
  for (int run = 1; run <= 2; ++run)
    s += "#  PCR file: ctl.pcr\n#  DAT file: run" + std::to_string(run) + ".dat\n#  HKL file: run" +
         std::to_string(run) + "_1.hkl\n Pattern#  1 Phase No.:  1 test\n2  0  " + std::to_string(10 * run) +
         ".0\n   1   0   0   0    1       100.0000         2.0000      21.5000\n"
         "   1   1   0   0    1        50.0000         1.5000      30.2500\n";
  return s;
}

// A reset ends the following of one reflection through a sequential run:
// once a profile file has replaced the following curve, the previous/next
// reflexion commands no longer step a followed reflection, even after a
// gathered list whose curve could not be built.
TEST_F(TqrCommands, AProfileFileAfterAFollowingCurveEndsTheFollowing) {
  std::ofstream(dir / "good_zvcyc.hkl") << gathered_list("# Number of data files: 2");
  command(97, {"file " + (dir / "good_zvcyc.hkl").string(), "ok"});
  ASSERT_TRUE(sq::following_curve);
  ASSERT_EQ(tp::ZVCYC.nb_reflections, 2);

  // Open a Rietveld file resets the plotter, then reads a profile file.
  const std::string prf = data_dir + "profiles/sim_block.prf";
  command(103, {"answer * 4 1", "ok", "file " + prf});
  ASSERT_TRUE(tp::Lecture_ok);
  ASSERT_GE(tp::Npat, 3);
  EXPECT_FALSE(sq::following_curve);

  // A gathered list whose labels read but whose count of runs does not: no
  // curve is built, the profile file stays, and the next-reflexion command
  // does not step a followed reflection of the list.
  std::ofstream(dir / "bad_zvcyc.hkl") << gathered_list("# Number of data files: two");
  const std::string profile_label = tp::hkl(1);
  ASSERT_EQ(profile_label.rfind("(", 0), 0u);
  command(97, {"file " + (dir / "bad_zvcyc.hkl").string(), "ok"});
  // The refused list leaves the profile's labels and no count of its own.
  EXPECT_EQ(tp::hkl(1), profile_label);
  EXPECT_EQ(tp::ZVCYC.nb_reflections, 0);
  EXPECT_EQ(tp::data_file(1).name, prf);
  const int followed = tp::ZVCYC.selected_reflection;
  command(2014, {});
  EXPECT_EQ(tp::ZVCYC.selected_reflection, followed);
  EXPECT_FALSE(sq::following_curve);
}

}  // namespace
