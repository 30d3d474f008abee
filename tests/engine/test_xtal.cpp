// Integrated intensities: the structure factor without derivatives, the
// refinement of a single crystal and of a twinned crystal against |F|^2
// simulated with cctbx (tests/data/engine/xtal, scripts/gen_engine_xtal_fixture.py),
// the observation groups, the twin checks, the report and the calculated
// reflection file.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/program_stop.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/fstrfac.h"
#include "engine/fstrfac_intint.h"
#include "engine/fxtal.h"
#include "engine/zv_init.h"
#include "test_strfac_support.h"

namespace {

namespace tp = engine::tessival_params;
namespace im = engine::integrated_mod;
namespace ff = crystlib::fortran_format;
using strfac_test::fixture_block;

// Saves the model items these tests set beyond those of the structure-factor
// guard and puts them back.
class xtal_guard {
 public:
  xtal_guard() {
    keep(tp::PAR), keep(tp::APAR), keep(tp::LPAR), keep(tp::NOBS), keep(tp::NOBSERV), keep(tp::RMUA), keep(tp::RMUB),
        keep(tp::RMUC), keep(tp::IWGT), keep(tp::N_domains), keep(tp::MEANVAR), keep(tp::chi2_intens),
        keep(tp::R_LAMBDA), keep(tp::SUMIF), keep(tp::SUMIF2), keep(tp::SUMIF2W), keep(tp::ITYPDATA),
        keep(tp::IEXTINC), keep(tp::NVK), keep(tp::n_atom_refined), keep(tp::R_braggs), keep(tp::PL_PRF),
        keep(tp::Ub_given), keep(tp::Num_refl), keep(tp::Spgr), keep(tp::cellp), keep(tp::IOT), keep(tp::THMIN),
        keep(tp::THMAX), keep(tp::DLIM), keep(tp::GENK), keep(tp::ISYM);
    keep(tp::IREFS), keep(tp::ICOD), keep(tp::IHKL), keep(tp::MLT), keep(tp::IWW), keep(tp::FOBS), keep(tp::SIGM),
        keep(tp::FF), keep(tp::GAM), keep(tp::REFS), keep(tp::RJAC), keep(tp::VX), keep(tp::extraSXinfo);
    title_ = tp::TITLE, file_ = engine::tessival_inout::FILENAM;
  }
  ~xtal_guard() {
    for (auto& r : restore_) r();
    tp::TITLE = title_, engine::tessival_inout::FILENAM = file_;
  }

 private:
  template <class T>
  void keep(T& a) {
    restore_.push_back([&a, copy = a] { a = copy; });
  }
  std::vector<std::function<void()>> restore_;
  std::string title_, file_;
};

struct xtal_fixture {
  fixture_block block;
  float metric[6];
  float scale, twin;
  std::vector<std::array<float, 3>> start;
  struct refl {
    int h, k, l;
    float f2, sig, twin;
  };
  std::vector<refl> refls;
  std::vector<double> gn_step, solution;
};

xtal_fixture read_xtal() {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/engine/xtal/p21c_sx.txt");
  xtal_fixture x;
  x.block.cen = 2;
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    std::string key, w;
    s >> key;
    if (key == "metric") {
      for (float& m : x.metric) s >> m;
    } else if (key == "scale") {
      s >> x.scale >> w >> x.twin;
    } else if (key == "mult") {
      s >> x.block.mult;
    } else if (key == "op") {
      fixture_block::op_t o;
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) s >> o.R(i, j);
      s >> o.t[0] >> o.t[1] >> o.t[2];
      x.block.ops.push_back(o);
    } else if (key == "species") {
      fixture_block::species_t sp{};
      s >> sp.label;
      for (float& c : sp.coef) s >> c;
      x.block.species.push_back(sp);
    } else if (key == "atom") {
      fixture_block::atom_t a{};
      std::array<float, 3> st;
      s >> a.label >> a.species >> a.v[0] >> a.v[1] >> a.v[2] >> st[0] >> st[1] >> st[2] >> a.v[3];
      a.v[4] = 1.0f;
      x.block.atoms.push_back(a);
      x.start.push_back(st);
    } else if (key == "refl") {
      xtal_fixture::refl r;
      double stl2;
      s >> r.h >> r.k >> r.l >> stl2 >> r.f2 >> r.sig >> r.twin;
      x.refls.push_back(r);
    } else if (key == "gn_step" || key == "solution") {
      auto& v = key == "gn_step" ? x.gn_step : x.solution;
      for (double d; s >> d;) v.push_back(d);
    }
  }
  return x;
}

// Phase 1 of pattern 1 as a single crystal with the fixture's reflections:
// plain data (twin 0) or the twinned observations (twin 1: a member row of
// domain 1 for h k l, then the closing row of domain 2 for h k -l).
void load_xtal(const xtal_fixture& x, bool twinned) {
  // The model's defaults first, as a run starts from them: an earlier test's
  // control file may have left settings that the phase here does not set.
  engine::tessival_init::init_val();
  strfac_test::load_phase(x.block);
  tp::IRF(1, 1) = 4;
  tp::IPOW(1) = 0;
  tp::ITYPDATA(1) = 0;
  tp::IEXTINC(1) = 0;
  tp::NVK(1) = 0;
  tp::RMUA(1, 1) = 1.0f, tp::RMUB(1, 1) = 0.0f, tp::RMUC(1, 1) = 0.0f;
  tp::IWGT(1) = 0;
  tp::R_LAMBDA(1) = 0.71f;
  tp::chi2_intens(1) = 0.0f;
  tp::n_atom_refined(1) = 0;
  for (int k = 1; k <= 38; ++k) tp::PAR(1, k, 1) = 0.0f, tp::LPAR(1, k, 1) = 0, tp::APAR(1, k, 1) = 0.0f;
  for (int k = 0; k < 6; ++k) tp::PAR(1, 6 + k, 1) = x.metric[k];
  tp::PAR(1, 1, 1) = 1.0f;
  tp::N_domains(1) = twinned ? 2 : 0;
  int r = tp::MaxREFLT + 1;
  double sum = 0, sumf = 0;
  auto row = [&](int h, int k, int l, int code, float F, float sig) {
    --r;
    tp::IREFS(r, 1) = engine::reflections_mod::irefs_code(h, k, l, 1);
    tp::IHKL(r, 1) = 0, tp::ICOD(r, 1) = code, tp::IWW(r, 1) = 0;
    tp::FOBS(r, 1) = F, tp::SIGM(r, 1) = sig;
    tp::extraSXinfo(r, 1) = "";
    if (F >= 0) sum += F, sumf += std::sqrt(F);
  };
  for (const auto& f : x.refls) {
    if (twinned) {
      row(f.h, f.k, f.l, 1, -1.0f, f.sig);
      row(f.h, f.k, -f.l, 2, f.twin, f.sig);
    } else {
      row(f.h, f.k, f.l, 1, f.f2, f.sig);
    }
  }
  tp::NOBS(1) = tp::MaxREFLT - r + 1;
  tp::NOBSERV(1) = static_cast<int>(x.refls.size());
  tp::SUMIF2(1) = static_cast<float>(sum), tp::SUMIF(1) = static_cast<float>(sumf);
  tp::Num_refl(1, 1) = 0;
}

