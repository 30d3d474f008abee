// tarquilgl run in this process on the Qt backend on the bundled example's
// pattern, opened from the File menu, its x space changed from the X space
// menu by clicks: to d-spacing, which opens the wavelength grid (the pattern
// has none); a wavelength typed, "Set all" clicked and OK; then to Q, then
// back to 2theta. Each step's abscissae are read against the conversion's
// formula, and the round trip against the pattern as it was read.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "plotter_gl/tarquilgl_main.h"
#include "plotter_gl/tqn_param_global.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "tests/platform/real_session.h"
#include "platform/qt/tests/plotter_gl/tarquilgl_play.h"

namespace fs = std::filesystem;
namespace pg = tarquilgl::tqn_param_global;
using qt_input::player;

namespace {

// The first profile's first two and last two abscissae (a conversion that
// reverses the points sends the one sample onto the other, backwards).
std::vector<float> some_x() {
  const int n = pg::ProfileBas(1).npts;
  std::vector<float> v;
  if (n >= 4)
    for (int i : {1, 2, n - 1, n}) v.push_back(pg::ProfileBas(1).x(i));
  return v;
}

QString cell(QTableWidget* g, int row, int col) {
  QTableWidgetItem* c = g ? g->item(row, col) : nullptr;
  return c ? c->text().trimmed() : QString("<none>");
}

}  // namespace

TEST(TarquilglRealEvents, XSpaceToDThroughTheWavelengthGridToQAndBack) {
  real_session session("tarquilgl_real_events_xspace", {"TESSIVAL", "TARQUIL"});
  const fs::path data = tarquilgl_play::example_pattern(session.dir());
  std::vector<float> x_read, x_d, x_q, x_back;
  QString title, label, file_cell, lambda_cell, lambda_set, d_title, q_title, back_title;
  int n_read = 0, n_back = 0;
  float lambda_after = 0;
  auto menu = [](const char* item) {
    return [item] { return !qt_input::modal() && qt_input::choose_menu(qt_input::main_window(), {"X space", item}); };
  };
  std::vector<player::step> steps{
      tarquilgl_play::started(),
      tarquilgl_play::open_pattern("the pattern", data, 1),
      {"d-space from the menu", [&] {
         if (qt_input::modal() || pg::NumProfiles < 1) return false;
         x_read = some_x();
         n_read = pg::ProfileBas(1).npts;
         return qt_input::choose_menu(qt_input::main_window(), {"X space", "d-space"});
       }},
      {"the wavelength grid: 1.5406 set to all, OK", [&] {
         QWidget* d = qt_input::dialog(129);
         auto* grid = d ? d->findChild<QTableWidget*>("1305") : nullptr;
         QWidget* field = d ? d->findChild<QWidget*>("1327") : nullptr;
         if (!grid || !field || !d->isVisible()) return false;
         title = d->window()->windowTitle();
         if (auto* l = d->findChild<QLabel*>("1329")) label = l->text();
         file_cell = cell(grid, 0, 0);
         lambda_cell = cell(grid, 0, 1);
         qt_input::type(field, "1.5406");
         qt_input::click(d->findChild<QWidget*>("1328"));
         return true;
       }},
      {"the wavelength set in the grid, OK", [&] {
         QWidget* d = qt_input::dialog(129);
         auto* grid = d ? d->findChild<QTableWidget*>("1305") : nullptr;
         if (!grid || cell(grid, 0, 1).toDouble() == 0.0) return false;
         lambda_set = cell(grid, 0, 1);
         qt_input::click(d->findChild<QWidget*>("1"));
         return true;
       }},
      {"converted to d, Q-space from the menu", [&] {
         // The space and its axis title are set one after the other (the
         // menu's marks between them): both awaited.
         if (qt_input::modal() || qt_input::dialog(129) || pg::xspace != "d-space" ||
             pg::xaxis_title.find("d-spacing") == std::string::npos)
           return false;
         x_d = some_x();
         lambda_after = pg::ProfileBas(1).lambda1;
         d_title = QString::fromStdString(pg::xaxis_title);
         return menu("Q-space")();
       }},
      {"converted to Q, 2theta from the menu", [&] {
         if (qt_input::modal() || pg::xspace != "q-space" || pg::xaxis_title.find('Q') == std::string::npos)
           return false;
         x_q = some_x();
         q_title = QString::fromStdString(pg::xaxis_title);
         return menu("2theta")();
       }},
      {"back in 2theta", [&] {
         if (qt_input::modal() || pg::xspace != "2theta" || pg::xaxis_title != "2theta") return false;
         x_back = some_x();
         n_back = pg::ProfileBas(1).npts;
         back_title = QString::fromStdString(pg::xaxis_title);
         return true;
       }},
  };
  for (auto& s : tarquilgl_play::exit_steps()) steps.push_back(std::move(s));
  player p(std::move(steps), qt_input::wind_down);
  EXPECT_EQ(tarquilgl::tarquilgl_main::tarquilgl_main({}), 0);
  ASSERT_EQ(p.failure(), "");
  EXPECT_EQ(title.toStdString(), "Convert Xspace");
  EXPECT_EQ(label.toStdString(), "Set wavelength");
  EXPECT_NE(file_cell.indexOf("sic_zn"), -1) << file_cell.toStdString();
  EXPECT_EQ(lambda_cell.toDouble(), 0.0) << lambda_cell.toStdString();
  EXPECT_NEAR(lambda_set.toDouble(), 1.5406, 1e-4) << lambda_set.toStdString();
  EXPECT_NEAR(lambda_after, 1.5406f, 1e-5f);
  // d increases as 2theta does (the points reversed), d = lambda / 2 sin(theta).
  ASSERT_EQ(x_read.size(), 4u);
  ASSERT_EQ(x_d.size(), x_read.size());
  ASSERT_EQ(x_q.size(), x_read.size());
  ASSERT_EQ(x_back.size(), x_read.size());
  const std::size_t n = x_read.size();
  for (std::size_t i = 0; i < n; ++i) {
    const float tt = x_read[n - 1 - i];
    const double d = 1.5406 / (2 * std::sin(tt * M_PI / 360));
    EXPECT_NEAR(x_d[i], d, 1e-4 * d) << i;
  }
  for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(x_q[i], 2 * M_PI / x_d[n - 1 - i], 1e-4 * x_q[i]) << i;
  EXPECT_EQ(n_back, n_read);
  for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(x_back[i], x_read[i], 2e-3f) << i;
  EXPECT_NE(d_title.indexOf("d-spacing"), -1) << d_title.toStdString();
  EXPECT_NE(q_title.indexOf("Q"), -1) << q_title.toStdString();
  EXPECT_EQ(back_title.toStdString(), "2theta");
}
