// The custom layout editor sheet over a seeded library on the simulated desktop, opened by the sheet
// presenter over a window as the settings window opens it: a new layout's name and Save, Return and
// Escape while a name is typed, Cancel and its confirmation, a failed save that wrote nothing and a retry
// that keeps its id, a staged shortcut that takes the combination from other actions only when the sheet
// closes after Save, the staged name cleared however the sheet goes, delete with its single undo, and the
// built-in preview. The registrar is the simulated platform's; a recorded shortcut is staged there as the
// recorder stages it.
#include <gtest/gtest.h>

#include <stdexcept>

#include "kit/actions/ActionRegistry.h"
#include "kit/actions/CustomLayoutEditorViewController.h"
#include "kit/actions/LayoutEditorContainerView.h"
#include "kit/actions/SelectorGrid.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/overlays/DeletionUndoOffer.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/overlays/RuntimeToastPresenter.h"
#include "kit/overlays/RuntimeToastWindow.h"
#include "kit/ui/LibraryWriteFeedback.h"
#include "kit/ui/ModalAlert.h"
#include "platform/cg/KeyCodes.h"
#include "platform/ui/Accessibility.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"
#include "platform/sim/SimWindowBridge.h"
#include "tests/kit/app/LibraryGraphFixture.h"
#include "tests/support/AnsweringAlerts.h"

namespace quillmere::testing {
namespace {

namespace ui = platform::ui;
using platform::HotKeyShortcut;
using platform::KeyCode;

// Short names for the modifier bits, which the tests combine with "|" into one shortcut.
constexpr std::uint64_t kCtrl = HotKeyShortcut::controlFlag, kOpt = HotKeyShortcut::optionFlag,
                        kCmd = HotKeyShortcut::commandFlag;
const char* const kLeftHalf = "layout.place.preset.leftHalf";
const char* const kRightHalf = "layout.place.preset.rightHalf";
// A new layout has no action id yet, so the recorder's shortcut waits in the registrar under this
// name. It begins with the prefix that anythingStaged looks for.
const char* const kNewName = "temp_layout_editor_new";

// Holds a window with the sheet's presenter over it and records what leaves the sheet: the alerts
// asked, the completions reported and the saves requested. The helpers drive the sheet through
// window events or accessibility presses and then drain the loop, so a test can look at the result
// straight away.
class CustomLayoutEditorTest : public LibraryGraphTest {
 protected:
  CustomLayoutEditorTest() : bridge(desktop, &sim.notifications()) {
    // The bridge has to be the default before the parent window is made, so that the window
    // appears on the simulated desktop.
    ui::Window::setDefaultBridge(&bridge);
    // The toast presenter is shared by the whole process, so a window left by an earlier test is
    // dropped before this one looks for its own.
    RuntimeToastPresenter::shared().dropWindow();
    parent = std::make_unique<ui::Window>(Rect{100, 100, 900, 640}, ui::kTitled | ui::kClosable);
    parent->setContentRootView(ui::Text("pane"));
    parent->makeKeyAndOrderFront();
    // The runner adds each request to alerts and takes its reply from answer when it is asked, so
    // a test can set the answer after the fixture is built.
    ModalAlert::runner() = testing::answeringWith(alerts, answer);
    presenter = std::make_unique<LayoutEditorSheetPresenter>([this] { return parent.get(); },
                                                             [this](const LibraryServices::CustomLayoutSave& s) {
                                                               // Recorded before the failure is considered, so a
                                                               // save that throws is still counted in requests.
                                                               // With failures at 1 the first save throws and the
                                                               // second reaches the library.
                                                               requests.push_back(s);
                                                               if (failures > 0) {
                                                                 --failures;
                                                                 throw std::runtime_error("disk full");
                                                               }
                                                               LibraryServices::saveCustomLayout(s);
                                                             });
    presenter->onComplete = [this](const LayoutEditorCompletion& c) { completions.push_back(c); };
    // The feedback message is shared too, and a leftover one would pass for this test's own.
    LibraryWriteFeedback::shared().setMessage(std::nullopt);
    loop.runUntilIdle();
  }
  ~CustomLayoutEditorTest() override {
    // The presenter goes first, while the window its callback returns still exists. The alert
    // runner is cleared because it works on this fixture's members, and the default bridge only
    // after the parent window has gone.
    presenter.reset();
    DeletionUndoOffer::resetShared();
    RuntimeToastPresenter::shared().dropWindow();
    ModalAlert::runner() = nullptr;
    parent.reset();
    ui::Window::setDefaultBridge(nullptr);
  }

