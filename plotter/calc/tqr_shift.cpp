// The angular correction of an engine profile file, the shifts and offsets
// of displayed patterns, and the layout of a Rietveld plot (difference curve
// and reflexion ticks below the visible profiles).
#include <cmath>

#include "plotter/calc/tqr_calc.h"
#include "plotter/tqr_def.h"

namespace tarquil::calc {

namespace tp = tarquil::tarquil_params;
using ld = long double;

// The angle comes in degrees of 2theta: the cosine takes half of it, the sine the whole. At 60 the
// shift is GLB1 + 0.866 GLB8 + 0.866 GLB9.
void decalage_angulaire(float two_theta, float& shift) {
  constexpr ld pi = 3.14159265358979323846;
  const ld t = two_theta;
  shift = static_cast<float>(tp::GLB1 + tp::GLB8 * std::cos(t * pi * (1.0L / 360.0L)) +
                             tp::GLB9 * std::sin(t * pi * (1.0L / 180.0L)));
}

namespace {
void add_to(int pattern, std::string_view axis, float value) {
  farray<float, 2>* a = axis == "X" ? &tp::X : axis == "Y" ? &tp::Y : nullptr;
  if (!a) return;
  for (int i = 1; i <= tp::nombre_de_points(pattern); ++i)
    (*a)(i, pattern) = static_cast<float>(static_cast<ld>((*a)(i, pattern)) + value);
}
}  // namespace

// Pattern 1 stays put and each later drawn pattern k moves by (k - 1) * step, so a step of 5 moves
// pattern 3 by 10. The stored values themselves change, so repeated calls add up.
void shift_calc(std::string_view axis, float step) {
  // With sup = 1 the computed curve in slot Npat + 1 moves too.
  const int last = tp::Npat + tp::sup;
  for (int k = 2; k <= last; ++k)
    if (tp::trace_pattern(k)) add_to(k, axis, static_cast<float>(static_cast<ld>(k - 1) * step));
}

void offset_calc(std::string_view axis, float value, int p) {
  if (p >= 1 && p <= tp::MaxCourbes) add_to(p, axis, value);
}

namespace {

// A point inside one of the excluded regions.
bool in_excluded_region(float x) {
  for (int r = 1; r <= tp::nombre_de_regions_exclues; ++r)
    if (x >= tp::ALOW(r) && x <= tp::AHIGH(r)) return true;
  return false;
}

}  // namespace

// The limits come from patterns 1 and 2 together, over pattern 1's point count, and only from
// visible points outside the excluded regions.
void position_y3y4() {
  float ymin = 1.0e9f, ymax = -1.0e9f;
  for (int j = 1; j <= 2; ++j)
    for (int i = 1; i <= tp::nombre_de_points(1); ++i) {
      const float x = tp::X(i, j), y = tp::Y(i, j);
      if (tp::nombre_de_regions_exclues > 0 && in_excluded_region(x)) continue;
      if (!(tp::zoom_Xmin < x && x < tp::zoom_Xmax)) continue;
      if (y > ymax) ymax = y;
      if (y < ymin) ymin = y;
    }
  const ld range = static_cast<ld>(ymax) - ymin;
  // With ymin 0, range 1000 and one phase, the zero line of the difference lies at -237.5; each
  // further phase lowers it by 37.5.
  tp::decalage_difference = static_cast<float>(ymin - 0.2L * (1.0L + 0.1875L * tp::NPHASE) * range);
  for (int i = 1; i <= tp::nombre_de_points(1); ++i)
    tp::Y(i, 3) = static_cast<float>(static_cast<ld>(tp::Y(i, 1)) - tp::Y(i, 2) + tp::decalage_difference);
  if (tp::Num_file_format == 104 || tp::ZV_Xtal) return;
  // Each phase has its own row: with ymin 0 and range 1000, phase 2 lies at -100.
  for (int i = 1; i <= tp::nombre_de_points(4); ++i)
    tp::Y(i, 4) = static_cast<float>(ymin - 0.05L * range * tp::num_phase(i));
}

}  // namespace tarquil::calc
