// Tool-bar resources, the commands of the calculation kinds and the root menu
// the display modes act on.
#include "plotter_gl/tqn_fieldmenu_defs.h"

#include <string>

namespace tarquilgl::tqn_fieldmenu_defs {

namespace kit = platform::kit;

std::vector<int> calc_enabled(int kind) {
  switch (kind) {
    case 0: return {40096, 40138};
    case 1: return {40099, 40146, 40150};
    case 2: return {40097, 40092, 40147, 40093, 40094};
    case 3: return {40139, 40159, 40148, 40144, 40145, 40002};
    default: return {};
  }
}

std::vector<int> toolbar_commands(int resource) {
  // The tail every main tool bar shares after its first buttons.
  const std::vector<int> tail_single = {40104, 40117, 40129, 40134, 40142, 40135, 40016, 40108, 40112, 40161, 40155, 0,
                                        40160, 0, 40140, 40128, 40132, 40107, 0, 40130, 0, 40019, 0, 40005};
  std::vector<int> r;
  switch (resource) {
    case toolbar_none:
      r = {40014, 40044, 0, 40122, 0};
      r.insert(r.end(), tail_single.begin(), tail_single.end());
      break;
    case toolbar_single:
      r = {40014, 40044, 0, 40122, 0, 40095, 40099, 0, 40096, 40097, 0, 40138, 40139, 0, 40110, 0};
      r.insert(r.end(), tail_single.begin(), tail_single.end());
      break;
    case toolbar_multi:
      r = {40014, 40044, 0,     40122, 0,     40027, 40031, 40028, 40125, 40022, 0,     40110, 0,
           40104, 40117, 40129, 40134, 40142, 40135, 40016, 40108, 40153, 40161, 40155, 0,     40160,
           0,     40143, 40128, 40132, 40107, 0,     40130, 0,     40019, 0,     40005};
      break;
    case toolbar_tools:
      r = {40133, 40106, 40109, 40116, 0, 40118, 40119, 0, 40136, 40137, 0, 40113, 40105, 0, 40021};
      break;
    default: break;
  }
  return r;
}

std::vector<kit::toolbar_button> toolbar_buttons(int resource) {
  std::vector<kit::toolbar_button> b;
  for (int id : toolbar_commands(resource)) {
    kit::toolbar_button t;
    t.id = id;
    t.style = id == 0 ? 1 : 0;
    t.bitmap = id == 0 ? "" : "tb" + std::to_string(id);
    b.push_back(t);
  }
  return b;
}

std::vector<kit::menu_entry> root_menu() {
  auto item = [](int id, const char* text) {
    kit::menu_entry e;
    e.id = id;
    e.caption = text;
    return e;
  };
  kit::menu_entry commands;
  commands.caption = "Commands";
  for (const menu_state_row& r : menu_states) commands.submenu.push_back(item(r.command, r.text));
  kit::menu_entry calc;
  calc.caption = "Calculation";
  const std::pair<int, const char*> calc_items[] = {
      {40146, "Clear all"}, {40096, "Enable"},      {40097, "Disabled"},   {40092, "Auto detection"},
      {40147, "Clear all"}, {40093, "Insert peak"}, {40094, "Delete peak"}, {40010, "Save peaks"},
      {40098, "Save peaks"}, {40138, "Enable"},     {40139, "Disabled"},   {40159, "Auto detection"},
      {40148, "Clear all"}, {40144, "Insert point"}, {40145, "Delete point"}, {40002, "Save background"}};
  for (const auto& [id, text] : calc_items) calc.submenu.push_back(item(id, text));
  kit::menu_entry view;
  view.caption = "View";
  view.submenu.push_back(item(cmd_view_target, "View target at centre"));
  kit::menu_entry recent;
  recent.caption = "Recent files";
  const int recent_ids[] = {40038, 40067, 40068, 40069, 40070};
  for (int k = 0; k < 5; ++k) recent.submenu.push_back(item(recent_ids[k], ""));
  for (int k = 0; k < 5; ++k) recent.submenu[static_cast<size_t>(k)].caption = std::to_string(k + 1) + ". <Empty>";
  return {commands, calc, view, recent};
}

}  // namespace tarquilgl::tqn_fieldmenu_defs
