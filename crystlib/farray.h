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
#include <bit>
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

// The element access of the arrays is always inlined, its loop over the
// dimensions unrolled: the index arithmetic is a few instructions, and the
// compiler left it a call and a loop in the loops over points and
// reflections, which cost more than the arithmetic. With the bounds checks
// (debug and sanitizer builds) the inlining is left to the compiler.
#ifdef FARRAY_BOUNDS_CHECK
#define FARRAY_INLINE inline
#else
#define FARRAY_INLINE [[gnu::always_inline]] inline
#endif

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
// n bytes of zeros, null when there is no memory. A block of at least
// mapped_block_min bytes is mapped on its own (mapped is set): its pages are
// the system's zero pages until written, so that an array sized to the run's
// maxima takes memory only where a job writes it (calloc would write all of a
// block it takes from the heap, and the engine makes some hundreds of arrays
// of one to four pages at its start). A smaller block comes from calloc. A
// block is given back with free_block with the same n and mapped.
inline constexpr std::size_t mapped_block_min = 4096;
void* zeroed_block(std::size_t n, bool& mapped);
void free_block(void* p, std::size_t n, bool mapped) noexcept;
// Sets the n bytes of a block from zeroed_block to zero as zero_bytes does; of
// a mapped block no page is written that is not in memory already.
void zero_block(void* p, std::size_t n, bool mapped);

// Owning contiguous buffer; unlike std::vector it has real element storage for
// bool too, so farray<bool, N> hands out bool& and a data() pointer.
//
// Plain elements come from malloc/calloc (a zero-filled buffer takes memory
// only where it is written). Class elements (texts, records) are constructed
// when first reached: an element is T{} until then, so that a large array of
// texts sized to the run's maxima costs neither the construction of elements
// a job never uses nor the memory they would take. An element reached through
// an index is built alone; data(), begin() and end() build the rest first, so
// that a pointer walk always finds built elements.
template <class T>
class fbuffer {
  static constexpr bool plain = plain_storage<T>;

 public:
  fbuffer() = default;
  fbuffer(const fbuffer& o) {
    try {
      copy_from(o);
    } catch (...) {
      release();
      throw;
    }
  }
  fbuffer(fbuffer&& o) noexcept { take(o); }
  fbuffer& operator=(const fbuffer& o) {
    if (this != &o) {
      fbuffer t(o);
      *this = std::move(t);
    }
    return *this;
  }
  fbuffer& operator=(fbuffer&& o) noexcept {
    if (this != &o) {
      release();
      take(o);
    }
    return *this;
  }
  ~fbuffer() { release(); }

  // n elements, each v.
  void assign(std::size_t n, const T& v) {
    fbuffer t;
    t.make(n, &v);
    *this = std::move(t);
  }
  // n elements, each T{}.
  void assign_default(std::size_t n) {
    if constexpr (plain) {
      assign(n, T{});
    } else {
      fbuffer t;
      t.make(n, nullptr);
      *this = std::move(t);
    }
  }
  void clear() { release(); }
  void shrink_to_fit() {}
  // Every element zero (T{}), without writing the whole pages of plain
  // storage; class elements are dropped and are T{} again when reached.
  void zero() {
    if constexpr (plain) {
      zero_block(p_, n_ * sizeof(T), mapped_);
    } else {
      destroy_built();
      if (n_) std::memset(built_.get(), 0, words(n_) * sizeof(std::uint64_t));
      all_built_ = n_ == 0;
    }
  }
  std::size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  T* data() {
    build_all();
    return p_;
  }
  const T* data() const {
    build_all();
    return p_;
  }
  T* begin() { return data(); }
  T* end() { return data() + n_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + n_; }
  T& operator[](std::size_t i) {
    reach(i);
    return p_[i];
  }
  const T& operator[](std::size_t i) const {
    reach(i);
    return p_[i];
  }
  bool operator==(const fbuffer& o) const { return n_ == o.n_ && std::equal(begin(), end(), o.begin()); }

 private:
  static std::size_t words(std::size_t n) { return (n + 63) / 64; }

