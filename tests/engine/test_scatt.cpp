// Scattering species of a pattern: X-ray, electron and neutron lookups from
// the library's tables, species shared between phases, object kinds,
// magnetic atoms, the stops of a missing species, and the interpolation of a
// user table.
#include <gtest/gtest.h>

#include <string>

#include "crystlib/otl_chem_scatt.h"
#include "crystlib/program_stop.h"
#include "engine/afpd_par.h"
#include "engine/fscat.h"
#include "test_strfac_support.h"

namespace tp = engine::tessival_params;
namespace ls = engine::look_scatt;
namespace cs = crystlib::scattering_chemical_tables;

namespace {

class Lookup : public ::testing::Test {
 protected:
  void SetUp() override {
    cs::set_xray_form();
    cs::set_chem_info();
    cs::set_delta_fp_fpp();
    cs::set_magnetic_form();
    for (int k = 1; k <= tp::N_SPE; ++k) tp::NAM(k, 1) = "";
    tp::species_count(1) = 0;
    tp::phase_nobjects(1) = tp::phase_nobjects(2) = 0;
    tp::JBT(1) = tp::JBT(2) = 0;
  }
  void TearDown() override {
    cs::remove_xray_form();
    cs::remove_chem_info();
    cs::remove_delta_fp_fpp();
    cs::remove_magnetic_form();
  }
  // Atoms of phase iph (the phases before it already set) by type and label.
  void atoms(int iph, std::vector<std::pair<std::string, std::string>> types, int nt = 0) {
    int j0 = 0;
    for (int p = 1; p < iph; ++p) j0 += tp::NATOM(p);
    tp::NATOM(iph) = static_cast<int>(types.size());
    for (size_t i = 0; i < types.size(); ++i) {
      const int j = j0 + static_cast<int>(i) + 1;
      tp::NTYP(j) = types[i].first;
      tp::ATEXT(j) = types[i].second;
      tp::N_T(j) = nt;
      tp::PTR(j, 1, 1) = tp::PTR(j, 2, 1) = 0;
    }
  }
  static int xray_row(const std::string& label) {
    for (int r = 1; r <= cs::Xray_Form.size(); ++r)
      if (cs::Xray_Form(r).Symb == label) return r;
    return 0;
  }
  strfac_test::model_guard guard_;
  strfac_test::scratch_listing files_{"lookup"};
};

// X-ray species from the table with f', f'' of the wavelength column; equal
// types share a species, also across phases; the additional species are kept.
TEST_F(Lookup, XraySpeciesSharedAndAfterTheAdditionalOnes) {
  atoms(1, {{"Fe", "Fe1"}, {"O", "O1"}, {"FE", "Fe2"}});
  const int nadd = 3;
  for (int k = 1; k <= nadd; ++k) tp::NAM(k, 1) = "add" + std::to_string(k);
  ls::lookup(1, 1, 3, nadd, 3, 0);
  EXPECT_EQ(tp::species_count(1), 5);
  EXPECT_EQ(tp::PTR(1, 1, 1), 4);
  EXPECT_EQ(tp::PTR(2, 1, 1), 5);
  EXPECT_EQ(tp::PTR(3, 1, 1), 4);
  EXPECT_EQ(tp::NAM(4, 1), "fe");
  EXPECT_EQ(tp::NAM(5, 1), "o");
  EXPECT_EQ(tp::NAM(1, 1), "add1");
  const auto& fe = cs::Xray_Form(xray_row("fe"));
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(tp::AC(2 * i - 1, 4, 1), fe.a(i));
    EXPECT_EQ(tp::AC(2 * i, 4, 1), fe.b(i));
  }
  EXPECT_EQ(tp::AC(9, 4, 1), fe.c);
  EXPECT_FLOAT_EQ(tp::AC(10, 4, 1), fe.a(1) + fe.a(2) + fe.a(3) + fe.a(4) + fe.c);
  EXPECT_EQ(tp::AC(11, 4, 1), 26.0f);
  EXPECT_EQ(tp::DFP(4, 1), cs::Anomalous_ScFac(26).Fp(3));
  EXPECT_EQ(tp::DFPP(4, 1), cs::Anomalous_ScFac(26).Fpp(3));
  // Second phase: continues the numbering, reuses "o".
  atoms(2, {{"O", "O2"}, {"Si", "Si1"}});
  ls::lookup(1, 2, 2, nadd, 3, 0);
  EXPECT_EQ(tp::PTR(4, 1, 1), 5);
  EXPECT_EQ(tp::PTR(5, 1, 1), 6);
  EXPECT_EQ(tp::species_count(1), 6);
  const std::string lst = files_.listing();
  EXPECT_NE(lst.find(" => X-ray scattering coeff. (A1, B1, A2,...C, f(0), Z, Dfp,Dfpp)"), std::string::npos);
  EXPECT_NE(lst.find(" fe     11.7695"), std::string::npos) << lst;
}

