// The Workspaces pane's rules: the inline toast of a finished restore by its surface and outcome, the
// card order with the workspace in use first, the window count text, a save without Accessibility, which
// warns and stores nothing, a new empty workspace with the on-screen editor opening or not, and the
// router's notices, each shown once by the pane in its window unless it is meant for a workspace window,
// and the list's scrolling under the pane's title reported to the settings window on every system.
#include "kit/workspaces-ui/WorkspacesSettingsView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "kit/actions/ActionRegistry.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/overlays/RuntimeToastPresenter.h"
#include "kit/workspaces-ui/WorkspaceCardMenuItems.h"
#include "kit/workspaces-ui/WorkspaceListArrangementArea.h"
#include "kit/workspaces-ui/WorkspaceListSection.h"
#include "kit/workspaces-ui/WorkspaceOnScreenEditor.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "kit/ui/SettingsPaneKeys.h"
#include "kit/ui/WideGroupedFormStyle.h"
#include "kit/workspaces-ui/WorkspaceCatalogStore.h"
#include "kit/workspaces/WorkspaceSession.h"
#include "platform/runloop/Observable.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Menu.h"
#include "platform/ui/TextEngine.h"
#include "tests/support/MetricsTableTextEngine.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"
#include "platform/ui/Node.h"
#include "platform/ui/Window.h"
#include "tests/kit/workspaces-ui/WorkspaceSettingsFixture.h"

