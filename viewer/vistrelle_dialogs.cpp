// The viewer's modeless dialogs: filled from the scene, and the user's edits
// taken back into it when a field changes, when Enter is pressed or by the
// lists' Insert and Delete buttons; the picture saved as a bitmap.
#include <cctype>
#include <cmath>
#include <map>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_file_checks.h"
#include "platform/gl/gl.h"
#include "viewer/vistrelle_main.h"
#include "viewer/wotgl_atom_tree.h"
#include "viewer/wotgl_bond_tree.h"
#include "viewer/wotgl_display.h"
#include "viewer/wotgl_io.h"
#include "viewer/wotgl_matom_tree.h"
#include "viewer/wotgl_metrix.h"
#include "viewer/wotgl_objects_definition.h"
#include "viewer/wotgl_trackball.h"

namespace vistrelle {

using namespace winteracter;
namespace at = viewer::wotgl_atom_tree;
namespace bt = viewer::wotgl_bond_tree;
namespace mt = viewer::wotgl_matom_tree;
namespace mx = viewer::wotgl_metrix;
namespace dsp = viewer::wotgl_display;
namespace obj = viewer::wotgl_objects_definition;
namespace ff = crystlib::fortran_format;
using crystlib::vec3f;

namespace {

int lattice_position = 0;  // the lattice-type list's last position

// A colour or size as a track-bar position: the integer part of 100 c. The
// values are single-precision numbers: 0.9 is 0.8999999762 in the scene,
// and the bar at 90 gives back 0.01 x 90, which is 0.8999999762 as well;
// each still shows the whole percent it stands for. The bars run from 0 to
// 100: a value beyond (or not a number) shows at the nearest end.
int bar(double c) {
  if (!(c > 0.0)) return 0;
  return c >= 1.0 ? 100 : static_cast<int>(std::floor(100.0 * c + 1e-4));
}

// A Hermann-Mauguin symbol as it is written: the group keeps its symbols in
// capitals ("F -4 3 M"); the lattice letter stays a capital, the mirror and
// glide letters after it are small ("F -4 3 m"). A setting after ':' stays.
std::string written_symbol(const std::string& symbol) {
  std::string s = symbol;
  const std::size_t first = s.find_first_not_of(' ');
  const std::size_t colon = s.find(':');
  if (first == std::string::npos) return s;
  for (std::size_t i = first + 1; i < s.size() && i < colon; ++i)
    s[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
  return s;
}

// The number of a real field; a text that is no number, or one outside the
// field's range, is refused and gives `kept` (what the scene holds now).
float real_field(int field, float kept = 0) {
  double v = kept;
  wdialoggetreal(field, v);
  return static_cast<float>(v);
}

// A real field filled from the scene shows the value in its format's
// decimals (a cell of 4.357277 angstrom as 4.3573). What each field was
// filled with, and the number its text then read as: a field the user left
// as it was gives back the scene's value whole, so that Enter in a dialog,
// Insert on an atom or a vector, or one box spinner moved, does not round
// the values that stood beside it.
struct shown_value {
  float scene = 0;
  double shown = 0;
};
std::map<std::pair<int, int>, shown_value> shown_values;

void put_scene_real(int dialog, int field, float v) {
  wdialogselect(dialog);
  wdialogputreal(field, v);
  double back = v;
  wdialoggetreal(field, back);
  shown_values[{dialog, field}] = {v, back};
}

// The number of a field of the dialog selected (`dialog`): the scene's value
// while the field still shows it, else what it holds, else `kept`.
float scene_real_field(int dialog, int field, float kept = 0) {
  double v = kept;
  wdialoggetreal(field, v);
  const auto it = shown_values.find({dialog, field});
  if (it != shown_values.end() && v == it->second.shown) return it->second.scene;
  return static_cast<float>(v);
}

std::string string_field(int field, std::size_t n) {
  std::string s;
  wdialoggetstring(field, s);
  if (s.size() > n) s.resize(n);
  return s;
}

int selected(int field, std::string* text = nullptr) {
  int i = 0;
  std::string t;
  wdialoggetmenu(field, i, t);
  if (text) *text = crystlib::trim(t);
  return i;
}

// The rule selected in the Bonds list (or the defaults of "-New bond-").
struct bond_info {
  int index = 0;
  std::string label1, label2;
  float dmin = 0, dmax = 0, radius = 0;
  bool by_symbol = true, from_atoms = true, hidden = false;
  bt::colour4 colour{};
};
bond_info selected_bond() {
  wdialogselect(112);
  bond_info b;
  b.index = selected(1139);
  bt::get_bond_info(b.index, b.label1, b.label2, b.dmin, b.dmax, b.radius, b.by_symbol, b.from_atoms, b.hidden,
                    b.colour);
  return b;
}

void colour_controls(std::initializer_list<int> fields, bool enabled) {
  for (int f : fields) wdialogfieldstate(f, enabled ? Enabled : Disabled);
}


std::string k_string(int n, const vec3f& k) { return ff::write("(i2,a,3f7.3)", {n, "- ", k(1), k(2), k(3)}); }

constexpr std::initializer_list<int> atom_colour_fields{1124, 1125, 1126, 1105, 1121, 1122, 1123, 1104};
constexpr std::initializer_list<int> bond_colour_fields{1163, 1164, 1165, 1166, 1159, 1160, 1161, 1162};

int selected_atom() {
  wdialogselect(107);
  return selected(1069);
}

}  // namespace

void define_box_from_dialog() {
  wdialogselect(103);
  const mx::view_box now = mx::current_box.value_or(mx::view_box{});
  mx::define_box(scene_real_field(103, 1015, now[0]), scene_real_field(103, 1017, now[1]),
                 scene_real_field(103, 1019, now[2]), scene_real_field(103, 1021, now[3]),
                 scene_real_field(103, 1023, now[4]), scene_real_field(103, 1025, now[5]));
}

void reset_dialog_state() {
  lattice_position = 0;
  shown_values.clear();
}

void load_all_dialogs() {
  for (int d : {102, 103, 105, 108, 106, 107, 112, 110, 111, 117, 118, 119, 120}) wdialogload(d);
}

void set_all_fields() {
  set_info_fields();
  set_spacegroup_fields();
  set_cell_fields();
  set_box_fields();
  set_atom_label_list();
  set_bond_label_list();
  set_magnetic_fields();
  set_material();
  set_lamp();
  set_moment();
}

void set_info_fields() {
  wdialogselect(101);
  wdialogputstring(1006, S.scene_file);
}

void set_spacegroup_fields() {
  wdialogselect(102);
  if (!mx::current_space_group) {
    wgridrows(1012, 0);
    return;
  }
  const mx::view_spacegroup& g = *mx::current_space_group;
  if (g.Multip != 0) {
    wgridrows(1012, g.Multip);
    for (int k = 1; k <= g.Multip; ++k) {
      wgridlabelrow(1012, k, ff::write("(i3)", {k}));
      wgridputcellstring(1012, 1, k, crystlib::trim(g.SymopSymb(k)));
    }
    wdialogfieldstate(1012, Disabled);
    wdialogputradiobutton(1009);
    wdialogputstring(1008, crystlib::trim(g.SPG_Symb).empty() ? g.Hall : written_symbol(g.SPG_Symb));
    wdialogputstring(1061, written_symbol(g.SPG_Symb));
    wdialogputstring(1057, g.Hall);
    wdialogputstring(1059, g.CrystalSys);
  } else {
    wdialogputstring(1008, "--Non valid--");
    for (int f : {1061, 1057, 1059}) wdialogputstring(f, "-NA-");
    wgridrows(1012, 1);
    wgridputcellstring(1012, 1, 1, "X,Y,Z");
  }
}

void set_cell_fields() {
  if (!mx::current_cell) return;
  const mx::view_cell& c = *mx::current_cell;
  const int f[6] = {1029, 1031, 1033, 1035, 1037, 1039};
  const float v[6] = {c.a, c.b, c.c, c.alpha, c.beta, c.gamma};
  for (int i = 0; i < 6; ++i) put_scene_real(105, f[i], v[i]);
}

void set_box_fields() {
  if (!mx::current_box) return;
  const int f[6] = {1015, 1017, 1019, 1021, 1023, 1025};
  for (int i = 0; i < 6; ++i) put_scene_real(103, f[i], (*mx::current_box)[static_cast<std::size_t>(i)]);
}

void set_atom_label_list() {
  int n = 0;
  std::vector<std::string> labels;
  at::generate_atom_label_array(n, labels);
  wdialogselect(107);
  wdialogputmenu(1069, labels, n - 1);
  set_atom_field();
}

void set_atom_field() {
  const int i = selected_atom();
  std::string label, symbol;
  vec3f x{};
  float radius = 0;
  bool hidden = false, default_colour = true;
  at::colour4 c{};
  int mult = 0;
  at::get_atom_info(i, label, symbol, x, radius, hidden, c, mult, default_colour);
  wdialogselect(109);
  wdialogputstring(1080, label);
  wdialogputstring(1081, symbol);
  put_scene_real(109, 1082, x(1));
  put_scene_real(109, 1083, x(2));
  put_scene_real(109, 1084, x(3));
  wdialogputinteger(1085, mult);
  wdialogselect(114);
  wdialogputcheckbox(1101, hidden ? 0 : 1);
  put_scene_real(114, 1103, radius);
  wdialogputtrackbar(1124, bar(c[0]));
  wdialogputtrackbar(1125, bar(c[1]));
  wdialogputtrackbar(1126, bar(c[2]));
  wdialogputtrackbar(1105, bar(c[3]));
  wdialogputradiobutton(default_colour ? 1107 : 1108);
  colour_controls(atom_colour_fields, !default_colour);
}

void set_bond_label_list() {
  int n = 0;
  std::vector<std::string> labels;
  bt::generate_bond_label_array(n, labels);
  wdialogselect(112);
  wdialogputmenu(1139, labels, n - 1);
  set_bond_field();
}

void set_bond_field() {
  const bond_info b = selected_bond();
  const std::string &l1 = b.label1, &l2 = b.label2;
  const float dmin = b.dmin, dmax = b.dmax, radius = b.radius;
  const bool by_symbol = b.by_symbol, from_atoms = b.from_atoms, hidden = b.hidden;
  const bt::colour4& c = b.colour;
  wdialogselect(115);
  wdialogputradiobutton(by_symbol ? 1144 : 1145);
  wdialogputstring(1168, l1);
  wdialogputstring(1169, l2);
  wdialogputreal(1149, dmin);
  wdialogputreal(1150, dmax);
  wdialogselect(116);
  wdialogputcheckbox(1154, hidden ? 0 : 1);
  put_scene_real(116, 1156, radius);
  wdialogputtrackbar(1163, bar(c[0]));
  wdialogputtrackbar(1164, bar(c[1]));
  wdialogputtrackbar(1165, bar(c[2]));
  wdialogputtrackbar(1166, bar(c[3]));
  wdialogputradiobutton(from_atoms ? 1157 : 1158);
  colour_controls(bond_colour_fields, !from_atoms);
}

void set_magnetic_fields() {
  set_magnetic_lattice();
  set_magnetic_kvectors();
}

void set_magnetic_lattice() {
  if (mt::current_magnetic_lattice) {
    static const std::string letters = "PABCIRF";
    const std::size_t p = mt::current_magnetic_lattice->empty() ? std::string::npos
                                                                : letters.find((*mt::current_magnetic_lattice)[0]);
    if (p != std::string::npos) lattice_position = static_cast<int>(p) + 1;
  }
  // No lattice letter read yet: the magnetic atoms have no centring
  // translations, which is the primitive lattice, P (a blank list would say
  // nothing).
  wdialogselect(110);
  wdialogputoption(1110, lattice_position > 0 ? lattice_position : 1);
}

void set_magnetic_kvectors() {
  std::vector<std::string> entries;
  if (mt::current_k_list)
    for (std::size_t i = 0; i < mt::current_k_list->size(); ++i)
      entries.push_back(k_string(static_cast<int>(i) + 1, (*mt::current_k_list)[i]));
  entries.push_back("-New k vector-");
  wdialogselect(110);
  wdialogputmenu(1113, entries, static_cast<int>(entries.size()));
  set_kvectors_field();
}

void set_kvectors_field() {
  wdialogselect(110);
  std::string t;
  const int i = selected(1113, &t);
  if (!mt::current_k_list || i < 1 || t == "-New k vector-" || i > static_cast<int>(mt::current_k_list->size())) return;
  const vec3f& k = (*mt::current_k_list)[static_cast<std::size_t>(i - 1)];
  put_scene_real(110, 1117, k(1));
  put_scene_real(110, 1118, k(2));
  put_scene_real(110, 1119, k(3));
}

void set_material() {
  wdialogselect(117);
  wdialogputtrackbar(1171, obj::atom_slices);
  wdialogputtrackbar(1175, dsp::shininess);
  wdialogputtrackbar(1181, bar(dsp::specular_colour[0]));
  wdialogputtrackbar(1182, bar(dsp::specular_colour[1]));
  wdialogputtrackbar(1183, bar(dsp::specular_colour[2]));
}

void set_lamp() {
  wdialogselect(118);
  for (std::size_t k = 0; k < 3; ++k) put_scene_real(118, 1189 + static_cast<int>(k), dsp::lamp_position[k]);
  wdialogputtrackbar(1196, bar(dsp::lamp_colour[0]));
  wdialogputtrackbar(1197, bar(dsp::lamp_colour[1]));
  wdialogputtrackbar(1198, bar(dsp::lamp_colour[2]));
}

void set_moment() {
  wdialogselect(120);
  wdialogputtrackbar(1203, bar(obj::moment_head_radius));
  wdialogputtrackbar(1202, bar(1.0 - obj::moment_shaft_length));
  wdialogputtrackbar(1207, bar(obj::moment_radius));
}

namespace {
void read_mouse_mode() {
  wdialogselect(101);
  int which = 1;
  wdialoggetradiobutton(1002, which);
  S.mouse_mode = which;
}

void symbol_or_generators(bool with_label) {
  wdialogselect(102);
  int which = 1;
  wdialoggetradiobutton(1009, which);
  const bool symbol = which == 1;
  if (with_label) wdialogfieldstate(1007, symbol ? Enabled : Disabled);
  wdialogfieldstate(1008, symbol ? Enabled : Disabled);
  wdialogfieldstate(1011, symbol ? Disabled : Enabled);
  if (with_label) wdialogfieldstate(1012, symbol ? Disabled : Enabled);
}

void modify_selected_atom(const at::atom_changes& c) {
  const int i = selected_atom();
  if (i >= 1) at::modify_atom(i, c);
}

int track(int field) {
  int v = 0;
  wdialoggettrackbar(field, v);
  return v;
}
}  // namespace

void get_values(int dialog) {
  switch (dialog) {
    case 101: read_mouse_mode(); break;
    case 102: {
      symbol_or_generators(false);
      const std::string symbol = string_field(1008, 80);
      if (!crystlib::trim(symbol).empty()) {
        mx::define_spacegroup(symbol);
        set_spacegroup_fields();
        set_atom_field();
      }
      break;
    }
    case 103: define_box_from_dialog(); break;
    case 105: {
      wdialogselect(105);
      const vec3f lengths{scene_real_field(105, 1029), scene_real_field(105, 1031), scene_real_field(105, 1033)},
          angles{scene_real_field(105, 1035), scene_real_field(105, 1037), scene_real_field(105, 1039)};
      // A cell the scene file cannot hold (gamma 200, a of 0.05 angstrom, a
      // flat cell) is not taken: drawn, it was saved into a file that read
      // back as the default cell. The fields show the cell kept.
      if (viewer::wotgl_io::cell_reads_back(lengths, angles)) mx::define_cell(lengths, angles);
      else set_cell_fields();
      break;
    }
    case 118:
      wdialogselect(118);
      for (std::size_t k = 0; k < 3; ++k)
        dsp::lamp_position[k] = scene_real_field(118, 1189 + static_cast<int>(k), dsp::lamp_position[k]);
      break;
    default: break;
  }
}

void get_fields(int dialog, int field) {
  switch (dialog) {
    case 101: read_mouse_mode(); break;
    case 102: symbol_or_generators(true); break;
    case 103: define_box_from_dialog(); break;
    case 107:
      if (field == 1069) set_atom_field();
      break;
    case 110:
      if (field == 1113) set_kvectors_field();
      break;
    case 112:
      if (field == 1139) set_bond_field();
      break;
    case 114: {
      wdialogselect(114);
      at::atom_changes c;
      if (field == 1103) {
        c.radius = scene_real_field(114, 1103);
      } else if (field == 1101) {
        int on = 0;
        wdialoggetcheckbox(1101, on);
        c.nodisplay = on == 0;
      } else if (field == 1124 || field == 1125 || field == 1126 || field == 1105) {
        c.color = at::colour4{0.01f * static_cast<float>(track(1124)), 0.01f * static_cast<float>(track(1125)),
                              0.01f * static_cast<float>(track(1126)), 0.01f * static_cast<float>(track(1105))};
      } else if (field == 1107) {
        c.use_default_color = true;
        modify_selected_atom(c);
        wdialogselect(114);
        colour_controls(atom_colour_fields, false);
        set_atom_field();
        break;
      } else if (field == 1108) {
        colour_controls(atom_colour_fields, true);
        break;
      } else {
        break;
      }
      modify_selected_atom(c);
      break;
    }
    case 116: {
      // The Display page of the Bonds dialog acts on the rule selected, as
      // the Atoms dialog's page acts on its atom: whatever the page now says
      // that the rule does not (a radius typed and left, a box ticked, a
      // bar moved, the colour's source chosen) is applied.
      const bond_info b = selected_bond();
      const int i = b.index;
      const float radius = b.radius;
      const bool from_atoms = b.from_atoms, hidden = b.hidden;
      const bt::colour4& now = b.colour;
      wdialogselect(116);
      int source = 1, shown = 1;
      wdialoggetradiobutton(1157, source);
      wdialoggetcheckbox(1154, shown);
      colour_controls(bond_colour_fields, source == 2);
      bt::bond_changes c;
      if (const float r = scene_real_field(116, 1156, radius); r != radius && r > 0) c.radius = r;
      if ((shown == 0) != hidden) c.nodisplay = shown == 0;
      const bt::colour4 bars{0.01f * static_cast<float>(track(1163)), 0.01f * static_cast<float>(track(1164)),
                             0.01f * static_cast<float>(track(1165)), 0.01f * static_cast<float>(track(1166))};
      if (source == 1 && !from_atoms) c.from_atoms = true;
      if (source == 2 && field >= 1163 && field <= 1166 && (from_atoms || bars != now)) c.color = bars;
      bt::modify_bond(i, c);
      if (c.from_atoms) set_bond_field();
      break;
    }
    case 117:
      wdialogselect(117);
      if (field == 1171) obj::change_res_objects(track(1171));
      if (field == 1175) dsp::shininess = track(1175);
      if (field >= 1181 && field <= 1183)
        dsp::specular_colour[static_cast<std::size_t>(field - 1181)] = 0.01f * static_cast<float>(track(field));
      break;
    case 118:
      wdialogselect(118);
      if (field >= 1189 && field <= 1191) {
        float& p = dsp::lamp_position[static_cast<std::size_t>(field - 1189)];
        p = scene_real_field(118, field, p);
      }
      if (field >= 1196 && field <= 1198)
        dsp::lamp_colour[static_cast<std::size_t>(field - 1196)] = 0.01f * static_cast<float>(track(field));
      break;
    case 120:
      wdialogselect(120);
      if (field == 1202) obj::change_moment_length(track(1202));
      if (field == 1203) obj::change_moment_width(track(1203));
      if (field == 1207) obj::change_moment_thickness(track(1207));
      break;
    default: break;
  }
}

void hide_dialog(int dialog) {
  wdialogselect(dialog);
  wdialoghide();
}

void insert_atom() {
  wdialogselect(107);
  std::string t;
  const int i = selected(1069, &t);
  wdialogselect(109);
  const std::string label = string_field(1080, 10), symbol = string_field(1081, 2);
  const vec3f x{scene_real_field(109, 1082), scene_real_field(109, 1083), scene_real_field(109, 1084)};
  wdialogselect(114);
  const float radius = scene_real_field(114, 1103);
  int show = 0, which = 1;
  wdialoggetcheckbox(1101, show);
  wdialoggetradiobutton(1107, which);
  if (t == "-New atom-") {
    at::push_atom(label, symbol, x, radius, show == 0);
  } else if (i >= 1) {
    at::atom_changes c;
    c.label = label;
    c.symbol = symbol;
    c.xf = x;
    c.radius = radius;
    if (which == 1) c.use_default_color = true;
    at::modify_atom(i, c);
  }
  set_atom_label_list();
}

void delete_atom() {
  wdialogselect(107);
  std::string t;
  const int i = selected(1069, &t);
  if (i >= 1 && t != "-New atom-") at::pop_atom(i);
  set_atom_label_list();
}

void insert_bond() {
  wdialogselect(112);
  std::string t;
  selected(1139, &t);
  if (t != "-New bond-") return;
  wdialogselect(116);
  const float radius = scene_real_field(116, 1156);
  int show = 0;
  wdialoggetcheckbox(1154, show);
  wdialogselect(115);
  const std::string a = string_field(1168, 10), b = string_field(1169, 10);
  const float dmin = real_field(1149), dmax = real_field(1150);
  int which = 1;
  wdialoggetradiobutton(1144, which);
  if (which == 1) bt::push_bond_by_symbol(crystlib::trim(a), crystlib::trim(b), dmin, dmax, radius, show == 0);
  else bt::push_bond_by_label(crystlib::trim(a), crystlib::trim(b), dmin, dmax, radius, show == 0);
  set_bond_label_list();
}

void delete_bond() {
  wdialogselect(112);
  std::string t;
  const int i = selected(1139, &t);
  if (i >= 1 && t != "-New bond-") bt::pop_bond(i);
  set_bond_label_list();
}

void insert_k_vector() {
  wdialogselect(110);
  std::string t;
  const int i = selected(1113, &t);
  const vec3f k{scene_real_field(110, 1117), scene_real_field(110, 1118), scene_real_field(110, 1119)};
  if (t == "-New k vector-") mt::append_k_vector(k);
  else if (i >= 1) mt::modify_k_vector(i, k);
  set_magnetic_kvectors();
}

void delete_k_vector() {
  wdialogselect(110);
  std::string t;
  const int i = selected(1113, &t);
  if (i < 1 || t == "-New k vector-") return;
  mt::erase_k_vector(i);
  set_magnetic_kvectors();
}

bool write_bitmap(const std::string& file) {
  // The scene drawn into a 600 x 480 off-screen picture, then saved.
  const int w = dsp::current_screen_width, h = dsp::current_screen_height;
  const int bitmap = wbitmapcreate(600, 480);
  bool ok = wglselect(0, 600, 480);
  if (ok) {
    dsp::current_screen_width = 600;
    dsp::current_screen_height = 480;
    dsp::display_init();
    viewer::wotgl_quaternion::quat2mat(S.view_quaternion, viewer::wotgl_trackball::current_rot_matrix);
    dsp::display();
    ok = igrsaveimage(file);
  }
  wbitmapdestroy(bitmap);
  dsp::current_screen_width = w;
  dsp::current_screen_height = h;
  if (!ok)
    wmessagebox(0,
                " The picture cannot be saved in " + crystlib::trim(file) +
                    crystlib::file_checks::output_advice(crystlib::trim(file)),
                "Vistrelle");
  return ok;
}

}  // namespace vistrelle
