// The typed layer over the platform's Accessibility interface that every engine uses on other
// applications' windows: typed attribute reads with one fixed error mapping, batched reads, writes,
// hit-testing, actions, children, the system-wide element, and the messaging time-out policy.
//
//   AXUIElement window = ...;
//   auto position = window.attribute<Point>("AXPosition");   // Expected<optional<Point>, AXError>
//   if (!position) return;                                    // an Accessibility failure
//   if (!*position) ...;                                      // no such value (noValue, unsupported)
//   AXTimeoutPolicy::withTimeout(AXTimeoutPolicy::pointerTimeout, app, [&] { return app.element(at: p); });
//
// Failures are AXError values in an Expected (never exceptions). The layer keeps no state and takes no
// lock; each call blocks until the other application answers or the element's messaging time-out passes.
// Calls go to the installed platform's Accessibility.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/ax/AXElement.h"
#include "platform/ax/AXError.h"
#include "platform/ax/AXValue.h"
#include "platform/foundation/Expected.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

using platform::AXElement;
using platform::AXError;
using platform::AXValue;

// The signatures of the platform's copy calls, for callers that read through a function of their own.
using AXCopyAttributeFunction = std::function<AXError(const AXElement&, std::string_view, AXValue&)>;
using AXCopyMultipleAttributesFunction =
    std::function<AXError(const AXElement&, std::span<const std::string>, std::vector<AXValue>&)>;

class AXUIElement;

// Conversion of a read value to the requested type, as the system's bridging does it: numbers and
// Booleans convert between each other only when exact; lists convert when every item does.
template <typename T>
struct AXBridge;

// Packing of values for writes and unpacking of reads. Values arrive already typed from the platform;
// a read's texts (a title, a role, inside lists too) are made valid UTF-8, U+FFFD for what is not, since
// another application may hand over any bytes.
struct AXValueCoding {
  static AXValue encode(AXValue value) { return value; }
  static AXValue decode(AXValue value);
};

class AXUIElement {
 public:
  // Attribute names the platform headers lack; each built afresh when asked for.
  static std::string fullScreenAttribute() { return "AXFullScreen"; }
  static std::string enhancedUserInterfaceAttribute() { return "AXEnhancedUserInterface"; }
  static std::string minSizeAttribute() { return "AXMinSize"; }
  static std::string minimumSizeAttribute() { return "AXMinimumSize"; }
  static constexpr const char* childrenAttribute = "AXChildren";

  AXUIElement() = default;
  AXUIElement(AXElement element) : object_(element) {}  // NOLINT: an element is an element object
  // Any object handed over by the platform; operations with the element check refuse non-elements.
  static AXUIElement fromObject(AXValue object) {
    AXUIElement e;
    e.object_ = std::move(object);
    return e;
  }

  // The element; the null element when the object is not one.
  AXElement element() const;
  const AXValue& object() const { return object_; }

  // The system-wide element, its messaging time-out set to 1 s.
  static AXUIElement systemWide();

  // Logs "Expected an AXUIElement, got CF type <n>" and fails with illegalArgument when the object is not
  // an element.
  platform::Expected<void, AXError> requireElementType() const;

  // Typed read: none for noValue and attributeUnsupported (and a success without a value); any other
  // code fails; a value of another type fails with illegalArgument (without a log line).
  template <typename T>
  platform::Expected<std::optional<T>, AXError> attribute(std::string_view name) const {
    return convert<T>(copyRaw(name, nullptr));
  }
  template <typename T>
  platform::Expected<std::optional<T>, AXError> attribute(std::string_view name,
                                                          const AXCopyAttributeFunction& copy) const {
    return convert<T>(copyRaw(name, &copy));
  }
  platform::Expected<std::optional<std::vector<AXUIElement>>, AXError> elementsAttribute(
      std::string_view name, const AXCopyAttributeFunction& copy) const;

  // Several attributes in one exchange: a name whose read fails on its own is left out; a name given
  // twice keeps its last value.
  platform::Expected<std::map<std::string, AXValue, std::less<>>, AXError> attributeValues(
      std::span<const std::string> names) const;
  platform::Expected<std::map<std::string, AXValue, std::less<>>, AXError> attributeValues(
      std::span<const std::string> names, const AXCopyMultipleAttributesFunction& copy) const;
  // The same exchange answered in the names' order, each value decoded, or none where its read failed:
  // for a reader that knows its names' places, as the switcher's of each window at every opening, without
  // a map made and searched for every element.
  platform::Expected<std::vector<AXValue>, AXError> attributeValuesInOrder(std::span<const std::string> names) const;

  // The number of values of a list attribute, and up to `maxValues` of them from `index`, each one exchange.
  platform::Expected<std::int64_t, AXError> attributeValueCount(std::string_view name) const;
  platform::Expected<std::vector<AXValue>, AXError> attributeValues(std::string_view name, std::int64_t index,
                                                                    std::int64_t maxValues) const;

  platform::Expected<void, AXError> setAttribute(std::string_view name, const AXValue& value) const;
  platform::Expected<bool, AXError> isAttributeSettable(std::string_view name) const;
  // The element at a global point (coordinates passed as 32-bit floats).
  platform::Expected<std::optional<AXUIElement>, AXError> element(platform::Point at) const;
  platform::Expected<pid_t, AXError> pid() const;
  platform::Expected<std::vector<std::string>, AXError> actionNames() const;
  platform::Expected<void, AXError> performAction(std::string_view action) const;
  // Never fails: the empty list on any error or a value that is not a list of elements.
  std::vector<AXUIElement> children() const;
  std::vector<AXUIElement> children(const AXCopyAttributeFunction& copy) const;

