// Module tqn_preferences: the model of the preferences dialog, free of any
// window. A session holds the working copy the dialog edits (colours, line
// styles, pitches, match flags, reflection live mode, the contour and
// surface types and the contour granularity), beside the values its other
// controls show; "Apply" takes each group from where the dialog keeps it,
// "Exit" drops both. The record's name for the contour's "# Levels" (3 to 50)
// is contour_granularity and for its granularity (4 to 20, a multiple of 4)
// contour_levels.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/forms.h"
#include "plotter_gl/tqn_param_global.h"

namespace tarquilgl::tqn_preferences {

using tqn_param_global::preferences_type;

// Pages of dialog 115 in their order on the tab control.
enum page { page_environment = 1, page_graphic2d, page_graphic3d, page_graphic3dsurf, page_profiles, page_prf,
            page_quickview, page_contour };
inline constexpr std::array<int, 8> page_dialogs{118, 111, 112, 114, 116, 117, 113, 125};

struct pref_session {
  preferences_type working;   // the working copy
  preferences_type controls;  // what the other controls show
};

// Opens a session on the preferences: the contour's "# Levels" is forced
// into 3 .. 50 in the preferences themselves, the working granularity into
// 4 .. 20 rounded down to a multiple of 4.
pref_session open_session(preferences_type& prefs);
// "Apply": the working-copy groups from the working copy, the rest from the
// controls. The six program paths and the two environment check boxes come
// from the controls too (the check boxes were already set at once).
void apply(const pref_session& s, preferences_type& prefs);
// The two environment check boxes change the preferences at once.
void set_always_save_context(pref_session& s, preferences_type& prefs, bool on);
void set_use_internal_editor(pref_session& s, preferences_type& prefs, bool on);

// The page shown on opening, and whether "Profiles Data" and "Profile PRF"
// are usable, by the display mode.
int opening_page(std::string_view plot_mode, bool prf_loaded, bool quickview_open);
bool profile_pages_usable(std::string_view plot_mode);

// Granularity: level i (1..20) is usable and shows its colour only up to the
// granularity; beyond it its swatch is grey.
inline constexpr int grey_level_colour = 192 | (192 << 8) | (192 << 16);
bool level_usable(int level, int granularity);
int level_swatch(const pref_session& s, int level);
// The working granularity from the list position (1..5).
void set_granularity(pref_session& s, int position);
// Palette A for g = 4, 8, 12, 16, 20 (empty for any other g).
std::vector<int> palette_a(int g);
// Fills the first g level colours of the working copy; other g change nothing.
void distrcolorpalettea(pref_session& s, int g);

// A row's match box: on, its marker colour follows its line colour.
void set_match(pref_session& s, int row, bool on);
// A row's line colour; with the match flag on the marker colour follows.
void set_line_colour(pref_session& s, int row, int colour);
// "Same color" of the line column (line of all, marker of matched rows) and of
// the marker column (marker of the rows not matched).
void same_line_colour(pref_session& s, int colour);
void same_marker_colour(pref_session& s, int colour);
// "Foreground" of Graphic 2D; the excluded-region colour follows when matched.
void set_frame_foreground(pref_session& s, int colour);

// The Ycalc and Ydif line-style and pitch lists are usable unless the
// profile file on display is of kind "MONO".
bool prf_line_lists_usable(std::string_view file_kind);

// "Load local pref.": reads the local file into tqn_param_global's preferences; display
// preferences only: the six program paths keep their values, and info names
// them when the file held others. err 0 done; 1 with msg on a missing file
// ("ERROR: Local preferences file not found", nothing changed) or a read
// error (the defaults are then set).
void load_local(std::string_view path, int& err, std::string& msg, std::string& info);

// ---- The dialog ----
inline constexpr int dlg_preferences = 115, ctl_pref_tabs = 1075;
// Dialog 115 and its eight pages for the resource table.
std::vector<platform::kit::form> preferences_dialogs();
// "Preferences...": runs dialog 115 until "Exit" or its close request.
void change_preferences();
// The session of the dialog open now (or last open).
const pref_session& dialog_session();

}  // namespace tarquilgl::tqn_preferences
