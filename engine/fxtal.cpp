// Calculated integrated intensities: the structure factor of a row by the
// phase type, the refinement pass with derivatives and normal equations
// (batch scales or twin-domain fractions), the first calculation, the
// calculation-only job and the form-factor table of a phase.
#include "engine/fxtal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

#include "crystlib/cpu_features.h"
#include "crystlib/fortran_format.h"
#include "engine/cellx.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/flipr.h"
#include "engine/fscat.h"
#include "engine/fstrfac.h"
#include "engine/fstrfac_corr.h"
#include "engine/zv_mag.h"
#include "engine/zvform.h"
#include "engine/zvrgb.h"

namespace engine::integrated_mod {

namespace ff = crystlib::fortran_format;
namespace io = engine::tessival_inout;
namespace lk = engine::fcal1::links;
using crystlib::vec3f;

int scale_slot(int c) {
  static constexpr int table[25] = {1,  1,  2,  3,  4,  5,  12, 20, 21, 22, 23, 24, 25,
                                    26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};
  return c >= 0 && c <= 24 ? table[c] : 1;
}

phase_rows rows_of(int ph) {
  int before = 0;
  for (int q = 1; q < ph; ++q) before += tp::NOBS(q);
  phase_rows r;
  r.hi = tp::MaxREFLT - before;
  r.lo = std::max(1, tp::MaxREFLT - before - tp::NOBS(ph) + 1);
  if (tp::NOBS(ph) <= 0) r.lo = r.hi + 1;
  return r;
}

namespace {

int companions_of(int ph, int ipat) {
  const phase_rows rr = rows_of(ph);
  int n = 0;
  for (int r = rr.hi; r >= rr.lo; --r)
    if (tp::IWW(r, ipat) != 0) ++n;
  return n;
}

}  // namespace

int companion_base(int ph, int ipat) {
  int all = 0;
  for (int q = 1; q <= tp::NPHASE; ++q) all += tp::NOBS(q);
  int base = tp::MaxREFLT - all;
  for (int q = 1; q < ph; ++q) base -= companions_of(q, ipat);
  // Reflections of the powder phases of the pattern fill the bottom rows.
  int bottom = 0;
  for (int q = 1; q <= tp::NPHASE; ++q)
    if (std::abs(tp::IRF(q, ipat)) != 4 && tp::ICRYG != 4) bottom += tp::Num_refl(q, ipat);
  if (base - companions_of(ph, ipat) < bottom + 1)
    io::stop_cond(" Too many reflections: no room for the lambda/2 companions of phase " + std::to_string(ph) +
                      " (increase MaxREFLT)",
                  1);
  return base;
}

namespace {

// indices_of for the rows of one phase in one pattern: the phase's metric
// taken once, for a pass over its rows in which it stays as it is.
struct row_indices {
  row_indices(int ipat, int ph)
      : ipat(ipat),
        ph(ph),
        A(tp::PAR(ph, 6, ipat)),
        B(tp::PAR(ph, 7, ipat)),
        C(tp::PAR(ph, 8, ipat)),
        D(tp::PAR(ph, 9, ipat)),
        E(tp::PAR(ph, 10, ipat)),
        F(tp::PAR(ph, 11, ipat)) {}
  float quarter_q(const vec3f& h) const {
    return 0.25f * (A * h(1) * h(1) + B * h(2) * h(2) + C * h(3) * h(3) + D * h(2) * h(3) + E * h(1) * h(3) +
                    F * h(1) * h(2));
  }
  void of(int r, int hkl[3], vec3f& h, float& s2) const {
    const int v = std::abs(tp::IREFS(r, ipat));
    hkl[0] = ((v / 65536) % 256) - 128;
    hkl[1] = ((v / 256) % 256) - 128;
    hkl[2] = (v % 256) - 128;
    h(1) = float(hkl[0]), h(2) = float(hkl[1]), h(3) = float(hkl[2]);
    const int ivk = tp::IHKL(r, ipat);
    if (ivk > 0 && ivk <= tp::N_EQ) [[unlikely]]
      for (int i = 1; i <= 3; ++i) h(i) += tp::PVK(ph, ivk, i);
    s2 = quarter_q(h);
  }
  int ipat, ph;
  float A, B, C, D, E, F;
};

}  // namespace

void indices_of(int ipat, int ph, int r, int hkl[3], vec3f& h, float& s2) { row_indices(ipat, ph).of(r, hkl, h, s2); }

float quarter_q(int ipat, int ph, const vec3f& h) { return row_indices(ipat, ph).quarter_q(h); }

namespace {

// Loads the phase's metric into the current-cell block.
void set_metric(int ipat, int ph) {
  cellx::al(1, 1) = tp::PAR(ph, 6, ipat);
  cellx::al(2, 2) = tp::PAR(ph, 7, ipat);
  cellx::al(3, 3) = tp::PAR(ph, 8, ipat);
  cellx::al(2, 3) = tp::PAR(ph, 9, ipat);
  cellx::al(1, 3) = tp::PAR(ph, 10, ipat);
  cellx::al(1, 2) = tp::PAR(ph, 11, ipat);
}

}  // namespace

crystlib::mat3f metric_matrix(int ipat, int ph) { return micro_structure_mod::packed_metric(ph, ipat); }

int atom_offset_of(int ph) {
  int off = 0;
  for (int q = 1; q < ph; ++q) off += tp::NATOM(q);
  return off;
}

namespace {

void call(lk::sf_routine f, const char* name, int ipat, int r, int ph, int nsym, int nat, int off, int cen,
          const vec3f& h, float s2, float& f2) {
  if (!f) lk::missing(name);
  f(ipat, r, ph, nsym, nat, off, cen, h, s2, f2);
}

// One magnetic routine of the phase (helices, basis functions or Fourier
// components) with the optional chirality and domain matrix.
float magnetic_value(int ipat, int r, int ph, int nsym, int nat, int off, int cen, const vec3f& h, float s2,
                     const int* chir, const zv_mag::mat3i* dom, bool helices = true) {
  float f = 0.0f;
  if (helices && tp::JHELIX(ph) == 2)
    zvform::calmag_helix(ipat, r, ph, nsym, nat, off, cen, h, s2, f, chir, dom);
  else if (tp::ISYM(ph) == -2)
    zv_mag::calmag_bas(ipat, r, ph, nsym, nat, off, cen, h, s2, f, chir, dom);
  else
    zv_mag::calmag(ipat, r, ph, nsym, nat, off, cen, h, s2, f, chir, dom);
  return f;
}

// The magnetic contribution of a phase with a set of magnetic domains: the
// population-weighted sum over the domains (and both chiralities when the
// set has two populations per domain). Each routine adds its own
// derivatives; they enter weighted by the domain's population, and each
// refined population gets the difference of its domain's value from that of
// the last domain (which takes no derivative of its own). Without full, one
// population per domain, no helices and no population derivatives (the
// fundamentals of a nuclear and magnetic phase).
float magnetic_domains(int ipat, int r, int ph, int nsym, int nat, int off, int cen, const vec3f& h, float s2,
                       int set, bool full = true) {
  const tp::magdom_set_type& S = tp::MagDom(set);
  const int nd = S.nd, nk = full && S.chir ? 2 : 1;
  if (nd < 1) return 0.0f;
  const int n = tp::DERIV.size() == 0 ? 0 : std::clamp(tp::MAXS, 0, tp::DERIV.size());
  static std::vector<float> d0;
  static std::vector<double> acc;
  d0.assign(n > 0 ? &tp::DERIV(1) : nullptr, n > 0 ? &tp::DERIV(1) + n : nullptr);
  acc.assign(static_cast<size_t>(n), 0.0);
  float F[2][tp::N_MAGDOM] = {};
  double M = 0.0;
  const int chir = 1;
  for (int j = 1; j <= nd; ++j) {
    zv_mag::mat3i dom;
    for (int a = 1; a <= 3; ++a)
      for (int b = 1; b <= 3; ++b) dom(a, b) = S.dmat(a, b, j);
    for (int k = 1; k <= nk; ++k) {
      for (int q = 1; q <= n; ++q) tp::DERIV(q) = d0[static_cast<size_t>(q - 1)];
      const float f = magnetic_value(ipat, r, ph, nsym, nat, off, cen, h, s2, k == 2 ? &chir : nullptr, &dom, full);
      F[k - 1][j - 1] = f;
      const float p = S.pop(k, j);
      M += static_cast<double>(p) * f;
      for (int q = 1; q <= n; ++q) acc[static_cast<size_t>(q - 1)] += static_cast<double>(p) * (tp::DERIV(q) - d0[static_cast<size_t>(q - 1)]);
    }
  }
  for (int q = 1; q <= n; ++q) tp::DERIV(q) = d0[static_cast<size_t>(q - 1)] + static_cast<float>(acc[static_cast<size_t>(q - 1)]);
  if (!full) return static_cast<float>(M);
  const float ref = F[nk - 1][nd - 1];
  auto add = [&](float code, float value) {
    const int num = static_cast<int>(code);  // truncated toward zero
    if (num >= 1 && num <= n) tp::DERIV(num) += value;
  };
  if (nk == 1) {
    for (int j = 1; j < nd; ++j) add(S.lpop(1, j), F[0][j - 1] - ref);
  } else {
    for (int j = 1; j <= nd; ++j)
      for (int k = 1; k <= 2; ++k) add(S.lpop(k, j), F[k - 1][j - 1] - ref);
  }
  return static_cast<float>(M);
}

// The magnetic contribution of a row: helices, basis functions or Fourier
// components, summed over the phase's magnetic domains when it has a set of
// them. A phase with a chiral fraction p (phase parameter 39) takes
// (1 - p) F + p F(second chirality domain), with the derivatives mixed alike
// and that of p.
float magnetic(int ipat, int r, int ph, int nsym, int nat, int off, int cen, const vec3f& h, float s2) {
  if (tp::MagDom_set(ph) != 0) return magnetic_domains(ipat, r, ph, nsym, nat, off, cen, h, s2, tp::MagDom_set(ph));
  const int n = tp::DERIV.size() == 0 ? 0 : std::clamp(tp::MAXS, 0, tp::DERIV.size());
  static std::vector<float> d0, d1;
  if (tp::CHIRAL(ph) && n > 0) d0.assign(&tp::DERIV(1), &tp::DERIV(1) + n);
  float f2 = 0.0f;
  if (tp::JHELIX(ph) == 2)
    call(lk::calmag_helix, "calmag_helix (helical magnetic structures)", ipat, r, ph, nsym, nat, off, cen, h, s2, f2);
  else if (tp::ISYM(ph) == -2)
    call(lk::calmag_bas, "calmag_bas (magnetic basis functions)", ipat, r, ph, nsym, nat, off, cen, h, s2, f2);
  else
    call(lk::calmag, "calmag (magnetic structure factors)", ipat, r, ph, nsym, nat, off, cen, h, s2, f2);
  if (!tp::CHIRAL(ph)) return f2;
  if (n > 0) d1.assign(&tp::DERIV(1), &tp::DERIV(1) + n);
  const int chir = 1;
  float fc = 0.0f;
  if (tp::JHELIX(ph) == 2)
    zvform::calmag_helix(ipat, r, ph, nsym, nat, off, cen, h, s2, fc, &chir);
  else if (tp::ISYM(ph) == -2)
    zv_mag::calmag_bas(ipat, r, ph, nsym, nat, off, cen, h, s2, fc, &chir);
  else
    zv_mag::calmag(ipat, r, ph, nsym, nat, off, cen, h, s2, fc, &chir);
  const float p = tp::PAR(ph, 39, ipat);
  for (int j = 1; j <= n; ++j) {
    const float a = d1[static_cast<size_t>(j - 1)] - d0[static_cast<size_t>(j - 1)];
    const float b = tp::DERIV(j) - d1[static_cast<size_t>(j - 1)];
    tp::DERIV(j) = d0[static_cast<size_t>(j - 1)] + (1.0f - p) * a + p * b;
  }
  const int code = tp::LPAR(ph, 39, ipat);
  if (code >= 1 && code <= n && std::abs(tp::ICRYG) < 2) tp::DERIV(code) += tp::APAR(ph, 39, ipat) < 0.0f ? f2 - fc : fc - f2;
  return (1.0f - p) * f2 + p * fc;
}

void set_bk(int ipat, int r, float v) {
  const int row = tp::MaxPOINT - tp::MaxREFLT + r;
  if (row >= 1 && row <= tp::MaxPOINT) tp::BK(row, ipat) = v;
}

}  // namespace

void integ_seljbt(int ipat, int r, int ph, int nsym, int nat, int off, int cen, const int hkl_int[3], const vec3f& h,
                  float s2, float& f2) {
  const int jbt = tp::JBT(ph);
  switch (jbt) {
    case 0: call(lk::stfac, "stfac (nuclear structure factors)", ipat, r, ph, nsym, nat, off, cen, h, s2, f2); return;
    case 4: call(lk::strmod, "strmod (rigid-body structure factors)", ipat, r, ph, nsym, nat, off, cen, h, s2, f2);
      return;
    case 5:
    case -5:
      if (!lk::magmod) lk::missing("magmod (user magnetic models)");
      lk::magmod(ipat, r, ph, nsym, nat, off, cen, hkl_int, h, s2, f2);
      set_bk(ipat, r, f2);
      return;
    case 1:
    case -1:
      f2 = magnetic(ipat, r, ph, nsym, nat, off, cen, h, s2);
      set_bk(ipat, r, f2);
      return;
    case 10:
    case -10: {
      if (tp::ITYPDATA(ph) == 2) {
        flipr_mod::flipr(ipat, r, ph, nsym, nat, off, cen, h, s2, f2);
        return;
      }
      if (tp::IHKL(r, ipat) != 0) {
        f2 = magnetic(ipat, r, ph, nsym, nat, off, cen, h, s2);
        set_bk(ipat, r, f2);
        return;
      }
      float FN = 0.0f, FM = 0.0f;
      if (tp::ICOD(r, ipat) > 0)
        call(lk::stfac, "stfac (nuclear structure factors)", ipat, r, ph, nsym, nat, off, cen, h, s2, FN);
      if (tp::NMAGR(ph) != 0 && tp::NVK(ph) == 0) {
        if (const int d = tp::MagDom_set(ph); d != 0) {
          // The fundamentals of a nuclear and magnetic phase: the domains'
          // population-weighted sum, without chirality, helices or
          // population derivatives.
          FM = magnetic_domains(ipat, r, ph, nsym, nat, off, cen, h, s2, d, false);
        } else if (tp::ISYM(ph) == -2)
          call(lk::calmag_bas, "calmag_bas (magnetic basis functions)", ipat, r, ph, nsym, nat, off, cen, h, s2, FM);
        else
          call(lk::calmag, "calmag (magnetic structure factors)", ipat, r, ph, nsym, nat, off, cen, h, s2, FM);
        set_bk(ipat, r, FM);
      }
      f2 = FN + FM;
      return;
    }
    case 15:
    case -15:
      call(lk::mod_stfac, "mod_stfac (modulated structures)", ipat, r, ph, nsym, nat, off, cen, h, s2, f2);
      if (tp::NMAGR(ph) > 0 && tp::MAG_MOD(ph, tp::IHKL(r, ipat), 2) == 1) {
        float fm = 0.0f;
        call(lk::calmag, "calmag (magnetic structure factors)", ipat, r, ph, nsym, nat, off, cen, h, s2, fm);
        f2 += fm;
      }
      return;
    default: return;  // no structure factor for this phase type
  }
}

namespace {

// The same value without derivatives: DERIV is left as it was.
void integ_seljbt_nd(int ipat, int r, int ph, int nsym, int nat, int off, int cen, const int hkl_int[3],
                     const vec3f& h, float s2, float& f2) {
  // A nuclear phase of the model's own structure factor: the routine's
  // variant without derivatives gives the same bits of |F|^2 and of its
  // stored parts, and leaves DERIV alone.
  if (tp::JBT(ph) == 0 && lk::stfac == lk::stfac_of_model) {
    structure_factors_mod::stfac_variant v;
    v.no_derivatives = true;
    structure_factors_mod::stfac(ipat, r, ph, nsym, nat, off, cen, h.data(), s2, f2, v);
    return;
  }
  // Otherwise the same kernel; the derivatives it adds are taken back.
  static std::vector<float> saved;
  const int n = std::max(tp::MAXS, 0);
  if (n == 0 || tp::DERIV.size() == 0) {
    integ_seljbt(ipat, r, ph, nsym, nat, off, cen, hkl_int, h, s2, f2);
    return;
  }
  saved.assign(&tp::DERIV(1), &tp::DERIV(1) + n);
  integ_seljbt(ipat, r, ph, nsym, nat, off, cen, hkl_int, h, s2, f2);
  std::copy(saved.begin(), saved.end(), &tp::DERIV(1));
}

}  // namespace

void integ_seljbt_light(int ipat, int r, int ph, int nsym, int nat, int off, int cen, const int hkl_int[3],
                        const vec3f& h, float s2, float& f2) {
  // Rigid-body groups have their own routine without derivatives.
  if (tp::JBT(ph) == 4 && lk::strmod == ::engine::rigid_body::strmod) {
    ::engine::rigid_body::strmod_nd(ipat, r, ph, nsym, nat, off, cen, h, s2, f2);
    return;
  }
  integ_seljbt_nd(ipat, r, ph, nsym, nat, off, cen, hkl_int, h, s2, f2);
}

void stfac_nd(int ipat, int, int i, int iph, int nsym, int nat, int off, int cen, const vec3f& hr, float s2,
              float& f2) {
  static std::vector<float> saved;
  const int n = tp::DERIV.size() == 0 ? 0 : std::max(tp::MAXS, 0);
  if (n > 0) saved.assign(&tp::DERIV(1), &tp::DERIV(1) + n);
  call(lk::stfac, "stfac (nuclear structure factors)", ipat, i, iph, nsym, nat, off, cen, hr, s2, f2);
  if (n > 0) std::copy(saved.begin(), saved.end(), &tp::DERIV(1));
}

// ------------------------------------------------------------------ phase setup

phase_setup setup_phase(int ipat, int ph) {
  phase_setup S;
  S.ph = ph;
  S.rows = rows_of(ph);
  S.off = atom_offset_of(ph);
  S.nsym = tp::MLTG(ph);
  S.nat = tp::NATOM(ph);
  S.cen = tp::ICET(ph);
  S.x = tp::PAR(ph, reflections_mod::item_Lamb1_2, ipat);
  S.px = tp::LPAR(ph, reflections_mod::item_Lamb1_2, ipat);
  S.mx = tp::APAR(ph, reflections_mod::item_Lamb1_2, ipat);
  S.half = S.px != 0 || S.x > 1.0e-4f;
  S.flip = std::abs(tp::JBT(ph)) == 10 && tp::ITYPDATA(ph) == 2;
  load_scales(ipat, ph, S);
  S.base = S.rows.hi >= S.rows.lo ? companion_base(ph, ipat) : 0;
  return S;
}

void load_scales(int ipat, int ph, phase_setup& S) {
  S.nd = tp::N_domains(ph);
  S.s0 = tp::PAR(ph, 1, ipat);
  S.ps = tp::LPAR(ph, 1, ipat);
  S.ms = tp::APAR(ph, 1, ipat);
  for (int c = 0; c <= 24; ++c) {
    S.scale[c] = tp::PAR(ph, scale_slot(c), ipat);
    S.pcode[c] = tp::LPAR(ph, scale_slot(c), ipat);
    S.mult[c] = tp::APAR(ph, scale_slot(c), ipat);
  }
  if (S.nd > 0) {
    double sum = 0.0;
    for (int k = 1; k <= 23; ++k) {
      S.frac[k] = tp::PAR(ph, scale_slot(k + 1), ipat);
      S.fcode[k] = tp::LPAR(ph, scale_slot(k + 1), ipat);
      S.fmult[k] = tp::APAR(ph, scale_slot(k + 1), ipat);
    }
    for (int k = 1; k < S.nd; ++k) sum += S.frac[k];
    S.frac[S.nd] = static_cast<float>(1.0 - sum);
    S.fcode[S.nd] = 0;
  }
}

float row_scale(const phase_setup& S, int c) {
  if (S.nd > 0) return S.s0 * S.frac[std::clamp(c, 0, 24)];
  return S.scale[std::clamp(c, 0, 24)];
}

namespace {

void set_deriv(int p, float mult, float v) {
  if (p >= 1 && p <= tp::MAXS) tp::DERIV(p) = mult < 0.0f ? -v : v;
}
void add_deriv(int p, float mult, float v) {
  if (p >= 1 && p <= tp::MAXS) tp::DERIV(p) += mult < 0.0f ? -v : v;
}

// Scale (and twin-fraction) derivatives of a row of batch or domain c with
// squared structure factor F, DERIV already multiplied by the scale.
void scale_derivs(const phase_setup& S, int c, float F) {
  c = std::clamp(c, 0, 24);
  if (S.nd <= 0) {
    set_deriv(S.pcode[c], S.mult[c], F);
    return;
  }
  set_deriv(S.ps, S.ms, S.frac[c] * F);
  if (c == S.nd) {
    for (int k = 1; k < S.nd; ++k)
      if (S.fcode[k] != 0) add_deriv(S.fcode[k], S.fmult[k], -S.s0 * F);
  } else if (c >= 1 && c < 24 && S.fcode[c] != 0) {
    add_deriv(S.fcode[c], S.fmult[c], S.s0 * F);
  }
}

// DERIV(1..nref) as a plain run of floats: d[i - 1] is DERIV(i).
float* deriv_run(int nref) { return nref > 0 ? tp::DERIV.data() : nullptr; }

void clear_deriv(int nref) {
  float* const d = deriv_run(nref);
  for (int i = 0; i < nref; ++i) d[i] = 0.0f;
}

// DERIV(1..nref) times the row's scale.
void scale_deriv(int nref, float scale) {
  float* const d = deriv_run(nref);
  for (int i = 0; i < nref; ++i) d[i] *= scale;
}

// The observation's derivatives: acc[i] += corr DERIV(i) (times x for a
// companion), in double, acc indexed from 1.
void add_deriv_share(double* acc, int nref, double corr) {
  const float* const d = deriv_run(nref);
  for (int i = 0; i < nref; ++i) acc[i + 1] += corr * d[i];
}
void add_deriv_share(double* acc, int nref, double corr, float x) {
  const float* const d = deriv_run(nref);
  for (int i = 0; i < nref; ++i) acc[i + 1] += corr * d[i] * x;
}

// The extinction warning of any reflection of the call, shown once at its end.
bool ext_warned = false;
std::string ext_message;

void correct(int ipat, int r, int ph, const vec3f& h, float s2, float lambda) {
  reflections_mod::correct_int(ipat, r, ph, h.data(), s2, lambda);
  if (reflections_mod::corr_warning) ext_warned = true, ext_message = reflections_mod::corr_warning_mess;
}

void extinction_message() {
  if (ext_warned) io::mess_cons(ext_message);
  ext_warned = false;
}

// One pass over the rows of a phase: FF, CORR of every row and companion;
// with deriv the normal equations, otherwise the sums of observed and
// calculated intensity of the observations used.
void phase_pass(int n, int ph, int nref, bool deriv, double& U, double& V) {
  const phase_setup S = setup_phase(n, ph);
  if (S.rows.hi < S.rows.lo) return;
  set_metric(n, ph);
  // Nothing in the pass changes the phase's metric or the species'
  // scattering values.
  const row_indices indexer(n, ph);
  const structure_factors_mod::species_factor_scope kept_factors(n, S.rows.hi - S.rows.lo + 1);
  if (!deriv) nref = 0;
  std::vector<double> obs_deriv(static_cast<size_t>(nref) + 1, 0.0);
  // Per observation t of each parameter with a derivative (0 for the others).
  std::vector<double> obs_t(static_cast<size_t>(nref) + 1, 0.0);
  const std::ptrdiff_t ld = nref > 1 ? &tp::RJAC(1, 2) - &tp::RJAC(1, 1) : 0;
  double obs_calc = 0.0;
  int nh = 0;
  const float rmua = tp::RMUA(ph, n);
  int hkl[3];
  vec3f h;
  float s2 = 0.0f;
  auto sel = deriv ? integ_seljbt : integ_seljbt_nd;
  for (int r = S.rows.hi; r >= S.rows.lo; --r) {
    indexer.of(r, hkl, h, s2);
    if (deriv) clear_deriv(nref);
    // The wavelength of the row: its own for time of flight.
    const float lambda = tp::JTYP(ph, n) == -1 ? tp::REFS(r, 5, n) : tp::R_LAMBDA(ph);
    float scale = 0.0f, c2 = 0.0f;
    int c = std::abs(tp::ICOD(r, n));
    bool companion = false;
    if (tp::ICOD(r, n) == 0) {
      tp::FF(r, n) = 0.0f;
      tp::CORR(r, n) = 1.0f;
      if (S.half) {
        c = std::abs(tp::IWW(r, n));
        scale = row_scale(S, c);
        companion = tp::IWW(r, n) != 0;
      }
    } else {
      float f2 = 0.0f;
      sel(n, r, ph, S.nsym, S.nat, S.off, S.cen, hkl, h, s2, f2);
      tp::FF(r, n) = f2;
      if (S.flip) {
        tp::CORR(r, n) = 1.0f;
        scale = 1.0f;
      } else {
        scale = row_scale(S, c);
        correct(n, r, ph, h, s2, lambda);
        if (deriv) {
          scale_deriv(nref, scale);
          scale_derivs(S, c, tp::FF(r, n));
        }
      }
      if (deriv) add_deriv_share(obs_deriv.data(), nref, double(tp::CORR(r, n)));
      companion = S.half && tp::IWW(r, n) != 0;
    }
    if (companion) {
      const int r2 = S.base - (++nh);
      const int hkl2[3] = {2 * hkl[0], 2 * hkl[1], 2 * hkl[2]};
      const vec3f h2{2.0f * h(1), 2.0f * h(2), 2.0f * h(3)};
      const float s22 = indexer.quarter_q(h2);
      if (deriv) clear_deriv(nref);
      float f22 = 0.0f;
      sel(n, r2, ph, S.nsym, S.nat, S.off, S.cen, hkl2, h2, s22, f22);
      // The extinction of the companion is that of its own intensity.
      tp::FF(r2, n) = f22;
      correct(n, r2, ph, h2, s22, 0.5f * lambda);
      if (deriv) {
        scale_deriv(nref, scale);
        scale_derivs(S, c, f22);
        add_deriv_share(obs_deriv.data(), nref, double(tp::CORR(r2, n)), S.x);
        if (S.px >= 1 && S.px <= nref)
          obs_deriv[size_t(S.px)] += (S.mx < 0.0f ? -1.0 : 1.0) * scale * tp::CORR(r2, n) * f22;
      }
      c2 = f22 * S.x * tp::CORR(r2, n);
    }
    obs_calc += double(scale) * (double(tp::FF(r, n)) * tp::CORR(r, n) + c2);

    const obs_kind k = observation_kind(n, ph, r);
    if (k == obs_kind::member) continue;
    if (k == obs_kind::used) {
      const float y = tp::FOBS(r, n);
      if (deriv) {
        const double v = variance(n, ph, tp::SIGM(r, n), static_cast<float>(obs_calc));
        const double delta = y - obs_calc;
        const double* od = obs_deriv.data();
        double* tv = obs_t.data();
        float* const vx = nref > 0 ? tp::VX.data() : nullptr;  // vx[i - 1] is VX(i)
        for (int i = 1; i <= nref; ++i) {
          if (od[i] == 0.0) {
            tv[i] = 0.0;
            continue;
          }
          const double t = rmua * od[i] / v;
          tv[i] = t;
          vx[i - 1] += static_cast<float>(delta * t);
        }
        if (nref > 0) detail::outer_upper(&tp::RJAC(1, 1), ld, tv, od, nref);
      } else {
        U += y;
        V += obs_calc;
      }
    }
    obs_calc = 0.0;
    std::fill(obs_deriv.begin(), obs_deriv.end(), 0.0);
  }
}


}  // namespace

void detail::outer_upper_plain(float* rjac, std::ptrdiff_t ld, const double* t, const double* od, int n) {
  for (int i = 1; i <= n; ++i) {
    if (od[i] == 0.0) continue;
    const double ti = t[i];
    for (int j = i; j <= n; ++j) rjac[(j - 1) * ld + (i - 1)] += static_cast<float>(ti * od[j]);
  }
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
namespace {

bool avx_available() {
  return crystlib::cpu::has(crystlib::cpu::feature::avx);
}
const bool avx_outer = avx_available();

// outer_upper_plain two columns at a time, four rows of both at once: the
// products in double, each rounded to float and added to its element as one
// element at a time does; rows with od[i] == 0 keep their elements. Each
// block of t and od is loaded and tested once for the pair of columns; the
// rows of the pair's first column past its last whole block, and the
// diagonal element of the second, one element at a time. A last column
// without a partner takes the same blocks alone.
__attribute__((target("avx"))) void outer_upper_avx(float* rjac, std::ptrdiff_t ld, const double* t,
                                                    const double* od, int n) {
  // The lanes of four floats kept (bit l of the index for lane l).
  alignas(16) static constexpr std::int32_t kKeep[16][4] = {
      {0, 0, 0, 0},   {-1, 0, 0, 0},   {0, -1, 0, 0},   {-1, -1, 0, 0},   {0, 0, -1, 0},   {-1, 0, -1, 0},
      {0, -1, -1, 0}, {-1, -1, -1, 0}, {0, 0, 0, -1},   {-1, 0, 0, -1},   {0, -1, 0, -1},  {-1, -1, 0, -1},
      {0, 0, -1, -1}, {-1, 0, -1, -1}, {0, -1, -1, -1}, {-1, -1, -1, -1}};
  const __m256d zero = _mm256_setzero_pd();
  int j = 1;
  for (; j + 1 <= n; j += 2) {
    float* ca = rjac + (j - 1) * ld - 1;  // ca[i]: row i of column j
    float* cb = ca + ld;                  // cb[i]: row i of column j + 1
    const double oda = od[j], odb = od[j + 1];
    const __m256d va = _mm256_set1_pd(oda), vb = _mm256_set1_pd(odb);
    int i = 1;
    for (; i + 3 <= j; i += 4) {
      const int keep = _mm256_movemask_pd(_mm256_cmp_pd(_mm256_loadu_pd(od + i), zero, _CMP_NEQ_UQ));
      if (keep == 0) continue;
      const __m256d ti = _mm256_loadu_pd(t + i);
      const __m128 olda = _mm_loadu_ps(ca + i), oldb = _mm_loadu_ps(cb + i);
      const __m128 suma = _mm_add_ps(olda, _mm256_cvtpd_ps(_mm256_mul_pd(ti, va)));
      const __m128 sumb = _mm_add_ps(oldb, _mm256_cvtpd_ps(_mm256_mul_pd(ti, vb)));
      if (keep == 15) {
        _mm_storeu_ps(ca + i, suma);
        _mm_storeu_ps(cb + i, sumb);
      } else {
        const __m128 m = _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(kKeep[keep])));
        _mm_storeu_ps(ca + i, _mm_blendv_ps(olda, suma, m));
        _mm_storeu_ps(cb + i, _mm_blendv_ps(oldb, sumb, m));
      }
    }
    for (; i <= j; ++i)
      if (od[i] != 0.0) {
        ca[i] += static_cast<float>(t[i] * oda);
        cb[i] += static_cast<float>(t[i] * odb);
      }
    if (odb != 0.0) cb[j + 1] += static_cast<float>(t[j + 1] * odb);
  }
  if (j == n) {
    float* col = rjac + (j - 1) * ld - 1;
    const double odj = od[j];
    const __m256d vj = _mm256_set1_pd(odj);
    int i = 1;
    for (; i + 3 <= j; i += 4) {
      const int keep = _mm256_movemask_pd(_mm256_cmp_pd(_mm256_loadu_pd(od + i), zero, _CMP_NEQ_UQ));
      if (keep == 0) continue;
      const __m128 old = _mm_loadu_ps(col + i);
      const __m128 sum = _mm_add_ps(old, _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_loadu_pd(t + i), vj)));
      if (keep == 15) {
        _mm_storeu_ps(col + i, sum);
      } else {
        const __m128 m = _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(kKeep[keep])));
        _mm_storeu_ps(col + i, _mm_blendv_ps(old, sum, m));
      }
    }
    for (; i <= j; ++i)
      if (od[i] != 0.0) col[i] += static_cast<float>(t[i] * odj);
  }
}

}  // namespace
#endif

