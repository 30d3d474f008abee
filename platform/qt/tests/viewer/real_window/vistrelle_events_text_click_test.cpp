// vistrelle run in this process on the Qt backend on a scene of two atoms and
// a bond rule, driven by real clicks: the scene file shown by Edit *.tvs
// file and a click in its text.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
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

using qt_input::window_starting;

namespace {
}  // namespace

// Edit *.tvs file shows the scene file in a window of its own; a click in
// its text is no press in the drawing area: the glyphs keep their fine
// resolution (a click there once left the atoms drawn as hexagons and the
// bonds as flat strips until the next click in the scene) and no drag is
// under way.
TEST(VistrelleFilesEvents, AClickInTheSceneFileWindowLeavesTheSceneAsDrawn) {
  real_session session("vistrelle_events_text_click", {});
  const fs::path dir = session.dir();
  std::ofstream(dir / "sic.tvs") << sic_scene << "CONN SI C 0.0 2.0\n";

  QImage first, after_click;
  int atom_slices = 0, bond_slices = 0;
  bool dragging = true;
  QPointer<QWidget> text_window;
  player p(
      {
          first_picture(first, "text_click_first"),
          {"Edit *.tvs file", [] { return qt_input::click_tool(qt_input::main_window(), "Edit *.tvs file"); }},
          {"its window", [&] {
             text_window = window_starting("Edition of file: ");
             return text_window && text_window->findChild<QPlainTextEdit*>();
           }},
          {"a click in its text", [&] {
             auto* text = text_window->findChild<QPlainTextEdit*>();
             if (!qt_input::activate(text)) return false;
             qt_input::click(text->viewport(), QPoint(40, 12));
             return true;
           }},
          {"the scene after it", [&] {
             // The click's message handled and the scene drawn after it.
             QTest::qWait(300);
             atom_slices = obj::atom_slices;
             bond_slices = obj::bond_slices;
             dragging = vistrelle::S.dragging;
             text_window->close();
             after_click = scene();
             keep(after_click, "text_click_after");
             return true;
           }},
          exit_step(),
      },
      qt_input::wind_down);
  vistrelle::vistrelle_main({(dir / "sic.tvs").string()});
  EXPECT_EQ(p.failure(), "");

  EXPECT_EQ(atom_slices, obj::high_res_set[4]);
  EXPECT_EQ(bond_slices, obj::high_res_set[2]);
  EXPECT_FALSE(dragging);
  EXPECT_EQ(differing(after_click, first), 0) << "the scene after the click in the text";
}
