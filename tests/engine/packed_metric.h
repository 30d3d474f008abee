// The packed reciprocal metric of a phase's cell written where the
// microstructure routines read it: items 6 to 11 of phase 1 in pattern 1
// (G11, G22, G33, 2 G23, 2 G13, 2 G12).
#pragma once

#include "engine/afpd_par.h"

inline void store_packed_metric() {
  namespace tp = engine::tessival_params;
  const auto& R = tp::cellp(1).GR;
  tp::PAR(1, 6, 1) = R(1, 1);
  tp::PAR(1, 7, 1) = R(2, 2);
  tp::PAR(1, 8, 1) = R(3, 3);
  tp::PAR(1, 9, 1) = 2.0f * R(2, 3);
  tp::PAR(1, 10, 1) = 2.0f * R(1, 3);
  tp::PAR(1, 11, 1) = 2.0f * R(1, 2);
}
