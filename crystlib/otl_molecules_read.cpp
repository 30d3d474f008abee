// Module molecular_crystals: the MOLE / MOLEX block of a molecule, read from
// lines in memory or from an open text input, and the ATOM block of free
// atoms.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <new>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_molecules.h"
#include "crystlib/otl_string_util.h"
#include "crystlib/units.h"

namespace crystlib::molecular_crystals {

namespace {

using string_utilities::cutst;
using string_utilities::getnum;
using string_utilities::getword;
using string_utilities::u_case;

constexpr std::size_t Len_Block_Line = 150;  // columns of a MOLE block line that count
constexpr std::size_t Len_Free_Line = 80;    // columns of an ATOM block line that count
constexpr int Max_Words = 10;                // words of a header or placement line
constexpr int Len_Word = 20;                 // characters of one of those words
constexpr int Max_Numbers = 10;              // numbers of one line

// Delivers the next raw line of the block's source; false when the lines
// have run out (end of the array range, end of the input, a read error).
using line_source = std::function<bool(std::string&)>;

std::string drop_leading_blanks(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return std::string(s.substr(i));
}

// A tab between the words of a line stands for a blank (the words are
// cut at blanks).
std::string& blanks_for_tabs(std::string& s) {
  std::replace(s.begin(), s.end(), '\t', ' ');
  return s;
}

std::string cut_at_comment(const std::string& s) {
  const std::size_t p = s.find('!');
  return p == std::string::npos ? s : s.substr(0, p);
}

// Numbers of a text, at most ten; a word that is not a number ends them.
struct numbers {
  std::array<float, Max_Numbers> v{};
  std::array<int, Max_Numbers> iv{};
  int n = 0;
  explicit numbers(std::string_view text) { getnum(text, v, iv, n); }
};

// Words of a text, at most ten of at most twenty characters; a text of more
// words gives the count ten and can never pass a test for fewer.
struct words {
  std::array<std::string, Max_Words> w;
  int n = 0;
  explicit words(std::string_view text) { getword(text, w, n, Len_Word); }
  const std::string& operator()(int i) const { return w[static_cast<std::size_t>(i - 1)]; }
};

// The block reader common to both sources. Every failure sets the error
// state and returns false at once.
class mole_block_reader {
 public:
  // lines_left: an upper bound on the lines the source can still give (-1
  // when it cannot tell), which bounds the atom count of the header.
  // at_end: true when the source has no line left.
  mole_block_reader(line_source src, bool from_file, std::function<long long()> lines_left,
                    std::function<bool()> at_end)
      : src_(std::move(src)), from_file_(from_file), lines_left_(std::move(lines_left)), at_end_(std::move(at_end)) {}

  bool read(mol_model_type& M) {
    init_molecule(M);
    init_err_molec();
    std::string line;
    if (!find_header(line)) return false;
    const bool molex = u_case(line.substr(0, 5)) == "MOLEX";
    line = cut_at_comment(line);
    const words hw(line);
    if (hw.n != 4) {
      return fail(from_file_
                      ? "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found in file! "
                      : "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found! ");
    }
    int na = 0;
    if (!fortran_format::read(hw(2), "*", {na}) || na < 1)
      return fail("Error reading the number of atoms in a molecule: " + rtrim(line));
    const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(hw(4)[0])));
    if (kind != 'C' && kind != 'F' && kind != 'S' && kind != 'Z') return fail("Coordinates Type for Molecule Unknown! ");
    // The count comes from the file: every atom takes a line of its own, so
    // a count above the lines that follow is refused before anything is
    // allocated for it, and one the memory cannot hold is reported.
    if (const long long left = lines_left_(); left >= 0 && na > left) {
      // The block runs out of lines as a short block does: the rest of the
      // source is read through.
      for (std::string rest; src_(rest);) {
      }
      return fail("Error reading Molecule information! ");
    }
    try {
      init_molecule(M, na);
    } catch (const std::bad_alloc&) {
      init_molecule(M);
      return fail("Error allocating a molecule of " + trim(hw(2)) + " atoms: " + rtrim(line));
    }
    M.MolName = hw(3);
    M.CoorKind = std::string(1, kind);

    if (molex && !read_placement(M)) return false;
    return read_atoms(M);
  }

 private:
  bool fail(const std::string& mess) {
    set_err_molec(mess);
    return false;
  }

