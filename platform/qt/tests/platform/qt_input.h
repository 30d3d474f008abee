// Real input events for programs run in this process on the Qt backend: a
// list of steps is played from a timer while the program runs its own loops
// (its message waits, its modal dialogs), each step waiting until the widget
// it needs is on the screen. Steps press keys and mouse buttons on the real
// widgets (QTest), so that what happens goes through the same Qt signals a
// user's hands reach. Widgets are found by their object names: a resource
// dialog is "dlg<id>" and its fields "<id>"; the items of a dialog built from
// item records are "item<k>" inside the dialog of that title.
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QElapsedTimer>
#include <QTimer>
#include <QToolBar>
#include <QStringList>
#include <QTableWidget>
#include <QImage>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/kit/kit.h"

namespace qt_input {

// A visible widget of that object name in any top-level window (the last
// shown first), or null.
inline QWidget* find(const QString& name, const QString& window_title = {}) {
  const QWidgetList tops = QApplication::topLevelWidgets();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    QWidget* top = *it;
    if (!top->isVisible()) continue;
    if (!window_title.isEmpty() && top->windowTitle() != window_title) continue;
    if (top->objectName() == name) return top;
    for (QWidget* w : top->findChildren<QWidget*>(name))
      if (w->isVisibleTo(top)) return w;
  }
  return nullptr;
}

// The visible top-level window of that title, or null.
inline QWidget* window_titled(const QString& title) {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && top->windowTitle() == title) return top;
  return nullptr;
}

// The visible top-level window whose title begins with that text, or null.
inline QWidget* window_starting(const QString& title) {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && top->windowTitle().startsWith(title)) return top;
  return nullptr;
}

// The kit's name of the item a widget belongs to (a spinner's edit is part
// of its spinner).
inline QString item_name(QWidget* w) {
  for (QWidget* p = w; p; p = p->parentWidget())
    if (p->property("kit_item").toBool()) return p->objectName();
  return w->objectName();
}

// The menu bars of a window in their order: the window's own, then the rows
// its entries wrap onto where the window is narrower than they are.
inline QList<QMenuBar*> menu_bars(QMainWindow* w) {
  QList<QMenuBar*> out{w->menuBar()};
  for (QMenuBar* b : w->findChildren<QMenuBar*>())
    if (b != w->menuBar()) out.push_back(b);
  return out;
}

// The entries of a window's menu bar over all its rows.
inline QList<QAction*> menu_entries(QMainWindow* w) {
  QList<QAction*> out;
  for (QMenuBar* b : menu_bars(w)) out += b->actions();
  return out;
}

inline QMainWindow* main_window() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<QMainWindow*>(top); m && m->isVisible() && m->menuBar() &&
                                                  !m->menuBar()->actions().isEmpty())
      return m;
  return nullptr;
}

// The window of a widget made the active one, as a user's click makes it,
// so that focus moves between its fields as they see it; waits, at most
// `ms` milliseconds, until it is. A dialog just shown may not be on the
// screen yet, and the window system drops an activation asked before then:
// the window is first waited for to be exposed, and asked again while it
// is not active. A pop-up (a menu, a drop-down list) takes the input
// without becoming the active window. False when the window never became
// active in that time (a window hidden, or blocked by a modal one).
inline bool activate(QWidget* w, int ms = 5000) {
  QWidget* top = w->window();
  if (top->windowType() == Qt::Popup) return top->isVisible();
  QElapsedTimer clock;
  clock.start();
  auto left = [&] { return static_cast<int>(std::max<qint64>(0, ms - clock.elapsed())); };
  while (QApplication::activeWindow() != top) {
    if (!top->isVisible() || left() == 0) return false;
    if (!top->windowHandle() || !top->windowHandle()->isExposed()) {
      (void)QTest::qWaitForWindowExposed(top, std::min(250, left()));
      continue;
    }
    top->raise();
    top->activateWindow();
    (void)QTest::qWaitFor([top] { return QApplication::activeWindow() == top; }, std::min(250, left()));
  }
  return true;
}

// A left click in the middle of a widget (or at a point of it).
inline void click(QWidget* w, QPoint at = {}) {
  activate(w);
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at.isNull() ? w->rect().center() : at);
}

