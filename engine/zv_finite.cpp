// The refusal of an input value outside the range of its quantity (see
// zv_finite.h).
#include "engine/zv_finite.h"

#include <algorithm>

#include "crystlib/ftext.h"
#include "crystlib/units.h"

namespace engine::finite_input {

namespace {

namespace ff = crystlib::fortran_format;

// A bound as the refusal shows it: whole numbers of a few digits as they are,
// others in exponent form.
std::string bound_text(double b) {
  // The magnitude test comes before the cast, so the value fits an int: 180.0 is shown as 180,
  // while 1.0e9 goes on to the exponent form, 1.0E+09.
  if (b == std::trunc(b) && std::fabs(b) < 1.0e6) return ff::write("(i0)", {static_cast<int>(b)});
  // Hundredths below 1 (0.01) as they are written.
  if (std::fabs(b) < 1.0 && b * 100.0 == std::trunc(b * 100.0)) return crystlib::trim(ff::write("(f5.2)", {b}));
  return crystlib::trim(ff::write("(es8.1)", {b}));
}

}  // namespace

std::vector<std::string> range_refusal(double value, const value_range& r, std::string_view file, int line,
                                       std::string_view text) {
  // An empty result means the value is accepted. A NaN fails the comparisons of within and so goes
  // on to the refusal.
  if (within(value, r)) return {};
  const std::string range = r.above_low ? "above " + bound_text(r.low) + " and at most " + bound_text(r.high)
                                        : "between " + bound_text(r.low) + " and " + bound_text(r.high);
  // A number too large for its field reads as infinite: shown so, not as NaN.
  const std::string shown = std::isfinite(value) ? crystlib::trim(ff::write("(es13.6)", {value}))
                            : std::isnan(value)  ? std::string("NaN")
                                                 : std::string(value > 0 ? "Inf" : "-Inf");
  std::vector<std::string> lines{" => The " + std::string(r.quantity) + " " + shown + " must lie " + range +
                                 ": file " + std::string(file) + (line > 0 ? ", line " + std::to_string(line) : "")};
  std::string quoted = crystlib::trim(text);
  if (quoted.size() > 100) quoted.resize(100);
  if (!quoted.empty()) lines.push_back("    '" + quoted + "'");
  return lines;
}

// Binary search over the number of leading records. It rests on the values only growing in number
// with the records: if the first n give k values, so do the first n + 1. What is read into v is
// thrown away.
int record_of_value(std::span<const std::string> records, int k) {
  if (k <= 0) return 0;
  std::vector<float> v(static_cast<std::size_t>(k));
  const std::vector<ff::in_item> items{std::span<float>(v)};
  auto gives = [&](std::size_t n) { return static_cast<bool>(ff::read_records(records.first(n), "*", items)); };
  // Checked first because the search below would end at records.size() even when all the records
  // together give too few values.
  if (!gives(records.size())) return 0;
  std::size_t lo = 1, hi = records.size();  // the answer lies in lo..hi
  while (lo < hi) {
    // Three records of two values each and k = 5: mid = 2 gives four values, so lo becomes 3 and
    // record 3 is the answer.
    const std::size_t mid = lo + (hi - lo) / 2;
    if (gives(mid))
      hi = mid;
    else
      lo = mid + 1;
  }
  return static_cast<int>(lo);
}

std::vector<std::string> nonfinite_refusal(std::span<const ff::in_item> items, std::span<const std::string> records,
                                           std::size_t from, std::string_view what, std::string_view file,
                                           int first_line) {
  const int k = first_nonfinite(items);
  if (k == 0) return {};
  from = std::min(from, records.size());
  const std::size_t r = from + static_cast<std::size_t>(std::max(record_of_value(records.subspan(from), k), 1) - 1);
  std::vector<std::string> lines{" => A number of the " + std::string(what) + " is not finite: file " +
                                 std::string(file) + ", line " + std::to_string(static_cast<int>(r) + first_line)};
  if (r < records.size()) lines.push_back("    '" + crystlib::trim(records[r]).substr(0, 100) + "'");
  return lines;
}

std::vector<std::string> records_after_first(int unit) {
  std::vector<std::string> out;
  // A failed rewind and a unit of one record give the same empty result. After a full pass the
  // unit stands at its end.
  if (crystlib::units::rewind_unit(unit) != 0) return out;
  std::string rec;
  if (crystlib::units::read_record(unit, rec) != 0) return out;
  while (crystlib::units::read_record(unit, rec) == 0) out.push_back(rec);
  return out;
}

}  // namespace engine::finite_input
