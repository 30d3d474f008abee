// tarquilgl's profile-fitting selection and its starting-values dialog, run
// in this process on the Qt backend and driven by real clicks and keys: a
// pattern made from a known model (three Gaussian peaks of known position,
// height and width on a sloping background) is opened from the File menu,
// the profile fitting enabled from the tool bar (Disabled and Clear all of
// the Calculations menu each forget a first end), and the window's two
// ends, each peak's top and a point at its half height clicked on the plot.
// Every refusal shows its message (OK before the ends, the right end left
// of the left one, OK before any peak, a top outside the window, a half
// height above the top). The dialog opened by the submenu's OK is read item
// by item (captions, kinds, values, enabled states, the grid's columns and
// rows), left by Return and by the Escape key with the selection kept,
// opened again with the last peak complete, edited (an emptied field, a
// word, a negative number, a grid cell, a tick) and closed by OK: the values
// shown are those the model puts under the mouse, the edits are not taken,
// the plot goes back to the single display with its selection emptied, and
// no file is written.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableWidget>
#include <QToolBar>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "crystlib/ftext.h"
#include "platform/kit/kit.h"
#include "plotter_gl/tarquilgl_main.h"
#include "plotter_gl/tqn_mouse.h"
#include "plotter_gl/tqn_param_global.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "tests/platform/real_session.h"
#include "platform/qt/tests/plotter_gl/tarquilgl_play.h"

namespace fs = std::filesystem;
namespace pg = tarquilgl::tqn_param_global;
namespace mb = tarquilgl::tqn_mousebehavior;
using qt_input::player;

