// The input reader of the representation-analysis program (TITLE, SPGR, GEN,
// KVEC, BASIR, ATOM, SUBL) and the main program around it.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>

#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_file_checks.h"
#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_math_gen_basic.h"
#include "crystlib/otl_propagk.h"
#include "crystlib/otl_read_checks.h"
#include "crystlib/otl_string_util_numbers.h"
#include "crystlib/otl_string_util_text.h"
#include "crystlib/otl_sym_table.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "tools/modarix/karep_proc.h"
#include "tools/modarix/mod_modarix.h"
#include "tools/modarix/symmetry_var.h"

namespace modarix::symmetry_var {
// Empties the tables shared by the reader, the representation listing and the site analysis, and
// takes back the *_given flags that decide which steps run. The group of k in sv::gk is left as it
// is: KVEC fills it, and ATOM, its user, is refused before KVEC.
void reset() {
  kvec_given = basir_given = spgr_given = gen_given = atoms_given = false;
  title_text.clear();
  spg_symbol.clear();
  gen_text.clear();
  kvec = {};
  polar_vectors = true;
  nsites = 0;
  nat_site = {};
  xyz_site.fill(0.0f);
  lab_site.fill("");
  typ_site.fill("");
  op_site.fill("");
  opxyz_site.fill("");
  op_xyz = {};
  det_op = {};
  mult_gamma = {};
  mult_perm = {};
}
}  // namespace modarix::symmetry_var

