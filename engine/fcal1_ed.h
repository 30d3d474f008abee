// The energy-dispersive sums' switch between their two forms.
#pragma once

namespace engine::fcal1 {

// With on, summat_en forms each point-reflection pair on its own, as a
// processor without AVX2 does; else (the default where the processor has
// AVX2) a reflection's profile and factors eight points at a time. Both give
// the same values bit for bit.
void en_sums_one_point_at_a_time(bool on);

}  // namespace engine::fcal1
