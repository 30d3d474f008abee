// Module crystallographic_symmetry: the space-group record and its operators,
// the module state (error flag and message, the current lattice, the
// hexagonal-axes flag), operator texts, reference rotations and their labels,
// lattice symbols and the services on operators (application, comparison,
// products, lattice translations, site multiplicities).
// Further routines of the same module are declared in the headers included at
// the end of this file.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crystlib/fsmall.h"
#include "crystlib/ftext.h"

namespace crystlib::crystallographic_symmetry {

// ---------------------------------------------------------------- capacities

inline constexpr int Max_SymOps = 192;     // operators of a group (24 x 2 x 4)
inline constexpr int Max_Lat_Trans = 12;   // lattice translations, the null one included
inline constexpr int Max_Orbits = 26;      // Wyckoff orbits of a group
inline constexpr int Max_Orbit_Pos = 48;   // positions of one orbit
inline constexpr int Len_Err_Mess_Symm = 150;

// Lengths of the texts of the record: values are cut there when stored.
inline constexpr int Len_SPG_Symb = 20;
inline constexpr int Len_Hall = 16;
inline constexpr int Len_CrystalSys = 12;
inline constexpr int Len_Laue = 5;
inline constexpr int Len_PG = 5;
inline constexpr int Len_Info = 5;
inline constexpr int Len_SG_setting = 80;
inline constexpr int Len_SPG_latsy = 2;
inline constexpr int Len_Bravais = 51;
inline constexpr int Len_Centre = 80;
inline constexpr int Len_SymopSymb = 40;
inline constexpr int Len_Site = 6;
inline constexpr int Len_Str_Orbit = 40;

// Symmetry tolerance of the operator comparisons.
inline constexpr float Tol_Symm = 2.0E-4f;

// ---------------------------------------------------------------- records

// One symmetry operator (Seitz pair): x -> Rot x + Tr. Rot(i,j) is the
// coefficient of coordinate j in coordinate i of the image.
struct seitz_op_type {
  mat3i Rot{};
  vec3f Tr{};
  bool operator==(const seitz_op_type&) const = default;  // exact; equal_symop has the tolerance
};

// The coordinate texts of one orbit, numbered 1 to Max_Orbit_Pos; a text
// never written is empty. Only the texts up to the last one written are
// stored, so that a group record (26 orbits of 48 texts) is not 1248 texts
// to construct, copy and free.
class orbit_texts {
 public:
  std::string& operator()(int i) {
    if (static_cast<std::size_t>(i) > t_.size()) t_.resize(static_cast<std::size_t>(i));
    return t_[static_cast<std::size_t>(i - 1)];
  }
  const std::string& operator()(int i) const {
    static const std::string none;
    return static_cast<std::size_t>(i) <= t_.size() ? t_[static_cast<std::size_t>(i - 1)] : none;
  }
  static constexpr int size() { return Max_Orbit_Pos; }
  friend bool operator==(const orbit_texts& x, const orbit_texts& y) {
    const std::size_t n = std::max(x.t_.size(), y.t_.size());
    for (std::size_t i = 1; i <= n; ++i)
      if (x(static_cast<int>(i)) != y(static_cast<int>(i))) return false;
    return true;
  }

