// prof_finger: pseudo-Voigt with axial-divergence asymmetry, evaluated as a
// Gauss-Legendre sum over the weight function of the axial divergence.
#include "crystlib/otl_Profile_Finger.h"
#include "crystlib/cpu_features.h"
#include "crystlib/simd_transpose.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace crystlib::prof_finger {

using namespace detail;

namespace {

constexpr double kDegToRad = 0.017453292519943295;  // pi / 180
constexpr double kRadToDeg = 57.29577951308232;     // 180 / pi
constexpr float kZeroAsym = 1.0E-7f;       // S/L or D/L not above it counts as zero
constexpr float kCosFloor = 1.0E-15f;
constexpr float kSumFloor = 1.0E-8f;
constexpr float kNodeScale = 1000.0f;

// P_n(z) and its derivative by the three-term recurrence.
void legendre(int n, double z, double& p, double& dp) {
  double p1 = 1.0, p2 = 0.0;
  for (int j = 1; j <= n; ++j) {
    const double p3 = p2;
    p2 = p1;
    p1 = ((2.0 * j - 1.0) * z * p2 - (j - 1.0) * p3) / j;
  }
  p = p1;
  dp = n * (z * p1 - p2) / (z * z - 1.0);
}

}  // namespace

namespace detail {

void legendre_half_rule(int n, float* x, float* w) {
  const double pi = 3.14159265358979323846;
  const int half = n / 2;
  for (int i = 1; i <= half; ++i) {
    double z = std::cos(pi * (static_cast<double>(i) - 0.25) / (static_cast<double>(n) + 0.5));
    double p, dp;
    // Newton converges quadratically from this start; once a step no longer
    // shrinks, the root is found to the rounding of the recurrence.
    double last = 1.0;
    for (int it = 0; it < 100; ++it) {
      legendre(n, z, p, dp);
      const double dz = p / dp;
      z -= dz;
      if (std::fabs(dz) <= 1.0E-15 || std::fabs(dz) >= last) break;
      last = std::fabs(dz);
    }
    legendre(n, z, p, dp);  // the derivative at the converged root, for the weight
    const int k = half - i;  // roots come largest first
    x[k] = static_cast<float>(z);
    w[k] = static_cast<float>(2.0 / ((1.0 - z * z) * dp * dp));
  }
}

}  // namespace detail

namespace {

#include "crystlib/otl_Profile_Finger_rules.inc"

// Whether the values alone are kept in the walk's lists (keep_values_alone).
bool keeping_alone = true;
// Whether the sums with derivatives may keep their lists (keep_pass_lists).
bool pass_lists_on = true;

// Reflections of fewer nodes form their value alone in less time than the
// pass's list takes to keep and to search: their values are not kept.
constexpr int kPassNodes = 16;

// The points of the pattern the sums go over, increasing (set_pattern_points),
// and the index found last.
struct pattern_grid {
  std::vector<float> x;
  std::size_t cursor = 0;
  std::size_t anchor = 0;  // the index the last search found
  // The index of the point of twoth's bits, or -1.
  std::ptrdiff_t index_of(float twoth) {
    const std::uint32_t t = std::bit_cast<std::uint32_t>(twoth);
    const std::size_t n = x.size();
    if (cursor < n && std::bit_cast<std::uint32_t>(x[cursor]) == t) return static_cast<std::ptrdiff_t>(cursor);
    if (cursor + 1 < n && std::bit_cast<std::uint32_t>(x[cursor + 1]) == t)
      return static_cast<std::ptrdiff_t>(++cursor);
    // A few points on (the first point after a run of points formed
    // together), else the search.
    if (cursor < n && x[cursor] < twoth)
      for (std::size_t j = cursor + 2; j < n && j <= cursor + 16 && !(x[j] > twoth); ++j)
        if (std::bit_cast<std::uint32_t>(x[j]) == t) return static_cast<std::ptrdiff_t>(cursor = j);
    // A few points on from the one the last search found (the first point of
    // the window before: the agreement factors walk the reflections in order
    // of angle), else the search.
    if (anchor < n && x[anchor] <= twoth)
      for (std::size_t j = anchor; j < n && j <= anchor + 32 && !(x[j] > twoth); ++j)
        if (std::bit_cast<std::uint32_t>(x[j]) == t) return static_cast<std::ptrdiff_t>(cursor = anchor = j);
    const auto at = std::lower_bound(x.begin(), x.end(), twoth);
    if (at == x.end() || std::bit_cast<std::uint32_t>(*at) != t) return -1;
    cursor = anchor = static_cast<std::size_t>(at - x.begin());
    return static_cast<std::ptrdiff_t>(cursor);
  }
};
pattern_grid grid;

// A growing list of floats whose new items are written in place: room for k
// more is taken at once (doubling, as a vector grows) and handed out
// unwritten, without a vector's zero fill or its test of the room at each item.
class float_list {
 public:
  std::size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  void clear() { n_ = 0; }
  const float* data() const { return p_.get(); }
  float operator[](std::size_t i) const { return p_[i]; }
  // Room for k more items at the end, to be written by the caller.
  float* append(std::size_t k) {
    if (cap_ - n_ < k) grow(n_ + k);
    float* const out = p_.get() + n_;
    n_ += k;
    return out;
  }
  void push_back(float v) { *append(1) = v; }

 private:
  [[gnu::noinline]] void grow(std::size_t want) {
    cap_ = std::max({want, 2 * cap_, std::size_t{16}});
    auto q = std::make_unique_for_overwrite<float[]>(cap_);
    if (n_ != 0) std::memcpy(q.get(), p_.get(), n_ * sizeof(float));
    p_ = std::move(q);
  }
  std::unique_ptr<float[]> p_;
  std::size_t n_ = 0, cap_ = 0;
};

// The reflections prof_val was called for, each prepared once and found again
// by its S/L, D/L and 2theta0: the summation visits every reflection of a
// point's window at every point of that window, and with a wide window and
// many reflections far more of them overlap a point than a small cache of the
// last few would hold. A reflection whose angle or axial lengths change is
// another key and is prepared anew; the store is emptied when it grows past
// its bounds (the keys of earlier cycles), or when the tables are loaded.
//
// The sums ask for the reflections in a pattern that repeats: one reflection
// point after point (the agreement factors), or the reflections of a point's
// window one after the other, the same window again at the next point (the
// cycle's sums). Each entry therefore remembers the entry asked for after it
// the last time; the entry found last and that successor are tried before the
// hash, which is then needed only where the window moves.
//
// An entry's node values are five runs of nnodes floats in the shared pool:
// delta and wW side by side, wWa, wdS and wdD side by side. The last three
// (with their sums) serve the derivatives by S/L and D/L alone: they are
// formed, and take their room in the pool, the first time a sum asks for
// those derivatives (until then the entry reads a shared run of zeros: a job
// that does not refine S/L or D/L writes no memory for them).
struct finger_store {
  static constexpr std::uint32_t kNone = ~std::uint32_t{0};
  struct entry {
    float asym1 = 0.0f, asym2 = 0.0f, twoth0 = 0.0f;
    bool asym = false;
    bool lengths = false;  // its runs wWa, wdS, wdD and sums sum_ws, sum_wd are formed
    int nnodes = 0;
    float sum_w = 1.0f, sum_ws = 0.0f, sum_wd = 0.0f;
    float delta_lo = 0.0f, delta_hi = 0.0f;  // as finger_nodes
    std::uint32_t next = kNone;  // the entry asked for after this one the last time
    std::uint32_t block = kNone;  // its sums at a run of points (blocks), if any
    float* runs = nullptr;  // its runs delta and wW in the pool
    float* length_runs = nullptr;  // its runs wWa, wdS, wdD in the pool, once formed
    bool is(float a1, float a2, float t0) const { return twoth0 == t0 && asym1 == a1 && asym2 == a2; }
  };
  static constexpr std::size_t kSlots = 8192;            // a power of two
  static constexpr std::size_t kMaxEntries = kSlots / 2;  // keeps the probes short
  static constexpr std::size_t kMaxPool = std::size_t{5} << 20;  // floats (20 MB)
  // The entries in the order they were prepared, and the hash: per slot the
  // number of its entry, or kNone. Only the small table of numbers spans all
  // the slots; the entries, and the lists pass and walk kept per entry, grow
  // with the entries a job prepares (most prepare a few hundred), so a run
  // writes no memory for slots it never fills.
  std::vector<entry> slot;
  std::vector<std::uint32_t> index = std::vector<std::uint32_t>(kSlots, kNone);
  // The pool: blocks of storage taken whole and never moved, an entry's runs
  // wherever they fit in the last (a single growing list was moved whole
  // each time it grew, each move writing fresh pages); pooled counts the
  // floats the entries hold.
  static constexpr std::size_t kPoolBlock = std::size_t{1} << 16;  // floats
  std::vector<std::vector<float>> pool;
  std::size_t pooled = 0;
  // Room for n more floats at the end of the last block.
  // (counted false: floats already counted when their entry was prepared.)
  std::vector<float>& pool_room(std::size_t n, bool counted = true) {
    if (pool.empty() || pool.back().capacity() - pool.back().size() < n)
      pool.emplace_back().reserve(std::max(kPoolBlock, n));
    if (counted) pooled += n;
    return pool.back();
  }
  std::size_t entries = 0;
  bool tables = false;  // quad_tables_ready when the entries were prepared
  std::uint32_t last = kNone;  // the entry found last
  finger_reflection scratch;

  // The profile values of the last pass of the cycle's sums, for the value
  // alone asked for afterwards (the agreement factors ask for a good part of
  // them at the same points, with the same eta and H, before the next pass):
  // per entry, the points of that pass in increasing order with the value
  // there. The value is the sum the value alone forms, to the last bit.
  // A pass is the run of calls with derivatives after a value alone; a list
  // belongs to the pass of its generation, and to one eta and H.
  //
  // The values alone formed after the pass are kept the same way: the
  // agreement factors go over the same points twice before the next pass.
  struct pass_values {
    std::uint32_t gen = 0;
    std::uint32_t eta = 0, gamma = 0;  // their bits
    bool valid = false;
    // The values, and their points: where the points are a run of the
    // pattern's (as the sums go over a window) the pattern point of the
    // first, at, and no list of points; else point holds them, at is kOff.
    static constexpr std::size_t kOff = ~std::size_t{0};
    std::size_t at = kOff;
    std::vector<float> point;
    float_list value;
    mutable std::size_t hint = 0;  // the index found last: the walk asks for the points in order
    std::size_t size() const { return value.size(); }
    const float* points() const { return at != kOff ? grid.x.data() + at : point.data(); }
    float tail = 0.0f;  // the last point
    float last_point() const { return tail; }
    // P at twoth, after the last point.
    [[gnu::always_inline]] void add(float twoth, float P) {
      const std::size_t j = at + value.size();
      if (at != kOff && j < grid.x.size() &&
          std::bit_cast<std::uint32_t>(grid.x[j]) == std::bit_cast<std::uint32_t>(twoth)) {
        value.push_back(P);
        tail = twoth;
        return;
      }
      add_other(twoth, P);
    }
    // add where twoth is not the pattern point after the last.
    [[gnu::noinline]] void add_other(float twoth, float P) {
      if (at != kOff) {
        // The points are listed from here.
        point.assign(grid.x.data() + at, grid.x.data() + at + value.size());
        at = kOff;
      } else if (value.empty() && !grid.x.empty()) {
        // The pattern point of twoth: most often the one the sums found last.
        const std::uint32_t t = std::bit_cast<std::uint32_t>(twoth);
        std::size_t g = grid.cursor;
        if (!(g < grid.x.size() && std::bit_cast<std::uint32_t>(grid.x[g]) == t))
          g = static_cast<std::size_t>(std::lower_bound(grid.x.begin(), grid.x.end(), twoth) - grid.x.begin());
        if (g < grid.x.size() && std::bit_cast<std::uint32_t>(grid.x[g]) == t) {
          at = g;
          value.push_back(P);
          tail = twoth;
          return;
        }
      }
      point.push_back(twoth);
      value.push_back(P);
      tail = twoth;
    }
    // The list in increasing order of points for generation gen (P at twoth).
    void keep(std::uint32_t g, std::uint32_t eta_bits, std::uint32_t gamma_bits, float twoth, float P);
    // The value of lane l: v[l].P, or v[l] where the lanes are the values.
    static float lane_value(const float* v, int l) { return v[l]; }
    template <class Lane>
    static float lane_value(const Lane* v, int l) {
      return v[l].P;
    }
    // keep for the n points twoth[l] with the values v[l].P (or v[l]), in order: the
    // first as keep takes it, then the checks it repeats for the others hold
    // as the first left them.
    template <class Lane>
    void keep_lanes(std::uint32_t g, std::uint32_t eta_bits, std::uint32_t gamma_bits, const float* twoth,
                    const Lane* v, int n) {
      if (n <= 0) return;
      // Most often the list is this pass's, for this eta and H, a run of the
      // pattern's points, and the lanes past its last point go on with that
      // run: their values are appended and nothing else changes (as below,
      // without the call for the first lane and the list's search).
      if (gen == g && valid && eta == eta_bits && gamma == gamma_bits && at != kOff && !value.empty()) {
        int l = 0;
        while (l < n && !(twoth[l] > tail)) ++l;
        if (l == n) return;
        const std::size_t s = value.size(), k = static_cast<std::size_t>(n - l);
        if (at + s + k <= grid.x.size()) {
          const float* const x = grid.x.data() + at + s;
          const float* const t = twoth + l;
          std::size_t q = 0;
#if defined(__SSE2__)
          // Their bits four at a time, then one by one.
          for (; q + 4 <= k; q += 4)
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + q)),
                                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + q)))) != 0xffff)
              break;