  friend bool operator==(const AXUIElement&, const AXUIElement&) = default;

 private:
  struct RawRead {
    AXError error{AXError::success};
    AXValue value;
  };
  RawRead copyRaw(std::string_view name, const AXCopyAttributeFunction* copy) const;

  template <typename T>
  static platform::Expected<std::optional<T>, AXError> convert(RawRead read) {
    if (read.error == AXError::noValue || read.error == AXError::attributeUnsupported) return std::optional<T>{};
    if (read.error != AXError::success) return platform::unexpected(read.error);
    AXValue decoded = AXValueCoding::decode(std::move(read.value));
    if (decoded.isNone()) return std::optional<T>{};
    std::optional<T> value = AXBridge<T>::from(decoded);
    if (!value) return platform::unexpected(AXError::illegalArgument);
    return value;
  }

  AXValue object_{AXElement{}};
};

// The stand-in for a CF type id of each kind of object, as the element check reports it.
std::uint64_t axTypeID(const AXValue& object);
inline constexpr std::uint64_t kAXUIElementTypeID = 78;

template <>
struct AXBridge<AXValue> {
  static std::optional<AXValue> from(const AXValue& v) { return v; }
};
template <>
struct AXBridge<bool> {
  static std::optional<bool> from(const AXValue& v) {
    if (auto b = v.get<bool>()) return *b;
    if (auto i = v.get<std::int64_t>(); i && (*i == 0 || *i == 1)) return *i == 1;
    return std::nullopt;
  }
};
template <typename T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct AXBridge<T> {
  static std::optional<T> from(const AXValue& v) {
    std::optional<long double> n;
    if (auto i = v.get<std::int64_t>()) n = static_cast<long double>(*i);
    else if (auto d = v.get<double>()) n = *d;
    else if (auto b = v.get<bool>()) n = *b ? 1 : 0;
    if (!n || *n != static_cast<long double>(static_cast<std::int64_t>(*n))) return std::nullopt;
    auto whole = static_cast<std::int64_t>(*n);
    if (!std::in_range<T>(whole)) return std::nullopt;
    return static_cast<T>(whole);
  }
};
template <typename T>
  requires std::is_floating_point_v<T>
struct AXBridge<T> {
  static std::optional<T> from(const AXValue& v) {
    if (auto d = v.get<double>()) return static_cast<T>(*d);
    if (auto i = v.get<std::int64_t>()) return static_cast<T>(*i);
    if (auto b = v.get<bool>()) return static_cast<T>(*b ? 1 : 0);
    return std::nullopt;
  }
};
template <typename T>
  requires(std::is_same_v<T, std::string> || std::is_same_v<T, platform::Point> || std::is_same_v<T, platform::Size> ||
           std::is_same_v<T, platform::Rect> || std::is_same_v<T, platform::AXRange> ||
           std::is_same_v<T, AXError> || std::is_same_v<T, AXElement> || std::is_same_v<T, std::vector<AXValue>>)
struct AXBridge<T> {
  static std::optional<T> from(const AXValue& v) {
    if (auto value = v.get<T>()) return *value;
    return std::nullopt;
  }
};
template <>
struct AXBridge<AXUIElement> {
  static std::optional<AXUIElement> from(const AXValue& v) {
    if (auto e = v.get<AXElement>()) return AXUIElement(*e);
    return std::nullopt;
  }
};
template <typename Item>
  requires(!std::is_same_v<Item, AXValue>)
struct AXBridge<std::vector<Item>> {
  static std::optional<std::vector<Item>> from(const AXValue& v) {
    const auto* list = v.get<std::vector<AXValue>>();
    if (!list) return std::nullopt;
    std::vector<Item> out;
    out.reserve(list->size());
    for (const AXValue& item : *list) {
      auto converted = AXBridge<Item>::from(item);
      if (!converted) return std::nullopt;
      out.push_back(std::move(*converted));
    }
    return out;
  }
};

// How long a call may wait for an unresponsive application. The time-out belongs to the element object:
// withTimeout changes it for every user of that element while the body runs (main thread).
struct AXTimeoutPolicy {
  static constexpr float defaultTimeout = 1.0f;  // what an element is left with after a shortened call
  static constexpr float pointerTimeout = 0.1f;  // pointer tracking and hit-testing; every withTimeout
  static constexpr float shortTimeout = 0.25f;
  static constexpr float mediumTimeout = 0.5f;
  static constexpr float focusTimeout = 0.25f;

  // The system-wide element's time-out is the default for every element of the process: 1 s.
  static void configureSystemWideDefault();
  static void applySystemWideTimeout() { configureSystemWideDefault(); }
  static void setTimeout(float seconds, const AXUIElement& element);

  // Sets `seconds` on the element, runs `body`, then puts the element back to 1 s, also when the body
  // throws; answers the body's result.
  template <typename Body>
  static decltype(auto) withTimeout(float seconds, const AXUIElement& element, Body&& body) {
    setTimeout(seconds, element);
    struct Restore {
      const AXUIElement& element;
      ~Restore() { setTimeout(defaultTimeout, element); }
    } restore{element};
    return std::forward<Body>(body)();
  }
};

}  // namespace quillmere
