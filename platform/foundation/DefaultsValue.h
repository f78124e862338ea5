// DefaultsValue: one property-list value as the user defaults keep it (null, Boolean, 64-bit integer,
// double, text, data bytes, date, array, dictionary). A value type; Booleans and numbers stay distinct, so
// "is the stored object a Boolean" can be answered exactly. The JSON form lives in DefaultsValueJSON.h.
#pragma once

#include <chrono>
#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillmere::platform {

class DefaultsValue {
 public:
  using Array = std::vector<DefaultsValue>;
  using Dictionary = std::map<std::string, DefaultsValue, std::less<>>;
  using Data = std::vector<std::uint8_t>;
  using Date = std::chrono::system_clock::time_point;

  enum class Kind { null, boolean, integer, real, string, data, date, array, dictionary };

  DefaultsValue() = default;
  DefaultsValue(std::nullptr_t) {}  // NOLINT: implicit, like the other alternatives
  DefaultsValue(bool b) : v_(b) {}  // NOLINT
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
  DefaultsValue(T i) : v_(static_cast<std::int64_t>(i)) {}  // NOLINT
  DefaultsValue(double d) : v_(d) {}                        // NOLINT
  DefaultsValue(float d) : v_(static_cast<double>(d)) {}    // NOLINT
  DefaultsValue(const char* s) : v_(std::string(s)) {}      // NOLINT
  DefaultsValue(std::string s) : v_(std::move(s)) {}        // NOLINT
  DefaultsValue(std::string_view s) : v_(std::string(s)) {} // NOLINT
  DefaultsValue(Data d) : v_(std::move(d)) {}               // NOLINT
  DefaultsValue(Date d) : v_(d) {}                          // NOLINT
  DefaultsValue(Array a) : v_(std::move(a)) {}              // NOLINT
  DefaultsValue(Dictionary d) : v_(std::move(d)) {}         // NOLINT
  DefaultsValue(const std::vector<std::string>& strings);   // NOLINT: an array of texts

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool isNull() const { return kind() == Kind::null; }
  bool isBool() const { return kind() == Kind::boolean; }
  // An integer or a double (a Boolean is not a number here).
  bool isNumber() const { return kind() == Kind::integer || kind() == Kind::real; }
  bool isString() const { return kind() == Kind::string; }

  // Strict reads: the held value when it is of that kind, else none. No coercion.
  std::optional<bool> getBool() const;
  std::optional<std::int64_t> getInteger() const;
  std::optional<double> getDouble() const;  // real only
  std::optional<Date> getDate() const;
  const std::string* getString() const;
  const Data* getData() const;
  const Array* getArray() const;
  const Dictionary* getDictionary() const;
  // The elements when this is an array whose elements are all texts.
  std::optional<std::vector<std::string>> getStringArray() const;

  // Coercions of the user defaults (boolForKey:, integerForKey:, doubleForKey:, stringForKey:):
  // - Boolean: a number is true when non-zero; a text is true when it is "YES" or "true" (any case) or
  //   "1", any other text false; every other kind false.
  // - integer: a number (a double truncated towards zero, clamped to the 64-bit range); a Boolean 0 or 1;
  //   a text's leading integer after white space ("12abc" is 12, "abc" 0; clamped on overflow); else 0.
  // - double: a number; a Boolean 0 or 1; a text's leading decimal number ("2.5x" is 2.5); else 0.
  // - text: a text; a number's decimal text (a Boolean "1" or "0"); else none.
  bool coercedBool() const;
  std::int64_t coercedInteger() const;
  double coercedDouble() const;
  std::optional<std::string> coercedString() const;

  // A short, stable rendering for logs and test failures (not a storage format).
  std::string description() const;

  friend bool operator==(const DefaultsValue&, const DefaultsValue&) = default;

 private:
  std::variant<std::monostate, bool, std::int64_t, double, std::string, Data, Date, Array, Dictionary> v_;
};

// Replaces every invalid UTF-8 sequence with U+FFFD; valid text comes back unchanged.
std::string sanitizedUtf8(std::string_view text);

}  // namespace quillmere::platform
