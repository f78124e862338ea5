// The sectioned choices every action chooser shows: the registered actions sorted into titled sections
// (custom layouts, the preset families, positions, the picker groups, cycles) in one fixed order, each
// section's options ranked, with the prioritised ids first; and the request with which a pane asks the
// selector sheet for one action. Main thread.
//
//   auto sections = buildSelectorGridSections(registry.cachedAllActions(), {}, TriggerSource::palette);
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "core/services/FeatureGate.h"
#include "core/services/TriggerVocabulary.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/ui/ActionPresentationGroup.h"
#include "kit/ui/ActionViewDescriptor.h"
#include "kit/vocabulary/PresetLayout.h"

namespace quillmere {

struct SelectorGridOption {
  std::string id;
  std::string title;
  std::optional<ActionViewDescriptor> descriptor;
  std::string accessibilityLabel;
  std::optional<std::string> caption;
  // Why the option cannot be chosen here; none when it can.
  std::optional<FeatureUnavailableReason> unavailableReason;

  friend bool operator==(const SelectorGridOption&, const SelectorGridOption&) = default;
};

struct SelectorGridSection {
  std::string id;
  std::string title;
  std::vector<SelectorGridOption> options;

  friend bool operator==(const SelectorGridSection&, const SelectorGridSection&) = default;
};

struct SelectorGridConfiguration {
  std::string title;
  // Empty when nothing is chosen.
  std::string selectedOptionID;
  bool allowsCustomLayoutCreation{false};
  std::function<std::vector<SelectorGridSection>()> loadSections;
  std::function<void(const std::string& optionID)> onSelect;
};

// The families the built-in presets are shown in.
enum class ActionLayoutDisplayChunk : std::uint8_t {
  general, halves, thirds, twoThirds, quarters, fourths, sixths, eighths, ninths,
};

struct ActionLayoutDisplayChunks {
  static constexpr ActionLayoutDisplayChunk allCases[] = {
      ActionLayoutDisplayChunk::general,  ActionLayoutDisplayChunk::halves,   ActionLayoutDisplayChunk::thirds,
      ActionLayoutDisplayChunk::twoThirds, ActionLayoutDisplayChunk::quarters, ActionLayoutDisplayChunk::fourths,
      ActionLayoutDisplayChunk::sixths,   ActionLayoutDisplayChunk::eighths,  ActionLayoutDisplayChunk::ninths};
  static std::string_view rawValue(ActionLayoutDisplayChunk chunk);
  static std::optional<ActionLayoutDisplayChunk> fromRawValue(std::string_view raw);
  // The family a preset is shown in; every preset has exactly one.
  static ActionLayoutDisplayChunk of(PresetLayout preset);
};

// A section the builder can produce.
struct SelectorSectionKind {
  struct CustomLayouts {
    friend bool operator==(const CustomLayouts&, const CustomLayouts&) = default;
  };
  struct Positions {
    friend bool operator==(const Positions&, const Positions&) = default;
  };
  struct Cycles {
    friend bool operator==(const Cycles&, const Cycles&) = default;
  };
  std::variant<CustomLayouts, ActionLayoutDisplayChunk, Positions, ActionPresentationGroup, Cycles> value;

  std::string id() const;
  std::string title() const;
  friend bool operator==(const SelectorSectionKind&, const SelectorSectionKind&) = default;
};

// The 17 sections, first to last.
const std::vector<SelectorSectionKind>& selectorSectionOrder();
// The groups that have a section, in that order: layouts, window, display, adjustments, restore.
const std::vector<ActionPresentationGroup>& selectorSectionGroups();

// The sources an action may be run from: seven for a workspace, all of them for the rest.
std::vector<TriggerSource> allowedTriggerSources(const Action& action);

using FeatureAvailability = std::function<bool(Feature)>;
using UnavailableReasonLookup = std::function<std::optional<FeatureUnavailableReason>(const ActionID&)>;

// Sections in selectorSectionOrder, empty ones left out. No availability hook: the feature gate's.
std::vector<SelectorGridSection> buildSelectorGridSections(const std::vector<RegisteredAction>& actions,
                                                           const std::unordered_set<ActionID>& prioritizedActionIDs,
                                                           std::optional<TriggerSource> allowedTriggerSource = std::nullopt,
                                                           FeatureAvailability isFeatureAvailable = {},
                                                           UnavailableReasonLookup unavailableReason = {});

// The same over the current library's registered actions, after the leading section when one is given.
std::vector<SelectorGridSection> loadSelectorGridSections(const std::unordered_set<ActionID>& prioritizedActionIDs,
                                                          std::optional<SelectorGridSection> leadingSection,
                                                          std::optional<TriggerSource> allowedTriggerSource);

}  // namespace quillmere
