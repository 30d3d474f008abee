// tarquil's reflection list of a cell and a space group driven as a user
// drives it, in this process on the Qt backend on the profile file of the
// bundled example: the dialog chosen from the Tools menu and read item by
// item, a cell typed, the space group picked from the drop-down list by
// clicks, OK; the "HKL list:" window that opens read against the file it
// shows, scrolled to its end by the keys, a reflection clicked (the plot
// stays as it was), a line marked by a drag (the marked text goes to the
// clipboard); the dialog opened again with the constrained cell, a rejected
// cell (no window), and a second accepted run (a second window).
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/ftext.h"
#include "platform/qt/tests/plotter/tarquil_dialog_play.h"

namespace {

using namespace tarquil_dialog_play;

const QString title = "Enter HKL generation parameters:";

// The visible windows of that title.
std::vector<QWidget*> windows_titled(const QString& t) {
  std::vector<QWidget*> v;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && top->windowTitle() == t) v.push_back(top);
  return v;
}
std::vector<QWidget*> hkl_windows() { return windows_titled("HKL list:"); }

QPlainTextEdit* list_text(QWidget* w) { return w ? w->findChild<QPlainTextEdit*>() : nullptr; }

// A text without the line ends at its end.
std::string without_last_ends(std::string t) {
  while (!t.empty() && t.back() == '\n') t.pop_back();
  return t;
}

std::string file_text(const fs::path& f) {
  std::ifstream in(f);
  std::ostringstream s;
  s << in.rdbuf();
  return without_last_ends(s.str());
}

// The dialog's items as they open: each label and its field, the list's line.
std::string opening(QWidget* d) {
  std::string t;
  for (int k = 1; k <= 19; ++k) t += "[" + shown(d, k) + "]";
  if (auto* c = qobject_cast<QComboBox*>(item(d, 20)))
    t += "[" + c->currentText().trimmed().toStdString() + "|" + std::to_string(c->count()) + "]";
  return t;
}

// The steps of one accepted or rejected use of the dialog: the items read
// into seen[key], a typed into field 2, b into fields 4 and 6, 2theta_max into
// field 18, the entry `entry` (1-based; 0 none) picked from the drop-down
// list by clicks, OK.
std::vector<player::step> one_use(seen_t& s, std::string key, QString a, QString b, QString tmax, int entry) {
  auto popup_open = std::make_shared<bool>(false);
  std::vector<player::step> v{
      {"the dialog read, the cell typed, the list opened", [&s, key, a, b, tmax, entry, popup_open] {
         QWidget* d = qt_input::modal_titled(title);
         auto* c = d ? qobject_cast<QComboBox*>(item(d, 20)) : nullptr;
         if (!c) return false;
         s[key] = opening(d);
         qt_input::type(item(d, 2), a);
         qt_input::type(item(d, 4), b);
         qt_input::type(item(d, 6), b);
         qt_input::type(item(d, 18), tmax);
         if (entry > 0) {
           // A click on the list's arrow opens its entries.
           qt_input::click(c, QPoint(c->width() - 6, c->height() / 2));
           *popup_open = true;
         }
         return true;
       }},
      {"the entry clicked, OK", [&s, key, entry, popup_open] {
         QWidget* d = qt_input::modal_titled(title);
         auto* c = d ? qobject_cast<QComboBox*>(item(d, 20)) : nullptr;
         if (!c) return false;
         if (*popup_open) {
           QAbstractItemView* view = c->view();
           if (!view || !view->isVisible()) {
             // The arrow's click not taken (a slow start): the keys that open the list.
             QTest::keyClick(c, Qt::Key_Down, Qt::AltModifier);
             return false;
           }
           // The entry scrolled into the list's view and clicked there (the
           // list is a popup: it takes the click without being activated).
           const QModelIndex i = view->model()->index(entry - 1, 0);
           view->scrollTo(i);
           QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(i).center());
           if (!view->isVisible()) *popup_open = false;
           return false;
         }
         if (QApplication::activePopupWidget()) return false;
         s[key + " chosen"] = c->currentText().trimmed().toStdString();
         qt_input::click(qt_input::button(d, "OK"));
         return true;
       }}};
  return v;
}

