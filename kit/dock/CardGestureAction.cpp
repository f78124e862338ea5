#include "kit/dock/CardGestureAction.h"

#include <utility>

#include "kit/actions/ActionDispatchService.h"
#include "kit/execution/ActionRequest.h"
#include "kit/execution/ActionResult.h"

namespace quillmere {

namespace {

platform::Task<bool> applyThroughDispatch(ActionExecutionRequest request) {
  try {
    const ActionResult result = co_await ActionDispatchService::shared().apply(std::move(request));
    co_return result.outcome == ActionResult::Outcome::success;
  } catch (...) {
    co_return false;
  }
}

}  // namespace

platform::Task<bool> applyCardGestureAction(ActionID id, WindowRef window) {
  ActionExecutionRequest request;
  request.actionID = std::move(id);
  request.source = TriggerSource::dockGesture;
  request.window = std::move(window);
  return applyThroughDispatch(std::move(request));
}

}  // namespace quillmere
