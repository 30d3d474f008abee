// Line-printer point table and character plot of a pattern.
#include "engine/fexpu_lp.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"

namespace engine::fexpu::lineprinter {

namespace tp = tessival_params;
namespace ff = crystlib::fortran_format;

namespace {

constexpr int listing = 7;

// One group is 32 characters wide (a blank, seven for x, three times eight), which is also the
// length of each heading segment, so four groups line up under the four repeated heads. TOF and
// energy patterns print x without decimals.
std::string group(int n, int p) {
  const bool angle = tp::IXUNIT(n) != 1 && tp::IXUNIT(n) != 2;
  return ff::write(angle ? "(1x,f7.3,3f8.0)" : "(1x,f7.0,3f8.0)", {tp::TXV(p, n), tp::Y(p, n), tp::YC(p, n), tp::VAR(p, n)});
}

void append(const std::vector<std::string>& lines) {
  if (!crystlib::units::is_connected(listing)) return;
  for (const auto& l : lines) crystlib::units::write_record(listing, l);
}

// The column of a value: v / step + offset (integer division of the
// truncated value), kept within 2..120.
int column(float v, int step, int offset) {
  // The quotient is limited while still a long long, so a huge value cannot overflow the int.
  // Truncation toward zero puts every difference smaller than one step, of either sign, on the
  // offset column itself. The step must not be zero.
  const long long c = static_cast<long long>(std::trunc(v)) / step + offset;
  return static_cast<int>(std::clamp<long long>(c, 2, 120));
}

}  // namespace

std::vector<std::string> lp_pattern_records(int n) {
  std::vector<std::string> r;
  const int uni = tp::IXUNIT(n);
  const std::string head = uni == 1 ? "T.O.F.   YOBS    YCALC VARIANCE "
                           : uni == 2 ? "Energy   YOBS    YCALC VARIANCE "
                                      : "2THETA   YOBS    YCALC VARIANCE ";
  const std::string heading = "1 " + head + head + head + head;
  const int np = tp::NPTS(n), pages = np / 240;
  for (int k = 1; k <= pages; ++k) {
    r.push_back(heading);
    for (int l = 1; l <= 60; ++l) {
      std::string line;
      // Points run down the columns: row l of column c holds point 240(k-1) + l + 60c, so the
      // first line of page 1 shows points 1, 61, 121 and 181.
      for (int c = 0; c < 4; ++c) line += group(n, 240 * (k - 1) + l + 60 * c);
      r.push_back(line);
    }
    r.emplace_back("");
  }
  const int rest = np - 240 * pages;
  if (rest != 0) {
    r.emplace_back("");
    r.push_back(heading);
    const int q = rest / 60, rr = rest % 60;
    for (int l = 1; l <= 60; ++l) {
      const int groups = l <= rr ? q + 1 : q;
      std::string line;
      for (int c = 0; c < groups; ++c) line += group(n, 240 * pages + l + 60 * c);
      r.push_back(line);
    }
  }
  return r;
}

std::vector<std::string> lp_plot_records(int n, int& s, int& d) {
  // The defaults are written back through the references, so the caller sees 50 afterwards. This
  // must come before the scales and columns, which multiply and divide by the steps.
  if (s == 0) s = 50;
  if (d == 0) d = 50;
  std::vector<std::string> r;
  r.push_back("1" + std::string(30, ' ') + crystlib::pad(tp::TITLE, tp::len_TITLE));
  r.emplace_back("");
  std::vector<int> scale, diff;
  for (int k = 1; k <= 12; ++k) {
    scale.push_back(10 * k * s);
    diff.push_back((10 * k - 60) * d);
  }
  r.push_back(ff::write("(1x,12i10)", {std::span<const int>(scale)}));
  r.push_back(ff::write("(1x,12i10)", {std::span<const int>(diff)}));
  for (int i = 1; i <= tp::NPTS(n); ++i) {
    std::string c(120, ' ');
    auto at = [&](int col, char ch) { c[static_cast<size_t>(col - 1)] = ch; };
    at(1, '.');
    at(61, '.');
    at(120, '.');
    // With a step of 50, an observed value of 1234 gives 24 + 2 = column 26, flanked by '0' in 25
    // and 27. The lower limit of 2 keeps o - 1 inside the string, and the test on 119 does the
    // same for o + 1. Later symbols overwrite earlier ones, so '*' wins over '-', and '-' over
    // '+'.
    const int o = column(tp::Y(i, n), s, 2);
    at(o - 1, '0');
    at(o, '+');
    if (o <= 119) at(o + 1, '0');
    at(column(tp::YC(i, n), s, 2), '-');
    at(column(tp::Y(i, n) - tp::YC(i, n), d, 61), '*');
    // Every tenth line, from the first point on, gives up columns 114 to 119 to the x value; the
    // border in column 120 is put back after it.
    if ((i - 1) % 10 == 0)
      r.push_back(" " + c.substr(0, 113) + ff::write("(f6.2)", {tp::TXV(i, n)}) + c.substr(119, 1));
    else
      r.push_back(" " + c);
  }
  return r;
}

void lp_pattern(int n) { append(lp_pattern_records(n)); }
void lp_plot(int n, int& s, int& d) { append(lp_plot_records(n, s, d)); }

}  // namespace engine::fexpu::lineprinter
