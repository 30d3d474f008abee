// Zero-filled blocks and zeroing the memory of a large array without bringing
// its untouched pages into memory (farray's allocation and zero_fill); an
// array's pages mapped for reading at once.
#include "crystlib/farray.h"
#include "crystlib/farray_pages.h"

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

namespace {

// Zeroes the pages [first, first + pages * page): those in memory are written
// (cheaper than taking them again); the others, never written or swapped out,
// are dropped, so that they read as zero and take memory only once written.
// False, with nothing done, when the page table cannot be read. A range the
// system will not drop is written.
bool zero_pages(std::uintptr_t first, std::size_t pages, std::uintptr_t page) {
  std::vector<unsigned char> resident(pages);
  if (mincore(reinterpret_cast<void*>(first), pages * page, resident.data()) != 0) return false;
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
  return true;
}

}  // namespace

void zero_bytes(void* p, std::size_t n) {
  const std::uintptr_t page = page_size();
  const auto begin = reinterpret_cast<std::uintptr_t>(p), end = begin + n;
  const std::uintptr_t first = (begin + page - 1) / page * page, last = end / page * page;
  const std::size_t pages = last > first ? (last - first) / page : 0;
  // Small arrays are written; so is all of one whose page table cannot be read.
  if (pages < zero_bytes_min_pages) {
    std::memset(p, 0, n);
    return;
  }
  std::memset(p, 0, first - begin);
  std::memset(reinterpret_cast<void*>(last), 0, end - last);
  if (!zero_pages(first, pages, page)) std::memset(reinterpret_cast<void*>(first), 0, last - first);
}

void zero_block(void* p, std::size_t n, bool mapped) {
  // A mapped block owns its pages whole, the last one included.
  if (mapped) {
    const std::uintptr_t page = page_size();
    if (zero_pages(reinterpret_cast<std::uintptr_t>(p), (n + page - 1) / page, page)) return;
  }
  zero_bytes(p, n);
}

// Under AddressSanitizer every block comes from the heap, where the checks of
// overruns and use after free reach it.
#if defined(__SANITIZE_ADDRESS__)
#define CRYSTLIB_MAP_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CRYSTLIB_MAP_BLOCKS 0
#endif
#endif
#ifndef CRYSTLIB_MAP_BLOCKS
#define CRYSTLIB_MAP_BLOCKS 1
#endif

void map_for_reading(const void* p, std::size_t n) noexcept {
#if defined(MADV_POPULATE_READ)
  const std::uintptr_t page = page_size();
  const auto begin = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t first = (begin + page - 1) / page * page, last = (begin + n) / page * page;
  if (last > first) (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_READ);
#else
  (void)p;
  (void)n;
#endif
}

void* zeroed_block(std::size_t n, bool& mapped) {
  mapped = false;
  if (CRYSTLIB_MAP_BLOCKS && n >= mapped_block_min) {
    void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
      mapped = true;
      return p;
    }
  }
  return std::calloc(n, 1);
}

void free_block(void* p, std::size_t n, bool mapped) noexcept {
  if (mapped)
    munmap(p, n);
  else
    std::free(p);
}

}  // namespace crystlib::detail