// Electron patterns get no anomalous terms and the Mott-Bethe header.
TEST_F(Lookup, ElectronSpeciesHaveNoAnomalousTerms) {
  atoms(1, {{"Fe", "Fe1"}});
  ls::lookup(1, 1, 1, 0, 3, 4);
  EXPECT_EQ(tp::DFP(1, 1), 0.0f);
  EXPECT_EQ(tp::DFPP(1, 1), 0.0f);
  EXPECT_NE(files_.listing().find("Mott-Bethe formula"), std::string::npos);
}

// Neutron lengths from the element table (published coherent lengths in fm,
// the table in units of 1e-12 cm); the species keeps the type as written.
TEST_F(Lookup, NeutronScatteringLengths) {
  const std::pair<const char*, double> known[] = {{"Fe", 9.45}, {"O", 5.803}, {"Na", 3.63},
                                                  {"Cl", 9.577}, {"Si", 4.1491}, {"Al", 3.449}};
  std::vector<std::pair<std::string, std::string>> list;
  for (const auto& k : known) list.push_back({k.first, std::string(k.first) + "1"});
  atoms(1, list);
  for (int job : {1, 3}) {
    ls::lookup(1, 1, static_cast<int>(list.size()), 0, 1, job);
    for (size_t i = 0; i < list.size(); ++i) {
      const int k = tp::PTR(static_cast<int>(i) + 1, 1, 1);
      ASSERT_EQ(k, static_cast<int>(i) + 1);
      EXPECT_EQ(tp::NAM(k, 1), known[i].first);
      EXPECT_NEAR(tp::DFP(k, 1) * 10.0, known[i].second, 0.01) << known[i].first;
      EXPECT_EQ(tp::AC(1, k, 1), 0.0f);
    }
  }
  EXPECT_NE(files_.listing().find(" Fe     0.9450"), std::string::npos) << files_.listing();
}

// An object kind takes the species of the first two characters of its label,
// as a negative index; objects are counted per phase.
TEST_F(Lookup, ObjectKindsTakeTheSpeciesOfTheirLabel) {
  atoms(1, {{"SPHS", "Fe1"}, {"Fe", "Fe2"}, {"ANOM", "Fe3"}});
  ls::lookup(1, 1, 3, 0, 3, 0);
  EXPECT_EQ(tp::PTR(1, 1, 1), -1);
  EXPECT_EQ(tp::PTR(2, 1, 1), 1);
  EXPECT_EQ(tp::PTR(3, 1, 1), -1);
  EXPECT_EQ(tp::phase_nobjects(1), 2);
  EXPECT_EQ(tp::NAM(1, 1), "fe");
  EXPECT_NE(files_.listing().find(" SPHS   Form-factor of an user-supplied object"), std::string::npos);
  // Neutrons: the same object with its Fermi length.
  tp::phase_nobjects(1) = 0;
  atoms(1, {{"ELLI", "Ni1"}});
  ls::lookup(1, 1, 1, 0, 1, 1);
  EXPECT_EQ(tp::PTR(1, 1, 1), -1);
  EXPECT_EQ(tp::NAM(1, 1), "NI");
  EXPECT_NEAR(tp::DFP(1, 1), 1.03f, 1e-3);
}

