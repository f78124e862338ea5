// The catalogue's list and index, the registry's core table, defaults and index, and the record coding.
#include <gtest/gtest.h>

#include <set>

#include <nlohmann/json.hpp>

#include "core/appearance/DecodingError.h"
#include "kit/actions/ActionCatalog.h"
#include "kit/actions/ActionRegistry.h"
#include "platform/Platform.h"
#include "platform/foundation/Localizer.h"
#include "quillmere_source_dir.h"

namespace quillmere {
namespace {

// Each catalogue gets a clock of its own that never repeats: t starts at 100 and is raised before
// it is returned, so the first reading is 101 and the next 102. The lambda has to be mutable
// because it keeps t inside itself.
std::shared_ptr<ActionCatalog> makeCatalog() {
  double t = 100;
  return std::make_shared<ActionCatalog>([t]() mutable { return t += 1; });
}

// The one time goes into both of the struct's last two fields, so a test that orders layouts by
// creation has a single number to choose.
LibraryRuntimeSnapshot::CustomLayout layout(std::string name, GridRect rect, double created) {
  return LibraryRuntimeSnapshot::CustomLayout{std::move(name), rect, created, created};
}

TEST(ActionCatalogTest, ANewCatalogueHoldsTheSixtyEightBuiltinsAndAnEmptyLibraryChangesNothing) {
  auto catalog = makeCatalog();
  // Asserted rather than expected, because the lines below read entries 8, 9 and the last by
  // position, which a shorter list could not answer.
  ASSERT_EQ(catalog->actions().size(), 68u);
  EXPECT_EQ(catalog->actionsIndex().size(), 68u);
  EXPECT_EQ(catalog->actions()[8].id.rawValue(), "layout.place.preset.bottomHalf");
  EXPECT_EQ(catalog->actions()[9].name, "Center Half");
  EXPECT_EQ(catalog->actions().back().id.rawValue(), "layout.move.position.center");
  EXPECT_FALSE(catalog->update(LibraryRuntimeSnapshot{}));
  EXPECT_TRUE(catalog->customPlacementActions().empty());
}

// The first four names come from the string table alone; every other one falls back to its English text.
TEST(ActionCatalogTest, TheFirstFourBuiltinNamesComeFromTheStringTable) {
  struct Row {
    const char* name;
    platform::Localizer localizer;
    std::vector<std::string> firstFive;
  };
  auto shipped = platform::Localizer::fromFile(std::string(QUILLMERE_SOURCE_DIR) + "/resources/strings/en.json");
  // The table below dereferences the result, so a file that could not be read has to end the test
  // here.
  ASSERT_TRUE(shipped) << shipped.error();
  // With an empty table the first four names come out as the keys themselves, while the fifth,
  // "Center 60%", reads the same in both rows since it never asks the table.
  const Row rows[] = {
      {"an empty table", platform::Localizer(),
       {"layout.leftHalf", "layout.rightHalf", "layout.fill", "layout.center", "Center 60%"}},
      {"the shipped English table", *shipped, {"Left Half", "Right Half", "Fill", "Center", "Center 60%"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The platform record takes a pointer to a localizer, so each row is copied into a local that
    // can be changed. It is declared before the scoped platform and so is destroyed after it, and
    // the pointer stays good for as long as it is installed.
    platform::Localizer localizer = row.localizer;
    platform::Platform record;
    record.localizer = &localizer;
    platform::ScopedPlatform installed(record);
    auto catalog = makeCatalog();
    std::vector<std::string> names;
    for (std::size_t i = 0; i < 5; ++i) names.push_back(catalog->actions()[i].name);
    EXPECT_EQ(names, row.firstFive);
  }
}

TEST(ActionCatalogTest, CustomLayoutsAreNormalisedValidatedAndOrdered) {
  auto catalog = makeCatalog();
  LibraryRuntimeSnapshot s;
  // The blanks around the key's last part are trimmed, so this layout is listed as
  // "layout.place.custom.abc".
  s.customLayouts.emplace(ActionID("layout.place.custom. abc "), layout("A", GridRect{0, 0, 12, 12}, 5));
  // Nothing is left of this id once it is trimmed, so the layout gets no entry.
  s.customLayouts.emplace(ActionID("layout.place.custom.   "), layout("Empty", GridRect{0, 0, 6, 6}, 1));
  // Unicode white space (no-break and ideographic spaces) is trimmed like the ASCII kind.
  s.customLayouts.emplace(ActionID("layout.place.custom.\u00A0\u3000"), layout("Wide spaces", GridRect{0, 0, 6, 6}, 1));
  // Column 11 plus width 2 reaches 13 in a grid of twelve columns, so the layout is left out
  // although its id is good.
  s.customLayouts.emplace(ActionID("layout.place.custom.wide"), layout("Wide", GridRect{11, 0, 2, 1}, 1));
  // The prefix is taken off by its length, not by its text: "layout.place.custom." has twenty
  // characters, so the twenty x's go and "-X" is what remains of the id.
  s.customLayouts.emplace(ActionID("xxxxxxxxxxxxxxxxxxxx-X"), layout("Short", GridRect{0, 0, 1, 1}, 5));
  s.customLayouts.emplace(ActionID("layout.place.custom.b"), layout("B", GridRect{6, 0, 6, 12}, 2));
  EXPECT_TRUE(catalog->update(s));
  auto custom = catalog->customPlacementActions();
  ASSERT_EQ(custom.size(), 3u);
  EXPECT_EQ(custom[0].id.rawValue(), "layout.place.custom.b");
  EXPECT_EQ(custom[1].id.rawValue(), "layout.place.custom.abc");  // equal times: by key
  // It ties with "abc" at time 5. The tie is settled by the snapshot's own keys, where "layout..."
  // comes before "xxx...". By the finished ids "-X" would come first, since "-" sorts before "a".
  EXPECT_EQ(custom[2].id.rawValue(), "layout.place.custom.-X");
  EXPECT_FALSE(catalog->update(s)) << "the same collections compute nothing";

  ActionRegistry registry(catalog);
  auto rects = ActionRegistry::unitRectsByActionID(registry);
  ASSERT_TRUE(rects.count(ActionID("layout.place.custom.b")));
  // The grid's columns 6 to 12 and rows 0 to 12, each divided by twelve, give x 0.5, y 0, width
  // 0.5 and height 1.
  EXPECT_EQ(rects.at(ActionID("layout.place.custom.b")).second, (NormalizedRect{0.5, 0, 0.5, 1}));
  EXPECT_FALSE(rects.count(ActionID("layout.move.position.center")));

  // Asked for some ids, the registry answers what the whole table holds for them, and nothing else.
  std::set<ActionID> preset;
  // Picks out the ids of the built-in placements, so that a question can mix one of them with a
  // custom layout without naming a particular preset.
  for (const auto& [id, entry] : rects)
    if (id.rawValue().find("custom") == std::string::npos) preset.insert(id);
  ASSERT_FALSE(preset.empty());
  // The third set holds one real action without a unit rectangle and one unknown id, and must come
  // back empty. The fourth asks for nothing and must get nothing, not the whole table.
  const std::vector<std::set<ActionID>> asked{{ActionID("layout.place.custom.b")},
                                              {*preset.begin(), ActionID("layout.place.custom.abc")},
                                              {ActionID("layout.move.position.center"), ActionID("no.such.action")},
                                              {}};
  for (const auto& ids : asked) {
    std::unordered_map<ActionID, std::pair<std::string, NormalizedRect>> expected;
    for (const ActionID& id : ids)
      if (rects.count(id)) expected.emplace(id, rects.at(id));
    EXPECT_EQ(ActionRegistry::unitRectsByActionID(registry, ids), expected) << ids.size() << " ids";
  }
}

// The registry lists its core table, then the catalogue's entries in their order; every entry is found by
// its id with its name, and carries the default shortcut the table gives its id (a custom layout none);
// every id of the default table is an action; an unknown id finds nothing.
TEST(ActionRegistryTest, TheListIsTheCoreTableThenTheCatalogueEachFoundByIdWithItsDefaultShortcut) {
  auto catalog = makeCatalog();
  LibraryRuntimeSnapshot s;
  s.customLayouts.emplace(ActionID("layout.place.custom.right"), layout("Right", GridRect{6, 0, 6, 12}, 1));
  catalog->update(s);
  ActionRegistry registry(catalog);
  const auto& all = registry.cachedAllActions();
  const auto& core = registry.coreActions();
  // The loops below index the list by the sizes of its two parts, so the sum has to hold first.
  ASSERT_EQ(all.size(), core.size() + catalog->actions().size());
  for (std::size_t i = 0; i < core.size(); ++i) EXPECT_EQ(all[i].id, core[i].id) << i;
  for (std::size_t i = 0; i < catalog->actions().size(); ++i) {
    EXPECT_EQ(all[core.size() + i].id, catalog->actions()[i].id) << i;
    EXPECT_EQ(all[core.size() + i].displayName, catalog->actions()[i].name) << i;
  }
  const auto& defaults = ActionRegistry::defaultShortcuts();
  for (const RegisteredAction& entry : all) {
    const auto found = registry.registeredAction(entry.id);
    ASSERT_TRUE(found) << entry.id.rawValue();
    EXPECT_EQ(found->displayName, entry.displayName);
    const auto d = defaults.find(entry.id);
    // An id missing from the defaults must give an empty optional, so an entry that picked up
    // another's shortcut fails here as surely as one that lost its own.
    EXPECT_EQ(found->defaultShortcut, d == defaults.end() ? std::nullopt : std::optional(d->second)) << entry.id.rawValue();
  }
  EXPECT_FALSE(registry.registeredAction(ActionID("layout.place.custom.right"))->defaultShortcut);
  for (const auto& [id, shortcut] : ActionRegistry::defaultShortcutTable()) EXPECT_TRUE(registry.registeredAction(id)) << id.rawValue();
  EXPECT_FALSE(registry.registeredAction(ActionID("")));
  EXPECT_FALSE(registry.registeredAction(ActionID("core.screen.nowhere")));
}

TEST(ActionRegistryTest, ResolutionOfCatalogueEntriesByContent) {
  WorkspaceContent content;
  // Each of these three ids fails its own kind of content: an unknown preset, a cycle id without
  // the dot after "cycle", and a custom id without the full "layout.place.custom." prefix.
  EXPECT_FALSE(ActionCatalog::action(CatalogAction{ActionID("layout.place.preset.nope"), "x", {}, 0, 0}));
  EXPECT_FALSE(ActionCatalog::action(CatalogAction{ActionID("layout.cyclex"), "x", CycleContent{}, 0, 0}));
  EXPECT_FALSE(ActionCatalog::action(CatalogAction{ActionID("custom.x"), "x", CustomPlacementContent{}, 0, 0}));
  // Workspace content is more lenient than the other kinds: an id without the prefix is given it,
  // so "plain" resolves to "workspace.place.plain". An id that has it already keeps it, and the
  // workspace's own id is what follows, here "1234".
  auto ws = ActionCatalog::action(CatalogAction{ActionID("plain"), "W", content, 0, 0});
  ASSERT_TRUE(ws && ws->workspace());
  EXPECT_EQ(ws->actionID().rawValue(), "workspace.place.plain");
  auto ws2 = ActionCatalog::action(CatalogAction{ActionID("workspace.place.1234"), "W", content, 0, 0});
  ASSERT_TRUE(ws2 && ws2->workspace());
  EXPECT_EQ(ws2->workspace()->id, "1234");
}

TEST(CatalogActionTest, EqualityCustomIDAndCoding) {
  CatalogAction a{ActionID("layout.place.custom.abc"), "A", CustomPlacementContent{GridRect{0, 0, 6, 6}}, 1, 2};
  CatalogAction b = a;
  b.updatedAt = 3;
  EXPECT_NE(a, b);
  EXPECT_EQ(a.customLayoutID(), "abc");
  // A bare prefix still counts as a custom layout id and answers an empty string, whereas an id of
  // another kind answers no value at all.
  EXPECT_EQ((CatalogAction{ActionID("layout.place.custom."), "", CustomPlacementContent{}, 0, 0}.customLayoutID()), "");
  EXPECT_FALSE((CatalogAction{ActionID("workspace.place.x"), "", WorkspaceContent{}, 0, 0}.customLayoutID()));
  EXPECT_EQ(CatalogAction::decode(a.encode()), a);
  CatalogAction c{ActionID("layout.cycle.x"), "C", CycleContent{{ActionID("a"), ActionID("b")}, 4}, 1, 1};
  EXPECT_EQ(CatalogAction::decode(c.encode()), c);

  EXPECT_EQ(CatalogActionContent::decode(nlohmann::json::parse(R"({"builtinAction":{},"other":1})")).kind(),
            CatalogActionContent::Kind::builtinAction);
  // Only known keys are counted, and exactly one is needed. The first two texts have none and the
  // third has two, so all three end in the same error, while the unknown "other" beside one known
  // key was accepted above.
  for (const char* bad : {"{}", R"({"other":{}})", R"({"builtinAction":{},"cycle":{"_0":{}}})"}) {
    try {
      CatalogActionContent::decode(nlohmann::json::parse(bad));
      ADD_FAILURE() << bad;
    } catch (const DecodingError& e) {
      EXPECT_EQ(e.description(), "Invalid number of keys found, expected one.") << bad;
    }
  }
  try {
    // One known key passes the count, so the failure comes later, when the payload inside it is
    // looked for.
    CatalogActionContent::decode(nlohmann::json::parse(R"({"customPlacement":{}})"));
    ADD_FAILURE();
  } catch (const DecodingError& e) {
    EXPECT_EQ(e.kind(), DecodingError::Kind::keyNotFound);
  }
}

}  // namespace
}  // namespace quillmere
