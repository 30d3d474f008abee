// The runtime base: numbered arrays, rounding and remainders, texts, the unit
// table.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <csignal>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "crystlib/farray.h"
#include "crystlib/farray_pages.h"
#include "crystlib/fnum.h"
#include "crystlib/fsmall.h"
#include "crystlib/ftext.h"
#include "crystlib/units.h"

using namespace crystlib;
namespace fs = std::filesystem;

TEST(FArray, ColumnMajorWithLowerBounds) {
  farray<int, 2> a(fb{0, 2}, fb{1, 3});
  EXPECT_EQ(a.lbound(1), 0);
  EXPECT_EQ(a.ubound(1), 2);
  EXPECT_EQ(a.size(2), 3);
  int k = 0;
  for (int j = 1; j <= 3; ++j)
    for (int i = 0; i <= 2; ++i) a(i, j) = k++;
  // The first index runs fastest in storage.
  for (int n = 0; n < 9; ++n) EXPECT_EQ(a.data()[n], n);
  EXPECT_EQ(a.column(2)[0], 3);
  farray<bool, 1> flags(4);
  flags(4) = true;
  EXPECT_TRUE(flags.data()[3]);
  farray<bool, 1> copy = flags;
  EXPECT_TRUE(copy(4));
}

// Whether arrays of a page and more are mapped blocks of their own (under
// AddressSanitizer every block comes from the checked heap).
#if defined(__SANITIZE_ADDRESS__)
static constexpr bool blocks_mapped = false;
#else
static constexpr bool blocks_mapped = true;
#endif

// Pages of [p, p + n) the system holds in memory.
static std::size_t resident_pages(const void* p, std::size_t n) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto first = reinterpret_cast<std::uintptr_t>(p) / page * page;
  const auto last = reinterpret_cast<std::uintptr_t>(p) + n;
  std::vector<unsigned char> in((last - first + page - 1) / page);
  if (mincore(reinterpret_cast<void*>(first), last - first, in.data()) != 0) return in.size();
  return static_cast<std::size_t>(std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; }));
}

// Zeroed arrays of every size, fresh or over memory used before, and arrays
// cleared by zero_fill after being written, hold zeros and nothing else; the
// pages of a large one that nobody writes stay out of memory.
TEST(FArray, ZeroedArraysAreZeroAndTakeMemoryOnlyWhereWritten) {
  for (int n : {1, 100, 10000, 9000 * 4 + 3, 1 << 20}) {
    SCOPED_TRACE(n);
    for (int round = 0; round < 2; ++round) {  // the second over freed, written memory
      farray<float, 1> a(n);
      EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](float x) { return x == 0.0f; }));
      std::fill(a.begin(), a.end(), -1.5f);
    }
    farray<int, 2> b(fb{0, n - 1}, fb{1, 2});
    std::fill(b.begin(), b.end(), 7);
    b(0, 1) = 0;
    b.zero_fill();
    EXPECT_TRUE(std::all_of(b.begin(), b.end(), [](int x) { return x == 0; }));
    // Half written, then cleared: the written half is cleared in place.
    std::fill(b.begin(), b.begin() + n, 3);
    b.zero_fill();
    EXPECT_TRUE(std::all_of(b.begin(), b.end(), [](int x) { return x == 0; }));
    farray<double, 1> c(n);
    c.fill(2.0);
    farray<double, 1> d = c;
    EXPECT_EQ(d(n), 2.0);
  }
  // The allocator may hand back, still resident, memory that earlier tests
  // freed: their free pages go back to the system first, so that the pages
  // counted below are the array's own.
  malloc_trim(0);
  farray<float, 2> big(1 << 20, 4);  // 16 MB
  const std::size_t pages = big.size() * sizeof(float) / static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  EXPECT_LT(resident_pages(big.data(), big.size() * sizeof(float)), pages / 8);
  big(5, 3) = 1.0f;
  big.zero_fill();
  EXPECT_EQ(big(5, 3), 0.0f);
  EXPECT_LT(resident_pages(big.data(), big.size() * sizeof(float)), pages / 8);
  // Strings and other class elements are value-initialised.
  farray<std::string, 2> t(300, 40);
  t(300, 40) = "x";
  t.zero_fill();
  EXPECT_TRUE(std::all_of(t.begin(), t.end(), [](const std::string& x) { return x.empty(); }));
}

// An array mapped for reading keeps every value, those written and the zeros
// of pages never written, whatever its alignment and length; a later write
// and a clearing behave as before.
TEST(FArray, MappedForReadingKeepsTheValues) {
  for (int n : {1, 1000, 4096 * 3 + 5, 212480 / 4}) {
    SCOPED_TRACE(n);
    farray<float, 2> a(n, 3);
    for (int k = 1; k <= n; k += 997) a(k, 2) = static_cast<float>(k);
    detail::map_for_reading(a.data(), a.size() * sizeof(float));
    detail::map_for_reading(&a(1, 2) + 1, 3 * sizeof(float));  // within a page
    for (int k = 1; k <= n; ++k) {
      ASSERT_EQ(a(k, 1), 0.0f);
      ASSERT_EQ(a(k, 2), (k - 1) % 997 == 0 ? static_cast<float>(k) : 0.0f);
      ASSERT_EQ(a(k, 3), 0.0f);
    }
    a(n, 3) = 5.0f;
    EXPECT_EQ(a(n, 3), 5.0f);
    a.zero_fill();
    EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](float x) { return x == 0.0f; }));
  }
}

// Arrays cleared one after the other in a zeroing batch (the page table read
// a window at a time and kept) hold zeros whatever their pages' state: pages
// written before the batch; an array filled in the batch after its pages
// were read (the fill noted), or cleared, written again and cleared again;
// arrays beyond the kept windows; a batch within a batch. A large array
// nobody writes stays out of memory, and after the batch clearing reads the
// table itself again.
TEST(FArray, ZeroingBatchClearsArraysWhateverTheirPagesState) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const int per_page = static_cast<int>(page / sizeof(float));
  auto all = [](const farray<float, 1>& a, float v) {
    return std::all_of(a.begin(), a.end(), [v](float x) { return x == v; });
  };
  auto filled = [](farray<float, 1>& a, float v) {
    a.fill(v);
    detail::zeroing_batch::written(a.data(), a.size() * sizeof(float));
  };
  // Lengths of one page, of pages with a partial one, of more pages than a
  // clearing takes from the kept windows, and of a page and a half.
  for (int n : {per_page, 16 * per_page + 7, 600 * per_page, per_page + per_page / 2}) {
    SCOPED_TRACE(n);
    farray<float, 1> before(n), fresh(n), later(n), again(n);
    before.fill(1.0f);
    {
      detail::zeroing_batch batch;
      before.zero_fill();  // its window and its neighbours' read here
      EXPECT_TRUE(all(before, 0.0f));
      fresh.zero_fill();
      EXPECT_TRUE(all(fresh, 0.0f));
      filled(later, 2.0f);
      later.zero_fill();
      EXPECT_TRUE(all(later, 0.0f));
      again.zero_fill();
      again(1) = 3.0f;
      again(n) = 3.0f;
      again(n / 2) = 3.0f;
      again.zero_fill();
      EXPECT_TRUE(all(again, 0.0f));
      {
        detail::zeroing_batch inner;
        filled(fresh, 4.0f);  // noted in the outer batch's windows too
        fresh.zero_fill();
        EXPECT_TRUE(all(fresh, 0.0f));
      }
      filled(fresh, 5.0f);
      fresh.zero_fill();
      EXPECT_TRUE(all(fresh, 0.0f));
    }
    // Written after the batch and cleared without one.
    fresh.fill(6.0f);
    fresh.zero_fill();
    EXPECT_TRUE(all(fresh, 0.0f));
  }
  if (blocks_mapped) {
    farray<float, 1> big(200 * per_page), other(per_page);
    const std::size_t bytes = big.size() * sizeof(float);
    detail::zeroing_batch batch;
    other.zero_fill();
    big.zero_fill();
    EXPECT_LT(resident_pages(big.data(), bytes), 4u);
    big(7) = 1.0f;
    big(200 * per_page) = 1.0f;
    big.zero_fill();
    EXPECT_LT(resident_pages(big.data(), bytes), 8u);
    EXPECT_TRUE(all(big, 0.0f));
  }
}