// One least-squares cycle over the n parameters numbered in the model:
// normal equations from the calculation, their solution, the shifts.
std::vector<double> solve_cycle(int n, bool twinned) {
  for (int i = 1; i <= n; ++i) {
    tp::VX(i) = 0.0f;
    for (int j = 1; j <= n; ++j) tp::RJAC(i, j) = 0.0f;
  }
  tp::MAXS = n;
  if (twinned)
    im::calc_integ_intens_domains(1, n);
  else
    im::calc_integ_intens(1, n);
  std::vector<double> M(static_cast<size_t>(n * n)), b(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    b[size_t(i)] = tp::VX(i + 1);
    for (int j = 0; j < n; ++j) M[size_t(i) * n + j] = i <= j ? tp::RJAC(i + 1, j + 1) : tp::RJAC(j + 1, i + 1);
  }
  for (int c = 0; c < n; ++c) {
    for (int r = c + 1; r < n; ++r) {
      const double f = M[size_t(r) * n + c] / M[size_t(c) * n + c];
      for (int j = c; j < n; ++j) M[size_t(r) * n + j] -= f * M[size_t(c) * n + j];
      b[size_t(r)] -= f * b[size_t(c)];
    }
  }
  std::vector<double> d(static_cast<size_t>(n));
  for (int r = n - 1; r >= 0; --r) {
    double s = b[size_t(r)];
    for (int j = r + 1; j < n; ++j) s -= M[size_t(r) * n + j] * d[size_t(j)];
    d[size_t(r)] = s / M[size_t(r) * n + r];
  }
  return d;
}

// Scale and the coordinates of atoms 2 and 3 refined, from the start model.
void refine_positions(const xtal_fixture& x) {
  tp::LPAR(1, 1, 1) = 1, tp::APAR(1, 1, 1) = 1.0f;
  int n = 1;
  for (int j = 2; j <= 3; ++j)
    for (int k = 1; k <= 3; ++k) {
      tp::XL(j, k) = x.start[size_t(j - 1)][size_t(k - 1)];
      tp::LP(j, k) = ++n, tp::A(j, k) = 1.0f;
    }
}

void apply(const std::vector<double>& d) {
  tp::PAR(1, 1, 1) += static_cast<float>(d[0]);
  for (int j = 2; j <= 3; ++j)
    for (int k = 1; k <= 3; ++k) tp::XL(j, k) += static_cast<float>(d[size_t(3 * (j - 2) + k)]);
}

// Phase 1 with the first n fixture reflections (all when n is 0), plain or
// twinned, the model put back afterwards.
struct phase_scene {
  strfac_test::model_guard g;
  xtal_guard xg;
  xtal_fixture x;
  phase_scene(size_t n, bool twinned) : x(read_xtal()) {
    // The reflection store the binary's earlier tests left may be smaller.
    const size_t room = static_cast<size_t>(std::max(tp::MaxREFLT - 20, 2)) / (twinned ? 2 : 1);
    if (n == 0 || n > room) n = std::min(x.refls.size(), room);
    x.refls.resize(n);
    load_xtal(x, twinned);
  }
};

// The same in a scratch directory with the listing and the summary open.
struct report_scene : phase_scene {
  strfac_test::scratch_listing s;
  report_scene(const std::string& name, size_t n) : phase_scene(n, false), s(name) {
    crystlib::units::open_unit(8, "summary.sum", "replace");
  }
};

TEST(IntegratedIntensities, WithoutDerivativesEqualsTheKernelWithDerivatives) {
  strfac_test::model_guard g;
  xtal_guard xg;
  for (const auto& b : strfac_test::read_fixture()) {
    strfac_test::load_phase(b);
    int n = 0;
    for (int j = 1; j <= tp::NATOM(1); ++j)
      for (int k : {1, 2, 3, 4}) tp::LP(j, k) = ++n, tp::A(j, k) = 1.0f;
    tp::MAXS = n;
    for (const auto& r : b.refl) {
      const crystlib::vec3f h{float(r.h[0]), float(r.h[1]), float(r.h[2])};
      for (int i = 1; i <= n; ++i) tp::DERIV(i) = 0.25f;
      float nd = 0, wd = 0;
      im::stfac_nd(1, 1, 1, 1, tp::MLTG(1), tp::NATOM(1), 0, tp::ICET(1), h, float(r.stl2), nd);
      for (int i = 1; i <= n; ++i) ASSERT_EQ(tp::DERIV(i), 0.25f) << b.name;
      engine::structure_factors_mod::stfac(1, 1, 1, tp::MLTG(1), tp::NATOM(1), 0, tp::ICET(1), h.data(),
                                           float(r.stl2), wd);
      EXPECT_NEAR(nd, wd, 1e-6 * std::max(1.0f, wd)) << b.name << " " << r.h[0] << r.h[1] << r.h[2];
      EXPECT_NEAR(nd, r.f2p, 2e-4 * std::max(1.0, r.f2p)) << b.name;
    }
  }
}

