// Module four_operations: command line, files, keyword input, data files and
// the binary map file of the Fourier-map program.
#include "fourier/four_operations.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <iostream>

#include "crystlib/fnum.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_chem_scatt.h"
#include "crystlib/otl_file_checks.h"
#include "crystlib/otl_file_names.h"
#include "crystlib/otl_io_mess.h"
#include "crystlib/otl_map_binary.h"
#include "crystlib/otl_math_gen_basic.h"
#include "crystlib/otl_read_checks.h"
#include "crystlib/otl_reflct_util.h"
#include "crystlib/otl_string_util.h"
#include "crystlib/otl_string_util_numbers.h"
#include "crystlib/otl_string_util_text.h"
#include "crystlib/otl_symmetry_build.h"
#include "crystlib/units.h"
#include "fourier/four_info.h"
#include "fourier/four_parametros.h"

namespace fourier::four_operations {

using namespace four_parametros;
namespace un = crystlib::units;
namespace su = crystlib::string_utilities;
namespace im = crystlib::io_messages;
namespace ct = crystlib::crystal_types;
namespace cs = crystlib::crystallographic_symmetry;
namespace am = crystlib::atom_module;
namespace mb = crystlib::map_binary;
using crystlib::rtrim;
using crystlib::trim;

namespace {

// The listing is written under this name and renamed when the run ends:
// its own name followed by .part, or, when that would be longer than a file
// name may be, a short name of the run's own in the same folder, so that a
// listing of the longest name the system takes is still written.
std::string listing_part() {
  const std::string out = un::native_path(file_out);
  const std::filesystem::path p(out);
  if (p.filename().string().size() + 5 <= NAME_MAX) return out + ".part";
  return (p.parent_path() / (".fourier-" + std::to_string(::getpid()) + ".part")).string();
}

// Messages go to the listing once it is open, to the screen before.
int message_unit() { return un::is_connected(lun_out) ? lun_out : un::stdout_unit; }

void fail(std::string_view text) { report_error(text); }

// Whether the listing, renamed into place when the run ends, would be the
// named input file (the reflection or atoms file the keyword file names).
bool listing_replaces(const std::string& input) { return !rtrim(input).empty() && un::same_file(file_out, input); }

namespace rc = crystlib::read_checks;

// The line being read of the input file and of the data files, for the
// refusal of a value that cannot be used.
rc::place input_place;
// The grid instruction of the input, named when the grid it gives is kept
// and too large.
rc::place grid_place;
// The line of the "four" instruction, named when the reflection file lacks
// the columns its map is made of.
rc::place type_place;

// Refuses (false, with the message) a refusal text that is not empty.
bool refused(const std::string& message) {
  if (message.empty()) return false;
  fail(message);
  return true;
}

// Refuses the line being read (input_place): the message names the file and
// the line and quotes it.
void fail_here(std::string_view text) { fail(rc::refusal(input_place, text)); }

// The longest line an input or data file may hold: instructions and records
// are read from their first 80 columns, so a far longer line (a device, a
// file of another kind) is refused at once instead of being read whole.
constexpr std::size_t max_line = 4096;
int read_line(int unit, std::string& raw) { return un::read_record_bounded(unit, raw, max_line); }
// The refusal of such a line, which input_place counts but does not quote.
void fail_long_line() {
  input_place.text.clear();
  fail_here("a line longer than " + std::to_string(max_line) + " characters");
}
// Refuses the input file as a whole (an instruction it lacks).
void fail_in_file(std::string_view text) { fail(rc::refusal(rc::place{file_inp, 0, {}}, text)); }

// The largest number a value of the input may hold where no narrower bound
// applies: coordinates, limits and factors all lie far below.
constexpr double max_input_value = 1.0e6;
// Structure factors (and A, B) in electrons; the map of 100000 of them still
// prints in the F12.3 fields of the listing.
constexpr double max_structure_factor = 1.0e6;
// Peaks asked for by "scan".
constexpr int max_scan_peaks = 10000;

void info(std::string_view text) { im::info_message(text, message_unit()); }

// The numbers of a text, read from the left up to the first word that is not
// a number ("+" included): at most 15 are kept.
struct numbers {
  static constexpr int cap = 15;
  float v[cap + 1] = {};
  int iv[cap + 1] = {};
  int n = 0;
  bool unread = false;  // a word after the numbers read is not a number
  explicit numbers(std::string_view text) {
    // Room for every number an input line may hold; the first 15 are used.
    std::vector<float> fv(text.size() / 2 + 2);
    std::vector<int> fi(fv.size());
    int count = 0;
    su::getnum(text, fv, fi, count);
    unread = su::err_string;
    n = std::min(count, cap);
    for (int k = 0; k < n; ++k) {
      v[k + 1] = fv[static_cast<std::size_t>(k)];
      iv[k + 1] = fi[static_cast<std::size_t>(k)];
    }
  }
};

// A word that reads as a number (an atom label may not).
bool is_number(std::string_view word) {
  numbers n(word);
  return n.n == 1 && !su::err_string;
}

std::string lower(std::string_view s) { return su::l_case(s); }

// The first word of text (text keeps the rest, left-adjusted).
std::string next_word(std::string& text) {
  std::string w;
  su::cutst(text, nullptr, &w);
  return w;
}

// The file an input names (file fou, file atom), as found from the folder the
// program runs in, in any case of its letters. A relative name found nowhere
// there is looked for, under its own name, beside the input file: the engine
// names its reflection file with the folder it was started with ("f s/x.fou"),
// which does not hold from inside that folder, and a bare name written there
// does not hold from another folder. The name is returned unchanged when
// neither place has the file.
std::string named_input_file(const std::string& name) {
  namespace fs = std::filesystem;
  if (std::string found = un::find_any_case(name); !found.empty()) return found;
  const fs::path own(un::native_path(name));
  if (own.is_absolute() || !own.has_filename()) return name;
  const fs::path beside = fs::path(un::native_path(file_inp)).parent_path() / own.filename();
  if (beside == own) return name;
  if (std::string found = un::find_any_case(beside.string()); !found.empty()) return found;
  return name;
}

bool named_file_found(const std::string& name) {
  return un::file_exists(un::native_path(named_input_file(name)));
}

// The file name of a "file" line after its kind: the text between double
// quotes when it starts with one, else its first word, or the whole rest of
// the line when only that names a file (a name with blanks).
std::string file_name_word(std::string& text) {
  const std::string whole = crystlib::trim(text);
  if (whole.size() > 1 && whole.front() == '"') {
    if (const std::size_t q = whole.find('"', 1); q != std::string::npos) return whole.substr(1, q - 1);
  }
  const std::string first = next_word(text);
  if (first != whole && !named_file_found(first) && named_file_found(whole)) return whole;
  return first;
}

// A new atom of an "atom" line or of the atoms file; false when it was dropped.
void add_atom(const std::string& label, const numbers& n, std::string_view full_message) {
  if (refused(rc::check_line_numbers(input_place, "the coordinates and occupancy of an atom", max_input_value)))
    return;
  if (atoms.natoms >= max_atoms) {
    info(full_message);
    return;
  }
  am::atom_type& a = atoms.atom(++atoms.natoms);
  am::init_atom_type(a);
  a.Lab = label;
  crystlib::scattering_chemical_tables::get_chemsymb(label, a.ChemSymb);
  a.X = crystlib::vec3f{n.v[1], n.v[2], n.v[3]};
  a.Active = true;
  a.Occ = n.n == 4 ? n.v[4] : 0.0f;
}

// Reads the three numbers of the next line of the input (rows of "tran").
bool matrix_row(int row) {
  std::string line;
  if (const int ios = read_line(lun_inp, line); ios != 0) {
    if (ios == un::iostat_record_too_long) {
      ++input_place.line;
      fail_long_line();
    } else {
      fail("Reading the Matrix...");
    }
    return false;
  }
  ++input_place.line;
  input_place.text = line;
  if (refused(rc::check_line_numbers(input_place, "the rows of the transformation matrix", max_input_value))) return false;
  numbers n(trim(line));
  if (n.n != 3) {
    fail_here("Invalid format for transformation U matrix");
    return false;
  }
  for (int j = 1; j <= 3; ++j) tran_u(row, j) = n.v[j];
  return true;
}

}  // namespace

void report_error(std::string_view text) {
  // Once the listing is open the message goes there and to the terminal's
  // error stream; before, to the screen.
  const bool listing = un::is_connected(lun_out);
  im::error_message(text, listing ? lun_out : un::stdout_unit);
  if (listing) im::error_message(text, un::stderr_unit);
  err_four = 1;
}

// ---------------------------------------------------------------- data

void init_var() {
  file_inp.clear();
  file_hkl.clear();
  file_atm.clear();
  file_pks.clear();
  file_bin.clear();
  file_out = "fourier.out";
  err_four = 0;
  cell_given = spgr_given = grid_given = atoms_given = type_given = tran_given = refl_given = scan_given = bin_given =
      columns_given = 0;
  smin_given = smax_given = 0;
  files_code = list_code = 0;
  col_h = col_k = col_l = col_fo = col_fc = col_si = col_ph = col_a = col_b = 0;
  title.clear();
  short_title.clear();
  spg_symbol.clear();
  map_type = 1;
  tran_u = crystlib::mat3f{};
  f000 = 0.0f;
  scale = 1.0f;
  smin = smax = 0.0f;
  sigma_factor = 0.0f;
  npeaks = npeaks_found = 0;
  nx = ny = nz = 0;
  dist_min = 1.0f;
  dist_max = 2.5f;
  time_ini = time_fin = 0.0f;
  screen_header_shown = false;
  nref = nref_used = 0;
  hmin = hmax = kmin = kmax = lmin = lmax = 0;
  rho_min = rho_max = rho_ave = rho_sigma = 0.0f;
  cell = ct::Cell_Type{};
  spg = cs::group_symmetry_type{};
  am::deallocate_atom_list(atoms);
  am::allocate_atom_list(max_atoms, atoms);
  atoms.natoms = 0;
  rho.deallocate();
  peaks.deallocate();
  reflections.deallocate();
}

void deallocating_array() {
  // Freeing cannot fail here; the arrays are simply released.
  rho.deallocate();
  peaks.deallocate();
}

// ---------------------------------------------------------------- command line and files

// The input's name up to its extension, the last full stop of its file
// name, with that full stop: run.v2.inp gives run.v2. for run.v2.fout,
// run.v2.pks, run.v2.bin and the reflections run.v2.fou (the engine's code
// run.v2 writes run.v2.fou and run.v2.inp). Cut at the first full stop,
// run.v1 and run.v2 wrote each other's maps, and run.v2 looked for run.fou.
std::string name_base(const std::string& file) {
  const std::string f = rtrim(file);
  if (crystlib::file_names::name_extension_dot(f) == std::string::npos) return f + ".";
  return f.substr(0, f.rfind('.') + 1);
}

void getinfo_command(const std::vector<std::string>& args) {
  err_four = 0;
  bool out_given = false;
  if (args.empty()) {
    four_info::print_header();
    screen_header_shown = true;
    un::write_partial(un::stdout_unit, " Input Data File (.inp): ");
    std::string line;
    if (un::read_record(un::stdin_unit, line) != 0 || trim(line).empty()) {
      im::error_message("No input file given: the name of the input file (.inp) is needed");
      err_four = 1;
      return;
    }
    file_inp = trim(line);
    un::write_partial(un::stdout_unit, " Output Data File (.out): ");
    if (un::read_record(un::stdin_unit, line) != 0 || trim(line).empty()) {
      im::error_message("No listing file given: the name of the listing file (.out) is needed");
      err_four = 1;
      return;
    }
    file_out = trim(line);
    out_given = true;
  } else if (args.size() <= 2) {
    file_inp = trim(args[0]);
    if (file_inp.empty()) {
      im::error_message("No input file given: the name of the input file (.inp) is needed");
      err_four = 1;
      return;
    }
    if (args.size() == 2) {
      file_out = trim(args[1]);
      if (file_out.empty()) {
        im::error_message("No listing file given: the name of the listing file (.out) is needed");
        err_four = 1;
        return;
      }
      out_given = true;
    }
  } else {
    im::error_message("Wrong arguments in command line");
    err_four = 1;
    return;
  }
  // The extension is looked for in the file-name part only.
  // A name of several full stops (run.2026.05 for run.2026.05.inp) ends in
  // what looks like an extension: when no file stands under the name as
  // typed and one stands under it with ".inp", that one is the input.
  const auto stands = [](const std::string& name) {
    const std::string found = un::find_any_case(name);
    std::error_code ec;
    return !found.empty() && std::filesystem::is_regular_file(un::native_path(found), ec);
  };
  if (crystlib::file_names::name_extension_dot(file_inp) == std::string::npos ||
      (!stands(file_inp) && stands(file_inp + ".inp")))
    file_inp += ".inp";
  const std::string base = name_base(file_inp);
  if (!out_given) {
    file_out = base + "fout";
  } else {
    if (crystlib::file_names::name_extension_dot(file_out) == std::string::npos) file_out += ".fout";
  }
  file_pks = base + "pks";
  file_bin = base + "bin";
  file_hkl = base + "fou";
}

void open_files() {
  err_four = 0;
  // The input is found whatever the case of its name; the outputs keep the
  // names as typed.
  if (const std::string found = un::find_any_case(file_inp); !found.empty()) file_inp = found;
  const std::string problem = crystlib::file_checks::input_file_problem(file_inp);
  if (problem == "not found") {
    im::error_message("Input Control File does not exist: " + rtrim(file_inp));
    err_four = 1;
    return;
  }
  // A named pipe or a device would give lines without end.
  if (!problem.empty()) {
    im::error_message("Opening the Input Control File: " + rtrim(file_inp) + ": " + problem);
    err_four = 1;
    return;
  }
  if (un::same_file(file_out, file_inp)) {
    im::error_message("The listing " + rtrim(file_out) + " would replace the input file");
    err_four = 1;
    return;
  }
  if (un::open_unit(lun_inp, un::native_path(file_inp), "old", "rewind", "read") != 0) {
    im::error_message("Opening the Input Control File: " + rtrim(file_inp));
    err_four = 1;
    return;
  }
  // The listing is written under a temporary name and renamed at the end: a
  // folder of its name would refuse only that rename, after the whole run
  // and its other files.
  // (Its temporary name is short whatever its length: a listing name the
  // system cannot take is refused here, not at the end.)
  if (std::filesystem::path(un::native_path(file_out)).filename().string().size() > NAME_MAX) {
    im::error_message("Opening the Output File: " + rtrim(file_out) + crystlib::file_checks::output_advice(file_out));
    err_four = 1;
    return;
  }
  if (std::error_code ec; std::filesystem::is_directory(un::native_path(file_out), ec)) {
    im::error_message("Opening the Output File: " + rtrim(file_out) + ": a folder, not a file");
    err_four = 1;
    return;
  }
  if (un::open_unit(lun_out, listing_part(), "replace", "asis", "write") != 0) {
    im::error_message("Opening the Output File: " + rtrim(file_out) + crystlib::file_checks::output_advice(file_out));
    err_four = 1;
  }
}

void close_files() {
  for (int u : {lun_inp, lun_hkl, lun_atm, lun_pks})
    if (un::is_connected(u)) un::close_unit(u);
  if (un::is_connected(lun_out)) {
    un::close_unit(lun_out);
    std::error_code ec;
    // A listing named like the reflection or atoms file it read is dropped
    // (the run was refused for it): the input stays as it was.
    if (listing_replaces(file_hkl) || listing_replaces(file_atm)) {
      std::filesystem::remove(listing_part(), ec);
      return;
    }
    std::filesystem::rename(listing_part(), un::native_path(file_out), ec);
    if (ec) {
      im::error_message("Writing the listing " + rtrim(file_out));
      std::filesystem::remove(listing_part(), ec);
      err_four = 1;  // the run has no listing: it ends in error
    }
  }
}

// ---------------------------------------------------------------- keyword input

void load_data() {
  err_four = 0;
  std::string raw;
  input_place = rc::place{file_inp, 0, {}};
  while (true) {
    const int ios = read_line(lun_inp, raw);
    if (ios < 0) break;
    ++input_place.line;
    input_place.text = raw;
    if (ios == un::iostat_record_too_long) return fail_long_line();
    if (ios > 0) {
      fail_here("Reading instructions on Input File");
      return;
    }
    // A tab before or after an instruction's word or between its values
    // stands for a blank (the words are cut at blanks).
    std::replace(raw.begin(), raw.end(), '\t', ' ');
    // The whole line is read, whatever its length: a cell or an atom of many
    // digits takes its values past column 80, and a file name its blanks.
    std::string line = trim(raw);
    if (line.empty() || line[0] == '!') continue;
    std::string rest = line;
    const std::string word = next_word(rest);
    const std::string key = lower(word.substr(0, 4));
    const std::string sub = lower(rest.substr(0, std::min<std::size_t>(4, rest.size())));

    if (key == "titl") {
      title = rest.empty() ? " !****  Fourier Maps Calculations Program ****!" : crystlib::cut(rest, 80);
    } else if (key == "cell") {
      numbers n(rest);
      if (n.n != 6) return fail_here("Cell Parameters in Input File");
      if (refused(rc::check_cell(input_place, &n.v[1], &n.v[4]))) return;
      ct::init_err_crys();
      ct::set_crystal_cell(crystlib::vec3f{n.v[1], n.v[2], n.v[3]}, crystlib::vec3f{n.v[4], n.v[5], n.v[6]}, cell);
      if (ct::Err_Crys) return fail_here(crystlib::cut(ct::Err_Mess_Crys, 150));
      cell_given = 1;
    } else if (key == "f000") {
      numbers n(rest);
      if (n.n >= 3) return fail_here("F000 Parameters in Input File");
      // Both print in F10.3 fields of the listing.
      if (n.n >= 1 && refused(rc::check_range(input_place, "F000", n.v[1], -999999.0, 999999.0))) return;
      if (n.n == 2 && refused(rc::check_range(input_place, "the scale", n.v[2], -999999.0, 999999.0))) return;
      f000 = n.n >= 1 ? n.v[1] : 0.0f;
      if (n.n == 2) scale = n.v[2];
    } else if (key == "spgr") {
      // The whole symbol, up to the 20 characters it is kept in: a full
      // symbol cut at 12 named another group (F 41/d -3 2/m gave F d -3)
      // or none.
      const std::string symbol = trim(rest);
      if (symbol.size() > 20) return fail_here("a space-group symbol holds at most 20 characters");
      spg_symbol = su::u_case(symbol);
      cs::set_spacegroup(spg_symbol, spg);
      if (cs::Err_Symm) return fail_here(crystlib::cut(cs::Err_Mess_Symm, 150));
      spgr_given = 1;
    } else if (key == "atom") {
      std::string r = rest;
      const std::string label = next_word(r);
      if (label.empty() || is_number(label)) return fail_here("Name of the atom not found");
      numbers n(r);
      if (n.n < 3) return fail_here("Coordinates of the atom are wrong");
      add_atom(crystlib::cut(label, 4), n, "You have exceeded the maximum number of atoms, skipping...");
      if (err_four != 0) return;
      atoms_given = 1;
    } else if (key == "four") {
      std::string r = rest;
      const std::string kind = lower(next_word(r).substr(0, 4));
      const std::string kind2 = lower(next_word(r).substr(0, 4));
      if (kind == "fobs") map_type = 1;
      else if (kind == "fcal") map_type = 2;
      else if (kind == "diff") map_type = 3;
      else if (kind == "patt") {
        if (kind2 == "fosq") map_type = 4;
        else if (kind2 == "fcsq") map_type = 5;
        else return fail_here("Patterson type wrong");
      } else if (kind == "aabb" || kind == "user") map_type = 6;
      else return fail_here("Fourier Synthesis Type Wrong");
      type_given = 1;
      type_place = input_place;
    } else if (key == "tran") {
      tran_given = 1;
      if (sub == "matr") {
        std::string r = rest;
        next_word(r);
        numbers n(r);
        if (n.n == 9) {
          if (refused(rc::check_line_numbers(input_place, "the transformation matrix", max_input_value))) return;
          for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) tran_u(i, j) = n.v[3 * (i - 1) + j];
        } else if (n.n == 3) {
          if (refused(rc::check_line_numbers(input_place, "the rows of the transformation matrix", max_input_value)))
            return;
          for (int j = 1; j <= 3; ++j) tran_u(1, j) = n.v[j];
          if (!matrix_row(2) || !matrix_row(3)) return;
        } else if (n.n == 0) {
          if (!matrix_row(1) || !matrix_row(2) || !matrix_row(3)) return;
        } else {
          return fail_here("In U transformation matrix");
        }
      }
    } else if (key == "refl") {
      std::string r = rest;
      next_word(r);
      numbers n(r);
      if (refused(rc::check_line_numbers(input_place, "the reflection limits", max_input_value))) return;
      if (sub == "sran") {
        if (n.n != 2) return fail_here("You must write the values for (Smax-Smin) range");
        smin = std::min(n.v[1], n.v[2]);
        smax = std::max(n.v[1], n.v[2]);
        smin_given = smax_given = 1;
      } else if (sub == "smax") {
        if (n.n != 1) return fail_here("Write the value for Smax");
        smax = n.v[1];
        smax_given = 1;
      } else if (sub == "smin") {
        if (n.n != 1) return fail_here("Write the value for Smin");
        smin = n.v[1];
        smin_given = 1;
      } else if (sub == "sigm") {
        if (n.n != 1) return fail_here("Write the value for Sigma");
        sigma_factor = n.v[1];
      } else {
        return fail_here("In reflections limits");
      }
      refl_given = 1;
    } else if (key == "grid") {
      numbers n(rest);
      if (n.n != 3) return fail_here("In Grid values");
      if (refused(rc::check_line_numbers(input_place, "the grid counts", 2147483647.0))) return;
      nx = n.iv[1];
      ny = n.iv[2];
      nz = n.iv[3];
      grid_given = 1;
      grid_place = input_place;
    } else if (key == "form") {
      col_h = col_k = col_l = col_fo = col_fc = col_si = col_ph = col_a = col_b = 0;
      std::string r = rest;
      int i = 0;
      if (trim(r).empty()) return fail_here("You are using an incorrect format for reading data...");
      while (!trim(r).empty()) {
        ++i;
        if (i > 15) return fail_here("In the format instructions");
        const std::string w = crystlib::pad(lower(crystlib::cut(next_word(r), 5)), 2).substr(0, 2);
        if (w == "h ") col_h = i;
        else if (w == "k ") col_k = i;
        else if (w == "l ") col_l = i;
        else if (w == "fo") col_fo = i;
        else if (w == "fc") col_fc = i;
        else if (w == "si") col_si = i;
        else if (w == "ph") col_ph = i;
        else if (w == "a ") col_a = i;
        else if (w == "b ") col_b = i;
        else return fail_here("In the format instructions");
      }
      columns_given = 1;
    } else if (key == "file") {
      std::string r = rest;
      const std::string kind = lower(next_word(r));
      const std::string name = file_name_word(r);
      if (kind == "bin") {
        // ".bin" is added when the file's own name has no extension: a full
        // stop in a folder's name (run.2026/map) is not one.
        if (!name.empty()) {
          file_bin = crystlib::file_names::name_extension_dot(name) == std::string::npos ? name + ".bin" : name;
        }
        bin_given = 1;
      } else if (kind == "fou") {
        // A "file fou" without a name leaves the reflection file unnamed.
        file_hkl = name;
        if (!name.empty()) {
          file_hkl = named_input_file(name);
          if (const std::string p = crystlib::file_checks::input_file_problem(file_hkl); !p.empty())
            return fail_here(p == "not found" ? std::string("Opening the HKL - F's Data File") : "Opening the HKL - F's Data File " + rtrim(file_hkl) + ": " + p);
          files_code = (files_code == 2 || files_code == 3) ? 3 : 1;
        } else if (files_code == 1) {
          files_code = 0;
        } else if (files_code == 3) {
          files_code = 2;
        }
      } else if (kind.substr(0, 4) == "atom") {
        file_atm = name;
        if (!name.empty()) {
          if (atoms_given == 1) return fail_here("Atom directive incompatible with atoms file");
          file_atm = named_input_file(name);
          if (const std::string p = crystlib::file_checks::input_file_problem(file_atm); !p.empty())
            return fail_here(p == "not found" ? std::string("Opening the ATM Data File") : "Opening the ATM Data File " + rtrim(file_atm) + ": " + p);
          files_code = (files_code == 1 || files_code == 3) ? 3 : 2;
        } else if (files_code == 2) {
          files_code = 0;
        } else if (files_code == 3) {
          files_code = 1;
        }
      } else {
        return fail_here("In File Directive...");
      }
    } else if (key == "scan") {
      numbers n(rest);
      if (n.n != 1) return fail_here("You need indicate the number of peaks to found...");
      if (refused(rc::check_range(input_place, "the number of peaks", n.v[1], -max_scan_peaks, max_scan_peaks))) return;
      npeaks = n.iv[1];
      scan_given = 1;
    } else if (key == "list") {
      if (sub == "atom") {
        list_code = (list_code == 2 || list_code == 3) ? 3 : 1;
      } else if (sub == "dist") {
        list_code = (list_code == 1 || list_code == 3) ? 3 : 2;
        std::string r = rest;
        next_word(r);
        numbers n(r);
        if (refused(rc::check_line_numbers(input_place, "the distances", max_input_value))) return;
        if (n.n == 2) {
          dist_min = std::min(n.v[1], n.v[2]);
          dist_max = std::max(n.v[1], n.v[2]);
        } else if (n.n != 0) {
          return fail_here("In List Dist values");
        }
      } else {
        return fail_here("In List Directive...");
      }
    } else if (key == "end" && word.size() == 3) {
      break;
    } else {
      return fail_here("Unknown command name: " + word.substr(0, 4));
    }
  }
  // Site multiplicities of the atoms of "atom" lines.
  if (spgr_given == 1)
    for (int i = 1; i <= atoms.natoms; ++i) atoms.atom(i).Mult = cs::get_multip_pos(atoms.atom(i).X, spg);
}