// In a copy of the process made by fork, zeroing with the pages dropped
// leaves arrays of every size zero, small and partial pages included, takes
// none of the written pages into the copy's memory, leaves the parent's
// values as they were, and a value written after the zeroing stays.
TEST(FArray, ZeroingByDroppingPagesInAForkedCopy) {
  const std::vector<int> sizes{1, 1000, 2000, 4096 * 3 + 5, 1 << 18};  // 2000: heap, a whole page or two
  std::vector<farray<float, 1>> arrays;
  for (int n : sizes) {
    arrays.emplace_back(n);
    arrays.back().fill(2.5f);
  }
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    detail::zero_by_dropping_pages(true);
    int bad = 0;
    for (auto& a : arrays) a.zero_fill();
    // The largest array's pages were dropped, not copied and written (read
    // before this count, they would show as the system's zero page).
    farray<float, 1>& big = arrays.back();
    if (resident_pages(big.data(), big.size() * sizeof(float)) > 2) bad |= 2;
    for (auto& a : arrays)
      if (!std::all_of(a.begin(), a.end(), [](float x) { return x == 0.0f; })) bad |= 1;
    big(77) = 4.0f;
    if (big(77) != 4.0f || big(78) != 0.0f) bad |= 4;
    _exit(bad);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (auto& a : arrays) EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](float x) { return x == 2.5f; }));
}

// In a forked copy that drops pages, the parts of a range within a page
// (small arrays, the partial pages at either end) are written only where
// they are not zero already: a range that is zero but for one byte, that
// byte at either end of a page's part, at the start or the end of the range
// or beside a page boundary, is zero afterwards, and so is one that was zero
// throughout; the bytes outside the range stay as they were.
TEST(FArray, ZeroingInAForkedCopyClearsEveryByteOfPartialPages) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // (offset of the range from a page start, its length, the byte set in it)
  constexpr std::size_t none = SIZE_MAX;
  struct range_case {
    std::size_t at, length, set;
  };
  const std::vector<range_case> cases{
      {0, 1, 0},                          // a single byte
      {100, 900, 0},                      // inside a page, first byte
      {100, 900, 899},                    // inside a page, last byte
      {100, 900, 450},                    // inside a page, a middle byte
      {100, 900, none},                   // inside a page, zero already
      {page - 8, 16, 7},                  // across a boundary, the byte before it
      {page - 8, 16, 8},                  // across a boundary, the byte after it
      {page - 8, 16, none},               // across a boundary, zero already
      {page - 3, page + 6, 2},            // a whole page between two partial ones: the head
      {page - 3, page + 6, page + 5},     // the tail
      {page - 3, page + 6, page / 2},     // the whole page
      {page - 3, 3 * page + 6, 3 * page}, // several whole pages, the tail
  };
  std::vector<unsigned char*> buffers;
  for (const range_case& c : cases) {
    auto* b = static_cast<unsigned char*>(std::aligned_alloc(page, 5 * page));
    ASSERT_NE(b, nullptr);
    std::memset(b, 0x5a, 5 * page);
    std::memset(b + c.at, 0, c.length);
    if (c.set != none) b[c.at + c.set] = 0x81;
    buffers.push_back(b);
  }
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    detail::zero_by_dropping_pages(true);
    int bad = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const range_case& c = cases[i];
      unsigned char* b = buffers[i];
      detail::zero_bytes(b + c.at, c.length);
      for (std::size_t k = 0; k < 5 * page; ++k) {
        const bool inside = k >= c.at && k < c.at + c.length;
        if (b[k] != (inside ? 0 : 0x5a)) bad |= 1 << (i % 8);
      }
    }
    _exit(bad);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (unsigned char* b : buffers) std::free(b);
}

// A copy made by fork that zeroes as its parent does (pages in memory
// written, pages never written left alone) reads its own page table, not
// the parent's: arrays the copy wrote after the parent had cleared them, in
// whole pages, scattered pages or only the partial ones, read zero once
// cleared in the copy; the parent's values stay.
TEST(FArray, ZeroingInAForkedCopyClearsThePagesTheCopyWrote) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const int n = static_cast<int>(64 * page / sizeof(float)) + 5;
  farray<float, 1> parents(n), copys(n);
  parents.fill(1.5f);
  copys.zero_fill();  // the parent reads its page table before the fork
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int bad = 0;
    const int stride = static_cast<int>(page / sizeof(float));
    for (int step : {1, 7 * stride, n - 1}) {  // every page, scattered pages, the two ends
      for (int k = 1; k <= n; k += step) copys(k) = 3.0f;
      copys(n) = 3.0f;
      copys.zero_fill();
      if (!std::all_of(copys.begin(), copys.end(), [](float x) { return x == 0.0f; })) bad |= 1;
    }
    parents.zero_fill();
    if (!std::all_of(parents.begin(), parents.end(), [](float x) { return x == 0.0f; })) bad |= 2;
    _exit(bad);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(std::all_of(parents.begin(), parents.end(), [](float x) { return x == 1.5f; }));
  EXPECT_TRUE(std::all_of(copys.begin(), copys.end(), [](float x) { return x == 0.0f; }));
}

// Arrays of a few pages (the size of most of the engine's arrays sized to the
// run's maxima) take no memory until written, neither when made nor when
// cleared; a value written in any page, the last partial one included, is
// cleared; moves between such arrays and small ones keep values and blocks.
TEST(FArray, FewPageArraysTakeMemoryOnlyWhereWritten) {
  const bool mapped = blocks_mapped;
  for (int n : {4096, 6000, 7 * 1024 + 1}) {
    SCOPED_TRACE(n);
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(float);
    farray<float, 1> a(n);
    if (mapped) { EXPECT_EQ(resident_pages(a.data(), bytes), 0u); }
    a.zero_fill();
    if (mapped) { EXPECT_EQ(resident_pages(a.data(), bytes), 0u); }
    a(1) = 4.0f;
    a(n) = -2.0f;
    a(n / 2) = 1.0f;
    a.zero_fill();
    if (mapped) { EXPECT_LE(resident_pages(a.data(), bytes), 3u); }  // before reading the others
    EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](float x) { return x == 0.0f; }));
    a(n) = 5.0f;
    farray<float, 1> small(3);
    small(2) = 1.0f;
    std::swap(a, small);
    EXPECT_EQ(small(n), 5.0f);
    EXPECT_EQ(a(2), 1.0f);
    a = std::move(small);
    EXPECT_EQ(a(n), 5.0f);
    farray<float, 1> copy = a;  // a copy is a block of its own
    a.zero_fill();
    EXPECT_EQ(copy(n), 5.0f);
    EXPECT_EQ(a(n), 0.0f);
    a.allocate(2);
    EXPECT_EQ(a(2), 0.0f);
  }
}