// The value without derivatives of a nuclear phase: the same bits of |F|^2
// and of the stored A and B as the pass with derivatives, DERIV left as it
// was; a structure-factor routine other than the model's own is still the
// one called, its derivatives taken back.
TEST(IntegratedIntensities, ValueWithoutDerivativesIsTheSameBitsAndKeepsDeriv) {
  strfac_test::model_guard g;
  xtal_guard xg;
  namespace lk = engine::fcal1::links;
  const lk::sf_routine own = lk::stfac;
  struct restore_link {
    lk::sf_routine f;
    ~restore_link() { lk::stfac = f; }
  } keep{own};
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  for (const auto& b : strfac_test::read_fixture()) {
    strfac_test::load_phase(b);
    tp::JBT(1) = 0;
    int n = 0;
    for (int j = 1; j <= tp::NATOM(1); ++j)
      for (int k : {1, 2, 3, 4, 5}) tp::LP(j, k) = ++n, tp::A(j, k) = 1.0f;
    tp::MAXS = n;
    for (const auto& r : b.refl) {
      const int hkl[3] = {r.h[0], r.h[1], r.h[2]};
      const crystlib::vec3f h{float(r.h[0]), float(r.h[1]), float(r.h[2])};
      const float s2 = float(r.stl2);
      const auto where = ::testing::Message() << b.name << " " << r.h[0] << " " << r.h[1] << " " << r.h[2];
      lk::stfac = own;
      for (int i = 1; i <= n; ++i) tp::DERIV(i) = 0.0f;
      float full = 0.0f;
      im::integ_seljbt(1, 2, 1, tp::MLTG(1), tp::NATOM(1), 0, tp::ICET(1), hkl, h, s2, full);
      const float a = tp::ASFA(2, 1), bb = tp::BSFA(2, 1);
      bool moved = false;
      for (int i = 1; i <= n; ++i) moved = moved || tp::DERIV(i) != 0.0f;
      EXPECT_TRUE(moved || full == 0.0f) << where;  // the pass with derivatives formed them
      for (int i = 1; i <= n; ++i) tp::DERIV(i) = static_cast<float>(i);
      tp::ASFA(2, 1) = tp::BSFA(2, 1) = -1.0f;
      float light = -1.0f;
      im::integ_seljbt_light(1, 2, 1, tp::MLTG(1), tp::NATOM(1), 0, tp::ICET(1), hkl, h, s2, light);
      EXPECT_EQ(bits(light), bits(full)) << where;
      EXPECT_EQ(bits(tp::ASFA(2, 1)), bits(a)) << where;
      EXPECT_EQ(bits(tp::BSFA(2, 1)), bits(bb)) << where;
      for (int i = 1; i <= n; ++i) ASSERT_EQ(tp::DERIV(i), static_cast<float>(i)) << where;

      // Another routine in the link: called, and its derivatives undone.
      static int calls;
      calls = 0;
      lk::stfac = [](int, int, int, int, int, int, int, const crystlib::vec3f&, float, float& f2) {
        ++calls;
        f2 = 7.0f;
        tp::DERIV(1) += 100.0f;
      };
      float other = 0.0f;
      im::integ_seljbt_light(1, 2, 1, tp::MLTG(1), tp::NATOM(1), 0, tp::ICET(1), hkl, h, s2, other);
      EXPECT_EQ(calls, 1) << where;
      EXPECT_EQ(other, 7.0f) << where;
      for (int i = 1; i <= n; ++i) ASSERT_EQ(tp::DERIV(i), static_cast<float>(i)) << where;
    }
  }
}

TEST(IntegratedIntensities, SingleCrystalRefinementRecoversTheStructure) {
  phase_scene sc(0, false);
  const auto& x = sc.x;
  ASSERT_EQ(x.gn_step.size(), 7u);
  refine_positions(x);
  // The first cycle's shifts are the Gauss-Newton step on the same model.
  std::vector<double> d = solve_cycle(7, false);
  for (size_t i = 0; i < d.size(); ++i) EXPECT_NEAR(d[i], x.gn_step[i], 3e-3 * std::fabs(x.gn_step[i]) + 2e-5) << i;
  apply(d);
  for (int c = 0; c < 8; ++c) apply(solve_cycle(7, false));
  EXPECT_NEAR(tp::PAR(1, 1, 1), x.solution[0], 1e-3);
  for (int j = 2; j <= 3; ++j)
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(tp::XL(j, k), x.solution[size_t(3 * (j - 2) + k)], 2e-5);
  // The report of the refined data: agreement near 0.
  strfac_test::scratch_listing s("xtal_report");
  crystlib::units::open_unit(8, "summary.sum", "replace");
  im::integ_output(1, 1, 0);
  EXPECT_LT(im::last_agreement.RF2, 0.05f);
  EXPECT_LT(im::last_agreement.chi2, 1e-3f);
  EXPECT_NE(s.listing().find(" =>    RF2 -factor : "), std::string::npos);
}

TEST(IntegratedIntensities, TwinFractionIsRefinedBack) {
  phase_scene sc(0, true);
  const auto& x = sc.x;
  tp::PAR(1, 2, 1) = 0.5f;  // fraction of domain 1
  tp::LPAR(1, 1, 1) = 1, tp::APAR(1, 1, 1) = 1.0f;
  tp::LPAR(1, 2, 1) = 2, tp::APAR(1, 2, 1) = 1.0f;
  for (int c = 0; c < 6; ++c) {
    const auto d = solve_cycle(2, true);
    tp::PAR(1, 1, 1) += static_cast<float>(d[0]);
    tp::PAR(1, 2, 1) += static_cast<float>(d[1]);
  }
  EXPECT_NEAR(tp::PAR(1, 2, 1), x.twin, 1e-3);
  EXPECT_NEAR(tp::PAR(1, 1, 1), x.scale, 1e-3 * x.scale);
}

