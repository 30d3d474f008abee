// The plotter's store, its start values, its dimensions and Reset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crystlib/program_stop.h"
#include "platform/realwin/realwin.h"
#include "platform/script/script.h"
#include "plotter/fit/cw_diffraction_pv.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_ini.h"
#include "test_files.h"

namespace tp = tarquil::tarquil_params;
namespace fs = std::filesystem;

namespace {

// A plotter folder of its own (TARQUIL) for each test, the kit on its
// script, and the store released afterwards.
class Plotter : public ::testing::Test {
 protected:
  // Each test gets a folder named after itself, emptied first, so files left by an earlier run
  // cannot be read as settings. TARQUIL points there, and the globals a test may have changed are
  // put back.
  void SetUp() override {
    dir = test_temp_path(::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    ::setenv("TARQUIL", dir.c_str(), 1);
    ::unsetenv("TESSIVAL");
    // From here the kit answers message boxes from the queued script and logs them, so a test that
    // expects a box must queue its answer before the call that opens it.
    platform::script::install();
    // Releasing the store leaves this switch as it was, so a test that turned it on would
    // otherwise give the next one a full set of sigma columns.
    tp::sigma_arrays = false;
    tp::allocation_failure_for.clear();
    tp::data_directory.clear();
  }
  void TearDown() override {
    platform::script::uninstall();
    tp::deallocate_arrays();
    tp::allocation_failure_for.clear();
    // The store's start-up dimensions, for the tests that follow.
    dims(15, 50000, 6000);
    ::unsetenv("TARQUIL");
  }
  void settings(const std::vector<std::string>& lines) { write_lines(dir / "tarquil.set", lines); }
  // This sets the globals only. The arrays keep their sizes until the next allocate_arrays.
  static void dims(int c, int p, int r) {
    tp::MaxCourbes = c;
    tp::MaxPoints = p;
    tp::MaxRefl = r;
  }
  fs::path dir;
};

}  // namespace

TEST_F(Plotter, StoreSizesZerosAndRecreation) {
  dims(15, 50000, 6000);
  tp::allocate_arrays();
  // The first index runs over points and the second over patterns, so X(7, 3) is point 7 of
  // pattern 3. The total is 50000 * 15 = 750000.
  EXPECT_EQ(tp::X.size(1), 50000);
  EXPECT_EQ(tp::X.size(2), 15);
  EXPECT_EQ(tp::Y.size(), 750000);
  for (float v : tp::X) ASSERT_EQ(v, 0.0f);
  for (float v : tp::Y) ASSERT_EQ(v, 0.0f);
  EXPECT_EQ(tp::data_file.size(), 15);
  EXPECT_EQ(tp::tarquil_data_file.size(), 14);
  EXPECT_EQ(tp::hkl.size(), 6000);
  EXPECT_EQ(tp::vecteur_k.size(1), 16);
  EXPECT_EQ(tp::vecteur_k.size(2), 64);
  EXPECT_EQ(tp::version.size(), 22);  // ten built-in programs and twelve user programs
  EXPECT_EQ(tp::user_progr.size(), 12);
  EXPECT_EQ(tp::web_site_address.size(), 5);
  EXPECT_EQ(tp::user_file_type.size(), 4);
  // Every array sized by the store follows it: the working copies and sigmas too.
  EXPECT_EQ(tp::tmp_X.size(), 50000);
  EXPECT_EQ(tp::tmp_sigY.size(), 50000);
  EXPECT_EQ(tp::sigY.size(1), 50000);
  // With sigma_arrays off, sigY keeps its full length in points but has a single column, while
  // sigma still has one value per pattern.
  EXPECT_EQ(tp::sigY.size(2), 1);
  EXPECT_EQ(tp::sigma.size(), 15);

  // A second creation loses the values and blanks the texts again; a
  // larger store brings larger working arrays and sigma columns.
  tp::X(7, 3) = 1.5f;
  tp::user_progr(2) = "editor";
  tp::web_site_name(1) = "site";
  // The switch must be set before allocate_arrays, which picks the number of sigY columns: 20
  // below, against 1 in the first creation.
  tp::sigma_arrays = true;
  dims(20, 60000, 6000);
  tp::allocate_arrays();
  EXPECT_EQ(tp::X(7, 3), 0.0f);
  EXPECT_EQ(tp::user_progr(2), "");
  EXPECT_EQ(tp::web_site_name(1), "");
  EXPECT_EQ(tp::tmp_Y.size(), 60000);
  EXPECT_EQ(tp::sigY.size(2), 20);

  // Release: everything of the store goes, the working arrays and the
  // sigma switch stay; releasing twice does nothing more.
  tp::deallocate_arrays();
  EXPECT_FALSE(tp::X.allocated());
  EXPECT_FALSE(tp::sigY.allocated());
  EXPECT_FALSE(tp::hkl.allocated());
  EXPECT_TRUE(tp::tmp_X.allocated());
  EXPECT_TRUE(tp::sigma_arrays);
  tp::deallocate_arrays();
  // Neither the two creations nor the repeated release may open a message box.
  EXPECT_TRUE(platform::script::log().empty());

  // Dimensions of zero give empty arrays, and the creation succeeds.
  dims(0, 0, -4);
  // The negative count -4 is taken as zero. An empty array still reports itself as allocated, so
  // allocated() does not tell whether there is room for data.
  tp::allocate_arrays();
  EXPECT_TRUE(tp::X.allocated());
  EXPECT_EQ(tp::X.size(), 0);
  EXPECT_EQ(tp::hkl.size(), 0);
  EXPECT_EQ(tp::version.size(), 22);  // ten built-in programs and twelve user programs
}

// allocate_arrays reports a failure in two steps, a message box naming the array and then a
// program_stop with status 1. The test hook makes the named array fail without using up memory.
TEST_F(Plotter, FailedAllocationStopsWithItsMessage) {
  struct row {
    int patterns, points;
    const char* fails;  // test hook, or empty: a store beyond 2^31 values
    const char* shown;
  };
  // The last row needs no hook: 30000 patterns of 100000 points are 3000000000 values, above 2^31
  // = 2147483648, so X is refused for its size.
  const row rows[] = {{15, 1000, "num_lamda", "num_lamda"},
                      {15, 1000, "X", "X"},
                      {15, 1000, "tmp_sigY", "tmp_sigY"},
                      {30000, 100000, "", "X"}};
  for (const row& r : rows) {
    platform::script::clear_log();
    platform::script::add_answers({"ok"});
    dims(r.patterns, r.points, 10);
    tp::allocation_failure_for = r.fails;
    try {
      tp::allocate_arrays();
      // Reached only if allocate_arrays returns normally. The failure is recorded and the checks
      // below still run.
      ADD_FAILURE() << "no stop for " << r.shown;
    } catch (const crystlib::program_stop& stop) {
      EXPECT_EQ(stop.status(), 1);
    }
    // The log puts quotes around each text and a backslash before quotes inside it, hence the
    // doubled escapes around the array name. The wording is compared to the letter.
    const std::string box = std::string("message_box \"Tarquil memory allocation: \" \"! Problem to allocate memory "
                                        "for \\\"") +
                            r.shown + "\\\" array: Program will be stop!\" style 0 -> 1";
    // An ASSERT, since front() on an empty log would be undefined.
    ASSERT_FALSE(platform::script::log().empty());
    EXPECT_EQ(platform::script::log().front(), box);
    // The store must be gone wherever the failure came, even for tmp_sigY, a working array that an
    // ordinary release leaves in place.
    EXPECT_FALSE(tp::data_file.allocated()) << "the store is released";
  }
}

// Values are planted before init_param so that the checks can tell what it resets from what it
// keeps. The second half fills the set_ tables and looks at how far definition_couleurs copies
// each one.
TEST_F(Plotter, StartValuesAndStyleCopies) {
  // Six patterns give an entry past both copy limits tested below, four for the profile curves and
  // five for the profile-fit curves.
  dims(6, 10, 4);
  tp::allocate_arrays();
  tp::p2(3) = 4.5f;
  // Entries 30 and 31 lie on either side of the reset limit: 30 goes back to 0 and 31 keeps its 7.
  tp::ALOW(31) = 7.0f;
  tp::AHIGH(100) = 8.0f;
  tp::ALOW(30) = 9.0f;
  tp::file_type.new_control = "job.new";
  tp::file_type.names[2] = "old.prf";
  tp::data_file(2).name = "run.dat";
  tp::hkl(1) = "(1 1 0)";
  tp::zoom = true;
  tp::file_.UXD = true;
  tp::init_param();
  EXPECT_EQ(tp::X_space, 1);
  EXPECT_EQ(tp::eps, 1.0e-6f);
  // Ordinary data lie below 1e9 and above -1e9, so the first value compared with such a start
  // limit replaces it.
  EXPECT_EQ(tp::Xmini, 1.0e9f);
  EXPECT_EQ(tp::user_zoom_ymax, -1.0e9f);
  EXPECT_EQ(tp::X_range, -1.0f);
  EXPECT_TRUE(tp::data_2theta && tp::plot_fit && tp::fichier_tgf && tp::hidden_part && tp::grad_X.write);
  EXPECT_TRUE(tp::scale_Y.linear);
  EXPECT_FALSE(tp::scale_Y.logarithm);
  EXPECT_EQ(tp::ZVCYC.mode, "intensity");
  EXPECT_EQ(tp::file_format.tgf, -1);
  EXPECT_EQ(tp::prof_fit_format.cif, 105);
  EXPECT_EQ(tp::MIC_format.ipc, 204);
  EXPECT_EQ(tp::WHP_Y_legende, "Beta* x1000 (A-1)");
  EXPECT_EQ(tp::ASS_X_legende, "beta* / d*2 (A)");
  // This test never calls read_dimensions, so the log's folder has to come from TARQUIL through
  // the calls made here.
  EXPECT_EQ(tp::log_file_name, dir.string() + "/tarquil.log");
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(tp::ZV_format(i), -99);
    EXPECT_EQ(tp::Xmin(i), 1.0e9f);
    EXPECT_TRUE(tp::trace_pattern(i));
  }
  EXPECT_EQ(tp::p2(3), 4.5f) << "p2 keeps its values";
  EXPECT_EQ(tp::ALOW(30), 0.0f);
  EXPECT_EQ(tp::ALOW(31), 7.0f) << "excluded regions beyond 30 keep theirs";
  EXPECT_EQ(tp::AHIGH(100), 8.0f);
  EXPECT_EQ(tp::file_type.new_control, "job.new");
  EXPECT_EQ(tp::file_type.names[2], "");
  EXPECT_EQ(tp::data_file(2).name, "");
  EXPECT_EQ(tp::hkl(1), "");
  EXPECT_FALSE(tp::zoom);
  EXPECT_FALSE(tp::file_.UXD);
  EXPECT_FALSE(tp::Lecture_ok);
  EXPECT_FALSE(tp::io_ok);

