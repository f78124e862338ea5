/*
 * Tests the System Events catalogue with its helper operations replaced by stubs over the
 * fixture's fields. A test sets the answer for the next read in list, takes cards from a listing,
 * and then acts on them. The commands are gathered in sent in the order they were issued, and
 * failures can make a chosen one fail. Listing comes first because actions and window lookups
 * depend on the entries that the latest listing left behind.
 */
#include "kit/dock/SystemEventsDockWindowCatalog.h"

#include <gtest/gtest.h>

#include <deque>

#include "platform/Platform.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "tests/support/RunTask.h"

namespace quillmere::testing {
namespace {

using ListResult = SystemEventsDockWindowCatalog::Operations::ListResult;

// Describes a plain standard window that would be listed; tests then change single facts. The
// number may be absent or 0 to stand for a window without one.
WindowHelperWindowFacts facts(std::string token, std::optional<std::uint32_t> windowID, std::string title,
                              platform::Rect frame = {0, 0, 400, 300}) {
  WindowHelperWindowFacts f;
  f.token = std::move(token);
  f.windowID = windowID;
  f.role = "AXWindow";
  f.subrole = "AXStandardWindow";
  f.title = std::move(title);
  f.frame = frame;
  f.isMovable = true;
  f.hasMinimizeButton = true;
  return f;
}

class SystemEventsDockWindowCatalogTest : public ::testing::Test {
 protected:
  SystemEventsDockWindowCatalogTest() : installed(record()) {}

  // Runs in the constructor's initialiser list, before installed is built, so it may use only the
  // loop and the record declared above it.
  platform::Platform& record() {
    platform_.mainLoop = &loop;
    platform_.clock = &loop;
    return platform_;
  }

  // The stubs read the fixture's fields when they are called, so a test can change them after the
  // catalogue has been built.
  SystemEventsDockWindowCatalog::Operations operations() {
    SystemEventsDockWindowCatalog::Operations o;
    // This lambda returns a member coroutine instead of being one: the coroutine's frame then
    // refers to the fixture and not to the lambda's captures.
    o.read = [this](pid_t) -> platform::Task<ListResult> { return answer(); };
    o.command = [this](std::string op, pid_t, std::string token, DockWindowCatalog::ShouldExecute guard) {
      return command(std::move(op), std::move(token), std::move(guard));
    };
    // Recorded with an empty token, so it shows up in sent with a trailing space.
    o.setVisible = [this](pid_t, DockWindowCatalog::ShouldExecute guard) { return command("setProcessVisible", "", std::move(guard)); };
    o.isHidden = [this](pid_t) { return hidden; };
    o.isAuthorized = [this] { return authorized; };
    return o;
  }
  platform::Task<ListResult> answer() { co_return list; }
  platform::Task<WindowWriteResult> command(std::string op, std::string token, DockWindowCatalog::ShouldExecute guard) {
    // The guard is asked before anything is recorded, so a refused command leaves no trace in
    // sent. A command that is set to fail is recorded all the same.
    if (!guard()) co_return WindowWriteResult::superseded;
    sent.push_back(op + " " + token);
    WindowWriteResult r = WindowWriteResult::success;
    if (auto f = failures.find(op); f != failures.end()) r = f->second;
    co_return r;
  }
  DockWindowListing listed() {
    // An unfinished task or an error fails the test and yields an empty listing, so nothing empty
    // is dereferenced.
    auto result = runTask(loop, catalog.windows(pid));
    EXPECT_TRUE(result && *result);
    return result && *result ? **result : DockWindowListing{};
  }
  WindowWriteResult perform(std::optional<DockPreviewCardAction> action, const DockPreviewWindow& card) {
    // The guard lets everything through, and a task that does not finish reads as failed.
    return runTask(loop, catalog.perform(action, card, pid, [] { return true; })).value_or(WindowWriteResult::failed);
  }

