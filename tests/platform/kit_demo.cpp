// A windowed program for the tests of the kit's backends: a scrolling text
// window of 1,000 lines, a window that draws lines, rectangles, circles and
// text, and a dialog of every item kind built from a table; the answers it
// got go to the result file named by its argument. Run it with
// TESSIVAL_KIT=script or with the Qt backend and the same
// TESSIVAL_KIT_SCRIPT: both runs write the same result file.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kit/kit.h"
#include "platform/realwin/realwin.h"

using namespace realwin;

namespace {

// The dialog: one row an item, positions and sizes in dialog units.
struct item_row {
  int kind;
  const char* caption;
  const char* text;
  int state;
  double x, y, w, h;
};
// The numbers at the row ends count from 1, as the dialog's item numbers do, while the items
// vector built from this table counts from 0: row 14 is items[13]. The lines after the table is
// read address rows by fixed index, so a row put in or taken out above them means changing those
// indices too.
const item_row dialog_table[] = {
    {DLG_STATIC, "Every item kind", "", 0, 8, 6, 120, 10},           // 1
    {DLG_STATIC, "Phase name:", "", 0, 8, 22, 50, 10},               // 2
    {DLG_EDIT, "", "Phase 1", 0, 60, 20, 80, 12},                    // 3
    {DLG_INT_EDIT, "", "3", 0, 60, 36, 40, 12},                      // 4
    {DLG_REAL_EDIT, "", "0.0", 0, 110, 36, 40, 12},                  // 5
    {DLG_CHECK, "Refine background", "", 0, 8, 52, 90, 10},          // 6
    {DLG_GROUP, "Radiation", "", 0, 4, 66, 150, 34},                 // 7
    {DLG_RADIO, "X-rays", "", 1, 10, 76, 60, 10},                    // 8
    {DLG_RADIO, "Neutrons", "", 0, 10, 86, 60, 10},                  // 9
    {DLG_STATIC, "Detector:", "", 0, 8, 106, 40, 10},                // 10
    {DLG_LIST, "", "", 1, 60, 104, 60, 30},                          // 11
    {DLG_COMBO, "", "", 1, 130, 104, 60, 14},                        // 12
    {DLG_PUSH, "Defaults", "", 0, 8, 140, 50, 14},                   // 13
    {DLG_SCROLL, "", "5", 0, 70, 142, 80, 10},                       // 14
    {DLG_OK, "", "", 0, 60, 160, 40, 14},                            // 15
    {DLG_CANCEL, "", "", 0, 110, 160, 40, 14},                       // 16
};

}  // namespace

