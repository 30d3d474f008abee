// tessiwin run in this process on the Qt backend on the bundled example with
// the live plot and a question after each of two cycles: every window it
// shows looked at as it comes, dragged to the least size it takes (the main
// window and the plot also made large), then its question answered by a
// click: the stop button, each "Continue refinement ?", "Refinement
// finished!", the two questions after the run and the end box. No label,
// button, field or status part cuts its text, and the scroll bars have room.
#include <gtest/gtest.h>

#include <QPointer>
#include <filesystem>
#include <map>
#include <set>

#include "platform/qt/tests/engine_windowed/tessiwin_play.h"
#include "platform/qt/tests/platform/least_size.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "tests/platform/real_session.h"

namespace fs = std::filesystem;
using qt_input::player;

using qt_input::window_starting;

namespace {

// What a window is called in a fault: its title and its labels' texts.
std::string called(QWidget* w) { return w->windowTitle().trimmed().toStdString() + " [" + tessiwin_play::labels_of(w) + "]"; }

}  // namespace

TEST(TessiwinLeastSize, EveryWindowOfARunAtItsLeastSizeShowsItsTextsWhole) {
  real_session session("tessiwin_real_events_least_size", {"TESSIVAL"});
  const fs::path& dir = session.dir();
  fs::copy_file(fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.dat", dir / "sic_zn.dat");
  // The live example with a question after every cycle and two cycles.
  tessiwin_play::copy_control_file(fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn_live.pcr", dir / "sic_zn_q.pcr",
                                   "   0   0   1   0   1   0  -4   0   0   1  10   1   1   0   0   0   0", "  2");
  std::vector<std::string> faults;
  std::set<std::string> looked;  // the windows looked at
  auto look = [&](QWidget* w, const std::string& name, QSize large = {}) {
    if (!w || looked.count(name)) return;
    looked.insert(name);
    least_size::shrink(w);
    for (const std::string& f : least_size::faults(w, name + " at its least size")) faults.push_back(f);
    least_size::keep(w, "tessiwin " + name + " least");
    if (large.isEmpty()) return;
    least_size::enlarge(w, large);
    for (const std::string& f : least_size::faults(w, name + " enlarged")) faults.push_back(f);
    least_size::keep(w, "tessiwin " + name + " large");
  };
  bool ended = false;
  player p(
      {{"every window looked at and its question answered", [&] {
          if (QWidget* stop = window_starting("Tessival refinement")) look(stop, "the stop button");
          QWidget* d = qt_input::modal();
          if (!d) return false;
          look(window_starting("Tessival.2k_Multi_Pattern"), "the main window", {1200, 900});
          look(window_starting("Tessival Refinement for pattern"), "the plot", {1200, 900});
          const std::string name = called(d);
          look(d, name);
          if (name.find("NORMAL END") != std::string::npos) {
            ended = tessiwin_play::click_in(d, "OK");
            return ended;
          }
          // Yes to each cycle, No to a run again and to other data.
          (d->windowTitle().startsWith("Cycle") && tessiwin_play::click_in(d, "YES")) ||
              (d->windowTitle().startsWith("Cycle") && tessiwin_play::click_in(d, "Yes")) ||
              tessiwin_play::click_in(d, "NO") || tessiwin_play::click_in(d, "No") || tessiwin_play::click_in(d, "OK");
          return false;
        }}},
      tessiwin_play::answer_no_or_ok);
  const int status = tessiwin_play::run({"sic_zn_q", "sic_zn.dat"});
  EXPECT_EQ(p.failure(), "");
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(ended);
  std::string seen;
  for (const std::string& l : looked) seen += l + "\n";
  EXPECT_GE(looked.size(), 7u) << seen;
  EXPECT_TRUE(faults.empty()) << least_size::lines(faults) << "looked at:\n" << seen;
}
