// Fuzz target of the older plotter's fit input files: the first byte of an
// input chooses the kind of fit (constant wavelength or time of flight) and
// the file's extension (".pik", or ".new" as a previous fit wrote it, which
// the reader copies first); the rest is the file, read and run job by job
// as the fit command runs it, on a pattern of 60 points already in a small
// store. The input is kept under 1.5 KB and the pattern short, so that the
// fits a file asks for stay bounded: few peak lines over all its jobs, and
// fewer free parameters than points; simulation jobs, which sample up to
// 10 million points, are left out. Every question is answered No and
// every message OK; the file dialogs give the input file and the pattern's
// data file. Besides crashes, hangs and sanitizer reports (float-cast
// overflow included), it checks that the store keeps its pattern within
// its capacity, that the peak count is not negative, and that the result
// files the fits wrote hold no non-finite number the input did not hold.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/units.h"
#include "fuzz_check.h"
#include "fuzz_outputs.h"
#include "fuzz_tarquil_store.h"
#include "fuzz_tool_run.h"
#include "platform/kit/backends.h"
#include "platform/kit/kit.h"
#include "plotter/fit/cw_diffraction_pv.h"
#include "plotter/fit/tof_diffraction.h"
#include "plotter/fit/tqr_fit.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_dialogs.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_ini.h"

namespace kit = platform::kit;
namespace tp = tarquil::tarquil_params;
namespace cw = tarquil::cw_diffraction_pv;
namespace tof = tarquil::tof_diffraction;
namespace fit = tarquil::fit;

namespace {

// The script backend, but for the boxes a run of fits opens in an order its
// file decides: questions are answered No and messages OK, the input-file
// dialog gives the input and the data-file dialog the pattern's file.
class fit_backend final : public kit::backend {
 public:
  fit_backend(std::string input, std::string data) : input_(std::move(input)), data_(std::move(data)) {}
  std::string name() const override { return s_->name(); }
  void screen_size(int& w, int& h) override { s_->screen_size(w, h); }
  void client_size(const kit::window& w, int& width, int& height) override { s_->client_size(w, width, height); }
  void window_created(kit::window& w) override { s_->window_created(w); }
  void window_destroyed(int handle) override { s_->window_destroyed(handle); }
  void window_changed(kit::window& w, change what) override { s_->window_changed(w, what); }
  int message_box(const std::string&, const std::string&, int style) override {
    const int buttons = style & 15;
    return buttons == 3 || buttons == 4 ? 7 : 1;
  }
  int dialog(kit::dialog_request& req) override { return s_->dialog(req); }
  void dialog_closed(int handle) override { s_->dialog_closed(handle); }
  void dialog_items_changed(int handle) override { s_->dialog_items_changed(handle); }
  bool file_dialog(kit::file_request& req) override {
    if (req.save) return false;
    req.name = req.title.find("data file") != std::string::npos ? data_ : input_;
    return true;
  }
  std::string read_line(kit::window& w) override { return s_->read_line(w); }
  kit::colour choose_colour(const std::string& title, kit::colour initial) override {
    return s_->choose_colour(title, initial);
  }
  bool choose_font(const std::string& title, kit::font_spec& f) override { return s_->choose_font(title, f); }
  kit::message next_message(bool wait) override { return s_->next_message(wait); }
  void process_pending() override { s_->process_pending(); }
  void start_timer(int hundredths) override { s_->start_timer(hundredths); }
  bool screenshot(int window, const std::string& file) override { return s_->screenshot(window, file); }
  bool print_text(const std::vector<std::string>& lines, bool portrait, int columns, const std::string& pdf) override {
    return s_->print_text(lines, portrait, columns, pdf);
  }

