// The settings file. One table gives the 54 lines (format, group, fields) in
// file order; the writer and the reader both walk it, so they cannot drift
// apart.
#include "plotter_gl/tqn_io_files.h"

#include <filesystem>
#include <fstream>
#include <variant>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/units.h"
#include "plotter_gl/tqn_format_files.h"
#include "plotter_gl/tqn_oper_profiles.h"
#include "plotter_gl/tqn_param_global.h"
#include "plotter_gl/tqn_xspace.h"
#include "crystlib/otl_diffpatt.h"
#include "crystlib/otl_io_mess.h"
#include "platform/os/os.h"
#include "platform/winteracter/io_messages_kit.h"
#include "platform/winteracter/winteracter.h"

namespace tarquilgl::tqn_io_files {

namespace pg = tqn_param_global;
using tqn_param_global::typeadd;
using tqn_param_global::typebas;
namespace ff = crystlib::fortran_format;
using crystlib::rtrim;

namespace {

// A field of a settings line: a number, a logical, or a text of a declared
// length (0: written trimmed, read whole).
struct text_ref {
  std::string* s;
  int len;
};
using field_ref = std::variant<int*, bool*, text_ref>;

// An empty field list marks a fixed line. It is written from its own text, and on reading it only
// has to be there: its words are not compared, so a changed title still loads.
struct settings_line {
  std::string format;
  int group;                 // index into group_messages
  std::string fixed;         // a title or header line: its text
  std::vector<field_ref> fields;
};

const char* const group_messages[] = {
    "Error reading line 1 of header",                        // 0
    "Error reading line 2 of header",                        // 1
    "Error reading title section enviroment",                // 2
    "Error reading enviroment preferences values",           // 3
    "Error reading title section profiles data",             // 4
    "Error reading setting of profiles data",                // 5
    "Error reading title section graphic 2D",                // 6
    "Error reading graphic 2D preferences values",           // 7
    "Error reading PRF preferences values",                  // 8
    "Error reading graphic 2D contour preferences values",   // 9
    "Error reading graphic 3D preferences values",           // 10
    "Error reading graphic 3D Surface preferences values",   // 11
    "Error reading QuickView preferences values",            // 12
};

std::string identity_line() {
  return rtrim(pg::program_name) + " " + rtrim(pg::program_version) + " " + rtrim(pg::program_date);
}

// The position of a line is its only key: record k of the file fills entry k here, with no names
// in the file to match. A line inserted, moved or taken out therefore makes existing files fail or
// load into the wrong fields. Apart from the profile styles there are 42 lines, so the 54 of the
// file mean 12 styles, and one style more would also shift what follows.
std::vector<settings_line> layout() {
  pg::preferences_type& p = pg::preferences;
  auto title = [](const char* t, int group) { return settings_line{"(a)", group, t, {}}; };
  auto text = [](std::string& s, int len, int group) { return settings_line{"(a)", group, {}, {text_ref{&s, len}}}; };
  std::vector<settings_line> l;
  l.push_back(title("<<<<< Preferences setting file >>>>>", 0));
  l.push_back(settings_line{"(a)", 1, identity_line(), {}});
  l.push_back(title("<-- Environment Preferences -->", 2));
  l.push_back({"(l3,l3)", 3, {}, {&p.always_save_context, &p.use_internal_editor}});
  // No declared length here, so a long directory is written whole. Loading a settings file also
  // replaces suite_dir, and with it the place where pref_file_path puts the next save that is not
  // local.
  l.push_back(text(p.suite_dir, 0, 3));
  for (std::string* s : {&p.text_editor, &p.web_browser, &p.pdf_reader, &p.cif_viewer, &p.ps_viewer})
    l.push_back(text(*s, 200, 3));
  l.push_back(title("<-- Profile Data Preferences -->", 4));
  for (pg::profile_style_type& s : p.profile_style)
    l.push_back({"(6i10,l3)", 5, {}, {&s.line_colour, &s.line_style, &s.line_pitch, &s.marker_colour, &s.marker_type,
                                      &s.marker_size, &s.match_colour}});
  l.push_back(title("<-- Graph 2D Preferences -->", 6));
  l.push_back(text(p.title_single, 50, 7));
  l.push_back(text(p.title_multi, 50, 7));
  l.push_back({"(3i10,l3)", 7, {}, {&p.frame_background, &p.frame_foreground, &p.exclreg_colour, &p.exclreg_show}});
  l.push_back({"(5i10)", 7, {}, {&p.title_colour, &p.title_position, &p.title_font, &p.title_style, &p.title_size}});
  l.push_back({"(5i10)", 7, {}, {&p.xlabel_colour, &p.xlabel_position, &p.xlabel_font, &p.xlabel_style, &p.xlabel_size}});
  l.push_back({"(5i10)", 7, {}, {&p.ylabel_colour, &p.ylabel_position, &p.ylabel_font, &p.ylabel_style, &p.ylabel_size}});
  l.push_back({"(4i10)", 7, {}, {&p.legend_position, &p.legend_font, &p.legend_style, &p.legend_size}});
  l.push_back({"(5i10)", 7, {}, {&p.xscale_colour, &p.xscale_format, &p.xscale_font, &p.xscale_style, &p.xscale_size}});
  l.push_back({"(5i10)", 7, {}, {&p.yscale_colour, &p.yscale_format, &p.yscale_font, &p.yscale_style, &p.yscale_size}});
  l.push_back(title("<-- Preferences Profile PRF-->", 8));
  l.push_back({"(5i10)", 8, {}, {&p.ycalc_colour, &p.ycalc_line_style, &p.ycalc_pitch, &p.ycalc_marker_type,
                                 &p.ycalc_marker_size}});
  l.push_back({"(5i10)", 8, {}, {&p.ydiff_colour, &p.ydiff_line_style, &p.ydiff_pitch, &p.ydiff_marker_type,
                                 &p.ydiff_marker_size}});
  l.push_back({"(2i10,l3)", 8, {}, {&p.refl_colour, &p.refl_pitch, &p.refl_live_mode}});
  // exclreg_colour and exclreg_show already stand in a line of the 2D group. Both lines write the
  // same values; on reading the later one wins, so a file edited by hand to colour 5 there and 7
  // here ends with 7.
  l.push_back({"(i10,4l3)", 8, {}, {&p.exclreg_colour, &p.exclreg_show, &p.exclreg_ignore_sides,
                                    &p.exclreg_match_colour, &p.hide_negative}});
  l.push_back(title("<-- Graph 2D Contour Preferences -->", 9));
  l.push_back(text(p.contour_title, 50, 9));
  l.push_back({"(4i10)", 9, {}, {&p.contour_background, &p.contour_foreground, &p.contour_zmin_colour,
                                 &p.contour_zmax_colour}});
  l.push_back({"(3i10)", 9, {}, {&p.contour_type, &p.contour_levels, &p.contour_granularity}});
  // One record holds up to 20 colours under this format. The table counts it as a single line, so
  // contour_level_colour must not grow past 20 without a change of the format.
  settings_line levels{"(20i10)", 9, {}, {}};
  for (int& c : p.contour_level_colour) levels.fields.push_back(&c);
  l.push_back(levels);
  l.push_back(title("<-- Graph 3D Preferences -->", 10));
  l.push_back(text(p.graph3d_title, 50, 10));
  l.push_back({"(i10)", 10, {}, {&p.graph3d_background}});
  l.push_back(title("<-- Graph 3D Surface Preferences -->", 11));
  l.push_back(text(p.surf_title, 50, 11));
  l.push_back({"(4i10)", 11, {}, {&p.surf_background, &p.surf_lattice, &p.surf_zmin_colour, &p.surf_zmax_colour}});
  l.push_back({"(i10)", 11, {}, {&p.surf_type}});
  l.push_back(title("<-- QuickView PRF Preferences -->", 12));
  l.push_back({"(2i10)", 12, {}, {&p.qv_background, &p.qv_foreground}});
  l.push_back({"(l3)", 12, {}, {&p.qv_show_exclreg}});
  l.push_back({"(i10)", 12, {}, {&p.qv_exclreg_colour}});
  return l;
}

}  // namespace

std::vector<std::string> settings_lines() {
  std::vector<std::string> out;
  for (const settings_line& line : layout()) {
    if (line.fields.empty()) {
      out.push_back(line.fixed);
      continue;
    }
    std::vector<ff::out_item> items;
    for (const field_ref& f : line.fields) {
      if (auto* i = std::get_if<int*>(&f)) items.emplace_back(**i);
      else if (auto* b = std::get_if<bool*>(&f)) items.emplace_back(**b);
      else {
        const text_ref& t = std::get<text_ref>(f);
        items.push_back(t.len > 0 ? ff::out_item::text(*t.s, t.len) : ff::out_item(rtrim(*t.s)));
      }
    }
    out.push_back(ff::write(line.format, std::span<const ff::out_item>(items)));
  }
  return out;
}

// Not a pure query: mode local refreshes current_dir on the way. The separator comes from dir_sep,
// so the operating-system settings have to be in place before the first call. With the separator /
// and the current directory /home/a, local gives /home/a/ followed by the settings file's name.
std::string pref_file_path(std::string_view mode) {
  std::string dir;
  if (mode == "local") {
    pg::current_dir = winteracter::iosdirname();
    dir = rtrim(pg::current_dir);
  } else {
    dir = rtrim(pg::preferences.suite_dir);
    if (dir.empty()) dir = platform::os::config_directory("TESSIVAL");
  }
  return dir + pg::dir_sep + rtrim(pg::settings_file_name);
}

void save_pref_file(int& flag, std::string& message, std::string_view mode) {
  // Set before the work starts, so an early return reports failure by itself. The message is left
  // as it was on success: a caller has to look at the flag first.
  flag = 1;
  const std::string path = pref_file_path(mode);
  if (crystlib::units::write_file_replacing(path, settings_lines()) != 0) {
    message = "Unable to write setting file";
    return;
  }
  flag = 0;
}

// The file is taken into memory whole, then its records are matched with layout() one by one.
// Values go straight through the table's pointers into the preferences, with no copy to fall back
// on. Records after the table's last line are ignored.
void open_pref_file(std::string_view path, int& flag, std::string& message) {
  flag = 1;
  std::ifstream in(crystlib::units::native_path(rtrim(path)));
  if (!in) {
    message = "Unable to read setting file";
    return;
  }
  std::vector<std::string> records;
  for (std::string r; std::getline(in, r);) {
    if (!r.empty() && r.back() == '\r') r.pop_back();
    records.push_back(std::move(r));
  }
  // Each line is checked as it is read: the first that is missing or does
  // not read ends the read with its group's message.
  const std::vector<settings_line> lines = layout();
  for (size_t k = 0; k < lines.size(); ++k) {
    const settings_line& line = lines[k];
    // A file that is too short fails at its first missing line. With 20 records and 12 styles the
    // loop stops at k = 20, one of the style lines, and reports the profiles data.
    bool ok = k < records.size();
    if (ok && !line.fields.empty()) {
      std::vector<ff::in_item> items;
      for (const field_ref& f : line.fields) {
        if (auto* i = std::get_if<int*>(&f)) items.emplace_back(**i);
        else if (auto* b = std::get_if<bool*>(&f)) items.emplace_back(**b);
        else {
          const text_ref& t = std::get<text_ref>(f);
          items.push_back(ff::in_item::text(*t.s, t.len > 0 ? t.len : 512));
        }
      }
      ok = static_cast<bool>(ff::read(records[k], line.format, std::span<const ff::in_item>(items)));
      // A text ending in carriage returns (a line end of another system left
      // in the file, or a text cut just after one) keeps none of them: the
      // writer could not write them back, as a carriage return at the end of
      // a line is read as part of the line end.
      for (const field_ref& f : line.fields)
        if (const text_ref* t = std::get_if<text_ref>(&f)) {
          std::string& s = *t->s;
          while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.pop_back();
        }
    }
    if (!ok) {
      message = group_messages[line.group];
      return;
    }
  }
  flag = 0;
}


// ---- Recent-files list ----

inline constexpr int recent_commands[5] = {40038, 40067, 40068, 40069, 40070};

namespace {

// The recent-files list: five full paths ("-" an empty entry) kept in
// recent_files and saved as recent_list_name in the configuration directory.
std::string menulistfile_path() {
  return platform::os::config_directory("TESSIVAL") + "/" + crystlib::rtrim(tqn_param_global::recent_list_name);
}

}  // namespace

void load_menulistfile() {
  std::ifstream in(menulistfile_path());
  if (!in) return;
  std::string l;
  // The count is tested before getline, so a sixth line is not read. A shorter file leaves the
  // remaining entries as they were.
  for (int k = 0; k < 5 && std::getline(in, l); ++k) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    tqn_param_global::recent_files[static_cast<size_t>(k)] = crystlib::rtrim(l);
  }
}

