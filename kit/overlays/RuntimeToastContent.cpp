/*
 * Builds the toasts for window actions that fail or stop short, and the fixed ones for a missing
 * script or permission. fromWindowActionResult checks the permission flags first and otherwise
 * lets windowActionFailure choose the first line from the outcome, then adds the failure's message
 * as the second. An empty optional means that no toast should be shown.
 */
#include "kit/overlays/RuntimeToastContent.h"

#include "kit/overlays/OverlayServices.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"

namespace quillmere {

std::string_view rawName(RuntimeToastContent::Kind kind) {
  switch (kind) {
    case RuntimeToastContent::Kind::info: return "info";
    case RuntimeToastContent::Kind::partial: return "partial";
    case RuntimeToastContent::Kind::failed: return "failed";
    case RuntimeToastContent::Kind::done: return "done";
  }
  // Reached only by a value outside the enumerators, which is then named like an info toast.
  return "info";
}

// Only a missing second line drops the line feed: "Saved" with a present but empty second line
// gives "Saved" followed by a line feed.
std::string RuntimeToastContent::accessibilityLabel() const {
  if (!secondaryMessage) return primaryMessage;
  return primaryMessage + "\n" + *secondaryMessage;
}

// The failed toasts built below share this first line, so they differ only in the reason and in
// what a click opens.
std::string RuntimeToastContent::windowFailedLine() {
  return localizedString("runtimeToast.window.failed", "Action couldn\u2019t be completed",
                         "Runtime toast: any single-window action failed");
}

// The last two arguments belong together: the hint has to describe what the open target does. The
// same holds for the three factories that follow.
RuntimeToastContent RuntimeToastContent::windowControlScriptNotInstalled() {
  return {Kind::failed, windowFailedLine(),
          localizedString("runtimeToast.windowControlScript.notInstalled", "Window control script isn\u2019t installed"),
          OpenTarget::installWindowControlScript(),
          localizedString("bridge.installScript.title", "Install Window Control Script")};
}

RuntimeToastContent RuntimeToastContent::windowControlScriptOutOfDate() {
  return {Kind::failed, windowFailedLine(),
          localizedString("runtimeToast.windowControlScript.outOfDate", "Window control script is out of date"),
          OpenTarget::installWindowControlScript(),
          localizedString("bridge.updateScript.title", "Update Window Control Script")};
}

RuntimeToastContent RuntimeToastContent::automationOff() {
  return {Kind::failed, windowFailedLine(), localizedString("runtimeToast.automation.off", "Automation permission is off"),
          OpenTarget::automationSettings(),
          localizedString("runtimeToast.automation.openSettings.hint", "Open Automation Settings")};
}

RuntimeToastContent RuntimeToastContent::accessibilityOff() {
  return {Kind::failed, windowFailedLine(),
          localizedString("runtimeToast.window.failed.accessibilityOff", "Accessibility permission is off"),
          OpenTarget::accessibilitySettings(),
          localizedString("runtimeToast.accessibility.openSettings.hint", "Open Accessibility Settings")};
}

std::optional<RuntimeToastContent> RuntimeToastContent::windowActionFailure(ActionResult::Outcome outcome) {
  switch (outcome) {
    case ActionResult::Outcome::failed: return RuntimeToastContent(Kind::failed, windowFailedLine());
    // The first line differs from a plain failure because the window did move. Neither toast made
    // here has an open target or a hint.
    case ActionResult::Outcome::partial:
      return RuntimeToastContent(Kind::partial,
                                 localizedString("runtimeToast.window.partial", "Window didn\u2019t reach its target",
                                                 "Runtime toast: the window moved but stopped short of its target"));
    case ActionResult::Outcome::success:
    case ActionResult::Outcome::noOp:
    case ActionResult::Outcome::refusedOwnWindow: return std::nullopt;
  }
  return std::nullopt;
}

std::optional<RuntimeToastContent> RuntimeToastContent::fromWindowActionResult(const ActionResult& result) {
  // A permission flag outranks the outcome: even a success or noOp result gives the permission
  // toast if the flag is set, and any failure message is left out. With both flags set, Automation
  // wins.
  if (result.automationNotPermitted) return automationOff();
  if (result.accessibilityNotPermitted) return accessibilityOff();
  auto content = windowActionFailure(result.outcome);
  if (!content) return std::nullopt;
  // Without a failure, or with one that has no message, the toast keeps a single line.
  content->secondaryMessage = result.failure ? result.failure->message() : std::nullopt;
  return content;
}

}  // namespace quillmere