 private:
  std::vector<std::string> t_;
};

// One Wyckoff position (orbit) of a space group.
struct site_orbit_type {
  int multp = 0;             // norb times the number of lattice translations
  std::string site;          // char 6, blank when the group is built
  int norb = 0;              // distinct positions, centring translations not counted
  std::string str_orig;      // char 40, blank when the group is built
  orbit_texts str_orbit{};   // coordinate texts, 1..norb used
  bool operator==(const site_orbit_type&) const = default;
};

// The Wyckoff positions of one space group.
struct site_orbits_type {
  int num_orbit = 0;  // 0..26
  fvec<site_orbit_type, Max_Orbits> orbit{};
  bool operator==(const site_orbits_type&) const = default;
};

namespace detail {
constexpr fmat<float, 3, 2> default_asym_unit() {
  fmat<float, 3, 2> r;
  for (int i = 1; i <= 3; ++i) r(i, 2) = 1.0f;
  return r;
}
}  // namespace detail

// One space group. A plain value: copied, stored and passed whole.
//
// Entries of SymOp: 1..NumOps the reduced set (entry 1 the identity); for a
// centric group NumOps+1..2*NumOps their products with the inversion; then the
// copies by the lattice translations 2..NumLat. Multip is the count of all of
// them (for a group given by its complete operator list, NumOps).
struct group_symmetry_type {
  int NumSpg = 0;                       // 1..230, 0 when not a tabulated setting
  std::string SPG_Symb = "unknown";     // char 20, Hermann-Mauguin symbol
  std::string Hall = "unknown";         // char 16
  std::string CrystalSys = "unknown";   // char 12
  std::string Laue = "?";               // char 5
  std::string PG = "?";                 // char 5
  std::string Info = "?";               // char 5, setting information of the table
  std::string SG_setting = "?";         // char 80, how the group was obtained
  // True when the operators are referred to hexagonal axes. This flag belongs
  // to the group; the module flag Hexa below is the one the label and Seitz
  // routines read, and callers copy this one into it before asking for them.
  bool Hexa = false;
  std::string SPG_lat = "?";            // char 1: P, A, B, C, I, R, F or Z
  std::string SPG_latsy = "?";          // char 2: family letter and lattice letter
  int NumLat = 0;                       // lattice translations, null one included, 1..12
  fmat<float, 3, Max_Lat_Trans> Latt_trans{};  // one translation per column, column 1 null
  std::string Bravais = "?";            // char 51, text of the centring
  std::string Centre = "?";             // char 80, centrosymmetry text
  int Centred = -1;                     // 0 centric off origin, 1 acentric, 2 centric at origin
  vec3f Centre_coord{};                 // inversion centre, 0 when at origin or absent
  int NumOps = 0;                       // operators of the reduced set
  int Multip = 0;                       // operators held in SymOp
  int Num_gen = 0;                      // generators of the reduced set
  fvec<seitz_op_type, Max_SymOps> SymOp{};
  fvec<std::string, Max_SymOps> SymopSymb = fvec<std::string, Max_SymOps>::filled("?");  // char 40 each
  site_orbits_type Wyckoff{};
  fmat<float, 3, 2> R_Asym_Unit = detail::default_asym_unit();  // (i,1) lower, (i,2) upper
};

// The eight centring texts by lattice number 1 (P) .. 8 (Z).
inline constexpr std::array<std::string_view, 8> Bravais_Texts = {
    "  P: { 000 }",
    "  A: { 000;  0  1/2 1/2 }+",
    "  B: { 000; 1/2  0  1/2 }+",
    "  C: { 000; 1/2 1/2  0  }+",
    "  I: { 000; 1/2 1/2 1/2 }+",
    "  R: { 000; 2/3 1/3 1/3; 1/3 2/3 2/3   }+",
    "  F: { 000;  0  1/2 1/2; 1/2  0  1/2; 1/2 1/2  0 }+",
    "  Z: { 000;  Unconventional Z-centering vectors  }+",
};

// Centrosymmetry texts by the value of Centred (0, 1, 2).
inline constexpr std::array<std::string_view, 3> Centre_Texts = {
    "Centric (-1 not at origin)",
    "Acentric",
    "Centric (-1 at origin)",
};

// Crystal-system names by number 1 (Triclinic) .. 7 (Cubic).
inline constexpr std::array<std::string_view, 7> Crystal_System_Texts = {
    "Triclinic", "Monoclinic", "Orthorhombic", "Tetragonal", "Rhombohedral", "Hexagonal", "Cubic",
};

// ---------------------------------------------------------------- module state

// Message of the last failure (at most 150 characters, kept without trailing
// blanks) and the flag that tells it happened.
inline std::string Err_Mess_Symm;
inline bool Err_Symm = false;

// Hexagonal numbering of the reference rotations and of the Seitz symbols:
// false selects the cubic tables, true the hexagonal ones. Set by the callers
// (for instance from the group's own Hexa field), never by this module; read
// by get_symel, get_symkov, the operator listings and the Seitz symbols.
inline bool Hexa = false;
// The same flag under the name the operator-analysis routines use.
inline bool& hexagonal_axes = Hexa;

// The current lattice, written only by latsym: lattice number (1 P .. 8 Z),
// letter, translations (column 1 null, columns beyond Nlat not significant)
// and their count. It describes the lattice most recently declared.
inline int Inlat = 0;
inline std::string Lat_type;
inline fmat<float, 3, Max_Lat_Trans> Ltr{};
inline int Nlat = 0;

// A space-group symbol text kept for the callers; no routine here uses it.
inline std::string SpaceG;

// The current lattice translations under the name the lattice tests use:
// count = Nlat, vectors = Ltr (vector k is column k).
struct lattice_translations_ref {
  int& count;
  fmat<float, 3, Max_Lat_Trans>& vectors;
};
inline lattice_translations_ref lattice_translations{Nlat, Ltr};

// Clears the error flag and the message.
inline void init_err_symm() {
  Err_Symm = false;
  Err_Mess_Symm.clear();
}

// Sets the error flag with a message cut at 150 characters.
inline void set_err_symm(std::string_view mess) {
  Err_Symm = true;
  Err_Mess_Symm = cut(mess, Len_Err_Mess_Symm);
}

// ---------------------------------------------------------------- reference rotations

// The 36 proper rotations: 1..24 of the cubic holohedry m-3m (the first 24
// operators of Pm-3m), 25..36 of the hexagonal holohedry 6/mmm (the first 12 of
// P6/mmm). Ref_Rotations(m)(i,j) is the coefficient of coordinate j in i.
extern const fvec<mat3i, 36> Ref_Rotations;
// Symmetry-element labels ("  2 ( 0, 0, z)", "-3+ ( x, x, x)") by element
// index, cubic 1..48 and hexagonal 1..24.
extern const fvec<std::string_view, 48> Elem_Labels_Cub;
extern const fvec<std::string_view, 24> Elem_Labels_Hex;
// Kovalev symbols (" h1" .. "h48") by element index.
extern const fvec<std::string_view, 48> Kovalev_Cub;
extern const fvec<std::string_view, 24> Kovalev_Hex;
// The rotations acting on a magnetic moment ("(-Mx,-My, Mz)"): 1..48 by cubic
// element index, 49..72 by hexagonal element index plus 48.
extern const fvec<std::string_view, 72> Mag_Rot_Texts;

// Element index of a signed search result: cubic m for +m (1..24), 24+m for -m;
// hexagonal m-24 for +m (25..36), 12+(m-24) for -m. 0 for a result outside.
int elem_index_cub(int isl);
int elem_index_hex(int isl);
// Entry of Mag_Rot_Texts for a search result over 1..36 (0 when not found).
int mag_rot_entry(int isl);

// Signed number of the rotation among the references istart..ifin: +m for the
// first equal reference, else -m for the first whose negative is equal, else 0
// with the module error set. Clears the error state first.
int searchop(const mat3i& sym, int istart, int ifin);
void searchop(const mat3i& sym, int istart, int ifin, int& isl);
// Label of the rotation (cubic tables when Hexa is false, hexagonal when true);
// blank, with the module error set, when the rotation is not found.
void get_symel(const mat3i& sym, std::string& symel);
// The label in 14 characters, " -> " and the Kovalev symbol (21 characters).
void get_symkov(const mat3i& sym, std::string& symkov);

// ---------------------------------------------------------------- operator texts

// Reads an operator written as "-x+1/2,y,-z" from position istart (1-based)
// into its rotation and, when tt is given, its translation. Per component:
// signed terms in x, y, z with an optional one-digit coefficient written
// directly before the letter, and constants as integers, decimals (0.25, .5)
// or fractions n/d (the denominator read as one number: 1/12 is a twelfth);
// blanks are skipped, "," or "*" ends a component, what follows the third is
// ignored. Clears the error state; an invalid character, a blank component,
// a malformed fraction or a rotation of determinant 0 sets it.
void read_xsym(std::string_view info, int istart, mat3i& sim, vec3f* tt = nullptr);
// Reads a magnetic operator "[MSYM ]u,v,w,value": rotation of coefficients
// +1/-1 in u, v, w and the real after the last comma (0 when no number).
void read_msymm(std::string_view info, mat3i& sim, float& p_mag);
// Writes an operator with an integer rotation ("-y,x-y,z+1/3"); translation
// components above 0.0002 in magnitude as fractions up to 24ths.
void get_symsymbi(const mat3i& x, const vec3f& t, std::string& symbsym);
// Writes an operator with a real matrix ("x/2+y/2,-x/2+y/2,z"); coefficients
// and translations as one-digit fractions.
void get_symsymbr(const mat3f& x, const vec3f& t, std::string& symbsym);
// Symmetry code of a neighbour: "_n" and, for a lattice translation, ".ddd"
// with digit i the rounded component i plus 5 ("_2.456"); blank for operator 1
// without translation and for n <= 0.
void write_symtrans_code(int n, const vec3f& tr, std::string& code);
// Reads a code written by write_symtrans_code; a blank code gives operator 1
// and no translation, an unreadable one operator 0 and no translation.
void read_symtrans_code(std::string_view code, int& n, vec3f& tr);
// Text of the product of two operator texts (the second applied first), the
// translation taken into [0,1) unless modlat is given false. A wrong first or
// second text leaves the module error set.
std::string sym_prod_st(std::string_view shop1, std::string_view shop2, std::optional<bool> modlat = std::nullopt);

// ---------------------------------------------------------------- lattices

// Makes the lattice letter of symb (its first character other than blanks and
// "-") the current lattice: Lat_type, Inlat, Nlat and Ltr. For Z the count of
// centring vectors numl and the vectors latc (3 x numl reals, column by
// column) are required; the count must be 0..11 and not exceed the vectors
// given. Clears the error state; an unknown letter or a wrong Z sets it.
void latsym(std::string_view symb, std::optional<int> numl = std::nullopt,
            std::optional<std::span<const float>> latc = std::nullopt);
// The conventional lattice letter implied by the l translations latc (3 x l
// reals, column by column): P, A, B, C, I, R or F.
void max_conv_lattice_type(int l, std::span<const float> latc, std::string& lattice);

// ---------------------------------------------------------------- operators

// Rot x + Tr, not reduced into the cell.
vec3f applyso(const seitz_op_type& op, const vec3f& v);
// Signed order of a rotation from its trace and determinant: 1, 2, 3, 4, 6
// proper, -1 inversion, -2 mirror, -3, -4, -6 roto-inversions; 0 for none.
int axes_rotation(const mat3i& r);
// Equal rotations and translations equal within Tol_Symm (as stored).
bool equal_symop(const seitz_op_type& op1, const seitz_op_type& op2);
// Equal rotations and translations that differ by a translation of the lattice.
bool equiv_symop(const seitz_op_type& op1, const seitz_op_type& op2, std::string_view lat);
// op equals none of list(1..n) (equal_symop); true for n <= 0.
bool is_new_op(const seitz_op_type& op, int n, std::span<const seitz_op_type> list);
// op1 applied after op2: (R1 R2, R1 t2 + t1), not reduced.
seitz_op_type product_symop(const seitz_op_type& op1, const seitz_op_type& op2);
// The same with the translation reduced into [0,1) unless modlat is given false.
seitz_op_type sym_prod(const seitz_op_type& op1, const seitz_op_type& op2, std::optional<bool> modlat = std::nullopt);
// Both groups have Multip > 0, the same Multip and the same operator texts.
bool spgr_equal(const group_symmetry_type& g1, const group_symmetry_type& g2);
// v is a translation of the lattice: whole numbers within epsg, or such a
// vector plus a centring vector of the letter (A, B, C, I, R, F in either
// case; Z, upper case only, uses the current lattice translations 2..Nlat).
bool lattice_trans(const vec3f& v, std::string_view lat);
// Multiplicity of the position x in the whole centred cell (0 for a group
// without operators).
int get_multip_pos(const vec3f& x, const group_symmetry_type& g);
// get_multip_pos divided by Multip (0 for a group without operators).
float get_occ_site(const vec3f& x, const group_symmetry_type& g);

}  // namespace crystlib::crystallographic_symmetry

#include "crystlib/otl_symmetry_analysis.h"
#include "crystlib/otl_symmetry_hms.h"
#include "crystlib/otl_symmetry_gener.h"
#include "crystlib/otl_symmetry_site.h"
#include "crystlib/otl_symmetry_build.h"
#include "crystlib/otl_symmetry_list.h"