void save_menulistfile() {
  std::vector<std::string> lines;
  for (const std::string& e : tqn_param_global::recent_files) lines.push_back(crystlib::rtrim(e));
  (void)crystlib::units::write_file_replacing(menulistfile_path(), lines);
}

// Works on the list in memory; the menu and the file follow when menulistfileupdate and
// save_menulistfile are called. From a b c d e, adding f gives f a b c d, while adding c gives c b
// a d e. Paths are compared with trailing blanks removed and with case kept, so two spellings of
// one file take two entries.
void menulistfileadd(std::string_view path_in) {
  auto& r = tqn_param_global::recent_files;
  const std::string path = crystlib::rtrim(path_in);
  int k = 0;
  for (int j = 1; j <= 5; ++j)
    if (crystlib::rtrim(r[static_cast<size_t>(j - 1)]) == path) k = j;
  if (k == 0) {
    // Runs from the bottom up, so an entry is copied down before its place is overwritten; the
    // other direction would fill the list with the first path.
    for (int j = 4; j >= 1; --j) r[static_cast<size_t>(j)] = r[static_cast<size_t>(j - 1)];
    r[0] = path;
  } else if (k > 1) {
    // The old first entry moves before it is overwritten. A path already at the head (k = 1)
    // passes by both branches and the list stays as it is.
    r[static_cast<size_t>(k - 1)] = r[0];
    r[0] = path;
  }
}

