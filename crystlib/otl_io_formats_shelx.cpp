// SHELX instruction files: the instruction readers, the atom reader with the
// decoding of SHELX's coded parameters, the whole-file reader and the
// template writer.
#include "crystlib/otl_io_formats_shelx.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_io_formats.h"
#include "crystlib/otl_string_util.h"
#include "crystlib/otl_symmetry_build.h"
#include "crystlib/units.h"

namespace crystlib::io_formats {

namespace su = string_utilities;
namespace cs = crystallographic_symmetry;

namespace {

constexpr float eight_pi2 = 78.95683f;  // B = 8 pi^2 U

std::span<const std::string> lines_of(const farray<std::string, 1>& f) { return f.span(); }

// The SHELX instructions (SHELXL and SHELXS), by their first four characters.
// SHELX itself takes a line for an instruction when its first word begins with
// one of them, so no atom name can; a line opened by one is never an atom.
constexpr std::string_view shelx_instructions[] = {
    "ABIN", "ACTA", "ADDA", "AFIX", "ANIS", "ANSC", "ANSR", "BASF", "BEDE", "BIND", "BLOC", "BOND", "BUMP",
    "CELL", "CGLS", "CHIV", "CONF", "CONN", "DAMP", "DANG", "DEFS", "DELU", "DFIX", "DISP", "DSUL", "EADP",
    "EGEN", "END ", "EQIV", "ESEL", "EXTI", "EXYZ", "FEND", "FIND", "FLAT", "FMAP", "FRAG", "FREE", "FVAR",
    "GRID", "HFIX", "HKLF", "HOPE", "HTAB", "INIT", "ISOR", "LATT", "LAUE", "LIST", "LONE", "L.S.", "MERG",
    "MOLE", "MORE", "MOVE", "MPLA", "NCSY", "NEUT", "OMIT", "PART", "PATT", "PHAN", "PLAN", "PLOP", "PRIG",
    "PSEE", "REM ", "RESI", "RIGU", "RTAB", "SADI", "SAME", "SEED", "SFAC", "SHEL", "SIMU", "SIZE", "SLIM",
    "SPEC", "SPIN", "STIR", "SUMP", "SWAT", "SYMM", "TEMP", "TEXP", "TIME", "TITL", "TREF", "TWIN", "TWST",
    "UNIT", "VECT", "WGHT", "WIGL", "WPDB", "XNPD", "ZERR",
};

bool is_instruction(std::string_view word) {
  if (!word.empty() && word[0] == '!') return true;  // comment line
  const std::string w = su::u_case(substr1(word, 1, 4));
  return std::find(std::begin(shelx_instructions), std::end(shelx_instructions), w) != std::end(shelx_instructions);
}

// The word read as numbers yields exactly one number.
bool one_number(std::string_view word, float& v, int* iv = nullptr) {
  float vet[2] = {};
  int ivet[2] = {};
  int n = 0;
  su::getnum(word, vet, ivet, n);
  const bool ok = n == 1 && !su::err_string;
  su::init_err_string();
  v = vet[0];
  if (iv) *iv = ivet[0];
  return ok;
}

void fill_zero(vec6f& v) { v = vec6f{}; }

// Numbers right-justified in columns of the edit descriptor; a number that
// fills its whole field (an angle of 100 degrees or more under f7.3, a cell
// edge of 100 A under f8.4) gets a blank before it, so that it is never read
// together with the number before it.
std::string fields(std::string_view descriptor, std::initializer_list<float> values) {
  std::string out;
  const std::string fmt = "(" + std::string(descriptor) + ")";
  for (float v : values) {
    std::string f = fortran_format::write(fmt, {v});
    if (!f.empty() && f[0] != ' ') out.push_back(' ');
    out += f;
  }
  return out;
}

// The words of a line, blanks and tabs between them, the text from a "!"
// on (a comment) left out.
std::vector<std::string> words_of(std::string_view line);

// The words joined by single blanks.
std::string join(const std::vector<std::string>& w) {
  std::string out;
  for (const auto& x : w) out += (out.empty() ? "" : " ") + x;
  return out;
}

std::vector<std::string> words_of(std::string_view line) {
  const std::size_t bang = line.find('!');
  if (bang != std::string_view::npos) line = line.substr(0, bang);
  std::vector<std::string> w;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
    if (j > i) w.emplace_back(line.substr(i, j - i));
    i = j;
  }
  return w;
}

// True when the first word of the line is the instruction (any case, with
// or without a residue suffix "_n"); a comment never is one.
bool opens_with(std::string_view line, std::string_view name) {
  const auto w = words_of(line);
  if (w.empty()) return false;
  const std::string u = su::u_case(w[0]);
  return u == name || (u.size() > name.size() && u.compare(0, name.size(), name) == 0 && u[name.size()] == '_');
}

// A file cut short: the reader keeps what it read and says where the file
// ends.
void warn_truncated(const farray<std::string, 1>& f, int line, std::string_view why) {
  const std::string last = line >= 1 && line <= f.size() ? trim(cut(f(line), 80)) : std::string();
  warn_form(" The SHELX file is cut short " + std::string(why) + " (last line " + std::to_string(line) + ": \"" +
            last + "\")");
  truncated_form = true;
}

// The first line from n_ini to n_end opened by the instruction: its number
// (0 when none) and, in rest, the text after the instruction word up to a
// comment.
int find_instruction(const farray<std::string, 1>& f, int n_ini, int n_end, std::string_view name,
                     std::string* rest = nullptr) {
  const int last = std::min(n_end, f.size());
  for (int i = std::max(n_ini, 1); i <= last; ++i) {
    const std::string& l = f(i);
    if (!opens_with(l, name)) continue;
    if (rest) {
      std::string_view t = l;
      const std::size_t bang = t.find('!');
      if (bang != std::string_view::npos) t = t.substr(0, bang);
      std::size_t b = t.find_first_not_of(" \t");
      b = t.find_first_of(" \t", b == std::string_view::npos ? t.size() : b);
      *rest = b == std::string_view::npos ? std::string() : trim(std::string(t.substr(b)));
    }
    return i;
  }
  return 0;
}

// The numbers of a text when every word is one (at most room of them):
// their count, or -1 when a word is not a number or there are too many.
int numbers_of(std::string_view text, float* out, int room) {
  int n = 0;
  for (const auto& w : words_of(text)) {
    float v = 0.0f;
    if (n >= room || !number_syntax(w, false) || !one_number(w, v)) return -1;
    out[n++] = v;
  }
  return n;
}

}  // namespace

