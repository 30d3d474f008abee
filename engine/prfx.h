// Working state of the profile functions, shared by the calculated-pattern and
// derivative routines of the refinement cycle. The initial values clear the
// fields from iph to dprdd before each control file is read; the time-of-flight
// terms from tof_alfa on are left alone.
#pragma once

namespace engine::prfx {

inline int iph = 0;
inline bool use_asym = false;
inline float delta = 0, tl1 = 0, tl2 = 0, prfder = 0, ci = 0, cd = 0, dd = 0, s_l = 0, d_l = 0, twotheta = 0,
             twoth0 = 0, dprdt = 0, dprdg = 0, dprde = 0, dprds = 0, dprdd = 0, tof_alfa = 0, tof_beta = 0,
             tof_gamma = 0, tof_eta = 0, kappa = 0, dspacing = 0;

}  // namespace engine::prfx
