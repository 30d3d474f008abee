// The space-group candidate search: its settings from a keyword file, the
// arguments or a dialogue, the reflection file, the settings file written at
// the end, and the run as a whole.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <string_view>

#include "crystlib/otl_file_checks.h"
#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_read_checks.h"
#include "crystlib/otl_string_util_text.h"
#include "crystlib/units.h"
#include "tools/pindrel/pindrel.h"
#include "tools/pindrel/pindrel_io.h"

namespace pindrel {

namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;
namespace su = crystlib::string_utilities;
using crystlib::rtrim;
using crystlib::trim;

void say(std::string_view text) { un::write_record(un::stdout_unit, text); }

namespace rc = crystlib::read_checks;

bool refuse(const std::string& message) {
  if (message.empty()) return false;
  // A refusal ends the run: on the screen and on the error stream (where it
  // is not the screen).
  say(" => " + message);
  un::write_error_copy(un::stdout_unit, " => " + message);
  return true;
}

bool settings_unusable(const rc::place& at, std::string_view key) {
  if (key == "ANGM") return refuse(rc::check_above(at, "the maximum angle (2theta)", angmax, 0.0, 180.0));
  if (key == "DFWH") return refuse(rc::check_range(at, "the number of FWHMs", dfw, 0.0, 100.0));
  if (key == "THRE") return refuse(rc::check_range(at, "the threshold", threshold, 0.0, 100000.0));
  if (key == "LAMB") return refuse(rc::check_range(at, "the wavelength", lambda, 0.01, rc::max_wavelength));
  if (key == "CELL") return refuse(rc::check_cell(at, &cell(1), &ang(1)));
  return false;
}
void say_free(ff::out_list items) { ff::write_unit(un::stdout_unit, "*", items); }

std::string answer_line() {
  std::string a;
  if (un::read_record(un::stdin_unit, a) != un::iostat_ok) a.clear();
  return a;
}

namespace {

// The steps of the run. Each returns false when the run stops there (its
// message, if any, already on the screen).
void init_state() {
  filehkl.clear();
  hkl_name.clear();
  csystem.clear();
  cent.clear();
  check_cent = true;
  angmax = dfw = threshold = lambda = threshold_percent = 0.0f;
  cell = ang = vec3f{};
  filegiven = lamb_given = cell_line_given = false;
  keyfile.clear();
  title.clear();
  nhkl = ngood = 0;
  maxint = 0.0f;
  for (int i = 1; i <= max_ref; ++i) good(i) = 0;
  n_group = 0;
  maxx = 0;
}

// Opens an input file for reading; false with the message naming it, and
// the reason when it is there but cannot serve (a named pipe or a device,
// which would hold the open and give lines without end, a loop of links).
bool open_input(int unit, const std::string& name) {
  const std::string problem = crystlib::file_checks::input_file_problem(name);
  if (problem.empty() && un::open_unit(unit, name, "old", "rewind", "read") == 0) return true;
  say(" => Error opening the file: " + name + (problem.empty() || problem == "not found" ? "" : ": " + problem));
  return false;
}

// A code given with its file's extension (pnma.hkl for pnma): the code,
// when no <code>.hkl.hkl stands and the file it names does. The file to
// read goes to *file: <code>.hkl, or the name as given when its extension is
// written in another case (PNMA.HKL, which <code>.hkl would not find).
std::string code_of(const std::string& code, std::string_view ext, std::string* file = nullptr) {
  const std::string c = rtrim(code);
  const std::string e(ext);
  if (file) *file = c + e;
  if (c.size() <= ext.size() || su::u_case(c.substr(c.size() - ext.size())) != su::u_case(e)) return c;
  const std::string stem = c.substr(0, c.size() - ext.size());
  if (stem.back() == '/' || stem.back() == '\\') return c;
  if (un::file_exists(un::native_path(c + e))) return c;
  const bool as_given = un::file_exists(un::native_path(c));
  if (!as_given && !un::file_exists(un::native_path(stem + e))) return c;
  if (file) *file = as_given ? c : stem + e;
  return stem;
}

// The first character of a text, blank when it is empty.
std::string first_char(std::string_view s) { return s.empty() ? std::string(" ") : std::string(1, s[0]); }

// One number from a text in free format; false (with a message naming what
// was read) when there is none.
bool number_from(std::string_view text, float& v, std::string_view what) {
  if (ff::read(text, "*", {v})) return true;
  say(" => Error reading " + std::string(what) + ": " + rtrim(text));
  return false;
}

// The cell of the keyword file against its crystal system: the lengths the
// system makes equal, equal, and its fixed angles 90 (gamma 120 for the
// trigonal and hexagonal systems; a trigonal cell may instead have
// rhombohedral axes). Empty when they agree, else the refusal.
std::string cell_against_system(const rc::place& at) {
  const char letter = csystem.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(csystem[0])));
  struct rule {
    char letter;
    const char* name;
    bool ab, bc;          // a = b, b = c
    float alpha, beta, gamma;  // 0: free
  };
  static const rule rules[] = {
      {'M', "monoclinic", false, false, 90, 0, 90}, {'O', "orthorhombic", false, false, 90, 90, 90},
      {'T', "tetragonal", true, false, 90, 90, 90}, {'R', "trigonal", true, false, 90, 90, 120},
      {'H', "hexagonal", true, false, 90, 90, 120}, {'C', "cubic", true, true, 90, 90, 90},
  };
  auto same = [](float x, float y) { return std::fabs(x - y) <= 1e-4f * std::max(std::fabs(x), std::fabs(y)); };
  // A trigonal cell may also come in rhombohedral axes.
  if (letter == 'R' && same(cell(1), cell(2)) && same(cell(2), cell(3)) && std::fabs(ang(1) - ang(2)) <= 0.01f &&
      std::fabs(ang(2) - ang(3)) <= 0.01f)
    return {};
  for (const rule& r : rules) {
    if (r.letter != letter) continue;
    const std::string sys = std::string("the ") + r.name + " system";
    if (r.ab && !same(cell(1), cell(2))) return rc::refusal(at, "the cell of " + sys + " must have a = b");
    if (r.bc && !same(cell(2), cell(3))) return rc::refusal(at, "the cell of " + sys + " must have a = b = c");
    const float fixed[3] = {r.alpha, r.beta, r.gamma};
    const char* names[3] = {"alpha", "beta", "gamma"};
    for (int k = 0; k < 3; ++k)
      if (fixed[k] > 0 && std::fabs(ang(k + 1) - fixed[k]) > 0.01f)
        return rc::refusal(at, "the cell of " + sys + " must have " + names[k] + " = " +
                                   std::to_string(static_cast<int>(fixed[k])) + " degrees");
  }
  return {};
}