// Typing into a line edit: a click into it, everything selected, the text typed.
inline void type(QWidget* w, const QString& text) {
  click(w);
  QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(w, text);
}

// Typing into a cell of a grid as a user does: a click on the cell, a
// double click that opens its editor, everything selected, the text typed
// and then `end` (Tab: the grid takes the text and moves on; Enter: it takes
// the text and stays). False while the grid or its cell is not there.
inline bool type_cell(QTableWidget* t, int col, int row, const QString& text, Qt::Key end = Qt::Key_Tab) {
  if (!t || !t->isEnabled() || t->rowCount() < row || t->columnCount() < col) return false;
  QTableWidgetItem* item = t->item(row - 1, col - 1);
  if (!item) return false;
  t->scrollToItem(item);
  const QPoint at = t->visualItemRect(item).center();
  click(t->viewport(), at);
  QTest::mouseDClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  auto* editor = t->viewport()->findChild<QLineEdit*>();
  if (!editor || !editor->isVisible()) return false;
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(editor, text);
  QTest::keyClick(editor, end);
  return true;
}

// Where the text of a widget stands across it, read from its pixels:
// "left" or "right" when its ink starts or ends within a few pixels of
// that side, "centred" when the blanks on its two sides match within a few
// pixels, "none" without ink, else the columns the ink spans.
inline QString text_placement(QWidget* w) {
  const QImage img = w->grab().toImage();
  const int face = qGray(img.pixel(0, 0));
  int first = -1, last = -1;
  for (int x = 0; x < img.width(); ++x)
    for (int y = 0; y < img.height(); ++y)
      if (std::abs(qGray(img.pixel(x, y)) - face) > 80) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  if (first < 0) return "none";
  const int before = first, after = img.width() - 1 - last, near = 3;
  if (before <= near && after > near) return "left";
  if (after <= near && before > near) return "right";
  if (std::abs(before - after) <= near) return "centred";
  return QString("ink %1..%2 of %3").arg(first).arg(last).arg(img.width());
}

// A click on the entry of a list that shows that text; false when none does.
inline bool click_entry(QListWidget* l, const QString& text) {
  for (int i = 0; i < l->count(); ++i)
    if (l->item(i)->text().trimmed() == text) {
      l->scrollToItem(l->item(i));
      click(l->viewport(), l->visualItemRect(l->item(i)).center());
      return true;
    }
  return false;
}

// The push button of a window with that text, whatever its case
// (accelerator marks left out).
inline QAbstractButton* button(QWidget* top, const QString& text) {
  if (!top) return nullptr;
  for (QAbstractButton* b : top->findChildren<QAbstractButton*>()) {
    QString t = b->text();
    t.remove('&');
    if (t.compare(text, Qt::CaseInsensitive) == 0 && b->isVisible()) return b;
  }
  return nullptr;
}

// The modal window on top (a dialog, a message box, a file dialog), or null.
inline QWidget* modal() { return QApplication::activeModalWidget(); }

// A click on the button of that text in the modal window on top: false
// while there is no such window or button yet (a step of a player waits).
inline bool click_modal_button(const QString& text) {
  QAbstractButton* b = button(modal(), text);
  if (!b) return false;
  click(b);
  return true;
}

// The modal window on top when its title, without its padding blanks, is
// that; else null.
inline QWidget* modal_titled(const QString& title) {
  QWidget* d = modal();
  return d && d->windowTitle().trimmed() == title ? d : nullptr;
}

// The resource dialog of that number when it is shown in a window of its own.
inline QWidget* dialog(int id) { return find(QString("dlg%1").arg(id)); }

// The line field of a text window while the program waits for a line typed
// into it (shown only then), or null.
inline QLineEdit* waiting_line(QWidget* window) {
  if (!window) return nullptr;
  for (QLineEdit* e : window->findChildren<QLineEdit*>())
    if (e->isVisible()) return e;
  return nullptr;
}

// The line field of the visible window whose title begins with that text
// and that waits for a line (windows of one title may be several, or left
// on the screen by an earlier run in the process), or null.
inline QLineEdit* waiting_line_of(const QString& title) {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && top->windowTitle().startsWith(title))
      if (QLineEdit* e = waiting_line(top)) return e;
  return nullptr;
}

