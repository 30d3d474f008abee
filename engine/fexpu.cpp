// The end-of-run dispatcher exput and the files it writes for every pattern:
// background and difference files, the simulated pattern, the profile file,
// the sequential summary.
#include "engine/fexpu.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/fortran_format_fit.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_random.h"
#include "crystlib/otl_string_util_findfmt.h"
#include "crystlib/units.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/fexpu_anomalous.h"
#include "engine/fexpu_cif.h"
#include "engine/fexpu_glisk.h"
#include "engine/fexpu_lp.h"
#include "engine/fexpu_plots.h"
#include "engine/fexpu_scene.h"
#include "engine/fexpu_spr.h"
#include "engine/fout_atoms.h"
#include "engine/fout_files.h"
#include "engine/zv_pcr.h"

namespace engine::fexpu {

namespace tp = tessival_params;
namespace io = tessival_inout;
namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;
using crystlib::rtrim;

// ---------------------------------------------------------------- files

namespace {
// The storage of the last text file's text, kept for the next one.
std::string& spare_text() {
  static std::string* s = new std::string;  // never destroyed: a file may end after the statics
  return *s;
}
}  // namespace

text_file::text_file(std::string name) : name_(std::move(name)) {
  text_.swap(spare_text());
  text_.clear();
}

text_file::~text_file() {
  text_.clear();
  if (text_.capacity() > spare_text().capacity()) text_.swap(spare_text());
}

void text_file::put(std::string_view fmt, ff::out_list items) { ff::append_records_text(text_, fmt, items); }
void text_file::put(std::string_view fmt, std::span<const ff::out_item> items) {
  ff::append_records_text(text_, fmt, items);
}

void text_file::keep_existing() {
  if (un::replacement_pending(name_)) (void)un::finish_replacements();
  std::ifstream in(un::native_path(name_));
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    text(l);
  }
}

void text_file::commit() const {
  std::string msg;
  if (un::write_bytes_replacing(un::native_path(name_), text_, &msg) != 0)
    io::stop_cond(" => Error writing the file: " + name_ + (msg.empty() ? std::string() : " (" + msg + ")"), 1);
}

std::vector<std::string> text_file::lines() const {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < text_.size();) {
    const std::size_t end = text_.find('\n', at);
    out.emplace_back(text_, at, end - at);
    at = end + 1;
  }
  return out;
}

std::string run_file(std::string_view ext, int ipat, int iph) {
  std::string s = rtrim(io::FILENAM);
  if (iph > 0) s += std::to_string(iph);
  if (ipat > 0 && (tp::N_PATT > 1 || io::per_pattern_naming())) s += "_" + std::to_string(ipat);
  return s + std::string(ext);
}

namespace {

// True when the pattern takes part in the run; true when pattern n is only
// calculated (|Job| > 1 and Job not 4).
bool pattern_used(int n) { return tp::AFFpat(n) != 0; }

}  // namespace
bool calculated_only(int n) { return std::abs(tp::JOBTYP(n)) > 1 && tp::JOBTYP(n) != 4; }
bool phase_in_use(int i) {
  for (int n = 1; n <= tp::N_PATT; ++n)
    if (pattern_used(n) && tp::JCONTR(i, n) != 0) return true;
  return false;
}

namespace {

// A column of a point or reflection array of pattern n.
template <class T>
std::span<const T> column(const crystlib::farray<T, 2>& a, int n, int len) {
  if (len <= 0) return {};
  return std::span<const T>(&a(1, n), static_cast<size_t>(len));
}

// The title as the result files repeat it: from its fifth character when it
// begins with "COMM", at its full length (80 or 76 characters).
std::string title_line() {
  std::string t = tp::TITLE;
  t.resize(tp::len_TITLE, ' ');
  if (t.compare(0, 4, "COMM") == 0) return t.substr(4);
  return t;
}

// The title with trailing blanks removed, from its fifth character when it
// begins with "COMM".
std::string title_trimmed() { return rtrim(title_line()); }

}  // namespace