// Worked example of two domains: one observation made of a domain-1 member
// and a domain-2 closing row gives s (f1 F1 C1 + (1 - f1) F2 C2), and its
// derivatives with respect to s and f1 are the closed forms.
TEST(IntegratedIntensities, TwoDomainObservationAndItsDerivatives) {
  phase_scene sc(1, true);
  const float s = 1.7f;
  tp::PAR(1, 1, 1) = s, tp::PAR(1, 2, 1) = 0.3f;
  tp::LPAR(1, 1, 1) = 1, tp::APAR(1, 1, 1) = 1.0f;
  tp::LPAR(1, 2, 1) = 2, tp::APAR(1, 2, 1) = 1.0f;
  tp::SIGM(tp::MaxREFLT - 1, 1) = 1.0f;
  tp::rarray<1> ratio(tp::NPHT);
  im::calc_integ_intens_nd(1, ratio);
  const int r1 = tp::MaxREFLT, r2 = tp::MaxREFLT - 1;
  const double F1 = tp::FF(r1, 1), F2 = tp::FF(r2, 1);
  const double Ical = s * (0.3 * F1 + 0.7 * F2);
  EXPECT_NEAR(ratio(1), tp::FOBS(r2, 1) / Ical, 1e-5 * ratio(1));
  solve_cycle(2, true);
  // VX = w (y - I) dI/dp and RJAC = w dI/dp dI/dq with w = 1 / sigma^2.
  const double dS = 0.3 * F1 + 0.7 * F2, dF = s * (F1 - F2), res = tp::FOBS(r2, 1) - Ical;
  EXPECT_NEAR(tp::RJAC(1, 1), dS * dS, 1e-4 * dS * dS);
  EXPECT_NEAR(tp::RJAC(1, 2), dS * dF, 1e-4 * std::fabs(dS * dF));
  EXPECT_NEAR(tp::RJAC(2, 2), dF * dF, 1e-4 * dF * dF);
  EXPECT_NEAR(tp::VX(1), res * dS, 1e-3 * std::fabs(res * dS) + 1e-3);
  EXPECT_NEAR(tp::VX(2), res * dF, 1e-3 * std::fabs(res * dF) + 1e-3);
}

// Groups of observations: members carried to the closing row, a weak
// closing row discarding its group, trailing members adding nothing.
TEST(IntegratedIntensities, ObservationGroups) {
  phase_scene sc(4, false);
  tp::RMUB(1, 1) = 3.0f;
  struct cs {
    const char* what;
    float fobs[4];  // file order
    std::vector<int> used_closing;  // closing rows (file index) and their members before them
    std::vector<std::vector<int>> members;
  };
  const std::vector<cs> cases = {
      {"every row its own", {100, 100, 100, 100}, {0, 1, 2, 3}, {{0}, {1}, {2}, {3}}},
      {"two members and a closing row", {-1, -1, 100, 100}, {2, 3}, {{0, 1, 2}, {3}}},
      {"a weak closing row drops its group", {-1, 0.5f, 100, 100}, {2, 3}, {{2}, {3}}},
      {"trailing members add nothing", {100, 100, -1, -1}, {0, 1}, {{0}, {1}}},
  };
  for (const auto& c : cases) {
    for (int i = 0; i < 4; ++i) tp::FOBS(tp::MaxREFLT - i, 1) = c.fobs[i], tp::SIGM(tp::MaxREFLT - i, 1) = 1.0f;
    tp::rarray<1> ratio(tp::NPHT);
    im::calc_integ_intens_nd(1, ratio);
    double U = 0, V = 0;
    for (size_t k = 0; k < c.used_closing.size(); ++k) {
      U += c.fobs[c.used_closing[k]];
      for (int m : c.members[k]) V += tp::FF(tp::MaxREFLT - m, 1) * tp::CORR(tp::MaxREFLT - m, 1);
    }
    EXPECT_NEAR(ratio(1), U / V, 1e-5 * U / V) << c.what;
  }
  // No observation: the ratio is 0.
  for (int i = 0; i < 4; ++i) tp::FOBS(tp::MaxREFLT - i, 1) = 0.5f;
  tp::rarray<1> ratio(tp::NPHT);
  ratio(1) = 7.0f;
  im::calc_integ_intens_nd(1, ratio);
  EXPECT_EQ(ratio(1), 0.0f);
}

TEST(IntegratedIntensities, TwinDomainChecks) {
  strfac_test::model_guard g;
  xtal_guard xg;
  xtal_fixture x = read_xtal();
  x.refls.resize(2);
  struct cs {
    const char* what;
    std::function<void()> set;
    bool stops;
    const char* text;
  };
  const std::vector<cs> cases = {
      {"domains in range", [] {}, false, ""},
      {"a domain code above N", [] { tp::ICOD(tp::MaxREFLT - 1, 1) = 3; }, true, "above the number of domains"},
      {"the last fraction refined", [] { tp::LPAR(1, 3, 1) = 1; }, true, "cannot be refined"},
  };
  for (const auto& c : cases) {
    load_xtal(x, true);
    tp::PAR(1, 2, 1) = 0.3f;
    c.set();
    if (c.stops) {
      try {
        im::check_domains(1, 1);
        ADD_FAILURE() << c.what;
      } catch (const crystlib::program_stop& e) {
        EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << c.what << ": " << e.what();
      }
    } else {
      EXPECT_NO_THROW(im::check_domains(1, 1)) << c.what;
    }
  }
  // A negative last fraction warns and the run goes on.
  strfac_test::scratch_listing s("xtal_twin_warn");
  load_xtal(x, true);
  tp::PAR(1, 2, 1) = 1.2f;
  EXPECT_NO_THROW(im::check_domains(1, 1));
  EXPECT_NE(s.console().find("negative"), std::string::npos);
}

