// Reflection codes, the block layout, the ordering of a block by position
// and the geometric intensity factors of a reflection.
#include "engine/freflect.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>
#include <string>
#include <vector>

#include "crystlib/otl_math_gen_basic.h"
#include "engine/dfinou.h"
#include "engine/tof_absorption.h"
#include "engine/peak_shapes.h"

namespace engine::reflections_mod {

namespace tp = engine::tessival_params;
namespace mg = crystlib::math_gen;

int code_reflection(int iph, int w, int h, int k, int l) {
  if (!irefs_fits(h, k, l)) {
    const std::string hkl = "(" + std::to_string(h) + "," + std::to_string(k) + "," + std::to_string(l) + ")";
    tessival_inout::stop_cond(" Reflection " + hkl + " of phase " + std::to_string(iph) +
                                  ": an index outside -128..127 cannot be coded in the reflection list",
                              1);
  }
  return irefs_pack(iph, w, h, k, l);
}

int block_offset(int iph, int ipatt) {
  int n = 0;
  for (int j = 1; j < iph; ++j) n += tp::Num_refl(j, ipatt);
  return n;
}

// ------------------------------------------------------------------ sorting

namespace {

// Work storage of the sort, kept between calls: the list is ordered again in
// every cycle of a multi-phase pattern.
std::vector<int> sort_ind;
std::vector<int> sort_itmp;
std::vector<float> sort_rtmp;
std::vector<char> sort_btmp;

// Rows first..first+n-1 of a column (contiguous in memory) put in the order
// of sort_ind.
template <class T, class Tmp>
void permute_column(T* col, int n, Tmp& t) {
  t.resize(static_cast<size_t>(n));
  // Local pointers: the column is not known to the compiler to be apart from
  // the work vectors, so the gather would reload their storage every row.
  auto* const tmp = t.data();
  const int* const ind = sort_ind.data();
  std::copy_n(col, n, tmp);
  for (int i = 0; i < n; ++i) col[i] = static_cast<T>(tmp[ind[i]]);
}

template <class Arr, class Tmp>
void permute(Arr& a, int first, int n, int p, Tmp& t) {
  permute_column(&a(first, p), n, t);
}

}  // namespace

void sort_rhkl(int ipatt, int nmax, int iph) {
  int first = 1, n = 0;
  const bool all = iph == all_phases;
  if (all) {
    n = block_offset(tp::NPHASE + 1, ipatt);
  } else {
    first = block_offset(iph, ipatt) + 1;
    n = tp::Num_refl(iph, ipatt);
  }
  if (n <= 1 || nmax <= 0) return;
  // The stable order by position; an odd-even transposition of the block
  // reaches the same order within n passes, and the block never holds more
  // than nmax rows. The positions are one contiguous column. A block already
  // in order (no position below the one before it, none of them NaN) keeps
  // every row where it is, so nothing is moved.
  const float* const pos = &tp::REFS(first, 2, ipatt);
  bool ordered = true;
  for (int i = 0; i < n && ordered; ++i)
    ordered = !std::isnan(pos[i]) && (i == 0 || !(pos[i] < pos[i - 1]));
  if (ordered) return;
  sort_ind.resize(static_cast<size_t>(n));
  std::iota(sort_ind.begin(), sort_ind.end(), 0);
  std::stable_sort(sort_ind.begin(), sort_ind.end(), [pos](int a, int b) { return pos[a] < pos[b]; });

  // Arrays that depend on the profile: in the all-phases mode every array one
  // of the phases may use follows.
  const int npr = all ? 7 : tp::NPRO(iph, ipatt);
  const int res = tp::IRESO(ipatt), uni = tp::IXUNIT(ipatt);
  // Time-of-flight rows always carry their widths and eta, whatever the
  // phase's profile number.
  const bool shape = peak_shapes::traits(npr).reflection_widths || uni == 1;
  const bool irf_cw = shape && (all || (res != 0 && uni == 0));
  const bool irf_tof = shape && (all || (res == 5 && uni == 1));

  permute(tp::IREFS, first, n, ipatt, sort_itmp);
  for (int j = 1; j <= 6; ++j) permute_column(&tp::REFS(first, j, ipatt), n, sort_rtmp);
  permute(tp::MLT, first, n, ipatt, sort_itmp);
  permute(tp::IHKL, first, n, ipatt, sort_itmp);
  permute(tp::ICOD, first, n, ipatt, sort_itmp);
  if (shape) {
    permute(tp::HALFL, first, n, ipatt, sort_rtmp);
    permute(tp::HALFG, first, n, ipatt, sort_rtmp);
    permute(tp::GAM, first, n, ipatt, sort_rtmp);
    permute(tp::SPEC_REF, first, n, ipatt, sort_btmp);
  }
  if (irf_cw || irf_tof) {
    permute(tp::CCI, first, n, ipatt, sort_rtmp);
    permute(tp::GGI, first, n, ipatt, sort_rtmp);
  }
  if (irf_cw) {
    permute(tp::SL_I, first, n, ipatt, sort_rtmp);
    permute(tp::DL_I, first, n, ipatt, sort_rtmp);
  }
  permute(tp::FF, first, n, ipatt, sort_rtmp);
  permute(tp::CORR, first, n, ipatt, sort_rtmp);
  permute(tp::ASFA, first, n, ipatt, sort_rtmp);
  permute(tp::BSFA, first, n, ipatt, sort_rtmp);
  // The phase angle, or the reflection's own shift factor read from a file of
  // reflections, which no later computation replaces.
  permute(tp::PHASEN, first, n, ipatt, sort_rtmp);
  // FOBS and SIGM stay: the profile rows receive them only after the last
  // ordering, and integrated data keep theirs at the top of the store.
}

// ------------------------------------------------------------------ intensity factors

namespace {

// Whether the correction table multiplies the factor: a table of points
// (Cor 1), or a Cor 2 table whose kind is polynomial.
bool table_applies(int ipatt) {
  return tp::ICORR(ipatt) == 1 || (tp::ICORR(ipatt) == 2 && tp::ITYCORR(ipatt) == 1);
}

}  // namespace

void corr_int(int ipatt, float x, float& f) {
  const int n = tp::NPCORR(ipatt);
  if (tp::ICORR(ipatt) == 1) {
    // A table of points: linear interpolation in the interval below x, the
    // first interval below the first point and the last one above the last.
    if (n < 2) {
      f = n == 1 ? tp::CORRV(1, ipatt) : 1.0f;
      return;
    }
    int i = mg::locate_r(std::span<const float>(&tp::CORRP(1, ipatt), static_cast<size_t>(n)), n, x);
    i = std::clamp(i, 1, n - 1);
    const float x1 = tp::CORRP(i, ipatt), x2 = tp::CORRP(i + 1, ipatt);
    const float y1 = tp::CORRV(i, ipatt), y2 = tp::CORRV(i + 1, ipatt);
    f = x2 != x1 ? y1 + (y2 - y1) * (x - x1) / (x2 - x1) : y1;
    return;
  }
  f = tp::CORRV(1, ipatt);
  float xp = 1.0f;
  for (int i = 2; i <= n; ++i) {
    xp *= x;
    f += tp::CORRV(i, ipatt) * xp;
  }
}

void tof_corr(int ipatt, float d, float t, float& f) {
  const float d2 = d * d;
  f = 0.5f * d2 * d2 * tp::GLB(9, ipatt);
  if (table_applies(ipatt)) {
    float c = 1.0f;
    corr_int(ipatt, t, c);
    f *= c;
  }
}

void lpabs(int iph, int ipatt, float q, float s, float c, float x, float& f) {
  const int uni = tp::IXUNIT(ipatt);
  if (uni == 1) {
    tof_corr(ipatt, q, x, f);
    return;
  }
  if (uni == 2) {
    f = q * q;
    return;
  }
  const int job = tp::JOBTYP(ipatt), ilo = tp::ILOR(ipatt);
  const bool xray = job == 0 || job == 2;
  const float s2 = s * s;
  const float psd = tp::ALPSD(ipatt), mur = tp::RMUT(ipatt);

  float fs = 1.0f;
  if (xray && ilo == 0 && tp::SENT0(ipatt) > 0.0f) {
    const float s0 = mg::sind_sp(tp::SENT0(ipatt) / 2.0f);
    if (s <= s0) fs = s / s0;
  }
  // The detector factor grows without bound where 2theta meets the detector
  // angle; there the Lorentz factor below tends to 0.
  float fd = 1.0f;
  bool fd_infinite = false;
  if (ilo == 1) {
    const float den = mg::sind_sp(x - psd);
    if (den == 0.0f) {
      fd_infinite = true;
    } else {
      fd = 1.0f + mg::sind_sp(psd) / den;
    }
  }

  float a = 1.0f;
  if (mur >= 1.0e-6f && ilo != 5) {
    if ((ilo == 0 || ilo == 3) && tp::IABSCOR(ipatt) == 2) {
      a = tof_absorption::absorption_exp(tof_absorption::exp_coeffs_at(s), mur);
    } else if ((ilo == 0 || ilo == 3) && tp::IABSCOR(ipatt) == 4) {
      a = tof_absorption::absorption_cyl(tof_absorption::cyl_coeffs_at(s), mur);
    } else if (ilo == 2) {
      // exp(-muR/c)/c tends to 0 as 2theta tends to 180.
      a = c > 0.0f ? std::exp(-mur / c) / c : 0.0f;
    } else if (ilo == 4) {
      const float sp = mg::sind_sp(psd), sx = mg::sind_sp(x + psd);
      if (sx <= 0.0f) {
        a = 0.0f;  // the exit path grows without bound
      } else if (sp <= 0.0f) {
        a = std::exp(-mur / sx);
      } else {
        // With u = 1/sin(x + PSD), u0 = 1/sin(PSD): A = (e^(-muR u) - e^(-muR u0)) / (1 - u/u0), written
        // so that it stays exact where u tends to u0 (2theta -> 0 or 180 - 2 PSD), with the limit
        // muR u0 e^(-muR u0) there.
        const float u0 = 1.0f / sp, du = 1.0f / sx - u0;
        if (du == 0.0f) {
          a = mur * u0 * std::exp(-mur * u0);
        } else {
          a = -u0 * std::exp(-mur * u0) * std::expm1(-mur * du) / du;
        }
      }
    }
  }
  if (ilo == 5 && xray) {
    for (int k = 1; k < iph; ++k) a *= std::exp(-2.0f * tp::RMUA(k, ipatt) / s);
    const float t = tp::RMUA(iph, ipatt);
    if (t > 1.0e-5f) a *= (1.0f - std::exp(-2.0f * t / s)) / (2.0f * t);
  }

  if (ilo == -1) {
    f = a;
  } else if (s2 * c <= 0.0f || fd_infinite) {
    f = 0.0f;  // no finite Lorentz factor at 2theta = 0 or 180
  } else if (ilo == 1) {
    f = a / (fd * 2.0f * s2 * c);
  } else {
    f = a / (2.0f * s2 * c);
  }

  if (xray && ilo != -1) {
    const float cos2 = 1.0f - 2.0f * s2;
    const float k2 = cos2 * cos2;
    const float r = tp::RKK(ipatt), cm = tp::CTHM(ipatt);
    if (tp::INSTR(ipatt) == 4) {
      f *= (1.0f - r) + r * k2;
    } else if (ilo == 0 || ilo == 1) {
      f *= fs * (1.0f + cm * k2);
    } else if (ilo == 2 || ilo == 4) {
      const float rc = std::sqrt(cm);
      f *= fs * ((1.0f - r) * (1.0f + rc * k2) / (1.0f + rc) + r * (1.0f + cm * k2) / (1.0f + cm));
    } else if (ilo == 3) {
      f *= (1.0f - r) + r * k2;
    }
  }
  if (table_applies(ipatt)) {
    float t = 1.0f;
    corr_int(ipatt, x, t);
    f *= t;
  }
}

}  // namespace engine::reflections_mod
