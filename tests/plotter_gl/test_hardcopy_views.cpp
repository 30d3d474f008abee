// Printing and export of the current view through the script backend: the
// format dialog (the Windows metafile disabled), the hard-copy file dialog,
// one view in every format (PostScript, SVG, DXF and CGM against golden
// files; BMP, PNG and PCX as pictures of the same pixels), the stamp at the
// bottom right, and the refusals (blank name, cancel, unknown extension).
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/kit/hardcopy.h"
#include "platform/qt/qt_render.h"
#include "plotter_gl/tqn_graphics.h"
#include "plotter_gl/tqn_hardcopy.h"
#include "plotter_gl/tqn_pgraph.h"
#include "as_unprivileged.h"
#include "plotter_gl_fixture.h"
#include "test_temp.h"

// The bitmap exports draw texts through Qt, whose font library keeps a few
// allocations for the life of the process; the leak checker of the sanitizer
// build is told so (the real-window tests suppress the same library).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }

namespace plotter_gl_test {
namespace {

namespace hc = tarquilgl::tqn_hardcopy;
namespace gx = tarquilgl::tqn_graphics;
namespace kit = platform::kit;

const fs::path golden_dir = fs::path(TEST_DATA_DIR) / "plotter_gl" / "hardcopy";

std::string bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class HardcopyViews : public PlotterGl {
 protected:
  void SetUp() override {
    PlotterGl::SetUp();
    // The file dialog makes the chosen file's folder the current one.
    cwd = fs::current_path();
    dir = test_temp_path("tqn_hardcopy");
    fs::create_directories(dir / "runtime");
    fs::permissions(dir / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    // Qt's image writers keep their runtime folder in the test's own folder.
    ::setenv("XDG_RUNTIME_DIR", (dir / "runtime").string().c_str(), 1);
    wi::set_resources(hc::hardcopy_dialogs());
    pg::os_kind = 4;
    pg::program_name = "tarquilgl";
    pg::program_version = "Version: 0.36b";
  }
  void TearDown() override {
    std::error_code ec;
    fs::current_path(cwd, ec);
    fs::remove_all(dir, ec);
    PlotterGl::TearDown();
  }
  // One profile of 40 points: the 2D view of the single mode.
  static void one_view() {
    add_profile(40, 10.0f, 0.5f, [](int i) { return 20.0 + 80.0 * std::exp(-0.05 * (i - 20) * (i - 20)); });
    pg::xaxis_title = "2Theta";
    pg::yaxis_title = "Intensity (arb. units)";
    gx::plot_remake();
  }
  fs::path dir, cwd;
};

TEST_F(HardcopyViews, ExportOfOneViewInEveryFormat) {
  one_view();
  const struct {
    int radio;  // the format's radio button
    int device;
    const char* name;
    const char* golden;  // "" for the pictures
  } formats[] = {{1020, hc::device_postscript, "view.ps", "view.ps"}, {1021, hc::device_svg, "view.svg", "view.svg"},
                 {1023, hc::device_dxf, "view.dxf", "view.dxf"},      {1024, hc::device_cgm, "view.cgm", "view.cgm"},
                 {1022, hc::device_bitmap, "view.bmp", ""},           {1022, hc::device_bitmap, "view.png", ""},
                 {1022, hc::device_bitmap, "view.pcx", ""}};
  const bool write_golden = std::getenv("TQN_WRITE_GOLDEN") != nullptr;
  for (const auto& f : formats) {
    sc::clear_log();
    const fs::path out = dir / f.name;
    sc::add_answers({"answer 122 " + std::to_string(f.radio) + " 1", "ok", "file " + out.string()});
    hc::exporttofile();
    EXPECT_EQ(log_with("hardcopy " + std::to_string(f.device) + " \"" + out.string() + "\" written").size(), 1u)
        << f.name;
    // The format dialog shows the metafile choice disabled.
    EXPECT_FALSE(log_with("dialog 122 \"Select Graphic Format File\" shown").empty()) << f.name;
    ASSERT_TRUE(fs::exists(out)) << f.name;
    if (*f.golden) {
      if (write_golden) fs::copy_file(out, golden_dir / f.golden, fs::copy_options::overwrite_existing);
      EXPECT_TRUE(bytes_of(out) == bytes_of(golden_dir / f.golden)) << f.name << " differs from its golden copy";
    }
  }
  // For the one-time check of the formats by other programs
  // (scripts/check_hardcopy_formats.py): the files kept in a folder.
  if (const char* keep = std::getenv("TQN_HARDCOPY_KEEP")) {
    fs::create_directories(keep);
    for (const auto& f : formats) fs::copy_file(dir / f.name, fs::path(keep) / f.name, fs::copy_options::overwrite_existing);
  }
  // The pictures: of the window's size and the same pixels in each format.
  int w = 0, h = 0;
  kit::client_size(*kit::find(pg::main_window), w, h);
  const std::string bmp = bytes_of(dir / "view.bmp"), png = bytes_of(dir / "view.png"), pcx = bytes_of(dir / "view.pcx");
  ASSERT_GT(bmp.size(), 54u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(png.substr(1, 3), "PNG");
  int pw = 0, ph = 0, colours = 0;
  ASSERT_TRUE(platform::qt::png_summary((dir / "view.png").string(), pw, ph, colours));
  EXPECT_EQ(pw, w);
  EXPECT_EQ(ph, h);
  EXPECT_GT(colours, 2);
  // PCX: version 5, three planes of 8 bits, run-length encoded; decoded here.
  ASSERT_GT(pcx.size(), 128u);
  auto u16 = [&](size_t at) { return static_cast<unsigned char>(pcx[at]) | static_cast<unsigned char>(pcx[at + 1]) << 8; };
  EXPECT_EQ(pcx[0], 10);
  EXPECT_EQ(pcx[1], 5);
  EXPECT_EQ(pcx[2], 1);
  EXPECT_EQ(pcx[3], 8);
  EXPECT_EQ(pcx[65], 3);
  ASSERT_EQ(u16(8) + 1, w);
  ASSERT_EQ(u16(10) + 1, h);
  const int line = u16(66);
  EXPECT_EQ(line % 2, 0);
  std::vector<unsigned char> planes;
  for (size_t i = 128; i < pcx.size();) {
    const unsigned char c = static_cast<unsigned char>(pcx[i++]);
    if (c >= 0xC0) {
      ASSERT_LT(i, pcx.size());
      planes.insert(planes.end(), c & 0x3F, static_cast<unsigned char>(pcx[i++]));
    } else {
      planes.push_back(c);
    }
  }
  ASSERT_EQ(planes.size(), static_cast<size_t>(3 * line * h));
  for (const auto& p : {std::pair{w / 2, h / 2}, {5, 5}, {w - 3, h - 3}, {w / 3, 2 * h / 3}, {w - 20, h - 8}}) {
    kit::colour c = 0;
    ASSERT_TRUE(platform::qt::png_pixel((dir / "view.png").string(), p.first, p.second, c));
    const size_t row = static_cast<size_t>(3 * line * p.second);
    const int r = planes[row + static_cast<size_t>(p.first)], g = planes[row + static_cast<size_t>(line + p.first)],
              b = planes[row + static_cast<size_t>(2 * line + p.first)];
    EXPECT_EQ(kit::rgb(r, g, b), c) << p.first << "," << p.second;
  }
}

TEST_F(HardcopyViews, StampAtTheBottomRightOfEveryHardCopy) {
  one_view();
  // The hard copy of any drawing routine: here one that draws nothing on
  // the current target, and the view itself.
  for (bool view : {false, true}) {
    const fs::path out = dir / (view ? "view.svg" : "empty.svg");
    ASSERT_TRUE(hc::run_hardcopy(hc::device_svg, out.string(), [&] {
      if (view) gx::plot_redraw();
    }));
    const std::string svg = bytes_of(out);
    const std::string stamp = ">tarquilgl Version: 0.36b</text>";
    ASSERT_NE(svg.find(stamp), std::string::npos) << view;
    EXPECT_EQ(svg.find(stamp), svg.rfind(stamp));
    // Blue Courier, ending at x 1188 of 1200 and centred on y 16 of 800.
    const size_t at = svg.rfind("<text", svg.find(stamp));
    const std::string t = svg.substr(at, svg.find(stamp) - at);
    EXPECT_NE(t.find("fill=\"#0000ff\""), std::string::npos) << t;
    EXPECT_NE(t.find("font-family=\"Liberation Mono\""), std::string::npos) << t;
    // Drawn last, over the view.
    if (view) {
      EXPECT_GT(svg.find(stamp), svg.rfind("<line"));
    }
  }
  // The stamp's place in the list, in fractions of the page.
  int w = 0, h = 0;
  kit::client_size(*kit::find(pg::main_window), w, h);
  wi::igrselect(3, wi::wbitmapcreate(w, h));
  hc::plot_stamp();
  const auto texts = of_kind(read_list(wi::current_drawing()), kit::op::text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "tarquilgl Version: 0.36b");
  EXPECT_EQ(texts[0].colour, kit::rgb(0, 0, 255));
  const double ch_px = tarquilgl::tqn_pgraph::font_of({0, 1, 1, 0.006, 0.015}).size / 0.75;
  const double right = texts[0].a * w + texts[0].text.size() * ch_px * 0.6;
  EXPECT_NEAR(right, 1188.0 / 1200 * w, 1e-6 * w);
  EXPECT_NEAR(texts[0].b * h + 0.5 * ch_px, (1 - 16.0 / 800) * h, 1e-6 * h);
}

TEST_F(HardcopyViews, PrintWritesPostScriptByTheNameGiven) {
  one_view();
  const fs::path out = dir / "print out.ps";
  sc::add_answers({"file " + out.string()});
  hc::print_graph();
  ASSERT_TRUE(fs::exists(out));
  EXPECT_EQ(bytes_of(out).substr(0, 10), "%!PS-Adobe");
  EXPECT_NE(bytes_of(out).find("(tarquilgl Version: 0.36b)"), std::string::npos);
  // The hard-copy dialog gave the name, blank included, as it stands.
  EXPECT_EQ(log_with("file_save \"Hard copy options\" -> \"" + out.string() + "\"").size(), 1u);
}

TEST_F(HardcopyViews, RefusalsWriteNothing) {
  one_view();
  struct refusal {
    const char* name;
    std::vector<std::string> answers;
    void (*command)();
    const char* box;  // the error box, "" none
  };
  const std::string unknown = (dir / "view.gif").string();
  const std::vector<refusal> cases = {
      {"print, no name", {"cancel", "ok"}, hc::print_graph, "Incorrect Filename"},
      {"export, no name", {"answer 122 1021 1", "ok", "cancel", "ok"}, hc::exporttofile, "Incorrect Filename"},
      {"export cancelled", {"cancel"}, hc::exporttofile, ""},
      {"bitmap of another extension", {"answer 122 1022 1", "ok", "file " + unknown, "ok"}, hc::exporttofile,
       "no bitmap format for the extension"},
      {"an unknown system", {"ok"}, [] {
         pg::os_kind = 3;
         hc::print_graph();
       },
       "Error detecting the Operating System"},
  };
  for (const refusal& c : cases) {
    sc::clear_log();
    sc::add_answers(c.answers);
    c.command();
    expect_error_box(c.box, c.name);
    EXPECT_TRUE(log_with("written").empty()) << c.name;
    pg::os_kind = 4;
  }
  EXPECT_FALSE(fs::exists(unknown));
  // The Windows metafile cannot be chosen on this system.
  sc::add_answers({"answer 122 1285 1"});
  EXPECT_ANY_THROW(hc::exporttofile());
  wi::wdialogunload(122);
  std::string why;
  EXPECT_FALSE(hc::run_hardcopy(hc::device_metafile, (dir / "v.emf").string(), [] {}, &why));
  EXPECT_NE(why.find("Windows metafiles"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "v.emf"));
}

// A hard copy in a folder the user may not write names the file and says
// what to do; the write runs in a child that is not the superuser.
TEST_F(HardcopyViews, HardCopyInAReadOnlyFolderSaysWhatToDo) {
  const std::string advice = " (the folder " + dir.string() + " cannot be written: run in a folder you may write)";
  fs::permissions(dir, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const struct {
    int device;
    const char* name;
  } rows[] = {
      {hc::device_postscript, "v.ps"}, {hc::device_svg, "v.svg"}, {hc::device_dxf, "v.dxf"}, {hc::device_cgm, "v.cgm"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string file = (dir / r.name).string();
    const std::string why = run_as_unprivileged([&] {
      std::string message;
      const bool written = hc::run_hardcopy(r.device, file, [] {}, &message);
      return written ? std::string("written") : message;
    });
    EXPECT_NE(why.find(file), std::string::npos) << why;
    EXPECT_NE(why.find(advice), std::string::npos) << why;
    EXPECT_FALSE(fs::exists(file));
  }
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
}

}  // namespace
}  // namespace plotter_gl_test
