// reflections_utilities: generation of reflections between sin(theta)/lambda
// limits (powder, single-crystal and sorted unique lists), the lists of
// equivalent reflections and the image of a reflection with its phase.
//
// The enumeration is the hot path of the refinement engine: the metric terms
// are hoisted out of the inner loop, each row of l is cut to the sphere of the
// upper limit before it is run, the absence test uses only the operators that
// can extinguish (grouped by rotation), the asymmetric unit is a switch on a
// class chosen once, and the multiplicity counts the stabiliser of h in the
// reduced set when that set allows it. Nothing is allocated per reflection.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "crystlib/fnum.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_reflct_util.h"
#include "crystlib/otl_string_util.h"

namespace crystlib::reflections_utilities {

namespace {

using detail::asu_class;

// ---------------------------------------------------------------- prepared group

// A rotation acting on row vectors: k_j = sum_i h_i r[3i+j].
struct rot9 {
  int r[9];
};

rot9 rot_of(const mat3i& m) {
  rot9 a;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a.r[3 * i + j] = m(i + 1, j + 1);
  return a;
}

// The operators that can make a reflection absent: those whose translation
// is not a vector of whole numbers, grouped by rotation.
struct absence_table {
  struct rot_group {
    rot9 m;         // the rotation minus the identity: h m = 0 when h R = h
    int first = 0;  // its translations: tr[first .. first+count-1]
    int count = 0;
  };
  std::vector<rot_group> rots;
  std::vector<vec3d> tr;

  explicit absence_table(const group_symmetry_type& g) {
    std::vector<std::pair<rot9, vec3f>> ops;
    for (int i = 1; i <= g.Multip; ++i) {
      const seitz_op_type& op = g.SymOp(i);
      bool whole = true;
      for (int j = 1; j <= 3; ++j) whole = whole && std::floor(op.Tr(j)) == op.Tr(j);
      if (!whole) ops.push_back({rot_of(op.Rot), op.Tr});
    }
    std::stable_sort(ops.begin(), ops.end(), [](const auto& a, const auto& b) {
      return std::lexicographical_compare(a.first.r, a.first.r + 9, b.first.r, b.first.r + 9);
    });
    for (std::size_t i = 0; i < ops.size(); ++i) {
      if (i == 0 || !std::equal(ops[i].first.r, ops[i].first.r + 9, ops[i - 1].first.r)) {
        rot_group gr;
        gr.m = ops[i].first;
        for (int d = 0; d < 3; ++d) gr.m.r[4 * d] -= 1;
        gr.first = static_cast<int>(tr.size());
        rots.push_back(gr);
      }
      tr.push_back(vec3d{ops[i].second(1), ops[i].second(2), ops[i].second(3)});
      ++rots.back().count;
    }
  }

  // The same answer as hkl_absenti: the phase is formed and rounded as there.
  bool absent(int h, int k, int l) const {
    for (const rot_group& g : rots) {
      const int* m = g.m.r;
      if (h * m[0] + k * m[3] + l * m[6] != 0) continue;
      if (h * m[1] + k * m[4] + l * m[7] != 0) continue;
      if (h * m[2] + k * m[5] + l * m[8] != 0) continue;
      for (int t = g.first; t < g.first + g.count; ++t) {
        const vec3d& v = tr[t];
        const double p = static_cast<double>(h) * v(1) + static_cast<double>(k) * v(2) + static_cast<double>(l) * v(3);
        const double n = nint(static_cast<float>(p));
        if (std::abs(p - n) > eps_ref) return true;
      }
    }
    return false;
  }
};

// Multiplicity of hkl_multi. When the reduced set is a group, or it and its
// negatives are disjoint and together form a group, the distinct images of h
// (opposites counted once) number NumOps / #{R : h R = +-h}; otherwise the
// images are listed and compared one by one as hkl_multi does.
struct mult_table {
  std::vector<rot9> rots;
  bool by_stabiliser = false;
  bool doubled = false;
  std::size_t skip = 0;  // 1 when entry 1 is the identity (counted without a test)
  const group_symmetry_type* g = nullptr;
  bool friedel = false;

