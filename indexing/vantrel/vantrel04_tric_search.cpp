// The triclinic search of one volume shell: hypotheses on the indices of the
// first two lines fix or couple some of the six coefficients of
// Q = A h^2 + B k^2 + C l^2 + D h k + E k l + F h l; the others are scanned on
// a grid of 0.0027 A^-2 and halved down to the seventh level, the fixed and
// coupled ones are stepped finely at an eighth, and every surviving box gives
// a trial cell for the refinement.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cmath>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <csignal>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "crystlib/cpu_features.h"
#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "indexing/vantrel/vantrel04.h"
#include "indexing/vantrel/vantrel_mess.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace indexing::vantrel04 {

namespace ff = crystlib::fortran_format;

namespace {

constexpr int cA = 0, cB = 1, cC = 2, cD = 3, cE = 4, cF = 5;
constexpr int done = -1, abandon = -2;  // outcomes; 0..5: next half of that coefficient
constexpr int leave_base = 10;          // leave_base + c: leave the loop of c
constexpr int max_coef_entries = 100, max_cell_entries = 150;

struct coupling {
  int on = 0;
  float q = 0, w = 0;
};

// The records of the triclinic stage: hypothesis set-up, boxes per level,
// found cells and counters.
struct tric_state {
  float K = 1.9829607f;
  float step[9] = {};
  float lo[9][6] = {}, hi[9][6] = {};
  int ilo[9][6] = {}, ihi[9][6] = {};
  float wlo[6] = {}, whi[6] = {};  // windows of A, B, C, D
  float e_max = 0, f_max = 0, d_max = 0;
  int bisect[6] = {}, level8[6] = {};
  coupling d_from_a, d_from_b, d_from_ab, e_from_bc, b_from_a;
  float coef[max_coef_entries + 1][6] = {};
  // The same entries by coefficient (entry s at s - 1), for the test of a
  // box against eight of them at once; the places past the entries are
  // never taken.
  float coef_of[6][max_coef_entries + 8] = {};
  float cell[max_cell_entries + 1][6] = {};
  int n_found = 1, n_trial = 0;
  int n_trials_made = 0;  // trial cells handed to the refinement
  int counts[8] = {};
  int stop = 0;
  bool full = false;
};

tric_state ts;

void set_coef(int s, const float* v) {
  for (int c = 0; c < 6; ++c) ts.coef[s][c] = ts.coef_of[c][s - 1] = v[c];
}

// The entry that stands for no trial cell yet.
void clear_first_coef() {
  const float none[6] = {1000.0f, 1000.0f, 1000.0f, 1000.0f, 1000.0f, 1000.0f};
  set_coef(1, none);
}

// What the triclinic search of the run has spent of its budget: the
// first-level boxes tested before the walk in hand (in the order of one
// process) and the boxes passed at every level.
struct tric_budget {
  long limit = default_triclinic_budget;
  long level1_before = 0;
  long passed = 0;
  bool spent = false;
};
tric_budget budget;

bool stopped() { return ts.full || budget.spent; }

// The level-6 boxes of a first-level box searched in a worker process: their
// number in the order of the walk, the one in hand, and the last that made a
// trial cell (-1: none). Set for each first-level box (split_box).
struct level6_count {
  long passed = 0;
  long current = -1;
  long last_trial = -1;
};
level6_count l6;

void count_passed(int L) {
  ++ts.counts[L - 1];
  ++budget.passed;
}

void set_int(int L, int c) {
  ts.ilo[L][c] = static_cast<int>(dsd.q_scale * ts.lo[L][c]);
  ts.ihi[L][c] = static_cast<int>(dsd.q_scale * ts.hi[L][c]);
}

bool derived(int c) {
  if (c == cD) return ts.d_from_a.on != 0 || ts.d_from_b.on != 0 || ts.d_from_ab.on != 0;
  if (c == cB) return ts.b_from_a.on != 0;
  if (c == cE) return ts.e_from_bc.on != 0;
  return false;
}

// Clips D (or E) to [-limit, limit].
void clip(int L, int c, float limit) {
  if (ts.lo[L][c] < -limit) ts.lo[L][c] = -limit;
  if (ts.hi[L][c] > limit) ts.hi[L][c] = limit;
}

// Couplings derived at the loop of coefficient c; returns -3 to go on, or an
// outcome.
constexpr int go_on = -3;
int couple(int L, int c) {
  float* lo = ts.lo[L];
  float* hi = ts.hi[L];
  const float K = ts.K;
  if (c == cA) {
    if (ts.d_from_a.on == 1) {
      lo[cD] = lo[cA] - ts.d_from_a.q - ts.d_from_a.w;
      hi[cD] = hi[cA] - ts.d_from_a.q + ts.d_from_a.w;
      const float m = std::min(std::fabs(lo[cD]), std::fabs(hi[cD]));
      if (m > ts.d_max) return lo[cD] >= 0 ? abandon : cA;
      clip(L, cD, ts.d_max);
      if (m * m >= K * hi[cA] * hi[cB]) return lo[cD] >= 0 ? abandon : cA;
      set_int(L, cD);
    } else if (ts.b_from_a.on != 0) {
      lo[cB] = ts.b_from_a.q - hi[cA] - ts.b_from_a.w;
      if (lo[cB] > ts.whi[cB]) return cA;
      hi[cB] = ts.b_from_a.q - lo[cA] + ts.b_from_a.w;
      if (lo[cB] > hi[cA]) return cA;
      if (hi[cB] <= 0) return abandon;
      if (lo[cB] <= 0) lo[cB] = ts.wlo[cB];
      if ((lo[cD] - 1e-8f) * (lo[cD] - 1e-8f) >= K * hi[cA] * hi[cB]) return cA;
      set_int(L, cB);
    }
  } else if (c == cB) {
    if (ts.d_from_b.on == 1) {
      lo[cD] = lo[cB] - ts.d_from_b.q - ts.d_from_b.w;
      hi[cD] = hi[cB] - ts.d_from_b.q + ts.d_from_b.w;
      const float m = std::min(std::fabs(lo[cD]), std::fabs(hi[cD]));
      if (m > ts.d_max && lo[cD] >= 0) return abandon;
      if (m * m >= K * hi[cA] * hi[cB] && lo[cD] >= 0) return abandon;
      if (m > ts.d_max) return cB;
      clip(L, cD, ts.d_max);
      if (m * m >= K * hi[cA] * hi[cB]) return cB;
      set_int(L, cD);
    } else if (ts.d_from_ab.on != 0) {
      lo[cD] = ts.d_from_ab.q - hi[cA] - hi[cB] - ts.d_from_ab.w;
      hi[cD] = ts.d_from_ab.q - lo[cA] - lo[cB] + ts.d_from_ab.w;
      const float m = std::min(std::fabs(lo[cD]), std::fabs(hi[cD]));
      if ((m > ts.d_max || m * m >= K * hi[cA] * hi[cB]) && hi[cD] <= 0) return cA;
      if (m > ts.d_max) return cB;
      clip(L, cD, ts.d_max);
      if (m * m >= K * hi[cA] * hi[cB]) return cB;
      set_int(L, cD);
    }
  } else if (c == cC && ts.e_from_bc.on != 0) {
    lo[cE] = lo[cC] + lo[cB] - ts.e_from_bc.q - ts.e_from_bc.w;
    hi[cE] = hi[cC] + hi[cB] - ts.e_from_bc.q + ts.e_from_bc.w;
    float m = std::min(std::fabs(lo[cE]), std::fabs(hi[cE]));
    if (m > ts.e_max) return L == 1 ? (lo[cE] >= 0 ? leave_base + cC : cC) : (lo[cE] > 0 ? cB : cC);
    clip(L, cE, ts.e_max);
    const float f = lo[cE] < 0 ? 4.0f : K;
    m = std::min(std::fabs(lo[cE]), std::fabs(hi[cE]));
    if (m * m >= f * hi[cB] * hi[cC]) return L == 1 ? (lo[cE] >= 0 ? leave_base + cC : cC) : (lo[cE] > 0 ? cB : cC);
    set_int(L, cE);
  }
  return go_on;
}

// Bound tests of a scanned D, E or F after its window is set; go_on or an outcome.
int own_bounds(int L, int c) {
  const float* lo = ts.lo[L];
  const float* hi = ts.hi[L];
  const float K = ts.K;
  if (c == cC && L == 1 && lo[cC] > ts.whi[cC] + 1e-8f) return leave_base + cC;
  if (c == cD) {
    if (L == 1 && lo[cD] > ts.d_max + 1e-8f) return leave_base + cD;
    if ((lo[cD] - 1e-8f) * (lo[cD] - 1e-8f) > K * hi[cA] * hi[cB]) return leave_base + cD;
  }
  if (c == cE) {
    if (lo[cE] >= 0) {
      if (L == 1 && lo[cE] > ts.e_max + 1e-8f) return leave_base + cE;
      if (lo[cE] - 1e-8f > std::sqrt(K * hi[cB] * hi[cC])) return leave_base + cE;
    } else {
      const float x = std::fabs(hi[cE] - 1e-8f);
      if ((L == 1 && x > ts.e_max) || x > std::sqrt(4.0f * hi[cB] * hi[cC])) return cE;
    }
  }
  if (c == cF) {
    if (L == 1 && lo[cF] > ts.f_max - 1e-8f) return leave_base + cF;
    if ((lo[cF] - 1e-8f) * (lo[cF] - 1e-8f) > K * hi[cA] * hi[cC]) return leave_base + cF;
  }
  return go_on;
}

void full_store() {
  const char* t = "  THE STORE OF TRICLINIC TRIAL CELLS IS FULL (100): THE TRICLINIC SEARCH IS STOPPED";
  listing_line(t);
  vantrel_mess::mess(t);
  ts.full = true;
}

// A level-8 box: its midpoint as a trial cell for the refinement.
void trial_cell() {
  const float* lo = ts.lo[8];
  const float* hi = ts.hi[8];
  float m[6];
  for (int c = 0; c < 6; ++c) m[c] = (lo[c] + hi[c]) * 0.5f;
  const float A = m[0], B = m[1], C = m[2], D = m[3], E = m[4], F = m[5];
  const float g = 4 * A * B * C + D * E * F - A * E * E - B * F * F - C * D * D;
  // A midpoint whose metric is not positive definite is no cell.
  if (!(A > 0 && B > 0 && C > 0 && D * D < 4 * A * B && E * E < 4 * B * C && F * F < 4 * A * C && g > 0)) return;
  const float vs = 0.5f * std::sqrt(g), v = 1.0f / vs;
  const float sa = std::sqrt(1 - 0.25f * E * E / (B * C)), sb = std::sqrt(1 - 0.25f * F * F / (A * C)),
              sg = std::sqrt(1 - 0.25f * D * D / (A * B));
  const float ca = (0.25f * D * F / A - 0.5f * E) / (sb * sg * std::sqrt(B * C));
  const float cb = (0.25f * D * E / B - 0.5f * F) / (sa * sg * std::sqrt(A * C));
  const float cg = (0.25f * E * F / C - 0.5f * D) / (sa * sb * std::sqrt(A * B));
  if (std::fabs(ca) > 1.0001f || std::fabs(cb) > 1.0001f || std::fabs(cg) > 1.0001f) return;
  const float cellv[6] = {sa * std::sqrt(B * C) / vs, sb * std::sqrt(A * C) / vs, sg * std::sqrt(A * B) / vs,
                          acosr(ca) * dsd.rad_to_deg, acosr(cb) * dsd.rad_to_deg, acosr(cg) * dsd.rad_to_deg};
  auto repeats = [&](int upto) {
    for (int s = 1; s <= upto; ++s) {
      bool same = std::fabs(cellv[0] - ts.cell[s][0]) < 0.1f && std::fabs(cellv[1] - ts.cell[s][1]) < 0.1f &&
                  std::fabs(cellv[2] - ts.cell[s][2]) < 0.1f;
      for (int i = 3; i < 6 && same; ++i)
        same = std::fabs(cellv[i] - ts.cell[s][i]) < 0.5f || std::fabs(180.0f - cellv[i] - ts.cell[s][i]) < 0.5f;
      if (same) return true;
    }
    return false;
  };
  const int entry = ts.n_trial == 0 ? 1 : ts.n_found + 1;
  if (entry > max_coef_entries) {
    if (in_search_worker) search_worker_stops();
    if (!repeats(ts.n_found)) full_store();
    return;
  }
  ++ts.n_trial;
  ts.n_found = entry;
  set_coef(entry, m);
  if (entry > 1 && repeats(entry - 1)) {
    // The trial is kept without its refinement: the main process's to make.
    if (in_search_worker) search_worker_stops();
    return;
  }
  for (int i = 1; i <= 6; ++i) dsd.tric_cell(i) = cellv[i - 1];
  ++ts.n_trials_made;
  l6.last_trial = l6.current;
  if (in_search_worker) {
    // A worker process: a trial the refinement does not reject silently
    // is the main process's to make (see shared_walk).
    if (jcount.n_solutions + 1 > max_accepted) search_worker_stops();
    const int stored = solut.n_stored, solutions = jcount.n_solutions;
    const float v_max = dsd.vol_max;
    affpar(6, 6, v);
    if (baf.refine_flag != rejected || solut.n_stored != stored || jcount.n_solutions != solutions ||
        std::bit_cast<std::uint32_t>(dsd.vol_max) != std::bit_cast<std::uint32_t>(v_max))
      search_worker_stops();
  } else {
    affpar(6, 6, v);
  }
  if (baf.refine_flag == rejected) {
    --ts.n_trial;
    if (ts.n_found == 1)
      clear_first_coef();
    else
      --ts.n_found;
    return;
  }
  const float kept[6] = {dsd.last_a, dsd.last_b, dsd.last_c, ddeeff.cross_terms(1), ddeeff.cross_terms(2),
                         ddeeff.cross_terms(3)};
  set_coef(ts.n_found, kept);
  if (ts.n_found <= max_cell_entries)
    for (int i = 0; i < 6; ++i) ts.cell[ts.n_found][i] = dsd.tric_cell(i + 1);
  ts.stop = 1;
  vmax.v2_ref = std::min(vmax.v2_ref, dsd.vol_max * dsd.vol_max);
}

// The integer windows of a group of boxes widened by a few units: the
// windows of the boxes inside are sums of floats that may round a unit out.
constexpr int group_margin = 4;

// A coefficient of level 8 stepped over its level-7 window (not copied).
bool stepped(int c) { return !(ts.level8[c] == 1 || ts.hi[7][c] - ts.lo[7][c] < ts.step[7]); }

// The integer windows of the steps of c over its level-7 window (n + 1 of
// them, n < 64), kept for each coefficient with what they were made from:
// the calls for every step of the coefficients before c in a level-7 box
// ask for the same ones.
struct step_set {
  std::uint32_t from = 0, step = 0, scale = 0;
  int n = -1;
  int lo[64], hi[64];
};
step_set step_sets[6];

const step_set& step_windows(int c, int n) {
  step_set& w = step_sets[c];
  const float s7 = ts.step[7], from = ts.lo[7][c];
  const std::uint32_t key[3] = {std::bit_cast<std::uint32_t>(from), std::bit_cast<std::uint32_t>(s7),
                                std::bit_cast<std::uint32_t>(dsd.q_scale)};
  if (w.n == n && w.from == key[0] && w.step == key[1] && w.scale == key[2]) return w;
  for (int i = 0; i <= n; ++i) {
    const float l = from + float(i) * s7, h = l + s7;
    w.lo[i] = static_cast<int>(dsd.q_scale * l);
    w.hi[i] = static_cast<int>(dsd.q_scale * h);
  }
  w.n = n, w.from = key[0], w.step = key[1], w.scale = key[2];
  return w;
}

// The steps of a coefficient already told by the test of its pairs with the
// steps of a coefficient before it: the row of the step taken there.
struct given_steps {
  int c = -1;
  std::uint64_t alive = 0;
};
given_steps given;

// Level 8: the fixed and coupled coefficients stepped over their level-7 windows.
void level8(int c) {
  if (c == 0) given.c = -1;  // a new level-7 box
  if (ts.full) return;
  if (c == 6) {
    trihkl1(ts.ilo[8][0], ts.ilo[8][1], ts.ilo[8][2], ts.ilo[8][3], ts.ilo[8][4], ts.ilo[8][5], ts.ihi[8][0],
            ts.ihi[8][1], ts.ihi[8][2], ts.ihi[8][3], ts.ihi[8][4], ts.ihi[8][5], 8);
    if (baf.n_unindexed(8) >= dsd.unindexed_limit || pair_test_fails(8, dsd.n_lines)) return;
    count_passed(8);
    trial_cell();
    return;
  }
  const float s7 = ts.step[7], width = ts.hi[7][c] - ts.lo[7][c];
  if (!stepped(c)) {
    ts.lo[8][c] = ts.lo[7][c];
    ts.hi[8][c] = ts.hi[7][c];
    set_int(8, c);
    level8(c + 1);
    return;
  }
  const int n = crystlib::nint(width / s7);
  std::uint64_t alive = ~std::uint64_t(0);
  // The rows of the pairs of steps of c and of c2, the one coefficient
  // after c stepped, when there is one.
  std::uint64_t rows[64];
  int c2 = -1;
  if (given.c == c) {
    alive = given.alive;
    given.c = -1;
  } else if (n < 64) {
    // Before the boxes under each step of c are made, the steps are tested
    // together: each with the coefficients after c over the whole of their
    // steps (the hull, a little widened), or over their one window when
    // none after c is stepped (the test of the box itself for want of
    // candidates). The steps that fail are passed over. With one
    // coefficient c2 after c stepped, each pair of steps of c and c2 is
    // tested as its box (in one pass over the lines).
    int lo[6], hi[6];
    int n2 = -1;
    for (int k = 0; k < 6; ++k) {
      if (k < c) {
        lo[k] = ts.ilo[8][k], hi[k] = ts.ihi[8][k];
      } else if (k > c) {
        if (!stepped(k)) {
          lo[k] = static_cast<int>(dsd.q_scale * ts.lo[7][k]);
          hi[k] = static_cast<int>(dsd.q_scale * ts.hi[7][k]);
        } else {
          const float w = ts.hi[7][k] - ts.lo[7][k];
          n2 = c2 < 0 ? crystlib::nint(w / s7) : 64;  // a second one: no pairs
          c2 = k;
          const float top = ts.lo[7][k] + float(crystlib::nint(w / s7)) * s7 + s7;
          lo[k] = static_cast<int>(dsd.q_scale * ts.lo[7][k]) - group_margin;
          hi[k] = static_cast<int>(dsd.q_scale * top) + group_margin;
        }
      }
    }
    const step_set& steps = step_windows(c, n);
    if (c2 >= 0 && n2 < 64) {
      const step_set& steps2 = step_windows(c2, n2);
      tric_grid_alive(lo, hi, c, steps.lo, steps.hi, n + 1, c2, steps2.lo, steps2.hi, n2 + 1, 8, rows);
      alive = 0;
      for (int i = 0; i <= n; ++i) alive |= std::uint64_t(rows[i] != 0) << i;
    } else {
      c2 = -1;
      alive = tric_steps_alive(lo, hi, c, steps.lo, steps.hi, n + 1, 8);
    }
  }
  for (int i = 0; i <= n && !ts.full; ++i) {
    if (i < 64 && (alive >> i & 1) == 0) continue;
    ts.lo[8][c] = ts.lo[7][c] + float(i) * s7;
    ts.hi[8][c] = ts.lo[8][c] + s7;
    set_int(8, c);
    if (c2 >= 0) given = {c2, rows[i]};
    level8(c + 1);
  }
}

int walk(int L, int c);

// A first-level box of a walk shared among worker processes: its place among
// the level-1 tests of the walk, its windows, whether its test rebuilds the
// store of h l = 0 candidates and the box whose test built the store it
// reads (-1: the store as the phase began).
struct tric_box {
  long at = 0;
  float lo[6] = {}, hi[6] = {};
  int ilo[6] = {}, ihi[6] = {};
  bool rebuild = false;
  long source = -1;
};

// How judge() takes a first-level box: searched here (serial), recorded for
// the workers (collect), searched in a worker (worker), or taken from the
// workers' outcomes up to the first box they left, which is searched here
// (replay).
enum class walk_mode { serial, collect, worker, replay };

struct level1_phase {
  walk_mode mode = walk_mode::serial;
  long calls = 0;  // the level-1 tests of this walk so far
  long skip = 0;   // the tests made by the phases before (their outcomes in codes)
  std::vector<signed char> codes;
  std::vector<tric_box> boxes;
  long source = -1;
  const int* results = nullptr;
  long stop = 0, next = 0;
  bool restart = false;
};
level1_phase ph;

// A heavy first-level box split among helper processes.
//
// A few first-level boxes may hold nearly all the work of a search: the
// worker that holds such a box would search it alone while the others sit
// idle. Once every box of the share has been taken and the box in hand has
// passed `split_after` level-8 boxes (each a trial cell for the refinement,
// the larger part of a heavy box's work; most boxes pass none), its worker
// forks helpers at a level-6 box (as many as the search has workers, less
// itself). The holder and its helpers go on with the same walk (the tests
// down to level 6 are few and made by each); each level-6 box after that
// point is searched below level 6 by the first of them to reach it, the
// others pass over it. Below level 6 a box's search
// reads nothing that another's writes, so long as every trial is rejected
// without a line (else the helper or holder leaves the whole first-level box
// to the main process, as a worker does). Each helper reports its level-7
// and level-8 counts and its last trial cell with the number of its level-6
// box; the holder adds the counts up and keeps the trial cell of the last
// level-6 box that made one, as one process would leave them.
constexpr long default_split_after = 32;
long split_after = default_split_after;
bool split_when_idle = true;  // only once every box of the share is taken
constexpr int max_split_helpers = 31;
constexpr long split_claims = 1L << 16;  // level-6 boxes handed out by claim; those past them are the holder's

struct split_report {
  int done = 0;
  int counts[2] = {};
  long last_trial = -1;
  float cell[6] = {};
};

struct split_room {
  split_report reports[max_split_helpers];
  std::uint8_t claimed[split_claims];
};

struct box_split {
  split_room* room = nullptr;
  long from = 0;          // the first level-6 box shared
  int slot = 0;           // 0: the holder, else the helper's number
  int counts_at[2] = {};  // the level-7 and level-8 counts when shared
  pid_t pids[max_split_helpers] = {};
  int n_helpers = 0;
};
box_split split;
std::vector<pid_t> split_ending;  // helpers that reported, not yet reaped
long n_split = 0;         // the first-level boxes of the search split so far
long n_split_failed = 0;  // those whose split failed
int split_fault = -1;     // the process of a split that ends without its part (test hook)

// The test hook: the process of this number in the split ends at once.
void split_fault_point() {
  if (split.slot == split_fault) _exit(1);
}

// The helpers for the rest of the box; false when none could be made.
bool start_split() {
  const int helpers = std::min(search_workers() - 1, max_split_helpers);
  if (helpers < 1) return false;
  void* p = mmap(nullptr, sizeof(split_room), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return false;
  split.room = new (p) split_room{};
  split.from = l6.current;
  split.counts_at[0] = ts.counts[6];
  split.counts_at[1] = ts.counts[7];
  split.slot = 0;
  split.n_helpers = 0;
  const pid_t holder = getpid();
  for (int h = 1; h <= helpers; ++h) {
    const pid_t pid = fork();
    if (pid == 0) {
      // A helper ends with its holder (which may be ended while the helpers
      // search).
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != holder) _exit(1);
      split.slot = h;
      split.n_helpers = 0;
      split_ending.clear();  // the holder's to reap
      l6.last_trial = -1;
      return true;
    }
    if (pid < 0) break;
    split.pids[split.n_helpers++] = pid;
  }
  if (split.n_helpers == 0) {
    munmap(p, sizeof(split_room));
    split.room = nullptr;
    return false;
  }
  return true;
}

// Whether the level-6 box that just passed is to be searched below here.
bool take_level6() {
  if (ph.mode != walk_mode::worker) return true;
  l6.current = l6.passed++;
  if (split.room == nullptr) {
    if (ts.counts[7] < split_after || (split_when_idle && !search_worker_queue_empty()) || !start_split())
      return true;
  }
  const long k = l6.current - split.from;
  const bool mine = k < split_claims
                        ? __atomic_exchange_n(&split.room->claimed[k], std::uint8_t(1), __ATOMIC_ACQ_REL) == 0
                        : split.slot == 0;  // past the claims: the holder's
  if (mine) split_fault_point();
  return mine;
}

void end_split_room() {
  munmap(split.room, sizeof(split_room));
  split = box_split{};
}

// The end of a first-level box's search in a worker process: a helper
// reports and ends; the holder takes its helpers' parts. A helper that ended
// without its report (it left the box, or failed) leaves the box to the main
// process.
bool split_done() {
  if (split.room == nullptr) return false;
  if (split.slot != 0) {
    split_fault_point();
    split_report& r = split.room->reports[split.slot - 1];
    r.counts[0] = ts.counts[6] - split.counts_at[0];
    r.counts[1] = ts.counts[7] - split.counts_at[1];
    r.last_trial = l6.last_trial;
    for (int i = 0; i < 6; ++i) r.cell[i] = dsd.tric_cell(i + 1);
    __atomic_store_n(&r.done, 1, __ATOMIC_RELEASE);
    wake_shared(&r.done);
    _exit(0);
  }
  // Each helper's report waited for (the helper wakes the holder once it is
  // written), or its end. A helper without its report left the box (a trial
  // to keep, a line to write: it ended as a worker stopping does) or failed
  // (any other end). The helpers that reported are reaped as the holder
  // ends: they write nothing more, and the holder goes on while they end.
  bool all = true, failed = false;
  for (int h = 0; h < split.n_helpers; ++h) {
    int* const done = &split.room->reports[h].done;
    while (__atomic_load_n(done, __ATOMIC_ACQUIRE) == 0) {
      int status = 0;
      const pid_t r = waitpid(split.pids[h], &status, WNOHANG);
      if (r == 0 || (r < 0 && errno == EINTR)) {
        wait_shared(done, 0, 2000000);
        continue;
      }
      if (__atomic_load_n(done, __ATOMIC_ACQUIRE) == 0) {
        all = false;
        if (r != split.pids[h] || !WIFEXITED(status) || WEXITSTATUS(status) != 0) failed = true;
      }
      split.pids[h] = 0;  // reaped
      break;
    }
    if (split.pids[h] != 0) split_ending.push_back(split.pids[h]);
  }
  if (!all) {
    end_split_room();
    if (failed) search_worker_fails();
    search_worker_stops();
  }
  long last = l6.last_trial;
  const split_report* from = nullptr;
  for (int h = 0; h < split.n_helpers; ++h) {
    const split_report& r = split.room->reports[h];
    ts.counts[6] += r.counts[0];
    ts.counts[7] += r.counts[1];
    if (r.last_trial > last) last = r.last_trial, from = &r;
  }
  if (from != nullptr) {
    for (int i = 0; i < 6; ++i) dsd.tric_cell(i + 1) = from->cell[i];
    ++ts.n_trials_made;
  }
  end_split_room();
  return true;
}

constexpr long tric_chunk = 8;
// A box's outcome: its level counts, whether it refined a trial cell and the
// last one, whether its worker split it among helpers.
constexpr int box_ints = 16;
constexpr long min_tric_boxes = 4 * tric_chunk;

// The store of h l = 0 candidates as the test of box b builds it (with the
// level-1 lists of b).
void build_store(const tric_box& b) {
  const int* il = b.ilo;
  const int* ih = b.ihi;
  trihkl(il[0], il[1], il[2], il[3], il[4], il[5], ih[0], ih[1], ih[2], ih[3], ih[4], ih[5]);
}

// The hkl test of a first-level box (its integer windows il, ih): from
// scratch at the first box after new intervals of A to E, on top of the
// stored h l = 0 candidates otherwise.
bool level1_passes(const int* il, const int* ih) {
  const bool rebuild = mt.hl0_rebuild != 0;
  if (rebuild) trihkl(il[0], il[1], il[2], il[3], il[4], il[5], ih[0], ih[1], ih[2], ih[3], ih[4], ih[5]);
  else trihklb(il[0], il[1], il[2], il[3], il[4], il[5], ih[0], ih[1], ih[2], ih[3], ih[4], ih[5]);
  if (!rebuild)
    for (int j = 1; j <= jcount.n_used; ++j)
      for (int n = 1; n <= mt.n_cand_hl0(j); ++n) {
        baf.cand_h(j, n, 1) = mt.cand_hl0_h(j, n);
        baf.cand_k(j, n, 1) = mt.cand_hl0_k(j, n);
        baf.cand_l(j, n, 1) = mt.cand_hl0_l(j, n);
      }
  if (baf.n_unindexed(1) == dsd.unindexed_limit) return false;
  return !count_unindexed_from(n5.stage2_first);
}

int judge_box(int L);

void budget_spent() {
  budget.spent = true;
  const std::string t = ff::write(
      "('  THE TRICLINIC SEARCH HAS SPENT ITS BUDGET OF',I11,' BOXES: IT IS STOPPED (NO FURTHER VOLUME IS SCANNED)')",
      {static_cast<int>(budget.limit)});
  listing_line(t);
  vantrel_mess::mess(t);
}

// judge() of a first-level box as the mode of the walk takes it.
int judge(int L) {
  if (L != 1 || ph.mode == walk_mode::worker) return judge_box(L);
  const long at = ++ph.calls;
  if (budget.level1_before + at + budget.passed > budget.limit) {
    // The walk that collects the boxes for the workers does not know what
    // they pass: it ends here, and the walk that takes their outcomes stops
    // where one process would.
    if (ph.mode == walk_mode::collect) return abandon;
    budget_spent();
    return abandon;
  }
  if (at <= ph.skip) {
    // Tested by an earlier phase (the last of them, the box searched by the
    // main process, left the store built).
    if (at == ph.skip) mt.hl0_rebuild = 0;
    return ph.codes[std::size_t(at - 1)];
  }
  const int r = judge_box(1);
  // The box searched here ends the walk (abandon); its outcome for the walks
  // after it is that of the search in one process.
  if (ph.mode == walk_mode::replay) ph.codes.push_back(static_cast<signed char>(ph.restart && !ts.full ? cF : r));
  return r;
}

#if defined(__GNUC__) && defined(__x86_64__)
// near_found, eight entries a vector (the comparisons of one entry at a time).
__attribute__((target("avx2"))) bool near_found_wide(const float* lo) {
  const __m256 abs_mask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)), tol = _mm256_set1_ps(0.005f);
  const int n = ts.n_found;
  // Few entries lie near the box in F (a coefficient always scanned, where
  // A to D may be fixed by the hypothesis): the others are tested only
  // where one of the eight does.
  const __m256 f_lo = _mm256_set1_ps(lo[cF]);
  for (int s = 0; s < n; s += 8) {
    const unsigned lanes = n - s >= 8 ? 0xffu : (1u << (n - s)) - 1u;
    const __m256 d = _mm256_and_ps(_mm256_sub_ps(f_lo, _mm256_loadu_ps(ts.coef_of[cF] + s)), abs_mask);
    __m256 near = _mm256_cmp_ps(d, tol, _CMP_LT_OQ);
    if ((unsigned(_mm256_movemask_ps(near)) & lanes) == 0) continue;
    for (int c = 0; c < 5; ++c) {
      const __m256 e = _mm256_and_ps(_mm256_sub_ps(_mm256_set1_ps(lo[c]), _mm256_loadu_ps(ts.coef_of[c] + s)), abs_mask);
      near = _mm256_and_ps(near, _mm256_cmp_ps(e, tol, _CMP_LT_OQ));
    }
    if ((unsigned(_mm256_movemask_ps(near)) & lanes) != 0) return true;
  }
  return false;
}
#endif