  // The reference is to the controller of the sheet just opened. Each later sheet has its own, so
  // tests take a new reference every time they open one.
  CustomLayoutEditorViewController& open(const LayoutEditorSession& session) {
    EXPECT_TRUE(presenter->open(session));
    loop.runUntilIdle();
    return *presenter->controller();
  }
  CustomLayoutEditorViewController& openNew(bool palette = false) {
    return open(LayoutEditorSession::creating(LayoutEditorSaveBehavior::create(palette)));
  }
  // Matches a display name or a full id, in the order of the catalogue. When nothing matches, the
  // failure is recorded and a new sheet is opened, so that there is still a controller to return.
  CustomLayoutEditorViewController& openExisting(const std::string& name) {
    for (const auto& a : graph->catalog().actions())
      if (a.name == name || a.id.rawValue() == name) return open(LayoutEditorSession::editing(a));
    ADD_FAILURE() << "no action " << name;
    return openNew();
  }
  // A drag across the grid's cells through the sheet window, as the mouse sends it.
  void drawCells(CustomLayoutEditorViewController& c, GridRect r) {
    GridEditorView& grid = c.gridEditorView();
    // Aims at the middle of a cell. In a canvas 552 wide a column is 46, so column 4 is hit 207
    // from the left. Rows are counted down from maxY, so row 0 is the one nearest that edge.
    auto centre = [&grid](std::int64_t column, std::int64_t row) {
      const Rect canvas = grid.canvasRect();
      return grid.convertToWindow(platform::Point{canvas.minX() + (column + 0.5) * canvas.width() / 12,
                                                  canvas.maxY() - (row + 0.5) * canvas.height() / 12});
    };
    mouse(ui::MouseEvent::Type::down, centre(r.x, r.y));
    // The rectangle's far edge is exclusive, so the last cell is one less than start plus size:
    // {0, 0, 5, 12} is dragged from cell (0, 0) to cell (4, 11).
    mouse(ui::MouseEvent::Type::dragged, centre(r.x + r.width - 1, r.y + r.height - 1));
    mouse(ui::MouseEvent::Type::up, centre(r.x + r.width - 1, r.y + r.height - 1));
  }
  void mouse(ui::MouseEvent::Type type, platform::Point at) {
    ui::MouseEvent e;
    e.type = type;
    e.location = at;
    presenter->window()->sendMouse(e);
    loop.runUntilIdle();
  }
  void key(const std::string& name) {
    ui::Window* w = presenter->window();
    ASSERT_TRUE(w);
    w->sendKey(ui::KeyEvent::named(name));
    loop.runUntilIdle();
  }
  // One key event per character, as a keyboard types them (a character of several bytes in one event).
  void typeText(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
      // A UTF-8 continuation byte has 10 as its top two bits, so the unnumbered rest of a
      // character is gathered behind its first byte. "Renamed" with an ideographic space is ten
      // bytes but eight key events.
      std::size_t n = 1;
      while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
      presenter->window()->sendKey(ui::KeyEvent::typing(text.substr(i, n)));
      i += n;
    }
    loop.runUntilIdle();
  }
  // Takes a point in the view's own coordinates and presses and releases there, so the window
  // finds the view under the mouse as it would for a user.
  void click(ui::PlatformView& view, platform::Point local) {
    const platform::Point at = view.convertToWindow(local);
    mouse(ui::MouseEvent::Type::down, at);
    mouse(ui::MouseEvent::Type::up, at);
  }
  // Goes through the accessibility action and needs no coordinates. The assertion fails the test
  // if the button does not take the press.
  void press(EditorSheetButton& button) {
    ASSERT_TRUE(button.accessibilityPerformPress());
    loop.runUntilIdle();
  }
  // What the hot key registrar holds under a name, be it an action's id or a staged name. The
  // library's own record is read by binding_, and the tests compare the two because they can
  // differ until the loop has run.
  std::optional<HotKeyShortcut> registrar(const std::string& name) { return sim.hotKeys().shortcut(name); }
  void stage(std::optional<HotKeyShortcut> s, const std::string& name = kNewName) { sim.hotKeys().setShortcut(s, name); }
  std::vector<CatalogAction> customLayouts() { return graph->catalog().customPlacementActions(); }
  // Reads the binding from the library's current snapshot, not from the registrar.
  std::optional<KeyboardShortcut> binding_(const std::string& id) {
    const auto snapshot = graph->library().snapshotStore().snapshot();
    auto it = snapshot.shortcutBindings.find(ActionID(id));
    if (it == snapshot.shortcutBindings.end()) return std::nullopt;
    return KeyboardShortcut{it->second.keyCode, it->second.modifierFlags};
  }
  // Looks for the prefix and not for one name, so a shortcut staged by a sheet for an existing
  // layout is found as well.
  bool anythingStaged() {
    for (const auto& name : sim.hotKeys().storedNames())
      if (name.rfind("temp_layout_editor_", 0) == 0) return true;
    return false;
  }

