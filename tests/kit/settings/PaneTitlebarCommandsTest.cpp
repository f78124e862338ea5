// The Actions and Palette panes serving their title-bar commands over a bootstrapped library graph: a
// request made while the pane was hidden is served when it appears, the confirmations ask first (Return
// cancels) and clear their flag, the filter lives in the shared commands, and the cycle cards and New
// Cycle open the cycle editor. Alerts are answered by a stand-in for the user, as quillmere-sim's is.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/actions/ActionCatalog.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/settings/ActionShortcutGrid.h"
#include "kit/settings/ActionsTitlebarCommands.h"
#include "kit/settings/CycleMembersEditorView.h"
#include "kit/settings/LayoutsSettingsView.h"
#include "kit/settings/ShortcutsSettingsView.h"
#include "kit/ui/LibraryWriteFeedback.h"
#include "kit/ui/ModalAlert.h"
#include "kit/ui/SettingsFormPopup.h"
#include "kit/vocabulary/BuiltinCycle.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Node.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"
#include "tests/kit/app/LibraryGraphFixture.h"
#include "tests/support/AnsweringAlerts.h"

namespace quillmere::testing {
namespace {

namespace ui = platform::ui;

// The pane commands, the cycle editor's request, the write feedback and the alert runner are
// shared by the whole process, so this fixture clears them on both sides of each test. A request
// left set would otherwise be served by the next test's pane.
class PaneTitlebarCommandsTest : public LibraryGraphTest {
 protected:
  PaneTitlebarCommandsTest() {
    // The runner records every request in `alerts`. Normally it answers from `answer`, which a
    // test may change between two alerts; with `holdsAnswers` set it returns a future that stays
    // pending until the test sets the matching promise in `held`.
    ModalAlert::runner() = [this, answers = testing::answeringWith(alerts, answer)](ModalAlert::Request request) {
      if (!holdsAnswers) return answers(std::move(request));
      alerts.push_back(std::move(request));
      held.emplace_back();
      return held.back().future();
    };
    ActionsPaneCommands::resetShared();
    PalettePaneCommands::resetShared();
    CycleEditorPresentation::dismiss();
    LibraryWriteFeedback::shared().setMessage(std::nullopt);
    // Lets whatever the resets scheduled run out before the test sets its first request.
    loop.runUntilIdle();
  }
  ~PaneTitlebarCommandsTest() override {
    ActionsPaneCommands::resetShared();
    PalettePaneCommands::resetShared();
    CycleEditorPresentation::dismiss();
    // The runner captures this fixture, so it must not outlive it.
    ModalAlert::runner() = nullptr;
    LibraryWriteFeedback::shared().setMessage(std::nullopt);
  }

  // The panes are built on the same store the tests read, so a write through LibraryServices
  // reaches both.
  LibrarySnapshotStore& store() { return graph->library().snapshotStore(); }
  std::unique_ptr<ui::ViewHarness> actionsPane() {
    return std::make_unique<ui::ViewHarness>(loop, ui::View(ShortcutsSettingsView{&store()}),
                                             ui::HarnessOptions(platform::Size{815, 576}));
  }
  std::unique_ptr<ui::ViewHarness> palettePane() {
    return std::make_unique<ui::ViewHarness>(loop, ui::View(LayoutsSettingsView{&store()}),
                                             ui::HarnessOptions(platform::Size{815, 576}));
  }
  // Returns a copy, so a list taken earlier can still be compared after the library has published
  // a new one.
  std::vector<ActionID> palette() { return store().paletteConfig().peek().orderedActionIDs; }

