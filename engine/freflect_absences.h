// The absences of a space group by its operators, set up once for a sweep
// over many indices (the search for reflections that a symbol removes).
#pragma once

#include <cmath>
#include <vector>

#include "crystlib/fnum.h"
#include "crystlib/otl_reflct_util.h"
#include "crystlib/otl_symmetry.h"

namespace engine::reflections_mod::detail {

// An operator whose translation is whole gives every h a whole phase and
// never makes h absent, so only the others are kept, with their rotations as
// plain integers. absent(h1, h2, h3) is crystlib's hkl_absent of the same
// group for indices of magnitude below 2^20 (where the products stay exact).
class absence_ops {
 public:
  explicit absence_ops(const crystlib::crystallographic_symmetry::group_symmetry_type& g) {
    for (int i = 1; i <= g.Multip; ++i) {
      const auto& op = g.SymOp(i);
      bool whole = true;
      for (int q = 1; q <= 3; ++q) whole = whole && op.Tr(q) == std::round(op.Tr(q));
      if (whole) continue;
      entry e;
      for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) e.r[a][b] = op.Rot(a + 1, b + 1);
        e.t[a] = op.Tr(a + 1);
      }
      ops_.push_back(e);
    }
  }

  bool absent(int h1, int h2, int h3) const {
    for (const entry& e : ops_) {
      if (h1 * e.r[0][0] + h2 * e.r[1][0] + h3 * e.r[2][0] != h1 ||
          h1 * e.r[0][1] + h2 * e.r[1][1] + h3 * e.r[2][1] != h2 ||
          h1 * e.r[0][2] + h2 * e.r[1][2] + h3 * e.r[2][2] != h3)
        continue;
      const double p =
          static_cast<double>(h1) * e.t[0] + static_cast<double>(h2) * e.t[1] + static_cast<double>(h3) * e.t[2];
      const double n = crystlib::nint(static_cast<float>(p));
      if (std::abs(p - n) > crystlib::reflections_utilities::eps_ref) return true;
    }
    return false;
  }

 private:
  struct entry {
    int r[3][3];
    float t[3];
  };
  std::vector<entry> ops_;
};

}  // namespace engine::reflections_mod::detail
