// Module crystallographic_symmetry: the reduced operator set of a space group
// from generators (get_so_from_gener) and the lattice, centre and crystal
// system of a complete operator list (get_so_from_fix), with the closure of an
// operator table shared with the Hall-symbol builder.
//
// Every decision on translations is taken on integers in twelfths of the cell
// edges; rotations are compared through a packed integer key.
#include <array>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "crystlib/fnum.h"
#include "crystlib/otl_math_3D.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/otl_symmetry_gener.h"

namespace crystlib::crystallographic_symmetry {

using namespace gener_detail;

namespace {

constexpr std::string_view Lattice_Letters = "PABCIRFZ";

// Reference centring vectors in twelfths, in the order they are recognised:
// A, B, C, I and the two rhombohedral (obverse) vectors.
constexpr std::array<vec3i, 6> Ref_Centring = {vec3i{0, 6, 6}, vec3i{6, 0, 6}, vec3i{6, 6, 0},
                                               vec3i{6, 6, 6}, vec3i{8, 4, 4}, vec3i{4, 8, 8}};
constexpr std::array<char, 6> Ref_Letter = {'A', 'B', 'C', 'I', 'R', 'R'};

constexpr std::array<vec3i, 1> Centring_A = {vec3i{0, 6, 6}};
constexpr std::array<vec3i, 1> Centring_B = {vec3i{6, 0, 6}};
constexpr std::array<vec3i, 1> Centring_C = {vec3i{6, 6, 0}};
constexpr std::array<vec3i, 1> Centring_I = {vec3i{6, 6, 6}};
constexpr std::array<vec3i, 2> Centring_R = {vec3i{8, 4, 4}, vec3i{4, 8, 8}};
constexpr std::array<vec3i, 3> Centring_F = {vec3i{6, 6, 0}, vec3i{6, 0, 6}, vec3i{0, 6, 6}};

// Packed key of a rotation: seven bits per element; equal keys are confirmed
// element by element, so rotations with large elements still compare right.
inline std::uint64_t rot_key(const mat3i& r) {
  std::uint64_t k = 0;
  for (int e = 0; e < 9; ++e) k = (k << 7) | static_cast<std::uint64_t>(r.a[e] & 0x7F);
  return k;
}

// Entry of the working table: the operator and the key of its rotation.
struct keyed_op {
  op12_type op;
  std::uint64_t key = 0;
};

inline keyed_op keyed(const op12_type& op) { return {op, rot_key(op.rot)}; }

// 4x4 augmented product a.b with the translation reduced into 0..11.
inline op12_type product12(const op12_type& a, const op12_type& b) {
  op12_type p;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      int s = 0;
      for (int k = 0; k < 3; ++k) s += a.rot.a[k * 3 + i] * b.rot.a[j * 3 + k];
      p.rot.a[j * 3 + i] = s;
    }
  for (int i = 0; i < 3; ++i) {
    int s = a.tr.a[i];
    for (int k = 0; k < 3; ++k) s += a.rot.a[k * 3 + i] * b.tr.a[k];
    p.tr.a[i] = reduce12(s);
  }
  return p;
}

// Rule of the lattice that takes a centring vector off a translation whose
// components all reach it; returns true when the translation was changed.
// A power whose changed translation is null along the centring directions is
// then dropped (skip).
bool lattice_rule(int lattice_num, vec3i& t, bool& skip) {
  skip = false;
  auto take = [&](int c1, int c2, int c3) {
    t(1) -= c1;
    t(2) -= c2;
    t(3) -= c3;
  };
  switch (lattice_num) {
    case 2:  // A
      if (t(2) >= 6 && t(3) >= 6) {
        take(0, 6, 6);
        skip = t(2) == 0 && t(3) == 0;
        return true;
      }
      return false;
    case 3:  // B
      if (t(1) >= 6 && t(3) >= 6) {
        take(6, 0, 6);
        skip = t(1) == 0 && t(3) == 0;
        return true;
      }
      return false;
    case 4:  // C
      if (t(1) >= 6 && t(2) >= 6) {
        take(6, 6, 0);
        skip = t(1) == 0 && t(2) == 0;
        return true;
      }
      return false;
    case 5:  // I
      if (t(1) >= 6 && t(2) >= 6 && t(3) >= 6) {
        take(6, 6, 6);
        skip = t == vec3i{0, 0, 0};
        return true;
      }
      return false;
    case 6:  // R
      if (t(1) >= 8 && t(2) >= 4 && t(3) >= 4) {
        take(8, 4, 4);
      } else if (t(1) >= 4 && t(2) >= 8 && t(3) >= 8) {
        take(4, 8, 8);
      } else {
        return false;
      }
      skip = t == vec3i{0, 0, 0};
      return true;
    case 7:  // F
      if (t(2) >= 6 && t(3) >= 6) {
        take(0, 6, 6);
      } else if (t(1) >= 6 && t(3) >= 6) {
        take(6, 0, 6);
      } else if (t(1) >= 6 && t(2) >= 6) {
        take(6, 6, 0);
      } else {
        return false;
      }
      skip = t == vec3i{0, 0, 0};
      return true;
    default:  // P, Z
      return false;
  }
}

// Working table of the closure.
struct op_table {
  std::array<keyed_op, Max_Reduced_Ops> e;
  int count = 0;
  std::span<const vec3i> lattice12;

