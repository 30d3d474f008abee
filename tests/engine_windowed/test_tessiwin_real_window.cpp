// tessiwin in real windows (Qt backend, under Xvfb) on the bundled example
// with the live plot: a script takes screenshots of the plot window and the
// main window after the last cycle and ends the program at the continue
// dialog; the plot shows the observed points in red and the ticks in green
// inside its frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/os/os.h"
#include "platform/qt/qt_render.h"
#include "test_temp.h"

namespace fs = std::filesystem;

TEST(TessiwinRealWindow, TheLivePlotOfTheExampleAfterTheLastCycle) {
  const fs::path dir = test_temp_path("tessiwin_real_window");
  fs::create_directories(dir / "cfg");
  for (const char* f : {"sic_zn_live.pcr", "sic_zn.dat"})
    fs::copy_file(fs::path(EXAMPLES_DIR) / "sic_zn" / f, dir / f);
  std::ofstream(dir / "run.script") << "# after the last cycle: the plot and the main window\n"
                                       "screenshot 2 " << (dir / "plot.png").string() << "\n"
                                    << "screenshot main " << (dir / "main.png").string() << "\n"
                                    << "no\nno\nok\n";
  ::unsetenv("TESSIVAL_KIT");
  ::setenv("TESSIVAL_KIT_SCRIPT", (dir / "run.script").string().c_str(), 1);
  ::setenv("TESSIVAL", (dir / "cfg").string().c_str(), 1);
  fs::create_directories(dir / "runtime");
  fs::permissions(dir / "runtime", fs::perms::owner_all);
  ::setenv("XDG_RUNTIME_DIR", (dir / "runtime").string().c_str(), 1);
  const auto r = platform::os::spawn(TESSIWIN, {"sic_zn_live", "sic_zn.dat"}, dir.string(), true);
  ::unsetenv("TESSIVAL_KIT_SCRIPT");
  ::unsetenv("TESSIVAL");
  ASSERT_TRUE(r.started) << r.error;
  ASSERT_EQ(r.exit_status, 0);
  EXPECT_TRUE(fs::exists(dir / "sic_zn_live.prf"));

  // The plot window: 0.70 x 0.44 of the 1280 x 1024 screen, many colours.
  int w = 0, h = 0, colours = 0;
  ASSERT_TRUE(platform::qt::png_summary((dir / "plot.png").string(), w, h, colours));
  EXPECT_NEAR(w, 896, 20);
  EXPECT_NEAR(h, 450, 40);
  EXPECT_GT(colours, 2);
  const std::string plot = (dir / "plot.png").string();
  EXPECT_GT(platform::qt::png_count_colour(plot, platform::kit::rgb(255, 0, 0), 0.15, 0.15, 0.85, 0.85), 500);
  EXPECT_GT(platform::qt::png_count_colour(plot, platform::kit::rgb(0, 128, 0), 0.15, 0.15, 0.85, 0.85), 20);
  // Outside the frame there are no points.
  EXPECT_EQ(platform::qt::png_count_colour(plot, platform::kit::rgb(255, 0, 0), 0.0, 0.88, 1.0, 1.0), 0);
  ASSERT_TRUE(platform::qt::png_summary((dir / "main.png").string(), w, h, colours));
  EXPECT_GT(colours, 1);
}
