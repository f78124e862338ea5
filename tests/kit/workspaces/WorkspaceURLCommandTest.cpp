// The workspace links: the grammar (case, slashes, query items, decoding, refusals of everything else),
// resolving a reference among the catalogue's workspaces, what a link comes to with a scripted context,
// the one log line and one toast of every refused link, and the inbox's order before and after ready.
#include <gtest/gtest.h>

#include <deque>

#include "core/services/Logger.h"
#include "kit/workspaces/WorkspaceURLCommand.h"
#include "kit/workspaces/WorkspaceURLInbox.h"
#include "platform/runloop/Promise.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "tests/kit/overlays/OverlaysFixture.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/RunTask.h"

namespace quillmere {
namespace {

using Command = WorkspaceURLCommand;
using Reference = WorkspaceURLCommand::Reference;
using Outcome = WorkspaceURLCommand::Outcome;

// Scheme, host, path and query keys match in any case, but a value keeps its own: ID=Abc gives
// Abc. Empty path segments are dropped, so //undo/ is undo. A plus sign stays a plus, and escapes
// are decoded once: %25d becomes %d. Names lose the white space around them.
TEST(WorkspaceURLGrammar, ReadsExactlyTheLinksOfTheSchemeAndRefusesEverythingElse) {
  struct Case {
    const char* url;
    // Empty for a link that must be refused.
    std::optional<Command> command;
  };
  // An empty id counts as absent, so the name beside it is used, while two filled keys are refused
  // as unclear. Of a repeated key the first wins: NAME=Mail&name=Other gives Mail. Undo ignores
  // its items, yet a broken escape in one still refuses the link. The fragment is not looked at,
  // so even #%ZZ passes.
  const std::vector<Case> cases = {
      {"quillmere://workspace/apply?id=workspace.place.1", Command::apply(Reference::id("workspace.place.1"))},
      {"QUILLMERE://WORKSPACE/APPLY/?ID=Abc", Command::apply(Reference::id("Abc"))},
      {"QuillMere://Workspace//undo/", Command::undo()},
      {"quillmere://workspace/undo?id=1&name=Mail", Command::undo()},
      {"quillmere://workspace/apply?id=&name=Mail", Command::apply(Reference::name("Mail"))},
      {"quillmere://workspace/apply?NAME=Mail&name=Other", Command::apply(Reference::name("Mail"))},
      {"quillmere://workspace/apply?name=%20Code%20", Command::apply(Reference::name("Code"))},
      {"quillmere://workspace/apply?name=a+b%2Bc", Command::apply(Reference::name("a+b+c"))},
      {"quillmere://workspace/apply?name=%C3%9Cber&other=1", Command::apply(Reference::name("\u00DCber"))},
      {"quillmere://workspace/apply?name=%25d%25s%25n", Command::apply(Reference::name("%d%s%n"))},
      {"quillmere://workspace/apply?name=Desk%0A[WorkspaceURL]%20forged",
       Command::apply(Reference::name("Desk\n[WorkspaceURL] forged"))},
      {"quillmere://workspace/%61pply?id=7", Command::apply(Reference::id("7"))},
      {"quillmere://workspace/apply?id=7#fragment", Command::apply(Reference::id("7"))},
      {"quillmere://workspace/apply?id=7#%ZZ", Command::apply(Reference::id("7"))},
      // Refused: both keys, neither, blank values, a broken escape, text that is not UTF-8.
      {"quillmere://workspace/apply?id=1&name=Mail", std::nullopt},
      {"quillmere://workspace/apply", std::nullopt},
      {"quillmere://workspace/apply?", std::nullopt},
      {"quillmere://workspace/apply?name=%20%0A", std::nullopt},
      {"quillmere://workspace/apply?name", std::nullopt},
      {"quillmere://workspace/apply?name=%zz", std::nullopt},
      {"quillmere://workspace/apply?name=%FF", std::nullopt},
      {"quillmere://workspace/apply?name=%", std::nullopt},
      // Refused: a broken escape or text that is not UTF-8 in any item, even one that is not read.
      {"quillmere://workspace/apply?id=%ZZ&name=Desk", std::nullopt},
      {"quillmere://workspace/apply?name=%zz&id=%41", std::nullopt},
      {"quillmere://workspace/apply?id=7&other=%FF", std::nullopt},
      {"quillmere://workspace/undo?x=%", std::nullopt},
      // Refused: another command, a deeper path, another host or scheme, no host, no link at all.
      {"quillmere://workspace/delete?id=1", std::nullopt},
      {"quillmere://workspace/apply/more?id=1", std::nullopt},
      {"quillmere://workspace/", std::nullopt},
      {"quillmere://settings/apply?id=1", std::nullopt},
      {"https://workspace/apply?id=1", std::nullopt},
      {"quillmere:///apply?id=1", std::nullopt},
      {"quillmere:workspace/apply?id=1", std::nullopt},
      {"quillmere://workspace/apply?name=a b", std::nullopt},
      {"quillmere://workspace/apply?id=1\n[WorkspaceURL] forged", std::nullopt},
      {"", std::nullopt},
      {"workspace/apply?id=1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Command::parse(c.url), c.command) << c.url;
  // The length is given explicitly, less the terminator. Built from the bare pointer, the string
  // would end at the NUL and become the valid link id=1.
  const char withNul[] = "quillmere://workspace/apply?id=1\0x";
  EXPECT_EQ(Command::parse(std::string(withNul, sizeof withNul - 1)), std::nullopt) << "an embedded NUL";
}

// The content is empty because resolving looks at the id and the name alone.
CatalogAction workspace(std::string id, std::string name) {
  CatalogAction action;
  action.id = ActionID(std::move(id));
  action.name = std::move(name);
  action.content = CatalogActionContent(WorkspaceContent{});
  return action;
}

// An id matches as a whole or by its bare UUID, in any case; a part such as 6F9619FF or a
// shortened prefix finds nothing. A name is trimmed on both sides and looked for in its exact case
// first. Only without an exact match does case stop mattering, and then more than one match is an
// error that carries the count.
TEST(WorkspaceURLGrammar, ResolvesIDsAndNamesAmongTheWorkspaces) {
  const std::vector<CatalogAction> actions = {
      workspace("workspace.place.6F9619FF-8B86-4D11-B42D-00C04FC964FF", "Mail"),
      workspace("workspace.place.3B241101-E2BB-4255-8CAF-4136C566A962", "mail"),
      workspace("workspace.place.AAAAAAAA-0000-4000-8000-000000000001", " Code "),
      workspace("workspace.place.AAAAAAAA-0000-4000-8000-000000000002", "Music"),
      workspace("workspace.place.AAAAAAAA-0000-4000-8000-000000000003", "MUSIC"),
  };
  struct Case {
    Reference reference;
    std::variant<std::string, Command::ResolveError> expected;  // the action id, or the error
  };
  using Error = Command::ResolveError;
  // With Mail and mail in the catalogue, each spelling finds its own workspace, while MAIL matches
  // neither exactly and both loosely, so it is ambiguous with a count of 2. The stored name " Code
  // " is found by "code" because the catalogue's names are trimmed as well.
  const std::vector<Case> cases = {
      {Reference::id("6f9619ff-8b86-4d11-b42d-00c04fc964ff"), "workspace.place.6F9619FF-8B86-4D11-B42D-00C04FC964FF"},
      {Reference::id("WORKSPACE.PLACE.3b241101-e2bb-4255-8caf-4136c566a962"),
       "workspace.place.3B241101-E2BB-4255-8CAF-4136C566A962"},
      {Reference::id("6F9619FF"), Error::notFound()},
      {Reference::id("place.6F9619FF-8B86-4D11-B42D-00C04FC964FF"), Error::notFound()},
      {Reference::name("mail"), "workspace.place.3B241101-E2BB-4255-8CAF-4136C566A962"},
      {Reference::name("Mail"), "workspace.place.6F9619FF-8B86-4D11-B42D-00C04FC964FF"},
      {Reference::name("MAIL"), Error::ambiguousName(2)},
      {Reference::name("code"), "workspace.place.AAAAAAAA-0000-4000-8000-000000000001"},
      {Reference::name("  Code\n"), "workspace.place.AAAAAAAA-0000-4000-8000-000000000001"},
      {Reference::name("music"), Error::ambiguousName(2)},
      {Reference::name("Music"), "workspace.place.AAAAAAAA-0000-4000-8000-000000000002"},
      {Reference::name("Photos"), Error::notFound()},
  };
  for (const Case& c : cases) {
    const auto resolved = Command::resolve(c.reference, actions);
    if (const auto* id = std::get_if<std::string>(&c.expected)) {
      // Asserted and not just expected, because std::get on the wrong alternative would throw.
      ASSERT_TRUE(std::holds_alternative<CatalogAction>(resolved)) << c.reference.text;
      // The answer carries the catalogue's spelling of the id, not the one in the reference.
      EXPECT_EQ(std::get<CatalogAction>(resolved).id.rawValue(), *id) << c.reference.text;
    } else {
      ASSERT_TRUE(std::holds_alternative<Error>(resolved)) << c.reference.text;
      EXPECT_EQ(std::get<Error>(resolved), std::get<Error>(c.expected)) << c.reference.text;
    }
  }
}

// A context whose every behaviour is scripted and recorded, in the order the command called them.
struct ScriptedLinks {
  // Two workspaces share the name Desk 2, to make a link ambiguous. Desk stays unique, since names
  // are compared whole and not by prefix.
  std::vector<CatalogAction> actions{workspace("workspace.place.6F9619FF-8B86-4D11-B42D-00C04FC964FF", "Desk"),
                                     workspace("workspace.place.3B241101-E2BB-4255-8CAF-4136C566A962", "Desk 2"),
                                     workspace("workspace.place.AAAAAAAA-0000-4000-8000-000000000001", "Desk 2")};
  // Answered before any workspace is looked up, whereas applyAnswer comes from the apply itself.
  // Empty means no objection in both.
  std::optional<WorkspaceApplyRefusal> refusal;
  std::optional<WorkspaceApplyRefusal> applyAnswer;
  // Empty means there was no restore to undo.
  std::optional<WorkspaceUndoResult> undoAnswer;
  std::vector<std::string> calls;
  std::vector<std::string> shown;

  // The functions capture this object, so it has to stay in place for as long as the context or a
  // copy of it is used.
  Command::Context context() {
    Command::Context c;
    c.refusal = [this] {
      calls.push_back("refusal");
      return refusal;
    };
    // Leaves no entry in calls, so the expected lists say nothing about when the catalogue is
    // read.
    c.workspaces = [this] { return actions; };
    c.apply = [this](std::string id) -> platform::Task<std::optional<WorkspaceApplyRefusal>> {
      calls.push_back("apply " + id);
      // The call is recorded by a plain lambda and the waiting is left to a static coroutine. A
      // lambda that was itself a coroutine would find its captures through the closure object,
      // which may be gone when it resumes.
      return answer(applyAnswer);
    };
    c.undo = [this]() -> platform::Task<std::optional<WorkspaceUndoResult>> {
      calls.push_back("undo");
      return answer(undoAnswer);
    };
    c.preemptAutomaticApply = [this]() -> platform::Task<void> {
      calls.push_back("preempt");
      return nothing();
    };
    c.presentRefusal = [this](const std::string& message) { shown.push_back(message); };
    return c;
  }
  // Takes the value by copy, which puts it in the coroutine's own frame and makes it independent
  // of the caller.
  template <class T>
  static platform::Task<T> answer(T value) {
    co_return value;
  }
  static platform::Task<void> nothing() { co_return; }
};

// Links run to their end without the clock moving.
constexpr platform::Duration kNoTime{0};
using testing::runTask;

// Only the write result is set, as that is what picks the message for an undo.
WorkspaceUndoResult undoWith(WindowWriteResult result) {
  WorkspaceUndoResult r;
  r.windowWriteResult = result;
  return r;
}

// A link that cannot be read touches nothing, not even the automatic apply. Any other first
// preempts, then asks for a refusal, and only then looks up its workspace, so a busy system hides
// a name that does not exist. The action itself comes last.
TEST(WorkspaceURLRun, EachLinkComesToItsOutcomeAfterThePreemptionAndThePermissionTest) {
  struct Case {
    const char* url;
    std::optional<WorkspaceApplyRefusal> refusal;
    std::optional<WorkspaceApplyRefusal> applyAnswer;
    std::optional<WorkspaceUndoResult> undoAnswer;
    Outcome outcome;
    // The whole list in order, so an extra call or a swapped pair fails the case.
    std::vector<std::string> calls;
  };
  const std::string desk = "workspace.place.6F9619FF-8B86-4D11-B42D-00C04FC964FF";
  // An undo comes to undone only when its write result is success. The two missing permissions
  // have messages of their own, and a superseded write gets the general one.
  const std::vector<Case> cases = {
      {"quillmere://workspace/apply?name=desk", {}, {}, {}, Outcome::applied(desk), {"preempt", "refusal", "apply " + desk}},
      {"quillmere://workspace/apply?id=6f9619ff-8b86-4d11-b42d-00c04fc964ff", {}, {}, {}, Outcome::applied(desk),
       {"preempt", "refusal", "apply " + desk}},
      {"quillmere://workspace/nonsense", {}, {}, {}, Outcome::refused("Unrecognized workspace link"), {}},
      {"quillmere://workspace/apply?name=Desk", WorkspaceApplyRefusal::busy, {}, {},
       Outcome::refused("Another workspace is still being restored"), {"preempt", "refusal"}},
      {"quillmere://workspace/apply?name=Photos", {}, {}, {}, Outcome::refused("No workspace matches this link"),
       {"preempt", "refusal"}},
      {"quillmere://workspace/apply?name=Desk%202", {}, {}, {},
       Outcome::refused("2 workspaces share this name; use the ID in the link"), {"preempt", "refusal"}},
      {"quillmere://workspace/apply?name=Desk", {}, WorkspaceApplyRefusal::notFound, {},
       Outcome::refused("This workspace doesn\u2019t exist"), {"preempt", "refusal", "apply " + desk}},
      {"quillmere://workspace/undo", {}, {}, {}, Outcome::refused("No workspace restore to undo"), {"preempt", "refusal", "undo"}},
      {"quillmere://workspace/undo", {}, {}, undoWith(WindowWriteResult::success), Outcome::undone(), {"preempt", "refusal", "undo"}},
      {"quillmere://workspace/undo", {}, {}, undoWith(WindowWriteResult::automationNotPermitted),
       Outcome::refused("Automation permission is off"), {"preempt", "refusal", "undo"}},
      {"quillmere://workspace/undo", {}, {}, undoWith(WindowWriteResult::accessibilityNotPermitted),
       Outcome::refused("Accessibility permission is off"), {"preempt", "refusal", "undo"}},
      {"quillmere://workspace/undo", {}, {}, undoWith(WindowWriteResult::superseded),
       Outcome::refused("Action couldn\u2019t be completed"), {"preempt", "refusal", "undo"}},
  };
  platform::VirtualMainLoop loop;
  for (const Case& c : cases) {
    // New for each case, so the recorded calls start empty; the loop is shared.
    ScriptedLinks links;
    links.refusal = c.refusal;
    links.applyAnswer = c.applyAnswer;
    links.undoAnswer = c.undoAnswer;
    EXPECT_EQ(runTask(loop, Command::run(c.url, links.context()), kNoTime), c.outcome) << c.url;
    EXPECT_EQ(links.calls, c.calls) << c.url;
  }
}

// Installs a logger that keeps its entries; answers the "[WorkspaceURL] " lines.
class LinkLog : public testing::CapturedLog {
 public:
  // Keeps the lines of the links alone, so that other code writing to the log does not disturb the
  // exact comparison.
  std::vector<std::string> lines() const { return withPrefix("[WorkspaceURL] "); }
};

// Built on the overlays fixture because the toast here is the real shared one and needs its
// window.
class WorkspaceURLToastTest : public OverlaysTest {};

TEST_F(WorkspaceURLToastTest, EveryRefusedLinkGivesOneEscapedLogLineAndOneFailedToast) {
  LinkLog log;
  ScriptedLinks links;
  // A copy in which one function is replaced below; the others still lead to links.
  Command::Context context = links.context();
  // The live presentation: the shared toast window, after the capsule and the picker yield.
  context.presentRefusal = Command::liveContext().presentRefusal;
  // Once decoded, the name holds a line break and text that looks like a log line of its own. The
  // log takes the link as it was written, with %0A and %25s still encoded, so the entry stays on
  // one line.
  const std::string forged = "quillmere://workspace/apply?name=%25s%0A[WorkspaceURL]%20Refused%20nothing";
  EXPECT_TRUE(runTask(loop, Command::handle(forged, context), kNoTime));
  // Placed between two refusals, so a line or toast from a successful link would show up in the
  // exact lists below.
  EXPECT_TRUE(runTask(loop, Command::handle("quillmere://workspace/apply?name=Desk", context), kNoTime));  // applied: nothing shown
  // Refused by the grammar for having both keys, whereas the first link was well formed and failed
  // at the lookup.
  EXPECT_TRUE(runTask(loop, Command::handle("quillmere://workspace/apply?id=1&name=2", context), kNoTime));

  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "[WorkspaceURL] Refused " + forged + ": No workspace matches this link",
                             "[WorkspaceURL] Refused quillmere://workspace/apply?id=1&name=2: Unrecognized workspace link",
                         }));
  // Each toast is announced to Accessibility, so this list counts the toasts as well as giving
  // their texts.
  EXPECT_EQ(platform::ui::accessibilityAnnouncements(),
            (std::vector<std::string>{"No workspace matches this link", "Unrecognized workspace link"}));
  // The window is made on demand, so it is checked before it is dereferenced.
  ASSERT_TRUE(RuntimeToastPresenter::shared().window());
  EXPECT_TRUE(RuntimeToastPresenter::shared().window()->isVisible());