// Returns 1 without a result file name, 2 after a script error and 0 otherwise; an exception of
// another type is not caught here.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kit_demo result-file\n");
    return 1;
  }
  try {
    initialize_realwin();
    const int font = select_font("Courier New", 9);
    // A menu bar, a tool bar and a status bar; the commands go to the result file.
    std::vector<menu_item> file(3), options(1), menu(2);
    set_menu_item(file[0], "&Open", "Open a file", 1001);
    set_menu_item(file[1], "", "", 0, MENU_SEPARATOR);
    set_menu_item(file[2], "E&xit", "Quit the demo", ID_EXIT);
    set_menu_item(options[0], "&Grid", "Show the grid", 2001, MENU_GRAYED);
    // Both sub-menus are complete before they are handed over, so it does not matter here whether
    // set_menu_item copies them.
    set_menu_item(menu[0], "&File", "", 0, 0, file);
    set_menu_item(menu[1], "&Options", "", 0, 0, options);
    std::vector<toolbar_item> tools(2);
    // The tools carry the same command numbers as the menu entries, 1001 and 2001, so both ways of
    // giving a command record the same id.
    set_toolbar_item(tools[0], "", 1, 1001, 0, TOOLBAR_ENABLED, "Open");
    set_toolbar_item(tools[1], "", 2, 2001, 0, TOOLBAR_ENABLED, "Grid");
    status_bar bar;
    set_status_item(bar, 1, STATUS_TIME, 0.2, "");
    set_status_item(bar, 2, STATUS_USER_TEXT, 0.8, "Ready");
    // The control function below holds this vector by reference, so it has to outlive
    // realwin_loop.
    std::vector<int> commands;
    const int main_w = create_main_window({.title = "Kit demo", .left = 0.0, .top = 0.0, .width = 0.5, .height = 0.5,
                                           .style = WS_SCROLL_TEXT, .font = font, .menu = &menu, .status = &bar,
                                           .toolbar = &tools, .control = [&](int id) {
                                             commands.push_back(id);
                                             // The id is recorded first, whoever handles it; the
                                             // answer is 0 for a command realwin knows and 1 for
                                             // one it does not.
                                             return realwin_knows_command(id) ? 0 : 1;
                                           }});
    // The entry was made grayed; its state is read back for the result file, which so shows
    // whether this change arrived.
    update_menu_item(2001, MENU_CHECKED);
    update_toolbar_item(2001, main_w, TOOLBAR_HIDDEN);
    set_status_item(bar, 2, "1000 lines");
    set_status_bar(bar);
    for (int i = 1; i <= 1000; ++i) write_scroll_line(main_w, " => line " + std::to_string(i) + " of the scrolling window");

    const int draw_w = create_window({.title = "Drawing", .left = 0.5, .top = 0.0, .width = 0.5, .height = 0.5});
    const int s = start_autopaint(draw_w);
    new_pen(s, rgb(0, 0, 0), 0.003);
    new_brush(s, rgb(230, 230, 255));
    draw_rectangle(s, 0.15, 0.15, 0.85, 0.85, true);
    new_pen(s, rgb(255, 0, 0));
    for (int i = 0; i <= 100; ++i) {
      const double x = 0.15 + 0.7 * i / 100.0;
      // Five equal arches of 20 steps: i % 20 - 10 runs from -10 to 9, and its square over 100
      // scales the 0.3. At i = 0, y is 0.5 - 0.3 = 0.2; at i = 10 it is 0.5; at i = 19 it is 0.5 -
      // 0.243 = 0.257.
      const double y = 0.5 - 0.3 * ((i % 20) - 10) / 10.0 * ((i % 20) - 10) / 10.0;
      if (i == 0) move_to(s, x, y);
      else draw_line(s, x, y);
    }
    new_pen(s, rgb(0, 128, 0));
    for (int i = 0; i < 10; ++i) draw_circle(s, 0.2 + 0.06 * i, 0.75, 0.01, i % 2 == 0);
    new_pen(s, rgb(0, 0, 255), 0.005);
    draw_line(s, 0.15, 0.9, 0.85, 0.9);
    write_text(s, "Tessival Refinement for pattern #  1", 0.5, 0.04, rgb(0, 0, 0), new_font(s, "Times New Roman", 14),
               0, true);
    write_text(s, "Intensity (a.u.)", 0.05, 0.6, rgb(0, 0, 0), 0, 90.0);
    end_autopaint(s);

    std::vector<dialog_item> items;
    int n = 0;
    // The increment comes before the use, so the first row becomes item 1.
    for (const item_row& r : dialog_table) set_dialog_item(items, ++n, r.kind, r.caption, r.text, r.state, r.x, r.y, r.w, r.h);
    items[10].entries = {"first", "second", "third"};
    items[11].entries = {"Cu K-alpha", "Co K-alpha"};
    items[11].text = "Cu K-alpha";
    // Item 4, the whole-number field, starts at 3, within these limits.
    items[3].imin = 0;
    items[3].imax = 99;
    items[13].imin = 0;
    items[13].imax = 10;
    items[12].callback = [](int dialog, std::vector<dialog_item>& its, int) {
      its[1].caption = "Name (default):";
      its[2].text = "Default phase";
      // This call takes the item number counted from 1: 3 is its[2], whose text was just set.
      update_dialog_item(dialog, its, 3);
      return 1;
    };
    const int code = dialog_box(items, "Demo dialog", 0, 0.2, 0.2);
    std::string typed;
    read_scroll_line(main_w, typed);
    const int answer = message_box("Keep the results?", "Kit demo", MB_YESNO | MB_ICONQUESTION);
    std::string chosen;
    const bool got = get_open_file_name(chosen, "Select input PCR file:", get_current_directory(),
                                        {{"PCR files", "*.PCR"}});

    std::ofstream out(argv[1]);
    out << "dialog " << code << '\n';
    for (size_t i = 0; i < items.size(); ++i)
      out << "item " << i + 1 << " text \"" << items[i].text << "\" state " << items[i].state << '\n';
    out << "line \"" << typed << "\"\n";
    out << "message_box " << answer << '\n';
    out << "menu 2001 state " << menu_item_state(2001) << '\n';
    // Only the name without its folder is written, so the result does not depend on where the run
    // took place; got appears as 1 or 0.
    out << "file " << got << " \"" << std::filesystem::path(chosen).filename().string() << "\"\n";
    // Closed before the loop, so that the answers are already written while it runs and the file
    // can be opened again afterwards.
    out.close();

    realwin_loop();
    // Append mode keeps the answers written above; a plain open would empty the file. The commands
    // follow last because more of them can arrive during the loop.
    std::ofstream more(argv[1], std::ios::app);
    for (int id : commands) more << "command " << id << '\n';

  } catch (const platform::kit::script_error& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  return 0;
}
