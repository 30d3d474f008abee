// Helpers shared by the source files of module rigid_body.
#pragma once

#include "engine/fwrite_out.h"
#include "engine/zvrgb.h"

namespace engine::rigid_body {

// The run's output listing and summary.
inline constexpr int lun_listing = write_out_mod::lun_out, lun_summary = write_out_mod::lun_sum;

namespace detail {

// Groups and Z-matrix molecules of the rigid-body phases before iphase, counted
// from their atom lists (labels and P6), so that a phase set up before an
// earlier one still numbers its groups after them.
void groups_before(int iphase, int& groups, int& molecules);
// Group kind with its sign and the option packed in the decimals of a code:
// the kind is the integer part (truncated), the option the next two decimals.
void split_code(float code, int& kind, int& option);

}  // namespace detail

}  // namespace engine::rigid_body
