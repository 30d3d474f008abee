// The Bragg and structure-factor R-factors of a Rietveld phase as the
// listing prints them, end to end through the tessicon program, against a
// direct computation from what the run prints: the calculated and observed
// pattern with its background (the tab-separated profile file), and each
// reflection's position (the same file), FWHM, mixing parameter and
// calculated intensity (the listing's reflection table). The reference
// shares the observed counts less the background among the reflections in
// proportion to their normalised pseudo-Voigts (Rietveld's partition:
// Iobs_k = Icalc_k sum_i w_ik (y_i - b_i) / (yc_i - b_i) / sum_i w_ik over
// the points of the reflection's window, w_ik its profile at the point),
// then R_B = 100 sum |Iobs - Icalc| / sum Iobs and
// R_F = 100 sum |Fobs - Fcalc| / sum Fobs, F = sqrt(I / (mult LP)) with the
// Lorentz-polarisation factor LP = (1 + Cthm cos^2 2theta) / (sin^2 theta
// cos theta) of the control file's Cthm (0 in both jobs here).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_run_control_support.h"

namespace {

namespace fs = std::filesystem;
namespace rc = run_control_test;

using hkl = std::array<int, 3>;

struct point {
  double x, yo, yc, b;
};

struct reflection {
  int phase = 0, code = 0, mult = 0;
  hkl h{};
  double pos = 0, H = 0, eta = 0, Ic = 0, Io = 0, corr = 0;
};

struct printed {
  std::vector<point> points;
  std::vector<reflection> rows;  // the listing's rows, with the profile file's positions
  std::map<int, double> rb_end, rf_end, rb_cycle, rf_cycle;
  std::array<double, 3> cell{};  // a, b, c of the last cell listed (the preferred-orientation case has one phase)
};

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string f;
  std::istringstream in(s);
  while (std::getline(in, f, sep)) out.push_back(f);
  return out;
}

std::vector<std::string> words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> w;
  for (std::string t; in >> t;) w.push_back(t);
  return w;
}

bool blank(const std::string& s) { return s.find_first_not_of(" \t\r") == std::string::npos; }

