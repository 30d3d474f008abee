// vistrelle run in this process on the Qt backend on a scene of two atoms and
// driven by real clicks: File > Export bitmap, its dialog's proposed name
// taken as it is, then names typed without an extension, with a full stop of
// their own and with ".BMP" in capitals.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <filesystem>
#include <fstream>

#include "platform/qt/qt_replay.h"
#include "platform/qt/tests/indexing/real_window/indexer_play.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "tests/platform/real_session.h"
#include "platform/qt/tests/viewer/real_window/vistrelle_play.h"
#include "viewer/vistrelle_main.h"
#include "viewer/wotgl_objects_definition.h"

namespace fs = std::filesystem;
namespace obj = viewer::wotgl_objects_definition;
using qt_input::player;
using namespace vistrelle_play;

// Export bitmap proposes the scene's name as a picture's, sic.bmp (it
// proposed sic.tvs, asked to replace the scene, and then refused the name):
// Save at once, or a name typed without an extension, writes a BMP picture
// (sic.bmp, picture.bmp) beside the scene, which stays as it was; a name with
// a full stop of its own gets ".bmp" after it (pic.v2.bmp: pic.v2 was
// refused, "The picture cannot be saved in"), one with ".BMP" keeps it; no
// box asks or refuses.
TEST(VistrelleFilesEvents, ExportBitmapOfTheProposedNameAndOfANameWithoutExtension) {
  real_session session("vistrelle_events_bitmap_names", {});
  const fs::path dir = session.dir();
  std::ofstream(dir / "sic.tvs") << sic_scene;

  QImage first;
  QString proposed, boxes;
  // A box over the file dialog (its question whether to replace a file that
  // exists, raised inside the Enter that names the file), read and answered
  // No; the dialog is then cancelled.
  std::function<void()> answer_box = [&boxes, &answer_box] {
    QWidget* box = qt_input::modal();
    if (!box || box->inherits("QFileDialog")) {
      if (box && box->isVisible()) QTimer::singleShot(200, answer_box);
      return;
    }
    for (QLabel* l : box->findChildren<QLabel*>()) boxes += l->text() + "\n";
    qt_input::click_modal_button("No");
  };
  // The export's dialog, given that name (or the name it proposes, kept).
  auto export_as = [&](const char* name, std::string file) {
    return std::vector<player::step>{
        {name, [] { return qt_input::choose_menu(qt_input::main_window(), {"File", "Export bitmap"}); }},
        {"the name given", [&proposed, &boxes, &answer_box, &dir, file]() mutable {
           QWidget* d = qt_input::modal();
           if (!d || !d->inherits("QFileDialog") || d->windowTitle() != "Save as Bitmap") return false;
           if (!boxes.isEmpty()) return qt_input::click_modal_button("Cancel");
           auto* field = d->findChild<QLineEdit*>("fileNameEdit");
           if (!field) return false;
           if (file.empty()) {
             proposed = field->text();
             file = (dir / proposed.toStdString()).string();
           }
           QTimer::singleShot(200, answer_box);
           return qt_input::choose_file(QString::fromStdString(file));
         }},
        {"the picture written", [&boxes] {
           // A box of the program's (a refusal of the name) read and closed.
           if (QWidget* box = qt_input::modal(); box && !box->inherits("QFileDialog")) {
             for (QLabel* l : box->findChildren<QLabel*>()) boxes += l->text() + "\n";
             return qt_input::click_modal_button("OK");
           }
           return !qt_input::modal();
         }},
    };
  };
  std::vector<player::step> steps{first_picture(first, "bitmap_names_first")};
  for (auto& s : export_as("Export bitmap, the proposed name", "")) steps.push_back(std::move(s));
  for (auto& s : export_as("Export bitmap, a bare name", (dir / "picture").string())) steps.push_back(std::move(s));
  for (auto& s : export_as("Export bitmap, a name with a full stop", (dir / "pic.v2").string()))
    steps.push_back(std::move(s));
  for (auto& s : export_as("Export bitmap, .BMP in capitals", (dir / "Shot.BMP").string())) steps.push_back(std::move(s));
  steps.push_back(exit_step());
  player p(std::move(steps), qt_input::wind_down);
  vistrelle::vistrelle_main({(dir / "sic.tvs").string()});
  EXPECT_EQ(p.failure(), "");

  EXPECT_EQ(proposed.toStdString(), "sic.bmp");
  EXPECT_EQ(boxes.toStdString(), "");
  for (const char* name : {"sic.bmp", "picture.bmp", "pic.v2.bmp", "Shot.BMP"}) {
    SCOPED_TRACE(name);
    const std::string bmp = indexer_play::slurp(dir / name);
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
  }
  for (const char* name : {"picture", "pic.v2", "Shot.BMP.bmp", "Shot.bmp"}) EXPECT_FALSE(fs::exists(dir / name)) << name;
  EXPECT_EQ(indexer_play::slurp(dir / "sic.tvs"), sic_scene);
}
