// Tool-bar resources with their pictures and tips, the commands of the
// calculation kinds and the root menu the display modes act on.
#include "plotter_gl/tqn_fieldmenu_defs.h"

#include <cstring>
#include <string>
#include <utility>

#include "plotter/tqr_pictures.h"
#include "plotter_gl/tqn_commands.h"

namespace tarquilgl::tqn_fieldmenu_defs {

namespace kit = platform::kit;

namespace {

using tarquil::pictures::picture_rows;
// The pictures tarquil has no counterpart for (scripts/gen_tarquilgl_bitmaps.py).
#include "plotter_gl/tqn_bitmaps.inc"

// Commands that do what a button of tarquil does keep tarquil's picture.
// clang-format off
constexpr button_picture button_pictures[] = {
    {40014, "std", 8}, {40044, "std", 9}, {40122, "std", 15}, {40021, "std", 10}, {40005, "std", 6},
    {40016, "open_PRF", 0}, {40019, "RESET", 0},
    // Programs and files.
    {40104, "edit_pcr", 0}, {40117, "scrivel", 0}, {40129, "fglisk", 0}, {40134, "mapelle", 0},
    {40142, "modarix", 0}, {40135, "tessival", 0}, {40108, "zv_studio", 0}, {40112, "view_cif", 0},
    {40153, "view_cif", 0}, {40161, "zv_cyc", 0}, {40155, "zv_seq", 0}, {40160, "vantrel", 0},
    {40140, "cryst_calc", 0}, {40143, "cryst_calc", 0}, {40128, "DOS", 0}, {40132, "run_explorer", 0},
    {40107, "text_editor", 0}, {40130, "web_site", 0},
    // Calculation switches and excluded regions.
    {40095, "profile_fit", 0}, {40099, "profile_fit_off", 0}, {40096, "peaks_on", 0}, {40097, "peaks_off", 0},
    {40138, "background_on", 0}, {40139, "background_off", 0}, {40110, "excluded_regions", 0},
    // Graph modes.
    {40027, "graph_2d", 0}, {40031, "graph_contour", 0}, {40028, "graph_3d", 0}, {40125, "graph_surface", 0},
    {40022, "model_3d", 0},
    // Navigation and the mouse modes of tool bar 30104.
    {40133, "left_stop", 0}, {40106, "left_arrow", 0}, {40109, "right_arrow", 0}, {40116, "right_stop", 0},
    {40118, "up_arrow", 0}, {40119, "down_arrow", 0}, {40136, "left_right", 0}, {40137, "right_left", 0},
    {40113, "normal_cursor", 0}, {40105, "shift_graph", 0},
};
// clang-format on


// The picture of a command's button, or nullptr.
const button_picture* find_button_picture(int command) {
  // Linear search, first match wins. A command missing from the table gives nullptr, and
  // toolbar_buttons then leaves that button's picture fields at their defaults.
  for (const button_picture& p : button_pictures)
    if (p.command == command) return &p;
  return nullptr;
}

}  // namespace

// The kit gets two tables, tarquil's own and the rows included above from tqn_bitmaps.inc. The
// names in button_pictures are looked up among what is registered here, so a new picture name
// needs a row in one of the two.
void register_toolbar_pictures() {
  tarquil::pictures::register_picture_table(tarquil::pictures::tarquil_pictures());
  tarquil::pictures::register_picture_table(toolbar_pictures);
}

namespace {

// The tip of a command's button: the command's text in the root window's
// command table without its '&' marks; a text that several menu items share
// ("Enable", "Disabled") is preceded by its submenu's name and ": ".
std::string button_tip(int command) {
  // A number without a row in the command table gives an empty tip, not an error.
  const tqn_commands::command_row* row = tqn_commands::find_command(command);
  if (!row) return {};
  std::string tip;
  for (const char* c = row->text; *c; ++c)
    if (*c != '&') tip += *c;
  const std::string_view menu = row->menu;
  // The submenu's name is what follows the last slash of the path: "&Calculations/Peak detection"
  // gives "Peak detection". A path without a slash is a top-level menu, whose commands keep their
  // plain text.
  const size_t slash = menu.rfind('/');
  if (slash == std::string_view::npos) return tip;
  // The count includes the row itself, so a value above 1 means that another menu item has the
  // same text. Rows with an empty menu are left out, as they have no menu item to be confused
  // with. The texts are compared with their '&' marks still in.
  int same = 0;
  for (const tqn_commands::command_row& r : tqn_commands::command_table())
    if (*r.menu && std::strcmp(r.text, row->text) == 0) ++same;
  return same > 1 ? std::string(menu.substr(slash + 1)) + ": " + tip : tip;
}

}  // namespace

// Kinds 1, 2 and 3 stand for profile fitting, peak detection and background: each returns its
// submenu's commands in calc_commands except "Enable" (40095, 40096, 40138). Kind 0 returns the
// "Enable" commands of peak detection and background. Another kind enables nothing.
std::vector<int> calc_enabled(int kind) {
  switch (kind) {
    case 0: return {40096, 40138};
    case 1: return {40099, 40146, 40150};
    case 2: return {40097, 40092, 40147, 40093, 40094};
    case 3: return {40139, 40159, 40148, 40144, 40145, 40002};
    default: return {};
  }
}

// The order of the numbers is the order of the buttons on the bar, and each 0 becomes a separator
// in toolbar_buttons. A resource number outside the four gives an empty list.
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
      // Written out in full instead of taking tail_single, because two buttons differ: 40153
      // stands in place of 40112 and 40143 in place of 40140. A change to the shared tail has to
      // be repeated here.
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
  register_toolbar_pictures();
  std::vector<kit::toolbar_button> b;
  for (int id : toolbar_commands(resource)) {
    kit::toolbar_button t;
    t.id = id;
    // Style 1 marks a separator. It is pushed at once, since command 0 has neither picture nor tip
    // to look up.
    t.style = id == 0 ? 1 : 0;
    if (id == 0) {
      b.push_back(t);
      continue;
    }
    // A button without a picture row is still added and still gets its tip.
    if (const button_picture* p = find_button_picture(id)) {
      t.bitmap = p->bitmap;
      t.picture = p->std_picture;
    }
    t.tooltip = button_tip(id);
    b.push_back(t);
  }
  return b;
}

