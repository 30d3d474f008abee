// Per-pattern part of a phase block of the first listing: the scale,
// extinction, cell and profile parameters of the phase for each pattern it
// contributes to, its size, strain and shift models, the Laue-class cell
// constraints and, once per phase, the full cell.
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_math_gen.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fwrite_out.h"
#include "engine/fwrite_out_ph.h"
#include "engine/tof_absorption.h"
#include "engine/peak_shapes.h"

namespace engine::write_out_mod {

using namespace engine::tessival_params;
namespace ff = crystlib::fortran_format;
namespace ct = crystlib::crystal_types;
using detail::put;
using detail::scale_slots;

namespace {

// Cosine of an angle in degrees. The conversion and the cosine are done in double and rounded to
// float once, at the end.
float cosd(float x) { return static_cast<float>(std::cos(static_cast<double>(x) * 0.017453292519943295)); }

// Writes a label followed by the parameters in the given slots, in the order of the list. fmt must
// therefore start with a text field and provide a number field for each slot; {3, 4, 5} goes with
// "(a,3f12.5)".
void par_line(int n, int p, const char* fmt, const char* label, std::initializer_list<int> slots) {
  std::vector<ff::out_item> items{ff::out_item(label)};
  for (int j : slots) items.emplace_back(PAR(n, j, p));
  ff::write_unit(lun_out, fmt, items);
}

// The cell constants of the phase for the pattern (the profile slots 6 to 11
// hold the coefficients of 1/d^2).
void cell_line(int n, int p, const char* fmt) {
  // Lengths are in SAVEC 1 to 3 and angles in degrees in 4 to 6, the same order that
  // write_phase_patterns() uses for the volume. fmt needs one text and six number fields.
  ff::write_unit(lun_out, fmt, {" => Direct cell parameters: ", SAVEC(n, 1, p), SAVEC(n, 2, p), SAVEC(n, 3, p),
                                SAVEC(n, 4, p), SAVEC(n, 5, p), SAVEC(n, 6, p)});
}

// The meaning of a slot depends on the kind of pattern: 17 is the extinction for T.O.F. data and
// the peak-shape mixing or exponent otherwise, and 46 to 50 hold Lorentzian terms or right-side
// split parameters. A slot changed in one layout must be checked in the other. Besides listing,
// the routine may replace negative X and Y parameters.
void profile_block(int n, int p) {
  if (IXUNIT(p) == 1) {
    put(lun_out, "(a)", {""});
    par_line(n, p, "(a,g14.6)", " => Overall scale factor: ", {1});
    par_line(n, p, "(a,f8.4)", " => T.O.F. Extinction parameter: ", {17});
    par_line(n, p, "(a,f12.5)", " => Overall temperature factor: ", {2});
    par_line(n, p, "(a,3f12.5)", " => T.O.F. Gaussian variances Sig-2, Sig-1, Sig-0: ", {3, 4, 5});
    par_line(n, p, "(a,2f12.4)", " => T.O.F. <Unused> Xt,Yt parameters: ", {15, 16});
    par_line(n, p, "(a,2f12.5)", " => T.O.F. Gaussian and <unused> Size parameters Z1,Z0  : ", {34, 51});
    par_line(n, p, "(a,3f12.5)", " => T.O.F. Lorentzian FWHM Gam-2, Gam-1, Gam-0: ", {46, 47, 48});
    par_line(n, p, "(a,2f12.5)", " => T.O.F. Lorentzian strain and size parameters (LStr,LSiz): ", {49, 50});
    cell_line(n, p, "(a,6f9.4)");
    par_line(n, p, "(a,2f8.4)", " => Preferred orientation parameters: ", {12, 13});
    par_line(n, p, "(a,4f12.5)", " => T.O.F. Peak shape parameter alpha0,beta0,alpha1,beta1/kappa: ", {14, 35, 36, 37});
    par_line(n, p, "(a,3f12.5)", " => Strain parameters s2,s1,s0: ", {18, 19, 20});
    put(lun_out, "(a)", {""});
    // Slots 60 to 63 lie between the size parameters, which end at 59 for the models listed by
    // microstructure(), and the shift-condition parameters, which start at 64.
    if (peak_shapes::traits(NPRO(n, p)).tof_two_stage)
      par_line(n, p, "(a,4f10.4)", " => Thermal alpha0t,beta0t,alpha1t,beta1t (two-stage formulation): ",
               {60, 61, 62, 63});
  } else {
    put(lun_out, "(a)", {""});
    par_line(n, p, "(a,g14.6)", " => Overall scale factor: ", {1});
    par_line(n, p, "(a,f8.4)", " => ETA (p-Voigt) OR M (Pearson VII): ", {17});
    par_line(n, p, "(a,f12.5)", " => Overall temperature factor: ", {2});
    par_line(n, p, "(a,3f12.5)", " => Halfwidth U,V,W: ", {3, 4, 5});
    par_line(n, p, "(a,2f12.4)", " => X and Y parameters: ", {15, 16});
    cell_line(n, p, "(a,6f9.4)");
    par_line(n, p, "(a,2f8.4)", " => Preferred orientation parameters: ", {12, 13});
    par_line(n, p, "(a,4f12.5)", " => Asymmetry parameters     : ", {14, 35, 36, 37});
    par_line(n, p, "(a,3f12.5)", " => Strain parameters        : ", {18, 19, 20});
    par_line(n, p, "(a,2f12.5)", " => Size   parameters        : ", {34, 51});
  }
  if (IUVW(p) == 1) par_line(n, p, "(a,3f10.5)", " => U2,V2,W2 for lambda(2) :", {43, 44, 45});
  const peak_shapes::peak_shape& shape = peak_shapes::traits(NPRO(n, p));
  // The order of the tests matters if a shape has more than one trait: split wins over tripled,
  // and tripled over axial divergence. Slots 41 and 42 appear in all three cases with different
  // meanings, so just one branch may list them.
  if (shape.split) {
    par_line(n, p, "(a,3f10.5)", " => Split pV right halfwidth parameters Ur,Vr,Wr: ", {46, 47, 48});
    par_line(n, p, "(a,2f10.5)", " => Split pV right EtaR0 and Xr parameters: ", {49, 50});
    par_line(n, p, "(a,2f10.5)", " => Left and right Par (FWHM ~ Par/tanT):", {41, 42});
  } else if (shape.tripled) {
    par_line(n, p, "(a,2f10.5)", " => Further shape parameters :", {41, 42});
  } else if (shape.axial_divergence) {
    par_line(n, p, "(a,2f10.5)", " => Further shape parameters (S_L and D_L):", {41, 42});
    put(lun_out, "(a)", {"    S_L is source width/detector distance"});
    put(lun_out, "(a)", {"    D_L is detector width/detector distance"});
    // Only reflections at or below AsyLim take the asymmetry: with AsyLim
    // below the pattern's range (0 among them) S_L and D_L act on none.
    if ((PAR(n, 41, p) != 0.0f || PAR(n, 42, p) != 0.0f) && IXUNIT(p) == 0 &&
        (RLIM(p) <= 0.0f || RLIM(p) < THMIN(p)))
      ff::write_unit(lun_out, "(a,f8.3,a,/,a)",
                     {" => WARNING! AsyLim =", RLIM(p), " degrees lies below every reflection of the pattern:",
                      "    the axial-divergence asymmetry (S_L, D_L) is switched off for this phase"});
  }
  // The replacement comes after the lines above have been written, so the listing shows the input
  // value while the run goes on with 0.001. An X of -0.5 is listed as -0.5 and stored as 0.001; an
  // X of exactly 0 is left alone.
  if (shape.tch_widths && (PAR(n, 15, p) < 0.0f || PAR(n, 16, p) < 0.0f)) {
    tessival_inout::mess_cons(" Input X and/or Y parameters negative!");
    tessival_inout::mess_cons("                (value fixed at 0.001)");
    if (PAR(n, 15, p) < 0.0f) PAR(n, 15, p) = 0.001f;
    if (PAR(n, 16, p) < 0.0f) PAR(n, 16, p) = 0.001f;
  }
  if (NORI(p) == 2 || NORI(p) == 3) {
    put(lun_out, "(a)", {" =>  March-Dollase multi-axial model for preferred orientation (naxes, NOrstp)"});
    put(lun_out, "(i6,i6)", {Naxes(n, p), NOrstp(n, p)});
    put(lun_out, "(a)", {"!    Pref-hkl           MD-r   Code(MD-r)    Fraction  Code(Fract.)"});
    // Axis j: direction in PREF(n, 1..3, j, p); MD-r and fraction in slots
    // 85 + 2(j-1) and 86 + 2(j-1), with their codes.
    for (int j = 1; j <= std::min(Naxes(n, p), 5); ++j) {
      // Each axis takes two neighbouring slots: axis 1 has 85 and 86, axis 5 has 93 and 94. The
      // cap of five axes in the loop keeps the slots within that range.
      const int s = 85 + 2 * (j - 1);
      put(lun_out, "(3f6.2,2(f12.4,f9.3))", {PREF(n, 1, j, p), PREF(n, 2, j, p), PREF(n, 3, j, p), PAR(n, s, p),
                                             APAR(n, s, p), PAR(n, s + 1, p), APAR(n, s + 1, p)});
    }
  }
}

// Lists the scale parameters of integrated data. Without domains they are up to 24 independent
// scale factors; with domains slot 1 is the one scale factor and the following entries of
// scale_slots hold the fractions.
void integrated_block(int n, int p) {
  const int nd = N_domains(n);
  if (nd == 0) {
    static const char* labels[4] = {" => Scale factors ( 1: 6) : ", " => Scale factors ( 7:12) :",
                                    " => Scale factors (13:18) :", " => Scale factors (19:24) :"};
    for (int g = 0; g < 4; ++g) {
      // The first group of six is written even when NUM_SCALE is 0, and a further one as soon as
      // it holds one used factor. NUM_SCALE = 7 gives two lines, the second with all six slots 20
      // to 25, the unused ones included.
      if (g > 0 && NUM_SCALE(n) <= 6 * g) break;
      std::vector<ff::out_item> items{ff::out_item(labels[g])};
      for (int i = 0; i < 6; ++i) items.emplace_back(PAR(n, scale_slots[6 * g + i], p));
      put(lun_out, "(a)", {""});
      ff::write_unit(lun_out, "(a,6g14.6)", items);
    }
  } else {
    put(lun_out, "(/,a)", {" ==> Scale and Domain Fractions:"});
    put(lun_out, "(/,a,f8.3)", {" => Scale factor : ", PAR(n, 1, p)});
    // The limit matches the 24 entries of scale_slots and the four labels. With more domains just
    // the scale factor is listed.
    if (nd <= 24) {
      static const char* labels[4] = {" => Domain Fractions ( 1: 6): ", "                     ( 7:12): ",
                                      "                     (13:18): ", "                     (19:24): "};
      // One fraction fewer than there are domains is listed, so nd = 1 writes no fraction line.
      const int nf = nd - 1;
      for (int g = 0; g * 6 < nf; ++g) {
        // Up to six domains give at most five fractions, which fit on one line with its own label
        // and format; the numbered labels serve the longer lists.
        std::vector<ff::out_item> items{ff::out_item(nd <= 6 ? " => Domain Fractions ( 1: 5): " : labels[g])};
        // scale_slots counts from 0 and its entry 0 is the scale factor, so fraction i sits at
        // entry i. With nd = 8 there are seven fractions: the first line takes slots 2, 3, 4, 5,
        // 12 and 20, the second line slot 21.
        for (int i = 6 * g + 1; i <= std::min(nf, 6 * g + 6); ++i) items.emplace_back(PAR(n, scale_slots[i], p));
        if (g == 0) put(lun_out, "(a)", {""});
        ff::write_unit(lun_out, nd <= 6 ? "(a,5f8.3)" : "(a,6f8.3)", items);
      }
    }
  }
  put(lun_out, "(a)", {""});
  // Slots 13 to 19 hold extinction here, whereas profile_block() lists the same slots as
  // orientation, asymmetry, X, Y and strain parameters. Slot 35 below is left out of scale_slots
  // for the same reason: it is the Lambda/2 parameter.
  par_line(n, p, "(a,7f14.4)", " => Extinction  parameters: ", {13, 14, 15, 16, 17, 18, 19});
  cell_line(n, p, "(a,6f14.4)");
  par_line(n, p, "(a,f14.4)", " => Lambda/2    parameters: ", {35});
  put(lun_out, "(a)", {""});
}

// Lists the hkl conditions of a size or a shift model, one line each with parameter and code; at
// most ten are taken. In the shift case it also adds to n_shift_general(n), so the caller has to
// set that counter to zero first.
void size_condition_lines(int n, int p, int count, bool size) {
  for (int i = 1; i <= std::min(count, 10); ++i) {
    const iarray<3>& c = size ? SIZT : SHFT;
    // Size parameters in slots 51.., shift-condition parameters in 64..
    const int slot = size ? 50 + i : 63 + i;
    std::vector<ff::out_item> items;
    const char* sep[5] = {"H + ", "K + ", "L = ", "n +/- ", " ; "};
    // The five integers alternate with the separators. The set 1, 0, -1, 2, 0 reads, apart from
    // padding, as 1H + 0K + -1L = 2n +/- 0 and a closing semicolon. The format's 5(i3,a) relies on
    // this alternation.
    for (int m = 1; m <= 5; ++m) {
      items.emplace_back(c(m, i, n));
      items.emplace_back(sep[m - 1]);
    }
    items.emplace_back(size ? "   Size-param:" : "   Shift-param:");
    items.emplace_back(PAR(n, slot, p));
    items.emplace_back("  Code: ");
    items.emplace_back(APAR(n, slot, p));
    if (size) {
      items.emplace_back("  Additional condition:");
      for (int m = 1; m <= 3; ++m) items.emplace_back(cod_hkl(m, i, n));
      ff::write_unit(lun_out, "(3x,5(i3,a),a,f12.5,a,f10.3,a,3i3)", items);
    } else {
      ff::write_unit(lun_out, "(3x,5(i3,a),a,f12.5,a,f10.3)", items);
      // Counts the conditions whose H, K and L coefficients are all zero, that is, those that do
      // not depend on the indices.
      if (c(1, i, n) == 0 && c(2, i, n) == 0 && c(3, i, n) == 0) ++n_shift_general(n);
    }
  }
}

// One anisotropic size model: the absolute value of ISI that selects it, its second title line and
// one or two groups of coefficients. Each group pairs a heading with the number of values under
// it; a null head2 means that there is no second group and n2 is not used.
struct harmonics_row {
  int model;
  const char* second;
  const char* head1;
  int n1;
  const char* head2;
  int n2;
};
// The counts must agree with the labels in the headings, because they set both how many slots are
// listed and where the second group begins. No model code may occur twice, or its coefficients
// would be listed twice.
constexpr harmonics_row harmonics[] = {
    {15, "    broadening for a monoclinic lattice (b-unique)",
     "    Y00        Y22+        Y22-       Y20         Y44+      Y44-", 6, "    Y42+       Y42-        Y40", 3},
    {16, "    broadening for a trigonal lattice (hexagonal setting)",
     "    Y00        Y20         Y40        Y43-        Y60       Y63       Y66+", 7, nullptr, 0},
    {17, "    broadening for a cubic lattice", "    K00        K41         K61        K62         K81 ", 5, nullptr, 0},
    {18, "    broadening for an orthorhombic lattice ",
     "    Y00        Y20         Y22+       Y40         Y42+      Y44+", 6, nullptr, 0},
    {19, "    broadening for a hexagonal lattice ",
     "    Y00        Y20         Y40        Y60         Y66+      Y66-", 6, nullptr, 0},
    {20, "    broadening for a trigonal lattice (hexagonal setting)",
     "    Y00        Y20         Y40        Y43+        Y43- ", 5, nullptr, 0},
    {21, "    broadening for a tetragonal lattice ",
     "    Y00        Y20         Y40        Y44+        Y44-      Y60", 6, "    Y64+       Y64-", 2},
    {22, "    broadening for a triclinic lattice ",
     "    Y00        Y20         Y21+       Y21-        Y22+      Y22-", 6, nullptr, 0},
};

// Writes count values from slot first on one line and their codes on the next. Both formats have
// 20 fields of width 11, so value and code of a coefficient stand in the same column.
void coefficient_rows(int n, int p, int first, int count) {
  std::vector<ff::out_item> v, c;
  for (int j = first; j < first + count; ++j) {
    v.emplace_back(PAR(n, j, p));
    c.emplace_back(APAR(n, j, p));
  }
  ff::write_unit(lun_out, "(20f11.6)", v);
  ff::write_unit(lun_out, "(20f11.4)", c);
}

// Lists the size, strain and shift models of the phase with the parameters of pattern p. ISTR(n)
// acts as a gate: up to 1 admits the size models, just 0 the strain models, and the shift models
// do not depend on it. The header of the phase may have cleared it beforehand.
void microstructure(int n, int p) {
  const int sm = ISI(n);
  if (ISTR(n) <= 1) {
    if (sm != 0) {
      put(lun_out, "(a,i2,a,/)", {" => The ", sm, "th model for size is used"});
      comsize(sm);
    }
    if (std::abs(sm) == 1)
      put(lun_out, "(a,3f8.4,/)", {" => Platelet(1) or Needle(-1) axis: ", PSZ(n, 1), PSZ(n, 2), PSZ(n, 3)});
    // A negative model number in this range is also the number of conditions: sm = -3 lists three,
    // with parameters in slots 51 to 53. The lowest, -9, ends at slot 59.
    if (sm >= -9 && sm <= -2) {
      put(lun_out, "(a)", {" => Size-Broadening hkl-conditions and corresponding size parameter (p=1000/D): "});
      size_condition_lines(n, p, -sm, true);
    }
    for (const harmonics_row& h : harmonics) {
      // Matching the absolute value lets 15 and -15 list the same coefficients. These models lie
      // outside the -9 to -2 range above, so conditions and harmonics do not both appear.
      if (std::abs(sm) != h.model) continue;
      put(lun_out, "(a)", {h.model == 17 ? " => Coefficients of Cubic Harmonics for anisotropic size "
                                         : " => Coefficients of Spherical Harmonics for anisotropic size "});
      put(lun_out, "(a)", {h.second});
      put(lun_out, "(a)", {h.head1});
      // The coefficients of the harmonics: slots 51 onwards.
      coefficient_rows(n, p, 51, h.n1);
      // The second group continues right after the first: model 15 has slots 51 to 56 and then 57
      // to 59, model 21 has 51 to 56 and then 57 and 58.
      if (h.head2) {
        put(lun_out, "(a)", {h.head2});
        coefficient_rows(n, p, 51 + h.n1, h.n2);
      }
    }
  }
  if (ISTR(n) == 0) {
    if (ISMO(n) != 0) {
      put(lun_out, "(a,i2,a,/)", {" => The ", ISMO(n), "th model for strain is used"});
      comstra(ISMO(n));
    }
    if (ISMO(n) == 7)
      put(lun_out, "(a,3f8.4,/)", {" => Microstrain axis: ", PST(n, 1), PST(n, 2), PST(n, 3)});
  }
  const int shm = ISHIF(n);
  if (shm != 0) {
    put(lun_out, "(/,a,i2,a,/)", {" => The ", shm, "th model for hkl-dependent Shift is used"});
    comshif(shm);
    put(lun_out, "(/,a,3f10.5)", {" => Shift parameters: ", PAR(n, 38, p), PAR(n, 39, p), PAR(n, 40, p)});
    put(lun_out, "(a,3f10.5,/)", {"              Codes : ", APAR(n, 38, p), APAR(n, 39, p), APAR(n, 40, p)});
    if (std::abs(shm) == 1)
      put(lun_out, "(a,3f8.4,/)", {" => Shift-cos(1) or Shift-sin(-1) axis: ", PSH(n, 1), PSH(n, 2), PSH(n, 3)});
    // As with the size models, the negative number gives the count of conditions: -3 lists three,
    // in slots 64 to 66. The value -1 is excluded since it selects the axis model above.
    if (shm < -1) {
      put(lun_out, "(a)", {" => Shift conditions and shift parameters"});
      // This runs once for each pattern of the phase while the counter is kept per phase. Without
      // the reset, two patterns would double the count.
      n_shift_general(n) = 0;
      size_condition_lines(n, p, -shm, false);
    }
  }
  put(lun_out, "(/,a,a)", {" => Cell constraints according to Laue symmetry: ", Spgr(n).Laue});
}

// Rotation to the local axes of every density-model description used by an
// atom of the phase, stored in the description and listed.
void density_rotations(int n) {
  // Atoms of all phases share one list. If the first two phases have 3 and 5 atoms, the offset of
  // phase 3 is 8 and its atoms start at 9.
  const int off = detail::atom_offset(n);
  for (int k = off + 1; k <= off + NATOM(n); ++k) {
    const std::string& t = NTYP(k);
    // Each test asks whether the type name begins with the four letters, so longer names that
    // start with them match too.
    const bool density = t.rfind("MULT", 0) == 0 || t.rfind("DIPO", 0) == 0 || t.rfind("QUAD", 0) == 0 ||
                         t.rfind("HXAP", 0) == 0 || t.rfind("DISP", 0) == 0;
    // sp is the atom's entry in den_nlm. An atom with a matching type but no entry in 1..N_SETS is
    // passed over before the array is indexed.
    const int sp = sp_pointers(k);
    if (!density || sp < 1 || sp > N_SETS) continue;
    den_nlm_type& d = den_nlm(sp);
    // The matrix is built from the axis u, the angle phi taken with a minus sign, and the cell of
    // the phase. Atoms that point to the same description recompute it and are each listed.
    const crystlib::mat3f r = ct::rot_matrix(crystlib::vec3f{d.u(1), d.u(2), d.u(3)}, -d.phi, cellp(n));
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) d.mat(i, j) = r(i, j);
    put(lun_out, "(/,a,a,a,a)", {" => Rotation matrix to local cartesian axis for atom: ", ATEXT(k), "  ", NTYP(k)});
    // Each printed line is a column of r, so the listing shows the transpose of the matrix stored
    // in d.mat.
    put(lun_out, "(3(3f12.4,/))",
        {r(1, 1), r(2, 1), r(3, 1), r(1, 2), r(2, 2), r(3, 2), r(1, 3), r(2, 3), r(3, 3)});
  }
}

}  // namespace

