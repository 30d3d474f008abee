// What galdor's real-event tests run in the test's process share: its
// periodic table's window and the element's found, a window's place written out, and the end
// of a play that stopped early (the quit question answered, else every main
// window closed).
#pragma once

#include <QApplication>
#include <QMainWindow>
#include <QRect>
#include <QWidget>
#include <string>

#include "platform/qt/tests/platform/qt_input.h"

namespace galdor_play {

// The periodic table's window while it is shown, or null.
inline QWidget* table_window() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && top->windowTitle().startsWith("Periodic table")) return top;
  return nullptr;
}

// The element's window while it is shown, or null.
inline QWidget* element_window() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && qobject_cast<QMainWindow*>(top) && !top->windowTitle().startsWith("Periodic table"))
      return top;
  return nullptr;
}

// A rectangle as WxH+X+Y.
inline std::string text_of(QRect r) {
  return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" +
         std::to_string(r.y());
}

// The end of a play that stopped early.
inline void wind_down() {
  if (!qt_input::click_modal_button("Yes"))
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible() && qobject_cast<QMainWindow*>(top)) top->close();
}

}  // namespace galdor_play
