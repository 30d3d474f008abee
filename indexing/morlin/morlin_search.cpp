// The trial-and-error search driver: one stage per call, cubic, tetragonal,
// hexagonal, orthorhombic, the monoclinic calls and the triclinic calls; the
// best trial cells of the stage stay in the table for the refinement.
#include <cmath>

#include "indexing/morlin/morlin_io.h"
#include "indexing/morlin/morlin_triclinic.h"
#include "indexing/morlin/morlin_trial.h"

namespace indexing::morlin {

namespace {

constexpr unsigned LC2 = to_list | to_cond | to_w2;
constexpr unsigned ALL = to_list | to_cond | to_w1 | to_w2;

// The tolerance SSQTL as a rounded integer in units of 0.00001, handed to tetal, ortal and maeg.
// treob sets it before it calls a test, so a test run on its own would still see 0 or an old
// value.
int issq = 0;

void header(const char* text) { putf(ALL, "(A,F6.0)", {text, VOL}); }

// The base-line bound lines of a test: first all to the listing, then to the
// condensed file, then to window 2 (each destination sees them in order).
void bound_lines(const char* const* names, const int (*b)[4], int n) {
  for (int i = 0; i < n; ++i)
    putf(LC2, "(A,3I5,A,I5)", {names[i], b[i][0], b[i][1], b[i][2], " MAX H+K+L=", b[i][3]});
}

// ---------------------------------------------------------------- cubic
void cubic_test() {
  // For a cubic form the determinant is A cubed, so the cube root of det_min is the smallest A
  // within the volume limit; the stricter of this and a_min applies. With det_min = 0.000001 the
  // bound is about 0.01.
  const float amin_cubic = std::max(std::pow(det_min, 0.3333f), a_min);
  header(" ** CUBIC TEST ********************* MAX. VOLUME=");
  put(LC2, " SELECTED BASE LINES (1) (2)");
  const char* names[1] = {" BASE LINE ONE.(HKL)-MAX="};
  const int b[1][4] = {{KH, KK, KL, KS}};
  bound_lines(names, b, 1);
  for (int line = 1; line <= std::min(2, nlines); ++line) {
    int more = 1, h = 0, k = 0, l = 0;
    for (;;) {
      ghkla(KH, KK, KL, KS, 0, more, h, k, l);
      if (more == 0) break;
      int ok = 0;
      float A = 0.0f, C = 0.0f;
      ekva(h, k, l, 0, 0, 0, 1, ok, sin2_obs(line), 0.0f, A, C, amin_cubic, 0.0f);
      if (ok == 0) continue;
      int kind = 0;
      tetal(A, 0.0f, USE, isq_limit, kind, isq_test, 1, id1, id2, issq);
      if (kind < IQ) continue;
      if (LIST != 0) putf(to_w1, "(A,I3,A,F10.6)", {" CUBIC TEST.K=", kind, " X=", A});
      // lagra receives only the count, so the form has to be in the trial_ variables before the
      // call.
      trial_a = A;
      lagra(kind);
    }
  }
}

// ---------------------------------------------------------------- tetragonal, hexagonal
void tetragonal_hexagonal_test(bool hexagonal) {
  float vlim;
  if (!hexagonal) {
    // The unscaled a_min is kept for the hexagonal branch, which reads a_min_43 without setting
    // it. A hexagonal call with no tetragonal call before it would work from whatever a_min_43
    // held.
    a_min_43 = a_min;
    vlim = det_min;
    header(" ** TETRAGONAL TEST **************** MAX. VOLUME=");
  } else {
    // The hexagonal A is 4/3 of the value that a tetragonal cell with the same a axis has, so its
    // bound grows alike: 0.0003 becomes 0.0004. The C bound stays at a_min_43. This overwrites the
    // shared a_min, which treob restores at its next call.
    a_min = a_min_43 * 4.0f * 0.33333334f;
    vlim = det_min * 16.0f * 0.11111111f;
    header(" ** HEXAGONAL TEST ***************** MAX. VOLUME=");
  }
  put(LC2, " SELECTED BASE LINES (1,2) (1,3) (2,3)");
  const char* names[2] = {" BASE LINE ONE.(HKL)-MAX=", " BASE LINE TWO.(HKL)-MAX="};
  const int b[2][4] = {{THH, THK, THL, THS}, {THH, THK, THL, THS}};
  bound_lines(names, b, 2);
  cells_left = 0;
  const int system = hexagonal ? 4 : 2;
  // The factor of A in sin^2. For h = 2, k = 1 it is 4 + 2 + 1 = 7 in the hexagonal case and 4 + 1
  // = 5 in the tetragonal one.
  auto in_plane = [hexagonal](int h, int k) { return hexagonal ? h * h + h * k + k * k : h * h + k * k; };
  const int pairs[3][2] = {{1, 2}, {1, 3}, {2, 3}};
  for (const auto& pr : pairs) {
    // The second number of a pair is the larger, so this one check covers both lines.
    if (pr[1] > nlines) continue;
    base_sin2(1) = sin2_obs(pr[0]);
    base_sin2(2) = sin2_obs(pr[1]);
    int more1 = 1, h1 = 0, k1 = 0, l1 = 0;
    for (;;) {
      ghkla(THH, THK, THL, THS, 1, more1, h1, k1, l1);
      if (more1 == 0) break;
      int more2 = 1, h2 = 0, k2 = 0, l2 = 0;
      for (;;) {
        ghkla(THH, THK, THL, THS, 1, more2, h2, k2, l2);
        if (more2 == 0) break;
        // The second triple must have a larger l or a larger in-plane sum than the first.
        // Otherwise its sin^2 could not exceed that of the first for positive A and C: (1,0,0)
        // after (1,1,1) is skipped, and so is a repeat of the same triple.
        if (!(l1 < l2 || in_plane(h2, k2) > in_plane(h1, k1))) continue;
        int ok = 0;
        float A = 0.0f, C = 0.0f;
        ekva(h1, k1, l1, h2, k2, l2, system, ok, base_sin2(1), base_sin2(2), A, C, a_min, a_min_43);
        if (ok == 0 || !(A * A * C > vlim)) continue;
        int kind = 0;
        tetal(A, C, USE, isq_limit, kind, isq_test, system, id1, id2, issq);
        if (kind < IQ) continue;
        if (LIST != 0)
          putf(to_w1, "(A,I3,A,2F10.6)", {hexagonal ? " HEXAGONAL TEST.K=" : " TETRAGONAL TEST.K=", kind, " XY=", A, C});
        trial_a = A;
        // The two-parameter systems hand over C in trial_b, not in trial_c.
        trial_b = C;
        lagra(kind);
      }
    }
  }
}

// A base-line set that names a line beyond the observed ones is skipped.
bool lines_present(int n) {
  for (int i = 1; i <= n; ++i) {
    if (base_line(i) > nlines) {
      putf(to_list, "(A,4I3)", {" BASE LINE SET SKIPPED, TOO FEW OBSERVED LINES:", base_line(1), base_line(2),
                                 base_line(3), n == 4 ? base_line(4) : 0});
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------- orthorhombic
void orthorhombic_test() {
  header(" ** ORTHORHOMBIC TEST ************** MAX. VOLUME=");
  if (SELECT != 0)
    putf(LC2, "(A,I2,A,I2,A,I2,A)", {" SELECTED BASE LINES (", SELECT, ",1,2) (", SELECT, ",1,3) (", SELECT, ",2,3)"});
  else
    put(LC2, " SELECTED BASE LINES (1,2,3) (1,2,4) (1,2,5) (1,3,4) (2,3,4) (1,2,6) ");
  const char* names[3] = {" BASE LINE ONE.(HKL)-MAX=", " BASE LINE TWO.(HKL)-MAX=", " BASE LINE THREE.(HKL)-MAX="};
  const int b[3][4] = {{OH1, OK1, OL1, OS1}, {OH2, OK2, OL2, OS2}, {OH3, OK3, OL3, OS3}};
  bound_lines(names, b, 3);
  cells_left = 0;
  // A zero index-sum limit for line one switches the whole orthorhombic test off. The headings are
  // out by then and cells_left is 0, so treob reports no cells for the stage.
  if (OS1 == 0) return;
  const bool dens_zone = DENS > 0.0001f;
  const bool dens_gen = DENS > 0.00001f;

  // Dominant-zone test: lines 1 and 2 in an hk0 zone, the first line the
  // zone leaves unindexed (from line 5 on) gives C.
  mess(1, " ORTHORHOMBIC DOMINANT ZONE TEST");
  if (nlines >= 2) {
    int more1 = 1, h1 = 0, k1 = 0, l1 = 0;
    for (;;) {
      ghkla(3, 2, 0, 4, 0, more1, h1, k1, l1);
      if (more1 == 0) break;
      int more2 = 1, h2 = 0, k2 = 0, l2 = 0;
      for (;;) {
        gehkl(4, 4, 0, 6, 0, more2, h2, k2, l2);
        if (more2 == 0) break;
        int ok = 0;
        float A = 0.0f, B = 0.0f;
        ortsh(h1, k1, h2, k2, ok, sin2_obs(1), sin2_obs(2), A, B, a_min);
        if (ok == 0) continue;
        const int n = inoti(sin2_obs, A, B, USE, D1, D2, SSQTL);
        if (n < 5) continue;
        int more3 = 1, h3 = 0, k3 = 0, l3 = 0;
        for (;;) {
          gehkl(4, 4, 2, 6, 0, more3, h3, k3, l3);
          if (more3 == 0) break;
          // A triple with l = 0 says nothing about C and would divide by zero below.
          if (l3 <= 0) continue;
          // What the zone part leaves of line n is C*l*l. With sin^2 = 0.050, A = 0.010 and triple
          // (1,0,2), C = (0.050 - 0.010) / 4 = 0.010.
          const float C = (sin2_obs(n) - A * h3 * h3 - B * k3 * k3) / static_cast<float>(l3 * l3);
          // A*B*C equals wave6_64 / V^2, so a product below det_min means a volume above VOL.
          // Written as negated comparisons, the tests also reject a NaN.
          if (!(C > a_min) || !(A * B * C >= det_min)) continue;
          if (dens_zone && !density_ok(A * B * C, false)) continue;
          int kind = 0;
          ortal(A, B, C, USE, isq_limit, kind, isq_test, id1, id2, issq);
          if (kind < IQ) continue;
          if (LIST != 0) putf(to_w1, "(A,I3,A,3F10.6)", {" ORTHORHOMBIC TEST.K=", kind, " XYZ=", A, B, C});
          trial_a = A, trial_b = B, trial_c = C;
          lagra(kind);
        }
      }
    }
  }
  mess(1, " END OF ORTHORHOMBIC DOMINANT ZONE TEST");

  // General search over the base-line triples.
  base_set = 1;
  for (;;) {
    // sel has to move base_set on by itself: the skip below returns here with nothing else
    // changed, and a value of 0 or less is the only way out of the loop.
    sel(base_line(1), base_line(2), base_line(3), base_set, SELECT);
    if (base_set <= 0) return;
    if (!lines_present(3)) continue;
    for (int i = 1; i <= 3; ++i) base_sin2(i) = sin2_obs(base_line(i));
    int f1 = 1, f2 = 1;
    int more1 = 1, h1 = 0, k1 = 0, l1 = 0;
    for (;;) {
      ghkla(OH1, OK1, OL1, OS1, 0, more1, h1, k1, l1);
      if (more1 == 0) break;
      // f1 goes back to 1 for a new first triple and f2 for a new second one. Moving a reset to
      // another loop level would hand ort a flag left over from an earlier triple.
      f1 = 1;
      int more2 = 1, h2 = 0, k2 = 0, l2 = 0;
      for (;;) {
        gehkl(OH2, OK2, OL2, OS2, 0, more2, h2, k2, l2);
        if (more2 == 0) break;
        // The first two tests drop axis permutations: when the first triple is (1,1,0), a and b
        // are interchangeable, so (2,0,0) is kept and (0,2,0) skipped. The last drops a second
        // triple with no index above the first, which could not give a larger sin^2.
        if ((h1 == k1 && h2 < k2) || (k1 == l1 && k2 < l2) || (h1 >= h2 && k1 >= k2 && l1 >= l2)) continue;
        f2 = 1;
        int more3 = 1, h3 = 0, k3 = 0, l3 = 0;
        for (;;) {
          gehkl(OH3, OK3, OL3, OS3, 0, more3, h3, k3, l3);
          if (more3 == 0) break;
          if (h2 >= h3 && k2 >= k3 && l2 >= l3) continue;
          int ok = 0;
          float A = 0.0f, B = 0.0f, C = 0.0f;
          ort(h1, k1, l1, h2, k2, l2, h3, k3, l3, ok, base_sin2(1), base_sin2(2), base_sin2(3), A, B, C, f1, f2,
              a_min);
          if (ok == 0 || !(A * B * C >= det_min)) continue;
          if (dens_gen && !density_ok(A * B * C, false)) continue;
          int kind = 0;
          ortal(A, B, C, USE, isq_limit, kind, isq_test, id1, id2, issq);
          if (kind < IQ) continue;
          if (LIST != 0) putf(to_w1, "(A,I3,A,3F10.6)", {" ORTHORHOMBIC TEST.K=", kind, " XYZ=", A, B, C});
          trial_a = A, trial_b = B, trial_c = C;
          lagra(kind);
        }
      }
    }
  }
}

// ---------------------------------------------------------------- monoclinic
void mono_volume_lowering(float P) {
  // P is the determinant of the form, so this root is the volume of the cell just found.
  vol_sum += std::sqrt(wave6_64 / P);
  ++vol_count;
  if (vol_count < 25) return;
  // After 25 cells the new limit is halfway between their mean volume and the present limit: a
  // mean of 800 under a limit of 1600 gives 1200.
  const float v = (vol_sum / static_cast<float>(vol_count) + std::sqrt(wave6_64 / vol_limit)) * 0.5f;
  putf(to_w1 | to_list, "(A,F7.0,A)", {" NEW MONOCLINIC VOLUME LIMIT=", v, " A**3"});
  // vol_limit is held as a determinant, not a volume, so it rises as the allowed volume falls.
  // general_mono passes it to moc, so the new limit acts from the next trial on.
  vol_limit = wave6_64 / (v * v);
  vol_sum = 0.0f;
  vol_count = 0;
}

// The (020)-search: line i as (020), j as (m10), k as (m30). Returns true
// when a cell indexed at least USE - 1 test lines.
bool search_020() {
  put(ALL, " (020)-SEARCH");
  bool complete = false;
  const bool dens = DENS > 0.00001f;
  for (int i = 1; i <= USE; ++i) {
    for (int j = 1; j <= USE; ++j) {
      if (j == i) continue;
      for (int k = 1; k <= USE; ++k) {
        if (k == i || k == j) continue;
        // With sin^2(020) = 4B, sin^2(m30) exceeds sin^2(m10) by 8B, which is twice the (020)
        // value. Lines at 0.020, 0.015 and 0.055 fit exactly: 0.040 + 0.015 = 0.055, with B =
        // 0.005.
        if (std::fabs(2.0f * sin2_obs(i) + sin2_obs(j) - sin2_obs(k)) > D2) continue;
        const float B = sin2_obs(i) / 4.0f;
        for (int m = 1; m <= 3; ++m) {
          // Line j is m*m*A + B, so each m gives another A: for 0.015 and B = 0.005, m = 1 gives
          // 0.010 and m = 2 gives 0.0025.
          const float A = (sin2_obs(j) - B) / static_cast<float>(m * m);
          if (A <= 0.0f) continue;
          int s = 1;
          // The first line that the hk0 zone cannot explain must carry l and so can help to fix C
          // and D. Line k is passed over because it already serves as (m30).
          int j1 = iserch(sin2_obs, A, B, 0.0f, s, USE, D1, D2, SSQTL);
          while (j1 == k && j1 != 0) j1 = iserch(sin2_obs, A, B, 0.0f, ++s, USE, D1, D2, SSQTL);
          if (j1 == 0) continue;  // the zone indexes every test line: no line gives C and D
          int p = j1;
          for (int c = 1; c <= 3; ++c) {
            // Raised before the search, so the second line is sought beyond j1.
            ++p;
            int j2 = iserch(sin2_obs, A, B, 0.0f, p, USE, D1, D2, SSQTL);
            while (j2 == k && j2 != 0) j2 = iserch(sin2_obs, A, B, 0.0f, ++p, USE, D1, D2, SSQTL);
            if (j2 == 0) break;
            int more1 = 1, h1 = 0, k1 = 0, l1 = 0;
            for (;;) {
              gehkl(2, 2, 2, 3, 2, more1, h1, k1, l1);
              if (more1 == 0) break;
              const float R1 = sin2_obs(j1) - A * h1 * h1 - B * k1 * k1;
              int more2 = 1, h2 = 0, k2 = 0, l2 = 0;
              for (;;) {
                gehkl(2, 2, 2, 4, 2, more2, h2, k2, l2);
                if (more2 == 0) break;
                // Determinant of the two equations R = C*l*l + D*h*l. It is zero when the triples
                // give no independent equations, for instance when either l is 0. Triples (0,0,1)
                // and (1,0,1) give d = 1, so R1 = 0.012 and R2 = 0.014 lead to C = 0.012 and D =
                // 0.002.
                const int d = l1 * l1 * h2 * l2 - h1 * l1 * l2 * l2;
                if (d == 0) continue;
                const float R2 = sin2_obs(j2) - A * h2 * h2 - B * k2 * k2;
                const float C = (R1 * h2 * l2 - R2 * h1 * l1) / static_cast<float>(d);
                if (!(C > 0.0f)) continue;
                const float D = (R2 * l1 * l1 - R1 * l2 * l2) / static_cast<float>(d);
                // Reversing the sign of h turns D into -D for the same lattice, so one sign is
                // enough.
                if (D < 0.0f) continue;
                // X is four times the squared cosine of the reciprocal angle, and S below is the
                // squared sine. For A = C = D = 0.01, X = 1 and S = 0.75. S*A and S*C then depend
                // on the direct axes alone, which is why a_min is compared with them and not with
                // A and C.
                const float X = D * D / (A * C);
                if (X > mono_cos2) continue;
                const float S = 1.0f - X / 4.0f;
                const float P = A * B * C * S;
                if (P < det_min || S * A < a_min || S * C < a_min) continue;
                if (dens && !density_ok(P, false)) continue;
                int kind = 0;
                maeg(isq_test, A, B, C, D, USE, isq_limit, kind, id1, id2, issq);
                if (kind < IQ) continue;
                ++count_mono020;
                if (LIST != 0) putf(to_w1, "(A,I3,A,4F10.6)", {" MONOCLINIC (-20) K=", kind, " XYZU=", A, B, C, D});
                // The search still runs to its end after this. The flag makes monoclinic_test
                // return without starting its next stage in the same call.
                if (kind >= USE - 1) complete = true;
                trial_a = A, trial_b = B, trial_c = C;
                // D travels as an argument, while A, B and C go through the trial_ variables.
                lagrm(kind, D);
              }
            }
          }
        }
      }
    }
  }
  mess(1, " END OF (020)-SEARCH");
  return complete;
}

void end_mono() {
  MONOGAM = 0;
  if (vol_negative == 1 && vol_mode == 1) vol_mode = 2;
}

// The general monoclinic search; one base-line set per call while MONOGAM
// is non-zero.
void general_mono() {
  const bool dens = DENS > 0.00001f;
  for (;;) {
    // base_set survives between calls, so a later call goes on with the next set instead of
    // starting again.
    sele(base_line(1), base_line(2), base_line(3), base_line(4), base_set, SELECT, MONOSET, out_unit,
         condensed_unit);
    if (base_set <= 0) {
      end_mono();
      return;
    }
    if (!lines_present(4)) continue;
    const float q1 = sin2_obs(base_line(1)), q2 = sin2_obs(base_line(2));
    const float q3 = sin2_obs(base_line(3)), q4 = sin2_obs(base_line(4));
    // With SELECT in use the first base line may lie above the others, as in (7,1,2,3). Triple 1
    // then need not have the smallest sin^2, and its order checks against the later triples are
    // left out.
    const bool ordered = q1 < q2;
    int f1 = 1, f2 = 1, f3 = 1, p = 0;
    int more1 = 1, h1 = 0, k1 = 0, l1 = 0;
    for (;;) {
      gehkl(MH1, MK1, ML1, MS1, 2, more1, h1, k1, l1);
      if (more1 == 0) break;
      // Swapping a and c describes the same cell, so of (1,0,0) and (0,0,1) just the first is
      // tried. Triples with negative h are let through.
      if (h1 >= 0 && h1 < l1) continue;
      f1 = 1;
      int more2 = 1, h2 = 0, k2 = 0, l2 = 0;
      for (;;) {
        gehkl(MH2, MK2, ML2, MS2, 2, more2, h2, k2, l2);
        if (more2 == 0) break;
        if (ordered) {
          imp(h1, k1, l1, h2, k2, l2, p);
          if (p == 0) continue;
        }
        f2 = 1;
        int more3 = 1, h3 = 0, k3 = 0, l3 = 0;
        for (;;) {
          gehkl(MH3, MK3, ML3, MS3, 2, more3, h3, k3, l3);
          if (more3 == 0) break;
          imp(h2, k2, l2, h3, k3, l3, p);
          if (p == 0) continue;
          if (ordered) {
            imp(h1, k1, l1, h3, k3, l3, p);
            if (p == 0) continue;
          }
          f3 = 1;
          int more4 = 1, h4 = 0, k4 = 0, l4 = 0;
          for (;;) {
            gehkl(MH4, MK4, ML4, MS4, 2, more4, h4, k4, l4);
            if (more4 == 0) break;
            // The new triple is checked against the earlier ones before moc is called, so a
            // rejected combination costs no solution of the four equations.
            imp(h3, k3, l3, h4, k4, l4, p);
            if (p == 0) continue;
            imp(h2, k2, l2, h4, k4, l4, p);
            if (p == 0) continue;
            if (ordered) {
              imp(h1, k1, l1, h4, k4, l4, p);
              if (p == 0) continue;
            }
            int ok = 0;
            float A = 0, B = 0, C = 0, D = 0, P = 0;
            // The limits on axes, angle, volume and density go into this call, so the loop makes
            // no density_ok test of its own. P comes back for the volume lowering below.
            moc(h1, k1, l1, h2, k2, l2, h3, k3, l3, h4, k4, l4, q1, q2, q3, q4, A, B, C, D, f1, f2, f3, ok, a_min,
                mono_cos2, vol_limit, DENS, nz_density, det_lo, det_hi, P);
            if (ok == 0) continue;
            int kind = 0;
            maeg(isq_test, A, B, C, D, USE, isq_limit, kind, id1, id2, issq);
            if (kind < IQ) continue;
            if (vol_negative != 0) mono_volume_lowering(P);
            ++count_mono_general;
            if (LIST != 0) putf(to_w1, "(A,I3,A,4F10.6)", {" MONOCLINIC TEST. K=", kind, " XYZU=", A, B, C, D});
            trial_a = A, trial_b = B, trial_c = C;
            lagrm(kind, D);
          }
        }
      }
    }
    (void)dens;
    // Returning after one set lets its cells be refined before the next set is tried. With MONOGAM
    // at 0 the loop runs through the remaining sets in a single call.
    if (MONOGAM != 0) return;
  }
}

// Works as a state machine over calls, with mono_stage as its memory: 1 is the (020)-search, 2 the
// twodim search when SHORT is set, and 3 onwards the general search. A stage that does not return
// falls through to the next in the same call. MONO = 0 ends the test at stage 2, while a negative
// MONO skips the (020)-search and the general search but still allows twodim.
void monoclinic_test() {
  cells_left = 0;
  const int short_on_entry = SHORT;
  int t = ++mono_stage;
  if (t == 1) {
    if (MONO == 0) {
      t = ++mono_stage;
    } else {
      header(" ** MONOCLINIC TEST **************** MAX. VOLUME=");
      vol_limit = wave6_64 / (VOL * VOL);
      vol_sum = 0.0f;
      vol_count = 0;
      putf(LC2, "(A,I5,A)", {" MAX BETA ALLOWED=", MONO, " DEG."});
      if (MONO > 0 && search_020()) return;
      t = ++mono_stage;
    }
  }
  if (t == 2) {
    if (MONO == 0) {
      end_mono();
      return;
    }
    if (short_on_entry != 0) {
      twodim();
      // Cleared once twodim has run; the next call goes on to the general search.
      SHORT = 0;
      return;
    }
    t = ++mono_stage;
  }
  if (MONO <= 0) {
    end_mono();
    return;
  }
  // A positive base_set marks a search being resumed, so the headings are not repeated and the
  // lowered vol_limit is kept. A fresh start goes back to the limit from VOL.
  if (base_set <= 0) {
    base_set = 1;
    if (SELECT > 5)
      putf(LC2, "(A,I2,A,I2,A,I2,A)",
           {" SELECTED BASE LINES (", SELECT, ",1,2,3) (", SELECT, ",1,2,4) (", SELECT, ",1,3,4)"});
    else
      put(LC2, " SELECTED BASE LINES (1,2,3,4) (1,2,3,5) (1,2,4,5)");
    const char* names[4] = {" BASE LINE ONE.(HKL)-MAX=", " BASE LINE TWO.(HKL)-MAX=", " BASE LINE THREE.(HKL)-MAX=",
                            " BASE LINE FOUR.(HKL)-MAX="};
    const int b[4][4] = {{MH1, MK1, ML1, MS1}, {MH2, MK2, ML2, MS2}, {MH3, MK3, ML3, MS3}, {MH4, MK4, ML4, MS4}};
    bound_lines(names, b, 4);
    vol_limit = wave6_64 / (VOL * VOL);
    vol_sum = 0.0f;
    vol_count = 0;
  }
  general_mono();
}

}  // namespace

// Runs one search stage. The limits are rebuilt from VOL and a_min_saved before the test is
// chosen, because the tests read them as shared state and may change them. On return MRESONE holds
// the number of cells kept.
void treob() {
  if (vol_pass == 0 || vol_pass == 1) VOL = vol_used;
  else if (vol_pass == 2) VOL = vol_given;
  // The smallest determinant allowed; doubling VOL divides it by four.
  det_min = wave6_64 / (VOL * VOL);
  a_min = a_min_saved;
  issq = static_cast<int>(SSQTL * 100000.0f + 0.5f);
  // Upper sin^2 limit for the triclinic test: the last test line plus both D1 and D2. The maximum
  // keeps the index at 1 or above when USE is 0.
  const float test_q_limit = D1 + sin2_obs(std::max(USE, 1)) + D2;
  // These two modes take precedence over system_stage, which is not looked at then.
  if (tric_mode == 2 || tric_mode == 3) {
    triclinic_test(test_q_limit);
  } else {
    switch (system_stage) {
      case 2: tetragonal_hexagonal_test(false); break;
      case 3: orthorhombic_test(); break;
      case 4: tetragonal_hexagonal_test(true); break;
      case 5: monoclinic_test(); break;
      default: cubic_test(); break;
    }
  }
  stored_system_set = 0;
  MRESONE = cells_left;
}

}  // namespace indexing::morlin
