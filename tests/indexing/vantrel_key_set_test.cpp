// The set of first-level boxes that failed: every key put is found, through
// the growths of its table, and no other, however close; emptied, it holds
// none; swapped, each holds the other's; asked for ahead, it is unchanged.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "indexing/vantrel/vantrel_key_set.h"

namespace {

struct box_key {
  float v[8];
  int limits[6];
};

// A weak hash (the first value only) to make long runs of collisions, and
// one that spreads.
struct first_value_hash {
  std::uint64_t operator()(const box_key& k) const { return std::uint64_t(k.v[0] * 10.0f); }
};
struct spread_hash {
  std::uint64_t operator()(const box_key& k) const {
    std::uint64_t h = 0;
    for (const float f : k.v) h = (h ^ std::uint64_t(f * 1000.0f)) * 0x9e3779b97f4a7c15ull;
    for (const int i : k.limits) h = (h ^ std::uint64_t(i)) * 0x9e3779b97f4a7c15ull;
    return h ^ h >> 29;
  }
};

box_key key_number(int n) {
  box_key k{};
  for (int i = 0; i < 8; ++i) k.v[i] = 0.4f * float((n >> (2 * i)) & 3) + float(i);
  for (int i = 0; i < 6; ++i) k.limits[i] = (n >> (16 + i)) & 1;
  return k;
}

// Every key differing from k in one field only.
std::vector<box_key> neighbours(const box_key& k) {
  std::vector<box_key> out;
  for (int i = 0; i < 8; ++i) {
    box_key o = k;
    o.v[i] += 0.1f;
    out.push_back(o);
  }
  for (int i = 0; i < 6; ++i) {
    box_key o = k;
    o.limits[i] += 7;
    out.push_back(o);
  }
  return out;
}

template <class Hash>
void check_set(int n_keys) {
  indexing::vantrel04::key_set<box_key, Hash> set;
  // Asking ahead for a key's place, in an empty table or a full one, reads
  // and changes nothing.
  set.prefetch(key_number(0));
  EXPECT_FALSE(set.contains(key_number(0)));
  for (int n = 0; n < n_keys; ++n) {
    set.prefetch(key_number(n));
    set.insert(key_number(n));
    set.insert(key_number(n / 2));  // put again: no second copy
  }
  EXPECT_EQ(set.size(), std::size_t(n_keys));
  for (int n = 0; n < n_keys; ++n) {
    const box_key k = key_number(n);
    ASSERT_TRUE(set.contains(k)) << n;
    for (const box_key& o : neighbours(k)) ASSERT_FALSE(set.contains(o)) << n;
  }
  indexing::vantrel04::key_set<box_key, Hash> other;
  other.insert(key_number(n_keys + 5));
  set.swap(other);
  EXPECT_TRUE(set.contains(key_number(n_keys + 5)));
  EXPECT_FALSE(set.contains(key_number(0)));
  EXPECT_TRUE(other.contains(key_number(n_keys - 1)));
  other.clear();
  EXPECT_EQ(other.size(), 0u);
  for (int n = 0; n < n_keys; ++n) ASSERT_FALSE(other.contains(key_number(n))) << n;
  // Filled again after emptying.
  other.insert(key_number(3));
  EXPECT_TRUE(other.contains(key_number(3)));
  EXPECT_FALSE(other.contains(key_number(4)));
}

TEST(VantrelKeySet, HoldsTheKeysPutAndNoOther) {
  // Past several growths of the table (1024 places first), and with runs
  // of equal hashes that differ in any field.
  check_set<spread_hash>(5000);
  check_set<first_value_hash>(3000);
  check_set<spread_hash>(1);
}

}  // namespace
