// vistrelle run in this process on the Qt backend and driven by real clicks:
// File > Close of a scene and File > Open of another, then Close and Open of
// the first again, each picture of the drawing area taken. (A program of
// its own: vistrelle runs once in a process, as a user starts it.)
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>

#include "platform/qt/tests/platform/qt_input.h"
#include "tests/platform/real_session.h"
#include "platform/qt/tests/viewer/real_window/vistrelle_play.h"
#include "viewer/vistrelle_main.h"
#include "viewer/wotgl_atom_tree.h"

namespace fs = std::filesystem;
namespace at = viewer::wotgl_atom_tree;
using qt_input::player;
using namespace vistrelle_play;

// File > Close and File > Open of another scene, by clicks: after Close the
// atoms are gone from the picture (the cell stays, as Close leaves it);
// after Open the picture is the other scene's, with nothing of the first
// left; closed and opened again, the first scene looks as it did when the
// program started on it.
TEST(VistrelleFilesEvents, CloseThenOpenOfAnotherSceneShowsThatScene) {
  real_session session("vistrelle_events_reopen", {});
  const fs::path dir = session.dir();
  std::ofstream(dir / "sic.tvs") << sic_scene;
  // Rock salt: another cell, other atoms, other colours and sizes.
  std::ofstream(dir / "nacl.tvs") << "!Title: NaCl\n"
                                     "SPACEG F m -3 m\n"
                                     "CELL     5.640000    5.640000    5.640000  90.0000  90.0000  90.0000   DISPLAY\n"
                                     "BOX   -0.10  1.10   -0.10  1.10    -0.10  1.10\n"
                                     "ATOM Na1 NA 0.00000 0.00000 0.00000\n"
                                     "ATOM Cl1 CL 0.50000 0.50000 0.50000\n";
  auto settled = [](QImage& into, const char* name) {
    // The picture once two grabs in a row agree (the command's frame drawn).
    return [&into, name] {
      if (qt_input::modal()) return false;
      const QImage now = scene();
      const bool same = !into.isNull() && differing(now, into) == 0;
      into = now;
      if (same) keep(into, name);
      return same;
    };
  };
  auto close = [&](QImage& picture, const char* name) {
    return std::vector<player::step>{
        {"File > Close", [] { return !qt_input::modal() && qt_input::choose_menu(qt_input::main_window(), {"File", "Close"}); }},
        {"No to saving", [] { return qt_input::modal() && qt_input::click_modal_button("No"); }},
        {"the scene emptied", [] { return !qt_input::modal() && at::atom_list.empty(); }},
        {"the picture after Close", settled(picture, name)}};
  };
  auto open = [&](const char* file, const char* first_label, QImage& picture, const char* name) {
    return std::vector<player::step>{
        {"File > Open", [] { return !qt_input::modal() && qt_input::choose_menu(qt_input::main_window(), {"File", "Open"}); }},
        {"the scene chosen", [&dir, file] {
           QWidget* d = qt_input::modal();
           if (!d || !d->inherits("QFileDialog")) return false;
           return qt_input::choose_file(QString::fromStdString((dir / file).string()));
         }},
        {"the scene read", [first_label] {
           return !qt_input::modal() && at::atom_list.size() == 2 && at::atom_list[0].atom.label == first_label;
         }},
        {"the picture after Open", settled(picture, name)}};
  };
  QImage first, closed, other, closed_again, again;
  std::vector<player::step> steps{first_picture(first, "reopen_first")};
  for (auto part : {close(closed, "reopen_closed"), open("nacl.tvs", "Na1", other, "reopen_other"),
                    close(closed_again, "reopen_closed_again"), open("sic.tvs", "Si1", again, "reopen_again")})
    for (auto& s : part) steps.push_back(std::move(s));
  steps.push_back(exit_step());
  player p(std::move(steps), qt_input::wind_down);
  vistrelle::vistrelle_main({(dir / "sic.tvs").string()});
  EXPECT_EQ(p.failure(), "");
  EXPECT_GT(differing(closed, first), 0) << "the atoms stayed in the picture after Close";
  EXPECT_GT(differing(other, first), 0) << "the first scene stayed in the picture after Open";
  EXPECT_GT(differing(other, closed_again), 0) << "the other scene stayed in the picture after Close";
  EXPECT_EQ(differing(again, first), 0) << "the scene opened again is not drawn as at the start";
}
