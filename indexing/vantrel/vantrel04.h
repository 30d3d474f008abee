// The search core of the dichotomy indexer: the records of one indexing run
// (observed lines and windows, volume shell, dichotomy steps, candidate hkl per
// line and level, counters, trial cell, accepted solutions), the searches of
// the cubic, tetragonal, hexagonal and orthorhombic systems by successive
// halving of the cell edges, the least-squares refinement of a trial cell
// judged by M(N) and F(N), its listing and store, and the cell conversions,
// comparison and reduction they use.
//
// One instance of every record lives for the whole process; the routines reach
// them directly. The listing is written to `listing_unit` (8) and the
// condensed results to unit 22, both opened by the caller; progress lines go to
// vantrel_mess::progress.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/mman.h>

#include "crystlib/farray.h"

namespace indexing::vantrel04 {

using crystlib::farray;

inline constexpr int max_lines = 150;      // lines of a run
inline constexpr int max_cand = 200;       // candidates per line and level
inline constexpr int max_levels = 8;       // seven dichotomy levels and the final indexing
inline constexpr int max_stored = 100;     // entries of the solution store
inline constexpr int max_accepted = 30;    // solutions after which a run stops
inline constexpr int condensed_unit = 22;  // condensed results, one line per solution
inline constexpr float rejected = -1000.0f;  // refine_flag of a rejected trial

// The main search record.
struct main_record {
  farray<float, 1> line_pos = farray<float, 1>(max_lines);     // d-spacing (A)
  farray<float, 1> line_q = farray<float, 1>(max_lines);       // Q = 1/d^2
  farray<int, 1> line_iq = farray<int, 1>(max_lines);          // trunc(1e8 Q)
  farray<float, 1> line_2theta = farray<float, 1>(max_lines);  // 2theta (deg)
  farray<float, 1> line_err = farray<float, 1>(max_lines);     // window in d
  farray<float, 1> line_dq = farray<float, 1>(max_lines);      // window in Q
  farray<int, 1> line_idq = farray<int, 1>(max_lines);         // trunc(1e8 window in Q)
  float vol_max = 0;
  float shell_vmin = 0;
  float shell_vmax = 0;
  farray<float, 1> step = farray<float, 1>(7);
  float q_scale = 1e8f;
  float half_wave = 0;
  float rad_to_deg = 0;
  float deg_to_rad = 0;
  int n_lines = 0;
  farray<int, 1> hkl_max = farray<int, 1>(6);
  int search_mode = 1;
  int z_molecules = 0;
  farray<int, 1> hkl_max_read = farray<int, 1>(3);
  int in_unit = 7;
  int listing_unit = 8;
  int unindexed_limit = 1;
  int n_lines_read = 0;
  float last_a = 0, last_b = 0, last_c = 0;
  float last_beta_deg = 0;
  farray<float, 1> tric_cell = farray<float, 1>(6);
};

struct amaxdd_record {
  float amax_in = 0;
  float first_dmin = 0;
  float b_low = 0;
};

// One index of the candidate store: element (j, n, L) is candidate n of line
// j at level L. The candidates of one line and level lie side by side, as the
// box tests walk them.
//
// The store is in pages of its own, zero as mapped: a search writes the
// places of its few lines only (a few pages of the 940 kB), and pages never
// written are not the process's to copy when the searches fork their
// workers (a zeroed vector would have written every one).
class cand_index {
 public:
  cand_index() : data_(map()) {}
  cand_index(const cand_index& o) : data_(map()) { std::memcpy(data_, o.data_, bytes); }
  cand_index(cand_index&& o) noexcept : data_(std::exchange(o.data_, nullptr)) {}
  cand_index& operator=(cand_index o) noexcept {
    std::swap(data_, o.data_);
    return *this;
  }
  ~cand_index() {
    if (data_ != nullptr) munmap(data_, bytes);
  }
  int& operator()(int j, int n, int level) { return data_[at(j, n, level)]; }
  int operator()(int j, int n, int level) const { return data_[at(j, n, level)]; }
  int* data() { return data_; }
  static std::size_t at(int j, int n, int level) {
    return (std::size_t(level - 1) * max_lines + std::size_t(j - 1)) * max_cand + std::size_t(n - 1);
  }

