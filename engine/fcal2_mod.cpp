// Displacively modulated phases (phase type +/-15): the commensurate
// supercell of the propagation vectors, the displacement of an atom by its
// waves, and the structure factor summed over the supercell with the
// derivatives of the atom parameters and of the waves.
//
// The copy of an atom made by operator k in the cell L of the supercell sits
// at R_k x + t_k + L + sum_n D_kd u_n with u_n = (C_n cos 2 pi (theta + k.L) +
// S_n sin 2 pi (theta + k.L)) / (a, b, c), theta = P_n + the phase of the
// operator's displacement matrix D_kd. For a phase given with its inversion
// (icent 2) every copy has its inverted partner: -R_k, -t_k and -D_kd with
// the same wave phase, which is what the same phase gives with the inverted
// operators written out.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_math_gen_functions.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/fstrfac.h"

namespace engine::fcal1 {

namespace {

using namespace engine::tessival_params;
namespace io = engine::tessival_inout;
namespace ff = crystlib::fortran_format;
namespace sf = engine::structure_factors_mod;

constexpr double twopi = 6.283185307179586477;
constexpr int max_waves = (NAT_P - 18) / 7;

// Multiple found for each component value, so that the search runs once per
// value in a run.
std::unordered_map<std::uint32_t, int> multiple_memo;

// The smallest q of the first p/q (p = 1..500, q = 2..1000, p outermost)
// within 0.001 of |kappa|; 0 when there is none.
int fraction_multiple(float kappa) {
  std::uint32_t key;
  std::memcpy(&key, &kappa, sizeof key);
  if (auto it = multiple_memo.find(key); it != multiple_memo.end()) return it->second;
  const double k = std::fabs(static_cast<double>(kappa));
  int found = 0;
  for (int p = 1; p <= 500 && found == 0; ++p) {
    // p/q within 0.001 of k needs q in (p/(k+0.001), p/(k-0.001)).
    const double qlo = p / (k + 0.001);
    const int q0 = std::max(2, static_cast<int>(std::floor(qlo)));
    for (int q = q0; q <= 1000; ++q) {
      const double v = static_cast<double>(p) / q;
      if (std::fabs(v - k) < 0.001) {
        found = q;
        break;
      }
      if (v < k - 0.001) break;
    }
  }
  multiple_memo.emplace(key, found);
  return found;
}

bool integral(float x) { return std::fabs(x - std::nearbyint(x)) < 1.0e-5f; }

[[noreturn]] void refuse(const std::string& text) {
  io::stop_cond(text, 1);
  std::abort();  // not reached: stop_cond with a set flag throws
}

// Displacement matrix d of operator k of phase iph (signed table number).
crystlib::fmat<int, 3, 3> displacement_matrix(int iph, int d, int k) {
  const int u = DVEC(iph, d, k);
  if (u == 0 || std::abs(u) > 36)
    refuse(ff::write("(a,i0,a,i0,a,i0,a,i0,a)", {" => Displacement matrix ", d, " of operator ", k, " of phase ", iph,
                                                  " has the rotation number ", u, ": it must be 1 to 36 or its negative"}));
  crystlib::fmat<int, 3, 3> D = proper_rotation(std::abs(u));
  if (u < 0)
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) D(i, j) = -D(i, j);
  return D;
}

// Checks the waves of atom iat of phase iph: the wave count, each wave's
// displacement-matrix set and propagation vector.
void check_waves(int iph, int iat) {
  const int nw = nk(iat);
  if (nw < 0 || nw > max_waves)
    refuse(ff::write("(a,a,a,i0,a,i0)", {" => Atom ", ATEXT(iat), " has ", nw, " displacement waves: at most ", max_waves}));
  const int ndep = NDEPR(iph), nvk = NVK(iph);
  for (int n = 1; n <= nw; ++n) {
    if (IDEPR(iat, n) == 0) continue;  // an idle wave
    if (IDEPR(iat, n) < 1 || IDEPR(iat, n) > std::min(ndep, NMAGM))
      refuse(ff::write("(a,i0,a,a,a,i0,a,i0)", {" => Wave ", n, " of atom ", ATEXT(iat), " names displacement matrix set ",
                                                IDEPR(iat, n), ": the phase has ", std::min(ndep, NMAGM)}));
    if (IDKV(iat, n) < 1 || IDKV(iat, n) > std::min(nvk, N_EQ))
      refuse(ff::write("(a,i0,a,a,a,i0,a,i0)", {" => Wave ", n, " of atom ", ATEXT(iat), " names propagation vector ",
                                                IDKV(iat, n), ": the phase has ", std::min(nvk, N_EQ)}));
  }
}

// The table cos, sin 2 pi k_v.L of every propagation vector of a phase over
// the cells of its supercell, kept while the vectors and the multiple stay.
struct cell_table {
  int M[3] = {0, 0, 0};
  std::vector<float> pvk;
  std::vector<double> c, s;  // (v - 1) * N + cell index
  std::vector<int> L;        // 3 per cell
};
cell_table tables[NPHT + 1];

const cell_table& phase_cells(int iph, const int M[3]) {
  cell_table& t = tables[iph];
  const int nvk = std::clamp(NVK(iph), 0, N_EQ);
  bool same = t.M[0] == M[0] && t.M[1] == M[1] && t.M[2] == M[2] && static_cast<int>(t.pvk.size()) == 3 * nvk;
  for (int v = 1; v <= nvk && same; ++v)
    for (int j = 1; j <= 3 && same; ++j) same = t.pvk[3 * (v - 1) + j - 1] == PVK(iph, v, j);
  if (same) return t;
  const int N = M[0] * M[1] * M[2];
  std::copy(M, M + 3, t.M);
  t.pvk.assign(3 * nvk, 0.0f);
  for (int v = 1; v <= nvk; ++v)
    for (int j = 1; j <= 3; ++j) t.pvk[3 * (v - 1) + j - 1] = PVK(iph, v, j);
  t.L.assign(3 * N, 0);
  int q = 0;
  for (int l1 = 0; l1 < M[0]; ++l1)
    for (int l2 = 0; l2 < M[1]; ++l2)
      for (int l3 = 0; l3 < M[2]; ++l3, ++q) t.L[3 * q] = l1, t.L[3 * q + 1] = l2, t.L[3 * q + 2] = l3;
  t.c.assign(static_cast<size_t>(nvk) * N, 0.0);
  t.s.assign(static_cast<size_t>(nvk) * N, 0.0);
  for (int v = 1; v <= nvk; ++v)
    for (int c = 0; c < N; ++c) {
      const double psi = twopi * (static_cast<double>(PVK(iph, v, 1)) * t.L[3 * c] +
                                  static_cast<double>(PVK(iph, v, 2)) * t.L[3 * c + 1] +
                                  static_cast<double>(PVK(iph, v, 3)) * t.L[3 * c + 2]);
      t.c[static_cast<size_t>(v - 1) * N + c] = std::cos(psi);
      t.s[static_cast<size_t>(v - 1) * N + c] = std::sin(psi);
    }
  return t;
}

// Work storage of mod_stfac, grown when needed and never shrunk.
struct workspace {
  std::vector<double> cth, sth;  // cos, sin 2 pi theta per (operator, wave)
  std::vector<double> gq;        // (G_kd / a) per (operator, wave), three each
} ws;

}  // namespace

