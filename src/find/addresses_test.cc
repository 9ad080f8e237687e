#include "addresses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> addresses_in(std::string_view text) {
  std::vector<std::string> found;
  for (const Match& match : find_addresses(text)) found.emplace_back(text.substr(match.begin, match.end - match.begin));
  return found;
}

TEST(FindAddresses, WhatHarvestersFind) {
  const struct {
    std::string_view text;
    std::vector<std::string> addresses;
  } cases[] = {
      {"Write to jane.doe+news@mail.example.org.", {"jane.doe+news@mail.example.org"}},
      {"a@b.co, c_d%e@f-g.example.info; x@y.museum", {"a@b.co", "c_d%e@f-g.example.info", "x@y.museum"}},
      {"mailto:jane@example.org?subject=x", {"jane@example.org"}},
      {"(jane@example.org)", {"jane@example.org"}},
      {"..jane@example.org..", {"jane@example.org"}},
      // RFC 5322's specials inside a local part, but not at its start, nor
      // the URL's "/", "?", "=", "&" and "#", nor quotes around it.
      {"o'neil@example.ie a!b$c*d^e`f{g|h}i~j@example.org", {"o'neil@example.ie", "a!b$c*d^e`f{g|h}i~j@example.org"}},
      {"'jo@example.org' *jo@example.org* `jo@example.org` {jo@example.org}",
       {"jo@example.org", "jo@example.org", "jo@example.org", "jo@example.org"}},
      {"\"jo@example.org\", (jo@example.org) jo@example.org.", {"jo@example.org", "jo@example.org", "jo@example.org"}},
      {"https://example.org/a/jo@example.org?to=jo@example.org#x=jo@example.org&cc=jo@example.org",
       {"jo@example.org", "jo@example.org", "jo@example.org", "jo@example.org"}},
      {"jane@example.org-", {"jane@example.org"}},
      {"jane@example.com.1", {"jane@example.com"}},
      {"jane@localhost jane@example jane@example.c jane@-x.org", {}},
      {"jane@example..org", {}},
      {"@ @example.org jane@ jane@.org", {}},
      // Plainly not addresses.
      {"logo@2x.png icon@3x.JPG photo@1.5x.webp favicon@2x.ico", {}},
      // A label neither starts nor ends with "-".
      {"jo@example-.org jo@a-.example.org", {}},
      // A local part stops where the previous address ends.
      {"a@b.co.x@c.org", {"a@b.co", "x@c.org"}},
      {"https://user:secret@host.example.com/ ftp://anonymous@ftp.example.org/", {}},
      {"@jane@mastodon.social", {}},
      {"npm install left-pad@1.3.0 pkg@2.0.0-beta.1", {}},
      // Beyond ASCII ends an address, as a space does.
      {"caf\x80@example.org jane@exampl\x80.org", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(addresses_in(c.text), c.addresses) << c.text;
}

}  // namespace
