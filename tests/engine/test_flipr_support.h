// Support of the flipping-ratio, magnetic form-factor and density-map tests:
// a guard that puts back every part of the parameter model these tests set,
// one-phase set-up (cell, operators, atoms with form-factor kinds and their
// orbital records), and a radial quadrature.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_symmetry_build.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/flipr.h"

namespace flipr_test {

namespace tp = engine::tessival_params;
namespace fm = engine::flipr_mod;
using crystlib::vec3f;

// Saves the model items the tests change and restores them on destruction
// (in reverse order), with the work arrays allocated for the test when the
// run had none.
class model_guard {
 public:
  model_guard() {
    keep(tp::XL), keep(tp::A), keep(tp::LP), keep(tp::NTYP), keep(tp::ATEXT), keep(tp::PTR), keep(tp::AC);
    keep(tp::DFP), keep(tp::DFPP), keep(tp::NAM), keep(tp::den_nlm), keep(tp::sp_pointers), keep(tp::N_T);
    keep(tp::IVEC), keep(tp::TR), keep(tp::PAR), keep(tp::LPAR), keep(tp::APAR), keep(tp::IEXTINC);
    keep(tp::R_LAMBDA), keep(tp::IPOW), keep(tp::cellp), keep(tp::Spgr), keep(tp::MAXS), keep(tp::ICRYG);
    keep(tp::JFOU), keep(tp::JCIL), keep(tp::polarp), keep(tp::polarm), keep(tp::flip_nuclear), keep(tp::NATOM);
    keep(tp::N_PATT), keep(engine::tessival_inout::FILENAM);
    allocated_ = !tp::arrays_allocated || tp::N_PATT_allocated < 1;
    if (allocated_) {
      memo_ = tp::memo;
      if (tp::N_PATT < 1) tp::N_PATT = 1;
      tp::allocate_arrays();
    } else {
      keep(tp::GAM), keep(tp::REFS), keep(tp::ICOD), keep(tp::IREFS), keep(tp::GGI), keep(tp::CCI);
      keep(tp::ASFA), keep(tp::BSFA), keep(tp::PHASEN), keep(tp::DERIV);
    }
    fm::reset_warnings();
  }
  ~model_guard() {
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) (*it)();
    if (allocated_) {
      tp::deallocate_all();
      tp::memo = memo_;
    }
    fm::reset_warnings();
  }
  model_guard(const model_guard&) = delete;
  model_guard& operator=(const model_guard&) = delete;

 private:
  template <class T>
  void keep(T& x) {
    undo_.push_back([&x, c = x]() { x = c; });
  }
  std::vector<std::function<void()>> undo_;
  bool allocated_ = false;
  long long memo_ = 0;
};

// Phase 1 with the cell and the space group given; its operators copied into
// IVEC/TR are not used by these helpers (see set_operators).
inline void set_phase(const vec3f& cell, const vec3f& ang, const std::string& group = "P 1") {
  crystlib::crystal_types::set_crystal_cell(cell, ang, tp::cellp(1));
  crystlib::crystallographic_symmetry::set_spacegroup(group, tp::Spgr(1));
}

// The operators of the phase as the engine keeps them: reference rotation
// numbers (1 = identity, 2 = 2-fold along z, 16 = 4-fold (-y,x,z), ...) and
// translations.
inline void set_operators(const std::vector<int>& rot, const std::vector<vec3f>& tr) {
  for (size_t k = 0; k < rot.size(); ++k) {
    tp::IVEC(1, int(k) + 1) = rot[k];
    for (int i = 1; i <= 3; ++i) tp::TR(1, int(k) + 1, i) = tr[k](i);
  }
}

// Atom j with the kind, position, species pointers (negative for a
// form-factor kind) and an orbital record r (0: none) with words nl and the
// identity rotation.
inline void set_atom(int j, const std::string& kind, const vec3f& x, int record = 0, std::vector<int> nl = {}) {
  tp::NTYP(j) = kind;
  tp::ATEXT(j) = "At" + std::to_string(j);
  for (int i = 1; i <= 3; ++i) tp::XL(j, i) = x(i);
  tp::XL(j, 4) = 0.0f;
  tp::XL(j, 5) = 1.0f;
  for (int k = 6; k <= tp::NAT_P; ++k) tp::XL(j, k) = 0.0f;
  for (int k = 1; k <= tp::NAT_P; ++k) tp::LP(j, k) = 0, tp::A(j, k) = 1.0f;
  tp::N_T(j) = 4;
  tp::sp_pointers(j) = record;
  if (record > 0) {
    auto& d = tp::den_nlm(record);
    for (int w = 1; w <= 6; ++w) d.nl(w) = w <= int(nl.size()) ? nl[size_t(w - 1)] : 0;
    for (int a = 1; a <= 3; ++a)
      for (int b = 1; b <= 3; ++b) d.mat(a, b) = a == b ? 1.0f : 0.0f;
  }
}

// Integral over [0, rmax] of f by the composite Simpson rule on n intervals.
inline double simpson(const std::function<double(double)>& f, double rmax, int n = 40000) {
  const double h = rmax / n;
  double s = f(0.0) + f(rmax);
  for (int i = 1; i < n; ++i) s += (i % 2 ? 4.0 : 2.0) * f(i * h);
  return s * h / 3.0;
}

}  // namespace flipr_test
