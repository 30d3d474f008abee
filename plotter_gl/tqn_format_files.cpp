// Module tqn_format_files: the profile-file reader (column layout of the
// profile-output options +3 and -3).
#include "plotter_gl/tqn_format_files.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_diffpatt_io.h"
#include "crystlib/otl_read_checks.h"
#include "crystlib/units.h"
#include "plotter_gl/tqn_oper_profiles.h"

namespace tarquilgl::tqn_format_files {

namespace pg = tqn_param_global;
namespace ff = crystlib::fortran_format;
using crystlib::farray;
using crystlib::rtrim;

namespace {

// Start value of the searches for extremes: a minimum starts at big and a maximum at -big, so the
// first finite value replaces either.
constexpr float big = std::numeric_limits<float>::max();

// The file's lines, read whole (a carriage return before the newline dropped).
struct line_source {
  std::vector<std::string> lines;
  // Index of the line to be read next. As it counts from 0, it is also the number, counted from 1,
  // of the line read last, which name_the_place relies on.
  size_t next = 0;
  bool ended = false;  // a line was asked for past the last one
  bool get(std::string& l) {
    if (next >= lines.size()) {
      ended = true;
      return false;
    }
    l = lines[next++];
    return true;
  }
  // Lines not yet read. The readers compare the counts a file announces with this before they
  // allocate arrays of that size.
  size_t left() const { return lines.size() - next; }
};

// Integers of a free-format read: blanks, tabs and commas separate them; the
// read goes on over lines until n values are taken.
bool read_free_ints(line_source& src, int n, std::vector<int>& out) {
  // Whatever follows the n-th value on its line is dropped, so the next read starts on a fresh
  // line. With n = 5, the lines "120 80" and "0 0 1 7" give 120, 80, 0, 0, 1 and the 7 is lost.
  // The result is false at the end of the file or on an item that does not read as an integer.
  out.clear();
  std::string l;
  while (static_cast<int>(out.size()) < n) {
    if (!src.get(l)) return false;
    size_t i = 0;
    while (i < l.size() && static_cast<int>(out.size()) < n) {
      while (i < l.size() && (l[i] == ' ' || l[i] == '\t' || l[i] == ',')) ++i;
      if (i >= l.size()) break;
      size_t j = i;
      while (j < l.size() && l[j] != ' ' && l[j] != '\t' && l[j] != ',') ++j;
      int v = 0;
      if (ff::read(l.substr(i, j - i), "*", {v}).iostat != 0) return false;
      out.push_back(v);
      i = j;
    }
  }
  return true;
}

// Time-of-flight positions lose the zero shift alone; angles lose the zero shift and the cosine
// and sine terms. Points and excluded regions both pass through here, so they stay on one scale.
float corrected(float x, bool tof, float glb1, float glb8, float glb9) {
  return tof ? x - glb1 : x - ancla_angular(x, glb1, glb8, glb9);
}

// Returns nothing, so that a reader can set the error and leave in a single "return fail(...)".
void fail(int& ierr, std::string& msg, std::string text) {
  ierr = 1;
  msg = std::move(text);
}

// A count the file has too few lines for: refused as a file that ends early.
void too_short(line_source& src, int& ierr, std::string& msg, std::string text) {
  // Setting the flag makes name_the_place report where the file ends instead of quoting the last
  // line read, which is not itself at fault.
  src.ended = true;
  fail(ierr, msg, std::move(text));
}


// n values of a block written per_line to a line under fmt (one value's
// edit descriptors); a block of no values still takes one line.
template <class T>
bool read_block(line_source& src, int n, int per_line, const std::string& fmt, T* out) {
  // With n = 20 and per_line = 8 the lines give 8, 8 and 4 values, the last one read under
  // "(4(...))". The loop tests its condition at the end so that n = 0 still takes its one line;
  // out is not written then, but callers must still pass some pointer. block_lines counts lines by
  // the same rule and has to stay in step with this.
  std::string l;
  int done = 0;
  do {
    if (!src.get(l)) return false;
    const int take = std::min(per_line, n - done);
    if (take <= 0) return true;
    std::vector<ff::in_item> items;
    items.reserve(static_cast<size_t>(take));
    // Each item refers to its place in out, so the read stores straight into the caller's array,
    // which must be contiguous and hold n values.
    for (int i = 0; i < take; ++i) items.emplace_back(out[done + i]);
    if (ff::read(l, "(" + std::to_string(take) + "(" + fmt + "))", std::span<const ff::in_item>(items)).iostat != 0)
      return false;
    done += take;
  } while (done < n);
  return true;
}

// A profile file gives x, the observed and the calculated curve: the flags
// say so, for the x-space conversions (which reverse ycalc only when it is
// flagged) and for the drawing of the curves.
void mark_profile_arrays(typebas& bas) {
  bas.x_allocated = bas.y_allocated = bas.ycalc_allocated = true;
}

// Lines a block of n values at per_line a line takes.
long long block_lines(long long n, int per_line) { return std::max<long long>(1, (n + per_line - 1) / per_line); }

void set_labels_from_codes(typeadd& add) {
  for (int i = 1; i <= add.nrefl; ++i) {
    // Undoes the packing of refl_code: the lowest three bytes hold l, k and h, each raised by 128.
    // Code 159482495 has the bytes 127, 130 and 129 from the lowest up, hence l = -1, k = 2, h =
    // 1. The magnitude is used because a negative code marks a phase past the eighth; widening
    // first keeps the most negative int from overflowing.
    const long long a = std::llabs(static_cast<long long>(add.ReflCode(i)));
    const int l = static_cast<int>(a % 256) - 128, k = static_cast<int>((a / 256) % 256) - 128,
              h = static_cast<int>((a / 65536) % 256) - 128;
    const int p = add.ReflNPhase(i), v = add.ReflPropagV(i);
    // v = 0 means no propagation vector. Both indices are checked against the table before an
    // element's address is taken. refl_label reads three floats from that address, which works
    // because the first dimension of Vk, the components, is contiguous.
    const bool has_vk = add.Vk.allocated() && v >= 1 && v <= add.Vk.size(2) && p >= 1 && p <= add.Vk.size(3);
    add.ReflIndiceText(i) = refl_label(h, k, l, p, v, has_vk ? &add.Vk(1, v, p) : nullptr);
  }
}

void allocate_reflections(typeadd& add, int nrefl) {
  add.nrefl = nrefl;
  // Without reflections the arrays stay unallocated, so a caller must not take the address of
  // their first element; read_older passes a dummy variable instead.
  if (nrefl <= 0) return;
  add.ReflCode = farray<int, 1>(nrefl);
  add.ReflNPhase = farray<int, 1>(nrefl);
  add.ReflXpos = farray<float, 1>(nrefl);
  add.ReflIndiceText = farray<std::string, 1>(nrefl);
  add.ReflPropagV = farray<int, 1>(nrefl);
}

// The older fixed-column layout (second line "3111").
void read_older(line_source& src, typebas& bas, typeadd& add, int& ierr, std::string& msg) {
  // The order of the records is fixed: range and step, phase and point counts, counts per phase,
  // observed curve, calculated curve, reflection codes, positions, excluded regions, then
  // propagation vectors with their indices. There is no x column; x is computed at the end from
  // the first angle and the step.
  std::string l;
  float thmax = 0, thmin = 0, step = 0;
  int ivers = 0;
  if (!src.get(l) || ff::read(l, "(F8.3,F8.3,F8.5,I8)", {thmax, thmin, step, ivers}).iostat != 0)
    return fail(ierr, msg, "ERROR: thmax,thmin,ste,ivers");
  bas.xmin = thmin;
  bas.xmax = thmax;
  int nphases = 0, npts = 0;
  float lam1 = 0, lam2 = 0, glb1 = 0, glb8 = 0, glb9 = 0;
  if (!src.get(l) || ff::read(l, "(I3,I7,5F10.5)", {nphases, npts, lam1, lam2, glb1, glb8, glb9}).iostat != 0)
    return fail(ierr, msg, "ERROR: nphases,npts,lambda1,lambda2,glb1,glb8,glb9");
  if (nphases < 0) return fail(ierr, msg, "ERROR: negative number of phases");
  if (nphases > max_prf_phases) return fail(ierr, msg, "ERROR: more than 16 phases");
  add.nphase = nphases;
  bas.lambda1 = lam1;
  bas.lambda2 = lam2;
  if (npts < 1) return fail(ierr, msg, "ERROR: npts <= 0");
  // The observed and the calculated curve each take a block of eight values a line. For 100 points
  // that is 13 lines each, so at least 26 lines must remain. The fuller check below has to wait
  // for the reflection counts.
  if (2 * block_lines(npts, 8) > static_cast<long long>(src.left()))
    return too_short(src, ierr, msg, "ERROR: npts = " + std::to_string(npts) + " exceeds the lines of the file");
  std::array<int, max_prf_phases> ic{}, nvk{};
  {
    // The line holds all reflection counts first and all vector counts after them. Two phases give
    // four values: ic of phases 1 and 2, then nvk of phases 1 and 2.
    std::vector<int> v(static_cast<size_t>(2 * std::min(nphases, 8)));
    // The items refer to the elements of v, so v must not be resized between here and the read.
    std::vector<ff::in_item> items(v.begin(), v.end());
    const int first = std::min(nphases, 8);
    // The counts past the eighth stand in I3 fields, or in I5 fields as the
    // engine writes them: the line's length tells which.
    const int past8 = std::max(0, 2 * first - 8);
    // Looks at the next line without taking it. Six phases have twelve counts, four of them past
    // the eighth: narrow fields end at column 40 + 12 = 52, fields of five at column 60. A trimmed
    // line longer than 52 is therefore read as wide.
    const bool wide = past8 > 0 && static_cast<int>(rtrim(src.next < src.lines.size() ? src.lines[src.next] : "").size()) >
                                       40 + 3 * past8;
    if (!src.get(l) || ff::read(l, wide ? "(16I5)" : "(8I5,8I3)", std::span<const ff::in_item>(items)).iostat != 0)
      return fail(ierr, msg, nphases <= 8 ? "ERROR: reading nphases <= 8" : "ERROR: reading nphases > 8 (Part 1)");
    for (int p = 0; p < first; ++p) {
      ic[p] = v[p];
      nvk[p] = v[first + p];
    }
    if (nphases > 8) {
      // Phases 9 and up have a line of their own in the same arrangement, reflection counts before
      // vector counts.
      const int rest = nphases - 8;
      std::vector<int> w(static_cast<size_t>(2 * rest + 1));
      std::vector<ff::in_item> wi(w.begin(), w.end());
      if (!src.get(l) || ff::read(l, "(17I5)", std::span<const ff::in_item>(wi)).iostat != 0)
        return fail(ierr, msg, "ERROR: reading nphases > 8 (Part 2)");
      for (int p = 0; p < rest; ++p) {
        ic[8 + p] = w[p];
        nvk[8 + p] = w[rest + p];
      }
    }
  }
  // Summed in a wider type, since sixteen counts that each fit an int can exceed one together.
  long long nrefl = 0, nvec = 0;
  int maxnvk = 0;
  for (int p = 0; p < nphases; ++p) {
    if (ic[p] < 0 || nvk[p] < 0)
      return fail(ierr, msg, nphases <= 8 ? "ERROR: reading nphases <= 8" : "ERROR: reading nphases > 8 (Part 1)");
    nrefl += ic[p];
    nvec += nvk[p];
    maxnvk = std::max(maxnvk, nvk[p]);
  }
  // Lines still needed: two curve blocks, the codes at 8 a line, the positions at 10 a line and
  // one line for the number of excluded regions. With propagation vectors there is also a line per
  // vector and the index block at 24 a line. For 16 points, 10 reflections and no vectors this is
  // 4 + 2 + 1 + 1 = 8. The excluded regions themselves are not yet known and not counted.
  if (2 * block_lines(npts, 8) + block_lines(nrefl, 8) + block_lines(nrefl, 10) + 1 +
          (nvec != 0 ? nvec + block_lines(nrefl, 24) : 0) >
      static_cast<long long>(src.left()))
    return too_short(src, ierr, msg, "ERROR: the counts exceed the lines of the file");
  bas.npts = npts;
  bas.x = farray<float, 1>(npts);
  bas.y = farray<float, 1>(npts);
  bas.ycalc = farray<float, 1>(npts);
  mark_profile_arrays(bas);
  add.Nvk = farray<int, 1>(nphases);
  for (int p = 1; p <= nphases; ++p) add.Nvk(p) = nvk[p - 1];
  // The table is sized for the phase with the most vectors. A phase with fewer leaves its later
  // columns unread, and Nvk tells how many count.
  add.Vk = farray<float, 3>(3, maxnvk, nphases);
  allocate_reflections(add, static_cast<int>(nrefl));
  const int nr = static_cast<int>(nrefl);
  if (!read_block(src, npts, 8, "F7.0,1X", &bas.y(1))) return fail(ierr, msg, "ERROR: reading Yobs values");
  if (!read_block(src, npts, 8, "F7.0,1X", &bas.ycalc(1))) return fail(ierr, msg, "ERROR: reading Ycalc values");
  int dummy_i = 0;
  float dummy_f = 0;
  if (!read_block(src, nr, 8, "I10", nr > 0 ? &add.ReflCode(1) : &dummy_i))
    return fail(ierr, msg, "ERROR: loading reflection codes");
  for (int i = 1; i <= nr; ++i) {
    // The divisor is 8 * 256 * 65536, the weight refl_code gives to the phase number, so 159482495
    // gives 1. A negative quotient stands for a phase past the eighth: -1 gives 8 + 1 = 9.
    const int q = add.ReflCode(i) / 134217728;
    add.ReflNPhase(i) = q < 0 ? 8 - q : q;
    // A code naming no phase of the file would index the phase tables.
    if (add.ReflNPhase(i) < 1 || add.ReflNPhase(i) > std::max(nphases, 1))
      return fail(ierr, msg, "ERROR: loading reflection codes");
  }
  // The positions are kept as the file gives them; the zero correction below is applied to the x
  // of the points and to the excluded regions.
  if (!read_block(src, nr, 10, "F8.3", nr > 0 ? &add.ReflXpos(1) : &dummy_f))
    return fail(ierr, msg, "ERROR: loading angular positions of reflections");
  int nexcl = 0;
  if (!src.get(l) || ff::read(l, "(I8)", {nexcl}).iostat != 0 || nexcl < 0)
    return fail(ierr, msg, "ERROR: reading number of exclude regions");
  // excl_min and excl_max are written by index below, so the number is checked against their limit
  // before the loop.
  if (nexcl > pg::max_excluded_regions) return fail(ierr, msg, "ERROR: more than 10 excluded regions");
  for (int k = 0; k < nexcl; ++k) {
    float lo = 0, hi = 0;
    if (!src.get(l) || ff::read(l, "(F8.2,F8.2)", {lo, hi}).iostat != 0)
      return fail(ierr, msg, "ERROR: reading exclude regions");
    // The limits get the same correction as the points, otherwise a region would sit beside the
    // points it is meant to cover.
    add.excl_min[k] = lo - ancla_angular(lo, glb1, glb8, glb9);
    add.excl_max[k] = hi - ancla_angular(hi, glb1, glb8, glb9);
  }
  add.nexcl = nexcl;
  // The vector lines and the index block exist only when some phase has a vector. Trying to read
  // them otherwise would run into the end of the file.
  if (nvec != 0) {
    for (int p = 1; p <= nphases; ++p)
      for (int j = 1; j <= nvk[p - 1]; ++j)
        if (!src.get(l) || ff::read(l, "(3F10.5)", {add.Vk(1, j, p), add.Vk(2, j, p), add.Vk(3, j, p)}).iostat != 0)
          return fail(ierr, msg, "ERROR: reading propagation vectors");
    if (!read_block(src, nr, 24, "I3", nr > 0 ? &add.ReflPropagV(1) : &dummy_i))
      return fail(ierr, msg, "ERROR: reading indices of propagation vectors");
  }
  // Has to come after the phases, the vectors and the vector indices have been read, since each
  // label is made from all three.
  set_labels_from_codes(add);
  for (int i = 1; i <= npts; ++i) {
    // Computed from the index and not by repeated addition, so rounding errors do not pile up
    // along the pattern. From 10 with step 0.05 the third point lies at 10 + 2 * 0.05 = 10.1,
    // before the correction.
    const float x = thmin + static_cast<float>(i - 1) * step;
    bas.x(i) = x - ancla_angular(x, glb1, glb8, glb9);
  }
  float ymax = -big, ymin = big;
  for (int i = 1; i <= npts; ++i) {
    // The maximum covers both curves, the minimum the observed one alone.
    ymax = std::max({ymax, bas.y(i), bas.ycalc(i)});
    ymin = std::min(ymin, bas.y(i));
  }
  bas.ymax = ymax;
  bas.ymin = ymin;
  // This layout has no field for the kind of x, so the first point decides: no angle exceeds 180,
  // and a larger value is taken as a time of flight.
  bas.scattering_variable = bas.x(1) <= 180.0f ? "2theta" : "TOF";
  ierr = 0;
}

// The integrated-intensity layout (second line " Sin"): one reflection a
// line; blank lines are skipped.
void read_mono(line_source& src, typebas& bas, typeadd& add, int& ierr, std::string& msg) {
  // The filled lines are collected first: their number sizes the arrays, and their indices let an
  // error name the line as counted in the file, blank lines included.
  std::vector<size_t> rows;
  for (size_t i = src.next; i < src.lines.size(); ++i)
    if (!rtrim(src.lines[i]).empty()) rows.push_back(i);
  const int n = static_cast<int>(rows.size());
  bas.npts = n;
  bas.x = farray<float, 1>(n);
  bas.y = farray<float, 1>(n);
  bas.ycalc = farray<float, 1>(n);
  mark_profile_arrays(bas);
  add.nphase = 1;
  allocate_reflections(add, n);
  for (int i = 1; i <= n; ++i) {
    float u1 = 0, u2 = 0;
    int h = 0, k = 0, l = 0;
    // Free format: x, observed, calculated, two numbers that are read past, then h, k and l.
    if (ff::read(src.lines[rows[static_cast<size_t>(i - 1)]], "*", {bas.x(i), bas.y(i), bas.ycalc(i), u1, u2, h, k, l})
            .iostat != 0) {
      src.next = rows[static_cast<size_t>(i - 1)] + 1;  // the line refused
      return fail(ierr, msg, "ERROR: reading reflection line " + std::to_string(src.next));
    }
    add.ReflNPhase(i) = 1;
    // Every point is itself a reflection here, so its mark stands at the point's own x.
    add.ReflXpos(i) = bas.x(i);
    add.ReflIndiceText(i) = refl_label(h, k, l, 1, 0, nullptr);
    // Each index has one byte in the code and is limited to -128 to 127, since a larger one would
    // spill into its neighbour. The label keeps the full value: h = 200 reads 200 in the text and
    // 127 in the code.
    add.ReflCode(i) = refl_code(1, std::clamp(h, -128, 127), std::clamp(k, -128, 127), std::clamp(l, -128, 127));
  }
  // A file without reflection lines is still accepted. It gets no ranges and no scattering
  // variable, and its kind stays "PRF" as set by read_format_prf.
  if (n > 0) {
    float xmin = big, xmax = -big, ymax = -big, ymin = big;
    for (int i = 1; i <= n; ++i) {
      xmin = std::min(xmin, bas.x(i));
      xmax = std::max(xmax, bas.x(i));
      ymax = std::max({ymax, bas.y(i), bas.ycalc(i)});
      ymin = std::min(ymin, bas.y(i));
    }
    bas.xmin = xmin;
    bas.xmax = xmax;
    bas.ymin = ymin;
    bas.ymax = ymax;
    bas.scattering_variable = "mono";
    add.source_kind = "MONO";
  }
  ierr = 0;
}
// The message of a refused file names it and the line the reader stopped at,
// quoted, or the line after which the file ends.
void name_the_place(const line_source& src, const std::string& file, std::string& msg) {
  namespace rc = crystlib::read_checks;
  const int n = static_cast<int>(src.next);
  // Either a read ran past the last line or a count asked for more lines than there are. No single
  // line can be quoted, so the place is given as the end of the file.
  if (src.ended) {
    msg = rc::refusal(rc::place{file, 0, ""}, msg) + ": the file ends after line " + std::to_string(src.lines.size());
  } else if (msg.find('\r') != std::string::npos) {
    msg = rc::refusal(rc::place{file, n, ""}, "") + msg;  // a message of several lines quotes the line itself
  } else {
    // The test on n keeps the index from going below zero when no line has been taken yet.
    msg = rc::refusal(rc::place{file, n, n >= 1 ? src.lines[static_cast<size_t>(n - 1)] : ""}, msg);
  }
}

}  // namespace

// Blanks alone separate words; a tab counts as part of a word. A line without words gives 0, so
// the result is never negative.
int number_columns(std::string_view line) {
  int words = 0;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size()) break;
    ++words;
    while (i < line.size() && line[i] != ' ') ++i;
  }
  return words > 0 ? words - 1 : 0;
}