#endif
          while (q < k && std::bit_cast<std::uint32_t>(x[q]) == std::bit_cast<std::uint32_t>(t[q])) ++q;
          if (q == k) {
            float* const out = value.append(k);
            const Lane* const src = v + l;
            if constexpr (std::is_same_v<Lane, float>) {
              // The values themselves: the run copied whole.
              std::memcpy(out, src, k * sizeof(float));
              tail = twoth[n - 1];
              return;
            }
            for (q = 0; q + 4 <= k; q += 4) {
              out[q] = lane_value(src, static_cast<int>(q));
              out[q + 1] = lane_value(src, static_cast<int>(q + 1));
              out[q + 2] = lane_value(src, static_cast<int>(q + 2));
              out[q + 3] = lane_value(src, static_cast<int>(q + 3));
            }
            for (; q < k; ++q) out[q] = lane_value(src, static_cast<int>(q));
            tail = twoth[n - 1];
            return;
          }
        }
      }
      keep(g, eta_bits, gamma_bits, twoth[0], lane_value(v, 0));
      if (!valid) return;
      if (at != kOff) {
        // Lanes that are the pattern points after the last: their values at once.
        int l = 1;
        while (l < n && !(twoth[l] > tail)) ++l;
        const std::size_t s = value.size(), k = static_cast<std::size_t>(n - l);
        if (k == 0) return;
        if (at + s + k <= grid.x.size() && std::memcmp(twoth + l, grid.x.data() + at + s, k * sizeof(float)) == 0) {
          float* const out = value.append(k);
          for (std::size_t q = 0; q < k; ++q) out[q] = lane_value(v, l + static_cast<int>(q));
          tail = twoth[n - 1];
          return;
        }
      }
      for (int l = 1; l < n; ++l)
        if (twoth[l] > last_point()) add(twoth[l], lane_value(v, l));
    }
    bool find(std::uint32_t g, std::uint32_t eta_bits, std::uint32_t gamma_bits, float twoth, float& P) const;
  };
  std::vector<pass_values> pass, walk;  // per entry (each as long as slot at least)
  std::uint32_t pass_gen = 1;
  bool after_value = false;  // a value alone came after the last pass
  // Whether this pass keeps its lists: a pass whose lists answered none of
  // the values asked for after it (the reflections moved before them, as
  // where the zero or the cell is refined) keeps none the next time, and
  // every eighth pass keeps them again to see whether they serve.
  bool keeping = true;
  std::uint32_t pass_hits = 0;  // values the pass's lists gave since the pass
  [[gnu::noinline]] void new_pass() {
    after_value = false;
    keeping = pass_hits > 0 || (pass_gen & 7u) == 0;
    pass_hits = 0;
    ++pass_gen;
  }
  // The list of entry i for this pass, with the profile value P at twoth.
  [[gnu::always_inline]] void keep_pass_value(std::uint32_t i, std::uint32_t eta, std::uint32_t gamma, float twoth,
                                              float P) {
    if (after_value) new_pass();
    if (keeping && pass_lists_on) pass[i].keep(pass_gen, eta, gamma, twoth, P);
  }
  // The value the last pass, or a value alone since, found for entry i at
  // twoth with eta and H.
  bool pass_value(std::uint32_t i, std::uint32_t eta, std::uint32_t gamma, float twoth, float& P) {
    after_value = true;
    if (pass[i].find(pass_gen, eta, gamma, twoth, P)) {
      ++pass_hits;
      return true;
    }
    return walk[i].find(pass_gen, eta, gamma, twoth, P);
  }
  void keep_walk_value(std::uint32_t i, std::uint32_t eta, std::uint32_t gamma, float twoth, float P) {
    if (keeping_alone) walk[i].keep(pass_gen, eta, gamma, twoth, P);
  }
  // keep_pass_value and keep_walk_value for n points at once (the values
  // v[l].P), as pass_values::keep_lanes.
  template <class Lane>
  void keep_pass_values(std::uint32_t i, std::uint32_t eta, std::uint32_t gamma, const float* twoth, const Lane* v,
                        int n) {
    if (n <= 0) return;
    if (after_value) new_pass();
    if (keeping && pass_lists_on) pass[i].keep_lanes(pass_gen, eta, gamma, twoth, v, n);
  }
  template <class Lane>
  void keep_walk_values(std::uint32_t i, std::uint32_t eta, std::uint32_t gamma, const float* twoth, const Lane* v,
                        int n) {
    if (keeping_alone) walk[i].keep_lanes(pass_gen, eta, gamma, twoth, v, n);
  }

  // The profile of an entry at a run of consecutive points of the pattern
  // (set_pattern_points), formed together when the first of them was asked
  // for, for one eta and H: with the derivatives, or the value alone. Each
  // lane is the sum the one-point call forms, to the last bit.
  struct point_block {
    std::uint32_t eta = 0, gamma = 0;  // their bits
    bool derivs = false;
    bool lengths = false;  // with the derivatives by S/L and D/L (else those are 0)
    bool listed = false;  // the reflection's values go into the pass's lists
    int count = 0;  // points held, 0 to 8
    int next = 0;   // the lane asked for next, most likely
    // The pattern point of lane 0 where the lanes are consecutive points of
    // the pattern and the block's former says so, else -1.
    std::ptrdiff_t grid_at = -1;
    float point[8] = {};
    // Per lane the profile and its derivatives by 2theta0, H, eta, S/L and
    // D/L, side by side (a call reads one lane).
    struct lane_values {
      float P, dt, dg, de, ds, dd;
    };
    lane_values v[8];
    // The lanes' values side by side, as the last block of values alone
    // formed them (their copy in v[l].P): a walk that takes a whole block
    // copies them at once.
    float alone[8];
    // The lane of twoth, or -1.
    int lane_of(float twoth) {
      const std::uint32_t t = std::bit_cast<std::uint32_t>(twoth);
      if (next < count && std::bit_cast<std::uint32_t>(point[next]) == t) return next++;
      // The lane asked for last, again: a reflection of another phase at
      // the same angle with the same shape.
      if (next > 0 && next <= count && std::bit_cast<std::uint32_t>(point[next - 1]) == t) return next - 1;
      if (count == 0 || twoth < point[0] || twoth > point[count - 1]) return -1;
      for (int l = 0; l < count; ++l)
        if (std::bit_cast<std::uint32_t>(point[l]) == t) {
          next = l + 1;
          return l;
        }
      return -1;
    }
  };
  std::vector<point_block> blocks;
  point_block& block_of(std::uint32_t i) {
    entry& e = slot[i];
    if (e.block == kNone) {
      e.block = static_cast<std::uint32_t>(blocks.size());
      blocks.emplace_back();
    }
    return blocks[e.block];
  }

  void clear() {
    std::fill(index.begin(), index.end(), kNone);
    slot.clear();
    blocks.clear();
    last = kNone;
    ++pass_gen;  // the lists belong to the entries of before
    pool.clear();
    pooled = 0;
    entries = 0;
  }
};

void finger_store::pass_values::keep(std::uint32_t g, std::uint32_t eta_bits, std::uint32_t gamma_bits,
                                     float twoth, float P) {
  if (gen != g) {
    gen = g;
    eta = eta_bits;
    gamma = gamma_bits;
    valid = true;
    at = kOff;
    point.clear();
    value.clear();
  }
  if (!valid) return;
  if (eta != eta_bits || gamma != gamma_bits) {
    valid = false;
    return;
  }
  if (value.empty() || twoth > last_point()) add(twoth, P);
}

bool finger_store::pass_values::find(std::uint32_t g, std::uint32_t eta_bits, std::uint32_t gamma_bits, float twoth,
                                     float& P) const {
  if (gen != g || !valid || eta != eta_bits || gamma != gamma_bits) return false;
  const std::uint32_t t = std::bit_cast<std::uint32_t>(twoth);
  const float* x = points();
  const std::size_t n = size();
  for (std::size_t i = hint; i < hint + 2 && i < n; ++i)
    if (std::bit_cast<std::uint32_t>(x[i]) == t) {
      hint = i + 1;
      P = value[i];
      return true;
    }
  const float* const f = std::lower_bound(x, x + n, twoth);
  if (f == x + n || std::bit_cast<std::uint32_t>(*f) != t) return false;
  hint = static_cast<std::size_t>(f - x);
  P = value[hint++];
  return true;
}
finger_store* the_store = nullptr;

finger_store& store() {
  static finger_store s;
  the_store = &s;
  return s;
}

std::uint32_t key_bits(float v) {
  // -0 and +0 compare equal and are one key.
  return std::bit_cast<std::uint32_t>(v + 0.0f);
}

std::size_t key_hash(float asym1, float asym2, float twoth0) {
  std::uint64_t h = key_bits(twoth0);
  h = h * 0x9E3779B97F4A7C15ULL ^ key_bits(asym1);
  h = h * 0x9E3779B97F4A7C15ULL ^ key_bits(asym2);
  h *= 0x9E3779B97F4A7C15ULL;
  return static_cast<std::size_t>(h >> 40);
}

// The prepared reflection's values for the node loop.
struct finger_nodes {
  float twoth0;
  bool asym;
  int nnodes;
  float sum_w, sum_ws, sum_wd;
  const float *delta, *wW, *wWa, *wdS, *wdD;
  float delta_lo, delta_hi;  // the least and greatest node angle (both NaN where one is not a number)
};

// The least and greatest of the n node angles, both NaN where one of them
// is not a number.
std::pair<float, float> delta_range(const float* delta, int n) {
  float lo = std::numeric_limits<float>::infinity(), hi = -lo;
  for (int e = 0; e < n; ++e) {
    if (std::isnan(delta[e])) return {delta[e], delta[e]};
    lo = std::min(lo, delta[e]);
    hi = std::max(hi, delta[e]);
  }
  return {lo, hi};
}

finger_nodes nodes_of(const finger_reflection& r) {
  const auto [lo, hi] = delta_range(r.delta.data(), r.nnodes);
  return {r.twoth0, r.asym, r.nnodes, r.sum_w, r.sum_ws, r.sum_wd,
          r.delta.data(), r.wW.data(), r.wWa.data(), r.wdS.data(), r.wdD.data(), lo, hi};
}

}  // namespace

namespace {
std::array<bool, 15> rule_built{};
}  // namespace

void ensure_rule(int g) {
  // Before init_prof_val the tables are not there (the profile has no
  // asymmetric part then).
  if (!quad_tables_ready || g < 1 || g > 14 || rule_built[static_cast<std::size_t>(g)]) return;
  // The rule as legendre_half_rule makes it, from the table made once from
  // the same computation (the large rules took a run's start some
  // milliseconds).
  const int first = rule_start(g) + 1, n = rule_sizes(g) / 2;
  std::copy(kRuleNodes + first, kRuleNodes + first + n, &quad_nodes(first));
  std::copy(kRuleWeights + first, kRuleWeights + first + n, &quad_weights(first));
  rule_built[static_cast<std::size_t>(g)] = true;
}

void init_prof_val() {
  quad_nodes(0) = 0.0f;
  quad_weights(0) = 0.0f;
  quad_tables_ready = true;
  // The store (about 1.5 MB of slots and lists) is made when the first
  // reflection is prepared; one made earlier is emptied, and its passes keep
  // their lists again as a new store's do.
  if (the_store != nullptr) {
    the_store->clear();
    the_store->keeping = true;
    the_store->pass_hits = 0;
    the_store->after_value = false;
  }
}

namespace {
// finger_prepare; Lengths false: the node angles, w*W and their sum alone
// (wWa, wdS, wdD, sum_ws and sum_wd are left as they are), the part a sum
// without the derivatives by S/L and D/L reads. Those are the same numbers
// either way (the cosine alone is the one the sine and cosine together give).
template <bool Lengths>
void prepare_nodes(finger_reflection& r, float asym1, float asym2, float twoth0, bool use_asym) {
  r.asym1 = asym1;
  r.asym2 = asym2;
  r.twoth0 = twoth0;
  r.tables = quad_tables_ready;
  const float A = asym1 + asym2;
  r.asym = !(A < kAsymSwitch || !use_asym);
  r.nnodes = 0;
  r.sum_w = 1.0f;
  r.sum_ws = 0.0f;
  r.sum_wd = 0.0f;
  if (!r.asym) return;

  // The weight function is singular at 2theta0, where cos(delta)^2 - cos(2theta0)^2
  // is a small difference of two nearly equal numbers: the reflection's part
  // is carried in double precision (it is formed once per reflection).
  const double S = asym1, D = asym2, t0 = twoth0;
  const double c = std::cos(t0 * kDegToRad);
  const double a = S + D, b = S - D;

  // Inflection and lowest angles of the weight function.
  const double u = std::sqrt(1.0 + b * b) * c;
  double einfl = std::fabs(u) > 1.0 ? std::acos(c) * kRadToDeg : std::acos(u) * kRadToDeg;
  // One length zero: the weight of the other alone, 1/(h cos delta) over the
  // whole range (the limit of 2 min(S, D) F / cos delta with the factor
  // 2 min(S, D), common to every node, left out of the normalised sums); the
  // branch of (S + D - h) has shrunk to nothing.
  const bool one_zero = asym1 <= kZeroAsym || asym2 <= kZeroAsym;
  const double T2 = 1.0 + a * a;
  const double v = std::sqrt(T2) * c;
  double emin, T1;
  if (std::fabs(v) <= 1.0) {
    emin = std::acos(v) * kRadToDeg;
    T1 = T2 * (1.0 - T2 * c * c);
  } else {
    T1 = 0.0;
    emin = v > 0.0 ? 0.0 : 180.0;
  }
  const double demin = (T1 > 0.0 && std::fabs(v) <= 1.0) ? -a * c / std::sqrt(T1) : 0.0;

  // The rule grows with the angular extent of the asymmetry, below 2theta0
  // or, in back reflection, above it; an extent past every rule (a position
  // far outside the pattern, or none at all) takes the largest.
  const double extent = kNodeScale * std::fabs(t0 - emin);
  const int k = extent <= 1.0e9 ? static_cast<int>(extent) : 1000000000;
  int g = 1;
  while (g < 14 && k > rule_sizes(g)) ++g;
  const int n = rule_sizes(g);
  // N/2 + 1 entries: the first is the last node of the previous rule (the
  // zero entry for the first rule). That node adds up to about 1 % of the
  // peak to the quadrature, but the refined S/L and D/L that users compare
  // between programs rest on these sums, so they are kept as they are.
  const int j0 = rule_start(g);
  ensure_rule(g - 1);
  ensure_rule(g);
  r.nnodes = n / 2 + 1;

  const double ac = std::fabs(c);
  const double span = t0 - emin;
  const double einfl_span = std::fabs(einfl - emin);
  const bool s_larger = asym1 > asym2;
  const double m = s_larger ? D : S;
  double sw = 0.0, sws = 0.0, swd = 0.0;
  for (int e = 0; e < r.nnodes; ++e) {
    const double x = quad_nodes(j0 + e);
    const double w = quad_weights(j0 + e);
    const double delta = emin + span * x;
    const double ddda = (1.0 - x) * demin;
    const double drad = delta * kDegToRad;
    double cd = std::cos(drad);
    if (std::fabs(cd) < kCosFloor) cd = kCosFloor;
    const double rc = 1.0 / cd;
    double F = 0.0, q = 0.0;
    if (cd * cd > c * c) {
      q = std::sqrt(cd * cd - c * c);
      F = ac / q;
    }
    // The branch of the weight function: one length zero (the weight of the
    // other alone), beyond the inflection angle, or within it.
    const int branch = one_zero ? 0 : std::fabs(delta - emin) > einfl_span ? 1 : 2;
    const double W = branch == 0 ? F * rc : branch == 1 ? 2.0 * m * F * rc : (a * F - 1.0) * rc;
    r.delta[e] = static_cast<float>(delta);
    r.wW[e] = static_cast<float>(w * W);
    sw += w * W;
    if constexpr (Lengths) {
      const double sd = std::sin(drad);
      const double td = std::tan(drad);
      const double dFdA = cd * cd > c * c ? ac * cd * sd * ddda / (q * q * q) : 0.0;
      double dWdS, dWdD;
      if (branch == 0) {
        // d/dA of F r; the zero length's own term, 2 F r over the common
        // factor, is proportional to W and drops out of the profile's
        // derivative.
        dWdS = dWdD = rc * (dFdA + F * td * ddda);
      } else if (branch == 1) {
        const double Z = 2.0 * m * rc * (dFdA + F * td * ddda);
        dWdS = s_larger ? Z : Z + 2.0 * F * rc;
        dWdD = s_larger ? Z + 2.0 * F * rc : Z;
      } else {
        dWdS = rc * (F - td * ddda + a * dFdA + a * F * td * ddda);
        dWdD = dWdS;
      }
      r.wWa[e] = static_cast<float>(w * W * ddda * kRadToDeg);
      r.wdS[e] = static_cast<float>(w * dWdS);
      r.wdD[e] = static_cast<float>(w * dWdD);
      sws += w * dWdS;
      swd += w * dWdD;
    }
  }
  r.sum_w = std::fabs(sw) <= kSumFloor ? 1.0f : static_cast<float>(sw);
  if constexpr (Lengths) {
    r.sum_ws = static_cast<float>(sws);
    r.sum_wd = static_cast<float>(swd);
  }
}
}  // namespace

