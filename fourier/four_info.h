// Module four_info: the listing of the Fourier-map program (banner, sections,
// peak block, closing lines).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fourier::four_info {

// The date (dd/mm/yyyy) and time (hh:mm:ss) printed in the banners, and the
// processor time in seconds; both can be replaced (a golden listing is
// compared with fixed values).
struct clock_reading {
  std::string date, time;
};
clock_reading wall_clock();
float processor_seconds();
inline std::function<clock_reading()> clock = wall_clock;
inline std::function<float()> cpu_clock = processor_seconds;

void print_header(std::optional<int> lun = std::nullopt);
void print_info(std::optional<int> lun = std::nullopt);
void print_final(std::optional<int> lun = std::nullopt);

// The most the distance section (list dist) may take of the listing, in
// bytes: the angles between every pair of neighbours grow with the square of
// their number, which a large distance limit or a flat cell makes millions.
inline constexpr double max_distance_listing_bytes = 1.0e9;
// Whether the distance section of the listing stays within that; false, with
// the error reported and nothing of the section written, when it would not.
bool distance_listing_fits();

// The lines of the peak block (the peaks file holds exactly these).
std::vector<std::string> peaks_block();

}  // namespace fourier::four_info
