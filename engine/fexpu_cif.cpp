// The CIF files of the end of the run: the powder-profile blocks (one per
// pattern) and the structure-report template (a global block, then one block
// per phase with its refined structure).
#include "engine/fexpu_cif.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_string_util_numbers.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/fexpu.h"
#include "engine/fmicro.h"
#include "engine/freflect_code.h"
#include "engine/frfact.h"
#include "engine/fstrfac.h"
#include "engine/fout_files.h"
#include "engine/fwrite_out.h"
#include "engine/peak_shapes.h"
#include "crystlib/otl_chem_scatt.h"
#include "crystlib/otl_Profile_TOF.h"

namespace engine::tessival_to_cif {

namespace tp = tessival_params;
namespace io = tessival_inout;
namespace ff = crystlib::fortran_format;
using crystlib::pad;
using crystlib::rtrim;

namespace {

// Records of the profile files written since the last template.
std::map<std::string, std::vector<std::string>> profile_files;

// Lines of a CIF file under construction.
struct cif_lines {
  std::vector<std::string> r;
  void line(std::string_view s) { r.emplace_back(s); }
  void blank() { r.emplace_back(" "); }
  // A data name and its value starting in column col; a name that reaches
  // the column is followed by one blank.
  void item(std::string_view name, std::string_view value, size_t col) {
    std::string s(name);
    s = s.size() + 1 < col ? pad(s, col - 1) : s + " ";
    r.push_back(s + std::string(value));
  }
  // A text starting in column col.
  void at(std::string_view text, size_t col) { r.push_back(std::string(col - 1, ' ') + std::string(text)); }
  // The three lines of a text field holding "?".
  void text_field(std::string_view name) {
    line(name);
    line("; ?");
    line(";");
  }
  // A data name padded to width and a value written by fmt.
  void value(std::string_view name, size_t width, std::string_view fmt, ff::out_item v) {
    r.push_back(pad(name, width) + ff::write(fmt, {v}));
  }
  // Like value, with the written text left-adjusted and stripped.
  void value_left(std::string_view name, size_t width, std::string_view fmt, ff::out_item v) {
    r.push_back(pad(name, width) + crystlib::trim(ff::write(fmt, {v})));
  }
};

const std::string separator77 = "#" + std::string(77, '=');

void character_set_lines(cif_lines& c) {
  c.line("# The following lines are used to test the character set of files sent by");
  c.line("# network email or other means. They are not part of the CIF data set.");
  c.line("# abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  c.line("# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./");
}

// The agreement factors of pattern n: not corrected, corrected for the
// background, the two chi-squares.
void agreement_lines(cif_lines& c, int n) {
  const auto& f = rfactors_mod::rfac(n);
  c.line("#  The following profile R-factors are NOT CORRECTED for background");
  c.line("#  The sum is extended to all non-excluded points.");
  c.line("#  These are the current CIF standard");
  c.blank();
  c.value("_pd_proc_ls_prof_R_factor", 35, "(f12.4)", tp::R_patt(n));
  c.value("_pd_proc_ls_prof_wR_factor", 35, "(f12.4)", tp::R_wpatt(n));
  c.value("_pd_proc_ls_prof_wR_expected", 35, "(f12.4)", tp::R_expected(n));
  c.blank();
  c.line("#  The following profile R-factors are CORRECTED for background");
  c.line("#  The sum is extended to all non-excluded points.");
  c.line("#  These items are not in the current CIF standard, but are defined above");
  c.blank();
  c.value("_pd_proc_ls_prof_cR_factor", 36, "(f12.4)", tp::cR_patt(n));
  c.value("_pd_proc_ls_prof_cwR_factor", 36, "(f12.4)", tp::cR_wpatt(n));
  c.value("_pd_proc_ls_prof_cwR_expected", 36, "(f12.4)", f.all.cRexp);
  c.blank();
  c.line("#  The following items are not in the CIF standard, but are defined above");
  c.blank();
  c.value("_pd_proc_ls_prof_chi2", 32, "(f12.4)", tp::CHI2(n));
  c.value("_pd_proc_ls_prof_echi2", 32, "(f12.4)", f.bragg.Chi2);
}

// The head of the specimen-size lines of both files.
void specimen_size_lines(cif_lines& c) {
  c.line("# The next three fields give the specimen dimensions in mm.  The equatorial");
  c.line("# plane contains the incident and diffracted beam.");
  c.blank();
  c.item("_pd_spec_size_axial", "?       # perpendicular to", 35);
  c.at("# equatorial plane", 43);
}

// Where the pattern was measured and how the instrument was calibrated.
void equipment_lines(cif_lines& c) {
  c.line("# The following item is used to identify the equipment used to record");
  c.line("# the powder pattern when the diffractogram was measured at a laboratory");
  c.line("# other than the authors' home institution, e.g. when neutron or synchrotron");
  c.line("# radiation is used.");
  c.blank();
  c.text_field("_pd_instr_location");
  c.item("_pd_calibration_special_details", "# description of the method used", 43);
  c.at("# to calibrate the instrument", 43);
  c.line("; ?");
  c.line(";");
}

// The d-spacing of a time of flight t0 counted from the pattern's zero
// shifts: the root of Dtt1 d + Dtt2 d^2 = t0 (the form without cancellation),
// t0 / Dtt1 when the quadratic term is absent.
float tof_d_spacing(float t0, int n) {
  const float dtt1 = tp::DTT1(n), dtt2 = tp::DTT2(n);
  if (dtt2 == 0.0f) return t0 / dtt1;
  const double disc = double(dtt1) * dtt1 + 4.0 * double(dtt2) * t0;
  if (!(disc >= 0.0)) return t0 / dtt1;
  return static_cast<float>(2.0 * t0 / (dtt1 + std::copysign(std::sqrt(disc), double(dtt1))));
}

// The d-spacing of a time of flight t under the epithermal-thermal crossover
// calibration that places the reflections of pattern n:
//   t = m (Zero + Dtt1 d) + (1 - m) (Zerot + Dtt1t d - Dtt2t / d),
//   m = erfc(Wcross (Xcross - 1/d)) / 2.
// The root lies between the roots of the two branches alone (both rise with
// d) and is found there by bisection; where they do not bracket a change of
// sign (calibrations that do not rise with d) the epithermal line is kept.
float crossover_d_spacing(float t, int n) {
  const double zero = tp::GLB(1, n), dtt1 = tp::DTT1(n);
  const double zerot = tp::GLB(4, n), dtt1t = tp::DTT1t(n), dtt2t = tp::DTT2t(n);
  const double xc = double(tp::xcross_i(n)) + tp::GLB(7, n), wc = double(tp::wcross_i(n)) + tp::GLB(8, n);
  const double epi = (t - zero) / dtt1;
  const double tt = t - zerot, disc = tt * tt + 4.0 * dtt1t * dtt2t;
  if (!(dtt1 > 0.0 && dtt1t > 0.0 && disc >= 0.0)) return static_cast<float>(epi);
  const double thermal = (tt + std::sqrt(disc)) / (2.0 * dtt1t);
  auto excess = [&](double d) {
    const double m = 0.5 * crystlib::tof_profiles::derfcc(wc * (xc - 1.0 / d));
    return m * (zero + dtt1 * d) + (1.0 - m) * (zerot + dtt1t * d - dtt2t / d) - t;
  };
  // Widened a little: far from the crossover the root is one of the two
  // ends up to rounding.
  double lo = std::min(epi, thermal) * (1.0 - 1.0e-6), hi = std::max(epi, thermal) * (1.0 + 1.0e-6);
  if (!(lo > 0.0)) return static_cast<float>(epi);
  double flo = excess(lo);
  const double fhi = excess(hi);
  if (flo == 0.0) return static_cast<float>(lo);
  if (fhi == 0.0) return static_cast<float>(hi);
  if ((flo < 0.0) == (fhi < 0.0)) return static_cast<float>(epi);
  for (int it = 0; it < 200 && hi - lo > 1.0e-12 * hi; ++it) {
    const double mid = 0.5 * (lo + hi), fm = excess(mid);
    if (fm == 0.0) return static_cast<float>(mid);
    if ((fm < 0.0) == (flo < 0.0)) {
      lo = mid;
      flo = fm;
    } else {
      hi = mid;
    }
  }
  return static_cast<float>(0.5 * (lo + hi));
}

// Point i of pattern n lies in one of its excluded regions (limits included).
bool in_excluded_region(float t, int n) {
  for (int j = 1; j <= std::min(tp::NEXCRG(n), tp::IEXCL); ++j)
    if (t >= tp::ALOW(j, n) && t <= tp::AHIGH(j, n)) return true;
  return false;
}

// Indices and phase of a packed reflection code.
void decode(int code, int& h, int& k, int& l, int& phase) {
  const int a = std::abs(code);
  h = (a / 65536) % 256 - 128;
  k = (a / 256) % 256 - 128;
  l = a % 256 - 128;
  phase = code / (1 << 27);
  if (phase < 0) phase = 8 - phase;
}

std::string std_text(float v, float s) {
  std::string t;
  crystlib::string_utilities::setnum_std(v, std::max(s, 0.0f), t);
  return t;
}

// A displacement value: at least five decimals, so that the structure
// factors computed from the file are those of the refined model (a
// deviation of 0.004 alone would cut U to three decimals); the deviation
// follows in units of the last decimal written, 0.00812(400).
std::string u_text(float v, float s) {
  int n = 0;
  for (float q = s; s >= 1.0e-7f && q < 2.0f && n < 12; q *= 10.0f) ++n;
  if (s < 1.0e-7f || n >= 5) return std_text(v, s);
  const std::string t = crystlib::trim(ff::write("(f16.5)", {v}));
  return (v < 0.0f ? "" : " ") + t + "(" + std::to_string(crystlib::nint(s * 1.0e5f)) + ")";
}

std::string strip(const std::string& s) { return crystlib::trim(s); }

// A name usable as a CIF data-block name or bare value: blanks become
// underscores.
std::string cif_word(std::string s) {
  for (char& ch : s)
    if (ch == ' ' || ch == '\t') ch = '_';
  return s;
}

}  // namespace

// ---------------------------------------------------------------- profile blocks

namespace {

// F^2 and phase of every reflection of pattern n (rows 1..nref) for the model
// as the run leaves it. The last cycle formed its structure factors before it
// applied its shifts, so FF holds those of the model one shift before the
// refined values that the structure CIF and the control file report; a reader
// computing F^2 from the structure CIF must find the profile CIF's values.
// The structure factors are formed as the cycle forms them (the same routine
// for the pattern's kind and calculation mode, the metric of the refined
// profile parameters); a profile-matching phase keeps its stored value. The
// model's working arrays the routines write into are put back afterwards.
void final_structure_factors(int n, int nref, std::vector<float>& f2, std::vector<float>& psi) {
  f2.assign(static_cast<size_t>(nref) + 1, 0.0f);
  psi.assign(static_cast<size_t>(nref) + 1, 0.0f);
  for (int r = 1; r <= nref; ++r) {
    f2[static_cast<size_t>(r)] = tp::FF(r, n);
    psi[static_cast<size_t>(r)] = tp::PHASEN(r, n);
  }
  const std::vector<float> deriv(tp::DERIV.data(), tp::DERIV.data() + tp::DERIV.size());
  std::vector<int> prep(static_cast<size_t>(tp::NPHT) + 1);
  for (int p = 1; p <= tp::NPHT; ++p) {
    prep[static_cast<size_t>(p)] = tp::mag_prep(p);
    tp::mag_prep(p) = 0;  // the magnetic moments are formed again from the model
  }
  const int uni = tp::IXUNIT(n);
  const fcal1::pattern_kind kind =
      uni == 1 ? fcal1::pattern_kind::tof : uni == 2 ? fcal1::pattern_kind::ed : fcal1::pattern_kind::cw;
  const bool routine_task = uni == 0 && (tp::CALC_MODE(n) == 1 || tp::CALC_MODE(n) == 5);
  for (int r = 1; r <= nref; ++r) {
    const reflections_mod::irefs_parts rp = reflections_mod::irefs_unpack(tp::IREFS(r, n));
    const int ph = rp.iph;
    if (ph < 1 || ph > tp::NPHASE || tp::JCONTR(ph, n) == 0) continue;
    const int jbt = std::abs(tp::JBT(ph));
    if (jbt == 2 || jbt == 3) continue;
    int nprev = 0;
    for (int q = 1; q < ph; ++q) nprev += tp::NATOM(q);
    const int v = tp::IHKL(r, n);
    fcal1::links::vec3f h{static_cast<float>(rp.h), static_cast<float>(rp.k), static_cast<float>(rp.l)};
    if (v != 0)
      for (int c = 1; c <= 3; ++c) h(c) += tp::PVK(ph, v, c);
    const float Q = micro_structure_mod::packed_s2(micro_structure_mod::packed_metric(ph, n), h);
    if (!(Q > 0.0f)) continue;
    const float s2 = Q / 4.0f;
    const float fa = tp::ASFA(r, n), fb = tp::BSFA(r, n), phase = tp::PHASEN(r, n);
    const float fm = fcal1::magnetic_part(r, n);
    float F2 = 0.0f;
    if (routine_task && tp::JBT(ph) == 0) {
      structure_factors_mod::stfac_variant sv;
      sv.all_operators = true;
      sv.phase_for_rpa = false;
      sv.phase_floor = 1.0e-7f;
      sv.derivatives_unless_cry2 = true;
      structure_factors_mod::stfac(n, r, ph, tp::phase_operator_count(ph), tp::NATOM(ph), nprev, tp::ICET(ph),
                                   h.data(), s2, F2, sv);
    } else {
      const int ihkl[3] = {rp.h, rp.k, rp.l};
      F2 = fcal1::phase_f2(kind, r, n, ph, v, nprev, h, s2, ihkl);
    }
    f2[static_cast<size_t>(r)] = F2;
    psi[static_cast<size_t>(r)] = tp::PHASEN(r, n);
    tp::ASFA(r, n) = fa;
    tp::BSFA(r, n) = fb;
    tp::PHASEN(r, n) = phase;
    if (fcal1::magnetic_f2.allocated()) fcal1::store_magnetic_f2(r, n, fm);
  }
  std::copy(deriv.begin(), deriv.end(), tp::DERIV.data());
  for (int p = 1; p <= tp::NPHT; ++p) tp::mag_prep(p) = prep[static_cast<size_t>(p)];
}

std::vector<std::string> profile_block(int n, const std::string& suffix) {
  cif_lines c;
  const std::string dat = n > 0 ? cif_word(crystlib::trim(io::FILEDAT(n))) : std::string();
  c.blank();
  c.line("#" + std::string(46, '='));
  c.line(ff::write("(a,i3)", {"# Powder diffraction pattern number ", n}));
  c.line("#" + std::string(46, '='));
  c.blank();
  c.line((dat.empty() ? "data_profile" : "data_" + dat) + suffix);
  c.blank();
  c.line(dat.empty() ? "_pd_block_id      ?" : "_pd_block_id    " + dat + suffix);

  // Instrument and specimen template: 100-character records.
  cif_lines t;
  t.line("#" + std::string(78, '='));
  t.line("# 9. INSTRUMENT CHARACTERIZATION");
  t.line("");
  t.text_field("_exptl_special_details");
  t.line("");
  t.line("# if regions of the data are excluded, the reason(s) are supplied here:");
  t.text_field("_pd_proc_info_excluded_regions");
  t.line("");
  equipment_lines(t);
  t.line("");
  for (const char* name : {"_diffrn_ambient_temperature", "_diffrn_source", "_diffrn_source_target",
                           "_diffrn_source_type", "_diffrn_measurement_device_type", "_diffrn_detector"})
    t.item(name, "?", 35);
  t.item("_diffrn_detector_type", "?       # make or model of detector", 35);
  t.line("");
  t.item("_pd_meas_scan_method", "?       # options are 'step', 'cont',", 35);
  t.at("# 'tof', 'fixed' or", 43);
  t.at("# 'disp' (= dispersive)", 43);
  t.line("_pd_meas_special_details");
  t.line(";  ?");
  t.line(";");
  t.line("");
  t.line("# The following two items identify the program(s) used (if appropriate).");
  t.item("_computing_data_collection", "?", 35);
  t.item("_computing_data_reduction", "?", 35);
  t.line("");
  t.line("# Describe any processing performed on the data, prior to refinement.");
  t.line("# For example: a manual Lp correction or a precomputed absorption correction");
  t.item("_pd_proc_info_data_reduction", "?", 35);
  t.line("");
  t.line("# The following item is used for angular dispersive measurements only.");
  t.line("");
  t.item("_diffrn_radiation_monochromator", "?", 35);
  t.line("");
  t.line("# The following items are used to define the size of the instrument.");
  t.line("# Not all distances are appropriate for all instrument types.");
  t.line("");
  for (const char* name : {"_pd_instr_dist_src/mono", "_pd_instr_dist_mono/spec", "_pd_instr_dist_src/spec",
                           "_pd_instr_dist_spec/anal", "_pd_instr_dist_anal/detc", "_pd_instr_dist_spec/detc"})
    t.item(name, "?", 35);
  t.line("");
  t.line("# 10. Specimen size and mounting information");
  t.line("");
  specimen_size_lines(t);
  t.line("");
  t.item("_pd_spec_size_equat", "?       # parallel to", 35);
  t.at("# scattering vector", 43);
  t.at("# in transmission", 43);
  t.line("");
  t.item("_pd_spec_size_thick", "?       # parallel to", 35);
  t.at("# scattering vector", 43);
  t.at("# in reflection", 43);
  t.line("");
  t.item("_pd_spec_mounting", "# This field should be", 43);
  t.at("# used to give details of the", 43);
  t.at("# container.", 43);
  t.line("; ?");
  t.line(";");
  t.line("");
  t.item("_pd_spec_mount_mode", "?       # options are 'reflection'", 35);
  t.at("# or 'transmission'", 43);
  t.line("");
  t.item("_pd_spec_shape", "?       # options are 'cylinder'", 35);
  t.at("# 'flat_sheet' or 'irregular'", 43);
  t.line("");
  for (auto& l : t.r) c.line(pad(l, std::max<size_t>(100, l.size())));

  // Probe and wavelength.
  c.line("     ");
  const int job = tp::JOBTYP(n), uni = tp::IXUNIT(n);
  if (job == 0 || job == 2) c.line("_diffrn_radiation_probe                x-rays");
  else if (job == 1 || job == 3) c.line("_diffrn_radiation_probe                neutrons");
  else if (job == 4 || job == -4) c.line("_diffrn_radiation_probe                electrons");
  if (uni == 0) c.value("_diffrn_radiation_wavelength", 36, "(f10.4)", tp::LAMDA(1, n));
  c.line("     ");

  agreement_lines(c, n);

  c.line("  ");
  c.line("_pd_proc_ls_background_function");
  c.line(";   " + rtrim(write_out_mod::background_description(n)));
  c.line(";");
  c.blank();
  c.line("_exptl_absorpt_process_details");
  c.line(";   Tessival Absorption/surface roughness correction");
  c.line(" No correction is applied ?.");
  c.line(";");
  c.blank();
  c.line("_pd_proc_ls_profile_function");
  const std::string profile_name = rtrim(write_out_mod::profile_function_name(tp::NPROF(n)));
  c.line(";   " + (profile_name.empty() ? std::string("?") : profile_name));
  c.line(";");
  c.line("_pd_proc_ls_peak_cutoff 0.00500");
  c.line("_pd_calc_method  \"   Rietveld Refinement\"");
  c.blank();
  c.line("#---- raw/calc data loop -----");

  const float zero = tp::GLB(1, n);
  if (uni == 0) {
    c.value("_pd_meas_2theta_range_min", 26, "(f10.4)", tp::THMIN(n));
    c.value("_pd_meas_2theta_range_max", 26, "(f10.4)", tp::THMAX(n));
    c.value("_pd_meas_2theta_range_inc", 26, "(f10.4)", tp::STEP(n));
    c.value("_pd_proc_2theta_range_min", 26, "(f10.4)", tp::THMIN(n) - zero);
    c.value("_pd_proc_2theta_range_max", 26, "(f10.4)", tp::THMAX(n) - zero);
    c.value("_pd_proc_2theta_range_inc", 26, "(f10.4)", tp::STEP(n));
  }

  c.blank();
  c.line("loop_");
  c.line("_pd_proc_point_id");
  if (uni == 0) c.line("_pd_proc_2theta_corrected");
  else if (uni == 1) c.line("_pd_proc_d_spacing");
  else if (uni == 2) c.line("_pd_proc_energy_incident");
  c.line("_pd_proc_intensity_total");
  c.line("_pd_calc_intensity_total");
  c.line("_pd_proc_intensity_bkg_calc");
  c.blank();
  int count = 0;
  for (int i = 1; i <= tp::NPTS(n); ++i) {
    const float x = tp::TXV(i, n);
    if (in_excluded_region(x, n)) continue;
    std::string row = point_number(i);
    size_t from = 20;
    if (uni == 0 || uni == 1) {
      const float v = uni == 0                 ? x - zero
                      : peak_shapes::traits(tp::NPROF(n)).tof_two_stage ? crossover_d_spacing(x, n)
                                           : tof_d_spacing(x - zero - tp::zero_i(n), n);
      row += ff::write("(3x,f8.4)", {v});
    } else if (uni == 2) {
      row += ff::write("(3x,f15.4)", {(x - zero) * 1000.0f});
      from = 27;
    }
    row = pad(row, from);
    row += rtrim(std_text(tp::Y(i, n), std::sqrt(std::max(tp::VAR(i, n), 0.0f)))) + " ";
    row += ff::write("(2f18.4)", {tp::YC(i, n), tp::BK(i, n)});
    c.line(pad(row, std::max<size_t>(132, row.size())));
    ++count;
  }
  c.line(point_count_item(count));
  c.blank();

  c.line("loop_");
  for (const char* name : {"_refln_index_h", "_refln_index_k", "_refln_index_l", "_refln_mult", "_pd_refln_phase_id",
                           "_refln_observed_status", "_refln_F_squared_meas", "_refln_F_squared_calc",
                           "_refln_phase_calc", "_refln_d_spacing"})
    c.line(std::string("      ") + name);
  int nref = 0;
  for (int i = 1; i <= tp::NPHT; ++i) nref += tp::Num_refl(i, n);
  std::vector<float> f2, psi;
  final_structure_factors(n, nref, f2, psi);
  const bool have_regions = tp::NEXCRG(n) > 0;
  for (int r = 1; r <= nref; ++r) {
    int h, k, l, p;
    decode(tp::IREFS(r, n), h, k, l, p);
    const float t = tp::REFS(r, 2, n);
    if (have_regions &&
        (t < tp::THMIN(n) - zero || t > tp::THMAX(n) - zero || in_excluded_region(t, n)))
      continue;
    std::string row;
    const int iv = tp::IHKL(r, n);
    // The loop is read by words (CIF readers) and by columns (the plotter):
    // an index after the first that fills its columns keeps a blank before
    // it (an integer of -100 and below or 1000 and above in a column of its
    // own, a satellite's index in the same columns with fewer decimals), and
    // an F^2 that would fill its fourteen columns (10^8 and more) or
    // overflow them keeps a blank before it in the same columns.
    if (p >= 1 && p <= tp::NPHT && tp::NVK(p) != 0 && iv >= 1 && iv <= tp::N_EQ) {
      const float sh = h + tp::PVK(p, iv, 1), sk = k + tp::PVK(p, iv, 2), sl = l + tp::PVK(p, iv, 3);
      row = ff::write("(f7.2," + fexpu::apart_real(sk, 7, 2) + "," + fexpu::apart_real(sl, 7, 2) + ")", {sh, sk, sl});
    } else {
      row = ff::write("(i4," + fexpu::apart_int(k, 4) + "," + fexpu::apart_int(l, 4) + ")", {h, k, l});
    }
    const float fo = tp::FOBS(r, n), fc = f2[static_cast<size_t>(r)];
    row += ff::write("(2i3,a," + fexpu::apart_real(fo, 14, 4) + "," + fexpu::apart_real(fc, 14, 4) + ",f8.2,f10.5)",
                     {tp::MLT(r, n), p, "  o  ", fo, fc, psi[static_cast<size_t>(r)] * 57.29578f, tp::REFS(r, 4, n)});
    c.line(row);
  }
  c.blank();
  character_set_lines(c);
  return c.r;
}

}  // namespace

std::string point_count_item(int count) {
  return ff::write("(a," + fexpu::apart_int(count, 7) + ")", {"_pd_proc_number_of_points", count});
}

std::string point_number(int i) { return ff::write(i < 1000000 ? "(i6)" : "(i0)", {i}); }

void write_cif_powder_profile(std::string_view file_name, int n) {
  const std::string name(file_name);
  std::vector<std::string>& lines = profile_files[name];
  // A block added to a file that holds one already gets the pattern number
  // in its name, since the names of the blocks of a file must differ.
  std::vector<std::string> block = profile_block(n, lines.empty() ? std::string() : "_" + std::to_string(n));
  lines.insert(lines.end(), block.begin(), block.end());
  fexpu::text_file f(name);
  for (const auto& l : lines) f.text(l);
  f.commit();
}

void forget_profile_files() { profile_files.clear(); }

// ---------------------------------------------------------------- structure blocks

namespace {

constexpr float eight_pi2_inv = 0.012665147955292222f;

// The atoms of phase p: the first atom's index minus one.
int atom_offset(int p) {
  int off = 0;
  for (int j = 1; j < p; ++j) off += tp::NATOM(j);
  return off;
}

// Value and deviation of an atom's slot: the model's value, the deviation of
// its refined parameter (0 when the slot is not refined).
void atom_value(int k, int slot, float& v, float& s) {
  v = tp::XL(k, slot);
  const int c = tp::LP(k, slot);
  s = c > 0 && c <= tp::MAXS ? tp::SVALX(c) : 0.0f;
}

// The six U terms of atom k of phase p and their deviations: the whole
// displacement the structure factors apply, the betas and the isotropic B.
void atom_u(int p, int k, crystlib::crystal_types::vec6f& u, crystlib::crystal_types::vec6f& su) {
  crystlib::crystal_types::vec6f b, sb;
  for (int j = 1; j <= 6; ++j) atom_value(k, 12 + j, b(j), sb(j));
  float B, sB;
  atom_value(k, 4, B, sB);
  u = aux_files::total_u(k, tp::cellp(p), sb, sB, su);
}

// The equivalent isotropic U of atom k: a third of the trace of its U in
// Cartesian axes, M (beta / 2 pi^2) M^T with M the crystal-to-Cartesian
// matrix of the cell, plus the U of its isotropic B.
float u_equivalent(int p, int k) {
  const auto& M = tp::cellp(p).Cr_Orth_cel;
  float b[3][3];
  const int idx[3][3] = {{13, 16, 17}, {16, 14, 18}, {17, 18, 15}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) b[i][j] = tp::XL(k, idx[i][j]);
  double tr = 0.0;
  for (int r = 1; r <= 3; ++r)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) tr += static_cast<double>(M(r, i + 1)) * b[i][j] * M(r, j + 1);
  return static_cast<float>(tr / (3.0 * 2.0 * 9.869604401089358)) + tp::XL(k, 4) * eight_pi2_inv;
}

// The deviation of that U: U_eq = sum_ij G_ij beta_ij / (6 pi^2) + B / (8 pi^2)
// with G the direct metric (M^T M), propagated from the deviations of the
// six betas (beta_ij of i != j standing for two terms) and of B, taken as
// independent.
float u_equivalent_deviation(int p, int k) {
  const auto& G = tp::cellp(p).GD;
  const int idx[6][2] = {{1, 1}, {2, 2}, {3, 3}, {1, 2}, {1, 3}, {2, 3}};
  double var = 0.0;
  for (int j = 1; j <= 6; ++j) {
    float b, sb;
    atom_value(k, 12 + j, b, sb);
    const double g = (j <= 3 ? 1.0 : 2.0) * G(idx[j - 1][0], idx[j - 1][1]) / (6.0 * 9.869604401089358);
    var += g * g * static_cast<double>(sb) * sb;
  }
  float B, sB;
  atom_value(k, 4, B, sB);
  var += std::pow(static_cast<double>(sB) * eight_pi2_inv, 2);
  return static_cast<float>(std::sqrt(var));
}

// The type symbol of a species or an atom, spelt as chemical symbols are
// (capital first letter, further letters small: "SI" and "si" are "Si"), so
// that the atom-site and atom-type loops name it alike.
std::string chemical_spelling(const std::string& t) {
  std::string r = crystlib::trim(t);
  bool first = true;
  for (char& ch : r) {
    if (std::isalpha(static_cast<unsigned char>(ch))) {
      ch = first ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch)))
                 : static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      first = false;
    }
  }
  return r;
}