void detail::outer_upper(float* rjac, std::ptrdiff_t ld, const double* t, const double* od, int n) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  if (avx_outer) return outer_upper_avx(rjac, ld, t, od, n);
#endif
  outer_upper_plain(rjac, ld, t, od, n);
}

void check_domains(int ipat, int ph) {
  const int N = tp::N_domains(ph);
  if (N <= 0) return;
  if (N > 24) io::stop_cond(" More than 24 twin domains in phase " + std::to_string(ph), 1);
  const phase_rows rr = rows_of(ph);
  for (int r = rr.hi; r >= rr.lo; --r) {
    const int c = tp::ICOD(r, ipat) != 0 ? std::abs(tp::ICOD(r, ipat)) : std::abs(tp::IWW(r, ipat));
    if (c > N) {
      int hkl[3];
      vec3f h;
      float s2 = 0;
      indices_of(ipat, ph, r, hkl, h, s2);
      io::stop_cond(ff::write("(a,i3,a,3i4,a,i3)", {" Twin domain ", c, " of reflection", hkl[0], hkl[1], hkl[2],
                                                     " is above the number of domains:", N}),
                    1);
    }
  }
  if (N >= 2 && N <= 23 && tp::LPAR(ph, scale_slot(N + 1), ipat) != 0)
    io::stop_cond(" The fraction of the last twin domain is 1 minus the others and cannot be refined (phase " +
                      std::to_string(ph) + ")",
                  1);
  double sum = 0.0;
  for (int k = 1; k < N; ++k) sum += tp::PAR(ph, scale_slot(k + 1), ipat);
  if (1.0 - sum < 0.0)
    io::stop_cond(" W A R N I N G: the fraction of the last twin domain is negative in phase " + std::to_string(ph),
                  0);
}

