// UnicodeText: the string operations the program needs beyond bytes, on UTF-8 text through ICU: the
// user-perceived characters (extended grapheme clusters), trimming of white space and new lines, and
// lower-casing that does not depend on the user's locale. A byte that is not valid UTF-8 counts as one
// character of its own, is never white space and is kept as it is. The checks and cleanings (validity,
// control characters, trimming, prefix) read a text in one pass without a record of every character, so
// a text from outside of any size costs no more than its copy. Any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::platform {

struct UnicodeText {
  // Byte offsets at which the text's extended grapheme clusters start; empty for empty text.
  static std::vector<std::size_t> characterStarts(std::string_view text);
  // The text's extended grapheme clusters, each as its own UTF-8 string.
  static std::vector<std::string> graphemeClusters(std::string_view text);
  // The number of extended grapheme clusters.
  static std::size_t characterCount(std::string_view text) { return characterStarts(text).size(); }
  // Without the leading and trailing characters of Unicode's White_Space property (spaces, tabs, line
  // and paragraph separators, no-break spaces, ...).
  static std::string trimmingWhitespaceAndNewlines(std::string_view text);
  // Lower-cased by Unicode's full case mapping in the root locale ("ÄBC" gives "äbc", "İ" gives "i̇").
  static std::string lowercased(std::string_view text);
  // Upper-cased the same way ("ébc" gives "ÉBC", "ß" gives "SS").
  static std::string uppercased(std::string_view text);
  // Whether one user-perceived character is uppercase: Unicode's Uppercase property for a single scalar;
  // for several, cased and left unchanged by upper-casing.
  static bool isUppercaseCharacter(std::string_view character);
  // The order of names in lists the user reads: case-insensitive, digits compared by their value ("9"
  // before "10"), in the root locale's collation. Negative, 0 or positive like strcmp.
  static int standardCompare(std::string_view a, std::string_view b);
  // Whether `text` contains `query` with case and diacritics ignored ("Éditeur" contains "edit"); an empty
  // query is contained in every text.
  static bool standardContains(std::string_view text, std::string_view query);
  // Whether two texts are one text in Unicode's canonical equivalence ("é" as one code point or as "e"
  // and a combining accent); case and every other difference count. Text that is not valid UTF-8
  // compares by its bytes.
  static bool canonicallyEqual(std::string_view a, std::string_view b);

  // Text that comes from outside (a key event, another application, a record of another computer) made
  // valid UTF-8: each ill-formed sequence becomes U+FFFD, the rest is kept byte for byte.
  static bool isValidUTF8(std::string_view text);
  static std::string validUTF8(std::string_view text);
  // The same text for a log line: each byte of an ill-formed sequence written as \xNN, so that a log
  // stays text and shows what came in.
  static std::string escapingInvalidUTF8(std::string_view text);
  // Without the control characters (general category Cc: NUL, tab, line feed, escape, DEL, C1, ...).
  static std::string withoutControlCharacters(std::string_view text);
  // The first whole characters of `text`: at most `characters` of them and at most `bytes` bytes. Only
  // the first `bytes` bytes and a few more are read, whatever the text's length.
  static std::string prefix(std::string_view text, std::size_t characters, std::size_t bytes);
};

}  // namespace quillmere::platform