void mod_stfac_reset() {
  multiple_memo.clear();
  for (auto& t : tables) t = cell_table{};
}

void determ_multiple_cell(int iph, int nkv, int M[3]) {
  M[0] = M[1] = M[2] = 1;
  nkv = std::clamp(nkv, 0, N_EQ);
  for (int v = 1; v <= nkv; ++v) {
    const bool magnetic = MAG_MOD(iph, v, 2) != 0;
    for (int i = 1; i <= 3; ++i) {
      const float kappa = PVK(iph, v, i);
      if (magnetic || integral(kappa)) continue;
      const int q = fraction_multiple(kappa);
      if (q == 0)
        refuse(ff::write("(a,i0,a,i0,a,g14.6,a)", {" => Propagation vector ", v, " of phase ", iph, " has the component ",
                                                    kappa, " that no commensurate cell of at most 1000 cells fits"}));
      M[i - 1] = crystlib::math_gen::ppcm(q, M[i - 1]);
    }
  }
  const long long cells = static_cast<long long>(M[0]) * M[1] * M[2];
  if (cells > max_supercell)
    refuse(ff::write("(a,i0,a,3i5,a,i0,a,i0)", {" => The commensurate supercell of phase ", iph, " is", M[0], M[1], M[2],
                                                 ": ", static_cast<int>(std::min<long long>(cells, 2147483647)),
                                                 " cells, at most ", max_supercell}));
}

