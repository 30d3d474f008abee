// The main program of tarquilgl: start-up and the event loop.
#include "plotter_gl/tarquilgl_main.h"

#include <cstdio>

#include "crystlib/ftext.h"
#include "crystlib/program_stop.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/winteracter/winteracter.h"
#include "plotter_gl/tqn_3dmodel.h"
#include "plotter_gl/tqn_commands.h"
#include "plotter_gl/tqn_fieldmenu_defs.h"
#include "plotter_gl/tqn_graphics.h"
#include "plotter_gl/tqn_hardcopy.h"
#include "plotter_gl/tqn_hklgen.h"
#include "plotter_gl/tqn_initialize.h"
#include "plotter_gl/tqn_io_files.h"
#include "plotter_gl/tqn_mouse.h"
#include "plotter_gl/tqn_param_global.h"
#include "plotter_gl/tqn_point_files.h"
#include "plotter_gl/tqn_preferences.h"
#include "plotter_gl/tqn_quick_view.h"
#include "plotter_gl/tqn_tools_dialogs.h"
#include "plotter_gl/tqn_win_root.h"
#include "plotter_gl/tqn_xspace.h"

namespace tarquilgl::tarquilgl_main {

namespace pg = tqn_param_global;
namespace ti = tqn_initialize;
namespace io = tqn_io_files;
namespace wi = winteracter;
namespace kit = platform::kit;
using crystlib::rtrim;

std::vector<kit::form> all_dialogs() {
  std::vector<kit::form> all;
  for (auto part : {io::io_dialogs(), tqn_mousebehavior::mouse_dialogs(), tqn_dialogs::tools_dialogs(),
                    tqn_win_hklgen::hklgen_dialogs(), tqn_win_qvprf::quick_view_dialogs(),
                    tqn_preferences::preferences_dialogs(), tqn_xspace::xspace_dialogs(),
                    tqn_point_files::point_files_dialogs(), tqn_3dmodel::model3d_dialogs(),
                    tqn_hardcopy::hardcopy_dialogs(), tqn_commands::commands_dialogs()})
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

namespace {

// The settings file the start-up reads: in the current directory, else in
// the suite directory (the configuration directory without one); empty
// when neither exists.
std::string find_settings_file() {
  // pref_file_path reads the current directory into current_dir.
  for (const char* where : {"local", "suite"}) {
    const std::string path = io::pref_file_path(where);
    if (platform::os::file_exists(path)) return path;
  }
  return {};
}

}  // namespace

void start_up() {
  constexpr char CR = '\r';
  std::string first_start_status;
  // 1. The kit: its resource table.
  wi::set_resources(all_dialogs());
  // 2. Identity, system values, program names.
  ti::init_configure();
  // 3. The root window.
  // The plot's titles and the status bar's messages need that room: in a
  // window dragged smaller the x axis's title ran over the tick labels, the
  // plot's title over the plot, and the status bar cut its messages.
  constexpr int least_plot_width = 400, least_plot_height = 300;
  pg::main_window = wi::windowopen(rtrim(pg::program_name) + " " + rtrim(pg::program_version), tqn_commands::main_menu(),
                                   least_plot_width, least_plot_height);
  pg::root_window_id = 0;
  wi::windowselect(pg::main_window);
  tqn_fieldmenu_defs::register_toolbar_pictures();
  wi::wmenutoolbar(1, tqn_fieldmenu_defs::toolbar_buttons(tqn_fieldmenu_defs::toolbar_none));
  std::vector<kit::status_field> parts(5);
  int fixed = 0;
  for (int w : status_widths) fixed += w > 0 ? w : 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    parts[i].kind = 12;
    parts[i].portion = status_widths[i] > 0 ? status_widths[i] / (fixed / 0.9) : 0.1;
  }
  wi::wstatusbar(parts);
  tqn_win_root::register_root_handlers();
  // 4. The recent files.
  io::load_menulistfile();
  io::menulistfileupdate();
  // 5. Graphics area and start screen.
  tqn_graphics::plot_graphinit();
  // 6. to 8. Suite directory and control file, default preferences, current directory.
  ti::init_tessivalenv();
  ti::preferences_default();
  pg::current_dir = wi::iosdirname();  // whole: a path is never cut
  // 9. and 10. The settings file.
  const std::string settings = find_settings_file();
  if (settings.empty()) {
    // A first start: the defaults are written as the preferences file, so
    // that the next start finds them, and the status bar says so.
    ti::preferences_default();
    int err = 0;
    std::string message;
    io::save_pref_file(err, message, "suite");
    if (err == 0)
      first_start_status = " Default preferences written: " + std::string(rtrim(pg::settings_file_name));
    else
      wi::wmessagebox(64, std::string("ERROR: No preferences file.") + CR + "Default preferences will be used" + CR +
                              crystlib::trim(message) + ": " + io::pref_file_path("suite"),
                      "Loading preferences file");
  } else {
    int err = 0;
    std::string message;
    io::open_pref_file(settings, err, message);
    if (err != 0) {
      wi::wmessagebox(64,
                      std::string("ERROR: loading preferences file.") + CR + crystlib::trim(message) + CR +
                          "Default preferences will be used",
                      "Loading preferences file");
      ti::preferences_default();
    }
  }
  // 11. to 13. Empty store, mode "none", start screen with the preferences.
  ti::init_val();
  ti::set_mode_none();
  tqn_graphics::plot_graphinit();
  if (!first_start_status.empty()) wi::wstatusbarstring(1, first_start_status);
}

void next_event() {
  wi::wmessage(pg::event_kind, pg::event_msg);
  tqn_win_root::dispatch_event();
}

namespace {

// The event loop, until the program ends in the root window's handler.
void event_loop() {
  while (!tqn_commands::program_ended) next_event();
}

}  // namespace

int tarquilgl_main(const std::vector<std::string>& arguments) {
  (void)arguments;
  try {
    start_up();
    event_loop();
  } catch (const crystlib::program_stop& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return e.status();
  } catch (const kit::script_error& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  kit::flush_log();
  return 0;
}

}  // namespace tarquilgl::tarquilgl_main