  // Declared ahead of the window and the presenter, so it is destroyed after them.
  sim::SimWindowBridge bridge;
  ScopedRuntimeSurfaces surfaces{true};
  std::unique_ptr<ui::Window> parent;
  std::unique_ptr<LayoutEditorSheetPresenter> presenter;
  std::vector<ModalAlert::Request> alerts;
  std::vector<LayoutEditorCompletion> completions;
  std::vector<LibraryServices::CustomLayoutSave> requests;
  // How many of the coming saves are to throw. Each failure uses one up, after which saves reach
  // the library again.
  int failures{0};
  std::string answer;
};

TEST_F(CustomLayoutEditorTest, ANewLayoutIsNamedFromItsAreaUntilTheUserTypesAName) {
  auto& c = openNew();
  EXPECT_EQ(presenter->window()->frame().size, (platform::Size{600, 477}));
  EXPECT_EQ(c.titleView().state.shownName(), "Untitled");
  // Without an area there is nothing to save. The drag below is what enables the button.
  EXPECT_FALSE(c.saveButton().isEnabled());
  EXPECT_TRUE(c.deleteButton().isHidden());
  EXPECT_FALSE(c.hasUnsavedChanges());

  drawCells(c, GridRect{0, 0, 5, 12});
  EXPECT_EQ(c.gridEditorView().selectedGridRect, (GridRect{0, 0, 5, 12}));
  EXPECT_TRUE(c.saveButton().isEnabled());
  const std::string automatic = c.titleView().state.shownName();
  EXPECT_NE(automatic, "Untitled");
  EXPECT_TRUE(c.titleView().sizeLabel().isHidden()) << "an automatic name already holds the size";
  EXPECT_TRUE(c.hasUnsavedChanges());

  // Return while typing commits the name and does not save; the readout then follows the typed name.
  ASSERT_TRUE(c.titleView().accessibilityPerformPress());
  EXPECT_TRUE(c.titleView().state.isEditing);
  typeText("Left Column");
  key("return");
  EXPECT_TRUE(presenter->isOpen());
  EXPECT_EQ(c.titleView().state.customName, "Left Column");
  EXPECT_FALSE(c.titleView().sizeLabel().isHidden());
  // Five of the twelve columns at full height read as "5/12". Once the name is the user's own it
  // no longer tells the size, so the separate label comes back.
  EXPECT_EQ(c.titleView().sizeLabel().stringValue(), "5/12");
  // Escape while typing reverts the name and does not cancel.
  ASSERT_TRUE(c.titleView().accessibilityPerformPress());
  typeText("Other");
  key("escape");
  EXPECT_TRUE(presenter->isOpen());
  EXPECT_EQ(c.titleView().state.shownName(), "Left Column");
  EXPECT_TRUE(alerts.empty());

  // A press inside the selection moves it; redrawing elsewhere keeps a typed name. Return with the name
  // field idle is Save.
  drawCells(c, GridRect{7, 0, 5, 12});
  // The drag began in column 7, beyond the old selection's last column, 4. It therefore drew a new
  // area and did not move the old one.
  EXPECT_EQ(c.gridEditorView().selectedGridRect, (GridRect{7, 0, 5, 12}));
  EXPECT_EQ(c.titleView().state.shownName(), "Left Column");
  key("return");
  EXPECT_FALSE(presenter->isOpen());
  ASSERT_EQ(customLayouts().size(), 1u);
  EXPECT_EQ(customLayouts()[0].name, "Left Column");
  EXPECT_EQ(customLayouts()[0].content.customPlacement()->gridRect, (GridRect{7, 0, 5, 12}));
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_EQ(completions[0].kind, LayoutEditorCompletion::Kind::saved);
  // The opener is handed the very action that the catalogue now lists, so it can select or bind it
  // by id.
  EXPECT_EQ(completions[0].savedAction->id, customLayouts()[0].id);
}

// A layout's id and a typed name lose the white space at their ends as Unicode has it, wherever they
// come in: an id ending in a no-break space names the layout the catalogue lists, and a name typed with a
// trailing ideographic space is saved without it.
TEST_F(CustomLayoutEditorTest, IdsAndTypedNamesAreTrimmedOfUnicodeWhiteSpace) {
  // Saved straight through the library service and not through the sheet, so it does not show up
  // in requests.
  LibraryServices::CustomLayoutSave seed{"Mine", GridRect{0, 0, 6, 12}, std::string("X\u00A0"), std::nullopt, {}};
  LibraryServices::saveCustomLayout(seed);
  loop.runUntilIdle();
  ASSERT_EQ(customLayouts().size(), 1u);
  EXPECT_EQ(customLayouts()[0].id.rawValue(), "layout.place.custom.X") << "the catalogue's id";

  // The placement carries the id with its no-break space still on it. If the session kept that,
  // saving would name another layout than the one in the catalogue.
  const auto session = LayoutEditorSession::customPlacement(PlacementSpec(CustomPlacement{"X\u00A0", "Mine", GridRect{0, 0, 6, 12}}), 0);
  ASSERT_TRUE(session);
  EXPECT_EQ(session->layout->id.rawValue(), customLayouts()[0].id.rawValue()) << "the editor names the layout the catalogue lists";

  auto& c = open(*session);
  // Begins the editing with the mouse this time, four points inside the left edge of the area that
  // takes a click and halfway down the title.
  click(c.titleView(), platform::Point{c.titleView().editingHitRect().minX() + 4, c.titleView().bounds().midY()});
  ASSERT_TRUE(c.titleView().state.isEditing);
  typeText("Renamed\u3000");
  key("return");
  EXPECT_EQ(c.titleView().state.customName, "Renamed");
  // The first Return only ended the typing. This one finds the name field idle and saves.
  key("return");
  EXPECT_FALSE(presenter->isOpen());
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].name, "Renamed");
  EXPECT_EQ(requests[0].customLayoutID, "X");
}

