// The reflections that the space-group symbol of a magnetic phase given by
// its operators removes although the operators allow them. Such a phase
// lists its reflections by the group of its symbol line, whose absences are
// those of the nuclear structure: a magnetic reflection that the symbol
// forbids but whose magnetic structure factor the operators (rotations,
// translations and magnetic matrices) do not cancel is dropped without any
// other trace, so the listing and the screen say so.
#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_reflct_util.h"
#include "crystlib/otl_symmetry.h"
#include "engine/dfinou.h"
#include "engine/freflect_absences.h"
#include "engine/freflect.h"

namespace engine::reflections_mod {

namespace tp = engine::tessival_params;
namespace ff = crystlib::fortran_format;
namespace cs = crystlib::crystallographic_symmetry;
namespace ru = crystlib::reflections_utilities;
using crystlib::vec3f;
using crystlib::vec3i;

namespace {

constexpr int lst = 7;  // the listing of the run
constexpr float tol = 1.0e-4f;
constexpr int shown = 6;  // reflections named in the warning

bool is_whole(float x) { return std::fabs(x - std::round(x)) < tol; }

bool same(const vec3f& a, const vec3f& b) {
  return std::fabs(a(1) - b(1)) < tol && std::fabs(a(2) - b(2)) < tol && std::fabs(a(3) - b(3)) < tol;
}

// h R of a rotation of the reference table, signed.
vec3f times_rotation(const vec3f& h, int code) {
  const int m = std::abs(code);
  if (m < 1 || m > 36) return h;
  const auto& R = cs::Ref_Rotations(m);
  const float sg = code < 0 ? -1.0f : 1.0f;
  vec3f r;
  for (int q = 1; q <= 3; ++q) r(q) = sg * (h(1) * R(1, q) + h(2) * R(2, q) + h(3) * R(3, q));
  return r;
}

// Whether the operators of the phase leave a magnetic structure factor at
// the scattering vector v: the operators g that keep v (v R_g = v) add
// M_g exp(2 pi i (v.t_g - phase_g)), and with a centre of symmetry those that
// reverse it add the centre's image, M_g exp(-2 pi i (v.t_g - phase_g)); the
// reflection is absent for every site and moment exactly when this sum is the
// zero matrix, for every set of magnetic matrices of the phase.
bool magnetic_allowed(int iph, const vec3f& v) {
  const int nsym = tp::MLTG(iph);
  const bool centre = tp::ICET(iph) == 2;
  for (int m = 1; m <= std::min(std::abs(tp::NMAGR(iph)), tp::NMAGM); ++m) {
    std::complex<double> P[3][3] = {};
    for (int g = 1; g <= nsym; ++g) {
      const vec3f H = g == 1 ? v : times_rotation(v, tp::IVEC(iph, g));
      const bool keeps = same(H, v);
      const bool reverses = centre && same(H, vec3f{-v(1), -v(2), -v(3)});
      if (!keeps && !reverses) continue;
      const double phase =
          v(1) * tp::TR(iph, g, 1) + v(2) * tp::TR(iph, g, 2) + v(3) * tp::TR(iph, g, 3) - tp::PMAG(iph, m, g);
      const int code = tp::MVEC(iph, m, g);
      const int a = std::abs(code);
      if (a < 1 || a > 36) continue;
      const auto& M = cs::Ref_Rotations(a);
      const double sg = code < 0 ? -1.0 : 1.0;
      const double turn = 2.0 * 3.14159265358979323846 * phase;
      std::complex<double> e(0.0, 0.0);
      if (keeps) e += std::polar(1.0, turn);
      if (reverses) e += std::polar(1.0, -turn);
      for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) P[i][k] += sg * M(i + 1, k + 1) * e;
    }
    for (const auto& row : P)
      for (const auto& x : row)
        if (std::abs(x) > 1.0e-3) return true;
  }
  return false;
}

// The operator of the group that makes h absent (it keeps h and gives it a
// phase that is not whole), 0 when there is none.
int absence_operator(const vec3i& h, const cs::group_symmetry_type& g) {
  const vec3f hf{static_cast<float>(h(1)), static_cast<float>(h(2)), static_cast<float>(h(3))};
  for (int k = 1; k <= g.Multip; ++k) {
    const vec3i r = ru::hr_i(h, g.SymOp(k));
    if (r(1) != h(1) || r(2) != h(2) || r(3) != h(3)) continue;
    const vec3f& t = g.SymOp(k).Tr;
    if (!is_whole(hf(1) * t(1) + hf(2) * t(2) + hf(3) * t(3))) return k;
  }
  return 0;
}

bool lattice_absent(const vec3i& h, const cs::group_symmetry_type& g) {
  for (int j = 2; j <= g.NumLat; ++j)
    if (!is_whole(h(1) * g.Latt_trans(1, j) + h(2) * g.Latt_trans(2, j) + h(3) * g.Latt_trans(3, j))) return true;
  return false;
}

// v as the generator reaches it from an integer progenitor that the group
// lists: v = +-h + k_j (k_0 = 0) with h whole and not absent.
bool listed_elsewhere(int iph, const vec3f& v, const cs::group_symmetry_type& g) {
  const int nvk = std::max(tp::NVK(iph), 0);
  for (int j = 0; j <= nvk; ++j) {
    const vec3f k = j == 0 ? vec3f{} : vec3f{tp::PVK(iph, j, 1), tp::PVK(iph, j, 2), tp::PVK(iph, j, 3)};
    for (float sign : {1.0f, -1.0f}) {
      const vec3f d{sign * (v(1) - k(1)), sign * (v(2) - k(2)), sign * (v(3) - k(3))};
      if (!is_whole(d(1)) || !is_whole(d(2)) || !is_whole(d(3))) continue;
      const vec3i h{static_cast<int>(std::lround(d(1))), static_cast<int>(std::lround(d(2))),
                    static_cast<int>(std::lround(d(3)))};
      if (h(1) == 0 && h(2) == 0 && h(3) == 0) continue;
      if (!ru::hkl_absent(h, g)) return true;
    }
  }
  return false;
}

struct dropped {
  vec3i h;
  int j;  // propagation vector of the satellite, 0 for none
  int sign;
  int op;
  float s;
};

}  // namespace