// ---------------------------------------------------------------- data files

namespace {

bool read_atoms_file() {
  if (const std::string problem = crystlib::file_checks::input_file_problem(file_atm);
      !problem.empty() || un::open_unit(lun_atm, un::native_path(file_atm), "old", "rewind", "read") != 0) {
    fail("Opening the ATM Data File " + rtrim(file_atm) + (problem.empty() ? "" : ": " + problem));
    return false;
  }
  atoms.natoms = 0;
  std::string raw;
  input_place = rc::place{file_atm, 0, {}};
  while (true) {
    const int ios = read_line(lun_atm, raw);
    if (ios < 0) break;
    ++input_place.line;
    input_place.text = raw;
    if (ios > 0) {
      un::close_unit(lun_atm);
      if (ios == un::iostat_record_too_long) {
        fail_long_line();
        return false;
      }
      fail_here("Reading the Atom File...");
      return false;
    }
    std::replace(raw.begin(), raw.end(), '\t', ' ');  // a tab between the words is a blank
    std::string line = raw;
    const std::string label = crystlib::cut(next_word(line), 10);
    if (label.empty() || is_number(label)) {
      un::close_unit(lun_atm);
      fail_here("Name of the atom not found");
      return false;
    }
    numbers n(line);
    if (n.n < 3) {
      un::close_unit(lun_atm);
      fail_here("In coordinates of the atom");
      return false;
    }
    add_atom(label, n, "You have exceeded the maximum number of atoms");
    if (err_four != 0) {
      un::close_unit(lun_atm);
      return false;
    }
  }
  un::close_unit(lun_atm);
  atoms_given = 1;
  return true;
}

// A line of `width` blank-separated words of which all but one are numbers.
bool garbled_record(std::string_view line, int width) {
  int words = 0, figures = 0;
  std::size_t i = 0;
  while ((i = line.find_first_not_of(' ', i)) != std::string_view::npos) {
    const std::size_t e = std::min(line.find(' ', i), line.size());
    ++words;
    if (is_number(line.substr(i, e - i))) ++figures;
    i = e;
  }
  return words == width && figures == words - 1;
}

// The reflection of the largest index, named when the grid it needs is too large.
int largest_index = 0;
rc::place largest_index_place;

bool read_reflections() {
  nref = 0;
  if (columns_given == 0) {
    col_h = 1;
    col_k = 2;
    col_l = 3;
    col_fo = 4;
    col_fc = 5;
    col_ph = 6;
  }
  if (col_h == 0 || col_k == 0 || col_l == 0) {
    fail("No defined HKL-index");
    return false;
  }
  // The amplitudes of the map must be columns of the file (Fc may come from
  // A and B): a missing column reads as 0 in every reflection, and the map
  // would be zero everywhere.
  {
    const bool fo = col_fo > 0, fc = col_fc > 0 || col_a > 0 || col_b > 0, ab = col_a > 0 || col_b > 0;
    const char* needs = nullptr;
    switch (map_type) {
      case 1: case 4: needs = fo ? nullptr : "the column fo"; break;
      case 2: case 5: needs = fc ? nullptr : "the column fc (or a and b)"; break;
      case 3: needs = fo && fc ? nullptr : fo ? "the column fc (or a and b)" : "the column fo"; break;
      default: needs = ab ? nullptr : "the columns a and b"; break;
    }
    if (needs) {
      fail(rc::refusal(type_place, std::string("this map needs ") + needs + " of the reflection file, which " +
                                       (columns_given ? "the form instruction does not name"
                                                      : "are not among the columns read without a form instruction "
                                                        "(h k l fo fc ph)")));
      return false;
    }
  }
  if (const std::string problem = crystlib::file_checks::input_file_problem(file_hkl);
      !problem.empty() || un::open_unit(lun_hkl, un::native_path(file_hkl), "old", "rewind", "read") != 0) {
    fail("Opening the HKL - F's Data File " + rtrim(file_hkl) + (problem.empty() ? "" : ": " + problem));
    return false;
  }
  if (!reflections.allocated()) reflections.allocate(max_ref);
  int nlines = 0, nshort = 0;
  std::string raw;
  input_place = rc::place{file_hkl, 0, {}};
  largest_index = 0;
  largest_index_place = rc::place{};
  // The count of numbers of the last reflection stored: a last line of the
  // file that holds only the first of them is a record cut short (the file
  // has no count to tell it otherwise), whose missing values would read as 0.
  int width = 0;
  auto cut_record = [&](const numbers& n) {
    if (width == 0 || n.n < 1 || n.n >= width || n.unread) return false;
    std::string next;
    const int ios = read_line(lun_hkl, next);
    if (ios < 0) return true;
    // A line too long stays unread, to be refused as the next record.
    if (ios != un::iostat_record_too_long) un::backspace_unit(lun_hkl);
    return false;
  };
  auto column = [](const numbers& n, int c) { return c >= 1 && c <= n.n ? n.v[c] : 0.0f; };
  auto icolumn = [](const numbers& n, int c) { return c >= 1 && c <= n.n ? n.iv[c] : 0; };
  while (true) {
    const int ios = read_line(lun_hkl, raw);
    if (ios < 0) break;
    if (ios > 0) {
      un::close_unit(lun_hkl);
      if (ios == un::iostat_record_too_long) {
        input_place.line = nlines + 1;
        fail_long_line();
        return false;
      }
      fail("In the Reflections File");
      return false;
    }
    ++nlines;
    input_place.line = nlines;
    input_place.text = raw;
    std::replace(raw.begin(), raw.end(), '\t', ' ');  // a tab between the values is a blank
    // The whole line is read: the columns of form may run past column 80
    // (values of many digits), and a column left out would read as 0.
    const std::string& line = raw;
    if (nlines >= 6 && line.find("Phase") != std::string::npos) break;
    numbers n(line);
    if (cut_record(n)) {
      un::close_unit(lun_hkl);
      fail(rc::refusal(input_place, "the last line holds " + std::to_string(n.n) + " of the " + std::to_string(width) +
                                        " values of the reflections before it: the file is cut short"));
      return false;
    }
    // A reflection line (its indices read) with a word that is not a number
    // would lose that value: refused. Among the reflections, a line of as
    // many words as a reflection has values, all numbers but one, is a
    // reflection whose index is garbled (it would be passed over as a
    // heading).
    if ((n.n >= 3 && n.unread) || (width > 0 && n.unread && garbled_record(line, width))) {
      un::close_unit(lun_hkl);
      fail(rc::refusal(input_place, "a value of the reflection is not a number"));
      return false;
    }
    if (n.n < 5) {
      ++nshort;
      if (nshort <= 3) continue;
      un::close_unit(lun_hkl);
      fail_here("In the Reflections File...");
      return false;
    }
    // Indices within an I4 field, values that are finite and within what a
    // structure factor (or phase) can be.
    // The index kept is the whole part of the number as written, which can
    // be far from its value ("7385858466e-451" is zero but its whole part is
    // not): both are checked.
    for (int c : {col_h, col_k, col_l}) {
      if (c >= 1 && c <= n.n &&
          (refused(rc::check_range(input_place, "a reflection index", n.v[c], -rc::max_index, rc::max_index)) ||
           refused(rc::check_range(input_place, "a reflection index", n.iv[c], -rc::max_index, rc::max_index)))) {
        un::close_unit(lun_hkl);
        return false;
      }
    }
    for (int c : {col_fo, col_fc, col_si, col_a, col_b}) {
      if (c >= 1 && c <= n.n &&
          refused(rc::check_range(input_place, "a structure factor (Fo, Fc, sigma, A or B)", n.v[c],
                                  -max_structure_factor, max_structure_factor))) {
        un::close_unit(lun_hkl);
        return false;
      }
    }
    if (col_ph >= 1 && col_ph <= n.n &&
        refused(rc::check_range(input_place, "a phase (degrees)", n.v[col_ph], -3600.0, 3600.0))) {
      un::close_unit(lun_hkl);
      return false;
    }
    four_reflection_type r;
    r.h = icolumn(n, col_h);
    r.k = icolumn(n, col_k);
    r.l = icolumn(n, col_l);
    if (r.h == 0 && r.k == 0 && r.l == 0) break;
    r.fo = column(n, col_fo);
    r.si = column(n, col_si);
    r.a = column(n, col_a);
    r.b = column(n, col_b);
    if (col_fc > 0)
      r.fc = column(n, col_fc);
    else
      r.fc = (r.a != 0.0f || r.b != 0.0f) ? std::sqrt(r.a * r.a + r.b * r.b) : 0.0f;
    float ph;
    if (col_ph > 0)
      ph = column(n, col_ph);
    else
      ph = std::fabs(r.a) > 0.0f ? crystlib::math_gen::atan2d_sp(r.b, r.a) : 0.0f;
    r.ph = (ph + 3600.0f) - 360.0f * crystlib::aint((ph + 3600.0f) / 360.0f);
    if (nref >= max_ref) {
      info("You have more than " + std::to_string(max_ref) + " reflections");
      break;
    }
    const crystlib::vec3i hkl{r.h, r.k, r.l};
    r.mult = crystlib::reflections_utilities::hkl_multi(hkl, spg, false);
    r.s = crystlib::reflections_utilities::hs_i(hkl, cell);
    r.w = 1.0f;
    reflections(++nref) = r;
    width = n.n;
    const int m = std::max({std::abs(r.h), std::abs(r.k), std::abs(r.l)});
    if (m > largest_index) {
      largest_index = m;
      largest_index_place = input_place;
    }
  }
  un::close_unit(lun_hkl);
  // A map of no reflection is zero everywhere: an empty file (or one of
  // headings only) is refused.
  if (nref == 0) {
    fail(rc::refusal(rc::place{file_hkl, 0, {}}, "the reflection file holds no reflection"));
    return false;
  }
  if (nref > 0) {
    hmin = hmax = reflections(1).h;
    kmin = kmax = reflections(1).k;
    lmin = lmax = reflections(1).l;
    float slo = reflections(1).s, shi = slo;
    for (int i = 2; i <= nref; ++i) {
      const auto& r = reflections(i);
      hmin = std::min(hmin, r.h);
      hmax = std::max(hmax, r.h);
      kmin = std::min(kmin, r.k);
      kmax = std::max(kmax, r.k);
      lmin = std::min(lmin, r.l);
      lmax = std::max(lmax, r.l);
      slo = std::min(slo, r.s);
      shi = std::max(shi, r.s);
    }
    // The range used is the given range cut to the data; a limit the input
    // did not set is the data's own.
    smin = smin_given ? std::max(smin, slo) : slo;
    smax = smax_given ? std::min(smax, shi) : shi;
  }
  return true;
}

}  // namespace