  std::vector<ModalAlert::Request> alerts;
  std::string answer;  // the button the user picks; none matching: the default one
  // While set, alerts stay up until the test answers them through `held`.
  bool holdsAnswers{false};
  // One promise for each held alert, in the order asked; the value set is the index of the button,
  // 0 being Cancel in these alerts.
  std::vector<platform::Promise<std::size_t>> held;
};

TEST_F(PaneTitlebarCommandsTest, TheShortcutResetAsksFirstAndReturnCancels) {
  const ActionID center("layout.place.preset.center");
  const KeyboardShortcut mine{40, 0x1C0000};
  LibraryServices::bindShortcut(center, mine);
  // The binding has to reach the snapshot store before it can be read or shown, so the loop runs
  // first.
  loop.runUntilIdle();
  // Looks the binding up anew at each call, and gives nullopt when the action has none, so a
  // removed binding differs from a changed one.
  auto bound = [&] {
    const auto& bindings = store().shortcutBindings().peek();
    const auto it = bindings.find(center);
    return it == bindings.end() ? std::optional<KeyboardShortcut>() : std::optional<KeyboardShortcut>(it->second);
  };
  ASSERT_EQ(bound(), mine);
  // Asked while the pane was hidden: served once it appears.
  ActionsPaneCommands::shared().isResetConfirmationPresented().set(true);
  // Building the pane is enough to serve the waiting request: the alert is recorded, answered and
  // its flag cleared without the loop being run here. `answer` is still empty, so the default
  // button, Cancel, is taken.
  auto h = actionsPane();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "Reset Shortcuts");
  EXPECT_EQ(alerts[0].informativeText,
            "Built-in actions get their default shortcuts back\nShortcuts of your custom layouts, workspaces and cycles are kept");
  EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"Cancel", "Reset"}));
  // Index 1 is Reset in the button list above.
  EXPECT_EQ(alerts[0].destructiveButton, std::optional<std::size_t>(1));
  EXPECT_FALSE(ActionsPaneCommands::shared().isResetConfirmationPresented().peek());
  EXPECT_EQ(bound(), mine) << "Return keeps the bindings";

  // Reset brings the defaults back.
  answer = "Reset";
  // The first answer cleared the flag, so setting it again counts as a new request. This time the
  // pane is already open and serves it on the change, not on appearing.
  ActionsPaneCommands::shared().isResetConfirmationPresented().set(true);
  h->settle();
  loop.runUntilIdle();
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_FALSE(ActionsPaneCommands::shared().isResetConfirmationPresented().peek());
  EXPECT_NE(bound(), mine) << "the default binding is back";
  EXPECT_FALSE(LibraryWriteFeedback::shared().message().has_value());
}

TEST_F(PaneTitlebarCommandsTest, APaneMadeAgainWhileTheQuestionIsUpDoesNotAskTwice) {
  holdsAnswers = true;
  ActionsPaneCommands::shared().isResetConfirmationPresented().set(true);
  // The pane is built and destroyed in this one statement. It has asked by then, and its alert
  // outlives it without an answer.
  actionsPane().reset();  // the tab left while the alert is up
  auto h = actionsPane();
  // The second pane finds the flag still set but must see that a question is already up; the flag
  // alone cannot tell it so.
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_TRUE(ActionsPaneCommands::shared().isResetConfirmationPresented().peek()) << "pending until answered";
  // Cancels the first alert. The pane that asked is gone, yet the answer must still clear the
  // flag, or later presses would change nothing.
  held[0].set(0);
  loop.runUntilIdle();
  EXPECT_FALSE(ActionsPaneCommands::shared().isResetConfirmationPresented().peek());
  ActionsPaneCommands::shared().isResetConfirmationPresented().set(true);
  h->settle();
  EXPECT_EQ(alerts.size(), 2u) << "a later press asks again";
  // Answers the second alert too, so that no question is left pending when the fixture is torn
  // down.
  held[1].set(0);
  loop.runUntilIdle();
}

TEST_F(PaneTitlebarCommandsTest, APendingNewLayoutRequestOpensTheEditorOnceAndAgainOnTheNextPress) {
  ActionsPaneCommands::shared().isNewCustomLayoutRequested().set(true);
  auto h = actionsPane();
  // Unlike a confirmation, which keeps its flag until answered, this request is cleared as soon as
  // the sheet opens. That is why closing the sheet does not open it again, and why the next press
  // is seen as a change.
  EXPECT_FALSE(ActionsPaneCommands::shared().isNewCustomLayoutRequested().peek());
  ASSERT_NE(h->sheet(), nullptr) << "the editor's sheet";
  h->sheet()->dismiss();
  h->settle();
  EXPECT_EQ(h->sheet(), nullptr);
  ActionsPaneCommands::shared().isNewCustomLayoutRequested().set(true);
  h->settle();
  EXPECT_FALSE(ActionsPaneCommands::shared().isNewCustomLayoutRequested().peek());
  EXPECT_NE(h->sheet(), nullptr);
}

TEST_F(PaneTitlebarCommandsTest, TheGridFollowsTheSharedFilterAndItsEmptyStateShowsEverythingAgain) {
  auto h = actionsPane();
  EXPECT_TRUE(h->has("actions.card.layout.place.preset.fill"));
  ActionsPaneCommands::shared().actionFilter().set(ActionFilter::customLayouts());
  h->settle();
  EXPECT_FALSE(h->has("actions.card.layout.place.preset.fill"));
  ASSERT_TRUE(h->has("actions.filter.showAll")) << "no custom layout: the empty state";
  // The button writes to the shared filter, not to a copy held by the pane, so the title bar sees
  // the same value.
  h->click(h->find("actions.filter.showAll"));
  EXPECT_EQ(ActionsPaneCommands::shared().actionFilter().peek(), ActionFilter::allActions());
  EXPECT_TRUE(h->has("actions.card.layout.place.preset.fill"));
}

