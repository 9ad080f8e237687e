/*
 * Checks decimal references at the values where the digit count changes and at the ends of the
 * byte and code point ranges. Each case goes through both the stream writer and the buffer
 * formatter, which must agree with the same expected text.
 */
#include "reference.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

std::string reference_of(char32_t value) {
  testing::internal::CaptureStdout();
  write_character_reference(value);
  return testing::internal::GetCapturedStdout();
}

TEST(CharacterReference, DecimalWithoutPadding) {
  const struct {
    char32_t value;
    const char* reference;
  } cases[] = {
      // Bytes.
      {1, "&#1;"},     {7, "&#7;"},     {9, "&#9;"},     {10, "&#10;"},   {46, "&#46;"},
      {64, "&#64;"},   {97, "&#97;"},   {99, "&#99;"},   {100, "&#100;"}, {128, "&#128;"},
      {200, "&#200;"}, {233, "&#233;"}, {255, "&#255;"},
      // Code points, up to the last one.
      {256, "&#256;"}, {999, "&#999;"}, {1000, "&#1000;"}, {8364, "&#8364;"}, {10000, "&#10000;"},
      {65535, "&#65535;"}, {100000, "&#100000;"}, {128512, "&#128512;"}, {1000000, "&#1000000;"},
      {0x10FFFF, "&#1114111;"},
  };
  for (const auto& c : cases) {
    // The cast makes a failure print the value as a number.
    EXPECT_EQ(reference_of(c.value), c.reference) << std::uint32_t{c.value};
    char buffer[max_reference_length];
    // The string takes the returned length, since the buffer has no terminator.
    EXPECT_EQ(std::string(buffer, format_character_reference(c.value, buffer)), c.reference);
  }
}

}  // namespace
