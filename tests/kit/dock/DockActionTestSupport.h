// Shared by the Dock executor and service tests: a window's title, and an applier that records what the
// executor hands on (the action itself is the dispatch service's business).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "kit/dock/DockGestureExecutor.h"
#include "platform/runloop/Task.h"

namespace quillmere {

inline std::string titleOf(const WindowRef& w) {
  const AXUIElement* e = w ? w->element() : nullptr;
  if (!e) return {};
  auto t = e->attribute<std::string>("AXTitle");
  return t && *t ? **t : std::string();
}

class RecordingApplier final : public DockActionApplying {
 public:
  platform::Task<bool> apply(ActionID actionID, WindowRef window) override {
    applied.emplace_back(actionID.rawValue(), window);
    co_return succeeds;
  }
  std::vector<std::pair<std::string, WindowRef>> applied;
  bool succeeds{true};
};

}  // namespace quillmere