// ---------------------------------------------------------------- instruction readers

void read_shx_titl(const farray<std::string, 1>& filevar, int& n_ini, int n_end, std::string& title, int title_len) {
  title.clear();
  su::read_key_strval(lines_of(filevar), n_ini, n_end, "TITL", title);
  if (title_len > 0) title = cut(title, static_cast<std::size_t>(title_len));
}

void read_shx_cell(const farray<std::string, 1>& filevar, int& n_ini, int n_end, vec6f& rcell, vec6f* rcelstd,
                   float* wave, int* ztype) {
  fill_zero(rcell);
  if (rcelstd) fill_zero(*rcelstd);
  if (wave) *wave = 0.0f;
  if (ztype) *ztype = 0;
  float vet[8] = {};
  std::string rest;
  if (const int i = find_instruction(filevar, n_ini, n_end, "CELL", &rest); i > 0) {
    n_ini = i;
    if (numbers_of(rest, vet, 8) == 7) {
      if (wave) *wave = vet[0];
      for (int k = 1; k <= 6; ++k) rcell(k) = vet[k];
    }
  }
  if (const int i = find_instruction(filevar, n_ini, n_end, "ZERR", &rest); i > 0) {
    n_ini = i;
    if (numbers_of(rest, vet, 8) == 7) {
      if (ztype && std::abs(vet[0]) < 1.0e6f) *ztype = static_cast<int>(std::lround(vet[0]));
      if (rcelstd)
        for (int k = 1; k <= 6; ++k) (*rcelstd)(k) = vet[k];
    }
  }
}

