// Support of the search tests: the search's model items saved and put back,
// and one structure of the cctbx fixture (tests/data/engine/search) as phase 1
// of pattern 1 with its observed intensities, ready for a search.
#pragma once

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/units.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/freflect_code.h"
#include "engine/fstrfac_intint.h"
#include "engine/fsim_anl.h"
#include "engine/fxtal.h"
#include "engine/fxtal_search.h"
#include "test_strfac_support.h"

namespace search_test {

namespace tp = engine::tessival_params;
namespace im = engine::integrated_mod;
namespace sa = engine::sim_anneal;
using strfac_test::fixture_block;

// The factor between the observed intensities and the model's own, whose scale in PAR(1, 1, 1)
// starts at 1.
constexpr float kScale = 2.5f;

// Saves the search's model items and module state and puts them back.
class search_guard {
 public:
  // Every item is copied here, so the guard has to exist before anything writes to the model. A
  // test that changes a further global must have it added to this list, or the change leaks into
  // later tests.
  search_guard() {
    keep(tp::ILI), keep(tp::NUMPAR), keep(tp::JPOUT), keep(tp::VLIM1), keep(tp::VLIM2), keep(tp::NAMPAR),
        keep(tp::steppar), keep(tp::bound_cond), keep(tp::VALX), keep(tp::SVALX), keep(tp::SHF), keep(tp::PAR), keep(tp::LPAR),
        keep(tp::APAR), keep(tp::NOBS), keep(tp::NOBSERV), keep(tp::RMUA), keep(tp::RMUB), keep(tp::RMUC),
        keep(tp::N_domains), keep(tp::R_LAMBDA), keep(tp::ITYPDATA), keep(tp::IEXTINC), keep(tp::NVK),
        keep(tp::IREFS), keep(tp::ICOD), keep(tp::IHKL), keep(tp::IWW), keep(tp::FOBS), keep(tp::SIGM), keep(tp::FF),
        keep(tp::REFS), keep(tp::Spgr), keep(tp::cellp), keep(tp::R_braggs), keep(tp::IOT), keep(tp::LST2),
        keep(tp::SYMB), keep(tp::PHSNM), keep(tp::ISTR), keep(tp::IFURT), keep(tp::IMORE), keep(tp::ISYM),
        keep(tp::NDIC), keep(tp::NMAGC), keep(tp::ATZ), keep(tp::IKV), keep(tp::IMAGR), keep(tp::sp_species), keep(tp::ATM_INFO), keep(tp::PREF), keep(tp::NPRO), keep(tp::MAG_GRP), keep(tp::GENK),
        keep(tp::seed_sa);
    keep(tp::NRELL), keep(tp::T_ini), keep(tp::ANNEAL), keep(tp::ACCEPT), keep(tp::NUM_TEMPS), keep(tp::NUM_therm),
        keep(tp::NCONFG), keep(tp::NSOLU), keep(tp::NSELR), keep(tp::NSCALEF), keep(tp::nalgor),
        keep(tp::initconfig), keep(tp::MCOMPL), keep(tp::TITLE), keep(engine::tessival_inout::FILENAM),
        keep(im::best_tables), keep(im::form_factor_table), keep(engine::fcal1::ICYCLE);
  }
  ~search_guard() {
    for (auto& r : restore_) r();
  }
  // A copied guard would run the restores a second time when it is destroyed.
  search_guard(const search_guard&) = delete;
  search_guard& operator=(const search_guard&) = delete;

 private:
  template <class T>
  void keep(T& a) {
    // The closure holds the item by reference and its earlier value by copy, so the item must
    // outlive the guard.
    restore_.push_back([&a, copy = a] { a = copy; });
  }
  std::vector<std::function<void()>> restore_;
};

// One structure of the fixture as phase 1 of pattern 1 with its observed
// intensities kScale x CORR x |F|^2, in a scratch directory with the
// listing and the summary open.
struct search_scene {
  // Members are built in this order before the constructor body runs, so both guards save the
  // state before it is changed. Destruction runs in reverse: files goes first, then sg, then g.
  strfac_test::model_guard g;
  search_guard sg;
  strfac_test::scratch_listing files;
  fixture_block b;
  std::vector<float> f2;

