// The configurations of what changed between two snapshots, as the library change report makes them:
// for every kind of edit, each key whose configurations differ between the whole lists is in the
// difference, and the difference holds exactly the whole lists' configurations of its keys.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/backends/WindowControlBackend.h"
#include "kit/analytics/AnalyticsCustomizationSnapshot.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "kit/vocabulary/BuiltinCycle.h"
#include "kit/vocabulary/DefaultPaletteActions.h"
#include "kit/vocabulary/DefaultShortcuts.h"

namespace quillmere {
namespace {

using Configurations = std::vector<AnalyticsConfiguration>;

// Keeps a list for each key, not one value, because two workspaces may carry the same id.
// Comparing the lists then also compares how many there are and their order.
std::map<std::string, Configurations> byKey(const Configurations& list) {
  std::map<std::string, Configurations> out;
  for (const auto& c : list) out[c.key].push_back(c);
  return out;
}

// One slot, half the screen wide and full height, with its left edge at x: workspace("W1", 0.1)
// has the action id workspace.place.W1 and covers 0.1 to 0.6 of the width. The slot id is random,
// so two calls with the same arguments still differ in it.
LibraryRuntimeSnapshot::Workspace workspace(const std::string& id, double x) {
  LibraryRuntimeSnapshot::Workspace w;
  w.actionID = ActionID("workspace.place." + id);
  w.name = id;
  WorkspaceSlot slot;
  slot.id = UUID::random();
  slot.app = AppIdentifier{"com.example.editor", std::nullopt};
  slot.frameFraction = NormalizedRect(x, 0, 0.5, 1);
  w.content.slots.push_back(slot);
  return w;
}

// A library with something of every kind, user content referred to from bindings, the palette and a cycle.
LibraryRuntimeSnapshot library() {
  // The user content is referred to as follows: W0 by a gesture, W1 by a shortcut, W2 by the
  // palette, W3 by a cycle, layout A by a shortcut and the cycle, layout B by the palette. The
  // edits in the tests count on this when they remove one of them.
  LibraryRuntimeSnapshot s;
  for (const auto& [id, shortcut] : DefaultShortcuts::defaultKeyBindings()) s.shortcutBindings[id] = shortcut;
  std::int64_t order = 0;
  for (const auto& cycle : BuiltinCycle::all()) s.cycles[cycle.actionID()] = {cycle.name, cycle.defaultMemberIDs(), true, order++};
  // The position in the vector equals the number in the id, so the edits can pick W1 as
  // workspaces[1]. The left edges are 0, 0.1, 0.2 and 0.3.
  for (int i = 0; i < 4; ++i) s.workspaces.push_back(workspace("W" + std::to_string(i), 0.1 * i));
  s.customLayouts[ActionID("layout.place.custom.A")] = {"A", GridRect(0, 0, 6, 6), 1, 1};
  s.customLayouts[ActionID("layout.place.custom.B")] = {"B", GridRect(6, 0, 6, 6), 2, 2};
  s.shortcutBindings[ActionID("workspace.place.W1")] = KeyboardShortcut{18, 0x100000};
  s.shortcutBindings[ActionID("layout.place.custom.A")] = KeyboardShortcut{19, 0x100000};
  s.paletteConfig.orderedActionIDs = {ActionID("workspace.place.W2"), ActionID("layout.place.custom.B")};
  s.cycles[ActionID("layout.cycle.mine")] = {"Mine", {ActionID("layout.place.custom.A"), ActionID("workspace.place.W3")}, false, 9};
  s.gestureMappings["swipeUp"][0] = ActionID("workspace.place.W0");
  return s;
}

TEST(ConfigurationDifferenceTest, EveryChangedKeyIsInTheDifferenceWithItsWholeConfigurations) {
  using S = LibraryRuntimeSnapshot;
  // Each edit is applied alone to a new library. The first changes nothing and shows that equal
  // snapshots pass the same checks.
  const std::vector<std::pair<const char*, std::function<void(S&)>>> edits = {
      {"nothing", [](S&) {}},
      {"a workspace's slot moved", [](S& s) { s.workspaces[1].content.slots[0].frameFraction.x = 0.9; }},
      {"a workspace renamed only", [](S& s) { s.workspaces[0].name = "Renamed"; }},
      {"a workspace added", [](S& s) { s.workspaces.push_back(workspace("W9", 0.5)); }},
      {"a bound workspace removed", [](S& s) { s.workspaces.erase(s.workspaces.begin() + 1); }},
      {"a workspace in the palette removed", [](S& s) { s.workspaces.erase(s.workspaces.begin() + 2); }},
      {"a workspace in a cycle removed", [](S& s) { s.workspaces.erase(s.workspaces.begin() + 3); }},
      {"a workspace a gesture runs removed", [](S& s) { s.workspaces.erase(s.workspaces.begin()); }},
      {"a second workspace of one id", [](S& s) { s.workspaces.push_back(workspace("W1", 0.7)); }},
      {"a custom layout's rectangle", [](S& s) { s.customLayouts[ActionID("layout.place.custom.B")].gridRect = GridRect(0, 6, 6, 6); }},
      {"a bound custom layout removed", [](S& s) { s.customLayouts.erase(ActionID("layout.place.custom.A")); }},
      {"a custom layout added", [](S& s) { s.customLayouts[ActionID("layout.place.custom.C")] = {"C", GridRect(0, 0, 3, 3), 3, 3}; }},
      {"a shortcut bound", [](S& s) { s.shortcutBindings[ActionID("workspace.place.W3")] = KeyboardShortcut{20, 0x100000}; }},
      {"a default shortcut removed", [](S& s) { s.shortcutBindings.erase(DefaultShortcuts::defaultKeyBindings().begin()->first); }},
      {"the palette reordered", [](S& s) { std::swap(s.paletteConfig.orderedActionIDs[0], s.paletteConfig.orderedActionIDs[1]); }},
      {"a cycle's members", [](S& s) { s.cycles[ActionID("layout.cycle.mine")].memberIDs.pop_back(); }},
      {"a cycle made built in", [](S& s) { s.cycles[ActionID("layout.cycle.mine")].isBuiltin = true; }},
      {"a cycle removed", [](S& s) { s.cycles.erase(ActionID("layout.cycle.mine")); }},
      {"the gesture trigger", [](S& s) { s.triggerSettings.gestureTriggerModifier = GestureTriggerModifier::command; }},
      {"a gesture level", [](S& s) { s.gestureLevels.levels[1].aux = GestureTriggerModifier::shift; }},
      {"a gesture binding", [](S& s) { s.gestureMappings["swipeDown"][1] = ActionID("layout.place.custom.B"); }},
  };
  // Stays in force for the whole loop, so that the whole lists and the differences are all made
  // under one backend.
  ScopedWindowControlBackend backend{WindowControlBackend::accessibility};
  for (const auto& [what, edit] : edits) {
    const S before = library();
    S after = before;  // shares what the edit leaves alone, as the next snapshot after a write does
    edit(after);
    // The whole lists are the reference. They are made without the difference code's entry point,
    // and every expectation below is derived from them.
    const auto wholeBefore = byKey(AnalyticsCustomizationSnapshot::configurations(before));
    const auto wholeAfter = byKey(AnalyticsCustomizationSnapshot::configurations(after));
    const auto difference = AnalyticsCustomizationSnapshot::changedConfigurations(before, after);
    const auto partBefore = byKey(difference.before);
    const auto partAfter = byKey(difference.after);
    std::set<std::string> keys;
    // Keys come from all four lists, so a key that the difference names but neither whole list has
    // would be caught as well.
    for (const auto* list : {&wholeBefore, &wholeAfter, &partBefore, &partAfter})
      for (const auto& [key, _] : *list) keys.insert(key);
    std::set<std::string> listed;
    for (const auto* list : {&difference.before, &difference.after})
      for (const auto& c : *list) listed.insert(c.key);
    for (const auto& key : keys) {
      // A key missing from a list reads as an empty list, which lets additions and removals go
      // through the same comparison. For the added W9 the whole list before gives nothing and the
      // one after gives one entry, so the key must be listed with exactly that.
      auto get = [&](const std::map<std::string, Configurations>& m) {
        auto it = m.find(key);
        return it == m.end() ? Configurations{} : it->second;
      };
      // This holds in one direction only: a changed key must be listed, but a listed key need not
      // have changed. What is listed has to be complete, though, which the two comparisons below
      // check.
      if (get(wholeBefore) != get(wholeAfter)) {
        EXPECT_TRUE(listed.count(key)) << what << ": " << key << " changed";
      }
      if (!listed.count(key)) continue;
      EXPECT_EQ(get(partBefore), get(wholeBefore)) << what << ": " << key;
      EXPECT_EQ(get(partAfter), get(wholeAfter)) << what << ": " << key;
    }
    EXPECT_TRUE(std::is_sorted(difference.after.begin(), difference.after.end(),
                               [](const auto& a, const auto& b) { return a.key < b.key; }))
        << what;
    // The same with the counted ids kept by a caller: new, left at the list before, at the list after,
    // and at a list of another library of the same length.
    AnalyticsWorkspaceIDCounts counts;
    // Built on its own and not copied from before, so it has as many workspaces with the same
    // action ids but different slot ids.
    const S elsewhere = library();
    // The order of the four matters, since the counts carry over from round to round. The first
    // starts with empty counts, and the third needs no preparation because the second round's call
    // has just gone from before to after.
    for (const char* kept : {"new", "before", "after", "another library's"}) {
      // The result is dropped; comparing a list with itself serves only to bring the counts to
      // that list.
      if (std::string_view(kept) == "before") AnalyticsCustomizationSnapshot::changedConfigurations(before, before, &counts);
      if (std::string_view(kept) == "another library's") AnalyticsCustomizationSnapshot::changedConfigurations(elsewhere, elsewhere, &counts);
      const auto withCounts = AnalyticsCustomizationSnapshot::changedConfigurations(before, after, &counts);
      EXPECT_EQ(withCounts.before, difference.before) << what << ", counts kept at " << kept;
      EXPECT_EQ(withCounts.after, difference.after) << what << ", counts kept at " << kept;
    }
  }
}

TEST(ConfigurationDifferenceTest, CountsKeptFromWriteToWriteGiveWhatCountingAfreshGives) {
  using S = LibraryRuntimeSnapshot;
  // One library written again and again, each snapshot a copy of the last with one change, as the
  // library's rebuilds make them; both calls of a change's report use the same counts.
  const std::vector<std::pair<const char*, std::function<void(S&)>>> writes = {
      {"a workspace added", [](S& s) { s.workspaces.push_back(workspace("W9", 0.5)); }},
      {"one in the middle changed", [](S& s) { s.workspaces[2].content.slots[0].frameFraction.x = 0.8; }},
      {"a second workspace of an id the palette names", [](S& s) { s.workspaces.push_back(workspace("W2", 0.6)); }},
      {"the first of them removed", [](S& s) { s.workspaces.erase(s.workspaces.begin() + 2); }},
      {"the second given another id", [](S& s) { s.workspaces.back().actionID = ActionID("workspace.place.W8"); }},
      {"a workspace of a custom layout's id", [](S& s) { s.workspaces.push_back(workspace("x", 0.2)); s.workspaces.back().actionID = ActionID("layout.place.custom.A"); }},
      {"the first workspace removed", [](S& s) { s.workspaces.erase(s.workspaces.begin()); }},
      {"every workspace removed", [](S& s) { s.workspaces.clear(); }},
      {"two added", [](S& s) { s.workspaces.push_back(workspace("W0", 0.1)); s.workspaces.push_back(workspace("W3", 0.3)); }},
  };
  ScopedWindowControlBackend backend{WindowControlBackend::accessibility};
  // Lives outside the loop, so a count that goes wrong in one write is carried into the following
  // ones and shows up there.
  AnalyticsWorkspaceIDCounts counts;
  S before = library();
  for (const auto& [what, write] : writes) {
    S after = before;
    write(after);
    // Made without kept counts, as the result that both calls below must match.
    const auto afresh = AnalyticsCustomizationSnapshot::changedConfigurations(before, after);
    // The first call finds the counts as the previous write left them, the second finds them
    // already used for this very change. Neither may alter the answer.
    for (int call = 0; call < 2; ++call) {
      const auto kept = AnalyticsCustomizationSnapshot::changedConfigurations(before, after, &counts);
      EXPECT_EQ(kept.before, afresh.before) << what << ", call " << call;
      EXPECT_EQ(kept.after, afresh.after) << what << ", call " << call;
    }
    // The next write starts from this snapshot, which is also the list the kept counts were last
    // used for.
    before = after;
  }
}

TEST(ConfigurationDifferenceTest, WhatTheSnapshotsShareIsNotDescribed) {
  const LibraryRuntimeSnapshot before = library();
  LibraryRuntimeSnapshot after = before;
  // Moves the slot of W1 from 0.1 to 0.9. W1 also has a shortcut, but the shortcut names only the
  // id, so its configuration stays the same and the workspace is the one entry expected on each
  // side.
  after.workspaces[1].content.slots[0].frameFraction.x = 0.9;
  const auto difference = AnalyticsCustomizationSnapshot::changedConfigurations(before, after);
  ASSERT_EQ(difference.after.size(), 1u);
  EXPECT_EQ(difference.after[0].key, "workspace.place.W1");
  ASSERT_EQ(difference.before.size(), 1u);
  // The key is the same on both sides, so the fingerprint is what tells the two states apart.
  EXPECT_NE(difference.before[0].fingerprint, difference.after[0].fingerprint);
}

}  // namespace
}  // namespace quillmere
