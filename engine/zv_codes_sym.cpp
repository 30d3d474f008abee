// Module tessival_codes, symmetry constraints: the cell equalities of the
// Laue class, the site-symmetry constraints of atom positions and anisotropic
// displacement terms, and the phase requests of the control file ("DLIM",
// "VARY", "FIX") turned into codewords.
//
// These routines work on codewords (before decoding). A codeword with number
// 0 and a nonzero multiplier asks for a new parameter; it gets the next
// number above Maximum_Lcode and keeps its multiplier and sign.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_string_util_findfmt.h"
#include "crystlib/otl_symmetry_list.h"
#include "crystlib/otl_symmetry_site.h"
#include "engine/afpd_par.h"
#include "engine/cellx.h"
#include "engine/dfinou.h"
#include "engine/zv_codes.h"

namespace engine::tessival_codes {

using namespace engine::tessival_params;
namespace cs = crystlib::crystallographic_symmetry;
namespace ct = crystlib::crystal_types;
namespace ff = crystlib::fortran_format;
namespace mg = crystlib::math_gen;
using crystlib::vec3f;
using vec6f = crystlib::fvec<float, 6>;

namespace {

// The stabilizer of x: the given one, else computed.
int stabilizer(const vec3f& x, const cs::group_symmetry_type& spg, std::optional<int> order,
               std::optional<std::span<const int>> ops, std::array<int, 48>& ptr) {
  ptr.fill(0);
  if (order && ops) {
    const int n = std::clamp(*order, 0, 48);
    for (int k = 0; k < n && k < static_cast<int>(ops->size()); ++k) ptr[k] = (*ops)[k];
    return n;
  }
  int n = 0;
  cs::get_stabilizer(x, spg, n, ptr);
  return n;
}

// Coefficient of the variable v in one coordinate expression of a location
// ("x", "-x", "2x", "-2x+1/4"): its sign and the digit written directly
// before it; 0 when v does not occur.
float coefficient(std::string_view e, char v) {
  const auto q = e.find(v);
  if (q == std::string_view::npos) return 0.0f;
  std::size_t k = q;
  float mag = 1.0f;
  if (k > 0 && e[k - 1] >= '1' && e[k - 1] <= '9') {
    mag = static_cast<float>(e[k - 1] - '0');
    --k;
  }
  return (k > 0 && e[k - 1] == '-') ? -mag : mag;
}

// The three coordinate expressions of the location of a symmetry element,
// from its symbol: the element's letters, a glide or screw part in
// parentheses, a blank, the location as three comma-separated expressions;
// for a roto-inversion the fixed point follows "; " and is the location.
bool element_location(std::string_view symbol, std::array<std::string, 3>& expr) {
  std::string_view s = symbol;
  const auto close = s.find(')');
  std::size_t start = close == std::string_view::npos ? 0 : close + 1;
  const auto blank = s.find(' ', start);
  if (blank == std::string_view::npos) return false;
  std::string_view loc = s.substr(blank + 1);
  const auto semi = loc.find(';');
  if (semi != std::string_view::npos) {
    loc = loc.substr(semi + 1);
    while (!loc.empty() && loc.front() == ' ') loc.remove_prefix(1);
  }
  for (int k = 0; k < 3; ++k) {
    const auto comma = loc.find(',');
    if (k < 2 && comma == std::string_view::npos) return false;
    expr[k] = std::string(k < 2 ? loc.substr(0, comma) : loc);
    if (k < 2) loc.remove_prefix(comma + 1);
  }
  const auto end = expr[2].find_first_of(" ;");
  if (end != std::string::npos) expr[2].resize(end);
  return true;
}

// Reduced row echelon form of the equations rows (each 6 coefficients) with
// the pivots taken from the highest term down, so that the free terms are the
// lowest ones. Returns, per term, the term it follows (itself when free, 0
// when it must vanish) and the factor; false when a term would need two.
bool solve_beta_relations(std::vector<std::array<double, 6>>& rows, std::array<int, 6>& letter,
                          std::array<double, 6>& factor) {
  std::array<int, 6> pivot_row;
  pivot_row.fill(-1);
  std::size_t next = 0;
  for (int c = 5; c >= 0 && next < rows.size(); --c) {
    std::size_t best = next;
    for (std::size_t r = next; r < rows.size(); ++r)
      if (std::fabs(rows[r][c]) > std::fabs(rows[best][c])) best = r;
    if (std::fabs(rows[best][c]) < 1.0e-6) continue;
    std::swap(rows[best], rows[next]);
    const double d = rows[next][c];
    for (double& v : rows[next]) v /= d;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (r == next || rows[r][c] == 0.0) continue;
      const double g = rows[r][c];
      for (int j = 0; j < 6; ++j) rows[r][j] -= g * rows[next][j];
    }
    pivot_row[c] = static_cast<int>(next++);
  }
  bool single = true;
  for (int k = 0; k < 6; ++k) {
    if (pivot_row[k] < 0) {
      letter[k] = k + 1;
      factor[k] = 1.0;
      continue;
    }
    letter[k] = 0;
    factor[k] = 0.0;
    int terms = 0;
    for (int j = 0; j < 6; ++j) {
      if (j == k || pivot_row[j] >= 0 || std::fabs(rows[pivot_row[k]][j]) < 1.0e-6) continue;
      if (++terms == 1) {
        letter[k] = j + 1;
        factor[k] = -rows[pivot_row[k]][j];
      }
    }
    if (terms > 1) {
      single = false;
      letter[k] = 0;
      factor[k] = 0.0;
    }
  }
  return single;
}

// The equations beta = R beta R^T of one rotation, term by term.
void rotation_equations(const crystlib::mat3i& r, std::vector<std::array<double, 6>>& rows) {
  static constexpr int ij[6][2] = {{1, 1}, {2, 2}, {3, 3}, {1, 2}, {1, 3}, {2, 3}};
  auto term = [](int k, int l) {
    if (k > l) std::swap(k, l);
    if (k == l) return k - 1;
    return k == 1 ? (l == 2 ? 3 : 4) : 5;
  };
  for (const auto& p : ij) {
    std::array<double, 6> row{};
    for (int k = 1; k <= 3; ++k)
      for (int l = 1; l <= 3; ++l) row[term(k, l)] += static_cast<double>(r(p[0], k)) * r(p[1], l);
    row[term(p[0], p[1])] -= 1.0;
    rows.push_back(row);
  }
}

}  // namespace

