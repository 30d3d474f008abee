// galdor run in this process on the Qt backend on a screen of 800 x 600
// pixels under a window manager (twm, started by the test) that frames a
// window by adding its title bar above the place the window was put: the
// periodic table's window, placed 1 % of the screen from its top, shows its
// whole frame on the screen, title bar and all, so that it can be dragged.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMainWindow>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/tests/platform/qt_input.h"
#include "platform/qt/tests/tools/galdor_play.h"
#include "tests/platform/real_session.h"
#include "tools/galdor/programme.h"

using galdor_play::table_window;
using galdor_play::text_of;
using qt_input::player;

namespace {

// The window manager the test starts on its X server, ended with the test.
class window_manager {
 public:
  explicit window_manager(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);  // no settings of the user's
    wm_.setProcessEnvironment(env);
    wm_.setProgram(QStandardPaths::findExecutable("twm"));
    wm_.start();
    started_ = wm_.waitForStarted(5000);
    QTest::qWait(1000);  // it takes the screen over
  }
  ~window_manager() {
    wm_.terminate();
    if (!wm_.waitForFinished(3000)) wm_.kill();
    wm_.waitForFinished(3000);
  }
  bool running() const { return started_ && wm_.state() == QProcess::Running; }

 private:
  QProcess wm_;
  bool started_ = false;
};

}  // namespace

TEST(GaldorFramed, TheTablesTitleBarStandsOnTheScreen) {
  if (QStandardPaths::findExecutable("twm").isEmpty()) GTEST_SKIP() << "twm is not installed";
  real_session session("galdor_framed", {});
  const window_manager wm(QString::fromStdString(session.dir().string()));
  ASSERT_TRUE(wm.running());
  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  QRect frame, inside;
  auto framed = std::make_shared<QElapsedTimer>();
  std::vector<player::step> steps{
      // The frame as it stands a second after the window manager framed the
      // window (the window is re-placed, if at all, meanwhile).
      {"the table framed and looked at", [&, framed] {
         QWidget* top = table_window();
         if (!top || top->frameGeometry() == top->geometry()) return false;
         if (!framed->isValid()) framed->start();
         if (framed->elapsed() < 1000) return false;
         frame = top->frameGeometry();
         inside = top->geometry();
         return true;
       }},
      {"the table closed", [] {
         table_window()->close();
         return true;
       }},
      {"the quit question", [] { return qt_input::click_modal_button("Yes"); }},
  };
  player p(std::move(steps), galdor_play::wind_down);
  galdor::run();
  EXPECT_EQ(p.failure(), "");
  EXPECT_GT(inside.top(), frame.top()) << "the frame should have a title bar above the window";
  EXPECT_TRUE(room.contains(frame)) << "the frame at " << text_of(frame) << " passes the screen " << text_of(room);
}
