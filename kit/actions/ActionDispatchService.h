// ActionDispatchService: the one road from a trigger to the action executor. A shortcut, a committed
// gesture, a palette drop and the Dock and switcher cards describe what they want as an
// ActionExecutionRequest; the service resolves its id through the registry of the library of the moment,
// runs the resolved request, writes one "[ActionApply]" line, records "action_executed" when asked, and
// returns the executor's result or rethrows its error. It decides nothing about windows. Main loop.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "kit/execution/Action.h"
#include "kit/execution/ActionRequest.h"
#include "kit/execution/ActionResult.h"
#include "platform/runloop/Task.h"

namespace quillmere {

class ProductAnalytics;

// Thrown when the requested id resolves to no action.
class ActionDispatchError : public std::exception {
 public:
  explicit ActionDispatchError(ActionID actionNotFound)
      : id_(std::move(actionNotFound)), text_("actionNotFound(\"" + id_.rawValue() + "\")") {}
  const ActionID& actionNotFound() const { return id_; }
  const char* what() const noexcept override { return text_.c_str(); }
  friend bool operator==(const ActionDispatchError& a, const ActionDispatchError& b) { return a.id_ == b.id_; }

 private:
  ActionID id_;
  std::string text_;
};

class ActionDispatchService {
 public:
  using ResolveAction = std::function<std::optional<Action>(const ActionID&)>;
  using ApplyAction = std::function<platform::Task<ActionResult>(ResolvedActionExecutionRequest)>;
  // Wall-clock seconds, for the duration in the log line.
  using Now = std::function<double()>;

  ActionDispatchService(ResolveAction resolveAction, ApplyAction applyAction, ProductAnalytics* productAnalytics,
                        Now now = {});
  ActionDispatchService(const ActionDispatchService&) = delete;
  ActionDispatchService& operator=(const ActionDispatchService&) = delete;

  // Resolves through the current library's registry and runs the process-wide executor.
  static ActionDispatchService& shared();

  // Throws ActionDispatchError for an id that resolves to nothing; otherwise what the run threw (the
  // underlying error with recordsAnalytics, the ActionExecutionFailure itself without).
  platform::Task<ActionResult> apply(ActionExecutionRequest request);

  ResolveAction resolveAction;
  ApplyAction applyAction;
  ProductAnalytics* productAnalytics;  // none: nothing is recorded

 private:
  std::string logPrefix(const ActionExecutionRequest& request, const ResolvedActionExecutionRequest& resolved) const;
  Now now_;
};

}  // namespace quillmere