// Arrays from a page up take their blocks from the page range, and one made
// where written arrays were given back reads zero: a block under four pages
// is written again (its pages stay in memory), a larger one is dropped and
// takes no memory until written; sizes on either side of one page and of
// four pages.
TEST(FArray, BlocksOfAFewPagesTakenAgainReadZero) {
  const bool mapped = blocks_mapped;
  for (int bytes : {4092, 4096, 4100, 3 * 4096, 4 * 4096 - 4, 4 * 4096, 4 * 4096 + 4, 9 * 4096}) {
    SCOPED_TRACE(bytes);
    const int n = bytes / static_cast<int>(sizeof(int));
    for (int round = 1; round <= 3; ++round) {
      farray<int, 1> a(n);
      if (mapped && bytes >= 4 * 4096) { EXPECT_EQ(resident_pages(a.data(), a.size() * sizeof(int)), 0u); }
      ASSERT_TRUE(std::all_of(a.begin(), a.end(), [](int x) { return x == 0; })) << "round " << round;
      std::fill(a.begin(), a.end(), 7 * round);
      farray<int, 1> b(n);  // made while a is alive: memory of its own
      ASSERT_TRUE(std::all_of(b.begin(), b.end(), [](int x) { return x == 0; })) << "round " << round;
      EXPECT_TRUE(std::all_of(a.begin(), a.end(), [&](int x) { return x == 7 * round; }));
      b(n) = -1;
      a.zero_fill();
      EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](int x) { return x == 0; }));
      EXPECT_EQ(b(n), -1);
      a(1) = 3;
    }
  }
}

// Arrays made and dropped in any order of sizes: the memory of dropped ones is
// taken again by later arrays (neighbours joined, a larger block split), and
// every new array still reads zero with none of its pages in memory, while
// the arrays alive together never share memory.
TEST(FArray, ArraysOverMemoryGivenBackAreZeroAndApart) {
  const bool mapped = blocks_mapped;
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  struct kept {
    farray<int, 1> a;
    int id;
  };
  std::vector<kept> live;
  auto holds_its_id = [](const kept& k) {
    const int n = k.a.size();
    for (int i : {1, n / 3, n / 2 + 1, n}) {
      if (k.a(i) != k.id) return false;
    }
    return true;
  };
  for (int step = 1; step <= 300; ++step) {
    SCOPED_TRACE(step);
    if (live.size() > 12 || (!live.empty() && next(3) == 0)) {
      live.erase(live.begin() + next(static_cast<std::uint32_t>(live.size())));
    } else {
      // From four pages (the smallest block dropped when taken again) to about 70.
      const int n = 4096 + static_cast<int>(next(70000));
      farray<int, 1> a(n);
      if (mapped) { ASSERT_EQ(resident_pages(a.data(), a.size() * sizeof(int)), 0u); }
      ASSERT_TRUE(std::all_of(a.begin(), a.end(), [](int x) { return x == 0; }));
      std::fill(a.begin(), a.end(), step);
      live.push_back({std::move(a), step});
    }
    for (const kept& k : live) ASSERT_TRUE(holds_its_id(k)) << "array " << k.id;
  }
  for (const kept& k : live)
    EXPECT_TRUE(std::all_of(k.a.begin(), k.a.end(), [&](int x) { return x == k.id; })) << "array " << k.id;
}

// Class elements are built when first reached: until then an element reads
// as T{}, a written one keeps its value through copies, moves and later
// reads, zero_fill makes every one T{} again, a walk over data() finds every
// element built, and each built element is destroyed once.
namespace {
struct counted {
  static inline int alive = 0;
  std::string text = "new";
  counted() { ++alive; }
  counted(const counted& o) : text(o.text) { ++alive; }
  counted& operator=(const counted&) = default;
  ~counted() { --alive; }
  bool operator==(const counted& o) const { return text == o.text; }
};
}  // namespace

TEST(FArray, ClassElementsAreBuiltWhenReached) {
  {
    farray<counted, 2> a(200, 300);
    EXPECT_EQ(counted::alive, 0);
    a(7, 9).text = "seven";
    a(200, 300).text = "last";
    EXPECT_EQ(counted::alive, 2);
    EXPECT_EQ(a(7, 9).text, "seven");
    EXPECT_EQ(std::as_const(a)(1, 1).text, "new");
    EXPECT_EQ(counted::alive, 3);

    farray<counted, 2> b = a;  // the built elements copied, the rest still to build
    EXPECT_EQ(counted::alive, 6);
    EXPECT_EQ(b(7, 9).text, "seven");
    EXPECT_EQ(b(200, 300).text, "last");
    EXPECT_EQ(b(8, 9).text, "new");
    EXPECT_TRUE(a == b);
    b(8, 9).text = "other";
    EXPECT_FALSE(a == b);

    farray<counted, 2> c = std::move(b);
    EXPECT_EQ(c(8, 9).text, "other");
    const auto walked = std::count_if(c.begin(), c.end(), [](const counted& x) { return x.text == "new"; });
    EXPECT_EQ(walked, 200 * 300 - 3);

    a.zero_fill();
    EXPECT_EQ(a(7, 9).text, "new");
    EXPECT_EQ(a(200, 300).text, "new");
    a.fill(counted());
    EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](const counted& x) { return x.text == "new"; }));
    a.deallocate();
    c.allocate(3, 3);
    EXPECT_EQ(c(2, 2).text, "new");
  }
  EXPECT_EQ(counted::alive, 0);
  farray<std::string, 1> t(fb{-5, 5});
  t(-5) = std::string(100, 'x');  // a text of its own memory
  t = std::string("all");
  EXPECT_EQ(t(5), "all");
}

#ifdef FARRAY_BOUNDS_CHECK
TEST(FArray, IndexOutsideBoundsIsCaught) {
  farray<double, 1> a(3);
  EXPECT_THROW(a(4) = 1.0, std::out_of_range);
  EXPECT_THROW(a(0) = 1.0, std::out_of_range);
}
#endif

TEST(SmallMatrices, RowsGivenOnPaperStoreColumnMajor) {
  mat3i m = mat3i::from_rows({1, 2, 3, 4, 5, 6, 7, 8, 9});
  EXPECT_EQ(m(1, 3), 3);
  EXPECT_EQ(m(3, 1), 7);
  EXPECT_EQ(m.data()[1], 4);
  vec3i v{1, 0, 0};
  EXPECT_EQ(matmul(m, v), (vec3i{1, 4, 7}));
  EXPECT_EQ(matmul(v, m), (vec3i{1, 2, 3}));
  EXPECT_EQ(matmul(m, mat3i::identity()), m);
  EXPECT_EQ(transpose(m)(1, 3), 7);
}

TEST(Rounding, HalvesAwayFromZeroAndRemainderSigns) {
  struct Case { double x; int nint; int aint; };
  for (const Case& c : {Case{2.5, 3, 2}, Case{-2.5, -3, -2}, Case{0.49999997, 0, 0}, Case{-0.5, -1, 0},
                        Case{1.5, 2, 1}, Case{-1.7, -2, -1}}) {
    EXPECT_EQ(nint(c.x), c.nint) << c.x;
    EXPECT_EQ(int_part(c.x), c.aint) << c.x;
  }
  EXPECT_EQ(nint(2.5f), 3);
  EXPECT_EQ(mod(-7, 3), -1);
  EXPECT_EQ(modulo(-7, 3), 2);
  EXPECT_EQ(modulo(7, -3), -2);
  EXPECT_FLOAT_EQ(mod(-0.25f, 1.0f), -0.25f);
  EXPECT_FLOAT_EQ(modulo(-0.25f, 1.0f), 0.75f);
  EXPECT_DOUBLE_EQ(modulo(2.0, 1.0), 0.0);
  EXPECT_EQ(sign(3, -1), -3);
  EXPECT_EQ(sign(-3, 0), 3);
  EXPECT_FLOAT_EQ(sign(2.0f, -0.0f), -2.0f);
}