void finger_prepare(finger_reflection& r, float asym1, float asym2, float twoth0, bool use_asym) {
  prepare_nodes<true>(r, asym1, asym2, twoth0, use_asym);
}

namespace {

// The quantities of one point that every node of the sum uses.
struct point_terms {
  float twoth, twoth0, eta, om, gamma;
  float invh, invh2, h2;
  float lg, ld;  // 2/pi * H and 16/pi * H
  // 1 - eta is finite: a node beyond the Gaussian's cut-off (G = 0) adds
  // (1 - eta)*0 = +-0 to its Lorentzian terms, which leaves them unchanged, or
  // as a zero of the other sign, which the products and the sums carry as
  // they carry the zero itself (the sums start at +0, and adding a zero of
  // either sign to them changes no bit).
  bool om_finite;
};

[[gnu::always_inline]] inline point_terms terms_of(float eta, float gamma, float twoth, float twoth0) {
  point_terms p;
  p.twoth = twoth;
  p.twoth0 = twoth0;
  p.eta = eta;
  p.om = 1.0f - eta;
  p.gamma = gamma;
  p.invh = 1.0f / gamma;
  p.invh2 = p.invh * p.invh;
  p.h2 = gamma * gamma;
  p.lg = kTwoOverPi * gamma;
  p.ld = k16OverPi * gamma;
  p.om_finite = std::isfinite(p.om);
  return p;
}

// The seven sums of the nodes, in this order: w*W*R, w*dW/dS*R, w*dW/dD*R,
// w*W*dR/dx0, w*W*dR/dH, w*W*dR/deta, w*W*ddelta/dA*dR/dx0 (the eighth is
// unused). Every way of forming them below takes the same single-precision
// operations in the same order as the node-by-node loop (node_sums_plain),
// and each sum takes its terms node after node: the results are the same to
// the last bit whichever way the nodes go.
struct node_sums {
  alignas(16) float s[8] = {};
};

// Nodes e .. nnodes-1 one at a time.
[[gnu::noinline]] void node_sums_plain(const finger_nodes& r, const point_terms& p, int e, node_sums& acc) {
  float swr = acc.s[0], swrs = acc.s[1], swrd = acc.s[2], swt = acc.s[3], swg = acc.s[4], swe = acc.s[5],
        swa = acc.s[6];
  const float twoth = p.twoth, twoth0 = p.twoth0, eta = p.eta, om = p.om, gamma = p.gamma;
  const float invh = p.invh, invh2 = p.invh2, h2 = p.h2;
  for (; e < r.nnodes; ++e) {
    const float d = (twoth - r.delta[e] + twoth0) - twoth0;
    float G = 0.0f, dGdH = 0.0f, dGdx0 = 0.0f;
    if (!(std::fabs(d) * invh > kGaussCut)) {
      const float t = kSqrt4Ln2 * d * invh;
      G = kGaussNorm * std::exp(-t * t) * invh;
      dGdH = (2.0f * t * t - 1.0f) * G * invh;
      dGdx0 = k8Ln2 * d * G * invh2;
    }
    const float sq = 4.0f * d * d;
    const float invd = 1.0f / (h2 + sq);
    const float L = kTwoOverPi * gamma * invd;
    const float dLdx0 = k16OverPi * gamma * d * invd * invd;
    const float dLdH = kTwoOverPi * (sq - h2) * invd * invd;
    const float R = om * G + eta * L;
    const float dRdx0 = om * dGdx0 + eta * dLdx0;
    swr += r.wW[e] * R;
    swrs += r.wdS[e] * R;
    swrd += r.wdD[e] * R;
    swt += r.wW[e] * dRdx0;
    swg += r.wW[e] * (om * dGdH + eta * dLdH);
    swe += r.wW[e] * (L - G);
    swa += r.wWa[e] * dRdx0;
  }
  acc.s[0] = swr;
  acc.s[1] = swrs;
  acc.s[2] = swrd;
  acc.s[3] = swt;
  acc.s[4] = swg;
  acc.s[5] = swe;
  acc.s[6] = swa;
}

// The value sum w*W*R of nodes e .. nnodes-1 one at a time.
[[gnu::noinline]] float value_sum_plain(const finger_nodes& r, const point_terms& p, int e, float swr) {
  for (; e < r.nnodes; ++e) {
    const float d = (p.twoth - r.delta[e] + p.twoth0) - p.twoth0;
    float G = 0.0f;
    if (!(std::fabs(d) * p.invh > kGaussCut)) {
      const float t = kSqrt4Ln2 * d * p.invh;
      G = kGaussNorm * std::exp(-t * t) * p.invh;
    }
    const float sq = 4.0f * d * d;
    const float invd = 1.0f / (p.h2 + sq);
    const float L = kTwoOverPi * p.gamma * invd;
    const float R = p.om * G + p.eta * L;
    swr += r.wW[e] * R;
  }
  return swr;
}

#if defined(__SSE2__)
// Several nodes at a time, one node a lane: each lane rounds as the scalar
// operation does, the exponential is the same library call for the lanes
// within the Gaussian's cut-off, and lanes beyond it hold G = 0 as the scalar
// loop does. The sums take the lanes' products node after node: with the
// products of the nodes transposed, a node's seven terms are one vector and
// its seven additions one vector addition.

// Nodes e, e+4, ... four at a time while four remain; returns the first node
// left.
[[gnu::always_inline]] inline int node_sums_4(const finger_nodes& r, const point_terms& p, int e, node_sums& acc) {
  const __m128 v_tth = _mm_set1_ps(p.twoth), v_tth0 = _mm_set1_ps(p.twoth0);
  const __m128 v_invh = _mm_set1_ps(p.invh), v_invh2 = _mm_set1_ps(p.invh2), v_h2 = _mm_set1_ps(p.h2);
  const __m128 v_cut = _mm_set1_ps(kGaussCut), v_abs = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 v_s4 = _mm_set1_ps(kSqrt4Ln2), v_gn = _mm_set1_ps(kGaussNorm), v_8l = _mm_set1_ps(k8Ln2);
  const __m128 v_two = _mm_set1_ps(2.0f), v_one = _mm_set1_ps(1.0f), v_four = _mm_set1_ps(4.0f);
  const __m128 v_lg = _mm_set1_ps(p.lg), v_ld = _mm_set1_ps(p.ld);
  const __m128 v_2pi = _mm_set1_ps(kTwoOverPi), v_om = _mm_set1_ps(p.om), v_eta = _mm_set1_ps(p.eta);
  // The seven sums as two vectors (swr, swrs, swrd, swt) and (swg, swe, swa, -).
  __m128 acc1 = _mm_load_ps(acc.s), acc2 = _mm_load_ps(acc.s + 4);
  for (; e + 4 <= r.nnodes; e += 4) {
    const __m128 d = _mm_sub_ps(_mm_add_ps(_mm_sub_ps(v_tth, _mm_loadu_ps(r.delta + e)), v_tth0), v_tth0);
    // Lanes beyond the Gaussian's cut-off (a NaN is not beyond it).
    const __m128 far = _mm_cmpgt_ps(_mm_mul_ps(_mm_and_ps(d, v_abs), v_invh), v_cut);
    const int far_lanes = _mm_movemask_ps(far);
    const __m128 sq = _mm_mul_ps(_mm_mul_ps(v_four, d), d);
    const __m128 invd = _mm_div_ps(v_one, _mm_add_ps(v_h2, sq));
    const __m128 L = _mm_mul_ps(v_lg, invd);
    const __m128 dLdx0 = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(v_ld, d), invd), invd);
    const __m128 dLdH = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(v_2pi, _mm_sub_ps(sq, v_h2)), invd), invd);
    __m128 R, dRdx0, RH, Re;  // R, dR/dx0, dR/dH, dR/deta = L - G
    if (far_lanes == 15 && p.om_finite) {
      R = _mm_mul_ps(v_eta, L);
      dRdx0 = _mm_mul_ps(v_eta, dLdx0);
      RH = _mm_mul_ps(v_eta, dLdH);
      Re = L;
    } else {
      __m128 G = _mm_setzero_ps(), dGdH = _mm_setzero_ps(), dGdx0 = _mm_setzero_ps();
      if (far_lanes != 15) {
        alignas(16) float tq[4], ex[4] = {};
        const __m128 t = _mm_mul_ps(_mm_mul_ps(v_s4, d), v_invh);
        _mm_store_ps(tq, _mm_mul_ps(_mm_xor_ps(t, _mm_set1_ps(-0.0f)), t));
        for (unsigned m = ~static_cast<unsigned>(far_lanes) & 15u; m != 0; m &= m - 1) {
          const int l = std::countr_zero(m);
          ex[l] = std::exp(tq[l]);
        }
        G = _mm_mul_ps(_mm_mul_ps(v_gn, _mm_load_ps(ex)), v_invh);
        dGdH = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(_mm_mul_ps(_mm_mul_ps(v_two, t), t), v_one), G), v_invh);
        dGdx0 = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(v_8l, d), G), v_invh2);
        G = _mm_andnot_ps(far, G);
        dGdH = _mm_andnot_ps(far, dGdH);
        dGdx0 = _mm_andnot_ps(far, dGdx0);
      }
      R = _mm_add_ps(_mm_mul_ps(v_om, G), _mm_mul_ps(v_eta, L));
      dRdx0 = _mm_add_ps(_mm_mul_ps(v_om, dGdx0), _mm_mul_ps(v_eta, dLdx0));
      RH = _mm_add_ps(_mm_mul_ps(v_om, dGdH), _mm_mul_ps(v_eta, dLdH));
      Re = _mm_sub_ps(L, G);
    }
    const __m128 wW = _mm_loadu_ps(r.wW + e);
    __m128 p0 = _mm_mul_ps(wW, R);
    __m128 p1 = _mm_mul_ps(_mm_loadu_ps(r.wdS + e), R);
    __m128 p2 = _mm_mul_ps(_mm_loadu_ps(r.wdD + e), R);
    __m128 p3 = _mm_mul_ps(wW, dRdx0);
    __m128 q0 = _mm_mul_ps(wW, RH);
    __m128 q1 = _mm_mul_ps(wW, Re);
    __m128 q2 = _mm_mul_ps(_mm_loadu_ps(r.wWa + e), dRdx0);
    __m128 q3 = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
    _MM_TRANSPOSE4_PS(q0, q1, q2, q3);
    acc1 = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_add_ps(acc1, p0), p1), p2), p3);
    acc2 = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_add_ps(acc2, q0), q1), q2), q3);
  }
  _mm_store_ps(acc.s, acc1);
  _mm_store_ps(acc.s + 4, acc2);
  return e;
}

// The value sum, four nodes at a time; returns the first node left.
[[gnu::always_inline]] inline int value_sum_4(const finger_nodes& r, const point_terms& p, int e, float& swr) {
  const __m128 v_tth = _mm_set1_ps(p.twoth), v_tth0 = _mm_set1_ps(p.twoth0);
  const __m128 v_invh = _mm_set1_ps(p.invh), v_h2 = _mm_set1_ps(p.h2);
  const __m128 v_cut = _mm_set1_ps(kGaussCut), v_abs = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 v_s4 = _mm_set1_ps(kSqrt4Ln2), v_gn = _mm_set1_ps(kGaussNorm);
  const __m128 v_one = _mm_set1_ps(1.0f), v_four = _mm_set1_ps(4.0f);
  const __m128 v_lg = _mm_set1_ps(p.lg), v_om = _mm_set1_ps(p.om), v_eta = _mm_set1_ps(p.eta);
  float s = swr;
  for (; e + 4 <= r.nnodes; e += 4) {
    const __m128 d = _mm_sub_ps(_mm_add_ps(_mm_sub_ps(v_tth, _mm_loadu_ps(r.delta + e)), v_tth0), v_tth0);
    const __m128 far = _mm_cmpgt_ps(_mm_mul_ps(_mm_and_ps(d, v_abs), v_invh), v_cut);
    const int far_lanes = _mm_movemask_ps(far);
    const __m128 sq = _mm_mul_ps(_mm_mul_ps(v_four, d), d);
    const __m128 L = _mm_mul_ps(v_lg, _mm_div_ps(v_one, _mm_add_ps(v_h2, sq)));
    __m128 R;
    if (far_lanes == 15 && p.om_finite) {
      R = _mm_mul_ps(v_eta, L);
    } else {
      __m128 G = _mm_setzero_ps();
      if (far_lanes != 15) {
        alignas(16) float tq[4], ex[4] = {};
        const __m128 t = _mm_mul_ps(_mm_mul_ps(v_s4, d), v_invh);
        _mm_store_ps(tq, _mm_mul_ps(_mm_xor_ps(t, _mm_set1_ps(-0.0f)), t));
        for (unsigned m = ~static_cast<unsigned>(far_lanes) & 15u; m != 0; m &= m - 1) {
          const int l = std::countr_zero(m);
          ex[l] = std::exp(tq[l]);
        }
        G = _mm_andnot_ps(far, _mm_mul_ps(_mm_mul_ps(v_gn, _mm_load_ps(ex)), v_invh));
      }
      R = _mm_add_ps(_mm_mul_ps(v_om, G), _mm_mul_ps(v_eta, L));
    }
    alignas(16) float pr[4];
    _mm_store_ps(pr, _mm_mul_ps(_mm_loadu_ps(r.wW + e), R));
    s += pr[0];
    s += pr[1];
    s += pr[2];
    s += pr[3];
  }
  swr = s;
  return e;
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define FINGER_AVX 1
// Eight nodes at a time with the 256-bit operations where the processor has
// them: the same lanes as above, twice as wide, and the eight sums as one
// vector. The entry points are then compiled for those processors as a whole
// (the same operations, in their encoding).
bool avx_available() {
  return crystlib::cpu::has(crystlib::cpu::feature::avx);
}

// The steps the 256-bit kernels share, eight lanes at a time at distances d
// from the peak: the Lorentzian and its derivatives in x0 and H.
struct lorentz_lanes {
  __m256 sq, invd, L, dLdx0, dLdH;
};
__attribute__((target("avx"), always_inline)) inline lorentz_lanes lorentz_8(__m256 d, const point_terms& p) {
  const __m256 v_h2 = _mm256_set1_ps(p.h2);
  lorentz_lanes z;
  // 4*d*d as (d + d)*(d + d): both doublings are exact, so either product is
  // the exact 4d^2 rounded once (the same bits, overflow and underflow
  // included), and an addition takes the place of a multiplication in the
  // node loops, which the multiplications bound.
  const __m256 d2 = _mm256_add_ps(d, d);
  z.sq = _mm256_mul_ps(d2, d2);
  z.invd = _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_add_ps(v_h2, z.sq));
  z.L = _mm256_mul_ps(_mm256_set1_ps(p.lg), z.invd);
  z.dLdx0 = _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(p.ld), d), z.invd), z.invd);
  z.dLdH = _mm256_mul_ps(
      _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(kTwoOverPi), _mm256_sub_ps(z.sq, v_h2)), z.invd), z.invd);
  return z;
}

// The distance (tth - delta + tth0) - tth0 of the points tth from the node
// at delta, in lanes, formed as (tth0 - (delta - tth)) - tth0: the same bits.
// Rounding to nearest is symmetric, so delta - tth is -(tth - delta) to the
// bit, and tth0 - y is tth0 + (-y); where tth equals delta both differences
// are +0, tth0 + 0 and tth0 - 0 are tth0 (tth0 a zero: a zero, which the
// last subtraction turns into +0 either way). Formed so, the points are the
// second operand of a subtraction, which the instruction reads from memory:
// the loop over the nodes keeps one register more for its sums.
__attribute__((target("avx"), always_inline)) inline __m256 node_distance(__m256 tth, __m256 delta, __m256 tth0) {
  return _mm256_sub_ps(_mm256_sub_ps(tth0, _mm256_sub_ps(delta, tth)), tth0);
}

