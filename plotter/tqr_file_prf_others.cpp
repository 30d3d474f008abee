// Profile files that are not the engine's own layouts: the result file of the
// plotter's single-peak fit (zlf), the profile files of JANA2000 and DEBVIN,
// and the CIF powder profile the engine writes (block name, wavelength, the
// profile loop and the reflection loop with d-spacings).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "crystlib/fortran_format.h"
#include "platform/realwin/realwin.h"
#include "plotter/calc/tqr_calc.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_detail.h"
#include "plotter/tqr_file_prf.h"

namespace tarquil::tqr_file {

namespace tp = tarquil::tarquil_params;
namespace ff = crystlib::fortran_format;
using namespace detail;

namespace {

// A count: the first word of text as a whole non-negative integer.
bool count_of(std::string_view text, int& n) {
  const std::string t = trimmed(text.substr(std::min(text.find_first_not_of(' '), text.size())));
  const std::string word = t.substr(0, t.find_first_of(" ,\t"));
  if (word.empty()) return false;
  const char* b = word.data() + (word[0] == '+' ? 1 : 0);
  const auto [p, ec] = std::from_chars(b, word.data() + word.size(), n);
  return ec == std::errc() && p == word.data() + word.size() && n >= 0;
}


void two_theta_data() {
  tp::x_is_2theta = true;
  tp::x_is_tof = false;
  tp::data_energy = false;
}

// Words of a line separated by blanks, tabs or commas.
std::vector<std::string> words(std::string_view s) {
  std::vector<std::string> w;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == ',')) ++i;
    const std::size_t b = i;
    while (i < s.size() && !(s[i] == ' ' || s[i] == '\t' || s[i] == ',')) ++i;
    if (i > b) w.emplace_back(s.substr(b, i - b));
  }
  return w;
}

std::string first_word(std::string_view s) {
  const std::vector<std::string> w = words(s);
  return w.empty() ? std::string() : w.front();
}

bool value_of(const std::string& text, float& v) {
  return ff::read(text, "*", {v}).iostat == 0 && std::isfinite(v);
}

}  // namespace

// ---------------------------------------------------------------- zlf

void lecture_fichier_zlf() {
  std::string line;
  tp::ier = next_line(line) ? 0 : 1;
  if (!report("Error reading line 1")) return;
  plot_title = line.substr(0, std::min<std::size_t>(line.size(), 256));
  for (const char* text :
       {"Error reading line 2: filename", "Error reading line 3: format", "Error reading line 4: wavelength"}) {
    tp::ier = next_line(line) ? 0 : 1;
    if (!report(text)) return;
  }
  // The counts: the integer after the first colon (the whole line of the
  // peak count when it has none).
  int n = 0, m = 0;
  tp::ier = next_line(line) ? 0 : 1;
  if (!report("Error reading line 5: number of points")) return;
  std::size_t colon = line.find(':');
  if (colon == std::string::npos) {
    realwin::message_box("! Erroneous format !", data_place());
    tp::io_ok = false;
    return;
  }
  if (!count_of(std::string_view(line).substr(colon + 1), n)) {
    refuse("! Erroneous format: number of points !", " => ! Erroneous format: number of points !");
    return;
  }
  NPTS_read = n;
  tp::ier = next_line(line) ? 0 : 1;
  if (!report("Error reading line 6: number of peaks")) return;
  colon = line.find(':');
  if (!count_of(colon == std::string::npos ? std::string_view(line) : std::string_view(line).substr(colon + 1), m)) {
    refuse("! Erroneous format: number of peaks !", " => ! Erroneous format: number of peaks !");
    return;
  }
  tp::ier = next_line(line) ? 0 : 1;
  if (!report("Error reading line 7")) return;
  if (tp::Max_Patterns < 5) {
    refuse("!! Max_Patterns has to be greater than 4 in Tarquil.set !!",
           " => !! Max_Patterns has to be greater than 4 in Tarquil.set !!");
    return;
  }
  // Points and peaks beyond the store are dropped with the warning.
  const int np = clamp_maxpoints(n);
  const int mp = clamp_maxpoints(m);
  Profile_parameter = tp::farray<profile_parameter_type, 1>(mp);
  const int k = std::min(np, mp);
  int read = 0;
  for (int i = 1; i <= np; ++i) {
    if (!next_line(line)) break;
    ++read;
    // A line that fails to read keeps what the store held in the fields it
    // did not fill.
    float x = tp::X(i, 1), yo = tp::Y(i, 1), yc = tp::Y(i, 2), d = tp::Y(i, 3), bg = tp::Y(i, 4);
    if (i <= k) {
      float pos = tp::X(i, 5), posr = tp::Y(i, 5);
      profile_parameter_type& p = Profile_parameter(i);
      ff::read(line, "(F10.4,4F10.2,F10.4,F10.2,1X,F10.2,2F8.4)",
               {x, yo, yc, d, bg, pos, posr, p.intensity, p.fwhm, p.eta});
      tp::X(i, 5) = pos;
      tp::Y(i, 5) = posr;
    } else {
      ff::read(line, "(F10.4,4F10.2)", {x, yo, yc, d, bg});
    }
    tp::X(i, 1) = tp::X(i, 2) = tp::X(i, 3) = tp::X(i, 4) = x;
    tp::Y(i, 1) = yo;
    tp::Y(i, 2) = yc;
    tp::Y(i, 3) = d;
    tp::Y(i, 4) = bg;
  }
  if (!short_data(read, np)) return;
  tp::io_ok = true;
  for (int j = 1; j <= 4; ++j) tp::nombre_de_points(j) = read;
  // With more peaks than points only the marks read are kept.
  tp::nombre_de_points(5) = std::min(read, mp);
}