// The steps of a user at the newest text window of that title: its line
// `line` (0-based) read, the text scrolled to its end and back by the keys,
// a click on that line (the plot looked at before and after), then a drag
// over it; the clipboard read once the program has taken the release.
std::vector<player::step> list_interactions(seen_t& s, QString window, int line) {
  auto plot_before = std::make_shared<QImage>();
  auto drawing = [] { return qt_input::main_window()->findChild<QWidget*>("drawing")->grab().toImage(); };
  return {
      {"the list's window read, scrolled by the keys", [&s, window, line, plot_before, drawing] {
         const std::vector<QWidget*> w = windows_titled(window);
         QPlainTextEdit* t = w.empty() ? nullptr : list_text(w.back());
         if (qt_input::modal() || !t || !t->isVisible() || t->document()->blockCount() <= line) return false;
         s["lines"] = std::to_string(t->document()->blockCount());
         s["line"] = t->document()->findBlockByNumber(line).text().toStdString();
         QScrollBar* bar = t->verticalScrollBar();
         s["scrolls"] = bar->maximum() > 0 && bar->value() == 0 ? "yes" : "no";
         qt_input::activate(t);
         // Page Down until the last page shows, Page Up as often back.
         int pages = 0;
         for (; pages < 20 && bar->value() < bar->maximum(); ++pages) QTest::keyClick(t, Qt::Key_PageDown);
         s["at the end"] = bar->maximum() > 0 && bar->value() == bar->maximum() && pages > 0 ? "yes" : "no";
         for (int k = 0; k < pages; ++k) QTest::keyClick(t, Qt::Key_PageUp);
         s["back at the top"] = bar->value() == 0 ? "yes" : "no";
         *plot_before = drawing();
         if (const char* shots = std::getenv("TARQUIL_SHOTS"))
           w.back()->grab().save(QString(shots) + "/" + window.left(4).trimmed() + "_list_window.png");
         return true;
       }},
      {"a line clicked, then marked by a drag", [&s, window, line, plot_before, drawing] {
         QPlainTextEdit* t = list_text(windows_titled(window).back());
         QTextCursor at(t->document()->findBlockByNumber(line));
         const QRect start = t->cursorRect(at);
         at.movePosition(QTextCursor::EndOfBlock);
         const QRect end = t->cursorRect(at);
         QGuiApplication::clipboard()->setText("before the drag");
         qt_input::click(t->viewport(), start.center() + QPoint(20, 0));
         QTest::qWait(50);
         s["plot after a click"] = drawing() == *plot_before ? "same" : "changed";
         qt_input::drag(t->viewport(), start.center() + QPoint(1, 0), end.center());
         return true;
       }},
      {"the marked text on the clipboard", [&s, window] {
         QPlainTextEdit* t = list_text(windows_titled(window).back());
         const QString c = QGuiApplication::clipboard()->text();
         s["clipboard"] = c.trimmed().toStdString();
         // The program takes the release from the queue when it next asks.
         if (c == "before the drag") return false;
         s["mark left"] = t->textCursor().hasSelection() ? "yes" : "no";
         return true;
       }}};
}

player::step again(const char* name) {
  return {name, [] {
            return !qt_input::modal() &&
                   qt_input::choose_menu(qt_input::main_window(), {"Tools", "hkl list generation"});
          }};
}

std::vector<player::step> hkl_steps(seen_t& s) {
  std::vector<player::step> v = one_use(s, "first opening", "10", "3", "160", 225);
  for (auto& u : list_interactions(s, "HKL list:", 14)) v.push_back(std::move(u));
  v.push_back({"the window matches the file", [&s] {
                 QPlainTextEdit* t = list_text(hkl_windows().back());
                 s["window matches the file"] =
                     without_last_ends(t->toPlainText().toStdString()) == file_text("gen_hkl.out") ? "yes" : "no";
                 return true;
               }});
  v.push_back(again("the dialog again"));
  for (auto& u : one_use(s, "second opening", "0", "3", "160", 0)) v.push_back(std::move(u));
  v.push_back({"no second window, the dialog once more", [&s] {
                 if (qt_input::modal()) return false;
                 s["windows after a rejected cell"] = std::to_string(hkl_windows().size());
                 return again("").run();
               }});
  for (auto& u : one_use(s, "third opening", "4.05", "3", "90", 0)) v.push_back(std::move(u));
  v.push_back({"a second window", [&s] {
                 // The window shown, then its text, which the window may fill
                 // after it has opened: awaited until it shows the file.
                 // The earlier window keeps the earlier list.
                 if (qt_input::modal() || hkl_windows().size() < 2) return false;
                 int showing = 0;
                 for (QWidget* w : hkl_windows())
                   if (QPlainTextEdit* t = list_text(w);
                       t && without_last_ends(t->toPlainText().toStdString()) == file_text("gen_hkl.out"))
                     ++showing;
                 if (showing == 0) return false;
                 s["windows"] = std::to_string(hkl_windows().size());
                 s["windows showing the new file"] = std::to_string(showing);
                 return true;
               }});
  return v;
}

