// Module tqn_win_hklgen: the reflection positions of a trial cell and space
// group laid over profile 1 and moved live by six sliders. This header holds
// the window's model, free of any window: the cell and its slider bases and
// divisors, the coupling of the parameters by crystal system, the limits in
// sin(theta)/lambda of the visible x range, the checks of the configuration
// and the generation of the tick list the plot draws in calculation mode.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/forms.h"
#include "plotter_gl/tqn_param_global.h"

namespace tarquilgl::tqn_win_hklgen {

// Parameters 0..5: a, b, c, alpha, beta, gamma.
struct hklgen_model {
  std::array<float, 6> cell{5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f};
  std::array<float, 6> base{5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f};
  std::array<float, 6> step{200.0f, 200.0f, 200.0f, 200.0f, 200.0f, 200.0f};
  std::array<bool, 6> fine{};
  std::string spgr = "P b m n";  // 30
  std::string crystal_system;    // 30
};
inline hklgen_model hklgen;

inline constexpr int slider_min = -40, slider_max = 40;

// Parameter k (0..5) is free (editable, slider active) in the system.
bool is_free(std::string_view system, int k);
// The parameters fixed by the system, set from the free ones.
void apply_crystal_system(std::string_view system, std::array<float, 6>& cell);

// The range its slider really spans, as its labels show it ("20%", "0.4%",
// "2%"), with the sign: "-20%" and "+20%".
std::string range_label(int k, bool fine, char sign);
// Resets bases, divisors and fine boxes to normal mode.
void init_values(hklgen_model& m);
// Toggles parameter k's fine mode: its base becomes its current value.
void set_fine(hklgen_model& m, int k, bool fine);
// Moves parameter k's slider to the position; the coupled parameters follow
// (b with a for "Tetragonal", "Rhombohedral", "Hexagonal"; b and c with a for
// "Cubic"). Returns false (nothing changed) for a parameter not free.
// coupled receives the parameters whose slider moves with it.
bool move_slider(hklgen_model& m, int k, int position, std::vector<int>* coupled = nullptr);

// The configuration's checks: the space group text (empty, unknown system)
// and the instrument constants of the x space. err 0 on success.
void check_spgr(std::string_view text, std::string& crystal_system, int& err, std::string& msg);
void check_instrument(std::string_view xspace, float wavelength, float dtt1, float dtt2, int& err, std::string& msg);

// The unique reflections of the model's cell (its fixed parameters taken from
// the free ones) and space group inside xmin..xmax, their positions in the x
// space and the intensity of profile p there (the nearest end beyond its x
// range; 0 for an empty profile). err 0 on success; the list is left alone
// on failure.
void generate(hklgen_model& m, std::string_view xspace, float xmin, float xmax, const tqn_param_global::typebas& p,
              std::vector<tqn_param_global::hklgen_entry>& list, int& err, std::string& msg);

}  // namespace tarquilgl::tqn_win_hklgen

namespace tarquilgl::tqn_win_hklgen {

// ---- The window (dialog 156) and its configuration (dialog 157) ----
inline constexpr int dlg_hklgen = 156, dlg_hklgen_config = 157;
inline constexpr std::array<int, 6> ctl_edit{1423, 1425, 1427, 1429, 1432, 1433};
inline constexpr std::array<int, 6> ctl_slider{1426, 1428, 1430, 1431, 1434, 1436};
inline constexpr std::array<int, 6> ctl_fine{1507, 1508, 1510, 1509, 1511, 1512};
inline constexpr std::array<int, 6> ctl_label_left{1513, 1514, 1516, 1515, 1518, 1517};
inline constexpr std::array<int, 6> ctl_label_right{1524, 1523, 1522, 1521, 1520, 1519};
inline constexpr int ctl_spgr_text = 1439, ctl_system_text = 1440, ctl_start = 1437, ctl_stop = 1438,
                     ctl_change = 1441, ctl_close = 2;
inline constexpr int ctl_spgr = 1424, ctl_radio_2theta = 1020, ctl_radio_tof = 1021, ctl_wavelength = 1421,
                     ctl_dtt1 = 1422, ctl_dtt2 = 1435;

// The two dialogs' resource rows.
std::vector<platform::kit::form> hklgen_dialogs();

// The menu command "HKL Gen": configuration, then the window (once).
void open_hklgen();
// Generating mode (after a successful "Start HKL Gen").
inline bool hklgen_generating = false;

}  // namespace tarquilgl::tqn_win_hklgen
