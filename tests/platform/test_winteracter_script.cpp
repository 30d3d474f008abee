// The second windowing kit's calls on the script backend: a resource dialog
// of every field kind filled, changed by the user and read back; grids with
// every cell kind, colour and state; trees by the caller's numbers; the
// field-changed messages of Tab, arrows and clicks; tab pages three deep;
// timers; the script's ok as Enter; and the errors that the calls and the
// script report.
#include <gtest/gtest.h>

#include "platform/script/script.h"
#include "platform/winteracter/winteracter.h"

using namespace winteracter;
namespace script = platform::script;
using platform::kit::script_error;

namespace {

struct WinTest : ::testing::Test {
  void SetUp() override { script::install(); }
  void TearDown() override { script::uninstall(); }
  static bool has(const std::string& line) {
    for (const auto& l : script::log())
      if (l == line) return true;
    return false;
  }
};

kit::grid_column col(int kind, std::string label, std::vector<std::string> entries = {}) {
  kit::grid_column c;
  c.kind = kind;
  c.label = std::move(label);
  c.entries = std::move(entries);
  return c;
}

// Dialog 100: every field kind; 200 a grid dialog; 300 > 310 > 320 > 330 tab pages.
std::vector<kit::form> resources() {
  kit::form d;
  d.id = 100;
  d.title = "Every field";
  d.fields = {field(1001, StaticText, "Title"), field(1002, FieldString), field(1003, FieldInteger),
              field(1004, FieldReal),           field(1005, CheckBox, "Refine"), field(1006, RadioButton, "X-rays"),
              field(1007, RadioButton, "Neutrons"), field(1008, RadioButton, "Electrons"), field(1009, FieldMenu),
              field(1010, ListBox),             field(1011, TrackBar),   field(1012, ProgressBar),
              field(1013, TreeView),            field(1014, ColourSwatch), field(IDOK, PushButton, "OK"),
              field(IDCANCEL, PushButton, "Cancel"), field(1015, PushButton, "Apply")};
  d.fields[4].format = "(f10.4)";
  d.fields[3].format = "(f10.4)";
  kit::form g;
  g.id = 200;
  g.title = "Atoms";
  g.fields = {grid(1353,
                   {col(GridString, "Label"), col(GridReal, "x"), col(GridCheckBox, "refine"), col(GridInteger, "n"),
                    col(GridMenu, "kind", {"iso", "aniso", "form"}), col(GridSpin, "step")},
                   3),
              field(1356, FieldInteger), field(IDOK, PushButton, "OK")};
  kit::form t1, t2, t3, t4, t5;
  t1.id = 300;
  t1.title = "Restraints";
  t1.fields = {tabs(1508, {310, 311}), field(IDOK, PushButton, "OK")};
  t2.id = 310;
  t2.fields = {tabs(1600, {320, 321}), field(1601, FieldString)};
  t3.id = 311;
  t3.fields = {field(1611, FieldString)};
  t4.id = 320;
  t4.fields = {tabs(1700, {330}), field(1701, CheckBox)};
  t5.id = 321;
  t5.fields = {field(1711, FieldString)};
  kit::form t6;
  t6.id = 330;
  t6.fields = {field(1801, FieldReal)};
  return {d, g, t1, t2, t3, t4, t5, t6};
}

TEST_F(WinTest, EveryFieldKindFilledChangedAndReadBack) {
  set_resources(resources());
  wdialogload(100);
  wdialogtitle("Every field of the phase");
  wdialogputstring(1002, "Corundum");
  wdialogputinteger(1003, 7);
  wdialogputreal(1004, 4.7587);
  wdialogputcheckbox(1005, 1);
  wdialogputradiobutton(1007);
  wdialogputmenu(1009, {"Cu", "Co", "Mo"}, 2);
  wdialogputmenu(1010, {"one", "two"}, 1);
  wdialogputtrackbar(1011, 40);
  wdialogputprogressbar(1012, 60);
  wdialogputcolour(1014, rgb(255, 0, 0));
  wdialogfieldstate(1015, Disabled);
  double r = 0;
  wdialoggetreal(1004, r);
  EXPECT_DOUBLE_EQ(r, 4.7587);
  std::string text;
  wdialoggetstring(1002, text);
  EXPECT_EQ(text, "Corundum");
  int which = 0;
  wdialoggetradiobutton(1006, which);
  EXPECT_EQ(which, 2);

  // The user edits, clicks and closes with OK; the values read back are the user's.
  script::add_answers({"answer * 1002 Alumina", "answer * 1003 12", "answer * 1004 12.99", "answer * 1005 0",
                       "answer * 1008 1", "answer * 1009 Mo", "answer * 1010 two", "answer * 1011 75", "ok"});
  wdialogshow(CurrentPos, CurrentPos, IDOK, Modal);
  EXPECT_EQ(winfodialog(ExitButton), IDOK);
  wdialoggetstring(1002, text);
  EXPECT_EQ(text, "Alumina");
  int i = 0;
  wdialoggetinteger(1003, i);
  EXPECT_EQ(i, 12);
  wdialoggetreal(1004, r);
  EXPECT_DOUBLE_EQ(r, 12.99);
  wdialoggetcheckbox(1005, i);
  EXPECT_EQ(i, 0);
  wdialoggetradiobutton(1006, which);
  EXPECT_EQ(which, 3);
  int choice = 0;
  wdialoggetmenu(1009, choice, text);
  EXPECT_EQ(choice, 3);
  EXPECT_EQ(text, "Mo");
  wdialoggetmenu1(1010, choice);
  EXPECT_EQ(choice, 2);
  wdialoggettrackbar(1011, i);
  EXPECT_EQ(i, 75);
  EXPECT_EQ(infoerror(1), ErrNone);
  EXPECT_TRUE(has("dialog 100 \"Every field of the phase\" shown mode 1"));
  EXPECT_TRUE(has("dialog 100 closed -> 1"));

  // Reads that fail leave the value alone and set the error once.
  wdialogputstring(1004, "1.2.3");
  r = -1;
  wdialoggetreal(1004, r);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(infoerror(1), ErrCellValue);
  EXPECT_EQ(infoerror(1), ErrNone);
  wdialoggetcheckbox(1002, i);  // not a check box
  EXPECT_EQ(infoerror(1), ErrFieldKind);
  wdialogputstring(4711, "x");
  EXPECT_EQ(infoerror(1), ErrFieldNum);
  wdialogputoption(1009, 4);  // past the entries
  EXPECT_EQ(infoerror(1), ErrCellValue);

  // A disabled button cannot be pressed, and a closed dialog takes no answers.
  script::add_answers({"button 1015"});
  EXPECT_THROW(wdialogshow(CurrentPos, CurrentPos, IDOK, Modal), script_error);
  wdialogunload();
  EXPECT_EQ(current_dialog(), 0);
  wdialogselect(100);
  EXPECT_EQ(infoerror(1), ErrNoDialog);
}

TEST_F(WinTest, GridOfEveryCellKindColourAndState) {
  set_resources(resources());
  wdialogload(200);
  EXPECT_EQ(winfogrid(1353, GridColumns), 6);
  EXPECT_EQ(winfogrid(1353, GridRows), 3);
  wgridrows(1353, 4);
  wgridlabelrow(1353, 4, "Atom 4");
  wgridlabelcolumn(1353, 2, "x/a");
  wgridputcellstring(1353, 1, 4, "O1");
  wgridputcellreal(1353, 2, 4, 0.30624, "(f10.5)");
  wgridputcellcheckbox(1353, 3, 4, 1);
  wgridputcellinteger(1353, 4, 4, 18);
  wgridputcelloption(1353, 5, 4, 2);
  wgridputcellinteger(1353, 6, 4, 5);
  wgridcolourcell(1353, 2, 4, rgb(0, 0, 255), -1);
  wgridstatecell(1353, 1, 4, ReadOnly);
  wgridstate(1353, 4, Disabled);
  auto& g = *kit::find_form(200)->field(1353)->grid;
  EXPECT_EQ(g.cell(2, 4)->text, "0.30624");
  EXPECT_EQ(g.cell(2, 4)->fg, rgb(0, 0, 255));
  EXPECT_EQ(g.cell(5, 4)->text, "aniso");
  EXPECT_EQ(g.columns[1].label, "x/a");
  EXPECT_EQ(winfogridcell(1353, 2, 4, CellHasValue), 1);
  EXPECT_EQ(winfogridcell(1353, 2, 1, CellHasValue), 0);

  wmessageenable(FieldChangedMsgs, 1);
  wdialogshow(CurrentPos, CurrentPos, IDOK, SemiModeless);
  // Edits of enabled cells go in; a read-only or disabled cell refuses the user.
  script::add_answers({"cell * 1353 2 4 0.5", "cell * 1353 3 4 0", "cell * 1353 5 4 form", "ok"});
  int kind = 0;
  win_message m;
  std::vector<std::pair<int, int>> changes;
  for (;;) {
    wmessage(kind, m);
    if (kind == PushButtonMsg) break;
    ASSERT_EQ(kind, FieldChanged);
    changes.emplace_back(m.value3, m.value4);
  }
  // Entering (2,4), moving to (3,4), the click in (3,4), moving to (5,4), the choice in (5,4).
  ASSERT_EQ(changes.size(), 5u);
  int c = 0, rr = 0;
  wgridpos(changes[0].second, c, rr);
  EXPECT_EQ(c, 2);
  EXPECT_EQ(rr, 4);
  EXPECT_EQ(changes[2].first, changes[2].second);
  double v = 0;
  wgridgetcellreal(1353, 2, 4, v);
  EXPECT_DOUBLE_EQ(v, 0.5);
  int state = 1;
  wgridgetcellcheckbox(1353, 3, 4, state);
  EXPECT_EQ(state, 0);
  int opt = 0;
  wgridgetcelloption(1353, 5, 4, opt);
  EXPECT_EQ(opt, 3);
  std::vector<int> ticks;
  wgridgetcheckbox(1353, 3, ticks);
  EXPECT_EQ(ticks, (std::vector<int>{0, 0, 0, 0}));
  for (const char* bad : {"cell * 1353 1 4 X", "cell * 1353 4 1 3", "cell * 1353 9 9 1"}) {
    script::add_answers({bad});
    EXPECT_THROW(wmessage(kind, m), script_error) << bad;
  }

  // An empty cell does not read; the cap of 600 rows is checked.
  wgridgetcellreal(1353, 2, 1, v);
  EXPECT_EQ(infoerror(1), ErrCellValue);
  wgridrows(1353, 601);
  EXPECT_EQ(infoerror(1), ErrCellRange);
  EXPECT_EQ(winfogrid(1353, GridRows), 4);
  // New columns copy the template's column of their kind; kept cells stay.
  wgridcolumns(1353, 8, {GridString, GridReal, GridCheckBox, GridInteger, GridMenu, GridSpin, GridReal, GridCheckBox});
  EXPECT_EQ(winfogrid(1353, GridColumns), 8);
  EXPECT_EQ(g.columns[6].label, "x");
  EXPECT_EQ(g.cell(2, 4)->text, "0.5");
  wgridclearcell(1353, 2, 4);
  EXPECT_EQ(winfogridcell(1353, 2, 4, CellHasValue), 0);
  wdialogunload(200);
}

// The script's "ok" is Enter, by the rule the Qt backend follows: the OK
// button (numbered 1 or captioned OK) when the dialog has one and it is
// enabled; without one, a dialog that is not modal hears button 1; never
// another button (Enter in the Bonds dialog once pressed its Delete).
TEST_F(WinTest, OkIsEnterAndPressesOnlyTheOkButton) {
  auto push = [](int id, const char* caption, int state = Enabled) {
    kit::form_field b = field(id, PushButton, caption);
    b.state = state;
    return b;
  };
  const kit::form_field del = push(1140, "Delete"), edit = field(1150, FieldString);
  struct ok_case {
    const char* name;
    std::vector<kit::form_field> fields;
    int mode;
    int pressed;  // 0: the script cannot take its ok
  };
  const std::vector<ok_case> cases = {
      {"modeless, no OK", {del, edit}, Modeless, 1},
      {"semi-modeless, OK after Delete", {del, edit, push(IDOK, "OK")}, SemiModeless, IDOK},
      {"OK of another number", {del, edit, push(77, "&Ok")}, Modeless, 77},
      {"disabled OK", {del, edit, push(IDOK, "OK", Disabled)}, Modeless, 0},
      {"in a window, no OK", {del, edit}, InWindow, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kit::form f = dialog(400, "Enter", 0, 0, c.fields);
    set_resources({f});
    if (c.mode == InWindow) windowopen("Main");
    wdialogload(400);
    wdialogshow(CurrentPos, CurrentPos, 0, c.mode);
    script::add_answers({"ok"});
    int kind = -1;
    win_message m;
    if (c.pressed == 0) {
      EXPECT_THROW(wmessage(kind, m), script_error);
    } else {
      wmessage(kind, m);
      EXPECT_EQ(kind, PushButtonMsg);
      EXPECT_EQ(m.win, 400);
      EXPECT_EQ(m.value1, c.pressed);
    }
    wdialogunload(400);
    if (c.mode == InWindow) windowclose();
  }
  // A modal dialog without an OK button: Enter presses nothing.
  set_resources({dialog(401, "Modal", 0, 0, {del, edit})});
  wdialogload(401);
  script::add_answers({"ok"});
  EXPECT_THROW(wdialogshow(CurrentPos, CurrentPos, 0, Modal), script_error);
  wdialogunload(401);
}

TEST_F(WinTest, TreeByTheCallersNumbers) {
  set_resources(resources());
  wdialogload(100);
  wdialogtreeadd(1013, 10, 0, "Phase 1");
  wdialogtreeadd(1013, 101, 10, "Atoms");
  wdialogtreeadd(1013, 57, 10, "Cell");
  wdialogtreeadd(1013, 99, 42, "orphan");  // no parent 42
  EXPECT_EQ(infoerror(1), ErrCellValue);
  wdialogtreeadd(1013, 57, 0, "again");    // number taken
  EXPECT_EQ(infoerror(1), ErrCellValue);
  const auto& t = kit::find_form(100)->field(1013)->tree;
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[2].parent, 10);
  script::add_answers({"answer * 1013 57", "ok"});
  wdialogshow(CurrentPos, CurrentPos, IDOK, Modal);
  int item = 0;
  wdialogtreeget(1013, item);
  EXPECT_EQ(item, 57);
}

TEST_F(WinTest, FieldChangesOfTabArrowsAndClicks) {
  set_resources(resources());
  wdialogload(200);
  wdialogshow(CurrentPos, CurrentPos, IDOK, SemiModeless);
  // Switched off: moves give no messages.
  script::add_answers({"answer * 1356 3", "key backtab"});
  int kind = -1;
  win_message m;
  wmessagepeek(kind, m);
  wmessagepeek(kind, m);
  wmessagepeek(kind, m);
  EXPECT_EQ(kind, NoMessage);
  wmessageenable(FieldChangedMsgs, 1);
  // In the grid (entered by Shift+Tab at its current cell 1,1): right, down,
  // up, Tab to the count field, an edit there (no move), Shift+Tab back.
  script::add_answers({"key right", "key down", "key up", "key tab", "answer * 1356 4", "key backtab"});
  struct expect {
    int from, to, cell_from, cell_to;
  };
  const expect want[] = {
      {1353, 1353, kit::cell_code(1, 1), kit::cell_code(2, 1)},
      {1353, 1353, kit::cell_code(2, 1), kit::cell_code(2, 2)},
      {1353, 1353, kit::cell_code(2, 2), kit::cell_code(2, 1)},
      {1353, 1356, kit::cell_code(2, 1), 0},
  };
  std::vector<expect> got;
  for (int k = 0; k < 5; ++k) {
    wmessage(kind, m);
    ASSERT_EQ(kind, FieldChanged);
    got.push_back({m.value1, m.value2, m.value3, m.value4});
  }
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(got[static_cast<size_t>(k)].from, want[k].from) << k;
    EXPECT_EQ(got[static_cast<size_t>(k)].to, want[k].to) << k;
    EXPECT_EQ(got[static_cast<size_t>(k)].cell_from, want[k].cell_from) << k;
    EXPECT_EQ(got[static_cast<size_t>(k)].cell_to, want[k].cell_to) << k;
  }
  // Shift+Tab from the count field goes back to the grid at its current cell.
  EXPECT_EQ(got[4].from, 1356);
  EXPECT_EQ(got[4].to, 1353);
  EXPECT_EQ(got[4].cell_to, kit::cell_code(2, 1));
  int n = 0;
  wdialoggetinteger(1356, n);
  EXPECT_EQ(n, 4);
  // A script that runs out where the program waits names the call.
  try {
    wmessage(kind, m);
    FAIL();
  } catch (const script_error& e) {
    EXPECT_NE(std::string(e.what()).find("message loop"), std::string::npos);
  }
}