namespace modarix::mod_modarix {

namespace cs = crystlib::crystallographic_symmetry;
namespace ff = crystlib::fortran_format;
namespace kp = modarix::karep_proc;
namespace mg = crystlib::math_gen;
namespace pv = crystlib::propagation_vectors;
namespace st = crystlib::symmetry_tables;
namespace su = crystlib::string_utilities;
namespace un = crystlib::units;
namespace sv = modarix::symmetry_var;
using crystlib::vec3f;

namespace {

namespace rc = crystlib::read_checks;

// The stop travels as an exception to modarix_main, which prints the text and returns its status.
// The line number counts from 1, like the index i of the keyword loop in read_sym.
[[noreturn]] void input_error(int line, const std::string& what) {
  throw crystlib::program_stop(" => Input error at line " + std::to_string(line) + " of " + input_name + ": " + what);
}

// Refuses a value that cannot be used, naming the file and quoting the line.
void refuse_if(const std::string& message) {
  // The checks of read_checks answer with a message, and an empty one means that the value was
  // accepted. This lets a check be written as one call around another.
  if (!message.empty()) throw crystlib::program_stop(" => " + message);
}

// Bounds of the values of the input: a propagation vector in reciprocal
// lattice units, fractional coordinates of a site.
constexpr double max_kvec_component = 10.0;
constexpr double max_coordinate = 1000.0;

// The components are tested in order and the first bad one stops the program. The same limit
// serves both signs: with max_kvec_component the range runs from -10 to 10.
void check_three(int i, const std::string& line, const vec3f& v, std::string_view what, double limit) {
  const rc::place at{input_name, i, line};
  for (int c = 1; c <= 3; ++c) refuse_if(rc::check_range(at, what, v(c), -limit, limit));
}

// The three numbers of a free-format text (blanks or commas); false when
// fewer than three read.
bool read_three(std::string_view text, vec3f& v) {
  // Commas become blanks in a copy, so "0.5,0,0" and "0.5 0 0" read alike. It also means that
  // "0.5,,0" holds two numbers and fails, where a list-directed read would take the double comma
  // for an empty value.
  std::string t(text);
  for (char& c : t)
    if (c == ',') c = ' ';
  float x[3];
  const auto st = ff::read(t, "*", {x[0], x[1], x[2]});
  // v is assigned only once all three numbers have been read, so a failed call leaves the caller's
  // vector as it was.
  if (st.iostat != 0) return false;
  v = {x[0], x[1], x[2]};
  return true;
}

// Replaces a typed decimal by the float nearest to the fraction it stands for: 0.333 is within
// 0.001 of 1/3 and becomes 1/3, -0.667 becomes -2/3, while 0.34 stays. The value is compared
// whole, not modulo 1, so 1.333 is not changed. The listed fractions lie more than 0.04 apart, so
// at most one can match.
float snap_fraction(float v) {
  static constexpr float fr[11] = {0.5f, 1.0f / 3.0f, 2.0f / 3.0f, 0.25f, 0.75f, 1.0f / 6.0f, 5.0f / 6.0f,
                                   0.125f, 0.375f, 0.625f, 0.875f};
  for (float c : fr)
    if (std::fabs(std::fabs(v) - c) <= 0.001f) return v < 0 ? -c : c;
  return v;
}

// The cut at 8 loses nothing for labels of up to 5 characters: with the underscore and a number of
// at most two digits (48 atoms is the limit), "Mn123" and 12 give "Mn123_12", exactly 8.
std::string atom_label(std::string_view label, int j) { return crystlib::cut(crystlib::rtrim(label) + "_" + std::to_string(j), 8); }

// Must be called before anything is stored for a site, because sv::nsites is then the index of the
// new site in every site table. The limit is tested before the increment, so a refused site leaves
// the count unchanged.
void new_site(int line) {
  if (sv::nsites >= sv::Max_Sites) input_error(line, "more than 10 sites: limit of the site tables");
  ++sv::nsites;
}


// Reads the nlines lines of unit 1 and drives the analysis up to the sites.
void read_sym(int nlines) {
  std::vector<std::string> lines;
  // A negative count would turn into a huge size when converted to size_t, hence the floor at 0.
  lines.reserve(static_cast<std::size_t>(std::max(nlines, 0)));
  for (int i = 0; i < nlines; ++i) {
    std::string l;
    // nlines is only an upper limit. A record that cannot be read ends the loop, and what follows
    // works with the number of lines really stored.
    if (un::read_record(lun_in, l) != 0) break;
    // A tab between the words of a line stands for a blank: the keywords
    // are matched with the blank after them, the words cut at blanks.
    std::replace(l.begin(), l.end(), '\t', ' ');
    // Trailing blanks go now, so they do not count towards the 130 columns tested below.
    lines.push_back(crystlib::rtrim(l));
  }
  un::close_unit(lun_in);
  // An instruction is read in its first 130 columns: one whose text runs
  // past them would lose the end of its numbers (a coordinate, the label of
  // KVEC). A comment or a title may be longer (the title is cut at 80).
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The key is compared as five characters, so the shorter keywords carry their trailing blanks,
    // as in "GEN  ". The padding comes first so that an empty line still has a key[0] to look at.
    const std::string key = su::u_case(crystlib::adjustl(crystlib::pad(lines[i], 5)));
    if (lines[i].size() > 130 && key[0] != '!' && key[0] != '#' && key != "TITLE")
      input_error(static_cast<int>(i) + 1, "a line longer than 130 characters: " + lines[i]);
  }
  const int lun = lun_mdx;
  un::write_record(lun, "");
  un::write_record(lun, "");
  un::write_record(lun, "   +++++++++++++++++++++++++++++++++++++++++++++++++++");
  un::write_record(lun, "   +++ PROGRAM:Modarix (Version 3.75,  May  2006) +++");
  un::write_record(lun, "   +++++++++++++++++++++++++++++++++++++++++++++++++++");
  un::write_record(lun, "");
  un::write_record(lun, "  The calculation of the IREPS of the little group is based in ");
  un::write_record(lun, "  the procedure of ZAK provided within the program KAREP       ");
  un::write_record(lun, "");
  sv::nsites = 0;
  sv::polar_vectors = true;
  bool cel_option = false;
  mg::set_epsg(0.001f);
  std::vector<std::string> split_notes;
  const int n = static_cast<int>(lines.size());
  for (int i = 1; i <= n; ++i) {
    const std::string& line = lines[static_cast<std::size_t>(i - 1)];
    const std::string key = su::u_case(crystlib::adjustl(crystlib::pad(line, 5)));
    if (key[0] == '!' || key[0] == '#') continue;
    // The text from column 6 on. The size is tested because substr(5) throws on a line shorter
    // than five characters.
    const std::string rest6 = line.size() > 5 ? line.substr(5) : std::string();
    if (key == "TITLE") {
      sv::title_text = crystlib::cut(crystlib::trim(rest6), 80);
      un::write_record(lun, " => Title:" + sv::title_text);
    } else if (key == "SPGR ") {
      sv::spg_symbol = crystlib::cut(crystlib::trim(crystlib::substr1(line, 6, 25)), 20);
      un::write_record(lun, " => Symbol of the space group: " + crystlib::pad(sv::spg_symbol, 20));
      sv::spgr_given = true;
      // A symbol replaces earlier generators. Without this, the generators of a previous SPGR or
      // GEN would be taken for those of a symbol that the tables do not hold.
      sv::gen_given = false;
      std::string gens;
      st::get_generators(sv::spg_symbol, gens);
      // The error flag belongs to the get_generators call just made. When the symbol is not in the
      // tables the run goes on: spgr_given stays set without gen_given, and KVEC then passes the
      // symbol to karep on its own.
      if (!st::err_symtab) {
        sv::gen_text = crystlib::cut(crystlib::trim(gens), 120);
        un::write_record(lun, " => The given space group " + sv::spg_symbol + " is standard, IT generators will be used ");
        un::write_record(lun, " => List of space group generators: " + sv::gen_text);
        sv::gen_given = true;
      }
    } else if (key == "GEN  ") {
      // The generators are kept in 120 characters: a longer list would lose
      // the last of them.
      if (crystlib::trim(rest6).size() > 120) input_error(i, "the generators of GEN hold at most 120 characters");
      sv::gen_text = crystlib::trim(rest6);
      un::write_record(lun, " => List of space group generators: " + sv::gen_text);
      sv::gen_given = true;
    } else if (key == "KVEC ") {
      vec3f k;
      // Only the first three numbers are taken, which leaves the label of the point free to follow
      // them on the same line.
      if (!read_three(rest6, k)) input_error(i, "KVEC needs three numbers");
      check_three(i, line, k, "a component of the propagation vector", max_kvec_component);
      // The vector is brought to exact fractions before it is stored, because karep, the star of k
      // and all the phases k.t use it: 0.333 kept as typed would shift every phase by a multiple
      // of its error.
      for (int c = 1; c <= 3; ++c) k(c) = snap_fraction(k(c));
      sv::kvec = k;
      // The label is the last two characters of the line. In "KVEC 0.5 0 0 X" it is " X", with the
      // blank before the letter.
      const int lt = crystlib::len_trim(line);
      const std::string klabel = crystlib::substr1(line, lt - 1, lt);
      ff::write_unit(lun, "(a,3f8.4)", {" => Propagation vector: ", k(1), k(2), k(3)});
      un::write_record(lun, " => BZ-point labelled as " + klabel);
      un::write_record(lun, " => The representations of Gk will be calculated ");
      if (!sv::gen_given && !sv::spgr_given) {
        un::write_record(lun, " => No information on space group is given, please provide SPGR/GEN before KVEC !");
        input_error(i, "No information on space group is given, please provide SPGR/GEN before KVEC !");
      }
      // Three cases: a symbol found in the tables is passed with itself as the extra last
      // argument, generators from GEN alone are passed as text with the flag true, and a symbol
      // without generators is passed alone. The test above has excluded the case of neither.
      if (sv::gen_given && sv::spgr_given) kp::karep(lun, k, klabel, sv::spg_symbol, false, std::string_view(sv::spg_symbol));
      else if (sv::gen_given) kp::karep(lun, k, klabel, sv::gen_text, true);
      else kp::karep(lun, k, klabel, sv::spg_symbol, false);
      // write_ireps fills its tables by operator number, up to nops_gk, so the count is compared
      // with their size before that call.
      if (kp::nops_gk > sv::Max_Gk) input_error(i, "more than 48 elements of G_k");
      sv::op_site.fill("");
      sv::opxyz_site.fill("");
      // Has to come before any ATOM or SUBL: besides the listing it brings the translations of the
      // operators into [0, 1) and fills op_xyz, det_op and the characters that the site routines
      // read. It uses sv::kvec, stored above.
      write_ireps();
      un::write_record(lun, "");
      un::write_record(lun, "");
      un::write_record(lun, " => Alternative evaluation of the propagation vector group. ");
      un::write_record(lun, "    The ordering of the symmetry operators may be different ");
      un::write_record(lun, "    than the sequence numbering given above                 ");
      un::write_record(lun, "    --------------------------------------------------------");
      // sv::gk refers to the operators of kp::SpG and serves ATOM to split an orbit. The atoms
      // themselves are generated with kp::rot_gk and kp::tra_gk, whose order may differ, so the
      // two numberings must not be mixed.
      pv::k_star(k, kp::SpG, sv::gk);
      pv::write_group_k(sv::gk, lun);
      sv::kvec_given = true;
    } else if (key == "BASIR") {
      // The options are looked for in the line as typed, so they must be in capitals, unlike the
      // keyword. AXI may stand anywhere in the input, since polar_vectors is read after all the
      // lines, but CEL acts only on the ATOM lines that come after it.
      if (line.find("AXI") != std::string::npos) sv::polar_vectors = false;
      if (line.find("CEL") != std::string::npos) cel_option = true;
      sv::basir_given = true;
    } else if (key == "ATOM ") {
      if (!sv::kvec_given) input_error(i, "ATOM before KVEC");
      std::string work = crystlib::trim(line);
      // Each cutst takes the first word off the text: the keyword here, then the label and the
      // type. What is left for getnum starts at the coordinates.
      su::cutst(work);
      std::string label;
      su::cutst(work, nullptr, &label);
      label = crystlib::cut(label, 5);
      std::string type;
      su::cutst(work, nullptr, &type);
      type = crystlib::cut(type, 4);
      std::vector<float> vet(10);
      std::vector<int> ivet(10);
      int nnum = 0;
      su::getnum(work, vet, ivet, nnum);
      if (nnum < 3) input_error(i, "ATOM needs three coordinates: " + crystlib::rtrim(line));
      vec3f x{vet[0], vet[1], vet[2]};
      check_three(i, line, x, "an atom coordinate", max_coordinate);
      if (cel_option) x = mg::modulo_lat(x);
      // The operators of the group of k, by their number in kp::SpG. The rest of the 192 places
      // stay 0.
      std::vector<int> ptr(192, 0);
      for (int q = 1; q <= sv::gk.n_gk && q <= 192; ++q) ptr[static_cast<std::size_t>(q - 1)] = sv::gk.gk_ops(q);
      int mult = 0;
      crystlib::farray<float, 2> orb(3, std::max(kp::SpG.Multip, 1));
      std::vector<int> sub(static_cast<std::size_t>(std::max(kp::SpG.Multip, 1)), 0);
      cs::get_suborbits(x, kp::SpG, ptr, mult, orb, sub);
      int nsub = 0;
      // sub holds, for each atom of the full orbit, the number of the suborbit it falls in under
      // the group of k, so the largest number is the count of suborbits. An empty result still
      // counts as one site.
      for (int q = 0; q < mult; ++q) nsub = std::max(nsub, sub[static_cast<std::size_t>(q)]);
      if (nsub < 1) nsub = 1;
      // The suborbit is marked by a single digit made from '0' + kk, and 10 would give ':' instead
      // of a digit.
      if (nsub > sv::Max_Sub_Orbits) input_error(i, "the site splits into more than 9 orbits: limit of the labels");
      if (nsub > 1) {
        split_notes.push_back("   -> The atom site: " + crystlib::pad(label, 5) + " is split in " +
                              ff::write("(i2)", {nsub}) + " orbits");
        // Makes room for the digit that the loop below replaces: "Mn" becomes "Mn1" for the first
        // orbit and "Mn2" for the second.
        if (label.size() < 5) label += "1";
      }
      new_site(i);
      sv::typ_site(sv::nsites) = type;
      // The first orbit starts from the position typed by the user, the others from the first atom
      // of their suborbit in orb. The first argument is true without CEL: the images then stay
      // where the operators put them instead of being moved into the cell.
      genatoms(!cel_option, label, x, sv::nsites);
      for (int kk = 2; kk <= nsub; ++kk) {
        new_site(i);
        sv::typ_site(sv::nsites) = type;
        label.back() = static_cast<char>('0' + kk);
        int first = 0;
        for (int q = 0; q < mult && first == 0; ++q)
          if (sub[static_cast<std::size_t>(q)] == kk) first = q + 1;
        vec3f xr{orb(1, first), orb(2, first), orb(3, first)};
        genatoms(!cel_option, label, xr, sv::nsites);
      }
      sv::atoms_given = true;
    } else if (key == "SUBL ") {
      if (!sv::kvec_given) input_error(i, "SUBL before KVEC");
      new_site(i);
      const int s = sv::nsites;
      std::string work = crystlib::cut(crystlib::trim(line), 120);
      su::cutst(work);
      std::string label;
      su::cutst(work, nullptr, &label);
      label = crystlib::cut(label, 5);
      // SUBL has no word for the type, so the first four characters of the label serve as one.
      sv::typ_site(s) = crystlib::cut(label, 4);
      int nat = 0;
      if (ff::read(work, "*", {nat}).iostat != 0) input_error(i, "SUBL needs the number of atoms");
      if (nat < 1 || nat > sv::Max_Site_Atoms) input_error(i, "SUBL count outside 1 to 48");
      if (i + nat > n) input_error(i, "SUBL count larger than the lines that follow");
      // The keyword loop does not jump over these lines. It meets them again later and passes over
      // those whose first five characters are no keyword.
      for (int j = 1; j <= nat; ++j) {
        vec3f x;
        // lines counts from 0, so index i + j - 1 is line i + j of the file. The first four
        // columns are not read as numbers.
        if (!read_three(crystlib::substr1(lines[static_cast<std::size_t>(i + j - 1)], 5, 130), x)) {
          // The site would be analysed with the positions not read as zeros.
          un::write_record(lun, "  ERROR! -> exception occurred when reading sublattice positions ");
          throw crystlib::program_stop(" => " + rc::refusal(rc::place{input_name, i + j, lines[static_cast<std::size_t>(i + j - 1)]},
                                                            "a sublattice position cannot be read"));
        }
        check_three(i + j, lines[static_cast<std::size_t>(i + j - 1)], x, "an atom coordinate", max_coordinate);
        for (int c = 1; c <= 3; ++c) sv::xyz_site(c, j, s) = x(c);
        sv::lab_site(j, s) = atom_label(label, j);
      }
      sv::nat_site(s) = nat;
      // Needs the positions and nat_site of the site, stored just above, and stops the program
      // when one of the atoms is not an image of the first.
      determ_symmops(s);
      sv::atoms_given = true;
    }
  }
  if (!sv::atoms_given) return;
  un::write_record(lun, "");
  un::write_record(lun, "");
  un::write_record(lun, "      DATA ABOUT ATOMS ");
  un::write_record(lun, "      ================ ");
  un::write_record(lun, "");
  // The notes were gathered while reading because they belong under the heading just written,
  // which is known to be needed only after the last line.
  if (!split_notes.empty()) {
    for (const auto& note : split_notes) un::write_record(lun, note);
    un::write_record(lun, "   -> The total number of sites has been increased consequently");
  }
  un::write_record(lun, "");
  ff::write_unit(lun, "(a,i5)", {" => No. of sites:", sv::nsites});
  if (!sv::basir_given) {
    un::write_record(lun, "");
    un::write_record(lun, " => Warning no BASIR keyword given ... default calculation for polar vectors");
  }
  un::write_record(lun, "");
  un::write_record(lun, sv::polar_vectors ? " => Calculation for polar vectors" : " => Calculation for axial vectors");
  un::write_record(lun, "");
  un::write_record(lun, " => List of atoms within a primitive unit cell: ");
  for (int s = 1; s <= sv::nsites; ++s) write_site_atoms(lun, s);
}

}  // namespace