TEST_F(CustomLayoutEditorTest, CancelAsksOnlyWhenSomethingChanged) {
  openNew();
  key("a");  // a key no part of the sheet takes ends in the sheet, unanswered
  EXPECT_TRUE(presenter->isOpen());
  key("escape");
  EXPECT_FALSE(presenter->isOpen());
  EXPECT_TRUE(alerts.empty());
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_EQ(completions[0].kind, LayoutEditorCompletion::Kind::cancelled);

  // Only a recorded shortcut: Cancel asks; Keep Editing keeps the sheet, Discard closes it.
  auto& c = openNew();
  // Nothing is drawn or named, so the staged shortcut alone has to count as an unsaved change.
  stage(HotKeyShortcut(KeyCode::k, kCtrl | kOpt | kCmd));
  EXPECT_TRUE(c.hasUnsavedChanges());
  press(c.cancelButton());
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "Discard Changes");
  EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"Keep Editing", "Discard"}));
  EXPECT_TRUE(presenter->isOpen());
  // The alert runner reads this on the next request, so the same Cancel button now leads to the
  // other outcome.
  answer = "Discard";
  press(presenter->controller()->cancelButton());
  EXPECT_FALSE(presenter->isOpen());
  EXPECT_FALSE(anythingStaged()) << "the staged shortcut goes with the sheet";
  EXPECT_TRUE(customLayouts().empty());
}

TEST_F(CustomLayoutEditorTest, TheSheetGoesWithTheWindowItSitsOn) {
  auto& c = openNew();
  drawCells(c, GridRect{0, 0, 5, 12});
  // An area and a shortcut are both pending, so the sheet has something to lose when its window
  // closes. It must drop both without asking or saving.
  stage(HotKeyShortcut(KeyCode::k, kCtrl | kOpt | kCmd));
  parent->close();
  loop.runUntilIdle();
  EXPECT_FALSE(presenter->isOpen());
  EXPECT_FALSE(anythingStaged());
  EXPECT_TRUE(customLayouts().empty());
  EXPECT_TRUE(alerts.empty()) << "nothing asks when the window goes";
}