float ancla_angular(float x, float zero, float cos_term, float sin_term, bool zero_only) {
  if (zero_only) return zero;
  // x is a full scattering angle in degrees, and dividing by 360 instead of 180 gives half of it
  // in radians. For x = 60 theta is 30 degrees: with zero = 0.01, cos_term = 0 and sin_term = 0.02
  // the result is 0.01 + 0.02 * 0.5 = 0.02. Callers subtract it from x.
  const float theta = x * 3.14159265f / 360.0f;
  const double s = static_cast<double>(zero) + static_cast<double>(cos_term) * std::cos(static_cast<double>(theta)) +
                   static_cast<double>(sin_term) * std::sin(static_cast<double>(theta));
  return static_cast<float>(s);
}

int refl_code(int c, int h, int k, int l) {
  // From the lowest byte up the code holds l + 128, k + 128 and h + 128, and above them c * 8 + 1.
  // The indices must lie in -128 to 127, which callers see to by clamping. For c = 1 and (1, 2,
  // -1): (9 * 256 + 129) * 65536 + 130 * 256 + 127 = 159482495.
  const long long code = ((static_cast<long long>(c) * 8 + 1) * 256 + h + 128) * 65536 + (k + 128) * 256 + (l + 128);
  // Keeps the low 32 bits and reads them as a signed number, so a negative c gives a negative
  // code.
  return static_cast<int>(static_cast<unsigned>(static_cast<unsigned long long>(code) & 0xffffffffu));
}

