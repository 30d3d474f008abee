// The per-point contribution file of a pattern.
#include "engine/fexpu_spr.h"

#include <cmath>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_math_gen_basic.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/fexpu.h"
#include "engine/peak_shapes.h"

namespace engine::fexpu::contributions {

namespace tp = tessival_params;
namespace io = tessival_inout;
namespace ff = crystlib::fortran_format;

namespace {

constexpr float deg_to_rad = 0.017453287f;

// The phase number is the quotient by 2^27, truncated toward zero: 3 * 2^27 + 5 gives 3. A
// negative quotient q becomes 8 - q, so -1 gives 9.
int phase_of(int code) {
  const int q = code / (1 << 27);
  return q >= 0 ? q : 8 - q;
}

bool in_region(float x, int n) {
  // Both limits belong to the region, and the number of regions looked at is capped at IEXCL.
  for (int j = 1; j <= std::min(tp::NEXCRG(n), tp::IEXCL); ++j)
    if (x >= tp::ALOW(j, n) && x <= tp::AHIGH(j, n)) return true;
  return false;
}

// Position of reflection j of phase k on the x scale of the pattern.
float position(int j, int k, int n) {
  const float t = tp::REFS(j, 2, n), s = tp::REFS(j, 4, n);
  float shift = 0.0f;
  switch (tp::IXUNIT(n)) {
    case 1:
      // For two-stage profiles the shift cancels the GLB(1, n) added on return, so the position is
      // t itself.
      shift = peak_shapes::traits(tp::NPROF(n)).tof_two_stage ? -tp::GLB(1, n) : tp::DTT2(n) * s * s;
      break;
    case 2:
      shift = tp::DTT2(n) / (s * s);
      break;
    default:
      // Here t is an angle in degrees: one displacement goes with cos(t/2), the other with sin(t),
      // each summing a pattern-wide and a per-phase parameter. At t = 60 both factors are 0.866.
      shift = tp::PAR(k, 95, n) + (tp::GLB(2, n) + tp::PAR(k, 96, n)) * std::cos(t * 0.5f * deg_to_rad) +
              (tp::GLB(3, n) + tp::PAR(k, 97, n)) * std::sin(t * deg_to_rad);
      break;
  }
  return tp::GLB(1, n) + t + shift;
}

}  // namespace

namespace {

// Works in two passes. The first numbers the reflections of each phase with JBT 2 and collects the
// points next to them; the second evaluates, at each collected point, the profiles of the
// overlapping reflections of the last such phase. Without such a phase no point is selected.
std::vector<std::string> select_points_records(int n) {
  std::vector<std::string> r;
  auto put = [&](std::string_view fmt, ff::out_list items) {
    ff::append_records(r, fmt, items);
  };
  const int np = tp::NPTS(n), nph = tp::NPHASE;
  int nrt = 0;
  for (int k = 1; k <= nph; ++k) nrt += tp::Num_refl(k, n);
  // Indexed from 1 like the reflections; an entry stays 0 when its phase is not of JBT 2.
  std::vector<int> p_ref(static_cast<size_t>(nrt + 1), 0);
  std::vector<int> selected;
  int chosen = 0;
  const std::span<const float> x(np > 0 ? &tp::TXV(1, n) : nullptr, static_cast<size_t>(std::max(np, 0)));
  for (int k = 1; k <= nph; ++k) {
    if (tp::JBT(k) != 2) continue;
    chosen = k;
    int counter = 0;
    for (int j = 1; j <= nrt; ++j) {
      if (phase_of(tp::IREFS(j, n)) != k) continue;
      // Counted before the range tests, so a reflection's number does not depend on THMAX or the
      // excluded regions.
      p_ref[static_cast<size_t>(j)] = ++counter;
      const float pos = position(j, k, n);
      if (pos > tp::THMAX(n) || in_region(pos, n)) continue;
      int i;
      // With a constant step, adding 1.5 before truncation gives the nearest 1-based point: THMIN
      // 10, step 0.1 and position 10.26 give 4.1, hence point 4 at 10.3. A zero step would divide
      // by zero, so it takes the search instead.
      if (tp::ICONSTEP(n) == 1 && tp::STEP(n) != 0.0f)
        i = static_cast<int>((pos - tp::THMIN(n)) / tp::STEP(n) + 1.5f);
      else
        i = crystlib::math_gen::locate_r(x, np, pos);
      // A reflection before the first point or after the last names no point.
      if (i < 1 || i > np) continue;
      bool present = false;
      for (auto it = selected.rbegin(); it != selected.rend() && *it >= i; ++it)
        if (*it == i) present = true;
      if (!present) selected.push_back(i);
    }
  }
  const int npoi = static_cast<int>(selected.size());
  r.emplace_back("! Npoi  Neff x-unit");
  put("(3i6)", {npoi, npoi, tp::IXUNIT(n)});
  if (tp::IXUNIT(n) == 2) return r;
  const std::string head = "!    N   (i)  NRef1  NRef2   yobs(i)   sigma2(i)     ycal(i)    backg(i)      ";
  r.push_back(head + (tp::IXUNIT(n) == 1 ? "   TOF        TOF1        TOF2" : "2theta     2theta1     2theta2"));
  r.emplace_back("!            jLPC_x_Omega(i)(Nref1:Nref2)   ->       Blocks of eight contributions");
  // Kept across points: a point without contributions repeats the previous number and gets an
  // nref2 one lower, which is an empty range.
  int nref1 = 0;
  std::vector<float> c;
  for (int m = 1; m <= npoi; ++m) {
    const int i = selected[static_cast<size_t>(m - 1)];
    const float b = fcal1::backa(i, n);
    float net = tp::Y(i, n) - b;
    // The negated test turns a NaN into 0 as well as a negative difference.
    if (!(net > 0.0f)) net = 0.0f;
    const float v = tp::VAR(i, n);
    // KR packs the first and last overlapping reflection in one integer: if MaxREFLT were 1000,
    // 42017 would mean 17 to 42. A first of 0 skips the loop below.
    const int first = tp::KR(i, n) % tp::MaxREFLT, last = (tp::KR(i, n) / tp::MaxREFLT) % tp::MaxREFLT;
    c.clear();
    float ycal = 0.0f;
    int jfirst = 0, jlast = 0;
    for (int j = first; j >= 1 && j <= last && j <= nrt; ++j) {
      if (chosen == 0 || phase_of(tp::IREFS(j, n)) != chosen) continue;
      if (c.empty()) {
        nref1 = p_ref[static_cast<size_t>(j)];
        jfirst = j;
      }
      jlast = j;
      float cj = 0.0f;
      if (tp::IXUNIT(n) == 1) fcal1::prof_contrib_tof(i, j, n, cj);
      else if (tp::IXUNIT(n) == 2) fcal1::prof_contrib_en(i, j, n, cj);
      else fcal1::prof_contrib_cw(i, j, n, cj);
      c.push_back(cj);
      ycal += tp::FF(j, n) * cj * tp::PAR(chosen, 1, n);
    }
    // The numbers run without gaps within a phase, even where reflections of other phases lie
    // between: 3 contributions from number 12 end at 14.
    const int nref2 = nref1 + static_cast<int>(c.size()) - 1;
    const float t1 = jfirst > 0 ? tp::REFS(jfirst, 2, n) : 0.0f, t2 = jlast > 0 ? tp::REFS(jlast, 2, n) : 0.0f;
    if (nph < 2)
      put("(4i6,7f12.3)", {m, i, nref1, nref2, net, v, tp::YC(i, n), b, tp::TXV(i, n), t1, t2});
    else
      put("(4i6,7f12.3)", {m, i, nref1, nref2, ycal, v, net, b, tp::TXV(i, n), t1, t2});
    // Nineteen contributions give rows of 8, 8 and 3; none give no row.
    for (size_t s = 0; s < c.size(); s += 8) {
      const size_t e = std::min(c.size(), s + 8);
      put("(24x,8f12.4)", {std::span<const float>(c.data() + s, e - s)});
    }
  }
  return r;
}

}  // namespace

void select_points(int n) {
  text_file f(crystlib::rtrim(io::FILENAM) + ".spr");
  for (const auto& l : select_points_records(n)) f.text(l);
  f.commit();
}

}  // namespace engine::fexpu::contributions
