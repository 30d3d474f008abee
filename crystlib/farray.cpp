// The page release behind farray::zero_fill.
#include "crystlib/farray.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace crystlib::detail {

void release_zero(void* p, std::size_t n) {
  if (n == 0) return;
  static const std::uintptr_t page = [] {
    long s = sysconf(_SC_PAGESIZE);
    return s > 0 ? static_cast<std::uintptr_t>(s) : std::uintptr_t{4096};
  }();
  const auto begin = reinterpret_cast<std::uintptr_t>(p), end = begin + n;
  const std::uintptr_t first = (begin + page - 1) / page * page, last = end / page * page;
  // Small arrays, and any whose pages the system will not release, are written.
  if (last <= first || last - first < 4 * page ||
      madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED) != 0) {
    std::memset(p, 0, n);
    return;
  }
  std::memset(p, 0, first - begin);
  std::memset(reinterpret_cast<void*>(last), 0, end - last);
}

}  // namespace crystlib::detail
