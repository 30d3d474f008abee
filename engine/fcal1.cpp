// The least-squares cycle loop, the pattern drivers, and the links to the
// routines of other parts of the engine that the cycle calls.
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/fcal1_internal.h"
#include "engine/freflect.h"
#include "engine/frfact.h"
#include "engine/fstrfac.h"
#include "engine/fstrfac_corr.h"

namespace engine::fcal1 {

namespace io = engine::tessival_inout;
namespace ff = crystlib::fortran_format;

// ---------------------------------------------------------------- links

namespace links {

void missing(const char* name) {
  io::stop_cond(std::string(" => The routine ") + name + " is not part of the engine yet: the job cannot run", 1);
  throw crystlib::program_stop("unreachable");
}

void no_strain(int /*n*/, int /*k*/, const vec3f& /*h*/, int ph, float& S, float /*q*/, const mat3f& /*G*/,
               float* dS) {
  if (tp::ISTR(ph) != 0) missing("strain (anisotropic strain broadening)");
  S = 0.0f;
  for (int i = 0; i < 15; ++i) dS[i] = 0.0f;
}

void no_size(int /*n*/, int /*k*/, int /*c*/, const vec3f& /*h*/, int ph, float& Z, float /*q*/, const mat3f& /*G*/,
             float* dZ) {
  if (tp::ISI(ph) != 0) missing("sizef (size broadening)");
  Z = 0.0f;
  for (int i = 0; i < 9; ++i) dZ[i] = 0.0f;
}

void plot_patterns_console(int icyc) {
  io::message_cons(" => Sorry! Plot_Pattern not available, cycle: ", icyc, 0.0f, 1);
}

void tessival_stop_console(int& /*icyc*/) {}

void stfac_of_model(int n, int k, int ph, int nsym, int nat, int nprev, int icent, const vec3f& h, float s2,
                    float& f2) {
  structure_factors_mod::stfac(n, k, ph, nsym, nat, nprev, icent, h.data(), s2, f2);
}

void corrections_of_model(int n, int c, int k, int ph, float q, float s2, const vec3f& h, const mat3f& G, float sin2,
                          float& f2, bool deriv) {
  reflections_mod::corrections(n, c, k, ph, q, s2, h.data(), G.data(), sin2, f2, deriv ? 1 : 0);
}

float chisq1_of_model(int n, int icyc, int mode) {
  rfactors_mod::chisq1(n, icyc, mode);
  return rfactors_mod::rfac(n).all.Residual;
}

void sort_of_model(int p, int maxreflt, int sel) {
  reflections_mod::sort_rhkl(p, maxreflt, sel == 1000 ? reflections_mod::all_phases : sel);
}

}  // namespace links

// ---------------------------------------------------------------- pattern drivers

namespace {

using reflection_routine = void (*)(int k, int n, int& neg_hg, int& neg_hl);
using point_routine = void (*)(int i, int n, float x);

// The common walk of the three drivers: every reflection is prepared once,
// in increasing order, before the first point whose range reaches it.
void walk_points(int n, int& neg_hg, int& neg_hl, reflection_routine refl, point_routine point) {
  const int M = tp::MaxREFLT;
  int next = 1;
  const int np = tp::NPTS(n);
  // The pattern's columns and its entries of the walk, found once.
  const float* X = &tp::TXV(1, n) - 1;
  const int* KR = &tp::KR(1, n) - 1;
  int& ir1 = IR1(n);
  int& ir2 = IR2(n);
  // Neighbouring points mostly share their range: its code is decoded
  // (two divisions) only where it changes.
  int last_h = -1, h1 = 0, h2 = 0;
  // The pattern's counts of points used and with reflections, kept here
  // and stored once the walk is over (no routine of the walk reads them).
  int used = n_pts_used(n), bragg_points = n_pts_bragg(n);
  for (int i = 1; i <= np; ++i) {
    const float x = X[i];
    const int h = KR[i];
    if (h == M) continue;
    if (h != last_h) {
      h1 = h % M;
      h2 = (h / M) % M;
      last_h = h;
    }
    ir1 = h1;
    ir2 = h2;
    ++used;
    if (ir1 == 0 || ir2 == 0) {
      // No reflection here: no Bragg intensity, whatever an earlier cycle left.
      if (BKDER(n) != 0) {
        point(i, n, x);
      } else {
        tp::YC(i, n) = 0.0f;
      }
      continue;
    }
    ++bragg_points;
    if (next <= ir2) {
      for (int k = next; k <= ir2; ++k) refl(k, n, neg_hg, neg_hl);
      next = ir2 + 1;
    }
    point(i, n, x);
  }
  n_pts_used(n) = used;
  n_pts_bragg(n) = bragg_points;
  // The agreement factors read the counts from the model.
  tp::n_st(n) = static_cast<float>(n_pts_used(n));
  tp::n_sb(n) = static_cast<float>(n_pts_bragg(n));
}

void tof_reflection(int k, int n, int& neg_hg, int& neg_hl) {
  if (!links::calcul_tof) links::missing("calcul_tof (time-of-flight reflections)");
  links::calcul_tof(k, n, neg_hg, neg_hl);
}
void tof_point(int i, int n, float x) {
  if (!links::summat_tof) links::missing("summat_tof (time-of-flight profile sums)");
  links::summat_tof(i, n, x);
}
void en_reflection(int k, int n, int& neg_hg, int& neg_hl) {
  if (!links::calcul_en) links::missing("calcul_en (energy-dispersive reflections)");
  links::calcul_en(k, n, neg_hg, neg_hl);
}
void en_point(int i, int n, float x) {
  if (!links::summat_en) links::missing("summat_en (energy-dispersive profile sums)");
  links::summat_en(i, n, x);
}

// Whether a refined parameter moves the reflections of pattern n before the
// agreement walk after the cycle's sums: its zero and displacements, a
// phase's shifts of the zero and displacements. (The walk takes the
// positions, widths and shapes the sums left in the reflections' rows; the
// cell, the wavelength, the propagation vectors and the shifts by hkl move
// the reflections only when the next cycle's sums form them again.)
bool positions_refined(int n) {
  for (const int j : {1, 2, 3})
    if (tp::LGLB(j, n) > 0) return true;
  for (int ph = 1; ph <= tp::NPHASE; ++ph)
    for (int j = 95; j <= 97; ++j)
      if (tp::LPAR(ph, j, n) > 0) return true;
  return false;
}

}  // namespace

void calc_patterns_2theta(int n, int& neg_hg, int& neg_hl) {
  // The calculation mode picks the pair: the routine-task path for patterns
  // whose phases are all simple (modes 1 and 5), the pseudo-Voigt path when
  // every phase uses profile 7 (modes 10 and above), else the general pair.
  const int mode = tp::CALC_MODE(n);
  detail::begin_pattern(n);
  // The axial-divergence sums of a reflection are formed for several points together.
  crystlib::prof_finger::set_pattern_points(&tp::TXV(1, n), tp::NPTS(n));
  // The agreement walk after the sums asks for their values at the same
  // angles only where the shifts leave the reflections where they are.
  crystlib::prof_finger::keep_pass_lists(!positions_refined(n));
  if (mode == 1 || mode == 5) {
    prepare_routine_task(n);
    walk_points(n, neg_hg, neg_hl, calcul_a, summat_a);
  } else if (mode >= 10) {
    walk_points(n, neg_hg, neg_hl, calcul_pv, summat_pv);
  } else {
    walk_points(n, neg_hg, neg_hl, calcul, summat);
  }
  detail::end_pattern(n);
}

void calc_patterns_tof(int n, int& neg_hg, int& neg_hl) {
  detail::begin_pattern(n);
  walk_points(n, neg_hg, neg_hl, tof_reflection, tof_point);
  detail::end_pattern(n);
}

void calc_patterns_ed(int n, int& neg_hg, int& neg_hl) {
  detail::begin_pattern(n);
  walk_points(n, neg_hg, neg_hl, en_reflection, en_point);
  detail::end_pattern(n);
}

// ---------------------------------------------------------------- the cycle loop

void detail::damp_shifts(float* vx, float* prev, int n) {
  for (int i = 0; i < n; ++i) {
    const float s1 = vx[i] >= 0.0f ? 1.0f : -1.0f;
    const float s2 = prev[i] >= 0.0f ? 1.0f : -1.0f;
    if (s1 == s2 || std::fabs(vx[i]) < 0.75f * std::fabs(prev[i])) {
      prev[i] = vx[i];
    } else {
      vx[i] = 0.5f * vx[i];
    }
  }
}

namespace {

using detail::kListing;

std::string trimmed(const std::string& s) { return crystlib::rtrim(s); }

bool integrated_data_present() {
  if (tp::ICRYG == 4) return true;
  for (int p = 1; p <= tp::N_PATT; ++p)
    for (int ph = 1; ph <= tp::NPHASE; ++ph)
      if (std::abs(tp::IRF(ph, p)) == 4) return true;
  return false;
}

// The normal matrix and vector on the listing: n values of a row in G10.3,
// then the vector element in G14.3.
void list_matrix(const char* title, int icyc, int n) {
  ff::write_unit(kListing, "(/,a,i5,/)", {title, icyc});
  const std::string fmt = "(" + ff::write("(i3)", {n}) + "g10.3,g14.3)";
  std::vector<ff::out_item> row;
  row.reserve(static_cast<size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) {
    row.clear();
    for (int j = 1; j <= n; ++j) row.emplace_back(tp::RJAC(i, j));
    row.emplace_back(tp::VX(i));
    ff::write_unit(kListing, fmt, std::span<const ff::out_item>(row));
  }
}

void list_diagonal(int icyc, int n) {
  ff::write_unit(kListing, "(/,a,i5,/)", {" => Diagonal of LSQ matrix before inversion at cycle:", icyc});
  std::vector<ff::out_item> row;
  for (int i = 1; i <= n; i += 8) {
    row.clear();
    for (int j = i; j <= std::min(n, i + 7); ++j) {
      row.emplace_back(j);
      row.emplace_back(tp::RJAC(j, j));
    }
    ff::write_unit(kListing, "(8(i3,':',g9.2))", std::span<const ff::out_item>(row));
  }
}

// Weighted residual of pattern p from the agreement-factor routine.
float pattern_residual(int p, int icyc, int mode) {
  if (!links::chisq1) links::missing("chisq1 (agreement factors)");
  Residual(p) = links::chisq1(p, icyc, mode);
  return Residual(p);
}

// One term of the powder chi-square: a divisor of zero or less is reported
// and the term left out.
float chi_term(int p, float w, int nref) {
  const int div = n_pts_bragg(p) - nref;
  if (div <= 0) {
    io::message_cons(" => Chi2 not formed: points with reflections minus refined parameters <= 0 in pattern:", p,
                     0.0f, 1);
    return 0.0f;
  }
  return w / static_cast<float>(div);
}

void scene_files() {
  if (!links::tessival_studio) links::missing("tessival_studio (structure-viewer scene files)");
  int offset = 0;
  for (int ph = 1; ph <= tp::NPHASE; ++ph) {
    int mark = 0;
    const int jb = std::abs(tp::JBT(ph));
    if (jb == 1 || jb == 5) {
      mark = -1;
      const std::string key = ph < 10 ? "magph" + std::to_string(ph) + " " : "magph" + std::to_string(ph);
      for (int k = 1; k < ph; ++k) {
        if (tp::PHSNM(k).find(key) != std::string::npos) {
          mark = k;
          break;
        }
      }
    } else if (jb == 10) {
      mark = -10;
    }
    if (mark <= 0) {
      // Written under a temporary name and renamed when whole, so that the
      // viewer, which reads the file while the refinement goes on, never
      // finds it half written.
      const std::string name = trimmed(io::FILENAM) + std::to_string(ph) + ".tvs";
      crystlib::units::open_unit(130 + ph, name + ".tmp", "replace");
      links::tessival_studio(ph, offset, 130 + ph, mark);
    } else {
      links::tessival_studio(ph, offset, 130 + mark, mark);
    }
    offset += tp::NATOM(ph);
  }
  for (int ph = 1; ph <= tp::NPHASE; ++ph) {
    if (crystlib::units::is_connected(130 + ph)) {
      crystlib::units::flush_unit(130 + ph);
      crystlib::units::close_unit(130 + ph);
      const std::string name = trimmed(io::FILENAM) + std::to_string(ph) + ".tvs";
      std::error_code ec;
      std::filesystem::rename(name + ".tmp", name, ec);
      if (ec) io::mess_cons(" => The scene file " + name + " could not be replaced: " + ec.message());
    }
  }
}

}  // namespace

void iter(int& ier, int nrefpar) {
  const int npatt = tp::N_PATT;
  const int cry = tp::ICRYG;
  const bool integ = integrated_data_present();
  std::vector<std::string> pattern_label(static_cast<size_t>(npatt) + 1);

  // Before the first cycle.
  for (int p = 1; p <= npatt; ++p) {
    if (tp::AFFpat(p) == 0) continue;
    const int nba = tp::NBCKGD(p), sgn = tp::ISBAC(p);
    BKDER(p) = (tp::brefint(p) || nba == 0 || (sgn == -1 && (nba == 1 || nba == 3 || nba == 4))) ? 1 : 0;
    BKTRF(p) = (sgn == 1 && nba == 1) ? 1 : 0;
    pattern_label[static_cast<size_t>(p)] =
        " Pattern: " + ff::write("(i3)", {p}) + "  " + trimmed(io::FILEDAT(p));
  }
  const std::string run_label = " Control file *.pcr: " + trimmed(io::FILENAM);
  double prev_chi2 = 1.0e38;
  std::vector<float> prev_shift(static_cast<size_t>(std::max(nrefpar, 0)) + 1, 0.0f);
  float chi = 0.0f;
  detail::prepare_cycle_store(nrefpar);

  bool calculation_job = false;
  for (int c = 1; c <= tp::MCYCLE; ++c) {
    ICYCLE = c;
    for (int ph = 1; ph <= tp::NPHT; ++ph) tp::mag_prep(ph) = 0;  // magnetic moments of the cycle's start
    io::mess_cons(" ");
    io::message_cons(" ===================>>> CYCLE:", c, 0.0f, 1);
    io::mess_cons(" ");
    io::mess_cons(run_label);
    for (int p = 1; p <= npatt; ++p)
      if (tp::AFFpat(p) != 0) io::mess_cons(pattern_label[static_cast<size_t>(p)]);
    for (int i = 1; i <= nrefpar; ++i) {
      tp::VX(i) = 0.0f;
      for (int j = 1; j <= nrefpar; ++j) tp::RJAC(i, j) = 0.0f;
    }

    if (cry == 0) {
      for (int p = 1; p <= npatt; ++p)
        if (tp::AFFpat(p) != 0 && (tp::IASG == 1 || c == 1)) assignk(p, tp::NPTS(p));
      for (int p = 1; p <= npatt; ++p) {
        if (tp::AFFpat(p) == 0) continue;
        n_pts_used(p) = 0;
        n_pts_bragg(p) = 0;
        n_pts_zero_var(p) = 0;
        if (BKDER(p) != 0) calc_background(p);
      }
      io::mess_cons(" Calculation of Yi for all points + Normal Matrix & Vector...");
      for (int p = 1; p <= npatt; ++p) {
        if (tp::AFFpat(p) == 0) continue;
        io::message_cons(" Calculation for pattern:", p, 0.0f, 1);
        int neg_hg = 0, neg_hl = 0;
        switch (tp::IXUNIT(p)) {
          case 0: calc_patterns_2theta(p, neg_hg, neg_hl); break;
          case 1: calc_patterns_tof(p, neg_hg, neg_hl); break;
          case 2: calc_patterns_ed(p, neg_hg, neg_hl); break;
          default: break;
        }
        if (n_pts_zero_var(p) > 0) {
          ff::write_unit(kListing, "(a,i7,a,i3)",
                         {" => Points with zero variance or weight left out of the normal equations:",
                          n_pts_zero_var(p), " in pattern:", p});
          io::message_cons(" Points with zero variance or weight left out, pattern:", p, 0.0f, 1);
        }
        if (neg_hg != 0) {
          io::message_cons(" W A R N I N G: negative GAUSSIAN FWHM somewhere in pattern:", p, 0.0f, 1);
          io::mess_cons(" The program continue ... but check FWHM parameters next run!");
          neg_fwhm_seen = 1;
        }
        if (neg_hl != 0) {
          io::message_cons(" W A R N I N G: negative LORENTZIAN FWHM somewhere in pattern:", p, 0.0f, 1);
          io::mess_cons(" The program continue ... but check FWHM parameters next run!");
          neg_fwhm_seen = 1;
        }
      }
    }

    if (integ) {
      for (int p = 1; p <= npatt; ++p) {
        if (tp::AFFpat(p) == 0) continue;
        if (cry == 4) {
          io::mess_cons(" Calculation of integrated intensities and/or flipping ratios");
          if (!links::calc_integ_intens_ndev) links::missing("calc_integ_intens_ndev (integrated intensities)");
          links::calc_integ_intens_ndev(p);
        } else {
          io::mess_cons(" Calculation of Integrated intensities/Flipping ratios + Normal Matrix & vector...");
          if (tp::DOMAINS) {
            if (!links::calc_integ_intens_domains) links::missing("calc_integ_intens_domains (twin domains)");
            links::calc_integ_intens_domains(p, nrefpar);
          } else {
            if (!links::calc_integ_intens) links::missing("calc_integ_intens (integrated intensities)");
            links::calc_integ_intens(p, nrefpar);
          }
        }
      }
    }

    if (std::abs(tp::JOBTYP(1)) > 1 && tp::JOBTYP(1) != 4) {
      calculation_job = true;
      break;
    }
    if (nrefpar > 0) io::mess_cons(" Solving L.S. equations...");

    // Chi-square of the cycle.
    chi = 0.0f;
    int contributions = 0;
    total_residual = 0.0f;
    std::vector<float> int_chi2(static_cast<size_t>(tp::NPHASE) + 1, 0.0f);
    // Factor of the inverse normal matrix: the weighted residual of all
    // refined patterns over all their points with reflections less the
    // refined parameters. With one pattern it is the chi-square; with several
    // it keeps the deviations independent of the weights' normalisation to a
    // sum of 1 (the chi-square, a weighted mean of the patterns' own, would
    // make them larger by the root of the number of equal patterns).
    float cov_factor = 0.0f;
    if (cry == 0) {
      int points = 0;
      for (int p = 1; p <= npatt; ++p) {
        if (tp::AFFpat(p) == 0) continue;
        const float w = pattern_residual(p, c, 0) * tp::W_pat(p);
        chi += chi_term(p, w, nrefpar);
        total_residual += w;
        points += n_pts_bragg(p);
      }
      contributions = 1;
      global_chi2 = chi;
      cov_factor = points > nrefpar ? total_residual / static_cast<float>(points - nrefpar) : chi;
    } else {
      if (!links::integ_output) links::missing("integ_output (integrated-intensity report)");
      for (int ph = 1; ph <= tp::NPHASE; ++ph) int_chi2[static_cast<size_t>(ph)] = links::integ_output(1, ph, 2);
    }
    if (integ && cry != 4) {
      for (int p = 1; p <= npatt; ++p) {
        if (tp::AFFpat(p) == 0) continue;
        for (int ph = 1; ph <= tp::NPHASE; ++ph) {
          if (std::abs(tp::IRF(ph, p)) != 4) continue;
          chi += int_chi2[static_cast<size_t>(ph)];
          ++contributions;
        }
      }
      if (contributions > 0) {
        chi /= static_cast<float>(contributions);
      } else {
        io::mess_cons(" No integrated data in a refined pattern: the chi-square of the cycle is left at 0");
        chi = 0.0f;
      }
      global_chi2 = chi;
    }
    if (cry != 0 || (integ && cry != 4)) cov_factor = chi;
    if (c == 1 && first_chi2 < 1.0e-4f) first_chi2 = global_chi2;
    io::message_cons(" => Global user-weigthed Chi2 (Bragg contrib.):", 0, chi, 2);
    // A chi-square that is no longer a number means the model has run away:
    // stopping is the only honest end (the shifts would test as converged).
    if (!std::isfinite(chi)) {
      io::message_cons(" STOP at cycle", c, 0.0f, 1);
      io::mess_cons(" because of divergence");
      io::stop_cond(" STOP because of divergence", 1);
      ier = 1;
      return;
    }

    // Restraints and listings of the normal matrix.
    if (tp::SLCONS) {
      if (!links::slack) links::missing("slack (soft restraints)");
      links::slack(chi);
    }
    if (tp::MAT == 3)
      list_matrix(" => LSQ matrix and vector before applying restraints and inversion at cycle:", c, nrefpar);
    if (tp::NLINC > 0) {
      if (!links::l_restrain) links::missing("l_restrain (linear restraints)");
      links::l_restrain(chi);
    }
    if (tp::MAT == 2) list_diagonal(c, nrefpar);
    if (tp::MAT == 3) list_matrix(" => LSQ matrix and vector before inversion at cycle:", c, nrefpar);

    for (int i = 1; i <= nrefpar; ++i)
      for (int j = i; j <= nrefpar; ++j) tp::RJAC(j, i) = tp::RJAC(i, j);
    for (int i = 1; i <= nrefpar; ++i) {
      if (tp::RJAC(i, i) < 1.0e-30f) {
        const std::string name = trimmed(tp::NAMPAR(i));
        ff::write_unit(kListing, "(a,i5,a,a)",
                       {" ==> Singular matrix!!, problem with parameter no.:", i, " ->", name});
        io::message_cons(" ==> Singular matrix!!, problem with " + name + " no.:", i, 0.0f, 1);
        io::stop_cond(" Singular Matrix!! ", 1);
        return;
      }
    }
    float cond = 0.0f;
    if (nrefpar >= 1) dp_inv(cond, nrefpar);
    tp::COND = cond;
    for (int i = 1; i <= nrefpar; ++i)
      for (int j = 1; j <= nrefpar; ++j) tp::RJAC(i, j) = cov_factor * tp::RJAC(i, j);

    // Oscillation damping.
    if (nrefpar > 0) detail::damp_shifts(&tp::VX(1), prev_shift.data() + 1, nrefpar);

    // Whether the shift test below will find the run converged (the report
    // reads the shifts and the matrix and changes neither): the final cycle
    // of statistics then reports again. The last cycle's report keeps its
    // values in any case.
    // The largest shift over eps times its standard deviation (its
    // parameter in imax), and whether chi-square has stopped moving: the two
    // tests of convergence.
    const auto largest_shift_ratio = [&](int& imax) {
      float rmax = 0.0f;
      imax = 0;
      for (int i = 1; i <= nrefpar; ++i) {
        const float d = std::max(tp::EPS * std::sqrt(std::fabs(tp::RJAC(i, i))), 1.0e-7f);
        const float r = tp::VX(i) / d;
        if (std::fabs(r) > std::fabs(rmax)) {
          rmax = r;
          imax = i;
        }
      }
      return rmax;
    };
    const auto chi2_moves = [&]() { return std::fabs(prev_chi2 - static_cast<double>(chi)) > 0.001; };
    bool converging = false;
    if (c < tp::MCYCLE) {
      int imax = 0;
      if (shift_test_on != 0)
        converging = !(tp::IDUM == 2 && !(prev_chi2 > chi)) && !(std::fabs(largest_shift_ratio(imax)) > 1.0f);
      else
        converging = !chi2_moves();
    }
    io::message_cons(" Writing results for cycle", c, 0.0f, 1);
    if (!links::outptr) links::missing("outptr (cycle report and shifts)");
    {
      // (left unset however the report ends)
      struct asked_again {
        explicit asked_again(bool on) { bragg_values_asked_again = on; }
        ~asked_again() { bragg_values_asked_again = false; }
      } during_report{converging};
      links::outptr(c, 0);
    }
    const int ls2 = tp::LST2(1);
    if (ls2 == 4 || ls2 == -4) links::plot_patterns(ICYCLE);
    if (ls2 == 5) scene_files();
    if (ls2 == -4) links::tessival_stop(ICYCLE);
    if (ICYCLE > tp::MCYCLE) {
      io::message_cons(" Termination forced by user at cycle", c, 0.0f, 1);
      io::mess_cons(" The program proceeds with final calculations");
      break;
    }

    // Convergence.
    bool converged = false;
    if (shift_test_on != 0) {
      if (tp::IDUM == 2) {
        if (prev_chi2 > chi) {
          prev_chi2 = chi;
        } else {
          io::message_cons(" STOP at cycle", c, 0.0f, 1);
          io::mess_cons(" because of divergence");
          io::stop_cond(" STOP because of divergence", 1);
          ier = 1;
          return;
        }
      }
      int imax = 0;
      const float rmax = largest_shift_ratio(imax);
      if (std::fabs(rmax) > 1.0f) {
        io::mess_cons(" Conv. not yet reached -> [Max] Shift(" + trimmed(tp::NAMPAR(imax)) +
                      ")/(eps*Sigma)=" + ff::write("(f8.2)", {rmax}) + " abs> 1");
      } else {
        converged = true;
      }
    } else {
      if (chi2_moves()) {
        prev_chi2 = chi;
      } else {
        converged = true;
      }
    }
    if (!converged) continue;

    // Final cycle of statistics.
    for (int i = 1; i <= nrefpar; ++i) tp::VX(i) = 0.0f;
    ICYCLE = tp::MCYCLE;
    if (cry == 0) {
      total_residual = 0.0f;
      global_chi2 = 0.0f;
      for (int p = 1; p <= npatt; ++p) {
        if (tp::AFFpat(p) == 0) continue;
        const float w = tp::W_pat(p) * pattern_residual(p, c, 123);
        global_chi2 += chi_term(p, w, nrefpar);
        total_residual += w;
      }
    }
    links::outptr(c, 123);
    break;
  }

  // After the loop.
  if (std::abs(tp::LST2(1)) == 4 && std::abs(tp::JOBTYP(1)) > 1 && cry != 4) {
    for (int i = 1; i <= tp::NPTS(1); ++i) tp::Y(i, 1) = tp::YC(i, 1) + tp::BK(i, 1);
    links::plot_patterns(1);
  }
  (void)calculation_job;
  if (neg_fwhm_seen != 0) {
    io::mess_cons(" Negative GAUSSIAN and/or LORENTZIAN FWHM detected ...");
    io::mess_cons(" Check the FWHM in the list of reflections given in the OUT file ...");
    io::mess_cons(" Restart, eventually, with new values of half-width parameters ...");
  }
  io::mess_cons(" Normal end, final calculations and writing...");
}

}  // namespace engine::fcal1
