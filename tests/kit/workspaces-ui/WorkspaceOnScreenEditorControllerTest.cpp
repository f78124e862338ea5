// The on-screen editor's controller over the simulated desktop and a real library: the key decoding
// table, opening (its refusals, the toolbar's display, the first block of an empty workspace), the panels
// and what they draw (the dimming, the blocks and their legible text in both appearances, the picker's
// placement above the toolbar's stack and its height, the toolbar's help, the cursors, the block actions'
// order, the status pill's 3 s on the loop's clock), and closing (the added notice with the automatic
// name, a deleted empty workspace, a desktop switch, a display change, a failed removal restore shown, a
// failed revert noticed).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "kit/workspaces-ui/WorkspaceOnScreenEditor.h"
#include "kit/workspaces-ui/WorkspaceOnScreenEditorView.h"
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"
#include "platform/appkit/OpenPanel.h"
#include "platform/appkit/Workspace.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/appkit/ApplicationColour.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/SystemUISettings.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Window.h"
#include "tests/kit/workspaces-ui/OnScreenEditorFixture.h"

namespace quillmere::testing {
namespace {

using platform::Point;
using platform::Rect;
using Editor = WorkspaceOnScreenEditor;
using Model = WorkspaceOnScreenEditorModel;
using K = Model::KeyCommand;

// Every test in this class drives one editor through an Environment whose host hooks are lambdas
// on the fixture. The hooks count their calls in `hides`, `restores` and `shows`, so a test can
// tell a refused open (nothing hidden) from a close that restored the settings window and from one
// that showed it anew. The router and the loop are passed as pointers and have to outlive the
// editor.
class EditorControllerTest : public OnScreenEditorTest {
 protected:
  EditorControllerTest() {
    desktop.setAccessibilityTrusted(true);
    environment.router = &router;
    environment.loop = &loop;
    // The lambda reads `settingsScreen` at the moment of the call, so a test may set or reset it
    // after make() and still steer where the next open puts the toolbar. Left empty, it stands for
    // no settings window on a known display.
    environment.host.hideSettings = [this] {
      ++hides;
      return settingsScreen;
    };
    environment.host.restoreSettings = [this](const platform::ui::Window*) { ++restores; };
    environment.host.showSettings = [this] { ++shows; };
  }
  // The body runs before any member is destroyed, which is what the hooks need: they capture
  // `this`, and the environment points at `router`. Closing first and then running the loop until
  // idle lets work queued by the close finish while the counters and the router still exist.
  ~EditorControllerTest() override {
    if (editor) editor->close();
    loop.runUntilIdle();
  }

  // Tests that replace a hook, such as loadLiveWindows or chooseApplication, do so on
  // `environment` before they call this, since the editor is constructed from the environment
  // here. The editor is also kept in the fixture so that the destructor can close it when a test
  // ends early.
  std::shared_ptr<Editor> make() {
    editor = std::make_shared<Editor>(environment);
    return editor;
  }
  // Runs the open coroutine to its end on the simulated loop: it is spawned with a promise, the
  // loop advances until the promise is fulfilled or 30 simulated seconds have passed, and then
  // whatever the open queued is run too. False means either that the open refused or that it never
  // finished; the future is read only once it is ready, so a hanging open fails the test instead
  // of blocking it.
  bool openOn(const std::string& workspaceID) {
    platform::Promise<bool> promise;
    auto future = promise.future();
    auto handle = platform::spawn(loop, editor->open(workspaceID), promise);
    loop.advanceUntil([&] { return future.ready(); }, platform::seconds(30));
    loop.runUntilIdle();
    return future.ready() && future.get();
  }
  std::vector<platform::Screen> nsScreens() { return platform::Platform::current().screens->screens(); }

