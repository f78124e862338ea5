// The decode cache of the library's rebuild: unchanged texts are decoded once, a round keeps only what it
// met, and a text that fails is tried again every time.
#include <gtest/gtest.h>

#include <stdexcept>

#include "kit/library/store/SnapshotDecodeCache.h"
#include "tests/kit/library/store/StoreTestSupport.h"

namespace quillmere {
namespace {

TEST(SnapshotDecodeCacheTest, AnUnchangedTextIsDecodedOnceAndARoundKeepsOnlyWhatItMet) {
  DecodedTexts<int> texts;
  int decodes = 0;
  auto decode = [&](const std::string& text) {
    ++decodes;
    return static_cast<int>(text.size());
  };
  EXPECT_EQ(texts.get("ab", decode), 2);
  EXPECT_EQ(texts.get("ab", decode), 2);
  EXPECT_EQ(texts.get("abc", decode), 3);
  texts.endRound();
  EXPECT_EQ(decodes, 2);

  EXPECT_EQ(texts.get("ab", decode), 2);  // from the last round
  texts.endRound();                       // "abc" was not met: it goes
  EXPECT_EQ(decodes, 2);
  EXPECT_EQ(texts.get("abc", decode), 3);
  EXPECT_EQ(texts.get("ab", decode), 2);
  EXPECT_EQ(decodes, 3);
}

TEST(SnapshotDecodeCacheTest, AFailingTextIsNotKept) {
  DecodedTexts<int> texts;
  int attempts = 0;
  auto failing = [&](const std::string&) -> int {
    ++attempts;
    throw std::runtime_error("not JSON");
  };
  EXPECT_THROW(texts.get("{", failing), std::runtime_error);
  texts.endRound();
  EXPECT_THROW(texts.get("{", failing), std::runtime_error);
  EXPECT_EQ(attempts, 2);
}

using SnapshotDecodeCacheLibraryTest = testing_support::LibraryFixture;

TEST_F(SnapshotDecodeCacheLibraryTest, ARebuildSeesEveryChangedSlotAndTopology) {
  const ActionID workspace("workspace.place.6F9619FF-8B86-D011-B42D-00C04FC964FF");
  auto slot = testing_support::makeSlot("com.example.a", 0.0, std::string("layout.place.preset.leftHalf"));
  auto content = testing_support::makeContent({slot});
  repository().saveWorkspace(workspace, std::string("W"), content);
  ASSERT_TRUE(library().rebuildAndPublish());
  EXPECT_EQ(library().snapshotStore().workspaces().peek().front().content.slots.front().app.bundleID, "com.example.a");

  // The same slot id with other texts, and a topology where there was none.
  content.slots.front().app = AppIdentifier{"com.example.b", std::string("B")};
  content.slots.front().placementLayoutID = ActionID("layout.place.preset.rightHalf");
  content.displayTopology = DisplayTopology{{{platform::Rect(0, 0, 1440, 900), true, "UUID", "Built-in", platform::Rect(0, 25, 1440, 875)}}};
  repository().saveWorkspace(workspace, std::string("W"), content);
  ASSERT_TRUE(library().rebuildAndPublish());
  const auto& published = library().snapshotStore().workspaces().peek().front().content;
  EXPECT_EQ(published.slots.front().app.bundleID, "com.example.b");
  EXPECT_EQ(published.slots.front().placementLayoutID, ActionID("layout.place.preset.rightHalf"));
  EXPECT_TRUE(published.displayTopology);
  EXPECT_EQ(library().readSnapshot().workspaces, readSnapshot().workspaces) << "cached and fresh reads agree";
}

}  // namespace
}  // namespace quillmere
