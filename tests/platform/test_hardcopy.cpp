// Hard copies of a drawing made with the graphics primitives: the PostScript
// rendered by Ghostscript and the SVG by rsvg-convert show the filled
// rectangle, polygon, circle and line where the units put them; a Windows
// metafile is refused with a message naming the format.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/os/os.h"
#include "platform/qt/qt_render.h"
#include "platform/script/script.h"
#include "platform/winteracter/winteracter.h"
#include "test_temp.h"

namespace fs = std::filesystem;
using namespace winteracter;

namespace {

// 200 x 100 pixels, units of one pixel with y upwards.
void drawing() {
  igrselect(3, wbitmapcreate(200, 100));
  igrunits(0, 0, 200, 100);
  igrareaclear();
  igrfillpattern(true);
  igrcolourn(rgb(255, 0, 0));
  igrrectangle(20, 20, 80, 80);                 // pixels x 20..80, y 20..80
  igrcolourn(rgb(0, 160, 0));
  igrpolygon({100, 140, 120}, {20, 20, 80});    // a triangle, apex up
  igrcolourn(rgb(0, 0, 255));
  igrcircle(170, 50, 20);
  igrfillpattern(false);
  igrlinewidth(0.03);                           // 4.5 pixels
  igrcolourn(rgb(0, 0, 0));
  igrjoin(0, 95, 200, 95);                      // a thick line at pixel row 5
  igrcharfont("Arial", 10);
  igrcharout(150, 12, "2 Theta");
}

bool near_colour(kit::colour c, kit::colour want) {
  return std::abs(kit::red(c) - kit::red(want)) < 40 && std::abs(kit::green(c) - kit::green(want)) < 40 &&
         std::abs(kit::blue(c) - kit::blue(want)) < 40;
}

void check_pixels(const std::string& png) {
  int w = 0, h = 0, colours = 0;
  ASSERT_TRUE(platform::qt::png_summary(png, w, h, colours)) << png;
  EXPECT_EQ(w, 200);
  EXPECT_EQ(h, 100);
  const struct {
    int x, y;
    kit::colour want;
  } at[] = {{50, 50, rgb(255, 0, 0)},  {120, 60, rgb(0, 160, 0)}, {170, 50, rgb(0, 0, 255)},
            {10, 50, rgb(255, 255, 255)}, {101, 30, rgb(255, 255, 255)}, {100, 5, rgb(0, 0, 0)},
            {190, 90, rgb(255, 255, 255)}};
  for (const auto& p : at) {
    kit::colour c = 0;
    ASSERT_TRUE(platform::qt::png_pixel(png, p.x, p.y, c));
    EXPECT_TRUE(near_colour(c, p.want)) << png << " at " << p.x << "," << p.y << ": " << kit::red(c) << " "
                                        << kit::green(c) << " " << kit::blue(c);
  }
}

TEST(HardCopy, PostScriptByGhostscriptAndSvgByRsvg) {
  platform::script::install();
  const fs::path dir = test_temp_path("hardcopy");
  fs::create_directories(dir / "runtime");
  // Qt's image readers keep their runtime folder in the test's own folder.
  ::setenv("XDG_RUNTIME_DIR", (dir / "runtime").string().c_str(), 1);
  drawing();
  const std::string ps = (dir / "plot.ps").string(), svg = (dir / "plot.svg").string();
  ASSERT_TRUE(igrsaveimage(ps));
  ASSERT_TRUE(igrsaveimage(svg));
  const std::string ps_png = (dir / "ps.png").string(), svg_png = (dir / "svg.png").string();
  auto gs = platform::os::spawn("gs", {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-sDEVICE=png16m", "-r72",
                                       "-sOutputFile=" + ps_png, ps},
                                {}, true);
  ASSERT_TRUE(gs.started) << gs.error;
  ASSERT_EQ(gs.exit_status, 0);
  check_pixels(ps_png);
  auto rs = platform::os::spawn("rsvg-convert", {"-o", svg_png, svg}, {}, true);
  ASSERT_TRUE(rs.started) << rs.error;
  ASSERT_EQ(rs.exit_status, 0);
  check_pixels(svg_png);

  // A metafile is refused, naming the format; nothing is written.
  const std::string wmf = (dir / "plot.wmf").string();
  EXPECT_FALSE(igrsaveimage(wmf));
  EXPECT_EQ(infoerror(1), ErrFile);
  EXPECT_FALSE(fs::exists(wmf));
  bool named = false;
  for (const auto& l : platform::script::log())
    if (l.find("Windows metafiles (.wmf)") != std::string::npos) named = true;
  EXPECT_TRUE(named);
  platform::script::uninstall();
}

}  // namespace
