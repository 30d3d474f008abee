// The instrumental resolution file (IRF) as the indexers' front ends read it
// to set up a profile-matching control file: job, wavelengths, angular
// range, geometry, peak shape, asymmetry and the resolution line U V W X Y.
#pragma once

#include <string>

namespace indexing::irf_module {

struct irf_record {
  std::string file_name;  // empty when none is known
  int job = 0;            // 0 X-rays, 1 neutrons
  float lambda1 = 0, lambda2 = 0, ratio = 0;
  float thmin = 0, step = 0, thmax = 0;
  float cthm = 0;
  float psd = 0;
  int Ilo = 0;
  int Npr = 0;
  float p1 = 0, p2 = 0, p3 = 0;
  float a1 = 0, a2 = 0, a3 = 0;
  float U = 0, V = 0, W = 0, X = 0, Y = 0;
};

// Reads the file named in the record: its first line is a title; comment
// lines ("!" or "#") and blank lines are passed over; the keyword lines JOBT,
// THRG, CTHM, RKK, GEOM, PROF, ASYM and WAVE fill their fields (values that
// do not read change nothing); the first other line is the resolution line,
// and reading stops there. Returns true only when the resolution line gave
// its numbers. A JOBT line without a word shows a message box (caption
// `program`) and the reading goes on. A file that cannot be opened returns
// false.
bool read_irf_file(irf_record& irf, const std::string& program = "VANTRELIX");

}  // namespace indexing::irf_module
