// The readers of a phase block of the control file: phase conditions,
// symmetry, atoms, profile blocks and constraints. They are not built yet:
// each stops the reading with an error that names what is missing, the phase
// and the line where its block begins, so that no phase is ever taken as
// read when it was not.
#include <string>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_string_util_findfmt.h"
#include "engine/zv_pcr.h"

namespace engine::read_pcr_mod {

namespace {

void phase_reader_missing(int n, const char* what) {
  namespace su = crystlib::string_utilities;
  std::string line;
  int nline = su::scan_line_count + 1;
  if (detail::read_noncomment(line, detail::line_buffer) == 0) nline = su::scan_line_count;
  detail::set_pcr_error({" The phase blocks of the control file cannot be read by this build:",
                         " the reader of the " + std::string(what) + " is missing (phase" +
                             crystlib::fortran_format::write("(i3)", {n}) + ")"},
                        line, nline);
}

}  // namespace

void read_phcond(int n, int& nat) {
  nat = 0;
  phase_reader_missing(n, "phase conditions, symmetry and atoms");
}

void read_phatom(int n, int) { phase_reader_missing(n, "atom lines"); }

void read_phprof(int n) { phase_reader_missing(n, "profile blocks"); }

void read_constrain(int n) { phase_reader_missing(n, "soft constraints"); }

}  // namespace engine::read_pcr_mod
