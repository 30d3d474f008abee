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
#include "platform/winteracter/winteracter.h"

namespace tarquilgl::tqn_io_files {

namespace pg = tqn_param_global;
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

std::vector<settings_line> layout() {
  pg::preferences_type& p = pg::preferences;
  auto title = [](const char* t, int group) { return settings_line{"(a)", group, t, {}}; };
  auto text = [](std::string& s, int len, int group) { return settings_line{"(a)", group, {}, {text_ref{&s, len}}}; };
  std::vector<settings_line> l;
  l.push_back(title("<<<<< Preferences setting file >>>>>", 0));
  l.push_back(settings_line{"(a)", 1, identity_line(), {}});
  l.push_back(title("<-- Environment Preferences -->", 2));
  l.push_back({"(l3,l3)", 3, {}, {&p.always_save_context, &p.use_internal_editor}});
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
  l.push_back({"(i10,4l3)", 8, {}, {&p.exclreg_colour, &p.exclreg_show, &p.exclreg_ignore_sides,
                                    &p.exclreg_match_colour, &p.hide_negative}});
  l.push_back(title("<-- Graph 2D Contour Preferences -->", 9));
  l.push_back(text(p.contour_title, 50, 9));
  l.push_back({"(4i10)", 9, {}, {&p.contour_background, &p.contour_foreground, &p.contour_zmin_colour,
                                 &p.contour_zmax_colour}});
  l.push_back({"(3i10)", 9, {}, {&p.contour_type, &p.contour_levels, &p.contour_granularity}});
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

std::string pref_file_path(std::string_view mode) {
  std::string dir;
  if (mode == "local") {
    pg::current_dir = winteracter::iosdirname();
    dir = rtrim(pg::current_dir);
  } else {
    dir = rtrim(pg::preferences.suite_dir);
    if (dir.empty()) dir = platform::os::config_directory("TARQUIL");
  }
  return dir + pg::dir_sep + rtrim(pg::settings_file_name);
}

void save_pref_file(int& flag, std::string& message, std::string_view mode) {
  flag = 1;
  const std::string path = pref_file_path(mode);
  if (crystlib::units::write_file_replacing(path, settings_lines()) != 0) {
    message = "Unable to write setting file";
    return;
  }
  flag = 0;
}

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

std::string menulistfile_path() {
  return platform::os::config_directory("TARQUIL") + "/" + crystlib::rtrim(tqn_param_global::recent_list_name);
}

void load_menulistfile() {
  std::ifstream in(menulistfile_path());
  if (!in) return;
  std::string l;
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

void menulistfileadd(std::string_view path_in) {
  auto& r = tqn_param_global::recent_files;
  const std::string path = crystlib::rtrim(path_in);
  int k = 0;
  for (int j = 1; j <= 5; ++j)
    if (crystlib::rtrim(r[static_cast<size_t>(j - 1)]) == path) k = j;
  if (k == 0) {
    for (int j = 4; j >= 1; --j) r[static_cast<size_t>(j)] = r[static_cast<size_t>(j - 1)];
    r[0] = path;
  } else if (k > 1) {
    r[static_cast<size_t>(k - 1)] = r[0];
    r[0] = path;
  }
}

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

void open_prf_file(std::string_view name_in) {
  namespace pg = tqn_param_global;
  std::string name = crystlib::rtrim(name_in);
  const size_t n = name.size();
  const size_t nul = name.find('\0');
  if (nul != std::string::npos && n >= 2 && nul == n - 2) name = name.substr(0, n - 2);
  if (name.find('\0') != std::string::npos) {
    crystlib::io_messages::error_message("Trying to select more than one file!");
    return;
  }
  if (pg::NumProfiles >= pg::max_profiles) {
    crystlib::io_messages::error_message("The maximum number of profiles has been attained!");
    return;
  }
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
  if (pg::prf_loaded != 0 && pg::prf_slot >= 1 && pg::prf_slot < k) {
    const std::string shown = crystlib::rtrim(pg::ProfileAdd(pg::prf_slot).filename);
    const std::string question = "The main window contain a PRF profile:\r\r" + shown +
                                 "\r\rDo you want overwrite this profile?";
    if (winteracter::wmessagebox(4, question, "Warning") == 1) {
      tqn_oper_profiles::copy_typebas(pg::ProfileBas(k), pg::ProfileBas(pg::prf_slot));
      tqn_oper_profiles::copy_typeadd(pg::ProfileAdd(k), pg::ProfileAdd(pg::prf_slot));
    }
    --pg::NumProfiles;
  }
  menulistfileadd(name);
  menulistfileupdate();
  pg::prf_loaded = 1;
}

}  // namespace tarquilgl::tqn_io_files
