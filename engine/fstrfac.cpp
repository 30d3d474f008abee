// Structure factor of a crystal phase: per-reflection operator table, per
// species scattering factors, the atom loop with its derivative sums, and the
// combination of the derivatives of |F|^2.
#include "engine/fstrfac.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <cstdlib>
#include <cstring>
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
  // The atoms summed together (tabulated species, every operator): their
  // coordinates, betas and sums as contiguous arrays, one row per quantity.
  enum { gx, gy, gz, gb11, gb22, gb33, gb12, gb13, gb23, gCr, gSr, gP1, gP2, gP3, gR1, gR2, gR3,
         gE1, gE2, gE3, gE4, gE5, gE6, gG1, gG2, gG3, gG4, gG5, gG6, gT, gB, gTiso, grows };
  std::vector<float> grp;
  std::vector<int> gpos;  // place of each atom in the group, -1 when outside
  int gstride = 0;
  float* row(int r) { return grp.data() + static_cast<size_t>(r) * gstride; }
  void reserve(int natoms, int nwide) {
    if (static_cast<int>(at.size()) < natoms) at.resize(natoms);
    if (gstride < natoms) {
      // Whole runs of four atoms per row, so that the group loops take
      // four atoms at a time with no remainder (the lanes past the group's
      // last atom are formed and never read).
      gstride = (natoms + 3) & ~3;
      grp.assign(static_cast<size_t>(grows) * gstride, 0.0f);
      // As long as the rows: a later phase of up to gstride atoms reuses
      // them without growing either.
      gpos.assign(static_cast<size_t>(gstride), -1);
    }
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

// A phase of 8192 turns or more (from a huge coordinate or index) is first
// reduced by its nearest whole number of turns in floating point (1.5 * 2^23
// added and taken away), and the result is held within +-16384 turns (a NaN
// at -16384), so that the integer conversions of the sine and cosine never
// overflow; smaller phases are returned untouched. Free of branches.
inline float reduce_turns(float t) {
  const float whole = (t + 12582912.0f) - 12582912.0f;
  t = std::fabs(t) < 8192.0f ? t : t - whole;
  return std::min(16384.0f, std::max(-16384.0f, t));
}

// Sine and cosine of 2 pi t for a phase t in turns. The whole turns and the
// quarter turns are taken off exactly, so that the polynomials (Taylor series
// to the 9th and 10th power, below 1e-9 on the remaining eighth of a turn)
// keep full single precision whatever the size of h.x; no library call, so
// the atom loop stays free of branches into the mathematics library.
inline void sincos_turns(float t, float& s, float& c) {
  t = reduce_turns(t);
  const float q4 = t * 4.0f;
  const float nq = static_cast<float>(static_cast<int>(q4 + (q4 >= 0.0f ? 0.5f : -0.5f)));
  const int quadrant = static_cast<int>(nq) & 3;
  const float x = (t - nq * 0.25f) * twopi;  // in [-pi/4, pi/4]
  const float x2 = x * x;
  const float sp =
      x * (1.0f + x2 * (-1.6666667e-1f + x2 * (8.3333333e-3f + x2 * (-1.9841270e-4f + x2 * 2.7557319e-6f))));
  const float cp =
      1.0f + x2 * (-0.5f + x2 * (4.1666667e-2f + x2 * (-1.3888889e-3f + x2 * (2.4801587e-5f - x2 * 2.7557319e-7f))));
  switch (quadrant) {
    case 0: s = sp, c = cp; break;
    case 1: s = cp, c = -sp; break;
    case 2: s = -sp, c = -cp; break;
    default: s = -cp, c = sp; break;
  }
}

// exp(x) for the temperature factors (x <= 0, values below exp(-87) taken
// as 0): 2^n times a polynomial of 2^f on [-1/2, 1/2], relative error below
// 3e-7; no branches and no library call, so that loops over atoms
// vectorise.
inline float exp_neg(float x) {
  // The argument is held in [-87, 88] in floating point before the integer
  // conversion (a NaN goes to -87), so that the power of two always fits the
  // exponent field; above 88 the value is taken as infinite.
  const float t = std::min(88.0f, std::max(-87.0f, x)) * 1.44269504f;  // log2(e)
  const int n = static_cast<int>(t + 256.5f) - 256;
  const float f = (t - static_cast<float>(n)) * 0.69314718f;
  const float p =
      1.0f + f * (1.0f + f * (0.5f + f * (1.6666667e-1f + f * (4.1666667e-2f + f * (8.3333333e-3f + f * 1.3888889e-3f)))));
  const int bits = (n + 127) << 23;
  float scale;
  std::memcpy(&scale, &bits, sizeof scale);
  return x <= -87.0f ? 0.0f : (x > 88.0f ? std::numeric_limits<float>::infinity() : p * scale);
}

// The same without branches, for loops over many atoms: the quarter turn
// found by truncation after an offset (phases above -16384 turns), the
// quadrant applied by arithmetic.
inline void sincos_turns_nb(float t, float& s, float& c) {
  t = reduce_turns(t);
  const float q4 = t * 4.0f;
  const int n = static_cast<int>(q4 + 65536.5f) - 65536;
  const float x = (t - static_cast<float>(n) * 0.25f) * twopi;
  const float x2 = x * x;
  const float sp =
      x * (1.0f + x2 * (-1.6666667e-1f + x2 * (8.3333333e-3f + x2 * (-1.9841270e-4f + x2 * 2.7557319e-6f))));
  const float cp =
      1.0f + x2 * (-0.5f + x2 * (4.1666667e-2f + x2 * (-1.3888889e-3f + x2 * (2.4801587e-5f - x2 * 2.7557319e-7f))));
  const float odd = static_cast<float>(n & 1);
  const float ss = 1.0f - 2.0f * static_cast<float>((n >> 1) & 1);
  const float sc = 1.0f - 2.0f * static_cast<float>(((n + 1) >> 1) & 1);
  const float a = sp + (cp - sp) * odd, b = cp + (sp - cp) * odd;
  s = ss * a;
  c = sc * b;
}

// Sums of one atom of a tabulated species (fr = 1, fi = 0) over its
// operators, with the derivative sums the flags ask for. Instantiated per
// combination of flags so that the loop holds no tests.
struct plain_atom {
  float x, y, z;
  float b11, b22, b33, b12, b13, b23;  // cross terms already doubled
};
struct plain_sums {
  float Cr = 0, Sr = 0;
  float P[3] = {0, 0, 0}, R[3] = {0, 0, 0};
  float E[6] = {0, 0, 0, 0, 0, 0}, G[6] = {0, 0, 0, 0, 0, 0};
};
template <bool ACEN, bool DPOS, bool ANISO, bool WIDE>
void plain_kernel(const rot_refl* ops, const int* list, int n, const plain_atom& a, plain_sums& o) {
  float Cr = 0, Sr = 0, P0 = 0, P1 = 0, P2 = 0, R0 = 0, R1 = 0, R2 = 0;
  float E[6] = {0, 0, 0, 0, 0, 0}, G[6] = {0, 0, 0, 0, 0, 0};
  for (int i = 0; i < n; ++i) {
    const rot_refl& op = ops[list[i]];
    const float h1 = op.hp[0], h2 = op.hp[1], h3 = op.hp[2];
    float sn, cs;
    sincos_turns(h1 * a.x + h2 * a.y + h3 * a.z + op.ht, sn, cs);
    float T = 1.0f;
    if constexpr (ANISO)
      T = std::exp(-(a.b11 * h1 * h1 + a.b22 * h2 * h2 + a.b33 * h3 * h3 + a.b12 * h1 * h2 + a.b13 * h1 * h3 +
                     a.b23 * h2 * h3));
    const float c = T * cs, s = T * sn;
    Cr += c;
    if constexpr (ACEN) Sr += s;
    if constexpr (DPOS) {
      P0 += s * h1, P1 += s * h2, P2 += s * h3;
      if constexpr (ACEN) R0 += c * h1, R1 += c * h2, R2 += c * h3;
    }
    if constexpr (WIDE) {
      const float g[6] = {h1 * h1, h2 * h2, h3 * h3, h1 * h2, h1 * h3, h2 * h3};
      for (int k = 0; k < 6; ++k) E[k] += c * g[k];
      if constexpr (ACEN)
        for (int k = 0; k < 6; ++k) G[k] += s * g[k];
    }
  }
  o.Cr = Cr, o.Sr = Sr;
  o.P[0] = P0, o.P[1] = P1, o.P[2] = P2;
  o.R[0] = R0, o.R[1] = R1, o.R[2] = R2;
  for (int k = 0; k < 6; ++k) o.E[k] = E[k], o.G[k] = G[k];
}
using plain_fn = void (*)(const rot_refl*, const int*, int, const plain_atom&, plain_sums&);
template <int I>
constexpr plain_fn plain_entry() {
  return &plain_kernel<(I & 1) != 0, (I & 2) != 0, (I & 4) != 0, (I & 8) != 0>;
}
constexpr plain_fn plain_table[16] = {plain_entry<0>(),  plain_entry<1>(),  plain_entry<2>(),  plain_entry<3>(),
                                      plain_entry<4>(),  plain_entry<5>(),  plain_entry<6>(),  plain_entry<7>(),
                                      plain_entry<8>(),  plain_entry<9>(),  plain_entry<10>(), plain_entry<11>(),
                                      plain_entry<12>(), plain_entry<13>(), plain_entry<14>(), plain_entry<15>()};

bool derivatives_wanted() { return MAXS > 0 && std::abs(ICRYG) < 2; }

// The slot columns of a run of consecutive atoms in one of the atom tables
// (atom by slot): cols[k] points at slot k of the first atom, so that
// cols[k][i - 1] is slot k of the run's atom i. Formed from the table's column
// stride alone, so that a structure factor pays nothing per slot to set it up.
template <class T>
struct slot_columns {
  const T* first = nullptr;  // slot 1 of the run's first atom
  std::ptrdiff_t stride = 0;
  const T* operator[](int k) const { return first + (k - 1) * stride; }
  template <class Table>
  static slot_columns of(const Table& t, int atom) {
    return {&t(atom, 1), &t(atom, 2) - &t(atom, 1)};
  }
};

}  // namespace