kit::menu_entry menu_item(int id, const char* text) {
  kit::menu_entry e;
  e.id = id;
  e.caption = text;
  return e;
}

// The popup's own id stays at its default: it is known by its caption, and the ids belong to the
// items moved into it.
kit::menu_entry menu_popup(const char* text, std::vector<kit::menu_entry> items) {
  kit::menu_entry e;
  e.caption = text;
  e.submenu = std::move(items);
  return e;
}

std::vector<kit::menu_entry> root_menu() {
  const auto item = menu_item;
  kit::menu_entry commands;
  commands.caption = "Commands";
  // All rows of the state table go in, also the three that toolbar_only names.
  for (const menu_state_row& r : menu_states) commands.submenu.push_back(item(r.command, r.text));
  kit::menu_entry calc;
  calc.caption = "Calculation";
  // These are the calculation commands that menu_states has no row for, plus the two "Save peaks"
  // commands. 40095, 40099, 40150 and 40154 are already in the popup above, so listing them here
  // would give the menu two items of one number.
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
  // The five ids are not consecutive (40038, then 40067 to 40070), so they are listed and not
  // computed from the first.
  const int recent_ids[] = {40038, 40067, 40068, 40069, 40070};
  for (int k = 0; k < 5; ++k) recent.submenu.push_back(item(recent_ids[k], ""));
  // The captions run from "1. <Empty>" to "5. <Empty>" and replace the blank ones given when the
  // items were made.
  for (int k = 0; k < 5; ++k) recent.submenu[static_cast<size_t>(k)].caption = std::to_string(k + 1) + ". <Empty>";
  return {commands, calc, view, recent};
}

}  // namespace tarquilgl::tqn_fieldmenu_defs
