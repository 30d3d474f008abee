// Module tqn_fieldmenu_defs: the numbers of the root window's menu commands,
// tool bars and status bar that the display modes set, the tool-bar
// resources 30101 to 30104 with their buttons' pictures and tips, and the
// table of menu states per display state.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/kit.h"

namespace tarquilgl::tqn_fieldmenu_defs {

inline constexpr int root_menu_id = 30001;
inline constexpr int toolbar_none = 30101, toolbar_single = 30102, toolbar_multi = 30103, toolbar_tools = 30104;
inline constexpr int status_parts = 5;
inline constexpr int cmd_view_target = 40111;

// The seven display states in the order of the state table's columns.
inline constexpr std::string_view mode_names[7] = {"none",     "single",      "multi",      "graph2dcontour",
                                                   "graph3d", "graph3dsurf", "calculation"};

// One row of the state table: the command, its text, and per state 'o'
// enabled, 'g' greyed, '.' not touched, 'k' set by the calculation kind.
// Commands of the state table that are tool-bar buttons only (no menu item).
inline constexpr int toolbar_only_commands[] = {40105, 40113, 40155};
inline bool toolbar_only(int command) {
  for (int c : toolbar_only_commands)
    if (c == command) return true;
  return false;
}

struct menu_state_row {
  int command;
  const char* text;
  const char* states;  // seven characters, in the order of mode_names
};
inline constexpr menu_state_row menu_states[] = {
    {40014, "Open pattern file (*.dat)", "ooogggg"},
    {40016, "Open Rietveld/profile file (*.prf)", "ooogggg"},
    {40015, "Open Buffer file (*.buf)", "ooogggg"},
    {40157, "Open Raw Data file", "ooogggg"},
    {40009, "Save Buffer file...", "goooooo"},
    {40044, "Save graphic into file...", "gooooog"},
    {40122, "Print...", "gooooog"},
    {40021, "Focus", "googggo"},
    {40027, "Graph 2D", "gggooog"},
    {40028, "Graph 3D", "ggoogog"},
    {40031, "Graph 2D Contour", "ggogoog"},
    {40125, "Graph 3D Surface", "ggooogg"},
    {40022, "OpenGL 3D model", "ggoooog"},
    {40141, "Shift", "ggogggg"},
    {40149, "Offset/Align", "googggg"},
    {40124, "Scaling X", "googggg"},
    {40115, "Scaling Y", "googggg"},
    {40026, "Normalize(Monitor)", "ggogggg"},
    {40102, "Copy profile", "googggg"},
    {40023, "Show", "googggg"},
    {40025, "Sorting", "googggg"},
    {40037, "Delete", "googggg"},
    {40110, "Select excluded regions", "googggg"},
    {40151, "Insert excluded regions", "googggg"},
    {40034, "Admin excluded regions", "googggg"},
    {40158, "Playing", "ggogggg"},
    {40042, "2theta", "g......"},
    {40043, "Time (TOF)", "g......"},
    {40017, "d-space", "g......"},
    {40089, "Q-space", "g......"},
    {40081, "s-space", "g......"},
    {40087, "Change wavelength", "g......"},
    {40088, "Change ddt1/dtt2", "g......"},
    {40100, "Summation", "ggogggg"},
    {40101, "Difference", "ggogggg"},
    {40123, "Average", "ggogggg"},
    {40020, "Fourier filtering", "googggg"},
    {40090, "Polynomial filtering", "googggg"},
    {40095, "Enable", "g.ggggk"},
    {40099, "Disabled", "g.ggggk"},
    {40150, "OK", "g.ggggk"},
    {40154, "HKL Gen", "googggg"},
    {40105, "Shift all profiles graphically", "googggg"},
    {40113, "", "ggggggg"},
    {40155, "View result of sequential refinements", "g......"},
};

// The commands of the three calculation submenus (the two "Save peaks"
// commands, never greyed, are not among them) and "HKL Gen".
inline constexpr int calc_commands[] = {40095, 40099, 40146, 40150,                      // profile fitting
                                        40096, 40097, 40092, 40147, 40093, 40094,        // peak detection
                                        40138, 40139, 40159, 40148, 40144, 40145, 40002, // background
                                        40154};
// The commands each calculation kind enables.
std::vector<int> calc_enabled(int kind);

// Tool-bar resources: the buttons' commands in order, 0 a separator.
std::vector<int> toolbar_commands(int resource);
// The buttons of a resource, each with its picture and its tip; the
// pictures are registered with the kit first, so a bar never names a
// picture the kit lacks.
std::vector<platform::kit::toolbar_button> toolbar_buttons(int resource);

// The picture of a tool-bar button: one of the plotters' pictures by name,
// or the kit's standard picture (bitmap "std" with its number: 6 delete,
// 8 open, 9 save, 10 preview, 15 print).
struct button_picture {
  int command;
  const char* bitmap;
  int std_picture;
};
// Gives the kit the buttons' pictures: tarquil's table and tarquilgl's own.
void register_toolbar_pictures();

// One menu item, and a submenu of items.
platform::kit::menu_entry menu_item(int id, const char* text);
platform::kit::menu_entry menu_popup(const char* text, std::vector<platform::kit::menu_entry> items);

// A root menu holding every command the display modes set (the command
// table of the root window builds the full menu 30001 on the same numbers).
std::vector<platform::kit::menu_entry> root_menu();

}  // namespace tarquilgl::tqn_fieldmenu_defs
