// Reading of the reflection file of an olmira run in one of its eight
// layouts: intensities and standard deviations made usable, two-theta (or
// sin(theta)/lambda for the time-of-flight list) from the cell and the
// wavelength, and the reflections put in ascending order of that key. The
// reordering is done in memory: no scratch file is written.
#include <cmath>
#include <span>

#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/fortran_format_fit.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_math_gen_basic.h"
#include "crystlib/otl_math_gen_sort.h"
#include "crystlib/otl_read_checks.h"
#include "crystlib/otl_reflct_util.h"
#include "crystlib/units.h"
#include "tools/olmira/olmira.h"

namespace olmira {

namespace ff = crystlib::fortran_format;
using crystlib::units::read_record;

std::vector<std::string> layout_heading(int code) {
  switch (code) {
    case 0: return {" Format of the reflections file =>  ShelX-like format h k l intens sigma (3i4,2f8.2)", ""};
    case 1: return {" Format of the reflections file =>  FREE format:  h k l intens sigma ", ""};
    case 2:
      return {" Data from DORNE5 (two lines per reflection) *.fsq           ",
              " Format of the reflections file =>  (i6,3f7.3,2f10.2,3f8.2) ",
              " For reading the items: Numor, h k l Int Sigma gamma nu phi", ""};
    case 3:
      return {" Data in Tessival *.int format           ", " Format of the reflections read in the file ",
              kvec_given ? " For reading the items:  h k l ivk Int Sigma angles(1:4)"
                         : " For reading the items:  h k l Int Sigma angles(1:4)",
              ""};
    case 4:
      return {" Data from DORNE5 (1 line per reflection) *.col (hkl-integer)      ",
              " Format of the reflections file =>  (i6,3i4,2f10.2,4f8.2) ",
              " For reading the items: Numor, h k l Int Sigma theta omega chi phi", ""};
    case 5:
      return {" Data from DORNE5 (1 line per reflection) *.col (hkl-real)",
              " Format of the reflections file =>  (i6,3f6.2,f8.0,f4.0,4f8.2) ",
              " For reading the items: Numor, h k l Int Sigma theta omega chi phi", ""};
    case 6:
      return {" Data from DORNE5 (1 line per reflection) *.col (hkl-real) D10",
              " Format of the reflections file =>  (i4,3f6.2,2f10.2,4f8.2) ",
              " For reading the items: Numor, h k l Int Sigma theta omega chi phi", ""};
    case 7:
      return {" Data from a Laue time-of-flight instrument in format adequate for Tessival",
              " Format of the reflections file => " + trim(tof_format),
              kvec_given ? " For reading:  h k l ivk Fsqr s(Fsqr) Cod  Lambda Twotheta Absorpt. Tbar "
                         : " For reading:  h k l Fsqr s(Fsqr) Cod  Lambda Twotheta Absorpt. Tbar ",
              ""};
    default: return {};
  }
}

namespace {

std::vector<reflection> work;   // reflections in file order

namespace rc = crystlib::read_checks;

// The number of the line being read (1-based) of the reflection file.
int line_no = 0;

void refuse_if(const std::string& message) {
  if (!message.empty()) stop(" => " + message);
}

// A reflection that can be used: finite indices within the I4 fields of the
// outputs, intensities and sigmas that (scaled) fit their F14.4 fields,
// angles that fit F8.2, and a two-theta the cell and wavelength can give.
void check_reflection(const reflection& r) {
  const rc::place at{infile, line_no, line};
  for (int i = 1; i <= 3; ++i) refuse_if(rc::check_range(at, "a reflection index", r.hkl(i), -rc::max_index, rc::max_index));
  const double imax = 9.9e7 / std::max(1.0, static_cast<double>(std::fabs(scale)));
  refuse_if(rc::check_range(at, "the intensity", r.intens, -imax, imax));
  refuse_if(rc::check_range(at, "the sigma of the intensity", r.sigma, -imax, imax));
  for (int i = 1; i <= 3; ++i) refuse_if(rc::check_range(at, "an angle", r.angles(i), -9999.0, 9999.0));
  for (float v : {r.tof_lambda, r.tof_tth, r.absorpt, r.tbar})
    refuse_if(rc::check_range(at, "a wavelength, angle, absorption or path", v, -9999.0, 9999.0));
  if (!std::isfinite(r.tth) || std::fabs(r.tth) > 9999.0f)
    refuse_if(rc::refusal(at, "the reflection lies beyond what the cell and the wavelength can give (no 2theta)"));
}

// A reflection line that cannot be read ends the list; the screen says where
// and how many reflections the list keeps (the rest of the file was dropped
// without a word).
void ends_unread(size_t index, const std::string& text, const char* what = "this reflection line cannot be read") {
  screen(" => " + rc::refusal(rc::place{infile, static_cast<int>(index) + 1, text}, what) + "; the list ends with the " +
         std::to_string(work.size()) + " reflections before it");
}

// A blank line reads as zeros in the fixed-column layouts, and so ends
// their list as h k l 0 0 0 (or numor 0) does: the lines with text after it
// are not read. Said on the screen, since a blank line left inside the list
// dropped the reflections after it without a word; after a written end line
// (0 0 0 and its values), which some files follow with other text, nothing
// is said.
void note_lines_after_blank_end(const std::vector<std::string>& lines, size_t index) {
  if (!trim(lines[index]).empty()) return;
  size_t after = 0;
  for (size_t k = index + 1; k < lines.size(); ++k)
    if (!trim(lines[k]).empty()) ++after;
  if (after == 0) return;
  screen(" => " + infile + ", line " + std::to_string(index + 1) + ": a blank line ends the reflections: the " +
         std::to_string(after) + (after == 1 ? " line" : " lines") + " with text after it " +
         (after == 1 ? "is" : "are") + " not read (remove the blank line to read them)");
}

// The items of a free-format line: words separated by blanks, tabs or commas.
int count_words(const std::string& text) {
  int n = 0;
  bool in_word = false;
  for (char c : text) {
    const bool sep = c == ' ' || c == '\t' || c == ',' || c == '\r';
    if (!sep && !in_word) ++n;
    in_word = !sep;
  }
  return n;
}

void add(const reflection& r) {
  check_reflection(r);
  if (static_cast<int>(work.size()) == max_ref)
    refuse(infile, line_no, line, "Too many reflections in the file: the capacity is " + std::to_string(max_ref) +
                                      " reflections");
  work.push_back(r);
}

// The propagation vectors given by the reflection file's header: vectors 1
// to vectors_in_file of kvec.
int vectors_in_file = 0;

// The vector a reflection line names: 0 is none (the reflection has integer
// indices, the fundamental one); 1 to 6 are those of the file's header.
// Vector 0 of kvec holds the control file's KVEC, which builds the star and
// is not added to a reflection.
vec3f column(int n) { return n == 0 ? vec3f{} : vec3f{kvec(1, n + 1), kvec(2, n + 1), kvec(3, n + 1)}; }

// The header of the propagation vectors, read with KVEC from the line at: a
// line whose first number is their count, then a line per vector with its
// number (not kept) and three components, which become vectors 1, 2, ... .
// With copy each of these lines goes to the .int file too. An unreadable
// count gives no vectors. Returns the index of the line after them.
size_t read_vector_header(const std::vector<std::string>& lines, size_t at, bool copy) {
  using crystlib::units::write_record;
  vectors_in_file = 0;
  if (at >= lines.size()) return at;
  if (copy) write_record(lun_int, lines[at]);
  int nk = 0;
  const bool ok = static_cast<bool>(ff::read(lines[at++], "*", {nk}));
  if (ok && nk > max_kvec)
    refuse(infile, static_cast<int>(at), lines[at - 1],
           "Too many propagation vectors in the file header: " + std::to_string(nk) + " (at most " +
               std::to_string(max_kvec) + ")");
  for (int n = 1; ok && n <= nk && at < lines.size(); ++n, ++at) {
    if (copy) write_record(lun_int, lines[at]);
    int num = 0;
    float v[3] = {};
    if (!ff::read(lines[at], "*", {num, std::span<float>(v, 3)}))
      refuse(infile, static_cast<int>(at) + 1, lines[at], "Error reading propagation vector " + std::to_string(n));
    for (int i = 0; i < 3; ++i)
      refuse_if(rc::check_range(rc::place{infile, static_cast<int>(at) + 1, lines[at]},
                                "a component of the propagation vector", v[i], -10.0, 10.0));
    for (int i = 1; i <= 3; ++i) kvec(i, n + 1) = v[i - 1];
    vectors_in_file = n;
  }
  return at;
}

// The vector of a reflection line at index at: one the header gave, or 0.
vec3f vector_of_line(int ivk, size_t at, const std::string& text) {
  if (ivk < 0 || ivk > vectors_in_file)
    refuse(infile, static_cast<int>(at) + 1, text, "Propagation vector number out of range");
  return column(ivk);
}

// The integer test of the layouts whose indices are read as reals; false when
// the reflection is to be dropped.
bool accept_indices(vec3f& h, bool& use_read) {
  use_read = false;
  if (crystlib::math_gen::zbelongv(h)) {
    if (!transform)
      for (int i = 1; i <= 3; ++i) h(i) = static_cast<float>(crystlib::nint(h(i)));
    return true;
  }
  if (kvec_given) {
    real_indices = true;
    use_read = true;
    return true;
  }
  if (transform) return true;
  // Indices too large for their columns are written in an exponent form.
  screen(ff::write("(a," + ff::fitting_real(h(1), 8, 3) + "," + ff::fitting_real(h(2), 8, 3) + "," +
                       ff::fitting_real(h(3), 8, 3) + ")",
                   {" => Removed reflection (non-integer): ", h(1), h(2), h(3)}));
  return false;
}

// Two-theta of the indices (transformed when a control-file matrix is known).
float two_theta(const vec3f& h, float wave, bool use_read) {
  const vec3f hh = (transform && !use_read) ? crystlib::matmul(trmat, h) : h;
  const float s = crystlib::reflections_utilities::hs_r(hh, Cell);
  return 2.0f * crystlib::math_gen::asind_sp(wave * s);
}

void normalise_small(reflection& r) {   // layouts 0, 1 and 7
  check_reflection(r);  // as read, before the small values are replaced
  if (r.intens < 0.0001f) r.intens = 0.0001f;
  if (r.sigma < 0.00001f) r.sigma = std::sqrt(std::fabs(r.intens));
}
void normalise_dorne(reflection& r) {   // layouts 2 to 6
  check_reflection(r);
  if (r.intens <= 0) r.intens = 0.001f;
  if (r.sigma <= 0) r.sigma = 0.004f;
}

// A reflection of the layouts that carry four angles: the first is the
// two-theta unless the cell and the wavelength give it.
void add_with_angles(reflection& r, const float a[4], bool use_read) {
  normalise_dorne(r);
  r.tth = a[0];
  r.angles = {a[1], a[2], a[3]};
  if (cell_given && wave_given) r.tth = two_theta(r.hkl, wavelength, use_read);
  add(r);
}

// Fixed-column layouts of one line per reflection: 0, 4, 5 and 6.
void read_one_line_layout(const std::vector<std::string>& lines) {
  for (const std::string& l : lines) {
    line = l;
    line_no = static_cast<int>(&l - lines.data()) + 1;
    reflection r;
    int ih[3] = {};
    float a[4] = {};
    ff::io_status st;
    if (ityp == 0) {
      st = ff::read(l, "(3i4,2f8.2)", {ih[0], ih[1], ih[2], r.intens, r.sigma});
      if (st.iostat > 0) ends_unread(static_cast<size_t>(line_no - 1), l);
      if (!st) return;
      if (ih[0] == 0 && ih[1] == 0 && ih[2] == 0) {
        note_lines_after_blank_end(lines, static_cast<size_t>(line_no - 1));
        return;
      }
      r.hkl = {float(ih[0]), float(ih[1]), float(ih[2])};
      normalise_small(r);
      r.tth = two_theta(r.hkl, wavelength, false);
      add(r);
      continue;
    }
    if (ityp == 4) {
      st = ff::read(l, "(i6,3i4,2f10.2,4f8.2)",
                    {r.numor, ih[0], ih[1], ih[2], r.intens, r.sigma, std::span<float>(a, 4)});
      if (st.iostat > 0) ends_unread(static_cast<size_t>(line_no - 1), l);
      if (!st) return;
      if (r.numor == 0) {
        note_lines_after_blank_end(lines, static_cast<size_t>(line_no - 1));
        return;
      }
      r.hkl = {float(ih[0]), float(ih[1]), float(ih[2])};
    } else {
      const char* fmt = ityp == 5 ? "(i6,3f6.2,f8.0,f4.0,4f8.2)" : "(i4,3f6.2,2f10.2,4f8.2)";
      float h[3] = {};
      st = ff::read(l, fmt, {r.numor, std::span<float>(h, 3), r.intens, r.sigma, std::span<float>(a, 4)});
      if (st.iostat > 0) ends_unread(static_cast<size_t>(line_no - 1), l);
      if (!st) return;
      r.hkl = {h[0], h[1], h[2]};
    }
    bool use_read = false;
    if (ityp != 4 && !accept_indices(r.hkl, use_read)) continue;
    add_with_angles(r, a, use_read);
  }
}

void read_free_layout(const std::vector<std::string>& lines) {
  size_t at = 0;
  while (at < lines.size()) {
    float v[5] = {};
    int used = 0;
    const size_t n = std::min<size_t>(lines.size() - at, 6);
    std::span<const std::string> window(lines.data() + at, n);
    const ff::in_item items[] = {std::span<float>(v, 5)};
    const ff::io_status st = ff::read_records(window, "*", items, &used);
    if (used > 0) line = lines[at + static_cast<size_t>(used) - 1];
    line_no = static_cast<int>(at) + std::max(used, 1);
    if (st.iostat > 0) {
      ends_unread(static_cast<size_t>(line_no - 1), line);
    } else if (!st) {
      // The file ends inside a reflection: its last record is cut short.
      for (size_t k = at; k < lines.size(); ++k)
        if (!trim(lines[k]).empty()) {
          ends_unread(k, lines[k], "the file ends inside this reflection");
          break;
        }
    }
    if (!st || used == 0) return;
    // A line of fewer than five numbers takes the first ones of the next
    // lines, and the rest of the last line it reaches is not read: said,
    // since a number left out of a line shifts its values and drops a
    // reflection.
    if (used > 1) {
      int words = 0;
      for (int k = 0; k < used; ++k) words += count_words(lines[at + static_cast<size_t>(k)]);
      if (words > 5)
        screen(" => " + rc::refusal(rc::place{infile, static_cast<int>(at) + 1, lines[at]},
                                    "this reflection takes its last numbers from line " +
                                        std::to_string(at + static_cast<size_t>(used)) +
                                        ", whose other numbers are not read (five numbers a reflection: h k l, "
                                        "intensity, sigma)"));
    }
    at += static_cast<size_t>(used);
    reflection r;
    r.hkl = {v[0], v[1], v[2]};
    r.intens = v[3];
    r.sigma = v[4];
    bool use_read = false;
    if (!accept_indices(r.hkl, use_read)) continue;
    normalise_small(r);
    r.tth = two_theta(r.hkl, wavelength, use_read);
    add(r);
  }
}

void read_dorne_two_lines(const std::vector<std::string>& lines) {
  for (size_t at = 0; at < lines.size(); at += 2) {
    line = lines[at];
    line_no = static_cast<int>(at) + 1;
    reflection r;
    float h[3] = {}, a[3] = {};
    const ff::io_status st = ff::read(lines[at], "(i6,3f7.3,2f10.2,3f8.2)",
                                      {r.numor, std::span<float>(h, 3), r.intens, r.sigma, std::span<float>(a, 3)});
    if (st.iostat > 0) ends_unread(at, lines[at]);
    if (!st) return;
    r.hkl = {h[0], h[1], h[2]};
    r.angles = {a[0], a[1], a[2]};
    bool use_read = false;
    if (!accept_indices(r.hkl, use_read)) continue;
    normalise_dorne(r);
    r.tth = two_theta(r.hkl, wavelength, use_read);
    add(r);
  }
}

// The engine's integrated-intensity file: the reflection lines in the format
// of its second line; a format with fewer than four angles leaves the others
// zero. With KVEC the wavelength line is followed by the header of the
// propagation vectors, and each line gives its vector's number after l: the
// indices kept are h k l plus that vector.
void read_int_layout(const std::vector<std::string>& lines) {
  if (lines.size() < 3) stop(" => The reflection file " + trim(infile) + " is shorter than its three header lines");
  const std::string fmt = trim(ladjust(lines[1]));
  line = lines[1];
  float wave = 0;
  if (!ff::read(lines[2], "*", {wave})) refuse(infile, 3, lines[2], "Error reading the wavelength");
  refuse_if(rc::check_above(rc::place{infile, 3, lines[2]}, "the wavelength", wave, 0.0, rc::max_wavelength));
  wavelength = wave;
  const size_t first = kvec_given ? read_vector_header(lines, 3, false) : 3;
  for (size_t at = first; at < lines.size(); ++at) {
    reflection r;
    int ih[3] = {}, dummy = 0;
    float a[4] = {};
    ff::io_status st;
    for (int na = 4; na >= 0; --na) {
      const std::span<float> angles(a, size_t(na));
      if (kvec_given) {
        const ff::in_item items[] = {ih[0], ih[1], ih[2], r.ivk, r.intens, r.sigma, dummy, angles};
        st = ff::read(lines[at], fmt, std::span<const ff::in_item>(items, na > 0 ? 8 : 7));
      } else {
        const ff::in_item items[] = {ih[0], ih[1], ih[2], r.intens, r.sigma, dummy, angles};
        st = ff::read(lines[at], fmt, std::span<const ff::in_item>(items, na > 0 ? 7 : 6));
      }
      if (st.iostat != -1) break;
    }
    if (st.iostat > 0) ends_unread(at, lines[at]);
    if (!st) return;
    line = lines[at];
    line_no = static_cast<int>(at) + 1;
    r.hkl = vec3f{float(ih[0]), float(ih[1]), float(ih[2])};
    if (kvec_given) r.hkl = r.hkl + vector_of_line(r.ivk, at, lines[at]);
    add_with_angles(r, a, false);
  }
}

void read_tof_layout(const std::vector<std::string>& lines) {
  using crystlib::units::write_record;
  size_t at = 0;
  for (; at < lines.size(); ++at) {
    write_record(lun_int, lines[at]);
    line = lines[at];
    if (!lines[at].empty() && lines[at][0] == '(') {
      tof_format = trim(lines[at]).substr(0, 50);
      break;
    }
  }
  if (tof_format.empty()) return;
  if (++at < lines.size()) write_record(lun_int, lines[at++]);
  if (kvec_given) at = read_vector_header(lines, at, true);
  for (; at < lines.size(); ++at) {
    line = lines[at];
    line_no = static_cast<int>(at) + 1;
    if (!lines[at].empty() && (lines[at][0] == '#' || lines[at][0] == '!')) {
      write_record(lun_int, lines[at]);
      continue;
    }
    reflection r;
    int ih[3] = {};
    ff::io_status st;
    if (kvec_given)
      st = ff::read(lines[at], tof_format,
                    {ih[0], ih[1], ih[2], r.ivk, r.intens, r.sigma, r.cod, r.tof_lambda, r.tof_tth, r.absorpt, r.tbar});
    else
      st = ff::read(lines[at], tof_format,
                    {ih[0], ih[1], ih[2], r.intens, r.sigma, r.cod, r.tof_lambda, r.tof_tth, r.absorpt, r.tbar});
    if (st.iostat > 0) ends_unread(at, lines[at]);
    if (!st || (ih[0] == 0 && ih[1] == 0 && ih[2] == 0 && r.ivk == 0)) return;
    const vec3f h{float(ih[0]), float(ih[1]), float(ih[2])};
    const vec3f k = kvec_given ? vector_of_line(r.ivk, at, lines[at]) : vec3f{};
    const vec3f key = transform ? crystlib::matmul(trmat, h) + crystlib::matmul(trmat, k) : h + k;
    r.hkl = h + k;
    normalise_small(r);
    r.tth = crystlib::reflections_utilities::hs_r(key, Cell);
    add(r);
  }
}

}  // namespace

void read_reflections() {
  work.clear();
  nref = 0;
  vectors_in_file = 0;
  // The cell and the wavelength come from the control file; the dialogue
  // gives neither, and the reflection file that needs them is named.
  const std::string lacking = control_file ? filcon : infile;
  if (ityp >= 0 && ityp <= 2) {
    if (!cell_given) refuse(lacking, 0, {}, "UNIT CELL not GIVEN! Modify your input file.", "  => ");
    if (!wave_given) refuse(lacking, 0, {}, "WAVELENGTH not GIVEN! Modify your input file.", "  => ");
  } else if (ityp == 7 && !cell_given) {
    refuse(lacking, 0, {}, "UNIT CELL not GIVEN! Modify your input file.", "  => ");
  }
  std::vector<std::string> lines;
  for (std::string l; read_record(lun_refl, l) == 0;) lines.push_back(std::move(l));
  // The line quoted when too few reflections are read is one of this file
  // (it held the last control-file line).
  line.clear();
  line_no = 0;
  switch (ityp) {
    case 0: case 4: case 5: case 6: read_one_line_layout(lines); break;
    case 1: read_free_layout(lines); break;
    case 2: read_dorne_two_lines(lines); break;
    case 3: read_int_layout(lines); break;
    case 7: read_tof_layout(lines); break;
    default: break;
  }
  nref = static_cast<int>(work.size());
  screen(ff::write("(a,i6)", {" => Total number of reflections read: ", nref}));
  if (nref <= 2) {
    screen(" => The number of reflections is TOO LOW! ... there is a problem!");
    if (lines.empty()) stop(" => The reflection file " + trim(infile) + " holds no line");
    if (line.empty() && line_no >= 1 && line_no <= static_cast<int>(lines.size())) line = lines[line_no - 1];
    stop(" => Last read line: " + crystlib::escape_control(trim(line)) +
         (line_no > 0 ? " (line " + std::to_string(line_no) + " of " + trim(infile) + ")" : " (" + trim(infile) + ")"));
  }

  farray<float, 1> key(nref);
  for (int i = 1; i <= nref; ++i) key(i) = work[static_cast<size_t>(i - 1)].tth;
  farray<int, 1> ind(nref);
  crystlib::math_gen::sort_r(key, nref, ind);
  if (crystlib::math_gen::err_math_gen)
    refuse(infile, 0, {}, "Sorting the reflections failed: " + crystlib::math_gen::err_mess_math_gen);
  refl.allocate(nref);
  for (int i = 1; i <= nref; ++i) refl(i) = work[static_cast<size_t>(ind(i) - 1)];
  work.clear();
  work.shrink_to_fit();
  screen(" => Reflections ordered by ascending two-theta O.K.!");
}

}  // namespace olmira
