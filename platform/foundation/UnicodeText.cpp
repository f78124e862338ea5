#include "platform/foundation/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>

namespace quillmere::platform {

namespace {

// One decoded code point of UTF-8 text: its value (negative when the bytes are not valid UTF-8) and its
// byte range.
struct CodePoint {
  UChar32 value;
  std::size_t begin, end;
};

std::vector<CodePoint> decode(std::string_view text) {
  std::vector<CodePoint> points;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    const int32_t begin = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    points.push_back({c, static_cast<std::size_t>(begin), static_cast<std::size_t>(i)});
  }
  return points;
}

// Calls `each` with every code point of `text` in order, without holding them: the texts this reads may
// come from outside and be of any size.
template <typename Each>
void forEachCodePoint(std::string_view text, Each each) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    const int32_t begin = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (!each(CodePoint{c, static_cast<std::size_t>(begin), static_cast<std::size_t>(i)})) return;
  }
}

}  // namespace

std::vector<std::size_t> UnicodeText::characterStarts(std::string_view text) {
  std::vector<std::size_t> starts;
  if (text.empty()) return starts;
  // Break on UTF-16, then map each boundary back to the byte that starts its code point.
  const std::vector<CodePoint> points = decode(text);
  icu::UnicodeString utf16;
  std::vector<std::size_t> byteAt;  // UTF-16 index -> byte offset of the code point there
  for (const CodePoint& p : points) {
    const UChar32 c = p.value < 0 ? 0xFFFD : p.value;
    const int32_t before = utf16.length();
    utf16.append(c);
    for (int32_t k = before; k < utf16.length(); ++k) byteAt.push_back(p.begin);
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !it) {
    for (const CodePoint& p : points) starts.push_back(p.begin);
    return starts;
  }
  it->setText(utf16);
  for (int32_t b = it->first(); b != icu::BreakIterator::DONE && b < utf16.length(); b = it->next()) {
    starts.push_back(byteAt[static_cast<std::size_t>(b)]);
  }
  return starts;
}

std::string UnicodeText::trimmingWhitespaceAndNewlines(std::string_view text) {
  // Most names begin and end with a visible ASCII character, which is never white space and is a whole
  // code point on its own: nothing to trim, and no need to decode the name (start-up trims every name).
  auto visibleASCII = [](char c) { return c > 0x20 && c < 0x7F; };
  if (!text.empty() && visibleASCII(text.front()) && visibleASCII(text.back())) return std::string(text);
  auto space = [](const CodePoint& p) { return p.value >= 0 && u_isUWhiteSpace(p.value); };
  std::size_t first = std::string_view::npos, last = 0;
  forEachCodePoint(text, [&](const CodePoint& p) {
    if (space(p)) return true;
    if (first == std::string_view::npos) first = p.begin;
    last = p.end;
    return true;
  });
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, last - first));
}

namespace {
// Valid runs are mapped by `map`; an invalid byte is kept as it is.
template <typename Map>
std::string mapValidRuns(std::string_view text, Map map) {
  std::string out;
  out.reserve(text.size());
  const std::vector<CodePoint> points = decode(text);
  std::size_t i = 0;
  while (i < points.size()) {
    if (points[i].value < 0) {
      out.append(text.substr(points[i].begin, points[i].end - points[i].begin));
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < points.size() && points[j].value >= 0) ++j;
    const std::string_view run = text.substr(points[i].begin, points[j - 1].end - points[i].begin);
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(run.data(), static_cast<int32_t>(run.size())));
    map(s);
    s.toUTF8String(out);
    i = j;
  }
  return out;
}
}  // namespace

std::string UnicodeText::lowercased(std::string_view text) {
  return mapValidRuns(text, [](icu::UnicodeString& s) { s.toLower(icu::Locale::getRoot()); });
}

std::string UnicodeText::uppercased(std::string_view text) {
  return mapValidRuns(text, [](icu::UnicodeString& s) { s.toUpper(icu::Locale::getRoot()); });
}

bool UnicodeText::isUppercaseCharacter(std::string_view character) {
  const std::vector<CodePoint> points = decode(character);
  if (points.empty()) return false;
  for (const CodePoint& p : points)
    if (p.value < 0) return false;
  if (points.size() == 1) return u_hasBinaryProperty(points[0].value, UCHAR_UPPERCASE);
  bool cased = false;
  for (const CodePoint& p : points) cased = cased || u_hasBinaryProperty(p.value, UCHAR_CASED);
  return cased && uppercased(character) == character;
}