// Label k and command recent_commands[k - 1] belong together: file_menu_command looks the command
// up in the same array, so the number shown in the menu and the file opened agree.
void menulistfileupdate() {
  for (int k = 1; k <= 5; ++k) {
    const std::string& e = tqn_param_global::recent_files[static_cast<size_t>(k - 1)];
    const int cmd = recent_commands[k - 1];
    if (crystlib::rtrim(e) == "-") {
      winteracter::wmenustring(cmd, std::to_string(k) + ". <Empty>");
      winteracter::wmenusetstate(cmd, 0);
    } else {
      winteracter::wmenustring(cmd, std::to_string(k) + ". " + e);
      winteracter::wmenusetstate(cmd, 1);
    }
  }
}

// ---- Profile files ----

namespace {

// The one name of a file dialog's result: a NUL as its last character but
// one is cut off with that character; a NUL left anywhere else means several
// files were selected, which is refused with a message.
bool single_name(std::string_view name_in, std::string& name) {
  name = crystlib::rtrim(name_in);
  const size_t n = name.size();
  // The first NUL decides. The seven characters a.prf, NUL and one more have it at 5 = n - 2 and
  // are cut to a.prf; with two names the first NUL lies earlier, nothing is cut and the second
  // test refuses.
  const size_t nul = name.find('\0');
  if (nul != std::string::npos && n >= 2 && nul == n - 2) name = name.substr(0, n - 2);
  if (name.find('\0') != std::string::npos) {
    crystlib::io_messages::error_message("Trying to select more than one file!");
    return false;
  }
  return true;
}

}  // namespace