namespace {

// The scattering factors of one reflection row's species (species is at
// index is - 1, f'' beside f), with the mask of those formed.
struct row_factors {
  std::uint32_t ref = 0, s2 = 0, tag = 0;  // tag 0: no row
  std::uint32_t have = 0;
  float f[N_SPE], fpp[N_SPE];
};

// The kept rows of the open scope's pattern. A pattern's species values
// have a generation, a number never given to other values or another
// pattern, so that a kept row (found by its row number, its
// sin^2(theta)/lambda^2 bits and the generation with the electron form) is
// the row of the same inputs.
struct kept_rows {
  static constexpr int nvalues = 13;  // AC(1..11), DFP and DFPP of a species
  struct pattern_values {
    std::uint32_t gen = 0;  // 0: not taken yet
    float v[N_SPE][nvalues] = {};
  };
  int depth = 0;
  int pat = 0;  // the pattern of the open scope; 0: none
  std::uint32_t gen = 0;
  std::uint32_t next_gen = 1;
  pattern_values values[NPATT];
  std::vector<row_factors> rows;  // a power of two long

  void open(int p, int nrows) {
    pat = 0;
    if (p < 1 || p > NPATT || NSCAT(p) < 0) return;
    pattern_values& pv = values[p - 1];
    float now[N_SPE][nvalues];
    for (int is = 1; is <= N_SPE; ++is) {
      std::memcpy(now[is - 1], &AC(1, is, p), 11 * sizeof(float));
      now[is - 1][11] = DFP(is, p);
      now[is - 1][12] = DFPP(is, p);
    }
    if (pv.gen == 0 || std::memcmp(now, pv.v, sizeof now) != 0) {
      if (next_gen >= (1u << 30)) {
        // The generations are used up: every kept row is dropped.
        for (pattern_values& q : values) q.gen = 0;
        rows.assign(rows.size(), row_factors{});
        next_gen = 1;
      }
      std::memcpy(pv.v, now, sizeof now);
      pv.gen = next_gen++;
    }
    std::size_t n = 256;
    while (n < static_cast<std::size_t>(std::clamp(nrows, 0, 1 << 16))) n *= 2;
    if (rows.size() < n) rows.assign(n, row_factors{});
    pat = p;
    gen = pv.gen;
  }
  // The kept row of reflection row ref, taken for ref when it holds another.
  row_factors* row(int p, int iph, int ref, float stl2) {
    if (p != pat || ref < 0) return nullptr;
    row_factors& r = rows[static_cast<std::size_t>(ref) & (rows.size() - 1)];
    const bool electron = std::abs(JTYP(iph, p)) == 4;
    const std::uint32_t s2 = std::bit_cast<std::uint32_t>(stl2), tag = gen << 1 | (electron ? 1u : 0u);
    if (r.tag != tag || r.ref != static_cast<std::uint32_t>(ref) || r.s2 != s2) {
      r.ref = static_cast<std::uint32_t>(ref), r.s2 = s2, r.tag = tag;
      r.have = 0;
    }
    return &r;
  }
};
kept_rows kept;

}  // namespace

