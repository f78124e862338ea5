/*
 * Carries out workspace links, which either apply one workspace or undo the last restore. parse()
 * checks the form of the link without side effects, resolve() finds the workspace it means, and
 * run() goes through pre-emption, permission test and action in that order, ending in one Outcome.
 * handle() wraps run() and is where a refusal gets logged and shown. Everything outside the text
 * of the link is reached through the functions of a Context, which liveContext() fills with the
 * shared runner, session and catalogue.
 */
#include "kit/workspaces/WorkspaceURLCommand.h"

#include "core/services/Logger.h"
#include "kit/execution/WorkspaceActionApplier.h"
#include "kit/overlays/RuntimeToastPresenter.h"
#include "kit/vocabulary/ActionID.h"
#include "kit/vocabulary/Localized.h"
#include "kit/vocabulary/Trimmed.h"
#include "kit/workspaces/WorkspaceApplyEngine.h"
#include "kit/workspaces/WorkspaceCatalogSource.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "kit/workspaces/WorkspaceSession.h"
#include "platform/appkit/ApplicationHost.h"
#include "platform/foundation/UnicodeText.h"

namespace quillmere {

namespace {

using platform::UnicodeText;

std::string lowered(std::string_view text) { return UnicodeText::lowercased(text); }
// Strips slashes at both ends only: "/apply/" gives "apply", while "/a//b" keeps its inner ones. A
// path of nothing but slashes gives an empty text, which parse() matches to no command.
std::string withoutSlashes(std::string_view path) {
  const auto first = path.find_first_not_of('/');
  if (first == std::string_view::npos) return {};
  const auto last = path.find_last_not_of('/');
  return std::string(path.substr(first, last - first + 1));
}

std::string invalidLinkMessage() {
  return appshell::localized("workspace.url.invalid", "Unrecognized workspace link",
                             "Toast when a quillmere:// URL has an unknown command or no workspace id/name");
}

// run() deals with success before calling this, so the default stands for the remaining failures
// that have no text of their own.
std::string undoFailureMessage(WindowWriteResult result) {
  switch (result) {
    case WindowWriteResult::automationNotPermitted:
      return appshell::localized("runtimeToast.automation.off", "Automation permission is off");
    case WindowWriteResult::accessibilityNotPermitted:
      return appshell::localized("runtimeToast.window.failed.accessibilityOff", "Accessibility permission is off");
    default: return appshell::localized("runtimeToast.window.failed", "Action couldn’t be completed");
  }
}

// Every "&"-separated item of the link's query decodes: a broken percent escape or text that is not UTF-8
// in any item makes the whole link invalid, rather than dropping that item and reading the others.
bool everyQueryItemDecodes(std::string_view url) {
  const auto mark = url.find('?');
  if (mark == std::string_view::npos) return true;
  std::string_view query = url.substr(mark + 1);
  // Cuts off the fragment. Without a "#", find() gives npos and substr() keeps the whole query.
  query = query.substr(0, query.find('#'));
  while (true) {
    const auto amp = query.find('&');
    // Each item is tested whole, name and value together. For "id=7&x=%zz" the first "&" is at 4,
    // so "id=7" passes, five characters are dropped, and "x=%zz" then fails the link even though
    // no command reads x.
    if (!platform::URLComponents::percentDecoded(query.substr(0, amp))) return false;
    if (amp == std::string_view::npos) return true;
    query.remove_prefix(amp + 1);
  }
}

}  // namespace

std::optional<std::string> WorkspaceURLCommand::queryValue(std::string_view key,
                                                           const std::vector<platform::URLQueryItem>& items) {
  for (const auto& item : items) {
    // Only the item's name is lowered, so the key must be passed in lower case. "ID=7" is then
    // found under "id".
    if (!item.name || lowered(*item.name) != key) continue;
    // Only the first item of a name counts, even when its value is blank.
    if (!item.value) return std::nullopt;
    std::string value = trimmed(*item.value);
    if (value.empty()) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

std::optional<WorkspaceURLCommand> WorkspaceURLCommand::parse(std::string_view url) {
  const auto components = platform::URLComponents::parse(url);
  if (!components || !components->scheme || !components->host) return std::nullopt;
  if (lowered(*components->scheme) != scheme || lowered(*components->host) != host) return std::nullopt;
  // Decoded before the command is compared, so "/%61pply" reads as "apply". A path that does not
  // decode makes the link invalid.
  const auto path = platform::URLComponents::percentDecoded(components->path);
  if (!path || !everyQueryItemDecodes(url)) return std::nullopt;
  const std::string command = lowered(withoutSlashes(*path));
  if (command == "undo") return undo();
  if (command != "apply") return std::nullopt;
  // A named empty list for links without a query. It lets items refer to either list without
  // copying, and it must live as long as items does.
  const std::vector<platform::URLQueryItem> none;
  const auto& items = components->queryItems ? *components->queryItems : none;
  auto id = queryValue("id", items);
  auto name = queryValue("name", items);
  // Equal means both or neither, and each is refused: exactly one way to name the workspace is
  // needed. A blank value counts as absent, so "id=&name=Desk" is accepted as the name "Desk".
  if (id.has_value() == name.has_value()) return std::nullopt;
  if (id) return apply(Reference::id(std::move(*id)));
  return apply(Reference::name(std::move(*name)));
}

std::variant<CatalogAction, WorkspaceURLCommand::ResolveError> WorkspaceURLCommand::resolve(
    const Reference& reference, const std::vector<CatalogAction>& actions) {
  if (reference.kind == Reference::Kind::id) {
    const std::string wanted = lowered(reference.text);
    const std::string_view prefix = ActionID::workspacePrefix;
    for (const auto& action : actions) {
      const std::string& id = action.id.rawValue();
      // A link may carry the full action id or just the part after the prefix, in any letter case.
      // For "workspace.place.AB", both "ab" and "WORKSPACE.PLACE.ab" match. The first match in
      // catalogue order wins, so ids never give the ambiguous error.
      if (lowered(id) == wanted) return action;
      if (id.rfind(prefix, 0) == 0 && lowered(std::string_view(id).substr(prefix.size())) == wanted) return action;
    }
    return ResolveError::notFound();
  }
  const std::string wanted = trimmed(reference.text);
  std::vector<const CatalogAction*> matches;
  for (const auto& action : actions)
    if (trimmed(action.name) == wanted) matches.push_back(&action);
  // Letter case is ignored only when no name matches exactly. With workspaces "Desk" and "desk",
  // the link name "Desk" finds one, while "DESK" finds none in the first pass and both in the
  // second, which is ambiguous with a count of 2.
  if (matches.empty()) {
    const std::string wantedLower = lowered(wanted);
    for (const auto& action : actions)
      if (lowered(trimmed(action.name)) == wantedLower) matches.push_back(&action);
  }
  if (matches.empty()) return ResolveError::notFound();
  if (matches.size() > 1) return ResolveError::ambiguousName(static_cast<int>(matches.size()));
  return *matches.front();
}

// The link and the context are taken by value, so the coroutine's frame owns them across every
// wait; references could outlive what the caller passed.
platform::Task<WorkspaceURLCommand::Outcome> WorkspaceURLCommand::run(std::string url, Context context) {
  const auto command = parse(url);
  // Nothing else happens for a link outside the grammar: no pre-emption, no permission test.
  if (!command) co_return Outcome::refused(invalidLinkMessage());
  // Comes before the refusal test, because the live test also refuses while an apply is running.
  // In the other order, an automatic restore in progress would turn the user's link away instead
  // of giving way to it.
  if (context.preemptAutomaticApply) {
    auto preempting = context.preemptAutomaticApply();
    co_await std::move(preempting);
  }
  if (auto refusal = context.refusal ? context.refusal() : std::nullopt) co_return Outcome::refused(refusal->localizedMessage());

  if (command->kind == Kind::undo) {
    // Stays empty when the context has no undo function or the undo was refused; both end as
    // "nothing to undo". A result that is present but not a success gets its own message.
    std::optional<WorkspaceUndoResult> result;
    if (context.undo) {
      auto undoing = context.undo();
      result = co_await std::move(undoing);
    }
    if (!result)
      co_return Outcome::refused(appshell::localized(
          "workspace.url.nothingToUndo", "No workspace restore to undo",
          "Toast when quillmere://workspace/undo is opened and there is nothing to undo"));
    if (result->windowWriteResult == WindowWriteResult::success) co_return Outcome::undone();
    co_return Outcome::refused(undoFailureMessage(result->windowWriteResult));
  }

  // Read after the waits above, so the link is matched against the catalogue as it stands now and
  // not as it was when the link arrived.
  const auto workspaces = context.workspaces ? context.workspaces() : std::vector<CatalogAction>{};
  const auto resolved = resolve(*command->reference, workspaces);
  if (const auto* error = std::get_if<ResolveError>(&resolved)) {
    if (error->kind == ResolveError::Kind::notFound)
      co_return Outcome::refused(appshell::localized(
          "workspace.url.notFound", "No workspace matches this link",
          "Toast when a quillmere:// URL names or identifies no existing workspace"));
    co_return Outcome::refused(appshell::localizedFormat(
        "workspace.url.ambiguousName", "%d workspaces share this name; use the ID in the link",
        "Toast when a quillmere:// URL uses ?name= and several workspaces share it",
        {static_cast<std::int64_t>(error->count)}));
  }
  // Both kinds of error have returned by now, so the variant holds an action. The outcome carries
  // this full id even when the link gave a name or a shortened id.
  const std::string id = std::get<CatalogAction>(resolved).id.rawValue();
  std::optional<WorkspaceApplyRefusal> refusal;
  if (context.apply) {
    auto applying = context.apply(id);
    refusal = co_await std::move(applying);
  }
  if (refusal) co_return Outcome::refused(refusal->localizedMessage());
  co_return Outcome::applied(id);
}

std::string WorkspaceURLCommand::refusalLogLine(std::string_view url, std::string_view message) {
  return "[WorkspaceURL] Refused " + platform::escapedForLog(url) + ": " + platform::escapedForLog(message);
}

platform::Task<WorkspaceURLCommand::Outcome> WorkspaceURLCommand::handle(std::string url, Context context) {
  // The link and the context are copied here and not moved, since the log line and the toast below
  // still need them.
  auto running = run(url, context);
  Outcome outcome = co_await std::move(running);
  if (outcome.kind == Outcome::Kind::refused) {
    Logger::info([&] { return refusalLogLine(url, outcome.message); });
    if (context.presentRefusal) context.presentRefusal(outcome.message);
  }
  co_return outcome;
}

// Drops the outcome: the call it waits for has already logged and shown any refusal.
platform::Task<void> WorkspaceURLCommand::handle(std::string url) {
  auto handling = handle(std::move(url), liveContext());
  co_await std::move(handling);
}

namespace {

platform::Task<std::optional<WorkspaceApplyRefusal>> applyThroughRunner(std::string actionID) {
  // The runner tells the trigger coordinator of the explicit restore once the report is in.
  auto applying = WorkspaceCommandRunner::shared().apply(std::move(actionID), std::nullopt, std::nullopt,
                                                         TriggerSource::externalURL, false);
  const WorkspaceApplyCommandResult result = co_await std::move(applying);
  // Of the runner's result only a refusal is passed on. Anything else becomes an empty value,
  // which run() reads as applied.
  if (const auto* refusal = std::get_if<WorkspaceApplyRefusal>(&result)) co_return *refusal;
  co_return std::nullopt;
}

platform::Task<std::optional<WorkspaceUndoResult>> undoThroughRunner() {
  std::optional<WorkspaceUndoResult> result;
  // Only a refused undo is caught here; any other exception travels on to whoever awaits the link.
  try {
    auto undoing = WorkspaceCommandRunner::shared().undoLastRestore();
    result = co_await std::move(undoing);
  } catch (const WorkspaceUndoRefusal&) {
    result.reset();  // a refused undo is "nothing to undo" to the link
  }
  co_return result;
}

}  // namespace

WorkspaceURLCommand::Context WorkspaceURLCommand::liveContext() {
  Context context;
  context.refusal = []() -> std::optional<WorkspaceApplyRefusal> {
    // The gate is a local made for each call, so removing its feature test below affects this link
    // alone. The running-apply state is likewise read at the moment of the call, after run() has
    // waited for the automatic apply to yield.
    WorkspaceApplyGate gate = WorkspaceApplyGate::live();
    gate.isFeatureAvailable = nullptr;  // the link's test: the switch, Accessibility, a running apply
    return gate.refusal(WorkspaceSession::shared().isApplying().get());
  };
  context.workspaces = [] { return WorkspaceCatalogSource::workspaceActions(); };
  context.apply = [](std::string actionID) { return applyThroughRunner(std::move(actionID)); };
  context.undo = [] { return undoThroughRunner(); };
  // The wait on the engine's monotonic clock; a cancelled sleep ends it.
  context.preemptAutomaticApply = [] { return yieldAutomaticApply(WorkspaceApplyEngine::shared().automaticApplyProbe()); };
  context.presentRefusal = [](const std::string& message) {
    RuntimeToastPresenter::shared().present(RuntimeToastContent(RuntimeToastContent::Kind::failed, message), std::nullopt);
  };
  return context;
}

}  // namespace quillmere
