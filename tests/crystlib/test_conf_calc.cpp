// Tests of module configuration_calculations: the bond-valence atom list, the
// built-in parameter table against the figures of the system's table, species
// and d0/B tables, bond-valence sums (hand-computed values and a summary file
// computed independently by scripts/gen_bvs_reference.py into
// tests/data/bvs_reference_fezrcu.txt) and the cost functions.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_conf_calc.h"
#include "crystlib/otl_geom_calc.h"
#include "crystlib/units.h"

using namespace crystlib;
namespace cc = crystlib::configuration_calculations;
namespace gc = crystlib::geom_calculations;

namespace {

// ---------------------------------------------------------------- helpers

// Runs a test inside a fresh temporary directory (the summary file is written
// in the current directory).
class in_temp_dir {
 public:
  in_temp_dir() : old_(std::filesystem::current_path()) {
    dir_ = std::filesystem::temp_directory_path() /
           ("conf_calc_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  ~in_temp_dir() {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  static std::vector<std::string> read(const std::string& name) {
    std::ifstream f(name);
    std::vector<std::string> v;
    for (std::string l; std::getline(f, l);) v.push_back(l);
    return v;
  }
  std::vector<std::string> files() const {
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) v.push_back(e.path().filename().string());
    return v;
  }

 private:
  static inline int counter_ = 0;
  std::filesystem::path old_, dir_;
};

// A listing on a unit, read back line by line.
class listing {
 public:
  explicit listing(std::string name = "listing.txt") : name_(std::move(name)) {
    unit_ = units::free_unit();
    units::open_unit(unit_, name_, "replace");
  }
  ~listing() { units::close_unit(unit_); }
  int unit() const { return unit_; }
  std::vector<std::string> lines() {
    units::flush_unit(unit_);
    return in_temp_dir::read(name_);
  }

