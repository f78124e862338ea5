/*
 * Splits, lower-cases and trims UTF-8 text through ICU, with shortcuts for plain ASCII in the
 * first two. Splitting and trimming work on byte offsets and copy slices of the input, so
 * malformed bytes survive in their results. Lower-casing non-ASCII text goes through UTF-16
 * instead. The one lasting state is a break iterator kept for each thread.
 */
#include "core/services/UnicodeText.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace quillmere::unicode {

namespace {
bool isPlainASCII(std::string_view text) {
  // The loop variable is unsigned because plain char may be signed, and bytes from 0x80 up would
  // then compare as negative.
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}
}  // namespace

std::vector<std::string> graphemeClusters(std::string_view text) {
  std::vector<std::string> out;
  if (text.empty()) return out;
  // ASCII without carriage returns (CR LF is one character) splits one byte per character, the common title.
  if (isPlainASCII(text) && text.find('\r') == std::string_view::npos) {
    out.reserve(text.size());
    for (char c : text) out.emplace_back(1, c);
    return out;
  }
  // A break iterator carries its text and position, so threads cannot share one. If creation
  // fails, the null pointer stays for the life of the thread and its calls use the fallback below.
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    return U_SUCCESS(status) ? std::move(made) : nullptr;
  }();
  // Break the UTF-8 bytes in place; the boundaries are byte offsets.
  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  if (iterator && U_SUCCESS(status)) {
    iterator->setText(utext, status);
    if (U_SUCCESS(status)) {
      // Each pair of neighbouring boundaries delimits one character. For a two-byte é followed by
      // a, the boundaries 0, 2 and 3 give slices of 2 bytes and 1 byte.
      int32_t start = iterator->first();
      for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; start = end, end = iterator->next())
        out.emplace_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
      // The iterator's shallow copy of the text is replaced, never read, by the next call.
      utext_close(utext);
      return out;
    }
  }
  utext_close(utext);
  // No break rules: one code point per character.
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    int32_t start = i;
    UChar32 c;
    // Moves i forward by at least one byte even on malformed input, so the loop ends and no byte
    // is lost.
    U8_NEXT(bytes, i, length, c);
    out.emplace_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
  }
  return out;
}

std::string lowercased(std::string_view text) {
  if (isPlainASCII(text)) {
    std::string out(text);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

std::string trimmed(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t start = 0;
  while (start < length) {
    int32_t i = start;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    // A negative c marks a malformed sequence, which is kept and ends the trimming.
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    start = i;
  }
  int32_t end = length;
  while (end > start) {
    int32_t i = end;
    UChar32 c;
    // Passing start as the lower limit keeps the backward step out of the part already trimmed.
    // For " a\n" start is 1 and end becomes 2, leaving "a"; all-blank text has start equal to end
    // and skips this loop.
    U8_PREV(bytes, start, i, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = i;
  }
  return std::string(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

}  // namespace quillmere::unicode