// Whether the lower corner of a box lies at a trial cell made already
// (within 0.005 of an entry in each coefficient). Every box of every level
// is held against each entry (some tens of them once trial cells repeat).
bool near_found(const float* lo) {
#if defined(__GNUC__) && defined(__x86_64__)
  static const bool wide = [] {
    return crystlib::cpu::has(crystlib::cpu::feature::avx2);
  }();
  if (wide) return near_found_wide(lo);
#endif
  // The six comparisons of an entry made together, without a branch on each.
#if defined(__SSE2__)
  // The fifth and sixth of six floats as the low half of a vector.
  auto last_two = [](const float* x) {
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(x + 4)));
  };
  const __m128 abs_mask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)), tol = _mm_set1_ps(0.005f);
  const __m128 lo_03 = _mm_loadu_ps(lo), lo_45 = last_two(lo);
  for (int s = 1; s <= ts.n_found; ++s) {
    const float* k = ts.coef[s];
    const __m128 d_03 = _mm_and_ps(_mm_sub_ps(lo_03, _mm_loadu_ps(k)), abs_mask);
    const __m128 d_45 = _mm_and_ps(_mm_sub_ps(lo_45, last_two(k)), abs_mask);
    const int near = _mm_movemask_ps(_mm_cmplt_ps(d_03, tol)) | (_mm_movemask_ps(_mm_cmplt_ps(d_45, tol)) & 3) << 4;
    if (near == 0x3f) return true;
  }
