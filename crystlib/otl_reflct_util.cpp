// reflections_utilities: arithmetic of single reflections, the asymmetric
// unit of reciprocal space and the reflection lists.
#include "crystlib/otl_reflct_util.h"

#include <climits>
#include <cmath>
#include <type_traits>

#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_string_util.h"

namespace crystlib::reflections_utilities {

namespace ff = crystlib::fortran_format;

// ---------------------------------------------------------------- reflection arithmetic

namespace {

// Integer indices are combined in 64 bits and wrapped back to 32 (defined
// since C++20), so that an index near the limits of an int read from a file
// gives a wrong reflection rather than undefined behaviour; readers refuse
// such indices before they get here.
template <class T>
T wrap(long long v) {
  return static_cast<T>(v);
}

// Row vector times matrix: component j is h multiplied by column j of the rotation, not by row j.
// Swapping the subscripts of r would apply the transposed operator, which gives wrong images for
// non-symmetric matrices such as three-fold rotations.
template <class T>
fvec<T, 3> times_rot(const fvec<T, 3>& h, const mat3i& r) {
  fvec<T, 3> k;
  for (int j = 1; j <= 3; ++j) {
    if constexpr (std::is_integral_v<T>)
      k(j) = wrap<T>(static_cast<long long>(h(1)) * r(1, j) + static_cast<long long>(h(2)) * r(2, j) +
                     static_cast<long long>(h(3)) * r(3, j));
    else
      k(j) = h(1) * static_cast<T>(r(1, j)) + h(2) * static_cast<T>(r(2, j)) + h(3) * static_cast<T>(r(3, j));
  }
  return k;
}

// The integer branch negates in 64 bits because the lowest int has no positive counterpart; it
// wraps back to itself instead of overflowing.
template <class T>
fvec<T, 3> neg(const fvec<T, 3>& h) {
  if constexpr (std::is_integral_v<T>)
    return fvec<T, 3>{wrap<T>(-static_cast<long long>(h(1))), wrap<T>(-static_cast<long long>(h(2))),
                      wrap<T>(-static_cast<long long>(h(3)))};
  else
    return fvec<T, 3>{-h(1), -h(2), -h(3)};
}

// h R == h, R's columns formed one at a time (and each compared as it is
// formed) for integer indices.
template <class T>
bool fixed_by(const fvec<T, 3>& h, const mat3i& r) {
  if constexpr (std::is_integral_v<T>) {
    const long long a = h(1), b = h(2), c = h(3);
    for (int j = 1; j <= 3; ++j)
      if (wrap<T>(a * r(1, j) + b * r(2, j) + c * r(3, j)) != h(j)) return false;
    return true;
  } else {
    // Real indices are compared within the tolerance of hkl_equal, since the products carry
    // rounding.
    return hkl_equal(h, times_rot(h, r));
  }
}

// An operator without translation gives every reflection the phase 0 (a
// whole number), so it is passed over: the identity and, in a centric
// group, the inversion at the origin are most often such.
template <class T>
bool absent_t(const fvec<T, 3>& h, const group_symmetry_type& g) {
  // Runs over all Multip operators, not just the reduced set. A reflection is absent when an
  // operator maps it onto itself but shifts its phase by a fraction of a turn. For the rotation
  // diag(-1, 1, -1) with translation (0, 1/2, 0), the reflection 0 3 0 is fixed and gets p = 1.5,
  // a half away from a whole number, so it is absent; 0 2 0 gets p = 1 and stays.
  for (int i = 1; i <= g.Multip; ++i) {
    const seitz_op_type& op = g.SymOp(i);
    if (op.Tr(1) == 0.0f && op.Tr(2) == 0.0f && op.Tr(3) == 0.0f) continue;
    if (!fixed_by(h, op.Rot)) continue;
    const double p = static_cast<double>(h(1)) * op.Tr(1) + static_cast<double>(h(2)) * op.Tr(2) +
                     static_cast<double>(h(3)) * op.Tr(3);
    // The tolerance eps_ref absorbs the rounding of translations such as 1/3, which a float cannot
    // hold exactly.
    const double n = nint(static_cast<float>(p));
    if (std::abs(p - n) > eps_ref) return true;
  }
  return false;
}

// A centric group, whatever the position of its centre.
bool centric(const group_symmetry_type& g) { return g.Centred == 0 || g.Centred == 2; }

// Looks for an operator that takes h to k, or to the opposite of k when friedel is set. In a
// centric group the first 2 * NumOps entries of SymOp are searched, so the result depends on the
// order in which the operators are stored. equiv_images_r::reset walks the same operators in the
// same order; keep the two loops in step.
template <class T>
bool equiv_t(const fvec<T, 3>& h, const fvec<T, 3>& k, const group_symmetry_type& g, std::optional<bool> friedel) {
  const int n = centric(g) ? 2 * g.NumOps : g.NumOps;
  const bool fr = friedel.value_or(false);
  for (int i = 1; i <= n; ++i) {
    const fvec<T, 3> kk = times_rot(h, g.SymOp(i).Rot);
    if (hkl_equal(k, kk)) return true;
    if (fr && hkl_equal(k, neg(kk))) return true;
  }
  return false;
}

// The distinct images of h under the reduced set, an image and its opposite
// counted once: list(0..m-1), m returned. list has room for Max_SymOps.
template <class T>
int distinct_images(const fvec<T, 3>& h, const group_symmetry_type& g, fvec<T, 3>* list) {
  // The list starts with h itself, standing for operator 1, which is why the loop begins at 2.
  // With the four rotations of 222 as reduced set, 1 0 0 gives only itself and its opposite, so m
  // = 1, while 1 2 3 gives m = 4.
  int m = 1;
  list[0] = h;
  for (int i = 2; i <= g.NumOps; ++i) {
    const fvec<T, 3> k = times_rot(h, g.SymOp(i).Rot);
    const fvec<T, 3> mk = neg(k);
    bool seen = false;
    for (int j = 0; j < m && !seen; ++j) seen = hkl_equal(k, list[j]) || hkl_equal(mk, list[j]);
    if (!seen) list[m++] = k;
  }
  return m;
}

// Each image stored by distinct_images stands for a pair of opposite reflections, so the count is
// doubled when the centre or Friedel's law makes the pair equivalent. In mmm with four reduced
// operators, 1 0 0 gets 2 and 1 2 3 gets 8. The list has a fixed size, so NumOps must not exceed
// Max_SymOps.
template <class T>
int mult_t(const fvec<T, 3>& h, const group_symmetry_type& g, bool friedel) {
  fvec<T, 3> list[crystallographic_symmetry::Max_SymOps];
  const int m = distinct_images(h, g, list);
  return (centric(g) || friedel) ? 2 * m : m;
}

// The reciprocal metric tensor GR first turns the indices into components along the direct cell
// axes, then Cr_Orth_cel turns those into Cartesian ones; the order of the two products matters.
// The result has unit length.
template <class T>
vec3f unit_cart_t(const fvec<T, 3>& h, const Cell_Type& cell) {
  const vec3f hf{static_cast<float>(h(1)), static_cast<float>(h(2)), static_cast<float>(h(3))};
  vec3f v, u;
  for (int i = 1; i <= 3; ++i) v(i) = cell.GR(i, 1) * hf(1) + cell.GR(i, 2) * hf(2) + cell.GR(i, 3) * hf(3);
  for (int i = 1; i <= 3; ++i)
    u(i) = cell.Cr_Orth_cel(i, 1) * v(1) + cell.Cr_Orth_cel(i, 2) * v(2) + cell.Cr_Orth_cel(i, 3) * v(3);
  const float len = std::sqrt(u(1) * u(1) + u(2) * u(2) + u(3) * u(3));
  // The reflection 0 0 0 has no direction; returning the zero vector avoids a division by zero.
  if (len == 0.0f) return vec3f{};
  const float f = 1.0f / len;
  return vec3f{u(1) * f, u(2) * f, u(3) * f};
}

}  // namespace

bool hkl_equali(const vec3i& h, const vec3i& k) { return h(1) == k(1) && h(2) == k(2) && h(3) == k(3); }

// The tolerance applies to each index separately, and a difference of exactly eps_ref still counts
// as equal.
bool hkl_equalr(const vec3f& h, const vec3f& k) {
  for (int i = 1; i <= 3; ++i)
    if (std::abs(h(i) - k(i)) > eps_ref) return false;
  return true;
}

// The translation of the operator plays no part here: it changes the phase of a reflection, not
// its indices.
vec3i hr_i(const vec3i& h, const seitz_op_type& op) { return times_rot(h, op.Rot); }
vec3f hr_r(const vec3f& h, const seitz_op_type& op) { return times_rot(h, op.Rot); }

bool hkl_absenti(const vec3i& h, const group_symmetry_type& g) { return absent_t(h, g); }
bool hkl_absentr(const vec3f& h, const group_symmetry_type& g) { return absent_t(h, g); }

bool hkl_equivi(const vec3i& h, const vec3i& k, const group_symmetry_type& g, std::optional<bool> friedel) {
  return equiv_t(h, k, g, friedel);
}
bool hkl_equivr(const vec3f& h, const vec3f& k, const group_symmetry_type& g, std::optional<bool> friedel) {
  return equiv_t(h, k, g, friedel);
}

// Stores the images that equiv_t would compare with k, so that one h can be tested against many k
// without repeating the matrix products. Earlier images are dropped first. Duplicates stay in the
// list, so its length is not the multiplicity.
void equiv_images_r::reset(const vec3f& h, const group_symmetry_type& g, std::optional<bool> friedel) {
  const int n = centric(g) ? 2 * g.NumOps : g.NumOps;
  const bool fr = friedel.value_or(false);
  images_.clear();
  for (int i = 1; i <= n; ++i) {
    const vec3f kk = times_rot(h, g.SymOp(i).Rot);
    images_.push_back(kk);
    if (fr) images_.push_back(neg(kk));
  }
}

int hkl_multi(const vec3i& h, const group_symmetry_type& g, bool friedel) { return mult_t(h, g, friedel); }
int hkl_multr(const vec3f& h, const group_symmetry_type& g, bool friedel) { return mult_t(h, g, friedel); }

// The generators compute the same sum term by term; keep the two in step.
float hs_i(const vec3i& h, const Cell_Type& cell) {
  const mat3f& G = cell.GR;
  // The integer products in 64 bits: exact for every index an int holds, and
  // the same float terms as before for the indices of real reflections.
  const long long h1 = h(1), h2 = h(2), h3 = h(3);
  // The factor 2 of the cross terms is applied in double because the product of two extreme ints
  // can reach 2^62, and doubling that would overflow the 64-bit integer.
  const float q = static_cast<float>(h1 * h1) * G(1, 1) + static_cast<float>(h2 * h2) * G(2, 2) +
                  static_cast<float>(h3 * h3) * G(3, 3) + static_cast<float>(2.0 * static_cast<double>(h1 * h2)) * G(1, 2) +
                  static_cast<float>(2.0 * static_cast<double>(h1 * h3)) * G(1, 3) +
                  static_cast<float>(2.0 * static_cast<double>(h2 * h3)) * G(2, 3);
  // The square root of q is 1/d, so half of it is sin(theta)/lambda. In a cubic cell of edge 10,
  // GR(1,1) is 0.01; the reflection 2 0 0 gives q = 0.04 and the result 0.1, which matches d = 5.
  return 0.5f * std::sqrt(q);
}

float hs_r(const vec3f& h, const Cell_Type& cell) {
  const mat3f& G = cell.GR;
  const float q = h(1) * h(1) * G(1, 1) + h(2) * h(2) * G(2, 2) + h(3) * h(3) * G(3, 3) +
                  2.0f * h(1) * h(2) * G(1, 2) + 2.0f * h(1) * h(3) * G(1, 3) + 2.0f * h(2) * h(3) * G(2, 3);
  return 0.5f * std::sqrt(q);
}

vec3f unit_cart_hkli(const vec3i& h, const Cell_Type& cell) { return unit_cart_t(h, cell); }
vec3f unit_cart_hklr(const vec3f& h, const Cell_Type& cell) { return unit_cart_t(h, cell); }

int get_maxnumref(float sintlmax, float vcell, std::optional<float> sintlmin, std::optional<int> mult) {
  constexpr double four_pi = 12.566370614359172;
  constexpr double third = 1.0 / 3.0;
  float w = 8.0f * 1.05f * (sintlmax * sintlmax * sintlmax);
  if (sintlmin) w = w - 8.0f * (*sintlmin * *sintlmin * *sintlmin);
  const double n = static_cast<double>(w) * four_pi * static_cast<double>(vcell) * third;
  int numref;
  // Converting a NaN or an out-of-range double to int is undefined behaviour, so these cases are
  // settled before the cast.
  if (std::isnan(n))
    numref = 0;
  else if (n >= static_cast<double>(INT_MAX))
    numref = INT_MAX;
  else if (n <= static_cast<double>(INT_MIN))
    numref = INT_MIN;
  else
    numref = static_cast<int>(n);
  // A multiplicity below 2 divides by 1, which also keeps zero and negative values out of the
  // division.
  if (mult) numref /= (*mult < 2 ? 1 : *mult);
  return numref;
}

// ---------------------------------------------------------------- asymmetric unit

namespace detail {

namespace {

// Unique-axis letter of a monoclinic setting text: first two characters,
// left-adjusted; after a leading "-" the second one. 0 when none of a, b, c.
char info_axis(std::string_view info) {
  std::string two = adjustl(std::string(info.substr(0, std::min<std::size_t>(2, info.size()))));
  char c = two.empty() ? ' ' : two[0];
  if (c == '-') c = two.size() > 1 ? two[1] : ' ';
  // Only lower-case letters count as an axis; a capital gives 0, which leaves the choice to the
  // caller.
  return (c == 'a' || c == 'b' || c == 'c') ? c : 0;
}

// Unique axis of a monoclinic operator set: the axis of its first diagonal
// operator other than +-1 (the index whose sign differs); 0 when none.
char ops_axis(const group_symmetry_type& g) {
  // Operator 1 is skipped as the identity. For diag(-1, 1, -1) the first and third elements agree,
  // so the odd one out is the second and the axis is b; a mirror diag(1, -1, 1) leads to b in the
  // same way.
  for (int i = 2; i <= g.NumOps; ++i) {
    const mat3i& r = g.SymOp(i).Rot;
    if (r(1, 2) || r(1, 3) || r(2, 1) || r(2, 3) || r(3, 1) || r(3, 2)) continue;
    const int a = r(1, 1), b = r(2, 2), c = r(3, 3);
    if (a == b && b == c) continue;
    if (b == c) return 'a';
    if (a == c) return 'b';
    return 'c';
  }
  return 0;
}

// Operators referred to rhombohedral axes: a rotation of the reduced set that
// permutes x, y, z cyclically (a three-fold along [111]), signs aside.
bool rhombohedral_axes(const group_symmetry_type& g) {
  for (int i = 2; i <= g.NumOps; ++i) {
    const mat3i& r = g.SymOp(i).Rot;
    // All other elements must be zero. On hexagonal axes a three-fold along c keeps r(3,3)
    // nonzero, so it matches neither pattern.
    const bool p1 = r(1, 2) && r(2, 3) && r(3, 1) && !r(1, 1) && !r(1, 3) && !r(2, 1) && !r(2, 2) && !r(3, 2) && !r(3, 3);
    const bool p2 = r(1, 3) && r(2, 1) && r(3, 2) && !r(1, 1) && !r(1, 2) && !r(2, 2) && !r(2, 3) && !r(3, 1) && !r(3, 3);
    if (p1 || p2) return true;
  }
  return false;
}

// Any value other than 'a' or 'c', including the 0 of info_axis and ops_axis, falls back to the
// unique axis b.
asu_class mono_class(char axis) {
  return axis == 'c' ? asu_class::mono_c : (axis == 'a' ? asu_class::mono_a : asu_class::mono_b);
}

asu_class class_by_number(int n) {
  // These trigonal groups must be taken out before the range tests: number 150, for example, would
  // otherwise pass n <= 148 and be classed as hexagonal by n <= 176. The ranges rely on their
  // ascending order, each starting where the one before ends.
  switch (n) {
    case 149: case 151: case 153: case 157: case 159: case 162: case 163: return asu_class::trig_31m;
    case 150: case 152: case 154: case 155: case 156: case 158: case 160: case 161: case 164: case 165:
    case 166: case 167: return asu_class::trig_3m;
    default: break;
  }
  if (n <= 2) return asu_class::tri;
  if (n <= 15) return asu_class::mono_b;
  if (n <= 74) return asu_class::ortho;
  if (n <= 88) return asu_class::tetra_4m;
  if (n <= 142) return asu_class::tetra_4mmm;
  if (n <= 148) return asu_class::trig_3;
  if (n <= 176) return asu_class::hex_6m;
  if (n <= 194) return asu_class::hex_6mmm;
  if (n <= 206) return asu_class::cub_m3;
  return asu_class::cub_m3m;
}

// Class of a Laue symbol, lower-cased and without blanks; none when unknown.
asu_class class_by_symbol(std::string_view s) {
  struct row { std::string_view sym; asu_class c; };
  static constexpr row table[] = {
      {"-1", asu_class::tri},         {"2/m", asu_class::mono_b},     {"mmm", asu_class::ortho},
      {"4/m", asu_class::tetra_4m},   {"4/mmm", asu_class::tetra_4mmm}, {"-3", asu_class::trig_3},
      {"-3m", asu_class::trig_3m},    {"-3m1", asu_class::trig_3m},   {"-31m", asu_class::trig_31m},
      {"-3r", asu_class::rho_3},      {"-3mr", asu_class::rho_3m},    {"6/m", asu_class::hex_6m},
      {"6/mmm", asu_class::hex_6mmm}, {"m-3", asu_class::cub_m3},     {"m3", asu_class::cub_m3},
      {"m-3m", asu_class::cub_m3m},   {"m3m", asu_class::cub_m3m},
  };
  // The comparison is exact, so the caller passes the symbol through squeeze_lower first: "-3 M 1"
  // then arrives as "-3m1".
  for (const row& r : table)
    if (r.sym == s) return r.c;
  return asu_class::none;
}

std::string squeeze_lower(std::string_view s) {
  std::string t;
  for (char c : string_utilities::l_case(s))
    if (c != ' ') t += c;
  return t;
}

// Trigonal classes on rhombohedral axes.
asu_class to_rhombohedral(asu_class c) {
  // The 3m1 and 31m settings differ in how the two-folds or mirrors lie to the hexagonal axes; on
  // rhombohedral axes both become rho_3m. Other classes come back unchanged.
  if (c == asu_class::trig_3) return asu_class::rho_3;
  if (c == asu_class::trig_3m || c == asu_class::trig_31m) return asu_class::rho_3m;
  return c;
}

}  // namespace

// A space group number from 1 to 230 takes precedence over the Laue symbol. The unique axis of a
// monoclinic group then comes from Info alone, b if it names none; without a number the operators
// are asked as well before b is assumed.
asu_class select_class(const group_symmetry_type& g) {
  asu_class c;
  if (g.NumSpg >= 1 && g.NumSpg <= 230) {
    c = class_by_number(g.NumSpg);
    if (c == asu_class::mono_b) c = mono_class(info_axis(g.Info));
  } else {
    c = class_by_symbol(squeeze_lower(g.Laue));
    if (c == asu_class::mono_b) {
      char ax = info_axis(g.Info);
      if (!ax) ax = ops_axis(g);
      c = mono_class(ax);
    }
  }
  // The test is limited to the trigonal classes because cubic groups also contain three-folds that
  // permute x, y and z, and would be taken for rhombohedral ones.
  if ((c == asu_class::trig_3 || c == asu_class::trig_3m || c == asu_class::trig_31m) && rhombohedral_axes(g))
    c = to_rhombohedral(c);
  return c;
}

}  // namespace detail

namespace {

using detail::asu_class;

// Returns h, its opposite, or 0 0 0 when neither lies in the asymmetric unit. No symmetry operator
// is applied, so a zero result does not mean that h has no equivalent there; get_hequiv_asu does
// that search. The input 0 0 0 and the class none give zero as well.
vec3i asu_of_class(const vec3i& h, asu_class c) {
  if (c == asu_class::none || (h(1) == 0 && h(2) == 0 && h(3) == 0)) return vec3i{};
  if (c == asu_class::rho_3 || c == asu_class::rho_3m) {
    // The rhombohedral classes do not go through asu_sign: h is tried first, then its opposite.
    if (detail::asu_accepts(c, h(1), h(2), h(3))) return h;
    if (detail::asu_accepts(c, -h(1), -h(2), -h(3))) return neg(h);
    return vec3i{};
  }
  const vec3i k = detail::asu_sign(c, h(1), h(2), h(3)) > 0 ? h : neg(h);
  return detail::asu_accepts(c, k(1), k(2), k(3)) ? k : vec3i{};
}

// Class symbol of a per-system test: left-adjusted, lower-cased and cut or
// padded to n characters, trailing blanks dropped.
std::string class_text(std::string_view s, int n) {
  // Padding and trimming cancel each other for short symbols, while longer ones are cut: with n =
  // 5, "  6/MMM x" becomes "6/mmm".
  return rtrim(pad(cut(string_utilities::l_case(adjustl(std::string(s))), n), n));
}

// Rule texts of write_asu by class.
std::string_view rule_text(asu_class c) {
  // These texts are for printing only. The choice of reflections is made by detail::asu_accepts,
  // so editing a string here changes no result.
  switch (c) {
    case asu_class::tri: return "hkl: l >=0    hk0: h >=0    0k0: k >=0";
    case asu_class::mono_b: return "hkl: k >=0, l >=0   hk0: h >=0";
    case asu_class::mono_c: return "hkl: k >=0, l >=0   h0l: h >=0";
    case asu_class::mono_a: return "hkl: h >=0, l >=0   0kl: l >=0";
    case asu_class::ortho: return "hkl: h >=0, k >=0, l >=0";
    case asu_class::tetra_4m: return "hkl: h >=0, l >=0 with k >=0 if h =0 and k >0 if h >0";
    case asu_class::tetra_4mmm: return "hkl: h >=0, k >=0, l >=0 and h >=k";
    case asu_class::trig_3: return "hkl: h+k>0, l>0    hk0: h>0, k>=0";
    case asu_class::trig_3m: return "hkl: h >=0  h >=k  and   hhl: h >=0, l >=0";
    case asu_class::trig_31m: return "hkl: h >=0, h >=k >0   and  h0l: h >=0, l >=0";
    case asu_class::hex_6m: return "hkl: h > 0, k > 0, l >=0   and  0kl: k >=0, l >=0";
    case asu_class::hex_6mmm: return "hkl: h >=0, k >=0, l >=0 with h >=k";
    case asu_class::cub_m3: return "hkl: h > l, k > l, l >=0  and   hkk: k >=0, h >=k";
    case asu_class::cub_m3m: return "hkl: h >=0, k >=0, l >=0 with h >=k  and k >=l";
    case asu_class::rho_3: return "hkl: h >k, h >=l or h =k =l; h+k+l >0, or h+k+l =0 and k >=l";
    case asu_class::rho_3m: return "hkl: h >=k >=l; h+k+l >0, or h+k+l =0 and h >=-l";
    case asu_class::none: break;
  }
  return "";
}

}  // namespace

vec3i asu_hkl(const vec3i& h, const group_symmetry_type& g) { return asu_of_class(h, detail::select_class(g)); }

vec3i asu_hkl_triclinic(const vec3i& h) { return asu_of_class(h, asu_class::tri); }

vec3i asu_hkl_monoclinic(const vec3i& h, std::optional<std::string_view> axis) {
  char c = 'b';
  if (axis) {
    const std::string t = adjustl(std::string(*axis));
    // Only the first non-blank character counts, and it is not lower-cased: an empty or blank axis
    // keeps b, while "B" is refused below with 0 0 0.
    if (!t.empty() && t[0] != ' ') c = t[0];
  }
  if (c != 'a' && c != 'b' && c != 'c') return vec3i{};
  return asu_of_class(h, detail::mono_class(c));
}

vec3i asu_hkl_orthorhombic(const vec3i& h) { return asu_of_class(h, asu_class::ortho); }

vec3i asu_hkl_tetragonal(const vec3i& h, std::string_view laue) {
  // An unknown symbol gives 0 0 0, the same result as a reflection outside the unit, so callers
  // cannot tell the two cases apart.
  const std::string t = class_text(laue, 5);
  if (t == "4/m") return asu_of_class(h, asu_class::tetra_4m);
  if (t == "4/mmm") return asu_of_class(h, asu_class::tetra_4mmm);
  return vec3i{};
}

vec3i asu_hkl_trigonal(const vec3i& h, std::string_view laue) {
  // The five-character tests for rhombohedral axes must come before the cut to four: "-3m r" would
  // shrink to "-3m" and be handled on hexagonal axes.
  std::string t = class_text(laue, 5);
  if (t == "-3 r" || t == "-3r") return asu_of_class(h, asu_class::rho_3);
  if (t == "-3m r" || t == "-3mr") return asu_of_class(h, asu_class::rho_3m);
  t = class_text(laue, 4);
  if (t == "-3") return asu_of_class(h, asu_class::trig_3);
  if (t == "-3m" || t == "-3m1") return asu_of_class(h, asu_class::trig_3m);
  if (t == "-31m") return asu_of_class(h, asu_class::trig_31m);
  return vec3i{};
}

vec3i asu_hkl_hexagonal(const vec3i& h, std::string_view laue) {
  const std::string t = class_text(laue, 5);
  if (t == "6/m") return asu_of_class(h, asu_class::hex_6m);
  if (t == "6/mmm") return asu_of_class(h, asu_class::hex_6mmm);
  return vec3i{};
}

vec3i asu_hkl_cubic(const vec3i& h, std::string_view laue) {
  const std::string t = class_text(laue, 4);
  if (t == "m-3" || t == "m3") return asu_of_class(h, asu_class::cub_m3);
  if (t == "m-3m" || t == "m3m") return asu_of_class(h, asu_class::cub_m3m);
  return vec3i{};
}

// Applies the reduced operators in turn and returns the first image that lies in the asymmetric
// unit, itself or through its opposite. If none does, the last image is returned rather than zero,
// and with NumOps = 0 that is h unchanged.
vec3i get_hequiv_asu(const vec3i& h, const group_symmetry_type& g) {
  const asu_class c = detail::select_class(g);
  vec3i k = h;
  for (int i = 1; i <= g.NumOps; ++i) {
    k = times_rot(h, g.SymOp(i).Rot);
    const vec3i r = asu_of_class(k, c);
    if (r(1) != 0 || r(2) != 0 || r(3) != 0) return r;
  }
  return k;
}

void write_asu(const group_symmetry_type& g, std::optional<int> iunit) {
  const asu_class c = detail::select_class(g);
  // Without a known class nothing is written; the module's error state is set instead, and it is
  // not cleared on success.
  if (c == asu_class::none) {
    err_refl = true;
    err_mess_refl = " SpaceGroup Laue Wrong";
    return;
  }
  const int lun = iunit.value_or(6);
  ff::write_unit(lun, "(a)", {" => Reciprocal Asymmetric Unit "});
  const std::string line = "    [" + pad(g.Laue, 5) + "]  " + pad(rule_text(c), 110);
  ff::write_unit(lun, "(a)", {line});
}

// ---------------------------------------------------------------- reflection lists

void init_reflist(hkl_set_type& reflex, std::optional<int> n) {
  // The old reflections are released even when no new list is asked for; without n the set ends up
  // empty with NRef = 0.
  reflex.Ref.deallocate();
  reflex.NRef = n.value_or(0);
  if (reflex.NRef > 0) reflex.Ref.allocate(reflex.NRef);
}

void write_reflist_info(const hkl_set_type& rfl, std::optional<int> iunit, std::optional<std::string_view> mode) {
  const int lun = iunit.value_or(6);
  // Just the first three characters are compared, all upper or all lower case; any other mode,
  // such as "Nuc", gets the X-ray title.
  const bool neutrons = mode && (mode->substr(0, 3) == "NUC" || mode->substr(0, 3) == "nuc");
  // A mode puts two empty lines before the title.
  const char* title_fmt = mode ? "(/,/,a)" : "(a)";
  if (neutrons) {
    ff::write_unit(lun, title_fmt, {"    LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)"});
    ff::write_unit(lun, "(a)", {"    ==================================================="});
  } else {
    ff::write_unit(lun, title_fmt, {"    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)"});
    ff::write_unit(lun, "(a)", {"    ================================================="});
  }
  ff::write_unit(lun, "(/,a,/)",
                 {"   H   K   L   Mult  SinTh/Lda    |Fobs|      SFobs        |Fc|       Delta"});
  // NRef is a separate field and may differ from the size of the array, so the smaller of the two
  // bounds the loop.
  const int nlist = std::min(rfl.NRef, rfl.Ref.size());
  for (int i = 1; i <= nlist; ++i) {
    const hkl_entry_type& r = rfl.Ref(i);
    ff::write_unit(lun, "(3i4,i5,5f12.5)",
                   {r.H(1), r.H(2), r.H(3), r.Mult, r.S, r.Fo, r.SFo, r.Fc, r.Fo - r.Fc});
  }
  // The starting values lie at the opposite ends of the int range, so the first reflection
  // replaces them all. With an empty array they are left as they are and go to the summary lines
  // below. The extremes are taken over the whole array, not just the first nlist entries listed
  // above.
  vec3i hmax{INT_MIN, INT_MIN, INT_MIN}, hmin{INT_MAX, INT_MAX, INT_MAX};
  for (const hkl_entry_type& r : rfl.Ref)
    for (int j = 1; j <= 3; ++j) {
      hmax(j) = std::max(hmax(j), r.H(j));
      hmin(j) = std::min(hmin(j), r.H(j));
    }
  ff::write_unit(lun, "(a)", {" "});
  ff::write_unit(lun, "(a)", {" "});
  ff::write_unit(lun, "(a,i6)", {" => Number of Reflections: ", rfl.NRef});
  ff::write_unit(lun, "(a,i4,3x,a,i4,3x,a,i4)",
                 {" => H_max: ", hmax(1), " K_max: ", hmax(2), " L_max: ", hmax(3)});
  ff::write_unit(lun, "(a,i4,3x,a,i4,3x,a,i4)",
                 {" => H_min: ", hmin(1), " K_min: ", hmin(2), " L_min: ", hmin(3)});
  ff::write_unit(lun, "(a)", {" "});
}

}  // namespace crystlib::reflections_utilities
