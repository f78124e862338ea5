// The mouse gestures group (its rows, dimming and key caps, and the mouse tooltips), the gesture mapping
// options over the real registry, and the Actions and Palette panes' title-bar commands and their shared
// command objects.
#include <gtest/gtest.h>

#include "GestureSettingsFixture.h"
#include "core/services/FeatureGate.h"
#include "kit/settings/ActionsTitlebarCommands.h"
#include "kit/settings/GestureMappingOption.h"
#include "kit/settings/MouseGesturesGroup.h"
#include "kit/vocabulary/DefaultPaletteActions.h"
#include "platform/ui/Node.h"
#include "tests/support/ViewHarness.h"

namespace quillmere::testing {
namespace {

using namespace platform::ui;
using Row = MouseGestureSection::Row;

// A gesture has a tooltip exactly when it is in mouseGestures(). The table checks both sides per
// gesture, so one added to the set without a text, or the reverse, fails here.
TEST(MouseGestureSection, TooltipsAndRows) {
  struct Case {
    GestureType gesture;
    // Empty means the gesture gets no tooltip at all, as for the two rotations.
    std::optional<std::string> tooltip;
  } cases[] = {
      {GestureType::swipeUp, "\u2325 + move mouse up"},
      {GestureType::swipeBottomLeft, "\u2325 + move mouse down and left"},
      {GestureType::magnifyIn, "\u2325 + scroll"},
      {GestureType::magnifyOutSecondStage, "\u2325 + scroll"},
      {GestureType::forceClick, "\u2325 + middle-click"},
      {GestureType::rotateClockwise, std::nullopt},
      {GestureType::rotateCounterClockwise, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MouseGestureSection::tooltip(c.gesture, GestureTriggerModifier::option), c.tooltip) << c.gesture.rawValue();
    EXPECT_EQ(MouseGestureSection::mouseGestures().count(c.gesture) > 0, c.tooltip.has_value()) << c.gesture.rawValue();
  }
  // With no modifier given, the "%@" placeholder stays in the text where the cases above show the
  // key's glyph.
  EXPECT_EQ(MouseGestureSection::tooltip(GestureType::swipeUp), "%@ + move mouse up");
  // The table samples five members of the set; the total catches a gesture gained or lost outside
  // it.
  EXPECT_EQ(MouseGestureSection::mouseGestures().size(), 13u);
  EXPECT_EQ(MouseGestureSection::rows(false), std::vector<Row>{Row::toggle});
  // Vectors compare in order, so this fixes the order of the rows as well as which rows exist.
  EXPECT_EQ(MouseGestureSection::rows(true), (std::vector<Row>{Row::toggle, Row::swipe, Row::pinch, Row::forceClick}));
}

class MouseGroupTest : public GestureSettingsTest {
 protected:
  // The switch is bound to a constant, so a test that needs both states builds one harness for
  // each.
  View group(bool on, GestureTriggerModifier key, bool keyEnabled) {
    return View(MouseGesturesGroup{Binding<bool>::constant(on), key, keyEnabled});
  }
  // Unlabelled groups are skipped, so the tests can compare the whole list exactly without naming
  // plain containers.
  static std::vector<std::string> groups(const platform::ui::AXElement& tree) {
    std::vector<std::string> out;
    for (const auto* e : tree.all())
      if (e->role == "AXGroup" && !e->label.empty()) out.push_back(e->label);
    return out;
  }
};

TEST_F(MouseGroupTest, OffShowsTheSwitchAloneAndOnTheThreeRowsWithTheKeysCap) {
  // The key is enabled here, so the missing rows can only come from the switch being off.
  ViewHarness off(loop, group(false, GestureTriggerModifier::option, true), HarnessOptions(Size{700, 400}));
  EXPECT_TRUE(groups(off.accessibility()).empty());
  ViewHarness on(loop, group(true, GestureTriggerModifier::command, true), HarnessOptions(Size{700, 400}));
  EXPECT_EQ(groups(on.accessibility()),
            (std::vector<std::string>{"\u2318, Swipe \u00B7 8 directions", "\u2318, Pinch Open / Closed", "\u2318, Force Click"}));
  EXPECT_FALSE(on.has("Set a gesture key first"));
}

TEST_F(MouseGroupTest, WithoutAGestureKeyTheGroupIsInertDimmedAndSaysWhy) {
  // The two harnesses differ only in keyEnabled, so any difference in text or ink comes from that
  // flag.
  ViewHarness keyed(loop, group(true, GestureTriggerModifier::option, true), HarnessOptions(Size{700, 400}));
  ViewHarness keyless(loop, group(true, GestureTriggerModifier::option, false), HarnessOptions(Size{700, 400}));
  EXPECT_TRUE(keyless.has("Set a gesture key first"));
  // The tree is held in a local because the pointer found in it is read further down; a temporary
  // tree would be gone by then.
  const platform::ui::AXElement tree = keyless.accessibility();
  const platform::ui::AXElement* toggle = tree.findByLabel("Mouse Gestures");
  ASSERT_NE(toggle, nullptr);
  EXPECT_FALSE(toggle->enabled);
  // The same picture at 40 %: the strongest ink of the keyless group is fainter than the keyed one's.
  auto darkest = [](const Bitmap& b) {
    // Starts at white, so a bitmap without opaque pixels yields 1.
    double low = 1;
    for (int y = 0; y < b.pixelHeight(); ++y)
      for (int x = 0; x < b.pixelWidth(); ++x) {
        const RGBA p = b.pixel(x, y);
        // Only nearly opaque pixels count, and brightness is the plain mean of the three channels.
        if (p.alpha > 0.99) low = std::min(low, (p.red + p.green + p.blue) / 3);
      }
    return low;
  };
  // Black ink at 40 % over white reads about 0.6 instead of 0, so the 0.15 margin leaves room for
  // small rendering differences and still demands visible dimming.
  EXPECT_GT(darkest(keyless.render()), darkest(keyed.render()) + 0.15);
}

class MappingOptionsTest : public GestureSettingsTest {};

TEST_F(MappingOptionsTest, WhatMayBeBoundToAGesture) {
  const ActionID custom = LibraryServices::saveCustomLayout({"Column", GridRect{0, 0, 4, 12}, std::nullopt, std::nullopt, {}, false, false});
  const ActionID cycle = LibraryServices::createCycle("Pair", {ActionID("layout.place.preset.leftHalf"), ActionID("layout.place.preset.rightHalf")});
  // Lets pending work finish before the registry is read, because the two ids just created are
  // looked up in it below.
  loop.runUntilIdle();
  const ActionRegistry& registry = *ActionRegistry::current();
  struct Case {
    std::string id;
    bool bindable;
  } cases[] = {{custom.rawValue(), true},       {cycle.rawValue(), true},   {"layout.place.preset.leftHalf", true},
               {"core.window.minimize", true}, {"core.focus.left", false}};
  for (const Case& c : cases) {
    const auto action = registry.registeredAction(ActionID(c.id));
    // Stops the test on an unregistered id, since the next line dereferences the result.
    ASSERT_TRUE(action.has_value()) << c.id;
    EXPECT_EQ(GestureMappingOption::isGestureBindable(*action), c.bindable) << c.id;
  }
  // Two different refusals give the same empty result: an action that is registered but not
  // bindable, and an id that names no known action.
  EXPECT_EQ(GestureMappingOption::option(GestureType::swipeLeft, ActionID("core.focus.left")), std::nullopt);
  EXPECT_EQ(GestureMappingOption::option(GestureType::swipeLeft, ActionID("layout.place.preset.nowhere")), std::nullopt);
  ASSERT_TRUE(GestureMappingOption::option(GestureType::swipeLeft, custom).has_value());
  // The title is the name the layout was saved under above.
  EXPECT_EQ(GestureMappingOption::option(GestureType::swipeLeft, custom)->title, "Column");
}

TEST_F(MappingOptionsTest, SuggestionsKeepTheirOrderAndDropUnavailableFeatures) {
  std::vector<std::string> all;
  // With every feature available nothing is filtered out, so the ids must equal the suggestions,
  // order included.
  for (const auto& o : GestureMappingOption::options(GestureType::swipeDown, [](Feature) { return true; })) all.push_back(o.id);
  EXPECT_EQ(all, GestureMappingOption::suggestedActionIDs(GestureType::swipeDown));
  std::optional<Feature> dropped;
  // Keeps the first required feature met in the list; later ones do not overwrite it.
  for (const auto& id : all)
    if (!dropped) dropped = ActionID(id).requiredFeature();
  // If no suggestion needed a feature, the filter would have nothing to drop and the rest would
  // prove nothing.
  ASSERT_TRUE(dropped.has_value());
  std::vector<std::string> some;
  for (const auto& o : GestureMappingOption::options(GestureType::swipeDown, [&](Feature f) { return f != *dropped; }))
    some.push_back(o.id);
  std::vector<std::string> expected;
  // An id that needs no feature compares as empty against a set value, so it counts as different
  // and stays in the list.
  for (const auto& id : all)
    if (ActionID(id).requiredFeature() != dropped) expected.push_back(id);
  EXPECT_EQ(some, expected);
  EXPECT_LT(some.size(), all.size());
}

class TitlebarCommandsTest : public GestureSettingsTest {
 protected:
  // The command objects outlive a single test, so a flag raised in one would still be up in the
  // next without these resets.
  ~TitlebarCommandsTest() override {
    ActionsPaneCommands::resetShared();
    PalettePaneCommands::resetShared();
  }
};

TEST_F(TitlebarCommandsTest, TheActionsItemsSetTheirFlagsAndAnEqualWriteWakesNobody) {
  ActionsTitlebarCommands view{&ActionsPaneCommands::shared()};
  const auto items = view.items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].id, "reset");
  EXPECT_EQ(items[0].help, "Reset All Shortcuts");
  EXPECT_EQ(items[1].id, "new");
  EXPECT_EQ(items[1].help, "New Custom Layout");
  int woken = 0;
  auto token = ActionsPaneCommands::shared().isResetConfirmationPresented().observe([&](const bool&) { ++woken; });
  items[0].action();
  items[0].action();
  EXPECT_TRUE(ActionsPaneCommands::shared().isResetConfirmationPresented().peek());
  // The first call turns the flag from false to true and wakes the observer; the second writes
  // true over true and does not. A count of 1 also shows that observing alone does not call back.
  EXPECT_EQ(woken, 1);
  items[1].action();
  EXPECT_TRUE(ActionsPaneCommands::shared().isNewCustomLayoutRequested().peek());
  ActionsPaneCommands::resetShared();
  // Asks for the shared object again after the reset instead of using the view, which was built on
  // the earlier pointer.
  EXPECT_FALSE(ActionsPaneCommands::shared().isNewCustomLayoutRequested().peek());
}

