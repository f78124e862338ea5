/*
 * Answers the coordinator's calls from the test's script. Each call is recorded before it can
 * wait, so a test sees it while it is still held. A held apply takes its answer from the release;
 * otherwise the queued answers are used up in order.
 */
#include "TriggerTestSupport.h"

namespace quillmere::trigger_test {

platform::Task<WorkspaceTriggerApplyResult> ScriptedEnvironment::apply(std::string workspaceID,
                                                                       std::optional<std::set<UUID>> slotIDs,
                                                                       std::optional<std::set<std::uint32_t>> onlyWindowIDs,
                                                                       TriggerSource source, bool waitsForAppWindows) {
  applies.push_back({workspaceID, slotIDs, onlyWindowIDs, source, waitsForAppWindows});
  if (holdApplies) {
    held.emplace_back();
    // The future is kept in the coroutine because `releaseApply()` removes the promise from `held`
    // right after setting it.
    auto future = held.back().future();
    co_return co_await future;
  }
  if (!applyAnswers.empty()) {
    auto answer = std::move(applyAnswers.front());
    applyAnswers.pop_front();
    co_return answer;
  }
  co_return WorkspaceApplyReport{};
}

platform::Task<WorkspaceNewWindowTargets> ScriptedEnvironment::newWindowTargets(WorkspaceContent, std::string,
                                                                               std::set<std::uint32_t> windowIDs) {
  targetQueries.emplace_back(windowIDs.begin(), windowIDs.end());
  if (holdTargets) {
    heldTargets.emplace_back();
    auto future = heldTargets.back().future();
    co_await future;
  }
  // Read after the wait, so a test may still change `targets` before the release.
  co_return targets;
}

}  // namespace quillmere::trigger_test