// The profile's terms of eight lanes: R = om*G + eta*L, its derivatives in
// x0 and H, and L - G (the derivative in eta).
struct profile_lanes {
  __m256 R, dRdx0, RH, Re;
};
// Every lane beyond the Gaussian's cut-off (G = 0, 1 - eta finite).
__attribute__((target("avx"), always_inline)) inline profile_lanes lorentz_profile_8(const lorentz_lanes& z,
                                                                                    const point_terms& p) {
  const __m256 v_eta = _mm256_set1_ps(p.eta);
  return {_mm256_mul_ps(v_eta, z.L), _mm256_mul_ps(v_eta, z.dLdx0), _mm256_mul_ps(v_eta, z.dLdH), z.L};
}
// The mixing of the Gaussian G (its width derivative dGdH) with the
// Lorentzian z, the Gaussian's terms zero in the lanes of far.
__attribute__((target("avx"), always_inline)) inline profile_lanes pseudo_voigt_mix_8(const lorentz_lanes& z, __m256 G,
                                                                                     __m256 dGdH, __m256 far,
                                                                                     __m256 d, const point_terms& p) {
  const __m256 v_om = _mm256_set1_ps(p.om), v_eta = _mm256_set1_ps(p.eta);
  __m256 dGdx0 = _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(k8Ln2), d), G), _mm256_set1_ps(p.invh2));
  G = _mm256_andnot_ps(far, G);
  dGdH = _mm256_andnot_ps(far, dGdH);
  dGdx0 = _mm256_andnot_ps(far, dGdx0);
  return {_mm256_add_ps(_mm256_mul_ps(v_om, G), _mm256_mul_ps(v_eta, z.L)),
          _mm256_add_ps(_mm256_mul_ps(v_om, dGdx0), _mm256_mul_ps(v_eta, z.dLdx0)),
          _mm256_add_ps(_mm256_mul_ps(v_om, dGdH), _mm256_mul_ps(v_eta, z.dLdH)), _mm256_sub_ps(z.L, G)};
}

// With the Gaussian: ex its exponentials, its terms zero in the lanes of far.
__attribute__((target("avx"), always_inline)) inline profile_lanes pseudo_voigt_8(const lorentz_lanes& z, __m256 ex,
                                                                                 __m256 far, __m256 d,
                                                                                 const point_terms& p) {
  const __m256 v_invh = _mm256_set1_ps(p.invh);
  const __m256 t = _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(kSqrt4Ln2), d), v_invh);
  __m256 G = _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(kGaussNorm), ex), v_invh);
  // (2t as t + t, exact either way)
  __m256 dGdH = _mm256_mul_ps(
      _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(_mm256_add_ps(t, t), t), _mm256_set1_ps(1.0f)), G),
      v_invh);
  return pseudo_voigt_mix_8(z, G, dGdH, far, d, p);
}

// pseudo_voigt_8 with the lanes' -t*t (tq, as the exponentials' arguments
// are formed) in place of t: 2t*t - 1 is -((tq + tq) + 1), the same bits.
// The doubling of t*t is exact, and the sum of 2t^2 and -1 rounds as its
// negation does: where t*t is so small that doubling it after its rounding
// differs, it is far below half the last place of 1 and the difference is
// -1 either way; where it overflows, both are infinite.
__attribute__((target("avx"), always_inline)) inline profile_lanes pseudo_voigt_tq_8(const lorentz_lanes& z,
                                                                                    __m256 ex, __m256 far,
                                                                                    __m256 tq, __m256 d,
                                                                                    const point_terms& p) {
  const __m256 v_invh = _mm256_set1_ps(p.invh);
  __m256 G = _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(kGaussNorm), ex), v_invh);
  const __m256 tt1 = _mm256_xor_ps(_mm256_add_ps(_mm256_add_ps(tq, tq), _mm256_set1_ps(1.0f)), _mm256_set1_ps(-0.0f));
  __m256 dGdH = _mm256_mul_ps(_mm256_mul_ps(tt1, G), v_invh);
  return pseudo_voigt_mix_8(z, G, dGdH, far, d, p);
}

__attribute__((target("avx"))) int node_sums_8(const finger_nodes& r, const point_terms& p, node_sums& acc_out) {
  const __m256 v_tth = _mm256_set1_ps(p.twoth), v_tth0 = _mm256_set1_ps(p.twoth0);
  const __m256 v_invh = _mm256_set1_ps(p.invh);
  const __m256 v_cut = _mm256_set1_ps(kGaussCut), v_abs = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
  const __m256 v_s4 = _mm256_set1_ps(kSqrt4Ln2);
  __m256 acc = _mm256_loadu_ps(acc_out.s);
  int e = 0;
  for (; e + 8 <= r.nnodes; e += 8) {
    const __m256 d =
        _mm256_sub_ps(_mm256_add_ps(_mm256_sub_ps(v_tth, _mm256_loadu_ps(r.delta + e)), v_tth0), v_tth0);
    const __m256 far = _mm256_cmp_ps(_mm256_mul_ps(_mm256_and_ps(d, v_abs), v_invh), v_cut, _CMP_GT_OQ);
    const int far_lanes = _mm256_movemask_ps(far);
    const lorentz_lanes z = lorentz_8(d, p);
    profile_lanes pv;
    if (far_lanes == 255 && p.om_finite) {
      pv = lorentz_profile_8(z, p);
    } else {
      // (With every lane beyond the cut-off the Gaussian's terms are all +0.)
      alignas(32) float ex[8] = {};
      if (far_lanes != 255) {
        alignas(32) float tq[8];
        const __m256 t = _mm256_mul_ps(_mm256_mul_ps(v_s4, d), v_invh);
        _mm256_store_ps(tq, _mm256_mul_ps(_mm256_xor_ps(t, _mm256_set1_ps(-0.0f)), t));
        for (unsigned m = ~static_cast<unsigned>(far_lanes) & 255u; m != 0; m &= m - 1) {
          const int l = std::countr_zero(m);
          ex[l] = std::exp(tq[l]);
        }
      }
      pv = pseudo_voigt_8(z, _mm256_load_ps(ex), far, d, p);
    }
    const __m256 R = pv.R, dRdx0 = pv.dRdx0, RH = pv.RH, Re = pv.Re;
    const __m256 wW = _mm256_loadu_ps(r.wW + e);
    const __m256 p0 = _mm256_mul_ps(wW, R);
    const __m256 p1 = _mm256_mul_ps(_mm256_loadu_ps(r.wdS + e), R);
    const __m256 p2 = _mm256_mul_ps(_mm256_loadu_ps(r.wdD + e), R);
    const __m256 p3 = _mm256_mul_ps(wW, dRdx0);
    const __m256 q0 = _mm256_mul_ps(wW, RH);
    const __m256 q1 = _mm256_mul_ps(wW, Re);
    const __m256 q2 = _mm256_mul_ps(_mm256_loadu_ps(r.wWa + e), dRdx0);
    const __m256 q3 = _mm256_setzero_ps();
    // Within each 128-bit half, the 4x4 transposes of (p0..p3) and (q0..q3):
    // Pj holds node j's first four terms in its low half and node j+4's in
    // its high half, Qj their last four.
    const __m256 a0 = _mm256_unpacklo_ps(p0, p1), a1 = _mm256_unpackhi_ps(p0, p1);
    const __m256 a2 = _mm256_unpacklo_ps(p2, p3), a3 = _mm256_unpackhi_ps(p2, p3);
    const __m256 P0 = _mm256_shuffle_ps(a0, a2, 0x44), P1 = _mm256_shuffle_ps(a0, a2, 0xEE);
    const __m256 P2 = _mm256_shuffle_ps(a1, a3, 0x44), P3 = _mm256_shuffle_ps(a1, a3, 0xEE);
    const __m256 b0 = _mm256_unpacklo_ps(q0, q1), b1 = _mm256_unpackhi_ps(q0, q1);
    const __m256 b2 = _mm256_unpacklo_ps(q2, q3), b3 = _mm256_unpackhi_ps(q2, q3);
    const __m256 Q0 = _mm256_shuffle_ps(b0, b2, 0x44), Q1 = _mm256_shuffle_ps(b0, b2, 0xEE);
    const __m256 Q2 = _mm256_shuffle_ps(b1, b3, 0x44), Q3 = _mm256_shuffle_ps(b1, b3, 0xEE);
    acc = _mm256_add_ps(acc, _mm256_permute2f128_ps(P0, Q0, 0x20));
    acc = _mm256_add_ps(acc, _mm256_permute2f128_ps(P1, Q1, 0x20));
    acc = _mm256_add_ps(acc, _mm256_permute2f128_ps(P2, Q2, 0x20));
    acc = _mm256_add_ps(acc, _mm256_permute2f128_ps(P3, Q3, 0x20));
    acc = _mm256_add_ps(acc, _mm256_permute2f128_ps(P0, Q0, 0x31));
    acc = _mm256_add_ps(acc, _mm256_permute2f128_ps(P1, Q1, 0x31));
    acc = _mm256_add_ps(acc, _mm256_permute2f128_ps(P2, Q2, 0x31));
    acc = _mm256_add_ps(acc, _mm256_permute2f128_ps(P3, Q3, 0x31));
  }
  _mm256_storeu_ps(acc_out.s, acc);
  return e;
}

__attribute__((target("avx"))) int value_sum_8(const finger_nodes& r, const point_terms& p, float& swr) {
  const __m256 v_tth = _mm256_set1_ps(p.twoth), v_tth0 = _mm256_set1_ps(p.twoth0);
  const __m256 v_invh = _mm256_set1_ps(p.invh), v_h2 = _mm256_set1_ps(p.h2);
  const __m256 v_cut = _mm256_set1_ps(kGaussCut), v_abs = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
  const __m256 v_s4 = _mm256_set1_ps(kSqrt4Ln2), v_gn = _mm256_set1_ps(kGaussNorm);
  const __m256 v_one = _mm256_set1_ps(1.0f), v_four = _mm256_set1_ps(4.0f);
  const __m256 v_lg = _mm256_set1_ps(p.lg), v_om = _mm256_set1_ps(p.om), v_eta = _mm256_set1_ps(p.eta);
  float s = swr;
  int e = 0;
  for (; e + 8 <= r.nnodes; e += 8) {
    const __m256 d =
        _mm256_sub_ps(_mm256_add_ps(_mm256_sub_ps(v_tth, _mm256_loadu_ps(r.delta + e)), v_tth0), v_tth0);
    const __m256 far = _mm256_cmp_ps(_mm256_mul_ps(_mm256_and_ps(d, v_abs), v_invh), v_cut, _CMP_GT_OQ);
    const int far_lanes = _mm256_movemask_ps(far);
    const __m256 sq = _mm256_mul_ps(_mm256_mul_ps(v_four, d), d);
    const __m256 L = _mm256_mul_ps(v_lg, _mm256_div_ps(v_one, _mm256_add_ps(v_h2, sq)));
    __m256 R;
    if (far_lanes == 255 && p.om_finite) {
      R = _mm256_mul_ps(v_eta, L);
    } else {
      __m256 G = _mm256_setzero_ps();
      if (far_lanes != 255) {
        alignas(32) float tq[8], ex[8] = {};
        const __m256 t = _mm256_mul_ps(_mm256_mul_ps(v_s4, d), v_invh);
        _mm256_store_ps(tq, _mm256_mul_ps(_mm256_xor_ps(t, _mm256_set1_ps(-0.0f)), t));
        for (unsigned m = ~static_cast<unsigned>(far_lanes) & 255u; m != 0; m &= m - 1) {
          const int l = std::countr_zero(m);
          ex[l] = std::exp(tq[l]);
        }
        G = _mm256_andnot_ps(far, _mm256_mul_ps(_mm256_mul_ps(v_gn, _mm256_load_ps(ex)), v_invh));
      }
      R = _mm256_add_ps(_mm256_mul_ps(v_om, G), _mm256_mul_ps(v_eta, L));
    }
    alignas(32) float pr[8];
    _mm256_store_ps(pr, _mm256_mul_ps(_mm256_loadu_ps(r.wW + e), R));
    for (int l = 0; l < 8; ++l) s += pr[l];
  }
  swr = s;
  return e;
}

// The exponential of single-precision arguments eight at a time, each lane
// the value of the C library's expf to the bit: the library's method for
// processors with the fused operations (the argument in double, times 32 /
// ln 2 rounded to an integer k and a remainder r by fused operations, 2^(k/32)
// from a table of 32 and the exponent, a cubic in r by fused operations, the
// product rounded to single precision), in the same operations. Used only
// where the processor has them and the library's values agree with these on
// a sample of arguments (exponentials_wide); lanes with arguments outside
// -103 .. 88 (or not numbers) take the library's call.
alignas(32) constexpr std::uint64_t kExp2Table[32] = {
    0x3ff0000000000000ULL, 0x3fefd9b0d3158574ULL, 0x3fefb5586cf9890fULL, 0x3fef9301d0125b51ULL,
    0x3fef72b83c7d517bULL, 0x3fef54873168b9aaULL, 0x3fef387a6e756238ULL, 0x3fef1e9df51fdee1ULL,
    0x3fef06fe0a31b715ULL, 0x3feef1a7373aa9cbULL, 0x3feedea64c123422ULL, 0x3feece086061892dULL,
    0x3feebfdad5362a27ULL, 0x3feeb42b569d4f82ULL, 0x3feeab07dd485429ULL, 0x3feea47eb03a5585ULL,
    0x3feea09e667f3bcdULL, 0x3fee9f75e8ec5f74ULL, 0x3feea11473eb0187ULL, 0x3feea589994cce13ULL,
    0x3feeace5422aa0dbULL, 0x3feeb737b0cdc5e5ULL, 0x3feec49182a3f090ULL, 0x3feed503b23e255dULL,
    0x3feee89f995ad3adULL, 0x3feeff76f2fb5e47ULL, 0x3fef199bdd85529cULL, 0x3fef3720dcef9069ULL,
    0x3fef5818dcfba487ULL, 0x3fef7c97337b9b5fULL, 0x3fefa4afa2a490daULL, 0x3fefd0765b6e4540ULL,
};

__attribute__((target("avx2,fma"))) inline __m128 exp_4(__m128 x) {
  const __m256d invln2n = _mm256_set1_pd(0x1.71547652b82fep+5), shift = _mm256_set1_pd(0x1.8p+52);
  const __m256d xd = _mm256_cvtps_pd(x);
  const __m256d kd0 = _mm256_fmadd_pd(invln2n, xd, shift);
  const __m256i ki = _mm256_castpd_si256(kd0);
  const __m256d kd = _mm256_sub_pd(kd0, shift);
  const __m256d r = _mm256_fmsub_pd(invln2n, xd, kd);
  const __m256i idx = _mm256_and_si256(ki, _mm256_set1_epi64x(31));
  const __m256i t = _mm256_add_epi64(
      _mm256_i64gather_epi64(reinterpret_cast<const long long*>(kExp2Table), idx, 8), _mm256_slli_epi64(ki, 47));
  const __m256d z = _mm256_fmadd_pd(r, _mm256_set1_pd(0x1.c6af84b912394p-20), _mm256_set1_pd(0x1.ebfce50fac4f3p-13));
  const __m256d r2 = _mm256_mul_pd(r, r);
  const __m256d y = _mm256_fmadd_pd(r, _mm256_set1_pd(0x1.62e42ff0c52d6p-6), _mm256_set1_pd(1.0));
  return _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_fmadd_pd(z, r2, y), _mm256_castsi256_pd(t)));
}

