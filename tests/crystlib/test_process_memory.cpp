// The heap set up for a run: blocks written, given back and taken again read
// zero where the program asks for zeroed memory, and the grown heap's memory
// is whole and writable to its last byte, across the sizes that the heap now
// serves in place of a mapping and those still mapped apart; and it grows
// ahead only where no limit on the process's data applies.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "crystlib/farray.h"
#include "crystlib/process_memory.h"
#include "test_temp.h"

namespace {

bool all_zero(const unsigned char* p, std::size_t n) {
  return std::all_of(p, p + n, [](unsigned char c) { return c == 0; });
}

}  // namespace

TEST(ProcessMemory, BlocksGivenBackDirtyAreZeroWhenTakenZeroedAgain) {
  crystlib::settle_heap();
  crystlib::settle_heap();  // a second call changes nothing
  // Below a page, tables of a pattern (heap, formerly mapped), the heap's
  // first part whole, and blocks mapped apart.
  const std::size_t sizes[] = {24, 4000, 200 << 10, 900 << 10, 3 << 20, 12 << 20, 40 << 20};
  for (const std::size_t n : sizes) {
    SCOPED_TRACE(n);
    // Written to the last byte (the heap's pages are all usable), given back.
    std::vector<void*> dirty;
    for (int k = 0; k < 3; ++k) {
      auto* p = static_cast<unsigned char*>(std::malloc(n));
      ASSERT_NE(p, nullptr);
      std::memset(p, 0xA5, n);
      EXPECT_EQ(p[n - 1], 0xA5);
      dirty.push_back(p);
    }
    for (void* p : dirty) std::free(p);
    auto* z = static_cast<unsigned char*>(std::calloc(n, 1));
    ASSERT_NE(z, nullptr);
    EXPECT_TRUE(all_zero(z, n));
    std::free(z);
    // An array of the library takes its block zeroed as well, and reads zero
    // after a fill and a zeroing.
    crystlib::farray<unsigned char, 1> a;
    a.allocate(static_cast<int>(n));
    EXPECT_TRUE(all_zero(a.data(), n));
    std::memset(a.data(), 0x5A, n);
    a.zero_fill();
    EXPECT_TRUE(all_zero(a.data(), n));
  }
}

// In a process of its own (the test binary run again), so that the heap is
// as the C library set it: the heap grows ahead only when no limit on the
// data or the address space applies, where the part grown ahead would count
// against the limit.
TEST(ProcessMemory, TheHeapGrowsAheadOnlyWithoutALimitOnData) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct rlimit data {};
  ASSERT_EQ(getrlimit(RLIMIT_DATA, &data), 0);
  struct rlimit space {};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &space), 0);
  const bool unlimited = data.rlim_cur == RLIM_INFINITY && space.rlim_cur == RLIM_INFINITY;
#if defined(__SANITIZE_ADDRESS__)
  const bool grows = false;  // the sanitizer's heap is left alone
#else
  const bool grows = unlimited;
#endif
  struct case_ {
    const char* what;
    bool limited;
    bool expect_growth;
  };
  const case_ cases[] = {
      {"no limit", false, grows},
      {"a limit on data", true, false},
  };
  for (const case_& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.limited && !unlimited) continue;  // (a limit set outside the test)
    EXPECT_EXIT(
        {
          // This process ends by _Exit (under a data limit the sanitizers'
          // own work at exit fails): its scratch folders go first, while it
          // can still allocate.
          test_temp_remove_now();
          if (c.limited) {
            struct rlimit lim = data;
            lim.rlim_cur = std::min<rlim_t>(data.rlim_max, rlim_t{1} << 34);
            if (setrlimit(RLIMIT_DATA, &lim) != 0) std::_Exit(3);
          }
          const auto* before = static_cast<char*>(sbrk(0));
          crystlib::settle_heap();
          const auto* after = static_cast<char*>(sbrk(0));
          const bool grew = after - before >= (std::ptrdiff_t{12} << 20);
          std::_Exit(grew == c.expect_growth ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}