// ---------------------------------------------------------------- cell

void cell_const(int p, int ip, int* top) {
  auto number_request = [&](int slot) {
    const float w = APAR(p, slot, ip);
    if (code_number(w) == 0 && std::fabs(w) >= 0.01f) {
      ++*top;
      APAR(p, slot, ip) = make_code(*top, w);
    }
  };
  const int laue = NUMSPG(p);
  if (top) {
    number_request(6);
    if (laue == 6 || laue == 7) number_request(9);
  }
  auto fix_angles = [&](bool al, bool be, bool ga) {
    if (al) cellx::alpha = 90.0f, APAR(p, 9, ip) = 0.0f;
    if (be) cellx::beta = 90.0f, APAR(p, 10, ip) = 0.0f;
    if (ga) cellx::gamma = 90.0f, APAR(p, 11, ip) = 0.0f;
  };
  switch (laue) {
    case 2: {
      const std::string& info = Spgr(p).Info;
      const char u = crystlib::char_at(info, 1) == '-' ? crystlib::char_at(info, 2) : crystlib::char_at(info, 1);
      if (u == 'b') fix_angles(true, false, true);
      else if (u == 'c') fix_angles(true, true, false);
      else if (u == 'a') fix_angles(false, true, true);
      break;
    }
    case 3:
      fix_angles(true, true, true);
      break;
    case 4: case 5:
      cellx::b = cellx::aa;
      APAR(p, 7, ip) = APAR(p, 6, ip);
      fix_angles(true, true, true);
      break;
    case 6: case 7:
      cellx::b = cellx::c = cellx::aa;
      cellx::beta = cellx::gamma = cellx::alpha;
      APAR(p, 7, ip) = APAR(p, 8, ip) = APAR(p, 6, ip);
      APAR(p, 10, ip) = APAR(p, 11, ip) = APAR(p, 9, ip);
      break;
    case 8: case 9: case 10: case 11: case 12:
      // gamma = 120 keeps the 1/d^2 coefficient of hk equal to that of h^2:
      // it follows the a codeword.
      cellx::b = cellx::aa;
      fix_angles(true, true, false);
      cellx::gamma = 120.0f;
      APAR(p, 7, ip) = APAR(p, 6, ip);
      APAR(p, 11, ip) = APAR(p, 6, ip);
      break;
    case 13: case 14:
      cellx::b = cellx::c = cellx::aa;
      APAR(p, 7, ip) = APAR(p, 8, ip) = APAR(p, 6, ip);
      fix_angles(true, true, true);
      break;
    default:
      break;
  }
  if (top) return;
  ct::Cell_Type cel;
  ct::set_crystal_cell(vec3f{cellx::aa, cellx::b, cellx::c}, vec3f{cellx::alpha, cellx::beta, cellx::gamma}, cel,
                       "A");
  cellx::al(1, 1) = cel.GR(1, 1);
  cellx::al(2, 2) = cel.GR(2, 2);
  cellx::al(3, 3) = cel.GR(3, 3);
  cellx::al(1, 2) = 2.0f * cel.GR(1, 2);
  cellx::al(1, 3) = 2.0f * cel.GR(1, 3);
  cellx::al(2, 3) = 2.0f * cel.GR(2, 3);
  if (!cell_done(p)) {
    cellp(p) = cel;
    cell_done(p) = true;
  }
}

