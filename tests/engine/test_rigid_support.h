// Support of the rigid-body tests: the committed fixture of independent
// numbers, a guard that saves the parts of the parameter model the set-up
// changes and clears the module state, and builders of rigid-body phases.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "crystlib/otl_cryst_types.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/zvrgb.h"

namespace rigid_test {

namespace tp = engine::tessival_params;
namespace rb = engine::rigid_body;
using crystlib::mat3f;
using crystlib::vec3f;

// The fixture: every line a key and its numbers (labels kept as text).
struct fixture_line {
  std::string key;
  std::vector<std::string> words;
  double num(std::size_t i) const { return std::stod(words.at(i)); }
};
inline const std::vector<fixture_line>& fixture() {
  static const std::vector<fixture_line> lines = [] {
    std::vector<fixture_line> v;
    std::ifstream in(std::string(TEST_DATA_DIR) + "/engine/rigid/rigid_fixture.txt");
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream s(line);
      fixture_line f;
      s >> f.key;
      for (std::string w; s >> w;) f.words.push_back(w);
      v.push_back(f);
    }
    return v;
  }();
  return lines;
}
inline std::vector<fixture_line> lines_of(const std::string& key) {
  std::vector<fixture_line> v;
  for (const auto& l : fixture())
    if (l.key == key) v.push_back(l);
  return v;
}

// Saves the model items the set-up reads or writes and restores them; the
// rigid-body module starts and ends cleared.
class model_guard {
 public:
  model_guard()
      : XL_(tp::XL), A_(tp::A), LP_(tp::LP), IMAGR_(tp::IMAGR), IKV_(tp::IKV), ATEXT_(tp::ATEXT), NTYP_(tp::NTYP),
        NATOM_(tp::NATOM), JBT_(tp::JBT), PAR_(tp::PAR), LPAR_(tp::LPAR), APAR_(tp::APAR), cellp_(tp::cellp),
        cr_(tp::phase_cr_orth), oc_(tp::phase_orth_cr), oct_(tp::phase_orth_cr_t),
        scalars_(tp::ICRYG, tp::Uij_flag, tp::NPHASE, engine::fcal1::ICYCLE), filenam_(engine::tessival_inout::FILENAM) {
    rb::reset_rigid_body();
    // A refinement job, as a new process starts: a search job of an earlier
    // test changes how the groups are set up.
    tp::ICRYG = 0;
    tp::Uij_flag = 0;
  }
  ~model_guard() {
    tp::XL = XL_, tp::A = A_, tp::LP = LP_, tp::IMAGR = IMAGR_, tp::IKV = IKV_, tp::ATEXT = ATEXT_;
    tp::NTYP = NTYP_, tp::NATOM = NATOM_, tp::JBT = JBT_, tp::PAR = PAR_, tp::LPAR = LPAR_, tp::APAR = APAR_;
    tp::cellp = cellp_, tp::phase_cr_orth = cr_, tp::phase_orth_cr = oc_, tp::phase_orth_cr_t = oct_;
    std::tie(tp::ICRYG, tp::Uij_flag, tp::NPHASE, engine::fcal1::ICYCLE) = scalars_;
    engine::tessival_inout::FILENAM = filenam_;
    rb::reset_rigid_body();
  }
  model_guard(const model_guard&) = delete;
  model_guard& operator=(const model_guard&) = delete;

 private:
  tp::rarray<2> XL_, A_;
  tp::iarray<2> LP_;
  tp::iarray<1> IMAGR_, IKV_;
  tp::tarray<1> ATEXT_, NTYP_;
  tp::iarray<1> NATOM_, JBT_;
  tp::rarray<3> PAR_;
  tp::iarray<3> LPAR_;
  tp::rarray<3> APAR_;
  crystlib::farray<crystlib::crystal_types::Cell_Type, 1> cellp_;
  crystlib::farray<mat3f, 1> cr_, oc_, oct_;
  std::tuple<int, int, int, int> scalars_;
  std::string filenam_;
};

// Phase ph as a rigid-body phase of the cell (x along a).
inline void set_phase(int ph, float a, float b, float c, float al, float be, float ga) {
  crystlib::crystal_types::set_crystal_cell(vec3f{a, b, c}, vec3f{al, be, ga}, tp::cellp(ph), "A");
  tp::phase_cr_orth(ph) = tp::cellp(ph).Cr_Orth_cel;
  tp::phase_orth_cr(ph) = tp::cellp(ph).Orth_Cr_cel;
  tp::phase_orth_cr_t(ph) = crystlib::transpose(tp::cellp(ph).Orth_Cr_cel);
  tp::JBT(ph) = 4;
}

// Atom n of the run: label, type, parameters 1..16 (the rest 0) and the kind
// of its internal coordinates.
inline void set_atom(int n, const std::string& label, const std::string& type, std::vector<float> p, int kind = 0) {
  tp::ATEXT(n) = label;
  tp::NTYP(n) = type;
  for (int k = 1; k <= tp::NAT_P; ++k) tp::XL(n, k) = 0.0f;
  for (std::size_t k = 0; k < p.size(); ++k) tp::XL(n, static_cast<int>(k) + 1) = p[k];
  tp::IMAGR(n) = kind;
}

inline vec3f frac(int a) { return {tp::XL(a, 1), tp::XL(a, 2), tp::XL(a, 3)}; }

// The message of the stop that f ends the run with ("" when it does not).
template <class F>
std::string stop_text(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace rigid_test
