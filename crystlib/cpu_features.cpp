#include "crystlib/cpu_features.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define CRYSTLIB_CPU_X86 1
#include <cpuid.h>
#if defined(__has_include)
#if __has_include(<sys/platform/x86.h>)
// The header's inline functions return C's _Bool, which clang does not take
// in C++ (g++ does): it is read there as bool, which it is.
#if defined(__clang__)
#define _Bool bool
#endif
#include <sys/platform/x86.h>
#if defined(__clang__)
#undef _Bool
#endif
#define CRYSTLIB_CPU_FROM_LIBC 1
#endif
#endif
#endif

namespace crystlib::cpu {

namespace detail {

#if defined(CRYSTLIB_CPU_X86)

namespace {

constexpr unsigned bit_of(feature f) { return 1u << static_cast<unsigned>(f); }

// One bit per feature.
unsigned find_features() noexcept {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return 0;
  unsigned bits = 0;
  if (c & bit_POPCNT) bits |= bit_of(feature::popcnt);
  // The registers' state as the system saves it (XCR0), readable where the
  // system has turned XSAVE on: the 256-bit registers need the SSE and AVX
  // states, the 512-bit ones also the mask and upper-register states.
  unsigned long long xcr0 = 0;
  if ((c & bit_OSXSAVE) != 0) {
    unsigned lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    xcr0 = (static_cast<unsigned long long>(hi) << 32) | lo;
  }
  const bool ymm = (xcr0 & 0x6) == 0x6;
  const bool zmm = ymm && (xcr0 & 0xe6) == 0xe6;
  if (ymm && (c & bit_AVX)) {
    bits |= bit_of(feature::avx);
    if (c & bit_FMA) bits |= bit_of(feature::fma);
  }
  unsigned a7 = 0, b7 = 0, c7 = 0, d7 = 0;
  if (__get_cpuid_count(7, 0, &a7, &b7, &c7, &d7)) {
    if ((bits & bit_of(feature::avx)) && (b7 & bit_AVX2)) bits |= bit_of(feature::avx2);
    if (zmm && (b7 & bit_AVX512F)) {
      bits |= bit_of(feature::avx512f);
      if (b7 & bit_AVX512DQ) bits |= bit_of(feature::avx512dq);
      if (b7 & bit_AVX512VL) bits |= bit_of(feature::avx512vl);
    }
  }
  return bits;
}

}  // namespace

bool asked_of_processor(feature f) noexcept {
  static const unsigned bits = find_features();
  return (bits & bit_of(f)) != 0;
}

#else

bool asked_of_processor(feature) noexcept { return false; }

#endif

}  // namespace detail

#if defined(CRYSTLIB_CPU_FROM_LIBC)

// The C library's answers are those of its own start-up: the processor's
// bits, cleared where the registers are not kept by the system.
bool has(feature f) noexcept {
  switch (f) {
    case feature::popcnt: return CPU_FEATURE_ACTIVE(POPCNT);
    case feature::avx: return CPU_FEATURE_ACTIVE(AVX);
    case feature::fma: return CPU_FEATURE_ACTIVE(FMA);
    case feature::avx2: return CPU_FEATURE_ACTIVE(AVX2);
    case feature::avx512f: return CPU_FEATURE_ACTIVE(AVX512F);
    case feature::avx512dq: return CPU_FEATURE_ACTIVE(AVX512DQ);
    case feature::avx512vl: return CPU_FEATURE_ACTIVE(AVX512VL);
  }
  return false;
}

#else

bool has(feature f) noexcept { return detail::asked_of_processor(f); }

#endif

}  // namespace crystlib::cpu
