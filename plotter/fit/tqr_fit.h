// The single-peak profile fits of the older plotter: the constant-wavelength
// and time-of-flight procedures (mouse selection, fit input files ".PIK" /
// ".NEW", the peaks of the automatic search), their runs around
// marquardt_fit, the parameter dialogs, the result files, the result windows
// and the final plots. The models and their state are the modules
// cw_diffraction_pv and tof_diffraction; the flags and names are the
// plotter's state (tarquil_params). The calculation menu calls the entry
// points of the first block.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "crystlib/farray.h"

namespace tarquil::fit {

using crystlib::farray;

// ---- Entry points of the calculation menu ----
// The mouse handlers registered by the redraw while zelfit_calcul is set
// (left click 512, right click 2048, move 4096); both return 0.
int cwl_zelfit_proc(int event, int x, int y, int window);
int tof_zelfit_proc(int event, int x, int y, int window);
// The drivers: the peak search's peaks, a fit input file (fit_from_pik) or
// the mouse selection, then the dialog, the run and the display.
void cwl_zelfit_procedure();
void tof_zelfit_procedure();
// The readers of fit input files: one run a job; abort is the runs' flag.
void cwl_profile_fitting_start(bool& abort);
void tof_profile_fitting_start(bool& abort);
// One fitting run of the model in the module state. abort is set when the
// run leaves no result (a refused job, no observation, a fit that could not
// start); it is never cleared here.
void cwl_profile_fitting(bool& abort);

// ---- Dialogs ----
// Set by a dialog whose field did not read (after the message naming it):
// the driver opens the dialog again, whatever the other flags say.
inline bool reopen_dialog = false;
void cwl_dialog_box_zelfit_parameters();
void tof_dialog_box_zelfit_parameters();

// ---- Result files ----
// Base name of the fit's files: the file name up to the last "." of its
// last component; a name without one gives `none`.
std::string fit_base_name(std::string_view file, std::string_view none);
// The new starting file "_PF.new" and the profile file "_PF.ZLF".
void cwl_output_files(int n, const farray<float, 1>& x, const farray<float, 1>& yobs, const farray<float, 1>& ycalc,
                      int itype, float chi2);
// "_PF.new" and "_TOF.prf".
void tof_output_files(int n, const farray<float, 1>& x, const farray<float, 1>& yobs, const farray<float, 1>& ycalc);
// A constant-wavelength job as a fit input file holds it: the first line as
// it stands, the job line, the two wavelengths, the nine globals, the
// background points and the peaks, and the closing chi-square comment. pv
// and code run over the model's slots from 1 and bac over the background
// points from 1 (index 0 unused).
struct cwl_job_text {
  std::string first_line;
  float ain = 0, afin = 0, percent = 0, rla1 = 0, rla2 = 0, chi2 = 0;
  int n_ba = 0, npeak = 0, icyc = 0, inter = 0, itype = 0, jobtyp = 0, icont = 0, iw = 0, corrmax = 0;
  bool constr = false, irf = false;
  std::vector<float> bac, pv;
  std::vector<int> code;
};
// Its lines, in the layout cwl_profile_fitting_start reads.
std::vector<std::string> cwl_job_file_lines(const cwl_job_text& j);
// The lines of the new starting files (the readers take them back).
std::vector<std::string> cwl_new_file_lines(float chi2);
std::vector<std::string> tof_new_file_lines();

// ---- Result windows ----
void cwl_zlf_output_window(float chi2, int n, const farray<float, 1>& yobs, const farray<float, 1>& ycalc,
                           const farray<float, 1>& w);
void tof_zlf_output_window(float chi2, int n, const farray<float, 1>& yobs, const farray<float, 1>& ycalc,
                           const farray<float, 1>& w);

// ---- Final plots ----
// sub(i, k): the sub-profile of peak k at x(i); nullptr for none.
void cwl_fit_final_plot(const farray<float, 1>& x, const farray<float, 1>& yobs, const farray<float, 1>& ycalc,
                        const farray<float, 2>* sub, int n, bool abort);
void tof_fit_final_plot(const farray<float, 1>& x, const farray<float, 1>& yobs, const farray<float, 1>& ycalc,
                        int n, bool abort);

// ---- State of the runs ----
// The result files of one run, kept as lines and written whole when the run
// closes them (replace-by-rename), so that a repeated fit can take out the
// peak lines of the previous one.
struct result_file {
  std::string name;
  bool open = false;
  std::vector<std::string> lines;  // the whole file as it will be written
};
inline result_file ref_file, irf_file, ipc_file, rst_file;
// Peak lines the last fit gave "_PF.RST" and "_PF.IRF" (replaced by a
// repeated fit).
inline int previous_rst_lines = 0, previous_irf_lines = 0;
// The unit of "_PF.OUT" while a run is open.
inline int out_unit = 0;
// The most fits of a file of jobs (a file whose every job says "another
// follows" ends there).
inline constexpr int max_jobs = 1000;
// The input file of the last file job.
inline std::string input_file_name;

}  // namespace tarquil::fit
