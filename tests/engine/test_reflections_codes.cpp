// The packed reflection code and the point-range code: every field comes
// back, phases 9 to 16 are negative, indices that do not fit are refused.
#include <gtest/gtest.h>

#include <string>

#include "crystlib/program_stop.h"
#include "engine/fcal1.h"
#include "engine/freflect.h"

namespace {

namespace rm = engine::reflections_mod;

// The cases reach both ends of the phase range (1 and 16), both values of w and both ends of the
// index range, -128 and 127. The mixed signs show that a negative index does not borrow from the
// field next to it.
TEST(ReflectionCode, PacksAndUnpacksEveryField) {
  struct {
    int iph, w, h, k, l;
  } cases[] = {{1, 1, 0, 0, 0},     {1, 2, 1, -1, 2},   {8, 2, 127, 127, 127}, {9, 1, 3, 0, -5},
               {16, 2, -128, -128, -128}, {5, 1, -128, 0, 127}, {12, 2, 17, -64, 99}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.iph);
    const int code = rm::code_reflection(c.iph, c.w, c.h, c.k, c.l);
    EXPECT_EQ(code, rm::irefs_pack(c.iph, c.w, c.h, c.k, c.l));
    EXPECT_EQ(code < 0, c.iph > 8);
    const auto p = rm::irefs_unpack(code);
    EXPECT_EQ(p.iph, c.iph);
    EXPECT_EQ(p.w, c.w);
    EXPECT_EQ(p.h, c.h);
    EXPECT_EQ(p.k, c.k);
    EXPECT_EQ(p.l, c.l);
    // The point sums have their own way of reading the phase from a code, and it has to follow the
    // same sign rule as the unpacking.
    EXPECT_EQ(engine::fcal1::phase_of_code(code), c.iph);
  }
  // The layout of the code.
  EXPECT_EQ(rm::irefs_pack(1, 1, 0, 0, 0), ((9 * 256 + 128) * 256 + 128) * 256 + 128);
  EXPECT_EQ(rm::irefs_pack(9, 1, 0, 0, 0), -rm::irefs_pack(1, 1, 0, 0, 0));
}

// 128 and -129 are the first values beyond each end of the range; 127 and -128 are accepted by the
// test above.
TEST(ReflectionCode, IndicesOutsideThePackingAreRefused) {
  struct {
    int h, k, l;
    const char* shown;
  } cases[] = {{128, 0, 0, "(128,0,0)"}, {0, -129, 0, "(0,-129,0)"}, {1, 2, 300, "(1,2,300)"}};
  for (const auto& c : cases) {
    try {
      rm::code_reflection(11, 1, c.h, c.k, c.l);
      ADD_FAILURE() << c.shown << " was coded";
    } catch (const crystlib::program_stop& e) {
      // The message has to name both the indices and the phase, so a stop can be traced to its
      // reflection.
      const std::string m = e.what();
      EXPECT_NE(m.find(c.shown), std::string::npos) << m;
      EXPECT_NE(m.find("phase 11"), std::string::npos) << m;
    }
  }
}

TEST(ReflectionCode, PointRanges) {
  // The code is first + m * last, so both numbers must stay below m: 17 and 250 give 5000017. The
  // largest pair, 19999 twice, gives 399999999, which still fits an int.
  const int m = 20000;
  struct {
    int first, last;
  } cases[] = {{0, 0}, {1, 1}, {17, 250}, {19999, 19999}};
  for (const auto& c : cases) {
    const int kr = rm::kr_pack(c.first, c.last, m);
    EXPECT_EQ(rm::kr_first(kr, m), c.first);
    EXPECT_EQ(rm::kr_last(kr, m), c.last);
  }
  // A point outside the calculation: first 0, last 1.
  EXPECT_EQ(rm::kr_first(m, m), 0);
  EXPECT_EQ(rm::kr_last(m, m), 1);
}

}  // namespace
