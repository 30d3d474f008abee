// Start of an olmira run: command line, banner, control file (".red") or the
// question dialogue, the tolerance of the integer tests, and the opening of
// the reflection file and the three output files; and the run as a whole.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <string>
#include <filesystem>
#include <system_error>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_file_checks.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_string_util_text.h"
#include "crystlib/otl_read_checks.h"
#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "tools/olmira/olmira.h"
#include "tools/olmira/twin_mod.h"

namespace olmira {

namespace ff = crystlib::fortran_format;
namespace fs = std::filesystem;
using crystlib::units::read_record;
using crystlib::units::write_record;

namespace {

// Output files are written under temporary names in their directory and
// renamed into place when the run ends, so that a good file of an earlier run
// is never left half-written.
struct output_file {
  int unit;
  const char* ext;
  std::string final_name, temp_name;
};
output_file outputs[3] = {{lun_out, ".out", {}, {}}, {lun_int, ".int", {}, {}}, {lun_rej, ".rej", {}, {}}};
bool outputs_open = false;


namespace rc = crystlib::read_checks;

// Reads numbers in free format from the arguments of a line; on failure
// stops naming the file and the line (at), and what could not be read.
template <class... T>
void read_free(const rc::place& at, const std::string& text, const std::string& what, T&... v) {
  if (!ff::read(text, "*", {v...})) refuse(at.file, at.line, at.text, "Error reading " + what);
}
void read_free_n(const rc::place& at, const std::string& text, const std::string& what, float* v, int n) {
  if (!ff::read(text, "*", {std::span<float>(v, static_cast<size_t>(n))}))
    refuse(at.file, at.line, at.text, "Error reading " + what);
}

// A console answer taken for a value: it is what the refusals quote.
rc::place the_answer(const std::string& text) { return {"the answer", 0, text}; }

// The arguments of a keyword line: the text after the keyword's letters
// (column 5 for a four-letter keyword, column 6 for a five-letter one), one
// separating character that cannot start a number (a letter, ':' or '=')
// dropped. "CELL 5.1 ..." thus reads a = 5.1, and "TRANSF 1 0 0 ..." the
// matrix.
std::string arguments(const std::string& l, size_t kwlen) {
  std::string rest = l.size() > kwlen ? l.substr(kwlen) : std::string();
  if (!rest.empty()) {
    const unsigned char c = static_cast<unsigned char>(rest[0]);
    if (!(c == ' ' || c == ',' || c == '.' || c == '+' || c == '-' || std::isdigit(c))) rest.erase(0, 1);
  }
  return rest;
}

bool same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

// Opens an input file for reading; false with the reason in *why: " not
// found!", or what keeps it from being read (a folder, a loop of links, a
// named pipe or a device, which would give lines without end).
bool open_input(int unit, const std::string& name, std::string* why) {
  const std::string problem = crystlib::file_checks::input_file_problem(name);
  if (problem.empty() &&
      crystlib::units::open_unit(unit, crystlib::units::native_path(name), "old", "rewind", "read") == 0)
    return true;
  *why = problem.empty() || problem == "not found" ? std::string(" not found!")
         : problem == "a folder, not a file"      ? std::string(" is a folder, not a file!")
                                                  : " cannot be read: " + problem + "!";
  return false;
}

// Stops on a refusal text that is not empty.
void refuse_if(const std::string& message) {
  if (!message.empty()) stop(" => " + message);
}

void check_values(const rc::place& at, std::string_view what, const float* v, int n, double lo, double hi) {
  for (int i = 0; i < n; ++i) refuse_if(rc::check_range(at, what, v[i], lo, hi));
}

void read_keywords() {
  std::string rec;
  // Lines 1 to 3 are the title and the two file lines; a twin law reads
  // lines of its own, after which the numbers are not known.
  rc::place at{filcon, 3, {}};
  while (read_record(lun_control, rec) == 0) {
    // A tab after the keyword or between the values stands for a blank.
    std::replace(rec.begin(), rec.end(), '\t', ' ');
    line = rec;
    if (at.line > 0) ++at.line;
    at.text = rec;
    const std::string l = ladjust(rec);
    if (l.empty() || l[0] == '!') continue;
    // The keyword field as a fixed-length line holds it: blank-padded.
    const std::string key = crystlib::string_utilities::u_case((l + "     ").substr(0, 5));
    if (key == "KVEC ") {
      float v[3] = {};
      if (!ff::read(arguments(l, 4), "*", {std::span<float>(v, 3)}))
        refuse(at.file, at.line, at.text, "Error reading the propagation vector");
      kvec_line = at.line;
      check_values(at, "a component of the propagation vector", v, 3, -10.0, 10.0);
      for (int i = 1; i <= 3; ++i) kvec(i, 1) = v[i - 1];
      kvec_given = true;
    } else if (key == "TRANS") {
      float v[9] = {};
      read_free_n(at, arguments(l, 5), "the transformation matrix", v, 9);
      check_values(at, "an element of the transformation matrix", v, 9, -100.0, 100.0);
      if (matrix_is_singular(v))
        refuse(at.file, at.line, at.text, "the transformation matrix is singular (its determinant is 0)");
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) trmat(i, j) = v[(i - 1) * 3 + (j - 1)];
      transform = true;
      ans = 'y';
    } else if (key == "SCALE") {
      read_free(at, arguments(l, 5), "the scale factor", scale);
      // The listing prints it in an F8.4 field. A factor of 0 gave every
      // merged intensity as NaN and a negative one negative sigmas, on a
      // run that said it ended well.
      refuse_if(rc::check_above(at, "the scale factor", scale, 0.0, 999.0));
      scale_given = true;
    } else if (key == "SPGR ") {
      spgsymb = trim(ladjust(l.size() > 5 ? l.substr(5) : std::string()).substr(0, 20));
      spgr_line = at.line;
    } else if (key == "EPSIL") {
      read_free(at, arguments(l, 5), "the tolerance", eps);
      refuse_if(rc::check_range(at, "the tolerance", eps, 0.0, 10.0));
      eps_given = true;
    } else if (key == "NFRDL") {
      friedel = false;
    } else if (key == "CELL ") {
      float v[6] = {};
      read_free_n(at, arguments(l, 4), "the cell parameters", v, 6);
      cell = {v[0], v[1], v[2]};
      angl = {v[3], v[4], v[5]};
      crystlib::crystal_types::set_crystal_cell(cell, angl, Cell);
      // A cell the builder rejects would give wrong angles for every reflection.
      if (crystlib::crystal_types::Err_Crys)
        refuse(at.file, at.line, at.text, "The cell cannot be used: " + trim(crystlib::crystal_types::Err_Mess_Crys));
      refuse_if(rc::check_cell(at, v, v + 3));
      cell_given = true;
    } else if (key == "WAVE ") {
      read_free(at, arguments(l, 4), "the wavelength", wavelength);
      refuse_if(rc::check_above(at, "the wavelength", wavelength, 0.0, rc::max_wavelength));
      wave_given = true;
    } else if (key == "HKL_T") {
      read_free(at, arguments(l, 5), "the layout code", ityp);
      refuse_if(rc::check_range(at, "the layout code", ityp, 0, 7));
    } else if (key == "WARN ") {
      read_free(at, arguments(l, 4), "the warning threshold", warn);
      refuse_if(rc::check_range(at, "the warning threshold", warn, 0.0, 1.0e6));
    } else if (key == "POWDE") {
      powder = true;
    } else if (key == "TWIN ") {
      twin_line = at.line;
      twin_mod::read_twinlaw(lun_control);
      // The twin reader took its lines from the same file: the count goes
      // on with them, and a failure names the line it stopped on.
      at.line += twin_mod::lines_read;
      // A twin law that could not be read completely would give wrong domain
      // indices: the run stops rather than refine them.
      if (!twin_mod::twin_read)
        refuse(at.file, at.line, {}, "The twin law could not be read: correct the TWIN items of the control file");
      // A law without domain matrices gives no domain to any reflection:
      // every group would be rejected and the .int left without reflections.
      if (twin_mod::ndom == 0)
        refuse(at.file, twin_line, "TWIN", "The twin law has no TWIN_mat item: give a matrix for each domain");
      twinned = true;
      if (twin_mod::ub_given) twin_mod::twin_wave = wavelength;
    } else if (key == "DOMAI") {
      domains = true;
    }
  }
}

}  // namespace