  // Index (0-based) of the entry with the rotation of p whose translation
  // differs from p's by a lattice translation, -1 when there is none.
  int find(const op12_type& p, std::uint64_t key) const {
    for (int k = 0; k < count; ++k) {
      if (e[k].key != key || e[k].op.rot != p.rot) continue;
      vec3i d;
      for (int i = 0; i < 3; ++i) d.a[i] = reduce12(p.tr.a[i] - e[k].op.tr.a[i]);
      if (is_lattice12(d, lattice12)) return k;
    }
    return -1;
  }
  bool add(const op12_type& p, std::uint64_t key, const char* mess) {
    if (count >= Max_Reduced_Ops) {
      set_err_symm(mess);
      return false;
    }
    e[count++] = {p, key};
    return true;
  }
};

// Number of powers of a generator taken by the closure, from the signed order
// that axes_rotation gives for the first nine elements of its augmented
// matrix read in storage order. For the generators of the tabulated groups
// that order is 0 and their powers come from the products instead; the
// order in which the table is filled, which the stored groups keep, depends
// on this choice.
int power_count(const op12_type& m) {
  mat3i b;
  // columns (M11, M21, M31), (M41, M12, M22), (M32, M42, M13); row 4 of M is
  // (0, 0, 0, 1), so M41 = M42 = 0
  b(1, 1) = m.rot(1, 1);
  b(2, 1) = m.rot(2, 1);
  b(3, 1) = m.rot(3, 1);
  b(1, 2) = 0;
  b(2, 2) = m.rot(1, 2);
  b(3, 2) = m.rot(2, 2);
  b(1, 3) = m.rot(3, 2);
  b(2, 3) = 0;
  b(3, 3) = m.rot(1, 3);
  const int c = axes_rotation(b);
  if (c == -1) return 2;
  if (c == -3) return 6;
  return c < 0 ? -c : c;
}

// Products of the entries i <= j of the table as it stood at the start of the
// pass (reverse: the products j.i, j > i, that a pass does not form).
// Returns the number of entries added, -1 on overflow.
int product_pass(op_table& tb, int lattice_num, bool reverse) {
  const int kk = tb.count;
  int added = 0;
  for (int i = 0; i < kk; ++i)
    for (int j = reverse ? 0 : i; j < (reverse ? i : kk); ++j) {
      op12_type p = product12(tb.e[i].op, tb.e[j].op);
      bool skip;
      lattice_rule(lattice_num, p.tr, skip);
      const std::uint64_t key = rot_key(p.rot);
      if (tb.find(p, key) >= 0) continue;
      if (!tb.add(p, key, " Dimension of Table exceeded (II)")) return -1;
      ++added;
    }
  return added;
}

}  // namespace

// ---------------------------------------------------------------- shared helpers

std::span<const vec3i> conventional_centring12(int lattice_num) {
  switch (lattice_num) {
    case 2: return Centring_A;
    case 3: return Centring_B;
    case 4: return Centring_C;
    case 5: return Centring_I;
    case 6: return Centring_R;
    case 7: return Centring_F;
    default: return {};
  }
}

