#include <gtest/gtest.h>

#include "AnalyticsTestSupport.h"
#include "core/backends/WindowControlBackend.h"
#include "kit/analytics/AnalyticsCustomizationSnapshot.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "kit/vocabulary/DefaultShortcuts.h"

namespace quillmere {
namespace {

using analytics_testing::DefaultsFolder;
using analytics_testing::property;
using analytics_testing::RecorderFixture;
using Value = AnalyticsPropertyValue;

// A library the test edits, and the recorder that reports each edit as the library's change frame would:
// configurations before and after, the change, then the adoption of the after state.
class CustomizationEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [id, shortcut] : DefaultShortcuts::defaultKeyBindings()) library.shortcutBindings[id] = shortcut;
    fixture.library = configurations();
  }
  std::vector<AnalyticsConfiguration> configurations() const {
    return AnalyticsCustomizationSnapshot::configurations(library);
  }
  template <class Edit>
  void write(Edit edit, const std::string& source = "user", std::optional<std::string> operation = std::nullopt) {
    auto before = configurations();
    edit(library);
    auto after = configurations();
    fixture.library = after;
    analytics.recordCustomizationChanges(before, after, operation, source);
    analytics.adoptExistingConfigurations(after);
  }
  std::vector<AnalyticsEvent> changes() const {
    std::vector<AnalyticsEvent> out;
    for (const auto& e : fixture.events)
      if (e.name == AnalyticsEventName::customizationChanged) out.push_back(e);
    return out;
  }

  ScopedWindowControlBackend backend{WindowControlBackend::accessibility};
  DefaultsFolder folder;
  LibraryRuntimeSnapshot library;
  RecorderFixture fixture;
  ProductAnalytics analytics{fixture.dependencies(folder.defaults())};
};

TEST_F(CustomizationEventsTest, CreatingACustomLayout) {
  write([](LibraryRuntimeSnapshot& s) { s.customLayouts[ActionID("layout.place.custom.A")] = {"Wide", GridRect(0, 6, 6, 6), 0, 0}; });
  auto events = changes();
  ASSERT_EQ(events.size(), 1u);
  const auto& e = events[0];
  EXPECT_EQ(*property(e, "customization_type"), Value("layout"));
  EXPECT_EQ(*property(e, "operation"), Value("create"));
  EXPECT_EQ(*property(e, "change_source"), Value("user"));
  EXPECT_FALSE(property(e, "previous_config_id"));
  EXPECT_EQ(*property(e, "after_grid_x"), Value(0));
  EXPECT_EQ(*property(e, "after_grid_height"), Value(6));
  EXPECT_FALSE(property(e, "before_grid_x"));
  EXPECT_EQ(*property(e, "changed_fields"), Value::strings({"grid_height", "grid_width", "grid_x", "grid_y"}));
  const auto& entry = analytics.versions().entries().at("layout.place.custom.A");
  EXPECT_EQ(*property(e, "action_config_id"), Value(entry.id));
  EXPECT_EQ(entry.origin, "modified");
  EXPECT_TRUE(property(e, "launch_id")) << "common properties underneath";
}

TEST_F(CustomizationEventsTest, MovingASlotChangesOnlyTheStructure) {
  LibraryRuntimeSnapshot::Workspace w;
  w.actionID = ActionID("workspace.place.W");
  WorkspaceSlot slot;
  slot.app = AppIdentifier{"com.example.mail", std::nullopt};
  slot.frameFraction = NormalizedRect(0, 0, 0.5, 1);
  w.content.slots.push_back(slot);
  write([&](LibraryRuntimeSnapshot& s) { s.workspaces.push_back(w); });
  std::string created = analytics.versions().entries().at("workspace.place.W").id;
  fixture.events.clear();

  write([](LibraryRuntimeSnapshot& s) { s.workspaces[0].content.slots[0].frameFraction.x = 0.01; });
  auto events = changes();
  ASSERT_EQ(events.size(), 1u);
  const auto& e = events[0];
  EXPECT_EQ(*property(e, "operation"), Value("update"));
  EXPECT_EQ(*property(e, "previous_config_id"), Value(created));
  EXPECT_EQ(*property(e, "changed_fields"), Value::strings({"structure"}));
  for (const auto& [key, _] : e.properties) {
    EXPECT_NE(key.rfind("before_", 0), 0u) << key;
    EXPECT_NE(key.rfind("after_", 0), 0u) << key;
  }
  fixture.events.clear();

  // Deleting it names the version the store held, sends the before values only, and drops the entry.
  std::string held = analytics.versions().entries().at("workspace.place.W").id;
  write([](LibraryRuntimeSnapshot& s) { s.workspaces.clear(); });
  events = changes();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(*property(events[0], "operation"), Value("delete"));
  EXPECT_EQ(*property(events[0], "action_config_id"), Value(held));
  EXPECT_EQ(*property(events[0], "before_window_count_bucket"), Value("1"));
  EXPECT_FALSE(property(events[0], "after_window_count_bucket"));
  EXPECT_FALSE(analytics.versions().entries().count("workspace.place.W"));
  fixture.events.clear();
  analytics.adoptExistingConfigurations(configurations());
  EXPECT_TRUE(fixture.events.empty());
}

