// vantrelix run in this process on the Qt backend on the NaCl peak list with
// EXPO input asked for in its setting file: the EXPO dialog of the solution
// shows the values of the setting file (the Laue symbol for a space group left
// empty), and what the user then does with it, by real clicks and typing,
// decides the EXPO file: OK with typed values, OK with the fields cleared
// (their defaults), Enter in a field, Cancel, or the close box (as Cancel).
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>

#include "indexing/vantrelix/vantrelix_front.h"
#include "platform/os/os.h"
#include "platform/qt/qt_replay.h"
#include "test_temp.h"
#include "platform/qt/tests/indexing/real_window/indexer_play.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "tests/platform/real_session.h"

namespace fs = std::filesystem;
using qt_input::modal_titled;
using qt_input::player;

using indexer_play::slurp;

namespace {

enum class answer { ok, enter, cancel, close_box };

struct expo_case {
  const char* name;
  const char* structure;  // typed into the three fields (an empty text clears the field)
  const char* space_group;
  const char* contents;
  answer how;
  // The EXPO file's records, none when it is not written.
  const char* struct_line;
  const char* space_line;
  const char* cont_line;
};

class VantrelixExpoEvents : public ::testing::TestWithParam<expo_case> {};

TEST_P(VantrelixExpoEvents, TheExpoDialogAnsweredDecidesTheExpoFile) {
  const expo_case c = GetParam();
  real_session session("vantrelix_expo_events", {"TARQUIL", "TESSIVAL"});
  const fs::path& dir = session.dir();
  fs::copy_file(EXAMPLE_INPUT, dir / "nacl.vti");
  std::ofstream(dir / "cfg" / "vantrelix.ini") << "! Setting file for VANTRELIX\n[TESSIVAL]\ncreate_PCR_input_file=y\n"
                                                   "[EXPO]\ncreate_expo_input_file=y\nspace_group=\n"
                                                   "structure=nacl\ncell_content=Na 4 Cl 4\n";
  QString title_seen;
  std::vector<QString> shown;
  bool ok_default = false;
  const indexer_play::play_result r = indexer_play::up_to_the_end_box(
      {
          {"my X-Ray diffractometer, OK", [] {
             QAbstractButton* ok = qt_input::button(modal_titled("Select your diffractometer:"), "OK");
             if (!ok) return false;
             qt_input::click(ok);
             return true;
           }},
          {"the EXPO dialog answered", [&] {
             QWidget* d = modal_titled("Enter parameters for EXPO input file:");
             if (!d) return false;
             title_seen = d->windowTitle();
             QLineEdit* fields[3] = {d->findChild<QLineEdit*>("item2"), d->findChild<QLineEdit*>("item4"),
                                     d->findChild<QLineEdit*>("item6")};
             for (QLineEdit* e : fields)
               if (!e) return false;
             for (QLineEdit* e : fields) shown.push_back(e->text());
             auto* ok = qobject_cast<QPushButton*>(qt_input::button(d, "OK"));
             ok_default = ok && ok->isDefault();
             const char* typed[3] = {c.structure, c.space_group, c.contents};
             for (int k = 0; k < 3; ++k)
               if (typed[k]) {
                 qt_input::type(fields[k], typed[k]);
                 if (!*typed[k]) QTest::keyClick(fields[k], Qt::Key_Delete);
               }
             switch (c.how) {
               case answer::ok: qt_input::click(qt_input::button(d, "OK")); break;
               case answer::enter: QTest::keyClick(fields[2], Qt::Key_Return); break;
               case answer::cancel: qt_input::click(qt_input::button(d, "Cancel")); break;
               case answer::close_box: d->close(); break;
             }
             return true;
           }},
      },
      [] { return indexing::vantrelix::run({"nacl.vti"}); });
  EXPECT_EQ(r.failure, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(title_seen.size(), 43);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].trimmed().toStdString(), "nacl");
  // The space group left empty in the settings: the solution's Laue symbol.
  EXPECT_FALSE(shown[1].trimmed().isEmpty());
  EXPECT_EQ(shown[2].trimmed().toStdString(), "Na 4 Cl 4");
  EXPECT_TRUE(ok_default);
  const fs::path expo = dir / "nacl_1_expo.in";
  if (!c.struct_line) {
    EXPECT_FALSE(fs::exists(expo));
  } else {
    const std::string e = slurp(expo);
    EXPECT_NE(e.find(std::string(c.struct_line) + "\n"), std::string::npos) << e;
    if (c.space_line) EXPECT_NE(e.find(std::string(c.space_line) + "\n"), std::string::npos) << e;
    else EXPECT_NE(e.find("   space " + shown[1].trimmed().toStdString() + "\n"), std::string::npos) << e;
    EXPECT_NE(e.find(std::string(c.cont_line) + "\n"), std::string::npos) << e;
  }
  // The setting file keeps what the dialog took (and the Laue symbol for the
  // space group either way).
  const std::string ini = slurp(dir / "cfg" / "vantrelix.ini");
  EXPECT_NE(ini.find("create_expo_input_file=y"), std::string::npos) << ini;
  if (c.struct_line) EXPECT_NE(ini.find("structure=" + std::string(c.struct_line).substr(9) + "\n"), std::string::npos) << ini;
  else EXPECT_NE(ini.find("structure=nacl\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("space_group=" + (c.space_line ? std::string(c.space_line).substr(9) : shown[1].trimmed().toStdString()) + "\n"),
            std::string::npos)
      << ini;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, VantrelixExpoEvents,
    ::testing::Values(
        expo_case{"typed_ok", "rock salt", "F m -3 m", "Na4 Cl4", answer::ok, "%struct  rock salt", "   space F m -3 m",
                  "   cont  Na4 Cl4"},
        expo_case{"cleared_ok", "", "", "", answer::ok, "%struct  expo structure", "   space P 21 21 21",
                  "   cont  C4 O6 H9 N1"},
        expo_case{"as_shown_enter", nullptr, nullptr, nullptr, answer::enter, "%struct  nacl", nullptr, "   cont  Na 4 Cl 4"},
        expo_case{"typed_cancel", "rock salt", "F m -3 m", "Na4 Cl4", answer::cancel, nullptr, nullptr, nullptr},
        expo_case{"typed_close_box", "rock salt", "F m -3 m", "Na4 Cl4", answer::close_box, nullptr, nullptr, nullptr}),
    [](const ::testing::TestParamInfo<expo_case>& i) { return std::string(i.param.name); });

}  // namespace
