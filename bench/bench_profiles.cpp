// Peak-shape evaluation per point: the pseudo-Voigt through the dispatch, the
// axial-divergence profile without and with asymmetry (its reflection part
// prepared once per reflection, and prepared at every point for comparison),
// and the time-of-flight shapes. Each iteration walks the points of one
// reflection's window; the rate is points per second.
#include <benchmark/benchmark.h>

#include "crystlib/otl_Profile_Finger.h"
#include "crystlib/otl_Profile_TOF.h"
#include "engine/afpd_par.h"
#include "engine/fcal1.h"
#include "engine/prfx.h"

namespace {

namespace pf = crystlib::prof_finger;
namespace tof = crystlib::tof_profiles;
namespace pr = engine::prfx;
constexpr int kPoints = 200;

// Points across +-5 widths of a peak at tth0 of width H.
float point(int i, float tth0, float H) { return tth0 - 5.0f * H + (10.0f * H * i) / kPoints; }

void BM_PseudoVoigtDispatch(benchmark::State& state) {
  pr::iph = 1;
  engine::fcal1::shape_eta(1, 1) = 0.4f;
  const float H = 0.08f;
  pr::tl1 = H;
  for (auto _ : state) {
    float s = 0.0f;
    for (int i = 0; i < kPoints; ++i) {
      pr::delta = point(i, 0.0f, H);
      s += engine::fcal1::profil(1, 5, (pr::delta / H) * (pr::delta / H), 0.0f);
    }
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_PseudoVoigtDispatch);

// Axial divergence; argument: 2theta0 in degrees, 0 for no asymmetry (10
// degrees with use_asym false).
void BM_AxialDivergence(benchmark::State& state) {
  if (!pf::quad_tables_ready) pf::init_prof_val();
  const bool asym = state.range(0) > 0;
  const float tth0 = asym ? static_cast<float>(state.range(0)) : 10.0f;
  const float H = 0.08f;
  pf::finger_reflection r;
  pf::finger_prepare(r, 0.03f, 0.02f, tth0, asym);
  state.counters["nodes"] = r.nnodes;
  for (auto _ : state) {
    float s = 0.0f;
    for (int i = 0; i < kPoints; ++i) {
      float dt, dh, de, ds, dd, p;
      pf::prof_val(0.4f, H, 0.03f, 0.02f, point(i, tth0, H), tth0, dt, dh, de, ds, dd, p, asym);
      s += p + ds;
    }
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_AxialDivergence)->Arg(0)->Arg(10)->Arg(40)->Arg(120);

// The same with the reflection part formed again at every point, as without
// the per-reflection preparation.
void BM_AxialDivergenceUnprepared(benchmark::State& state) {
  if (!pf::quad_tables_ready) pf::init_prof_val();
  const float tth0 = static_cast<float>(state.range(0));
  const float H = 0.08f;
  pf::finger_reflection r;
  for (auto _ : state) {
    float s = 0.0f;
    for (int i = 0; i < kPoints; ++i) {
      float dt, dh, de, ds, dd, p;
      pf::finger_prepare(r, 0.03f, 0.02f, tth0, true);
      pf::prof_val_prepared(r, 0.4f, H, point(i, tth0, H), dt, dh, de, ds, dd, p);
      s += p + ds;
    }
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_AxialDivergenceUnprepared)->Arg(10)->Arg(40);

// Time of flight: 0 Jorgensen-Von Dreele, 1 Ikeda-Carpenter; with the
// Lorentzian component and all derivatives.
void BM_TimeOfFlight(benchmark::State& state) {
  tof::lorentz_component_on = true;
  const bool ic = state.range(0) == 1;
  const float G = 8.0f;
  tof::tof_derivatives_type d;
  for (auto _ : state) {
    float s = 0.0f;
    for (int i = 0; i < kPoints; ++i) {
      float v;
      const float dt = -40.0f + 200.0f * i / kPoints;
      if (ic) {
        tof::tof_carpenter(dt, 1.5f, 0.3f, 0.03f, G, 0.3f, 30.0f, 1.7f, v, &d);
      } else {
        tof::tof_jorgensen_vondreele(dt, 0.3f, 0.03f, G, 0.3f, v, &d);
      }
      s += v + d.alpha;
    }
    benchmark::DoNotOptimize(s);
  }
  tof::lorentz_component_on = false;
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_TimeOfFlight)->Arg(0)->Arg(1);

}  // namespace
