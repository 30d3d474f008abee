// tessiwin run in this process on the Qt backend on the bundled example with
// the live plot and a question after every cycle (Ls2 = -4): the modeless
// "Stop refinement" button opens with the first cycle, each cycle asks
// "Continue refinement ?" and the last tells "Refinement finished!", the stop
// button gone once the cycles are over. The questions are answered by real
// clicks (YES, NO, the close box) and the stop button is clicked while a
// question is open: each answer ends or goes on with the run as it says; a
// second run on the same control file has its own stop button.
#include <gtest/gtest.h>

#include <QPointer>
#include <algorithm>
#include <set>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/dfinou.h"
#include "platform/os/os.h"
#include "platform/qt/qt_replay.h"
#include "test_temp.h"
#include "platform/qt/tests/engine_windowed/tessiwin_play.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "tests/platform/real_session.h"

namespace fs = std::filesystem;
using qt_input::player;

namespace {

using tessiwin_play::click_in;
using tessiwin_play::question;

enum class after_cycle_1 { yes, close_box, no, stop_button };

struct cycles_case {
  const char* name;
  after_cycle_1 how;
  bool run_again;         // the same control file run again, stopped by its button
  int status;             // the program's end status
  bool profile_written;   // the end-of-run profile file
  const char* last_box;   // the text of the last box shown
};

class TessiwinCycles : public ::testing::TestWithParam<cycles_case> {};

TEST_P(TessiwinCycles, TheQuestionAfterEachCycleAnsweredByClicks) {
  const cycles_case c = GetParam();
  real_session session("tessiwin_real_events_cycles", {"TESSIVAL"});
  const fs::path& dir = session.dir();
  fs::copy_file(fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.dat", dir / "sic_zn.dat");
  // The live example with a question after every cycle and two cycles.
  tessiwin_play::copy_control_file(fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn_live.pcr", dir / "sic_zn_q.pcr",
                                   "   0   0   1   0   1   0  -4   0   0   1  10   1   1   0   0   0   0", "  2");
  // The stop button of this run (a run before it in this process, ended by
  // a stop, may have left its own on the screen).
  std::vector<QPointer<QWidget>> earlier;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->windowTitle() == "Tessival refinement") earlier.emplace_back(top);
  auto stop_button = [earlier]() -> QAbstractButton* {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      const bool old = std::any_of(earlier.begin(), earlier.end(), [top](const QPointer<QWidget>& e) { return e == top; });
      if (!old && top->isVisible() && top->windowTitle() == "Tessival refinement")
        if (QAbstractButton* b = qt_input::button(top, "Stop refinement")) return b;
    }
    return nullptr;
  };
  std::vector<std::string> seen;
  bool stop_shown = false;
  std::vector<player::step> steps{
      {"the stop button beside the first question", [&] {
         if (!stop_button() || !question("Cycle:  1", nullptr)) return false;
         stop_shown = true;
         return true;
       }},
      {"the first question answered", [&] {
         QWidget* d = question("Cycle:  1", &seen);
         switch (c.how) {
           case after_cycle_1::yes: return click_in(d, "YES");
           case after_cycle_1::no: return click_in(d, "NO");
           case after_cycle_1::close_box: d->close(); return true;
           case after_cycle_1::stop_button:
             qt_input::click(stop_button());
             return true;
         }
         return false;
       }},
  };
  // Whether the stop button still stood once the cycles were over: beside
  // "Refinement finished!", beside the question after the run.
  bool stop_at_end = false, stop_after_run = false, stop_in_second_run = false;
  if (c.how == after_cycle_1::yes || c.how == after_cycle_1::close_box) {
    steps.push_back({"OK to the end of the refinement", [&] {
                       QWidget* d = question("Tessival Refinement", nullptr);
                       if (!d || tessiwin_play::labels_of(d) != "Refinement finished!") return false;
                       question("Tessival Refinement", &seen);
                       stop_at_end = stop_button() != nullptr;
                       return click_in(d, "OK");
                     }});
    steps.push_back({"the question after the run", [&] {
                       QWidget* d = qt_input::modal();
                       if (!d || tessiwin_play::labels_of(d).find("Continue with the same") == std::string::npos)
                         return false;
                       stop_after_run = stop_button() != nullptr;
                       return true;
                     }});
    if (c.run_again) {
      steps.push_back({"OK to the same control file", [] { return qt_input::click_modal_button("OK"); }});
      steps.push_back({"the second run's stop button clicked at its first question", [&] {
                         QAbstractButton* b = stop_button();
                         if (!b || !question("Cycle:  1", nullptr)) return false;
                         stop_in_second_run = true;
                         qt_input::click(b);
                         return true;
                       }});
    } else {
      for (auto& s : tessiwin_play::no_further_run()) steps.push_back(std::move(s));
    }
  }
  steps.push_back({"OK to the last box", [&] {
                     QWidget* d = qt_input::modal();
                     if (!d || !qt_input::button(d, "OK") || d->windowTitle().trimmed() == "Cycle:  1") return false;
                     seen.push_back("last: " + tessiwin_play::labels_of(d));
                     return click_in(d, "OK");
                   }});
  player p(std::move(steps), tessiwin_play::answer_no_or_ok);
  const int status = tessiwin_play::run({"sic_zn_q", "sic_zn.dat"});
  std::string all;
  for (const auto& s : seen) all += s + "\n";
  EXPECT_EQ(p.failure(), "") << all;
  EXPECT_TRUE(stop_shown);
  EXPECT_EQ(status, c.status) << all;
  EXPECT_EQ(fs::exists(dir / "sic_zn_q.prf"), c.profile_written) << all;
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), "Cycle:  1: Continue refinement ?");
  if (c.how == after_cycle_1::yes || c.how == after_cycle_1::close_box) {
    EXPECT_NE(all.find("Tessival Refinement: Refinement finished!\n"), std::string::npos) << all;
    // Once the cycles are over there is nothing left to stop.
    EXPECT_FALSE(stop_at_end) << "the stop button beside \"Refinement finished!\"";
    EXPECT_FALSE(stop_after_run) << "the stop button beside the questions after the run";
    EXPECT_EQ(stop_in_second_run, c.run_again);
  }
  EXPECT_EQ(seen.back(), std::string("last: ") + c.last_box) << all;
  // No other question came between (a stop ends the run at once).
  EXPECT_EQ(seen.size(), c.profile_written ? 3u : 2u) << all;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, TessiwinCycles,
    ::testing::Values(cycles_case{"yes", after_cycle_1::yes, false, 0, true, "NORMAL END OF TESSIVAL"},
                      cycles_case{"close_box", after_cycle_1::close_box, false, 0, true, "NORMAL END OF TESSIVAL"},
                      cycles_case{"no", after_cycle_1::no, false, 1, false, "Tessival stopped!"},
                      cycles_case{"stop_button", after_cycle_1::stop_button, false, 1, false,
                                  "Stop refinement procedure"},
                      cycles_case{"again_stopped", after_cycle_1::yes, true, 1, true, "Stop refinement procedure"}),
    [](const ::testing::TestParamInfo<cycles_case>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// Two patterns refined jointly, one cycle, the questions on: after the first
// pattern's plot "Next Pattern ?" is asked; YES plots the second, NO leaves
// the remaining patterns unplotted for this cycle; the run ends normally
// either way.
struct next_case {
  const char* name;
  const char* answer;
  bool second_plotted;
};

class TessiwinNextPattern : public ::testing::TestWithParam<next_case> {};

TEST_P(TessiwinNextPattern, NextPatternAnsweredByAClick) {
  const next_case c = GetParam();
  real_session session("tessiwin_real_events_next", {"TESSIVAL"});
  const fs::path& dir = session.dir();
  const fs::path job = fs::path(TEST_DATA_DIR) / "engine" / "joint_job";
  for (const char* f : {"xray.dat", "neutron.dat"}) fs::copy_file(job / f, dir / f);
  tessiwin_play::copy_control_file(job / "joint.pcr", dir / "joint.pcr", "   0   0   1   0  -4   0   3  10   0   0   0",
                                   "  1");
  std::vector<std::string> seen;
  bool second_plot = false;
  // A plot window of the second pattern: one this run made (a run before it
  // in this process may have left one).
  const QString second = "Tessival Refinement for pattern #  2";
  std::set<QWidget*> before;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->windowTitle() == second) before.insert(top);
  auto new_second = [&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible() && top->windowTitle() == second && !before.count(top)) return true;
    return false;
  };
  std::vector<player::step> steps{
      {"the first pattern's question answered", [&] {
         QWidget* d = question("Pattern:  1", &seen);
         return d && click_in(d, c.answer);
       }},
      {"OK to the end of the refinement", [&] {
         second_plot = new_second();
         return click_in(question("Tessival Refinement", &seen), "OK");
       }},
  };
  for (auto& s : tessiwin_play::no_further_run()) steps.push_back(std::move(s));
  steps.push_back({"OK to the last box", [] { return qt_input::click_modal_button("OK"); }});
  player p(std::move(steps), tessiwin_play::answer_no_or_ok);
  const int status = tessiwin_play::run({"joint"});
  std::string all;
  for (const auto& s : seen) all += s + "\n";
  EXPECT_EQ(p.failure(), "") << all;
  EXPECT_EQ(status, 0) << all;
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), "Pattern:  1: Next Pattern ?");
  EXPECT_EQ(second_plot, c.second_plotted);
}

INSTANTIATE_TEST_SUITE_P(Answers, TessiwinNextPattern,
                         ::testing::Values(next_case{"yes", "YES", true}, next_case{"no", "NO", false}),
                         [](const ::testing::TestParamInfo<next_case>& i) { return std::string(i.param.name); });

}  // namespace
