// The private window-server and application-services functions the full flavour looks up by name, each
// with the signature its callers use: connection ids and cursor types as 32-bit integers, desktop ids as
// 64-bit, error codes where 0 means success, property-list answers as DefaultsValue (none: the call gave
// nothing back). Also the paths of the two libraries and the names and selectors looked up.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "platform/appkit/Cursor.h"
#include "platform/ax/AXElement.h"
#include "platform/ax/AXError.h"
#include "platform/foundation/DefaultsValue.h"

namespace quillmere::platform::priv {

inline constexpr const char* kSkyLightPath = "/System/Library/PrivateFrameworks/SkyLight.framework/SkyLight";
inline constexpr const char* kHIServicesPath =
    "/System/Library/Frameworks/ApplicationServices.framework/Frameworks/HIServices.framework/HIServices";

// The process serial number of the process manager.
struct ProcessSerialNumber {
  std::uint32_t highLongOfPSN{0};
  std::uint32_t lowLongOfPSN{0};
  friend bool operator==(const ProcessSerialNumber&, const ProcessSerialNumber&) = default;
};

// An object of the object runtime, owned by reference counting (released when the last holder drops it).
using ObjCObject = std::shared_ptr<void>;

// Window server ("SkyLight").
using CGSDefaultConnectionFn = std::uint32_t();                                        // _CGSDefaultConnection
using SLSMainConnectionIDFn = std::uint32_t();                                         // SLSMainConnectionID
using CGSSetConnectionPropertyFn =                                                     // CGSSetConnectionProperty
    std::int32_t(std::uint32_t connection, std::uint32_t target, const DefaultsValue& key, const DefaultsValue& value);
using CGSCopyManagedDisplaySpacesFn = std::optional<DefaultsValue>(std::uint32_t connection);
using CGSCopySpacesForWindowsFn =
    std::optional<DefaultsValue>(std::uint32_t connection, std::int32_t mask, const DefaultsValue& windowIDs);
using CGSSetSymbolicHotKeyEnabledFn = std::int32_t(std::int32_t hotKey, bool enabled);
using CGSIsSymbolicHotKeyEnabledFn = bool(std::int32_t hotKey);
using SLPSSetFrontProcessWithOptionsFn =                                               // _SLPSSetFrontProcessWithOptions
    std::int32_t(const ProcessSerialNumber& process, std::uint32_t windowID, std::uint32_t options);
// SLSBridgedMoveWindowsToManagedSpaceOperation: +alloc, -initWithWindows:spaceID:, -performWithWMBridgeDelegate.
using ObjCAllocFn = ObjCObject();
using InitMoveWindowsFn = ObjCObject(const ObjCObject& self, const DefaultsValue& windowIDs, std::uint64_t spaceID);
using PerformWithBridgeDelegateFn = void(const ObjCObject& self);

// Application services ("HIServices").
using CoreCursorSetFn = std::int32_t(std::uint32_t connection, std::int32_t cursorType);
using AXUIElementCreateWithRemoteTokenFn = std::optional<AXElement>(std::span<const std::uint8_t> token);
using AXUIElementGetWindowFn = AXError(const AXElement& element, std::uint32_t& windowID);
using GetProcessForPIDFn = std::int32_t(pid_t pid, ProcessSerialNumber& process);

// Public display calls, found by the default search.
using CGDisplayCursorFn = std::int32_t(std::uint32_t display);  // CGDisplayHideCursor, CGDisplayShowCursor
inline constexpr std::uint32_t kCGNullDirectDisplay = 0;

// The cursor class ("NSCursor") and its private key "_coreCursorType", read by key-value coding: the
// instance method answers the value for a cursor object (none: not a number).
inline constexpr const char* kCursorClassName = "NSCursor";
inline constexpr const char* kCoreCursorTypeSelector = "_coreCursorType";
using CoreCursorTypeFn = std::optional<DefaultsValue>(const SystemCursor& cursor);

inline constexpr const char* kMoveOperationClassName = "SLSBridgedMoveWindowsToManagedSpaceOperation";
inline constexpr const char* kAllocSelector = "alloc";
inline constexpr const char* kInitMoveSelector = "initWithWindows:spaceID:";
inline constexpr const char* kPerformSelector = "performWithWMBridgeDelegate";

}  // namespace quillmere::platform::priv
