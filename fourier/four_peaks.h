// Module four_peaks: the peak search of the map and the peaks file.
#pragma once

namespace fourier::four_peaks {

// Searches the npeaks strongest maxima of |rho|, gives each its site
// occupancy factor and writes the peaks file.
void searching_peaks();

}  // namespace fourier::four_peaks
