// Reader of a phase's integrated-intensity file: title, the run-time format
// line, the header, the optional powder, orientation-matrix and k-vector
// lines, and the reflection lines read with the file's own format; the
// per-reflection values of the integrated-intensity calculation and the
// phase's observation statistics.
//
// Per phase the reader keeps: R_LAMBDA (wavelength), ITYPDATA (kind of data),
// IPOW, UB_MAT and Ub_given, NOBS (reflections
// read), NOBSERV (observed), SUMIF, SUMIF2, SUMIF2W and their nuclear (_F)
// and magnetic (_S) parts with NOBSERV_F, NOBSERV_S, MEANVAR; the beam
// polarisations polarp and polarm.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_reflct_util.h"
#include "crystlib/otl_string_util_findfmt.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/extinction.h"
#include "engine/fstrfac_corr.h"
#include "engine/fstrfac_intint.h"
#include "engine/zv_finite.h"

namespace engine::reflections_mod {

namespace ff = crystlib::fortran_format;
namespace su = crystlib::string_utilities;
namespace un = crystlib::units;
namespace ext = engine::extinction_correction;
using namespace engine::tessival_params;
using engine::tessival_inout::mess_cons;
using engine::tessival_inout::stop_cond;

namespace {

constexpr int int_unit = 15, listing_unit = 7;

void listing(const std::string& s) { un::write_record(listing_unit, s); }

[[noreturn]] void stop(const std::string& text) {
  un::close_unit(int_unit);
  stop_cond(text, 1);
  std::abort();
}

// The fields of one reflection line, in the order of the format: h, k, l,
// the propagation-vector number (with vectors), F, sigma, the domain and up
// to six further reals.
struct reflection_fields {
  int h = 0, k = 0, l = 0, ivk = 0, dom = 0;
  float F = 0, sig = 0;
  float r[6] = {0, 0, 0, 0, 0, 0};
  std::vector<ff::in_item> items(bool with_vector, int nr_extra) {
    std::vector<ff::in_item> it{h, k, l};
    if (with_vector) it.emplace_back(ivk);
    it.emplace_back(F);
    it.emplace_back(sig);
    it.emplace_back(dom);
    for (int m = 0; m < nr_extra; ++m) it.emplace_back(r[m]);
    return it;
  }
  // The h = k = l = 0 line (vector number 0 too) that ends the list.
  bool ends_list(bool with_vector) const { return h == 0 && k == 0 && l == 0 && (!with_vector || ivk == 0); }
};

// Whether a later line of the unit (blank lines and "!" or "#" comments
// skipped) reads with the reflection format and is a reflection, not the
// line that ends the list.
bool reflections_follow(int unit, const std::string& fmt, bool with_vector, int nr_extra) {
  for (std::string rl; un::read_record(unit, rl) == 0;) {
    if (rl.find_first_not_of(' ') == std::string::npos || rl[0] == '!' || rl[0] == '#') continue;
    reflection_fields f;
    const std::vector<ff::in_item> items = f.items(with_vector, nr_extra);
    if (ff::read(rl, fmt, std::span<const ff::in_item>(items)).iostat != 0) continue;
    return !f.ends_list(with_vector);
  }
  return false;
}

// Number of real fields of a format: the F descriptors with their repeat
// counts.
int count_real_fields(const std::string& fmt) {
  int n = 0;
  for (size_t i = 0; i < fmt.size(); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(fmt[i])));
    if (c != 'f') continue;
    size_t j = i;
    while (j > 0 && std::isdigit(static_cast<unsigned char>(fmt[j - 1]))) --j;
    // A repeat count beyond any record (more digits than an integer holds
    // among them) counts as a million fields: the format then fits no line.
    long rep = 1;
    if (j < i) {
      rep = 0;
      for (size_t k = j; k < i && rep <= 1000000; ++k) rep = 10 * rep + (fmt[k] - '0');
    }
    n = static_cast<int>(std::min<long>(n + rep, 1000000));
  }
  return n;
}

// Reads the next data line with findfmt against the template; false at the
// end of the file or on a bad line.
bool data_line(const char* tmpl, std::string& line, std::string& fmt) {
  su::findfmt(int_unit, line, tmpl, fmt);
  return su::iErr_fmt == 0;
}