  static long key(const rot9& a) {
    long k = 0;
    for (int v : a.r) k = k * 8 + (v + 4);
    return k;
  }
  static rot9 product(const rot9& a, const rot9& b) {
    rot9 c;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) c.r[3 * i + j] = a.r[3 * i] * b.r[j] + a.r[3 * i + 1] * b.r[3 + j] + a.r[3 * i + 2] * b.r[6 + j];
    return c;
  }
  static bool small(const rot9& a) {
    for (int v : a.r)
      if (v < -3 || v > 3) return false;
    return true;
  }
  // The set of rotations (given by their keys, sorted, no repeats) is closed.
  // (A set of more than 64 is searched in its sorted keys.)
  static bool closed(const std::vector<rot9>& set, const std::vector<long>& keys) {
    if (keys.size() > 64) {
      for (const rot9& a : set)
        for (const rot9& b : set) {
          const rot9 c = product(a, b);
          if (!small(c) || !std::binary_search(keys.begin(), keys.end(), key(c))) return false;
        }
      return true;
    }
    // The key of the product a b (as product, small and key give them),
    // 0 when one of its entries lies outside -3..3 (no key of the set is 0).
    const auto product_key = [](const rot9& a, const rot9& b) {
      std::uint32_t k = 0, outside = 0;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          const int c = a.r[3 * i] * b.r[j] + a.r[3 * i + 1] * b.r[3 + j] + a.r[3 * i + 2] * b.r[6 + j];
          outside |= static_cast<std::uint32_t>(c + 3) > 6u;
          k = k * 8 + static_cast<std::uint32_t>(c + 4);
        }
      return outside != 0 ? 0u : k;
    };
    const key_index where(set);
    const int id = where.find(identity_key());
    if (id < 0 || where.repeated) {
      // Every product looked up.
      for (const rot9& a : set)
        for (const rot9& b : set) {
          const std::uint32_t k = product_key(a, b);
          if (k == 0 || where.find(k) < 0) return false;
        }
      return true;
    }
    // The set is closed exactly when it is the group its members generate.
    // That group is grown from the identity by products with generators
    // taken from the set as they are met (a member not reached yet becomes
    // one): every element reached is a product of members, so one outside
    // the set shows it is not closed; and when no product leaves the set,
    // the elements reached are the whole set and form a group. A group of n
    // rotations takes n products for each of its few generators in place of
    // n^2.
    const std::size_t n = set.size();
    bool reached[64] = {};
    int elems[64], done[64], gens[64];
    std::size_t ne = 1, ng = 0;
    elems[0] = id;
    done[0] = 0;
    reached[id] = true;
    for (std::size_t s = 0; s < n; ++s) {
      if (reached[s]) continue;
      gens[ng++] = static_cast<int>(s);
      for (std::size_t e = 0; e < ne; ++e) {
        for (; done[e] < static_cast<int>(ng); ++done[e]) {
          const std::uint32_t k = product_key(set[static_cast<std::size_t>(elems[e])],
                                              set[static_cast<std::size_t>(gens[done[e]])]);
          const int c = k == 0 ? -1 : where.find(k);
          if (c < 0) return false;
          if (!reached[c]) {
            reached[c] = true;
            elems[ne] = c;
            done[ne++] = 0;
          }
        }
      }
    }
    return true;
  }
  static std::uint32_t identity_key() {
    return static_cast<std::uint32_t>(key(rot_of(mat3i::from_rows({1, 0, 0, 0, 1, 0, 0, 0, 1}))));
  }
  // The places of a set of at most 64 small rotations by their keys, in an
  // open-addressed table of 256 places, at most a quarter full (each key
  // is below 8^9 and none is 0): a product is found without a search.
  struct key_index {
    std::uint32_t place[256] = {};
    int at[256];
    bool repeated = false;
    static std::size_t slot(std::uint32_t k) { return (k * 0x9E3779B1u) >> 24; }
    explicit key_index(const std::vector<rot9>& set) {
      for (std::size_t m = 0; m < set.size(); ++m) {
        const auto k = static_cast<std::uint32_t>(key(set[m]));
        std::size_t i = slot(k);
        while (place[i] != 0 && place[i] != k) i = (i + 1) & 255;
        if (place[i] == k) repeated = true;
        place[i] = k;
        at[i] = static_cast<int>(m);
      }
    }
    int find(std::uint32_t k) const {
      for (std::size_t i = slot(k);; i = (i + 1) & 255) {
        if (place[i] == k) return at[i];
        if (place[i] == 0) return -1;
      }
    }
  };

