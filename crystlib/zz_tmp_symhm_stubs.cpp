// TEMPORARY stand-ins until check_symbol_hm lands on main.
#include "crystlib/zz_tmp_symhm_stubs.h"
#include <string>
#include "crystlib/otl_symmetry.h"
namespace crystlib::crystallographic_symmetry {
namespace {
// A character counts as a plane only in upper case, so "m" is not one here.
bool is_plane(char c) { return std::string_view("ABCDMN").find(c) != std::string_view::npos; }
bool is_axis(char c) { return c >= '1' && c <= '6'; }
}
// The rules run in order and the first one broken sets the error and returns, so later loops see a
// table that passed the earlier ones.
void check_symbol_hm(const hm_dir_table& d) {
  init_err_symm();
  const std::string_view allowed = "123456ABCDMNP/- ";
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 4; ++j) {
      char c = d(i, j);
      if (allowed.find(c) == std::string_view::npos) { set_err_symm(std::string(" The symbol: ") + c + " is not allowed"); return; }
      // Only the first position refuses a 5; in "65" it stands second and passes.
      if (c == '5' && j == 1) { set_err_symm(" The fivefold axis is not allowed"); return; }
    }
  // Stopping at column 3 keeps d(i, j + 1) inside the four columns.
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      char c = d(i, j);
      // Blanks are skipped because padding would otherwise count as a repeated symbol.
      if (c == ' ') continue;
      for (int k = j + 1; k <= 4; ++k)
        if (d(i, k) == c) { set_err_symm(std::string(" The symbol: ") + c + " has been repeated within the same symmetry direction"); return; }
      // "2M" is refused, while "2/M" passes because the slash separates them.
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
    // Digits compare as characters: "63" passes, "36" is refused.
    if (n > 1 && d(i, 1) < d(i, 2)) { set_err_symm(std::string(" Screw axis: ") + d(i, 1) + " " + d(i, 2) + " not allowed"); return; }
  }
}
}