void open_prf_file(std::string_view name_in) {
  namespace pg = tqn_param_global;
  std::string name;
  if (!single_name(name_in, name)) return;
  if (pg::NumProfiles >= pg::max_profiles) {
    crystlib::io_messages::error_message(tqn_oper_profiles::max_profiles_message);
    return;
  }
  // The slot is taken first, because the reader writes straight into it. From here each way out
  // that does not keep the slot has to lower the count again.
  const int k = ++pg::NumProfiles;
  int flag = 1;
  std::string message;
  tqn_format_files::read_format_prf(name, pg::ProfileBas(k), pg::ProfileAdd(k), flag, message);
  if (flag != 0) {
    crystlib::io_messages::error_message(message);
    --pg::NumProfiles;
    return;
  }
  crystlib::diffraction_patterns_mod::purge_diffraction_pattern(pg::ProfileBas(k), "PRF");
  flag = 1;
  tqn_xspace::check_xspace(pg::ProfileBas(k), pg::ProfileAdd(k), flag, message);
  if (flag != 0) {
    crystlib::io_messages::error_message(crystlib::rtrim(message));
    --pg::NumProfiles;
    return;
  }
  // The new profile sits in the last slot k. The bound prf_slot < k makes sure that the question
  // is about an older slot and that no slot is copied onto itself.
  if (pg::prf_loaded != 0 && pg::prf_slot >= 1 && pg::prf_slot < k) {
    const std::string shown = crystlib::rtrim(pg::ProfileAdd(pg::prf_slot).filename);
    const std::string question = "The main window contain a PRF profile:\r\r" + shown +
                                 "\r\rDo you want overwrite this profile?";
    if (winteracter::wmessagebox(4, question, "Warning") == 1) {
      // Both records are copied: the pattern and its companion share a slot number, and one
      // without the other would show the old file's name over the new points.
      tqn_oper_profiles::copy_typebas(pg::ProfileBas(k), pg::ProfileBas(pg::prf_slot));
      tqn_oper_profiles::copy_typeadd(pg::ProfileAdd(k), pg::ProfileAdd(pg::prf_slot));
    }
    // Done for either answer. After a yes the data lives on in prf_slot; after a no it is dropped
    // with the slot.
    --pg::NumProfiles;
  }
  menulistfileadd(name);
  menulistfileupdate();
  pg::prf_loaded = 1;
}


