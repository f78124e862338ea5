/*
 * Reads an application's window list and the attributes of single windows through Accessibility,
 * and turns the latter into facts records. Elements from the list read can be passed one by one to
 * the facts read. A time-out is handed up as an error while other failures become empty values, so
 * a caller can tell an application that does not answer from a window that lacks data.
 */
#include "kit/workspaces/WorkspaceAXWindowRead.h"

#include <array>
#include <map>
#include <string>

#include "platform/Platform.h"
#include "platform/ax/Accessibility.h"

namespace quillmere {

namespace {

// The ten attributes of one window, read in one exchange.
const std::array<std::string, 10>& windowAttributeNames() {
  static const std::array<std::string, 10> names{
      "AXPosition",   "AXSize",        "AXRole",           "AXSubrole",          "AXTitle", "AXMinimized",
      "AXFullScreen", "AXCloseButton", "AXMinimizeButton", "AXZoomButton"};
  return names;
}

// A missing or wrongly typed value leaves its field absent, false or zero, so even an empty map
// gives a record; having no role, that record then fails isPlaceableWindow.
WorkspaceAXWindowFacts workspaceWindowFacts(const std::map<std::string, AXValue, std::less<>>& values,
                                            const AXUIElement& element, std::int64_t snapshotID) {
  WorkspaceAXWindowFacts facts;
  facts.snapshotID = snapshotID;
  const auto text = [&](const char* name) -> std::optional<std::string> {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    if (auto s = it->second.get<std::string>()) return *s;
    return std::nullopt;
  };
  const auto flag = [&](const char* name) {
    auto it = values.find(name);
    if (it == values.end()) return false;
    return AXBridge<bool>::from(it->second).value_or(false);
  };
  // A button counts as present when its attribute has a value other than none; the button element
  // itself is not queried.
  const auto present = [&](const char* name) {
    auto it = values.find(name);
    return it != values.end() && !it->second.isNone();
  };
  facts.role = text("AXRole");
  facts.subrole = text("AXSubrole");
  facts.title = text("AXTitle");
  // Position and size are taken independently: a position of 40, 60 with no size gives the frame
  // 40, 60, 0, 0.
  platform::Point origin;
  platform::Size size;
  if (auto it = values.find("AXPosition"); it != values.end())
    if (auto p = it->second.get<platform::Point>()) origin = *p;
  if (auto it = values.find("AXSize"); it != values.end())
    if (auto s = it->second.get<platform::Size>()) size = *s;
  facts.frame = platform::Rect{origin.x, origin.y, size.width, size.height};
  facts.isMinimized = flag("AXMinimized");
  facts.isFullScreen = flag("AXFullScreen");
  // Whether an attribute can be set is not part of the ten values, so these two lines ask the
  // element again; a failed answer counts as false.
  facts.isResizable = element.isAttributeSettable("AXSize").valueOr(false);
  facts.isMovable = element.isAttributeSettable("AXPosition").valueOr(false);
  facts.hasCloseButton = present("AXCloseButton");
  facts.hasMinimizeButton = present("AXMinimizeButton");
  facts.hasZoomButton = present("AXZoomButton");
  facts.allowsFrameIdentityFallback = true;
  return facts;
}

platform::Expected<std::map<std::string, AXValue, std::less<>>, AXError> readWindowAttributes(const AXUIElement& element) {
  const auto& names = windowAttributeNames();
  auto values = element.attributeValues(std::span<const std::string>(names.data(), names.size()));
  if (!values) {
    if (values.error() == AXError::cannotComplete) return platform::unexpected(AXError::cannotComplete);
    return std::map<std::string, AXValue, std::less<>>{};
  }
  return std::move(*values);
}

}  // namespace

void setAXMessagingTimeout(const AXUIElement& element, float seconds) {
  if (auto* ax = platform::Platform::current().accessibility) ax->setMessagingTimeout(element.element(), seconds);
}

platform::Expected<std::vector<AXUIElement>, AXError> readAXWindowList(pid_t pid) {
  auto* ax = platform::Platform::current().accessibility;
  // Without an accessibility service the application reads as having no windows, not as timed out.
  if (!ax) return std::vector<AXUIElement>{};
  AXUIElement app(ax->application(pid));
  setAXMessagingTimeout(app, kWorkspaceReadTimeout);
  auto elements = app.attribute<std::vector<AXUIElement>>("AXWindows");
  if (!elements) {
    if (elements.error() == AXError::cannotComplete) return platform::unexpected(AXError::cannotComplete);
    return std::vector<AXUIElement>{};
  }
  return elements->value_or(std::vector<AXUIElement>{});
}

platform::Expected<WorkspaceAXWindowFacts, AXError> readAXWindowFacts(const AXUIElement& element, std::int64_t snapshotID) {
  // The time-out stays on the element on every way out, so the caller has to set it back after a
  // failure too.
  setAXMessagingTimeout(element, kWorkspaceReadTimeout);
  auto values = readWindowAttributes(element);
  if (!values) return platform::unexpected(values.error());
  return workspaceWindowFacts(*values, element, snapshotID);
}

}  // namespace quillmere