  mult_table(const group_symmetry_type& grp, bool fr) : g(&grp), friedel(fr) {
    doubled = grp.Centred == 0 || grp.Centred == 2 || fr;
    for (int i = 1; i <= grp.NumOps; ++i) rots.push_back(rot_of(grp.SymOp(i).Rot));
    for (const rot9& a : rots)
      if (!small(a)) return;
    std::vector<long> keys;
    for (const rot9& a : rots) keys.push_back(key(a));
    std::sort(keys.begin(), keys.end());
    if (std::adjacent_find(keys.begin(), keys.end()) != keys.end() || keys.empty()) return;
    const rot9 id = rot_of(mat3i::from_rows({1, 0, 0, 0, 1, 0, 0, 0, 1}));
    if (!std::binary_search(keys.begin(), keys.end(), key(id))) return;  // no identity: listed one by one
    if (std::equal(rots[0].r, rots[0].r + 9, id.r)) skip = 1;
    if (closed(rots, keys)) {
      by_stabiliser = true;
      return;
    }
    std::vector<rot9> both = rots;
    for (const rot9& a : rots) {
      rot9 n;
      for (int i = 0; i < 9; ++i) n.r[i] = -a.r[i];
      both.push_back(n);
    }
    std::vector<long> kb;
    for (const rot9& a : both) kb.push_back(key(a));
    std::sort(kb.begin(), kb.end());
    if (std::adjacent_find(kb.begin(), kb.end()) != kb.end()) return;
    by_stabiliser = closed(both, kb);
  }

  inline int operator()(int h, int k, int l) const {
    if (!by_stabiliser) return hkl_multi(vec3i{h, k, l}, *g, friedel);
    const int n = static_cast<int>(rots.size());
    if (n == 1) return doubled ? 2 : 1;
    // Entry 1 is the identity when the set is a group or half of one.
    int stab = skip ? 1 : 0;
    for (std::size_t i = skip; i < rots.size(); ++i) {
      const int* r = rots[i].r;
      const int x = h * r[0] + k * r[3] + l * r[6];
      const int y = h * r[1] + k * r[4] + l * r[7];
      const int z = h * r[2] + k * r[5] + l * r[8];
      if ((x == h && y == k && z == l) || (x == -h && y == -k && z == -l)) ++stab;
    }
    const int m = stab == 1 ? n : n / stab;
    return doubled ? 2 * m : m;
  }
};

// ---------------------------------------------------------------- enumeration

struct box {
  int hmin, hmax, kmin, kmax, lmin, lmax;
};

void set_error(std::string_view mess) {
  err_refl = true;
  err_mess_refl = cut(mess, Len_Err_Mess_Refl);
}

// Largest index 2 a smax (+1): nearest integer of a single-precision value;
// false (with the module error) when it is not a number or too large.
bool index_bound(float cell_len, float smax, bool plus_one, int& bound) {
  const float v = plus_one ? 2.0f * cell_len * smax + 1.0f : 2.0f * cell_len * smax;
  if (!(std::abs(v) <= static_cast<float>(Max_Gen_Index))) {
    set_error(" Limits of the reflection generation out of range: no reflection generated");
    return false;
  }
  bound = nint(v);
  return true;
}