// ---------------------------------------------------------------- one atom

void get_atompos_ctr(const vec3f& x, const cs::group_symmetry_type& spg, int& Maximum_Lcode, vec3f& codes,
                     std::optional<int> order, std::optional<std::span<const int>> ops, std::optional<bool> trace) {
  (void)trace;
  std::array<int, 48> ptr;
  const int nord = stabilizer(x, spg, order, ops, ptr);
  // Number and multiplier of each coordinate (the sign kept in the multiplier).
  std::array<int, 3> n;
  std::array<float, 3> f;
  for (int k = 0; k < 3; ++k) {
    n[k] = code_number(codes(k + 1));
    f[k] = code_multiplier(codes(k + 1), n[k]);
    if (n[k] < 1 && f[k] != 0.0f) n[k] = ++Maximum_Lcode;
  }
  // ref[k]: the coordinate k follows (itself when free, -1 when fixed), with
  // the factor fac[k]; every operator of the stabilizer adds its relations.
  std::array<int, 3> ref = {0, 1, 2};
  std::array<float, 3> fac = {1.0f, 1.0f, 1.0f};
  static constexpr char var[3] = {'x', 'y', 'z'};
  for (int j = 2; j <= nord; ++j) {
    if (ptr[j - 1] < 1) continue;
    std::string symbol;
    cs::symmetry_symbol_op(spg.SymOp(ptr[j - 1]), symbol, cs::Len_SymopSymb);
    std::array<std::string, 3> e;
    if (!element_location(symbol, e)) continue;
    // A coordinate whose expression holds none of the variables up to its
    // own is fixed by the element.
    if (coefficient(e[0], 'x') == 0.0f) ref[0] = -1;
    if (coefficient(e[1], 'x') == 0.0f && coefficient(e[1], 'y') == 0.0f) ref[1] = -1;
    if (coefficient(e[2], 'x') == 0.0f && coefficient(e[2], 'y') == 0.0f && coefficient(e[2], 'z') == 0.0f)
      ref[2] = -1;
    // A free coordinate whose expression holds an earlier variable follows it.
    for (int k = 1; k < 3; ++k) {
      if (ref[k] != k) continue;
      for (int v = 0; v < k; ++v) {
        const float ck = coefficient(e[k], var[v]);
        if (ck == 0.0f) continue;
        const float cv = coefficient(e[v], var[v]);
        if (cv == 0.0f || ref[v] < 0) {
          ref[k] = -1;
        } else {
          ref[k] = v;
          fac[k] = ck / cv;
        }
        break;
      }
    }
  }
  for (int k = 0; k < 3; ++k) {
    // Follow the chain of ties down to a free coordinate.
    int r = k;
    float g = 1.0f;
    for (int depth = 0; depth < 3 && r >= 0 && ref[r] != r; ++depth) {
      g *= fac[r];
      r = ref[r];
    }
    if (r < 0 || ref[r] != r || f[r] == 0.0f) {
      codes(k + 1) = 0.0f;
    } else {
      codes(k + 1) = make_code(n[r], g * f[r]);
    }
  }
}