 private:
  std::string name_;
  int unit_ = 0;
};

struct atom_in {
  std::string lab, sym;
  float q = 0;
  int mult = 1;
  float occ = 1, socc = 0;
};

cc::bvs_atom_set_type make_list(const std::vector<atom_in>& at) {
  cc::bvs_atom_set_type A;
  cc::allocate_atoms_conf_list(static_cast<int>(at.size()), A);
  for (int i = 1; i <= A.natoms; ++i) {
    const atom_in& a = at[static_cast<std::size_t>(i - 1)];
    A.Atom(i).Lab = a.lab;
    A.Atom(i).ChemSymb = a.sym;
    A.Atom(i).Charge = a.q;
    A.Atom(i).Mult = a.mult;
    A.Atom(i).Occ = a.occ;
    A.Atom(i).Occ_Std = a.socc;
  }
  return A;
}

struct nb_in {
  int i, k;
  float d, sd;
};

// coord_info holding the given neighbour entries, in order.
void set_coord(int natoms, const std::vector<nb_in>& nbs) {
  int cap = 0;
  gc::allocate_coordination_type(natoms, 1, 3.0f, cap);
  for (const nb_in& e : nbs) {
    const int n = ++gc::coord_info.Coord_Num(e.i);
    gc::coord_info.N_Cooatm(e.i, n) = e.k;
    gc::coord_info.Dist(e.i, n) = e.d;
    gc::coord_info.S_Dist(e.i, n) = e.sd;
  }
}

// A list prepared with the built-in parameters.
cc::bvs_atom_set_type prepared(const std::vector<atom_in>& at, std::optional<float> tol = std::nullopt) {
  cc::init_err_conf();
  cc::bvs_atom_set_type A = make_list(at);
  cc::species_on_list(A, std::nullopt, tol);
  EXPECT_FALSE(cc::err_conf) << cc::err_mess_conf;
  cc::set_table_d0_b(A);
  EXPECT_FALSE(cc::err_conf) << cc::err_mess_conf;
  return A;
}

std::vector<std::string> with_prefix(const std::vector<std::string>& lines, const std::string& p) {
  std::vector<std::string> v;
  for (const auto& l : lines)
    if (l.rfind(p, 0) == 0) v.push_back(l);
  return v;
}

int row_of(const std::string& key) {
  for (int r = 1; r <= cc::Num_BVS_Rows; ++r)
    if (cc::BVS_Table(r).cation == key) return r;
  return 0;
}

// ---------------------------------------------------------------- atom list and error state

TEST(ConfList, AllocateAndRelease) {
  cc::bvs_atom_set_type A;
  cc::allocate_atoms_conf_list(3, A);
  EXPECT_EQ(A.natoms, 3);
  EXPECT_EQ(A.Atom.size(), 3);
  EXPECT_EQ(A.Tol, 20.0f);
  A.Atom(2).Lab = "X";
  A.Atom(3).Charge = 2;
  A.Tol = 5;
  A.totatoms = 7;
  A.N_Spec = A.N_Cations = 1;
  // A second allocation keeps the array and resets its atoms and counts.
  const auto* data = A.Atom.data();
  cc::allocate_atoms_conf_list(2, A);
  EXPECT_EQ(A.Atom.data(), data);
  EXPECT_EQ(A.Atom(2).Lab, "");
  EXPECT_EQ(A.Atom(3).Charge, 2.0f);  // beyond n: untouched
  EXPECT_EQ(A.Tol, 20.0f);
  EXPECT_EQ(A.totatoms, 0.0f);
  EXPECT_EQ(A.N_Spec + A.N_Cations, 0);
  // More atoms than the array holds: made anew, every atom reset.
  cc::allocate_atoms_conf_list(5, A);
  EXPECT_EQ(A.Atom.size(), 5);
  EXPECT_EQ(A.Atom(3).Charge, 0.0f);
  EXPECT_EQ(A.Atom(5).Mult, 1);

  A.Tol = 7;
  A.totatoms = 3;
  A.Species.allocate(1);
  A.N_Spec = A.N_Anions = 1;
  cc::deallocate_atoms_conf_list(A);
  EXPECT_FALSE(A.Atom.allocated());
  EXPECT_EQ(A.natoms + A.N_Spec + A.N_Anions + A.N_Cations, 0);
  EXPECT_EQ(A.Tol, 7.0f);
  EXPECT_EQ(A.totatoms, 3.0f);
  EXPECT_TRUE(A.Species.allocated());
  cc::deallocate_atoms_conf_list(A);  // nothing allocated: only the counts
  EXPECT_EQ(A.natoms, 0);

  cc::bvs_atom_set_type B;
  cc::allocate_atoms_conf_list(-2, B);
  EXPECT_EQ(B.natoms, -2);
  EXPECT_TRUE(B.Atom.allocated());
  EXPECT_EQ(B.Atom.size(), 0);

  cc::err_conf = true;
  cc::err_mess_conf = "x";
  cc::init_err_conf();
  EXPECT_FALSE(cc::err_conf);
  EXPECT_EQ(cc::err_mess_conf, "");  // 150 blanks, kept without trailing blanks
}

// ---------------------------------------------------------------- parameter table

const char* const Table_Keys =
    "AC+3 AG+1 AG+2 AG+3 AG+9 AL+3 AM+3 AM+4 AM+5 AM+6 AS+2 AS+3 AS+5 AU+1 AU+3 AU+5 AU+9 B+3 BA+2 BE+2 BI+2 BI+3 "
    "BI+5 BI+9 BK+3 BK+4 BR+3 BR+5 BR+7 C+2 C+4 C+9 CA+2 CD+2 CE+3 CE+4 CE+9 CF+3 CF+4 CL+3 CL+5 CL+7 CM+3 CM+4 CO+1 "
    "CO+2 CO+3 CO+4 CO+9 CR+2 CR+3 CR+4 CR+5 CR+6 CR+9 CS+1 CU+1 CU+2 CU+3 DY+2 DY+3 DY+9 ER+2 ER+3 ER+9 ES+3 EU+2 "
    "EU+3 EU+9 FE+2 FE+3 FE+4 FE+6 FE+9 GA+1 GA+3 GA+9 GD+2 GD+3 GD+9 GE+4 GE+9 H+1 HF+3 HF+4 HF+9 HG+1 HG+2 HG+9 "
    "HO+3 HO+9 I+1 I+3 I+5 I+7 IN+1 IN+3 IN+9 IR+4 IR+5 IR+9 K+1 KR+2 LA+3 LI+1 LU+3 MG+2 MN+2 MN+3 MN+4 MN+6 MN+7 "
    "MN+9 MO+3 MO+4 MO+5 MO+6 MO+9 N+3 N+5 NA+1 NB+3 NB+4 NB+5 NB+9 ND+2 ND+3 NH+1 NI+2 NI+3 NI+4 NI+9 NP+3 NP+4 "
    "NP+5 NP+6 NP+7 O+2 OS+4 OS+5 OS+6 OS+8 P+3 P+4 P+5 P+9 PA+4 PA+5 PB+2 PB+4 PB+9 PD+2 PD+4 PD+9 PM+3 PO+4 PR+3 "
    "PT+2 PT+3 PT+4 PT+9 PU+3 PU+4 PU+5 PU+6 PU+7 RB+1 RE+1 RE+3 RE+4 RE+5 RE+6 RE+7 RE+9 RH+3 RH+4 RH+5 RH+9 RU+2 "
    "RU+3 RU+4 RU+5 RU+6 RU+7 RU+9 S+2 S+4 S+6 S+9 SB+3 SB+5 SB+9 SC+3 SE+2 SE+4 SE+6 SE+9 SI+4 SM+3 SN+2 SN+3 SN+4 "
    "SN+9 SR+2 TA+4 TA+5 TA+9 TB+3 TC+4 TC+7 TE+4 TE+6 TE+9 TH+4 TI+2 TI+3 TI+4 TI+9 TL+1 TL+3 TL+9 TM+3 U+2 U+3 "
    "U+4 U+5 U+6 U+9 V+1 V+2 V+3 V+4 V+5 V+9 W+5 W+6 W+9 XE+2 XE+4 XE+6 XE+8 Y+3 YB+3 ZN+2 ZR+2 ZR+4";

struct entry {
  const char* anion;
  float d0, b;
  int ref;
};

// The rows that the system's table shows in full.
const std::map<std::string, std::vector<entry>>& listed_rows() {
  static const std::map<std::string, std::vector<entry>> rows = {
      {"AC+3", {{"O-2", 2.24f, 0.37f, 2}, {"F-1", 2.13f, 0.37f, 2}, {"CL-1", 2.63f, 0.37f, 2}, {"BR-1", 2.75f, 0.40f, 16}}},
      {"CU+2", {{"O-2", 1.679f, 0.37f, 1}, {"F-1", 1.594f, 0.37f, 1}, {"CL-1", 2.00f, 0.37f, 2}, {"BR-1", 1.99f, 0.37f, 2},
                {"I-1", 2.16f, 0.37f, 2}, {"S-2", 2.054f, 0.37f, 1}, {"SE-2", 2.02f, 0.37f, 2}, {"TE-2", 2.27f, 0.37f, 2},
                {"N-3", 1.751f, 0.37f, 10}, {"P-3", 1.97f, 0.37f, 2}, {"AS-3", 2.08f, 0.37f, 2}, {"H-1", 1.21f, 0.37f, 2}}},
      {"FE+3", {{"O-2", 1.759f, 0.37f, 1}, {"F-1", 1.679f, 0.37f, 1}, {"CL-1", 2.09f, 0.37f, 2}, {"S-2", 2.149f, 0.37f, 1},
                {"N-3", 1.815f, 0.37f, 10}}},
      {"H+1", {{"O-2", 0.569f, 0.94f, 5}}},
      {"MN+9", {{"O-2", 1.754f, 0.37f, 7}, {"BR-1", 2.26f, 0.37f, 2}, {"I-1", 2.49f, 0.37f, 2}, {"S-2", 2.20f, 0.37f, 2},
                {"TE-2", 2.55f, 0.37f, 2}, {"N-3", 1.87f, 0.37f, 2}, {"P-3", 2.24f, 0.37f, 2}, {"AS-3", 2.36f, 0.37f, 2},
                {"H-1", 1.55f, 0.37f, 2}, {"SE-1", 2.32f, 0.37f, 2}}},
      {"NH+1", {{"O-2", 2.226f, 0.37f, 19}, {"F-1", 2.129f, 0.37f, 19}, {"CL-1", 2.619f, 0.37f, 19}}},
      {"U+2", {{"O-1", 2.08f, 0.37f, 5}}},
      {"U+6", {{"O-2", 2.051f, 0.519f, 18}, {"F-1", 1.98f, 0.40f, 16}, {"CL-1", 2.42f, 0.40f, 16}, {"N-3", 1.93f, 0.35f, 5}}},
      {"ZR+4", {{"O-2", 1.928f, 0.37f, 1}, {"F-1", 1.846f, 0.37f, 1}, {"CL-1", 2.33f, 0.37f, 2}, {"BR-1", 2.48f, 0.37f, 2},
                {"I-1", 2.69f, 0.37f, 2}, {"S-2", 2.41f, 0.37f, 2}, {"SE-2", 2.53f, 0.37f, 2}, {"TE-2", 2.67f, 0.37f, 2},
                {"N-3", 2.11f, 0.37f, 2}, {"P-3", 2.52f, 0.37f, 2}, {"AS-3", 2.57f, 0.37f, 2}, {"H-1", 1.79f, 0.37f, 2}}},
  };
  return rows;
}

// The figures of the system's table and, where the accumulated table it is
// transcribed from no longer gives an entry, the number of entries missing
// (ten entries in all: the accumulated table has no parameters for the rows
// BI+2, SN+3, TC+7 and W+5 under the table's sources, and has replaced some
// private-communication values by later ones). Every other figure is exact.
struct figure {
  const char* what;
  int system;
  int missing;
};

TEST(ConfTable, ContentsAgainstTheSystemTable) {
  cc::set_bvs_table();
  ASSERT_TRUE(cc::BVS_Table.allocated());
  ASSERT_EQ(cc::BVS_Table.size(), 246);
  std::istringstream keys(Table_Keys);
  std::vector<std::string> expected_keys{std::istream_iterator<std::string>(keys), {}};
  ASSERT_EQ(expected_keys.size(), 246u);

  std::map<std::string, int> count;  // figures by name
  std::map<int, std::set<int>> ref_rows;
  float d0_min = 10, d0_max = 0;
  for (int r = 1; r <= 246; ++r) {
    const cc::bvs_row_type& row = cc::BVS_Table(r);
    EXPECT_EQ(row.cation, expected_keys[static_cast<std::size_t>(r - 1)]) << r;
    if (r > 1) { EXPECT_LT(cc::BVS_Table(r - 1).cation, row.cation); }  // ascending, unique
    const std::size_t plus = row.cation.find('+');
    ASSERT_NE(plus, std::string::npos);
    ++count["digit " + row.cation.substr(plus + 1)];
    for (int c = 1; c <= 14; ++c) {
      if (row.d0(c) > 0.0f) {
        ++count["filled"];
        ++count[std::string(cc::anion_list(c))];
        EXPECT_GE(row.ref(c), 1);
        EXPECT_LE(row.ref(c), 32);
        ++count["ref " + std::to_string(row.ref(c))];
        ref_rows[row.ref(c)].insert(r);
        d0_min = std::min(d0_min, row.d0(c));
        d0_max = std::max(d0_max, row.d0(c));
        const float b = row.b0(c);
        if (b == 0.37f) ++count["B 0.37"];
        if (b == 0.35f) ++count["B 0.35 ref " + std::to_string(row.ref(c))];
        if (b == 0.40f) ++count["B 0.40 ref " + std::to_string(row.ref(c))];
        if (b == 0.40f && row.ref(c) == 16) { EXPECT_TRUE(c >= 2 && c <= 5) << row.cation; }
        if (b != 0.37f && b != 0.35f && b != 0.40f) {
          EXPECT_EQ(c, 1) << row.cation;
          count["odd " + row.cation]++;
        }
      } else {
        EXPECT_EQ(row.d0(c), 0.0f);
        EXPECT_EQ(row.b0(c), 0.37f) << row.cation << c;
        EXPECT_EQ(row.ref(c), 0) << row.cation << c;
      }
    }
  }
  const figure figures[] = {
      {"filled", 1310, 10}, {"O-2", 182, 3}, {"F-1", 168, 0}, {"CL-1", 142, 2}, {"BR-1", 125, 1}, {"I-1", 99, 0},
      {"S-2", 128, 2}, {"SE-2", 78, 0}, {"TE-2", 70, 0}, {"N-3", 109, 2}, {"P-3", 68, 0}, {"AS-3", 68, 0},
      {"H-1", 68, 0}, {"O-1", 1, 0}, {"SE-1", 4, 0},
      {"B 0.37", 1180, 9}, {"B 0.35 ref 16", 13, 0}, {"B 0.35 ref 5", 51, 2}, {"B 0.35 ref 2", 1, 0},
      {"B 0.35 ref 4", 1, 0}, {"B 0.40 ref 16", 54, 0}, {"B 0.40 ref 5", 2, -1},
      {"digit 1", 18, 0}, {"digit 2", 37, 0}, {"digit 3", 57, 0}, {"digit 4", 41, 0}, {"digit 5", 25, 0},
      {"digit 6", 16, 0}, {"digit 7", 9, 0}, {"digit 8", 2, 0}, {"digit 9", 41, 0},
      {"ref 1", 131, 3}, {"ref 2", 794, -2}, {"ref 4", 2, 0}, {"ref 5", 267, 8}, {"ref 7", 1, 0}, {"ref 9", 1, 0},
      {"ref 10", 19, 0}, {"ref 11", 2, 0}, {"ref 12", 7, 0}, {"ref 13", 1, 0}, {"ref 15", 6, 0}, {"ref 16", 68, 0},
      {"ref 17", 1, 0}, {"ref 18", 1, 0}, {"ref 19", 3, 0}, {"ref 20", 1, 0}, {"ref 23", 1, 0}, {"ref 26", 1, 0},
      {"ref 27", 2, 0}, {"ref 32", 1, 1},
  };
  for (const figure& f : figures) { EXPECT_EQ(count[f.what], f.system - f.missing) << f.what; }
  // Rows pointing to each source (system figure, rows missing).
  const std::map<int, std::pair<int, int>> rows_per_ref = {
      {1, {79, 1}}, {2, {146, 1}}, {4, {2, 0}}, {5, {142, 5}}, {7, {1, 0}}, {9, {1, 0}}, {10, {12, 0}},
      {11, {1, 0}}, {12, {2, 0}}, {13, {1, 0}}, {15, {6, 0}}, {16, {36, 0}}, {17, {1, 0}}, {18, {1, 0}},
      {19, {1, 0}}, {20, {1, 0}}, {23, {1, 0}}, {26, {1, 0}}, {27, {1, 0}}, {32, {1, 1}}};
  for (const auto& [ref, f] : rows_per_ref)
    EXPECT_EQ(static_cast<int>(ref_rows[ref].size()), f.first - f.second) << "ref " << ref;
  for (const auto& [ref, rows] : ref_rows) {
    EXPECT_TRUE(rows_per_ref.count(ref)) << "unexpected source " << ref;
  }
  EXPECT_EQ(d0_min, 0.569f);
  EXPECT_EQ(d0_max, 3.18f);
  // The eight O-2 entries of other B values.
  const std::map<std::string, float> odd = {{"CR+9", 0.34f}, {"V+9", 0.34f}, {"CO+9", 0.42f}, {"FE+9", 0.38f},
                                            {"H+1", 0.94f},  {"MO+9", 0.30f}, {"PB+2", 0.49f}, {"U+6", 0.519f}};
  for (const auto& [key, b] : odd) {
    EXPECT_EQ(count["odd " + key], 1) << key;
    EXPECT_EQ(cc::BVS_Table(row_of(key)).b0(1), b) << key;
  }
  // SE-1 only in four rows, O-1 only in U+2, with the selenium of three of
  // them standing in SE-1 and not in SE-2.
  for (int r = 1; r <= 246; ++r) {
    const auto& row = cc::BVS_Table(r);
    const bool se1 = row.cation == "GA+1" || row.cation == "MN+9" || row.cation == "PR+3" || row.cation == "RH+9";
    EXPECT_EQ(row.d0(14) > 0.0f, se1) << row.cation;
    EXPECT_EQ(row.d0(13) > 0.0f, row.cation == "U+2") << row.cation;
    if (se1 && row.cation != "GA+1") { EXPECT_EQ(row.d0(7), 0.0f) << row.cation; }
  }
  // The rows shown in full.
  for (const auto& [key, entries] : listed_rows()) {
    const int r = row_of(key);
    ASSERT_GT(r, 0) << key;
    std::set<int> named;
    for (const entry& e : entries) {
      const int c = cc::anion_column(e.anion);
      ASSERT_GT(c, 0) << e.anion;
      named.insert(c);
      EXPECT_EQ(cc::BVS_Table(r).d0(c), e.d0) << key << " " << e.anion;
      EXPECT_EQ(cc::BVS_Table(r).b0(c), e.b) << key << " " << e.anion;
      EXPECT_EQ(cc::BVS_Table(r).ref(c), e.ref) << key << " " << e.anion;
    }
    for (int c = 1; c <= 14; ++c)
      if (!named.count(c)) { EXPECT_EQ(cc::BVS_Table(r).d0(c), 0.0f) << key << " column " << c; }
  }
  // Source texts.
  const auto& texts = cc::bvs_ref_texts();
  EXPECT_EQ(texts.lbound(), 0);
  EXPECT_EQ(texts.ubound(), 32);
  EXPECT_EQ(texts(0), "Unknown");
  for (int i = 1; i <= 32; ++i) {
    EXPECT_FALSE(texts(i).empty()) << i;
    EXPECT_LE(texts(i).size(), 80u) << i;
  }
  EXPECT_EQ(texts(1), "Brown and Altermatt, (1985), Acta Cryst. B41, 244-247 (empirical)");
  EXPECT_EQ(cc::anion_list(1), "O-2");
  EXPECT_EQ(cc::anion_list(14), "SE-1");
  cc::deallocate_bvs_table();
}

TEST(ConfTable, FillAndRelease) {
  cc::deallocate_bvs_table();
  cc::deallocate_bvs_table();  // absent: nothing happens
  EXPECT_FALSE(cc::BVS_Table.allocated());
  cc::set_bvs_table();
  const auto* data = cc::BVS_Table.data();
  const int fe3 = row_of("FE+3");
  cc::BVS_Table(fe3).d0(1) = 9.0f;
  cc::BVS_Table(fe3).cation = "XX+1";
  cc::set_bvs_table();  // refilled in place
  EXPECT_EQ(cc::BVS_Table.data(), data);
  EXPECT_EQ(cc::BVS_Table(fe3).cation, "FE+3");
  EXPECT_EQ(cc::BVS_Table(fe3).d0(1), 1.759f);
  // Lookups: exact, case-sensitive; the digit 9 is a key like any other.
  EXPECT_EQ(row_of("Fe+3"), 0);
  EXPECT_GT(row_of("B+3"), 0);
  EXPECT_NE(row_of("FE+9"), row_of("FE+3"));
  EXPECT_EQ(cc::BVS_Table(fe3).d0(7), 0.0f);  // FE+3 with SE-2: empty
  EXPECT_EQ(cc::BVS_Table(fe3).b0(7), 0.37f);
  EXPECT_EQ(cc::BVS_Table(fe3).ref(7), 0);
  EXPECT_EQ(cc::anion_column("O-2 "), 1);
  EXPECT_EQ(cc::anion_column("o-2"), 0);
  cc::deallocate_bvs_table();
  EXPECT_FALSE(cc::BVS_Table.allocated());
}

// ---------------------------------------------------------------- species

TEST(ConfSpecies, SpeciesRadiiAndIndices) {
  cc::init_err_conf();
  auto A = make_list({{"Ca1", "Ca", 2.0f}, {"Fe1", "Fe", 3.0f}, {"Fe2", "fe", 2.6f}, {"O1", "O", -2.0f}, {"F1", "F", -1.0f}});
  cc::species_on_list(A, std::nullopt, 12.5f);
  ASSERT_FALSE(cc::err_conf) << cc::err_mess_conf;
  EXPECT_EQ(A.N_Spec, 4);
  EXPECT_EQ(A.N_Cations, 2);
  EXPECT_EQ(A.N_Anions, 2);
  EXPECT_EQ(A.Tol, 12.5f);
  const std::vector<std::string> sp = {"CA+2", "FE+3", "F-1", "O-2"};
  for (int s = 1; s <= 4; ++s) { EXPECT_EQ(A.Species(s), sp[static_cast<std::size_t>(s - 1)]); }
  EXPECT_EQ(A.Atom(2).Ind(1), 2);
  EXPECT_EQ(A.Atom(3).Ind(1), 2);
  EXPECT_EQ(A.Atom(4).Ind(1), 4);
  EXPECT_EQ(A.Atom(5).Ind(1), 3);
  EXPECT_EQ(A.Radius(1), 0.99f);  // element table, Ca 2+
  EXPECT_EQ(A.Radius(2), 0.64f);
  EXPECT_EQ(A.Radius(3), 1.19f);
  EXPECT_EQ(A.Radius(4), 1.4f);

  // A cation whose oxidation state the element table does not have: 0.5.
  auto B = make_list({{"Fe1", "Fe", 4.0f}, {"O1", "O", -2.0f}});
  cc::species_on_list(B);
  EXPECT_EQ(B.Species(1), "FE+4");
  EXPECT_EQ(B.Radius(1), 0.5f);
  EXPECT_EQ(B.Tol, 20.0f);  // no tolerance given
}

TEST(ConfSpecies, ChargeRounding) {
  struct kase {
    float q;
    const char* species;  // nullptr: an error
  } cases[] = {{0.5f, "NA+1"}, {-0.5f, "NA-1"}, {0.4f, nullptr}, {-0.49f, nullptr}, {9.4f, "NA+9"}, {9.6f, nullptr},
               {-12.0f, nullptr}, {NAN, nullptr}};
  for (const kase& k : cases) {
    cc::init_err_conf();
    auto A = make_list({{"Na1_long", "Na", k.q}});
    cc::species_on_list(A);
    if (k.species) {
      EXPECT_FALSE(cc::err_conf) << k.q;
      EXPECT_EQ(A.Species(1), k.species) << k.q;
    } else {
      EXPECT_TRUE(cc::err_conf) << k.q;
      EXPECT_EQ(A.N_Spec, 0) << k.q;  // counts untouched
      EXPECT_FALSE(A.Species.allocated());
    }
  }
  cc::init_err_conf();
  auto A = make_list({{"Na1", "Na", 0.4f, 1, 0.5f}});
  A.Tol = 3;
  cc::species_on_list(A, std::nullopt, 9.0f);
  EXPECT_EQ(cc::err_mess_conf, " The Atom Na1       has not charge");
  EXPECT_EQ(A.Tol, 9.0f);  // set before the failure
  EXPECT_EQ(A.totatoms, 0.5f);
  cc::init_err_conf();
}

TEST(ConfSpecies, Occupancies) {
  cc::init_err_conf();
  auto A = make_list({{"Fe1", "Fe", 3, 4, 0.8f, 0.02f}, {"Fe2", "Fe", 3, 2, 0.8f, 0.01f}, {"O1", "O", -2, 8, 0.4f, 0.0f}});
  cc::species_on_list(A, 8);
  ASSERT_FALSE(cc::err_conf);
  EXPECT_EQ(A.Atom(1).VarF(1), 1.0f);
  EXPECT_EQ(A.Atom(2).VarF(1), 2.0f);  // same occupancy, half the multiplicity
  EXPECT_FLOAT_EQ(A.Atom(3).VarF(1), 0.25f);
  EXPECT_FLOAT_EQ(A.Atom(1).VarF(2), 0.025f);
  EXPECT_FLOAT_EQ(A.totatoms, 4.0f + 4.0f + 2.0f);
  // Without the general multiplicity: the occupancies themselves.
  cc::species_on_list(A);
  EXPECT_EQ(A.Atom(1).VarF(1), 0.8f);
  EXPECT_EQ(A.Atom(2).VarF(2), 0.01f);
  EXPECT_FLOAT_EQ(A.totatoms, 0.8f * 4 + 0.8f * 2 + 0.4f * 8);
  // A first atom of occupancy 0, or a site multiplicity of 0: no scale, an
  // error rather than infinite occupancies.
  A.Atom(1).Occ = 0.0f;
  cc::species_on_list(A, 8);
  EXPECT_TRUE(cc::err_conf);
  EXPECT_EQ(cc::err_mess_conf, " The first atom of the list has zero occupancy: occupancies not normalised");
  EXPECT_EQ(A.Atom(2).VarF(1), 0.8f);  // untouched
  cc::init_err_conf();
  A.Atom(1).Occ = 1.0f;
  A.Atom(3).Mult = 0;
  cc::species_on_list(A, 8);
  EXPECT_TRUE(cc::err_conf);
  cc::init_err_conf();

  // An empty list: nothing changes, not even the tolerance.
  cc::bvs_atom_set_type E;
  cc::allocate_atoms_conf_list(0, E);
  E.Tol = 3.0f;
  cc::species_on_list(E, 4, 50.0f);
  EXPECT_EQ(E.Tol, 3.0f);
  EXPECT_FALSE(E.Species.allocated());
  EXPECT_FALSE(cc::err_conf);
}

TEST(ConfSpecies, FiftySpeciesAtMost) {
  // 51 distinct species: 9 charges of each of six cations (54 candidates).
  std::vector<atom_in> at;
  const char* syms[] = {"Fe", "Mn", "Co", "Ni", "Cr", "Ti"};
  for (const char* s : syms)
    for (int q = 1; q <= 9; ++q) at.push_back({std::string(s) + std::to_string(q), s, static_cast<float>(q)});
  at.resize(51);
  cc::init_err_conf();
  auto A = make_list(at);
  A.Atom(51).Ind(1) = 7;  // a value left from elsewhere must not survive
  cc::species_on_list(A);
  EXPECT_EQ(A.N_Spec, 50);
  EXPECT_EQ(A.Species.size(), 50);
  EXPECT_EQ(A.Atom(50).Ind(1) > 0, true);
  EXPECT_EQ(A.Atom(51).Ind(1), 0);
  EXPECT_TRUE(cc::err_conf);
  EXPECT_EQ(cc::err_mess_conf, " More than 50 species on the list: the Atom Ti6       has no species");
  cc::init_err_conf();
}

// ---------------------------------------------------------------- d0/B tables

TEST(ConfTables, PairTables) {
  auto A = prepared({{"Fe1", "Fe", 3}, {"O1", "O", -2}});
  ASSERT_EQ(cc::Table_d0.size(1), 2);
  EXPECT_EQ(cc::Table_d0(1, 2), 1.759f);
  EXPECT_EQ(cc::Table_d0(2, 1), 1.759f);
  EXPECT_EQ(cc::Table_b(1, 2), 0.37f);
  EXPECT_EQ(cc::Table_ref(2, 1), 1);
  EXPECT_EQ(cc::Table_d0(1, 1), 0.0f);
  EXPECT_EQ(cc::Table_b(2, 2), 0.37f);
  EXPECT_EQ(cc::Table_ref(2, 2), 0);
  EXPECT_FALSE(cc::BVS_Table.allocated());  // released after a normal end

  // A second list of another size replaces the tables.
  prepared({{"Fe1", "Fe", 3}, {"Ca1", "Ca", 2}, {"O1", "O", -2}});
  EXPECT_EQ(cc::Table_d0.size(1), 3);
  EXPECT_EQ(cc::Table_d0(1, 3), 1.967f);  // CA+2 with O-2

  // No cations: defaults only, no error.
  prepared({{"O1", "O", -2}, {"F1", "F", -1}});
  EXPECT_EQ(cc::Table_d0(1, 2), 0.0f);

  struct kase {
    std::vector<atom_in> atoms;
    std::string message;
  } cases[] = {
      {{{"Fe1", "Fe", 1}, {"O1", "O", -2}}, " Cation not found on the internal list: FE+1"},
      {{{"Fe1", "Fe", 3}, {"C1", "C", -4}, {"O1", "O", -2}}, " Anion not found on the internal list: C-4"},
  };
  for (const kase& k : cases) {
    cc::init_err_conf();
    auto B = make_list(k.atoms);
    cc::species_on_list(B);
    ASSERT_FALSE(cc::err_conf);
    cc::set_table_d0_b(B);
    EXPECT_TRUE(cc::err_conf);
    EXPECT_EQ(cc::err_mess_conf, k.message);
    EXPECT_TRUE(cc::BVS_Table.allocated());  // left for the next fill
  }
  // C-4 sorts before O-2: the search stops there, FE+3 with O-2 stays empty.
  EXPECT_EQ(cc::Table_d0(1, 3), 0.0f);
  cc::init_err_conf();
  cc::bvs_atom_set_type E;
  cc::set_table_d0_b(E);
  EXPECT_EQ(cc::err_mess_conf, " The number of different species was zero on Table_d0");
  EXPECT_EQ(cc::Table_d0.size(1), 3);  // tables as before
  cc::deallocate_bvs_table();
  cc::init_err_conf();
}

// ---------------------------------------------------------------- sums

TEST(ConfSums, BondValence) {
  float s, ss;
  cc::bond_valence(1.759f, 0.37f, 1.759f, 0.002f, s, ss);
  EXPECT_EQ(s, 1.0f);
  EXPECT_FLOAT_EQ(ss, 0.002f / 0.37f);
  cc::bond_valence(1.759f, 0.37f, 2.0f, 0.0f, s, ss);
  EXPECT_FLOAT_EQ(s, 0.5213407f);
  EXPECT_EQ(ss, 0.0f);
}

// Regular polyhedra worked out by hand: V = N exp((d0 - d) / 0.37).
TEST(ConfSums, HandComputedPolyhedra) {
  in_temp_dir tmp;
  struct kase {
    const char* sym;
    float q;
    int n;
    float d;
    const char* sums;   // the "Sums:" value
    const char* bond;   // valence of one bond
  } cases[] = {
      {"Fe", 3, 6, 2.00f, "   3.128", " 0.521"},  // 6 x exp(-0.241/0.37) = 6 x 0.52134
      {"Zr", 4, 8, 2.20f, "   3.836", " 0.479"},  // 8 x exp(-0.272/0.37) = 8 x 0.47944
      {"Cu", 2, 4, 1.95f, "   1.923", " 0.481"},  // 4 x exp(-0.271/0.37) = 4 x 0.48074
  };
  for (const kase& k : cases) {
    auto A = prepared({{std::string(k.sym) + "1", k.sym, k.q, 1}, {"O1", "O", -2, 1}});
    std::vector<nb_in> nbs;
    for (int j = 0; j < k.n; ++j) nbs.push_back({1, 2, k.d, 0.001f});
    set_coord(2, nbs);
    listing out;
    cc::calc_bvs(A, out.unit());
    ASSERT_FALSE(cc::err_conf) << cc::err_mess_conf;
    const auto lines = out.lines();
    const auto sums = with_prefix(lines, "                                         Sums: ");
    ASSERT_EQ(sums.size(), 1u);  // the oxygen has no neighbours
    EXPECT_EQ(sums[0].substr(47, 8), k.sums) << k.sym << "|" << sums[0];
    const auto bonds = with_prefix(lines, " (" + std::string(k.sym) + "1 )-(O1  ) :");
    ASSERT_EQ(bonds.size(), static_cast<std::size_t>(k.n));
    EXPECT_EQ(bonds[0], " (" + std::string(k.sym) + "1 )-(O1  ) :" +
                            (k.d == 2.0f ? "  2.0000" : k.d == 2.2f ? "  2.2000" : "  1.9500") + "(  10)  " + k.bond + "(  1)");
    const auto warn = with_prefix(lines, "  => Warning!! atom: ");
    ASSERT_EQ(warn.size(), 1u);
    EXPECT_NE(warn[0].find("O1         is non-coordinated"), std::string::npos) << warn[0];
  }
}

struct reference {
  std::vector<atom_in> atoms;
  std::vector<float> radius;
  float tol = 20;
  std::vector<nb_in> nbs;
  float gii[4]{};
  std::vector<std::string> summary;
};

reference read_reference() {
  reference r;
  std::ifstream f(std::string(TEST_DATA_DIR) + "/bvs_reference_fezrcu.txt");
  EXPECT_TRUE(f.good());
  for (std::string line; std::getline(f, line);) {
    std::istringstream in(line);
    std::string tag;
    in >> tag;
    if (tag == "atom") {
      atom_in a;
      float rad;
      in >> a.lab >> a.sym >> a.q >> a.mult >> a.occ >> a.socc >> rad;
      r.atoms.push_back(a);
      r.radius.push_back(rad);
    } else if (tag == "tol") {
      in >> r.tol;
    } else if (tag == "nb") {
      nb_in e;
      in >> e.i >> e.k >> e.d >> e.sd;
      r.nbs.push_back(e);
    } else if (tag == "gii") {
      in >> r.gii[0] >> r.gii[1] >> r.gii[2] >> r.gii[3];
    } else if (tag == "sum") {
      r.summary.push_back(line.substr(4));
    }
  }
  return r;
}

TEST(ConfSums, GoldenSummaryFile) {
  in_temp_dir tmp;
  const reference ref = read_reference();
  auto A = prepared(ref.atoms, ref.tol);
  for (int s = 1; s <= A.N_Spec; ++s) {
    for (std::size_t i = 0; i < ref.atoms.size(); ++i)
      if (A.Atom(static_cast<int>(i) + 1).Ind(1) == s) { EXPECT_EQ(A.Radius(s), ref.radius[i]); }
  }
  set_coord(A.natoms, ref.nbs);
  listing out;
  cc::calc_bvs(A, out.unit(), std::nullopt, std::nullopt, "fezrcu_1");
  ASSERT_FALSE(cc::err_conf) << cc::err_mess_conf;
  EXPECT_EQ(in_temp_dir::read("fezrcu_1_sum.bvs"), ref.summary);
  EXPECT_FALSE(std::filesystem::exists("fezrcu_1_sum.bvs.tmp"));
  // The same index lines close the listing.
  const auto lines = out.lines();
  ASSERT_GE(lines.size(), 4u);
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(lines[lines.size() - 4 + static_cast<std::size_t>(k)], ref.summary[ref.summary.size() - 4 + static_cast<std::size_t>(k)]);
  // Listing heads and the pair lines.
  EXPECT_EQ(lines[1], "  ------------------------------------------------");
  EXPECT_EQ(lines[2], "  {--- BOND-VALENCE AND POLYHEDRA DISTORTIONS ---}");
  EXPECT_EQ(lines[5], " Bond-Valence parameters (d0,B0) for Zachariasen formula:  s= exp{(d0-d)/B0}");
  EXPECT_EQ(lines[6], "   (data read from internal table)");
  EXPECT_EQ(lines[8], "   Type  1: CU+2 with type  4: O-2  d0=1.679    B0=0.370   => Reference: "
                      "Brown and Altermatt, (1985), Acta Cryst. B41, 244-247 (empirical)");
  EXPECT_EQ(lines[9], "   Cation (Eff. radius): CU+2(0.690)      Anion  (Eff. radius): O-2 (1.400)");
  const auto heads = with_prefix(lines, " => Bond-valence and coordination of atom: ");
  ASSERT_EQ(heads.size(), 5u);
  EXPECT_EQ(heads[1], " => Bond-valence and coordination of atom: Zr1  occupancy: 0.500(  2)");
  EXPECT_EQ(with_prefix(lines, " Predicted distance:")[2], " Predicted distance:  2.0106        Single bond-valence S= 0.408");

  // Without a listing: the summary holds its heading and the indices only.
  cc::calc_bvs(A);
  const auto plain = in_temp_dir::read("summary.bvs");
  ASSERT_EQ(plain.size(), 7u);
  EXPECT_EQ(plain[1], "  Title: Summary of Bond-Valence calculations ");
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(plain[3 + static_cast<std::size_t>(k)], ref.summary[ref.summary.size() - 4 + static_cast<std::size_t>(k)]);
  }

