/*
 * Reads and changes another application's windows by sending Accessibility messages to that
 * process, with NSRunningApplication-style calls for hiding and activation. Window elements are
 * fetched for a process id first, and the per-window calls then work on those elements. Calls that
 * read through an application or window element set a messaging time-out on it beforehand, because
 * the read waits for the other process to reply. Failed reads come back as an error or as absent
 * values, while the writes report nothing to the caller.
 */
#include "kit/dock/DockWindowAccess.h"

#include <optional>
#include <string>
#include <variant>

#include "kit/vocabulary/LibraryNames.h"
#include "kit/windows/WindowActivator.h"
#include "platform/Platform.h"
#include "platform/appkit/RunningApplication.h"
#include "platform/appkit/Workspace.h"
#include "platform/ax/Accessibility.h"

namespace quillmere {

using platform::Platform;

namespace {

// Null when no platform is installed, when it has no workspace, or when the workspace finds no
// application for the pid, so callers test the result before using it.
platform::RunningApplicationRef runningApplication(pid_t pid) {
  if (!Platform::installed() || !Platform::current().workspace) return nullptr;
  return Platform::current().workspace->runningApplication(pid);
}

}  // namespace

const std::set<std::string, std::less<>>& listedWindowSubroles() {
  static const std::set<std::string, std::less<>> subroles{"AXStandardWindow", "AXDialog"};
  return subroles;
}

// The order is a contract with attributes(), which picks the values by position: moving "AXTitle"
// from index 2 would put another attribute's text into the title.
const std::vector<std::string>& dockWindowAttributeNames() {
  static const std::vector<std::string> names{"AXRole", "AXSubrole", "AXTitle", "AXSize", "AXMinimized"};
  return names;
}

// An absent optional is unequal to any string, so a window whose attributes could not be read is
// not a standard window.
bool DockWindowAttributes::isStandardWindow() const { return role == "AXWindow" && subrole == "AXStandardWindow"; }

bool isRunningApplicationHidden(pid_t pid) {
  auto app = runningApplication(pid);
  return app && app->isHidden();
}

platform::Expected<std::vector<AXUIElement>, WindowWriteResult> LiveDockWindowAccess::windowElements(pid_t pid) {
  auto* ax = Platform::installed() ? Platform::current().accessibility : nullptr;
  // Permission is tested before any message is sent, so that a caller can tell a missing
  // permission from an application that does not answer.
  if (!ax || !ax->isProcessTrusted(false))
    return platform::unexpected(WindowWriteResult(WindowWriteResult::accessibilityNotPermitted));
  const AXUIElement app(platform::AXElement::application(pid));
  AXTimeoutPolicy::setTimeout(AXTimeoutPolicy::mediumTimeout, app);
  // The result has two layers: the outer one tells whether the read worked, the inner one whether
  // the attribute has a value. Both are tested before the double dereference below. An application
  // with an empty window list passes both tests and yields an empty vector, not a failure.
  auto windows = app.attribute<std::vector<AXUIElement>>("AXWindows");
  // An unresponsive application (a time-out) fails like an absent list.
  if (!windows || !*windows) return platform::unexpected(WindowWriteResult(WindowWriteResult::failed));
  return std::move(**windows);
}

std::optional<AXUIElement> LiveDockWindowAccess::focusedWindow(pid_t pid) {
  const AXUIElement app(platform::AXElement::application(pid));
  AXTimeoutPolicy::setTimeout(AXTimeoutPolicy::mediumTimeout, app);
  auto focused = app.attribute<AXUIElement>("AXFocusedWindow");
  if (!focused) return std::nullopt;
  return *focused;
}

DockWindowAttributes LiveDockWindowAccess::attributes(const AXUIElement& window) {
  AXTimeoutPolicy::setTimeout(AXTimeoutPolicy::shortTimeout, window);
  DockWindowAttributes out;
  // In the order of dockWindowAttributeNames().
  auto values = window.attributeValuesInOrder(dockWindowAttributeNames());
  // Returning the untouched struct leaves every optional empty and isMinimized false; indexing the
  // values without this test would dereference a failed result.
  if (!values) return out;
  auto& v = *values;
  // Moves the string out of the slot, so each index can be read once. A value of another type
  // gives none, which keeps one odd attribute from spoiling the rest.
  auto text = [&v](std::size_t i) -> std::optional<std::string> {
    if (std::string* s = std::get_if<std::string>(&v[i].v)) return std::move(*s);
    return std::nullopt;
  };
  out.role = text(0);
  out.subrole = text(1);
  // Another application's title may be of megabytes: cut where it is read, to the bound a capture stores,
  // before the previews and the switcher copy it through their models.
  out.title = text(2);
  if (out.title && out.title->size() > LibraryNames::maximumSlotTextCharacters) out.title = LibraryNames::cutSlotText(*out.title);
  out.size = AXBridge<platform::Size>::from(v[3]);
  if (const bool* b = v[4].get<bool>()) out.isMinimized = *b;
  return out;
}

WindowRef LiveDockWindowAccess::makeWindow(const AXUIElement& window) { return Window::make(window); }

bool LiveDockWindowAccess::isApplicationHidden(pid_t pid) { return isRunningApplicationHidden(pid); }

void LiveDockWindowAccess::unhideApplication(pid_t pid) {
  if (auto app = runningApplication(pid)) app->unhide();
}

void LiveDockWindowAccess::activateApplication(pid_t pid) {
  auto app = runningApplication(pid);
  // The second request is made only when the first returns false, and its own answer is dropped.
  if (app && !app->activate(0)) app->activate(0);
}

void LiveDockWindowAccess::unminimize(const AXUIElement& window) {
  AXTimeoutPolicy::setTimeout(AXTimeoutPolicy::shortTimeout, window);
  (void)window.setAttribute("AXMinimized", AXValue(false));
}

void LiveDockWindowAccess::raise(const AXUIElement& window) {
  (void)window.performAction("AXRaise");
  (void)window.setAttribute("AXMain", AXValue(true));
}

void LiveDockWindowAccess::activateWindow(const Window& window) { WindowActivator::shared().activate(window, true); }

}  // namespace quillmere
