// Module reflections_utilities: single reflections under a space group and a
// cell (equality, equivalence, systematic absence, multiplicity,
// sin(theta)/lambda, Cartesian unit vectors, count estimate), the asymmetric
// unit of reciprocal space, the reflection records and lists, their
// generation between two sin(theta)/lambda limits, and the analysis of the
// reflection conditions (centring, glide planes, screw axes) of a group.
//
// Reflections transform as row vectors: under x' = Rot x + Tr a reflection h
// goes to h Rot, and the translation enters only through the phase h.Tr.
// Integer and real reflections have twin routines (final i and r); the
// unsuffixed names are overloads of both.
#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crystlib/farray.h"
#include "crystlib/fsmall.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_symmetry.h"

namespace crystlib::reflections_utilities {

using crystal_types::Cell_Type;
using crystallographic_symmetry::group_symmetry_type;
using crystallographic_symmetry::seitz_op_type;

// ---------------------------------------------------------------- constants

// Real indices (and phases, as fractions of a turn) compare equal within this.
inline constexpr float eps_ref = 1.0E-4f;
inline constexpr int Len_Err_Mess_Refl = 150;
// Number of reflection-condition texts and their length.
inline constexpr int Num_Ref_Conditions = 58;
inline constexpr int Len_Ref_Condition = 80;
// Largest |index| a generator enumerates; larger boxes are refused with the
// module error (they would take hours and overflow the index products).
inline constexpr int Max_Gen_Index = 9999;

// ---------------------------------------------------------------- records

// One reflection as the generators return it.
struct hkl_ref_type {
  vec3i H{};      // h, k, l
  int Mult = 0;   // multiplicity
  float S = 0.0f; // sin(theta)/lambda, 1/angstrom
  bool operator==(const hkl_ref_type&) const = default;
};

// One reflection with its structure factors.
struct hkl_entry_type {
  vec3i H{};
  int Mult = 0;
  float Fo = 0.0f;   // observed |F|
  float Fc = 0.0f;   // calculated |F|
  float SFo = 0.0f;  // standard deviation of Fo
  float S = 0.0f;    // sin(theta)/lambda
  fvec<float, 6> aux{};  // free values of the caller, zero when a list is created
  bool operator==(const hkl_entry_type&) const = default;
};

// A list of reflections owning its entries Ref(1..NRef).
struct hkl_set_type {
  int NRef = 0;
  farray<hkl_entry_type, 1> Ref;
};

// ---------------------------------------------------------------- module state

// Error flag and message (at most 150 characters, kept without trailing
// blanks). Raised by write_asu for a Laue symbol it cannot place, and by the
// generators when their output is full or their limits cannot be used.
inline bool err_refl = false;
inline std::string err_mess_refl;

inline void init_err_refl() {
  err_refl = false;
  err_mess_refl.clear();
}

// The reflection-condition texts 1..58 (1-6 centring, 7-39 glide planes,
// 40-58 screw axes), kept without trailing blanks and printed in 80 columns;
// filled by init_ref_cond, which search_extinctions calls on its first use.
inline fvec<std::string, Num_Ref_Conditions> Hkl_Ref_Conditions{};
inline bool ref_cond_loaded = false;

// ---------------------------------------------------------------- reflection arithmetic

// All three indices equal (integers) or each within eps_ref (reals).
bool hkl_equali(const vec3i& h, const vec3i& k);
bool hkl_equalr(const vec3f& h, const vec3f& k);
inline bool hkl_equal(const vec3i& h, const vec3i& k) { return hkl_equali(h, k); }
inline bool hkl_equal(const vec3f& h, const vec3f& k) { return hkl_equalr(h, k); }

// h Rot of the operator (the translation plays no part).
vec3i hr_i(const vec3i& h, const seitz_op_type& op);
vec3f hr_r(const vec3f& h, const seitz_op_type& op);
inline vec3i hr(const vec3i& h, const seitz_op_type& op) { return hr_i(h, op); }
inline vec3f hr(const vec3f& h, const seitz_op_type& op) { return hr_r(h, op); }

// Systematically absent: some operator of SymOp(1..Multip) leaves h unchanged
// and gives it a phase h.Tr farther than eps_ref from a whole number. The
// null reflection is never absent.
bool hkl_absenti(const vec3i& h, const group_symmetry_type& g);
bool hkl_absentr(const vec3f& h, const group_symmetry_type& g);
inline bool hkl_absent(const vec3i& h, const group_symmetry_type& g) { return hkl_absenti(h, g); }
inline bool hkl_absent(const vec3f& h, const group_symmetry_type& g) { return hkl_absentr(h, g); }

// k is h Rot, or (Friedel present and true) -h Rot, for an operator of the
// reduced set or of its products with the centre of symmetry (every centric
// group, whatever the position of its centre).
bool hkl_equivi(const vec3i& h, const vec3i& k, const group_symmetry_type& g,
                std::optional<bool> friedel = std::nullopt);
bool hkl_equivr(const vec3f& h, const vec3f& k, const group_symmetry_type& g,
                std::optional<bool> friedel = std::nullopt);
inline bool hkl_equiv(const vec3i& h, const vec3i& k, const group_symmetry_type& g,
                      std::optional<bool> friedel = std::nullopt) {
  return hkl_equivi(h, k, g, friedel);
}
inline bool hkl_equiv(const vec3f& h, const vec3f& k, const group_symmetry_type& g,
                      std::optional<bool> friedel = std::nullopt) {
  return hkl_equivr(h, k, g, friedel);
}

// The images of one reflection h that hkl_equivr compares k with, formed
// once so that many k can be tested against the same h (the merging of
// equivalents scans every reflection near h): contains(k) is
// hkl_equivr(h, k, g, friedel), bit for bit, without forming h Rot again.
class equiv_images_r {
 public:
  equiv_images_r() = default;
  equiv_images_r(const vec3f& h, const group_symmetry_type& g, std::optional<bool> friedel = std::nullopt) {
    reset(h, g, friedel);
  }
  void reset(const vec3f& h, const group_symmetry_type& g, std::optional<bool> friedel = std::nullopt);
  bool contains(const vec3f& k) const {
    const float k1 = k(1), k2 = k(2), k3 = k(3);
    for (const vec3f& kk : images_) {
      // Written as hkl_equalr: a NaN difference is no difference.
      if (std::abs(k1 - kk(1)) > eps_ref) continue;
      if (std::abs(k2 - kk(2)) > eps_ref) continue;
      if (std::abs(k3 - kk(3)) > eps_ref) continue;
      return true;
    }
    return false;
  }

