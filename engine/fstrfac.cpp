// Structure factor of a crystal phase: per-reflection operator table, per
// species scattering factors, the atom loop with its derivative sums, and the
// combination of the derivatives of |F|^2.
#include "engine/fstrfac.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "crystlib/otl_symmetry.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fscat.h"

namespace engine::structure_factors_mod {

using namespace engine::tessival_params;
using engine::tessival_inout::stop_cond;

namespace {

constexpr float twopi = 6.28318530717958647692f;
constexpr float fourpi = 12.5663706143591729539f;
constexpr int nslot = NAT_P;

// Per-atom sums over the operators of one reflection, kept until the phase
// sums are known.
struct atom_sums {
  float Cr, Ci, Sr, Si;  // cosine and sine sums times fr and fi
  float w, w2;           // Tiso f Occ and Tiso f'' Occ
  float w0, w02;         // the same per unit occupancy
  float P[3], Q[3], R[3], U[3];
  int deriv_base;  // first index of the atom's slot sums in the wide arrays, -1 when none
};

// Work storage of the routine: grown when a larger phase needs it, never
// shrunk, so that no call in a cycle allocates.
struct workspace {
  std::vector<atom_sums> at;
  std::vector<float> E, F, G, H;  // 52 slot sums (slots 13..64) per atom with slot derivatives
  void reserve(int natoms, int nwide) {
    if (static_cast<int>(at.size()) < natoms) at.resize(natoms);
    const size_t n = static_cast<size_t>(nwide) * (nslot - 12);
    if (E.size() < n) {
      E.resize(n);
      F.resize(n);
      G.resize(n);
      H.resize(n);
    }
  }
};
workspace ws;

// One rotated reflection: h' = h R and 2 pi h.t reduced.
struct rot_refl {
  float hp[3];
  float ht;
};

inline float reduce_turns(float a) {
  // Subtracts the nearest whole number of turns, so that the phase stays
  // small and its sine and cosine keep full precision.
  const float n = static_cast<float>(static_cast<long>(a + (a >= 0.0f ? 0.5f : -0.5f)));
  return a - n;
}

bool derivatives_wanted() { return MAXS > 0 && std::abs(ICRYG) < 2; }

}  // namespace

void species_factor(int pat, int iph, int is, float stl2, float& f, float& fpp) {
  if (is <= 0) {
    f = 1.0f;
    fpp = 0.0f;
    return;
  }
  fpp = DFPP(is, pat);
  if (NSCAT(pat) < 0 && is <= std::abs(NSCAT(pat)) && NPSC(is, pat) > 0) {
    f = look_scatt::sfint(pat, 2000.0f * std::sqrt(stl2), is) + DFP(is, pat);
    return;
  }
  if (std::abs(JTYP(iph, pat)) == 4) {
    // Mott-Bethe: (Z - fx - f') 0.023934 / stl2, the Gaussian terms written as
    // a(1 - exp(-b s2)) so that the quotient keeps its precision at small s2
    // and at the origin takes its limit sum(a b) (the charge term of an ion
    // has no finite limit there and is left out at s2 = 0).
    float q = AC(11, is, pat) - AC(9, is, pat) - DFP(is, pat);
    float g = 0.0f, lim = 0.0f;
    for (int i = 0; i < 4; ++i) {
      const float a = AC(2 * i + 1, is, pat), b = AC(2 * i + 2, is, pat);
      q -= a;
      g += a * static_cast<float>(-std::expm1(-static_cast<double>(b) * stl2));
      lim += a * b;
    }
    f = stl2 > 1.0e-12f ? 0.023934f * (q + g) / stl2 : 0.023934f * lim;
    return;
  }
  float fx = AC(9, is, pat);
  for (int i = 0; i < 4; ++i) fx += AC(2 * i + 1, is, pat) * std::exp(-AC(2 * i + 2, is, pat) * stl2);
  f = fx + DFP(is, pat);
}

void stfac(int pat, int ref, int iph, int nsym, int natoms, int atom_offset, int cen, const float h[3], float stl2,
           float& f2) {
  const bool want = derivatives_wanted();
  const bool acentric = cen == 1;
  nsym = std::clamp(nsym, 0, N_EQ);

  // Operators applied to the reflection, once per call.
  rot_refl ops[N_EQ];
  for (int k = 1; k <= nsym; ++k) {
    const int ref_no = IVEC(iph, k);
    const int m = std::abs(ref_no);
    const int sg = ref_no < 0 ? -1 : 1;
    rot_refl& o = ops[k - 1];
    if (m < 1 || m > 36) {
      o.hp[0] = h[0], o.hp[1] = h[1], o.hp[2] = h[2];
    } else {
      const auto& R = crystlib::crystallographic_symmetry::Ref_Rotations(m);
      for (int j = 1; j <= 3; ++j)
        o.hp[j - 1] = static_cast<float>(sg) * (h[0] * R(1, j) + h[1] * R(2, j) + h[2] * R(3, j));
    }
    o.ht = h[0] * TR(iph, k, 1) + h[1] * TR(iph, k, 2) + h[2] * TR(iph, k, 3);
  }

  // Scattering factors per species, formed once per call.
  float fsp[N_SPE + 1], fppsp[N_SPE + 1];
  bool fdone[N_SPE + 1] = {};

  int nwide = 0;
  if (want)
    for (int i = 1; i <= natoms; ++i)
      if (N_T(atom_offset + i) > 1) ++nwide;
  ws.reserve(natoms, nwide);

  int wide_next = 0;
  float dfr[nslot], dfi[nslot];

  for (int i = 1; i <= natoms; ++i) {
    const int j = atom_offset + i;
    atom_sums& S = ws.at[i - 1];
    const int is = PTR(j, 1, pat);
    float f = 1.0f, fpp = 0.0f;
    if (is > 0 && is <= N_SPE) {
      if (!fdone[is]) {
        species_factor(pat, iph, is, stl2, fsp[is], fppsp[is]);
        fdone[is] = true;
      }
      f = fsp[is];
      fpp = fppsp[is];
    }
    const float x = XL(j, 1), y = XL(j, 2), z = XL(j, 3);
    const float tiso = std::exp(-XL(j, 4) * stl2);
    const float b11 = XL(j, 13), b22 = XL(j, 14), b33 = XL(j, 15);
    const float b12 = 2.0f * XL(j, 16), b13 = 2.0f * XL(j, 17), b23 = 2.0f * XL(j, 18);
    const bool aniso = b11 != 0.0f || b22 != 0.0f || b33 != 0.0f || b12 != 0.0f || b13 != 0.0f || b23 != 0.0f;
    const bool dpos = want && (LP(j, 1) != 0 || LP(j, 2) != 0 || LP(j, 3) != 0);
    const bool wide = want && N_T(j) > 1;
    float* E = nullptr;
    float* F = nullptr;
    float* G = nullptr;
    float* H = nullptr;
    S.deriv_base = -1;
    if (wide) {
      S.deriv_base = wide_next++ * (nslot - 12);
      E = ws.E.data() + S.deriv_base;
      F = ws.F.data() + S.deriv_base;
      G = ws.G.data() + S.deriv_base;
      H = ws.H.data() + S.deriv_base;
      std::fill(E, E + (nslot - 12), 0.0f);
      std::fill(F, F + (nslot - 12), 0.0f);
      std::fill(G, G + (nslot - 12), 0.0f);
      std::fill(H, H + (nslot - 12), 0.0f);
    }
    float Cr = 0, Ci = 0, Sr = 0, Si = 0;
    float P[3] = {0, 0, 0}, Q[3] = {0, 0, 0}, R[3] = {0, 0, 0}, U[3] = {0, 0, 0};

    int first = ISAP(j, 1), last = ISAP(j, 2);
    if (first == 0 || last == 0) first = 1, last = nsym;
    first = std::clamp(first, 1, std::max(nsym, 1));
    last = std::clamp(last, 0, nsym);
    const bool object = is < 0;
    const bool sash = object && look_scatt::object_kind(NTYP(j)) == 5;

    auto one_op = [&](const rot_refl& o) {
      const float h1 = o.hp[0], h2 = o.hp[1], h3 = o.hp[2];
      const float phi = twopi * reduce_turns(h1 * x + h2 * y + h3 * z + o.ht);
      float T = 1.0f;
      if (aniso)
        T = std::exp(-(b11 * h1 * h1 + b22 * h2 * h2 + b33 * h3 * h3 + b12 * h1 * h2 + b13 * h1 * h3 + b23 * h2 * h3));
      const float c = T * std::cos(phi);
      // The sine is needed by the sums of an acentric phase and by the
      // position derivatives of every phase.
      const float s = (acentric || dpos) ? T * std::sin(phi) : 0.0f;
      if (!object) {
        Cr += c;
        if (acentric) Sr += s;
        if (dpos) {
          P[0] += s * h1, P[1] += s * h2, P[2] += s * h3;
          if (acentric) R[0] += c * h1, R[1] += c * h2, R[2] += c * h3;
        }
        if (wide) {
          const float g[6] = {h1 * h1, h2 * h2, h3 * h3, h1 * h2, h1 * h3, h2 * h3};
          for (int k = 0; k < 6; ++k) E[k] += c * g[k];
          if (acentric)
            for (int k = 0; k < 6; ++k) G[k] += s * g[k];
        }
        return;
      }
      float fr = 1.0f, fi = 0.0f;
      const bool dff = want;
      if (sash)
        spher_ffactor(pat, iph, is, j, stl2, o.hp, fr, fi, dff ? dfr : nullptr, dff ? dfi : nullptr);
      else
        form_factor(pat, iph, is, j, stl2, o.hp, fr, fi, dff ? dfr : nullptr, dff ? dfi : nullptr);
      Cr += c * fr;
      Ci += c * fi;
      if (acentric) Sr += s * fr, Si += s * fi;
      if (dpos) {
        const float hh[3] = {h1, h2, h3};
        for (int k = 0; k < 3; ++k) {
          P[k] += s * fr * hh[k];
          Q[k] += s * fi * hh[k];
          if (acentric) R[k] += c * fr * hh[k], U[k] += c * fi * hh[k];
        }
      }
      if (wide) {
        const float g[6] = {h1 * h1, h2 * h2, h3 * h3, h1 * h2, h1 * h3, h2 * h3};
        for (int k = 0; k < 6; ++k) {
          E[k] += c * fr * g[k];
          F[k] += c * fi * g[k];
          if (acentric) G[k] += s * fr * g[k], H[k] += s * fi * g[k];
        }
        for (int k = 19; k <= nslot; ++k) {
          const int q = k - 13;
          if (std::fabs(fr) > 1.0e-6f) {
            E[q] -= c * dfr[k - 1];
            if (acentric) G[q] -= s * dfr[k - 1];
          }
          if (std::fabs(fi) > 1.0e-6f) {
            F[q] -= c * dfi[k - 1];
            if (acentric) H[q] -= s * dfi[k - 1];
          }
        }
      }
    };
    if (first != 1 && nsym >= 1) one_op(ops[0]);
    for (int k = first; k <= last; ++k) one_op(ops[k - 1]);

    S.Cr = Cr, S.Ci = Ci, S.Sr = Sr, S.Si = Si;
    const float occ = XL(j, 5);
    S.w0 = tiso * f;
    S.w02 = tiso * fpp;
    S.w = S.w0 * occ;
    S.w2 = S.w02 * occ;
    for (int k = 0; k < 3; ++k) S.P[k] = P[k], S.Q[k] = Q[k], S.R[k] = R[k], S.U[k] = U[k];
  }

  // Phase sums.
  float a1 = 0, a2 = 0, a3 = 0, a4 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0;
  for (int i = 0; i < natoms; ++i) {
    const atom_sums& S = ws.at[i];
    a1 += S.w * S.Cr;
    a2 += S.w * S.Si;
    a3 += S.w2 * S.Sr;
    a4 += S.w2 * S.Ci;
    b1 += S.w * S.Ci;
    b2 += S.w * S.Sr;
    b3 += S.w2 * S.Cr;
    b4 += S.w2 * S.Si;
  }
  float Fa = a1 - a2 - a3 - a4;  // real part of the reduced structure factor
  float Fb = b1 + b2 + b3 - b4;  // imaginary part
  const float m = FLAT(iph);
  const float M = static_cast<float>(NLATTI(iph));
  const int irf = IRF(iph, pat);
  if (irf == 3 || irf == -4) {
    const float da = m != 0.0f ? ASFA(ref, pat) / m : 0.0f;
    const float db = m != 0.0f ? BSFA(ref, pat) / m : 0.0f;
    Fa += da;
    Fb += db;
    a1 += da;
    b3 += db;
  } else {
    ASFA(ref, pat) = m * Fa;
    BSFA(ref, pat) = m * Fb;
  }
  const bool single = std::abs(irf) == 4 && std::abs(IPOW(iph)) < 2;
  if (single)
    f2 = Fa * Fa + Fb * Fb;
  else
    f2 = (a1 - a4) * (a1 - a4) + (a2 + a3) * (a2 + a3) + (b1 + b3) * (b1 + b3) + (b2 - b4) * (b2 - b4);
  f2 *= M;

  if (JFOU(pat) != 0 || JCIL == -1) {
    const float q = Fa * Fa + Fb * Fb;
    float u = q >= 1.0e-5f ? Fb / std::sqrt(q) : 0.0f;
    u = std::clamp(u, -1.0f, 1.0f);
    float psi = q < 1.0e-6f ? 0.0f : std::asin(u);
    if (Fa < 0.0f) psi = 3.14159265358979f - psi;
    if (psi < 0.0f) psi += twopi;
    PHASEN(ref, pat) = psi;
  }

  if (!want) return;

  // Derivatives of f2 with respect to every refined slot of every atom. The
  // occupancy derivative uses the weights per unit occupancy, which is D/Occ
  // and keeps its finite value at Occ = 0.
  auto add = [](int j, int k, float v) {
    const int n = LP(j, k);
    if (n == 0 || n > MAXS) return;
    DERIV(n) += A(j, k) < 0.0f ? -v : v;
  };
  const float M2 = 2.0f * M;
  for (int i = 1; i <= natoms; ++i) {
    const int j = atom_offset + i;
    const atom_sums& S = ws.at[i - 1];
    const float w = S.w, w2 = S.w2;
    const float* E = S.deriv_base >= 0 ? ws.E.data() + S.deriv_base : nullptr;
    const float* F = S.deriv_base >= 0 ? ws.F.data() + S.deriv_base : nullptr;
    const float* G = S.deriv_base >= 0 ? ws.G.data() + S.deriv_base : nullptr;
    const float* H = S.deriv_base >= 0 ? ws.H.data() + S.deriv_base : nullptr;
    if (single) {
      for (int k = 0; k < 3; ++k) {
        if (!LP(j, k + 1)) continue;
        const float pu = S.P[k] + S.U[k], rq = S.R[k] - S.Q[k];
        const float D = -Fa * (w * pu + w2 * rq) - Fb * (w2 * pu - w * rq);
        add(j, k + 1, twopi * M2 * D);
      }
      const float Xr = S.Cr - S.Si, Xi = S.Ci + S.Sr;
      if (LP(j, 4)) add(j, 4, stl2 * M2 * (-Fa * (w * Xr - w2 * Xi) - Fb * (w * Xi + w2 * Xr)));
      if (LP(j, 5)) add(j, 5, M2 * (Fa * (S.w0 * Xr - S.w02 * Xi) + Fb * (S.w0 * Xi + S.w02 * Xr)));
      if (E)
        for (int k = 13; k <= nslot; ++k) {
          if (!LP(j, k)) continue;
          const int q = k - 13;
          const float Yr = E[q] - H[q], Yi = F[q] + G[q];
          float v = M2 * (-Fa * (w * Yr - w2 * Yi) - Fb * (w * Yi + w2 * Yr));
          if (k >= 16 && k <= 18) v *= 2.0f;
          add(j, k, v);
        }
    } else {
      for (int k = 0; k < 3; ++k) {
        if (!LP(j, k + 1)) continue;
        const float D = w2 * (a3 * S.R[k] + b4 * S.U[k] - b3 * S.P[k] - a4 * S.Q[k]) +
                        w * (b2 * S.R[k] + a2 * S.U[k] - a1 * S.P[k] - b1 * S.Q[k]);
        add(j, k + 1, twopi * M2 * D);
      }
      const float Dn = S.w02 * (a4 * S.Ci + a3 * S.Sr + b4 * S.Si + b3 * S.Cr) +
                       S.w0 * (b1 * S.Ci + b2 * S.Sr + a2 * S.Si + a1 * S.Cr);
      if (LP(j, 4)) add(j, 4, -stl2 * M2 * Dn * XL(j, 5));
      if (LP(j, 5)) add(j, 5, M2 * Dn);
      if (E)
        for (int k = 13; k <= nslot; ++k) {
          if (!LP(j, k)) continue;
          const int q = k - 13;
          const float D = w2 * (a4 * F[q] + a3 * G[q] + b4 * H[q] + b3 * E[q]) +
                          w * (b1 * F[q] + b2 * G[q] + a2 * H[q] + a1 * E[q]);
          float v = -M2 * D;
          if (k >= 16 && k <= 18) v *= 2.0f;
          add(j, k, v);
        }
    }
  }
}

}  // namespace engine::structure_factors_mod
