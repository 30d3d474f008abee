// vistrelle in a real window (Qt backend, under Xvfb) on the scene that the
// engine writes for the bundled example: a screenshot, a drag across the
// drawing area in rotate mode, a second screenshot, and the picture exported
// as a bitmap. Both screenshots have the window's size, are not one colour
// and differ (the drag turned the scene); the bitmap is 600 x 480.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/os/os.h"
#include "platform/qt/qt_render.h"
#include "test_temp.h"

namespace fs = std::filesystem;

TEST(VistrelleRealWindow, TheEngineSceneOfTheExampleTurnedByADrag) {
  const fs::path dir = test_temp_path("vistrelle_real_window");
  fs::create_directories(dir);
  for (const char* f : {"sic_zn.pcr", "sic_zn.dat"}) fs::copy_file(fs::path(EXAMPLES_DIR) / "sic_zn" / f, dir / f);
  const auto engine = platform::os::spawn(TESSICON, {"sic_zn"}, dir.string(), true);
  ASSERT_TRUE(engine.started) << engine.error;
  ASSERT_TRUE(fs::exists(dir / "sic_zn1.tvs"));

  std::ofstream script(dir / "run.script");
  script << "screenshot main " << (dir / "before.png").string() << "\n";
  script << "mouse main 150 120 left\n";
  for (int i = 1; i <= 8; ++i) script << "mouse main " << 150 + 15 * i << " " << 120 + 6 * i << " move\n";
  script << "mouse main 270 168 8192\n";
  script << "screenshot main " << (dir / "after.png").string() << "\n";
  script << "menu 40028\nfile " << (dir / "picture.png").string() << "\n";
  script << "quit\n";
  script.close();
  ::unsetenv("TESSIVAL_KIT");
  ::setenv("TESSIVAL_KIT_SCRIPT", (dir / "run.script").string().c_str(), 1);
  fs::create_directories(dir / "runtime");
  fs::permissions(dir / "runtime", fs::perms::owner_all);
  ::setenv("XDG_RUNTIME_DIR", (dir / "runtime").string().c_str(), 1);
  const auto r = platform::os::spawn(VISTRELLE, {"sic_zn1"}, dir.string(), true);
  ::unsetenv("TESSIVAL_KIT_SCRIPT");
  ASSERT_TRUE(r.started) << r.error;
  ASSERT_EQ(r.exit_status, 0);

  int w1 = 0, h1 = 0, c1 = 0, w2 = 0, h2 = 0, c2 = 0;
  ASSERT_TRUE(platform::qt::png_summary((dir / "before.png").string(), w1, h1, c1));
  ASSERT_TRUE(platform::qt::png_summary((dir / "after.png").string(), w2, h2, c2));
  EXPECT_GT(w1, 300);
  EXPECT_GT(h1, 200);
  EXPECT_EQ(w1, w2);
  EXPECT_EQ(h1, h2);
  EXPECT_GT(c1, 2);
  EXPECT_GT(c2, 2);
  std::ifstream a(dir / "before.png", std::ios::binary), b(dir / "after.png", std::ios::binary);
  const std::string sa((std::istreambuf_iterator<char>(a)), {}), sb((std::istreambuf_iterator<char>(b)), {});
  EXPECT_NE(sa, sb);
  int bw = 0, bh = 0, bc = 0;
  ASSERT_TRUE(platform::qt::png_summary((dir / "picture.png").string(), bw, bh, bc));
  EXPECT_EQ(bw, 600);
  EXPECT_EQ(bh, 480);
  EXPECT_GT(bc, 2);
  if (const char* keep = std::getenv("VISTRELLE_SCREENSHOT")) fs::copy_file(dir / "after.png", keep,
                                                                           fs::copy_options::overwrite_existing);
}
