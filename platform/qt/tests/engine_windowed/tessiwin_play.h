// tessiwin run in the test's process on the Qt backend, and the answers a
// user clicks in its questions: the labels of a question, a click on one of
// its buttons, the two questions after a run answered No (the program then
// ends), a control file with its plot codes and cycles set, and the run
// itself with its end status.
#pragma once

#include <QLabel>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "engine/dfxpc.h"
#include "engine/windowed/windowed.h"
#include "platform/realwin/realwin.h"
#include "platform/qt/tests/platform/qt_input.h"

namespace tessiwin_play {

// The texts of the labels of a window, trimmed, in one line.
inline std::string labels_of(QWidget* w) {
  std::string s;
  for (QLabel* l : w->findChildren<QLabel*>())
    if (!l->text().trimmed().isEmpty()) s += (s.empty() ? "" : "|") + l->text().trimmed().toStdString();
  return s;
}

// The modal window on top when its title is that: its labels are kept.
inline QWidget* question(const QString& title, std::vector<std::string>* seen) {
  QWidget* d = qt_input::modal_titled(title);
  if (d && seen) seen->push_back(title.toStdString() + ": " + labels_of(d));
  return d;
}

// A click on the button of that text in a window; false without it.
inline bool click_in(QWidget* d, const char* text) {
  QAbstractButton* b = qt_input::button(d, text);
  if (!b) return false;
  qt_input::click(b);
  return true;
}

// The questions after a run: not the same control file again, no other
// data: the program then says its end.
inline std::vector<qt_input::player::step> no_further_run() {
  return {{"no to the same control file", [] { return qt_input::click_modal_button("No"); }},
          {"no to other data", [] { return qt_input::click_modal_button("No"); }}};
}

// A control file copied with the line after "!Ipr" replaced (the output
// and plot codes) and its number of cycles (the line after "!NCY") set.
inline void copy_control_file(const std::filesystem::path& from, const std::filesystem::path& to,
                              const std::string& ipr_line, const char* cycles) {
  std::ifstream in(from);
  std::ofstream out(to);
  std::string line, prev;
  while (std::getline(in, line)) {
    if (prev.rfind("!Ipr", 0) == 0) line = ipr_line;
    if (prev.rfind("!NCY", 0) == 0) line.replace(0, 3, cycles);
    out << line << "\n";
    prev = line;
  }
}

// What ends a play gone wrong: every question answered No, every box OK.
inline void answer_no_or_ok() {
  qt_input::click_modal_button("NO") || qt_input::click_modal_button("No") || qt_input::click_modal_button("OK");
}

// tessiwin on those arguments until it ends; its end status.
inline int run(std::vector<std::string> arguments) {
  engine::tessival_2k::program_arguments = std::move(arguments);
  engine::windowed::install();
  engine::windowed::reset_stop_dialog();
  int status = 0;
  try {
    realwin::initialize_realwin();
    engine::windowed::tessiwin();
  } catch (const crystlib::program_stop& stop) {
    status = stop.status();
  }
  crystlib::units::close_all();
  return status;
}

}  // namespace tessiwin_play