#else
  for (int s = 1; s <= ts.n_found; ++s) {
    const float* k = ts.coef[s];
    const bool close = (std::fabs(lo[0] - k[0]) < 0.005f) & (std::fabs(lo[1] - k[1]) < 0.005f) &
                       (std::fabs(lo[2] - k[2]) < 0.005f) & (std::fabs(lo[3] - k[3]) < 0.005f) &
                       (std::fabs(lo[4] - k[4]) < 0.005f) & (std::fabs(lo[5] - k[5]) < 0.005f);
    if (close) return true;
  }
#endif
  return false;
}

// The tests of a box whose six windows are set at level L, and the descent.
int judge_box(int L) {
  const float* lo = ts.lo[L];
  const float* hi = ts.hi[L];
  // A box at a trial cell made already is passed over.
  if (near_found(lo)) return cF;
  if (L == 1) {
    // Bounds of the roots in E of the determinant over the box.
    const float db = std::max(std::fabs(lo[cD]), std::fabs(hi[cD])), ds = std::min(std::fabs(lo[cD]), std::fabs(hi[cD]));
    const float P = 16 * hi[cA] * hi[cA] * hi[cB] * hi[cC];
    if (hi[cF] * hi[cF] >= 4 * lo[cA] * lo[cC] || db * db > 4 * lo[cA] * lo[cB]) {
      const float s1 = std::sqrt(std::max(0.0f, P - 4 * lo[cA] * lo[cB] * lo[cF] * lo[cF] -
                                                    4 * lo[cA] * lo[cC] * ds * ds + db * db * hi[cF] * hi[cF]));
      if (2 * hi[cA] * hi[cE] - lo[cD] * lo[cF] + s1 < 0) return cF;
      if (s1 + hi[cF] * hi[cD] - 2 * lo[cA] * lo[cE] < 0) return leave_base + cF;
    } else {
      const float s2 = std::sqrt(std::max(0.0f, P - 4 * hi[cA] * hi[cB] * lo[cF] * lo[cF] -
                                                    4 * hi[cA] * hi[cC] * ds * ds + db * db * lo[cF] * lo[cF]));
      if (2 * hi[cA] * hi[cE] - lo[cD] * lo[cF] + s2 < 1e-8f) return cF;
      const float r = std::sqrt(hi[cB] / hi[cC]);
      if (lo[cD] <= hi[cF] * r && lo[cF] * r <= hi[cD]) {
        if (4 * hi[cA] * std::sqrt(hi[cB] * hi[cC]) - 2 * lo[cE] * hi[cA] < 1e-8f) return cF;
      } else {
        const float s3 = hi[cF] * hi[cF] > 4 * hi[cA] * hi[cC]
                             ? 0.0f
                             : std::sqrt(std::max(0.0f, P - 4 * hi[cA] * hi[cB] * hi[cF] * hi[cF] -
                                                            4 * hi[cA] * hi[cC] * ds * ds + db * db * hi[cF] * hi[cF]));
        if (std::max(db * lo[cF] + s2, db * hi[cF] + s3) - 2 * lo[cE] * lo[cA] < 1e-8f) return cF;
      }
    }
  }
  volume(lo[0], lo[1], lo[2], lo[3], lo[4], lo[5], hi[0], hi[1], hi[2], hi[3], hi[4], hi[5]);
  if (vmax.vol_flag == -1) return cF;
  const int* il = ts.ilo[L];
  const int* ih = ts.ihi[L];
  if (L == 1) {
    if (ph.mode == walk_mode::collect) {
      tric_box b;
      b.at = ph.calls;
      std::copy(lo, lo + 6, b.lo);
      std::copy(hi, hi + 6, b.hi);
      std::copy(il, il + 6, b.ilo);
      std::copy(ih, ih + 6, b.ihi);
      b.rebuild = mt.hl0_rebuild != 0;
      if (b.rebuild) {
        mt.hl0_rebuild = 0;
        ph.source = long(ph.boxes.size());
      }
      b.source = ph.source;
      ph.boxes.push_back(b);
      return cF;
    }
    if (ph.mode == walk_mode::replay) {
      if (ph.next >= long(ph.boxes.size()) || ph.boxes[std::size_t(ph.next)].at != ph.calls)
        throw std::logic_error("the shared triclinic walk went out of step");
      const tric_box& b = ph.boxes[std::size_t(ph.next)];
      mt.hl0_rebuild = b.rebuild ? -1 : 0;
      if (ph.next < ph.stop) {
        const int* r = ph.results + box_ints * ph.next;
        for (int i = 0; i < 8; ++i) ts.counts[i] += r[i], budget.passed += r[i];
        if (r[15] != 0) ++n_split;
        if (r[8] != 0)
          for (int i = 0; i < 6; ++i) dsd.tric_cell(i + 1) = std::bit_cast<float>(r[9 + i]);
        mt.hl0_rebuild = 0;  // as its test leaves it
        ++ph.next;
        return cF;
      }
      // The box a worker left: searched here, the next phase after it.
      if (!b.rebuild && b.source >= 0) build_store(ph.boxes[std::size_t(b.source)]);
      ph.restart = true;
    }
    if (!level1_passes(il, ih)) return ph.restart ? abandon : cF;
  } else {
    trihkl1(il[0], il[1], il[2], il[3], il[4], il[5], ih[0], ih[1], ih[2], ih[3], ih[4], ih[5], L);
    if (baf.n_unindexed(L) == dsd.unindexed_limit) return cF;
  }
  if (pair_test_fails(L, dsd.n_lines)) return cF;
  count_passed(L);
  if (L < 6) walk(L + 1, 0);
  else if (L == 6) {
    if (take_level6()) walk(7, 0);
  } else {
    level8(0);
  }
  return stopped() || (L == 1 && ph.restart) ? abandon : cF;
}

