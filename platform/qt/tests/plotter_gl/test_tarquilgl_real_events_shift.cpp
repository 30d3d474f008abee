// tarquilgl run in this process on the Qt backend on two patterns of the
// bundled example, each opened from the File menu (its format clicked in the
// format dialog, its name typed into the file dialog), then the Shift dialog
// chosen from the Profiles menu by clicks: a number fans the second pattern
// out; a shift typed then as a word is refused with a box and moves nothing.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <algorithm>
#include <filesystem>

#include "plotter_gl/tarquilgl_main.h"
#include "plotter_gl/tqn_param_global.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "tests/platform/real_session.h"
#include "platform/qt/tests/plotter_gl/tarquilgl_play.h"

namespace fs = std::filesystem;
namespace pg = tarquilgl::tqn_param_global;
using qt_input::player;
using tarquilgl_play::open_pattern;

TEST(TarquilglRealEvents, ANumberFansOutAndAShiftTypedAsAWordIsRefused) {
  real_session session("tarquilgl_real_events_shift", {"TESSIVAL", "TARQUIL"});
  const fs::path data = tarquilgl_play::example_pattern(session.dir());

  std::vector<float> x2_before, x2_after_word, x2_after_number;
  QString refusal;
  auto xs2 = [] {
    std::vector<float> v;
    for (int i = 1; i <= std::min(3, pg::ProfileBas(2).npts); ++i) v.push_back(pg::ProfileBas(2).x(i));
    return v;
  };
  auto shift_typed = [](const char* text) {
    return [text] {
      QWidget* d = qt_input::dialog(143);
      QWidget* x = d ? d->findChild<QWidget*>("1334") : nullptr;
      if (!x) return false;
      qt_input::type(x, text);
      qt_input::click(d->findChild<QWidget*>("1"));
      return true;
    };
  };
  auto shift_menu = [] {
    return !qt_input::modal() && qt_input::choose_menu(qt_input::main_window(), {"Profiles", "Shift"});
  };
  std::vector<player::step> steps{
      tarquilgl_play::started(),
      open_pattern("the first pattern", data, 1),
      open_pattern("the second pattern", data, 2),
      {"Shift from the menu", [&] {
         if (qt_input::modal() || pg::NumProfiles < 2) return false;
         x2_before = xs2();
         return shift_menu();
       }},
      {"a number typed, OK", shift_typed("0.5")},
      {"shifted, Shift again", [&] {
         if (qt_input::modal() || xs2() == x2_before) return false;
         x2_after_number = xs2();
         return shift_menu();
       }},
      {"a word typed, OK", shift_typed("two")},
      {"the refusal", [&] {
         auto* box = qobject_cast<QMessageBox*>(qt_input::modal());
         // Taken (read as 0): the dialog gone and the fan-out undone.
         if (!box) return !qt_input::dialog(143) && xs2() != x2_after_number;
         refusal = box->text();
         qt_input::click(qt_input::button(box, "OK"));
         return true;
       }},
  };
  for (auto& s : tarquilgl_play::exit_steps([&] { x2_after_word = xs2(); })) steps.push_back(std::move(s));
  player p(std::move(steps), qt_input::wind_down);
  EXPECT_EQ(tarquilgl::tarquilgl_main::tarquilgl_main({}), 0);
  EXPECT_EQ(p.failure(), "");
  ASSERT_EQ(x2_before.size(), 3u);
  ASSERT_EQ(x2_after_number.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(x2_after_number[static_cast<size_t>(i)], x2_before[static_cast<size_t>(i)] + 0.5f);
  EXPECT_NE(refusal.indexOf("not a number"), -1) << refusal.toStdString();
  EXPECT_EQ(x2_after_word, x2_after_number);
}