bool read_keyword_file(const std::string& code) {
  code_of(code, ".ocf", &keyfile);
  if (!open_input(lun_ocf, keyfile)) return false;
  filehkl.clear();
  csystem = "M";
  cent = "y";
  angmax = 40.0f;
  dfw = 1.5f;
  threshold = 3.0f;
  std::string raw;
  bool ok = true;
  rc::place at{keyfile, 0, {}}, cell_at;
  while (ok && un::read_record(lun_ocf, raw) == un::iostat_ok) {
    ++at.line;
    at.text = raw;
    // A tab after the keyword or between the values stands for a blank.
    std::replace(raw.begin(), raw.end(), '\t', ' ');
    const std::string line = crystlib::pad(raw, 80);
    const std::string key = su::u_case(line.substr(0, 4));
    const std::string value = line.substr(4);
    const std::string what = "the value of " + key + " in " + keyfile;
    if (key == "FILE") {
      // The code may start right after the keyword or after blanks. It is
      // taken from the whole line, not its first 80 columns: a code in a
      // deep folder names its own file, not a cut one.
      filehkl = trim(raw.substr(std::min<std::size_t>(raw.size(), 4)));
    } else if (key == "SYST" || key == "CENT") {
      const std::string v = trim(value);
      (key == "SYST" ? csystem : cent) = first_char(v);
    } else if (key == "ANGM") {
      ok = number_from(value, angmax, what);
    } else if (key == "DFWH") {
      ok = number_from(value, dfw, what);
    } else if (key == "THRE") {
      ok = number_from(value, threshold, what);
    } else if (key == "LAMB") {
      ok = number_from(value, lambda, what);
      lamb_given = ok;
    } else if (key == "CELL") {
      // "1,5" would be read as two parameters and shift the others.
      ok = !refuse(rc::check_decimal_comma(rc::place{keyfile, at.line, raw}, "the cell parameters")) &&
           static_cast<bool>(ff::read(value, "*", {std::span<float>(cell.a), std::span<float>(ang.a)}));
      if (!ok && !cell_line_given)
        say(" => Error reading the six cell parameters of CELL in " + keyfile + ": " + rtrim(value));
      cell_line_given = ok;
      cell_at = at;
    }
    if (ok && settings_unusable(at, key)) ok = false;
  }
  un::close_unit(lun_ocf);
  if (!ok) return false;
  filegiven = true;
  // The figure of merit of a keyword run needs both.
  if (!lamb_given || !(lambda > 0.0f)) {
    say(" => The keyword file " + keyfile + " gives no positive wavelength (LAMB line)");
    return false;
  }
  if (!cell_line_given) {
    say(" => The keyword file " + keyfile + " gives no cell (CELL line with a, b, c, alpha, beta, gamma)");
    return false;
  }
  return !refuse(cell_against_system(cell_at));
}