namespace gener_detail {

vec3i twelfths(const vec3f& t) {
  vec3i l;
  for (int i = 1; i <= 3; ++i) l(i) = nint(12.0f * t(i));
  return l;
}

vec3i reduced_twelfths(const vec3f& t) {
  vec3i l = twelfths(t);
  for (int i = 1; i <= 3; ++i) l(i) = reduce12(l(i));
  return l;
}

float from_twelfths(int k) { return static_cast<float>(k) * (1.0f / 12.0f); }

bool is_lattice12(const vec3i& d, std::span<const vec3i> lattice12) {
  if (d == vec3i{0, 0, 0}) return true;
  for (const vec3i& c : lattice12)
    if (c == d) return true;
  return false;
}

mat3i read_rot(const farray<int, 3>& rot_list, int k) {
  mat3i r;
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) r(i, j) = rot_list(i, j, k);
  return r;
}

vec3f read_tr(const farray<float, 2>& tr_list, int k) { return vec3f{tr_list(1, k), tr_list(2, k), tr_list(3, k)}; }

void write_rot(farray<int, 3>& rot_list, int k, const mat3i& r) {
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) rot_list(i, j, k) = r(i, j);
}

void write_tr(farray<float, 2>& tr_list, int k, const vec3f& t) {
  for (int i = 1; i <= 3; ++i) tr_list(i, k) = t(i);
}

void crystal_system_r_op(const std::vector<mat3i>& rots, int& sys_num, std::string& family) {
  const int n = static_cast<int>(rots.size());
  farray<int, 3> r(3, 3, std::max(n, 1));
  for (int k = 1; k <= n; ++k) write_rot(r, k, rots[k - 1]);
  get_crystal_system_r_op(n, r, sys_num, family);
}

}  // namespace gener_detail

// ---------------------------------------------------------------- closure

bool close_operator_table(int lattice_num, std::span<const vec3i> lattice12, fvec<op12_type, Max_Reduced_Ops>& table,
                          int& count) {
  op_table tb;
  tb.lattice12 = lattice12;
  tb.count = count;
  for (int k = 0; k < count; ++k) tb.e[k] = keyed(table.a[k]);
  const int nseed = count;

  // Powers of each generator.
  for (int g = 1; g < nseed; ++g) {
    const op12_type m = tb.e[g].op;
    const int npow = power_count(m);
    op12_type p;
    p.rot = mat3i::identity();
    for (int r = 1; r < npow; ++r) {
      p = product12(p, m);
      std::uint64_t key = rot_key(p.rot);
      if (tb.find(p, key) >= 0) continue;
      op12_type q = p;
      bool skip;
      lattice_rule(lattice_num, q.tr, skip);
      if (skip) continue;
      if (!tb.add(q, key, " Dimension of Table exceeded (I)")) {
        count = tb.count;
        return false;
      }
      p = q;
    }
  }

  // Products, pass after pass, until a pass and its reverse add nothing.
  if (tb.count > 1) {
    for (;;) {
      int added = product_pass(tb, lattice_num, false);
      if (added < 0) {
        count = tb.count;
        return false;
      }
      if (added > 0) continue;
      added = product_pass(tb, lattice_num, true);
      if (added < 0) {
        count = tb.count;
        return false;
      }
      if (added == 0) break;
    }
  }

  for (int k = 0; k < tb.count; ++k) table.a[k] = tb.e[k].op;
  count = tb.count;
  return true;
}

// ---------------------------------------------------------------- lattice of a list

namespace {

// Centring vectors found among the pure translations of a list: the vectors
// as given (distinct in reduced twelfths) and the flags of their letters.
struct centring_list {
  std::array<vec3f, Max_Centring_Vectors> v{};
  std::array<vec3i, Max_Centring_Vectors> v12{};
  int count = 0;
  bool flag_a = false, flag_b = false, flag_c = false, flag_i = false, flag_r = false, flag_z = false;

  // Adds a non-null pure translation; false (module error set) when the list
  // would exceed its capacity.
  bool add(const vec3f& t) {
    const vec3i red = reduced_twelfths(t);
    for (int k = 0; k < count; ++k)
      if (v12[k] == red) return true;
    if (count >= Max_Centring_Vectors) {
      set_err_symm(" Too many centring translations: at most 11 are allowed");
      return false;
    }
    v[count] = t;
    v12[count] = red;
    ++count;
    const vec3i l = twelfths(t);
    for (std::size_t r = 0; r < Ref_Centring.size(); ++r) {
      if (l == Ref_Centring[r]) {
        switch (Ref_Letter[r]) {
          case 'A': flag_a = true; break;
          case 'B': flag_b = true; break;
          case 'C': flag_c = true; break;
          case 'I': flag_i = true; break;
          default: flag_r = true; break;
        }
        return true;
      }
    }
    flag_z = true;
    return true;
  }

