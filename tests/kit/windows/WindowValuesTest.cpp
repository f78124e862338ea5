// The small values of the window subsystem: presentation policy, failure texts and the application
// identifier's stored JSON form.
#include <gtest/gtest.h>
#include "quillmere_source_dir.h"

#include <unordered_set>

#include <nlohmann/json.hpp>

#include "kit/vocabulary/AppIdentifier.h"
#include "kit/windows/TriggerExecutionSettings.h"
#include "kit/windows/WindowFailure.h"
#include "platform/Platform.h"
#include "platform/foundation/Localizer.h"

namespace quillmere {
namespace {

using P = TriggerPresentation;
using S = TriggerSource;

// Every row gives a trigger source and a settings value and states the whole policy, so a change
// to one flag for one source shows up as a failed row.
TEST(TriggerExecutionSettingsTest, EachFamilyGetsItsFlags) {
  struct Case {
    S source;
    TriggerExecutionSettings settings;
    TriggerPresentationPolicy expected;  // isGesture, hidesCursor, animates, previewsFirst, appliesLive, uses
  };
  // The three presentation slots hold the same value in each of these settings. The expected flags
  // therefore turn on the source and the presentation, not on which slot a source reads.
  const TriggerExecutionSettings preview{P::previewFirst, P::previewFirst, P::previewFirst, false};
  const TriggerExecutionSettings instant{P::instant, P::instant, P::instant, false};
  const TriggerExecutionSettings animated{P::animated, P::animated, P::animated, true};
  // Empty braces stand for a policy left at its defaults. The flags are positional: the first
  // trackpad row expects previewsFirst true and appliesLive false, and the instant row below it
  // swaps those two. The palette drops animates for settings under which the keyboard keeps it.
  const std::vector<Case> cases{
      {S::trackpadGesture, preview, {true, true, false, true, false, true}},
      {S::trackpadGesture, instant, {true, true, false, false, true, true}},
      {S::hotkeyMouseScroll, animated, {true, true, true, false, true, true}},
      {S::keyboard, animated, {false, false, true, false, false, true}},
      {S::externalURL, preview, {false, false, false, true, false, true}},
      {S::palette, animated, {false, false, false, false, false, true}},
      {S::palette, preview, {false, false, false, true, false, true}},
      {S::dockGesture, animated, {}},
      {S::workspaceAutomation, preview, {}},
      {S::unknown, animated, {false, false, true, false, false, false}},
      {S::unknown, instant, {}},
  };
  // Some sources appear in two rows, so the printed raw value narrows a failure to the source and
  // the compared policy tells the rows apart.
  for (const Case& c : cases) {
    EXPECT_EQ(c.settings.presentationPolicy(c.source), c.expected) << c.source.rawValue();
  }
}

// The extra parentheses around each WindowFailure are needed because the preprocessor would
// otherwise split the macro's arguments at the commas inside the braces.
TEST(WindowFailureTest, MessagesNameTheApplicationWhenTheyCan) {
  EXPECT_EQ((WindowFailure{WindowFailureReason::accessibilityOff, std::nullopt}.message()),
            std::optional<std::string>("Accessibility permission is off"));
  // This reason has no wording without an application name, so the message is absent instead of
  // holding a gap.
  EXPECT_EQ((WindowFailure{WindowFailureReason::notMovable, std::nullopt}.message()), std::nullopt);
  EXPECT_EQ((WindowFailure{WindowFailureReason::notMovable, "Notes"}.message()),
            std::optional<std::string>("Notes can\u2019t be moved"));
  EXPECT_EQ((WindowFailure{WindowFailureReason::sizeLimit, "100% %@ App"}.message()),
            std::optional<std::string>("100% %@ App doesn\u2019t allow this window size"))
      << "the name is data, not a format";
  EXPECT_EQ((WindowFailure{WindowFailureReason::severalInstances, "Notes"}.message()),
            std::optional<std::string>("Several copies of Notes are open"));
  // The name takes part in equality, so the same reason with and without a name counts as two
  // different failures.
  EXPECT_FALSE((WindowFailure{WindowFailureReason::fullScreen, "Notes"} ==
                WindowFailure{WindowFailureReason::fullScreen, std::nullopt}));
}

// Reads the real English table through the source directory, so the result does not depend on the
// directory the test is started from.
TEST(WindowFailureTest, TheStringTableHoldsEveryKey) {
  auto table = platform::Localizer::fromFile(std::string(QUILLMERE_SOURCE_DIR) + "/resources/strings/en.json");
  // Stops here on a failed load, because the loop below dereferences the table.
  ASSERT_TRUE(table) << table.error();
  // The reasons are listed by hand. A new one is checked only after it has been added here.
  for (auto reason : {WindowFailureReason::accessibilityOff, WindowFailureReason::fullScreen,
                      WindowFailureReason::notMovable, WindowFailureReason::notResizable,
                      WindowFailureReason::sizeLimit, WindowFailureReason::severalInstances}) {
    const std::string key(WindowFailure::key(reason));
    // The second argument comes back when the key is absent, so comparing against that same text
    // detects a missing entry.
    EXPECT_NE(table->string(key, "<missing>"), "<missing>") << key;
  }
}

TEST(AppIdentifierTest, TheStoredJSONForm) {
  const auto bare = nlohmann::json::parse(R"({"bundleID":"com.example.notes"})").get<AppIdentifier>();
  EXPECT_EQ(bare, (AppIdentifier{"com.example.notes", std::nullopt}));
  // A missing name leaves its key out of the output instead of writing null.
  EXPECT_EQ(nlohmann::json(bare), nlohmann::json::parse(R"({"bundleID":"com.example.notes"})"));
  // Reading is more lenient than writing: a null name counts as absent and an unknown key is
  // ignored.
  EXPECT_EQ(nlohmann::json::parse(R"({"bundleID":"a","fallbackName":null,"other":3})").get<AppIdentifier>(),
            (AppIdentifier{"a", std::nullopt}));
  const AppIdentifier named{"a", "Notes"};
  EXPECT_EQ(nlohmann::json(named).get<AppIdentifier>(), named);
  // The exact text can be compared because nlohmann::json keeps object keys sorted by default.
  EXPECT_EQ(nlohmann::json(named).dump(), R"({"bundleID":"a","fallbackName":"Notes"})");

  // The bundle identifier is required, and a value of the wrong type is rejected instead of being
  // converted.
  EXPECT_THROW(nlohmann::json::parse("{}").get<AppIdentifier>(), nlohmann::json::out_of_range);
  EXPECT_THROW(nlohmann::json::parse(R"({"bundleID":7})").get<AppIdentifier>(), nlohmann::json::type_error);
  EXPECT_THROW(nlohmann::json::parse(R"({"bundleID":"a","fallbackName":1})").get<AppIdentifier>(),
               nlohmann::json::type_error);
  EXPECT_THROW(nlohmann::json::parse("[]").get<AppIdentifier>(), nlohmann::json::exception);

  // Both entries survive because the name is part of the identity, not just a label for it.
  std::unordered_set<AppIdentifier> set{AppIdentifier{"a", std::nullopt}, AppIdentifier{"a", "A"}};
  EXPECT_EQ(set.size(), 2u);
}

}  // namespace
}  // namespace quillmere
