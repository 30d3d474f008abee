// Reference rotations of the holohedries m-3m (1..24, the first 24 operators
// of Pm-3m in the International Tables order) and 6/mmm (25..36, the first 12
// of P6/mmm), with the symmetry-element labels, Kovalev symbols and magnetic
// texts of their proper and improper forms; the search of a rotation among them.
#include <string>

#include "crystlib/otl_symmetry.h"

namespace crystlib::crystallographic_symmetry {

const fvec<mat3i, 36> Ref_Rotations = {
    mat3i::from_rows({1, 0, 0, 0, 1, 0, 0, 0, 1}),  //  1 x,y,z
    mat3i::from_rows({-1, 0, 0, 0, -1, 0, 0, 0, 1}),  //  2 -x,-y,z
    mat3i::from_rows({-1, 0, 0, 0, 1, 0, 0, 0, -1}),  //  3 -x,y,-z
    mat3i::from_rows({1, 0, 0, 0, -1, 0, 0, 0, -1}),  //  4 x,-y,-z
    mat3i::from_rows({0, 0, 1, 1, 0, 0, 0, 1, 0}),  //  5 z,x,y
    mat3i::from_rows({0, 0, 1, -1, 0, 0, 0, -1, 0}),  //  6 z,-x,-y
    mat3i::from_rows({0, 0, -1, -1, 0, 0, 0, 1, 0}),  //  7 -z,-x,y
    mat3i::from_rows({0, 0, -1, 1, 0, 0, 0, -1, 0}),  //  8 -z,x,-y
    mat3i::from_rows({0, 1, 0, 0, 0, 1, 1, 0, 0}),  //  9 y,z,x
    mat3i::from_rows({0, -1, 0, 0, 0, 1, -1, 0, 0}),  // 10 -y,z,-x
    mat3i::from_rows({0, 1, 0, 0, 0, -1, -1, 0, 0}),  // 11 y,-z,-x
    mat3i::from_rows({0, -1, 0, 0, 0, -1, 1, 0, 0}),  // 12 -y,-z,x
    mat3i::from_rows({0, 1, 0, 1, 0, 0, 0, 0, -1}),  // 13 y,x,-z
    mat3i::from_rows({0, -1, 0, -1, 0, 0, 0, 0, -1}),  // 14 -y,-x,-z
    mat3i::from_rows({0, 1, 0, -1, 0, 0, 0, 0, 1}),  // 15 y,-x,z
    mat3i::from_rows({0, -1, 0, 1, 0, 0, 0, 0, 1}),  // 16 -y,x,z
    mat3i::from_rows({1, 0, 0, 0, 0, 1, 0, -1, 0}),  // 17 x,z,-y
    mat3i::from_rows({-1, 0, 0, 0, 0, 1, 0, 1, 0}),  // 18 -x,z,y
    mat3i::from_rows({-1, 0, 0, 0, 0, -1, 0, -1, 0}),  // 19 -x,-z,-y
    mat3i::from_rows({1, 0, 0, 0, 0, -1, 0, 1, 0}),  // 20 x,-z,y
    mat3i::from_rows({0, 0, 1, 0, 1, 0, -1, 0, 0}),  // 21 z,y,-x
    mat3i::from_rows({0, 0, 1, 0, -1, 0, 1, 0, 0}),  // 22 z,-y,x
    mat3i::from_rows({0, 0, -1, 0, 1, 0, 1, 0, 0}),  // 23 -z,y,x
    mat3i::from_rows({0, 0, -1, 0, -1, 0, -1, 0, 0}),  // 24 -z,-y,-x
    mat3i::from_rows({1, 0, 0, 0, 1, 0, 0, 0, 1}),  // 25 x,y,z
    mat3i::from_rows({0, -1, 0, 1, -1, 0, 0, 0, 1}),  // 26 -y,x-y,z
    mat3i::from_rows({-1, 1, 0, -1, 0, 0, 0, 0, 1}),  // 27 -x+y,-x,z
    mat3i::from_rows({-1, 0, 0, 0, -1, 0, 0, 0, 1}),  // 28 -x,-y,z
    mat3i::from_rows({0, 1, 0, -1, 1, 0, 0, 0, 1}),  // 29 y,-x+y,z
    mat3i::from_rows({1, -1, 0, 1, 0, 0, 0, 0, 1}),  // 30 x-y,x,z
    mat3i::from_rows({0, 1, 0, 1, 0, 0, 0, 0, -1}),  // 31 y,x,-z
    mat3i::from_rows({1, -1, 0, 0, -1, 0, 0, 0, -1}),  // 32 x-y,-y,-z
    mat3i::from_rows({-1, 0, 0, -1, 1, 0, 0, 0, -1}),  // 33 -x,-x+y,-z
    mat3i::from_rows({0, -1, 0, -1, 0, 0, 0, 0, -1}),  // 34 -y,-x,-z
    mat3i::from_rows({-1, 1, 0, 0, 1, 0, 0, 0, -1}),  // 35 -x+y,y,-z
    mat3i::from_rows({1, 0, 0, 1, -1, 0, 0, 0, -1}),  // 36 x,x-y,-z
};

// Element labels by element index: symbol in three characters, a blank and the
// location of the axis or plane.
const fvec<std::string_view, 48> Elem_Labels_Cub = {
    "  1",  //  1 x,y,z
    "  2 ( 0, 0, z)",  //  2 -x,-y,z
    "  2 ( 0, y, 0)",  //  3 -x,y,-z
    "  2 ( x, 0, 0)",  //  4 x,-y,-z
    " 3+ ( x, x, x)",  //  5 z,x,y
    " 3+ (-x, x,-x)",  //  6 z,-x,-y
    " 3+ ( x,-x,-x)",  //  7 -z,-x,y
    " 3+ (-x,-x, x)",  //  8 -z,x,-y
    " 3- ( x, x, x)",  //  9 y,z,x
    " 3- ( x,-x,-x)",  // 10 -y,z,-x
    " 3- (-x,-x, x)",  // 11 y,-z,-x
    " 3- (-x, x,-x)",  // 12 -y,-z,x
    "  2 ( x, x, 0)",  // 13 y,x,-z
    "  2 ( x,-x, 0)",  // 14 -y,-x,-z
    " 4- ( 0, 0, z)",  // 15 y,-x,z
    " 4+ ( 0, 0, z)",  // 16 -y,x,z
    " 4- ( x, 0, 0)",  // 17 x,z,-y
    "  2 ( 0, y, y)",  // 18 -x,z,y
    "  2 ( 0, y,-y)",  // 19 -x,-z,-y
    " 4+ ( x, 0, 0)",  // 20 x,-z,y
    " 4+ ( 0, y, 0)",  // 21 z,y,-x
    "  2 ( x, 0, x)",  // 22 z,-y,x
    " 4- ( 0, y, 0)",  // 23 -z,y,x
    "  2 (-x, 0, x)",  // 24 -z,-y,-x
    " -1",  // 25 -x,-y,-z
    "  m ( x, y, 0)",  // 26 x,y,-z
    "  m ( x, 0, z)",  // 27 x,-y,z
    "  m ( 0, y, z)",  // 28 -x,y,z
    "-3+ ( x, x, x)",  // 29 -z,-x,-y
    "-3+ (-x, x,-x)",  // 30 -z,x,y
    "-3+ ( x,-x,-x)",  // 31 z,x,-y
    "-3+ (-x,-x, x)",  // 32 z,-x,y
    "-3- ( x, x, x)",  // 33 -y,-z,-x
    "-3- ( x,-x,-x)",  // 34 y,-z,x
    "-3- (-x,-x, x)",  // 35 -y,z,x
    "-3- (-x, x,-x)",  // 36 y,z,-x
    "  m ( x,-x, z)",  // 37 -y,-x,z
    "  m ( x, x, z)",  // 38 y,x,z
    "-4- ( 0, 0, z)",  // 39 -y,x,-z
    "-4+ ( 0, 0, z)",  // 40 y,-x,-z
    "-4- ( x, 0, 0)",  // 41 -x,-z,y
    "  m ( x, y,-y)",  // 42 x,-z,-y
    "  m ( x, y, y)",  // 43 x,z,y
    "-4+ ( x, 0, 0)",  // 44 -x,z,-y
    "-4+ ( 0, y, 0)",  // 45 -z,-y,x
    "  m (-x, y, x)",  // 46 -z,y,-x
    "-4- ( 0, y, 0)",  // 47 z,-y,-x
    "  m ( x, y, x)",  // 48 z,y,x
};

const fvec<std::string_view, 24> Elem_Labels_Hex = {
    "  1",  //  1 x,y,z
    " 3+ ( 0, 0, z)",  //  2 -y,x-y,z
    " 3- ( 0, 0, z)",  //  3 -x+y,-x,z
    "  2 ( 0, 0, z)",  //  4 -x,-y,z
    " 6- ( 0, 0, z)",  //  5 y,-x+y,z
    " 6+ ( 0, 0, z)",  //  6 x-y,x,z
    "  2 ( x, x, 0)",  //  7 y,x,-z
    "  2 ( x, 0, 0)",  //  8 x-y,-y,-z
    "  2 ( 0, y, 0)",  //  9 -x,-x+y,-z
    "  2 ( x,-x, 0)",  // 10 -y,-x,-z
    "  2 ( x,2x, 0)",  // 11 -x+y,y,-z
    "  2 (2x, x, 0)",  // 12 x,x-y,-z
    " -1",  // 13 -x,-y,-z
    "-3+ ( 0, 0, z)",  // 14 y,-x+y,-z
    "-3- ( 0, 0, z)",  // 15 x-y,x,-z
    "  m ( x, y, 0)",  // 16 x,y,-z
    "-6- ( 0, 0, z)",  // 17 -y,x-y,-z
    "-6+ ( 0, 0, z)",  // 18 -x+y,-x,-z
    "  m ( x,-x, z)",  // 19 -y,-x,z
    "  m ( x,2x, z)",  // 20 -x+y,y,z
    "  m (2x, x, z)",  // 21 x,x-y,z
    "  m ( x, x, z)",  // 22 y,x,z
    "  m ( x, 0, z)",  // 23 x-y,-y,z
    "  m ( 0, y, z)",  // 24 -x,-x+y,z
};

const fvec<std::string_view, 48> Kovalev_Cub = {
    " h1",  //  1 x,y,z
    " h4",  //  2 -x,-y,z
    " h3",  //  3 -x,y,-z
    " h2",  //  4 x,-y,-z
    " h9",  //  5 z,x,y
    "h10",  //  6 z,-x,-y
    "h12",  //  7 -z,-x,y
    "h11",  //  8 -z,x,-y
    " h5",  //  9 y,z,x
    " h7",  // 10 -y,z,-x
    " h6",  // 11 y,-z,-x
    " h8",  // 12 -y,-z,x
    "h16",  // 13 y,x,-z
    "h13",  // 14 -y,-x,-z
    "h15",  // 15 y,-x,z
    "h14",  // 16 -y,x,z
    "h20",  // 17 x,z,-y
    "h18",  // 18 -x,z,y
    "h17",  // 19 -x,-z,-y
    "h19",  // 20 x,-z,y
    "h24",  // 21 z,y,-x
    "h23",  // 22 z,-y,x
    "h22",  // 23 -z,y,x
    "h21",  // 24 -z,-y,-x
    "h25",  // 25 -x,-y,-z
    "h28",  // 26 x,y,-z
    "h27",  // 27 x,-y,z
    "h26",  // 28 -x,y,z
    "h33",  // 29 -z,-x,-y
    "h34",  // 30 -z,x,y
    "h36",  // 31 z,x,-y
    "h35",  // 32 z,-x,y
    "h29",  // 33 -y,-z,-x
    "h31",  // 34 y,-z,x
    "h30",  // 35 -y,z,x
    "h32",  // 36 y,z,-x
    "h40",  // 37 -y,-x,z
    "h37",  // 38 y,x,z
    "h39",  // 39 -y,x,-z
    "h38",  // 40 y,-x,-z
    "h44",  // 41 -x,-z,y
    "h42",  // 42 x,-z,-y
    "h41",  // 43 x,z,y
    "h43",  // 44 -x,z,-y
    "h48",  // 45 -z,-y,x
    "h47",  // 46 -z,y,-x
    "h46",  // 47 z,-y,-x
    "h45",  // 48 z,y,x
};

const fvec<std::string_view, 24> Kovalev_Hex = {
    " h1",  //  1 x,y,z
    " h3",  //  2 -y,x-y,z
    " h5",  //  3 -x+y,-x,z
    " h4",  //  4 -x,-y,z
    " h6",  //  5 y,-x+y,z
    " h2",  //  6 x-y,x,z
    "h11",  //  7 y,x,-z
    " h9",  //  8 x-y,-y,-z
    " h7",  //  9 -x,-x+y,-z
    " h8",  // 10 -y,-x,-z
    "h12",  // 11 -x+y,y,-z
    "h10",  // 12 x,x-y,-z
    "h13",  // 13 -x,-y,-z
    "h15",  // 14 y,-x+y,-z
    "h17",  // 15 x-y,x,-z
    "h16",  // 16 x,y,-z
    "h18",  // 17 -y,x-y,-z
    "h14",  // 18 -x+y,-x,-z
    "h23",  // 19 -y,-x,z
    "h21",  // 20 -x+y,y,z
    "h19",  // 21 x,x-y,z
    "h20",  // 22 y,x,z
    "h24",  // 23 x-y,-y,z
    "h22",  // 24 -x,-x+y,z
};

// Rotations acting on a magnetic moment: 1..48 by cubic element index, 49..72
// by hexagonal element index plus 48.
const fvec<std::string_view, 72> Mag_Rot_Texts = {
    "( Mx, My, Mz)",  //  1 x,y,z
    "(-Mx,-My, Mz)",  //  2 -x,-y,z
    "(-Mx, My,-Mz)",  //  3 -x,y,-z
    "( Mx,-My,-Mz)",  //  4 x,-y,-z
    "( Mz, Mx, My)",  //  5 z,x,y
    "( Mz,-Mx,-My)",  //  6 z,-x,-y
    "(-Mz,-Mx, My)",  //  7 -z,-x,y
    "(-Mz, Mx,-My)",  //  8 -z,x,-y
    "( My, Mz, Mx)",  //  9 y,z,x
    "(-My, Mz,-Mx)",  // 10 -y,z,-x
    "( My,-Mz,-Mx)",  // 11 y,-z,-x
    "(-My,-Mz, Mx)",  // 12 -y,-z,x
    "( My, Mx,-Mz)",  // 13 y,x,-z
    "(-My,-Mx,-Mz)",  // 14 -y,-x,-z
    "( My,-Mx, Mz)",  // 15 y,-x,z
    "(-My, Mx, Mz)",  // 16 -y,x,z
    "( Mx, Mz,-My)",  // 17 x,z,-y
    "(-Mx, Mz, My)",  // 18 -x,z,y
    "(-Mx,-Mz,-My)",  // 19 -x,-z,-y
    "( Mx,-Mz, My)",  // 20 x,-z,y
    "( Mz, My,-Mx)",  // 21 z,y,-x
    "( Mz,-My, Mx)",  // 22 z,-y,x
    "(-Mz, My, Mx)",  // 23 -z,y,x
    "(-Mz,-My,-Mx)",  // 24 -z,-y,-x
    "(-Mx,-My,-Mz)",  // 25 -x,-y,-z
    "( Mx, My,-Mz)",  // 26 x,y,-z
    "( Mx,-My, Mz)",  // 27 x,-y,z
    "(-Mx, My, Mz)",  // 28 -x,y,z
    "(-Mz,-Mx,-My)",  // 29 -z,-x,-y
    "(-Mz, Mx, My)",  // 30 -z,x,y
    "( Mz, Mx,-My)",  // 31 z,x,-y
    "( Mz,-Mx, My)",  // 32 z,-x,y
    "(-My,-Mz,-Mx)",  // 33 -y,-z,-x
    "( My,-Mz, Mx)",  // 34 y,-z,x
    "(-My, Mz, Mx)",  // 35 -y,z,x
    "( My, Mz,-Mx)",  // 36 y,z,-x
    "(-My,-Mx, Mz)",  // 37 -y,-x,z
    "( My, Mx, Mz)",  // 38 y,x,z
    "(-My, Mx,-Mz)",  // 39 -y,x,-z
    "( My,-Mx,-Mz)",  // 40 y,-x,-z
    "(-Mx,-Mz, My)",  // 41 -x,-z,y
    "( Mx,-Mz,-My)",  // 42 x,-z,-y
    "( Mx, Mz, My)",  // 43 x,z,y
    "(-Mx, Mz,-My)",  // 44 -x,z,-y
    "(-Mz,-My, Mx)",  // 45 -z,-y,x
    "(-Mz, My,-Mx)",  // 46 -z,y,-x
    "( Mz,-My,-Mx)",  // 47 z,-y,-x
    "( Mz, My, Mx)",  // 48 z,y,x
    "( Mx   ,    My, Mz)",  // 49 x,y,z
    "(   -My, Mx-My, Mz)",  // 50 -y,x-y,z
    "(-Mx+My,-Mx   , Mz)",  // 51 -x+y,-x,z
    "(-Mx   ,   -My, Mz)",  // 52 -x,-y,z
    "(    My,-Mx+My, Mz)",  // 53 y,-x+y,z
    "( Mx-My, Mx   , Mz)",  // 54 x-y,x,z
    "(    My, Mx   ,-Mz)",  // 55 y,x,-z
    "( Mx-My,   -My,-Mz)",  // 56 x-y,-y,-z
    "(-Mx   ,-Mx+My,-Mz)",  // 57 -x,-x+y,-z
    "(   -My,-Mx   ,-Mz)",  // 58 -y,-x,-z
    "(-Mx+My,    My,-Mz)",  // 59 -x+y,y,-z
    "( Mx   , Mx-My,-Mz)",  // 60 x,x-y,-z
    "(-Mx   ,   -My,-Mz)",  // 61 -x,-y,-z
    "(    My,-Mx+My,-Mz)",  // 62 y,-x+y,-z
    "( Mx-My, Mx   ,-Mz)",  // 63 x-y,x,-z
    "( Mx   ,    My,-Mz)",  // 64 x,y,-z
    "(   -My, Mx-My,-Mz)",  // 65 -y,x-y,-z
    "(-Mx+My,-Mx   ,-Mz)",  // 66 -x+y,-x,-z
    "(   -My,-Mx   , Mz)",  // 67 -y,-x,z
    "(-Mx+My,    My, Mz)",  // 68 -x+y,y,z
    "( Mx   , Mx-My, Mz)",  // 69 x,x-y,z
    "(    My, Mx   , Mz)",  // 70 y,x,z
    "( Mx-My,   -My, Mz)",  // 71 x-y,-y,z
    "(-Mx   ,-Mx+My, Mz)",  // 72 -x,-x+y,z
};

int elem_index_cub(int isl) { return isl > 0 ? isl : (isl < 0 ? 24 - isl : 0); }

int elem_index_hex(int isl) {
  if (isl >= 25) return isl - 24;
  if (isl <= -25) return 12 + (-isl - 24);
  return 0;
}

int mag_rot_entry(int isl) {
  const int m = isl < 0 ? -isl : isl;
  if (m >= 1 && m <= 24) return elem_index_cub(isl);
  if (m >= 25 && m <= 36) return 48 + elem_index_hex(isl);
  return 0;
}

int searchop(const mat3i& sym, int istart, int ifin) {
  init_err_symm();
  const int lo = istart < 1 ? 1 : istart;
  const int hi = ifin > 36 ? 36 : ifin;
  for (int m = lo; m <= hi; ++m)
    if (Ref_Rotations(m) == sym) return m;
  const mat3i neg = -sym;
  for (int m = lo; m <= hi; ++m)
    if (Ref_Rotations(m) == neg) return -m;
  std::string mess = " Try to re-write your S.O. using a rotational part";
  if (istart == 1 && ifin == 24)
    mess += " identical to a S.O. of the space group P m -3 m";
  else if (istart == 25 && ifin == 36)
    mess += " identical to a S.O. of the space group P 6/m m m";
  else
    mess += " identical to a S.O. of the space group P m -3 m or P 6/m m m";
  set_err_symm(mess);
  return 0;
}

void searchop(const mat3i& sym, int istart, int ifin, int& isl) { isl = searchop(sym, istart, ifin); }

namespace {
// Label of the element index of a search result; blank when the rotation was
// not found (the module error then tells why).
std::string_view element_label(const mat3i& sym, std::string_view* kov) {
  if (!Hexa) {
    const int k = elem_index_cub(searchop(sym, 1, 24));
    if (k < 1) return {};
    if (kov) *kov = Kovalev_Cub(k);
    return Elem_Labels_Cub(k);
  }
  const int k = elem_index_hex(searchop(sym, 25, 36));
  if (k < 1) return {};
  if (kov) *kov = Kovalev_Hex(k);
  return Elem_Labels_Hex(k);
}
}  // namespace

void get_symel(const mat3i& sym, std::string& symel) { symel = std::string(element_label(sym, nullptr)); }

void get_symkov(const mat3i& sym, std::string& symkov) {
  std::string_view kov;
  const std::string_view lab = element_label(sym, &kov);
  if (lab.empty()) {
    symkov.clear();
    return;
  }
  symkov = pad(lab, 14) + " -> " + std::string(kov);
}

}  // namespace crystlib::crystallographic_symmetry
