// The values through which the program asks for a workspace restore: the request of one apply, the gate
// that callers consult before they start one (the global switch, Accessibility, one apply at a time), and
// the refusal that the gate or a caller reports. Values; the gate's predicates run on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/services/TriggerVocabulary.h"
#include "kit/vocabulary/AnalyticsExecutionContext.h"
#include "kit/vocabulary/UUID.h"
#include "kit/vocabulary/WorkspaceContent.h"

namespace quillmere {

struct WorkspaceApplyRequest {
  std::string workspaceID;  // normally "workspace.place." + the workspace's UUID
  std::string workspaceName;
  WorkspaceContent content;
  std::optional<std::set<UUID>> slotIDs;               // present: only these slots
  std::optional<std::set<std::uint32_t>> onlyWindowIDs;  // present: only these windows
  TriggerSource source{TriggerSource::unknown};
  std::set<UUID> launchSlotIDs;
  bool waitsForAppWindows{false};
  bool recordsAnalytics{false};
  std::optional<AnalyticsExecutionContext> analyticsContext;

  // A request with slot or window subsets restores only part of the workspace.
  bool isPartial() const { return slotIDs.has_value() || onlyWindowIDs.has_value(); }
  friend bool operator==(const WorkspaceApplyRequest&, const WorkspaceApplyRequest&) = default;
};

// Why an apply does not run at all. An error type: commands throw it.
class WorkspaceApplyRefusal {
 public:
  enum Value : std::uint8_t { featureUnavailable, disabled, noAccessibility, busy, notFound };
  static constexpr Value allCases[] = {featureUnavailable, disabled, noAccessibility, busy, notFound};
  constexpr WorkspaceApplyRefusal(Value value) : value_(value) {}  // NOLINT: used like an enumeration
  constexpr operator Value() const { return value_; }              // NOLINT
  // The case name ("busy").
  std::string_view name() const;
  // The word analytics records for the refused apply ("workspace_busy").
  std::string_view analyticsReason() const;
  // The text shown to the user, looked up at each call.
  std::string localizedMessage() const;

 private:
  Value value_;
};

struct WorkspaceApplyGate {
  std::function<bool()> isFeatureAvailable;
  std::function<bool()> isGloballyEnabled;
  std::function<bool()> isAccessibilityTrusted;

  // featureUnavailable, then disabled, then noAccessibility, then busy while the session applies; none
  // otherwise. A missing predicate counts as true.
  std::optional<WorkspaceApplyRefusal> refusal(bool sessionIsApplying) const;
  // The workspaces feature, the user's "enabled" switch and the process's Accessibility trust.
  static WorkspaceApplyGate live();
};

}  // namespace quillmere