species_factor_scope::species_factor_scope(int pat, int rows) {
  if (kept.depth++ == 0)
    kept.open(pat, rows);
  else
    kept.pat = 0;
}
species_factor_scope::~species_factor_scope() {
  --kept.depth;
  kept.pat = 0;
}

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
  // The coefficients of the species are one contiguous column of AC:
  // ac[k - 1] is AC(k, is, pat).
  const float* const ac = &AC(1, is, pat);
  if (std::abs(JTYP(iph, pat)) == 4) {
    // Mott-Bethe: (Z - fx - f') 0.023934 / stl2, the Gaussian terms written as
    // a(1 - exp(-b s2)) so that the quotient keeps its precision at small s2
    // and at the origin takes its limit sum(a b) (the charge term of an ion
    // has no finite limit there and is left out at s2 = 0).
    float q = ac[10] - ac[8] - DFP(is, pat);
    float g = 0.0f, lim = 0.0f;
    for (int i = 0; i < 4; ++i) {
      const float a = ac[2 * i], b = ac[2 * i + 1];
      q -= a;
      g += a * static_cast<float>(-std::expm1(-static_cast<double>(b) * stl2));
      lim += a * b;
    }
    f = stl2 > 1.0e-12f ? 0.023934f * (q + g) / stl2 : 0.023934f * lim;
    return;
  }
  float fx = ac[8];
  for (int i = 0; i < 4; ++i) {
    // A term of zero weight (every Gaussian term of a neutron scattering
    // length) adds that signed zero whenever its exponential is finite
    // (the argument at most 88): it is not formed then.
    const float a = ac[2 * i], x = -ac[2 * i + 1] * stl2;
    fx += a == 0.0f && x <= 88.0f ? a : a * std::exp(x);
  }
  f = fx + DFP(is, pat);
}

