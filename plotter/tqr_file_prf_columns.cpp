// The column layout of the engine's profile file: a header line, free-format
// counts, propagation vectors and excluded regions, then tab-separated rows
// of points and reflections, either in separate blocks or combined; phases
// come back from the heights of the reflection marks.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "platform/realwin/realwin.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_detail.h"
#include "plotter/tqr_file_prf.h"

namespace tarquil::tqr_file {

namespace tp = tarquil::tarquil_params;
namespace ff = crystlib::fortran_format;
using namespace detail;

namespace {

// Splits at each tab and keeps empty fields, so a field's index depends only on the number of tabs
// before it: "a", tab, tab, "b" gives three fields, the middle one empty. The readers below
// address fields by fixed index, and merging neighbouring tabs would shift them.
std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> f;
  std::size_t b = 0;
  for (;;) {
    const std::size_t e = line.find('\t', b);
    f.push_back(line.substr(b, e == std::string::npos ? std::string::npos : e - b));
    if (e == std::string::npos) return f;
    b = e + 1;
  }
}

// A blank field, NaN and infinity all count as failure; v may already have been changed when this
// returns false.
bool real_of(const std::string& s, float& v) {
  return !trimmed(s).empty() && ff::read(s, "*", {v}).iostat == 0 && std::isfinite(v);
}

// The "(h k l)" field: three integers of 3 columns between the brackets.
bool indices_of(const std::string& s, int& h, int& k, int& l) {
  const std::size_t a = s.find('('), b = s.find(')');
  if (a == std::string::npos || b == std::string::npos || b < a) return false;
  // The widths are fixed, so indices that fill their columns need no blank between them: "(-10-11
  // 12)" gives -10, -11 and 12.
  return ff::read(s.substr(a + 1, b - a - 1), "(3I3)", {h, k, l}).iostat == 0;
}

// The order of the enumerators is that of the header's space codes 0, 1 and 2, which are cast
// straight to this type; reordering them would change how files are read.
enum class space { two_theta, tof, energy };

}  // namespace

// Works in three passes: collect the distinct heights, order them from high to low, then give each
// reflection the rank of its height. With three phases and marks at -8, -4 and -12, s becomes -4,
// -8, -12, so the mark at -8 belongs to phase 2. A reflection that matches no ranked height keeps
// the phase number it had.
bool phases_from_heights(int nref, int nphase) {
  constexpr float unset = -1.0E32f;
  std::array<float, tp::n_phases_max> t;
  t.fill(unset);
  int n = 0;
  for (int j = 1; j <= nref; ++j) {
    const float h = tp::Y(j, 4);
    bool known = false;
    for (int m = 0; m < n; ++m) known = known || std::abs(h - t[m]) <= tp::eps_small;
    if (known) continue;
    if (over_limit(n + 1, tp::n_phases_max, "distinct heights of reflection marks")) return false;
    t[n++] = h;
  }
  std::array<float, tp::n_phases_max> s;
  s.fill(unset);
  for (int p = 0; p < nphase && p < tp::n_phases_max; ++p) {
    int m = 0;
    for (int q = 1; q < nphase && q < tp::n_phases_max; ++q)
      if (t[q] > t[m]) m = q;
    s[p] = t[m];
    // Taking the chosen height out lets the next pass find the next lower one. With fewer heights
    // than phases the last entries of s stay unset, and the final loop skips them.
    t[m] = unset;
  }
  for (int j = 1; j <= nref; ++j)
    for (int p = 0; p < nphase && p < tp::n_phases_max; ++p)
      if (s[p] != unset && std::abs(tp::Y(j, 4) - s[p]) < 0.1f) tp::num_phase(j) = p + 1;
  return true;
}