// The listing's reflection tables of the end of the run and the R-factors
// printed after the last cycle and at the end; the profile file's points
// (the background printed less a quarter of its smallest value, which the
// smallest printed value gives back: three quarters of it) and positions.
printed read_printed(const std::string& code) {
  printed p;
  const std::vector<std::string> out = rc::read_lines(code + ".out");
  size_t tables = out.size(), block = out.size();
  for (size_t i = 0; i < out.size(); ++i) {
    if (tables == out.size() && out[i].find(" Phase No:") != std::string::npos) tables = i;
    if (out[i].find("BRAGG R-Factors and weight fractions") != std::string::npos) block = i;
  }
  EXPECT_LT(tables, block);
  int phase = 0;
  const std::regex ph_re(R"(^ => Phase:\s*(\d+))");
  std::smatch m;
  for (size_t i = 0; i < tables; ++i) {
    if (std::regex_search(out[i], m, ph_re)) phase = std::stoi(m[1]);
    if (out[i].rfind(" =>    Bragg R-factor:", 0) == 0) p.rb_cycle[phase] = std::stod(out[i].substr(23));
    if (out[i].rfind(" =>    RF-factor     :", 0) == 0) p.rf_cycle[phase] = std::stod(out[i].substr(23));
    if (out[i].rfind(" => Cell parameters:", 0) == 0 && i + 3 < out.size())
      for (size_t k = 0; k < 3; ++k) p.cell[k] = std::stod(words(out[i + 1 + k])[0]);
  }
  for (size_t i = block; i < out.size(); ++i) {
    if (std::regex_search(out[i], m, ph_re)) phase = std::stoi(m[1]);
    if (out[i].rfind(" => Bragg R-factor:", 0) == 0) p.rb_end[phase] = std::stod(words(out[i].substr(19))[0]);
    if (out[i].rfind(" => Rf-factor=", 0) == 0) p.rf_end[phase] = std::stod(words(out[i].substr(14))[0]);
  }
  std::vector<std::string> cols;
  const std::regex table_re(R"(Phase No:\s*(\d+))"), row_re(R"(^\s+\d+\s+\d\s)");
  for (size_t i = tables; i < block; ++i) {
    if (std::regex_search(out[i], m, table_re)) phase = std::stoi(m[1]);
    if (out[i].rfind(" No.  Code", 0) == 0) cols = words(out[i]);
    const std::vector<std::string> w = words(out[i]);
    if (cols.empty() || w.size() != cols.size() || !std::regex_search(out[i], row_re)) continue;
    std::map<std::string, double> v;
    for (size_t c = 0; c < cols.size(); ++c) v[cols[c]] = std::stod(w[c]);
    reflection r;
    r.phase = phase;
    r.code = static_cast<int>(v["Code"]);
    r.h = {static_cast<int>(v["H"]), static_cast<int>(v["K"]), static_cast<int>(v["L"])};
    r.mult = static_cast<int>(v["Mult"]);
    r.H = v["Hw"];
    r.eta = v.count("ETA") ? v["ETA"] : v["ETA/M"];
    r.Ic = v["Icalc"];
    r.Io = v["Iobs"];
    r.pos = v.count("2theta") ? v["2theta"] : v["2theta/TOF"];
    r.corr = v["CORR"];
    p.rows.push_back(r);
  }

  // The profile file: the points, then the reflections of all the phases in
  // the order of the pattern's list, each phase's markers one level lower.
  const std::vector<std::string> prf = rc::read_lines(code + ".prf");
  size_t head = 0;
  while (head < prf.size() && prf[head].rfind(" 2Theta", 0) != 0) ++head;
  EXPECT_LT(head, prf.size());
  struct marker {
    double pos;
    int level;
    hkl h;
  };
  std::vector<marker> markers;
  for (size_t i = head + 1; i < prf.size(); ++i) {
    const std::vector<std::string> c = split(prf[i], '\t');
    if (c.size() < 5) continue;
    if (blank(c[1])) {
      const std::vector<std::string> h = words(c[6].substr(c[6].find('(') + 1));
      markers.push_back({std::stod(c[0]), std::stoi(c[5]), {std::stoi(h[0]), std::stoi(h[1]), std::stoi(h[2].substr(0, h[2].find(')')))}});
    } else {
      p.points.push_back({std::stod(c[0]), std::stod(c[1]), std::stod(c[2]), std::stod(c[4])});
    }
  }
  double bmin = 1e30;
  for (const point& q : p.points) bmin = std::min(bmin, q.b);
  for (point& q : p.points) q.b += bmin / 3.0;
  std::set<int, std::greater<int>> levels;
  for (const marker& k : markers) levels.insert(k.level);
  std::map<int, size_t> next;  // by phase: the next marker to match
  for (reflection& r : p.rows) {
    const int level = *std::next(levels.begin(), r.phase - 1);
    size_t& k = next[r.phase];
    while (k < markers.size() && (markers[k].level != level || markers[k].h != r.h)) ++k;
    EXPECT_LT(k, markers.size()) << r.h[0] << r.h[1] << r.h[2];
    if (k < markers.size()) r.pos = markers[k++].pos;
  }
  return p;
}

// What the reference takes of the job besides the printed values.
struct job_terms {
  double wdt;                  // window half-width in FWHM
  double cthm = 0;             // the monochromator's polarisation term
  double asylim = 0;           // low-angle correction at and below this angle
  std::array<double, 4> asy{};  // its four coefficients
  // Preferred orientation of an orthorhombic phase (point group mmm) along
  // the reciprocal-lattice direction po: g1 (0: none) and g2 its
  // parameters, exponential its model (else March-Dollase); component 2 of
  // the doublet weighs ratio2.
  double g1 = 0, g2 = 0;
  bool exponential = false;
  std::array<double, 3> po{};
  double ratio2 = 0.5;
};

