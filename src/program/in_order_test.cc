#include "in_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// Some items' work yields, so that the threads finish later items first;
// done must still see them in order, one at a time whatever thread calls
// it.  Item i's result holds i % 4 units: once the results waiting hold
// the budget, no more work may begin but the next item's, so at most the
// budget less one, and what each thread's last item adds, are ever held.
void check(std::size_t count, unsigned threads, std::size_t budget) {
  std::atomic<std::size_t> held{0}, most_held{0};
  std::atomic<int> in_done{0};
  std::vector<int> results(count, -1);
  std::vector<std::size_t> order;
  for_each_in_order(
      count, threads, budget,
      [&](std::size_t i) {
        if (i % 7 == 0) std::this_thread::yield();
        results[i] = static_cast<int>(i * 3);
        const std::size_t now = held += i % 4;
        for (std::size_t seen = most_held; now > seen && !most_held.compare_exchange_weak(seen, now);) {
        }
        return i % 4;
      },
      [&](std::size_t i) {
        EXPECT_EQ(++in_done, 1) << "two done calls at once";
        EXPECT_EQ(results[i], static_cast<int>(i * 3));
        if (i % 5 == 0) std::this_thread::yield();
        order.push_back(i);
        held -= i % 4;
        --in_done;
      });
  ASSERT_EQ(order.size(), count);
  for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(order[i], i);
  EXPECT_LE(most_held, std::max<std::size_t>(budget, 1) - 1 + 3 * threads) << threads << " threads";
}

TEST(InOrder, DoneInOrderWithinTheBudget) {
  for (unsigned threads : {1u, 2u, 5u, 16u}) {
    for (std::size_t budget : {0u, 1u, 3u, 32u}) check(500, threads, budget);
  }
  check(0, 4, 4);
  check(1, 4, 8);
}

}  // namespace