TEST_F(WinTest, TabChangeThreePagesDeep) {
  set_resources(resources());
  wdialogload(300);
  ASSERT_NE(kit::find_form(330), nullptr);  // the third level is loaded with the dialog
  EXPECT_EQ(kit::top_form(*kit::find_form(330)).id, 300);
  wdialogselect(310);
  wdialogtabstate(1600, 321, Disabled);
  wdialogselect(300);
  wmessageenable(TabChangedMsgs, 1);
  wmessageenable(FieldChangedMsgs, 1);
  wdialogshow(CurrentPos, CurrentPos, IDOK, SemiModeless);
  script::add_answers({"tab * 1508 310", "tab * 1600 320", "tab * 1700 330", "answer * 1801 2.5", "button 1"});
  int kind = 0;
  win_message m;
  std::vector<int> pages;
  for (;;) {
    wmessage(kind, m);
    if (kind == PushButtonMsg) break;
    if (kind == TabChanged) pages.push_back(m.value2);
    if (kind == FieldChanged) {
      EXPECT_EQ(m.win, 330);
      EXPECT_EQ(m.value2, 1801);
    }
  }
  EXPECT_EQ(pages, (std::vector<int>{310, 320, 330}));
  wdialogselect(310);
  int page = 0;
  wdialoggettab(1600, page);
  EXPECT_EQ(page, 320);
  wdialogselect(330);
  double v = 0;
  wdialoggetreal(1801, v);
  EXPECT_DOUBLE_EQ(v, 2.5);
  // A disabled page cannot be chosen by the user.
  script::add_answers({"tab * 1600 321"});
  EXPECT_THROW(wmessage(kind, m), script_error);
  wdialogunload(300);
  EXPECT_EQ(kit::find_form(330), nullptr);
}