 private:
  static constexpr std::size_t bytes = std::size_t(max_lines) * max_cand * max_levels * sizeof(int);
  static int* map() {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return static_cast<int*>(p);
  }
  int* data_;
};

// The candidate store: element (j, n, L) is candidate n of line j at level L.
struct baf_record {
  farray<int, 1> n_unindexed = farray<int, 1>(max_levels);
  farray<int, 2> n_cand = farray<int, 2>(max_lines, max_levels);
  cand_index cand_h, cand_k, cand_l;
  int n_calc = 0;
  float refine_flag = 0;
};

struct jcount_record {
  int n_solutions = 0;
  float err_max = 0;
  int n_used = 0;
  float fom_min = 10;
  int zero_refine = 0;
  // The zero correction (deg. 2-theta) the pass added to every line, from
  // the zero search or the input; the refined shift comes on top of it.
  float zero_applied = 0;
  float q_margin = 0;
  float q_margin_read = 0;
  int not_refined = 0;
};

// The store of accepted solutions (indexing_solution).
struct solut_record {
  farray<float, 1> sol_a = farray<float, 1>(max_stored);
  farray<float, 1> sol_b = farray<float, 1>(max_stored);
  farray<float, 1> sol_c = farray<float, 1>(max_stored);
  farray<float, 1> sol_alpha = farray<float, 1>(max_stored);
  farray<float, 1> sol_beta = farray<float, 1>(max_stored);
  farray<float, 1> sol_gamma = farray<float, 1>(max_stored);
  farray<int, 1> sol_system = farray<int, 1>(max_stored);
  int n_stored = 0;
};

// The cell being refined.
struct rec_record {
  farray<float, 1> dir_cell = farray<float, 1>(6);
  farray<float, 1> rec_par = farray<float, 1>(7);
  int all_lines_pass = 0;
};

struct err_record {
  float tol_angle = 0.15f;
  float tol_length = 0.03f;
};

struct vmax_record {
  float v2_max = 0, v2_min = 0, v2_ref = 0;
  int vol_flag = 0;
  float vstar_min = 0;
};

struct vpi_record {
  float pi_value = 3.14159265f;
};

struct i_optimiz_record {
  int optimize_flag = 0;
  int optimize_limit = 1;
};

struct ddeeff_record {
  farray<float, 1> cross_terms = farray<float, 1>(3);
};

// Limits of the current pass of the monoclinic stage, set by the driver.
struct mono_record {
  float prev_ap_max = 0;  // a-perp limit of the previous pass
  float prev_b_max = 0;
  float prev_cp_max = 0;
  int first_pass = 1;
  float a_max_mono = 0;  // limit of a itself
  float unused = 0;
};

// Working data of the monoclinic search.
struct monoc12_record {
  float beta_step_min = 0;  // beta width of a level-7 box (radians)
  float last_beta = 3.0f;   // beta of the last solution kept (radians)
  farray<float, 1> box6_corner = farray<float, 1>(4);
};

// The candidates with h l = 0 of the last level-1 triclinic test: they do not
// depend on F and serve the boxes that differ only in F.
struct mt_record {
  int hl0_rebuild = -1;
  farray<int, 1> n_cand_hl0 = farray<int, 1>(max_lines);
  farray<int, 2> cand_hl0_h = farray<int, 2>(max_lines, max_cand);
  farray<int, 2> cand_hl0_k = farray<int, 2>(max_lines, max_cand);
  farray<int, 2> cand_hl0_l = farray<int, 2>(max_lines, max_cand);
};

// Line split of the triclinic level-1 tests.
struct n5_record {
  int stage1_last = 5;
  int stage2_first = 6;
};

// Current triclinic parameter limits; relspe reads the A interval (lower end
// element 1, upper end amaxdd.amax_in), the B interval (upper end element 2,
// lower end element 3) and the current A0, B0 (elements 10 and 11).
struct amax_record {
  farray<float, 1> v = farray<float, 1>(13);
};

// Intervals of the cross term D found from pairs of lines by relspe.
inline constexpr int max_intervals = 150;
struct iidd_record {
  int flag = 0;
  int n_intervals = 0;
  farray<float, 1> lower = farray<float, 1>(max_intervals);
  farray<float, 1> upper = farray<float, 1>(max_intervals);
  farray<float, 1> q_limit = farray<float, 1>(max_intervals);
};

// Order of the triclinic hypotheses: 0 when the driver set a line aside as the
// third order of line 1 (the list then begins with line 1 as 2 0 0), else 1.
struct nkl_record {
  int order = 1;
};

// Clock of the run: its start in ticks of 0.01 s.
struct nbre_en_record {
  long long start_ticks = 0;
};

inline main_record dsd;
inline amaxdd_record amaxdd;
inline baf_record baf;
inline jcount_record jcount;
inline solut_record solut;
inline rec_record rec;
inline err_record err;
inline vmax_record vmax;
inline vpi_record vpi;
inline i_optimiz_record i_optimiz;
inline ddeeff_record ddeeff;
inline nbre_en_record nbre_en;
inline mono_record mono;
inline mt_record mt;
inline n5_record n5;
inline amax_record amax;
inline iidd_record iidd;
inline nkl_record nkl_;
inline monoc12_record monoc12;

// One line of text to the listing.
void listing_line(std::string_view text);

// Resets every record, the refinement's run counter and the clock of the run.
void init_vantrel04();
// The clock of the run, in ticks of 0.01 s.
long long clock_ticks();

// --- cell conversion, comparison and reduction ---------------------------
// Parameters rec_par(1..n) of the system into the direct cell dir_cell; the
// formulas are their own inverse. On an impossible set: flag = -1000,
// counter decremented, status = 1.
void pasaje(int system, int n_params, float& flag, int& counter, int& status);
// Arc cosine (radians) tolerating arguments rounded just beyond +-1.
float acosr(float x);
// same = 1 when the two cells agree within tol_length and tol_angle, whatever
// the order of their axes.
void cmp_cel(float a1, float b1, float c1, float al1, float be1, float ga1, float a2, float b2, float c2, float al2,
             float be2, float ga2, int& same);
// Reduced cell (A, B, C, alpha', beta', gamma') and its volume of a monoclinic
// or triclinic cell; the first six arguments may be permuted.
void reduimai(float& a, float& b, float& c, float& alpha, float& beta, float& gamma, float& ra, float& rb, float& rc,
              float& ralpha, float& rbeta, float& rgamma, float& rvol);

// --- refinement, assessment, listing and store ----------------------------
// Refines the trial cell of the system (n_params cell parameters), judges,
// lists and stores it, or rejects it (refine_flag = -1000).
void affpar(int system, int n_params, float volume);
// The final indexing of the refinement from the parameters rec_par of the
// system and a zero shift (radians of theta), as the refinement makes it
// (outward) or with every line compared with every hkl: for each line read,
// its count at level 8 and its h k l, or for a line without one, the 2theta
// difference to the nearest calculated line and its h k l. every_hkl: the Q
// of every hkl formed, also of those the pass can tell lie above its limit.
std::vector<float> final_indexing_records(int system, float zero, bool outward, bool every_hkl = false);
// The references of the figures of merit, written to the listing.
void write_references();
// The total time of the run to the listing and the progress lines.
void write_total_time();

// --- searches -----------------------------------------------------------
void cubique(float a_start, float a_max, int n_a);

void tethex(float a_start, int n_a, int n_c, int system_flag);

void orthor(float amin, float bmin, float cmin, int na, int nb, int nc);

void monoc1(float ap_min, int n_ap, int n_b, float cp_min, int n_cp, float beta_max, float beta_min, float b_min);
// The worker processes among which the monoclinic and triclinic searches
// share their first-level boxes (1: the search in this process alone); 0
// restores the default (the processors of this process's affinity, at most
// 32). The listing, solutions, counts and records a search leaves are the
// same for every number.
void set_search_workers(int n);
int search_workers();
// True in a worker process of a shared search. A listing or progress line
// there ends the worker at once (search_worker_stops): the main process
// searches the box at hand again itself.
inline bool in_search_worker = false;
[[noreturn]] void search_worker_stops();
// The same in a worker whose box could not be searched whole (a helper it
// shared the box with ended without its part): counted (shared_boxes'
// `failed`) besides.
[[noreturn]] void search_worker_fails();
// True in a worker process once every box of its share has been taken: the
// other workers are then idle or about to be.
bool search_worker_queue_empty();
// The helper processes of the boxes this worker split, reaped (blocking) as
// the worker ends.
void reap_split_helpers();
// Waking the processes that wait on an int of memory shared by fork
// (MAP_SHARED), and waiting there while it holds `seen`, at most most_ns
// nanoseconds (or until woken, or at once when it no longer holds `seen`).
void wake_shared(int* word);
void wait_shared(int* word, int seen, long most_ns);

// The boxes of a search shared among worker processes forked from this one:
// search(o, out) searches box o in a worker, its outcome to out
// (ints_per_box ints, zero on entry). Each worker takes `chunk` consecutive
// boxes at a time in order (fewer once the number of boxes is known and few
// are left); a box whose search calls search_worker_stops is left, with
// every box after it, to the caller.
//
// The caller may hand the boxes over as it finds them: with room for at most
// `capacity` boxes (open), it writes box o's record at item(o) and makes the
// boxes before n known (publish) while the workers it added search those
// already known (a worker waits for the box it takes, and a record is read
// only after its box is published); finish(n) gives their number and
// returns once every box before the first one left is done; false when no
// worker was started or one ended without its boxes done (nothing of the
// workers' may then be taken).
class shared_boxes {
 public:
  long stop = 0;                 // after finish: the first box left to the caller (n: none)
  int failed = 0;                // after finish: the workers that ended in search_worker_fails
  const int* results = nullptr;  // ints_per_box ints a box
  shared_boxes() = default;
  shared_boxes(const shared_boxes&) = delete;
  shared_boxes& operator=(const shared_boxes&) = delete;
  // Workers still running (when the caller left before finish) are ended;
  // every worker is reaped.
  ~shared_boxes();
  // Shared room for the boxes' records (item_bytes each) and outcomes.
  bool open(long capacity, int ints_per_box, std::size_t item_bytes);
  void* item(long o) const { return items_ + std::size_t(o) * item_bytes_; }
  void publish(long n);
  // One more worker; false when it could not be forked. The first gives
  // back the memory the process freed (the fewer pages it maps, the less a
  // fork copies).
  bool add_worker(long chunk, const std::function<void(long, int*)>& search);
  int workers() const { return int(pids_.size()); }
  // The first box a worker has left so far (capacity when none).
  long left_at() const;
  bool finish(long n);

