// The preferences dialog 115: eight tab pages whose controls show the
// preferences. The values move between the controls and the session of
// tqn_preferences.h: colours, line styles, pitches, match flags, the live
// mode and the contour and surface types through its working copy, the other
// fields through what "Apply" reads from the controls.
#include <algorithm>
#include <map>

#include "crystlib/ftext.h"
#include "crystlib/otl_io_mess.h"
#include "platform/winteracter/winteracter.h"
#include "plotter_gl/tqn_graphics.h"
#include "plotter_gl/tqn_initialize.h"
#include "plotter_gl/tqn_io_files.h"
#include "plotter_gl/tqn_preferences.h"
#include "plotter_gl/tqn_quick_view.h"

namespace tarquilgl::tqn_preferences {

namespace {

namespace wi = winteracter;
namespace pg = tarquilgl::tqn_param_global;
namespace qv = tarquilgl::tqn_win_qvprf;
using P = preferences_type;
using platform::kit::form;
using platform::kit::form_field;
using crystlib::rtrim;
using crystlib::trim;

// Builds the preferences dialog and runs it. Tables tie control ids to members of the preferences
// record, and the same tables serve to lay out the pages, fill them, read them and find the
// control behind a message. change_preferences opens the session, fills the pages and then loops
// over messages: buttons go to process_pushbutton, changed fields to process_changefield. Both
// mostly edit the session, and "Apply" reads the remaining controls before it merges the session
// into the global preferences. The session and the running flag are shared by the whole file, so
// one dialog can be open at a time.
const std::vector<std::string> fonts = {"Courier", "Helvetica/Arial", "Times Roman", "Symbol"};
const std::vector<std::string> styles = {"Normal", "Bold", "Italic", "Underline", "Opaque",
                                         "B+I",    "B+I+U", "I+U",   "B+U"};
const std::vector<std::string> positions = {"-none-", "Left", "Centre", "Right"};
// The list position is the stored value, as in the other lists of choice_ctls, so entries cannot
// be reordered without changing what stored preferences mean.
const std::vector<std::string> ypositions = {" -none-",   "Top/Vert",  "Top/Rot-",  "Top/Rot+",  "Cent/Vert",
                                             "Cent/Rot-", "Cent/Rot+", "Bott/Vert", "Bott/Rot-", "Bott/Rot+"};
const std::vector<std::string> legends = {"No leyend", "In left", "In right", "Out right"};
// The stored style of a profile row is the position minus 2: "-None-" is -1 and "Solid" is 0. Code
// that offers a shortened list uses its own offset.
const std::vector<std::string> line_styles = {"-None-", "Solid", "Dotted", "Dashed", "DotDash", "DotDotDash"};
const std::vector<std::string> pitches = {"1", "2", "3", "4", "5"};
const std::vector<std::string> markers = {"-none-",  "circle",  "custom1", "custom2",
                                          "custom3", "custom4", "custom5", "custom6"};
const std::vector<std::string> contour_types = {"Line base - fine", "Line base - gross", "Fill base - granulated",
                                                "Fill base - smooth", "Fill custom - granulated"};
const std::vector<std::string> surf_types = {"Graduated contouring, smooth shading", "Uniform colour",
                                             "Graduated colour", "Variable"};
const std::vector<std::string> granularities = {"4", "8", "12", "16", "20"};

std::vector<std::string> first(const std::vector<std::string>& v, size_t n) {
  // The minimum keeps the end inside the vector when n is larger than the list.
  return {v.begin(), v.begin() + static_cast<std::ptrdiff_t>(std::min(n, v.size()))};
}

// A colour of the working copy: its button, its swatch, its page.
struct colour_ctl {
  int button, swatch;
  // A pointer to member lets one loop reach the same field in any copy of the record, here the
  // session's working copy.
  int P::*member;
  int page;
  const char* says = "Color";  // the button's caption: what it colours where no row label says it
};
// Only single colours stand here. The colours of the profile rows and of the contour levels live
// in arrays and are handled by their own loops.
const colour_ctl colour_ctls[] = {
    {1059, 1057, &P::frame_background, 111, "Background"}, {1060, 1058, &P::frame_foreground, 111, "Frame"},
    {1078, 1077, &P::title_colour, 111},        {1084, 1083, &P::xlabel_colour, 111},
    {1090, 1292, &P::ylabel_colour, 111},       {1096, 1095, &P::xscale_colour, 111},
    {1102, 1101, &P::yscale_colour, 111},       {1255, 1251, &P::ycalc_colour, 117},
    {1254, 1250, &P::ydiff_colour, 117},        {1256, 1252, &P::refl_colour, 117},
    {1398, 1399, &P::exclreg_colour, 117},      {1071, 1069, &P::qv_background, 113, "Background"},
    {1072, 1070, &P::qv_foreground, 113, "Foreground"}, {1074, 1073, &P::graph3d_background, 112, "Background"},
    {1065, 1061, &P::surf_background, 114, "Background"}, {1066, 1062, &P::surf_lattice, 114, "Lattice"},
    {1067, 1063, &P::surf_zmin_colour, 114, "Z min"},     {1068, 1064, &P::surf_zmax_colour, 114, "Z max"},
    {1277, 1273, &P::contour_background, 125, "Background"}, {1278, 1274, &P::contour_foreground, 125, "Foreground"},
    {1279, 1275, &P::contour_zmin_colour, 125, "Z min"},     {1280, 1276, &P::contour_zmax_colour, 125, "Z max"},
};

// Texts read by "Apply".
struct text_ctl {
  int id;
  std::string P::*member;
  int page;
  const char* caption;
};
// The first six ids occur again in path_ctls; choose_path finds the member of a path by that
// shared id, so the two tables must agree.
const text_ctl text_ctls[] = {
    {1232, &P::suite_dir, 118, "Path Tessival"},  {1233, &P::text_editor, 118, "Text editor"},
    {1234, &P::web_browser, 118, "Web navigator"}, {1387, &P::pdf_reader, 118, "PDF reader"},
    {1389, &P::cif_viewer, 118, "CIF viewer"},     {1391, &P::ps_viewer, 118, "PS viewer"},
    {1301, &P::title_single, 111, "Single"},       {1283, &P::title_multi, 111, "Multi"},
    {1286, &P::contour_title, 125, "Title"},       {1284, &P::graph3d_title, 112, "Title"},
    {1287, &P::surf_title, 114, "Title"},
};

// The six program paths: their text field, button, chooser.
struct path_ctl {
  int field, button;
  bool directory;
  const char* title;
};
// page_spots walks exactly six entries by index, so a change in the number of rows here needs the
// same change there.
const path_ctl path_ctls[] = {
    {1232, 1237, true, "Select Tessival Directory"},     {1233, 1238, false, "Select text editor program"},
    {1234, 1239, false, "Select web navigator program"}, {1387, 1388, false, "Select PDF reader program"},
    {1389, 1390, false, "Select CIF viewer program"},    {1391, 1392, false, "Select PS viewer program"},
};
// Executables: on this system any file may be one (no ".exe").
constexpr const char* program_filter = "Programs files|*|";

// Lists and spins read by "Apply" (position = value, spins hold the value).
struct choice_ctl {
  int id;
  int P::*member;
  int page;
  // The pointer also decides the kind of control: with a list the value is a position from 1,
  // without one it is a number kept between lo and hi.
  const std::vector<std::string>* entries;  // null: a spin field
  int lo, hi;
};
// Lists carry 0, 0 as limits because the limits are used for spin fields alone. Each id also needs
// a place in page_spots.
const choice_ctl choice_ctls[] = {
    {1080, &P::title_position, 111, &positions, 0, 0},   {1079, &P::title_font, 111, &fonts, 0, 0},
    {1081, &P::title_style, 111, &styles, 0, 0},         {1088, &P::title_size, 111, nullptr, 10, 60},
    {1085, &P::xlabel_position, 111, &positions, 0, 0},  {1086, &P::xlabel_font, 111, &fonts, 0, 0},
    {1087, &P::xlabel_style, 111, &styles, 0, 0},        {1296, &P::xlabel_size, 111, nullptr, 1, 40},
    {1091, &P::ylabel_position, 111, &ypositions, 0, 0}, {1092, &P::ylabel_font, 111, &fonts, 0, 0},
    {1093, &P::ylabel_style, 111, &styles, 0, 0},        {1298, &P::ylabel_size, 111, nullptr, 1, 40},
    {1302, &P::legend_position, 111, &legends, 0, 0},    {1303, &P::legend_font, 111, &fonts, 0, 0},
    {1295, &P::legend_style, 111, &styles, 0, 0},        {1297, &P::legend_size, 111, nullptr, 1, 30},
    {1294, &P::xscale_font, 111, &fonts, 0, 0},          {1099, &P::xscale_style, 111, &styles, 0, 0},
    {1100, &P::xscale_size, 111, nullptr, 1, 30},        {1104, &P::yscale_font, 111, &fonts, 0, 0},
    {1105, &P::yscale_style, 111, &styles, 0, 0},        {1304, &P::yscale_size, 111, nullptr, 1, 30},
    {1244, &P::ycalc_marker_type, 117, &markers, 0, 0},  {1194, &P::ycalc_marker_size, 117, nullptr, 1, 30},
    {1247, &P::ydiff_marker_type, 117, &markers, 0, 0},  {1245, &P::ydiff_marker_size, 117, nullptr, 1, 30},
    // "# Levels": the record's contour_granularity (see tqn_preferences.h).
    {1484, &P::contour_granularity, 125, nullptr, 3, 50},
};

// Check boxes of "Profile PRF" read by "Apply".
struct check_ctl {
  int id;
  bool P::*member;
  const char* caption;
};
// These have no page member because all of them are on page 117, which the loops over this table
// rely on.
const check_ctl check_ctls[] = {
    {1394, &P::exclreg_show, "Show exclude regions"},
    {1396, &P::exclreg_match_colour, "Match color with foreground"},
    {1395, &P::exclreg_ignore_sides, "Ignore exclude region at sides"},
    {1397, &P::hide_negative, "Hide negative values"},
};

// Profiles Data, per row: line colour button and swatch, style, pitch,
// marker colour button and swatch, marker list, size spin, match box.
struct row_ctl {
  int line_button, line_swatch, style, pitch, marker_button, marker_swatch, marker, size, match;
};
// The ids follow no fixed step from row to row (the pitch list is 1109 in row 1 and 1209 in row
// 2), so they are looked up here and never computed. The index is the profile row counted from 0.
const row_ctl row_ctls[12] = {
    {1187, 1107, 1108, 1109, 1199, 1110, 1213, 1082, 1114}, {1191, 1115, 1205, 1209, 1200, 1116, 1214, 1089, 1117},
    {1195, 1118, 1206, 1210, 1201, 1119, 1215, 1094, 1120}, {1196, 1121, 1122, 1123, 1202, 1124, 1216, 1097, 1125},
    {1197, 1126, 1207, 1211, 1203, 1127, 1217, 1106, 1128}, {1198, 1129, 1208, 1212, 1204, 1130, 1131, 1132, 1133},
    {1139, 1134, 1135, 1136, 1140, 1137, 1218, 1138, 1141}, {1143, 1142, 1144, 1145, 1147, 1182, 1148, 1149, 1150},
    {1152, 1151, 1153, 1154, 1156, 1146, 1157, 1158, 1159}, {1161, 1160, 1162, 1163, 1165, 1155, 1166, 1167, 1168},
    {1170, 1169, 1171, 1172, 1174, 1164, 1175, 1176, 1177}, {1179, 1178, 1180, 1181, 1183, 1173, 1184, 1185, 1186},
};
// The controls below the rows, which set one property in all twelve at once.
constexpr int all_line_colour = 1188, all_style = 1189, all_pitch = 1190, all_marker_colour = 1192, all_marker = 1193;
constexpr int ctl_env_save = 1235, ctl_env_internal = 1236;
constexpr int ctl_ycalc_style = 1243, ctl_ycalc_pitch = 1242, ctl_ydiff_style = 1249, ctl_ydiff_pitch = 1248,
              ctl_refl_pitch = 1253, ctl_refl_live = 1260, ctl_prf_number = 1240, ctl_prf_name = 1241;
constexpr int ctl_contour_type = 1281, ctl_surf_type = 1222, ctl_granularity = 1442, ctl_palette_a = 1506,
              ctl_3d_type = 1223, ctl_scale_format_x = 1098, ctl_scale_format_y = 1103;
// Bases for level numbers that start at 1: level 1 has button 1464 and swatch 1444, level 20 has
// 1483 and 1463. The swatches thus end just before the first button, and the two ranges do not
// meet.
constexpr int level_button0 = 1463, level_swatch0 = 1443;

// Kept after the dialog closes, so dialog_session can still show the last state. Opening the
// dialog or loading local preferences replaces it.
pref_session session;
// Both the condition of the message loop and the lock against opening the dialog a second time.
bool running = false;

void show_error(const std::string& m) { crystlib::io_messages::error_message(m); }
// The put, get and state calls act on the page selected last, so each group of them needs this
// first. A helper that selects a page leaves it selected for its caller.
void select(int page) { wi::wdialogselect(page); }

// Repaints every swatch from the working copy, so a caller need not know which colours an edit
// changed, such as the marker that follows its line. It ends with page 125 selected; a caller that
// goes on with another page must select it again.
void put_swatches() {
  for (const colour_ctl& c : colour_ctls) {
    select(c.page);
    wi::wdialogputcolour(c.swatch, session.working.*c.member);
  }
  select(116);
  for (int r = 0; r < 12; ++r) {
    const auto& s = session.working.profile_style[static_cast<size_t>(r)];
    wi::wdialogputcolour(row_ctls[r].line_swatch, s.line_colour);
    wi::wdialogputcolour(row_ctls[r].marker_swatch, s.marker_colour);
  }
  select(125);
  // level_swatch supplies grey for levels beyond the granularity.
  for (int i = 1; i <= 20; ++i) wi::wdialogputcolour(level_swatch0 + i, level_swatch(session, i));
}

// Disables the buttons of the levels the granularity leaves out. It goes with put_swatches, which
// greys the same levels.
void put_level_buttons() {
  select(125);
  for (int i = 1; i <= 20; ++i)
    wi::wdialogfieldstate(level_button0 + i, level_usable(i, session.working.contour_levels) ? wi::Enabled : wi::Disabled);
}

// Expects page 116 to be selected. The row is shown from two sources: style, pitch and match from
// the working copy, marker type and size from the controls' copy.
void put_row(int r) {
  const auto& s = session.working.profile_style[static_cast<size_t>(r)];
  const auto& c = session.controls.profile_style[static_cast<size_t>(r)];
  const row_ctl& k = row_ctls[r];
  // Style -1 gives position 1, "-None-", and style 0 gives position 2, "Solid".
  // process_changefield subtracts the same 2.
  wi::wdialogputmenu(k.style, first(line_styles, 5), std::clamp(s.line_style + 2, 1, 6));
  wi::wdialogputmenu(k.pitch, pitches, std::clamp(s.line_pitch, 1, 5));
  // A row without a line has no use for a pitch, so its list is disabled; the stored pitch is kept
  // for when a line is chosen again.
  wi::wdialogfieldstate(k.pitch, s.line_style == -1 ? wi::Disabled : wi::Enabled);
  wi::wdialogputcheckbox(k.match, s.match_colour ? 1 : 0);
  // While the match is on, the marker takes the line's colour, so choosing one separately is
  // blocked.
  wi::wdialogfieldstate(k.marker_button, s.match_colour ? wi::Disabled : wi::Enabled);
  wi::wdialogputmenu(k.marker, first(markers, 6), std::clamp(c.marker_type, 1, 8));
  wi::wdialogputinteger(k.size, c.marker_size);
}

// Every page from the session (load_valuepreferences).
void fill_pages() {
  // c holds what "Apply" reads back from the controls, w what is edited as messages arrive.
  // Showing a member from the wrong copy would display a stale value.
  const P& c = session.controls;
  const P& w = session.working;
  for (const text_ctl& t : text_ctls) {
    select(t.page);
    wi::wdialogputstring(t.id, c.*t.member);
  }
  for (const choice_ctl& t : choice_ctls) {
    select(t.page);
    // A stored position outside the list is shown as the nearest entry: 0 becomes 1, and 9 in a
    // list of four becomes 4.
    if (t.entries) wi::wdialogputmenu(t.id, *t.entries, std::clamp(c.*t.member, 1, static_cast<int>(t.entries->size())));
    else wi::wdialogputinteger(t.id, c.*t.member);
  }
  select(118);
  wi::wdialogputcheckbox(ctl_env_save, c.always_save_context ? 1 : 0);
  wi::wdialogputcheckbox(ctl_env_internal, c.use_internal_editor ? 1 : 0);
  // The external editor's path and its chooser are disabled while the internal editor is in use.
  // process_changefield repeats this when the box changes.
  wi::wdialogfieldstate(1233, c.use_internal_editor ? wi::Disabled : wi::Enabled);
  wi::wdialogfieldstate(1238, c.use_internal_editor ? wi::Disabled : wi::Enabled);
  select(116);
  for (int r = 0; r < 12; ++r) put_row(r);
  // The lists for all rows start with a dashed entry that means no choice. It moves every real
  // entry one place down, which process_changefield allows for.
  wi::wdialogputmenu(all_style, {"------", "-None-", "Solid", "Dotted", "Dashed", "DotDash", "DotDotDash"}, 1);
  wi::wdialogputmenu(all_pitch, {"---", "1", "2", "3", "4", "5"}, 1);
  std::vector<std::string> m = {"--------"};
  m.insert(m.end(), markers.begin(), markers.end());
  wi::wdialogputmenu(all_marker, m, 1);
  select(117);
  for (const check_ctl& k : check_ctls) wi::wdialogputcheckbox(k.id, c.*k.member ? 1 : 0);
  // With the match on, the excluded-region colour follows the frame foreground, so its own button
  // is disabled.
  wi::wdialogfieldstate(1398, c.exclreg_match_colour ? wi::Disabled : wi::Enabled);
  // Takes "Solid" to "DotDash" and leaves out "-None-" and "DotDotDash". The position is therefore
  // the style plus 1 here, not plus 2 as in the profile rows.
  const std::vector<std::string> four(line_styles.begin() + 1, line_styles.begin() + 5);
  wi::wdialogputmenu(ctl_ycalc_style, four, std::clamp(w.ycalc_line_style + 1, 1, 4));
  wi::wdialogputmenu(ctl_ydiff_style, four, std::clamp(w.ydiff_line_style + 1, 1, 4));
  wi::wdialogputmenu(ctl_ycalc_pitch, pitches, std::clamp(w.ycalc_pitch, 1, 5));
  wi::wdialogputmenu(ctl_ydiff_pitch, pitches, std::clamp(w.ydiff_pitch, 1, 5));
  wi::wdialogputmenu(ctl_refl_pitch, pitches, std::clamp(w.refl_pitch, 1, 5));
  wi::wdialogputcheckbox(ctl_refl_live, w.refl_live_mode ? 1 : 0);
  bool lists_on = true;
  // The slot is checked against its range as well as the loaded flag, because it is used as an
  // index into the profiles below.
  if (!pg::prf_loaded || pg::prf_slot < 1 || pg::prf_slot > pg::NumProfiles) {
    wi::wdialogputstring(ctl_prf_name, "--- No file PRF loaded --");
    wi::wdialogputstring(ctl_prf_number, "---");
  } else {
    wi::wdialogputstring(ctl_prf_name, rtrim(pg::ProfileAdd(pg::prf_slot).filename));
    std::string n = std::to_string(pg::prf_slot);
    // Right-aligns the number in ten places: slot 3 becomes nine blanks and "3". The test on the
    // size keeps the unsigned subtraction from wrapping round.
    wi::wdialogputstring(ctl_prf_number, std::string(n.size() < 10 ? 10 - n.size() : 0, ' ') + n);
    lists_on = prf_line_lists_usable(pg::ProfileAdd(pg::prf_slot).source_kind);
  }
  // Without a loaded profile file the lists stay enabled; only the kind of a loaded one can switch
  // them off.
  for (int id : {ctl_ycalc_style, ctl_ycalc_pitch, ctl_ydiff_style, ctl_ydiff_pitch})
    wi::wdialogfieldstate(id, lists_on ? wi::Enabled : wi::Disabled);
  select(111);
  // The two scale-format lists and the 3D type list are always disabled; they are given no entries
  // and no value is read from them.
  wi::wdialogfieldstate(ctl_scale_format_x, wi::Disabled);
  wi::wdialogfieldstate(ctl_scale_format_y, wi::Disabled);
  select(112);
  wi::wdialogfieldstate(ctl_3d_type, wi::Disabled);
  select(125);
  wi::wdialogputmenu(ctl_contour_type, contour_types, std::clamp(w.contour_type, 1, 5));
  // open_session has made the value a multiple of 4 from 4 to 20, so the division gives a valid
  // position: 12 gives 3.
  wi::wdialogputmenu(ctl_granularity, granularities, w.contour_levels / 4);
  select(114);
  wi::wdialogputmenu(ctl_surf_type, surf_types, std::clamp(w.surf_type, 1, 4));
  // Comes last together with the swatches, as both select pages of their own.
  put_level_buttons();
  put_swatches();
}

// What "Apply" reads from the controls into the session's control values.
void read_controls() {
  // Writes into the controls' copy alone. The members edited in the working copy are already
  // there, put in by the two message handlers.
  P& c = session.controls;
  for (const text_ctl& t : text_ctls) {
    select(t.page);
    std::string v;
    wi::wdialoggetstring(t.id, v);
    c.*t.member = trim(v);
  }
  for (const choice_ctl& t : choice_ctls) {
    select(t.page);
    // Starts from the present value, so a read that delivers nothing leaves the member as it was.
    int v = c.*t.member;
    if (t.entries) wi::wdialoggetmenu1(t.id, v);
    else wi::wdialoggetinteger(t.id, v);
    // A number typed beyond the limits is pulled back without a message: a title size of 75
    // becomes 60. List positions are taken as read.
    c.*t.member = t.entries ? v : std::clamp(v, t.lo, t.hi);
  }
  select(117);
  for (const check_ctl& k : check_ctls) {
    int on = 0;
    wi::wdialoggetcheckbox(k.id, on);
    c.*k.member = on != 0;
  }
  select(116);
  for (int r = 0; r < 12; ++r) {
    auto& s = c.profile_style[static_cast<size_t>(r)];
    wi::wdialoggetmenu1(row_ctls[r].marker, s.marker_type);
    wi::wdialoggetinteger(row_ctls[r].size, s.marker_size);
    // The same limits, 1 to 30, are given to the size field when its form is built.
    s.marker_size = std::clamp(s.marker_size, 1, 30);
  }
}

void apply_now() {
  // Has to come before apply, which builds its result on the controls' copy; otherwise typed
  // texts, list choices and sizes would be missing.
  read_controls();
  apply(session, pg::preferences);
  // The quick view is drawn again only when it is active, with the four values held in qv.full.
  if (pg::quickview_active) qv::graph_qvprf(qv::qv.full[0], qv::qv.full[1], qv::qv.full[2], qv::qv.full[3]);
  tqn_graphics::calc_xmaxmin();
  tqn_graphics::plot_redraw();
}

bool choose_colour(int& c) {
  // Works on a local copy, so cancelling leaves the caller's colour untouched. The false result
  // lets callers skip the repaint.
  wi::colour v = c;
  if (!wi::wselectcolour(v)) return false;
  c = v;
  return true;
}

void choose_path(const path_ctl& k) {
  select(118);
  std::string v;
  // The chooser starts from the text now in the field, which may have been typed and not yet
  // applied.
  wi::wdialoggetstring(k.field, v);
  v = trim(v);
  const bool ok = k.directory ? wi::wselectdir(v, k.title) : wi::wselectfile(program_filter, v, k.title);
  // On cancel neither the field nor the preferences change.
  if (!ok) return;
  v = trim(v);
  // The chosen path is the preference at once, and its field shows it.
  for (const text_ctl& t : text_ctls)
    if (t.id == k.field) pg::preferences.*t.member = session.controls.*t.member = v;
  select(118);
  wi::wdialogputstring(k.field, v);
}

void save(std::string_view scope) {
  int flag = 1;
  std::string msg;
  // The call is given the scope and no session, so edits that have not been applied are not passed
  // to it. The flag starts at 1 and has to come back as 0 to count as success.
  tqn_io_files::save_pref_file(flag, msg, scope);
  if (flag != 0) show_error("Trouble saving preferences! Check file!");
}

void load_local_file() {
  int err = 1;
  std::string msg, info;
  // Whole: cut short, the path would name another file.
  const std::string path = tqn_io_files::pref_file_path("local");
  load_local(path, err, msg, info);
  if (err != 0) wi::wmessagebox(0, msg, "Loading preferences file");
  // Must match the text set in load_local letter by letter. In this case nothing was read, so the
  // session and its unapplied edits are kept.
  if (msg == "ERROR: Local preferences file not found") return;
  if (!info.empty()) wi::wmessagebox(0, info, "Loading preferences file");
  // Any other outcome, a failed read included, has changed the global preferences. The session is
  // opened anew and edits not yet applied are dropped.
  session = open_session(pg::preferences);
  fill_pages();
  tqn_graphics::plot_redraw();
}

// Each id belongs to one branch, and every branch but the last returns once it has handled its
// button. "Exit" does not arrive here, because the message loop deals with it first.
void process_pushbutton(int id) {
  P& w = session.working;
  if (id == wi::IDOK) return apply_now();
  if (id == 1076) return save("global");
  if (id == 1321) return save("local");
  if (id == 1393) return load_local_file();
  for (const path_ctl& k : path_ctls)
    if (id == k.button) return choose_path(k);
  for (const colour_ctl& c : colour_ctls) {
    if (id != c.button) continue;
    // The colour chooser opens on the present colour, and the working copy is written only after a
    // choice.
    int v = w.*c.member;
    if (!choose_colour(v)) return;
    // The frame foreground can carry the excluded-region colour with it. The match box is read
    // here because the session's flag is otherwise refreshed only by "Apply", and a box ticked a
    // moment ago would be missed.
    if (id == 1060) {
      select(117);
      int match = 0;
      wi::wdialoggetcheckbox(1396, match);
      session.controls.exclreg_match_colour = match != 0;
      set_frame_foreground(session, v);
    } else {
      w.*c.member = v;
    }
    return put_swatches();
  }
  for (int r = 0; r < 12; ++r) {
    auto& s = w.profile_style[static_cast<size_t>(r)];
    if (id == row_ctls[r].line_button) {
      int v = s.line_colour;
      // set_line_colour counts rows from 1 while r starts at 0. The repaint after it covers the
      // marker swatch too, which changes when the row is matched.
      if (choose_colour(v)) set_line_colour(session, r + 1, v), put_swatches();
      return;
    }
    if (id == row_ctls[r].marker_button) {
      int v = s.marker_colour;
      // Written directly, without a test of the match flag, since this button is disabled while
      // the row is matched.
      if (choose_colour(v)) s.marker_colour = v, put_swatches();
      return;
    }
  }
  if (id == all_line_colour || id == all_marker_colour) {
    // Both buttons for all rows start the chooser from the line colour of row 1.
    int v = w.profile_style[0].line_colour;
    if (!choose_colour(v)) return;
    if (id == all_line_colour) same_line_colour(session, v);
    else same_marker_colour(session, v);
    return put_swatches();
  }
  for (int i = 1; i <= 20; ++i) {
    if (id != level_button0 + i) continue;
    // Levels count from 1 and the array from 0, so level 20 is element 19.
    int v = w.contour_level_colour[static_cast<size_t>(i - 1)];
    if (choose_colour(v)) w.contour_level_colour[static_cast<size_t>(i - 1)] = v, put_swatches();
    return;
  }
  if (id == ctl_palette_a) {
    // Fills as many levels as the granularity in use; with 8, the colours stored for levels 9 to
    // 20 are kept.
    distrcolorpalettea(session, w.contour_levels);
    put_swatches();
  }
}

// Returns the position counted from 1. It starts at 0, so a read that sets nothing gives a value
// below every real entry.
int menu_choice(int page, int id) {
  select(page);
  int k = 0;
  wi::wdialoggetmenu1(id, k);
  return k;
}

// Handles the fields whose change must show at once or is kept in the working copy. Texts, spin
// fields and the lists of choice_ctls match no branch here; they wait for read_controls.
void process_changefield(int id) {
  P& w = session.working;
  for (int r = 0; r < 12; ++r) {
    auto& s = w.profile_style[static_cast<size_t>(r)];
    const row_ctl& k = row_ctls[r];
    if (id == k.style) {
      // Undoes the offset of put_row: position 1 becomes style -1 and position 4, "Dashed",
      // becomes 2.
      s.line_style = menu_choice(116, id) - 2;
      wi::wdialogfieldstate(k.pitch, s.line_style == -1 ? wi::Disabled : wi::Enabled);
      return;
    }
    if (id == k.pitch) {
      // Keeps the pitch at 1 or more when no entry is chosen and the position comes back as 0.
      s.line_pitch = std::max(menu_choice(116, id), 1);
      return;
    }
    if (id == k.match) {
      int on = 0;
      wi::wdialoggetcheckbox(id, on);
      // set_match gives the marker its line's colour when the box is ticked, hence the repaint
      // below.
      set_match(session, r + 1, on != 0);
      wi::wdialogfieldstate(k.marker_button, on ? wi::Disabled : wi::Enabled);
      return put_swatches();
    }
  }
  if (id == all_style) {
    const int k = menu_choice(116, id);
    // Position 1 is the dashed entry. Returning here also ends the matter if putting the list back
    // to 1 below raises a change message of its own.
    if (k < 2) return;
    for (int r = 0; r < 12; ++r) {
      // The leading dashes make the offset 3 for the stored style and 1 for the row's list:
      // "Dashed" is position 5 here, style 2 in the record and position 4 in the row.
      w.profile_style[static_cast<size_t>(r)].line_style = k - 3;
      wi::wdialogputmenu(row_ctls[r].style, line_styles, k - 1);
      wi::wdialogfieldstate(row_ctls[r].pitch, k == 2 ? wi::Disabled : wi::Enabled);
    }
    // With "-None-" for all rows the common pitch list is disabled as well, and it comes back with
    // the next real style.
    wi::wdialogfieldstate(all_pitch, k == 2 ? wi::Disabled : wi::Enabled);
    wi::wdialogputoption(all_style, 1);
    return;
  }
  if (id == all_pitch) {
    const int k = menu_choice(116, id);
    if (k < 2) return;
    for (int r = 0; r < 12; ++r) {
      // Pitch and row position are the same number, one less than the position here: the fourth
      // entry, "3", sets pitch 3.
      w.profile_style[static_cast<size_t>(r)].line_pitch = k - 1;
      wi::wdialogputoption(row_ctls[r].pitch, k - 1);
    }
    wi::wdialogputoption(all_pitch, 1);
    return;
  }
  if (id == all_marker) {
    const int k = menu_choice(116, id);
    if (k < 2) return;
    // Only the controls change, not the session: marker types are read from the rows by
    // read_controls on "Apply". "circle" is position 3 here and 2 in a row.
    for (int r = 0; r < 12; ++r) wi::wdialogputmenu(row_ctls[r].marker, markers, k - 1);
    wi::wdialogputoption(all_marker, 1);
    return;
  }
  if (id == ctl_surf_type) w.surf_type = menu_choice(114, id);
  if (id == ctl_contour_type) w.contour_type = menu_choice(125, id);
  if (id == ctl_env_save || id == ctl_env_internal) {
    select(118);
    int on = 0;
    wi::wdialoggetcheckbox(id, on);
    // These two boxes change the global preferences without "Apply", so "Exit" does not undo them.
    if (id == ctl_env_save) set_always_save_context(session, pg::preferences, on != 0);
    else {
      set_use_internal_editor(session, pg::preferences, on != 0);
      wi::wdialogfieldstate(1233, on ? wi::Disabled : wi::Enabled);
      wi::wdialogfieldstate(1238, on ? wi::Disabled : wi::Enabled);
    }
    return;
  }
  if (id == ctl_ycalc_pitch) w.ycalc_pitch = menu_choice(117, id);
  if (id == ctl_ydiff_pitch) w.ydiff_pitch = menu_choice(117, id);
  if (id == ctl_refl_pitch) w.refl_pitch = menu_choice(117, id);
  // These lists have no "-None-", so position 1, "Solid", is style 0. The offset is the reverse of
  // the one in fill_pages.
  if (id == ctl_ycalc_style) w.ycalc_line_style = menu_choice(117, id) - 1;
  if (id == ctl_ydiff_style) w.ydiff_line_style = menu_choice(117, id) - 1;
  if (id == ctl_refl_live) {
    select(117);
    int on = 0;
    wi::wdialoggetcheckbox(id, on);
    w.refl_live_mode = on != 0;
  }
  if (id == 1396) {
    select(117);
    int on = 0;
    wi::wdialoggetcheckbox(id, on);
    wi::wdialogfieldstate(1398, on ? wi::Disabled : wi::Enabled);
    // Ticking the box takes over the frame foreground straight away; clearing it keeps the colour
    // and frees its button. The flag itself enters the session with "Apply" or when a new
    // foreground is chosen.
    if (on) {
      w.exclreg_colour = w.frame_foreground;
      put_swatches();
    }
  }
  if (id == ctl_granularity) {
    // The granularity must be set before the two calls below, which both read it. Position 2 gives
    // 8, so levels 9 to 20 are disabled and turn grey.
    set_granularity(session, menu_choice(125, id));
    put_level_buttons();
    put_swatches();
  }
}

// Where the controls of the pages stand: (x, y, width) in dialog units, the
// rows of each page as its tables give them, so that nothing lies on
// another; every control is 12 units high.
struct spot {
  double x, y, w;
};
// Gives the place of each control by id. preferences_dialogs looks them up with at(), which throws
// for an id that is absent, so a new row in the control tables needs an entry here. Places may
// repeat between pages, as the three titles at (40, 8) do, but not within one.
std::map<int, spot> page_spots() {
  std::map<int, spot> at;
  // Environment: a program path a row (caption, text, chooser button).
  for (int i = 0; i < 6; ++i) {
    // Rows are 16 apart and controls 12 high, which leaves a gap of 4: the sixth row is at 88 and
    // ends at 100, above the check boxes at 120 and 136.
    const double y = 8 + 16.0 * i;
    at[path_ctls[i].field] = {64, y, 200};
    at[path_ctls[i].button] = {270, y, 44};
  }
  // Graphic 2D: the two titles, the frame colours, then one row of
  // position (or scale format), font, style, size and colour per text.
  at[1301] = {40, 8, 130};
  at[1283] = {210, 8, 130};
  at[1059] = {8, 26, 50};
  at[1057] = {62, 26, 16};
  at[1060] = {86, 26, 50};
  at[1058] = {140, 26, 16};
  // One row per text and one column per property; 0 marks a cell without a control, such as the
  // colour of the legend. The order of the rows must match the labels names_2d in
  // preferences_dialogs.
  const int rows_2d[6][6] = {{1080, 1079, 1081, 1088, 1078, 1077}, {1085, 1086, 1087, 1296, 1084, 1083},
                             {1091, 1092, 1093, 1298, 1090, 1292}, {1302, 1303, 1295, 1297, 0, 0},
                             {1098, 1294, 1099, 1100, 1096, 1095}, {1103, 1104, 1105, 1304, 1102, 1101}};
  for (int r = 0; r < 6; ++r) {
    const double y = 46 + 16.0 * r;
    const double xs[6] = {52, 112, 190, 238, 278, 316}, ws[6] = {56, 74, 44, 34, 34, 16};
    for (int c = 0; c < 6; ++c)
      if (rows_2d[r][c]) at[rows_2d[r][c]] = {xs[c], y, ws[c]};
  }
  // Profile PRF: Ycalc, Ydif and Reflexions rows, then the check boxes and
  // the excluded-region colour.
  const int rows_prf[3][6] = {{1255, 1251, 1243, 1242, 1244, 1194}, {1254, 1250, 1249, 1248, 1247, 1245},
                              {1256, 1252, 0, 1253, 0, 0}};
  for (int r = 0; r < 3; ++r) {
    const double y = 8 + 16.0 * r;
    const double xs[6] = {52, 90, 112, 176, 208, 268}, ws[6] = {34, 16, 60, 28, 56, 34};
    for (int c = 0; c < 6; ++c)
      if (rows_prf[r][c]) at[rows_prf[r][c]] = {xs[c], y, ws[c]};
  }
  at[ctl_refl_live] = {8, 60, 140};
  at[1394] = {8, 76, 120};
  at[1398] = {132, 76, 34};
  at[1399] = {170, 76, 16};
  at[1396] = {8, 92, 140};
  at[1395] = {8, 108, 140};
  at[1397] = {8, 124, 140};
  // QuickView PRF, Graphic 3D, Graphic 3D Surf, Graph 2D contour: the
  // title, the colours two a row, the type list.
  at[1071] = {8, 8, 60};
  at[1069] = {72, 8, 16};
  at[1072] = {8, 24, 60};
  at[1070] = {72, 24, 16};
  at[1284] = {40, 8, 200};
  at[1074] = {8, 30, 60};
  at[1073] = {72, 30, 16};
  at[1287] = {40, 8, 200};
  at[1286] = {40, 8, 200};
  const int pairs[2][8] = {{1065, 1061, 1066, 1062, 1067, 1063, 1068, 1064},
                           {1277, 1273, 1278, 1274, 1279, 1275, 1280, 1276}};
  for (const auto& p : pairs)
    for (int k = 0; k < 4; ++k) {
      // Two pairs a row: k = 3 gives x = 98 and y = 46. The swatch starts 64 to the right of its
      // button, which is 60 wide.
      const double x = 8 + 90.0 * (k % 2), y = 30 + 16.0 * (k / 2);
      at[p[2 * k]] = {x, y, 60};
      at[p[2 * k + 1]] = {x + 64, y, 16};
    }
  // To the right of the granularity list and the palette button, which preferences_dialogs puts at
  // the same height.
  at[1484] = {150, 96, 34};
  return at;
}

}  // namespace

// Collects the fields of each page in a map keyed by dialog number, then makes one form per page
// and last the frame with the tabs. Filling, reading and message handling use the same ids, so a
// control left out here would be missing for them all.
std::vector<form> preferences_dialogs() {
  std::vector<form> all;
  auto f = [](int id, int kind, std::string cap, double x, double y, double w = 60, double h = 12) {
    return wi::field(id, kind, std::move(cap), x, y, w, h);
  };
  const std::map<int, spot> at = page_spots();
  auto placed = [&](int id, int kind, std::string cap) {
    // at() throws std::out_of_range for an id without a spot, so a gap in page_spots shows as soon
    // as the forms are built.
    const spot s = at.at(id);
    return f(id, kind, std::move(cap), s.x, s.y, s.w);
  };
  std::map<int, std::vector<form_field>> pages;
  for (int p : page_dialogs) pages[p];
  for (const colour_ctl& c : colour_ctls) {
    pages[c.page].push_back(placed(c.button, wi::PushButton, c.says));
    pages[c.page].push_back(placed(c.swatch, wi::ColourSwatch, ""));
  }
  for (const text_ctl& t : text_ctls) pages[t.page].push_back(placed(t.id, wi::FieldString, t.caption));
  for (const path_ctl& k : path_ctls)
    pages[118].push_back(placed(k.button, wi::PushButton, k.directory ? "Search..." : "Select..."));
  pages[118].push_back(f(ctl_env_save, wi::CheckBox, "Always save context", 8, 120, 120));
  pages[118].push_back(f(ctl_env_internal, wi::CheckBox, "Use internal text editor", 8, 136, 120));
  for (const choice_ctl& t : choice_ctls) {
    form_field x = placed(t.id, t.entries ? wi::FieldMenu : wi::FieldInteger, "");
    // The field gets the same limits that read_controls applies again when it reads the number.
    if (!t.entries) x.imin = t.lo, x.imax = t.hi;
    pages[t.page].push_back(x);
  }
  pages[111].push_back(placed(ctl_scale_format_x, wi::FieldMenu, ""));
  pages[111].push_back(placed(ctl_scale_format_y, wi::FieldMenu, ""));
  for (const check_ctl& k : check_ctls) pages[117].push_back(placed(k.id, wi::CheckBox, k.caption));
  for (int id : {ctl_ycalc_style, ctl_ycalc_pitch, ctl_ydiff_style, ctl_ydiff_pitch, ctl_refl_pitch})
    pages[117].push_back(placed(id, wi::FieldMenu, ""));
  pages[117].push_back(placed(ctl_refl_live, wi::CheckBox, "Enable Live mode  Reflexions"));
  pages[117].push_back(f(ctl_prf_number, wi::StaticText, "---", 60, 170, 60));
  pages[117].push_back(f(ctl_prf_name, wi::StaticText, "", 160, 170, 140));
  // Profiles Data: a row of line colour, style, pitch, marker colour, marker,
  // size and match per profile, then the lists and buttons for all rows.
  for (int r = 0; r < 12; ++r) {
    const row_ctl& k = row_ctls[r];
    const double y = 20 + 14 * r;
    // Runs parallel to xs and ws below: the nth control takes the nth place and width, so the
    // three must be changed together.
    const std::pair<int, int> cols[] = {{k.line_button, wi::PushButton}, {k.line_swatch, wi::ColourSwatch},
                                        {k.style, wi::FieldMenu},         {k.pitch, wi::FieldMenu},
                                        {k.marker_button, wi::PushButton}, {k.marker_swatch, wi::ColourSwatch},
                                        {k.marker, wi::FieldMenu},        {k.size, wi::FieldInteger},
                                        {k.match, wi::CheckBox}};
    // Each column starts beyond the end of the one before: the style list at 58 is 56 wide and
    // ends at 114, and the pitch list starts at 118.
    const double xs[] = {24, 40, 58, 118, 150, 166, 184, 238, 276}, ws[] = {14, 14, 56, 28, 14, 14, 50, 34, 14};
    for (size_t c = 0; c < std::size(cols); ++c) {
      const auto [id, kind] = cols[c];
      form_field x = f(id, kind, kind == wi::PushButton ? "C" : "", xs[c], y, ws[c]);
      if (id == k.size) x.imin = 1, x.imax = 30;
      pages[116].push_back(x);
    }
  }
  // Below the last row, which starts at 20 + 14 * 11 = 174 and ends at 186. These lists share the
  // x positions of the columns they set.
  pages[116].push_back(f(all_style, wi::FieldMenu, "", 58, 190, 56));
  pages[116].push_back(f(all_pitch, wi::FieldMenu, "", 118, 190, 28));
  pages[116].push_back(f(all_marker, wi::FieldMenu, "", 184, 190, 50));
  pages[116].push_back(f(all_line_colour, wi::PushButton, "Same color", 24, 204, 50));
  pages[116].push_back(f(all_marker_colour, wi::PushButton, "Same color", 150, 204, 50));
  pages[125].push_back(f(ctl_contour_type, wi::FieldMenu, "Type graph", 60, 66, 100));
  pages[125].push_back(f(ctl_granularity, wi::FieldMenu, "Granularity", 60, 96, 40));
  pages[125].push_back(f(ctl_palette_a, wi::PushButton, "Palette A", 104, 96, 40));
  for (int i = 1; i <= 20; ++i) {
    // Twenty columns 14 apart with buttons 12 wide: level 20 starts at 274, within the page width
    // of 360. Each swatch stands right below its button.
    pages[125].push_back(f(level_button0 + i, wi::PushButton, "C", 8 + 14 * (i - 1), 124, 12));
    pages[125].push_back(f(level_swatch0 + i, wi::ColourSwatch, "", 8 + 14 * (i - 1), 138, 12));
  }
  pages[114].push_back(f(ctl_surf_type, wi::FieldMenu, "Type graph", 60, 66, 140));
  pages[112].push_back(f(ctl_3d_type, wi::FieldMenu, "Type", 60, 66, 100));
  // The names of the rows (labels only).
  int label_id = 1600;
  // Numbers the labels upwards from 1600, above every id in the tables of this file. Nothing
  // refers to a label afterwards.
  auto label = [&](int page, const char* text, double x, double y, double w) {
    // A height of 8 set 2 lower centres the text on the controls of its row, which are 12 high.
    pages[page].push_back(f(label_id++, wi::StaticText, text, x, y + 2, w, 8));
  };
  const char* const names_2d[] = {"Title", "Label X", "Label Y", "Legend", "Scale X", "Scale Y"};
  for (int r = 0; r < 6; ++r) label(111, names_2d[r], 8, 46 + 16.0 * r, 40);
  const char* const names_prf[] = {"Ycalc", "Ydif", "Reflexions"};
  for (int r = 0; r < 3; ++r) label(117, names_prf[r], 8, 8 + 16.0 * r, 40);
  // The temporary string lives until the call ends, and f takes the text as a std::string, so no
  // pointer to it is kept.
  for (int r = 0; r < 12; ++r) label(116, std::to_string(r + 1).c_str(), 8, 20 + 14.0 * r, 12);
  label(116, "All", 8, 190, 14);
  // The columns of the Profiles Data rows.
  const std::pair<const char*, double> heads[] = {{"Line", 24},   {"Style", 58}, {"Pitch", 118}, {"Marker", 150},
                                                  {"Symbol", 184}, {"Size", 238}, {"Match", 270}};
  for (const auto& [text, x] : heads) label(116, text, x, 4, 32);
  label(125, "The colours of the 20 levels (C: choose one):", 8, 112, 280);
  // In the order of page_dialogs, since title i is paired with page i below.
  const char* titles[] = {"Environment", "Graphic 2D", "Graphic 3D", "Graphic 3D Surf", "Profiles Data",
                          "Profile PRF", "QuickView PRF", "Graph 2D contour"};
  for (size_t i = 0; i < page_dialogs.size(); ++i)
    all.push_back(wi::dialog(page_dialogs[i], titles[i], 360, 220, pages[page_dialogs[i]]));
  // The tab control takes the pages in this order, which is also that of the page enum.
  std::vector<int> order(page_dialogs.begin(), page_dialogs.end());
  all.push_back(wi::dialog(dlg_preferences, "Preferences", 530, 270,
                           {wi::tabs(ctl_pref_tabs, order, 4, 4, 520, 230),
                            f(wi::IDOK, wi::PushButton, "Apply", 8, 240, 40),
                            f(wi::IDCANCEL, wi::PushButton, "Exit", 52, 240, 40),
                            f(1076, wi::PushButton, "Save global preferences", 96, 240, 90),
                            f(1321, wi::PushButton, "Save local pref.", 190, 240, 70),
                            f(1393, wi::PushButton, "Load local pref.", 264, 240, 70)}));
  return all;
}

// The reference stays valid for the life of the program, but what it shows changes with every edit
// and each time a session is opened.
const pref_session& dialog_session() { return session; }

void change_preferences() {
  // A call while the dialog is open, as may come from within its own message loop, does nothing
  // and keeps the session under way.
  if (running) return;
  wi::wdialogload(dlg_preferences);
  // The forms have to be loaded before any value is put into them, and the session opened before
  // fill_pages reads it.
  session = open_session(pg::preferences);
  fill_pages();
  select(dlg_preferences);
  // opening_page and profile_pages_usable compare the mode whole, so its trailing blanks are
  // removed here.
  const std::string mode = rtrim(pg::plot_mode);
  const int page = opening_page(mode, pg::prf_loaded != 0, pg::quickview_active != 0);
  // In the contour and 3D modes the two profile pages are disabled. opening_page picks neither of
  // them in those modes, so the dialog does not open on a disabled tab.
  if (!profile_pages_usable(mode)) {
    // Pages count from 1 and the array from 0: page_profiles is 5, element 4, dialog 116.
    wi::wdialogtabstate(ctl_pref_tabs, page_dialogs[page_profiles - 1], wi::Disabled);
    wi::wdialogtabstate(ctl_pref_tabs, page_dialogs[page_prf - 1], wi::Disabled);
  }
  wi::wdialogsettab(ctl_pref_tabs, page_dialogs[static_cast<size_t>(page - 1)]);
  wi::wdialogshow(wi::CurrentPos, wi::CurrentPos, 0, wi::SemiModeless);
  // Without these messages process_changefield would not be called, and edits of the working copy
  // through lists and boxes would be lost. They are switched off again on closing.
  wi::wmessageenable(wi::FieldChangedMsgs, 1);
  running = true;
  // Whatever ends the loop (also a failure of the kit) leaves no dialog open.
  struct end_guard {
    ~end_guard() {
      // After a normal end running is already false, so the dialog is not unloaded twice. When an
      // exception leaves the loop, this clears the flag too, and the dialog can be opened again.
      if (!running) return;
      running = false;
      wi::wdialogunload(dlg_preferences);
    }
  } guard;
  while (running) {
    int kind = 0;
    wi::win_message m;
    wi::wmessage(kind, m);
    // Tested before the general button case, so that "Exit" ends the loop. The session is not
    // applied, so unapplied edits go no further.
    if ((kind == wi::PushButtonMsg && m.value1 == wi::IDCANCEL) || kind == wi::CloseRequest) {
      select(dlg_preferences);
      wi::wmessageenable(wi::FieldChangedMsgs, 0);
      wi::wdialogunload(dlg_preferences);
      running = false;
    } else if (kind == wi::PushButtonMsg) {
      process_pushbutton(m.value1);
    } else if (kind == wi::Expose) {
      // After the window is uncovered the swatches are painted again along with the plot.
      put_swatches();
      tqn_graphics::plot_expose();
    } else if (kind == wi::FieldChanged && m.value1 == m.value2) {
      // Reached only when both values of the message name the same field. A message with two
      // different ids, as when the focus moves from one field to another, is passed over.
      process_changefield(m.value1);
    }
  }
}

}  // namespace tarquilgl::tqn_preferences
