// AXValue: a value read from or written to an Accessibility attribute. Recursive (lists of values), so a
// wrapper around the variant. No value (std::monostate) is what a read gives for an absent value.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/ax/AXElement.h"
#include "platform/ax/AXError.h"
#include "platform/foundation/Geometry.h"

namespace quillmere::platform {

struct AXRange {
  int64_t location{0};
  int64_t length{0};
  friend bool operator==(const AXRange&, const AXRange&) = default;
};

// An object of a type the callers do not decode (a foreign CF object): its type id and a description.
struct AXOpaque {
  uint64_t typeId{0};
  std::string description;
  friend bool operator==(const AXOpaque&, const AXOpaque&) = default;
};

// The type id of a URL object (CFURL); its description is the URL's absolute string.
inline constexpr uint64_t kAXURLTypeID = 29;

struct AXValue {
  using Variant = std::variant<std::monostate, bool, int64_t, double, std::string, Point, Size, Rect, AXRange,
                               AXError, AXElement, std::vector<AXValue>, AXOpaque>;
  Variant v;

  AXValue() = default;
  AXValue(bool b) : v(b) {}  // NOLINT: values convert implicitly, as bridged objects do
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  AXValue(T i) : v(static_cast<int64_t>(i)) {}  // NOLINT
  AXValue(double d) : v(d) {}                     // NOLINT
  AXValue(std::string s) : v(std::move(s)) {}     // NOLINT
  AXValue(const char* s) : v(std::string(s)) {}   // NOLINT
  AXValue(Point p) : v(p) {}                      // NOLINT
  AXValue(Size s) : v(s) {}                       // NOLINT
  AXValue(Rect r) : v(r) {}                       // NOLINT
  AXValue(AXRange r) : v(r) {}                    // NOLINT
  AXValue(AXError e) : v(e) {}                    // NOLINT
  AXValue(AXElement e) : v(e) {}                  // NOLINT
  AXValue(std::vector<AXValue> list) : v(std::move(list)) {}  // NOLINT
  AXValue(AXOpaque o) : v(std::move(o)) {}                    // NOLINT

  bool isNone() const { return std::holds_alternative<std::monostate>(v); }
  template <typename T>
  bool is() const {
    return std::holds_alternative<T>(v);
  }
  // The value when it holds a T, else nullptr.
  template <typename T>
  const T* get() const {
    return std::get_if<T>(&v);
  }
  // A list of elements when the value is a list holding elements only (an empty list included).
  bool isElementList() const;
  std::vector<AXElement> elements() const;

  // For logs and test failures: "(10, 20)", "\"Title\"", "[<AXUIElement ...>, ...]".
  std::string description() const;

  friend bool operator==(const AXValue& a, const AXValue& b);
};

}  // namespace quillmere::platform
