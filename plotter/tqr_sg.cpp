// The space-group information dialogue: a prompt window reads one group text
// after another; each is built by the crystallographic library, whose full
// description and reflection-condition analysis go to "sg.out" in the
// working directory, shown in an output window. An empty line ends it.
#include <filesystem>
#include <string>

#include "crystlib/ftext.h"
#include "crystlib/otl_reflct_util.h"
#include "crystlib/otl_symmetry_build.h"
#include "crystlib/otl_symmetry_list.h"
#include "crystlib/units.h"
#include "platform/os/os.h"
#include "platform/realwin/realwin.h"
#include "plotter/calc/tqr_calc.h"
#include "plotter/calc/tqr_irf.h"
#include "plotter/tqr_cryst_tools.h"
#include "plotter/tqr_def.h"

namespace tarquil::sg_info {

namespace tp = tarquil::tarquil_params;
namespace cs = crystlib::crystallographic_symmetry;
namespace ru = crystlib::reflections_utilities;
namespace un = crystlib::units;
using namespace realwin;

namespace {

const char* const window_title = "Space group infos (sg.out):";
const std::string hyphens = "     " + std::string(47, '-');

int text_window(double top, double height) {
  return calc::result_window(window_title, 0.02, top, 0.6, height, true, select_font("courier", 8));
}

void close_window(int& window) {
  if (window != 0 && window_exists(window)) destroy_window(window);
  window = 0;
}

// Writes the description of the group text to the file; a text the library
// refuses gives its message in place of a description.
bool write_sg_out(const std::string& file, const std::string& group_text, std::string& refused) {
  cs::group_symmetry_type group;
  cs::init_err_symm();
  cs::set_spacegroup(group_text, group);
  refused = cs::Err_Symm ? crystlib::trim(cs::Err_Mess_Symm) : std::string();
  const int unit = un::free_unit();
  if (unit == 0 || un::open_unit_staged(unit, file) != 0) return false;
  if (!refused.empty()) {
    un::write_record(unit, " " + refused);
  } else {
    cs::write_spacegroup(group, unit, "full");
    ru::search_extinctions(group, unit);
  }
  return un::commit_unit_staged(unit) == 0;
}

}  // namespace

std::string sg_out_file() { return calc::data_directory_file("sg.out"); }

void get_spg_info() {
  close_window(tp::sg_infos_window);
  tp::sg_infos_window = text_window(0.02, 0.3);
  const int prompt = tp::sg_infos_window;
  write_scroll_line(prompt, hyphens);
  write_scroll_line(prompt, "            Space group program");
  write_scroll_line(prompt, "         (symmetry from the suite's crystallographic library)");
  write_scroll_line(prompt, hyphens);
  write_scroll_line(prompt, "", 0);

  const std::string file = sg_out_file();
  bool written = false;
  for (;;) {
    write_scroll_line(prompt, "", 0);
    write_scroll_line(prompt, "   > Please enter space group (H-M, Hall, number): [exit=CR]");
    std::string line;
    read_scroll_line(prompt, line);
    // A prompt window closed by the user ends the dialogue as an empty line does.
    if (!window_exists(prompt) || crystlib::trim(line).empty()) break;
    const std::string group_text = line.substr(0, std::min<std::size_t>(line.size(), 20));
    std::string refused;
    if (!write_sg_out(file, group_text, refused)) {
      write_scroll_line(prompt, " ! Unable to write the file " + file + " !");
      continue;
    }
    written = true;
    if (!refused.empty()) write_scroll_line(prompt, " ! " + refused);
    close_window(tp::sg_infos_output_window);
    tp::sg_infos_output_window = text_window(0.35, 0.6);
    show_file(tp::sg_infos_output_window, file);
    write_scroll_line(tp::sg_infos_output_window, "", 0);
  }
  close_window(tp::sg_infos_window);
  close_window(tp::sg_infos_output_window);
  // Only the file this dialogue wrote is removed: a user's own "sg.out" that
  // was never replaced stays.
  if (written) {
    std::error_code ec;
    std::filesystem::remove(platform::os::native_path(file), ec);
  }
}

}  // namespace tarquil::sg_info
