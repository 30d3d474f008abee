// Support of the reflection-list tests: a model with small run dimensions,
// phases and constant-wavelength patterns set up by hand, the listing on a
// scratch file, and the model put back to its initial state afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_symmetry_build.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/zv_init.h"
#include "test_run_control_support.h"

namespace reflections_test {

namespace tp = engine::tessival_params;

class ReflectionModel : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = {tp::MaxPOINT, tp::MaxREFLT, tp::N_PATT, tp::NPHASE};
    saved_memo_ = tp::memo;
    engine::tessival_init::init_val();
    tp::MaxPOINT = 2000;
    tp::MaxREFLT = 3000;
    tp::N_PATT = 2;
    tp::NPHASE = 1;
    tp::allocate_arrays();
    engine::tessival_init::init_val();
    crystlib::units::open_unit(7, "listing.out", "replace", "asis", "write");
  }
  void TearDown() override {
    crystlib::units::close_all();
    tp::deallocate_all();
    tp::MaxPOINT = saved_[0];
    tp::MaxREFLT = saved_[1];
    tp::N_PATT = saved_[2];
    tp::NPHASE = saved_[3];
    engine::tessival_init::init_val();
    tp::memo = saved_memo_;
  }

  // Phase iph with a space-group symbol and a cell, contributing to pattern
  // ipatt as a profile-matching phase with one atom (no structure factor and
  // no intensity estimate are needed), pseudo-Voigt peaks.
  static void set_phase(int iph, const std::string& symbol, float a, float b, float c, float al, float be, float ga,
                        int ipatt = 1) {
    tp::NPHASE = std::max(tp::NPHASE, iph);
    tp::SYMB(iph) = symbol;
    crystlib::crystallographic_symmetry::set_spacegroup(symbol, tp::Spgr(iph));
    crystlib::crystal_types::set_crystal_cell({a, b, c}, {al, be, ga}, tp::cellp(iph));
    const float cell[6] = {a, b, c, al, be, ga};
    for (int j = 0; j < 6; ++j) tp::PAR(iph, 6 + j, ipatt) = cell[j];
    tp::PAR(iph, 1, ipatt) = 1.0f;
    tp::JBT(iph) = 2;
    tp::NATOM(iph) = 1;
    tp::JCONTR(iph, ipatt) = 1;
    tp::NPRO(iph, ipatt) = 5;
    tp::IRF(iph, ipatt) = 0;
  }

  // A constant-wavelength X-ray pattern in Bragg-Brentano geometry with points
  // from thmin to thmax in steps of step.
  static void set_pattern(int p, float thmin, float step, float thmax, float lambda1, float lambda2) {
    tp::IXUNIT(p) = 0;
    tp::JOBTYP(p) = 0;
    tp::ILOR(p) = 0;
    tp::ICORR(p) = 0;
    tp::IRESO(p) = 0;
    tp::THMIN(p) = thmin;
    tp::STEP(p) = step;
    tp::THMAX(p) = thmax;
    tp::LAMDA(1, p) = lambda1;
    tp::LAMDA(2, p) = lambda2;
    tp::RATIO(1, p) = 1.0f;
    tp::RATIO(2, p) = 0.5f;
    tp::WDT(p) = 8.0f;
    tp::CTHM(p) = 0.8f;
    for (int w = 1; w <= 2; ++w) {
      tp::U(w, p) = 0.01f;
      tp::VV(w, p) = -0.005f;
      tp::W(w, p) = 0.01f;
    }
    const int n = std::min(tp::MaxPOINT, static_cast<int>(std::lround((thmax - thmin) / step)) + 1);
    tp::NPTS(p) = n;
    tp::ICONSTEP(p) = 1;
    for (int i = 1; i <= n; ++i) tp::TXV(i, p) = thmin + static_cast<float>(i - 1) * step;
  }

  run_control_test::scratch_dir dir_{::testing::UnitTest::GetInstance()->current_test_info()->name()};

 private:
  std::array<int, 4> saved_{};
  long long saved_memo_ = 0;
};

}  // namespace reflections_test