bool make_box(const Cell_Type& cell, asu_class c, float smax, bool plus_one, bool full_sphere, box& b) {
  int hm, km, lm;
  if (!index_bound(cell.cell(1), smax, plus_one, hm) || !index_bound(cell.cell(2), smax, plus_one, km) ||
      !index_bound(cell.cell(3), smax, plus_one, lm))
    return false;
  b = box{-hm, hm, -km, km, -lm, lm};
  if (full_sphere) return true;
  // Lower bounds: the asymmetric unit of each class lies in this part of the box.
  switch (c) {
    case asu_class::tri: b.lmin = 0; break;
    case asu_class::mono_b:
    case asu_class::mono_c: b.kmin = 0; b.lmin = 0; break;
    case asu_class::mono_a:
    case asu_class::trig_3: b.hmin = 0; b.lmin = 0; break;
    case asu_class::trig_31m: b.hmin = 0; b.kmin = 0; break;
    case asu_class::rho_3:
    case asu_class::rho_3m: b.hmin = 0; break;
    default: b.hmin = 0; b.kmin = 0; b.lmin = 0; break;
  }
  return true;
}

// The collected reflections: out[0 .. cap-1], filled in the order met; once
// full, a max-heap on S keeps the cap reflections of lowest s.
struct collector {
  hkl_ref_type* out;
  int cap;
  int count = 0;
  long long found = 0;
  bool heap = false;
  // When set, the reflections are kept there (out follows its data) rather
  // than in out, which then needs no room before they are found.
  std::vector<hkl_ref_type>* grow = nullptr;

  static bool by_s(const hkl_ref_type& a, const hkl_ref_type& b) { return a.S < b.S; }

  // Room for a reflection of this s (the multiplicity is formed only then).
  template <class MultF>
  void add(int h, int k, int l, float s, const MultF& mult) {
    ++found;
    if (count < cap) {
      if (grow) {
        grow->push_back(hkl_ref_type{vec3i{h, k, l}, mult(h, k, l), s});
        out = grow->data();
        ++count;
      } else {
        out[count++] = hkl_ref_type{vec3i{h, k, l}, mult(h, k, l), s};
      }
      return;
    }
    if (cap == 0) return;
    if (!heap) {
      std::make_heap(out, out + cap, by_s);
      heap = true;
    }
    if (!(s < out[0].S)) return;
    std::pop_heap(out, out + cap, by_s);
    out[cap - 1] = hkl_ref_type{vec3i{h, k, l}, mult(h, k, l), s};
    std::push_heap(out, out + cap, by_s);
  }

  // Back to the order of enumeration (h, k, l ascending) after a cut.
  void restore_order() {
    if (!heap) return;
    std::sort(out, out + count, [](const hkl_ref_type& a, const hkl_ref_type& b) {
      return std::lexicographical_compare(a.H.a.begin(), a.H.a.end(), b.H.a.begin(), b.H.a.end());
    });
  }

  void report(bool* full) const {
    const bool cut_off = found > count;
    if (full) *full = cut_off;
    if (cut_off)
      set_error(" Reflection array full: " + std::to_string(found) + " reflections found, the " +
                std::to_string(count) + " of lowest sinTheta/Lambda kept");
  }
};