  // Builds element i of a class-element buffer if it is not built yet.
  void reach(std::size_t i) const {
    if constexpr (!plain) {
      if (!all_built_ && !(built_[i / 64] >> (i % 64) & 1u)) {
        ::new (static_cast<void*>(p_ + i)) T();
        built_[i / 64] |= std::uint64_t{1} << (i % 64);
      }
    }
  }
  void build_all() const {
    if constexpr (!plain) {
      if (all_built_) return;
      for (std::size_t i = 0; i < n_; ++i) reach(i);
      all_built_ = true;
    }
  }
  template <class F>
  void for_each_built(F f) const {
    if (all_built_) {
      for (std::size_t i = 0; i < n_; ++i) f(i);
      return;
    }
    for (std::size_t w = 0, nw = words(n_); w < nw; ++w)
      for (std::uint64_t bits = built_[w]; bits != 0; bits &= bits - 1)
        f(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
  }
  void destroy_built() {
    if constexpr (!plain) {
      if constexpr (!std::is_trivially_destructible_v<T>)
        if (p_) for_each_built([this](std::size_t i) { p_[i].~T(); });
    }
  }

  // n elements, each *v; for class elements with v null, none built yet.
  void make(std::size_t n, const T* v) {
    if (n == 0) return;
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    if constexpr (plain) {
      const bool zero = zero_bits(*v);
      void* m = zero ? zeroed_block(n * sizeof(T), mapped_) : std::malloc(n * sizeof(T));
      if (!m) throw std::bad_alloc();
      T* p = static_cast<T*>(m);
      if (!zero) std::fill(p, p + n, *v);
      p_ = p;
      n_ = n;
    } else {
      // The bits first: should either allocation fail, nothing is held that
      // release() would take for built elements.
      std::unique_ptr<std::uint64_t[]> bits(new std::uint64_t[words(n)]());
      p_ = static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t{alignof(T)}));
      n_ = n;
      built_ = std::move(bits);
      all_built_ = false;
      if (v) {
        for (std::size_t i = 0; i < n; ++i) {
          ::new (static_cast<void*>(p_ + i)) T(*v);
          built_[i / 64] |= std::uint64_t{1} << (i % 64);
        }
        all_built_ = true;
      }
    }
  }
  void copy_from(const fbuffer& o) {
    if (o.n_ == 0) return;
    if constexpr (plain) {
      void* m = std::malloc(o.n_ * sizeof(T));
      if (!m) throw std::bad_alloc();
      p_ = static_cast<T*>(m);
      n_ = o.n_;
      std::copy(o.p_, o.p_ + n_, p_);
    } else {
      std::unique_ptr<std::uint64_t[]> bits(new std::uint64_t[words(o.n_)]());
      p_ = static_cast<T*>(::operator new(o.n_ * sizeof(T), std::align_val_t{alignof(T)}));
      n_ = o.n_;
      built_ = std::move(bits);
      all_built_ = false;
      o.for_each_built([&](std::size_t i) {
        ::new (static_cast<void*>(p_ + i)) T(o.p_[i]);
        built_[i / 64] |= std::uint64_t{1} << (i % 64);
      });
      all_built_ = o.all_built_;
    }
  }
  void take(fbuffer& o) noexcept {
    p_ = std::exchange(o.p_, nullptr);
    n_ = std::exchange(o.n_, 0);
    built_ = std::move(o.built_);
    all_built_ = std::exchange(o.all_built_, true);
    mapped_ = std::exchange(o.mapped_, false);
  }
  void release() noexcept {
    if (p_) {
      if constexpr (plain) {
        free_block(p_, n_ * sizeof(T), mapped_);
      } else {
        destroy_built();
        ::operator delete(p_, std::align_val_t{alignof(T)});
      }
    }
    p_ = nullptr;
    n_ = 0;
    mapped_ = false;
    built_.reset();
    all_built_ = true;
  }

  T* p_ = nullptr;
  std::size_t n_ = 0;
  // Class elements: which are built (bit i of word i / 64), unless all are.
  mutable std::unique_ptr<std::uint64_t[]> built_;
  mutable bool all_built_ = true;
  // Plain elements: the block is mapped on its own (detail::zeroed_block).
  bool mapped_ = false;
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

  // Where the memory cannot be had (bad_alloc), the array stays as it was,
  // its bounds with it.
  void allocate(const std::array<fb, N>& b) {
    std::array<int, N> lo, ext;
    std::array<std::size_t, N> stride;
    std::size_t total = 1;
    for (int d = 0; d < N; ++d) {
      lo[d] = b[d].lo;
      ext[d] = b[d].extent();
      total *= static_cast<std::size_t>(ext[d]);
    }
    stride[0] = 1;
    for (int d = 1; d < N; ++d) stride[d] = stride[d - 1] * static_cast<std::size_t>(ext[d - 1]);
    data_.assign_default(total);
    lo_ = lo;
    ext_ = ext;
    stride_ = stride;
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
  FARRAY_INLINE T& operator()(I... i) {
    static_assert(sizeof...(I) == N, "wrong number of indices");
    return data_[offset(static_cast<int>(i)...)];
  }
  template <class... I>
  FARRAY_INLINE const T& operator()(I... i) const {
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
  FARRAY_INLINE std::size_t offset(I... i) const {
    const int idx[N] = {i...};
    std::size_t off = 0;
#pragma GCC unroll 8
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
