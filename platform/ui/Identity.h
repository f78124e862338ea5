// Identity: the explicit identity of a view (ForEach element ids, .id(_:), list selections), as a small
// hashable value made from integers, texts or any hashable value.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace quillmere::platform::ui {

class Identity {
 public:
  Identity() = default;
  template <std::integral T>
  Identity(T v) : value_(static_cast<int64_t>(v)) {}  // NOLINT: ids convert implicitly
  Identity(const char* s) : value_(std::string(s)) {}  // NOLINT
  Identity(std::string s) : value_(std::move(s)) {}    // NOLINT
  Identity(std::string_view s) : value_(std::string(s)) {}  // NOLINT
  // Any other hashable value, tagged by its type so that equal hashes of different types stay apart.
  template <class T>
    requires(!std::integral<T> && !std::is_convertible_v<T, std::string_view> &&
             !std::same_as<std::decay_t<T>, Identity> && requires(const T& t) { std::hash<T>{}(t); })
  static Identity of(const T& v) {
    Identity id;
    id.value_ = Hashed{std::hash<T>{}(v), &typeTag<T>};
    return id;
  }

  bool isEmpty() const { return std::holds_alternative<std::monostate>(value_); }
  std::size_t hash() const;
  std::string description() const;
  friend bool operator==(const Identity&, const Identity&) = default;

 private:
  struct Hashed {
    std::size_t hash{0};
    const void* type{nullptr};
    friend bool operator==(const Hashed&, const Hashed&) = default;
  };
  template <class T>
  static inline const char typeTag = 0;
  std::variant<std::monostate, int64_t, std::string, Hashed> value_;
};

inline std::ostream& operator<<(std::ostream& os, const Identity& id) { return os << id.description(); }

// Makes an Identity of any id a ForEach may be given.
template <class T>
Identity makeIdentity(const T& v) {
  if constexpr (std::is_same_v<std::decay_t<T>, Identity>)
    return v;
  else if constexpr (std::integral<T> || std::is_convertible_v<T, std::string_view>)
    return Identity(v);
  else
    return Identity::of(v);
}

}  // namespace quillmere::platform::ui

template <>
struct std::hash<quillmere::platform::ui::Identity> {
  std::size_t operator()(const quillmere::platform::ui::Identity& id) const { return id.hash(); }
};