TEST_F(TitlebarCommandsTest, ThePaletteResetIsEnabledOnlyAwayFromTheDefaultLayouts) {
  // The rest relies on a fresh library starting at the default palette.
  ASSERT_TRUE(PaletteTitlebarCommands::isPaletteAtDefault(store()));
  PaletteTitlebarCommands atDefault{&PalettePaneCommands::shared(), true};
  ASSERT_EQ(atDefault.items().size(), 1u);
  EXPECT_EQ(atDefault.items()[0].id, "resetPaletteLayouts");
  EXPECT_FALSE(atDefault.items()[0].isEnabled);
  // This is a copy, so dropping the last id changes nothing until it is written back through the
  // library.
  auto ids = store().paletteConfig().peek().orderedActionIDs;
  ids.pop_back();
  LibraryServices::updatePaletteActions(ids);
  loop.runUntilIdle();
  EXPECT_FALSE(PaletteTitlebarCommands::isPaletteAtDefault(store()));
  // The command takes its state as a plain bool and does not read the store, so the value is
  // passed by hand and a new command is built for it.
  PaletteTitlebarCommands changed{&PalettePaneCommands::shared(), false};
  EXPECT_TRUE(changed.items()[0].isEnabled);
  changed.items()[0].action();
  EXPECT_TRUE(PalettePaneCommands::shared().isResetConfirmationPresented().peek());
}

}  // namespace
}  // namespace quillmere::testing
