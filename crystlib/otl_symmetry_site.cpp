// Site symmetry of a point (stabilizer, orbit and sub-orbits), the positions of
// a Wyckoff orbit from its coordinate text, and the constraints of a
// site-symmetry rotation on the anisotropic displacement coefficients.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "crystlib/ftext.h"
#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/otl_symmetry_centring.h"
#include "crystlib/otl_symmetry_site.h"

namespace crystlib::crystallographic_symmetry {

namespace {

void capacity_error(std::string_view what, std::size_t room) {
  set_err_symm(std::string(" ") + std::string(what) + ": the list given holds only " + std::to_string(room) +
               " entries");
}

// Fractional part in [0,1) of a coordinate constant. A value that falls within
// 1.0E-5 below a whole number (2/3 + 1/3 in single precision) gives 0, so that
// one position is never written once with 1 and once with 0.
float frac_cell(float c) {
  float r = c - std::floor(c);
  if (r > 1.0f - 1.0E-5f || r < 0.0f) r = 0.0f;
  return r;
}

// A whole number nearest to c, formed in line rather than by a library call
// for every coordinate compared: it is std::round's wherever c lies within
// 1.0E-5 of a whole number (elsewhere any whole number is farther than that,
// which is all whole_vector asks). A value of 2^23 or more (or not finite)
// is its own.
float nearest_whole(float c) {
  if (!(std::fabs(c) < 8388608.0f)) return c;
  return static_cast<float>(static_cast<int>(c + (c < 0.0f ? -0.5f : 0.5f)));
}

bool whole_vector(const vec3f& v) {
  for (int i = 1; i <= 3; ++i)
    if (std::fabs(v(i) - nearest_whole(v(i))) > 1.0E-5f) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- stabilizer

void get_stabilizer(const vec3f& x, const group_symmetry_type& Spg, int& order, std::span<int> ptr) {
  init_err_symm();
  std::fill(ptr.begin(), ptr.end(), 0);
  order = 0;
  if (ptr.empty()) {
    capacity_error("Stabilizer of a point", 0);
    return;
  }
  order = 1;
  ptr[0] = 1;
  // The reduced set and, for a centric group, its inversion copies; a group
  // given by its complete list holds no more than Multip operators.
  int n = Spg.Centred != 1 ? 2 * Spg.NumOps : Spg.NumOps;
  n = std::min({n, Spg.Multip, Max_SymOps});
  const centring_set centring = centring_of(Spg.SPG_lat);
  for (int j = 2; j <= n; ++j) {
    const vec3f d = applyso(Spg.SymOp(j), x) - x;
    if (!is_lattice_vector(d, centring)) continue;
    if (order >= static_cast<int>(ptr.size())) {
      capacity_error("Stabilizer of a point", ptr.size());
      return;
    }
    ptr[static_cast<std::size_t>(order++)] = j;
  }
}

// ---------------------------------------------------------------- sub-orbits

void get_suborbits(const vec3f& x, const group_symmetry_type& Spg, std::span<const int> ptr, int& mult,
                   farray<float, 2>& orb, std::span<int> sub_orb, std::optional<int> prim) {
  init_err_symm();
  const centring_set lat = centring_of(prim ? std::string_view("P") : std::string_view(Spg.SPG_lat));
  std::fill(sub_orb.begin(), sub_orb.end(), 0);
  mult = 0;
  const int room = orb.size(1) >= 3 ? orb.size(2) : 0;
  if (room < 1) {
    capacity_error("Orbit of a point", 0);
    return;
  }
  auto pos = [&](int k) { return vec3f{orb(1, k), orb(2, k), orb(3, k)}; };
  const int nops = std::min(Spg.Multip, Max_SymOps);
  mult = 1;
  for (int i = 1; i <= 3; ++i) orb(i, 1) = x(i);
  for (int j = 2; j <= nops; ++j) {
    const vec3f y = math_gen::modulo_lat(applyso(Spg.SymOp(j), x));
    bool seen = false;
    for (int k = 1; k <= mult && !seen; ++k) seen = is_lattice_vector(pos(k) - y, lat);
    if (seen) continue;
    if (mult >= room) {
      capacity_error("Orbit of a point", static_cast<std::size_t>(room));
      return;
    }
    ++mult;
    for (int i = 1; i <= 3; ++i) orb(i, mult) = y(i);
  }
  if (static_cast<int>(sub_orb.size()) < mult) {
    capacity_error("Sub-orbit numbers of an orbit", sub_orb.size());
    return;
  }
  const int nlist = std::min(static_cast<int>(ptr.size()), nops);
  int nsub = 1;
  for (int k = 1; k <= mult; ++k) {
    if (sub_orb[static_cast<std::size_t>(k - 1)] != 0) continue;
    for (int i = 0; i < nlist; ++i) {
      const int op = ptr[static_cast<std::size_t>(i)];
      if (op == 0) break;
      if (op < 1 || op > nops) {
        set_err_symm(" Operator number " + std::to_string(op) + " of the subgroup is not an operator of the group");
        return;
      }
      const vec3f y = math_gen::modulo_lat(applyso(Spg.SymOp(op), pos(k)));
      for (int l = 1; l <= mult; ++l) {
        if (sub_orb[static_cast<std::size_t>(l - 1)] == 0 && is_lattice_vector(pos(l) - y, lat)) {
          sub_orb[static_cast<std::size_t>(l - 1)] = nsub;
          break;
        }
      }
    }
    ++nsub;
  }
}

// ---------------------------------------------------------------- Wyckoff orbit

void wyckoff_orbit(const group_symmetry_type& Spg, std::string_view wyckoff, int& n_orbit,
                   std::span<std::string> orbit) {
  for (auto& s : orbit) s.clear();
  n_orbit = 0;
  if (len_trim(wyckoff) == 0) return;
  if (orbit.empty()) {
    capacity_error("Positions of a Wyckoff orbit", 0);
    return;
  }
  // The coefficients of the free parameters form W, the constants T; a
  // position text need not be an operator of non-zero determinant.
  mat3i w{};
  vec3f t{};
  read_xsym(wyckoff, 1, w, &t);
  init_err_symm();
  // Positions found, as the matrix and the constants of their coordinates;
  // two positions are the same when their matrices agree and their constants
  // differ by a lattice translation (a centring vector plus whole numbers).
  // The matrices are products of integer matrices, formed in integers (the
  // same values as the product of their float copies): positions of one
  // matrix share a key and are chained from one slot of a small hash, so
  // that a new position is compared only with those of its own matrix.
  // (Plain arrays, not mat3i and vec3f, whose zeroing of every slot cost
  // more than the search: only the slots found are read.)
  std::array<std::array<int, 9>, Max_SymOps> found_m;
  std::array<std::array<float, 3>, Max_SymOps> found_t;
  std::array<unsigned long long, Max_SymOps> found_key;
  std::array<int, Max_SymOps> found_next;
  constexpr int nslot = 64;
  std::array<int, nslot> slot_head;
  slot_head.fill(-1);
  int nfound = 0;
  const auto key_of = [](const mat3i& m) {
    unsigned long long key = 0;
    for (int e = 0; e < 9; ++e) key = key * 1000003u + static_cast<unsigned long long>(static_cast<long long>(m.a[e]));
    return key;
  };
  const auto slot_of = [](unsigned long long key) {
    return static_cast<int>((key ^ (key >> 21) ^ (key >> 42)) & static_cast<unsigned long long>(nslot - 1));
  };
  const int nlat = std::clamp(Spg.NumLat, 1, Max_Lat_Trans);
  auto known = [&](const mat3i& m, unsigned long long key, const vec3f& tp) {
    for (int k = slot_head[static_cast<std::size_t>(slot_of(key))]; k >= 0; k = found_next[static_cast<std::size_t>(k)]) {
      if (found_key[static_cast<std::size_t>(k)] != key || found_m[static_cast<std::size_t>(k)] != m.a) continue;
      vec3f ft;
      ft.a = found_t[static_cast<std::size_t>(k)];
      for (int l = 1; l <= nlat; ++l)
        if (whole_vector(tp + Spg.Latt_trans.col(l) - ft)) return true;
    }
    return false;
  };
  auto add = [&](const mat3i& m, unsigned long long key, const vec3f& tp) {
    const int s = slot_of(key);
    found_m[static_cast<std::size_t>(nfound)] = m.a;
    found_key[static_cast<std::size_t>(nfound)] = key;
    found_t[static_cast<std::size_t>(nfound)] = tp.a;
    found_next[static_cast<std::size_t>(nfound)] = slot_head[static_cast<std::size_t>(s)];
    slot_head[static_cast<std::size_t>(s)] = nfound++;
  };

  n_orbit = 1;
  orbit[0] = cut(adjustl(wyckoff), Len_Str_Orbit);
  vec3f t0;
  for (int i = 1; i <= 3; ++i) t0(i) = frac_cell(t(i));
  add(w, key_of(w), t0);

  const int nops = std::min(Spg.Multip / std::max(Spg.NumLat, 1), Max_SymOps);
  for (int j = 2; j <= nops; ++j) {
    const seitz_op_type& op = Spg.SymOp(j);
    // applyso(op, t), formed here in the same order (each row summed from
    // zero, then the translation added) without its float copy of the matrix.
    vec3f tp;
    for (int i = 1; i <= 3; ++i) {
      float s = 0.0f;
      for (int k = 1; k <= 3; ++k) s += static_cast<float>(op.Rot(i, k)) * t(k);
      tp(i) = frac_cell(s + op.Tr(i));
    }
    // Rot * W element by element in straight code (the same integers as
    // matmul), its key formed with it.
    mat3i m;
    unsigned long long key = 0;
#pragma GCC unroll 9
    for (int e = 0; e < 9; ++e) {
      const int r = e % 3, c = e / 3;  // row and column (column-major storage)
      m.a[e] = op.Rot.a[r] * w.a[3 * c] + op.Rot.a[3 + r] * w.a[3 * c + 1] + op.Rot.a[6 + r] * w.a[3 * c + 2];
      key = key * 1000003u + static_cast<unsigned long long>(static_cast<long long>(m.a[e]));
    }
    if (known(m, key, tp)) continue;
    if (n_orbit >= static_cast<int>(orbit.size())) {
      capacity_error("Positions of a Wyckoff orbit", orbit.size());
      return;
    }
    std::string text;
    get_symsymbr(fmat_cast<float>(m), tp, text);
    orbit[static_cast<std::size_t>(n_orbit++)] = cut(adjustl(text), Len_Str_Orbit);
    add(m, key, tp);
  }
}

// ---------------------------------------------------------------- displacement constraints

namespace {

using mat6i = std::array<std::array<int, 6>, 6>;

// Component c (1..6) of beta as the index pair (i, j).
constexpr std::array<std::array<int, 2>, 6> beta_index = {{{1, 1}, {2, 2}, {3, 3}, {1, 2}, {1, 3}, {2, 3}}};

// A = T - I, where T maps beta onto R beta R^T.
mat6i beta_relation_matrix(const mat3i& r) {
  mat6i a{};
  for (int row = 0; row < 6; ++row) {
    const int i = beta_index[row][0], j = beta_index[row][1];
    for (int col = 0; col < 6; ++col) {
      const int k = beta_index[col][0], l = beta_index[col][1];
      int v = r(i, k) * r(j, l);
      if (k != l) v += r(i, l) * r(j, k);
      a[row][col] = v - (row == col ? 1 : 0);
    }
  }
  return a;
}

// The invariant coefficients as the solutions of A beta = 0, reduced with the
// pivots taken from the last component backwards, so that the free components
// are the first ones of each relation: every other component then written as
// a multiple of one free component, or zero. Returns false (codes -1) for a
// component that depends on more than one free component.
struct null_space {
  int rank = 0;
  std::array<int, 6> pivot_row{};  // row of the pivot of component c, -1 when free
  std::array<std::array<double, 6>, 6> m{};
};

null_space reduce(const mat6i& a) {
  null_space ns;
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 6; ++c) ns.m[r][c] = a[r][c];
  ns.pivot_row.fill(-1);
  std::array<bool, 6> used{};
  for (int c = 5; c >= 0; --c) {
    int p = -1;
    for (int r = 0; r < 6; ++r)
      if (!used[r] && std::fabs(ns.m[r][c]) > 1.0E-9 && (p < 0 || std::fabs(ns.m[r][c]) > std::fabs(ns.m[p][c]))) p = r;
    if (p < 0) continue;
    used[p] = true;
    ns.pivot_row[c] = p;
    ++ns.rank;
    const double piv = ns.m[p][c];
    for (int cc = 0; cc < 6; ++cc) ns.m[p][cc] /= piv;
    for (int r = 0; r < 6; ++r) {
      if (r == p || ns.m[r][c] == 0.0) continue;
      const double f = ns.m[r][c];
      for (int cc = 0; cc < 6; ++cc) ns.m[r][cc] -= f * ns.m[p][cc];
    }
  }
  return ns;
}

bool relations_from_reduction(const null_space& ns, fvec<int, 6>& codd, fvec<float, 6>& mult) {
  bool ok = true;
  for (int c = 0; c < 6; ++c) {
    if (ns.pivot_row[c] < 0) {
      codd(c + 1) = c + 1;
      mult(c + 1) = 1.0f;
      continue;
    }
    const auto& row = ns.m[static_cast<std::size_t>(ns.pivot_row[c])];
    int nfree = 0, f = -1;
    for (int cc = 0; cc < 6; ++cc)
      if (cc != c && std::fabs(row[cc]) > 1.0E-9) {
        ++nfree;
        f = cc;
      }
    if (nfree == 0) {
      codd(c + 1) = c + 1;
      mult(c + 1) = 0.0f;
    } else if (nfree == 1) {
      codd(c + 1) = f + 1;
      mult(c + 1) = static_cast<float>(-row[f]);
    } else {
      codd(c + 1) = -1;
      mult(c + 1) = 0.0f;
      ok = false;
    }
  }
  return ok;
}

// True when the codes describe exactly the solutions of A beta = 0: every
// chain of codes ends at a free or a zero component, the free components are
// as many as the dimension of the solutions and each solution they span
// satisfies A beta = 0.
bool relations_exact(const mat6i& a, int nullity, const fvec<int, 6>& codd, const fvec<float, 6>& mult) {
  std::array<int, 6> root{};     // free component a component resolves to, -1 for zero
  std::array<double, 6> factor{};
  int nfree = 0;
  for (int i = 1; i <= 6; ++i) {
    if (codd(i) == i && mult(i) == 1.0f) ++nfree;
    int cur = i;
    double f = 1.0;
    int steps = 0;
    for (;;) {
      const int c = codd(cur);
      if (c < 1 || c > 6 || ++steps > 7) return false;
      if (c == cur) {
        if (mult(cur) == 1.0f) {
          root[i - 1] = cur;
        } else if (mult(cur) == 0.0f) {
          root[i - 1] = -1;
        } else {
          return false;
        }
        break;
      }
      f *= mult(cur);
      cur = c;
    }
    factor[i - 1] = f;
  }
  if (nfree != nullity) return false;
  for (int fr = 1; fr <= 6; ++fr) {
    if (!(codd(fr) == fr && mult(fr) == 1.0f)) continue;
    std::array<double, 6> v{};
    for (int i = 0; i < 6; ++i) v[i] = root[i] == fr ? factor[i] : 0.0;
    for (int r = 0; r < 6; ++r) {
      double s = 0.0;
      for (int c = 0; c < 6; ++c) s += a[r][c] * v[c];
      if (std::fabs(s) > 1.0E-6) return false;
    }
  }
  return true;
}

// The relations read row by row from A: zero rows and columns give free
// components, rows with one term zero components, rows with two terms a
// component proportional to another.
void relations_by_rows(const mat6i& a, fvec<int, 6>& codd, fvec<float, 6>& mult) {
  codd = fvec<int, 6>::filled(-1);
  mult = fvec<float, 6>::filled(0.0f);
  int settled = 0;
  for (int i = 0; i < 6; ++i)
    if (std::all_of(a[i].begin(), a[i].end(), [](int v) { return v == 0; })) {
      codd(i + 1) = i + 1;
      mult(i + 1) = 1.0f;
      ++settled;
    }
  for (int j = 0; j < 6; ++j) {
    bool zero = true;
    for (int i = 0; i < 6 && zero; ++i) zero = a[i][j] == 0;
    if (zero && codd(j + 1) < 0) {
      codd(j + 1) = j + 1;
      mult(j + 1) = 1.0f;
      ++settled;
    }
  }
  auto nonzero = [&](int i, int& c1, int& c2) {
    int n = 0;
    c1 = c2 = -1;
    for (int j = 0; j < 6; ++j)
      if (a[i][j] != 0) {
        if (n == 0) c1 = j; else c2 = j;
        ++n;
      }
    return n;
  };
  if (settled != 6) {
    for (int i = 0; i < 6; ++i) {
      int c1, c2;
      if (nonzero(i, c1, c2) == 1 && codd(c1 + 1) < 0) {
        codd(c1 + 1) = c1 + 1;
        ++settled;
      }
    }
  }
  if (settled != 6) {
    for (int i = 0; i < 6; ++i) {
      int c1, c2;
      if (nonzero(i, c1, c2) != 2) continue;
      const float m21 = -static_cast<float>(a[i][c1]) / static_cast<float>(a[i][c2]);
      if (codd(c1 + 1) < 0 && codd(c2 + 1) < 0) {
        codd(c1 + 1) = c1 + 1;
        mult(c1 + 1) = 1.0f;
        codd(c2 + 1) = c1 + 1;
        mult(c2 + 1) = m21;
        settled += 2;
      } else if (codd(c1 + 1) < 0) {
        codd(c1 + 1) = c2 + 1;
        mult(c1 + 1) = -static_cast<float>(a[i][c2]) / static_cast<float>(a[i][c1]);
        ++settled;
      } else {
        codd(c2 + 1) = c1 + 1;
        mult(c2 + 1) = m21;
        ++settled;
      }
    }
  }
}

}  // namespace

void sym_b_relations_op(const mat3i& op, fvec<int, 6>& codd, fvec<float, 6>& mult) {
  init_err_symm();
  const mat6i a = beta_relation_matrix(op);
  // The row-by-row reading gives the usual form of the relations; it misses
  // relations that need two rows together (a four-fold or three-fold about z
  // makes beta13 and beta23 zero through two rows of two terms each). Its
  // result is kept only when it describes the invariant coefficients exactly,
  // else the relations come from the reduced system.
  relations_by_rows(a, codd, mult);
  const null_space ns = reduce(a);
  if (relations_exact(a, 6 - ns.rank, codd, mult)) {
    // A component tied to one that is zero is zero itself.
    for (int i = 1; i <= 6; ++i) {
      int cur = i;
      while (codd(cur) != cur) cur = codd(cur);
      if (mult(cur) == 0.0f) {
        codd(i) = i;
        mult(i) = 0.0f;
      }
    }
    return;
  }
  if (!relations_from_reduction(ns, codd, mult)) set_err_symm("Symmetry relations in B Factors are wrong!");
}

void sym_b_relations_st(std::string_view op, fvec<int, 6>& codd, fvec<float, 6>& mult) {
  mat3i r{};
  read_xsym(op, 1, r);
  sym_b_relations_op(r, codd, mult);
}

}  // namespace crystlib::crystallographic_symmetry
