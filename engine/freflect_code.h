// The packed codes of the reflection list and of the point ranges: IREFS
// holds the phase, the wavelength component and the indices of a reflection,
// KR the first and last reflection that cover a point. Every routine of the
// engine packs and unpacks them here.
//
// IREFS = s ((((8 q + w) 256 + h + 128) 256 + k + 128) 256 + l + 128), with
// q = phase and s = +1 for phases 1 to 8, q = phase - 8 and s = -1 for phases
// 9 to 16; each index lies in -128..127.
// KR = first + last M, M = MaxREFLT; KR = M marks a point outside the
// calculation.
#pragma once

#include <cstdlib>

namespace engine::reflections_mod {

inline constexpr int irefs_index_min = -128;
inline constexpr int irefs_index_max = 127;

// True when the three indices fit the 8 bits the code gives each one.
constexpr bool irefs_fits(int h, int k, int l) {
  return h >= irefs_index_min && h <= irefs_index_max && k >= irefs_index_min && k <= irefs_index_max &&
         l >= irefs_index_min && l <= irefs_index_max;
}

// The code of phase iph (1..16), wavelength component w (1 or 2) and indices
// that fit (irefs_fits).
constexpr int irefs_pack(int iph, int w, int h, int k, int l) {
  const int q = iph > 8 ? iph - 8 : iph;
  const int c = (((8 * q + w) * 256 + (h + 128)) * 256 + (k + 128)) * 256 + (l + 128);
  return iph > 8 ? -c : c;
}

// The parts of a code.
struct irefs_parts {
  int iph = 0, w = 0, h = 0, k = 0, l = 0;
};

constexpr irefs_parts irefs_unpack(int code) {
  const int c = code < 0 ? -code : code;
  irefs_parts p;
  p.l = c % 256 - 128;
  p.k = (c / 256) % 256 - 128;
  p.h = (c / 65536) % 256 - 128;
  p.w = (c / 16777216) % 8;
  const int q = (c / 16777216) / 8;
  p.iph = code < 0 ? q + 8 : q;
  return p;
}

constexpr int irefs_phase(int code) { return irefs_unpack(code).iph; }
constexpr int irefs_wave(int code) { return irefs_unpack(code).w; }

// Point ranges with base m = MaxREFLT.
constexpr int kr_pack(int first, int last, int m) { return first + last * m; }
constexpr int kr_first(int kr, int m) { return kr % m; }
constexpr int kr_last(int kr, int m) { return (kr / m) % m; }

}  // namespace engine::reflections_mod