TEST_F(CustomLayoutEditorTest, AFailedSaveWritesNothingAndItsRetryKeepsTheNewLayoutsId) {
  auto& c = openNew();
  drawCells(c, GridRect{0, 0, 5, 12});
  stage(HotKeyShortcut(KeyCode::k, kCtrl | kOpt | kCmd));
  // Only the first save throws, so the second press goes through with no further setup.
  failures = 1;
  press(c.saveButton());
  EXPECT_TRUE(presenter->isOpen());
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "Can\u2019t Save Layout");
  EXPECT_NE(alerts[0].informativeText.find("Couldn\u2019t save"), std::string::npos) << alerts[0].informativeText;
  EXPECT_TRUE(customLayouts().empty());
  EXPECT_TRUE(completions.empty()) << "the opener hears nothing of a failed save";
  EXPECT_TRUE(registrar(kNewName)) << "the staged shortcut stays for the retry";

  press(c.saveButton());
  EXPECT_FALSE(presenter->isOpen());
  // Both attempts are recorded, the failed one included, which is what lets their ids be compared.
  ASSERT_EQ(requests.size(), 2u);
  ASSERT_TRUE(requests[0].customLayoutID);
  // The id is chosen at the first attempt and kept for the retry, so the two attempts name one
  // layout and not two.
  EXPECT_EQ(requests[0].customLayoutID, requests[1].customLayoutID);
  ASSERT_EQ(customLayouts().size(), 1u);
  EXPECT_EQ(customLayouts()[0].id.rawValue(), "layout.place.custom." + *requests[0].customLayoutID);
  EXPECT_EQ(binding_(customLayouts()[0].id.rawValue()), (KeyboardShortcut{KeyCode::k, kCtrl | kOpt | kCmd}));
  EXPECT_FALSE(anythingStaged());
}

TEST_F(CustomLayoutEditorTest, AStagedShortcutTakesTheCombinationOnlyWhenTheSheetCloses) {
  const auto left = registrar(kLeftHalf);
  // The left half needs a shortcut to begin with, or there would be no combination to take from
  // it.
  ASSERT_TRUE(left);
  auto& c = openNew();
  stage(left);
  // The left half's own area is refused: the sheet stays and the left half keeps its shortcut.
  drawCells(c, GridRect{0, 0, 6, 12});
  press(c.saveButton());
  EXPECT_TRUE(presenter->isOpen());
  // Unlike a save that failed, a refused duplicate is reported to the opener.
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_EQ(completions[0].kind, LayoutEditorCompletion::Kind::duplicateConflict);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "Layout Matches Existing Action");
  EXPECT_TRUE(binding_(kLeftHalf));
  EXPECT_EQ(registrar(kLeftHalf), left);

  drawCells(c, GridRect{0, 0, 5, 12});
  press(c.saveButton());
  ASSERT_FALSE(presenter->isOpen());
  // The registrar follows the library through the loop, so it is drained once more before the two
  // are compared.
  loop.runUntilIdle();
  const std::string id = customLayouts().at(0).id.rawValue();
  // Both records have to lose the left half's shortcut: the library's binding here and the live
  // hot key on the next line.
  EXPECT_FALSE(binding_(kLeftHalf));
  EXPECT_FALSE(registrar(kLeftHalf)) << "the projection took the hot key off the left half";
  EXPECT_EQ(binding_(id), (KeyboardShortcut{left->keyCode(), left->modifierFlags()}));
  EXPECT_EQ(registrar(id), left);
  EXPECT_FALSE(anythingStaged());
}

