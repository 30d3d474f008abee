// The end-of-run outputs that belong to other parts of the engine, called
// through one entry each.
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/fexpu.h"
#include "engine/fout_analysis.h"
#include "engine/fxtal.h"
#include "engine/magdens.h"
#include "engine/zv_mag.h"

namespace engine::fexpu::later {

// The structure-drawing input file and the per-phase profile file are the
// refinement cycle's.
void viewdis(int i) { fcal1::viewdis(i); }
// The full report of a phase's integrated data with its tables and side files.
void integ_output(int n, int i) { integrated_mod::integ_output(n, i, 1); }
void densmap(int i) {
  int iat0 = 0;
  for (int p = 1; p < i; ++p) iat0 += tessival_params::NATOM(p);
  magdens_mod::densmap(i, iat0, tessival_params::NATOM(i));
}
void sortmag(int n, int nref, int i) { zv_mag::sortmag(n, nref, i); }
void summarize(int n, rfactor_tables& t) { refinement_analysis::summarize_tables(n, t); }
void sub_profile(int n, int i) { fcal1::sub_profile(n, i); }

}  // namespace engine::fexpu::later
