// The kit's two backends run one program on one script: the headless run and
// the real windows (under Xvfb) give the program the same answers, and the
// real windows' screenshots have the windows' sizes and are not one colour.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/os/os.h"
#include "platform/qt/qt_render.h"
#include "test_temp.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_script(const fs::path& file, const fs::path& dir) {
  std::ofstream(file) << "# answers of the demo program\n"
                         "answer * 3 Corundum\n"
                         "answer * 4 7\n"
                         "answer * 5 1.25\n"
                         "answer * 6 1\n"
                         "answer * 9 1\n"
                         "answer * 11 third\n"
                         "answer * 12 Co K-alpha\n"
                         "button 13\n"
                         "screenshot dialog " << (dir / "dialog.png").string() << "\n"
                      << "answer * 3 Corundum again\n"
                         "button 15\n"
                         "line  hello world\n"
                         "screenshot dialog " << (dir / "box.png").string() << "\n"
                      << "yes\n"
                         "screenshot dialog " << (dir / "file_dialog.png").string() << "\n"
                      << "file " << (dir / "missing.pcr").string() << "\n"
                      << "screenshot 2 " << (dir / "drawing.png").string() << "\n"
                      << "screenshot main " << (dir / "main.png").string() << "\n"
                      << "menu 1001\n"
                         "menu 16385\n";
}

int run_demo(const fs::path& dir, const char* kit, const fs::path& result) {
  if (kit) ::setenv("TESSIVAL_KIT", kit, 1);
  else ::unsetenv("TESSIVAL_KIT");
  ::setenv("TESSIVAL_KIT_SCRIPT", (dir / "demo.script").string().c_str(), 1);
  // Qt's runtime folder goes into the test's own folder, not the temporary one.
  fs::create_directories(dir / "runtime");
  fs::permissions(dir / "runtime", fs::perms::owner_all);
  ::setenv("XDG_RUNTIME_DIR", (dir / "runtime").string().c_str(), 1);
  auto r = platform::os::spawn(KIT_DEMO, {result.string()}, dir.string(), true);
  ::unsetenv("TESSIVAL_KIT_SCRIPT");
  EXPECT_TRUE(r.started) << r.error;
  return r.exit_status;
}

}  // namespace