namespace {

// Four lanes of ints beside the floats (v4f): the group loops take four
// atoms at a time, each lane the scalar operations in the same order.
typedef int v4i __attribute__((vector_size(16)));

// sincos_turns_nb (with reduce_turns) lane by lane: the same operations, the
// comparisons of std::min and std::max kept as they are.
inline void sincos_turns_nb4(v4f t, v4f& s, v4f& c) {
  const v4f whole = (t + 12582912.0f) - 12582912.0f;
  const v4f at = reinterpret_cast<v4f>(reinterpret_cast<v4i>(t) & 0x7fffffff);
  t = at < 8192.0f ? t : t - whole;
  const v4f lo = {-16384.0f, -16384.0f, -16384.0f, -16384.0f}, hi = {16384.0f, 16384.0f, 16384.0f, 16384.0f};
  t = lo < t ? t : lo;  // std::max(-16384, t)
  t = t < hi ? t : hi;  // std::min(16384, t)
  const v4f q4 = t * 4.0f;
  const v4i n = __builtin_convertvector(q4 + 65536.5f, v4i) - 65536;
  const v4f x = (t - __builtin_convertvector(n, v4f) * 0.25f) * twopi;
  const v4f x2 = x * x;
  const v4f sp =
      x * (1.0f + x2 * (-1.6666667e-1f + x2 * (8.3333333e-3f + x2 * (-1.9841270e-4f + x2 * 2.7557319e-6f))));
  const v4f cp =
      1.0f + x2 * (-0.5f + x2 * (4.1666667e-2f + x2 * (-1.3888889e-3f + x2 * (2.4801587e-5f - x2 * 2.7557319e-7f))));
  const v4f odd = __builtin_convertvector(n & 1, v4f);
  const v4f ss = 1.0f - 2.0f * __builtin_convertvector((n >> 1) & 1, v4f);
  const v4f sc = 1.0f - 2.0f * __builtin_convertvector(((n + 1) >> 1) & 1, v4f);
  const v4f a = sp + (cp - sp) * odd, b = cp + (sp - cp) * odd;
  s = ss * a;
  c = sc * b;
}

// One operator over the group's contiguous arrays: the cosine and sine sums
// and the derivative sums of positions and betas, four atoms at a time (the
// rows hold whole runs of four). The arrays are parameters so that the
// compiler takes them as distinct.
template <bool ACEN, bool ANISO, bool DPOS, bool WIDE>
void group_op(
    int ng, float h1, float h2, float h3, float ht, const float* __restrict x, const float* __restrict y,
    const float* __restrict z, const float* __restrict T, float* __restrict Cr, float* __restrict Sr,
    float* __restrict P1, float* __restrict P2, float* __restrict P3, float* __restrict R1, float* __restrict R2,
    float* __restrict R3) {
  for (int i = 0; i < ng; i += 4) {
    v4f sn, cs;
    sincos_turns_nb4(h1 * load4(x + i) + h2 * load4(y + i) + h3 * load4(z + i) + ht, sn, cs);
    v4f c = cs, s = sn;
    if constexpr (ANISO) {
      const v4f t = load4(T + i);
      c *= t, s *= t;
    }
    store4(Cr + i, load4(Cr + i) + c);
    if constexpr (ACEN) store4(Sr + i, load4(Sr + i) + s);
    if constexpr (DPOS) {
      store4(P1 + i, load4(P1 + i) + s * h1), store4(P2 + i, load4(P2 + i) + s * h2);
      store4(P3 + i, load4(P3 + i) + s * h3);
      if constexpr (ACEN) {
        store4(R1 + i, load4(R1 + i) + c * h1), store4(R2 + i, load4(R2 + i) + c * h2);
        store4(R3 + i, load4(R3 + i) + c * h3);
      }
    }
  }
}

// The beta sums of one operator: E_k += T cos(phi) g_k (and G_k with the
// sine), g the six products of the rotated indices. The cosines and sines are
// formed again here, which is cheaper than storing them.
template <bool ACEN>
void group_op_betas(
    int ng, float h1, float h2, float h3, float ht, const float* __restrict x, const float* __restrict y,
    const float* __restrict z, const float* __restrict T, float* __restrict E1, float* __restrict E2,
    float* __restrict E3, float* __restrict E4, float* __restrict E5, float* __restrict E6, float* __restrict G1,
    float* __restrict G2, float* __restrict G3, float* __restrict G4, float* __restrict G5, float* __restrict G6) {
  const float g1 = h1 * h1, g2 = h2 * h2, g3 = h3 * h3, g4 = h1 * h2, g5 = h1 * h3, g6 = h2 * h3;
  for (int i = 0; i < ng; ++i) {
    float sn, cs;
    sincos_turns_nb(h1 * x[i] + h2 * y[i] + h3 * z[i] + ht, sn, cs);
    const float c = cs * T[i], s = sn * T[i];
    E1[i] += c * g1, E2[i] += c * g2, E3[i] += c * g3, E4[i] += c * g4, E5[i] += c * g5, E6[i] += c * g6;
    if constexpr (ACEN)
      G1[i] += s * g1, G2[i] += s * g2, G3[i] += s * g3, G4[i] += s * g4, G5[i] += s * g5, G6[i] += s * g6;
  }
}

void group_temperature(
    int ng, float g1, float g2, float g3, float g4, float g5, float g6, const float* __restrict q11,
    const float* __restrict q22, const float* __restrict q33, const float* __restrict q12,
    const float* __restrict q13, const float* __restrict q23, float* __restrict T) {
  for (int i = 0; i < ng; ++i)
    T[i] = exp_neg(-(q11[i] * g1 + q22[i] * g2 + q33[i] * g3 + q12[i] * g4 + q13[i] * g5 + q23[i] * g6));
}

template <bool ACEN, bool ANISO, bool DPOS, bool WIDE>
void group_kernel(const rot_refl* ops, int nsym, int ng) {
  using W = workspace;
  auto r = [](int k) { return ws.row(k); };
  const int nclear = (WIDE ? W::gG6 : (DPOS ? W::gR3 : W::gSr)) - W::gCr + 1;
  std::fill(r(W::gCr), r(W::gCr) + static_cast<size_t>(nclear) * ws.gstride, 0.0f);
  if (!ANISO && WIDE) std::fill(r(W::gT), r(W::gT) + ng, 1.0f);
  for (int k = 0; k < nsym; ++k) {
    const float h1 = ops[k].hp[0], h2 = ops[k].hp[1], h3 = ops[k].hp[2], ht = ops[k].ht;
    if constexpr (ANISO)
      group_temperature(ng, h1 * h1, h2 * h2, h3 * h3, h1 * h2, h1 * h3, h2 * h3, r(W::gb11), r(W::gb22),
                        r(W::gb33), r(W::gb12), r(W::gb13), r(W::gb23), r(W::gT));
    group_op<ACEN, ANISO, DPOS, WIDE>(ng, h1, h2, h3, ht, r(W::gx), r(W::gy), r(W::gz), r(W::gT), r(W::gCr),
                                      r(W::gSr), r(W::gP1), r(W::gP2), r(W::gP3), r(W::gR1), r(W::gR2), r(W::gR3));
    if constexpr (WIDE)
      group_op_betas<ACEN>(ng, h1, h2, h3, ht, r(W::gx), r(W::gy), r(W::gz), r(W::gT), r(W::gE1), r(W::gE2),
                           r(W::gE3), r(W::gE4), r(W::gE5), r(W::gE6), r(W::gG1), r(W::gG2), r(W::gG3), r(W::gG4),
                           r(W::gG5), r(W::gG6));
  }
}
using group_fn = void (*)(const rot_refl*, int, int);
template <int I>
constexpr group_fn group_entry() {
  return &group_kernel<(I & 1) != 0, (I & 2) != 0, (I & 4) != 0, (I & 8) != 0>;
}
constexpr group_fn group_table[16] = {group_entry<0>(),  group_entry<1>(),  group_entry<2>(),  group_entry<3>(),
                                      group_entry<4>(),  group_entry<5>(),  group_entry<6>(),  group_entry<7>(),
                                      group_entry<8>(),  group_entry<9>(),  group_entry<10>(), group_entry<11>(),
                                      group_entry<12>(), group_entry<13>(), group_entry<14>(), group_entry<15>()};

void group_sums(const rot_refl* ops, int nsym, int ng, bool acentric, bool aniso, bool dpos, bool wide) {
  group_table[(acentric ? 1 : 0) | (aniso ? 2 : 0) | (dpos ? 4 : 0) | (wide ? 8 : 0)](ops, nsym, ng);
}

}  // namespace