  WorkspaceSettingsRouter router;
  Editor::Environment environment;
  std::shared_ptr<Editor> editor;
  std::optional<platform::Screen> settingsScreen;
  int hides = 0, restores = 0, shows = 0;
};

TEST(EditorKeyDecoding, TheTableDecidesByKeyCodeFirstThenCommandCharacters) {
  constexpr std::uint64_t shift = 0x20000, option = 0x80000, command = 0x100000, control = 0x40000;
  using A = WorkspaceOnScreenEditorGeometry::ArrowKey;
  struct Case {
    const char* name;
    std::uint16_t keyCode;
    const char* characters;
    std::uint64_t flags;
    std::optional<K> command;
  };
  // The rows pair up to show which modifiers matter. Shift alone decides the argument of cycle, so
  // Control-Option-Command-Tab still gives cycle(false). Option does not stop a delete, but
  // Command does. For arrows the second argument follows Shift and the third Option, and Command
  // changes neither. Command-N works with Shift, while Command-Z with Shift is left undecoded.
  const std::vector<Case> cases = {
      {"return", 36, "\r", 0, K::of(K::Kind::done)},
      {"keypad enter with command", 76, "\x03", command, K::of(K::Kind::done)},
      {"tab", 48, "\t", 0, K::cycle(false)},
      {"shift-tab", 48, "\t", shift, K::cycle(true)},
      {"control-option-command-tab", 48, "\t", control | option | command, K::cycle(false)},
      {"delete", 51, "\x7f", 0, K::of(K::Kind::remove)},
      {"forward delete with option", 117, "", option, K::of(K::Kind::remove)},
      {"command-delete passes on", 51, "\x7f", command, std::nullopt},
      {"command-forward-delete passes on", 117, "", command, std::nullopt},
      {"escape with shift", 53, "\x1b", shift, K::of(K::Kind::cancel)},
      {"left with shift and option", 123, "", shift | option, K::arrowKey(A::left, true, true)},
      {"right", 124, "", 0, K::arrowKey(A::right, false, false)},
      {"up with command", 126, "", command, K::arrowKey(A::up, false, false)},
      {"down with option", 125, "", option, K::arrowKey(A::down, false, true)},
      {"command-n", 45, "n", command, K::of(K::Kind::add)},
      {"command-shift-n", 45, "N", command | shift, K::of(K::Kind::add)},
      {"n alone", 45, "n", 0, std::nullopt},
      {"command-z", 6, "z", command, K::of(K::Kind::undo)},
      {"command-shift-z passes on", 6, "Z", command | shift, std::nullopt},
      {"command-a", 0, "a", command, std::nullopt},
  };
  // An expected nullopt means that the editor does not claim the key. The case's name is streamed
  // into the failure because all the rows share this one assertion.
  for (const auto& c : cases) EXPECT_EQ(Editor::decodeKey(c.keyCode, c.characters, c.flags), c.command) << c.name;
}

// The refusals run in one sequence on one editor, so each also checks that the refusal before it
// left nothing behind. A refused open must not hide the settings window: `hides` is 0 after the
// unknown workspace, 1 after the successful open, and still 1 at the end, which covers both the
// second open on a busy editor and the one without a display.
TEST_F(EditorControllerTest, OpeningRefusesAnOpenEditorAnUnknownWorkspaceUnreadableWindowsAndNoDisplay) {
  make();
  EXPECT_FALSE(openOn("workspace.place.unknown"));
  EXPECT_EQ(hides, 0);

  // Without the accessibility permission the windows cannot be read, and the open has to refuse
  // instead of going on with an empty list. The permission is given back right after, or the
  // successful open below would fail for the same reason.
  desktop.setAccessibilityTrusted(false);
  EXPECT_FALSE(openOn(id));
  EXPECT_FALSE(editor->isOpen());
  desktop.setAccessibilityTrusted(true);

  ASSERT_TRUE(openOn(id));
  EXPECT_EQ(editor->panels().size(), 2u);
  EXPECT_EQ(hides, 1);
  const std::string other = save("Other", content);
  EXPECT_FALSE(openOn(other));
  // The refused open must leave the running session alone: the model still belongs to the first
  // workspace, not to `other`.
  EXPECT_EQ(editor->model()->workspaceID, id);
  editor->close();
  EXPECT_EQ(restores, 1);

  // A workspace saved only on the secondary display, which is gone.
  WorkspaceContent onSecond;
  onSecond.displayTopology = displayTopologyOf({screens[1]});
  onSecond.slots = {slot("com.example.terminal", "Terminal", 0, NormalizedRect{0, 0, 0.5, 0.5})};
  const std::string second = save("Second", onSecond);
  // The editor was closed above, so this removal tests the next open and not the closing on a
  // display change. The last screen in the list is taken as the secondary one, matching screens[1]
  // in the saved topology, and the loop has to run for the change to be delivered before the open
  // is tried.
  ASSERT_TRUE(desktop.removeDisplay(nsScreens().back().displayID));
  loop.runUntilIdle();
  EXPECT_FALSE(openOn(second));
  EXPECT_EQ(hides, 1);
}

// An open whose task is cancelled while the windows are read opens nothing: no panel, the settings window
// stays.
TEST_F(EditorControllerTest, AnOpenCancelledWhileTheWindowsAreReadOpensNothing) {
  // The replacement loader sleeps for one second and ignores cancellation, so it still returns
  // normally, with an empty list, after the task was cancelled. The loader therefore gives no sign
  // of the cancel, and the editor has to notice it by itself once the windows arrive.
  environment.loadLiveWindows = []() -> platform::Task<std::vector<WorkspaceWindowSnapshot>> {
    co_await platform::sleep(platform::seconds(1), platform::OnCancel::Ignore);
    co_return std::vector<WorkspaceWindowSnapshot>{};
  };
  make();
  platform::Promise<bool> promise;
  auto future = promise.future();
  auto handle = platform::spawn(loop, editor->open(id), promise);
  // Half a second lies inside the loader's one-second sleep, so the cancel arrives while the open
  // is suspended on the windows. Cancelling before the loop ran, or after the sleep ended, would
  // exercise a different path.
  loop.advance(platform::seconds(0.5));
  handle.cancel();
  loop.advanceUntil([&] { return future.ready(); }, platform::seconds(5));
  ASSERT_TRUE(future.ready());
  EXPECT_FALSE(future.get());
  EXPECT_FALSE(editor->isOpen());
  EXPECT_TRUE(editor->panels().empty());
  EXPECT_EQ(hides, 0);
}

TEST_F(EditorControllerTest, TheToolbarGoesToTheSettingsWindowsDisplayElseThePrimary) {
  make();
  // Set after make() but before the open, which works because the hideSettings hook reads it when
  // it is called. The second half of the test resets it and opens the same editor again, so the
  // fallback to display 0 also shows that the earlier choice is not remembered.
  settingsScreen = nsScreens().back();
  ASSERT_TRUE(openOn(id));
  EXPECT_EQ(editor->model()->toolbarDisplay, 1);
  // The panels are transparent, at level 999, over their whole screens; the toolbar's is key.
  for (const auto& [displayID, panel] : editor->panels()) {
    // The level matters to the application chooser as well: its panel is expected at 1000 in a
    // later test, one above these, so that it is not covered by them.
    EXPECT_EQ(panel->level(), 999);
    EXPECT_FALSE(panel->isOpaque());
    EXPECT_TRUE(panel->isVisible());
  }
  EXPECT_TRUE(editor->panels().at(editor->model()->displays[1].displayID)->isKeyWindow());
  editor->close();
  settingsScreen.reset();
  ASSERT_TRUE(openOn(id));
  EXPECT_EQ(editor->model()->toolbarDisplay, 0);
}

// Three things make the deletion happen here: the router holds the workspace as newly created, it
// has no slots, and the session ends without one being added. Closing then removes it from the
// library, clears the router's ID and calls showSettings instead of restoreSettings, hence one
// show and no restore.
TEST_F(EditorControllerTest, AnEmptyWorkspaceProposesItsFirstBlockAndIsDeletedWhenClosedEmpty) {
  WorkspaceContent empty = content;
  empty.slots.clear();
  const std::string fresh = save("", empty);
  router.setCreatedEmptyWorkspaceID(ActionID(fresh));
  make();
  ASSERT_TRUE(openOn(fresh));
  const auto pending = editor->model()->pendingSelection.peek();
  ASSERT_TRUE(pending);
  // Under the pointer (on the primary display at the start) and in the middle of its usable area.
  EXPECT_EQ(pending->display, 0);
  // Only the horizontal centre is compared, with a point of tolerance, so rounding of the proposed
  // rectangle does not fail the test.
  EXPECT_NEAR(pending->rect.midX(), usable(0).midX(), 1);
  editor->close();
  EXPECT_FALSE(WorkspaceLibrary::storedWorkspaceSnapshot(fresh));
  EXPECT_EQ(shows, 1);
  EXPECT_EQ(restores, 0);
  EXPECT_FALSE(router.createdEmptyWorkspaceID());
}

// The stored workspace starts with two slots and gets three more, so five are expected, and the
// notice and addedSlotIDs speak of the three only. The expected text is built from the stored
// name, which means that the automatic name has to be settled before the notice is composed;
// otherwise the notice would still say "Untitled".
TEST_F(EditorControllerTest, ClosingAfterAddingNamesTheWorkspaceAndPostsTheAddedNotice) {
  WorkspaceContent unnamed = content;
  unnamed.automaticName = true;
  const std::string untitled = save("Untitled", unnamed);
  make();
  ASSERT_TRUE(openOn(untitled));
  auto model = editor->model();
  for (int i = 0; i < 3; ++i) {
    // The picker is presented again for every application because adding one uses up the pending
    // selection. The rectangles step 100 points to the right, so the three blocks overlap but do
    // not coincide.
    model->presentPicker({Rect{usable(0).minX() + 100.0 * i, usable(0).minY() + 500, 200, 150}, 0});
    model->add(WorkspaceSlotSource::app({"com.example.viewer", "Viewer"}));
  }
  // With the workspace selected in the router, the notice is expected on that workspace's window
  // host, and the selection has to survive the close.
  router.select(ActionID(untitled));
  editor->close();
  const auto stored = WorkspaceLibrary::storedWorkspaceSnapshot(untitled).value();
  EXPECT_EQ(stored.content.slots.size(), 5u);
  EXPECT_NE(stored.name, "Untitled");
  // The flag is optional, and both a missing value and false count as "no longer automatic" here.
  EXPECT_FALSE(stored.content.automaticName.value_or(false));
  ASSERT_TRUE(router.pendingNotice());
  EXPECT_EQ(router.pendingNotice()->kind, InlineToastMessage::Kind::success);
  EXPECT_EQ(router.pendingNotice()->text, "Added 3 windows to \u201c" + stored.name + "\u201d");
  EXPECT_EQ(router.pendingNotice()->host, WorkspaceDialogHost::window(ActionID(untitled)));
  EXPECT_EQ(router.addedSlotIDs().size(), 3u);
  EXPECT_EQ(router.selectedWorkspaceID(), ActionID(untitled));
}

// Two kinds of change are told apart. A switch of desktop drops what was tied to the old one, the
// pending rectangle and the selected block, but keeps the session. A change in the set of displays
// ends the session, since its panels were made for the displays present at the open.
TEST_F(EditorControllerTest, ADesktopSwitchDropsThePickerAndADisplayChangeCloses) {
  make();
  ASSERT_TRUE(openOn(id));
  auto model = editor->model();
  model->presentPicker({Rect{usable(0).minX() + 50, usable(0).minY() + 500, 200, 150}, 0});
  model->selectedSlotID.set(content.slots[0].id);
  // Desktop switches are posted on the workspace's own notification centre, while the screen
  // parameters below go through the platform's general one. Posting to the wrong centre would
  // leave the editor unaware, and the loop has to run before the result can be read.
  platform::Platform::current().workspace->notificationCenter().post(platform::Workspace::kActiveSpaceDidChange);
  loop.runUntilIdle();
  EXPECT_FALSE(model->pendingSelection.peek());
  EXPECT_FALSE(model->selectedSlotID.peek());
  EXPECT_TRUE(editor->isOpen());
  loop.advance(platform::seconds(0.3));

  // Screen parameters with the same displays keep it open; a new display closes it.
  platform::Platform::current().notifications->post(platform::Screens::kDidChangeScreenParametersNotification);
  // The notification alone must not close the editor: it comes here with an unchanged set of
  // displays, and only the display added next makes the difference.
  loop.runUntilIdle();
  EXPECT_TRUE(editor->isOpen());
  desktop.addDisplay(platform::Size{1280, 800});
  loop.runUntilIdle();
  EXPECT_FALSE(editor->isOpen());
  EXPECT_TRUE(editor->panels().empty());
  EXPECT_EQ(restores, 1);
}

// One failure is reported in two places, depending on whether the editor is still on screen. While
// it is open the failed restore goes to the model's status; when Escape fails to write the revert,
// the editor closes all the same and the router carries the failure notice for the settings
// window.
TEST_F(EditorControllerTest, AFailedRemovalRestoreIsShownAndAFailedRevertNoticedAfterTheClose) {
  make();
  ASSERT_TRUE(openOn(id));
  auto model = editor->model();
  const UUID removed = content.slots[0].id;
  model->remove(removed);
  loop.runUntilIdle();
  ASSERT_EQ(model->sessionRemovals().size(), 1u);
  // Writes are refused only after the removal has been stored and recorded in sessionRemovals.
  // Refusing them earlier would make the removal itself fail, and there would be nothing to
  // restore or revert.
  refuseWrites();
  model->sessionRemovals()[0].restore->run();
  loop.runUntilIdle();
  ASSERT_TRUE(model->status.peek());
  EXPECT_EQ(*model->status.peek(), DeletionRestore::restoreFailedMessage(DeletionUndoOffer::removedTitle("Editor")));

  // Escape cannot write the revert: the router's update notice follows the close.
  EXPECT_TRUE(model->handleKey(K::of(K::Kind::cancel)));
  loop.runUntilIdle();
  EXPECT_FALSE(editor->isOpen());
  ASSERT_TRUE(router.pendingNotice());
  EXPECT_EQ(router.pendingNotice()->kind, InlineToastMessage::Kind::failure);
  EXPECT_EQ(router.pendingNotice()->text, "Couldn\u2019t update this workspace; try again");
  // Writing is allowed again before the fixture is torn down, so the refusal does not reach past
  // this test's own checks.
  allowWrites();
}

TEST_F(EditorControllerTest, TheOverlayDimsTheScreenDrawsBlocksAndClearsTheStatusAfterThreeSeconds) {
  make();
  ASSERT_TRUE(openOn(id));
  auto model = editor->model();
  platform::ui::Window& panel = *editor->panels().at(model->displays[0].displayID);
  const platform::Rect f = model->displays[0].screen.frame;
  auto image = panel.render(1);
  // Empty space: black at 0.35 over the desktop. The editor's block (at 10 % / 10 % of the usable area).
  const auto dim = image.colorAt({f.width() - 20, f.height() - 200});
  EXPECT_NEAR(dim.alpha, 0.35, 0.02);
  EXPECT_LT(dim.red, 0.05);
  // A point 12 % across and 30 % down the usable area, just inside the left part of a block that
  // starts at 10 %. Bitmap coordinates count from the panel's corner, so the screen frame's origin
  // has to be subtracted before a pixel is read.
  const Point inside = at(0, 0.12, 0.3);
  const auto block = image.colorAt({inside.x - f.minX(), inside.y - f.minY()});
  EXPECT_GT(block.blue, block.red);
  EXPECT_GT(block.alpha, 0.5);

  // Two statuses 2 s apart: the pill keeps the second for 3 s after it.
  model->showStatus("First", std::nullopt);
  panel.render(1);
  loop.advance(platform::seconds(2));
  model->showStatus("Second", std::nullopt);
  panel.render(1);
  // On the loop's clock "First" comes at 0 s and "Second" at 2 s. This check falls at 3.5 s, after
  // the first status's three seconds would have ended, so a timer left over from it would wrongly
  // clear the second. The last check falls at 5.1 s, just past 2 + 3.
  loop.advance(platform::seconds(1.5));
  EXPECT_EQ(model->status.peek(), std::optional<std::string>("Second"));
  loop.advance(platform::seconds(1.6));
  EXPECT_FALSE(model->status.peek());
}

// The WCAG contrast ratio of two opaque colours.
double contrast(const platform::ui::RGBA& a, const platform::ui::RGBA& b) {
  // The channels are gamma-encoded sRGB and have to be made linear before they are weighted; near
  // black the curve is a straight line, hence the two branches.
  auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  auto luminance = [&](const platform::ui::RGBA& c) { return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue); };
  const double x = luminance(a), y = luminance(b);
  // The lighter luminance always goes on top, so the order of the arguments does not matter and
  // the result is at least 1. Black against white gives 1.05 / 0.05 = 21, the largest value.
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// A block keeps its light plate in both appearances, and its name and size are drawn dark on it: the
// strongest pixel of each text stands at 4.5:1 at least against the plate (the colour most of the text's
// frame shows).
TEST_F(EditorControllerTest, TheBlocksNameAndSizeReadOnTheirLightPlateInBothAppearances) {
  using platform::ui::SystemUISettings;
  // The appearance is a process-wide setting, so it is put back by a destructor. That also covers
  // a failed ASSERT, which returns from the test in the middle of the loop and would otherwise
  // leave later tests in the dark scheme.
  struct Restore {
    SystemUISettings::Values saved = SystemUISettings::current();
    ~Restore() { SystemUISettings::set(saved); }
  } restore;
  const SystemUISettings::Values saved = restore.saved;
  make();
  ASSERT_TRUE(openOn(id));
  auto model = editor->model();
  platform::ui::Window& panel = *editor->panels().at(model->displays[0].displayID);
  const Rect f = model->displays[0].screen.frame;
  const auto contents = G::contents(model->visibleBlocks(0), usable(0));
  ASSERT_FALSE(contents.empty());
  for (const auto scheme : {platform::ui::ColorScheme::light, platform::ui::ColorScheme::dark}) {
    // Each round starts from the saved values and changes the colour scheme only, so nothing
    // carries over from the round before. The loop then runs to let the views take up the new
    // appearance before they are drawn.
    SystemUISettings::Values values = saved;
    values.colorScheme = scheme;
    SystemUISettings::set(values);
    loop.runUntilIdle();
    const platform::ui::Bitmap image = panel.render(2);
    const char* name = scheme == platform::ui::ColorScheme::dark ? "dark" : "light";
    for (const auto& [slot, content] : contents) {
      for (const auto& [what, frame] : {std::pair{"name", content.nameFrame}, std::pair{"size", content.sizeFrame}}) {
        ASSERT_TRUE(frame) << what;
        // The layout's frames are in screen points, while the bitmap is the panel drawn at scale
        // 2. Subtracting the screen's origin and doubling gives pixels: a frame that starts 100
        // points into the screen starts at pixel 200.
        const int x0 = int((frame->minX() - f.minX()) * 2), x1 = int((frame->maxX() - f.minX()) * 2);
        const int y0 = int((frame->minY() - f.minY()) * 2), y1 = int((frame->maxY() - f.minY()) * 2);
        std::map<std::uint32_t, int> counts;
        auto key = [](const platform::ui::RGBA& c) {
          // Packs the colour into one integer, red highest, so that equal colours can be counted
          // in a map. Alpha is left out.
          return (std::uint32_t(std::lround(c.red * 255)) << 16) | (std::uint32_t(std::lround(c.green * 255)) << 8) |
                 std::uint32_t(std::lround(c.blue * 255));
        };
        for (int y = y0; y < y1; ++y)
          for (int x = x0; x < x1; ++x) ++counts[key(image.pixel(x, y))];
        // The most frequent colour is taken as the plate because glyphs cover less of their frame
        // than the background does. Were the text to cover more, the mode would be a dark colour
        // and the check on the plate's blue would fail.
        const std::uint32_t mode = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
        const platform::ui::RGBA plate{((mode >> 16) & 255) / 255.0, ((mode >> 8) & 255) / 255.0, (mode & 255) / 255.0, 1};
        EXPECT_GT(plate.blue, 0.9) << name << " " << what << ": the plate stays light";
        // Starts at 1, the ratio of a colour to itself. The maximum is used because the softened
        // edges of the glyphs have weaker contrast than their cores; one fully inked pixel shows
        // the colour the text is really drawn in.
        double strongest = 1;
        for (int y = y0; y < y1; ++y)
          for (int x = x0; x < x1; ++x) strongest = std::max(strongest, contrast(image.pixel(x, y), plate));
        EXPECT_GE(strongest, 4.5) << name << " " << what;
      }
    }
  }
}

TEST_F(EditorControllerTest, ThePickerListScrollsJustFarEnoughToShowTheHighlight) {
  // Fourteen applications are enough to make the list longer than its view. Numbering them from 10
  // to 23 keeps two digits in each name, so sorting by text and by number gives the same order.
  for (int i = 0; i < 14; ++i) {
    sim::AppSpec app;
    app.bundleIdentifier = "com.example.a" + std::to_string(10 + i);
    app.name = "App " + std::to_string(10 + i);
    desktop.launchApplication(app);
  }
  loop.runUntilIdle();
  make();
  ASSERT_TRUE(openOn(id));
  auto model = editor->model();
  model->presentPicker({Rect{usable(0).minX() + 50, usable(0).minY() + 100, 200, 150}, 0});
  loop.runUntilIdle();
  platform::ui::Window& panel = *editor->panels().at(model->displays[0].displayID);
  const auto rows = model->pickerRows();
  ASSERT_GT(rows.size(), 12u);
  // The list: below the search row inside the picker's 6-point padding.
  auto frames = [&](std::size_t row) {
    // Drawing and then running the loop lets a pending scroll take effect before the accessibility
    // tree is read. Both rectangles are returned by value, since the elements belong to a tree
    // that goes away when the lambda returns.
    panel.render(1);
    loop.runUntilIdle();
    const auto tree = platform::ui::accessibilityTree(panel);
    const auto* picker = tree.find("workspace.picker");
    const auto* item = tree.find(WorkspaceOnScreenAppPicker::identifier(rows[row]));
    EXPECT_NE(picker, nullptr) << tree.dump();
    EXPECT_NE(item, nullptr) << tree.dump();
    // Above the list lie 6 points of padding, the 28-point search row and a 6-point gap, 40 in
    // all, and 6 more lie below it. A picker 379 points high thus has a list of 333, the same pair
    // that the height test expects.
    const Rect list{picker->frame.minX(), picker->frame.minY() + 6 + 28 + 6, picker->frame.width(), picker->frame.height() - 6 - 28 - 6 - 6};
    return std::pair<Rect, Rect>{list, item->frame};
  };
  const auto [list, first] = frames(12);
  EXPECT_GT(first.maxY(), list.maxY() + 0.5) << "the thirteenth row starts out of view";
  const double top = frames(0).second.minY();
  for (int i = 0; i < 12; ++i) model->moveHighlight(1);
  ASSERT_EQ(model->pickerHighlight(), 12);
  const auto [after, shown] = frames(12);
  EXPECT_LE(shown.maxY(), after.maxY() + 0.5) << "scrolled into view";
  // The two bounds together pin the scroll: the highlighted row must end within the list, but no
  // more than 28.5 points above its bottom edge. Scrolling the row to the top or the middle would
  // satisfy the first check and fail this one.
  EXPECT_GE(shown.maxY(), after.maxY() - 28.5) << "and no further than needed";
  EXPECT_LT(frames(0).second.minY(), top);
  // Back up to the first row: it scrolls back.
  for (int i = 0; i < 12; ++i) model->moveHighlight(-1);
  EXPECT_NEAR(frames(0).second.minY(), top, 0.5);
}

TEST_F(EditorControllerTest, OtherAppOpensTheChooserOnApplicationsAndAddsTheChosenBundle) {
  sim::AppSpec viewer;
  viewer.bundleIdentifier = "com.example.viewer";
  viewer.name = "Viewer";
  // The application is installed but not launched, so it can be reached through the chooser's path
  // without being among the running applications.
  desktop.installApplication(viewer);
  platform::SimSavePanel answers;
  platform::SimOpenPanel chooser(answers);
  platform::ScopedOpenPanel installed(chooser);
  environment.host.chooseApplication = &Editor::chooseApplicationInOpenPanel;
  make();
  ASSERT_TRUE(openOn(id));
  auto model = editor->model();
  struct Case {
    const char* name;
    platform::SimSavePanel::Answer answer;
    std::size_t slots;  // after the choice
  };
  // The cases share one workspace and run in order, so the slot counts are running totals: the
  // first three answers must leave the two original slots as they are, and the last one brings
  // them to three. A wrongly accepted answer would show up in every case after it.
  const std::vector<Case> cases = {
      {"cancelled", platform::SimSavePanel::Answer::cancel(), 2},
      {"not an application", platform::SimSavePanel::Answer::confirmAt("/Users/Shared/notes.txt"), 2},
      {"OK without a file", platform::SimSavePanel::Answer::okWithoutURL(), 2},
      {"an installed application", platform::SimSavePanel::Answer::confirmAt("/Applications/Viewer.app"), 3},
  };
  for (const auto& c : cases) {
    model->presentPicker({Rect{usable(0).minX() + 50, usable(0).minY() + 500, 200, 150}, 0});
    // The answer is queued before the choice because choose() opens the panel, which takes its
    // answer from this queue. The flag is still true directly after the call and falls only when
    // the loop runs, so the panel does not block the caller.
    answers.answerNext(c.answer);
    model->choose(Model::PickerRow::otherApp());
    EXPECT_TRUE(model->isChoosingOtherApp.peek()) << c.name << ": until the panel answers";
    loop.runUntilIdle();
    EXPECT_FALSE(model->isChoosingOtherApp.peek()) << c.name;
    EXPECT_FALSE(model->pendingSelection.peek()) << c.name;
    EXPECT_EQ(stored(id).slots.size(), c.slots) << c.name;
  }
  // The new slot is read at index 0: an added application goes in front of the existing slots.
  const auto added = stored(id).slots.at(0);
  EXPECT_EQ(added.app.bundleID, "com.example.viewer");
  EXPECT_EQ(model->status.peek(), std::optional<std::string>("Added \u201cViewer\u201d"));
  // One modeless panel a choice, on /Applications, application bundles only, above the editor's panels.
  ASSERT_EQ(answers.records().size(), cases.size());
  const auto& seen = answers.records().back();
  EXPECT_EQ(seen.kind, platform::SimPanelRecord::Kind::open);
  EXPECT_FALSE(seen.sheet);
  EXPECT_EQ(seen.directory, std::optional<std::filesystem::path>("/Applications"));
  EXPECT_EQ(seen.allowedContentTypes, std::vector<std::string>{platform::kApplicationBundleContentType});
  EXPECT_EQ(seen.level, std::optional<int>(1000));
}

TEST_F(EditorControllerTest, EachBlockIsAnElementOverItsRectangleWithItsTenActionsInOrder) {
  make();
  ASSERT_TRUE(openOn(id));
  auto model = editor->model();
  platform::ui::Window& panel = *editor->panels().at(model->displays[0].displayID);
  const UUID slotID = content.slots[0].id;
  const auto tree = platform::ui::accessibilityTree(panel);
  const auto* element = tree.find("workspace.overlay.block." + slotID.uppercaseText());
  ASSERT_NE(element, nullptr) << tree.dump();
  const Rect block = model->visibleBlocks(0).at(0).rect;
  const Rect f = model->displays[0].screen.frame;
  // On the block, to the layout's pixel grid.
  EXPECT_NEAR(element->frame.minX(), block.minX() - f.minX(), 0.5);
  EXPECT_NEAR(element->frame.minY(), block.minY() - f.minY(), 0.5);
  EXPECT_NEAR(element->frame.width(), block.width(), 0.5);
  EXPECT_NEAR(element->frame.height(), block.height(), 0.5);
  const std::vector<std::string> names = {"Select", "Move Left", "Move Right", "Move Up", "Move Down",
                                          "Wider",  "Narrower",  "Taller",     "Shorter", "Remove"};
  EXPECT_EQ(element->actions, names);
  // rfind with a start position of 0 can match only at the beginning, so this is a test for a
  // prefix. What follows the name in the label is left open.
  EXPECT_EQ(element->label.rfind("Editor, ", 0), 0u) << element->label;
  // Move right through its action: one 10-point keyboard step, selected.
  ASSERT_TRUE(element->perform("Move Right"));
  ASSERT_TRUE(model->keyboardEdit.peek());
  // The action goes through the keyboard edit, which holds the moved rectangle, so the step is
  // read there and compared with the block's position from before the action.
  EXPECT_DOUBLE_EQ(model->keyboardEdit.peek()->rect.minX(), block.minX() + 10);
  EXPECT_EQ(model->selectedSlotID.peek(), std::optional<UUID>(slotID));
  EXPECT_NE(platform::ui::accessibilityTree(panel).find("workspace.overlay.done"), nullptr);
}

// The picker's rows read by their titles; an application that was never installed has no icon, so its
// row shows the row's fallback symbol; a long window title takes its row's width before it is cut in the
// middle; the search field has no bezel of its own inside the row.
TEST_F(EditorControllerTest, PickerRowsReadByTitleFallBackToSymbolsAndGiveLongTitlesTheirRow) {
  namespace ui = platform::ui;
  sim::AppSpec notes;
  notes.bundleIdentifier = "com.example.notes";
  notes.name = "Notes";
  desktop.launchApplication(notes);
  loop.runUntilIdle();
  ASSERT_FALSE(platform::Platform::current().workspace->urlForApplication("com.example.ghost"));
  auto model = open();
  using P = WorkspaceOnScreenAppPicker;
  // Builds a window row by hand, without a real window on the desktop. The rows can thus name an
  // application, Ghost, that the workspace cannot resolve to a URL.
  auto window = [](std::int64_t n, const char* bundle, const char* app, const char* title) {
    WorkspaceWindowSnapshot w;
    w.snapshotID = n;
    w.bundleID = bundle;
    w.appName = std::string(app);
    w.title = std::string(title);
    return P::Row::forWindow(w);
  };
  // Other App first, so that the highlight (the first row) lies on none of the rows looked at.
  const std::vector<P::Row> rows = {
      P::Row::otherApp(), window(1, "com.example.notes", "Notes", "Bravo report of the quarter, with every figure, that goes on"),
      window(2, "com.example.ghost", "Ghost", "Haunt"), P::Row::forApp({"com.example.ghost", "Ghost"}),
      P::Row::forApp({"com.example.notes", "Notes"})};
  ui::ViewHarness h(loop, ui::View(P{model, rows}).frame(P::width, std::nullopt));
  const ui::AXElement tree = h.accessibility();
  const ui::Bitmap image = h.render();
  for (const auto& row : rows) {
    const ui::AXElement* item = tree.find(P::identifier(row));
    ASSERT_NE(item, nullptr) << tree.dump();
    EXPECT_EQ(item->label, P::title(row)) << tree.dump();
  }
  // The long title: the row is 268 wide; its padding, icon and spacing leave the text about 210, and
  // the text's ink reaches near the row's end.
  const Rect longRow = tree.find(P::identifier(rows[1]))->frame;
  double inkEnd = 0;
  // Scans a 14-point band around the row's middle in half-point steps, starting 34 points in, past
  // the icon that ends at 26, and keeps the rightmost dark pixel. In a row 268 wide the ink has to
  // end between 229 and 260: short of that the title was cut too early, beyond it the text would
  // run into the padding.
  for (double y = longRow.midY() - 7; y < longRow.midY() + 7; y += 0.5)
    for (double x = longRow.minX() + 34; x < longRow.maxX(); x += 0.5)
      if (image.colorAt({x, y}).red < 0.4 && image.colorAt({x, y}).alpha > 0.5) inkEnd = std::max(inkEnd, x - longRow.minX());
  EXPECT_GT(inkEnd, 34 + 195);
  EXPECT_LT(inkEnd, longRow.width() - 8);

  // The icon of each row: 18 points, 8 in from the row's left edge. A row of an installed application
  // shows its tile's colour; one of an application never installed shows no tile, but its symbol's ink.
  auto iconInk = [&](const P::Row& row, const std::string& bundle) {
    const Rect f = tree.find(P::identifier(row))->frame;
    const platform::ApplicationColour tile = platform::applicationColour(bundle);
    // The 18-point icon square is sampled every half point, 36 by 36 or 1296 samples. `tinted`
    // counts those within 0.04 of the application's tile colour in each channel, `inked` the dark
    // opaque ones, so the thresholds of 100 and 20 ask only for a clear presence and not for an
    // exact shape.
    int tinted = 0, inked = 0;
    for (double y = f.midY() - 9; y < f.midY() + 9; y += 0.5)
      for (double x = f.minX() + 8; x < f.minX() + 26; x += 0.5) {
        const ui::RGBA c = image.colorAt({x, y});
        if (std::abs(c.red - tile.red) < 0.04 && std::abs(c.green - tile.green) < 0.04 && std::abs(c.blue - tile.blue) < 0.04) ++tinted;
        if (c.alpha > 0.5 && c.red < 0.5 && c.green < 0.5 && c.blue < 0.5) ++inked;
      }
    return std::pair<int, int>{tinted, inked};
  };
  EXPECT_GT(iconInk(rows[1], "com.example.notes").first, 100);
  EXPECT_GT(iconInk(rows[4], "com.example.notes").first, 100);
  for (std::size_t i : {2u, 3u}) {
    const auto [tinted, inked] = iconInk(rows[i], "com.example.ghost");
    EXPECT_EQ(tinted, 0) << i;
    EXPECT_GT(inked, 20) << i;
  }
  // The window row's fallback is the window symbol, the application row's the dashed one: not alike.
  EXPECT_NE(iconInk(rows[2], "com.example.ghost").second, iconInk(rows[3], "com.example.ghost").second);

  // The search row: its fill reaches the accent border; no bezel line runs inside it, 3 points in.
  const ui::AXElement* field = tree.find("workspace.picker.search");
  ASSERT_NE(field, nullptr);
  const Rect searchRow{6, 6, P::width - 12, 28};
  const ui::RGBA fill = image.colorAt({searchRow.maxX() - 4, searchRow.midY()});
  // A bezel would show as a line of another shade a few points inside the row. The fill is sampled
  // near the right end and compared every 2 points along two lines, 3 points from the top and
  // bottom; 4 points are left out at both ends to stay clear of the borders.
  for (double x = field->frame.minX() + 4; x < std::min(field->frame.maxX(), searchRow.maxX()) - 4; x += 2) {
    for (double y : {searchRow.minY() + 3, searchRow.maxY() - 3}) {
      const ui::RGBA c = image.colorAt({x, y});
      EXPECT_NEAR(c.red, fill.red, 0.03) << x << "," << y;
    }
  }
}

TEST(EditorViews, ThePickerSitsBesideTheRectangleClampedIntoTheVisibleFrame) {
  using P = WorkspaceOnScreenAppPicker;
  const Rect v{0, 25, 1440, 800};
  struct Case {
    const char* name;
    Rect selection;
    double height;
    Point expected;
  };
  // The picker is 280 wide and keeps 8 points from the selection. Right: 100 + 400 + 8 = 508. In
  // the second case 1308 + 280 passes 1440, so it goes left to 1000 - 8 - 280 = 712. In the third
  // neither side has room, and the right edges align at 1300 - 280 = 1020. Vertically the top
  // follows the selection, held between 25 and 825 less the height.
  const std::vector<Case> cases = {
      {"to the right, tops level", Rect{100, 100, 400, 300}, 200, {508, 100}},
      {"to the left near the right edge", Rect{1000, 100, 300, 300}, 200, {712, 100}},
      {"right edges flush without room", Rect{100, 100, 1200, 300}, 200, {1020, 100}},
      {"moved up to the bottom", Rect{100, 700, 300, 100}, 379, {408, 825 - 379}},
      {"never above the top", Rect{100, 10, 300, 100}, 379, {408, 25}},
  };
  for (const auto& c : cases) EXPECT_EQ(P::placement(c.selection, v, c.height), c.expected) << c.name;
  // A visible frame narrower than the picker keeps it to its left edge.
  EXPECT_EQ(P::placement(Rect{10, 30, 100, 50}, Rect{0, 25, 200, 800}, 100).x, 0);
  // On the toolbar's display the picker ends 8 pt above the toolbar and the status pills stacked on it,
  // which lie over it; higher up it stays.
  const double toolbarTop = 825 - 12 - 36;
  // The toolbar's top is at 777, and each pill raises the stack by 28 + 8 = 36, to 741 and 705. A
  // picker 379 high must end 8 above that, so its top is at 390, 354 or 318. The picker at 100
  // with height 200 ends at 300, clear of the stack, and does not move.
  for (std::size_t pills : {0, 1, 2}) {
    const double stackTop = WorkspaceOnScreenToolbar::stackTop(v, pills);
    EXPECT_EQ(stackTop, toolbarTop - static_cast<double>(pills) * (28 + 8)) << pills << " pills";
    EXPECT_EQ(P::placement(Rect{100, 700, 300, 100}, v, 379, stackTop), (Point{408, stackTop - 8 - 379})) << pills << " pills";
    EXPECT_EQ(P::placement(Rect{100, 100, 300, 100}, v, 200, stackTop), (Point{408, 100})) << pills << " pills";
  }

  // Fifteen rows: three windows, eleven applications and Other App.
  std::vector<P::Row> rows;
  for (int i = 0; i < 3; ++i) {
    WorkspaceWindowSnapshot w;
    w.snapshotID = i;
    w.bundleID = "com.example.w";
    rows.push_back(P::Row::forWindow(w));
  }
  for (int i = 0; i < 11; ++i) rows.push_back(P::Row::forApp({"com.example.a" + std::to_string(i), "A"}));
  rows.push_back(P::Row::otherApp());
  EXPECT_EQ(P::estimatedHeight(rows), 379);
  EXPECT_EQ(P::listHeight(rows), 333);
  // A header belongs to the first row of a section: row 0 opens the windows and row 3 the
  // applications. Row 14, Other App, starts no section of its own.
  EXPECT_TRUE(P::header(rows, 0));
  EXPECT_FALSE(P::header(rows, 1));
  EXPECT_TRUE(P::header(rows, 3));
  EXPECT_FALSE(P::header(rows, 14));
  EXPECT_EQ(P::identifier(rows[1]), "workspace.picker.window.1");
  // Once a window ID is known it replaces the snapshot ID in the identifier, so the row that would
  // have ended in 0 now ends in 77.
  rows[0].window.windowID = 77;
  rows[0].window.title = std::string("");
  EXPECT_EQ(P::identifier(rows[0]), "workspace.picker.window.77");
  EXPECT_EQ(P::title(rows[0]), "com.example.w");
  rows[0].window.appName = std::string("Writer");
  rows[0].window.title = std::string("Draft");
  EXPECT_EQ(P::title(rows[0]), "Writer \u2014 Draft");
}

TEST(EditorViews, TheHelpTextCursorsCornersAndBlockActionsFollowTheirTables) {
  const std::string help = WorkspaceOnScreenToolbar::helpText();
  EXPECT_EQ(std::count(help.begin(), help.end(), '\n'), 5);
  // Searching from the end and comparing with the length difference checks that the text ends with
  // this sentence. If it were absent, rfind would return npos, which cannot equal that difference.
  EXPECT_EQ(help.rfind("Esc discards them and closes"), help.size() - std::string("Esc discards them and closes").size());

  using O = WorkspaceOnScreenOverlayView;
  using H = WorkspaceOnScreenEditorGeometry::Hit;
  using Handle = WorkspaceOnScreenEditorGeometry::Handle;
  using C = platform::SystemCursor;
  const UUID s = UUID::random();
  // The second argument tells whether the diagonal frame-resize cursors may be used. With false, a
  // corner handle falls back to the crosshair, while the top and left edges have plain two-way
  // resize cursors.
  EXPECT_EQ(O::cursor(H::block(s), true), C::of(C::Kind::openHand));
  EXPECT_EQ(O::cursor(H::removeButton(s), true), C::of(C::Kind::pointingHand));
  EXPECT_EQ(O::cursor(H::empty(), true), C::of(C::Kind::crosshair));
  EXPECT_EQ(O::cursor(H::onHandle(s, Handle::bottomRight), true), C::frameResizeAt(C::Position::bottomRight));
  EXPECT_EQ(O::cursor(H::onHandle(s, Handle::topLeft), false), C::of(C::Kind::crosshair));
  EXPECT_EQ(O::cursor(H::onHandle(s, Handle::top), false), C::of(C::Kind::resizeUpDown));
  EXPECT_EQ(O::cursor(H::onHandle(s, Handle::left), false), C::of(C::Kind::resizeLeftRight));

  // The radius is limited to half the shorter side, 10 / 2 = 5 here, so a very flat block does not
  // get corners larger than itself. At 100 by 60 the normal radius fits.
  EXPECT_DOUBLE_EQ(O::cornerRadius(Rect{0, 0, 100, 10}), 5);
  EXPECT_DOUBLE_EQ(O::cornerRadius(Rect{0, 0, 100, 60}), WorkspaceOnScreenEditorGeometry::blockCornerRadius());

  using B = Model::BlockCommand;
  using A = WorkspaceOnScreenEditorGeometry::ArrowKey;
  // Same order as the ten action names in the accessibility test: Wider and Narrower are resizes
  // to the right and left, Taller and Shorter resizes down and up. Since blockActionCommand works
  // by index, moving a key without its command would make an action do something else than its
  // name says.
  const std::vector<B> order = {B::of(B::Kind::select),         B::of(B::Kind::move, A::left),   B::of(B::Kind::move, A::right),
                                B::of(B::Kind::move, A::up),      B::of(B::Kind::move, A::down),   B::of(B::Kind::resize, A::right),
                                B::of(B::Kind::resize, A::left),  B::of(B::Kind::resize, A::down), B::of(B::Kind::resize, A::up),
                                B::of(B::Kind::remove)};
  ASSERT_EQ(O::blockActionKeys().size(), order.size());
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(O::blockActionCommand(i), order[i]) << O::blockActionKeys()[i];
  EXPECT_EQ(O::blockActionKeys().back(), "workspace.editor.action.remove");
}

}  // namespace
}  // namespace quillmere::testing
