// The refusal of an input value outside the range of its quantity (see
// zv_finite.h).
#include "engine/zv_finite.h"

#include "crystlib/ftext.h"

namespace engine::finite_input {

namespace {

namespace ff = crystlib::fortran_format;

// A bound as the refusal shows it: whole numbers of a few digits as they are,
// others in exponent form.
std::string bound_text(double b) {
  if (b == std::trunc(b) && std::fabs(b) < 1.0e6) return ff::write("(i0)", {static_cast<int>(b)});
  return crystlib::trim(ff::write("(es8.1)", {b}));
}

}  // namespace

std::vector<std::string> range_refusal(double value, const value_range& r, std::string_view file, int line,
                                       std::string_view text) {
  const bool low_ok = r.above_low ? value > r.low : value >= r.low;
  if (low_ok && value <= r.high) return {};
  const std::string range = r.above_low ? "above " + bound_text(r.low) + " and at most " + bound_text(r.high)
                                        : "between " + bound_text(r.low) + " and " + bound_text(r.high);
  const std::string shown = std::isfinite(value) ? crystlib::trim(ff::write("(es13.6)", {value})) : std::string("NaN");
  std::vector<std::string> lines{" => The " + std::string(r.quantity) + " " + shown + " must lie " + range +
                                 ": file " + std::string(file) + (line > 0 ? ", line " + std::to_string(line) : "")};
  std::string quoted = crystlib::trim(text);
  if (quoted.size() > 100) quoted.resize(100);
  if (!quoted.empty()) lines.push_back("    '" + quoted + "'");
  return lines;
}

}  // namespace engine::finite_input