class TarquilHklList : public ::testing::TestWithParam<dialog_case> {};

TEST_P(TarquilHklList, DialogWindowAndItsInteractions) { play(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Hkl, TarquilHklList,
    ::testing::Values(
        // The Bragg reflexions of the profile file in their window: one line
        // each under a heading; clicking one leaves the plot as it was.
        dialog_case{
            "bragg_list",
            {"Rietveld plot options", "(hkl) list"},
            "",
            [](seen_t& s) { return list_interactions(s, "Bragg reflexions list", 1); },
            [](seen_t& s) {
              const int n = tp::nombre_de_points(4);
              s["lines as reflexions"] = s["lines"] == std::to_string(n + 1) ? "yes" : s["lines"] + " for " + num(n);
              char position[32];
              std::snprintf(position, sizeof position, "%.4f", tp::X(1, 4));
              const std::string& l = s["line"];
              s["first line"] = l.find(position) != std::string::npos &&
                                        l.find(crystlib::trim(tp::hkl(1))) != std::string::npos && l.rfind("    1", 0) == 0
                                    ? "number, position, indices"
                                    : l;
              s["clipboard is the line"] = s["clipboard"] == crystlib::trim(l) ? "yes" : s["clipboard"];
            },
            {{"lines as reflexions", "yes"},
             {"first line", "number, position, indices"},
             {"back at the top", "yes"},
             {"plot after a click", "same"},
             {"clipboard is the line", "yes"},
             {"mark left", "no"}}},
        dialog_case{
        "hkl_list",
        {"Tools", "hkl list generation"},
        "",
        [](seen_t& s) { return hkl_steps(s); },
        [](seen_t& s) {
          std::ifstream in("gen_hkl.out");
          std::string line;
          for (int k = 1; k <= 9 && std::getline(in, line); ++k)
            if (k >= 7) s["file line " + std::to_string(k)] = line;
        },
        {// The first opening: zero lengths, right angles, the copper
         // wavelength, the full 2theta range, no group; 230 groups listed.
         {"first opening",
          "[a (A):][0][b (A):][0][c (A):][0][alpha (deg):][90][beta (deg) :][90][gamma (deg):][90]"
          "[Enter wavelength (A):][1.5406][2Theta_min (deg):][0][2Theta_max (deg):][180][Space group:][|230]"},
         {"first opening chosen", "225. F m 3 m"},
         {"window matches the file", "yes"},
         {"line", "     1    1   1   1     8       0.08660     5.77350         15.335"},
         {"scrolls", "yes"},
         {"at the end", "yes"},
         {"back at the top", "yes"},
         {"plot after a click", "same"},
         {"clipboard", "1    1   1   1     8       0.08660     5.77350         15.335"},
         {"mark left", "no"},
         // The cubic group made b, c and the angles follow a.
         {"second opening",
          "[a (A):][10][b (A):][10][c (A):][10][alpha (deg):][90][beta (deg) :][90][gamma (deg):][90]"
          "[Enter wavelength (A):][1.5406][2Theta_min (deg):][0][2Theta_max (deg):][160][Space group:]"
          "[225. F m 3 m|230]"},
         {"windows after a rejected cell", "1"},
         {"windows", "2"},
         {"windows showing the new file", "1"},
         {"file line 7", " Space group:  F m 3 m" + std::string(12, ' ')},
         {"file line 8", " Cell parameters:    4.05000   4.05000   4.05000"},
         {"file line 9", " Cell angles:       90.00000  90.00000  90.00000"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
