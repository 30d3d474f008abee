// Atom section of a phase block of the first listing: the atom tables of
// nuclear, rigid-body, magnetic, crystal-plus-magnetic and modulated phases,
// the site symmetry of every atom in the symmetry file, the multiple-cell
// matrix, the layered coordinates and the chemical content of the cell.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/farray.h"
#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_chem_scatt.h"
#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/otl_symmetry_analysis.h"
#include "crystlib/otl_symmetry_list.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/fwrite_out.h"
#include "engine/fwrite_out_ph.h"
#include "engine/zv_pcr.h"

namespace engine::write_out_mod {

using namespace engine::tessival_params;
namespace ff = crystlib::fortran_format;
namespace sy = crystlib::crystallographic_symmetry;
using detail::put;

namespace {

// Kept in double: an angle is multiplied in double precision and narrowed to float once, when it
// is stored.
constexpr double deg_to_rad = 0.017453292519943295;

// Normalised occupancies of the atoms of the current phase (one per atom).
std::vector<float> occ_norm;

// The number in an atom label is exactly 1: the integer that starts at the
// label's second character when it is a digit 1..9, else at its third.
bool is_first(const std::string& lab) {
  // Position of the first digit, so one- and two-letter symbols both work: "C1" starts at 1 and
  // "Fe1" at 2. A zero cannot start the number, so "C01" is read from its third character and
  // counts as first.
  std::size_t start = std::string::npos;
  if (lab.size() >= 2 && lab[1] >= '1' && lab[1] <= '9') start = 1;
  else if (lab.size() >= 3 && lab[2] >= '1' && lab[2] <= '9') start = 2;
  if (start == std::string::npos) return false;
  std::size_t end = start;
  while (end < lab.size() && lab[end] >= '0' && lab[end] <= '9') ++end;
  // The whole run of digits is compared, not its first digit, so "C12" and "O10" give false, while
  // "Fe1a" gives true because the run ends at the letter.
  return lab.substr(start, end - start) == "1";
}

// Matches at position 0 only and is case sensitive; a string shorter than the prefix gives false.
bool starts_with(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// Guards density_model_texts, whose last branch takes any type that is not one of the first four
// prefixes to be "DISP".
bool density_model(const std::string& typ) {
  return starts_with(typ, "MULT") || starts_with(typ, "DIPO") || starts_with(typ, "QUAD") ||
         starts_with(typ, "HXAP") || starts_with(typ, "DISP");
}

// Multiplicity of atom k in the group of phase n and its normalised occupancy.
void set_multiplicity(int n, int k, int i) {
  // k is the atom's index over all phases, while i counts within phase n and indexes occ_norm. The
  // vector must already have been sized for the phase by write_phase_atoms.
  const sy::group_symmetry_type& g = Spgr(n);
  multipl(k) = sy::get_multip_pos(crystlib::vec3f{XL(k, 1), XL(k, 2), XL(k, 3)}, g);
  // Fraction of the general multiplicity that the site has. The casts come before the division,
  // which in integers would give 0 for any special position. A group without operators gives 0,
  // and the occupancy is then taken as it stands.
  const float ratio = g.Multip > 0 ? static_cast<float>(multipl(k)) / static_cast<float>(g.Multip) : 0.0f;
  // Removes the site multiplicity from the given occupancy: 0.5 on a site of multiplicity 4 in a
  // group of 8 gives 0.5 / 0.5 = 1, a full site.
  occ_norm[i - 1] = ratio > 0.0f ? XL(k, 5) / ratio : XL(k, 5);
}

// Takes an explicit list of slots because the magnetic table prints slot 12 after slot 15. With
// codes set, the same slots come from A instead of XL, so values and codes line up in the listing.
void values_line(const char* fmt, const char* label, int k, std::initializer_list<int> slots, bool codes) {
  std::vector<ff::out_item> items{ff::out_item(label)};
  for (int j : slots) items.emplace_back(codes ? A(k, j) : XL(k, j));
  ff::write_unit(lun_out, fmt, items);
}

// Both ends are included: from 13 to 18 writes six numbers, and the repeat count in fmt has to
// agree with that.
void range_line(const char* fmt, const char* label, int k, int from, int to, bool codes) {
  std::vector<ff::out_item> items{ff::out_item(label)};
  for (int j = from; j <= to; ++j) items.emplace_back(codes ? A(k, j) : XL(k, j));
  ff::write_unit(lun_out, fmt, items);
}

}  // namespace

// The numbers of the lines go through records compiled once; the texts are
// placed as the listing's statements place them.
std::string stabiliser_line(int i, std::string_view symop, std::string_view symbol) {
  // The fixed text, the two-digit number and the colon fill 18 characters; padding to 19 puts the
  // operator at column 20. It gets at most 30 characters, so the symbol starts at column 50
  // whatever the operator's length.
  thread_local const ff::plain_record head("('     Operator ',i2,': ')");
  std::string line;
  const int ints[1] = {i};
  head.form(line, ints, {});
  line.resize(19, ' ');
  line.append(symop.substr(0, std::min<std::size_t>(symop.size(), 30)));
  line.resize(49, ' ');
  line += crystlib::rtrim(symbol);
  return crystlib::rtrim(line);
}

// The label starts at column 10, followed by the position number in brackets. "Fe1" with j = 2
// gives "Fe1(  2)", which ends at column 17 and is padded to 19. Three fields of nine and four
// blanks then put the operator at column 51.
std::string orbit_line(std::string_view label, int j, const float (&x)[3], std::string_view symop) {
  thread_local const ff::plain_record number("(i3,')')"), position("(3f9.5)");
  // Scratch text reused by both records and by later calls on the same thread; its content is
  // copied into the line before the next record is formed.
  thread_local std::string field;
  std::string line(9, ' ');
  line += crystlib::rtrim(label);
  line += '(';
  const int ints[1] = {j};
  number.form(field, ints, {});
  line += field;
  line.resize(19, ' ');
  position.form(field, {}, x);
  line += field;
  line.append(4, ' ');
  line += crystlib::rtrim(symop);
  return crystlib::rtrim(line);
}

namespace {

// Site symmetry of atom k in the symmetry file.
void site_symmetry_block(int n, int k) {
  // Without an open symmetry file there is nothing to write, so the orbit is not computed either.
  if (!crystlib::units::is_connected(lun_sym)) return;
  const sy::group_symmetry_type& g = Spgr(n);
  const crystlib::vec3f x{XL(k, 1), XL(k, 2), XL(k, 3)};
  int mult = 0;
  crystlib::farray<float, 2> orb;
  crystlib::farray<int, 1> ptr, stabl;
  // Fills the positions (one column of orb per position), the operator number that goes with each
  // position, and the list of operators that leave the atom in place.
  sy::get_orbit(x, g, mult, orb, &ptr, &stabl);
  // Stabiliser operators: the leading non-zero entries of the list, at most
  // as many as the orbit has positions.
  int s = 0;
  while (s < mult && s < stabl.size() && stabl(s + 1) != 0) ++s;
  // Prints the stored multipl(k), not the local mult, so set_multiplicity must have run for this
  // atom first; both callers do so.
  put(lun_sym, "(/,a,a4,a,3f10.5,a,i3)",
      {"  -> Information on Atom: ", ATEXT(k), " at position: ", x(1), x(2), x(3), "  Multiplicity: ", multipl(k)});
  if (s >= 2) {
    put(lun_sym, "(a)", {"     List of symmetry operators and symmetry elements of the site point group:"});
    // Entry 1 is left out and the printed number is the place in the list: with s = 3, operators 2
    // and 3 appear.
    for (int i = 2; i <= s; ++i) {
      const int op = stabl(i);
      std::string symb;
      sy::symmetry_symbol_op(g.SymOp(op), symb);
      crystlib::units::write_record(lun_sym, stabiliser_line(i, g.SymopSymb(op), symb));
    }
    if (Automatic) {
      put(lun_sym, "(a,3f10.4)", {"     Codes for atom coordinates  (Automatic Constraints):", A(k, 1), A(k, 2), A(k, 3)});
      put(lun_sym, "(a,6f10.4)", {"     Codes for anisotropic betas (Automatic Constraints):", A(k, 13), A(k, 14),
                                  A(k, 15), A(k, 16), A(k, 17), A(k, 18)});
    }
  } else {
    put(lun_sym, "(a)", {"     The above atom is in a general position (no constraints in atom positions)"});
  }
  put(lun_sym, "(/,a,a,/)", {"     --> Complete orbit of the atom: ", ATEXT(k)});
  for (int j = 1; j <= mult; ++j) {
    const int op = ptr(j);
    const float y[3] = {orb(1, j), orb(2, j), orb(3, j)};
    // An operator number outside 1..Multip prints the position with a blank operator instead of
    // indexing the symbol table out of range.
    crystlib::units::write_record(
        lun_sym, orbit_line(ATEXT(k), j, y, op >= 1 && op <= g.Multip ? std::string_view(g.SymopSymb(op)) : ""));
  }
}

// Form-factor coefficients of atom k in pairs of seven, and the
// spherical-harmonics description of a "SASH" atom.
void form_factor_lines(int k, int pairs, bool sash) {
  // Block q covers slots 19+7q to 25+7q. Two pairs therefore reach slot 32 and five pairs slot 53,
  // with values and codes alternating.
  for (int q = 0; q < pairs; ++q) {
    range_line("(15x,a,7f10.5)", "Formf: ", k, 19 + 7 * q, 25 + 7 * q, false);
    range_line("(15x,a,7f10.5)", "Codes: ", k, 19 + 7 * q, 25 + 7 * q, true);
  }
  if (!sash || !starts_with(NTYP(k), "SASH")) return;
  // An index outside 1..N_SETS becomes 0 and ends the description here, before sa_ylmp is
  // accessed.
  const int sp = sp_pointers(k) >= 1 && sp_pointers(k) <= N_SETS ? sp_pointers(k) : 0;
  if (sp == 0) return;
  const ylmp_set_type& y = sa_ylmp(sp);
  put(lun_out, "(2x,a,a,a,i3)",
      {"Symmetry Adapted Spherical Harmonics: ", y.typ, "   Number of coefficients: ", y.ncoef});
  put(lun_out, "(2x,a)", {"Transformation matrix to local cartesian axes: "});
  for (int r = 1; r <= 3; ++r) put(lun_out, "(15x,3f10.4)", {y.mat(r, 1), y.mat(r, 2), y.mat(r, 3)});
  std::vector<ff::out_item> items{ff::out_item(starts_with(y.typ, "ylmp") ? "Indices of ylmp (l,m,p): "
                                                                         : "Indices of Klj (l,j): ")};
  // The cap of 12 matches the twelve index groups of the format below. Three indices are written
  // per coefficient under both headings.
  for (int c = 1; c <= std::min(y.ncoef, 12); ++c)
    for (int r = 1; r <= 3; ++r) items.emplace_back(y.lmp(r, c));
  ff::write_unit(lun_out, "(2x,a,12(3i3,1x))", items);
}

void ordinary_table(int n, int off) {
  put(lun_out, "(/,a)", {" => Initial parameters ==>"});
  put(lun_out, "(a)", {" Atom  Ntyp                  X         Y         Z         B         occ.         in  fin  Spc  Mult"});
  put(lun_out, "(a)", {"                           B11       B22       B33       B12       B13       B23"});
  for (int i = 1; i <= NATOM(n); ++i) {
    const int k = off + i;
    // Has to come first in the loop: the site symmetry block and the table line both print
    // multipl(k), and cell_content later reads the occupancy stored here.
    set_multiplicity(n, k, i);
    // Changes the atom for good. cell_content, which runs after this table, then takes the element
    // from the first two characters of the type, not from the second and third. The covalent radii
    // were already chosen with the old value.
    if (N_T(k) == 1) N_T(k) = 0;
    if (JSY == 1) site_symmetry_block(n, k);
    put(lun_out, "(1x,a4,1x,a4,12x,5f10.5,7x,4i5)",
        {ATEXT(k), NTYP(k), XL(k, 1), XL(k, 2), XL(k, 3), XL(k, 4), XL(k, 5), ISAP(k, 1), ISAP(k, 2), sp_pointers(k),
         multipl(k)});
    range_line("(15x,a,5f10.5)", "Codes: ", k, 1, 5, true);
    // The sign of N_T is ignored here, so -2 and 2 both list the betas; the crystal-plus-magnetic
    // and modulated tables compare the signed value.
    const int nt = std::abs(N_T(k));
    if (nt == 2 || nt == 5) {
      range_line("(15x,a,6f10.5)", "Betas: ", k, 13, 18, false);
      range_line("(15x,a,6f10.5)", "Codes: ", k, 13, 18, true);
    } else if (nt == 4) {
      form_factor_lines(k, 2, true);
    }
  }
}

// The limits and steps of the angular group parameters of a simulated-
// annealing search, converted to radians once per run (VL_Ch marks them).
void annealing_limits_to_radians() {
  for (int j = 1; j <= NRELL; ++j) {
    // Two numberings meet here: j counts the searched parameters and indexes steppar, while m is
    // the parameter number and indexes the names, limits and marks. Entries that do not fit these
    // arrays are skipped.
    const int m = ILI(j);
    if (m < 1 || m > VL_Ch.size() || m > NAMPAR.size() || j > steppar.size()) continue;
    // Padding to 20 characters lets the fixed-position comparisons below work on short names. The
    // first test skips the first letter, so any name with "hRGB" from its second character on
    // matches.
    const std::string name = detail::padded(NAMPAR(m), 20);
    // The mark matters because rigid_body_table calls this again for further atoms. Without it a
    // limit of 180 would become 3.1416 and then 0.0548.
    if (!(name.substr(1, 4) == "hRGB" || name.substr(0, 5) == "PhiIn") || VL_Ch(m)) continue;
    VL_Ch(m) = true;
    VLIM1(m) = static_cast<float>(VLIM1(m) * deg_to_rad);
    VLIM2(m) = static_cast<float>(VLIM2(m) * deg_to_rad);
    steppar(j) = static_cast<float>(steppar(j) * deg_to_rad);
    put(lun_out, "(15x,a)", {"WARNING! (Angular parameters changed internally to radians: "});
    put(lun_out, "(15x,a,3f10.4)", {"Limits and step for Simulated Annealing: " + crystlib::rtrim(NAMPAR(m)), VLIM1(m),
                                    VLIM2(m), steppar(j)});
  }
}

void rigid_body_table(int n, int off) {
  put(lun_out, "(/,a,/)", {" => Initial parameters ==>"});
  put(lun_out, "(a)", {" => The meaning of the following list of 15 (Pi,i=1,15) atomic parameters"});
  put(lun_out, "(a)", {"    is:=> x,y,z,Biso,occ, P6:indicator for RGB, Theta_RGB, Phi_RGB"});
  put(lun_out, "(a)", {"    (r/xc/rho),(theta/yc/phi),(phi/zc/zeta), Xo_RGB,Yo_RGB,Zo_RGB, Chi_RGB, P16:indicator   OR"});
  put(lun_out, "(a,/)", {"     dist,       Bond-Angle,  Torsion-angle, Xo_RGB,Yo_RGB,Zo_RGB, Chi_RGB, CONNECTIVITY"});
  put(lun_out, "(a)", {" atom  ntyp                  P1        P2        P3        P4        P5        P6        P7        P8     Spc   Mult "});
  put(lun_out, "(a,/)", {"                             P9       P10       P11       P12       P13       P14       P15       P16"});
  for (int i = 1; i <= NATOM(n); ++i) {
    const int k = off + i;
    set_multiplicity(n, k, i);
    // The layout follows the group indicator P6; the conversion of the
    // angles to radians follows the group's DEG and KIND (IKV, IMAGR), which
    // the reader copies to every atom of the group and the control-file
    // writer reads to convert them back.
    const int indicator = static_cast<int>(XL(k, 6));
    // For rigid-body atoms these two arrays hold the group's DEG and KIND; in the magnetic tables
    // the same arrays are printed as magnetic type and vector number.
    const int deg = IKV(k), coord_kind = IMAGR(k);
    if (indicator == 0) {
      put(lun_out, "(1x,a4,1x,a4,12x,8f10.5,2i5)",
          {ATEXT(k), NTYP(k), XL(k, 1), XL(k, 2), XL(k, 3), XL(k, 4), XL(k, 5), XL(k, 6), XL(k, 7), XL(k, 8),
           sp_pointers(k), multipl(k)});
      range_line("(15x,a,8f10.2)", "Codes: ", k, 1, 8, true);
      range_line("(15x,a,8f10.5)", " P9--> ", k, 9, 16, false);
    } else {
      put(lun_out, "(1x,a4,1x,a4,12x,6f10.5,2f10.3,2i5)",
          {ATEXT(k), NTYP(k), XL(k, 1), XL(k, 2), XL(k, 3), XL(k, 4), XL(k, 5), XL(k, 6), XL(k, 7), XL(k, 8),
           sp_pointers(k), multipl(k)});
      range_line("(15x,a,8f10.2)", "Codes: ", k, 1, 8, true);
      range_line("(15x,a,f10.5,2f10.3,3f10.5,2f10.3)", " P9--> ", k, 9, 16, false);
    }
    range_line("(15x,a,7f10.2)", "Codes: ", k, 9, 15, true);
    // The atom's lines are already written at this point, so the listing shows the angles as given
    // and the conversion affects later use only. Groups without the degree flag keep their values.
    if (deg <= 0) continue;
    // Raised as soon as one atom is converted, and not lowered here, to record that XL no longer
    // holds degrees for such groups.
    read_pcr_mod::rigid_angles_in_radians = true;
    // Converts in place and keeps no mark of its own, so a slot must pass through once only: 90
    // becomes 1.5708, and a second pass would give 0.0274.
    const auto rad = [&](int j) { XL(k, j) = static_cast<float>(XL(k, j) * deg_to_rad); };
    // P7, P8 and P15 are the group's orientation angles. They are converted just on the atom whose
    // label number is 1; on "C2" they stay as read.
    if (is_first(ATEXT(k))) {
      rad(7);
      rad(8);
      rad(15);
    }
    // P9 to P11 are the atom's internal coordinates. Kinds 0 and 3 have angles in both P10 and
    // P11. Kind 2 has one angle, P10, and P11 stays a length. For other kinds nothing is
    // converted.
    if (coord_kind == 0 || coord_kind == 3) {
      rad(10);
      rad(11);
    } else if (coord_kind == 2) {
      rad(10);
    }
    if (ICRYG == 3) annealing_limits_to_radians();
  }
}

void magnetic_table(int n, int off) {
  const int jbt = JBT(n);
  // Stays null for a phase type without headings of its own; the atoms are then listed without a
  // title. The special cases ISYM = -2 and JHELIX = 2 are tested before the general case with the
  // same sign of JBT.
  const char* h[3] = {nullptr, nullptr, nullptr};
  if (jbt == 1 && ISYM(n) == -2) {
    h[0] = " => Initial parameters (Ci-> Coefficients of basis vectors) ==>";
    h[1] = " Atom  Ntyp   R-Mag          x         y         z         B      occ.       C1        C2        C3 ";
    h[2] = "                            C4        C5        C6        C7        C8       C9     MagPhase";
  } else if (jbt == 1) {
    h[0] = " => Initial parameters ==>";
    h[1] = " Atom  Ntyp   R-Mag          x         y         z         B      occ.      Mxr       Myr       Mzr";
    h[2] = "                           Mxi       Myi       Mzi       b11       b22      b33    Magnetic Phase";
  } else if (jbt == -1 && JHELIX(n) == 2) {
    h[0] = " => Initial parameters ==>";
    h[1] = " Atom  Ntyp   R-Mag          x         y         z         B      occ.       Mr        Mi        Chi";
    h[2] = "                          Phi       Theta    unused       b11       b22      b33    Mag-Phase";
  } else if (jbt == -1) {
    h[0] = " => Initial parameters ==>";
    h[1] = " Atom  Ntyp   R-Mag          x         y         z         B      occ.      Momr     Phir     Thetr";
    h[2] = "                           Moi       Phi       Thi       b11       b22      b33    Magnetic Phase";
  } else if (std::abs(jbt) == 5) {
    h[0] = " => Initial parameters ==>";
    h[1] = " Atom  Ntyp   R-Mag          x         y         z         B      occ.       Mom     Theta     Phase  ";
    h[2] = "                          THETA       PHI       P11       P13       P14       P15       P12";
  }
  if (h[0]) put(lun_out, "(/,a,/,a,/,a)", {h[0], h[1], h[2]});
  // All three labels are seven characters wide, like "Codes: ", so the numbers stay in the same
  // columns.
  const char* second = std::abs(jbt) == 5                      ? "P9-15->"
                       : (ISYM(n) == -2 || JHELIX(n) == 2) ? "       "
                                                             : " Imm-> ";
  for (int i = 1; i <= NATOM(n); ++i) {
    const int k = off + i;
    put(lun_out, "(1x,a4,1x,a4,3x,i4,2x,i2,1x,8f10.5)",
        {ATEXT(k), NTYP(k), IMAGR(k), IKV(k), XL(k, 1), XL(k, 2), XL(k, 3), XL(k, 4), XL(k, 5), XL(k, 6), XL(k, 7),
         XL(k, 8)});
    range_line("(15x,a,8f10.2)", "Codes: ", k, 1, 8, true);
    // Slot 12 is printed last, under the phase heading (P12 when |JBT| is 5), which is why the
    // slots are not in numerical order.
    values_line("(15x,a,7f10.5)", second, k, {9, 10, 11, 13, 14, 15, 12}, false);
    values_line("(15x,a,7f10.5)", "Codes: ", k, {9, 10, 11, 13, 14, 15, 12}, true);
    // The vector of a magnetic atom is marked used (vector 0 counts as 1).
    if (IMAGR(k) != 0 && IKV(k) >= 0 && IKV(k) <= N_EQ) MAG_MOD(n, IKV(k) == 0 ? 1 : IKV(k), 2) = 1;
  }
}

void density_model_texts(int k) {
  const std::string& t = NTYP(k);
  const int sp = sp_pointers(k) >= 1 && sp_pointers(k) <= N_SETS ? sp_pointers(k) : 0;
  // An atom without a valid set number gets no description, which also keeps den_nlm from being
  // indexed with 0.
  if (sp == 0) return;
  const den_nlm_type& d = den_nlm(sp);
  std::vector<const char*> lines;
  const char* radial = " Radial Model (n):";
  if (starts_with(t, "MULT")) {
    lines = {" Scattering density approximated by multipolar development ", " List of 32 coefficients read:",
             "     A(00+), Zed(s1), B(00+), Zed(s2), A(11+), A(11-), A(10+)",
             "     Zed(1),  A(22+), A(22-),  A(21+), A(21-), A(20+), Zed(2)",
             "     A(33+),  A(33-), A(32+),  A(32-), A(31+), A(31-), A(30-)",
             "     Zed(3),  A(44+), A(44-),  A(43+), A(43-), A(42+), A(42-)", "     A(41+),  A(41-), A(40+),  Zed(4)"};
  } else if (starts_with(t, "DIPO")) {
    lines = {" Scattering density from a p-orbital (l=1) ", " List of 6+1 coefficients read:",
             "     Occ, A(11+), A(11-), Phi(11-), A(10+), Phi(10+), Zeff"};
  } else if (starts_with(t, "QUAD")) {
    lines = {" Scattering density from a d-orbital (l=2) ", " List of 10+1 coefficients read:",
             "          Occ, A(22+),   A(22-), Phi(22-), A(21+), Phi(21+), A(21-)",
             "     Phi(21-), A(20+), Phi(20+), Zeff"};
  } else if (starts_with(t, "HXAP")) {
    lines = {" Scattering density from a f-orbital (l=3) ", " List of 14+1 coefficients read:",
             "     Occ,      A(33+),   A(33-), Phi(33-),   A(32+), Phi(32+),   A(32-)",
             "     Phi(32-), A(31+), Phi(31+),   A(31-), Phi(31-),   A(30+), Phi(30+)", "     Zeff"};
  } else {
    lines = {" Scattering density from a hybrid sp-orbital ", " List of 8+1 coefficients read:",
             "          Occ,  A(11+),   A(11-), Phi(11-),   A(10+), Phi(10+),   A(00+)",
             "     Phi(00+), Zeff(p),  Zeff(s)"};
  }
  for (const char* l : lines) put(lun_out, "(2x,a)", {l});
  // The number of exponents depends on the model: six for the multipoles, two for the hybrid sp
  // density and one for the p, d and f orbitals.
  if (starts_with(t, "MULT"))
    put(lun_out, "(2x,a,6i3)", {" Exponents of Slater Functions (ns1,ns2,n1,n2,n3,n4):", d.nl(1), d.nl(2), d.nl(3),
                                d.nl(4), d.nl(5), d.nl(6)});
  else if (starts_with(t, "DISP"))
    put(lun_out, "(2x,a,2i3)", {" Radial Model (np, ns):", d.nl(1), d.nl(2)});
  else
    put(lun_out, "(2x,a,i3)", {radial, d.nl(1)});
  put(lun_out, "(2x,a)", {" Rotation to local cartesian axes: "});
  put(lun_out, "(15x,a,f8.4,a,3f8.4)", {" -> Angle: ", d.phi, "    -> Axis: ", d.u(1), d.u(2), d.u(3)});
}

void crystal_magnetic_table(int n, int off) {
  put(lun_out, "(/,a)", {" => Initial parameters ==>"});
  put(lun_out, "(a)", {" Atom  Ntyp  Imag  Ikv      x         y         z         B         occ.     Icod  Spc  Mult"});
  for (int i = 1; i <= NATOM(n); ++i) {
    const int k = off + i;
    set_multiplicity(n, k, i);
    if (JSY == 1) site_symmetry_block(n, k);
    put(lun_out, "(1x,a4,1x,a4,3x,i4,2x,i2,1x,5f10.5,i8,2i5)",
        {ATEXT(k), NTYP(k), IMAGR(k), IKV(k), XL(k, 1), XL(k, 2), XL(k, 3), XL(k, 4), XL(k, 5), N_T(k),
         sp_pointers(k), multipl(k)});
    range_line("(15x,a,5f10.2)", "Codes: ", k, 1, 5, true);
    // The tests below overlap on purpose of the code values: 3 lists magnetic parameters and
    // betas, 5 lists betas and form factors, and 0 stops after the first five parameters.
    const int nt = N_T(k);
    if (nt == 1 || nt == 3) {
      range_line("(14x,a,7f10.5)", "Mag Par ", k, 6, 12, false);
      range_line("(15x,a,7f10.2)", "Codes: ", k, 6, 12, true);
    }
    if (nt == 2 || nt == 3 || nt == 5) {
      range_line("(15x,a,6f10.5)", "Betas: ", k, 13, 18, false);
      range_line("(15x,a,6f10.2)", "Codes: ", k, 13, 18, true);
    }
    if (nt == 4 || nt == 5) {
      // "MULT" needs five blocks, slots 19 to 53; other types use two, slots 19 to 32.
      form_factor_lines(k, starts_with(NTYP(k), "MULT") ? 5 : 2, true);
      if (density_model(NTYP(k))) density_model_texts(k);
    }
  }
}

void modulated_table(int n, int off) {
  put(lun_out, "(/,a)", {" => Initial parameters ==>"});
  put(lun_out, "(a)", {" Atom  Ntyp  Imag  Ikv      x         y         z         B         occ.     Icod   Mult "});
  for (int i = 1; i <= NATOM(n); ++i) {
    const int k = off + i;
    set_multiplicity(n, k, i);
    // Limits the waves listed to 0..6, so the last slot read is 19 + 35 + 6 = 60. The table line
    // still prints nk as given.
    const int nw = std::min(std::max(nk(k), 0), 6);
    put(lun_out, "(1x,a4,1x,a4,3x,i4,2x,i2,1x,5f10.5,2i4,i5)",
        {ATEXT(k), NTYP(k), IMAGR(k), IKV(k), XL(k, 1), XL(k, 2), XL(k, 3), XL(k, 4), XL(k, 5), N_T(k), nk(k),
         multipl(k)});
    range_line("(15x,a,5f10.2)", "Codes: ", k, 1, 5, true);
    // Unlike in the crystal-plus-magnetic table the cases exclude each other: 4 lists form
    // factors, 2 lists betas, and any other non-zero code lists the magnetic parameters.
    const int nt = N_T(k);
    if (nt == 4) {
      form_factor_lines(k, 2, false);
    } else if (nt == 2) {
      range_line("(15x,a,6f10.5)", "Betas: ", k, 13, 18, false);
      range_line("(15x,a,6f10.2)", "Codes: ", k, 13, 18, true);
    } else if (nt != 0) {
      range_line("(14x,a,7f10.5)", "Mag Par ", k, 6, 12, false);
      range_line("(15x,a,7f10.2)", "Codes: ", k, 6, 12, true);
    }
    for (int w = 1; w <= nw; ++w) {
      // Seven slots per wave: the first uses 19 to 25, the second 26 to 32. The two integers added
      // after them fill the 2i4 at the end of the format.
      const int j0 = 19 + 7 * (w - 1);
      std::vector<ff::out_item> items{ff::out_item("depla: ")};
      for (int j = j0; j <= j0 + 6; ++j) items.emplace_back(XL(k, j));
      items.emplace_back(IDEPR(k, w));
      items.emplace_back(IDKV(k, w));
      ff::write_unit(lun_out, "(15x,a,7f10.5,2i4)", items);
      range_line("(15x,a,7f10.2)", "Codes: ", k, j0, j0 + 6, true);
    }
  }
}

// Multiple cell, occupancy check, layered coordinates and chemical content.
void cell_content(int n, int off) {
  if (std::abs(JDIST(n)) == 2) {
    put(lun_out, "(a)", {" => Transformation Matrix for Multiple Cell coordinate calculations: "});
    // The sign of JDIST selects the convention that is printed; the matrix and the shift are
    // written the same way for both.
    put(lun_out, "(a)", {JDIST(n) == 2 ? "    International Tables convention :   (a',b',c') = (a, b, c) . M "
                                       : "    Transpose of International Tables convention :   (a',b',c')t = M . (a, b, c)t  "});
    for (int i = 1; i <= 3; ++i)
      put(lun_out, "(3f6.1,f8.5)", {Rot_cell(n, i, 1), Rot_cell(n, i, 2), Rot_cell(n, i, 3), T_cell(n, i)});
  }
  const int jbt = std::abs(JBT(n));
  // The other phase types end here, after the matrix. For the three that go on, the atom table has
  // filled occ_norm and multipl, on which everything below depends.
  if (!(jbt == 0 || jbt == 4 || jbt == 10)) return;
  const int nat = NATOM(n);
  put(lun_out, "(/,a)", {" => IT IS ASSUMED THAT THE FIRST GIVEN SITE IS FULLY OCCUPIED"});
  put(lun_out, "(a)", {"    (If this is not the case, change the order of atoms to obtain correct values for the content of the unit cell)"});
  // A phase without atoms has nothing to normalise: the headings alone, and
  // ATZ is left as given.
  if (nat == 0) return;
  float s = 0.0f;
  for (int i = 1; i <= nat; ++i) s += occ_norm[i - 1];
  const float mean = s / static_cast<float>(nat);
  float f = occ_norm[0];
  // Stored before a zero is replaced by 1 below, so an empty first site is recorded as 0.
  first_site_occ(n) = f;
  // The limit is one float epsilon below 1. A mean that falls short of 1 by rounding alone is not
  // reported as partial occupancy, and a value between the limit and 1 gets neither message.
  if (mean < 0.9999998807907104f) put(lun_out, "(a)", {"    The phase contains sites partially occupied"});
  else if (mean >= 1.0f)
    put(lun_out, "(a,f8.4)", {"    The given occupation factors have been obtained mutiplying m/M by ", f});
  if (f == 0.0f) f = 1.0f;  // an empty first site would make every content infinite
  // LAYERT names the axis whose coordinate is given as a length; dividing by the cell parameter
  // makes it a fraction: 2.5 with a parameter of 10 gives 0.25. In rigid-body phases the group
  // origin in slots 12 to 14 is scaled instead, on atoms numbered 1. The tables above were written
  // with the undivided values.
  if (LAYERT(n) >= 1 && LAYERT(n) <= 3) {
    const float l = cellp(n).cell(LAYERT(n));
    if (l > 0.0f) {
      for (int i = 1; i <= nat; ++i) {
        const int k = off + i;
        if (jbt != 4) XL(k, LAYERT(n)) *= 1.0f / l;
        else if (is_first(ATEXT(k))) XL(k, 11 + LAYERT(n)) /= l;
      }
    }
  }
  long double w = 0.0L;
  for (int i = 1; i <= nat; ++i) {
    const int k = off + i;
    std::string t = NTYP(k);
    t.resize(4, ' ');
    // With N_T = 1 the type has a leading letter before the element, so "MFE3" gives "FE".
    // Otherwise "Fe+3" gives "FE", and "O-2" gives "O " once the non-letter is blanked below.
    std::string sym = N_T(k) == 1 ? t.substr(1, 2) : t.substr(0, 2);
    for (char& c : sym) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!(sym[1] >= 'A' && sym[1] <= 'Z')) sym[1] = ' ';
    // Rescales to a full first site: normalised values 0.5 and 0.25 become 1 and 0.5. f was copied
    // beforehand, so changing the first entry does not disturb the later ones.
    occ_norm[i - 1] /= f;
    float m = 0.0f;
    crystlib::scattering_chemical_tables::get_atomic_mass(sym, m);
    w += static_cast<long double>(occ_norm[i - 1]) * multipl(k) * m;
    put(lun_out, "(5a,f10.4)", {"      -> Atom: ", ff::out_item::text(NTYP(k), 4), ",  Chemical element: ", sym,
                                "  Atomic Mass: ", m});
  }
  // w is the cell mass with the first site full, and f squared brings in its given occupancy. One
  // site of multiplicity 4 and mass 10 with f = 0.5 gives w = 40 and 40 * 0.25 = 10.
  const float atz = static_cast<float>(w * f * f);
  // A given value below 2, such as 0 or 1, counts as not supplied and is replaced by the
  // calculated one; from 2 upwards the given value is kept and the calculated one is just printed.
  if (ATZ(n) >= 2.0f) {
    put(lun_out, "(2(a,f14.2))", {" => The given value of ATZ is", ATZ(n), " the program has calculated: ", atz});
    put(lun_out, "(a)", {"    The value of ATZ given in the input PCR file will be used for quantitative analysis"});
  } else {
    ATZ(n) = atz;
    put(lun_out, "(a,f10.2)", {" => The suggested value of ATZ is", atz});
    put(lun_out, "(a)", {"    This value will be used for quantitative analysis and ouput to the PCR/NEW file"});
  }
  put(lun_out, "(a)", {" => The chemical content of the unit cell is: "});
  std::vector<ff::out_item> items;
  for (int i = 1; i <= nat; ++i) {
    const int k = off + i;
    items.emplace_back(occ_norm[i - 1] * static_cast<float>(multipl(k)));
    items.emplace_back(" ");
    items.emplace_back(ff::out_item::text(NTYP(k), 4));
    items.emplace_back(i < nat ? " + " : "   ");
  }
  ff::write_unit(lun_out, "(20(5x,10(f8.4,a,a,a),/))", items);
  put(lun_out, "(a)", {" => The normalized site occupation numbers in % are: "});
  items.clear();
  for (int i = 1; i <= nat; ++i) {
    const int k = off + i;
    // The first site shows 100 unless its occupancy was zero, in which case it shows 0 and the
    // others are not rescaled.
    items.emplace_back(100.0f * occ_norm[i - 1]);
    items.emplace_back(" ");
    items.emplace_back(ATEXT(k));
    items.emplace_back(i < nat ? " : " : "   ");
  }
  ff::write_unit(lun_out, "(20(10(5x,f8.4,a,a,a),/))", items);
}

}  // namespace

void write_phase_atoms(int n) {
  const int jbt = JBT(n), a = std::abs(jbt);
  if (a == 3 || (a == 2 && NATOM(n) < 1)) return;
  // Atoms of all phases share one numbering; atom i of this phase is off + i.
  const int off = detail::atom_offset(n);
  if (jbt == 0 || a == 4 || (a == 10 && (JDIST(n) == 3 || JDIST(n) == 4))) {
    for (int i = 1; i <= NATOM(n); ++i) {
      const int k = off + i;
      const int nt = N_T(k);
      // For codes 1, 4 and 5 the type may be a form-factor name such as "SASH" or "MULT", so the
      // radius is looked up by the atom label. This must precede ordinary_table, which resets code
      // 1 to 0.
      crystlib::scattering_chemical_tables::get_covalent_radius(nt == 1 || nt == 4 || nt == 5 ? ATEXT(k) : NTYP(k),
                                                              CoVR(k));
    }
  }
  // Clears what the previous phase left. The length is at least 1 even for a phase without atoms.
  occ_norm.assign(static_cast<std::size_t>(std::max(NATOM(n), 1)), 0.0f);
  // The changed tolerance covers the tables and the cell content. No return lies between here and
  // the reset at the end, and the early returns of cell_content come back to this function.
  crystlib::math_gen::set_epsg(0.001f);
  if (jbt == 0 || a == 2) ordinary_table(n, off);
  else if (a == 4) rigid_body_table(n, off);
  else if (a == 10) crystal_magnetic_table(n, off);
  else if (a == 15) modulated_table(n, off);
  else magnetic_table(n, off);
  // Must follow the table: it uses the multiplicities and occupancies set there, then rescales
  // occ_norm and may overwrite layered coordinates in XL.
  cell_content(n, off);
  crystlib::math_gen::set_epsg_default();
}

}  // namespace engine::write_out_mod
