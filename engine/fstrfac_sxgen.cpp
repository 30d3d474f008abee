// Reflection list of a single-crystal calculation without observations: the
// primary reflections of the phase within the range of pattern 1, the
// magnetic satellites of its propagation vectors, ordered by 2 theta and
// stored at the top of the reflection store as the integrated-intensity
// reader stores its reflections.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "crystlib/farray.h"
#include "crystlib/fortran_format.h"
#include "crystlib/otl_reflct_util.h"
#include "crystlib/otl_symmetry_build.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fstrfac_intint.h"

namespace engine::reflections_mod {

namespace ff = crystlib::fortran_format;
namespace ru = crystlib::reflections_utilities;
namespace un = crystlib::units;
using namespace engine::tessival_params;

namespace {

constexpr int listing_unit = 7;
// Degrees to radians when multiplied, radians to degrees when divided.
constexpr float deg = 3.14159265358979f / 180.0f;

// v is the actual position, with the propagation vector added for a satellite, while h keeps the
// integer indices of the parent reflection. ivk is the number of the propagation vector, 0 for a
// primary reflection.
struct candidate {
  crystlib::vec3f v{};
  int h[3] = {0, 0, 0};  // packed indices
  int ivk = 0, mlt = 1;
  float s = 0, tth = 0, gam = 1;
};

}  // namespace

void sx_genera(int capacity, int iph, const float (*ub)[3]) {
  capacity = std::min(capacity, MaxREFLT);
  const float lambda = R_LAMBDA(iph);
  // The limits are in sin(theta)/lambda, so the 2 theta bounds are halved. The floor of 0.001
  // keeps s_min above zero and d_max finite. With THMAX 60 and lambda 1.54, s_max is 0.5 / 1.54 =
  // 0.3247, and d_min = 0.5 / s_max is 1.54.
  float s_min = std::max(0.001f, std::sin(0.5f * THMIN(1) * deg) / lambda);
  float s_max = std::sin(0.5f * THMAX(1) * deg) / lambda;
  const float d_max = 0.5f / s_min;
  float d_min = 0.5f / s_max;
  if (DLIM(iph, 1) > 0.001f) {
    un::write_record(listing_unit, ff::write("(a,f8.4,a)", {" => Generation of reflections limited by user to d > dmin: ",
                                                           DLIM(iph, 1), " Angstroms"}));
    // The user's limit can only narrow the range: a DLIM of 2.0 caps s_max at 0.25, and a smaller
    // s_max from the angle stays. d_min is derived again so that the listing matches.
    s_max = std::min(s_max, 0.5f / DLIM(iph, 1));
    d_min = 0.5f / s_max;
  }
  crystlib::crystallographic_symmetry::group_symmetry_type own;
  // own has to be filled before g selects it; g then serves both the generation and the duplicate
  // test.
  if (ISYM(iph) != 0) crystlib::crystallographic_symmetry::set_spacegroup_operators(SYMB(iph), own);
  const auto& g = ISYM(iph) != 0 ? own : Spgr(iph);
  un::write_record(listing_unit, " => Laue symmetry " + g.Laue + " will be used to generate HKL for pattern# " +
                                     ff::write("(i2)", {1}));
  crystlib::farray<ru::hkl_ref_type, 1> primary(std::max(capacity, 1));
  int n = 0;
  ru::hkl_gen(cellp(iph), g, true, s_min, s_max, n, primary);
  un::write_record(listing_unit, ff::write("(a,f8.4,a,f8.4,a)", {" => Reflections generated between S(1/d)min:", 2 * s_min,
                                                                 " A-1 and S(1/d)max:", 2 * s_max, " A-1"}));
  un::write_record(listing_unit, ff::write("(a,f8.4,a,f8.4,a)", {" =>                                    dmax:", d_max,
                                                                 " A   and      dmin:", d_min, " A"}));
  un::write_record(listing_unit, ff::write("(a,i7)", {" => The number of primary reflections generated is: ", n}));
  un::write_record(listing_unit, ff::write("(a,f8.4)", {" => The maximum sinTheta/Lambda (gen.ref.) is: ", s_max}));
  un::write_record(listing_unit, ff::write("(a,f8.4)", {" => The wavelength used for getting limits is: ", lambda}));

  const int nvk = std::clamp(NVK(iph), 0, N_EQ);
  const bool pairs = GENK(iph) == "Y";
  std::vector<candidate> list;
  std::vector<crystlib::vec3f> vectors;
  auto gamma = [&](const crystlib::vec3f& v) {
    if (!ub) return 1.0f;
    float w[3];
    for (int i = 0; i < 3; ++i) w[i] = ub[i][0] * v(1) + ub[i][1] * v(2) + ub[i][2] * v(3);
    const float l2 = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
    // Squared sine of the angle between the rotated vector and the third axis: w = (3, 0, 4) gives
    // 1 - 16/25 = 0.36. A zero vector, or no orientation matrix, gives 1.
    return l2 > 0.0f ? 1.0f - w[2] * w[2] / l2 : 1.0f;
  };
  auto store = [&](const crystlib::vec3f& v, const int h[3], int ivk, int mlt) {
    // vectors serves only the duplicate test of satellites, so it stays empty for a phase without
    // propagation vectors.
    if (nvk > 0) {
      if (static_cast<int>(vectors.size()) >= capacity) {
        engine::tessival_inout::message_cons(" Too many reflections", capacity, 0.0f, 1);
        engine::tessival_inout::stop_cond(" Too many reflections ", 1);
      }
      vectors.push_back(v);
    }
    candidate c;
    c.v = v;
    for (int i = 0; i < 3; ++i) c.h[i] = h[i];
    c.ivk = ivk, c.mlt = mlt;
    c.s = ru::hs_r(v, cellp(iph));
    // s * lambda is sin(theta); capping it at 1 keeps asin defined, with 180 degrees as the
    // largest angle.
    c.tth = 2.0f * std::asin(std::min(1.0f, c.s * lambda)) / deg;
    c.gam = gamma(v);
    list.push_back(c);
  };
  if (n > 0) {
    const int zero[3] = {0, 0, 0};
    if (nvk > 0)
      for (int j = 1; j <= nvk; ++j) {
        const crystlib::vec3f k{PVK(iph, j, 1), PVK(iph, j, 2), PVK(iph, j, 3)};
        // Satellites of the origin 0 0 0, stored first so that equivalents met later are dropped
        // as duplicates. A vector that is practically zero is left out, as it would be the origin
        // itself.
        if (std::fabs(k(1)) + std::fabs(k(2)) + std::fabs(k(3)) >= 1.0e-5f) store(k, zero, j, pairs ? 1 : 2);
      }
    const int limit = MaxREFLT / 2 - 2;
    for (int i = 1; i <= n; ++i) {
      const auto& hr = primary(i);
      const bool has_zero = hr.H(1) == 0 || hr.H(2) == 0 || hr.H(3) == 0;
      for (int sgn : {1, -1}) {
        // The negated indices are used only for satellites of reflections with a zero index, which
        // is why j starts at 1 in that pass. For 1 0 2 and k = (0, 0, 0.5) the two passes give (1,
        // 0, 2.5) and (-1, 0, -1.5).
        if (sgn < 0 && !(nvk > 0 && has_zero)) break;
        for (int j = (sgn > 0 ? 0 : 1); j <= nvk; ++j) {
          const int hh[3] = {sgn * hr.H(1), sgn * hr.H(2), sgn * hr.H(3)};
          crystlib::vec3f v{float(hh[0]), float(hh[1]), float(hh[2])};
          if (j > 0) v = {v(1) + PVK(iph, j, 1), v(2) + PVK(iph, j, 2), v(3) + PVK(iph, j, 3)};
          // IRF of -1 suppresses the primary reflections and leaves their satellites.
          if (j == 0 && IRF(iph, 1) == -1) continue;
          if (nvk > 0) {
            bool dup = false;
            for (auto it = vectors.rbegin(); it != vectors.rend() && !dup; ++it)
              dup = ru::hkl_equivr(v, *it, g, false);
            if (dup) continue;
          }
          const float s = ru::hs_r(v, cellp(iph));
          // The range is tested again because adding a propagation vector can move a satellite out
          // of it although its parent lies inside.
          if (s > s_max || s < s_min) continue;
          if (static_cast<int>(list.size()) > limit) continue;
          store(v, hh, j, hr.Mult);
        }
      }
    }
  }
  // Order by 2 theta (equal angles keep their order) and store below the
  // rows of the earlier phases, as the integrated-intensity reader does.
  std::vector<int> order(list.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return list[a].tth < list[b].tth; });
  const int count = static_cast<int>(list.size());
  int before = 0;
  // Uses the counts of the earlier phases, so their NOBS must be set before this phase is stored.
  for (int q = 1; q < iph; ++q) before += NOBS(q);
  if (count > MaxREFLT - before) {
    engine::tessival_inout::message_cons(" Too many reflections", before + count, 0.0f, 1);
    engine::tessival_inout::stop_cond(" Too many reflections: increase MaxREFLT", 1);
  }
  for (int i = 1; i <= count; ++i) {
    const candidate& c = list[order[i - 1]];
    // Rows are filled downwards: with MaxREFLT 1000 and 100 rows taken, the lowest angle goes to
    // row 900 and the next to 899. The check above guarantees that the last row is at least 1.
    const int ir = MaxREFLT - before - i + 1;
    // A satellite carries the code of its parent indices, so it is told apart from the parent only
    // by the vector number in IHKL.
    IREFS(ir, 1) = irefs_code(c.h[0], c.h[1], c.h[2], iph);
    REFS(ir, 4, 1) = c.s;
    REFS(ir, 2, 1) = c.tth;
    REFS(ir, 1, 1) = REFS(ir, 3, 1) = 0.0f;
    IHKL(ir, 1) = c.ivk;
    GAM(ir, 1) = c.gam;
    ICOD(ir, 1) = 1;
    SIGM(ir, 1) = 0.1f;
    MLT(ir, 1) = c.mlt;
  }
  Num_refl(iph, 1) = count;
  un::write_record(listing_unit, ff::write("(a,i7)", {" => The final number of reflections is: ", count}));
  // The next phase adds this count to find its first free row.
  NOBS(iph) = NOBSERV(iph) = count;
  SUMIF(iph) = SUMIF2(iph) = SUMIF2W(iph) = 1.0f;
}

}  // namespace engine::reflections_mod
