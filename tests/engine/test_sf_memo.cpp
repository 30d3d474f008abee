// The structure factors kept within a pattern session: a row of a key kept
// earlier takes back its f2, derivatives and stored parts to the bit, across
// the growth of the key table and of the derivative pool; another s2, another
// session or a derivative vector not cleared answers nothing.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "engine/afpd_par.h"
#include "engine/fcal1_internal.h"
#include "test_strfac_support.h"

namespace tp = engine::tessival_params;
namespace d = engine::fcal1::detail;

namespace {

constexpr int nref = 7;

// The session state the memo reads, set for pattern 1 and put back after.
class session_guard {
 public:
  explicit session_guard(unsigned id)
      : session_(d::store.session), pattern_(d::store.pattern), id_(d::store.session_id), maxs_(tp::MAXS),
        irf_(tp::IRF(1, 1)) {
    d::sf_memo_forget();
    d::store.session = true;
    d::store.pattern = 1;
    d::store.session_id = id;
    tp::MAXS = nref;
    tp::IRF(1, 1) = 0;
  }
  ~session_guard() {
    d::sf_memo_forget();
    d::store.session = session_;
    d::store.pattern = pattern_;
    d::store.session_id = id_;
    tp::MAXS = maxs_;
    tp::IRF(1, 1) = irf_;
    for (int j = 1; j <= nref; ++j) tp::DERIV(j) = 0.0f;
  }
  session_guard(const session_guard&) = delete;
  session_guard& operator=(const session_guard&) = delete;

 private:
  bool session_;
  int pattern_;
  unsigned id_;
  int maxs_, irf_;
};

struct row {
  int k, h, kk, l;
  float s2;
};

// Distinct indices, negative ones among them, for rows 1..n.
std::vector<row> rows(int n) {
  std::vector<row> out;
  for (int k = 1; k <= n; ++k) out.push_back({k, k % 13 - 6, (k / 13) % 11 - 5, k / 143 - 2, 0.001f * float(k)});
  return out;
}

float value(int k, int j) { return 0.25f * float(k) + 0.001f * float(j) + (j % 2 ? -3.0f : 5.0f); }

void clear_deriv() {
  for (int j = 1; j <= nref; ++j) tp::DERIV(j) = 0.0f;
}

bool take(const row& r, float& f2, d::sf_memo_ticket& t) {
  clear_deriv();
  return d::sf_memo_take(r.k, 1, 1, 0, 0, r.h, r.kk, r.l, r.s2, true, f2, t);
}

// Stores row r's computation (as the cycle would have made it) under ticket t.
void keep(const row& r, const d::sf_memo_ticket& t, float bias = 0.0f) {
  for (int j = 1; j <= nref; ++j) tp::DERIV(j) = value(r.k, j) + bias;
  tp::ASFA(r.k, 1) = value(r.k, 101) + bias;
  tp::BSFA(r.k, 1) = value(r.k, 102) + bias;
  tp::PHASEN(r.k, 1) = value(r.k, 103) + bias;
  d::sf_memo_keep(r.k, 1, r.s2, true, value(r.k, 100) + bias, t);
}

// Row r took exactly the values kept for it (with bias).
void expect_taken(const row& r, float bias, const char* what) {
  float f2 = -1.0f;
  d::sf_memo_ticket t;
  tp::ASFA(r.k, 1) = tp::BSFA(r.k, 1) = tp::PHASEN(r.k, 1) = -7.0f;
  ASSERT_TRUE(take(r, f2, t)) << what << " row " << r.k;
  EXPECT_EQ(std::bit_cast<std::uint32_t>(f2), std::bit_cast<std::uint32_t>(value(r.k, 100) + bias)) << what << r.k;
  EXPECT_EQ(tp::ASFA(r.k, 1), value(r.k, 101) + bias) << what << r.k;
  EXPECT_EQ(tp::BSFA(r.k, 1), value(r.k, 102) + bias) << what << r.k;
  EXPECT_EQ(tp::PHASEN(r.k, 1), value(r.k, 103) + bias) << what << r.k;
  for (int j = 1; j <= nref; ++j) EXPECT_EQ(tp::DERIV(j), value(r.k, j) + bias) << what << r.k << " deriv " << j;
}

}  // namespace

// Many rows (the key table and the pool grow several times on the way) each
// answered with their own values, in the session after the one that kept them
// nothing answered, and the rows kept again answered with the new values.
TEST(KeptStructureFactors, EveryRowTakesItsOwnValuesWithinItsSessionOnly) {
  strfac_test::model_guard model;
  session_guard session(41);
  for (int n : {1, 3, 200, 1100}) {
    const auto all = rows(n);
    for (unsigned pass = 0; pass < 3; ++pass) {
      d::store.session_id = 41 + pass + 10 * unsigned(n);
      const float bias = float(pass);
      for (const row& r : all) {
        float f2 = 0.0f;
        d::sf_memo_ticket t;
        ASSERT_FALSE(take(r, f2, t)) << "n " << n << " pass " << pass << " row " << r.k << " before keeping";
        ASSERT_TRUE(t.keep);
        keep(r, t, bias);
      }
      for (const row& r : all) expect_taken(r, bias, "kept row ");
    }
  }
}

// What answers nothing: the same key with another s2 (and the first kept one
// stays), DERIV not cleared before the row, the pattern outside the session,
// and a second keeping of a key already kept (the first values stay).
TEST(KeptStructureFactors, OtherS2UnclearedDerivativesAndRepeatedKeysKeepTheFirst) {
  strfac_test::model_guard model;
  session_guard session(7);
  const auto all = rows(3);
  for (const row& r : all) {
    float f2 = 0.0f;
    d::sf_memo_ticket t;
    ASSERT_FALSE(take(r, f2, t));
    keep(r, t);
  }
  struct probe {
    const char* what;
    int which;
  };
  for (const probe& p : {probe{"other s2", 0}, probe{"derivatives not cleared", 1}, probe{"other pattern", 2}}) {
    row r = all[1];
    float f2 = -1.0f;
    d::sf_memo_ticket t;
    clear_deriv();
    if (p.which == 0) r.s2 = std::bit_cast<float>(std::bit_cast<std::uint32_t>(r.s2) + 1u);
    if (p.which == 1) tp::DERIV(nref) = 1.0e-30f;
    const int pattern = p.which == 2 ? 2 : 1;
    EXPECT_FALSE(d::sf_memo_take(r.k, pattern, 1, 0, 0, r.h, r.kk, r.l, r.s2, true, f2, t)) << p.what;
    EXPECT_FALSE(t.keep) << p.what;
    EXPECT_EQ(f2, -1.0f) << p.what;
  }
  // A second keeping of row 2's key (another computation of the same key)
  // leaves the first values answering.
  d::sf_memo_ticket again;
  again.keep = true;
  {
    float f2 = 0.0f;
    d::sf_memo_ticket t;
    row fresh = all[1];
    fresh.h += 40;
    ASSERT_FALSE(take(fresh, f2, t));
    again.key = t.key;
  }
  row first = all[1];
  first.h += 40;
  keep(first, again, 0.0f);
  keep(first, again, 9.0f);
  expect_taken(first, 0.0f, "first keeping ");
  for (const row& r : all) expect_taken(r, 0.0f, "untouched row ");
}