namespace quillmere::testing {
namespace {

using Kind = InlineToastMessage::Kind;

WorkspaceApplyOutcome outcome(std::int64_t placed, std::int64_t total) {
  WorkspaceApplyOutcome o;
  o.workspaceName = "Desk";
  o.placedCount = placed;
  o.totalCount = total;
  return o;
}

TEST(WorkspacesSettingsViewTest, InlineToastKindsOfRestores) {
  struct Case {
    const char* what;
    WorkspaceApplyOutcome outcome;
    Kind kind;
  };
  auto empty = outcome(0, 0);
  empty.isEmptyWorkspace = true;
  auto cancelled = outcome(2, 2);
  cancelled.wasCancelled = true;
  auto failedSlot = outcome(1, 2);
  WorkspaceApplyOutcome::SlotFailure failure;
  failure.appDisplayName = "Editor";
  failedSlot.failures.push_back(failure);
  auto noneWritten = outcome(2, 2);
  noneWritten.windowWriteResult = WindowWriteResult::failed;
  const Case cases[] = {
      {"empty workspace", empty, Kind::warning},
      {"clean", outcome(2, 2), Kind::info},
      {"nothing placed", outcome(0, 2), Kind::failure},
      {"one of two", failedSlot, Kind::warning},
      {"cancelled", cancelled, Kind::warning},
      {"write failed", noneWritten, Kind::warning},
  };
  for (const auto& c : cases) EXPECT_EQ(inlineToastKind(c.outcome), c.kind) << c.what;
}

TEST(WorkspacesSettingsViewTest, OnlyAnInlineRequestWithSomethingToSayBecomesAToast) {
  EXPECT_FALSE(inlineToastMessage(nullptr));
  auto info = [](std::any surface, std::optional<WorkspaceApplyOutcome> o) {
    platform::Notification::UserInfo userInfo;
    userInfo.emplace("feedbackSurface", std::move(surface));
    if (o) userInfo.emplace("outcome", *o);
    return userInfo;
  };
  const auto partial = outcome(0, 2);
  for (const auto& userInfo : {info(std::string("runtime"), partial), info(std::string("none"), partial), info(7, partial),
                               info(std::string("inline"), std::nullopt)}) {
    EXPECT_FALSE(inlineToastMessage(&userInfo));
  }
  platform::Notification::UserInfo wrongType = info(std::string("inline"), std::nullopt);
  wrongType.emplace("outcome", std::string("partial"));
  EXPECT_FALSE(inlineToastMessage(&wrongType));
  const auto shown = info(std::string("inline"), partial);
  auto message = inlineToastMessage(&shown);
  ASSERT_TRUE(message);
  EXPECT_EQ(message->kind, Kind::failure);
  EXPECT_FALSE(message->title.empty());
}

TEST(WorkspacesSettingsViewTest, TheWorkspaceInUseComesFirst) {
  auto a = [](const char* id) {
    CatalogAction action;
    action.id = ActionID(id);
    return action;
  };
  const std::vector<CatalogAction> list{a("w.1"), a("w.2"), a("w.3")};
  auto ids = [](const std::vector<CatalogAction>& l) {
    std::vector<std::string> out;
    for (const auto& x : l) out.push_back(x.id.rawValue());
    return out;
  };
  EXPECT_EQ(ids(WorkspaceListSection::orderedWorkspaces(list, "w.3")), (std::vector<std::string>{"w.3", "w.1", "w.2"}));
  EXPECT_EQ(ids(WorkspaceListSection::orderedWorkspaces(list, "w.1")), (std::vector<std::string>{"w.1", "w.2", "w.3"}));
  EXPECT_EQ(ids(WorkspaceListSection::orderedWorkspaces(list, std::nullopt)), (std::vector<std::string>{"w.1", "w.2", "w.3"}));
  EXPECT_EQ(ids(WorkspaceListSection::orderedWorkspaces(list, "w.9")), (std::vector<std::string>{"w.1", "w.2", "w.3"}));
  EXPECT_EQ(WorkspaceListSection::windowCountText(1), "1 window");
  EXPECT_EQ(WorkspaceListSection::windowCountText(0), "0 windows");
  EXPECT_EQ(WorkspaceListSection::windowCountText(12), "12 windows");
}

class WorkspacesPaneSaveTest : public WorkspaceSettingsTest {};

TEST_F(WorkspacesPaneSaveTest, SavingWithoutAccessibilityWarnsAndStoresNothing) {
  desktop.setAccessibilityTrusted(false);
  const auto before = catalogue().size();
  platform::spawn(loop, saveCurrentWindowsAsWorkspace(&router));
  loop.runUntilIdle();
  EXPECT_EQ(catalogue().size(), before);
  ASSERT_TRUE(router.pendingNotice());
  EXPECT_EQ(router.pendingNotice()->kind, Kind::warning);
  EXPECT_EQ(router.pendingNotice()->text, "Saving needs Accessibility access to read windows");
  EXPECT_EQ(router.pendingNotice()->host, std::nullopt);
}

// "New Empty Workspace" over the real editor, wired as the composition root wires it: an editor that
// opens keeps the new workspace marked as created empty; one that cannot open (the windows cannot be
// read without Accessibility) ends at once, deleting the workspace without an undo, so that pressing
// again and again leaves nothing behind.
class WorkspacesPaneNewEmptyTest : public WorkspaceSettingsTest {
 protected:
  WorkspacesPaneNewEmptyTest() {
    WorkspaceCommandRunner::resetShared();
    WorkspaceOnScreenEditor::Environment environment;
    environment.router = &router;
    environment.loop = &loop;
    editor = std::make_shared<WorkspaceOnScreenEditor>(environment);
    WorkspaceEditorSeams::open() = [this](ActionID id) { return editor->open(id.rawValue()); };
    WorkspaceEditorSeams::editorDidClose() = [this](const ActionID& id, bool hasWindows) {
      router.onScreenEditorDidClose(id, hasWindows, [](const ActionID& gone) { LibraryServices::deleteAction(gone); });
    };
  }
  ~WorkspacesPaneNewEmptyTest() override {
    editor->close();
    WorkspaceEditorSeams::reset();
    loop.runUntilIdle();
    WorkspaceCommandRunner::resetShared();
  }
  void press() {
    platform::spawn(loop, createEmptyWorkspaceForDrawing(&router));
    loop.advance(platform::seconds(1));
    loop.runUntilIdle();
  }

