/*
 * Reads and converts a value kept in one variant, v_. The get methods answer only when the variant
 * holds exactly the kind asked for, while the coerced methods switch on kind() and convert between
 * booleans, numbers and text, with a fixed result for the other kinds. Text becomes a number
 * through parsers that take a leading number and ignore what follows. description() calls itself
 * for nested arrays and dictionaries. sanitizedUtf8 uses none of this state and repairs a byte
 * string on its own.
 */
#include "platform/foundation/DefaultsValue.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <locale.h>
#include <stdlib.h>

namespace quillmere::platform {

namespace {

// A fixed ASCII set, so the result depends on no locale and bytes above 0x7F are never white
// space.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Folds ASCII letters only; other bytes must match exactly.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Converting a double outside the integer's range is undefined behaviour, so NaN, infinities and
// large values are settled before the cast.
std::int64_t clampToInt64(double d) {
  if (std::isnan(d)) return 0;
  // 2^63 is exactly representable; anything at or above it does not fit.
  if (d >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  if (d <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(d);  // truncates towards zero
}

// The leading integer of a text, as a text's integerValue reads it: white space, a sign, digits.
std::int64_t leadingInteger(std::string_view s) {
  // " -42abc" gives -42, and a text with no leading digits gives 0.
  std::size_t i = 0;
  while (i < s.size() && isSpace(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // Accumulate as a negative number so that the minimum fits.
  std::int64_t value = 0;
  constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    int digit = s[i] - '0';
    // Tests before multiplying, since signed overflow is undefined. Division truncates towards
    // zero, which makes the bound exact: with value at -922337203685477580, a digit 8 has that
    // same bound and passes, reaching the minimum, while a digit 9 has the bound
    // -922337203685477579 and clamps.
    if (value < (min + digit) / 10) return negative ? min : std::numeric_limits<std::int64_t>::max();
    value = value * 10 - digit;
  }
  if (negative) return value;
  // The minimum has no positive counterpart, so "9223372036854775808" clamps to the maximum
  // instead of being negated.
  return value == min ? std::numeric_limits<std::int64_t>::max() : -value;
}

// The leading decimal number of a text: white space, sign, digits, point, digits, exponent.
double leadingDouble(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && isSpace(s[i])) ++i;
  std::size_t start = i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  // Counts digits on both sides of the point, so ".5" and "5." are numbers while "." and "-" read
  // as 0.
  std::size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    // Looks ahead with j and moves i only when a digit follows, so "2e+" reads as 2.
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && s[j] >= '0' && s[j] <= '9') {
      while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
      i = j;
    }
  }
  std::string_view number = s.substr(start, i - start);
  // from_chars accepts a leading minus but not a plus.
  if (!number.empty() && number.front() == '+') number.remove_prefix(1);
  double value = 0;
  auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Overflow reads as infinity and underflow as zero, as strtod says; its C locale keeps "." the point.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    // strtod_l needs a terminating null, which a view into the text doesn't have.
    std::string copy(number);
    return strtod_l(copy.c_str(), nullptr, cLocale);
  }
  return value;
}

std::string shortestDouble(double d) {
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  char buffer[64];
  // Without a precision, to_chars writes the shortest text that reads back as the same double,
  // such as "0.1"; the buffer is ample for that.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
  return std::string(buffer, result.ptr);
}

}  // namespace

DefaultsValue::DefaultsValue(const std::vector<std::string>& strings) {
  Array array;
  array.reserve(strings.size());
  for (const auto& s : strings) array.emplace_back(s);
  v_ = std::move(array);
}

std::optional<bool> DefaultsValue::getBool() const {
  if (auto* b = std::get_if<bool>(&v_)) return *b;
  return std::nullopt;
}
// No conversion: a real 1.0 or a text "1" gives none here, where coercedInteger gives 1.
std::optional<std::int64_t> DefaultsValue::getInteger() const {
  if (auto* i = std::get_if<std::int64_t>(&v_)) return *i;
  return std::nullopt;
}
std::optional<double> DefaultsValue::getDouble() const {
  if (auto* d = std::get_if<double>(&v_)) return *d;
  return std::nullopt;
}
std::optional<DefaultsValue::Date> DefaultsValue::getDate() const {
  if (auto* d = std::get_if<Date>(&v_)) return *d;
  return std::nullopt;
}
// This and the three below return a pointer into the value itself, null for another kind; it must
// not outlive the value or a change to it.
const std::string* DefaultsValue::getString() const { return std::get_if<std::string>(&v_); }
const DefaultsValue::Data* DefaultsValue::getData() const { return std::get_if<Data>(&v_); }
const DefaultsValue::Array* DefaultsValue::getArray() const { return std::get_if<Array>(&v_); }
const DefaultsValue::Dictionary* DefaultsValue::getDictionary() const { return std::get_if<Dictionary>(&v_); }

std::optional<std::vector<std::string>> DefaultsValue::getStringArray() const {
  const Array* array = getArray();
  if (!array) return std::nullopt;
  std::vector<std::string> strings;
  strings.reserve(array->size());
  for (const auto& element : *array) {
    const std::string* s = element.getString();
    // One element that isn't text refuses the whole array; an empty array gives an empty list, not
    // none.
    if (!s) return std::nullopt;
    strings.push_back(*s);
  }
  return strings;
}

