// A message box raised from within a dialog that waits for its buttons, in
// this process on the Qt backend under Xvfb, driven by real input: a
// resource dialog shown semi-modeless whose button asks for a file and then
// refuses it with a box, and a kit dialog whose push button raises a box from
// its callback. The box is the window of that dialog (transient for it, so
// that a window manager keeps it above the dialog), it is drawn: the pixels
// the X server shows where it stands are the box's own and not one colour,
// so that it is the top window there; and it takes the Enter that answers it.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/qt/tests/platform/qt_input.h"
#include "platform/realwin/realwin.h"
#include "platform/winteracter/winteracter.h"
#include "tests/platform/real_session.h"

namespace fs = std::filesystem;
using qt_input::player;

namespace {

// What a step found of the box while it waited for its answer.
struct box_seen {
  bool found = false;
  bool transient_for_dialog = false;
  int colours = 0;          // in the X server's pixels where the box stands
  double same_share = 0.0;  // of those pixels equal to the box's own drawing
};

// The box of that title over the dialog of that title, once the box is shown
// and its window exposed: how it stands and what the screen shows of it. The
// X server's pixels are read through the screen's grab of the root window at
// the box's place; the box's own drawing is its widget rendered by itself.
bool look_at_box(const QString& box_title, const QString& dialog_title, box_seen& seen) {
  QWidget* box = qt_input::modal_titled(box_title);
  QWidget* dlg = qt_input::window_titled(dialog_title);
  if (!box || !dlg || !qobject_cast<QMessageBox*>(box) || !box->windowHandle() || !box->windowHandle()->isExposed())
    return false;
  // The box's first paint reaches the server after it is exposed.
  QTest::qWait(300);
  seen.found = true;
  seen.transient_for_dialog = box->windowHandle()->transientParent() == dlg->windowHandle();
  const QRect r(box->mapToGlobal(QPoint(0, 0)), box->size());
  const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height())
                            .toImage().convertToFormat(QImage::Format_RGB32);
  const QImage own = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
  std::set<QRgb> colours;
  long same = 0, all = 0;
  for (int y = 0; y < std::min(screen.height(), own.height()); ++y)
    for (int x = 0; x < std::min(screen.width(), own.width()); ++x) {
      colours.insert(screen.pixel(x, y));
      same += screen.pixel(x, y) == own.pixel(x, y);
      ++all;
    }
  seen.colours = static_cast<int>(colours.size());
  seen.same_share = all ? static_cast<double>(same) / (r.width() * r.height()) : 0.0;
  // Answered as a user does: Enter in the box.
  QTest::keyClick(box, Qt::Key_Return);
  return true;
}

void expect_seen(const box_seen& seen) {
  EXPECT_TRUE(seen.found);
  EXPECT_TRUE(seen.transient_for_dialog);
  EXPECT_GT(seen.colours, 2);
  EXPECT_GT(seen.same_share, 0.98);
}

TEST(BoxOverDialogRealEvents, ResourceDialogRefusesTheFileItAskedFor) {
  namespace w = winteracter;
  real_session session("box_over_resource_dialog", {"TESSIVAL"});
  const fs::path file = session.dir() / "tab.str";
  std::ofstream(file) << "atom N\t1 N 0 0 0\n";
  w::set_resources({w::dialog(500, "Import Template", 0, 0,
                              {w::field(501, w::PushButton, "Ascii"), w::field(w::IDOK, w::PushButton, "OK")})});
  w::windowopen("Main");
  box_seen seen;
  int answer = -1;
  player p(
      {
          {"the Ascii button", [] {
             QWidget* b = qt_input::find("501", "Import Template");
             if (!b || !qt_input::activate(b)) return false;
             qt_input::click(b);
             return true;
           }},
          {"the file in the file dialog", [&] { return qt_input::choose_file(QString::fromStdString(file.string())); }},
          {"the box over the dialog", [&] { return look_at_box("Error Message", "Import Template", seen); }},
          {"the dialog's OK", [] {
             if (qt_input::modal()) return false;
             QWidget* b = qt_input::find(QString::number(winteracter::IDOK), "Import Template");
             if (!b) return false;
             qt_input::click(b);
             return true;
           }},
      },
      [] { qt_input::wind_down(); });
  w::wdialogload(500);
  w::wdialogshow(w::CurrentPos, w::CurrentPos, 0, w::SemiModeless);
  for (;;) {
    int kind = 0;
    w::win_message m;
    w::wmessage(kind, m);
    if (kind == w::CloseRequest || (kind == w::PushButtonMsg && m.value1 == w::IDOK)) break;
    if (kind == w::PushButtonMsg && m.value1 == 501) {
      std::string name = "*.*";
      if (w::wselectfile("Ascii Input File|*.*|", name, "Files"))
        answer = w::wmessagebox(48, "The atom N\t1 of " + name + " has a label holding a tab: it cannot be imported",
                                "Error Message");
    }
  }
  w::wdialogunload(500);
  w::windowclose();
  EXPECT_EQ(p.failure(), "");
  EXPECT_EQ(answer, 1);
  expect_seen(seen);
}

TEST(BoxOverDialogRealEvents, KitDialogButtonRaisesABox) {
  namespace r = realwin;
  real_session session("box_over_kit_dialog", {"TESSIVAL"});
  r::initialize_realwin();
  const int main_w = r::create_main_window({.title = "Kit box", .left = 0.0, .top = 0.0, .width = 0.5, .height = 0.5});
  std::vector<r::dialog_item> items;
  r::set_dialog_item(items, 1, r::DLG_PUSH, "Check", "", 0, 8, 8, 50, 14);
  r::set_dialog_item(items, 2, r::DLG_OK, "", "", 0, 8, 30, 40, 14);
  r::set_dialog_item(items, 3, r::DLG_CANCEL, "", "", 0, 60, 30, 40, 14);
  int answer = -1;
  items[0].callback = [&](int, std::vector<r::dialog_item>&, int) {
    answer = r::message_box("Keep the values?", "Kit box", r::MB_YESNO | r::MB_ICONQUESTION);
    return 1;
  };
  box_seen seen;
  player p(
      {
          {"the Check button", [] {
             QWidget* b = qt_input::find("item1", "Check dialog");
             if (!b || !qt_input::activate(b)) return false;
             // The button's call-back waits in the box: clicked once this
             // step is over, so that the next one runs meanwhile.
             QTimer::singleShot(0, b, [b] { qt_input::click(b); });
             return true;
           }},
          {"the box over the dialog", [&] { return look_at_box("Kit box", "Check dialog", seen); }},
          {"the dialog's Cancel", [] {
             if (qt_input::modal() && qt_input::modal()->windowTitle() != "Check dialog") return false;
             QWidget* b = qt_input::find("item3", "Check dialog");
             if (!b) return false;
             qt_input::click(b);
             return true;
           }},
      },
      [] { qt_input::wind_down(); });
  const int code = r::dialog_box(items, "Check dialog", 0, 0.2, 0.2);
  r::destroy_window(main_w);
  EXPECT_EQ(p.failure(), "");
  EXPECT_EQ(code, 2);
  EXPECT_EQ(answer, 6);  // Yes, the box's first button, is Enter's
  expect_seen(seen);
}

}  // namespace
