// The play of one of tarquil's dialogs, run in the test's own process on
// the Qt backend on the engine's profile file of the bundled example (or on
// its measured pattern) and driven as a user drives it: the command chosen
// from the menu bar with clicks, the steps of the case played in the dialogs
// that open, what the plotter then holds read once they have gone, and the
// program left by its Exit command. The cases are tables of the test files.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "plotter/tqr_def.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_plot.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "platform/qt/tests/plotter/tarquil_open_play.h"
#include "tests/plotter/tarquil_real_events_setup.h"

namespace tarquil_dialog_play {

namespace fs = std::filesystem;
namespace tp = tarquil::tarquil_params;
using qt_input::player;

using seen_t = std::map<std::string, std::string>;

// The item k of a dialog as a user sees it: a field's text, a box's tick,
// a label's or a scroll bar's value.
inline std::string shown(QWidget* d, int k) {
  QWidget* w = d ? d->findChild<QWidget*>(QString("item%1").arg(k)) : nullptr;
  if (!w) return "<none>";
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().trimmed().toStdString();
  if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) return s->text().trimmed().toStdString();
  if (auto* c = qobject_cast<QAbstractButton*>(w); c && c->isCheckable()) return c->isChecked() ? "ticked" : "clear";
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text().trimmed().toStdString();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title().trimmed().toStdString();
  if (auto* b = qobject_cast<QScrollBar*>(w)) return std::to_string(b->value());
  return "<?>";
}

// The texts of the labels of a window (a message box), joined.
inline std::string box_text(QWidget* m) {
  std::string t;
  for (QLabel* l : m->findChildren<QLabel*>())
    if (!l->text().isEmpty()) t += l->text().toStdString();
  return QString::fromStdString(t).simplified().toStdString();
}

inline QWidget* item(QWidget* d, int k) { return d ? d->findChild<QWidget*>(QString("item%1").arg(k)) : nullptr; }

inline std::string num(double v) {
  std::ostringstream o;
  o << v;
  return o.str();
}

// The message box of a fit run on top: its text added to seen[key], then
// "No" to the question whether to go on with more cycles, else OK.
inline void answer_run_box(QWidget* m, seen_t& s, const std::string& key) {
  s[key] += "[" + box_text(m) + "]";
  for (const char* b : {"&No", "No", "OK"})
    if (qt_input::button(m, b)) {
      qt_input::click_modal_button(b);
      return;
    }
}

// The point of the plot at data coordinates x, y, in the canvas's pixels.
inline QPoint pixel_of(float x, float y) {
  int px = 0, py = 0;
  tarquil::tqr_plot::get_coord_pixel(x, y, px, py);
  return {px, py};
}

// What a case does in its dialog once it is shown, and what it reads after.
struct dialog_case {
  const char* name;
  QStringList menu;
  const char* title;  // the dialog's title, blanks trimmed
  // Steps in the dialog; they write what they read into seen.
  std::function<std::vector<player::step>(seen_t&)> steps;
  // What the plotter holds once the dialog has gone.
  std::function<void(seen_t&)> after;
  seen_t expected;
  // Opened on the measured pattern (read through the format list and the
  // file dialog) rather than on the refinement's profile file.
  bool on_pattern = false;
  // Started with nothing loaded (the commands that need no data).
  bool on_nothing = false;
};

inline void PrintTo(const dialog_case& c, std::ostream* os) { *os << c.name; }

// Steps that type text into field k of the dialog titled t and press a
// button (or Enter when button is null), after reading items into seen.
inline std::vector<player::step> type_and_press(seen_t& seen, QString t, std::vector<int> read, int k, QString text,
                                         const char* button) {
  return {{"the dialog's opening values, typing", [&seen, t, read, k, text, button] {
             QWidget* d = qt_input::modal_titled(t);
             if (!d || !item(d, k)) return false;
             for (int r : read) seen["open" + std::to_string(r)] = shown(d, r);
             qt_input::type(item(d, k), text);
             if (button) qt_input::click(qt_input::button(d, button));
             else QTest::keyClick(item(d, k), Qt::Key_Return);
             return true;
           }}};
}

// A step that clicks item k of the dialog titled t after reading the items
// named into seen (as "open<k>"), then, when `then` is set, reads item k
// again (as "clicked<k>") and presses that button.
inline player::step click_item(seen_t& seen, QString t, std::vector<int> read, int k, const char* then = nullptr) {
  return {"a click on an item", [&seen, t, read, k, then] {
            QWidget* d = qt_input::modal_titled(t);
            if (!d || !item(d, k)) return false;
            for (int r : read) seen["open" + std::to_string(r)] = shown(d, r);
            qt_input::click(item(d, k));
            seen["clicked" + std::to_string(k)] = shown(d, k);
            if (then) qt_input::click(qt_input::button(d, then));
            return true;
          }};
}