// ---------------------------------------------------------------- JANA2000

void lecture_fichier_jana2000_prf() {
  float nph = 0, item2 = 0;
  tp::ier = read_free({&nph, &item2}) ? 0 : (tp::ier > 0 ? tp::ier : 1);
  if (!report("Error reading \"NPHASE item2\" line !")) return;
  // (A count beyond the limit, infinite ones included, is taken as one past
  // it before it becomes an integer, so that it is said to be too many.)
  if (nph < 0 || nph != std::floor(nph) ||
      over_limit(static_cast<int>(std::min(nph, static_cast<float>(tp::n_phases_max) + 1.0f)), tp::n_phases_max,
                 "phases")) {
    if (tp::io_ok) erroneous_format();
    return;
  }
  tp::NPHASE = static_cast<int>(nph);
  std::string line;
  int nref = 0;
  // Reflections up to the " 999" line (or the end of the file).
  while (next_line(line)) {
    if (line.compare(0, 4, " 999") == 0) break;
    int h = 0, k = 0, l = 0, phase = 0;
    float a = 0, pos = 0, b = 0, c = 0;
    tp::ier = ff::read(line, "(3I4,F5.0,I4,F10.4,F10.0,F15.0)", {h, k, l, a, phase, pos, b, c}).iostat > 0 ? 1 : 0;
    if (!report("Error reading h, k, l indices!")) return;
    if (over_limit(phase, tp::n_phases_max, "phases")) return;
    if (!reflection_room(nref + 1)) return;
    ++nref;
    set_hkl_label(nref, h, k, l);
    tp::num_phase(nref) = phase;
    tp::I_vect_K(nref) = 0;
    tp::X(nref, 4) = pos;
  }
  tp::nombre_de_points(4) = nref;
  tp::n_excluded_regions = 0;
  bool run = false;
  int n = 0;
  const float eps = tp::eps_small;
  while (next_line(line)) {
    if (line.compare(0, 10, "  999.0000") == 0) break;
    float x = 0, yo = 0, yc = 0;
    tp::ier = ff::read(line, "(F10.4,2F15.6)", {x, yo, yc}).iostat > 0 ? 1 : 0;
    if (!report("Error reading \"X Yobs Ycalc\" line !")) return;
    if (!add_profile_point(n, x, yo, yc)) break;
    // Runs of observed values below eps are the excluded regions.
    if (yo < eps) {
      if (!run) {
        if (over_limit(tp::n_excluded_regions + 1, tp::n_excluded_max, "excluded regions")) return;
        ++tp::n_excluded_regions;
        tp::ALOW(tp::n_excluded_regions) = x;
        run = true;
      }
    } else {
      run = false;
      if (n > 1 && tp::Y(n - 1, 1) < eps) tp::AHIGH(tp::n_excluded_regions) = tp::X(n - 1, 1);
    }
  }
  if (!short_data(n, n)) return;
  for (int j = 1; j <= 3; ++j) tp::nombre_de_points(j) = n;
  if (tp::Y(n, 1) < eps) tp::AHIGH(tp::n_excluded_regions) = tp::X(n, 1);
  tp::io_ok = true;
  two_theta_data();
  profile_range_and_marks();
}