// The exponential that skips the library's underflow path gives the
// library's own value to the bit on both sides of where it starts to give 0,
// for floats and doubles.
TEST(Rounding, ExponentialWithoutUnderflowCallsIsTheLibrarysToTheBit) {
  for (double x : {0.0, -1.0, -700.0, -708.5, -745.0, -745.13, -745.1332191019411, -745.1332191019412, -745.2,
                   -745.99999, -746.0, -746.00001, -5498.74, -1.0e300, -HUGE_VAL, std::nan(""), 1.0, 709.0, 710.0}) {
    const double a = exp_or_zero(x), b = std::exp(x);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(a), std::bit_cast<std::uint64_t>(b)) << x;
  }
  for (float x : {0.0f, -1.0f, -87.0f, -103.0f, -103.27f, -103.9f, -103.97f, -103.9721f, -103.99f, -104.0f,
                  -104.001f, -1109.0f, -INFINITY, NAN, 88.0f, 89.0f}) {
    const float a = exp_or_zero(x), b = std::exp(x);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(a), std::bit_cast<std::uint32_t>(b)) << x;
  }
}
TEST(Texts, FixedLengthHelpers) {
  EXPECT_EQ(len_trim("ab  "), 2);
  EXPECT_EQ(len_trim("   "), 0);
  EXPECT_EQ(cut("abcdef", 4), "abcd");
  EXPECT_EQ(cut("ab    cd", 4), "ab");
  EXPECT_EQ(pad("ab", 5), "ab   ");
  EXPECT_EQ(pad("abcdef", 3), "abc");
  EXPECT_TRUE(eq_blank("Fe  ", "Fe"));
  EXPECT_FALSE(eq_blank(" Fe", "Fe"));
  EXPECT_EQ(adjustl("  ab "), "ab   ");
  EXPECT_EQ(adjustr("ab  "), "  ab");
  EXPECT_EQ(substr1("abc", 2, 5), "bc  ");
  EXPECT_EQ(substr1("abc", 3, 2), "");
  EXPECT_EQ(index1("hello", "l"), 3);
  EXPECT_EQ(index1_back("hello", "l"), 4);
  EXPECT_EQ(index1("hello", "z"), 0);
  EXPECT_EQ(scan1("a,b;c", ";,"), 2);
  EXPECT_EQ(verify1("   x", " "), 4);
}

class UnitTable : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("units_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                       "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override {
    units::close_all();
    fs::remove_all(dir);
  }
  std::string path(const char* n) { return (dir / n).string(); }
  fs::path dir;
};

// A byte-order mark before a file's first line is no part of that line,
// whichever way the file is read (held read-only, read and written, or a
// text given as a file), after a rewind and a backspace too; the same bytes
// further on are the line's own.
TEST_F(UnitTable, FirstRecordDropsAByteOrderMark) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string f = path("bom.txt");
  { std::ofstream(f, std::ios::binary) << bom << "COMM title\r\n" << bom << "second\nthird"; }
  auto check = [&](int unit) {
    std::string line;
    EXPECT_EQ(units::read_record(unit, line), 0);
    EXPECT_EQ(line, "COMM title");
    EXPECT_EQ(units::backspace_unit(unit), 0);
    EXPECT_EQ(units::read_record(unit, line), 0);
    EXPECT_EQ(line, "COMM title");
    EXPECT_EQ(units::read_record(unit, line), 0);
    EXPECT_EQ(line, bom + "second");
    EXPECT_EQ(units::rewind_unit(unit), 0);
    EXPECT_EQ(units::read_record(unit, line), 0);
    EXPECT_EQ(line, "COMM title");
    units::close_unit(unit);
  };
  for (const char* action : {"read", "readwrite"}) {
    SCOPED_TRACE(action);
    ASSERT_EQ(units::open_unit(21, f, "old", "asis", action), 0);
    check(21);
  }
  ASSERT_EQ(units::open_unit_on_text(22, "given.txt", bom + "COMM title\n" + bom + "second\n"), 0);
  check(22);
  std::string line = bom + "x";
  units::drop_utf8_bom(line);
  EXPECT_EQ(line, "x");
}

TEST_F(UnitTable, WriteReadBackspaceRewind) {
  const std::string f = path("a.txt");
  ASSERT_EQ(units::open_unit(20, f, "replace", "asis", "readwrite"), 0);
  EXPECT_EQ(units::write_partial(20, "first "), 0);
  EXPECT_EQ(units::write_record(20, "line"), 0);
  EXPECT_EQ(units::write_record(20, "second"), 0);
  EXPECT_EQ(units::rewind_unit(20), 0);
  std::string line;
  EXPECT_EQ(units::read_record(20, line), 0);
  EXPECT_EQ(line, "first line");
  EXPECT_EQ(units::read_record(20, line), 0);
  EXPECT_EQ(line, "second");
  EXPECT_EQ(units::backspace_unit(20), 0);
  EXPECT_EQ(units::read_record(20, line), 0);
  EXPECT_EQ(line, "second");
  EXPECT_EQ(units::read_record(20, line), units::iostat_end);
  EXPECT_EQ(units::unit_of_file(f), 20);
  EXPECT_EQ(units::name_of_unit(20), f);
  units::close_unit(20);
  EXPECT_FALSE(units::is_connected(20));
  EXPECT_EQ(units::unit_of_file(f), 0);
}

// Units never opened read as closed and free, whatever their number; the
// standard units are open without being opened (the error unit is not free);
// the highest units open, are found by their files and are closed by
// close_all.
TEST_F(UnitTable, UnitsNeverOpenedAreClosedAndTheStandardOnesOpen) {
  for (int u : {units::stderr_unit, units::stdin_unit, units::stdout_unit}) {
    SCOPED_TRACE(u);
    EXPECT_TRUE(units::is_connected(u));
    EXPECT_EQ(units::free_unit(u, u), 0);
  }
  for (int u : {377, units::max_unit - 1, units::max_unit}) {
    SCOPED_TRACE(u);
    EXPECT_FALSE(units::is_connected(u));
    EXPECT_EQ(units::name_of_unit(u), "");
    units::close_unit(u);
    EXPECT_FALSE(units::is_connected(u));
    EXPECT_EQ(units::free_unit(u, u), u);
  }
  const std::string a = path("high_a.txt"), b = path("high_b.txt");
  ASSERT_EQ(units::open_unit(units::max_unit, a, "replace"), 0);
  ASSERT_EQ(units::open_unit(units::max_unit - 1, b, "replace"), 0);
  EXPECT_EQ(units::write_record(units::max_unit, "a"), 0);
  EXPECT_EQ(units::unit_of_file(a), units::max_unit);
  EXPECT_EQ(units::unit_of_file(b), units::max_unit - 1);
  EXPECT_EQ(units::free_unit(units::max_unit - 1, units::max_unit), 0);
  EXPECT_EQ(units::free_unit(377, units::max_unit), 377);
  units::close_all();
  EXPECT_FALSE(units::is_connected(units::max_unit));
  EXPECT_FALSE(units::is_connected(units::max_unit - 1));
  EXPECT_TRUE(units::is_connected(units::stdout_unit));
  std::ifstream in(a);
  std::string line;
  EXPECT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "a");
}

// A unit on text in memory reads as a file of that content (records, step
// back, rewind, the end, the bound on the records left), carries the name it
// was given, makes no file under that name, and writes nothing; a text
// without a final line end and an empty text read as from such files.
TEST_F(UnitTable, UnitOnTextReadsAsAFileOfThatContent) {
  const std::string f = path("job.pcr.refused");
  ASSERT_EQ(units::open_unit_on_text(21, f, "first\n\nthird\n"), 0);
  EXPECT_FALSE(fs::exists(f));
  EXPECT_EQ(units::name_of_unit(21), f);
  EXPECT_GE(units::records_left_bound(21), 3);
  std::string line;
  for (const char* want : {"first", "", "third"}) {
    ASSERT_EQ(units::read_record(21, line), 0);
    EXPECT_EQ(line, want);
  }
  EXPECT_EQ(units::backspace_unit(21), 0);
  ASSERT_EQ(units::read_record(21, line), 0);
  EXPECT_EQ(line, "third");
  EXPECT_EQ(units::read_record(21, line), units::iostat_end);
  EXPECT_EQ(units::rewind_unit(21), 0);
  ASSERT_EQ(units::read_record(21, line), 0);
  EXPECT_EQ(line, "first");
  EXPECT_NE(units::write_record(21, "x"), 0);
  // Opened again on other text: the unit reads the new text alone.
  ASSERT_EQ(units::open_unit_on_text(21, f, "last"), 0);
  ASSERT_EQ(units::read_record(21, line), 0);
  EXPECT_EQ(line, "last");
  EXPECT_EQ(units::read_record(21, line), units::iostat_end);
  ASSERT_EQ(units::open_unit_on_text(21, f, ""), 0);
  EXPECT_EQ(units::read_record(21, line), units::iostat_end);
  units::close_unit(21);
  EXPECT_FALSE(units::is_connected(21));
  EXPECT_FALSE(fs::exists(f));
  EXPECT_NE(units::open_unit_on_text(units::stdout_unit, f, "x"), 0);
}