// Zero sums and as many observations as parameters leave the factors
// undefined; nothing undefined reaches the stored chi-square.
TEST(IntegratedIntensities, ReportWithUndefinedFactors) {
  report_scene sc("xtal_undefined", 3);
  auto& s = sc.s;
  tp::rarray<1> ratio(tp::NPHT);
  im::calc_integ_intens_nd(1, ratio);
  tp::SUMIF(1) = tp::SUMIF2(1) = 0.0f;
  tp::n_atom_refined(1) = 3;
  tp::chi2_intens(1) = 5.0f;
  const float chi = im::integ_output(1, 1, 0);
  EXPECT_EQ(chi, 0.0f);
  EXPECT_EQ(tp::chi2_intens(1), 0.0f);
  EXPECT_FALSE(std::isnan(tp::R_braggs(1, 1)));
  const std::string l = s.listing();
  EXPECT_NE(l.find(" =>    RF2 -factor : undefined"), std::string::npos) << l;
  EXPECT_NE(l.find(" =>    Chi2(Intens): undefined"), std::string::npos) << l;
  // A powder phase keeps its R-Bragg.
  tp::IRF(1, 1) = 0;
  tp::R_braggs(1, 1) = 12.5f;
  EXPECT_EQ(im::integ_output(1, 1, 0), 0.0f);
  EXPECT_EQ(tp::R_braggs(1, 1), 12.5f);
  tp::IRF(1, 1) = 4;
  // Mode 2 writes nothing.
  const size_t before = s.listing().size();
  im::integ_output(1, 1, 2);
  EXPECT_EQ(s.listing().size(), before);
}

