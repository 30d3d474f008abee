// read_phases: the number of refined parameters, the global lines of every
// pattern (zero and shift group, time-of-flight terms, microabsorption,
// background profiles, Fourier window, background coefficients), the phase
// blocks, and the closing block of the control file (limits of refined
// parameters, Monte Carlo, simulated-annealing or single-crystal settings,
// linear restraints).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_math_gen_basic.h"
#include "crystlib/otl_string_util_findfmt.h"
#include "engine/zv_pcr.h"
#include "engine/peak_shapes.h"

namespace engine::read_pcr_mod {

namespace ff = crystlib::fortran_format;
namespace su = crystlib::string_utilities;
using namespace engine::tessival_params;
using namespace detail;
using crystlib::farray;

namespace {

// Energy of a photon of 1 angstrom, in keV: the conversion of an
// energy-dispersive pattern's StE1 from its bank angle.
constexpr float hc_kev_angstrom = 12.398419f;

// Reads a line of n values into slots first .. first+n-1 of the table t of
// pattern i; each value must lie in range when one is given. The line must
// hold `needed` values (all n by default); the others read as zeros.
bool slot_line(std::string_view tmpl, farray<float, 2>& t, int first, int i,
               const finite_input::value_range* range = nullptr, int needed = -1) {
  std::vector<ff::in_item> items;
  for (int k = 0; k < static_cast<int>(tmpl.size()); ++k) items.emplace_back(t(first + k, i));
  if (!data_line(tmpl) || !line_holds(needed < 0 ? static_cast<int>(tmpl.size()) : needed)) return false;
  if (!take_items(std::span<const ff::in_item>(items))) return false;
  if (!range) return true;
  for (int k = 0; k < static_cast<int>(tmpl.size()); ++k)
    if (!in_range(t(first + k, i), *range)) return false;
  return true;
}

// A pair of lines: values into GLB (within range), codewords into AGLB.
bool slot_pair(std::string_view tmpl, int first, int i,
               const finite_input::value_range& range = finite_input::profile_range, int needed = -1) {
  return slot_line(tmpl, GLB, first, i, &range, needed) && slot_line(tmpl, AGLB, first, i, nullptr, needed);
}

bool read_zero_group(int i) {
  if (!data_items("ffffffffi", {GLB(1, i), AGLB(1, i), GLB(2, i), AGLB(2, i), GLB(3, i), AGLB(3, i), GLB(9, i),
                                AGLB(9, i), IGLMORE(i)}))
    return false;
  // The first three values with their codewords must be there; the last
  // pair and MORE may be left out (the control files the indexers write stop
  // after the third pair, and a time-of-flight or energy line ends with the
  // bank angle without its codeword and MORE).
  if (!line_holds(6)) return false;
  if (!in_range(std::vector<float>{GLB(1, i), GLB(2, i), GLB(3, i), GLB(9, i)}, finite_input::profile_range))
    return false;
  if (IXUNIT(i) == 1 || IXUNIT(i) == 2) {
    DTT1(i) = GLB(2, i) + DTT1_i(i);
    DTT2(i) = GLB(3, i) + DTT2_i(i);
    if (IRESO(i) == 5 || IRESO(i) == 6) {
      GLB(9, i) = TOFTET_i(i);
    } else if (IXUNIT(i) == 1 && !in_range(GLB(9, i), finite_input::bank_angle_range)) {
      return false;  // the bank's 2theta (or 2 sin(theta), at most 2) of a time-of-flight pattern
    }
    // The bank is given as 2theta in degrees or as 2 sin(theta).
    const float v = GLB(9, i);
    if (v > 2.0f) {
      TOFTET(i) = v;
      GLB(9, i) = 2.0f * crystlib::math_gen::sind_sp(v / 2.0f);
    } else {
      TOFTET(i) = 2.0f * crystlib::math_gen::asind_sp(v / 2.0f);
    }
    AGLB(9, i) = 0.0f;
    if (IXUNIT(i) == 2 && DTT1(i) <= 1.0e-6f && GLB(9, i) >= 0.001f) {
      DTT1(i) = hc_kev_angstrom / GLB(9, i);
      GLB(2, i) = DTT1(i);
    }
    if (peak_shapes::traits(NPROF(i)).tof_two_stage) {
      if (!slot_pair("fffff", 4, i)) return false;
      DTT1t(i) = DTT1t_i(i) + GLB(5, i);
      DTT2t(i) = DTT2t_i(i) + GLB(6, i);
    }
  }
  return true;
}

bool read_background_profiles(int i) {
  if (!data_line("iffffffffff")) return false;
  int n = 0;
  if (!take_items({n})) return false;
  if (n > 10) {
    set_pcr_error({" Too many profiles contributing to background of pattern# " + ff::write("(i3)", {i})}, aLine,
                  su::scan_line_count);
    return false;
  }
  NBk_pr(i) = std::max(n, 0);
  {
    // The count and the coefficients of one line, read together.
    std::vector<ff::in_item> items;
    int dummy = 0;
    items.emplace_back(dummy);
    for (int k = 1; k <= NBk_pr(i); ++k) items.emplace_back(GLB(212 + k, i));
    if (!take_items(std::span<const ff::in_item>(items))) return false;
  }
  {
    std::vector<ff::in_item> items;
    for (int k = 1; k <= NBk_pr(i); ++k) items.emplace_back(AGLB(212 + k, i));
    if (!data_line("ffffffffff")) return false;
    if (!take_items(std::span<const ff::in_item>(items))) return false;
  }
  // The codes of the profile files, announced by a "Codes" comment line,
  // which is taken whole; any other line is read again by the next step.
  std::string line;
  if (read_whole(line, header_line) != 0) return true;
  if (line.find("Codes") == std::string::npos) {
    step_back();
    return true;
  }
  if (!data_line("9999999999")) return false;
  std::vector<ff::in_item> items;
  for (int k = 1; k <= NBk_pr(i); ++k) items.push_back(ff::in_item::text(FILEBKG(k, i), 9));
  return take_items(std::span<const ff::in_item>(items));
}

bool read_background_coefficients(int i) {
  const int nba = ISBAC(i) * NBCKGD(i);
  if (nba == -2) return data_items("f", {FWINDOW(i)});
  const finite_input::value_range& level = finite_input::background_range;
  if (nba == 0 || nba == -1 || nba == -3 || nba == -4) {
    // The coefficients after the first may be left out, as zeros: the
    // control files the indexers write give the first alone.
    if (!slot_pair("ffffff", 13, i, level, 1)) return false;
    if (nba == -3 || nba == -4) return slot_pair("ffffff", 19, i, level, 1);
    if (nba == -1) {
      if (!slot_pair("ffffff", 25, i)) return false;
      if (!slot_line("ffffff", GLB, 31, i, &finite_input::profile_range)) return false;
      for (int k = 31; k <= 36; ++k)
        if (GLB(k, i) < 1.0e-5f) GLB(k, i) = 1.0f;
      return slot_line("ffffff", AGLB, 31, i);
    }
    return true;
  }
  if (nba == 1) {
    GLB(13, i) = 1.0f;
    for (int k = 14; k <= 16; ++k) GLB(k, i) = 0.0f;
    for (int k = 13; k <= 16; ++k) AGLB(k, i) = 0.0f;
    if (!slot_pair("ffff", 13, i, level)) return false;
    if (GLB(13, i) < 1.0e-10f) GLB(13, i) = 1.0f;
  }
  return true;
}

bool read_pattern_globals() {
  for (int i = 1; i <= N_PATT; ++i) {
    if (!read_zero_group(i)) return false;
    if (IGLMORE(i) == 1 || IGLMORE(i) == 3) {
      if (!full_items("ffffff", {GLB(10, i), AGLB(10, i), GLB(11, i), AGLB(11, i), GLB(12, i), AGLB(12, i)}) ||
          !in_range(std::vector<float>{GLB(10, i), GLB(11, i), GLB(12, i)}, finite_input::profile_range))
        return false;
    }
    for (int k = 1; k <= 10; ++k) FILEBKG(k, i).clear();
    if (IGLMORE(i) == 2 || IGLMORE(i) == 3) {
      if (!read_background_profiles(i)) return false;
    }
    if (!read_background_coefficients(i)) return false;
  }
  return true;
}

bool read_phase_blocks() {
  for (int n = 1; n <= std::min(nph_file, NPHASE); ++n) {
    IFORM_FAC(n) = 0;
    int nat = 0;
    read_phcond(n, nat);
    if (su::iErr_fmt != 0) return false;
    const int jbt = std::abs(JBT(n));
    if (!(jbt == 3 || (jbt == 2 && NATOM(n) == 0))) {
      read_phatom(n, nat);
      if (su::iErr_fmt != 0) return false;
    }
    read_phprof(n);
    if (su::iErr_fmt != 0) return false;
    read_constrain(n);
    if (su::iErr_fmt != 0) return false;
  }
  return true;
}

bool read_limits() {
  if (NRELL == 0) return true;
  for (int p = 1; p <= std::min(MAXS, MaxPARAM); ++p) {
    NUMPAR(p) = 0;
    VLIM1(p) = 0.0f;
    VLIM2(p) = 0.0f;
  }
  for (int j = 1; j <= NRELL; ++j) {
    if (!data_line("ifffi8")) return false;
    int p = 0;
    float low = 0, high = 0, step = 0;
    int bound = 0;
    if (!take_items({p, low, high, step, bound})) return false;
    if (p < 1 || p > MaxPARAM) {
      set_pcr_error({" The parameter number of a limit line must be 1 to " + ff::write("(i0)", {MaxPARAM})}, aLine,
                    su::scan_line_count);
      return false;
    }
    ILI(j) = p;
    VLIM1(p) = low;
    VLIM2(p) = high;
    steppar(j) = step;
    bound_cond(j) = bound;
    // The name is the sixth item, kept whole up to the 20 characters of its
    // store.
    NAMPAR(p) = crystlib::cut(item_text(aLine, 6), 20);
    NUMPAR(p) = 1;
  }
  return true;
}

// Reads n integers, from one line or from as many lines as they fill.
bool read_integer_list(farray<int, 1>& v, int n) {
  int got = 0;
  while (got < n) {
    const std::string tmpl(static_cast<std::size_t>(n - got), 'i');
    if (!data_line(tmpl)) return false;
    const int on_line = std::min(count_items(aLine), n - got);
    std::vector<ff::in_item> items;
    for (int k = 1; k <= on_line; ++k) items.emplace_back(v(got + k));
    if (!take_items(std::span<const ff::in_item>(items))) return false;
    got += std::max(on_line, 1);
  }
  return true;
}

int largest_limit_parameter() {
  int m = 0;
  for (int j = 1; j <= NRELL; ++j) m = std::max(m, ILI(j));
  return m;
}

// The search lines follow the mode's absolute value: -2 (the grid heading)
// runs the Monte Carlo search and -3 the annealing, with the same settings.
bool read_search_settings() {
  if (std::abs(ICRYG) == 2) {
    MAXS = largest_limit_parameter();
    return data_items("iiii", {NCONFG, NSOLU, NSELR, NSCALEF});
  }
  if (std::abs(ICRYG) == 3) {
    MAXS = largest_limit_parameter();
    if (!data_items("fffiiii", {T_ini, ANNEAL, ACCEPT, NUM_TEMPS, NUM_therm, initconfig, seed_sa(1)})) return false;
    for (int k = 2; k <= 4; ++k) seed_sa(k) = seed_sa(1);
    if (!data_items("iiiii", {NCONFG, NSOLU, NSELR, NSCALEF, nalgor})) return false;
    if (!data_items("iiiii", {ISWAP, MCOMPL})) return false;
    if (MCOMPL > NBASIS)
      return capacity_error("real/imaginary switched coefficients", MCOMPL, NBASIS, aLine, su::scan_line_count);
    if (MCOMPL > 0 && ISYM(1) == -2) return read_integer_list(VAR_COMPL, MCOMPL);
    return true;
  }
  if (ICRYG == 4) {
    int ub = 0;
    if (!data_items("fiiffi", {R_LAMBDA(1), ITYPDATA(1), IPOW(1), polarp, polarm, ub})) return false;
    if (ub != 0) {
      for (int r = 1; r <= 3; ++r)
        if (!data_items("fff", {UB_MAT(r, 1, 1), UB_MAT(r, 2, 1), UB_MAT(r, 3, 1)})) return false;
      Ub_given(1) = true;
    }
  }
  return true;
}

// Linear restraints. A restraint line that the line reader refuses leaves
// the job without restraints; a count beyond its store is an error.
bool read_linear_restraints() {
  for (int n = 1; n <= NLINC; ++n) {
    if (!data_items("8iff", {ff::in_item::text(name_linc(n), 8), num_coef(n), val_lin(n), sval_lin(n)})) break;
    if (num_coef(n) > 10) {
      capacity_error("coefficients of a linear restraint", num_coef(n), 10, aLine, su::scan_line_count);
      return false;
    }
    // The restraint weighs by 1/sigma^2.
    if (!(sval_lin(n) > 0.0f)) {
      set_pcr_error({" The standard deviation of linear restraint " + crystlib::rtrim(name_linc(n)) +
                     " must be positive"},
                    aLine, su::scan_line_count);
      return false;
    }
    std::vector<ff::in_item> items;
    for (int m = 1; m <= num_coef(n); ++m) {
      items.emplace_back(lin_coef(m, n));
      items.emplace_back(lin_para(m, n));
    }
    if (!data_line("fifififififififififi") || !take_items(std::span<const ff::in_item>(items))) break;
  }
  if (su::iErr_fmt != 0) {
    su::iErr_fmt = 0;
    NLINC = 0;
  }
  return true;
}

}  // namespace

void read_phases() {
  if (!data_items("i", {MAXS})) return;
  // A negative count would size the refinement's stores below zero.
  if (MAXS < 0) {
    set_pcr_error({" The number of refined parameters cannot be negative: " + std::to_string(MAXS)}, aLine,
                  su::scan_line_count);
    return;
  }
  for (int i = 1; i <= N_PATT; ++i) {
    const int job = std::abs(JOBTYP(i));
    if (job > 1 && job != 4) MAXS = 0;
  }
  // A single-crystal job refines nothing here; the searches take their
  // number from the limit lines; every other job's number must fit the
  // parameter store.
  if (ICRYG == 4) {
    MAXS = 0;
    NRELL = 0;
  } else if (std::abs(ICRYG) != 2 && std::abs(ICRYG) != 3 && MAXS > MaxPARAM) {
    capacity_error("refined parameters", MAXS, MaxPARAM, aLine, su::scan_line_count);
    return;
  }
  if (ICRYG == 0 && !read_pattern_globals()) return;
  SLCONS = false;
  for (int n = 1; n <= NPHT; ++n)
    for (int i = 1; i <= NPATT; ++i) Num_refl(n, i) = 0;
  ICRY = 0;
  if (!read_phase_blocks()) return;
  if (!read_limits()) return;
  if (!read_search_settings()) return;
  read_linear_restraints();
}

}  // namespace engine::read_pcr_mod