  // The cost functions agree with the indices of the sums.
  float gii_a = 0, gii_c = 0, gii_r = 0, erep = 0;
  cc::cost_bvs(A, gii_a);
  cc::cost_bvs(A, gii_c, "c");
  cc::cost_bvs_coulombrep(A, gii_r, erep);
  EXPECT_NEAR(gii_a, ref.gii[1], 1e-3f);
  EXPECT_NEAR(gii_c, ref.gii[3], 1e-3f);
  EXPECT_EQ(gii_r, gii_a);
  // Like-sign entries: Fe1-Cu1 at 3.0 and O1-O2 at 2.8.
  EXPECT_FLOAT_EQ(erep, 3.0f * 2.0f / 3.0f + (-2.0f) * (-2.0f) / 2.8f);
}

TEST(ConfSums, ParameterTexts) {
  in_temp_dir tmp;
  struct kase {
    std::vector<std::string> texts;
    const char* message;  // nullptr: accepted
    float d0, b;          // resulting FE+3 / O-2 entry
  } cases[] = {
      {{"fe+3 o-2 1.70 0.36"}, nullptr, 1.70f, 0.36f},
      {{"O-2 FE+3 1.71 0.38 extra words here"}, nullptr, 1.71f, 0.38f},  // order free, sixth word ignored
      {{"   ", "FE+3 O-2 1.72"}, nullptr, 1.72f, 0.37f},                  // blank text skipped; B defaults
      {{"FE+3 O-2"}, "Cation-Anion d0 and B0 parameters must be provided", 1.759f, 0.37f},
      {{"FE+2 O-2 1.7 0.37"}, "The given Cation or Anion cannot be found in the atom list", 1.759f, 0.37f},
      {{"O-2 F-1 1.7 0.37"}, "A given cation is not found in the atom list", 1.759f, 0.37f},
      {{"FE+3 O-2 abc 0.37"}, "The d0 and B0 parameters of a given pair must be numbers, B0 positive", 1.759f, 0.37f},
      {{"FE+3 O-2 1.7 0"}, "The d0 and B0 parameters of a given pair must be numbers, B0 positive", 1.759f, 0.37f},
      {{"FE+3 O-2 1.73 0.37", "FE+3"}, "Cation-Anion d0 and B0 parameters must be provided", 1.73f, 0.37f},
  };
  for (const kase& k : cases) {
    std::filesystem::remove("summary.bvs");
    auto A = prepared({{"Fe1", "Fe", 3}, {"Ca1", "Ca", 2}, {"O1", "O", -2}, {"F1", "F", -1}});
    set_coord(4, {{1, 3, 2.0f, 0.001f}});
    listing out;
    cc::calc_bvs(A, out.unit(), static_cast<int>(k.texts.size()), std::span<const std::string>(k.texts));
    EXPECT_EQ(cc::err_conf, k.message != nullptr) << k.texts[0];
    if (k.message) { EXPECT_EQ(cc::err_mess_conf, k.message); }
    EXPECT_EQ(cc::Table_d0(2, 4), k.d0) << k.texts[0];  // FE+3 is species 2, O-2 species 4
    EXPECT_EQ(cc::Table_d0(4, 2), k.d0);
    EXPECT_EQ(cc::Table_b(2, 4), k.b);
    const auto lines = out.lines();
    if (!k.message) {
      EXPECT_EQ(lines[6], "   (read from external conditions)");
      const auto pair = with_prefix(lines, "   Type  2: FE+3 with type  4: O-2 ");
      ASSERT_EQ(pair.size(), 1u);
      EXPECT_NE(pair[0].find("=> Reference: Unknown"), std::string::npos);
    } else {
      EXPECT_TRUE(with_prefix(lines, "   Type").empty());  // stops before the pair listing
      EXPECT_FALSE(std::filesystem::exists("summary.bvs"));
    }
  }
  // Two cations: accepted for that pair.
  auto A = prepared({{"Fe1", "Fe", 3}, {"Ca1", "Ca", 2}, {"O1", "O", -2}});
  set_coord(3, {});
  const std::vector<std::string> t = {"CA+2 FE+3 3.0 0.4"};
  cc::calc_bvs(A, std::nullopt, 1, std::span<const std::string>(t));
  EXPECT_FALSE(cc::err_conf);
  EXPECT_EQ(cc::Table_d0(1, 2), 3.0f);
  EXPECT_EQ(cc::Table_b(2, 1), 0.4f);
}