// Runs the box: every candidate other than the null one with smin <= s <= smax,
// kept in the asymmetric unit (unless all), not absent, to the collector.
template <bool AllOfSphere, class MultF>
void enumerate(const Cell_Type& cell, const box& b, float smin, float smax, asu_class cls,
               const absence_table& abs, const MultF& mult, collector& col) {
  const mat3f& G = cell.GR;
  const float g11 = G(1, 1), g22 = G(2, 2), g33 = G(3, 3), g12 = G(1, 2), g13 = G(1, 3), g23 = G(2, 3);
  // Cut of each l row to the sphere of radius 2 smax, widened by one index and
  // by a margin far above the rounding of the single-precision sum.
  const double hx = std::max(std::abs(b.hmin), std::abs(b.hmax));
  const double kx = std::max(std::abs(b.kmin), std::abs(b.kmax));
  const double lx = std::max(std::abs(b.lmin), std::abs(b.lmax));
  const double tmax = std::abs(g11) * hx * hx + std::abs(g22) * kx * kx + std::abs(g33) * lx * lx +
                      2.0 * (std::abs(g12) * hx * kx + std::abs(g13) * hx * lx + std::abs(g23) * kx * lx);
  const double qlim = 4.0 * static_cast<double>(smax) * smax * (1.0 + 1.0E-4) + 1.0E-5 * tmax + 1.0E-12;
  const bool cut_rows = g33 > 0.0f && std::isfinite(qlim);
  // The window is taken in double, inclusive, widened by a relative
  // tolerance far above the rounding of the metric: reflections of equal d
  // (7 0 0 and 6 3 2 of a cubic cell) get the same verdict, and one exactly
  // on a limit is kept.
  constexpr double tol = 1.0E-6;
  const double dmin = std::isfinite(smin) ? static_cast<double>(smin) * (smin > 0 ? 1.0 - tol : 1.0 + tol) : -1.0;
  const double dmax = static_cast<double>(smax) * (1.0 + tol);
  const double d11 = g11, d22 = g22, d33 = g33, d12 = g12, d13 = g13, d23 = g23;
  for (int h = b.hmin; h <= b.hmax; ++h) {
    const float t1 = static_cast<float>(h * h) * g11;
    for (int k = b.kmin; k <= b.kmax; ++k) {
      const float t12 = t1 + static_cast<float>(k * k) * g22;
      const float c12 = static_cast<float>(2 * h * k) * g12;
      int l0 = b.lmin, l1 = b.lmax;
      if (cut_rows) {
        const double a = static_cast<double>(g11) * h * h + static_cast<double>(g22) * k * k +
                         2.0 * static_cast<double>(g12) * h * k - qlim;
        const double bb = 2.0 * (static_cast<double>(g13) * h + static_cast<double>(g23) * k);
        const double disc = bb * bb - 4.0 * g33 * a;
        if (disc < 0.0) continue;
        const double sq = std::sqrt(disc);
        const double r0 = (-bb - sq) / (2.0 * g33), r1 = (-bb + sq) / (2.0 * g33);
        l0 = std::max(l0, static_cast<int>(std::floor(r0)) - 1);
        l1 = std::min(l1, static_cast<int>(std::ceil(r1)) + 1);
      }
      for (int l = l0; l <= l1; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        const double qd = d11 * h * h + d22 * k * k + d33 * l * l + 2.0 * (d12 * h * k + d13 * h * l + d23 * k * l);
        const double sd = 0.5 * std::sqrt(qd);
        if (!(sd >= dmin && sd <= dmax)) continue;
        if constexpr (!AllOfSphere) {
          if (!detail::asu_keeps(cls, h, k, l)) continue;
        }
        if (abs.absent(h, k, l)) continue;
        // The single-precision s stored with the reflection, formed only for
        // the candidates kept.
        float q = t12 + static_cast<float>(l * l) * g33;
        q = q + c12;
        q = q + static_cast<float>(2 * h * l) * g13;
        q = q + static_cast<float>(2 * k * l) * g23;
        const float s = 0.5f * std::sqrt(q);
        col.add(h, k, l, s, mult);
      }
    }
  }
}

// The unique reflections of the window into out (capacity cap), sorted by s.
// Returns false when nothing could be generated (module error set).
bool unique_sorted(const Cell_Type& cell, const group_symmetry_type& g, bool friedel, float value1, float value2,
                   std::string_view code, hkl_ref_type* out, int cap, int& num, bool* full) {
  num = 0;
  if (full) *full = false;
  float smin = std::min(value1, value2), smax = std::max(value1, value2);
  if (!code.empty() && (code[0] == 'r' || code[0] == 'R')) {
    if (!(smin > 0.0f)) {
      set_error(" The d-spacing limits of the reflection generation must be positive");
      return false;
    }
    smin = 1.0f / (2.0f * std::max(value1, value2));
    smax = 1.0f / (2.0f * std::min(value1, value2));
  }
  const asu_class cls = detail::select_class(g);
  if (cls == asu_class::none) {
    set_error(" SpaceGroup Laue Wrong: no reflection generated");
    return false;
  }
  if (std::isnan(value1) || std::isnan(value2)) {
    set_error(" Limits of the reflection generation out of range: no reflection generated");
    return false;
  }
  box b;
  if (!make_box(cell, cls, smax, false, false, b)) return false;
  const absence_table abs(g);
  const mult_table mult(g, friedel);
  collector col{out, cap};
  enumerate<false>(cell, b, smin, smax, cls, abs, mult, col);
  num = col.count;
  col.report(full);
  // Sort by ascending s with the index sort of the numerics library.
  if (num > 1) {
    farray<float, 1> key(num);
    farray<int, 1> order(num);
    for (int i = 1; i <= num; ++i) key(i) = out[i - 1].S;
    math_gen::sort_r(key, num, order);
    std::vector<hkl_ref_type> tmp(out, out + num);
    for (int i = 1; i <= num; ++i) out[i - 1] = tmp[order(i) - 1];
  }
  return true;
}