void symbol_absence_warning(int iph, int ipatt, const cs::group_symmetry_type& listed, float smin, float smax) {
  if (std::abs(tp::JBT(iph)) != 1 || tp::ISYM(iph) <= 0 || tp::NMAGR(iph) == 0 || tp::JHELIX(iph) == 2) return;
  if (tp::MLTG(iph) < 1 || !(smax > 0.0f)) return;
  const auto& cell = tp::cellp(iph);
  const int nvk = std::max(tp::NVK(iph), 0);
  int lim[3];
  for (int i = 0; i < 3; ++i) lim[i] = std::min(127, static_cast<int>(2.0f * smax * cell.cell(i + 1)) + 1);
  // Indices 0, 1, .., n, -1, .., -n: of equivalent reflections at one s the
  // one with positive indices comes first and names them.
  auto order = [](int n) {
    std::vector<int> o;
    for (int i = 0; i <= n; ++i) o.push_back(i);
    for (int i = 1; i <= n; ++i) o.push_back(-i);
    return o;
  };
  const std::vector<int> order_b = order(lim[1]), order_c = order(lim[2]);
  const detail::absence_ops absences(listed);
  std::vector<dropped> found;
  for (int a = 0; a <= lim[0]; ++a)
    for (int b : order_b)
      for (int c : order_c) {
        // One of each pair h, -h.
        if (a == 0 && (b < 0 || (b == 0 && c <= 0))) continue;
        if (!absences.absent(a, b, c)) continue;
        const vec3i h{a, b, c};
        if (lattice_absent(h, listed)) continue;
        const vec3f hf{static_cast<float>(a), static_cast<float>(b), static_cast<float>(c)};
        for (int j = 0; j <= nvk; ++j) {
          for (int sign : {1, -1}) {
            if (j == 0 && sign < 0) continue;
            vec3f v{sign * hf(1), sign * hf(2), sign * hf(3)};
            if (j > 0)
              for (int q = 1; q <= 3; ++q) v(q) += tp::PVK(iph, j, q);
            const float s = ru::hs_r(v, cell);
            if (s < smin || s > smax) continue;
            if (!magnetic_allowed(iph, v) || listed_elsewhere(iph, v, listed)) continue;
            bool known = false;
            for (const dropped& d : found)
              if (d.j == j && ru::hkl_equiv(h, d.h, listed, true)) known = true;
            if (!known) found.push_back({h, j, sign, absence_operator(h, listed), s});
          }
        }
      }
  if (found.empty()) return;
  std::stable_sort(found.begin(), found.end(), [](const dropped& x, const dropped& y) { return x.s < y.s; });

  const std::string symbol = crystlib::trim(tp::SYMB(iph));
  const std::string ph = std::to_string(iph);
  ff::write_unit(lst, "(/,A)",
                 {" => WARNING! The space-group symbol \"" + symbol + "\" of magnetic phase " + ph +
                  " removes reflections that its magnetic operators allow:"});
  ff::write_unit(lst, "(A,I6,A,I3,A)",
                 {"    its absences drop", static_cast<int>(found.size()),
                  " independent reflections of pattern#", ipatt, ", the first of them:"});
  std::string names;
  for (size_t i = 0; i < found.size() && i < static_cast<size_t>(shown); ++i) {
    const dropped& d = found[i];
    std::string hkl = ff::write("(a,3i3,a)", {"(", d.h(1), d.h(2), d.h(3), ")"});
    if (d.j > 0) hkl = (d.sign < 0 ? "-" : "+") + hkl + "+k" + std::to_string(d.j);
    const std::string rule = d.op > 0 ? crystlib::trim(listed.SymopSymb(d.op)) : std::string("?");
    ff::write_unit(lst, "(A,A,A,A)", {"      ", hkl, "  absent by the operator ", rule});
    std::string compact = "(" + std::to_string(d.h(1)) + " " + std::to_string(d.h(2)) + " " + std::to_string(d.h(3)) + ")";
    if (d.j > 0) compact = (d.sign < 0 ? "-" : "+") + compact + "+k" + std::to_string(d.j);
    names += (names.empty() ? "" : " ") + compact;
  }
  const std::string plain = crystlib::trim(listed.SPG_lat + detail::laue_group_text(listed.Laue));
  ff::write_unit(lst, "(A)",
                 {"    The symbol of the lattice and the Laue class, \"" + plain + "\", has no such absences"});
  tessival_inout::mess_cons(" => WARNING! The symbol \"" + symbol + "\" of magnetic phase " + ph +
                            " removes reflections its operators allow: " + names);
}

}  // namespace engine::reflections_mod