  bool find_header(std::string& line) {
    std::string raw;
    for (;;) {
      if (!src_(raw)) return fail(from_file_ ? "Molecule not found in file! " : "Not found Molecule");
      blanks_for_tabs(raw);
      line = drop_leading_blanks(std::string_view(raw).substr(0, std::min(raw.size(), Len_Block_Line)));
      if (u_case(line.substr(0, 4)) == "MOLE") return true;
    }
  }

  // The next line of the block: comment lines passed over, cut at "!".
  bool next_line(std::string& line) {
    std::string raw;
    for (;;) {
      if (!src_(raw)) return false;
      blanks_for_tabs(raw);
      line = drop_leading_blanks(std::string_view(raw).substr(0, std::min(raw.size(), Len_Block_Line)));
      if (!line.empty() && line[0] == '!') continue;
      line = cut_at_comment(line);
      return true;
    }
  }
  bool next_line_or_fail(std::string& line) {
    if (next_line(line)) return true;
    return fail("Error reading Molecule information! ");
  }

  // The next line as exactly n numbers into out(1..n), or the message.
  template <class V>
  bool read_exact(int n, V& out, const std::string& mess) {
    std::string line;
    if (!next_line_or_fail(line)) return false;
    const numbers num(line);
    if (num.n != n) return fail(mess);
    for (int k = 0; k < n; ++k) out.a[static_cast<std::size_t>(k)] = num.v[static_cast<std::size_t>(k)];
    return true;
  }
  // Nine numbers taken row by row into a 3x3 matrix.
  bool read_tensor_s(mat3f& S, const std::string& mess) {
    fvec<float, 9> v;
    if (!read_exact(9, v, mess)) return false;
    S = mat3f::from_rows({v(1), v(2), v(3), v(4), v(5), v(6), v(7), v(8), v(9)});
    return true;
  }

  bool read_placement(mol_model_type& M) {
    const std::string name = rtrim(M.MolName);
    const std::string mess = "Error reading the position and angles of the molecule: " + name;
    std::string line;
    if (!next_line_or_fail(line)) return false;
    const words pw(line);
    if (pw.n != 8) return fail(mess);
    const numbers c(pw(1) + " " + pw(2) + " " + pw(3));
    const numbers a(pw(4) + " " + pw(5) + " " + pw(6));
    if (c.n != 3 || a.n != 3) return fail(mess);
    for (int k = 1; k <= 3; ++k) {
      M.Centre(k) = c.v[static_cast<std::size_t>(k - 1)];
      M.Angles(k) = a.v[static_cast<std::size_t>(k - 1)];
    }
    M.OrientKind = u_case(pw(7).substr(0, 1));
    M.TLSKind = cut(u_case(pw(8)), 3);

    if (!next_line_or_fail(line)) return false;
    const numbers codes(line);
    if (codes.n != 6) return fail(mess);
    for (int k = 1; k <= 3; ++k) {
      M.mCentre(k) = codes.v[static_cast<std::size_t>(k - 1)];
      M.mAngles(k) = codes.v[static_cast<std::size_t>(k + 2)];
    }

    M.InCrystal = true;
    if (M.OrientKind != "E") M.OrientKind = "P";
    set_euler_matrix(M.OrientKind, M.Angles(1), M.Angles(2), M.Angles(3), M.EulerMat);
    M.EulerSet = true;

    if (char_at(M.TLSKind, 1) == 'T') {
      if (!read_exact(6, M.TTensor, "Error reading the tensor T of the molecule: " + name)) return false;
      if (!read_exact(6, M.mTTensor, "Error reading the codes of tensor T of the molecule: " + name)) return false;
    }
    if (char_at(M.TLSKind, 2) == 'L') {
      if (!read_exact(6, M.LTensor, "Error reading the tensor L of the molecule: " + name)) return false;
      if (!read_exact(6, M.mLTensor, "Error reading the codes of the tensor L of the molecule: " + name))
        return false;
    }
    if (char_at(M.TLSKind, 3) == 'S') {
      if (!read_tensor_s(M.STensor, "Error reading the tensor S of the molecule: " + name)) return false;
      if (!read_tensor_s(M.mSTensor, "Error reading the code of tensor S of the molecule: " + name)) return false;
    }
    return true;
  }

