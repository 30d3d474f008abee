// The newer plotter's tests: the script backend, a root window with the
// commands the display modes set and five status-bar parts, and profiles put
// into the store as a loader would.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "plotter_gl/tqn_fieldmenu_defs.h"
#include "plotter_gl/tqn_initialize.h"
#include "plotter_gl/tqn_oper_profiles.h"
#include "plotter_gl/tqn_param_global.h"
#include "platform/script/script.h"
#include "platform/winteracter/winteracter.h"
#include "platform/winteracter/io_messages_kit.h"
#include "draw_list.h"

namespace plotter_gl_test {

namespace pg = tarquilgl::tqn_param_global;
using crystlib::farray;
namespace wi = winteracter;
namespace sc = platform::script;
namespace fs = std::filesystem;

class PlotterGl : public ::testing::Test {
 protected:
  void SetUp() override {
    // A file dialog makes the chosen file's folder the current one; the
    // folder is given back at the end, so that no test leaves the process
    // in a folder its scratch removal deletes.
    start_folder = std::filesystem::current_path();
    platform::script::install();
    crystlib::io_messages::use_kit_messages();
    pg::main_window = wi::windowopen("tarquilgl Version: 0.36b", tarquilgl::tqn_fieldmenu_defs::root_menu());
    std::vector<platform::kit::status_field> parts(5);
    wi::wstatusbar(parts);
    tarquilgl::tqn_initialize::preferences_default();
    tarquilgl::tqn_initialize::init_val();
    pg::plot_mode = "none";
    pg::xspace = "2theta";
    pg::plot_bitmap = 0;
    platform::script::clear_log();
  }
  void TearDown() override {
    crystlib::io_messages::forms = {};
    platform::script::uninstall();
    std::error_code ec;
    std::filesystem::current_path(start_folder, ec);
  }
  std::filesystem::path start_folder;
  // The main window's drawing as it stands.
  static std::vector<drawn> window_list() { return read_list(platform::kit::find(pg::main_window)->drawing); }
  // Lines of the log that contain the text.
  static std::vector<std::string> log_with(std::string_view text) {
    std::vector<std::string> r;
    for (const std::string& l : platform::script::log())
      if (l.find(text) != std::string::npos) r.push_back(l);
    return r;
  }
  // One error box holding the text was shown, or none when the text is empty.
  static void expect_error_box(const char* text, const std::string& name) {
    const auto boxes = log_with("message_box \"Error Message\"");
    if (*text) {
      ASSERT_EQ(boxes.size(), 1u) << name;
      EXPECT_NE(boxes[0].find(text), std::string::npos) << name << ": " << boxes[0];
    } else {
      EXPECT_TRUE(boxes.empty()) << name;
    }
  }
};

// Appends a profile of n points from x0 with step dx and intensities f(i).
template <class F>
inline int add_profile(int n, float x0, float dx, F f, std::string_view kind = "DATA") {
  const int k = tarquilgl::tqn_oper_profiles::append_profile();
  pg::typebas& b = pg::ProfileBas(k);
  crystlib::diffraction_patterns_mod::allocate_diffraction_pattern(b, n);
  b.npts = n;
  b.scattering_variable = "2theta";
  b.title = "Profile " + std::to_string(k);
  b.sample_temperature = 0.0f;
  for (int i = 1; i <= n; ++i) {
    b.x(i) = x0 + dx * static_cast<float>(i - 1);
    b.y(i) = static_cast<float>(f(i));
    b.sigma(i) = b.y(i);
  }
  b.xmin = b.x(1);
  b.xmax = b.x(n);
  b.ymin = *std::min_element(&b.y(1), &b.y(1) + n);
  b.ymax = *std::max_element(&b.y(1), &b.y(1) + n);
  pg::ProfileAdd(k).source_kind = std::string(kind);
  pg::ProfileAdd(k).filename = "file" + std::to_string(k) + ".dat";
  return k;
}

}  // namespace plotter_gl_test
