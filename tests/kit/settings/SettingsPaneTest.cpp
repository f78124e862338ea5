// The settings navigation model: stored identifiers (legacy ones included) turned back into panes under
// both backends, the visible-pane rules, the tab table's help texts and demos, and the version text.
#include <gtest/gtest.h>

#include "core/backends/WindowControlBackend.h"
#include "kit/settings/SettingsPane.h"

namespace quillmere {
namespace {

// Checks how a stored identifier becomes the pane to show, without building views. A stored string
// is first mapped to a tab, with older names translated, and that tab is then looked up in a list
// of panes, with General as the answer when it is not there. The list depends on the window
// control backend, which tests override for a scope before asking for the visible panes. The
// remaining tests pin the texts, icons and demos attached to the tabs, and the version string.
std::vector<std::string> ids(const std::vector<SettingsPane>& panes) {
  std::vector<std::string> out;
  for (const auto& p : panes) out.push_back(p.id());
  return out;
}

TEST(SettingsPaneTest, VisiblePanesFollowTheBackend) {
  {
    // The inner block ends this override before the next one begins, so the two never overlap.
    ScopedWindowControlBackend backend(WindowControlBackend::accessibility);
    EXPECT_EQ(ids(SettingsPane::visiblePanes()),
              (std::vector<std::string>{"general", "windows", "layouts", "actions", "workspaces", "dock", "switcher",
                                        "tools", "advanced", "about"}));
  }
  ScopedWindowControlBackend backend(WindowControlBackend::systemEvents);
  // The systemEvents backend drops "switcher" and "advanced", leaving eight of the ten panes in
  // the same order.
  EXPECT_EQ(ids(SettingsPane::visiblePanes()),
            (std::vector<std::string>{"general", "windows", "layouts", "actions", "workspaces", "dock", "tools", "about"}));
}

struct StoredCase {
  std::optional<std::string> stored;
  WindowControlBackend backend;
  SettingsPrimaryTab expected;
};

// Three routes end at General: nothing usable stored, an unknown name, and a known tab that is
// hidden. "switcher" shows the last: it resolves to its own tab under accessibility, but to
// General under systemEvents. "library" is an older name and lands on the actions tab.
TEST(SettingsPaneTest, StoredIdentifiersResolveToTheVisiblePane) {
  const auto AX = WindowControlBackend::accessibility;
  const auto SE = WindowControlBackend::systemEvents;
  const StoredCase cases[] = {
      {"windows", SE, SettingsPrimaryTab::gestures},
      {"layouts", SE, SettingsPrimaryTab::palette},
      {"tools", SE, SettingsPrimaryTab::labs},
      {"library", AX, SettingsPrimaryTab::actions},
      {"shortcut", SE, SettingsPrimaryTab::actions},
      {std::nullopt, AX, SettingsPrimaryTab::general},
      {"", AX, SettingsPrimaryTab::general},
      {"nonsense", AX, SettingsPrimaryTab::general},
      // Case names are not stored identifiers.
      {"gestures", AX, SettingsPrimaryTab::general},
      {"labs", AX, SettingsPrimaryTab::general},
      {"switcher", SE, SettingsPrimaryTab::general},
      {"advanced", SE, SettingsPrimaryTab::general},
      {"switcher", AX, SettingsPrimaryTab::switcher},
      {"advanced", AX, SettingsPrimaryTab::advanced},
      {"about", SE, SettingsPrimaryTab::about},
  };
  for (const auto& c : cases) {
    // Must be in place before visiblePanes() is called below, as the list is built for the backend
    // in force.
    ScopedWindowControlBackend backend(c.backend);
    const SettingsPane shown = SettingsPane::resolve(c.stored, SettingsPane::visiblePanes());
    EXPECT_EQ(shown.tab(), c.expected) << (c.stored ? *c.stored : "(none)") << " on " << c.backend.name();
  }
}

TEST(SettingsPaneTest, StoredRawValueMapsLegacyIdentifiersWhateverIsVisible) {
  EXPECT_EQ(SettingsPrimaryTab::fromStoredRawValue("library"), SettingsPrimaryTab::actions);
  EXPECT_EQ(SettingsPrimaryTab::fromStoredRawValue("shortcut"), SettingsPrimaryTab::actions);
  EXPECT_EQ(SettingsPrimaryTab::fromStoredRawValue(std::nullopt), SettingsPrimaryTab::general);
  EXPECT_EQ(SettingsPrimaryTab::fromStoredRawValue("advanced"), SettingsPrimaryTab::advanced);
  // Each tab's identifier has to lead back to the same tab, or a saved selection would reopen on
  // another pane.
  for (SettingsPrimaryTab tab : SettingsPrimaryTab::allCases) {
    EXPECT_EQ(SettingsPrimaryTab::fromRawValue(tab.rawValue()), tab);
  }
  // The strict lookup reports an unknown name as nullopt, whereas the stored lookup above turns a
  // missing value into General.
  EXPECT_EQ(SettingsPrimaryTab::fromRawValue("Gestures"), std::nullopt);
}

TEST(SettingsPaneTest, ResolvingPrefersAVisiblePaneAndFallsBackToGeneral) {
  // A list without General still answers General rather than failing.
  const std::vector<SettingsPane> onlyAbout{SettingsPane::builtIn(SettingsPrimaryTab::about)};
  // "dock" is a real tab but is not in the list. The answer is General although the list lacks
  // that too, so a caller cannot assume the result is one of the panes it passed in.
  EXPECT_EQ(SettingsPane::resolve("dock", onlyAbout).tab(), SettingsPrimaryTab::general);
  EXPECT_EQ(SettingsPane::resolve("about", onlyAbout).tab(), SettingsPrimaryTab::about);
  // The older name is translated before the list is searched; comparing "library" with the pane
  // ids directly would find nothing.
  EXPECT_EQ(SettingsPane::resolve("library", {SettingsPane::builtIn(SettingsPrimaryTab::actions)}).tab(),
            SettingsPrimaryTab::actions);
}

TEST(SettingsPaneTest, PanesAreEqualByIdAndCarryTheirTabsTexts) {
  EXPECT_EQ(SettingsPane::builtIn(SettingsPrimaryTab::dock), SettingsPane::builtIn(SettingsPrimaryTab::dock));
  EXPECT_NE(SettingsPane::builtIn(SettingsPrimaryTab::dock), SettingsPane::builtIn(SettingsPrimaryTab::about));

  const SettingsPane switcher = SettingsPane::builtIn(SettingsPrimaryTab::switcher);
  EXPECT_EQ(switcher.title(), "Window Switcher");
  // The title differs from the identifier: the tab stored as "advanced" is shown as
  // "Configuration".
  EXPECT_EQ(SettingsPane::builtIn(SettingsPrimaryTab::advanced).title(), "Configuration");
  EXPECT_EQ(switcher.icon(), SidebarIcon::glyph(SidebarGlyph::switcher));
  EXPECT_EQ(SettingsPane::builtIn(SettingsPrimaryTab::advanced).icon(), SidebarIcon::glyph(SidebarGlyph::configuration));
  EXPECT_EQ(switcher.helpText(),
            "Hold the modifier and press the key again for the next window; release to switch\n"
            "W closes, M minimizes, H hides, Q quits\nA gesture on a preview acts on that window");
  EXPECT_EQ(SettingsPane::builtIn(SettingsPrimaryTab::gestures).helpText(),
            "Start a gesture on a window\u2019s title bar, or hold the gesture key and start it anywhere in a window");
}

TEST(SettingsPaneTest, FiveTabsHaveHelpAndFourOfThemADemo) {
  struct Row {
    SettingsPrimaryTab tab;
    bool hasHelp;
    std::optional<HelpDemo> demo;
  };
  // One row per tab, written out by hand, so a new tab needs a row here to be covered.
  const Row rows[] = {
      {SettingsPrimaryTab::general, false, std::nullopt},
      {SettingsPrimaryTab::gestures, true, HelpDemo::windowGestures},
      {SettingsPrimaryTab::palette, true, HelpDemo::paletteDrag},
      {SettingsPrimaryTab::actions, true, HelpDemo::keyboardShortcut},
      {SettingsPrimaryTab::workspaces, false, std::nullopt},
      {SettingsPrimaryTab::dock, false, std::nullopt},
      {SettingsPrimaryTab::switcher, true, HelpDemo::switcher},
      {SettingsPrimaryTab::labs, true, std::nullopt},
      {SettingsPrimaryTab::advanced, false, std::nullopt},
      {SettingsPrimaryTab::about, false, std::nullopt},
  };
  for (const auto& r : rows) {
    // Help and demo are checked separately because one does not imply the other: labs has a help
    // text but no demo.
    EXPECT_EQ(r.tab.helpText().has_value(), r.hasHelp) << r.tab.rawValue();
    EXPECT_EQ(r.tab.helpDemo(), r.demo) << r.tab.rawValue();
  }
}

TEST(SettingsPaneTest, VersionTextIsTheShortVersionStringOrUnknown) {
  using Dict = platform::DefaultsValue::Dictionary;
  const Dict version{{"CFBundleShortVersionString", "2.4.1"}, {"CFBundleVersion", "812"}};
  // A number is not converted to text, so 2.4 gives "Unknown" and not "2.4".
  const Dict number{{"CFBundleShortVersionString", 2.4}};
  // The build number does not stand in for a missing short version.
  const Dict missing{{"CFBundleVersion", "812"}};
  const Dict empty;
  EXPECT_EQ(appShortVersionString(&version), "2.4.1");
  EXPECT_EQ(appShortVersionString(&number), "Unknown");
  EXPECT_EQ(appShortVersionString(&missing), "Unknown");
  EXPECT_EQ(appShortVersionString(&empty), "Unknown");
  // A null dictionary is accepted and treated like one without the key.
  EXPECT_EQ(appShortVersionString(nullptr), "Unknown");
}

}  // namespace
}  // namespace quillmere