// The type symbol of atom k: that of its species, its own type when it has
// no species.
std::string site_type(int k) {
  const int s = std::abs(tp::PTR(k, 1, 1));
  return chemical_spelling(s >= 1 && s <= tp::N_SPE ? tp::NAM(s, 1) : tp::NTYP(k));
}

// The text of a chemical occupancy c = Occ g / m. Refined, it carries its
// deviation; fixed, it has the decimals that the five of the control file's
// occupancy support once scaled by g / m, so that a full special site given
// as 0.08333 for 2/24 reads 1.000, not 0.99996.
std::string occupancy_text(float c, float s, float scale) {
  if (s >= 1.0e-7f) return std_text(c, s);
  int d = 5;
  for (float half = 0.5e-5f * scale; d > 0 && 2.0f * half > std::pow(10.0f, static_cast<float>(-d)); --d) {}
  std::string t = crystlib::trim(ff::write("(f16." + std::to_string(d) + ")", {c}));
  // An occupancy other than zero that the decimals would write as zero (a
  // dopant fixed at 2.0E-06) takes the exponent form.
  if (c != 0.0f && std::isfinite(c) && std::strtod(t.c_str(), nullptr) == 0.0)
    t = crystlib::trim(ff::write("(es12.5)", {c}));
  return (c < 0.0f ? "" : " ") + t;
}

