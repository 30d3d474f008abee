// The instruction sets of the processor that the kernels may choose among.
#pragma once

namespace crystlib::cpu {

enum class feature { popcnt, avx, fma, avx2, avx512f, avx512dq, avx512vl };

// Whether this process may use the instructions of f: the processor has them
// and, for those of the wider registers (AVX, FMA, AVX2, AVX-512), the
// operating system keeps those registers across switches. Read from what the
// C library found at start-up where it tells it, so that asking costs no
// processor query; else asked of the processor once. False off x86-64.
bool has(feature f) noexcept;

namespace detail {
// The same answer asked of the processor itself (its identification leaves
// and the register state the system keeps), once per process: what has
// gives where the C library does not tell.
bool asked_of_processor(feature f) noexcept;
}  // namespace detail

}  // namespace crystlib::cpu