// ex[e][0..7] replaced by their exponentials for the nodes e < nn with a lane
// whose bit in far_of[e] is clear (the others are not used). The rows with
// an argument outside the range are left to the library's calls after each
// run of 64 rows: the run's loop then keeps its constants in registers.
__attribute__((target("avx2,fma"))) void exp_rows(float (*ex)[8], const std::uint8_t* far_of, int nn) {
  const __m256 lo = _mm256_set1_ps(-103.0f), hi = _mm256_set1_ps(88.0f);
  for (int e0 = 0; e0 < nn; e0 += 64) {
    const int e1 = std::min(nn, e0 + 64);
    std::uint64_t outside = 0;  // bit e - e0
    for (int e = e0; e < e1; ++e) {
      if (far_of[e] == 255) continue;
      const __m256 x = _mm256_load_ps(ex[e]);
      const __m256 in = _mm256_and_ps(_mm256_cmp_ps(x, lo, _CMP_GE_OQ), _mm256_cmp_ps(x, hi, _CMP_LE_OQ));
      if (_mm256_movemask_ps(in) == 255) {
        const __m128 a = exp_4(_mm256_castps256_ps128(x)), b = exp_4(_mm256_extractf128_ps(x, 1));
        _mm256_store_ps(ex[e], _mm256_insertf128_ps(_mm256_castps128_ps256(a), b, 1));
      } else {
        outside |= std::uint64_t{1} << (e - e0);
      }
    }
    for (; outside != 0; outside &= outside - 1) {
      const int e = e0 + std::countr_zero(outside);
      for (unsigned k = ~static_cast<unsigned>(far_of[e]) & 255u; k != 0; k &= k - 1) {
        const int l = std::countr_zero(k);
        ex[e][l] = std::exp(ex[e][l]);
      }
    }
  }
}

// Whether the processor has the operations of exp_rows and the library's
// exponential gives its values on a sample of arguments over -103 .. 0
// (and a few above): the sample spans every binade and spacing of the range.
// Found once, the first time the sums ask (exp_rows_ok).
bool exp_rows_agree() {
  using crystlib::cpu::feature;
  if (!crystlib::cpu::has(feature::avx2) || !crystlib::cpu::has(feature::fma)) return false;
  constexpr int kRows = 256;
  alignas(32) float ex[kRows][8];
  std::uint8_t far_of[kRows] = {};
  std::uint32_t state = 20261229u;
  for (int e = 0; e < kRows; ++e)
    for (int l = 0; l < 8; ++l) {
      state = state * 1664525u + 1013904223u;
      // Magnitudes 2^-30 .. 103 with random significands, a few positive.
      const float mag = std::ldexp(1.0f + static_cast<float>(state >> 9) * 0x1p-23f, -30 + static_cast<int>(state % 37u));
      ex[e][l] = std::fmin(mag, 103.0f) * (state % 61u == 0 ? 0.5f : -1.0f);
    }
  float want[kRows][8];
  for (int e = 0; e < kRows; ++e)
    for (int l = 0; l < 8; ++l) want[e][l] = std::exp(ex[e][l]);
  exp_rows(ex, far_of, kRows);
  for (int e = 0; e < kRows; ++e)
    for (int l = 0; l < 8; ++l)
      if (std::bit_cast<std::uint32_t>(ex[e][l]) != std::bit_cast<std::uint32_t>(want[e][l])) return false;
  return true;
}
// Whether exp_rows is in use: 0 not yet found, 1 yes, 2 no. Each sum asks,
// so the answer is a load and a test there (a racing second finding gives
// the same answer).
std::atomic<signed char> exp_rows_state{0};
[[gnu::noinline]] bool exp_rows_find() {
  const bool ok = exp_rows_agree();
  exp_rows_state.store(ok ? 1 : 2, std::memory_order_relaxed);
  return ok;
}
[[gnu::always_inline]] inline bool exp_rows_ok() {
  const signed char s = exp_rows_state.load(std::memory_order_relaxed);
  return s != 0 ? s == 1 : exp_rows_find();
}
}  // namespace

bool detail::exponentials(const float* x, float* y, int n) {
  if (!exp_rows_ok()) {
    for (int q = 0; q < n; ++q) y[q] = std::exp(x[q]);
    return false;
  }
  constexpr int kRows = 128;  // (two of exp_rows's runs of 64)
  alignas(32) float ex[kRows][8];
  std::uint8_t far_of[kRows];
  for (int q0 = 0; q0 < n; q0 += 8 * kRows) {
    const int m = std::min(n - q0, 8 * kRows), rows = (m + 7) / 8;
    for (int e = 0; e < rows; ++e) {
      far_of[e] = 0;
      for (int l = 0; l < 8; ++l) {
        const int q = 8 * e + l;
        ex[e][l] = q < m ? x[q0 + q] : 0.0f;
        if (q >= m) far_of[e] = static_cast<std::uint8_t>(far_of[e] | (1u << l));
      }
    }
    exp_rows(ex, far_of, rows);
    for (int q = 0; q < m; ++q) y[q0 + q] = ex[q / 8][q % 8];
  }
  return true;
}

bool detail::exponential_rows(float (*ex)[8], const std::uint8_t* skip, int rows) {
  if (!exp_rows_ok()) {
    for (int e = 0; e < rows; ++e)
      for (unsigned k = ~static_cast<unsigned>(skip[e]) & 255u; k != 0; k &= k - 1) {
        const int l = std::countr_zero(k);
        ex[e][l] = std::exp(ex[e][l]);
      }
    return false;
  }
  exp_rows(ex, skip, rows);
  return true;
}

namespace {

// The lanes (bits) of a block in which the Gaussian's terms change no sum
// at any node, from the nodes of the least and greatest angle, where d is
// d_lo and d_hi (d falls as the node's angle rises: see point_sums_8): every
// node of the lane on one side of the peak, at least 1.2 widths out (t of
// at least 2), and there bounds of the Gaussian's terms at most 2^-27 of the
// Lorentzian's, each a normal number. Beyond 1.2 widths the Gaussian's
// terms fall, and the Lorentzian's too, as the distance grows (exactly, and
// each rounding of the loop's operations is monotonic, or within a few of
// its last places where a product of a rising and a falling factor is
// rounded): the Gaussian's bounds are taken at the least distance, the
// Lorentzian's terms at the greatest, so that each node's Gaussian terms
// are at most 2^-26 of its Lorentzian's, the condition under which the
// rounded sums are the Lorentzian's terms themselves (see point_sums_8; the
// bounds are its bounds: past -101, where -t*t may lie here, its rounding
// stays far within the 2^-10 taken, and below about -183 the bound is held at
// 2^-126). Derivs false: the value's terms alone (om*G to eta*L).
template <bool Derivs>
__attribute__((target("avx"), always_inline)) inline int gaussian_below_lanes(__m256 d_lo, __m256 d_hi, int far_lanes,
                                                                             const point_terms& p) {
  const __m256 v_abs = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)), zero = _mm256_setzero_ps();
  const __m256 v_invh = _mm256_set1_ps(p.invh), v_eta = _mm256_set1_ps(p.eta);
  // The node nearest to the peak and the one farthest from it, as distances.
  const __m256 pos = _mm256_cmp_ps(d_hi, zero, _CMP_GT_OQ), neg = _mm256_cmp_ps(d_lo, zero, _CMP_LT_OQ);
  const __m256 a_lo = _mm256_and_ps(d_lo, v_abs), a_hi = _mm256_and_ps(d_hi, v_abs);
  const __m256 near = _mm256_blendv_ps(a_lo, a_hi, pos), far = _mm256_blendv_ps(a_hi, a_lo, pos);
  const __m256 t = _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(kSqrt4Ln2), near), v_invh);
  __m256 ok = _mm256_and_ps(_mm256_or_ps(pos, neg), _mm256_cmp_ps(t, _mm256_set1_ps(2.0f), _CMP_GE_OQ));
  // (A lane left out leaves the block to the Gaussian: the bounds are not needed.)
  if ((_mm256_movemask_ps(ok) | far_lanes) != 255) return 0;
  // The bound of the exponential at the nearest node (as point_sums_8's).
  const __m256 tq = _mm256_mul_ps(_mm256_xor_ps(t, _mm256_set1_ps(-0.0f)), t);
  const __m256 y = _mm256_max_ps(
      _mm256_floor_ps(_mm256_add_ps(_mm256_mul_ps(tq, _mm256_set1_ps(1.442695f)), _mm256_set1_ps(0x1p-10f))),
      _mm256_set1_ps(-127.0f));
  const __m256i k = _mm256_cvttps_epi32(_mm256_add_ps(y, _mm256_set1_ps(128.0f)));
  const __m128i klo = _mm_slli_epi32(_mm256_castsi256_si128(k), 23);
  const __m128i khi = _mm_slli_epi32(_mm256_extractf128_si256(k, 1), 23);
  const __m256 exb = _mm256_castsi256_ps(_mm256_insertf128_si256(_mm256_castsi128_si256(klo), khi, 1));
  const __m256 Gb = _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(2.0f * kGaussNorm), exb), v_invh);
  const __m256 A = _mm256_mul_ps(_mm256_and_ps(_mm256_set1_ps(p.om), v_abs), Gb);
  const __m256 v_min = _mm256_set1_ps(0x1p-126f), v_max = _mm256_set1_ps(0x1p100f), v_2m27 = _mm256_set1_ps(0x1p-27f);
  // bound at most 2^-27 of the term at the farthest node, that a normal
  // number, and the term at the nearest node (the largest) finite.
  const auto below = [&](__m256 bound, __m256 term_far, __m256 term_near) __attribute__((target("avx"))) {
    const __m256 lim = _mm256_mul_ps(_mm256_and_ps(term_far, v_abs), v_2m27);
    return _mm256_and_ps(
        _mm256_and_ps(_mm256_cmp_ps(bound, lim, _CMP_LE_OQ), _mm256_cmp_ps(lim, v_min, _CMP_GE_OQ)),
        _mm256_cmp_ps(_mm256_and_ps(term_near, v_abs), v_max, _CMP_LE_OQ));
  };
  const lorentz_lanes zf = lorentz_8(far, p), zn = lorentz_8(near, p);
  ok = _mm256_and_ps(ok, below(A, _mm256_mul_ps(v_eta, zf.L), _mm256_mul_ps(v_eta, zn.L)));
  if constexpr (Derivs) {
    const __m256 bx0 = _mm256_mul_ps(
        _mm256_mul_ps(A, _mm256_and_ps(_mm256_mul_ps(_mm256_set1_ps(k8Ln2), near), v_abs)), _mm256_set1_ps(p.invh2));
    const __m256 bh = _mm256_mul_ps(
        _mm256_mul_ps(A, _mm256_and_ps(_mm256_sub_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(2.0f), t), t),
                                                     _mm256_set1_ps(1.0f)),
                                       v_abs)),
        v_invh);
    ok = _mm256_and_ps(ok, _mm256_and_ps(below(Gb, zf.L, zn.L),
                                         _mm256_and_ps(below(bx0, _mm256_mul_ps(v_eta, zf.dLdx0),
                                                             _mm256_mul_ps(v_eta, zn.dLdx0)),
                                                       below(bh, _mm256_mul_ps(v_eta, zf.dLdH),
                                                             _mm256_mul_ps(v_eta, zn.dLdH)))));
  }
  return _mm256_movemask_ps(ok);
}