  std::shared_ptr<WorkspaceOnScreenEditor> editor;
};

TEST_F(WorkspacesPaneNewEmptyTest, AnEditorThatOpensKeepsTheMarkedWorkspaceAndOneThatCannotDeletesIt) {
  desktop.setAccessibilityTrusted(true);
  const auto before = catalogue().size();
  press();
  ASSERT_TRUE(editor->isOpen());
  ASSERT_EQ(catalogue().size(), before + 1);
  const ActionID created = catalogue().back().id;
  EXPECT_EQ(router.createdEmptyWorkspaceID(), std::optional<ActionID>(created));
  EXPECT_EQ(router.selectedWorkspaceID(), std::optional<ActionID>(created));
  EXPECT_TRUE(stored(created.rawValue()).automaticName.value_or(false));
  editor->close();  // nothing drawn: the router deletes it
  loop.runUntilIdle();
  EXPECT_EQ(catalogue().size(), before);

  desktop.setAccessibilityTrusted(false);
  for (int i = 0; i < 3; ++i) {
    press();
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(catalogue().size(), before) << "press " << i + 1 << " left an empty workspace behind";
    EXPECT_FALSE(router.createdEmptyWorkspaceID());
    EXPECT_FALSE(router.pendingNotice()) << "deleted without a word or an undo";
  }
}

// The pane in a window of its own over the shared router: a notice with no host or for the pane shows
// once as an inline toast and leaves the router; one for a workspace window stays pending.
class WorkspacesPaneNoticeTest : public WorkspaceSettingsTest {
 protected:
  WorkspacesPaneNoticeTest() {
    platform::ui::clearAccessibilityAnnouncements();
    RuntimeToastPresenter::shared().dropWindow();
  }
  ~WorkspacesPaneNoticeTest() override {
    pane.reset();
    WorkspaceSettingsRouter::shared().setPendingNotice(std::nullopt);
    loop.runUntilIdle();
    RuntimeToastPresenter::shared().dropWindow();
  }
  void openPane() {
    pane = std::make_unique<platform::ui::Window>(platform::Rect{100, 100, 800, 600}, platform::ui::kTitled);
    pane->setContentRootView(platform::ui::View(WorkspacesSettingsView{}));
    pane->makeKeyAndOrderFront();
    loop.runUntilIdle();
  }
  static long shown(const std::string& text) {
    const auto& said = platform::ui::accessibilityAnnouncements();
    return std::count(said.begin(), said.end(), text);
  }
  void rerender() {
    pane->render(1);
    loop.runUntilIdle();
  }

