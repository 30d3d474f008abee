// The hkl generation window's model: see tqn_hklgen.h.
#include "plotter_gl/tqn_hklgen.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <span>

#include "crystlib/ftext.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_math_gen_basic.h"
#include "crystlib/otl_reflct_util.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/otl_symmetry_build.h"

namespace tarquilgl::tqn_win_hklgen {

namespace pg = tarquilgl::tqn_param_global;
namespace ct = crystlib::crystal_types;
namespace cs = crystlib::crystallographic_symmetry;
namespace ru = crystlib::reflections_utilities;

namespace {

std::string trimmed(std::string_view s) { return crystlib::trim(std::string(s)); }

bool one_of(std::string_view s, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), s) != names.end();
}

// The group of the last symbol built: a slider step regenerates with the same
// group, so it is built once per symbol.
struct group_cache {
  std::string symbol;
  cs::group_symmetry_type group;
  bool valid = false;
};

const cs::group_symmetry_type* group_of(std::string_view symbol, std::string& msg) {
  static group_cache cache;
  const std::string s = trimmed(symbol);
  if (cache.valid && cache.symbol == s) return &cache.group;
  cache.valid = false;
  cs::init_err_symm();
  cs::set_spacegroup(s, cache.group);
  if (cs::Err_Symm) {
    msg = trimmed(cs::Err_Mess_Symm);
    if (msg.empty()) msg = "Bad SPGR, unknow CrystalSys";
    return nullptr;
  }
  cache.symbol = s;
  cache.valid = true;
  return &cache.group;
}


// The seven crystal-system names the window accepts; false for any other.
bool known_crystal_system(std::string_view system) {
  const std::string s = trimmed(system);
  return std::find(cs::Crystal_System_Texts.begin(), cs::Crystal_System_Texts.end(), s) !=
         cs::Crystal_System_Texts.end();
}

}  // namespace

bool is_free(std::string_view system, int k) {
  const std::string s = trimmed(system);
  switch (k) {
    case 0: return known_crystal_system(s);
    case 1: return one_of(s, {"Triclinic", "Monoclinic", "Orthorhombic"});
    case 2: return known_crystal_system(s) && s != "Cubic";
    case 3:
    case 5: return s == "Triclinic";
    case 4: return s == "Triclinic" || s == "Monoclinic";
    default: return false;
  }
}

void apply_crystal_system(std::string_view system, std::array<float, 6>& c) {
  const std::string s = trimmed(system);
  if (s == "Monoclinic") {
    c[3] = c[5] = 90.0f;
  } else if (s == "Orthorhombic") {
    c[3] = c[4] = c[5] = 90.0f;
  } else if (s == "Tetragonal") {
    c[1] = c[0];
    c[3] = c[4] = c[5] = 90.0f;
  } else if (s == "Rhombohedral" || s == "Hexagonal") {
    c[1] = c[0];
    c[3] = c[4] = 90.0f;
    c[5] = 120.0f;
  } else if (s == "Cubic") {
    c[1] = c[2] = c[0];
    c[3] = c[4] = c[5] = 90.0f;
  }
}

namespace {

// The divisor of parameter k's slider: 200, or in fine mode 10000 for a
// length and 2000 for an angle.
float slider_divisor(int k, bool fine) {
  if (!fine) return 200.0f;
  return k < 3 ? 10000.0f : 2000.0f;
}

// The value at a slider position: (position / divisor + 1) x base.
float slider_value(float base, int position, float divisor) {
  return (static_cast<float>(position) / divisor + 1.0f) * base;
}

}  // namespace

std::string range_label(int k, bool fine, char sign) {
  const char* text = !fine ? "20%" : (k < 3 ? "0.4%" : "2%");
  return std::string(1, sign) + text;
}

void init_values(hklgen_model& m) {
  for (int k = 0; k < 6; ++k) {
    m.fine[k] = false;
    m.step[k] = slider_divisor(k, false);
  }
  m.base = m.cell;
}

void set_fine(hklgen_model& m, int k, bool fine) {
  if (k < 0 || k > 5) return;
  m.fine[k] = fine;
  m.base[k] = m.cell[k];
  m.step[k] = slider_divisor(k, fine);
}