void read_shx_latt(const farray<std::string, 1>& filevar, int& n_ini, int n_end, int& latt) {
  latt = 1;
  float v[2] = {};
  std::string rest;
  if (const int i = find_instruction(filevar, n_ini, n_end, "LATT", &rest); i > 0) {
    n_ini = i;
    // Lattice types run from -7 to 7; anything else leaves the primitive default.
    if (numbers_of(rest, v, 2) == 1 && v[0] == std::round(v[0]) && std::abs(v[0]) <= 7.0f)
      latt = static_cast<int>(v[0]);
  }
}

void read_shx_symm(const farray<std::string, 1>& filevar, int& n_ini, int n_end, int& n_symm,
                   farray<std::string, 1>& symm, int symm_len) {
  n_symm = 0;
  symm.fill(std::string());
  const int room = symm.size();
  std::string text;
  for (;;) {
    const int j = find_instruction(filevar, n_ini, n_end, "SYMM", &text);
    if (j == 0) break;
    text = cut(text, 80);
    if (text.empty()) {
      n_ini = j + 1;
      continue;
    }
    if (n_symm >= room) {
      set_err_form(" Too many SYMM operators in the SHELX file: room for " + std::to_string(room));
      break;
    }
    symm(++n_symm) = symm_len > 0 ? cut(text, static_cast<std::size_t>(symm_len)) : text;
    n_ini = j + 1;
  }
}

void read_shx_cont(const farray<std::string, 1>& filevar, int& n_ini, int n_end, int& n_sfac,
                   farray<std::string, 1>& sfac, farray<float, 1>* unit, int sfac_len) {
  n_sfac = 0;
  sfac.fill(std::string());
  if (unit) unit->fill(0.0f);
  // Every SFAC line in turn: its words are symbols, except the numbers of the
  // long form (a symbol followed by its scattering-factor coefficients).
  int from = n_ini;
  bool first = true;
  std::string text;
  for (;;) {
    const int i = find_instruction(filevar, from, n_end, "SFAC", &text);
    if (i == 0) break;
    if (first) n_ini = i;
    first = false;
    from = i + 1;
    for (const auto& w : words_of(text)) {
      if (w == "=" || number_syntax(w, false)) continue;
      if (n_sfac >= sfac.size()) {
        set_err_form(" Too many SFAC symbols in the SHELX file: room for " + std::to_string(sfac.size()));
        return;
      }
      sfac(++n_sfac) = sfac_len > 0 ? cut(w, static_cast<std::size_t>(sfac_len)) : w;
    }
  }
  if (!unit) return;
  float vet[16] = {};
  if (const int i = find_instruction(filevar, n_ini, n_end, "UNIT", &text); i > 0) {
    n_ini = i;
    const int n = numbers_of(text, vet, 16);
    const int room = unit->size();
    if (n > room || n > 15) set_err_form(" Too many UNIT values in the SHELX file: room for " + std::to_string(room));
    for (int k = 1; k <= std::min(n, room); ++k) (*unit)(k) = vet[k - 1];
  }
}

