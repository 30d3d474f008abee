// The Tab order of a dialog as the tests of the dialogs' layout read it.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

// The names of the widgets of a dialog that Tab stops at, in its order (a
// widget without a name by its class).
inline std::vector<std::string> tab_stops(QWidget* d) {
  std::vector<std::string> out;
  QWidget* w = d;
  for (int k = 0; k < 100000; ++k) {
    w = w->nextInFocusChain();
    if (!w || w == d) break;
    if (d->isAncestorOf(w) && !w->focusProxy() && (w->focusPolicy() & Qt::TabFocus))
      out.push_back(w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName().toStdString());
  }
  return out;
}

// The names one line, a blank apart.
inline std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
  return out;
}
