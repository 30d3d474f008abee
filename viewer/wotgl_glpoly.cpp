/*
 * Matches bond start points against the equivalent positions of every atom found under a label,
 * collecting one vertex list per position, left empty where no bond starts.
 */
#include "viewer/wotgl_glpoly.h"

#include "viewer/wotgl_atom_tree.h"
#include "viewer/wotgl_bond_tree.h"
#include "viewer/wotgl_geometry.h"

namespace viewer::wotgl_glpoly {

bool new_gl_polys(std::string_view label, std::vector<gl_poly>& poly_out) {
  poly_out.clear();
  std::vector<wotgl_glatom::gl_atom> atoms;
  if (!wotgl_atom_tree::search_atom_list_by_label(label, atoms)) return false;
  std::vector<wotgl_glbond::gl_bond> bonds;
  if (!wotgl_bond_tree::search_bond_list_by_label(label, bonds)) return false;
  for (const auto& a : atoms) {
    gl_poly& g = poly_out.emplace_back();
    for (const vec3f& p : a.xf_eq) {
      std::vector<vec3f>& v = g.xf.emplace_back();
      for (const auto& b : bonds)
        for (int s = 0; s < b.count(); ++s) {
          // With s = 1 the start is xf[6..8] and the far end xf[9..11].
          const float* e = &b.xf[6 * s];
          const vec3f d{e[0] - p(1), e[1] - p(2), e[2] - p(3)};
          // Fractional coordinates are compared without wrapping by whole cells: a start at 1.0
          // does not match a position at 0.0.
          if (wotgl_geometry::vect_norm_3d(d) < 1e-5f) v.push_back(vec3f{e[3], e[4], e[5]});
        }
    }
    // Later positions may hold a different number of vertices.
    g.nvert = g.xf.empty() ? 0 : static_cast<int>(g.xf.front().size());
  }
  return true;
}

}  // namespace viewer::wotgl_glpoly
