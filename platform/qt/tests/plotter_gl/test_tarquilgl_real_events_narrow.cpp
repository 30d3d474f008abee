// tarquilgl run in this process on the Qt backend on the bundled example's
// pattern, its main window made narrow (420 pixels) and the pointer moved
// over the plot, so that the status bar's fields hold the message and the
// pointer's coordinates, together wider than the bar: the fields stay side
// by side (the short ones whole, a long one cut at its own edge) instead of
// being drawn over one another, and every menu of the menu bar stays
// reachable, the ones past the bar's right edge through its overflow button.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <chrono>
#include <memory>

#include "platform/kit/kit.h"
#include "plotter_gl/tarquilgl_main.h"
#include "plotter_gl/tqn_param_global.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "tests/platform/real_session.h"
#include "platform/qt/tests/plotter_gl/tarquilgl_play.h"

using qt_input::player;

namespace {

struct field {
  QRect at;
  int text;  // the width its text needs
  QString shown;
};

}  // namespace

TEST(TarquilglRealEvents, ANarrowWindowKeepsItsStatusFieldsApartAndItsMenusReachable) {
  real_session session("tarquilgl_real_events_narrow", {"TESSIVAL", "TARQUIL"});
  const auto data = tarquilgl_play::example_pattern(session.dir());
  std::vector<field> fields;
  int bar_width = 0;
  QStringList unreachable;
  std::vector<player::step> steps{
      tarquilgl_play::started(),
      tarquilgl_play::open_pattern("the pattern", data, 1),
      {"the window made narrow", [] {
         if (qt_input::modal()) return false;
         QMainWindow* m = qt_input::main_window();
         m->resize(420, m->height());
         return true;
       }},
      {"the pointer over the plot", [] {
         QMainWindow* m = qt_input::main_window();
         QWidget* d = m->findChild<QWidget*>("drawing");
         if (!d || m->width() != 420) return false;
         QTest::mouseMove(d, d->rect().center());
         QTest::mouseMove(d, d->rect().center() + QPoint(5, 5));
         return true;
       }},
      // The fields once the coordinates are shown and the bar laid out again
      // (read at the next look after the coordinates came).
      {"the status bar's fields", [&, looks = 0]() mutable {
         QMainWindow* m = qt_input::main_window();
         QStatusBar* bar = m->statusBar();
         bool coordinates = false;
         fields.clear();
         for (QLabel* l : bar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
           if (!l->isVisible()) continue;
           if (l->text().contains("X=")) coordinates = true;
           fields.push_back({l->geometry(), l->fontMetrics().horizontalAdvance(l->text()), l->text()});
         }
         if (!coordinates || ++looks < 2) return false;
         bar_width = bar->width();
         QMenuBar* menus = m->menuBar();
         const auto* more = menus->findChild<QToolButton*>("qt_menubar_ext_button");
         const bool overflow = more && more->isVisible() && more->geometry().right() < menus->width();
         for (QAction* a : menus->actions()) {
           const QRect r = menus->actionGeometry(a);
           if (!a->isVisible() || a->isSeparator()) continue;
           const bool inside = !r.isEmpty() && r.right() < (overflow ? more->geometry().left() : menus->width());
           if (!inside && !overflow) unreachable << a->text();
         }
         return true;
       }},
  };
  for (auto& s : tarquilgl_play::exit_steps()) steps.push_back(std::move(s));
  player p(std::move(steps), qt_input::wind_down);
  EXPECT_EQ(tarquilgl::tarquilgl_main::tarquilgl_main({}), 0);
  EXPECT_EQ(p.failure(), "");
  ASSERT_GE(fields.size(), 3u);
  std::sort(fields.begin(), fields.end(), [](const field& a, const field& b) { return a.at.left() < b.at.left(); });
  int texts = 0;
  for (const field& f : fields) texts += f.text;
  EXPECT_GT(texts, bar_width) << "the fields' texts should together be wider than the bar";
  for (size_t i = 0; i < fields.size(); ++i) {
    const field& f = fields[i];
    EXPECT_LE(f.at.right(), bar_width) << "'" << f.shown.toStdString() << "' passes the bar's edge";
    if (i + 1 < fields.size()) {
      EXPECT_LT(f.at.right(), fields[i + 1].at.left())
          << "'" << f.shown.toStdString() << "' runs under '" << fields[i + 1].shown.toStdString() << "'";
    }
    // The coordinates and the plot's mode are short: they stay readable.
    if (f.text < 100 && !f.shown.trimmed().isEmpty()) {
      EXPECT_GE(f.at.width(), f.text) << "'" << f.shown.toStdString() << "' is cut";
    }
  }
  EXPECT_TRUE(unreachable.isEmpty()) << unreachable.join(", ").toStdString();
}