  // The numbers differ by table and by index, so a copy from the wrong table or the wrong entry
  // would show.
  for (int i = 1; i <= 6; ++i) {
    tp::set_pattern(i).color = 100 + i;
    tp::set_PRF_pattern(i).color = 200 + i;
    tp::set_ZLF_pattern(i).size = static_cast<float>(i);
    tp::set_MIC_pattern(i).pen_width = i;
  }
  tp::definition_couleurs();
  EXPECT_EQ(tp::pattern(6).color, 106);
  EXPECT_EQ(tp::MIC_pattern(6).pen_width, 6);
  EXPECT_EQ(tp::PRF_pattern(4).color, 204);
  // The source entry holds 205, so the 0 shows that the copy stopped at four and not that there
  // was nothing to copy.
  EXPECT_EQ(tp::PRF_pattern(5).color, 0) << "profile curves: only the first four are copied";
  EXPECT_EQ(tp::ZLF_pattern(4).size, 4.0f);
  EXPECT_EQ(tp::ZLF_pattern(5).size, 5.0f) << "profile-fit curves: all five are copied";
  EXPECT_EQ(tp::ZLF_pattern(6).size, 0.0f);
}

// The three lines after the heading are read by position, and the name before "=" is ignored:
// "MaxPoints = 30" on the first line gives 30 patterns. A text that is no number, a zero, a
// negative or an empty value takes the default of its own place, and 3 patterns are raised to 5.
TEST_F(Plotter, DimensionsFromTheSettingsFile) {
  struct row {
    std::vector<std::string> lines;  // empty: no settings file
    int c, p, r;
  };
  const std::string h = "[DIMENSIONS OF ARRAYS]";
  // The default for points depends on the file: 15000 when there is no settings file, 50000 when
  // there is one without a usable value.
  const std::vector<row> rows = {
      {{}, 15, 15000, 6000},
      {{"[SIGMA ARRAYS]", "0"}, 15, 50000, 6000},
      {{h, "Max_Patterns = 20", "MaxPoints = many", "MaxRefl = 8000"}, 20, 50000, 8000},
      {{h, "Max_Patterns = 25 ! patterns", "MaxPoints = 70000   ! points", "MaxRefl=100"}, 25, 70000, 100},
      {{h, "MaxPoints = 30", "Max_Patterns = 40000", "MaxRefl = 10"}, 30, 40000, 10},  // order, not names
      {{"! " + h + " follows", h, "Max_Patterns = 20", "MaxPoints = 100", "MaxRefl = 10"}, 15, 50000, 6000},
      {{h, "Max_Patterns = 0", "MaxPoints = -3", "MaxRefl = "}, 15, 50000, 6000},
      {{h, "Max_Patterns = 3", "MaxPoints = 100"}, 5, 100, 6000},  // a missing line takes its default
      {{"  [dimensions of arrays]", "   12", "1000", "77"}, 12, 1000, 77},
  };
  for (const row& r : rows) {
    // Without this, a row that stands for "no file" would read the settings of an earlier row.
    fs::remove(dir / "tarquil.set");
    if (!r.lines.empty()) settings(r.lines);
    tp::read_dimensions();
    // The label uses the second line, so a row that has lines needs at least two of them.
    EXPECT_EQ(tp::MaxCourbes, r.c) << (r.lines.empty() ? "no file" : r.lines[1]);
    EXPECT_EQ(tp::MaxPoints, r.p) << (r.lines.empty() ? "no file" : r.lines[1]);
    EXPECT_EQ(tp::MaxRefl, r.r) << (r.lines.empty() ? "no file" : r.lines[1]);
  }
  EXPECT_TRUE(platform::script::log().empty()) << "TARQUIL is set: no message";
}

