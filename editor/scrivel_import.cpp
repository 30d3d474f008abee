#include "editor/scrivel_import.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <set>
#include <vector>

#include "crystlib/ftext.h"
#include "crystlib/otl_io_formats.h"
#include "crystlib/otl_io_formats_cif.h"
#include "crystlib/otl_io_formats_shelx.h"
#include "crystlib/otl_string_util_numbers.h"
#include "crystlib/otl_string_util_text.h"
#include "crystlib/otl_symmetry_build.h"
#include "crystlib/otl_symmetry_site.h"
#include "crystlib/units.h"
#include "editor/scrivel_dialog_aids.h"
#include "editor/scrivel_files.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/zv_init.h"
#include "engine/zv_pcr.h"
#include "platform/os/os.h"

namespace scrivel::scrivel_initialize {

namespace tp = engine::tessival_params;
namespace ti = engine::tessival_inout;
namespace su = crystlib::string_utilities;
namespace io = crystlib::io_formats;
namespace cs = crystlib::crystallographic_symmetry;
using scrivel::dialog_aids::error_message;
using scrivel::dialog_aids::info_message;

namespace {

constexpr std::size_t line_width = 80;
constexpr int max_numbers = 10;

// The file's lines cut to 80 characters; empty when it cannot be read.
std::vector<std::string> file_lines(const std::string& file) {
  std::vector<std::string> lines;
  std::ifstream in(file, std::ios::binary);
  for (std::string l; std::getline(in, l);) {
    if (lines.empty()) crystlib::units::drop_utf8_bom(l);  // an editor's byte-order mark
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l.substr(0, crystlib::whole_letters(l, line_width)));
  }
  return lines;
}

// The first of the candidate files that exists, read into lines; false with
// the message when none exists (FILENAM is then blanked) or it gives no lines.
bool structure_file(const std::vector<std::string>& candidates, std::string& file, std::vector<std::string>& lines) {
  file.clear();
  for (const std::string& c : candidates)
    if (file.empty() && platform::os::file_exists(c)) file = c;
  if (file.empty()) {
    // A folder among the candidates is named as such, else the first one.
    std::string named = candidates.empty() ? std::string() : candidates.front();
    for (const std::string& c : candidates)
      if (platform::os::directory_exists(c)) {
        named = c;
        break;
      }
    error_message(input_not_found(named));
    ti::FILENAM.clear();
    return false;
  }
  lines = file_lines(file);
  if (lines.empty()) {
    error_message("No lines could be read");
    return false;
  }
  return true;
}

void finish_import() {
  model_loaded = true;
  new_data = false;
  if (hooks.active_menuoptions) hooks.active_menuoptions(true);
}

// The text without the blanks and tabs around it.
std::string trim_blanks(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The line (from `from`, 1-based) whose lower-case text holds the keyword,
// blank and comment lines passed over; 0 when none. value: the rest of the
// line after the word in which the keyword begins.
int find_keyword(const std::vector<std::string>& lines, int from, const std::string& key, std::string& value) {
  for (int i = std::max(from, 1); i <= static_cast<int>(lines.size()); ++i) {
    const std::string& l = lines[static_cast<size_t>(i - 1)];
    const std::string t = crystlib::trim(l);
    if (t.empty() || t[0] == '!') continue;
    const std::string low = su::l_case(l);
    const auto at = low.find(key);
    if (at == std::string::npos) continue;
    const auto end = l.find_first_of(" \t", at);
    value = end == std::string::npos ? "" : trim_blanks(l.substr(end));
    return i;
  }
  return 0;
}

// A number's word as the number reader takes it: a plus sign before the
// number or in its exponent left out (1.5E+00), and a standard uncertainty
// of digits in brackets after it (0.1234(5)) dropped, as structure files
// write their values. Other words are kept as they are.
std::string plain_number(std::string w) {
  if (w.size() > 1 && w[0] == '+') w.erase(0, 1);
  const auto e = w.find_first_of("Ee");
  if (e != std::string::npos && e + 2 < w.size() && w[e + 1] == '+') w.erase(e + 1, 1);
  const auto open = w.find('(');
  if (open != std::string::npos && open > 0 && open + 2 < w.size() && w.back() == ')' &&
      w.find_first_not_of("0123456789", open + 1) == w.size() - 1)
    w.erase(open);
  return w;
}

// The text with its tabs made blanks: a tab parts words as a blank does.
std::string tabs_blank(std::string text) {
  std::replace(text.begin(), text.end(), '\t', ' ');
  return text;
}

// The numbers of a text, at most ten (further ones are reported and left),
// read up to the first word that is no number. words: the text's words.
int numbers(const std::string& text, std::vector<float>& v, bool& extra, int* words_out = nullptr) {
  v.assign(max_numbers, 0.0f);
  std::vector<int> iv(max_numbers);
  std::string plain;
  int words = 0;
  for (std::string rest = tabs_blank(text), w; !crystlib::trim(rest).empty(); ++words) {
    su::cutst(rest, nullptr, &w);
    if (w[0] == '!') break;  // a comment after the values
    plain += (plain.empty() ? "" : " ") + plain_number(w);
  }
  int n = 0;
  su::getnum(plain, std::span<float>(v), std::span<int>(iv), n);
  su::init_err_string();
  extra = words > max_numbers && n == max_numbers;
  if (words_out) *words_out = words;
  return n;
}

// A cell the control file's reader takes (v: the lengths, then the
// angles): lengths finite and positive, angles between 0 and 180 degrees
// that make a cell (1 - cos2 a - cos2 b - cos2 g + 2 cos a cos b cos g above
// 1e-6), and a metric and a reciprocal metric within single precision.
template <class V>
bool usable_cell(const V& v) {
  for (std::size_t k = 0; k < 3; ++k)
    // A length beyond 1e6 A is no value the control file's reader takes back.
    if (!(std::isfinite(v[k]) && v[k] > 0.0f && v[k] <= 1.0e6f) || !(v[k + 3] > 0.0f && v[k + 3] < 180.0f))
      return false;
  const double d2r = 3.14159265358979323846 / 180.0, big = 3.0e38;
  double c[3], s2[3];
  for (std::size_t k = 0; k < 3; ++k) {
    c[k] = std::cos(double(v[k + 3]) * d2r);
    s2[k] = 1.0 - c[k] * c[k];
  }
  const double f = 1.0 - c[0] * c[0] - c[1] * c[1] - c[2] * c[2] + 2.0 * c[0] * c[1] * c[2];
  if (!(f > 1.0e-6)) return false;
  for (std::size_t k = 0; k < 3; ++k) {
    const double l2 = double(v[k]) * double(v[k]);
    if (!(l2 < big && s2[k] / (l2 * f) < big)) return false;
  }
  return true;
}

// The numbers of an atom line (coordinates, then B and occupancy when
// given) within what a control file holds for them: the engine's reader
// refuses a coordinate beyond a thousand, and every value must be finite.
bool usable_atom(const std::vector<float>& v, int nv) {
  for (int k = 0; k < std::min(nv, 5); ++k) {
    const float limit = k < 3 ? 1.0e3f : 1.0e6f;
    if (!(std::abs(v[static_cast<std::size_t>(k)]) <= limit)) return false;
  }
  return true;
}

// Whether the atoms taken into the model hold values a control file can:
// coordinates within a thousand, B, occupancy and the anisotropic terms
// finite and within a million (the file's values are checked before by
// unusable_atom; a term derived from them may still overflow in a tiny
// cell). Else the user is told which atom it is and the model is left new.
std::string unusable_atom_message(const std::string& label, const std::string& file);

bool atoms_usable(int natoms, const std::string& file) {
  for (int n = 1; n <= natoms; ++n) {
    bool ok = true;
    for (int k = 1; k <= 3; ++k) ok = ok && std::abs(tp::XL(n, k)) <= 1.0e3f;
    for (int k : {4, 5, 13, 14, 15, 16, 17, 18}) ok = ok && std::abs(tp::XL(n, k)) <= 1.0e6f;
    if (!ok) {
      error_message(unusable_atom_message(crystlib::trim(tp::ATEXT(n)), file));
      new_structure_model();
      return false;
    }
    // A label or a species beginning with "!" or "#" would be a comment there.
    auto comment = [](const std::string& w) {
      const std::string t = crystlib::trim(w);
      return !t.empty() && (t.front() == '!' || t.front() == '#');
    };
    if (comment(tp::ATEXT(n)) || comment(tp::NTYP(n))) {
      error_message("The atom " + crystlib::trim(tp::ATEXT(n)) + " of " + file +
                    " has a label or a species beginning with a comment mark of a control file: it cannot be imported");
      new_structure_model();
      return false;
    }
    // A tab inside a label or a species (the readers cut words at spaces
    // only) would split it into two items of a control file.
    auto blank_inside = [](const std::string& w) {
      return crystlib::trim(w).find_first_of(" \t") != std::string::npos;
    };
    if (blank_inside(tp::ATEXT(n)) || blank_inside(tp::NTYP(n))) {
      error_message("The atom " + crystlib::trim(tp::ATEXT(n)) + " of " + file +
                    " has a label or a species holding a tab, which a control file would read as two items: it cannot be imported");
      new_structure_model();
      return false;
    }
  }
  return true;
}

// The first atom of a file's set whose values a control file cannot hold
// (coordinates beyond a thousand, occupancy, B, U_eq or a U term not finite
// or beyond a million), 0 when there is none.
int unusable_atom(const crystlib::atom_module::atom_set_type& atoms) {
  for (int n = 1; n <= atoms.natoms; ++n) {
    const auto& a = atoms.atom(n);
    bool ok = std::abs(a.Occ) <= 1.0e6f && std::abs(a.Biso) <= 1.0e6f && std::abs(a.Ueq) <= 1.0e6f;
    for (int k = 1; k <= 3; ++k) ok = ok && std::abs(a.X(k)) <= 1.0e3f;
    for (int k = 1; k <= 6; ++k) ok = ok && std::abs(a.U(k)) <= 1.0e6f;
    if (!ok) return n;
  }
  return 0;
}

std::string unusable_atom_message(const std::string& label, const std::string& file) {
  return "The atom " + label + " of " + file + " has a value that is not a number the model can hold: it cannot be imported";
}

void set_atom(int n, const std::string& label, const std::string& species, const crystlib::vec3f& x, float b,
              float occ) {
  // Cut between letters: a label of letters of several bytes keeps whole ones.
  tp::ATEXT(n) = crystlib::cut_letters(label, 4);
  tp::NTYP(n) = crystlib::cut_letters(species, 4);
  tp::N_T(n) = 0;
  for (int k = 1; k <= 3; ++k) tp::XL(n, k) = x(k);
  tp::XL(n, 4) = b;
  tp::XL(n, 5) = occ;
}

// The species of a keyword file's atom line: its first two letters. A
// letter of several bytes counts as one, within the four bytes a species
// holds, so that a species whose first letter is of several bytes is kept
// and not cut to nothing.
std::string species_letters(std::string_view species) {
  std::size_t end = 0;
  for (int letters = 0; letters < 2 && end < species.size(); ++letters) {
    ++end;
    while (end < species.size() && (static_cast<unsigned char>(species[end]) & 0xC0) == 0x80) ++end;
  }
  return crystlib::cut_letters(species.substr(0, end), 4);
}

// Labels cut to four characters that fall together, named in one message.
void report_label_clashes(int natoms) {
  std::set<std::string> seen, clash;
  for (int n = 1; n <= natoms; ++n) {
    const std::string l = crystlib::rtrim(tp::ATEXT(n));
    if (!seen.insert(l).second) clash.insert(l);
  }
  if (clash.empty()) return;
  std::string names;
  for (const auto& c : clash) names += (names.empty() ? "" : ", ") + c;
  info_message("Atom labels cut to four characters are repeated: " + names);
}

std::string operators_not_held(const std::string& file) {
  return "The symmetry operators of " + file +
         " are more than 24 or of no Laue class the control file can give them: the space group is left blank";
}

// The phase's symmetry from a built group: the table's setting when it holds
// the group (a group built from operators is named by the setting they make),
// else the group's operators as user-defined lines; false (nothing set)
// when the control file cannot hold them.
bool set_phase_group(cs::group_symmetry_type& group) {
  cs::init_err_symm();
  if (su::l_case(crystlib::trim(group.SPG_Symb)) == "unknown") cs::get_hallsymb_from_gener(group);
  cs::init_err_symm();
  const std::string symbol = crystlib::trim(group.SPG_Symb);
  bool in_table = false;
  {
    cs::group_symmetry_type check;
    cs::set_spacegroup(symbol, check);
    in_table = !cs::Err_Symm && check.Multip == group.Multip;
    cs::init_err_symm();
  }
  // Operators the control file cannot hold: more than its 24, or of no
  // Laue class against which its reader checks them.
  if (!in_table && (group.Multip > 24 || cs::get_laue_num(group.Laue) < 1)) return false;
  // A group no symbol names is written as its operators, every one listed:
  // the symbol then stands for a primitive lattice (the reader takes the
  // lattice from its first letter, and "unknown" has none).
  tp::SYMB(1) = crystlib::cut(su::l_case(symbol) == "unknown" ? "P unknown" : symbol, tp::len_SYMB);
  if (!in_table) {
    tp::ISYM(1) = -1;
    tp::MLTG(1) = group.Multip;
    // The reader checks the operators against the Laue class given with them.
    tp::NUMSPG(1) = cs::get_laue_num(group.Laue);
    tp::ICET(1) = 1;
    tp::NLINES_TEXT(1) = group.Multip;
    for (int k = 1; k <= group.Multip; ++k) tp::PAGE_TEXT(1, k) = "SYMM " + crystlib::trim(group.SymopSymb(k));
  }
  return true;
}

}  // namespace

void new_structure_model(bool automatic) {
  if (!tp::arrays_allocated) {
    tp::read_dimensions();
    tp::allocate_arrays();
  }
  engine::tessival_init::init_val();
  read_automatic.reset();
  tp::S_format = true;
  if (automatic) tp::Automatic = true;
  ti::FILEDAT(1).clear();
  tp::NPHASE = 1;
  engine::read_pcr_mod::detail::nph_file = 1;
  tp::N_PATT = 1;
  tp::AFFpat(1) = 1;  // in the refinement, as the reader puts a file's pattern
  tp::NXT = 1;
  tp::JCONTR(1, 1) = 1;
  tp::BRINL(1, 1) = 1.0f;  // the reader's value for a phase without special controls
}

bool read_asciifile(const std::string& file) {
  const std::vector<std::string> lines = file_lines(file);
  if (lines.empty()) {
    error_message("No lines could be read");
    return false;
  }
  new_structure_model();
  std::string value;
  tp::TITLE = find_keyword(lines, 1, "title", value) ? crystlib::cut_letters("COMM " + value, tp::len_TITLE) : "COMM";
  std::vector<float> v;
  bool extra = false;
  if (!find_keyword(lines, 1, "cell", value) || numbers(value, v, extra) != 6 || !usable_cell(v)) {
    error_message("Cannot read Cell parameters!");
    return false;
  }
  for (int k = 1; k <= 6; ++k) tp::SAVEC(1, k, 1) = v[static_cast<size_t>(k - 1)];
  // A tab between the symbol's parts is a blank of it.
  tp::SYMB(1) = find_keyword(lines, 1, "spgr", value) ? crystlib::cut(tabs_blank(value), tp::len_SYMB) : "";
  const std::string symbol = crystlib::trim(tp::SYMB(1));
  if (!symbol.empty()) {
    cs::group_symmetry_type group;
    cs::init_err_symm();
    cs::set_spacegroup(symbol, group);
    const std::string why = crystlib::trim(cs::Err_Mess_Symm);
    const bool built = !cs::Err_Symm && group.Multip > 0;
    cs::init_err_symm();
    if (!built)
      info_message("No space group can be built from the symbol " + symbol + " of " + file + " (" + why +
                   "): the symbol is kept as it stands");
  }
  int n = 0;
  bool too_many = false, cut_numbers = false;
  std::string not_numbers;  // the lines of atoms whose values a word that is no number ended
  std::string left_out;     // the lines of atoms such a word left with fewer than three numbers
  for (int start = 1; start <= static_cast<int>(lines.size());) {
    const int at = find_keyword(lines, start, "atom", value);
    if (at == 0) break;
    start = at + 1;
    // Tabs part the words of an atom line as blanks do (files written from
    // tables have them between the label, the species and the numbers).
    value = tabs_blank(value);
    std::string name, species;
    su::cutst(value, nullptr, &name);
    su::cutst(value, nullptr, &species);
    int words = 0;
    const int nv = numbers(value, v, extra, &words);
    if (nv < 3) {
      // No atom: said when a word that is no number stopped its coordinates.
      if (words > nv) left_out += (left_out.empty() ? "" : ", ") + std::to_string(at);
      continue;
    }
    // A word that is no number ends the values: those after it are lost.
    if (nv < std::min(words, max_numbers)) not_numbers += (not_numbers.empty() ? "" : ", ") + std::to_string(at);
    if (!usable_atom(v, nv)) {
      error_message("The atom of line " + std::to_string(at) + " of " + file +
                    " has a value that is not a number the model can hold: it cannot be imported");
      new_structure_model();
      return false;
    }
    cut_numbers = cut_numbers || extra;
    if (n == max_import_atoms) {
      too_many = true;
      break;
    }
    ++n;
    crystlib::vec3f x{v[0], v[1], v[2]};
    set_atom(n, crystlib::cut_letters(name, 6), species_letters(species), x, nv >= 4 ? v[3] : 1.0f, nv >= 5 ? v[4] : 1.0f);
  }
  if (too_many) {
    error_message("More than " + std::to_string(max_import_atoms) + " atoms in " + file + ": it cannot be imported");
    new_structure_model();
    return false;
  }
  tp::NATOM(1) = n;
  if (!atoms_usable(n, file)) return false;
  if (cut_numbers) info_message("Numbers after the tenth of a line were ignored");
  if (!not_numbers.empty())
    info_message("A word that is not a number ends the values of the atoms of lines " + not_numbers + " of " + file +
                 ": the words from it on were ignored");
  if (!left_out.empty())
    info_message("The atom lines " + left_out + " of " + file +
                 " hold a word that is not a number before their third coordinate: they were left out");
  report_label_clashes(n);
  finish_import();
  return true;
}

bool read_ciffile() {
  const std::string code = crystlib::trim(ti::FILENAM);
  if (code.empty()) return false;
  std::string file;
  std::vector<std::string> lines;
  if (!structure_file({code + ".cif"}, file, lines)) return false;
  const int nlines = static_cast<int>(lines.size());
  // The library's reader: cell, group (the listed operators win over a
  // symbol that disagrees, with a warning), atoms with their site
  // multiplicities, B from U and betas.
  crystlib::crystal_types::Cell_Type cell;
  cs::group_symmetry_type group;
  crystlib::atom_module::atom_set_type atoms;
  io::init_err_form();
  cs::init_err_symm();
  io::readn_set_xtal_cif(lines, nlines, cell, group, atoms);
  // A file whose symmetry builds no group still gives its cell and atoms:
  // they come in as the file has them (occupancies unscaled, the file's
  // symbol kept) and the user is told.
  bool no_group = false;
  std::string why;
  if (io::err_form) {
    why = crystlib::trim(io::err_mess_form);
    const std::string bad_group = crystlib::trim(std::string(io::Mess_Cif_Bad_Group));
    no_group = why.rfind(bad_group, 0) == 0 || why == crystlib::trim(std::string(io::Mess_Cif_No_Symmetry));
    io::init_err_form();
    cs::init_err_symm();
    if (!no_group) {
      if (why.find("cell") != std::string::npos || why.find("Cell") != std::string::npos)
        error_message("Cannot read Cell parameters!");
      else
        error_message("The CIF file cannot be imported: " + why);
      return false;
    }
  }
  if (!usable_cell(std::array<float, 6>{cell.cell(1), cell.cell(2), cell.cell(3), cell.ang(1), cell.ang(2), cell.ang(3)})) {
    error_message("Cannot read Cell parameters!");
    return false;
  }
  if (atoms.natoms > max_import_atoms) {
    error_message("More than " + std::to_string(max_import_atoms) + " atoms in " + file + ": it cannot be imported");
    return false;
  }
  // A control file names every atom (a loop of sites without its label
  // column gives atoms without one).
  for (int n = 1; n <= atoms.natoms; ++n)
    if (crystlib::trim(atoms.atom(n).Lab).empty()) {
      error_message("Atom " + std::to_string(n) + " of " + file + " has no label: it cannot be imported");
      return false;
    }
  if (const int bad = unusable_atom(atoms)) {
    error_message(unusable_atom_message(crystlib::trim(atoms.atom(bad).Lab), file));
    return false;
  }
  std::string title, file_symbol;
  int from = 1;
  io::read_cif_title(lines, from, nlines, title);
  if (no_group) {
    from = 1;
    io::read_cif_hm(lines, from, nlines, file_symbol, io::Len_Cif_Spgr);
    if (crystlib::trim(file_symbol).empty()) {
      from = 1;
      io::read_cif_hall(lines, from, nlines, file_symbol, io::Len_Cif_Spgr);
    }
  }
  new_structure_model();
  tp::PHSNM(1) = crystlib::cut_letters(title, tp::len_PHSNM);
  tp::TITLE = crystlib::cut_letters("COMM " + crystlib::cut_letters(title, 75), tp::len_TITLE);
  for (int k = 1; k <= 3; ++k) {
    tp::SAVEC(1, k, 1) = cell.cell(k);
    tp::SAVEC(1, k + 3, 1) = cell.ang(k);
  }
  if (no_group) {
    tp::SYMB(1) = crystlib::cut(crystlib::trim(file_symbol), tp::len_SYMB);
    info_message("No space group can be built from the symmetry of " + file + " (" + why +
                 "): the occupancies are kept as the file gives them and the symbol as it stands");
  } else if (!set_phase_group(group)) {
    tp::SYMB(1).clear();
    info_message(operators_not_held(file));
  }
  if (io::warning_form) info_message(crystlib::trim(io::warn_mess_form));
  io::init_warn_form();
  tp::NATOM(1) = atoms.natoms;
  for (int n = 1; n <= atoms.natoms; ++n) {
    const auto& a = atoms.atom(n);
    set_atom(n, a.Lab, a.ChemSymb, a.X, a.Biso, a.Occ);
    if (crystlib::trim(a.ThType) == "aniso") {
      // The reader gives betas when it built the group, the file's U terms
      // when it did not.
      namespace ct = crystlib::crystal_types;
      const crystlib::crystal_types::vec6f u = no_group ? a.U : ct::convert_betas_u(a.U, cell);
      const crystlib::crystal_types::vec6f beta = no_group ? ct::convert_u_betas(a.U, cell) : a.U;
      tp::N_T(n) = 2;
      for (int k = 1; k <= 6; ++k) tp::XL(n, 12 + k) = beta(k);
      tp::XL(n, 4) = 78.9568f * ct::u_equiv(cell, u);
    }
  }
  if (!atoms_usable(atoms.natoms, file)) return false;
  report_label_clashes(atoms.natoms);
  finish_import();
  return true;
}

bool read_shxfile(const std::string& chosen_extension) {
  const std::string code = crystlib::trim(ti::FILENAM);
  if (code.empty()) return false;
  // The file the user chose; without one, the instruction file before the
  // result file.
  std::string file;
  std::vector<std::string> text;
  if (!structure_file(chosen_extension.empty() ? std::vector<std::string>{code + ".ins", code + ".res"}
                                               : std::vector<std::string>{code + chosen_extension},
                      file, text))
    return false;
  const int nlines = static_cast<int>(text.size());
  crystlib::farray<std::string, 1> lines(nlines);
  for (int i = 1; i <= nlines; ++i) lines(i) = text[static_cast<size_t>(i - 1)];
  auto refuse = [&](const std::string& why) {
    io::init_err_form();
    cs::init_err_symm();
    error_message(why);
    return false;
  };
  io::init_err_form();
  io::init_warn_form();
  // The items in the order of a SHELX file, each search from where the
  // previous one stopped.
  int n_ini = 1;
  std::string title;
  io::read_shx_titl(lines, n_ini, nlines, title, static_cast<int>(line_width));
  crystlib::crystal_types::vec6f rcell;
  float wave = 0.0f;
  io::read_shx_cell(lines, n_ini, nlines, rcell, nullptr, &wave);
  crystlib::crystal_types::Cell_Type cell;
  if (!usable_cell(std::array<float, 6>{rcell(1), rcell(2), rcell(3), rcell(4), rcell(5), rcell(6)}))
    return refuse("Cannot read Cell parameters!");
  // The wavelength becomes the pattern's: one that is no number would make
  // a control file that cannot be saved.
  if (!std::isfinite(wave)) return refuse("The wavelength of the CELL line of " + file + " is not a finite number");
  crystlib::crystal_types::set_crystal_cell(crystlib::vec3f{rcell(1), rcell(2), rcell(3)},
                                            crystlib::vec3f{rcell(4), rcell(5), rcell(6)}, cell);
  if (crystlib::crystal_types::Err_Crys) {
    crystlib::crystal_types::init_err_crys();
    return refuse("Cannot read Cell parameters!");
  }
  int latt = 1;
  io::read_shx_latt(lines, n_ini, nlines, latt);
  crystlib::farray<std::string, 1> symm(io::Max_Shx_Gen);
  int nsymm = 0;
  io::read_shx_symm(lines, n_ini, nlines, nsymm, symm, 40);
  const std::vector<std::string_view> extra = io::shx_latt_generators(latt);
  if (io::err_form || nsymm + static_cast<int>(extra.size()) > max_shx_operators)
    return refuse("More than " + std::to_string(max_shx_operators) + " symmetry operators (SYMM lines and those of LATT) in " +
                  file + ": it cannot be imported");
  std::vector<std::string> gen;
  for (int k = 1; k <= nsymm; ++k) gen.push_back(symm(k));
  for (std::string_view g : extra) gen.emplace_back(g);
  // LATT -1 without SYMM lines is the group of the identity alone.
  if (gen.empty()) gen.emplace_back("X,Y,Z");
  cs::group_symmetry_type group;
  cs::init_err_symm();
  cs::set_spacegroup(" ", group, std::span<const std::string>(gen), static_cast<int>(gen.size()), "gen");
  const bool no_group = cs::Err_Symm || group.Multip <= 0;
  const std::string group_why = crystlib::trim(cs::Err_Mess_Symm);
  cs::init_err_symm();

  crystlib::farray<std::string, 1> sfac(max_shx_species);
  int nsfac = 0;
  io::read_shx_cont(lines, n_ini, nlines, nsfac, sfac, nullptr, 2);
  if (io::err_form)
    return refuse("More than " + std::to_string(max_shx_species) + " chemical species (SFAC) in " + file +
                  ": it cannot be imported");
  crystlib::farray<float, 1> fvar(max_shx_fvar);
  int nfvar = 1;
  io::read_shx_fvar(lines, n_ini, nlines, nfvar, fvar);
  if (io::err_form)
    return refuse("The free variables (FVAR) of " + file + " cannot be read, or are more than " +
                  std::to_string(max_shx_fvar) + ":" + io::err_mess_form);
  crystlib::atom_module::atom_set_type atoms;
  io::read_shx_atom(lines, n_ini, nlines, nfvar, fvar, sfac, cell, atoms);
  if (io::err_form) return refuse("The atoms of " + file + " cannot be read:" + io::err_mess_form);
  if (atoms.natoms > max_import_atoms)
    return refuse("More than " + std::to_string(max_import_atoms) + " atoms in " + file + ": it cannot be imported");
  if (const int bad = unusable_atom(atoms)) return refuse(unusable_atom_message(crystlib::trim(atoms.atom(bad).Lab), file));

  new_structure_model();
  tp::PHSNM(1) = crystlib::cut_letters(title, tp::len_PHSNM);
  tp::TITLE = crystlib::cut_letters("COMM " + crystlib::cut_letters(title, 75), tp::len_TITLE);
  for (int k = 1; k <= 6; ++k) tp::SAVEC(1, k, 1) = rcell(k);
  tp::LAMDA(1, 1) = wave;
  tp::LAMDA(2, 1) = wave;
  tp::RATIO(1, 1) = 1.0f;
  tp::RATIO(2, 1) = 1.0f;
  if (no_group) {
    tp::SYMB(1).clear();
    info_message("No space group can be built from the symmetry operators of " + file + " (" + group_why +
                 "): the space group is left blank");
  } else if (!set_phase_group(group)) {
    tp::SYMB(1).clear();
    info_message(operators_not_held(file));
  }
  tp::NATOM(1) = atoms.natoms;
  constexpr float eight_pi2 = 8.0f * 3.1415925f * 3.1415925f;
  for (int n = 1; n <= atoms.natoms; ++n) {
    const auto& a = atoms.atom(n);
    // SHELX site occupancies already carry the site-symmetry factor.
    const float b = eight_pi2 * a.Ueq;
    set_atom(n, a.Lab, a.ChemSymb, a.X, b < 0.0f ? 1.0f : b, a.Occ);
    if (crystlib::trim(a.ThType) == "aniso") {
      tp::N_T(n) = 2;
      const crystlib::crystal_types::vec6f beta = crystlib::crystal_types::convert_u_betas(a.U, cell);
      for (int k = 1; k <= 6; ++k) tp::XL(n, 12 + k) = beta(k);
    }
  }
  if (io::warning_form) info_message(crystlib::trim(io::warn_mess_form));
  io::init_warn_form();
  if (!atoms_usable(atoms.natoms, file)) return false;
  report_label_clashes(atoms.natoms);
  finish_import();
  return true;
}

}  // namespace scrivel::scrivel_initialize