// Stops the run on a line of the file before the reflections, naming the
// file and the line (or, at its end, the last line it has).
[[noreturn]] void stop_at_line(const std::string& text, int line, bool end, const std::string& read = {}) {
  mess_cons(" => Integrated intensity file " + un::name_of_unit(int_unit) +
            (end ? ": the file ends after line " : ", line ") + std::to_string(line));
  if (!end && !read.empty()) mess_cons(" => Line: " + crystlib::rtrim(read));
  stop(text);
}
// The same for the data line findfmt read last: after a scanner error its
// message lines go first, after a line that fits the pattern but not the
// read the line itself follows the file and line.
[[noreturn]] void stop_at_data_line(const std::string& text, const std::string& read) {
  const bool end = su::iErr_fmt == -1;
  if (end || su::iErr_fmt == 0) stop_at_line(text, su::scan_line_count, end, read);
  for (int i = 1; i <= su::Mess_FindFMT.nlines; ++i) mess_cons(su::Mess_FindFMT.txt(i));
  stop_at_line(text, su::scan_line_count, false);
}

}  // namespace

void read_profile_type(int ipat) {
  (void)ipat;  // the file is the run's, whichever pattern asks for it
  const std::string name = engine::tessival_inout::FILENAM + ".spr";
  const int lun = un::free_unit();
  if (un::open_unit(lun, name, "old") != 0) stop_cond(" Error opening the cluster-profile file: " + name, 1);
  std::vector<std::string> recs;
  for (std::string rec; un::read_record(lun, rec) == 0;) recs.push_back(rec);
  un::close_unit(lun);
  // The line (1-based) the next read statement begins at.
  std::size_t pos = 0;
  auto fail = [&](const std::string& what) {
    sprof = sprof_type{};
    stop_cond(" Error reading the cluster-profile file " + name + ", line " + std::to_string(pos + 1) + ": " + what, 1);
    std::abort();
  };
  auto next = [&](std::string_view fmt, std::span<const ff::in_item> items) {
    int used = 0;
    const bool ok = ff::read_records(std::span<const std::string>(recs).subspan(pos), fmt, items, &used).iostat == 0;
    if (ok) pos += static_cast<std::size_t>(used);
    return ok;
  };
  // A value that is not finite names the line that holds it (pos at the
  // line its read began).
  auto finite = [&](std::span<const ff::in_item> items, const std::string& what) {
    const int k = finite_input::first_nonfinite(items);
    if (k == 0) return;
    pos += static_cast<std::size_t>(
        std::max(finite_input::record_of_value(std::span<const std::string>(recs).subspan(pos), k), 1) - 1);
    fail(what + " holds a value that is not a finite number");
  };
  sprof = sprof_type{};
  if (recs.empty()) fail("no title");
  pos = 1;
  int np = 0, m = 0;
  if (!next("*", std::vector<ff::in_item>{np, m})) fail("the number of profiles");
  // Every profile belongs to a cluster of the reflection store.
  if (np < 0 || np > MaxREFLT) fail("the number of profiles is outside 0 to the reflection capacity");
  if (pos + 2 > recs.size()) fail("missing header lines");
  pos += 2;
  sprof.nprof = np;
  sprof.m = m;
  sprof.prf.allocate(np);
  for (int p = 1; p <= np; ++p) {
    prf_type& q = sprof.prf(p);
    // The record of a point: its running number and point number, the
    // first and last reflections of the cluster (running numbers within
    // the phase), then the net observed value, its variance, the
    // calculated value, the background and the position.
    int idx = 0, point = 0, i1 = 0, i2 = 0;
    const std::vector<ff::in_item> head{idx, point, i1, i2, q.a, q.d, q.b, q.c, q.e};
    const std::size_t at = pos;
    if (!next("*", head)) fail("the record of profile " + std::to_string(p));
    if (finite_input::first_nonfinite(head) != 0) {
      pos = at;
      finite(head, "the record of profile " + std::to_string(p));
    }
    const long long count = static_cast<long long>(i2) - i1 + 1;
    // A point that no reflection of the phase overlaps has no values.
    if (count < 0 || (count > 0 && i1 < 1) || count > MaxREFLT)
      fail("profile " + std::to_string(p) + " has reflections " + std::to_string(i1) + " to " + std::to_string(i2));
    q.nval = static_cast<int>(count);
    q.ir_last = std::max(1, MaxREFLT - i2 + 1);
    q.ir_first = std::max(1, MaxREFLT - i1 + 1);
    q.omegap.allocate(q.nval);
    std::vector<ff::in_item> items;
    items.reserve(static_cast<size_t>(q.nval));
    for (int k = 1; k <= q.nval; ++k) {
      q.omegap(k) = 0.0f;
      items.emplace_back(q.omegap(k));
    }
    if (q.nval > 0) {
      const std::size_t first = pos;
      if (!next("(24x,8f12.4)", items)) fail("the values of profile " + std::to_string(p));
      // Eight values a line.
      for (int k = 1; k <= q.nval; ++k)
        if (!std::isfinite(q.omegap(k))) {
          pos = first + static_cast<std::size_t>((k - 1) / 8);
          fail("the values of profile " + std::to_string(p) + " hold a value that is not a finite number");
        }
    }
    if (p <= m) sprof.sum_a += q.a;
  }
}

