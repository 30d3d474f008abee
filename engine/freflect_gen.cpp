// Generation of the reflection list of a phase for a pattern from the
// phase's cell and space group and the pattern's range: the range in
// sin(theta)/lambda with its margin, the group whose reflections are listed,
// the satellites of a phase with propagation vectors, the report on the
// listing, the completion of every row and the final order by position.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "crystlib/farray.h"
#include "crystlib/fortran_format.h"
#include "crystlib/otl_math_gen_basic.h"
#include "crystlib/otl_reflct_util.h"
#include "crystlib/otl_symmetry_build.h"
#include "engine/dfinou.h"
#include "engine/freflect.h"
#include "engine/freflect_complete.h"
#include "engine/zvvoigt.h"
#include "engine/peak_shapes.h"

namespace engine::reflections_mod {

namespace tp = engine::tessival_params;
namespace ff = crystlib::fortran_format;
namespace mg = crystlib::math_gen;
namespace ru = crystlib::reflections_utilities;
using crystlib::vec3f;
using crystlib::vec3i;

namespace {

constexpr int lst = 7;  // the listing of the run

// Strict component-wise comparison, so vectors differing by exactly tol in one index count as
// different. The caller chooses tol.
bool same_vector(const vec3f& a, const vec3f& b, float tol) {
  return std::fabs(a(1) - b(1)) < tol && std::fabs(a(2) - b(2)) < tol && std::fabs(a(3) - b(3)) < tol;
}

}  // namespace

namespace detail {

// Each text starts with a blank so it can follow the lattice letter directly: "P" and "mmm" give
// "P m m m". Trailing blanks of the argument are dropped before the exact match, and a class
// outside the table falls back to " -1".
std::string laue_group_text(const std::string& laue) {
  static const char* const table[][2] = {{"-1", " -1"},       {"2/m", " 2/m"},         {"mmm", " m m m"},
                                         {"4/m", " 4/m"},     {"4/mmm", " 4/m m m"},   {"-3", " -3"},
                                         {"-3m", " -3 m"},    {"6/m", " 6/m"},         {"6/mmm", " 6/m m m"},
                                         {"m-3", " m -3"},    {"m-3m", " m - 3 m"}};
  std::string l = laue;
  while (!l.empty() && l.back() == ' ') l.pop_back();
  for (const auto& row : table)
    if (l == row[0]) return row[1];
  return " -1";
}

// Control does not come back from here, so code after a capacity test can rely on having room.
void capacity_stop(int iph, int ipatt) {
  ff::write_unit(lst, "(1X,I4,A)", {tp::MaxREFLT, "  Too many reflections"});
  tessival_inout::message_cons(" Too many reflections", tp::MaxREFLT, 0.0f, 1);
  tessival_inout::stop_cond(" Too many reflections: the reflection list of pattern " + std::to_string(ipatt) +
                                " holds " + std::to_string(tp::MaxREFLT) + " rows, not enough for phase " +
                                std::to_string(iph) + "; raise MaxREFLT in the dimension file (tessival.dim)",
                            1);
  std::abort();  // not reached
}

}  // namespace detail

// Works in stages: derive the s range, choose the group, list the integer progenitors, then turn
// each into a main reflection and its satellites. capacity bounds only the progenitor list; the
// finished rows are bounded by MaxREFLT.
void genera(int ipatt, int capacity, int iph) {
  detail::refl_call c;
  detail::prepare_call(c, iph, ipatt, true);
  const auto& cell = tp::cellp(iph);
  const int uni = c.uni;
  const int nvk = c.nvk;
  const bool pmk = tp::GENK(iph) == "Y";
  const bool pm_eff = pmk && tp::EFF_MOM(iph) == 1;
  const float tol = pm_eff ? 1.0e-5f : 1.0e-4f;
  const float dlim = tp::DLIM(iph, ipatt);
  const float lam1 = c.lambda[0], lam2 = c.lambda[1];
  const int np = tp::NPTS(ipatt);
  // Mean step of the pattern; a pattern of one point gets 0 instead of a division by zero.
  const float delta = np > 1 ? (tp::TXV(np, ipatt) - tp::TXV(1, ipatt)) / static_cast<float>(np - 1) : 0.0f;
  const float vol = cell.CellVol;

  // Range.
  float smin = 0, smax = 0, dmax = 0, dmin = 0;
  const float thmin = tp::THMIN(ipatt), thmax = tp::THMAX(ipatt);
  switch (uni) {
    case 0: {
      // thmin is a 2theta angle, hence the half. The floor of 0.001 keeps dmax finite. With thmin
      // 10 and lam1 1.54, smin is 0.0872 / 1.54 = 0.0566 and dmax about 8.8.
      smin = std::max(0.001f, mg::sind_sp(thmin / 2.0f) / lam1);
      const float thm = thmax / 2.0f * 0.017453292f;
      const float t = std::tan(thm), cs = std::cos(thm);
      const float h2 = c.ig / (cs * cs) + (tp::PAR(iph, 3, ipatt) * t + tp::PAR(iph, 4, ipatt)) * t +
                       tp::PAR(iph, 5, ipatt);
      // The width polynomial can turn negative at high angle, so the square root is taken only
      // above a small positive floor.
      float h = h2 < 1.0e-20f ? 1.0e-10f : std::sqrt(h2);
      if (peak_shapes::traits(c.npr).tch_widths) {
        float eta = 0;
        pseudo_voigt_mod::tch(h, c.y / cs + c.x * t, h, eta);
      }
      // Margin in degrees of 2theta beyond thmax, so that peaks centred outside the pattern still
      // contribute their tails. With WDT 10 and h 0.2 it is 4 degrees, or 12 with propagation
      // vectors, before the wavelength adjustments.
      float m = (nvk > 0 ? 6.0f : 2.0f) * tp::WDT(ipatt) * h;
      if (lam1 < 0.5f) m *= 0.5f;
      if (lam1 > 2.5f) m *= 3.0f;
      if (std::abs(c.jbt) == 2) m = 0.0f;
      // thm is theta in radians, so the 2theta margin is halved and converted together by pi/360.
      // The cap is 89.5 degrees of theta, matching the 179 degrees of 2theta used for xmax.
      smax = std::sin(std::min(thm + m * 3.1415927f / 360.0f, 1.5620697f)) / lam1;
      c.xmax = std::min(thmax + m, 179.0f);
      c.xmin = thmin;
      // The longer wavelength reaches the smaller s and the shorter one the larger s, so the range
      // is widened to serve both. With lam1 1.5 and lam2 1.0, smax grows by a factor of 1.5.
      if (lam1 < lam2) smin = smin * lam1 / lam2;
      if (lam2 > 0.0f && lam2 < lam1) smax = smax * lam1 / lam2;
      // Applied after the widening so that the user's limit has the last word: dlim 1.0 holds smax
      // to 0.5.
      if (dlim > 0.001f) smax = std::min(smax, 1.0f / (2.0f * dlim));
      dmax = 1.0f / (2.0f * smin);
      dmin = 1.0f / (2.0f * smax);
      c.rho = delta * vol * 0.8772982f / (lam1 * lam1 * lam1);
      break;
    }
    case 1: {
      float tmin = thmin;
      // When the first excluded region covers the start of the pattern, the usable data begin at
      // its upper end, so shorter d-spacings need not be generated.
      if (tp::NEXCRG(ipatt) > 0 && tp::ALOW(1, ipatt) <= thmin && thmin < tp::AHIGH(1, ipatt)) tmin = tp::AHIGH(1, ipatt);
      dmax = thmax / (peak_shapes::traits(c.npr_job).tof_two_stage ? c.dtt1t : c.dtt1);
      dmin = tmin / c.dtt1;
      // The margin below dmin grows in steps with dmin: 0.45 becomes 0.40, 0.65 becomes 0.55 and
      // 1.20 becomes 1.05.
      if (dmin < 0.5f) {
        dmin -= 0.05f;
      } else if (dmin < 0.6f) {
        dmin -= 0.08f;
      } else if (dmin < 0.7f) {
        dmin -= 0.1f;
      } else {
        dmin -= 0.15f;
      }
      // The floor keeps dmin positive, so smax cannot exceed 5.
      dmin = std::max(dmin, 0.1f);
      if (dlim > 0.001f) dmin = std::max(dmin, dlim);
      // No lower bound is put on s here, so long d-spacings are all listed; dmax serves only the
      // printed report.
      smin = 0.0f;
      smax = 1.0f / (2.0f * dmin);
      c.xmax = thmax;
      c.xmin = dmin * c.dtt1;
      c.rho = delta * vol * 12.566371f / c.dtt1;
      break;
    }
    case 2: {
      float emax = thmax;
      const int ne = tp::NEXCRG(ipatt);
      // d falls as x rises in this case, so the last excluded region matters: if it covers the end
      // of the pattern, dmin comes from its lower edge. xmax still keeps the full thmax.
      if (ne > 0 && tp::ALOW(ne, ipatt) < thmax && thmax < tp::AHIGH(ne, ipatt)) emax = tp::ALOW(ne, ipatt);
      dmax = c.dtt1 / thmin;
      dmin = c.dtt1 / emax;
      smin = 1.0f / (2.0f * dmax);
      smax = 1.0f / (2.0f * dmin);
      c.xmin = thmin;
      c.xmax = thmax;
      c.rho = delta * vol * 12.566371f / c.dtt1;
      break;
    }
    default: {
      // s is x divided by 4 pi for uni 3 and half of x otherwise. A limit of zero gives a reported
      // d of 0 instead of a division by zero.
      smin = uni == 3 ? thmin / 12.566371f : thmin / 2.0f;
      smax = uni == 3 ? thmax / 12.566371f : thmax / 2.0f;
      c.xmin = thmin;
      c.xmax = thmax;
      dmax = smin > 0.0f ? 1.0f / (2.0f * smin) : 0.0f;
      dmin = smax > 0.0f ? 1.0f / (2.0f * smax) : 0.0f;
      break;
    }
  }

  // The group whose reflections are listed (a group built here is built
  // without its Wyckoff positions: only its operators and classes serve;
  // the record, whose fields all have their defaults written with them, is
  // formed only when a group is built here).
  std::unique_ptr<crystlib::crystallographic_symmetry::group_symmetry_type> own;
  // Points either at the phase's stored group or at the one held by own, which must therefore live
  // as long as grp is used.
  const crystlib::crystallographic_symmetry::group_symmetry_type* grp = &tp::Spgr(iph);
  const int isy = tp::ISYM(iph);
  const int ajbt = std::abs(c.jbt);
  // Lattice letter plus Laue class carries no screw or glide absences, so magnetic reflections
  // that the nuclear group would extinguish stay in the list.
  if (isy == 0 && (ajbt == 10 || ajbt == 15) && tp::MAG_GRP(iph) != 0) {
    const std::string symb = tp::Spgr(iph).SPG_lat + detail::laue_group_text(tp::Spgr(iph).Laue);
    own = std::make_unique_for_overwrite<crystlib::crystallographic_symmetry::group_symmetry_type>();
    crystlib::crystallographic_symmetry::set_spacegroup_operators(symb, *own);
    grp = own.get();
  } else if (isy != 0) {
    if (ajbt == 1 || ajbt == 5 || ajbt == 10) {
      std::string sy = tp::SYMB(iph);
      while (!sy.empty() && sy.back() == ' ') sy.pop_back();
      // Rewrites a symbol such as "P 1" to "P -1" in the shared phase data, so the change outlasts
      // this call.
      if (sy.size() == 3 && sy.substr(1) == " 1" && std::string("PABCIFR").find(sy[0]) != std::string::npos)
        tp::SYMB(iph) = std::string(1, sy[0]) + " -1";
    }
    own = std::make_unique_for_overwrite<crystlib::crystallographic_symmetry::group_symmetry_type>();
    crystlib::crystallographic_symmetry::set_spacegroup_operators(tp::SYMB(iph), *own);
    grp = own.get();
  }
  ff::write_unit(lst, "(/,A,A5,A,I3)",
                 {" => Laue symmetry ", detail::laue5(grp->Laue), " will be used to generate HKL for pattern# ", ipatt});
  if (own && isy == 0)
    ff::write_unit(lst, "(A)", {" => Only Lattice reflection conditions are considered (magnetic phase)"});

  // The independent reflections of the range. More than the list holds is
  // refused before anything of the phase is stored.
  static crystlib::farray<ru::hkl_ref_type, 1> list;
  // The list is kept between calls and reallocated only when capacity changes; only its first n
  // entries belong to the current phase.
  if (!list.allocated() || list.size(1) != capacity) list.allocate(capacity);
  int n = 0;
  bool full = false;
  ru::init_err_refl();
  // An empty or inverted range skips the generator and leaves n at 0, so the candidate loop adds
  // nothing.
  if (smax >= smin && smax > 0.0f) ru::hkl_gen(cell, *grp, true, smin, smax, n, list, &full);
  if (full) detail::capacity_stop(iph, ipatt);

  ff::write_unit(lst, "(A,F8.4,A,F8.4,A)",
                 {" => Reflections generated between S(1/d)min:", dmax > 0 ? 1.0f / dmax : 0.0f,
                  " A-1 and S(1/d)max:", dmin > 0 ? 1.0f / dmin : 0.0f, " A-1"});
  ff::write_unit(lst, "(A,F8.4,A,F8.4,A)",
                 {" =>                                    dmax:", dmax, " A   and      dmin:", dmin, " A"});
  ff::write_unit(lst, "(A,I6)", {" => The number of reflections generated is: ", n});
  ff::write_unit(lst, "(A,F14.4)", {" => The max. scatt. variable (gen.ref.) is: ", c.xmax});
  if (isy != 0) symbol_absence_warning(iph, ipatt, *grp, smin, smax);
  if (isy != 0) {
    if (tp::IRF(iph, ipatt) == 0) {
      ff::write_unit(lst, "(A,/,A,/)",
                     {" => A new file with relevant HKLs for the present model will be written", "    because isym/=0"});
    } else if (tp::IRF(iph, ipatt) < 0) {
      ff::write_unit(lst, "(A,/,A,/,A,/)",
                     {" => (hkl) progenitors generated from space group symbol",
                      "     a file with hkl-satellites relevant to the present model", "     will be written"});
    }
  }
  if (dlim > 0.001f) {
    ff::write_unit(lst, "(A,F14.6,A)", {" => Generation of reflections limited by user to d > dmin: ", dlim, " Angstroms"});
    if (uni == 0) {
      // Converts the d limit to 2theta by Bragg's law: lam1 1.54 and dlim 1.0 give 2 asin(0.77),
      // about 100.7 degrees.
      c.xmax = std::min(c.xmax, 2.0f * mg::asind_sp(lam1 / (2.0f * dlim)));
      ff::write_unit(lst, "(A,F14.6,A)", {"                                         2Theta(max) = ", c.xmax, " degrees "});
    } else if (uni == 1) {
      c.xmin = std::max(c.xmin, dlim * c.dtt1);
      ff::write_unit(lst, "(A,F14.6,A)",
                     {"                                         T.O.F.(min) = ", c.xmin, " micro-seconds "});
    }
  }

  // Candidates.
  static std::vector<vec3f> store;
  // Holds the vectors already accepted for this phase, for the duplicate test. It is filled only
  // when there are propagation vectors and must start empty for each phase.
  store.clear();
  if (nvk > 0) store.reserve(static_cast<size_t>(tp::MaxREFLT));
  const int row0 = c.row;
  // Slot 1 is the reflection without a propagation vector and slot j + 1 belongs to vector j. IRF
  // of -1 starts at slot 2 and so leaves out the fundamental reflections.
  const int s0 = tp::IRF(iph, ipatt) == -1 ? 2 : 1;
  auto kvec = [&](int j) { return vec3f{tp::PVK(iph, j, 1), tp::PVK(iph, j, 2), tp::PVK(iph, j, 3)}; };
  auto keep = [&](const detail::refl_candidate& cand) {
    if (nvk == 0) return;
    for (int r = 0; r < c.last_n; ++r) {
      if (static_cast<int>(store.size()) >= tp::MaxREFLT) detail::capacity_stop(iph, ipatt);
      store.push_back(cand.v);
    }
  };
  // An opposite vector counts as a duplicate in every case, an equal one only when pm_eff is
  // false. The search runs from the newest entry back.
  auto duplicate = [&](const vec3f& v) {
    const vec3f mv{-v(1), -v(2), -v(3)};
    for (auto it = store.rbegin(); it != store.rend(); ++it) {
      if (same_vector(mv, *it, tol)) return true;
      if (!pm_eff && same_vector(v, *it, tol)) return true;
    }
    return false;
  };
  // Duplicates and vectors out of range are dropped before a row is used. keep must follow
  // complete, because it stores as many copies as c.last_n says.
  auto main_candidate = [&](detail::refl_candidate& cand) {
    if (nvk > 0 && !store.empty() && duplicate(cand.v)) return;
    const float s = ru::hs_r(cand.v, cell);
    if (s > smax || s < smin) return;
    // Demands at least two free rows before completing a candidate.
    if (c.row > tp::MaxREFLT - 2) detail::capacity_stop(iph, ipatt);
    detail::complete(c, cand, s);
    keep(cand);
  };

  for (int e = 1; e <= n; ++e) {
    const vec3i h = list(e).H;
    if (!irefs_fits(h(1), h(2), h(3))) code_reflection(iph, 1, h(1), h(2), h(3));  // stops the run
    if (c.layer_axis != 0) {
      const int a = c.layer_axis, o1 = a == 1 ? 2 : 1, o2 = a == 3 ? 2 : 3;
      // Along the layer axis only multiples of layer_n survive: with axis 3 and layer_n 2, 0 0 3
      // is skipped together with its satellites and 0 0 4 stays.
      if (h(o1) == 0 && h(o2) == 0 && h(a) % c.layer_n != 0) continue;
    }
    detail::refl_candidate cand;
    // The satellites of the origin have no progenitor in the list, so they are added once, with
    // the first one. They bypass the duplicate and range tests, but are stored so that later
    // candidates are compared with them.
    if (e == 1 && nvk > 0) {
      for (int slot = std::max(s0, 2); slot <= nvk + 1; ++slot) {
        const vec3f k = kvec(slot - 1);
        if (std::fabs(k(1)) + std::fabs(k(2)) + std::fabs(k(3)) < 1.0e-5f) continue;
        cand.v = k;
        cand.hkl = vec3i{0, 0, 0};
        cand.j = slot - 1;
        cand.mult = pmk ? 1 : 2;
        cand.origin = true;
        detail::complete(c, cand, ru::hs_r(cand.v, cell));
        keep(cand);
      }
    }
    cand.origin = false;
    cand.mult = list(e).Mult;
    for (int slot = s0; slot <= nvk + 1; ++slot) {
      cand.hkl = h;
      cand.j = slot - 1;
      cand.v = vec3f{static_cast<float>(h(1)), static_cast<float>(h(2)), static_cast<float>(h(3))};
      if (slot > 1) {
        const vec3f k = kvec(slot - 1);
        cand.v = vec3f{cand.v(1) + k(1), cand.v(2) + k(2), cand.v(3) + k(3)};
      }
      main_candidate(cand);
    }
    // The second half of each satellite pair, k - h. With h = 1 0 0 and k = 0.5 0 0 it gives -0.5
    // 0 0, the opposite of the stored origin satellite, and is dropped as a duplicate.
    for (int slot = 2; slot <= nvk + 1; ++slot) {
      const vec3f k = kvec(slot - 1);
      cand.hkl = vec3i{-h(1), -h(2), -h(3)};
      cand.j = slot - 1;
      cand.v = vec3f{k(1) - h(1), k(2) - h(2), k(3) - h(3)};
      main_candidate(cand);
    }
  }

  // c.row counts on from the rows present before this phase, so the difference is what this call
  // added.
  tp::Num_refl(iph, ipatt) = c.row - row0;
  if (dlim > 0.001f)
    ff::write_unit(lst, "(A,I8)", {" => The effective number of generated reflections is: ", tp::Num_refl(iph, ipatt)});
  sort_rhkl(ipatt, tp::MaxREFLT, iph);
}

}  // namespace engine::reflections_mod
