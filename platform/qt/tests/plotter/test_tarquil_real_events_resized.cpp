// tarquil run in this process on the Qt backend and driven by real mouse
// clicks: the engine's profile file of the bundled example opened and
// plotted, then the window widened by a quarter. The wider plot keeps the
// observed points over the pattern's range (their markers are placed on the
// pixels of the plot as drawn), and a zoom drawn with two clicks reads the
// angles under the clicks on the window's new size. Narrowed then, the
// status bar's parts take the new width at once, side by side.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QStatusBar>
#include <algorithm>
#include <vector>
#include <filesystem>

#include "platform/os/os.h"
#include "platform/qt/qt_replay.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_plot.h"
#include "test_temp.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "platform/qt/tests/plotter/tarquil_open_play.h"
#include "tests/plotter/tarquil_real_events_setup.h"

namespace fs = std::filesystem;
namespace pl = tarquil::tqr_plot;
using qt_input::player;

namespace {

// Red pixels of the observed points (the legend's red name lies above the
// rows counted) in a rectangle of the image.
int red_pixels(const QImage& img, int x1, int x2, int y1, int y2) {
  int n = 0;
  for (int y = std::max(0, y1); y < std::min(img.height(), y2); ++y)
    for (int x = std::max(0, x1); x < std::min(img.width(), x2); ++x) {
      const QRgb c = img.pixel(x, y);
      if (qRed(c) > 200 && qGreen(c) < 90 && qBlue(c) < 90) ++n;
    }
  return n;
}

// The shown parts of a window's status bar: where each is and the width of
// its text.
std::vector<std::pair<QRect, int>> status_parts(QMainWindow* m) {
  std::vector<std::pair<QRect, int>> out;
  for (QLabel* l : m->statusBar()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
    if (l->isVisible()) out.emplace_back(l->geometry(), l->fontMetrics().horizontalAdvance(l->text()));
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first.left() < b.first.left(); });
  return out;
}

}  // namespace

TEST(TarquilRealEvents, WindowWidenedAfterThePlotKeepsThePointsAndTheMouseOnThePattern) {
  const fs::path dir = tarquil_example_session("tarquil_real_events_resized");
  ASSERT_TRUE(fs::exists(dir / "sic_zn.prf"));

  float zoom_from = 0, zoom_to = 0;
  int drawn_w = 0, wider = 0, high_angle_red = -1, low_angle_red = -1;
  std::vector<std::pair<QRect, int>> parts;
  std::vector<player::step> steps = tarquil_open_play::open_profile_steps(dir / "sic_zn.prf");
  steps.insert(steps.end(), {
          {"the plot drawn, then the window widened", [&] {
             if (!tarquil_open_play::plot_drawn()) return false;
             QMainWindow* m = qt_input::main_window();
             drawn_w = pl::pixels_w;
             m->resize(m->width() * 5 / 4, m->height());
             return true;
           }},
          {"the points over the pattern's range on the wider plot", [&] {
             QWidget* canvas = qt_input::main_window()->findChild<QWidget*>("drawing");
             if (canvas->width() <= drawn_w) return false;
             wider = canvas->width();
             const QImage img = canvas->grab().toImage();
             // Pixels of the plot as drawn, and where they are on the wider window.
             auto at = [&](float x, float y) {
               int px = 0, py = 0;
               pl::get_coord_pixel(x, y, px, py);
               return QPoint(static_cast<int>(static_cast<long long>(px) * wider / drawn_w), py);
             };
             const QPoint top = at(88, 250), bottom = at(99, -50);
             high_angle_red = red_pixels(img, top.x(), bottom.x(), top.y(), bottom.y());
             const QPoint low_top = at(22, 250), low_bottom = at(33, -50);
             low_angle_red = red_pixels(img, low_top.x(), low_bottom.x(), low_top.y(), low_bottom.y());
             return true;
           }},
          {"zoom by two clicks on the wider plot", [&] {
             tarquil_open_play::zoom_by_two_clicks(33, 46, drawn_w, wider);
             return true;
           }},
          {"zoomed", [&] {
             if (!tarquil_open_play::zoom_read(zoom_from, zoom_to)) return false;
             qt_input::main_window()->resize(400, 300);
             return true;
           }},
          {"the status bar's parts on the narrow window", [&] {
             QMainWindow* m = qt_input::main_window();
             if (m->width() != 400) return false;
             QApplication::processEvents();
             parts = status_parts(m);
             qt_input::action(m, "Exit")->trigger();
             return true;
           }},
          {"yes to the quit question", [] {
             return qt_input::click_modal_button("Yes");
           }},
       });
  player p(std::move(steps), qt_input::wind_down);
  EXPECT_EQ(tarquil::main_window::tarquil_main({}), 0);
  EXPECT_EQ(p.failure(), "");
  EXPECT_GT(wider, drawn_w);
  // The points of both ends of the pattern are where its range is on the
  // wider window (drawn where they were on the narrower one, those of the
  // high angles would be missing there).
  EXPECT_GT(high_angle_red, 200);
  EXPECT_GT(low_angle_red, 200);
  // The clicks read as the angles under them on the wider window.
  EXPECT_NEAR(zoom_from, 33.0f, 0.25f);
  EXPECT_NEAR(zoom_to, 46.0f, 0.25f);
  // Narrowed, the status bar's parts (date, time and the others) sit side
  // by side, each as wide as its text at least: none is drawn over another.
  ASSERT_GE(parts.size(), 2u);
  for (size_t i = 0; i < parts.size(); ++i) {
    EXPECT_GE(parts[i].first.width(), parts[i].second) << "part " << i << " at " << parts[i].first.left() << " width " << parts[i].first.width();
    if (i > 0) {
      EXPECT_GE(parts[i].first.left(), parts[i - 1].first.right())
          << "part " << i << " at " << parts[i].first.left() << " width " << parts[i].first.width();
    }
  }
  ::unsetenv("TARQUIL");
}