// ---------------------------------------------------------------- background and difference files

void write_bac_file(int n, int kind, float zero) {
  if (kind < 2 || kind > 4) return;
  text_file f(run_file(".bac", n));
  const int np = tp::NPTS(n);
  std::vector<float> b(static_cast<size_t>(std::max(np, 0)));
  for (int i = 1; i <= np; ++i) b[static_cast<size_t>(i - 1)] = fcal1::backa(i, n);
  // Whole counts hold the background and the difference of a pattern of
  // counts. A pattern of small intensities (normalised data, whose largest
  // observed value is below 100, where the profile file takes four
  // decimals) keeps decimals in the same columns: its values would round to
  // a few whole numbers.
  float ymax = 0.0f;
  for (int i = 1; i <= np; ++i) ymax = std::max(ymax, std::fabs(tp::Y(i, n)));
  const bool small = np > 0 && ymax < 100.0f;
  const bool constant = tp::ICONSTEP(n) != 0;
  // The names end at their last character: the heading is read as a title
  // (skipped whole), so the blanks of the names' fields would only pad it.
  const std::string data = rtrim(io::FILEDAT(n));
  const std::string code = rtrim(io::FILENAM);
  if (kind == 4) {
    f.text("XYDATA");
    f.text("Zero-corrected difference pattern + background of:" + code);
    f.put("(a,f12.4)", {"INTER   1.0  1.0  0", tp::STEP(n)});
    f.put("(a,f12.4)", {"TEMP  ", tp::TSAMP(n)});
    f.text("2Theta/TOF/E(KeV)     Intensity         Sigma");
    f.text(std::string(45, '-'));
    for (int i = 1; i <= np; ++i)
      f.put(small ? "(f17.4,2f14.6)" : "(f17.4,2f14.2)",
            {tp::TXV(i, n) - zero, tp::Y(i, n) - tp::YC(i, n), std::sqrt(tp::VAR(i, n))});
    f.commit();
    return;
  }
  auto value = [&](int i) {
    const float bg = b[static_cast<size_t>(i - 1)];
    return kind == 2 ? bg : tp::Y(i, n) - tp::YC(i, n) - bg;
  };
  if (constant) {
    f.put("(3f16.6,2a)", {tp::THMIN(n) - zero, tp::STEP(n), tp::THMAX(n) - zero,
                          kind == 2 ? "  Background of: " : "  Difference of: ", kind == 2 ? data : code});
    float vmax = 0.0f;
    for (int i = 1; i <= np; ++i) vmax = std::max(vmax, std::fabs(value(i)));
    if (small && vmax < 99999.0f) {
      // Eight columns with a blank before each value, as the free-format
      // readers (the engine's background file, the plotters) take them.
      const int d = vmax < 9.0f ? 4 : vmax < 99.0f ? 3 : vmax < 999.0f ? 2 : vmax < 9999.0f ? 1 : 0;
      std::vector<float> v(static_cast<size_t>(np));
      for (int i = 1; i <= np; ++i) v[static_cast<size_t>(i - 1)] = value(i);
      f.put("(10f8." + std::to_string(d) + ")", {std::span<const float>(v)});
    } else {
      // Whole counts in I8, set apart where they fill the field (apart_count).
      std::string row;
      if (np < 1) f.put("(10i8)", {std::span<const int>()});
      for (int i = 1; i <= np; ++i) {
        row += apart_count(value(i), 8);
        if ((i - 1) % 10 == 9 || i == np) {
          f.text(row);
          row.clear();
        }
      }
    }
  } else {
    // An intensity keeps its four decimals after a blank where F14.4 would
    // fill its columns or overflow them (a billion and more).
    f.text(kind == 2 ? "!  Background of: " + data : "!  Difference pattern for : " + code);
    for (int i = 1; i <= np; ++i) f.text(ff::write("(f14.4)", {tp::TXV(i, n) - zero}) + ff::apart_fixed(value(i), 14, 4));
  }
  f.commit();
}

// ---------------------------------------------------------------- profile file

