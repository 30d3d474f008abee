// Zero-filled blocks and zeroing the memory of a large array without bringing
// its untouched pages into memory (farray's allocation and zero_fill); an
// array's pages mapped for reading at once.
#include "crystlib/farray.h"
#include "crystlib/farray_pages.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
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

// The page table of this process, as /proc/self/pagemap gives it: one word
// a page, bit 63 set for a page in memory, bit 62 for one in swap, neither
// for a page never written (or dropped), which reads as zero. The descriptor
// reads the page table of the process that opened it, so a copy made by
// fork opens its own, told so by a handler that fork runs in the copy
// (asking for the process's id before every read was a system call for
// each array zeroed). -1 when the table cannot be read.
class page_table {
 public:
  static page_table& get() {
    // Never destroyed: arrays that outlive any other static object are
    // zeroed at exit.
    static page_table* t = [] {
      auto* made = new page_table;
      (void)::pthread_atfork(nullptr, nullptr, [] { in_copy_ = 1; });
      return made;
    }();
    return *t;
  }

  // The words of the pages [first, first + pages * page); false when the
  // table cannot be read.
  bool read(std::uintptr_t first, std::size_t pages, std::uintptr_t page, std::uint64_t* words) {
    std::lock_guard<std::mutex> lock(m_);
    if (!opened_ || in_copy_) {
      // (In a copy, the descriptor it holds reads its parent's table.)
      if (fd_ >= 0) ::close(fd_);
      fd_ = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
      opened_ = true;
      in_copy_ = 0;
    }
    if (fd_ < 0) return false;
    const std::size_t bytes = pages * sizeof(std::uint64_t);
    const auto at = static_cast<off_t>(first / page * sizeof(std::uint64_t));
    return ::pread(fd_, words, bytes, at) == static_cast<ssize_t>(bytes);
  }

 private:
  // Set in a copy made by fork, before the copy goes on.
  static inline volatile std::sig_atomic_t in_copy_ = 0;
  std::mutex m_;
  int fd_ = -1;
  bool opened_ = false;
};

constexpr std::uint64_t page_present = std::uint64_t{1} << 63;
constexpr std::uint64_t page_swapped = std::uint64_t{1} << 62;

// Zeroes the pages [first, first + pages * page): those in memory are written
// (cheaper than taking them again); those in swap are dropped, so that they
// read as zero and take memory only once written; those never written (or
// dropped before) already read as zero and are left alone. Where the page
// table cannot be read, every page not in memory is dropped. False, with
// nothing done, when neither can be read. A range the system will not drop
// is written.
bool drop_when_zeroing = false;

// Zeroes [at, at + len) of pages that hold data: written when in memory,
// else dropped (written when the system will not drop them).
void clear_run(void* at, std::size_t len, bool in) {
  if (in || madvise(at, len, MADV_DONTNEED) != 0)
    std::memset(at, 0, len);
  else
    CRYSTLIB_MARK_DEFINED(at, len);
}

// The batch of this thread that keeps page-table words, null for none.
thread_local zeroing_batch* active_batch = nullptr;

// Whether any of the bits [from, to) of a bitmap is set; with set, sets them.
bool bits_in(std::uint64_t* map, std::size_t from, std::size_t to, bool set) {
  bool any = false;
  for (std::size_t w = from / 64, last = (to - 1) / 64; w <= last; ++w) {
    std::uint64_t bits = ~std::uint64_t{0};
    if (w == from / 64) bits &= ~std::uint64_t{0} << (from % 64);
    if (w == last) bits &= ~std::uint64_t{0} >> (63 - (to - 1) % 64);
    any = any || (map[w] & bits) != 0;
    if (set) map[w] |= bits;
  }
  return any;
}

}  // namespace

struct batch_access {
  static constexpr std::uintptr_t none = ~std::uintptr_t{0};