// The open pane keeps following what it shares and measures: a taller pane grows the empty state as a
// pane opened that tall has it, and a layout saved meanwhile shows as a card in place of the empty state.
TEST_F(PaneTitlebarCommandsTest, AnOpenPaneFollowsItsHeightAndTheLibrary) {
  ActionsPaneCommands::shared().actionFilter().set(ActionFilter::customLayouts());
  auto h = actionsPane();
  ASSERT_TRUE(h->has("actions.filter.showAll"));
  const platform::Rect shorter = h->find("actions.filter.showAll").frame();
  h->setSize(platform::Size{815, 700});
  const platform::Rect taller = h->find("actions.filter.showAll").frame();
  // The pane grows by 124 points, so a button centred in the empty state moves by about 62; a
  // state that kept its old height would not pass the 40.
  EXPECT_GT(taller.midY(), shorter.midY() + 40) << "the empty state fills the grown pane";
  // A second pane on the same store and the same shared filter, opened at the final height, gives
  // the frame that the resized one has to match exactly.
  ui::ViewHarness fresh(loop, ui::View(ShortcutsSettingsView{&store()}), ui::HarnessOptions(platform::Size{815, 700}));
  EXPECT_EQ(taller, fresh.find("actions.filter.showAll").frame());

  LibraryServices::CustomLayoutSave save;
  save.name = "Left Column";
  save.gridRect = GridRect{0, 0, 5, 12};
  const ActionID custom = LibraryServices::saveCustomLayout(save);
  // The loop publishes the saved layout first, and then settle lets the pane draw it; the other
  // way round the pane would settle on the old library.
  loop.runUntilIdle();
  h->settle();
  EXPECT_TRUE(h->has("actions.card." + custom.rawValue()));
  EXPECT_FALSE(h->has("actions.filter.showAll"));
}

TEST(ActionShortcutGridEmptyStateTest, FillsWhatTheFormLeavesAndNeverLessThanNothing) {
  // The height is what remains after the header and a further 24 points, never below zero: 576 −
  // 132 − 24 = 420, while 100 − 132 − 24 = −56 becomes 0.
  const struct {
    double container, header, expected;
  } cases[] = {{576, 132, 420}, {600, 0, 576}, {100, 132, 0}, {0, 0, 0}};
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(ActionShortcutGrid::emptyStateHeight(c.container, c.header), c.expected) << c.container << " " << c.header;
}

TEST_F(PaneTitlebarCommandsTest, CycleCardsAndNewCycleOpenTheCycleEditor) {
  auto h = actionsPane();
  ActionsPaneCommands::shared().actionFilter().set(ActionFilter::group(ActionPresentationGroup::layouts));
  h->settle();
  // Scrolls in steps of 100 until the element lies wholly between 150 and 570, inside the pane's
  // 576 points, so that the click lands on it. An element not found yet is taken to be further
  // down. The 300 steps only bound the loop; when they run out, the element is looked up all the
  // same.
  auto reach = [&](const std::string& id) {
    for (int i = 0; i < 300 && !(h->has(id) && h->find(id).frame().minY() >= 150 && h->find(id).frame().maxY() <= 570); ++i) {
      const bool below = !h->has(id) || h->find(id).frame().minY() > 300;
      h->scroll({400, 400}, 0, below ? -100 : 100);
    }
    return h->find(id);
  };
  const std::string builtin = BuiltinCycle::all().front().actionID().rawValue();
  h->click(reach("actions.card." + builtin));
  ASSERT_TRUE(CycleEditorPresentation::request().peek());
  EXPECT_EQ(CycleEditorPresentation::request().peek()->id.rawValue(), builtin);
  // A built-in cycle opens for viewing only, whereas the new one below opens for editing.
  EXPECT_EQ(CycleEditorPresentation::request().peek()->mode, CycleMembersEditorView::Mode::preview);

  // Clears the first request, so the checks below can only be met by the one New Cycle makes.
  CycleEditorPresentation::dismiss();
  h->click(reach("settings.cycle.new"));
  const auto request = CycleEditorPresentation::request().peek();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->mode, CycleMembersEditorView::Mode::edit);
  // The cycle is already in the library when its editor opens, under the identifier the request
  // carries; `at` throws if it is not.
  EXPECT_EQ(graph->library().snapshotStore().cycles().peek().at(request->id).name, "New Cycle");
}

