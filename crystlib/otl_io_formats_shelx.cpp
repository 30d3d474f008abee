// SHELX instruction files: the instruction readers, the atom reader with the
// decoding of SHELX's coded parameters, the whole-file reader and the
// template writer.
#include "crystlib/otl_io_formats_shelx.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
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

// The numbers of a whole line, when there are exactly n of them.
bool exactly_numbers(std::string_view line, int n, float* out) {
  float vet[16] = {};
  int ivet[16] = {};
  int k = 0;
  su::getnum(line, vet, ivet, k);
  const bool ok = k == n && !su::err_string;
  su::init_err_string();
  if (ok) std::copy(vet, vet + n, out);
  return ok;
}

void fill_zero(vec6f& v) { v = vec6f{}; }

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
  float vet[10] = {};
  int ivet[10] = {};
  int n = 0;
  su::read_key_value(lines_of(filevar), n_ini, n_end, "CELL", vet, ivet, n);
  su::init_err_string();
  if (n == 7) {
    if (wave) *wave = vet[0];
    for (int k = 1; k <= 6; ++k) rcell(k) = vet[k];
  }
  su::read_key_value(lines_of(filevar), n_ini, n_end, "ZERR", vet, ivet, n);
  su::init_err_string();
  if (n == 7) {
    if (ztype) *ztype = ivet[0];
    if (rcelstd)
      for (int k = 1; k <= 6; ++k) (*rcelstd)(k) = vet[k];
  }
}

void read_shx_latt(const farray<std::string, 1>& filevar, int& n_ini, int n_end, int& latt) {
  latt = 1;
  float vet[2] = {};
  int ivet[2] = {};
  int n = 0;
  su::read_key_value(lines_of(filevar), n_ini, n_end, "LATT", vet, ivet, n);
  su::init_err_string();
  if (n == 1) latt = ivet[0];
}

