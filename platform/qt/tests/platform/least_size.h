// A window of a program run in the test's process looked at as a user who
// resizes it sees it: shrunk to the least size it takes (dragged smaller
// until it gives no more), or made large, and its widgets checked where
// they stand. The faults are those of platform::qt::layout_faults for the
// items of a dialog, and for every window: a field, a status-bar part, a
// list or a tab bar that cuts the text it shows, a menu or tool-bar button
// hidden past its bar's end, a text area or drawing
// whose scroll bars have no room, a window larger than the screen, a main
// short title the window's frame cuts. Pictures of what was looked at are kept
// in the folder LEAST_SIZE_PICTURES names, when it names one.
#pragma once

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QAction>
#include <QToolBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QWidget>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/qt/qt_layout.h"

namespace least_size {

// The room a window manager's frame takes beside a window's title: its
// buttons and margins (as the kit's message boxes keep for theirs).
constexpr int title_frame = 120;
// The widest title (with that frame) a window keeps whole at its least
// width: a longer one (a file's path) may be cut there, so that a window
// can still be made 400 pixels narrow.
constexpr int short_title = 380;

// One step of a user's drag to a smaller size: the window asked for 1 x 1
// takes the least size its widgets allow now. A window whose parts give
// way as it narrows (the status bar's shares) allows less after that: true
// once a drag gives no more.
inline bool shrink_step(QWidget* top) {
  QCoreApplication::processEvents();
  const QSize before = top->size();
  top->resize(1, 1);
  QCoreApplication::processEvents();
  return top->size() == before;
}

// The window's least size reached: shrink_step until it gives no more (at
// most 20 drags).
inline QSize shrink(QWidget* top) {
  for (int k = 0; k < 20 && !shrink_step(top); ++k) {}
  return top->size();
}

// The text a widget's name stands for in a fault: its object name, else its
// class.
inline std::string name_of(QWidget* w) {
  const QString n = w->objectName();
  return (n.isEmpty() ? QString(w->metaObject()->className()) : n).toStdString();
}

// The room a line edit draws its text in: its contents less the text
// margins and the edit's own 2 pixels on either side.
inline int edit_room(QLineEdit* e) {
  QStyleOptionFrame opt;
  opt.initFrom(e);
  opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
  const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins());
  return r.width() - 2 * 2;
}

// The room of the test's screen (its available part).
inline QSize room() {
  const QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->availableGeometry().size() : QSize(1280, 1024);
}

// The window made as large as asked, or as the screen allows with a window
// manager's borders and title bar (a test runs on a small screen too).
inline void enlarge(QWidget* top, QSize large) {
  top->resize(large.boundedTo(room() - QSize(16, 40)));
  QCoreApplication::processEvents();
}

