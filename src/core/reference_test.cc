#include "reference.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string reference_of(unsigned char byte) {
  testing::internal::CaptureStdout();
  write_character_reference(byte);
  return testing::internal::GetCapturedStdout();
}

TEST(CharacterReference, DecimalWithoutPadding) {
  const struct {
    unsigned char byte;
    const char* reference;
  } cases[] = {
      {1, "&#1;"},     {7, "&#7;"},     {9, "&#9;"},     {10, "&#10;"},   {46, "&#46;"},
      {64, "&#64;"},   {97, "&#97;"},   {99, "&#99;"},   {100, "&#100;"}, {128, "&#128;"},
      {200, "&#200;"}, {233, "&#233;"}, {255, "&#255;"},
  };
  for (const auto& c : cases) EXPECT_EQ(reference_of(c.byte), c.reference) << int{c.byte};
}

}  // namespace
