// A message box raised from within a dialog that waits for its buttons, in
// this process on the Qt backend under Xvfb, driven by real input: a
// resource dialog shown semi-modeless whose button asks for a file and then
// refuses it with a box, and a kit dialog whose push button raises a box from
// its callback. The box is the window of that dialog (transient for it, so
// that a window manager keeps it above the dialog), it is drawn: the pixels
// the X server shows where it stands are the box's own and not one colour,
// so that it is the top window there; and it takes the Enter that answers it.
// The common dialogs (files, folders, colours, fonts) opened from a dialog's
// button stand the same way over that dialog, as the X server's
// WM_TRANSIENT_FOR of their windows says, and give it the focus back.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QColorDialog>
#include <QFontDialog>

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
  bool transient_for_dialog = false;  // in Qt and in the X server's WM_TRANSIENT_FOR
  int colours = 0;                    // in the X server's pixels where the box stands
  double same_share = 0.0;            // of those pixels equal to the box's own drawing
};

// The WM_TRANSIENT_FOR property of a top-level window as the X server holds
// it: the window a window manager keeps it above (0 where it has none).
xcb_window_t transient_for(QWidget* top) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !top->windowHandle()) return 0;
  xcb_connection_t* c = x11->connection();
  const auto id = static_cast<xcb_window_t>(top->windowHandle()->winId());
  xcb_get_property_reply_t* r =
      xcb_get_property_reply(c, xcb_get_property(c, 0, id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), nullptr);
  xcb_window_t w = 0;
  if (r && xcb_get_property_value_length(r) >= 4) w = *static_cast<xcb_window_t*>(xcb_get_property_value(r));
  free(r);
  return w;
}

// A window raised over the dialog, once it is shown and exposed: how it
// stands and what the screen shows of it. The X server's pixels are read
// through the screen's grab of the root window at its place; its own
// drawing is its widget rendered by itself.
void look_at(QWidget* top, QWidget* dlg, box_seen& seen) {
  seen.found = true;
  seen.transient_for_dialog = top->windowHandle()->transientParent() == dlg->windowHandle() &&
                              transient_for(top) == static_cast<xcb_window_t>(dlg->windowHandle()->winId());
  // The first paint reaches the server some time after the window is
  // exposed (longer on a loaded machine): the screen is read again until it
  // shows the window's own drawing, for three seconds at the most.
  for (int tries = 0; tries < 30; ++tries) {
    QTest::qWait(tries == 0 ? 300 : 100);
    const QRect r(top->mapToGlobal(QPoint(0, 0)), top->size());
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height())
                              .toImage().convertToFormat(QImage::Format_RGB32);
    const QImage own = top->grab().toImage().convertToFormat(QImage::Format_RGB32);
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
    if (seen.colours > 2 && seen.same_share > 0.98) break;
  }
}

// The box of that title over the dialog of that title, looked at once it is
// shown and exposed, then answered.
bool look_at_box(const QString& box_title, const QString& dialog_title, box_seen& seen) {
  QWidget* box = qt_input::modal_titled(box_title);
  QWidget* dlg = qt_input::window_titled(dialog_title);
  if (!box || !dlg || !qobject_cast<QMessageBox*>(box) || !box->windowHandle() || !box->windowHandle()->isExposed())
    return false;
  look_at(box, dlg, seen);
  // Answered as a user does: Enter in the box.
  QTest::keyClick(box, Qt::Key_Return);
  return true;
}

// The common dialog (a file, folder, colour or font chooser) on top of the
// dialog of that title, looked at once it is shown and exposed, then left
// by its Cancel button.
bool look_at_chooser(const QString& dialog_title, box_seen& seen) {
  QWidget* top = qt_input::modal();
  QWidget* dlg = qt_input::window_titled(dialog_title);
  if (!top || !dlg || top == dlg || !(qobject_cast<QFileDialog*>(top) || qobject_cast<QColorDialog*>(top) ||
                                      qobject_cast<QFontDialog*>(top)))
    return false;
  if (!top->windowHandle() || !top->windowHandle()->isExposed()) return false;
  look_at(top, dlg, seen);
  return qt_input::click_modal_button("Cancel");
}

