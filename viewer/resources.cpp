/*
 * Builds the viewer's dialogs, menu bar and two tool bars as plain data records, returned by
 * value, so a caller gets its own copy on each call. The small helpers take a field, change a few
 * of its members and hand it back, which lets them nest inside the literal tables of resources().
 * No actions are attached here: the numbers given to items, menu entries and buttons are the only
 * link to the code that reacts to them, so changing a number cuts that link without a compile
 * error. State and value settings are starting values.
 */
#include "viewer/resources.h"

#include <string>

namespace vistrelle {

using namespace winteracter;
using kit::form;
using kit::form_field;

namespace {

// Limits left out are stored as the pair 0, 0. The axes dialog starts its positions at -0.3 with
// that pair, so equal limits can't be taken as a range to clamp to: the start value would already
// lie outside it.
form_field real(int id, std::string caption, double v, std::string format = {}, double lo = 0, double hi = 0) {
  form_field f = field(id, FieldReal, std::move(caption));
  f.rvalue = v;
  // A Fortran edit descriptor in parentheses, or empty when the caller names none. The width has
  // to hold the sign and the point: with "(f7.2)" the lower box limit -50.00 takes six of the
  // seven columns.
  f.format = std::move(format);
  f.rmin = lo;
  f.rmax = hi;
  return f;
}

// A real field the resource makes a spinner (arrows beside the number).
form_field spinner(form_field f) {
  // Only the flag changes. Value, format and limits stay as real() stored them, so the range of a
  // spinner is given in the inner call.
  f.spinner = true;
  return f;
}

// A bar works on whole numbers, so its range goes into imin and imax and not into the real limits.
// No start value is passed, so ivalue stays as field() left it.
form_field track(int id, std::string caption, int lo, int hi, int state = Enabled) {
  form_field f = field(id, TrackBar, std::move(caption));
  f.imin = lo;
  f.imax = hi;
  f.state = state;
  return f;
}

// An item given its place in dialog units.
form_field placed(form_field f, double x, double y, double w, double h) {
  // Overwrites any place the field already has. It serves items from helpers such as track() that
  // take no coordinates; field() accepts the four numbers directly.
  f.x = x;
  f.y = y;
  f.w = w;
  f.h = h;
  return f;
}

// The state is replaced, not combined with the earlier one, so in nested calls the outermost state
// wins.
form_field with_state(form_field f, int state) {
  f.state = state;
  return f;
}

// Marks a radio button as the chosen one or a check box as ticked. Other buttons of the same group
// are not cleared, so a table should wrap just one button of each group.
form_field on(form_field f) {
  f.ivalue = 1;
  return f;
}

// The caption comes before the value. For item 1008 the caption is empty and "P 1" is the starting
// content; swapping the two would still compile and show the symbol as a label.
form_field text(int id, int kind, std::string caption, std::string value) {
  form_field f = field(id, kind, std::move(caption));
  f.text = std::move(value);
  return f;
}

}  // namespace

// Dialogs are pushed in rising order of their numbers, 101 to 120. Item numbers are unique only
// within one dialog: 1112 is a Delete button in both 110 and 114, and 1126 is a group box in 111
// but a track bar in 114. An item therefore has to be looked up together with its dialog.
std::vector<form> resources() {
  kit::grid_column op;
  op.kind = GridString;
  op.label = "Operator";
  op.width = 30;
  std::vector<form> d;
  // The main window is laid out by hand. The buttons occupy rows 2 to 20, the drawing area starts
  // at 24 and ends at 24 + 252 = 276, and the text line runs from 278 to 289, inside the height of
  // 290. Changing one height means moving what lies below it.
  d.push_back(dialog(101, "Vistrelle", 374, 290,
                     {field(1001, Drawable, "", 1, 24, 371, 252), on(field(1002, RadioButton, "Rotate", 2, 2, 40, 18)),
                      field(1003, RadioButton, "Zoom", 44, 2, 40, 18), field(1004, RadioButton, "Translate", 86, 2, 50, 18),
                      default_button(field(1005, PushButton, "Reset", 140, 2, 36, 18)), field(1208, CheckBox, "Continuous", 182, 2, 60, 18),
                      field(1006, FieldString, "", 1, 278, 371, 11)}));
  // A size of 0 by 0 is used here with items that carry no coordinates of their own. The three
  // Info items are read-only because they show results, while the symbol field stays open for
  // input.
  d.push_back(dialog(102, "Symmetry...", 0, 0,
                     {field(1007, StaticText, "Space group symbol :"), text(1008, FieldString, "", "P 1"),
                      field(1009, RadioButton, "Symbol"), field(1010, RadioButton, "Generators"),
                      field(1011, GroupBox, " Generators"), grid(1012, {op}, 0), field(1055, GroupBox, "Info"),
                      with_state(field(1057, FieldString, "Hall Symbol :"), ReadOnly),
                      with_state(field(1059, FieldString, "System :"), ReadOnly),
                      with_state(field(1061, FieldString, "Herman-Mauguin Symbol :"), ReadOnly)}));
  // The start values span 0 to 1 along each axis, one unit cell. Every limit has its own range of
  // -50 to 50, and the records do not tie a minimum to its maximum.
  d.push_back(dialog(103, "Box limits...", 0, 0,
                     {spinner(real(1015, "Xmin :", 0, "(f7.2)", -50, 50)), spinner(real(1017, "Xmax :", 1, "(f7.2)", -50, 50)),
                      spinner(real(1019, "Ymin :", 0, "(f7.2)", -50, 50)), spinner(real(1021, "Ymax :", 1, "(f7.2)", -50, 50)),
                      spinner(real(1023, "Zmin :", 0, "(f7.2)", -50, 50)), spinner(real(1025, "Zmax :", 1, "(f7.2)", -50, 50))}));
  d.push_back(dialog(104, "Symmetry operators", 0, 0, {field(1013, FieldString, "Symmetry operators")}));
  d.push_back(dialog(105, "Cell parameters...", 0, 0,
                     {real(1029, "a :", 0, "(f10.4)"), real(1031, "b:", 0, "(f10.4)"), real(1033, "c:", 0, "(f10.4)"),
                      real(1035, "alpha", 0, "(f10.4)"), real(1037, "beta", 0, "(f10.4)"),
                      real(1039, "gamma", 0, "(f10.4)")}));
  d.push_back(dialog(106, "Axes...", 0, 0,
                     {field(1040, GroupBox, "Position"), spinner(real(1041, "x :", -0.3, "(f8.2)")),
                      spinner(real(1043, "y :", -0.3, "(f8.2)")), spinner(real(1062, "z :", -0.3, "(f8.2)")),
                      field(1064, CheckBox, "Show labels"), field(1065, GroupBox, "Color"),
                      on(field(1066, RadioButton, "RGB")), field(1067, RadioButton, "Single"),
                      field(1068, PushButton, "Change")}));
  // The tab pages are named by dialog number and shown in the order General, Display, Thermal
  // par., which is not numeric order. Those dialogs are pushed further down, so the numbers can be
  // resolved only once the whole list is built.
  d.push_back(dialog(107, "Atoms...", 0, 0,
                     {field(1069, ListBox, ""), field(1071, PushButton, "Delete"), default_button(field(1070, PushButton, "Insert")),
                      tabs(1072, {109, 114, 113})}));
  d.push_back(dialog(108, "About...", 0, 0,
                     {field(1053, StaticText, "Vistrelle Ver-1.0: a viewer of crystal structures and their "
                                              "magnetic moments."),
                      field(1054, StaticText, "Part of the Tessival suite."), field(IDOK, PushButton, "OK")}));
  // Titles do not identify a page: 109 and 115 are both "General", 114 and 116 both "Display".
  // Only the number tells the atom pages from the bond pages.
  d.push_back(dialog(109, "General", 0, 0,
                     {text(1080, FieldString, "Label:", ""), text(1081, FieldString, "Symbol :", ""),
                      field(1079, GroupBox, "Position"), real(1082, "x :", 0), real(1083, "y :", 0),
                      real(1084, "z :", 0), with_state(field(1085, FieldInteger, "Multiplicity :"), ReadOnly)}));
  d.push_back(dialog(110, "Magnetic phase...", 0, 0,
                     {field(1109, StaticText, "Lattice type :"), field(1110, FieldMenu, ""),
                      field(1111, GroupBox, "Propagation vectors"), field(1113, ListBox, ""),
                      field(1112, PushButton, "Delete"), real(1117, "kx :", 0), real(1118, "ky :", 0),
                      real(1119, "kz :", 0), default_button(field(1120, PushButton, "Insert"))}));
  // Filled by position: back() is the form just pushed and index 1 is its second item, the menu
  // 1110. This line must stay directly after that push, and an item inserted ahead of the menu
  // would receive the lattice letters instead.
  d.back().fields[1].entries = {"P", "A", "B", "C", "I", "R", "F"};
  d.push_back(dialog(111, "Magnetic symmetry operators ...", 0, 0,
                     {field(1126, GroupBox, "SYMM"), field(1127, ListBox, ""), field(1130, FieldString, "SYMM :"),
                      field(1131, PushButton, "Insert"), field(1132, PushButton, "Delete"),
                      field(1133, GroupBox, "MSYM"), field(1134, ListBox, ""), field(1136, FieldString, "MSYM :"),
                      field(1137, PushButton, "Insert"), field(1138, PushButton, "Delete")}));
  d.push_back(dialog(112, "Bonds...", 0, 0,
                     {field(1139, ListBox, ""), field(1140, PushButton, "Delete"), default_button(field(1142, PushButton, "Insert")),
                      tabs(1141, {115, 116})}));
  // Every item starts greyed, the two radio buttons included, so the user cannot unlock the page
  // from within it. The six values are the independent elements of a symmetric 3 by 3 tensor,
  // diagonal first.
  d.push_back(dialog(113, "Thermal par.", 0, 0,
                     {with_state(on(field(1086, RadioButton, "Isotropic")), Disabled),
                      with_state(field(1087, RadioButton, "Anisotropic"), Disabled),
                      with_state(real(1090, "U11", 0), Disabled), with_state(real(1092, "U22", 0), Disabled),
                      with_state(real(1094, "U33", 0), Disabled), with_state(real(1096, "U12", 0), Disabled),
                      with_state(real(1098, "U13", 0), Disabled), with_state(real(1100, "U23", 0), Disabled)}));
  // The names of the colour track bars are their labels, greyed with them
  // while the colour comes from the table; the bars draw no caption of their
  // own beside them, or each name would show twice.
  d.push_back(dialog(114, "Display", 0, 0,
                     {field(1101, CheckBox, "Show atom"), spinner(real(1103, "Radius", 1.0, {}, 0, 50)),
                      field(1112, PushButton, "Delete"), field(1106, GroupBox, "Color"), on(field(1107, RadioButton, "From table")),
                      field(1108, RadioButton, "User defined"), with_state(field(1121, StaticText, "Red"), Disabled),
                      track(1124, "", 0, 100, Disabled), with_state(field(1122, StaticText, "Green"), Disabled),
                      track(1125, "", 0, 100, Disabled), with_state(field(1123, StaticText, "Blue"), Disabled),
                      track(1126, "", 0, 100, Disabled), with_state(field(1104, StaticText, "Transparency"), Disabled),
                      track(1105, "", 0, 100, Disabled)}));
  // The Symbol or Label choice governs how the two atom texts are to be read, with Symbol preset.
  // The distance window starts at 0 to 2.0 inside an allowed range of 0 to 20.
  d.push_back(dialog(115, "General", 0, 0,
                     {field(1143, StaticText, "Connect by ..."), on(field(1144, RadioButton, "Symbol")),
                      field(1145, RadioButton, "Label"), text(1168, FieldString, "Atom 1", ""),
                      field(1146, StaticText, "----"), text(1169, FieldString, "Atom 2", ""),
                      spinner(real(1149, "Min distance", 0.0, "(f10.4)", 0, 20)), spinner(real(1150, "Max distance", 2.0, "(f10.4)", 0, 20))}));
  // The colour track bars named by their labels, as on the atoms' page.
  d.push_back(dialog(116, "Display", 0, 0,
                     {on(field(1154, CheckBox, "Show bond")), spinner(real(1156, "Radius", 1.0, {}, 0, 50)),
                      field(1155, GroupBox, "Color"), on(field(1157, RadioButton, "From atoms")),
                      field(1158, RadioButton, "User defined"), with_state(field(1159, StaticText, "Red"), Disabled),
                      track(1163, "", 0, 100, Disabled), with_state(field(1160, StaticText, "Green"), Disabled),
                      track(1164, "", 0, 100, Disabled), with_state(field(1161, StaticText, "Blue"), Disabled),
                      track(1165, "", 0, 100, Disabled), with_state(field(1162, StaticText, "Transparency"), Disabled),
                      track(1166, "", 0, 100, Disabled)}));
  // The quality bar's ends are labelled below them, "Min." on the left and
  // "Max." on the right.
  d.push_back(dialog(117, "Graphics...", 180, 112,
                     {placed(track(1171, "Graphic quality", 0, 60), 70, 6, 100, 12),
                      field(1172, StaticText, "Min.", 70, 19, 24, 9), field(1173, StaticText, "Max.", 152, 19, 18, 9),
                      placed(track(1175, "Shininess", 0, 128), 70, 34, 100, 12),
                      field(1180, GroupBox, "Specular color", 4, 52, 172, 56),
                      placed(track(1181, "Red", 0, 100), 70, 64, 96, 12), placed(track(1182, "Green", 0, 100), 70, 78, 96, 12),
                      placed(track(1183, "Blue", 0, 100), 70, 92, 96, 12)}));
  // X, Y and Z have no limits of their own, so they keep the pair 0, 0 although Z starts at 50.
  d.push_back(dialog(118, "Lamp...", 0, 0,
                     {field(1188, GroupBox, "Position"), spinner(real(1189, "X", 0)), spinner(real(1190, "Y", 0)), spinner(real(1191, "Z", 50)),
                      field(1195, GroupBox, "Color"), track(1196, "Red", 0, 100), track(1197, "Green", 0, 100),
                      track(1198, "Blue", 0, 100)}));
  d.push_back(dialog(119, "", 333, 214, {field(1199, StaticText, "Vistrelle")}));
  d.push_back(dialog(120, "Magnetic moment...", 0, 0,
                     {track(1202, "Arrow length", 0, 100), track(1203, "Arrow width", 0, 100),
                      track(1207, "Moment radius", 0, 100)}));
  return d;
}

std::vector<kit::menu_entry> menu_bar() {
  // State 0 is a usable entry and 1 a greyed one; the entries passed with 1 also pass a help text
  // giving the reason.
  auto item = [](std::string caption, int id, int state = 0, std::string help = {}) {
    kit::menu_entry e;
    e.caption = std::move(caption);
    e.id = id;
    e.state = state;
    e.help = std::move(help);
    return e;
  };
  // Commands the viewer has no action for are greyed, their help line says why.
  const std::string no_new = "Not available: scene files are written by the engine or saved from an open scene";
  const std::string no_matoms = "Not available: magnetic atoms are read from the scene file";
  const std::string no_polyhedra = "Not available: this viewer has no command that builds polyhedra";
  // A separator is recognised by its state alone; it has no caption, number or help.
  auto sep = [] {
    kit::menu_entry e;
    e.state = 2048;
    return e;
  };
  // A submenu gets no command number, since it only opens its items. Because items are entries
  // themselves, menus can nest, as General does inside Options.
  auto menu = [](std::string caption, std::vector<kit::menu_entry> items) {
    kit::menu_entry e;
    e.caption = std::move(caption);
    e.submenu = std::move(items);
    return e;
  };
  return {menu("&File", {item("&New", 40002, 1, no_new), item("&Open", 40003), item("&Close", 40006), sep(), item("&Save", 40004),
                         item("S&ave as", 40005), sep(), item("Export bitmap", 40028), sep(), item("E&xit", 40007)}),
          menu("Crystal Structure", {item("Symmetry", 40013), item("Lattice parameters", 40021), sep(),
                                     item("Atoms", 40015), sep(), item("Bonds", 40016), sep(),
                                     item("Polyhedra", 40018, 1, no_polyhedra)}),
          menu("Magnetic structure", {item("Lattice and K vectors", 40012), item("Magnetic Operators", 40019),
                                      item("Magnetic atoms", 40020, 1, no_matoms), sep(), item("List magnetic moments", 40017)}),
          menu("Options", {menu("General", {item("Graphics", 40029), item("Lamp", 40026)}), sep(),
                           item("Box limits", 40025), sep(), item("Axes", 40023), sep(),
                           item("Magnetic moment", 40014)}),
          menu("&Help", {item("&About", 40009)})};
}

namespace {
// Turns pairs of number and tooltip into buttons, keeping their order. Number 0 is reserved for
// separators, so it cannot serve as a command.
std::vector<kit::toolbar_button> bar(const std::vector<std::pair<int, std::string>>& b) {
  std::vector<kit::toolbar_button> out;
  for (const auto& [id, tip] : b) {
    // A fresh record for each pair, so the separator style or the greyed state of one button does
    // not carry over to the next.
    kit::toolbar_button t;
    t.id = id;
    t.tooltip = tip;
    if (id == 0) t.style = 1;  // a separator
    // "New file" has no action: greyed, as File > New is.
    if (id == 40120) t.state = 0;
    out.push_back(t);
  }
  return out;
}
}  // namespace

// These numbers differ from those of the matching menu entries: Open is 40115 here and 40003 in
// the File menu. Code that reacts to a command has to know both.
std::vector<kit::toolbar_button> file_tool_bar() {
  return bar({{40120, "New file"}, {40115, "Open File"}, {40122, "Reload file"}, {40117, "Save File"},
              {40118, "Save as..."}, {0, ""}, {40121, "Edit *.tvs file"}});
}

// Separators split the buttons into background, cell, axes, atoms, bonds and moments. Showing and
// hiding are separate commands with their own numbers, not one toggle.
std::vector<kit::toolbar_button> view_tool_bar() {
  return bar({{40108, "Background color"}, {0, ""}, {40103, "Hide Cell"}, {40104, "Display single cell"},
              {40102, "Display multiple cells"}, {40101, "Change cell color"}, {0, ""}, {40107, "Hide axes"},
              {40105, "Display axes"}, {0, ""}, {40106, "Hide atoms"}, {40110, "Display atoms"},
              {40116, "Display H atoms"}, {40111, "Hide H atoms"}, {0, ""}, {40109, "Hide bonds"},
              {40112, "Display bonds"}, {0, ""}, {40114, "Hide moments"}, {40113, "Display moments"}});
}

}  // namespace vistrelle