// The unit connected to a file is found under every name of the file (other
// spellings, a symbolic link, Windows separators, trailing blanks) and for a
// file removed while the unit holds it; another file, a hard link (another
// name of the same data, not of the file the unit opened) and a file no unit
// holds find none.
TEST_F(UnitTable, UnitOfAFileIsFoundUnderEveryNameOfTheFile) {
  ASSERT_EQ(units::open_unit(21, path("a.txt"), "replace", "asis", "write"), 0);
  ASSERT_EQ(units::open_unit(22, path("b.txt"), "replace", "asis", "write"), 0);
  ASSERT_EQ(units::open_unit(23, path("gone.txt"), "replace", "asis", "write"), 0);
  fs::remove(path("gone.txt"));
  fs::create_directories(dir / "sub");
  fs::create_symlink(dir / "a.txt", dir / "link.txt");
  fs::create_hard_link(dir / "b.txt", dir / "hard.txt");
  std::string windows = path("a.txt");
  std::replace(windows.begin(), windows.end(), '/', '\\');
  struct Case {
    std::string name;
    int unit;
  };
  for (const Case& c : {Case{path("a.txt"), 21}, Case{(dir / "." / "a.txt").string(), 21},
                        Case{(dir / "sub" / ".." / "a.txt").string(), 21}, Case{path("link.txt"), 21},
                        Case{windows, 21}, Case{path("a.txt") + "  ", 21}, Case{path("b.txt"), 22},
                        Case{path("hard.txt"), 0}, Case{path("gone.txt"), 23},
                        Case{(dir / "sub" / ".." / "gone.txt").string(), 23}, Case{path("never.txt"), 0}}) {
    EXPECT_EQ(units::unit_of_file(c.name), c.unit) << c.name;
  }
}

// Two names of one file (a program must not write over a file it reads
// under another name): the same file through other spellings, a symbolic
// link or a hard link; names of files still to be made compare as paths.
TEST_F(UnitTable, SameFileComparesTheFilesTheNamesReach) {
  units::write_file_replacing(path("a.txt"), std::vector<std::string>{"a"});
  units::write_file_replacing(path("b.txt"), std::vector<std::string>{"a"});
  fs::create_directories(dir / "sub");
  fs::create_symlink(dir / "a.txt", dir / "link.txt");
  fs::create_hard_link(dir / "a.txt", dir / "hard.txt");
  struct Case {
    std::string other;
    bool same;
  };
  for (const Case& c : {Case{path("a.txt"), true}, Case{(dir / "sub" / ".." / "a.txt").string(), true},
                        Case{(dir / "." / "a.txt").string() + " ", true}, Case{path("link.txt"), true},
                        Case{path("hard.txt"), true}, Case{path("b.txt"), false}, Case{path("new.txt"), false},
                        Case{"  ", false}}) {
    EXPECT_EQ(units::same_file(path("a.txt"), c.other), c.same) << c.other;
  }
  EXPECT_TRUE(units::same_file(path("new.txt"), (dir / "sub" / ".." / "new.txt").string()));
  // Names of files still to be made, one through a link to its folder; an
  // existing file against a missing one either way round.
  fs::create_directory_symlink(dir / "sub", dir / "sublink");
  struct Pair {
    std::string a, b;
    bool same;
  };
  for (const Pair& c : {Pair{(dir / "sub" / "new.txt").string(), (dir / "sublink" / "new.txt").string(), true},
                        Pair{(dir / "sublink" / "new.txt").string(), (dir / "sub" / "other.txt").string(), false},
                        Pair{path("a.txt"), (dir / "sublink" / ".." / "new.txt").string(), false},
                        Pair{(dir / "sublink" / "a.txt").string(), path("a.txt"), false},
                        Pair{(dir / "sublink" / ".." / "a.txt").string(), path("a.txt"), true}}) {
    EXPECT_EQ(units::same_file(c.a, c.b), c.same) << c.a << " " << c.b;
  }
}

// A message written on the screen goes to the error stream too only where
// that is another file: a terminal (or one file) that takes both streams
// shows it once.
TEST_F(UnitTable, ErrorCopyOnlyWhereTheErrorStreamGoesElsewhere) {
  struct Case {
    const char* name;
    const char* out;
    const char* err;
    bool append_err;
  };
  for (const Case& c : {Case{"one file", "both.txt", "both.txt", true}, Case{"two files", "out.txt", "err.txt", false}}) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(units::redirect_standard(units::stdout_unit, path(c.out)), 0);
    ASSERT_EQ(units::redirect_standard(units::stderr_unit, path(c.err), c.append_err), 0);
    EXPECT_EQ(units::same_destination(units::stdout_unit, units::stderr_unit), std::string(c.out) == c.err);
    units::write_record(units::stdout_unit, " => File: x.red not found!");
    EXPECT_EQ(units::write_error_copy(units::stdout_unit, " => File: x.red not found!"), 0);
    units::redirect_standard(units::stdout_unit, "");
    units::redirect_standard(units::stderr_unit, "");
    std::ifstream out(path(c.out)), err(path(c.err));
    const std::string o((std::istreambuf_iterator<char>(out)), {}), e((std::istreambuf_iterator<char>(err)), {});
    EXPECT_EQ(o, " => File: x.red not found!\n");
    EXPECT_EQ(e, " => File: x.red not found!\n");
  }
  // A unit that is not connected is no destination.
  EXPECT_FALSE(units::same_destination(units::stdout_unit, 77));
}

TEST_F(UnitTable, StatusRulesAndWindowsLines) {
  const std::string f = path("dos.txt");
  {
    std::ofstream o(f, std::ios::binary);
    o << "one\r\ntwo\r\nlast";
  }
  EXPECT_NE(units::open_unit(21, path("missing.txt"), "old"), 0);
  EXPECT_NE(units::open_unit(21, f, "new"), 0);
  ASSERT_EQ(units::open_unit(21, f, "old", "asis", "read"), 0);
  std::string line;
  for (const char* want : {"one", "two", "last"}) {
    ASSERT_EQ(units::read_record(21, line), 0);
    EXPECT_EQ(line, want);
  }
  EXPECT_EQ(units::read_record(21, line), units::iostat_end);
  EXPECT_NE(units::write_record(21, "x"), 0) << "a unit opened for reading refuses writes";
  units::close_unit(21);

  ASSERT_EQ(units::open_unit(22, f, "unknown", "append", "write"), 0);
  units::write_record(22, "appended");
  units::close_unit(22);
  ASSERT_EQ(units::open_unit(22, f, "old", "asis", "read"), 0);
  int n = 0;
  while (units::read_record(22, line) == 0) ++n;
  EXPECT_EQ(n, 3) << "the unterminated last line and the appended text share a record";
  units::close_unit(22, "delete");
  EXPECT_FALSE(units::file_exists(f));
}

