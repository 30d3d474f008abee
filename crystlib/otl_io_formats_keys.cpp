// Keyword structure-input file: the keyword readers, the job block and the
// reader of one phase into a cell, a space group and atoms.
#include "crystlib/otl_io_formats_keys.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_io_formats.h"
#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_string_util.h"
#include "crystlib/otl_symmetry_build.h"

namespace crystlib::io_formats {

namespace su = string_utilities;
namespace cs = crystallographic_symmetry;

namespace {

constexpr double pi_dp = 3.141592653589793;

// The span is a view of the array's own storage, so it must not outlive file_dat.
std::span<const std::string> lines_of(const farray<std::string, 1>& file_dat) { return file_dat.span(); }

// The text with its leading blanks removed and no trailing blanks.
std::string left(std::string_view s) { return trim(s); }

// First n characters, upper case (blanks beyond the text).
std::string head_upper(std::string_view s, int n) { return su::u_case(substr1(s, 1, n)); }

// One character as a one-digit integer: a digit its value, a blank 0; any
// other character fails.
bool one_digit(char c, int& v) {
  if (c == ' ') {
    v = 0;
    return true;
  }
  if (c >= '0' && c <= '9') {
    v = c - '0';
    return true;
  }
  // A refused character also leaves v at 0, so callers that ignore the result, as charge_of_symbol
  // does in most of its cases, end up with charge 0.
  v = 0;
  return false;
}

// Charge written in a symbol word such as Fe3+, O2-, C+4, Mn+3 (first five
// characters of the word).
float charge_of_symbol(std::string_view word) {
  // index1 counts from 1 and gives 0 when the sign is absent. A minus is looked for only when
  // there is no plus.
  const std::string w = substr1(word, 1, 5);
  int p = index1(w, "+");
  bool negative = false;
  if (p == 0) {
    p = index1(w, "-");
    negative = p > 0;
  }
  int v = 0;
  // The position of the sign tells where the digit stands. C+4 has it at 2 and the digit at 3, O2-
  // has it at 3 and the digit at 2, and Fe3+ has it at 4 and the digit at 3.
  switch (p) {
    case 2:
      one_digit(char_at(w, 3), v);
      break;
    case 3:
      // With the sign third the word is either O2- or Mn+3. The second character is tried first.
      // In Mn+3 it is the letter n, which one_digit refuses, so the fourth character gives 3. A
      // blank is tested apart because one_digit accepts it as 0.
      if (!one_digit(char_at(w, 2), v) || char_at(w, 2) == ' ') one_digit(char_at(w, 4), v);
      break;
    case 4:
      one_digit(char_at(w, 3), v);
      break;
    default:
      v = 0;
  }
  return static_cast<float>(negative ? -v : v);
}

// 0.5 / x, +infinity when x is not positive (a limit without finite value).
float half_over(float x) { return x > 0.0f ? 0.5f / x : std::numeric_limits<float>::infinity(); }

range_type q_of(const range_type& stl) {
  return {static_cast<float>(4.0 * pi_dp * static_cast<double>(stl.low)),
          static_cast<float>(4.0 * pi_dp * static_cast<double>(stl.high))};
}

// d = 1 / (2 s) falls as s rises, so the limits change places: s from 0 to 0.5 gives d from 1 to
// infinity.
range_type d_of(const range_type& stl) { return {half_over(stl.high), half_over(stl.low)}; }
// The relation is its own inverse, and 0.5 / infinity is 0, so a range open towards large d comes
// back to s = 0.
range_type stl_of_d(const range_type& d) { return {half_over(d.high), half_over(d.low)}; }

// d-spacing of a time of flight under TOF = dtt1 d + dtt2 d^2: the positive
// root, written so that dtt2 = 0 gives tof / dtt1; without a real root the
// linear term alone.
float d_of_tof(float tof, float dtt1, float dtt2) {
  // Worked in double and narrowed at the end. With dtt1 = 3, dtt2 = 1 and tof = 10 the
  // discriminant is 49, the denominator 3 + 7 = 10 and d = 20 / 10 = 2; indeed 3*2 + 1*4 = 10.
  const double t = tof, a = dtt1, b = dtt2;
  const double disc = a * a + 4.0 * b * t;
  double den = disc >= 0.0 ? a + std::sqrt(disc) : 2.0 * a;
  // Reached with a zero denominator, for instance when both constants are 0; the result is then 0
  // instead of a division by zero.
  if (den == 0.0) return 0.0f;
  return static_cast<float>(2.0 * t / den);
}

}  // namespace

// ---------------------------------------------------------------- job block

void get_job_info(const farray<std::string, 1>& file_dat, int i_ini, int i_end, job_header_type& job_info) {
  job_info = job_header_type{};
  su::init_findfmt(i_ini);
  // This title stays when the range has no TITLE line, and it then also names the phase when there
  // is no PHASE_ line.
  job_info.Title = " General Job: orthiel";
  job_info.Num_Patterns = 1;

  const int last = std::min(i_end, file_dat.size());
  std::vector<int> phase_lines, cmd_lines, patt_lines;
  for (int i = std::max(i_ini, 1); i <= last; ++i) {
    // Keywords are matched on an upper-case copy of the first 120 characters. The title is taken
    // from this copy and so is stored in capitals, while phase names and command lines are read
    // again from the file lines with their case kept.
    const std::string line = su::u_case(left(substr1(file_dat(i), 1, 120)));
    if (line.starts_with("TITLE")) {
      job_info.Title = cut(substr1(line, 7, 120), Len_Job_Title);
    } else if (line.starts_with("NPATT")) {
      int n = 0;
      const auto st = fortran_format::read(substr1(line, 7, 120), "*", {n});
      job_info.Num_Patterns = st.iostat != 0 ? 1 : n;
    } else if (line.starts_with("PHASE_")) {
      phase_lines.push_back(i);
    } else if (line.starts_with("CMDL")) {
      cmd_lines.push_back(i);
    } else if (line.starts_with("PATT_")) {
      patt_lines.push_back(i);
    }
  }
  job_info.Num_Phases = std::max(1, static_cast<int>(phase_lines.size()));
  // The PATT_ lines found set the size of the pattern arrays, with at least one element for the
  // default pattern. When there are PATT_ lines, np equals patt_lines.size(), and the loop below
  // relies on this to index patt_lines[n - 1].
  job_info.Num_Patterns = std::max(1, static_cast<int>(patt_lines.size()));
  job_info.Num_Cmd = static_cast<int>(cmd_lines.size());

  const int np = job_info.Num_Patterns;
  job_info.Patt_typ.allocate(np);
  job_info.Phas_nam.allocate(job_info.Num_Phases);
  for (auto* r : {&job_info.range_stl, &job_info.range_q, &job_info.range_d, &job_info.range_2theta,
                  &job_info.range_Energy, &job_info.range_tof, &job_info.Lambda})
    r->allocate(np);
  job_info.ratio.allocate(np);
  job_info.dtt1.allocate(np);
  job_info.dtt2.allocate(np);
  if (job_info.Num_Cmd >= 1) job_info.cmd.allocate(job_info.Num_Cmd);

  if (patt_lines.empty()) {
    job_info.Patt_typ(1) = "XRAY_2THE";
    job_info.Lambda(1) = {1.5405f, 1.5405f};
    job_info.ratio(1) = 0.0f;
    job_info.range_2theta(1) = {0.0f, 120.0f};
    // sin(theta)/lambda takes half of 2theta, hence 60 for the limit of 120 degrees, and 0.6491399
    // is 1 / 1.5405. The upper limit is about 0.562, which makes the smallest d-spacing about
    // 0.889; the lower limit 0 makes the largest one infinite.
    job_info.range_stl(1) = {math_gen::sind_sp(0.0f) * 0.6491399f, math_gen::sind_sp(60.0f) * 0.6491399f};
    job_info.range_q(1) = q_of(job_info.range_stl(1));
    job_info.range_d(1) = d_of(job_info.range_stl(1));
  } else {
    for (int n = 1; n <= np; ++n) {
      // Character 8 is the first one after "PATT_1 ".
      std::string rest = substr1(su::u_case(left(substr1(file_dat(patt_lines[n - 1]), 1, 120))), 8, 120);
      std::string fmt;
      // findfmt builds in fmt the format for this particular line, and the read below uses it, so
      // its error flag must be tested before fmt is used.
      su::findfmt(0, rest, "9fffff", fmt);
      if (su::iErr_fmt != 0) return;
      std::string kind;
      float p[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
      if (fortran_format::read(rest, fmt, {kind, p[0], p[1], p[2], p[3], p[4]}).iostat != 0) return;
      job_info.Patt_typ(n) = cut(kind, Len_Patt_Typ);
      // Padding to nine characters lets the eight-letter kind match the literal "NEUT_TOF " with
      // its closing blank.
      const std::string k9 = pad(kind, 9);
      if (k9 == "XRAY_2THE" || k9 == "NEUT_2THE" || k9 == "XRAY_SXTA" || k9 == "NEUT_SXTA") {
        // Zero or negative entries stand for "not given". The numbers 1.54 0 0 10 0 become both
        // wavelengths 1.54, ratio 0 and a 2theta range of 10 to 120.
        if (p[0] <= 1.0e-6f) p[0] = 1.5405f;
        if (p[1] <= 1.0e-6f) {
          p[1] = p[0];
          p[2] = 0.0f;
        }
        if (p[4] <= p[3]) p[4] = 120.0f;
        job_info.Lambda(n) = {p[0], p[1]};
        job_info.ratio(n) = p[2];
        job_info.range_2theta(n) = {p[3], p[4]};
        // The limits are 2theta, so the sine takes half of each. The lower limit is divided by the
        // first wavelength and the upper by the second; the replacements above keep both divisors
        // above zero, so they must come first.
        job_info.range_stl(n) = {math_gen::sind_sp(0.5f * p[3]) / p[0], math_gen::sind_sp(0.5f * p[4]) / p[1]};
        job_info.range_d(n) = d_of(job_info.range_stl(n));
      } else if (k9 == "NEUT_TOF ") {
        if (p[0] <= 1.0e-6f) p[0] = 1000.0f;
        // An upper limit that does not exceed the lower becomes twice the lower one's size: 1000
        // and 0 give 1000 to 2000.
        if (p[3] <= p[2]) p[3] = 2.0f * std::abs(p[2]);
        job_info.dtt1(n) = p[0];
        job_info.dtt2(n) = p[1];
        job_info.range_tof(n) = {p[2], p[3]};
        // With dtt1 = 1000, dtt2 = 0 and times from 1000 to 2000, d runs from 1 to 2, and stl_of_d
        // then gives 0.25 to 0.5.
        job_info.range_d(n) = {d_of_tof(p[2], p[0], p[1]), d_of_tof(p[3], p[0], p[1])};
        job_info.range_stl(n) = stl_of_d(job_info.range_d(n));
      } else if (k9 == "XRAY_ENER") {
        if (p[0] <= 1.0e-6f) p[0] = 12.4f;
        job_info.dtt1(n) = p[0];
        job_info.dtt2(n) = 0.0f;
        job_info.range_Energy(n) = {p[2], p[3]};
        // These replacements serve the divisions below; range_Energy has already been stored as
        // read. Since d = dtt1 / energy, the limits change places: 12.4 with both energies 0 gives
        // d from 12.4 / 2 = 6.2 to 12.4 / 0.01 = 1240.
        if (p[2] <= 1.0e-5f) p[2] = 0.01f;
        if (p[3] <= 1.0e-5f) p[3] = 2.0f;
        job_info.range_d(n) = {p[0] / p[3], p[0] / p[2]};
        job_info.range_stl(n) = stl_of_d(job_info.range_d(n));
      } else {
        // An unknown kind keeps its name in Patt_typ but gets no ranges, and the loop goes on with
        // the next pattern.
        continue;
      }
      // Shared by the known kinds, so each branch above must have set range_stl(n) before control
      // gets here.
      job_info.range_q(n) = q_of(job_info.range_stl(n));
    }
  }

  // Names and command lines: the line from its 8th character on, case kept.
  // A phase name starts after the whole PHASE_n word, so that the second
  // digit of PHASE_10 to PHASE_20 is not taken into the name.
  auto text_from = [&](int i, int from, int len) {
    return cut(substr1(left(substr1(file_dat(i), 1, 120)), from, 120), static_cast<std::size_t>(len));
  };
  if (phase_lines.empty()) {
    job_info.Phas_nam(1) = cut(job_info.Title, Len_Phas_Nam);
  } else {
    for (int i = 1; i <= job_info.Num_Phases; ++i) {
      const std::string l = left(substr1(file_dat(phase_lines[i - 1]), 1, 120));
      // find counts from 0 and substr1 from 1, so adding 1 gives the position of the blank that
      // ends the word: 8 for PHASE_1 and 9 for PHASE_10. Without a blank, min turns npos into the
      // line length, which puts the start past the end and leaves the name blank.
      const int word_end = std::max(8, static_cast<int>(std::min(l.find(' '), l.size())) + 1);
      job_info.Phas_nam(i) = text_from(phase_lines[i - 1], word_end, Len_Phas_Nam);
    }
  }
  for (int i = 1; i <= job_info.Num_Cmd; ++i) job_info.cmd(i) = text_from(cmd_lines[i - 1], 8, Len_Job_Cmd);
}

// ---------------------------------------------------------------- atoms

void read_atom(std::string_view line, atom_type& atomo) {
  init_err_form();
  // The list readers pass the same atom for line after line, so it is reset here; otherwise a
  // Biso, occupancy, moment or charge omitted on one line would carry over from the line before.
  atom_module::init_atom_type(atomo);
  std::string rest(line);
  std::string word;
  su::cutst(rest, nullptr, &word);
  if (head_upper(word, 4) != "ATOM") {
    set_err_form(" Error reading the ATOM keyword");
    return;
  }
  su::cutst(rest, nullptr, &word);
  atomo.Lab = cut(word, 5);
  su::cutst(rest, nullptr, &word);
  // The symbol word is kept up to five characters because the charge is worked out from it at the
  // end, after ChemSymb has lost the digits and sign.
  const std::string symb = cut(word, 5);
  const char second = char_at(symb, 2);
  // A digit or sign in second place means a one-letter element: O2- gives O, while Fe3+ gives Fe.
  atomo.ChemSymb = std::string_view("0123456789+-").find(second) != std::string_view::npos && second != ' '
                       ? cut(symb, 1)
                       : cut(symb, 2);

  float vet1[10] = {}, vet2[10] = {};
  int n = 0;
  su::getnum_std(rest, vet1, vet2, n);
  // Whether the line is good is judged from the count n alone, so the string module's own error
  // state is reset after the scan.
  su::init_err_string();
  if (n <= 0) {
    set_err_form("Error reading parameters of atom:" + atomo.Lab);
    return;
  }
  if (n < 3) {
    set_err_form("Error reading Coordinates of atom:" + atomo.Lab);
    return;
  }
  for (int k = 1; k <= 3; ++k) {
    atomo.X(k) = vet1[k - 1];
    atomo.X_Std(k) = vet2[k - 1];
  }
  // The optional values go by position, so an occupancy can be given only after a Biso. Values not
  // given keep what init_atom_type set.
  if (n >= 4) {
    atomo.Biso = vet1[3];
    atomo.Biso_std = vet2[3];
  }
  if (n >= 5) {
    atomo.Occ = vet1[4];
    atomo.Occ_Std = vet2[4];
  }
  if (n >= 6) atomo.Moment = vet1[5];
  if (n >= 7) atomo.Charge = vet1[6];
  if (std::abs(atomo.Charge) < 1.0e-5f) atomo.Charge = charge_of_symbol(symb);
}

void read_uvals(std::string_view line, atom_type& atomo, std::string_view ulabel) {
  init_err_form();
  atomo.Utype = cut(ulabel, 4);
  std::string rest(line);
  su::cutst(rest);
  float vet1[10] = {}, vet2[10] = {};
  int n = 0;
  su::getnum_std(rest, vet1, vet2, n);
  su::init_err_string();
  if (n != 6) {
    set_err_form("  Error reading the anisotropic thermal parameters of atom:" + atomo.Lab);
    return;
  }
  for (int k = 1; k <= 6; ++k) {
    atomo.U(k) = vet1[k - 1];
    atomo.U_std(k) = vet2[k - 1];
  }
  // Set only once all six terms are stored. readn_set_xtal_ocf converts the terms of atoms marked
  // this way, so an atom whose line failed is not taken for an anisotropic one, although its Utype
  // is already set.
  atomo.ThType = "aniso";
}

void read_file_atomlist(const farray<std::string, 1>& file_dat, int n_ini, int n_end, atom_set_type& at_list) {
  const int nl = file_dat.size();
  const int last = std::min(n_end, nl);
  const int room = at_list.atom.size();
  int na = 0;
  atom_type atomo;
  for (int i = std::max(n_ini, 1); i <= last; ++i) {
    if (head_upper(file_dat(i), 4) != "ATOM") continue;
    read_atom(left(file_dat(i)), atomo);
    if (err_form) continue;
    // The look-ahead is bounded by the end of the array, not by n_end, so an ATOM line at the very
    // end of the range still gets its anisotropic line.
    if (i < nl) {
      const std::string kind = head_upper(left(file_dat(i + 1)), 4);
      // These lower-case labels end up in Utype, and readn_set_xtal_ocf compares against the same
      // spelling to choose the conversion.
      const char* ulabel = kind == "U_IJ" ? "u_ij" : kind == "B_IJ" ? "b_ij" : kind == "BETA" ? "beta" : nullptr;
      if (ulabel) {
        read_uvals(file_dat(i + 1), atomo, ulabel);
        // A bad anisotropic line drops the whole atom, even though its ATOM line was read well.
        if (err_form) continue;
      }
    }
    if (na >= room) {
      set_err_form(" Too many atoms for the atom list: room for " + std::to_string(room) + " atoms");
      // Stopping here also keeps the message, which the next read_atom call would clear.
      break;
    }
    at_list.atom(++na) = atomo;
  }
  at_list.natoms = na;
}

void read_file_pointlist(const farray<std::string, 1>& file_dat, int n_ini, int n_end,
                         geom_calculations::labelled_points_type& pl) {
  const int last = std::min(n_end, file_dat.size());
  // The three arrays are sized separately, so the smallest of them sets how many points fit.
  const int room = std::min({pl.nam.size(), pl.p.size(), pl.x.size(2)});
  int np = 0;
  atom_type atomo;
  for (int i = std::max(n_ini, 1); i <= last; ++i) {
    if (head_upper(file_dat(i), 4) != "ATOM") continue;
    read_atom(left(file_dat(i)), atomo);
    if (err_form) continue;
    if (np >= room) {
      set_err_form(" Too many points for the point list: room for " + std::to_string(room) + " points");
      break;
    }
    ++np;
    pl.nam(np) = cut(atomo.Lab, geom_calculations::Len_Point_Label);
    for (int k = 1; k <= 3; ++k) pl.x(k, np) = atomo.X(k);
    pl.p(np) = 0;
  }
  pl.npts = np;
}

// ---------------------------------------------------------------- cell, group, transformation, wavelength

void read_file_cellt(const farray<std::string, 1>& file_dat, int n_ini, int n_end, Cell_Type& celda) {
  init_err_form();
  float vet1[10] = {}, vet2[10] = {};
  int n = 0;
  int i = n_ini;
  su::read_key_valuest(lines_of(file_dat), i, n_end, "cell", vet1, vet2, n);
  su::init_err_string();
  // A missing CELL line leaves fewer than six numbers and ends here too. celda is not touched on
  // failure.
  if (n != 6) {
    set_err_form(" Bad Cell Parameters...");
    return;
  }
  const vec3f cellv{vet1[0], vet1[1], vet1[2]}, angl{vet1[3], vet1[4], vet1[5]};
  const vec3f scell{vet2[0], vet2[1], vet2[2]}, sangl{vet2[3], vet2[4], vet2[5]};
  crystal_types::set_crystal_cell(cellv, angl, celda, "A");
  // set_crystal_cell is given only the lengths and angles, so the deviations are stored once it
  // has built the cell.
  celda.cell_std = scell;
  celda.ang_std = sangl;
}

void read_file_cellc(const farray<std::string, 1>& file_dat, int n_ini, int n_end, vec6f& rcell) {
  init_err_form();
  float vet[10] = {};
  int ivet[10] = {};
  int n = 0;
  int i = n_ini;
  su::read_key_value(lines_of(file_dat), i, n_end, "cell", vet, ivet, n);
  su::init_err_string();
  if (n != 6) {
    set_err_form(" Bad Cell Parameters...");
    return;
  }
  for (int k = 1; k <= 6; ++k) rcell(k) = vet[k - 1];
}

void read_cell(std::string_view line, vec6f& rcell) {
  init_err_form();
  std::string rest(line);
  std::string word;
  su::cutst(rest, nullptr, &word);
  if (head_upper(word, 4) != "CELL") {
    set_err_form(" Error reading the CELL keyword");
    return;
  }
  float vet[10] = {};
  int ivet[10] = {};
  int n = 0;
  su::getnum(rest, vet, ivet, n);
  su::init_err_string();
  if (n != 6) {
    set_err_form(" Error reading the Cell Parameters");
    return;
  }
  for (int k = 1; k <= 6; ++k) rcell(k) = vet[k - 1];
}

void read_file_spg(const farray<std::string, 1>& file_dat, int n_ini, int n_end, std::string& spg,
                   std::optional<bool> sub, int spg_len) {
  init_err_form();
  int i = n_ini;
  std::string text;
  su::read_key_strval(lines_of(file_dat), i, n_end, sub ? "subg" : "spgr", text);
  // A "!" comment after the symbol is no part of it.
  const int bang = index1(text, "!");
  // index1 counts from 1, so bang - 1 characters stand before the mark: in "P 21 ! note" it is the
  // sixth character and "P 21 " is kept, then trimmed. A text that holds only a comment becomes
  // empty and is reported below.
  if (bang > 0) text.resize(static_cast<std::size_t>(bang - 1));
  text = trim(text);
  spg = spg_len > 0 ? cut(text, static_cast<std::size_t>(spg_len)) : text;
  if (spg.empty()) set_err_form(" Problems reading the Space Group symbol/number");
}

void read_file_transf(const farray<std::string, 1>& file_dat, int n_ini, int n_end, mat3f& matrix, vec3f& orig) {
  init_err_form();
  float vet[15] = {};
  int ivet[15] = {};
  int n = 0;
  int i = n_ini;
  su::read_key_value(lines_of(file_dat), i, n_end, "trans", vet, ivet, n);
  su::init_err_string();
  if (n != 12) {
    set_err_form(" Bad matrix/origin setting...");
    return;
  }
  // Nine numbers fill the matrix row by row, so vet[3] goes to matrix(2,1); the last three are the
  // origin.
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) matrix(r, c) = vet[3 * (r - 1) + c - 1];
  orig = vec3f{vet[9], vet[10], vet[11]};
}

void read_file_lambda(const farray<std::string, 1>& file_dat, int n_ini, int n_end, float& v1, float& v2,
                      float& ratio) {
  init_err_form();
  // The defaults go in first and the tests below overwrite them in turn, so each further number on
  // the line refines what the earlier ones set.
  v1 = 1.54056f;
  v2 = 1.54056f;
  ratio = 0.0f;
  float vet[3] = {};
  int ivet[3] = {};
  int n = 0;
  int i = n_ini;
  su::read_key_value(lines_of(file_dat), i, n_end, "wave", vet, ivet, n);
  su::init_err_string();
  if (n >= 1) v1 = v2 = vet[0];
  if (n >= 2) {
    v2 = vet[1];
    ratio = 0.5f;
  }
  if (n >= 3) ratio = vet[2];
}

void read_file_rngsintl(const farray<std::string, 1>& file_dat, int n_ini, int n_end, float& v1, float& v2) {
  init_err_form();
  v1 = 0.0f;
  v2 = 1.0f;
  float vet[2] = {};
  int ivet[2] = {};
  int n = 0;
  int i = n_ini;
  su::read_key_value(lines_of(file_dat), i, n_end, "rngsl", vet, ivet, n);
  su::init_err_string();
  if (n == 1) v2 = vet[0];
  if (n >= 2) {
    v1 = vet[0];
    v2 = vet[1];
  }
}

// ---------------------------------------------------------------- one phase of a file

void readn_set_xtal_ocf(const farray<std::string, 1>& file_dat, int nlines, Cell_Type& Cell,
                        group_symmetry_type& SpG, atom_set_type& A, std::optional<int> iphase,
                        job_header_type* job_info) {
  // Emptied before anything can fail, so an early return never leaves the atoms of a previous file
  // in A.
  A = atom_set_type{};
  if (job_info) *job_info = job_header_type{};
  const int nl = std::clamp(nlines, 0, file_dat.size());

  // Phase table: entry k the first line of phase k; entry k+1 its last.
  int start[Max_Ocf_Phases + 2];
  start[1] = 1;
  for (int k = 2; k <= Max_Ocf_Phases + 1; ++k) start[k] = std::max(nl, 1);
  int nphase = 0, nauas = 0;
  for (int i = 1; i <= nl; ++i) {
    const std::string low = su::l_case(left(file_dat(i)));
    // Counted over the whole file and with leading blanks allowed, so the count can exceed the
    // atoms of one phase but never fall short of them; the list allocated from it has room for all
    // of them.
    if (low.starts_with("atom")) ++nauas;
    // One entry more than the number of phases is accepted, so that a 21st PHASE_ line still
    // closes phase 20.
    if (low.starts_with("phase_") && nphase < Max_Ocf_Phases + 1) start[++nphase] = i;
  }
  if (nauas > 0) atom_module::allocate_atom_list(nauas, A);

  const int ph = iphase.value_or(1);
  if (ph < 1 || ph > Max_Ocf_Phases) {
    set_err_form(" Phase number out of range: phases 1 to " + std::to_string(Max_Ocf_Phases) + " can be read");
    return;
  }
  const int n_ini = start[ph], n_end = start[ph + 1];

  if (job_info) get_job_info(file_dat, n_ini, n_end, *job_info);

  // The reader clears err_form on entry, so the test below sees only a failure of the cell.
  read_file_cellt(file_dat, n_ini, n_end, Cell);
  if (err_form) return;

  // A group without a table symbol is written as its operators, one SYMM
  // line each: they make the group. Otherwise the SPGR symbol does.
  std::vector<std::string> ops;
  for (int i = std::max(n_ini, 1); i <= std::min(n_end, file_dat.size()); ++i) {
    const std::string line = left(file_dat(i));
    // The fifth character must be a blank, which also makes substr(5) below valid. Operators
    // beyond Max_Gen_Texts are passed over without a message.
    if (su::u_case(line.substr(0, 5)) != "SYMM " || ops.size() >= static_cast<std::size_t>(cs::Max_Gen_Texts)) continue;
    std::string op = trim(line.substr(5));
    if (const auto bang = op.find('!'); bang != std::string::npos) op = trim(op.substr(0, bang));
    if (!op.empty()) ops.push_back(op);
  }
  if (!ops.empty()) {
    cs::init_err_symm();
    cs::set_spacegroup(" ", SpG, std::span<const std::string>(ops), static_cast<int>(ops.size()), "GEN");
    // A group with no positive multiplicity is refused even when the symmetry module raised no
    // error.
    if (cs::Err_Symm || SpG.Multip <= 0) {
      set_err_form(" Space group not built from the SYMM operators:" + cs::Err_Mess_Symm);
      return;
    }
  } else {
    std::string spgr;
    read_file_spg(file_dat, n_ini, n_end, spgr, std::nullopt, cs::Len_SPG_Symb);
    if (err_form) return;

    cs::set_spacegroup(spgr, SpG);
    if (cs::Err_Symm || SpG.Multip <= 0) {
      set_err_form(" Space group not built from \"" + spgr + "\":" + cs::Err_Mess_Symm);
      return;
    }
  }

  // A file without ATOM lines is no failure: the cell and the space group are kept and A stays
  // empty.
  if (nauas == 0) return;
  read_file_atomlist(file_dat, n_ini, n_end, A);
  // On this return the atoms already stored have no multiplicity worked out, and their anisotropic
  // terms are still as written in the file.
  if (err_form) return;

  for (int i = 1; i <= A.natoms; ++i) {
    atom_type& at = A.atom(i);
    // This pass comes last because the multiplicity needs the finished space group and the
    // conversions below need the cell.
    at.Mult = cs::get_multip_pos(at.X, SpG);
    if (at.ThType == "aniso") {
      if (at.Utype == "u_ij")
        at.U = crystal_types::convert_u_betas(at.U, Cell);
      else if (at.Utype == "b_ij")
        at.U = crystal_types::convert_b_betas(at.U, Cell);
      // Terms read from a BETA line need no conversion. Every anisotropic atom leaves with the
      // same label, which keeps Utype in step with what U holds.
      at.Utype = "beta";
    }
  }
}

}  // namespace crystlib::io_formats