namespace {

// The model: a straight background and three Gaussian peaks.
struct model_peak {
  float position, height, fwhm;
};
constexpr model_peak model_peaks[3] = {{26.0f, 1000.0f, 0.30f}, {31.5f, 600.0f, 0.40f}, {35.0f, 400.0f, 0.50f}};
float background(float x) { return 100.0f + 2.0f * (x - 20.0f); }
float model(float x) {
  float y = background(x);
  for (const model_peak& p : model_peaks) {
    const float d = (x - p.position) / p.fwhm;
    y += p.height * std::exp(-4.0f * std::log(2.0f) * d * d);
  }
  return y;
}

// The model sampled from 20 to 40 degrees every 0.02, in the layout of the
// bundled example's pattern: "XYDATA", five heading lines, then x, counts
// and sigma.
void write_model_pattern(const fs::path& file) {
  std::ofstream out(file);
  out << "XYDATA\n! three Gaussian peaks on a straight background\n! positions 26, 31.5 and 35 degrees\n"
      << "! heights 1000, 600 and 400, widths 0.3, 0.4 and 0.5\n! columns: 2theta, counts, sigma\n"
      << "INTER   1.0   1.0   2   0.020\n";
  for (int i = 0; i <= 1000; ++i) {
    const float x = 20.0f + 0.02f * static_cast<float>(i), y = model(x);
    char line[64];
    std::snprintf(line, sizeof line, "%9.3f %10.1f %10.4f\n", x, y, std::sqrt(y));
    out << line;
  }
}

QWidget* canvas() { return qt_input::main_window()->findChild<QWidget*>("drawing"); }

// The size of the main window's client area, as the program converts the
// pointer's place with it.
QSize client() {
  int w = 1200, h = 800;
  if (const platform::kit::window* win = platform::kit::find(pg::main_window)) platform::kit::client_size(*win, w, h);
  return {w, h};
}

// The pixel of the drawing that shows data (x, y): the plot spans 0.15 to
// 0.85 of the width and of the height, y upward.
QPoint pixel_of(float x, float y) {
  const QSize s = client();
  const double fx = (x - pg::xdrawn_min) / (pg::xdrawn_max - pg::xdrawn_min);
  const double fy = (y - pg::ydrawn_min) / (pg::ydrawn_max - pg::ydrawn_min);
  return {static_cast<int>(std::lround(s.width() * (0.15 + 0.70 * fx))),
          static_cast<int>(std::lround(s.height() * (1.0 - (0.15 + 0.70 * fy))))};
}

// The data width of one pixel along x and along y.
float pixel_x() { return (pg::xdrawn_max - pg::xdrawn_min) / (0.70f * static_cast<float>(client().width())); }
float pixel_y() { return (pg::ydrawn_max - pg::ydrawn_min) / (0.70f * static_cast<float>(client().height())); }

bool asks_release() { return (platform::kit::find(pg::main_window)->mouse_mask & 8192) != 0; }

// A click on the plot at data (x, y) as a hand makes it: the pointer moved
// there (until the program has read the move), the button pressed, and
// released once the program has taken the press and asks for the release.
std::vector<player::step> click_at(const std::string& name, float x, float y) {
  auto at = std::make_shared<QPoint>();
  return {{name + ": the pointer there",
           [=] {
             if (qt_input::modal() || !canvas()) return false;
             *at = pixel_of(x, y);
             qt_input::activate(canvas());
             QTest::mouseMove(canvas(), *at + QPoint(2, 2));
             QTest::mouseMove(canvas(), *at);
             return mb::cursor_in_plot == 1 && std::abs(mb::zoom_xd[0] - x) < 2 * pixel_x();
           }},
          {name + ": pressed",
           [=] {
             QTest::mousePress(canvas(), Qt::LeftButton, Qt::NoModifier, *at);
             return true;
           }},
          {name + ": released", [=] {
             if (!asks_release()) return false;
             QTest::mouseRelease(canvas(), Qt::LeftButton, Qt::NoModifier, *at);
             return true;
           }}};
}

// The menu command of the Profile fitting submenu with that caption.
QAction* pfit_item(const QString& caption) {
  QMainWindow* w = qt_input::main_window();
  if (!w) return nullptr;
  auto text = [](QAction* a) {
    QString t = a->text();
    t.remove('&');
    return t.trimmed();
  };
  for (QAction* top : w->menuBar()->actions())
    if (top->menu() && text(top) == "Calculations")
      for (QAction* sub : top->menu()->actions())
        if (sub->menu() && text(sub) == "Profile fitting")
          for (QAction* a : sub->menu()->actions())
            if (text(a) == caption) return a;
  return nullptr;
}

// The tool-bar button of that tip, or null.
QWidget* tool_button(const QString& tip) {
  QMainWindow* w = qt_input::main_window();
  if (!w) return nullptr;
  for (QToolBar* bar : w->findChildren<QToolBar*>())
    for (QAction* a : bar->actions())
      if (a->toolTip() == tip)
        if (QWidget* b = bar->widgetForAction(a); b && b->isVisible()) return b;
  return nullptr;
}

// "on"/"grey" for each of the submenu's four commands, then for the tool
// bar's two buttons of the profile fitting.
std::string pfit_states() {
  std::string s;
  auto state = [](bool there, bool on) { return std::string(!there ? "missing" : on ? "on" : "grey"); };
  for (const char* c : {"Enable", "Disabled", "Clear all", "OK"}) {
    QAction* a = pfit_item(c);
    s += std::string(c) + "=" + state(a, a && a->isEnabled()) + " ";
  }
  for (const char* c : {"Enable", "Disabled"}) {
    QWidget* b = tool_button(QString("Profile fitting: ") + c);
    s += std::string("button ") + c + "=" + state(b, b && b->isEnabled()) + " ";
  }
  return s;
}

// The program computes in the test's thread and lets timers run while it
// redraws, so a step may look in the middle of a command: what a step reads
// is read once it is what the checks expect or, should that never come,
// after some 4 s as it then is (the checks then tell what differs).
player::step settled(std::string name, std::function<bool()> ready, std::function<bool()> expected,
                     std::function<void()> read) {
  auto tries = std::make_shared<int>(0);
  return {std::move(name), [=] {
            if (!ready() || (!expected() && ++*tries < 100)) return false;
            read();
            return true;
          }};
}

bool selection_empty() {
  bool empty = !pg::pfit_left.set && !pg::pfit_right.set;
  for (const pg::pfit_peak& p : pg::pfit_peaks) empty = empty && !p.centre_set && !p.width_set;
  return empty;
}

bool in_mode(const char* mode) { return !qt_input::modal() && crystlib::rtrim(pg::plot_mode) == mode; }

// The profile fitting's menu and tool-bar states with a pattern loaded (the
// submenu greyed, the single display's tool bar, loaded afresh, offering
// Enable), and once enabled (the submenu offering the other three).
const std::string states_offered =
    "Enable=grey Disabled=grey Clear all=grey OK=grey button Enable=on button Disabled=on ";
const std::string states_selecting = "Enable=grey Disabled=on Clear all=on OK=on button Enable=grey button Disabled=on ";

player::step pfit_menu(const char* item) {
  return {std::string("Profile fitting, ") + item, [item] {
            return !qt_input::modal() &&
                   qt_input::choose_menu(qt_input::main_window(), {"Calculations", "Profile fitting", item});
          }};
}

// The error box shown now: its title and text kept, answered OK.
player::step box_answered(const std::string& name, std::vector<std::pair<QString, QString>>& boxes) {
  return {name, [name, &boxes] {
            auto* box = qobject_cast<QMessageBox*>(qt_input::modal());
            if (!box) return false;
            boxes.push_back({box->windowTitle(), box->text()});
            return qt_input::click_modal_button("OK");
          }};
}

QWidget* in_dialog(int field) {
  QWidget* d = qt_input::dialog(108);
  return d && d->isVisible() ? d->findChild<QWidget*>(QString::number(field)) : nullptr;
}

// A field of the dialog as the user sees it.
struct item_seen {
  QString kind, text, caption;
  bool enabled = false;
};

// The caption the kit drew beside a field: the nearest on its left in the
// same row.
QString caption_of(QWidget* field) {
  QWidget* top = field->window();
  const QRect f(field->mapTo(top, QPoint(0, 0)), field->size());
  QString best;
  int gap = 1 << 30;
  for (QLabel* l : top->findChildren<QLabel*>()) {
    if (!l->property("kit_caption").toBool() || !l->isVisible()) continue;
    const QRect r(l->mapTo(top, QPoint(0, 0)), l->size());
    if (r.bottom() < f.top() || r.top() > f.bottom() || r.right() > f.left()) continue;
    if (f.left() - r.right() < gap) gap = f.left() - r.right(), best = l->text();
  }
  return best;
}

item_seen seen(QWidget* w) {
  item_seen s;
  if (!w) return s;
  s.enabled = w->isEnabled();
  if (auto* e = qobject_cast<QLineEdit*>(w); e || w->findChild<QLineEdit*>()) {
    s.kind = "real";
    s.text = (e ? e : w->findChild<QLineEdit*>())->text().trimmed();
    s.caption = caption_of(w);
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    s.kind = "button";
    s.text = b->text().remove('&');
  } else if (qobject_cast<QTableWidget*>(w)) {
    s.kind = "grid";
  }
  return s;
}

// What the dialog showed when it opened.
struct dialog_seen {
  QString title;
  std::map<int, item_seen> items;
  std::vector<QString> headers;
  std::vector<std::vector<QString>> cells;  // row by column: a number's text, or on/off for a tick
  bool grid_enabled = false;
  QString grid_frame;
};

dialog_seen read_dialog() {
  dialog_seen d;
  d.title = qt_input::dialog(108)->window()->windowTitle();
  for (int f : {1050, 1051, 1052, 1053, 1035, 1, 2}) d.items[f] = seen(in_dialog(f));
  auto* t = qobject_cast<QTableWidget*>(in_dialog(1035));
  if (!t) return d;
  // The frame around the grid and its title.
  QWidget* top = t->window();
  const QRect grid(t->mapTo(top, QPoint(0, 0)), t->size());
  for (QGroupBox* g : top->findChildren<QGroupBox*>())
    if (g->isVisible() && QRect(g->mapTo(top, QPoint(0, 0)), g->size()).contains(grid)) d.grid_frame = g->title();
  d.grid_enabled = t->isEnabled();
  for (int c = 0; c < t->columnCount(); ++c)
    d.headers.push_back(t->horizontalHeaderItem(c) ? t->horizontalHeaderItem(c)->text() : QString());
  for (int r = 0; r < t->rowCount(); ++r) {
    std::vector<QString> row;
    for (int c = 0; c < t->columnCount(); ++c) {
      QTableWidgetItem* it = t->item(r, c);
      if (!it) row.push_back("<none>");
      else if (it->flags() & Qt::ItemIsUserCheckable) row.push_back(it->checkState() == Qt::Checked ? "on" : "off");
      else row.push_back(it->text().trimmed());
    }
    d.cells.push_back(row);
  }
  return d;
}

float number(const QString& t) {
  bool ok = false;
  const float v = t.toFloat(&ok);
  return ok ? v : std::nanf("");
}

// The files of a folder and below, by relative name.
std::set<std::string> files_below(const fs::path& dir) {
  std::set<std::string> s;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) s.insert(fs::relative(e.path(), dir).string());
  return s;
}