// ---------------------------------------------------------------- DEBVIN

void lecture_fichier_debvin_gra() {
  tp::NPHASE = 1;
  unit1.next = 0;
  std::string line;
  int n = 0;
  while (next_line(line)) {
    if (trimmed(line).empty()) continue;
    float x = 0, yo = 0, yc = 0, bg = 0;
    tp::ier = read_line_values(line, {&x, &yo, &yc, &bg}) ? 0 : 1;
    if (!report("Error reading \"X Yobs Ycalc ...\" line !")) return;
    if (!add_profile_point(n, x, yo, yc)) break;
    tp::X(n, 4) = x;
    tp::Y(n, 4) = bg;
  }
  if (!short_data(n, n)) return;
  for (int j = 1; j <= 4; ++j) tp::nombre_de_points(j) = n;
  tp::io_ok = true;
  two_theta_data();
  profile_range_and_marks();
}

// ---------------------------------------------------------------- CIF

void lecture_fichier_cif_profile() {
  unit1.next = 0;
  bool block_found = false;
  std::string line;
  int n = 0, nref = 0;
  auto left = [](const std::string& s) {
    const std::size_t b = s.find_first_not_of(" \t");
    return b == std::string::npos ? std::string() : trimmed(s.substr(b));
  };
  // A line of the scan; false at the end of the file.
  auto read_line = [&] {
    if (!next_line(line)) return false;
    line = left(line.substr(0, std::min<std::size_t>(line.size(), 256)));
    return true;
  };
  auto failed = [&](std::string_view text) {
    tp::ier = 1;
    report(text);
  };
  // The profile rows: index, abscissa, observed (maybe with its uncertainty
  // in brackets), calculated.
  auto profile_rows = [&] {
    n = 0;
    if (!next_line(line)) return true;  // the line after the heading
    while (read_line()) {
      if (line.empty() || line.rfind("_pd_proc_number_of_points", 0) == 0) break;
      float idx = 0, x = 0, yo = 0, yc = 0;
      bool ok;
      const std::size_t a = line.find('('), b = line.find(')');
      if (a != std::string::npos && b != std::string::npos && a < b) {
        const std::vector<std::string> w1 = words(line.substr(0, a)), w2 = words(line.substr(b + 1));
        ok = w1.size() >= 3 && !w2.empty() && value_of(w1[0], idx) && value_of(w1[1], x) && value_of(w1[2], yo) &&
             value_of(w2[0], yc);
      } else {
        const std::vector<std::string> w = words(line);
        ok = w.size() >= 4 && value_of(w[0], idx) && value_of(w[1], x) && value_of(w[2], yo) && value_of(w[3], yc);
      }
      if (!ok) {
        failed("Error reading CIF file");
        return false;
      }
      if (!add_profile_point(n, x, yo, yc)) break;
    }
    for (int j = 1; j <= 3; ++j) tp::nombre_de_points(j) = n;
    tp::nombre_de_points(4) = 0;
    return true;
  };
  // The reflection rows: indices (integers, or reals for satellites), the
  // phase and the d-spacing, from which the position follows.
  auto reflection_rows = [&] {
    int top_phase = 0;
    // The rows are read in fixed columns, as they stand.
    while (next_line(line)) {
      line.resize(std::min<std::size_t>(line.size(), 256));
      if (trimmed(line).empty()) break;
      const std::string first = first_word(line.substr(0, std::min<std::size_t>(line.size(), 32)));
      int mult = 0, phase = 0, h = 0, k = 0, l = 0;
      float rh = 0, rk = 0, rl = 0, f1 = 0, f2 = 0, f3 = 0, d = 0;
      std::string status;
      const bool real = first.find('.') != std::string::npos;
      // The rows by words: an index that fills its columns is written after
      // a blank of its own, which moves the rest of the row one column on.
      // A row whose indices run together (files written before that blank)
      // is read in the loop's columns.
      const std::vector<std::string> w = words(line);
      auto whole_int = [](const std::string& t, int& v) {
        const std::size_t b = t[0] == '-' || t[0] == '+' ? 1 : 0;
        if (t.size() <= b || t.size() > 9 || t.find_first_not_of("0123456789", b) != std::string::npos) return false;
        v = std::stoi(t);
        return true;
      };
      const bool by_words =
          w.size() >= 10 &&
          (real ? value_of(w[0], rh) && value_of(w[1], rk) && value_of(w[2], rl)
                : whole_int(w[0], h) && whole_int(w[1], k) && whole_int(w[2], l)) &&
          whole_int(w[3], mult) && whole_int(w[4], phase) && value_of(w[6], f1) && value_of(w[7], f2) &&
          value_of(w[8], f3) && value_of(w[9], d);
      if (by_words) status = w[5];
      const int st = by_words ? 0
                     : real   ? ff::read(line, "(3F7.2,2I3,2X,A1,2X,2F14.4,F8.2,F10.5)",
                                         {rh, rk, rl, mult, phase, status, f1, f2, f3, d})
                                  .iostat
                              : ff::read(line, "(3I4,2I3,2X,A1,2X,2F14.4,F8.2,F10.5)",
                                         {h, k, l, mult, phase, status, f1, f2, f3, d})
                                  .iostat;
      if (st > 0) {
        failed("Error reading hkl reflexions in CIF file");
        return false;
      }
      if (!wavelength_set) {
        realwin::message_box("Wavelength is missing in the CIF file.", "CIF file:");
        tp::io_ok = false;
        return false;
      }
      // A reflection without a d-spacing has no position.
      if (!(std::fabs(d) > tp::eps_small)) continue;
      if (over_limit(phase, tp::n_phases_max, "phases")) return false;
      if (!reflection_room(nref + 1)) return false;
      ++nref;
      if (real) {
        // An index that takes all its columns gets a blank before it.
        auto field = [](float v) {
          const std::string t = ff::write("(F7.2)", {v});
          return t.empty() || t[0] == ' ' ? t : " " + t;
        };
        tp::hkl(nref) = "(" + field(rh) + field(rk) + field(rl) + ")";
        tp::hkl(nref).resize(64, ' ');
      } else {
        set_hkl_label(nref, h, k, l, 4);
      }
      tp::num_phase(nref) = phase;
      tp::I_vect_K(nref) = 0;
      float two_theta = 0;
      calc::bragg_get_2theta(tp::longueur_d_onde(1) / (2.0f * d), two_theta);
      tp::X(nref, 4) = two_theta;
      top_phase = std::max(top_phase, phase);
    }
    tp::nombre_de_points(4) = nref;
    tp::NPHASE = top_phase;
    return true;
  };
  wavelength_set = false;
  tp::NPHASE = 0;
  while (read_line()) {
    if (line.empty()) continue;
    const std::string word = first_word(line);
    if (word == "_pd_block_id") {
      block_found = true;
      const std::vector<std::string> w = words(line);
      plot_title = w.size() > 1 ? w[1] : std::string();
    } else if (word == "_diffrn_radiation_wavelength") {
      const std::vector<std::string> w = words(line);
      float v = 0;
      if (w.size() < 2 || !value_of(w[1].substr(0, w[1].find('(')), v)) {
        failed("Error reading CIF file");
        return;
      }
      for (int j = 1; j <= 4; ++j) tp::longueur_d_onde(j) = v;
      wavelength_set = true;
    } else if (word == "_pd_proc_2theta_corrected") {
      two_theta_data();
    } else if (word == "_pd_proc_intensity_bkg_calc" || word == "_pd_proc_ls_weight") {
      if (!profile_rows()) return;
    } else if (word == "_refln_d_spacing") {
      if (!reflection_rows()) return;
      break;
    }
  }
  tp::io_ok = true;
  if (!block_found) {
    realwin::message_box("No profile data included in the CIF file !!", "CIF file");
    tp::io_ok = false;
  } else if (!short_data(n, n)) {
    return;
  }
  profile_range_and_marks();
}

}  // namespace tarquil::tqr_file
