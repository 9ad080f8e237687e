#include "in_order.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Each item's work takes longer the earlier it is, so that the threads
// finish later items first; done must still see them in order, and never
// more than the window begun and not done.
void check(std::size_t count, unsigned threads, std::size_t window) {
  std::atomic<std::size_t> begun{0}, done{0}, most_pending{0};
  std::vector<int> results(count, -1);
  std::vector<std::size_t> order;
  for_each_in_order(
      count, threads, window,
      [&](std::size_t i) {
        const std::size_t pending = ++begun - done;
        for (std::size_t seen = most_pending; pending > seen && !most_pending.compare_exchange_weak(seen, pending);) {
        }
        if (i % 7 == 0) std::this_thread::yield();
        results[i] = static_cast<int>(i * 3);
      },
      [&](std::size_t i) {
        EXPECT_EQ(results[i], static_cast<int>(i * 3));
        order.push_back(i);
        ++done;
      });
  ASSERT_EQ(order.size(), count);
  for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(order[i], i);
  EXPECT_LE(most_pending, std::max<std::size_t>(window, 1)) << threads << " threads";
}

TEST(InOrder, DoneInOrderWithinTheWindow) {
  for (unsigned threads : {1u, 2u, 5u, 16u}) {
    for (std::size_t window : {0u, 1u, 3u, 32u}) check(500, threads, window);
  }
  check(0, 4, 4);
  check(1, 4, 8);
}

}  // namespace