  ScopedRuntimeSurfaces surfaces{true};
  std::unique_ptr<platform::ui::Window> pane;
};

TEST_F(WorkspacesPaneNoticeTest, EachNoticeForThePaneShowsOnceAndOneForAWindowStaysPending) {
  WorkspaceSettingsRouter& shared = WorkspaceSettingsRouter::shared();
  using Notice = WorkspaceSettingsRouter::Notice;
  // Pending before the pane comes on screen: shown as it appears, and only then.
  shared.post(Notice{Kind::warning, "Waiting notice", std::nullopt});
  openPane();
  EXPECT_EQ(shown("Waiting notice"), 1);
  EXPECT_FALSE(shared.pendingNotice());
  rerender();
  EXPECT_EQ(shown("Waiting notice"), 1);

  struct Case {
    const char* text;
    std::optional<WorkspaceDialogHost> host;
    long times;
  };
  const ActionID workspace("workspace.place.00000000-0000-4000-8000-0000000000B1");
  const std::vector<Case> cases = {
      {"No host notice", std::nullopt, 1},
      {"Pane notice", WorkspaceDialogHost::pane(), 1},
      {"Window notice", WorkspaceDialogHost::window(workspace), 0},
  };
  for (const auto& c : cases) {
    shared.post(Notice{Kind::success, c.text, c.host});
    loop.runUntilIdle();
    rerender();
    EXPECT_EQ(shown(c.text), c.times) << c.text;
    EXPECT_EQ(shared.pendingNotice().has_value(), c.times == 0) << c.text;
  }
  ASSERT_TRUE(RuntimeToastPresenter::shared().window());
  // The window's notice stays for its window, also when the pane comes on screen again.
  pane.reset();
  openPane();
  EXPECT_EQ(shown("Window notice"), 0);
  EXPECT_TRUE(shared.pendingNotice());
  // The same text posted again is a new notice, shown again.
  shared.post(Notice{Kind::success, "No host notice", std::nullopt});
  loop.runUntilIdle();
  EXPECT_EQ(shown("No host notice"), 2);
}

// A card's Restore button and its more menu, clicked as a user would: Restore is enabled for a workspace
// with windows and not for an empty one nor while a restore runs; the menu's Restore Windows follows the
// windows, and Edit on Screen needs the editor's opening.
class WorkspaceCardEnablingTest : public WorkspaceSettingsTest {};

// The list in a form, evaluated as the pane evaluates it: within a body, so that it follows the session.
struct CardListHost {
  WorkspaceListSection list;
  platform::ui::View body(platform::ui::BodyContext&) const {
    return settingsFormStyle(platform::ui::Form({list.section()}), WideGroupedFormMetrics::paneInsets);
  }
};

TEST_F(WorkspaceCardEnablingTest, RestoreAndTheMenuFollowTheWindowsTheRunAndTheEditor) {
  namespace ui = platform::ui;
  const std::string desk = save("Desk", onMainDisplay(false));
  const std::string empty = save("Empty", WorkspaceContent{});
  (void)desk;
  (void)empty;
  WorkspaceSession::resetShared();
  WorkspaceSession& session = WorkspaceSession::shared();
  WorkspaceCatalogStore store(router);
  ui::ViewHarness h(loop, ui::View(CardListHost{WorkspaceListSection{&store, &router, &session}}), ui::HarnessOptions(platform::Size{760, 900}));
  // What assistive technology reads of each card's Restore button.
  const auto restoreEnabled = [&](const std::string& name) {
    const auto tree = h.accessibility();
    const ui::AXElement* button = tree.findByLabel("Restore \u201C" + name + "\u201D");
    EXPECT_TRUE(button) << "no restore button for " << name << "\n" << tree.dump();
    return button && button->enabled;
  };
  EXPECT_TRUE(restoreEnabled("Desk"));
  EXPECT_FALSE(restoreEnabled("Empty")) << "no windows";
  session.setIsApplying(true);
  h.settle();
  EXPECT_FALSE(restoreEnabled("Desk")) << "a restore is running";
  session.setIsApplying(false);
  h.settle();

  struct Case {
    const char* card;
    bool opener, restoreWindows, editOnScreen;
  };
  // Edit on Screen takes an installed opening of the editor; an empty workspace is edited on the screens
  // connected now, where its windows are added.
  for (const Case& c : {Case{"Desk", false, true, false}, Case{"Empty", false, false, false}, Case{"Desk", true, true, true},
                        Case{"Empty", true, false, true}}) {
    SCOPED_TRACE(std::string(c.card) + (c.opener ? " with the editor's opening" : " without the editor's opening"));
    WorkspaceEditorSeams::reset();
    if (c.opener) WorkspaceEditorSeams::open() = [](ActionID) -> platform::Task<bool> { co_return true; };
    // The cards read the seams as they are built.
    ui::ViewHarness cards(loop, ui::View(CardListHost{WorkspaceListSection{&store, &router, &session}}), ui::HarnessOptions(platform::Size{760, 900}));
    cards.click(cards.find(std::string("More, ") + c.card));
    ui::MenuPresentation* menu = cards.menu();
    ASSERT_NE(menu, nullptr);
    const auto itemNamed = [&](const std::string& title) -> const ui::MenuItem* {
      for (const auto& item : menu->items)
        if (item.title == title) return &item;
      ADD_FAILURE() << "no item " << title;
      return nullptr;
    };
    const ui::MenuItem* restoreWindows = itemNamed("Restore Windows");
    const ui::MenuItem* editOnScreen = itemNamed("Edit on Screen");
    const ui::MenuItem* edit = itemNamed("Edit");
    ASSERT_TRUE(restoreWindows && editOnScreen && edit);
    EXPECT_EQ(restoreWindows->enabled, c.restoreWindows);
    EXPECT_EQ(editOnScreen->enabled, c.editOnScreen);
    EXPECT_TRUE(edit->enabled);
    cards.key("escape");
    cards.settle();
  }
  WorkspaceEditorSeams::reset();
  WorkspaceSession::resetShared();
}

// A card's title column, beside buttons of a fixed size, is laid out at the width they leave: no text of
// it is asked its size at no width, where it would break after every character (a costly layout each).
class WorkspaceCardTitleTest : public WorkspaceSettingsTest {};

// The table's metrics, noting each width a text is asked its size at.
class ProposalsNotingTextEngine final : public platform::ui::TextEngine {
 public:
  std::vector<std::pair<std::string, std::optional<double>>> asked;
  platform::ui::TextEngine& table = platform::ui::metricsTableTextEngine();
  platform::ui::TextLayout layout(const std::string& text, const platform::ui::TextAttributes& a, std::optional<double> width,
                                  std::optional<double> height) override {
    asked.emplace_back(text, width);
    return table.layout(text, a, width, height);
  }
  platform::Size size(const std::string& text, const platform::ui::TextAttributes& a, std::optional<double> width,
                      std::optional<double> height) override {
    asked.emplace_back(text, width);
    return table.size(text, a, width, height);
  }
  void draw(platform::ui::GraphicsContext& ctx, const platform::ui::TextLayout& l, const std::string& text,
            const platform::ui::TextAttributes& a, platform::Point origin, const platform::ui::RGBA& color) override {
    table.draw(ctx, l, text, a, origin, color);
  }
  platform::ui::FontMetrics metrics(const platform::ui::Font& font) override { return table.metrics(font); }
  double width(const std::string& text, const platform::ui::Font& font) override { return table.width(text, font); }
  const char* name() const override { return "noting"; }
};

TEST_F(WorkspaceCardTitleTest, NoTextOfATitleColumnIsMeasuredAtNoWidth) {
  namespace ui = platform::ui;
  const std::string desk = save("Desk", onMainDisplay(false));
  save("Studio", onMainDisplay(false));
  WorkspaceSession::resetShared();
  WorkspaceSession& session = WorkspaceSession::shared();
  // The card in use shows the mark beside its window count.
  session.setCurrentWorkspaceID(desk);
  WorkspaceCatalogStore store(router);
  ProposalsNotingTextEngine engine;
  ui::HarnessOptions options(platform::Size{760, 900});
  options.environment = options.environment.setting(ui::env::textEngine, static_cast<ui::TextEngine*>(&engine));
  ui::ViewHarness h(loop, ui::View(CardListHost{WorkspaceListSection{&store, &router, &session}}), options);
  h.settle();
  for (const char* text : {"Desk", "Studio", "1 window", "In Use"}) {
    SCOPED_TRACE(text);
    const auto of = [&](const auto& a) { return a.first == text; };
    EXPECT_TRUE(std::any_of(engine.asked.begin(), engine.asked.end(), of)) << "not laid out";
    EXPECT_FALSE(std::any_of(engine.asked.begin(), engine.asked.end(), [&](const auto& a) { return of(a) && a.second == 0.0; }));
  }
  WorkspaceSession::resetShared();
}

// A card's miniature looks up only the placement layouts its slots refer to: those alone, found in the
// registry (none that it lacks), which give its displays the blocks every layout gives them.
class WorkspaceCardLayoutsTest : public WorkspaceSettingsTest {};

TEST_F(WorkspaceCardLayoutsTest, OnlyTheLayoutsTheSlotsReferToAreLookedUp) {
  const ActionRegistry* registry = ActionRegistry::current();
  ASSERT_NE(registry, nullptr);
  const auto every = ActionRegistry::unitRectsByActionID(*registry);
  ASSERT_GE(every.size(), 2u);
  // A layout of part of the display, which places its block apart from the slot's own whole frame.
  const auto part = std::find_if(every.begin(), every.end(), [](const auto& e) { return e.second.second.width < 1; });
  ASSERT_NE(part, every.end());
  const ActionID referred = part->first;
  WorkspaceContent content = onMainDisplay(false);
  WorkspaceSlot halved = content.slots[0];
  halved.id = UUID::random();
  halved.placementLayoutID = referred;
  WorkspaceSlot unknown = content.slots[0];
  unknown.id = UUID::random();
  unknown.placementLayoutID = ActionID("no.such.layout");
  content.slots.push_back(halved);
  content.slots.push_back(unknown);
  const auto looked = WorkspaceListArrangementArea::placementLayoutsOf(content, registry);
  ASSERT_EQ(looked.size(), 1u);
  EXPECT_EQ(looked.begin()->first, referred);
  EXPECT_EQ(looked.begin()->second, every.at(referred));
  EXPECT_EQ(WorkspaceListArrangementArea::displays(content, looked, std::nullopt), WorkspaceListArrangementArea::displays(content, every, std::nullopt));
  // The layout moves the block it places: the displays read it.
  EXPECT_NE(WorkspaceListArrangementArea::displays(content, looked, std::nullopt), WorkspaceListArrangementArea::displays(content, {}, std::nullopt));
  EXPECT_TRUE(WorkspaceListArrangementArea::placementLayoutsOf(onMainDisplay(false), registry).empty());
  EXPECT_TRUE(WorkspaceListArrangementArea::placementLayoutsOf(content, nullptr).empty());
}

// The list scrolled by the wheel tells the settings window that it lies under the pane's title: on macOS
// 14 the form scrolls itself and the list reports, on later systems the pane's scroll view does.
class WorkspacesPaneScrollTest : public WorkspaceSettingsTest {};

TEST_F(WorkspacesPaneScrollTest, TheListScrolledUnderTheTitleAsksForTheHeaderBackdrop) {
  for (int i = 0; i < 8; ++i) save("W" + std::to_string(i), onMainDisplay(false));
  WorkspaceCatalogStore::shared().reloadWorkspaces();
  loop.runUntilIdle();
  for (int major : {14, 15, 26}) {
    SCOPED_TRACE("macOS " + std::to_string(major));
    std::optional<bool> reported;
    platform::ui::HarnessOptions options(platform::Size{800, 500});
    options.environment = options.environment.setting(platform::ui::env::systemVersion, platform::ui::OperatingSystemVersion{major, 0, 0});
    platform::ui::ViewHarness h(loop,
                                platform::ui::View(WorkspacesSettingsView{}).onPreferenceChange<std::optional<bool>>(
                                    SettingsHeaderBackdropKey, [&](const std::optional<bool>& v) { reported = v; }),
                                options);
    h.settle();
    EXPECT_EQ(reported, false) << "at rest nothing lies under the title";
    h.scroll({400, 300}, 0, -40);
    h.settle();
    EXPECT_EQ(reported, true) << "scrolled 40 points, the list lies under the title";
    h.scroll({400, 300}, 0, 40);
    h.settle();
    EXPECT_EQ(reported, false) << "scrolled back";
  }
}

// The settings window's detail column builds its pane anew whenever something it reads changes (the
// height it measures, the header's backdrop, the stored selection): the pane and its cards, which read
// none of that, are not built again for it.
class WorkspacesPaneRebuildTest : public WorkspaceSettingsTest {};

struct RebuildingColumn {
  std::shared_ptr<platform::Observable<int>> turn;
  platform::ui::View body(platform::ui::BodyContext&) const {
    const int t = turn->get();
    return platform::ui::VStack({platform::ui::Text("Turn " + std::to_string(t)), platform::ui::View(WorkspacesSettingsView{})});
  }
};

TEST_F(WorkspacesPaneRebuildTest, AColumnBuiltAgainLeavesThePaneAndItsCardsAsTheyAre) {
  for (int i = 0; i < 3; ++i) save("W" + std::to_string(i), onMainDisplay(false));
  WorkspaceCatalogStore::shared().reloadWorkspaces();
  loop.runUntilIdle();
  auto turn = std::make_shared<platform::Observable<int>>(0);
  platform::ui::ViewHarness h(loop, platform::ui::View(RebuildingColumn{turn}), platform::ui::HarnessOptions(platform::Size{800, 600}));
  h.settle();
  const auto before = h.host().bodyEvaluations();
  turn->set(1);
  h.settle();
  EXPECT_EQ(h.host().bodyEvaluations() - before, 1u) << "the column alone is built again";
}

}  // namespace
}  // namespace quillmere::testing
