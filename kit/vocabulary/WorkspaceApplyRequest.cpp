#include "kit/vocabulary/WorkspaceApplyRequest.h"

#include "core/services/AppPreferences.h"
#include "platform/Platform.h"
#include "platform/ax/Accessibility.h"

namespace quillmere {

std::string_view WorkspaceApplyRefusal::name() const {
  switch (value_) {
    case disabled: return "disabled";
    case noAccessibility: return "noAccessibility";
    case busy: return "busy";
    case notFound: return "notFound";
  }
  return "notFound";
}

std::optional<WorkspaceApplyRefusal> WorkspaceApplyGate::refusal(bool sessionIsApplying) const {
  if (isGloballyEnabled && !isGloballyEnabled()) return WorkspaceApplyRefusal::disabled;
  if (isAccessibilityTrusted && !isAccessibilityTrusted()) return WorkspaceApplyRefusal::noAccessibility;
  if (sessionIsApplying) return WorkspaceApplyRefusal::busy;
  return std::nullopt;
}

WorkspaceApplyGate WorkspaceApplyGate::live() {
  WorkspaceApplyGate gate;
  gate.isGloballyEnabled = [] { return AppPreferences::isEnabled(); };
  gate.isAccessibilityTrusted = [] {
    return platform::Platform::installed() && platform::Platform::current().accessibility &&
           platform::Platform::current().accessibility->isProcessTrusted(false);
  };
  return gate;
}

}  // namespace quillmere
