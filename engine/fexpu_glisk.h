// The bond analysis of a refined phase at the end of the run (Jdi 3 or 4):
// the keyword structure file "<code>_<phase>.ocf" with the refined values
// and their deviations, read back by the library, and the listing
// "<code>_<phase>.dis" of the structure, distances, angles and, when the
// phase asks for them ("BVS"), bond-valence sums. Failures are reported on
// the console and in the listing; the run goes on.
#pragma once

#include <string>
#include <vector>

namespace engine::fexpu::bonds {

// "<code>_<phase>".
std::string base_name(int i);
void glisk(int i);

}  // namespace engine::fexpu::bonds