TEST_F(Plotter, FoldersAndTheWorkingDirectory) {
  // A trailing separator of TARQUIL changes nothing; the files are in that folder.
  ::setenv("TARQUIL", (dir.string() + "\\").c_str(), 1);
  tp::read_dimensions();
  EXPECT_TRUE(tp::tarquil_getenv);
  EXPECT_EQ(tp::tarquil_path_name, dir.string());
  EXPECT_EQ(tp::tarquil_file_setup, dir.string() + "/tarquil.set");
  EXPECT_EQ(tp::vantrelix_file_setup, dir.string() + "/vantrelix.ini");
  EXPECT_EQ(tp::morlinix_file_setup, dir.string() + "/morlinix.ini");
  // There is no tarquil.dir yet, so no working directory is known.
  EXPECT_EQ(tp::data_directory, "");

  // The working directory comes from tarquil.dir; a settings file beside the
  // data is never taken (it would name the programs the plotter starts).
  const fs::path data = dir / "data";
  fs::create_directories(data);
  // A decoy: had this file been read, MaxPoints would be 300. The 15000 expected below is the
  // value for no settings file at all.
  write_lines(data / "tarquil.set", {"[DIMENSIONS OF ARRAYS]", "30", "300", "3"});
  // The three lines are the folder, the selected file and the format number. Blanks before the
  // folder are dropped and its closing slash is kept.
  write_lines(dir / "tarquil.dir", {"  " + data.string() + "/", "run1.dat", "   5"});
  tp::read_dimensions();
  EXPECT_EQ(tp::data_directory, data.string() + "/");
  EXPECT_EQ(tp::working_directory, data.string() + "/");
  EXPECT_EQ(tp::tarquil_file_setup, dir.string() + "/tarquil.set");
  EXPECT_EQ(tp::MaxPoints, 15000);
  // A folder deeper than 132 characters is taken whole.
  const std::string deep = (data / std::string(140, 'd')).string() + "/";
  // The test does not create this folder, yet its path must come back unchanged.
  write_lines(dir / "tarquil.dir", {"  " + deep, "run1.dat", "   5"});
  tp::read_dimensions();
  EXPECT_EQ(tp::data_directory, deep);

  // Without TARQUIL: no message, the desktop's configuration folder.
  ::unsetenv("TARQUIL");
  // The variable belongs to the whole process, so its value is kept here and put back at the end.
  // An empty value is treated as unset.
  const std::string xdg_before = platform::os::get_env("XDG_CONFIG_HOME");
  ::setenv("XDG_CONFIG_HOME", (dir / "xdg").c_str(), 1);
  tp::read_dimensions();
  // The flag is true here although TARQUIL is unset, so it does not show that the variable exists.
  EXPECT_TRUE(tp::tarquil_getenv);
  EXPECT_EQ(tp::tarquil_path_name, (dir / "xdg" / "tessival").string());
  EXPECT_EQ(tp::tarquil_file_setup, (dir / "xdg" / "tessival" / "tarquil.set").string());
  // The test did not make this folder; read_dimensions creates it.
  EXPECT_TRUE(fs::is_directory(dir / "xdg" / "tessival"));
  EXPECT_TRUE(platform::script::log().empty());
  if (xdg_before.empty())
    ::unsetenv("XDG_CONFIG_HOME");
  else
    ::setenv("XDG_CONFIG_HOME", xdg_before.c_str(), 1);
}

