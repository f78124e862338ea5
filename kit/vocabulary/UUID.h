// UUID: a 128-bit identifier as a value, with the random (version 4) and name-based (version 5, SHA-1)
// forms of RFC 4122. Text is the 36-character hyphenated form; the program writes lower case and reads
// either case. Values are plain and may be used on any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

class UUID {
 public:
  using Bytes = std::array<std::uint8_t, 16>;

  // The nil UUID (all zero bits).
  constexpr UUID() = default;
  constexpr explicit UUID(const Bytes& bytes) : bytes_(bytes) {}

  // A fresh random UUID (version 4, variant 10) from the system's random source.
  static UUID random();
  // The name-based UUID of `name` in `nameSpace` (version 5): SHA-1 over the name space's 16 bytes and
  // the name's bytes, the first 16 digest bytes with the version and variant bits set.
  static UUID nameBased(const UUID& nameSpace, std::string_view name);

  // Parses "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" with hexadecimal digits in either case; anything else
  // (braces, missing hyphens, surrounding spaces) gives none.
  static std::optional<UUID> parse(std::string_view text);
  // For constants written in the source: a text that does not parse is a programming error (aborts).
  static UUID fromLiteral(std::string_view text);

  const Bytes& bytes() const { return bytes_; }
  std::string lowercaseText() const;
  std::string uppercaseText() const;
  bool isNil() const;

  friend bool operator==(const UUID&, const UUID&) = default;
  friend bool operator<(const UUID& a, const UUID& b) { return a.bytes_ < b.bytes_; }

 private:
  Bytes bytes_{};
};

}  // namespace quillmere

template <>
struct std::hash<quillmere::UUID> {
  std::size_t operator()(const quillmere::UUID& id) const noexcept {
    std::size_t h = 0;
    for (std::uint8_t b : id.bytes()) h = h * 131 + b;
    return h;
  }
};
