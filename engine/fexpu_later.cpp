// The end-of-run outputs that belong to other parts of the engine: the ones
// built there are called, the others stop the run with a message that names
// the output and the control-file option that asked for it, so that a job
// never ends as if the file had been written.
#include <cstdlib>
#include <string>

#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/fexpu.h"
#include "engine/fout_analysis.h"

namespace engine::fexpu::later {

namespace {
[[noreturn]] void missing(const std::string& what) {
  tessival_inout::stop_cond(" => Not available in this engine yet: " + what, 1);
  std::abort();  // stop_cond with a set flag does not return
}
std::string pat(int n) { return " of pattern " + std::to_string(n); }
std::string ph(int i) { return " of phase " + std::to_string(i); }
}  // namespace

void anomalous_difference_pattern(int n, int) { missing("the anomalous difference pattern (Anm = 1)" + pat(n)); }
void anomalous_difference_simpat(int n, int) {
  missing("the simulated anomalous difference pattern (Anm = 2)" + pat(n));
}
void select_points(int n) { missing("the selection of points (Ipr = -1)" + pat(n)); }
// The structure-drawing input file and the per-phase profile file are the
// refinement cycle's.
void viewdis(int i) { fcal1::viewdis(i); }
// The scene file is written for every phase without being asked for, so its
// absence is a warning: the run goes on with its other outputs.
void scene_file(int i) {
  tessival_inout::stop_cond(" => Not written (not available in this engine yet): the scene file of the structure viewer" +
                                ph(i),
                            0);
}
void glisk(int i) { missing("the bond-valence structure file (Jdi = 3 or 4)" + ph(i)); }
void integ_output(int n, int i) { missing("the integrated-intensity output" + ph(i) + pat(n)); }
// Like the scene file, the microstructure file comes with every phase of
// profile 7 on a pattern with a resolution file; its absence is a warning.
void microstructure_file(int n, int i) {
  tessival_inout::stop_cond(
      " => Not written (not available in this engine yet): the microstructure file" + ph(i) + pat(n), 0);
}
void intensity_clusters(int n, int i) { missing("the intensity clusters (Jvi = 11)" + ph(i) + pat(n)); }
void densmap(int i) { missing("the spin-density map (Fou = 4)" + ph(i)); }
void plot_export(int n, int prf) {
  missing("the export for plotting programs (Prf = " + std::to_string(prf) + ")" + pat(n));
}
void profile_layout(int n, int prf) {
  missing("the profile-file layout of Prf = " + std::to_string(prf) + pat(n));
}
void lp_pattern(int n) { missing("the line-printer pattern table (Ipr = 1)" + pat(n)); }
void lp_plot(int n) { missing("the line-printer plot (Ppl = 1)" + pat(n)); }
void sortmag(int n, int i) { missing("the magnetic reflection list (Isy not 0)" + ph(i) + pat(n)); }
void summarize(int n, rfactor_tables& t) { refinement_analysis::summarize_tables(n, t); }
void cif_files() { missing("the CIF files (Rpa = -1)"); }
void sub_profile(int n, int i) { fcal1::sub_profile(n, i); }

}  // namespace engine::fexpu::later