// The preferred-orientation correction of (h k l), g2 + (1 - g2) S, with a
// the angle between a scattering vector and po in the orthorhombic
// reciprocal metric of cell a, b, c: March-Dollase, S the mean over the
// eight equivalents (+-h +-k +-l) of (g1^2 cos^2 a + sin^2 a / g1)^(-3/2);
// exponential, S = exp(g1 a^2) of (h k l) itself (g1 carries the sign).
double preferred_orientation(const hkl& h, const std::array<double, 3>& cell, const job_terms& j) {
  auto dot = [&](const std::array<double, 3>& u, const std::array<double, 3>& w) {
    return u[0] * w[0] / (cell[0] * cell[0]) + u[1] * w[1] / (cell[1] * cell[1]) + u[2] * w[2] / (cell[2] * cell[2]);
  };
  double S = 0;
  if (j.exponential) {
    const std::array<double, 3> q{double(h[0]), double(h[1]), double(h[2])};
    const double a = std::acos(std::min(1.0, std::fabs(dot(q, j.po)) / std::sqrt(dot(q, q) * dot(j.po, j.po))));
    return j.g2 + (1.0 - j.g2) * std::exp(j.g1 * a * a);
  }
  for (int e = 0; e < 8; ++e) {
    const std::array<double, 3> q{(e & 1 ? -1.0 : 1.0) * h[0], (e & 2 ? -1.0 : 1.0) * h[1], (e & 4 ? -1.0 : 1.0) * h[2]};
    const double c2 = dot(q, j.po) * dot(q, j.po) / (dot(q, q) * dot(j.po, j.po));
    S += std::pow(j.g1 * j.g1 * c2 + (1.0 - c2) / j.g1, -1.5) / 8.0;
  }
  return j.g2 + (1.0 - j.g2) * S;
}

// The normalised pseudo-Voigt of FWHM H and Lorentzian fraction eta.
double pseudo_voigt(double d, double H, double eta) {
  const double ln2 = std::log(2.0), u = 4.0 * d * d / (H * H);
  const double G = 2.0 / H * std::sqrt(ln2 / M_PI) * std::exp(-ln2 * u);
  const double L = 2.0 / (M_PI * H) / (1.0 + u);
  return eta * L + (1.0 - eta) * G;
}

// The profile of r at x, with the low-angle correction 1 - A of the job's
// form: A = (a1 Fa + a2 Fb) / tan(theta) + (a3 Fa + a4 Fb) / tan(2 theta),
// Fa = 2 z exp(-z^2), Fb = (4 z^2 - 3) Fa, z = (x - position) / H (at A >= 1
// the profile is kept at 1e-4 of itself).
double profile(const reflection& r, double x, const job_terms& j) {
  const double d = x - r.pos;
  double om = pseudo_voigt(d, r.H, r.eta);
  if (r.pos <= j.asylim) {
    const double z = d / r.H, fa = 2.0 * z * std::exp(-z * z), fb = (4.0 * z * z - 3.0) * fa;
    const double th = r.pos * M_PI / 360.0;
    const double A = (j.asy[0] * fa + j.asy[1] * fb) / std::tan(th) + (j.asy[2] * fa + j.asy[3] * fb) / std::tan(2 * th);
    om *= A < 1.0 ? 1.0 - A : 1.0e-4;
  }
  return om;
}

struct reference {
  std::vector<double> Io;           // by row
  std::map<int, double> rb, rf;     // by phase
  std::map<int, double> rf_rounding;  // by phase: the most R_F can move with the printed digits
  double worst_pattern = 0;         // largest |sum of profiles - (yc - b)|
  double top = 0;                   // largest yc - b
};