// Reads strictly in file order, each part giving the sizes needed for the next: header, counts,
// vectors, excluded regions, heading, rows. An early return leaves in the store whatever was
// already set.
void lecture_fichier_prf_3() {
  unit1.next = 0;
  std::string line;
  tp::ier = next_line(line) ? 0 : 1;
  if (!report("Error reading Title")) return;
  plot_title = line.substr(0, std::min<std::size_t>(line.size(), 70));
  plot_title.resize(70, ' ');
  tp::ier = next_line(line) ? 0 : 1;
  if (!report("Error reading second line !")) return;
  // The number of fields tells the two header forms apart: eight include a space code, seven do
  // not, and then the kind of abscissa follows from g8. With any other number the file is refused
  // without a message.
  const int items = field_count(line);
  int nphase = 0, npts = 0, code = 0;
  float l1 = 0, l2 = 0, g1 = 0, g8 = 0, g9 = 0;
  space sp = space::two_theta;
  if (items == 7) {
    tp::ier = ff::read(line, "(I3,I7,5F12.5)", {nphase, npts, l1, l2, g1, g8, g9}).iostat > 0 ? 1 : 0;
    if (!report("Error reading NPHASE,NPTS,LAMDA1,LAMDA2, GLB1,GLB8,GLB9")) return;
    sp = g8 > 10.0f ? space::tof : space::two_theta;
  } else if (items == 8) {
    tp::ier = ff::read(line, "(I3,I7,5F12.5,I5)", {nphase, npts, l1, l2, g1, g8, g9, code}).iostat > 0 ? 1 : 0;
    if (!report("Error reading NPHASE,NPTS,LAMDA1,LAMDA2, GLB1,GLB8,GLB9, space code")) return;
    if (code < 0 || code > 2) {
      // An unknown space code keeps the abscissa kind of the store.
      sp = tp::x_is_tof ? space::tof : tp::data_energy ? space::energy : space::two_theta;
    } else {
      sp = static_cast<space>(code);
    }
  } else {
    tp::io_ok = false;
    return;
  }
  if (npts < 2 || nphase < 0) {
    tp::io_ok = false;
    return;
  }
  if (over_limit(nphase, tp::n_phases_max, "phases")) return;
  tp::x_is_2theta = sp == space::two_theta;
  tp::x_is_tof = sp == space::tof;
  tp::data_energy = sp == space::energy;
  tp::NPHASE = nphase;
  NPTS_read = npts;
  prf_glb1 = g1;
  prf_glb8 = g8;
  prf_glb9 = g9;
  // Only the number of points is known yet; the store is grown again for the reflections once
  // their counts have been summed.
  if (!grow_profile_store(npts, 0)) return;
  for (int j = 1; j <= 4; ++j) {
    if (sp == space::two_theta) {
      tp::longueur_d_onde(j) = l1;
    } else {
      tp::p1(j) = g8;
      tp::p2(j) = g9;
    }
  }
  (sp == space::two_theta ? wavelength_set : tof_constants_set) = true;

  // Counts: reflections and vectors per phase and the excluded regions.
  std::vector<float> v(static_cast<std::size_t>(2 * nphase + 1));
  // In v the reflection counts of all phases come first, then their vector counts, then the number
  // of excluded regions. One call reads m counts of each kind. With 10 phases the first call fills
  // v[0..7] and v[10..17], the second v[8..9], v[18..19] and, being the last, v[20].
  auto read_counts = [&](int first, int m, bool last) {
    std::vector<float*> out;
    for (int p = 0; p < m; ++p) out.push_back(&v[static_cast<std::size_t>(first + p)]);
    for (int p = 0; p < m; ++p) out.push_back(&v[static_cast<std::size_t>(nphase + first + p)]);
    if (last) out.push_back(&v[static_cast<std::size_t>(2 * nphase)]);
    const int got = read_free(std::span<float* const>(out));
    // A read that gives too few values without an error status is marked here, before report looks
    // at the status.
    if (got < static_cast<int>(out.size()) && tp::ier == 0) tp::ier = -1;
    return report("Error reading num. of reflections & Propagation vectors");
  };
  if (nphase <= 8) {
    if (!read_counts(0, nphase, true)) return;
  } else if (!read_counts(0, 8, false) || !read_counts(8, nphase - 8, true)) {
    return;
  }
  // A count is a whole number; one beyond 1e8 (an infinite one included)
  // describes no file that can be read and would not fit an integer once
  // summed over the phases.
  for (float c : v)
    if (!(c >= 0.0f && c <= 1.0e8f) || c != std::floor(c)) {
      erroneous_format();
      return;
    }
  int nref = 0, nk = 0;
  for (int p = 0; p < nphase; ++p) {
    // With at most 16 phases of at most 1e8 reflections the sum stays within 1.6e9, which an int
    // holds.
    nref += static_cast<int>(v[static_cast<std::size_t>(p)]);
    const int k = static_cast<int>(v[static_cast<std::size_t>(nphase + p)]);
    if (over_limit(k, tp::n_vectors_max, "propagation vectors of a phase")) return;
    nk += k;
  }
  const int nexc = static_cast<int>(v[static_cast<std::size_t>(2 * nphase)]);
  if (over_limit(nexc, tp::n_excluded_max, "excluded regions")) return;
  tp::n_excluded_regions = nexc;
  if (!grow_profile_store(nref, nref)) return;

  // Points, marks and excluded limits all pass through this one conversion, so they stay on the
  // same axis. The header constants must be in the store before its first use, since the profile
  // functions correct with them.
  auto abscissa = [&](float x) {
    switch (sp) {
      case space::two_theta: return profile_shift(x);
      case space::tof: return profile_tof(x);
      case space::energy: return x - g1;
    }
    return x;
  };
  for (int p = 1; p <= nphase; ++p)
    for (int j = 1; j <= static_cast<int>(v[static_cast<std::size_t>(nphase + p - 1)]); ++j) {
      tp::ier = next_line(line) ? 0 : -1;
      if (!report("Error reading propagation vectors")) return;
      line.resize(30, ' ');
      tp::vecteur_k(p, j) = "[" + line + "]";
    }
  if (nk == 0)
    for (int r = 1; r <= nref; ++r) tp::I_vect_K(r) = 0;
  for (int j = 1; j <= nexc; ++j) {
    float lo = 0, hi = 0;
    tp::ier = next_line(line) ? 0 : -1;
    if (tp::ier == 0) tp::ier = ff::read(line, "(2F14.5)", {lo, hi}).iostat > 0 ? 1 : 0;
    if (!report("Error reading excluded regions")) return;
    tp::ALOW(j) = abscissa(lo);
    tp::AHIGH(j) = abscissa(hi);
  }
  tp::ier = next_line(line) ? 0 : 1;
  if (!report("Error reading comment line !")) return;
  // Trailing blanks do not count. A blank heading gives npos + 1, which wraps to 0, and is refused
  // like any other unknown length.
  const std::size_t L = line.find_last_not_of(' ') + 1;
  if (L != 46 && L != 52) {
    tp::io_ok = false;  // a heading of neither layout
    return;
  }
  const bool combined = L == 52;

  // All three values are parsed before anything is stored, so a bad row leaves point i as it was.
  auto point = [&](int i, const std::vector<std::string>& f) {
    float x = 0, yo = 0, yc = 0;
    if (f.size() < 3 || !real_of(f[0], x) || !real_of(f[1], yo) || !real_of(f[2], yc)) return false;
    const float a = abscissa(x);
    tp::X(i, 1) = tp::X(i, 2) = tp::X(i, 3) = a;
    tp::Y(i, 1) = yo;
    tp::Y(i, 2) = yc;
    return true;
  };
  // A reflection from its position, mark height, (h k l) and vector fields.
  auto reflection = [&](int j, const std::string& pos, const std::string& height, const std::string& ind,
                        const std::string& kv) {
    float x = 0, y = 0;
    int h = 0, k = 0, l = 0, ivk = 0;
    if (!real_of(pos, x) || !real_of(height, y) || !indices_of(ind, h, k, l)) return false;
    // The status is not tested: a vector number that cannot be read does not reject the
    // reflection.
    ff::read(kv, "*", {ivk});
    tp::X(j, 4) = abscissa(x);
    tp::Y(j, 4) = y;
    set_hkl_label(j, h, k, l);
    tp::I_vect_K(j) = ivk;
    return true;
  };
  int points = 0, refl = 0;
  if (!combined) {
    // The count is tested before next_line is called; the other way round, the end of this loop
    // would swallow the first reflection row.
    for (int i = 1; i <= npts && next_line(line); ++i)
      if (point(i, split_tabs(line))) points = i;
    for (int j = 1; j <= nref && next_line(line); ++j) {
      const std::vector<std::string> f = split_tabs(line);
      if (f.size() >= 8 && reflection(j, f[0], f[5], f[6], f[7])) refl = j;
    }
  } else {
    // Row i of the combined layout carries point i and, while i is within both counts, reflection
    // i in fields 5 to 8. With 3000 points and 40 reflections only the first 40 rows are tried for
    // a reflection.
    const int m = std::min(npts, nref);
    for (int i = 1; i <= npts && next_line(line); ++i) {
      const std::vector<std::string> f = split_tabs(line);
      if (point(i, f)) points = i;
      if (i <= m && f.size() >= 9 && reflection(i, f[5], f[6], f[7], f[8])) refl = i;
    }
  }
  (void)points;
  tp::nombre_de_points(1) = tp::nombre_de_points(2) = tp::nombre_de_points(3) = npts;
  // Combined rows end with the points: the reflections read are the ones kept.
  tp::nombre_de_points(4) = combined ? refl : nref;
  // Set before the phases are worked out, because phases_from_heights clears it again when it
  // refuses the marks; it also needs the count of slot 4 set just above.
  tp::io_ok = true;
  phases_from_heights(tp::nombre_de_points(4), nphase);
}

}  // namespace tarquil::tqr_file
