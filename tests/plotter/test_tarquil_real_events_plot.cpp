// tarquil run in this process on the Qt backend on the engine's profile file
// of the bundled example (named on the command line) and driven by real
// clicks, typing and keys on the Plot commands of its tool bar: the focus
// dialog filled and confirmed with Enter, the navigation buttons then shown
// and one of them moving the window, the zoom dialog left with Escape (the
// window as it was), the offset dialog cancelled by a click (nothing moved),
// and Exit confirmed. Each dialog closes when it is answered.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/os/os.h"
#include "platform/qt/qt_replay.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_plot.h"
#include "test_temp.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "tests/plotter/tarquil_real_events_setup.h"

namespace fs = std::filesystem;
namespace tp = tarquil::tarquil_params;
using qt_input::player;

namespace {
// Whether the tool bar shows the button of that tip, enabled.
bool tool_shown(const QString& tip) {
  QMainWindow* m = qt_input::main_window();
  if (!m) return false;
  for (QToolBar* bar : m->findChildren<QToolBar*>())
    for (QAction* a : bar->actions())
      if (a->toolTip() == tip)
        if (QWidget* b = bar->widgetForAction(a); b && b->isVisible() && b->isEnabled()) return true;
  return false;
}
}  // namespace

TEST(TarquilRealEvents, FocusByEnterANavigationButtonZoomEscapedOffsetCancelled) {
  const fs::path dir = tarquil_example_session("tarquil_real_events_plot");
  ASSERT_TRUE(fs::exists(dir / "sic_zn.prf"));

  const QString focus_title = "Select X plot extrema:", zoom_title = "Select plot extrema and graduations:";
  QString offset_title;
  bool arrows_hidden_at_start = false, arrows_after_focus = false;
  float focus_from = 0, focus_to = 0, moved_from = 0, moved_to = 0, after_zoom_from = 0, after_zoom_to = 0;
  float y_before_shift = 0, y_after_shift = 0;
  std::string legend_x, legend_y;
  bool graduations_follow = false;
  QPoint drag_from, drag_to;
  std::pair<float, float> drag_expected;
  float before_drag = 0, dragged_from = 0, dragged_to = 0;
  auto canvas = [] { return qt_input::main_window() ? qt_input::main_window()->findChild<QWidget*>("drawing") : nullptr; };
  // Pictures of the main window go to this folder when it is set.
  auto keep_picture = [](const char* name) {
    if (const char* d = std::getenv("TARQUIL_EVENTS_PICTURES"))
      qt_input::main_window()->grab().save(QString("%1/%2.png").arg(d, name));
  };
  player p(
      {
          {"the whole profile drawn", [&] {
             if (!qt_input::main_window() || qt_input::modal() || tp::nombre_de_points(1) == 0) return false;
             arrows_hidden_at_start = !tool_shown("Move the patterns to the left");
             return true;
           }},
          // Once the program has set its menus for the data shown.
          {"the Plot commands enabled on the menu", [] {
             for (const char* c : {"Focus", "Zoom", "Offset"})
               if (!qt_input::action(qt_input::main_window(), c)->isEnabled()) return false;
             return true;
           }},
          {"the focus button", [] { return qt_input::click_tool(qt_input::main_window(), "Access to the focus option"); }},
          {"limits typed, Enter", [&] {
             QWidget* from = qt_input::find("item2", focus_title);
             QWidget* to = qt_input::find("item4", focus_title);
             if (!from || !to) return false;
             qt_input::type(from, "35");
             qt_input::type(to, "45");
             QTest::keyClick(to, Qt::Key_Return);
             return true;
           }},
          {"focused, the arrows shown", [&] {
             if (qt_input::window_titled(focus_title) || !tp::focus) return false;
             focus_from = tp::zoom_Xmin;
             focus_to = tp::zoom_Xmax;
             arrows_after_focus = tool_shown("Move the patterns to the left") && tool_shown("Shrink X range");
             return true;
           }},
          {"move to the left", [] { return qt_input::click_tool(qt_input::main_window(), "Move the patterns to the left"); }},
          {"moved", [&] {
             if (tp::zoom_Xmin == focus_from) return false;
             moved_from = tp::zoom_Xmin;
             moved_to = tp::zoom_Xmax;
             return true;
           }},
          {"the zoom button", [] { return qt_input::click_tool(qt_input::main_window(), "Access to the zoom option"); }},
          {"Escape in the zoom dialog", [&] {
             QWidget* xmin = qt_input::find("item2", zoom_title);
             if (!xmin) return false;
             qt_input::type(xmin, "1");
             QTest::keyClick(xmin, Qt::Key_Escape);
             return true;
           }},
          {"the zoom dialog gone", [&] {
             if (qt_input::window_titled(zoom_title)) return false;
             after_zoom_from = tp::zoom_Xmin;
             after_zoom_to = tp::zoom_Xmax;
             y_before_shift = tp::Y(1, 1);
             qt_input::action(qt_input::main_window(), "Offset")->trigger();
             return true;
           }},
          {"an offset typed, Cancel clicked", [&] {
             QWidget* d = qt_input::modal();
             QWidget* dx = d ? d->findChild<QWidget*>("item2") : nullptr;
             if (!dx || !d->windowTitle().endsWith("sic_zn.prf")) return false;
             offset_title = d->windowTitle();
             qt_input::type(dx, "5");
             qt_input::click(qt_input::button(d, "Cancel"));
             return true;
           }},
          {"the offset dialog gone", [&] {
             if (qt_input::modal()) return false;
             y_after_shift = tp::Y(1, 1);
             legend_x = tp::legend_X.text;
             legend_y = tp::legend_Y.text;
             return qt_input::click_tool(qt_input::main_window(), "Access to the zoom option");
           }},
          // Xmin typed in the zoom dialog, the graduations left as offered:
          // they follow the new limits.
          {"Xmin typed, OK", [&] {
             QWidget* xmin = qt_input::find("item2", zoom_title);
             if (!xmin) return false;
             qt_input::type(xmin, "30");
             qt_input::click(qt_input::button(xmin->window(), "OK"));
             return true;
           }},
          {"zoomed from 30", [&] {
             if (qt_input::window_titled(zoom_title) || tp::zoom_Xmin != 30.0f) return false;
             graduations_follow = tp::auto_first_grad_X && tp::auto_last_grad_X;
             keep_picture("zoom_dialog_30");
             return true;
           }},
          // A rectangle dragged with the mouse: press, moves, release.
          {"the press of a drag", [&] {
             QWidget* c = canvas();
             if (!c) return false;
             const float x0 = tp::first_X, x1 = tp::last_X;
             auto px = [&](double x) {
               return static_cast<int>(c->width() * (0.15 + 0.70 * (x - x0) / (x1 - x0)) + 0.5);
             };
             drag_from = QPoint(px(x0 + 0.3 * (x1 - x0)), c->height() / 3);
             drag_to = QPoint(px(x0 + 0.6 * (x1 - x0)), c->height() * 2 / 3);
             // The abscissae of the two corners, by the program's own rule.
             float fy = 0;
             tarquil::tqr_plot::get_position_curseur(drag_from.x(), drag_from.y(), drag_expected.first, fy);
             tarquil::tqr_plot::get_position_curseur(drag_to.x(), drag_to.y(), drag_expected.second, fy);
             before_drag = tp::zoom_Xmin;
             qt_input::activate(c);
             QTest::mousePress(c, Qt::LeftButton, Qt::NoModifier, drag_from);
             return true;
           }},
          {"its moves and release", [&] {
             QWidget* c = canvas();
             for (int k = 1; k <= 4; ++k) QTest::mouseMove(c, drag_from + (drag_to - drag_from) * k / 4);
             QTest::mouseRelease(c, Qt::LeftButton, Qt::NoModifier, drag_to);
             return true;
           }},
          {"zoomed by the drag", [&] {
             if (tp::zoom_Xmin == before_drag) return false;
             dragged_from = tp::zoom_Xmin;
             dragged_to = tp::zoom_Xmax;
             keep_picture("drag_zoom");
             qt_input::action(qt_input::main_window(), "Exit")->trigger();
             return true;
           }},
          {"yes to the quit question", [] {
             return qt_input::click_modal_button("Yes");
           }},
      },
      qt_input::wind_down);
  EXPECT_EQ(tarquil::main_window::tarquil_main({"sic_zn.prf"}), 0);
  EXPECT_EQ(p.failure(), "");
  EXPECT_TRUE(arrows_hidden_at_start);
  EXPECT_TRUE(arrows_after_focus);
  EXPECT_FLOAT_EQ(focus_from, 35);
  EXPECT_FLOAT_EQ(focus_to, 45);
  // The window moves left and keeps its width.
  EXPECT_LT(moved_from, focus_from);
  EXPECT_NEAR(moved_to - moved_from, focus_to - focus_from, 1e-3);
  EXPECT_FLOAT_EQ(after_zoom_from, moved_from);
  EXPECT_FLOAT_EQ(after_zoom_to, moved_to);
  EXPECT_EQ(offset_title.toStdString(), " 1- sic_zn.prf");
  EXPECT_FLOAT_EQ(y_after_shift, y_before_shift);
  // Both axes named for the profile file read.
  EXPECT_EQ(legend_x, "2 Theta (deg.)");
  EXPECT_EQ(legend_y, "Intensity (arb. units)");
  EXPECT_TRUE(graduations_follow);
  EXPECT_FLOAT_EQ(dragged_from, drag_expected.first);
  EXPECT_FLOAT_EQ(dragged_to, drag_expected.second);
  ::unsetenv("TARQUIL");
}
