// The editor in a real window (Qt backend, under Xvfb), started on the
// example: Tools > Tessival runs the real engine in the control file's
// folder, Yes reads the rewritten file again, File > Print writes the
// control file to a PDF, and a screenshot of the main window is taken. The
// image has a window's size and is not one colour.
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

TEST(ScrivelRealWindow, EngineRunReReadPrintAndScreenshot) {
  const fs::path dir = test_temp_path("scrivel_real_window");
  fs::create_directories(dir / "runtime");
  fs::create_directories(dir / "cfg");
  fs::permissions(dir / "runtime", fs::perms::owner_all);
  const fs::path job = dir / "job dir";
  fs::create_directories(job);
  const fs::path src = fs::path(EXAMPLES_DIR) / "sic_zn";
  fs::copy_file(src / "sic_zn.pcr", job / "sic_zn.pcr");
  fs::copy_file(src / "sic_zn.dat", job / "sic_zn.dat");
  fs::copy_file(src / "tessiwin.png", job / "sic_zn.png");  // the job's picture
  const fs::path png = dir / "scrivel.png", pdf = dir / "printed.pdf";
  std::ofstream(dir / "run.script") << "menu 40013\n"
                                    << "yes\n"
                                    << "screenshot main " << png.string() << "\n"
                                    << "menu 40022\n"
                                    << "file " << (job / "sic_zn.pcr").string() << "\n"
                                    << "file " << pdf.string() << "\n"
                                    << "quit\n";
  // The engine is found beside the editor, as in an installed suite.
  const auto r = run_scrivel_script(dir, (job / "sic_zn.pcr").string());
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exit_status, 0);
  // The engine ran in the control file's folder and wrote its listing.
  EXPECT_TRUE(fs::exists(job / "sic_zn.out"));
  std::ifstream in(dir / "run.log");
  std::string all, l;
  while (std::getline(in, l)) all += l + "\n";
  EXPECT_NE(all.find("spawn \"tessicon\" args [\"sic_zn\"] dir \"" + job.string() + "\" wait 1 -> started"),
            std::string::npos)
      << all;
  EXPECT_EQ(all.find("Error Message"), std::string::npos) << all;
  EXPECT_NE(all.find("Re-load PCR File?"), std::string::npos);
  EXPECT_NE(all.find("picture 181 1287"), std::string::npos);
  EXPECT_TRUE(fs::exists(pdf));
  EXPECT_GT(fs::file_size(pdf), 500u);
  EXPECT_TRUE(fs::exists(dir / "cfg" / "scrivel.set"));
  int w = 0, h = 0, colours = 0;
  ASSERT_TRUE(platform::qt::png_summary(png.string(), w, h, colours));
  EXPECT_GT(w, 300);
  EXPECT_GT(h, 200);
  EXPECT_GT(colours, 2);
  if (const char* keep = std::getenv("SCRIVEL_SCREENSHOT")) fs::copy_file(png, keep, fs::copy_options::overwrite_existing);
}