// The sums of one reflection at m points (1 to 8), one point a lane, the
// nodes one after the other: each lane takes the operations of the one-point
// sums (node_sums_plain) in their order, and its sums their terms node after
// node. Lanes past m count as beyond the cut-off and are not kept. Derivs
// false: the sum of w*W*R alone, the value. Lengths false (with Derivs): the
// three sums only the derivatives by S/L and D/L take are not formed and
// those derivatives are 0 (the other sums take the same operations).
//
// The Gaussian's exponentials are taken first, for every node and lane
// where the Gaussian can change the sums, then the sums: the library calls
// then come in one run, without the vector state to keep across each of them.
template <bool Derivs, bool Lengths = Derivs>
__attribute__((target("avx"), always_inline)) inline void point_sums_8_in(const finger_nodes& r, float eta,
                                                                         float gamma, const float* twoth, int m,
                                                                         finger_store::point_block& b) {
  // With the exponentials eight at a time the bound below costs more than
  // the exponentials it spares: it is taken only with the library's calls.
  // (Asked first, while no vector is held across the call.)
  const bool bounded = !exp_rows_ok();
  const point_terms p = terms_of(eta, gamma, twoth[0], r.twoth0);
  // The points, lanes past m holding the first (read no further than m).
  const __m256 in_m = _mm256_cmp_ps(_mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_ps(static_cast<float>(m)),
                                    _CMP_LT_OQ);
  const __m256 v_tth = m == 8 ? _mm256_loadu_ps(twoth)
                              : _mm256_blendv_ps(_mm256_set1_ps(twoth[0]),
                                                 _mm256_maskload_ps(twoth, _mm256_castps_si256(in_m)), in_m);
  const int pad_lanes = (255 << m) & 255;
  const __m256 v_tth0 = _mm256_set1_ps(p.twoth0);
  const __m256 v_invh = _mm256_set1_ps(p.invh);
  const __m256 v_cut = _mm256_set1_ps(kGaussCut), v_abs = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
  const __m256 v_s4 = _mm256_set1_ps(kSqrt4Ln2), v_one = _mm256_set1_ps(1.0f);
  const int nn = r.nnodes;
  const __m256 v_om = _mm256_set1_ps(p.om), v_eta = _mm256_set1_ps(p.eta);
  const __m256 v_two = _mm256_set1_ps(2.0f), v_8l = _mm256_set1_ps(k8Ln2);
  const __m256 v_invh2 = _mm256_set1_ps(p.invh2);
  // Per node the lanes whose Gaussian terms are zero (beyond the cut-off,
  // or below a bit of every sum's term, see below), with the lanes past m;
  // the arguments -t*t of the others, then their exponentials.
  alignas(32) float ex[max_finger_nodes][8];
  alignas(32) float gauss_off[max_finger_nodes][8];
  // With the derivatives, the arguments -t*t kept apart (ex then holds the
  // exponentials): the width's derivative takes them in place of t.
  alignas(32) float gauss_tq[Derivs ? max_finger_nodes : 1][8];
  std::uint8_t far_of[max_finger_nodes];
  int near_nodes = 0;
  // Where a bound of a Gaussian term (of om*G to R, of G to L - G, and with
  // the derivatives of om*dG/dx0 and om*dG/dH) is at most 2^-26 of the
  // Lorentzian term it is added to, that term a normal number, the rounded
  // sum is the Lorentzian term itself (the Gaussian's, rounded, is below a
  // quarter of its last place), which is what the lane beyond the cut-off
  // gives: the exponential is not needed. The bound takes the exponential as
  // at most 2^(floor(-t*t log2 e + 2^-10) + 1), at least 2^-126 (-t*t is
  // above -101 within the cut-off, so the product is within 2^-16 of the
  // exact one; the library's exponential is within an ulp of e^(-t*t)),
  // twice over for the roundings of the bound; a lane with a term that is
  // not a number, infinite or too small keeps its Gaussian.
  const __m256 v_log2e = _mm256_set1_ps(1.442695f), v_lowest = _mm256_set1_ps(-127.0f);
  const __m256 v_up = _mm256_set1_ps(0x1p-10f);
  const __m256 v_bias = _mm256_set1_ps(128.0f), v_2gn = _mm256_set1_ps(2.0f * kGaussNorm);
  const __m256 v_absom = _mm256_and_ps(v_om, v_abs), v_2m26 = _mm256_set1_ps(0x1p-26f);
  const __m256 v_min = _mm256_set1_ps(0x1p-126f), v_max = _mm256_set1_ps(0x1.fffffep127f);
  const auto below = [&](__m256 bound, __m256 term) __attribute__((target("avx"))) {
    const __m256 lim = _mm256_mul_ps(_mm256_and_ps(term, v_abs), v_2m26);
    return _mm256_and_ps(_mm256_cmp_ps(bound, lim, _CMP_LE_OQ),
                         _mm256_and_ps(_mm256_cmp_ps(lim, v_min, _CMP_GE_OQ), _mm256_cmp_ps(lim, v_max, _CMP_LE_OQ)));
  };
  // Every node of every lane beyond the cut-off, from the nodes of the least
  // and greatest angle: d falls as the node's angle rises (each of its three
  // roundings is monotonic), so where d at the greatest angle is above zero
  // every d is at least it, and |d|*invh at least its (likewise below zero at
  // the least angle); then no node needs the test nor an exponential.
  bool all_far;
  {
    const __m256 d_hi = _mm256_sub_ps(
        _mm256_add_ps(_mm256_sub_ps(v_tth, _mm256_set1_ps(r.delta_hi)), v_tth0), v_tth0);
    const __m256 d_lo = _mm256_sub_ps(
        _mm256_add_ps(_mm256_sub_ps(v_tth, _mm256_set1_ps(r.delta_lo)), v_tth0), v_tth0);
    const __m256 zero = _mm256_setzero_ps();
    const auto beyond = [&](__m256 d) __attribute__((target("avx"))) {
      return _mm256_cmp_ps(_mm256_mul_ps(_mm256_and_ps(d, v_abs), v_invh), v_cut, _CMP_GT_OQ);
    };
    const __m256 far_hi = _mm256_and_ps(_mm256_cmp_ps(d_hi, zero, _CMP_GT_OQ), beyond(d_hi));
    const __m256 far_lo = _mm256_and_ps(_mm256_cmp_ps(d_lo, zero, _CMP_LT_OQ), beyond(d_lo));
    const int far_lanes = _mm256_movemask_ps(_mm256_or_ps(far_hi, far_lo)) | pad_lanes;
    all_far = far_lanes == 255;
    // Lanes whose every node lies on one side of the peak far enough out
    // that the Gaussian's terms leave the sums as the lanes beyond the
    // cut-off do (gaussian_below_lanes): with the others beyond the cut-off,
    // the block takes the Lorentzian alone, as all_far.
    if (!all_far && p.om_finite)
      all_far = (gaussian_below_lanes<Derivs>(d_lo, d_hi, far_lanes, p) | far_lanes) == 255;
  }
  for (int e = 0; e < nn && !all_far; ++e) {
    const __m256 d = node_distance(v_tth, _mm256_broadcast_ss(r.delta + e), v_tth0);
    __m256 far = _mm256_cmp_ps(_mm256_mul_ps(_mm256_and_ps(d, v_abs), v_invh), v_cut, _CMP_GT_OQ);
    int far_lanes = _mm256_movemask_ps(far) | pad_lanes;
    if (far_lanes != 255 && !bounded) {
      // Every exponential within the cut-off, eight at a time.
      const __m256 t = _mm256_mul_ps(_mm256_mul_ps(v_s4, d), v_invh);
      const __m256 tq = _mm256_mul_ps(_mm256_xor_ps(t, _mm256_set1_ps(-0.0f)), t);
      _mm256_store_ps(ex[e], _mm256_andnot_ps(far, tq));
      _mm256_store_ps(gauss_off[e], far);
      if constexpr (Derivs) _mm256_store_ps(gauss_tq[e], tq);
      ++near_nodes;
    } else if (far_lanes != 255) {
      const __m256 t = _mm256_mul_ps(_mm256_mul_ps(v_s4, d), v_invh);
      const __m256 tq = _mm256_mul_ps(_mm256_xor_ps(t, _mm256_set1_ps(-0.0f)), t);
      const __m256 y = _mm256_max_ps(_mm256_floor_ps(_mm256_add_ps(_mm256_mul_ps(tq, v_log2e), v_up)), v_lowest);
      const __m256i k = _mm256_cvttps_epi32(_mm256_add_ps(y, v_bias));
      const __m128i klo = _mm_slli_epi32(_mm256_castsi256_si128(k), 23);
      const __m128i khi = _mm_slli_epi32(_mm256_extractf128_si256(k, 1), 23);
      const __m256 exb = _mm256_castsi256_ps(_mm256_insertf128_si256(_mm256_castsi128_si256(klo), khi, 1));
      const __m256 Gb = _mm256_mul_ps(_mm256_mul_ps(v_2gn, exb), v_invh);
      const __m256 A = _mm256_mul_ps(v_absom, Gb);
      const lorentz_lanes z = lorentz_8(d, p);
      const __m256 L = z.L;
      __m256 off = below(A, _mm256_mul_ps(v_eta, L));
      if constexpr (Derivs) {
        const __m256 bx0 = _mm256_mul_ps(_mm256_mul_ps(A, _mm256_and_ps(_mm256_mul_ps(v_8l, d), v_abs)), v_invh2);
        const __m256 bh = _mm256_mul_ps(
            _mm256_mul_ps(A, _mm256_and_ps(_mm256_sub_ps(_mm256_mul_ps(_mm256_mul_ps(v_two, t), t), v_one), v_abs)),
            v_invh);
        off = _mm256_and_ps(_mm256_and_ps(off, below(Gb, L)),
                            _mm256_and_ps(below(bx0, _mm256_mul_ps(v_eta, z.dLdx0)), below(bh, _mm256_mul_ps(v_eta, z.dLdH))));
      }
      far = _mm256_or_ps(far, off);
      far_lanes = _mm256_movemask_ps(far) | pad_lanes;
      if (far_lanes != 255) {
        _mm256_store_ps(ex[e], _mm256_andnot_ps(far, tq));
        _mm256_store_ps(gauss_off[e], far);
        if constexpr (Derivs) _mm256_store_ps(gauss_tq[e], tq);
        ++near_nodes;
      }
    }
    far_of[e] = static_cast<std::uint8_t>(far_lanes);
  }
  if (near_nodes > 0 && !bounded) {
    // (Lanes beyond the cut-off hold 0, lanes past m the argument of lane
    // 0: their exponentials are not used.)
    exp_rows(ex, far_of, nn);
  } else if (near_nodes > 0) {
    for (int e = 0; e < nn; ++e) {
      // Lanes beyond the cut-off hold 0 (and their Gaussian terms are
      // cleared below), lanes past m the argument of lane 0.
      for (unsigned k = ~static_cast<unsigned>(far_of[e]) & 255u; k != 0; k &= k - 1) {
        const int l = std::countr_zero(k);
        ex[e][l] = std::exp(ex[e][l]);
      }
    }
  }
  __m256 swr = _mm256_setzero_ps(), swrs = swr, swrd = swr, swt = swr, swg = swr, swe = swr, swa = swr;
  // The sums node after node; Lorentz_only: every node of every lane beyond
  // the cut-off and 1 - eta finite (the loop then reads no node's lanes).
  const auto node_sums = [&](auto lorentz_only) __attribute__((target("avx"), always_inline)) {
    const auto node = [&](int e) __attribute__((target("avx"), always_inline)) {
      const __m256 d = node_distance(v_tth, _mm256_broadcast_ss(r.delta + e), v_tth0);
      const lorentz_lanes z = lorentz_8(d, p);
      const __m256 wW = _mm256_broadcast_ss(r.wW + e);
      // The node's profile terms; a node with every lane beyond the cut-off
      // kept no exponentials nor mask, and its Gaussian terms are all +0.
      const auto profile = [&]() __attribute__((target("avx"), always_inline)) {
        if constexpr (decltype(lorentz_only)::value) {
          return lorentz_profile_8(z, p);
        } else {
          const int far_lanes = all_far ? 255 : far_of[e];
          if (far_lanes == 255 && p.om_finite) return lorentz_profile_8(z, p);
          const bool kept = far_lanes != 255;
          const __m256 ex_e = kept ? _mm256_load_ps(ex[e]) : _mm256_setzero_ps();
          const __m256 off_e = kept ? _mm256_load_ps(gauss_off[e]) : _mm256_castsi256_ps(_mm256_set1_epi32(-1));
          if constexpr (Derivs) {
            return pseudo_voigt_tq_8(z, ex_e, off_e, kept ? _mm256_load_ps(gauss_tq[e]) : _mm256_setzero_ps(), d, p);
          } else {
            return pseudo_voigt_8(z, ex_e, off_e, d, p);
          }
        }
      };
      if constexpr (Derivs) {
        const profile_lanes pv = profile();
        const __m256 R = pv.R, dRdx0 = pv.dRdx0, RH = pv.RH, Re = pv.Re;
        swr = _mm256_add_ps(swr, _mm256_mul_ps(wW, R));
        if constexpr (Lengths) {
          swrs = _mm256_add_ps(swrs, _mm256_mul_ps(_mm256_broadcast_ss(r.wdS + e), R));
          swrd = _mm256_add_ps(swrd, _mm256_mul_ps(_mm256_broadcast_ss(r.wdD + e), R));
        }
        swt = _mm256_add_ps(swt, _mm256_mul_ps(wW, dRdx0));
        swg = _mm256_add_ps(swg, _mm256_mul_ps(wW, RH));
        swe = _mm256_add_ps(swe, _mm256_mul_ps(wW, Re));
        if constexpr (Lengths) swa = _mm256_add_ps(swa, _mm256_mul_ps(_mm256_broadcast_ss(r.wWa + e), dRdx0));
      } else {
        swr = _mm256_add_ps(swr, _mm256_mul_ps(wW, profile().R));
      }
    };
    int e = 0;
    // The value's Lorentzian nodes four at a time (the loop's steps shared;
    // the sum still takes them node after node).
    if constexpr (decltype(lorentz_only)::value && !Derivs)
      for (; e + 4 <= nn; e += 4) {
        node(e);
        node(e + 1);
        node(e + 2);
        node(e + 3);
      }
    for (; e < nn; ++e) node(e);
  };
  if (all_far && p.om_finite) {
    node_sums(std::true_type{});
  } else {
    node_sums(std::false_type{});
  }
  b.eta = std::bit_cast<std::uint32_t>(eta);
  b.gamma = std::bit_cast<std::uint32_t>(gamma);
  b.derivs = Derivs;
  b.lengths = Derivs && Lengths;
  b.listed = r.nnodes >= kPassNodes;
  b.count = m;
  b.next = 0;
  b.grid_at = -1;
  _mm256_storeu_ps(b.point, v_tth);
  // The values of every lane (those past m are not read), each lane by the
  // operations prof_val_nodes finishes the sums of one point with.
  const __m256 sw = _mm256_set1_ps(r.sum_w);
  const __m256 P = _mm256_div_ps(swr, sw);
  if constexpr (Derivs) {
    __m256 ds = _mm256_setzero_ps(), dd = ds;
    if constexpr (Lengths) {
      const __m256 sw2 = _mm256_mul_ps(sw, sw);
      ds = _mm256_sub_ps(_mm256_div_ps(_mm256_add_ps(swrs, swa), sw),
                         _mm256_div_ps(_mm256_mul_ps(swr, _mm256_set1_ps(r.sum_ws)), sw2));
      dd = _mm256_sub_ps(_mm256_div_ps(_mm256_add_ps(swrd, swa), sw),
                         _mm256_div_ps(_mm256_mul_ps(swr, _mm256_set1_ps(r.sum_wd)), sw2));
    }
    // Lane l's six values side by side: the rows of the transposed 8 x 8
    // (P, dt, dg, de, ds, dd and two unused).
    const __m256 c0 = P, c1 = _mm256_div_ps(swt, sw), c2 = _mm256_div_ps(swg, sw), c3 = _mm256_div_ps(swe, sw);
    const __m256 c4 = ds, c5 = dd, c6 = _mm256_setzero_ps();
    const __m256 rows[8] = {c0, c1, c2, c3, c4, c5, c6, c6};
    __m256 cols[8];
    transpose_8x8(rows, cols);
    // Each row's eight floats over its lane and the first two of the next,
    // which the next row then writes; the last row its six.
    static_assert(sizeof b.v == 8 * 6 * sizeof(float));
    float* to = &b.v[0].P;
#pragma GCC unroll 7
    for (int l = 0; l < 7; ++l) _mm256_storeu_ps(to + 6 * l, cols[l]);
    _mm256_maskstore_ps(to + 42, _mm256_setr_epi32(-1, -1, -1, -1, -1, -1, 0, 0), cols[7]);
  } else {
    _mm256_storeu_ps(b.alone, P);
    for (int l = 0; l < 8; ++l) b.v[l].P = b.alone[l];
  }
}

// point_sums_8_in out of line, for the callers that form a block now and then.
// The runs' and the values' walks take the sums inline: there the reflection's
// fields go straight to the sums, not laid out on the stack for a call, and
// a block of a rule of few nodes costs about as much around its nodes as in
// them.
template <bool Derivs, bool Lengths = Derivs>
[[gnu::noinline]] __attribute__((target("avx"))) void point_sums_8(const finger_nodes& r, float eta, float gamma,
                                                                  const float* twoth, int m,
                                                                  finger_store::point_block& b) {
  point_sums_8_in<Derivs, Lengths>(r, eta, gamma, twoth, m, b);
}
#endif
#endif

#if defined(FINGER_AVX)
bool wide_sums = avx_available();
#else
bool wide_sums = false;
#endif

// The node sums of a point and the profile and its derivatives from them;
// inline in the entry points with the reflection found there (the call and
// the reflection's record would be a good part of a short sum's cost).
template <bool Wide>
[[gnu::always_inline]] inline void prof_val_nodes(const finger_nodes& r, float eta, float gamma, float twoth,
                                                  float& dprdt, float& dprdg, float& dprde, float& dprds,
                                                  float& dprdd, float& profval) {
  if (!r.asym) {
    psvoigtian(twoth, r.twoth0, eta, gamma, dprdt, dprdg, dprde, profval);
    dprds = 0.0f;
    dprdd = 0.0f;
    return;
  }
  const point_terms p = terms_of(eta, gamma, twoth, r.twoth0);
  node_sums acc;
  int e = 0;
#if defined(__SSE2__)
#if defined(FINGER_AVX)
  if constexpr (Wide) {
    if (r.nnodes >= 8) e = node_sums_8(r, p, acc);
  }
#endif
  e = node_sums_4(r, p, e, acc);
#endif
  if (e < r.nnodes) node_sums_plain(r, p, e, acc);
  const float swr = acc.s[0], swrs = acc.s[1], swrd = acc.s[2], swa = acc.s[6];
  const float sw = r.sum_w;
  profval = swr / sw;
  dprdt = acc.s[3] / sw;
  dprdg = acc.s[4] / sw;
  dprde = acc.s[5] / sw;
  // Quotient rule on P = sum(wWR)/sum(wW); swa is already per unit of S/L
  // (its angle derivative carries the degree factor of the shape's abscissa).
  dprds = (swrs + swa) / sw - swr * r.sum_ws / (sw * sw);
  dprdd = (swrd + swa) / sw - swr * r.sum_wd / (sw * sw);
}

