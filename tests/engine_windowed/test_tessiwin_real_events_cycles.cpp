// tessiwin run in this process on the Qt backend on the bundled example with
// the live plot and a question after every cycle (Ls2 = -4): the modeless
// "Stop refinement" button opens with the first cycle, each cycle asks
// "Continue refinement ?" and the last tells "Refinement finished!". The
// questions are answered by real clicks (YES, NO, the close box) and the stop
// button is clicked while a question is open: each answer ends or goes on
// with the run as it says.
#include <gtest/gtest.h>

#include <QLabel>
#include <set>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "engine/dfinou.h"
#include "engine/dfxpc.h"
#include "engine/windowed/windowed.h"
#include "platform/os/os.h"
#include "platform/qt/qt_replay.h"
#include "platform/realwin/realwin.h"
#include "test_temp.h"
#include "tests/platform/qt_input.h"
#include "tests/platform/real_session.h"

namespace fs = std::filesystem;
using qt_input::player;

namespace {

// The texts of the labels of a window, trimmed, in one line.
std::string labels_of(QWidget* w) {
  std::string s;
  for (QLabel* l : w->findChildren<QLabel*>())
    if (!l->text().trimmed().isEmpty()) s += (s.empty() ? "" : "|") + l->text().trimmed().toStdString();
  return s;
}

// The modal window on top when its title is that: its labels are kept.
QWidget* question(const QString& title, std::vector<std::string>* seen) {
  QWidget* d = qt_input::modal_titled(title);
  if (d && seen) seen->push_back(title.toStdString() + ": " + labels_of(d));
  return d;
}

bool click_in(QWidget* d, const char* text) {
  QAbstractButton* b = qt_input::button(d, text);
  if (!b) return false;
  qt_input::click(b);
  return true;
}

enum class after_cycle_1 { yes, close_box, no, stop_button };

struct cycles_case {
  const char* name;
  after_cycle_1 how;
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
  {
    // The live example with a question after every cycle and two cycles.
    std::ifstream in(fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn_live.pcr");
    std::ofstream out(dir / "sic_zn_q.pcr");
    std::string line, prev;
    while (std::getline(in, line)) {
      if (prev.rfind("!Ipr", 0) == 0) line = "   0   0   1   0   1   0  -4   0   0   1  10   1   1   0   0   0   0";
      if (prev.rfind("!NCY", 0) == 0) line.replace(0, 3, "  2");
      out << line << "\n";
      prev = line;
    }
  }
  std::vector<std::string> seen;
  bool stop_shown = false;
  std::vector<player::step> steps{
      {"the stop button beside the first question", [&] {
         QWidget* stop = qt_input::window_titled("Tessival refinement");
         if (!stop || !question("Cycle:  1", nullptr)) return false;
         stop_shown = qt_input::button(stop, "Stop refinement") != nullptr;
         return true;
       }},
      {"the first question answered", [&] {
         QWidget* d = question("Cycle:  1", &seen);
         switch (c.how) {
           case after_cycle_1::yes: return click_in(d, "YES");
           case after_cycle_1::no: return click_in(d, "NO");
           case after_cycle_1::close_box: d->close(); return true;
           case after_cycle_1::stop_button:
             return click_in(qt_input::window_titled("Tessival refinement"), "Stop refinement");
         }
         return false;
       }},
  };
  if (c.how == after_cycle_1::yes || c.how == after_cycle_1::close_box) {
    steps.push_back({"OK to the end of the refinement", [&] {
                       return click_in(question("Tessival Refinement", &seen), "OK");
                     }});
    steps.push_back({"no to the same control file", [] { return qt_input::click_modal_button("No"); }});
    steps.push_back({"no to other data", [] { return qt_input::click_modal_button("No"); }});
  }
  steps.push_back({"OK to the last box", [&] {
                     QWidget* d = qt_input::modal();
                     if (!d || !qt_input::button(d, "OK") || d->windowTitle().trimmed() == "Cycle:  1") return false;
                     seen.push_back("last: " + labels_of(d));
                     return click_in(d, "OK");
                   }});
  player p(std::move(steps), [] {
    qt_input::click_modal_button("NO") || qt_input::click_modal_button("No") || qt_input::click_modal_button("OK");
  });
  namespace t2k = engine::tessival_2k;
  t2k::program_arguments = {"sic_zn_q", "sic_zn.dat"};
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
  }
  EXPECT_EQ(seen.back(), std::string("last: ") + c.last_box) << all;
  // No other question came between (a stop ends the run at once).
  EXPECT_EQ(seen.size(), c.profile_written ? 3u : 2u) << all;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, TessiwinCycles,
    ::testing::Values(cycles_case{"yes", after_cycle_1::yes, 0, true, "NORMAL END OF TESSIVAL"},
                      cycles_case{"close_box", after_cycle_1::close_box, 0, true, "NORMAL END OF TESSIVAL"},
                      cycles_case{"no", after_cycle_1::no, 1, false, "Tessival stopped!"},
                      cycles_case{"stop_button", after_cycle_1::stop_button, 1, false, "Stop refinement procedure"}),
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
  {
    std::ifstream in(job / "joint.pcr");
    std::ofstream out(dir / "joint.pcr");
    std::string line, prev;
    while (std::getline(in, line)) {
      if (prev.rfind("!Ipr", 0) == 0) line = "   0   0   1   0  -4   0   3  10   0   0   0";
      if (prev.rfind("!NCY", 0) == 0) line.replace(0, 3, "  1");
      out << line << "\n";
      prev = line;
    }
  }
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
  player p(
      {
          {"the first pattern's question answered", [&] {
             QWidget* d = question("Pattern:  1", &seen);
             return d && click_in(d, c.answer);
           }},
          {"OK to the end of the refinement", [&] {
             second_plot = new_second();
             return click_in(question("Tessival Refinement", &seen), "OK");
           }},
          {"no to the same control file", [] { return qt_input::click_modal_button("No"); }},
          {"no to other data", [] { return qt_input::click_modal_button("No"); }},
          {"OK to the last box", [] { return qt_input::click_modal_button("OK"); }},
      },
      [] { qt_input::click_modal_button("No") || qt_input::click_modal_button("OK"); });
  namespace t2k = engine::tessival_2k;
  t2k::program_arguments = {"joint"};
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