// ---------------------------------------------------------------- main program

int modarix_main(int argc, const char* const* argv) {
  const int scr = lun_screen;
  std::string code;
  // The code is a path: taken whole, however long, from the argument or the
  // keyboard.
  if (argc > 1 && !crystlib::trim(argv[1]).empty()) code = crystlib::rtrim(argv[1]);
  un::write_record(scr, " ");
  un::write_record(scr, " ");
  un::write_record(scr, "");
  un::write_record(scr, "   +++++++++++++++++++++++++++++++++++++++++++++++++++");
  un::write_record(scr, "   +++ PROGRAM:Modarix (Version 3.70,  May  2004) +++");
  un::write_record(scr, "   +++++++++++++++++++++++++++++++++++++++++++++++++++");
  un::write_record(scr, "");
  un::write_record(scr, " ");
  if (code.empty()) {
    un::write_record(scr, " => Code of the Input file (XX for XX.opr or XX.smb): ");
    std::string l;
    un::read_record(un::stdin_unit, l);
    code = crystlib::rtrim(l);
  }
  // index1 counts from 1 and gives 0 when there is no "!", so "sample ! test" is cut to "sample".
  const int bang = crystlib::index1(code, "!");
  if (bang > 0) code = crystlib::rtrim(code.substr(0, static_cast<std::size_t>(bang - 1)));
  code = crystlib::trim(code);
  // An empty answer (or a comment alone) names no file: the hidden files
  // .opr and .smb of the folder are not taken for it.
  if (code.empty()) {
    un::write_record(scr, "  => No code given: there is no input file to read");
    return 1;
  }
  // The extension begins at the first "." of the file's own name: a dot in a
  // folder of the path is not one.
  const std::size_t slash = code.find_last_of('/');
  const std::size_t name_at = slash == std::string::npos ? 0 : slash + 1;
  // In "runs.v2/sample.smb" the search starts at 8, after the slash, and finds the dot at 14. d is
  // then 15, counted from 1, and the code becomes "runs.v2/sample". d = 0 stands for a name
  // without extension.
  const std::size_t dot = code.find('.', name_at);
  const int d = dot == std::string::npos ? 0 : static_cast<int>(dot) + 1;
  std::string filnam;
  bool found = false;
  // Without an extension the .opr file is preferred, and .smb is tried only when there is none.
  if (d == 0) {
    filnam = code + ".opr";
    found = un::file_exists(filnam);
  }
  if (!found) {
    if (d > 0) {
      filnam = code;
      code = code.substr(0, static_cast<std::size_t>(d - 1));
    } else {
      filnam = code + ".smb";
    }
    if (!un::file_exists(filnam)) {
      // A code without an extension was looked for as both files.
      // A name that is there but cannot be reached says why.
      const std::string problem = crystlib::file_checks::input_file_problem(filnam);
      un::write_record(scr, "  => Error opening the input file of code: " + code + " => " +
                                (d > 0 ? filnam : code + ".opr or " + filnam) +
                                (problem.empty() || problem == "not found" ? " not found" : ": " + problem));
      return 1;
    }
  }
  // A named pipe or a device would give lines without end; a loop of links
  // cannot be opened.
  if (const std::string problem = crystlib::file_checks::input_file_problem(filnam);
      !problem.empty() && problem != "a folder, not a file") {
    un::write_record(scr, "  => Error opening the input file of code: " + code + " => " + filnam + ": " + problem);
    return 1;
  }
  const std::string mdxname = code + ".mdx", zvname = code + ".zv";
  // The outputs replace files of their names: never the input itself.
  std::error_code ec;
  // equivalent compares the files and not their names, so a link to the input is recognised too.
  // With the error code an output that does not exist yet gives false instead of an exception.
  for (const auto& out : {mdxname, zvname}) {
    if (std::filesystem::equivalent(un::native_path(filnam), un::native_path(out), ec)) {
      un::write_record(scr, " => The input file " + filnam + " would be replaced by an output file: rename it");
      return 1;
    }
  }
  int nlines = 0;
  // The lines are counted by name before the unit is opened, because read_sym is told how many to
  // read.
  su::number_lines(filnam, nlines);
  std::string msg;
  const int ier = un::open_unit(lun_in, filnam, "old", "rewind", "read", &msg);
  if (ier != 0) {
    un::write_record(scr, ff::write("(a,i0)", {"  IER: ", ier}));
    std::error_code dir_ec;
    un::write_record(scr, " => Error opening the input file of code: " + code + " => " + filnam +
                              (std::filesystem::is_directory(un::native_path(filnam), dir_ec) ? " is a folder, not a file" : ""));
    return 1;
  }
  // The second file is opened only if the first one was. close_all then releases whatever is open,
  // the input included.
  if (un::open_unit(lun_mdx, mdxname, "replace", "asis", "write", &msg) != 0 ||
      un::open_unit(lun_zv, zvname, "replace", "asis", "write", &msg) != 0) {
    const std::string advice = crystlib::file_checks::output_advice(mdxname);
    un::write_record(scr, " => Error opening the output files of code: " + code +
                              (advice.empty() ? crystlib::file_checks::output_advice(zvname) : advice));
    un::close_all();
    return 1;
  }
  un::write_record(lun_zv, "   -------------------------------");
  un::write_record(lun_zv, "   Output of Modarix for Tessival");
  un::write_record(lun_zv, "   -------------------------------");
  un::write_record(lun_zv, "   The group of lines starting with the symbol of space groups and ");
  un::write_record(lun_zv, "   finishing with the atom row of the site, may be pasted into the PCR file");
  un::write_record(lun_zv, "   in place of the magnetic phase's symmetry and atoms (Nat 1): the occupancy");
  un::write_record(lun_zv, "   is that of the block's symmetry; give the moment (C1, ...) and Biso");
  un::write_record(lun_zv, "  ");
  sv::reset();
  input_name = filnam;
  int status = 0;
  try {
    read_sym(nlines);
    if (!sv::kvec_given) {
      const std::string m = " => Calculation of IRreps omitted ... no KVEC keyword given! ";
      const std::string where = " => " + rc::refusal(rc::place{filnam, nlines, {}}, "the input ends here");
      for (const std::string& l : {m, where}) {
        un::write_record(scr, l);
        un::write_record(lun_mdx, l);
      }
      un::close_all();
      return 1;
    }
    if (sv::atoms_given) {
      // trans writes the characters of one site into tables that the next site overwrites, and
      // decomp takes no site number but reads whatever is there. The calls must therefore stay
      // together and in this order for each site.
      for (int s = 1; s <= sv::nsites; ++s) {
        trans(s);
        decomp();
        projection_operators(s);
      }
    } else {
      const std::string m = " => Calculation of basis functions omitted ... no ATOM keywords given! ";
      un::write_record(scr, m);
      un::write_record(lun_mdx, m);
    }
    un::write_record(scr, " => Normal End ... Results in file: " + mdxname);
  } catch (const crystlib::program_stop& e) {
    // The reason of the stop on the screen, on the error stream (where it is
    // not the screen) and in the listing.
    un::write_record(scr, e.what());
    un::write_error_copy(scr, e.what());
    un::write_record(lun_mdx, e.what());
    status = e.status();
  }
  // Reached after a normal end and after a stop alike, so the listing keeps all that was written
  // before the error.
  un::close_unit(lun_in);
  un::close_unit(lun_mdx);
  un::close_unit(lun_zv);
  return status;
}

}  // namespace modarix::mod_modarix
