// The selector sections over the real registry: their order, the ranks inside a section, the
// prioritised ids first, the feature and trigger-source filters, actions that have no section or no
// picture, the presentation groups and the picker grid's columns.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/services/Logger.h"
#include "kit/actions/ActionCatalog.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/actions/SelectorGrid.h"
#include "platform/Platform.h"
#include "platform/foundation/Localizer.h"
#include "quillmere_source_dir.h"

namespace quillmere {
namespace {

class SelectorGridTest : public ::testing::Test {
 protected:
  SelectorGridTest() {
    LibraryRuntimeSnapshot s;
    // Layout b is the older one, created at 1, and a follows at 2. Registry order is thus b before
    // a, the reverse of their ids, which lets the tests tell input order from a sort by id.
    s.customLayouts.emplace(ActionID("layout.place.custom.b"), custom("Right Column", GridRect{7, 0, 5, 12}, 1));
    s.customLayouts.emplace(ActionID("layout.place.custom.a"), custom("Left Column", GridRect{0, 0, 5, 12}, 2));
    catalog->update(s);
    registry = std::make_unique<ActionRegistry>(catalog);
  }
  static LibraryRuntimeSnapshot::CustomLayout custom(std::string name, GridRect rect, double created) {
    // The one time serves as both the creation and the update time.
    return LibraryRuntimeSnapshot::CustomLayout{std::move(name), rect, created, created};
  }
  // The snapshot has no workspace, so one is appended by hand. Without it the checks that
  // workspaces are left out would pass for want of any. The list is a copy, and the registry's
  // cached one stays as it was.
  std::vector<RegisteredAction> actions() const {
    auto all = registry->cachedAllActions();
    all.push_back(RegisteredAction{ActionID("workspace.place.W1"), Action(WorkspaceAction{"W1", {}}), "Desk", std::nullopt});
    return all;
  }
  static std::vector<std::string> ids(const std::vector<SelectorGridSection>& sections) {
    std::vector<std::string> out;
    for (const auto& s : sections) out.push_back(s.id);
    return out;
  }
  // Points into the vector passed in, so the result is valid only as long as that vector. Null
  // means that there is no such section.
  static const SelectorGridSection* section(const std::vector<SelectorGridSection>& sections, std::string_view id) {
    for (const auto& s : sections)
      if (s.id == id) return &s;
    return nullptr;
  }
  // Cuts the prefix only from the ids that begin with it and leaves the others whole. With
  // "layout.move.position." the id "layout.move.position.top" becomes "top", while
  // "layout.move.macOSCenter" stays as it is. The default empty prefix removes nothing.
  static std::vector<std::string> optionIDs(const SelectorGridSection& s, std::string_view strip = {}) {
    std::vector<std::string> out;
    for (const auto& o : s.options) out.push_back(o.id.substr(o.id.rfind(strip) == 0 ? strip.size() : 0));
    return out;
  }
  static bool allAvailable(Feature) { return true; }

