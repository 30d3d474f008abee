// Module tqn_dialogs, first part: the tool dialogs of the newer plotter that
// start the engine (a single run that loads the profile file it wrote, and
// the sequential run over numbered data files), edit the excluded regions,
// delete, sort and show the loaded profiles, offset, align, scale, fan out
// and normalise them, check the points picked for a peak fit, and play the
// loaded profiles one after another. Each tool works in place on the store;
// tools_command runs one of their menu commands as the root window does.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/kit/forms.h"
#include "plotter_gl/tqn_io_files.h"

namespace tarquilgl::tqn_dialogs {

// Dialog numbers.
inline constexpr int dlg_offset = 105, dlg_pfitting = 108, dlg_admin_excl = 110, dlg_show = 119,
                     dlg_insert_excl = 121, dlg_delete = 138, dlg_sort = 142, dlg_shift = 143, dlg_normalize = 146,
                     dlg_playing = 147, dlg_cyclic = 151, dlg_scaley = 152, dlg_scalex = 154;
// Controls of the dialogs.
inline constexpr int ctl_cyc_name = 1326, ctl_cyc_select = 1400, ctl_cyc_code = 1407, ctl_cyc_first = 1401,
                     ctl_cyc_last = 1402, ctl_cyc_prf = 1403, ctl_cyc_hkl = 1404, ctl_cyc_mic = 1405,
                     ctl_cyc_dis = 1406;
inline constexpr int ctl_excl_grid = 1228, ctl_excl_from = 1225, ctl_excl_to = 1224, ctl_select_all = 1332,
                     ctl_deselect_all = 1333;
inline constexpr int ctl_tree = 1319, ctl_tree_delete = 1322, ctl_tree_delete_all = 1323, ctl_tree_insert = 1324;
inline constexpr int ctl_del_grid = 1220, ctl_del_select = 1409, ctl_del_deselect = 1410;
inline constexpr int ctl_sort_grid = 1290, ctl_sort_filename = 1020, ctl_sort_title = 1021, ctl_sort_temperature = 1022,
                     ctl_sort_custom = 1023, ctl_sort_ascending = 1229, ctl_sort_descending = 1291,
                     ctl_sort_apply = 1320;
inline constexpr int ctl_show_group = 1032, ctl_show_grid = 1033, ctl_show_ycalc = 1040, ctl_show_ydiff = 1042,
                     ctl_show_refl = 1044, ctl_show_select = 1043, ctl_show_deselect = 1408;
inline constexpr int ctl_off_grid = 1340, ctl_off_manual = 1343, ctl_off_dx = 1341, ctl_off_dy = 1342;
inline constexpr int ctl_scx_grid = 1416, ctl_scx_manual = 1417, ctl_scx_ref = 1418, ctl_scx_present = 1419,
                     ctl_scx_new = 1420;
inline constexpr int ctl_scy_grid = 1412, ctl_scy_manual = 1411, ctl_scy_ref = 1413, ctl_scy_present = 1414,
                     ctl_scy_new = 1415;
inline constexpr int ctl_shift_x = 1334, ctl_shift_y = 1335, ctl_shift_last_x = 1336, ctl_shift_last_y = 1337;
inline constexpr int ctl_norm_average = 1345, ctl_norm_monitor = 1346;
inline constexpr int ctl_pf_xmin = 1050, ctl_pf_left = 1051, ctl_pf_xmax = 1052, ctl_pf_right = 1053,
                     ctl_pf_grid = 1035;
inline constexpr int ctl_play = 1348, ctl_pause = 1349, ctl_stop = 1350, ctl_close = 1351, ctl_step = 1354,
                     ctl_speed = 1347, ctl_repeat = 1353, ctl_reverse = 1355, ctl_progress = 1221,
                     ctl_play_file = 1315, ctl_play_title = 1352;

// The dialogs 105, 108, 110, 119, 121, 138, 142, 143, 146, 147, 151, 152, 154.
std::vector<platform::kit::form> tools_dialogs();

// ---- Engine runs ----
// Starts the engine from its argument vector in the folder dir and waits;
// returns the exit status, or -1 when the engine could not be started. The
// default is the kit's command call with its wait option; tests put a real
// process start here.
using engine_launcher_fn = std::function<int(const std::vector<std::string>& argv, const std::string& dir)>;
inline engine_launcher_fn engine_launcher;

// Dialog 151: the arguments of a sequential run. argtext is the argument
// text of 250 characters (numbers in six columns), words the same items
// unpadded for the argument vector; ierr 1 with "Cancelled" on cancel.
void run_zvcyc(std::string& argtext, std::vector<std::string>& words, int& ierr, std::string& message);

// ---- Excluded regions ----
void insert_exclreg(float xa, float xb, int& ierr, std::string& message);
void admin_exclreg();
void admin_exclreg_loadtree();

// ---- Profile lists ----
void deleteprofile();
void showprofile_config();

// ---- Offsets, scaling, shift, normalisation ----
// One entry per loaded profile, 1 ticked: filled by the three selecting
// dialogs and kept for the mouse handling of modes 3, 4 and 5.
inline std::vector<int> profile_selection;
// Set by the loading of data and buffer files when several uniform profiles
// were opened (the loaders' flag).
inline bool& uniform_profiles = tqn_io_files::uniform_profiles;
void normalize_profiles(int& ierr, std::string& message);

// ---- Peak fit and playback ----
// The leading complete peaks of the profile-fitting selection (0 to 20).
int pfitting_peak_count();
void show_pfitting(int& ierr);
// The frames of the playback: the current profile of n, auto repeat and
// reverse. advance goes one frame on; at the end of the list it wraps with
// auto repeat, and otherwise stays, a timer tick then ending the playing.
struct playback {
  int n = 0;
  int current = 1;
  bool repeat = true, reverse = false, playing = false;
  void advance(bool tick);
};
void playing_graphmulti();

// Runs one menu command of these tools as the root window's handler does
// (the tool, then its message, then a redraw or a rebuild of the plot);
// false for a command that is not one of them.
bool tools_command(int command);

}  // namespace tarquilgl::tqn_dialogs
