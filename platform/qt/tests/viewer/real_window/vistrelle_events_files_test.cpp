// vistrelle run in this process on the Qt backend on a scene of two atoms and
// driven by real clicks: File > Export bitmap writing a BMP picture and the
// drawing area drawing on afterwards; File > Save as writing the scene under
// a new name; File > Close answered No emptying the scene; File > Open
// reading the saved copy back; the moment listing shown in its own window.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <filesystem>
#include <fstream>

#include "platform/qt/qt_replay.h"
#include "platform/qt/tests/indexing/real_window/indexer_play.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "tests/platform/real_session.h"
#include "platform/qt/tests/viewer/real_window/vistrelle_play.h"
#include "viewer/vistrelle_main.h"
#include "viewer/wotgl_atom_tree.h"
#include "viewer/wotgl_display.h"

namespace fs = std::filesystem;
namespace at = viewer::wotgl_atom_tree;
namespace dsp = viewer::wotgl_display;
using qt_input::player;
using namespace vistrelle_play;

namespace {

// A window of the program whose title begins with that text (a top-level
// window or a window inside the main window), or null.
QWidget* window_starting(const QString& title) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    if (top->windowTitle().startsWith(title)) return top;
    for (QWidget* w : top->findChildren<QWidget*>())
      if (w->isVisible() && w->isWindow() == false && w->windowTitle().startsWith(title)) return w;
  }
  return nullptr;
}

}  // namespace

TEST(VistrelleFilesEvents, FileMenuAndMomentListDrivenByClicks) {
  real_session session("vistrelle_events_files", {});
  const fs::path dir = session.dir();
  std::ofstream(dir / "sic.tvs") << sic_scene;

  QImage first, after_export;
  std::size_t atoms_after_close = 99, atoms_after_open = 0;
  QString close_question, close_title;
  bool listing_shown = false;
  // The file dialog's step: the name typed once the dialog of that title shows.
  auto file_step = [](const char* name, const char* title, fs::path file) {
    return player::step{name, [title, file] {
                          QWidget* d = qt_input::modal();
                          if (!d || !d->inherits("QFileDialog") || d->windowTitle() != title) return false;
                          return qt_input::choose_file(QString::fromStdString(file.string()));
                        }};
  };
  std::vector<player::step> steps{
      first_picture(first, "files_first"),
  };
  auto add = [&](std::vector<player::step> more) {
    for (auto& s : more) steps.push_back(std::move(s));
  };
  add({
      {"File > Save as", [] { return qt_input::choose_menu(qt_input::main_window(), {"File", "Save as"}); }},
      file_step("the copy named", "Save Vistrelle files", dir / "copy.tvs"),
      {"File > Close", [&] {
         if (qt_input::modal() || !fs::exists(dir / "copy.tvs")) return false;
         return qt_input::choose_menu(qt_input::main_window(), {"File", "Close"});
       }},
      {"No to saving", [&] {
         QWidget* d = qt_input::modal();
         if (!d || !qt_input::button(d, "No")) return false;
         close_title = d->windowTitle();
         for (QLabel* l : d->findChildren<QLabel*>()) close_question += l->text();
         return qt_input::click_modal_button("No");
       }},
      {"the scene emptied", [&] {
         if (qt_input::modal() || !at::atom_list.empty()) return false;
         atoms_after_close = at::atom_list.size();
         return true;
       }},
      {"File > Open", [] { return qt_input::choose_menu(qt_input::main_window(), {"File", "Open"}); }},
      file_step("the copy chosen", "Open Vistrelle files", dir / "copy.tvs"),
      {"the copy read", [&] {
         if (qt_input::modal() || at::atom_list.size() != 2) return false;
         atoms_after_open = at::atom_list.size();
         return true;
       }},
      {"File > Export bitmap", [] { return qt_input::choose_menu(qt_input::main_window(), {"File", "Export bitmap"}); }},
      file_step("the bitmap named", "Save as Bitmap", dir / "picture.bmp"),
      {"drawn after the export", [&] {
         if (qt_input::modal() || !fs::exists(dir / "picture.bmp")) return false;
         // A redraw of the same scene: a dialog shown and hidden.
         return qt_input::choose_menu(qt_input::main_window(), {"Options", "Axes"});
       }},
      {"the picture after the export", [&] {
         QWidget* x = qt_input::find("1041");
         if (!x) return false;
         x->window()->close();
         after_export = scene();
         keep(after_export, "files_after_export");
         return true;
       }},
      {"Magnetic structure > List magnetic moments", [] {
         return qt_input::choose_menu(qt_input::main_window(), {"Magnetic structure", "List magnetic moments"});
       }},
      {"the listing's window", [&] {
         QWidget* w = window_starting("Vistrelle Magnetic list");
         if (!w) return false;
         listing_shown = true;
         return true;
       }},
      exit_step(),
  });
  player p(std::move(steps), qt_input::wind_down);
  vistrelle::vistrelle_main({(dir / "sic.tvs").string()});
  EXPECT_EQ(p.failure(), "");

  // The bitmap: a BMP file of the scene; the drawing area draws on as before.
  const std::string bmp = indexer_play::slurp(dir / "picture.bmp");
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(differing(after_export, first), 0) << "the drawing area after the export";
  // The copy holds the scene; Close asked, No kept the file as it was and
  // emptied the scene; Open read the copy back.
  const std::string copy = indexer_play::slurp(dir / "copy.tvs");
  EXPECT_NE(copy.find("ATOM Si1"), std::string::npos) << copy;
  EXPECT_NE(copy.find("ATOM C1"), std::string::npos) << copy;
  EXPECT_EQ(close_title.trimmed().toStdString(), "Save");
  EXPECT_EQ(close_question.trimmed().toStdString(), "Do you want to save the changes ?");
  EXPECT_EQ(atoms_after_close, 0u);
  EXPECT_EQ(atoms_after_open, 2u);
  EXPECT_TRUE(listing_shown);
}