void determ_displacement(float u[3], int iph, int iat, int iop, int l1, int l2, int l3) {
  u[0] = u[1] = u[2] = 0.0f;
  if (nk(iat) <= 0) return;
  check_waves(iph, iat);
  const double abc[3] = {cellp(iph).cell(1), cellp(iph).cell(2), cellp(iph).cell(3)};
  double acc[3] = {0, 0, 0};
  for (int n = 1; n <= nk(iat); ++n) {
    const int d = IDEPR(iat, n), v = IDKV(iat, n), s = 19 + 7 * (n - 1);
    if (d == 0) continue;
    const auto D = displacement_matrix(iph, d, iop);
    const double th = twopi * (static_cast<double>(PVK(iph, v, 1)) * l1 + static_cast<double>(PVK(iph, v, 2)) * l2 +
                               static_cast<double>(PVK(iph, v, 3)) * l3 + XL(iat, s + 6) + PDEP(iph, d, iop));
    const double c = std::cos(th), sn = std::sin(th);
    for (int j = 1; j <= 3; ++j) {
      double X = 0, Y = 0;
      for (int i = 1; i <= 3; ++i) {
        X += D(j, i) * XL(iat, s + i - 1) / abc[i - 1];
        Y += D(j, i) * XL(iat, s + 2 + i) / abc[i - 1];
      }
      acc[j - 1] += X * c + Y * sn;
    }
  }
  for (int j = 0; j < 3; ++j) u[j] = static_cast<float>(acc[j]);
}

