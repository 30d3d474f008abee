// The supercell program in a real window (Qt backend, under Xvfb): a search
// on the commensurate example, then a screenshot of the scrolling window
// before the final Enter; the image has the window's size and is not one
// colour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/os/os.h"
#include "platform/qt/qt_render.h"
#include "test_temp.h"

namespace fs = std::filesystem;

TEST(SupercellRealWindow, ScreenshotAfterASearch) {
  const fs::path dir = test_temp_path("supercell_real_window");
  fs::create_directories(dir / "runtime");
  fs::permissions(dir / "runtime", fs::perms::owner_all);
  fs::copy_file(fs::path(TEST_DATA_DIR) / "supercell" / "k_half.sat", dir / "k_half.sat");
  const fs::path png = dir / "supercell.png";
  std::ofstream(dir / "run.script") << "screenshot main " << png.string() << "\nline\n";
  ::unsetenv("TESSIVAL_KIT");
  ::unsetenv("TARQUIL");
  ::setenv("TESSIVAL_KIT_SCRIPT", (dir / "run.script").string().c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (dir / "runtime").string().c_str(), 1);
  const auto r = platform::os::spawn(SUPERCELL_EXE, {"k_half"}, dir.string(), true);
  ::unsetenv("TESSIVAL_KIT_SCRIPT");
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_TRUE(fs::exists(dir / "k_half.sup"));
  int w = 0, h = 0, colours = 0;
  ASSERT_TRUE(platform::qt::png_summary(png.string(), w, h, colours));
  // Xvfb runs a 1280 x 1024 screen: the window is 0.6 x 0.45 of it.
  EXPECT_EQ(w, 768);
  EXPECT_NEAR(h, 461, 1);
  EXPECT_GT(colours, 2);
  if (const char* keep = std::getenv("SUPERCELL_SCREENSHOT")) fs::copy_file(png, keep, fs::copy_options::overwrite_existing);
}
