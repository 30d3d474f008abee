// The reader of the resolution file is not built yet: asking for it stops
// the reading of the control file with a message naming the file and the
// pattern, instead of running without the instrument the job asked for.
#include "engine/zv_irf.h"

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "engine/dfinou.h"

namespace engine::instrumental_resolution {

void read_irf(int ipat) {
  using namespace engine::tessival_inout;
  for (auto* f : {&wavel_g, &rkk_g, &range_g, &cthm_g, &geom_g, &asym_g, &alfbet_g})
    if (ipat >= 1 && ipat <= 50) (*f)(ipat) = false;
  file_error = true;
  file_error_mess = " => The reader of resolution files is not built yet: cannot read \"" +
                    crystlib::rtrim(FILERES(ipat)) + "\" of pattern" + crystlib::fortran_format::write("(i3)", {ipat});
}

}  // namespace engine::instrumental_resolution
