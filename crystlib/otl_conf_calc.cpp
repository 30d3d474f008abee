// Module configuration_calculations: the bond-valence atom list, the built-in
// parameter table, species and d0/B tables, bond-valence sums with their
// listing and summary file, and the cost functions.
#include "crystlib/otl_conf_calc.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_chem_scatt.h"
#include "crystlib/otl_geom_calc.h"
#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_string_util.h"
#include "crystlib/units.h"

namespace crystlib::configuration_calculations {

namespace ff = fortran_format;
using geom_calculations::coord_info;

namespace {

void fail(std::string_view mess) {
  // Records an error and returns: nothing is thrown, so the caller must leave by itself. A later
  // call replaces the message of an earlier one. calc_bvs clears the state on entry;
  // species_on_list and set_table_d0_b do not, so init_err_conf has to come before them if the
  // flag is to speak for that call alone.
  err_conf = true;
  err_mess_conf = rtrim(cut(mess, Len_Err_Mess_Conf));
}

// The 10-character label as a fixed-length field of a message.
std::string label10(std::string_view lab) { return pad(cut(lab, 10), 10); }

// Sign class of a charge: +1 for zero or positive, -1 otherwise (a charge that
// is not a number included).
int sign_class(float q) { return q >= 0.0f ? 1 : -1; }

// Factor t of the bond test d <= (1 + t)(R_i + R_k).
float bond_factor(float tol) {
  // The tolerance is a percentage: 25 gives 0.25. Zero, a negative value or one that is not a
  // number fails the comparison and falls back to 0.2, which equals the default of 20 set by
  // allocate_atoms_conf_list.
  const float t = tol / 100.0f;
  return t > 0.001f ? t : 0.2f;
}

// Printed integer deviations: large or undefined values are clamped so that
// the conversion is always defined (the field then shows asterisks).
int clamp_int(double x) {
  if (!(x == x)) return 0;
  return static_cast<int>(std::clamp(x, -1.0e8, 1.0e8));
}
int trunc_half(float s, float scale) { return clamp_int(std::trunc(static_cast<double>(scale * s + 0.5f))); }
int nearest(float s, float scale) { return clamp_int(std::round(static_cast<double>(scale * s))); }

// Species text of a symbol and a charge already rounded: symbol and the charge
// in two columns ("+3", "-2") joined with every blank removed.
std::string species_text(std::string_view symbol, int v) {
  // A charge of 3 gives the field " 3", whose blank becomes the plus sign; -2 fills both columns.
  // "Fe" with 3 becomes "FE+3" and "O" with -2 becomes "O-2". The value must have one digit, which
  // species_charge sees to, or it would not fit the two columns.
  std::string field = ff::write("(i2)", {v});
  if (v > 0) field[0] = '+';
  return string_utilities::pack_string(pad(cut(string_utilities::u_case(symbol), 2), 2) + field);
}

// The rounded charge of an atom, or nullopt when it has no valid species
// charge (zero, beyond one digit, or not a number).
std::optional<int> species_charge(float q) {
  // The limit is 9.5 because anything from there on would round to 10 or more. A charge of 9.4
  // gives 9, 2.5 gives 3, and 0.4 rounds to 0, which counts as no charge.
  if (!std::isfinite(q) || std::fabs(q) >= 9.5f) return std::nullopt;
  const int v = nint(q);
  if (v == 0) return std::nullopt;
  return v;
}

// The parts of the list the sums and costs index: every species number is in
// range of Radius and the tables, every neighbour entry names an atom.
bool species_ok(const bvs_atom_set_type& A, int p) {
  // The number is tested against the array sizes as well as N_Spec, since the tables are shared
  // state filled by set_table_d0_b and may have been made for another list.
  return p >= 1 && p <= A.N_Spec && p <= A.Radius.size() && p <= Table_d0.size(1) && p <= Table_d0.size(2) &&
         p <= Table_b.size(1) && p <= Table_b.size(2);
}

bool neighbours_ok(const bvs_atom_set_type& A, int i) {
  if (i > coord_info.Natoms || i > coord_info.Coord_Num.size()) return false;
  const int nc = coord_info.Coord_Num(i);
  if (nc < 0 || nc > coord_info.Max_Coor) return false;
  for (int j = 1; j <= nc; ++j) {
    const int k = coord_info.N_Cooatm(i, j);
    if (k < 1 || k > A.natoms) return false;
  }
  return true;
}

// The bond test of neighbour entry j of atom i (species already checked): the
// sign classes differ and the distance is within (1 + t) times the sum of the
// radii; a distance that is not a number passes.
bool bonded(const bvs_atom_set_type& A, float t, int i, int k, float d) {
  const atom_type& ai = A.Atom(i);
  const atom_type& ak = A.Atom(k);
  if (sign_class(ai.Charge) == sign_class(ak.Charge)) return false;
  // Radii of 0.6 and 1.4 with t = 0.2 give a limit of 2.4, so a distance of 2.1 is a bond and 2.5
  // is not. Ind(1) indexes Radius without a test here, hence the need for species_ok beforehand.
  const float lim = (1.0f + t) * (A.Radius(ai.Ind(1)) + A.Radius(ak.Ind(1)));
  return !(d > lim);
}

// Bond-valence sum of atom i for the cost functions: every bonded entry adds
// occ_k exp((d0 - d) / B); like-sign entries add q_i q_k / d to *erep when it
// is given. An atom or neighbour without a valid species forms no bond.
float cost_sum(const bvs_atom_set_type& A, float t, int i, float* erep) {
  float v = 0.0f;
  if (!neighbours_ok(A, i)) return v;
  const atom_type& ai = A.Atom(i);
  const int pi = ai.Ind(1);
  const bool pi_ok = species_ok(A, pi);
  for (int j = 1; j <= coord_info.Coord_Num(i); ++j) {
    const int k = coord_info.N_Cooatm(i, j);
    const float d = coord_info.Dist(i, j);
    const atom_type& ak = A.Atom(k);
    // Like-sign entries are dealt with before the species test, so they add to the repulsion
    // whatever their distance or species. The term is added to what *erep already holds, so the
    // caller must zero it first. Charges of 2 and 2 at distance 3 add 1.333.
    if (sign_class(ai.Charge) == sign_class(ak.Charge)) {
      if (erep) *erep += ai.Charge * ak.Charge / d;
      continue;
    }
    const int pk = ak.Ind(1);
    if (!pi_ok || !species_ok(A, pk) || !bonded(A, t, i, k, d)) continue;
    // With d0 = 1.8, B = 0.37 and d = 2.0 the exponential is 0.582; a neighbour of occupancy 0.5
    // then adds 0.291.
    v += ak.VarF(1) * std::exp((Table_d0(pi, pk) - d) / Table_b(pi, pk));
  }
  return v;
}

}  // namespace

// ---------------------------------------------------------------- error state and list

void init_err_conf() {
  err_conf = false;
  err_mess_conf.clear();
}

// Storage that is already large enough is kept, so Atom may be longer than natoms and loops must
// not run to its size alone. The first n atoms are reset, the tolerance becomes 20 percent, and
// the species counts stay at 0 until species_on_list has run.
void allocate_atoms_conf_list(int n, bvs_atom_set_type& A) {
  A.natoms = n;
  A.N_Spec = 0;
  A.N_Anions = 0;
  A.N_Cations = 0;
  A.Tol = 20.0f;
  A.totatoms = 0.0f;
  if (!A.Atom.allocated() || A.Atom.size() < n) A.Atom.allocate(std::max(n, 0));
  for (int i = 1; i <= n; ++i) atom_module::init_atom_type(A.Atom(i));
}

void deallocate_atoms_conf_list(bvs_atom_set_type& A) {
  if (A.Atom.allocated()) A.Atom.deallocate();
  A.natoms = 0;
  A.N_Spec = 0;
  A.N_Anions = 0;
  A.N_Cations = 0;
}

// ---------------------------------------------------------------- parameter table

void set_bvs_table() {
  if (!BVS_Table.allocated()) BVS_Table.allocate(Num_BVS_Rows);
  for (int r = 1; r <= Num_BVS_Rows; ++r) {
    const detail::bvs_row_data& src = detail::bvs_row_values[r - 1];
    bvs_row_type row;
    row.cation = rtrim(src.cation);
    for (int c = 1; c <= Num_BVS_Anions; ++c) {
      row.d0(c) = src.d0[c - 1];
      row.b0(c) = src.b0[c - 1];
      row.ref(c) = src.ref[c - 1];
    }
    BVS_Table(r) = std::move(row);
  }
}

void deallocate_bvs_table() {
  if (BVS_Table.allocated()) BVS_Table.deallocate();
}

const farray<std::string, 1>& bvs_ref_texts() {
  // Built at the first call and kept for the rest of the run; C++ guarantees a single
  // initialisation even with several threads. Index 0 is a valid entry: apply_parameter_texts sets
  // it for pairs whose parameters the user gives.
  static const farray<std::string, 1> texts = [] {
    farray<std::string, 1> t(fb{0, Num_BVS_Refs});
    for (int i = 0; i <= Num_BVS_Refs; ++i) t(i) = rtrim(cut(detail::bvs_ref_text_values[i], 80));
    return t;
  }();
  return texts;
}

// The result serves both as a column of the parameter table and as an index of anion_radius. The
// comparison minds the case, so the species must be in the upper-case form that species_text
// builds.
int anion_column(std::string_view species) {
  const std::string s = rtrim(species);
  for (int c = 1; c <= Num_BVS_Anions; ++c)
    if (anion_list(c) == s) return c;
  return 0;
}

// ---------------------------------------------------------------- species

void species_on_list(bvs_atom_set_type& A, std::optional<int> general_mult, std::optional<float> tolerance) {
  // The steps depend on one another: occupancies, then the distinct species, then their radii, and
  // at the end the species number in Ind(1) of each atom. An error on the way returns with the
  // later steps undone. An empty list returns without an error.
  const int n = std::min(A.natoms, A.Atom.size());
  if (n <= 0) return;
  Cation_Found.allocate(Max_Species);
  Anion_Found.allocate(Max_Species);
  Species_Found.allocate(Max_Species);
  if (tolerance) A.Tol = *tolerance;

  // Normalised occupancies: relative to the first atom when the multiplicity of
  // the general position is given (occ g / mult), else the occupancies.
  if (general_mult) {
    // With g = 8, a first atom of multiplicity 4 and occupancy 0.5 gives f1 = 0.5 * 8 / 4 = 1. An
    // atom of multiplicity 4 and occupancy 0.25 then gets 0.5. The multiplicities are checked
    // before an atom is changed, since each of them is a divisor.
    const float g = static_cast<float>(*general_mult);
    for (int i = 1; i <= n; ++i)
      if (A.Atom(i).Mult <= 0) {
        fail(" The Atom " + label10(A.Atom(i).Lab) + "has site multiplicity zero: occupancies not normalised");
        return;
      }
    const float f1 = A.Atom(1).Occ * (g / static_cast<float>(A.Atom(1).Mult));
    if (!(std::fabs(f1) > 0.0f) || !std::isfinite(f1)) {
      fail(" The first atom of the list has zero occupancy: occupancies not normalised");
      return;
    }
    for (int i = 1; i <= n; ++i) {
      atom_type& at = A.Atom(i);
      const float w = g / static_cast<float>(at.Mult);
      at.VarF(1) = at.Occ * w / f1;
      at.VarF(2) = at.Occ_Std * w / f1;
    }
  } else {
    for (int i = 1; i <= n; ++i) {
      A.Atom(i).VarF(1) = A.Atom(i).Occ;
      A.Atom(i).VarF(2) = A.Atom(i).Occ_Std;
    }
  }
  float total = 0.0f;
  // Counts the atoms in the cell: occupancies of 1 and 0.5 on sites of multiplicity 4 and 8 give
  // 8. The normalised indices divide by this total.
  for (int i = 1; i <= n; ++i) total += A.Atom(i).VarF(1) * static_cast<float>(A.Atom(i).Mult);
  A.totatoms = total;

  // Distinct species in order of discovery, at most Max_Species in all.
  int nc = 0, na = 0;
  // The scan ends once Max_Species are known, so a later atom with an unusable charge is not
  // reported here; it gets species number 0 in the last loop.
  for (int i = 1; i <= n && nc + na < Max_Species; ++i) {
    const atom_type& at = A.Atom(i);
    const auto v = species_charge(at.Charge);
    if (!v) {
      if (std::isfinite(at.Charge) && nint(at.Charge) == 0)
        fail(" The Atom " + label10(at.Lab) + "has not charge");
      else
        fail(" The Atom " + label10(at.Lab) + "has a charge outside -9 to 9");
      return;
    }
    const std::string sp = species_text(at.ChemSymb, *v);
    farray<std::string, 1>& found = *v > 0 ? Cation_Found : Anion_Found;
    int& count = *v > 0 ? nc : na;
    bool known = false;
    for (int s = 1; s <= count && !known; ++s) known = found(s) == sp;
    if (!known) found(++count) = sp;
  }

  A.N_Cations = nc;
  A.N_Anions = na;
  A.N_Spec = nc + na;
  // Copies of the exact length are sorted, so the unused slots of the found lists take no part.
  // Cations get the numbers 1 to N_Cations and anions follow, an order that the tables and
  // calc_bvs rely on: BA+2, TI+4 and O-2 become 1, 2 and 3.
  farray<std::string, 1> cations(nc), anions(na);
  for (int s = 1; s <= nc; ++s) cations(s) = Cation_Found(s);
  for (int s = 1; s <= na; ++s) anions(s) = Anion_Found(s);
  math_gen::sort_strings(cations);
  math_gen::sort_strings(anions);
  for (int s = 1; s <= nc; ++s) Species_Found(s) = cations(s);
  for (int s = 1; s <= na; ++s) Species_Found(nc + s) = anions(s);

  A.Species.allocate(A.N_Spec);
  A.Radius.allocate(A.N_Spec);
  for (int s = 1; s <= A.N_Spec; ++s) A.Species(s) = Species_Found(s);

  // Radii: cations from the element table (0.5 when it has none), anions of
  // anion_list from anion_radius, other anions from the element table too.
  for (int s = 1; s <= A.N_Spec; ++s) {
    const std::string& sp = A.Species(s);
    const int col = s > nc ? anion_column(sp) : 0;
    if (col > 0) {
      A.Radius(s) = anion_radius(col);
      continue;
    }
    // species_text has put a sign and one digit after the symbol, so both are there to read:
    // "FE+3" splits into "FE" and 3.
    const std::size_t at = sp.find_first_of("+-");
    const int q = (sp[at] == '-' ? -1 : 1) * (sp[at + 1] - '0');
    float r = 0.0f;
    scattering_chemical_tables::get_ionic_radius(sp.substr(0, at), q, r);
    A.Radius(s) = r < 0.01f ? 0.5f : r;
  }

  // Species number of every atom; an atom whose species is not on the list
  // (the list was full) has none.
  int missing = 0;
  // Charges are rounded the same way as in the first pass, so equal atoms reach the same text.
  // Ind(1) = 0 marks an atom without a species; calc_bvs refuses such a list, and the cost
  // functions form no bond with the atom. The message names the first one.
  for (int i = 1; i <= n; ++i) {
    atom_type& at = A.Atom(i);
    const auto v = species_charge(at.Charge);
    const std::string sp = v ? species_text(at.ChemSymb, *v) : std::string();
    int p = 0;
    for (int s = 1; s <= A.N_Spec && p == 0 && v; ++s)
      if (A.Species(s) == sp) p = s;
    at.Ind(1) = p;
    if (p == 0 && missing == 0) missing = i;
  }
  if (missing > 0)
    fail(" More than 50 species on the list: the Atom " + label10(A.Atom(missing).Lab) + "has no species");
}

void set_table_d0_b(const bvs_atom_set_type& A) {
  if (A.N_Spec <= 0) {
    fail(" The number of different species was zero on Table_d0");
    return;
  }
  const int ns = A.N_Spec;
  if (A.Species.size() < ns) {
    fail(" The species of the list have not been prepared");
    return;
  }
  // Pairs of two cations or of two anions keep the starting values, d0 = 0 and B = 0.37. B must
  // not be 0, as it divides in the exponent.
  Table_d0.allocate(ns, ns);
  Table_b.allocate(ns, ns);
  Table_ref.allocate(ns, ns);
  Table_d0.fill(0.0f);
  Table_b.fill(0.37f);
  Table_ref.fill(0);
  set_bvs_table();
  const int nc = std::min(A.N_Cations, ns);
  for (int c = 1; c <= nc; ++c) {
    const std::string& sc = A.Species(c);
    int row = 0;
    for (int r = 1; r <= Num_BVS_Rows && row == 0; ++r)
      if (BVS_Table(r).cation == sc) row = r;
    if (row == 0) {
      fail(" Cation not found on the internal list: " + sc);
      return;
    }
    for (int a = nc + 1; a <= std::min(nc + A.N_Anions, ns); ++a) {
      const int col = anion_column(A.Species(a));
      if (col == 0) {
        fail(" Anion not found on the internal list: " + A.Species(a));
        return;
      }
      const bvs_row_type& r = BVS_Table(row);
      // Both orders are stored, so a lookup works with either the cation or the anion as the
      // central atom.
      Table_d0(c, a) = Table_d0(a, c) = r.d0(col);
      Table_b(c, a) = Table_b(a, c) = r.b0(col);
      Table_ref(c, a) = Table_ref(a, c) = r.ref(col);
    }
  }
  deallocate_bvs_table();
}

// ---------------------------------------------------------------- sums

void bond_valence(float d0, float b0, float d, float sd, float& s, float& ss) {
  // The deviation follows from ds/dd = -s/B, with d0 and B taken as exact. For d0 = 1.8, B = 0.37,
  // d = 2.0 and sd = 0.01 the results are s = 0.582 and ss = 0.0157.
  s = std::exp((d0 - d) / b0);
  ss = s * sd / b0;
}

namespace {

const char* const Dash_Banner = "  ------------------------------------------------";
const char* const Dash_Atom = "    ------------------------------------------------------------------";

// The summary file: its records are gathered and written in one piece
// through the replacing writer, so a failed write leaves the old file whole.
class summary_file {
 public:
  explicit summary_file(std::string name) : name_(std::move(name)) {}
  void write(std::string_view fmt, ff::out_list items) {
    // Nothing reaches the disk here: a format may yield several records, and they wait until
    // finish is called. When calc_bvs returns early, an existing summary stays as it was.
    for (auto& r : ff::write_records(fmt, items)) records_.push_back(std::move(r));
  }
  // Puts the file in place; false when that fails.
  bool finish() { return units::write_file_replacing(name_, records_) == units::iostat_ok; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::vector<std::string> records_;
};

// Applies the parameter texts; false (with the error set) at the first text
// that cannot be used.
bool apply_parameter_texts(const bvs_atom_set_type& A, int n, std::span<const std::string> texts) {
  // Each text gives cation, anion, d0 and an optional B, which is 0.37 when left out. Texts are
  // applied one by one, so those before an unusable one stay in the tables. A blank text is passed
  // over.
  n = std::min(n, static_cast<int>(texts.size()));
  for (int k = 1; k <= n; ++k) {
    std::string words[5];
    int nw = 0;
    string_utilities::getword(texts[static_cast<std::size_t>(k - 1)], std::span<std::string>(words), nw, 10);
    nw = std::min(nw, 5);
    if (nw <= 0) continue;
    if (nw < 3) {
      fail("Cation-Anion d0 and B0 parameters must be provided");
      return false;
    }
    auto find = [&](const std::string& w) {
      const std::string key = rtrim(string_utilities::u_case(cut(w, 4)));
      for (int s = 1; s <= A.N_Spec; ++s)
        if (A.Species(s) == key) return s;
      return 0;
    };
    int c = find(words[0]), a = find(words[1]);
    if (c == 0 || a == 0) {
      fail("The given Cation or Anion cannot be found in the atom list");
      return false;
    }
    // Cations have the lower numbers, so the swap lets the two species come in either order. If
    // the smaller number is still above N_Cations, both are anions.
    if (c > a) std::swap(c, a);
    if (c > A.N_Cations) {
      fail("A given cation is not found in the atom list");
      return false;
    }
    float d0 = 0.0f, b = 0.37f;
    const bool d0_ok = ff::read(words[2], "*", {d0}).iostat == 0 && std::isfinite(d0);
    const bool b_ok = nw < 4 || (ff::read(words[3], "*", {b}).iostat == 0 && std::isfinite(b));
    if (!d0_ok || !b_ok || !(b > 0.0f)) {
      fail("The d0 and B0 parameters of a given pair must be numbers, B0 positive");
      return false;
    }
    // Reference 0 replaces that of the internal table, whose values no longer apply to this pair.
    // The tables are shared, so the new values also serve later calls of the cost functions.
    Table_d0(c, a) = Table_d0(a, c) = d0;
    Table_b(c, a) = Table_b(a, c) = b;
    Table_ref(c, a) = Table_ref(a, c) = 0;
  }
  return true;
}

// The checks that let the sums index the list, the tables and coord_info.
bool list_usable(const bvs_atom_set_type& A) {
  // calc_bvs indexes without further tests, so the sizes, the coordination record and the species
  // of each atom are checked here once. The sizes come first because the tests per atom read those
  // arrays.
  if (A.natoms > A.Atom.size() || A.N_Spec > A.Species.size() || A.N_Spec > A.Radius.size() ||
      A.N_Spec > Table_d0.size(1) || A.N_Spec > Table_b.size(1) || A.N_Spec > Table_ref.size(1)) {
    fail(" The bond-valence tables do not match the atom list: prepare the species first");
    return false;
  }
  if (coord_info.Failed) {
    fail(" Bond-valence sums not calculated: the distance analysis stopped before its end");
    return false;
  }
  for (int i = 1; i <= A.natoms; ++i) {
    if (!species_ok(A, A.Atom(i).Ind(1))) {
      fail(" The Atom " + label10(A.Atom(i).Lab) + "has no species on the list");
      return false;
    }
    if (!neighbours_ok(A, i)) {
      fail(" The coordination record does not describe the atom list");
      return false;
    }
  }
  return true;
}

}  // namespace

void calc_bvs(const bvs_atom_set_type& A, std::optional<int> lun, std::optional<int> n_bvparm,
              std::optional<std::span<const std::string>> bvparm, std::optional<std::string_view> filecod) {
  init_err_conf();
  if (!list_usable(A)) return;
  const float t = bond_factor(A.Tol);
  const bool list = lun.has_value();
  const int u = list ? *lun : 0;

  if (list) {
    ff::write_unit(u, "(/,a)", {Dash_Banner});
    ff::write_unit(u, "(a)", {"  {--- BOND-VALENCE AND POLYHEDRA DISTORTIONS ---}"});
    ff::write_unit(u, "(a,/)", {Dash_Banner});
    ff::write_unit(u, "(a,/,a,/)",
                   {" Bond-Valence parameters (d0,B0) for Zachariasen formula:  s= exp{(d0-d)/B0}",
                    n_bvparm ? "   (read from external conditions)" : "   (data read from internal table)"});
  }
  // The parameters are applied after the list has been accepted, because they need its species,
  // and before the pairs are printed, so that the listing shows the values in use. Both the count
  // and the texts must be given.
  if (n_bvparm && bvparm && !apply_parameter_texts(A, *n_bvparm, *bvparm)) return;

  const int nc = A.N_Cations;
  auto sp4 = [&](int s) { return ff::out_item::text(A.Species(s), 4); };
  if (list) {
    for (int c = 1; c <= nc; ++c)
      for (int a = nc + 1; a <= nc + A.N_Anions; ++a) {
        const int r = Table_ref(c, a);
        const std::string ref = r >= 0 && r <= Num_BVS_Refs ? bvs_ref_texts()(r) : bvs_ref_texts()(0);
        ff::write_unit(u, "(2(a,i3,a,a4),2(a,f5.3),a)",
                       {"   Type", c, ": ", sp4(c), " with type", a, ": ", sp4(a), " d0=", Table_d0(c, a),
                        "    B0=", Table_b(c, a), "   => Reference: " + ref});
        ff::write_unit(u, "(2(a,a,a,f5.3,a),/)",
                       {"   Cation (Eff. radius): ", sp4(c), "(", A.Radius(c), ")   ", "   Anion  (Eff. radius): ", sp4(a),
                        "(", A.Radius(a), ")"});
      }
  }

  const std::string code = filecod ? rtrim(*filecod) : std::string();
  summary_file sum(filecod ? code + "_sum.bvs" : std::string("summary.bvs"));
  sum.write("(a)", {"  Subroutine Calc_BVS (QUENTAR, version: March-2005)"});
  sum.write("(a)", {filecod ? "  Title: Summary of Bond-Valence calculations for file: " + code + ".ocf"
                            : std::string("  Title: Summary of Bond-Valence calculations ")});
  sum.write("(a)", {"   Atom      Coord  D_aver Sigm   Distort(x10-4)    Valence    BVSum(Sigma)"});

  float sum_old = 0.0f, sum_a = 0.0f, sum_b = 0.0f, sum_c = 0.0f;
  for (int i = 1; i <= A.natoms; ++i) {
    const atom_type& ai = A.Atom(i);
    const int pi = ai.Ind(1);
    const auto lab4 = ff::out_item::text(ai.Lab, 4);
    if (list)
      ff::write_unit(u, "(/,/,a,/,a,a4,a,f5.3,a,i3,a,/,a,/)",
                     {Dash_Atom, " => Bond-valence and coordination of atom: ", lab4, " occupancy: ", ai.VarF(1), "(",
                      trunc_half(ai.VarF(2), 1000.0f), ")", Dash_Atom});
    int nb = 0, pl = 0;
    float neff = 0.0f, sumd = 0.0f, v = 0.0f;
    double sumd2 = 0.0, sums2 = 0.0, sigd2 = 0.0, sigs2 = 0.0;
    for (int j = 1; j <= coord_info.Coord_Num(i); ++j) {
      const int k = coord_info.N_Cooatm(i, j);
      const float d = coord_info.Dist(i, j), sd = coord_info.S_Dist(i, j);
      if (!bonded(A, t, i, k, d)) continue;
      const atom_type& ak = A.Atom(k);
      const int pk = ak.Ind(1);
      ++nb;
      neff += ak.VarF(1);
      // Keeps the species of the last bonded neighbour. The predicted distance below uses this one
      // pair, which is why the closing notes limit it to atoms whose neighbours are of one
      // species.
      pl = pk;
      sumd += d;
      sumd2 += static_cast<double>(d) * d;
      sigd2 += static_cast<double>(sd) * sd;
      float s, ss;
      bond_valence(Table_d0(pi, pk), Table_b(pi, pk), d, sd, s, ss);
      s *= ak.VarF(1);
      ss *= ak.VarF(1);
      v += s;
      sums2 += static_cast<double>(s) * s;
      sigs2 += static_cast<double>(ss) * ss;
      if (list)
        ff::write_unit(u, "(a,a4,a,a4,a,f8.4,a,i4,a,f6.3,a,i3,a)",
                       {" (", lab4, ")-(", ff::out_item::text(ak.Lab, 4), ") :", d, "(", nearest(sd, 1.0e4f), ")  ", s,
                        "(", nearest(ss, 1000.0f), ")"});
    }
    // An atom without bonds adds nothing to the index sums and gets no summary line. cost_bvs
    // differs: there such an atom counts with its full charge as the deviation.
    if (nb == 0) {
      if (list) {
        ff::write_unit(u, "*", {" => Warning!! atom: ", ff::out_item::text(ai.Lab, 10), " is non-coordinated"});
        ff::write_unit(u, "*", {"    Increase the tolerance factor for ionic radii"});
      }
      continue;
    }
    const float fn = static_cast<float>(nb);
    const float dav = sumd / fn;
    const float sdav = static_cast<float>(std::sqrt(sigd2)) / fn;
    const float sigv = static_cast<float>(std::sqrt(sigs2));
    const float d2av = static_cast<float>(sumd2 / nb);
    // Distances of 2.0 and 2.2 give dav = 2.1 and a mean square of 4.42, so the distortion is
    // 1.0e4 * (4.42 / 4.41 - 1) = 22.7. Equal distances give 0, apart from rounding.
    const float dist = 1.0e4f * (d2av / (dav * dav) - 1.0f);
    const float sav = v / fn;
    // fabs guards the root: for equal valences rounding can leave a tiny negative difference.
    const float r2 = static_cast<float>(std::sqrt(std::fabs(sums2 / nb - static_cast<double>(sav) * sav)));
    const float q = std::fabs(ai.Charge);
    const float r1 = v - q;
    // A charge of 0 has no relative deviation; an effective coordination of 0
    // (neighbours of zero occupancy) has no single bond valence.
    const float pdev = q > 0.0f ? 100.0f * std::fabs(r1 / ai.Charge) : 0.0f;
    const float sbv = neff > 0.0f ? q / neff : 0.0f;
    // Solves the valence formula for d, with S = |charge| / neff. A charge of 2 over 6 full
    // neighbours gives S = 0.333, and with d0 = 1.8 and B = 0.37 the distance is 2.206.
    const float dpred = sbv > 0.0f ? Table_d0(pi, pl) - Table_b(pi, pl) * std::log(sbv) : 0.0f;
    const float m = ai.VarF(1) * static_cast<float>(ai.Mult);
    sum_old += r1 * r1;
    sum_a += std::fabs(r1) * m;
    sum_b += m * pdev;
    sum_c += r1 * r1 * m;
    if (!list) continue;
    ff::write_unit(u, "(/,a,i5,a,f5.2,a,a4)",
                   {" Coordination number: ", nb, "      Eff.Coor. number: ", neff, "  for atom: ", lab4});
    ff::write_unit(u, "(a,f8.4,a,i4,a,f8.3,a)",
                   {" Average distance  :", dav, "(", trunc_half(sdav, 1.0e4f), ")  Distortion:  ", dist, " xE-04"});
    ff::write_unit(u, "(a,f8.4,a,f6.3)", {" Predicted distance:", dpred, "        Single bond-valence S=", sbv});
    ff::write_unit(u, "(a,f8.3,/,a,f8.3,a,i3,a)",
                   {"                                      Valence: ", ai.Charge,
                    "                                         Sums: ", v, "(", trunc_half(sigv, 1000.0f), ")"});
    ff::write_unit(u, "(a,2f8.3,/,a)",
                   {" Deviation from the Valence Sum Rule (r1,%dev):", r1, pdev, " {r1=Sumj(sij)-Vi, %dev=100abs(r1)/Vi} "});
    ff::write_unit(u, "(a,f8.3,/,a)", {" Deviation from the Equal Valence Rule    (r2):", r2, " {r2=<sij-<sij>>rms}"});
    sum.write("(4x,a4,4x,f6.2,f8.4,a,i4,a,f14.3,2f12.3,a,i3,a)",
              {lab4, neff, dav, "(", trunc_half(sdav, 1.0e4f), ")", dist, ai.Charge, v, "(",
               trunc_half(sigv, 1000.0f), ")"});
  }

  // Global indices; an empty list or a cell of no atoms gives 0.
  const float na = static_cast<float>(A.natoms);
  const float tot = A.totatoms;
  // Deviations of 0.1 and 0.2 over two atoms give 100 * sqrt(0.05 / 2) = 15.81. gii_b takes no
  // factor of 100, as pdev is a percentage already.
  const float gii_old = na > 0.0f ? 100.0f * std::sqrt(sum_old / na) : 0.0f;
  const float gii_a = tot > 0.0f ? 100.0f * sum_a / tot : 0.0f;
  const float gii_b = tot > 0.0f ? sum_b / tot : 0.0f;
  const float gii_c = tot > 0.0f ? 100.0f * std::sqrt(sum_c / tot) : 0.0f;
  // Generic over the output, so the listing and the summary file show the same index lines.
  auto index_lines = [&](auto&& out) {
    out("(a,f7.2,a)", ff::out_list{" =>  Old Global Instability Index (  GII=SQRT{SUM{|BVS-abs(q)|^2}/Num_Atoms} ) =",
                                   gii_old, " /100"});
    out("(a,f7.2,a)", ff::out_list{" =>  Normalized   GII(a)=       SUM {|BVS-abs(q)|  *mult}       /N_Atoms_UCell =",
                                   gii_a, " /100"});
    out("(a,f7.2,a)", ff::out_list{" =>  Normalized   GII(b)=       SUM {|BVS-abs(q)|  *mult/abs(q)}/N_Atoms_UCell =",
                                   gii_b, " %"});
    out("(a,f7.2,a)", ff::out_list{" =>  Normalized   GII(c)= SQRT{ SUM {|BVS-abs(q)|^2*mult}       /N_Atoms_UCell}=",
                                   gii_c, " /100"});
  };
  if (list) {
    ff::write_unit(u, "(/,6(a,/))",
                   {" => Lines concerning predicted average distances and single",
                    "    bond-valence values, as well as the deviations from the",
                    "    Equal Valence Rule,  apply only to those central atoms",
                    "    having N coordination-atoms of the same chemical species. ",
                    "    (The term 'single bond-valence' refers to the valence value",
                    "    of a single bond for a regular polyhedron, so S=Valence/N)"});
    ff::write_unit(
        u, "(/,4(a,/))",
        {" => The Old Global Instability Index (GII) is calculated with the atoms of the asymetric unit (Num_Atoms).",
         "    The normalized GII(a,b,c) below are calculated using the sum over asymmetric unit but multiplying ",
         "    differences by the multiplicity of the site. N_Atoms_UCell is the total number of atoms in the ",
         "    conventional unit cell. In all cases the result of the different expressions is multiplied by 100.0"});
    index_lines([&](std::string_view f, ff::out_list items) { ff::write_unit(u, f, items); });
  }
  index_lines([&](std::string_view f, ff::out_list items) { sum.write(f, items); });
  // The listing is complete by now; a failed write sets the error but does not undo it.
  if (!sum.finish()) fail(" The bond-valence summary file " + sum.name() + " could not be written");
}

// ---------------------------------------------------------------- costs

void cost_bvs(const bvs_atom_set_type& A, float& gii, std::optional<std::string_view> gic) {
  // Needs the species, the tables and coord_info prepared, and sets no error: entries it cannot
  // use add no bond. The presence of gic selects GII(c) and its text is not read; without it the
  // result is GII(a). Deviations of 0.1 and 0.3 at weight 4 each, with 8 atoms in the cell, give
  // 20 for GII(a) and 22.36 for GII(c).
  const float t = bond_factor(A.Tol);
  float s1 = 0.0f, s2 = 0.0f;
  const int n = std::min(A.natoms, A.Atom.size());
  for (int i = 1; i <= n; ++i) {
    const atom_type& ai = A.Atom(i);
    const float r1 = cost_sum(A, t, i, nullptr) - std::fabs(ai.Charge);
    const float m = ai.VarF(1) * static_cast<float>(ai.Mult);
    s1 += std::fabs(r1) * m;
    s2 += r1 * r1 * m;
  }
  // A cell of no atoms has no index: 0.
  if (!(A.totatoms > 0.0f)) {
    gii = 0.0f;
    return;
  }
  gii = gic ? 100.0f * std::sqrt(s2 / A.totatoms) : 100.0f * s1 / A.totatoms;
}

void cost_bvs_coulombrep(const bvs_atom_set_type& A, float& gii, float& erep) {
  const float t = bond_factor(A.Tol);
  float s1 = 0.0f;
  // cost_sum adds to erep, so it must start from 0 here. The sum runs over the neighbours of each
  // atom, so a pair listed from both sides counts twice, and neither occupancy nor multiplicity
  // weights it.
  erep = 0.0f;
  const int n = std::min(A.natoms, A.Atom.size());
  for (int i = 1; i <= n; ++i) {
    const atom_type& ai = A.Atom(i);
    const float r1 = cost_sum(A, t, i, &erep) - std::fabs(ai.Charge);
    s1 += std::fabs(r1) * ai.VarF(1) * static_cast<float>(ai.Mult);
  }
  gii = A.totatoms > 0.0f ? 100.0f * s1 / A.totatoms : 0.0f;
}

}  // namespace crystlib::configuration_calculations