TEST(ConfSums, BondTestAndSignClasses) {
  in_temp_dir tmp;
  // Fe+3 (0.64) and O-2 (1.4): with a tolerance of 0.1 percent or less the
  // factor is 0.2, so the limit is 1.2 x 2.04.
  const float lim = (1.0f + 0.2f) * (0.64f + 1.4f);
  for (float tol : {0.1f, 0.0f, -5.0f}) {
    auto A = prepared({{"Fe1", "Fe", 3}, {"O1", "O", -2}}, tol);
    set_coord(2, {{1, 2, lim, 0.0f}, {1, 2, std::nextafter(lim, 9.0f), 0.0f}, {2, 1, NAN, 0.0f}});
    listing out;
    cc::calc_bvs(A, out.unit());
    const auto lines = out.lines();
    EXPECT_EQ(with_prefix(lines, " (Fe1 )-(O1  ) :").size(), 1u) << tol;  // the limit itself is bonded
    EXPECT_EQ(with_prefix(lines, " (O1  )-(Fe1 ) :").size(), 1u) << tol;  // not a number passes
  }
  // Charge exactly 0 is in the positive class: never bonded to a cation,
  // bonded to an anion; r1 is then V itself. The list is set up by hand (the
  // species step refuses a charge of 0).
  auto A = prepared({{"Fe1", "Fe", 3}, {"Ca1", "Ca", 2}, {"O1", "O", -2}});
  A.Atom(2).Charge = 0.0f;
  set_coord(3, {{2, 1, 2.0f, 0.0f}, {2, 3, 2.4f, 0.0f}, {1, 3, 2.0f, 0.0f}, {3, 1, 2.0f, 0.0f}});
  listing out;
  cc::calc_bvs(A, out.unit());
  ASSERT_FALSE(cc::err_conf) << cc::err_mess_conf;
  const auto lines = out.lines();
  EXPECT_TRUE(with_prefix(lines, " (Ca1 )-(Fe1 )").empty());
  EXPECT_EQ(with_prefix(lines, " (Ca1 )-(O1  )").size(), 1u);
  const auto dev = with_prefix(lines, " Deviation from the Valence Sum Rule (r1,%dev):");
  ASSERT_EQ(dev.size(), 3u);
  const float v = std::exp((1.967f - 2.4f) / 0.37f);
  EXPECT_EQ(dev[1].substr(47, 16), fortran_format::write("(2f8.3)", {v, 0.0f}));  // %dev of a charge 0 is 0

  float erep = 0, gii = 0;
  cc::cost_bvs_coulombrep(A, gii, erep);
  EXPECT_EQ(erep, 0.0f);  // Ca (q = 0) with Fe: 0 x 3 / 2
}