// Work storage of the unique lists: at most the capacity, at most the box.
int work_size(const Cell_Type& cell, float value1, float value2, std::string_view code, int cap) {
  float smax = std::max(value1, value2);
  if (!code.empty() && (code[0] == 'r' || code[0] == 'R')) {
    const float d = std::min(value1, value2);
    if (!(d > 0.0f)) return 0;
    smax = 1.0f / (2.0f * d);
  }
  double n = 1.0;
  for (int i = 1; i <= 3; ++i) {
    const double v = 2.0 * std::abs(static_cast<double>(cell.cell(i)) * smax) + 2.0;
    if (!(v <= Max_Gen_Index + 2.0)) return 0;
    n *= 2.0 * v + 1.0;
  }
  return static_cast<int>(std::min<double>(cap, n));
}

template <class T>
void equiv_list_t(const fvec<T, 3>& h, const group_symmetry_type& g, bool friedel, int& mul, farray<T, 2>& klist) {
  const int n = 2 * std::max(g.NumOps, 1);
  if (klist.size(1) != 3 || klist.size(2) < n) klist.allocate(3, n);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= 3; ++i) klist(i, j) = T{};
  fvec<T, 3> h1 = h;
  mul = 1;
  for (int i = 1; i <= 3; ++i) klist(i, 1) = h1(i);
  for (int op = 2; op <= g.NumOps; ++op) {
    const fvec<T, 3> k = hr(h, g.SymOp(op));
    const fvec<T, 3> mk{-k(1), -k(2), -k(3)};
    bool seen = false;
    for (int j = 1; j <= mul && !seen; ++j) {
      const fvec<T, 3> e{klist(1, j), klist(2, j), klist(3, j)};
      seen = hkl_equal(k, e) || hkl_equal(mk, e);
    }
    if (seen) continue;
    ++mul;
    for (int i = 1; i <= 3; ++i) klist(i, mul) = k(i);
  }
  if (g.Centred == 0 || g.Centred == 2 || friedel) {
    for (int j = 1; j <= mul; ++j)
      for (int i = 1; i <= 3; ++i) klist(i, mul + j) = -klist(i, j);
    mul *= 2;
  }
}

template <class T>
void rp_t(const fvec<T, 3>& h, float phase, const seitz_op_type& op, fvec<T, 3>& k, float& phasen) {
  k = hr(h, op);
  const float ht = static_cast<float>(h(1)) * op.Tr(1) + static_cast<float>(h(2)) * op.Tr(2) +
                   static_cast<float>(h(3)) * op.Tr(3);
  const float v = phase - 360.0f * ht + 3600.0f;
  phasen = std::fmod(v, 360.0f);
}

}  // namespace

void hkl_equiv_listi(const vec3i& h, const group_symmetry_type& g, bool friedel, int& mul, farray<int, 2>& klist) {
  equiv_list_t(h, g, friedel, mul, klist);
}
void hkl_equiv_listr(const vec3f& h, const group_symmetry_type& g, bool friedel, int& mul,
                     farray<float, 2>& klist) {
  equiv_list_t(h, g, friedel, mul, klist);
}