// A file opened for reading alone gives its records, whatever way they are
// asked for in turn, as the file holds them: a step back, a bounded read
// (a record too long stays unread), the bound on the records left, text the
// file gains after its end was reached, and a rewind after the file changed.
TEST_F(UnitTable, ReadOnlyFileKeepsItsPlaceAcrossEveryWayOfReading) {
  const std::string f = path("data.txt");
  {
    std::ofstream o(f, std::ios::binary);
    o << "first\r\n\nthird is long\nfourth\n";
  }
  ASSERT_EQ(units::open_unit(23, f, "old", "asis", "read"), 0);
  std::string line;
  ASSERT_EQ(units::read_record(23, line), 0);
  EXPECT_EQ(line, "first");
  EXPECT_EQ(units::records_left_bound(23), 29 - 7 + 1);
  ASSERT_EQ(units::read_record(23, line), 0);
  EXPECT_EQ(line, "");
  ASSERT_EQ(units::backspace_unit(23), 0);
  ASSERT_EQ(units::backspace_unit(23), 0);
  ASSERT_EQ(units::read_record(23, line), 0);
  EXPECT_EQ(line, "first");
  ASSERT_EQ(units::read_record(23, line), 0);
  EXPECT_EQ(units::read_record_bounded(23, line, 5), units::iostat_record_too_long);
  EXPECT_EQ(line, "third");
  ASSERT_EQ(units::read_record(23, line), 0);
  EXPECT_EQ(line, "third is long");
  ASSERT_EQ(units::read_record_bounded(23, line, 10), 0);
  EXPECT_EQ(line, "fourth");
  EXPECT_EQ(units::read_record(23, line), units::iostat_end);
  ASSERT_EQ(units::backspace_unit(23), 0);
  ASSERT_EQ(units::read_record(23, line), 0);
  EXPECT_EQ(line, "fourth");
  {
    std::ofstream o(f, std::ios::binary | std::ios::app);
    o << "fifth\n";
  }
  ASSERT_EQ(units::read_record(23, line), 0);
  EXPECT_EQ(line, "fifth");
  EXPECT_EQ(units::read_record(23, line), units::iostat_end);
  {
    std::ofstream o(f, std::ios::binary);
    o << "new\n";
  }
  ASSERT_EQ(units::rewind_unit(23), 0);
  ASSERT_EQ(units::read_record(23, line), 0);
  EXPECT_EQ(line, "new");
  EXPECT_EQ(units::read_record(23, line), units::iostat_end);
  units::close_unit(23);
}

TEST_F(UnitTable, FreeUnitsBackslashesAndScratch) {
  const int u = units::free_unit();
  EXPECT_GE(u, 10);
  const std::string f = path("w.txt");
  std::string win = f;
  std::replace(win.begin(), win.end(), '/', '\\');
  ASSERT_EQ(units::open_unit(u, win, "replace"), 0);
  EXPECT_TRUE(units::file_exists(f));
  EXPECT_NE(units::free_unit(u, u), u);
  units::close_unit(u);
  ASSERT_EQ(units::open_unit(30, "", "scratch"), 0);
  const std::string s = units::name_of_unit(30);
  EXPECT_TRUE(units::file_exists(s));
  units::close_unit(30);
  EXPECT_FALSE(units::file_exists(s));
  EXPECT_NE(units::open_unit(5, f, "old"), 0) << "the standard units cannot be reopened";
}

namespace {

std::string slurp(const std::string& f) {
  std::ifstream in(f, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Names in the directory other than those listed: a temporary left behind.
std::vector<std::string> strays(const fs::path& dir, const std::vector<std::string>& known) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (std::find(known.begin(), known.end(), n) == known.end()) out.push_back(n);
  }
  return out;
}

}  // namespace

TEST_F(UnitTable, ReplacingWriterKeepsModeLinksAndRefusesReadOnly) {
  const std::string f = path("out.txt");
  const std::vector<std::string> one{"alpha", "beta"}, two{"gamma"};
  ASSERT_EQ(units::write_file_replacing(f, one), 0);
  EXPECT_EQ(slurp(f), "alpha\nbeta\n");

  fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(units::write_file_replacing(f, two), 0);
  EXPECT_EQ(slurp(f), "gamma\n");
  EXPECT_EQ(fs::status(f).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // A link to the file: the file it names is rewritten, the link stays.
  const std::string link = path("link.txt");
  fs::create_symlink("out.txt", link);
  ASSERT_EQ(units::write_file_replacing(link, one), 0);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(slurp(f), "alpha\nbeta\n");

  // A link planted where an older writer put its temporary is never followed.
  const std::string victim = path("victim.txt");
  ASSERT_EQ(units::write_file_replacing(victim, two), 0);
  fs::create_symlink("victim.txt", path("out.txt.tmp~"));
  ASSERT_EQ(units::write_file_replacing(f, two), 0);
  EXPECT_EQ(slurp(victim), "gamma\n");

  // A read-only file is refused and left as it was.
  fs::permissions(f, fs::perms::owner_read);
  std::string why;
  EXPECT_NE(units::write_file_replacing(f, one, &why), 0);
  EXPECT_EQ(why, "open");
  EXPECT_EQ(slurp(f), "gamma\n");
  // A directory that does not exist.
  EXPECT_NE(units::write_file_replacing(path("no/such/dir.txt"), one, &why), 0);
  EXPECT_TRUE(strays(dir, {"out.txt", "link.txt", "victim.txt", "out.txt.tmp~"}).empty());
}

// Files written one after another hold their own lines and nothing of the
// file before: a large one (lines across the points where the writer hands
// its text on, a line longer than that on its own), then a small one, an
// empty one and a large one again.
TEST_F(UnitTable, ReplacingWriterFilesHoldTheirOwnLinesWhateverTheirSizes) {
  std::vector<std::string> large;
  for (int i = 0; i < 3000; ++i) large.push_back(std::string(static_cast<std::size_t>(i % 97), 'a' + i % 26));
  large[1500] = std::string(150000, 'L');
  auto text_of = [](const std::vector<std::string>& lines) {
    std::string t;
    for (const std::string& l : lines) t += l + "\n";
    return t;
  };
  const std::vector<std::string> small{"one", "", "three"}, none;
  struct Step {
    const char* name;
    const std::vector<std::string>* lines;
  };
  for (const Step& s : {Step{"large.txt", &large}, Step{"small.txt", &small}, Step{"none.txt", &none},
                        Step{"again.txt", &large}}) {
    ASSERT_EQ(units::write_file_replacing(path(s.name), *s.lines), 0) << s.name;
    EXPECT_EQ(slurp(path(s.name)), text_of(*s.lines)) << s.name;
  }
}

TEST_F(UnitTable, ReplacingWriterLeavesOldFileOnFailedWriteAndNeverInterleaves) {
  const std::string f = path("big.txt"), g = path("big.bin");
  ASSERT_EQ(units::write_file_replacing(f, std::vector<std::string>{"good"}), 0);
  ASSERT_EQ(units::write_bytes_replacing(g, std::string("\0\1\2", 3)), 0);
  EXPECT_EQ(slurp(g), std::string("\0\1\2", 3));
  // A file-size limit makes the writes fail part way, as a full disk does:
  // the text writer and the binary writer both say so.
  const std::vector<std::string> big(2000, std::string(100, 'x'));
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit lim{20000, 20000};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    std::string why;
    const int text = units::write_file_replacing(f, big) == 0 ? 0 : 1;
    const int bin = units::write_bytes_replacing(g, std::string(200000, '\0'), &why) != 0 && why == "write" ? 2 : 0;
    ::_exit(text + bin);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3) << "a failed write is reported";
  EXPECT_EQ(slurp(f), "good\n");
  EXPECT_EQ(slurp(g), std::string("\0\1\2", 3));
  EXPECT_TRUE(strays(dir, {"big.txt", "big.bin"}).empty());

  // Two processes replacing one file: it always holds one whole version.
  const std::vector<std::string> a(300, std::string(60, 'a')), b(300, std::string(60, 'b'));
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    int bad = 0;
    for (int i = 0; i < 40; ++i) bad += units::write_file_replacing(f, a) != 0;
    ::_exit(bad);
  }
  std::string whole_a, whole_b;
  for (const auto& l : a) whole_a += l + "\n";
  for (const auto& l : b) whole_b += l + "\n";
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(units::write_file_replacing(f, b), 0);
    const std::string now = slurp(f);
    EXPECT_TRUE(now == whole_a || now == whole_b);
  }
  ::waitpid(other, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string last = slurp(f);
  EXPECT_TRUE(last == whole_a || last == whole_b);
  EXPECT_TRUE(strays(dir, {"big.txt", "big.bin"}).empty());
}