  // The words of the pages [first, first + pages * page) from the windows the
  // batch keeps, windows not kept read from the table; false when one of the
  // pages is stale or the table cannot be read.
  static bool words(zeroing_batch& b, std::uintptr_t first, std::size_t pages, std::uintptr_t page,
                    std::uint64_t* out) {
    constexpr std::size_t wp = zeroing_batch::window_pages;
    std::uintptr_t pn = first / page;
    const std::uintptr_t end = pn + pages;
    while (pn < end) {
      const std::uintptr_t window = pn / wp * wp;
      int slot = -1;
      for (int k = 0; k < zeroing_batch::windows; ++k)
        if (b.first_[k] == window) slot = k;
      if (slot < 0) {
        slot = b.next_;
        b.next_ = (b.next_ + 1) % zeroing_batch::windows;
        b.first_[slot] = none;
        if (!page_table::get().read(window * page, wp, page, b.words_[slot])) return false;
        std::memset(b.stale_[slot], 0, sizeof b.stale_[slot]);
        b.first_[slot] = window;
      }
      const std::size_t from = pn - window, to = std::min<std::uintptr_t>(end - window, wp);
      if (bits_in(b.stale_[slot], from, to, false)) return false;
      std::memcpy(out, &b.words_[slot][from], (to - from) * sizeof(std::uint64_t));
      out += to - from;
      pn = window + to;
    }
    return true;
  }

  // Marks the pages that [begin, end) reaches as stale in every batch of
  // this thread.
  static void mark(std::uintptr_t begin, std::uintptr_t end, std::uintptr_t page) {
    if (end <= begin) return;
    constexpr std::size_t wp = zeroing_batch::window_pages;
    const std::uintptr_t first_page = begin / page, last_page = (end - 1) / page;
    for (zeroing_batch* b = active_batch; b; b = b->outer_)
      for (int k = 0; k < zeroing_batch::windows; ++k) {
        const std::uintptr_t w = b->first_[k];
        if (w == none || last_page < w || first_page >= w + wp) continue;
        const std::uintptr_t from = std::max(first_page, w), to = std::min(last_page + 1, w + wp);
        (void)bits_in(b->stale_[k], from - w, to - w, true);
      }
  }
};

zeroing_batch::zeroing_batch() noexcept : outer_(active_batch) {
  for (auto& f : first_) f = batch_access::none;
  active_batch = this;
}

zeroing_batch::~zeroing_batch() { active_batch = outer_; }

void zeroing_batch::written(const void* p, std::size_t n) noexcept {
  if (!active_batch || n == 0) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(p);
  batch_access::mark(begin, begin + n, page_size());
}

namespace {

bool zero_pages(std::uintptr_t first, std::size_t pages, std::uintptr_t page) {
  if (drop_when_zeroing && madvise(reinterpret_cast<void*>(first), pages * page, MADV_DONTNEED) == 0) {
    CRYSTLIB_MARK_DEFINED(reinterpret_cast<void*>(first), pages * page);
    return true;
  }
  // The words of a range of a few windows on the stack; a batch gives them
  // from the windows it keeps.
  std::uint64_t near[256];
  std::vector<std::uint64_t> far;
  std::uint64_t* words = near;
  if (pages > std::size(near)) {
    far.resize(pages);
    words = far.data();
  }
  bool have = active_batch && pages <= std::size(near) && batch_access::words(*active_batch, first, pages, page, words);
  if (!have) have = page_table::get().read(first, pages, page, words);
  if (have) {
    // (What the batch kept of these pages is stale once they are cleared.)
    if (active_batch) batch_access::mark(first, first + pages * page, page);
    // Runs of pages alike: 0 never written, 1 in swap, 2 in memory.
    auto kind = [&](std::size_t i) { return words[i] & page_present ? 2 : words[i] & page_swapped ? 1 : 0; };
    for (std::size_t i = 0; i < pages;) {
      std::size_t j = i;
      const int k = kind(i);
      while (j < pages && kind(j) == k) ++j;
      void* at = reinterpret_cast<void*>(first + i * page);
      const std::size_t len = (j - i) * page;
      if (k == 0)
        CRYSTLIB_MARK_DEFINED(at, len);
      else
        clear_run(at, len, k == 2);
      i = j;
    }
    return true;
  }
  std::vector<unsigned char> resident(pages);
  if (mincore(reinterpret_cast<void*>(first), pages * page, resident.data()) != 0) return false;
  for (std::size_t i = 0; i < pages;) {
    std::size_t j = i;
    const bool in = resident[i] & 1;
    while (j < pages && static_cast<bool>(resident[j] & 1) == in) ++j;
    clear_run(reinterpret_cast<void*>(first + i * page), (j - i) * page, in);
    i = j;
  }
  return true;
}

}  // namespace

