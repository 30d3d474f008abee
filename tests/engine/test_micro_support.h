// Support of the microstructure tests: a model with small run dimensions, one
// phase in one constant-wavelength pattern set up from a space-group symbol
// and a cell (its packed reciprocal metric in items 6 to 11), and the model
// put back to its initial state afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_symmetry_build.h"
#include "engine/afpd_par.h"
#include "engine/fmicro.h"
#include "engine/zv_init.h"
#include "packed_metric.h"

namespace micro_test {

namespace tp = engine::tessival_params;
namespace ms = engine::micro_structure_mod;

class MicroModel : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = {tp::MaxPOINT, tp::MaxREFLT, tp::N_PATT, tp::NPHASE};
    engine::tessival_init::init_val();
    tp::MaxPOINT = 200;
    tp::MaxREFLT = 100;
    tp::N_PATT = 1;
    tp::NPHASE = 1;
    tp::allocate_arrays();
    engine::tessival_init::init_val();
    tp::IXUNIT(1) = 0;
    tp::LAMDA(1, 1) = 1.5406f;
    tp::LAMDA(2, 1) = 1.5444f;
    // No width terms but those a test sets.
    for (int j : {1, 3, 4, 5, 15}) tp::PAR(1, j, 1) = 0.0f;
  }
  void TearDown() override {
    tp::deallocate_all();
    tp::MaxPOINT = saved_[0];
    tp::MaxREFLT = saved_[1];
    tp::N_PATT = saved_[2];
    tp::NPHASE = saved_[3];
    engine::tessival_init::init_val();
  }

  // Phase 1 with the group of symbol and the cell; the packed metric from the
  // cell's reciprocal metric tensor.
  static void set_phase(const std::string& symbol, float a, float b, float c, float al, float be, float ga) {
    crystlib::crystallographic_symmetry::set_spacegroup(symbol, tp::Spgr(1));
    crystlib::crystal_types::set_crystal_cell({a, b, c}, {al, be, ga}, tp::cellp(1));
    const float cell[6] = {a, b, c, al, be, ga};
    for (int j = 0; j < 6; ++j) tp::SAVEC(1, j + 1, 1) = cell[j];
    store_packed_metric();
  }

  // Items first .. first + n - 1 set to distinct non-zero values.
  static void set_coefficients(int first, int n, float scale = 1.0f) {
    for (int i = 0; i < n; ++i) tp::PAR(1, first + i, 1) = scale * (0.3f + 0.17f * static_cast<float>(i));
  }

  static float s2_of(const ms::vec3f& h) { return ms::packed_s2(ms::packed_metric(1, 1), h); }

  static float strain_of(const ms::vec3f& h, float* der = nullptr) {
    float v = 0.0f;
    ms::strain(1, 1, h(1), h(2), h(3), 1, v, s2_of(h), ms::packed_metric(1, 1), der);
    return v;
  }
  static float size_of(const ms::vec3f& h, float* der = nullptr, int iref = 1) {
    float v = 0.0f;
    ms::sizef(1, iref, 1, h(1), h(2), h(3), 1, v, s2_of(h), ms::packed_metric(1, 1), der);
    return v;
  }
  static float shift_of(const ms::vec3f& h, float q, float* der = nullptr, int iref = 1) {
    float v = 0.0f;
    ms::shifhkl(1, iref, 1, h(1), h(2), h(3), 1, q, v, s2_of(h), ms::packed_metric(1, 1), der);
    return v;
  }

 private:
  std::array<int, 4> saved_{};
};

}  // namespace micro_test
