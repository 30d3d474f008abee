// Arrays numbered as the quantities they hold: any lower bound (1 by default),
// column-major storage (the first index runs fastest), bounds checked when
// FARRAY_BOUNDS_CHECK is defined (debug and sanitizer builds).
//
//   farray<double, 2> a(3, 4);              // a(1..3, 1..4)
//   farray<int, 1>    h(fb{-10, 10});       // h(-10..10)
//   a(2, 3) = 1.0;   a.size(1) == 3;   a.lbound(2) == 1;
//
// Element order in data() is Fortran's array-element order, so a whole array
// can be written or read through the formatted-I/O items as one span.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <memory>
#include <utility>

namespace crystlib {

namespace detail {
// Elements kept in plain memory (malloc/calloc) rather than constructed with
// new[]: a zero-filled buffer then takes memory only where it is written.
template <class T>
inline constexpr bool plain_storage = std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T> &&
                                      alignof(T) <= alignof(std::max_align_t);

// Whether a plain value is all zero bits (0, 0.0 but not -0.0, false).
template <class T>
bool zero_bits(const T& v) {
  static_assert(plain_storage<T>);
  static const T zero{};
  return std::memcmp(&v, &zero, sizeof(T)) == 0;
}

// Sets n bytes at p (private memory of this process) to zero. Of a range of
// at least zero_bytes_min_pages whole pages, the pages in memory are written
// and the others are dropped (madvise), so that they read as zero and take
// memory only once written: zeroing a large array of which a job uses little
// does not bring all of it into memory.
inline constexpr std::size_t zero_bytes_min_pages = 8;
void zero_bytes(void* p, std::size_t n);

template <class T>
struct buffer_delete {
  void operator()(T* p) const {
    if constexpr (plain_storage<T>)
      std::free(p);
    else
      delete[] p;
  }
};

// Owning contiguous buffer; unlike std::vector it has real element storage for
// bool too, so farray<bool, N> hands out bool& and a data() pointer.
template <class T>
class fbuffer {
 public:
  fbuffer() = default;
  fbuffer(const fbuffer& o) : n_(o.n_), p_(make(o.n_, nullptr)) { std::copy(o.p_.get(), o.p_.get() + n_, p_.get()); }
  fbuffer(fbuffer&&) noexcept = default;
  fbuffer& operator=(const fbuffer& o) {
    if (this != &o) {
      fbuffer t(o);
      *this = std::move(t);
    }
    return *this;
  }
  fbuffer& operator=(fbuffer&&) noexcept = default;
  void assign(std::size_t n, const T& v) {
    p_.reset(make(n, &v));
    n_ = n;
  }
  // n elements, each T{}.
  void assign_default(std::size_t n) {
    if constexpr (plain_storage<T>) {
      assign(n, T{});
    } else {
      p_.reset(n ? new T[n]() : nullptr);
      n_ = n;
    }
  }
  void clear() {
    p_.reset();
    n_ = 0;
  }
  void shrink_to_fit() {}
  // Every element zero, without writing the whole pages of plain storage.
  void zero() {
    if constexpr (plain_storage<T>)
      zero_bytes(p_.get(), n_ * sizeof(T));
    else
      std::fill(begin(), end(), T{});
  }
  std::size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  T* data() { return p_.get(); }
  const T* data() const { return p_.get(); }
  T* begin() { return p_.get(); }
  T* end() { return p_.get() + n_; }
  const T* begin() const { return p_.get(); }
  const T* end() const { return p_.get() + n_; }
  T& operator[](std::size_t i) { return p_[i]; }
  const T& operator[](std::size_t i) const { return p_[i]; }
  bool operator==(const fbuffer& o) const { return n_ == o.n_ && std::equal(begin(), end(), o.begin()); }

 private:
  // n elements, each v (left for the caller to set when v is null).
  static T* make(std::size_t n, const T* v) {
    if (n == 0) return nullptr;
    if constexpr (plain_storage<T>) {
      if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
      const bool zero = v && zero_bits(*v);
      // A large zeroed buffer: calloc would write memory it takes from the
      // heap even where that memory was never used.
      const bool large = n * sizeof(T) >= (zero_bytes_min_pages + 2) * 4096;
      void* m = zero && !large ? std::calloc(n, sizeof(T)) : std::malloc(n * sizeof(T));
      if (!m) throw std::bad_alloc();
      T* p = static_cast<T*>(m);
      if (zero && large)
        zero_bytes(p, n * sizeof(T));
      else if (v && !zero)
        std::fill(p, p + n, *v);
      return p;
    } else {
      // Value-initialised elements: T{} each, so a fill with T{} is not needed.
      T* p = new T[n]();
      if (v) std::fill(p, p + n, *v);
      return p;
    }
  }

  std::size_t n_ = 0;
  std::unique_ptr<T[], buffer_delete<T>> p_;
};
}  // namespace detail

// Bounds of one dimension, inclusive.
struct fb {
  int lo = 1;
  int hi = 0;
  constexpr int extent() const { return hi >= lo ? hi - lo + 1 : 0; }
};

template <class T, int N>
class farray {
  static_assert(N >= 1 && N <= 7, "farray rank must be 1..7");

