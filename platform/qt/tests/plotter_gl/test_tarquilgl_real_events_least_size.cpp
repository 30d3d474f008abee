// tarquilgl run in this process on the Qt backend on two patterns of the
// bundled example, opened from the File menu, its window then dragged to
// its least size (no menu or button hidden there): every menu command that shows
// a window or a box chosen by clicks, and each window it shows (the boxes
// that follow it too) dragged to the least size it takes, then made large,
// and looked at: no label, button, field or list cuts its text, nothing lies
// over anything else, the scroll bars have room (the file choosers' lists
// too), and a grid of a dialog laid out in one column keeps every column in
// sight. Each is then left by its Cancel (else Close, No, OK), as a user who
// only looks does.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QHeaderView>
#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <memory>
#include <set>

#include "plotter_gl/tarquilgl_main.h"
#include "plotter_gl/tqn_param_global.h"
#include "platform/qt/tests/platform/least_size.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "platform/qt/tests/plotter_gl/tarquilgl_play.h"
#include "tests/platform/real_session.h"

namespace fs = std::filesystem;
namespace pg = tarquilgl::tqn_param_global;
using qt_input::player;

namespace {

// The windows shown now besides the main window and the menus.
std::set<QWidget*> shown_windows() {
  std::set<QWidget*> out;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && top != qt_input::main_window() && !qobject_cast<QMenu*>(top) &&
        top->windowType() != Qt::ToolTip && top->windowType() != Qt::Popup)
      out.insert(top);
  return out;
}

// What a window is called in a fault: its title, else its class.
std::string called(QWidget* w) {
  const QString t = w->windowTitle().trimmed();
  return t.isEmpty() ? std::string(w->metaObject()->className()) : t.toStdString();
}

// The window left as a user who only looks leaves it.
void leave(QWidget* w) {
  for (const char* t : {"Cancel", "Close", "No", "OK"})
    if (QAbstractButton* b = qt_input::button(w, t); b && b->isEnabled()) {
      qt_input::click(b);
      return;
    }
  w->close();
}

// A grid of a dialog laid out in one column (whose width follows the
// window's) that hides columns behind a sideways scroll: the window could
// have kept them in sight.
std::vector<std::string> columns_hidden(QWidget* top, const std::string& name) {
  std::vector<std::string> out;
  for (QTableWidget* t : top->findChildren<QTableWidget*>())
    if (t->isVisible() && t->property("kit_column_field").toBool() &&
        t->horizontalHeader()->length() > t->viewport()->width())
      out.push_back(name + ": grid " + least_size::name_of(t) + " shows " + std::to_string(t->viewport()->width()) +
                    " of its columns' " + std::to_string(t->horizontalHeader()->length()) + " px");
  return out;
}

}  // namespace

