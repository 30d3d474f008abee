// read_phprof and read_special_refl: the profile block of a phase for every
// pattern it contributes to (scale, widths, cell, preferred orientation,
// asymmetry, the anisotropic shift, size and strain lines, further
// parameters, special reflections), then its propagation vectors and chiral
// fractions. After the cell of each pattern the cell equalities of the
// phase's Laue class are imposed and the cell slots take the coefficients of
// 1/d^2.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_propagk.h"
#include "crystlib/otl_string_util_findfmt.h"
#include "engine/cellx.h"
#include "engine/fxtal.h"
#include "engine/zv_codes.h"
#include "engine/zv_pcr.h"
#include "engine/peak_shapes.h"

namespace engine::read_pcr_mod {

namespace ff = crystlib::fortran_format;
namespace su = crystlib::string_utilities;
using namespace engine::tessival_params;
using namespace detail;

namespace {

// One values line of the profile slots of phase n and pattern p, with an
// optional integer after the values, and the codewords line of the same
// slots.
// The range of the value of profile slot s of phase n and pattern p: the
// scale factors (and in the scale-factor form the domain fractions and the
// scales of the data sets), the time-of-flight rise and decay constants, and
// every other value of the profile lines.
const finite_input::value_range& slot_range(int n, int p, int s) {
  const bool scale_form = std::abs(IRF(n, p)) == 4 || ICRYG == 4;
  if (s == 1) return finite_input::scale_range;
  if (scale_form) {
    if ((s >= 2 && s <= 5) || s == 12 || (s >= 20 && s <= 38 && s != 35)) return finite_input::scale_range;
  } else if (IXUNIT(p) == 1) {
    if (s == 14 || s == 35 || s == 36 || (s == 37 && !peak_shapes::traits(NPRO(n, p)).tof_kappa) || (s >= 60 && s <= 63))
      return finite_input::tof_exponential_range;
  }
  return finite_input::profile_range;
}

// The line must hold the items of the first `needed` slots (every slot by
// default; 0 for the domain fractions, of which a line holds as many as the
// phase has domains); the integer after them is read as 0 when it is left
// out.
bool prof_values(int n, int p, std::span<const int> slots, int* trailing = nullptr, int needed = -1) {
  std::vector<ff::in_item> items;
  for (int s : slots) items.emplace_back(PAR(n, s, p));
  std::string tmpl(slots.size(), 'f');
  if (trailing) {
    items.emplace_back(*trailing);
    tmpl += 'i';
  }
  if (!read_line(tmpl, items, needed < 0 ? static_cast<int>(slots.size()) : needed)) return false;
  for (int s : slots)
    if (!in_range(PAR(n, s, p), slot_range(n, p, s))) return false;
  return true;
}

bool prof_codes(int n, int p, std::span<const int> slots, int needed = -1) {
  std::vector<ff::in_item> items;
  for (int s : slots) items.emplace_back(APAR(n, s, p));
  return read_line(std::string(slots.size(), 'f'), items, needed < 0 ? static_cast<int>(slots.size()) : needed);
}

bool prof_pair(int n, int p, std::initializer_list<int> slots, int* trailing = nullptr, int needed = -1) {
  const std::span<const int> s(slots.begin(), slots.size());
  return prof_values(n, p, s, trailing, needed) && prof_codes(n, p, s, needed);
}

// A pair of lines for the consecutive slots first .. first+count-1.
bool prof_run(int n, int p, int first, int count) {
  std::vector<int> s;
  for (int k = 0; k < count; ++k) s.push_back(first + k);
  return prof_values(n, p, s) && prof_codes(n, p, s);
}

bool vector_line(rarray<2>& v, int n) { return data_items("fff", {v(n, 1), v(n, 2), v(n, 3)}); }

// ------------------------------------------------------------ anisotropic lines

bool read_shift_lines(int n, int p) {
  if (!prof_pair(n, p, {38, 39, 40}, &ISHIF(n))) return false;
  const int mods = ISHIF(n);
  if (mods == 1 || mods == -1) return vector_line(PSH, n);
  if (mods < -1 && mods != -102) {
    if (-mods > 10) {
      set_pcr_error({" Too many shift conditions! "}, aLine, su::scan_line_count);
      return false;
    }
    NSHFT(n) = -mods;
    for (int i = 1; i <= -mods; ++i) {
      if (!data_items("iiiiiff", {SHFT(1, i, n), SHFT(2, i, n), SHFT(3, i, n), SHFT(4, i, n), SHFT(5, i, n),
                                  PAR(n, 63 + i, p), APAR(n, 63 + i, p)}))
        return false;
    }
    return true;
  }
  // Quadratic and quartic coefficients of the Laue class: (first slot,
  // count) of each values line.
  struct run {
    int first, count;
  };
  std::vector<run> lines;
  switch (mods) {
    case 101: lines = {{64, 6}, {70, 5}, {75, 5}, {80, 5}}; break;
    case 102: case -102: lines = {{64, 4}, {70, 5}, {75, 4}}; break;
    case 103: lines = {{64, 3}, {70, 6}}; break;
    case 104: case 105: case 106: case 107: lines = {{64, 2}, {70, 4}}; break;
    case 108: case 109: case 110: case 111: case 112: lines = {{64, 2}, {70, 3}}; break;
    case 113: case 114: lines = {{64, 1}, {70, 2}}; break;
    default: break;
  }
  for (const run& r : lines)
    if (!prof_run(n, p, r.first, r.count)) return false;
  return true;
}

// Indices read from the line fetched last are matched against those of the
// reflection list, which holds -128..127; else the refusal names the line.
bool indices_held(std::initializer_list<int> hkl, const std::string& what) {
  for (int i : hkl)
    if (i < -128 || i > 127) {
      set_pcr_error({" " + what + " must lie within -128..127"}, aLine, su::scan_line_count);
      return false;
    }
  return true;
}

bool read_size_lines(int n, int p) {
  const int sm = ISI(n);
  if (std::abs(sm) == 1) return vector_line(PSZ, n);
  if (sm >= -9 && sm <= -2) {
    NSIZT(n) = 0;
    for (int i = 1; i <= -sm; ++i) {
      if (!data_items("iiiiiiiiff", {cod_hkl(1, i, n), cod_hkl(2, i, n), cod_hkl(3, i, n), SIZT(1, i, n),
                                     SIZT(2, i, n), SIZT(3, i, n), SIZT(4, i, n), SIZT(5, i, n), PAR(n, 50 + i, p),
                                     APAR(n, 50 + i, p)}))
        return false;
      if (!indices_held({cod_hkl(1, i, n), cod_hkl(2, i, n), cod_hkl(3, i, n)},
                        "The reflection indices of size line " + std::to_string(i) + " of phase" + phase_text(n)))
        return false;
      if (SIZT(1, i, n) == 0 && SIZT(2, i, n) == 0 && SIZT(3, i, n) == 0) ++NSIZT(n);
    }
    return true;
  }
  if (std::abs(sm) > 14 && sm != 30) {
    if (!prof_run(n, p, 51, 6)) return false;
    const int a = std::abs(sm);
    if ((a == 15 || a == 16 || a == 21) && !prof_run(n, p, 57, 3)) return false;
  }
  return true;
}

bool read_strain_lines(int n, int p) {
  const int str = ISTR(n);
  const int smo = ISMO(n);
  if (str == 0 && smo == 7 && !vector_line(PST, n)) return false;
  if (str == 0 && smo > 8 && !prof_run(n, p, 21, 5)) return false;
  if ((str == 2 || ISI(n) == 30) && !prof_run(n, p, 51, 6)) return false;
  if (std::abs(str) == 1 || str == 4) {
    if (smo == 0) return prof_run(n, p, 21, 6) && prof_run(n, p, 27, 6);
    if (str == -1 && !prof_run(n, p, 51, 6)) return false;
    const bool harmonic = str == 4;
    struct run {
      int first, count;
    };
    std::vector<run> lines;
    switch (smo) {
      case 1:
        if (harmonic) lines = {{18, 5}, {23, 5}};
        else lines = {{18, 5}, {23, 5}, {28, 5}};
        break;
      case 2: case -2: lines = {{18, 5}, {23, 4}}; break;
      case 3: lines = {{18, 6}}; break;
      case 4: case 5: case 6: case 7:
        if (harmonic) lines = {{18, 4}, {22, 4}};
        else lines = {{18, 4}};
        break;
      case 8: case 9: case 10: case 11: case 12:
        if (harmonic) lines = {{18, 4}, {22, 4}};
        else lines = {{18, 3}};
        break;
      case 13: case 14: lines = {{18, 5}}; break;
      default: break;
    }
    for (const run& r : lines)
      if (!prof_run(n, p, r.first, r.count)) return false;
    return true;
  }
  if (str == 3) return prof_run(n, p, 51, 6) && prof_run(n, p, 21, 6) && prof_run(n, p, 27, 6);
  return true;
}

bool read_anisotropic_lines(int n, int p) {
  // The writer writes the shift lines for every Sol other than 0 and the
  // size lines for every Str: both are read under the same conditions.
  if (JSOL(n) != 0 && !read_shift_lines(n, p)) return false;
  if (!read_size_lines(n, p)) return false;
  if (!read_strain_lines(n, p)) return false;
  const int str = ISTR(n);
  if (peak_shapes::traits(NPRO(n, p)).size_strain_models && (ISMO(n) != 0 || str == 1 || str == 3)) {
    if (!data_items("ff", {PAR(n, 33, p), APAR(n, 33, p)})) return false;
  }
  return true;
}

// ------------------------------------------------------------ one pattern

// Squared length v^T G* v of a direction in the reciprocal metric of the
// current cell (cellx::al holds G*11, G*22, G*33 and 2 G*12, 2 G*13, 2 G*23).
float squared_length(float x, float y, float z) {
  const auto& m = cellx::al;
  return m(1, 1) * x * x + m(2, 2) * y * y + m(3, 3) * z * z + m(1, 2) * x * y + m(1, 3) * x * z + m(2, 3) * y * z;
}

// The cell line just read: lengths above zero, angles strictly between 0 and
// 180 degrees and a metric that is not singular (the volume factor
// 1 - cos2 a - cos2 b - cos2 g + 2 cos a cos b cos g above zero); otherwise
// the line is refused.
bool cell_is_valid(int n, int p) {
  const double a = PAR(n, 6, p), b = PAR(n, 7, p), c = PAR(n, 8, p);
  const double al = PAR(n, 9, p), be = PAR(n, 10, p), ga = PAR(n, 11, p);
  std::string why;
  if (!(a > 0.0 && b > 0.0 && c > 0.0)) {
    why = " The cell lengths of phase" + phase_text(n) + " must be above zero";
  } else if (!(al > 0.0 && al < 180.0 && be > 0.0 && be < 180.0 && ga > 0.0 && ga < 180.0)) {
    why = " The cell angles of phase" + phase_text(n) + " must lie strictly between 0 and 180 degrees";
  } else {
    const double d2r = 3.14159265358979323846 / 180.0;
    const double ca = std::cos(al * d2r), cb = std::cos(be * d2r), cg = std::cos(ga * d2r);
    const double f = 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg;
    // The diagonal of the reciprocal metric, sin^2 / (length^2 f), must be a
    // single-precision number as well (a length of 1e-30 would make it Inf).
    const double sa = std::sin(al * d2r), sb = std::sin(be * d2r), sg = std::sin(ga * d2r);
    const double big = 3.0e38;
    if (!(f > 1.0e-6))
      why = " The cell angles of phase" + phase_text(n) + " give no cell (a singular metric)";
    else if (!(sa * sa / (a * a * f) < big && sb * sb / (b * b * f) < big && sg * sg / (c * c * f) < big &&
               a * a < big && b * b < big && c * c < big))
      why = " The cell lengths of phase" + phase_text(n) + " give a metric beyond single precision";
  }
  if (why.empty()) return true;
  set_pcr_error({why}, aLine, su::scan_line_count);
  return false;
}

void cell_step(int n, int p) {
  cellx::aa = PAR(n, 6, p);
  cellx::b = PAR(n, 7, p);
  cellx::c = PAR(n, 8, p);
  cellx::alpha = PAR(n, 9, p);
  cellx::beta = PAR(n, 10, p);
  cellx::gamma = PAR(n, 11, p);
  tessival_codes::cell_const(n, p);
  const float cell[6] = {cellx::aa, cellx::b, cellx::c, cellx::alpha, cellx::beta, cellx::gamma};
  for (int k = 1; k <= 6; ++k) SAVEC(n, k, p) = cell[k - 1];
  PAR(n, 6, p) = cellx::al(1, 1);
  PAR(n, 7, p) = cellx::al(2, 2);
  PAR(n, 8, p) = cellx::al(3, 3);
  PAR(n, 9, p) = cellx::al(2, 3);
  PAR(n, 10, p) = cellx::al(1, 3);
  PAR(n, 11, p) = cellx::al(1, 2);
  PREF(n, 4, 1, p) = squared_length(PREF(n, 1, 1, p), PREF(n, 2, 1, p), PREF(n, 3, 1, p));
  for (rarray<2>* v : {&PST, &PSZ, &PSH}) (*v)(n, 4) = squared_length((*v)(n, 1), (*v)(n, 2), (*v)(n, 3));
  if ((NORI(p) == 2 || NORI(p) == 3) && Naxes(n, p) > 0)
    for (int i = 1; i <= Naxes(n, p); ++i)
      PREF(n, 4, i, p) = squared_length(PREF(n, 1, i, p), PREF(n, 2, i, p), PREF(n, 3, i, p));
}

// The coordinate along the stacking axis of a layered phase stands in the
// file in angstrom: it becomes a fraction of the cell length read for the
// first pattern of the phase.
void layer_coordinates(int n, int p) {
  const int axis = LAYERT(n);
  if (axis < 1 || axis > 3) return;
  const float len = SAVEC(n, axis, p);
  if (len <= 0.0f) return;
  int offset = 0;
  for (int q = 1; q < n; ++q) offset += NATOM(q);
  const bool rigid = std::abs(JBT(n)) == 4;
  for (int a = offset + 1; a <= offset + NATOM(n); ++a) {
    if (rigid && !is_first(ATEXT(a)) && !is_free(ATEXT(a))) continue;
    XL(a, axis) /= len;
    if (rigid && is_first(ATEXT(a))) XL(a, 11 + axis) /= len;
  }
}

bool read_pattern_block(int n, int p, bool first_block) {
  const bool scale_form = std::abs(IRF(n, p)) == 4 || ICRYG == 4;
  const bool tof = IXUNIT(p) == 1;
  const peak_shapes::peak_shape& shape = peak_shapes::traits(NPRO(n, p));
  // Scale line.
  if (!scale_form) {
    if (!prof_pair(n, p, {1, 17, 2, 18, 19, 20}, &ISMO(n))) return false;
    if (shape.no_shape_items)
      for (int s = 17; s <= 20; ++s) APAR(n, s, p) = 0.0f;
  } else {
    ISMO(n) = 0;
    if (N_domains(n) > 0) {
      if (!prof_pair(n, p, {1, 2, 3, 4, 5, 12}, nullptr, 0)) return false;
    } else {
      if (!prof_pair(n, p, {1, 2, 3, 4, 5, 12}, &NUM_SCALE(n))) return false;
    }
  }
  if (std::abs(JBT(n)) == 2 && tof) {
    PAR(n, 17, p) = 0.0f;
    APAR(n, 17, p) = 0.0f;
  }
  // Continuation of the scale factors or domain fractions, written in the
  // scale-factor form only.
  if (scale_form) {
    const int m = N_domains(n) > 0 ? N_domains(n) : NUM_SCALE(n);
    const int needed = N_domains(n) == 0 ? -1 : 0;
    if (m > 6 && !prof_pair(n, p, {20, 21, 22, 23, 24, 25}, nullptr, needed)) return false;
    if (m > 12 && !prof_pair(n, p, {26, 27, 28, 29, 30, 31}, nullptr, needed)) return false;
    if (m > 18 && !prof_pair(n, p, {32, 33, 34, 36, 37, 38}, nullptr, needed)) return false;
    // The last domain's fraction is 1 minus the others: a refinement code on
    // it would give a parameter without derivative (a singular matrix).
    const int nd = N_domains(n);
    if (nd > 0 && nd < 24 && engine::tessival_codes::code_number(APAR(n, integrated_mod::scale_slot(nd + 1), p)) != 0) {
      set_pcr_error({" The fraction of the last twin domain is 1 minus the others and cannot be refined. Phase: " +
                     ff::write("(i3)", {n})},
                    aLine, su::scan_line_count);
      return false;
    }
  }
  // Width line.
  if (!scale_form) {
    if (!prof_pair(n, p, {3, 4, 5, 15, 16, 34, 51}, &ISI(n))) return false;
  } else {
    ISI(n) = 0;
    if (!prof_pair(n, p, {13, 14, 15, 16, 17, 18, 19}, &IEXTINC(n))) return false;
    if (std::fabs(APAR(n, 13, p)) > 0.001f && IEXTINC(n) == 0) IEXTINC(n) = 1;
  }
  if (!scale_form && (tof || shape.split) && !prof_run(n, p, 46, 5)) return false;
  // Cell line.
  if (!prof_values(n, p, std::vector<int>{6, 7, 8, 9, 10, 11})) return false;
  if (!cell_is_valid(n, p)) return false;
  if (first_block) {
    const auto h = aLine.find('#');
    CEL_INFO(n) = h == std::string::npos ? std::string() : crystlib::cut(aLine.substr(h), len_CEL_INFO);
  }
  if (!prof_codes(n, p, std::vector<int>{6, 7, 8, 9, 10, 11})) return false;
  if (scale_form)
    for (int s = 6; s <= 11; ++s) APAR(n, s, p) = 0.0f;
  // Line after the cell.
  if (scale_form) {
    if (!prof_run(n, p, 35, 5)) return false;
  } else if (shape.tch_widths && !tof) {
    // S_L and D_L may be left out (files written for other peak shapes).
    if (!prof_pair(n, p, {12, 13, 14, 35, 36, 37, 41, 42}, nullptr, 6)) return false;
  } else {
    if (!prof_pair(n, p, {12, 13, 14, 35, 36, 37})) return false;
  }
  if (!scale_form) {
    if (tof && shape.tof_two_stage && !prof_run(n, p, 60, 4)) return false;
    if (ph_shift(n, p) != 0 && !prof_run(n, p, 95, 3)) return false;
    // Preferred orientation.
    if (NORI(p) == 1) {
      if (PAR(n, 12, p) < 0.00001f) PAR(n, 12, p) = 1.0f;
    } else if (NORI(p) == 2 || NORI(p) == 3) {
      if (!data_items("ii", {Naxes(n, p), NOrstp(n, p)})) return false;
      if (NOrstp(n, p) == 0 && NORI(p) == 3) NOrstp(n, p) = 20;
      if (Naxes(n, p) > 5) {
        set_pcr_error({"  Maximum 5 preferred orientation directions"}, aLine, su::scan_line_count);
        su::iErr_fmt = -2;
        return false;
      }
      Naxes(n, p) = std::max(Naxes(n, p), 0);
      for (int i = 1; i <= Naxes(n, p); ++i) {
        if (!data_items("fffffff", {PREF(n, 1, i, p), PREF(n, 2, i, p), PREF(n, 3, i, p), PAR(n, 83 + 2 * i, p),
                                    APAR(n, 83 + 2 * i, p), PAR(n, 84 + 2 * i, p), APAR(n, 84 + 2 * i, p)}))
          return false;
        if (PAR(n, 83 + 2 * i, p) < 0.00001f) PAR(n, 83 + 2 * i, p) = 1.0f;
      }
      // The fractions are not independent.
      if (Naxes(n, p) > 0) APAR(n, 84 + 2 * Naxes(n, p), p) = 0.0f;
    }
  }
  if (IUVW(p) == 1 && !prof_run(n, p, 43, 3)) return false;
  if (shape.items_41_42_read && !data_items("ffff", {PAR(n, 41, p), APAR(n, 41, p), PAR(n, 42, p), APAR(n, 42, p)}))
    return false;
  if (!read_anisotropic_lines(n, p)) return false;
  if (IFURT(n) > 0) {
    if (97 + IFURT(n) > MPAR)
      return capacity_error("further parameters of a phase", IFURT(n), MPAR - 97, aLine, su::scan_line_count);
    for (int i = 1; i <= IFURT(n); ++i) {
      if (!data_line("9ff")) return false;
      if (!take_items({ff::in_item::text(NAMEF(n, i), 9), PAR(n, 97 + i, p), APAR(n, 97 + i, p)})) return false;
    }
  }
  cell_step(n, p);
  if (first_block) layer_coordinates(n, p);
  read_special_refl(n, p);
  return su::iErr_fmt == 0;
}

}  // namespace

void read_phprof(int n) {
  // A phase whose atom lines are not read still carries its
  // cell-transformation lines before the profile blocks.
  if (cell_lines_phase == n && !read_cell_transformation(n)) return;
  bool first_block = true;
  for (int p = 1; p <= N_PATT; ++p) {
    if (JCONTR(n, p) == 0) continue;
    if (!read_pattern_block(n, p, first_block)) return;
    first_block = false;
  }
  // Propagation vectors.
  for (int j = 1; j <= NVK(n); ++j) {
    if (!data_items("fff", {PVK(n, j, 1), PVK(n, j, 2), PVK(n, j, 3)})) return;
    if (!data_items("fff", {AVK(n, j, 1), AVK(n, j, 2), AVK(n, j, 3)})) return;
  }
  const bool magnetic1 = std::abs(JBT(n)) == 1 && NVK(n) > 0;
  if (magnetic1) {
    CHIRAL(n) = false;
    const std::string lat = crystlib::rtrim(Spgr(n).SPG_lat);
    for (int j = 1; j <= NVK(n); ++j) {
      const crystlib::vec3f k{PVK(n, j, 1), PVK(n, j, 2), PVK(n, j, 3)};
      if (!crystlib::propagation_vectors::k_equiv_minus_k(k, lat)) {
        CHIRAL(n) = true;
        break;
      }
    }
    if (CHIRAL(n)) {
      // The chiral fractions are announced by their comment line.
      std::string line;
      if (read_whole(line, header_line) != 0) {
        CHIRAL(n) = false;
        su::iErr_fmt = 0;
      } else if (line.find("Chiral") == std::string::npos) {
        CHIRAL(n) = false;
        step_back();
      } else {
        for (int p = 1; p <= N_PATT; ++p)
          if (!data_items("ff", {PAR(n, 39, p), APAR(n, 39, p)})) return;
      }
    }
    for (int p = 1; p <= N_PATT; ++p)
      if (IRF(n, p) == 0) IRF(n, p) = -1;
  }
}

void read_special_refl(int n, int ip) {
  const int nsp = Nref_sp(n, ip);
  if (nsp <= 0) return;
  int m0 = 0;
  for (int q = 1; q < n; ++q) m0 += std::max(Nref_sp(q, ip), 0);
  // Three profile slots each from slot 98 on: 84 reflections per pattern.
  const int max_sp = (MPAR - 97) / 3;
  if (m0 + nsp > max_sp) {
    capacity_error("special reflections of a pattern", m0 + nsp, max_sp, aLine, su::scan_line_count);
    return;
  }
  if (IFURT(n) > 0 && 3 * m0 < IFURT(n)) {
    set_pcr_error({" The special reflections of phase" + phase_text(n) + " in pattern" + phase_text(ip) +
                       " would take the slots of its further parameters"},
                  aLine, su::scan_line_count);
    return;
  }
  // One store for the run, with room for the most special reflections a
  // pattern can hold, for every phase and pattern of the job.
  const int nph = std::max(NPHASE, n);
  if (!hkl_sp.allocated() || hkl_sp.size(2) < max_sp || hkl_sp.size(3) < nph || hkl_sp.size(4) < NPATT) {
    if (hkl_sp.allocated()) memo -= 16LL * hkl_sp.size(2) * hkl_sp.size(3) * hkl_sp.size(4);
    hkl_sp.deallocate();
    hkl_sp.allocate(4, max_sp, nph, NPATT);
    memo += 16LL * max_sp * nph * NPATT;
  }
  for (int j = 1; j <= nsp; ++j) {
    const int s = 98 + 3 * (m0 + j - 1);
    if (!data_items("iiiiffffff", {hkl_sp(1, j, n, ip), hkl_sp(2, j, n, ip), hkl_sp(3, j, n, ip), hkl_sp(4, j, n, ip),
                                   PAR(n, s, ip), APAR(n, s, ip), PAR(n, s + 1, ip), APAR(n, s + 1, ip),
                                   PAR(n, s + 2, ip), APAR(n, s + 2, ip)}))
      return;
    if (!indices_held({hkl_sp(1, j, n, ip), hkl_sp(2, j, n, ip), hkl_sp(3, j, n, ip)},
                      "The indices of special reflection " + std::to_string(j) + " of phase" + phase_text(n)))
      return;
  }
}

}  // namespace engine::read_pcr_mod