void calc_integ_intens(int n, int nref) {
  double U = 0, V = 0;
  for (int ph = 1; ph <= tp::NPHASE; ++ph) {
    if (std::abs(tp::IRF(ph, n)) != 4) continue;
    phase_pass(n, ph, nref, true, U, V);
  }
  extinction_message();
}

void calc_integ_intens_domains(int n, int nref) { calc_integ_intens(n, nref); }

void calc_integ_intens_nd(int ipat, tp::rarray<1>& ratio) {
  for (int ph = 1; ph <= tp::NPHASE; ++ph) {
    if (std::abs(tp::IRF(ph, ipat)) != 4 && tp::ICRYG != 4) continue;
    double U = 0, V = 0;
    phase_pass(ipat, ph, 0, false, U, V);
    ratio(ph) = V > 0.0 ? static_cast<float>(U / V) : 0.0f;
  }
  extinction_message();
}

void calc_integ_intens_ndev(int ipat) {
  for (int ph = 1; ph <= tp::NPHASE; ++ph) {
    if (std::abs(tp::IRF(ph, ipat)) != 4 && tp::ICRYG != 4) continue;
    const phase_setup S = setup_phase(ipat, ph);
    set_metric(ipat, ph);
    const row_indices indexer(ipat, ph);
    const structure_factors_mod::species_factor_scope kept_factors(ipat, S.rows.hi - S.rows.lo + 1);
    int hkl[3];
    vec3f h;
    float s2 = 0.0f;
    for (int r = S.rows.hi; r >= S.rows.lo; --r) {
      indexer.of(r, hkl, h, s2);
      float f2 = 0.0f;
      integ_seljbt_light(ipat, r, ph, S.nsym, S.nat, S.off, S.cen, hkl, h, s2, f2);
      tp::FF(r, ipat) = f2;
      if (S.flip) {
        tp::CORR(r, ipat) = 1.0f;
      } else {
        const float lambda = tp::JTYP(ph, ipat) == -1 ? tp::REFS(r, 5, ipat) : tp::R_LAMBDA(ph);
        correct(ipat, r, ph, h, s2, lambda);
      }
    }
  }
  extinction_message();
}

