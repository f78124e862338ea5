// The window details sheet presented on a window over a real library, the router's details entry and the
// catalogue store, as the workspace window presents it: Done writes the draft once (merged over an edit
// made meanwhile) and closes, Cancel and an unchanged Done write nothing, the placement button's selector
// choice, Remove with one undo between the toast and Edit ▸ Undo, a failed save's and removal's badge,
// the builder's texts and marks, and the editors' rows.
#include "kit/workspaces-ui/WorkspaceWindowDetailsSheet.h"

#include <gtest/gtest.h>

#include "kit/actions/ActionSelectorSheet.h"
#include "kit/actions/ShortcutInputs.h"
#include "kit/actions/ShortcutManager.h"
#include "kit/overlays/DeletionUndoOffer.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/overlays/RuntimeToastPresenter.h"
#include "kit/ui/AppMetadataCache.h"
#include "kit/vocabulary/WorkspaceResultTexts.h"
#include "kit/workspaces-ui/WorkspaceCatalogStore.h"
#include "kit/workspaces-ui/WorkspaceIdentificationEditor.h"
#include "kit/workspaces-ui/WorkspacePlacementEditor.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "platform/ui/Node.h"
#include "platform/ui/PlatformView.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"
#include "platform/sim/SimWindowBridge.h"
#include "tests/kit/workspaces-ui/WorkspaceSettingsFixture.h"

namespace quillmere::testing {
namespace {

namespace ui = platform::ui;
using TitleMatch = WindowSelector::TitleMatch;

// Fixture that presents the sheet from a real window, so tests drive it with clicks and keys and
// then compare the library's stored content. Members are destroyed in reverse order, so the window
// and its harness go before the store and the bridge they rest on.
class WorkspaceWindowDetailsSheetTest : public WorkspaceSettingsTest {
 protected:
  // The bridge must be the default before a window is created, so it is installed here and not in
  // open(). The write feedback, toast presenter and metadata cache are shared by the whole
  // process, so what an earlier test left in them is cleared too.
  WorkspaceWindowDetailsSheetTest() : bridge(desktop, &sim.notifications()), store(router) {
    ui::Window::setDefaultBridge(&bridge);
    LibraryWriteFeedback::shared().setMessage(std::nullopt);
    RuntimeToastPresenter::shared().dropWindow();
    // The application names a test before this one was given belong to its own desktop.
    AppMetadataCache::shared().forgetAll();
  }
  // The selector and the window go first, while the bridge is still installed; the bridge member
  // itself outlives this body. Resetting the shared runner and toast keeps this test's state from
  // reaching the next one.
  ~WorkspaceWindowDetailsSheetTest() override {
    ActionSelectorPresenter::shared().reset();
    window.reset();
    ui::Window::setDefaultBridge(nullptr);
    WorkspaceCommandRunner::resetShared();
    RuntimeToastPresenter::shared().dropWindow();
  }

  // Two windows of the editor saved with titles that differ only in case and spaces, and a mail window.
  WorkspaceContent twoEditors() {
    // Slot 0 gets its title and placement before it is copied, so all three slots carry the
    // right-half layout. Tests rely on the order: 0 and 1 are the editor windows, 2 is the mail
    // window. The copies need new ids because slots are looked up by id.
    WorkspaceContent c = onMainDisplay(false);
    c.slots[0].windowSelector.titleSnapshot = "Report";
    c.slots[0].placementLayoutID = ActionID("layout.place.preset.rightHalf");
    WorkspaceSlot second = c.slots[0];
    second.id = UUID::random();
    second.windowSelector.titleSnapshot = " report ";
    WorkspaceSlot mail = c.slots[0];
    mail.id = UUID::random();
    mail.app.bundleID = "com.example.mail";
    mail.app.fallbackName = "Mail";
    mail.windowSelector.titleSnapshot = std::nullopt;
    c.slots.push_back(second);
    c.slots.push_back(mail);
    return c;
  }