// The full report of a model 10 % too strong: RF2 = 10, RF = 100 (sqrt(1.1) - 1),
// the reduced chi-square from the variances, the profile file with one line
// per observation and the list of badly fitted reflections.
TEST(IntegratedIntensities, FullReportOfAScaledModel) {
  report_scene sc("xtal_full", 6);
  engine::tessival_inout::FILENAM = "job";
  tp::TITLE = "COMMscaled model";
  tp::PL_PRF(1) = 1;
  tp::rarray<1> ratio(tp::NPHT);
  tp::PAR(1, 1, 1) = 1.1f * sc.x.scale;
  im::calc_integ_intens_nd(1, ratio);
  im::integ_output(1, 1, 0);
  im::integ_output(1, 1, 1);
  EXPECT_NEAR(im::last_agreement.RF2, 10.0f, 1e-3f);
  EXPECT_NEAR(im::last_agreement.RF, 100.0f * (std::sqrt(1.1f) - 1.0f), 1e-3f);
  double chi = 0;
  for (const auto& r : sc.x.refls) chi += std::pow(0.1 * r.f2 / r.sig, 2);
  EXPECT_NEAR(im::last_agreement.chi2, chi / 6.0, 1e-4 * chi);
  EXPECT_NEAR(tp::R_braggs(1, 1), 10.0f, 1e-3f);
  std::ifstream p("job.prf");
  ASSERT_TRUE(p.is_open());
  std::vector<std::string> lines;
  for (std::string l; std::getline(p, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 2u + 6u);
  EXPECT_EQ(lines[0].substr(0, 12), "scaled model");
  std::ifstream bad("job_bad_refl.hkl");
  std::string first;
  std::getline(bad, first);
  EXPECT_EQ(first, "  LIST OF REFLECTIONS WITH DELTA/SIGMA > 0.60*max(DELTA/SIGMA)");
  EXPECT_NE(sc.s.listing().find(" => F2cal= scale*Corr*F2"), std::string::npos);
}

// Fourier reflection file: a group of two rows gives two entries with the
// same kappa = sqrt(Fobs / G), Fo = kappa sqrt(F2).
TEST(IntegratedIntensities, FourierEntriesOfAGroup) {
  phase_scene sc(1, true);
  strfac_test::scratch_listing s("xtal_fou");
  crystlib::units::open_unit(8, "summary.sum", "replace");
  crystlib::units::open_unit(9, "job.fou", "replace");
  engine::tessival_inout::FILENAM = "job";
  tp::ICRYG = 1;
  tp::JFOU(1) = 2;
  tp::PAR(1, 2, 1) = 0.3f;
  tp::rarray<1> ratio(tp::NPHT);
  im::calc_integ_intens_nd(1, ratio);
  im::integ_output(1, 1, 0);
  im::integ_output(1, 1, 1);
  crystlib::units::close_unit(9);
  std::ifstream in("job.fou");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // The SHELX reflection file (Fou 2) holds the rows only.
  ASSERT_EQ(lines.size(), 2u);
  const int r1 = tp::MaxREFLT, r2 = tp::MaxREFLT - 1;
  const double G = tp::PAR(1, 1, 1) * (0.3 * tp::FF(r1, 1) + 0.7 * tp::FF(r2, 1));
  const double kappa = std::sqrt(tp::FOBS(r2, 1) / G);
  for (int j = 0; j < 2; ++j) {
    int h = 0, k = 0, l = 0;
    float Fo = 0, sg = 0;
    ASSERT_EQ(ff::read(lines[size_t(j)], "(3i4,2f8.2)", {h, k, l, Fo, sg}).iostat, 0);
    EXPECT_NEAR(Fo, kappa * std::sqrt(tp::FF(tp::MaxREFLT - j, 1)), 1e-4 * Fo) << j;
    EXPECT_GT(sg, 0.0f);
  }
  tp::JFOU(1) = 0;
}

// The half-wavelength companion 2h of a reflection adds x F(2h) C(2h) to its
// calculated value; each phase keeps its companions in rows of its own.
TEST(IntegratedIntensities, HalfWavelengthCompanions) {
  phase_scene sc(3, false);
  const auto& x = sc.x;
  tp::PAR(1, 35, 1) = 0.1f;
  for (int i = 0; i < 3; ++i) tp::IWW(tp::MaxREFLT - i, 1) = i == 1 ? 0 : 1;
  tp::rarray<1> ratio(tp::NPHT);
  im::calc_integ_intens_nd(1, ratio);
  double U = 0, V = 0;
  for (int i = 0; i < 3; ++i) {
    const int r = tp::MaxREFLT - i;
    const auto& f = x.refls[size_t(i)];
    float f2h = 0;
    const crystlib::vec3f h2{2.0f * f.h, 2.0f * f.k, 2.0f * f.l};
    im::stfac_nd(1, 1, r, 1, tp::MLTG(1), tp::NATOM(1), 0, tp::ICET(1), h2, im::quarter_q(1, 1, h2), f2h);
    U += tp::FOBS(r, 1);
    V += tp::FF(r, 1) + (i == 1 ? 0.0 : 0.1 * f2h);
  }
  EXPECT_NEAR(ratio(1), U / V, 1e-5 * U / V);
  // Companion rows below all reflections, the phase's own: two of them.
  const int base = im::companion_base(1, 1);
  EXPECT_EQ(base, tp::MaxREFLT - 3);
  EXPECT_GT(tp::FF(base - 2, 1), 0.0f);
}

// The form-factor table of a phase: one row per atom and reflection, the
// scattering factor from the species' Gaussians; a table one row larger
// than MaxPOINT stops the run.
TEST(IntegratedIntensities, FormFactorTable) {
  phase_scene sc(4, false);
  const int saved = tp::MaxPOINT;
  const int nat = tp::NATOM(1), last = tp::MaxREFLT, first = tp::MaxREFLT - 3;
  crystlib::mat3f metric{};
  metric(1, 1) = tp::PAR(1, 6, 1), metric(2, 2) = tp::PAR(1, 7, 1), metric(3, 3) = tp::PAR(1, 8, 1);
  metric(2, 3) = tp::PAR(1, 9, 1), metric(1, 3) = tp::PAR(1, 10, 1), metric(1, 2) = tp::PAR(1, 11, 1);
  tp::MaxPOINT = nat * 4;
  EXPECT_NO_THROW(im::set_formfactors(1, 1, 0, last, first, metric));
  for (int i = last; i >= first; --i) {
    int hkl[3];
    crystlib::vec3f h;
    float s2 = 0;
    im::indices_of(1, 1, i, hkl, h, s2);
    for (int j = 1; j <= nat; ++j) {
      const auto& sp = sc.x.block.species[size_t(tp::PTR(j, 1, 1) - 1)];
      double f = sp.coef[8];
      for (int m = 0; m < 4; ++m) f += sp.coef[2 * m] * std::exp(-sp.coef[2 * m + 1] * s2);
      EXPECT_NEAR(im::form_factor_table(nat * (last - i) + j, 1), f, 1e-4 * f);
    }
  }
  tp::MaxPOINT = nat * 4 - 1;
  EXPECT_THROW(im::set_formfactors(1, 1, 0, last, first, metric), crystlib::program_stop);
  tp::MaxPOINT = saved;
  im::form_factor_table = tp::rarray<2>();
}

// A calculation-only job: FOBS takes the calculated values and the
// calculated reflection file reads back with its own format line.
TEST(IntegratedIntensities, CalculatedReflectionFileReadsBack) {
  report_scene sc("xtal_calc", 5);
  const auto& x = sc.x;
  tp::ICRYG = 4;
  tp::TITLE = "calculated job";
  engine::tessival_inout::FILENAM = "job";
  tp::PAR(1, 1, 1) = 2.0f;
  im::calc_integ_intens_ndev(1);
  im::integ_output(1, 1, 2);
  std::ifstream in("job.int");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 5u + 5u);
  EXPECT_EQ(lines[1], "(3i4,2f13.4,i3,4f8.4)");
  EXPECT_EQ(lines[2], "!  Lambda  Itypdata  iPow ");
  EXPECT_EQ(lines[3], "  0.7100       0       0");
  EXPECT_EQ(lines[4].substr(0, 14), "!  h   k   l  ");
  for (int j = 0; j < 5; ++j) {
    int h = 0, k = 0, l = 0, cod = 0;
    float F = 0, sg = 0, y = 0, q = 0, z1 = 0, z2 = 0;
    ASSERT_EQ(ff::read(lines[size_t(5 + j)], lines[1], {h, k, l, F, sg, cod, y, q, z1, z2}).iostat, 0);
    const int r = tp::MaxREFLT - j;
    EXPECT_EQ(h, x.refls[size_t(j)].h);
    EXPECT_EQ(l, x.refls[size_t(j)].l);
    EXPECT_NEAR(F, 2.0f * tp::FF(r, 1), 1e-4f * F + 1e-4f);
    EXPECT_NEAR(F, 2.0f * x.refls[size_t(j)].f2 / x.scale, 2e-4f * F);
    EXPECT_EQ(cod, 1);
    EXPECT_FLOAT_EQ(sg, 0.1f);
  }
  // The integrated-intensity reader takes the file as the phase's data.
  std::vector<float> calc;
  for (int j = 0; j < 5; ++j) calc.push_back(tp::FOBS(tp::MaxREFLT - j, 1)), tp::FOBS(tp::MaxREFLT - j, 1) = 0;
  crystlib::crystallographic_symmetry::set_spacegroup("P 1 21/c 1", tp::Spgr(1));
  crystlib::crystal_types::set_crystal_cell({7.312f, 5.894f, 10.227f}, {90, 104.6f, 90}, tp::cellp(1));
  tp::IOT(1) = 0;
  std::filesystem::rename("job.int", "job1.hkl");
  engine::reflections_mod::read_integ_hkl(1, 1);
  ASSERT_EQ(tp::NOBS(1), 5);
  for (int j = 0; j < 5; ++j) {
    const int r = tp::MaxREFLT - j;
    EXPECT_NEAR(tp::FOBS(r, 1), calc[size_t(j)], 1e-4f * calc[size_t(j)]);
    EXPECT_EQ(tp::ICOD(r, 1), 1);
    EXPECT_FLOAT_EQ(tp::SIGM(r, 1), 0.1f);
  }
  EXPECT_EQ(sc.s.console().find("WARNING"), std::string::npos) << sc.s.console();
}

