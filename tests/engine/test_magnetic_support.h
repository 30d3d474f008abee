// Support of the magnetic structure-factor tests: a guard that puts back
// every model item the tests set, the structures of the committed fixture
// (tests/data/engine/magnetic/cases.txt, summed over the atoms of the cell by
// scripts/gen_magnetic_fixture.py) and the phase set-up from one of them.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_symmetry.h"
#include "engine/afpd_par.h"
#include "engine/zv_mag.h"

namespace magnetic_test {

namespace tp = engine::tessival_params;
namespace zm = engine::zv_mag;
using vec3f = zm::vec3f;
using mat3i = zm::mat3i;

// Copies of the given model items, put back on destruction.
template <class... T>
class keep {
 public:
  // The constructor binds references to the items and copies their values in the same order, so
  // each copy is paired with its item by position. The template arguments spelled out in the
  // members of model_guard must follow the order and types of the constructor's arguments, or the
  // code does not compile.
  explicit keep(T&... items) : refs_(items...), vals_(items...) {}
  // Assigning to a tuple of references writes through them, so this copies the values back into
  // the model items and rebinds nothing.
  ~keep() { refs_ = vals_; }
  keep(const keep&) = delete;
  keep& operator=(const keep&) = delete;

 private:
  std::tuple<T&...> refs_;
  std::tuple<T...> vals_;
};

// The model items of a magnetic phase in pattern 1, and the work arrays
// (allocated here when no earlier test did).
class model_guard {
 public:
  // The keep members are built before the body runs, so they hold the values from before
  // MagDom_set is cleared and N_PATT is raised.
  model_guard()
      : atoms_(tp::XL, tp::A, tp::LP, tp::N_T, tp::ATEXT, tp::IMAGR, tp::IKV, tp::PTR),
        phase_(tp::NPHASE, tp::N_PATT, tp::MAXS, tp::ICRYG, tp::NATOM, tp::JBT, tp::ICET, tp::MLTG, tp::FLAT,
               tp::NLATTI, tp::IVEC, tp::TR, tp::NMAGR, tp::MVEC, tp::PMAG, tp::INV_TEMP, tp::NVK, tp::GENK, tp::PVK,
               tp::k_equiv_minus_k, tp::JHELIX, tp::ISYM, tp::N_BAS, tp::ICOMPL, tp::mag_prep, tp::cellp),
        more_(tp::BASR, tp::BASI, tp::AC, tp::NSCAT, tp::CONE, tp::DCON1, tp::DCON2, tp::PHI_H, tp::THETA_H,
              tp::PHSNM, tp::GLB, tp::THMIN, tp::THMAX, tp::NEXCRG, tp::ALOW, tp::AHIGH, tp::NUMOR, tp::TSAMP),
        integ_(tp::PAR, tp::APAR, tp::LPAR, tp::CHIRAL, tp::MAG_MOD, tp::MagDom_set, tp::NDEPR, tp::nk),
        numlat_(tp::Spgr(1).NumLat) {
    // No phase starts with a set of magnetic domains (the kept values come
    // back at the end).
    tp::MagDom_set.fill(0);
    // The work arrays may not exist yet, so they are copied in the body and not by a keep member.
    // The outcome is remembered because the destructor must either release the arrays or put their
    // contents back, to match what was done here.
    allocated_here_ = !tp::arrays_allocated || tp::N_PATT_allocated < 1;
    if (allocated_here_) {
      saved_memo_ = tp::memo;
      // phase_ already holds the old count, so raising it from 0 to 1 is undone when phase_ is
      // destroyed.
      if (tp::N_PATT < 1) tp::N_PATT = 1;
      tp::allocate_arrays();
    } else {
      work_ = {tp::FF, tp::BSFA};
      deriv_ = tp::DERIV;
      iwork_ = {tp::IHKL, tp::IREFS, tp::MLT};
      refs_ = tp::REFS;
      y_ = tp::Y;
    }
  }
  // This body runs before the keep members are destroyed, so the arrays are released or refilled
  // while the model items still have the test's values. Those items are put back afterwards.
  ~model_guard() {
    tp::Spgr(1).NumLat = numlat_;
    if (allocated_here_) {
      tp::deallocate_all();
      tp::memo = saved_memo_;
    } else {
      // The indices follow the order in which the constructor filled the vectors: FF, BSFA and
      // IHKL, IREFS, MLT.
      tp::FF = work_[0], tp::BSFA = work_[1], tp::DERIV = deriv_;
      tp::IHKL = iwork_[0], tp::IREFS = iwork_[1], tp::MLT = iwork_[2];
      tp::REFS = refs_;
      tp::Y = y_;
    }
  }
  model_guard(const model_guard&) = delete;
  model_guard& operator=(const model_guard&) = delete;

