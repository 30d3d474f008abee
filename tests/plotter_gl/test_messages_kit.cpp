// The message routines on the second kit: boxes, titles, the lines written
// to a unit, the quiet information and the scrolling window.
#include <filesystem>
#include <fstream>

#include "plotter_gl_fixture.h"
#include "crystlib/otl_string_util_text.h"
#include "crystlib/units.h"
#include "test_temp.h"

namespace plotter_gl_test {
namespace {

namespace msg = crystlib::io_messages;
namespace un = crystlib::units;

using TqnMessagesKit = PlotterGl;

std::vector<std::string> run_on_unit(const std::function<void(int)>& f) {
  const fs::path p = test_temp_path("plotter_gl_messages.txt");
  int lun = 0;
  crystlib::string_utilities::get_logunit(lun);
  EXPECT_EQ(un::open_unit(lun, p.string(), "replace"), 0);
  f(lun);
  un::close_unit(lun);
  std::vector<std::string> r;
  std::ifstream in(p);
  for (std::string l; std::getline(in, l);) r.push_back(l);
  return r;
}

TEST_F(TqnMessagesKit, BoxesAndTheLinesOnAUnit) {
  platform::script::install({"ok", "ok", "ok", "no", "yes"});
  EXPECT_EQ(run_on_unit([](int u) { msg::error_message("Bad file", u); }),
            (std::vector<std::string>{" ****", " **** ERROR: Bad file", " ****", " "}));
  EXPECT_EQ(run_on_unit([](int u) { msg::warning_message("Check it", u); }),
            (std::vector<std::string>{" ****", " **** WARNING: Check it", " ****"}));
  EXPECT_EQ(run_on_unit([](int u) { msg::info_message("Done", u); }), (std::vector<std::string>{" ", " Done", " "}));
  msg::question_message("Overwrite?");
  EXPECT_EQ(msg::last_question_button, 2);
  msg::question_message("Overwrite?");
  EXPECT_EQ(msg::last_question_button, 1);
  const std::vector<std::string> boxes = log_with("message_box");
  ASSERT_EQ(boxes.size(), 5u);
  EXPECT_EQ(boxes[0], "message_box \"Error Message\" \"Bad file\" style 0 -> 1");
  EXPECT_EQ(boxes[1], "message_box \"Warning Message\" \"Check it\" style 0 -> 1");
  EXPECT_EQ(boxes[2], "message_box \"Information Message\" \"Done\" style 0 -> 1");
  EXPECT_EQ(boxes[3], "message_box \"Question\" \"Overwrite?\" style 4 -> 7");
}

TEST_F(TqnMessagesKit, QuietInformationShowsNoBox) {
  // An empty script: a box would be a script error.
  EXPECT_EQ(run_on_unit([](int u) { msg::info_message("Quiet", u, 0); }),
            (std::vector<std::string>{" ", " Quiet", " "}));
  msg::info_message("Quiet", std::nullopt, 1);
  EXPECT_TRUE(log_with("message_box").empty());
}

TEST_F(TqnMessagesKit, ScrollWindowOpensOnceAndAfreshAfterClosing) {
  msg::close_scroll_window();
  EXPECT_FALSE(msg::scroll_window_open);
  msg::write_scroll_text("first line   ");
  msg::write_scroll_text("second line");
  const int w = msg::scroll_window_id;
  ASSERT_NE(platform::kit::find(w), nullptr);
  EXPECT_EQ(platform::kit::find(w)->lines, (std::vector<std::string>{"first line", "second line"}));
  EXPECT_EQ(platform::kit::find(w)->title, "Info Window");
  EXPECT_EQ(winteracter::current_window(), 0);
  EXPECT_EQ(log_with("create child \"Info Window\"").size(), 1u);
  msg::close_scroll_window();
  EXPECT_FALSE(msg::scroll_window_open);
  EXPECT_EQ(platform::kit::find(w), nullptr);
  msg::write_scroll_text("fresh");
  EXPECT_EQ(platform::kit::find(msg::scroll_window_id)->lines, std::vector<std::string>{"fresh"});
  msg::close_scroll_window();
}

}  // namespace
}  // namespace plotter_gl_test
