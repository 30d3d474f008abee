// Module four_peaks: peak search driver and peaks file.
#include "fourier/four_peaks.h"

#include "crystlib/ftext.h"
#include "crystlib/otl_io_mess.h"
#include "crystlib/otl_maps_calculations.h"
#include "crystlib/units.h"
#include "fourier/four_info.h"
#include "fourier/four_operations.h"
#include "fourier/four_parametros.h"

namespace fourier::four_peaks {

using namespace four_parametros;
namespace mc = crystlib::maps_calculations;
namespace cs = crystlib::crystallographic_symmetry;

namespace {
void fail(std::string_view text) { four_operations::report_error(text); }
}  // namespace

void searching_peaks() {
  err_four = 0;
  // Released before the count check, so a refused search leaves no peaks of an earlier one behind.
  peaks.deallocate();
  // A count below 1 asks for nothing the search could store.
  if (npeaks < 1) return fail("Number of peaks to found is zero");
  try {
    peaks.allocate(5, npeaks);
  } catch (const std::exception&) {
    return fail("Allocating memory for PEAKS");
  }
  mc::search_peaks(rho, spg, cell, npeaks, peaks, true);
  if (mc::err_maps) return fail(crystlib::rtrim(mc::err_mess_maps));
  npeaks_found = npeaks;
  for (int i = 1; i <= npeaks_found; ++i) {
    // Row 4 comes out of the search holding the density. It must move to row 5 before the
    // occupancy factor overwrites it; in the other order the density would be lost.
    peaks(5, i) = peaks(4, i);
    peaks(4, i) = cs::get_occ_site(crystlib::vec3f{peaks(1, i), peaks(2, i), peaks(3, i)}, spg);
  }
  std::string msg;
  // Written last because peaks_block takes no arguments and so depends on the shared state: the
  // count and both rows must be final by now.
  if (crystlib::units::write_file_replacing(crystlib::units::native_path(file_pks), four_info::peaks_block(), &msg) != 0)
    return fail("Opening the Peaks Information File: " + crystlib::rtrim(file_pks));
}

}  // namespace fourier::four_peaks