TEST_F(CustomLayoutEditorTest, AnUnchangedShortcutReassignsNothingAndAClearedOneIsRemoved) {
  const KeyboardShortcut combo{KeyCode::l, kCtrl | kOpt | kCmd};
  LibraryServices::CustomLayoutSave s;
  s.name = "Left Column";
  s.gridRect = GridRect{0, 0, 5, 12};
  s.shortcut = combo;
  // The layout and its binding are made directly in the library, so the sheet opens on something
  // already saved.
  const ActionID id = LibraryServices::saveCustomLayout(s);
  loop.runUntilIdle();
  ASSERT_EQ(registrar(id.rawValue()), HotKeyShortcut(combo.keyCode, combo.modifierFlags));

  // Another action took the same combination meanwhile: saving without touching the shortcut leaves it.
  sim.hotKeys().setShortcut(HotKeyShortcut(combo.keyCode, combo.modifierFlags), kRightHalf);
  auto& c = openExisting("Left Column");
  // Opening an existing layout stages its present shortcut under a name belonging to that sheet,
  // so the recorder starts from it, and an untouched one can be told from a changed one.
  EXPECT_EQ(registrar(c.stagedShortcutName()), HotKeyShortcut(combo.keyCode, combo.modifierFlags));
  EXPECT_FALSE(c.deleteButton().isHidden());
  press(c.saveButton());
  ASSERT_FALSE(presenter->isOpen());
  ASSERT_FALSE(requests.empty());
  // An empty list means that no other action is to give up its combination, although the right
  // half holds the same one in the registrar.
  EXPECT_TRUE(requests.back().reassigning.empty());
  EXPECT_EQ(binding_(id.rawValue()), combo);

  // Cleared in the recorder and saved: the layout's own binding goes.
  auto& again = openExisting("Left Column");
  // The sheet of an existing layout stages under its own name, so clearing the new layout's name
  // would leave this shortcut alone.
  stage(std::nullopt, again.stagedShortcutName());
  press(again.saveButton());
  ASSERT_FALSE(presenter->isOpen());
  // The request says outright that the shortcut is to go, which sets it apart from a save that
  // merely has none to set.
  EXPECT_TRUE(requests.back().clearsShortcut);
  EXPECT_FALSE(binding_(id.rawValue()));
  EXPECT_FALSE(anythingStaged());
}

TEST_F(CustomLayoutEditorTest, DeleteIsUndoneOnceByEditUndoOrByTheToast) {
  LibraryServices::CustomLayoutSave s;
  s.name = "Left Column";
  s.gridRect = GridRect{0, 0, 5, 12};
  LibraryServices::saveCustomLayout(s);
  loop.runUntilIdle();

  int restores = 0;
  auto& c = openExisting("Left Column");
  // Wraps the real restore to count its calls. It is set before the button is pressed so that both
  // ways back, the menu's undo and the toast's, go through it.
  c.restoreDeletion = [&restores](const LibraryDeletion& d) {
    ++restores;
    LibraryServices::restoreDeletion(d);
  };
  press(c.deleteButton());
  EXPECT_FALSE(presenter->isOpen());
  EXPECT_TRUE(customLayouts().empty());
  // For the opener a deletion ends like a cancelled edit, since there is no saved action to hand
  // over.
  ASSERT_EQ(completions.back().kind, LayoutEditorCompletion::Kind::cancelled);
  EXPECT_TRUE(parent->isKeyWindow()) << "Edit \u25b8 Undo reaches the window the sheet was on";
  ASSERT_TRUE(parent->undoManager().canUndo());
  parent->undoManager().undo();
  loop.runUntilIdle();
  ASSERT_EQ(customLayouts().size(), 1u);
  EXPECT_EQ(customLayouts()[0].name, "Left Column");
  // The toast's way back was retired with it: a second restore never runs.
  EXPECT_FALSE(RuntimeToastPresenter::shared().window() && RuntimeToastPresenter::shared().window()->presentationID());
  // One undo ran one restore. The count carries on into the second half, where the toast's Undo
  // brings it to 2.
  EXPECT_EQ(restores, 1);

  // The toast's Undo instead, after which Edit > Undo has nothing left.
  auto& d = openExisting("Left Column");
  // This is the controller of a new sheet, so the counting callback has to be set again.
  d.restoreDeletion = [&restores](const LibraryDeletion& deletion) {
    ++restores;
    LibraryServices::restoreDeletion(deletion);
  };
  press(d.deleteButton());
  auto toast = RuntimeToastPresenter::shared().window();
  ASSERT_TRUE(toast && toast->hostingView());
  // The toast is a window of its own, so its button is found and clicked through a harness over
  // its view and not through the sheet's window.
  ui::ViewHarness h(toast->hostingView()->host(), &loop);
  auto undo = h.find("runtimeToast.undo.button");
  ASSERT_TRUE(undo);
  h.click(undo);
  loop.runUntilIdle();
  EXPECT_EQ(customLayouts().size(), 1u);
  EXPECT_EQ(restores, 2);
  // Using the toast also takes back the undo registered on the parent window, or the same layout
  // could be restored twice.
  EXPECT_FALSE(parent->undoManager().canUndo());
}

