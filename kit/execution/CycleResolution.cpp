#include "kit/execution/CycleResolution.h"

#include "core/services/FeatureGate.h"
#include "kit/execution/ActionLookup.h"
#include "kit/execution/ActionWindowHistory.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"

namespace quillmere {

std::optional<Action> CycleResolution::resolveAction(const Action& action, const WindowRef& window,
                                                     std::optional<platform::Rect> frame) {
  const CycleAction* cycle = action.cycle();
  if (!cycle) return action;
  if (!FeatureGate::isAvailable(Feature::cycle)) return std::nullopt;
  if (!window) return nextMemberAction(cycle->id, std::nullopt, std::nullopt);
  if (window->isSystemEventsBacked()) return nextMemberAction(cycle->id, window->windowId(), std::nullopt);
  if (!frame) frame = window->frame();
  return nextMemberAction(cycle->id, window->windowId(), frame);
}

std::optional<Action> CycleResolution::nextMemberAction(const std::string& cycleID, std::optional<std::uint32_t> windowID,
                                                        std::optional<platform::Rect> frame) {
  std::vector<ActionID> members;
  if (auto snapshot = LibraryRuntimeSnapshot::current()) {
    auto it = snapshot->cycles.find(ActionID(std::string(ActionID::cyclePrefix) + cycleID));
    if (it != snapshot->cycles.end()) members = it->second.memberIDs;
  }

  std::optional<ActionID> latest, previous;
  if (windowID) {
    const WindowHistory& history = WindowHistory::shared();
    bool moved = false;
    if (frame) {
      // A newer action planned during an animation starts from where that animation is going.
      const platform::Rect test = history.inFlightTarget(*windowID, *frame);
      moved = !history.lastLayoutRecordMatches(*windowID, test);
    }
    if (!moved) {
      if (auto last = history.lastLayoutRecord(*windowID); last && last->layout) latest = last->layout->actionID();
      if (auto before = history.previousLayoutRecord(*windowID); before && before->layout) {
        previous = before->layout->actionID();
      }
    }
  }

  auto next = nextMemberID(members, latest, previous);
  if (!next) return std::nullopt;
  auto member = ActionLookup::action(*next);
  if (!member || member->cycle()) return std::nullopt;  // cycles do not nest
  return member;
}

std::optional<ActionID> CycleResolution::nextMemberID(const std::vector<ActionID>& members,
                                                      const std::optional<ActionID>& last,
                                                      const std::optional<ActionID>& previous) {
  const std::size_t n = members.size();
  if (n == 0) return std::nullopt;
  if (!last) return members[0];
  std::optional<std::size_t> chosen;
  std::optional<std::size_t> firstMatch;
  for (std::size_t i = 0; i < n; ++i) {
    if (members[i] != *last) continue;
    if (!firstMatch) firstMatch = i;
    if (previous && members[(i + n - 1) % n] == *previous) {
      chosen = i;
      break;
    }
  }
  if (!firstMatch) return members[0];
  return members[(chosen.value_or(*firstMatch) + 1) % n];
}

}  // namespace quillmere