  platform::VirtualMainLoop loop;
  platform::Platform platform_;
  platform::ScopedPlatform installed;
  // Starts as a successful answer without windows; assigning an unexpected value makes the next
  // read fail.
  ListResult list{WindowHelperWindowList{}};
  bool hidden{false};
  bool authorized{true};
  std::vector<std::string> sent;
  std::map<std::string, WindowWriteResult> failures;
  SystemEventsDockWindowCatalog catalog{operations()};
  pid_t pid{4242};
};

TEST_F(SystemEventsDockWindowCatalogTest, ListsRegularWindowsFrontFirstWithTheirTokens) {
  WindowHelperWindowFacts small = facts("t-small", 11, "Small", {0, 0, 80, 40});
  small.isFocused = true;
  WindowHelperWindowFacts dialogEdge = facts("t-dialog", 12, "Dialog", {0, 0, 100, 50});
  dialogEdge.subrole = "AXDialog";
  WindowHelperWindowFacts palette = facts("t-palette", 13, "Palette");
  palette.subrole = "AXFloatingWindow";
  // The helper's order is Dialog, Palette, Small, Main. The palette is left out for its subrole,
  // and Small moves to the front.
  list = WindowHelperWindowList{{dialogEdge, palette, small, facts("t-main", 14, "Main")}, true};
  DockWindowListing listing = listed();
  ASSERT_EQ(listing.windows.size(), 3u);
  EXPECT_EQ(listing.windows[0].title, "Small");  // focused and regular: front, despite its size
  EXPECT_EQ(listing.windows[1].title, "Dialog");
  EXPECT_EQ(listing.windows[2].title, "Main");
  EXPECT_EQ(listing.windows[0].helperToken, std::optional<std::string>("t-small"));
  EXPECT_EQ(listing.windows[0].id, 11);
  EXPECT_TRUE(listing.isPartial);

  // A focused dialog is never the front window, so the small window drops out once unfocused.
  small.isFocused = false;
  dialogEdge.isFocused = true;
  list = WindowHelperWindowList{{dialogEdge, facts("t-main", 14, "Main"), small}, false};
  listing = listed();
  // Unfocused, the 80 x 40 window is dropped, while the 100 x 50 dialog stays. Main overtakes the
  // dialog that the helper put first.
  ASSERT_EQ(listing.windows.size(), 2u);
  EXPECT_EQ(listing.windows[0].title, "Main");
}

TEST_F(SystemEventsDockWindowCatalogTest, FrontWindowRulesForMinimisedWindows) {
  WindowHelperWindowFacts focused = facts("t-1", 1, "Focused");
  focused.isFocused = true;
  focused.isMinimized = true;
  WindowHelperWindowFacts other = facts("t-2", 2, "Other");
  list = WindowHelperWindowList{{focused, other}, false};
  // A minimised window loses the front place to one that is not, even when it has the focus. Once
  // both are minimised, focus decides again.
  EXPECT_EQ(listed().windows[0].title, "Other");
  other.isMinimized = true;
  list = WindowHelperWindowList{{focused, other}, false};
  EXPECT_EQ(listed().windows[0].title, "Focused");
}

TEST_F(SystemEventsDockWindowCatalogTest, WindowsWithoutANumberGetFreshIdsAndCannotBeActedOn) {
  // An absent number and a 0 are treated alike: both cards end up without a window number.
  list = WindowHelperWindowList{{facts("t-a", std::nullopt, "A"), facts("t-b", 0, "B")}, false};
  DockWindowListing first = listed();
  ASSERT_EQ(first.windows.size(), 2u);
  EXPECT_EQ(first.windows[0].id, -1);
  EXPECT_EQ(first.windows[1].id, -2);
  EXPECT_FALSE(first.windows[1].windowID);
  DockWindowListing second = listed();
  // The ids keep counting down from one listing to the next, so a card from the first listing
  // cannot be mistaken for one from the second. Pruning does not reset the count either.
  EXPECT_EQ(second.windows[0].id, -3);
  EXPECT_EQ(second.windows[1].id, -4);
  // The card has a token, but without a window number the action fails before any command is sent.
  EXPECT_EQ(perform(DockPreviewCardAction::select, second.windows[0]), WindowWriteResult::failed);
  EXPECT_FALSE(catalog.window(second.windows[0], pid));
  EXPECT_TRUE(sent.empty());
  catalog.prune({});
  EXPECT_EQ(catalog.nextUnresolvedID(), -5);
}

TEST_F(SystemEventsDockWindowCatalogTest, AnUnchangedTokenKeepsItsWindowObject) {
  list = WindowHelperWindowList{{facts("t-a", 7, "Old title")}, false};
  DockPreviewWindow before = listed().windows.at(0);
  WindowRef object = catalog.window(before, pid);
  ASSERT_TRUE(object);
  list = WindowHelperWindowList{{facts("t-a", 7, "New title", {0, 0, 500, 300})}, false};
  DockPreviewWindow after = listed().windows.at(0);
  EXPECT_EQ(after.title, "New title");
  EXPECT_EQ(after.size, (platform::Size{500, 300}));
  // The window number and token are unchanged, so the object stays the same although title and
  // size differ.
  EXPECT_EQ(catalog.window(after, pid), object);
  // The same number with another token counts as a different window and gets a new object.
  list = WindowHelperWindowList{{facts("t-other", 7, "Replaced")}, false};
  DockPreviewWindow replaced = listed().windows.at(0);
  EXPECT_NE(catalog.window(replaced, pid), object);
  EXPECT_FALSE(catalog.window(after, pid));  // the old token no longer matches
}

TEST_F(SystemEventsDockWindowCatalogTest, ActionsSendTheirHelperOperations) {
  hidden = true;
  WindowHelperWindowFacts minimised = facts("t-a", 7, "A");
  minimised.isMinimized = true;
  list = WindowHelperWindowList{{minimised}, false};
  DockPreviewWindow card = listed().windows.at(0);
  EXPECT_TRUE(card.isAppHidden);
  EXPECT_EQ(perform(DockPreviewCardAction::select, card), WindowWriteResult::success);
  // The order is fixed: the window is restored, then its application shown, then the window
  // raised.
  EXPECT_EQ(sent, (std::vector<std::string>{"unminimizeWindow t-a", "setProcessVisible ", "raiseWindow t-a"}));

  struct Case {
    std::optional<DockPreviewCardAction> action;
    std::vector<std::string> sent;
  };
  hidden = false;
  card.isAppHidden = false;
  // The cases share one card, and closing has to come last because a successful close removes the
  // entry that the card depends on.
  const Case cases[] = {
      {std::nullopt, {"unminimizeWindow t-a"}},
      {DockPreviewCardAction::minimize, {"minimizeWindow t-a"}},
      {DockPreviewCardAction::fullScreen, {"unminimizeWindow t-a", "toggleFullScreen t-a"}},
      {DockPreviewCardAction::close, {"closeWindow t-a"}},
  };
  for (const Case& c : cases) {
    sent.clear();
    EXPECT_EQ(perform(c.action, card), WindowWriteResult::success);
    EXPECT_EQ(sent, c.sent);
  }
  sent.clear();
  EXPECT_EQ(perform(DockPreviewCardAction::close, card), WindowWriteResult::failed);  // its entry went with the close
  EXPECT_TRUE(sent.empty());
}

TEST_F(SystemEventsDockWindowCatalogTest, AFailedStepEndsTheAction) {
  list = WindowHelperWindowList{{facts("t-a", 7, "A")}, false};
  DockPreviewWindow card = listed().windows.at(0);
  failures.insert_or_assign("unminimizeWindow", WindowWriteResult::scriptMissing);
  // The window is not minimised, yet selecting still begins by restoring it. That step's own error
  // comes back, and raising is not attempted.
  EXPECT_EQ(perform(DockPreviewCardAction::select, card), WindowWriteResult::scriptMissing);
  EXPECT_EQ(sent, (std::vector<std::string>{"unminimizeWindow t-a"}));
}

TEST_F(SystemEventsDockWindowCatalogTest, AFailedListingForgetsTheCardsUntilOneSucceeds) {
  list = WindowHelperWindowList{{facts("t-a", 7, "A")}, false};
  DockPreviewWindow card = listed().windows.at(0);
  list = platform::unexpected(WindowWriteResult(WindowWriteResult::scriptMissing));
  auto failed = runTask(loop, catalog.windows(pid));
  ASSERT_TRUE(failed);
  ASSERT_FALSE(*failed);
  EXPECT_EQ(failed->error(), WindowWriteResult::scriptMissing);
  // No count at all means that no listing is held, unlike the count of 0 that a successful empty
  // listing leaves below.
  EXPECT_FALSE(catalog.entryCount(pid));
  EXPECT_EQ(perform(DockPreviewCardAction::select, card), WindowWriteResult::failed);

  list = WindowHelperWindowList{};
  EXPECT_TRUE(listed().windows.empty());
  EXPECT_EQ(catalog.entryCount(pid), std::optional<std::size_t>(0));
}

TEST_F(SystemEventsDockWindowCatalogTest, WithoutTheBackendNothingIsReadOrSent) {
  list = WindowHelperWindowList{{facts("t-a", 7, "A")}, false};
  DockPreviewWindow card = listed().windows.at(0);
  authorized = false;
  auto result = runTask(loop, catalog.windows(pid));
  ASSERT_TRUE(result);
  ASSERT_FALSE(*result);
  EXPECT_EQ(result->error(), WindowWriteResult::superseded);
  // Superseded rather than failed: the card's entry is still there, but the backend may not be
  // used.
  EXPECT_EQ(perform(DockPreviewCardAction::select, card), WindowWriteResult::superseded);
  EXPECT_FALSE(catalog.window(card, pid));
  EXPECT_TRUE(sent.empty());
  authorized = true;
  // The entry outlasted the refused listing, so the old card works again without a new one.
  EXPECT_TRUE(catalog.window(card, pid, [] { return true; }));
}

}  // namespace
}  // namespace quillmere::testing