void stfac(int pat, int ref, int iph, int nsym, int natoms, int atom_offset, int cen, const float h[3], float stl2,
           float& f2) {
  stfac(pat, ref, iph, nsym, natoms, atom_offset, cen, h, stl2, f2, stfac_variant{});
}

namespace {

// The 73 signed rotations (index n + 36; entry 36, n = 0, stays zero),
// formed once from the library's integer table: each entry is an integer
// times +-1, exact in single precision.
struct rotation_rows {
  alignas(16) float rows[73][12] = {};
  rotation_rows() {
    for (int n = -36; n <= 36; ++n) {
      if (n == 0) continue;
      const auto& R = crystlib::crystallographic_symmetry::Ref_Rotations(std::abs(n));
      const float sg = n < 0 ? -1.0f : 1.0f;
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) rows[n + 36][3 * (i - 1) + (j - 1)] = sg * static_cast<float>(R(i, j));
    }
  }
};

}  // namespace

const rotation_row* rotation_table() {
  static const rotation_rows table;
  return table.rows;
}

void symmetry_factors(int iph, int cen, float& m, float& M) {
  m = FLAT(iph);
  M = static_cast<float>(NLATTI(iph));
  // A phase given by operators with magnetic matrices (or blocks of basis
  // functions) keeps only its lattice in the symmetry factors, since the
  // magnetic routines add the centre's image themselves; the nuclear sums
  // cover the operators without the centre, so the nuclear part takes it.
  if (cen == 2 && ISYM(iph) != 0 && NMAGR(iph) != 0) m *= 2.0f, M *= 4.0f;
}