TEST_F(WinTest, TimersMenusAndCommonDialogs) {
  windowopen("Vistrelle Ver-1.0", {kit::menu_entry{"File", "", 0, 0, {kit::menu_entry{"Open", "", 30011, 0, {}}}}});
  wmessagetimer(500);
  script::add_answers({"timer", "timer", "menu 30011", "file /tmp/x.cif", "cancel", "yes", "colour 1 2 3"});
  int kind = 0;
  win_message m;
  wmessage(kind, m);
  EXPECT_EQ(kind, TimerExpired);
  wmessage(kind, m);
  EXPECT_EQ(kind, TimerExpired);
  wmessage(kind, m);
  EXPECT_EQ(kind, MenuSelect);
  EXPECT_EQ(m.value1, 30011);
  std::string name = "start.cif";
  EXPECT_TRUE(wselectfile("CIF files|*.cif|", name, "Open"));
  EXPECT_EQ(name, "/tmp/x.cif");
  EXPECT_FALSE(wselectfile("CIF files|*.cif|", name, "Open"));
  EXPECT_EQ(name, "/tmp/x.cif");
  EXPECT_EQ(wmessagebox(4, "Exit?", "Vistrelle"), 1);
  colour c = 0;
  EXPECT_TRUE(wselectcolour(c));
  EXPECT_EQ(c, rgb(1, 2, 3));
  wmenucheck(30011, 1);
  wmenusetstate(30011, 0);
  EXPECT_TRUE(has("menu 30011 state 9 \"Open\""));
  wmenustring(30011, "Open CIF");
  EXPECT_TRUE(has("menu 30011 state 9 \"Open CIF\""));
  // Tool-bar slots share the window's bar in slot order.
  kit::toolbar_button a, b;
  a.id = 30101;
  b.id = 30102;
  wmenutoolbar(2, {b});
  wmenutoolbar(1, {a});
  const auto& bar = kit::find(kit::kit().main_window)->toolbar;
  ASSERT_EQ(bar.size(), 3u);
  EXPECT_EQ(bar[0].id, 30101);
  EXPECT_EQ(bar[1].style, 1);
  EXPECT_EQ(bar[2].id, 30102);
  wmenutoolbar(5, {a});
  EXPECT_EQ(infoerror(1), ErrFieldNum);
  wstatusbar({kit::status_field{12, 0.5, ""}, kit::status_field{12, 0.5, ""}});
  wstatusbarstring(2, "Atoms: 12");
  EXPECT_TRUE(has("status 1 2 \"Atoms: 12\""));
  ioscommand({"tessicon", "job"}, true);
  EXPECT_TRUE(has("spawn \"tessicon\" args [\"job\"] wait 1"));
  ioscommand({"tessicon", "a b"}, true, "/data/x y");
  EXPECT_TRUE(has("spawn \"tessicon\" args [\"a b\"] dir \"/data/x y\" wait 1"));
  windowclose();
}

