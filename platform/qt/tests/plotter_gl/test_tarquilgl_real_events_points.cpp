// tarquilgl run in this process on the Qt backend on the bundled example's
// pattern, opened from the File menu; the peak and background tools of the
// Calculations menu chosen by clicks: the peak mode enabled, the automatic
// peak search's conditions read as they open and typed (a higher threshold,
// another background threshold, the Cu doublets), OK; the peaks found saved
// in the free format through the file dialog and read back from the file;
// the background mode enabled, its conditions showing the background
// threshold typed in the peak search's, the points found saved and read
// back; a second search cancelled, the points kept.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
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

QString text_of(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().trimmed();
  if (auto* e = w ? w->findChild<QLineEdit*>() : nullptr) return e->text().trimmed();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->isChecked() ? "on" : "off";
  return "<none>";
}

QWidget* in_dialog(int dialog, int field) {
  QWidget* d = qt_input::dialog(dialog);
  return d && d->isVisible() ? d->findChild<QWidget*>(QString::number(field)) : nullptr;
}

// The numbers of the lines of a file after its first `skip` ones that hold
// `count` numbers each.
std::vector<std::vector<float>> rows_of(const fs::path& file, int count) {
  std::vector<std::vector<float>> rows;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    std::vector<float> v(static_cast<std::size_t>(count));
    bool ok = true;
    for (float& x : v) ok = ok && static_cast<bool>(s >> x);
    std::string rest;
    if (ok && !(s >> rest)) rows.push_back(v);
  }
  return rows;
}

}  // namespace