TEST_F(CustomLayoutEditorTest, AFailedRestoreSaysSoInTheInlineToast) {
  LibraryServices::CustomLayoutSave s;
  s.name = "Left Column";
  s.gridRect = GridRect{0, 0, 5, 12};
  LibraryServices::saveCustomLayout(s);
  loop.runUntilIdle();
  auto& c = openExisting("Left Column");
  // The exception must not escape from undo. It is caught on the way and turned into the message
  // checked below, and the layout stays deleted.
  c.restoreDeletion = [](const LibraryDeletion&) { throw std::runtime_error("disk full"); };
  press(c.deleteButton());
  parent->undoManager().undo();
  loop.runUntilIdle();
  EXPECT_TRUE(customLayouts().empty());
  const auto& message = LibraryWriteFeedback::shared().message();
  ASSERT_TRUE(message);
  EXPECT_EQ(message->title, "Couldn\u2019t restore \u201cLeft Column\u201d");
}

TEST_F(CustomLayoutEditorTest, ABuiltInActionOpensAsAPreviewThatSaveLeavesAlone) {
  const auto left = registrar(kLeftHalf);
  // Opened by its id, which does not depend on the display name in use.
  auto& c = openExisting(kLeftHalf);
  EXPECT_TRUE(c.isPreviewMode());
  EXPECT_FALSE(c.canDeleteLayout());
  EXPECT_TRUE(c.deleteButton().isHidden());
  EXPECT_FALSE(c.previewHelpHostingView().isHidden());
  EXPECT_FALSE(c.titleView().isEditable());
  EXPECT_EQ(c.gridEditorView().previewRect, (NormalizedRect{0, 0, 0.5, 1}));
  EXPECT_EQ(c.gridEditorView().visualStyle, GridEditorView::VisualStyle::readOnlyPreview);
  // Save is enabled from the start here, although nothing can be drawn. In a preview it only
  // closes the sheet and hands the action back.
  EXPECT_TRUE(c.saveButton().isEnabled());
  EXPECT_EQ(c.titleView().state.shownName(), graph->registry().find(ActionID(kLeftHalf))->displayName);

  press(c.saveButton());
  EXPECT_FALSE(presenter->isOpen());
  ASSERT_EQ(completions.size(), 1u);
  EXPECT_EQ(completions[0].kind, LayoutEditorCompletion::Kind::saved);
  // The opener gets the built-in action itself as the saved one, so a chooser can go on with it as
  // with a new layout.
  EXPECT_EQ(completions[0].savedAction->id.rawValue(), kLeftHalf);
  EXPECT_TRUE(requests.empty()) << "a preview writes nothing";
  EXPECT_EQ(registrar(kLeftHalf), left);
  EXPECT_FALSE(anythingStaged());

  // Built-in ids and the area the preview draws for them. No value means that the action has no
  // fixed area to show, as with minimizing a window.
  struct Case {
    const char* id;
    std::optional<NormalizedRect> expected;
  } cases[] = {
      {"layout.place.preset.center", NormalizedRect{0.25, 0.25, 0.5, 0.5}},
      {"layout.place.preset.maximizeHeight", std::nullopt},
      {"layout.place.preset.rightHalf", NormalizedRect{0.5, 0, 0.5, 1}},
      {"layout.move.position.topLeft", NormalizedRect{0, 0, 0.5, 0.5}},
      {"core.window.minimize", std::nullopt},
  };
  for (const auto& k : cases) {
    // Only the id is filled in, so the area has to be found from the id alone.
    CatalogAction a;
    a.id = ActionID(k.id);
    EXPECT_EQ(CustomLayoutEditorViewController::previewRect(a), k.expected) << k.id;
  }
}

