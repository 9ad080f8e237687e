#include "at_signs.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>

#include "html/references.h"

namespace {

using namespace std::string_view_literals;

// The candidates as a plain forward reading finds them, a byte at a time,
// written apart from the scan it checks.
std::size_t last_candidate_byte_by_byte(std::string_view text) {
  const auto digits_then = [&](std::size_t i, std::string_view number, bool hex) {
    while (i < text.size() && text[i] == '0') ++i;
    if (text.substr(i, 2) != number) return false;
    if (i + 2 == text.size()) return true;
    const char after = text[i + 2];
    return !(std::isdigit(static_cast<unsigned char>(after)) ||
             (hex && std::isxdigit(static_cast<unsigned char>(after))));
  };
  std::size_t last = std::string_view::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string_view rest = text.substr(i);
    if (text[i] == '@' || rest.starts_with("&commat") || (rest.starts_with("&#") && digits_then(i + 2, "64", false)) ||
        ((rest.starts_with("&#x") || rest.starts_with("&#X")) && digits_then(i + 3, "40", true))) {
      last = i;
    }
  }
  return last;
}

// Both ways of scanning, wherever they are built: on a target without
// SSE2 the second is the portable loop again.
constexpr ByteScan scans[] = {ByteScan::portable, ByteScan::sse2};

TEST(LastAtSignCandidate, EveryPlaceTheDecoderReadsAnAtSign) {
  constexpr std::size_t none = std::string_view::npos;
  const std::string block(32, 'z');
  const std::string only_ampersands(1000, '&');
  // In a word, the byte after an "@" is "A" and after a "&" is "'", which
  // differ from it in the lowest bit alone: no candidate, whatever follows.
  const std::string after_match = block + "x@A#64" + block + "&'commat" + std::string(5, 'z');
  const struct {
    std::string text;  // some made here, which a view would outlive
    std::size_t last;
  } cases[] = {
      {"", none},
      {"no address here &amp; &#65; &#x41;", none},
      {"a@b", 1},
      {"@", 0},
      {"@ and &commat;", 6},
      {"&commat", 0},  // the decoder takes no legacy form, the finder is not sure
      {"x &#64;", 2},
      {"x &#64", 2},  // no ";" needed
      {"x &#00000064;", 2},
      {"x &#x40;", 2},
      {"x &#X0040", 2},
      {"x &#x40g", 2},     // "g" is no hex digit: the number ends before it
      {"x &#640;", none},  // another number
      {"x &#x40a;", none},
      {"x &#x4", none},
      {"x &#6", none},
      {"&#64; then @", 11},
      {"@ then &#x40;&#64", 13},
      {"&#x40; &#641;", 0},
      {"@ and a last &", 0},
      {"&", none},
      {only_ampersands, none},
      {only_ampersands + "@", 1000},
      {"@" + only_ampersands, 0},
      {block + "@", 32},
      {"@" + block, 0},
      {"@" + block + block + "&amp;", 0},
      {block.substr(0, 7) + "@" + block, 7},  // the last byte of the first word
      {block.substr(0, 8) + "@" + block, 8},  // the first of the second
      {block.substr(0, 31) + "&#64;" + block, 31},  // across a block's end
      {block + "&#x4" + "0" + block.substr(0, 27), 32},
      {after_match, 33},
      // The vector scan's blocks of 32, from the end and from the start:
      // the match in the first and the last byte of one, and in each half.
      {"@" + std::string(31, 'z'), 0},
      {std::string(31, 'z') + "@", 31},
      {std::string(15, 'z') + "@" + std::string(16, 'z'), 15},
      {std::string(16, 'z') + "@" + std::string(15, 'z'), 16},
      {std::string(3, 'z') + "@" + block + block, 3},
      {block + "z@" + block + "&#x40a" + std::string(26, 'z'), 33},
  };
  for (const auto& c : cases) {
    for (const ByteScan scan : scans) {
      EXPECT_EQ(last_at_sign_candidate(c.text, scan), c.last) << c.text << " scan " << static_cast<int>(scan);
    }
    EXPECT_EQ(last_candidate_byte_by_byte(c.text), c.last) << c.text;
    // Wherever the decoder reads an "@", there is a candidate.
    const DecodedText decoded = decode_references(c.text, false, ByteEncoding::utf8, 0, c.text.size());
    if (decoded.text.find('@') != std::string::npos) {
      EXPECT_NE(last_at_sign_candidate(c.text), none) << c.text;
    }
  }
}

// A candidate's "&" in one block of 32 and its "#64" or "commat" in the
// block before it in a scan from the end; an "&" that ends the text, of no
// candidate, before an "@" blocks away.
TEST(LastAtSignCandidate, AnAmpersandAtTheEndOfABlock) {
  // Each text: that many "z", middle, that many "z" again, and last.
  const struct {
    std::size_t before;
    std::string_view middle;
    std::size_t after;
    std::string_view last;
    std::size_t candidate;
  } cases[] = {
      {40, "&#64;", 29, "", 40},
      {40, "&commat;", 26, "", 40},
      {40, "&amp;", 29, "", std::string_view::npos},
      {32, "", 0, "&", std::string_view::npos},
      {0, "@", 32, "&", 0},
      {1, "@", 64, "&", 1},
  };
  for (const auto& c : cases) {
    std::string text(c.before, 'z');
    text.append(c.middle).append(c.after, 'z').append(c.last);
    for (const ByteScan scan : scans) EXPECT_EQ(last_at_sign_candidate(text, scan), c.candidate) << text;
  }
}

// Random texts of the bytes and pieces that make and nearly make a
// candidate, at every length and offset in the words and blocks.
TEST(LastAtSignCandidate, AsAPlainReadingFindsIt) {
  const std::string_view pieces[] = {"@",      "&",     "&#",  "&#x", "&#X",  "&commat", "&comma", "&amp;",
                                     "&#064;", "&#x40", "&#6", "40",  "64",   "0",       "4",      ";",
                                     "a",      "A",     "'",   "f",   "\x80", "\x00"sv, "bbbbbbbbbbbb"};
  std::mt19937 random(17);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const std::size_t length = random() % (round % 10 == 0 ? 400 : 60);
    while (text.size() < length) {
      // Mostly filler, so that the candidates stand apart in some texts.
      const std::size_t pick = random() % (std::size(pieces) + 8);
      text += pick < std::size(pieces) ? pieces[pick] : std::string_view("xyzw");
    }
    const ByteScan scan = scans[round % 2];
    ASSERT_EQ(last_at_sign_candidate(text, scan), last_candidate_byte_by_byte(text)) << text;
    // A part of the text with a candidate, its references cut at either
    // end, begins at or before a possible one and ends after it.
    const std::size_t begin = text.empty() ? 0 : random() % text.size();
    const std::size_t end = begin + (text.size() == begin ? 0 : random() % (text.size() - begin + 1));
    const std::size_t possible = next_possible_at_sign(text, begin, scan);
    if (last_at_sign_candidate(std::string_view(text).substr(begin, end - begin), scan) != std::string_view::npos) {
      ASSERT_LT(possible, end) << text << " from " << begin << " to " << end;
    }
    // It is the first "@", or "&" before "c" or "#" or at the end.
    std::size_t first = begin;
    while (first < text.size() && !(text[first] == '@' || (text[first] == '&' && (first + 1 == text.size() ||
                                                                                  text[first + 1] == 'c' ||
                                                                                  text[first + 1] == '#')))) {
      ++first;
    }
    ASSERT_EQ(possible, first == text.size() ? std::string_view::npos : first) << text << " from " << begin;
  }
}

}  // namespace
