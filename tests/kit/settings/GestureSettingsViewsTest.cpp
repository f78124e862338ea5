// The Gestures pane and the cycle editor sheet drawn and pressed as a user would, through the view layer:
// the level buttons and tabs, the grid's slide between levels, a card's press opening the action selector
// over the settings window and the choice written, the gesture key pop-up dimming the mouse group, and
// the sheet's modes, step controls, footer and the dropped row's settling.
#include <gtest/gtest.h>

#include <cairo.h>

#include <functional>

#include "GestureSettingsFixture.h"
#include "core/services/AppPreferences.h"
#include "kit/actions/ActionSelectorSheet.h"
#include "kit/settings/CycleMembersEditorView.h"
#include "kit/settings/GesturesSettingsView.h"
#include "kit/ui/GestureCard.h"
#include "platform/ui/Environment.h"
#include "platform/ui/KeptLayerCache.h"
#include "platform/ui/Node.h"
#include "platform/ui/PlatformView.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Window.h"
#include "platform/sim/SimWindowBridge.h"
#include "tests/support/BitmapBytes.h"

namespace quillmere::testing {
namespace {

using namespace platform::ui;

// Drives the gestures pane and the cycle editor through hosted views, then compares the library's
// published state with what is drawn. Actions travel from a view or its model into the library and
// come back through the store, so the tests drain the loop and settle the harness before they read
// a result. The helpers take a new accessibility tree on each call, because a tree describes a
// single moment. The motion tests stop partway through an animation to see its direction, then run
// it out to check where things rest.
class GestureViewsTest : public GestureSettingsTest {
 protected:
  // The result points into the given tree, so callers keep that tree in a local for as long as
  // they use the element.
  static const platform::ui::AXElement* element(const platform::ui::AXElement& tree, const std::string& label) { return tree.findByLabel(label); }
  static bool enabled(ViewHarness& h, const std::string& label) {
    const platform::ui::AXElement tree = h.accessibility();
    const platform::ui::AXElement* e = element(tree, label);
    // GoogleTest's fatal assertions need a void function, so a missing element is recorded here
    // and the return below guards the null. A test expecting "disabled" therefore still fails when
    // the label is absent.
    EXPECT_NE(e, nullptr) << label << "\n" << tree.dump();
    return e && e->enabled;
  }
  // Gives the value of the first radio group, or "none", which matches no level's title.
  static std::string selectedTab(ViewHarness& h) {
    const platform::ui::AXElement tree = h.accessibility();
    for (const auto* e : tree.all())
      if (e->role == "AXRadioGroup") return e->value;
    return "none";
  }
  // The fatal check leaves only this helper when the label is missing; the calling test carries on
  // with its next line.
  void press(ViewHarness& h, const std::string& label) {
    const platform::ui::AXElement tree = h.accessibility();
    const platform::ui::AXElement* e = element(tree, label);
    ASSERT_NE(e, nullptr) << label << "\n" << tree.dump();
    e->perform();
    // The first settle applies the press to the view, the loop runs the work it queued, and the
    // second settle draws what that work changed.
    h.settle();
    loop.runUntilIdle();
    h.settle();
  }
};

TEST_F(GestureViewsTest, TheLevelButtonsAddAndRemoveTheHighestLevel) {
  ViewHarness h(loop, View(GesturesSettingsView{&store()}), HarnessOptions(Size{815, 900}));
  EXPECT_TRUE(enabled(h, "Add Level"));
  // The library starts with two levels, and at two the highest can't be removed.
  EXPECT_FALSE(enabled(h, "Remove Level"));
  press(h, "Add Level");
  EXPECT_EQ(store().gestureLevels().peek().levels.size(), 3u);
  EXPECT_EQ(selectedTab(h), "Level 3");
  EXPECT_TRUE(h.has("Additional Key")) << "the new level is selected and shows its key";
  EXPECT_TRUE(enabled(h, "Remove Level"));
  // The level removed is the selected one, so the selection has to move as well.
  press(h, "Remove Level");
  EXPECT_EQ(store().gestureLevels().peek().levels.size(), 2u);
  EXPECT_EQ(selectedTab(h), "Level 2") << "the selection follows the shorter list";
}

TEST_F(GestureViewsTest, ChoosingNoGestureKeyDimsTheMouseGroup) {
  ViewHarness h(loop, View(GesturesSettingsView{&store()}), HarnessOptions(Size{815, 900}));
  EXPECT_FALSE(h.has("Set a gesture key first"));
  auto model = GesturesSettingsView::shownModel();
  ASSERT_TRUE(model);
  // The choice is made on the model of the pane on show, with no value standing for no key; the
  // view has to follow from the stored setting.
  model->chooseGestureKey(std::nullopt);
  loop.runUntilIdle();
  h.settle();
  EXPECT_FALSE(store().triggerSettings().peek().triggerHotkeyEnabled);
  EXPECT_TRUE(h.has("Set a gesture key first"));
  EXPECT_FALSE(enabled(h, "Mouse Gestures"));
}

TEST_F(GestureViewsTest, ABuiltInCycleOpensInPreviewWithoutEditing) {
  ViewHarness h(loop, View(CycleMembersEditorView{ActionID("layout.cycle.left"), CycleMembersEditorView::Mode::preview, {}}),
                HarnessOptions(Size{720, 480}));
  EXPECT_TRUE(h.has("Cycle Left"));
  for (const char* absent : {"Delete Cycle", "Add step", "Replace", "Cycle name"}) EXPECT_FALSE(h.has(absent)) << absent;
  // The counter reads position and number of steps, so this cycle has four and one press leads to
  // "2/4".
  EXPECT_TRUE(h.has("1/4"));
  press(h, "Next step");
  EXPECT_TRUE(h.has("2/4"));
}

TEST_F(GestureViewsTest, ACustomCycleEditsStepsAndDoneCloses) {
  const ActionID cycle = LibraryServices::createCycle(
      "Pair", {ActionID("layout.place.preset.leftHalf"), ActionID("layout.place.preset.rightHalf")});
  // The new cycle has to be in the published state before an editor is opened on its identifier.
  loop.runUntilIdle();
  bool closed = false;
  ViewHarness h(loop, View(CycleMembersEditorView{cycle, CycleMembersEditorView::Mode::edit, [&] { closed = true; }}),
                HarnessOptions(Size{720, 480}));
  EXPECT_TRUE(h.has("Cycle name"));
  EXPECT_TRUE(h.has("Add step"));
  EXPECT_TRUE(h.has("1/2"));
  // Removing one of two steps would leave one, so the press raises an alert and the stored cycle
  // keeps both members.
  press(h, "Remove \u201CLeft Half\u201D");
  EXPECT_TRUE(h.alert() != nullptr) << "a cycle keeps two steps";
  EXPECT_TRUE(h.choose("OK"));
  h.settle();
  EXPECT_EQ(store().cycles().peek().at(cycle).memberIDs.size(), 2u);
  press(h, "Done");
  EXPECT_TRUE(closed);
}

// Where a card is drawn across: the slide of the transitions it is inside, and whether it is the leaving grid's.
struct Drawn {
  double slide{0};
  double opacity{1};
  bool leaving{false};
};
// A transition can sit on any ancestor, so the walk goes up to the root, adding offsets and
// multiplying opacities. A still card inside a container shifted by 40 at half opacity gives a
// slide of 40 and an opacity of 0.5.
Drawn drawn(Node* node) {
  Drawn d;
  for (Node* n = node; n; n = n->parent()) {
    const auto fx = n->transitionEffects();
    d.slide += fx.offset.width;
    d.opacity *= fx.opacity;
    d.leaving = d.leaving || n->isRemoving();
  }
  return d;
}

TEST_F(GestureViewsTest, ALevelChangeSlidesTheGridFromTheSideOfTheNewLevelOrFadesWithReduceMotion) {
  for (const bool reduceMotion : {false, true}) {
    SCOPED_TRACE(reduceMotion ? "reduce motion" : "motion");
    HarnessOptions options(Size{815, 1600});
    options.environment = options.environment.setting(env::reduceMotion, reduceMotion);
    ViewHarness h(loop, View(GesturesSettingsView{&store()}), options);
    const std::string card = GestureCard::identifier(GestureType::swipeLeft);
    // The layout origin of the first card at rest is the key by which the same card is found in
    // each grid.
    const platform::Point rest = h.find(card).frame().origin;
    // The first card of every grid on show, the leaving one included (a layout frame ignores the slide).
    const auto firstCards = [&] {
      // These pointers belong to the live node tree, so the list is gathered again after the
      // animations end and the leaving grid is gone.
      std::vector<Node*> found;
      // A std::function lets the lambda call itself by name.
      std::function<void(Node*)> walk = [&](Node* n) {
        if (n->debugName().find("GestureCard") != std::string::npos && n->frameInHost().origin == rest) found.push_back(n);
        for (const auto& c : n->children()) walk(c.get());
      };
      walk(h.host().root());
      return found;
    };
    // Each step: the tab to click, then whether the new grid comes in from the trailing side.
    for (const auto& [tab, forward] : std::vector<std::pair<std::string, bool>>{{"Level 2", true}, {"Level 1", false}}) {
      SCOPED_TRACE(tab);
      auto model = GesturesSettingsView::shownModel();
      // Levels are counted from zero, so "Level 2" is index 1.
      model->selectLevel(tab == "Level 2" ? 1 : 0);
      h.settle();
      // Long enough for the transition to have begun and short enough that both grids are still in
      // the tree.
      h.advance(0.05);
      const auto cards = firstCards();
      ASSERT_EQ(cards.size(), 2u) << "the old grid leaves while the new one arrives";
      const Drawn a = drawn(cards[0]), b = drawn(cards[1]);
      // Exactly one of the two must be leaving. The roles below come from that flag, so the order
      // of the grids in the tree doesn't matter.
      ASSERT_NE(a.leaving, b.leaving);
      const Drawn& arriving = a.leaving ? b : a;
      const Drawn& leaving = a.leaving ? a : b;
      // An opacity strictly between 0 and 1 shows the transition is under way. This holds in both
      // rounds, since reduced motion keeps the fade and drops only the slide.
      EXPECT_GT(arriving.opacity, 0);
      EXPECT_LT(arriving.opacity, 1);
      EXPECT_LT(leaving.opacity, 1);
      if (reduceMotion) {
        EXPECT_EQ(arriving.slide, 0);
        EXPECT_EQ(leaving.slide, 0);
      } else if (forward) {
        // Positive offsets point to the trailing side. Going forward, the new grid starts there
        // and moves in while the old one goes negative; going back, both signs turn round.
        EXPECT_GT(arriving.slide, 1) << "in from the trailing edge";
        EXPECT_LT(leaving.slide, -1) << "out to the leading edge";
      } else {
        EXPECT_LT(arriving.slide, -1) << "back in from the leading edge";
        EXPECT_GT(leaving.slide, 1) << "out to the trailing edge";
      }
      h.finishAnimations();
      // The old grid must be out of the tree by now, and the remaining card must carry no leftover
      // offset or fade.
      ASSERT_EQ(firstCards().size(), 1u);
      EXPECT_EQ(drawn(firstCards().front()).slide, 0);
      EXPECT_EQ(drawn(firstCards().front()).opacity, 1);
    }
  }
}

TEST_F(GestureViewsTest, TheLevelTabsFillTheirFrame) {
  ViewHarness h(loop, View(GesturesSettingsView{&store()}), HarnessOptions(Size{815, 900}));
  const platform::ui::AXElement tree = h.accessibility();
  const platform::ui::AXElement* tabs = nullptr;
  for (const auto* e : tree.all())
    if (e->role == "AXRadioGroup") tabs = e;
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->frame.width(), 280);
  EXPECT_LE(tabs->frame.height(), 24);
}

// A card's press opens the selector as a sheet over the settings window, asking for the card's gesture at
// the selected level; a click on an entry there writes the gesture's level map and closes the sheet.
TEST_F(GestureViewsTest, PressingACardOpensItsSelectorAndTheEntryClickedThereIsStored) {
  // The steps compare the whole recent list, so it has to start empty.
  AppPreferences::setRecentGestureActionIDs({});
  sim::SimWindowBridge bridge(desktop, &sim.notifications());
  platform::ui::Window::setDefaultBridge(&bridge);
  // Locals are destroyed in reverse order: the window goes first, then this guard resets the
  // presenter and clears the default bridge, and only then does the bridge itself go.
  struct Reset {
    ~Reset() {
      ActionSelectorPresenter::shared().reset();
      platform::ui::Window::setDefaultBridge(nullptr);
    }
  } reset;
  auto window = std::make_unique<platform::ui::Window>(platform::Rect{0, 0, 815, 860}, kTitled | kClosable);
  window->setContentRootView(View(GesturesSettingsView{&store()}).frame(815, 1600));
  window->makeKeyAndOrderFront();
  loop.runUntilIdle();
  auto* hosting = dynamic_cast<HostingView*>(window->contentView());
  ASSERT_TRUE(hosting);
  // This harness drives the host the window already has, so a click takes the path of the real
  // settings window.
  ViewHarness pane(hosting->host(), &loop);
  auto& presenter = ActionSelectorPresenter::shared();
  const std::string card = GestureCard::identifier(GestureType::swipeLeft);

  struct Step {
    int level;
    const char* entry;
    const char* shownFirst;  // the selection the sheet opens with
    // The whole level map of the gesture after the step, earlier steps included.
    std::map<std::int64_t, std::string> stored;
    std::vector<std::string> recent;
  };
  // The steps build on each other. Fill is stored at level 0, then level 1 gets its own entry for
  // the disabled option, then choosing the default at level 0 erases that entry and leaves only
  // level 1. The recent list stays at fill, because neither the disabled nor the default option is
  // recorded there.
  const std::vector<Step> steps{
      {0, "layout.place.preset.fill", gestureDefaultOptionID, {{0, "layout.place.preset.fill"}}, {"layout.place.preset.fill"}},
      {1, gestureDisabledOptionID, gestureDefaultOptionID,
       {{0, "layout.place.preset.fill"}, {1, gestureDisabledOptionID}}, {"layout.place.preset.fill"}},
      {0, gestureDefaultOptionID, "layout.place.preset.fill", {{1, gestureDisabledOptionID}}, {"layout.place.preset.fill"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.entry);
    GesturesSettingsView::shownModel()->selectLevel(step.level);
    pane.settle();
    pane.finishAnimations();
    ASSERT_TRUE(pane.has(card));
    pane.click(pane.find(card));
    loop.runUntilIdle();
    ASSERT_TRUE(presenter.isPresented()) << "the card opened no selector";
    ASSERT_TRUE(GesturesSettingsView::shownModel()->selectorRequest());
    // The sheet opens on what is stored for the selected level. Level 1 has no entry in the second
    // step and shows the default, while the third step finds the fill stored by the first.
    EXPECT_EQ(presenter.request()->configuration.selectedOptionID, step.shownFirst);
    ASSERT_TRUE(presenter.model());
    const auto& sections = presenter.model()->currentSections.peek();
    ASSERT_FALSE(sections.empty());
    EXPECT_EQ(sections.front().id, "gesture-binding");

    auto* sheetHosting = dynamic_cast<HostingView*>(presenter.window()->contentView());
    ASSERT_TRUE(sheetHosting);
    // The sheet is a window with its own host and needs its own harness. The click closes it, so
    // the settling afterwards goes through the pane.
    ViewHarness sheet(sheetHosting->host(), &loop);
    const std::string entry = std::string("selector.option.") + step.entry;
    ASSERT_TRUE(sheet.has(entry)) << sheet.accessibility().dump();
    sheet.click(sheet.find(entry));
    loop.runUntilIdle();
    pane.settle();
    EXPECT_FALSE(presenter.isPresented());
    EXPECT_FALSE(GesturesSettingsView::shownModel()->selectorRequest());

    std::map<std::int64_t, std::string> stored;
    const auto& mappings = store().gestureMappings().peek();
    // A gesture with no mapping at all leaves the map empty instead of failing the lookup.
    if (auto found = mappings.find("swipeLeft"); found != mappings.end())
      for (const auto& [level, id] : found->second) stored[level] = id.rawValue();
    EXPECT_EQ(stored, step.stored);
    EXPECT_EQ(AppPreferences::recentGestureActionIDs(), step.recent);
  }
}

// A dropped row stays under the pointer in its new slot, then springs into place; with reduce motion it
// lands at once and is not enlarged while lifted.
TEST_F(GestureViewsTest, ADroppedRowSettlesIntoItsSlotWithTheReorderSpring) {
  const ActionID cycle = LibraryServices::createCycle(
      "Three", {ActionID("layout.place.preset.leftHalf"), ActionID("layout.place.preset.rightHalf"),
                ActionID("layout.place.preset.fill")});
  loop.runUntilIdle();
  // Both rounds edit the same stored cycle, which is why each ends by dragging the row back.
  for (const bool reduceMotion : {false, true}) {
    SCOPED_TRACE(reduceMotion ? "reduce motion" : "motion");
    HarnessOptions options(Size{720, 480});
    options.environment = options.environment.setting(env::reduceMotion, reduceMotion);
    ViewHarness h(loop, View(CycleMembersEditorView{cycle, CycleMembersEditorView::Mode::edit, {}}), options);
    // The step's row, not the stage, which reads as the selected step too.
    const auto row = [&h](const std::string& title) {
      // A row lies to the right of the canvas, so its left edge tells it from a stage element with
      // the same title.
      for (const NodeRef& r : h.findAll(title))
        if (r.frame().minX() > CycleMembersEditorView::canvasWidth(CycleMembersEditorView::Mode::edit)) return r;
      return NodeRef();
    };
    const Rect first = row("Left Half").presentedFrame();
    const Rect second = row("Right Half").presentedFrame();
    // The drag distances below count on this pitch: 60 points must pass one slot and not reach a
    // second.
    ASSERT_NEAR(second.minY() - first.minY(), CycleMembersEditorView::rowPitch, 0.5);
    // 60 points down: one place (52), 8 left over.
    const platform::Point from{first.midX(), first.midY()};
    h.drag(from, {from.x, from.y + 60}, 6);
    h.settle();
    EXPECT_EQ(store().cycles().peek().at(cycle).memberIDs.front().rawValue(), "layout.place.preset.rightHalf");
    // The layout frame takes the new slot at once, while the presented frame includes the spring.
    // The slot can therefore be read before the row has come to rest.
    const double slot = row("Left Half").frame().minY();
    EXPECT_NEAR(slot, second.minY(), 0.5) << "the dropped row holds the second slot";
    // The hover's fade is over by now; what still runs is the row's spring.
    h.advance(0.2);
    if (reduceMotion)
      EXPECT_LE(h.host().remainingAnimationTime().count(), 0) << "no spring with reduce motion";
    else
      EXPECT_GT(h.host().remainingAnimationTime().count(), 0) << "the row is still settling";
    h.finishAnimations();
    // With the animations over, the drawn position must meet the layout position.
    EXPECT_NEAR(row("Left Half").presentedFrame().minY(), slot, 0.01);
    // Back to the first order for the next round.
    h.drag({from.x, second.midY()}, {from.x, second.midY() - 52}, 6);
    h.settle();
    h.finishAnimations();
    EXPECT_EQ(store().cycles().peek().at(cycle).memberIDs.front().rawValue(), "layout.place.preset.leftHalf");
  }
}

// The step thumbnails and the stage's desktop and screen compose their kept drawings again: after each
// change the sheet reads as a host with nothing kept draws it, and the change shows.
TEST_F(GestureViewsTest, TheEditorsKeptDrawingsFollowEachChange) {
  const ActionID leftHalf("layout.place.preset.leftHalf"), rightHalf("layout.place.preset.rightHalf");
  const ActionID fill("layout.place.preset.fill"), center("layout.place.preset.center");
  const ActionID cycle = LibraryServices::createCycle("Kept", {leftHalf, rightHalf, fill});
  loop.runUntilIdle();
  ViewHarness h(loop, View(CycleMembersEditorView{cycle, CycleMembersEditorView::Mode::edit, {}}), HarnessOptions(Size{720, 480}));
  auto pixels = [&h] {
    return quillmere::testing::bitmapBytes(h.render());
  };
  struct Case {
    const char* name;
    // The changes are applied in turn to one open editor, each on top of the last. The steps go
    // from left, right, fill to center, right, fill, and the reordering then gives fill, center,
    // right.
    std::function<void()> change;
  } cases[] = {
      {"a step replaced", [&] { LibraryServices::setCycleMembers(cycle, {center, rightHalf, fill}); }},
      {"the next step", [&] { press(h, "Next step"); }},
      {"the steps reordered", [&] { LibraryServices::setCycleMembers(cycle, {fill, center, rightHalf}); }},
      {"the dark appearance", [&] { h.setEnvironment(env::colorScheme, ColorScheme::dark); }},
      {"a narrower window", [&] { LibraryServices::setCycleMembers(cycle, {fill, leftHalf, rightHalf}); }},
  };
  std::vector<unsigned char> before = pixels();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    loop.runUntilIdle();
    // The two renders below are compared byte for byte, so nothing may still be moving between
    // them.
    loop.advance(platform::seconds(1));  // the stage's glide runs out
    h.settle();
    // This render has to come before the cache is emptied, since it is the one that may reuse kept
    // layers. The second render then has to draw everything anew.
    const std::vector<unsigned char> kept = pixels();
    // Without this check, a change that altered nothing on screen would pass the comparison below
    // without testing anything.
    EXPECT_NE(kept, before) << "the change shows";
    KeptLayerCache::current().removeAll();
    EXPECT_EQ(kept, pixels()) << "drawn as with nothing kept";
    // The next change is measured against this picture, not against the first one.
    before = kept;
  }
}

}  // namespace
}  // namespace quillmere::testing
