// Pages of an array's memory taken at once.
#pragma once

#include <cstddef>

namespace crystlib::detail {

// Maps the whole pages of [p, p + n) for reading at once, as reads of each
// would one page fault at a time (a page never written stays the system's
// zero page): for an array that a pass reads across, one system call in
// place of a fault per page. Nothing else changes; where the system cannot,
// nothing is done.
void map_for_reading(const void* p, std::size_t n) noexcept;

}  // namespace crystlib::detail