// ---- Pattern, raw-data and buffer files ----

namespace {

namespace dp = crystlib::diffraction_patterns_mod;
namespace wi = winteracter;
namespace im = crystlib::io_messages;
constexpr char CR = '\r';

// The twelve formats of dialog 104: mode keyword, button label. The
// instrument buttons take the first keyword of their code in the library's
// keyword table and its label.
struct format_row {
  std::string keyword, label;
};

// The position in this list is what the dialog and the loaders exchange: row 8, SOCABIM, is button
// 1009 and format 8. Another order changes what a button means, and the rows have to fit the
// button range 1002 to 1013 that the header gives. The list is built once, on the first call.
const std::vector<format_row>& formats() {
  static const std::vector<format_row> rows = [] {
    const auto inst = [](int code, const char* prefix) {
      for (const dp::instrument_keyword& k : dp::instrument_keywords)
        if (k.code == code)
          return format_row{k.keyword, std::string(prefix) + k.label + " (Inst. " + std::to_string(code) + ")"};
      return format_row{};
    };
    return std::vector<format_row>{{"FreeFormat", "Free Format (Inst. 0)"},
                                   inst(3, ""),
                                   inst(4, ""),
                                   inst(5, ""),
                                   inst(6, ""),
                                   inst(1, "Old: "),
                                   inst(8, ""),
                                   {"SOCABIM", "SOCABIM (Inst. 9)"},
                                   {"XYSIGMA", "XYSIGMA (Inst. 10)"},
                                   {"GSAS", "GSAS"},
                                   {"PANALYTICAL", "PANALYTICAL"},
                                   {"TIMEVARIABLE", "Variable Time (Inst. 11)"}};
  }();
  return rows;
}

// Dialog 104: the position k of the chosen format button; false on Cancel.
bool choose_format(int& k) {
  wi::wdialogload(dlg_data_format);
  wi::wdialogshow(wi::CurrentPos, wi::CurrentPos, 0, wi::Modal);
  const int exit = wi::winfodialog(wi::ExitButton);
  // Zero is outside the range tested below, so a cancelled dialog, or one without a chosen button,
  // does not pass. The button has to be read before the dialog is unloaded.
  k = 0;
  if (exit == wi::IDOK) wi::wdialoggetradiobutton(ctl_first_format, k);
  wi::wdialogunload(dlg_data_format);
  return exit == wi::IDOK && k >= 1 && k <= static_cast<int>(formats().size());
}

// Both slashes count on any system, so a path written on Windows also splits on a Unix-like one; a
// backslash inside a Unix file name splits it as well.
bool is_sep(char c) { return c == '/' || c == '\\' || (!pg::dir_sep.empty() && c == pg::dir_sep[0]); }

// Directory and name of a path split at its last separator; no separator, or
// one as the first character, gives a blank directory.
void split_path(std::string_view path, std::string& dir, std::string& name) {
  size_t cut = std::string_view::npos;
  for (size_t i = path.size(); i-- > 0;)
    if (is_sep(path[i])) {
      cut = i;
      break;
    }
  if (cut == std::string_view::npos || cut == 0) {
    dir.clear();
    name = rtrim(cut == 0 ? path.substr(1) : path);
  } else {
    dir = rtrim(path.substr(0, cut));
    name = rtrim(path.substr(cut + 1));
  }
}

std::string join_path(const std::string& dir, const std::string& name) {
  return dir.empty() ? name : dir + pg::dir_sep + name;
}

void refuse_file(const std::string& name, const std::string& reason) {
  im::error_message("ERROR Opening file: " + name + CR + reason);
}

// Reads one pattern file into the next slot and checks it: the slot stays in
// use (true) or is given back with the reason shown. dir and name are what
// the slot's companion record keeps.
bool load_pattern(const std::string& path, const std::string& dir, const std::string& name, int format) {
  const int n = ++pg::NumProfiles;
  typebas& b = pg::ProfileBas(n);
  // A slot given back keeps its old contents, since a refusal lowers just the count; the blank
  // record keeps them out of the new pattern.
  b = typebas{};
  const std::string& keyword = formats()[static_cast<size_t>(format - 1)].keyword;
  dp::init_err_diffpatt();
  dp::read_pattern_one(path, b, keyword);
  std::string reason;
  // The first fault found gives the reason. The range test is written as "not less than", so
  // limits that are not numbers are refused too.
  if (dp::err_diffpatt) reason = rtrim(dp::err_diffpatt_mess);
  else if (!(b.xmin < b.xmax)) reason = "xmin value >= xmax value";
  else if (b.npts < 1) reason = "npts<1";
  if (reason.empty()) {
    // Arrays fitted to npts first, so that x(npts) is always there.
    if (b.npts != static_cast<int>(b.x.size())) tqn_oper_profiles::resize_typebas(b);
    // Reached with npts at least 1, so there is a first point to look at. A pattern of one point
    // compares with itself and is refused.
    if (!(b.x(1) < b.x(b.npts))) reason = "x(1)>=x(npts)";
  }
  if (!reason.empty()) {
    refuse_file(name, reason);
    --pg::NumProfiles;
    return false;
  }
  // A file read whole whose heading may have taken in points says so.
  if (!dp::warn_diffpatt_mess.empty()) im::warning_message(dp::warn_diffpatt_mess);
  dp::purge_diffraction_pattern(b, "DATA");
  typeadd& a = pg::ProfileAdd(n);
  tqn_oper_profiles::flush_typeadd(a);
  a.filename = name;
  a.directory = dir;
  a.source_kind = "DATA";
  a.format_name = keyword;
  a.ReflCode.allocate(0);
  a.ReflNPhase.allocate(0);
  a.ReflXpos.allocate(0);
  a.ReflIndiceText.allocate(0);
  int flag = 1;
  std::string message;
  tqn_xspace::check_xspace(b, a, flag, message);
  if (flag != 0) {
    im::error_message(rtrim(message));
    --pg::NumProfiles;
    return false;
  }
  return true;
}

}  // namespace

