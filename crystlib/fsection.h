// Array sections: a non-owning view of an farray (or of any storage) with its
// own extents and a stride per dimension, numbered from 1 in every dimension
// as a Fortran section a(lo:hi:step, ...) is. Writes through the view reach
// the array it was taken from; elements between the strides are not touched.
//
//   farray<cplx, 1> v(64);
//   auto s = section(v, fsl{2, 64, 2});   // v(2:64:2): s(1) is v(2), s.size(1) == 32
#pragma once

#include <array>
#include <cstddef>

#include "crystlib/farray.h"

namespace crystlib {

// One subscript triplet lo:hi:step (step > 0), in the array's own numbering.
struct fsl {
  int lo = 1;
  int hi = 0;
  int step = 1;
  constexpr int extent() const { return hi >= lo ? (hi - lo) / step + 1 : 0; }
};

template <class T, int N>
class fsection {
 public:
  fsection() { ext_.fill(0); stride_.fill(0); }
  fsection(T* base, const std::array<int, N>& ext, const std::array<std::ptrdiff_t, N>& stride)
      : base_(base), ext_(ext), stride_(stride) {}
  // The whole array (a const array gives only a view of const elements).
  template <class U>
  fsection(farray<U, N>& a) : base_(a.data()) {  // NOLINT: implicit, a whole array is a section
    whole(a);
  }
  template <class U>
  fsection(const farray<U, N>& a) : base_(a.data()) {  // NOLINT: implicit, a whole array is a section
    whole(a);
  }
  // A view of const elements from one of mutable elements.
  template <class U>
  fsection(const fsection<U, N>& o) : base_(o.base()) {  // NOLINT: implicit
    for (int d = 0; d < N; ++d) {
      ext_[d] = o.size(d + 1);
      stride_[d] = o.stride(d + 1);
    }
  }

  template <class... I>
  T& operator()(I... i) const {
    static_assert(sizeof...(I) == N, "wrong number of indices");
    const int idx[N] = {static_cast<int>(i)...};
    std::ptrdiff_t off = 0;
    for (int d = 0; d < N; ++d) {
#ifdef FARRAY_BOUNDS_CHECK
      if (idx[d] < 1 || idx[d] > ext_[d]) throw std::out_of_range("section index outside its extent");
#endif
      off += static_cast<std::ptrdiff_t>(idx[d] - 1) * stride_[d];
    }
    return base_[off];
  }
  // Dimension d is 1-based.
  int size(int d) const { return ext_[d - 1]; }
  std::ptrdiff_t size() const {
    std::ptrdiff_t n = 1;
    for (int e : ext_) n *= e;
    return n;
  }
  std::ptrdiff_t stride(int d) const { return stride_[d - 1]; }
  T* base() const { return base_; }

 private:
  template <class A>
  void whole(const A& a) {
    std::ptrdiff_t s = 1;
    for (int d = 0; d < N; ++d) {
      ext_[d] = a.size(d + 1);
      stride_[d] = s;
      s *= ext_[d];
    }
  }

  T* base_ = nullptr;
  std::array<int, N> ext_{};
  std::array<std::ptrdiff_t, N> stride_{};
};

// The section a(t1, t2, ...) of an array, one triplet per dimension.
template <class T, int N, class... S>
fsection<T, N> section(farray<T, N>& a, S... t) {
  static_assert(sizeof...(S) == N, "one triplet per dimension");
  const std::array<fsl, N> sl{t...};
  std::array<int, N> ext{};
  std::array<std::ptrdiff_t, N> stride{};
  std::ptrdiff_t off = 0;
  std::ptrdiff_t s = 1;
  for (int d = 0; d < N; ++d) {
    ext[d] = sl[d].extent();
    stride[d] = s * sl[d].step;
    off += static_cast<std::ptrdiff_t>(sl[d].lo - a.lbound(d + 1)) * s;
    s *= a.size(d + 1);
  }
  return fsection<T, N>(a.data() + off, ext, stride);
}

}  // namespace crystlib