// Faults of a shown window at its present size, one line each, named by
// `name`: those of a dialog's items, and any field, status-bar part, list
// entry or tab title cut, scroll bars without room, a window beyond the
// screen, a short title cut by the frame.
inline std::vector<std::string> faults(QWidget* top, const std::string& name) {
  std::vector<std::string> out = platform::qt::layout_faults(top, name);
  auto fault = [&](const std::string& what) { out.push_back(name + ": " + what); };
  for (QLineEdit* e : top->findChildren<QLineEdit*>()) {
    if (!e->isVisible() || e->window() != top->window() || e->text().isEmpty()) continue;
    if (e->fontMetrics().horizontalAdvance(e->text()) > edit_room(e))
      fault("field " + name_of(e) + " cuts \"" + e->text().toStdString() + "\" (" + std::to_string(edit_room(e)) +
            " px)");
    else if (e->height() < e->fontMetrics().height())
      fault("field " + name_of(e) + " is " + std::to_string(e->height()) + " px high, lower than its text");
  }
  for (QStatusBar* bar : top->findChildren<QStatusBar*>()) {
    if (!bar->isVisible() || bar->window() != top->window()) continue;
    int k = 0;
    for (QLabel* l : bar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (!l->isVisible() || l->window() != top->window()) continue;
      ++k;
      const QString t = l->text().trimmed();
      if (t.isEmpty()) continue;
      const QRect room = l->contentsRect();
      if (l->fontMetrics().horizontalAdvance(t) > room.width() || l->fontMetrics().height() > room.height())
        fault("status part " + std::to_string(k) + " cuts \"" + t.toStdString() + "\" (" +
              std::to_string(room.width()) + " x " + std::to_string(room.height()) + " px)");
      if (!bar->rect().contains(l->geometry()))
        fault("status part " + std::to_string(k) + " \"" + t.toStdString() + "\" lies past the bar's end");
    }
  }
  for (QListWidget* l : top->findChildren<QListWidget*>()) {
    if (!l->isVisible() || l->window() != top->window()) continue;
    for (int i = 0; i < l->count(); ++i)
      if (l->fontMetrics().horizontalAdvance(l->item(i)->text().trimmed()) + 2 * 3 > l->viewport()->width()) {
        fault("list " + name_of(l) + " cuts \"" + l->item(i)->text().toStdString() + "\"");
        break;
      }
  }
  for (QTabBar* b : top->findChildren<QTabBar*>()) {
    if (!b->isVisible() || b->window() != top->window()) continue;
    for (int i = 0; i < b->count(); ++i)
      if (!b->rect().contains(b->tabRect(i)) || b->fontMetrics().horizontalAdvance(b->tabText(i)) > b->tabRect(i).width())
        fault("tab \"" + b->tabText(i).toStdString() + "\" cut");
  }
  // A main window shows every entry of its menu bar and every button of its
  // tool bar: none hidden behind the "more" button of a bar narrower than
  // what it holds.
  if (auto* m = qobject_cast<QMainWindow*>(top)) {
    for (QMenuBar* b : m->findChildren<QMenuBar*>()) {
      if (!b->isVisible()) continue;
      const QWidget* more = b->findChild<QWidget*>("qt_menubar_ext_button");
      const int end = more && more->isVisible() ? more->geometry().left() : b->width();
      for (QAction* a : b->actions()) {
        const QRect r = b->actionGeometry(a);
        if (a->isVisible() && !a->isSeparator() && (r.isEmpty() || r.left() < 0 || r.right() >= end))
          fault("menu \"" + a->text().remove('&').toStdString() + "\" hidden past the menu bar's end");
      }
    }
    for (QToolBar* t : m->findChildren<QToolBar*>()) {
      if (!t->isVisible()) continue;
      for (QAction* a : t->actions())
        if (QWidget* w = t->widgetForAction(a); a->isVisible() && !a->isSeparator() && w && !w->isVisible())
          fault("tool-bar button \"" + a->toolTip().toStdString() + "\" hidden past the tool bar's end");
    }
  }
  // A scrolling area whose scroll bars are shown must leave them room to be
  // dragged, and a view to scroll.
  for (QAbstractScrollArea* a : top->findChildren<QAbstractScrollArea*>()) {
    if (!a->isVisible() || a->window() != top->window()) continue;
    for (QScrollBar* s : {a->horizontalScrollBar(), a->verticalScrollBar()}) {
      if (!s->isVisible()) continue;
      QStyleOptionSlider opt;
      opt.initFrom(s);
      opt.orientation = s->orientation();
      opt.minimum = s->minimum();
      opt.maximum = s->maximum();
      opt.sliderPosition = s->sliderPosition();
      opt.pageStep = s->pageStep();
      const QRect groove = s->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarGroove, s);
      const int length = s->orientation() == Qt::Horizontal ? groove.width() : groove.height();
      if (length < 2 * s->style()->pixelMetric(QStyle::PM_ScrollBarSliderMin, &opt, s))
        fault(std::string(s->orientation() == Qt::Horizontal ? "horizontal" : "vertical") + " scroll bar of " +
              name_of(a) + " has a groove " + std::to_string(length) + " px long");
    }
    if (a->viewport()->width() < 8 || a->viewport()->height() < 8)
      fault("the view of " + name_of(a) + " is " + std::to_string(a->viewport()->width()) + " x " +
            std::to_string(a->viewport()->height()) + " px");
  }
  if (top->isWindow()) {
    const QRect f = top->frameGeometry();
    const QSize screen = room();
    if (f.width() > screen.width() || f.height() > screen.height())
      fault("the window is " + std::to_string(f.width()) + " x " + std::to_string(f.height()) +
            " px, larger than the screen");
    const QString title = top->windowTitle().trimmed();
    const int need = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(title) + title_frame;
    if (!title.isEmpty() && need <= short_title && need > top->width())
      fault("the title \"" + title.toStdString() + "\" needs " + std::to_string(need) + " px, the window is " +
            std::to_string(top->width()) + " px wide");
  }
  return out;
}

// A picture of the window kept under that name where LEAST_SIZE_PICTURES
// names a folder.
inline void keep(QWidget* top, const std::string& picture) {
  if (const char* d = std::getenv("LEAST_SIZE_PICTURES"); d && top)
    top->grab().save(QString("%1/%2.png").arg(d, QString::fromStdString(picture)));
}

// The faults of a list in one text, a line each.
inline std::string lines(const std::vector<std::string>& faults) {
  std::string all;
  for (const std::string& f : faults) all += f + "\n";
  return all;
}

}  // namespace least_size
