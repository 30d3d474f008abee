// Laue class and point group of a reduced operator list (counts of rotation
// orders and a decision tree per crystal family), and the look-ups between the
// numbers and the symbols of laue_class_table and point_group_table.
#include <array>

#include "crystlib/ftext.h"
#include "crystlib/otl_symmetry.h"

namespace crystlib::crystallographic_symmetry {

namespace {

// Reference rotations named by the tree (numbers of searchop's list).
constexpr int ref_2y = 3;    // (-x, y, -z)
constexpr int ref_2x = 4;    // (x, -y, -z)
constexpr int ref_2ab = 31;  // (y, x, -z), two-fold along a+b
constexpr int ref_2amb = 34; // (-y, -x, -z), two-fold along a-b

// Outcome of the look-up of a two-fold axis in the operator list.
enum class axis_found { none, other, match };

// Looks for an operator of signed order `order` (2 a proper two-fold, -2 a
// mirror, 0 either) whose axis is the reference rotation `ref` of the range
// lo..hi. The axis of a two-fold is the reference rotation it equals, that of
// a mirror the one its negative equals; inside one group all two-folds of a
// class share their class, so any one of them decides, whatever the order in
// which the record lists them. The scan stops at a rotation that searchop
// cannot place (its error stays set): the result is then `other`.
axis_found find_axis(const group_symmetry_type& g, int order, int lo, int hi, int ref) {
  axis_found res = axis_found::none;
  for (int i = 1; i <= g.NumOps; ++i) {
    const mat3i& r = g.SymOp(i).Rot;
    const int s = axes_rotation(r);
    if (order == 0 ? (s != 2 && s != -2) : s != order) continue;
    int n = 0;
    searchop(r, lo, hi, n);
    if (n == 0) return axis_found::other;
    if ((s == 2 ? n : -n) == ref) return axis_found::match;
    res = axis_found::other;
  }
  return res;
}

// The first proper two-fold of the list as a reference rotation of lo..hi:
// its number, 0 when searchop cannot place it, -1 when there is none.
int first_twofold(const group_symmetry_type& g, int lo, int hi) {
  for (int i = 1; i <= g.NumOps; ++i) {
    const mat3i& r = g.SymOp(i).Rot;
    if (axes_rotation(r) != 2) continue;
    int n = 0;
    searchop(r, lo, hi, n);
    return n;
  }
  return -1;
}

}  // namespace

void get_laue_pg(const group_symmetry_type& SpaceGroup, std::string& Laue_car, std::string& Point_car) {
  Laue_car.clear();
  Point_car.clear();
  init_err_symm();
  const group_symmetry_type& g = SpaceGroup;
  if (g.NumOps <= 0) {
    set_err_symm(" No symmetry operators are given");
    return;
  }
  if (g.NumOps > Max_SymOps) {
    set_err_symm(" More operators than a space group can hold (192)");
    return;
  }

  // Counts per signed order: index order + 6.
  std::array<int, 13> c{};
  for (int i = 1; i <= g.NumOps; ++i) {
    const int s = axes_rotation(g.SymOp(i).Rot);
    if (s == 0) {
      set_err_symm(" Rotation Not Determined");
      return;
    }
    ++c[s + 6];
  }
  auto N = [&](int s) { return c[s + 6]; };
  const int T = g.NumOps;
  const bool centric = g.Centred != 1;
  std::string& pg = Point_car;
  std::string& laue = Laue_car;

  // Rows of one axis order n: the centric symbol, or the proper / improper
  // symbol when `count` operators of order n / -n are present.
  auto axial = [&](int n, int count, const char* cen, const char* proper, const char* improper, const char* lau) {
    if (centric) {
      pg = cen;
    } else {
      if (N(n) == count) pg = proper;
      if (N(-n) == count) pg = improper;
    }
    laue = lau;
  };
  // Holohedral rows of the principal axis order n (4 or 6): with the
  // roto-inversion -n the setting is named by the axis of a two-fold of
  // order `kind` (2 or -2) being the reference rotation ref of lo..hi; with
  // the rotation n by the counts of two-folds and mirrors.
  struct holo_rows {
    int n;
    const char* cen;
    int kind, lo, hi, ref;
    const char* at_ref;
    const char* elsewhere;
    int n2;
    const char* dihedral;
    int m2;
    const char* polar;
    const char* laue;
  };
  auto holohedral = [&](const holo_rows& r) {
    if (centric) {
      pg = r.cen;
    } else {
      if (N(-r.n) == 2) {
        const axis_found a = find_axis(g, r.kind, r.lo, r.hi, r.ref);
        if (a != axis_found::none) pg = a == axis_found::match ? r.at_ref : r.elsewhere;
      }
      if (N(r.n) == 2) {
        if (N(2) == r.n2) pg = r.dihedral;
        if (N(-2) == r.m2) pg = r.polar;
      }
    }
    laue = r.laue;
  };

  if (N(3) + N(-3) == 8) {  // cubic
    if (T == 12) {
      pg = centric ? "m-3" : "23";
      laue = "m-3";
    } else if (T == 24) {
      axial(4, 6, "m-3m", "432", "-43m", "m-3m");
    }
  } else if (N(6) + N(-6) == 2) {  // hexagonal
    if (T == 6)
      axial(6, 2, "6/m", "6", "-6", "6/m");
    else if (T == 12)
      holohedral({6, "6/mmm", 2, 25, 36, ref_2ab, "-62m", "-6m2", 7, "622", 6, "6mm", "6/mmm"});
  } else if (N(3) + N(-3) == 2) {  // trigonal
    if (T == 3) {
      pg = centric ? "-3" : "3";
      laue = "-3";
    } else if (T == 6) {
      // On hexagonal axes the two-folds along a-b (312, 31m, -31m) or along
      // a+b (32, 3m, -3m) name the setting; both symbols are written together.
      auto trigonal = [&](int kind, const char* at_ab, const char* at_apb) {
        const axis_found a = find_axis(g, kind, 25, 36, ref_2amb);
        if (a == axis_found::match) {
          pg = at_ab;
          laue = "-31m";
        } else if (a == axis_found::other) {
          pg = at_apb;
          laue = "-3m";
        }
      };
      if (!g.Hexa) {
        axial(2, 3, "-3m", "32", "3m", "-3m");
      } else if (centric) {
        // The reduced list keeps one of each inversion pair: a two-fold or
        // the mirror perpendicular to it name the same axis.
        trigonal(0, "-31m", "-3m");
      } else {
        if (N(2) == 3) trigonal(2, "312", "32");
        if (N(-2) == 3) trigonal(-2, "31m", "3m");
      }
    }
  } else if (N(4) + N(-4) == 2) {  // tetragonal
    if (T == 4)
      axial(4, 2, "4/m", "4", "-4", "4/m");
    else if (T == 8)
      holohedral({4, "4/mmm", -2, 1, 24, ref_2x, "-4m2", "-42m", 5, "422", 4, "4mm", "4/mmm"});
  } else if (N(2) + N(-2) == 3) {  // orthorhombic
    if (centric) {
      pg = "mmm";
    } else {
      if (N(2) == 3) pg = "222";
      if (N(-2) == 2) {
        // A single proper two-fold: its direction names the setting.
        const int n = first_twofold(g, 1, 24);
        if (n == ref_2y)
          pg = "m2m";
        else if (n == ref_2x)
          pg = "2mm";
        else if (n != -1)
          pg = "mm2";
      }
    }
    laue = "mmm";
  } else if (N(2) + N(-2) == 1) {  // monoclinic
    axial(2, 1, "2/m", "2", "m", "2/m");
  } else if (T == 1) {  // triclinic
    pg = centric ? "-1" : "1";
    laue = "-1";
  }
}

namespace {
// Entry n of a symbol table; a number outside it fails with `mess` and
// leaves the symbol as it was.
template <int N>
void table_entry(const fvec<std::string_view, N>& table, int n, std::string_view mess, std::string& symb) {
  init_err_symm();
  if (n < 1 || n > N) {
    set_err_symm(mess);
    return;
  }
  symb = table(n);
}
}  // namespace

void get_laue_str(int ilaue, std::string& str_laue) {
  table_entry(laue_class_table, ilaue, " Laue Number Incorrect", str_laue);
}

void get_pointgroup_str(int ipg, std::string& str_pg) {
  table_entry(point_group_table, ipg, " Point Group Number Incorrect", str_pg);
}

namespace {
// Number of the first entry equal to the left-adjusted symbol cut at five
// characters; 0 when none is.
template <int N>
int table_number(const fvec<std::string_view, N>& table, std::string_view symb) {
  const std::string key = cut(adjustl(symb), 5);
  for (int i = 1; i <= N; ++i)
    if (table(i) == key) return i;
  return 0;
}
}  // namespace

int get_laue_num(std::string_view laue_car) {
  const int n = table_number(laue_class_table, laue_car);
  if (n == 15) return 13;
  if (n == 16) return 14;
  return n;
}

int get_pointgroup_num(std::string_view pgname) { return table_number(point_group_table, pgname); }

}  // namespace crystlib::crystallographic_symmetry
