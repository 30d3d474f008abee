// The profile store: independent copies, swaps, the stable sort, resize and
// the refusal of a 2001st profile.
#include "plotter_gl_fixture.h"

namespace plotter_gl_test {
namespace {

namespace op = tarquilgl::tqn_oper_profiles;

using TqnStore = PlotterGl;

TEST_F(TqnStore, CopiesShareNothingAndKeepAbsentArraysAbsent) {
  const int a = add_profile(5, 10.0f, 0.5f, [](int i) { return 100 * i; });
  pg::ProfileAdd(a).nrefl = 2;
  pg::ProfileAdd(a).ReflXpos.allocate(2);
  pg::ProfileAdd(a).ReflXpos(2) = 11.5f;
  pg::ProfileAdd(a).ReflIndiceText.allocate(2);
  pg::ProfileAdd(a).ReflIndiceText(1) = "(1 0 0)";
  // The target starts with a sigma and a title of its own, so the copy has to clear and replace
  // them and not merely add to them.
  pg::typebas target;
  target.sigma.allocate(7);
  target.title = "old";

  pg::typebas source = pg::ProfileBas(a);
  source.sigma.deallocate();
  op::copy_typebas(source, target);
  EXPECT_FALSE(target.sigma.allocated());  // an absent sigma stays absent
  EXPECT_EQ(target.title, "Profile 1");
  target.y(3) = -1.0f;
  EXPECT_EQ(source.y(3), 300.0f);

  pg::typeadd extra;
  op::copy_typeadd(pg::ProfileAdd(a), extra);
  extra.ReflXpos(2) = 0.0f;
  extra.ReflIndiceText(1) = "changed";
  EXPECT_EQ(pg::ProfileAdd(a).ReflXpos(2), 11.5f);
  EXPECT_EQ(pg::ProfileAdd(a).ReflIndiceText(1), "(1 0 0)");
  EXPECT_FALSE(extra.Vk.allocated());

  // A flush empties the record, Vk never allocated included.
  op::flush_typeadd(extra);
  EXPECT_FALSE(extra.ReflXpos.allocated());
  EXPECT_EQ(extra.nrefl, 0);
  op::flush_typebas(target);
  EXPECT_FALSE(target.x.allocated());
  EXPECT_EQ(target.npts, 0);
  EXPECT_TRUE(target.title.empty());

  // A swap exchanges whole slots.
  const int b = add_profile(3, 1.0f, 1.0f, [](int) { return 7; });
  // The two halves of a slot are swapped by separate calls. Both are needed, or one profile's
  // points would stand beside another's reflections.
  op::swap_typebas(pg::ProfileBas(a), pg::ProfileBas(b));
  op::swap_typeadd(pg::ProfileAdd(a), pg::ProfileAdd(b));
  EXPECT_EQ(pg::ProfileBas(a).npts, 3);
  EXPECT_EQ(pg::ProfileBas(b).npts, 5);
  EXPECT_EQ(pg::ProfileAdd(b).ReflXpos(2), 11.5f);
  EXPECT_FALSE(pg::ProfileAdd(a).ReflXpos.allocated());
}

TEST_F(TqnStore, SortIsStableAndMovesWholeSlots) {
  struct sort_case {
    std::vector<float> keys;
    int order;
    std::vector<int> expected;  // the original slot now at each position
  };
  // With keys 3, 1, 2, 1, order 1 sorts upwards: the equal keys of slots 2 and 4 keep their order,
  // then come slots 3 and 1. Order 2 sorts downwards to 1, 3, 2, 4, which is not the reverse of
  // the first result, as the ties again keep their order. Orders 0 and 3 change nothing.
  const std::vector<sort_case> cases = {
      {{3, 1, 2, 1}, 1, {2, 4, 3, 1}},
      {{3, 1, 2, 1}, 2, {1, 3, 2, 4}},
      {{5, 5, 5, 5}, 1, {1, 2, 3, 4}},
      {{5, 5, 5, 5}, 2, {1, 2, 3, 4}},
      {{1, 2, 3, 4}, 1, {1, 2, 3, 4}},
      {{3, 1, 2, 1}, 0, {1, 2, 3, 4}},
      {{3, 1, 2, 1}, 3, {1, 2, 3, 4}},
  };
  for (const sort_case& c : cases) {
    tarquilgl::tqn_initialize::init_val();
    farray<float, 1> keys(4);
    for (int k = 1; k <= 4; ++k) {
      // The profile made in slot k has k + 2 points, so its length tells after the sort where it
      // came from.
      add_profile(k + 2, 0.0f, 1.0f, [k](int) { return k; });
      keys(k) = c.keys[static_cast<size_t>(k - 1)];
    }
    pg::profile_shown(2) = 0;
    // The keys are reordered along with the profiles, so the caller's array matches the new slots.
    op::sorting_types(c.order, keys);
    for (int k = 1; k <= 4; ++k) {
      const int from = c.expected[static_cast<size_t>(k - 1)];
      EXPECT_EQ(pg::ProfileBas(k).npts, from + 2) << "order " << c.order << " slot " << k;
      EXPECT_EQ(pg::ProfileAdd(k).filename, "file" + std::to_string(from) + ".dat");
      EXPECT_EQ(keys(k), c.keys[static_cast<size_t>(from - 1)]);
    }
    EXPECT_EQ(pg::profile_shown(2), 0);  // the display flags stay with the position
    EXPECT_EQ(pg::profile_shown(1), 1);
  }
}

TEST_F(TqnStore, ResizeKeepsTheFirstValues) {
  const int k = add_profile(6, 0.0f, 1.0f, [](int i) { return i; });
  pg::typebas& b = pg::ProfileBas(k);
  // An absent array must be passed over by the resize and not allocated.
  b.ycalc.deallocate();
  b.npts = 6;
  op::resize_typebas(b);
  EXPECT_EQ(b.x.size(), 6);
  EXPECT_EQ(b.y(6), 6.0f);
  // The resize takes the new length from npts, so npts is set before the call.
  b.npts = 4;
  op::resize_typebas(b);
  EXPECT_EQ(b.x.size(), 4);
  EXPECT_EQ(b.y(4), 4.0f);
  EXPECT_EQ(b.sigma.size(), 6);  // sigma, istat and bgr are left as they are
  EXPECT_FALSE(b.ycalc.allocated());
}

TEST_F(TqnStore, TheTwoThousandFirstProfileIsRefused) {
  // Only the counter is moved, without filling the slots. The next append takes the last place,
  // and the one after it must return 0 and leave the counter alone.
  pg::NumProfiles = pg::max_profiles - 1;
  EXPECT_EQ(op::append_profile(), pg::max_profiles);
  platform::script::install({"ok"});
  EXPECT_EQ(op::append_profile(), 0);
  EXPECT_EQ(pg::NumProfiles, pg::max_profiles);
  // Counts boxes of whatever text, so together with the next check it shows that there was one box
  // and that it was this one.
  EXPECT_EQ(log_with("message_box").size(), 1u);
  EXPECT_EQ(log_with("message_box \"Error Message\" \"The maximum number of profiles has been attained!\"").size(), 1u);
}

}  // namespace
}  // namespace plotter_gl_test
