// The trigger coordinator's test rig: a scripted environment (displays, workspaces, the session's
// workspace in use, availability, window presence, scripted apply answers) and a coordinator over the
// live scheduler on a virtual clock, with the trigger log lines captured.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/services/Logger.h"
#include "kit/workspaces/WorkspaceDisplaySignature.h"
#include "kit/workspaces/WorkspaceTriggerCoordinator.h"
#include "kit/workspaces/WorkspaceTriggerEnvironment.h"
#include "kit/workspaces/WorkspaceTriggerScheduler.h"
#include "platform/runloop/Promise.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "tests/support/CapturedLog.h"

namespace quillmere::trigger_test {

// The arguments of one `apply` call as the coordinator passed them, kept so that tests can compare
// them later.
struct ApplyCall {
  std::string workspaceID;
  std::optional<std::set<UUID>> slotIDs;
  std::optional<std::set<std::uint32_t>> onlyWindowIDs;
  TriggerSource source{TriggerSource::unknown};
  bool waitsForAppWindows{false};
};

// The environment the coordinator sees, driven by plain public fields. A test writes the script
// fields to decide the answers and reads the record fields to see what was asked. Queries read the
// script at the time of the call, so a change takes effect at the next query without any
// notification.
class ScriptedEnvironment final : public WorkspaceTriggerEnvironment {
 public:
  // Availability follows from the reasons, so the two answers can never contradict each other.
  bool isAvailable() const override { return reasons.empty(); }
  std::vector<std::string> unavailableReasons() const override { return reasons; }
  bool isApplying() const override { return applying; }
  // Signature and topology come from the same `displays`, so one edit changes both together.
  WorkspaceDisplaySignature currentSignature() const override { return WorkspaceDisplaySignature(displays); }
  DisplayTopology currentTopology() const override { return DisplayTopology{displays}; }
  std::vector<CatalogAction> workspaces() const override { return actions; }
  std::optional<std::string> currentWorkspaceID() const override { return inUse; }
  bool isInUseDormant() const override { return dormant; }
  bool hasStandardWindow(pid_t pid) const override { return pidsWithWindows.count(pid) > 0; }
  platform::Task<WorkspaceTriggerApplyResult> apply(std::string workspaceID, std::optional<std::set<UUID>> slotIDs,
                                                    std::optional<std::set<std::uint32_t>> onlyWindowIDs,
                                                    TriggerSource source, bool waitsForAppWindows) override;
  platform::Task<WorkspaceNewWindowTargets> newWindowTargets(WorkspaceContent content, std::string bundleID,
                                                            std::set<std::uint32_t> windowIDs) override;
  // A new offer replaces the stored close callback without calling the earlier one.
  void offerDisplayPicker(std::vector<CatalogAction> offered, std::function<void()> onClose) override {
    offers.push_back(std::move(offered));
    closeOffer = std::move(onClose);
  }
  void dismissDisplayPicker(const std::string& reason) override {
    dismissals.push_back(reason);
    // The callback is taken out before it is called, so a second dismissal, even one made from
    // inside the callback, records its reason but closes nothing twice.
    if (auto close = std::exchange(closeOffer, nullptr)) close();
  }

  // Script.
  std::vector<DisplayTopology::DisplayInfo> displays;
  std::vector<CatalogAction> actions;
  std::vector<std::string> reasons;  // empty: available
  bool applying{false};
  std::optional<std::string> inUse;
  bool dormant{false};
  std::set<pid_t> pidsWithWindows;
  // Answers of the next applies, in order; when none is queued the apply answers an empty report.
  std::deque<WorkspaceTriggerApplyResult> applyAnswers;
  // While set, applies wait for `releaseApply()`.
  bool holdApplies{false};
  // The matching newWindowTargets answers.
  WorkspaceNewWindowTargets targets;
  // While set, target queries wait for `releaseTargets()`.
  bool holdTargets{false};

  // Record.
  std::vector<ApplyCall> applies;
  // One entry per query; the numbers come from a set, so each entry is in ascending order.
  std::vector<std::vector<std::uint32_t>> targetQueries;
  std::vector<std::vector<CatalogAction>> offers;
  std::vector<std::string> dismissals;
  std::function<void()> closeOffer;

  // Releases the oldest held apply first. At least one must be held, since the front of an empty
  // deque may not be read.
  void releaseApply(WorkspaceTriggerApplyResult result) { held.front().set(std::move(result)); held.pop_front(); }
  // The same order and precondition as `releaseApply()`; the answer itself is taken from
  // `targets`.
  void releaseTargets() { heldTargets.front().set(); heldTargets.pop_front(); }
  std::deque<platform::Promise<WorkspaceTriggerApplyResult>> held;
  std::deque<platform::Promise<void>> heldTargets;
};

// Installs a logger that keeps the entries; answers the "[WorkspaceTrigger] " lines without the prefix.
class TriggerLog : public quillmere::testing::CapturedLog {
 public:
  std::vector<std::string> lines() const { return after("[WorkspaceTrigger] "); }
};

// Base of the coordinator tests. Time passes only through `advance()`, so delays can be checked to
// the exact second without real waiting.
class CoordinatorTest : public ::testing::Test {
 protected:
  CoordinatorTest() {
    // One primary display with the UUID "A" is there from the start, so tests begin with a
    // signature that is not empty.
    environment->displays = {{platform::Rect(0, 0, 1728, 1117), true, std::string("A"), std::nullopt, std::nullopt}};
  }
  void advance(double seconds) { loop.advance(platform::seconds(seconds)); }
  double now() const { return platform::toSeconds(loop.uptime()); }
  // Not called by the constructor, so a test can script the environment before the coordinator
  // exists. A second call builds the new coordinator before the old one is destroyed.
  void makeCoordinator() {
    coordinator = std::make_unique<WorkspaceTriggerCoordinator>(environment, scheduler, loop);
  }

  TriggerLog log;
  platform::VirtualMainLoop loop;
  std::shared_ptr<ScriptedEnvironment> environment{std::make_shared<ScriptedEnvironment>()};
  std::shared_ptr<LiveWorkspaceTriggerScheduler> scheduler{std::make_shared<LiveWorkspaceTriggerScheduler>(loop)};
  // Declared last and so destroyed first, while the environment, scheduler and loop it was given
  // are still there.
  std::unique_ptr<WorkspaceTriggerCoordinator> coordinator;
};

}  // namespace quillmere::trigger_test