 public:
  using value_type = T;

  farray() { lo_.fill(1); ext_.fill(0); }

  // Extents with lower bound 1: farray<T,2> a(n, m)
  template <class... I, class = std::enable_if_t<sizeof...(I) == N && (std::is_integral_v<I> && ...)>>
  explicit farray(I... n) {
    std::array<int, N> e{static_cast<int>(n)...};
    std::array<fb, N> b;
    for (int d = 0; d < N; ++d) b[d] = fb{1, e[d]};
    allocate(b);
  }

  // Explicit bounds: farray<T,2> a(fb{0,3}, fb{1,5})
  template <class... B, class = std::enable_if_t<sizeof...(B) == N && (std::is_same_v<B, fb> && ...)>, class = void>
  explicit farray(B... b) {
    allocate(std::array<fb, N>{b...});
  }

  void allocate(const std::array<fb, N>& b) {
    std::size_t total = 1;
    for (int d = 0; d < N; ++d) {
      lo_[d] = b[d].lo;
      ext_[d] = b[d].extent();
      total *= static_cast<std::size_t>(ext_[d]);
    }
    stride_[0] = 1;
    for (int d = 1; d < N; ++d) stride_[d] = stride_[d - 1] * static_cast<std::size_t>(ext_[d - 1]);
    data_.assign_default(total);
    allocated_ = true;
  }
  template <class... I, class = std::enable_if_t<sizeof...(I) == N && (std::is_integral_v<I> && ...)>>
  void allocate(I... n) {
    std::array<int, N> e{static_cast<int>(n)...};
    std::array<fb, N> b;
    for (int d = 0; d < N; ++d) b[d] = fb{1, e[d]};
    allocate(b);
  }
  void deallocate() {
    data_.clear();
    data_.shrink_to_fit();
    lo_.fill(1);
    ext_.fill(0);
    allocated_ = false;
  }
  bool allocated() const { return allocated_; }

  template <class... I>
  T& operator()(I... i) {
    static_assert(sizeof...(I) == N, "wrong number of indices");
    return data_[offset(static_cast<int>(i)...)];
  }
  template <class... I>
  const T& operator()(I... i) const {
    static_assert(sizeof...(I) == N, "wrong number of indices");
    return data_[offset(static_cast<int>(i)...)];
  }

  // Dimension d is 1-based, as in Fortran's size(a, d).
  int lbound(int d = 1) const { return lo_[d - 1]; }
  int ubound(int d = 1) const { return lo_[d - 1] + ext_[d - 1] - 1; }
  int size(int d) const { return ext_[d - 1]; }
  int size() const { return static_cast<int>(data_.size()); }
  bool empty() const { return data_.empty(); }

  T* data() { return data_.data(); }
  const T* data() const { return data_.data(); }
  std::span<T> span() { return {data_.data(), data_.size()}; }
  std::span<const T> span() const { return {data_.data(), data_.size()}; }
  auto begin() { return data_.begin(); }
  auto end() { return data_.end(); }
  auto begin() const { return data_.begin(); }
  auto end() const { return data_.end(); }

  void fill(const T& v) { std::fill(data_.begin(), data_.end(), v); }
  // Every element zero, as fill(T{}) makes it; of an array of plain elements
  // the whole memory pages not yet in memory are dropped rather than written
  // (detail::zero_bytes), so that clearing a large array of which a job uses
  // little does not bring all of it into memory.
  void zero_fill() { data_.zero(); }
  farray& operator=(const T& v) {
    fill(v);
    return *this;
  }

  // Column j of a rank-2 array as a contiguous span (column-major storage).
  std::span<T> column(int j) {
    static_assert(N == 2, "column() needs a rank-2 array");
    return {data_.data() + offset(lo_[0], j), static_cast<std::size_t>(ext_[0])};
  }
  std::span<const T> column(int j) const {
    static_assert(N == 2, "column() needs a rank-2 array");
    return {data_.data() + offset(lo_[0], j), static_cast<std::size_t>(ext_[0])};
  }

  bool operator==(const farray& o) const {
    return lo_ == o.lo_ && ext_ == o.ext_ && data_ == o.data_;
  }

 private:
  template <class... I>
  std::size_t offset(I... i) const {
    const int idx[N] = {i...};
    std::size_t off = 0;
    for (int d = 0; d < N; ++d) {
      const int k = idx[d] - lo_[d];
#ifdef FARRAY_BOUNDS_CHECK
      if (k < 0 || k >= ext_[d])
        throw std::out_of_range("farray index " + std::to_string(idx[d]) + " outside " +
                                std::to_string(lo_[d]) + ".." + std::to_string(lo_[d] + ext_[d] - 1) +
                                " in dimension " + std::to_string(d + 1));
#endif
      off += static_cast<std::size_t>(k) * stride_[d];
    }
    return off;
  }

  detail::fbuffer<T> data_;
  std::array<int, N> lo_{};
  std::array<int, N> ext_{};
  std::array<std::size_t, N> stride_{};
  bool allocated_ = false;
};

template <class T>
using farray1 = farray<T, 1>;
template <class T>
using farray2 = farray<T, 2>;
template <class T>
using farray3 = farray<T, 3>;

}  // namespace crystlib