void read_shx_fvar(const farray<std::string, 1>& filevar, int& n_ini, int n_end, int& n_fvar,
                   farray<float, 1>& fvar) {
  n_fvar = 1;
  fvar.fill(1.0f);
  // The free variables run on over every FVAR line, in file order.
  const int room = fvar.size();
  int n = 0;
  int from = n_ini;
  std::string text;
  for (;;) {
    const int i = find_instruction(filevar, from, n_end, "FVAR", &text);
    if (i == 0) break;
    if (from == n_ini) n_ini = i;
    from = i + 1;
    for (const auto& w : words_of(text)) {
      float v = 0.0f;
      if (!number_syntax(w, false) || !one_number(w, v)) {
        set_err_form(" Unreadable free variable on the FVAR line " + std::to_string(i) + ": " + w);
        n_fvar = std::max(std::min(n, room), 1);
        return;
      }
      if (n >= room) {
        set_err_form(" Too many free variables on the FVAR line: room for " + std::to_string(room));
        n_fvar = room;
        return;
      }
      fvar(++n) = v;
    }
  }
  n_fvar = std::max(n, 1);
}

// ---------------------------------------------------------------- atoms

void read_shx_atom(const farray<std::string, 1>& filevar, int n_ini, int n_end, int n_fvar,
                   const farray<float, 1>& fvar, const farray<std::string, 1>& elem_type, const Cell_Type& celda,
                   atom_set_type& at_list) {
  atom_module::deallocate_atom_list(at_list);
  at_list.natoms = 0;
  const int nl = filevar.size();
  const int last = std::min(n_end, nl);
  const int nsymb = elem_type.size();
  std::vector<atom_type> found;
  std::vector<float> codes;  // occupancy code of each atom found
  std::optional<float> part_code;  // the sof of the current PART, if it gives one
  auto fail = [&](int line, const std::string& what) {
    set_err_form(" Error in the SHELX atom line " + std::to_string(line) + ": " + what);
  };

  for (int i = std::max(n_ini, 1); i <= last; ++i) {
    const int first_line = i;
    std::vector<std::string> w = words_of(cut(filevar(i), 80));
    if (w.empty()) continue;
    // A line ending in "=" goes on in the next line, for instructions and
    // atoms alike.
    while (!w.empty() && w.back() == "=") {
      w.pop_back();
      if (i >= last) {
        // The file ends inside an atom line: the atoms before it are kept.
        if (!is_instruction(w.empty() ? std::string_view() : std::string_view(w[0]))) {
          warn_truncated(filevar, i, "inside an atom line");
          w.clear();
        }
        break;
      }
      ++i;
      for (auto& more : words_of(cut(filevar(i), 80))) w.push_back(std::move(more));
    }
    if (w.empty()) continue;
    if (is_instruction(w[0])) {
      const std::string ins = su::u_case(w[0]);
      if (ins == "END") break;  // nothing after END is read
      if (ins == "PART") {
        // PART n sof: the sof (a value or a free-variable code) replaces the
        // occupancy code of every atom up to the next PART; PART 0, or a
        // PART without sof, gives each atom its own code again.
        float n = 0.0f, sof = 0.0f;
        int iv = 0;
        if (w.size() > 3 || (w.size() >= 2 && !(number_syntax(w[1], false) && one_number(w[1], n, &iv))) ||
            (w.size() == 3 && !(number_syntax(w[2], false) && one_number(w[2], sof))))
          return fail(first_line, "a PART instruction is PART n [sof]: " + join(w));
        part_code.reset();
        if (w.size() == 3 && n != 0.0f && sof != 0.0f) part_code = sof;
      }
      continue;
    }
    // An atom line: a label that starts with a letter, an SFAC number, then
    // numbers only. Any other line is no atom.
    const char c0 = w[0][0];
    const bool letter = (c0 >= 'A' && c0 <= 'Z') || (c0 >= 'a' && c0 <= 'z');
    if (!letter || w.size() < 5 || w[1].find_first_not_of("0123456789") != std::string::npos) continue;
    // Difference peaks (Q1, Q2, ...) are no atoms.
    if ((c0 == 'Q' || c0 == 'q') && w[0].size() > 1 && w[0].find_first_not_of("0123456789", 1) == std::string::npos)
      continue;
    const std::string text = join(w);
    float v[12] = {};
    const int nv = static_cast<int>(w.size()) - 2;
    if (nv > 11) return fail(first_line, "more numbers than an atom has: " + text);
    for (int k = 0; k < nv; ++k)
      if (!number_syntax(w[static_cast<std::size_t>(k + 2)], false) ||
          !one_number(w[static_cast<std::size_t>(k + 2)], v[k]))
        return fail(first_line, "unreadable number " + w[static_cast<std::size_t>(k + 2)] + ": " + text);
    // x y z [sof [U [peak]]] or x y z sof U11 U22 U33 U23 U13 U12 [peak].
    if (nv >= 7 && nv <= 9) return fail(first_line, "neither one U nor six: " + text);
    const int isfac = std::atoi(w[1].c_str());
    if (isfac < 1 || isfac > nsymb || trim(elem_type(isfac)).empty())
      return fail(first_line, "SFAC number " + w[1] + " names no SFAC symbol: " + text);

    atom_type at;
    at.Lab = cut(w[0], 4);
    at.ChemSymb = cut(elem_type(isfac), 2);
    at.X = vec3f{v[0], v[1], v[2]};
    at.Utype = "u_ij";
    const float code = part_code ? *part_code : nv >= 4 ? v[3] : 0.0f;
    if (nv == 5 || nv == 6) {
      at.Ueq = v[4];
      at.ThType = "isotr";
    } else if (nv >= 10) {
      at.U(1) = v[4];
      at.U(2) = v[5];
      at.U(3) = v[6];
      at.U(6) = v[7];
      at.U(5) = v[8];
      at.U(4) = v[9];
      at.ThType = "aniso";
    }
    found.push_back(at);
    codes.push_back(code);
  }

  const int na = static_cast<int>(found.size());
  atom_module::allocate_atom_list(na, at_list);
  for (int i = 1; i <= na; ++i) at_list.atom(i) = found[static_cast<std::size_t>(i - 1)];

  // Decoding. Free variables m = 2..n_fvar (never past the array): a code
  // 10 m + p is p fv(m), -(10 m + p) is p (1 - fv(m)), for 0 < p < 10.
  const int nfv = std::min(n_fvar, fvar.size());
  for (int i = 1; i <= na; ++i) {
    atom_type& at = at_list.atom(i);
    // A fixed coordinate is written 10 + x; x may be negative (9.75 is -0.25).
    for (int k = 1; k <= 3; ++k)
      if (at.X(k) >= 5.0f) at.X(k) -= 10.0f;

    const float c = codes[static_cast<std::size_t>(i - 1)];
    const float ac = std::abs(c);
    // A code that is not a finite number, or names a free variable past the
    // FVAR lines, is refused before it is turned into an index.
    const float mf = std::floor(ac / 10.0f);
    if (!std::isfinite(c) || mf > static_cast<float>(nfv) + 1.0f) {
      set_err_form(" The occupancy code " + trim(fortran_format::write("(g14.6)", {c})) + " of atom " + at.Lab +
                   " names no free variable of the FVAR lines, which give " + std::to_string(nfv));
      return;
    }
    const int m = static_cast<int>(std::floor(ac / 10.0f));
    if (ac <= 10.0f || (m == 1 && c < 0.0f)) {
      at.Occ = c;
    } else if (m == 1) {
      at.Occ = c - 10.0f;
    } else if (m > nfv) {
      set_err_form(" The occupancy code " + trim(fortran_format::write("(f10.3)", {c})) + " of atom " + at.Lab +
                   " names free variable " + std::to_string(m) + ", but the FVAR lines give " +
                   std::to_string(nfv));
      return;
    } else {
      const float p = ac - 10.0f * static_cast<float>(m);
      at.Occ = c > 0.0f ? p * fvar(m) : p * (1.0f - fvar(m));
    }

    if (at.ThType == "aniso") {
      at.Ueq = crystal_types::u_equiv(celda, at.U);
      at.Biso = eight_pi2 * at.Ueq;
    } else if (at.Ueq < 0.0f && -at.Ueq >= 0.5f && -at.Ueq <= 5.0f) {
      // Riding: a multiple of the Ueq of the nearest non-hydrogen atom before.
      for (int j = i - 1; j >= 1; --j) {
        const std::string& s = at_list.atom(j).ChemSymb;
        if (s == "H" || s == "h") continue;
        at.Ueq = -at.Ueq * at_list.atom(j).Ueq;
        at.Biso = eight_pi2 * at.Ueq;
        break;
      }
    }
  }
}