  // Lattice number from the flags: two or more of A, B, C make F; among the
  // others the last of P, A, B, C, I, R, F, Z that is set. A conventional
  // letter that does not hold every vector found becomes Z.
  int lattice_number() const {
    const int nabc = int(flag_a) + int(flag_b) + int(flag_c);
    int num = 1;
    if (nabc >= 2) {
      num = 7;
      if (flag_r) num = 7;
    } else {
      if (flag_a) num = 2;
      if (flag_b) num = 3;
      if (flag_c) num = 4;
      if (flag_i) num = 5;
      if (flag_r) num = 6;
    }
    if (flag_z) return 8;
    const std::span<const vec3i> conv = conventional_centring12(num);
    for (int k = 0; k < count; ++k)
      if (!is_lattice12(v12[k], conv)) return 8;
    return num;
  }
};

// Calls latsym with the letter and, for Z, the centring list.
void declare_lattice(char letter, const centring_list& cl) {
  std::array<float, 3 * Max_Centring_Vectors> flat{};
  for (int k = 0; k < cl.count; ++k)
    for (int i = 1; i <= 3; ++i) flat[3 * k + i - 1] = cl.v[k](i);
  latsym(std::string_view(&letter, 1), cl.count, std::span<const float>(flat.data(), 3 * cl.count));
}

// Centring vectors of the lattice in reduced twelfths (for Z, the list).
std::vector<vec3i> lattice_vectors12(int lattice_num, const centring_list& cl) {
  if (lattice_num == 8) return std::vector<vec3i>(cl.v12.begin(), cl.v12.begin() + cl.count);
  const std::span<const vec3i> c = conventional_centring12(lattice_num);
  return std::vector<vec3i>(c.begin(), c.end());
}

// Completes a Z list with the combinations of its vectors (get_centring_vectors).
void complete_z_list(centring_list& cl) {
  farray<float, 2> vec(3, Max_Centring_Vectors);
  for (int k = 0; k < cl.count; ++k)
    for (int i = 1; i <= 3; ++i) vec(i, k + 1) = cl.v[k](i);
  int l = cl.count;
  get_centring_vectors(l, vec);
  for (int k = cl.count; k < l && k < Max_Centring_Vectors; ++k) {
    vec3f t{vec(1, k + 1), vec(2, k + 1), vec(3, k + 1)};
    const vec3i red = reduced_twelfths(t);
    bool known = false;
    for (int q = 0; q < cl.count; ++q) known = known || cl.v12[q] == red;
    if (known || red == vec3i{0, 0, 0}) continue;
    cl.v[cl.count] = t;
    cl.v12[cl.count] = red;
    ++cl.count;
  }
}

// Inversion met in a list: one at the origin, up to a lattice translation,
// makes the group centric at the origin whatever comes later; otherwise the
// last inversion gives the centre, half its translation.
void note_inversion(const vec3f& t, std::span<const vec3i> lattice12, int& centre_code, vec3f& centre_pos) {
  if (is_lattice12(reduced_twelfths(t), lattice12)) {
    centre_code = 2;
    centre_pos = vec3f{0.0f, 0.0f, 0.0f};
  } else if (centre_code != 2) {
    centre_code = 0;
    centre_pos = t * 0.5f;
  }
}

// Crystal system of a list of rotations whatever copies by the inversion or by
// centring translations it holds: one rotation of each pair R, -R is counted.
void crystal_system_of(int n, const std::vector<mat3i>& rots, int& sys_num, std::string& family) {
  std::vector<mat3i> distinct;
  distinct.reserve(Max_Reduced_Ops);
  for (int k = 0; k < n; ++k) {
    const mat3i& r = rots[k];
    const mat3i mr = -r;
    bool seen = false;
    for (const mat3i& d : distinct)
      if (d == r || d == mr) {
        seen = true;
        break;
      }
    if (!seen) distinct.push_back(r);
  }
  crystal_system_r_op(distinct, sys_num, family);
}

const mat3i Identity = mat3i::identity();
const mat3i Inversion = -mat3i::identity();
const mat3i Null_Rot{};

}  // namespace