// A file named in the open file dialog: typed into its name field, then
// Enter; true once the dialog has taken it (false: try again).
inline bool choose_file(const QString& path) {
  QWidget* d = modal();
  if (!d || !d->inherits("QFileDialog")) return false;
  auto* name = d->findChild<QLineEdit*>("fileNameEdit");
  if (!name) return false;
  // The name field's completion list, once the dialog has read its folder,
  // opens as a popup that takes the keys (a slow run sees it open before
  // the name is typed): closed before the name and before Enter, as a
  // user's Escape would.
  auto close_popups = [] {
    for (int k = 0; k < 4; ++k)
      if (QWidget* p = QApplication::activePopupWidget()) p->close();
  };
  close_popups();
  type(name, path);
  close_popups();
  // A name with its folder may send the dialog to that folder as it is
  // typed, leaving the bare name in the field and, in a slow run, the
  // folders passed on the way selected in its views (Enter would then open
  // the first of them). Then, once the dialog shows the folder, the
  // selection is cleared and the bare name typed again.
  if (auto* fd = qobject_cast<QFileDialog*>(d); fd && QFileInfo(path).isAbsolute() && name->text() != path) {
    const QFileInfo file(path);
    const QString folder = file.absolutePath();
    if (QTest::qWaitFor([fd, folder] { return fd->directory().absolutePath() == folder; }, 5000)) {
      for (QAbstractItemView* v : fd->findChildren<QAbstractItemView*>())
        if (v->selectionModel()) v->clearSelection();
      type(name, file.fileName());
      close_popups();
    }
  }
  QTest::keyClick(name, Qt::Key_Return);
  // Taken once the dialog is gone or a box shows over it; a dialog still
  // waiting (a slow run may drop the Enter while it reads a folder) has the
  // step tried again.
  QPointer<QWidget> dialog(d);
  return QTest::qWaitFor([&] { return !dialog || !dialog->isVisible() || (modal() && modal() != dialog); }, 3000);
}

// A mouse drag on a widget: press at a, moves to b, release at b.
inline void drag(QWidget* w, QPoint a, QPoint b) {
  activate(w);
  QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, a);
  for (int k = 1; k <= 4; ++k) QTest::mouseMove(w, a + (b - a) * k / 4);
  QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, b);
}

// The menu or tool-bar action of a main window with that text (a menu
// item's caption without its accelerator mark, or a tool button's tip):
// the one its menu bar and tool bars show now (a menu bar built again leaves
// its former menus to be deleted later, with their actions' old states).
inline QAction* action(QMainWindow* w, const QString& text) {
  auto matches = [&](QAction* a) {
    QString t = a->text();
    t.remove('&');
    return t.trimmed() == text || a->toolTip() == text;
  };
  std::function<QAction*(const QList<QAction*>&)> walk = [&](const QList<QAction*>& actions) -> QAction* {
    for (QAction* a : actions) {
      if (a->menu()) {
        if (QAction* r = walk(a->menu()->actions())) return r;
      } else if (matches(a)) {
        return a;
      }
    }
    return nullptr;
  };
  if (QAction* a = walk(menu_entries(w))) return a;
  for (QToolBar* bar : w->findChildren<QToolBar*>())
    if (QAction* a = walk(bar->actions())) return a;
  for (QAction* a : w->findChildren<QAction*>())
    if (matches(a)) return a;
  return nullptr;
}

// A command chosen from the menu bar as a user does: a click on the menu's
// title, then on each item of the path in the menus that open (a sub-menu
// opened by a click on its item). False, with every menu closed again, when
// an item of the path is not there or is greyed.
inline bool choose_menu(QMainWindow* w, const QStringList& path) {
  if (!w || path.isEmpty()) return false;
  auto caption = [](QAction* a) {
    QString t = a->text();
    t.remove('&');
    return t.trimmed();
  };
  auto close_all = [] {
    while (auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget())) m->close();
  };
  QMenuBar* bar = nullptr;
  QAction* top = nullptr;
  for (QMenuBar* b : menu_bars(w))
    for (QAction* a : b->actions())
      if (a->menu() && caption(a) == path.front()) top = a, bar = b;
  if (!top || !top->isEnabled()) return false;
  click(bar, bar->actionGeometry(top).center());
  QMenu* menu = top->menu();
  for (int k = 1; k < path.size(); ++k) {
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000)) break;
    QAction* item = nullptr;
    for (QAction* a : menu->actions())
      if (caption(a) == path[k]) item = a;
    if (!item || !item->isEnabled()) break;
    const QPoint at = menu->actionGeometry(item).center();
    QTest::mouseMove(menu, at);
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, at);
    if (k + 1 == path.size()) return true;
    if (!item->menu()) break;
    menu = item->menu();
  }
  close_all();
  return false;
}

