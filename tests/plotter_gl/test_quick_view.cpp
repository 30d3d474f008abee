// The quick view's model: the scan of a folder of 60 profile files, the
// "Attention" text, the page label, the rubber-band zoom and the display
// modes that allow the copy into the main window.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "plotter_gl/tqn_quick_view.h"
#include "plotter_gl_fixture.h"
#include "test_temp.h"

namespace plotter_gl_test {
namespace {

namespace qv = tarquilgl::tqn_win_qvprf;
namespace fs = std::filesystem;

class QuickView : public PlotterGl {
 protected:
  void SetUp() override {
    PlotterGl::SetUp();
    dir = test_temp_path(std::string("plotter_gl_qv_") +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
    PlotterGl::TearDown();
  }
  fs::path dir;
};

TEST_F(QuickView, ScanListsTheFirstFiftyAndNamesTheUnreadable) {
  const fs::path good = fs::path(TEST_DATA_DIR) / "engine" / "outputs" / "si_refined.prf";
  // Written in reverse name order: the listing order must not matter.
  for (int i = 59; i >= 0; --i) {
    char name[16];
    std::snprintf(name, sizeof name, "p%02d.prf", i);
    if (i == 3 || i == 10 || i == 55) {
      std::ofstream(dir / name) << "not a profile file\n";
    } else {
      fs::copy_file(good, dir / name);
    }
  }
  std::ofstream(dir / "notes.txt") << "x\n";
  std::vector<std::string> files, bad;
  int total = 0;
  qv::scan_directory(dir.string(), files, bad, total);
  EXPECT_EQ(total, 60);
  ASSERT_EQ(files.size(), 48u);
  EXPECT_EQ(files.front(), "p00.prf");
  EXPECT_EQ(files.back(), "p49.prf");
  EXPECT_EQ(bad, (std::vector<std::string>{(dir / "p03.prf").string(), (dir / "p10.prf").string()}));
  const std::string t = qv::attention_text(bad);
  EXPECT_EQ(t, "\rUnkown format files:\r" + bad[0] + "\r" + bad[1]);
  EXPECT_LE(qv::attention_text(std::vector<std::string>(30, bad[0])).size(), 250u);

  // One readable file.
  fs::path one = dir / "one";
  fs::create_directories(one);
  fs::copy_file(good, one / "only.prf");
  qv::scan_directory(one.string(), files, bad, total);
  EXPECT_EQ(files, (std::vector<std::string>{"only.prf"}));
  EXPECT_TRUE(bad.empty());
  EXPECT_EQ(qv::page_label(1, 1), "( 1 / 1 )");
  EXPECT_EQ(qv::page_label(12, 48), "( 12 / 48 )");
}

TEST_F(QuickView, ZoomAndCopyRules) {
  const std::array<float, 4> shown{10.0f, 20.0f, -5.0f, 100.0f};
  EXPECT_EQ(qv::zoom_range(12.0f, 50.0f, 12.015f, 10.0f, shown), shown);
  EXPECT_EQ(qv::zoom_range(15.0f, 50.0f, 12.0f, 10.0f, shown), (std::array<float, 4>{12.0f, 15.0f, 10.0f, 50.0f}));
  pg::typebas p;
  p.xmin = 5.0f, p.xmax = 50.0f, p.ymin = 100.0f, p.ymax = 600.0f;
  EXPECT_EQ(qv::full_range(p), (std::array<float, 4>{5.0f, 50.0f, 0.0f, 600.0f}));
  for (const char* m : {"single", "multi", "none"}) EXPECT_TRUE(qv::copy_allowed(m)) << m;
  for (const char* m : {"graph2dcontour", "graph3d", "graph3dsurf", "calculation"}) EXPECT_FALSE(qv::copy_allowed(m)) << m;
}

}  // namespace
}  // namespace plotter_gl_test