  // The window of the workspace with the sheet presented for `slotID`, as the window content does it.
  void open(const std::string& id, const UUID& slotID) {
    // The id and the router's entry are set before the window is built, so the content's first
    // pass already finds a sheet to present. A second call in one test replaces the previous
    // window and harness.
    workspaceID = ActionID(id);
    router.openWindowDetails(slotID, workspaceID);
    window = std::make_unique<ui::Window>(platform::Rect{100, 100, 760, 640}, ui::kTitled | ui::kClosable);
    // The body reads the store and the router on each pass through the captured fixture, so the
    // fixture must outlive the window; the destructor resets the window for that reason.
    window->setContentRootView(ui::View::component("WindowContent", [this](ui::BodyContext&) -> ui::View {
      std::optional<CatalogAction> entry;
      // The entry stays empty when the store has no workspace with this id, and the sheet's
      // builder below handles that case.
      for (const auto& a : store.workspaces())
        if (a.id == workspaceID) entry = a;
      const auto& details = router.windowDetailsSlotIDs();
      // The count check comes first because at() throws for a missing key, which is the normal
      // state once the sheet is closed.
      const std::optional<UUID> slot = details.count(workspaceID) ? std::optional<UUID>(details.at(workspaceID)) : std::nullopt;
      // Presentation is derived from the router and not stored here. Setting it to false removes
      // the router's entry; setting it to true does nothing, since opening needs a slot id that a
      // bool can't carry.
      ui::Binding<bool> presented([this] { return router.windowDetailsSlotIDs().count(workspaceID) > 0; },
                                  [this](bool on) {
                                    if (!on) router.closeWindowDetails(workspaceID);
                                  });
      // The builder captures the entry and slot by value, so it keeps working on what this pass
      // found and not on references to locals that are gone when it runs.
      return ui::Text("window").frame(760, 600).sheet(presented, [entry, slot]() -> ui::View {
        if (!entry || !slot) return ui::View();
        // forSlot gives an empty optional when the slot is not in the workspace, which becomes an
        // empty view and not a dereference of nothing.
        auto sheet = WorkspaceWindowDetailsSheet::forSlot(*entry, *slot, nullptr);
        return sheet ? ui::View(*sheet) : ui::View();
      });
    }));
    window->makeKeyAndOrderFront();
    // Presentation finishes on the loop, so it is drained before the harness is attached and the
    // caller looks for the sheet.
    loop.runUntilIdle();
    content = std::make_unique<ui::ViewHarness>(dynamic_cast<ui::HostingView*>(window->contentView())->host(), &loop);
  }
  // The caller owns the harness and gets null when no sheet is up. Tests fetch it again after a
  // change instead of relying on one taken earlier.
  std::unique_ptr<ui::ViewHarness> sheet() { return content->presentedContent(); }
  bool isOpen() { return content->sheet() != nullptr; }
  // Clicks a control of the sheet by its identifier and drains the loop, so the effects are
  // visible on return. A failed ASSERT here returns from this helper and not from the test, which
  // then runs on with the failure recorded.
  void press(const std::string& id) {
    auto s = sheet();
    ASSERT_TRUE(s) << "no sheet";
    auto node = s->find(id);
    ASSERT_TRUE(node) << id;
    s->click(node);
    loop.runUntilIdle();
  }
  // Reads the slot from the stored content, not from the sheet's draft, which is what lets tests
  // tell a pick from a save. ADD_FAILURE is used because ASSERT macros need a function returning
  // void; a default slot then lets the test continue.
  WorkspaceSlot storedSlot(const UUID& slotID) {
    for (const auto& s : stored(workspaceID.rawValue()).slots)
      if (s.id == slotID) return s;
    ADD_FAILURE() << "no stored slot";
    return {};
  }
  // Makes the database itself fail: the triggers abort updates of workspace records and deletions
  // of slot records, so the real error path runs. Calls must alternate, since SQLite refuses to
  // create a trigger that exists or to drop one that doesn't.
  void refuseWrites(bool refuse) {
    database->write([refuse](auto& db) {
      if (refuse) {
        db.execute("CREATE TRIGGER refuseUpdate BEFORE UPDATE ON workspaceRecord BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        db.execute("CREATE TRIGGER refuseDelete BEFORE DELETE ON workspaceSlotRecord BEGIN SELECT RAISE(ABORT, 'disk full'); END");
      } else {
        db.execute("DROP TRIGGER refuseUpdate");
        db.execute("DROP TRIGGER refuseDelete");
      }
    });
  }

  sim::SimWindowBridge bridge;
  ScopedRuntimeSurfaces surfaces{true};
  WorkspaceCatalogStore store;
  // The workspace last passed to open(). The window's closures read it live, and storedSlot() uses
  // it to choose the workspace.
  ActionID workspaceID;
  std::unique_ptr<ui::Window> window;
  std::unique_ptr<ui::ViewHarness> content;
};

TEST_F(WorkspaceWindowDetailsSheetTest, DoneWritesTheTypedPatternOnceAndCloses) {
  const std::string id = save("Desk", twoEditors());
  const WorkspaceContent before = stored(id);
  // This copy of the content is also the base of the edit made below, so that edit carries nothing
  // from the sheet's draft.
  const UUID slotID = before.slots[0].id;
  open(id, slotID);
  ASSERT_TRUE(isOpen());
  auto s = sheet();
  EXPECT_TRUE(s->find("workspace.slot." + slotID.uppercaseText() + ".edit"));
  EXPECT_FALSE(s->find("workspace.slot." + slotID.uppercaseText() + ".pattern")) << "no pattern row with a similar title";
  // The row's label and its pop-up both read "Title"; the pop-up comes last.
  s->click(s->findAll("Title").back());
  ASSERT_TRUE(s->choose("Title Contains")) << s->dumpTree();
  loop.runUntilIdle();
  // The pattern row exists only after the pop-up is set to contains, so the field is looked up
  // after the loop has run.
  auto field = s->find("workspace.slot." + slotID.uppercaseText() + ".pattern");
  ASSERT_TRUE(field) << s->dumpTree();
  EXPECT_EQ(s->accessibility().find("workspace.slot." + slotID.uppercaseText() + ".pattern")->value, "Report")
      << "pre-filled with the saved title";

  // Meanwhile another edit moves the slot; the sheet's save keeps that frame.
  WorkspaceContent moved = before;
  // The edit lands after the sheet took its values. If Done wrote the whole slot as it was when
  // opened, this frame would be lost; the checks at the end expect both the new frame and the
  // typed pattern.
  moved.slots[0].frameFraction = NormalizedRect(0.5, 0.5, 0.5, 0.5);
  LibraryServices::updateWorkspace(ActionID(id), std::nullopt, moved);
  loop.runUntilIdle();

  // The click puts the insertion point in the field; Select All and the typed pattern replace the
  // pre-filled title, which is stored trimmed.
  s->click(field);
  s->key("a", platform::ui::modifiers::command);
  s->type("  Q3 ");
  press("workspace.sheet.done");
  EXPECT_FALSE(isOpen());
  // The router's entry must go as well as the visible sheet, because the presentation binding
  // reads it.
  EXPECT_FALSE(router.isWindowDetailsOpen());
  const WorkspaceSlot written = storedSlot(slotID);
  EXPECT_EQ(written.windowSelector.titleMatch, TitleMatch::contains);
  EXPECT_EQ(written.windowSelector.titlePattern, "Q3");
  EXPECT_EQ(written.frameFraction, NormalizedRect(0.5, 0.5, 0.5, 0.5));
  // Neither the sheet nor the other edit touched the placement, so the merge must leave the right
  // half in place.
  EXPECT_EQ(written.placementLayoutID, ActionID("layout.place.preset.rightHalf"));
}

TEST_F(WorkspaceWindowDetailsSheetTest, CancelAndAnUnchangedDoneWriteNothing) {
  const std::string id = save("Desk", twoEditors());
  const UUID slotID = stored(id).slots[0].id;
  // The modification time is the evidence for no write: a save of identical values would still be
  // expected to move it.
  const auto updatedAt = action(id).updatedAt;
  for (const char* button : {"workspace.sheet.cancel", "workspace.sheet.done"}) {
    open(id, slotID);
    // Opening the selector and dismissing it without a pick must leave the draft equal to the
    // stored slot, so the Done that follows has nothing to write.
    press("workspace.slot.placement");
    ASSERT_TRUE(ActionSelectorPresenter::shared().isPresented());
    ActionSelectorPresenter::shared().dismiss();
    loop.runUntilIdle();
    press(button);
    EXPECT_FALSE(isOpen()) << button;
    EXPECT_EQ(action(id).updatedAt, updatedAt) << button;
  }
  // Escape is Cancel.
  open(id, slotID);
  auto s = sheet();
  s->key("escape");
  loop.runUntilIdle();
  EXPECT_FALSE(isOpen());
}

TEST_F(WorkspaceWindowDetailsSheetTest, ThePlacementButtonChoosesThroughTheSelector) {
  const std::string id = save("Desk", twoEditors());
  const UUID slotID = stored(id).slots[0].id;
  open(id, slotID);
  auto s = sheet();
  auto button = s->find("workspace.slot.placement");
  ASSERT_TRUE(button);
  EXPECT_EQ(s->accessibility().find("workspace.slot.placement")->value, "Right Half");
  press("workspace.slot.placement");
  auto& presenter = ActionSelectorPresenter::shared();
  ASSERT_TRUE(presenter.isPresented());
  // The selector opens with the slot's present layout marked, the same one the button names as
  // Right Half.
  EXPECT_EQ(presenter.request()->configuration.selectedOptionID, "layout.place.preset.rightHalf");
  EXPECT_FALSE(presenter.request()->configuration.allowsCustomLayoutCreation);
  const auto sections = presenter.model()->currentSections.peek();
  // The section and option counts are asserted, not just expected, because the lines after them
  // index into both lists.
  ASSERT_FALSE(sections.empty());
  EXPECT_EQ(sections[0].id, "gesture-binding");
  ASSERT_EQ(sections[0].options.size(), 2u);
  EXPECT_EQ(sections[0].options[0].id, "workspace-placement-saved");
  EXPECT_EQ(sections[0].options[1].id, "workspace-placement-fullscreen");

  // The selector lives in a window of its own, so it needs a harness over that window's host; the
  // sheet's harness doesn't reach its options.
  ui::ViewHarness selector(dynamic_cast<ui::HostingView*>(presenter.window()->contentView())->host(), &loop);
  selector.click(selector.find("selector.option.layout.place.preset.leftHalf"));
  loop.runUntilIdle();
  EXPECT_FALSE(presenter.isPresented());
  s = sheet();
  EXPECT_EQ(s->accessibility().find("workspace.slot.placement")->value, "Left Half");
  EXPECT_FALSE(s->find("workspace.slot.placement.fullScreenHelp"));

  // Full screen shows its help badge; the pick is only the draft's until Done.
  press("workspace.slot.placement");
  // The selector was closed after the first pick and is presented again here, so a new harness is
  // attached to the presenter's current window.
  ui::ViewHarness again(dynamic_cast<ui::HostingView*>(presenter.window()->contentView())->host(), &loop);
  again.click(again.find("selector.option.workspace-placement-fullscreen"));
  loop.runUntilIdle();
  s = sheet();
  EXPECT_EQ(s->accessibility().find("workspace.slot.placement")->value, "Full Screen");
  EXPECT_TRUE(s->find("workspace.slot.placement.fullScreenHelp"));
  // Unset, not false: the saved slot never had the flag, and the pick has not reached the library
  // yet.
  EXPECT_EQ(storedSlot(slotID).isFullScreen, std::nullopt);
  press("workspace.sheet.done");
  EXPECT_EQ(storedSlot(slotID).isFullScreen, true);
  // Full screen replaces a layout. The draft went from right half to left half to full screen, and
  // the save stores the flag and clears the layout id, not keeping either half.
  EXPECT_EQ(storedSlot(slotID).placementLayoutID, std::nullopt);
}

TEST_F(WorkspaceWindowDetailsSheetTest, RemoveOffersOneUndo) {
  const std::string id = save("Desk", twoEditors());
  // The middle slot is chosen so that its place can be checked: a slot put back at the end would
  // have index 2, not 1.
  const UUID slotID = stored(id).slots[1].id;
  open(id, slotID);
  press("workspace.slot." + slotID.uppercaseText() + ".remove");
  EXPECT_FALSE(isOpen());
  ASSERT_EQ(stored(id).slots.size(), 2u);
  auto toast = RuntimeToastPresenter::shared().window();
  // The assertion guards the harness below, which dereferences the toast's window.
  ASSERT_TRUE(toast && toast->presentationID());
  ui::ViewHarness t(toast->hostingView()->host(), &loop);
  EXPECT_TRUE(t.findText("Removed \u201CEditor\u201D"));
  t.click(t.find("runtimeToast.undo.button"));
  loop.runUntilIdle();
  ASSERT_EQ(stored(id).slots.size(), 3u);
  EXPECT_EQ(stored(id).slots[1].id, slotID) << "back at its place";
  // The window's undo stack has nothing more to restore.
  EXPECT_FALSE(window->undoManager().canUndo());
  // Undo is called although nothing is left to undo. A second restore would show as a fourth slot
  // or as a failure message, so both are checked after it.
  window->undoManager().undo();
  loop.runUntilIdle();
  EXPECT_EQ(stored(id).slots.size(), 3u);
  EXPECT_FALSE(LibraryWriteFeedback::shared().message());
}

TEST_F(WorkspaceWindowDetailsSheetTest, AFailedSaveOrRemovalKeepsTheSheetWithItsBadge) {
  const std::string id = save("Desk", twoEditors());
  const UUID slotID = stored(id).slots[0].id;
  open(id, slotID);
  press("workspace.slot.placement");
  auto& presenter = ActionSelectorPresenter::shared();
  ui::ViewHarness selector(dynamic_cast<ui::HostingView*>(presenter.window()->contentView())->host(), &loop);
  selector.click(selector.find("selector.option.layout.place.preset.leftHalf"));
  loop.runUntilIdle();
  // Shows that the badge comes from the failed write and not from merely having a changed draft.
  EXPECT_FALSE(sheet()->find("workspace.sheet.writeFailed"));

  refuseWrites(true);
  press("workspace.sheet.done");
  ASSERT_TRUE(isOpen());
  EXPECT_TRUE(sheet()->find("workspace.sheet.writeFailed"));
  // The draft says left half while the library still has the right half, so the refused save left
  // no partial change.
  EXPECT_EQ(storedSlot(slotID).placementLayoutID, ActionID("layout.place.preset.rightHalf"));
  EXPECT_EQ(loggedCount("updateWorkspace failed for " + id + ": "), 1);
  press("workspace.slot." + slotID.uppercaseText() + ".remove");
  ASSERT_TRUE(isOpen());
  EXPECT_EQ(stored(id).slots.size(), 3u);
  // The undo step may be registered only after a removal succeeds; otherwise Undo would try to
  // restore a slot that is still there.
  EXPECT_FALSE(window->undoManager().canUndo()) << "no undo for a removal that failed";

  // The draft is kept: pressing Done again writes it.
  refuseWrites(false);
  press("workspace.sheet.done");
  EXPECT_FALSE(isOpen());
  EXPECT_EQ(storedSlot(slotID).placementLayoutID, ActionID("layout.place.preset.leftHalf"));
}

TEST_F(WorkspaceWindowDetailsSheetTest, TheBuilderNamesTheSlot) {
  WorkspaceContent c = twoEditors();
  // Index 3 lies beyond the saved displays, so the mail slot has no display to resolve; the other
  // two slots keep their valid index.
  c.slots[2].displayIndex = 3;
  const std::string id = save("Desk", c);
  const CatalogAction entry = action(id);
  const auto& slots = entry.content.workspace()->slots;

  auto first = WorkspaceWindowDetailsSheet::forSlot(entry, slots[0].id, nullptr);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->appName, "Editor");
  EXPECT_TRUE(first->hasSameTitleSibling) << "titles differing only in case and spaces";
  ASSERT_TRUE(first->display);
  EXPECT_EQ(first->display->frame, (platform::Rect{0, 0, 1440, 900}));
  ASSERT_TRUE(first->displayLabel);
  // The label is still resolved with one screen, but the flag keeps it out of the subtitle, where
  // it would tell the user nothing.
  EXPECT_FALSE(first->namesDisplay) << "one screen connected";