// The site multiplicity of atom k of phase p: the listing's, or, for the
// atoms of the phases whose tables give none (the magnetic ones), the number
// of images of the site under the phase's group.
int site_multiplicity(int p, int k) {
  if (tp::multipl(k) > 0) return tp::multipl(k);
  const auto& g = tp::Spgr(p);
  const int m = crystlib::crystallographic_symmetry::get_multip_pos(
      crystlib::vec3f{tp::XL(k, 1), tp::XL(k, 2), tp::XL(k, 3)}, g);
  return m > 0 ? m : std::max(g.Multip, 1);
}

// The chemical occupancy of atom k: its occupancy over the site's share of
// the general position (m / g).
float occupancy_scale(int p, int k) {
  return static_cast<float>(tp::Spgr(p).Multip) / static_cast<float>(site_multiplicity(p, k));
}

// Places text in a row from column col, after one blank when the row
// already reaches that column, so that no text cuts the one before.
void place(std::string& row, const std::string& text, size_t col) {
  const std::string t = rtrim(text);
  if (row.size() < col - 1) row = pad(row, col - 1);
  else if (t.empty() || t[0] != ' ') row += ' ';
  row += t;
}

// The data-block name of phase p: the first 30 characters of its name with
// blanks made underscores; "phase_<p>" when the name is blank or was taken
// by an earlier phase (block names of a file must differ).
std::string block_name(int p) {
  if (p < 1) return "?";
  auto base = [](int i) { return cif_word(crystlib::trim(crystlib::cut_letters(tp::PHSNM(i), 30))); };
  std::string name = base(p);
  for (int i = 1; i < p && !name.empty(); ++i)
    if (base(i) == name) name.clear();
  return name.empty() ? "phase_" + std::to_string(p) : name;
}