// ---------------------------------------------------------------- get_so_from_gener

void get_so_from_gener(int& sys_num, int& centre_code, int& lattice_num, int& num_ops, farray<int, 3>& rot_list,
                       farray<float, 2>& tr_list, std::string& lattice_symbol, vec3f& centre_pos, int& gen_count,
                       std::string& lattice_letter) {
  sys_num = 0;
  centre_code = 1;
  lattice_num = 0;
  centre_pos = vec3f{0.0f, 0.0f, 0.0f};
  lattice_symbol.clear();
  lattice_letter.clear();
  gen_count = 0;

  const int capacity = std::min(rot_list.size(3), tr_list.size(2));
  const int n = std::max(num_ops, 0);
  if (n > capacity) {
    set_err_symm(" More operators given than the operator arrays hold");
    return;
  }
  std::vector<mat3i> rot(n);
  std::vector<vec3f> tr(n);
  for (int k = 0; k < n; ++k) {
    rot[k] = read_rot(rot_list, k + 1);
    tr[k] = read_tr(tr_list, k + 1);
  }

  // 1. Pairwise cleaning: an operator with the rotation of an earlier one
  //    gives the pure translation between them (or nothing when they are
  //    equal modulo a lattice vector of twelfths); one with the opposite
  //    rotation gives the inversion between them. Of an opposite pair, the
  //    proper rotation is kept as the generator, so that a list holding the
  //    inversion copies closes into the rotations of the group.
  auto is_special = [&](int k) { return rot[k] == Null_Rot || rot[k] == Identity || rot[k] == Inversion; };
  for (int i = 0; i < n; ++i) {
    if (is_special(i)) continue;
    for (int j = i + 1; j < n; ++j) {
      if (is_special(j)) continue;
      const vec3i li = twelfths(tr[i]);
      const vec3i lj = twelfths(tr[j]);
      vec3i d, s;
      for (int c = 1; c <= 3; ++c) {
        d(c) = reduce12(li(c) - lj(c));
        s(c) = reduce12(li(c) + lj(c));
      }
      if (rot[j] == rot[i]) {
        if (d == vec3i{0, 0, 0}) {
          rot[j] = Null_Rot;
          tr[j] = vec3f{};
        } else {
          rot[j] = Identity;
          tr[j] = vec3f{from_twelfths(d(1)), from_twelfths(d(2)), from_twelfths(d(3))};
        }
      } else if (rot[j] == -rot[i]) {
        if (math_3d::determ_a_i(rot[i]) < 0) {
          rot[i] = rot[j];
          tr[i] = tr[j];
        }
        rot[j] = Inversion;
        tr[j] = vec3f{from_twelfths(s(1)), from_twelfths(s(2)), from_twelfths(s(3))};
      }
    }
  }

  // 2. Centring translations and the lattice.
  centring_list cl;
  for (int i = 0; i < n; ++i) {
    if (rot[i] != Identity) continue;
    if (reduced_twelfths(tr[i]) != vec3i{0, 0, 0} && !cl.add(tr[i])) return;
    rot[i] = Null_Rot;
    tr[i] = vec3f{};
  }
  lattice_num = cl.lattice_number();
  const char letter = Lattice_Letters[lattice_num - 1];
  lattice_letter.assign(1, letter);
  if (lattice_num == 8) complete_z_list(cl);
  declare_lattice(letter, cl);
  const std::vector<vec3i> lat12 = lattice_vectors12(lattice_num, cl);

  // 3. Inversions.
  for (int i = 0; i < n; ++i) {
    if (rot[i] != Inversion) continue;
    note_inversion(tr[i], lat12, centre_code, centre_pos);
    rot[i] = Null_Rot;
    tr[i] = vec3f{};
  }

  // 4. Compaction.
  int np = 0;
  for (int i = 0; i < n; ++i) {
    if (rot[i] == Null_Rot) continue;
    rot[np] = rot[i];
    tr[np] = tr[i];
    ++np;
  }
  for (int i = np; i < n; ++i) {
    rot[i] = Null_Rot;
    tr[i] = vec3f{};
  }
  gen_count = np;
  for (int k = 0; k < n; ++k) {
    write_rot(rot_list, k + 1, rot[k]);
    write_tr(tr_list, k + 1, tr[k]);
  }

  // 5. Closure.
  if (np + 1 > Max_Reduced_Ops) {
    set_err_symm(" Too many generators: at most 23 after the centring translations and inversions are taken out");
    return;
  }
  fvec<op12_type, Max_Reduced_Ops> table;
  table.a[0].rot = Identity;
  int count = 1;
  for (int k = 0; k < np; ++k) {
    table.a[count].rot = rot[k];
    table.a[count].tr = reduced_twelfths(tr[k]);
    ++count;
  }
  if (!close_operator_table(lattice_num, lat12, table, count)) return;
  if (count > capacity) {
    set_err_symm(" More operators generated than the operator arrays hold");
    return;
  }

  // 6. Hand-back. When the closure met the inversion, the reduced set keeps
  //    the first of each pair R, -R, and the inversion gives the centre when
  //    none was given.
  int inv = -1;
  for (int k = 0; k < count && inv < 0; ++k)
    if (table.a[k].rot == Inversion) inv = k;
  const std::optional<vec3i> inv_t12 = inv >= 0 ? std::optional<vec3i>(table.a[inv].tr) : std::nullopt;
  int nout = 0;
  for (int k = 0; k < count; ++k) {
    if (inv >= 0) {
      const mat3i mr = -table.a[k].rot;
      bool partner = false;
      for (int q = 0; q < nout && !partner; ++q) partner = table.a[q].rot == mr;
      if (partner) continue;
    }
    table.a[nout++] = table.a[k];
  }
  num_ops = nout;
  for (int k = 1; k <= nout; ++k) {
    const op12_type& e = table.a[k - 1];
    write_rot(rot_list, k, e.rot);
    write_tr(tr_list, k, vec3f{from_twelfths(e.tr(1)), from_twelfths(e.tr(2)), from_twelfths(e.tr(3))});
  }
  if (inv_t12 && centre_code == 1) {
    const vec3i& w = *inv_t12;
    note_inversion(vec3f{from_twelfths(w(1)), from_twelfths(w(2)), from_twelfths(w(3))}, lat12, centre_code,
                   centre_pos);
  }

  // 7. Crystal system and lattice symbol.
  std::vector<mat3i> rots(nout);
  for (int k = 0; k < nout; ++k) rots[k] = table.a[k].rot;
  std::string family;
  crystal_system_of(nout, rots, sys_num, family);
  lattice_symbol = std::string(family.empty() ? " " : family.substr(0, 1)) + letter;
}

