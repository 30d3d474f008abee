// tarquil in a real window (the Qt backend under Xvfb): started without
// argument, its main window is photographed with the introduction picture,
// then Exit is chosen and the quit question answered. The picture has the
// window's size, the background colour of the settings and the blue
// introduction text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/os/os.h"
#include "platform/qt/qt_render.h"
#include "test_temp.h"

namespace fs = std::filesystem;

TEST(TarquilRealWindow, EmptyMainWindowWithItsIntroductionPicture) {
  const fs::path dir = test_temp_path("tarquil_window");
  fs::create_directories(dir / "cfg");
  fs::create_directories(dir / "runtime");
  fs::permissions(dir / "runtime", fs::perms::owner_all);
  const std::string shot = (dir / "tarquil.png").string();
  std::ofstream(dir / "tarquil.script") << "screenshot main " << shot << "\n"
                                        << "menu 16385\n"
                                           "yes\n";
  ::unsetenv("TESSIVAL_KIT");
  ::setenv("TESSIVAL_KIT_SCRIPT", (dir / "tarquil.script").string().c_str(), 1);
  ::setenv("TESSIVAL_KIT_LOG", (dir / "kit.log").string().c_str(), 1);
  ::setenv("TARQUIL", (dir / "cfg").string().c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (dir / "runtime").string().c_str(), 1);
  const auto r = platform::os::spawn(TARQUIL_PROGRAM, {}, dir.string(), true);
  ::unsetenv("TESSIVAL_KIT_SCRIPT");
  ::unsetenv("TESSIVAL_KIT_LOG");
  ::unsetenv("TARQUIL");
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exit_status, 0);
  std::ifstream in(dir / "kit.log");
  const std::string log((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(log.find("message_box \"Tarquil\" \"Do you really want to quit Tarquil?\" style 36 -> 6"),
            std::string::npos);

  // The window is 0.8 x 0.8 of the 1280 x 1024 screen.
  int w = 0, h = 0, colours = 0;
  ASSERT_TRUE(platform::qt::png_summary(shot, w, h, colours));
  EXPECT_NEAR(w, 1024, 24);
  EXPECT_NEAR(h, 819, 60);
  EXPECT_GT(colours, 3);
  // The screen colour of the settings' start values fills the drawing area,
  // and the blue text of the introduction lies in its middle.
  EXPECT_GT(platform::qt::png_count_colour(shot, platform::kit::rgb(166, 202, 240), 0.0, 0.2, 1.0, 0.9), 100000);
  EXPECT_GT(platform::qt::png_count_colour(shot, platform::kit::rgb(0, 0, 255), 0.3, 0.2, 0.7, 0.6), 200);
}
