// Module geom_calculations, internal: the one neighbour search behind the
// distance analyses. Around a central position it visits the images of an
// atom under a range of operators, the centring vectors and the lattice
// translations, in the order operator, t1, t2, t3, centring vector, and
// hands every image within the sphere that is not a repeat to the caller.
//
// The translations tried on each axis are those whose image can pass the
// plane-spacing test |d(a)| / a* <= dmax: the whole sphere is covered whatever
// cell the coordinates lie in, and nothing outside the slab is visited. The
// tests use the exact 32-bit arithmetic of the listings, so the images found
// and their order do not depend on that pruning.
#pragma once

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>
#include <vector>

#include "crystlib/fsmall.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_symmetry.h"

namespace crystlib::geom_calculations::detail {

using crystallographic_symmetry::seitz_op_type;

// Two positions closer than this (sum of the absolute fractional differences)
// are one image; distances below dist_min are the central atom itself.
inline constexpr float same_image = 0.001f;
inline constexpr float dist_min = 0.001f;

// One image handed to the caller.
struct image {
  int op = 0;     // operator number, 1-based in the operator range
  vec3i t{};      // integer lattice translation
  int lat = 0;    // centring vector number, 1-based
  vec3f tn{};     // translation added to the operator's image: t + centring vector
  vec3f x1{};     // fractional position of the image
  float dist = 0.0f;
};

// Why a search ended early.
enum class stop { none, caller, pair_capacity };

class neighbour_search {
 public:
  // dmax: the sphere; ops: the operators applied; lat: the centring vectors
  // (the null vector first); divide: the plane test as |d| / a* rather than
  // |d| * (1 / a*) (both are used by the analyses, and they may differ in the
  // last bit). pair_cap: most entries of the list of accepted positions of one
  // pair, the central position included (0 for no limit).
  neighbour_search(float dmax, const crystal_types::Cell_Type& cell, std::span<const seitz_op_type> ops,
                   std::span<const vec3f> lat, bool divide = false, int pair_cap = 0)
      : dmax_(dmax), ops_(ops), lat_(lat), divide_(divide), pair_cap_(pair_cap) {
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) m_[i - 1][j - 1] = cell.Cr_Orth_cel(i, j);
    for (int a = 0; a < 3; ++a) {
      rc_[a] = cell.rcell(a + 1);
      q_[a] = 1.0f / rc_[a];
    }
    int nl = static_cast<int>(lat_.size());
    lo_.resize(static_cast<std::size_t>(3 * nl));
    hi_.resize(static_cast<std::size_t>(3 * nl));
    uu_.reserve(64);
  }

  // Images of the position xk around xo. accept(const image&) returns false to
  // end the search. The list of accepted positions starts with xo and gains
  // every image handed over.
  template <class Accept>
  stop run(const vec3f& xo, const vec3f& xk, Accept&& accept) {
    uu_.clear();
    uu_.push_back(xo);
    if (!finite(xo) || !finite(xk) || !(dmax_ >= 0.0f)) return stop::none;
    const int nl = static_cast<int>(lat_.size());
    image im;
    for (int j = 1; j <= static_cast<int>(ops_.size()); ++j) {
      const vec3f xs = crystallographic_symmetry::applyso(ops_[static_cast<std::size_t>(j - 1)], xk);
      if (!finite(xs)) continue;
      int tlo[3] = {1, 1, 1}, thi[3] = {0, 0, 0};
      bool empty = false;
      for (int a = 0; a < 3 && !empty; ++a) {
        for (int l = 0; l < nl; ++l) {
          int& lo = lo_[static_cast<std::size_t>(3 * l + a)];
          int& hi = hi_[static_cast<std::size_t>(3 * l + a)];
          slab(a, xs(a + 1), lat_[static_cast<std::size_t>(l)](a + 1), xo(a + 1), lo, hi);
          if (lo > hi) continue;
          if (tlo[a] > thi[a]) {
            tlo[a] = lo;
            thi[a] = hi;
          } else {
            tlo[a] = std::min(tlo[a], lo);
            thi[a] = std::max(thi[a], hi);
          }
        }
        empty = tlo[a] > thi[a];
      }
      if (empty) continue;
      im.op = j;
      for (int t1 = tlo[0]; t1 <= thi[0]; ++t1)
        for (int t2 = tlo[1]; t2 <= thi[1]; ++t2)
          for (int t3 = tlo[2]; t3 <= thi[2]; ++t3)
            for (int l = 0; l < nl; ++l) {
              const std::size_t b = static_cast<std::size_t>(3 * l);
              if (t1 < lo_[b] || t1 > hi_[b] || t2 < lo_[b + 1] || t2 > hi_[b + 1] || t3 < lo_[b + 2] ||
                  t3 > hi_[b + 2])
                continue;
              const vec3f& L = lat_[static_cast<std::size_t>(l)];
              const vec3f tn{static_cast<float>(t1) + L(1), static_cast<float>(t2) + L(2),
                             static_cast<float>(t3) + L(3)};
              const vec3f x1 = xs + tn;
              const float d1 = x1(1) - xo(1), d2 = x1(2) - xo(2), d3 = x1(3) - xo(3);
              const float dist = length(d1, d2, d3);
              if (dist > dmax_ || dist < dist_min) continue;
              if (repeated(x1)) continue;
              if (pair_cap_ > 0 && static_cast<int>(uu_.size()) >= pair_cap_) return stop::pair_capacity;
              uu_.push_back(x1);
              im.t = vec3i{t1, t2, t3};
              im.lat = l + 1;
              im.tn = tn;
              im.x1 = x1;
              im.dist = dist;
              if (!accept(im)) return stop::caller;
            }
    }
    return stop::none;
  }

