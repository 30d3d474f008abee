// Triclinic stages of the trial search.
#include "indexing/morlin/morlin_triclinic.h"

#include <cmath>
#include <array>
#include <cstdlib>
#include <vector>

#include "indexing/morlin/morlin_io.h"
#include "indexing/morlin/morlin_refine.h"
#include "indexing/morlin/morlin_trial.h"

namespace indexing::morlin {

namespace {

// Index types of the trial lines: (h, k, l) and the coefficients of
// A11 .. A23 (h^2, k^2, l^2, hk, hl, kl).
const int index_type_table[13][6] = {
    {0, 0, 0, 0, 0, 0},  // unused
    {0, 1, 0, 0, 0, 0},  {0, 0, 1, 0, 0, 0},  {1, 1, 0, 1, 0, 0},   {1, 1, 0, -1, 0, 0},
    {0, 1, 1, 0, 0, 1},  {0, 1, 1, 0, 0, -1}, {1, 0, 1, 0, 1, 0},   {1, 0, 1, 0, -1, 0},
    {1, 1, 1, 1, 1, 1},  {1, 1, 1, -1, -1, 1}, {1, 1, 1, -1, 1, -1}, {1, 1, 1, 1, -1, -1},
};

void write_row(farray<float, 2>& matrix, farray<float, 1>& rhs, const farray<float, 1>& q, float q1, int i, int t) {
  const int* c = index_type_table[t];
  // The first line is taken as (1,0,0), so A11 = q1 is known and its share moves to the right-hand
  // side. That leaves five unknowns in the order A22, A33, A12, A13, A23. Type 3, (1,1,0), gives
  // the right side q - q1 and the row 1 0 1 0 0.
  rhs(i) = q(i) - q1 * static_cast<float>(c[0]);
  // Columns k^2, l^2, hk, hl, kl.
  matrix(i, 1) = float(c[1]), matrix(i, 2) = float(c[2]), matrix(i, 3) = float(c[3]);
  matrix(i, 4) = float(c[4]), matrix(i, 5) = float(c[5]);
}

constexpr unsigned ALL = to_list | to_cond | to_w1 | to_w2;

void tric_volume_lowering(float V) {
  // Collects the volumes of accepted cells. At the 25th the limit moves halfway to their average:
  // an average of 800 under a limit of 2000 gives 1400. Later trials are tested against the new
  // limit, so the outcome depends on the order of the trials.
  vol_sum += V;
  ++vol_count;
  if (vol_count < 25) return;
  vol_limit = (vol_sum / static_cast<float>(vol_count) + vol_limit) * 0.5f;
  putf(to_w1 | to_list, "(A,F7.0,A)", {" NEW TRICLINIC VOLUME LIMIT=", vol_limit, " A**3"});
  vol_sum = 0.0f;
  vol_count = 0;
}

float degrees(float x) {
  x *= 57.295757f;
  // A negative angle stands for its obtuse counterpart: -30 degrees is returned as 150. Zero is
  // shifted as well.
  return x <= 0.0f ? x + 180.0f : x;
}

// Trial cell of the general triclinic search: 0 go on, 1 the call ends (a
// cell indexed every test line).
int general_trial(float test_q_limit) {
  // The solution vector follows the column order of write_row, with A11 supplied by the first
  // line.
  const float A11 = tric_line_q1, A22 = tric_rhs(1), A33 = tric_rhs(2), A12 = tric_rhs(3), A13 = tric_rhs(4),
              A23 = tric_rhs(5);
  float a, b, c, al, be, ga, V = 0.0f;
  int ok = 0;
  // pw83 takes the hl coefficient before the hk one, whereas count and store take hk before hl.
  // Mixing up the two orders would describe a different cell without any error.
  pw83(A11, A22, A33, A13, A12, A23, WAVE, system_stage, a, b, c, al, be, ga, CEM, vol_limit, ok, V);
  if (ok == 0) return 0;
  // Turns the volume back into a reciprocal determinant, the quantity the density windows are
  // expressed in.
  if (DENS > 0.00001f && !density_ok(wave6_64 / (V * V), true)) return 0;
  int kind = 0;
  count(sin2_obs, A11, A22, A33, A12, A13, A23, test_q_limit, D1, D2, SSQTL, USE, IQ, kind);
  // count may stop after its first pass and return a partial figure; such a figure is below IQ and
  // is rejected here.
  if (kind < IQ) return 0;
  ++count_triclinic;
  if (vol_negative != 0) tric_volume_lowering(V);
  if (LIST != 0) {
    putf(to_w1, "(A,I3,A,6F9.6)", {"TRICL. K= ", kind, "A11-A23= ", A11, A22, A33, A12, A13, A23});
    putf(to_w1, "(A,F7.1,A)", {"VOLYM= ", V, " A**3"});
    putf(to_w1, "(A,3F6.2,A,3F8.2)", {" A,B,C=", a, b, c, " AL,BE,GA=", degrees(al), degrees(be), degrees(ga)});
  }
  store(V, A11, A22, A33, A12, A13, A23, cells_left, kind, trial_cells, cell_lines);
  if (kind >= USE) {
    // The search position stays in the shared tric_ variables, so a later call can go on with the
    // line set after this one.
    tric_more = 1;
    return 1;
  }
  return 0;
}

// The general triclinic search from a new assignment (resume = false) or
// from the next line set (resume = true).
void general_search(float test_q_limit, bool resume) {
  // lines reads up to the ninth observed line, so a shorter list can't feed the line sets.
  if (nlines < 9) {
    put(to_list, " FEWER THAN 9 OBSERVED LINES: THE GENERAL TRICLINIC TRIALS ARE SKIPPED.");
    tric_more = 0;
    return;
  }
  for (;;) {
    if (!resume) {
      // New assignment.
      tric_line_state = 0;
      lines(sin2_obs, tric_line_q1, tric_line_q, tric_line_state, tric_line_q_prev);
      // pw84 leaves the inverse in tric_matrix and the solution in tric_rhs, so the equations of
      // the last assignment are restored first. amb then rewrites only the rows that change.
      for (int i = 1; i <= 5; ++i) {
        for (int j = 1; j <= 5; ++j) tric_matrix(i, j) = tric_matrix_init(i, j);
        tric_rhs(i) = tric_rhs_init(i);
      }
      amb(tric_matrix, tric_rhs, tric_line_q, tric_assign_state, tric_line_q1, tric_assign);
      // Saved before the solver destroys them, as the starting point for the next assignment.
      for (int i = 1; i <= 5; ++i) {
        for (int j = 1; j <= 5; ++j) tric_matrix_init(i, j) = tric_matrix(i, j);
        tric_rhs_init(i) = tric_rhs(i);
      }
      // The assignments are used up, which ends the general search.
      if (tric_assign_state == 0) {
        tric_more = 0;
        return;
      }
      // matmul needs the right-hand side as it was before solving, because it updates this copy
      // from one line set to the next.
      for (int i = 1; i <= 5; ++i) tric_rhs_copy(i) = tric_rhs(i);
      int answer = 0;
      pw84(tric_matrix, 5, tric_rhs, answer);
      if (answer == 0) continue;  // singular: the next assignment
      if (general_trial(test_q_limit) == 1) return;
    }
    // A resumed call enters the line sets below directly; from then on the outer loop has to take
    // new assignments.
    resume = false;
    // Next line sets with the kept inverse.
    bool next_assignment = false;
    for (;;) {
      // Changing the observed lines alters only the right-hand side. The indices and therefore the
      // inverse stay valid, so each further line set costs one matrix product instead of a new
      // solution.
      lines(sin2_obs, tric_line_q1, tric_line_q, tric_line_state, tric_line_q_prev);
      if (tric_line_state == 0) {
        next_assignment = true;
        break;
      }
      float x[5];
      matmul(tric_matrix, tric_line_q, tric_line_q_prev, tric_rhs_copy, x[0], x[1], x[2], x[3], x[4]);
      for (int i = 0; i < 5; ++i) tric_rhs(i + 1) = x[i];
      if (general_trial(test_q_limit) == 1) return;
    }
    if (next_assignment) continue;
  }
}

}  // namespace

void lines(const farray<float, 1>& sin2, float& q1, farray<float, 1>& q, int& state, farray<float, 1>& q_prev) {
  if (state == 0) {
    state = 1;
    q1 = sin2(1);
    for (int i = 1; i <= 5; ++i) q(i) = sin2(i + 1);
    return;
  }
  // Saved before any change, so that matmul can correct its right-hand side by the difference.
  for (int i = 1; i <= 5; ++i) q_prev(i) = q(i);
  switch (state) {
    case 1: q(5) = sin2(7); break;
    case 2: q(5) = sin2(8); break;
    case 3: q(4) = sin2(6), q(5) = sin2(7); break;
    case 4: q(5) = sin2(8); break;
    case 5: q(3) = sin2(5); break;
    case 6: q(5) = sin2(7); break;
    case 7: q(3) = sin2(4), q(4) = sin2(5), q(5) = sin2(9); break;
    case 8: q(3) = sin2(5), q(4) = sin2(7), q(5) = sin2(8); break;
    default: state = 0; return;
  }
  ++state;
}

void amb(farray<float, 2>& matrix, farray<float, 1>& rhs, const farray<float, 1>& q, int& state, float q1,
         farray<int, 1>& assign) {
  // The first assignment gives types 1 to 5 to the five lines and writes the full system.
  if (state == 0) {
    state = 1;
    for (int i = 1; i <= 5; ++i) {
      assign(i) = i;
      write_row(matrix, rhs, q, q1, i, i);
    }
    return;
  }
  // Highest index type allowed at each place: the strongest restriction is on the first line, then
  // on the next two. The step of 2 leaves types 1, 3 and 5 for the first place, passing over 2 and
  // 4, the axis-swapped form of 1 and the sign-flipped form of 3.
  auto top = [](int p) { return p == 1 ? 5 : (p <= 3 ? 8 : 12); };
  auto step = [](int p) { return p == 1 ? 2 : 1; };
  // Looks only at earlier places; the later ones are refilled after a change and don't block a
  // choice.
  auto used = [&assign](int p, int t) {
    for (int i = 1; i < p; ++i)
      if (assign(i) == t) return true;
    return false;
  };
  // Counts like an odometer with the last place fastest. After 1 2 3 4 12 the last place is
  // exhausted, place 4 goes to 5, and the refill gives 1 2 3 5 4.
  int p = 5;
  for (;;) {
    int t = assign(p) + step(p);
    while (t <= top(p) && used(p, t)) t += step(p);
    if (t <= top(p)) {
      assign(p) = t;
      write_row(matrix, rhs, q, q1, p, t);
      break;
    }
    if (p == 1) {
      state = 0;
      return;
    }
    --p;
  }
  // The places behind the changed one restart at the lowest type not yet in use, so the five types
  // stay distinct.
  for (int r = p + 1; r <= 5; ++r) {
    int t = 1;
    while (used(r, t)) ++t;
    if (assign(r) != t) {
      assign(r) = t;
      write_row(matrix, rhs, q, q1, r, t);
    } else {
      write_row(matrix, rhs, q, q1, r, t);
    }
  }
}

void matmul(const farray<float, 2>& inverse, const farray<float, 1>& q, const farray<float, 1>& q_prev,
            farray<float, 1>& rhs_copy, float& x1, float& x2, float& x3, float& x4, float& x5) {
  // Only the change of q is applied, because the part q1 * h^2 was subtracted when the row was
  // written and stays the same. q and q_prev must come from the same call of lines, and rhs_copy
  // must already match q_prev.
  for (int i = 1; i <= 5; ++i) rhs_copy(i) = rhs_copy(i) - q_prev(i) + q(i);
  float x[5];
  for (int i = 1; i <= 5; ++i) {
    float s = 0.0f;
    for (int j = 1; j <= 5; ++j) s += inverse(i, j) * rhs_copy(j);
    x[i - 1] = s;
  }
  x1 = x[0], x2 = x[1], x3 = x[2], x4 = x[3], x5 = x[4];
}

void gthkl(int h_top, int k_top, int l_top, int with_layer0, int sum_sq_max, int& more, int& h, int& k, int& l) {
  if (more == 0) {
    // Without layer 0 the sequence opens at (0,0,1), returned before the test on the sum of
    // squares. Otherwise it starts from the origin, which is stepped over and not delivered.
    if (with_layer0 == 0) {
      h = 0, k = 0, l = 1;
      more = 1;
      return;
    }
    h = k = l = 0;
  }
  more = 1;
  // Steps past triples whose sum of squares is too large instead of stopping, since a later k or l
  // starts again at h = 0. The sign rules match those of hkl, but the position is held by the
  // caller, so several walks can coexist.
  do {
    if (l + std::abs(k) != 0 && h > 0) {
      h = -h;
    } else if (std::abs(h) < h_top) {
      h = std::abs(h) + 1;
    } else {
      h = 0;
      if (l > 0 && k > 0) {
        k = -k;
      } else if (std::abs(k) < k_top) {
        k = std::abs(k) + 1;
      } else {
        k = 0;
        if (l < l_top) {
          ++l;
        } else {
          more = 0;
          return;
        }
      }
    }
  } while (h * h + k * k + l * l > sum_sq_max);
}

namespace {
struct triple_list {
  int n = 0;
  // The longest list built here has 47 triples. triples adds entries without a bounds test, so
  // wider index limits need a larger array.
  int t[64][3];
};
triple_list triples(int ht, int kt, int lt, int layer0, int ssmax) {
  triple_list s;
  int more = 0, h = 0, k = 0, l = 0;
  for (;;) {
    gthkl(ht, kt, lt, layer0, ssmax, more, h, k, l);
    if (more == 0) break;
    s.t[s.n][0] = h, s.t[s.n][1] = k, s.t[s.n][2] = l;
    ++s.n;
  }
  return s;
}

int iloc(const farray<float, 1>& sin2, float A, float B, float C, float E, float D, float F, int start, int use,
         float d1, float d2, float ssqtl, int open_term) {
  // Built on the first call and reused; its limits are fixed and don't depend on the cell.
  static const triple_list s10 = triples(3, 3, 1, 1, 10);
  for (int L = start; L <= use; ++L) {
    bool indexed = false;
    for (int m = 0; m < s10.n && !indexed; ++m) {
      const int h = s10.t[m][0], k = s10.t[m][1], l = s10.t[m][2];
      float v;
      // One cross term is still unknown: F when open_term is 2, D otherwise. Triples in which it
      // would take part are skipped, so a line is called indexed only on the strength of known
      // terms, and the line returned can serve to find the missing one.
      if (open_term == 2) {
        if (k * l != 0) continue;
        v = A * h * h + B * k * k + C * l * l + E * h * k + D * h * l;
      } else {
        if (h * l != 0) continue;
        v = A * h * h + B * k * k + C * l * l + E * h * k + F * k * l;
      }
      const float tol = v <= ssqtl ? d1 : d2;
      if (std::fabs(sin2(L) - v) <= tol) indexed = true;
    }
    if (!indexed) return L;
  }
  return 0;
}

void sava(float& A, float& B, float E, farray<float, 2>& zl, int& n) {
  // d is positive for a real two-dimensional lattice and grows as the zone's direct mesh shrinks.
  // Rows are kept in descending d, so compact zones are tried first.
  const float d = 4.0f * A * B - E * E;
  if (A <= B) std::swap(A, B);
  if (n == 0) {
    // Fillers have d = 0 and so rank behind any zone with positive d.
    for (int i = 1; i <= 25; ++i) zl(i, 1) = 0.0f, zl(i, 2) = 0.0f, zl(i, 3) = 1.0f, zl(i, 4) = 0.0f;
  }
  if (d < 0.0f) return;
  int at = 0;
  for (int i = 1; i <= 25 && at == 0; ++i) {
    if (zl(i, 4) > d) continue;
    if (zl(i, 4) == d) {
      if (zl(i, 1) > A) continue;
      if (zl(i, 1) == A) {
        // Equal A, B and d imply the same magnitude of E. Zones that differ only in the sign of E
        // are mirror images, and the first one is kept.
        if (zl(i, 2) == B) return;
        if (zl(i, 2) > B) continue;
      }
    }
    at = i;
  }
  if (at == 0) return;
  for (int i = 24; i >= at; --i)
    for (int c = 1; c <= 4; ++c) zl(i + 1, c) = zl(i, c);
  zl(at, 1) = A, zl(at, 2) = B, zl(at, 3) = E, zl(at, 4) = d;
  n = std::min(n + 1, 25);
}

// Triclinic dominant-zone test and its helpers.
void short_test() {
  vol_limit = VOL;
  vol_sum = 0.0f;
  vol_count = 0;
  // Leaves room above the last test line, so that a reflection just past it can still index it.
  const float q_max = sin2_obs(USE) + D1 + D2;
  farray<float, 2> zl(25, 4);
  int nz = 0;
  mess(1, " TRICLINIC DOMINANT ZONE TEST ");
  put(to_list | to_cond | to_w2, " TRICLINIC DOMINANT ZONE TEST ");
  auto pairs = [](int hl, int kl, int sl) {
    std::vector<std::array<int, 2>> v;
    int more = 1, h = 0, k = 0;
    for (;;) {
      gmhl(hl, kl, sl, 2, more, h, k);
      if (more == 0) break;
      v.push_back({h, k});
    }
    return v;
  };
  std::vector<std::array<int, 2>> first;
  // A and B are interchangeable and sava puts them in order, so the first line needs only pairs
  // with k <= |h|: (1,0), (2,0), (1,1) and (-1,1).
  for (const auto& p : pairs(2, 2, 2))
    if (p[1] <= std::abs(p[0])) first.push_back(p);
  const auto other = pairs(2, 2, 3);
  if (nlines >= 3) {
    const double Q1 = sin2_obs(1), Q2 = sin2_obs(2), Q3 = sin2_obs(3);
    for (const auto& p1 : first) {
      for (const auto& p2 : other) {
        if (p2 == p1) continue;
        for (const auto& p3 : other) {
          if (p3 == p2) continue;
          const int h1 = p1[0], k1 = p1[1], h2 = p2[0], k2 = p2[1], h3 = p3[0], k3 = p3[1];
          // Three lines give three equations in A, B and E with rows (h^2, k^2, hk). p3 equal to
          // p1 needs no test of its own, as two equal rows make dl zero.
          const int dl = idet(h1 * h1, k1 * k1, h1 * k1, h2 * h2, k2 * k2, h2 * k2, h3 * h3, k3 * k3, h3 * k3);
          if (dl == 0) continue;
          float A = static_cast<float>(det(Q1, k1 * k1, h1 * k1, Q2, k2 * k2, h2 * k2, Q3, k3 * k3, h3 * k3) / dl);
          if (!(A > 0.0f)) continue;
          float B = static_cast<float>(det(h1 * h1, Q1, h1 * k1, h2 * h2, Q2, h2 * k2, h3 * h3, Q3, h3 * k3) / dl);
          if (!(B > 0.0f)) continue;
          float E = static_cast<float>(det(h1 * h1, k1 * k1, Q1, h2 * h2, k2 * k2, Q2, h3 * h3, k3 * k3, Q3) / dl);
          // A cross term within the tolerance is treated as zero, which makes the zone
          // rectangular.
          if (std::fabs(E) <= D1) E = 0.0f;
          sava(A, B, E, zl, nz);
        }
      }
    }
  }
  // The first two lists hold only layer l = 1, where a base line leaves C + D h + F k. The third
  // includes layer 0 as well.
  static const triple_list t6 = triples(2, 2, 1, 0, 6), t9 = triples(2, 2, 1, 0, 9), s9 = triples(3, 3, 1, 1, 9);
  const char* none = " INDEX RETURNED AS ZERO";
  // Here D is the hl and E the hk coefficient. That is the order pw83 expects, so the two are
  // exchanged in the calls of count and store.
  auto evaluate = [&](float A, float B, float C, float D, float E, float F) {
    float a, b, c, al, be, ga, V = 0.0f;
    int ok = 0;
    pw83(A, B, C, D, E, F, WAVE, 6, a, b, c, al, be, ga, CEM, vol_limit, ok, V);
    if (ok == 0) return;
    if (DENS > 0.00001f && !density_ok(wave6_64 / (V * V), true)) return;
    int K = 0;
    count(sin2_obs, A, B, C, E, D, F, q_max, D1, D2, SSQTL, USE, IQ, K);
    if (K < IQ) return;
    if (vol_negative != 0) tric_volume_lowering(V);
    ++count_triclinic;
    if (LIST != 0)
      putf(to_w1, "(A,I2,A,3F6.2,A,3F8.2,A,F7.1,A)", {"K=", K, " A,B,C=", a, b, c, " AL,BE,GA=", degrees(al),
                                                       degrees(be), degrees(ga), " VOL=", V, " A**3"});
    store(V, A, B, C, E, D, F, cells_left, K, trial_cells, cell_lines);
  };
  for (int z = 1; z <= nz; ++z) {
    const float A = zl(z, 1), B = zl(z, 2), E = zl(z, 3);
    const int L1 = iserch(sin2_obs, A, B, E, 4, USE, D1, D2, SSQTL);
    const int L2 = L1 ? iserch(sin2_obs, A, B, E, L1 + 1, USE, D1, D2, SSQTL) : 0;
    const int L3 = L2 ? iserch(sin2_obs, A, B, E, L2 + 1, USE, D1, D2, SSQTL) : 0;
    if (L1 == 0 || L2 == 0 || L3 == 0) {
      mess(1, none);
      continue;
    }
    qform(1) = A, qform(2) = B, qform(5) = E;
    // Takes the zone's share off an observed line. With l = 1 the remainder is C + D h + F k,
    // linear in the unknowns.
    auto rest = [&](int L, int h, int k) { return sin2_obs(L) - A * h * h - B * k * k - E * h * k; };
    bool give_up = false;
    for (int i1 = 0; i1 < t6.n && !give_up; ++i1) {
      const int h1 = t6.t[i1][0], k1 = t6.t[i1][1];
      const float R1 = rest(L1, h1, k1);
      for (int i2 = 0; i2 < t6.n && !give_up; ++i2) {
        if (i2 == i1) continue;
        const int h2 = t6.t[i2][0], k2 = t6.t[i2][1];
        const float R2 = rest(L2, h2, k2);
        for (int i3 = 0; i3 < t9.n && !give_up; ++i3) {
          const int h3 = t9.t[i3][0], k3 = t9.t[i3][1];
          if ((h3 == h1 && k3 == k1) || (h3 == h2 && k3 == k2)) continue;
          const float R3 = rest(L3, h3, k3);
          base_hkl(1, 1) = h1, base_hkl(2, 1) = k1, base_hkl(3, 1) = 1;
          base_hkl(1, 2) = h2, base_hkl(2, 2) = k2, base_hkl(3, 2) = 1;
          base_hkl(1, 3) = h3, base_hkl(2, 3) = k3, base_hkl(3, 3) = 1;
          float C, D, F;
          int open = 0;
          if (h1 == 0 && h2 == 0 && h3 == 0) {
            // Reversing the signs of h and k together only reverses D and F and describes the same
            // lattice, so one order of k1 and k2 is enough. The two differ here because the
            // triples are distinct with h = 0.
            if (!(k2 >= k1)) continue;
            // With h = 0 on the three lines D drops out, and two remainders fix C and F. For k1 =
            // 0 and k2 = 1, C = R1 and F = R2 - R1. D stays open until another line determines it.
            C = (k2 * R1 - k1 * R2) / static_cast<float>(k2 - k1);
            F = (R2 - R1) / static_cast<float>(k2 - k1);
            D = 0.0f;
            open = 1;
          } else if (k1 == 0 && k2 == 0 && k3 == 0) {
            if (!(h2 >= h1)) continue;
            C = (h2 * R1 - h1 * R2) / static_cast<float>(h2 - h1);
            D = (R2 - R1) / static_cast<float>(h2 - h1);
            F = 0.0f;
            open = 2;
          } else {
            const double d3 = det(1, h1, k1, 1, h2, k2, 1, h3, k3);
            // Zero when the three points (h,k) lie on one straight line, so that C, D and F are
            // not determined.
            if (d3 == 0.0) continue;
            C = static_cast<float>(det(R1, h1, k1, R2, h2, k2, R3, h3, k3) / d3);
            if (C < 0.0f) continue;
            D = static_cast<float>(det(1, R1, k1, 1, R2, k2, 1, R3, k3) / d3);
            F = static_cast<float>(det(1, h1, R1, 1, h2, R2, 1, h3, R3) / d3);
            evaluate(A, B, C, D, E, F);
            continue;
          }
          const int n = iloc(sin2_obs, A, B, C, E, D, F, L3, USE, D1, D2, SSQTL, open);
          // No line is left that could fix the open coefficient, so the remaining combinations of
          // this zone are abandoned and the next zone is taken.
          if (n == 0) {
            mess(1, none);
            give_up = true;
            break;
          }
          // The unexplained line n is given each index triple in turn. Triples that don't contain
          // the open term are skipped, which also keeps the divisor from being zero; each of the
          // others yields one candidate cell.
          for (int m = 0; m < s9.n; ++m) {
            const int h = s9.t[m][0], k = s9.t[m][1], l = s9.t[m][2];
            if (open == 1) {
              if (h * l == 0) continue;
              D = (sin2_obs(n) - (A * h * h + B * k * k + C * l * l + E * h * k + F * k * l)) / float(h * l);
            } else {
              if (k * l == 0) continue;
              F = (sin2_obs(n) - (A * h * h + B * k * k + C * l * l + E * h * k + D * h * l)) / float(k * l);
            }
            evaluate(A, B, C, D, E, F);
          }
        }
      }
    }
  }
}

}  // namespace

void triclinic_test(float test_q_limit) {
  // Resets the state shared with general_search and starts at the first assignment. Emptying the
  // table discards the cells of the dominant-zone test, so the caller has to use them before this
  // call.
  auto start_general = [&]() {
    tric_stage = 3;
    tric_mode = 3;
    vol_limit = VOL;
    tric_assign_state = 0;
    cells_left = 0;
    system_stage = 6;
    vol_sum = 0.0f;
    vol_count = 0;
    tric_matrix.fill(0.0f);
    tric_rhs.fill(0.0f);
    tric_matrix_init.fill(0.0f);
    tric_rhs_init.fill(0.0f);
    tric_rhs_copy.fill(0.0f);
    general_search(test_q_limit, false);
  };
  // The calls form a sequence: the first runs the dominant-zone test and sets stage 2, the second
  // starts the general search, and later ones resume it at the line set after the last trial.
  if (tric_mode == 3) {
    general_search(test_q_limit, true);
    return;
  }
  if (tric_stage == 2) {
    start_general();
    return;
  }
  if (tric_stage == 3) {
    general_search(test_q_limit, true);
    return;
  }
  putf(ALL, "(A,F6.0)", {" ** TRICLINIC TEST ***************** MAX. VOLUME=", VOL});
  system_stage = 6;
  cells_left = 0;
  tric_assign_state = 0;
  vol_limit = VOL;
  vol_sum = 0.0f;
  vol_count = 0;
  short_test();
  // Nothing of the dominant-zone test remains to be resumed; stage 2 makes the next call begin the
  // general search instead.
  tric_more = 0;
  tric_mode = 2;
  tric_stage = 2;
}

}  // namespace indexing::morlin