  search_scene(const std::string& name, const std::string& structure, const std::string& symbol) : files(name) {
    crystlib::units::open_unit(8, "summary.sum", "replace");
    // The loop does not stop at a match, so the last block of that name is taken.
    for (const auto& x : strfac_test::read_fixture("/engine/search/search_structures.txt"))
      if (x.name == structure) b = x;
    strfac_test::load_phase(b);
    tp::ICRYG = 3;
    // IRF 4 selects the single-crystal form |F(h)|^2, which is what f2p holds, rather than the
    // Friedel mean.
    tp::JBT(1) = 0, tp::IRF(1, 1) = 4, tp::IPOW(1) = 0, tp::ITYPDATA(1) = 0, tp::IEXTINC(1) = 0, tp::NVK(1) = 0;
    tp::N_domains(1) = 0, tp::R_LAMBDA(1) = 0.71f;
    tp::RMUA(1, 1) = 1.0f, tp::RMUB(1, 1) = 0.0f, tp::RMUC(1, 1) = 0.0f;
    tp::IOT(1) = 0, tp::LST2(1) = 0;
    crystlib::crystallographic_symmetry::set_spacegroup(symbol, tp::Spgr(1));
    crystlib::crystal_types::set_crystal_cell({b.cell[0], b.cell[1], b.cell[2]}, {b.cell[3], b.cell[4], b.cell[5]},
                                              tp::cellp(1));
    tp::SYMB(1) = symbol, tp::PHSNM(1) = structure, tp::ISYM(1) = 0, tp::MAG_GRP(1) = 0, tp::GENK(1) = "";
    tp::ISTR(1) = tp::IFURT(1) = tp::IMORE(1) = tp::NDIC(1) = tp::NMAGC(1) = 0;
    tp::ATZ(1) = 0.0f;
    tp::NPRO(1, 1) = 0;
    for (int c = 1; c <= 3; ++c) tp::PREF(1, c, 1, 1) = c == 3 ? 1.0f : 0.0f;
    for (int k = 1; k <= tp::MPAR; ++k) tp::PAR(1, k, 1) = 0.0f, tp::LPAR(1, k, 1) = 0, tp::APAR(1, k, 1) = 0.0f;
    const auto& G = tp::cellp(1).GR;
    // The quadratic form in h, k, l meets each off-diagonal element twice, hence the factors 2.
    // The order is hh, kk, ll, kl, hl, hk, stored in slots 6 to 11.
    const float metric[6] = {G(1, 1), G(2, 2), G(3, 3), 2 * G(2, 3), 2 * G(1, 3), 2 * G(1, 2)};
    for (int k = 0; k < 6; ++k) tp::PAR(1, 6 + k, 1) = metric[k];
    // Set after the loop above, which clears every slot.
    tp::PAR(1, 1, 1) = 1.0f;
    // Rows fill downwards from the top of the table: three reflections take MaxREFLT, MaxREFLT - 1
    // and MaxREFLT - 2.
    int r = tp::MaxREFLT + 1;
    for (const auto& x : b.refl) {
      --r;
      tp::IREFS(r, 1) = engine::reflections_mod::irefs_code(x.h[0], x.h[1], x.h[2], 1);
      tp::IHKL(r, 1) = 0, tp::ICOD(r, 1) = 1, tp::IWW(r, 1) = 0, tp::SIGM(r, 1) = 1.0f, tp::FF(r, 1) = 0.0f;
      f2.push_back(static_cast<float>(x.f2p));
    }
    // Must precede prepare(), whose row range comes from first(), which reads NOBS.
    tp::NOBS(1) = tp::NOBSERV(1) = static_cast<int>(b.refl.size());
    prepare();
    // A separate pass, because CORR is ready only after prepare(). Entry i of f2 belongs to row
    // MaxREFLT - i, the inverse of the filling above.
    for (size_t i = 0; i < f2.size(); ++i) {
      const int row = tp::MaxREFLT - int(i);
      tp::FOBS(row, 1) = kScale * tp::CORR(row, 1) * f2[i];
    }
    if (tp::steppar.size() < tp::MaxPARAM) tp::steppar.allocate(tp::MaxPARAM);
    // select() counts up from here, so parameters are selected after construction.
    tp::NRELL = 0;
    tp::T_ini = 10.0f, tp::ANNEAL = 0.9f, tp::ACCEPT = 0.01f, tp::NUM_TEMPS = 20, tp::NUM_therm = 2;
    tp::NCONFG = 20, tp::NSOLU = 3, tp::NSELR = 0, tp::NSCALEF = 1, tp::nalgor = 0, tp::initconfig = 0;
    tp::seed_sa(1) = 12345, tp::MCOMPL = 0;
    tp::TITLE = "COMM search test";
    engine::tessival_inout::FILENAM = "search";
  }
  // The form-factor table and corrections of the phase.
  void prepare() {
    im::set_formfactors(1, 1, 0, last(), first(), im::metric_matrix(1, 1));
    // Dropped together with the table, so that cost() does not answer from values formed before
    // the rebuild.
    sa::reset_cost_cache();
  }
  int last() const { return tp::MaxREFLT; }
  // Lowest occupied row, inclusive: 20 observations give MaxREFLT - 19.
  int first() const { return tp::MaxREFLT - tp::NOBS(1) + 1; }
  // Selected parameter j: number n on the given atom slots (multiplier 1
  // unless given), limits and boundary condition.
  void select(int n, std::vector<std::pair<int, int>> slots, float low, float high, int periodic,
              std::vector<float> mult = {}) {
    // Two indices are in play: j is the order of selection and n the parameter's number. ILI,
    // bound_cond and steppar go by j, while the limits, NUMPAR and NAMPAR go by n.
    const int j = ++tp::NRELL;
    if (tp::bound_cond.size() < tp::MaxPARAM) tp::bound_cond.allocate(tp::MaxPARAM);
    tp::ILI(j) = n, tp::NUMPAR(n) = 1, tp::VLIM1(n) = low, tp::VLIM2(n) = high, tp::bound_cond(j) = periodic;
    tp::steppar(j) = 0.1f;
    tp::NAMPAR(n) = "par_" + std::to_string(n);
    // Slots given the same n move together, each by its multiplier. A short mult is filled up with
    // 1: two slots with {-1} get -1 and 1.
    for (size_t i = 0; i < slots.size(); ++i) {
      tp::LP(slots[i].first, slots[i].second) = n;
      tp::A(slots[i].first, slots[i].second) = i < mult.size() ? mult[i] : 1.0f;
    }
    // MAXS is the highest number in use, not a count: selecting 5 and then 2 leaves it at 5 or
    // above.
    tp::MAXS = std::max(tp::MAXS, n);
  }
  float cost(int lo = 0) {
    float c = 0;
    // A nonzero lo restricts the sum to rows lo to last(), which hold the reflections read first:
    // lo = last() - 9 takes the first ten. The observed sum covers the same rows as the cost.
    const int f = lo ? lo : first();
    sa::calc_cost(1, 1, 0, last(), f, sa::observed_sum(1, 1, last(), f), c);
    return c;
  }
};

// The whole text of a file (empty when it is missing).
inline std::string slurp(const std::string& f) {
  std::ifstream in(f);
  std::stringstream s;
  // With a missing file this inserts no characters and only sets the fail state of s, so str() is
  // still empty.
  s << in.rdbuf();
  return s.str();
}

}  // namespace search_test