// The atom-type loop of the species of phase p not listed before; a loop
// without rows is left out (a CIF loop must hold values).
void atom_type_loop(cif_lines& out, int p, int job, std::vector<bool>& listed) {
  cif_lines c;
  c.line("loop_");
  c.line("    _atom_type_symbol");
  const bool xray = job == 0 || job == 2 || job == 4;
  if (xray) {
    for (const char* name :
         {"a1", "b1", "a2", "b2", "a3", "b3", "a4", "b4", "c"})
      c.line(std::string("    _atom_type_scat_Cromer_Mann_") + name);
    c.line("    _atom_type_scat_dispersion_real");
    c.line("    _atom_type_scat_dispersion_imag");
  } else {
    c.line("    _atom_type_scat_length_neutron");
  }
  c.line("    _atom_type_scat_source");
  if (p < 1) return;
  const size_t head = c.r.size();
  const int off = atom_offset(p);
  for (int i = 1; i <= tp::NATOM(p); ++i) {
    const int s = std::abs(tp::PTR(off + i, 1, 1));
    if (s < 1 || s > tp::N_SPE || listed[static_cast<size_t>(s)]) continue;
    listed[static_cast<size_t>(s)] = true;
    const std::string sym = pad(chemical_spelling(crystlib::cut(tp::NAM(s, 1), 4)), 4);
    if (xray) {
      c.line(sym + ff::write("(6f10.5)", {tp::AC(1, s, 1), tp::AC(2, s, 1), tp::AC(3, s, 1), tp::AC(4, s, 1),
                                          tp::AC(5, s, 1), tp::AC(6, s, 1)}));
      c.line("    " + ff::write("(5f10.5)", {tp::AC(7, s, 1), tp::AC(8, s, 1), tp::AC(9, s, 1), tp::DFP(s, 1),
                                             tp::DFPP(s, 1)}));
      c.line(" International_Tables_for_Crystallography_Vol.C(1991)_Tables_6.1.1.4_and_6.1.1.5");
    } else {
      c.line(sym + ff::write("(f10.5)", {tp::DFP(s, 1)}) + " V.F.Sears_Neutron_News_Vol.3_No.3_(1992)_pp.26-37");
    }
  }
  if (c.r.size() > head) out.r.insert(out.r.end(), c.r.begin(), c.r.end());
}

