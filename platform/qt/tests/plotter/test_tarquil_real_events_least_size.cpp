// tarquil run in this process on the Qt backend on a screen of 800 x 600
// pixels, the engine's profile file of the bundled example opened and
// plotted by clicks, then its window dragged to the least size it takes and
// looked at: every menu of its menu bar and every button of its tool bar
// in sight (the eleven menus do not fit in one row of such a screen), the
// last menu, Help, opened by clicks there, and the plot's x-axis title
// clear of the tick labels above it.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/qt/tests/platform/least_size.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "platform/qt/tests/plotter/tarquil_open_play.h"
#include "plotter/tqr_main_window.h"
#include "tests/plotter/tarquil_real_events_setup.h"

namespace fs = std::filesystem;
using qt_input::player;

namespace {

// The bands of rows below the plot's frame (from `from` down) that hold
// ink, the background being the colour of the drawing's bottom left
// corner: the tick labels and the axis's title make two bands where they
// stand apart, one where they run over each other.
int ink_bands(const QImage& img, int from) {
  const QRgb ground = img.pixel(0, img.height() - 1);
  int bands = 0;
  bool inked = false;
  for (int y = std::max(0, from); y < img.height(); ++y) {
    bool ink = false;
    for (int x = 0; x < img.width() && !ink; ++x) ink = img.pixel(x, y) != ground;
    if (ink && !inked) ++bands;
    inked = ink;
  }
  return bands;
}

}  // namespace

TEST(TarquilLeastSize, OnASmallScreenEveryMenuAndButtonShowsAndTheAxisTitleClearsTheTicks) {
  const fs::path dir = tarquil_example_session("tarquil_real_events_least_size");
  ASSERT_TRUE(fs::exists(dir / "sic_zn.prf"));
  ASSERT_LE(QGuiApplication::primaryScreen()->availableGeometry().width(), 800) << "the test needs a small screen";
  std::vector<std::string> faults;
  QSize least;
  int bands = -1;
  bool about = false;
  std::vector<player::step> steps = tarquil_open_play::open_profile_steps(dir / "sic_zn.prf");
  steps.insert(steps.end(), {
      {"the plot drawn, then the window dragged to its least size", [&] {
         if (!tarquil_open_play::plot_drawn()) return false;
         QMainWindow* m = qt_input::main_window();
         least = least_size::shrink(m);
         faults = least_size::faults(m, "tarquil at its least size");
         least_size::keep(m, "tarquil least");
         return true;
       }},
      {"the plot at that size looked at", [&] {
         // (the retained drawing is replayed at the window's size: what the
         // user sees is the grab)
         QWidget* canvas = qt_input::main_window()->findChild<QWidget*>("drawing");
         bands = ink_bands(canvas->grab().toImage(), static_cast<int>(0.85 * canvas->height()) + 2);
         return true;
       }},
      {"Help > About, by clicks on the menu bar", [] {
         return qt_input::choose_menu(qt_input::main_window(), {"Help", "About"});
       }},
      {"the about box, closed", [&] {
         QWidget* box = qt_input::modal();
         if (!box) return false;
         about = true;
         return qt_input::click_modal_button("OK") || qt_input::click_modal_button("Close");
       }},
      {"Exit", [] {
         if (qt_input::modal()) return false;
         qt_input::action(qt_input::main_window(), "Exit")->trigger();
         return true;
       }},
      {"yes to the quit question", [] { return qt_input::click_modal_button("Yes"); }},
  });
  player p(std::move(steps), qt_input::wind_down);
  EXPECT_EQ(tarquil::main_window::tarquil_main({}), 0);
  EXPECT_EQ(p.failure(), "");
  EXPECT_TRUE(faults.empty()) << least_size::lines(faults);
  EXPECT_LT(least.width(), 800) << "the least window should be narrower than the screen";
  EXPECT_TRUE(about) << "Help > About showed no box";
  EXPECT_GE(bands, 2) << "the x axis's title runs over the tick labels";
  ::unsetenv("TARQUIL");
}
