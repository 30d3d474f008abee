// Bond generation: for every pair of atoms a rule names, the bonds between
// their equivalent positions (the second translated by -1, 0, 1 on each axis)
// whose length lies in the rule's window, as fractional end points.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "viewer/wotgl_glatom.h"

namespace viewer::wotgl_glbond {

using wotgl_glatom::gl_atom;

struct gl_bond {
  std::array<float, 4> color1{};
  std::array<float, 4> color2{};
  std::vector<float> xf;  // 6 per bond: the first end, then the second end
  int count() const { return static_cast<int>(xf.size() / 6); }
};

// One record per pair; with the same name on both sides each unordered pair
// once (an atom with itself included). Lengths dmin <= d <= dmax and d > 0.01.
std::vector<gl_bond> new_gl_bonds(const std::vector<gl_atom>& list1, const std::vector<gl_atom>& list2, float dmin,
                                  float dmax, bool by_symbol, std::optional<std::array<float, 4>> color = std::nullopt);

}  // namespace viewer::wotgl_glbond
