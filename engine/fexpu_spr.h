// The contribution file ".spr" of a pattern: the points nearest to the
// reflections of the phases of type 2, and at each point the contribution of
// every reflection of the last such phase that overlaps it.
#pragma once

#include <string>
#include <vector>

namespace engine::fexpu::contributions {

// Writes "<code>.spr" (temporary name, then renamed).
void select_points(int n);

}  // namespace engine::fexpu::contributions
