// Opening profile files into the store (new slot, x-space check, the
// replace question) and the recent-files list with its menu and its file.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "crystlib/fortran_format.h"
#include "plotter_gl/tqn_graphics.h"
#include "plotter_gl/tqn_io_files.h"
#include "plotter_gl/tqn_xspace.h"
#include "plotter_gl_fixture.h"
#include "test_temp.h"

namespace plotter_gl_test {
namespace {

namespace io = tarquilgl::tqn_io_files;
namespace ff = crystlib::fortran_format;

// The profile store, the recent list and the x-space are globals in pg that outlive a test, so
// SetUp puts them back before each one. The files that prf() writes live in dir and go with it in
// TearDown.
class OpenPrf : public PlotterGl {
 protected:
  fs::path dir = test_temp_path("plotter_gl_open_prf");
  void SetUp() override {
    PlotterGl::SetUp();
    fs::create_directories(dir);
    // A "-" marks an empty entry, which the menu shows as "<Empty>" with state 1.
    pg::recent_files.fill("-");
    pg::recent_list_name = "tarquil.mlf";
    // No x-space is fixed yet. The first file opened turns this into "2theta", and a later file in
    // another space is then refused.
    pg::xspace = "----";
    pg::prf_loaded = pg::prf_slot = 0;
  }
  void TearDown() override {
    fs::remove_all(dir);
    PlotterGl::TearDown();
  }
  // A column-layout file of two points; uni 1 makes it time of flight.
  std::string prf(const std::string& name, int uni, float y) {
    const std::string t = "\t";
    std::ofstream o(dir / name);
    // The second header line gives 2, equal to the rows written by the loop below, and ends with
    // uni.
    o << "Title " << name << "\n"
      << ff::write("(i3,i7,5f12.5,i5)", {1, 2, 1.54f, 1.54f, 0.0f, uni ? 5000.0f : 0.0f, 0.0f, uni}) << "\n"
      << ff::write("(17i5)", {0, 0, 0}) << "\n"
      << " 2Theta" << t << "Yobs" << t << "Ycal" << t << "Yobs-Ycal" << t << "Backg" << t << "Posr" << t << "(hkl)"
      << t << "K\n";
    // x is 10 and then 11, and Yobs and Ycal are both y, so y(1) of the stored profile tells which
    // file it came from.
    for (int i = 0; i < 2; ++i)
      o << ff::write("(f12.4,4(a,f8.2))", {10.0f + i, t, y, t, y, t, 0.0f, t, 0.0f}) << "\n";
    return (dir / name).string();
  }
};

TEST_F(OpenPrf, FirstFileAddsASlotAndASecondAsksToReplace) {
  const std::string a = prf("a.prf", 0, 100.0f), b = prf("b.prf", 0, 200.0f);
  io::open_prf_file(a);
  ASSERT_EQ(pg::NumProfiles, 1);
  EXPECT_EQ(pg::prf_loaded, 1);
  EXPECT_EQ(pg::recent_files[0], a);
  EXPECT_EQ(pg::xspace, "2theta");
  EXPECT_FALSE(pg::ProfileBas(1).sigma.allocated());
  pg::prf_slot = 1;  // as the redraw sets it
  sc::add_answers({"no"});
  // The trailing blanks have to be dropped, since the recent list is compared below with the plain
  // name.
  io::open_prf_file(b + "   ");
  EXPECT_EQ(pg::NumProfiles, 1);
  EXPECT_EQ(pg::ProfileBas(1).y(1), 100.0f);
  EXPECT_EQ(log_with("The main window contain a PRF profile:\r\ra.prf\r\rDo you want overwrite this profile?").size(),
            1u);
  // Answering no keeps the old profile, yet the refused file still moves to the head of the recent
  // list.
  EXPECT_EQ(pg::recent_files[0], b);
  sc::add_answers({"yes"});
  io::open_prf_file(b);
  EXPECT_EQ(pg::NumProfiles, 1);
  EXPECT_EQ(pg::ProfileBas(1).y(1), 200.0f);
  EXPECT_EQ(pg::ProfileAdd(1).filename, "b.prf");
  EXPECT_EQ(sc::answers_left(), 0u);
}

TEST_F(OpenPrf, FailuresLeaveTheCountAsItWas) {
  const std::string a = prf("a.prf", 0, 100.0f), t = prf("t.prf", 1, 5.0f);
  io::open_prf_file(a);
  pg::prf_slot = 1;
  struct row {
    std::string name;
    const char* box;
  };
  // The NUL is added as a one-character std::string because a "\0b.prf" literal would end at its
  // first character and append nothing.
  const std::vector<row> rows = {
      {(dir / "none.prf").string(), "ERROR 00: File not found"},
      {t, "Present space: 2theta, file in TOF,"},
      {a + std::string(1, '\0') + "b.prf", "Trying to select more than one file!"},
  };
  for (const row& r : rows) {
    sc::add_answers({"ok"});
    io::open_prf_file(r.name);
    EXPECT_EQ(pg::NumProfiles, 1) << r.box;
    EXPECT_EQ(log_with(r.box).size(), 1u) << r.box;
  }
  // A name ending in a NUL and one more character opens without them.
  sc::add_answers({"no"});
  // Reaching the replace question proves that the name was accepted. The log is not cleared in
  // this test, so a count of one also shows that none of the three failures got as far as asking.
  io::open_prf_file(a + std::string(1, '\0') + "x");
  EXPECT_EQ(log_with("Do you want overwrite").size(), 1u);
  EXPECT_EQ(sc::answers_left(), 0u);
}

// The engine lists reflections beyond the last point (here one at 30.5 for
// points from 9.5 to 18.5): the plot's x range is the pattern's, with and
// without the sides cut at the excluded regions, and the tick stays stored.
TEST_F(OpenPrf, PlotRangeIsThePatternsNotTheReflections) {
  const fs::path file = fs::path(TEST_DATA_DIR) / "engine" / "outputs2" / "kaleida_3.prf";
  io::open_prf_file(file.string());
  ASSERT_EQ(pg::NumProfiles, 1);
  // Without a stored reflection beyond 18.5 the range checks below would prove nothing.
  ASSERT_FLOAT_EQ(pg::ProfileAdd(1).ReflXpos(4), 30.5f);
  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut);
    pg::preferences.exclreg_ignore_sides = cut;
    tarquilgl::tqn_graphics::plot_remake();
    EXPECT_FLOAT_EQ(pg::xplot_min, 9.5f);
    EXPECT_FLOAT_EQ(pg::xplot_max, 18.5f);
  }
  pg::preferences.exclreg_ignore_sides = false;
}