void hkl_gen(const Cell_Type& cell, const group_symmetry_type& g, bool friedel, float value1, float value2,
             int& num, farray<hkl_ref_type, 1>& reflex, bool* full) {
  num = 0;
  if (full) *full = false;
  const float smin = std::min(value1, value2), smax = std::max(value1, value2);
  const asu_class cls = detail::select_class(g);
  if (cls == asu_class::none) {
    set_error(" SpaceGroup Laue Wrong: no reflection generated");
    return;
  }
  if (std::isnan(value1) || std::isnan(value2)) {
    set_error(" Limits of the reflection generation out of range: no reflection generated");
    return;
  }
  box b;
  if (!make_box(cell, cls, smax, true, false, b)) return;
  const absence_table abs(g);
  const mult_table mult(g, friedel);
  // Collected apart and copied: the list, sized to the caller's maximum,
  // takes memory only for the reflections found.
  std::vector<hkl_ref_type> found;
  collector col{nullptr, reflex.size()};
  col.grow = &found;
  enumerate<false>(cell, b, smin, smax, cls, abs, mult, col);
  col.restore_order();
  num = col.count;
  for (int i = 0; i < num; ++i) reflex(reflex.lbound() + i) = found[static_cast<std::size_t>(i)];
  col.report(full);
}

void hkl_gen_sxtal(const Cell_Type& cell, const group_symmetry_type& g, float smax, int& num,
                   farray<hkl_ref_type, 1>& reflex, bool* full) {
  num = 0;
  if (full) *full = false;
  box b;
  if (!make_box(cell, asu_class::tri, smax, true, true, b)) return;
  const absence_table abs(g);
  auto one = [](int, int, int) { return 1; };
  collector col{reflex.data(), reflex.size()};
  enumerate<true>(cell, b, -std::numeric_limits<float>::infinity(), smax, asu_class::tri, abs, one, col);
  col.restore_order();
  num = col.count;
  col.report(full);
}

void hkl_uni_reflect(const Cell_Type& cell, const group_symmetry_type& g, bool friedel, float value1, float value2,
                     std::string_view code, int& num, farray<hkl_ref_type, 1>& reflex, bool* full) {
  unique_sorted(cell, g, friedel, value1, value2, code, reflex.data(), reflex.size(), num, full);
}

void hkl_uni_reflection(const Cell_Type& cell, const group_symmetry_type& g, bool friedel, float value1,
                        float value2, std::string_view code, int& num, farray<hkl_entry_type, 1>& reflex,
                        bool* full) {
  std::vector<hkl_ref_type> work(work_size(cell, value1, value2, code, reflex.size()));
  unique_sorted(cell, g, friedel, value1, value2, code, work.data(), static_cast<int>(work.size()), num, full);
  for (int i = 1; i <= num; ++i) {
    hkl_entry_type& e = reflex(reflex.lbound() + i - 1);
    e.H = work[i - 1].H;
    e.Mult = work[i - 1].Mult;
    e.S = work[i - 1].S;
  }
}

void hkl_uni_refllist(const Cell_Type& cell, const group_symmetry_type& g, bool friedel, float value1,
                      float value2, std::string_view code, int maxref, hkl_set_type& reflex, bool* full) {
  reflex.Ref.deallocate();
  reflex.NRef = 0;
  std::vector<hkl_ref_type> work(work_size(cell, value1, value2, code, std::max(maxref, 0)));
  int num = 0;
  unique_sorted(cell, g, friedel, value1, value2, code, work.data(), static_cast<int>(work.size()), num, full);
  reflex.NRef = num;
  reflex.Ref.allocate(num);
  for (int i = 1; i <= num; ++i) {
    reflex.Ref(i).H = work[i - 1].H;
    reflex.Ref(i).Mult = work[i - 1].Mult;
    reflex.Ref(i).S = work[i - 1].S;
  }
}

void hkl_rpi(const vec3i& h, float phase, const seitz_op_type& op, vec3i& k, float& phasen) {
  rp_t(h, phase, op, k, phasen);
}
void hkl_rpr(const vec3f& h, float phase, const seitz_op_type& op, vec3f& k, float& phasen) {
  rp_t(h, phase, op, k, phasen);
}

}  // namespace crystlib::reflections_utilities