  // Here the control characters are in the link itself: the line break, the tab and the byte 0x01
  // are written out as visible escapes, which keeps the entry to a single line.
  EXPECT_EQ(Command::refusalLogLine("quillmere://x\n[AppDelegate] y\t\x01", "M"),
            "[WorkspaceURL] Refused quillmere://x\\n[AppDelegate] y\\t\\x01: M");
}

// Turns a promise's future into a task that ends when the test sets the promise. The future is
// taken by value, so it lives in the coroutine's frame during the wait.
platform::Task<void> waitFor(platform::Future<void> finished) { co_await std::move(finished); }

TEST(WorkspaceURLInboxTest, LinksWaitForReadyThenRunOneAtATimeInArrivalOrder) {
  platform::VirtualMainLoop loop;
  std::vector<std::string> started;
  // Holds one promise per started link. A deque, because adding to its end leaves the earlier
  // promises where they are.
  std::deque<platform::Promise<void>> running;
  WorkspaceURLInbox inbox(
      [&](std::string url) -> platform::Task<void> {
        // Noted when the handler is called, not when its task ends, so the list shows how far the
        // inbox has got while a link is still running.
        started.push_back(url);
        running.emplace_back();
        return waitFor(running.back().future());
      },
      loop);

  inbox.enqueue("one");
  inbox.enqueue("two");
  loop.runUntilIdle();
  EXPECT_TRUE(started.empty()) << "held until start-up has finished";
  EXPECT_FALSE(inbox.isDraining());

  inbox.markReady();
  // Arrives after ready but behind two waiting links, and must not overtake them.
  inbox.enqueue("three");
  loop.runUntilIdle();
  EXPECT_EQ(started, (std::vector<std::string>{"one"})) << "the next waits for the first to finish";
  EXPECT_TRUE(inbox.isDraining());

  // Ends the first link. The inbox starts the second on a later turn, so the loop has to run
  // before its promise exists and running[1] may be used.
  running.front().set();
  loop.runUntilIdle();
  EXPECT_EQ(started, (std::vector<std::string>{"one", "two"}));
  running[1].set();
  loop.runUntilIdle();
  running[2].set();
  loop.runUntilIdle();
  EXPECT_EQ(started, (std::vector<std::string>{"one", "two", "three"}));
  // The drain ends with the last task, not with the last start: it still counted as draining while
  // a link was unfinished.
  EXPECT_FALSE(inbox.isDraining());
  EXPECT_TRUE(inbox.queue().empty());

  inbox.enqueue("four");  // ready: handled at once, by a new drain
  loop.runUntilIdle();
  EXPECT_EQ(started.back(), "four");
  running.back().set();
  loop.runUntilIdle();
  // The second drain ends like the first, so the inbox can be filled and emptied repeatedly after
  // one markReady().
  EXPECT_FALSE(inbox.isDraining());
}

}  // namespace
}  // namespace quillmere
