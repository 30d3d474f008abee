// Fixed comment blocks of the first listing (size, strain and shift models,
// rigid-body constraints, conical magnetic model) and the calculation mode of
// every pattern for the refinement cycles.
#include <cstdlib>
#include <string>
#include <vector>

#include "crystlib/units.h"
#include "engine/fwrite_out.h"
#include "engine/peak_shapes.h"

namespace engine::write_out_mod {

namespace un = crystlib::units;
using namespace tessival_params;
using namespace detail;

namespace {

using lines = std::vector<std::string>;

// Writes one record to unit 7 for each string, without a format, so the order of the strings is
// the order in the listing.
void put(const lines& block) {
  for (const std::string& l : block) un::write_record(7, l);
}

// A record of exactly n characters.
std::string fixed(std::string text, std::size_t n) {
  // Shorter text is padded with blanks on the right and longer text is cut at n. The harmonics
  // record has 50 characters and gains two blanks to reach 52.
  text.resize(n, ' ');
  return text;
}

// The reference record of the spherical-harmonics broadening blocks.
std::string harmonics_reference() { return fixed("    Broadening by spherical harmonics, 1993, p.527", 52); }

}  // namespace

// Prints the explanation of one size model and computes nothing. The numbered cases return at
// once; a number without a case goes on to the range test at the end, and one that fails it too,
// such as 0, prints nothing.
void comsize(int m) {
  const std::string R = harmonics_reference();
  switch (m) {
    case 1:
      // The extra width is largest for reflections along [uvw]: at Phi = 0 the sum is Y + e, at 90
      // degrees it is Y alone. The needle model below uses the sine and turns this round.
      put({" => Platelet-like size effect: Lorentzian FWHM",
           "    modeled as HL*cos(theta)=Y + e cos(Phi), Y is the isotropic part",
           "    e is the anisotropic component and Phi=[hkl]^[uvw]"});
      return;
    case -1:
      put({" => Needle-like size effect: Lorentzian FWHM",
           "    modeled as HL*cos(theta)=Y + e sin(Phi), Y is the isotropic part",
           "    e is the anisotropic component AND phi=[hkl]^[uvw]"});
      return;
    case -14:
      put({" => Only (HKL) of the same parity are free from broadening effects (Cu3Au-Antiphase Domains) "});
      return;
    case 2:
      put({" => Only 00L reflections are broadened by size"});
      return;
    case 3:
      put({" => Only 0K0 reflections are broadened by size"});
      return;
    case 4:
      put({" => Only H00 reflections are broadened by size"});
      return;
    case 5:
      put({" => Only HK0 reflections are broadened by size"});
      return;
    case 6:
      put({" => Only H0L reflections are broadened by size"});
      return;
    case 7:
      put({" => Only 0KL reflections are broadened by size"});
      return;
    case 8:
      put({" => Only satellites are broadened by size effects"});
      return;
    case 9:
      put({" => Only h=2n+1,k=2m+1 are broadened by size effects"});
      return;
    case 10:
      put({" => Only (H0L) wiht H+L=2n are broadened by size effects"});
      return;
    case 11:
      put({" => Only (HKL) with H<>K are broadened by size effects"});
      return;
    case 12:
      put({" => Only (HKL) with h=2n+1 are broadened by size effects"});
      return;
    case 13:
      put({" => Only (HKL) with h=2n, k=2n+1 are broadened by size effects"});
      return;
    case 14:
      put({" => Only (HKL) with h=2n+1 or k=2m+1 and l=2n+1 are broadened by size effects"});
      return;
    case 15:
      put({" => Lorentzian broadening for Monoclinic with b-axis up to",
           "    4th-order (Laue class: 2/m, only lorentzian comp.)",
           "    Ylm's: Y00,Y22+,Y22-,Y20,Y44+,Y44-,Y42+,Y42-,Y40", R});
      return;
    case 16:
      put({" => Trigonal Anisotropic Broadening using Spherical Harmonics up",
           "    to 6-th order (Laue class: -3 m, hexagonal setting, only lorentzian comp.) ",
           "    Ylm's up to 6th order:  Y00,Y20,Y40,Y43-,Y60,Y63-,Y66+ ", R});
      return;
    case 17:
      put({" => Cubic Anisotropic Broadening using Cubic Harmonics up", "    to 8-th order (only lorentzian comp.) ",
           "    Klm's up to 8th order:  K00, K41, K61, K62, K81 ",
           "    K62 =0 for Laue class m -3 m (SPG:207-230)      ",
           "    No restrictions for Laue class m -3  (SPG:195-206)", R});
      return;
    case 18:
      put({" => Orthorhombic Anisotropic Broadening using Spherical Harmonics up",
           "    to 4-th order (Laue class: mmm, SPG:16-74, only lorentzian comp.)",
           "    Ylm's up to 4th order: Y00,Y20,Y22+,Y40,Y42+,Y44+ ", R});
      return;
    case 19:
      put({" => Hexagonal Anisotropic Broadening using Spherical Harmonics up",
           "    to 6-th order (only lorentzian comp.) ", "    Ylm's up to 6th order:  Y00, Y20, Y40, Y60, Y66+, Y66- ",
           "    Y66- =0 for Laue class 6/mmm (SPG:177-194)      ",
           "    No restrictions for Laue class 6/m  (SPG:168-176)", R});
      return;
    case 20:
      put({" => Trigonal Anisotropic Broadening using Spherical Harmonics up to 4-th order",
           "    (Laue class -3, SPG: 143-148, hexagonal setting, only lorentzian comp.) ",
           "    Ylm's up to 4th order:  Y00, Y20, Y40, Y43-, Y43+  ", R});
      return;
    case 21:
      put({" => Tetragonal Anisotropic Broadening using Spherical Harmonics up",
           "    to 6-th order (only lorentzian comp.) ",
           "    Ylm's up to 6th order:  Y00, Y20, Y40, Y44+, Y44-, Y60, Y64+, Y64-",
           "    Y44-=0 & Y64=0 for Laue class 4/mmm (SPG:89-142)      ",
           "    No restrictions for Laue class 4/m  (SPG:75-88)", R});
      return;
    case 22:
      put({" => Triclinic Anisotropic Broadening using Spherical Harmonics up",
           "    to 2-th order (only lorentzian comp.) ",
           "    Ylm s up to 2th order:  Y00, Y20, Y21+, Y21-, Y22+, Y22- ", R});
      return;
    default:
      break;
  }
  // Models -2 to -9 share this text, because their selection rules are given by the user and not
  // fixed by the model number. For example, n1..n5 = 1 0 0 2 1 means H = 2n + 1, so the broadening
  // applies to odd H. The case labels above hold -1 and -14, so they do not overlap this range.
  if (m >= -9 && m <= -2)
    put({" =>  Broadening of Bragg reflections according to the expressions: ",
         "     HL(size) =  SZ * (0.360/pi^2)*Lambda/CosTheta   (TwoTheta space)",
         "     HL(size) =  SZ * (2.0/pi) d^5* Dtt1 *1.E-03     (T.O.F.   space)",
         "     HL(size) =  SZ * 0.5* Dtt1/d        *1.E-03     (Energy   space)",
         "     SZ is the refined parameter for reflections with hkl satisfying the ",
         "     conditions given below, of the form: n1.H+n2.K+n3.L = n4. n + n5",
         "     The presence of this type of broadening is typical of antiphase domains ", ""});
}

// Collects the text of one strain model in b and writes it in one go at the end. In the formulas P
// turns a strain into a width in degrees: sqrt(8 Ln2) takes a standard deviation to a full width
// at half maximum, 180/pi takes radians to degrees, and 1.E-03 sets the scale of the parameter.
// The constant part is about 57.296 * 2.3548 * 0.001 = 0.135, so P is about 0.135 at theta = 45
// degrees.
void comstra(int m) {
  lines b;
  switch (m) {
    case 1:
      // The difference H*H-K*K makes the broadening vanish for HH0 reflections and largest for
      // H00, where the quotient is 1 with SQ = (H*H+K*K)/(a*a) and the width becomes 2Pe.
      b = {" => Orth. strain in a tetragonal lattice ", "    Gaussian FWHM=2.0*P*e*ABS(H*H-K*K)/(a*a)/SQ",
           "               P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"};
      break;
    case 2:
      // For H00 reflections of an orthogonal cell SQ equals H*H/(a*a), so the width is 2Pe at any
      // order; for 0KL reflections it is zero.
      b = {" => Strain along a-axis ", "    Gaussian FWHM=2.0*P*e*H*H/(a*a)/SQ",
           "         P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"};
      break;
    case 3:
      b = {" => Strain along [110] in a monoclinic P112/m lattice ",
           "    Gaussian FWHM=P*e*{(H+K)/(a*cos(gam/2))}^2/(2.SQ)",
           "               P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"};
      break;
    case 4:
      // The two directions add in quadrature, as independent Gaussian widths do: D1 = 0.3 and D2 =
      // 0.4 give a FWHM of 0.5. Reflections with K = -H lose the D1 part and those with K = H lose
      // the D2 part.
      b = {" => Strain along [1,1,0] and [1,-1,0] in a P112/m lattice ",
           "    Gaussian FWHM^2= D1^2 + D2^2,  where:", "      D1=P*e1*{(H+K)/(a*cos(gam/2))}^2/(2.SQ)",
           "      D2=P*e2*{(H-K)/(b*sin(gam/2))}^2/(2.SQ)", "      P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"};
      break;
    case 5:
      // The correlation sets how the two strains combine. With corr(ab) = 1 the bracket is the
      // square of sx(h/a)**2 + sy(k/b)**2, with -1 it is the square of their difference, and with
      // 0 the two parts add as independent ones.
      b = {" => Strain along a and/or b in an orthorrombic lattice ",
           "    Gaussian FWHM^2= 4.P^2.{sx**2.(h/a)**4 + sy**2.(k/b)**4 +",
           "       +2.corr(ab).sx.sy.(h/a)**2.(k/b)**2}/SQ.SQ ,  where:",
           "    the refined parameters are: sx,sy and corr(ab)", "    P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"};
      break;
    case 6:
      b = {" => Strain along a, b and c in an orthorrombic lattice ",
           "    with corr(a,b) = corr(a,c) = -1 and corr(b,c)=0",
           "    Gaussian FWHM^2= 4.P^2.{sx**2.(h/a)**4 + sy**2.(k/b)**4 +",
           "       +sz**2.(l/c)**4}/SQ.SQ ,  where:",
           "    the refined parameters are: sx,sy and sz",
           "    P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"};
      break;
    case 7:
      // Reflections parallel to the given direction get the full width P.E, those at 60 degrees
      // half of it, and those at right angles none.
      b = {" => Uniaxial strain along a direction [S1,S2,S3] ", "    Gaussian FWHM= P.E.cos(Phi)",
           "    where E is the refined parameter and Phi=[hkl]^[S1,S2,S3]",
           "    P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)"};
      break;
    case 8:
      // m^2 stands for h^2+k^2+hk, which leaves SQ linear in A and C. Its variance then follows
      // from the usual propagation of errors, with the last term carrying the correlation of A and
      // C.
      b = {" => Strain adapted for hexagonal lattices   ",
           "    3 strain parameters corresponding to: ",
           "    Saa=Sigma(A), Scc=Sigma(C) and Cac=Correl(A,C)",
           "  ->    SQ = A (h^2+k^2+hk) + C l^2 = A m^2 + C l^2",
           "  -> Var(SQ)= Saa^2 m^4 + Scc^2 l^4 + 2 Saa Scc Cac m^2 l^2 ",
           " FW^2= Var(SQ)(P/SQ)^2 {P=180/pi*sqrt(8Ln2) 1.E-03 tan(theta)}"};
      break;
    case 9:
      // For 00l reflections the third and fourth terms vanish and the second reduces to l^2, so
      // only Par(1) and Par(2) act on them.
      b = {" => Strain adapted for compounds LaNi5-like. Formula by:  ",
           fixed("    Anisotropic strain of hexagonal cells, 129, 105-114 (1987)", 58),
           "    Four param.: Gaussian FWHM=Sqrt(Sumj[S(j)]) tan(theta)",
           "    -> S(1) =                                   x   Par(1)",
           "    -> S(2) =  l^4             /(h^2+k^2+l^2)   x   Par(2)",
           "    -> S(3) = (h^2 k^2+k^2 l^2)/(h^2+k^2+l^2)   x   Par(3)",
           "    -> S(4) =  h^2 k^2         /(h^2+k^2+l^2)   x   Par(4)"};
      break;
    case 10:
      // The same propagation of errors as in the hexagonal model, now with three independent
      // coefficients: three variances and three pair correlations make the six parameters.
      b = {" => Strain adapted for Orthogonal lattices   ",
           "    6 strain parameters corresponding to :",
           "    Saa=Sigma(A), Sbb, Scc, Cab, Cac and Cbc=Correl(B,C) ",
           "  ->     SQ = A h^2+ B k^2 + C l^2 ",
           "  -> Var(SQ)= Saa^2 h^4 + Sbb^2 k^4 + Scc^2 l^4 + ",
           "              2 Saa Sbb Cab h^2 k^2 +",
           "              2 Saa Scc Cac h^2 l^2 +",
           "              2 Sbb Scc Cbc k^2 l^2 ",
           " FW^2= Var(SQ)(P/SQ)^2 {P=180/pi*sqrt(8Ln2) 1.E-03 tan(theta)}"};
      break;
    case 11:
      // The hk term adds the coefficient D with its own variance. Of the correlations that involve
      // D, the expression includes only the one with C, which brings the parameters to four
      // variances and four correlations.
      b = {" => Strain in Monoclinic lattices (001-> 2-fold axis)",
           "    8 strain parameters corresponding to :",
           "    Saa=Sigma(A), Sbb, Scc, Sdd, Cab, Cac, Cbc, Ccd=Corr(C,D)",
           "  ->     SQ = A h^2+ B k^2 + C l^2  + D hk ",
           "  -> Var(SQ)= Saa^2 h^4 + Sbb^2 k^4 + Scc^2 l^4 + (Sdd hk)^2+",
           "              2 Saa Sbb Cab h^2 k^2 +",
           "              2 Saa Scc Cac h^2 l^2 +",
           "              2 Sbb Scc Cbc k^2 l^2 ",
           "              2 Scc Sdd Ccd h k l^2 ",
           " FW^2= Var(SQ)(P/SQ)^2 {P=180/pi*sqrt(8Ln2) 1.E-03 tan(theta)}"};
      break;
    default:
      // An unknown number leaves before the closing blank record is added, so nothing reaches the
      // listing.
      return;
  }
  // The empty string closes the block with a blank record, so the cases need not carry one
  // themselves.
  b.emplace_back();
  put(b);
}

// Prints the explanation of one shift model. Unlike comsize and comstra, which stay silent on a
// number they do not know, it answers with a message that shows the number.
void comshif(int m) {
  if (m == 1) {
    put({" => Uniaxial shifts along a direction [S1,S2,S3] ", "     Shift of Bragg reflections of the form: ",
         "             Shv = Shift1 * cos(Phi)    (Ishif= 1)", "          or Shv = Shift1 * sin(Phi)    (Ishif=-1)",
         "     Where Phi is the angle: between [hkl] and [S1,S2,S3]", ""});
  } else if (m == 2) {
    put({" =>  Shift of Bragg reflections of the form (Ishif= 2): ", "        Shv = coeff(hkl) * Shift1 * tan(theta)  ",
         "     Where coeff(hkl) is a user-given coefficient for each", "     reflection read in CODFILn.hkl", ""});
  } else if (m >= -10 && m <= -2) {
    // The time-of-flight form has the opposite sign because a positive shift raises 1/d^2 and so
    // shortens d: the reflection moves to a higher angle or energy but to a shorter flight time.
    // The reflections concerned are chosen by the same kind of index condition as in the size
    // models -2 to -9.
    put({" =>  Shifts of Bragg reflections according to the expressions: ",
         "        Shv =  Shift(i) * 2.0*d^2*tan(theta)*1.E-02   (TwoTheta space)",
         "        Shv = -Shift(i) * d^3* Dtt1         *1.E-02   (T.O.F.   space)",
         "        Shv =  Shift(i) * 0.5* Dtt1/d       *1.E-02   (Energy   space)",
         "     Shift(i) is the refined parameter for reflections with hkl satisfying the ",
         "     conditions given below, of the form: n1.H+n2.K+n3.L = n4. n + n5",
         "     The presence of this type of shifts is typical of stacking and twin faults ", ""});
  } else if ((m >= 101 && m <= 114) || m == -102) {
    // The scale factors and signs match the block above, but one Shift is built from all the
    // coefficients together. The limit of 21 counts the possible products of h, k and l: 6 of
    // degree two and 15 of degree four.
    put({" =>  Shifts of Bragg reflections according to the expressions: ",
         "        Shv =  Shift * 2.0*d^2*tan(theta)*1.E-02   (TwoTheta space)",
         "        Shv = -Shift * d^3* Dtt1         *1.E-02   (T.O.F.   space)",
         "        Shv =  Shift * 0.5* Dtt1/d       *1.E-02   (Energy   space)",
         "     Shift is calculated according to a general expression of the form:",
         "     Shift = SUM(H+K+L=2){ D2_HKL h^H k^K l^L } + SUM(H+K+L=4){ D4_HKL h^H k^K l^L}",
         "     The refined parameters are the coefficients of the quadratic, D2_HKL,",
         "     and quartic, D4_HKL, forms. A maximum of 21 (6+15) parameters are refinable ", ""});
  } else {
    lst("(A,I3)", {" ==> Sorry, no shift model available! ", m});
  }
}

void comments4(int ph) {
  // The phase number has a two-column field here, against three columns in the magnetic heading of
  // comments5.
  lst("(/,/,A,I2)", {" ==>  Rigid Body constraints for phase ", ph});
  lst("(A,/,TR5,A,/,A,/,A,/)", {"==>   General Rigid-Body-constraints/TLS Subroutine for Rietveld Refinements   <==",
                                fixed("Rigid-body and TLS constraints of the structure-factor calculation", 72),
                                "                 See Tessival Manual for more informations",
                                "                 ========================================="});
}

void comments5(int ph) {
  lst("(A,I3)", {" ==> Comments on Magnetic Refinement of phase:", ph});
  // These lines hold no values and go out verbatim; only the heading before them needs a format,
  // for the phase number.
  put({"    Magnetic structure factor calculated for a conical", "    structure following the reference:", " ",
       fixed("  -> Conical magnetic structures, 126, 556 (1962)", 57), " ",
       "  -> P6 is the magnetic moment of the atom (in Bohr magnetons)",
       "  -> P7 is the half-angle cone of the atom (degrees)", "  -> P8 is the magnetic phase of the atom ",
       "  -> P9    of the first atom correspond to Phi", "  -> P10   of the first atom correspond to Theta",
       "  (Phi,Theta) are the spherical angles(degrees) of the cone axis", " "});
  lst("(A,/,A,/,A,/,A,/,A)",
      {"   It is recommended to generate the reflections using L-1 as ",
       "   Space group symbol and use for conical structures the value",
       "   IRF=0 (Generates satellites+ fundamentals). For a pure helix", "   IFR=-1 (only satellites are generated)",
       "   L=P,A,B,C,F,I,R is the lattice type -> Primitive or Centered)"});
  lst("(A,/)", {"   "});
}

// ---------------------------------------------------------------- calculation modes

std::string calc_mode_name(int mode) {
  // The index is the mode number: the units digit is the class from phase_class, and 10 is added
  // when the phases all have the pseudo-Voigt widths tested in set_calc_mode. Mode 5 is CM_XRAYS
  // and mode 15 is PV_XRAYS. The order must stay in step with both functions.
  static const char* const names[19] = {"CM_GENERAL",      "CM_NEUTRONS_N",   "CM_NEUTRONS_NM",  "CM_NEUTRONS_MIC",
                                        "CM_NEUTRONS_RB",  "CM_XRAYS",        "CM_XRAYS_MIC",    "CM_XRAYS_RB",
                                        "CM_PROFILEMATCH", "CM_GENERAL",      "CM_PSEUDO_VOIGT", "PV_NEUTRONS_N",
                                        "PV_NEUTRONS_NM",  "PV_NEUTRONS_MIC", "PV_NEUTRONS_RB",  "PV_XRAYS",
                                        "PV_XRAYS_MIC",    "PV_XRAYS_RB",     "PV_PROFILEMATCH"};
  // A mode outside the table gives 15 blanks, so the listing line keeps its length.
  std::string n = mode >= 0 && mode <= 18 ? names[mode] : "";
  n.resize(15, ' ');
  return n;
}

namespace {

// Gives the units digit of the calculation mode for one phase, using the numbering of the table in
// calc_mode_name. A result of 0 stands for the general calculation and is returned for
// combinations that have no class of their own.
int phase_class(int ph, int p) {
  const int jt = JTYP(ph, p), jbt = JBT(ph);
  // A phase with propagation vectors is not simple: the reduced paths place
  // every reflection at its own indices and would put satellites on the
  // fundamentals.
  const bool simple = ISI(ph) == 0 && ISTR(ph) == 0 && ISMO(ph) == 0 && NVK(ph) == 0 &&
                      peak_shapes::traits(NPRO(ph, p)).single_pseudo_voigt;
  const bool xray = jt == 0 || jt == 2, neutron = std::abs(jt) == 1 || std::abs(jt) == 3;
  // Tested first, so a phase with JBT 4 keeps its class even when it is not simple.
  if (jbt == 4) return xray ? 7 : neutron ? 4 : 0;
  // The simple flag separates the plain class from the one with size and strain models: 5 becomes
  // 6 for X-rays, and 1 becomes 3 for neutrons.
  if (jbt == 0 || std::abs(jbt) == 2 || std::abs(jbt) == 3)
    return xray ? (simple ? 5 : 6) : neutron ? (simple ? 1 : 3) : 0;
  // This class does not depend on the radiation type or on the simple flag.
  if (std::abs(jbt) == 1) return 2;
  return 0;
}

}  // namespace

// Sets CALC_MODE for each pattern from its contributing phases, then lists the result. Each phase
// can only clear flags, so the mode describes what they all have in common, and their order does
// not matter.
void set_calc_mode() {
  line(" ");
  // The reset covers NPATT entries while the loops below run to N_PATT. It also leaves the general
  // mode 0 in place when Optimize is off.
  for (int p = 1; p <= NPATT; ++p) CALC_MODE(p) = 0;
  for (int p = 1; p <= N_PATT; ++p) {
    if (!Optimize) continue;
    bool all_pv = true, all1 = true, all5 = true, any = false;
    for (int ph = 1; ph <= NPHASE; ++ph) {
      if (JCONTR(ph, p) != 1) continue;
      any = true;
      // A single contributing phase without these widths takes the 10 away from the whole pattern.
      if (!peak_shapes::traits(NPRO(ph, p)).tch_widths) all_pv = false;
      const int c = phase_class(ph, p);
      if (c != 1) all1 = false;
      if (c != 5) all5 = false;
    }
    // A pattern without a contributing phase combines no class.
    const int add = !any ? 0 : all1 ? 1 : all5 ? 5 : 0;
    // Only classes 1 and 5 are passed on, and only when shared by all contributing phases, so the
    // results are 0, 1, 5, 10, 11 or 15. Two class 1 phases with the pseudo-Voigt widths give 11;
    // if one of them is class 3 or 5, the sum drops to 10.
    CALC_MODE(p) = (all_pv ? 10 : 0) + add;
  }
  // The modes are already 0 at this point, so only the message is left to write.
  if (!Optimize) {
    line(" => No optimization for routine tasks");
    return;
  }
  line(" => Optimizations for routine tasks applied:");
  for (int p = 1; p <= N_PATT; ++p)
    lst("(A,I3,2X,A)", {" => Calculation mode for patter#: ", p, calc_mode_name(CALC_MODE(p))});
  line(" ");
}

}  // namespace engine::write_out_mod
