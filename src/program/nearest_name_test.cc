#include "nearest_name.h"

#include <gtest/gtest.h>

TEST(NearestName, EditDistance) {
  struct Case {
    const char* a;
    const char* b;
    std::size_t distance;
  };
  const Case cases[] = {
      {"", "", 0},         {"", "abc", 3},         {"abc", "", 3},           {"check", "check", 0},
      {"exlude", "exclude", 1},  // inserted
      {"excludes", "exclude", 1},  // deleted
      {"chack", "check", 1},  // replaced
      {"chekc", "check", 1},  // swapped
      {"ca", "abc", 3},  // a swap is not edited again
      {"seed", "verbose", 6},
  };
  for (const Case& c : cases) EXPECT_EQ(edit_distance(c.a, c.b), c.distance) << c.a << " " << c.b;
}

TEST(NearestName, OneClearlyNearest) {
  const std::vector<std::string_view> names = {"allow", "allow-file", "jobs", "seed", "references-only"};
  EXPECT_EQ(nearest_name("alow", names), "allow");
  EXPECT_EQ(nearest_name("allow-fiel", names), "allow-file");
  EXPECT_EQ(nearest_name("refernces", names), "references-only");
  EXPECT_EQ(nearest_name("sed", names), "seed");
  // A short word 2 edits away is too far: "jobs" for "obs" would be a guess.
  EXPECT_EQ(nearest_name("ob", names), "");
  EXPECT_EQ(nearest_name("xyzzy", names), "");
  // Two as near: none.
  EXPECT_EQ(nearest_name("seeb", {"seed", "seeds"}), "seed");
  EXPECT_EQ(nearest_name("sees", {"seed", "seem"}), "");
}