TEST(TarquilglRealEvents, PeakAndBackgroundSearchesFromTheirDialogsSavedAndReadBack) {
  real_session session("tarquilgl_real_events_points", {"TESSIVAL", "TARQUIL"});
  const fs::path data = tarquilgl_play::example_pattern(session.dir());
  const fs::path peaks_file = session.dir() / "peaks.aps", background_file = session.dir() / "sic_zn_bgr.xy";
  std::map<std::string, QString> peak_dialog, background_dialog;
  QString peak_title, background_title;
  std::vector<pg::peak_point> peaks;
  std::vector<pg::xy_point> background;
  int peak_type_after = 0, back_count_after_cancel = -1;
  auto menu = [](QStringList path) {
    return [path] { return !qt_input::modal() && qt_input::choose_menu(qt_input::main_window(), path); };
  };
  // A message box after a save (its name told): OK; a file dialog: the name.
  auto save_answered = [](fs::path file) {
    return [file] {
      QWidget* m = qt_input::modal();
      if (!m) return fs::exists(file);
      if (m->inherits("QFileDialog")) return qt_input::choose_file(file.string().c_str()), false;
      if (auto* box = qobject_cast<QMessageBox*>(m)) qt_input::click(box->buttons().value(0));
      return false;
    };
  };
  std::vector<player::step> steps{
      tarquilgl_play::started(),
      tarquilgl_play::open_pattern("the pattern", data, 1),
      {"Peak detection enabled", menu({"Calculations", "Peak detection", "Enable"})},
      {"Auto detection", menu({"Calculations", "Peak detection", "Auto detection"})},
      {"the conditions read, typed, Cu doublets, OK", [&] {
         if (!in_dialog(148, 1356)) return false;
         peak_title = qt_input::dialog(148)->window()->windowTitle();
         for (int f : {1356, 1357, 1358, 1359, 1020, 1021, 1022, 1023})
           peak_dialog[std::to_string(f)] = text_of(in_dialog(148, f));
         qt_input::type(in_dialog(148, 1356), "0.2");
         qt_input::type(in_dialog(148, 1358), "0.07");
         qt_input::click(in_dialog(148, 1021));
         qt_input::click(in_dialog(148, 1));
         return true;
       }},
      {"the peaks found, Save peaks in the free format", [&] {
         if (qt_input::modal() || pg::peak_count == 0) return false;
         peaks.assign(pg::peak_points.begin(), pg::peak_points.begin() + pg::peak_count);
         peak_type_after = pg::peak_search_type;
         return qt_input::choose_menu(qt_input::main_window(), {"Calculations", "Peak detection", "Save peaks", "Free format"});
       }},
      {"the peaks' file named", save_answered(peaks_file)},
      {"Peak detection disabled", menu({"Calculations", "Peak detection", "Disabled"})},
      {"Background enabled", menu({"Calculations", "Background", "Enable"})},
      {"Background auto detection", menu({"Calculations", "Background", "Auto detection"})},
      {"the background conditions read, OK", [&] {
         if (!in_dialog(149, 1358)) return false;
         background_title = qt_input::dialog(149)->window()->windowTitle();
         for (int f : {1358, 1359}) background_dialog[std::to_string(f)] = text_of(in_dialog(149, f));
         qt_input::click(in_dialog(149, 1));
         return true;
       }},
      {"the points found, Save background", [&] {
         if (qt_input::modal() || pg::back_count == 0) return false;
         background.assign(pg::back_points.begin(), pg::back_points.begin() + pg::back_count);
         return qt_input::choose_menu(qt_input::main_window(), {"Calculations", "Background", "Save background"});
       }},
      {"the background's file named", save_answered(background_file)},
      {"Background auto detection again", menu({"Calculations", "Background", "Auto detection"})},
      {"a threshold typed, Cancel", [&] {
         if (!in_dialog(149, 1358)) return false;
         qt_input::type(in_dialog(149, 1358), "0.5");
         qt_input::click(in_dialog(149, 2));
         return true;
       }},
      {"nothing changed", [&] {
         if (qt_input::modal() || qt_input::dialog(149)) return false;
         back_count_after_cancel = pg::back_count;
         return true;
       }},
  };
  for (auto& s : tarquilgl_play::exit_steps()) steps.push_back(std::move(s));
  player p(std::move(steps), qt_input::wind_down);
  EXPECT_EQ(tarquilgl::tarquilgl_main::tarquilgl_main({}), 0);
  ASSERT_EQ(p.failure(), "");
  EXPECT_EQ(peak_title.toStdString(), "Peaks detection condition");
  const std::map<std::string, QString> first_open{{"1356", "0.0200"}, {"1357", "2.0000"}, {"1358", "0.0500"},
                                                  {"1359", "3"},      {"1020", "on"},     {"1021", "off"},
                                                  {"1022", "off"},    {"1023", "off"}};
  for (const auto& [f, v] : first_open) EXPECT_EQ(peak_dialog[f].toStdString(), v.toStdString()) << f;
  EXPECT_EQ(peak_type_after, 2);
  EXPECT_EQ(background_title.toStdString(), "Background detect condition");
  EXPECT_EQ(background_dialog["1358"].toStdString(), "0.0700");
  EXPECT_EQ(background_dialog["1359"].toStdString(), "3");
  // The files hold the points found, in order.
  const auto peak_rows = rows_of(peaks_file, 3);
  ASSERT_EQ(peak_rows.size(), peaks.size());
  ASSERT_FALSE(peaks.empty());
  for (std::size_t i = 0; i < peaks.size(); ++i) {
    EXPECT_NEAR(peak_rows[i][0], peaks[i].x, 1e-4f) << i;
    EXPECT_NEAR(peak_rows[i][1], peaks[i].intensity, 1e-3f) << i;
  }
  const auto back_rows = rows_of(background_file, 2);
  ASSERT_EQ(back_rows.size(), background.size());
  ASSERT_FALSE(background.empty());
  for (std::size_t i = 0; i < background.size(); ++i) {
    EXPECT_NEAR(back_rows[i][0], background[i].x, 1e-4f) << i;
    EXPECT_NEAR(back_rows[i][1], background[i].y, 1e-3f) << i;
    if (i > 0) {
      EXPECT_LT(background[i - 1].x, background[i].x) << i;
    }
  }
  EXPECT_EQ(back_count_after_cancel, static_cast<int>(background.size()));
}