std::vector<std::string_view> shx_latt_generators(int latt) {
  std::vector<std::string_view> extra;
  if (latt > 0) extra.push_back("-X,-Y,-Z");
  switch (std::abs(latt)) {
    case 2: extra.push_back("X+1/2,Y+1/2,Z+1/2"); break;
    case 3: extra.insert(extra.end(), {"X+2/3,Y+1/3,Z+1/3", "X+1/3,Y+2/3,Z+2/3"}); break;
    case 4: extra.insert(extra.end(), {"X,Y+1/2,Z+1/2", "X+1/2,Y,Z+1/2", "X+1/2,Y+1/2,Z"}); break;
    case 5: extra.push_back("X,Y+1/2,Z+1/2"); break;
    case 6: extra.push_back("X+1/2,Y,Z+1/2"); break;
    case 7: extra.push_back("X+1/2,Y+1/2,Z"); break;
    default: break;
  }
  return extra;
}

// ---------------------------------------------------------------- whole file

void readn_set_xtal_shx(const farray<std::string, 1>& file_dat, int nlines, Cell_Type& Cell,
                        group_symmetry_type& SpG, atom_set_type& A) {
  A = atom_set_type{};
  init_warn_form();
  int n_ini = 1;
  const int n_end = std::clamp(nlines, 0, file_dat.size());

  // The cell: a CELL line of the wavelength and six numbers that make a
  // cell; a ZERR line, when there is one, of Z and six deviations.
  {
    std::string rest;
    float v[8] = {};
    const int ic = find_instruction(file_dat, 1, n_end, "CELL", &rest);
    if (ic == 0) return set_err_form(" No CELL instruction in the SHELX file");
    if (numbers_of(rest, v, 8) != 7)
      return set_err_form(" The CELL instruction of the SHELX file is not a wavelength and six numbers: " + rest);
    const bool lengths = v[1] > 0.0f && v[2] > 0.0f && v[3] > 0.0f;
    const bool angles = v[4] > 0.0f && v[4] < 180.0f && v[5] > 0.0f && v[5] < 180.0f && v[6] > 0.0f &&
                        v[6] < 180.0f && v[4] + v[5] + v[6] < 360.0f && v[4] < v[5] + v[6] &&
                        v[5] < v[4] + v[6] && v[6] < v[4] + v[5];
    if (!lengths || !angles || !std::isfinite(v[1] * v[2] * v[3]))
      return set_err_form(" The CELL instruction of the SHELX file makes no cell: " + rest);
    const int iz = find_instruction(file_dat, ic, n_end, "ZERR", &rest);
    if (iz > 0 && numbers_of(rest, v, 8) != 7)
      return set_err_form(" The ZERR instruction of the SHELX file is not Z and six numbers: " + rest);
  }
  vec6f rcell, rstd;
  read_shx_cell(file_dat, n_ini, n_end, rcell, &rstd);
  crystal_types::set_crystal_cell(vec3f{rcell(1), rcell(2), rcell(3)}, vec3f{rcell(4), rcell(5), rcell(6)}, Cell,
                                  "A", vec3f{rstd(1), rstd(2), rstd(3)}, vec3f{rstd(4), rstd(5), rstd(6)});
  if (crystal_types::Err_Crys) return set_err_form(" The cell of the SHELX file cannot be used:" + crystal_types::Err_Mess_Crys);

  int latt = 1;
  read_shx_latt(file_dat, n_ini, n_end, latt);

  farray<std::string, 1> gen(Max_Shx_Gen);
  int ngen = 0;
  read_shx_symm(file_dat, n_ini, n_end, ngen, gen, 60);

  // Centring (and inversion) of the lattice number.
  const std::vector<std::string_view> extra = shx_latt_generators(latt);
  bool group_ok = true;
  if (ngen + static_cast<int>(extra.size()) > Max_Shx_Gen) {
    set_err_form(" Too many SYMM operators in the SHELX file: room for " + std::to_string(Max_Shx_Gen) +
                 " with the LATT generators");
    group_ok = false;
  } else {
    for (std::string_view g : extra) gen(++ngen) = std::string(g);
    cs::set_spacegroup(" ", SpG, std::span<const std::string>(gen.span()), ngen, "gen");
    if (cs::Err_Symm || SpG.Multip <= 0) {
      set_err_form(" Space group not built from the SHELX operators: " + trim(cs::Err_Mess_Symm));
      group_ok = false;
    }
  }

  farray<std::string, 1> sfac(Max_Shx_Sfac);
  int n_sfac = 0;
  read_shx_cont(file_dat, n_ini, n_end, n_sfac, sfac, nullptr, 2);
  if (n_sfac == 0 && !err_form) return set_err_form(" No SFAC instruction with element symbols in the SHELX file");
  farray<float, 1> fvar(Max_Shx_Fvar);
  int n_fvar = 1;
  read_shx_fvar(file_dat, n_ini, n_end, n_fvar, fvar);

  read_shx_atom(file_dat, n_ini, n_end, n_fvar, fvar, sfac, Cell, A);
  // An instruction file ends with END; without it the file may be cut short.
  if (!truncated_form && find_instruction(file_dat, 1, n_end, "END") == 0) {
    int last = n_end;
    while (last > 1 && trim(file_dat(last)).empty()) --last;
    warn_truncated(file_dat, last, "without END");
  }

  if (err_form || !group_ok || A.natoms <= 0) return;
  for (int i = 1; i <= A.natoms; ++i) {
    atom_type& at = A.atom(i);
    at.Mult = cs::get_multip_pos(at.X, SpG);
    // The SHELX site occupancy already carries the site-symmetry factor
    // (Mult / Multip): it is the occupancy of the library as it stands.
    if (at.ThType == "aniso") {
      at.Ueq = crystal_types::u_equiv(Cell, at.U);
      at.Biso = eight_pi2 * at.Ueq;
      at.U = crystal_types::convert_u_betas(at.U, Cell);
      at.Utype = "beta";
    } else {
      at.Biso = eight_pi2 * at.Ueq;
    }
  }
}