// A click on a tool-bar button: the widget the tool bar shows for the action.
inline bool click_tool(QMainWindow* w, const QString& tip) {
  for (QToolBar* bar : w->findChildren<QToolBar*>())
    for (QAction* a : bar->actions())
      if (a->toolTip() == tip)
        if (QWidget* b = bar->widgetForAction(a); b && b->isVisible() && b->isEnabled()) {
          click(b);
          return true;
        }
  return false;
}

// Ends a program whose play went wrong: the window on top answered Yes or
// OK or closed, else the main window's Exit chosen (at every tick until the
// program has ended).
inline void wind_down() {
  QWidget* m = modal();
  // A resource dialog that is not modal in Qt's sense, waited for all the same.
  for (QWidget* top : QApplication::topLevelWidgets())
    if (!m && top->isVisible() && qobject_cast<QDialog*>(top)) m = top;
  if (m) {
    for (const char* t : {"Yes", "OK", "Cancel"})
      if (QAbstractButton* b = button(m, t)) {
        b->click();
        return;
      }
    m->close();
  } else if (QMainWindow* w = main_window()) {
    if (QAction* a = action(w, "Exit")) a->trigger();
    else w->close();
  }
}

// Steps played one after the other: a step returns false while what it
// needs is not there yet, and is tried again at the next tick. A step that
// waits too long ends the play with a failure named after it, and `stuck`
// is called at every tick from then on (to end the program).
class player {
 public:
  struct step {
    std::string name;
    std::function<bool()> run;
  };
  player(std::vector<step> steps, std::function<void()> stuck) : steps_(std::move(steps)), stuck_(std::move(stuck)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    timer_.start(40);
  }
  const std::string& failure() const { return failure_; }
  bool finished() const { return next_ >= steps_.size(); }

 private:
  void tick() {
    if (!failure_.empty()) {
      if (!busy_ && stuck_) {
        busy_ = true;
        stuck_();
        busy_ = false;
      }
      return;
    }
    if (busy_ || next_ >= steps_.size()) return;
    // The program first takes the messages the last steps sent it, so that
    // a step finds the windows as the program leaves them after those (a
    // slow run handles fewer messages between two ticks). A program in a
    // modal wait takes none: the player waits a few ticks at most for it.
    // Nor does a step run while the program is inside one of its calls
    // (showing a dialog handles events on the way) rather than where it
    // takes input: a click there would come before the program is ready
    // for it, as no user's click can.
    if ((!platform::kit::kit().posted.empty() || platform::kit::be().messages_waiting() ||
         !platform::kit::be().taking_input()) &&
        ++held_ <= 50)
      return;
    held_ = 0;
    busy_ = true;  // a step that runs a nested loop does not start the next one
    const bool done = steps_[next_].run();
    busy_ = false;
    if (done) {
      ++next_;
      tries_ = 0;
    } else if (++tries_ == 1) {
      waiting_.start();
    } else if (tries_ > 500 || waiting_.elapsed() > 20000) {
      // 20 s without what the step waits for (a step that itself waits, as
      // for a window to become active, counts its own time too).
      failure_ = "step \"" + steps_[next_].name + "\" never found what it needs";
      return;
    }
    if (next_ >= steps_.size()) timer_.stop();
  }
  std::vector<step> steps_;
  std::function<void()> stuck_;
  QTimer timer_;
  std::size_t next_ = 0;
  int tries_ = 0;
  int held_ = 0;
  QElapsedTimer waiting_;
  bool busy_ = false;
  std::string failure_;
};

}  // namespace qt_input
