// morlinix in a real window: the program runs on the NaCl input in the
// plotter's form with the Qt backend (under Xvfb), a script answers its
// boxes, and the screenshot of the screen with the main window and the
// "Condensed output:" window has the main window's size and is not one
// colour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/os/os.h"
#include "platform/qt/qt_render.h"
#include "real_window_run.h"
#include "test_temp.h"

namespace fs = std::filesystem;

TEST(MorlinixWindow, BothWindowsWithTheSearch) {
  const fs::path dir = test_temp_path("morlinix_window");
  fs::create_directories(dir);
  fs::copy_file(EXAMPLE_INPUT, dir / "nacl.INP");
  const fs::path main_png = dir / "morlinix.png", info_png = dir / "morlinix_info.png";
  // The control-file question, the conventional diffractometer, the three
  // "file has been created" boxes, the screenshots, the final box's button.
  const std::string script = "yes\nok\nok\nok\nok\nscreenshot main " + main_png.string() + "\nscreenshot 2 " +
                             info_png.string() + "\nbutton 3\n";
  const auto r = run_in_real_window(dir, script, MORLINIX, {"nacl.INP"});
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_TRUE(fs::exists(dir / "nacl_morlin.pcr"));
  EXPECT_TRUE(fs::exists(dir / "nacl_morlin.cry"));
  int w = 0, h = 0, colours = 0;
  ASSERT_TRUE(platform::qt::png_summary(main_png.string(), w, h, colours));
  // Xvfb runs a 1280 x 1024 screen; the main window is 0.7 by 0.45 of it,
  // the condensed output 0.6 by 0.4.
  EXPECT_NEAR(w, 896, 1);
  EXPECT_NEAR(h, 461, 1);
  EXPECT_GT(colours, 2);
  ASSERT_TRUE(platform::qt::png_summary(info_png.string(), w, h, colours));
  EXPECT_NEAR(w, 768, 1);
  EXPECT_NEAR(h, 410, 1);
  EXPECT_GT(colours, 2);
  if (const char* keep = std::getenv("MORLINIX_SCREENSHOT")) {
    fs::copy_file(main_png, keep, fs::copy_options::overwrite_existing);
    fs::copy_file(info_png, std::string(keep) + ".info.png", fs::copy_options::overwrite_existing);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}
