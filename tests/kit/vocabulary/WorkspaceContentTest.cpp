/*
 * Checks the JSON form of workspace content, its behavior and its window selectors. Decoding
 * forgives unknown words but refuses wrong types and missing required keys, and encoding leaves
 * out absent values. The last test also edits triggers in place and sends a filled content through
 * encode and decode.
 */
#include <gtest/gtest.h>

#include "kit/vocabulary/WorkspaceContent.h"

namespace quillmere {
namespace {

using nlohmann::json;

TEST(WorkspaceBehaviorTest, TolerantReadsAndSortedTriggers) {
  auto s = WindowSelector::decode(json::object());
  EXPECT_EQ(s, WindowSelector{});
  EXPECT_EQ(s.encode(), json::parse(R"({"titleMatch": "similar"})"));
  // Matching is by exact case, so "Contains" is an unknown word and falls back to similar; a
  // number is the wrong type and throws.
  EXPECT_EQ(WindowSelector::decode(json::parse(R"({"titleMatch": "Contains", "titlePattern": null})")).titleMatch,
            WindowSelector::TitleMatch::similar);
  EXPECT_THROW(WindowSelector::decode(json::parse(R"({"titleMatch": 3})")), DecodingError);

  // The repeated "wake" collapses in the set, "nope" is dropped, and the unknown policy becomes
  // null.
  auto b = WorkspaceBehavior::decode(json::parse(R"({"triggers": ["wake", "wake", "nope"], "nonMemberPolicy": "vanish"})"));
  EXPECT_EQ(b.triggers, (std::set<WorkspaceTrigger>{WorkspaceTrigger::wake}));
  EXPECT_FALSE(b.nonMemberPolicy);
  EXPECT_TRUE(WorkspaceBehavior::decode(json::object()).isEmpty());
  WorkspaceBehavior two{std::set<WorkspaceTrigger>{WorkspaceTrigger::wake, WorkspaceTrigger::login}, std::nullopt, false};
  // Login was given second and is written first, so equal sets encode alike. False is written,
  // while the null policy gets no key.
  EXPECT_EQ(two.encode(), json::parse(R"({"triggers": ["login", "wake"], "automaticName": false})"));
  EXPECT_THROW(WorkspaceBehavior::decode(json::parse(R"({"triggers": "login"})")), DecodingError);
}

TEST(WorkspaceContentTest, JSONFormAndTriggerEdits) {
  // Each of these lacks one of the two required keys.
  EXPECT_THROW(WorkspaceContent::decode(json::parse(R"({"slots": []})")), DecodingError);
  EXPECT_THROW(WorkspaceContent::decode(json::parse(R"({"autoApplyOnTopologyMatch": true})")), DecodingError);
  auto c = WorkspaceContent::decode(json::parse(R"({"slots": [], "autoApplyOnTopologyMatch": false, "triggers": ["bogus"]})"));
  ASSERT_TRUE(c.triggers);
  EXPECT_TRUE(c.triggers->empty()) << "a present, empty set differs from absent";
  EXPECT_NE(c, WorkspaceContent{});

  WorkspaceContent d;
  d.triggers = std::set<WorkspaceTrigger>{WorkspaceTrigger::displayConfiguration};
  d.setRestoresWhenAppsOpen(true);
  // Turning the setting on replaces the set, so displayConfiguration is gone; turning it off
  // leaves the set absent, not empty.
  EXPECT_EQ(d.triggers, (std::set<WorkspaceTrigger>{WorkspaceTrigger::appLaunch, WorkspaceTrigger::windowOpens}));
  d.setRestoresWhenAppsOpen(false);
  EXPECT_FALSE(d.triggers);

  WorkspaceSlot slot;
  slot.id = UUID::random();
  slot.app = AppIdentifier{"com.example.a", std::nullopt};
  slot.frameFraction = NormalizedRect(0, 0, 0.5, 1);
  slot.recordedFrame = platform::Rect(1, 2, 3, 4);
  slot.isFullScreen = true;
  d.slots = {slot};
  d.displayTopology = DisplayTopology{{{platform::Rect(0, 0, 100, 50), true, std::nullopt, std::nullopt, std::nullopt}}};
  EXPECT_EQ(WorkspaceContent::decode(d.encode()), d);
  EXPECT_FALSE(d.encode()["slots"][0].contains("desktop"));
  // JSON has no form for NaN, so encoding throws instead of writing a frame that could not be read
  // back.
  slot.frameFraction.x = std::nan("");
  d.slots = {slot};
  EXPECT_THROW(d.encode(), DecodingError);
}

}  // namespace
}  // namespace quillmere