 private:
  std::vector<vec3f> images_;
};

// Multiplicity: the number of distinct images of h under the reduced set, an
// image and its opposite counted once, doubled for a centric group (centre at
// the origin or not) or under Friedel's law.
int hkl_multi(const vec3i& h, const group_symmetry_type& g, bool friedel);
int hkl_multr(const vec3f& h, const group_symmetry_type& g, bool friedel);
inline int hkl_mult(const vec3i& h, const group_symmetry_type& g, bool friedel) { return hkl_multi(h, g, friedel); }
inline int hkl_mult(const vec3f& h, const group_symmetry_type& g, bool friedel) { return hkl_multr(h, g, friedel); }

// sin(theta)/lambda = 0.5 sqrt(h GR h), 1/angstrom.
float hs_i(const vec3i& h, const Cell_Type& cell);
float hs_r(const vec3f& h, const Cell_Type& cell);
inline float hs(const vec3i& h, const Cell_Type& cell) { return hs_i(h, cell); }
inline float hs(const vec3f& h, const Cell_Type& cell) { return hs_r(h, cell); }

// Cartesian unit vector (frame of Cr_Orth_cel) along the reciprocal-lattice
// vector of h. The null reflection has no direction: it gives the zero vector.
vec3f unit_cart_hkli(const vec3i& h, const Cell_Type& cell);
vec3f unit_cart_hklr(const vec3f& h, const Cell_Type& cell);
inline vec3f unit_cart_hkl(const vec3i& h, const Cell_Type& cell) { return unit_cart_hkli(h, cell); }
inline vec3f unit_cart_hkl(const vec3f& h, const Cell_Type& cell) { return unit_cart_hklr(h, cell); }

// Estimate of the number of reciprocal-lattice points between the spheres of
// radius 2 smin and 2 smax (the outer volume raised by 5 %) of a cell of
// volume vcell, divided by mult when it is 2 or more. Not clamped below (zero
// or negative when smin is not below smax); a value beyond the int range gives
// the largest int.
int get_maxnumref(float sintlmax, float vcell, std::optional<float> sintlmin = std::nullopt,
                  std::optional<int> mult = std::nullopt);

// ---------------------------------------------------------------- asymmetric unit

// Member of the asymmetric unit of the group's Laue class: h or -h when one of
// them lies in it, else the null reflection. The class comes from NumSpg
// (1..230) or, for NumSpg 0, from the Laue symbol: "-1", "2/m", "mmm", "4/m",
// "4/mmm", "-3", "-3m", "-3m1", "-31m", "-3 R", "-3m R", "6/m", "6/mmm",
// "m-3", "m3", "m-3m" and "m3m" (any other symbol gives the null reflection).
// The unique axis of 2/m is the letter of Info ("b1", "-c1", " a"...; b when
// it names none, and for NumSpg 0 the axis of the group's two-fold operator
// when Info names none). Trigonal groups whose operators are referred to
// rhombohedral axes (a three-fold cyclic permutation of x, y, z) use the rules
// of those axes:
//   -3 R : h > k and h >= l, or h = k = l; h+k+l > 0, or h+k+l = 0 and k >= l
//   -3m R: h >= k >= l; h+k+l > 0, or h+k+l = 0 and h >= -l
// The class 2/m with unique axis a takes h >= 0 (first non-zero of h, l, k
// positive) and accepts l > 0, or l = 0 and k >= 0: one member of each set of
// equivalents among h >= 0, l >= 0.
vec3i asu_hkl(const vec3i& h, const group_symmetry_type& g);

// The per-system tests (class symbol left-adjusted and lower-cased; blank or
// unknown symbols give the null reflection). The monoclinic letter "a", "b"
// or "c" (b when absent or blank) names the unique axis; the trigonal test
// knows "-3", "-3m", "-31m" and, for rhombohedral axes, "-3r" and "-3mr"
// (blanks removed: "-3 R" and "-3m R" are read so).
vec3i asu_hkl_triclinic(const vec3i& h);
vec3i asu_hkl_monoclinic(const vec3i& h, std::optional<std::string_view> axis = std::nullopt);
vec3i asu_hkl_orthorhombic(const vec3i& h);
vec3i asu_hkl_tetragonal(const vec3i& h, std::string_view laue);
vec3i asu_hkl_trigonal(const vec3i& h, std::string_view laue);
vec3i asu_hkl_hexagonal(const vec3i& h, std::string_view laue);
vec3i asu_hkl_cubic(const vec3i& h, std::string_view laue);

// The first image h Rot (reduced set in order) that asu_hkl accepts; the last
// image formed when none is (the null reflection, a group without a class).
vec3i get_hequiv_asu(const vec3i& h, const group_symmetry_type& g);

// Two lines: " => Reciprocal Asymmetric Unit " and the rule of the class. A
// Laue symbol that selects no class sets err_refl with " SpaceGroup Laue
// Wrong" and writes nothing. Standard output when no unit is given.
void write_asu(const group_symmetry_type& g, std::optional<int> iunit = std::nullopt);

// ---------------------------------------------------------------- reflection lists

// Drops the list's entries; with n > 0 makes Ref(1..n) all zero. NRef = n
// (0 when absent).
void init_reflist(hkl_set_type& reflex, std::optional<int> n = std::nullopt);

// Table of the list (X-ray title, or neutron title when mode begins with
// "NUC" or "nuc") with the index extremes; standard output when no unit.
void write_reflist_info(const hkl_set_type& rfl, std::optional<int> iunit = std::nullopt,
                        std::optional<std::string_view> mode = std::nullopt);

// ---------------------------------------------------------------- generation

// The distinct equivalents of h under the reduced set (an image and its
// opposite counted once), completed by their opposites for a centric group or
// under Friedel's law: entries 1..mul of klist (3 x 2 NumOps; the array is
// given that shape when it has fewer columns or another first extent).
void hkl_equiv_listi(const vec3i& h, const group_symmetry_type& g, bool friedel, int& mul, farray<int, 2>& klist);
void hkl_equiv_listr(const vec3f& h, const group_symmetry_type& g, bool friedel, int& mul, farray<float, 2>& klist);
inline void hkl_equiv_list(const vec3i& h, const group_symmetry_type& g, bool friedel, int& mul,
                           farray<int, 2>& klist) {
  hkl_equiv_listi(h, g, friedel, mul, klist);
}
inline void hkl_equiv_list(const vec3f& h, const group_symmetry_type& g, bool friedel, int& mul,
                           farray<float, 2>& klist) {
  hkl_equiv_listr(h, g, friedel, mul, klist);
}

// The generators write entries 1..num of reflex (its size is the capacity).
// When more reflections qualify than the array holds, the count is the
// capacity, the kept ones are those of lowest sin(theta)/lambda (ties: the
// first met), *full (when given) is set true and the module error is raised
// with a message naming the number found; *full is false otherwise. Limits
// that cannot be used (not numbers, d-spacings not positive, a box beyond
// Max_Gen_Index) give num = 0 and the module error.

// One reflection per set equivalent under the Laue class, smin <= s <= smax
// (value1 and value2 in either order), in the order of enumeration (h
// outermost, then k, then l, ascending), with its multiplicity.
void hkl_gen(const Cell_Type& cell, const group_symmetry_type& g, bool friedel, float value1, float value2,
             int& num, farray<hkl_ref_type, 1>& reflex, bool* full = nullptr);

// Every reflection not systematically absent with 0 < s <= smax, Mult = 1, in
// the order of enumeration (h, k, l from -max to max).
void hkl_gen_sxtal(const Cell_Type& cell, const group_symmetry_type& g, float smax, int& num,
                   farray<hkl_ref_type, 1>& reflex, bool* full = nullptr);

// As hkl_gen (index bounds 2 a smax without the added 1), sorted by ascending
// s. A code beginning with "r" or "R" gives the limits as d-spacings.
void hkl_uni_reflect(const Cell_Type& cell, const group_symmetry_type& g, bool friedel, float value1,
                     float value2, std::string_view code, int& num, farray<hkl_ref_type, 1>& reflex,
                     bool* full = nullptr);
// The same into entries with structure factors; only H, Mult and S are written.
void hkl_uni_reflection(const Cell_Type& cell, const group_symmetry_type& g, bool friedel, float value1,
                        float value2, std::string_view code, int& num, farray<hkl_entry_type, 1>& reflex,
                        bool* full = nullptr);
// The same into a new list of at most maxref entries (all other fields zero).
void hkl_uni_refllist(const Cell_Type& cell, const group_symmetry_type& g, bool friedel, float value1,
                      float value2, std::string_view code, int maxref, hkl_set_type& reflex,
                      bool* full = nullptr);

// Image k = h Rot of a reflection and its phase (degrees): phase - 360 h.Tr,
// taken as the remainder by 360 with the sign of phase - 360 h.Tr + 3600.
void hkl_rpi(const vec3i& h, float phase, const seitz_op_type& op, vec3i& k, float& phasen);
void hkl_rpr(const vec3f& h, float phase, const seitz_op_type& op, vec3f& k, float& phasen);
inline void hkl_rp(const vec3i& h, float phase, const seitz_op_type& op, vec3i& k, float& phasen) {
  hkl_rpi(h, phase, op, k, phasen);
}
inline void hkl_rp(const vec3f& h, float phase, const seitz_op_type& op, vec3f& k, float& phasen) {
  hkl_rpr(h, phase, op, k, phasen);
}

// ---------------------------------------------------------------- reflection conditions

// Integral, zonal and serial conditions of the group, found by probing small
// reflections with hkl_absenti, on the unit (fills the texts on first use).
void search_extinctions(const group_symmetry_type& g, int iunit);
// The three analyses; without a unit they run and print nothing.
void integral_conditions(const group_symmetry_type& g, std::optional<int> iunit = std::nullopt);
void glide_planes_conditions(const group_symmetry_type& g, std::optional<int> iunit = std::nullopt);
void screw_axis_conditions(const group_symmetry_type& g, std::optional<int> iunit = std::nullopt);

// ---------------------------------------------------------------- internals

// The Laue classes of the asymmetric unit and their rules, shared by asu_hkl
// and the generators (which test each candidate against them directly).
namespace detail {

enum class asu_class {
  none, tri, mono_b, mono_c, mono_a, ortho, tetra_4m, tetra_4mmm, trig_3, trig_3m, trig_31m,
  hex_6m, hex_6mmm, cub_m3, cub_m3m, rho_3, rho_3m
};

// Class of a group (see asu_hkl).
asu_class select_class(const group_symmetry_type& g);

// Acceptance rule of the class on a candidate already normalised in sign (for
// rho_3 and rho_3m on the reflection itself).
inline bool asu_accepts(asu_class c, int h, int k, int l) {
  switch (c) {
    case asu_class::tri: return true;
    case asu_class::mono_b: return (l == 0 && h >= 0) || (l != 0 && k >= 0 && l >= 0);
    case asu_class::mono_c: return (k == 0 && h >= 0) || (k != 0 && k >= 0 && l >= 0);
    case asu_class::mono_a: return l > 0 || (l == 0 && k >= 0);
    case asu_class::ortho: return h >= 0 && k >= 0 && l >= 0;
    case asu_class::tetra_4m:
    case asu_class::hex_6m: return (h == 0 && k >= 0 && l >= 0) || (h > 0 && k > 0 && l >= 0);
    case asu_class::tetra_4mmm:
    case asu_class::hex_6mmm: return h >= k && k >= 0 && l >= 0;
    case asu_class::trig_3: return (h == 0 && k == 0 && l > 0) || (h + k > 0 && l > 0) || (h > 0 && k >= 0 && l == 0);
    case asu_class::trig_3m: return (h >= k && k >= 0) || (k > 0 && l > 0);
    case asu_class::trig_31m: return (h >= k && k > 0) || (h >= 0 && k == 0 && l >= 0);
    case asu_class::cub_m3: return l >= 0 && ((h >= l && k == l) || (h > l && k > l));
    case asu_class::cub_m3m: return h >= k && k >= l && l >= 0;
    case asu_class::rho_3: {
      const int s = h + k + l;
      return ((h > k && h >= l) || (h == k && k == l)) && (s > 0 || (s == 0 && k >= l));
    }
    case asu_class::rho_3m: {
      const int s = h + k + l;
      return h >= k && k >= l && (s > 0 || (s == 0 && h >= -l));
    }
    case asu_class::none: return false;
  }
  return false;
}

// Sign of the candidate: +1 keeps h, -1 takes -h (first non-zero index in the
// class's order positive), 0 for the null reflection.
inline int asu_sign(asu_class c, int h, int k, int l) {
  int a = h, b = k, d = l;  // indices in the sign order of the class
  switch (c) {
    case asu_class::tri: a = l; b = h; d = k; break;
    case asu_class::mono_b:
    case asu_class::mono_c: a = l; b = k; d = h; break;
    case asu_class::mono_a: a = h; b = l; d = k; break;
    default: break;
  }
  const int f = a != 0 ? a : (b != 0 ? b : d);
  return f > 0 ? 1 : (f < 0 ? -1 : 0);
}

// True when asu_hkl of (h, k, l) is (h, k, l) itself.
inline bool asu_keeps(asu_class c, int h, int k, int l) {
  if (h == 0 && k == 0 && l == 0) return false;
  if (c == asu_class::rho_3 || c == asu_class::rho_3m) return asu_accepts(c, h, k, l);
  return asu_sign(c, h, k, l) > 0 && asu_accepts(c, h, k, l);
}

}  // namespace detail

}  // namespace crystlib::reflections_utilities