  auto mail = WorkspaceWindowDetailsSheet::forSlot(entry, slots[2].id, nullptr);
  ASSERT_TRUE(mail);
  EXPECT_EQ(mail->appName, "Mail");
  EXPECT_FALSE(mail->hasSameTitleSibling) << "one window of its app";
  EXPECT_EQ(mail->display, std::nullopt) << "an index outside the saved displays";
  EXPECT_EQ(mail->displayLabel, std::nullopt);

  WorkspaceContent noName = c;
  noName.slots[2].app.fallbackName = std::nullopt;
  const std::string other = save("Other", noName);
  // With no saved name the bundle id is the last resort. The fixture emptied the metadata cache,
  // so a name remembered from another test can't take its place.
  EXPECT_EQ(WorkspaceWindowDetailsSheet::forSlot(action(other), noName.slots[2].id, nullptr)->appName, "com.example.mail");
  EXPECT_FALSE(WorkspaceWindowDetailsSheet::forSlot(entry, UUID::random(), nullptr)) << "a slot gone";
  // A default action holds no workspace, and the builder must answer with an empty optional even
  // for a slot id that exists elsewhere.
  CatalogAction notWorkspace;
  EXPECT_FALSE(WorkspaceWindowDetailsSheet::forSlot(notWorkspace, slots[0].id, nullptr));
}

// The router answers the shortcut manager's question once the sheet is up: a workspace's own shortcut,
// pressed through the registrar, is held back while the settings window is open and the sheet is shown,
// and runs again once the sheet is gone or while settings is closed.
TEST_F(WorkspaceWindowDetailsSheetTest, AWorkspaceShortcutWaitsWhileSettingsShowsTheSheet) {
  const std::string id = save("Desk", twoEditors());
  const KeyboardShortcut shortcut{18, KeyboardShortcut::controlOptionCommandMask};
  LibraryServices::bindShortcut(ActionID(id), shortcut);
  loop.runUntilIdle();
  // The source keeps a pointer to this fixture's router. The local guard below clears it on scope
  // exit, including the early return of a failed ASSERT, so it can't outlast the router.
  WindowDetailsSheetSource::install(&router);
  struct Uninstall {
    ~Uninstall() { WindowDetailsSheetSource::install(nullptr); }
  } uninstall;
  // Starts from the live providers and fixes three answers, so availability, the user's setting
  // and keyboard focus can't be the reason a shortcut is held back.
  auto providers = ShortcutManager::Providers::live();
  providers.isExecutionAvailable = [] { return true; };
  providers.isUserEnabled = [] { return true; };
  providers.hasOwnKeyboardFocus = [] { return false; };
  ShortcutManager manager(providers);
  manager.start();
  loop.runUntilIdle();
  auto pressShortcut = [&] {
    // The press repeats the key code and modifiers bound above, so it goes through the simulated
    // hot keys and the manager's registration, not a direct call.
    sim.hotKeys().press(shortcut.keyCode, shortcut.modifierFlags);
    loop.runUntilIdle();
  };
  const std::string ignored = "Ignored shortcut " + id;
  const std::string triggered = "Shortcut triggered for action: " + id;

  manager.isSettingsOpen = true;
  open(id, stored(id).slots[0].id);
  ASSERT_TRUE(isOpen());
  pressShortcut();
  // The log counts add up over the test. After the three presses, ignored goes 1, 1, 1 and
  // triggered goes 0, 1, 2, so each press adds to exactly one of them.
  EXPECT_EQ(loggedCount(ignored), 1);
  EXPECT_EQ(loggedCount(triggered), 0);

  manager.isSettingsOpen = false;
  pressShortcut();
  EXPECT_EQ(loggedCount(triggered), 1) << "a sheet with settings closed holds nothing back";

  manager.isSettingsOpen = true;
  // Settings stays open here, so the closed sheet is the only condition that differs from the
  // first press.
  press("workspace.sheet.cancel");
  ASSERT_FALSE(isOpen());
  pressShortcut();
  EXPECT_EQ(loggedCount(ignored), 1);
  EXPECT_EQ(loggedCount(triggered), 2);
  manager.stop();
}

TEST(WorkspaceWindowDetailsSheetTexts, Subtitle) {
  WorkspaceSlot slot;
  // An unset title and an empty one give the same placeholder, so the header always has a line to
  // show.
  EXPECT_EQ(WorkspaceWindowDetailsSheet::windowTitle(slot), "No title");
  slot.windowSelector.titleSnapshot = "";
  EXPECT_EQ(WorkspaceWindowDetailsSheet::windowTitle(slot), "No title");
  slot.windowSelector.titleSnapshot = "Report";
  EXPECT_EQ(WorkspaceWindowDetailsSheet::windowTitle(slot), "Report");
  // The display is appended only when naming is asked for and the label has text. The three cases
  // below each drop one condition: the flag, a non-empty label, a label at all.
  EXPECT_EQ(WorkspaceWindowDetailsSheet::subtitleText("Report", "Left Display", true), "Report \u00B7 Left Display");
  EXPECT_EQ(WorkspaceWindowDetailsSheet::subtitleText("Report", "Left Display", false), "Report");
  EXPECT_EQ(WorkspaceWindowDetailsSheet::subtitleText("Report", "", true), "Report");
  EXPECT_EQ(WorkspaceWindowDetailsSheet::subtitleText("Report", std::nullopt, true), "Report");
}

TEST_F(WorkspaceWindowDetailsSheetTest, TheHeaderAndTheIdentificationRows) {
  const std::string id = save("Desk", twoEditors());
  const auto slots = stored(id).slots;
  open(id, slots[0].id);
  auto s = sheet();
  const std::string prefix = "workspace.slot." + slots[0].id.uppercaseText();
  EXPECT_TRUE(s->findText("Editor"));
  EXPECT_TRUE(s->findText("Report")) << "the subtitle: the title alone with one screen";
  // With one screen the display symbol carries the saved display's label.
  const std::string label = workspaceDisplayLabels(stored(id).displayTopology).at(0);
  EXPECT_TRUE(s->accessibility().findByLabel(label)) << label;
  EXPECT_FALSE(s->findText("Report \u00B7 " + label));
  EXPECT_TRUE(s->find(prefix + ".sameTitle"));
  EXPECT_TRUE(s->find("workspace.slot.identification.help"));
  // The window goes first, then the router's entry. Entries are kept per workspace, so opening the
  // second workspace would not remove this one.
  window.reset();
  router.closeWindowDetails(ActionID(id));

  // A single window of its app carries no same-title mark; a sheet opened with contains shows the row.
  WorkspaceContent c = twoEditors();
  c.slots[2].windowSelector.titleMatch = TitleMatch::contains;
  c.slots[2].windowSelector.titlePattern = "Inbox";
  const std::string other = save("Mail", c);
  const auto mail = stored(other).slots[2];
  open(other, mail.id);
  s = sheet();
  const std::string mailPrefix = "workspace.slot." + mail.id.uppercaseText();
  EXPECT_FALSE(s->find(mailPrefix + ".sameTitle"));
  ASSERT_TRUE(s->find(mailPrefix + ".pattern"));
  // The saved pattern is shown as it is. This slot has no saved title, so the value can't come
  // from the pre-fill used when the user switches to contains.
  EXPECT_EQ(s->accessibility().find(mailPrefix + ".pattern")->value, "Inbox");
  EXPECT_TRUE(s->findText("No title"));
}

TEST(WorkspaceIdentificationEditorTexts, TheWarningNamesTheApplication) {
  EXPECT_EQ(WorkspaceIdentificationEditor::sameTitleWarning("Mail"),
            "Another Mail window has the same title; restoring easily mixes them up");
  const std::string help = WorkspaceIdentificationHelpBadge::text();
  // Only a fragment and the presence of a line break are checked, so the rest of the help can be
  // reworded without touching this test.
  EXPECT_NE(help.find("Quillix finds this window"), std::string::npos) << help;
  EXPECT_NE(help.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace quillmere::testing