int round_grid(int count) {
  if (count > max_grid_axis) return count;
  for (int k = 3; k <= 20; ++k)
    if ((1 << k) >= count) return 1 << k;
  return count;
}

int auto_grid(float a, int H) {
  const int m = static_cast<int>(4.0f * a + 0.5f);
  return m > 2 * H ? m : 2 * H + 1;
}

void testing_data() {
  err_four = 0;
  if (cell_given == 0) return fail_in_file("You must provide cell parameters");
  if (spgr_given == 0) return fail_in_file("You must provide the symbol of the Space Group");
  if (files_code == 2 || files_code == 3) {
    if (!read_atoms_file()) return;
  }
  if (atoms_given == 1)
    for (int i = 1; i <= atoms.natoms; ++i) atoms.atom(i).Occ = cs::get_occ_site(atoms.atom(i).X, spg);
  if (type_given == 0) return fail_in_file("You need give the type of Fourier synthesis");
  if (!(files_code == 1 || files_code == 3) || trim(file_hkl).empty())
    return fail_in_file("You must provide a Reflections File");
  // No output may replace an input of the run.
  for (const std::string* out : {&file_pks, &file_bin}) {
    if ((out == &file_pks && scan_given == 0) || (out == &file_bin && bin_given == 0)) continue;
    for (const std::string* in : {&file_inp, &file_hkl, &file_atm, &file_out})
      if (un::same_file(*out, *in)) return fail("The output file " + rtrim(*out) + " would replace " + rtrim(*in));
  }
  for (const std::string* in : {&file_hkl, &file_atm})
    if (listing_replaces(*in)) return fail("The listing " + rtrim(file_out) + " would replace " + rtrim(*in));
  // Nor may the binary map, written last, replace the peaks file of the run.
  if (scan_given == 1 && bin_given == 1 && un::same_file(file_bin, file_pks))
    return fail("The output file " + rtrim(file_bin) + " would replace the peaks file " + rtrim(file_pks));
  if (!read_reflections()) return;

  const int H[3] = {std::max(std::abs(hmin), hmax), std::max(std::abs(kmin), kmax), std::max(std::abs(lmin), lmax)};
  int* n[3] = {&nx, &ny, &nz};
  bool keep = grid_given == 1;
  if (keep)
    for (int i = 0; i < 3; ++i)
      if (!(*n[i] > 2 * H[i])) keep = false;
  if (grid_given == 1 && !keep) info("Modifying your Grid dimensions: Grid > 2 H max");
  for (int i = 0; i < 3; ++i) *n[i] = round_grid(keep ? *n[i] : auto_grid(cell.cell(i + 1), H[i]));
  // A grid of more points than the map can hold, or with more points along
  // an axis than the transform takes (a given count above 2^20 is kept
  // unrounded; indices and cell lengths have bounds far below), is refused
  // before it is allocated, naming the line that asks for it.
  const std::string dims = std::to_string(nx) + " x " + std::to_string(ny) + " x " + std::to_string(nz);
  std::string m;
  const double points = static_cast<double>(nx) * ny * static_cast<double>(nz);
  if (std::max({nx, ny, nz}) > max_grid_axis)
    m = "Allocating memory for RHO array: a grid of " + dims + " points is beyond the " +
        std::to_string(max_grid_axis) + " points along an axis that a map may hold";
  else if (points > max_grid_points)
    m = "Allocating memory for RHO array: a grid of " + dims + " points is beyond the " +
        std::to_string(static_cast<long long>(max_grid_points)) + " points a map may hold";
  if (m.empty()) return;
  // The grid given in the input is the one kept: that line asks for it,
  // not a reflection.
  if (keep && grid_place.line > 0) return fail(rc::refusal(grid_place, m));
  if (largest_index_place.line > 0) m += "; " + rc::refusal(largest_index_place, "the reflection of the largest index");
  fail(m);
}