 private:
  static bool finite(const vec3f& v) {
    return std::isfinite(v(1)) && std::isfinite(v(2)) && std::isfinite(v(3));
  }

  bool passes(int a, float d) const {
    const float s = divide_ ? std::fabs(d) / rc_[a] : std::fabs(d) * q_[a];
    return !(s > dmax_);
  }

  // The translations t on axis a whose image xs + (t + c) passes the plane
  // test around xo: an interval, since the difference grows with t. A
  // double-precision estimate widened by one is narrowed by the exact test.
  void slab(int a, float xs, float c, float xo, int& lo, int& hi) const {
    const double r = static_cast<double>(dmax_) * static_cast<double>(rc_[a]);
    const double mid = static_cast<double>(xo) - static_cast<double>(xs) - static_cast<double>(c);
    if (!std::isfinite(r) || !std::isfinite(mid) || std::fabs(mid) + r > 1.0e7) {
      lo = 1;
      hi = 0;
      return;
    }
    lo = static_cast<int>(std::floor(mid - r)) - 1;
    hi = static_cast<int>(std::ceil(mid + r)) + 1;
    auto diff = [&](int t) { return (xs + (static_cast<float>(t) + c)) - xo; };
    while (lo <= hi && !passes(a, diff(lo))) ++lo;
    while (hi >= lo && !passes(a, diff(hi))) --hi;
  }

  // Length of Cr_Orth_cel times d, summed in the order of the matrix product.
  float length(float d1, float d2, float d3) const {
    float v[3];
    for (int i = 0; i < 3; ++i) v[i] = m_[i][0] * d1 + m_[i][1] * d2 + m_[i][2] * d3;
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  }

  bool repeated(const vec3f& x1) const {
    for (const vec3f& u : uu_)
      if (std::fabs(u(1) - x1(1)) + std::fabs(u(2) - x1(2)) + std::fabs(u(3) - x1(3)) <= same_image) return true;
    return false;
  }

  float dmax_;
  std::span<const seitz_op_type> ops_;
  std::span<const vec3f> lat_;
  bool divide_;
  int pair_cap_;
  float m_[3][3]{};
  float rc_[3]{}, q_[3]{};
  std::vector<int> lo_, hi_;  // per centring vector and axis: the translations that pass
  std::vector<vec3f> uu_;     // accepted positions of the current pair, the central one first
};

// ---------------------------------------------------------------- listing pieces

inline constexpr const char* Dash_Long = "    -------------------------------------------------------------------";
inline constexpr const char* Dash_Short = "   -------------------------------------------------------";

// The centring vectors of the group, the null vector first (one at least).
std::vector<vec3f> centring_vectors(const crystallographic_symmetry::group_symmetry_type& spg);
// The header of the distances around one atom: its label in width columns.
void write_distance_header(int lun, float dmax, std::string_view label, int width, const vec3f& xo,
                           std::string_view columns);

}  // namespace crystlib::geom_calculations::detail
