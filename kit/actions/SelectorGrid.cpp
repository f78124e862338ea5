/*
 * Sorts registered actions into the titled sections of a chooser. Each action passes the feature
 * and trigger filters, gets a descriptor, and is then given a section and possibly a rank. The
 * finished options wait in one flat list while small records, kept per section, remember where
 * each one lies. Once all actions are read, the records are sorted and the options moved out into
 * their sections. The fixed section order drives both the bucket numbering and the order of the
 * result.
 */
#include "kit/actions/SelectorGrid.h"

#include <algorithm>
#include <array>
#include <map>

#include "core/services/Logger.h"
#include "kit/vocabulary/Localized.h"

namespace quillmere {

// Derived from the action at every call, so it follows the action's present content.
ActionPresentationGroup RegisteredAction::presentationGroup() const { return ActionPresentationGroups::of(action); }

namespace {

using P = PresetLayout;
using Chunk = ActionLayoutDisplayChunk;

// Indexed by the enum's number, so the names must keep the order of ActionLayoutDisplayChunk. They
// also end up in section ids and string table keys, so changing one changes both.
constexpr std::string_view kChunkNames[] = {"general", "halves", "thirds", "twoThirds", "quarters",
                                             "fourths", "sixths", "eighths", "ninths"};

// Rank 0 to 33; the fourths, sixths, eighths and ninths have none and keep their input order.
constexpr P::Value kPresetOrder[] = {
    P::fill, P::almostMaximize, P::center, P::maximizeHeight, P::maximizeWidth, P::fillAvailableSpace,
    P::centerSixtyPercent, P::centerSeventyPercent, P::centerEightyPercent, P::leftHalf, P::rightHalf, P::topHalf,
    P::bottomHalf, P::horizontalCenterHalf, P::verticalCenterHalf, P::topLeftQuarter, P::topRightQuarter,
    P::bottomLeftQuarter, P::bottomRightQuarter, P::leftThird, P::horizontalCenterThird, P::rightThird, P::topThird,
    P::verticalCenterThird, P::bottomThird, P::leftTwoThirds, P::rightTwoThirds, P::centerTwoThirds,
    P::topTwoThirds, P::bottomTwoThirds, P::topLeftTwoThirds, P::topRightTwoThirds, P::bottomLeftTwoThirds,
    P::bottomRightTwoThirds};

// A position's index here is its rank in the positions section, 0 for center to 8 for bottomRight.
constexpr MovePosition::Value kPositionOrder[] = {MovePosition::center,   MovePosition::top,      MovePosition::bottom,
                                                  MovePosition::left,     MovePosition::right,    MovePosition::topLeft,
                                                  MovePosition::topRight, MovePosition::bottomLeft,
                                                  MovePosition::bottomRight};
// One past the last rank of kPositionOrder, which puts the system's centring action straight after
// the nine positions. It has to grow if that list does.
constexpr int kSystemCentreRank = 9;

// The index in kPresetOrder is the rank; a preset that is not listed gets none and so sorts behind
// the ranked ones.
std::optional<int> presetRank(P preset) {
  for (std::size_t i = 0; i < std::size(kPresetOrder); ++i)
    if (kPresetOrder[i] == preset) return static_cast<int>(i);
  return std::nullopt;
}

std::optional<int> positionRank(MovePosition position) {
  for (std::size_t i = 0; i < std::size(kPositionOrder); ++i)
    if (kPositionOrder[i] == position) return static_cast<int>(i);
  return std::nullopt;
}

// The section index in selectorSectionOrder of each kind.
std::size_t sectionIndex(const SelectorSectionKind& kind) {
  // A kind that is not in the order gives order.size(), one past the last section, and the caller
  // must test for that before indexing.
  const auto& order = selectorSectionOrder();
  return static_cast<std::size_t>(std::find(order.begin(), order.end(), kind) - order.begin());
}

// Where a collected option goes in its section: the prioritized actions first, then the ranked ones by
// rank, then the rest; within each, in the order the actions came. The position is also the option's
// index among those collected, so the options themselves are moved once, into their place.
struct Collected {
  // Outweighs the rank: a prioritized option without a rank still precedes one with rank 0 that is
  // not prioritized.
  bool prioritized;
  std::optional<int> rank;
  std::size_t position;
};

// Say rightHalf, leftHalf and topHalf arrive in that order with topHalf prioritized. Their ranks
// are 10, 9 and 11, and the result is topHalf, leftHalf, rightHalf.
bool comesBefore(const Collected& a, const Collected& b) {
  if (a.prioritized != b.prioritized) return a.prioritized;
  if (a.rank && b.rank && *a.rank != *b.rank) return *a.rank < *b.rank;
  if (a.rank.has_value() != b.rank.has_value()) return a.rank.has_value();
  return a.position < b.position;
}

// Moves the chosen entries out of the shared options list, leaving the list's length and indexes
// as they were so that other sections can still find theirs. An index may appear in one section
// only, or a moved-from option would be shown.
std::vector<SelectorGridOption> orderedOptions(std::vector<Collected> collected, std::vector<SelectorGridOption>& options) {
  // Positions differ, so the order is total and a plain sort keeps equal ranks in their input order.
  std::sort(collected.begin(), collected.end(), comesBefore);
  std::vector<SelectorGridOption> out;
  out.reserve(collected.size());
  for (const Collected& c : collected) out.push_back(std::move(options[c.position]));
  return out;
}

}  // namespace

std::string_view ActionLayoutDisplayChunks::rawValue(Chunk chunk) { return kChunkNames[static_cast<std::size_t>(chunk)]; }

// The match is exact, including case; a name outside the list gives none.
std::optional<Chunk> ActionLayoutDisplayChunks::fromRawValue(std::string_view raw) {
  for (auto c : allCases)
    if (rawValue(c) == raw) return c;
  return std::nullopt;
}

// The presets are sorted by explicit cases, and whatever is not listed falls to ninths. A new
// preset of another family therefore needs its own case here, because the default would accept it
// silently.
Chunk ActionLayoutDisplayChunks::of(PresetLayout preset) {
  switch (preset) {
    case P::fill: case P::almostMaximize: case P::center: case P::centerSixtyPercent: case P::centerSeventyPercent:
    case P::centerEightyPercent: case P::maximizeHeight: case P::maximizeWidth: case P::fillAvailableSpace:
      return Chunk::general;
    case P::leftHalf: case P::rightHalf: case P::topHalf: case P::bottomHalf: case P::horizontalCenterHalf:
    case P::verticalCenterHalf:
      return Chunk::halves;
    case P::leftThird: case P::rightThird: case P::horizontalCenterThird: case P::topThird: case P::bottomThird:
    case P::verticalCenterThird:
      return Chunk::thirds;
    case P::leftTwoThirds: case P::rightTwoThirds: case P::centerTwoThirds: case P::topTwoThirds:
    case P::bottomTwoThirds: case P::topLeftTwoThirds: case P::topRightTwoThirds: case P::bottomLeftTwoThirds:
    case P::bottomRightTwoThirds:
      return Chunk::twoThirds;
    case P::topLeftQuarter: case P::topRightQuarter: case P::bottomLeftQuarter: case P::bottomRightQuarter:
      return Chunk::quarters;
    case P::firstFourth: case P::secondFourth: case P::thirdFourth: case P::fourthFourth: case P::leftThreeFourths:
    case P::centerThreeFourths: case P::rightThreeFourths:
      return Chunk::fourths;
    case P::topLeftSixth: case P::topCenterSixth: case P::topRightSixth: case P::bottomLeftSixth:
    case P::bottomCenterSixth: case P::bottomRightSixth:
      return Chunk::sixths;
    case P::topLeftEighth: case P::topCenterLeftEighth: case P::topCenterRightEighth: case P::topRightEighth:
    case P::bottomLeftEighth: case P::bottomCenterLeftEighth: case P::bottomCenterRightEighth:
    case P::bottomRightEighth:
      return Chunk::eighths;
    default:
      return Chunk::ninths;
  }
}

// The visitor needs an overload for each alternative of the variant, so adding a kind of section
// fails to compile until it has an id here. The chunk ids begin with
// "settings.library.layoutCategory.", which is not the prefix of their title keys.
std::string SelectorSectionKind::id() const {
  struct Visitor {
    std::string operator()(const CustomLayouts&) const { return "custom-layouts"; }
    std::string operator()(Chunk c) const {
      return "settings.library.layoutCategory." + std::string(ActionLayoutDisplayChunks::rawValue(c));
    }
    std::string operator()(const Positions&) const { return "position-layouts"; }
    std::string operator()(ActionPresentationGroup g) const { return std::string(ActionPresentationGroups::rawValue(g)); }
    std::string operator()(const Cycles&) const { return "layout-cycles"; }
  };
  return std::visit(Visitor{}, value);
}

std::string SelectorSectionKind::title() const {
  struct Visitor {
    std::string operator()(const CustomLayouts&) const {
      // No English default here: the shipped table carries these headings, else the key shows.
      return appshell::localized("settings.library.custom", "settings.library.custom", "Custom Layouts");
    }
    std::string operator()(Chunk c) const {
      // For the halves the key is "settings.library.category.halves", and it is passed as its own
      // fallback.
      const std::string key = "settings.library.category." + std::string(ActionLayoutDisplayChunks::rawValue(c));
      return appshell::localized(key, key, "Layout chunk heading");
    }
    std::string operator()(const Positions&) const {
      return appshell::localized("settings.library.position", "settings.library.position", "Position section heading");
    }
    std::string operator()(ActionPresentationGroup g) const { return ActionPresentationGroups::title(g); }
    // Unlike the other headings looked up here, this one has an English fallback.
    std::string operator()(const Cycles&) const {
      return appshell::localized("settings.selector.cycle", "Cycle", "Cycle layouts section");
    }
  };
  return std::visit(Visitor{}, value);
}

// The place of a kind in this list is its bucket number in the builder and its place on screen.
// Each kind must occur once, since the lookup stops at the first match, and a presentation group
// left out of it has its actions dropped from the chooser. The list is built on first use and
// shared from then on.
const std::vector<SelectorSectionKind>& selectorSectionOrder() {
  using K = SelectorSectionKind;
  using G = ActionPresentationGroup;
  static const std::vector<K> order{
      K{K::CustomLayouts{}}, K{Chunk::general},   K{Chunk::halves},    K{K::Positions{}},  K{G::layouts},
      K{G::window},          K{G::display},       K{K::Cycles{}},      K{G::adjustments},  K{Chunk::quarters},
      K{Chunk::thirds},      K{Chunk::twoThirds}, K{G::restore},       K{Chunk::fourths},  K{Chunk::sixths},
      K{Chunk::eighths},     K{Chunk::ninths}};
  return order;
}

// Filtered from the section order rather than written out, so a group added or moved there shows
// up here in the same place.
const std::vector<ActionPresentationGroup>& selectorSectionGroups() {
  static const std::vector<ActionPresentationGroup> groups = [] {
    std::vector<ActionPresentationGroup> out;
    for (const auto& k : selectorSectionOrder())
      if (const auto* g = std::get_if<ActionPresentationGroup>(&k.value)) out.push_back(*g);
    return out;
  }();
  return groups;
}

// The builder uses this as a filter, so a source missing from the workspace list hides workspaces
// from a chooser opened for that source.
std::vector<TriggerSource> allowedTriggerSources(const Action& action) {
  if (action.kind() == Action::Kind::workspace) {
    return {TriggerSource::keyboard,           TriggerSource::menuBar,           TriggerSource::displayTopologyChange,
            TriggerSource::workspaceAutomation, TriggerSource::workspaceSwitcher, TriggerSource::settingsPane,
            TriggerSource::externalURL};
  }
  return std::vector<TriggerSource>(std::begin(TriggerSource::allCases), std::end(TriggerSource::allCases));
}

// Runs in two passes: the first filters the actions and files each survivor under a section, the
// second sorts and emits the sections that received something. The order of the input matters, as
// it settles ties within a section.
std::vector<SelectorGridSection> buildSelectorGridSections(const std::vector<RegisteredAction>& actions,
                                                           const std::unordered_set<ActionID>& prioritizedActionIDs,
                                                           std::optional<TriggerSource> allowedTriggerSource,
                                                           FeatureAvailability isFeatureAvailable,
                                                           UnavailableReasonLookup unavailableReason) {
  using K = SelectorSectionKind;
  const auto& order = selectorSectionOrder();
  // Runs parallel to the section order, one bucket for each section, including those that stay
  // empty.
  std::vector<std::vector<Collected>> collected(order.size());
  std::vector<SelectorGridOption> options;
  options.reserve(actions.size());
  for (const auto& registered : actions) {
    if (auto feature = registered.id.requiredFeature()) {
      // A hook passed by the caller replaces the feature gate entirely; the gate is asked only
      // when the hook is empty.
      const bool available = isFeatureAvailable ? isFeatureAvailable(*feature) : FeatureGate::isAvailable(*feature);
      // A missing feature removes the action from the result, whereas an unavailable reason
      // further down keeps it listed with the reason attached.
      if (!available) continue;
    }
    if (allowedTriggerSource) {
      // Only a workspace narrows its sources.
      const auto sources = allowedTriggerSources(registered.action);
      if (std::find(sources.begin(), sources.end(), *allowedTriggerSource) == sources.end()) continue;
    }
    auto descriptor = ActionViewDescriptor::make(registered.action);
    // An action that cannot be described is logged and skipped, so the others still appear.
    if (!descriptor) {
      Logger::error("Failed to resolve action descriptor for id '" + registered.id.rawValue() + "'", "SelectorGrid",
                    "buildSelectorGridSections(from:prioritizedActionIDs:allowedTriggerSource:isFeatureAvailable:)");
      continue;
    }
    // The display name serves as both title and accessibility label. The descriptor is moved from
    // here and must not be read afterwards.
    SelectorGridOption option{registered.id.rawValue(), registered.displayName, std::move(descriptor),
                              registered.displayName, std::nullopt, std::nullopt};
    if (unavailableReason) option.unavailableReason = unavailableReason(registered.id);

    const ActionPresentationGroup group = registered.presentationGroup();
    // Stays empty for actions without a layout and for layouts that are neither a listed preset
    // nor a ranked move; these keep their input order behind the ranked ones.
    std::optional<int> rank;
    std::optional<K> kind;
    const LayoutAction* layout = registered.action.layout();
    if (layout) {
      if (const PlacementSpec* place = layout->place(); place && place->preset()) rank = presetRank(*place->preset());
      if (const MoveAction* move = layout->move()) {
        if (move->movePosition()) rank = positionRank(*move->movePosition());
        else if (move->isMacOSCenter()) rank = kSystemCentreRank;
      }
    }
    // The id is tested before the content, so an action with the cycle prefix goes to the cycles
    // even when its layout would fit another section. The rank found above still applies there.
    if (registered.id.hasPrefix(ActionID::cyclePrefix)) {
      kind = K{K::Cycles{}};
    } else if (!layout) {
      kind = K{group};
    } else if (const PlacementSpec* place = layout->place(); place && place->custom()) {
      kind = K{K::CustomLayouts{}};
    } else if (const MoveAction* move = layout->move(); move && (move->movePosition() || move->isMacOSCenter())) {
      // Moves of other sorts fall through to the section of their presentation group.
      kind = K{K::Positions{}};
    } else if (place && place->preset()) {
      // The place pointer was declared in the condition of an earlier branch and stays in scope
      // through the rest of the chain.
      kind = K{ActionLayoutDisplayChunks::of(*place->preset())};
    } else {
      kind = K{group};
    }
    const std::size_t index = sectionIndex(*kind);
    // Focus and workspaces have no section.
    if (index >= order.size()) continue;
    // The size is read before the option is appended, so it is the index the option is about to
    // take. Swapping these two statements would make each record point one too far. Actions
    // skipped above use up no index.
    collected[index].push_back(Collected{prioritizedActionIDs.count(registered.id) > 0, rank, options.size()});
    options.push_back(std::move(option));
  }

  std::vector<SelectorGridSection> sections;
  // Walking the order by index keeps bucket and heading together.
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (collected[i].empty()) continue;
    sections.push_back(
        SelectorGridSection{order[i].id(), order[i].title(), orderedOptions(std::move(collected[i]), options)});
  }
  return sections;
}

// Without a current registry the result is just the leading section, or empty when there is none.
// Neither hook is passed on, so availability comes from the feature gate and the built options
// carry no unavailable reason.
std::vector<SelectorGridSection> loadSelectorGridSections(const std::unordered_set<ActionID>& prioritizedActionIDs,
                                                          std::optional<SelectorGridSection> leadingSection,
                                                          std::optional<TriggerSource> allowedTriggerSource) {
  std::vector<SelectorGridSection> out;
  if (leadingSection) out.push_back(std::move(*leadingSection));
  const ActionRegistry* registry = ActionRegistry::current();
  if (!registry) return out;
  auto built = buildSelectorGridSections(registry->cachedAllActions(), prioritizedActionIDs, allowedTriggerSource);
  for (auto& s : built) out.push_back(std::move(s));
  return out;
}

}  // namespace quillmere