TEST(ConfSums, NonCoordinatedAtomAndEmptyCounts) {
  in_temp_dir tmp;
  auto A = prepared({{"Fe1_long_l", "Fe", 3, 1}, {"O1", "O", -2, 1}});
  set_coord(2, {{1, 2, 2.0f, 0.001f}});
  listing out;
  cc::calc_bvs(A, out.unit());
  const auto lines = out.lines();
  const auto warn = with_prefix(lines, "  => Warning!! atom: ");
  ASSERT_EQ(warn.size(), 1u);
  EXPECT_EQ(with_prefix(lines, "     Increase the tolerance factor for ionic radii").size(), 1u);
  const auto sum = in_temp_dir::read("summary.bvs");
  ASSERT_EQ(sum.size(), 8u);  // one atom row
  EXPECT_EQ(sum[3].substr(0, 8), "    Fe1_");
  // Old GII over both atoms: 100 sqrt((V - 3)^2 / 2).
  const float r1 = std::exp((1.759f - 2.0f) / 0.37f) - 3.0f;
  EXPECT_EQ(sum[4], fortran_format::write("(a,f7.2,a)", {" =>  Old Global Instability Index (  GII=SQRT{SUM{|BVS-abs(q)|^2}/Num_Atoms} ) =",
                                                         100.0f * std::sqrt(r1 * r1 / 2.0f), " /100"}));

  // A cell of no atoms: the indices are 0, not a division by zero.
  A.totatoms = 0.0f;
  cc::calc_bvs(A);
  const auto zero = in_temp_dir::read("summary.bvs");  // no listing: no atom rows
  ASSERT_EQ(zero.size(), 7u);
  for (std::size_t k = 4; k < 7; ++k) { EXPECT_NE(zero[k].find("   0.00 "), std::string::npos) << zero[k]; }
  float g = 1;
  cc::cost_bvs(A, g);
  EXPECT_EQ(g, 0.0f);
  // Neighbours of occupancy 0: no single bond valence, no predicted distance.
  A = prepared({{"Fe1", "Fe", 3, 1}, {"O1", "O", -2, 1, 0.0f}});
  set_coord(2, {{1, 2, 2.0f, 0.001f}});
  listing out2("l2.txt");
  cc::calc_bvs(A, out2.unit());
  EXPECT_EQ(with_prefix(out2.lines(), " Predicted distance:")[0], " Predicted distance:  0.0000        Single bond-valence S= 0.000");
}

