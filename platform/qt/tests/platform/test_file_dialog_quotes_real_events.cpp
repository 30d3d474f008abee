// The file chooser on the Qt backend, in this process under Xvfb, with
// names typed by real keys that hold a double quote. Qt reads such a field
// as a list of quoted names and kept the first ('my "best" job' saved
// "best"): a name with a quote is the file of that whole name in the folder
// shown; a folder of that name is entered; a file that stands is replaced
// only after the question, and No keeps the chooser open; a missing file to
// open is refused with a box. A name wholly in one pair of quotes is the
// name inside them, as Qt takes it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/qt/tests/platform/qt_input.h"
#include "platform/realwin/realwin.h"
#include "tests/platform/real_session.h"

namespace fs = std::filesystem;
using qt_input::player;

namespace {

// A step that answers the box over the chooser with the button of that
// text, keeping the box's text.
player::step answer(const char* button, std::string& text) {
  return {std::string("the box's ") + button, [button, &text] {
            auto* box = qobject_cast<QMessageBox*>(qt_input::modal());
            if (!box) return false;
            text = box->text().toStdString();
            return qt_input::click_modal_button(button);
          }};
}

player::step typed(const QString& name) {
  return {"typed " + name.toStdString(), [name] { return qt_input::choose_file(name); }};
}

// A name typed whose Enter brings a box over the chooser: the Enter is
// pressed from the event loop, since the chooser's box waits inside the
// key's handling and the next step answers it.
player::step typed_for_box(const QString& name) {
  return {"typed " + name.toStdString() + " for a box", [name] {
            auto* fd = qobject_cast<QFileDialog*>(qt_input::modal());
            auto* edit = fd ? fd->findChild<QLineEdit*>("fileNameEdit") : nullptr;
            if (!edit) return false;
            qt_input::type(edit, name);
            for (int k = 0; k < 4; ++k)
              if (QWidget* pop = QApplication::activePopupWidget()) pop->close();
            QPointer<QLineEdit> at(edit);
            QTimer::singleShot(0, [at] {
              if (at) QTest::keyClick(at, Qt::Key_Return);
            });
            return true;
          }};
}

// A folder's name typed and Enter: the chooser shows that folder.
player::step entered(const QString& folder) {
  return {"entered " + folder.toStdString(), [folder] {
            auto* fd = qobject_cast<QFileDialog*>(qt_input::modal());
            auto* edit = fd ? fd->findChild<QLineEdit*>("fileNameEdit") : nullptr;
            if (!edit) return false;
            if (fd->directory().dirName() != folder) {
              qt_input::type(edit, folder);
              for (int k = 0; k < 4; ++k)
                if (QWidget* pop = QApplication::activePopupWidget()) pop->close();
              QTest::keyClick(edit, Qt::Key_Return);
            }
            return QTest::qWaitFor([fd, folder] { return fd->directory().dirName() == folder; }, 3000);
          }};
}

player::step cancelled() {
  return {"Cancel", [] {
            QWidget* d = qt_input::modal();
            if (!d || !d->inherits("QFileDialog")) return false;
            return qt_input::click_modal_button("Cancel");
          }};
}

}  // namespace

TEST(FileDialogQuotes, ANameHoldingAQuoteIsTheFileOfThatWholeName) {
  real_session s("file_dialog_quotes", {"TESSIVAL"});
  const fs::path dir = s.dir() / "jobs";
  fs::create_directories(dir / "sub \"d\"");
  std::ofstream(dir / "it's \"raw\".dat") << "raw\n";
  std::ofstream(dir / "a \"b\"") << "kept\n";
  const realwin::file_filter any = {{"Any file", "*.*"}};
  std::string box;
  const struct {
    const char* what;
    bool save;
    std::vector<player::step> steps;
    bool chosen;
    fs::path name;
    const char* box;  // the text the box over the chooser begins with, or null
  } rows[] = {
      {"save", true, {typed("my \"best\" job")}, true, dir / "my \"best\" job", nullptr},
      {"open", false, {typed("it's \"raw\".dat")}, true, dir / "it's \"raw\".dat", nullptr},
      {"Qt's quoted name", true, {typed("\"plain\"")}, true, dir / "plain", nullptr},
      {"a folder entered", true, {entered("sub \"d\""), typed("x")}, true, dir / "sub \"d\"" / "x", nullptr},
      {"a file kept", true, {typed_for_box("a \"b\""), answer("No", box), cancelled()}, false, {}, "a \"b\" already exists."},
      {"a file replaced", true, {typed_for_box("a \"b\""), answer("Yes", box)}, true, dir / "a \"b\"", "a \"b\" already exists."},
      {"a missing file", false, {typed_for_box("no \"such\" file"), answer("OK", box), cancelled()}, false, {},
       "no \"such\" file\nFile not found."},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    box.clear();
    player p(r.steps, [] { qt_input::wind_down(); });
    std::string name;
    const bool chosen = r.save ? realwin::get_save_file_name(name, "Save", dir.string(), any)
                               : realwin::get_open_file_name(name, "Open", dir.string(), any);
    EXPECT_EQ(p.failure(), "");
    EXPECT_EQ(chosen, r.chosen);
    if (r.chosen) EXPECT_EQ(name, r.name.string());
    EXPECT_EQ(box.rfind(r.box ? r.box : "", 0) == 0 && box.empty() == !r.box, true) << box;
    std::string kept;
    std::getline(std::ifstream(dir / "a \"b\""), kept);
    EXPECT_EQ(kept, "kept");  // the chooser writes nothing
  }
}