void symmetry_items(cif_lines& c, int p) {
  if (p < 1) {
    c.line(pad("_symmetry_cell_setting", 38) + "?");
    c.line(pad("_symmetry_space_group_name_H-M", 37) + "'?'");
    c.line(pad("_symmetry_space_group_name_Hall", 37) + "'?'");
    return;
  }
  const auto& g = tp::Spgr(p);
  c.line(pad("_symmetry_cell_setting", 38) + rtrim(g.CrystalSys));
  c.line(pad("_symmetry_space_group_name_H-M", 37) + "'" + rtrim(g.SPG_Symb) + "'");
  c.line(pad("_symmetry_space_group_name_Hall", 37) + "'" + rtrim(g.Hall) + "'");
}

void operator_rows(cif_lines& c, int p) {
  if (p < 1) {
    c.line(" ?");
    return;
  }
  const auto& g = tp::Spgr(p);
  for (int k = 1; k <= g.Multip; ++k) c.line("'" + rtrim(g.SymopSymb(k)) + "'");
}

// The formula of phase p from its atoms: the content of each element in the
// cell (occupancy times the general multiplicity) over Z, the largest number
// dividing every site multiplicity; elements in Hill order (C, H, then the
// others alphabetically). Empty when the phase has no atoms.
struct phase_formula {
  std::string sum;
  float weight = 0.0f;
  int Z = 0;
};

phase_formula formula_of(int p) {
  phase_formula f;
  if (p < 1 || tp::NATOM(p) < 1) return f;
  const int off = atom_offset(p);
  const int g = std::max(tp::Spgr(p).Multip, 1);
  std::map<std::string, double> content;
  int Z = 0;
  // The atoms of a magnetic phase are typed by their magnetic form factors,
  // "M" and the ion ("MMN2": Mn2+): the element follows the "M".
  const int jbt = std::abs(tp::JBT(p));
  const bool magnetic = jbt == 1 || jbt == 5;
  for (int i = 1; i <= tp::NATOM(p); ++i) {
    const int k = off + i;
    std::string type = site_type(k), el;
    if (magnetic && type.size() > 1 && type[0] == 'M') type.erase(0, 1);
    for (char ch : type) {
      if (!std::isalpha(static_cast<unsigned char>(ch))) break;
      el += ch;
    }
    el = chemical_spelling(el);
    if (el.empty()) return phase_formula{};
    content[el] += static_cast<double>(tp::XL(k, 5)) * g;
    Z = std::gcd(Z, site_multiplicity(p, k));
  }
  if (Z < 1) return f;
  std::vector<std::string> order;
  for (const char* first : {"C", "H"})
    if (content.count(first)) order.emplace_back(first);
  for (const auto& [el, n] : content)
    if (el != "C" && el != "H") order.push_back(el);
  if (!content.count("C")) std::sort(order.begin(), order.end());
  double weight = 0.0;
  for (const auto& el : order) {
    const double n = content[el] / Z;
    if (n < 5.0e-5) continue;
    std::string t = el;
    if (std::fabs(n - std::round(n)) < 5.0e-4) {
      if (std::lround(n) != 1) t += std::to_string(std::lround(n));
    } else {
      std::string d = crystlib::trim(ff::write("(f12.4)", {static_cast<float>(n)}));
      while (!d.empty() && d.back() == '0') d.pop_back();
      t += d;
    }
    f.sum += (f.sum.empty() ? "" : " ") + t;
    float atm = 0.0f;
    crystlib::scattering_chemical_tables::get_atomic_mass(el, atm);
    weight += n * atm;
  }
  f.Z = Z;
  f.weight = static_cast<float>(weight);
  return f;
}