std::string refl_label(int h, int k, int l, int phase, int v, const float* vk) {
  // Reflection 1 0 0 of phase 1 gives " (  1  0  0) ph: 1".
  std::string t = ff::write("(A,3I3,A,I2)", {" (", h, k, l, ") ph:", phase});
  // The vector's components are added, not its number: for (0.5, 0, 0) the text goes on with ",
  // nvk[ 0.5000 0.0000 0.0000]". Both a nonzero v and a pointer are needed, so a reflection whose
  // vector is not in the table gets the short label.
  if (v != 0 && vk != nullptr) t += ff::write("(A,3F7.4,A)", {", nvk[", vk[0], vk[1], vk[2], "]"});
  return rtrim(t.substr(0, 60));
}

namespace {

void read_prf_lines(line_source& src, typebas& bas, typeadd& add, int& ierr, std::string& msg);

}  // namespace

void read_format_prf(std::string_view filename_in, typebas& bas, typeadd& add, int& ierr, std::string& msg) {
  // Failure is assumed until a layout reader reaches its end and sets 0.
  ierr = 1;
  // Both records are cleared before the file is looked at, so after a failed read no data of the
  // previous profile remains in them.
  tqn_oper_profiles::flush_typebas(bas);
  tqn_oper_profiles::flush_typeadd(add);
  const std::string filename = rtrim(filename_in);
  std::error_code ec;
  // The error code overload reports a bad path as "not a file" instead of throwing. Up to the
  // point where the lines are loaded, a refusal keeps its plain message, as there is no line to
  // point to.
  if (!std::filesystem::is_regular_file(filename, ec)) return fail(ierr, msg, "ERROR 00: File not found");
  line_source src;
  {
    std::ifstream in(filename, std::ios::binary);
    if (!in) return fail(ierr, msg, "Error open file");
    std::string l;
    while (std::getline(in, l)) {
      // Done on the first line alone and before it is stored: a mark left in front would end up in
      // the title and hide the "IGOR" test.
      if (src.lines.empty()) crystlib::units::drop_utf8_bom(l);  // an editor's byte-order mark
      if (!l.empty() && l.back() == '\r') l.pop_back();
      src.lines.push_back(std::move(l));
    }
  }
  const size_t cut = filename.rfind(pg::dir_sep);
  // The directory is stored without its closing separator. A name with no separator, or with its
  // last one in first position, goes whole into filename.
  if (cut != std::string::npos && cut >= 1) {
    add.directory = filename.substr(0, cut);
    add.filename = filename.substr(cut + 1);
  } else {
    add.filename = filename;
  }
  // Set before reading because it holds for most layouts; read_mono replaces it with "MONO".
  add.source_kind = "PRF";
  read_prf_lines(src, bas, add, ierr, msg);
  if (ierr != 0) name_the_place(src, add.filename, msg);
}

