// The molecule converter: command line and files, reading of the molecules,
// frames and cell, the conversion of every molecule and the main sequence.
#include "tools/zettrin/mol_param.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <sstream>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <string>
#include <utility>
#include <span>
#include <string_view>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_file_checks.h"
#include "crystlib/otl_file_names.h"
#include "crystlib/otl_geom_calc.h"
#include "crystlib/otl_read_checks.h"
#include "crystlib/otl_string_util_text.h"
#include "crystlib/units.h"

namespace zettrin::mol_param {

namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;
namespace mc = crystlib::molecular_crystals;
namespace ct = crystlib::crystal_types;
namespace gc = crystlib::geom_calculations;
using crystlib::mat3f;
using crystlib::rtrim;
using crystlib::trim;

namespace {

constexpr int screen = un::stdout_unit;

void say(std::string_view text) { un::write_record(screen, text); }
// A screen line in free format: one extra blank in front.
void say_free(std::string_view text) { ff::write_unit(screen, "*", {text}); }
void say_free(std::string_view text, int k) { ff::write_unit(screen, "*", {text, k}); }
void put(std::string_view text) { un::write_record(lun_out, text); }

// A line of the crystal file without its leading blanks, a tab between
// its words standing for a blank.
std::string left_adjusted(std::string_view line) {
  std::string s = crystlib::cut(line, len_line);
  std::replace(s.begin(), s.end(), '\t', ' ');
  const std::size_t i = s.find_first_not_of(' ');
  return i == std::string::npos ? std::string() : s.substr(i);
}

namespace rc = crystlib::read_checks;

// A line that starts a molecule block (MOLE or MOLEX, in any case), as the
// library's block reader finds one.
bool is_block_start(const std::string& l) {
  return crystlib::string_utilities::u_case(l.substr(0, std::min<std::size_t>(l.size(), 4))) == "MOLE";
}

// A line shaped as an atom line of a molecule block: a label and a species,
// then three to eight numbers (coordinates, reference atoms, B, Occ) and
// perhaps VARY. A free atom line starts with the keyword Atom and is none.
bool looks_like_atom_line(std::string l) {
  if (const std::size_t bang = l.find('!'); bang != std::string::npos) l.erase(bang);
  std::istringstream in(l);
  std::vector<std::string> w;
  for (std::string x; in >> x;) w.push_back(x);
  if (!w.empty() && crystlib::string_utilities::u_case(w.back()) == "VARY") w.pop_back();
  const auto number = [](const std::string& x) {
    char* end = nullptr;
    std::strtod(x.c_str(), &end);
    return end != x.c_str() && *end == '\0';
  };
  if (w.size() < 5 || w.size() > 10 || crystlib::string_utilities::u_case(w[0]) == "ATOM") return false;
  if (number(w[0]) || number(w[1])) return false;
  return std::all_of(w.begin() + 2, w.end(), number);
}

// The crystal file named after a message about its content: " (file)".
std::string in_input() { return " (" + crystlib::trim(infile) + ")"; }

// A refusal: on the screen and on the error stream (where it is not the
// screen).
void refuse(const std::string& message) {
  say(message);
  un::write_error_copy(screen, message);
}

// The longest line of the crystal file: its keyword lines are short.
constexpr std::size_t max_line = 4096;

// The largest magnitude of a number of the crystal file: coordinates,
// distances, angles, counts and displacement factors all lie far below.
constexpr double max_file_value = 1.0e4;

// Every number of the crystal file finite and within max_file_value, and every
// cell line that reads within the bounds of a cell; false (with the refusal)
// at the first line that is not. The title lines that head the file are text;
// after the first molecule a line beginning with "TITL" may be an atom line
// (an atom so named), which the molecule reader takes as such: it is checked.
bool input_numbers_usable() {
  std::string line;
  rc::place at{infile, 0, {}};
  bool ok = true;
  bool molecules_begun = false;
  int ios = 0;
  while (ok && (ios = un::read_record_bounded(lun_in, line, max_line)) == un::iostat_ok) {
    ++at.line;
    at.text = line;
    const std::string l = left_adjusted(line);
    const std::string key = crystlib::string_utilities::u_case(l.substr(0, std::min<std::size_t>(4, l.size())));
    if (key == "MOLE") molecules_begun = true;
    if (key == "TITL" && !molecules_begun) continue;
    std::string m;
    if (key.compare(0, 3, "CEL") == 0) {
      vec3f a{}, b{};
      if (l.size() > 4 && ff::read(l.substr(4), "*", {std::span<float>(a.a), std::span<float>(b.a)}))
        m = rc::check_cell(at, &a(1), &b(1));
    }
    if (m.empty()) m = rc::check_line_numbers(at, "the numbers of a crystal file", max_file_value);
    if (!m.empty()) {
      refuse(" => " + m);
      ok = false;
    }
  }
  // A line longer than any of the file's records (a file of another kind):
  // refused at once, not read whole.
  if (ok && ios == un::iostat_record_too_long) {
    refuse(" => " + rc::refusal(rc::place{infile, at.line + 1, {}},
                                "a line longer than " + std::to_string(max_line) + " characters"));
    ok = false;
  }
  un::rewind_unit(lun_in);
  return ok;
}

std::string ask(std::string_view question) {
  un::write_partial(screen, question);
  un::flush_unit(screen);
  std::string answer;
  if (un::read_record(un::stdin_unit, answer) != un::iostat_ok) answer.clear();
  return trim(answer);
}


// Resets the whole state for a new run.
void init_state() {
  err_command = false;
  infile.clear();
  outfile.clear();
  for (int k = 1; k <= max_mol; ++k) {
    mc::init_molecule(molecules(k));
    frame_given(k) = false;
    frame_p1(k) = frame_p2(k) = frame_p3(k) = vec3f{};
  }
  n_mol = 0;
  cell_given = false;
  cell_lengths = cell_angles = vec3f{};
  cell = ct::Cell_Type{};
  for (mol_model_type* m : {&molF, &molc, &moln, &molz}) mc::init_molecule(*m);
}

}  // namespace

// ---------------------------------------------------------------- command line

void getinfo_command(const std::vector<std::string>& args) {
  err_command = false;
  infile.clear();
  outfile.clear();
  switch (args.size()) {
    case 0:
      // Both questions are asked before either answer is looked at.
      infile = ask(" =>  Input Data File (.ocf ): ");
      outfile = ask(" => Output Data File (.tpcr): ");
      break;
    case 1: infile = trim(args[0]); break;
    case 2:
      infile = trim(args[0]);
      outfile = trim(args[1]);
      break;
    default: err_command = true; return;
  }
  if (infile.empty()) {
    err_command = true;
    return;
  }
  // The extension is looked for in the file's own name, after the folder:
  // a full stop in a folder's name ("run.v1/benzene") is not one, else the
  // input would get no ".ocf" and the output would land beside the folder
  // under its name.
  const auto has_extension = [](const std::string& path) {
    return crystlib::file_names::name_extension_dot(path) != std::string::npos;
  };
  // A name of several full stops (ba.so.4 for ba.so.4.ocf) ends in what looks
  // like an extension: when no file stands under the name as typed and one
  // stands under it with ".ocf", that one is the crystal file.
  const auto is_file = [](const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(un::native_path(path), ec);
  };
  if (!has_extension(infile) || (!is_file(infile) && is_file(infile + ".ocf"))) infile += ".ocf";
  if (outfile.empty()) outfile = infile;
  // The last full stop, which lies in the file's own name when that has one.
  outfile = has_extension(outfile) ? outfile.substr(0, outfile.rfind('.') + 1) + "tpcr" : outfile + ".tpcr";
  // A name is held in len_name characters: a longer one is refused, since
  // cut it would name another file (a missing input, an output elsewhere or
  // under another extension).
  for (const auto& [name, what] : {std::pair{&infile, "crystal file"}, std::pair{&outfile, "output file"}}) {
    if (name->size() <= static_cast<std::size_t>(len_name)) continue;
    refuse(" => The name of the " + std::string(what) + " is longer than " + std::to_string(len_name) +
           " characters: " + *name);
    infile.clear();
    outfile.clear();
    err_command = true;
    return;
  }
}

// ---------------------------------------------------------------- files

namespace {

// Opens the crystal file and the output file (false, with a message on the
// screen, when one cannot be opened or the output would replace the input),
// reads the molecules, their frames and the cell, and closes the crystal file.
bool load_data() {
  if (un::same_file(infile, outfile)) {
    say(" => The output file would replace the input file: " + outfile);
    return false;
  }
  // A named pipe or a device would give lines without end.
  if (const std::string problem = crystlib::file_checks::input_file_problem(infile);
      !problem.empty() && problem != "not found") {
    say(" => Error opening the file: " + infile + ": " + problem);
    return false;
  }
  if (un::open_unit(lun_in, infile, "old", "rewind", "read") != 0) {
    say(" => Error opening the file: " + infile);
    return false;
  }
  if (!input_numbers_usable()) {
    un::close_unit(lun_in);
    return false;
  }
  if (un::open_unit_staged(lun_out, outfile) != 0) {
    say(" => Error creating the output file: " + outfile + crystlib::file_checks::output_advice(outfile));
    un::close_unit(lun_in);
    return false;
  }

  // Molecules, each with the first XYZ_Frame line that follows its block.
  n_mol = 0;
  std::string line;
  while (true) {
    if (++n_mol > max_mol) {
      n_mol = max_mol;
      // The blocks past the first ten are left out: say how many, and the
      // first of them, rather than drop them unseen.
      int left_out = 0;
      std::string first;
      while (un::read_record(lun_in, line) == un::iostat_ok) {
        const std::string l = left_adjusted(line);
        if (!is_block_start(l)) continue;
        if (left_out++ == 0) first = rtrim(l);
      }
      if (left_out > 0)
        say(" => Only the first " + std::to_string(max_mol) + " molecules are read: " + std::to_string(left_out) +
            (left_out == 1 ? " molecule block after them is" : " molecule blocks after them are") +
            " left out, from: " + first + in_input());
      break;
    }
    mc::read_molecule_in_file(lun_in, molecules(n_mol));
    if (mc::Err_Molec) {
      // The end of the file ends the list quietly; a block that cannot be
      // read is named, and it and everything after it are left out.
      if (rtrim(mc::Err_Mess_Molec) != "Molecule not found in file!")
        say(" => Molecule #" + std::to_string(n_mol) + " not read: " + rtrim(mc::Err_Mess_Molec) + in_input());
      mc::init_molecule(molecules(n_mol));
      --n_mol;
      break;
    }
    bool told = false;
    while (un::read_record(lun_in, line) == un::iostat_ok) {
      const std::string l = left_adjusted(line);
      // An atom line past the count of the block (a count written one too
      // low) is not read: say so rather than lose the atom unseen.
      if (!told && looks_like_atom_line(l)) {
        told = true;
        say(" => Molecule #" + std::to_string(n_mol) + " (" + rtrim(molecules(n_mol).MolName) + ", " +
            std::to_string(molecules(n_mol).NumAtoms) + " atoms): a line after its atoms is not read: " + rtrim(l) +
            in_input());
      }
      if (l.compare(0, 9, "XYZ_Frame") == 0) {
        crystlib::fvec<float, 9> p{};
        // A frame line that cannot be read leaves the molecule without a
        // frame: say so, or the screen would say that none was given.
        if (!ff::read(l.substr(9), "*", {std::span<float>(p.a)})) {
          say(" => Molecule #" + std::to_string(n_mol) + " (" + rtrim(molecules(n_mol).MolName) +
              "): its XYZ_Frame line is not read (nine numbers, three points, are needed): " + rtrim(l) +
              in_input());
          continue;
        }
        frame_p1(n_mol) = vec3f{p(1), p(2), p(3)};
        frame_p2(n_mol) = vec3f{p(4), p(5), p(6)};
        frame_p3(n_mol) = vec3f{p(7), p(8), p(9)};
        frame_given(n_mol) = true;
        break;
      }
      // The next block, in whatever case the reader takes it: passed over,
      // it and its frame would be lost or the frame given to this molecule.
      if (is_block_start(l)) {
        un::backspace_unit(lun_in);
        break;
      }
    }
  }

  // Cell: the last cell line that can be read and that the library accepts.
  un::rewind_unit(lun_in);
  mc::init_err_molec();
  rc::place at{infile, 0, {}};
  while (un::read_record(lun_in, line) == un::iostat_ok) {
    ++at.line;
    at.text = line;
    const std::string l = left_adjusted(line);
    if (l.compare(0, 3, "CEL") != 0 && l.compare(0, 3, "cel") != 0) continue;
    vec3f a{}, b{};
    if (l.size() <= 4 || !ff::read(l.substr(4), "*", {std::span<float>(a.a), std::span<float>(b.a)})) continue;
    cell_lengths = a;
    cell_angles = b;
    ct::set_crystal_cell(cell_lengths, cell_angles, cell, "A");
    if (ct::Err_Crys) {
      // A cell that is given but cannot be built ends the run: the molecules
      // would otherwise be converted without it.
      refuse(" => " + rc::refusal(at, "the cell cannot be used (" + rtrim(ct::Err_Mess_Crys) + ")"));
      un::close_unit(lun_in);
      return false;
    }
    cell_given = true;
  }
  un::close_unit(lun_in);
  return true;
}

// Closes the crystal file and puts the output file in place (commit) or
// drops it.
void close_files(bool commit = true) {
  if (un::is_connected(lun_in)) un::close_unit(lun_in);
  if (!un::is_connected(lun_out)) return;
  if (!commit) return un::discard_unit_staged(lun_out);
  if (un::commit_unit_staged(lun_out) != 0) say(" => Error writing the output file: " + outfile);
}

}  // namespace

// ---------------------------------------------------------------- conversion

namespace {

// Runs the conversions of one molecule; false, with the library's message on
// the screen, at the first that fails (its target then holds no atoms, and
// nothing of the molecule is listed or written).
template <class... Steps>
bool convert(int k, Steps&&... steps) {
  mc::init_err_molec();
  bool ok = true;
  auto one = [&](auto&& step) {
    if (!ok) return;
    step();
    if (mc::Err_Molec) ok = false;
  };
  (one(steps), ...);
  if (!ok) {
    say(" => Molecule #" + std::to_string(k) + " skipped: " + rtrim(mc::Err_Mess_Molec) + in_input());
    mc::init_err_molec();
  }
  return ok;
}

// target becomes a copy of source (after a reset for its atom count).
void copy_molecule(const mol_model_type& source, mol_model_type& target) {
  mc::init_molecule(target, source.NumAtoms);
  target = source;
}

void write_frame_block(int k, const mat3f& frame) {
  put("");
  put(ff::write("(a,i2)", {" => INPUT MOLECULE #", k}));
  put("  Conversion of Fractional coordinates to internal coordinates given P1,P2,P3");
  put("  z//P1-P3, x within the plane (P1-P3,P2-P3), y completes the direct frame ");
  put("");
  put(crystlib::pad(" => Euler Matrix (get_euler_from_fract)", 61) + "Input Points" + std::string(22, ' ') +
      "Fractional to Cartesian");
  const vec3f* points[3] = {&frame_p1(k), &frame_p2(k), &frame_p3(k)};
  for (int r = 1; r <= 3; ++r) {
    const vec3f& p = *points[r - 1];
    put(ff::write("(3(10x,3f10.5))", {frame(r, 1), frame(r, 2), frame(r, 3), p(1), p(2), p(3),
                                       cell.Cr_Orth_cel(r, 1), cell.Cr_Orth_cel(r, 2), cell.Cr_Orth_cel(r, 3)}));
  }
}

bool frame_path(int k) {
  mol_model_type& M = molecules(k);
  if (!cell_given) {
    say(" => Molecule #" + std::to_string(k) + " has an XYZ_Frame line but no cell was given: it is skipped" +
        in_input());
    return true;
  }
  float phi = 0, theta = 0, chi = 0;
  mat3f frame{};
  gc::init_err_geom();
  gc::get_euler_from_fract(frame_p1(k), frame_p2(k), frame_p3(k), cell.Cr_Orth_cel, phi, theta, chi, &frame, "D");
  if (gc::err_geom) {
    say(" => Molecule #" + std::to_string(k) +
        " skipped: the three points of its XYZ_Frame line coincide or lie on one line" + in_input());
    gc::init_err_geom();
    return true;
  }
  write_frame_block(k, frame);

  // The molecule is placed in its frame: origin at the third point, the
  // frame's polar angles and their matrix. It is marked as placed in the
  // crystal so that every conversion below expresses the atoms in that frame
  // and the blocks put the molecule back where the crystal file has it.
  mc::set_euler_matrix("P", phi, theta, chi, frame);
  // A MOLEX block has its own placement; the frame takes its place, so a
  // placement that differs is named rather than lost without a word.
  if (M.InCrystal) {
    bool differs = false;
    for (int r = 1; r <= 3; ++r) {
      differs = differs || std::fabs(M.Centre(r) - frame_p3(k)(r)) > 1.0e-4f;
      for (int c = 1; c <= 3; ++c)
        differs = differs || !M.EulerSet || std::fabs(M.EulerMat(r, c) - frame(r, c)) > 1.0e-4f;
    }
    if (differs)
      say(" => Molecule #" + std::to_string(k) + " (" + rtrim(M.MolName) +
          "): the centre and angles of its MOLEX block are replaced by its XYZ_Frame line (centre at its third "
          "point," +
          ff::write("(3f9.5)", {frame_p3(k)(1), frame_p3(k)(2), frame_p3(k)(3)}) + ")" + in_input());
  }
  M.Angles = vec3f{phi, theta, chi};
  M.Centre = frame_p3(k);
  M.OrientKind = "P";
  M.EulerMat = frame;
  M.EulerSet = true;
  M.InCrystal = true;
  mc::write_molecule(M, lun_out);

  bool ok = false;
  switch (crystlib::char_at(M.CoorKind, 1)) {
    case 'F':
      copy_molecule(M, molF);
      ok = convert(k, [&] { mc::fractional_to_spherical(M, cell, &moln); },
                   [&] { mc::spherical_to_cartesian(moln, &molc); },
                   [&] { mc::fractional_to_zmatrix(M, cell, &molz); });
      break;
    case 'C':
      copy_molecule(M, molc);
      ok = convert(k, [&] { mc::cartesian_to_spherical(M, &moln); },
                   [&] { mc::cartesian_to_fractional(M, cell, &molF); },
                   [&] { mc::cartesian_to_zmatrix(M, &molz, cell); });
      break;
    case 'S':
      copy_molecule(M, moln);
      ok = convert(k, [&] { mc::spherical_to_fractional(M, cell, &molF); },
                   [&] { mc::spherical_to_cartesian(M, &molc); },
                   [&] { mc::spherical_to_zmatrix(M, &molz, cell); });
      break;
    case 'Z':
      copy_molecule(M, molz);
      ok = convert(k, [&] { mc::zmatrix_to_spherical(M, &moln); },
                   [&] { mc::zmatrix_to_fractional(M, cell, &molF); },
                   [&] { mc::zmatrix_to_cartesian(M, &molc); });
      break;
    default: break;
  }
  if (!ok) return true;
  put("");
  put(ff::write("(a,i2)", {" => OUTPUT MOLECULE #", k}));
  for (const mol_model_type* m : {&moln, &molF, &molc, &molz}) mc::write_molecule(*m, lun_out);
  if (write_tpcr()) return true;
  refuse(" => Molecule #" + std::to_string(k) + " (" + rtrim(M.MolName) +
         "): its coordinates in the crystal's frame do not fit the fields of the rigid-body blocks; "
         "correct the coordinates or the cell of " + infile);
  return false;
}

void frameless_path(int k) {
  mol_model_type& M = molecules(k);
  say_free(" => No XYZ_Frame instruction has been given for molecule #", k);
  if (cell_given) {
    say_free(" => Transformation to Z-matrix of molecule #", k);
    if (!convert(k, [&] { mc::fractional_to_cartesian(M, cell, &molc); },
                 [&] { mc::fractional_to_zmatrix(M, cell, &molz); }))
      return;
    copy_molecule(M, molF);
    for (const mol_model_type* m : {&molF, &molc, &molz}) mc::write_molecule(*m, lun_out);
  } else {
    say_free(" => Transformation from Z-matrix to cartesian of molecule #", k);
    if (!convert(k, [&] { mc::zmatrix_to_spherical(M, &moln); }, [&] { mc::zmatrix_to_cartesian(M, &molc); }))
      return;
    copy_molecule(M, molz);
    for (const mol_model_type* m : {&M, &moln, &molc}) mc::write_molecule(*m, lun_out);
  }
}


// The conversion step: the cell listing, then every molecule in file order;
// false (with the message) when a molecule's blocks were refused.
bool calculation() {
  if (cell_given) ct::write_crystal_cell(cell, lun_out);
  for (int k = 1; k <= n_mol; ++k) {
    if (frame_given(k)) {
      if (!frame_path(k)) return false;
    } else {
      frameless_path(k);
    }
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- main sequence

int run(const std::vector<std::string>& args) {
  init_state();
  getinfo_command(args);
  if (!err_command && !load_data()) {
    close_files(false);
    return 1;
  }
  if (n_mol == 0) {
    say_free(" => No molecule is loaded!... program interrupted!" +
             (crystlib::trim(infile).empty() ? std::string() : in_input()));
    // A crystal file without molecules leaves any earlier output in place.
    close_files(false);
    return 1;
  }
  if (!cell_given) say(" => No cell given! ... program interrupted!" + in_input());

  const std::string hyphens = "  " + std::string(70, '-');
  const std::string banner[6] = {hyphens,
                                 "  PROGRAM ZETTRIN: Conversion of molecules to rigid bodies for Tessival",
                                 hyphens,
                                 std::string(18, ' ') + "(Molecule converter of the suite, version: December 2004)",
                                 std::string(18, ' '),
                                 "  Information about the unit cell and reference frames: "};
  for (int i = 0; i < 5; ++i) put(banner[i]);
  // The torsions of the Z-matrix listings and blocks keep the sign the
  // engine's rigid bodies read back (stored control files hold them so),
  // which is the opposite of the IUPAC sign other programs print.
  put("  Torsion angles X-N1-N2-N3 (Z-matrix): positive when, seen along N1->N2, the bond N1-X");
  put("  turns anticlockwise onto N2-N3: the opposite sign to the IUPAC convention");
  put(banner[4]);
  put(banner[5]);
  for (int i = 0; i < 5; ++i) say(banner[i]);
  say(ff::write("(a,i2)", {" => Number of molecules read: ", n_mol}));
  for (int k = 1; k <= n_mol; ++k) {
    say(ff::write("(a,i2,a,a)", {"        Name of molecule #", k, ": ", rtrim(molecules(k).MolName)}));
    say("        Type of coordinates : " + molecules(k).CoorKind);
  }
  if (!calculation()) {
    close_files(false);
    return 1;
  }
  say(" => Program finished ... see output file: " + rtrim(outfile));
  close_files(true);
  return 0;
}

}  // namespace zettrin::mol_param