 private:
  void* map_ = nullptr;
  std::size_t bytes_ = 0;
  long capacity_ = 0;
  int ints_per_box_ = 0;
  std::size_t item_bytes_ = 0;
  char* items_ = nullptr;
  std::uint8_t* done_ = nullptr;
  std::vector<int> pids_;
  std::vector<int> ending_;  // workers done with the share, reaped when it is closed
  bool finished_ = false;
};
// The boxes [0, n) among n_workers workers, all known at once.
bool share_boxes(long n, int n_workers, long chunk, int ints_per_box, const std::function<void(long, int*)>& search,
                 shared_boxes& out);
void modhkl(int ia_min, int ia_max, int ic_min, int ic_max, int icos_max, int icos_min, int ib_min, int ib_max,
            int iac_lh, int iac_hl, float cos_lo, float cos_hi, float ap_lo, float ap_hi, float cp_lo, float cp_hi,
            int iac_hh, int iac_ll, int level);

// The integer bounds of a monoclinic box (a-perp, b, c-perp, beta) and the
// range [q_min, q_max] of the scaled Q of one reflection over it.
struct mono_box {
  int ia_min, ia_max, ic_min, ic_max, icos_max, icos_min, ib_min, ib_max, iac_lh, iac_hl;
  float cos_lo, cos_hi, ap_lo, ap_hi, cp_lo, cp_hi;
  int iac_hh, iac_ll;
};
mono_box make_mono_box(float ap_lo, float ap_hi, float b_lo, float b_hi, float cp_lo, float cp_hi, float beta_lo,
                       float beta_hi);
// The tests at level L of the sub-boxes of the monoclinic box of level L-1
// with lower corner (beta_lo, ap_lo, b_lo, cp_lo), whose lists are at level
// L-1, as the descent makes them (joint: judged together first) or each by
// the box test alone. For each sub-box c the descent would test (its volume,
// ordering and explored-region tests let through), in order: c, 1 when it
// passes, and then its count of empty lines, 1 when it fails the pair test
// and, line by line, the number of candidates and their h k l. The lists of sub-box `keep` are left at level
// L when it passes.
std::vector<int> mono_sub_box_tests(float beta_lo, float ap_lo, float b_lo, float cp_lo, int level, bool joint,
                                    int keep);
// The level-1 test of box x (index limits as set): the count of empty lines
// and, line by line, the number of candidates and their h k l; `plain`: with
// the general loops over the reflections, in place of those that take the
// corner plans of each h once.
std::vector<int> mono_level1_lists(const mono_box& x, bool plain);
// The corner tests of a box for h l < 0.
void mono_q_range_oblique(const mono_box& x, int h, int k, int l, std::int64_t& q_min, std::int64_t& q_max);
inline void mono_q_range(const mono_box& x, int h, int k, int l, std::int64_t& q_min, std::int64_t& q_max) {
  const std::int64_t h2 = std::int64_t(h) * h, k2 = std::int64_t(k) * k, l2 = std::int64_t(l) * l,
                     hl = std::int64_t(h) * l;
  if (hl < 0) return mono_q_range_oblique(x, h, k, l, q_min, q_max);
  q_min = h2 * x.ia_min + k2 * x.ib_min + l2 * x.ic_min - hl * x.icos_max;
  q_max = h2 * x.ia_max + k2 * x.ib_max + l2 * x.ic_max - hl * x.icos_min;
}

// Triclinic helpers: the bounds of the squared reciprocal volume over a box of
// the six metric coefficients (result in vmax), the intervals of the cross
// term D from pairs of lines (result in iidd), and the hkl tests of a box.
void volume(float a_lo, float b_lo, float c_lo, float d_lo, float e_lo, float f_lo, float a_hi, float b_hi, float c_hi,
            float d_hi, float e_hi, float f_hi);
// The bounds G_min, G_max that volume computes (before G_min is raised).
void volume_bounds(const float* p, float& g_min, float& g_max);
void relspe();
void trihkl(int a_lo, int b_lo, int c_lo, int d_lo, int e_lo, int f_lo, int a_hi, int b_hi, int c_hi, int d_hi,
            int e_hi, int f_hi);
void trihklb(int a_lo, int b_lo, int c_lo, int d_lo, int e_lo, int f_lo, int a_hi, int b_hi, int c_hi, int d_hi,
             int e_hi, int f_hi);
void trihkl1(int a_lo, int b_lo, int c_lo, int d_lo, int e_lo, int f_lo, int a_hi, int b_hi, int c_hi, int d_hi,
             int e_hi, int f_hi, int level);
// The boxes that differ only in the window of coefficient c, step i of them
// with the integer window step_lo[i], step_hi[i] (n_steps <= 64), the other
// windows lo, hi: bit i set when the hkl test of box i at `level` leaves
// fewer than `unindexed_limit` lines without a candidate. The Q range of a
// candidate moves one way along the steps (the windows of c ascend), so each
// line is decided for all the steps by its first candidates mostly.
std::uint64_t tric_steps_alive(const int* lo, const int* hi, int c, const int* step_lo, const int* step_hi,
                               int n_steps, int level);
// The boxes that differ only in the windows of coefficients c1 and c2 (step i
// of c1 and step s of c2, with the integer windows lo1[i], hi1[i] and lo2[s],
// hi2[s], n1 and n2 <= 64, both ascending), the other windows lo, hi: bit s
// of rows[i] set when the hkl test of that box at `level` passes, as
// tric_steps_alive tells it for each step of c1. lo2 and hi2 are read up to
// the next multiple of four places (what the places past n2 hold is left
// out).
void tric_grid_alive(const int* lo, const int* hi, int c1, const int* lo1, const int* hi1, int n1, int c2,
                     const int* lo2, const int* hi2, int n2, int level, std::uint64_t* rows);
// The triclinic search of one volume shell [v_low, v_high]; v_high returns
// lowered to the volume of the solutions found.
void triclini1(float v_low, float& v_high);

// The budget of the triclinic search of a run: the first-level boxes tested
// and the boxes passed at every level, over all its shells and hypotheses.
// A pattern of high symmetry (a cubic one) makes the first-level walk of
// the small volume shells endless; once the budget is spent the search
// stops, says so in the listing and the window, and the driver scans no
// further shell. The default is some thousand times what a triclinic
// pattern of 20 lines spends.
inline constexpr long default_triclinic_budget = 100'000'000;
void set_triclinic_budget(long boxes);  // 0: the default
// A new triclinic search: nothing of the budget spent.
void reset_triclinic_budget();
// The search stopped on its budget.
bool triclinic_budget_spent();
// The first-level boxes of the last triclinic shell searched (triclini1)
// that their worker process split among helper processes.
long triclinic_boxes_split();
// A worker splits its first-level box, at a level-6 box, once the box has
// passed `after` level-8 boxes (negative: the default, 32), and, with
// when_idle, only once every box of the share is taken (the default).
void set_triclinic_split(long after, bool when_idle);
// The first-level boxes of the last triclinic shell searched whose split
// failed (a helper ended without its part, other than by leaving the box as
// a worker does): each was searched again by the main process. (A holder
// that fails is a worker that fails: the main process searches the rest of
// the shell alone.)
long triclinic_splits_failed();
// Test hook: in every split box, the process of this number (0: the holder,
// 1 on: a helper; negative: none, the default) ends at once, without its
// part, at the first level-6 box it takes after the split (a helper that
// takes none, as it would report).
void set_triclinic_split_fault(int process);

// Integer Q range of (h, k, l) over a triclinic box given as lower A..F, upper A..F
// (inline: the box tests call it for every candidate of every box).
inline void tric_q_range(const int* lo, const int* hi, int h, int k, int l, std::int64_t& q_min,
                         std::int64_t& q_max) {
  using i64 = std::int64_t;
  const i64 hh = i64(h) * h, kk = i64(k) * k, ll = i64(l) * l, hk = i64(h) * k, kl = i64(k) * l, hl = i64(h) * l;
  q_min = lo[0] * hh + lo[1] * kk + lo[2] * ll + (hk >= 0 ? lo[3] : hi[3]) * hk + (kl >= 0 ? lo[4] : hi[4]) * kl +
          (hl >= 0 ? lo[5] : hi[5]) * hl;
  q_max = hi[0] * hh + hi[1] * kk + hi[2] * ll + (hk >= 0 ? hi[3] : lo[3]) * hk + (kl >= 0 ? hi[4] : lo[4]) * kl +
          (hl >= 0 ? hi[5] : lo[5]) * hl;
}

// Appends (h, k, l) to line j's list at level L; a line already holding 200
// candidates keeps the latest one in its last place.
inline void add_candidate(int j, int level, int h, int k, int l) {
  int& n = baf.n_cand(j, level);
  if (n < max_cand) ++n;
  // The three lists have one shape: one offset serves them all.
  const std::size_t at = cand_index::at(j, n, level);
  baf.cand_h.data()[at] = h;
  baf.cand_k.data()[at] = k;
  baf.cand_l.data()[at] = l;
}

// The window test of line j for an integer Q range [lo, hi] (64-bit).
inline bool in_window(int j, std::int64_t lo, std::int64_t hi) {
  const std::int64_t iq = dsd.line_iq(j), idq = dsd.line_idq(j);
  return lo - idq <= iq && iq <= hi + idq;
}

// The candidates of level L-1 that keep their window over a smaller box go to
// level L; range(h, k, l, lo, hi) gives the Q range over the box. Lines empty
// at level L-1 stay counted; the test returns when the count reaches
// unindexed_limit.
template <class Range>
void filter_level(int level, Range&& range) {
  baf.n_unindexed(level) = baf.n_unindexed(level - 1);
  for (int j = 1; j <= jcount.n_used; ++j) {
    int& n = baf.n_cand(j, level);
    n = 0;
    const int np = baf.n_cand(j, level - 1);
    if (np == 0) continue;
    const std::int64_t iq = dsd.line_iq(j), idq = dsd.line_idq(j);
    const std::size_t from = cand_index::at(j, 1, level - 1), to = cand_index::at(j, 1, level);
    const int* src_h = baf.cand_h.data() + from;
    const int* src_k = baf.cand_k.data() + from;
    const int* src_l = baf.cand_l.data() + from;
    int* dst_h = baf.cand_h.data() + to;
    int* dst_k = baf.cand_k.data() + to;
    int* dst_l = baf.cand_l.data() + to;
    for (int i = 0; i < np; ++i) {
      const int h = src_h[i], k = src_k[i], l = src_l[i];
      std::int64_t lo, hi;
      range(h, k, l, lo, hi);
      if (lo - idq <= iq && iq <= hi + idq) {
        // add_candidate: a full list keeps the latest candidate in its last place
        if (n < max_cand) ++n;
        dst_h[n - 1] = h;
        dst_k[n - 1] = k;
        dst_l[n - 1] = l;
      }
    }
    if (n == 0 && ++baf.n_unindexed(level) == dsd.unindexed_limit) return;
  }
}

// Lines first_line to n_used without a level-1 candidate, added to the count;
// true when the box fails.
bool count_unindexed_from(int first_line);
// Two consecutive lines (1 to last_line) with the same single candidate at
// level L count as one more unindexed line; true when the count reaches
// unindexed_limit.
bool pair_test_fails(int level, int last_line);
// The level counts of a search to the listing and the progress lines.
void write_level_counts(const int* counts);
// The separator after a trial cell the refinement kept.
void write_trial_separator();

}  // namespace indexing::vantrel04