namespace {

void read_prf_lines(line_source& src, typebas& bas, typeadd& add, int& ierr, std::string& msg) {
  std::string line1, line2;
  if (!src.get(line1)) return fail(ierr, msg, "ERROR: Reading line 1");
  // Only the first 80 characters of each of the two leading lines are looked at.
  line1 = line1.substr(0, std::min<size_t>(line1.size(), 80));
  if (line1.rfind("IGOR", 0) == 0) return fail(ierr, msg, "ERROR: file type IGOR");
  bas.title = rtrim(line1);
  if (!src.get(line2)) return fail(ierr, msg, "ERROR: Reading line 2");
  line2 = line2.substr(0, std::min<size_t>(line2.size(), 80));
  // The start of the second line chooses the layout. Both special readers go on from the third
  // line; any other second line must be the header parsed below.
  if (line2.rfind("3111", 0) == 0) return read_older(src, bas, add, ierr, msg);
  if (line2.rfind(" Sin", 0) == 0) return read_mono(src, bas, add, ierr, msg);
  const int ncol = number_columns(line2);
  if (ncol != 7 && ncol != 8) return fail(ierr, msg, "Error in number of columns");

  // Header.
  int nphases = 0, npts = 0, kind = 0;
  float lam1 = 0, lam2 = 0, glb1 = 0, glb8 = 0, glb9 = 0;
  if (ncol == 7) {
    if (ff::read(line2, "(I3,I7,5F12.5)", {nphases, npts, lam1, lam2, glb1, glb8, glb9}).iostat != 0)
      return fail(ierr, msg, "Error reading (col=7): nphases,npts,lambda1,lambda2, glb1, ...");
  } else if (ff::read(line2, "(I3,I7,5F12.5,I5)", {nphases, npts, lam1, lam2, glb1, glb8, glb9, kind}).iostat != 0) {
    return fail(ierr, msg, "Error reading (col=8): nphases,npts,lambda1,lambda2, glb1, ...");
  }
  // The eight-column header states the kind, 1 being time of flight. The seven-column one does
  // not, so the size of glb8 decides: 0.02 is read as a cosine term of an angular pattern, 7500 as
  // a time-of-flight constant.
  const bool tof = ncol == 7 ? glb8 > 10.0f : kind == 1;
  bas.scattering_variable = tof ? "TOF" : "2theta";
  // For time of flight the two wavelength fields carry glb8 and glb9 instead, which corrected()
  // does not use in that case.
  bas.lambda1 = tof ? glb8 : lam1;
  bas.lambda2 = tof ? glb9 : lam2;
  if (nphases < 0) return fail(ierr, msg, "ERROR: negative number of phases");
  if (nphases > max_prf_phases) return fail(ierr, msg, "ERROR: more than 16 phases");
  add.nphase = nphases;
  if (npts < 1) return fail(ierr, msg, "ERROR Format Special: npts <= 0");
  // Each point has a line of its own after the header: a count the file
  // cannot hold is refused before anything is allocated.
  if (static_cast<size_t>(npts) > src.left())
    return too_short(src, ierr, msg, "ERROR: npts = " + std::to_string(npts) + " exceeds the lines of the file");

  // Counts.
  std::array<int, max_prf_phases> ic{}, nvk{};
  int nexcl = 0;
  {
    std::vector<int> v;
    const int first = std::min(nphases, 8);
    const bool two = nphases > 8;
    // Up to eight phases everything is in one group: three phases need 3 + 3 + 1 = 7 integers, the
    // last being the number of excluded regions. With more phases that number closes the second
    // group: ten phases take 16 integers here, then 2 + 2 + 1 = 5 below. The second group starts
    // on a new line, since the read drops the rest of its last one.
    if (!read_free_ints(src, 2 * first + (two ? 0 : 1), v)) return fail(ierr, msg, "Error reading: ic, nvk");
    for (int p = 0; p < first; ++p) {
      ic[p] = v[p];
      nvk[p] = v[first + p];
    }
    if (!two) {
      nexcl = v[2 * first];
    } else {
      const int rest = nphases - 8;
      if (!read_free_ints(src, 2 * rest + 1, v)) return fail(ierr, msg, "Error reading: ic, nvk");
      for (int p = 0; p < rest; ++p) {
        ic[8 + p] = v[p];
        nvk[8 + p] = v[rest + p];
      }
      nexcl = v[2 * rest];
    }
  }
  long long nrefl_ll = 0, nvec_ll = 0;
  for (int p = 0; p < nphases; ++p) {
    if (ic[p] < 0 || nvk[p] < 0) return fail(ierr, msg, "Error reading: ic, nvk");
    nrefl_ll += ic[p];
    nvec_ll += nvk[p];
  }
  if (nexcl < 0) return fail(ierr, msg, "Error reading excluded regions");
  if (nexcl > pg::max_excluded_regions) return fail(ierr, msg, "ERROR: more than 10 excluded regions");
  const size_t after_counts = src.left();
  // Lines needed whatever the option: one per vector, one per excluded region, the heading and one
  // per point. Reflections are left out until the heading tells whether they have lines of their
  // own. The cast is sound because negative counts have been refused above.
  if (static_cast<unsigned long long>(nvec_ll + nexcl + 1 + npts) > after_counts)
    return too_short(src, ierr, msg, "ERROR: the counts exceed the lines of the file");
  int maxnvk = 0;
  for (int p = 0; p < nphases; ++p) maxnvk = std::max(maxnvk, nvk[p]);
  // One entry per phase, telling how many of the maxnvk columns of Vk belong to it.
  add.Nvk = farray<int, 1>(nphases);
  for (int p = 1; p <= nphases; ++p) add.Nvk(p) = nvk[p - 1];
  add.Vk = farray<float, 3>(3, maxnvk, nphases);

  // Propagation vectors.
  std::string l;
  if (nvec_ll != 0)
    for (int p = 1; p <= nphases; ++p)
      for (int j = 1; j <= nvk[p - 1]; ++j) {
        if (!src.get(l) || ff::read(l, "(3F10.5)", {add.Vk(1, j, p), add.Vk(2, j, p), add.Vk(3, j, p)}).iostat != 0)
          return fail(ierr, msg, "Error reading propagation vectors");
      }
  // Excluded regions.
  for (int k = 0; k < nexcl; ++k) {
    float lo = 0, hi = 0;
    if (!src.get(l) || ff::read(l, "(2F14.5)", {lo, hi}).iostat != 0) return fail(ierr, msg, "Error reading excluded regions");
    // Brought to the corrected scale of the points, with the same choice between time and angle.
    add.excl_min[k] = corrected(lo, tof, glb1, glb8, glb9);
    add.excl_max[k] = corrected(hi, tof, glb1, glb8, glb9);
  }
  add.nexcl = nexcl;
  // Heading: its length tells the option.
  if (!src.get(l)) return fail(ierr, msg, "Error reading headings of columns");
  const std::string heading = rtrim(l.substr(0, std::min<size_t>(l.size(), 132)));
  // After trimming, 52 characters mean that points and reflections share rows (Prf=-3), and 46
  // that the reflections follow the points on their own lines (Prf=+3). Any other length is
  // refused.
  const bool combined = heading.size() == 52;
  if (heading.size() != 46 && !combined)
    return fail(ierr, msg, std::string("Error! Prf is not => Prf=+3 or Prf=-3!") + '\r' + "Line read: " + heading);
  // A combined file carries a reflection on a point row only: those past the
  // last point have no data and are not kept.
  if (combined) nrefl_ll = std::min<long long>(nrefl_ll, npts);
  // In the separate layout each reflection takes a line after the points, which can be checked
  // only now that the heading is known.
  if (!combined && static_cast<unsigned long long>(npts + nrefl_ll) > src.left())
    return too_short(src, ierr, msg, "ERROR: the counts exceed the lines of the file");
  const int nrefl = static_cast<int>(nrefl_ll);

  bas.npts = npts;
  bas.x = farray<float, 1>(npts);
  bas.y = farray<float, 1>(npts);
  bas.ycalc = farray<float, 1>(npts);
  mark_profile_arrays(bas);
  add.nrefl = nrefl;
  // iphas takes the height at which a reflection's tick is drawn, from which the phase is worked
  // out below. hkl holds three indices per reflection in a row: reflection i starts at 3 * (i -
  // 1).
  std::vector<int> iphas(static_cast<size_t>(nrefl)), hkl(3 * static_cast<size_t>(nrefl));
  if (nrefl > 0) {
    add.ReflCode = farray<int, 1>(nrefl);
    add.ReflNPhase = farray<int, 1>(nrefl);
    add.ReflXpos = farray<float, 1>(nrefl);
    add.ReflIndiceText = farray<std::string, 1>(nrefl);
    add.ReflPropagV = farray<int, 1>(nrefl);
  }
  std::string s1, s2, s3, s4, s5, s6, s7, s8, s9, s10;
  float u1 = 0, u2 = 0;
  // x in twelve columns, then four times a separator character and a number of eight: observed,
  // calculated and two more that are not kept. That makes 12 + 4 * 9 = 48 columns.
  const char* point_fmt = "(F12.4,4(A1,F8.0))";
  if (!combined) {
    for (int i = 1; i <= npts; ++i) {
      if (!src.get(l) || ff::read(l, point_fmt, {bas.x(i), s1, bas.y(i), s2, bas.ycalc(i), s3, u1, s4, u2}).iostat != 0)
        return fail(ierr, msg, "Error reading profile for Prf=+3");
      // Must be done exactly once per point; xmin and xmax below are taken from the corrected
      // values.
      bas.x(i) = corrected(bas.x(i), tof, glb1, glb8, glb9);
    }
    for (int i = 1; i <= nrefl; ++i) {
      size_t h = 3 * static_cast<size_t>(i - 1);
      // The 37 skipped columns are the four point fields of nine columns plus one separator, so
      // the tick level stands after column 49.
      if (!src.get(l) || ff::read(l, "(F12.4,37X,I8,A1,A1,3I3,A1,A1,I3)",
                                  {add.ReflXpos(i), iphas[static_cast<size_t>(i - 1)], s1, s2, hkl[h], hkl[h + 1],
                                   hkl[h + 2], s3, s4, add.ReflPropagV(i)}).iostat != 0)
        return fail(ierr, msg, "Error reading reflections for Prf=+3");
    }
  } else {
    for (int i = 1; i <= npts; ++i) {
      // Starts as a failure so that a missing line and an unreadable one end in the same error.
      int rc = 1;
      if (src.get(l)) {
        // Row i carries point i and, while there are any left, reflection i. Later rows hold the
        // point fields alone and are read with the shorter format.
        if (i <= nrefl) {
          size_t h = 3 * static_cast<size_t>(i - 1);
          rc = ff::read(l, "(F12.4,4(A1,F8.0),A1,F12.4,A1,I8,A1,A1,3I3,A1,A1,I3)",
                        {bas.x(i), s1, bas.y(i), s2, bas.ycalc(i), s3, u1, s4, u2, s5, add.ReflXpos(i), s6,
                         iphas[static_cast<size_t>(i - 1)], s7, s8, hkl[h], hkl[h + 1], hkl[h + 2], s9, s10,
                         add.ReflPropagV(i)}).iostat;
        } else {
          rc = ff::read(l, point_fmt, {bas.x(i), s1, bas.y(i), s2, bas.ycalc(i), s3, u1, s4, u2}).iostat;
        }
      }
      if (rc != 0) return fail(ierr, msg, "Error reading profile for Prf=-3");
      bas.x(i) = corrected(bas.x(i), tof, glb1, glb8, glb9);
    }
  }

  // Phases from the tick levels: the matching level, or the nearest (the
  // lower phase on a tie) when none matches.
  float ymax = -big, ymin = big;
  // Here both curves count for the minimum as well as for the maximum. ymax is also the base of
  // the tick spacing below, so this loop has to run first.
  for (int i = 1; i <= npts; ++i) {
    ymax = std::max({ymax, bas.y(i), bas.ycalc(i)});
    ymin = std::min({ymin, bas.y(i), bas.ycalc(i)});
  }
  // A level step beyond the integers (an infinite or absurd intensity in the
  // file) is held at a bound the phase arithmetic below cannot overflow.
  const double step = std::isfinite(ymax) ? std::clamp(static_cast<double>(ymax) * 0.0625, -1e15, 1e15) : 0.0;
  // The tick levels step down by a sixteenth of ymax per phase, cut to a whole number. With ymax =
  // 16000 the step is 1000, and phases 1, 2 and 3 lie at 0, -1000 and -2000.
  const long long d = static_cast<long long>(step);
  for (int i = 1; i <= nrefl; ++i) {
    const long long level = iphas[static_cast<size_t>(i - 1)];
    int best = 1;
    long long best_gap = std::numeric_limits<long long>::max();
    // At least one phase is tried, so a file announcing none still puts its reflections in phase
    // 1.
    for (int j = 1; j <= std::max(nphases, 1); ++j) {
      const long long gap = std::llabs(level + static_cast<long long>(j - 1) * d);
      // The strict comparison makes the lower phase win a tie: with a step of 1000, level -1500 is
      // 500 away from phases 2 and 3 and becomes phase 2. A step of 0 gives every reflection phase
      // 1 for the same reason.
      if (gap < best_gap) {
        best_gap = gap;
        best = j;
      }
    }
    // Phases past the eighth go into the code as negative numbers: 9 gives -1, 16 gives -8.
    // ReflNPhase keeps the plain number.
    const int c = best > 8 ? 8 - best : best;
    const size_t h = 3 * static_cast<size_t>(i - 1);
    const int v = add.ReflPropagV(i);
    add.ReflNPhase(i) = best;
    // The address is taken for an existing vector and phase alone. In a file without phases best
    // is 1 and nphases 0, so the last test stops the access.
    const float* vk = v >= 1 && v <= maxnvk && best <= nphases ? &add.Vk(1, v, best) : nullptr;
    add.ReflIndiceText(i) = refl_label(hkl[h], hkl[h + 1], hkl[h + 2], best, v, vk);
    add.ReflCode(i) = refl_code(c, std::clamp(hkl[h], -128, 127), std::clamp(hkl[h + 1], -128, 127),
                                std::clamp(hkl[h + 2], -128, 127));
  }
  // The first and the last point are taken as the range without a search, which counts on x rising
  // along the file.
  bas.xmin = bas.x(1);
  bas.xmax = bas.x(npts);
  bas.ymin = ymin;
  bas.ymax = ymax;
  ierr = 0;
}

}  // namespace

}  // namespace tarquilgl::tqn_format_files