// The value alone of prof_val_nodes: the same operations on the same nodes
// for the sum of w*W*R, without the derivatives.
template <bool Wide>
[[gnu::always_inline]] inline float prof_value_nodes(const finger_nodes& r, float eta, float gamma, float twoth) {
  if (!r.asym) return prof_value_sym(eta, gamma, twoth, r.twoth0);
  const point_terms p = terms_of(eta, gamma, twoth, r.twoth0);
  float swr = 0.0f;
  int e = 0;
#if defined(__SSE2__)
#if defined(FINGER_AVX)
  if constexpr (Wide) {
    if (r.nnodes >= 8) e = value_sum_8(r, p, swr);
  }
#endif
  e = value_sum_4(r, p, e, swr);
#endif
  if (e < r.nnodes) swr = value_sum_plain(r, p, e, swr);
  return swr / r.sum_w;
}
#if defined(FINGER_AVX)
__attribute__((target("avx"))) void prepared_wide(const finger_reflection& r, float eta, float gamma, float twoth,
                                                  float& dprdt, float& dprdg, float& dprde, float& dprds,
                                                  float& dprdd, float& profval) {
  prof_val_nodes<true>(nodes_of(r), eta, gamma, twoth, dprdt, dprdg, dprde, dprds, dprdd, profval);
}
#endif
}  // namespace

#if !defined(FINGER_AVX)
bool detail::exponentials(const float* x, float* y, int n) {
  for (int q = 0; q < n; ++q) y[q] = std::exp(x[q]);
  return false;
}
#endif

void prof_val_prepared(const finger_reflection& r, float eta, float gamma, float twoth, float& dprdt, float& dprdg,
                       float& dprde, float& dprds, float& dprdd, float& profval) {
#if defined(FINGER_AVX)
  if (wide_sums) {
    prepared_wide(r, eta, gamma, twoth, dprdt, dprdg, dprde, dprds, dprdd, profval);
    return;
  }
#endif
  prof_val_nodes<false>(nodes_of(r), eta, gamma, twoth, dprdt, dprdg, dprde, dprds, dprdd, profval);
}

// The lists kept per entry name their points by the pattern's: those of
// another pattern belong to no list.
static void grid_changed() {
  if (the_store != nullptr) ++the_store->pass_gen;
}

void set_pattern_points(const float* twoth, int n) {
  if (n <= 0 || twoth == nullptr) {
    if (!grid.x.empty()) grid_changed();
    grid.x.clear();
    return;
  }
  const std::size_t m = static_cast<std::size_t>(n);
  // The same points, bit for bit, as the grid holds: nothing to do.
  if (grid.x.size() == m && std::memcmp(twoth, grid.x.data(), m * sizeof(float)) == 0) return;
  grid_changed();
  grid.x.assign(twoth, twoth + m);
  grid.cursor = grid.anchor = 0;
  // Points that do not increase, or are not numbers, would not be found in
  // order: the grid is then not used.
  for (std::size_t i = 0; i < m; ++i)
    if (!(std::isfinite(grid.x[i]) && (i == 0 || grid.x[i] > grid.x[i - 1]))) {
      grid.x.clear();
      return;
    }
}

bool keep_values_alone(bool on) {
  const bool was = keeping_alone;
  keeping_alone = on;
  return was;
}

bool keep_pass_lists(bool on) {
  const bool was = pass_lists_on;
  pass_lists_on = on;
  return was;
}

bool wide_node_sums(bool on) {
  const bool was = wide_sums;
#if defined(FINGER_AVX)
  wide_sums = on && avx_available();
#else
  (void)on;
#endif
  return was;
}

namespace {
// The runs wWa, wdS and wdD of an entry whose runs for the derivatives by S/L
// and D/L are not formed: zeros, as a prepared reflection without them holds.
constexpr float kZeroLengthRuns[3 * max_finger_nodes] = {};

[[gnu::always_inline]] inline finger_nodes view_of(const finger_store::entry& e) {
  const float* p = e.runs;
  const float* l = e.length_runs != nullptr ? e.length_runs : kZeroLengthRuns;
  const std::size_t nn = static_cast<std::size_t>(e.nnodes);
  return {e.twoth0, e.asym, e.nnodes, e.sum_w, e.sum_ws, e.sum_wd, p, p + nn, l, l + nn, l + 2 * nn,
          e.delta_lo, e.delta_hi};
}

// The runs and sums of entry e that the derivatives by S/L and D/L take.
[[gnu::noinline]] void form_lengths(finger_store& fs, finger_store::entry& e) {
  finger_reflection& r = fs.scratch;
  prepare_nodes<true>(r, e.asym1, e.asym2, e.twoth0, true);
  const std::size_t nn = static_cast<std::size_t>(e.nnodes);
  std::vector<float>& block = fs.pool_room(3 * nn, false);
  e.length_runs = block.data() + block.size();
  for (const auto* run : {&r.wWa, &r.wdS, &r.wdD}) block.insert(block.end(), run->begin(), run->begin() + nn);
  e.sum_ws = r.sum_ws;
  e.sum_wd = r.sum_wd;
  e.lengths = true;
}

// The prepared reflection of S/L, D/L and 2theta0 from the hash, or prepared
// now and kept; it becomes the successor of the entry found before it.
[[gnu::noinline]] finger_nodes find_or_prepare(finger_store& fs, float asym1, float asym2, float twoth0,
                                               bool lengths) {
  if (fs.tables != quad_tables_ready) {
    fs.clear();
    fs.tables = quad_tables_ready;
  }
  const std::uint32_t before = fs.last;
  const std::size_t mask = finger_store::kSlots - 1;
  std::size_t i = key_hash(asym1, asym2, twoth0) & mask;
  for (;; i = (i + 1) & mask) {
    const std::uint32_t k = fs.index[i];
    if (k == finger_store::kNone) break;
    finger_store::entry& e = fs.slot[k];
    if (e.is(asym1, asym2, twoth0)) {
      if (before != finger_store::kNone) fs.slot[before].next = k;
      fs.last = k;
      if (lengths && !e.lengths) form_lengths(fs, e);
      return view_of(e);
    }
  }
  finger_reflection& r = fs.scratch;
  if (lengths) {
    prepare_nodes<true>(r, asym1, asym2, twoth0, true);
  } else {
    prepare_nodes<false>(r, asym1, asym2, twoth0, true);
  }
  const std::size_t nn = static_cast<std::size_t>(r.nnodes);
  bool linked = before != finger_store::kNone;
  if (fs.entries >= finger_store::kMaxEntries || fs.pooled + 5 * nn > finger_store::kMaxPool) {
    fs.clear();
    linked = false;
    i = key_hash(asym1, asym2, twoth0) & mask;
  }
  if (fs.slot.capacity() == 0) {
    // Room for as many entries as the store holds before it is emptied,
    // taken once: its pages are written only as the entries come (lists
    // grown by doubling moved their items to fresh pages at each step).
    fs.slot.reserve(finger_store::kMaxEntries);
    fs.blocks.reserve(finger_store::kMaxEntries);
    fs.pass.reserve(finger_store::kMaxEntries);
    fs.walk.reserve(finger_store::kMaxEntries);
  }
  const auto k = static_cast<std::uint32_t>(fs.slot.size());
  fs.index[i] = k;
  finger_store::entry& e = fs.slot.emplace_back();
  if (fs.pass.size() < fs.slot.size()) {
    fs.pass.emplace_back();
    fs.walk.emplace_back();
  }
  e.asym1 = asym1;
  e.asym2 = asym2;
  e.twoth0 = twoth0;
  e.asym = r.asym;
  e.lengths = lengths;
  e.nnodes = r.nnodes;
  e.sum_w = r.sum_w;
  e.sum_ws = lengths ? r.sum_ws : 0.0f;
  e.sum_wd = lengths ? r.sum_wd : 0.0f;
  std::tie(e.delta_lo, e.delta_hi) = delta_range(r.delta.data(), r.nnodes);
  e.next = finger_store::kNone;
  e.block = finger_store::kNone;
  // (The room its runs for S/L and D/L take when formed later is counted now.)
  std::vector<float>& block = fs.pool_room(lengths ? 5 * nn : 2 * nn);
  if (!lengths) fs.pooled += 3 * nn;
  e.runs = block.data() + block.size();
  block.insert(block.end(), r.delta.begin(), r.delta.begin() + nn);
  block.insert(block.end(), r.wW.begin(), r.wW.begin() + nn);
  e.length_runs = nullptr;
  if (lengths) {
    e.length_runs = block.data() + block.size();
    for (const auto* run : {&r.wWa, &r.wdS, &r.wdD}) block.insert(block.end(), run->begin(), run->begin() + nn);
  }
  ++fs.entries;
  if (linked) fs.slot[before].next = k;
  fs.last = k;
  return view_of(e);
}


// The prepared reflection: the entry found last, its successor, or through
// the hash.
// Lengths: the sums take the derivatives by S/L and D/L (the entry's runs
// for them formed now where they are not yet).
[[gnu::always_inline]] inline finger_nodes stored_reflection(float asym1, float asym2, float twoth0, bool lengths) {
  finger_store* fs = the_store;
  if (fs != nullptr && fs->tables == quad_tables_ready && fs->last != finger_store::kNone) {
    finger_store::entry* e = &fs->slot[fs->last];
    if (!e->is(asym1, asym2, twoth0)) {
      const std::uint32_t i = e->next;
      e = i != finger_store::kNone ? &fs->slot[i] : nullptr;
      if (e == nullptr || !e->is(asym1, asym2, twoth0))
        return find_or_prepare(*fs, asym1, asym2, twoth0, lengths);
      fs->last = i;
    }
    if (lengths && !e->lengths) form_lengths(*fs, *e);
    return view_of(*e);
  }
  return find_or_prepare(fs != nullptr ? *fs : store(), asym1, asym2, twoth0, lengths);
}

// The sums four nodes at a time, out of line: the entry points then keep a
// small frame for the calls a point block answers.
[[gnu::noinline]] void prof_val_narrow(float eta, float gamma, float asym1, float asym2, float twoth, float twoth0,
                                       float& dprdt, float& dprdg, float& dprde, float& dprds, float& dprdd,
                                       float& profval) {
  prof_val_nodes<false>(stored_reflection(asym1, asym2, twoth0, true), eta, gamma, twoth, dprdt, dprdg, dprde,
                        dprds, dprdd, profval);
}
[[gnu::noinline]] float prof_value_narrow(float eta, float gamma, float asym1, float asym2, float twoth,
                                          float twoth0) {
  return prof_value_nodes<false>(stored_reflection(asym1, asym2, twoth0, false), eta, gamma, twoth);
}

// The block of the reflection of S/L, D/L and 2theta0 for eta and H (their
// bits), where the entry found last or its successor is that reflection (as
// stored_reflection finds it), or null: a call that a block answers needs no
// more.
[[gnu::always_inline]] inline finger_store::point_block* stored_block(float asym1, float asym2, float twoth0,
                                                                      std::uint32_t eta, std::uint32_t gamma) {
  finger_store* fs = the_store;
  if (fs == nullptr || fs->tables != quad_tables_ready || fs->last == finger_store::kNone) return nullptr;
  const finger_store::entry* e = &fs->slot[fs->last];
  if (!e->is(asym1, asym2, twoth0)) {
    const std::uint32_t i = e->next;
    if (i == finger_store::kNone) return nullptr;
    e = &fs->slot[i];
    if (!e->is(asym1, asym2, twoth0)) return nullptr;
    fs->last = i;
  }
  if (e->block == finger_store::kNone) return nullptr;
  finger_store::point_block& b = fs->blocks[e->block];
  return b.eta == eta && b.gamma == gamma ? &b : nullptr;
}

#if defined(FINGER_AVX)
__attribute__((target("avx"))) void asym_wide(float eta, float gamma, float asym1, float asym2, float twoth,
                                              float twoth0, float& dprdt, float& dprdg, float& dprde, float& dprds,
                                              float& dprdd, float& profval) {
  const finger_nodes r = stored_reflection(asym1, asym2, twoth0, true);
  if (r.asym && !grid.x.empty()) {
    // The sums of the points that follow are formed with these: the cycle
    // asks for them next (the reflection at each point of its window).
    finger_store& fs = *the_store;
    finger_store::point_block& b = fs.block_of(fs.last);
    int l = b.lengths && b.eta == std::bit_cast<std::uint32_t>(eta) && b.gamma == std::bit_cast<std::uint32_t>(gamma)
                ? b.lane_of(twoth)
                : -1;
    if (l < 0) {
      const std::ptrdiff_t i = grid.index_of(twoth);
      if (i >= 0) {
        point_sums_8<true>(r, eta, gamma, grid.x.data() + i,
                           static_cast<int>(std::min<std::ptrdiff_t>(8, static_cast<std::ptrdiff_t>(grid.x.size()) - i)),
                           b);
        l = b.lane_of(twoth);
      }
    }
    if (l >= 0) {
      profval = b.v[l].P;
      dprdt = b.v[l].dt;
      dprdg = b.v[l].dg;
      dprde = b.v[l].de;
      dprds = b.v[l].ds;
      dprdd = b.v[l].dd;
      if (r.nnodes >= kPassNodes)
        fs.keep_pass_value(fs.last, std::bit_cast<std::uint32_t>(eta), std::bit_cast<std::uint32_t>(gamma), twoth,
                           profval);
      return;
    }
  }
  prof_val_nodes<true>(r, eta, gamma, twoth, dprdt, dprdg, dprde, dprds, dprdd, profval);
  if (r.asym && r.nnodes >= kPassNodes)
    the_store->keep_pass_value(the_store->last, std::bit_cast<std::uint32_t>(eta), std::bit_cast<std::uint32_t>(gamma),
                               twoth, profval);
}
// prof_val_asym_run with the 256-bit sums: the lanes of the reflection's
// block from twoth on (the block formed now where it does not hold twoth),
// each kept in the pass's list as the call for its point keeps it.
__attribute__((target("avx"))) int asym_run_wide(float eta, float gamma, float asym1, float asym2, float twoth,
                                                 float twoth0, float* points, float (*values)[6], bool lengths) {
  const finger_nodes r = stored_reflection(asym1, asym2, twoth0, lengths);
  if (!r.asym) return 0;
  finger_store& fs = *the_store;
  const std::uint32_t eta_bits = std::bit_cast<std::uint32_t>(eta), gamma_bits = std::bit_cast<std::uint32_t>(gamma);
  finger_store::point_block& b = fs.block_of(fs.last);
  int l = b.derivs && (b.lengths || !lengths) && b.eta == eta_bits && b.gamma == gamma_bits ? b.lane_of(twoth) : -1;
  if (l < 0) {
    const std::ptrdiff_t i = grid.index_of(twoth);
    if (i < 0) return 0;
    const int m = static_cast<int>(std::min<std::ptrdiff_t>(8, static_cast<std::ptrdiff_t>(grid.x.size()) - i));
    if (lengths) {
      point_sums_8_in<true>(r, eta, gamma, grid.x.data() + i, m, b);
    } else {
      point_sums_8_in<true, false>(r, eta, gamma, grid.x.data() + i, m, b);
    }
    l = b.lane_of(twoth);
    if (l < 0) return 0;
  }
  const int n = b.count - l;
  // (A lane's six values are laid out as a row of values.)
  static_assert(sizeof(finger_store::point_block::lane_values) == sizeof values[0]);
  if (l == 0) {
    // The block from its first lane (the run formed now): all eight lanes,
    // a copy of fixed size (those past n are not read).
    // (Eight floats a move: the copy's 56 floats in seven.)
    static_assert(sizeof b.v == 6 * 8 * sizeof(float));
    _mm256_storeu_ps(points, _mm256_loadu_ps(b.point));
    const float* from = &b.v[0].P;
    float* to = values[0];
#pragma GCC unroll 6
    for (int j = 0; j < 6; ++j) _mm256_storeu_ps(to + 8 * j, _mm256_loadu_ps(from + 8 * j));
  } else {
    std::memcpy(points, b.point + l, static_cast<std::size_t>(n) * sizeof(float));
    std::memcpy(values, b.v + l, static_cast<std::size_t>(n) * sizeof values[0]);
  }
  if (b.listed) fs.keep_pass_values(fs.last, eta_bits, gamma_bits, b.point + l, b.v + l, n);
  b.next = b.count;
  return n;
}
// The value alone at twoth of the stored reflection r, the entry found last
// (stored_reflection): from its point block, the pass's lists, or formed now
// with the values of the points that follow.
[[gnu::always_inline]] inline float value_of_entry(finger_store& fs, const finger_nodes& r, float eta, float gamma,
                                                   std::uint32_t eta_bits, std::uint32_t gamma_bits, float twoth) {
  float P;
  finger_store::point_block* b = grid.x.empty() ? nullptr : &fs.block_of(fs.last);
  if (b != nullptr && b->eta == eta_bits && b->gamma == gamma_bits) {
    const int l = b->lane_of(twoth);
    if (l >= 0) {
      fs.after_value = true;
      return b->v[l].P;
    }
  }
  const bool listed = r.nnodes >= kPassNodes;
  if (listed && fs.pass_value(fs.last, eta_bits, gamma_bits, twoth, P)) return P;
  fs.after_value = true;
  // The values of the points that follow are formed with this one: the
  // agreement factors go over a reflection's window point after point.
  const std::ptrdiff_t i = b != nullptr ? grid.index_of(twoth) : -1;
  if (i < 0) {
    P = prof_value_nodes<true>(r, eta, gamma, twoth);
    if (listed) fs.keep_walk_value(fs.last, eta_bits, gamma_bits, twoth, P);
    return P;
  }
  point_sums_8<false>(r, eta, gamma, grid.x.data() + i,
                      static_cast<int>(std::min<std::ptrdiff_t>(8, static_cast<std::ptrdiff_t>(grid.x.size()) - i)), *b);
  if (listed)
    fs.keep_walk_values(fs.last, eta_bits, gamma_bits, b->point, b->v, b->count);
  b->next = 1;
  return b->v[0].P;
}
__attribute__((target("avx"))) float value_asym_wide(float eta, float gamma, float asym1, float asym2, float twoth,
                                                     float twoth0) {
  const finger_nodes r = stored_reflection(asym1, asym2, twoth0, false);
  if (!r.asym) return prof_value_nodes<true>(r, eta, gamma, twoth);
  return value_of_entry(*the_store, r, eta, gamma, std::bit_cast<std::uint32_t>(eta),
                        std::bit_cast<std::uint32_t>(gamma), twoth);
}
// Whether the values alone of reflection r go into the walk's lists.
bool values_listed(const finger_nodes& r) { return r.nnodes >= kPassNodes || keeping_alone; }
// Whether the list l may hold a point at twoth or after it for eta and H.
bool list_reaches(const finger_store::pass_values& l, std::uint32_t gen, std::uint32_t eta_bits,
                  std::uint32_t gamma_bits, float twoth) {
  return l.gen == gen && l.valid && l.eta == eta_bits && l.gamma == gamma_bits && l.size() != 0 &&
         !(twoth > l.last_point());
}

// values_asym_wide from the start of twoth[0..n-1] where its points are
// consecutive points of the pattern that the entry's lists do not hold (a
// reflection the agreement walk asks for at an angle the cycle's sums did
// not have): the lanes of the entry's block that hold the first of them, then
// blocks of eight one after the other, without the searches of the
// point-by-point walk (the same blocks, values and lists as that walk forms
// there). Returns how many of the points it gave (0: none, the walk takes
// them all).
__attribute__((target("avx"))) int values_on_grid(finger_store& fs, finger_store::point_block& b,
                                                  const finger_nodes& r, float eta, float gamma,
                                                  std::uint32_t eta_bits, std::uint32_t gamma_bits,
                                                  const float* twoth, float* P, int n) {
  const bool listed = values_listed(r);
  const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(grid.x.size());
  const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  int q = 0;
  // The pattern point of twoth[q] where known, else -1.
  std::ptrdiff_t i0 = -1;
  const bool same = b.eta == eta_bits && b.gamma == gamma_bits && b.count > 0;
  if (same && !(twoth[0] < b.point[0] || twoth[0] > b.point[b.count - 1])) {
    // The block's lanes the walk would take first, if they are pattern points.
    if (b.grid_at < 0) return 0;
    int l = b.lane_of(twoth[0]);
    if (l < 0) return 0;
    while (q < n && l < b.count && bits(b.point[l]) == bits(twoth[q])) P[q++] = b.v[l++].P;
    b.next = l;
    fs.after_value = true;
    if (q == n) return q;
    i0 = b.grid_at + l;
  } else if (same && b.grid_at >= 0 && b.grid_at + b.count < size &&
             bits(grid.x[static_cast<std::size_t>(b.grid_at + b.count)]) == bits(twoth[0])) {
    // The point after the block's last: the window's next run.
    i0 = b.grid_at + b.count;
  }
  if (listed && (list_reaches(fs.pass[fs.last], fs.pass_gen, eta_bits, gamma_bits, twoth[q]) ||
                 list_reaches(fs.walk[fs.last], fs.pass_gen, eta_bits, gamma_bits, twoth[q])))
    return q;
  if (i0 < 0) i0 = grid.index_of(twoth[q]);
  const int left = n - q;
  if (i0 < 0 || i0 >= size || left > size - i0 ||
      std::memcmp(twoth + q, grid.x.data() + i0, static_cast<std::size_t>(left) * sizeof(float)) != 0)
    return q;
  // The blocks are consecutive pattern points: the walk's list takes their
  // values once they are formed (those the caller asked for from P, then the
  // lanes of the last block past them), as it would block after block.
  const int q_first = q;
  int take = 0;
  for (std::ptrdiff_t i = i0; q < n; i += 8) {
    const int m = static_cast<int>(std::min<std::ptrdiff_t>(8, size - i));
    point_sums_8_in<false>(r, eta, gamma, grid.x.data() + i, m, b);
    b.grid_at = i;
    take = std::min(m, n - q);
    float* const out = P + q;
    int l = 0;
    if (take == 8) {
      // The whole block formed now: its values as they lie side by side.
      _mm256_storeu_ps(out, _mm256_loadu_ps(b.alone));
      l = 8;
    }
    for (; l + 4 <= take; l += 4) {
      out[l] = b.v[l].P;
      out[l + 1] = b.v[l + 1].P;
      out[l + 2] = b.v[l + 2].P;
      out[l + 3] = b.v[l + 3].P;
    }
    for (; l < take; ++l) out[l] = b.v[l].P;
    b.next = take;
    q += take;
  }
  if (listed && q > q_first) {
    fs.keep_walk_values(fs.last, eta_bits, gamma_bits, grid.x.data() + i0, P + q_first, q - q_first);
    if (take < b.count) fs.keep_walk_values(fs.last, eta_bits, gamma_bits, b.point + take, b.v + take, b.count - take);
  }
  fs.after_value = true;
  return q;
}

// The values list l holds for twoth[0..n-1] from the first on, while it
// holds them one after the other (found as find finds them): how many.
__attribute__((target("avx"))) int list_run(const finger_store::pass_values& l, std::uint32_t gen,
                                            std::uint32_t eta_bits, std::uint32_t gamma_bits, const float* twoth,
                                            float* P, int n) {
  if (n <= 0 || !l.find(gen, eta_bits, gamma_bits, twoth[0], P[0])) return 0;
  std::size_t i = l.hint;
  int q = 1;
  const std::size_t size = l.size();
  const float* const x = l.points();
  // The points the list holds one after the other as asked for: compared
  // by their bits eight at a time (equal where their exclusive or is all
  // zeros), then four, then one by one, then copied.
  const std::size_t start = i;
  const int q0 = q;
  while (q + 8 <= n && i + 8 <= size) {
    const __m256 d = _mm256_xor_ps(_mm256_loadu_ps(x + i), _mm256_loadu_ps(twoth + q));
    if (!_mm256_testz_si256(_mm256_castps_si256(d), _mm256_castps_si256(d))) break;
    i += 8;
    q += 8;
  }
#if defined(__SSE2__)
  while (q + 4 <= n && i + 4 <= size) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(twoth + q));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, b)) != 0xffff) break;
    i += 4;
    q += 4;
  }
