// The peak shapes (profile numbers Npr) the engine computes: one row a
// number, with the name the listing gives it. The control file's check and
// the listing take their numbers from this table.
#pragma once

#include <span>
#include <string>

namespace engine::peak_shapes {

struct peak_shape {
  int npr;
  const char* listing_name;  // nullptr: the listing names the number only
  bool time_of_flight;       // a shape of time-of-flight patterns (others become 9 there)
};

inline constexpr peak_shape shapes[] = {
    {0, nullptr, false},
    {1, nullptr, false},
    {2, nullptr, false},
    {3, nullptr, false},
    {4, "Tripled pseudo-Voigt function (ETA unique)", false},
    {5, "Pseudo-Voigt function (ETA variable)", false},
    {6, "Normalized Pearson VII (m exponent variable)", false},
    {7, "T-C-H Pseudo-Voigt function ", false},
    {8, "Numerical profile provided by user in file GLOBAL.SHP", false},
    {9, "T.O.F Profile Function #1 ", true},
    {10, "T.O.F Profile Function #1 ", true},
    {11, "Split pseudo-Voigt function ", false},
    {12, "Pseudo-Voigt function (ETA variable)", false},
    {13, "T.O.F Profile Function #3 ", true},
};

// The row of a profile number, nullptr for a number the engine does not compute.
constexpr const peak_shape* find(int npr) {
  for (const peak_shape& s : shapes)
    if (s.npr == npr) return &s;
  return nullptr;
}

// The profile numbers as a refusal names them.
inline std::string allowed_text() {
  return std::to_string(shapes[0].npr) + " to " + std::to_string(std::span(shapes).back().npr);
}

}  // namespace engine::peak_shapes
