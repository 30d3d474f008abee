// Pages of an array's memory taken at once.
#pragma once

#include <cstddef>
#include <cstdint>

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

// While one lives (on this thread), zeroing a large array reads the state of
// its pages (in memory, in swap, never written) from the process's page table
// a window of pages at a time and keeps what it read, so that clearing many
// arrays one after the other takes a few reads of the table in place of one
// each. Pages that were cleared or noted as written in the batch are read
// again when next cleared.
// Within a batch, the whole pages of an array are not written before it is
// cleared, except by a fill that is noted with written(): what was kept of a
// page never written would leave it uncleared. The contents after clearing
// are the same as without a batch.
class zeroing_batch {
 public:
  zeroing_batch() noexcept;
  ~zeroing_batch();
  zeroing_batch(const zeroing_batch&) = delete;
  zeroing_batch& operator=(const zeroing_batch&) = delete;
  // Notes that [p, p + n) was written: its pages are read again when cleared.
  static void written(const void* p, std::size_t n) noexcept;

  static constexpr std::size_t window_pages = 512;
  static constexpr int windows = 8;

 private:
  friend struct batch_access;
  zeroing_batch* outer_;
  std::uintptr_t first_[windows];  // first page of each window kept, 0 for none
  std::uint64_t words_[windows][window_pages];
  std::uint64_t stale_[windows][window_pages / 64];  // a bit a page cleared or written since it was read
  int next_ = 0;  // the window replaced next
};

}  // namespace crystlib::detail