TEST_F(PaneTitlebarCommandsTest, ThePaletteRestoreAsksFirstAndOnlyRestoreBringsBackTheDefaults) {
  // Taken before anything is changed, as this is the list the restore must bring back, order
  // included.
  const std::vector<ActionID> defaults = palette();
  LibraryServices::updatePaletteActions({ActionID("layout.place.preset.leftHalf"), ActionID("layout.place.preset.fill")});
  loop.runUntilIdle();
  const std::vector<ActionID> mine = palette();
  // Without a real difference here, the final comparison with the defaults would prove nothing.
  ASSERT_NE(mine, defaults);

  PalettePaneCommands::shared().isResetConfirmationPresented().set(true);
  auto h = palettePane();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "Restore default layouts");
  EXPECT_EQ(alerts[0].informativeText,
            "The palette\u2019s layouts and their order are reset to the defaults\nYour custom layouts are not deleted");
  EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"Cancel", "Restore"}));
  EXPECT_EQ(alerts[0].destructiveButton, std::optional<std::size_t>(1));
  EXPECT_FALSE(PalettePaneCommands::shared().isResetConfirmationPresented().peek());
  EXPECT_EQ(palette(), mine) << "Return keeps the palette";

  answer = "Restore";
  PalettePaneCommands::shared().isResetConfirmationPresented().set(true);
  h->settle();
  loop.runUntilIdle();
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(palette(), defaults);
  EXPECT_FALSE(PalettePaneCommands::shared().isResetConfirmationPresented().peek());
  EXPECT_FALSE(LibraryWriteFeedback::shared().message().has_value());
}

TEST_F(PaneTitlebarCommandsTest, ThePositionPopUpsEntriesCarryTheirIdentifiers) {
  auto h = palettePane();
  h->click(h->find("palette.position"));
  ui::MenuPresentation* menu = h->menu();
  ASSERT_NE(menu, nullptr);
  std::vector<std::string> ids;
  // Entries of other kinds are passed over; the comparison below then checks the order of the
  // actions as well as their names.
  for (const auto& item : menu->items)
    if (item.kind == ui::MenuItem::Kind::action) ids.push_back(item.identifier);
  EXPECT_EQ(ids, (std::vector<std::string>{
                     "palette.position.nearCursor", "palette.position.anchor.topLeft", "palette.position.anchor.topCenter",
                     "palette.position.anchor.topRight", "palette.position.anchor.centerLeft", "palette.position.anchor.center",
                     "palette.position.anchor.centerRight", "palette.position.anchor.bottomLeft",
                     "palette.position.anchor.bottomCenter", "palette.position.anchor.bottomRight", "palette.position.set"}));
}

TEST(MenuItemIdentifierTest, AnIdentifierNamesTheOneItemItsViewStandsFor) {
  ui::Binding<bool> off([] { return false; }, [](bool) {});
  const std::vector<ui::View> views{
      ui::Toggle("One", off).accessibilityIdentifier("menu.one"),
      ui::Group({ui::Button("Two", [] {}), ui::Button("Three", [] {})}).accessibilityIdentifier("menu.group"),
      ui::Button("Four", [] {}).disabled(true).accessibilityIdentifier("menu.four"),
  };
  const auto items = ui::menuItems(views);
  // Three views make four items, because the group contributes one for each of its buttons.
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].identifier, "menu.one");
  EXPECT_EQ(items[1].identifier, "") << "a view of several items names none";
  EXPECT_EQ(items[2].identifier, "");
  // The identifier is set outside the disabled modifier, and the item carries both.
  EXPECT_EQ(items[3].identifier, "menu.four");
  EXPECT_FALSE(items[3].enabled);

  // The options are matched to the selection by identity, so the state starts on the first
  // option's value, 0.
  const auto picked = std::make_shared<ui::State<ui::Identity>>(ui::Identity(int64_t{0}));
  const auto pickerItems = ui::menuItems(
      {ui::Picker("", picked->binding(),
                  {ui::PickerOption{ui::Identity(int64_t{0}), "Zero", {}, true, 0, "picker.zero"},
                   ui::PickerOption{ui::Identity(int64_t{1}), "One", {}, true, 0}})});
  ASSERT_EQ(pickerItems.size(), 2u);
  EXPECT_EQ(pickerItems[0].identifier, "picker.zero");
  // An option without an identifier of its own gets an empty one; it takes nothing from its
  // neighbour.
  EXPECT_EQ(pickerItems[1].identifier, "");
}

}  // namespace
}  // namespace quillmere::testing