bool matrix_is_singular(const float* v) {
  const double det = double(v[0]) * (double(v[4]) * v[8] - double(v[5]) * v[7]) -
                     double(v[1]) * (double(v[3]) * v[8] - double(v[5]) * v[6]) +
                     double(v[2]) * (double(v[3]) * v[7] - double(v[4]) * v[6]);
  return !(std::fabs(det) > 1.0e-6);
}

void screen(const std::string& text) { write_record(crystlib::units::stdout_unit, text); }
void listing(const std::string& text) { write_record(lun_out, text); }

[[noreturn]] void stop(const std::string& message) { throw crystlib::program_stop(message); }

void refuse(const std::string& file, int line_no, const std::string& line_text, const std::string& text,
            const std::string& lead) {
  stop(lead + rc::refusal(rc::place{trim(file), line_no, line_text}, text));
}

std::string settings_source() { return control_file ? trim(filcon) : std::string("the answer"); }

std::string console_answer() {
  std::string a;
  if (read_record(crystlib::units::stdin_unit, a) != 0) refuse("standard input", 0, {}, "No answer given: end of input");
  return a;
}

std::string trim(const std::string& s) {
  const size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}
std::string ladjust(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b);
}

void reset_state() {
  title.clear();
  filcon.clear();
  infile.clear();
  outcode.clear();
  ityp = 1;
  wavelength = 0;
  scale = 1;
  eps = 0.01f;
  warn = 0.25f;
  kvec = {};
  trmat = {};
  cell = {};
  angl = {};
  Cell = {};
  spgsymb.clear();
  spgr_line = kvec_line = twin_line = 0;
  ans = 'n';
  control_file = kvec_given = cell_given = wave_given = transform = scale_given = eps_given = false;
  powder = domains = twinned = real_indices = false;
  friedel = true;
  refl.deallocate();
  nref = 0;
  line.clear();
  tof_format.clear();
  SpG = {};
  TwSpG = {};
  Gk = {};
  igrp.deallocate();
  grp_store.clear();
  nind = nrej_abs = nobs_eq = 0;
  rint = rwint = sig_mean = 0;
  ndrej = ndav = 0;
  drej_mean = 0;
  twin_mod::reset_twin();
  outputs_open = false;
}