bool move_slider(hklgen_model& m, int k, int position, std::vector<int>* coupled) {
  if (k < 0 || k > 5 || !is_free(m.crystal_system, k)) return false;
  position = std::clamp(position, slider_min, slider_max);
  m.cell[k] = slider_value(m.base[k], position, m.step[k]);
  if (coupled) coupled->clear();
  if (k == 0) {
    const std::string s = trimmed(m.crystal_system);
    if (one_of(s, {"Tetragonal", "Rhombohedral", "Hexagonal", "Cubic"})) {
      m.cell[1] = m.cell[0];
      if (coupled) coupled->push_back(1);
    }
    if (s == "Cubic") {
      m.cell[2] = m.cell[0];
      if (coupled) coupled->push_back(2);
    }
  }
  return true;
}

void check_spgr(std::string_view text, std::string& crystal_system, int& err, std::string& msg) {
  err = 1;
  msg.clear();
  if (trimmed(text).empty()) {
    msg = "Empty SPGR field";
    return;
  }
  std::string m;
  const cs::group_symmetry_type* g = group_of(text, m);
  if (!g || !known_crystal_system(g->CrystalSys)) {
    msg = "Bad SPGR, unknow CrystalSys";
    return;
  }
  crystal_system = trimmed(g->CrystalSys);
  err = 0;
}

void check_instrument(std::string_view xspace, float wavelength, float dtt1, float dtt2, int& err, std::string& msg) {
  err = 1;
  msg.clear();
  const std::string s = trimmed(xspace);
  if (s == "2theta") {
    if (!(wavelength > 0.0f)) {
      msg = "Bad wavelength";
      return;
    }
  } else if (s == "TOF") {
    if (std::fabs(dtt2) <= 1.0e-20f && !(dtt1 > 0.0f)) {
      msg = "Error: if dtt2=0 then dtt1 must be > 0";
      return;
    }
  } else if (!one_of(s, {"d-space", "q-space", "s-space"})) {
    msg = "xspace not permitted for this operation";
    return;
  }
  err = 0;
}

namespace {

// 1/(2d) of the time of flight t = dtt1 d + dtt2 d^2 (the positive root).
double s_of_tof(double t, double dtt1, double dtt2) {
  if (std::fabs(dtt2) <= 1.0e-20) return dtt1 / (2.0 * t);
  const double root = std::sqrt(dtt1 * dtt1 + 4.0 * dtt2 * t);
  double d = (-dtt1 + root) / (2.0 * dtt2);
  if (!(d > 0.0)) d = (-dtt1 - root) / (2.0 * dtt2);
  return 1.0 / (2.0 * d);
}


// Limits in sin(theta)/lambda of the x range xmin..xmax; err 0 on success.
void sin_limits(std::string_view xspace, float xmin, float xmax, float lambda1, float lambda2, float& smin,
                float& smax, int& err, std::string& msg) {
  err = 1;
  msg.clear();
  const std::string s = trimmed(xspace);
  constexpr double deg = 3.14159265358979323846 / 180.0;
  double lo = 0.0, hi = 0.0;
  if (s == "2theta") {
    lo = std::sin(0.5 * xmin * deg) / lambda1;
    hi = std::sin(0.5 * xmax * deg) / lambda1;
  } else if (s == "TOF") {
    lo = s_of_tof(xmax, lambda1, lambda2);
    hi = s_of_tof(xmin, lambda1, lambda2);
  } else if (s == "d-space") {
    lo = 1.0 / (2.0 * xmax);
    hi = 1.0 / (2.0 * xmin);
  } else if (s == "q-space") {
    lo = 0.07957729 * xmin;
    hi = 0.07957729 * xmax;
  } else if (s == "s-space") {
    lo = 0.5 * xmin;
    hi = 0.5 * xmax;
  } else {
    msg = "xspace not permited";
    return;
  }
  // A limit that is no number (a division by zero at the window's edge) is
  // as unusable as one at or below zero.
  if (!(lo > 0.0) || !std::isfinite(lo) || !std::isfinite(hi)) {
    msg = "Bad window limits";
    return;
  }
  if (lo * hi < 0.0001) {
    msg = "Error liminf*limsup < 0.0001";
    return;
  }
  smin = static_cast<float>(lo);
  smax = static_cast<float>(hi);
  err = 0;
}

// A position s = sin(theta)/lambda in the x space.
float s_to_x(std::string_view xspace, float s, float lambda1, float lambda2) {
  const std::string sp = trimmed(xspace);
  const double sv = s;
  if (sp == "2theta") {
    const double v = std::min(1.0, static_cast<double>(lambda1) * sv);
    return static_cast<float>(std::asin(v) * 360.0 / 3.14159265358979323846);
  }
  if (sp == "TOF") return static_cast<float>(lambda2 / (4.0 * sv * sv) + lambda1 / (2.0 * sv));
  if (sp == "d-space") return static_cast<float>(1.0 / (2.0 * sv));
  if (sp == "q-space") return static_cast<float>(4.0 * 3.14159265358979323846 * sv);
  return static_cast<float>(2.0 * sv);
}

}  // namespace

