// Closing sections of the first listing: the renumbering of the refinement
// codes, the parameter limits, the settings of a global search, the varied
// parameters with their names and starting values, and the checks before the
// first cycle (holes in the normal matrix, zero counts, room for points and
// reflections, first calculation of integrated data).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_string_util_findfmt.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fwrite_out.h"
#include "engine/fwrite_out_ph.h"
#include "engine/fxtal.h"
#include "engine/zv_codes.h"
#include "engine/zv_names.h"

namespace engine::write_out_mod {

using namespace engine::tessival_params;
namespace ff = crystlib::fortran_format;
using detail::put;
using detail::scale_slots;

namespace {

void search_settings() {
  if (ICRYG == 2) {
    put(lun_out, "(/,a,i7,a,i4,a)",
        {"  => A number of ", NCONFG, " random configurations will be tested on ", NSELR, " observations"});
    put(lun_out, "(a,i3,a)", {"     The best ", NSOLU, " solutions will be printed"});
    if (NSCALEF != 0) put(lun_out, "(a)", {"     The scale factor will be calculated automatically"});
  } else if (ICRYG == 3) {
    put(lun_out, "(/,a,/)", {"  => SIMULATED ANNELING PARAMETERS    "});
    put(lun_out, "(a,f8.3)", {"  => The Initial temperature for SA is    :", T_ini});
    put(lun_out, "(a,f8.3)", {"  => The annealing parameter        is    :", ANNEAL});
    put(lun_out, "(a,f8.3)", {"  => The minimun accepted conf.(%)  is    :", ACCEPT});
    put(lun_out, "(a,i8)", {"  => The maximum number of temperatures is:", NUM_TEMPS});
    put(lun_out, "(a)", {initconfig == 0 ? "  => The initial configuration is selected at random"
                                         : "  => The initial configuration is read from PCR file"});
    put(lun_out, "(a,i7,a,i4,a)",
        {"  => A number of ", NCONFG, " cycles/temperature will be performed on ", NSELR, " observations"});
    put(lun_out, "(a,i7,a)",
        {"  => A number of ", NUM_therm, " thermalization cycles will be performed before taking averages"});
    put(lun_out, "(a,i3,a)", {"     The best ", NSOLU, " solutions will be printed"});
    if (ISWAP != 0) put(lun_out, "(a)", {"  => Swaping of coordinates are allowed in this SAn run"});
    if (MCOMPL != 0) {
      // The first coefficient number on the line of the text, the others two
      // to a line, each in an 8-column field.
      std::vector<ff::out_item> items{ff::out_item(" => Coefficients allowed to switch Real/Imaginary:")};
      for (int i = 1; i <= std::min(std::abs(MCOMPL), NBASIS); ++i) items.emplace_back(VAR_COMPL(i));
      ff::write_unit(lun_out, "(a,i8,/,99(2i8,/))", items);
    }
    put(lun_out, "(a)", {NSCALEF != 0 ? "     The scale factor will be calculated automatically"
                                      : "     The scale factor is fixed (or in the parameter set)"});
    put(lun_out, "(a)", {nalgor == 0 ? "     The Corana Algorithm is selected (variable steps)"
                                     : "     The steps in parameter space are fixed by user"});
  }
}

// Visits the parameter numbers of the decoded model in order, each with where
// it is carried: the phase of the atom that carries it, or 0 for any other
// value. Stops when visit(code, carrier) returns true.
template <class Visit>
void each_code(Visit visit) {
  for (int p = 1; p <= N_PATT; ++p) {
    for (int j = 1; j <= NGL; ++j)
      if (visit(static_cast<double>(LGLB(j, p)), 0)) return;
    for (int n = 1; n <= NPHASE; ++n)
      for (int j = 1; j <= MPAR; ++j)
        if (visit(static_cast<double>(LPAR(n, j, p)), 0)) return;
  }
  int off = 0;
  for (int n = 1; n <= NPHASE; ++n) {
    for (int k = off + 1; k <= off + NATOM(n); ++k)
      for (int j = 1; j <= NAT_P; ++j)
        if (visit(static_cast<double>(LP(k, j)), n)) return;
    off += NATOM(n);
  }
  for (int n = 1; n <= NPHASE; ++n) {
    for (int v = 1; v <= std::min(NVK(n), N_EQ); ++v)
      for (int c = 1; c <= 3; ++c)
        if (visit(static_cast<double>(LVK(n, v, c)), 0)) return;
    const int d = MagDom_set(n);
    if (d >= 1 && d <= N_MAGDOM_SETS)
      for (int j = 1; j <= std::min(MagDom(d).nd, N_MAGDOM); ++j)
        if (visit(static_cast<double>(MagDom(d).lpop(1, j)), 0) || visit(static_cast<double>(MagDom(d).lpop(2, j)), 0))
          return;
  }
}

// Where parameter number m is carried in the decoded model: -1 nowhere, the
// phase of the first atom that carries it, or 0 for any other value.
int carrier_of(int m) {
  int found = -1;
  each_code([&](double code, int carrier) {
    if (code != static_cast<double>(m)) return false;
    found = carrier;
    return true;
  });
  return found;
}

// The parameter numbers from lo to hi that some value of the model carries,
// in increasing order (one pass over the model for the whole range).
std::vector<int> carried_between(int lo, int hi) {
  std::vector<char> seen(hi >= lo ? static_cast<std::size_t>(hi - lo + 1) : 0, 0);
  each_code([&](double code, int) {
    if (code >= lo && code <= hi && code == std::floor(code)) seen[static_cast<std::size_t>(code - lo)] = 1;
    return false;
  });
  std::vector<int> out;
  for (std::size_t i = 0; i < seen.size(); ++i)
    if (seen[i]) out.push_back(lo + static_cast<int>(i));
  return out;
}

// A parameter number m carried by some value of the model; atoms count
// towards n_atom_refined of their phase.
bool carried(int m) {
  const int n = carrier_of(m);
  if (n > 0) ++n_atom_refined(n);
  return n >= 0;
}

// A refinement whose file numbers its codes itself (Aut 0) refines only the
// parameter numbers up to its "Number of refined parameters": a value coded
// with a higher number stays as it is, with no standard deviation. The
// console and the listing name each such value, so that the run does not end
// as if it had refined them.
void report_unrefined_codes() {
  if (Automatic || ICRYG == 4 || std::abs(ICRYG) == 2 || std::abs(ICRYG) == 3) return;
  for (int p = 1; p <= N_PATT; ++p)
    if (std::abs(JOBTYP(p)) > 1 && std::abs(JOBTYP(p)) != 4) return;
  const std::vector<int> above = carried_between(std::max(MAXS, 0) + 1, MaxPARAM);
  if (above.empty()) return;
  tessival_names_mod::get_nampar(above.back());
  const bool one = above.size() == 1;
  std::vector<std::string> lines{
      ff::write("(a,i0,a,a,i0,a)", {" => W A R N I N G: ", static_cast<int>(above.size()),
                                    one ? " coded parameter lies" : " coded parameters lie",
                                    " above the Number of refined parameters (", MAXS,
                                    ") and are NOT refined (Aut 0):"})};
  for (int m : above)
    lines.push_back(ff::write("(a,i4,a,a)", {"    Parameter number ", m, " -> ", crystlib::rtrim(NAMPAR(m))}));
  lines.push_back(ff::write("(a,i0,a)", {"    Give ", above.back(),
                                         " as the Number of refined parameters, or Aut 1 to number the codes"}));
  for (const std::string& l : lines) {
    tessival_inout::mess_cons(l);
    put(lun_out, "(a)", {l});
  }
}

void first_calculation(int p, rarray<1>& ratio) { integrated_mod::calc_integ_intens_nd(p, ratio); }

void rescale(int p, const rarray<1>& ratio) {
  int off = 0;
  for (int n = 1; n <= NPHASE; ++n) {
    const float r = ratio(n);
    if (IRF(n, p) == 4 && 100.0f * std::abs(r - 1.0f) > 50.0f) {
      if (LPAR(n, 1, p) == 0 && MAXS != 0) {
        const int jbt = JBT(n);
        const float f = std::sqrt(std::max(r, 0.0f));
        for (int k = off + 1; k <= off + NATOM(n); ++k) {
          if (N_T(k) != 1 && N_T(k) != 3) continue;
          if (jbt == 1 || jbt == 10) {
            for (int j = 6; j <= 11; ++j)
              if (LP(k, j) != 0) XL(k, j) *= f;
          } else if (jbt == -1 || jbt == -10) {
            for (int j : {6, 9})
              if (LP(k, j) != 0) XL(k, j) *= f;
          }
        }
      } else if (std::abs(JBT(n)) != 1) {
        for (int s : scale_slots)
          if (LPAR(n, s, p) != 0) PAR(n, s, p) *= r;
      }
    }
    off += NATOM(n);
  }
}

}  // namespace

bool write_varied_parameters() {
  tessival_codes::mod_codes();
  if (crystlib::string_utilities::iErr_fmt > 0) {
    tessival_inout::mess_cons(" => W A R N I N G : error after modifying codes! ");
    return false;
  }
  if (NRELL != 0) {
    put(lun_out, "(/,a,/)", {" => The following parameter limits have been read:"});
    for (int j = 1; j <= NRELL; ++j) {
      const int m = ILI(j);
      const bool ok = m >= 1 && m <= VLIM1.size();
      const float step = j <= steppar.size() ? steppar(j) : DERIV(j);
      put(lun_out, "(a,i4,a,2f10.4,a,f10.4,i5)",
          {"  -> Parameter no.: ", m, " Limits: ", ok ? VLIM1(m) : 0.0f, ok ? VLIM2(m) : 0.0f,
           " Step for SA & BoundaryCond: ", step, j <= bound_cond.size() ? bound_cond(j) : 0});
    }
  }
  search_settings();
  report_unrefined_codes();
  if (MAXS > 0) {
    tessival_names_mod::get_nampar(MAXS);
    if (ICRYG != 0) {
      for (int m = 1; m <= MAXS; ++m) {
        std::string& name = NAMPAR(m);
        const std::size_t k = name.find("_ph1");
        if (k == std::string::npos) continue;
        std::string head = name.substr(0, k);
        head.resize(8, ' ');
        const std::string t = crystlib::rtrim(head);
        name = std::string(8 - t.size(), ' ') + t;
      }
    }
    const std::string dashes(62, '-');
    put(lun_out, "(/,5x,a)", {dashes});
    put(lun_out, "(5x,a)", {" SYMBOLIC NAMES AND INITIAL VALUES OF PARAMETERS TO BE VARIED:"});
    put(lun_out, "(5x,a,/)", {dashes});
    for (int p = 1; p <= N_PATT; ++p)
      for (int n = 1; n <= NPHASE; ++n) {
        const bool hex = NUMSPG(n) >= 8 && NUMSPG(n) <= 12;
        for (int k = 6; k <= 11; ++k) {
          if (hex && k != 6 && k != 8) continue;
          const int c = LPAR(n, k, p);
          if (c >= 1 && c <= MaxPARAM) VALX(c) = SAVEC(n, k - 5, p);
        }
      }
    for (int m = 1; m <= MAXS; ++m)
      put(lun_out, "(5x,a,i4,a,a20,g18.8)",
          {" ->  Parameter number ", m, "   -> Symbolic Name: ", ff::out_item::text(NAMPAR(m), 20), VALX(m)});
  }
  put(lun_out, "(a)", {"  "});
  tessival_inout::mess_cons(" => End of preliminary calculations !");
  for (int p = 1; p <= N_PATT; ++p)
    if (std::abs(JOBTYP(p)) > 1) return false;
  return true;
}

void closing_checks() {
  if (std::abs(ICRYG) < 2) {
    for (int n = 1; n <= NPHT; ++n) n_atom_refined(n) = 0;
    bool hole = false;
    for (int m = 1; m <= MAXS; ++m) {
      if (carried(m)) continue;
      tessival_inout::message_cons(" => Hole in the matrix!, missing element:", m, 0.0f, 1);
      put(lun_out, "(a,i3,a)", {" => Hole in the matrix!, element ", m, "in the Normal matrix is missing"});
      hole = true;
    }
    if (hole) tessival_inout::stop_cond(" Hole(s) in the Normal Matrix", 1);
    for (int p = 1; p <= N_PATT; ++p) {
      const int np = NPTS(p);
      if (np < 1) continue;
      // The pattern's columns in place.
      float* yo = &Y(1, p) - 1;
      float* var = &VAR(1, p) - 1;
      for (int i = 1; i <= np; ++i) {
#if defined(__SSE2__)
        // Four points at a time pass where none lacks counts or variance.
        {
          const __m128 lim = _mm_set1_ps(1.0e-6f);
          while (i + 3 <= np && _mm_movemask_ps(_mm_or_ps(_mm_cmple_ps(_mm_loadu_ps(var + i), lim),
                                                          _mm_cmple_ps(_mm_loadu_ps(yo + i), lim))) == 0)
            i += 4;
          if (i > np) break;
        }
#endif
        // A point without counts, or without variance, would carry an
        // infinite weight. A point with counts whose variance is gone (a
        // variance correction that took away more than it held) is named
        // for what it lacks.
        if (var[i] <= 1.0e-6f || yo[i] <= 1.0e-6f) {
          const char* what = yo[i] <= 1.0e-6f ? " => Zero counts at step no." : " => Variance at or below 1E-6 at step no.";
          put(lun_out, "(a,i7,a,f14.4,a)", {what, i, " at 2theta/TOF/E(KeV): ", TXV(i, p),
                                            "  Intensity fixed to 1.0 and variance to 1E6"});
          yo[i] = 1.0f;
          var[i] = 1.0e6f;
        }
      }
    }
  }
  for (int p = 1; p <= N_PATT; ++p) {
    int n_int = 0, n_ref = 0;
    for (int n = 1; n <= NPHASE; ++n) {
      n_int += NOBSERV(n);
      n_ref += Num_refl(n, p);
      if (std::abs(JBT(n)) == 2) IRF(n, p) = 2;
    }
    bool this_pattern = false;
    for (int n = 1; n <= NPHASE; ++n)
      if (IRF(n, p) == 4 && ICRYG != 4) this_pattern = true;
    if (MaxPOINT - (n_int + n_ref) <= NPTS(p))
      tessival_inout::stop_cond(" Too many reflections or too many points!", 1);
    if (this_pattern && !DOMAINS) {
      rarray<1> ratio(NPHT);
      first_calculation(p, ratio);
      rescale(p, ratio);
    }
  }
  // write_out releases the scattering tables and sets the calculation modes
  // once these checks have passed.
}

}  // namespace engine::write_out_mod
