// tarquil in a real window (the Qt backend under Xvfb) on a refinement: the
// engine refines the bundled SiC + Zn example in the scratch folder, then
// tarquil opens the profile file it wrote (Open a Rietveld file, format 101),
// zooms on 2theta 33 to 46, photographs its main window and quits through
// Exit. The picture has the window's size, many colours, and the observed
// points, the calculated curve, the difference curve and the reflexion ticks
// in their colours inside the plot frame.
//
// With TARQUIL_SCREENSHOT set to a file name the picture is kept there (the
// README's picture is made this way). The same file named on tarquil's command
// line is drawn in the same colours.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/os/os.h"
#include "platform/qt/qt_render.h"
#include "tarquil_real_window.h"
#include "test_temp.h"

namespace fs = std::filesystem;

TEST(TarquilRealWindow, ProfileFileOfTheExampleZoomedOnItsStrongPeaks) {
  const fs::path dir = test_temp_path("tarquil_prf_window");
  fs::create_directories(dir);
  for (const char* f : {"sic_zn.pcr", "sic_zn.dat"}) fs::copy_file(fs::path(EXAMPLES_DIR) / "sic_zn" / f, dir / f);
  const auto engine = platform::os::spawn_empty_input(TESSICON, {"sic_zn"}, dir.string(), true);
  ASSERT_TRUE(engine.started) << engine.error;
  ASSERT_EQ(engine.exit_status, 0);
  ASSERT_TRUE(fs::exists(dir / "sic_zn.prf"));

  // Open a Rietveld file (103): the fourth item of the format list is
  // "101: Tessival PRF file"; the file is named as in tarquil's folder, so
  // that the plot's file-name legend is the file's own name. Zoom (202):
  // Xmin, Xmax and the first and last X graduations; the Y range stays the
  // whole one. Exit (16385), and yes to the quit question.
  const std::string shot = (dir / "tarquil_prf.png").string();
  const auto r = run_tarquil_window(dir,
                                    "menu 103\nanswer * 4 1\nok\nfile sic_zn.prf\n"
                                    "menu 202\nanswer * 2 33\nanswer * 4 46\nanswer * 10 34\nanswer * 12 46\nok\n"
                                    "screenshot main " + shot + "\nmenu 16385\nyes\n");
  ASSERT_TRUE(r.result.started) << r.result.error;
  EXPECT_EQ(r.result.exit_status, 0);
  // The zoom dialog was confirmed, and the quit question answered.
  EXPECT_NE(r.log.find("dialog \"Select plot extrema and graduations:\" closed -> 1"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find(tarquil_quit_line), std::string::npos);

  expect_tarquil_window_picture(shot, 6);
  // Inside the plot frame: the observed points (red markers), the
  // calculated curve (black), the difference curve (blue) and the reflexion
  // ticks of the two phases (green), the colours of the settings' start values.
  using platform::kit::rgb;
  const double l = 0.25, t = 0.3, rr = 0.8, b = 0.8;
  EXPECT_GT(platform::qt::png_count_colour(shot, rgb(255, 0, 0), l, t, rr, b), 300);
  EXPECT_GT(platform::qt::png_count_colour(shot, rgb(0, 0, 0), l, t, rr, b), 300);
  EXPECT_GT(platform::qt::png_count_colour(shot, rgb(0, 0, 255), l, t, rr, b), 300);
  EXPECT_GT(platform::qt::png_count_colour(shot, rgb(0, 128, 0), l, t, rr, b), 20);
  if (const char* keep = std::getenv("TARQUIL_SCREENSHOT"))
    fs::copy_file(shot, keep, fs::copy_options::overwrite_existing);

  // "tarquil sic_zn.prf": the profile file named on the command line is drawn
  // as the menu draws it (it was drawn as four plain patterns: the observed
  // points blue, the calculated ones red markers, the reflexions one line).
  const std::string cmd_shot = (dir / "tarquil_prf_command_line.png").string();
  const auto c = run_tarquil_window(dir, "screenshot main " + cmd_shot + "\nmenu 16385\nyes\n", {"sic_zn.prf"});
  ASSERT_TRUE(c.result.started) << c.result.error;
  EXPECT_EQ(c.result.exit_status, 0) << c.log;
  expect_tarquil_window_picture(cmd_shot, 6);
  EXPECT_GT(platform::qt::png_count_colour(cmd_shot, rgb(255, 0, 0), l, t, rr, b), 300);
  EXPECT_GT(platform::qt::png_count_colour(cmd_shot, rgb(0, 0, 0), l, t, rr, b), 300);
  EXPECT_GT(platform::qt::png_count_colour(cmd_shot, rgb(0, 0, 255), l, t, rr, b), 300);
  EXPECT_GT(platform::qt::png_count_colour(cmd_shot, rgb(0, 128, 0), l, t, rr, b), 20);
  EXPECT_LT(platform::qt::png_count_colour(cmd_shot, rgb(255, 0, 255), l, t, rr, b), 20);
}
