// The heap of a run: blocks of a few hundred kilobytes (the tables and work
// arrays of a pattern) come from the heap, whose first megabytes the system
// may back with large pages, one fault for each two megabytes touched instead
// of one for each page.
#include "crystlib/process_memory.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/resource.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

// Under AddressSanitizer the heap is the sanitizer's own: nothing is set.
#if defined(__SANITIZE_ADDRESS__)
#define CRYSTLIB_SETTLE_HEAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CRYSTLIB_SETTLE_HEAP 0
#endif
#endif
#if !defined(CRYSTLIB_SETTLE_HEAP) && defined(__GLIBC__)
#define CRYSTLIB_SETTLE_HEAP 1
#endif

namespace crystlib {

void settle_heap() noexcept {
#if CRYSTLIB_SETTLE_HEAP
  // Under a limit on the data or the address space, the heap is left as the
  // C library sets it: the part grown ahead and the blocks kept count
  // against the limit, which a run would reach sooner.
  for (const int limit : {RLIMIT_DATA, RLIMIT_AS}) {
    struct rlimit lim {};
    if (getrlimit(limit, &lim) != 0 || lim.rlim_cur != RLIM_INFINITY) return;
  }
  // Blocks under 32 MB come from the heap instead of a mapping each (made,
  // faulted page by page and unmapped for every table of a pattern); that is
  // the bound the C library's own sliding threshold reaches after the first
  // large block is freed. A heap with up to 64 MB free at its top keeps it
  // (the library's own bound for that threshold), and it grows by 4 MB at a
  // time.
  constexpr int mapped_from = 32 << 20, trimmed_from = 64 << 20, growth = 4 << 20;
  if (mallopt(M_MMAP_THRESHOLD, mapped_from) != 1) return;
  (void)mallopt(M_TRIM_THRESHOLD, trimmed_from);
  (void)mallopt(M_TOP_PAD, growth);
  // The heap is grown once by a block taken and given back (no page of it
  // is written, nothing is held), and the new part advised for large pages.
  // Where the system has none, or uses them everywhere or nowhere, the
  // advice changes nothing. A large page takes memory for two megabytes at
  // the first touch of any of them: a run holds a few megabytes more than
  // with small pages (two or three large pages partly used), never more
  // than this first part of the heap, whatever the size of the run.
  constexpr std::size_t first_part = std::size_t{12} << 20;
  constexpr std::uintptr_t page = 4096, large_page = std::uintptr_t{2} << 20;
  void* const top_before = sbrk(0);
  if (top_before == reinterpret_cast<void*>(-1)) return;
  {
    // (Through a volatile pointer so that the pair is not left out.)
    void* volatile block = std::malloc(first_part);
    std::free(block);
  }
  void* const top_after = sbrk(0);
  if (top_after == reinterpret_cast<void*>(-1)) return;
  const auto from = (reinterpret_cast<std::uintptr_t>(top_before) + page - 1) / page * page;
  const auto to = reinterpret_cast<std::uintptr_t>(top_after) / large_page * large_page;
  // (Only when the heap did grow in place: else the block was mapped apart.)
  if (to > from && to - from >= large_page) (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

}  // namespace crystlib
