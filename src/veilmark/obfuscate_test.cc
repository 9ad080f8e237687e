// Linked with the fixed platform seed, so every run of the driver starts
// from seed 1.
#include "obfuscate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string obfuscate(std::vector<std::string> arguments, ArgumentEncoding encoding = ArgumentEncoding::bytes) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  testing::internal::CaptureStdout();
  write_obfuscated_text(static_cast<int>(arguments.size()), argv.data(), encoding);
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
  // One comment for each reference, in either reading of the bytes.
  EXPECT_EQ(obfuscate({"veilmark", "\xC3\xA9" "b"}), "&#195;<!--lR-->&#169;<!--I-->&#98;<!--GM-->");
  EXPECT_EQ(obfuscate({"veilmark", "\xC3\xA9" "b"}, ArgumentEncoding::utf8), "&#233;<!--lR-->&#98;<!--I-->");
}

TEST(ObfuscatedText, NothingToEncode) {
  for (ArgumentEncoding encoding : {ArgumentEncoding::bytes, ArgumentEncoding::utf8}) {
    EXPECT_EQ(obfuscate({}, encoding), "");
    EXPECT_EQ(obfuscate({"veilmark"}, encoding), "");
    EXPECT_EQ(obfuscate({"veilmark", ""}, encoding), "");
  }
}

TEST(ObfuscatedText, ReferencesOfTheText) {
  constexpr ArgumentEncoding bytes = ArgumentEncoding::bytes;
  constexpr ArgumentEncoding utf8 = ArgumentEncoding::utf8;
  const struct {
    std::vector<std::string> arguments;
    ArgumentEncoding encoding;
    const char* references;
  } cases[] = {
      {{"veilmark", "ab"}, bytes, "&#97;&#98;"},
      {{"veilmark", "a", "b"}, bytes, "&#97;&#98;"},
      {{"veilmark", "a", "", "b"}, bytes, "&#97;&#98;"},
      {{"veilmark", "", "a", "b", ""}, bytes, "&#97;&#98;"},
      {{"veilmark", "a b"}, bytes, "&#97;&#32;&#98;"},
      {{"veilmark", "a.b"}, bytes, "&#97;&#46;&#98;"},
      {{"veilmark", "<&\">"}, bytes, "&#60;&#38;&#34;&#62;"},
      {{"veilmark", "\xc3\xa9"}, bytes, "&#195;&#169;"},
      {{"veilmark", "a", "b"}, utf8, "&#97;&#98;"},
      {{"veilmark", "Chlo\xC3\xA9"}, utf8, "&#67;&#104;&#108;&#111;&#233;"},
      {{"veilmark", "\xE2\x9C\x89 \xF0\x9F\x98\x80"}, utf8, "&#9993;&#32;&#128512;"},
      // Not UTF-8: a lone byte, an overlong "/", a surrogate, a sequence cut
      // short; each byte keeps its own reference.
      {{"veilmark", "\xFF" "a\xC0\xAF\xED\xA0\x80\xE2\x82"},
       utf8,
       "&#255;&#97;&#192;&#175;&#237;&#160;&#128;&#226;&#130;"},
      // Each argument is text of its own: a character cut between two is
      // its bytes.
      {{"veilmark", "\xC3", "\xA9"}, utf8, "&#195;&#169;"},
      {{"veilmark", "\xE2\x82", "\xAC", "\xE2\x82\xAC"}, utf8, "&#226;&#130;&#172;&#8364;"},
  };
  const std::string joined = obfuscate({"veilmark", "ab"});
  for (const auto& c : cases) {
    const std::string fragment = obfuscate(c.arguments, c.encoding);
    EXPECT_EQ(references_in(fragment), c.references) << fragment;
    // The seed is the same for every run here, so equal text means equal output.
    if (std::string(c.references) == "&#97;&#98;") {
      EXPECT_EQ(fragment, joined);
    }
  }
}

}  // namespace
