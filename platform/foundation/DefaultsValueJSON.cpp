/*
 * Turns a DefaultsValue into a JSON tree and back, both ways by recursion over arrays and
 * dictionaries. Kinds that JSON lacks become one-key objects whose key starts with "$"; fromJSON
 * offers each one-key object to decodeTag first and treats it as an ordinary dictionary when that
 * declines. The date and base64 text inside the tags comes from the function pairs further down,
 * which rest on the calendar and digit helpers. Nothing here keeps state between calls.
 */
#include "platform/foundation/DefaultsValueJSON.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace quillmere::platform {

namespace {

constexpr const char* kDataTag = "$data";
constexpr const char* kDateTag = "$date";
constexpr const char* kDoubleTag = "$double";
constexpr const char* kDictTag = "$dict";

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian; H. Hinnant's algorithms).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so that the leap day falls at the end of a year; January and
  // February belong to the year before. For 1970-01-01 this gives y 1969, era 4, yoe 369, doy 306
  // and doe 135080, and 4 * 146097 + 135080 - 719468 is 0.
  y -= m <= 2;
  // Division truncates towards zero, so negative years are shifted down first: year -1 gives era
  // -1 and yoe 399, not a negative yoe.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The three terms take out the leap days before the division by 365. On the last day of an era,
  // doe 146096, the sum is 145999 and yoe 399; without the final term it would be 146000 and 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

bool isLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// m must be 1 to 12, as it indexes the table unchecked; parseISO8601 tests the month before it
// calls this.
unsigned daysInMonth(std::int64_t y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

// Rounds towards minus infinity, where plain division rounds towards zero: -1 over 86400 gives -1,
// not 0. For a positive b the remainder is then never negative, which formatISO8601 needs for
// times before 1970.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// None means "not a tag": an unknown key, a payload of the wrong type or text that does not decode
// all reach the end, and the caller then keeps the object as a dictionary.
std::optional<DefaultsValue> decodeTag(const std::string& tag, const nlohmann::json& payload) {
  if (tag == kDataTag && payload.is_string()) {
    if (auto data = base64Decode(payload.get_ref<const std::string&>())) return DefaultsValue(std::move(*data));
  } else if (tag == kDateTag && payload.is_string()) {
    if (auto date = parseISO8601(payload.get_ref<const std::string&>())) return DefaultsValue(*date);
  } else if (tag == kDoubleTag && payload.is_string()) {
    const auto& s = payload.get_ref<const std::string&>();
    if (s == "nan") return DefaultsValue(std::numeric_limits<double>::quiet_NaN());
    if (s == "inf") return DefaultsValue(std::numeric_limits<double>::infinity());
    if (s == "-inf") return DefaultsValue(-std::numeric_limits<double>::infinity());
  } else if (tag == kDictTag && payload.is_object()) {
    DefaultsValue::Dictionary dictionary;
    // Only the wrapped object itself escapes the tag test; its values go through fromJSON, so tags
    // nested deeper still decode. {"$dict": {"$date": "x"}} thus gives a dictionary with the key
    // "$date".
    for (const auto& [key, value] : payload.items()) dictionary.emplace(key, fromJSON(value));
    return DefaultsValue(std::move(dictionary));
  }
  return std::nullopt;
}

}  // namespace

nlohmann::json toJSON(const DefaultsValue& value) {
  using Kind = DefaultsValue::Kind;
  switch (value.kind()) {
    case Kind::null: return nullptr;
    case Kind::boolean: return *value.getBool();
    case Kind::integer: return *value.getInteger();
    case Kind::real: {
      double d = *value.getDouble();
      // The JSON library writes NaN and infinities as null when it dumps a number, so they travel
      // as text.
      if (std::isnan(d)) return {{kDoubleTag, "nan"}};
      if (std::isinf(d)) return {{kDoubleTag, d < 0 ? "-inf" : "inf"}};
      return d;
    }
    case Kind::string: return *value.getString();
    case Kind::data: return {{kDataTag, base64Encode(*value.getData())}};
    case Kind::date: return {{kDateTag, formatISO8601(*value.getDate())}};
    case Kind::array: {
      nlohmann::json array = nlohmann::json::array();
      for (const auto& element : *value.getArray()) array.push_back(toJSON(element));
      return array;
    }
    case Kind::dictionary: {
      const auto& dictionary = *value.getDictionary();
      nlohmann::json object = nlohmann::json::object();
      for (const auto& [key, element] : dictionary) object[key] = toJSON(element);
      // A one-key dictionary whose key looks like a tag is wrapped, so it reads back as a dictionary.
      if (dictionary.size() == 1 && !dictionary.begin()->first.empty() && dictionary.begin()->first[0] == '$') {
        return {{kDictTag, std::move(object)}};
      }
      return object;
    }
  }
  return nullptr;
}

DefaultsValue fromJSON(const nlohmann::json& json) {
  using T = nlohmann::json::value_t;
  switch (json.type()) {
    case T::null:
    case T::discarded: return DefaultsValue();
    case T::boolean: return DefaultsValue(json.get<bool>());
    case T::number_integer: return DefaultsValue(json.get<std::int64_t>());
    // The parser gives non-negative integers this type, so an ordinary 5 comes through here and
    // must become a signed integer. Only above 9223372036854775807 is a double used, which may
    // round: 18446744073709551615 becomes 18446744073709551616.
    case T::number_unsigned: {
      auto u = json.get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return DefaultsValue(static_cast<std::int64_t>(u));
      }
      return DefaultsValue(static_cast<double>(u));
    }
    case T::number_float: return DefaultsValue(json.get<double>());
    case T::string: return DefaultsValue(json.get<std::string>());
    case T::binary: {
      const auto& b = json.get_binary();
      return DefaultsValue(DefaultsValue::Data(b.begin(), b.end()));
    }
    case T::array: {
      DefaultsValue::Array array;
      array.reserve(json.size());
      for (const auto& element : json) array.push_back(fromJSON(element));
      return DefaultsValue(std::move(array));
    }
    case T::object: {
      if (json.size() == 1) {
        auto it = json.begin();
        if (auto tagged = decodeTag(it.key(), it.value())) return std::move(*tagged);
      }
      DefaultsValue::Dictionary dictionary;
      for (const auto& [key, value] : json.items()) dictionary.emplace(key, fromJSON(value));
      return DefaultsValue(std::move(dictionary));
    }
  }
  return DefaultsValue();
}

