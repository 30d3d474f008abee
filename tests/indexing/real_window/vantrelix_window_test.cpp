// vantrelix in a real window: the program runs on the NaCl peak list with
// the Qt backend (under Xvfb), a script answers its boxes, and the
// screenshot of the progress window with its solution has the window's size
// and is not one colour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/os/os.h"
#include "platform/qt/qt_render.h"
#include "real_window_run.h"
#include "test_temp.h"

namespace fs = std::filesystem;

TEST(VantrelixWindow, ProgressWindowWithItsSolution) {
  const fs::path dir = test_temp_path("vantrelix_window");
  fs::create_directories(dir);
  fs::copy_file(EXAMPLE_INPUT, dir / "nacl.vti");
  const fs::path png = dir / "vantrelix.png";
  // The control-file question, the conventional diffractometer, then the
  // screenshot before the end box's button.
  const auto r = run_in_real_window(dir, "yes\nok\nscreenshot main " + png.string() + "\nbutton 3\n", VANTRELIX,
                                    {"nacl.vti"});
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_TRUE(fs::exists(dir / "nacl_1.pcr"));
  int w = 0, h = 0, colours = 0;
  ASSERT_TRUE(platform::qt::png_summary(png.string(), w, h, colours));
  // Xvfb runs a 1280 x 1024 screen; the window is 0.7 by 0.45 of it.
  EXPECT_NEAR(w, 896, 1);
  EXPECT_NEAR(h, 461, 1);
  EXPECT_GT(colours, 2);
  if (const char* keep = std::getenv("VANTRELIX_SCREENSHOT")) fs::copy_file(png, keep, fs::copy_options::overwrite_existing);
}
