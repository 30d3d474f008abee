// The periodic table in real windows (the Qt backend under Xvfb): a scripted
// click opens hydrogen's characteristics, both windows are photographed, and
// the quit question is answered. The pictures have the windows' sizes and
// are not one colour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/os/os.h"
#include "platform/qt/qt_render.h"
#include "test_temp.h"

namespace fs = std::filesystem;

TEST(GaldorRealWindow, TableAndElementWindowScreenshots) {
  const fs::path dir = test_temp_path("galdor_window");
  fs::create_directories(dir / "runtime");
  fs::permissions(dir / "runtime", fs::perms::owner_all);
  // Pointer over hydrogen, a click on it, the pictures, then quit and yes.
  std::ofstream(dir / "galdor.script") << "mouse main 46 50 move\n"
                                          "mouse main 46 46 left\n"
                                          "screenshot main " << (dir / "table.png").string() << "\n"
                                       << "screenshot 2 " << (dir / "element.png").string() << "\n"
                                       << "quit\n"
                                          "yes\n";
  ::unsetenv("TESSIVAL_KIT");
  ::setenv("TESSIVAL_KIT_SCRIPT", (dir / "galdor.script").string().c_str(), 1);
  ::setenv("TESSIVAL_KIT_LOG", (dir / "galdor.log").string().c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (dir / "runtime").string().c_str(), 1);
  const auto r = platform::os::spawn(GALDOR, {}, dir.string(), true);
  ::unsetenv("TESSIVAL_KIT_SCRIPT");
  ::unsetenv("TESSIVAL_KIT_LOG");
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exit_status, 0);
  std::ifstream in(dir / "galdor.log");
  const std::string log((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(log.find("status 1 3 kind 12 portion 0.7 \"Hydrogene\""), std::string::npos);
  EXPECT_NE(log.find("draw 2 text_line \"          => D Deuterium\""), std::string::npos);
  EXPECT_NE(log.find("message_box \"\" \"Do you really want to quit GALDOR?\" style 36 -> 6"), std::string::npos);
  // Xvfb's screen is 1280 x 1024: the table is 0.6 x 0.45 of it, the element window 0.6 x 0.5.
  struct shot {
    const char* file;
    int width, height;
  };
  for (const shot& s : {shot{"table.png", 768, 460}, shot{"element.png", 768, 512}}) {
    int w = 0, h = 0, colours = 0;
    ASSERT_TRUE(platform::qt::png_summary((dir / s.file).string(), w, h, colours)) << s.file;
    EXPECT_EQ(w, s.width) << s.file;
    EXPECT_EQ(h, s.height) << s.file;
    EXPECT_GT(colours, 2) << s.file;
  }
}
