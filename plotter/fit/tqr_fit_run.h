// Pieces the constant-wavelength and time-of-flight runs share: the
// observations of a window, the result files, the "_PF.OUT" unit, the cycle
// window, the status text and the checks of a job.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crystlib/farray.h"
#include "crystlib/fortran_format.h"
#include "crystlib/otl_optimization_lsq.h"
#include "plotter/fit/tqr_fit.h"

namespace tarquil::fit {

// The menu commands the fit enables or greys.
inline constexpr int profile_fitting_item = 611, reload_data_file_item = 612;

// The points of a window: abscissa, observed, weight, calculated.
struct observations {
  observations() = default;
  explicit observations(int n) : x(std::max(n, 1)), y(std::max(n, 1)), w(std::max(n, 1)), yc(std::max(n, 1)) {}
  farray<float, 1> x, y, w, yc;
};

// The first status field of the main window.
void status_text(std::string_view text);
// Reads a result file that exists into f (less its last drop_last lines),
// else starts it with the header.
void open_result_file(result_file& f, const std::string& name, const std::vector<std::string>& header, int drop_last);
void close_result_files();
bool open_out_file(const std::string& name);
void out_line(const std::string& text);
void out_lines(const std::string& fmt, crystlib::fortran_format::out_list items);
// The framed banner of a fit in its log, and the head of its result file
// (banner and title).
void log_banner(const char* program, const char* version);
void out_preamble_head(const char* program, const char* version, const std::string& title);
// The job's lines in a fit's result file and log: the heading of its range,
// the range's ends under real_fmt, then the counts of peaks, background points
// and cycles under int_fmt, each after its label.
struct job_summary_texts {
  const char *heading, *real_fmt, *int_fmt, *init, *fin, *peaks, *background, *cycles;
};
std::vector<std::string> job_summary(const job_summary_texts& t, float ain, float afin, int n_ba, int icyc);
// The background block of a fit's result file and log: its two heading
// lines, then each of the n points' abscissa with its value and flag, the
// values from slot first + 1 of the parameters on.
std::vector<std::string> background_block(const farray<float, 1>& pos, const crystlib::optimization_lsq::fit_parameter_vector& vs,
                                          int n, int first);
// The standard deviation of point i: the store's, or sqrt(y) (1 when that is
// not above 1.0e-5) when the store has none or holds 0.
float point_sigma(int i, int p);
// The points of pattern p with lo <= x <= hi; their number.
int window_observations(int p, float lo, float hi, observations& o);
// The points of the run: the column on screen of a file split into column
// patterns becomes pattern 1 (the only one); otherwise file_name is read when
// the store is empty or (pending_test) a selection of files is pending.
void load_data_file(bool pending_test);
// Refuses (with a message) fewer than two background points, more than 500
// parameters or a number of cycles outside 0 to max_cycles; true when refused.
inline constexpr int max_cycles = 999;
bool refuse_job(int n_ba, long long np, int icyc);
// The cycle window (created on first use) with the job's title line.
int cycle_window(const char* title, const std::string& job);
// Parameters 1..np with a non-zero refine flag.
int count_free(const crystlib::optimization_lsq::fit_parameter_vector& vs, int np);
// Values of one free-format line of the unit; false at the end, when it
// does not read or when a real it holds is no finite number.
bool read_values(int unit, std::string& line, std::span<const crystlib::fortran_format::in_item> items);
// The message of a fit input file that does not read; the unit is closed.
void wrong_format(int unit);
// The sizes of a job of a fit input file, np its parameter count: true, with
// the unit closed, for more than max_background background points (after a
// warning) or for a negative peak count or a job refuse_job refuses (then the
// peak count is cleared and abort set).
bool job_refused(int unit, int n_ba, int max_background, int npeak, long long np, int icyc, bool& abort);
// The rest of a job in a fit input file: n_ba background lines (abscissa into
// bac_pos, value and flag into slot first + i), the range widened to the outer
// background points, then a line a peak k (per_peak values, then as many
// flags, from slot peak(k)). False, after wrong_format, when a line does not read.
bool read_background_and_peaks(int unit, std::string& line, crystlib::optimization_lsq::fit_parameter_vector& vs,
                               farray<float, 1>& bac_pos, int n_ba, int first, int npeak, int (*peak)(int),
                               int per_peak, float& ain, float& afin);
// Clears the selection without a fit.
void end_selection_without_peaks();
// A left click of a selection: false when refused (15 peaks, outside the frame).
bool selection_click(int px, int py, float& x, float& y);
void selection_background(int s, float x, float y, float& bac1, float& bac2, float& pos1, float& pos2);
float background_line(float x);
// The procedures of one kind of fit, for the pieces both drivers share.
struct fit_procedures {
  void (*run)(bool& abort);
  void (*start)(bool& abort);
  void (*dialog)();
  int items_per_peak, items_fixed;  // the dialog's item count
  int* icyc;
  bool tof;
};
// The cycles of a run and the "Continue ?" loop; each_pass runs after every
// pass that gave a result; limit (optional) shortens the trial steps of the
// model. False when the fit gave none.
bool fit_cycles(crystlib::optimization_lsq::lsq_model model, observations& o, int nobs,
                crystlib::optimization_lsq::fit_conditions& c, crystlib::optimization_lsq::fit_parameter_vector& vs,
                int win, farray<std::string, 1>& lines, float& chi2, float lo, float hi,
                const std::function<void()>& each_pass,
                crystlib::optimization_lsq::lsq_step_limit limit = nullptr);
// The message of an empty window (the result files closed); true when empty.
bool no_observations(int nobs);
// data_directory and fichier_reduit from the last chosen data file.
void take_data_folder();
// Routes 2 and 3 of a driver; true when a result is to be shown.
bool automatic_routes(const fit_procedures& f, bool from_search, bool& abort);
// Route 1 after the selection: the dialog until it is closed, the fit, the redraw.
void dialog_loop(const fit_procedures& f);
// The cursor coordinates in the status bar.
void show_cursor(int px, int py);
// The job line of a fit input file: constant wavelength (14 values, with
// inter and the resolution-file flag) or time of flight (12 values); the
// first check reads the values up to jobtyp only.
struct job_line {
  float ain = 0, afin = 0, percent = 0;
  int n_ba = 0, npeak = 0, icyc = 0, inter = 0, itype = 0, jobtyp = 0, icont = 0, iw = 0, corrmax = 0, constr = 0,
      irf = 0;
};
bool read_job_line(int unit, job_line& j, bool cwl, bool first_check);
// Chooses a fit input file, checks its title and first job line, maps its
// data-format code and, for jobs 1 and 2, asks the data file; the unit open
// on it from its start, or 0 (after the message) when the reader ends.
int open_fit_input_file(bool cwl);
// The jobs of a fit input file run in turn: each job's title line read into
// `title` and its job line (a line that does not read ends the jobs with the
// box `unknown`), then `job` takes the rest of that job from the unit and
// runs it. The unit is closed at the end; `job` returns false when it has
// closed it itself (a job that does not read or is refused), which ends the
// jobs. After a job whose continuation flag `icont` is not 1 no other runs.
void run_fit_jobs(bool cwl, std::string& title, const char* unknown, const int& icont,
                  const std::function<bool(int unit, std::string& line, const job_line& j)>& job);
// The model variables a job line sets.
struct job_model {
  float &ain, &afin;
  int &n_ba, &npeakx, &itype, &jobtyp, &icont;
  crystlib::optimization_lsq::fit_conditions& c;
};
void take_job(const job_line& j, const job_model& m);
// Reads a result file as the display.
void show_fit_result(const std::string& result, int format);

}  // namespace tarquil::fit
