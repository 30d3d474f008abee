// Support of the tests of the phase sections of the first listing: a model
// reset to its initial values with small work arrays, the listing, summary
// and symmetry file opened in a scratch directory, phases and atoms set up by
// hand, and the comparison of a listing with its golden file.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <type_traits>
#include <string>

#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_string_util_findfmt.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/otl_symmetry_build.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/fwrite_out.h"
#include "engine/zv_init.h"
#include "test_run_control_support.h"
#include "test_work_arrays.h"

namespace listing_phases_test {

namespace tp = engine::tessival_params;
namespace wo = engine::write_out_mod;
using run_control_test::read_file;
using run_control_test::read_lines;

template <class Arr>
void clear_array(Arr& a) {
  using T = typename std::decay_t<Arr>::value_type;
  std::fill(a.data(), a.data() + a.size(), T{});
}

// What the tests set and the initial values leave as they are.
inline void clear_listing_state() {
  for (int s = 1; s <= tp::N_MAGDOM_SETS; ++s) tp::MagDom(s) = tp::magdom_set_type{};
  clear_array(tp::MagDom_set), clear_array(tp::INV_TEMP), clear_array(tp::MVEC), clear_array(tp::PMAG);
  clear_array(tp::MAG_MOD), clear_array(tp::n_shift_general), clear_array(tp::k_equiv_minus_k), clear_array(tp::n_atom_refined);
  clear_array(tp::first_site_occ), clear_array(tp::IMAGR), clear_array(tp::IKV), clear_array(tp::multipl);
  clear_array(tp::Num_refl), clear_array(tp::LP), clear_array(tp::LPAR), clear_array(tp::LGLB), clear_array(tp::LVK);
  // The points of every pattern, which the data reader sets in a run.
  clear_array(tp::NPTS);
  tp::divergence_check = 1;
}

inline void reset_model(int npatt, int nphase) {
  engine::tessival_init::init_val();
  clear_listing_state();
  tp::MaxPOINT = 3000;
  tp::MaxREFLT = 400;
  tp::MaxPARAM = 60;
  tp::MaxOVERL = 50;
  tp::N_PATT = npatt;
  tp::NPHASE = nphase;
  tp::allocate_arrays();
  // The limit lines' steps, sized by the control-file reader in a run.
  if (tp::steppar.size() < tp::MaxPARAM) tp::steppar.allocate(tp::MaxPARAM);
  clear_array(tp::steppar);
  crystlib::string_utilities::iErr_fmt = 0;
  for (int p = 1; p <= npatt; ++p) {
    tp::AFFpat(p) = 1;
    tp::JOBTYP(p) = 0;
    for (int n = 1; n <= nphase; ++n) tp::JCONTR(n, p) = 1;
  }
}

// Phase n with its group, its cell for every pattern and nat atoms.
inline void set_phase(int n, const std::string& symbol, float a, float b, float c, float al, float be, float ga,
                      int nat, const std::string& name) {
  tp::SYMB(n) = symbol;
  tp::PHSNM(n) = name;
  crystlib::crystallographic_symmetry::set_spacegroup(symbol, tp::Spgr(n));
  // The reduced set as the control-file reader stores it: operator codes
  // (hexagonal 25..36) and translations.
  const auto& g = tp::Spgr(n);
  tp::MLTG(n) = g.NumOps;
  for (int k = 1; k <= g.NumOps; ++k) {
    tp::IVEC(n, k) = crystlib::crystallographic_symmetry::searchop(g.SymOp(k).Rot, g.Hexa ? 25 : 1, g.Hexa ? 36 : 24);
    for (int c = 1; c <= 3; ++c) tp::TR(n, k, c) = g.SymOp(k).Tr(c);
  }
  crystlib::crystal_types::set_crystal_cell(crystlib::vec3f{a, b, c}, crystlib::vec3f{al, be, ga}, tp::cellp(n));
  tp::NATOM(n) = nat;
  // As the reader leaves them: the cell constants of every pattern, and the
  // coefficients of 1/d^2 in the profile slots 6 to 11.
  const crystlib::mat3f& gr = tp::cellp(n).GR;
  const float coef[6] = {gr(1, 1), gr(2, 2), gr(3, 3), 2.0f * gr(2, 3), 2.0f * gr(1, 3), 2.0f * gr(1, 2)};
  for (int p = 1; p <= tp::N_PATT; ++p) {
    const float v[6] = {a, b, c, al, be, ga};
    for (int k = 0; k < 6; ++k) {
      tp::SAVEC(n, k + 1, p) = v[k];
      tp::PAR(n, 6 + k, p) = coef[k];
    }
  }
}

inline void set_atom(int k, const std::string& lab, const std::string& typ, float x, float y, float z, float biso,
                     float occ, int nt = 0) {
  tp::ATEXT(k) = lab;
  tp::NTYP(k) = typ;
  tp::XL(k, 1) = x;
  tp::XL(k, 2) = y;
  tp::XL(k, 3) = z;
  tp::XL(k, 4) = biso;
  tp::XL(k, 5) = occ;
  tp::N_T(k) = nt;
}

// A model reset before and after the test, the three output units open in a
// scratch directory while the test runs.
class ListingTest : public ::testing::Test {
 protected:
  explicit ListingTest(const std::string& name = "listing_phases") : dir_(name) {}
  void SetUp() override {
    reset_model(1, 1);
    open_units();
  }
  void TearDown() override {
    crystlib::units::close_all();
    engine::tessival_init::init_val();
    clear_listing_state();
    // The small work arrays go with the test: the next one finds the
    // standard dimensions and no arrays, as a new process does.
    test_work_arrays::release();
  }
  void open_units() {
    crystlib::units::open_unit(wo::lun_out, "t.out", "replace");
    crystlib::units::open_unit(wo::lun_sum, "t.sum", "replace");
    crystlib::units::open_unit(wo::lun_sym, "t.sym", "replace");
  }
  // Closes the units and returns the text written to the file.
  std::string text(const char* file) {
    crystlib::units::close_all();
    return read_file(file);
  }
  // The listing compared with the golden file of that name; with
  // TESSIVAL_WRITE_GOLDEN set the golden file is written instead.
  void expect_golden(const std::string& file, const std::string& golden) {
    const std::string got = read_file(file);
    const std::string path = std::string(TEST_DATA_DIR) + "/engine/listing/" + golden;
    if (std::getenv("TESSIVAL_WRITE_GOLDEN")) {
      run_control_test::write_file(path, got);
      return;
    }
    EXPECT_EQ(got, read_file(path)) << "listing differs from " << path;
  }
  run_control_test::scratch_dir dir_;
};

}  // namespace listing_phases_test