namespace {

// The records "(8(f7.d,1x))" of a profile column. A count of a million or
// more (or a negative one below the field) does not fit F7.d: the columns
// then take, field by field, the seven-column forms that the plotters'
// F7.0 reads give back (1234567, 12346E3) in place of asterisks.
void put_counts(text_file& f, std::span<const float> v, int d) {
  const std::size_t at = f.size();
  f.put_fixed(v, 8, 7, d);
  if (f.text_from(at).find('*') == std::string_view::npos) return;
  f.cut_to(at);
  for (std::size_t first = 0; first < v.size(); first += 8) {
    std::string record;
    for (std::size_t i = first; i < std::min(v.size(), first + 8); ++i)
      record += (i > first ? " " : "") + ff::fitting_text(v[i], 7, d);
    f.text(record);
  }
}

}  // namespace

void write_prf(text_file& f, int n, int ksum, int nref, float zero, float ymax) {
  const int nph = tp::NPHASE;
  const int np = tp::NPTS(n);
  f.text(title_line());
  f.put("(a,f9.4)", {"3111   1.0000", zero});
  f.put("(2f8.3,f8.6,2i8)", {tp::THMAX(n), tp::THMIN(n), tp::STEP(n), 8, tp::IXUNIT(n)});
  if (tp::IXUNIT(n) == 0)
    f.put("(i3,i7,5f10.5)", {nph, np, tp::LAMDA(1, n), tp::LAMDA(2, n), tp::GLB(1, n), tp::GLB(2, n), tp::GLB(3, n)});
  else
    f.put("(i3,i7,5f10.5)", {nph, np, tp::LAMDA(1, n), tp::LAMDA(2, n), tp::zero_i(n) + tp::GLB(1, n),
                             tp::DTT1(n), tp::DTT2(n)});
  // Counts: the reflections of every phase, then its propagation vectors;
  // beyond 8 phases the first 8 of each list on one line, the rest on the next.
  std::vector<int> nr, nv;
  for (int i = 1; i <= nph; ++i) {
    nr.push_back(phase_in_use(i) ? tp::Num_refl(i, n) : 0);
    nv.push_back(tp::NVK(i));
  }
  const size_t first = std::min<size_t>(8, nr.size());
  std::vector<int> line1(nr.begin(), nr.begin() + static_cast<long>(first));
  line1.insert(line1.end(), nv.begin(), nv.begin() + static_cast<long>(first));
  f.put("(16i5)", {std::span<const int>(line1)});
  if (nr.size() > 8) {
    std::vector<int> line2(nr.begin() + 8, nr.end());
    line2.insert(line2.end(), nv.begin() + 8, nv.end());
    f.put("(16i5)", {std::span<const int>(line2)});
  }
  const int d = ymax < 100.0f ? 4 : ymax < 1000.0f ? 3 : ymax < 10000.0f ? 2 : ymax < 100000.0f ? 1 : 0;
  // (8(f7.d,1x))
  put_counts(f, column(tp::Y, n, np), d);
  put_counts(f, column(tp::YC, n, np), d);
  f.put_ints(column(tp::IREFS, n, nref), 8, 10);
  std::vector<float> pos(static_cast<size_t>(std::max(nref, 0)));
  for (int r = 1; r <= nref; ++r) pos[static_cast<size_t>(r - 1)] = tp::REFS(r, 2, n);
  f.put_adjacent_fixed(pos, 10, 8, 3);
  f.put("(i8)", {tp::NEXCRG(n)});
  for (int j = 1; j <= tp::NEXCRG(n); ++j) f.put("(2f8.2)", {tp::ALOW(j, n), tp::AHIGH(j, n)});
  if (ksum != 0)
    for (int i = 1; i <= nph; ++i)
      for (int k = 1; k <= tp::NVK(i); ++k) f.put("(3f10.5)", {tp::PVK(i, k, 1), tp::PVK(i, k, 2), tp::PVK(i, k, 3)});
  f.put_ints(column(tp::IHKL, n, nref), 24, 3);
}

