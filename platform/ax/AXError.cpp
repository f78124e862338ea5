/*
 * Gives an error code its system constant's name, or its number when it has none. AXValue's
 * description prints the errors it holds through this.
 */
#include "platform/ax/AXError.h"

namespace quillmere::platform {

std::string axErrorName(AXError e) {
  // There is no default label, so a compiler that checks switches can warn when an enumerator is
  // added without a name here.
  switch (e) {
    case AXError::success: return "kAXErrorSuccess";
    case AXError::failure: return "kAXErrorFailure";
    case AXError::illegalArgument: return "kAXErrorIllegalArgument";
    case AXError::invalidUIElement: return "kAXErrorInvalidUIElement";
    case AXError::invalidUIElementObserver: return "kAXErrorInvalidUIElementObserver";
    case AXError::cannotComplete: return "kAXErrorCannotComplete";
    case AXError::attributeUnsupported: return "kAXErrorAttributeUnsupported";
    case AXError::actionUnsupported: return "kAXErrorActionUnsupported";
    case AXError::notificationUnsupported: return "kAXErrorNotificationUnsupported";
    case AXError::notImplemented: return "kAXErrorNotImplemented";
    case AXError::notificationAlreadyRegistered: return "kAXErrorNotificationAlreadyRegistered";
    case AXError::notificationNotRegistered: return "kAXErrorNotificationNotRegistered";
    case AXError::apiDisabled: return "kAXErrorAPIDisabled";
    case AXError::noValue: return "kAXErrorNoValue";
    case AXError::parameterizedAttributeUnsupported: return "kAXErrorParameterizedAttributeUnsupported";
    case AXError::notEnoughPrecision: return "kAXErrorNotEnoughPrecision";
  }
  // axErrorFromCode casts numbers without checking them, so a value outside the enumerators can
  // get here: -1 gives "kAXError(-1)".
  return "kAXError(" + std::to_string(code(e)) + ")";
}

}  // namespace quillmere::platform