 private:
  std::unique_ptr<kit::backend> s_ = kit::make_script_backend();
  std::string input_, data_;
};

// Pattern 1 of the store: 60 points from 30 to 35.9 (or from 10000 to 15900
// for a time-of-flight fit), two peaks on a flat background.
void store_pattern(bool tof_fit, const std::string& data) {
  const int n = 60;
  for (int i = 1; i <= n; ++i) {
    const float t = 30.0f + 0.1f * static_cast<float>(i - 1);
    const float y = 100.0f + 900.0f * std::exp(-(t - 32.0f) * (t - 32.0f) / 0.02f) +
                    500.0f * std::exp(-(t - 34.0f) * (t - 34.0f) / 0.03f);
    tp::X(i, 1) = tof_fit ? 1000.0f * (t - 20.0f) : t;
    tp::Y(i, 1) = y;
  }
  tp::nombre_de_points(1) = n;
  tp::trace_pattern(1) = true;
  tp::Npat = 1;
  tp::num_file_on_screen = 1;
  tp::data_file(1).name = data;
  tp::data_file(1).format = 1;
  tp::data_file(1).comment = "two peaks";
  tp::data_file(1).title = "two peaks";
  fuzz_tool::write(data, "! two peaks\n");
}

// Whether a line of the input reads as the job line of a constant-wavelength
// simulation (job type 3 or 4): its fourteen values, the eighth 3 or 4.
bool asks_for_simulation(const std::string& input) {
  std::istringstream in(input);
  for (std::string l; std::getline(in, l);) {
    float ain = 0, afin = 0, percent = 0;
    int n_ba = 0, npeak = 0, icyc = 0, inter = 0, itype = 0, jobtyp = 0, icont = 0, iw = 0, corrmax = 0, constr = 0,
        irf = 0;
    if (crystlib::fortran_format::read(l, "*", {ain, afin, n_ba, npeak, icyc, inter, itype, jobtyp, icont, iw, corrmax,
                                                constr, percent, irf})
            .iostat == 0 &&
        (jobtyp == 3 || jobtyp == 4))
      return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 1536) return 0;
  const bool tof_fit = (data[0] & 1) != 0;
  const bool dot_new = (data[0] & 2) != 0;
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  // A simulation samples up to 10 million points over the window, 20 a
  // width: writing them takes longer than a fuzzing run gives an input, so
  // simulation jobs are left to the unit tests.
  if (!tof_fit && asks_for_simulation(input)) return 0;
  fuzz_tool::scratch here("tqr_fit_pik");
  const std::string dir = std::filesystem::current_path().string();
  const std::string pik = dir + (dot_new ? "/job.new" : "/job.pik"), dat = dir + "/two_peaks.xy";
  fuzz_tool::write(pik, input);

  kit::install(std::make_unique<fit_backend>(pik, dat));
  fresh_small_tarquil_store(false);
  tp::allocate_tmp_arrays();
  tp::init_param();
  store_pattern(tof_fit, dat);
  tp::data_directory = dir;
  tp::scroll_name.selected.clear();
  tp::select_files = false;
  tarquil::tqr_file::column_patterns = false;
  tp::fit_from_pik = true;
  tp::peak_search = false;
  tp::zelfit_again = false;
  tp::X_space = tof_fit ? 4 : 1;
  tp::data_2theta = !tof_fit;
  tp::alpha1 = 1.540560f;
  tp::alpha2 = 1.544390f;
  tp::nb_angular_ranges = 0;
  tp::IRF_known = false;
  tp::IRESO = 0;
  tp::create_IRF_file = tp::create_IPC_file = false;
  tp::npeak = 0;
  fit::previous_rst_lines = fit::previous_irf_lines = 0;
  cw::vs = {};
  cw::c = {};
  cw::asymmetry_switch = false;
  cw::jobtyp = 0;
  cw::n_ba = 0;
  tof::vs = {};
  tof::c = {};
  tof::jobtyp = 0;
  tof::n_ba = 0;

  bool abort = false;
  if (tof_fit)
    fit::tof_profile_fitting_start(abort);
  else
    fit::cwl_profile_fitting_start(abort);
  crystlib::units::close_all();

  check(tp::Npat >= 0 && tp::Npat <= tp::Max_Patterns);
  for (int k = 1; k <= tp::Npat; ++k) check(tp::nombre_de_points(k) >= 0 && tp::nombre_de_points(k) <= tp::MaxPoints);
  check(tp::npeak >= 0);
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string f = e.path().string();
    if (f == pik || f == dat || !e.is_regular_file()) continue;
    if (dot_new && e.path().filename() == "job.pik") continue;  // the copy of the input
    if (fuzz_outputs::non_finite(fuzz_tool::read(f), input)) {
      std::fprintf(stderr, "fuzz target: %s holds a non-finite number\n", e.path().filename().c_str());
      check(false);
    }
  }
  kit::shutdown();
  return 0;
}
