// TEMPORARY stand-ins until check_symbol_hm and latsym land on main.
#include "crystlib/zz_tmp_symhm_stubs.h"
#include <string>
#include "crystlib/otl_symmetry.h"
namespace crystlib::crystallographic_symmetry {
namespace {
bool is_plane(char c) { return std::string_view("ABCDMN").find(c) != std::string_view::npos; }
bool is_axis(char c) { return c >= '1' && c <= '6'; }
}
void check_symbol_hm(const hm_dir_table& d) {
  init_err_symm();
  const std::string_view allowed = "123456ABCDMNP/- ";
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 4; ++j) {
      char c = d(i, j);
      if (allowed.find(c) == std::string_view::npos) { set_err_symm(std::string(" The symbol: ") + c + " is not allowed"); return; }
      if (c == '5' && j == 1) { set_err_symm(" The fivefold axis is not allowed"); return; }
    }
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      char c = d(i, j);
      if (c == ' ') continue;
      for (int k = j + 1; k <= 4; ++k)
        if (d(i, k) == c) { set_err_symm(std::string(" The symbol: ") + c + " has been repeated within the same symmetry direction"); return; }
      if (is_axis(c) && is_plane(d(i, j + 1))) { set_err_symm(" A rotation axis cannot be immediately followed by a plane\r within the same symmetry direction"); return; }
      if (is_plane(c) && is_axis(d(i, j + 1))) { set_err_symm(" A mirror plane cannot be immediately followed by a rotation axis\r within the same symmetry direction"); return; }
    }
  for (int i = 1; i <= 3; ++i) {
    int n = 0;
    for (int j = 1; j <= 4; ++j) n += is_plane(d(i, j));
    if (n > 1) { set_err_symm(" There is more than one plane within the same symmetry direction"); return; }
  }
  for (int i = 1; i <= 3; ++i) {
    int n = 0;
    for (int j = 1; j <= 4; ++j) n += is_axis(d(i, j));
    if (n > 1 && d(i, 1) < d(i, 2)) { set_err_symm(std::string(" Screw axis: ") + d(i, 1) + " " + d(i, 2) + " not allowed"); return; }
  }
}
void latsym(std::string_view symb) {
  init_err_symm();
  char c = symb.empty() ? ' ' : symb[0];
  Nlat = 1; Ltr = {};
  const float h = 0.5f, t1 = 1.0f / 3.0f, t2 = 2.0f / 3.0f;
  auto put = [](int k, float a, float b, float c) { Ltr(1, k) = a; Ltr(2, k) = b; Ltr(3, k) = c; };
  Lat_type = std::string(1, c);
  switch (c) {
    case 'P': Inlat = 1; break;
    case 'A': Inlat = 2; Nlat = 2; put(2, 0, h, h); break;
    case 'B': Inlat = 3; Nlat = 2; put(2, h, 0, h); break;
    case 'C': Inlat = 4; Nlat = 2; put(2, h, h, 0); break;
    case 'I': Inlat = 5; Nlat = 2; put(2, h, h, h); break;
    case 'R': Inlat = 6; Nlat = 3; put(2, t2, t1, t1); put(3, t1, t2, t2); break;
    case 'F': Inlat = 7; Nlat = 4; put(2, h, h, 0); put(3, h, 0, h); put(4, 0, h, h); break;
    default: set_err_symm(std::string("Wrong Lattice Symbol ") + c);
  }
}
}