void read_shx_symm(const farray<std::string, 1>& filevar, int& n_ini, int n_end, int& n_symm,
                   farray<std::string, 1>& symm, int symm_len) {
  n_symm = 0;
  symm.fill(std::string());
  const int room = symm.size();
  std::string text;
  for (;;) {
    int j = n_ini;
    su::read_key_strval(lines_of(filevar), j, n_end, "SYMM", text);
    text = cut(text, 80);
    if (text.empty()) break;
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
  std::string text;
  su::read_key_strval(lines_of(filevar), n_ini, n_end, "SFAC", text);
  if (!text.empty()) {
    su::getword(text, sfac, n_sfac, sfac_len);
    if (su::err_string)
      set_err_form(" Too many SFAC symbols in the SHELX file: room for " + std::to_string(sfac.size()));
    su::init_err_string();
  }
  if (!unit) return;
  float vet[15] = {};
  int ivet[15] = {};
  int n = 0;
  su::read_key_value(lines_of(filevar), n_ini, n_end, "UNIT", vet, ivet, n);
  su::init_err_string();
  const int room = unit->size();
  if (n > room) set_err_form(" Too many UNIT values in the SHELX file: room for " + std::to_string(room));
  for (int k = 1; k <= std::min(n, room); ++k) (*unit)(k) = vet[k - 1];
}

void read_shx_fvar(const farray<std::string, 1>& filevar, int& n_ini, int n_end, int& n_fvar,
                   farray<float, 1>& fvar) {
  n_fvar = 1;
  fvar.fill(1.0f);
  float vet[15] = {};
  int ivet[15] = {};
  int n = 0;
  su::read_key_value(lines_of(filevar), n_ini, n_end, "FVAR", vet, ivet, n);
  su::init_err_string();
  if (n <= 0) return;
  const int room = fvar.size();
  if (n > room) {
    set_err_form(" Too many free variables on the FVAR line: room for " + std::to_string(room));
    n = room;
  }
  n_fvar = std::max(n, 1);
  for (int k = 1; k <= n; ++k) fvar(k) = vet[k - 1];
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

  farray<std::string, 1> words(15);
  for (int i = std::max(n_ini, 1); i <= last; ++i) {
    const std::string line = cut(filevar(i), 80);
    if (line.empty()) continue;
    int nw = 0;
    su::getword(line, words, nw, 30);
    const bool too_many = su::err_string;
    su::init_err_string();
    if (too_many || (nw != 5 && nw != 6 && nw != 7 && nw != 9)) continue;
    if (is_instruction(words(1))) continue;
    float v[9] = {};
    int isfac = 0;
    bool numbers = true;
    for (int k = 2; k <= std::min(nw, 8) && numbers; ++k) numbers = one_number(words(k), v[k], k == 2 ? &isfac : nullptr);
    if (!numbers) continue;
    float cont[4] = {};
    if (nw == 9 && (i >= nl || !exactly_numbers(cut(filevar(i + 1), 80), 4, cont))) continue;
    if (isfac < 1 || isfac > nsymb) continue;

    atom_type at;
    at.Lab = cut(words(1), 4);
    at.ChemSymb = cut(elem_type(isfac), 2);
    at.X = vec3f{v[3], v[4], v[5]};
    at.Utype = "u_ij";
    const float code = nw >= 6 ? v[6] : 0.0f;
    if (nw == 7) {
      at.Ueq = v[7];
      at.ThType = "isotr";
    } else if (nw == 9) {
      at.U(1) = v[7];
      at.U(2) = v[8];
      at.U(3) = cont[0];
      at.U(6) = cont[1];
      at.U(5) = cont[2];
      at.U(4) = cont[3];
      at.ThType = "aniso";
    }
    found.push_back(at);
    codes.push_back(code);
  }

  const int na = static_cast<int>(found.size());
  atom_module::allocate_atom_list(na, at_list);
  for (int i = 1; i <= na; ++i) at_list.atom(i) = found[static_cast<std::size_t>(i - 1)];

  // Decoding. Free variables m = 2..n_fvar (never past the array).
  const int nfv = std::min(n_fvar, fvar.size());
  auto free_variable_of = [&](float c, float& p) {
    for (int m = 2; m <= nfv; ++m) {
      if (c > 10.0f * m && c < 10.0f * (m + 1)) {
        p = c - 10.0f * m;
        return m;
      }
    }
    return 0;
  };
  for (int i = 1; i <= na; ++i) {
    atom_type& at = at_list.atom(i);
    // A fixed coordinate is written 10 + x; x may be negative (9.75 is -0.25).
    for (int k = 1; k <= 3; ++k)
      if (at.X(k) >= 5.0f) at.X(k) -= 10.0f;

    const float c = codes[static_cast<std::size_t>(i - 1)];
    float p = 0.0f;
    if (std::abs(c) <= 10.0f) {
      at.Occ = c;
    } else if (c > 10.0f) {
      const int m = free_variable_of(c, p);
      at.Occ = m > 0 ? p * fvar(m) : c - 10.0f;
    } else {
      const int m = free_variable_of(-c, p);
      at.Occ = m > 0 ? p * (1.0f - fvar(m)) : c;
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

// ---------------------------------------------------------------- whole file

void readn_set_xtal_shx(const farray<std::string, 1>& file_dat, int nlines, Cell_Type& Cell,
                        group_symmetry_type& SpG, atom_set_type& A) {
  A = atom_set_type{};
  int n_ini = 1;
  const int n_end = std::clamp(nlines, 0, file_dat.size());

  vec6f rcell, rstd;
  read_shx_cell(file_dat, n_ini, n_end, rcell, &rstd);
  crystal_types::set_crystal_cell(vec3f{rcell(1), rcell(2), rcell(3)}, vec3f{rcell(4), rcell(5), rcell(6)}, Cell,
                                  "A", vec3f{rstd(1), rstd(2), rstd(3)}, vec3f{rstd(4), rstd(5), rstd(6)});

  int latt = 1;
  read_shx_latt(file_dat, n_ini, n_end, latt);

  farray<std::string, 1> gen(Max_Shx_Gen);
  int ngen = 0;
  read_shx_symm(file_dat, n_ini, n_end, ngen, gen, 60);

  // Centring (and inversion) of the lattice number.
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
  farray<float, 1> fvar(Max_Shx_Fvar);
  int n_fvar = 1;
  read_shx_fvar(file_dat, n_ini, n_end, n_fvar, fvar);

  read_shx_atom(file_dat, n_ini, n_end, n_fvar, fvar, sfac, Cell, A);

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
  rec.push_back(ff::write("(a,f8.5,3f8.4,3f7.3)", {"CELL ", lambda, celda.cell(1), celda.cell(2), celda.cell(3),
                                                   celda.ang(1), celda.ang(2), celda.ang(3)}));
  rec.push_back(ff::write("(a,i3,5x,3f8.4,3f7.3)", {"ZERR ", z, celda.cell_std(1), celda.cell_std(2),
                                                    celda.cell_std(3), celda.ang_std(1), celda.ang_std(2),
                                                    celda.ang_std(3)}));
  const std::string_view letters = "PIRFABC";
  const std::size_t l = letters.find(char_at(SpG.SPG_lat, 1));
  int latt = l == std::string_view::npos ? 1 : static_cast<int>(l) + 1;
  if (SpG.Centred == 1) latt = -latt;
  rec.push_back(ff::write("(a,i2)", {"LATT ", latt}));
  for (int i = 2; i <= std::min(SpG.NumOps, cs::Max_SymOps); ++i)
    rec.push_back("SYMM " + su::u_case(cut(SpG.SymopSymb(i), cs::Len_SymopSymb)));
  rec.push_back("SFAC ");
  rec.push_back("UNIT ");
  if (code == 0) {
    rec.push_back("PATT ");
  } else if (code == 1) {
    rec.push_back("TREF ");
  } else if (code == 2) {
    rec.insert(rec.end(), {"L.S. 10", "FVAR 1.0", "WGHT 0.2", "FMAP 2"});
    for (int i = 1; i <= std::min(Atm.natoms, Atm.atom.size()); ++i) {
      const atom_type& at = Atm.atom(i);
      rec.push_back(ff::write("(a4,i3,4f11.5)",
                              {ff::out_item::text(at.Lab, 4), 0, at.X(1), at.X(2), at.X(3), at.Occ + 10.0f}));
    }
  }
  rec.push_back("HKLF 4");
  rec.push_back("END ");

  // Written under a temporary name beside the file and renamed into place,
  // so that a failure never leaves a half-written file where the old one was.
  const std::filesystem::path target(units::native_path(filename));
  const int open_on = units::unit_of_file(filename);
  if (open_on > 0) units::close_unit(open_on);
  std::filesystem::path tmp = target;
  tmp += ".tmp~";
  const int lun = units::free_unit();
  std::string msg;
  if (lun <= 0 || units::open_unit(lun, tmp.string(), "replace", "asis", "write", &msg) != units::iostat_ok) {
    set_err_form(" Error opening the SHELX file: " + std::string(filename));
    return;
  }
  bool ok = true;
  for (const std::string& r : rec) ok = ok && units::write_record(lun, r) == units::iostat_ok;
  units::close_unit(lun);
  std::error_code ec;
  if (ok) std::filesystem::rename(tmp, target, ec);
  if (!ok || ec) {
    std::filesystem::remove(tmp, ec);
    set_err_form(" Error writing the SHELX file: " + std::string(filename));
  }
}

}  // namespace crystlib::io_formats
