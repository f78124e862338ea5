// Unicode text: user-perceived characters, trimming of Unicode white space, root-locale lower-casing,
// and bytes that are not UTF-8 kept as they are.
#include <gtest/gtest.h>

#include "platform/foundation/UnicodeText.h"

namespace quillmere::platform {
namespace {

TEST(UnicodeText, CharactersAreExtendedGraphemeClusters) {
  struct Row {
    const char* text;
    std::vector<std::size_t> starts;
  };
  const Row rows[] = {
      {"", {}},
      {"abc", {0, 1, 2}},
      {"e\u0301x", {0, 3}},                       // e with a combining acute, then x
      {"\U0001F1E9\U0001F1EA!", {0, 8}},          // a flag of two regional indicators
      {"\U0001F469\u200D\U0001F4BB", {0}},        // a joined emoji sequence
      {"\r\nz", {0, 2}},                          // CR LF is one character
      {"a\xFF" "b", {0, 1, 2}},                   // an invalid byte counts on its own
  };
  for (const Row& row : rows) {
    EXPECT_EQ(UnicodeText::characterStarts(row.text), row.starts) << row.text;
  }
  EXPECT_EQ(UnicodeText::characterCount("Cafe\u0301"), 4u);
}

TEST(UnicodeText, TrimmingTakesUnicodeWhiteSpaceFromBothEnds) {
  EXPECT_EQ(UnicodeText::trimmingWhitespaceAndNewlines(" \t\n id \r\n"), "id");
  EXPECT_EQ(UnicodeText::trimmingWhitespaceAndNewlines("\u00A0\u2003id\u2028\u3000"), "id");
  EXPECT_EQ(UnicodeText::trimmingWhitespaceAndNewlines("a b"), "a b");
  EXPECT_EQ(UnicodeText::trimmingWhitespaceAndNewlines("\u2003 \n"), "");
  EXPECT_EQ(UnicodeText::trimmingWhitespaceAndNewlines("\xFF "), "\xFF");
  // Visible ASCII at both ends leaves the text whole; white space at either end alone is still trimmed.
  EXPECT_EQ(UnicodeText::trimmingWhitespaceAndNewlines("a\u2003 b"), "a\u2003 b");
  EXPECT_EQ(UnicodeText::trimmingWhitespaceAndNewlines("x\u00A0"), "x");
  EXPECT_EQ(UnicodeText::trimmingWhitespaceAndNewlines("\u3000x"), "x");
  EXPECT_EQ(UnicodeText::trimmingWhitespaceAndNewlines("\x7Fx"), "\x7Fx");
}

TEST(UnicodeText, LowerCasingIsUnicodesAndKeepsInvalidBytes) {
  EXPECT_EQ(UnicodeText::lowercased("WindowServer"), "windowserver");
  EXPECT_EQ(UnicodeText::lowercased("ÄRGER ÉTÉ ΣΟΦΙΑ"), "ärger été σοφια");
  EXPECT_EQ(UnicodeText::lowercased("I"), "i");  // the root locale, not Turkish
  EXPECT_EQ(UnicodeText::lowercased("A\xFF" "B"), "a\xFF" "b");
}

TEST(UnicodeText, StandardOrderIgnoresCaseAndComparesNumbersByValue) {
  struct Row {
    const char* a;
    const char* b;
    int sign;
  };
  const Row rows[] = {
      {"App 9", "App 10", -1}, {"notes", "Notes", 0}, {"Alpha", "beta", -1}, {"éditeur", "Zed", -1}, {"b", "a", 1},
  };
  for (const Row& row : rows) {
    const int r = UnicodeText::standardCompare(row.a, row.b);
    EXPECT_EQ((r > 0) - (r < 0), row.sign) << row.a << " / " << row.b;
  }
}

TEST(UnicodeText, CanonicallyEqualTextsAreOneTextWhateverTheirForm) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"Caf\u00e9", "Cafe\u0301", true},            // precomposed and decomposed
      {"\u1e69", "s\u0323\u0307", true},             // marks in either order of their classes
      {"\u1e69", "s\u0307\u0323", true},
      {"Caf\u00e9", "Cafe", false},                   // the accent counts
      {"Caf\u00e9", "CAF\u00c9", false},             // so does case
      {"\ufb01", "fi", false},                        // compatibility forms are other texts
      {"a\xff", "a\xff", true},                     // invalid bytes: by the bytes
      {"a\xff", "a\xfe", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UnicodeText::canonicallyEqual(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(UnicodeText, StandardContainsIgnoresCaseAndDiacritics) {
  EXPECT_TRUE(UnicodeText::standardContains("Éditeur de texte", "edit"));
  EXPECT_TRUE(UnicodeText::standardContains("com.example.Terminal", "TERM"));
  EXPECT_TRUE(UnicodeText::standardContains("Café", "cafe"));
  EXPECT_TRUE(UnicodeText::standardContains("anything", ""));
  EXPECT_FALSE(UnicodeText::standardContains("Notes", "note s"));
  EXPECT_FALSE(UnicodeText::standardContains("", "a"));
}

TEST(UnicodeText, OutsideTextIsMadeValidUTF8AndNamesLoseTheirControlCharacters) {
  struct Row {
    std::string text, valid, escaped;
  };
  const Row rows[] = {
      {"plain", "plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xFF", "\xEF\xBF\xBD", "\\xff"},
      {"a\xC3", "a\xEF\xBF\xBD", "a\\xc3"},                              // cut short at the end
      {"\xE2\x82z", "\xEF\xBF\xBDz", "\\xe2\\x82z"},                     // one replacement for the maximal part
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "\\xed\\xa0\\x80"},  // a surrogate is never UTF-8
      {"\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD", "\\xc0\\x80"},              // nor an overlong NUL
  };
  for (const Row& row : rows) {
    EXPECT_EQ(UnicodeText::validUTF8(row.text), row.valid) << row.text;
    EXPECT_EQ(UnicodeText::isValidUTF8(row.text), row.text == row.valid) << row.text;
    EXPECT_TRUE(UnicodeText::isValidUTF8(row.valid));
    EXPECT_EQ(UnicodeText::escapingInvalidUTF8(row.text), row.escaped) << "for a log line: " << row.valid;
  }
  EXPECT_EQ(UnicodeText::withoutControlCharacters(std::string("a\0b\tc\nd\x1B[1m\x7F\xC2\x85" "e", 16)), "abcd[1me");
  EXPECT_EQ(UnicodeText::withoutControlCharacters("keeps \xE2\x80\x8D joiners and \xC2\xA0 spaces"),
            "keeps \xE2\x80\x8D joiners and \xC2\xA0 spaces");
}

// `count` combining acute accents, which join the character before them.
std::string repeatedAccents(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "\xCC\x81";
  return out;
}

TEST(UnicodeText, APrefixIsOfWholeCharacters) {
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // one character, 18 bytes
  EXPECT_EQ(UnicodeText::prefix("abcdef", 3, 100), "abc");
  EXPECT_EQ(UnicodeText::prefix("abc", 3, 100), "abc");
  EXPECT_EQ(UnicodeText::prefix("e\xCC\x81" "e\xCC\x81", 1, 100), "e\xCC\x81") << "an accent stays with its letter";
  EXPECT_EQ(UnicodeText::prefix("a" + family + "b", 3, 100), "a" + family + "b");
  EXPECT_EQ(UnicodeText::prefix("a" + family + "b", 2, 100), "a" + family);
  EXPECT_EQ(UnicodeText::prefix("a" + family + "b", 3, 10), "a") << "the byte bound cuts before a character that does not fit";
  // A long text is read only as far as the bound and the code point after it; what follows a cut there
  // still decides whether the character before it is whole.
  const std::string accents = repeatedAccents(20);
  EXPECT_EQ(UnicodeText::prefix("aaaae" + accents + std::string(1000, 'z'), 100, 5), "aaaa");
  EXPECT_EQ(UnicodeText::prefix("aaaae" + accents + std::string(1000, 'z'), 100, 4 + 1 + accents.size()), "aaaae" + accents);
  EXPECT_EQ(UnicodeText::prefix(std::string(10, 'a') + family + std::string(1000, 'z'), 100, 27), std::string(10, 'a'));
  EXPECT_EQ(UnicodeText::prefix(std::string(10, 'a') + family + std::string(1000, 'z'), 100, 28), std::string(10, 'a') + family);
  EXPECT_EQ(UnicodeText::prefix(std::string(1 << 20, 'x'), 4, 16), "xxxx");
}

}  // namespace
}  // namespace quillmere::platform
