// The supercell program run in this process on the Qt backend on a small
// input: its window, waiting for the last Enter with its results written,
// dragged to the least size it takes and then made large. At both sizes the
// text keeps a view with room for its scroll bars, the line awaiting the
// answer stays a whole line high, and the title fits its frame; Enter then
// ends the program.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <filesystem>

#include "platform/qt/tests/platform/least_size.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "tests/platform/real_session.h"
#include "tools/supercell/wsupercell.h"

namespace fs = std::filesystem;
using qt_input::player;

TEST(SupercellLeastSize, TheWindowAtItsLeastSizeAndLargeWhileItWaitsForEnter) {
  real_session session("supercell_least_size", {"TARQUIL"});
  fs::copy_file(fs::path(TEST_DATA_DIR) / "supercell" / "k_half.sat", session.dir() / "k_half.sat");
  const struct {
    const char* name;
    QSize size;  // empty: the least size
  } sizes[] = {{"at its least size", {}}, {"at 1200 x 900", {1200, 900}}};
  std::vector<std::string> faults;
  std::vector<QSize> taken;
  std::vector<player::step> steps;
  for (const auto& s : sizes)
    steps.push_back({std::string("the window ") + s.name, [&s, &faults, &taken] {
                       QLineEdit* e = qt_input::waiting_line_of("Super Cell");
                       if (!e) return false;
                       QWidget* w = e->window();
                       if (s.size.isEmpty()) least_size::shrink(w);
                       else w->resize(s.size);
                       QCoreApplication::processEvents();
                       for (const std::string& f : least_size::faults(w, std::string("Super Cell ") + s.name))
                         faults.push_back(f);
                       least_size::keep(w, std::string("supercell ") + s.name);
                       taken.push_back(w->size());
                       return true;
                     }});
  steps.push_back({"Enter", [] {
                     QLineEdit* e = qt_input::waiting_line_of("Super Cell");
                     if (!e) return false;
                     qt_input::click(e);
                     QTest::keyClick(e, Qt::Key_Return);
                     return true;
                   }});
  player p(std::move(steps), [] {
    if (QLineEdit* e = qt_input::waiting_line_of("Super Cell")) QTest::keyClick(e, Qt::Key_Return);
    else qt_input::wind_down();
  });
  EXPECT_EQ(supercell::supercell_var::run({"k_half"}), 0);
  EXPECT_EQ(p.failure(), "");
  EXPECT_TRUE(faults.empty()) << least_size::lines(faults);
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_GT(taken[0].width(), 1);
  EXPECT_EQ(taken[1], QSize(1200, 900));
}