// Replacements in a batch: each target keeps its old content until the batch
// ends, then holds the last version written; a file written twice, or opened
// through a unit, is put in place first; a refused file is refused at once;
// a temporary that cannot be renamed is reported and removed; a program that
// exits inside a batch still puts its files in place.
// A batch's files are flushed together, by several threads: every file of
// batches of any size lands with its own text, and a file that cannot land
// (its target turned into a directory), wherever it stands in the batch, is
// the one reported while all the others land.
TEST_F(UnitTable, EveryFileOfALargeBatchLandsWithItsOwnText) {
  struct batch_case {
    int files;
    int failing;  // index of the file whose target becomes a directory, -1 none
  };
  const batch_case cases[] = {{1, -1}, {2, -1}, {8, -1}, {9, -1}, {17, -1}, {70, -1},
                              {1, 0},  {9, 0},  {9, 5},  {9, 8},  {17, 16}, {70, 66}};
  int round = 0;
  for (const batch_case& c : cases) {
    SCOPED_TRACE("files " + std::to_string(c.files) + " failing " + std::to_string(c.failing));
    const fs::path sub = dir / ("round" + std::to_string(round++));
    fs::create_directories(sub);
    auto name = [&](int i) { return (sub / ("f" + std::to_string(i) + ".txt")).string(); };
    auto text = [&](int i) { return "file " + std::to_string(i) + " of " + std::to_string(c.files); };
    std::string why;
    {
      units::replacement_batch batch;
      for (int i = 0; i < c.files; ++i) {
        ASSERT_EQ(units::write_file_replacing(name(i), std::vector<std::string>{text(i), std::string(i * 97, 'x')}), 0);
        if (i == c.failing) fs::create_directory(name(i));
      }
      EXPECT_EQ(units::finish_replacements(&why), c.failing < 0 ? 0 : units::iostat_error);
    }
    EXPECT_EQ(why, c.failing < 0 ? std::string() : name(c.failing));
    std::vector<std::string> names;
    for (int i = 0; i < c.files; ++i) {
      names.push_back(fs::path(name(i)).filename().string());
      if (i == c.failing) {
        EXPECT_TRUE(fs::is_directory(name(i)));
        continue;
      }
      EXPECT_EQ(slurp(name(i)), text(i) + "\n" + std::string(i * 97, 'x') + "\n") << name(i);
    }
    EXPECT_TRUE(strays(sub, names).empty()) << "no temporary is left";
  }
}

// A pending file is found under the names of its folder as the folder
// stands when asked: the same folder under another spelling, and not once
// the name of its folder is taken by another folder (a link to it), nor by
// a folder that was made again; a relative name from the working folder.
TEST_F(UnitTable, PendingFileFoundThroughItsFolderAsItStands) {
  fs::create_directories(dir / "one");
  fs::create_directories(dir / "other");
  const std::string in_one = path("one/x.txt");
  const fs::path here = fs::current_path();
  {
    units::replacement_batch batch;
    ASSERT_EQ(units::write_file_replacing(in_one, std::vector<std::string>{"x"}), 0);
    EXPECT_TRUE(units::replacement_pending(in_one));
    EXPECT_TRUE(units::replacement_pending(path("other/../one/x.txt")));
    EXPECT_FALSE(units::replacement_pending(path("other/x.txt")));
    fs::current_path(dir / "one");
    EXPECT_TRUE(units::replacement_pending("x.txt"));
    fs::current_path(dir / "other");
    EXPECT_FALSE(units::replacement_pending("x.txt")) << "another working folder";
    fs::current_path(here);
    // The folder moves away and its name becomes a link to the other one.
    fs::rename(dir / "one", dir / "moved");
    fs::create_directory_symlink("other", dir / "one");
    EXPECT_FALSE(units::replacement_pending(in_one));
    fs::remove(dir / "one");
    fs::rename(dir / "moved", dir / "one");
    EXPECT_TRUE(units::replacement_pending(in_one));
  }
  EXPECT_FALSE(units::replacement_pending(in_one));
  EXPECT_TRUE(fs::exists(in_one));
  EXPECT_FALSE(fs::exists(dir / "other" / "x.txt"));
}

TEST_F(UnitTable, ReplacementsInABatchLandTogetherInOrder) {
  const std::string a = path("a.txt"), b = path("b.txt"), c = path("c.txt"), ro = path("ro.txt");
  ASSERT_EQ(units::write_file_replacing(a, std::vector<std::string>{"a0"}), 0);
  ASSERT_EQ(units::write_file_replacing(ro, std::vector<std::string>{"ro"}), 0);
  fs::permissions(ro, fs::perms::owner_read);
  {
    units::replacement_batch outer;
    ASSERT_EQ(units::write_file_replacing(a, std::vector<std::string>{"a1"}), 0);
    ASSERT_EQ(units::write_bytes_replacing(b, std::string("b\0b", 3)), 0);
    EXPECT_EQ(slurp(a), "a0\n") << "in place only when the batch ends";
    EXPECT_FALSE(fs::exists(b));
    EXPECT_TRUE(units::replacement_pending(a));
    // Found under any name of the file: another spelling, or a link to it.
    const fs::path ap(a);
    EXPECT_TRUE(units::replacement_pending((ap.parent_path() / "." / ap.filename()).string()));
    fs::create_symlink(ap.filename(), path("link_to_a.txt"));
    EXPECT_TRUE(units::replacement_pending(path("link_to_a.txt")));
    EXPECT_FALSE(units::replacement_pending(path("link_to_a.txtx")));
    fs::remove(path("link_to_a.txt"));
    {
      units::replacement_batch inner;  // joins the outer one
      ASSERT_EQ(units::write_file_replacing(c, std::vector<std::string>{"c1"}), 0);
    }
    EXPECT_FALSE(fs::exists(c)) << "a nested batch does not end the outer one";
    // Written again: the first version lands, then the second waits.
    ASSERT_EQ(units::write_file_replacing(a, std::vector<std::string>{"a2"}), 0);
    EXPECT_EQ(slurp(b), std::string("b\0b", 3));
    EXPECT_EQ(slurp(a), "a1\n");
    // Opened through a unit: read as it will stand.
    const int u = units::free_unit();
    ASSERT_EQ(units::open_unit(u, a, "old", "asis", "read"), 0);
    std::string line;
    ASSERT_EQ(units::read_record(u, line), 0);
    EXPECT_EQ(line, "a2");
    units::close_unit(u);
    std::string why;
    EXPECT_NE(units::write_file_replacing(ro, std::vector<std::string>{"x"}, &why), 0);
    EXPECT_EQ(why, "open");
    // A target that becomes a directory cannot take its file.
    ASSERT_EQ(units::write_file_replacing(c, std::vector<std::string>{"c2"}), 0);
    fs::remove(c);
    fs::create_directory(c);
    ASSERT_EQ(units::write_file_replacing(b, std::vector<std::string>{"b2"}), 0);
    EXPECT_NE(units::finish_replacements(&why), 0);
    EXPECT_EQ(why, c);
    EXPECT_EQ(slurp(b), "b2\n") << "the files after a failed one still land";
    EXPECT_EQ(units::finish_replacements(&why), 0) << "a failure is reported once";
    // Found when the file is written again: kept for the next check.
    ASSERT_EQ(units::write_file_replacing(c + "/x", std::vector<std::string>{"x"}), 0);
    fs::remove_all(c);
    fs::create_directories(c + "/x");
    EXPECT_NE(units::write_file_replacing(c + "/x", std::vector<std::string>{"y"}, &why), 0);
    EXPECT_NE(units::finish_replacements(&why), 0);
    EXPECT_EQ(why, c + "/x");
    fs::remove_all(c);
    ASSERT_EQ(units::write_file_replacing(c, std::vector<std::string>{"c3"}), 0);
  }
  EXPECT_FALSE(units::replacement_pending(c));
  EXPECT_EQ(slurp(c), "c3\n");
  EXPECT_EQ(slurp(ro), "ro\n");
  EXPECT_TRUE(strays(dir, {"a.txt", "b.txt", "c.txt", "ro.txt"}).empty());

  std::fflush(nullptr);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    static units::replacement_batch* left = new units::replacement_batch;  // never ended
    (void)left;
    const int st = units::write_file_replacing(a, std::vector<std::string>{"at exit"});
    std::exit(st);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(slurp(a), "at exit\n");
  EXPECT_TRUE(strays(dir, {"a.txt", "b.txt", "c.txt", "ro.txt"}).empty());
}

