// The microstructure analysis file (".mic") of a phase and its size and
// strain direction files (".siz", ".str"), written at the end of the run
// (see engine/fmicro.h).
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/ftext.h"
#include "crystlib/fortran_format.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fmicro.h"
#include "engine/freflect_code.h"
#include "engine/zvvoigt.h"

namespace engine::micro_structure_mod {

namespace tp = engine::tessival_params;
namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;
namespace pv = engine::pseudo_voigt_mod;

namespace {

// Factor from degrees to radians. The widths and 2theta handled here are in degrees, so this
// factor goes into each angle passed to a trigonometric function and into the conversion of a
// breadth to 1/angstrom.
constexpr float deg = 0.017453292f;

// Integral breadth of a pseudo-Voigt of FWHM H and mixing eta.
float beta_pv(float H, float eta) { return 0.5f * H / ((1.0f - eta) * 0.4697186f + 0.3183099f * eta); }

void put(std::string_view text) { un::write_record(micro_unit, text); }

// The descriptor of a satellite's index in the six columns of its field:
// F6.2 while a blank stays before the value (one of -10 or less fills the
// field and would join the column before it), one decimal then; an index of
// -100 or less (the codes reach -128) takes one column more.
std::string index_descriptor(float v) {
  // Tries F6.2, then F6.1, by writing the value and looking at the first column. -9.50 leaves a
  // blank there and keeps F6.2; -10.25 fills all six columns, so it falls to F6.1; -100.50 fills
  // F6.1 as well and gets the wider field.
  for (int d = 2; d > 0; --d) {
    const std::string f = "f6." + std::to_string(d);
    const std::string t = ff::write("(" + f + ")", {v});
    if (!t.empty() && t[0] == ' ') return f;
  }
  return "1x,f7.2";
}

// Gives a string of exactly n characters: a longer one is cut, a shorter one is filled with
// blanks.
std::string padded(const std::string& s, std::size_t n) {
  std::string t = s.substr(0, std::min(s.size(), n));
  t.resize(n, ' ');
  return t;
}

// Standard deviation and name of item j of phase iph in pattern ipat.
float item_sigma(int iph, int j, int ipat) {
  // LPAR links the item to a refined parameter by number. An item without one, or with a number
  // beyond SVALX, has deviation 0, so it adds nothing to the variances of the direction files.
  const int np = tp::LPAR(iph, j, ipat);
  if (np < 1 || !tp::SVALX.allocated() || np > tp::SVALX.ubound(1)) return 0.0f;
  return tp::SVALX(np);
}

// Same lookup as in item_sigma. The result has 20 characters in either case, blank when the item
// has no parameter name.
std::string item_name(int iph, int j, int ipat) {
  const int np = tp::LPAR(iph, j, ipat);
  if (np < 1 || !tp::NAMPAR.allocated() || np > tp::NAMPAR.ubound(1)) return std::string(20, ' ');
  return padded(tp::NAMPAR(np), 20);
}

}  // namespace

// ---------------------------------------------------------------- microstructure analysis file

void open_micro_file(int iph, int ipat) {
  // The flag is cleared first so that an error left by an earlier open is not taken for a failure
  // of this one. The test below also asks whether the unit is connected, which catches an open
  // that failed without setting the flag.
  tessival_inout::file_error = false;
  tessival_inout::openfile(24, ipat, iph);
  if (tessival_inout::file_error || !un::is_connected(micro_unit))
    tessival_inout::stop_cond(tessival_inout::file_error_mess.empty()
                                  ? " Error opening the microstructure file of phase " + std::to_string(iph)
                                  : tessival_inout::file_error_mess,
                              1);
}

// The kind of pattern decides the header: the full legend for IXUNIT 0, a single notice for 1
// (T.O.F.) and nothing for other values.
void micro_comment(int iph, int ipat) {
  if (!un::is_connected(micro_unit)) return;
  const int uni = tp::IXUNIT(ipat);
  if (uni == 1) {
    put("!   Microstructural analysis not available at present for T.O.F.");
    return;
  }
  if (uni != 0) return;
  put("!  MICRO-STRUCTURAL ANALYSIS FROM TESSIVAL (still under development!)");
  put("!  ==================================================================");
  put(ff::write("(a,i3,a,i3,a,a)", {"!  Pattern No:", ipat, " Phase No: ", iph, " ",
                                    ff::out_item::text(crystlib::cut_letters(tp::PHSNM(iph), 30), 30)}));
  put("!  Code of PCR-file: " + padded(tessival_inout::FILENAM, 512));
  put("!  Date and Time   : " + padded(tessival_util::DAT_TIM, 70));
  static const char* const lines[] = {
      "!  Micro-structural analysis based in the parameters used in the input control file PCR",
      "!  The values are given for each individual reflection in order to take into account"
      " eventual anisotropic broadening",
      "!  In some cases the comment \"<- Resolution limited\" appears, this means that the "
      "reflection is not broadened",
      "!  In such a case the items are: s, HGo, HGi, HLo, HLi, HG^2, HL, h, k, l, ivk",
      "!  If negative values for HG^2 or HL are calculated, the resolution may be wrong",
      "!   ",
      "!  A summary of Micro-structural model is given at the end of the file.",
      "!  FWHM (HG, HL, ...) are given in the same unit as that of the scattering variable",
      "!  Integral breadths (Beta) are given in reciprocal lattice units (1/angstroms) x 1000",
      "!  Apparent sizes are given in the same units as lambda (angstroms) (Scherrer Formula)",
      "!  Strains are given in %% (x 10000) (Strain= e = 1/2 * beta * d)",
      "!  The strain here correspond to 1/4 of the apparent strain defined by Stokes and Wilson",
      "!  It is the so-called Maximum (upper limit) strain, related by a constant factor to the ",
      "!  root-mean-square-strain (RMSS). In case of Gaussian distribution; e(RMS)=SQRT(2/pi) e ",
      "!",
      "!  An apparent size equal to 99999 means no size broadening",
      "!  The following items are output:",
      "!     s=1/d : reciprocal distance,   HGo, HGi: observed and instrumental Gaussian FWHM    ",
      "!                                    HLo, HLi: observed and instrumental Lorentzian FWHM    ",
      "!     betaG, betaL, beta: Gaussian, Lorentzian and total Sample Integral Breadth   ",
      "!      ",
      "!     \"beta\" is calculated using the De Keijser formula (J.Appl.Cryst. 1982, 15, 308-31)  ",
      "!     For internal calculations we use beta_TCH  (see below)  ",
      "!      ",
      "!     betaVo, HpVo,  eta: Integral Breadth, FWHM and eta values of the total observed"
      " pseudo-Voigt profile ",
      "!      ",
      "!     The apparent sizes/strains are calculated for each reflection using the formula:  ",
      "!      ",
      "!      App-size (Angstroms) =  1/(Beta-size)",
      "!      Max-strain (%%) =  1/2 (Beta-strain) * d(hkl) = 1/4 eta(app-strain Stokes-Wilson)",
      "!      ",
      "!      (Beta-size) is obtained from the size parameters contributing to the FWHM:",
      "!              FWHM^2 (G-size) = Hgz^2 = IG/cos^2(theta)",
      "!              FWHM   (L-size) = Hlz   = ( Y + F(Sz))/cos(theta) ",
      "!     (Beta-strain) is obtained from the strain parameters contributing to the FWHM: ",
      "!              FWHM^2 (G-strain) = Hgs^2 =   = (U+[(1-z)DST]^2) tan^2(theta) ",
      "!              FWHM   (L-strain) = Hls   = (X+ z DST) tan(theta) ",
      "!      ",
      "!       In both cases (H,eta) are calculated from TCH formula and then Beta-pV is calculated",
      "!                beta-pV= 0.5*H/( eta/pi+(1.0-eta)/sqrt(pi/Ln2))",
      "!      ",
      "!      The standard deviations appearing in the global average apparent size and strain is",
      "!      calculated using the different reciprocal lattice directions. ",
      "!      It is a measure of the degree of anisotropy, not of the estimated error!",
      "!      ",
      "!    s=1/d     HGo       HGi       HLo       HLi       betaG     betaL      beta    betaVo"
      "  App-size Max-strain    h     k     l     twtet    HpVo     eta     Icalc     Iobs   Beta_TCH",
  };
  // The last entry of the table is the column heading of the lines written by micro_structure. Its
  // order must follow the item lists there, and a changed column width in those formats has to be
  // repeated in it.
  for (const char* l : lines) put(l);
}

// Two calculations share a line. The observed widths less the instrumental ones give betaG, betaL,
// beta and Beta_TCH; the refined size and strain parameters, through sizef and strain, give the
// apparent size and the maximum strain. Only the second pair enters the sums for micro_summary.
void micro_structure(int ipat, int iref, float Icalc, float Iobs, double& sum_size, double& sum_strain,
                     double& sum_size2, double& sum_strain2, int& no_size, int& no_strain) {
  no_size = no_strain = 0;
  // Only phases whose file is open get lines.
  if (!un::is_connected(micro_unit)) return;
  const auto c = reflections_mod::irefs_unpack(tp::IREFS(iref, ipat));
  const int iph = c.iph, ivk = tp::IHKL(iref, ipat);
  const int uni = tp::IXUNIT(ipat);
  const float twtet = tp::REFS(iref, 2, ipat), HpVo = tp::REFS(iref, 1, ipat), eta = tp::GAM(iref, ipat);
  const float d = tp::REFS(iref, 4, ipat);
  const mat3f G = packed_metric(iph, ipat);
  float betaVo = beta_pv(HpVo, eta);
  float HGo = tp::HALFG(iref, ipat), HLo = tp::HALFL(iref, ipat), HGi = 0.0f, HLi = 0.0f;
  // The instrumental widths are brought to FWHM. For constant wavelength GGI holds a squared
  // width, hence the root, while CCI is used as it is. For T.O.F. the Gaussian terms are
  // variances, so the root is multiplied by 2.35482, the ratio of FWHM to standard deviation of a
  // Gaussian; HGo needs the same step. For other kinds both widths stay 0.
  if (uni == 0) {
    HGi = std::sqrt(std::fabs(tp::GGI(iref, ipat)));
    HLi = tp::CCI(iref, ipat);
  } else if (uni == 1) {
    HGo = 2.35482f * std::sqrt(std::fabs(HGo));
    const float d2 = d * d;
    HGi = 2.35482f * std::sqrt(std::fabs(tp::sig2_i(ipat) * d2 * d2 + tp::sig1_i(ipat) * d2 + tp::sig0_i(ipat)));
    HLi = tp::gamma2_i(ipat) * d2 + tp::gamma1_i(ipat) * d + tp::gamma0_i(ipat);
  }
  // A spacing of zero gives s = 0 instead of a division by zero.
  const float s = d > 0.0f ? 1.0f / d : 0.0f, s2 = s * s;
  // Gaussian widths subtract as squares and Lorentzian widths linearly. With HGo = 0.10 and HGi =
  // 0.06, HG2 is 0.0064, a sample width of 0.08; with HLo = 0.05 and HLi = 0.02, HL is 0.03.
  const float HG2 = HGo * HGo - HGi * HGi, HL = HLo - HLi;
  float Hs, es;
  // HG2 may still be negative here, as its sign is tested further down; fabs keeps the root
  // defined until then.
  pv::tch(std::sqrt(std::fabs(HG2)), HL, Hs, es);
  float beta_tch = beta_pv(Hs, es);
  // Indices of the line: with the propagation vector for a satellite.
  vec3f hkl{static_cast<float>(c.h), static_cast<float>(c.k), static_cast<float>(c.l)};
  const bool satellite = tp::NVK(iph) != 0 && ivk != 0;
  if (satellite)
    for (int j = 1; j <= 3; ++j) hkl(j) += tp::PVK(iph, ivk, j);
  // An observed width below the instrumental one leaves no sample broadening to analyse. The line
  // then carries the raw widths and differences, both flags are raised and the sums stay
  // untouched. The test stands before the one on the kind of pattern, so such lines can appear for
  // every kind.
  if (HG2 < 0.0f || HL < 0.0f) {
    no_size = no_strain = 1;
    ff::write_unit(micro_unit, "(7f8.4,4i6,a)",
                   {s, HGo, HGi, HLo, HLi, HG2, HL, c.h, c.k, c.l, ivk, " <- Resolution limited"});
    return;
  }
  // Energy-dispersive patterns get no line: their widths are not in angles.
  if (uni != 0) return;
  // Both routines get the indices with the propagation vector added, so a satellite is evaluated
  // at its own position. DST2 is a squared width and FSz a linear one, which is why only DST2 goes
  // under a root below.
  float DST2 = 0.0f, FSz = 0.0f;
  strain(ipat, iref, hkl(1), hkl(2), hkl(3), iph, DST2, s2, G);
  sizef(ipat, iref, 1, hkl(1), hkl(2), hkl(3), iph, FSz, s2, G);
  const float theta = 0.5f * twtet * deg;
  const float tt = std::tan(theta), ct = std::cos(theta);
  // These item numbers must agree with those in gen_strainf and gen_sizef, which evaluate the same
  // model along directions.
  const float z = tp::PAR(iph, 33, ipat), X = tp::PAR(iph, 15, ipat), U = tp::PAR(iph, 3, ipat),
              Y = tp::PAR(iph, 16, ipat), IG = tp::PAR(iph, 34, ipat);
  // Strain widths grow with tan(theta), size widths with 1/cos(theta). The mixing z shares the
  // anisotropic strain between the Lorentzian part (z) and the Gaussian part (1 - z). With DST2 =
  // 0.04, z = 0.5, X = 0.1 and U = 0, Hls is 0.2 tan(theta) and Hgs is 0.1 tan(theta).
  const float Hls = (z * std::sqrt(std::fabs(DST2)) + X) * tt;
  const float Hgs = tt * std::sqrt(std::fabs((1.0f - z) * (1.0f - z) * DST2 + U));
  const float Hlz = (FSz + Y) / ct, Hgz = std::sqrt(std::fabs(IG)) / ct;
  float H_st = 0.0f, e_st = 0.0f, H_sz = 0.0f, e_sz = 0.0f;
  // Without any width tch is not called. H and eta stay 0, the breadth becomes 0, and the
  // thresholds below report no strain or no size.
  if (std::fabs(Hgs) + std::fabs(Hls) >= 1.0e-6f) pv::tch(Hgs, Hls, H_st, e_st);
  if (std::fabs(Hgz) + std::fabs(Hlz) >= 1.0e-6f) pv::tch(Hgz, Hlz, H_sz, e_sz);
  // Since 1/d = 2 sin(theta)/lambda, a small step in 2theta (radians) times cos(theta)/lambda is
  // the step in 1/d. F times deg therefore turns a breadth in degrees of 2theta into 1/angstrom.
  const float F = ct / tp::LAMDA(1, ipat);
  // The factor 0.5 * 0.0371569 equals deg times beta_pv of a unit width at eta = 0, and 0.5 *
  // 0.0548311 below is the same at eta = 1. Conversion to radians is thus already included, so
  // betaG and betaL take F alone, whereas betaVo also needs deg.
  const float gO = 0.5f * 0.0371569f * HGo, gI = 0.5f * 0.0371569f * HGi;
  float betaG = F * std::sqrt(std::fabs(gO * gO - gI * gI));
  float betaL = F * 0.5f * 0.0548311f * (HLo - HLi);
  betaVo = F * deg * betaVo;
  float beta;
  // Joins the Gaussian and Lorentzian breadths into a total. For betaL = 0, kk is 0, the divisor
  // is 1 and beta equals betaG. A Gaussian breadth near zero would make kk overflow, so the
  // profile then counts as purely Lorentzian.
  if (betaG > 1.0e-8f) {
    const float sp = std::sqrt(3.14159265f);
    const float kk = std::fabs(betaL / (betaG * sp));
    beta = betaG / (0.5f * std::sqrt(3.14159265f * kk * kk + 4.0f) - 0.5f * kk * sp - 0.234f * kk * std::exp(-2.176f * kk));
  } else {
    beta = betaL;
  }
  const float b_strain = F * deg * beta_pv(H_st, e_st), b_size = F * deg * beta_pv(H_sz, e_sz);
  beta_tch = F * deg * beta_tch;
  float app_size, max_strain;
  // A breadth under 1.0e-5, a size above 100000 angstroms, counts as no size broadening. The
  // marker 99999 is printed but kept out of the sums, where it would swamp the mean. A breadth of
  // 0.002 gives 500 angstroms.
  if (b_size < 1.0e-5f) {
    no_size = 1;
    app_size = 99999.0f;
  } else {
    app_size = 1.0f / b_size;
    sum_size += app_size;
    // The cast makes the product itself double; otherwise the square would be rounded to single
    // precision before being added.
    sum_size2 += static_cast<double>(app_size) * app_size;
  }
  if (b_strain < 1.0e-5f) {
    no_strain = 1;
    max_strain = 0.0f;
  } else {
    // Half the breadth times d, scaled by 10000: a breadth of 0.002 at d = 2 gives 20.
    max_strain = 0.5f * b_strain * d * 10000.0f;
    sum_strain += max_strain;
    sum_strain2 += static_cast<double>(max_strain) * max_strain;
  }
  const float k1000 = 1000.0f;
  if (satellite) {
    std::string hkl_fmt = "3f6.2";
    // F6.2 leaves a blank before values down to -9.99, but -9.995 may already round to -10.00 and
    // fill the field. From 9.99 on, each index therefore gets a descriptor of its own.
    if (std::fabs(hkl(1)) >= 9.99f || std::fabs(hkl(2)) >= 9.99f || std::fabs(hkl(3)) >= 9.99f)
      hkl_fmt = index_descriptor(hkl(1)) + "," + index_descriptor(hkl(2)) + "," + index_descriptor(hkl(3));
    ff::write_unit(micro_unit, "(9f10.4,f10.2,f10.4," + hkl_fmt + ",2x,3f8.4,2f10.2,f10.4)",
                   {s, HGo, HGi, HLo, HLi, betaG * k1000, betaL * k1000, beta * k1000, betaVo * k1000, app_size,
                    max_strain, hkl(1), hkl(2), hkl(3), twtet, HpVo, eta, Icalc, Iobs, beta_tch * k1000});
  } else {
    ff::write_unit(micro_unit, "(9f10.4,f10.2,f10.4,3i6,2x,3f8.4,2f10.2,f10.4)",
                   {s, HGo, HGi, HLo, HLi, betaG * k1000, betaL * k1000, beta * k1000, betaVo * k1000, app_size,
                    max_strain, c.h, c.k, c.l, twtet, HpVo, eta, Icalc, Iobs, beta_tch * k1000});
  }
}

// The counts must cover just the reflections that added to the sums, those with no_size or
// no_strain at 0. Size and strain are judged separately, and a count of zero writes the possible
// reasons instead of dividing by zero.
void micro_summary(double sum_size, double sum_strain, double sum_size2, double sum_strain2, int n_size,
                   int n_strain) {
  if (!un::is_connected(micro_unit)) return;
  if (n_size > 0) {
    const double mean = sum_size / n_size;
    // Root of the mean square less the squared mean. Sizes of 100 and 200 give a mean of 150 and
    // sqrt(25000 - 22500) = 50. With nearly equal values rounding can push the difference slightly
    // below zero, hence fabs.
    const double spread = std::sqrt(std::fabs(sum_size2 / n_size - mean * mean));
    ff::write_unit(micro_unit, "(/,a,f9.2,a,f9.2,a)",
                   {"  Average apparent size   and standard deviation (anisotropy): ", mean, " (", spread, ")"});
  } else {
    put("");
    put("  Average apparent size cannot be calculated (no size broadening)! ");
    put("  Possible reasons: (1) The broadening of reflections is resolution limited");
    put("                    (2) No size parameter has been refined");
    put("                    (3) The resolution function is not properly given");
  }
  if (n_strain > 0) {
    const double mean = sum_strain / n_strain;
    const double spread = std::sqrt(std::fabs(sum_strain2 / n_strain - mean * mean));
    ff::write_unit(micro_unit, "(a,f9.4,a,f9.4,a)",
                   {"  Average maximum strain and standard deviation (anisotropy): ", mean, " (", spread, ")"});
  } else {
    put("");
    put("  Average apparent strain cannot be calculated! ");
    put("  Possible reasons: (1) The broadening of reflections is resolution limited");
    put("                    (2) No strain parameter has been refined");
    put("                    (3) The resolution function is not properly given");
  }
}

// ---------------------------------------------------------------- direction files

namespace {

// Writes the lines of a direction file through a temporary name; a failure
// stops the run.
void write_direction_file(const std::string& file, const std::vector<std::string>& lines) {
  std::string msg;
  if (un::write_file_replacing(file, lines, &msg) != 0)
    tessival_inout::stop_cond(" Error writing the file " + file + (msg.empty() ? "" : ": " + msg), 1);
}

// The phase number takes one digit up to 9 and two from 10 on, so that the name contains no blank.
std::string base_name(int iph, const char* kind) {
  return ff::write(iph < 10 ? "(a,a,i1)" : "(a,a,i2)", {tessival_inout::FILENAM, kind, iph});
}

void cell_lines(std::vector<std::string>& out, int iph, int ipat) {
  out.push_back("  ");
  out.push_back(" => Unit cell parameters: ");
  out.push_back(ff::write("(6f10.4)", {tp::SAVEC(iph, 1, ipat), tp::SAVEC(iph, 2, ipat), tp::SAVEC(iph, 3, ipat),
                                       tp::SAVEC(iph, 4, ipat), tp::SAVEC(iph, 5, ipat), tp::SAVEC(iph, 6, ipat)}));
}

void value_line(std::vector<std::string>& out, const char* label, int iph, int j, int ipat) {
  out.push_back(ff::write("(a,f10.6,a,f10.6)", {label, tp::PAR(iph, j, ipat), "   +/-", item_sigma(iph, j, ipat)}));
}

// Coefficients are consecutive items from first on, but are labelled from 1: with first = 18, P(3)
// is item 20.
void coefficient_lines(std::vector<std::string>& out, int iph, int first, int count, int ipat) {
  for (int j = 1; j <= count; ++j) {
    const int it = first + j - 1;
    out.push_back(ff::write("(a,i2,a,f12.6,a,f12.6,a,a)", {"             P(", j, ")  : ", tp::PAR(iph, it, ipat),
                                                            "   +/-", item_sigma(iph, it, ipat), "    ",
                                                            item_name(iph, it, ipat)}));
  }
}

// The direction u and its reciprocal components (h, k, l) = M u.
struct direction {
  // u has unit length, so h has 1/d^2 = 1; the callers of strain and sizef rely on this.
  vec3f u, h;
};

// theta is measured from the third axis and phi from the first: (90, 0) gives u = (1, 0, 0), and
// theta = 0 gives (0, 0, 1) whatever phi is.
direction direction_at(const mat3f& M, int it, int ip) {
  const float th = static_cast<float>(it) * deg, ph = static_cast<float>(ip) * deg;
  direction r;
  r.u = vec3f{std::cos(ph) * std::sin(th), std::sin(ph) * std::sin(th), std::cos(th)};
  for (int i = 1; i <= 3; ++i) r.h(i) = M(i, 1) * r.u(1) + M(i, 2) * r.u(2) + M(i, 3) * r.u(3);
  return r;
}

// Matrix product of GD and Orth_Cr_cel. It depends only on the phase, so direction_file forms it
// once, before the loop over the directions.
mat3f direction_matrix(int iph) {
  const auto& cell = tp::cellp(iph);
  mat3f M{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      for (int m = 1; m <= 3; ++m) M(i, j) += cell.GD(i, m) * cell.Orth_Cr_cel(m, j);
  return M;
}

// H, eta and their variances from the Gaussian and Lorentzian widths.
void tch_with_variance(float HG, float HL, float sHG, float sHL, float& H, float& eta, float& vH, float& veta) {
  // The results are cleared first, so widths of zero return zeros without a call of tch or dtch.
  H = eta = vH = veta = 0.0f;
  if (std::fabs(HG) + std::fabs(HL) < 1.0e-6f) return;
  pv::tch(HG, HL, H, eta);
  float dhg, dhl, deg_, del;
  pv::dtch(HG, HL, H, dhg, dhl, deg_, del);
  // Propagates the two width deviations through the derivatives from dtch, treating HG and HL as
  // uncorrelated.
  vH = (sHG * dhg) * (sHG * dhg) + (sHL * dhl) * (sHL * dhl);
  veta = (sHG * deg_) * (sHG * deg_) + (sHL * del) * (sHL * del);
}

// Writes the map lines and the file, normalises the map and hands it on.
template <class Value>
void direction_file(int iph, int ipat, const char* kind, const char* ext, const char* label,
                    std::vector<std::string>& out, Value value) {
  // Shared by both direction files: the caller supplies the heading lines in out and a function
  // value that turns (h, G) into the quantity v and its deviation sig. The grid has one-degree
  // steps, 91 * 361 = 32851 lines, with phi = 360 repeating phi = 0 to close the map.
  const mat3f M = direction_matrix(iph);
  const mat3f G = packed_metric(iph, ipat);
  float largest = 0.0f;
  out.reserve(out.size() + 91 * 361);
  for (int it = 0; it <= 90; ++it) {
    for (int ip = 0; ip <= 360; ++ip) {
      const direction r = direction_at(M, it, ip);
      float v = 0.0f, sig = 0.0f;
      value(r.h, G, v, sig);
      out.push_back(ff::write("(2f8.2,2f10.4,3f8.3,6x,3f9.5)", {static_cast<float>(it), static_cast<float>(ip), v, sig,
                                                                r.h(1), r.h(2), r.h(3), r.u(1), r.u(2), r.u(3)}));
      // direction_map is shared by all direction files. Every point is overwritten in each call,
      // so nothing remains from the previous map, and the previous map is lost.
      direction_map(it, ip) = v;
      if (v > largest) largest = v;
    }
  }
  const std::string base = base_name(iph, kind);
  write_direction_file(base + ext, out);
  // Scaling comes after the lines were formatted, so the file keeps absolute values while the
  // picture gets a map with maximum 1. A map without positive values stays as it is, which avoids
  // a division by zero.
  if (largest > 0.0f) {
    const float f = 1.0f / largest;
    for (int it = 0; it <= 90; ++it)
      for (int ip = 0; ip <= 360; ++ip) direction_map(it, ip) *= f;
  }
  crea_filebin(iph, direction_map, padded(base, 256), label);
}

}  // namespace

// Evaluates the strain model of micro_structure along each direction. The anisotropic coefficients
// are items 18 to 32, and their deviations are fetched once, before the loop over the grid.
void gen_strainf(int iph, int ipat) {
  std::vector<std::string> out;
  out.push_back("  FILE containing strain along any direction in space");
  out.push_back("  " + std::string(51, '-'));
  cell_lines(out, iph, ipat);
  out.push_back(" => Strain parameters:  ");
  value_line(out, "        Isotropic   Gaussian strain: ", iph, 3, ipat);
  value_line(out, "        Isotropic Lorentzian strain: ", iph, 15, ipat);
  value_line(out, "    Anisotropic mixing parameter Xi: ", iph, 33, ipat);
  out.push_back("    Anisotropic strain parameters  : ");
  coefficient_lines(out, iph, 18, 15, ipat);
  out.push_back("");
  out.push_back("  Theta     Phi    Strain      Sigma     h       k       l            Hc       Kc       Lc");
  out.push_back(" " + std::string(92, '-'));
  const float z = tp::PAR(iph, 33, ipat), X = tp::PAR(iph, 15, ipat), U = tp::PAR(iph, 3, ipat);
  const float sz = item_sigma(iph, 33, ipat), sX = item_sigma(iph, 15, ipat), sU = item_sigma(iph, 3, ipat);
  float sj[15];
  for (int j = 0; j < 15; ++j) sj[j] = item_sigma(iph, 18 + j, ipat);
  direction_file(iph, ipat, "_strain_", ".str", "strain", out, [&](const vec3f& h, const mat3f& G, float& v, float& sig) {
    float DST2 = 0.0f, Der[n_strain_der];
    // s2 is 1 because h belongs to a unit vector. There is no particular reflection here, so
    // number 1 is passed. Der needs room for 15 entries.
    strain(ipat, 1, h(1), h(2), h(3), iph, DST2, 1.0f, G, Der);
    float var2 = 0.0f;
    for (int j = 0; j < 15; ++j) var2 += (sj[j] * Der[j]) * (sj[j] * Der[j]);
    // var2 is the variance of DST2; the variance of its root is var2 / (4 DST2). It is set to 0
    // when DST2 is not positive, where the quotient has no use.
    const float varD = DST2 > 0.0f ? 0.25f * var2 / DST2 : 0.0f;
    // The widths are those of micro_structure without tan(theta), which cancels in the final
    // strain.
    const float Hls = z * std::sqrt(std::fabs(DST2)) + X;
    const float sHL = std::sqrt(sz * sz * DST2 + sX * sX + z * z * varD);
    const float w = 1.0f - z;
    const float Hgs = std::sqrt(std::fabs(w * w * DST2 + U));
    const float sHG = Hgs > 0.0f ? 0.5f * std::sqrt(sU * sU + w * w * (4.0f * DST2 * DST2 * sz * sz + w * w * varD)) / Hgs
                                 : 0.0f;
    float H, eta, vH, veta;
    tch_with_variance(Hgs, Hls, sHG, sHL, H, eta, vH, veta);
    const float den = (1.0f - eta) * 0.4697186f + 0.3183099f * eta;
    // With d = lambda/(2 sin(theta)), the factors cos(theta)/lambda, tan(theta) and d multiply to
    // 1/2, so the strain does not depend on the angle. What remains of 0.5 * beta * d * 10000 is
    // 10000 * deg / 8 = 21.816616. H = 0.1 with eta = 0 gives about 4.64.
    v = 21.816616f * H / den;
    // Derivatives of v with respect to H and eta. 0.1514087 is 0.4697186 - 0.3183099, the rate at
    // which den falls as eta grows.
    const float a = 21.816616f / den, b = 21.816616f * H * 0.1514087f / (den * den);
    sig = std::sqrt(vH * a * a + veta * b * b);
  });
}

// Counterpart of gen_strainf for sizes: the anisotropic coefficients are items 51 to 59 and add to
// the Lorentzian width only, while the Gaussian width is the same in all directions.
void gen_sizef(int iph, int ipat) {
  std::vector<std::string> out;
  out.push_back("  FILE containing size/correlation length (Angstroms) along any direction in space");
  out.push_back("  " + std::string(80, '-'));
  cell_lines(out, iph, ipat);
  out.push_back(" => Size parameters:  ");
  value_line(out, "        Isotropic   Gaussian size parameter: ", iph, 34, ipat);
  value_line(out, "        Isotropic Lorentzian size parameter: ", iph, 16, ipat);
  out.push_back("    Anisotropic size parameters  : ");
  coefficient_lines(out, iph, 51, 9, ipat);
  out.push_back("");
  out.push_back("  Theta     Phi    Size       Sigma      h       k       l             Hc       Kc       Lc");
  out.push_back(" " + std::string(92, '-'));
  const float IG = tp::PAR(iph, 34, ipat), Y = tp::PAR(iph, 16, ipat);
  const float sIG = item_sigma(iph, 34, ipat), sY = item_sigma(iph, 16, ipat);
  float sj[9];
  for (int j = 0; j < 9; ++j) sj[j] = item_sigma(iph, 51 + j, ipat);
  // Half of deg over the first wavelength. The 1/cos(theta) of the size widths cancels the
  // cos(theta) of the conversion to 1/angstrom, so no angle is needed.
  const float f = 0.008726646f / tp::LAMDA(1, ipat);
  direction_file(iph, ipat, "_size_", ".siz", "size", out, [&](const vec3f& h, const mat3f& G, float& v, float& sig) {
    float Size = 0.0f, Der[n_size_der];
    sizef(ipat, 1, 1, h(1), h(2), h(3), iph, Size, 1.0f, G, Der);
    const float Hlz = Size + Y;
    float var = sY * sY;
    for (int j = 0; j < 9; ++j) var += (sj[j] * Der[j]) * (sj[j] * Der[j]);
    const float sHL = std::sqrt(var);
    const float Hgz = std::sqrt(std::fabs(IG));
    // Deviation of a square root, sIG / (2 Hgz), set to 0 when the root is practically zero.
    const float sHG = Hgz > 1.0e-9f ? 0.5f * sIG / Hgz : 0.0f;
    float H, eta, vH, veta;
    tch_with_variance(Hgz, Hlz, sHG, sHL, H, eta, vH, veta);
    const float den = (1.0f - eta) * 0.4697186f + 0.3183099f * eta;
    const float beta = f * H / den;
    // Same threshold and marker as in micro_structure. With a wavelength of 1.54, H = 0.1 and eta
    // = 1, beta is 0.00178 and the size about 562 angstroms. Below the threshold the inverse and
    // its derivatives could overflow.
    if (beta >= 1.0e-5f) {
      v = 1.0f / beta;
      // Sizes of the derivatives of v = den / (f H) with respect to H and eta; their signs drop
      // out on squaring.
      const float a = den / (f * H * H), b = 0.1514087f / (f * H);
      sig = std::sqrt(vH * a * a + veta * b * b);
    } else {
      v = 99999.0f;
      sig = 0.0f;
    }
  });
}

// Has the signature of crea_filebin_routine, so the crea_filebin hook can point to it; a call then
// stops the run with a message naming the map and the phase.
void crea_filebin_missing(int iph, const crystlib::farray<float, 2>&, const std::string&, const std::string& label) {
  tessival_inout::stop_cond(" The binary picture of the " + label + " map of phase " + std::to_string(iph) +
                                " (crea_filebin) is not part of the engine yet",
                            1);
}

}  // namespace engine::micro_structure_mod