// A calculation-only job of two phases: each phase's generated reflections
// take their own rows below those of the earlier phase, and every phase gets
// the values a job of that phase alone gives.
TEST(IntegratedIntensities, TwoPhaseCalculationOnlyJobKeepsEveryPhase) {
  strfac_test::model_guard g;
  xtal_guard xg;
  strfac_test::scratch_listing s("xtal_two_phase");
  xtal_fixture x = read_xtal();
  x.refls.clear();
  load_xtal(x, false);
  tp::ICRYG = 4;
  tp::THMIN(1) = 3.0f, tp::THMAX(1) = 24.0f;
  crystlib::crystallographic_symmetry::set_spacegroup("P 1 21/c 1", tp::Spgr(1));
  crystlib::crystal_types::set_crystal_cell({7.312f, 5.894f, 10.227f}, {90, 104.6f, 90}, tp::cellp(1));
  tp::ISYM(1) = 0, tp::GENK(1) = "", tp::Ub_given(1) = false;
  const int nat = tp::NATOM(1);
  // Model b: the displaced start atoms, reflections to d = 2.2 only.
  struct model {
    std::vector<std::array<float, 3>> xyz;
    float dmin;
  };
  std::vector<std::array<float, 3>> true_xyz;
  for (int j = 1; j <= nat; ++j) true_xyz.push_back({tp::XL(j, 1), tp::XL(j, 2), tp::XL(j, 3)});
  const model a{true_xyz, 0.0f}, b{x.start, 2.2f};
  struct row {
    int hkl;
    float ff, corr;
  };
  auto rows_of_phase = [](int ph) {
    std::vector<row> out;
    const auto rr = im::rows_of(ph);
    for (int r = rr.hi; r >= rr.lo; --r) out.push_back({tp::IREFS(r, 1) % (1 << 24), tp::FF(r, 1), tp::CORR(r, 1)});
    return out;
  };
  auto place = [&](int ph, const model& m) {
    for (int j = 1; j <= nat; ++j)
      for (int k = 1; k <= 3; ++k) tp::XL(nat * (ph - 1) + j, k) = m.xyz[size_t(j - 1)][size_t(k - 1)];
    tp::DLIM(ph, 1) = m.dmin;
  };
  // Each model alone as phase 1.
  std::vector<std::vector<row>> alone;
  for (const model* m : {&a, &b}) {
    tp::NPHASE = 1, tp::NOBS(1) = 0;
    place(1, *m);
    engine::reflections_mod::sx_genera(tp::MaxREFLT, 1, nullptr);
    im::calc_integ_intens_ndev(1);
    alone.push_back(rows_of_phase(1));
  }
  ASSERT_GT(alone[1].size(), 0u);
  ASSERT_LT(alone[1].size(), alone[0].size());
  ASSERT_LT(alone[0].size() + alone[1].size(), size_t(tp::MaxREFLT));
  // Phase 2 a copy of phase 1 with model b's atoms.
  tp::NPHASE = 2, tp::NOBS(1) = tp::NOBS(2) = 0;
  tp::MLTG(2) = tp::MLTG(1), tp::ICET(2) = tp::ICET(1), tp::FLAT(2) = tp::FLAT(1), tp::NLATTI(2) = tp::NLATTI(1);
  for (int k = 1; k <= tp::MLTG(1); ++k) {
    tp::IVEC(2, k) = tp::IVEC(1, k);
    for (int i = 1; i <= 3; ++i) tp::TR(2, k, i) = tp::TR(1, k, i);
  }
  tp::NATOM(2) = nat, tp::JBT(2) = tp::JBT(1), tp::IRF(2, 1) = 4, tp::JTYP(2, 1) = tp::JTYP(1, 1);
  tp::IPOW(2) = tp::IPOW(1), tp::ITYPDATA(2) = 0, tp::IEXTINC(2) = 0, tp::NVK(2) = 0, tp::R_LAMBDA(2) = tp::R_LAMBDA(1);
  tp::N_domains(2) = 0, tp::ISYM(2) = 0, tp::GENK(2) = "", tp::Ub_given(2) = false;
  tp::Spgr(2) = tp::Spgr(1), tp::cellp(2) = tp::cellp(1);
  for (int k = 1; k <= 38; ++k) tp::PAR(2, k, 1) = tp::PAR(1, k, 1), tp::LPAR(2, k, 1) = 0, tp::APAR(2, k, 1) = 0;
  for (int j = 1; j <= nat; ++j) {
    for (int m = 1; m <= tp::NAT_P; ++m) tp::XL(nat + j, m) = tp::XL(j, m), tp::LP(nat + j, m) = 0, tp::A(nat + j, m) = 0;
    tp::PTR(nat + j, 1, 1) = tp::PTR(j, 1, 1), tp::N_T(nat + j) = tp::N_T(j);
    tp::ISAP(nat + j, 1) = tp::ISAP(nat + j, 2) = 0;
  }
  place(1, a), place(2, b);
  for (int ph = 1; ph <= 2; ++ph) engine::reflections_mod::sx_genera(tp::MaxREFLT, ph, nullptr);
  EXPECT_EQ(im::rows_of(2).hi, tp::MaxREFLT - tp::NOBS(1));
  im::calc_integ_intens_ndev(1);
  for (int ph = 1; ph <= 2; ++ph) {
    const auto got = rows_of_phase(ph);
    const auto& want = alone[size_t(ph - 1)];
    ASSERT_EQ(got.size(), want.size()) << "phase " << ph;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].hkl, want[i].hkl) << "phase " << ph << " row " << i;
      EXPECT_FLOAT_EQ(got[i].ff, want[i].ff) << "phase " << ph << " row " << i;
      EXPECT_FLOAT_EQ(got[i].corr, want[i].corr) << "phase " << ph << " row " << i;
    }
  }
}

