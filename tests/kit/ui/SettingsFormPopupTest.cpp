// The settings pop-up: its shown title, the entries' check marks that only ever select, the menu's
// dividers and commands, the earlier system's picker form, and the presentation choice with and without
// real-time dragging.
#include <gtest/gtest.h>

#include "core/backends/WindowControlBackend.h"
#include "kit/ui/SettingsFormPopup.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Menu.h"
#include "tests/support/ViewHarness.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;
using Popup = SettingsFormPopup<int>;
using Option = SettingsFormPopupOption<int>;

// Drives the settings pop-up through a view harness on a virtual main loop and reads it back
// through the accessibility tree, menu dumps and the selection state. The system version placed in
// the environment picks the form: major 26 gives the menu with commands inside it, major 15 the
// picker with commands as separate buttons. Title lookup and entry bindings are first checked as
// plain functions, then the same rules are checked on the drawn control. The last test switches
// the window control backend, which decides the presentation choices on offer and how a stored one
// is shown.
ui::HarnessOptions onSystem(int major) {
  ui::HarnessOptions o(std::nullopt);
  o.environment = o.environment.setting(ui::env::systemVersion, ui::OperatingSystemVersion{major, 0, 0});
  return o;
}

// Three groups with the middle one empty, one disabled option, and the value 1 listed twice under
// different titles, so one fixture covers duplicates, gaps and refusals.
const Popup::Sections sections{{{1, "One", true}, {2, "Two", false}}, {}, {{3, "Three", true}, {1, "Uno", true}}};

TEST(SettingsFormPopupTest, TheShownTitleIsTheFirstMatchInDisplayOrder) {
  // Value 1 is both "One" in the first group and "Uno" in the third; the earlier one gives the
  // title.
  EXPECT_EQ(Popup::selectedTitle(sections, 1), "One");
  EXPECT_EQ(Popup::selectedTitle(sections, 3), "Three");
  EXPECT_EQ(Popup::selectedTitle(sections, 9), "");
}

TEST(SettingsFormPopupTest, EntriesOnlyEverSelectAnEnabledOption) {
  ui::State<int> selection(1);
  auto one = Popup::entryBinding(selection.binding(), {1, "One", true});
  auto two = Popup::entryBinding(selection.binding(), {2, "Two", false});
  auto three = Popup::entryBinding(selection.binding(), {3, "Three", true});
  EXPECT_TRUE(one.get());
  one.set(false);  // choosing the checked entry again
  EXPECT_EQ(selection.peek(), 1);
  two.set(true);  // disabled: ignored even if a write arrives
  EXPECT_EQ(selection.peek(), 1);
  three.set(true);
  EXPECT_EQ(selection.peek(), 3);
  // The entry keeps no flag of its own: its state follows the shared selection, which is now 3.
  EXPECT_FALSE(one.get());
}

TEST(SettingsFormPopupTest, TheMenuFormHasItsDividersCommandsAndAccessibleValue) {
  platform::VirtualMainLoop loop;
  // 9 belongs to no option, so the control starts without a match.
  ui::State<int> selection(9);
  int reset = 0;
  ui::ViewHarness h(loop, Popup("Position", selection.binding(), sections, {{"Reset", [&] { ++reset; }}}), onSystem(26));
  const ui::AXElement tree = h.accessibility();
  const ui::AXElement* popup = tree.findByLabel("Position");
  ASSERT_TRUE(popup) << tree.dump();
  EXPECT_EQ(popup->value, "");  // nothing matches: an empty title, no check mark
  h.click(h.find("Position"));
  ASSERT_TRUE(h.menu());
  // The two dividers in a row surround the empty middle group; the last one parts the options from
  // the command.
  EXPECT_EQ(ui::dumpMenu(h.menu()->items),
            "[ ] One\n[ ] Two (disabled)\n---\n---\n[ ] Three\n[ ] Uno\n---\nReset\n");
  ASSERT_TRUE(h.choose("Three"));
  EXPECT_EQ(selection.peek(), 3);
  // The tree is queried again because the title has changed since the first query.
  EXPECT_EQ(h.accessibility().findByLabel("Position")->value, "Three");
  h.click(h.find("Position"));
  ASSERT_TRUE(h.choose("Three"));  // checked again: stays
  EXPECT_EQ(selection.peek(), 3);
  h.click(h.find("Position"));
  // A refused choice leaves the menu open, so it has to be dismissed before the next click can
  // open a fresh one.
  EXPECT_FALSE(h.choose("Two"));
  h.menu()->dismiss();
  h.settle();
  h.click(h.find("Position"));
  ASSERT_TRUE(h.choose("Reset"));
  EXPECT_EQ(reset, 1);

  // Without commands there is no divider after the options.
  ui::ViewHarness plain(loop, Popup("Position", selection.binding(), std::vector<Option>{{1, "One", true}, {3, "Three", true}}),
                        onSystem(26));
  plain.click(plain.find("Position"));
  ASSERT_TRUE(plain.menu());
  // Three is checked because this second pop-up shares the selection left at 3 above.
  EXPECT_EQ(ui::dumpMenu(plain.menu()->items), "[ ] One\n[x] Three\n");
}

