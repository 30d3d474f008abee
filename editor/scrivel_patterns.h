// The Patterns section of the editor: stepping through the patterns of the
// job, their weights, adding and deleting patterns, and the five dialogs of
// one pattern (data file and peak shape, background, excluded regions,
// geometry and resolution file, user scattering sets), all edited in the
// engine's parameter model.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace scrivel::scrivel_patterns {

// The editor edits at most this many patterns.
inline constexpr int max_patterns = 7;
// At most this many excluded regions per pattern (the model's store).
inline constexpr int max_regions = 30;
// User scattering sets per pattern, and points of one tabulated set (the
// control-file reader's limits).
inline constexpr int max_sets = 16;
inline constexpr int max_table_points = 59;

// The X-ray tube anodes of the wavelength list: K-alpha1 and K-alpha2 in
// angstroms.
struct anode {
  const char* symbol;
  float lambda1, lambda2;
};
inline constexpr std::array<anode, 7> anodes = {{
    {"Cr", 2.28988f, 2.29428f},
    {"Fe", 1.93631f, 1.94043f},
    {"Cu", 1.54053f, 1.54431f},
    {"Mo", 0.70932f, 0.7136f},
    {"Ag", 0.55942f, 0.5638f},
    {"Co", 1.78919f, 1.79321f},
    {"Ni", 1.65805f, 1.66199f},
}};
// The instrument codes of the data-format buttons of the profile dialog, in
// their order in the group: a code the engine reads (engine/instrument_codes.h)
// and has no button for can be chosen in the editor only by its sign variant.
std::vector<int> format_button_codes();
// The profile numbers of the pattern's peak-shape menu, in the menu's order
// (engine/peak_shapes.h holds the shapes the engine computes).
std::vector<int> shape_menu_codes();

// The anode (1 to 7) whose first wavelength lies within 0.0001 of lambda;
// 0 when none does.
int anode_of(float lambda);

// Splits a data-file name into the stem and the extension from the last
// dot of its file-name part (the extension cut to 6 characters); false when
// the file name has no dot.
bool split_name(const std::string& name, std::string& stem, std::string& ext);
// Whether the file-name part of a name (after the last '/' or '\\') has a
// dot: a dot in a folder's name (run.2026/back) is no extension.
bool has_extension(std::string_view name);
// A name chosen in a file dialog, trimmed and cut to 255 characters, with
// ext appended when it has no extension.
std::string with_extension(const std::string& chosen, std::string_view ext);

// Reads the resolution file of pattern p (FILERES(p)) into the model and
// clears the profile terms it supplies for phases 1 to nphases; false, with
// the reader's message shown and nothing cleared, when it cannot be read.
bool read_resolution_file(int p, int nphases);

void info_patterns();
void dialog_profile(int& n);
void dialog_geometry(int& p);
void dialog_scatter(int& p);

}  // namespace scrivel::scrivel_patterns
