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
constexpr std::array<int, 6> Ref_Lattice = {2, 3, 4, 5, 6, 6};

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

// 4x4 augmented product a.b with the translation reduced into 0..11. The sums
// are formed in unsigned arithmetic, which wraps: generators that are no
// crystallographic operators (rotations of large elements) give powers and
// products whose elements grow without bound until the table is full, and
// their wrapped values only fill it the same way.
inline op12_type product12(const op12_type& a, const op12_type& b) {
  const int* x = a.rot.a.data();  // column-major: x[3*(j-1)+(i-1)] = A(i,j)
  const int* y = b.rot.a.data();
  auto u = [](int v) { return static_cast<unsigned>(v); };
  auto dot = [&](int i, const int* c) {
    return static_cast<int>(u(x[i]) * u(c[0]) + u(x[i + 3]) * u(c[1]) + u(x[i + 6]) * u(c[2]));
  };
  op12_type p;
  int* z = p.rot.a.data();
  for (int j = 0; j < 9; j += 3) {
    z[j] = dot(0, y + j);
    z[j + 1] = dot(1, y + j);
    z[j + 2] = dot(2, y + j);
  }
  const int* t = b.tr.a.data();
  p.tr.a[0] = reduce12(static_cast<int>(u(dot(0, t)) + u(a.tr.a[0])));
  p.tr.a[1] = reduce12(static_cast<int>(u(dot(1, t)) + u(a.tr.a[1])));
  p.tr.a[2] = reduce12(static_cast<int>(u(dot(2, t)) + u(a.tr.a[2])));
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

// Working table of the closure. Entries are found by the key of their
// rotation through a small open-addressing index; entries sharing a rotation
// (translations that differ by more than a lattice translation) are chained.
struct op_table {
  static constexpr int Slots = 64;  // power of two, above twice the entries
  std::array<keyed_op, Max_Reduced_Ops> e;
  std::array<int, Max_Reduced_Ops> next_same{};  // next entry with the same rotation, -1 at the end
  std::array<int, Slots> slot;                    // first entry of a rotation, -1 when free
  int count = 0;
  std::span<const vec3i> lattice12;

  op_table() { slot.fill(-1); }

  static int home(std::uint64_t key) {
    return static_cast<int>((key * 0x9E3779B97F4A7C15ULL) >> 58);  // top six bits
  }
  // Slot holding the rotation of key, or the free slot where it would go.
  int probe(const mat3i& rot, std::uint64_t key) const {
    int h = home(key);
    while (slot[h] >= 0 && (e[slot[h]].key != key || e[slot[h]].op.rot != rot)) h = (h + 1) & (Slots - 1);
    return h;
  }
  // Index (0-based) of the entry with the rotation of p whose translation
  // differs from p's by a lattice translation, -1 when there is none.
  int find(const op12_type& p, std::uint64_t key) const {
    for (int k = slot[probe(p.rot, key)]; k >= 0; k = next_same[k]) {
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
    e[count] = {p, key};
    next_same[count] = -1;
    const int h = probe(p.rot, key);
    if (slot[h] < 0) {
      slot[h] = count;
    } else {
      int k = slot[h];
      while (next_same[k] >= 0) k = next_same[k];
      next_same[k] = count;
    }
    ++count;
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
// pass. Pairs of entries older than `from` were formed by an earlier pass and
// are duplicates now, since the table only grows: they are passed over, which
// leaves the order of the new entries as a full pass would make it.
// Returns the number of entries added, -1 on overflow.
int product_pass(op_table& tb, int lattice_num, int from) {
  const int kk = tb.count;
  int added = 0;
  for (int i = 0; i < kk; ++i)
    for (int j = std::max(i, from); j < kk; ++j) {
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

namespace {

// Nearest twelfths of a translation (12 t formed in single precision), and
// the same reduced into 0..11.
vec3i twelfths(const vec3f& t) {
  vec3i l;
  for (int i = 1; i <= 3; ++i) l(i) = nint(12.0f * t(i));
  return l;
}

}  // namespace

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

namespace {

// Operator k of the builders' arrays.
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

}  // namespace


void note_inversion(const vec3f& t, std::span<const vec3i> lattice12, int& centre_code, vec3f& centre_pos) {
  if (is_lattice12(reduced_twelfths(t), lattice12)) {
    centre_code = 2;
    centre_pos = vec3f{0.0f, 0.0f, 0.0f};
  } else if (centre_code != 2) {
    centre_code = 0;
    centre_pos = t * 0.5f;
  }
}

namespace {

// Crystal system (get_crystal_system_r_op) of a list of rotations, whatever
// copies by the inversion or by centring translations it holds (one rotation
// of each pair R, -R is counted), and the lattice symbol: family letter
// (blank when unknown) and lattice letter.
void crystal_system_and_symbol(const std::vector<mat3i>& rots, char letter, int& sys_num,
                               std::string& lattice_symbol) {
  // one rotation of each pair R, -R
  std::vector<mat3i> distinct;
  distinct.reserve(Max_Reduced_Ops);
  for (const mat3i& r : rots) {
    const mat3i mr = -r;
    if (std::none_of(distinct.begin(), distinct.end(), [&](const mat3i& d) { return d == r || d == mr; }))
      distinct.push_back(r);
  }
  std::string family;
  get_crystal_system_r_op(static_cast<int>(distinct.size()), std::span<const mat3i>(distinct), sys_num, family);
  lattice_symbol = std::string(1, family.empty() ? ' ' : family[0]) + letter;
}

}  // namespace

bool seed_operator(fvec<op12_type, Max_Reduced_Ops>& table, int& count, const op12_type& op,
                   std::span<const vec3i> lattice12) {
  for (int q = 0; q < count; ++q) {
    if (table.a[q].rot != op.rot) continue;
    vec3i d;
    for (int i = 1; i <= 3; ++i) d(i) = reduce12(op.tr(i) - table.a[q].tr(i));
    if (is_lattice12(d, lattice12)) return false;
  }
  table.a[count++] = op;
  return true;
}

bool hand_back(fvec<op12_type, Max_Reduced_Ops>& table, int count, std::span<const vec3i> lattice12, char letter,
               int& centre_code, vec3f& centre_pos, int& num_ops, farray<int, 3>& rot_list, farray<float, 2>& tr_list,
               int& sys_num, std::string& lattice_symbol) {
  // When the closure met the inversion, the reduced set keeps the first of
  // each pair R, -R, and that inversion gives the centre when none is known.
  const mat3i inversion = -mat3i::identity();
  int inv = -1;
  for (int k = 0; k < count && inv < 0; ++k)
    if (table.a[k].rot == inversion) inv = k;
  const vec3i inv_t12 = inv >= 0 ? table.a[inv].tr : vec3i{};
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
  if (nout > std::min(rot_list.size(3), tr_list.size(2))) {
    set_err_symm(" More operators generated than the operator arrays hold");
    return false;
  }
  num_ops = nout;
  std::vector<mat3i> rots(nout);
  for (int k = 1; k <= nout; ++k) {
    const op12_type& e = table.a[k - 1];
    write_rot(rot_list, k, e.rot);
    write_tr(tr_list, k, vec3f{from_twelfths(e.tr(1)), from_twelfths(e.tr(2)), from_twelfths(e.tr(3))});
    rots[k - 1] = e.rot;
  }
  if (inv >= 0 && centre_code == 1)
    note_inversion(vec3f{from_twelfths(inv_t12(1)), from_twelfths(inv_t12(2)), from_twelfths(inv_t12(3))},
                   lattice12, centre_code, centre_pos);
  crystal_system_and_symbol(rots, letter, sys_num, lattice_symbol);
  return true;
}

}  // namespace gener_detail

// ---------------------------------------------------------------- closure

bool close_operator_table(int lattice_num, std::span<const vec3i> lattice12, fvec<op12_type, Max_Reduced_Ops>& table,
                          int& count) {
  op_table tb;
  tb.lattice12 = lattice12;
  for (int k = 0; k < count; ++k) tb.add(table.a[k], rot_key(table.a[k].rot), "");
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

  // Products, pass after pass, until a pass adds nothing. The products i.j
  // with i > j need no pass of their own: a finite set closed under the
  // products i <= j holds the powers, hence the inverses, of its entries, and
  // right multiplication by its last entry maps it onto itself; from the last
  // entry down, each one then maps the set onto itself from either side.
  if (tb.count > 1) {
    int from = 0;
    for (;;) {
      const int start = tb.count;
      const int added = product_pass(tb, lattice_num, from);
      if (added < 0) {
        count = tb.count;
        return false;
      }
      if (added == 0) break;
      from = start;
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
  std::array<bool, 9> flag{};  // by lattice number 1 P .. 8 Z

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
        flag[Ref_Lattice[r]] = true;
        return true;
      }
    }
    flag[8] = true;
    return true;
  }

  // Lattice number from the flags: two or more of A, B, C make F; among the
  // others the last of P, A, B, C, I, R, F, Z that is set. A conventional
  // letter that does not hold every vector found becomes Z.
  int lattice_number() const {
    if (flag[8]) return 8;
    int num = 1;
    if (int(flag[2]) + int(flag[3]) + int(flag[4]) >= 2) {
      num = 7;  // F, before R as well
    } else {
      for (int l = 2; l <= 6; ++l)
        if (flag[l]) num = l;
    }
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
    op12_type op;
    op.rot = rot[k];
    op.tr = reduced_twelfths(tr[k]);
    seed_operator(table, count, op, lat12);
  }
  if (!close_operator_table(lattice_num, lat12, table, count)) return;

  // 6, 7. Hand-back, crystal system and lattice symbol.
  hand_back(table, count, lat12, letter, centre_code, centre_pos, num_ops, rot_list, tr_list, sys_num,
            lattice_symbol);
}

// ---------------------------------------------------------------- get_so_from_fix

void get_so_from_fix(int& sys_num, int& centre_code, int& lattice_num, int num_ops, const farray<int, 3>& rot_list,
                     const farray<float, 2>& tr_list, std::string& lattice_symbol, vec3f& centre_pos,
                     std::string& lattice_letter) {
  sys_num = 0;
  centre_code = 1;
  lattice_num = 0;
  centre_pos = vec3f{0.0f, 0.0f, 0.0f};
  lattice_symbol.clear();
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

  crystal_system_and_symbol(rot, letter, sys_num, lattice_symbol);
}

}  // namespace crystlib::crystallographic_symmetry