// ---------------------------------------------------------------- simulated pattern

void write_sim(int n) {
  const int seed[1] = {0};
  tessival_util::init_ran(seed);
  const int np = tp::NPTS(n);
  for (int i = 1; i <= np; ++i) {
    int c = 0;
    const float mu = tp::Y(i, n);
    if (mu > 0.0f) crystlib::random_gener::random_poisson(mu, c);
    tp::Y(i, n) = static_cast<float>(c);
  }
  text_file f(run_file(".sim", 0));
  f.put("(3f16.6,a,a)", {tp::THMIN(n), tp::STEP(n), tp::THMAX(n), "  ", title_trimmed()});
  // Whole counts in I10, eight a line, set apart where a count of a
  // billion and more fills its ten columns (apart_count).
  if (np < 1) f.put("(8i10)", {std::span<const int>()});
  std::string row;
  for (int i = 1; i <= np; ++i) {
    row += apart_count(tp::Y(i, n), 10);
    if ((i - 1) % 8 == 7 || i == np) {
      f.text(row);
      row.clear();
    }
  }
  f.commit();
}

// ---------------------------------------------------------------- counting-time rescale

// The data file has been read once at the start of the run; what it holds
// now is checked before anything is taken from it. A file that no longer
// gives the pattern's points as finite counts with positive counting times
// leaves the profiles as they are, with a warning naming the file and line.
void counting_time_rescale(int n) {
  const std::string base = rtrim(io::FILEDAT(n));
  std::string name = base + ".dat";
  if (!un::file_exists(un::native_path(name)) && un::file_exists(un::native_path(base + ".DAT"))) name = base + ".DAT";
  constexpr int unit = 4;
  if (un::open_unit(unit, un::native_path(name), "old", "asis", "read") != 0)
    io::stop_cond(" => Error opening the data file for the counting-time rescale: " + name, 1);
  std::string line, refused;  // why the file cannot be used, with its line
  auto at = [&](int l, const std::string& what) { return "line " + std::to_string(l) + " of " + name + " " + what; };
  bool ok = true;
  for (int k = 0; k < 4 && ok; ++k) ok = un::read_record(unit, line) == 0;
  float start = 0, step = 0, end = 0;
  if (ok) ok = un::read_record(unit, line) == 0 && ff::read(line, "*", {start, step, end}).iostat == 0;
  int npairs = 0;
  if (!ok) {
    refused = at(5, "does not give the start, step and end");
  } else if (step != 0.0f) {
    const double m = (static_cast<double>(end) - start) / step + 1.5;
    if (!std::isfinite(m)) refused = at(5, "gives a range that is not finite");
    npairs = std::isfinite(m) ? static_cast<int>(std::clamp(m, 0.0, static_cast<double>(tp::MaxPOINT))) : 0;
  }
  // The pairs read: monitor counts (the counting times) and counts.
  std::vector<float> mon, cnt;
  int line_no = 5;
  while (refused.empty() && static_cast<int>(mon.size()) < npairs && un::read_record(unit, line) == 0) {
    ++line_no;
    float v[10] = {};
    const int take = std::min(5, npairs - static_cast<int>(mon.size()));
    ff::read(line, "(5(f6.0,f10.0))", {std::span<float>(v, static_cast<size_t>(2 * take))});
    for (int k = 0; k < take && refused.empty(); ++k) {
      const float t = v[2 * k], c = v[2 * k + 1];
      if (!std::isfinite(t) || !std::isfinite(c))
        refused = at(line_no, "holds a value that is not a finite number");
      else if (!(t >= 1.0e-6f))
        refused = at(line_no, "holds a counting time that is not positive");
      mon.push_back(t);
      cnt.push_back(c);
    }
  }
  un::close_unit(unit);
  const int got = static_cast<int>(mon.size());
  if (refused.empty() && got < tp::NPTS(n))
    refused = name + " gives " + std::to_string(got) + " of the pattern's " + std::to_string(tp::NPTS(n)) + " points";
  if (!refused.empty()) {
    const std::string text =
        " => WARNING: the counting-time rescale of pattern " + std::to_string(n) + " is not made: " + refused;
    io::mess_cons(text);
    un::write_record(7, text);
    return;
  }
  if (got == 0) return;
  for (int j = 1; j <= got; ++j) {
    tp::VAR(j, n) = mon[static_cast<size_t>(j - 1)];
    tp::Y(j, n) = cnt[static_cast<size_t>(j - 1)];
  }
  double mean = 0.0;
  for (int j = 1; j <= got; ++j) mean += tp::VAR(j, n);
  mean /= got;
  if (mean == 0.0) return;
  for (int j = 1; j <= got && j <= tp::NPTS(n); ++j)
    tp::YC(j, n) = static_cast<float>(tp::YC(j, n) * tp::VAR(j, n) / mean);
}