namespace {

// Sets [p, p + n) to zero by writing it. In a copy made by fork (pages
// dropped when zeroing), the part of each page that is zero already is not
// written: a page the copy shares with its parent is copied at its first
// write, and most of the small arrays a copy clears (as its reading of a
// control file starts by clearing the model) hold nothing yet. Reading the
// bytes copies nothing.
void write_zeros(void* p, std::size_t n, std::uintptr_t page) {
  if (!drop_when_zeroing) {
    std::memset(p, 0, n);
    return;
  }
  auto* c = static_cast<unsigned char*>(p);
  while (n > 0) {
    const std::size_t piece = std::min<std::size_t>(n, page - reinterpret_cast<std::uintptr_t>(c) % page);
    // (Zero throughout when the first byte is and each byte equals the next.)
    if (c[0] != 0 || std::memcmp(c, c + 1, piece - 1) != 0) std::memset(c, 0, piece);
    c += piece;
    n -= piece;
  }
}

}  // namespace

void zero_bytes(void* p, std::size_t n) {
  const std::uintptr_t page = page_size();
  const auto begin = reinterpret_cast<std::uintptr_t>(p), end = begin + n;
  const std::uintptr_t first = (begin + page - 1) / page * page, last = end / page * page;
  const std::size_t pages = last > first ? (last - first) / page : 0;
  // Small arrays are written (in a forked copy, only their partial pages);
  // so is all of one whose page table cannot be read.
  if (pages < (drop_when_zeroing ? 1 : zero_bytes_min_pages)) {
    write_zeros(p, n, page);
    return;
  }
  write_zeros(p, first - begin, page);
  write_zeros(reinterpret_cast<void*>(last), end - last, page);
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

void zero_by_dropping_pages(bool on) noexcept { drop_when_zeroing = on; }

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

namespace {

// Blocks of whole pages carved from one range of the address space reserved
// once: making and giving back a block is no system call (a run of the
// engine makes about a hundred blocks and gives them all back at its end, a
// mapping and an unmapping each before), and a block's pages are the
// system's zero pages until written, as those of a mapping of its own. A
// block given back is kept for a later one (neighbours joined); its pages are
// dropped when it is taken again, so that a new block reads zero and takes
// memory only where written. Past a bound on the memory kept that way, a
// block given back is dropped at once. When the range is full, or could not
// be reserved, blocks are mapped one by one as before.
class page_range {
 public:
  static page_range& get() {
    // Never destroyed: arrays that outlive any other static object give
    // their blocks back at exit.
    static page_range* r = new page_range;
    return *r;
  }

  // A block of len bytes (whole pages), null when the range has no room.
  void* take(std::size_t len) {
    std::lock_guard<std::mutex> lock(m_);
    if (!base_) return nullptr;
    // Best fit among the blocks kept.
    auto best = kept_.end();
    for (auto it = kept_.begin(); it != kept_.end(); ++it)
      if (it->second >= len && (best == kept_.end() || it->second < best->second)) best = it;
    if (best != kept_.end()) {
      const std::size_t at = best->first, have = best->second;
      kept_.erase(best);
      if (have > len) {
        try {
          kept_.emplace(at + len, have - len);
        } catch (...) {  // the rest stays unused
        }
      }
      kept_bytes_ -= std::min(kept_bytes_, len);
      char* p = base_ + at;
      // A block of a few pages is written (its pages are mostly in memory
      // again: dropping them would cost a fault each at the next write).
      if (len < reuse_drop_min || madvise(p, len, MADV_DONTNEED) != 0) std::memset(p, 0, len);
      return p;
    }
    if (len > size_ - top_) return nullptr;
    if (top_ + len > open_) {
      // The range opens for use a step at a time: only what is open counts
      // against the system's commit limit (under strict overcommit).
      const std::size_t to = std::min(size_, (top_ + len + open_step - 1) / open_step * open_step);
      if (mprotect(base_ + open_, to - open_, PROT_READ | PROT_WRITE) != 0) return nullptr;
      open_ = to;
    }
    char* p = base_ + top_;
    top_ += len;
    return p;
  }

  // Takes back a block of len bytes; false when it is not from the range.
  bool give(void* p, std::size_t len) {
    char* c = static_cast<char*>(p);
    if (!base_ || c < base_ || c >= base_ + size_) return false;
    std::lock_guard<std::mutex> lock(m_);
    std::size_t at = static_cast<std::size_t>(c - base_);
    if (kept_bytes_ + len > kept_bound) {
      if (madvise(p, len, MADV_DONTNEED) != 0) std::memset(p, 0, len);
    } else {
      kept_bytes_ += len;
    }
    // Joined with the kept blocks on either side.
    auto next = kept_.lower_bound(at);
    if (next != kept_.begin()) {
      auto prev = std::prev(next);
      if (prev->first + prev->second == at) {
        at = prev->first;
        len += prev->second;
        kept_.erase(prev);
      }
    }
    if (next != kept_.end() && at + len == next->first) {
      len += next->second;
      kept_.erase(next);
    }
    try {
      kept_.emplace(at, len);
    } catch (...) {
      // No memory to note it: its pages go back, its addresses stay unused.
      (void)madvise(base_ + at, len, MADV_DONTNEED);
    }
    return true;
  }

 private:
  static constexpr std::size_t reserved = std::size_t{1} << 30;
  static constexpr std::size_t kept_bound = std::size_t{64} << 20;
  static constexpr std::size_t open_step = std::size_t{8} << 20;
  static constexpr std::size_t reuse_drop_min = std::size_t{4} * 4096;

  // The range is reserved inaccessible (no memory, nothing committed) and
  // opened as blocks are carved from it; under a limit on the address space
  // it takes at most a sixteenth of the limit.
  page_range() {
    std::size_t want = reserved;
    struct rlimit lim {};
    if (getrlimit(RLIMIT_AS, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY)
      want = std::min<std::size_t>(want, static_cast<std::size_t>(lim.rlim_cur / 16) / open_step * open_step);
    if (want == 0) return;
    void* p = mmap(nullptr, want, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p != MAP_FAILED) {
      base_ = static_cast<char*>(p);
      size_ = want;
    }
  }

  std::mutex m_;
  char* base_ = nullptr;
  std::size_t size_ = 0;
  std::size_t top_ = 0;                       // bytes handed out from the start of the range
  std::size_t open_ = 0;                      // bytes opened for use (read and write) from its start
  std::map<std::size_t, std::size_t> kept_;  // offset -> length of the blocks given back
  std::size_t kept_bytes_ = 0;                // of them, bytes that may be in memory
};

std::size_t whole_pages(std::size_t n) {
  const std::size_t page = page_size();
  return (n + page - 1) / page * page;
}

}  // namespace

void* zeroed_block(std::size_t n, bool& mapped) {
  mapped = false;
  if (CRYSTLIB_MAP_BLOCKS && n >= mapped_block_min) {
    if (void* p = page_range::get().take(whole_pages(n))) {
      mapped = true;
      return p;
    }
    void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
      mapped = true;
      return p;
    }
  }
  return std::calloc(n, 1);
}

void free_block(void* p, std::size_t n, bool mapped) noexcept {
  if (!mapped)
    std::free(p);
  else if (!page_range::get().give(p, whole_pages(n)))
    munmap(p, n);
}

}  // namespace crystlib::detail