// The loop of coefficient c at level L and everything inside it.
int walk(int L, int c) {
  if (stopped()) return abandon;
  auto inner = [&]() -> int {
    int r = couple(L, c);
    if (r != go_on) return r;
    r = own_bounds(L, c);
    if (r != go_on) return r;
    if (c == cE && L == 1) mt.hl0_rebuild = -1;  // new intervals of A to E
    return c < cF ? walk(L, c + 1) : judge(L);
  };
  float* lo = ts.lo[L];
  float* hi = ts.hi[L];
  if (ts.bisect[c] == 0) {
    if (!derived(c)) {
      lo[c] = ts.wlo[c];
      hi[c] = ts.whi[c];
      set_int(L, c);
    }
    const int r = inner();
    if (r == abandon) return abandon;
    if (r >= leave_base) return done;
    return r < c ? r : (r == done ? done : r);
  }
  int first = 0, last = 1;
  float start = L == 1 ? ts.wlo[c] : ts.lo[L - 1][c];
  const float s = ts.step[L];
  if (L == 1) {
    float top = c == cE ? ts.e_max : c == cF ? ts.f_max : ts.whi[c];
    float bottom = c == cE ? 0.0f : c == cF ? 0.0f : ts.wlo[c];
    if (c == cD) top = std::max(top, ts.wlo[c]);
    last = static_cast<int>((top - bottom) / s);
    if (c == cE) {
      first = -last;
      start = 0.0f;
    }
    if (c == cF) start = 0.0f;
  }
  for (int i = first; i <= last; ++i) {
    lo[c] = start + float(i) * s;
    hi[c] = lo[c] + s;
    set_int(L, c);
    const int r = inner();
    if (r == abandon) return abandon;
    if (r == leave_base + c) return done;
    if (r >= leave_base) return done;
    if (r >= 0 && r < c) return r;
  }
  return done;
}

