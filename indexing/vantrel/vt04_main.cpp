/*
 * Turns the measured peak positions into d, Q and their windows, then drives the unit cell
 * searches from cubic down to triclinic. set_lines has to run first, as it fills the shared state
 * (dsd, jcount, theta_window, volume_estimate) that the rest reads. run_searches then settles the
 * zero shift of the 2theta scale and makes one or two passes, and each pass takes the chosen
 * systems in order, splitting the volume range into shells. A search reports back through
 * dsd.vol_max: a change in it during a shell counts as a solution, ends the shells of that system
 * and caps the volume for the systems after it.
 */
#include "indexing/vantrel/vt04_main.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/program_stop.h"
#include "indexing/vantrel/vantrel04.h"
#include "indexing/vantrel/vantrel_mess.h"

namespace indexing::vt04_main {

namespace ff = crystlib::fortran_format;
using namespace indexing::vantrel04;
using vantrel_mess::mess;

namespace {

void lst(std::string_view fmt, ff::out_list items) { ff::write_unit(dsd.listing_unit, fmt, items); }
void line(const std::string& text) { listing_line(text); }

// The text goes to the window and to the listing before the throw. As this does not return, code
// after a check may rely on the condition checked.
[[noreturn]] void input_error(const std::string& text) {
  mess(text);
  line(text);
  throw crystlib::program_stop(text);
}

// Zero, negative and tiny values (up to 1e-5) count as not given and take the default.
float given(float x, float deflt) { return x <= 1e-5f ? deflt : x; }

// d, Q and their windows of line i from its 2theta and its window in theta.
void set_line_from_2theta(int i) {
  // Half of 2theta, in radians; the next line is Bragg's law, d = (wavelength / 2) / sin(theta).
  const float t = 0.5f * dsd.line_2theta(i) * dsd.deg_to_rad;
  const float d = dsd.half_wave / std::sin(t);
  dsd.line_pos(i) = d;
  // From Bragg's law an error in theta moves d by d * dtheta / tan(theta). theta_window is in
  // radians and is not changed by a shift, so the angular window of a line stays the same while
  // its d window follows the new position.
  dsd.line_err(i) = d * theta_window[i - 1] / std::tan(t);
  dsd.line_q(i) = 1.0f / (d * d);
  // Q = 1/d^2 changes by 2 * dd / d^3: d = 2 with a window of 0.01 gives Q = 0.25 and a window of
  // 0.0025.
  dsd.line_dq(i) = 2.0f * dsd.line_err(i) / (d * d * d);
}

}  // namespace

// Gives the message for the first switch that is neither 0 nor 1, and an empty string when all six
// are in order; set_lines takes a non-empty result as an input error.
std::string bad_system_switch(const vantrel_input& in) {
  const std::pair<const char*, int> switches[] = {{"JC", in.JC}, {"JT", in.JT}, {"JH", in.JH},
                                                   {"JO", in.JO}, {"JM", in.JM}, {"JTR", in.JTR}};
  for (const auto& [name, value] : switches)
    if (value != 0 && value != 1)
      return std::string(name) + " = " + std::to_string(value) +
             ": a search switch is 0 (the system is skipped) or 1 (it is searched)";
  return {};
}

// Fills in defaults, checks the input, sets the shared constants, then works out the windows and
// lastly d and Q. The defaults and the cut of N are written back into the caller's input. The
// wavelength default has to come before half_wave and the default of EPS, which are both computed
// from it.
void set_lines(vantrel_input& in, const std::vector<float>& positions, const std::vector<float>& errors,
               std::vector<float>* windows) {
  const float pi = 4.0f * std::atan(1.0f);
  in.WAVE = given(in.WAVE, 1.540598f);
  in.BEMIN = given(in.BEMIN, 90.0f);
  in.BEMAX = given(in.BEMAX, 125.0f);
  in.AMAX = given(in.AMAX, 25.0f);
  in.BMAX = given(in.BMAX, 25.0f);
  in.CMAX = given(in.CMAX, 25.0f);
  in.VOLMAX = given(in.VOLMAX, 2500.0f);
  in.FOM = given(in.FOM, 10.0f);
  const int n_read = static_cast<int>(positions.size());
  if (n_read > max_lines) input_error(" More than 150 peak lines: the line arrays hold 150 !");
  // The cut to 50 comes before the comparison with the number of lines read, so N = 60 with 55
  // lines read is accepted as 50.
  if (in.N > 50) {
    mess(" Only the first 50 lines will be considered !");
    in.N = 50;
  }
  // N indexes the line arrays and is a divisor in the volume estimate at the end of this function,
  // so zero must not get past here.
  if (in.N < 1) input_error(" The number of lines N must be at least 1 !");
  if (in.N > n_read) input_error(" The number of lines N exceeds the number of peak lines read !");
  if (const std::string bad = bad_system_switch(in); !bad.empty()) input_error(" " + bad + " !");
  vpi.pi_value = pi;
  dsd.deg_to_rad = pi / 180.0f;
  dsd.rad_to_deg = 180.0f / pi;
  dsd.half_wave = in.WAVE / 2.0f;
  dsd.q_scale = 1e8f;
  dsd.step(1) = 0.4f;
  // Each level halves the step before it: 0.4, 0.2, 0.1 and so on down to 0.00625 at level 7.
  for (int k = 2; k <= 7; ++k) dsd.step(k) = dsd.step(1) / float(1 << (k - 1));
  // The limit is one more than the number of unindexed lines tolerated. The sign of N_IMP only
  // sets the mode: -2 gives a limit of 3 with the flag at 1, and 2 gives the same limit with the
  // flag at 0.
  dsd.unindexed_limit = std::abs(in.N_IMP) + 1;
  i_optimiz.optimize_limit = std::abs(in.N_IMP) + 1;
  i_optimiz.optimize_flag = in.N_IMP < 0 ? 1 : 0;
  jcount.fom_min = in.FOM;
  jcount.zero_refine = in.ZERO_refinement;
  jcount.n_solutions = 0;
  solut.n_stored = 0;
  // over_shells divides this by a density in g/cm^3 to get the volume per molecule in A^3: a
  // weight of 100 at density 2 gives about 83.
  mass_factor = 1.6604317f * in.POIMOL;

  // Windows of the lines in the unit of the positions, and the largest 2theta
  // error accepted.
  std::vector<float> x = positions, e(n_read, 0.0f);
  const float rd = dsd.deg_to_rad, w = in.WAVE;
  // EPS = 1 is a switch: each line then brings its own error. Any other value is one window in
  // degrees of 2theta for all lines.
  if (std::fabs(in.EPS - 1.0f) > 1e-5f) {
    // For the default wavelength of 1.540598 the product comes to 0.03, and the default window
    // grows in proportion to the wavelength.
    if (in.EPS <= 1e-5f) in.EPS = 0.03f * in.WAVE * 0.6490986f;
    // The added 0.015 is a margin that zero_search takes off again; change both places together.
    jcount.err_max = in.EPS + 0.015f;
    const float eh = in.EPS / 2.0f;
    for (int i = 0; i < n_read; ++i) {
      // The 2theta window goes into the unit of the positions. ITYPE 1 is theta, so it gets half;
      // 2 is 2theta; 3 is d, where dd = d * dtheta / tan(theta) with the tangent written through d
      // and the wavelength; 4 is 1/d^2, where the error is 2 * Q * dtheta / tan(theta).
      if (in.ITYPE == 1) e[i] = in.EPS / 2.0f;
      else if (in.ITYPE == 2) e[i] = in.EPS;
      else if (in.ITYPE == 3) e[i] = x[i] * eh * rd * std::sqrt(4.0f * x[i] * x[i] - w * w) / w;
      else if (in.ITYPE == 4) e[i] = (2.0f * rd * eh / w) * std::sqrt((4.0f - w * w * x[i]) * x[i]);
    }
  } else {
    if (static_cast<int>(errors.size()) < n_read) input_error(" EPS = 1: every peak line must give its error !");
    e = errors;
    // Starts from zero because the loop keeps the largest error over the lines, taken as 2theta
    // degrees plus the margin. For theta positions an error of 0.01 counts as 2 * 0.01 + 0.015 =
    // 0.035.
    jcount.err_max = 0.0f;
    for (int i = 0; i < n_read; ++i) {
      float t2;
      if (in.ITYPE == 1) t2 = 2.0f * e[i] + 0.015f;
      else if (in.ITYPE == 2) t2 = e[i] + 0.015f;
      else if (in.ITYPE == 3) t2 = (2.0f * e[i] * w / x[i]) / std::sqrt(4.0f * x[i] * x[i] - w * w) * dsd.rad_to_deg + 0.015f;
      else t2 = (1e-4f * e[i] * w / std::sqrt((4.0f - w * w * 1e-4f * x[i]) * 1e-4f * x[i])) * dsd.rad_to_deg + 0.015f;
      jcount.err_max = std::max(jcount.err_max, t2);
    }
  }
  // d values given in rising order are turned round so that d falls and 2theta rises with the line
  // number. Only the first four positions decide. The errors are reversed too, so each stays with
  // its line.
  if (in.ITYPE == 3 && n_read >= 4 && x[0] < x[1] && x[1] < x[2] && x[2] < x[3]) {
    std::reverse(x.begin(), x.end());
    std::reverse(e.begin(), e.end());
  }
  // Handed out after the reversal, so the windows are in the order of the stored lines.
  if (windows) *windows = e;
  theta_window.assign(n_read, 0.0f);
  for (int i = 1; i <= n_read; ++i) {
    const float xi = x[i - 1], ei = e[i - 1];
    float d, de, t;
    if (in.ITYPE == 1 || in.ITYPE == 2) {
      // f takes a position to 2theta and h takes it to theta, so theta = 10 and 2theta = 20
      // describe the same line.
      const float f = in.ITYPE == 1 ? 2.0f : 1.0f, h = in.ITYPE == 1 ? 1.0f : 0.5f;
      dsd.line_2theta(i) = f * xi;
      t = h * xi * rd;
      d = dsd.half_wave / std::sin(t);
      de = d * ei * rd * h / std::tan(t);
    } else if (in.ITYPE == 3) {
      d = xi;
      de = ei;
      // The arcsine has a value only when d is at least half the wavelength.
      t = std::asin(dsd.half_wave / d);
      dsd.line_2theta(i) = 2.0f * dsd.rad_to_deg * t;
    } else {
      d = 1.0f / std::sqrt(xi);
      // As Q = 1/d^2, the relative error of d is half that of Q.
      de = (ei / xi) * d / 2.0f;
      t = std::asin(dsd.half_wave / d);
      dsd.line_2theta(i) = 2.0f * dsd.rad_to_deg * t;
    }
    dsd.line_pos(i) = d;
    dsd.line_err(i) = de;
    dsd.line_q(i) = 1.0f / (d * d);
    dsd.line_dq(i) = 2.0f * de / (d * d * d);
    // The reverse of the formula in set_line_from_2theta: the window in radians of theta, whatever
    // the unit of the positions. run_pass relies on it to rebuild the d and Q windows after a
    // shift.
    theta_window[i - 1] = de * std::tan(t) / d;
  }
  dsd.n_lines_read = n_read;
  dsd.n_lines = in.N;
  // Keeps N as given, while dsd.n_lines shrinks when run_pass sets harmonic lines aside.
  jcount.n_used = in.N;
  const float dn = dsd.line_pos(in.N);
  // Estimates the cell volume from d of line N: d = 2 at N = 20 gives 4.8 / 0.0448, about 107 A^3.
  // N is at most 50 here, so 1/N is at least 0.02 and the divisor stays positive.
  volume_estimate = dn * dn * dn * 0.6f / (1.0f / float(in.N) - 0.0052f);
}

// Looks for line pairs whose d ratio is close to a whole number m >= 2 and treats them as orders
// of one plane. Each pair yields the 2theta shift that would make its ratio exact; shifts that
// agree form a group, sought separately among negative and positive ones. Returns up to two mean
// shifts in degrees, or n = 0 when no group of two pairs holds.
zero_candidates zero_search() {
  struct pair_entry {
    float z, ti, tj;
  };
  std::vector<pair_entry> lists[2];  // negative, positive
  bool full_reported = false;
  const float rd = dsd.deg_to_rad;
  // Leading lines at or below zero 2theta are passed over, since the formulas below divide by the
  // tangent of the angle.
  int first = 1;
  while (first <= dsd.n_lines_read && dsd.line_2theta(first) <= 0.0f) ++first;
  for (int i = first; i <= dsd.n_lines_read; ++i)
    for (int j = i + 1; j <= dsd.n_lines_read; ++j) {
      const float ratio = dsd.line_pos(i) / dsd.line_pos(j);
      const int m = crystlib::nint(ratio);
      if (m <= 1) continue;
      const float ti = dsd.line_2theta(i) * rd / 2.0f, tj = dsd.line_2theta(j) * rd / 2.0f;
      // An error in theta changes d by the cotangent of the angle. A shift common to both lines
      // partly cancels in the ratio, hence the difference of cotangents times 0.05 degrees; the
      // separate errors of two lines can add up, hence the sum times half of err_max.
      const float tol = ((1.0f / std::tan(ti) - 1.0f / std::tan(tj)) * 0.05f +
                         (1.0f / std::tan(tj) + 1.0f / std::tan(ti)) * jcount.err_max * 0.5f) *
                        float(m) * rd;
      if (std::fabs(float(m) - ratio) > tol) continue;
      // Solves sin(tj + z/2) = m * sin(ti + z/2) for z, the amount to add to 2theta. With m >= 2
      // and ti below tj the divisor is positive.
      const float z = 2.0f * std::atan((std::sin(tj) - float(m) * std::sin(ti)) / (float(m) * std::cos(ti) - std::cos(tj)));
      int which = -1;
      // Shifts within 0.0001 degrees of zero go in neither list: such a pair already fits without
      // a correction.
      if (z < -1e-4f * rd) which = 0;
      else if (z > 1e-4f * rd) which = 1;
      if (which < 0) continue;
      // The limit of 100 holds for each sign by itself, but the flag is shared, so the message
      // appears once even if both lists fill up.
      if (lists[which].size() >= 100) {
        if (!full_reported) {
          line("  THE LIST OF LINE PAIRS OF THE ZERO-POINT SEARCH IS FULL (100 PAIRS): LATER PAIRS ARE NOT USED");
          mess("  THE LIST OF LINE PAIRS OF THE ZERO-POINT SEARCH IS FULL (100 PAIRS): LATER PAIRS ARE NOT USED");
          full_reported = true;
        }
        continue;
      }
      lists[which].push_back({z, ti, tj});
    }
  // Without the margin of 0.015 this is twice the window: EPS = 0.03 lets the shifts of a group
  // differ from its first pair by less than 0.06 degrees.
  const float w = 2.0f * (jcount.err_max - 0.015f) * rd;
  int size[2] = {0, 0};
  float mean[2] = {0, 0};
  for (int s = 0; s < 2; ++s) {
    const auto& l = lists[s];
    std::vector<bool> taken(l.size(), false);
    int best = -1, best_n = 0;
    // Each pair not yet taken opens a group and claims the later pairs close to it. On equal
    // counts the earlier group stays, as only a larger one replaces it.
    for (std::size_t a = 0; a < l.size(); ++a) {
      if (taken[a]) continue;
      taken[a] = true;
      int n = 1;
      for (std::size_t b = a + 1; b < l.size(); ++b)
        if (!taken[b] && std::fabs(l[b].z - l[a].z) < w) {
          taken[b] = true;
          ++n;
        }
      if (n > best_n) {
        best_n = n;
        best = static_cast<int>(a);
      }
    }
    if (best_n < 2) continue;
    // The group is gathered again without the taken marks, so a later pair that an earlier group
    // had claimed can still join.
    std::vector<pair_entry> members{l[best]};
    for (std::size_t b = best + 1; b < l.size(); ++b)
      if (std::fabs(l[b].z - l[best].z) < w) members.push_back(l[b]);
    auto mean_of = [](const std::vector<pair_entry>& v) {
      float sum = 0;
      for (const auto& e : v) sum += e.z;
      return sum / float(v.size());
    };
    float mz = mean_of(members);
    // Tests every member with the group's mean shift applied: the sine ratio must lie within 0.009
    // of a whole number. After an erase the next member slides into place k, so k stays, and the
    // new mean serves the remaining tests; members already passed are not tested again.
    for (std::size_t k = 0; k < members.size() && members.size() >= 2;) {
      const float r = std::sin(members[k].tj + mz / 2.0f) / std::sin(members[k].ti + mz / 2.0f);
      if (std::fabs(r - float(crystlib::nint(r))) > 0.009f) {
        members.erase(members.begin() + static_cast<long>(k));
        if (!members.empty()) mz = mean_of(members);
      } else {
        ++k;
      }
    }
    // Leaves size[s] at 0, which the choice below reads as no candidate of this sign.
    if (members.size() < 2) continue;
    size[s] = static_cast<int>(members.size());
    mean[s] = mz;
  }
  zero_candidates c;
  const float to_deg = dsd.rad_to_deg;
  if (size[0] < 2 && size[1] < 2) return c;
  if (size[0] >= 2 && size[1] < 2) {
    c.n = 1;
    c.zero[0] = mean[0] * to_deg;
  } else if (size[1] >= 2 && size[0] < 2) {
    c.n = 1;
    c.zero[0] = mean[1] * to_deg;
  } else if (std::abs(size[0] - size[1]) > 2) {
    // When both signs have a group and one leads by more than two pairs, it stands alone: sizes 6
    // and 3 give one candidate, 5 and 3 give two.
    c.n = 1;
    c.zero[0] = (size[0] > size[1] ? mean[0] : mean[1]) * to_deg;
  } else {
    c.n = 2;
    // The larger group is tried first; on equal sizes that is the negative shift.
    const int big = size[1] > size[0] ? 1 : 0;
    c.zero[0] = mean[big] * to_deg;
    c.zero[1] = mean[1 - big] * to_deg;
  }
  return c;
}

namespace {

void run_pass(vantrel_input& in, int p, int n_pass, float shift, float zero, bool unsuccessful);

}  // namespace

// ZERO_search is a switch and a value in one. About 0 means no shift, 1 or -1 asks zero_search for
// candidates, and a magnitude up to 0.5 is itself the shift in degrees of 2theta. What lies
// between 0.5 and 1, or above 1, is refused.
void run_searches(vantrel_input& in) {
  const float z = std::fabs(in.ZERO_search);
  int mode = 0;  // 0 none, 1 search, 2 given
  if (z <= 5e-6f || z >= 0.99999f) {
    if (z > 1.00001f) input_error("  Error in reading : too big value for zero ! ");
    mode = crystlib::nint(in.ZERO_search) == 0 ? 0 : 1;
  } else {
    if (z > 0.5f) input_error("  Error in reading : too big value for zero ! ");
    mode = 2;
  }
  if (mode == 0) {
    run_pass(in, 1, 1, 0.0f, 0.0f, false);
  } else if (mode == 2) {
    run_pass(in, 1, 1, in.ZERO_search, in.ZERO_search, false);
  } else {
    const zero_candidates c = zero_search();
    if (c.n == 0) {
      run_pass(in, 1, 1, 0.0f, 0.0f, true);
    } else {
      run_pass(in, 1, c.n, c.zero[0], c.zero[0], false);
      // The first pass has already moved the stored lines, so the second applies only the
      // difference: candidates 0.06 and -0.04 give a shift of -0.10, while -0.04 is reported as
      // the zero.
      if (c.n == 2) run_pass(in, 2, 2, c.zero[1] - c.zero[0], c.zero[1], false);
    }
  }
}

namespace {

// What one pass hands to its searches. vmax_search is the top volume for the current system and is
// lowered before each new one; the n_ counts are steps of 0.4 A from a lower limit to AMAX, BMAX
// or CMAX.
struct pass_state {
  vantrel_input* in;
  float vmax_search;
  float a_low, b_low, c_low;
  int n_a, n_a2, n_b, n_c;
};

float elapsed() { return 0.01f * float(clock_ticks() - nbre_en.start_ticks); }

void heading(const std::string& text) {
  line("");
  line(std::string(18, ' ') + text);
  line(std::string(18, ' ') + std::string(text.size(), '*'));
}

void end_line(const std::string& text) {
  line("");
  line(std::string(18, ' ') + text);
  line(std::string(18, ' ') + std::string(text.size(), '-'));
}

void scanned(float lo, float hi) {
  line("");
  line("  VOLUME DOMAIN BEING SCANNED :");
  line("  ===========================");
  lst("(13X,'LOWER BOUND = ',F10.2,' A**3',5X,'HIGHER BOUND = ',F10.2,' A**3')", {lo, hi});
  vantrel_mess::write_scanned_volume(lo, hi);
}

// One shell: the search once, or once per tolerated count of unindexed lines.
template <class F>
void in_shell(const vantrel_input& in, F&& search) {
  if (in.N_IMP < 0) {
    // N_IMP = -2 runs the search with limits 1, 2 and 3, strictest first. Lowering the top of the
    // shell after each run keeps the more tolerant runs within the volume of a solution already
    // found.
    for (int k = 1; k <= std::abs(in.N_IMP) + 1; ++k) {
      dsd.unindexed_limit = k;
      search();
      dsd.shell_vmax = std::min(dsd.shell_vmax, dsd.vol_max);
    }
  } else {
    dsd.unindexed_limit = std::abs(in.N_IMP) + 1;
    search();
    dsd.shell_vmax = std::min(dsd.shell_vmax, dsd.vol_max);
  }
}

// The shells of one system, fixed width or from the density; stops at the
// first shell with a solution. write_none: "NO SOLUTION" after a shell
// without one. Returns true when a solution was found.
template <class F>
bool over_shells(pass_state& ps, bool write_none, F&& search) {
  const vantrel_input& in = *ps.in;
  if (dsd.search_mode == 2) {
    // The highest density gives the smallest volume per molecule. Weight 100 and density 2 +- 0.1
    // give 79.07 to 87.39 A^3, so z = 2 scans 158.1 to 174.8.
    const float vz_min = mass_factor / (in.DENS + in.DELDEN), vz_max = mass_factor / (in.DENS - in.DELDEN);
    float prev_high = 0.0f;
    for (int z = 1; z <= 50; ++z) {
      if (z > 1 && std::fabs(prev_high - ps.vmax_search) < 1e-8f) break;
      // Shells widen with z and come to overlap; starting at the previous top avoids scanning a
      // volume twice. In the example above z = 10 ends at 873.9, so z = 11 starts there and not at
      // 869.8.
      float lo = std::max(vz_min * float(z), prev_high), hi = vz_max * float(z);
      prev_high = hi;
      if (!(lo <= hi && hi >= in.VOLMIN)) continue;
      hi = std::min(hi, ps.vmax_search);
      if (lo >= ps.vmax_search) break;
      lo = std::max(lo, in.VOLMIN);
      dsd.z_molecules = z;
      dsd.shell_vmin = lo;
      dsd.shell_vmax = hi;
      scanned(lo, hi);
      const float before = dsd.vol_max;
      in_shell(in, search);
      // The triclinic search may also run out of budget without a solution; returning true then
      // keeps it from opening further shells.
      if (std::fabs(dsd.vol_max - before) > 1e-6f || triclinic_budget_spent()) return true;
      if (write_none) line(std::string(36, ' ') + "NO SOLUTION");
    }
    return false;
  }
  // 0.0025 is 1/400. A range of 0 to 2500 gives 7 shells, the last from 2400 to 2500; a shell that
  // would start at or above the top is stopped by the break.
  const int n_shells = static_cast<int>((in.VOLMAX - in.VOLMIN) * 0.0025f) + 1;
  for (int i = 0; i < n_shells; ++i) {
    const float lo = in.VOLMIN + 400.0f * float(i);
    if (lo >= ps.vmax_search) break;
    const float hi = std::min(lo + 400.0f, ps.vmax_search);
    dsd.shell_vmin = lo;
    dsd.shell_vmax = hi;
    scanned(lo, hi);
    const float before = dsd.vol_max;
    in_shell(in, search);
    if (std::fabs(dsd.vol_max - before) > 1e-12f) return true;
    if (write_none) line(std::string(36, ' ') + "NO SOLUTION");
  }
  return false;
}

// One triclinic shell; true when it gave a solution or the search spent its
// budget (no further shell is scanned).
bool triclinic_shell(float lo, float hi) {
  dsd.shell_vmin = lo;
  dsd.shell_vmax = hi;
  scanned(lo, hi);
  const float before = dsd.vol_max;
  float top = hi;
  triclini1(lo, top);
  return std::fabs(dsd.vol_max - before) > 1e-6f || triclinic_budget_spent();
}

// The range [bottom, top] in shells of at most s; true at the first shell with
// a solution.
bool triclinic_range(float bottom, float top, float s) {
  const float w = top - bottom;
  if (w <= 0.0f) return false;
  // Counts the shells: w = 1000 with s = 400 gives k = 1 and n = 2, and since two shells cover
  // only 800, n becomes 3. w = 300 gives a single shell, which the min below cuts to the top.
  int k = static_cast<int>(w / (s - 1e-8f) - 1.0f);
  if (k < 0) k = 0;
  int n = k + 1;
  if (s * float(k + 1) + 1e-6f < w) ++n;
  for (int i = 0; i < n; ++i) {
    const float lo = bottom + float(i) * s;
    if (lo >= top) break;
    if (triclinic_shell(lo, std::min(lo + s, top))) return true;
  }
  return false;
}

void triclinic_shells(const vantrel_input& in, float vmax_search) {
  if (dsd.search_mode == 2) {
    // over_shells only reads the input through this pointer, which is why the const can be cast
    // away; in this mode it uses no other member than vmax_search, so the rest are zero.
    pass_state ps{const_cast<vantrel_input*>(&in), vmax_search, 0, 0, 0, 0, 0, 0, 0};
    over_shells(ps, false, [&] {
      float top = dsd.shell_vmax;
      triclini1(dsd.shell_vmin, top);
    });
    return;
  }
  // The likeliest volumes come first. An estimate of 1000 scans 700 to 1300, then upward in shells
  // of 400, then from VOLMIN up to 700 in shells of 200. A solution or a spent budget at one stage
  // skips the later ones.
  float lo = 0.7f * volume_estimate, hi = 1.3f * volume_estimate;
  if (hi >= in.VOLMIN && lo <= in.VOLMAX) {
    lo = std::max(lo, in.VOLMIN);
    hi = std::min(hi, vmax_search);
    if (lo < hi) {
      if (triclinic_shell(lo, hi)) return;
      if (hi < vmax_search && triclinic_range(hi, vmax_search, 400.0f)) return;
      if (lo > in.VOLMIN) triclinic_range(in.VOLMIN, lo, 200.0f);
    } else {
      // After the cuts nothing of the estimated range is left below vmax_search, so the whole
      // allowed range is taken as one shell.
      triclinic_shell(in.VOLMIN, vmax_search);
    }
  } else {
    triclinic_range(in.VOLMIN, in.VOLMAX, 400.0f);
  }
}

void run_header(const vantrel_input& in) {
  line("");
  line(std::string(21, ' ') + std::string(42, '*'));
  // Both cells are brought to 33 characters, padded or cut, so that the borders line up.
  auto frame = [](const std::string& left, const std::string& right) {
    std::string l = left, r = right;
    l.resize(33, ' ');
    r.resize(33, ' ');
    line("    |" + l + "|     |" + r + "|");
  };
  // The cell edge limits are shown only if a system other than triclinic is searched; otherwise
  // the box holds the volumes alone.
  if (in.JM != 0 || in.JC != 0 || in.JT != 0 || in.JH != 0 || in.JO != 0) {
    line("");
    line("    -------  PARAMETER LIMITS  ------     ---------  VOLUME LIMITS  ---------");
    frame("", "");
    if (in.JM != 0) {
      frame(ff::write("(4X,'A MAXIMUM    =',F8.2,' A')", {in.AMAX}), "");
      frame(ff::write("(4X,'B MAXIMUM    =',F8.2,' A')", {in.BMAX}),
            ff::write("(2X,'VOLUME MINIMUM =',F9.1,' A**3')", {in.VOLMIN}));
      frame(ff::write("(4X,'C MAXIMUM    =',F8.2,' A')", {in.CMAX}), "");
      frame(ff::write("(4X,'BETA MINIMUM =',F8.2,' Deg.')", {in.BEMIN}),
            ff::write("(2X,'VOLUME MAXIMUM =',F9.1,' A**3')", {in.VOLMAX}));
      frame(ff::write("(4X,'BETA MAXIMUM =',F8.2,' Deg.')", {in.BEMAX}), "");
    } else {
      frame(ff::write("(8X,'A MAXIMUM =',F6.2,' A')", {in.AMAX}), "");
      frame("", ff::write("(2X,'VOLUME MINIMUM =',F9.1,' A**3')", {in.VOLMIN}));
      frame(ff::write("(8X,'B MAXIMUM =',F6.2,' A')", {in.BMAX}), "");
      frame("", ff::write("(2X,'VOLUME MAXIMUM =',F9.1,' A**3')", {in.VOLMAX}));
      frame(ff::write("(8X,'C MAXIMUM =',F6.2,' A')", {in.CMAX}), "");
    }
    frame("", "");
    line("    " + std::string(35, '-') + "     " + std::string(34, '-'));
    line("");
  } else {
    line("");
    line(std::string(22, ' ') + std::string(9, '-') + "---  VOLUME LIMITS  ---" + std::string(8, '-'));
    lst("(22X,'|',3X,' VOLUME MINIMUM =',F9.1,' A**3',5X,'|')", {in.VOLMIN});
    lst("(22X,'|',3X,' VOLUME MAXIMUM =',F9.1,' A**3',5X,'|')", {in.VOLMAX});
    line(std::string(22, ' ') + std::string(40, '-'));
    line("");
  }
  lst("(30X,'WAVELENGTH =',F9.6,' A')", {in.WAVE});
  lst("(2X,'LOWER FIGURE OF MERIT REQUIRED FOR PRINTED SOLUTION(S) :  M(',I3,') = ',F5.1)",
      {jcount.n_used, in.FOM});
  // A negative N_IMP is printed as "(-)" and its magnitude, which tells the reader that the
  // tolerance is raised step by step.
  const std::string imp =
      ff::write(in.N_IMP < 0 ? "(1X,'MAXIMUM NUMBER OF ACCEPTED UNINDEXED LINES AMONG THE FIRST ',I2,' INPUT LINES: (-)',I2)"
                             : "(1X,'MAXIMUM NUMBER OF ACCEPTED UNINDEXED LINES AMONG THE FIRST ',I2,' INPUT LINES:',I2)",
                {jcount.n_used, std::abs(in.N_IMP)});
  line(imp);
  mess(imp);
}


// One pass with the given shift of the 2theta scale (pass p of n_pass); the
// search of a zero was unsuccessful when unsuccessful is set.
void run_pass(vantrel_input& in, int p, int n_pass, float shift, float zero, bool unsuccessful) {
  const float rd = dsd.deg_to_rad;
  // Each pass's triclinic search has its own budget (and the shells of the
  // other systems never end on it).
  reset_triclinic_budget();
  jcount.zero_applied = zero;
  // Zero of the pass.
  if (shift != 0.0f) {
    // All lines read are shifted, not just the searched ones, and the volume estimate is then
    // renewed because d of line N has moved.
    for (int i = 1; i <= dsd.n_lines_read; ++i) {
      dsd.line_2theta(i) += shift;
      set_line_from_2theta(i);
    }
    const float dn = dsd.line_pos(jcount.n_used);
    volume_estimate = dn * dn * dn * 0.6f / (1.0f / float(jcount.n_used) - 0.0052f);
  }
  nkl_.order = 1;
  // A second line at a harmonic of the first is moved behind the searched lines.
  auto move_line_2 = [&]() {
    const int n = dsd.n_lines;
    auto keep = [&](auto& a) {
      auto x = a(2);
      for (int i = 2; i < n; ++i) a(i) = a(i + 1);
      a(n) = x;
    };
    keep(dsd.line_pos);
    keep(dsd.line_q);
    keep(dsd.line_2theta);
    keep(dsd.line_err);
    keep(dsd.line_dq);
    float tw = theta_window[1];
    for (int i = 2; i < n; ++i) theta_window[i - 1] = theta_window[i];
    theta_window[n - 1] = tw;
    --dsd.n_lines;
  };
  for (int k = 1; k <= 2; ++k) {
    while (dsd.n_lines >= 2) {
      const int m = crystlib::nint(float(k) * dsd.line_pos(1) / dsd.line_pos(2));
      if (m != 1 && std::fabs(float(m) * dsd.line_pos(2) - float(k) * dsd.line_pos(1)) <
                        float(m) * dsd.line_err(2) + float(k) * dsd.line_err(1)) {
        if (k == 2 && nkl_.order == 1) nkl_.order = 0;
        move_line_2();
      } else {
        break;
      }
    }
  }
  if (dsd.n_lines < 6) {
    // The text says whether harmonic lines were set aside or too few lines
    // were given to begin with.
    const std::string t = dsd.n_lines < jcount.n_used
                              ? " TOO FEW LINES LEFT TO SEARCH AFTER THE HARMONIC LINES ARE SET ASIDE (AT LEAST 6) !"
                              : " TOO FEW LINES TO SEARCH: N = " + std::to_string(dsd.n_lines) + " (AT LEAST 6) !";
    line(t);
    mess(t);
    throw crystlib::program_stop(t);
  }
  // Must follow the shift and the moves, which change the float values but not these integer
  // copies. Q is scaled by 1e8 and the fraction dropped; an int holds it up to a Q of about 21.47.
  for (int i = 1; i <= dsd.n_lines_read; ++i) {
    dsd.line_iq(i) = static_cast<int>(1e8f * dsd.line_q(i));
    dsd.line_idq(i) = static_cast<int>(1e8f * dsd.line_dq(i));
  }
  if (p == 1) run_header(in);
  // How far Q of line j moves when its theta moves by err_max degrees; taken once at the last
  // searched line and once at the last line read.
  auto margin = [&](int j) {
    return 2.0f * dsd.line_q(j) * jcount.err_max * rd / std::tan(dsd.line_2theta(j) * rd / 2.0f);
  };
  jcount.q_margin = margin(dsd.n_lines);
  jcount.q_margin_read = margin(dsd.n_lines_read);
  // Shells from the density need the weight, the density and its uncertainty; if one of them is
  // zero the product is zero and the fixed shells are used.
  if (in.POIMOL * in.DENS * in.DELDEN > 1e-4f) {
    dsd.search_mode = 2;
    lst("(2X,'MOLECULAR WEIGHT =',F9.4,2X,'MEASURED DENSITY =',F8.4,' +- ',F7.4,' G CM(-3)')",
        {in.POIMOL, in.DENS, in.DELDEN});
  } else {
    dsd.search_mode = 1;
  }
  if (p == 1) {
    const std::string pad(12, ' ');
    line("");
    line(pad + std::string(60, '*'));
    line(pad + "**" + std::string(56, ' ') + "**");
    line(pad + "**  ATTENTION  : VOS DONNEES SONT-ELLES IRREPROCHABLES ?  **");
    line(pad + "**  WARNING    : ARE YOUR DATA IRREPROACHABLE ?           **");
    line(pad + "**" + std::string(56, ' ') + "**");
    line(pad + std::string(60, '*'));
  }
  if (shift != 0.0f) {
    line(std::string(71, '='));
    lst("('>>>>  SEARCH OF SOLUTIONS WITH A ZERO ERROR ON INPUT DATA = ',F5.3,' Deg. 2Theta')", {zero});
    line("");
    lst("('>>>>    ',24X,'Search No. ',I1,' (',I1,'/',I1,')')", {p, p, n_pass});
    line(std::string(71, '='));
  }
  if (unsuccessful) {
    line("");
    line("");
    line(std::string(10, ' ') + "THE SEARCH OF A ZERO-POINT SHIFT IS UNSUCCESSFUL. ");
    line("");
    line("");
  }
  // At least one line must remain beyond the limit: N = 20 with N_IMP = 19 leaves 20 - 20 = 0 and
  // stops the run.
  if (jcount.n_used - (std::abs(in.N_IMP) + 1) < 1) {
    line(" The number of tolerated lines is equal or greater than");
    line(" the number of input lines !!");
    throw crystlib::program_stop(" The number of tolerated lines is equal or greater than the number of input lines !!");
  }
  i_optimiz.optimize_flag = in.N_IMP < 0 ? 1 : 0;
  pass_state ps{&in, 0, 0, 0, 0, 0, 0, 0, 0};
  // Set in the first pass only, so a second pass keeps the cap left by the solutions of the first.
  if (p == 1) dsd.vol_max = in.VOLMAX;
  ps.vmax_search = dsd.vol_max;
  const int k = std::abs(in.N_IMP) + 1;
  // Up to k - 1 lines may stay unindexed, so line k sets the limit, taken at the lower edge of its
  // window.
  ps.a_low = dsd.line_pos(k) - dsd.line_err(k);
  // If line k + 1 lies at half the d of line k, within both windows, it may be just its second
  // order and says nothing about another axis; line k + 2 is used then. For d = 10 and 5 this is
  // the case.
  ps.b_low = std::fabs(2.0f * dsd.line_pos(k + 1) - dsd.line_pos(k)) <= 2.0f * dsd.line_err(k + 1) + dsd.line_err(k)
                 ? dsd.line_pos(k + 2) - dsd.line_err(k + 2)
                 : dsd.line_pos(k + 1) - dsd.line_err(k + 1);
  ps.c_low = 2.5f;
  // AMAX = 25 with a_low = 10 gives 15 / 0.4 + 1 = 38.5, cut to 38 steps.
  ps.n_a = static_cast<int>((in.AMAX - ps.a_low) / 0.4f + 1);
  ps.n_a2 = static_cast<int>((in.AMAX - 2.5f) / 0.4f + 1);
  ps.n_b = static_cast<int>((in.BMAX - ps.b_low) / 0.4f + 1);
  ps.n_c = static_cast<int>((in.CMAX - 2.5f) / 0.4f + 1);
  amaxdd.amax_in = in.AMAX;
  amaxdd.first_dmin = ps.a_low;
  amaxdd.b_low = ps.b_low;

  if (in.JC != 0) {
    ps.vmax_search = std::min(ps.vmax_search, dsd.vol_max);
    heading("SEARCH OF CUBIC SOLUTION(S)");
    vantrel_mess::write_search_solution("CUBIC");
    const float before = dsd.vol_max;
    if (dsd.search_mode == 2) {
      over_shells(ps, true, [&] { cubique(ps.a_low, in.AMAX, ps.n_a); });
    } else {
      // Without a density the cubic search takes the whole volume range as one shell instead of
      // steps of 400.
      dsd.shell_vmin = in.VOLMIN;
      dsd.shell_vmax = ps.vmax_search;
      scanned(in.VOLMIN, ps.vmax_search);
      in_shell(in, [&] { cubique(ps.a_low, in.AMAX, ps.n_a); });
      if (dsd.vol_max == before) line(std::string(36, ' ') + "NO SOLUTION");
    }
    end_line("END OF SEARCH FOR CUBIC SOLUTION(S)");
  }
  if (in.JT != 0 || in.JH != 0) {
    ps.vmax_search = std::min(ps.vmax_search, dsd.vol_max);
    heading("SEARCH OF TETRAGONAL AND/OR HEXAGONAL SOLUTION(S)");
    vantrel_mess::write_search_solution("TETRAGONAL AND/OR HEXAGONAL");
    // Both systems run within the same shell, so a tetragonal solution does not keep the hexagonal
    // search from that shell; the stop is decided after both. The last argument of tethex tells
    // them apart, -1 for tetragonal and 1 for hexagonal.
    over_shells(ps, true, [&] {
      const float before = dsd.vol_max;
      if (in.JT != 0) {
        line(std::string(8, ' ') + "TETRAGONAL SYSTEM");
        line(std::string(8, ' ') + std::string(17, '-'));
        vantrel_mess::write_system("TETRAGONAL");
        tethex(ps.c_low, ps.n_a2, ps.n_c, -1);
      }
      if (in.JH != 0) {
        line(std::string(8, ' ') + "HEXAGONAL SYSTEM");
        line(std::string(8, ' ') + std::string(16, '-'));
        vantrel_mess::write_system("HEXAGONAL");
        tethex(ps.c_low, ps.n_a2, ps.n_c, 1);
      }
      (void)before;
    });
    end_line("END OF SEARCH FOR TETRAGONAL AND/OR HEXAGONAL SOLUTION(S)");
    if (in.JO != 0) lst("(/,2X,'--- TIME FOR SEARCH DOWN TO TETRAGONAL AND/OR HEXAGONAL SYMMETRY:',F10.3,' SEC')", {elapsed()});
  }
  if (in.JO != 0) {
    ps.vmax_search = std::min(ps.vmax_search, dsd.vol_max);
    heading("SEARCH OF ORTHORHOMBIC SOLUTION(S)");
    vantrel_mess::write_search_solution("ORTHORHOMBIC");
    over_shells(ps, true, [&] { orthor(ps.a_low, ps.b_low, ps.c_low, ps.n_a, ps.n_b, ps.n_c); });
    end_line("END OF SEARCH FOR ORTHORHOMBIC SOLUTION(S)");
    if (in.JM != 0) {
      const float t = elapsed();
      lst("(/,2X,'--- TIME FOR SEARCH DOWN TO ORTHORHOMBIC SYMMETRY:',F10.3,' SEC')", {t});
      vantrel_mess::write_time(t, "ORTHORHOMBIC");
    }
  }
  if (in.JM != 0) {
    ps.vmax_search = std::min(ps.vmax_search, dsd.vol_max);
    heading("SEARCH OF MONOCLINIC SOLUTION(S)");
    vantrel_mess::write_search_solution("MONOCLINIC");
    if (in.BEMIN < 90.0f && in.BEMIN > 1.6f) {
      // Every monoclinic lattice has a setting with beta >= 90, and the bounds
      // of the monoclinic hkl tests hold there only.
      lst("(2X,'THE MONOCLINIC RANGE GIVEN BELOW 90 Deg. (BETA MIN =',F7.3,') IS SEARCHED FROM 90 Deg.')", {in.BEMIN});
      in.BEMIN = 90.0f;
      // Keeps the range from being empty when BEMAX also lies below 90: 80 to 85 becomes 90 to
      // 90.001.
      in.BEMAX = std::max(in.BEMAX, 90.0f + 1e-3f);
    }
    // Angles above 1.6 are read as degrees and converted; smaller ones are taken as radians
    // already.
    const float be_min = in.BEMIN > 1.6f ? in.BEMIN * rd : in.BEMIN, be_max = in.BEMAX > 1.6f ? in.BEMAX * rd : in.BEMAX;
    // The names follow the angles, not the sines: from 90 degrees up the sine falls, so for 90 to
    // 125 s_min is 1 and s_max about 0.819.
    const float s_max = std::sin(be_max), s_min = std::sin(be_min);
    const float a_low = ps.b_low * s_max, b_low = 2.5f;
    const float t = a_low - 2.5f * s_max;
    // Steps of 0.4 from a_low down to 2.5 * s_max, rounded up so that c_low does not end above it
    // and stays on the grid of a_low: t = 1.1 gives 3 steps, t = 1.3 gives 4.
    int kk = crystlib::nint(t / 0.4f);
    if (0.4f * float(kk) < t) ++kk;
    const float c_low = a_low - 0.4f * float(kk);
    const float u = 2.0f / std::sqrt(dsd.line_q(1) - dsd.line_dq(1)) + 0.5f;
    const float a1 = in.AMAX * s_min, c1 = in.CMAX * s_min;
    // a_lim and c_lim limit the edge times sin(beta), b_lim the edge itself; that is why a and c
    // are divided by s_min before they are printed.
    float a_lim = std::min(s_min * u, a1), b_lim = std::min(u, in.BMAX), c_lim = std::min(c1, a_lim);
    mono.first_pass = 1;
    const float pa = std::min(a_lim / s_min, in.AMAX), pc = std::min(c_lim / s_min, in.CMAX);
    line("");
    line("   SEARCH OF MONOCLINIC SOLUTION(S) WITHIN THE LIMITS ON LINEAR PARAMETERS");
    line("   " + std::string(71, '*'));
    lst("(3X,'(SLIGHT TOLERANCE ACCEPTED):','  AMAX=',F7.3,'   BMAX=',F7.3,'   CMAX=',F7.3)", {pa, b_lim, pc});
    vantrel_mess::write_texte_format_808(pa, b_lim, pc);
    for (;;) {
      if (mono.first_pass == 0) {
        const float ea = std::min(a_lim / s_min, in.AMAX), ec = std::min(c_lim / s_min, in.CMAX);
        line("");
        line(std::string(12, ' ') + "====> EXTENSION OF THE SEARCH OF MONOCLINIC SOLUTION(S)");
        line(std::string(20, ' ') + "WITHIN THE LIMITS ON LINEAR PARAMETERS :");
        lst("(14X,'A MAX =',F8.3,6X,'B MAX =',F8.3,6X,'C MAX =',F8.3)", {ea, b_lim, ec});
        vantrel_mess::write_texte_format_809(ea, b_lim, ec);
      }
      mono.a_max_mono = std::min(a_lim / s_max, in.AMAX);
      const int n_ap = static_cast<int>((a_lim - a_low) / 0.4f), n_bb = static_cast<int>((b_lim - b_low) / 0.4f),
                n_cp = static_cast<int>((c_lim - c_low) / 0.4f);
      // A solution ends the widening here, so the limits kept after the loop are those of the
      // round that gave it.
      if (over_shells(ps, true, [&] { monoc1(a_low, n_ap, n_bb, c_low, n_cp, be_max, be_min, b_low); })) break;
      // Records the limits of the round just done for the next one, and so must come before they
      // are raised.
      mono.prev_ap_max = a_lim;
      mono.prev_b_max = b_lim;
      mono.prev_cp_max = c_lim;
      const bool full = dsd.search_mode == 2 ? (a_lim >= a1 && b_lim >= in.BMAX && c_lim >= a1)
                                             : (a_lim >= a1 && b_lim >= in.BMAX && c_lim >= std::min(c1, a_lim));
      if (full) break;
      // Each round adds 8 up to the input limits: with AMAX = 25 and beta from 90, a first limit
      // of 20.5 becomes 25 in the second round.
      a_lim = std::min(a_lim + 8.0f, a1);
      b_lim = std::min(b_lim + 8.0f, in.BMAX);
      c_lim = dsd.search_mode == 2 ? std::min(c_lim + 8.0f, a1) : std::min(std::min(c_lim + 8.0f, a_lim), c1);
      mono.first_pass = 0;
    }
    // The input limits are narrowed to the range reached, and a second pass starts from these
    // values.
    in.AMAX = std::min(in.AMAX, a_lim / s_min);
    in.BMAX = b_lim;
    in.CMAX = std::min(in.CMAX, c_lim / s_min);
    end_line("END OF SEARCH FOR MONOCLINIC SOLUTIONS");
    if (in.JTR != 0) {
      const float tm = elapsed();
      lst("(/,2X,'--- TIME FOR SEARCH DOWN TO MONOCLINIC SYMMETRY:',F10.3,' SEC')", {tm});
      if (dsd.search_mode == 1) vantrel_mess::write_time(tm, "MONOCLINIC");
    }
  }
  if (in.JTR != 0) {
    ps.vmax_search = std::min(ps.vmax_search, dsd.vol_max);
    heading("SEARCH OF TRICLINIC SOLUTION(S)");
    vantrel_mess::write_search_solution("TRICLINIC");
    // A pass may run with 6 or 7 lines, but the triclinic search needs 8. It is skipped with a
    // message instead of a stop, so the pass still ends normally.
    if (dsd.n_lines < 8) {
      const std::string t = " FEWER THAN 8 SEARCHED LINES: THE TRICLINIC SEARCH IS SKIPPED.";
      line(t);
      mess(t);
    } else {
      triclinic_shells(in, ps.vmax_search);
    }
    end_line("END OF SEARCH FOR TRICLINIC SOLUTIONS");
  }
}

}  // namespace

}  // namespace indexing::vt04_main