// Reset first has to save the directory and file, then read the dimensions again, rebuild the
// arrays and set the start values. Settings changed while the plotter runs therefore take effect
// here.
TEST_F(Plotter, ResetSavesTheWorkingDirectoryAndRebuildsTheStore) {
  settings({"[DIMENSIONS OF ARRAYS]", "Max_Patterns = 8", "MaxPoints = 500", "MaxRefl = 50"});
  tp::read_dimensions();
  tp::allocate_arrays();
  tp::init_param();
  tp::data_directory = "/data/powder/";
  tp::scroll_name.selected = "/data/powder/run1.dat";
  tp::Num_file_format = 5;
  tp::X(3, 2) = 12.0f;
  tp::Xmini = 3.0f;
  tarquil::cw_diffraction_pv::vs.pv(500) = 1.0f;
  tarquil::cw_diffraction_pv::vs.code(1) = 3;
  tarquil::cw_diffraction_pv::vs.spv(1) = 0.5f;
  tp::zelfit_window = realwin::create_window({.title = "zelfit", .width = 0.3, .height = 0.3});
  // The file now differs from the store in use, so the 9 patterns and 600 points below can only
  // come from reading it again.
  settings({"[DIMENSIONS OF ARRAYS]", "Max_Patterns = 9", "MaxPoints = 600", "MaxRefl = 60"});

  tp::reinitialisation();
  // The selected file is written without its folder, and format 5 is padded to four columns.
  EXPECT_EQ(read_lines(dir / "tarquil.dir"),
            (std::vector<std::string>{"/data/powder/", "run1.dat", "   5"}));
  EXPECT_EQ(tp::zelfit_window, 0);
  EXPECT_EQ(tp::MaxCourbes, 9);
  EXPECT_EQ(tp::X.size(1), 600);
  EXPECT_EQ(tp::X(3, 2), 0.0f);
  EXPECT_EQ(tp::Xmini, 1.0e9f);
  EXPECT_EQ(tarquil::cw_diffraction_pv::vs.pv(500), 0.0f);
  EXPECT_EQ(tarquil::cw_diffraction_pv::vs.code(1), 0);
  EXPECT_EQ(tarquil::cw_diffraction_pv::vs.spv(1), 0.5f) << "only values and codes are cleared";
  bool destroyed = false;
  // Any logged line with " destroy" counts; the window it belongs to is not checked.
  for (const std::string& l : platform::script::log()) destroyed |= l.find(" destroy") != std::string::npos;
  EXPECT_TRUE(destroyed);

  // Without a selected file only the directory is written; without a
  // working directory the file is left alone.
  tp::data_directory = "/data/other/";
  tp::scroll_name.selected.clear();  // Reset read it back from tarquil.dir
  tp::reinitialisation();
  EXPECT_EQ(read_lines(dir / "tarquil.dir"), (std::vector<std::string>{"/data/other/"}));
  // Needed again, because the Reset just before read "/data/other/" back from tarquil.dir.
  tp::data_directory.clear();
  tp::reinitialisation();
  EXPECT_EQ(read_lines(dir / "tarquil.dir"), (std::vector<std::string>{"/data/other/"}));
}