// ---------------------------------------------------------------- template

void write_shx_template(std::string_view filename, int code, std::string_view title, float lambda, int z,
                        const Cell_Type& celda, const group_symmetry_type& SpG, const atom_set_type& Atm) {
  namespace ff = fortran_format;
  init_err_form();
  if (SpG.Centred == 0) {
    set_err_form(" ERROR: Origin not at -1: a centrosymmetric group with its centre away from the origin"
                 " has no SHELX LATT number");
    return;
  }

  std::vector<std::string> rec;
  rec.push_back("TITL " + rtrim(title));
  rec.push_back("CELL " + fields("f8.5", {lambda}) + fields("f8.4", {celda.cell(1), celda.cell(2), celda.cell(3)}) +
                fields("f7.3", {celda.ang(1), celda.ang(2), celda.ang(3)}));
  rec.push_back("ZERR " + ff::write("(i3)", {z}) + "     " +
                fields("f8.4", {celda.cell_std(1), celda.cell_std(2), celda.cell_std(3)}) +
                fields("f7.3", {celda.ang_std(1), celda.ang_std(2), celda.ang_std(3)}));
  const std::string_view letters = "PIRFABC";
  const std::size_t l = letters.find(char_at(SpG.SPG_lat, 1));
  int latt = l == std::string_view::npos ? 1 : static_cast<int>(l) + 1;
  if (SpG.Centred == 1) latt = -latt;
  rec.push_back(ff::write("(a,i2)", {"LATT ", latt}));
  for (int i = 2; i <= std::min(SpG.NumOps, cs::Max_SymOps); ++i)
    rec.push_back("SYMM " + su::u_case(cut(SpG.SymopSymb(i), cs::Len_SymopSymb)));
  // The element symbols of the atoms, in order of first appearance, and the
  // number of each in the cell (the occupancy carries Mult / Multip).
  const int natoms = std::min(Atm.natoms, Atm.atom.size());
  std::vector<std::string> elements;
  std::vector<float> in_cell;
  std::vector<int> sfac_of(static_cast<std::size_t>(std::max(natoms, 0)) + 1, 0);
  for (int i = 1; i <= natoms; ++i) {
    const atom_type& at = Atm.atom(i);
    std::string e = trim(at.ChemSymb);
    if (e.empty()) {
      // No symbol given: the letters that open the label (Si1 Si, O12 O).
      const std::string lab = trim(at.Lab);
      std::size_t k = 0;
      while (k < lab.size() && k < 2 && std::isalpha(static_cast<unsigned char>(lab[k]))) ++k;
      e = lab.substr(0, k);
    }
    if (e.empty()) {
      set_err_form(" The atom " + trim(at.Lab) + " has no element symbol for the SFAC line of the SHELX file");
      return;
    }
    e = su::u_case(e.substr(0, 1)) + su::l_case(e.substr(1));
    auto it = std::find(elements.begin(), elements.end(), e);
    if (it == elements.end()) {
      elements.push_back(e);
      in_cell.push_back(0.0f);
      it = elements.end() - 1;
    }
    const std::size_t k = static_cast<std::size_t>(it - elements.begin());
    sfac_of[static_cast<std::size_t>(i)] = static_cast<int>(k) + 1;
    in_cell[k] += at.Occ * static_cast<float>(std::max(SpG.Multip, 1));
  }
  std::string sfac_line = "SFAC", unit_line = "UNIT";
  for (std::size_t k = 0; k < elements.size(); ++k) {
    sfac_line += " " + elements[k];
    unit_line += " " + trim(ff::write("(i6)", {static_cast<int>(std::lround(in_cell[k]))}));
  }
  rec.push_back(sfac_line);
  rec.push_back(unit_line);
  if (code == 0) {
    rec.push_back("PATT ");
  } else if (code == 1) {
    rec.push_back("TREF ");
  } else if (code == 2) {
    rec.insert(rec.end(), {"L.S. 10", "FVAR 1.0", "WGHT 0.2", "FMAP 2"});
    // Each atom with its SFAC number, its occupancy fixed (10 + sof) and its
    // isotropic U (Ueq for an anisotropic atom).
    for (int i = 1; i <= natoms; ++i) {
      const atom_type& at = Atm.atom(i);
      const float u = at.Ueq > 0.0f ? at.Ueq : at.Biso / eight_pi2;
      rec.push_back(ff::write("(a4,i3,4f11.5,f9.5)", {ff::out_item::text(at.Lab, 4),
                                                      sfac_of[static_cast<std::size_t>(i)], at.X(1), at.X(2),
                                                      at.X(3), at.Occ + 10.0f, u}));
    }
  }
  rec.push_back("HKLF 4");
  rec.push_back("END ");

  // Written under a temporary name beside the file and renamed into place,
  // so that a failure never leaves a half-written file where the old one was.
  std::string why;
  if (units::write_file_replacing(filename, rec, &why) != units::iostat_ok)
    set_err_form((why == "open" ? " Error opening the SHELX file: " : " Error writing the SHELX file: ") +
                 std::string(filename));
}

}  // namespace crystlib::io_formats