  bool read_atoms(mol_model_type& M) {
    const std::string name = rtrim(M.MolName);
    M.ConnSet = true;
    std::string line;
    for (int i = 1; i <= M.NumAtoms; ++i) {
      if (!next_line_or_fail(line)) return false;
      // The frame line that follows a block is no atom: a count above the
      // atoms written would take it for one (label XYZ_Fr, species 0.25) and
      // leave the molecule without its frame.
      if (line.compare(0, 9, "XYZ_Frame") == 0)
        return fail("Error reading the atoms in the molecule: " + name + ": " + std::to_string(M.NumAtoms) +
                    " atoms are announced, the block ends after " + std::to_string(i - 1) + ": " +
                    escape_control(rtrim(line)));
      std::string rest = line;
      std::string label;
      std::string symb;
      cutst(rest, nullptr, &label);
      cutst(rest, nullptr, &symb);
      M.AtName(i) = cut(label, Len_AtName);
      M.AtSymb(i) = cut(symb, Len_AtSymb);

      bool vary = false;
      rest = rtrim(rest);
      if (!rest.empty()) {
        const std::size_t blank = rest.rfind(' ');
        const std::string last = blank == std::string::npos ? rest : rest.substr(blank + 1);
        if (u_case(last.substr(0, 4)) == "VARY") {
          if (blank == std::string::npos) return fail("Error reading Molecule information (II)! ");
          vary = true;
          rest = rest.substr(0, blank + 1);
        }
      }

      const numbers num(rest);
      if (num.n > 8) return fail("Error reading the atoms in the molecule: " + name);
      // A word that is no number among the three coordinates ("0.2x93" for
      // 0.2593) would leave the atom at the origin: refused with its line. A
      // word after the coordinates still ends the numbers, and a comment is
      // no value.
      if (string_utilities::err_string && num.n < 3) {
        const words w(rest);
        const std::string& unread = num.n < w.n ? w(num.n + 1) : std::string();
        if (!unread.empty() && unread[0] != '!' && unread[0] != '#')
          return fail("Error reading the atoms in the molecule: " + name + ": " + escape_control(rtrim(line)));
      }
      // An atom of three coordinates on the last line of the file that holds
      // fewer is a record cut short, not an atom at 0 (a Z-matrix's first
      // atoms hold fewer by right).
      if (num.n < 3 && M.CoorKind != "Z" && at_end_())
        return fail("Error reading the atoms in the molecule: " + name + ": the file ends inside this atom line: " +
                    escape_control(rtrim(line)));
      auto value = [&](int k) { return k <= num.n ? num.v[static_cast<std::size_t>(k - 1)] : 0.0f; };
      auto refer = [&](int k) { return k <= num.n ? num.iv[static_cast<std::size_t>(k - 1)] : 0; };
      for (int k = 1; k <= 3; ++k) {
        M.I_coor(k, i) = value(k);
        M.Conn(k, i) = refer(k + 3);
      }
      M.biso(i) = num.n >= 7 ? value(7) : 0.5f;
      M.occ(i) = num.n >= 8 ? value(8) : 1.0f;

      // Reference atoms must be earlier atoms: all three from atom 4 on, the
      // first two for atom 3. A negative number is no atom either.
      const int r1 = refer(4), r2 = refer(5), r3 = refer(6);
      bool wrong = r1 >= i || r2 >= i || r3 >= i || r1 < 0 || r2 < 0 || r3 < 0;
      // A reference is the integer part of its word ("2.9" is atom 2); one
      // whose value lies further from it, written with an exponent ("1E3",
      // "3E-1"), names no atom.
      for (int k = 4; k <= 6; ++k)
        if (!(std::fabs(static_cast<double>(value(k)) - static_cast<double>(refer(k))) <= 1.0)) wrong = true;
      if (i == 3 && (r1 == 0 || r2 == 0)) wrong = true;
      if (i >= 4 && (r1 == 0 || r2 == 0 || r3 == 0)) wrong = true;
      if (M.CoorKind == "Z") {
        if (i == 2 && r1 == 0 && r2 == 0 && r3 == 0) M.Conn(1, 2) = 1;
        if (wrong) return fail("The Z-matrix connectivity is wrong: " + rtrim(rest));
      } else if (wrong) {
        M.ConnSet = false;
      }

      for (int k = 1; k <= 3; ++k) M.mI_Coor(k, i) = 0.0f;
      M.mbiso(i) = 0.0f;
      M.mocc(i) = 0.0f;
      if (!vary) continue;

      const std::string mess = "Error reading the refinement codes of atoms in the molecule: " + name;
      if (!next_line(line)) return fail(mess);
      const numbers codes(line);
      if (codes.n != 3 && codes.n != 5) return fail(mess);
      for (int k = 1; k <= 3; ++k) M.mI_Coor(k, i) = codes.v[static_cast<std::size_t>(k - 1)];
      if (codes.n == 5) {
        M.mbiso(i) = codes.v[3];
        M.mocc(i) = codes.v[4];
      }
    }
    return true;
  }

