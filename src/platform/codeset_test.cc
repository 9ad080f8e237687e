#include "codeset.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace {

// The variables as a user sets them, applied in the order POSIX gives them:
// LC_ALL over LC_CTYPE over LANG.
struct Environment {
  const char* lc_all;
  const char* lc_ctype;
  const char* lang;
  bool utf8;
};

void set_or_unset(const char* name, const char* value) {
  if (value == nullptr) {
    unsetenv(name);
  } else {
    setenv(name, value, 1);
  }
}

TEST(Codeset, TheLocaleOfTheCharacterSet) {
  const Environment cases[] = {
      {nullptr, nullptr, nullptr, false},
      {nullptr, nullptr, "C", false},
      {nullptr, nullptr, "C.UTF-8", true},
      {nullptr, "C.UTF-8", "C", true},
      {nullptr, "C", "C.UTF-8", false},
      {"C.UTF-8", "C", "C", true},
      {"C", "C.UTF-8", "C.UTF-8", false},
      {"POSIX", nullptr, "C.UTF-8", false},
      // Not installed: the program stays in "C".
      {nullptr, nullptr, "xx_XX.UTF-8", false},
  };
  for (const Environment& c : cases) {
    set_or_unset("LC_ALL", c.lc_all);
    set_or_unset("LC_CTYPE", c.lc_ctype);
    set_or_unset("LANG", c.lang);
    unsetenv("LC_MESSAGES");
    const bool utf8 = locale_is_utf8();
    EXPECT_EQ(utf8, c.utf8) << "LC_ALL=" << (c.lc_all ? c.lc_all : "") << " LC_CTYPE="
                            << (c.lc_ctype ? c.lc_ctype : "") << " LANG=" << (c.lang ? c.lang : "");
    // Whatever the answer, the program is left in the "C" locale.
    EXPECT_EQ(std::string(std::setlocale(LC_CTYPE, nullptr)), "C");
  }
}

TEST(Codeset, OnlyTheCharacterSetCounts) {
  unsetenv("LC_ALL");
  unsetenv("LC_CTYPE");
  setenv("LANG", "C", 1);
  setenv("LC_MESSAGES", "C.UTF-8", 1);
  EXPECT_FALSE(locale_is_utf8());
  unsetenv("LC_MESSAGES");
}

}  // namespace
