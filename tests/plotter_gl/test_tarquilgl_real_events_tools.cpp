// tarquilgl run in this process on the Qt backend on a pattern of the bundled
// example, opened from the File menu, then the profile tools chosen from the
// menus by clicks: Offset/Align opens with its "manually" box ticked and its
// offsets greyed at 0.0000; the box unticked, offsets typed, the profile
// ticked by "Select all" and OK move the profile; OK with nothing ticked is
// refused with its message; Scaling Y with its reference fields at 0.0 maps
// the profile's y; Insert excluded regions adds the typed region.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <filesystem>
#include <map>
#include <vector>

#include "plotter_gl/tarquilgl_main.h"
#include "plotter_gl/tqn_param_global.h"
#include "tests/platform/qt_input.h"
#include "tests/platform/real_session.h"
#include "tests/plotter_gl/tarquilgl_play.h"

namespace fs = std::filesystem;
namespace pg = tarquilgl::tqn_param_global;
using qt_input::player;
using tarquilgl_play::open_pattern;

namespace {

QString text_of(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* e = w ? w->findChild<QLineEdit*>() : nullptr) return e->text();
  return {};
}

QWidget* in_dialog(int dialog, const char* field) {
  QWidget* d = qt_input::dialog(dialog);
  return d ? d->findChild<QWidget*>(field) : nullptr;
}

// A click on a check box of a dialog, on its square.
bool untick(int dialog, const char* box) {
  QWidget* b = in_dialog(dialog, box);
  if (!b) return false;
  qt_input::click(b, QPoint(6, b->height() / 2));
  return true;
}

// What a selecting dialog shows when it opens.
struct opened {
  bool manual_ticked = false;
  std::map<std::string, std::pair<bool, QString>> numbers;  // field -> enabled, text
};

}  // namespace