void cell_items(cif_lines& c, int p) {
  static const char* names[6] = {"_cell_length_a",   "_cell_length_b",   "_cell_length_c",
                                 "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
  for (int j = 1; j <= 6; ++j) {
    std::string t = "?";
    if (p >= 1) {
      const int code = tp::LPAR(p, 5 + j, 1);
      const float v = tp::SAVEC(p, j, 1);
      t = std_text(v, code > 0 && code <= tp::MAXS ? tp::SVALX(code) : 0.0f);
      if (j == 6 && tp::NUMSPG(p) >= 8 && tp::NUMSPG(p) <= 12) t = "120.00000";
    }
    c.line(pad(names[j - 1], 37) + strip(t));
  }
  const std::string vol =
      p >= 1 ? std_text(tp::VOLUM(1, p, 1), std::sqrt(std::fabs(tp::VOLUM(2, p, 1)))) : std::string("?");
  c.line(pad("_cell_volume", 37) + strip(vol));
  const int Z = formula_of(p).Z;
  c.line(pad("_cell_formula_units_Z", 37) + (Z > 0 ? std::to_string(Z) : std::string("?")));
  c.line(pad("_cell_measurement_temperature", 37) + "?");
}

// A magnetic atom (N_t 1) has the isotropic B of its first line and, when
// its second line gives them, the betas beta11, beta22, beta33 that the
// magnetic structure factors apply with it: its displacement is written as
// an atom's, isotropic or anisotropic by whether it has betas.
bool magnetic_with_betas(int k) {
  if (tp::N_T(k) != 1) return false;
  for (int j = 13; j <= 18; ++j)
    if (tp::XL(k, j) != 0.0f) return true;
  return false;
}
bool anisotropic(int k) { return tp::N_T(k) == 2 || tp::N_T(k) == 3 || magnetic_with_betas(k); }
bool isotropic(int k) { return tp::N_T(k) == 0 || (tp::N_T(k) == 1 && !magnetic_with_betas(k)); }

void atom_site_rows(cif_lines& c, int p) {
  if (p < 1) return;
  const int off = atom_offset(p);
  bool any_aniso = false;
  for (int i = 1; i <= tp::NATOM(p); ++i) {
    const int k = off + i;
    std::string row = " " + pad(tp::ATEXT(k), 4);
    float v, s;
    for (int j = 1; j <= 3; ++j) {
      atom_value(k, j, v, s);
      place(row, std_text(v, s), 8 + 12 * static_cast<size_t>(j - 1));
    }
    std::string type = ".", u = " .";
    if (isotropic(k)) {
      type = "Uiso";
      atom_value(k, 4, v, s);
      u = u_text(v * eight_pi2_inv, s * eight_pi2_inv);
    } else if (anisotropic(k)) {
      type = "Uani";
      any_aniso = true;
      u = u_text(u_equivalent(p, k), u_equivalent_deviation(p, k));
    }
    place(row, u, 44);
    const float scale = occupancy_scale(p, k);
    atom_value(k, 5, v, s);
    place(row, occupancy_text(v * scale, s * scale, scale), 56);
    place(row, " " + type + " " + site_type(k), 68);
    c.line(rtrim(row));
  }
  if (!any_aniso) return;
  c.blank();
  c.line("loop_");
  for (const char* name : {"label", "U_11", "U_22", "U_33", "U_12", "U_13", "U_23", "type_symbol"})
    c.line(std::string("    _atom_site_aniso_") + name);
  for (int i = 1; i <= tp::NATOM(p); ++i) {
    const int k = off + i;
    if (!anisotropic(k)) continue;
    crystlib::crystal_types::vec6f U, sU;
    atom_u(p, k, U, sU);
    std::string row = " " + pad(tp::ATEXT(k), 4);
    for (int j = 1; j <= 6; ++j) place(row, u_text(U(j), sU(j)), 7 + 11 * static_cast<size_t>(j - 1));
    // The type from column 75, or two blanks after the last value when the
    // values run longer: no digit is cut.
    row = pad(row, std::max<size_t>(72, row.size())) + "  " + site_type(k);
    c.line(rtrim(row));
  }
}

void radiation_lines(cif_lines& c, int job) {
  auto wavelength = [&] { c.value("_diffrn_radiation_wavelength", 34, "(f12.5)", tp::LAMDA(1, 1)); };
  if (job == 0 || job == 2) {
    if (tp::ILOR(1) == 3) {
      c.line("_diffrn_source                   'Synchrotron'");
      c.item("_diffrn_radiation_type", "?  # Put here the name of the beam-line and site", 35);
      wavelength();
    } else {
      c.line("_diffrn_source                   ? # Put here: 'rotating-anode X-ray tube' or similar");
      c.line("_diffrn_radiation_type           'X-ray'");
      c.line("_diffrn_source_target            ? # Put here the chemical symbol of the anode");
      wavelength();
    }
  } else if (job == 4) {
    c.line("_diffrn_source                   'Electron Microscope'");
    c.line("_diffrn_radiation_type           'Electrons'");
    wavelength();
    c.line("_diffrn_source_type               ?  # Put here the type of electron microscope and site");
  } else if (tp::IXUNIT(1) == 1) {
    c.line("_diffrn_source                   'spallation source'");
    c.line("_diffrn_source_target             ?  # Put here the type of target");
    c.line("_diffrn_radiation_type           'TOF Neutron Diffraction'");
    c.line("_diffrn_source_type               ?  # Put here the diffractometer and site");
  } else {
    c.line("_diffrn_source                   'nuclear reactor'");
    c.line("_diffrn_radiation_type           'Constant Wavelength Neutron Diffraction'");
    wavelength();
    c.line("_diffrn_source_type               ?  # Put here the diffractometer and site");
  }
}

void global_block(cif_lines& c) {
  const std::string hashes(78, '#');
  c.line(hashes);
  c.line("###      Tessival-generated CIF output file  (version: August 2002)        ###");
  c.line("###      Template of CIF submission form for structure report              ###");
  c.line(hashes);
  c.blank();
  c.line("# This file has been generated using Tessival.2k taking one example of");
  c.line("# structure report provided by Acta Cryst. It is given as a 'template' with");
  c.line("# filled structural items. Many other items are left unfilled and it is the");
  c.line("# responsibility of the user to properly fill or suppress them. In principle");
  c.line("# all question marks '?' should be replaced by the appropriate text or");
  c.line("# numerical value depending on the kind of CIF item.");
  c.line("# See the document: cif_core.dic (URL: https://www.iucr.org/resources/cif) for details.");
  c.blank();
  c.line("# Please notify any error or suggestion to:");
  c.line("#           The Tessival maintainers (tessival@localhost)");
  c.line("# Improvements will be progressively added as needed.");
  c.blank();
  c.line(separator77);
  c.line(" data_global");
  c.line(separator77);
  c.blank();
  c.line("# PROCESSING SUMMARY (IUCr Office Use Only)");
  c.blank();
  c.item("_journal_data_validation_number", "?", 38);
  c.blank();
  for (const char* name : {"_journal_date_recd_electronic", "_journal_date_to_coeditor", "_journal_date_from_coeditor",
                           "_journal_date_accepted", "_journal_date_printers_first", "_journal_date_printers_final",
                           "_journal_date_proofs_out", "_journal_date_proofs_in", "_journal_coeditor_name",
                           "_journal_coeditor_code"})
    c.item(name, "?", 38);
  c.text_field("_journal_coeditor_notes");
  c.item("_journal_techeditor_code", "?", 38);
  c.text_field("_journal_techeditor_notes");
  for (const char* name : {"_journal_coden_ASTM", "_journal_name_full", "_journal_year", "_journal_volume",
                           "_journal_issue", "_journal_page_first", "_journal_page_last", "_journal_paper_category",
                           "_journal_suppl_publ_number", "_journal_suppl_publ_pages"})
    c.item(name, "?", 38);
  c.blank();
  c.line(separator77);
  c.blank();
  c.line("# 1. SUBMISSION DETAILS");
  c.blank();
  c.item("_publ_contact_author_name", "?  # Name of author for correspondence", 38);
  c.item("_publ_contact_author_address", "# Address of author for correspondence", 41);
  c.line("; ?");
  c.line(";");
  for (const char* name : {"_publ_contact_author_email", "_publ_contact_author_fax", "_publ_contact_author_phone"})
    c.item(name, "?", 38);
  c.blank();
  c.text_field("_publ_contact_letter");
  c.blank();
  c.item("_publ_requested_journal", "?", 38);
  c.item("_publ_requested_coeditor_name", "?", 38);
  c.item("_publ_requested_category", "?   # Acta C: one of CI/CM/CO/FI/FM/FO", 38);
  c.blank();
  c.blank();
  c.line("# Definition of non standard CIF items (Reliability indices used in TESSIVAL)");
  c.blank();
  c.line("loop_");
  c.line("_publ_manuscript_incl_extra_item");
  c.line("_publ_manuscript_incl_extra_info");
  c.line("_publ_manuscript_incl_extra_defn");
  c.line("#      Name                               Explanation                 Standard?");
  c.line("#     ------                              -----------                 ---------");
  c.line(" '_pd_proc_ls_prof_cR_factor'    'Prof. R-factor CORRECTED for background'   no");
  c.line(" '_pd_proc_ls_prof_cwR_factor'   'wProf.R-factor CORRECTED for background'   no");
  c.line(" '_pd_proc_ls_prof_cwR_expected' 'wProf.Expected CORRECTED for background'   no");
  c.line(" '_pd_proc_ls_prof_chi2'         'Chi-square for all considered points'      no");
  c.line(" '_pd_proc_ls_prof_echi2'        'Chi-2 for points with Bragg contribution'  no");
  c.line(separator77);
  c.blank();
  c.line("# 3. TITLE AND AUTHOR LIST");
  c.blank();
  c.text_field("_publ_section_title");
  c.line("_publ_section_title_footnote");
  c.line(";");
  c.line(";");
  c.blank();
  c.line("# The loop structure below should contain the names and addresses of all");
  c.line("# authors, in the required order of publication. Repeat as necessary.");
  c.blank();
  c.line("loop_");
  c.line("    _publ_author_name");
  c.line("    _publ_author_footnote");
  c.line("    _publ_author_address");
  c.item("?", "#<--'Last name, first name'", 37);
  c.line("; ?");
  c.line(";");
  c.line("; ?");
  c.line(";");
  c.blank();
  c.line(separator77);
  c.blank();
  c.line("# 4. TEXT");
  c.blank();
  c.line("_publ_section_synopsis");
  c.line(";  ?");
  c.line(";");
  c.text_field("_publ_section_abstract");
  c.text_field("_publ_section_comment");
  c.item("_publ_section_exptl_prep", "# Details of the preparation of the sample(s)", 31);
  c.at("# should be given here.", 31);
  c.line("; ?");
  c.line(";");
  for (const char* name : {"_publ_section_exptl_refinement", "_publ_section_references", "_publ_section_figure_captions",
                           "_publ_section_acknowledgements"})
    c.text_field(name);
  c.blank();
  c.line(separator77);
  c.blank();
  c.line(separator77);
  c.line("# If more than one structure is reported, the remaining sections should be");
  c.line("# completed per structure. For each data set, replace the '?' in the");
  c.line("# data_? line below by a unique identifier.");
}

void phase_block(cif_lines& c, int p, int flag, float rbragg, std::vector<bool>& listed) {
  const int job = p >= 1 ? tp::JTYP(p, 1) : tp::JOBTYP(1);
  c.blank();
  c.line(pad("data_" + block_name(p), 35));
  c.blank();
  c.line(separator77);
  c.blank();
  c.line("# 5. CHEMICAL DATA");
  c.blank();
  c.text_field("_chemical_name_systematic");
  const phase_formula formula = formula_of(p);
  for (const char* name : {"_chemical_name_common", "_chemical_formula_moiety", "_chemical_formula_structural",
                           "_chemical_formula_analytical", "_chemical_formula_iupac"})
    c.item(name, "?", 35);
  if (formula.Z > 0) {
    c.item("_chemical_formula_sum", "'" + formula.sum + "'", 35);
    c.value_left("_chemical_formula_weight", 35, "(f12.2)", formula.weight);
  } else {
    c.item("_chemical_formula_sum", "?", 35);
    c.item("_chemical_formula_weight", "?", 35);
  }
  c.item("_chemical_melting_point", "?", 35);
  c.item("_chemical_compound_source", "?       # for minerals and", 35);
  c.at("# natural products", 43);
  c.blank();
  atom_type_loop(c, p, job, listed);

  // Crystal data.
  c.blank();
  c.line(separator77);
  c.blank();
  c.line(flag == 0 ? "# 6. CRYSTAL DATA" : "# 6. POWDER SPECIMEN AND CRYSTAL DATA");
  c.blank();
  symmetry_items(c, p);
  c.blank();
  c.line("loop_");
  c.line("    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'");
  operator_rows(c, p);
  c.blank();
  cell_items(c, p);
  c.text_field("_cell_special_details");
  if (flag == 0) {
    for (const char* name : {"_cell_measurement_reflns_used", "_cell_measurement_theta_min",
                             "_cell_measurement_theta_max"})
      c.item(name, "?", 38);
    c.blank();
    for (const char* name : {"_exptl_crystal_description", "_exptl_crystal_colour", "_exptl_crystal_size_max",
                             "_exptl_crystal_size_mid", "_exptl_crystal_size_min", "_exptl_crystal_size_rad",
                             "_exptl_crystal_density_diffrn", "_exptl_crystal_density_meas",
                             "_exptl_crystal_density_method", "_exptl_crystal_F_000"})
      c.item(name, "?", 38);
  } else {
    specimen_size_lines(c);
    c.item("_pd_spec_size_equat", "?       # parallel to", 35);
    c.at("# scattering vector", 43);
    c.at("# in transmission", 43);
    c.item("_pd_spec_size_thick", "?       # parallel to", 35);
    c.at("# scattering vector", 43);
    c.at("# in reflection", 43);
    c.blank();
    c.line("# The next five fields are character fields that describe the specimen.");
    c.blank();
    c.item("_pd_spec_mounting", "# This field should be", 43);
    c.at("# used to give details of the", 43);
    c.at("# container.", 43);
    c.line("; ?");
    c.line(";");
    c.item("_pd_spec_mount_mode", "?       # options are 'reflection'", 35);
    c.at("# or 'transmission'", 43);
    c.item("_pd_spec_shape", "?       # options are 'cylinder'", 35);
    c.at("# 'flat_sheet' or 'irregular'", 43);
    c.item("_pd_char_particle_morphology", "?", 35);
    c.item("_pd_char_colour", "?       # use ICDD colour descriptions", 35);
    c.blank();
    c.line("# The following three fields describe the preparation of the specimen.");
    c.line("# The cooling rate is in K/min.  The pressure at which the sample was");
    c.line("# prepared is in kPa.  The temperature of preparation is in K.");
    c.blank();
    for (const char* name : {"_pd_prep_cool_rate", "_pd_prep_pressure", "_pd_prep_temperature"})
      c.item(name, "?", 35);
  }
  c.blank();
  c.line("# The next four fields are normally only needed for transmission experiments.");
  c.blank();
  for (const char* name : {"_exptl_absorpt_coefficient_mu", "_exptl_absorpt_correction_type",
                           "_exptl_absorpt_process_details", "_exptl_absorpt_correction_T_min",
                           "_exptl_absorpt_correction_T_max"})
    c.item(name, "?", 38);

  // Experimental data.
  c.blank();
  c.line(separator77);
  c.blank();
  c.line("# 7. EXPERIMENTAL DATA");
  c.blank();
  c.text_field("_exptl_special_details");
  if (flag == 1) {
    c.blank();
    equipment_lines(c);
  }
  c.blank();
  c.item("_diffrn_ambient_temperature", "?", 38);
  radiation_lines(c, job);
  c.blank();
  for (const char* name : {"_diffrn_radiation_monochromator", "_diffrn_measurement_device_type",
                           "_diffrn_measurement_method"})
    c.item(name, "?", 38);
  c.item("_diffrn_detector_area_resol_mean", "?   # Not in version 2.0.1", 38);
  c.item("_diffrn_detector", "?", 38);
  c.item("_diffrn_detector_type", "?   # make or model of detector", 38);
  if (flag == 1) {
    c.item("_pd_meas_scan_method", "?   # options are 'step', 'cont',", 38);
    c.at("# 'tof', 'fixed' or", 42);
    c.at("# 'disp' (= dispersive)", 42);
    c.line("_pd_meas_special_details");
    c.line(";  ?");
    c.line(";");
    // Measured pattern.
    c.blank();
    c.line("#  The following four items give details of the measured (not processed)");
    c.line("#  powder pattern.  Angles are in degrees.");
    c.blank();
    c.value_left("_pd_meas_number_of_points", 34, "(i0)", tp::NPTS(1));
    c.value_left("_pd_meas_2theta_range_min", 34, "(f12.5)", tp::THMIN(1));
    c.value_left("_pd_meas_2theta_range_max", 34, "(f12.5)", tp::THMAX(1));
    c.value_left("_pd_meas_2theta_range_inc", 34, "(f12.6)", tp::STEP(1));
    if (tp::IXUNIT(1) == 1) {
      c.blank();
      c.line("# The following three items are used for time-of-flight measurements only.");
      c.blank();
      c.item("_pd_instr_dist_src/spec", "?", 35);
      c.item("_pd_instr_dist_spec/detc", "?", 35);
      c.value_left("_pd_meas_2theta_fixed", 34, "(f10.4)", tp::TOFTET(1));
    }
  } else {
    c.blank();
    for (const char* name : {"_diffrn_reflns_number", "_diffrn_reflns_av_R_equivalents",
                             "_diffrn_reflns_av_sigmaI/netI", "_diffrn_reflns_theta_min", "_diffrn_reflns_theta_max"})
      c.item(name, "?", 38);
    for (const char* name : {"_diffrn_reflns_theta_full", "_diffrn_measured_fraction_theta_max",
                             "_diffrn_measured_fraction_theta_full"})
      c.item(name, "?   # Not in version 2.0.1", 38);
    for (const char* name : {"_diffrn_reflns_limit_h_min", "_diffrn_reflns_limit_h_max", "_diffrn_reflns_limit_k_min",
                             "_diffrn_reflns_limit_k_max", "_diffrn_reflns_limit_l_min", "_diffrn_reflns_limit_l_max",
                             "_diffrn_reflns_reduction_process"})
      c.item(name, "?", 38);
    c.blank();
    for (const char* name : {"_diffrn_standards_number", "_diffrn_standards_interval_count",
                             "_diffrn_standards_interval_time", "_diffrn_standards_decay_%"})
      c.item(name, "?", 38);
    c.line("loop_");
    c.line("    _diffrn_standard_refln_index_h");
    c.line("    _diffrn_standard_refln_index_k");
    c.line("    _diffrn_standard_refln_index_l");
    c.line("?   ?   ?");
  }

  // Refinement data.
  c.blank();
  c.line(separator77);
  c.blank();
  c.line("# 8. REFINEMENT DATA");
  c.blank();
  c.text_field("_refine_special_details");
  if (flag == 1) {
    c.blank();
    c.line("# Use the next field to give any special details about the fitting of the");
    c.line("# powder pattern.");
    c.blank();
    c.text_field("_pd_proc_ls_special_details");
    c.blank();
    c.line("# The next three items are given as text.");
    c.blank();
    // The names the first listing gives them, "?" when it gives none.
    auto quoted = [](const std::string& t) { return t.empty() ? std::string("?") : "'" + t + "'"; };
    c.item("_pd_proc_ls_profile_function", quoted(crystlib::trim(write_out_mod::profile_function_name(tp::NPROF(1)))),
           35);
    c.item("_pd_proc_ls_background_function", quoted(crystlib::trim(write_out_mod::background_description(1))), 35);
    c.text_field("_pd_proc_ls_pref_orient_corr");
    // Refinement figures of pattern 1.
    c.blank();
    agreement_lines(c, 1);
    c.blank();
    c.line("#  Items related to LS refinement");
    c.blank();
    c.value("_refine_ls_R_I_factor", 32, "(f12.4)", rbragg);
    // The goodness of fit of the profile: the square root of its chi-square.
    c.value("_refine_ls_goodness_of_fit_all", 32, "(f12.4)", std::sqrt(std::fabs(tp::CHI2(1))));
    c.value("_refine_ls_number_reflns", 34, "(i12)", p >= 1 ? tp::Num_refl(p, 1) : 0);
    c.value("_refine_ls_number_parameters", 34, "(i12)", tp::MAXS);
    c.value("_refine_ls_number_restraints", 34, "(i12)", p >= 1 ? tp::NDIC(p) + tp::NANGC(p) : 0);
    if (tp::IXUNIT(1) == 0) {
      c.blank();
      c.line("# The following four items apply to angular dispersive measurements.");
      c.line("# 2theta minimum, maximum and increment (in degrees) are for the");
      c.line("# intensities used in the refinement.");
      c.blank();
      c.value("_pd_proc_2theta_range_min", 35, "(f12.4)", tp::THMIN(1) - tp::GLB(1, 1));
      c.value("_pd_proc_2theta_range_max", 35, "(f12.4)", tp::THMAX(1) - tp::GLB(1, 1));
      c.value("_pd_proc_2theta_range_inc", 35, "(f12.6)", tp::STEP(1));
      c.value("_pd_proc_wavelength", 35, "(f12.6)", tp::LAMDA(1, 1));
    }
    c.blank();
    c.item("_pd_block_diffractogram_id", "?  # The id used for the block containing", 35);
    c.at("# the powder pattern profile (section 11)", 38);
    c.blank();
    c.line("# Give appropriate details in the next two text fields.");
    c.blank();
    c.item("_pd_proc_info_excluded_regions", "?", 35);
    c.item("_pd_proc_info_data_reduction", "?", 35);
  } else {
    c.blank();
    c.item("_reflns_number_total", "?", 38);
    c.item("_reflns_number_gt", "?  # Not in version 2.0.1", 38);
    c.item("_reflns_threshold_expression", "?  # Not in version 2.0.1", 38);
    c.blank();
    static const struct {
      const char* name;
      bool note;
    } items[] = {{"_refine_ls_structure_factor_coef", false}, {"_refine_ls_matrix_type", false},
                 {"_refine_ls_R_I_factor", false},            {"_refine_ls_R_Fsqd_factor", false},
                 {"_refine_ls_R_factor_all", false},          {"_refine_ls_R_factor_gt", true},
                 {"_refine_ls_wR_factor_all", false},         {"_refine_ls_wR_factor_ref", true},
                 {"_refine_ls_goodness_of_fit_all", false},   {"_refine_ls_goodness_of_fit_ref", true},
                 {"_refine_ls_restrained_S_all", false},      {"_refine_ls_restrained_S_obs", false},
                 {"_refine_ls_number_reflns", false},         {"_refine_ls_number_parameters", false},
                 {"_refine_ls_number_restraints", false},     {"_refine_ls_number_constraints", false},
                 {"_refine_ls_hydrogen_treatment", false},    {"_refine_ls_weighting_scheme", false},
                 {"_refine_ls_weighting_details", false},     {"_refine_ls_shift/su_max", true},
                 {"_refine_ls_shift/su_mean", true},          {"_refine_diff_density_max", false},
                 {"_refine_diff_density_min", false},         {"_refine_ls_extinction_method", false},
                 {"_refine_ls_extinction_coef", false},       {"_refine_ls_abs_structure_details", false},
                 {"_refine_ls_abs_structure_Flack", false},   {"_refine_ls_abs_structure_Rogers", false}};
    for (const auto& it : items) c.item(it.name, it.note ? "?   # Not in version 2.0.1" : "?", 38);
  }

  // Programs, atom sites, geometry.
  c.blank();
  c.line("# The following items are used to identify the programs used.");
  c.blank();
  c.item("_computing_data_collection", "?", 38);
  if (flag == 0) {
    c.item("_computing_cell_refinement", "?", 38);
    c.item("_computing_data_reduction", "'OLMIRA (OTL-v.1)'", 38);  // quoted: one CIF value
  }
  c.item("_computing_structure_solution", "?", 38);
  c.item("_computing_structure_refinement", "TESSIVAL", 38);
  c.item("_computing_molecular_graphics", "?", 38);
  c.item("_computing_publication_material", "?", 38);
  c.blank();
  c.line(separator77);
  c.blank();
  c.line("# 9. ATOMIC COORDINATES AND DISPLACEMENT PARAMETERS");
  c.blank();
  // The atom-site loop, left out for a phase without atoms (a CIF loop must
  // hold values).
  if (p >= 1 && tp::NATOM(p) > 0) {
    c.line("loop_");
    for (const char* name : {"    _atom_site_label", "    _atom_site_fract_x", "    _atom_site_fract_y",
                             "    _atom_site_fract_z", "    _atom_site_U_iso_or_equiv", "    _atom_site_occupancy",
                             "    _atom_site_adp_type              # Not in version 2.0.1", "    _atom_site_type_symbol"})
      c.line(name);
    atom_site_rows(c, p);
  }
  c.blank();
  c.line("# Note: if the displacement parameters were refined anisotropically");
  c.line("# the U matrices should be given as for single-crystal studies.");
  c.blank();
  c.line(separator77);
  c.blank();
  c.line("# 10. DISTANCES AND ANGLES / MOLECULAR GEOMETRY");
  c.blank();
  c.item("_geom_special_details", "?", 38);
  c.blank();
  c.line("loop_");
  for (const char* name : {"_geom_bond_atom_site_label_1", "_geom_bond_atom_site_label_2", "_geom_bond_site_symmetry_1",
                           "_geom_bond_site_symmetry_2", "_geom_bond_distance", "_geom_bond_publ_flag"})
    c.line(std::string("    ") + name);
  c.line("    ?   ?   ?   ?   ?   ?");
  c.blank();
  c.line("loop_");
  for (const char* name : {"_geom_contact_atom_site_label_1", "_geom_contact_atom_site_label_2",
                           "_geom_contact_distance", "_geom_contact_site_symmetry_1", "_geom_contact_site_symmetry_2",
                           "_geom_contact_publ_flag"})
    c.line(std::string("    ") + name);
  c.line("    ?   ?   ?   ?   ?   ?");
  auto question_row = [&](int count) {
    std::string s = "?";
    for (int i = 1; i < count; ++i) s += "   ?";
    c.line(s);
  };
  c.blank();
  c.line("loop_");
  for (const char* name : {"_geom_angle_atom_site_label_1", "_geom_angle_atom_site_label_2",
                           "_geom_angle_atom_site_label_3", "_geom_angle_site_symmetry_1", "_geom_angle_site_symmetry_2",
                           "_geom_angle_site_symmetry_3", "_geom_angle", "_geom_angle_publ_flag"})
    c.line(name);
  question_row(8);
  c.blank();
  c.line("loop_");
  for (const char* name :
       {"_geom_torsion_atom_site_label_1", "_geom_torsion_atom_site_label_2", "_geom_torsion_atom_site_label_3",
        "_geom_torsion_atom_site_label_4", "_geom_torsion_site_symmetry_1", "_geom_torsion_site_symmetry_2",
        "_geom_torsion_site_symmetry_3", "_geom_torsion_site_symmetry_4", "_geom_torsion", "_geom_torsion_publ_flag"})
    c.line(name);
  question_row(10);
  c.blank();
  c.line("loop_");
  for (const char* name : {"_geom_hbond_atom_site_label_D", "_geom_hbond_atom_site_label_H",
                           "_geom_hbond_atom_site_label_A", "_geom_hbond_site_symmetry_D", "_geom_hbond_site_symmetry_H",
                           "_geom_hbond_site_symmetry_A", "_geom_hbond_distance_DH", "_geom_hbond_distance_HA",
                           "_geom_hbond_distance_DA", "_geom_hbond_angle_DHA", "_geom_hbond_publ_flag"})
    c.line(name);
  question_row(11);
  c.blank();
  c.line(separator77);
  c.blank();
  c.line(separator77);
  c.line("# Additional structures (last six sections and associated data_? identifiers)");
  c.line("# may be added at this point.");
  c.line(separator77);
}

}  // namespace