// Corrects some parameters of the phase for each contributing pattern and then lists them. The
// corrections to the scale code and to slot 12 come before the listing, so that the output agrees
// with the values kept for the run.
void write_phase_patterns(int n) {
  // Marks the first pattern the phase contributes to, which need not be pattern 1.
  bool first = true;
  for (int p = 1; p <= N_PATT; ++p) {
    if (JCONTR(n, p) == 0) continue;
    IPAT = p;
    // Integrated data are recognised from the phase's own IRF for this pattern or from ICRYG for
    // the whole run; the choice decides between integrated_block() and profile_block().
    const bool integ = std::abs(IRF(n, p)) == 4 || ICRYG == 4;
    if (integ)
      put(lun_out, "(/,a,i3)", {" =>-------> SCALE FACTORS, EXTINCTION AND CELL PARAMETERS FOR PATTERN:", p});
    else
      put(lun_out, "(/,a,i3)", {" =>-------> PROFILE PARAMETERS FOR PATTERN:", p});
    // Cell volume from the cell constants of the phase for the pattern.
    const float ca = cosd(SAVEC(n, 4, p)), cb = cosd(SAVEC(n, 5, p)), cg = cosd(SAVEC(n, 6, p));
    // Squared volume of a cell with unit edges, summed in extended precision because the terms can
    // nearly cancel for extreme angles. For 90, 90, 120 degrees it is 1 - 0.25 = 0.75, so edges
    // 10, 10, 12 give 1200 * 0.8660, about 1039.2.
    const long double br = 1.0L - static_cast<long double>(ca) * ca - static_cast<long double>(cb) * cb -
                           static_cast<long double>(cg) * cg + 2.0L * ca * cb * cg;
    // Angles that cannot form a cell make br negative; the floor at zero then gives a volume of 0
    // instead of the NaN of a negative square root.
    VOLUM(1, n, p) =
        SAVEC(n, 1, p) * SAVEC(n, 2, p) * SAVEC(n, 3, p) * static_cast<float>(std::sqrt(std::max(br, 0.0L)));
    // The coefficient takes the sine of half the angle TOFTET, given in degrees: 90 gives sin 45,
    // about 0.7071.
    if (peak_shapes::traits(NPRO(n, p)).items_41_42_read && IXUNIT(p) == 1 && (IABSCOR(p) == 2 || IABSCOR(p) == 4))
      tof_absorption::set_coeff(static_cast<float>(std::sin(0.5 * TOFTET(p) * 0.017453292519943295)));
    // The scale is fixed in this kind of profile matching, so a code given for it is withdrawn.
    // APAR and LPAR are cleared together, as leaving one of them set would make the two disagree.
    if (std::abs(JBT(n)) == 2 && std::abs(APAR(n, 1, p)) >= 1.0e-7f) {
      tessival_inout::message_cons(" Scale factor fixed for phase:", n, 0.0f, 1);
      APAR(n, 1, p) = 0.0f;
      LPAR(n, 1, p) = 0;
    }
    if (!integ) {
      // With a code of at least 0.2 in size, a value within 0.00001 of 1 is moved to 0.999. A
      // parameter without such a code keeps its 1.
      if (NORI(p) == 1 && std::abs(APAR(n, 12, p)) >= 0.2f && std::abs(PAR(n, 12, p) - 1.0f) < 1.0e-5f)
        PAR(n, 12, p) = 0.999f;
      profile_block(n, p);
    } else {
      integrated_block(n, p);
    }
    // This call receives just the phase; the current pattern is held in IPAT, set at the top of
    // the loop, so that assignment has to stay ahead of it.
    print_codesprof(n);
    microstructure(n, p);
    // cellp(n) and the density descriptions have no pattern index, so they are listed once, under
    // the first contributing pattern.
    if (first) {
      ct::write_crystal_cell(cellp(n), lun_out);
      density_rotations(n);
      first = false;
    }
    // Copies of the cell's two conversion matrices and the transpose of the second, kept per
    // phase. Code that changes cellp(n) later has to renew all three together.
    phase_cr_orth(n) = cellp(n).Cr_Orth_cel;
    phase_orth_cr(n) = cellp(n).Orth_Cr_cel;
    phase_orth_cr_t(n) = crystlib::transpose(cellp(n).Orth_Cr_cel);
  }
}

}  // namespace engine::write_out_mod