reference compute(const printed& p, const job_terms& j) {
  reference ref;
  const size_t np = p.points.size();
  const double x0 = p.points.front().x, step = p.points[1].x - x0, end = p.points.back().x;
  std::vector<double> bragg(np, 0.0);
  double Hmax = 0;
  std::map<int, double> sio, sdi, sfo, sdf, sround;
  for (const reflection& r : p.rows) {
    Hmax = std::max(Hmax, r.H);
    const double lim = j.wdt * r.H;
    std::vector<std::pair<size_t, double>> w;
    double S = 0, So = 0;
    for (size_t i = 0; i < np; ++i) {
      const point& q = p.points[i];
      if (std::fabs(q.x - r.pos) > lim) continue;
      const double om = profile(r, q.x, j) * step;
      w.emplace_back(i, om);
      S += om;
      So += om * (q.yo - q.b) / std::max(q.yc - q.b, 1.0);
    }
    EXPECT_GT(S, 0.0);
    if (S <= 0) continue;
    for (const auto& [i, om] : w) bragg[i] += r.Ic * om / S / step;
    const double Io = r.Ic * So / S;
    ref.Io.push_back(Io);
    const double th = r.pos * M_PI / 360.0;
    const double lp = r.mult * (1.0 + j.cthm * std::pow(std::cos(2 * th), 2)) / (std::pow(std::sin(th), 2) * std::cos(th));
    const double Fo = std::sqrt(std::fabs(Io) / lp), Fc = std::sqrt(r.Ic / lp);
    // The intensities are printed to 0.1: each F lies within the roots of
    // I -+ 0.05 (the sum weighs weak reflections, where this is wide).
    auto spread = [lp](double I) { return std::sqrt((I + 0.05) / lp) - std::sqrt(std::max(I - 0.05, 0.0) / lp); };
    sround[r.phase] += spread(r.Io) + spread(r.Ic);
    sio[r.phase] += Io;
    sdi[r.phase] += std::fabs(Io - r.Ic);
    sfo[r.phase] += Fo;
    sdf[r.phase] += std::fabs(Fo - Fc);
  }
  for (const auto& [ph, s] : sio) {
    ref.rb[ph] = 100.0 * sdi[ph] / s;
    ref.rf[ph] = 100.0 * sdf[ph] / sfo[ph];
    ref.rf_rounding[ph] = 100.0 * sround[ph] / sfo[ph];
  }
  // The calculated pattern where every reflection that reaches a point is
  // in the tables (those beyond the end of the range are not listed).
  for (size_t i = 0; i < np; ++i) {
    const point& q = p.points[i];
    ref.top = std::max(ref.top, q.yc - q.b);
    if (q.x <= end - j.wdt * Hmax) ref.worst_pattern = std::max(ref.worst_pattern, std::fabs(bragg[i] - (q.yc - q.b)));
  }
  return ref;
}

// A job's control file with the lines that follow the given headings
// replaced field by field (blank-separated fields by number from 1), and
// whole lines replaced: the first line that begins with the given text, or
// the line after it.
struct field_edit {
  std::string heading;
  int field;
  std::string value;
};

struct line_edit {
  std::string begins;
  int offset;  // 0 the line itself, 1 the next
  std::string line;
};

void edit_control_file(const std::string& file, const std::vector<field_edit>& edits,
                       const std::vector<line_edit>& lines) {
  std::vector<std::string> text = rc::read_lines(file);
  for (const field_edit& e : edits) {
    size_t i = 0;
    while (i < text.size() && text[i].rfind(e.heading, 0) != 0) ++i;
    ASSERT_LT(i + 1, text.size()) << e.heading;
    std::vector<std::string> w = words(text[i + 1]);
    ASSERT_LE(e.field, static_cast<int>(w.size())) << e.heading;
    w[static_cast<size_t>(e.field - 1)] = e.value;
    std::string joined;
    for (const std::string& s : w) joined += (s.size() < 4 ? std::string(4 - s.size(), ' ') : " ") + s;
    text[i + 1] = joined;
  }
  for (const line_edit& e : lines) {
    size_t i = 0;
    while (i < text.size() && text[i].rfind(e.begins, 0) != 0) ++i;
    ASSERT_LT(i + static_cast<size_t>(e.offset), text.size()) << e.begins;
    text[i + static_cast<size_t>(e.offset)] = e.line;
  }
  std::string all;
  for (const std::string& l : text) all += l + "\n";
  rc::write_file(file, all);
}

