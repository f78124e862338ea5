/*
 * Turns a point or a Dock element into a description of the application behind the icon. A caller
 * finds the Dock's process, gets an element with dockItem, reads its fields through a
 * DockItemSystemLookup and passes them to appTarget, which joins them with the running
 * applications. The live lookup fetches the workspace anew on each call and keeps no state, so
 * without an installed platform it answers none or an empty list.
 */
#include "kit/dock/DockItemResolver.h"

#include <cctype>

#include "platform/Platform.h"
#include "platform/ax/Accessibility.h"
#include "platform/appkit/RunningApplication.h"
#include "platform/appkit/Workspace.h"

namespace quillmere {

using platform::Platform;

namespace {

constexpr const char* kDockBundleIdentifier = "com.apple.dock";

platform::Workspace* workspace() {
  return Platform::installed() ? Platform::current().workspace : nullptr;
}

// A URL text has a scheme: a letter, then letters, digits, "+", "-" or ".", then ":" and something more.
bool parsesAsURL(const std::string& text) {
  const auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    const char c = text[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  // Whitespace anywhere disqualifies the text, so a title such as "Note: call back" is not taken
  // for a URL.
  for (char c : text)
    if (std::isspace(static_cast<unsigned char>(c))) return false;
  return true;
}

// Folds two layers into one: a failed read and a successful read without a value both come back as
// none, so one unreadable field does not affect the others.
template <typename T>
std::optional<T> readOrNone(const AXUIElement& element, const char* name) {
  auto read = element.attribute<T>(name);
  if (!read) return std::nullopt;
  return *read;
}

DockRunningAppInfo info(const platform::RunningApplication& app) {
  return DockRunningAppInfo{app.processIdentifier(), app.bundleURL(), app.localizedName()};
}

}  // namespace

DockItemAttributes LiveDockItemSystemLookup::attributes(const AXUIElement& element) const {
  DockItemAttributes out;
  out.subrole = readOrNone<std::string>(element, "AXSubrole");
  out.title = readOrNone<std::string>(element, "AXTitle");
  auto position = readOrNone<platform::Point>(element, "AXPosition");
  auto size = readOrNone<platform::Size>(element, "AXSize");
  if (position && size) out.frame = platform::Rect{*position, *size};
  if (auto url = readOrNone<AXValue>(element, "AXURL")) {
    // A URL value arrives as an opaque object whose description carries its text. A plain string
    // is accepted only when it parses as a URL, and anything else leaves url empty.
    if (const auto* object = url->get<platform::AXOpaque>(); object && object->typeId == platform::kAXURLTypeID) {
      out.url = object->description;
    } else if (const auto* text = url->get<std::string>(); text && parsesAsURL(*text)) {
      out.url = *text;
    }
  }
  return out;
}

std::optional<std::string> LiveDockItemSystemLookup::bundleIdentifier(const std::string& bundleURL) const {
  platform::Workspace* ws = workspace();
  if (!ws) return std::nullopt;
  auto bundle = ws->bundleInformation(bundleURL);
  if (!bundle) return std::nullopt;
  return bundle->identifier;
}

std::vector<DockRunningAppInfo> LiveDockItemSystemLookup::runningApplications(const std::string& bundleIdentifier) const {
  std::vector<DockRunningAppInfo> out;
  platform::Workspace* ws = workspace();
  if (!ws) return out;
  for (const auto& app : ws->runningApplications(bundleIdentifier))
    if (app && !app->isTerminated()) out.push_back(info(*app));
  return out;
}

std::optional<DockRunningAppInfo> LiveDockItemSystemLookup::runningApplication(const std::string& name) const {
  platform::Workspace* ws = workspace();
  if (!ws) return std::nullopt;
  for (const auto& app : ws->runningApplications()) {
    if (!app || app->isTerminated()) continue;
    auto localized = app->localizedName();
    if (localized && *localized == name) return info(*app);
  }
  return std::nullopt;
}

std::optional<pid_t> DockItemResolver::dockProcessIdentifier() {
  platform::Workspace* ws = workspace();
  if (!ws) return std::nullopt;
  for (const auto& app : ws->runningApplications(kDockBundleIdentifier))
    if (app && !app->isTerminated()) return app->processIdentifier();
  return std::nullopt;
}

std::optional<AXUIElement> DockItemResolver::dockItem(platform::Point at, pid_t dockProcessIdentifier) {
  if (!Platform::installed() || !Platform::current().accessibility) return std::nullopt;
  const AXUIElement dock(Platform::current().accessibility->application(dockProcessIdentifier));
  // Set before the hit test, so that a Dock slow to answer does not hold the caller for the longer
  // default time.
  AXTimeoutPolicy::setTimeout(AXTimeoutPolicy::shortTimeout, dock);
  auto hit = dock.element(at);
  if (!hit || !*hit) return std::nullopt;
  AXUIElement element = **hit;
  // Examines the hit element, then its parent, then its grandparent. The break on the third pass
  // avoids asking for an ancestor that would not be examined.
  for (int examined = 0; examined < 3; ++examined) {
    auto subrole = element.attribute<std::string>("AXSubrole");
    if (subrole && *subrole && **subrole == kApplicationItemSubrole) return element;
    if (examined == 2) break;
    auto parent = element.attribute<AXUIElement>("AXParent");
    if (!parent || !*parent) return std::nullopt;
    element = **parent;
  }
  return std::nullopt;
}

std::optional<DockAppTarget> DockItemResolver::appTarget(const DockItemAttributes& item,
                                                         const DockItemSystemLookup& lookup) {
  if (item.subrole != kApplicationItemSubrole) return std::nullopt;
  // Without a URL the title is the one link to an application, so it has to be running to be
  // found. The bundle identifier then stays empty.
  if (!item.url) {
    if (!item.title) return std::nullopt;
    auto app = lookup.runningApplication(*item.title);
    if (!app) return std::nullopt;
    return DockAppTarget{std::nullopt, app->bundleURL, app->processIdentifier, item.title, item.frame};
  }
  const auto bundleIdentifier = lookup.bundleIdentifier(*item.url);
  std::vector<DockRunningAppInfo> candidates;
  if (bundleIdentifier) candidates = lookup.runningApplications(*bundleIdentifier);
  const std::string wanted = standardizedFileURL(*item.url);
  const DockRunningAppInfo* chosen = nullptr;
  // Several running copies can share a bundle identifier, so the one started from the icon's own
  // path wins. Both sides are standardized first, since a trailing "/" would otherwise make equal
  // paths differ.
  for (const auto& c : candidates)
    if (c.bundleURL && standardizedFileURL(*c.bundleURL) == wanted) {
      chosen = &c;
      break;
    }
  // With no path match the first running copy stands in. With no candidates the process identifier
  // stays empty, but the target is still returned.
  if (!chosen && !candidates.empty()) chosen = &candidates.front();
  DockAppTarget target;
  target.bundleIdentifier = bundleIdentifier;
  target.bundleURL = item.url;
  if (chosen) target.processIdentifier = chosen->processIdentifier;
  target.name = item.title ? item.title : (chosen ? chosen->name : std::nullopt);
  target.iconFrame = item.frame;
  return target;
}

// Two absent targets are not the same application. Name and icon frame are left out, so an icon
// that moves or grows still counts as the same one, as do two targets that are not running and
// share a bundle identifier.
bool DockItemResolver::isSameApplication(const std::optional<DockAppTarget>& a, const std::optional<DockAppTarget>& b) {
  if (!a || !b) return false;
  return a->processIdentifier == b->processIdentifier && a->bundleIdentifier == b->bundleIdentifier;
}

bool DockItemResolver::isUserWindow(const WindowHelperWindowFacts& facts) {
  if (facts.role != "AXWindow") return false;
  if (facts.subrole == "AXStandardWindow") return true;
  if (!facts.isMinimized || !facts.hasMinimizeButton) return false;
  if (facts.subrole != "AXDialog") return false;
  if (!(facts.frame.width() > 100 && facts.frame.height() > 50)) return false;
  return facts.isMovable;
}

std::string DockItemResolver::standardizedFileURL(const std::string& url) {
  const std::string scheme = "file://";
  if (url.compare(0, scheme.size(), scheme) != 0) return url;
  std::string path = url.substr(scheme.size());
  std::vector<std::string> parts;
  std::size_t start = 0;
  // start may equal the size after a trailing "/"; that last pass yields an empty part, which is
  // dropped.
  while (start <= path.size()) {
    const auto slash = path.find('/', start);
    const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::string out = scheme;
  for (const auto& part : parts) out += "/" + part;
  // The root has no parts, so its "/" is added here.
  if (parts.empty()) out += "/";
  return out;
}

}  // namespace quillmere