// ---------------------------------------------------------------- sequential summary

void append_seq(const rfactor_tables& t, const std::vector<float>& w, const std::vector<float>& sw,
                const std::vector<bool>& defined) {
  text_file f(rtrim(io::FILENAM) + ".seq");
  f.keep_existing();
  std::string head = "NEW_REFINEMENT";
  head.resize(21, ' ');
  f.text(head + rtrim(io::FILENAM));
  f.put("(a,i5)", {"NUMPAR ", tp::MAXS});
  f.put("(a,i5)", {"N_PATT ", tp::N_PATT});
  f.put("(a,i5)", {"NPHASE ", tp::NPHASE});
  std::vector<ff::out_item> par{"PARVAL ", tp::N_PATT};
  for (int n = 1; n <= tp::N_PATT; ++n) {
    par.emplace_back(tp::TSAMP(n));
    par.emplace_back(tp::NUMOR(n));
  }
  f.put("(a,i5,tr2,25(f10.4,i9))", par);
  f.put("(a,g17.6)", {"GLOBAL_CHI_2 ", tp::T_CHI2});
  for (int i = 1; i <= tp::NPHASE; ++i) {
    f.put("(i6,a,2g18.8)", {i, "         R_Bragg(%):", t.rb(i, 1), t.rf(i, 1)});
    f.put("(i6,a,2g18.8)", {i, "   Unit_Cell_Volume:", tp::VOLUM(1, i, 1), std::sqrt(std::fabs(tp::VOLUM(2, i, 1)))});
    const size_t k = static_cast<size_t>(i - 1);
    if (k < defined.size() && defined[k])
      f.put("(i6,a,2g18.8)", {i, "    Weight_Fraction:", w[k], sw[k]});
    else
      f.put("(i6,a,2a18)", {i, "    Weight_Fraction:", "undefined", "undefined"});
  }
  for (int k = 1; k <= tp::MAXS; ++k) {
    float v = tp::VALX(k), s = tp::SVALX(k);
    if (s > 2.0f * std::fabs(v)) {
      v = 0.0f;
      s = 1.0f;
    }
    // The name right-adjusted in 20 columns, a field apart from the number.
    f.put("(i6,a20,2g18.8)", {k, rtrim(tp::NAMPAR(k)), v, s});
  }
  f.commit();
}

// ---------------------------------------------------------------- the dispatcher

namespace {

// Reads the two line-printer integers from the next line of the control file
// that does not begin with "!"; both stay 100 when the file ends first.
void read_lpp(int& a, int& b) {
  a = 100;
  b = 100;
  if (!un::is_connected(1)) return;
  std::string line;
  for (;;) {
    if (un::read_record(1, line) != 0) return;
    if (line.empty() || line[0] != '!') break;
  }
  int x = a, y = b;
  if (ff::read(line, "*", {x, y}).iostat <= 0) {
    a = x;
    b = y;
  }
}

}  // namespace

