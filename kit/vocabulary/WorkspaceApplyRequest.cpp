/*
 * Decides whether a workspace apply may start and words the answer when it may not.
 * WorkspaceApplyGate::live() builds a gate from the application's services, and refusal() asks its
 * predicates in a fixed order and stops at the first that says no. The WorkspaceApplyRefusal it
 * returns can then give a case name, an analytics word or a sentence for the user.
 */
#include "kit/vocabulary/WorkspaceApplyRequest.h"

#include "core/services/AppEnvironment.h"
#include "core/services/AppPreferences.h"
#include "core/services/FeatureGate.h"
#include "kit/vocabulary/Localized.h"
#include "platform/Platform.h"
#include "platform/ax/Accessibility.h"

namespace quillmere {

std::string_view WorkspaceApplyRefusal::name() const {
  switch (value_) {
    case featureUnavailable: return "featureUnavailable";
    case disabled: return "disabled";
    case noAccessibility: return "noAccessibility";
    case busy: return "busy";
    case notFound: return "notFound";
  }
  // Reached only if value_ holds a number outside the enumeration, as a cast could make. The
  // switch has no default, so a compiler can warn about a new case that lacks a name.
  return "notFound";
}

std::string_view WorkspaceApplyRefusal::analyticsReason() const {
  switch (value_) {
    case featureUnavailable: return "feature_unavailable";
    case disabled: return "execution_disabled";
    case noAccessibility: return "accessibility_not_granted";
    case busy: return "workspace_busy";
    case notFound: return "workspace_not_found";
  }
  return "workspace_not_found";
}

std::string WorkspaceApplyRefusal::localizedMessage() const {
  using appshell::localized;
  switch (value_) {
    case featureUnavailable:
      return localized("workspace.url.unavailable", "Workspaces aren\u2019t available",
                       "Refusal: a workspace command while workspaces are not available in this version");
    case disabled:
      // This text and the noAccessibility one carry a %@ and go through AppDisplayName::format;
      // the other three have no placeholder and are returned directly.
      return AppDisplayName::format(localized("workspace.url.disabled", "%@ is off; turn it on in General",
                                              "Refusal: a workspace command while the app is turned off; the first "
                                              "argument is the app name"));
    case noAccessibility:
      return AppDisplayName::format(localized("workspace.url.noAccessibility",
                                              "%@ needs Accessibility access to move windows",
                                              "Refusal: a workspace command before Accessibility permission is "
                                              "granted; the first argument is the app name"));
    case busy:
      return localized("workspace.url.busy", "Another workspace is still being restored",
                       "Refusal: a workspace command while another apply is running");
    case notFound:
      return localized("workspace.refusal.notFound", "This workspace doesn\u2019t exist", "Refusal: the workspace was deleted");
  }
  return {};
}

// Each predicate is tested for emptiness first, since calling an empty std::function throws
// std::bad_function_call. With the feature unavailable and the app disabled, the answer is
// featureUnavailable and the later predicates are not called.
std::optional<WorkspaceApplyRefusal> WorkspaceApplyGate::refusal(bool sessionIsApplying) const {
  if (isFeatureAvailable && !isFeatureAvailable()) return WorkspaceApplyRefusal::featureUnavailable;
  if (isGloballyEnabled && !isGloballyEnabled()) return WorkspaceApplyRefusal::disabled;
  if (isAccessibilityTrusted && !isAccessibilityTrusted()) return WorkspaceApplyRefusal::noAccessibility;
  if (sessionIsApplying) return WorkspaceApplyRefusal::busy;
  return std::nullopt;
}

WorkspaceApplyGate WorkspaceApplyGate::live() {
  WorkspaceApplyGate gate;
  gate.isFeatureAvailable = [] { return FeatureGate::isAvailable(Feature::workspaces); };
  gate.isGloballyEnabled = [] { return AppPreferences::isEnabled(); };
  // The order of the tests matters: installed() comes before current(), and the accessibility
  // pointer is checked before it is followed. If either is absent the predicate is false, so the
  // gate reports noAccessibility.
  gate.isAccessibilityTrusted = [] {
    return platform::Platform::installed() && platform::Platform::current().accessibility &&
           platform::Platform::current().accessibility->isProcessTrusted(false);
  };
  return gate;
}

}  // namespace quillmere