// Descriptors of this process on files of dir that no longer have a name.
int held_unnamed(const fs::path& dir) {
  int n = 0;
  for (const fs::directory_entry& e : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::string to = fs::read_symlink(e.path(), ec).string();
    if (!ec && to.rfind(dir.string() + "/", 0) == 0 && to.ends_with(" (deleted)")) ++n;
  }
  return n;
}

// A file put in place on a decision taken while the batch flushes: in place
// when the decision is yes, the old file kept when no or when the decision
// stops (the stop passed on), the batch's other files in place in every
// case, no temporary left; outside a batch, or with nothing decided, nothing
// is written.
TEST_F(UnitTable, AFileWaitingForADecisionLandsOnlyWhenWanted) {
  const std::string f = path("decided.txt"), other = path("other.txt");
  enum class answer { yes, no, stops };
  struct row {
    const char* what;
    answer said;
    bool in_batch;
  };
  const row rows[] = {
      {"wanted", answer::yes, true},
      {"not wanted", answer::no, true},
      {"the decision stops", answer::stops, true},
      {"no batch", answer::yes, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_EQ(units::write_file_replacing(f, std::vector<std::string>{"old"}), 0);
    bool asked = false;
    const std::function<bool()> decide = [&] {
      asked = true;
      if (r.said == answer::stops) throw std::runtime_error("stopped");
      return r.said == answer::yes;
    };
    {
      std::optional<units::replacement_batch> batch;
      if (r.in_batch) batch.emplace();
      ASSERT_EQ(units::write_file_replacing(other, std::vector<std::string>{r.what}), 0);
      int status = -1;
      bool stopped = false;
      try {
        status = units::write_file_replacing_if(f, std::vector<std::string>{"new"}, decide);
      } catch (const std::runtime_error&) {
        stopped = true;
      }
      EXPECT_EQ(stopped, r.said == answer::stops);
      if (!stopped) {
        EXPECT_EQ(status == 0, r.in_batch);
      }
      EXPECT_EQ(asked, r.in_batch);
      // Settled with the decision: the other file is in place already.
      EXPECT_EQ(slurp(other), std::string(r.what) + "\n");
    }
    EXPECT_EQ(slurp(f), r.in_batch && r.said == answer::yes ? "new\n" : "old\n");
    EXPECT_EQ(units::finish_replacements(), 0);
    EXPECT_TRUE(strays(dir, {"decided.txt", "other.txt"}).empty());
  }
}

// With the hold on, the files that replacements and outputs opened afresh
// displace stay open until they are released, and a child process lets them
// go: the names end as they end without the hold (content, mode, links), and
// a file of two names or reached through a symbolic link is emptied in place,
// and a read-only file is opened (or refused) as without the hold.
TEST_F(UnitTable, DisplacedFilesAreHeldUntilAChildLetsThemGo) {
  const std::string old_text(20000, 'x');
  struct file_case {
    const char* name;
    bool batch;         // replaced by the replacing writer in a batch, else opened "replace" by a unit
    const char* other;  // a second name: "=name" a hard link, "@name" a symbolic link to the file
    bool displaced;     // the old file is left without a name
    fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  };
  const file_case cases[] = {
      {"written.txt", true, nullptr, true},
      {"listing.txt", false, nullptr, true},
      {"linked.txt", false, "=linked_too.txt", false},
      {"target.txt", false, "@via_link.txt", false},
      {"read_only.txt", false, nullptr, false, fs::perms::owner_read},
  };
  // Per case, whether the unit could open it and what it then held, with
  // and without the hold.
  std::vector<std::string> outcome[2];
  for (const bool hold : {true, false}) {
    SCOPED_TRACE(hold ? "held" : "not held");
    units::hold_displaced_files(hold);
    std::vector<std::string> known;
    int expect_held = 0;
    for (const file_case& c : cases) {
      {
        std::ofstream(path(c.name)) << old_text;
      }
      fs::permissions(path(c.name), c.mode);
      known.push_back(c.name);
      if (c.other) {
        if (c.other[0] == '=')
          fs::create_hard_link(path(c.name), path(c.other + 1));
        else
          fs::create_symlink(c.name, path(c.other + 1));
        known.push_back(c.other + 1);
      }
      if (hold && c.displaced) ++expect_held;
    }
    {
      units::replacement_batch batch;
      for (const file_case& c : cases) {
        const std::string name = path(c.other && c.other[0] == '@' ? c.other + 1 : c.name);
        if (c.batch) {
          ASSERT_EQ(units::write_file_replacing(name, std::vector<std::string>{"new"}), 0);
        } else {
          const int u = units::free_unit();
          const bool opened = units::open_unit(u, name, "replace", "asis", "write") == 0;
          if (opened) {
            ASSERT_EQ(units::write_record(u, "new"), 0);
            units::close_unit(u);
          }
          // (The superuser opens a read-only file; others are refused it.)
          if (c.mode == fs::perms::owner_read) {
            outcome[hold].push_back((opened ? "opened: " : "refused: ") + slurp(path(c.name)).substr(0, 4));
            continue;
          }
          ASSERT_TRUE(opened);
        }
      }
    }
    // A removed file given to the release.
    const int gone = ::open(path("gone.txt").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(gone, 0);
    ASSERT_EQ(::write(gone, "g", 1), 1);
    fs::remove(path("gone.txt"));
    units::close_when_released(gone);
    if (hold) ++expect_held;

    EXPECT_EQ(held_unnamed(dir), expect_held);
    for (const file_case& c : cases) {
      SCOPED_TRACE(c.name);
      if (c.mode == fs::perms::owner_read) continue;
      EXPECT_EQ(slurp(path(c.name)), "new\n");
      EXPECT_EQ(fs::status(path(c.name)).permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
      if (c.other && c.other[0] == '=') {
        EXPECT_EQ(slurp(path(c.other + 1)), "new\n");
      }
      if (c.other && c.other[0] == '@') {
        EXPECT_TRUE(fs::is_symlink(path(c.other + 1)));
      }
    }
    const int pid = units::release_displaced_files();
    EXPECT_EQ(held_unnamed(dir), 0);
    if (hold) {
      ASSERT_GT(pid, 0);
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    } else {
      EXPECT_EQ(pid, 0);
    }
    EXPECT_TRUE(strays(dir, known).empty());
    for (const std::string& k : known) fs::remove(path(k.c_str()));
  }
  units::hold_displaced_files(false);
  EXPECT_EQ(outcome[true], outcome[false]);
}