void generate(hklgen_model& m, std::string_view xspace, float xmin, float xmax, const pg::typebas& p,
              std::vector<pg::hklgen_entry>& list, int& err, std::string& msg) {
  err = 1;
  msg.clear();
  float smin = 0.0f, smax = 0.0f;
  sin_limits(xspace, xmin, xmax, p.lambda1, p.lambda2, smin, smax, err, msg);
  if (err != 0) return;
  err = 1;
  std::array<float, 6> c = m.cell;
  apply_crystal_system(m.crystal_system, c);
  for (float v : c)
    if (!(v > 0.0f)) {
      msg = "Wrong cell parameters";
      return;
    }
  const cs::group_symmetry_type* g = group_of(m.spgr, msg);
  if (!g) return;
  ct::Cell_Type cell;
  ct::init_err_crys();
  ct::set_crystal_cell({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, cell);
  if (ct::Err_Crys) {
    msg = trimmed(ct::Err_Mess_Crys);
    return;
  }
  // The library's upper estimate sizes the list; should it fill all the same
  // the list is made again with more room, so that no tick is lost.
  // A range far beyond any pattern (a wavelength typed a thousand times too
  // small) is refused before the library counts its reflections: the
  // estimate exceeds the true count by a factor of a few at the most.
  constexpr int max_ticks = 2000000;
  // (The count before the multiplicity, which the library caps at INT_MAX.)
  const int raw = ru::get_maxnumref(smax + 0.2f, cell.CellVol, std::nullopt, std::nullopt);
  const int estimate = raw / std::max(g->Multip, 1);
  if (raw == INT_MAX || estimate > 20 * max_ticks) {
    msg = "Too many reflections: more than " + std::to_string(max_ticks);
    return;
  }
  int capacity = std::clamp(estimate, 16, max_ticks);
  static crystlib::farray<ru::hkl_ref_type, 1> reflex;
  int n = 0;
  for (;;) {
    if (static_cast<int>(reflex.size()) < capacity) reflex.allocate(capacity);
    bool full = false;
    ru::init_err_refl();
    ru::hkl_uni_reflect(cell, *g, true, smin, smax, "s", n, reflex, &full);
    if (!full) break;
    if (capacity >= max_ticks) {
      msg = "Too many reflections: more than " + std::to_string(max_ticks);
      return;
    }
    capacity = std::min(max_ticks, 2 * capacity);
  }
  m.cell = c;
  list.resize(static_cast<std::size_t>(n));
  const int npts = p.x_allocated ? std::min(p.npts, static_cast<int>(p.x.size())) : 0;
  const std::span<const float> xs = npts > 0 ? std::span<const float>(&p.x(1), static_cast<std::size_t>(npts))
                                             : std::span<const float>();
  for (int i = 1; i <= n; ++i) {
    const ru::hkl_ref_type& r = reflex(i);
    pg::hklgen_entry& e = list[static_cast<std::size_t>(i - 1)];
    e.x = s_to_x(xspace, r.S, p.lambda1, p.lambda2);
    e.label = std::to_string(r.H(1)) + " " + std::to_string(r.H(2)) + " " + std::to_string(r.H(3));
    if (e.label.size() > 30) e.label.resize(30);
    e.y = 0.0f;
    if (npts > 0 && p.y_allocated) {
      const int j = std::clamp(crystlib::math_gen::locate_r(xs, npts, e.x), 1, npts);
      e.y = p.y(j);
    }
  }
  err = 0;
}

}  // namespace tarquilgl::tqn_win_hklgen