bool settings_from_command(const std::vector<std::string>& all) {
  // The settings are cut to 20 characters; the file codes (the keyword
  // file's after -f, the reflection file's first) are taken whole.
  std::vector<std::string> args;
  for (std::size_t i = 0; i < all.size() && i < 6; ++i) args.push_back(rtrim(crystlib::pad(all[i], 20)));
  const bool keyword_mode = !args.empty() && args[0].compare(0, 2, "-f") == 0;
  const std::size_t code_arg = keyword_mode ? 1 : 0;
  if (code_arg < args.size()) args[code_arg] = rtrim(all[code_arg]);
  auto arg = [&](std::size_t i) { return i < args.size() ? args[i] : std::string(); };

  if (keyword_mode) {
    if (trim(arg(1)).empty()) {
      say(" => Error in the arguments, the name of the OCF file is empty!");
      return false;
    }
    return read_keyword_file(arg(1));
  }
  if (!args.empty()) {
    filehkl = trim(arg(0));
    csystem = first_char(arg(1));
    cent = first_char(arg(2));
    angmax = 180.0f;
    dfw = 3.0f;
    threshold = 3.0f;
    if (!trim(arg(3)).empty() && !number_from(arg(3), angmax, "the maximum angle")) return false;
    if (!trim(arg(4)).empty() && !number_from(arg(4), dfw, "the number of FWHMs")) return false;
    if (!trim(arg(5)).empty() && !number_from(arg(5), threshold, "the threshold")) return false;
    const char* keys[3] = {"ANGM", "DFWH", "THRE"};
    for (int i = 0; i < 3; ++i)
      if (settings_unusable(rc::place{"the command line", 0, arg(static_cast<std::size_t>(3 + i))}, keys[i]))
        return false;
    return true;
  }

  say_free({" => Please enter the code of the hkl-file: "});
  {
    std::string code;
    const std::string a = answer_line();
    if (!ff::read(a, "*", {code})) code.clear();
    filehkl = code;
  }
  say_free({" => Please enter the crystallographic system (M,O,T,R,H,C): "});
  csystem = first_char(answer_line());
  say_free({" => Check centred lattices? (y=<cr>/n): "});
  cent = first_char(answer_line());
  say_free({" => Please enter the maximum value of the Scattering angle (2theta): "});
  const char* keys[3] = {"ANGM", "DFWH", "THRE"};
  float* values[3] = {&angmax, &dfw, &threshold};
  const char* names[3] = {"the maximum angle", "the number of FWHMs", "the threshold"};
  const char* questions[3] = {"", " => Minimum FWHM distance between adjacent reflections (e.g.:1,2...): ",
                              " => % of the maximum intensity to consider observed reflections (e.g.: 1): "};
  for (int i = 0; i < 3; ++i) {
    if (i > 0) say_free({questions[i]});
    const std::string a = answer_line();
    if (!number_from(a, *values[i], names[i])) return false;
    if (settings_unusable(rc::place{"the answer", 0, a}, keys[i])) return false;
  }
  return true;
}

