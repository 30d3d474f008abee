// The tool-bar buttons of tarquilgl through the script backend, as the
// display modes put them into the root window: every button of the bars
// 30101 to 30104 names a picture the kit holds (tarquil's, tarquilgl's own or
// a standard one), the pictures tell the commands apart, and the tips are
// the command table's texts.
#include <map>
#include <set>

#include "platform/kit/kit.h"
#include "plotter/tqr_pictures.h"
#include "plotter_gl/tqn_commands.h"
#include "plotter_gl_fixture.h"

namespace plotter_gl_test {
namespace {

namespace fm = tarquilgl::tqn_fieldmenu_defs;
namespace ti = tarquilgl::tqn_initialize;
namespace kit = platform::kit;

class ToolBarPictures : public PlotterGl {
 protected:
  // The buttons the main window shows after each display mode that swaps
  // the bars: none (30101), single (30102 and 30104), multi (30103 and
  // 30104), by command.
  std::map<int, kit::toolbar_button> shown_buttons() {
    std::map<int, kit::toolbar_button> all;
    ti::set_mode_none();
    keep(all);
    add_profile(50, 10.0f, 0.1f, [](int i) { return i; });
    ti::set_mode_single();
    keep(all);
    ti::set_mode_multi();
    keep(all);
    return all;
  }
  static void keep(std::map<int, kit::toolbar_button>& all) {
    for (const kit::toolbar_button& b : kit::find(pg::main_window)->toolbar)
      if (b.style != 1) all[b.id] = b;
  }
};

TEST_F(ToolBarPictures, EveryButtonOfTheFourBarsHasARegisteredPicture) {
  const auto shown = shown_buttons();
  std::set<int> expected;
  for (int bar = fm::toolbar_none; bar <= fm::toolbar_tools; ++bar)
    for (int id : fm::toolbar_commands(bar))
      if (id != 0) expected.insert(id);
  std::set<int> got;
  for (const auto& [id, b] : shown) got.insert(id);
  ASSERT_EQ(got, expected);
  const std::set<int> standard = {6, 8, 9, 10, 15};
  for (const auto& [id, b] : shown) {
    SCOPED_TRACE(id);
    if (b.bitmap == "std") {
      EXPECT_TRUE(standard.count(b.picture)) << b.picture;
      continue;
    }
    ASSERT_FALSE(b.bitmap.empty());
    const kit::picture* p = kit::find_picture(kit::picture_handle(b.bitmap));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->width, 16);
    EXPECT_EQ(p->height, 16);
    ASSERT_EQ(p->pixels.size(), 256u) << b.bitmap << " is not registered";
    int opaque = 0;
    for (std::uint32_t v : p->pixels) opaque += (v >> 24) != 0;
    EXPECT_GT(opaque, 20) << b.bitmap;
  }
  // The commands tarquil has a button for keep tarquil's picture.
  EXPECT_EQ(shown.at(40014).bitmap, "std");
  EXPECT_EQ(shown.at(40014).picture, 8);
  EXPECT_EQ(shown.at(40005).picture, 6);
  EXPECT_EQ(shown.at(40133).bitmap, "left_stop");
  EXPECT_EQ(shown.at(40137).bitmap, "right_left");  // a narrower x range, as tarquil's "Shrink X range"
  EXPECT_EQ(shown.at(40016).bitmap, "open_PRF");
  const kit::picture* left = kit::find_picture(kit::picture_handle("left_stop"));
  for (const auto& t : tarquil::pictures::tarquil_pictures())
    if (std::string(t.name) == "left_stop") { EXPECT_EQ(left->pixels, tarquil::pictures::picture_pixels(t)); }
}

TEST_F(ToolBarPictures, PicturesTellTheCommandsApart) {
  // The same picture only for the same command at the same place of two bars:
  // the crystallographic calculator (40140, 40143) and the CIF view (40112
  // of 30101 and 30102, 40153 of 30103).
  const std::set<std::set<int>> shared = {{40140, 40143}, {40112, 40153}};
  std::map<std::vector<std::uint32_t>, std::set<int>> by_pixels;
  std::map<int, std::set<int>> by_standard;
  for (const auto& [id, b] : shown_buttons()) {
    if (b.bitmap == "std") by_standard[b.picture].insert(id);
    else by_pixels[kit::find_picture(kit::picture_handle(b.bitmap))->pixels].insert(id);
  }
  for (const auto& [picture, ids] : by_standard) EXPECT_EQ(ids.size(), 1u) << "std " << picture;
  for (const auto& [pixels, ids] : by_pixels)
    if (ids.size() > 1) { EXPECT_TRUE(shared.count(ids)) << *ids.begin() << " shares its picture"; }
}

TEST_F(ToolBarPictures, TipsAreTheCommandTexts) {
  const auto shown = shown_buttons();
  const std::pair<int, const char*> cases[] = {
      // Tool-bar-only commands: their own tips.
      {40104, "Edit a PCR file"},
      {40161, "Run Tessival sequential refinement"},
      {40105, "Shift all profiles graphically"},
      {40113, ""},
      {40133, "All left"},
      {40106, "Left"},
      {40109, "Right"},
      {40116, "Right"},
      {40136, "Contract graph"},
      {40137, "Expand graph"},
      {40118, "Go Up"},
      {40119, "Go Down"},
      {40155, "View result of sequential refinements"},
      {40143, "Run Crystallographic Calculator"},
      // Menu commands: the item's text, without its '&' marks.
      {40016, "Open Rietveld/profile file (*.prf)"},
      {40122, "Print..."},
      {40005, "Exit"},
      {40022, "OpenGL 3D model"},
      {40140, "Crystalographic Calc"},
      {40021, "Focus"},
      // Texts several submenus share are told apart by the submenu.
      {40095, "Profile fitting: Enable"},
      {40099, "Profile fitting: Disabled"},
      {40096, "Peak detection: Enable"},
      {40097, "Peak detection: Disabled"},
      {40138, "Background: Enable"},
      {40139, "Background: Disabled"},
  };
  for (const auto& [id, tip] : cases) EXPECT_EQ(shown.at(id).tooltip, tip) << id;
  // Every other button has a tip too; 40112 has no text in the table.
  for (const auto& [id, b] : shown)
    if (id != 40112 && id != 40113) { EXPECT_FALSE(b.tooltip.empty()) << id; }
}

}  // namespace
}  // namespace plotter_gl_test