std::string_view format_keyword(int k) { return formats().at(static_cast<size_t>(k - 1)).keyword; }

std::vector<platform::kit::form> io_dialogs() {
  platform::kit::form d;
  d.id = dlg_data_format;
  d.title = "Format of the data file";
  d.fields.push_back(wi::field(1001, wi::GroupBox, "Format of data file:"));
  // The numbers run on from 1002 in the order of formats(), which is how choose_format turns a
  // button into a row.
  int id = ctl_first_format;
  for (const format_row& r : formats()) d.fields.push_back(wi::field(id++, wi::RadioButton, r.label));
  d.fields[1].ivalue = 1;
  d.fields.push_back(wi::field(wi::IDOK, wi::PushButton, "OK"));
  d.fields.push_back(wi::field(wi::IDCANCEL, wi::PushButton, "Cancel"));
  return {d};
}

namespace {

// The names of a file dialog's selection, whole: a directory followed by
// NUL-separated names, or one full path. Returns the directory and the names
// in the order they were selected.
void split_selection(std::string_view selection, std::string& directory, std::vector<std::string>& names) {
  std::string s = rtrim(selection);
  while (!s.empty() && s.back() == '\0') {
    s.pop_back();
    s = rtrim(s);
  }
  names.clear();
  directory.clear();
  const size_t nul = s.find('\0');
  if (nul == std::string::npos) {
    std::string name;
    split_path(s, directory, name);
    if (!name.empty()) names.push_back(name);
    return;
  }
  directory = rtrim(std::string_view(s).substr(0, nul));
  // For /d, NUL, a.dat, NUL, b.dat the directory is /d and the names are a.dat and b.dat. At the
  // last name j becomes the length, i passes it and the loop ends. Two NULs in a row give an empty
  // name, which is left out.
  for (size_t i = nul + 1; i <= s.size();) {
    size_t j = s.find('\0', i);
    if (j == std::string::npos) j = s.size();
    const std::string name = rtrim(std::string_view(s).substr(i, j - i));
    if (!name.empty()) names.push_back(name);
    i = j + 1;
  }
}

}  // namespace