std::string formatISO8601(DefaultsValue::Date date) {
  const std::int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(date.time_since_epoch()).count();
  // Half a second before 1970 is -500000000 ns: seconds becomes -1 and fraction 500000000, which
  // prints as 1969-12-31T23:59:59.5Z.
  const std::int64_t seconds = floorDiv(ns, 1'000'000'000);
  const std::int64_t fraction = ns - seconds * 1'000'000'000;
  const std::int64_t days = floorDiv(seconds, 86400);
  const std::int64_t secondOfDay = seconds - days * 86400;
  std::int64_t y;
  unsigned m, d;
  civilFromDays(days, y, m, d);
  char buffer[64];
  int n = std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02d:%02d:%02d", static_cast<long long>(y), m, d,
                        static_cast<int>(secondOfDay / 3600), static_cast<int>(secondOfDay / 60 % 60),
                        static_cast<int>(secondOfDay % 60));
  std::string text(buffer, static_cast<std::size_t>(n));
  if (fraction != 0) {
    char digits[16];
    // Padding to nine digits keeps the place value: 5000000 ns gives 005000000 and, without its
    // trailing zeros, ".005".
    std::snprintf(digits, sizeof digits, "%09lld", static_cast<long long>(fraction));
    std::string f(digits);
    while (!f.empty() && f.back() == '0') f.pop_back();
    text += "." + f;
  }
  return text + "Z";
}

