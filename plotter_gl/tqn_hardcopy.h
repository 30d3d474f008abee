// Module tqn_hardcopy: printing and graphic export of the current view, and
// the stamp with the program's name and version that every hard copy gets.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/kit/forms.h"

namespace tarquilgl::tqn_hardcopy {

// The kit's hard-copy devices.
inline constexpr int device_postscript = 2, device_svg = 3, device_bitmap = 6, device_dxf = 8, device_cgm = 9,
                     device_printer = 10, device_metafile = 11;

// Print... (40122) and Save graphic into file... (40044) of the root window.
void print_graph();
void exporttofile();
// The stamp at the bottom right of the current output.
void plot_stamp();

// Dialog 122: the device of the chosen format, 0 when cancelled.
int choose_export_device();
// The hard-copy options dialog from the proposed name: the name given,
// blank when none was.
std::string ask_hardcopy_file(int device, const std::string& proposed);
// Opens a hard copy of the device on the file, runs draw, adds the stamp
// and writes the file; false with *why set when it cannot be written.
bool run_hardcopy(int device, const std::string& file, const std::function<void()>& draw, std::string* why = nullptr);

// Dialog 122.
std::vector<platform::kit::form> hardcopy_dialogs();

}  // namespace tarquilgl::tqn_hardcopy
