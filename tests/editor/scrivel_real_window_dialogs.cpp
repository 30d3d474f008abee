// The editor in a real window (Qt backend, under Xvfb) on the example: the
// main window, the Refinement dialog and, opened from it, the Atoms dialog
// of phase 1, each photographed; then both cancelled and the editor left.
// Every picture has its own window's size and is not one colour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/os/os.h"
#include "platform/qt/qt_render.h"
#include "scrivel_real_window_run.h"
#include "test_temp.h"

namespace fs = std::filesystem;

TEST(ScrivelRealWindowDialogs, MainRefinementAndAtomsScreenshots) {
  const fs::path dir = test_temp_path("scrivel_real_window_dialogs");
  fs::create_directories(dir / "runtime");
  fs::create_directories(dir / "cfg");
  fs::permissions(dir / "runtime", fs::perms::owner_all);
  const fs::path src = fs::path(EXAMPLES_DIR) / "sic_zn";
  fs::copy_file(src / "sic_zn.pcr", dir / "sic_zn.pcr");
  fs::copy_file(src / "sic_zn.dat", dir / "sic_zn.dat");
  const fs::path main_png = dir / "main.png", refine_png = dir / "refinement.png", atoms_png = dir / "atoms.png";
  std::ofstream(dir / "run.script") << "screenshot main " << main_png.string() << "\n"
                                    << "button 1030\n"
                                    << "screenshot dialog " << refine_png.string() << "\n"
                                    << "button 1034\n"
                                    << "screenshot dialog " << atoms_png.string() << "\n"
                                    << "cancel\n"
                                    << "cancel\n"
                                    << "quit\n";
  const auto r = run_scrivel_script(dir, (dir / "sic_zn.pcr").string());
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exit_status, 0);
  std::ifstream in(dir / "run.log");
  std::string all, l;
  while (std::getline(in, l)) all += l + "\n";
  EXPECT_EQ(all.find("Error Message"), std::string::npos) << all;
  EXPECT_NE(all.find("push 104 2"), std::string::npos) << all;
  EXPECT_NE(all.find("push 174 2"), std::string::npos) << all;
  int size[3][2] = {};
  const fs::path shots[3] = {main_png, refine_png, atoms_png};
  for (int k = 0; k < 3; ++k) {
    int colours = 0;
    ASSERT_TRUE(platform::qt::png_summary(shots[k].string(), size[k][0], size[k][1], colours)) << shots[k];
    EXPECT_GT(size[k][0], 300) << shots[k];
    EXPECT_GT(size[k][1], 150) << shots[k];
    EXPECT_GT(colours, 2) << shots[k];
  }
  // Three windows of their own sizes: the atoms dialog is not the refinement
  // dialog photographed again.
  EXPECT_NE(size[1][0] * 10000 + size[1][1], size[2][0] * 10000 + size[2][1]);
  EXPECT_NE(size[0][0] * 10000 + size[0][1], size[1][0] * 10000 + size[1][1]);
  if (const char* keep = std::getenv("SCRIVEL_SCREENSHOT_DIR"))
    for (const fs::path& p : shots) fs::copy_file(p, fs::path(keep) / p.filename(), fs::copy_options::overwrite_existing);
}