TEST(RealWindow, OneScriptOnBothBackends) {
  const fs::path dir = test_temp_path("real_window");
  fs::create_directories(dir);
  write_script(dir / "demo.script", dir);
  ::setenv("TESSIVAL_KIT_LOG", (dir / "script.log").string().c_str(), 1);
  ASSERT_EQ(run_demo(dir, "script", dir / "script.txt"), 0);
  ::unsetenv("TESSIVAL_KIT_LOG");
  EXPECT_FALSE(fs::exists(dir / "drawing.png"));  // the script backend has no pixels
  const std::string log = slurp(dir / "script.log");
  for (const char* line : {"window 1 create main \"Kit demo\" at 0 0 size 0.5 0.5 style 26624\n",
                           "scroll 1 \" => line 1000 of the scrolling window\"\n",
                           "dialog \"Demo dialog\" closed -> 1\n", "  item 3 kind 15 text \"Corundum again\"\n",
                           "dialog_item 1 3 \"Default phase\"\n", "read_scroll_line 1 -> \" hello world\"\n",
                           "message_box \"Kit demo\" \"Keep the results?\" style 36 -> 6\n", "draw 2 ops 120\n",
                           "status 1 2 kind 12 portion 0.8 \"1000 lines\"\n", "command 16385\n", "window 1 destroy\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
  ASSERT_EQ(run_demo(dir, nullptr, dir / "qt.txt"), 0);
  const std::string expect =
      "dialog 1\n"
      "item 1 text \"\" state 0\n"
      "item 2 text \"\" state 0\n"
      "item 3 text \"Corundum again\" state 0\n"
      "item 4 text \"7\" state 0\n"
      "item 5 text \"1.25\" state 0\n"
      "item 6 text \"\" state 1\n"
      "item 7 text \"\" state 0\n"
      "item 8 text \"\" state 0\n"
      "item 9 text \"\" state 1\n"
      "item 10 text \"\" state 0\n"
      "item 11 text \"third\" state 3\n"
      "item 12 text \"Co K-alpha\" state 2\n"
      "item 13 text \"\" state 0\n"
      "item 14 text \"5\" state 0\n"
      "item 15 text \"\" state 0\n"
      "item 16 text \"\" state 0\n"
      "line \" hello world\"\n"
      "message_box 6\n"
      "menu 2001 state 8\n"
      "file 1 \"missing.pcr\"\n"
      "command 1001\n"
      "command 16385\n";
  EXPECT_EQ(slurp(dir / "script.txt"), expect);
  EXPECT_EQ(slurp(dir / "qt.txt"), slurp(dir / "script.txt"));
  // Xvfb runs a 1280 x 1024 screen: both windows are half of it.
  int dw = 0, dh = 0, dc = 0;
  ASSERT_TRUE(platform::qt::png_summary((dir / "dialog.png").string(), dw, dh, dc));
  EXPECT_GT(dc, 2);
  // The message box and the file dialog, each saved while it waits for its
  // answer: windows of their own sizes, not the main window's.
  int bw = 0, bh = 0, bc = 0, fw = 0, fh = 0, fc = 0;
  ASSERT_TRUE(platform::qt::png_summary((dir / "box.png").string(), bw, bh, bc));
  ASSERT_TRUE(platform::qt::png_summary((dir / "file_dialog.png").string(), fw, fh, fc));
  EXPECT_GT(bc, 2);
  EXPECT_GT(fc, 2);
  EXPECT_LT(bw * bh, fw * fh);
  EXPECT_NE(std::make_pair(bw, bh), std::make_pair(640, 512));
  EXPECT_NE(std::make_pair(fw, fh), std::make_pair(640, 512));
  for (const char* png : {"drawing.png", "main.png"}) {
    int w = 0, h = 0, colours = 0;
    ASSERT_TRUE(platform::qt::png_summary((dir / png).string(), w, h, colours)) << png;
    EXPECT_EQ(w, 640) << png;
    EXPECT_EQ(h, 512) << png;
    EXPECT_GT(colours, 2) << png;
  }
}

TEST(RealWindow, ScriptThatRunsOutEndsTheProgram) {
  // The demo waits for a typed line that the script does not hold: the run
  // ends with status 2 instead of waiting.
  const fs::path dir = test_temp_path("script_out");
  fs::create_directories(dir);
  std::ofstream(dir / "demo.script") << "answer * 3 Corundum\nbutton 15\n";
  EXPECT_EQ(run_demo(dir, "script", dir / "r.txt"), 2);
  EXPECT_FALSE(fs::exists(dir / "r.txt"));
}

TEST(RealWindow, DenseRunsOfThinSegmentsDrawTheSamePixels) {
  // A connected run inside one pixel column is drawn as one stroke; the same
  // segments drawn one by one (a pen change between them ends every run)
  // must give the same image.
  namespace kit = platform::kit;
  kit::drawable merged, single;
  const kit::draw_op pen{kit::op::pen, false, false, kit::rgb(0, 0, 0), 0};
  merged.ops.push_back(pen);
  double x0 = 0.05, y0 = 0.5;
  for (int i = 1; i <= 20000; ++i) {
    const double x = 0.05 + 0.9 * i / 20000.0, y = 0.5 + 0.3 * std::sin(i * 0.01) + 0.05 * std::sin(i * 1.7);
    const kit::draw_op line{kit::op::line, false, false, 0, x0, y0, x, y};
    merged.ops.push_back(line);
    single.ops.push_back(pen);
    single.ops.push_back(line);
    x0 = x;
    y0 = y;
  }
  const fs::path dir = test_temp_path("dense_runs");
  fs::create_directories(dir);
  ASSERT_TRUE(platform::qt::render_png(merged, 640, 512, (dir / "merged.png").string()));
  ASSERT_TRUE(platform::qt::render_png(single, 640, 512, (dir / "single.png").string()));
  EXPECT_EQ(slurp(dir / "merged.png"), slurp(dir / "single.png"));
  int w = 0, h = 0, colours = 0;
  ASSERT_TRUE(platform::qt::png_summary((dir / "merged.png").string(), w, h, colours));
  EXPECT_EQ(colours, 2);
}

TEST(RealWindow, CopiedMarkersDrawTheSamePixels) {
  // Markers are drawn by copying one image of each kind of circle; drawing
  // every circle by itself must give the same image: circles of every small
  // radius, hollow and filled, in a thin pen of either kind, overlapping one
  // another, across the image's edges and the clip's, mixed with circles
  // that are always drawn by themselves (fractional places, a wide pen).
  namespace kit = platform::kit;
  namespace qt = platform::qt;
  kit::drawable d;
  const int width = 320, height = 256;
  d.ops.push_back({kit::op::clear, false, false, kit::rgb(250, 250, 240)});
  d.ops.push_back({kit::op::clip, false, true, 0, 0.1037, 0.1211, 0.8313, 0.9072});
  const kit::colour colours[] = {kit::rgb(200, 30, 40), kit::rgb(0, 0, 0), kit::rgb(20, 160, 255)};
  const double pen_widths[] = {0, 0.5 / (0.5 * (width + height)), 3.0 / (0.5 * (width + height))};
  int k = 0;
  for (const double pw : pen_widths)
    for (const kit::colour c : colours)
      for (int brush = 0; brush < 3; ++brush) {
        d.ops.push_back({kit::op::pen, false, false, c, pw});
        // A brush of another colour, of the pen's, or none (a filled circle then draws hollow).
        d.ops.push_back({kit::op::brush, false, false, brush == 0 ? kit::rgb(255, 220, 0) : brush == 1 ? c : -1});
        for (int r = 1; r <= 7; ++r)
          for (int i = 0; i < 12; ++i, ++k) {
            const double x = -6 + (k * 37) % (width + 12), y = -6 + (k * 53) % (height + 12);
            d.ops.push_back({kit::op::circle, true, (i % 2) == 0, 0, x, y, static_cast<double>(r)});
          }
        d.ops.push_back({kit::op::circle, false, true, 0, 0.3 + 0.01 * brush, 0.4 + 0.0137 * k / 100.0, 0.011});
        d.ops.push_back({kit::op::circle, true, true, 0, 100.5, 80.0, 3.0});
        d.ops.push_back({kit::op::line, true, false, 0, 0, static_cast<double>(k % height), width, 40});
      }
  d.ops.push_back({kit::op::clip, false, false});
  d.ops.push_back({kit::op::circle, true, true, 0, 160, 128, 4});
  d.ops.push_back({kit::op::circle, true, false, 0, 0, 0, 5});
  d.ops.push_back({kit::op::circle, true, true, 0, width - 1, height - 2, 6});
  const fs::path dir = test_temp_path("marker_copies");
  fs::create_directories(dir);
  qt::copy_markers(false);
  const bool drawn = qt::render_png(d, width, height, (dir / "shapes.png").string());
  qt::copy_markers(true);
  ASSERT_TRUE(drawn);
  ASSERT_TRUE(qt::render_png(d, width, height, (dir / "copies.png").string()));
  EXPECT_TRUE(slurp(dir / "copies.png") == slurp(dir / "shapes.png")) << "the copied markers differ";
  // The picture holds the markers: every colour is there, inside the clip and outside it.
  for (const kit::colour c : colours) {
    EXPECT_GT(qt::png_count_colour((dir / "copies.png").string(), c, 0.12, 0.13, 0.82, 0.9), 50);
  }
  EXPECT_GT(qt::png_count_colour((dir / "copies.png").string(), kit::rgb(20, 160, 255), 0.9, 0.9, 1, 1), 0);
}

TEST(RealWindow, PixelPlacesFollowTheAreaTheListIsReplayedOn) {
  // A list made on a 200 x 100 area with a marker and a line in pixels:
  // replayed on an area of another size (a resized window, a page) they stay
  // where they were in the picture, as the fractions do; on the same area
  // the pixels are drawn as they are, as a list of no known size draws them.
  namespace kit = platform::kit;
  namespace qt = platform::qt;
  const kit::colour red = kit::rgb(230, 0, 0), blue = kit::rgb(0, 0, 230);
  kit::drawable d;
  d.width = 200;
  d.height = 100;
  d.ops.push_back({kit::op::clear, false, false, kit::rgb(255, 255, 255)});
  d.ops.push_back({kit::op::pen, false, false, red, 0});
  d.ops.push_back({kit::op::brush, false, false, red});
  d.ops.push_back({kit::op::circle, true, true, 0, 150, 75, 3});
  d.ops.push_back({kit::op::pen, false, false, blue, 0});
  d.ops.push_back({kit::op::line, true, false, 0, 20, 20, 60, 20});
  const fs::path dir = test_temp_path("pixel_places");
  fs::create_directories(dir);
  struct area {
    int w, h;
  };
  for (const area a : {area{200, 100}, area{400, 200}, area{120, 60}, area{400, 100}, area{200, 300}}) {
    SCOPED_TRACE(std::to_string(a.w) + " x " + std::to_string(a.h));
    const std::string png = (dir / "replayed.png").string();
    ASSERT_TRUE(qt::render_png(d, a.w, a.h, png));
    // The marker about (0.75, 0.75) of the picture, the line along y = 0.2 from x = 0.1 to 0.3.
    EXPECT_GT(qt::png_count_colour(png, red, 0.70, 0.68, 0.80, 0.82), 4);
    EXPECT_EQ(qt::png_count_colour(png, red, 0, 0, 0.68, 1), 0);
    EXPECT_GE(qt::png_count_colour(png, blue, 0.09, 0.17, 0.31, 0.23), a.w / 5 - 2);
    EXPECT_EQ(qt::png_count_colour(png, blue, 0.32, 0, 1, 1), 0);
  }
  kit::drawable unknown = d;
  unknown.width = unknown.height = 0;
  ASSERT_TRUE(qt::render_png(d, 200, 100, (dir / "known.png").string()));
  ASSERT_TRUE(qt::render_png(unknown, 200, 100, (dir / "unknown.png").string()));
  EXPECT_EQ(slurp(dir / "known.png"), slurp(dir / "unknown.png"));
}
