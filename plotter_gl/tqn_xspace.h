// Module tqn_xspace: the current x space of the plot (2theta, TOF, mono,
// d, Q or s), its axis titles and "X space" menu, the check every loader
// makes before a new profile joins the store (accept, convert or refuse),
// the conversion of every loaded profile into another space, the ten
// conversions of one profile, and the wavelength and DTT1/DTT2 checks with
// their grid dialogs. Values are 32-bit reals and the angle factors use
// pi = 3.1416, so results match the plotter's own files and figures.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/kit.h"
#include "plotter_gl/tqn_param_global.h"

namespace tarquilgl::tqn_xspace {

using tqn_param_global::typeadd;
using tqn_param_global::typebas;

inline constexpr float deg2theta_to_radtheta = 0.0087266667f;  // 3.1416/360
inline constexpr float radtheta_to_deg2theta = 114.59129f;     // 360/3.1416
inline constexpr float two_pi = 6.2832f;
inline constexpr float inv_two_pi = 0.159155f;
inline constexpr float negligible_dtt2 = 1e-20f;

// Dialog and control numbers.
inline constexpr int dlg_set_lambda = 124, dlg_set_dtt = 134, dlg_grid_lambda = 129, dlg_grid_dtt = 135;
inline constexpr int ctl_filename = 1315, ctl_lambda = 1314, ctl_dtt1 = 1316, ctl_dtt2 = 1317;
inline constexpr int ctl_grid_lambda = 1305, ctl_grid_dtt = 1318, ctl_setall_lambda = 1327, ctl_setall_dtt1 = 1306,
                     ctl_setall_dtt2 = 1307, ctl_setall = 1328;
// The dialogs 124, 129, 134 and 135.
std::vector<platform::kit::form> xspace_dialogs();

// Makes space the current x space (trailing blanks ignored) and sets the axis
// titles and the "X space" menu.
void set_xspace(std::string_view space);
// Accepts (ierr 0, msg "noerror" or unchanged after a conversion), converts
// into the current space, or refuses (ierr 1, msg the reason) a new profile.
void check_xspace(typebas& profile, typeadd& companion, int& ierr, std::string& msg);
// Converts slots 1..NumProfiles into target and makes it the x space; ierr 0
// done, 1 not done with msg the reason (nothing converted then).
void convert_allxspaceto(std::string_view target, int& ierr, std::string& msg);

// Conversions of one profile in place: points, reflection positions and
// excluded regions. x stays increasing (every allocated per-point array is
// reversed with it where the map decreases).
void convert_prof_from2thetatodspace(typebas& p, typeadd& a);
void convert_prof_fromdspaceto2theta(typebas& p, typeadd& a);
void convert_prof_fromtoftodspace(typebas& p, typeadd& a);
void convert_prof_fromdspacetotof(typebas& p, typeadd& a);
void convert_prof_fromdspacetoqspace(typebas& p, typeadd& a);
void convert_prof_fromqspacetodspace(typebas& p, typeadd& a);
void convert_prof_fromdspacetosspace(typebas& p, typeadd& a);
void convert_prof_fromsspacetodspace(typebas& p, typeadd& a);
void convert_prof_fromsspacetoqspace(typebas& p, typeadd& a);
void convert_prof_fromqspacetosspace(typebas& p, typeadd& a);

// The checks of one profile: ierr 0 valid (msg unchanged), else 1 and msg.
void check_onelambda(const typebas& p, const typeadd& a, int& ierr, std::string& msg);
void check_onedtt1dtt2(const typebas& p, const typeadd& a, int& ierr, std::string& msg);
// The grid dialogs 129 and 135 over every loaded profile: cancelled 0 after
// OK (values stored), 1 after Cancel (nothing stored).
void change_alllambda(int& cancelled);
void change_alldtt1dtt2(int& cancelled);

}  // namespace tarquilgl::tqn_xspace