// The walk of the first-level boxes shared among worker processes.
//
// The search of a first-level box reads the windows, the lines, the limits,
// the found trial cells, the store of h l = 0 candidates (built by the test
// of the first box after new intervals of A to E) and writes scratch
// records, the level counts and, through the refinement of its trial cells,
// the listing, the found cells and the solutions. So long as every trial
// is rejected without a line, the boxes are independent but for the store,
// which a worker builds as the box it depends on did; their counts add up
// whatever their order. In phases: the walk records the boxes that reach the
// hkl test (the tests before it made); the workers, processes of their own,
// search them by chunks in order, a worker stopping at a trial the
// refinement keeps or at a line; the walk is then made again taking the
// workers' counts box by box up to the first box a worker left, which is
// searched here, and the next phase walks from the box after it (the
// outcomes of the level-1 tests before it kept). The records the workers'
// searches leave are not taken over; the level-1 lists and the store of the
// last box are made again at the end.
void shared_walk() {
  ph = level1_phase{};
  const int n_workers = search_workers();
  while (n_workers > 1 && !stopped()) {
    ph.mode = walk_mode::collect;
    ph.calls = 0;
    ph.restart = false;
    ph.boxes.clear();
    ph.source = -1;
    walk(1, 0);
    const long n = long(ph.boxes.size());
    if (n < min_tric_boxes) break;
    long worker_store = -1;
    auto search_box = [&](long o, int* out) {
      const tric_box& b = ph.boxes[std::size_t(o)];
      if (b.rebuild) {
        worker_store = o;
      } else if (b.source != worker_store) {
        if (b.source < 0) search_worker_stops();
        build_store(ph.boxes[std::size_t(b.source)]);
        worker_store = b.source;
      }
      std::copy(b.lo, b.lo + 6, ts.lo[1]);
      std::copy(b.hi, b.hi + 6, ts.hi[1]);
      std::copy(b.ilo, b.ilo + 6, ts.ilo[1]);
      std::copy(b.ihi, b.ihi + 6, ts.ihi[1]);
      mt.hl0_rebuild = b.rebuild ? -1 : 0;
      std::fill(ts.counts, ts.counts + 8, 0);
      ph.mode = walk_mode::worker;
      const int trials = ts.n_trials_made;
      l6 = level6_count{};
      judge(1);
      const bool was_split = split_done();
      std::copy(ts.counts, ts.counts + 8, out);
      // The last trial cell of the box (the refinement's input, left in the
      // records).
      if (ts.n_trials_made != trials) {
        out[8] = 1;
        for (int i = 0; i < 6; ++i) out[9 + i] = std::bit_cast<int>(dsd.tric_cell(i + 1));
      }
      out[15] = was_split ? 1 : 0;
    };
    shared_boxes shared;
    if (!share_boxes(n, int(std::min<long>(n_workers, n / tric_chunk)), tric_chunk, box_ints, search_box, shared))
      break;
    n_split_failed += shared.failed;
    ph.mode = walk_mode::replay;
    ph.calls = 0;
    ph.results = shared.results;
    ph.stop = shared.stop;
    ph.next = 0;
    ph.restart = false;
    walk(1, 0);
    ph.results = nullptr;
    if (budget.spent) break;
    if (ph.restart) {
      if (ts.full) break;
      ph.skip = ph.calls;
      continue;
    }
    // Every box searched by the workers: the level-1 lists and the store as
    // the searches left them, made here by the tests from the box that built
    // the store on.
    const int flag = mt.hl0_rebuild;
    const long last = n - 1;
    for (long o = std::max(ph.boxes[std::size_t(last)].source, 0L); o <= last; ++o) {
      const tric_box& b = ph.boxes[std::size_t(o)];
      mt.hl0_rebuild = b.rebuild ? -1 : 0;
      level1_passes(b.ilo, b.ihi);
    }
    mt.hl0_rebuild = flag;
    budget.level1_before += ph.calls;
    ph = level1_phase{};
    return;
  }
  if (!stopped()) {
    ph.mode = walk_mode::serial;
    ph.calls = 0;
    ph.restart = false;
    walk(1, 0);
  }
  budget.level1_before += ph.calls;
  ph = level1_phase{};
}