bool check_settings() {
  if (csystem == " " || csystem.empty()) {
    say(" => No crystal system given (M, O, T, R, H or C)");
    return false;
  }
  csystem = su::u_case(csystem);
  if (std::string_view("MOTRHC").find(csystem[0]) == std::string_view::npos) {
    say(" => Unknown crystal system: " + csystem + " (M, O, T, R, H or C)");
    return false;
  }
  if (cent.empty() || cent == " ") cent = "Y";
  cent = su::u_case(cent);
  if (cent != "Y" && cent != "N") cent = "Y";
  check_cent = cent != "N";
  return true;
}

bool read_reflections() {
  filehkl = code_of(filehkl, ".hkl", &hkl_name);
  const std::string name = hkl_name;
  if (!open_input(lun_hkl, name)) return false;
  if (un::open_unit_staged(lun_spg, rtrim(filehkl) + ".spg") != 0) {
    say(" => Error creating the listing: " + rtrim(filehkl) + ".spg" +
        crystlib::file_checks::output_advice(rtrim(filehkl) + ".spg"));
    un::close_unit(lun_hkl);
    return false;
  }
  std::string line;
  int n = 0;
  if (un::read_record(lun_hkl, line) == un::iostat_ok) title = crystlib::cut(line, 80);
  if (un::read_record(lun_hkl, line) != un::iostat_ok || !ff::read(line, "*", {n})) {
    say(" => Error reading the number of reflections in the file: " + name);
    un::close_unit(lun_hkl);
    return false;
  }
  // A phase with propagation vectors lists its vectors after the count and
  // then satellites (h k l, the vector's number, ...): read as reflections
  // their columns would be shifted, and their absences are not those of a
  // space group.
  const bool third = un::read_record(lun_hkl, line) == un::iostat_ok;
  if (third && crystlib::trim(line).rfind("Number of propagation vectors", 0) == 0) {
    say(" => " + rc::refusal(rc::place{name, 3, line},
                             "the reflections are satellites of propagation vectors, whose absences are not those of "
                             "a space group: give the reflections of a phase without propagation vectors (Nvk 0)"));
    un::close_unit(lun_hkl);
    return false;
  }
  if (third) un::backspace_unit(lun_hkl);
  maxint = 0.0f;
  nhkl = 0;
  for (int i = 1; i <= n; ++i) {
    vec3i h{};
    int unused = 0;
    float in = 0, sg = 0, tt = 0, fw = 0;
    // A line that cannot be read (the end of the file included) ends the
    // list with the reflections before it, and the screen says so.
    const bool ended = un::read_record(lun_hkl, line) != un::iostat_ok;
    if (ended || !ff::read(line, "*", {std::span<int>(h.a), unused, in, sg, tt, fw})) {
      say(" => " +
          rc::refusal(ended ? rc::place{name, i + 1, {}} : rc::place{name, i + 2, line},
                      ended ? "the file ends before its " + std::to_string(n) + " reflections"
                            : std::string("this reflection line cannot be read")) +
          "; the list ends with the " + std::to_string(i - 1) + " reflections before it");
      break;
    }
    // Indices, intensities, angles and widths that can be used: finite and
    // within what they can be (the listing prints them in fixed fields).
    const rc::place at{name, i + 2, line};
    std::string m;
    for (int c = 1; c <= 3 && m.empty(); ++c)
      m = rc::check_range(at, "a reflection index", h(c), -rc::max_index, rc::max_index);
    if (m.empty()) m = rc::check_range(at, "the intensity", in, -1.0e9, 1.0e9);
    if (m.empty()) m = rc::check_range(at, "the sigma of the intensity", sg, -1.0e9, 1.0e9);
    if (m.empty()) m = rc::check_range(at, "the angle 2theta", tt, -180.0, 180.0);
    if (m.empty()) m = rc::check_range(at, "the FWHM", fw, -180.0, 180.0);
    if (refuse(m)) {
      un::close_unit(lun_hkl);
      return false;
    }
    if (in > maxint) maxint = in;
    if (tt > angmax + dfw * fw) break;
    if (i > max_ref) {
      say(ff::write("(a,i5,a)", {" => More than", max_ref, " reflections within the angular limit in " + name}));
      un::close_unit(lun_hkl);
      return false;
    }
    hkl(i) = h;
    Intensity(i) = in;
    sigma(i) = sg;
    bragg(i) = tt;
    fwhm(i) = fw;
    nhkl = i;
  }
  un::close_unit(lun_hkl);
  if (nhkl < 3) {
    say_free({" => Too few reflections! "});
    return false;
  }
  if (!(maxint > 0.0f)) {
    say(" => No reflection of " + name + " has a positive intensity: none can be observed");
    return false;
  }
  return true;
}