void mod_stfac(int n, int k, int ph, int nsym, int nat, int nprev, int icent, const crystlib::fvec<float, 3>& h,
               float s2, float& f2) {
  const bool want = MAXS > 0 && std::abs(ICRYG) < 2;
  if (nsym < 1 || nsym > N_EQ)
    refuse(ff::write("(a,i0,a,i0,a,i0)", {" => Modulated phase ", ph, " has ", nsym, " operators: 1 to ", N_EQ}));
  if (nat < 0 || nprev < 0 || nprev + nat > NATS)
    refuse(ff::write("(a,i0,a)", {" => Modulated phase ", ph, ": its atoms lie outside the atom table"}));
  const int ndep = std::min(NDEPR(ph), NMAGM);

  // The supercell of the phase's vectors.
  int nkv = NVK(ph);
  if (GENK(ph) == "Y") nkv /= 2;
  if (NVK(ph) == 0) nkv = 1;
  int M[3];
  determ_multiple_cell(ph, nkv, M);
  const int N = M[0] * M[1] * M[2];
  const cell_table& cells = phase_cells(ph, M);

  // The refined magnetic phase of slot 12 is taken modulo 1 once per run.
  if (magph_done(ph) == 0) {
    for (int i = nprev + 1; i <= nprev + nat; ++i)
      if (LP(i, 12) != 0) XL(i, 12) -= std::trunc(XL(i, 12));
    magph_done(ph) = 1;
  }

  // The reflection turned by each operator, its translation term and its
  // products with the displacement matrices (operator 1 the identity).
  const double H[3] = {h(1), h(2), h(3)};
  double Hk[N_EQ][3], tau[N_EQ], Gk[N_EQ][NMAGM][3];
  const double abc[3] = {cellp(ph).cell(1), cellp(ph).cell(2), cellp(ph).cell(3)};
  for (int op = 1; op <= nsym; ++op) {
    double* hk = Hk[op - 1];
    if (op == 1) {
      hk[0] = H[0], hk[1] = H[1], hk[2] = H[2];
      tau[0] = 0.0;
      for (int d = 1; d <= ndep; ++d)
        for (int j = 0; j < 3; ++j) Gk[0][d - 1][j] = H[j] / abc[j];
      continue;
    }
    const int r = IVEC(ph, op);
    if (r == 0 || std::abs(r) > 36)
      refuse(ff::write("(a,i0,a,i0,a,i0,a)", {" => Operator ", op, " of modulated phase ", ph,
                                              " has the rotation number ", r, ": it must be 1 to 36 or its negative"}));
    const auto& R = proper_rotation(std::abs(r));
    const double sg = r < 0 ? -1.0 : 1.0;
    for (int j = 1; j <= 3; ++j) hk[j - 1] = sg * (H[0] * R(1, j) + H[1] * R(2, j) + H[2] * R(3, j));
    tau[op - 1] = H[0] * TR(ph, op, 1) + H[1] * TR(ph, op, 2) + H[2] * TR(ph, op, 3);
    for (int d = 1; d <= ndep; ++d) {
      const auto D = displacement_matrix(ph, d, op);
      for (int j = 1; j <= 3; ++j)
        Gk[op - 1][d - 1][j - 1] = (H[0] * D(1, j) + H[1] * D(2, j) + H[2] * D(3, j)) / abc[j - 1];
    }
  }
  const double cfac = 1.0 / (static_cast<double>(icent == 2 ? 2 : 1) * N);
  double Ar = 0, Br = 0, Ai = 0, Bi = 0;
  // Per atom: a, b, g, h and the derivatives of a and b by slot.
  struct atom_sums {
    double a, b, g, hh, tf, tfpp;
  };
  static thread_local std::vector<atom_sums> at;
  static thread_local std::vector<double> dA, dB;
  if (static_cast<int>(at.size()) < nat) at.resize(nat);
  if (want && static_cast<int>(dA.size()) < nat * NAT_P) dA.resize(static_cast<size_t>(nat) * NAT_P), dB.resize(static_cast<size_t>(nat) * NAT_P);

  float dfr[NAT_P], dfi[NAT_P];
  for (int i = 1; i <= nat; ++i) {
    const int iat = nprev + i;
    check_waves(ph, iat);
    // The waves in use (a wave without a displacement-matrix set is idle).
    int wl[max_waves], nw = 0;
    for (int w = 1; w <= nk(iat); ++w)
      if (IDEPR(iat, w) != 0) wl[nw++] = w;
    double* da = want ? dA.data() + static_cast<size_t>(i - 1) * NAT_P : nullptr;  // slot s at s - 1
    double* db = want ? dB.data() + static_cast<size_t>(i - 1) * NAT_P : nullptr;
    if (want) std::fill(da, da + NAT_P, 0.0), std::fill(db, db + NAT_P, 0.0);
    const int sp = PTR(iat, 1, n);
    float f = 1.0f, fpp = 0.0f;
    if (sp > 0) sf::species_factor(n, ph, sp, s2, f, fpp);
    const double Ti = std::exp(-static_cast<double>(XL(iat, 4)) * s2);
    const double x[3] = {XL(iat, 1), XL(iat, 2), XL(iat, 3)};
    const double b11 = XL(iat, 13), b22 = XL(iat, 14), b33 = XL(iat, 15), b12 = XL(iat, 16), b13 = XL(iat, 17),
                 b23 = XL(iat, 18);
    const bool wide = want && (N_T(iat) == 2 || N_T(iat) == 3);

    // The amplitudes of the waves and the rows of their vectors in the cell table.
    double amp[max_waves][6];
    size_t cell_row[max_waves];
    for (int w = 0; w < nw; ++w) {
      for (int j = 0; j < 6; ++j) amp[w][j] = XL(iat, 19 + 7 * (wl[w] - 1) + j);
      cell_row[w] = static_cast<size_t>(IDKV(iat, wl[w]) - 1) * N;
    }
    // Wave phases of every operator, once per atom.
    ws.cth.resize(static_cast<size_t>(nsym) * std::max(nw, 1));
    ws.sth.resize(ws.cth.size());
    for (int op = 1; op <= nsym; ++op)
      for (int w = 0; w < nw; ++w) {
        const double th =
            twopi * (static_cast<double>(PDEP(ph, IDEPR(iat, wl[w]), op)) + XL(iat, 19 + 7 * (wl[w] - 1) + 6));
        ws.cth[static_cast<size_t>(op - 1) * nw + w] = std::cos(th);
        ws.sth[static_cast<size_t>(op - 1) * nw + w] = std::sin(th);
      }

    double a_i = 0, b_i = 0;
    for (int op = 1; op <= nsym; ++op) {
      const double* hk = Hk[op - 1];
      const double phi = twopi * (hk[0] * x[0] + hk[1] * x[1] + hk[2] * x[2] + tau[op - 1]);
      const double Tk = std::exp(-(b11 * hk[0] * hk[0] + b22 * hk[1] * hk[1] + b33 * hk[2] * hk[2] +
                                   2.0 * b12 * hk[0] * hk[1] + 2.0 * b13 * hk[0] * hk[2] + 2.0 * b23 * hk[1] * hk[2]));
      double ffk = 1.0;
      if (sp < 0) {
        float fr = 1.0f, fi = 0.0f;
        const float hp[3] = {static_cast<float>(hk[0]), static_cast<float>(hk[1]), static_cast<float>(hk[2])};
        sf::form_factor(n, ph, sp, iat, s2, hp, fr, fi, want ? dfr : nullptr, want ? dfi : nullptr);
        ffk = fr;
        fpp = fi;
      }
      const double ck = ffk * Tk * cfac;
      const double* cth_op = ws.cth.data() + static_cast<size_t>(op - 1) * nw;
      const double* sth_op = ws.sth.data() + static_cast<size_t>(op - 1) * nw;
      const double* gk[max_waves];
      for (int w = 0; w < nw; ++w) gk[w] = Gk[op - 1][IDEPR(iat, wl[w]) - 1];
      double Ak = 0, Bk = 0;
      for (int c = 0; c < N; ++c) {
        const int* L = &cells.L[3 * c];
        const double hl = twopi * (H[0] * L[0] + H[1] * L[1] + H[2] * L[2]);
        // cos, sin 2 pi (theta + k.L) of each wave and its share of H.u.
        double cw[max_waves], sw[max_waves];
        double U = 0;
        for (int w = 0; w < nw; ++w) {
          const double ct = cth_op[w], st = sth_op[w];
          const double cp = cells.c[cell_row[w] + c], sp_ = cells.s[cell_row[w] + c];
          cw[w] = ct * cp - st * sp_, sw[w] = st * cp + ct * sp_;
          const double* g = gk[w];
          const double* am = amp[w];
          U += g[0] * (am[0] * cw[w] + am[3] * sw[w]) + g[1] * (am[1] * cw[w] + am[4] * sw[w]) +
               g[2] * (am[2] * cw[w] + am[5] * sw[w]);
        }
        const double p1 = phi + hl + twopi * U;
        const double c1 = std::cos(p1), s1 = std::sin(p1);
        double c2 = 0, s2_ = 0;
        if (icent == 2) {
          const double p2 = -phi + hl - twopi * U;
          c2 = std::cos(p2), s2_ = std::sin(p2);
        }
        Ak += ck * (c1 + c2);
        Bk += ck * (s1 + s2_);
        if (!want) continue;
        // Positions: dPhi1/dx_j = 2 pi H_kj, dPhi2/dx_j = -2 pi H_kj.
        for (int j = 0; j < 3; ++j) {
          const double t = twopi * hk[j] * ck;
          da[j] += t * (-s1 + s2_);
          db[j] += t * (c1 - c2);
        }
        // Waves: dPhi2/dq = -dPhi1/dq.
        const double sa = -ck * (s1 - s2_), cb = ck * (c1 - c2);
        for (int w = 0; w < nw; ++w) {
          const int s = 19 + 7 * (wl[w] - 1);
          const double* g = gk[w];
          const double* am = amp[w];
          double dP = 0;
          for (int j = 0; j < 3; ++j) {
            const double qc = twopi * g[j] * cw[w], qs = twopi * g[j] * sw[w];
            da[s - 1 + j] += sa * qc, db[s - 1 + j] += cb * qc;
            da[s + 2 + j] += sa * qs, db[s + 2 + j] += cb * qs;
            dP += g[j] * (am[3 + j] * cw[w] - am[j] * sw[w]);
          }
          dP *= twopi * twopi;
          da[s + 5] += sa * dP, db[s + 5] += cb * dP;
        }
      }
      if (wide) {
        const double g6[6] = {hk[0] * hk[0], hk[1] * hk[1], hk[2] * hk[2], 2 * hk[0] * hk[1], 2 * hk[0] * hk[2], 2 * hk[1] * hk[2]};
        for (int j = 0; j < 6; ++j) da[12 + j] -= g6[j] * Ak, db[12 + j] -= g6[j] * Bk;
        if (sp < 0 && std::fabs(ffk) > 1.0e-6)
          for (int s = 19 + 7 * nk(iat); s <= NAT_P; ++s) da[s - 1] += Ak * dfr[s - 1] / ffk, db[s - 1] += Bk * dfr[s - 1] / ffk;
      }
      a_i += Ak;
      b_i += Bk;
    }
    const double occ = XL(iat, 5);
    atom_sums& S = at[i - 1];
    S.a = a_i, S.b = b_i;
    S.tf = Ti * f, S.tfpp = Ti * fpp;
    S.g = S.tf * occ, S.hh = S.tfpp * occ;
    Ar += a_i * S.g, Br += b_i * S.g, Ai += a_i * S.hh, Bi += b_i * S.hh;
  }

  const int irf = IRF(ph, n);
  if (irf == 3 || irf == -4) {
    Ar += ASFA(k, n);
    Br += BSFA(k, n);
  } else {
    ASFA(k, n) = static_cast<float>(Ar - Bi);
    BSFA(k, n) = static_cast<float>(Br + Ai);
  }
  double F2 = Ar * Ar + Br * Br + Ai * Ai + Bi * Bi;
  if (JFOU(n) != 0) {
    const double Q = F2 + 2.0 * (Br * Ai - Ar * Bi);
    double alpha = 0.0;
    if (std::fabs(Q) >= 1.0e-5) alpha = std::asin(std::clamp((Br + Ai) / std::sqrt(Q), -1.0, 1.0));
    if (Ar < Bi) alpha = 3.14159265358979323846 - alpha;
    if (alpha < 0.0) alpha += twopi;
    PHASEN(k, n) = static_cast<float>(alpha);
  }
  const bool cross = std::abs(irf) == 4 && std::abs(IPOW(ph)) < 2;
  if (cross) F2 += 2.0 * (Br * Ai - Ar * Bi);
  f2 = static_cast<float>(F2);
  if (!want) return;

  for (int i = 1; i <= nat; ++i) {
    const int iat = nprev + i;
    const atom_sums& S = at[i - 1];
    const double* da = dA.data() + static_cast<size_t>(i - 1) * NAT_P;
    const double* db = dB.data() + static_cast<size_t>(i - 1) * NAT_P;
    // dF2 from the changes of a g, b g, a h and b h.
    auto dF = [&](double dag, double dbg, double dah, double dbh) {
      double v = 2.0 * (Ar * dag + Br * dbg + Ai * dah + Bi * dbh);
      if (cross) v += 2.0 * (Ai * dbg + Br * dah - Bi * dag - Ar * dbh);
      return v;
    };
    auto add = [&](int s, double v) {
      const int p = LP(iat, s);
      if (p < 1 || p > MAXS) return;
      DERIV(p) = static_cast<float>(DERIV(p) + (A(iat, s) < 0.0f ? -v : v));
    };
    auto through_sums = [&](int s) { return dF(da[s - 1] * S.g, db[s - 1] * S.g, da[s - 1] * S.hh, db[s - 1] * S.hh); };
    for (int s = 1; s <= 3; ++s) add(s, through_sums(s));
    add(4, dF(-s2 * S.a * S.g, -s2 * S.b * S.g, -s2 * S.a * S.hh, -s2 * S.b * S.hh));
    add(5, dF(S.a * S.tf, S.b * S.tf, S.a * S.tfpp, S.b * S.tfpp));
    const int wave_end = 18 + 7 * nk(iat);
    for (int s = 19; s <= wave_end; ++s) add(s, through_sums(s));
    if (N_T(iat) == 2 || N_T(iat) == 3) {
      for (int s = 13; s <= 18; ++s) add(s, through_sums(s));
      if (PTR(iat, 1, n) < 0)
        for (int s = wave_end + 1; s <= NAT_P; ++s) add(s, through_sums(s));
    }
  }
}

}  // namespace engine::fcal1