void set_formfactors(int ipat, int iph, int atom_offset, int last, int first, const crystlib::mat3f& metric) {
  const int nat = tp::NATOM(iph);
  const long long n = static_cast<long long>(nat) * (last - first + 1);
  if (n > tp::MaxPOINT) {
    io::message_cons("W A R N I N G: Number of atoms x Reflections too big!: NATM x NREF =", static_cast<int>(n),
                     0.0f, 1);
    io::stop_cond(" To overcome this problem increase MaxPOINT above NATM x NREF in tessival.dim", 1);
  }
  if (form_factor_table.size() != tp::MaxPOINT * 2)
    form_factor_table = tp::rarray<2>(tp::MaxPOINT, 2);
  float lambda = tp::R_LAMBDA(iph);
  int t = 0;
  for (int i = last; i >= first; --i) {
    int hkl[3];
    vec3f h;
    float s2 = 0.0f;
    indices_of(ipat, iph, i, hkl, h, s2);
    s2 = 0.25f * (metric(1, 1) * h(1) * h(1) + metric(2, 2) * h(2) * h(2) + metric(3, 3) * h(3) * h(3) +
                  metric(2, 3) * h(2) * h(3) + metric(1, 3) * h(1) * h(3) + metric(1, 2) * h(1) * h(2));
    if (tp::JTYP(iph, ipat) == -1) lambda = tp::REFS(i, 5, ipat);
    correct(ipat, i, iph, h, s2, lambda);
    for (int j = 1; j <= nat; ++j) {
      ++t;
      const int sp = tp::PTR(atom_offset + j, 1, ipat);
      float f = 0.0f, fpp = 0.0f;
      if (sp > 0) structure_factors_mod::species_factor(ipat, iph, sp, s2, f, fpp);
      form_factor_table(t, 1) = f;
      // Magnetic form factor: a user table, or D + A e^(-a s2) + B e^(-b s2) + C e^(-c s2).
      const int sm = tp::PTR(atom_offset + j, 2, ipat);
      if (sm > 0) {
        const int nsc = tp::NSCAT(ipat);
        if (nsc < 0 && sm <= -nsc) {
          form_factor_table(t, 2) = look_scatt::sfint(ipat, 2000.0f * std::sqrt(s2), sm);
        } else {
          auto c = [&](int m) { return tp::AC(m, sm, ipat); };
          form_factor_table(t, 2) =
              c(7) + c(1) * std::exp(-c(2) * s2) + c(3) * std::exp(-c(4) * s2) + c(5) * std::exp(-c(6) * s2);
        }
      } else {
        form_factor_table(t, 2) = 0.0f;
      }
    }
  }
}

}  // namespace engine::integrated_mod