namespace {

// The records of the whole template file.
std::vector<std::string> template_records(int flag, int nph, const std::vector<float>& rb) {
  cif_lines c;
  std::vector<bool> listed(static_cast<size_t>(tp::N_SPE + 1), false);
  global_block(c);
  for (int p = nph > 0 ? 1 : 0; p <= std::max(nph, 0); ++p) {
    const float r = p >= 1 && static_cast<size_t>(p) < rb.size() ? rb[static_cast<size_t>(p)] : 0.0f;
    phase_block(c, p, flag, r, listed);
  }
  c.blank();
  character_set_lines(c);
  return c.r;
}

}  // namespace

void write_cif_template(std::string_view file_name, int flag, int nph, const std::vector<float>& rb) {
  forget_profile_files();
  fexpu::text_file f{std::string(file_name)};
  for (const auto& l : template_records(flag, nph, rb)) f.text(l);
  f.commit();
}

void cif_outputs(const fexpu::rfactor_tables& t) {
  std::vector<float> rb(static_cast<size_t>(tp::NPHASE + 1), 0.0f);
  for (int i = 1; i <= tp::NPHASE && i <= tp::NPHT; ++i) rb[static_cast<size_t>(i)] = t.rb(i, 1);
  const std::string code = rtrim(io::FILENAM) + ".cif";
  if (tp::ICRYG != 0) {
    write_cif_template(code, 0, tp::NPHASE, rb);
    return;
  }
  forget_profile_files();
  for (int n = 1; n <= tp::N_PATT; ++n) {
    for (int i = 1; i <= tp::NPTS(n); ++i) tp::BK(i, n) = fcal1::backa(i, n);
    write_cif_powder_profile(rtrim(io::FILEDAT(n)) + "_prof.cif", n);
  }
  write_cif_template(code, 1, tp::NPHASE, rb);
}

}  // namespace engine::tessival_to_cif