// ---------------------------------------------------------------- get_so_from_fix

void get_so_from_fix(int& sys_num, int& centre_code, int& lattice_num, int num_ops, const farray<int, 3>& rot_list,
                     const farray<float, 2>& tr_list, std::string& lattice_symbol, vec3f& centre_pos,
                     std::string& lattice_letter) {
  sys_num = 0;
  centre_code = 1;
  lattice_num = 0;
  centre_pos = vec3f{0.0f, 0.0f, 0.0f};
  lattice_symbol = "  ";
  lattice_letter.clear();

  const int capacity = std::min(rot_list.size(3), tr_list.size(2));
  const int n = std::max(num_ops, 0);
  if (n > capacity) {
    set_err_symm(" More operators given than the operator arrays hold");
    return;
  }
  std::vector<mat3i> rot(n);
  std::vector<vec3f> tr(n);
  for (int k = 0; k < n; ++k) {
    rot[k] = read_rot(rot_list, k + 1);
    tr[k] = read_tr(tr_list, k + 1);
  }

  centring_list cl;
  for (int i = 0; i < n; ++i)
    if (rot[i] == Identity && reduced_twelfths(tr[i]) != vec3i{0, 0, 0} && !cl.add(tr[i])) return;
  lattice_num = cl.lattice_number();
  const char letter = Lattice_Letters[lattice_num - 1];
  lattice_letter.assign(1, letter);
  declare_lattice(letter, cl);
  const std::vector<vec3i> lat12 = lattice_vectors12(lattice_num, cl);

  for (int i = 0; i < n; ++i)
    if (rot[i] == Inversion) note_inversion(tr[i], lat12, centre_code, centre_pos);

  std::string family;
  crystal_system_of(n, rot, sys_num, family);
  lattice_symbol = std::string(family.empty() ? " " : family.substr(0, 1)) + letter;
}

}  // namespace crystlib::crystallographic_symmetry