void stfac(int pat, int ref, int iph, int nsym, int natoms, int atom_offset, int cen, const float h[3], float stl2,
           float& f2, const stfac_variant& v) {
  const bool want = !v.no_derivatives && (v.derivatives_unless_cry2 ? MAXS > 0 && std::abs(ICRYG) != 2 : derivatives_wanted());
  const bool acentric = cen == 1;
  nsym = std::clamp(nsym, 0, N_EQ);
  natoms = std::clamp(natoms, 0, NATS - atom_offset);

  // The phase's atoms are consecutive rows of the atom tables, so each slot of
  // them is one contiguous column: index by the atom's place i (1-based).
  slot_columns<float> xl;
  slot_columns<int> lp;
  slot_columns<float> am;
  const int *ptr = nullptr, *isap1 = nullptr, *isap2 = nullptr, *nt = nullptr;
  if (natoms > 0) {
    xl = slot_columns<float>::of(XL, atom_offset + 1);
    lp = slot_columns<int>::of(LP, atom_offset + 1);
    am = slot_columns<float>::of(A, atom_offset + 1);
    ptr = &PTR(atom_offset + 1, 1, pat);
    isap1 = &ISAP(atom_offset + 1, 1);
    isap2 = &ISAP(atom_offset + 1, 2);
    nt = &N_T(atom_offset + 1);
  }

  // Operators applied to the reflection, once per call.
  // h R by rows of R (the rotation unsigned, its sign applied to the sum as
  // a whole), the three columns side by side.
  rot_refl ops[N_EQ];
  {
    const rotation_row* const rot = rotation_table();
    const v4f h0 = {h[0], h[0], h[0], h[0]}, h1 = {h[1], h[1], h[1], h[1]}, h2 = {h[2], h[2], h[2], h[2]};
    for (int k = 1; k <= nsym; ++k) {
      const int ref_no = IVEC(iph, k);
      const int m = std::abs(ref_no);
      rot_refl& o = ops[k - 1];
      if (m < 1 || m > 36) {
        o.hp[0] = h[0], o.hp[1] = h[1], o.hp[2] = h[2];
      } else {
        const float* R = rot[m + 36];
        const v4f sg = ref_no < 0 ? v4f{-1.0f, -1.0f, -1.0f, -1.0f} : v4f{1.0f, 1.0f, 1.0f, 1.0f};
        const v4f hp = sg * ((h0 * load4(R) + h1 * load4(R + 3)) + h2 * load4(R + 6));
        o.hp[0] = hp[0], o.hp[1] = hp[1], o.hp[2] = hp[2];
      }
      o.ht = h[0] * TR(iph, k, 1) + h[1] * TR(iph, k, 2) + h[2] * TR(iph, k, 3);
    }
  }

  // Scattering factors per species, formed once per call, or once per row
  // while a scope keeps them.
  row_factors own;
  row_factors* fac = kept.row(pat, iph, ref, stl2);
  if (!fac) fac = &own;

  int nwide = 0;
  if (want)
    for (int i = 1; i <= natoms; ++i)
      if (nt[i - 1] > 1) ++nwide;
  ws.reserve(natoms, nwide);

  // Group of the atoms of tabulated species that take every operator. (Its
  // rows and the atoms' columns taken once; the betas' bits, their signs
  // left out, gathered to tell whether any is non-zero.)
  int ng = 0;
  bool g_aniso = false, g_dpos = false, g_wide = false;
  {
    using W = workspace;
    float* const gx = ws.row(W::gx);
    float* const gy = ws.row(W::gy);
    float* const gz = ws.row(W::gz);
    float* const gb[6] = {ws.row(W::gb11), ws.row(W::gb11 + 1), ws.row(W::gb11 + 2),
                          ws.row(W::gb11 + 3), ws.row(W::gb11 + 4), ws.row(W::gb11 + 5)};
    int* const gpos = ws.gpos.data();
    const float *const cx = xl[1], *const cy = xl[2], *const cz = xl[3];
    const float* const cb[6] = {xl[13], xl[14], xl[15], xl[16], xl[17], xl[18]};
    const int *const l1 = lp[1], *const l2 = lp[2], *const l3 = lp[3];
    std::uint32_t beta_bits = 0;
    for (int i = 1; i <= natoms; ++i) {
      const int a = isap1[i - 1], b = isap2[i - 1];
      const bool all_ops = v.all_operators || a == 0 || b == 0 || (a == 1 && b >= nsym);
      gpos[i - 1] = -1;
      if (ptr[i - 1] < 0 || !all_ops) continue;
      const int g = ng++;
      gpos[i - 1] = g;
      gx[g] = cx[i - 1];
      gy[g] = cy[i - 1];
      gz[g] = cz[i - 1];
      const float bb[6] = {cb[0][i - 1],        cb[1][i - 1],        cb[2][i - 1],
                           2.0f * cb[3][i - 1], 2.0f * cb[4][i - 1], 2.0f * cb[5][i - 1]};
#pragma GCC unroll 6
      for (int k = 0; k < 6; ++k) {
        gb[k][g] = bb[k];
        beta_bits |= std::bit_cast<std::uint32_t>(bb[k]);
      }
      if (want && (l1[i - 1] != 0 || l2[i - 1] != 0 || l3[i - 1] != 0)) g_dpos = true;
      if (want && nt[i - 1] > 1) g_wide = true;
    }
    // (a beta other than +-0, a NaN included, sets a bit below the sign)
    g_aniso = (beta_bits & 0x7fffffffu) != 0;
    // The lanes past the group's last atom take the origin (their sums are
    // never read): the last run of four keeps its first ng % 4 lanes.
    if (const int r = ng & 3; r != 0) {
      const int g0 = ng - r;
      const v4i lane = {0, 1, 2, 3};
      const v4i keep = lane < r;
      for (float* row : {gx, gy, gz})
        store4(row + g0, reinterpret_cast<v4f>(reinterpret_cast<v4i>(load4(row + g0)) & keep));
    }
  }
  if (ng > 0) group_sums(ops, nsym, ng, acentric, g_aniso, g_dpos, g_wide);
  // Isotropic temperature factors of every atom, in one loop.
  {
    float* __restrict tis = ws.row(workspace::gTiso);
    const float* __restrict biso = xl[4];
    for (int i = 0; i < natoms; ++i) tis[i] = exp_neg(-biso[i] * stl2);
  }

  // The workspace as it stands from here on (nothing below grows it): its
  // rows, places and atom sums through local pointers, so that the stores of
  // the loops below do not make them be read again from the workspace.
  const float* const grp = ws.grp.data();
  const std::size_t gs = static_cast<std::size_t>(ws.gstride);
  auto grow = [grp, gs](int r) { return grp + static_cast<std::size_t>(r) * gs; };
  const int* const gpos = ws.gpos.data();
  atom_sums* const at = ws.at.data();

  int wide_next = 0;
  float dfr[nslot], dfi[nslot];

  for (int i = 1; i <= natoms; ++i) {
    const int j = atom_offset + i;
    atom_sums& S = at[i - 1];
    const int is = ptr[i - 1];
    float f = 1.0f, fpp = 0.0f;
    if (is > 0 && is <= N_SPE) {
      const std::uint32_t bit = 1u << (is - 1);
      if (!(fac->have & bit)) {
        species_factor(pat, iph, is, stl2, fac->f[is - 1], fac->fpp[is - 1]);
        fac->have |= bit;
      }
      f = fac->f[is - 1];
      fpp = fac->fpp[is - 1];
    }
    const float tiso = grow(workspace::gTiso)[i - 1];
    if (const int g = gpos[i - 1]; !want && g >= 0) {
      // Without derivatives an atom of the group has only its group sums and
      // its weights to give to the phase sums.
      S.Cr = grow(workspace::gCr)[g];
      S.Sr = acentric ? grow(workspace::gSr)[g] : 0.0f;
      S.Ci = 0.0f, S.Si = 0.0f;
      const float occ = xl[5][i - 1];
      S.w0 = tiso * f;
      S.w02 = tiso * fpp;
      S.w = S.w0 * occ;
      S.w2 = S.w02 * occ;
      S.deriv_base = -1;
      continue;
    }
    const bool dpos = want && (lp[1][i - 1] != 0 || lp[2][i - 1] != 0 || lp[3][i - 1] != 0);
    const bool wide = want && nt[i - 1] > 1;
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

    if (const int g = gpos[i - 1]; g >= 0) {
      using W = workspace;
      Cr = grow(W::gCr)[g];
      Sr = acentric ? grow(W::gSr)[g] : 0.0f;
      if (dpos)
        for (int k = 0; k < 3; ++k) P[k] = grow(W::gP1 + k)[g], R[k] = acentric ? grow(W::gR1 + k)[g] : 0.0f;
      if (wide)
        for (int k = 0; k < 6; ++k) E[k] = grow(W::gE1 + k)[g], G[k] = acentric ? grow(W::gG1 + k)[g] : 0.0f;
    } else {
      // An atom outside the group: its own sums over its operators.
      const float x = xl[1][i - 1], y = xl[2][i - 1], z = xl[3][i - 1];
      const float b11 = xl[13][i - 1], b22 = xl[14][i - 1], b33 = xl[15][i - 1];
      const float b12 = 2.0f * xl[16][i - 1], b13 = 2.0f * xl[17][i - 1], b23 = 2.0f * xl[18][i - 1];
      const bool aniso = b11 != 0.0f || b22 != 0.0f || b33 != 0.0f || b12 != 0.0f || b13 != 0.0f || b23 != 0.0f;
      int first = isap1[i - 1], last = isap2[i - 1];
      if (v.all_operators || first == 0 || last == 0) first = 1, last = nsym;
      first = std::clamp(first, 1, std::max(nsym, 1));
      last = std::clamp(last, 0, nsym);
      const bool object = is < 0;
      const bool sash = object && look_scatt::object_kind(NTYP(j)) == 5;

      auto one_op = [&](const rot_refl& o) {
        const float h1 = o.hp[0], h2 = o.hp[1], h3 = o.hp[2];
        float sn, cs;
        sincos_turns(h1 * x + h2 * y + h3 * z + o.ht, sn, cs);
        float T = 1.0f;
        if (aniso)
          T = std::exp(
              -(b11 * h1 * h1 + b22 * h2 * h2 + b33 * h3 * h3 + b12 * h1 * h2 + b13 * h1 * h3 + b23 * h2 * h3));
        const float c = T * cs;
        const float s = T * sn;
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
      int list[N_EQ + 1], nlist = 0;
      auto make_list = [&] {
        if (first != 1 && nsym >= 1) list[nlist++] = 0;
        for (int k = first; k <= last; ++k) list[nlist++] = k - 1;
      };
      if (!object) {
        make_list();
        const plain_atom pa{x, y, z, b11, b22, b33, b12, b13, b23};
        plain_sums ps;
        plain_table[(acentric ? 1 : 0) | (dpos ? 2 : 0) | (aniso ? 4 : 0) | (wide ? 8 : 0)](ops, list, nlist, pa, ps);
        Cr = ps.Cr, Sr = ps.Sr;
        for (int k = 0; k < 3; ++k) P[k] = ps.P[k], R[k] = ps.R[k];
        if (wide)
          for (int k = 0; k < 6; ++k) E[k] = ps.E[k], G[k] = ps.G[k];
      } else {
        make_list();
        for (int i = 0; i < nlist; ++i) one_op(ops[list[i]]);
      }
    }

    S.Cr = Cr, S.Ci = Ci, S.Sr = Sr, S.Si = Si;
    const float occ = xl[5][i - 1];
    S.w0 = tiso * f;
    S.w02 = tiso * fpp;
    S.w = S.w0 * occ;
    S.w2 = S.w02 * occ;
    for (int k = 0; k < 3; ++k) S.P[k] = P[k], S.Q[k] = Q[k], S.R[k] = R[k], S.U[k] = U[k];
  }

  // Phase sums.
  float a1 = 0, a2 = 0, a3 = 0, a4 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0;
  for (int i = 0; i < natoms; ++i) {
    const atom_sums& S = at[i];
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
  float m = 0.0f, M = 0.0f;
  symmetry_factors(iph, cen, m, M);
  const int irf = IRF(iph, pat);
  if (irf == 3 || irf == -4) {
    const float da = m != 0.0f ? ASFA(ref, pat) / m : 0.0f;
    const float db = m != 0.0f ? BSFA(ref, pat) / m : 0.0f;
    Fa += da;
    Fb += db;
    a1 += da;
    b2 += db;  // the stored B joins the sine sum B', whose Friedel mate changes sign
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

  if (JFOU(pat) != 0 || (v.phase_for_rpa && JCIL == -1)) {
    const float q = Fa * Fa + Fb * Fb;
    float u = q >= 1.0e-5f ? Fb / std::sqrt(q) : 0.0f;
    u = std::clamp(u, -1.0f, 1.0f);
    float psi = q < v.phase_floor ? 0.0f : std::asin(u);
    if (Fa < 0.0f) psi = 3.14159265358979f - psi;
    if (psi < 0.0f) psi += twopi;
    PHASEN(ref, pat) = psi;
  }

  if (!want) return;

  // Derivatives of f2 with respect to every refined slot of every atom. The
  // occupancy derivative uses the weights per unit occupancy, which is D/Occ
  // and keeps its finite value at Occ = 0.
  float* const deriv = DERIV.data();  // DERIV(n) is deriv[n - 1]
  auto add = [&](int i, int k, float v) {
    const int n = lp[k][i - 1];
    if (n == 0 || n > MAXS) return;
    deriv[n - 1] += am[k][i - 1] < 0.0f ? -v : v;
  };
  const float M2 = 2.0f * M;
  for (int i = 1; i <= natoms; ++i) {
    const atom_sums& S = at[i - 1];
    const float w = S.w, w2 = S.w2;
    const float* E = S.deriv_base >= 0 ? ws.E.data() + S.deriv_base : nullptr;
    const float* F = S.deriv_base >= 0 ? ws.F.data() + S.deriv_base : nullptr;
    const float* G = S.deriv_base >= 0 ? ws.G.data() + S.deriv_base : nullptr;
    const float* H = S.deriv_base >= 0 ? ws.H.data() + S.deriv_base : nullptr;
    if (single) {
      for (int k = 0; k < 3; ++k) {
        if (!lp[k + 1][i - 1]) continue;
        const float pu = S.P[k] + S.U[k], rq = S.R[k] - S.Q[k];
        const float D = -Fa * (w * pu + w2 * rq) - Fb * (w2 * pu - w * rq);
        add(i, k + 1, twopi * M2 * D);
      }
      const float Xr = S.Cr - S.Si, Xi = S.Ci + S.Sr;
      if (lp[4][i - 1]) add(i, 4, stl2 * M2 * (-Fa * (w * Xr - w2 * Xi) - Fb * (w * Xi + w2 * Xr)));
      if (lp[5][i - 1]) add(i, 5, M2 * (Fa * (S.w0 * Xr - S.w02 * Xi) + Fb * (S.w0 * Xi + S.w02 * Xr)));
      if (E)
        for (int k = 13; k <= nslot; ++k) {
          if (!lp[k][i - 1]) continue;
          const int q = k - 13;
          const float Yr = E[q] - H[q], Yi = F[q] + G[q];
          float v = M2 * (-Fa * (w * Yr - w2 * Yi) - Fb * (w * Yi + w2 * Yr));
          if (k >= 16 && k <= 18) v *= 2.0f;
          add(i, k, v);
        }
    } else {
      for (int k = 0; k < 3; ++k) {
        if (!lp[k + 1][i - 1]) continue;
        const float D = w2 * (a3 * S.R[k] + b4 * S.U[k] - b3 * S.P[k] - a4 * S.Q[k]) +
                        w * (b2 * S.R[k] + a2 * S.U[k] - a1 * S.P[k] - b1 * S.Q[k]);
        add(i, k + 1, twopi * M2 * D);
      }
      const float Dn = S.w02 * (a4 * S.Ci + a3 * S.Sr + b4 * S.Si + b3 * S.Cr) +
                       S.w0 * (b1 * S.Ci + b2 * S.Sr + a2 * S.Si + a1 * S.Cr);
      if (lp[4][i - 1]) add(i, 4, -stl2 * M2 * Dn * xl[5][i - 1]);
      if (lp[5][i - 1]) add(i, 5, M2 * Dn);
      if (E)
        for (int k = 13; k <= nslot; ++k) {
          if (!lp[k][i - 1]) continue;
          const int q = k - 13;
          const float D = w2 * (a4 * F[q] + a3 * G[q] + b4 * H[q] + b3 * E[q]) +
                          w * (b1 * F[q] + b2 * G[q] + a2 * H[q] + a1 * E[q]);
          float v = -M2 * D;
          if (k >= 16 && k <= 18) v *= 2.0f;
          add(i, k, v);
        }
    }
  }
}

}  // namespace engine::structure_factors_mod