struct partition_case {
  const char* name;
  const char* folder;  // under the test data or the examples
  const char* code;
  bool example;
  job_terms terms;
  std::vector<field_edit> edits;
  std::vector<line_edit> lines;
};

// Every case writes the reflection table with both wavelengths' rows (Ioc 2)
// and the tab-separated profile file (Prf 3), and assigns the reflections'
// windows at every cycle (Ias 1), so that the calculated pattern holds each
// reflection over its whole window at the last widths. Tolerances follow the
// printed digits: positions to 1e-4 degrees and intensities to 0.1 count
// give the calculated pattern within 1e-3 of its top (plus 0.2 count) and
// each observed intensity within 0.12 + 1e-3 I; R_B is printed to three
// significant digits at the end (within 0.005 + 0.3 %), to 1e-3 after the
// last cycle (within 0.002 + 0.1 %: the cycles have converged); R_F weighs
// weak reflections, whose printed intensities carry most of their
// difference: it is held within the most their rounding can move it, and
// 2 %.
const std::vector<partition_case>& cases() {
  static const std::vector<partition_case> c = [] {
    const std::vector<field_edit> printing = {{"!Ipr Ppl", 3, "2"}, {"!Ipr Ppl", 5, "0"}, {"!Ipr Ppl", 10, "3"},
                                              {"!Job Npr", 11, "1"}};
    std::vector<partition_case> v;
    v.push_back({"K-alpha doublet, pseudo-Voigt of Thompson, Cox and Hastings", "pbso4_job", "pbso4_xray", false,
                 {10.0}, printing, {}});
    v.push_back({"the same with the low-angle asymmetry", "pbso4_job", "pbso4_xray", false,
                 {10.0, 0.0, 160.0, {0.2, 0.05, 0.0, 0.0}}, printing,
                 {{"!  Pref1    Pref2      Asy1", 1,
                   "  0.00000  0.00000  0.20000  0.05000  0.00000  0.00000  0.00000  0.00000"}}});
    std::vector<field_edit> pv5 = printing;
    pv5.push_back({"!Job Npr", 2, "5"});
    pv5.push_back({"!Nat Dis", 14, "5"});
    v.push_back({"pseudo-Voigt with a refined mixing (profile 5)", "pbso4_job", "pbso4_xray", false, {10.0}, pv5,
                 {{"     71.000     81.000     91.000    271.000    281.000", 0,
                   "     71.000     81.000     91.000    271.000      0.000      0.000      0.000"},
                  {"      28    !Number of refined parameters", 0, "      27    !Number of refined parameters"}}});
    std::vector<field_edit> po = printing;
    po.push_back({"!Job Npr", 7, "1"});
    po.push_back({"!Nat Dis", 4, "1.0"});
    po.push_back({"!Nat Dis", 5, "1.0"});
    po.push_back({"!Nat Dis", 6, "0.0"});
    job_terms po_terms{10.0};
    po_terms.g1 = 0.8;
    po_terms.po = {1.0, 1.0, 0.0};
    v.push_back({"March-Dollase preferred orientation off the symmetry axes", "pbso4_job", "pbso4_xray", false, po_terms,
                 po,
                 {{"!  Pref1    Pref2      Asy1", 1,
                   "  0.80000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000"}}});
    std::vector<field_edit> po_exp = po;
    po_exp[printing.size()].value = "0";  // Nor
    job_terms exp_terms{10.0};
    exp_terms.g1 = -0.3;
    exp_terms.g2 = 0.2;
    exp_terms.exponential = true;
    exp_terms.po = {1.0, 1.0, 0.0};
    v.push_back({"the exponential preferred orientation with a random fraction", "pbso4_job", "pbso4_xray", false,
                 exp_terms, po_exp,
                 {{"!  Pref1    Pref2      Asy1", 1,
                   " -0.30000  0.20000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000"}}});
    v.push_back({"two phases with broad peaks that run past the end of the range", "sic_zn", "sic_zn", true, {8.0},
                 printing, {}});
    return v;
  }();
  return c;
}

