// Numbered arrays when memory runs out: an allocation that throws leaves no
// element destroyed that was never built and the array as it was. The
// array forms of operator new and delete are replaced in this binary so
// that a test can make the next array allocation fail; unarmed they do what
// the library's do.
#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <string>

#include "crystlib/farray.h"

namespace {
int fail_next_array_new = -1;  // array allocations still to pass before one fails (-1: none fails)
}  // namespace

void* operator new[](std::size_t n) {
  if (fail_next_array_new == 0) {
    fail_next_array_new = -1;
    throw std::bad_alloc();
  }
  if (fail_next_array_new > 0) --fail_next_array_new;
  return ::operator new(n);
}
// The array forms hand the block to the single-object operator delete, as the
// library's own do; the pairing is right, since operator new[] above takes it
// from the single-object operator new. Inlined into a new[]/delete[] pair,
// GCC sees only the outer calls and warns of a mismatched delete: kept out of
// line, the pair it checks is new[] with delete[].
[[gnu::noinline]] void operator delete[](void* p) noexcept { ::operator delete(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { ::operator delete(p); }

using namespace crystlib;

namespace {
struct tracked {
  static inline int alive = 0;
  std::string text = "built";
  tracked() { ++alive; }
  tracked(const tracked& o) : text(o.text) { ++alive; }
  tracked& operator=(const tracked&) = default;
  ~tracked() { --alive; }
};

struct disarm {
  disarm() { fail_next_array_new = -1; }
  ~disarm() { fail_next_array_new = -1; }
};
}  // namespace

TEST(FArrayMemory, AFailedAllocationDestroysNothingUnbuiltAndKeepsTheArray) {
  disarm guard;
  struct step {
    const char* what;
    int passing;  // array allocations of the step before the one that fails
    void (*run)(farray<tracked, 2>& a);
  };
  const step steps[] = {
      {"allocate", 0, [](farray<tracked, 2>& a) { a.allocate(40, 50); }},
      {"copy", 0, [](farray<tracked, 2>& a) { farray<tracked, 2> b = a; }},
      {"copy assignment", 1, [](farray<tracked, 2>& a) {
         farray<tracked, 2> b(2, 2);
         b = a;
       }},
  };
  for (const step& s : steps) {
    SCOPED_TRACE(s.what);
    {
      farray<tracked, 2> a(3, 4);
      a(2, 3).text = "kept";
      ASSERT_EQ(tracked::alive, 1);
      fail_next_array_new = s.passing;
      EXPECT_THROW(s.run(a), std::bad_alloc);
      fail_next_array_new = -1;
      EXPECT_EQ(tracked::alive, 1);
      EXPECT_EQ(a.size(1), 3);
      EXPECT_EQ(a.size(2), 4);
      EXPECT_EQ(a(2, 3).text, "kept");
      EXPECT_EQ(a(3, 4).text, "built");
    }
    EXPECT_EQ(tracked::alive, 0);
  }
}
