// The nesting depth counted before a JSON text is parsed: brackets outside strings count, those inside
// strings do not, an escaped quote does not end a string, and the count stops once past the limit.
#include "platform/foundation/JSONNesting.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace quillmere::platform {
namespace {

// The count one byte at a time, as the definition reads.
std::size_t byteByByte(std::string_view text, std::size_t limit) {
  std::size_t depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      if (deepest > limit) return deepest;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

TEST(JSONNesting, CountsBracketsOutsideStringsOnly) {
  struct Case {
    const char* text;
    std::size_t depth;
  };
  const Case cases[] = {
      {"", 0},
      {"42", 0},
      {"[]", 1},
      {"{\"a\": [1, {\"b\": []}]}", 4},
      {"[\"[[[{{{\"]", 1},
      {"[\"a\\\"[[[\"]", 1},         // an escaped quote stays inside the string
      {"[\"a\\\\\"[[]]]", 3},        // an escaped backslash does not escape the quote after it
      {"[\"a\\\\\\\"[\"]", 1},       // three backslashes: the quote is escaped
      {"[\"unterminated [[[[", 1},  // the rest of the text is the string
      {"]]][[", 2},                 // closing brackets below zero are ignored
      {"[\"\\\\\"]", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(jsonNestingDepth(c.text, 64), c.depth) << c.text;
    EXPECT_EQ(byteByByte(c.text, 64), c.depth) << c.text;
  }
}

TEST(JSONNesting, StopsOncePastTheLimit) {
  const std::string deep = std::string(1000, '[') + std::string(1000, ']');
  EXPECT_EQ(jsonNestingDepth(deep, 64), 65u);
  EXPECT_EQ(jsonNestingDepth(deep, 2000), 1000u);
}

TEST(JSONNesting, AgreesWithTheByteByByteCountOnRandomTexts) {
  std::mt19937 random(7);
  const char alphabet[] = {'"', '\\', '[', ']', '{', '}', 'a', ' '};
  for (int round = 0; round < 5000; ++round) {
    std::string text(random() % 40, ' ');
    for (char& c : text) c = alphabet[random() % sizeof alphabet];
    for (std::size_t limit : {std::size_t{2}, std::size_t{64}})
      ASSERT_EQ(jsonNestingDepth(text, limit), byteByByte(text, limit)) << text;
  }
}

}  // namespace
}  // namespace quillmere::platform