// The dialog of that title is the active window again, once the chooser has gone.
bool back_in(const QString& dialog_title, bool& active) {
  QWidget* dlg = qt_input::window_titled(dialog_title);
  if (!dlg || (qt_input::modal() && qt_input::modal() != dlg)) return false;
  active = QTest::qWaitFor([dlg] { return QApplication::activeWindow() == dlg; }, 3000);
  return true;
}
void expect_seen(const box_seen& seen) {
  EXPECT_TRUE(seen.found);
  EXPECT_TRUE(seen.transient_for_dialog);
  EXPECT_GT(seen.colours, 2);
  EXPECT_GT(seen.same_share, 0.98);
}

// The button `item` of the dialog of that title clicked, once no other
// window is over the dialog.
player::step press(const std::string& name, const QString& item, const QString& title) {
  return {name, [item, title] {
            if (qt_input::modal() && qt_input::modal() != qt_input::window_titled(title)) return false;
            QWidget* b = qt_input::find(item, title);
            if (!b) return false;
            qt_input::click(b);
            return true;
          }};
}

// The button `item` of the dialog of that title made active, then clicked
// once the step that asks for it is over: what the button opens (a box, a
// chooser) waits in the program, so that the next step runs meanwhile.
// False while the button is not there or its dialog cannot be made active.
bool click_after_step(const QString& item, const QString& title) {
  QWidget* b = qt_input::find(item, title);
  if (!b || !qt_input::activate(b)) return false;
  QTimer::singleShot(0, b, [b] { qt_input::click(b); });
  return true;
}

// The resource dialog `id` loaded and shown semi-modeless, its messages
// read until it is closed or its OK pressed: each other push button's
// number goes to `pushed`, which answers it.
void run_semi_modeless(int id, const std::function<void(int)>& pushed) {
  namespace w = winteracter;
  w::wdialogload(id);
  w::wdialogshow(w::CurrentPos, w::CurrentPos, 0, w::SemiModeless);
  for (;;) {
    int kind = 0;
    w::win_message m;
    w::wmessage(kind, m);
    if (kind == w::CloseRequest || (kind == w::PushButtonMsg && m.value1 == w::IDOK)) break;
    if (kind == w::PushButtonMsg) pushed(m.value1);
  }
  w::wdialogunload(id);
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
          press("the dialog's OK", QString::number(w::IDOK), "Import Template"),
      },
      [] { qt_input::wind_down(); });
  run_semi_modeless(500, [&](int button) {
    if (button != 501) return;
    std::string name = "*.*";
    if (w::wselectfile("Ascii Input File|*.*|", name, "Files"))
      answer = w::wmessagebox(48, "The atom N\t1 of " + name + " has a label holding a tab: it cannot be imported",
                              "Error Message");
  });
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
          {"the Check button", [] { return click_after_step("item1", "Check dialog"); }},
          {"the box over the dialog", [&] { return look_at_box("Kit box", "Check dialog", seen); }},
          press("the dialog's Cancel", "item3", "Check dialog"),
      },
      [] { qt_input::wind_down(); });
  const int code = r::dialog_box(items, "Check dialog", 0, 0.2, 0.2);
  r::destroy_window(main_w);
  EXPECT_EQ(p.failure(), "");
  EXPECT_EQ(code, 2);
  EXPECT_EQ(answer, 6);  // Yes, the box's first button, is Enter's
  expect_seen(seen);
}


// One chooser opened by a dialog's button: what the step saw of it, whether
// the dialog had the focus back after it, and whether the program was told
// it was cancelled.
struct chooser_case {
  int item;
  const char* name;
  box_seen seen;
  bool back_active = false;
  bool cancelled = false;
};

// The steps that open each chooser from its button in the dialog of that
// title, look at it, cancel it and find the dialog active again; `button`
// is the button of the case's item.
std::vector<player::step> chooser_steps(std::vector<chooser_case>& cases, const QString& title,
                                        std::function<QString(int)> button) {
  std::vector<player::step> steps;
  for (chooser_case& c : cases) {
    steps.push_back({std::string("the ") + c.name + " button", [&c, title, button] {
                       if (qt_input::modal() && qt_input::modal() != qt_input::window_titled(title)) return false;
                       return click_after_step(button(c.item), title);
                     }});
    steps.push_back({std::string("the ") + c.name + " chooser", [&c, title] { return look_at_chooser(title, c.seen); }});
    steps.push_back({std::string("the dialog after the ") + c.name + " chooser",
                     [&c, title] { return back_in(title, c.back_active); }});
  }
  return steps;
}