TEST(ConfSums, RefusesListsItCannotIndex) {
  in_temp_dir tmp;
  auto A = prepared({{"Fe1", "Fe", 3}, {"O1", "O", -2}});
  set_coord(2, {{1, 2, 2.0f, 0.001f}});
  A.Atom(2).Ind(1) = 0;  // an atom without species
  cc::calc_bvs(A);
  EXPECT_TRUE(cc::err_conf);
  EXPECT_EQ(cc::err_mess_conf, " The Atom O1        has no species on the list");
  EXPECT_FALSE(std::filesystem::exists("summary.bvs"));
  // The cost functions leave such an atom without bonds.
  float g = 0;
  cc::cost_bvs(A, g);
  EXPECT_FLOAT_EQ(g, 100.0f * (3.0f + 2.0f) / 2.0f);
  A.Atom(2).Ind(1) = 2;
  // A coordination record of an analysis that stopped early, or of fewer atoms.
  gc::coord_info.Failed = true;
  cc::calc_bvs(A);
  EXPECT_TRUE(cc::err_conf);
  int cap;
  gc::allocate_coordination_type(1, 1, 3.0f, cap);
  cc::calc_bvs(A);
  EXPECT_TRUE(cc::err_conf);
  EXPECT_EQ(cc::err_mess_conf, " The coordination record does not describe the atom list");
  cc::init_err_conf();
}