// Stage 2 and below for the hypothesis set up: returns at once when a window
// is empty.
void triclini2() {
  const float s1 = ts.step[1];
  for (int c : {cA, cB, cC, cD})
    if (static_cast<int>((ts.whi[c] - ts.wlo[c]) / s1) < 0) return;
  if (static_cast<int>(ts.e_max / s1) < 0 || static_cast<int>(ts.f_max / s1) < 0) return;
  for (int L = 1; L <= 7; ++L)
    for (int c = 0; c < 6; ++c)
      if (ts.bisect[c] == 0 && !derived(c)) {
        ts.lo[L][c] = ts.wlo[c];
        ts.hi[L][c] = ts.whi[c];
        set_int(L, c);
      }
  shared_walk();
}

}  // namespace

void set_triclinic_budget(long boxes) { budget.limit = boxes > 0 ? boxes : default_triclinic_budget; }
void reset_triclinic_budget() {
  budget.level1_before = budget.passed = 0;
  budget.spent = false;
}
bool triclinic_budget_spent() { return budget.spent; }
void reap_split_helpers() {
  for (const pid_t pid : split_ending) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  split_ending.clear();
}

long triclinic_boxes_split() { return n_split; }
long triclinic_splits_failed() { return n_split_failed; }
void set_triclinic_split_fault(int process) { split_fault = process; }
void set_triclinic_split(long after, bool when_idle) {
  split_after = after >= 0 ? after : default_split_after;
  split_when_idle = when_idle;
}

