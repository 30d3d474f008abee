// The phase blocks of the first listing: the loop over the phases, the phase
// header with its model texts and counts, and the symmetry information of a
// phase in the listing and the symmetry file.
#include <cmath>
#include <string>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_Profile_Finger.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/otl_symmetry_analysis.h"
#include "crystlib/otl_symmetry_list.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fwrite_out.h"
#include "engine/fwrite_out_ph.h"
#include "engine/peak_shapes.h"

namespace engine::write_out_mod {

using namespace engine::tessival_params;
namespace ff = crystlib::fortran_format;
namespace sy = crystlib::crystallographic_symmetry;
using detail::put;
using detail::both;

namespace {

// The quadrature tables of the axial-divergence profile are set up once per
// run, however many phases ask.
void ensure_axial_tables() {
  // The ready flag guards the call, so a second phase or pattern with an axial-divergence profile
  // finds the tables in place and skips the set-up.
  if (!crystlib::prof_finger::quad_tables_ready) crystlib::prof_finger::init_prof_val();
}

// Writes the model texts of phase n as seen by pattern p, and also changes state: ISTR(n) and
// divergence_check can be reset here, so the call cannot be dropped or moved as if it only
// printed. The sign of jbt selects a variant of a model (spherical magnetic, or F(H)^2 input),
// which is why most tests use its absolute value.
void header_for_pattern(int n, int p) {
  const int jbt = JBT(n);
  both("(a,i3)", {" =>-------> Pattern#", p});
  if (JTYP(n, p) != JOBTYP(p)) {
    both("(a,i2)", {" => Different job for phase:", n});
    std::string t;
    // A job code outside these four leaves t empty, and then just the "Different job" line
    // appears.
    switch (JTYP(n, p)) {
      case 0: t = "    X-ray diffraction data"; break;
      case 1: t = "    Neutron diffraction data"; break;
      case -1: t = "    Neutron T.O.F. diffraction data"; break;
      case 4: t = "    Electron diffraction data"; break;
      default: break;
    }
    // The radiation texts go out as the whole 80-character buffer.
    if (!t.empty()) both("(a)", {ff::out_item::text(t, 80)});
  }
  // ISTR has no pattern index: one pattern with integrated intensities clears it for the whole
  // phase. microstructure() later tests ISTR(n) <= 1 for the size models and == 0 for the strain
  // models, so this reset opens both sections there.
  if (std::abs(IRF(n, p)) == 4) {
    ISTR(n) = 0;
    both("(a,i2)", {" => Integrated intensities or Flipping Ratios as observations for phase:", n});
    if (IRF(n, p) == -4) both("(a)", {"    Partial Structure Factors, Fp=A+iB, read from file"});
  }
  if (jbt == 0) {
    put(lun_out, "(a)", {" => Crystal Structure Refinement"});
    put(lun_sum, "(a,i2)", {" => Crystal Structure Refinement for phase:", n});
  }
  // The range test also protects the lookup below, as axis has three entries: LAYERT = 2 takes
  // axis[1], "b: y", and 0 or 4 writes nothing.
  if (LAYERT(n) >= 1 && LAYERT(n) <= 3) {
    static const char* axis[3] = {"a: x", "b: y", "c: z"};
    const std::string t = std::string(" => Layered structure along ") + axis[LAYERT(n) - 1] +
                          "-coordinates in Angstroms trasformed to fractional ";
    put(lun_out, "(a)", {t});
    put(lun_sum, "(a,a,i2)", {t, "for phase:", n});
  }
  if (std::abs(jbt) == 4) {
    put(lun_out, "(a)", {" => Structural model: Rigid-Body refinement"});
    put(lun_sum, "(a,i2)", {" => Rigid-Body refinement for phase:", n});
    comments4(n);
  }
  if (jbt == 1) {
    put(lun_out, "(a)", {" => Magnetic Structure Refinement"});
    put(lun_sum, "(a,i2)", {" => Magnetic Structure Refinement for phase:", n});
  } else if (jbt == -1) {
    put(lun_out, "(a)", {" => Magnetic Structure Refinement (Spherical)"});
    put(lun_sum, "(a,a,i2)", {" => Magnetic Structure Refinement (Spherical)", " for phase:", n});
  }
  // Both codes share the crystal plus magnetic text, and 15 adds the modulated line before it. For
  // example jbt = -15 writes the modulated line and then the spherical variant.
  if (std::abs(jbt) == 10 || std::abs(jbt) == 15) {
    if (std::abs(jbt) == 15) put(lun_out, "(a)", {" => Modulated structure description"});
    const std::string t = jbt < 0 ? " => Crystal+Magnetic(Spherical) Structure or Magnetic Form-Factor Refinement"
                                  : " => Crystal+Magnetic Structure or Magnetic Form-Factor Refinement";
    put(lun_out, "(a)", {t});
    put(lun_sum, "(a,a,i2)", {t, " for phase:", n});
  }
  if (JHELIX(n) == 1) {
    put(lun_out, "(a)", {" => Fourier coefficients: S=1/2 (m1 u+ i m2 v), with u.v=0"});
    put(lun_out, "(a)", {"    ( -> M3(imag) or Phi(imag) is calculated to satisfy u.v=0 )"});
    put(lun_sum, "(a)", {" => Fourier coefficients: S=1/2 (m1 u+ i m2 v), with u.v=0"});
  } else if (JHELIX(n) == 2) {
    put(lun_out, "(a)", {" => Multi Helical structure described in real space"});
    put(lun_out, "(a)",
        {"    Parameters/atom: Mr, Mi, Chi, Phi, Theta, Phase (Chi & Phase should not be refined simultaneously)"});
    put(lun_out, "(a)", {"    Fourier coefficients: Sk=1/2 (Mr u + i Mi v) exp{-2pii Phase}"});
    put(lun_out, "(a)", {"    The angles Chi,Phi,Theta correspond to the orientation of the orthonormal frame (u,v,w)"});
    put(lun_out, "(a)", {"    The moment amplitudes Mr and Mi should be equal for a circular enveloppe helix"});
    put(lun_sum, "(a)", {" => Multi Helical structure described in real space: Mr, Mi, Chi, Phi, Theta, Phase "});
  }
  if (std::abs(jbt) == 5) {
    put(lun_out, "(a)", {" => Magnetic model provided by user"});
    put(lun_sum, "(a,i2)", {" => Magnetic model provided by user for phase:", n});
    comments5(n);
  }
  if (MAG_GRP(n) == 1) put(lun_out, "(a)", {" => Time reversal operations used to describe magnetic symmetry"});
  // The phase holds an index into the domain sets. A value outside 1..N_MAGDOM_SETS, 0 among them,
  // means that no domains are listed.
  const int k = MagDom_set(n);
  if (k >= 1 && k <= N_MAGDOM_SETS) {
    const magdom_set_type& d = MagDom(k);
    both("(a,i2)", {" => Magnetic Domains read for phase:", n});
    if (d.chir) put(lun_out, "(a)", {"    Chirality domains are included for this phase"});
    // The count is capped at N_MAGDOM so that a larger nd cannot index past the stored domains.
    // With chirality each domain has two populations and two codes, otherwise just the first of
    // each is listed.
    for (int j = 1; j <= std::min(d.nd, N_MAGDOM); ++j) {
      if (d.chir)
        put(lun_out, "(a,i2,a,2f12.4,a,2f12.4)",
            {"      Matrix of Magnetic Domain #:", j, " -> Populations: ", d.pop(1, j), d.pop(2, j), "  Codes:",
             d.cpop(1, j), d.cpop(2, j)});
      else
        put(lun_out, "(a,i2,a,f12.4,a,f12.4)",
            {"      Matrix of Magnetic Domain #:", j, " -> Population: ", d.pop(1, j), "  Code:", d.cpop(1, j)});
      for (int r = 1; r <= 3; ++r)
        put(lun_out, "(20x,3i4)", {d.dmat(r, 1, j), d.dmat(r, 2, j), d.dmat(r, 3, j)});
    }
  }
  // Profile matching with a fixed scale. write_phase_patterns() completes this by clearing the
  // code of the scale factor for the same jbt values. divergence_check is a single value without
  // phase index, so the reset outlasts this phase.
  if (std::abs(jbt) == 2) {
    put(lun_out, "(a)", {" => Profile Matching (fixed scale)"});
    put(lun_sum, "(a,i2)", {" => Profile Matching (fixed scale) for phase:", n});
    divergence_check = 0;
    put(lun_out, "(a)",
        {jbt == 2 ? " => Input data if irf=2: Integrated Intensities" : " => Input data if irf=2: F(H)^2"});
  }
  if (std::abs(jbt) == 3) {
    put(lun_out, "(a)", {" => Profile Matching (variable scale)"});
    put(lun_sum, "(a,i2)", {" => Profile Matching (variable scale) for phase:", n});
    put(lun_out, "(a)",
        {jbt == 3 ? " => Input data if irf=2: Integrated Intensities" : " => Input data if irf=2: F(H)^2"});
    // The combination is checked for each pattern that the phase contributes to, after the texts
    // are out, so the listing already shows which phase and pattern led to the stop condition.
    if (IRF(n, p) != 2) {
      tessival_inout::message_cons("  Illegal JBT and IRF for phase:", n, 0.0f, 1);
      tessival_inout::mess_cons("  If ABS(JBT)=3 then IRF must be = 2");
      tessival_inout::stop_cond(" Illegal JBT and IRF", 1);
    }
  }
  if (IRF(n, p) == 3) put(lun_out, "(a)", {" => Reflection list & partial structure factors read from file"});
  // A phase that uses the pattern's own profile function gets no line and does not reach
  // ensure_axial_tables() here. Integrated data, by phase or by ICRYG, have no profile function to
  // report.
  if (NPRO(n, p) != NPROF(p) && std::abs(IRF(n, p)) != 4 && ICRYG != 4) {
    both("(a,i4,a,i2)", {" => The ", NPRO(n, p), "th profile function was selected for phase no. ", n});
    if (peak_shapes::traits(NPRO(n, p)).axial_divergence) ensure_axial_tables();
  }
  // This is axis 1; the further axes of the multi-axial model are listed by profile_block().
  put(lun_out, "(a,3f8.4)", {" => Preferred orientation vector: ", PREF(n, 1, 1, p), PREF(n, 2, 1, p), PREF(n, 3, 1, p)});
}

}  // namespace

// Must run before write_phase_patterns() for the same phase, because header_for_pattern() may
// clear ISTR(n), which decides what that routine lists.
void write_phase_header(int n) {
  const std::string rule = " " + std::string(80, '-');
  put(lun_out, "(a)", {rule});
  put(lun_out, "(a,i2,/,a,a70)", {" => Phase  No.", n, "      ", ff::out_item::text(
                                                                        crystlib::cut_letters(PHSNM(n), 70), 70)});
  put(lun_out, "(a)", {rule});
  // t stays null for a JVIEW code without a text here, and the line is then left out.
  if (IMORE(n) != 0) {
    const char* t = nullptr;
    if (JVIEW(n) == 1) t = " => Schakal File (*.sch) is output for phase:";
    else if (JVIEW(n) == 2) t = " => STRUPLO File (*.sch) is output for phase:";
    else if (std::abs(JVIEW(n)) == 11) t = " => Clusters of overlapped reflections is output for phase:";
    if (t) both("(a,i2)", {t, n});
  }
  // IPAT is shared state and follows the loop. After it, IPAT keeps the last pattern the phase
  // contributes to, or its former value if there is none.
  for (int p = 1; p <= N_PATT; ++p) {
    if (JCONTR(n, p) == 0) continue;
    IPAT = p;
    header_for_pattern(n, p);
  }
  put(lun_out, "(/,a,i2)", {" =>-------> Data for PHASE:", n});
  put(lun_out, "(a,i4)", {" => Number of atoms: ", NATOM(n)});
  const int a = std::abs(JBT(n));
  // For these purely magnetic models NMAGC, the moment constraints, takes the place of the angle
  // constraints NANGC.
  if (a == 1 || a == 5) {
    put(lun_out, "(a,i4)", {" => Number   of   distance    constraints: ", NDIC(n)});
    put(lun_out, "(a,i4)", {" => Number of magnetic moment constraints: ", NMAGC(n)});
  } else {
    put(lun_out, "(a,i4)", {" => Number of distance  constraints: ", NDIC(n)});
    put(lun_out, "(a,i4)", {" => Number of angle     constraints: ", NANGC(n)});
  }
  write_symm_info(n, lun_out);
  sy::write_spacegroup(Spgr(n), lun_out);
  // Both conditions are needed: the option may be set while the unit is not open. The
  // site-symmetry heading goes out last, so that the next lines sent to lun_sym stand under it.
  if (JSY == 1 && crystlib::units::is_connected(lun_sym)) {
    const std::string d1 = "            --------------------------------";
    put(lun_sym, "(/,a,/,a,i2,/,a,/)", {d1, "            SYMMETRY INFORMATION ON PHASE:", n, d1});
    write_symm_info(n, lun_sym);
    sy::write_spacegroup(Spgr(n), lun_sym, "full");
    const std::string d2 = "       -------------------------------------------------";
    put(lun_sym, "(/,a,/,a,i2,/,a,/)", {d2, "       INFORMATION ON SITE SYMMETRY OF ATOMS IN PHASE:", n, d2});
  }
}

// Writes each phase as one block, with its five parts in listing order. The header comes first
// since it settles state the later parts read. A false result from write_varied_parameters() is
// passed on and closing_checks() is then skipped.
bool write_out_phases() {
  for (int n = 1; n <= NPHASE; ++n) {
    IPH = n;
    write_phase_header(n);
    write_phase_atoms(n);
    write_phase_patterns(n);
    write_phase_kvectors(n);
    write_phase_reflections(n);
  }
  if (!write_varied_parameters()) return false;
  closing_checks();
  return true;
}

}  // namespace engine::write_out_mod
