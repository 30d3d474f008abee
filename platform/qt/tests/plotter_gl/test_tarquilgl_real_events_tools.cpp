// tarquilgl run in this process on the Qt backend on a pattern of the bundled
// example, opened from the File menu, then the profile tools chosen from the
// menus by clicks: Offset/Align opens with its "manually" box ticked and its
// offsets greyed at 0.0000; the box unticked, offsets typed, the profile
// ticked by "Select all" and OK move the profile; OK with nothing ticked is
// refused with its message; Scaling Y with its reference fields at 0.0 maps
// the profile's y; Insert excluded regions adds the typed region; Scaling X
// maps the profile's x and its excluded region, and with its manual box left
// ticked hands the pivot to the mouse.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStatusBar>
#include <filesystem>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "platform/kit/kit.h"
#include "plotter_gl/tarquilgl_main.h"
#include "plotter_gl/tqn_param_global.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "tests/platform/real_session.h"
#include "platform/qt/tests/plotter_gl/tarquilgl_play.h"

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
  const fs::path data = tarquilgl_play::example_pattern(session.dir());

  opened offset, scaling, scaling_x;
  float x1_scaled = 0, region_from_scaled = 0, region_to_scaled = 0;
  int mode_after_manual = 0;
  QString status_after_manual, status_after_pivot, confirmation;
  std::vector<float> x_before_mouse, x_after_mouse;
  float pivot_x = 0, from_x = 0, to_x = 0;
  // Graphics positions of data x in the drawing (the plot spans 0.15 to
  // 0.85 of its width), and the middle of the plot's height.
  auto canvas = [] { return qt_input::main_window()->findChild<QWidget*>("drawing"); };
  auto at_x = [canvas](float x) {
    QWidget* c = canvas();
    const float f = (x - pg::xplot_min) / (pg::xplot_max - pg::xplot_min);
    return QPoint(static_cast<int>(c->width() * (0.15 + 0.70 * f) + 0.5), c->height() / 2);
  };
  // The texts of the status bar's parts.
  auto status = [] {
    QString t;
    for (QStatusBar* bar : qt_input::main_window()->findChildren<QStatusBar*>())
      for (QLabel* l : bar->findChildren<QLabel*>()) t += l->text() + "|";
    return t;
  };
  auto asks_release = [] { return (platform::kit::find(pg::main_window)->mouse_mask & 8192) != 0; };
  auto profile_x = [] {
    std::vector<float> v;
    for (int i = 1; i <= pg::ProfileBas(1).npts; i += std::max(1, pg::ProfileBas(1).npts / 4)) v.push_back(pg::ProfileBas(1).x(i));
    return v;
  };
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
  // Numbers typed into a selecting dialog's fields (once they are enabled),
  // every profile ticked by "Select all", then OK. The pairs are copied, as
  // the field names of `seen` are.
  auto typed_all_ok = [](int dialog, std::initializer_list<std::pair<const char*, const char*>> typed) {
    return [dialog, fields = std::vector<std::pair<const char*, const char*>>(typed)] {
      if (!in_dialog(dialog, "1")) return false;
      for (const auto& [f, text] : fields)
        if (QWidget* w = in_dialog(dialog, f); !w || !w->isEnabled()) return false;
      for (const auto& [f, text] : fields) qt_input::type(in_dialog(dialog, f), text);
      qt_input::click(in_dialog(dialog, "1332"));
      qt_input::click(in_dialog(dialog, "1"));
      return true;
    };
  };
  std::vector<player::step> steps{
      tarquilgl_play::started(),
      open_pattern("the pattern", data, 1),
      {"Offset/Align from the menu", [&] {
         if (qt_input::modal() || pg::NumProfiles < 1) return false;
         x1_before = pg::ProfileBas(1).x(1);
         y1_before = pg::ProfileBas(1).y(1);
         return qt_input::choose_menu(qt_input::main_window(), {"Profiles", "Offset/Align"});
       }},
      {"the Offset/Align dialog as it opens", seen(105, "1343", {"1341", "1342"}, offset)},
      {"manual unticked", [] { return untick(105, "1343"); }},
      {"offsets typed, Select all, OK", typed_all_ok(105, {{"1341", "1.5"}, {"1342", "-20"}})},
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
      {"y 0 -> 0 and 100 -> 200, Select all, OK", typed_all_ok(152, {{"1414", "100"}, {"1415", "200"}})},
      {"scaled", [&] {
         if (qt_input::modal() || pg::ProfileBas(1).y(1) == y1_after) return false;
         y1_scaled = pg::ProfileBas(1).y(1);
         regions_before = pg::ProfileAdd(1).nexcl;
         return true;
       }},
      {"Insert excluded regions from the menu", menu("Options", "Insert excluded regions")},
      {"a region typed, Select all, OK", typed_all_ok(121, {{"1225", "30"}, {"1224", "35"}})},
      {"the region added", [&] {
         if (qt_input::modal() || pg::ProfileAdd(1).nexcl == regions_before) return false;
         regions_after = pg::ProfileAdd(1).nexcl;
         region_from = pg::ProfileAdd(1).excl_min[static_cast<size_t>(regions_after - 1)];
         region_to = pg::ProfileAdd(1).excl_max[static_cast<size_t>(regions_after - 1)];
         return true;
       }},
      {"Scaling X from the menu", menu("Profiles", "Scaling X")},
      {"the Scaling X dialog as it opens", seen(154, "1417", {"1418", "1419", "1420"}, scaling_x)},
      {"manual unticked", [] { return untick(154, "1417"); }},
      {"x 10 -> 10 and 20 -> 30, Select all, OK",
       typed_all_ok(154, {{"1418", "10"}, {"1419", "20"}, {"1420", "30"}})},
      {"scaled along x", [&] {
         if (qt_input::modal() || pg::ProfileBas(1).x(1) == x1_after) return false;
         x1_scaled = pg::ProfileBas(1).x(1);
         region_from_scaled = pg::ProfileAdd(1).excl_min[static_cast<size_t>(regions_after - 1)];
         region_to_scaled = pg::ProfileAdd(1).excl_max[static_cast<size_t>(regions_after - 1)];
         return true;
       }},
      {"Scaling X again", menu("Profiles", "Scaling X")},
      {"manual left ticked, Select all, OK", typed_all_ok(154, {})},
      {"the pivot asked of the mouse", [&] {
         if (qt_input::modal() || pg::mouse_mode != 5) return false;
         mode_after_manual = pg::mouse_mode;
         status_after_manual = status();
         return true;
       }},
      // The pivot clicked in the plot, then an arrow dragged away from it:
      // the profile stretched about the pivot once the box is answered OK.
      // A release is sent once the program has taken its press and asks
      // for releases.
      {"the pointer over the plot", [&] {
         const float lo = pg::xplot_min, hi = pg::xplot_max;
         pivot_x = lo + 0.3f * (hi - lo);
         from_x = lo + 0.6f * (hi - lo);
         to_x = lo + 0.7f * (hi - lo);
         x_before_mouse = profile_x();
         QWidget* c = canvas();
         qt_input::activate(c);
         QTest::mouseMove(c, at_x(pivot_x) + QPoint(3, 3));
         QTest::mouseMove(c, at_x(pivot_x));
         return true;
       }},
      {"the pivot pressed", [&] {
         // The program has seen the pointer inside the plot (it says so).
         if (status().indexOf("Select pivot reference point to scaling X.") == -1) {
           QTest::mouseMove(canvas(), at_x(pivot_x) + QPoint(0, 1));
           QTest::mouseMove(canvas(), at_x(pivot_x));
           return false;
         }
         QTest::mousePress(canvas(), Qt::LeftButton, Qt::NoModifier, at_x(pivot_x));
         return true;
       }},
      {"the pivot released", [&] {
         if (!asks_release()) return false;
         QTest::mouseRelease(canvas(), Qt::LeftButton, Qt::NoModifier, at_x(pivot_x));
         return true;
       }},
      {"the arrow's start pressed", [&] {
         if (asks_release()) return false;
         QWidget* c = canvas();
         QTest::mouseMove(c, at_x(from_x));
         QTest::mousePress(c, Qt::LeftButton, Qt::NoModifier, at_x(from_x));
         return true;
       }},
      {"the arrow dragged and released", [&] {
         if (!asks_release()) return false;
         status_after_pivot = status();
         QWidget* c = canvas();
         for (int k = 1; k <= 4; ++k) QTest::mouseMove(c, at_x(from_x + (to_x - from_x) * k / 4));
         QTest::mouseRelease(c, Qt::LeftButton, Qt::NoModifier, at_x(to_x));
         return true;
       }},
      {"OK to the confirmation", [&] {
         auto* box = qobject_cast<QMessageBox*>(qt_input::modal());
         if (!box) return false;
         confirmation = box->text();
         return qt_input::click_modal_button("OK");
       }},
      {"stretched", [&] {
         if (qt_input::modal() || profile_x() == x_before_mouse) return false;
         x_after_mouse = profile_x();
         return true;
       }},
  };
  for (auto& s : tarquilgl_play::exit_steps()) steps.push_back(std::move(s));
  player p(std::move(steps), qt_input::wind_down);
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
  EXPECT_TRUE(scaling_x.manual_ticked);
  for (const char* f : {"1418", "1419", "1420"}) {
    EXPECT_FALSE(scaling_x.numbers[f].first) << f;
    EXPECT_EQ(scaling_x.numbers[f].second.toStdString(), "0.0") << f;
  }
  // 10 kept, 20 sent to 30: x -> 2 x - 10, the excluded region with it.
  EXPECT_FLOAT_EQ(x1_scaled, 2.0f * x1_after - 10.0f);
  EXPECT_FLOAT_EQ(region_from_scaled, 50.0f);
  EXPECT_FLOAT_EQ(region_to_scaled, 60.0f);
  EXPECT_EQ(mode_after_manual, 5);
  // X' = a X + b keeps the pivot and sends the arrow's start to its end
  // (within a pixel of the drawing each: 0.2 degree here at the most).
  EXPECT_NE(confirmation.indexOf("The following profiles will be scaling at X according"), -1)
      << confirmation.toStdString();
  ASSERT_EQ(x_after_mouse.size(), x_before_mouse.size());
  ASSERT_GE(x_before_mouse.size(), 2u);
  const float a = (x_after_mouse.back() - x_after_mouse.front()) / (x_before_mouse.back() - x_before_mouse.front());
  const float b = x_after_mouse.front() - a * x_before_mouse.front();
  for (std::size_t i = 0; i < x_before_mouse.size(); ++i)
    EXPECT_NEAR(x_after_mouse[i], a * x_before_mouse[i] + b, 1e-3f * std::abs(x_after_mouse[i])) << i;
  EXPECT_NEAR((to_x - pivot_x) / (from_x - pivot_x), a, 0.02f);
  EXPECT_NEAR(b / (1.0f - a), pivot_x, 0.2f) << "the pivot moved";
  EXPECT_NE(status_after_pivot.indexOf("Select multiply factor to scaling X."), -1) << status_after_pivot.toStdString();
  EXPECT_NE(status_after_manual.indexOf("Select pivot reference point to scaling X"), -1)
      << status_after_manual.toStdString();
}