std::optional<DefaultsValue::Date> parseISO8601(std::string_view s) {
  auto number = [&](std::size_t at, std::size_t count, int& out) {
    if (at + count > s.size()) return false;
    out = 0;
    for (std::size_t i = at; i < at + count; ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      out = out * 10 + (s[i] - '0');
    }
    return true;
  };
  int year, month, day, hour, minute, second;
  // Twenty characters is the shortest form, with the Z at index 19, so s[19] below can be read
  // without a further test.
  if (s.size() < 20 || !number(0, 4, year) || s[4] != '-' || !number(5, 2, month) || s[7] != '-' ||
      !number(8, 2, day) || s[10] != 'T' || !number(11, 2, hour) || s[13] != ':' || !number(14, 2, minute) ||
      s[16] != ':' || !number(17, 2, second)) {
    return std::nullopt;
  }
  std::size_t i = 19;
  std::int64_t fraction = 0;
  if (s[i] == '.') {
    std::size_t start = ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    std::size_t count = i - start;
    if (count == 0 || count > 9) return std::nullopt;
    for (std::size_t k = start; k < i; ++k) fraction = fraction * 10 + (s[k] - '0');
    for (std::size_t k = count; k < 9; ++k) fraction *= 10;
  }
  // The length is tested first, since a fraction that runs to the end of the text leaves i equal
  // to s.size(). The same test rejects anything after the Z.
  if (i + 1 != s.size() || s[i] != 'Z') return std::nullopt;
  // The month is checked before daysInMonth uses it as an index. A second of 60 is refused, so
  // leap seconds do not parse.
  if (month < 1 || month > 12 || day < 1 || static_cast<unsigned>(day) > daysInMonth(year, static_cast<unsigned>(month)) ||
      hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  const std::int64_t seconds = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
                               hour * 3600 + minute * 60 + second;
  std::int64_t ns;
  // 64-bit nanoseconds reach only about 292 years either side of 1970, so a well-formed date such
  // as 9999-12-31 gives none instead of wrapping.
  if (__builtin_mul_overflow(seconds, std::int64_t{1'000'000'000}, &ns) || __builtin_add_overflow(ns, fraction, &ns)) {
    return std::nullopt;
  }
  return DefaultsValue::Date(std::chrono::duration_cast<DefaultsValue::Date::duration>(std::chrono::nanoseconds(ns)));
}

std::string base64Encode(const DefaultsValue::Data& data) {
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Adding to i avoids size() - 2, which would wrap for fewer than two bytes. The loop leaves
  // zero, one or two bytes for the branches below.
  for (; i + 2 < data.size(); i += 3) {
    std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    out += kBase64Alphabet[(v >> 18) & 63];
    out += kBase64Alphabet[(v >> 12) & 63];
    out += kBase64Alphabet[(v >> 6) & 63];
    out += kBase64Alphabet[v & 63];
  }
  if (i + 1 == data.size()) {
    std::uint32_t v = data[i] << 16;
    out += kBase64Alphabet[(v >> 18) & 63];
    out += kBase64Alphabet[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == data.size()) {
    std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8);
    out += kBase64Alphabet[(v >> 18) & 63];
    out += kBase64Alphabet[(v >> 12) & 63];
    out += kBase64Alphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::optional<DefaultsValue::Data> base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  DefaultsValue::Data out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int a = base64Digit(text[i]), b = base64Digit(text[i + 1]);
    if (a < 0 || b < 0) return std::nullopt;
    if (last && text[i + 2] == '=' && text[i + 3] == '=') {
      // These bits would be dropped, so several texts could otherwise stand for the same byte:
      // "TQ==" is 0x4D, while "TR==" has b 17 and is refused.
      if (b & 0x0F) return std::nullopt;  // non-canonical padding bits
      out.push_back(static_cast<std::uint8_t>((a << 2) | (b >> 4)));
      break;
    }
    int c = base64Digit(text[i + 2]);
    if (c < 0) return std::nullopt;
    if (last && text[i + 3] == '=') {
      if (c & 0x03) return std::nullopt;
      out.push_back(static_cast<std::uint8_t>((a << 2) | (b >> 4)));
      out.push_back(static_cast<std::uint8_t>(((b & 0x0F) << 4) | (c >> 2)));
      break;
    }
    int d = base64Digit(text[i + 3]);
    if (d < 0) return std::nullopt;
    std::uint32_t v = (a << 18) | (b << 12) | (c << 6) | d;
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
  }
  return out;
}

}  // namespace quillmere::platform