void read_integ_hkl(int ipat, int iph) {
  // A reflection keeps its domain and its lambda/2 companion in the point
  // array IWW, at its place in the reflection store: the point arrays must
  // reach every place of that store.
  if (MaxPOINT < MaxREFLT)
    stop_cond(ff::write("(a,i0,a,i0,a)", {" => Integrated intensities need MaxPOINT (", MaxPOINT,
                                          ") at least as large as MaxREFLT (", MaxREFLT,
                                          "): raise MaxPOINT in the dimension file"}),
              1);
  if (IOT(ipat) == -1 && ICRYG == 3) read_profile_type(ipat);
  corr_warned(iph) = false;

  // Reflections of the earlier integrated phases fill the top of the store.
  int n = 0;
  for (int p = 1; p < iph; ++p) n += NOBS(p);
  const int n_before = n;
  NOBS(iph) = NOBSERV(iph) = NOBSERV_F(iph) = NOBSERV_S(iph) = 0;
  SUMIF(iph) = SUMIF2(iph) = SUMIF2W(iph) = 0.0f;
  SUMIF_F(iph) = SUMIF2_F(iph) = SUMIF2W_F(iph) = SUMIF_S(iph) = SUMIF2_S(iph) = SUMIF2W_S(iph) = 0.0f;

  engine::tessival_inout::openfile(6, ipat, iph);
  if (engine::tessival_inout::file_error) stop_cond(engine::tessival_inout::file_error_mess, 1);

  std::string title, line, fmt;
  int nline = 0;
  if (un::read_record(int_unit, title) != 0) {
    stop_at_line("Error reading the format item in the integrated intensity file", nline, true);
  }
  ++nline;
  if (title.size() > 90) title.resize(90);
  // Skip to the format line.
  for (;;) {
    if (un::read_record(int_unit, line) != 0) {
      stop_at_line("Error reading the format item in the integrated intensity file", nline, true);
    }
    ++nline;
    const size_t a = line.find_first_not_of(' ');
    const size_t b = line.find_last_not_of(' ');
    if (a != std::string::npos && line[a] == '(' && line[b] == ')') {
      fmt = line.substr(a, std::min<size_t>(60, b - a + 1));
      break;
    }
  }
  const int format_line = nline;
  // The format is read by the project's interpreter, strictly.
  if (const auto st = ff::check_format(fmt); st.iostat != 0)
    stop_at_line(" Error in the format of the integrated intensity file, line " + std::to_string(format_line) + ": " +
                     fmt + " (" + st.message + ")",
                 format_line, false);

  su::init_findfmt(nline);
  float lambda = 0, pp = 0, pm = 0;
  int itypd = 0, ipow = 0, ubf = 0, iext = 0, inuc = 0;
  std::string dl, dfmt;
  if (!data_line("fiiffiii", dl, dfmt) ||
      ff::read(dl, dfmt, {lambda, itypd, ipow, pp, pm, ubf, iext, inuc}).iostat > 0)
    stop_at_data_line(" Error reading the header line of the integrated intensity file", dl);
  if (iext < 0 || iext > 4) iext = 0;
  const int jtyp = JTYP(iph, ipat);
  if (itypd == 2) {
    ipow = 0;
    if (std::fabs(pp) < 1.0e-5f) pp = 1.0f;
    if (std::fabs(pm) < 1.0e-5f) pm = 1.0f;
    listing(" => Header of the Flipping Ratios file:");
  } else {
    listing(" => Header of the Integrated Intensity file:");
  }
  // Whether the data are powder intensities (|Ipow| above 1), asked without
  // taking the magnitude of any integer the file gives.
  const bool powder = ipow > 1 || ipow < -1;
  listing(" -> Title: " + title);
  listing(" -> Format of data: " + fmt);
  float muR = pp, cthm = 0, polcon = 0;
  if (jtyp == -1 && ipow == -2) {
    listing(ff::write("(a,f10.5)", {" -> T.O.F. Powder data, Sin(Theta_BANK) : ", lambda}));
  } else if (jtyp == -1) {
    static const char* const models[5] = {"No correction", "Shelx-like Isotropic", "Becker-Coppens Gaussian",
                                          "Becker-Coppens Lorentzian", "Shelx-like Anisotropic"};
    const int m = IEXTINC(iph) >= 0 && IEXTINC(iph) <= 4 ? IEXTINC(iph) : 0;
    std::string name = models[m];
    name.resize(25, ' ');
    listing(" -> T.O.F. Single Xtal data ");
    listing(" -> Extinction correction of type: " + name);
  } else if (jtyp == 4) {
    listing(ff::write("(a,f10.5)", {" -> Electron diffraction single crystal data, wavelength (Angstr.): ", lambda}));
  } else {
    listing(ff::write("(a,f10.5)", {" -> Wavelength (Angstr.): ", lambda}));
    if (ipow == 2) listing(ff::write("(a,f10.5)", {" -> Absorption ( muR   ): ", muR}));
  }
  if (powder) {
    itypd = 0;
    if (jtyp == 0) {
      if (!data_line("fff", dl, dfmt) || ff::read(dl, dfmt, {cthm, polcon, muR}).iostat > 0)
        stop_at_data_line(" Error reading the powder line of the integrated intensity file", dl);
      listing(ff::write("(a,f8.4,a,f8.4,a,f8.4)", {" -> X-ray Powder data: cos2(2theta_monok)=", cthm,
                                                   "  Polarization constant=", polcon,
                                                   "  Absorption correction(muR)=", muR}));
    }
  }
  Ub_given(iph) = ubf == 1;
  if (ubf == 1)
    for (int i = 1; i <= 3; ++i)
      if (!data_line("fff", dl, dfmt) ||
          ff::read(dl, dfmt, {UB_MAT(i, 1, iph), UB_MAT(i, 2, iph), UB_MAT(i, 3, iph)}).iostat > 0)
        stop_at_data_line(" Error reading the UB matrix of the integrated intensity file", dl);
  polarp = pp, polarm = pm;
  if (itypd == 2) flip_nuclear = inuc != 0 ? 1 : 0;
  R_LAMBDA(iph) = lambda, ITYPDATA(iph) = itypd, IPOW(iph) = ipow;

  std::string type_text = itypd == 0   ? (ipow == 1 ? " F2 and Sig(F2) have been input (from powder or twinned crystal)"
                                                    : " F2 and Sig(F2) have been input")
                          : itypd == 1 ? " F and Sig(F) have been converted to F2, Sig(F2)"
                                       : " Flipping Ratios  R= I+/I- have been input";
  if (ipow == 2) type_text = " Powder integrated intensities of peak-clusters (C.W.)";
  if (ipow == -2) type_text = " Powder F^2 of peak-clusters (T.O.F.)";
  listing(" -> Type of data: " + type_text);

  // The format must hold the real fields the data need; missing ones are
  // appended as f8.0.
  const bool flip = itypd == 2;
  const int need = flip ? (inuc ? 8 : 7) : 5;
  int nreal = count_real_fields(fmt);
  if (nreal < need) {
    const int k = need - nreal;
    fmt = fmt.substr(0, fmt.size() - 1) + "," + std::to_string(k) + "f8.0)";
    mess_cons(flip ? (inuc ? " WARNING: For flipping ratio data the program expect to read 6 final real numbers"
                           : " WARNING: For flipping ratio data the program expect to read 5 final real numbers")
                   : " WARNING: For integrated intensity data the program expect to read 3 final real numbers");
    mess_cons(" WARNING: The format has been changed accordingly to: " + fmt);
    listing(" WARNING: The format has been changed accordingly to: " + fmt);
    nreal = need;
  }
  int ncol = 0;
  su::numcol_from_numfmt(fmt, ncol);

  // Propagation vectors.
  const int nvk = NVK(iph);
  if (nvk > 0) {
    int nread = 0;
    if (!data_line("i", dl, dfmt) || ff::read(dl, dfmt, {nread}).iostat > 0)
      stop_at_data_line(" Error reading the k-vectors!! ", dl);
    if (nread != nvk || nread > N_EQ) stop_at_data_line(" Wrong number of k-vectors!! ", dl);
    for (int j = 1; j <= nread; ++j) {
      int idx = 0;
      float k1 = 0, k2 = 0, k3 = 0;
      const bool fits = data_line("ifff", dl, dfmt) && ff::read(dl, dfmt, {idx, k1, k2, k3}).iostat <= 0;
      if (!fits) {
        // Three components alone, indexed by the running count.
        if (su::iErr_fmt == -1 || ff::read(dl, "*", {k1, k2, k3}).iostat != 0)
          stop_at_data_line(" Error reading the k-vectors!! ", dl);
        idx = j;
      }
      if (std::fabs(k1 - PVK(iph, j, 1)) >= 1e-4f || std::fabs(k2 - PVK(iph, j, 2)) >= 1e-4f ||
          std::fabs(k3 - PVK(iph, j, 3)) >= 1e-4f)
        listing(ff::write("(a,i3)", {" Difference between read and supplied K-vectors: ", idx}));
    }
  }

  // The half-wavelength companion 2h is considered unless the phase's
  // lambda/2 fraction is negligible and fixed.
  const bool half_lambda = !(PAR(iph, item_Lamb1_2, ipat) <= 1.0e-4f && LPAR(iph, item_Lamb1_2, ipat) == 0);

  // Reflection lines.
  const int nr_extra = std::min(nreal - 2, 6);
  const auto& group = Spgr(iph);
  const auto& cell = cellp(iph);
  double sum_sig2 = 0.0;
  std::vector<int> stored;  // storage positions of this phase's reflections
  int rline = su::scan_line_count;  // the file's line read last
  // The values of a line and the items that read them, made once: each line
  // starts from the values' defaults.
  reflection_fields fields;
  const std::vector<ff::in_item> items = fields.items(nvk > 0, nr_extra);
  const std::string unit_name = un::name_of_unit(int_unit);
  for (std::string rl; un::read_record(int_unit, rl) == 0;) {
    ++rline;
    const size_t a = rl.find_first_not_of(' ');
    if (a == std::string::npos) continue;
    if (rl[0] == '!' || rl[0] == '#') continue;
    fields = reflection_fields{};
    int &h = fields.h, &k = fields.k, &l = fields.l, &ivk = fields.ivk, &dom = fields.dom;
    float &F = fields.F, &sig = fields.sig;
    float(&r)[6] = fields.r;
    if (ff::read(rl, fmt, std::span<const ff::in_item>(items)).iostat != 0) {
      // A line that does not fit the format ends the list; when reflection
      // lines that fit follow it, the line is a faulty one (a value shifted
      // out of its columns), and ending there would lose the rest unseen.
      const int at = rline;
      const std::string bad = rl;
      if (!reflections_follow(int_unit, fmt, nvk > 0, nr_extra)) break;
      mess_cons(" => Integrated intensity file " + un::name_of_unit(int_unit) + ", line " + std::to_string(at) +
                ": the line does not fit the format " + fmt + ", and reflection lines follow it");
      mess_cons(" => Line: " + crystlib::rtrim(bad));
      stop(" A reflection line does not fit the format of the integrated intensity file");
    }
    if (fields.ends_list(nvk > 0)) break;
    // An observation needs a finite value and a positive, finite sigma: its
    // weight is 1/sigma^2.
    bool finite = std::isfinite(F) && std::isfinite(sig);
    for (int m = 0; m < nr_extra; ++m) finite = finite && std::isfinite(r[m]);
    if (!finite || !(sig > 0.0f)) {
      mess_cons(ff::write("(a,3i4,a,a)", {" => Reflection (", h, k, l, ") of the integrated intensity file: ",
                                          finite ? "its sigma is not above zero" : "a value is not a finite number"}));
      mess_cons(" => Integrated intensity file " + un::name_of_unit(int_unit) + ", line " + std::to_string(rline));
      mess_cons(" => Line: " + crystlib::rtrim(rl));
      stop(finite ? " Intensity data with a sigma <= 0" : " Intensity data with a value that is not a finite number");
    }
    // Moduli (itypd 1) become F^2 and 2 F sigma(F): their range is the root
    // of an intensity's.
    const bool moduli = itypd == 1;
    for (const auto& [v, range] : {std::pair{F, moduli ? &finite_input::modulus_range : &finite_input::intensity_range},
                                   std::pair{sig, moduli ? &finite_input::modulus_sigma_range : &finite_input::sigma_range}}) {
      // A value within its range (the usual case) has no refusal to form.
      if (finite_input::within(v, *range)) continue;
      const std::vector<std::string> why = finite_input::range_refusal(v, *range, unit_name, rline, rl);
      if (why.empty()) continue;
      for (const std::string& t : why) mess_cons(t);
      stop(" Intensity data beyond the range of an intensity");
    }
    ++n;
    auto beyond = [](int i) { return i > 127 || i < -127; };
    if (n + Num_refl(iph, ipat) > MaxREFLT || beyond(h) || beyond(k) || beyond(l)) {
      const bool full = n + Num_refl(iph, ipat) > MaxREFLT;
      mess_cons(" => Integrated intensity file " + un::name_of_unit(int_unit) + ", line " + std::to_string(rline) +
                (full ? ": one reflection more than the engine holds"
                      : ": an index of reflection " + std::to_string(h) + " " + std::to_string(k) + " " +
                            std::to_string(l) + " lies outside -127..127"));
      mess_cons(" => Line: " + crystlib::rtrim(rl));
      if (full) {
        listing(ff::write("(a,i8)", {" -> Too many reflections!!! More than :", MaxREFLT}));
        mess_cons(ff::write("(a,i8)", {" Too many reflections, more than :", MaxREFLT}));
        stop(" Too many reflections ");
      }
      stop(" Reflection indices beyond 127 in the integrated intensity file");
    }
    const int ir = std::max(1, MaxREFLT - n + 1);
    stored.push_back(ir);
    if (dom == 0 || dom > 24) dom = 1;
    IREFS(ir, ipat) = irefs_code(h, k, l, iph);
    FOBS(ir, ipat) = F;
    IHKL(ir, ipat) = ivk;
    extraSXinfo(ir, ipat) = static_cast<int>(rl.size()) > ncol ? rl.substr(ncol, len_extraSXinfo) : std::string();
    while (!extraSXinfo(ir, ipat).empty() && extraSXinfo(ir, ipat).back() == ' ') extraSXinfo(ir, ipat).pop_back();
    const crystlib::vec3i hi{h, k, l};
    if (nvk == 0) {
      const int jb = JBT(iph);
      const bool absent = crystlib::reflections_utilities::hkl_absenti(hi, group);
      if (!absent || (jb != 0 && jb != 4 && jb != 10)) {
        ICOD(ir, ipat) = dom;
      } else if (magnetic_part(iph) != 0) {
        ICOD(ir, ipat) = -dom;  // kept for the magnetic part
      } else {
        ICOD(ir, ipat) = 0;
        listing(ff::write("(a,3i4,a,i3,a)", {" -> Reflection: (", h, k, l, ")  of domain ", dom,
                                             " is forbidden (excluded)"}));
      }
      IWW(ir, ipat) = 0;
      if (half_lambda) {
        const crystlib::vec3i h2{2 * h, 2 * k, 2 * l};
        const bool absent2 = crystlib::reflections_utilities::hkl_absenti(h2, group);
        if (!absent2 || (jb != 0 && jb != 10)) IWW(ir, ipat) = dom;
      }
    } else {
      ICOD(ir, ipat) = dom;
    }
    if (sig < 1.0e-8f) sig = 0.001f;
    SIGM(ir, ipat) = sig;
    sum_sig2 += double(sig) * sig;
    const float t = RMUB(iph, ipat);
    const float v = flip ? std::fabs(F - 1.0f) : F;
    if (v >= t * sig && ICOD(ir, ipat) != 0) {
      SUMIF2(iph) += v;
      SUMIF2W(iph) += (v / sig) * (v / sig);
      NOBSERV(iph) += 1;
      if (nvk > 0 && !flip) {
        if (ivk == 0)
          SUMIF2_F(iph) += v, SUMIF2W_F(iph) += (v / sig) * (v / sig), NOBSERV_F(iph) += 1;
        else
          SUMIF2_S(iph) += v, SUMIF2W_S(iph) += (v / sig) * (v / sig), NOBSERV_S(iph) += 1;
      }
    }
    crystlib::vec3f hr{float(h), float(k), float(l)};
    if (ivk > 0 && ivk <= N_EQ) hr = {h + PVK(iph, ivk, 1), k + PVK(iph, ivk, 2), l + PVK(iph, ivk, 3)};
    const float stl = crystlib::reflections_utilities::hs_r(hr, cell);
    REFS(ir, 4, ipat) = stl;
    if (IRF(iph, ipat) == -4) ASFA(ir, ipat) = r[0], BSFA(ir, ipat) = r[1];
    if (!powder) {
      if (flip && ubf != 1) {
        GAM(ir, ipat) = r[0];
        if (!inuc)
          REFS(ir, 1, ipat) = r[1], REFS(ir, 2, ipat) = r[2], REFS(ir, 3, ipat) = r[3];
        else
          REFS(ir, 5, ipat) = r[1], REFS(ir, 6, ipat) = r[2], REFS(ir, 1, ipat) = r[3], REFS(ir, 2, ipat) = r[4],
          REFS(ir, 3, ipat) = r[5];
      } else if (flip) {
        if (!inuc)
          REFS(ir, 1, ipat) = r[0], REFS(ir, 2, ipat) = r[1], REFS(ir, 3, ipat) = r[2];
        else
          REFS(ir, 5, ipat) = r[0], REFS(ir, 6, ipat) = r[1], REFS(ir, 1, ipat) = r[2], REFS(ir, 2, ipat) = r[3],
          REFS(ir, 3, ipat) = r[4];
        float vv[3];
        for (int i = 1; i <= 3; ++i)
          vv[i - 1] = UB_MAT(i, 1, iph) * hr(1) + UB_MAT(i, 2, iph) * hr(2) + UB_MAT(i, 3, iph) * hr(3);
        const float len2 = vv[0] * vv[0] + vv[1] * vv[1] + vv[2] * vv[2];
        // The squared cosine of the field direction: v3^2 over |v|^2.
        GAM(ir, ipat) = len2 > 0.0f ? 1.0f - vv[2] * vv[2] / len2 : 1.0f;
      } else if (jtyp == -1) {
        const float lh = r[0];
        REFS(ir, 5, ipat) = r[0], REFS(ir, 6, ipat) = r[2];
        const float sth = std::sin(r[1] * 3.14159265f / 360.0f);
        const float V = cell.CellVol;
        REFS(ir, 1, ipat) = V > 0.0f && sth != 0.0f ? 1000.0f * r[3] * lh * lh * lh * lh / (V * V * sth * sth) : 0.0f;
        const float c2t = std::cos(r[1] * 3.14159265f / 180.0f);
        if (IEXTINC(iph) == 2)
          REFS(ir, 2, ipat) = ext::ag_theta(c2t), REFS(ir, 3, ipat) = ext::bg_theta(c2t);
        else if (IEXTINC(iph) == 3)
          REFS(ir, 2, ipat) = ext::al_theta(c2t), REFS(ir, 3, ipat) = ext::bl_theta(c2t);
      } else {
        REFS(ir, 1, ipat) = r[0], REFS(ir, 2, ipat) = r[1], REFS(ir, 3, ipat) = r[2];
      }
      if (nvk == 0 && iext != 0 && jtyp != -1) {
        const float sth = std::clamp(lambda * stl, -1.0f, 1.0f);
        const float th = std::asin(sth);
        const float s2t = std::sin(2.0f * th);
        const float V = cell.CellVol;
        REFS(ir, 1, ipat) = s2t != 0.0f && V > 0.0f ? 2.0f * 1000.0f * lambda * lambda * lambda / (s2t * V * V) : 0.0f;
        const float c2t = std::fabs(std::cos(2.0f * th));
        if (iext == 1)
          REFS(ir, 2, ipat) = ext::ag_theta(c2t), REFS(ir, 3, ipat) = ext::bg_theta(c2t);
        else if (iext == 2)
          REFS(ir, 2, ipat) = ext::al_theta(c2t), REFS(ir, 3, ipat) = ext::bl_theta(c2t);
      }
    } else {
      if (nvk == 0) {
        MLT(ir, ipat) = crystlib::reflections_utilities::hkl_multi(hi, group, true);
      } else {
        MLT(ir, ipat) = dom;
        ICOD(ir, ipat) = 1;
      }
      if (ipow == 2) {
        const float s2 = stl * stl * lambda * lambda;
        if (s2 > 1.0f) {
          const std::string hs = ff::write("(3i4)", {h, k, l});
          listing(" -> Error in the list of reflections (sin^2(Theta) > 1, Check unit cell!)  Reflection:" + hs);
          mess_cons(" Error in the list of reflections (sin^2(Theta) > 1, Check unit cell!)  Reflection:" + hs);
          mess_cons(" => Integrated intensity file " + un::name_of_unit(int_unit) + ", line " + std::to_string(rline));
          stop(" Error in the list of reflections ");
        }
        float lp = 0;
        loren(jtyp, cthm, polcon, muR, s2, std::sqrt(1.0f - s2), lp);
        REFS(ir, 1, ipat) = lp * static_cast<float>(MLT(ir, ipat));
      } else if (ipow == -2) {
        REFS(ir, 1, ipat) = 1.0f;
      }
    }
  }
  const std::string int_file = un::name_of_unit(int_unit);
  un::close_unit(int_unit);
  NOBS(iph) = n - n_before;
  if (NOBS(iph) == 0) {
    mess_cons(" => Integrated intensity file " + int_file);
    mess_cons(" No reflection read: Probably the format given in the INT file is wrong");
    mess_cons(" The used format is: " + fmt);
    mess_cons(" Remember that, even if not given, the program expect to read four real numbers after  F^2  & Sigma(F^2)");
    mess_cons(" In the case of flipping ratio data, the program expect to read five/six real numbers after  F^2  & Sigma(F^2)");
    stop_cond(" Zero reflections!! ", 1);
  }
  // A refinement of integrated data alone needs more reflections than
  // refined parameters, as a refinement of patterns needs more points: with
  // the last phase read, the reflections of all phases are counted.
  if (ICRYG != 0 && iph == NPHASE && MAXS > 0 && n <= MAXS)
    stop_cond(ff::write("(a,i6,a,i5,a)", {" => The refinement has", n, " observations for", MAXS,
                                          " refined parameters: it needs more observations than parameters"}),
              1);

  // Completion by the kind of data. The sums of a reflection go to the phase
  // and, with propagation vectors, to its nuclear or magnetic part.
  const float t = RMUB(iph, ipat);
  auto part = [&](int ir, float*& sf, float*& sf2, float*& sw) {
    sf = sf2 = sw = nullptr;
    if (nvk == 0 || flip) return;
    if (IHKL(ir, ipat) == 0)
      sf = &SUMIF_F(iph), sf2 = &SUMIF2_F(iph), sw = &SUMIF2W_F(iph);
    else
      sf = &SUMIF_S(iph), sf2 = &SUMIF2_S(iph), sw = &SUMIF2W_S(iph);
  };
  // Weight factor of converted moduli: the last chi-square of the phase's
  // integrated data when the phase asks for it.
  const float chi_factor = RMUC(iph, ipat) > 0.9f && chi2_intens(iph) > 0.1f ? chi2_intens(iph) : 1.0f;
  if (itypd == 1) {
    SUMIF(iph) = SUMIF2(iph);
    SUMIF_F(iph) = SUMIF2_F(iph), SUMIF_S(iph) = SUMIF2_S(iph);
    SUMIF2(iph) = SUMIF2W(iph) = 0.0f;
    SUMIF2_F(iph) = SUMIF2W_F(iph) = SUMIF2_S(iph) = SUMIF2W_S(iph) = 0.0f;
    for (int ir : stored) {
      const float F = FOBS(ir, ipat);
      if (F < 0.0f) continue;
      // sigma(F^2) = 2 F sigma(F) vanishes with F: a modulus of (nearly) zero
      // keeps sigma(F)^2 instead, the spread of F^2 there, so that its
      // weight stays finite.
      const float sf = SIGM(ir, ipat), s2 = 2.0f * F * sf;
      SIGM(ir, ipat) = s2 >= 1.0e-8f ? s2 : sf * sf;
      FOBS(ir, ipat) = F * F;
      if (SIGM(ir, ipat) * t <= FOBS(ir, ipat) && ICOD(ir, ipat) != 0) {
        const float w = (IWGT(ipat) == 1 ? 1.0f : SIGM(ir, ipat) * SIGM(ir, ipat)) * chi_factor;
        const float f2 = FOBS(ir, ipat), fw = f2 * f2 / w;
        SUMIF2(iph) += f2;
        SUMIF2W(iph) += fw;
        float *sf, *sf2, *sw;
        part(ir, sf, sf2, sw);
        if (sf2) *sf2 += f2, *sw += fw;
      }
    }
  } else if (itypd == 2) {
    SUMIF(iph) = SUMIF2(iph);
  } else {
    for (int ir : stored)
      if (FOBS(ir, ipat) >= t * SIGM(ir, ipat) && ICOD(ir, ipat) != 0 && FOBS(ir, ipat) >= 0.0f) {
        const float f = std::sqrt(FOBS(ir, ipat));
        SUMIF(iph) += f;
        float *sf, *sf2, *sw;
        part(ir, sf, sf2, sw);
        if (sf) *sf += f;
      }
  }
  MEANVAR(iph) = NOBSERV(iph) > 0 ? static_cast<float>(sum_sig2 / NOBSERV(iph)) : 0.0f;
  if (IWGT(ipat) == 1 && MEANVAR(iph) > 0.0f) {
    SUMIF2W(iph) = SUMIF2W_F(iph) = SUMIF2W_S(iph) = 0.0f;
    const float wv = MEANVAR(iph) * (itypd == 1 ? chi_factor : 1.0f);
    for (int ir : stored) {
      const float v = flip ? std::fabs(FOBS(ir, ipat) - 1.0f) : FOBS(ir, ipat);
      if (v >= t * SIGM(ir, ipat) && ICOD(ir, ipat) != 0) {
        SUMIF2W(iph) += v * v / wv;
        float *sf, *sf2, *sw;
        part(ir, sf, sf2, sw);
        if (sw) *sw += v * v / wv;
      }
    }
  }
  listing(ff::write("(a,f6.2,a)", {" -> Reflections included only when F2>", t, "* sF2"}));
  listing(ff::write("(a,i6)", {" -> Nobserv (I>n*sigma): ", NOBSERV(iph)}));
  listing(ff::write("(a,i6)", {" -> Numb. reflections: ", NOBS(iph)}));
  listing(ff::write("(a,g14.6,a,g14.6,a,g14.6)", {" -> SumF:", SUMIF(iph), " SumF2:", SUMIF2(iph), " SumF2w:",
                                                  SUMIF2W(iph)}));
  listing(" => Weighting Scheme:");
  if (IWGT(ipat) == 1) {
    listing(" => Normalized Unit(equal) weight for all reflections: w=1.0/MeanVariance");
    listing(ff::write("(a,g14.6)", {"    Mean Variance for unit Weighting:", MEANVAR(iph)}));
  } else if (IWGT(ipat) == 2) {
    listing(" => Modified weight: w(H)=1.0/(Variance(GobsH)+0.01*GcalH)");
  } else {
    listing(" => Conventional weight: w(H)=1.0/Variance(GobsH)");
  }
}

}  // namespace engine::reflections_mod