  line_source src_;
  bool from_file_;
  std::function<long long()> lines_left_;
  std::function<bool()> at_end_;
};

}  // namespace

void read_molecule_in_var(const farray<std::string, 1>& file_var, int& n_ini, int n_end, mol_model_type& Molecule) {
  // The lines that may be read: n_ini..n_end, within the array.
  const int last = std::min(n_end, file_var.ubound(1));
  int cur = n_ini - 1;
  auto src = [&](std::string& line) {
    const int next = std::max(cur + 1, file_var.lbound(1));
    if (next > last) {
      cur = n_end + 1;
      return false;
    }
    cur = next;
    line = file_var(cur);
    return true;
  };
  mole_block_reader(
      src, false, [&]() { return static_cast<long long>(std::max(0, last - cur)); }, [&]() { return cur >= last; })
      .read(Molecule);
  n_ini = cur;
}

void read_molecule_in_file(int lun, mol_model_type& Molecule) {
  auto src = [lun](std::string& line) { return units::read_record(lun, line) == units::iostat_ok; };
  // No byte left: the bound is then the one unterminated record it allows for.
  mole_block_reader(
      src, true, [lun]() { return units::records_left_bound(lun); },
      [lun]() { return units::records_left_bound(lun) == 1; })
      .read(Molecule);
}

void read_free_atoms(int lun, farray<atom_module::atom_type, 1>& Atm, int& N) {
  init_err_molec();
  N = 0;
  std::string line;
  auto next = [&]() {
    if (units::read_record(lun, line) != units::iostat_ok) return false;
    line = line.substr(0, std::min(line.size(), Len_Free_Line));
    return true;
  };

  for (;;) {
    if (!next()) return set_err_molec("Atoms Information not found in file! ");
    line = drop_leading_blanks(line);
    if (u_case(line.substr(0, 4)) == "ATOM") break;
  }
  cutst(line);
  {
    const numbers num(line);
    if (num.n != 1) return set_err_molec("Number of Free atoms not found in file! ");
    N = num.iv[0];
    // The count is the integer part of the word; a word whose value differs
    // from it ("2.5", "1E3", a count beyond 32 bits) counts no atoms.
    if (!(static_cast<float>(N) == num.v[0])) {
      N = 0;
      return set_err_molec("The number of free atoms must be written as an integer: " + rtrim(line));
    }
  }
  if (N < 0) {
    N = 0;
    return set_err_molec("The number of free atoms is negative: " + rtrim(line));
  }
  if (N == 0) return;
  if (N > Atm.size()) return set_err_molec("Number of Free atoms larger than the atom array: " + std::to_string(N));

  for (int i = 1; i <= N; ++i) {
    if (!next()) return set_err_molec("Free atoms Information was incomplete ");
    std::string label;
    std::string symb;
    cutst(line, nullptr, &label);
    cutst(line, nullptr, &symb);
    std::string rest = u_case(line);
    const std::size_t v = rest.find("VARY");
    const bool vary = v != std::string::npos;
    if (vary) rest = rest.substr(0, v);

    std::array<float, 5> x{};
    std::array<int, 5> ix{};
    int n = 0;
    getnum(rest, x, ix, n);
    atom_module::atom_type& A = Atm(Atm.lbound(1) + i - 1);
    A.Lab = cut(label, Len_AtName);
    A.ChemSymb = cut(symb, 2);
    A.X = n >= 3 ? vec3f{x[0], x[1], x[2]} : vec3f{};
    A.Biso = n >= 4 ? x[3] : 0.0f;
    A.Occ = n >= 5 ? x[4] : 1.0f;
    if (!vary) continue;

    const char* mess = "Error reading the refinement codes of free atoms ";
    do {
      if (!next()) return set_err_molec(mess);
      line = drop_leading_blanks(line);
    } while (!line.empty() && line[0] == '!');
    const numbers codes(line);
    if (codes.n != 3 && codes.n != 5) return set_err_molec(mess);
    A.MX = {codes.v[0], codes.v[1], codes.v[2]};
    if (codes.n == 5) {
      A.MBiso = codes.v[3];
      A.MOcc = codes.v[4];
    }
  }
}

}  // namespace crystlib::molecular_crystals
