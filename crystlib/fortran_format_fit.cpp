// Edit descriptors that fit the value they write.
#include "crystlib/fortran_format_fit.h"

#include <algorithm>
#include <cmath>

#include "crystlib/fortran_format.h"

namespace crystlib::fortran_format {

namespace {

// Whether v written under Fw.d shows its digits.
bool fits_fixed(double v, int w, int d, const std::string& fixed) {
  // Columns left for the integer digits beside the point, the decimals and
  // the sign: a value well inside them fits without a trial write.
  const int room = w - d - 1 - (v < 0 ? 1 : 0);
  if (room > 0 && std::fabs(v) < 0.9 * std::pow(10.0, room)) return true;
  return write("(" + fixed + ")", {v}).find('*') == std::string::npos;
}

std::string fixed_form(int w, int d) { return "F" + std::to_string(w) + "." + std::to_string(d); }

}  // namespace

std::string fitting_real(double v, int w, int d, int wide) {
  std::string fixed = fixed_form(w, d);
  if (!std::isfinite(v) || fits_fixed(v, w, d, fixed)) return fixed;
  if (wide > w) {
    std::string wider = fixed_form(wide, d);
    if (fits_fixed(v, wide, d, wider)) return wider;
    w = wide;
  }
  const int e = std::max(1, w - 7);
  return "ES" + std::to_string(e + 7) + "." + std::to_string(e);
}

std::string apart_fixed(float v, int w, int d) {
  const std::string field = write("(" + fixed_form(w, d) + ")", {v});
  if (!field.empty() && field.front() == ' ' && field.find('*') == std::string::npos) return field;
  std::string wide = write("(" + fixed_form(60, d) + ")", {v});
  wide.erase(0, wide.find_first_not_of(' '));
  return " " + wide;
}

std::string fitting_text(double v, int w, int d) {
  for (int k = d; k >= 0; --k) {
    const std::string fixed = fixed_form(w, k);
    if (k == d && !std::isfinite(v)) return write("(" + fixed + ")", {v});
    if (fits_fixed(v, w, k, fixed)) return write("(" + fixed + ")", {v});
  }
  // No point: the nearest integer, then its leading digits with the power
  // of ten that the rest of them stands for.
  for (int e = 0; e <= 308; ++e) {
    const double m = std::round(v / std::pow(10.0, e));
    if (std::fabs(m) >= 1.0e18) continue;
    std::string t = write("(I0)", {static_cast<long long>(m)});
    if (e > 0) t += "E" + std::to_string(e);
    if (static_cast<int>(t.size()) <= w) return std::string(static_cast<std::size_t>(w) - t.size(), ' ') + t;
  }
  return std::string(static_cast<std::size_t>(std::max(w, 0)), '*');
}

std::string fitting_int(long long v, int w) {
  const int digits = static_cast<int>(std::to_string(v).size());
  return "I" + std::to_string(digits <= w ? w : digits + 1);
}

}  // namespace crystlib::fortran_format