void open_data_file(std::string_view name_in) {
  const bool was_empty = pg::NumProfiles == 0;
  std::string list = rtrim(name_in);
  if (list.empty() && !wi::wselectfile("Input Data File (*.dat)|*.dat|", list, "Select data files to open")) return;
  int format = 0;
  if (!choose_format(format)) return;
  std::string dir;
  std::vector<std::string> names;
  split_selection(list, dir, names);
  // From the last selected name to the first.
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (pg::NumProfiles + 1 > pg::max_profiles) {
      im::error_message(tqn_oper_profiles::max_profiles_message);
      break;
    }
    const std::string path = join_path(dir, *it);
    if (load_pattern(path, dir, *it, format)) {
      menulistfileadd(path);
      menulistfileupdate();
    }
  }
  // Three files into an empty store with one refused leave 2 profiles and true; two files added to
  // one profile give false. A cancelled dialog above leaves the old value.
  uniform_profiles = pg::NumProfiles > 1 && was_empty;
}

void open_rawdata_file(std::string_view name_in) {
  std::string name;
  if (!single_name(name_in, name)) return;
  // The count before the file is the point to go back to. With c = 2 and three detectors the slots
  // are 3 to 5; a detector refused at 4 sets the count back to 2.
  const int c = pg::NumProfiles;
  int ndet = 0;
  bool err = true;
  std::string message;
  tqn_format_files::read_format_rawdata_instr(name, ndet, pg::NumProfiles, err, message);
  if (err) {
    im::error_message(rtrim(message));
    pg::NumProfiles = c;
    return;
  }
  for (int k = c + 1; k <= pg::NumProfiles; ++k) {
    int flag = 1;
    std::string msg;
    tqn_xspace::check_xspace(pg::ProfileBas(k), pg::ProfileAdd(k), flag, msg);
    if (flag != 0) {
      im::error_message(rtrim(msg));
      pg::NumProfiles = c;
      return;
    }
  }
}

void save_buf_file() {
  std::string name;
  if (!wi::wselectfile("Buffer Data File (*.buf)|*.buf|", name, "Save Buffer Data File", true)) return;
  name = rtrim(name);
  std::error_code ec;
  if (std::filesystem::exists(crystlib::units::native_path(name), ec) &&
      wi::wmessagebox(4, std::string("The file exist,") + CR + "Do you want overwrite it?", "Over Write BUF file?") != 1)
    return;
  std::vector<std::string> lines;
  for (int k = 1; k <= pg::NumProfiles; ++k) {
    const typeadd& a = pg::ProfileAdd(k);
    // Sums, averages, differences and smoothed copies carry other kinds, and a placeholder instead
    // of a file name, so they do not get into the list.
    if (rtrim(a.source_kind) == "DATA") lines.push_back(rtrim(a.directory) + pg::dir_sep + rtrim(a.filename));
  }
  if (crystlib::units::write_file_replacing(name, lines) != 0) im::error_message("Unable to write buffer file!");
}

