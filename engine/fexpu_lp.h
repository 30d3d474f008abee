// Line-printer forms of a pattern appended to the run's listing: the point
// table (four column groups of x, observed, calculated and variance, 240
// points a page) and the character plot (one line per point, 120 columns,
// observed, calculated and difference symbols against two printed scales).
// Each line begins with its carriage-control character ("1" a new page).
#pragma once

#include <string>
#include <vector>

namespace engine::fexpu::lineprinter {

std::vector<std::string> lp_pattern_records(int n);
// s and d are the intensity and difference steps per column; 0 becomes 50.
std::vector<std::string> lp_plot_records(int n, int& s, int& d);

// The same, appended to the listing (unit 7) when it is open.
void lp_pattern(int n);
void lp_plot(int n, int& s, int& d);

}  // namespace engine::fexpu::lineprinter
