// WorkspaceURLCommand: the "quillmere://workspace/..." links other programs, scripts and bookmarks open.
// A link is outside input: it is read strictly ("apply" with exactly one of an "id" or a "name" query
// item, or "undo"), anything else is refused as an unrecognised link, and its text is only ever data
// (escaped in the log, never a format). A link that parses is run: a running automatic restore gives way
// first, then the permission test, then the restore or the undo; every refusal gives one log line and one
// failed toast.
//
//   auto command = WorkspaceURLCommand::parse("quillmere://workspace/apply?name=Desk");  // apply, name "Desk"
//   co_await WorkspaceURLCommand::handle(url);  // the live context: the shared runner, catalogue, toasts
//
// Main loop. The context's behaviours are injected so the command logic runs without the live services.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kit/actions/CatalogAction.h"
#include "kit/vocabulary/WorkspaceApplyRequest.h"
#include "kit/vocabulary/WorkspaceCommandResults.h"
#include "platform/foundation/URLComponents.h"
#include "platform/runloop/Task.h"

namespace quillmere {

struct WorkspaceURLCommand {
  static constexpr const char* scheme = "quillmere";
  static constexpr const char* host = "workspace";

  struct Reference {
    enum class Kind { id, name };
    Kind kind{Kind::id};
    std::string text;
    static Reference id(std::string text) { return {Kind::id, std::move(text)}; }
    static Reference name(std::string text) { return {Kind::name, std::move(text)}; }
    friend bool operator==(const Reference&, const Reference&) = default;
  };

  enum class Kind { apply, undo };
  Kind kind{Kind::undo};
  std::optional<Reference> reference;  // apply only

  static WorkspaceURLCommand apply(Reference reference) { return {Kind::apply, std::move(reference)}; }
  static WorkspaceURLCommand undo() { return {Kind::undo, std::nullopt}; }
  friend bool operator==(const WorkspaceURLCommand&, const WorkspaceURLCommand&) = default;

  struct ResolveError {
    enum class Kind { ambiguousName, notFound };
    Kind kind{Kind::notFound};
    int count{0};  // ambiguousName: how many workspaces carry the name
    static ResolveError ambiguousName(int count) { return {Kind::ambiguousName, count}; }
    static ResolveError notFound() { return {Kind::notFound, 0}; }
    friend bool operator==(const ResolveError&, const ResolveError&) = default;
  };

  struct Outcome {
    enum class Kind { applied, refused, undone };
    Kind kind{Kind::refused};
    std::string actionID;  // applied
    std::string message;   // refused: meant for the user
    static Outcome applied(std::string id) { return {Kind::applied, std::move(id), {}}; }
    static Outcome refused(std::string message) { return {Kind::refused, {}, std::move(message)}; }
    static Outcome undone() { return {Kind::undone, {}, {}}; }
    friend bool operator==(const Outcome&, const Outcome&) = default;
  };

  struct Context {
    std::function<std::optional<WorkspaceApplyRefusal>()> refusal;
    std::function<std::vector<CatalogAction>()> workspaces;
    std::function<platform::Task<std::optional<WorkspaceApplyRefusal>>(std::string actionID)> apply;
    std::function<platform::Task<std::optional<WorkspaceUndoResult>>()> undo;
    std::function<platform::Task<void>()> preemptAutomaticApply;
    // Shows a refusal to the user (the live one: a failed toast, after the capsule and picker yield).
    std::function<void(const std::string& message)> presentRefusal;
  };

  // None for a link outside the grammar.
  static std::optional<WorkspaceURLCommand> parse(std::string_view url);
  // The trimmed value of the first item whose name, lowered, is `key`; none when missing or blank.
  static std::optional<std::string> queryValue(std::string_view key, const std::vector<platform::URLQueryItem>& items);
  static std::variant<CatalogAction, ResolveError> resolve(const Reference& reference, const std::vector<CatalogAction>& actions);

  static platform::Task<Outcome> run(std::string url, Context context);
  // Runs the link and reports a refusal: one log line, then `presentRefusal`.
  static platform::Task<Outcome> handle(std::string url, Context context);
  // With the live context; what the link inbox awaits for every link.
  static platform::Task<void> handle(std::string url);

  // The live behaviours: the gate with the shared session, the current catalogue, the shared runner, the
  // engine's pre-emption and the runtime toast presenter.
  static Context liveContext();
  // "[WorkspaceURL] Refused " + the escaped link + ": " + the message.
  static std::string refusalLogLine(std::string_view url, std::string_view message);
};

}  // namespace quillmere
