// Linked with the fixed platform seed, so every run of the driver starts
// from seed 1.
#include "obfuscate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string obfuscate(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  testing::internal::CaptureStdout();
  write_obfuscated_text(static_cast<int>(arguments.size()), argv.data());
  return testing::internal::GetCapturedStdout();
}

// The references alone, with the comments taken out.
std::string references_in(const std::string& fragment) {
  std::string references;
  size_t pos = 0;
  while (pos < fragment.size()) {
    size_t open = fragment.find("<!--", pos);
    references += fragment.substr(pos, open - pos);
    if (open == std::string::npos) break;
    pos = fragment.find("-->", open) + 3;
  }
  return references;
}

TEST(ObfuscatedText, ExactOutputFromSeedOne) {
  EXPECT_EQ(obfuscate({"veilmark", "a", "b"}), "&#97;<!--lR-->&#98;<!--I-->");
}

TEST(ObfuscatedText, NothingToEncode) {
  EXPECT_EQ(obfuscate({}), "");
  EXPECT_EQ(obfuscate({"veilmark"}), "");
  EXPECT_EQ(obfuscate({"veilmark", ""}), "");
}

TEST(ObfuscatedText, ArgumentBoundariesLeaveNoTrace) {
  const struct {
    std::vector<std::string> arguments;
    const char* references;
  } cases[] = {
      {{"veilmark", "ab"}, "&#97;&#98;"},
      {{"veilmark", "a", "b"}, "&#97;&#98;"},
      {{"veilmark", "a", "", "b"}, "&#97;&#98;"},
      {{"veilmark", "", "a", "b", ""}, "&#97;&#98;"},
      {{"veilmark", "a b"}, "&#97;&#32;&#98;"},
      {{"veilmark", "a.b"}, "&#97;&#46;&#98;"},
      {{"veilmark", "<&\">"}, "&#60;&#38;&#34;&#62;"},
      {{"veilmark", "\xc3\xa9"}, "&#195;&#169;"},
  };
  const std::string joined = obfuscate({"veilmark", "ab"});
  for (const auto& c : cases) {
    const std::string fragment = obfuscate(c.arguments);
    EXPECT_EQ(references_in(fragment), c.references) << fragment;
    // The seed is the same for every run here, so equal text means equal output.
    if (std::string(c.references) == "&#97;&#98;") {
      EXPECT_EQ(fragment, joined);
    }
  }
}

}  // namespace