#endif
  while (q < n && i < size && std::bit_cast<std::uint32_t>(x[i]) == std::bit_cast<std::uint32_t>(twoth[q])) {
    ++i;
    ++q;
  }
  std::memcpy(P + q0, l.value.data() + start, static_cast<std::size_t>(q - q0) * sizeof(float));
  l.hint = i;
  return q;
}

// value_asym_wide at the points twoth[0..n-1] of one reflection: the
// reflection is found once.
__attribute__((target("avx"))) void values_asym_wide(float eta, float gamma, float asym1, float asym2,
                                                     float twoth0, const float* twoth, float* P, int n) {
  const finger_nodes r = stored_reflection(asym1, asym2, twoth0, false);
  if (!r.asym) {
    for (int q = 0; q < n; ++q) P[q] = prof_value_nodes<true>(r, eta, gamma, twoth[q]);
    return;
  }
  finger_store& fs = *the_store;
  const std::uint32_t eta_bits = std::bit_cast<std::uint32_t>(eta), gamma_bits = std::bit_cast<std::uint32_t>(gamma);
  if (grid.x.empty()) {
    for (int q = 0; q < n; ++q) P[q] = value_of_entry(fs, r, eta, gamma, eta_bits, gamma_bits, twoth[q]);
    return;
  }
  // As value_of_entry point after point, the entry's block found once: a
  // lane found, the lanes after it for the points asked for after it while
  // they are those points.
  finger_store::point_block& b = fs.block_of(fs.last);
  const bool listed = values_listed(r);
  for (int q = values_on_grid(fs, b, r, eta, gamma, eta_bits, gamma_bits, twoth, P, n); q < n;) {
    const float t = twoth[q];
    int l = b.eta == eta_bits && b.gamma == gamma_bits ? b.lane_of(t) : -1;
    if (l < 0) {
      if (listed) {
        // The pass's list, or the walk's, for as many of the points as it
        // holds one after the other (the end of the run asks for a window
        // the agreement factors went over).
        fs.after_value = true;
        int got = list_run(fs.pass[fs.last], fs.pass_gen, eta_bits, gamma_bits, twoth + q, P + q, n - q);
        if (got > 0) {
          fs.pass_hits += static_cast<std::uint32_t>(got);
        } else {
          got = list_run(fs.walk[fs.last], fs.pass_gen, eta_bits, gamma_bits, twoth + q, P + q, n - q);
        }
        if (got > 0) {
          q += got;
          continue;
        }
      }
      // The point after the block's last (the window's next run), else found.
      const std::ptrdiff_t after = b.grid_at >= 0 ? b.grid_at + b.count : -1;
      const bool next_run = after >= 0 && after < static_cast<std::ptrdiff_t>(grid.x.size()) &&
                            std::bit_cast<std::uint32_t>(grid.x[static_cast<std::size_t>(after)]) ==
                                std::bit_cast<std::uint32_t>(t);
      const std::ptrdiff_t i = next_run ? after : grid.index_of(t);
      if (i < 0) {
        fs.after_value = true;
        P[q] = prof_value_nodes<true>(r, eta, gamma, t);
        if (listed) fs.keep_walk_value(fs.last, eta_bits, gamma_bits, t, P[q]);
        ++q;
        continue;
      }
      point_sums_8_in<false>(r, eta, gamma, grid.x.data() + i,
                             static_cast<int>(std::min<std::ptrdiff_t>(8, static_cast<std::ptrdiff_t>(grid.x.size()) - i)),
                             b);
      b.grid_at = i;
      if (listed)
        fs.keep_walk_values(fs.last, eta_bits, gamma_bits, b.point, b.v, b.count);
      l = 0;
    }
    fs.after_value = true;
    P[q++] = b.v[l++].P;
    for (; q < n && l < b.count && std::bit_cast<std::uint32_t>(b.point[l]) == std::bit_cast<std::uint32_t>(twoth[q]);
         ++l)
      P[q++] = b.v[l].P;
    b.next = l;
  }
}
#endif
}  // namespace

void prof_val_asym(float eta, float gamma, float asym1, float asym2, float twoth, float twoth0, float& dprdt,
                   float& dprdg, float& dprde, float& dprds, float& dprdd, float& profval) {
#if defined(FINGER_AVX)
  if (wide_sums) {
    const std::uint32_t eta_bits = std::bit_cast<std::uint32_t>(eta), gamma_bits = std::bit_cast<std::uint32_t>(gamma);
    finger_store::point_block* b = stored_block(asym1, asym2, twoth0, eta_bits, gamma_bits);
    const int l = b != nullptr && b->lengths ? b->lane_of(twoth) : -1;
    if (l >= 0) {
      profval = b->v[l].P;
      dprdt = b->v[l].dt;
      dprdg = b->v[l].dg;
      dprde = b->v[l].de;
      dprds = b->v[l].ds;
      dprdd = b->v[l].dd;
      if (b->listed) the_store->keep_pass_value(the_store->last, eta_bits, gamma_bits, twoth, profval);
      return;
    }
    asym_wide(eta, gamma, asym1, asym2, twoth, twoth0, dprdt, dprdg, dprde, dprds, dprdd, profval);
    return;
  }
#endif
  prof_val_narrow(eta, gamma, asym1, asym2, twoth, twoth0, dprdt, dprdg, dprde, dprds, dprdd, profval);
}

int prof_val_asym_run(float eta, float gamma, float asym1, float asym2, float twoth, float twoth0, float* points,
                      float (*values)[6], bool lengths) {
#if defined(FINGER_AVX)
  if (wide_sums && !grid.x.empty())
    return asym_run_wide(eta, gamma, asym1, asym2, twoth, twoth0, points, values, lengths);
#else
  (void)eta, (void)gamma, (void)asym1, (void)asym2, (void)twoth, (void)twoth0, (void)points, (void)values,
      (void)lengths;
#endif
  return 0;
}

float prof_value_asym(float eta, float gamma, float asym1, float asym2, float twoth, float twoth0) {
#if defined(FINGER_AVX)
  if (wide_sums) {
    finger_store::point_block* b =
        stored_block(asym1, asym2, twoth0, std::bit_cast<std::uint32_t>(eta), std::bit_cast<std::uint32_t>(gamma));
    const int l = b != nullptr ? b->lane_of(twoth) : -1;
    if (l >= 0) {
      the_store->after_value = true;
      return b->v[l].P;
    }
    return value_asym_wide(eta, gamma, asym1, asym2, twoth, twoth0);
  }
#endif
  return prof_value_narrow(eta, gamma, asym1, asym2, twoth, twoth0);
}

void prof_values_asym(float eta, float gamma, float asym1, float asym2, float twoth0, const float* twoth, float* P,
                      int n) {
#if defined(FINGER_AVX)
  if (wide_sums) {
    values_asym_wide(eta, gamma, asym1, asym2, twoth0, twoth, P, n);
    return;
  }
#endif
  for (int q = 0; q < n; ++q) P[q] = prof_value_narrow(eta, gamma, asym1, asym2, twoth[q], twoth0);
}

}  // namespace crystlib::prof_finger
