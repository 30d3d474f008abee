// The two-digit fraction texts of the values that operators and positions
// mostly hold, for the symbols and coordinate texts of the symmetry module.
#pragma once

#include <string>
#include <string_view>

#include "crystlib/otl_string_util.h"

namespace crystlib::crystallographic_symmetry::detail {

// The text get_fraction_2dig forms for v where v is 0, +-1 or exactly one of
// the halves, quarters, thirds, sixths and eighths in (-1, 1); otherwise an
// empty view.
inline std::string_view known_fraction_2dig(float v) {
  static constexpr struct {
    float v;
    std::string_view text;
  } known[] = {
      {0.0f, " 0"},           {1.0f, "+1"},            {-1.0f, "-1"},           {0.5f, "+1/2"},
      {-0.5f, "-1/2"},        {0.25f, "+1/4"},         {-0.25f, "-1/4"},        {0.75f, "+3/4"},
      {-0.75f, "-3/4"},       {1.0f / 3.0f, "+1/3"},   {-1.0f / 3.0f, "-1/3"},  {2.0f / 3.0f, "+2/3"},
      {-2.0f / 3.0f, "-2/3"}, {1.0f / 6.0f, "+1/6"},   {-1.0f / 6.0f, "-1/6"},  {5.0f / 6.0f, "+5/6"},
      {-5.0f / 6.0f, "-5/6"}, {0.125f, "+1/8"},        {-0.125f, "-1/8"},       {0.375f, "+3/8"},
      {-0.375f, "-3/8"},      {0.625f, "+5/8"},        {-0.625f, "-5/8"},       {0.875f, "+7/8"},
      {-0.875f, "-7/8"},
  };
  for (const auto& k : known)
    if (v == k.v) return k.text;
  return {};
}

// The two-digit fraction text of v (get_fraction_2dig's): a known value's
// text directly, any other formed in scratch, which the returned view then
// refers to.
inline std::string_view fraction_2dig(float v, std::string& scratch) {
  const std::string_view known = known_fraction_2dig(v);
  if (!known.empty()) return known;
  string_utilities::get_fraction_2dig(v, scratch);
  return scratch;
}

}  // namespace crystlib::crystallographic_symmetry::detail