// The dialog of each plotted curve answered in turn (their titles kept in
// seen as "titles"): text typed into field k, or item click clicked, then OK.
// The step ends once every plotted curve's dialog has been answered (the
// program may handle events between two of them, no dialog then shown).
inline player::step each_curve(seen_t& seen, int k, QString text, int click) {
  return {"the dialog of each curve", [&seen, k, text, click, answered = 0]() mutable {
            QWidget* d = qt_input::modal();
            if (!d) {
              int plotted = 0;
              for (int i = 1; i <= tp::Npat + tp::sup; ++i) plotted += tp::trace_pattern(i) ? 1 : 0;
              return answered > 0 && answered >= plotted;
            }
            if (!item(d, 1)) return false;
            ++answered;
            if (seen["titles"].empty()) seen["open1"] = shown(d, 1), seen["open2"] = shown(d, 2);
            seen["titles"] += "[" + d->windowTitle().toStdString() + "]";
            if (k) qt_input::type(item(d, k), text);
            if (click) qt_input::click(item(d, click));
            qt_input::click(qt_input::button(d, "OK"));
            return false;
          }};
}

// The thresholds dialog of the automatic peak search: a high threshold
// typed, OK (so that the measured pattern gives a few strong peaks).
inline player::step peak_search_thresholds() {
  return {"a high threshold, OK", [] {
            QWidget* d = qt_input::modal();
            if (!d || !item(d, 14) || !item(d, 2)) return false;
            qt_input::type(item(d, 2), "0.3");
            qt_input::click(qt_input::button(d, "OK"));
            return true;
          }};
}

// The steps of a file opened from the File menu: the command, the format
// of entry k of the format list and OK, the file named in the file dialog.
inline void add_open_steps(std::vector<player::step>& steps, QString command, QString formats, int k, fs::path file) {
  for (player::step& s : tarquil_open_play::open_steps(command, formats, k, file)) steps.push_back(std::move(s));
}

// The case played: tarquil started (on the profile file, or empty and the
// pattern opened from the File menu), the case's steps, its reading, Exit.
inline void play(const dialog_case& c) {
  const std::string here = platform::os::current_directory();
  const fs::path dir = tarquil_example_session((std::string("tarquil_dialogs_") + c.name).c_str());
  ASSERT_TRUE(fs::exists(dir / "sic_zn.prf"));
  seen_t seen;
  std::vector<player::step> steps;
  if (c.on_pattern) {
    add_open_steps(steps, "Open pattern file", "Format of the data file", 3, dir / "sic_zn.dat");
  }
  steps.insert(steps.end(), {
      {"the pattern drawn, the commands enabled", [&c] {
         QMainWindow* m = qt_input::main_window();
         if (c.on_nothing) return m && !qt_input::modal();
         if (!m || qt_input::modal() || tp::nombre_de_points(1) == 0 || tp::reading_data_box != 0) return false;
         QAction* a = qt_input::action(m, "Zoom");
         return a && a->isEnabled();
       }},
      {"the menu command", [&] { return qt_input::choose_menu(qt_input::main_window(), c.menu); }},
  });
  // With TARQUIL_SHOTS naming a folder, each window a step of the case
  // meets on top and the main window after the case are saved there as
  // pictures (to look at what the user sees).
  const char* shots = std::getenv("TARQUIL_SHOTS");
  int shot = 0;
  auto picture = [&](QWidget* w, const std::string& what) {
    if (shots && w) w->grab().save(QString::fromStdString(std::string(shots) + "/" + c.name + "_" +
                                                          std::to_string(++shot) + "_" + what + ".png"));
  };
  for (auto& s : c.steps(seen))
    steps.push_back({s.name, [&picture, run = std::move(s.run), last = QPointer<QWidget>()]() mutable {
                       if (QWidget* m = qt_input::modal(); m && m != last && m->isVisible()) {
                         last = m;
                         picture(m, "dialog");
                       }
                       return run();
                     }});
  steps.push_back({"the dialog gone", [&] {
                     if (qt_input::modal() || QApplication::activePopupWidget()) return false;
                     picture(qt_input::main_window(), "after");
                     c.after(seen);
                     qt_input::action(qt_input::main_window(), "Exit")->trigger();
                     return true;
                   }});
  steps.push_back({"yes to the quit question", [] { return qt_input::click_modal_button("Yes"); }});
  // The program ends there: its main window does not come back (as it did
  // when a file opened during the play had cleared how the program started).
  steps.push_back({"the program left", [] { return !qt_input::main_window(); }});
  // The window on top when a step waited in vain, named in the failure.
  std::string on_top;
  player p(std::move(steps), [&] {
    if (on_top.empty()) {
      on_top = qt_input::modal() ? "\"" + qt_input::modal()->windowTitle().toStdString() + "\"" : "none";
      // What the window on top says.
      if (QWidget* m = qt_input::modal())
        for (QLabel* l : m->findChildren<QLabel*>())
          if (!l->text().isEmpty()) on_top += " {" + l->text().toStdString() + "}";
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible()) on_top += " [" + top->windowTitle().toStdString() + "]";
    }
    qt_input::wind_down();
  });
  const std::vector<std::string> arguments =
      c.on_pattern || c.on_nothing ? std::vector<std::string>{} : std::vector<std::string>{"sic_zn.prf"};
  EXPECT_EQ(tarquil::main_window::tarquil_main(arguments), 0);
  EXPECT_EQ(p.failure(), "") << "on top: " << on_top;
  for (const auto& [k, v] : c.expected) EXPECT_EQ(seen[k], v) << k;
  // Everything read, to tell a failure's surroundings.
  if (::testing::Test::HasFailure())
    for (const auto& [k, v] : seen) std::cerr << "  seen " << k << ": \"" << v << "\"\n";
  ::unsetenv("TARQUIL");
  platform::os::set_current_directory(here);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace tarquil_dialog_play