TEST(TarquilglLeastSize, EveryWindowOfTheMenusAtItsLeastAndLargeSizeShowsItsTextsWhole) {
  real_session session("tarquilgl_real_events_least_size", {"TESSIVAL", "TARQUIL"});
  const fs::path data = tarquilgl_play::example_pattern(session.dir());
  const fs::path second = session.dir() / "sic_zn_b.dat";
  fs::copy_file(data, second);
  std::vector<std::string> faults;
  std::set<std::string> looked;
  auto look = [&](QWidget* w, const std::string& name) {
    if (looked.count(name)) return;
    looked.insert(name);
    least_size::shrink(w);
    for (const std::string& f : least_size::faults(w, name + " at its least size")) faults.push_back(f);
    for (const std::string& f : columns_hidden(w, name + " at its least size")) faults.push_back(f);
    least_size::keep(w, "tarquilgl " + name + " least");
    w->resize(1200, 900);
    QCoreApplication::processEvents();
    for (const std::string& f : least_size::faults(w, name + " at 1200 x 900")) faults.push_back(f);
    least_size::keep(w, "tarquilgl " + name + " large");
  };
  // The commands, each by its menu path; what it shows is looked at.
  // (A path whose first word is "-" shows nothing: a mode switched on.)
  const std::vector<QStringList> commands{
      {"File", "Open pattern file (*.dat)"},
      {"File", "Open Rietveld/profile file (*.prf)"},
      {"File", "Open Buffer file (*.buf)"},
      {"File", "Open Raw Data file"},
      {"File", "Save Buffer file..."},
      {"File", "Quick View PRF"},
      {"File", "Save graphic into file..."},
      {"File", "Print..."},
      {"Profiles", "Offset/Align"},
      {"Profiles", "Shift"},
      {"Profiles", "Scaling X"},
      {"Profiles", "Scaling Y"},
      {"Profiles", "Normalize(Monitor)"},
      {"Profiles", "Show"},
      {"Profiles", "Sorting"},
      {"Profiles", "Delete"},
      {"Options", "Insert excluded regions"},
      {"Options", "Admin excluded regions"},
      {"Options", "Playing"},
      {"Options", "Preferences..."},
      {"X space", "Change wavelength"},
      {"Plot", "OpenGL 3D model"},
      {"Calculations", "Summation"},
      {"Calculations", "Average"},
      {"Calculations", "Difference"},
      {"Calculations", "Fourier filtering"},
      {"Calculations", "Polynomial filtering"},
      {"-", "Calculations", "Peak detection", "Enable"},
      {"Calculations", "Peak detection", "Auto detection"},
      {"Calculations", "Peak detection", "Save peaks", "Free format"},
      {"Calculations", "Peak detection", "Save peaks", "Vantrel04 format"},
      {"-", "Calculations", "Peak detection", "Disabled"},
      {"-", "Calculations", "Background", "Enable"},
      {"Calculations", "Background", "Auto detection"},
      {"Calculations", "Background", "Save background"},
      {"-", "Calculations", "Background", "Disabled"},
      {"Tools", "HKL Gen"},
      {"Help", "About"},
      {"File", "Exit"},
  };
  std::vector<player::step> steps{tarquilgl_play::started(), tarquilgl_play::open_pattern("the pattern", data, 1),
                                  tarquilgl_play::open_pattern("the second pattern", second, 2)};
  // The main window dragged to its least size first, so that the commands
  // below are chosen there: every menu of its bar in sight and reached by
  // clicks (Tools and Help among them), every button of its tool bar shown.
  steps.push_back({"the main window at its least size", [&] {
                     if (qt_input::modal()) return false;
                     QMainWindow* m = qt_input::main_window();
                     least_size::shrink(m);
                     for (const std::string& f : least_size::faults(m, "the main window at its least size"))
                       faults.push_back(f);
                     least_size::keep(m, "tarquilgl main least");
                     return true;
                   }});
  for (QStringList path : commands) {
    if (path.front() == "-") {
      path.pop_front();
      steps.push_back({path.join(" > ").toStdString(), [path] {
                         return !qt_input::modal() && qt_input::choose_menu(qt_input::main_window(), path);
                       }});
      continue;
    }
    auto before = std::make_shared<std::set<QWidget*>>();
    auto clock = std::make_shared<QElapsedTimer>();
    auto seen = std::make_shared<int>(0);
    const std::string what = path.join(" > ").toStdString();
    steps.push_back({what, [path, before, clock] {
                       if (qt_input::modal()) return false;
                       *before = shown_windows();
                       clock->start();
                       return qt_input::choose_menu(qt_input::main_window(), path);
                     }});
    // Each new window looked at and left, until none is shown for a second.
    steps.push_back({"what " + what + " shows", [&, what, before, clock, seen] {
                       QWidget* shown = nullptr;
                       for (QWidget* w : shown_windows())
                         if (!before->count(w)) shown = w;
                       if (QWidget* m = qt_input::modal(); m && m != qt_input::main_window()) shown = m;
                       if (!shown) return clock->elapsed() > 1000 && *seen > 0;
                       look(shown, what + ": " + called(shown));
                       ++*seen;
                       QPointer<QWidget> gone(shown);
                       leave(shown);
                       (void)QTest::qWaitFor([gone] { return !gone || !gone->isVisible(); }, 2000);
                       clock->start();
                       return false;
                     }});
  }
  for (auto& s : tarquilgl_play::exit_steps()) steps.push_back(std::move(s));
  player p(std::move(steps), qt_input::wind_down);
  tarquilgl::tarquilgl_main::tarquilgl_main({});
  EXPECT_EQ(p.failure(), "");
  std::string seen;
  for (const std::string& l : looked) seen += l + "\n";
  EXPECT_TRUE(faults.empty()) << least_size::lines(faults) << "looked at:\n" << seen;
}