 private:
  keep<tp::rarray<2>, tp::rarray<2>, tp::iarray<2>, tp::iarray<1>, tp::tarray<1>, tp::iarray<1>, tp::iarray<1>,
       tp::iarray<3>>
      atoms_;
  keep<int, int, int, int, tp::iarray<1>, tp::iarray<1>, tp::iarray<1>, tp::iarray<1>, tp::rarray<1>, tp::iarray<1>,
       tp::iarray<2>, tp::rarray<3>, tp::iarray<1>, tp::iarray<3>, tp::rarray<3>, tp::iarray<2>, tp::iarray<1>,
       tp::tarray<1>, tp::rarray<3>, tp::iarray<2>, tp::iarray<1>, tp::iarray<1>, tp::iarray<1>, tp::iarray<2>,
       tp::iarray<1>, crystlib::farray<crystlib::crystal_types::Cell_Type, 1>>
      phase_;
  keep<tp::rarray<4>, tp::rarray<4>, tp::rarray<3>, tp::iarray<1>, tp::rarray<2>, tp::rarray<2>, tp::rarray<2>,
       tp::rarray<1>, tp::rarray<1>, tp::tarray<1>, tp::rarray<2>, tp::rarray<1>, tp::rarray<1>, tp::iarray<1>,
       tp::rarray<2>, tp::rarray<2>, tp::iarray<1>, tp::rarray<1>>
      more_;
  keep<tp::rarray<3>, tp::rarray<3>, tp::iarray<3>, tp::larray<1>, tp::iarray<3>, tp::iarray<1>, tp::iarray<1>,
       tp::iarray<1>>
      integ_;
  int numlat_;
  bool allocated_here_ = false;
  long long saved_memo_ = 0;
  std::vector<tp::rarray<2>> work_;
  tp::rarray<1> deriv_;
  std::vector<tp::iarray<2>> iwork_;
  tp::rarray<3> refs_;
  tp::rarray<2> y_;
};

// A symmetry operator of a case. tr is the factor its magnetic matrix gets, 1 or -1 for time
// reversal.
struct op_def {
  mat3i rot;
  vec3f t;
  int tr = 1;
};
// set_phase spreads an atom over the XL items: x to 1 to 3, biso to 4, occ to 5, slots to 6 to 11
// and magph to 12.
struct atom_def {
  float x[3] = {};
  float biso = 0, occ = 1;
  float slots[6] = {};  // slots 6 to 11
  float magph = 0;
};
// G holds the integer indices and ihkl the number of the propagation vector added to them, counted
// from 1, with 0 for none.
struct refl_def {
  int G[3] = {};
  int ihkl = 0;
  double fm2 = 0;
};
struct mag_case {
  std::string name, kind, genk = "N";
  int jbt = 1, icent = 1, tr = 1, hel = 0;
  float cell[6] = {};
  float ff[7] = {};
  std::vector<vec3f> kvecs;
  std::vector<op_def> ops;
  std::vector<atom_def> atoms;
  std::vector<refl_def> refl;
};

// The first word of a line selects what it holds; blank lines and unknown words are passed over. A
// case is stored only at its "end" line. A file that cannot be opened gives an empty list, which
// find_case then reports as a missing case.
inline std::vector<mag_case> load_cases() {
  std::ifstream in(std::filesystem::path(TEST_DATA_DIR) / "engine" / "magnetic" / "cases.txt");
  std::vector<mag_case> out;
  mag_case c;
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    std::string key;
    s >> key;
    if (key == "case") {
      c = mag_case{};
      s >> c.name;
    } else if (key == "kind") {
      std::string k;
      // The string k swallows the label in front of each value, so only the position of the values
      // counts, not the label text.
      s >> c.kind >> k >> c.jbt >> k >> c.icent >> k >> c.tr >> k >> c.hel >> k >> c.genk;
    } else if (key == "cell") {
      for (float& v : c.cell) s >> v;
    } else if (key == "ff") {
      for (float& v : c.ff) s >> v;
    } else if (key == "kvec") {
      vec3f k;
      s >> k(1) >> k(2) >> k(3);
      c.kvecs.push_back(k);
    } else if (key == "op") {
      op_def o;
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) s >> o.rot(i, j);
      s >> o.t(1) >> o.t(2) >> o.t(3) >> o.tr;
      c.ops.push_back(o);
    } else if (key == "atom") {
      atom_def a;
      s >> a.x[0] >> a.x[1] >> a.x[2] >> a.biso >> a.occ;
      for (float& v : a.slots) s >> v;
      s >> a.magph;
      c.atoms.push_back(a);
    } else if (key == "refl") {
      refl_def r;
      s >> r.G[0] >> r.G[1] >> r.G[2] >> r.ihkl >> r.fm2;
      c.refl.push_back(r);
    } else if (key == "end") {
      out.push_back(c);
    }
  }
  return out;
}

