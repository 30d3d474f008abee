// Propagation vectors: equivalence under the lattice centring, the star of k
// and its little group, the printout of the star, reflections under G_k.
#include "crystlib/otl_propagk.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_reflct_util.h"

namespace crystlib::propagation_vectors {

namespace ff = fortran_format;
using reflections_utilities::hkl_equalr;
using reflections_utilities::hr_r;

namespace {

// A blank or empty lat yields ' ', which centring_condition answers with -1: k_equiv then refuses
// every pair, while k_equiv_minus_k still accepts an integral 2k.
char lattice_letter(std::string_view lat) {
  for (char c : lat)
    if (c != ' ') return c;
  return ' ';
}

// The nearest integers of v meet the condition of the centring letter:
// 1 yes, 0 no, -1 a letter outside the table.
int centring_condition(const vec3f& v, char letter) {
  // Callers test v with zbelongv first, so rounding here only strips floating-point residue; a
  // fractional v would be judged by its nearest integers.
  const int m1 = nint(v(1)), m2 = nint(v(2)), m3 = nint(v(3));
  auto even = [](int n) { return n % 2 == 0; };
  switch (letter) {
    case 'P': case 'p': return 1;
    case 'A': case 'a': return even(m2 + m3);
    case 'B': case 'b': return even(m1 + m3);
    case 'C': case 'c': return even(m1 + m2);
    case 'I': case 'i': return even(m1 + m2 + m3);
    // A negative sum is no problem, since its remainder is still 0 when 3 divides it: (1,0,1)
    // gives 0 and passes, (1,0,0) gives -1 and fails.
    case 'R': case 'r': return (-m1 + m2 + m3) % 3 == 0;
    // All three indices must share one parity: (1,1,1) passes, (1,1,0) fails on m1 + m3 = 1.
    case 'F': case 'f': return even(m1 + m2) && even(m1 + m3) && even(m2 + m3);
    default: return -1;
  }
}

}  // namespace

bool k_equiv(const vec3f& h, const vec3f& k, std::string_view lat) {
  const vec3f v = h - k;
  if (!math_gen::zbelongv(v)) return false;
  // For h = (0.5,0,0) and k = (-0.5,0,0) the difference is (1,0,0): equivalent under P, but not
  // under I, where the sum 1 is odd.
  return centring_condition(v, lattice_letter(lat)) == 1;
}

bool k_equiv_minus_k(const vec3f& vec, std::string_view lat) {
  const vec3f v = vec + vec;
  if (!math_gen::zbelongv(v)) return false;
  return centring_condition(v, lattice_letter(lat)) != 0;
}

// Each operator's image of k is sorted into G_k, an arm already found, or a new arm. In a P
// lattice with k = (0.5,0,0), an image (-0.5,0,0) differs by a lattice vector and joins G_k, while
// (0,0.5,0) opens an arm.
void k_star(const vec3f& k, const group_symmetry_type& G, star_of_k_type& gk) {
  gk = star_of_k_type{};
  gk.space_group = G;
  int ng = G.NumOps;
  // The inverted copies are read from SymOp after the first NumOps, so NumOps = 24 gives 48
  // visits, which just fit.
  if (G.Centred != 1) ng = 2 * G.NumOps;
  if (ng > Max_Arms) {
    err_propagk = true;
    err_mess_propagk = " K_Star: the group visits " + std::to_string(ng) + " operators; at most " +
                       std::to_string(Max_Arms) + " fit the coset lists";
    return;
  }
  init_err_propagk();
  // Operator 1 is entered untested as the identity, so the loop below starts at 2.
  gk.gk_ops(1) = 1;
  gk.coset_ops(1, 1) = 1;
  gk.n_arms = 1;
  gk.n_gk = 1;
  for (int i = 1; i <= 3; ++i) gk.arms(i, 1) = k(i);
  // Filled length of each coset column, 1 because an arm opens with the operator that found it.
  // Column 1 is counted by n_gk instead.
  fvec<int, Max_Arms> count = fvec<int, Max_Arms>::filled(1);
  if (G.Centred == 1) {
    gk.minus_k_equiv = k_equiv(k, -k, G.SPG_lat);
  } else {
    // The first inverted copy stands for the inversion here, so its image of k is compared with k.
    const vec3f h = hr_r(k, G.SymOp(G.NumOps + 1));
    gk.minus_k_equiv = k_equiv(h, k, G.SPG_lat);
  }
  for (int j = 2; j <= ng; ++j) {
    const vec3f h = hr_r(k, G.SymOp(j));
    if (k_equiv(h, k, G.SPG_lat)) {
      ++gk.n_gk;
      gk.gk_ops(gk.n_gk) = j;
      gk.coset_ops(gk.n_gk, 1) = j;
      continue;
    }
    int arm = 0;
    // Stored arms are mutually inequivalent, so the first match is the only one.
    for (int m = 1; m <= gk.n_arms; ++m) {
      if (k_equiv(h, vec3f{gk.arms(1, m), gk.arms(2, m), gk.arms(3, m)}, G.SPG_lat)) {
        arm = m;
        break;
      }
    }
    if (arm > 0) {
      ++count(arm);
      gk.coset_ops(count(arm), arm) = j;
    } else {
      // At most one arm is added per operator, so the check on ng also bounds n_arms.
      ++gk.n_arms;
      for (int i = 1; i <= 3; ++i) gk.arms(i, gk.n_arms) = h(i);
      gk.coset_ops(1, gk.n_arms) = j;
    }
  }
}

void write_group_k(const star_of_k_type& gk, std::optional<int> lun) {
  const int u = lun.value_or(6);
  const group_symmetry_type& G = gk.space_group;
  const vec3f K{gk.arms(1, 1), gk.arms(2, 1), gk.arms(3, 1)};
  ff::write_unit(u, "(/,a)", {"      PROPAGATION VECTOR GROUP INFORMATION"});
  ff::write_unit(u, "(a,/)", {"      ===================================="});
  ff::write_unit(u, "(a,3f8.4,a)", {" => The input propagation vector is: K=(", K(1), K(2), K(3), " )"});
  if (gk.minus_k_equiv)
    ff::write_unit(u, "(a)", {" => K .. IS .. equivalent to -K "});
  else
    ff::write_unit(u, "(a)", {" => K .. IS NOT .. equivalent to -K "});
  ff::write_unit(u, "(a)", {" => The operators following the k-vectors constitute the co-set decomposition G[Gk]"});
  ff::write_unit(u, "(a)", {"    The list of equivalent k-vectors are also given on the right of operators.     "});
  ff::write_unit(u, "(a,i3,a,/)", {" => The star of K is formed by the following ", gk.n_arms, " vectors:"});

  // Width of the symbol column: the longest trimmed symbol, kept within 1 to 40 so that the edit
  // descriptor stays valid and the vectors line up.
  int w = 1;
  for (int i = 1; i <= std::min(G.Multip, static_cast<int>(G.SymopSymb.size())); ++i)
    w = std::max(w, std::min(len_trim(G.SymopSymb(i)), 40));
  const std::string coset_fmt = "(a,i3,a,a" + std::to_string(w) + ",a,3f8.4,a)";

  for (int i = 1; i <= std::min(gk.n_arms, Max_Arms); ++i) {
    const vec3f arm{gk.arms(1, i), gk.arms(2, i), gk.arms(3, i)};
    const std::string name = pad("k_" + std::to_string(i), 4);
    const std::string prefix =
        std::string(k_equiv(-K, arm, G.SPG_lat) ? "  Eqv. -K: " : "           ") + name + " = (";
    const int j1 = gk.coset_ops(1, i);
    const std::string sym1 = j1 >= 1 && j1 <= G.SymopSymb.size() ? rtrim(G.SymopSymb(j1)) : std::string();
    ff::write_unit(u, "(/,a,3f8.4,a,i3,a,a)", {prefix, arm(1), arm(2), arm(3), " )    Op: (", j1, ") ", sym1});
    // The bound is tested before the entry because a full column, as for k = 0 with 48 operators,
    // has no closing 0.
    for (int n = 2; n <= Max_Arms && gk.coset_ops(n, i) != 0; ++n) {
      const int j = gk.coset_ops(n, i);
      // The image is recomputed from K, so it may differ from the arm's heading by a reciprocal
      // lattice vector.
      const vec3f g = hr_r(K, G.SymOp(j));
      ff::write_unit(u, coset_fmt,
                     {"                                                 Op: (", j, ") ",
                      ff::out_item::text(G.SymopSymb(j), 40), "  -> ( ", g(1), g(2), g(3), " )"});
    }
  }

  ff::write_unit(u, "(/,a,/)", {" => G_k has the following symmetry operators: "});
  for (int i = 1; i <= std::min(gk.n_gk, Max_Gk_Ops); ++i) {
    const int j = gk.gk_ops(i);
    ff::write_unit(u, "(2(a,i3),a,a)", {"    ", i, " SYMM(", j, ") = ", rtrim(G.SymopSymb(j))});
  }
  if (G.Centred == 1 && !gk.minus_k_equiv) {
    ff::write_unit(u, "(/,a)",
                   {" => The original space group is non-centrosymmetric and K is not equivalent to -K"});
    ff::write_unit(u, "(a)",
                   {"    If the vector k=-K does not appear within the arm of the K-vector, the propagation"});
    ff::write_unit(u, "(a)",
                   {"    vector k=-K should be included in applications where final vector components have "});
    ff::write_unit(u, "(a,/)", {"    to be real values.   "});
  }
}

bool hk_equiv(const vec3f& h, const vec3f& k, const star_of_k_type& gk, std::optional<bool> friedel) {
  // When Centred is 2, k_star has already visited the inverted copies, so a separate trial of -hh
  // is not needed.
  const bool try_minus = gk.space_group.Centred != 2 && friedel.value_or(false) && gk.minus_k_equiv;
  // Only G_k is searched, as other operators would carry k to another arm. A cleared record has
  // n_gk = 0 and gives false.
  for (int i = 1; i <= std::min(gk.n_gk, Max_Gk_Ops); ++i) {
    const vec3f hh = hr_r(h, gk.space_group.SymOp(gk.gk_ops(i)));
    if (hkl_equalr(k, hh)) return true;
    if (try_minus && hkl_equalr(k, -hh)) return true;
  }
  return false;
}

}  // namespace crystlib::propagation_vectors