TEST(TarquilglRealEvents, OffsetScalingAndExcludedRegionDialogsDrivenByClicks) {
  real_session session("tarquilgl_real_events_tools", {"TESSIVAL", "TARQUIL"});
  const fs::path data = session.dir() / "sic_zn.dat";
  fs::copy_file(fs::path(EXAMPLES_DIR) / "sic_zn" / "sic_zn.dat", data);

  opened offset, scaling;
  float x1_before = 0, y1_before = 0, x1_after = 0, y1_after = 0, y1_scaled = 0;
  QString nothing_ticked;
  int regions_before = -1, regions_after = -1;
  float region_from = 0, region_to = 0;
  auto menu = [](const char* top, const char* item) {
    return [top, item] { return !qt_input::modal() && qt_input::choose_menu(qt_input::main_window(), {top, item}); };
  };
  // The field names copied: an initializer list's array ends with the call
  // that made it, before the step runs.
  auto seen = [](int dialog, const char* manual, std::initializer_list<const char*> fields, opened& o) {
    return [dialog, manual, numbers = std::vector<const char*>(fields), &o] {
      auto* box = qobject_cast<QCheckBox*>(in_dialog(dialog, manual));
      if (!box) return false;
      o.manual_ticked = box->isChecked();
      for (const char* f : numbers)
        if (QWidget* w = in_dialog(dialog, f)) o.numbers[f] = {w->isEnabled(), text_of(w).trimmed()};
      return true;
    };
  };
  player p(
      {
          {"started", [] { return qt_input::main_window() && !qt_input::modal(); }},
          open_pattern("the pattern", data, 1),
          {"Offset/Align from the menu", [&] {
             if (qt_input::modal() || pg::NumProfiles < 1) return false;
             x1_before = pg::ProfileBas(1).x(1);
             y1_before = pg::ProfileBas(1).y(1);
             return qt_input::choose_menu(qt_input::main_window(), {"Profiles", "Offset/Align"});
           }},
          {"the Offset/Align dialog as it opens", seen(105, "1343", {"1341", "1342"}, offset)},
          {"manual unticked", [] { return untick(105, "1343"); }},
          {"offsets typed, Select all, OK", [] {
             QWidget *dx = in_dialog(105, "1341"), *dy = in_dialog(105, "1342");
             if (!dx->isEnabled()) return false;
             qt_input::type(dx, "1.5");
             qt_input::type(dy, "-20");
             qt_input::click(in_dialog(105, "1332"));
             qt_input::click(in_dialog(105, "1"));
             return true;
           }},
          {"moved, Offset/Align again", [&] {
             if (qt_input::modal() || pg::ProfileBas(1).x(1) == x1_before) return false;
             x1_after = pg::ProfileBas(1).x(1);
             y1_after = pg::ProfileBas(1).y(1);
             return qt_input::choose_menu(qt_input::main_window(), {"Profiles", "Offset/Align"});
           }},
          {"OK with nothing ticked", [] {
             QWidget* ok = in_dialog(105, "1");
             if (!ok) return false;
             qt_input::click(ok);
             return true;
           }},
          {"the refusal", [&] {
             auto* box = qobject_cast<QMessageBox*>(qt_input::modal());
             if (!box) return false;
             nothing_ticked = box->text();
             qt_input::click(qt_input::button(box, "OK"));
             return true;
           }},
          {"Scaling Y from the menu", menu("Profiles", "Scaling Y")},
          {"the Scaling Y dialog as it opens", seen(152, "1411", {"1413", "1414", "1415"}, scaling)},
          {"manual unticked", [] { return untick(152, "1411"); }},
          {"y 0 -> 0 and 100 -> 200, Select all, OK", [] {
             if (!in_dialog(152, "1414")->isEnabled()) return false;
             qt_input::type(in_dialog(152, "1414"), "100");
             qt_input::type(in_dialog(152, "1415"), "200");
             qt_input::click(in_dialog(152, "1332"));
             qt_input::click(in_dialog(152, "1"));
             return true;
           }},
          {"scaled", [&] {
             if (qt_input::modal() || pg::ProfileBas(1).y(1) == y1_after) return false;
             y1_scaled = pg::ProfileBas(1).y(1);
             regions_before = pg::ProfileAdd(1).nexcl;
             return true;
           }},
          {"Insert excluded regions from the menu", menu("Options", "Insert excluded regions")},
          {"a region typed, Selec all, OK", [] {
             QWidget *from = in_dialog(121, "1225"), *to = in_dialog(121, "1224");
             if (!from || !to) return false;
             qt_input::type(from, "30");
             qt_input::type(to, "35");
             qt_input::click(in_dialog(121, "1332"));
             qt_input::click(in_dialog(121, "1"));
             return true;
           }},
          {"the region added", [&] {
             if (qt_input::modal() || pg::ProfileAdd(1).nexcl == regions_before) return false;
             regions_after = pg::ProfileAdd(1).nexcl;
             region_from = pg::ProfileAdd(1).excl_min[static_cast<size_t>(regions_after - 1)];
             region_to = pg::ProfileAdd(1).excl_max[static_cast<size_t>(regions_after - 1)];
             return true;
           }},
          {"Exit", [] {
             if (qt_input::modal()) return false;
             qt_input::action(qt_input::main_window(), "Exit")->trigger();
             return true;
           }},
          {"yes to the exit question", [] { return qt_input::click_modal_button("Yes"); }},
      },
      qt_input::wind_down);
  EXPECT_EQ(tarquilgl::tarquilgl_main::tarquilgl_main({}), 0);
  EXPECT_EQ(p.failure(), "");
  // The selecting dialogs open with the manual box ticked and their numbers
  // greyed at the resource's values.
  EXPECT_TRUE(offset.manual_ticked);
  for (const char* f : {"1341", "1342"}) {
    EXPECT_FALSE(offset.numbers[f].first) << f;
    EXPECT_EQ(offset.numbers[f].second.toStdString(), "0.0000") << f;
  }
  EXPECT_TRUE(scaling.manual_ticked);
  for (const char* f : {"1413", "1414", "1415"}) {
    EXPECT_FALSE(scaling.numbers[f].first) << f;
    EXPECT_EQ(scaling.numbers[f].second.toStdString(), "0.0") << f;
  }
  EXPECT_FLOAT_EQ(x1_after, x1_before + 1.5f);
  EXPECT_FLOAT_EQ(y1_after, y1_before - 20.0f);
  EXPECT_EQ(nothing_ticked.trimmed().toStdString(), "No files have been selected for offset/align. Operation cancelled");
  // Reference 0 kept, 100 sent to 200: every y doubled.
  EXPECT_FLOAT_EQ(y1_scaled, 2.0f * y1_after);
  EXPECT_EQ(regions_after, regions_before + 1);
  EXPECT_FLOAT_EQ(region_from, 30.0f);
  EXPECT_FLOAT_EQ(region_to, 35.0f);
}