// A magnetic atom of a magnetic phase is looked up without its magnetic
// prefix for the nuclear part and with it for the magnetic form factor.
TEST_F(Lookup, MagneticAtoms) {
  tp::JBT(1) = 10;
  atoms(1, {{"MFE3", "Fe1"}, {"MV3", "V1"}}, 1);
  ls::lookup(1, 1, 2, 0, 1, 0);  // X-ray pattern: fe, v
  EXPECT_EQ(tp::NAM(tp::PTR(1, 1, 1), 1), "fe");
  EXPECT_EQ(tp::NAM(tp::PTR(2, 1, 1), 1), "v");
  ls::lookup(1, 1, 2, 0, 1, 1);  // neutrons: FE, V, then the magnetic species
  EXPECT_EQ(tp::NAM(tp::PTR(1, 1, 1), 1), "FE");
  EXPECT_EQ(tp::NAM(tp::PTR(2, 1, 1), 1), "V");
  const int km = tp::PTR(1, 2, 1);
  ASSERT_GT(km, 0);
  EXPECT_EQ(tp::NAM(km, 1), "MFE3");
  EXPECT_FLOAT_EQ(tp::AC(1, km, 1), 0.3972f);
  EXPECT_NE(tp::AC(8, km, 1), 0.0f);  // <j2> of a row below 96
}

// Species missing from the tables, and too many species, stop the run with
// the atom named.
TEST_F(Lookup, MissingSpeciesAndCapacityStop) {
  atoms(1, {{"Fe", "Fe1"}, {"Xq", "Q7"}});
  try {
    ls::lookup(1, 1, 2, 0, 3, 0);
    FAIL() << "no stop";
  } catch (const crystlib::program_stop& e) {
    EXPECT_EQ(std::string(e.what()), " Some scattering coefficients NOT FOUND");
  }
  EXPECT_NE(files_.listing().find(" => Scattering coefficients NOT FOUND for *Xq* (atom Q7)"), std::string::npos)
      << files_.listing();
  atoms(1, {{"Qq", "Qq1"}});
  EXPECT_THROW(ls::lookup(1, 1, 1, 0, 1, 1), crystlib::program_stop);
  EXPECT_NE(files_.listing().find(" => scattering length NOT FOUND for *Qq* (atom Qq1)"), std::string::npos);
  std::vector<std::pair<std::string, std::string>> many;
  for (const char* el : {"H", "C", "N", "O", "F", "Na", "Mg", "Al", "Si", "P", "S", "Cl", "K", "Ca", "Ti", "Fe", "Ni"})
    many.push_back({el, el});
  atoms(1, many);
  try {
    ls::lookup(1, 1, static_cast<int>(many.size()), 0, 3, 0);
    FAIL() << "no stop";
  } catch (const crystlib::program_stop& e) {
    EXPECT_EQ(std::string(e.what()), " Too many chemical species");
  }
  EXPECT_NE(files_.console().find("Maximum number of chemical species: 16"), std::string::npos);
}

// look_for fills an additional species by its name, turned to lower case.
TEST_F(Lookup, LookForFillsAnAdditionalSpecies) {
  tp::NAM(2, 1) = "SI";
  ls::look_for(2, 1);
  EXPECT_EQ(tp::NAM(2, 1), "si");
  EXPECT_EQ(tp::AC(11, 2, 1), 14.0f);
  tp::NAM(3, 1) = "zz";
  EXPECT_THROW(ls::look_for(3, 1), crystlib::program_stop);
}

// sfint: below and above the table its end values; an abscissa at an inner
// point uses the interval starting there; a one-point table is constant.
TEST(ScatteringTable, Interpolation) {
  strfac_test::model_guard guard;
  const float x[] = {100, 200, 400}, y[] = {10, 6, 2};
  tp::NPSC(1, 1) = 3;
  for (int i = 0; i < 3; ++i) tp::STAR(i + 1, 1, 1) = x[i], tp::AC(i + 1, 1, 1) = y[i];
  const struct {
    float r, want;
  } cases[] = {{0, 10}, {100, 10}, {150, 8}, {200, 6}, {300, 4}, {399.9f, 2.002f}, {400, 2}, {1e4f, 2}};
  for (const auto& c : cases) EXPECT_NEAR(ls::sfint(1, c.r, 1), c.want, 1e-4) << c.r;
  tp::NPSC(2, 1) = 1;
  tp::STAR(1, 2, 1) = 50, tp::AC(1, 2, 1) = 7;
  for (float r : {0.0f, 50.0f, 900.0f}) EXPECT_EQ(ls::sfint(1, r, 2), 7.0f);
}

}  // namespace
