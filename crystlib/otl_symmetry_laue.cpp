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

  if (N(3) + N(-3) == 8) {  // cubic
    if (T == 12) {
      pg = centric ? "m-3" : "23";
      laue = "m-3";
    } else if (T == 24) {
      if (centric) {
        pg = "m-3m";
      } else {
        if (N(4) == 6) pg = "432";
        if (N(-4) == 6) pg = "-43m";
      }
      laue = "m-3m";
    }
  } else if (N(6) + N(-6) == 2) {  // hexagonal
    if (T == 6) {
      if (centric) {
        pg = "6/m";
      } else {
        if (N(6) == 2) pg = "6";
        if (N(-6) == 2) pg = "-6";
      }
      laue = "6/m";
    } else if (T == 12) {
      if (centric) {
        pg = "6/mmm";
      } else {
        if (N(-6) == 2) {
          const axis_found a = find_axis(g, 2, 25, 36, ref_2ab);
          if (a != axis_found::none) pg = a == axis_found::match ? "-62m" : "-6m2";
        }
        if (N(6) == 2) {
          if (N(2) == 7) pg = "622";
          if (N(-2) == 6) pg = "6mm";
        }
      }
      laue = "6/mmm";
    }
  } else if (N(3) + N(-3) == 2) {  // trigonal
    if (T == 3) {
      pg = centric ? "-3" : "3";
      laue = "-3";
    } else if (T == 6) {
      if (!g.Hexa) {
        if (centric) {
          pg = "-3m";
        } else {
          if (N(2) == 3) pg = "32";
          if (N(-2) == 3) pg = "3m";
        }
        laue = "-3m";
      } else if (centric) {
        // The reduced list keeps one of each inversion pair: a two-fold or
        // the mirror perpendicular to it name the same axis.
        const axis_found a = find_axis(g, 0, 25, 36, ref_2amb);
        if (a != axis_found::none) pg = laue = a == axis_found::match ? "-31m" : "-3m";
      } else {
        if (N(2) == 3) {
          const axis_found a = find_axis(g, 2, 25, 36, ref_2amb);
          if (a == axis_found::match) {
            pg = "312";
            laue = "-31m";
          } else if (a == axis_found::other) {
            pg = "32";
            laue = "-3m";
          }
        }
        if (N(-2) == 3) {
          const axis_found a = find_axis(g, -2, 25, 36, ref_2amb);
          if (a == axis_found::match) {
            pg = "31m";
            laue = "-31m";
          } else if (a == axis_found::other) {
            pg = "3m";
            laue = "-3m";
          }
        }
      }
    }
  } else if (N(4) + N(-4) == 2) {  // tetragonal
    if (T == 4) {
      if (centric) {
        pg = "4/m";
      } else {
        if (N(4) == 2) pg = "4";
        if (N(-4) == 2) pg = "-4";
      }
      laue = "4/m";
    } else if (T == 8) {
      if (centric) {
        pg = "4/mmm";
      } else {
        if (N(-4) == 2) {
          const axis_found a = find_axis(g, -2, 1, 24, ref_2x);
          if (a != axis_found::none) pg = a == axis_found::match ? "-4m2" : "-42m";
        }
        if (N(4) == 2) {
          if (N(2) == 5) pg = "422";
          if (N(-2) == 4) pg = "4mm";
        }
      }
      laue = "4/mmm";
    }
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
    if (centric) {
      pg = "2/m";
    } else {
      if (N(2) == 1) pg = "2";
      if (N(-2) == 1) pg = "m";
    }
    laue = "2/m";
  } else if (T == 1) {  // triclinic
    pg = centric ? "-1" : "1";
    laue = "-1";
  }
}

void get_laue_str(int ilaue, std::string& str_laue) {
  init_err_symm();
  if (ilaue < 1 || ilaue > laue_class_table.size()) {
    set_err_symm(" Laue Number Incorrect");
    return;
  }
  str_laue = laue_class_table(ilaue);
}

void get_pointgroup_str(int ipg, std::string& str_pg) {
  init_err_symm();
  if (ipg < 1 || ipg > point_group_table.size()) {
    set_err_symm(" Point Group Number Incorrect");
    return;
  }
  str_pg = point_group_table(ipg);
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
