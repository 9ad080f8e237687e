#include "flat_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace {

// Entries added and erased at random against a std::map, most of them the
// latest in, as the stack of open elements has it, some anywhere: every
// key finds its value or nothing, as in the map, across growth, erased
// slots made empty again and probes that wrap round the table's end.
TEST(FlatMap, FindsWhatAPlainMapHolds) {
  std::mt19937 random(3);
  FlatMap<std::uint32_t, std::uint32_t> map;
  std::map<std::uint32_t, std::uint32_t> model;
  std::vector<std::uint32_t> order;  // the keys in, the latest last
  for (int step = 0; step < 20000; ++step) {
    const unsigned action = random() % 8;
    if (action < 4 || order.empty()) {
      // Keys from a small range, so that probes collide.
      const std::uint32_t key = 1 + random() % (step % 2 ? 40 : 4000);
      if (model.count(key) == 0) order.push_back(key);
      map[key] = model[key] = static_cast<std::uint32_t>(step);
    } else {
      const std::size_t k = action < 7 ? order.size() - 1 : random() % order.size();
      map.erase(order[k]);
      model.erase(order[k]);
      order.erase(order.begin() + static_cast<std::ptrdiff_t>(k));
    }
    if (step % 2 == 0) {
      // Most of these are no key.
      const std::uint32_t key = 1 + random() % 4000;
      map.erase(key);
      if (model.erase(key) == 1) order.erase(std::find(order.begin(), order.end(), key));
    }
    for (std::uint32_t key : order) {
      if (model.count(key) == 0) continue;
      const std::uint32_t* value = map.find(key);
      ASSERT_NE(value, nullptr) << step;
      ASSERT_EQ(*value, model[key]) << step;
    }
    for (int probe = 0; probe < 8; ++probe) {
      const std::uint32_t key = 1 + random() % 4000;
      const std::uint32_t* value = map.find(key);
      ASSERT_EQ(value != nullptr, model.count(key) == 1) << step << " " << key;
    }
  }
}

}  // namespace
