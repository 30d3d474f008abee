// The Fourier-map program's chain of steps: defaults, command line, files,
// input, data files, synthesis, optional peak search, the check that the
// distance listing fits, listing, optional binary map; then always freeing,
// the closing lines and closing the files.
#include "fourier/fourier_run.h"

#include "crystlib/units.h"
#include "fourier/four_fft.h"
#include "fourier/four_info.h"
#include "fourier/four_operations.h"
#include "fourier/four_parametros.h"
#include "fourier/four_peaks.h"

namespace fourier {

using namespace four_parametros;

int run(const std::vector<std::string>& args) {
  four_operations::init_var();
  four_operations::getinfo_command(args);
  time_ini = four_info::cpu_clock();
  if (err_four == 0) four_operations::open_files();
  if (err_four == 0) four_operations::load_data();
  if (err_four == 0) four_operations::testing_data();
  if (err_four == 0) four_fft::do_fft();
  if (err_four == 0 && scan_given == 1) four_peaks::searching_peaks();
  if (err_four == 0) four_info::distance_listing_fits();
  if (err_four == 0) four_info::print_info(lun_out);
  if (err_four == 0 && bin_given == 1) four_operations::generate_filebin();
  four_operations::deallocating_array();
  time_fin = four_info::cpu_clock();
  // Before the listing is open the closing lines go to the screen.
  const bool listing = crystlib::units::is_connected(lun_out);
  four_info::print_final(listing ? lun_out : crystlib::units::stdout_unit);
  const int failed = err_four;
  four_operations::close_files();
  // A listing that could not be put in place fails the run too.
  return failed == 0 && err_four == 0 ? 0 : 1;
}

}  // namespace fourier
