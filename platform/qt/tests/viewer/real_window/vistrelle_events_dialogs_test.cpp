// vistrelle run in this process on the Qt backend on a magnetic scene and
// driven by real clicks and key presses: the Axes, Lamp, Graphics and
// Magnetic moment dialogs opened from the menus, their values as the scene
// gives them, their track bars moved by keys and their spinners typed into,
// the picture drawn again after each change, each dialog hidden by its close
// box; the Symmetry dialog's greyed operator grid shows no current row.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTableWidget>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "platform/qt/qt_replay.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "tests/platform/real_session.h"
#include "platform/qt/tests/viewer/real_window/vistrelle_play.h"
#include "test_temp.h"
#include "viewer/vistrelle_main.h"
#include "viewer/wotgl_display.h"
#include "viewer/wotgl_metrix.h"
#include "viewer/wotgl_objects_definition.h"

namespace fs = std::filesystem;
namespace dsp = viewer::wotgl_display;
namespace obj = viewer::wotgl_objects_definition;
using qt_input::player;

using namespace vistrelle_play;

namespace {

int slider(const char* id) {
  auto* s = qobject_cast<QSlider*>(qt_input::find(id));
  return s ? s->value() : -1;
}

}  // namespace

TEST(VistrelleDialogsEvents, AxesLampGraphicsAndMomentDialogsDrivenByKeysAndTheSceneDrawnAgain) {
  real_session session("vistrelle_events_dialogs", {});
  const fs::path& dir = session.dir();
  fs::copy_file(fs::path(TEST_DATA_DIR) / "viewer" / "mnf2_magnetic.tvs", dir / "mnf2.tvs");

  std::map<std::string, QString> texts;   // field -> text shown
  std::map<std::string, int> bars;        // field -> track-bar position
  std::map<std::string, bool> states;     // what a step saw
  QImage first, after_lamp, after_moment;
  float lamp_x = 0, lamp_red = 0, lamp_green = 0, lamp_after_word = 0;
  QRect quality_bar, min_label, max_label;
  viewer::wotgl_metrix::view_box box_after{};
  int shininess = -1, slices = -1, shininess_bar = -1;
  double shaft = 0, head = 0;
  int grid_current = 0;
  bool grid_selected = true;
  auto hidden = [](const char* field) { return qt_input::find(field) == nullptr; };
  std::vector<player::step> steps{
      first_picture(first, "scene_first"),
      // Axes: shown only; the position's three spinners at -0.30, "Show
      // labels" off, "RGB" on. Enter after a typed value changes nothing.
      {"Options > Axes", [] { return qt_input::choose_menu(qt_input::main_window(), {"Options", "Axes"}); }},
      {"the Axes values", [&] {
         QWidget* x = qt_input::find("1041");
         if (!x) return false;
         for (const char* f : {"1041", "1043", "1062"}) texts[f] = text_of(qt_input::find(f));
         auto* labels = qobject_cast<QCheckBox*>(qt_input::find("1064"));
         auto* rgb = qobject_cast<QRadioButton*>(qt_input::find("1066"));
         states["labels off"] = labels && !labels->isChecked();
         states["RGB on"] = rgb && rgb->isChecked();
         keep(x->window(), "axes");
         x->window()->close();
         return true;
       }},
      {"Axes hidden", [&] { return hidden("1041"); }},
      // Lamp: the position (0, 0, 50) and the colour 0.9 as bars at 90.
      {"Options > General > Lamp", [] {
         return qt_input::choose_menu(qt_input::main_window(), {"Options", "General", "Lamp"});
       }},
      {"the Lamp values, Red to the end, Green to the start", [&] {
         if (!qt_input::find("1189")) return false;
         for (const char* f : {"1189", "1190", "1191"}) texts[f] = text_of(qt_input::find(f));
         for (const char* f : {"1196", "1197", "1198"}) bars[f] = slider(f);
         keep(qt_input::find("1189")->window(), "lamp");
         press("1196", Qt::Key_End);
         press("1197", Qt::Key_Home);
         return true;
       }},
      {"the lamp's colour taken", [&] {
         if (dsp::lamp_colour[0] != 1.0f || dsp::lamp_colour[1] != 0.0f) return false;
         lamp_red = dsp::lamp_colour[0];
         lamp_green = dsp::lamp_colour[1];
         return true;
       }},
      {"X typed, Enter", [&] {
         QWidget* x = qt_input::find("1189");
         qt_input::type(x, "-20");
         QTest::keyClick(x, Qt::Key_Return);
         return true;
       }},
      {"the lamp moved, a word typed into X, Enter", [&] {
         if (dsp::lamp_position[0] != -20.0f) return false;
         lamp_x = dsp::lamp_position[0];
         after_lamp = scene();
         keep(after_lamp, "scene_after_lamp");
         QWidget* x = qt_input::find("1189");
         qt_input::type(x, "left");
         QTest::keyClick(x, Qt::Key_Return);
         return true;
       }},
      {"the word refused", [&] {
         // The Enter has been handled once the X field shows a number again
         // or the lamp has moved.
         QCoreApplication::processEvents();
         lamp_after_word = dsp::lamp_position[0];
         texts["1189 after a word"] = text_of(qt_input::find("1189"));
         qt_input::find("1189")->window()->close();
         return true;
       }},
      {"Lamp hidden", [&] { return hidden("1189"); }},
      // Graphics: quality = the sphere's slices, shininess 80, specular 1.
      {"Options > General > Graphics", [] {
         return qt_input::choose_menu(qt_input::main_window(), {"Options", "General", "Graphics"});
       }},
      {"the Graphics values, Shininess down a page, quality up", [&] {
         if (!qt_input::find("1171")) return false;
         for (const char* f : {"1171", "1175", "1181", "1182", "1183"}) bars[f] = slider(f);
         // Where the quality bar and its two end labels stand in the dialog.
         QWidget* top = qt_input::find("1171")->window();
         auto in_top = [top](const char* f) {
           QWidget* w = qt_input::find(f);
           return w ? QRect(w->mapTo(top, QPoint(0, 0)), w->size()) : QRect();
         };
         quality_bar = in_top("1171");
         min_label = in_top("1172");
         max_label = in_top("1173");
         if (auto* m = qobject_cast<QLabel*>(qt_input::find("1173")))
           max_label.setWidth(m->fontMetrics().horizontalAdvance(m->text()));
         keep(qt_input::find("1171")->window(), "graphics");
         press("1175", Qt::Key_PageDown);
         press("1171", Qt::Key_Up);
         return true;
       }},
      {"the material and the quality taken", [&] {
         if (dsp::shininess == 80 || obj::atom_slices == 20) return false;
         shininess = dsp::shininess;
         shininess_bar = slider("1175");
         slices = obj::atom_slices;
         qt_input::find("1171")->window()->close();
         return true;
       }},
      {"Graphics hidden", [&] { return hidden("1171"); }},
      // Magnetic moment: the arrow's head share, width and radius in percent.
      {"Options > Magnetic moment", [] {
         return qt_input::choose_menu(qt_input::main_window(), {"Options", "Magnetic moment"});
       }},
      {"the moment values, a longer head, a wider one", [&] {
         if (!qt_input::find("1202")) return false;
         for (const char* f : {"1202", "1203", "1207"}) bars[f] = slider(f);
         keep(qt_input::find("1202")->window(), "moment");
         press("1202", Qt::Key_PageUp);
         press("1203", Qt::Key_PageUp);
         return true;
       }},
      {"the arrow changed", [&] {
         if (obj::moment_shaft_length > 0.65 || obj::moment_head_radius < 0.3) return false;
         shaft = obj::moment_shaft_length;
         head = obj::moment_head_radius;
         after_moment = scene();
         keep(after_moment, "scene_after_moment");
         qt_input::find("1202")->window()->close();
         return true;
       }},
      {"Magnetic moment hidden", [&] { return hidden("1202"); }},
      // Box limits: a limit outside -50 to 50 and a word are refused, each
      // limit stays as the scene has it; a good one is taken.
      {"Options > Box limits", [] { return qt_input::choose_menu(qt_input::main_window(), {"Options", "Box limits"}); }},
      {"80 typed into Xmax, a word into Xmin, 1.5 into Zmax, Enter", [&] {
         QWidget *xmin = qt_input::find("1015"), *xmax = qt_input::find("1017"), *zmax = qt_input::find("1025");
         if (!xmin || !xmax || !zmax || !viewer::wotgl_metrix::current_box) return false;
         qt_input::type(xmax, "80");
         qt_input::type(xmin, "left");
         qt_input::type(zmax, "1.5");
         QTest::keyClick(zmax, Qt::Key_Return);
         return true;
       }},
      {"the box after Enter", [&] {
         const auto& b = *viewer::wotgl_metrix::current_box;
         if (b[5] != 1.5f) return false;
         box_after = b;
         qt_input::find("1015")->window()->close();
         return true;
       }},
      {"Box limits hidden", [&] { return hidden("1015"); }},
      // Symmetry: the operators' grid, greyed, has no current row.
      {"Crystal Structure > Symmetry", [] {
         return qt_input::choose_menu(qt_input::main_window(), {"Crystal Structure", "Symmetry"});
       }},
      {"the operators' grid", [&] {
         auto* g = qobject_cast<QTableWidget*>(qt_input::find("1012"));
         if (!g || g->rowCount() == 0) return false;
         QCoreApplication::processEvents();
         grid_current = g->currentRow();
         grid_selected = !g->selectedItems().isEmpty();
         keep(g->window(), "symmetry");
         g->window()->close();
         return true;
       }},
      vistrelle_play::exit_step(),
  };
  player p(std::move(steps), qt_input::wind_down);
  vistrelle::vistrelle_main({(dir / "mnf2.tvs").string()});
  EXPECT_EQ(p.failure(), "");

  for (const char* f : {"1041", "1043", "1062"}) EXPECT_EQ(texts[f].trimmed().toStdString(), "-0.30") << f;
  EXPECT_TRUE(states["labels off"]);
  EXPECT_TRUE(states["RGB on"]);

  EXPECT_EQ(texts["1189"].trimmed().toDouble(), 0.0) << texts["1189"].toStdString();
  EXPECT_EQ(texts["1190"].trimmed().toDouble(), 0.0) << texts["1190"].toStdString();
  EXPECT_EQ(texts["1191"].trimmed().toDouble(), 50.0) << texts["1191"].toStdString();
  for (const char* f : {"1196", "1197", "1198"}) EXPECT_EQ(bars[f], 90) << f;
  EXPECT_FLOAT_EQ(lamp_red, 1.0f);
  EXPECT_FLOAT_EQ(lamp_green, 0.0f);
  EXPECT_FLOAT_EQ(lamp_x, -20.0f);
  EXPECT_GT(differing(first, after_lamp), 0) << "the lamp's change left the picture as it was";
  // A word is no position: the lamp stays where it was.
  EXPECT_FLOAT_EQ(lamp_after_word, -20.0f) << texts["1189 after a word"].toStdString();

  // "Min." and "Max." stand below the quality bar, at its two ends.
  ASSERT_FALSE(quality_bar.isNull());
  EXPECT_GE(min_label.top(), quality_bar.bottom());
  EXPECT_GE(max_label.top(), quality_bar.bottom());
  EXPECT_LE(std::abs(min_label.left() - quality_bar.left()), 4);
  EXPECT_LE(max_label.left() + max_label.width(), quality_bar.right() + 2);
  EXPECT_GE(max_label.left() + max_label.width(), quality_bar.right() - 12);

  EXPECT_EQ(bars["1171"], 20);
  EXPECT_EQ(bars["1175"], 80);
  for (const char* f : {"1181", "1182", "1183"}) EXPECT_EQ(bars[f], 100) << f;
  EXPECT_EQ(shininess, shininess_bar);
  EXPECT_LT(shininess, 80);
  EXPECT_EQ(slices, 21);

  EXPECT_EQ(bars["1202"], 30);
  EXPECT_EQ(bars["1203"], 27);
  EXPECT_EQ(bars["1207"], 7);
  EXPECT_LT(shaft, 0.65);
  EXPECT_GT(head, 0.3);
  EXPECT_GT(differing(after_lamp, after_moment), 0) << "the arrows' change left the picture as it was";

  EXPECT_FLOAT_EQ(box_after[0], -0.15f) << "a word taken as Xmin";
  EXPECT_FLOAT_EQ(box_after[1], 1.15f) << "80 taken as Xmax";
  EXPECT_FLOAT_EQ(box_after[5], 1.5f);

  EXPECT_EQ(grid_current, -1);
  EXPECT_FALSE(grid_selected);
}