void read_control(const std::vector<std::string>& args) {
  // The whole argument is the code: a file name may hold blanks.
  std::string code = args.empty() ? std::string() : trim(ladjust(args[0]));
  if (!code.empty()) {
    filcon = code + ".red";
    // A code typed with its extension (p21.red, P21.RED) names the control
    // file itself when no file of a doubled extension stands beside it.
    if (code.size() > 4) {
      std::string ext = code.substr(code.size() - 4);
      for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::error_code ec;
      if (ext == ".red" && !std::filesystem::exists(crystlib::units::native_path(filcon), ec) &&
          std::filesystem::is_regular_file(crystlib::units::native_path(code), ec))
        filcon = code;
    }
    if (std::string why; !open_input(lun_control, filcon, &why)) stop(" => File: " + trim(filcon) + why);
    if (read_record(lun_control, title) != 0) title.clear();
    title = title.substr(0, 132);
    control_file = true;
  } else {
    title = " Data reduction on the file: ";
  }
  for (const char* b : banner_lines) screen(b);

  std::string code_line;  // the line or answer that gave the output code
  if (control_file) {
    std::string rec;
    if (read_record(lun_control, rec) != 0) stop(" => The control file " + trim(filcon) + " ends before line 2");
    infile = trim(ladjust(rec.size() > 6 ? rec.substr(6) : std::string()));
    screen(" => Name of the input file: " + crystlib::escape_control(infile));
    if (read_record(lun_control, rec) != 0) stop(" => The control file " + trim(filcon) + " ends before line 3");
    outcode = trim(ladjust(rec.size() > 6 ? rec.substr(6) : std::string()));
    code_line = rec;
    screen(" => Code of the output file: " + crystlib::escape_control(outcode));
    ans = 'n';
    ityp = 1;
    read_keywords();
    crystlib::units::close_unit(lun_control);
  } else {
    // The names are taken whole: a file in a deep folder is not cut to
    // another (or no) file.
    screen(" => Give the name of the input file: ");
    infile = trim(ladjust(console_answer()));
    screen(" => Give the code of the output file (xx for xx.out,xx.int): ");
    code_line = console_answer();
    outcode = trim(ladjust(code_line));
    screen(" => Is there a propagation vector?:");
    const std::string a = ladjust(console_answer());
    if (!a.empty() && (a[0] == 'y' || a[0] == 'Y')) {
      screen(" => Give the propagation vector: ");
      float v[3] = {};
      const std::string k = console_answer();
      read_free_n(the_answer(k), k, "the propagation vector", v, 3);
      check_values(rc::place{"the answer", 0, {}}, "a component of the propagation vector", v, 3, -10.0, 10.0);
      for (int i = 1; i <= 3; ++i) kvec(i, 1) = v[i - 1];
      kvec_given = true;
    }
    screen(" => Do you want to change the indexation?:");
    const std::string t = ladjust(console_answer());
    ans = t.empty() ? 'n' : t[0];
    screen(" => Raw data (hkl F2 sigma - 1) or angles also given ( hkl F2 sigma twotheta, .. -2): ");
    const std::string layout = console_answer();
    read_free(the_answer(layout), layout, "the layout code", ityp);
    refuse_if(rc::check_range(the_answer(layout), "the layout code", ityp, 0, 7));
  }

  if (eps_given) {
    crystlib::math_gen::set_epsg(eps);
    screen(ff::write("(a,f8.4)", {" => Epsilon for integer/real comparisons set to: ", eps}));
  } else {
    eps = 0.01f;
    crystlib::math_gen::set_epsg(0.01f);
    screen(ff::write("(a,f8.4)", {" => Default value of Epsilon for integer/real comparisons : ", 0.01f}));
  }

  if (std::string why = " not found!"; infile.empty() || !open_input(lun_refl, infile, &why))
    stop(" => File: " + crystlib::escape_control(trim(infile)) + why +
         (control_file ? " (the name on line 2 of " + trim(filcon) + ")" : std::string()));
  if (!scale_given) scale = 1.0f;
  if (outcode.empty())
    refuse(settings_source(), control_file ? 3 : 0, code_line,
           "No code given for the output files");

  // No input may be replaced by an output: the check comes before any file
  // is created.
  for (output_file& o : outputs) {
    o.final_name = crystlib::units::native_path(outcode + o.ext);
    for (const std::string& in : {infile, filcon})
      if (!in.empty() && same_file(crystlib::units::native_path(in), o.final_name))
        stop(" => The output file " + outcode + o.ext + " would replace the input file " + trim(in) +
             ": give another output code!");
  }
  for (output_file& o : outputs) {
    const fs::path p(o.final_name);
    // A name the system cannot take is refused here, before the run: only
    // the rename at its end would fail.
    const std::string own = p.filename().string();
    if (own.size() > NAME_MAX) {
      for (output_file& c : outputs) {
        crystlib::units::close_unit(c.unit);
        std::error_code ec;
        if (!c.temp_name.empty()) fs::remove(c.temp_name, ec);
      }
      stop(" => The output file " + o.final_name + " cannot be created" +
           crystlib::file_checks::output_advice(o.final_name));
    }
    // A name too long to take the temporary's 13 characters more gets a
    // short temporary name of the run's own.
    o.temp_name = (p.parent_path() / (own.size() + 13 <= NAME_MAX
                                          ? "." + own + ".olmira-part"
                                          : ".olmira-" + std::to_string(::getpid()) + o.ext + "-part"))
                      .string();
    std::string msg;
    if (crystlib::units::open_unit(o.unit, o.temp_name, "replace", "rewind", "write", &msg) != 0) {
      for (output_file& c : outputs) {
        crystlib::units::close_unit(c.unit);
        std::error_code ec;
        if (!c.temp_name.empty()) fs::remove(c.temp_name, ec);
      }
      stop(" => The output file " + o.final_name + " cannot be created: " + msg +
           crystlib::file_checks::output_advice(o.final_name));
    }
  }
  outputs_open = true;
}

void close_files(bool normal) {
  crystlib::units::close_unit(lun_control);
  crystlib::units::close_unit(lun_refl);
  if (!outputs_open) return;
  // A run that stopped keeps its listing (it ends with the reason); the
  // reflection files it had begun are dropped, so that the files of an earlier
  // run stay and no cut or empty file is left for the engine to read.
  for (output_file& o : outputs) {
    crystlib::units::close_unit(o.unit);
    std::error_code ec;
    if (normal || o.unit == lun_out) fs::rename(o.temp_name, o.final_name, ec);
    if (!normal || ec) fs::remove(o.temp_name, ec);
  }
  outputs_open = false;
}

int run(const std::vector<std::string>& args) {
  reset_state();
  try {
    read_control(args);
    read_reflections();
    set_up();
    average_equivalents();
    write_int_file();
    write_final_report();
  } catch (const crystlib::program_stop& e) {
    screen(e.what());
    crystlib::units::write_error_copy(crystlib::units::stdout_unit, e.what());
    if (outputs_open) listing(e.what());
    close_files(false);
    return e.status();
  }
  close_files(true);
  return 0;
}

}  // namespace olmira
