// Steps and helpers shared by the real-event plays of the indexers run in the
// test's process: a file read whole, the click on the button of vantrelix's
// end box, and a play that ends there.
#pragma once

#include <QAbstractButton>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/qt/tests/platform/qt_input.h"

namespace indexer_play {

// The whole text of a file ("" when it cannot be read).
inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The button of the box vantrelix ends with, clicked once it shows.
inline qt_input::player::step end_box() {
  return {"the end box's button", [] {
            QWidget* d = qt_input::modal_titled("VANTREL program");
            QAbstractButton* bye = d ? qt_input::button(d, "Kenavo !") : nullptr;
            if (!bye) return false;
            qt_input::click(bye);
            return true;
          }};
}

// The steps played, then vantrelix's end box answered, while `run` runs the
// program: its end status and the play's failure ("" when every step ran).
struct play_result {
  int status;
  std::string failure;
};
template <class Run>
play_result up_to_the_end_box(std::vector<qt_input::player::step> steps, Run run) {
  steps.push_back(end_box());
  qt_input::player p(std::move(steps), qt_input::wind_down);
  const int status = run();
  return {status, p.failure()};
}

}  // namespace indexer_play