TEST(SettingsFormPopupTest, EarlierSystemsUseThePickerWithItsGroupsAndCommandButtons) {
  platform::VirtualMainLoop loop;
  ui::State<int> selection(3);
  int reset = 0;
  ui::ViewHarness h(loop, Popup("Position", selection.binding(), sections, {{"Reset", [&] { ++reset; }}}), onSystem(15));
  const ui::AXElement tree = h.accessibility();
  const ui::AXElement* popup = tree.findByLabel("Position");
  ASSERT_TRUE(popup) << tree.dump();
  EXPECT_EQ(popup->role, "AXPopUpButton");
  EXPECT_EQ(popup->value, "Three");
  ASSERT_TRUE(tree.findByLabel("Reset"));
  // The command is reached with the pop-up still closed, since it is a button of its own here.
  tree.findByLabel("Reset")->perform();
  EXPECT_EQ(reset, 1);
  ASSERT_TRUE(popup->perform());
  h.settle();
  ASSERT_TRUE(h.menu());
  // Reset and its divider are absent from this menu, while the empty group still yields its two
  // dividers.
  EXPECT_EQ(ui::dumpMenu(h.menu()->items), "[ ] One\n[ ] Two (disabled)\n---\n---\n[x] Three\n[ ] Uno\n");
  EXPECT_FALSE(h.choose("Two"));
  ASSERT_TRUE(h.choose("Uno"));
  EXPECT_EQ(selection.peek(), 1);
}

TEST(SettingsPresentationPickerTest, AnimatedIsOfferedOnlyWithRealtimeDragging) {
  const std::vector<TriggerPresentation> all{TriggerPresentation::instant, TriggerPresentation::animated,
                                             TriggerPresentation::previewFirst};
  ui::State<TriggerPresentation::Value> stored(TriggerPresentation::animated);
  {
    // The override lasts until the closing brace, so the second backend below is set after this
    // one has gone.
    ScopedWindowControlBackend full(WindowControlBackend::accessibility);
    const auto options = SettingsPresentationPicker::options(all);
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[1].value, TriggerPresentation::animated);
    EXPECT_EQ(SettingsPresentationPicker::selection(stored.binding()).get(), TriggerPresentation::animated);
  }
  // This one stays in force to the end of the test, covering the harness and the writes below.
  ScopedWindowControlBackend lite(WindowControlBackend::systemEvents);
  const auto options = SettingsPresentationPicker::options(all);
  ASSERT_EQ(options.size(), 2u);
  EXPECT_EQ(options[0].value, TriggerPresentation::instant);
  EXPECT_EQ(options[1].value, TriggerPresentation::previewFirst);
  // The wrapped binding turns a stored animated into instant on reading, so the menu has an entry
  // to check.
  auto shown = SettingsPresentationPicker::selection(stored.binding());
  EXPECT_EQ(shown.get(), TriggerPresentation::instant);
  EXPECT_EQ(stored.peek(), TriggerPresentation::animated);  // only shown as instant, not rewritten

  platform::VirtualMainLoop loop;
  ui::ViewHarness h(loop, SettingsFormPopup<TriggerPresentation::Value>("Presentation", shown, options), onSystem(26));
  h.click(h.find("Presentation"));
  ASSERT_TRUE(h.menu());
  EXPECT_EQ(ui::dumpMenu(h.menu()->items), "[x] Instant\n[ ] Preview first\n");
  // The checked instant chosen again writes nothing; so the stored value stays animated.
  ASSERT_TRUE(h.choose("Instant"));
  EXPECT_EQ(stored.peek(), TriggerPresentation::animated);
  // Writing to the wrapped binding directly does reach the store; it was the checked menu entry
  // above that held its write back.
  shown.set(TriggerPresentation::instant);
  EXPECT_EQ(stored.peek(), TriggerPresentation::instant);
}

}  // namespace
}  // namespace quillmere