// ---- Multi-detector raw data ----

namespace tarquilgl::tqn_format_files {

namespace {

// Numbers of a free-format point: blanks, tabs and commas separate them; a
// point starts on a new line and may run over several (the rest of its last
// line is dropped). False at the end of the file or on an item that is not a
// number.
bool read_point(line_source& src, std::span<float> out) {
  namespace dd = crystlib::diffraction_patterns_mod::detail;
  // Counts values over all lines of the point, so a point may be split anywhere between two
  // numbers. On failure out may already be partly overwritten.
  size_t k = 0;
  std::string l;
  while (k < out.size()) {
    if (!src.get(l)) return false;
    for (std::string_view item : dd::items_of(l)) {
      if (k == out.size()) break;
      if (!dd::parse_real(item, out[k])) return false;
      ++k;
    }
  }
  return true;
}

}  // namespace

void read_format_rawdata_instr(std::string_view filename_in, int& ndet, int& num_profiles, bool& ierr,
                               std::string& msg) {
  namespace dd = crystlib::diffraction_patterns_mod::detail;
  // True means failure until the very end. ndet, num_profiles and rawdata_lambda are written there
  // too, so a refused file leaves all three as they were.
  ierr = true;
  const std::string filename = rtrim(filename_in);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(filename, ec)) {
    msg = "ERROR 00: File not found";
    return;
  }
  line_source src;
  {
    std::ifstream in(filename, std::ios::binary);
    if (!in) {
      msg = "Error open file";
      return;
    }
    for (std::string l; std::getline(in, l);) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      src.lines.push_back(std::move(l));
    }
  }
  std::string dir, name = filename;
  const size_t cut = filename.rfind(pg::dir_sep);
  if (cut != std::string::npos && cut >= 1) {
    dir = filename.substr(0, cut);
    name = filename.substr(cut + 1);
  }

  // Header: lines 3 and 11 may be missing, every other line must be there.
  static const char* const line_messages[13] = {nullptr,
                                                "ERROR: Reading line #1",
                                                "ERROR: Reading line #2: wavelength",
                                                nullptr,
                                                "ERROR: Reading line #4:",
                                                "ERROR: Reading line #5: detectors shift",
                                                "ERROR: Reading line #6: alpha1 divergency",
                                                "ERROR: Reading line #7: monitor value",
                                                "ERROR: Reading line #8: omega",
                                                "ERROR: Reading line #9: sample temperature",
                                                "ERROR: Reading line #10: sample owner",
                                                nullptr,
                                                "ERROR: Reading line #12: descriptors"};
  std::array<float, 50> shift{};
  int det = 0;
  float lambda = rawdata_lambda;
  for (int n = 1; n <= 12; ++n) {
    std::string l;
    if (!src.get(l)) {
      if (line_messages[n] == nullptr) continue;
      msg = line_messages[n];
      return;
    }
    if (n == 2) {
      // The number after "lambda :" (a colon earlier on the line, as in a
      // date or a time, does not mislead the read).
      if (const size_t at = l.find("lambda :"); at != std::string::npos) {
        // The 8 is the length of "lambda :", so the search for numbers starts right behind the
        // colon. The first item counts; what follows it, such as a unit, is ignored.
        const std::vector<std::string_view> items = dd::items_of(std::string_view(l).substr(at + 8));
        if (items.empty() || !dd::parse_real(items.front(), lambda)) {
          msg = line_messages[2];
          return;
        }
      }
    } else if (n == 5) {
      // The detector shifts also settle how many detectors the file has: fifty numbers are tried
      // first, then twenty, and anything else is refused.
      if (dd::free_reals(l, std::span<float>(shift.data(), 50))) det = 50;
      else if (dd::free_reals(l, std::span<float>(shift.data(), 20))) det = 20;
      else {
        msg = line_messages[5];
        return;
      }
    }
  }
  // Checked before any profile slot is touched, so a file that does not fit leaves the loaded
  // profiles alone.
  if (num_profiles + det > pg::max_profiles) {
    msg = tqn_oper_profiles::max_profiles_message;
    return;
  }

  // Points: the bank's 2theta, det counts and a temperature each.
  const size_t data_start = src.next;
  // With 20 detectors a point has 22 numbers: the angle at index 0, the counts at 1 to 20 and the
  // temperature at 21.
  std::vector<float> point(static_cast<size_t>(det) + 2);
  // First of two passes: it merely counts the points, so the arrays can be allocated at their
  // final size. Counting stops at the first incomplete point or item that is not a number, and
  // nothing from there on is loaded.
  int npts = 0;
  while (read_point(src, point)) ++npts;
  float temperature = 0.0f;

  for (int d = 1; d <= det; ++d) {
    // The new profiles go behind those already loaded, and num_profiles itself stays unchanged
    // until the end because all three loops use it as their base.
    typebas& b = pg::ProfileBas(num_profiles + d);
    typeadd& a = pg::ProfileAdd(num_profiles + d);
    b = typebas{};
    tqn_oper_profiles::flush_typeadd(a);
    b.title = ("Detector No. " + ff::write("(i6)", {d}) + " of " + name).substr(0, 80);
    b.scattering_variable = "2theta";
    b.npts = npts;
    b.x = farray<float, 1>(npts);
    b.y = farray<float, 1>(npts);
    // Raw data has no calculated curve, so ycalc_allocated keeps its default.
    b.x_allocated = b.y_allocated = b.has_y = true;
    b.lambda1 = b.lambda2 = lambda;
    a.filename = name;
    a.directory = dir;
    a.source_kind = "RAW";
  }
  // Goes back to the first point for the second pass. It reads the very lines that were just
  // counted, so the result of read_point needs no test.
  src.next = data_start;
  for (int i = 1; i <= npts; ++i) {
    read_point(src, point);
    for (int d = 1; d <= det; ++d) {
      typebas& b = pg::ProfileBas(num_profiles + d);
      // Each detector sees the same bank position less its own shift: 30.0 with a shift of 2.5
      // gives 27.5.
      b.x(i) = point[0] - shift[static_cast<size_t>(d - 1)];
      b.y(i) = point[static_cast<size_t>(d)];
    }
    // Overwritten at each point, so all profiles of the file get the temperature of the last one.
    temperature = point[static_cast<size_t>(det) + 1];
  }
  for (int d = 1; d <= det; ++d) {
    typebas& b = pg::ProfileBas(num_profiles + d);
    b.sample_temperature = temperature;
    // Each detector has its own range, since the shifts move x. Without points these start values
    // remain, with the minimum above the maximum.
    b.xmin = b.ymin = big;
    b.xmax = b.ymax = -big;
    for (int i = 1; i <= npts; ++i) {
      b.xmin = std::min(b.xmin, b.x(i));
      b.xmax = std::max(b.xmax, b.x(i));
      b.ymin = std::min(b.ymin, b.y(i));
      b.ymax = std::max(b.ymax, b.y(i));
    }
  }
  // Kept as the starting wavelength for a later file that names none.
  rawdata_lambda = lambda;
  ndet = det;
  num_profiles += det;
  ierr = false;
}

}  // namespace tarquilgl::tqn_format_files