void exput(int max_phases) {
  // The files of the pass (control file, profile, scene files...) are put
  // in place together at its end: the disk is waited for once, not per file.
  un::replacement_batch files_together;
  const int nphase = tp::NPHASE;
  const int nfix = std::max(max_phases, nphase);
  std::vector<float> w(static_cast<size_t>(nfix), 0.0f), sw(static_cast<size_t>(nfix), 0.0f);
  std::vector<bool> defined(static_cast<size_t>(nfix), true);
  rfactor_tables tables;
  int lpp1 = 100, lpp2 = 100;

  // First pass: the simulated patterns, the line-printer settings, the
  // background and difference files (before the background enters YC), the
  // reference pattern of the anomalous differences.
  int ref_anomalous = 0;
  for (int n = 1; n <= tp::N_PATT; ++n) {
    if (!pattern_used(n)) continue;
    const float zero = tp::GLB(1, n) + tp::zero_i(n);
    const int ppl = tp::IPL(n);
    if (ppl == 1) read_lpp(lpp1, lpp2);
    else if (ppl >= 2 && ppl <= 4) write_bac_file(n, ppl, zero);
    if (tp::ANM(n) == -1) ref_anomalous = n;
  }
  if (ref_anomalous != 0) {
    for (int n = 1; n <= tp::N_PATT; ++n) {
      if (tp::ANM(n) == 1) {
        anomalous::anomalous_difference_pattern(n, ref_anomalous);
        io::mess_cons(" Calculating Anomalous_Difference_Patterns");
      }
      else if (tp::ANM(n) == 2) {
        anomalous::anomalous_difference_simpat(n, ref_anomalous);
        io::mess_cons(" Calculating Anomalous_Simulated_Difference_Patterns");
      }
    }
  }

  // The control file: rewritten, or the ".new" file, or nothing (Pcr 0); the
  // writer also takes the simulated patterns into its choice.
  // It is read back while the other outputs are written; a run stopped
  // before the end still waits for the check.
  read_pcr_mod::start_pcr_end_of_run(lpp1, lpp2);
  struct rewrite_ended {
    ~rewrite_ended() {
      try {
        read_pcr_mod::finish_pcr_end_of_run();
      } catch (...) {
      }
    }
  } rewrite_guard;
  un::close_unit(1);

  if (tp::MAXS >= 2 && tp::MAT != 0) matrix_blocks();

  // The total calculated profile: the background enters YC; a simulated
  // pattern becomes its own observation.
  std::vector<float> ymax(static_cast<size_t>(tp::N_PATT + 1), 0.0f);
  for (int n = 1; n <= tp::N_PATT; ++n) {
    if (!pattern_used(n)) continue;
    if (tp::IOT(n) == -1 && tp::ICRYG == 0) contributions::select_points(n);
    const bool sim = calculated_only(n);
    float ym = 0.0f;
    // The pattern's columns in place (the stored background read where
    // backa reads it); the largest of the running value and each point's
    // calculated and observed counts, the first of equals kept.
    const int np = tp::NPTS(n);
    float* YC = np > 0 ? &tp::YC(1, n) - 1 : nullptr;
    float* Yo = np > 0 ? &tp::Y(1, n) - 1 : nullptr;
    const float* BK = np > 0 ? &tp::BK(1, n) - 1 : nullptr;
    const bool stored = tp::NBCKGD(n) != 1 || tp::ISBAC(n) != 1;
    for (int j = 1; j <= np; ++j) {
      const float bg = stored ? BK[j] : fcal1::backa_scaled(j, n);
      const float yc = YC[j] + bg;
      YC[j] = yc;
      if (sim) Yo[j] = yc;
      const float y = Yo[j];
      if (ym < yc) ym = yc;
      if (ym < y) ym = y;
    }
    ymax[static_cast<size_t>(n)] = ym;
  }

  int ksum = 0;
  for (int i = 1; i <= nphase; ++i) ksum += tp::NVK(i);

  // The main pass over the patterns.
  bool first_pattern = true;
  for (int n = 1; n <= tp::N_PATT; ++n) {
    if (!pattern_used(n)) continue;
    int nref = 0;
    for (int i = 1; i <= nphase; ++i)
      if (phase_in_use(i)) nref += tp::Num_refl(i, n);
    weight_fractions(n, nfix, w, sw, defined);
    if (first_pattern) {
      for (int i = 1; i <= nphase; ++i) {
        const int jvi = std::abs(tp::JVIEW(i));
        if (jvi == 1 || jvi == 2) later::viewdis(i);
        else if (std::abs(tp::JBT(i)) != 2 && std::abs(tp::JBT(i)) != 3) scene::scene_file(i);
        if (tp::JDIST(i) == 3 || tp::JDIST(i) == 4) bonds::glisk(i);
      }
      scene::close_scene_files();
    }
    first_pattern = false;
    if (std::abs(tp::JFOU(n)) == 2) aux_files::shelxf(n);
    if (std::abs(tp::JFOU(n)) >= 3) aux_files::fourier_template(n);
    phase_sections(n, tables);
    if (tp::ICRYG == 0) rfactor_block(n, tables, w, sw, defined);
    if (std::abs(tp::JOBTYP(n)) >= 2 && tp::IDUM != 0) write_sim(n);
    for (int i = 1; i <= nphase; ++i) {
      if (n == 1 && tp::ITYPDATA(i) == 2 && tp::JFOU(1) == 4) {
        io::mess_cons(" => Generating binary file with calculated spin density ...");
        later::densmap(i);
      }
      if (n == 1 && tp::JDIST(i) != 0) {
        int nat_before = 0;
        for (int j = 1; j < i; ++j) nat_before += tp::NATOM(j);
        atom_coords::atomcor(i, nat_before);
      }
    }
    if (tp::ICRYG != 0) break;
    const int prf = tp::PL_PRF(n);
    if (prf != 0) {
      if (tp::INSTR(n) == -11) counting_time_rescale(n);
      if (prf >= 4 && prf <= 7) {
        plots::plot_export(n, prf, nref, ymax[static_cast<size_t>(n)]);
      } else {
        text_file f(run_file(".prf", n));
        if (prf == 1) write_prf(f, n, ksum, nref, tp::GLB(1, n), ymax[static_cast<size_t>(n)]);
        else if (prf == 2 || prf == 3 || prf == -3)
          plots::profile_layout(f, n, prf, nref, ksum, ymax[static_cast<size_t>(n)]);
        f.commit();
      }
    }
    if (tp::IOT(n) == 1) lineprinter::lp_pattern(n);
    if (tp::IPL(n) == 1) lineprinter::lp_plot(n, lpp1, lpp2);
    for (int i = 1; i <= nphase; ++i)
      if (tp::ISYM(i) != 0 && tp::IRF(i, n) <= 0 && tp::IRF(i, n) != -4)
        later::sortmag(n, nref, i);
  }

  if (tp::ICRYG == 0)
    for (int n = 1; n <= tp::N_PATT; ++n)
      if (std::abs(tp::JOBTYP(n)) < 2 && tp::MAXS != 0 && tp::IANALY(n) != 0) later::summarize(n, tables);

  final_values();

  if (tp::JCIL == -1) tessival_to_cif::cif_outputs(tables);
  else if (tp::JCIL == -2) append_seq(tables, w, sw, defined);
  if (tp::JCIL > 0 && un::is_connected(2)) ff::write_unit(2, "(a)", {std::string(80, '-')});
  un::close_unit(2);

  for (int n = 1; n <= tp::N_PATT; ++n)
    if (tp::IOT(n) > 1)
      for (int i = 1; i <= nphase; ++i)
        if (tp::JCONTR(i, n) != 0) later::sub_profile(n, i);

  if (un::is_connected(7)) tp::print_dimensions(7);
  // The outputs go to disk while the new control file is read back.
  read_pcr_mod::finish_pcr_end_of_run(true);
  if (std::string failed; un::finish_replacements(&failed) != 0)
    io::stop_cond(" => Error writing the file: " + failed + " (write)", 1);
}

void exput_run() { exput(tp::NPHT); }

}  // namespace engine::fexpu