// A setting in its fixed field when the field reads back as the same value,
// else in the fewest digits that do (a wavelength of 1.540562 lost its last
// digit in F8.5, and the next run with the file used another wavelength).
std::string setting(float v, int width, int decimals) {
  const std::string fixed = ff::write("(f" + std::to_string(width) + "." + std::to_string(decimals) + ")", {v});
  float back = 0;
  if (ff::read(trim(fixed), "*", {back}) && back == v) return fixed;
  char digits[40];
  const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
  std::string exact(digits, end);
  const std::size_t pad = exact.size() < static_cast<std::size_t>(width) ? width - exact.size() : 1;
  return std::string(pad, ' ') + exact;
}

bool write_settings_file() {
  std::string name = rtrim(filehkl) + ".ocf";
  // The keyword file the run started from keeps its own lines and comments,
  // and so does one that stands under that name in a run from the command
  // line or the dialogue (the keyword file of the same code, whose wavelength
  // and cell such a run does not know): the settings go beside it.
  // When the keyword file is itself <code>_new.ocf, the settings take its
  // name with _new added, so that they never replace the file the run read.
  const bool own = filegiven && un::same_file(name, keyfile);
  const bool beside = own || un::file_exists(un::native_path(name));
  if (own) {
    const std::filesystem::path k(un::native_path(keyfile));
    name = (k.parent_path() / (k.stem().string() + "_new.ocf")).string();
  } else if (beside) {
    name = rtrim(filehkl) + "_new.ocf";
    if (filegiven && un::same_file(name, keyfile)) {
      const std::filesystem::path k(un::native_path(keyfile));
      name = (k.parent_path() / (k.stem().string() + "_new.ocf")).string();
    }
  }
  const float thre = 100.0f * threshold / maxint;
  // The settings file holds the threshold in an F8.2 field.
  if (!(std::fabs(thre) < 99999.995f)) {
    refuse("The threshold " + rtrim(ff::write("(g12.5)", {threshold})) + " relative to the largest intensity " +
           rtrim(ff::write("(g12.5)", {maxint})) + " does not fit the settings file: no settings file written");
    return false;
  }
  // FILE names the reflections so that -f finds them again: the code, or the
  // file as read when its extension is in another case (FILE PNMA would look
  // for PNMA.hkl beside PNMA.HKL).
  const std::string file_line = hkl_name == rtrim(filehkl) + ".hkl" ? rtrim(filehkl) : hkl_name;
  const std::vector<std::string> lines = {
      "FILE " + file_line,
      "SYST " + csystem,
      "CENT " + cent,
      "ANGM " + setting(angmax, 8, 2),
      "DFWH " + setting(dfw, 8, 2),
      "THRE " + setting(threshold_percent, 8, 2),
      "LAMB " + setting(lambda, 8, 5),
      "CELL " + setting(cell(1), 9, 5) + setting(cell(2), 9, 5) + setting(cell(3), 9, 5) + setting(ang(1), 9, 3) +
          setting(ang(2), 9, 3) + setting(ang(3), 9, 3),
  };
  if (un::write_file_replacing(name, lines) != 0) {
    say(" => Error writing the settings file: " + name);
    return false;
  }
  if (beside) say(" => The settings of the run are in the file: " + name);
  return true;
}

}  // namespace

int run(const std::vector<std::string>& args) {
  init_state();
  int status = 1;
  if (settings_from_command(args) && check_settings() && read_reflections() && candidates() && figure_of_merit() &&
      write_settings_file())
    status = 0;
  if (un::is_connected(lun_hkl)) un::close_unit(lun_hkl);
  if (un::is_connected(lun_spg) && un::commit_unit_staged(lun_spg) != 0) {
    say(" => Error writing the listing: " + rtrim(filehkl) + ".spg");
    status = 1;
  }
  return status;
}

}  // namespace pindrel
