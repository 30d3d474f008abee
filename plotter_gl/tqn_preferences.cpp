// The preferences dialog's model: see tqn_preferences.h.
#include "plotter_gl/tqn_preferences.h"

#include <algorithm>
#include <filesystem>

#include "plotter_gl/tqn_initialize.h"
#include "plotter_gl/tqn_io_files.h"

namespace tarquilgl::tqn_preferences {

namespace pg = tarquilgl::tqn_param_global;

namespace {

// Holds the editing rules of the preferences without touching a window. open_session makes two
// copies of the record, the setters change the working copy and keep dependent colours in step,
// and apply merges both copies back into the record. Colour and style edits reach the record only
// through apply, while the two environment flags are written at once. load_local works on the
// global record instead, so a session opened earlier does not show what it read and has to be
// opened again. Colours are packed into one integer with red in the lowest byte.
constexpr int rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// The program paths: they name programs the plotter starts later, so a local
// file never changes them.
struct program_paths {
  // paths_of fills this by position, so the order here and in its braces must agree. All members
  // are strings, so a swapped pair would still compile.
  std::string suite_dir, text_editor, web_browser, pdf_reader, cif_viewer, ps_viewer;
  bool operator==(const program_paths&) const = default;
};
program_paths paths_of(const preferences_type& p) {
  return {p.suite_dir, p.text_editor, p.web_browser, p.pdf_reader, p.cif_viewer, p.ps_viewer};
}
// Must write the same members that paths_of reads. A path added to only one of the two would
// escape the protection in load_local.
void put_paths(const program_paths& q, preferences_type& p) {
  p.suite_dir = q.suite_dir;
  p.text_editor = q.text_editor;
  p.web_browser = q.web_browser;
  p.pdf_reader = q.pdf_reader;
  p.cif_viewer = q.cif_viewer;
  p.ps_viewer = q.ps_viewer;
}

}  // namespace

pref_session open_session(preferences_type& prefs) {
  // Clamped in the record before the copies are made, so both copies start with the value in
  // range.
  prefs.contour_granularity = std::clamp(prefs.contour_granularity, 3, 50);
  pref_session s{prefs, prefs};
  // Clamp first, then integer division: 18 gives 16, 3 gives 4 and 25 gives 20. The result divided
  // by 4 is therefore a list position from 1 to 5.
  s.working.contour_levels = std::clamp(s.working.contour_levels, 4, 20) / 4 * 4;
  // A stored row can carry the match flag beside a different marker colour; this restores the rule
  // that a matched marker has its line's colour.
  for (auto& r : s.working.profile_style)
    if (r.match_colour) r.marker_colour = r.line_colour;
  return s;
}

void apply(const pref_session& s, preferences_type& prefs) {
  const preferences_type& w = s.working;
  // Starting from the controls means that a member not named below comes from them. A new member
  // edited in the working copy needs its own line here, or "Apply" would drop the edit.
  preferences_type p = s.controls;
  // Profiles Data: marker types and sizes from the controls, the rest of each
  // row from the working copy.
  for (size_t i = 0; i < p.profile_style.size(); ++i) {
    auto& r = p.profile_style[i];
    const auto& wr = w.profile_style[i];
    r.line_colour = wr.line_colour;
    r.line_style = wr.line_style;
    r.line_pitch = wr.line_pitch;
    r.marker_colour = wr.marker_colour;
    r.match_colour = wr.match_colour;
  }
  // Graphic 2D colours.
  p.frame_background = w.frame_background;
  p.frame_foreground = w.frame_foreground;
  p.title_colour = w.title_colour;
  p.xlabel_colour = w.xlabel_colour;
  p.ylabel_colour = w.ylabel_colour;
  p.xscale_colour = w.xscale_colour;
  p.yscale_colour = w.yscale_colour;
  // Profile PRF.
  p.ycalc_colour = w.ycalc_colour;
  p.ydiff_colour = w.ydiff_colour;
  p.refl_colour = w.refl_colour;
  p.ycalc_line_style = w.ycalc_line_style;
  p.ydiff_line_style = w.ydiff_line_style;
  p.ycalc_pitch = w.ycalc_pitch;
  p.ydiff_pitch = w.ydiff_pitch;
  p.refl_pitch = w.refl_pitch;
  p.refl_live_mode = w.refl_live_mode;
  p.exclreg_colour = w.exclreg_colour;
  // Quick view, 3D, contour, surface.
  p.qv_background = w.qv_background;
  p.qv_foreground = w.qv_foreground;
  p.graph3d_background = w.graph3d_background;
  p.contour_background = w.contour_background;
  p.contour_foreground = w.contour_foreground;
  p.contour_zmin_colour = w.contour_zmin_colour;
  p.contour_zmax_colour = w.contour_zmax_colour;
  p.contour_type = w.contour_type;
  p.contour_levels = w.contour_levels;
  p.contour_level_colour = w.contour_level_colour;
  p.surf_background = w.surf_background;
  p.surf_lattice = w.surf_lattice;
  p.surf_zmin_colour = w.surf_zmin_colour;
  p.surf_zmax_colour = w.surf_zmax_colour;
  p.surf_type = w.surf_type;
  // The check boxes of the environment took effect at once.
  p.always_save_context = prefs.always_save_context;
  p.use_internal_editor = prefs.use_internal_editor;
  // Replaced in one step at the end, because prefs is still read for the two check boxes just
  // above.
  prefs = p;
}

// All three copies are written, so that neither "Apply" nor refilling the pages brings the old
// value back.
void set_always_save_context(pref_session& s, preferences_type& prefs, bool on) {
  prefs.always_save_context = s.controls.always_save_context = s.working.always_save_context = on;
}
void set_use_internal_editor(pref_session& s, preferences_type& prefs, bool on) {
  prefs.use_internal_editor = s.controls.use_internal_editor = s.working.use_internal_editor = on;
}

// The tests run in order of precedence: an open quick view wins over the plot mode. The mode is
// compared whole, so it must come without trailing blanks; an unknown one ends on the environment
// page.
int opening_page(std::string_view mode, bool prf_loaded, bool quickview_open) {
  if (quickview_open) return page_quickview;
  if (mode == "none") return page_environment;
  if (mode == "single" || mode == "multi") return prf_loaded ? page_prf : page_graphic2d;
  if (mode == "graph2dcontour") return page_contour;
  if (mode == "graph3d") return page_graphic3d;
  if (mode == "graph3dsurf") return page_graphic3dsurf;
  return page_environment;
}

bool profile_pages_usable(std::string_view mode) {
  return mode != "graph2dcontour" && mode != "graph3d" && mode != "graph3dsurf";
}

// Levels 1 to 4 are usable whatever the granularity, since 4 is the smallest one; with granularity
// 8, level 8 is usable and level 9 is not.
bool level_usable(int level, int granularity) { return level >= 1 && level <= 20 && (level <= 4 || level <= granularity); }

int level_swatch(const pref_session& s, int level) {
  // The test also guards the index below: level 0 or 21 returns grey before the array is read. A
  // level above the granularity keeps its stored colour, which shows again once the granularity is
  // raised.
  if (!level_usable(level, s.working.contour_levels)) return grey_level_colour;
  return s.working.contour_level_colour[static_cast<size_t>(level - 1)];
}

// Position 3 gives 12; position 0, as from an empty choice, counts as 1 and gives 4.
void set_granularity(pref_session& s, int position) { s.working.contour_levels = 4 * std::clamp(position, 1, 5); }

std::vector<int> palette_a(int g) {
  static const std::vector<int> p8 = {rgb(255, 255, 192), rgb(255, 255, 0), rgb(192, 255, 0), rgb(0, 255, 0),
                                      rgb(0, 128, 128),   rgb(0, 0, 255),   rgb(128, 0, 128), rgb(255, 0, 0)};
  static const std::vector<int> p12 = {rgb(255, 255, 255), rgb(255, 255, 162), rgb(255, 255, 0), rgb(212, 255, 0),
                                       rgb(150, 255, 0),   rgb(0, 255, 0),     rgb(0, 192, 64),  rgb(0, 128, 128),
                                       rgb(0, 0, 255),     rgb(64, 0, 192),    rgb(128, 0, 128), rgb(255, 0, 0)};
  static const std::vector<int> tail16 = {rgb(200, 193, 255), rgb(0, 169, 255), rgb(0, 0, 255),   rgb(100, 0, 115),
                                          rgb(170, 0, 153),   rgb(255, 0, 137), rgb(100, 0, 115), rgb(255, 0, 0)};
  static const std::vector<int> tail20 = {rgb(170, 0, 153), rgb(255, 0, 137), rgb(100, 0, 115), rgb(255, 0, 0)};
  switch (g) {
    case 4: return {rgb(255, 255, 0), rgb(0, 255, 0), rgb(0, 0, 255), rgb(255, 0, 0)};
    case 8: return p8;
    case 12: return p12;
    case 16:
    case 20: {
      // Both large palettes begin with the first eight colours of the one for 12: 8 + 8 makes 16,
      // and four more make 20.
      std::vector<int> v(p12.begin(), p12.begin() + 8);
      v.insert(v.end(), tail16.begin(), tail16.end());
      if (g == 20) v.insert(v.end(), tail20.begin(), tail20.end());
      return v;
    }
    default: return {};
  }
}

void distrcolorpalettea(pref_session& s, int g) {
  // An unsupported g yields an empty palette, so nothing is copied. Colours above g stay as they
  // were.
  const std::vector<int> v = palette_a(g);
  std::copy(v.begin(), v.end(), s.working.contour_level_colour.begin());
}

// Rows count from 1. Switching the match off leaves the marker with its present colour until
// another is chosen.
void set_match(pref_session& s, int row, bool on) {
  if (row < 1 || row > 12) return;
  auto& r = s.working.profile_style[static_cast<size_t>(row - 1)];
  r.match_colour = on;
  if (on) r.marker_colour = r.line_colour;
}

void set_line_colour(pref_session& s, int row, int colour) {
  if (row < 1 || row > 12) return;
  auto& r = s.working.profile_style[static_cast<size_t>(row - 1)];
  r.line_colour = colour;
  if (r.match_colour) r.marker_colour = colour;
}

void same_line_colour(pref_session& s, int colour) {
  // Goes through set_line_colour so that the markers of matched rows follow.
  for (int row = 1; row <= 12; ++row) set_line_colour(s, row, colour);
}

void same_marker_colour(pref_session& s, int colour) {
  for (auto& r : s.working.profile_style)
    if (!r.match_colour) r.marker_colour = colour;
}

void set_frame_foreground(pref_session& s, int colour) {
  s.working.frame_foreground = colour;
  // The flag comes from the controls' copy, not the working one, so a caller must bring it up to
  // date before this call.
  if (s.controls.exclreg_match_colour) s.working.exclreg_colour = colour;
}

bool prf_line_lists_usable(std::string_view file_kind) {
  std::string_view k = file_kind;
  while (!k.empty() && k.back() == ' ') k.remove_suffix(1);
  return k != "MONO";
}

void load_local(std::string_view path, int& err, std::string& msg, std::string& info) {
  err = 1;
  msg.clear();
  info.clear();
  std::error_code ec;
  // The form with an error code returns false for a path that cannot be examined, where the other
  // form would throw.
  if (!std::filesystem::is_regular_file(std::filesystem::path(std::string(path)), ec)) {
    msg = "ERROR: Local preferences file not found";
    return;
  }
  // Taken before the read, which overwrites the global record.
  const program_paths kept = paths_of(pg::preferences);
  int flag = 1;
  std::string m;
  tqn_io_files::open_pref_file(path, flag, m);
  if (flag != 0) {
    msg = "ERROR: Reading local preferences file.\r" + m + "\rThe preferences default will be restore";
    tqn_initialize::preferences_default();
  } else {
    err = 0;
  }
  if (paths_of(pg::preferences) != kept)
    info = "The local preferences file names other program paths: the current ones are kept";
  // Runs after success and failure alike, because setting the defaults can replace the paths too.
  // The comparison above has to come first, as no difference is left afterwards.
  put_paths(kept, pg::preferences);
}

}  // namespace tarquilgl::tqn_preferences