void open_buf_file(std::string_view name_in) {
  std::string name = rtrim(name_in);
  if (name.empty() && !wi::wselectfile("Buffer Data File (*.buf)|*.buf|", name, "Load Buffer Data File")) return;
  name = rtrim(name);
  std::error_code ec;
  if (!std::filesystem::exists(crystlib::units::native_path(name), ec) &&
      wi::wmessagebox(1, "File not exist...", "File not exist") != 1)
    return;
  menulistfileadd(name);
  menulistfileupdate();
  int format = 0;
  if (!choose_format(format)) return;
  std::string buf_dir, buf_name;
  split_path(name, buf_dir, buf_name);
  std::ifstream in(crystlib::units::native_path(name), std::ios::binary);
  if (!in) {
    im::error_message("Unable to read buffer file");
    return;
  }
  const bool was_empty = pg::NumProfiles == 0;
  bool first = true;
  // The step of the loop sets first to false, so the byte-order mark is looked for on the first
  // line alone; left in, it would become part of the first path.
  for (std::string line; std::getline(in, line); first = false) {
    if (first) crystlib::units::drop_utf8_bom(line);  // an editor's byte-order mark
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (rtrim(line).empty()) break;
    if (pg::NumProfiles + 1 > pg::max_profiles) {
      im::error_message(tqn_oper_profiles::max_profiles_message);
      return;
    }
    std::string dir, file;
    split_path(line, dir, file);
    // For the line x.dat in /d/list.buf the path read is /d/x.dat; a line with a folder is used as
    // it stands. The result is not needed: a refused pattern has shown its message and the next
    // line follows.
    load_pattern(dir.empty() ? join_path(buf_dir, file) : rtrim(line), dir, file, format);
  }
  uniform_profiles = pg::NumProfiles > 1 && was_empty;
}

void menuitemfileopen(std::string_view path_in) {
  // A copy is needed: the argument can be a view of an entry of recent_files, and menulistfileadd
  // moves those entries while the path is still in use.
  const std::string path = rtrim(path_in);
  if (path.empty()) {
    im::error_message("Bad name: len_trim=0");
    return;
  }
  // The extension is that of the file's own name: a dot in a folder's name
  // is not one.
  const size_t name_start = path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1;
  // In /a.b/data the last dot is at 2 and the name starts at 5, so the path counts as having no
  // extension.
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < name_start) {
    im::error_message("Bad name: without extension");
    return;
  }
  // The dot is part of the extension. It matches in lower or upper case throughout; a mixed one
  // such as .Dat is unknown.
  const std::string ext = path.substr(dot);
  if (ext == ".buf" || ext == ".BUF") open_buf_file(path);
  else if (ext == ".dat" || ext == ".DAT") open_data_file(path);
  else if (ext == ".prf" || ext == ".PRF") open_prf_file(path);
  else im::error_message("Unknown file extension");
}

bool file_menu_command(int command) {
  std::string name;
  switch (command) {
    // A blank name makes the loader open its own file dialog. The PRF and raw-data loaders have
    // none, so their dialogs are opened in the cases below, and cancelling one still counts as
    // handled.
    case 40014: open_data_file(""); return true;
    case 40015: open_buf_file(""); return true;
    case 40009: save_buf_file(); return true;
    case 40016:
      if (wi::wselectfile("Input PRF File (*.prf)|*.prf|", name, "Select PRF files to open")) open_prf_file(name);
      return true;
    case 40157:
      if (wi::wselectfile("Raw Data File (*.*)|*.*|", name, "Select RawData file to open")) open_rawdata_file(name);
      return true;
    default: break;
  }
  for (int k = 0; k < 5; ++k)
    if (recent_commands[k] == command) {
      menuitemfileopen(pg::recent_files[static_cast<size_t>(k)]);
      return true;
    }
  return false;
}

}  // namespace tarquilgl::tqn_io_files