TEST_F(CustomLayoutEditorTest, TheSheetsGeometry) {
  // The section tops fit the cells checked below: the grid's 345 points from 68 end at 413, and
  // the buttons begin 16 further down, at 429.
  EXPECT_EQ(CustomLayoutEditorViewController::editorSheetSectionTop(EditorSheetSection::title), 24);
  EXPECT_EQ(CustomLayoutEditorViewController::editorSheetSectionTop(EditorSheetSection::grid), 68);
  EXPECT_EQ(CustomLayoutEditorViewController::editorSheetSectionTop(EditorSheetSection::buttons), 429);
  EXPECT_EQ(LayoutEditorContainerView::preferredSize(), (platform::Size{600, 477}));
  // Hosted with no sheet around it, so its fitting size comes from the container itself.
  ui::ViewHost container(ui::View(LayoutEditorContainerView{LayoutEditorSession::creating(LayoutEditorSaveBehavior::create(false)), {}}));
  EXPECT_EQ(container.fittingSize(), (platform::Size{600, 477})) << "openers give the container exactly its size";
  auto& c = openNew();
  const Rect grid = c.gridEditorView().frame();
  const Rect canvas = c.gridEditorView().canvasRect();
  // The cells span x 24...576 and y 68...413 of the sheet.
  EXPECT_EQ(grid.minX() + canvas.minX(), 24);
  EXPECT_EQ(grid.minX() + canvas.maxX(), 576);
  // The grid's frame begins 32 above its first row of cells, at 36, and so overlaps the title,
  // whose frame ends at 52. Sections are therefore placed by the cells and not by the frame.
  EXPECT_EQ(grid.minY() + 32, 68);
  EXPECT_EQ(grid.minY() + 32 + canvas.height(), 413);
  // The Save button ends flush with the right edge of the cells, and Cancel sits 8 to its left.
  EXPECT_EQ(c.saveButton().frame().maxX(), 576);
  EXPECT_EQ(c.saveButton().frame().midY(), 443);
  EXPECT_EQ(c.cancelButton().frame().maxX(), c.saveButton().frame().minX() - 8);
  EXPECT_GE(c.saveButton().frame().width(), 80);
  EXPECT_EQ(c.titleView().frame(), (Rect{12, 20, 576, 32}));

  // VoiceOver finds the grid where its cells are drawn, below the title row, not over the padding
  // around the cells that reaches into the title's lower half.
  const ui::AXElement tree = ui::accessibilityTree(*presenter->window());
  const ui::AXElement* gridElement = tree.find("layoutEditor.grid");
  const ui::AXElement* titleElement = tree.find("layoutEditor.title");
  ASSERT_TRUE(gridElement && titleElement);
  // The cells alone: 576 less 24 is 552 wide, and 413 less 68 is 345 high. The padding of the
  // grid's frame is not part of it.
  EXPECT_EQ(gridElement->frame, (Rect{24, 68, 552, 345}));
  EXPECT_GE(gridElement->frame.minY(), titleElement->frame.maxY()) << "title " << titleElement->frame;
}

TEST_F(CustomLayoutEditorTest, SelectorSectionsOfTheCurrentLibraryAfterALeadingSection) {
  const SelectorGridSection leading{"recent", "Recent", {}};
  const auto sections = loadSelectorGridSections({}, leading, std::nullopt);
  const auto built = buildSelectorGridSections(graph->registry().cachedAllActions(), {});
  // The leading section is empty but still counted, and it pushes every built section along by
  // one, which is why the loop compares i + 1 with i.
  ASSERT_EQ(sections.size(), built.size() + 1);
  EXPECT_EQ(sections[0].id, "recent");
  for (std::size_t i = 0; i < built.size(); ++i) EXPECT_EQ(sections[i + 1].id, built[i].id);
  // The trigger source filter reaches the builder: a palette chooser offers no core window commands.
  const auto palette = loadSelectorGridSections({}, std::nullopt, TriggerSource::palette);
  EXPECT_EQ(palette, buildSelectorGridSections(graph->registry().cachedAllActions(), {}, TriggerSource::palette));
  // Takes away the current library, so the loader has no actions to build sections from and only
  // the section passed in remains.
  binding.reset();
  EXPECT_EQ(loadSelectorGridSections({}, leading, std::nullopt).size(), 1u) << "without a library only the leading section";
  // Bound again so that the fixture is taken down in the state it was set up in.
  binding.emplace(*graph);
}

}  // namespace
}  // namespace quillmere::testing