TEST_F(WinTest, ButtonPressesSwitchedOffAndTextInAFullFont) {
  const int w = windowopen("Plot");
  wmessageenable(MouseButDownMsgs, 0);
  EXPECT_EQ(kit::find(w)->mouse_mask & (512 | 2048), 0);
  wmessageenable(MouseButDownMsgs | MouseMoveMsgs, 1);
  EXPECT_EQ(kit::find(w)->mouse_mask & (512 | 2048 | 4096), 512 | 2048 | 4096);
  const int b = wbitmapcreate(100, 50);
  igrselect(3, b);
  kit::font_spec f;
  f.face = "Liberation Serif";
  f.size = 12;
  f.italic = true;
  f.underline = true;
  f.angle = 90;
  igrcharfont(f);
  igrcharout(0.5, 0.5, "Intensity");
  const kit::drawable& d = current_drawing();
  ASSERT_GE(d.ops.size(), 3u);
  EXPECT_EQ(kit::describe(d, d.ops[0]), "font \"Liberation Serif\" 12 italic underline angle 90");
  EXPECT_EQ(kit::describe(d, d.ops[2]), "text 0.5 0.5 \"Intensity\"");
  igrcharjustify('C');
  igrcharout(0.5, 0.25, "Centred");
  igrcharjustify('L');
  igrcharout(0.5, 0.25, "Left");
  EXPECT_EQ(kit::describe(d, d.ops[5]), "text 0.5 0.75 \"Centred\" centred");
  EXPECT_EQ(kit::describe(d, d.ops[8]), "text 0.5 0.75 \"Left\"");
  windowclose();
}

