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

// In a process made by fork, the pages it shares with its parent are copied
// when first written: zeroing such a page by writing it costs a fault and a
// page copy. With this set (in the new process, before it zeroes arrays),
// zeroing drops every whole page of an array's range instead, resident or
// not, however few: the page then reads as zero and takes memory only if
// written again.
// The contents after zeroing are the same either way.
void zero_by_dropping_pages(bool on) noexcept;

}  // namespace crystlib::detail