// An observation's share of the normal matrix, two columns and four rows at
// a time and one element at a time: the same bits in every element, rows without a
// derivative left as they were (a negative zero stays negative, where adding
// a zero product would make it positive), nothing written below the diagonal
// or past the n-th row and column.
TEST(IntegratedIntensities, NormalMatrixShareTakesTheSameBitsFourRowsAtATime) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct share_case {
    const char* what;
    std::vector<double> od;  // od[1..n]
  };
  const std::vector<share_case> cases = {
      {"one parameter", {2.5}},
      {"two, one pair of columns", {1.5, -0.25}},
      {"three, below one block", {1.0, -3.0, 0.5}},
      {"four, one block", {1.0, 0.0, -2.0, 4.0}},
      {"five, a block and a row", {0.3, 0.7, -0.0, 1.1, -5.0}},
      {"every derivative zero", {0.0, 0.0, 0.0, 0.0, -0.0, 0.0, 0.0, 0.0}},
      {"nine, zeros in every block", {0.0, 1.0e-30, 0.0, 3.0, 1.0e30, 0.0, 0.0, -2.0, 0.0}},
      {"products below the least float", {1.0e-25, -1.0e-24, 1.0e-26, 7.0e-25, 1.0e-23}},
      {"a derivative that is not a number", {1.0, nan, 2.0, 0.0, 3.0, -1.0}},
      {"twenty-one", {0.11, -0.2, 0.0, 0.4, 1.5, -0.6, 0.0, 0.0, 0.9, 1.0, -1.1,
                      0.0, 1.3, 1.4, -1.5, 1.6, 0.0, 1.8, 1.9, -2.0, 2.1}},
      {"seven, a block of the pair's second column ending at its diagonal", {0.5, -1.5, 2.5, 0.0, 1.25, -0.75, 3.0}},
      {"twenty-two, pairs to the last column", {0.11, -0.2, 0.0, 0.4, 1.5, -0.6, 0.0, 0.0, 0.9, 1.0, -1.1,
                                               0.0, 1.3, 1.4, -1.5, 1.6, 0.0, 1.8, 1.9, -2.0, 2.1, -2.2}},
      {"a zero in the pair's second column", {1.0, 2.0, 3.0, 0.0, 5.0, 0.0}},
  };
  for (const share_case& c : cases) {
    SCOPED_TRACE(c.what);
    const int n = static_cast<int>(c.od.size());
    const std::ptrdiff_t ld = n + 3;  // rows past n are not the matrix's
    std::vector<double> od(1, 0.0), t(1, 0.0);
    for (int i = 1; i <= n; ++i) {
      od.push_back(c.od[static_cast<size_t>(i - 1)]);
      t.push_back(od.back() == 0.0 ? 0.0 : 0.37 * od.back() / 3.1);
    }
    // Elements of mixed sizes and signs, negative zeros among them.
    std::vector<float> start(static_cast<size_t>(ld * (n + 1)));
    for (size_t e = 0; e < start.size(); ++e) start[e] = e % 5 == 0 ? -0.0f : static_cast<float>(e % 7) * 0.25f - 0.6f;
    std::vector<float> four = start, plain = start;
    im::detail::outer_upper(four.data(), ld, t.data(), od.data(), n);
    im::detail::outer_upper_plain(plain.data(), ld, t.data(), od.data(), n);
    for (int j = 1; j <= n + 1; ++j)
      for (int i = 1; i <= static_cast<int>(ld); ++i) {
        const size_t e = static_cast<size_t>((j - 1) * ld + (i - 1));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(four[e]), std::bit_cast<std::uint32_t>(plain[e]))
            << "row " << i << " column " << j;
        if (i > j || i > n || j > n || od[static_cast<size_t>(i)] == 0.0) {
          EXPECT_EQ(std::bit_cast<std::uint32_t>(four[e]), std::bit_cast<std::uint32_t>(start[e]))
              << "row " << i << " column " << j;
        }
      }
  }
}

// The reflection table's row of an observation and the bad-list row are the
// records of the report's statements, the mark a text item: counted and
// excluded rows, negative values and zeros, fields that overflow to
// asterisks, not-a-number, indices of three digits.
TEST(IntegratedReport, ObservationRowsAreTheRecordsOfTheirStatements) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    int ints[5];
    float reals[7];  // Fobs, Fcal, Fcal(mag), Delta/sigma, y, sin(theta)/lambda, lambda/2
  };
  const Case cases[] = {
      {{2, 7, 2, 0, 1}, {459.98f, 123.0945f, 0.0f, 10.3977f, 0.99999f, 0.62451f, 0.0f}},
      {{-4, 2, 12, 0, -3}, {-1951.08f, 1730.99f, -0.0f, -3.34332f, 0.99985f, 0.62437f, 12.5f}},
      {{-128, 127, -100, 2, 24}, {1.0e9f, 99999999.0f, 3.0e8f, -123456789.0f, 1.5f, 9.99999f, -1.0e9f}},
      {{0, 0, 0, 0, 0}, {nan, 0.00005f, 5.0e-5f, nan, -0.0f, 0.000005f, 123456.7f}},
  };
  std::string rec;
  for (const Case& c : cases)
    for (bool counted : {true, false}) {
      const int* i = c.ints;
      const float* r = c.reals;
      im::detail::observation_row(rec, counted, c.ints, c.reals);
      EXPECT_EQ(rec, ff::write("(4i4,i6,2f13.4,2f14.4,f12.5,a,2f14.5)",
                               {i[0], i[1], i[2], i[3], i[4], r[0], r[1], r[2], r[3], r[4],
                                counted ? "     " : " Excl", r[5], r[6]}))
          << i[0] << " " << i[1] << " " << i[2] << (counted ? " counted" : " excluded");
      const float bad[3] = {r[0], r[1], r[3]};
      im::detail::bad_row(rec, c.ints, bad);
      EXPECT_EQ(rec, ff::write("(4i4,i6,2f13.4,f14.4)", {i[0], i[1], i[2], i[3], i[4], r[0], r[1], r[3]}));
    }
}

}  // namespace
