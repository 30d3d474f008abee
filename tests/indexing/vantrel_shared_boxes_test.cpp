// Boxes shared among worker processes as the caller finds them: the workers
// wait for the boxes not yet handed over and read each box's record as it was
// written; a box a worker leaves is the caller's with every box after it; a
// worker that dies leaves the share unfinished; a share left before its end
// leaves no worker behind.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <functional>

#include "indexing/vantrel/vantrel04.h"

namespace v4 = indexing::vantrel04;

namespace {

constexpr long chunk = 8;

// Box o's record: a value the search cannot know but from the record.
int record_of(long o) { return int(o * 7919 % 1009) + 3; }

void pause_ms(int ms) {
  const timespec t{0, long(ms) * 1000000L};
  nanosleep(&t, nullptr);
}

// No child process left (running or unreaped).
bool no_child_left() { return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

}  // namespace

TEST(VantrelSharedBoxes, BoxesHandedOverAsFoundGiveTheOutcomesOfTheirRecords) {
  // A slow walk: the workers, started after the second chunk, wait for the
  // chunks still to come; the records after the last chunk's end come with
  // finish. The room is larger than the boxes handed over.
  struct row {
    int workers;
    long n;
  };
  for (const auto [workers, n] : {row{1, 50}, row{3, 203}, row{6, 8 * chunk}}) {
    SCOPED_TRACE(workers);
    v4::shared_boxes share;
    ASSERT_TRUE(share.open(4 * n, 2, sizeof(int)));
    const std::function<void(long, int*)> search = [&](long o, int* out) {
      out[0] = *static_cast<const int*>(share.item(o)) * 2;
      out[1] = int(o) + 1;
    };
    for (long o = 0; o < n; ++o) {
      *static_cast<int*>(share.item(o)) = record_of(o);
      if ((o + 1) % chunk != 0) continue;
      share.publish(o + 1);
      if (o + 1 == 2 * chunk) {
        for (int w = 0; w < workers; ++w) ASSERT_TRUE(share.add_worker(chunk, search));
      }
      pause_ms(2);
    }
    if (share.workers() == 0) {
      for (int w = 0; w < workers; ++w) ASSERT_TRUE(share.add_worker(chunk, search));
    }
    ASSERT_TRUE(share.finish(n));
    EXPECT_EQ(share.stop, n);
    for (long o = 0; o < n; ++o) {
      EXPECT_EQ(share.results[2 * o], 2 * record_of(o)) << o;
      EXPECT_EQ(share.results[2 * o + 1], int(o) + 1) << o;
    }
  }
  EXPECT_TRUE(no_child_left());
}

TEST(VantrelSharedBoxes, ABoxAWorkerLeavesIsTheCallersWithEveryBoxAfterIt) {
  // Box 37 is left (its search would write a line); the caller sees it left
  // while it still hands boxes over, and the boxes before it are done.
  for (const int workers : {1, 4}) {
    SCOPED_TRACE(workers);
    const long n = 40 * chunk, left = 37;
    v4::shared_boxes share;
    ASSERT_TRUE(share.open(n, 1, sizeof(int)));
    const std::function<void(long, int*)> search = [&](long o, int* out) {
      if (o == left) v4::search_worker_stops();
      out[0] = *static_cast<const int*>(share.item(o));
    };
    long handed = 0;
    for (; handed < n && share.left_at() >= handed; handed += chunk) {
      for (long o = handed; o < handed + chunk; ++o) *static_cast<int*>(share.item(o)) = record_of(o);
      share.publish(handed + chunk);
      if (handed == 0) {
        for (int w = 0; w < workers; ++w) ASSERT_TRUE(share.add_worker(chunk, search));
      }
      // Once the box is handed over, its worker's leaving awaited (a minute
      // at most, for a loaded machine).
      for (int t = 0; handed + chunk > left && share.left_at() != left && t < 60000; ++t) pause_ms(1);
    }
    EXPECT_EQ(share.left_at(), left);
    EXPECT_EQ(handed, (left / chunk + 1) * chunk);
    ASSERT_TRUE(share.finish(handed));
    EXPECT_EQ(share.stop, left);
    for (long o = 0; o < left; ++o) EXPECT_EQ(share.results[o], record_of(o)) << o;
  }
  EXPECT_TRUE(no_child_left());
}

TEST(VantrelSharedBoxes, AWorkerThatDiesLeavesTheShareUnfinished) {
  // The worker of box 20 ends without marking it, before or after the last
  // box is handed over; nothing of the workers' may then be taken.
  for (const bool before_the_end : {true, false}) {
    SCOPED_TRACE(before_the_end);
    const long n = 6 * chunk;
    v4::shared_boxes share;
    ASSERT_TRUE(share.open(n, 1, sizeof(int)));
    const std::function<void(long, int*)> search = [&](long o, int* out) {
      if (o == 20) _exit(3);
      out[0] = 1;
    };
    share.publish(before_the_end ? n : 3 * chunk);
    for (int w = 0; w < 2; ++w) ASSERT_TRUE(share.add_worker(chunk, search));
    EXPECT_FALSE(share.finish(n));
  }
  EXPECT_TRUE(no_child_left());
}

TEST(VantrelSharedBoxes, AShareLeftBeforeItsEndLeavesNoWorker) {
  // The caller leaves (as when it throws) while the workers wait for boxes
  // and while they search.
  for (const bool searching : {false, true}) {
    SCOPED_TRACE(searching);
    {
      v4::shared_boxes share;
      ASSERT_TRUE(share.open(100 * chunk, 1, 0));
      const std::function<void(long, int*)> search = [](long, int*) { pause_ms(50); };
      share.publish(searching ? 100 * chunk : 0);
      for (int w = 0; w < 3; ++w) ASSERT_TRUE(share.add_worker(chunk, search));
      pause_ms(10);
    }
    EXPECT_TRUE(no_child_left());
  }
}
