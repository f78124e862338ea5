// The live access of the close-target resolver: other applications' elements through the platform's
// Accessibility, each call bounded by a messaging time-out of 0.025 s, never the program's own process,
// and only while the process is trusted and windows are controlled through Accessibility.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "core/backends/WindowControlBackend.h"
#include "core/services/AXAccess.h"
#include "core/services/OwnWindowProtection.h"
#include "kit/pinch/AXPinchCloseTargetResolver.h"
#include "platform/Platform.h"
#include "platform/ax/Accessibility.h"

namespace quillmere {

using Element = AXPinchCloseTargetResolver::Element;
using Node = AXPinchCloseTargetResolver::Node;

namespace {

constexpr float kCallTimeout = 0.025f;

bool isTrusted() {
  auto* ax = platform::Platform::installed() ? platform::Platform::current().accessibility : nullptr;
  return ax && ax->isProcessTrusted(false);
}

// Elements of other processes only, and only when the program may act on them at all.
bool mayTouch(const Element& element) {
  if (!isTrusted() || WindowControlBackend::current() != WindowControlBackend::accessibility) return false;
  auto pid = AXUIElement(element).pid();
  return pid && *pid > 0 && OwnWindowProtection::isExternal(*pid, std::nullopt);
}

template <typename T>
std::optional<T> valueOf(const std::map<std::string, AXValue, std::less<>>& values, std::string_view name) {
  auto it = values.find(name);
  if (it == values.end()) return std::nullopt;
  if (const T* v = it->second.get<T>()) return *v;
  return std::nullopt;
}

std::optional<Node> readNode(const Element& element) {
  static const std::array<std::string, 10> kNames{"AXRole",        "AXSubrole", "AXTitle",   "AXDescription",
                                                  "AXParent",      "AXCloseButton", "AXEnabled", "AXModal",
                                                  "AXPosition",    "AXSize"};
  AXUIElement e(element);
  AXTimeoutPolicy::setTimeout(kCallTimeout, e);
  auto read = e.attributeValues(kNames);
  if (!read) return std::nullopt;
  const auto& values = *read;
  auto role = valueOf<std::string>(values, "AXRole");
  if (!role) return std::nullopt;
  Node node;
  node.role = *role;
  auto position = valueOf<platform::Point>(values, "AXPosition");
  auto size = valueOf<platform::Size>(values, "AXSize");
  if (position && size) node.frame = platform::Rect{*position, *size};
  node.subrole = valueOf<std::string>(values, "AXSubrole");
  node.title = valueOf<std::string>(values, "AXTitle");
  node.description = valueOf<std::string>(values, "AXDescription");
  node.parent = valueOf<Element>(values, "AXParent");
  node.closeButton = valueOf<Element>(values, "AXCloseButton");
  // A button that does not say is taken as disabled; anything else as enabled.
  node.enabled = valueOf<bool>(values, "AXEnabled").value_or(node.role != "AXButton");
  node.isModal = valueOf<bool>(values, "AXModal").value_or(false);
  return node;
}

std::optional<std::vector<Element>> readChildren(const Element& element, int limit) {
  AXUIElement e(element);
  AXTimeoutPolicy::setTimeout(kCallTimeout, e);
  auto count = e.attributeValueCount(AXUIElement::childrenAttribute);
  if (!count) {
    const AXError error = count.error();
    if (error == AXError::noValue || error == AXError::attributeUnsupported) return std::vector<Element>{};
    return std::nullopt;
  }
  if (*count <= 0) return std::vector<Element>{};
  auto values = e.attributeValues(AXUIElement::childrenAttribute, 0, std::min<std::int64_t>(limit, *count));
  if (!values) return std::nullopt;
  std::vector<Element> out;
  out.reserve(values->size());
  for (const AXValue& v : *values) {
    const Element* child = v.get<Element>();
    if (!child) return std::nullopt;
    out.push_back(*child);
  }
  return out;
}

}  // namespace

AXPinchCloseTargetResolver::Access AXPinchCloseTargetResolver::Access::live() {
  Access a;
  // The system-wide element is made once; its time-out is the process default, so it is put back to the
  // program's default after each hit test rather than cleared.
  auto systemWide = std::make_shared<AXUIElement>(AXUIElement::systemWide());
  a.hitTest = [systemWide](platform::Point point) -> std::optional<Element> {
    if (!isTrusted() || OwnWindowProtection::isOverOwnWindow(point)) return std::nullopt;
    auto hit = AXTimeoutPolicy::withTimeout(kCallTimeout, *systemWide, [&] { return systemWide->element(point); });
    if (!hit || !*hit) return std::nullopt;
    return (*hit)->element();
  };
  a.read = readNode;
  a.children = readChildren;
  a.canPress = [](const Element& element) {
    AXUIElement e(element);
    AXTimeoutPolicy::setTimeout(kCallTimeout, e);
    auto names = e.actionNames();
    return names && std::find(names->begin(), names->end(), "AXPress") != names->end();
  };
  a.press = [](const Element& element) {
    if (!mayTouch(element)) return false;
    AXUIElement e(element);
    AXTimeoutPolicy::setTimeout(kCallTimeout, e);
    return e.performAction("AXPress").hasValue();
  };
  a.allowsTarget = mayTouch;
  a.now = [] {
    const auto* p = platform::Platform::installed() ? &platform::Platform::current() : nullptr;
    return p && p->clock ? platform::toSeconds(p->clock->uptime()) : 0.0;
  };
  return a;
}

}  // namespace quillmere
