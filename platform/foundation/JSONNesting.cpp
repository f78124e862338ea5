#include "platform/foundation/JSONNesting.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace quillmere::platform {

namespace {

// The bytes that matter outside a string; the rest (whitespace, numbers, words) is skipped.
constexpr std::array<bool, 256> kMarks = [] {
  std::array<bool, 256> marks{};
  for (unsigned char c : {'"', '[', '{', ']', '}'}) marks[c] = true;
  return marks;
}();

}  // namespace

std::size_t jsonNestingDepth(std::string_view text, std::size_t limit) {
  std::size_t depth = 0, deepest = 0;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    while (p < end && !kMarks[static_cast<unsigned char>(*p)]) ++p;
    if (p == end) break;
    const char c = *p++;
    if (c == '"') {
      // A string ends at the first quote after it that an even run of backslashes precedes (none
      // included); its bytes are skipped a block at a time, since they are most of a document.
      for (;;) {
        const void* found = std::memchr(p, '"', static_cast<std::size_t>(end - p));
        if (!found) return deepest;  // unterminated: the rest is string
        const char* quote = static_cast<const char*>(found);
        std::size_t slashes = 0;
        for (const char* b = quote; b > p && b[-1] == '\\'; --b) ++slashes;
        p = quote + 1;
        if (slashes % 2 == 0) break;
      }
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      if (deepest > limit) return deepest;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

}  // namespace quillmere::platform
