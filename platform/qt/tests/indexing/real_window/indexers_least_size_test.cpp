// vantrelix and morlinix run in this process on the Qt backend on the NaCl
// examples: every window they show looked at as it comes, dragged to the
// least size it takes (the progress and condensed-output windows also made
// large), then answered by a click: Yes to the control file, "my X-Ray
// diffractometer" and OK, OK to the U, V, W and to each box, and the end
// box's button. No label, button, field or status part cuts its text, and
// the scroll bars have room.
#include <gtest/gtest.h>

#include <QRadioButton>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>

#include "indexing/morlinix/morlinix_front.h"
#include "indexing/vantrelix/vantrelix_front.h"
#include "platform/qt/tests/indexing/real_window/indexer_play.h"
#include "platform/qt/tests/platform/least_size.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "tests/platform/real_session.h"

namespace fs = std::filesystem;
using qt_input::player;

using qt_input::window_starting;

namespace {

std::string labels_of(QWidget* w) {
  std::string s;
  for (QLabel* l : w->findChildren<QLabel*>())
    if (!l->text().trimmed().isEmpty()) s += (s.empty() ? "" : "|") + l->text().trimmed().toStdString();
  return s;
}

struct indexer {
  const char* name;
  const char* input;   // the example copied, and the name it is run on
  const char* copied;
  std::vector<const char*> windows;  // titles of its text windows
  const char* end_button;
  std::function<int(const std::string&)> run;
};

// A case named by its program in the test's messages.
void PrintTo(const indexer& x, std::ostream* os) { *os << x.name; }

class IndexerLeastSize : public ::testing::TestWithParam<indexer> {};

TEST_P(IndexerLeastSize, EveryWindowOfARunAtItsLeastSizeShowsItsTextsWhole) {
  const indexer& x = GetParam();
  real_session session(x.name, {"TARQUIL", "TESSIVAL"});
  fs::copy_file(x.input, session.dir() / x.copied);
  std::vector<std::string> faults;
  std::set<std::string> looked;
  auto look = [&](QWidget* w, const std::string& name, QSize large = {}) {
    if (!w || looked.count(name)) return;
    looked.insert(name);
    least_size::shrink(w);
    for (const std::string& f : least_size::faults(w, name + " at its least size")) faults.push_back(f);
    least_size::keep(w, std::string(x.name) + " " + name + " least");
    if (large.isEmpty()) return;
    least_size::enlarge(w, large);
    for (const std::string& f : least_size::faults(w, name + " enlarged")) faults.push_back(f);
    least_size::keep(w, std::string(x.name) + " " + name + " large");
  };
  bool ended = false;
  player p(
      {{"every window looked at and answered", [&] {
          QWidget* d = qt_input::modal();
          if (!d) return false;
          for (const char* t : x.windows) look(window_starting(t), t, {1200, 900});
          const std::string name = d->windowTitle().trimmed().toStdString() + " [" + labels_of(d) + "]";
          look(d, name);
          if (QAbstractButton* bye = qt_input::button(d, x.end_button)) {
            qt_input::click(bye);
            ended = true;
            return true;
          }
          if (auto* mine = d->findChild<QRadioButton*>("item4"); mine && d->windowTitle().contains("diffractometer"))
            qt_input::click(mine, QPoint(8, mine->height() / 2));
          if (QAbstractButton* yes = qt_input::button(d, "Yes")) qt_input::click(yes);
          else if (QAbstractButton* ok = qt_input::button(d, "OK")) qt_input::click(ok);
          return false;
        }}},
      qt_input::wind_down);
  const int status = x.run(x.copied);
  EXPECT_EQ(p.failure(), "");
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(ended);
  std::string seen;
  for (const std::string& l : looked) seen += l + "\n";
  EXPECT_GE(looked.size(), 5u) << seen;
  EXPECT_TRUE(faults.empty()) << least_size::lines(faults) << "looked at:\n" << seen;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, IndexerLeastSize,
    ::testing::Values(indexer{"vantrelix_least_size", VANTRELIX_INPUT, "nacl.vti", {"VANTREL04"}, "Kenavo !",
                              [](const std::string& f) { return indexing::vantrelix::run({f}); }},
                      indexer{"morlinix_least_size", MORLINIX_INPUT, "nacl.INP", {"MORLINIX", "Condensed output:"},
                              "Bye !", [](const std::string& f) { return indexing::morlinix::run(f); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
