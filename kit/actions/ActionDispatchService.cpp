/*
 * Runs an action named by id: the id is resolved, the request is given an analytics context, and
 * the injected apply function is awaited. Timing, one log line and the optional analytics record
 * are wrapped around that call. The log prefix and a copy of the context are taken before the
 * request is moved away, because both are needed after the run. An error is held until it has been
 * logged and recorded, then rethrown to the caller.
 */
#include "kit/actions/ActionDispatchService.h"

#include <chrono>
#include <cmath>
#include <exception>

#include "core/services/ErrorDescription.h"
#include "core/services/Logger.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/analytics/ProductAnalytics.h"
#include "kit/execution/ActionExecutor.h"
#include "kit/execution/WindowScreen.h"
#include "kit/vocabulary/AnalyticsActionNames.h"
#include "platform/runloop/Cancellation.h"

namespace quillmere {

namespace {
double systemNow() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

// The grid rectangle goes along when the action has a placement with one; otherwise the id is sent
// alone.
AnalyticsAction analyticsAction(const Action& action) {
  const PlacementSpec* p = action.placement();
  return AnalyticsAction(action.actionID(), p && p->gridRect() ? std::optional(*p->gridRect()) : std::nullopt);
}

// An exception_ptr can be examined only by rethrowing it, so the type is tested in a catch clause.
// The pointer must not be null.
bool isCancellation(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const platform::CancellationError&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

// The analytics pointer is not owned and must outlive the service. An empty clock is replaced by
// the system clock, so now_ can be called unchecked.
ActionDispatchService::ActionDispatchService(ResolveAction resolve, ApplyAction apply, ProductAnalytics* analytics, Now now)
    : resolveAction(std::move(resolve)),
      applyAction(std::move(apply)),
      productAnalytics(analytics),
      now_(now ? std::move(now) : Now(systemNow)) {}

namespace {
// Taking the request by value keeps it in the coroutine frame until the executor has finished.
platform::Task<ActionResult> runOnSharedExecutor(ResolvedActionExecutionRequest request) {
  co_return co_await ActionExecutor::shared().execute(std::move(request));
}
}  // namespace

ActionDispatchService& ActionDispatchService::shared() {
  static ActionDispatchService service(
      [](const ActionID& id) -> std::optional<Action> {
        // Asked on each resolve, not once at construction, so a change of current registry takes
        // effect at the next request.
        const ActionRegistry* registry = ActionRegistry::current();
        if (!registry) return std::nullopt;
        // The entry points into the registry's own list, which a rebuild replaces, so the action
        // is copied out.
        if (const RegisteredAction* entry = registry->find(id)) return entry->action;
        return std::nullopt;
      },
      runOnSharedExecutor, &ProductAnalytics::shared());
  return service;
}

std::string ActionDispatchService::logPrefix(const ActionExecutionRequest& request,
                                             const ResolvedActionExecutionRequest& resolved) const {
  std::string windowID = "nil", displayID = "nil";
  if (request.window)
    if (auto id = request.window->windowId()) windowID = std::to_string(*id);
  // A display id of 0 is one the screen does not know.
  if (request.screen && request.screen->displayID != 0) {
    displayID = std::to_string(request.screen->displayID);
  } else if (request.window) {
    // Without a display id on the request, the window's screen is tried and then the main screen.
    // The logged id can therefore be the main display's for a window whose screen was not found;
    // with no window it stays "nil".
    auto screen = WindowScreen::screen(request.window, std::nullopt);
    if (!screen) screen = WindowScreen::mainScreen();
    if (screen) displayID = std::to_string(screen->displayID);
  }
  return "[ActionApply] actionID=" + request.actionID.rawValue() + " resolvedActionID=" + resolved.action.actionID().rawValue() +
         " source=" + std::string(request.source.rawValue()) + " windowID=" + windowID + " displayID=" + displayID;
}

platform::Task<ActionResult> ActionDispatchService::apply(ActionExecutionRequest request) {
  std::optional<Action> action = resolveAction ? resolveAction(request.actionID) : std::nullopt;
  if (!action) {
    Logger::error("[ActionApply] actionID=" + request.actionID.rawValue() + " result=actionNotFound");
    if (request.recordsAnalytics && productAnalytics) {
      AnalyticsExecutionContext context;
      if (request.analyticsContext) {
        context = *request.analyticsContext;
      } else {
        // No action was resolved, so the context can name just the trigger and, when there is a
        // binding key, its configuration.
        context.triggerSource = request.source;
        if (request.bindingKey) context.bindingConfiguration = productAnalytics->configurationReference(*request.bindingKey);
      }
      productAnalytics->recordActionExecuted("failed", context);
    }
    throw ActionDispatchError(request.actionID);
  }

  ResolvedActionExecutionRequest resolved = ResolvedActionExecutionRequest::resolving(request, *action);
  // A context already present after resolving is kept. Otherwise one is filled in here, which is
  // why the copy below is dereferenced without a check.
  if (!resolved.analyticsContext) {
    resolved.analyticsContext = productAnalytics
                                    ? productAnalytics->executionContext(analyticsAction(*action), request.source, request.bindingKey)
                                    : ProductAnalytics::unresolvedContext(request.source);
  }
  const std::string prefix = logPrefix(request, resolved);
  const double start = now_();
  // Copied now because the request is moved into the run, and the failure path still needs the
  // context.
  std::optional<AnalyticsExecutionContext> resolvedContext = resolved.analyticsContext;

  std::exception_ptr error;
  std::optional<ActionResult> result;
  try {
    result = co_await applyAction(std::move(resolved));
  } catch (...) {
    // Stored rather than handled here, so that success and failure share the same duration and log
    // line.
    error = std::current_exception();
  }
  // Truncated towards zero: 0.0129 seconds is logged as 12. The default clock is wall time, so
  // setting it back during a run can give a negative duration.
  const auto durationMs = static_cast<long long>(std::trunc((now_() - start) * 1000.0));
  const std::string line = prefix + " durationMs=" + std::to_string(durationMs);

  if (result) {
    Logger::info(line + " result=ActionResult(" + result->description() + ")");
    if (request.recordsAnalytics && productAnalytics) {
      // The context reported by the run wins over the one prepared beforehand.
      const AnalyticsExecutionContext& context = result->analyticsContext ? *result->analyticsContext : *resolvedContext;
      productAnalytics->recordActionExecuted(analyticsOutcomeWord(*result), context, analyticsRefusalReasonWord(*result));
    }
    co_return std::move(*result);
  }

  Logger::error(line + " result=error(" + describeError(error) + ")");
  if (!request.recordsAnalytics) std::rethrow_exception(error);
  std::exception_ptr underlying = error;
  AnalyticsExecutionContext context = *resolvedContext;
  try {
    // Unwraps an ActionExecutionFailure into its cause and its own context. Another error type
    // keeps the error itself and the context from before the run.
    std::rethrow_exception(error);
  } catch (const ActionExecutionFailure& failure) {
    underlying = failure.underlyingError();
    context = failure.analyticsContext();
  } catch (...) {
  }
  // The unwrapped error is tested, so a cancellation inside an ActionExecutionFailure is recorded
  // as "cancelled", not "failed".
  if (productAnalytics) productAnalytics->recordActionExecuted(isCancellation(underlying) ? "cancelled" : "failed", context);
  std::rethrow_exception(underlying);
}

}  // namespace quillmere