// The result refers into the given list, which must outlive it. An unknown name records a failure
// without stopping the test, which goes on with an empty case.
inline const mag_case& find_case(const std::vector<mag_case>& all, const std::string& name) {
  for (const auto& c : all)
    if (c.name == name) return c;
  ADD_FAILURE() << "no fixture case " << name;
  static mag_case none;
  return none;
}

// Phase 1 of pattern 1 from a fixture case: its operators with one magnetic
// matrix set (the rotation times its time reversal), the centre's time
// reversal, the vectors, the atoms with their moment slots and one
// form-factor species. from_symbol gives the intensity factor the reader
// gives a phase whose operators come from its space-group symbol (the
// centre included).
inline void set_phase(const mag_case& c, int jbt, bool from_symbol = false) {
  // The model items written below are all among those model_guard keeps, so a guard must be alive
  // around the call. An item added here needs adding there too, or it leaks into later tests.
  tp::NPHASE = 1;
  tp::N_PATT = 1;
  tp::MAXS = 0;
  tp::ICRYG = 0;
  tp::JBT(1) = jbt;
  tp::ICET(1) = c.icent;
  const int nops = static_cast<int>(c.ops.size());
  tp::MLTG(1) = nops;
  tp::NMAGR(1) = 1;
  for (int g = 1; g <= nops; ++g) {
    const int n = crystlib::crystallographic_symmetry::searchop(c.ops[g - 1].rot, 1, 36);
    tp::IVEC(1, g) = n;
    for (int i = 1; i <= 3; ++i) tp::TR(1, g, i) = c.ops[g - 1].t(i);
    // The sign carries the time reversal: operator number 5 with tr -1 is stored as -5.
    tp::MVEC(1, 1, g) = n * c.ops[g - 1].tr;
    tp::PMAG(1, 1, g) = 0.0f;
  }
  // The centre's time reversal sits in the slot after the last operator, for example slot 5 with
  // four operators.
  tp::INV_TEMP(1, nops + 1) = c.tr;
  tp::Spgr(1).NumLat = 1;
  // A centred phase from a symbol gets 4 and so FLAT 2; otherwise both are 1.
  tp::NLATTI(1) = (c.icent == 2 && from_symbol) ? 4 : 1;
  tp::FLAT(1) = std::sqrt(static_cast<float>(tp::NLATTI(1)));
  crystlib::crystal_types::set_crystal_cell(vec3f{c.cell[0], c.cell[1], c.cell[2]},
                                            vec3f{c.cell[3], c.cell[4], c.cell[5]}, tp::cellp(1));
  const int nk = static_cast<int>(c.kvecs.size());
  tp::NVK(1) = nk;
  tp::GENK(1) = c.genk;
  for (int v = 1; v <= nk; ++v) {
    // A vector is equivalent to its negative when twice each component is an integer: 0.5 gives 1
    // and passes, 0.23 gives 0.46 and fails. A genk of "Y" rules it out for every vector.
    bool eq = c.genk != "Y";
    for (int i = 1; i <= 3; ++i) {
      tp::PVK(1, v, i) = c.kvecs[v - 1](i);
      const float t = 2.0f * c.kvecs[v - 1](i);
      if (std::fabs(t - std::round(t)) > 1e-5f) eq = false;
    }
    // Here the vector comes first and the phase second, the reverse of PVK.
    tp::k_equiv_minus_k(v, 1) = eq ? 1 : 0;
  }
  tp::JHELIX(1) = c.hel;
  tp::ISYM(1) = 1;
  tp::NSCAT(1) = 0;
  for (int m = 1; m <= 7; ++m) tp::AC(m, 1, 1) = c.ff[m - 1];
  const int nat = static_cast<int>(c.atoms.size());
  tp::NATOM(1) = nat;
  for (int a = 1; a <= nat; ++a) {
    const atom_def& d = c.atoms[a - 1];
    // Clearing the whole row first keeps values of an earlier test out of the items not set below.
    for (int m = 1; m <= tp::NAT_P; ++m) tp::XL(a, m) = 0.0f, tp::LP(a, m) = 0, tp::A(a, m) = 0.0f;
    for (int i = 0; i < 3; ++i) tp::XL(a, i + 1) = d.x[i];
    tp::XL(a, 4) = d.biso;
    tp::XL(a, 5) = d.occ;
    for (int i = 0; i < 6; ++i) tp::XL(a, 6 + i) = d.slots[i];
    tp::XL(a, 12) = d.magph;
    tp::N_T(a) = 1;
    tp::IMAGR(a) = 1;
    tp::IKV(a) = 0;
    // This points at species 1, the column of AC filled above.
    tp::PTR(a, 2, 1) = 1;
    tp::ATEXT(a) = "M" + std::to_string(a);
  }
  tp::mag_prep(1) = 0;
}

// The scattering vector and (sin theta/lambda)^2 of a reflection of the
// phase, written as reflection 1 of pattern 1.
inline void set_reflection(const refl_def& r, vec3f& h, float& s2) {
  // This writes to a work array, so the arrays must be allocated, and set_phase must have stored
  // the vectors and the cell. With G = (1, 0, 0) and vector 1 = (0, 0, 0.23), h becomes (1, 0,
  // 0.23).
  tp::IHKL(1, 1) = r.ihkl;
  for (int i = 1; i <= 3; ++i) h(i) = static_cast<float>(r.G[i - 1]) + (r.ihkl ? tp::PVK(1, r.ihkl, i) : 0.0f);
  const auto& GR = tp::cellp(1).GR;
  double q = 0;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) q += static_cast<double>(h(i)) * GR(i, j) * h(j);
  // q is 1/d^2 from the reciprocal metric, and (sin theta/lambda)^2 is a quarter of it: a cubic
  // cell of 5 gives 0.04 and 0.01 for 100.
  s2 = static_cast<float>(0.25 * q);
}

}  // namespace magnetic_test