TEST_F(CustomizationEventsTest, RestoringDefaultShortcutsIsAResetOfTheRemovedOne) {
  const ActionID fill("layout.place.preset.fill");
  write([&](LibraryRuntimeSnapshot& s) { s.shortcutBindings.erase(fill); });
  fixture.events.clear();
  write([&](LibraryRuntimeSnapshot& s) {
    for (const auto& [id, shortcut] : DefaultShortcuts::defaultKeyBindings()) s.shortcutBindings[id] = shortcut;
  }, "user", "reset");
  auto events = changes();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(*property(events[0], "operation"), Value("reset"));
  EXPECT_EQ(*property(events[0], "before_enabled"), Value(false));
  EXPECT_FALSE(property(events[0], "after_enabled"));
  EXPECT_FALSE(property(events[0], "previous_config_id")) << "it no longer exists afterwards";
  EXPECT_TRUE(property(events[0], "binding_config_id"));
}

TEST_F(CustomizationEventsTest, EqualListsSendNothingAndTwoChangesComeInKeyOrder) {
  write([](LibraryRuntimeSnapshot&) {});
  EXPECT_TRUE(fixture.events.empty());
  write([](LibraryRuntimeSnapshot& s) {
    s.paletteConfig.followsMouse = true;
    s.customLayouts[ActionID("layout.place.custom.Z")] = {"Tall", GridRect(0, 0, 4, 12), 0, 0};
  }, "import");
  auto events = changes();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(*property(events[0], "customization_type"), Value("layout"));
  EXPECT_EQ(*property(events[1], "customization_type"), Value("palette"));
  EXPECT_EQ(*property(events[1], "change_source"), Value("import"));
  EXPECT_EQ(analytics.versions().entries().at("palette").origin, "import");
}

TEST_F(CustomizationEventsTest, ChangesWhileOffAreAdoptedAsExistingLater) {
  fixture.enabled = false;
  write([](LibraryRuntimeSnapshot& s) { s.customLayouts[ActionID("layout.place.custom.Off")] = {"", GridRect(0, 0, 6, 6), 0, 0}; });
  EXPECT_TRUE(analytics.versions().entries().empty());
  EXPECT_FALSE(analytics.currentConfigurations());
  fixture.enabled = true;
  write([](LibraryRuntimeSnapshot& s) { s.customLayouts[ActionID("layout.place.custom.On")] = {"", GridRect(6, 0, 6, 6), 0, 0}; });
  auto events = changes();
  ASSERT_EQ(events.size(), 1u) << "only the write's own change";
  EXPECT_EQ(analytics.versions().entries().at("layout.place.custom.On").origin, "modified");
  EXPECT_EQ(analytics.versions().entries().at("layout.place.custom.Off").origin, "existing");
}

TEST_F(CustomizationEventsTest, ReferencesKeepTheirIdUntilTheConfigurationChanges) {
  EXPECT_FALSE(analytics.configurationReference("gesture:swipeLeft:0"));
  write([](LibraryRuntimeSnapshot& s) { s.customLayouts[ActionID("layout.place.custom.A")] = {"", GridRect(0, 0, 6, 6), 0, 0}; });
  auto first = analytics.configurationReference("layout.place.custom.A");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->origin, "modified");
  EXPECT_EQ(analytics.configurationReference("layout.place.custom.A"), first);
  write([](LibraryRuntimeSnapshot& s) { s.customLayouts[ActionID("layout.place.custom.A")].gridRect.width = 4; });
  auto second = analytics.configurationReference("layout.place.custom.A");
  ASSERT_TRUE(second);
  EXPECT_NE(second->id, first->id);

  // The versions are in the defaults for the next launch.
  folder.relaunch();
  AnalyticsConfigurationStore reread(folder.defaults());
  EXPECT_EQ(reread.entries().at("layout.place.custom.A").id, second->id);
}

}  // namespace
}  // namespace quillmere
