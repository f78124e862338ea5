// AXError: the Accessibility error codes, with the system's numbers.
#pragma once

#include <cstdint>
#include <string>

namespace quillmere::platform {

enum class AXError : int32_t {
  success = 0,
  failure = -25200,
  illegalArgument = -25201,
  invalidUIElement = -25202,
  invalidUIElementObserver = -25203,
  cannotComplete = -25204,
  attributeUnsupported = -25205,
  actionUnsupported = -25206,
  notificationUnsupported = -25207,
  notImplemented = -25208,
  notificationAlreadyRegistered = -25209,
  notificationNotRegistered = -25210,
  apiDisabled = -25211,
  noValue = -25212,
  parameterizedAttributeUnsupported = -25213,
  notEnoughPrecision = -25214,
};

inline constexpr int32_t code(AXError e) { return static_cast<int32_t>(e); }
// A code from outside (a fault, a peer) as an AXError; unknown numbers stay as they are.
inline constexpr AXError axErrorFromCode(int32_t c) { return static_cast<AXError>(c); }

// "kAXErrorCannotComplete" and so on; "kAXError(<number>)" for numbers the system does not name.
std::string axErrorName(AXError e);

}  // namespace quillmere::platform
