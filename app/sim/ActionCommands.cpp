// quillmere-sim and the action engine: runs one action as a keyboard shortcut would (through the
// registry of the library and the dispatch service, which writes its "[ActionApply]" line), and prints
// how it ended.
//
//   action ACTION_ID [window WINDOW]
//
// Without `window` the request names no window and the shortcut targeting picks one (the window under
// the pointer, else the front window); with it the request names that window. Prints one line:
//   action ID: OUTCOME [X,Y,W,H] [failure REASON] [(ANALYTICS[: REASON])] [toast shown]
// or "action ID: actionNotFound" for an id the registry does not hold, "action ID: error KIND" for an action that
// could not run at all. The full flavour writes windows through Accessibility, the sandboxed one through
// the helper script.
#include <memory>
#include <ostream>

#include "app/sim/ScriptHost.h"
#include "app/sim/WindowObject.h"
#include "core/backends/WindowControlBackend.h"
#include "core/services/AXAccess.h"
#include "core/services/OwnWindowProtection.h"
#include "kit/actions/ActionDispatchService.h"
#include "kit/execution/ActionExecutor.h"
#include "kit/execution/ActionWindowHistory.h"
#include "kit/overlays/RuntimeToastPresenter.h"
#include "kit/windows/Window.h"
#include "kit/windows/WindowUtil.h"
#include "platform/runloop/Promise.h"
#include "platform/runloop/Task.h"
#include "platform/sim/SimAccessibility.h"

namespace quillmere::simhost {

namespace {

// The engine of one host run, with the flavour's window-control backend. The window history, the caches and
// the last keyboard shortcut's target are process-wide and go back to empty with the platform's end.
class ActionSession {
 public:
  explicit ActionSession(ScriptHost& host) {
    if (host.options().flavour == "full") backend_.emplace(WindowControlBackend::accessibility);
  }

 private:
  std::optional<ScopedWindowControlBackend> backend_;
};

std::string_view errorName(ActionError::Kind kind) {
  switch (kind) {
    case ActionError::noTargetWindow: return "noTargetWindow";
    case ActionError::noTargetScreen: return "noTargetScreen";
    case ActionError::missingWindowIdentifier: return "missingWindowIdentifier";
  }
  return "noTargetWindow";
}

std::string describe(const ActionResult& r) {
  std::string out(ActionResult::name(r.outcome));
  if (r.updatedFrame) out += " " + formatRect(*r.updatedFrame);
  if (r.failure) {
    if (auto message = r.failure->message()) {
      out += " failure \"" + *message + "\"";
    } else {
      out += " failure " + std::string(WindowFailure::key(r.failure->reason));
    }
  }
  const std::string word = analyticsOutcomeWord(r);
  const auto reason = analyticsRefusalReasonWord(r);
  if (r.analyticsOutcome || reason) out += " (" + word + (reason ? ": " + *reason : "") + ")";
  if (r.toastAlreadyShown) out += " toast shown";
  return out;
}

platform::Task<ActionResult> dispatch(ActionExecutionRequest request) {
  auto applying = ActionDispatchService::shared().apply(std::move(request));
  co_return co_await std::move(applying);
}

}  // namespace

void addActionCommands(ScriptHost& host) {
  auto session = std::make_shared<ActionSession>(host);
  ScriptHost* h = &host;
  host.addCommand(
      "action", "action ACTION_ID [window WINDOW]  (runs the action as a keyboard shortcut would and prints its result)",
      [h, session](const Args& a) {
        (void)session;  // the engine's run lasts as long as the command
        if (a.empty()) throw ScriptError("missing action id");
        if (a.size() != 1 && !(a.size() == 3 && a[1].text == "window")) {
          throw ScriptError("expected ACTION_ID [window WINDOW]");
        }
        const ActionID id(a[0].text);
        WindowRef window;
        if (a.size() == 3) window = windowObject(windowArg(*h, a[2]));

        std::ostream& out = h->out();
        out << "action " << id.rawValue() << ": ";
        ActionExecutionRequest request;
        request.actionID = id;
        request.source = TriggerSource::keyboard;
        request.window = window;
        platform::Promise<ActionResult> promise;
        auto future = promise.future();
        auto task = dispatch(std::move(request));
        platform::TaskHandle handle = platform::spawn(h->loop(), std::move(task), promise);
        h->loop().advanceUntil([&] { return future.ready(); }, platform::seconds(60));
        if (!future.ready()) {
          handle.cancel();
          throw ScriptError("the action did not finish");
        }
        try {
          const ActionResult& result = future.get();
          out << describe(result) << '\n';
          // A failure reports as a keyboard shortcut's would.
          RuntimeToastPresenter::shared().presentFeedback(result, TriggerSource::keyboard);
        } catch (const ActionDispatchError&) {
          out << "actionNotFound\n";
          return;
        } catch (const ActionError& e) {
          out << "error " << errorName(e.kind()) << '\n';
        } catch (const ActionExecutionFailure& e) {
          try {
            std::rethrow_exception(e.underlyingError());
          } catch (const ActionError& inner) {
            out << "error " << errorName(inner.kind()) << '\n';
          } catch (...) {
            out << "error cancelled\n";
          }
        } catch (const platform::CancellationError&) {
          out << "error cancelled\n";
        }
        // Let the raise after the shortcut and any settling run before the next line.
        h->loop().runUntilIdle();
      });
}

}  // namespace quillmere::simhost
