// Zeroing the memory of a large array without bringing its untouched pages
// into memory (farray's zero-filled allocation and zero_fill).
#include "crystlib/farray.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// Under valgrind's memcheck, dropped pages (zero to the system) are marked as
// written, so that reading them is no use of uninitialised memory.
#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define CRYSTLIB_MARK_DEFINED(p, n) VALGRIND_MAKE_MEM_DEFINED(p, n)
#else
#define CRYSTLIB_MARK_DEFINED(p, n) ((void)(p), (void)(n))
#endif

namespace crystlib::detail {

namespace {

std::uintptr_t page_size() {
  static const std::uintptr_t page = [] {
    const long s = sysconf(_SC_PAGESIZE);
    return s > 0 ? static_cast<std::uintptr_t>(s) : std::uintptr_t{4096};
  }();
  return page;
}

}  // namespace

void zero_bytes(void* p, std::size_t n) {
  const std::uintptr_t page = page_size();
  const auto begin = reinterpret_cast<std::uintptr_t>(p), end = begin + n;
  const std::uintptr_t first = (begin + page - 1) / page * page, last = end / page * page;
  const std::size_t pages = last > first ? (last - first) / page : 0;
  // Small arrays are written; so is all of one whose page table cannot be read.
  std::vector<unsigned char> resident(pages);
  if (pages < zero_bytes_min_pages || mincore(reinterpret_cast<void*>(first), last - first, resident.data()) != 0) {
    std::memset(p, 0, n);
    return;
  }
  std::memset(p, 0, first - begin);
  std::memset(reinterpret_cast<void*>(last), 0, end - last);
  // Pages in memory are written (cheaper than taking them again); the others,
  // never written or swapped out, are dropped, so that they read as zero and
  // take memory only once written. A range the system will not drop is written.
  for (std::size_t i = 0; i < pages;) {
    std::size_t j = i;
    const bool in = resident[i] & 1;
    while (j < pages && static_cast<bool>(resident[j] & 1) == in) ++j;
    void* at = reinterpret_cast<void*>(first + i * page);
    const std::size_t len = (j - i) * page;
    if (in || madvise(at, len, MADV_DONTNEED) != 0)
      std::memset(at, 0, len);
    else
      CRYSTLIB_MARK_DEFINED(at, len);
    i = j;
  }
}

void* zeroed_block(std::size_t n) {
  if (n < (zero_bytes_min_pages + 2) * 4096) return std::calloc(n, 1);
  void* p = std::malloc(n);
  if (p) zero_bytes(p, n);
  return p;
}

}  // namespace crystlib::detail
