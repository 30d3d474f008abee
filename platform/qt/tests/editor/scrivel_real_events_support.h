// What the editor's real-event tests share: the lines of a file written,
// a click on a dialog's tab by its text, and the end of a play that went
// wrong.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTabBar>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/qt/tests/platform/qt_input.h"

namespace scrivel_real_events {

inline std::vector<std::string> lines_of(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// A click on the tab whose text starts with that one, in a dialog: true
// once that tab is the one shown.
inline bool click_tab(QWidget* d, const QString& start) {
  for (QTabBar* bar : d ? d->findChildren<QTabBar*>() : QList<QTabBar*>())
    for (int i = 0; i < bar->count(); ++i)
      if (bar->tabText(i).remove('&').startsWith(start) && bar->isVisible()) {
        if (bar->currentIndex() != i) qt_input::click(bar, bar->tabRect(i).center());
        return bar->currentIndex() == i;
      }
  return false;
}

// A step that answers a message box that a dialog shows: its text kept,
// its first button of OK, No, Cancel clicked; false while no box is shown.
inline bool answer_box(std::vector<std::string>& texts) {
  auto* box = qobject_cast<QMessageBox*>(qt_input::modal());
  if (!box) return false;
  texts.push_back(box->text().toStdString());
  for (const char* t : {"OK", "No", "Cancel"})
    if (QAbstractButton* b = qt_input::button(box, t)) {
      qt_input::click(b);
      return true;
    }
  return true;
}

// Ends a play that went wrong: a box answered (No: nothing saved, else OK
// or Cancel), an open dialog left by its button named leave (Cancel, as OK
// might be refused again and again; Exit for the main window's own), else
// the kit's own ending.
inline void wind_down(const char* leave) {
  if (auto* box = qobject_cast<QMessageBox*>(qt_input::modal())) {
    for (const char* t : {"No", "OK", "Cancel"})
      if (QAbstractButton* b = qt_input::button(box, t)) {
        b->click();
        return;
      }
    box->close();
    return;
  }
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && qobject_cast<QDialog*>(top)) {
      if (QAbstractButton* b = qt_input::button(top, leave)) b->click();
      else top->close();
      return;
    }
  qt_input::wind_down();
}

}  // namespace scrivel_real_events
