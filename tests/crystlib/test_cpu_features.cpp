// The processor features the kernels choose among: the answers read from the
// C library, and those asked of the processor itself, are the compiler's own
// run-time answers (instructions the processor has and whose registers the
// system keeps), and the wider sets come only with the narrower ones.
#include <gtest/gtest.h>

#include "crystlib/cpu_features.h"

namespace {

using crystlib::cpu::feature;

#if defined(__x86_64__) && defined(__GNUC__)
TEST(CpuFeatures, AnswersAreTheCompilersRunTimeAnswers) {
  __builtin_cpu_init();
  const struct {
    feature f;
    const char* name;
    bool compiler;
  } cases[] = {
      {feature::popcnt, "popcnt", __builtin_cpu_supports("popcnt") != 0},
      {feature::avx, "avx", __builtin_cpu_supports("avx") != 0},
      {feature::fma, "fma", __builtin_cpu_supports("fma") != 0},
      {feature::avx2, "avx2", __builtin_cpu_supports("avx2") != 0},
      {feature::avx512f, "avx512f", __builtin_cpu_supports("avx512f") != 0},
      {feature::avx512dq, "avx512dq", __builtin_cpu_supports("avx512dq") != 0},
      {feature::avx512vl, "avx512vl", __builtin_cpu_supports("avx512vl") != 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(crystlib::cpu::has(c.f), c.compiler);
    EXPECT_EQ(crystlib::cpu::detail::asked_of_processor(c.f), c.compiler);
    // The same on a second question (the processor's answer is kept).
    EXPECT_EQ(crystlib::cpu::detail::asked_of_processor(c.f), c.compiler);
  }
}
#endif

TEST(CpuFeatures, WiderSetsComeWithTheNarrower) {
  const struct {
    feature wider, narrower;
  } pairs[] = {
      {feature::fma, feature::avx},          {feature::avx2, feature::avx},
      {feature::avx512f, feature::avx},      {feature::avx512dq, feature::avx512f},
      {feature::avx512vl, feature::avx512f},
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE(static_cast<int>(p.wider));
    if (crystlib::cpu::has(p.wider)) EXPECT_TRUE(crystlib::cpu::has(p.narrower));
    if (crystlib::cpu::detail::asked_of_processor(p.wider))
      EXPECT_TRUE(crystlib::cpu::detail::asked_of_processor(p.narrower));
  }
}

}  // namespace