// windows_or_dos_version rewrites the text in place as one of a few fixed kinds and sets the
// argument count for DOS programs.
TEST_F(Plotter, ProgramKindsFromVersionTexts) {
  dims(5, 1, 1);
  tp::allocate_arrays();
  struct row {
    const char* text;
    const char* kind;
    int args;
  };
  // The digit in brackets is the argument count, held to at most 3: "dos version (7)" gives 3. A
  // blank or a letter there gives 0, and a text that names neither system counts as DOS with no
  // arguments. Case does not matter.
  const row rows[] = {{"windows", "Windows version", 7},      {"Win32", "Windows version", 7},
                      {"DOS (2)", "DOS version (2)", 2},      {"dos version (7)", "DOS version (3)", 3},
                      {"DOS (0)", "DOS version (0)", 0},      {"DOS ( )", "DOS version (0)", 0},
                      {"DOS (x)", "DOS version (0)", 0},      {"console", "DOS version", 0},
                      {"", "DOS version", 0}};
  for (const row& r : rows) {
    tp::version(4) = r.text;
    // The planted 7 shows which rows set the count: it survives for the Windows texts and is
    // replaced for all the others.
    tp::nb_dos_arg(4) = 7;
    tp::windows_or_dos_version(4);
    EXPECT_EQ(tp::version(4), r.kind) << r.text;
    EXPECT_EQ(tp::nb_dos_arg(4), r.args) << r.text;
  }
}