TEST(BraggPartition, RFactorsAndObservedIntensitiesAgreeWithTheDirectPartitionOfThePrintedPattern) {
  for (const partition_case& c : cases()) {
    SCOPED_TRACE(c.name);
    rc::scratch_dir dir(std::string("bragg_partition_") + c.code);
    const fs::path from = c.example ? fs::path(EXAMPLES_DIR) / c.folder : fs::path(TEST_DATA_DIR) / "engine" / c.folder;
    for (const char* ext : {".pcr", ".dat"})
      fs::copy_file(from / (std::string(c.code) + ext), std::string(c.code) + ext);
    edit_control_file(std::string(c.code) + ".pcr", c.edits, c.lines);
    ASSERT_EQ(rc::run_tessicon({c.code, c.code}, "run.log"), 0) << rc::read_file("run.log");
    const printed p = read_printed(c.code);
    ASSERT_GT(p.rows.size(), 5u);
    ASSERT_GT(p.points.size(), 100u);
    const reference ref = compute(p, c.terms);
    ASSERT_EQ(ref.Io.size(), p.rows.size());
    EXPECT_LE(ref.worst_pattern, 1e-3 * ref.top + 0.2) << "the calculated pattern is not the sum of the listed reflections";
    int off = 0;
    for (size_t k = 0; k < p.rows.size(); ++k) {
      const reflection& r = p.rows[k];
      if (std::fabs(ref.Io[k] - r.Io) > 0.12 + 1e-3 * std::fabs(r.Io) && ++off <= 5)
        ADD_FAILURE() << "phase " << r.phase << " (" << r.h[0] << ' ' << r.h[1] << ' ' << r.h[2] << ") code " << r.code
                      << " at " << r.pos << ": Iobs " << r.Io << ", partition " << ref.Io[k];
    }
    EXPECT_EQ(off, 0) << "observed intensities off the partition";
    // The correction factor of each row (printed to 1e-6): the preferred
    // orientation, and the weight of the doublet's second component.
    int corr_off = 0;
    for (const reflection& r : p.rows) {
      const double want = (c.terms.g1 != 0 ? preferred_orientation(r.h, p.cell, c.terms) : 1.0) * (r.code == 2 ? c.terms.ratio2 : 1.0);
      if (std::fabs(r.corr - want) > 2e-6 + 1e-5 * want && ++corr_off <= 5)
        ADD_FAILURE() << "(" << r.h[0] << ' ' << r.h[1] << ' ' << r.h[2] << ") code " << r.code << ": CORR " << r.corr
                      << ", expected " << want;
    }
    EXPECT_EQ(corr_off, 0) << "correction factors off";
    for (const auto& [ph, rb] : ref.rb) {
      SCOPED_TRACE(::testing::Message() << "phase " << ph);
      ASSERT_TRUE(p.rb_end.count(ph) && p.rb_cycle.count(ph) && p.rf_end.count(ph));
      EXPECT_NEAR(p.rb_end.at(ph), rb, 0.005 + 3e-3 * rb);
      EXPECT_NEAR(p.rb_cycle.at(ph), rb, 0.002 + 1e-3 * rb);
      const double rf_tol = ref.rf_rounding.at(ph) + 0.02 * ref.rf.at(ph);
      EXPECT_NEAR(p.rf_end.at(ph), ref.rf.at(ph), rf_tol);
      EXPECT_NEAR(p.rf_cycle.at(ph), ref.rf.at(ph), rf_tol);
    }
  }
}

}  // namespace
