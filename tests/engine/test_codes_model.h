// A clean parameter model for the tests of the codeword, constraint and name
// routines: every table they read or write cleared, a job of npatt patterns
// and nphase phases, all patterns refined and every phase in every pattern.
#pragma once

#include <algorithm>
#include <array>
#include <type_traits>

#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_string_util_findfmt.h"
#include "engine/afpd_par.h"
#include "engine/cellx.h"
#include "engine/zv_codes.h"

namespace codes_test {

namespace tp = engine::tessival_params;

// Fills the whole storage in one flat pass, so the number of dimensions doesn't matter. T{} is
// zero for numbers and empty for strings, which lets one helper clear code tables and text alike.
template <class Arr>
void clear_array(Arr& a) {
  using T = typename std::decay_t<Arr>::value_type;
  std::fill(a.data(), a.data() + a.size(), T{});
}

// Tables not listed here keep what an earlier test left in them, so a routine that starts using
// another one needs it added.
inline void reset_model(int npatt = 1, int nphase = 1, int maxparam = 500) {
  clear_array(tp::XL), clear_array(tp::A), clear_array(tp::LP);
  clear_array(tp::PAR), clear_array(tp::APAR), clear_array(tp::LPAR);
  clear_array(tp::GLB), clear_array(tp::AGLB), clear_array(tp::LGLB);
  clear_array(tp::PVK), clear_array(tp::AVK), clear_array(tp::LVK);
  clear_array(tp::NATOM), clear_array(tp::NVK), clear_array(tp::JBT), clear_array(tp::JHELIX),
      clear_array(tp::ISYM), clear_array(tp::IANIS), clear_array(tp::NUMSPG), clear_array(tp::N_CMD),
      clear_array(tp::IFURT), clear_array(tp::ISHIF), clear_array(tp::N_domains), clear_array(tp::MagDom_set);
  clear_array(tp::N_T), clear_array(tp::ATEXT), clear_array(tp::PHSNM), clear_array(tp::CMD_TEXT),
      clear_array(tp::NAMEF), clear_array(tp::DLIM), clear_array(tp::IRF), clear_array(tp::NPRO),
      clear_array(tp::IXUNIT), clear_array(tp::NBCKGD), clear_array(tp::SUPPRESS);
  // Tests that want the opposite propagation vectors put "Y" for their phase, and 3 vectors then
  // become 6.
  std::fill(tp::GENK.data(), tp::GENK.data() + tp::GENK.size(), std::string("N"));
  std::fill(tp::AFFpat.data(), tp::AFFpat.data() + tp::AFFpat.size(), 1);
  std::fill(tp::JCONTR.data(), tp::JCONTR.data() + tp::JCONTR.size(), 1);
  for (int s = 1; s <= tp::N_MAGDOM_SETS; ++s) tp::MagDom(s) = tp::magdom_set_type{};
  // Runs to the capacity NPHT, not to nphase, so a symmetry or cell set by an earlier job with
  // more phases can't survive.
  for (int p = 1; p <= tp::NPHT; ++p) {
    tp::Spgr(p) = crystlib::crystallographic_symmetry::group_symmetry_type{};
    tp::cellp(p) = crystlib::crystal_types::Cell_Type{};
  }
  clear_array(engine::tessival_codes::cell_done);
  engine::tessival_codes::Maximum_Lcode = 0;
  tp::N_PATT = npatt;
  tp::NPHASE = nphase;
  tp::MaxPARAM = maxparam;
  tp::MAXS = 0;
  tp::ICRYG = 0;
  tp::Automatic = false;
  tp::code_splitted = false;
  // Bounds are inclusive: the default 500 gives 501 elements, 0 to 500.
  tp::VALX.allocate(std::array<crystlib::fb, 1>{crystlib::fb{0, maxparam}});
  tp::NAMPAR.allocate(maxparam);
  // A refused request leaves 100 here, which the next row of a test loop would otherwise read as
  // its own error.
  crystlib::string_utilities::iErr_fmt = 0;
  crystlib::string_utilities::init_findfmt();
  crystlib::math_gen::set_epsg_default();
  engine::cellx::aa = engine::cellx::b = engine::cellx::c = 0.0f;
  engine::cellx::alpha = engine::cellx::beta = engine::cellx::gamma = 0.0f;
  engine::cellx::al = crystlib::mat3f{};
}

// A model left clean after the test too.
class CodesModel : public ::testing::Test {
 protected:
  // Runs once per test, so tests looping over several cases call reset_model themselves between
  // them.
  void SetUp() override { reset_model(); }
  void TearDown() override { reset_model(); }
};

}  // namespace codes_test