// ---------------------------------------------------------------- costs

TEST(ConfCost, Cases) {
  // No atoms: both costs and the repulsion are 0.
  cc::bvs_atom_set_type E;
  cc::allocate_atoms_conf_list(0, E);
  E.totatoms = 4;
  float g = 1, r = 1;
  cc::cost_bvs(E, g);
  EXPECT_EQ(g, 0.0f);
  cc::cost_bvs_coulombrep(E, g, r);
  EXPECT_EQ(g + r, 0.0f);

  // An atom whose neighbours all share its sign: |q| m and q^2 m, and every
  // such neighbour adds q_i q_k / d to the repulsion whatever its distance.
  auto A = prepared({{"Fe1", "Fe", 3, 2}, {"Fe2", "Fe", 3, 2}, {"O1", "O", -2, 4}});
  set_coord(3, {{1, 2, 3.0f, 0.0f}, {1, 2, 30.0f, 0.0f}, {2, 3, 2.0f, 0.0f}, {3, 2, 2.0f, 0.0f}});
  const float s = std::exp((1.759f - 2.0f) / 0.37f);
  const float r1[3] = {-3.0f, s - 3.0f, s - 2.0f};
  const float m[3] = {2, 2, 4};
  const float tot = 8;
  float sa = 0, sc = 0;
  for (int i = 0; i < 3; ++i) {
    sa += std::fabs(r1[i]) * m[i];
    sc += r1[i] * r1[i] * m[i];
  }
  cc::cost_bvs(A, g);
  EXPECT_FLOAT_EQ(g, 100.0f * sa / tot);
  cc::cost_bvs(A, g, "");
  EXPECT_FLOAT_EQ(g, 100.0f * std::sqrt(sc / tot));
  cc::cost_bvs_coulombrep(A, g, r);
  EXPECT_FLOAT_EQ(g, 100.0f * sa / tot);
  EXPECT_FLOAT_EQ(r, 9.0f / 3.0f + 9.0f / 30.0f);
}

}  // namespace

namespace {

// A summary file that cannot be replaced (read-only) is reported through the
// module's error and left as it was, with no temporary beside it.
TEST(ConfSums, SummaryFileThatCannotBeWrittenIsReported) {
  in_temp_dir tmp;
  const reference ref = read_reference();
  auto A = prepared(ref.atoms, ref.tol);
  set_coord(A.natoms, ref.nbs);
  {
    std::ofstream("summary.bvs") << "old\n";
  }
  std::filesystem::permissions("summary.bvs", std::filesystem::perms::owner_read);
  cc::calc_bvs(A);
  EXPECT_TRUE(cc::err_conf);
  EXPECT_EQ(cc::err_mess_conf, " The bond-valence summary file summary.bvs could not be written");
  EXPECT_EQ(in_temp_dir::read("summary.bvs"), std::vector<std::string>{"old"});
  EXPECT_EQ(tmp.files(), std::vector<std::string>{"summary.bvs"});
  std::filesystem::permissions("summary.bvs", std::filesystem::perms::owner_all);
}

}  // namespace
