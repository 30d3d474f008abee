// Output of the trial-and-error indexer: listing, condensed file, windows.
#include "indexing/morlin/morlin_io.h"

#include <string>

#include "crystlib/ftext.h"
#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "indexing/morlin/morlin_data.h"

namespace indexing::morlin {

namespace ff = crystlib::fortran_format;

// Carries the indexer's output lines to the listing, the condensed file and two message windows,
// and stops a run or a data set whose input cannot be used. The formatted and refusal messages go
// through put, which tests one bit per destination and hands window text to mess. Unusable files
// and values end the run with program_stop, while refuse_data_set throws data_set_refused for one
// data set. The unit numbers, the window sinks and last_window are shared state, which
// reset_run_data returns to its start values.
void mess(int window, std::string_view text) {
  if (window == 1 || window == 2) last_window = window;
  // Whole: a line naming a file or folder cut short would name another.
  std::string line = crystlib::rtrim(text);
  if (line.empty()) line = "  ";
  window_lines[last_window].put(std::move(line));
}

void reading_error(std::string_view file_name, int line) {
  std::string text;
  if (line == 0) {
    text = " ! ERROR OPENING THE " + crystlib::trim(file_name) + " FILE !";
  } else {
    // Two columns, widened to the digits the number needs (an I2 field would
    // print "**" from line 100 on).
    std::string n = std::to_string(line);
    if (n.size() < 2) n.insert(0, 2 - n.size(), ' ');
    text = " ! ERROR READING THE " + crystlib::trim(file_name) + " FILE AT LINE " + n + "!";
  }
  // Only window 1 gets this text; unlike refuse_value, no record goes to the listing or the
  // condensed file.
  mess(1, text);
  throw crystlib::program_stop(text);
}

void refuse_value(std::string_view file_name, int line, std::string_view line_text, std::string_view reason) {
  const std::string first =
      " ! ERROR READING THE " + crystlib::trim(file_name) + " FILE AT LINE " + std::to_string(line) + ": " +
      std::string(reason);
  // The quote is cut to 200 characters first and trimmed after, so blanks left at the cut go too.
  const std::string quoted = "   \"" + crystlib::rtrim(line_text.substr(0, std::min<std::size_t>(line_text.size(), 200))) + "\"";
  put(to_list | to_cond | to_w1, first);
  put(to_list | to_cond | to_w1, quoted);
  throw crystlib::program_stop(first + "\n" + quoted);
}

// The bits are tested one by one, so to_list | to_w2 (1 + 8 = 9) writes the text twice. With both
// window bits set, window 2 comes second and is left as last_window.
void put(unsigned where, std::string_view text) {
  if (where & to_list) crystlib::units::write_record(out_unit, text);
  if (where & to_cond) crystlib::units::write_record(condensed_unit, text);
  if (where & to_w1) mess(1, text);
  if (where & to_w2) mess(2, text);
}

std::string fmtw(std::string_view fmt, ff::out_list items) { return ff::write(fmt, items); }

void putf(unsigned where, std::string_view fmt, ff::out_list items) { put(where, ff::write(fmt, items)); }

void refuse_data_set(const std::string& message) {
  // The input file that holds the data set is named before the reason.
  const std::string file = crystlib::trim(input_file_name);
  put(to_list | to_cond | to_w2, " **ERROR** " + (file.empty() ? std::string() : file + ": ") + message);
  // The exception carries the bare message, without the file name put before it in the output.
  throw data_set_refused{message};
}

// Also empties the windows and sets the units back to 8, 7 and 9, so unit numbers chosen by a
// caller must be set after this call.
void reset_run_data() {
  sin2_obs.fill(0.0f);
  nlines = 0;
  D1 = 0.0002f; SSQTL = 0.05f; D2 = 0.0004f; WAVE = 1.540598f;
  h_max = k_max = l_max = 0;
  system_stage = 1; ls_cycles = 3; qform.fill(0.0f); next_trial = 0;
  count_mono020 = count_mono_general = count_mono_zone = count_triclinic = 0;
  tric_mode = 1; SHORT = 1; stored_system = 0; console_unit = 6; condensed_unit = 9;
  nz_density = 0; mono_stage = tric_more = 0; tric_stage = 1; det_min_vol = 0.0f; a_min_saved = 0.0f;
  // Clearing stored_system_set lets record_stored_system take the system of the new run instead of
  // keeping the old one.
  stored_system_set = 0; base_line.fill(0); hkl_flag = 0; USE = IQ = 0; base_hkl.fill(0); base_sin2.fill(0.0f);
  trial_a = trial_b = trial_c = 0.0f; isq_test.fill(0); isq_limit = 0; cell_lines.fill(0); trial_cells.fill(0.0f);
  cells_left = 0; in_unit = 8; out_unit = 7;
  det_min = a_min = a_min_43 = 0.0f; id1 = id2 = 0; mono_cos2 = 0.0f; base_set = 0;
  det_lo.fill(0.0f); det_hi.fill(0.0f);
  det_v500 = det_v1000 = det_v1500 = det_v2000 = det_vol = 0.0f;
  tric_line_q.fill(0.0f); tric_line_q_prev.fill(0.0f); tric_assign.fill(0); tric_matrix.fill(0.0f);
  tric_rhs.fill(0.0f); tric_matrix_init.fill(0.0f); tric_rhs_init.fill(0.0f); tric_rhs_copy.fill(0.0f);
  sin2_saved.fill(0.0f); all_lines_restored = 0; nlines_saved = 0;
  vol_limit = vol_sum = 0.0f; vol_count = 0; vol_negative = 0; solution_found = 0;
  tric_line_state = tric_assign_state = 0; deleted_line_count = 0; vol_mode = vol_pass = 0;
  vol_used = vol_given = wave6_64 = 0.0f;
  input_line.clear(); line_number = 0; data_set_number = 0; instrument_code = -99; n_peaks = 0;
  peak_positions.fill(0.0f); peak_background.fill(0.0f); has_background = 0; wavelength = 0.0f;
  for (auto& w : window_lines) w.clear();
  last_window = 1;
}

}  // namespace indexing::morlin
