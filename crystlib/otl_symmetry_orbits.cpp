// Orbit of a point with the operators that generate it and its stabiliser,
// Seitz symbols of operators, and the text of a change of setting.
#include <algorithm>
#include <cmath>

#include "crystlib/ftext.h"
#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_string_util.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/otl_symmetry_centring.h"

namespace crystlib::crystallographic_symmetry {

namespace {

// An output list given unallocated is made to hold n entries; one given is
// used with its own size.
template <class A, class... I>
void ensure_allocated(A& a, I... n) {
  if (!a.allocated()) a.allocate(n...);
}

}  // namespace

// Builds the orbit by applying operators 2 to Multip to x and keeping each image that differs from
// the points already stored. Point 1 is x exactly as given, while later points are reduced by
// modulo_lat. ptr(k) receives the number of the operator that produced point k. The error state is
// not cleared here, and a return before the search leaves mult at 0.
void get_orbit(const vec3f& x, const group_symmetry_type& Spg, int& mult, farray<float, 2>& orb,
               farray<int, 1>* ptr, farray<int, 1>* stabl, std::optional<std::string_view> prim) {
  const int nop = Spg.Multip;
  mult = 0;
  if (nop > Max_SymOps) {
    set_err_symm(" More operators than a space group can hold (192)");
    return;
  }
  // A group without operators still gets room for one point, so the result is x alone with mult 1.
  const int nops = nop > 0 ? nop : 1;
  ensure_allocated(orb, 3, nops);
  if (ptr) {
    ensure_allocated(*ptr, nops);
    ptr->fill(0);
  }
  if (stabl) {
    ensure_allocated(*stabl, nops);
    // No count of stabiliser entries is returned, so these zeros are what marks the end of a list
    // that is not full.
    stabl->fill(0);
  }
  if (orb.size(1) < 3 || orb.size(2) < 1 || (ptr && ptr->size() < 1) || (stabl && stabl->size() < 1)) {
    set_err_symm(" The orbit arrays cannot hold the orbit");
    return;
  }
  // Arrays passed in by the caller may have lower bounds other than 1, so the helpers below turn a
  // position counted from 1 into a real index.
  const int lo_orb = orb.lbound(2);
  auto orbit_point = [&](int k) {
    const int c = lo_orb + k - 1;
    return vec3f{orb(orb.lbound(1), c), orb(orb.lbound(1) + 1, c), orb(orb.lbound(1) + 2, c)};
  };
  auto store_point = [&](int k, const vec3f& p) {
    const int c = lo_orb + k - 1;
    for (int i = 1; i <= 3; ++i) orb(orb.lbound(1) + i - 1, c) = p(i);
  };
  auto entry = [](farray<int, 1>& a, int k) -> int& { return a(a.lbound() + k - 1); };

  // Repeats are recognised up to whole cell translations, or up to the
  // centring translations of the group when the primitive orbit is asked for.
  const std::string_view letter = prim ? std::string_view(Spg.SPG_lat) : std::string_view("P");
  // For "P" the centring set is empty and only whole-cell shifts count as repeats. For "Z"
  // centring_of reads the module's Nlat and Ltr, which must therefore hold the vectors of this
  // group.
  const centring_set repeat_set = centring_of(letter), group_set = centring_of(Spg.SPG_lat);
  mult = 1;
  store_point(1, x);
  if (ptr) entry(*ptr, 1) = 1;
  int nstab = 0;
  if (stabl) entry(*stabl, ++nstab) = 1;

  // Operator 1 is taken to be the identity: its entries are set above and it is not applied.
  for (int j = 2; j <= nop; ++j) {
    const vec3f image = math_gen::modulo_lat(applyso(Spg.SymOp(j), x));
    bool repeat = false;
    for (int k = 1; k <= mult; ++k) {
      const vec3f v = orbit_point(k) - image;
      // This must come before the repeat test, whose break would skip it. It uses the group's full
      // lattice even when prim is absent: in a C lattice with x = 0,0,0, the operator
      // x+1/2,y+1/2,z enters the stabiliser and also adds the new point 1/2,1/2,0.
      if (k == 1 && stabl && is_lattice_vector(v, group_set)) {
        if (nstab >= stabl->size()) {
          set_err_symm(" The stabiliser list cannot hold the operators of the site");
          return;
        }
        entry(*stabl, ++nstab) = j;
      }
      if (is_lattice_vector(v, repeat_set)) {
        repeat = true;
        break;
      }
    }
    if (repeat) continue;
    // Capacity is checked only for a new point, so a full array is accepted as long as the
    // remaining images are repeats.
    if (mult >= orb.size(2) || (ptr && mult >= ptr->size())) {
      set_err_symm(" The orbit arrays cannot hold the orbit");
      return;
    }
    ++mult;
    store_point(mult, image);
    if (ptr) entry(*ptr, mult) = j;
  }
}

namespace {

// Translation components of the Seitz symbols and their texts, tried in this
// order.
constexpr fvec<float, 16> seitz_tr_values{
    0.0f,        0.5f,        1.0f / 3.0f, 2.0f / 3.0f, 0.25f,  0.75f, 1.0f / 6.0f, 5.0f / 6.0f,
    0.125f,      0.375f,      0.625f,      0.875f,      1.0f,   2.0f,  3.0f,        4.0f,
};
// Position k here belongs to position k of seitz_tr_values. Each text is three characters wide,
// which with its sign gives four per component.
constexpr fvec<std::string_view, 16> seitz_tr_texts{
    " 0 ", "1/2", "1/3", "2/3", "1/4", "3/4", "1/6", "5/6",
    "1/8", "3/8", "5/8", "7/8", "1  ", "2  ", "3  ", "4  ",
};

// Rotation parts on cubic axes: the reference rotations 1..24 of searchop,
// then their negatives.
constexpr fvec<std::string_view, 48> seitz_rot_cubic{
    " x, y, z", "-x,-y, z", "-x, y,-z", " x,-y,-z", " z, x, y", " z,-x,-y", "-z,-x, y", "-z, x,-y",  //  1..8
    " y, z, x", "-y, z,-x", " y,-z,-x", "-y,-z, x", " y, x,-z", "-y,-x,-z", " y,-x, z", "-y, x, z",  //  9..16
    " x, z,-y", "-x, z, y", "-x,-z,-y", " x,-z, y", " z, y,-x", " z,-y, x", "-z, y, x", "-z,-y,-x",  // 17..24
    "-x,-y,-z", " x, y,-z", " x,-y, z", "-x, y, z", "-z,-x,-y", "-z, x, y", " z, x,-y", " z,-x, y",  // 25..32
    "-y,-z,-x", " y,-z, x", "-y, z, x", " y, z,-x", "-y,-x, z", " y, x, z", "-y, x,-z", " y,-x,-z",  // 33..40
    "-x,-z, y", " x,-z,-y", " x, z, y", "-x, z,-y", "-z,-y, x", "-z, y,-x", " z,-y,-x", " z, y, x",  // 41..48
};

// Rotation parts on hexagonal axes: the reference rotations 25..36 of
// searchop, then their negatives.
constexpr fvec<std::string_view, 24> seitz_rot_hexa{
    " x  ,   y, z", "  -y, x-y, z", "-x+y,-x  , z", "-x  ,  -y, z", "   y,-x+y, z", " x-y, x  , z",  //  1..6
    "   y, x  ,-z", " x-y,  -y,-z", "-x  ,-x+y,-z", "  -y,-x  ,-z", "-x+y,   y,-z", " x  , x-y,-z",  //  7..12
    "-x  ,  -y,-z", "   y,-x+y,-z", " x-y, x  ,-z", " x  ,   y,-z", "  -y, x-y,-z", "-x+y,-x  ,-z",  // 13..18
    "  -y,-x  , z", "-x+y,   y, z", " x  , x-y, z", "   y, x  , z", " x-y,  -y, z", "-x  ,-x+y, z",  // 19..24
};

}  // namespace

// n is a position in the table chosen by hexagonal_axes, so on hexagonal axes it runs from 1 to
// 24, not from 25. An n out of range leaves seitz empty. On cubic axes n = 1 with t = (0.5, 0,
// -0.25) gives "{ x, y, z| 1/2  0 -1/4}".
void get_seitz(int n, const vec3f& t, std::string& seitz) {
  seitz.clear();
  const bool hexa = hexagonal_axes;
  const int nrot = hexa ? seitz_rot_hexa.size() : seitz_rot_cubic.size();
  if (n < 1 || n > nrot) {
    set_err_symm(" Operator number outside the table of Seitz rotations");
    return;
  }
  seitz = "{";
  seitz += hexa ? seitz_rot_hexa(n) : seitz_rot_cubic(n);
  seitz += "|";
  for (int i = 1; i <= 3; ++i) {
    const float a = std::fabs(t(i));
    // The size is matched without its sign, which is written separately; a size that matches no
    // entry adds no text.
    for (int k = 1; k <= seitz_tr_values.size(); ++k) {
      if (std::fabs(seitz_tr_values(k) - a) < Tol_Symm) {
        seitz += t(i) >= 0.0f ? ' ' : '-';
        seitz += seitz_tr_texts(k);
        break;
      }
    }
  }
  seitz += "}";
}

void get_setting_info(const mat3f& mat, const vec3f& orig, std::string& setting,
                      std::optional<std::string_view> matkind) {
  const std::string_view kind = matkind ? matkind->substr(0, std::min<std::size_t>(2, matkind->size()))
                                        : std::string_view();
  // The rows of m are the new axes in terms of the old ones, so for "it" or "IT" they are the
  // columns of mat.
  const mat3f m = (kind == "it" || kind == "IT") ? transpose(mat) : mat;

  std::string text;
  get_symsymbr(m, vec3f{}, text);
  text = rtrim(text);
  const std::size_t i = text.find(',');
  // The first comma ends a' and the last one ends b'. For example "x-y,x+y,z" becomes "a'=x-y,
  // b'=x+y, c'=z", and the letter change below turns it into "a'=a-b, b'=a+b, c'=c".
  if (i != std::string::npos) text = "a'=" + text.substr(0, i + 1) + " b'=" + text.substr(i + 1);
  const std::size_t j = text.rfind(',');
  if (j != std::string::npos) text = text.substr(0, j + 1) + " c'=" + text.substr(j + 1);
  for (char& c : text) {
    if (c == 'x') c = 'a';
    else if (c == 'y') c = 'b';
    else if (c == 'z') c = 'c';
  }

  std::string origin;
  string_utilities::frac_trans_2dig(orig, origin);
  setting = text + "  -> Origin: " + rtrim(origin);
}

}  // namespace crystlib::crystallographic_symmetry