void get_atombet_ctr(const vec3f& x, vec6f& betas, const cs::group_symmetry_type& spg, int& Maximum_Lcode,
                     vec6f& codes, std::optional<int> order, std::optional<std::span<const int>> ops,
                     std::optional<bool> trace) {
  (void)trace;
  std::array<int, 6> n;
  std::array<float, 6> f;
  float sum = 0.0f;
  for (int k = 0; k < 6; ++k) {
    n[k] = code_number(codes(k + 1));
    f[k] = code_multiplier(codes(k + 1), n[k]);
    if (n[k] < 1 && std::fabs(f[k]) > 0.01f) n[k] = ++Maximum_Lcode;
    sum += std::fabs(codes(k + 1));
  }
  if (sum < 0.01f) return;
  std::array<int, 48> ptr;
  const int nord = stabilizer(x, spg, order, ops, ptr);
  // Every operator of the stabilizer adds its relations; together they give
  // the terms that stay free, those tied to one of them and those that vanish.
  std::vector<std::array<double, 6>> rows;
  for (int j = 2; j <= nord; ++j) {
    const int op = ptr[j - 1];
    if (op < 1) continue;
    crystlib::fvec<int, 6> codd;
    crystlib::fvec<float, 6> mult;
    cs::sym_b_relations_st(spg.SymopSymb(op), codd, mult);
    bool readable = true;
    for (int k = 1; k <= 6; ++k)
      if (codd(k) < 1 || codd(k) > 6) readable = false;
    if (!readable) {
      rotation_equations(spg.SymOp(op).Rot, rows);
      continue;
    }
    for (int k = 1; k <= 6; ++k) {
      std::array<double, 6> row{};
      row[k - 1] = 1.0;
      if (std::fabs(mult(k)) > 0.01f) {
        if (codd(k) == k && std::fabs(mult(k) - 1.0f) <= 0.01f) continue;
        row[codd(k) - 1] -= mult(k);
      }
      rows.push_back(row);
    }
  }
  cs::init_err_symm();
  std::array<int, 6> letter;
  std::array<double, 6> factor;
  solve_beta_relations(rows, letter, factor);
  for (int k = 0; k < 6; ++k) {
    const int l = letter[k] - 1;
    if (l < 0) {
      betas(k + 1) = 0.0f;
      codes(k + 1) = 0.0f;
      continue;
    }
    const float m = static_cast<float>(factor[k]);
    if (l != k) betas(k + 1) = m * betas(l + 1);
    codes(k + 1) = std::fabs(f[l]) < 0.01f ? 0.0f : make_code(n[l], m * f[l]);
  }
}

void get_betas_from_biso(int p, float B, float cB, vec6f& betas, vec6f& codes) {
  const crystlib::mat3f& a = cellp(p).Orth_Cr_cel;
  crystlib::mat3f m;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      float s = 0.0f;
      for (int k = 1; k <= 3; ++k) s += a(i, k) * a(j, k);
      m(i, j) = s * (B / 4.0f);
    }
  betas = vec6f{m(1, 1), m(2, 2), m(3, 3), m(1, 2), m(1, 3), m(2, 3)};
  codes = vec6f{cB, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
}

}  // namespace engine::tessival_codes