  // The clock moves on by one at each reading, starting with 101, so no two readings are equal.
  std::shared_ptr<ActionCatalog> catalog{std::make_shared<ActionCatalog>([t = 100.0]() mutable { return t += 1; })};
  std::unique_ptr<ActionRegistry> registry;
};

TEST_F(SelectorGridTest, SectionsComeInTheFixedOrderWithoutFocusOrWorkspaces) {
  EXPECT_TRUE(buildSelectorGridSections({}, {}).empty());
  // The availability check is passed in, so the result does not depend on which features the
  // default hook would allow.
  const auto sections = buildSelectorGridSections(actions(), {}, std::nullopt, allAvailable);
  const std::vector<std::string> expected{
      "custom-layouts", "settings.library.layoutCategory.general", "settings.library.layoutCategory.halves",
      "position-layouts", "layouts", "window", "display", "layout-cycles", "adjustments",
      "settings.library.layoutCategory.quarters", "settings.library.layoutCategory.thirds",
      "settings.library.layoutCategory.twoThirds", "restore", "settings.library.layoutCategory.fourths",
      "settings.library.layoutCategory.sixths", "settings.library.layoutCategory.eighths",
      "settings.library.layoutCategory.ninths"};
  // Every kind the registry fills, in order; "layouts" holds what is neither chunk nor position.
  std::vector<std::string> got = ids(sections);
  // The expected order is reduced to the sections that are present, so a kind the registry does
  // not fill is tolerated. A section out of order, repeated or not in the list still makes the
  // comparison fail.
  std::vector<std::string> wanted;
  for (const auto& id : expected)
    if (std::find(got.begin(), got.end(), id) != got.end()) wanted.push_back(id);
  EXPECT_EQ(got, wanted);
  // The comparison above would also hold for a nearly empty result; this keeps it meaningful.
  EXPECT_GE(got.size(), 15u);
  for (const auto& s : sections) {
    for (const auto& o : s.options) {
      // A prefix search from position 0: the result is 0 only when the id begins with the text.
      EXPECT_NE(o.id.rfind("core.focus.", 0), 0u) << o.id;
      EXPECT_NE(o.id.rfind("workspace.place.", 0), 0u) << o.id;
      EXPECT_EQ(o.title, o.accessibilityLabel);
      EXPECT_TRUE(o.descriptor);
      EXPECT_FALSE(o.caption);
      // No hook for the reasons was given, so no option carries one.
      EXPECT_FALSE(o.unavailableReason);
    }
  }
  // The full order has as many kinds as the list above has ids, whether or not the registry fills
  // them.
  EXPECT_EQ(selectorSectionOrder().size(), 17u);
  EXPECT_EQ(selectorSectionGroups(),
            (std::vector<ActionPresentationGroup>{ActionPresentationGroup::layouts, ActionPresentationGroup::window,
                                                  ActionPresentationGroup::display, ActionPresentationGroup::adjustments,
                                                  ActionPresentationGroup::restore}));
}

TEST_F(SelectorGridTest, RanksOrderASectionWhateverTheInputOrderAndUnrankedKeepTheirs) {
  // With the input reversed, an order that matches the ranks cannot have been carried over from
  // the registry.
  auto reversed = actions();
  std::reverse(reversed.begin(), reversed.end());
  const auto sections = buildSelectorGridSections(reversed, {}, std::nullopt, allAvailable);
  const auto* positions = section(sections, "position-layouts");
  ASSERT_TRUE(positions);
  // The macOS centre has an id outside the position prefix, so it appears unstripped, and it ranks
  // after the nine positions.
  EXPECT_EQ(optionIDs(*positions, "layout.move.position."),
            (std::vector<std::string>{"center", "top", "bottom", "left", "right", "topLeft", "topRight", "bottomLeft",
                                      "bottomRight", "layout.move.macOSCenter"}));
  const auto* halves = section(sections, "settings.library.layoutCategory.halves");
  ASSERT_TRUE(halves);
  // The catalogue has no vertical centre half; an absent action is simply missing.
  EXPECT_EQ(optionIDs(*halves, "layout.place.preset."),
            (std::vector<std::string>{"leftHalf", "rightHalf", "topHalf", "bottomHalf", "horizontalCenterHalf"}));
  // No rank: the fourths come in the (reversed) input order, as do the custom layouts.
  const auto* fourths = section(sections, "settings.library.layoutCategory.fourths");
  ASSERT_TRUE(fourths);
  // The expected order is gathered from the reversed input with the same chunk lookup, so the test
  // names no fourths and holds when the catalogue gains one.
  std::vector<std::string> inputOrder;
  // An action may have no layout, a layout no placement and a placement no preset, as with a
  // custom rectangle, so each is tested before it is used.
  for (const auto& a : reversed)
    if (const auto* p = a.action.layout() ? a.action.layout()->place() : nullptr; p && p->preset() &&
        ActionLayoutDisplayChunks::of(*p->preset()) == ActionLayoutDisplayChunk::fourths)
      inputOrder.push_back(a.id.rawValue());
  EXPECT_EQ(optionIDs(*fourths), inputOrder);
  const auto* customs = section(sections, "custom-layouts");
  ASSERT_TRUE(customs);
  // The registry gives b before a, so the reversed input gives a before b.
  EXPECT_EQ(optionIDs(*customs), (std::vector<std::string>{"layout.place.custom.a", "layout.place.custom.b"}));
}

TEST_F(SelectorGridTest, PrioritisedIDsLeadTheirSection) {
  // The set has no order of its own. It only says which ids go to the front of their section, so
  // one id is picked for each of two sections.
  const std::unordered_set<ActionID> first{ActionID("layout.place.preset.rightHalf"), ActionID("layout.place.custom.a")};
  const auto sections = buildSelectorGridSections(actions(), first, std::nullopt, allAvailable);
  // The right half moves ahead of the left half, which outranks it otherwise, and the others keep
  // their ranks behind it.
  EXPECT_EQ(optionIDs(*section(sections, "settings.library.layoutCategory.halves"), "layout.place.preset."),
            (std::vector<std::string>{"rightHalf", "leftHalf", "topHalf", "bottomHalf", "horizontalCenterHalf"}));
  // These have no rank, and input order would put b first, so a leads here only because it is
  // prioritised.
  EXPECT_EQ(optionIDs(*section(sections, "custom-layouts")),
            (std::vector<std::string>{"layout.place.custom.a", "layout.place.custom.b"}));
}

TEST_F(SelectorGridTest, AnUnavailableFeatureDropsItsActionsAndTheirEmptySection) {
  const auto all = buildSelectorGridSections(actions(), {}, std::nullopt, allAvailable);
  // The hook refuses two features, each of which supplies all the options of one section.
  const auto without = buildSelectorGridSections(actions(), {}, std::nullopt,
                                                 [](Feature f) { return f != Feature::customLayouts && f != Feature::cycle; });
  // Both sections have to disappear, not stay behind empty, and the order of the others must not
  // move.
  auto expected = ids(all);
  std::erase(expected, std::string("custom-layouts"));
  std::erase(expected, std::string("layout-cycles"));
  EXPECT_EQ(ids(without), expected);

  // The default hook lets every registered action through.
  const auto gated = buildSelectorGridSections(actions(), {});
  EXPECT_EQ(gated, all);
}

TEST_F(SelectorGridTest, TriggerSourcesNarrowOnlyWorkspaces) {
  const auto all = buildSelectorGridSections(actions(), {}, std::nullopt, allAvailable);
  // The palette is not among the sources a workspace allows, yet its result equals the unfiltered
  // one, because workspaces have no section in the grid to be dropped from.
  for (TriggerSource source : {TriggerSource::palette, TriggerSource::trackpadGesture, TriggerSource::keyboard})
    EXPECT_EQ(buildSelectorGridSections(actions(), {}, source, allAvailable), all) << source.rawValue();
  // A workspace allows 7 sources and a preset layout 15, so the narrowing lies with the workspace
  // kind.
  EXPECT_EQ(allowedTriggerSources(Action(WorkspaceAction{"W", {}})).size(), 7u);
  EXPECT_EQ(allowedTriggerSources(Action(PresetLayout::leftHalf)).size(), 15u);
  const auto ws = allowedTriggerSources(Action(WorkspaceAction{"W", {}}));
  EXPECT_EQ(std::count(ws.begin(), ws.end(), TriggerSource::palette), 0);
}

TEST_F(SelectorGridTest, AnActionWithoutAPictureIsSkippedWithOneErrorLine) {
  Logger::Options options;
  options.debuggerAttached = true;  // the history keeps every level
  options.echoToStandardOutput = false;
  Logger logger(std::move(options));
  // For this scope the code under test logs to the local logger, so its history holds the lines to
  // be counted.
  Logger::ScopedShared shared(logger);
  // One action whose inline grid has no picture, and one from the registry that does. The second
  // shows that a skipped action does not end the build.
  std::vector<RegisteredAction> list{
      RegisteredAction{ActionID("layout.place.grid.x"), Action(PlacementSpec::inlineGrid(GridRect{0, 0, 3, 3})), "Grid",
                       std::nullopt},
      registry->cachedAllActions().front()};
  // This hook gives a reason for each id it is asked about. Unlike the availability check before
  // it, a reason does not remove the option; it is stored in the option.
  const auto sections = buildSelectorGridSections(list, {}, std::nullopt, allAvailable,
                                                  [](const ActionID&) { return FeatureUnavailableReason::notIncluded; });
  ASSERT_EQ(sections.size(), 1u);
  ASSERT_EQ(sections[0].options.size(), 1u);
  EXPECT_EQ(sections[0].options[0].unavailableReason, FeatureUnavailableReason::notIncluded);
  // Only the error level counts, so lines of other levels may be logged without breaking the test.
  // Exactly one is expected, for the one action that was skipped.
  int errors = 0;
  for (const auto& e : logger.history())
    if (e.level == LogLevel::error) {
      ++errors;
      EXPECT_EQ(e.message, "Failed to resolve action descriptor for id 'layout.place.grid.x'");
    }
  EXPECT_EQ(errors, 1);
}

TEST_F(SelectorGridTest, SectionTitlesComeFromTheShippedTableOrTheirKeys) {
  auto shipped = platform::Localizer::fromFile(std::string(QUILLMERE_SOURCE_DIR) + "/resources/strings/en.json");
  ASSERT_TRUE(shipped) << shipped.error();
  // Built before a localizer is installed, so titles fall back to their keys. Some keys are dotted
  // paths and others, such as "Window", already read as a title.
  const auto bare = buildSelectorGridSections(actions(), {}, std::nullopt, allAvailable);
  ASSERT_TRUE(section(bare, "custom-layouts"));
  EXPECT_EQ(section(bare, "custom-layouts")->title, "settings.library.custom");
  ASSERT_TRUE(section(bare, "window"));
  EXPECT_EQ(section(bare, "window")->title, "Window");
  EXPECT_EQ(SelectorSectionKind{SelectorSectionKind::Cycles{}}.title(), "Cycle");
  // The record keeps a pointer to this copy. The copy and the record are declared before the
  // scoped installation, so they are destroyed after it and the pointer stays valid while it is in
  // use.
  platform::Localizer localizer = *shipped;
  platform::Platform record;
  record.localizer = &localizer;
  platform::ScopedPlatform installed(record);
  const auto titled = buildSelectorGridSections(actions(), {}, std::nullopt, allAvailable);
  struct Case {
    const char* id;
    const char* title;
  };
  // A sample of both sorts of section: those named for themselves and those whose id is a layout
  // category key.
  for (const Case c : {Case{"custom-layouts", "Custom Layouts"}, Case{"position-layouts", "Position"},
                       Case{"settings.library.layoutCategory.twoThirds", "Two Thirds"},
                       Case{"settings.library.layoutCategory.general", "General"}, Case{"adjustments", "Adjustments"}}) {
    ASSERT_TRUE(section(titled, c.id)) << c.id;
    EXPECT_EQ(section(titled, c.id)->title, c.title);
  }
}

TEST(ActionPresentationGroupTest, GroupsByKindRawValuesAndGridColumns) {
  struct Case {
    Action action;
    ActionPresentationGroup group;
  };
  // The kind alone does not decide the group: both a nudge and a move to a position are move
  // actions, but the nudge belongs to the adjustments and the position to the layouts.
  const Case cases[] = {
      {Action(LayoutAction(MoveAction(NudgeDirection::left))), ActionPresentationGroup::adjustments},
      {Action(LayoutAction(MoveAction(MovePosition::topLeft))), ActionPresentationGroup::layouts},
      {Action(LayoutAction(MoveAction::macOSCenter())), ActionPresentationGroup::layouts},
      {Action(LayoutAction(ResizeAction::allCases[0])), ActionPresentationGroup::adjustments},
      {Action(CycleAction{"c", "C"}), ActionPresentationGroup::layouts},
      {Action(WorkspaceAction{"w", {}}), ActionPresentationGroup::workspaces},
      {Action(PresetLayout::fill), ActionPresentationGroup::layouts},
  };
  for (const auto& c : cases) EXPECT_EQ(ActionPresentationGroups::of(c.action), c.group);
  // The raw values are matched with their case, so the capitalised form gives nothing.
  EXPECT_FALSE(ActionPresentationGroups::fromRawValue("Layouts"));
  EXPECT_EQ(ActionPresentationGroups::fromRawValue("layouts"), ActionPresentationGroup::layouts);
  EXPECT_EQ(ActionPresentationGroups::title(ActionPresentationGroup::restore), "Restore");

  // Two columns of 160 with 12 between them need 2 * 160 + 12 = 332, so 331 leaves room for one
  // column only.
  EXPECT_EQ(ActionPickerGridColumns::count(331), 1);
  EXPECT_EQ(ActionPickerGridColumns::count(332), 2);
  EXPECT_DOUBLE_EQ(ActionPickerGridColumns::columnWidth(332), 160);
  // A third column would need 3 * 160 + 2 * 12 = 504, so 500 still gives two. Sharing the width
  // would make each (500 - 12) / 2 = 244, which is cut to the limit of 220.
  EXPECT_EQ(ActionPickerGridColumns::count(500), 2);
  EXPECT_DOUBLE_EQ(ActionPickerGridColumns::columnWidth(500), 220);  // each column grows up to 220

  // Goes through the full list of chunks, so a new one whose raw value cannot be read back fails
  // here.
  for (auto chunk : ActionLayoutDisplayChunks::allCases)
    EXPECT_EQ(ActionLayoutDisplayChunks::fromRawValue(ActionLayoutDisplayChunks::rawValue(chunk)), chunk);
  EXPECT_FALSE(ActionLayoutDisplayChunks::fromRawValue("Halves"));
  EXPECT_EQ(ActionLayoutDisplayChunks::of(PresetLayout::fillAvailableSpace), ActionLayoutDisplayChunk::general);
  // The size decides the chunk, not the corner the preset sits in.
  EXPECT_EQ(ActionLayoutDisplayChunks::of(PresetLayout::bottomRightTwoThirds), ActionLayoutDisplayChunk::twoThirds);
  EXPECT_EQ(ActionLayoutDisplayChunks::of(PresetLayout::midCenterNinth), ActionLayoutDisplayChunk::ninths);
}

}  // namespace
}  // namespace quillmere