bool DefaultsValue::coercedBool() const {
  switch (kind()) {
    case Kind::boolean: return std::get<bool>(v_);
    case Kind::integer: return std::get<std::int64_t>(v_) != 0;
    // NaN compares unequal to zero and so reads as true.
    case Kind::real: return std::get<double>(v_) != 0.0;
    case Kind::string: {
      const std::string& s = std::get<std::string>(v_);
      // Other texts are false, including "2", "on" and " 1", as nothing is trimmed or parsed.
      return equalsIgnoringCase(s, "yes") || equalsIgnoringCase(s, "true") || s == "1";
    }
    default: return false;
  }
}

std::int64_t DefaultsValue::coercedInteger() const {
  switch (kind()) {
    case Kind::boolean: return std::get<bool>(v_) ? 1 : 0;
    case Kind::integer: return std::get<std::int64_t>(v_);
    // Truncates: 2.9 gives 2 and -2.9 gives -2.
    case Kind::real: return clampToInt64(std::get<double>(v_));
    case Kind::string: return leadingInteger(std::get<std::string>(v_));
    default: return 0;
  }
}

double DefaultsValue::coercedDouble() const {
  switch (kind()) {
    case Kind::boolean: return std::get<bool>(v_) ? 1.0 : 0.0;
    // Integers beyond 2^53 may round: 9007199254740993 becomes 9007199254740992.
    case Kind::integer: return static_cast<double>(std::get<std::int64_t>(v_));
    case Kind::real: return std::get<double>(v_);
    case Kind::string: return leadingDouble(std::get<std::string>(v_));
    default: return 0.0;
  }
}

std::optional<std::string> DefaultsValue::coercedString() const {
  switch (kind()) {
    // Digits rather than words, unlike description(); coercedBool reads both back correctly.
    case Kind::boolean: return std::string(std::get<bool>(v_) ? "1" : "0");
    case Kind::integer: return std::to_string(std::get<std::int64_t>(v_));
    case Kind::real: return shortestDouble(std::get<double>(v_));
    case Kind::string: return std::get<std::string>(v_);
    default: return std::nullopt;
  }
}

std::string DefaultsValue::description() const {
  switch (kind()) {
    case Kind::null: return "null";
    case Kind::boolean: return std::get<bool>(v_) ? "true" : "false";
    case Kind::integer: return std::to_string(std::get<std::int64_t>(v_));
    case Kind::real: {
      std::string s = shortestDouble(std::get<double>(v_));
      // Keeps a real apart from an integer: 3 prints as "3.0". "1e+21" already shows an exponent,
      // and "inf" and "nan" have no digits, so they stay as they are.
      if (s.find_first_of(".eE") == std::string::npos && s.find_first_of("0123456789") != std::string::npos) s += ".0";
      return s;
    }
    case Kind::string: {
      std::string out = "\"";
      for (char c : std::get<std::string>(v_)) {
        // Only quotes and backslashes are escaped; a line break passes through unchanged.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
      }
      return out + "\"";
    }
    case Kind::data: return "<" + std::to_string(std::get<Data>(v_).size()) + " bytes>";
    case Kind::date: {
      auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::get<Date>(v_).time_since_epoch()).count();
      return "date(" + std::to_string(ns) + "ns)";
    }
    case Kind::array: {
      std::string out = "[";
      bool first = true;
      for (const auto& e : std::get<Array>(v_)) {
        if (!first) out += ", ";
        first = false;
        out += e.description();
      }
      return out + "]";
    }
    case Kind::dictionary: {
      std::string out = "{";
      bool first = true;
      for (const auto& [k, e] : std::get<Dictionary>(v_)) {
        if (!first) out += ", ";
        first = false;
        // Wrapping the key as a value gives it the same quotes and escapes as any text, as in
        // {"a": 1}.
        out += DefaultsValue(k).description() + ": " + e.description();
      }
      return out + "}";
    }
  }
  return {};
}

std::string sanitizedUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t n = text.size(), i = 0;
  static constexpr const char* kReplacement = "\xEF\xBF\xBD";
  while (i < n) {
    unsigned char c = s[i];
    std::size_t length = 0;
    // min is the smallest code point that needs this length; a lower result is an overlong form,
    // such as C0 80, which decodes to 0.
    std::uint32_t min = 0, cp = 0;
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      length = 2, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4, min = 0x10000, cp = c & 0x07;
    } else {
      // A continuation byte with no lead, or a byte from F8 up, is replaced alone.
      out += kReplacement;
      ++i;
      continue;
    }
    std::size_t j = 1;
    // Stops at the first byte that doesn't continue the sequence and leaves it for the next round:
    // E2 82 41 gives one replacement, then "A".
    for (; j < length && i + j < n && (s[i + j] & 0xC0) == 0x80; ++j) cp = (cp << 6) | (s[i + j] & 0x3F);
    // Refuses truncated and overlong sequences, values past the Unicode range, and surrogates: ED
    // A0 80 decodes to D800.
    if (j < length || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      // One replacement per maximal bad prefix, then go on after it.
      out += kReplacement;
      i += j;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

}  // namespace quillmere::platform