bool UnicodeText::isValidUTF8(std::string_view text) {
  bool valid = true;
  forEachCodePoint(text, [&](const CodePoint& p) { return valid = p.value >= 0; });
  return valid;
}

std::string UnicodeText::validUTF8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  forEachCodePoint(text, [&](const CodePoint& p) {
    if (p.value < 0) out += "\xEF\xBF\xBD";
    else out.append(text.substr(p.begin, p.end - p.begin));
    return true;
  });
  return out;
}

std::string UnicodeText::escapingInvalidUTF8(std::string_view text) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  forEachCodePoint(text, [&](const CodePoint& p) {
    if (p.value >= 0) {
      out.append(text.substr(p.begin, p.end - p.begin));
      return true;
    }
    for (std::size_t i = p.begin; i < p.end; ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      out += "\\x";
      out += digits[byte >> 4];
      out += digits[byte & 0xF];
    }
    return true;
  });
  return out;
}

std::string UnicodeText::withoutControlCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  forEachCodePoint(text, [&](const CodePoint& p) {
    if (p.value < 0 || u_charType(p.value) != U_CONTROL_CHAR) out.append(text.substr(p.begin, p.end - p.begin));
    return true;
  });
  return out;
}

std::string UnicodeText::prefix(std::string_view text, std::size_t characters, std::size_t bytes) {
  if (text.size() <= characters && text.size() <= bytes) return std::string(text);
  // Only the first `bytes` bytes can be kept, and whether a character ends within them shows in the code
  // point after it (at most 4 bytes): the rest of a long text is never looked at.
  const std::size_t reach = bytes >= text.size() || text.size() - bytes <= 4 ? text.size() : bytes + 4;
  const std::string_view window = text.substr(0, reach);
  const std::vector<std::size_t> starts = characterStarts(window);
  std::size_t end = 0;
  for (std::size_t i = 0; i < starts.size() && i < characters; ++i) {
    const std::size_t next = i + 1 < starts.size() ? starts[i + 1] : window.size();
    if (next > bytes) break;
    end = next;
  }
  return std::string(text.substr(0, end));
}

std::vector<std::string> UnicodeText::graphemeClusters(std::string_view text) {
  const auto starts = characterStarts(text);
  std::vector<std::string> clusters;
  clusters.reserve(starts.size());
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    clusters.emplace_back(text.substr(starts[i], end - starts[i]));
  }
  return clusters;
}

namespace {

icu::UnicodeString unicode(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// Decomposed, without combining marks, case-folded: what a search compares.
icu::UnicodeString searchFolded(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  icu::UnicodeString s = unicode(text);
  if (U_SUCCESS(status) && nfd) {
    icu::UnicodeString decomposed = nfd->normalize(s, status);
    if (U_SUCCESS(status)) s = decomposed;
  }
  icu::UnicodeString out;
  for (int32_t i = 0; i < s.length();) {
    const UChar32 c = s.char32At(i);
    if (u_charType(c) != U_NON_SPACING_MARK) out.append(c);
    i += U16_LENGTH(c);
  }
  out.foldCase();
  return out;
}

}  // namespace

int UnicodeText::standardCompare(std::string_view a, std::string_view b) {
  // One collator for the thread (the program compares on the main thread).
  thread_local std::unique_ptr<icu::Collator> collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return std::unique_ptr<icu::Collator>();
    c->setStrength(icu::Collator::SECONDARY);
    c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    return c;
  }();
  if (!collator) return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult r = collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                                   icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
  if (U_FAILURE(status)) return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  return r == UCOL_LESS ? -1 : (r == UCOL_EQUAL ? 0 : 1);
}

bool UnicodeText::standardContains(std::string_view text, std::string_view query) {
  if (query.empty()) return true;
  return searchFolded(text).indexOf(searchFolded(query)) >= 0;
}

bool UnicodeText::canonicallyEqual(std::string_view a, std::string_view b) {
  if (a == b) return true;
  if (!isValidUTF8(a) || !isValidUTF8(b)) return false;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status) || !nfd) return false;
  const icu::UnicodeString left = nfd->normalize(unicode(a), status);
  const icu::UnicodeString right = nfd->normalize(unicode(b), status);
  return U_SUCCESS(status) && left == right;
}

}  // namespace quillmere::platform
