// Program starts, file editing and the user's-guide windows of the older
// plotter, and two helpers of the plot window.
#include "plotter/tqr_services.h"

#include <filesystem>
#include <fstream>

#include "crystlib/ftext.h"
#include "platform/os/os.h"
#include "platform/realwin/realwin.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_launch.h"

namespace tarquil::services {

namespace tp = tarquil::tarquil_params;
namespace fs = std::filesystem;

namespace {

void start(std::string_view program, const std::vector<std::string>& args, std::string_view folder) {
  launch::start(launch::command{std::string(program), args, std::string(folder)}, false);
}

// A program of the table with its file, started in the working directory
// (data_directory); a console program ("D") first gets its file arguments
// (launch::start_entry).
void launch_entry(int index, std::string_view path, argument_area& area, std::string_view file) {
  const std::string program = launch::unquoted(path);
  if (program.empty()) return;
  launch::command c{program, {}, launch::working_folder()};
  if (!crystlib::trim(file).empty()) c.args.push_back(crystlib::trim(file));
  launch::start_entry(index, c, area, false);
}

}  // namespace

void execute(int index, std::string_view path, argument_area& area, std::string_view file) {
  launch_entry(index, path, area, file);
}

void edition_fichier(std::string_view file) {
  argument_area scratch;
  // No editor in the settings: the user's own ($VISUAL, $EDITOR, xdg-open).
  const std::string editor = crystlib::trim(tp::my_editor).empty() ? "notepad" : tp::my_editor;
  launch_entry(tp::num_edit, editor, scratch, file);
}

void open_dos_window() { start("x-terminal-emulator", {}, {}); }

namespace {

// Where the user's guide is looked for: $TARQUIL/docs, then the docs folder
// beside the program and above it.
std::string tarquil_ins_file() {
  std::vector<fs::path> places;
  if (const std::string t = platform::os::get_env("TARQUIL"); !t.empty())
    places.push_back(fs::path(platform::os::native_path(t)) / "docs");
  places.push_back(fs::path(platform::os::data_directory()) / "docs");
  for (const fs::path& p : places) {
    std::error_code ec;
    if (fs::is_regular_file(p / "tarquil.ins", ec)) return (p / "tarquil.ins").string();
  }
  return {};
}

}  // namespace

void tarquil_ins_text(std::string_view from, std::string_view to) {
  const std::string file = tarquil_ins_file();
  if (file.empty()) return;
  std::ifstream in(file);
  std::vector<std::string> lines;
  bool inside = false;
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    const std::string left = l.substr(std::min(l.find_first_not_of(' '), l.size()));
    if (!inside && left.rfind(from, 0) == 0) inside = true;
    else if (inside && left.rfind(to, 0) == 0) break;
    if (inside) lines.push_back(l);
  }
  if (lines.empty()) return;
  if (tp::Tarquil_ins_window != 0 && realwin::window_exists(tp::Tarquil_ins_window))
    realwin::destroy_window(tp::Tarquil_ins_window);
  tp::Tarquil_ins_window = realwin::create_window({.title = "Tarquil user's guide", .left = 0.55, .top = 0.1,
                                                   .width = 0.4, .height = 0.5, .style = realwin::WS_SCROLL_TEXT,
                                                   .parent = tp::main_window});
  for (const std::string& l : lines) realwin::write_scroll_line(tp::Tarquil_ins_window, l);
}

void init_grad() {
  tp::zoom_Xmin = tp::Xmini;
  tp::zoom_Xmax = tp::Xmaxi;
  tp::zoom_Ymin = tp::Ymini;
  tp::zoom_Ymax = tp::Ymaxi;
  tp::auto_Xmin = tp::auto_Xmax = tp::auto_Ymin = tp::auto_Ymax = true;
  tp::zoom = false;
  tp::grad_auto_X = tp::grad_auto_Y = true;
  // The whole range takes its own graduations, not those fixed for a zoom.
  tp::auto_first_grad_X = tp::auto_last_grad_X = tp::auto_first_grad_Y = tp::auto_last_grad_Y = true;
}

void create_selected_hkl_file(int i, int& n) {
  ++n;
  if (tp::Npat < 1) return;
  const int k = tp::Npat + 1, s = tp::num_file_on_screen;
  // The selection curve needs a free slot and room for its points.
  if (k > tp::MaxCourbes || n > tp::MaxPoints || s < 1 || s > tp::Npat || i < 1 || i > tp::MaxPoints) {
    tp::trash_box = realwin::message_box(" ! No room for the selected point in the pattern store !", "Tarquil",
                                         realwin::MB_ICONEXCLAMATION);
    return;
  }
  tp::sup = 1;
  tp::X(n, k) = tp::X(i, s);
  tp::Y(n, k) = tp::Y(i, s);
  tp::MIC_pattern(k).color = 255;
  tp::MIC_pattern(k).type = tp::MIC_pattern(s).type;
  tp::MIC_pattern(k).size = tp::MIC_pattern(s).size;
  tp::MIC_pattern(k).style = 0;
}

}  // namespace tarquil::services