void shot(QWidget* w, const char* name) {
  if (const char* shots = std::getenv("TARQUILGL_SHOTS")) w->grab().save(QString("%1/%2.png").arg(shots, name));
}

// A widget's picture holds more than one colour.
bool drawn(QWidget* w) {
  const QImage img = w->grab().toImage();
  for (int y = 0; y < img.height(); y += 3)
    for (int x = 0; x < img.width(); x += 3)
      if (img.pixel(x, y) != img.pixel(0, 0)) return true;
  return false;
}

}  // namespace

TEST(TarquilglRealEvents, ProfileFittingSelectionByClicksAndItsStartingValuesDialog) {
  real_session session("tarquilgl_real_events_pfit", {"TESSIVAL", "TARQUIL"});
  const fs::path data = session.dir() / "model.dat";
  write_model_pattern(data);

  std::string states_loaded, states_enabled, states_disabled, states_after_ok, mode_after_clear;
  bool forgotten_by_disabled = false;
  std::vector<std::pair<QString, QString>> boxes;
  dialog_seen first, second;
  bool first_drawn = false;
  int rows_kept_after_return = -1, calc_mode_after_return = -1;
  std::string mode_after_return, mode_after_escape, mode_after_ok;
  int rows_before_escape = -1;
  bool selection_emptied = false;
  std::set<std::string> files_before_ok, files_after_ok;
  float px = 0, py = 0, first_x = 0;
  std::vector<float> y_before, y_after;
  auto pattern_y = [] {
    std::vector<float> v;
    for (int i = 1; i <= pg::ProfileBas(1).npts; ++i) v.push_back(pg::ProfileBas(1).y(i));
    return v;
  };

  const float lo = 22.0f, hi = 38.0f;
  const model_peak &p1 = model_peaks[0], &p2 = model_peaks[1], &p3 = model_peaks[2];
  auto top_of = [](const model_peak& p) { return background(p.position) + p.height; };
  auto half_of = [](const model_peak& p) { return background(p.position) + 0.5f * p.height; };

  std::vector<player::step> steps{
      tarquilgl_play::started(),
      tarquilgl_play::open_pattern("the model's pattern", data, 1),
      settled(
          "the pattern drawn, the submenu's states",
          [] { return in_mode("single") && pg::NumProfiles == 1 && pg::xdrawn_max > pg::xdrawn_min; },
          [] { return pfit_states() == states_offered; },
          [&] {
            states_loaded = pfit_states();
            y_before = pattern_y();
            first_x = pg::ProfileBas(1).x(1);
          }),
      // The menu's Enable stays greyed with a pattern loaded: the single
      // display's tool bar offers it.
      {"the tool bar's Enable", [] {
         return !qt_input::modal() && qt_input::click_tool(qt_input::main_window(), "Profile fitting: Enable");
       }},
      settled(
          "the calculation mode, the submenu's states", [] { return in_mode("calculation"); },
          [] { return pg::calc_mode == 1 && pfit_states() == states_selecting; },
          [&] {
            states_enabled = pfit_states();
            px = pixel_x();
            py = pixel_y();
          }),
      pfit_menu("OK"),
      box_answered("no background line yet", boxes),
  };
  auto add = [&steps](std::vector<player::step> more) {
    for (auto& s : more) steps.push_back(std::move(s));
  };
  // A left end, then Disabled: the single display, the end forgotten; the
  // tool bar's Enable again, a left end, then Clear all: the end forgotten,
  // OK refused as at first.
  add(click_at("a first left end", lo, background(lo)));
  steps.push_back(pfit_menu("Disabled"));
  steps.push_back(settled(
      "disabled", [] { return in_mode("single"); },
      [] { return selection_empty() && pfit_states() == states_offered; },
      [&] {
        states_disabled = pfit_states();
        forgotten_by_disabled = selection_empty();
      }));
  steps.push_back({"the tool bar's Enable again", [] {
                     return !qt_input::modal() &&
                            qt_input::click_tool(qt_input::main_window(), "Profile fitting: Enable");
                   }});
  add(click_at("a second left end", lo, background(lo)));
  steps.push_back({"Clear all", [&] {
                     if (!pg::pfit_left.set) return false;
                     return !qt_input::modal() &&
                            qt_input::choose_menu(qt_input::main_window(), {"Calculations", "Profile fitting", "Clear all"});
                   }});
  steps.push_back({"cleared", [&] {
                     if (qt_input::modal() || pg::pfit_left.set) return false;
                     mode_after_clear = crystlib::rtrim(pg::plot_mode);
                     return true;
                   }});
  steps.push_back(pfit_menu("OK"));
  steps.push_back(box_answered("no background line after Clear all", boxes));
  add(click_at("the left end", lo, background(lo)));
  add(click_at("a right end left of the left end", lo - 1.0f, background(lo - 1.0f)));
  steps.push_back(box_answered("the right end refused", boxes));
  add(click_at("the right end", hi, background(hi)));
  steps.push_back(pfit_menu("OK"));
  steps.push_back(box_answered("no peak yet", boxes));
  add(click_at("a top right of the window", hi + 1.0f, background(hi + 1.0f) + 50.0f));
  steps.push_back(box_answered("the top refused", boxes));
  add(click_at("peak 1's top", p1.position, top_of(p1)));
  add(click_at("a half height above the top", p1.position + 0.5f * p1.fwhm, top_of(p1) + 25.0f));
  steps.push_back(box_answered("the half height refused", boxes));
  // Peak 1's half height on its right flank, peak 2's on its left.
  add(click_at("peak 1's half height", p1.position + 0.5f * p1.fwhm, half_of(p1)));
  add(click_at("peak 2's top", p2.position, top_of(p2)));
  add(click_at("peak 2's half height", p2.position - 0.5f * p2.fwhm, half_of(p2)));
  add(click_at("peak 3's top", p3.position, top_of(p3)));
  steps.push_back(pfit_menu("OK"));
  steps.push_back({"the dialog with two peaks read, Return", [&] {
                     if (!in_dialog(1035) || !in_dialog(2)) return false;
                     first = read_dialog();
                     QWidget* top = qt_input::dialog(108)->window();
                     first_drawn = drawn(top);
                     shot(top, "pfit_dialog_two_peaks");
                     qt_input::click(in_dialog(2));
                     return true;
                   }});
  steps.push_back({"the selection kept", [&] {
                     if (qt_input::modal() || qt_input::dialog(108)) return false;
                     mode_after_return = crystlib::rtrim(pg::plot_mode);
                     calc_mode_after_return = pg::calc_mode;
                     rows_kept_after_return = 0;
                     for (const pg::pfit_peak& p : pg::pfit_peaks)
                       if (p.centre_set) ++rows_kept_after_return;
                     return true;
                   }});
  // Opened again and left by the Escape key, as by Return.
  steps.push_back(pfit_menu("OK"));
  steps.push_back({"the dialog again, Escape", [&] {
                     QWidget* t = in_dialog(1035);
                     if (!t) return false;
                     rows_before_escape = qobject_cast<QTableWidget*>(t)->rowCount();
                     qt_input::activate(t);
                     QTest::keyClick(t->window(), Qt::Key_Escape);
                     return true;
                   }});
  steps.push_back({"the selection kept after Escape", [&] {
                     if (qt_input::modal() || qt_input::dialog(108)) return false;
                     mode_after_escape = crystlib::rtrim(pg::plot_mode);
                     return true;
                   }});
  add(click_at("peak 3's half height", p3.position + 0.5f * p3.fwhm, half_of(p3)));
  steps.push_back({"the plot with its selection", [&] {
                     if (qt_input::modal() || !pg::pfit_peaks[2].width_set) return false;
                     shot(qt_input::main_window(), "pfit_selection");
                     files_before_ok = files_below(session.dir());
                     return true;
                   }});
  steps.push_back(pfit_menu("OK"));
  steps.push_back({"the dialog with three peaks read, edited, OK", [&] {
                     auto* t = qobject_cast<QTableWidget*>(in_dialog(1035));
                     if (!t || t->rowCount() != 3 || !in_dialog(1)) return false;
                     second = read_dialog();
                     // An emptied field, a word, a negative number.
                     QLineEdit* xmin = in_dialog(1050)->findChild<QLineEdit*>();
                     if (!xmin) xmin = qobject_cast<QLineEdit*>(in_dialog(1050));
                     qt_input::click(xmin);
                     QTest::keyClick(xmin, Qt::Key_A, Qt::ControlModifier);
                     QTest::keyClick(xmin, Qt::Key_Delete);
                     qt_input::type(in_dialog(1052), "abc");
                     qt_input::type(in_dialog(1051), "-5");
                     // A position typed into the grid, a tick.
                     const QRect cell = t->visualItemRect(t->item(0, 1));
                     qt_input::click(t->viewport(), cell.center());
                     QTest::mouseDClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
                     if (QWidget* ed = QApplication::focusWidget(); ed && qobject_cast<QLineEdit*>(ed)) {
                       QTest::keyClick(ed, Qt::Key_A, Qt::ControlModifier);
                       QTest::keyClicks(ed, "99");
                       QTest::keyClick(ed, Qt::Key_Tab);
                     }
                     const QRect tick = t->visualItemRect(t->item(0, 0));
                     qt_input::click(t->viewport(), tick.center());
                     shot(qt_input::dialog(108)->window(), "pfit_dialog_edited");
                     qt_input::click(in_dialog(1));
                     return true;
                   }});
  steps.push_back(settled(
      "back to the single display", [] { return !qt_input::modal() && !qt_input::dialog(108); },
      [] { return in_mode("single") && selection_empty() && pfit_states() == states_offered; },
      [&] {
        mode_after_ok = crystlib::rtrim(pg::plot_mode);
        selection_emptied = selection_empty();
        states_after_ok = pfit_states();
        files_after_ok = files_below(session.dir());
        y_after = pattern_y();
        shot(qt_input::main_window(), "pfit_after_ok");
      }));
  for (auto& s : tarquilgl_play::exit_steps()) steps.push_back(std::move(s));
  player p(std::move(steps), qt_input::wind_down);
  EXPECT_EQ(tarquilgl::tarquilgl_main::tarquilgl_main({}), 0);
  ASSERT_EQ(p.failure(), "");

  // The whole model read, from its first point.
  EXPECT_EQ(y_before.size(), 1001u);
  EXPECT_FLOAT_EQ(first_x, 20.0f);
  // Enable offered with the pattern, the other three once enabled; Disabled
  // and OK end in the single display offering Enable again.
  EXPECT_EQ(states_loaded, states_offered);
  EXPECT_EQ(states_enabled, states_selecting);
  EXPECT_EQ(states_disabled, states_offered);
  EXPECT_EQ(states_after_ok, states_offered);
  EXPECT_TRUE(forgotten_by_disabled);
  EXPECT_EQ(mode_after_clear, "calculation");

  // Each refusal with its message, in the order met.
  const std::vector<std::pair<std::string, std::string>> refusals{
      {"Error Message", "ERROR: The background line is not yet selected!"},
      {"Error Message", "ERROR: The background line is not yet selected!"},
      {"Error Message", "ERROR: The maximal X-value CANNOT\n       be lower than the minimal X-value"},
      {"Error Message", "ERROR: No peak has been selected!"},
      {"Error Message", "ERROR: The point is out of\n        the selected interval"},
      {"Error Message", "ERROR: The selection of FWHM is non consistent"},
  };
  ASSERT_EQ(boxes.size(), refusals.size());
  for (std::size_t i = 0; i < refusals.size(); ++i) {
    EXPECT_EQ(boxes[i].first.toStdString(), refusals[i].first) << i;
    EXPECT_EQ(boxes[i].second.toStdString(), refusals[i].second) << i;
  }

  // The dialog's items as they open.
  EXPECT_EQ(first.title.toStdString(), "Starting parameters for CWL data profile fitting procedure");
  EXPECT_TRUE(first_drawn);
  const std::map<int, std::pair<std::string, std::string>> fields{
      {1050, {"real", "Xmin"}}, {1051, {"real", "Left background"}},
      {1052, {"real", "Xmax"}}, {1053, {"real", "Right background"}}};
  for (const dialog_seen* d : {&first, &second})
    for (const auto& [id, want] : fields) {
      const item_seen& s = d->items.at(id);
      EXPECT_EQ(s.kind.toStdString(), want.first) << id;
      EXPECT_EQ(s.caption.toStdString(), want.second) << id;
      EXPECT_TRUE(s.enabled) << id;
    }
  EXPECT_EQ(first.grid_frame.toStdString(), "PEAKS INFO");
  EXPECT_EQ(first.items[1035].kind.toStdString(), "grid");
  EXPECT_TRUE(first.grid_enabled);
  EXPECT_EQ(first.items[1].kind.toStdString(), "button");
  EXPECT_EQ(first.items[1].text.toStdString(), "OK");
  EXPECT_EQ(first.items[2].kind.toStdString(), "button");
  EXPECT_EQ(first.items[2].text.toStdString(), "Return");
  const std::vector<std::string> headers{"", "Position", "", "Intensity", "", "Shift FWHM", "", "Shift ETA", ""};
  ASSERT_EQ(first.headers.size(), headers.size());
  for (std::size_t c = 0; c < headers.size(); ++c) EXPECT_EQ(first.headers[c].toStdString(), headers[c]) << c;

  // The window and its background line: the ends as clicked, written with
  // two decimals, within a pixel of the model.
  for (const dialog_seen* d : {&first, &second}) {
    for (int id : {1050, 1051, 1052, 1053}) {
      const QString t = d->items.at(id).text;
      EXPECT_EQ(t.indexOf('.'), t.size() - 3) << id << " " << t.toStdString();
    }
    EXPECT_NEAR(number(d->items.at(1050).text), lo, px + 0.005f);
    EXPECT_NEAR(number(d->items.at(1051).text), background(lo), py + 0.005f);
    EXPECT_NEAR(number(d->items.at(1052).text), hi, px + 0.005f);
    EXPECT_NEAR(number(d->items.at(1053).text), background(hi), py + 0.005f);
  }
  // Peaks 1 and 2 complete, peak 3 with its top only: two rows; with its
  // half height, three. Each row: position, top and full width of the
  // model's peak (the width from a half height clicked on either flank),
  // 0 for eta, every tick off.
  ASSERT_EQ(first.cells.size(), 2u);
  ASSERT_EQ(second.cells.size(), 3u);
  for (const dialog_seen* d : {&first, &second})
    for (std::size_t r = 0; r < d->cells.size(); ++r) {
      const std::vector<QString>& row = d->cells[r];
      ASSERT_EQ(row.size(), 9u);
      const model_peak& m = model_peaks[r];
      EXPECT_NEAR(number(row[1]), m.position, px) << r;
      EXPECT_NEAR(number(row[3]), top_of(m), py) << r;
      EXPECT_NEAR(number(row[5]), m.fwhm, 2 * px) << r;
      EXPECT_EQ(number(row[7]), 0.0f) << r;
      for (int c : {0, 2, 4, 6, 8}) EXPECT_EQ(row[static_cast<std::size_t>(c)].toStdString(), "off") << r << " " << c;
    }
  // Return keeps the calculation mode and the selection.
  EXPECT_EQ(mode_after_return, "calculation");
  EXPECT_EQ(calc_mode_after_return, 1);
  EXPECT_EQ(rows_kept_after_return, 3);
  EXPECT_EQ(rows_before_escape, 2);
  EXPECT_EQ(mode_after_escape, "calculation");
  // OK: the single display, the selection emptied, the pattern as it was
  // (the edits are not read back), no file written.
  EXPECT_EQ(mode_after_ok, "single");
  EXPECT_TRUE(selection_emptied);
  EXPECT_EQ(y_after, y_before);
  EXPECT_EQ(files_after_ok, files_before_ok);
}
