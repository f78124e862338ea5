// LiveWorkspaceTriggerEnvironment: the trigger coordinator's view of the running program. Every answer is
// read afresh on the main loop: the global switch, Accessibility and the workspaces feature, the shared
// session, the connected displays, the live catalogue's workspaces, the application windows, the shared
// command runner and the display restore picker. It never throws: a failed read is the negative answer.
//
// Whether a launched application shows a usable window is asked every 0.25 s while it starts; each
// Accessibility read waits at most 0.25 s, and a read that times out ends that look with false, so an
// application that does not answer blocks the main loop for one read per look, not one per window.
#pragma once

#include "kit/workspaces/WorkspaceTriggerEnvironment.h"

namespace quillmere {

class LiveWorkspaceTriggerEnvironment final : public WorkspaceTriggerEnvironment {
 public:
  static constexpr float kWindowReadTimeout = 0.25f;

  bool isAvailable() const override;
  std::vector<std::string> unavailableReasons() const override;
  bool isApplying() const override;
  WorkspaceDisplaySignature currentSignature() const override;
  DisplayTopology currentTopology() const override;
  std::vector<CatalogAction> workspaces() const override;
  std::optional<std::string> currentWorkspaceID() const override;
  bool isInUseDormant() const override;
  bool hasStandardWindow(pid_t pid) const override;
  platform::Task<WorkspaceTriggerApplyResult> apply(std::string workspaceID, std::optional<std::set<UUID>> slotIDs,
                                                    std::optional<std::set<std::uint32_t>> onlyWindowIDs,
                                                    TriggerSource source, bool waitsForAppWindows) override;
  platform::Task<WorkspaceNewWindowTargets> newWindowTargets(WorkspaceContent content, std::string bundleID,
                                                            std::set<std::uint32_t> windowIDs) override;
  void offerDisplayPicker(std::vector<CatalogAction> workspaces, std::function<void()> onClose) override;
  void dismissDisplayPicker(const std::string& reason) override;
  bool isDisplayPickerRestoring() const override;

  // The reasons for these three conditions, in order: "global switch off", "Accessibility not trusted",
  // "workspaces unavailable".
  static std::vector<std::string> reasons(bool isEnabled, bool isTrusted, bool isFeatureAvailable);

  // The shared display restore picker: its candidates follow the displays, the catalogue and execution
  // availability; an offer ends with a reason.
  static void refreshPickerCandidates();
  static void dismissPicker(const std::string& reason);
};

}  // namespace quillmere
