// The display rules of the workspace triggers: the topology's JSON form, "same displays", the two
// fingerprints, the classification of a change and the candidate rules.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "WorkspaceTestSupport.h"
#include "kit/vocabulary/DisplayTopology.h"
#include "kit/workspaces/WorkspaceDisplayChange.h"
#include "kit/workspaces/WorkspaceDisplayPicker.h"
#include "kit/workspaces/WorkspaceDisplaySignature.h"

namespace quillmere {
namespace {

using namespace workspace_test;
using Info = DisplayTopology::DisplayInfo;
using json = nlohmann::json;
using Change = WorkspaceDisplayChange;
using Decision = WorkspaceDisplayPicker::Decision;
using T = WorkspaceTrigger;

// Leaves the name and the visible frame unset; tests that need them fill in the fields themselves.
Info display(Rect frame, bool primary, std::optional<std::string> uuid = std::nullopt) {
  return Info{frame, primary, std::move(uuid), std::nullopt, std::nullopt};
}
DisplayTopology topology(std::vector<Info> displays) { return DisplayTopology{std::move(displays)}; }

// An unset field must be missing from the written object, not present as null.
TEST(DisplayTopologyJSONTest, OptionalKeysAreLeftOutAndReadBackAsAbsent) {
  // The visible frame is the one optional field set here, so it alone should join the two required
  // keys. The uuid and the name are left out.
  DisplayTopology plain = topology({Info{Rect(0, 0, 1728, 1117), true, std::nullopt, std::nullopt, Rect(0, 25, 1728, 1092)}});
  json written = plain.encode();
  ASSERT_EQ(written["displays"].size(), 1u);
  std::set<std::string> keys;
  for (const auto& [key, value] : written["displays"][0].items()) keys.insert(key);
  EXPECT_EQ(keys, (std::set<std::string>{"frame", "isPrimary", "visibleFrame"}));
  // A rectangle is written as two pairs, the origin and then the size.
  EXPECT_EQ(written["displays"][0]["frame"], json::parse("[[0, 0], [1728, 1117]]"));
  EXPECT_EQ(DisplayTopology::decode(written), plain);

  // Reading is more lenient than writing: a null uuid counts as absent and an unknown key is
  // skipped. Negative and fractional coordinates come through unchanged.
  auto stored = DisplayTopology::decode(json::parse(
      R"({"displays": [{"frame": [[-1920, 0.5], [1920, 1080]], "isPrimary": false, "uuid": null, "extra": 1}]})"));
  ASSERT_EQ(stored.displays.size(), 1u);
  EXPECT_EQ(stored.displays[0], display(Rect(-1920, 0.5, 1920, 1080), false));
}

// One bad display spoils the whole document. In the second text the first display is complete and
// the other lacks isPrimary, yet decoding throws and does not return the good one. The others lack
// the list, give the frame as an object, leave out a size value, or use a string for the flag.
TEST(DisplayTopologyJSONTest, ADamagedDocumentGivesNoTopologyAtAll) {
  for (const char* text : {
           R"({})",
           R"({"displays": [{"frame": [[0, 0], [10, 10]], "isPrimary": true}, {"frame": [[10, 0], [10, 10]]}]})",
           R"({"displays": [{"frame": {"x": 0, "y": 0, "width": 10, "height": 10}, "isPrimary": true}]})",
           R"({"displays": [{"frame": [[0, 0], [10]], "isPrimary": true}]})",
           R"({"displays": [{"frame": [[0, 0], [10, 10]], "isPrimary": "yes"}]})",
       }) {
    SCOPED_TRACE(text);
    EXPECT_ANY_THROW(DisplayTopology::decode(json::parse(text)));
  }
}

// Two rules are at work: equal uuids settle the matter in any order, and otherwise displays are
// paired by frame and primary flag.
TEST(DisplayTopologyTest, SameDisplaysByUUIDsElseByGeometryWithinEightPoints) {
  const Info a = display(Rect(0, 0, 1728, 1117), true, "A");
  const Info b = display(Rect(1728, 0, 1920, 1080), false, "B");
  const Info c = display(Rect(-1920, 0, 1920, 1080), false, "C");
  struct Case {
    const char* name;
    DisplayTopology connected, saved;
    bool same;
  };
  // Takes the display by value, so the shared a and b stay as they are. Passing a new uuid rules
  // out a match by uuid and forces the comparison by geometry.
  auto moved = [](Info d, double dx, std::optional<std::string> uuid) {
    d.frame = Rect(d.frame.x() + dx, d.frame.y(), d.frame.width(), d.frame.height());
    d.uuid = std::move(uuid);
    return d;
  };
  // Has the same frame as a but no uuid, so only the primary flag can tell them apart.
  Info aAsSecondary = display(a.frame, false);
  Info renamed = a;
  renamed.name = "Built-in";
  renamed.visibleFrame = Rect(0, 25, 1728, 1092);
  // The limit of 8 points is inclusive: frames moved from 0 to 8 and from 1728 to 1720 still
  // match, while 8.5 does not. The primary flag matters only when pairing by geometry; with equal
  // uuids a differing flag is ignored.
  const Case cases[] = {
      {"same uuids in another order", topology({a, b, c}), topology({a, c, b}), true},
      {"other uuids, frames within 8 points", topology({a, b}), topology({moved(a, 8, "X"), moved(b, -8, "Y")}), true},
      {"other uuids, 8.5 points off", topology({a, b}), topology({moved(a, 8.5, "X"), b}), false},
      {"primary flag differs", topology({display(a.frame, true)}), topology({aAsSecondary}), false},
      {"equal uuids win over a primary flag", topology({a}), topology({display(a.frame, false, "A")}), true},
      {"different counts", topology({a, b}), topology({a}), false},
      {"names and visible frames do not count", topology({renamed}), topology({a}), true},
      {"no uuid on one side pairs by geometry", topology({display(a.frame, true), b}), topology({a, b}), true},
      {"two empty topologies", topology({}), topology({}), true},
      {"empty against one display", topology({}), topology({a}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The connected displays are the receiver and the saved ones the argument. Keep the two sides
    // this way round, because pairing by geometry follows the saved order.
    EXPECT_EQ(c.connected.hasSameDisplays(c.saved), c.same);
  }
}

TEST(DisplayTopologyTest, GeometryPairingIsGreedyInTheSavedOrder) {
  // Saved x=4 takes connected x=0, the first within reach; saved x=-4 is then 12 points from the x=8 left
  // over. Greedy pairing answers false although x=4 with x=8 and x=-4 with x=0 would pair.
  const DisplayTopology connected = topology({display(Rect(0, 0, 100, 100), false), display(Rect(8, 0, 100, 100), false)});
  EXPECT_FALSE(connected.hasSameDisplays(
      topology({display(Rect(4, 0, 100, 100), false), display(Rect(-4, 0, 100, 100), false)})));
  // The same displays saved in the other order succeed: x=-4 can only reach x=0, being 12 points
  // from x=8, which leaves x=8 for x=4, 4 points away.
  EXPECT_TRUE(connected.hasSameDisplays(
      topology({display(Rect(-4, 0, 100, 100), false), display(Rect(4, 0, 100, 100), false)})));
}

TEST(DisplayTopologyTest, ConfigurationSignatureSortsPrimaryFirstThenUUIDThenFrame) {
  // No display starts at its sorted place, so an unsorted result cannot pass by luck.
  const DisplayTopology t = topology({display(Rect(100, 0, 50, 50), false, "B"), display(Rect(0, 0, 100, 100), true, "Z"),
                                      display(Rect(-50, 0, 50, 50), false), display(Rect(150, 0, 50, 50), false, "A")});
  const auto signature = t.configurationSignature();
  std::vector<std::string> order;
  for (const auto& e : signature.entries) order.push_back(e.uuid.value_or("-"));
  // Z leads because it is primary, although its uuid sorts last. The display without a uuid comes
  // before those with one, and A at x=150 precedes B at x=100, so the uuid counts before the
  // frame.
  EXPECT_EQ(order, (std::vector<std::string>{"Z", "-", "A", "B"}));
  EXPECT_EQ(signature.entries[0].width, 100);
  DisplayTopology reordered = t;
  std::reverse(reordered.displays.begin(), reordered.displays.end());
  EXPECT_EQ(reordered.configurationSignature(), signature);
  // Equal signatures must have equal hashes, or lookups in a hashed container would miss them.
  EXPECT_EQ(reordered.configurationSignature().hash(), signature.hash());
  // After the reversal the first display is A, formerly at y=0. Half a point is enough to make the
  // signatures differ, although hasSameDisplays would accept such a shift.
  reordered.displays[0].frame = Rect(150, 0.5, 50, 50);
  EXPECT_NE(reordered.configurationSignature(), signature) << "exact comparison";
}

TEST(DisplaySignatureTest, EntriesRoundOutwards) {
  // Each edge is rounded away from the centre, and the size is taken from the rounded edges. Left
  // -19.5 becomes -20 and right 0.5 becomes 1, giving width 21; top 0.2 becomes 0 and bottom 10.2
  // becomes 11, giving height 11. The leading dash stands for a missing uuid.
  EXPECT_EQ(WorkspaceDisplaySignature::entry(display(Rect(-19.5, 0.2, 20, 10), false)), "-|-20,0,21x11|secondary");
  EXPECT_EQ(WorkspaceDisplaySignature::entry(display(Rect(0, 0, 1728, 1117), true)), "-|0,0,1728x1117|primary");
}

// Equal entries mean unchanged. If they differ, the uuids decide whether the same displays were
// rearranged or others took their place.
TEST(DisplayChangeTest, ClassifiesByTheUUIDsOfTheEntries) {
  using S = WorkspaceDisplaySignature;
  const Info a = display(Rect(0, 0, 100, 100), true, "A");
  const Info b = display(Rect(100, 0, 100, 100), false, "B");
  const Info c = display(Rect(200, 0, 100, 100), false, "C");
  const Info bMoved = display(Rect(100, 50, 100, 100), false, "B");
  // These have the same frames as a and b but no uuids, for the cases where displays cannot be
  // told apart by identity.
  const Info x = display(Rect(0, 0, 100, 100), true);
  const Info y = display(Rect(100, 0, 100, 100), false);
  const Info yResized = display(Rect(100, 0, 300, 200), false);
  struct Case {
    const char* name;
    std::optional<S> previous;
    S current;
    Change expected;
  };
  // A missing previous signature is not the same as an empty one: the first case is a first pass
  // even though no display is connected. Missing uuids compare as equal to each other, so resizing
  // y from 100x100 to 300x200 reads as a rearrangement and not as a replacement.
  const Case cases[] = {
      {"no previous, even for no displays", std::nullopt, S(std::vector<Info>{}), Change::noPreviousSignature},
      {"equal", S({a, b}), S({b, a}), Change::unchanged},
      {"same uuids, one moved", S({a, b}), S({a, bMoved}), Change::sameDisplaysRearranged},
      {"one replaced", S({a, b}), S({a, c}), Change::differentDisplays},
      {"without uuids, sizes change", S({x, y}), S({x, yResized}), Change::sameDisplaysRearranged},
      {"a third added", S({a, b}), S({a, b, c}), Change::differentDisplays},
      {"a uuid-less display among others", S({a, y}), S({a, yResized}), Change::sameDisplaysRearranged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(classify(c.previous, c.current), c.expected);
  }
}

// ---- Candidate rules ----------------------------------------------------------------------------------------

const std::vector<Info> kHere{display(Rect(0, 0, 1728, 1117), true, "A"), display(Rect(1728, 0, 1920, 1080), false, "B")};
// A single display with another uuid, so it matches kHere neither by uuid nor by count.
const std::vector<Info> kElsewhere{display(Rect(0, 0, 2560, 1440), true, "C")};

// Builds a catalogue action whose id is the given text after the workspace.place. prefix. Without
// displays the content has no topology, and withSlot set to false gives a workspace with nothing
// to restore.
CatalogAction workspaceAction(const std::string& id, std::optional<std::vector<Info>> displays, bool autoApply,
                              std::set<T> triggers, double updatedAt = 0, bool withSlot = true) {
  WorkspaceContent content;
  if (withSlot) content.slots.push_back(slot("com.example.a"));
  if (displays) content.displayTopology = DisplayTopology{*displays};
  content.autoApplyOnTopologyMatch = autoApply;
  // An empty set is not stored, so the content keeps its default for a workspace with no triggers
  // chosen.
  if (!triggers.empty()) content.triggers = std::move(triggers);
  return CatalogAction{ActionID("workspace.place." + id), "WS " + id, CatalogActionContent(std::move(content)), 0, updatedAt};
}

// Of the four actions, the layout is not a workspace and the second workspace has no slots, so two
// remain, in catalogue order.
TEST(WorkspaceCandidatesTest, CandidatesSkipOtherActionsAndEmptyWorkspaces) {
  std::vector<CatalogAction> actions{
      workspaceAction("1", kHere, true, {T::wake, T::appLaunch}, 5),
      CatalogAction{ActionID("layout.place.preset.leftHalf"), "Left", CatalogActionContent::builtinAction(), 0, 0},
      workspaceAction("2", kHere, true, {T::login}, 0, false),
      workspaceAction("3", std::nullopt, false, {}),
  };
  auto list = WorkspaceDisplayPicker::candidates(actions);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].workspaceID, "workspace.place.1");
  // The automatic display switch appears as the displayConfiguration trigger. Wake is kept, while
  // appLaunch is dropped because it plays no part in display decisions.
  EXPECT_EQ(list[0].triggers, (std::set<T>{T::displayConfiguration, T::wake}));
  EXPECT_EQ(list[0].updatedAt, 5);
  EXPECT_EQ(list[1].topology, std::nullopt) << "kept; the decision ignores it";
}

// Each row gives the kind of change, the wake triggers of the pass, the catalogue and the
// connected displays, and expects a restore, an offer or nothing.
TEST(WorkspaceCandidatesTest, DecisionTable) {
  struct Case {
    const char* name;
    Change change;
    // Empty for a pass that no wake event started.
    std::set<T> wakeTriggers;
    std::vector<CatalogAction> actions;
    std::vector<Info> displays;
    Decision expected;
  };
  // An automatic match is restored without asking, and an offer is made only when the displays
  // differ and no match is automatic. The offer keeps the catalogue order 3, 1, 2 although the
  // dates are 9, 1 and 5; dates choose only between workspaces that would be restored. In that row
  // x is left out because it was saved for other displays, so its switch does not count.
  const Case cases[] = {
      {"a wake pass restores a workspace that has wake", Change::unchanged, {T::wake},
       {workspaceAction("1", kHere, false, {T::wake})}, kHere, Decision::restore("workspace.place.1")},
      {"the display switch alone does not restore on wake", Change::unchanged, {T::wake},
       {workspaceAction("1", kHere, true, {})}, kHere, Decision::none()},
      {"rearranged without wake triggers: nothing", Change::sameDisplaysRearranged, {},
       {workspaceAction("1", kHere, true, {T::wake, T::login})}, kHere, Decision::none()},
      {"the first pass restores on login", Change::noPreviousSignature, {},
       {workspaceAction("1", kHere, false, {T::login})}, kHere, Decision::restore("workspace.place.1")},
      {"equal dates: the smaller id wins", Change::differentDisplays, {},
       {workspaceAction("b", kHere, true, {}, 7), workspaceAction("a", kHere, true, {}, 7)}, kHere,
       Decision::restore("workspace.place.a")},
      {"the newest wins", Change::differentDisplays, {},
       {workspaceAction("a", kHere, true, {}, 1), workspaceAction("b", kHere, true, {}, 9)}, kHere,
       Decision::restore("workspace.place.b")},
      {"other displays, none automatic: offer all in catalogue order", Change::differentDisplays, {},
       {workspaceAction("3", kHere, false, {}, 9), workspaceAction("1", kHere, false, {}, 1),
        workspaceAction("2", kHere, false, {T::wake}, 5), workspaceAction("x", kElsewhere, true, {})},
       kHere, Decision::offer({"workspace.place.3", "workspace.place.1", "workspace.place.2"})},
      {"one automatic among them: restore it, offer nothing", Change::differentDisplays, {},
       {workspaceAction("3", kHere, false, {}), workspaceAction("1", kHere, true, {})}, kHere,
       Decision::restore("workspace.place.1")},
      {"other displays, none saved for them", Change::differentDisplays, {},
       {workspaceAction("1", kElsewhere, true, {})}, kHere, Decision::none()},
      {"a workspace without slots is never a candidate", Change::differentDisplays, {},
       {workspaceAction("1", kHere, true, {}, 0, false)}, kHere, Decision::none()},
      {"a wake pass never offers", Change::unchanged, {T::wake}, {workspaceAction("1", kHere, false, {})}, kHere,
       Decision::none()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The actions go through candidates first, as that step removes workspaces without slots; the
    // row about them depends on it.
    EXPECT_EQ(WorkspaceDisplayPicker::decide(c.change, c.wakeTriggers, WorkspaceDisplayPicker::candidates(c.actions),
                                             c.displays),
              c.expected);
  }
}

// Checks three catalogue queries against the same five workspaces, which differ in displays,
// triggers and slots.
TEST(WorkspaceCandidatesTest, BoundAndRestoringOnSameDisplaysAndMatching) {
  const auto empty = workspaceAction("empty", kHere, true, {}, 0, false);
  const auto wake = workspaceAction("wake", kHere, false, {T::wake});
  const auto login = workspaceAction("login", kHere, false, {T::login});
  const auto other = workspaceAction("other", kElsewhere, true, {});
  // Has the switch and a trigger but no saved displays, so it shows that triggers alone do not
  // bind a workspace to a set of displays.
  const auto bare = workspaceAction("bare", std::nullopt, true, {T::wake});
  const std::vector<CatalogAction> all{empty, wake, login, other, bare};

  // Keeps the order of the results, so the comparisons also check that they follow the catalogue.
  auto ids = [](const std::vector<CatalogAction>& actions) {
    std::vector<std::string> out;
    for (const auto& a : actions) out.push_back(a.id.rawValue());
    return out;
  };
  // One of the requested triggers is enough: the first workspace has the display switch and the
  // second has wake. The login workspace has neither, and the last two were not saved for these
  // displays.
  EXPECT_EQ(ids(workspacesBoundToDisplays(kHere, all, {T::displayConfiguration, T::wake})),
            (std::vector<std::string>{"workspace.place.empty", "workspace.place.wake"}))
      << "a workspace without slots can still be bound";
  // The workspace named empty has no wake trigger and is listed for its display switch, which
  // counts here along with the trigger asked for.
  EXPECT_EQ(ids(workspacesRestoringOnSameDisplays(login, all, {T::wake})),
            (std::vector<std::string>{"workspace.place.empty", "workspace.place.wake"}));
  // No workspace has the unlock trigger, so the display switch alone accounts for the one result.
  EXPECT_EQ(ids(workspacesRestoringOnSameDisplays(wake, all, {T::unlock})),
            (std::vector<std::string>{"workspace.place.empty"}))
      << "without the workspace itself";
  // Login brings in nothing, not even the login workspace, which has that trigger and the same
  // displays. The display switch is not added for it either, unlike for wake and unlock.
  EXPECT_TRUE(workspacesRestoringOnSameDisplays(wake, all, {T::login}).empty());
  EXPECT_TRUE(workspacesRestoringOnSameDisplays(bare, all, {T::wake}).empty()) << "saved without displays";

  // False needs proof of a mismatch: the workspace must be found, have saved displays, and those
  // must differ from the connected ones. The id may be given in full or without its prefix.
  EXPECT_TRUE(workspaceMatchesDisplays("workspace.place.wake", all, kHere));
  EXPECT_TRUE(workspaceMatchesDisplays("wake", all, kHere)) << "the id after the prefix";
  EXPECT_FALSE(workspaceMatchesDisplays("workspace.place.other", all, kHere));
  EXPECT_FALSE(workspaceMatchesDisplays("other", all, kHere));
  // An unknown id counts as a match, so a workspace no longer in the catalogue is not reported as
  // belonging to other displays.
  EXPECT_TRUE(workspaceMatchesDisplays("deleted", all, kElsewhere));
  // Found, but saved without displays, so there is nothing that could differ.
  EXPECT_TRUE(workspaceMatchesDisplays("bare", all, kElsewhere));
  // With an empty catalogue no id can be found, and the answer is again true.
  EXPECT_TRUE(workspaceMatchesDisplays("wake", {}, kElsewhere));
  EXPECT_TRUE(workspaceMatchesDisplays("WAKE", all, kElsewhere)) << "case-sensitive: no such workspace";
}

}  // namespace
}  // namespace quillmere
