// A set of plain keys (without padding) compared byte for byte: the keys in
// the order put and a table probed in order from a key's hash, whose places
// hold a tag from the hash (0 for none) and the key's number, at most half
// of them used. The monoclinic search looks up every first-level box it
// meets in it (tens of thousands a call, in the main process alone): one
// table and one array of keys, no node per key, in pages that the forks of
// the search's workers leave out (see main_process_allocator).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace indexing::vantrel04 {

// Storage in pages of its own with the given advice for forks (madvise).
template <class T, int Advice>
struct fork_advised_allocator {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = fork_advised_allocator<U, Advice>;
  };
  fork_advised_allocator() = default;
  template <class U>
  fork_advised_allocator(const fork_advised_allocator<U, Advice>&) {}
  static std::size_t bytes_of(std::size_t n) {
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    return (n * sizeof(T) + page - 1) / page * page;
  }
  T* allocate(std::size_t n) {
    const std::size_t bytes = bytes_of(n);
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    madvise(p, bytes, Advice);
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t n) { munmap(p, bytes_of(n)); }
  template <class U>
  bool operator==(const fork_advised_allocator<U, Advice>&) const {
    return true;
  }
};

// Storage that a fork does not copy into the child (MADV_DONTFORK): for
// records of the main process that its worker processes never read. The
// fewer pages the process maps, the less each fork copies of its page
// tables, and the main process's writes after a fork do not fault on pages
// shared with the workers. A child that read them would fault out: a worker
// that ends so leaves its boxes undone, and the search is made in the main
// process.
template <class T>
using main_process_allocator = fork_advised_allocator<T, MADV_DONTFORK>;

// Storage that a child of a fork finds zero (MADV_WIPEONFORK): for caches
// whose entries read zero mean "not made yet", which a worker process fills
// anew for the boxes it searches. Its pages are not the fork's to copy.
// Where the advice is unknown to the system the pages are copied as any.
template <class T>
using worker_fresh_allocator = fork_advised_allocator<T, MADV_WIPEONFORK>;

// Hash: a function object taking a key to a 64-bit hash.
template <class Key, class Hash>
class key_set {
  static_assert(std::is_trivially_copyable_v<Key>);

 public:
  bool contains(const Key& k) const {
    if (keys_.empty()) return false;
    const std::uint64_t h = Hash{}(k);
    const std::uint32_t tag = tag_of(h);
    for (std::size_t i = h & mask(); table_[i].tag != 0; i = (i + 1) & mask())
      if (table_[i].tag == tag && same(keys_[table_[i].at], k)) return true;
    return false;
  }
  // Brings the table's place for k toward the cache: a walk that looks up
  // many keys asks for the places of those it will look up next while it
  // looks up the current one (the table is too large for the cache). A
  // prefetch never faults, whatever the address (that of an empty table
  // means nothing). The address goes through an empty asm statement: the
  // compiler (GCC 12) otherwise drops the hash, and the prefetch with it, as
  // a computation whose result nothing uses.
  void prefetch(const Key& k) const {
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(table_.data());
    const place* at = reinterpret_cast<const place*>(base + (Hash{}(k) & mask()) * sizeof(place));
    asm volatile("" : "+r"(at));
    __builtin_prefetch(at);
  }
  void insert(const Key& k) {
    if (2 * (keys_.size() + 1) > table_.size()) grow();
    const std::uint64_t h = Hash{}(k);
    const std::uint32_t tag = tag_of(h);
    std::size_t i = h & mask();
    for (; table_[i].tag != 0; i = (i + 1) & mask())
      if (table_[i].tag == tag && same(keys_[table_[i].at], k)) return;
    table_[i] = {tag, std::uint32_t(keys_.size())};
    keys_.push_back(k);
  }
  std::size_t size() const { return keys_.size(); }
  void clear() {
    if (!keys_.empty()) std::fill(table_.begin(), table_.end(), place{});
    keys_.clear();
  }
  void swap(key_set& o) noexcept {
    table_.swap(o.table_);
    keys_.swap(o.keys_);
  }

 private:
  struct place {
    std::uint32_t tag = 0, at = 0;
  };
  static bool same(const Key& a, const Key& b) { return std::memcmp(&a, &b, sizeof(Key)) == 0; }
  static std::uint32_t tag_of(std::uint64_t h) { return std::uint32_t(h >> 32) | 1u; }
  std::size_t mask() const { return table_.size() - 1; }
  void grow() {
    table_.assign(std::max<std::size_t>(1024, 2 * table_.size()), place{});
    for (std::size_t n = 0; n < keys_.size(); ++n) {
      const std::uint64_t h = Hash{}(keys_[n]);
      std::size_t i = h & mask();
      while (table_[i].tag != 0) i = (i + 1) & mask();
      table_[i] = {tag_of(h), std::uint32_t(n)};
    }
  }
  std::vector<place, main_process_allocator<place>> table_;
  std::vector<Key, main_process_allocator<Key>> keys_;
};

}  // namespace indexing::vantrel04