void expect_choosers(const std::vector<chooser_case>& cases) {
  for (const chooser_case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_seen(c.seen);
    EXPECT_TRUE(c.back_active);
    EXPECT_TRUE(c.cancelled);
  }
}

TEST(BoxOverDialogRealEvents, ResourceDialogOpensItsChoosersOverItself) {
  namespace w = winteracter;
  real_session session("choosers_over_resource_dialog", {"TESSIVAL"});
  std::vector<chooser_case> cases = {{601, "file", {}}, {602, "folder", {}}, {603, "colour", {}}};
  w::set_resources({w::dialog(600, "Choosers", 0, 0,
                              {w::field(601, w::PushButton, "File"), w::field(602, w::PushButton, "Folder"),
                               w::field(603, w::PushButton, "Colour"), w::field(w::IDOK, w::PushButton, "OK")})});
  w::windowopen("Main");
  std::vector<player::step> steps = chooser_steps(cases, "Choosers", [](int item) { return QString::number(item); });
  steps.push_back(press("the dialog's OK", QString::number(w::IDOK), "Choosers"));
  player p(steps, [] { qt_input::wind_down(); });
  run_semi_modeless(600, [&](int button) {
    std::string name = "*.*", dir = session.dir().string();
    w::colour c = w::rgb(10, 20, 30);
    for (chooser_case& k : cases)
      if (k.item == button)
        k.cancelled = !(k.item == 601   ? w::wselectfile("Any file|*.*|", name, "Files")
                        : k.item == 602 ? w::wselectdir(dir, "Folders")
                                        : w::wselectcolour(c));
  });
  w::windowclose();
  EXPECT_EQ(p.failure(), "");
  expect_choosers(cases);
}

TEST(BoxOverDialogRealEvents, KitDialogOpensItsChoosersOverItself) {
  namespace r = realwin;
  real_session session("choosers_over_kit_dialog", {"TESSIVAL"});
  r::initialize_realwin();
  const int main_w = r::create_main_window({.title = "Kit choosers", .left = 0.0, .top = 0.0, .width = 0.5, .height = 0.5});
  std::vector<chooser_case> cases = {{1, "open", {}}, {2, "save", {}}, {3, "colour", {}}, {4, "font", {}}};
  std::vector<r::dialog_item> items;
  r::set_dialog_item(items, 1, r::DLG_PUSH, "Open", "", 0, 8, 8, 50, 14);
  r::set_dialog_item(items, 2, r::DLG_PUSH, "Save", "", 0, 64, 8, 50, 14);
  r::set_dialog_item(items, 3, r::DLG_PUSH, "Colour", "", 0, 120, 8, 50, 14);
  r::set_dialog_item(items, 4, r::DLG_PUSH, "Font", "", 0, 176, 8, 50, 14);
  r::set_dialog_item(items, 5, r::DLG_OK, "", "", 0, 8, 30, 40, 14);
  r::set_dialog_item(items, 6, r::DLG_CANCEL, "", "", 0, 60, 30, 40, 14);
  for (chooser_case& k : cases)
    items[static_cast<std::size_t>(k.item - 1)].callback = [&k, &session](int, std::vector<r::dialog_item>&, int) {
      std::string name = (session.dir() / "a.dat").string();
      const r::file_filter any = {{"Any file", "*.*"}};
      k.cancelled = k.item == 1   ? !r::get_open_file_name(name, "Open", session.dir().string(), any)
                    : k.item == 2 ? !r::get_save_file_name(name, "Save", session.dir().string(), any)
                    : k.item == 3 ? r::choose_color("Colour", r::rgb(10, 20, 30)) < 0
                                  : r::choose_font("Font") == 0;
      return 1;
    };
  std::vector<player::step> steps =
      chooser_steps(cases, "Choosers", [](int item) { return QString("item%1").arg(item); });
  steps.push_back(press("the dialog's Cancel", "item6", "Choosers"));
  player p(steps, [] { qt_input::wind_down(); });
  const int code = r::dialog_box(items, "Choosers", 0, 0.2, 0.2);
  r::destroy_window(main_w);
  EXPECT_EQ(p.failure(), "");
  EXPECT_EQ(code, 2);
  expect_choosers(cases);
}

}  // namespace