// A redraw destroys its bitmap and draws a new one: the new one starts
// empty even where it reuses the old one's storage, and putting it in a
// window shows its own drawing only.
TEST_F(WinTest, NewBitmapAfterADestroyedOneStartsEmpty) {
  const int w = windowopen("Plot");
  const int first = wbitmapcreate(100, 50);
  igrselect(3, first);
  for (int k = 0; k < 50; ++k) igrjoin(0, 0, 1, 1);
  const std::vector<double> px = {0, 1, 1}, py = {0, 0, 1};
  igrpolygon(px, py);
  igrcharout(0.5, 0.5, "old");
  wbitmapdestroy(first);
  const int second = wbitmapcreate(100, 50);
  EXPECT_NE(second, first);
  igrselect(3, second);
  const kit::drawable& d = current_drawing();
  EXPECT_TRUE(d.ops.empty());
  EXPECT_TRUE(d.points.empty());
  EXPECT_TRUE(d.texts.empty());
  igrpolygon(px, py);
  ASSERT_EQ(d.ops.size(), 3u);  // pen, brush, polygon
  EXPECT_EQ(d.ops[2].a, 0);     // its vertices from the start of the new list
  EXPECT_EQ(d.points.size(), 6u);
  igrselect(1, w);
  wbitmapput(second, w);
  EXPECT_EQ(kit::find(w)->drawing.ops.size(), 3u);
  EXPECT_TRUE(kit::find(w)->drawing.texts.empty());
  windowclose();
}

}  // namespace