TEST_F(OpenPrf, RecentListOrderMenuAndFile) {
  // Six names go into five entries, newest first, so A drops out.
  for (const char* p : {"A", "B", "C", "D", "E", "F"}) io::menulistfileadd(p);
  EXPECT_EQ(pg::recent_files, (std::array<std::string, 5>{"F", "E", "D", "C", "B"}));
  pg::recent_files = {"A", "B", "C", "D", "E"};
  // A name already listed changes places with the first entry instead of pushing the others down:
  // A lands third, where C was.
  io::menulistfileadd("C  ");
  EXPECT_EQ(pg::recent_files, (std::array<std::string, 5>{"C", "B", "A", "D", "E"}));
  io::menulistfileadd("C");
  EXPECT_EQ(pg::recent_files[0], "C");
  const std::string long_name = "/data/" + std::string(300, 'n') + ".dat";
  io::menulistfileadd(long_name);
  EXPECT_EQ(pg::recent_files[0], long_name);  // kept whole

  const fs::path cfg = dir / "cfg";
  fs::create_directories(cfg);
  // The list file is written in the folder this variable names, under recent_list_name.
  setenv("TARQUIL", cfg.c_str(), 1);
  pg::recent_files = {"/x/one.dat", "/x/two.prf", "-", "-", "-"};
  io::save_menulistfile();
  EXPECT_TRUE(fs::exists(cfg / "tarquil.mlf"));
  // Blanking the list first means the names checked below can come only from the file.
  pg::recent_files.fill("-");
  io::load_menulistfile();
  EXPECT_EQ(pg::recent_files[1], "/x/two.prf");
  EXPECT_EQ(pg::recent_files[2], "-");
  unsetenv("TARQUIL");
  sc::clear_log();
  io::menulistfileupdate();
  EXPECT_FALSE(log_with("menu 40067 state 0 \"2. /x/two.prf\"").empty());
  EXPECT_FALSE(log_with("menu 40068 state 1 \"3. <Empty>\"").empty());
}

}  // namespace
}  // namespace plotter_gl_test