// ---------------------------------------------------------------- binary map file

void generate_filebin() {
  err_four = 0;
  std::vector<mb::bytes> recs;
  mb::record r1;
  r1.text(title, 80);
  recs.push_back(r1.b);
  mb::record r2;
  r2.text(release, 5);
  recs.push_back(r2.b);
  recs.push_back(mb::cell_image(cell));
  mb::record r4;
  r4.text(spg_symbol, 20);
  r4.append(mb::group_image(spg));
  recs.push_back(r4.b);
  mb::record r5;
  r5.i32(atoms.natoms);
  recs.push_back(r5.b);
  mb::record r6;
  for (int i = 1; i <= atoms.natoms; ++i) r6.append(mb::atom_image(atoms.atom(i)));
  recs.push_back(r6.b);
  mb::record r7;
  for (const std::string* f : {&file_inp, &file_bin, &file_hkl, &file_atm}) r7.text(*f, Len_File);
  for (int c : {col_h, col_k, col_l, col_fo, col_fc, col_si, col_ph, col_a, col_b}) r7.i32(c);
  r7.i32(list_code);
  r7.f32(dist_min);
  r7.f32(dist_max);
  recs.push_back(r7.b);
  mb::record r8;
  r8.f32(f000);
  r8.f32(scale);
  r8.i32(map_type);
  r8.f32(smin);
  r8.f32(smax);
  r8.f32(sigma_factor);
  r8.i32(npeaks);
  recs.push_back(r8.b);
  mb::record r9;
  r9.i32(nx);
  r9.i32(ny);
  r9.i32(nz);
  r9.f32(rho_min);
  r9.f32(rho_max);
  for (float v : {xmin, xmax, ymin, ymax, zmin, zmax, dx, dy, dz}) r9.f32(v);
  recs.push_back(r9.b);
  mb::record r10;
  r10.f32(rho_ave);
  r10.f32(rho_sigma);
  recs.push_back(r10.b);
  for (int i = 1; i <= nx; ++i)
    for (int j = 1; j <= ny; ++j) {
      mb::record line;
      line.b.reserve(static_cast<std::size_t>(nz) * 4);
      for (int k = 1; k <= nz; ++k) line.f32(rho(i, j, k));
      recs.push_back(std::move(line.b));
    }
  if (npeaks_found > 0) {
    am::atom_set_type merged;
    am::merge_atoms_peaks(cell, atoms, npeaks_found, peaks, spg, merged);
    mb::record r12;
    r12.i32(merged.natoms);
    recs.push_back(r12.b);
    mb::record r13;
    for (int i = 1; i <= merged.natoms; ++i) r13.append(mb::atom_image(merged.atom(i)));
    recs.push_back(r13.b);
  }
  const int st = mb::write_records_replacing(file_bin, recs);
  if (st == 1) return fail("Opening the Binary File");
  if (st != 0) return fail("Writing the Binary File");
}

}  // namespace fourier::four_operations