void triclini1(float v_low, float& v_high) {
  n_split = n_split_failed = 0;
  if (budget.spent) return;
  ts = tric_state{};
  ts.step[1] = 0.0027f;
  for (int L = 2; L <= 8; ++L) ts.step[L] = 0.00135f / float(1 << std::min(L - 2, 5));
  ts.step[8] = ts.step[7];
  clear_first_coef();
  vmax.v2_max = v_high * v_high;
  vmax.v2_min = v_low * v_low;
  vmax.v2_ref = dsd.vol_max * dsd.vol_max;
  for (int i = 1; i <= 6; ++i) dsd.hkl_max(i) = 8;
  n5.stage1_last = 5;
  n5.stage2_first = 6;
  const float q1 = dsd.line_q(1), e1 = dsd.line_dq(1), q2 = dsd.line_q(2), e2 = dsd.line_dq(2);
  const float q_max = dsd.line_q(8) + dsd.line_dq(8);
  const float K = ts.K, a0 = (q1 - e1) / 4.0f, d0 = q_max * std::sqrt(K);
  static const int order1[14] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  static const int order0[14] = {3, 4, 9, 11, 1, 2, 5, 6, 7, 8, 10, 12, 13, 14};
  const int* order = nkl_.order == 0 ? order0 : order1;
  const int passes = i_optimiz.optimize_flag == 1 ? i_optimiz.optimize_limit : 1;
  const int fixed_limit = dsd.unindexed_limit;
  for (int slot = 0; slot < 14 && ts.stop == 0 && !stopped(); ++slot) {
    const int hyp = order[slot];
    for (int pass = 1; pass <= passes && !stopped(); ++pass) {
      dsd.unindexed_limit = i_optimiz.optimize_flag == 1 ? pass : fixed_limit;
      std::fill(ts.counts, ts.counts + 8, 0);
      for (int c = 0; c < 6; ++c) ts.bisect[c] = ts.level8[c] = 1;
      ts.d_from_a = ts.d_from_b = ts.d_from_ab = ts.e_from_bc = ts.b_from_a = coupling{};
      float* wl = ts.wlo;
      float* wh = ts.whi;
      wl[cA] = a0, wh[cA] = q_max;
      wl[cB] = a0, wh[cB] = q_max;
      wl[cC] = a0, wh[cC] = 2 * q_max;
      wl[cD] = 0, wh[cD] = d0;
      ts.e_max = 2 * q_max;
      ts.f_max = d0;
      ts.d_max = d0;
      auto fix = [&](int c, float l, float h) {
        wl[c] = l, wh[c] = h;
        ts.bisect[c] = ts.level8[c] = 0;
      };
      auto couple_on = [&](coupling& x, int c, float q, float w) {
        x = {1, q, w};
        ts.bisect[c] = ts.level8[c] = 0;
      };
      auto rule_rd = [&]() {
        wh[cA] = wh[cB] = std::min(q1 + e1 - a0 + d0, q_max);
        const float M = std::max(wh[cA], wh[cB]);
        wl[cA] = std::max(a0, q1 - e1 - wh[cB] - 2 * M);
        wl[cB] = std::max(a0, q1 - e1 - wh[cA] - 2 * M);
      };
      float re_m = 0;
      auto rule_re = [&]() {
        wh[cC] = 2 * q_max;
        re_m = 2 * std::max(wh[cC], q_max);
        wl[cC] = std::max(a0, q2 - q_max - e2 - re_m);
        wl[cB] = std::max(a0, q2 - wh[cC] - e2 - re_m);
        wh[cC] = std::min(re_m + q2 - wl[cB] + e2, wh[cC]);
        wh[cB] = std::min(re_m + q2 - wl[cC] + e2, q_max);
      };
      bool relations = false, tighten_d = true;
      switch (hyp) {
        case 1: fix(cA, q1 - e1, q1 + e1); fix(cB, q2 - e2, q2 + e2); relations = true; break;
        case 2: fix(cA, q1 - e1, q1 + e1); fix(cB, (q2 - e2) / 4, (q2 + e2) / 4); relations = true; break;
        case 3: fix(cA, (q1 - e1) / 4, (q1 + e1) / 4); fix(cB, q2 - e2, q2 + e2); relations = true; break;
        case 4: fix(cA, (q1 - e1) / 4, (q1 + e1) / 4); fix(cB, (q2 - e2) / 4, (q2 + e2) / 4); relations = true; break;
        case 5:
          fix(cA, q1 - e1, q1 + e1);
          couple_on(ts.d_from_b, cD, q2 - q1, e1 + e2);
          ts.d_max = std::min(wh[cD], std::sqrt(K * wh[cA] * wh[cB]));
          wl[cB] = std::max(a0, q2 - q1 - (e1 + e2) - ts.d_max);
          break;
        case 6: fix(cA, q1 - e1, q1 + e1); couple_on(ts.e_from_bc, cE, q2, e2); rule_re(); break;
        case 7:
        case 12: {
          if (hyp == 7) {
            fix(cB, q2 - e2, q2 + e2);
            couple_on(ts.d_from_a, cD, q1 - q2, e1 + e2);
          } else {
            fix(cB, (q2 - e2) / 4, (q2 + e2) / 4);
            couple_on(ts.d_from_a, cD, q1 - q2 / 4, e2 / 4 + e1);
          }
          ts.d_max = std::min(wh[cD], std::sqrt(K * q_max * wh[cB]));
          wl[cA] = std::max(a0, ts.d_from_a.q - ts.d_from_a.w - ts.d_max);
          break;
        }
        case 8: fix(cC, q2 - e2, q2 + e2); couple_on(ts.d_from_ab, cD, q1, e1); rule_rd(); break;
        case 9:
          fix(cA, (q1 - e1) / 4, (q1 + e1) / 4);
          couple_on(ts.d_from_b, cD, q2 - q1 / 4, e1 / 4 + e2);
          wl[cB] = std::max(a0, ts.d_from_b.q - ts.d_from_b.w - wh[cA] - d0);
          break;
        case 10: fix(cC, q2 / 4 - e2, q2 / 4 + e2); couple_on(ts.d_from_ab, cD, q1, e1); rule_rd(); break;
        case 11: fix(cA, q1 / 4 - e1, q1 / 4 + e1); couple_on(ts.e_from_bc, cE, q2, e2); rule_re(); break;
        case 13: {
          couple_on(ts.d_from_ab, cD, q1, e1);
          couple_on(ts.e_from_bc, cE, q2, e2);
          rule_re();
          const float b_min_re = wl[cB], b_max_re = wh[cB];
          wh[cA] = std::min(q1 + e1 - b_min_re + d0, q_max);
          wh[cB] = std::min(q1 + e1 - a0 + d0, b_max_re);
          const float M = std::max(wh[cA], wh[cB]);
          wl[cA] = std::max(a0, q1 - e1 - wh[cB] - 2 * M);
          wl[cB] = std::max(b_min_re, q1 - e1 - wh[cA] - 2 * M);
          break;
        }
        default: {  // 14
          const float w = (e1 + e2) / 2, q = (q1 + q2) / 2;
          fix(cD, (q2 - q1) / 2 - w, (q2 - q1) / 2 + w);
          couple_on(ts.b_from_a, cB, q, w);
          wh[cA] = wh[cB] = std::min(q + w - a0, q_max);
          wl[cA] = std::max(a0, q - w - wh[cB]);
          wl[cB] = std::max(a0, q - w - wh[cA]);
          tighten_d = false;
        }
      }
      if (tighten_d) {
        ts.d_max = std::min(ts.d_max, std::sqrt(K * wh[cA] * wh[cB]));
        if (!derived(cD)) wh[cD] = ts.d_max;
      } else {
        ts.d_max = wh[cD];
      }
      ts.f_max = std::min(ts.f_max, std::sqrt(K * wh[cA] * wh[cC]));
      ts.e_max = std::min(ts.e_max, 2 * std::sqrt(wh[cB] * wh[cC]));
      if (relations) {
        const float d_lo = wl[cD], d_hi = wh[cD], c_lo = wl[cC], c_hi = wh[cC], e_mx = ts.e_max, f_mx = ts.f_max;
        const tric_state kept = ts;
        amax.v(1) = wl[cA];
        amaxdd.amax_in = wh[cA];
        amax.v(2) = wh[cB];
        amax.v(3) = wl[cB];
        amax.v(10) = (wl[cA] + wh[cA]) * 0.5f;
        amax.v(11) = (wl[cB] + wh[cB]) * 0.5f;
        relspe();
        const int n_rel = iidd.n_intervals;
        for (int r = 1; r <= n_rel && ts.stop == 0 && !stopped(); ++r) {
          wl[cD] = std::max(iidd.lower(r), d_lo);
          wh[cD] = std::min({std::sqrt(K * wh[cA] * wh[cB]), iidd.upper(r), d_hi});
          wh[cC] = std::min(iidd.q_limit(r), c_hi);
          ts.e_max = std::min(2 * std::sqrt(wh[cC] * wh[cB]), e_mx);
          ts.f_max = std::min(std::sqrt(K * wh[cA] * wh[cC]), f_mx);
          ts.d_max = wh[cD];
          ts.bisect[cD] = ts.level8[cD] = 0;
          if (wl[cD] > wh[cD] + 1e-6f || wl[cC] > wh[cC] + 1e-6f) continue;
          if (hyp == 4) {
            // The relation runs of line 1 as 2 0 0 and line 2 as 0 2 0 go on
            // into the set-up with line 1 as 1 0 0 and line 2 as 0 1 -1.
            fix(cA, q1 - e1, q1 + e1);
            couple_on(ts.e_from_bc, cE, q2, e2);
            rule_re();
          }
          triclini2();
        }
        if (ts.stop == 0 && !stopped()) {
          // The search of the hypothesis without relation.
          std::copy(kept.wlo, kept.wlo + 6, ts.wlo);
          std::copy(kept.whi, kept.whi + 6, ts.whi);
          std::copy(kept.bisect, kept.bisect + 6, ts.bisect);
          std::copy(kept.level8, kept.level8 + 6, ts.level8);
          ts.e_from_bc = kept.e_from_bc;
          wl[cD] = d_lo, wh[cD] = d_hi, wl[cC] = c_lo, wh[cC] = c_hi, ts.e_max = e_mx, ts.f_max = f_mx;
          ts.d_max = d_hi;
          ts.bisect[cD] = ts.level8[cD] = 1;
          triclini2();
        }
      } else {
        triclini2();
      }
      v_high = std::min(v_high, dsd.vol_max);
    }
  }
  dsd.unindexed_limit = fixed_limit;
  ff::write_unit(dsd.listing_unit, "(16X,'ITERATION NUMBER AT EACH DICHOTOMY : ')", {});
  const std::string counts = ff::write("(1X,8I8)", {ts.counts[0], ts.counts[1], ts.counts[2], ts.counts[3],
                                                    ts.counts[4], ts.counts[5], ts.counts[6], ts.counts[7]});
  listing_line(counts);
  listing_line("");
  vantrel_mess::mess("                ITERATION NUMBER AT EACH DICHOTOMY :");
  vantrel_mess::mess("");
  vantrel_mess::mess(counts);
}

}  // namespace indexing::vantrel04
