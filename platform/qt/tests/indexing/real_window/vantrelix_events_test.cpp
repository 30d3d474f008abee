// vantrelix run in this process on the Qt backend on the NaCl peak list and
// driven by real clicks and typing: Yes to the control-file question, a click
// on "my X-Ray diffractometer" and OK, U typed into the resolution dialog and
// Enter, then the end box's button. The control file written carries the
// typed U, or no U at all where the typed text is no finite number; each
// dialog closes when it is answered.
#include <gtest/gtest.h>

#include <QRadioButton>
#include <filesystem>

#include "indexing/vantrelix/vantrelix_front.h"
#include "platform/os/os.h"
#include "platform/qt/qt_replay.h"
#include "test_temp.h"
#include "platform/qt/tests/indexing/real_window/indexer_play.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "tests/platform/real_session.h"

namespace fs = std::filesystem;
using qt_input::player;

using qt_input::modal_titled;

struct typed_u {
  const char* typed;
  const char* line;  // the resolution line of the control file, absent when null
};

class VantrelixEvents : public ::testing::TestWithParam<typed_u> {};

TEST_P(VantrelixEvents, MyXRayDiffractometerClickedAndItsUTypedReachTheControlFile) {
  const typed_u c = GetParam();
  real_session session("vantrelix_events", {"TARQUIL", "TESSIVAL"});
  const fs::path& dir = session.dir();
  fs::copy_file(EXAMPLE_INPUT, dir / "nacl.vti");

  bool first_checked = false, mine_checked = false;
  QString w_shown;
  const indexer_play::play_result r = indexer_play::up_to_the_end_box(
      {
          {"Yes to the control files", [] {
             QWidget* d = modal_titled("VANTRELIX");
             if (!d) return false;
             qt_input::click(qt_input::button(d, "Yes"));
             return true;
           }},
          {"my X-Ray diffractometer, OK", [&] {
             QWidget* d = modal_titled("Select your diffractometer:");
             auto* first = d ? d->findChild<QRadioButton*>("item2") : nullptr;
             auto* mine = d ? d->findChild<QRadioButton*>("item4") : nullptr;
             if (!first || !mine) return false;
             first_checked = first->isChecked();
             qt_input::click(mine, QPoint(8, mine->height() / 2));  // on its circle
             mine_checked = mine->isChecked() && !first->isChecked();
             qt_input::click(qt_input::button(d, "OK"));
             return true;
           }},
          {"U typed, Enter", [&] {
             QWidget* d = modal_titled("Enter U,V,W instrumental resolution parameters:");
             auto* u = d ? d->findChild<QLineEdit*>("item2") : nullptr;
             auto* w = d ? d->findChild<QLineEdit*>("item6") : nullptr;
             if (!u || !w) return false;
             w_shown = w->text();
             qt_input::type(u, c.typed);
             QTest::keyClick(u, Qt::Key_Return);
             return true;
           }},
      },
      [] { return indexing::vantrelix::run({"nacl.vti"}); });
  EXPECT_EQ(r.failure, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(first_checked);
  EXPECT_TRUE(mine_checked);
  EXPECT_EQ(w_shown.toStdString(), "0.02");
  const std::string pcr = indexer_play::slurp(dir / "nacl_1.pcr");
  if (c.line) {
    EXPECT_NE(pcr.find(c.line), std::string::npos) << pcr;
  }
  for (const char* bad : {"nan", "NaN", "NAN", "inf", "Inf", "INF"})
    EXPECT_EQ(pcr.find(bad), std::string::npos) << bad << " in\n" << pcr;
}

INSTANTIATE_TEST_SUITE_P(TypedU, VantrelixEvents,
                         ::testing::Values(typed_u{"0.0125", "\n  0.0125  0.0000  0.0200 "}, typed_u{"nan", nullptr},
                                           typed_u{"inf", nullptr}));
