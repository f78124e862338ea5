/*
 * Pins the fixed vocabularies that other code and stored values depend on: which features each
 * window control backend offers, the raw strings of triggers and presentations, and the modifier
 * masks of gestures. The enumerations are walked through their case lists, whose sizes are
 * asserted first, so adding a case fails a test until its expectation is settled. Parsing is
 * strict, and an unknown string gives an empty optional.
 */
#include <gtest/gtest.h>

#include "core/backends/WindowControlBackend.h"
#include "core/services/FeatureGate.h"
#include "core/services/TriggerVocabulary.h"

#include <set>

namespace quillmere {
namespace {

// Derives each expected answer from one set: a feature is available when the backend is
// accessibility or the feature is not among the five listed. Every backend is paired with every
// feature.
TEST(FeatureGateTest, SystemEventsTurnOffExactlyFiveFeatures) {
  const std::set<Feature::Value> off = {Feature::realtimeDrag, Feature::pinchToClose, Feature::dockGestures,
                                        Feature::dockPreviews, Feature::switcher};
  ASSERT_EQ(std::size(Feature::allCases), 19u);
  for (auto backend : WindowControlBackend::allCases) {
    ScopedWindowControlBackend scope(backend);
    for (auto feature : Feature::allCases) {
      SCOPED_TRACE(std::string(Feature(feature).name()) + " with " + WindowControlBackend(backend).name());
      bool expected = backend == WindowControlBackend::accessibility || !off.count(feature);
      EXPECT_EQ(FeatureGate::isAvailable(feature), expected);
      // The optional carries the reason for being unavailable, so an empty one means the feature
      // can be used.
      EXPECT_EQ(FeatureGate::availability(feature).has_value(), !expected);
      if (!expected) {
        EXPECT_EQ(FeatureGate::availability(feature), FeatureUnavailableReason::notIncluded);
      }
    }
  }
}

// Switches the backend between two questions about the same feature, so an answer remembered from
// the first would fail the second.
TEST(FeatureGateTest, ChangingTheBackendChangesTheNextAnswer) {
  ScopedWindowControlBackend scope(WindowControlBackend::systemEvents);
  EXPECT_FALSE(FeatureGate::isAvailable(Feature::switcher));
  WindowControlBackend::setCurrent(WindowControlBackend::accessibility);
  EXPECT_TRUE(FeatureGate::isAvailable(Feature::switcher));
  // Ordinals count from zero: 18 is the last place among the 19 features.
  EXPECT_EQ(Feature(Feature::extendedActions).ordinal(), 18);
}

TEST(TriggerSourceTest, RawValuesRoundTripExactly) {
  ASSERT_EQ(std::size(TriggerSource::allCases), 15u);
  for (auto source : TriggerSource::allCases) {
    EXPECT_EQ(TriggerSource::fromRawValue(TriggerSource(source).rawValue()), source);
  }
  // Matching is case-sensitive, and the next check shows that a leading space is not trimmed away.
  EXPECT_EQ(TriggerSource::fromRawValue("HotkeyMouseScroll"), std::nullopt);
  EXPECT_EQ(TriggerSource::fromRawValue(" keyboard"), std::nullopt);
  // The run of capitals in externalURL becomes one word, url, not three separate letters.
  EXPECT_EQ(TriggerSource(TriggerSource::externalURL).analyticsName(), "external_url");
  EXPECT_EQ(TriggerSource(TriggerSource::hotkeyTrackpadGesture).analyticsName(), "hotkey_trackpad_gesture");
  int automatic = 0;
  // The bool adds 0 or 1, so the sum is the number of sources that count as automatic.
  for (auto source : TriggerSource::allCases) automatic += TriggerSource(source).isWorkspaceAutomatic();
  EXPECT_EQ(automatic, 2);
  EXPECT_TRUE(TriggerSource(TriggerSource::workspaceAutomation).isWorkspaceAutomatic());
}

TEST(TriggerPresentationTest, RawValues) {
  EXPECT_EQ(TriggerPresentation::fromRawValue("previewFirst"), TriggerPresentation::previewFirst);
  EXPECT_EQ(TriggerPresentation::fromRawValue("preview"), std::nullopt);
  EXPECT_EQ(TriggerPresentation(TriggerPresentation::animated).rawValue(), "animated");
}

// Only four modifier bits take part in the comparison. For option with Caps Lock, 0x90000 masked
// with 0x1e0000 leaves 0x80000, which matches; with Command, 0x180000 keeps both bits and does
// not.
TEST(GestureTriggerModifierTest, MatchesOnlyItsOwnModifierAmongTheFour) {
  struct Case {
    GestureTriggerModifier::Value modifier;
    std::uint64_t flags;
    bool matches;
  };
  const Case cases[] = {
      {GestureTriggerModifier::option, 0x80000, true},
      {GestureTriggerModifier::option, 0x180000, false},           // with Command
      {GestureTriggerModifier::option, 0x80000 | 0x10000, true},   // Caps Lock does not matter
      {GestureTriggerModifier::option, 0x80000 | 0x800000, true},  // nor fn
      {GestureTriggerModifier::command, 0x100000, true},
      {GestureTriggerModifier::command, 0x180000, false},
      {GestureTriggerModifier::shift, 0, false},
  };
  for (const Case& c : cases) {
    // The trace prints the flags in decimal, so 0x80000 appears as 524288.
    SCOPED_TRACE(std::string(GestureTriggerModifier(c.modifier).rawValue()) + " " + std::to_string(c.flags));
    EXPECT_EQ(GestureTriggerModifier(c.modifier).matches(c.flags), c.matches);
  }
  EXPECT_EQ(GestureTriggerModifier::fromRawValue("control"), GestureTriggerModifier::control);
  EXPECT_EQ(GestureTriggerModifier::fromRawValue("ctrl"), std::nullopt);
  // The mask is the sum of Shift 0x20000, Control 0x40000, Option 0x80000 and Command 0x100000;
  // Caps Lock 0x10000 and fn 0x800000 lie outside it.
  EXPECT_EQ(GestureTriggerModifier::relevantFlags, 0x1e0000u);
}

}  // namespace
}  // namespace quillmere
