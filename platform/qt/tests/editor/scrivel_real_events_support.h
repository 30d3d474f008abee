// What the editor's real-event tests share: the lines of a file written,
// and a click on a dialog's tab by its text.
#pragma once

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

}  // namespace scrivel_real_events
