// The catalogue and the registry after each change of the library: whether a change put only some
// workspaces' or custom layouts' entries in place or made every entry again, the catalogue holds what a new catalogue
// computes from the same snapshot, and the registry what a new registry builds over that one, with the
// same answer to whether anything changed and the same ids reported added and removed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/actions/ActionCatalog.h"
#include "kit/actions/ActionRegistry.h"

namespace quillmere {
namespace {

// The number is padded to twelve digits, so ids sort as text in the order of their numbers, which
// the steps with equal creation times depend on. The text is 52 characters long and fits the
// buffer with its terminator.
ActionID workspaceID(int n) {
  char text[64];
  std::snprintf(text, sizeof text, "workspace.place.00000000-0000-4000-8000-%012d", n);
  return ActionID(text);
}

// One slot is always filled, because a later step edits slots[0] directly. The app identifier
// carries n, so two workspaces differ in content as well as in id and name.
LibraryRuntimeSnapshot::Workspace workspace(int n, double createdAt, const std::string& name) {
  LibraryRuntimeSnapshot::Workspace w;
  w.actionID = workspaceID(n);
  w.name = name;
  w.createdAt = createdAt;
  w.updatedAt = createdAt;
  WorkspaceSlot slot;
  slot.app = AppIdentifier{"com.example.w" + std::to_string(n), std::nullopt};
  slot.frameFraction = NormalizedRect(0, 0, 0.5, 1);
  w.content.slots.push_back(slot);
  return w;
}

// The index of the workspace of that id in the snapshot's list.
std::size_t at(const LibraryRuntimeSnapshot& s, const ActionID& id) {
  // The first match wins, which matters while two workspaces share an id. A missing id is recorded
  // as a failure and answered with 0, so the test goes on but cannot pass.
  for (std::size_t i = 0; i < s.workspaces.size(); ++i)
    if (s.workspaces[i].actionID == id) return i;
  ADD_FAILURE() << "no workspace " << id.rawValue();
  return 0;
}

// The edit is made on a copy that then goes back through assign, so even an edit that does nothing
// still reaches the list as a replacement, just as saving an unchanged workspace would.
void change(LibraryRuntimeSnapshot& s, int n, const std::function<void(LibraryRuntimeSnapshot::Workspace&)>& edit) {
  const std::size_t i = at(s, workspaceID(n));
  auto w = s.workspaces[i];
  edit(w);
  s.workspaces.assign(i, std::move(w));
}

// The id may refer to the very element being erased, as in a call with front().actionID. That
// works because its index is found before erase begins.
void remove(LibraryRuntimeSnapshot& s, const ActionID& id) { s.workspaces.erase(s.workspaces.begin() + static_cast<std::ptrdiff_t>(at(s, id))); }

// Equal lists, a NaN time equal to a NaN time.
bool sameEntries(const std::vector<CatalogAction>& a, const std::vector<CatalogAction>& b) {
  // NaN is unequal to itself, so two entries without a time would never compare equal. Both sides
  // have it swapped for the same ordinary number, and a NaN against a real time still differs.
  auto time = [](double t) { return std::isnan(t) ? -1e300 : t; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    CatalogAction x = a[i], y = b[i];
    x.createdAt = time(x.createdAt);
    y.createdAt = time(y.createdAt);
    x.updatedAt = time(x.updatedAt);
    y.updatedAt = time(y.updatedAt);
    if (!(x == y)) return false;
  }
  return true;
}

// One change to the library together with the way it is expected to be absorbed. The change edits
// the snapshot that all earlier steps have already altered.
struct Step {
  const char* what;
  std::function<void(LibraryRuntimeSnapshot&)> change;
  bool inPlace;  // the catalogue puts some entries in place rather than making all again
  // Left empty, it means that the registry does as the catalogue does. A value of false beside a
  // true inPlace marks a step where the catalogue splices but the registry has to rebuild.
  std::optional<bool> registryInPlace{};  // the same of the registry, when it differs
};

TEST(CatalogSpliceTest, EveryChangeLeavesTheCatalogueAndRegistryAsNewOnesMakeThem) {
  // Captured by reference in the catalogue's clock, so a step can move the time between two
  // updates by assigning to this variable.
  double clock = 1000;
  auto now = [&clock] { return clock; };
  auto catalog = std::make_shared<ActionCatalog>(now);
  ActionRegistry registry(catalog);

  LibraryRuntimeSnapshot s;
  // Creation times run 100, 110 and so on up to 390. That leaves gaps of ten for later steps to
  // place a workspace into, such as 155 between the sixth and the seventh.
  for (int n = 0; n < 30; ++n) s.workspaces.push_back(workspace(n, 100 + 10 * n, "Workspace " + std::to_string(n)));
  s.workspaces.push_back(workspace(30, 150, "Same time as 5"));
  s.customLayouts.insert_or_assign(ActionID("layout.place.custom.A"), LibraryRuntimeSnapshot::CustomLayout{"A", GridRect(0, 0, 6, 6), 5, 5});
  s.cycles[ActionID("layout.cycle.maximize")] = LibraryRuntimeSnapshot::CycleEntry{"Cycle Maximize", {}, true, 0};
  s.cycles[ActionID("layout.cycle.user-mine")] = LibraryRuntimeSnapshot::CycleEntry{"Mine", {ActionID("layout.place.preset.fill")}, false, 3};
  catalog->update(s);
  // The registry was built before the library had anything in it, so it has to catch up here,
  // before the first step takes its counts.
  registry.rebuild();

  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The order of the steps is part of the test. Some build a state that the next ones rely on, and
  // pop_back takes away whatever was pushed last. The flag is false where ids repeat or a time is
  // NaN, where such a state is just being left, where two kinds of entry change together, and
  // where much of the list changes at once.
  const std::vector<Step> steps = {
      {"a workspace's content changes", [](auto& s) { change(s, 4, [](auto& w) { w.content.slots[0].frameFraction.x = 0.25; }); }, true},
      {"a workspace is renamed", [](auto& s) { change(s, 7, [](auto& w) { w.name = "Renamed"; }); }, true},
      {"a workspace is saved again as it was", [](auto& s) { change(s, 8, [](auto&) {}); }, true},
      {"a new workspace, the newest", [](auto& s) { s.workspaces.push_back(workspace(100, 900, "New")); }, true},
      {"a new workspace made before others", [](auto& s) { s.workspaces.push_back(workspace(101, 155, "Between")); }, true},
      {"a new workspace made at the time of another, its id after", [](auto& s) { s.workspaces.push_back(workspace(102, 150, "Tie")); }, true},
      {"a new workspace first in the list", [](auto& s) { s.workspaces.insert(s.workspaces.begin(), workspace(103, 50, "First")); }, true},
      {"a workspace goes", [](auto& s) { remove(s, workspaceID(12)); }, true},
      {"the first workspace goes", [](auto& s) { remove(s, s.workspaces.front().actionID); }, true},
      // Every workspace between the two is matched again, and put in place again.
      {"the first and the last workspaces go", [](auto& s) {
         // Workspace 103 has come and gone by now, so the front is workspace 0 and the back is
         // 102. The second call reads the list after the first erase.
         remove(s, s.workspaces.front().actionID);
         remove(s, s.workspaces.back().actionID);
       }, true},
      {"a workspace's creation moves it later", [](auto& s) { change(s, 3, [](auto& w) { w.createdAt = 255; }); }, true},
      {"two workspaces far apart change", [](auto& s) {
         // The entries between these two stay as they were, so this checks that two separate edits
         // in one update are both picked up and still need no whole computation.
         change(s, 1, [](auto& w) { w.name = "One"; });
         change(s, 28, [](auto& w) { w.name = "Twenty-eight"; });
       }, true},
      {"one workspace goes and another comes", [](auto& s) {
         // Workspace 20 was made at 300 and the new one at 205, so the place that empties and the
         // place that fills lie apart, and the entries between them shift by one.
         remove(s, workspaceID(20));
         s.workspaces.push_back(workspace(104, 205, "Instead"));
       }, true},
      {"the clock moves while a workspace changes", [&clock](auto& s) {
         // The fresh catalogue below reads the same variable, so entries spliced at 2000 are
         // compared with a list computed at 2000.
         clock = 2000;
         change(s, 5, [](auto& w) { w.name = "Later"; });
       }, true},
      {"the list is read again with equal workspaces", [](auto& s) {
         // Every element is equal but newly stored, as after reading the library again. The counts
         // at the end of the loop are compared only if update reports a change.
         LibraryRuntimeSnapshot::Workspaces copy;
         for (const auto& w : s.workspaces) copy.push_back(w);
         s.workspaces = copy;
       }, false},
      {"a workspace with the id of another", [](auto& s) { s.workspaces.push_back(workspace(9, 990, "Twin")); }, false},
      {"while two share an id, one changes", [](auto& s) { change(s, 10, [](auto& w) { w.name = "Ten"; }); }, false},
      {"the twin goes", [](auto& s) { s.workspaces.pop_back(); }, false},
      {"a workspace whose creation time is NaN", [nan](auto& s) { s.workspaces.push_back(workspace(105, nan, "No time")); }, false},
      {"while one has no time, another changes", [](auto& s) { change(s, 11, [](auto& w) { w.name = "Eleven"; }); }, false},
      {"the one without a time goes", [](auto& s) { s.workspaces.pop_back(); }, false},
      {"a workspace whose id lacks the prefix", [](auto& s) {
         // A workspace id without the prefix is one the catalogue lists as it stands. On its own
         // it clashes with nothing, so the registry can splice it in as well.
         auto w = workspace(106, 995, "Bare");
         w.actionID = ActionID("00000000-0000-4000-8000-000000000106");
         s.workspaces.push_back(w);
       }, true},
      {"and one whose id is that with the prefix", [](auto& s) {
         // To the catalogue this id and the bare one before it are two different ids. The registry
         // adds the prefix to the bare one, so both run as the same action, and it rebuilds for as
         // long as they share it.
         auto w = workspace(107, 996, "Prefixed");
         w.actionID = ActionID("workspace.place.00000000-0000-4000-8000-000000000106");
         s.workspaces.push_back(w);
       }, true, false},
      {"while two run as one action, one changes", [](auto& s) { change(s, 13, [](auto& w) { w.name = "Thirteen"; }); }, true, false},
      {"those two go", [](auto& s) {
         // The two were pushed last, so 107 goes first and then 106. The registry still rebuilds
         // this once, since it is leaving the state in which two entries were one action.
         s.workspaces.pop_back();
         s.workspaces.pop_back();
       }, true, false},
      {"a workspace changes with a custom layout", [](auto& s) {
         // Either of these edits alone would be put in place. Arriving in the same update, they
         // make the catalogue compute everything again.
         change(s, 14, [](auto& w) { w.name = "Fourteen"; });
         s.customLayouts.insert_or_assign(ActionID("layout.place.custom.B"), LibraryRuntimeSnapshot::CustomLayout{"B", GridRect(6, 0, 6, 6), 6, 6});
       }, false},
      {"a workspace changes with a cycle", [](auto& s) {
         change(s, 15, [](auto& w) { w.name = "Fifteen"; });
         s.cycles[ActionID("layout.cycle.user-mine")].name = "Ours";
       }, false},
      {"a custom layout's rectangle changes", [](auto& s) {
         s.customLayouts.insert_or_assign(ActionID("layout.place.custom.A"), LibraryRuntimeSnapshot::CustomLayout{"A", GridRect(1, 0, 5, 6), 5, 7});
       }, true},
      {"a custom layout is renamed", [](auto& s) { s.customLayouts[ActionID("layout.place.custom.B")].name = "Bee"; }, true},
      {"a new custom layout, made first", [](auto& s) {
         // Created at 1, before A at 5 and B at 6, so it goes in ahead of both and moves them
         // along.
         s.customLayouts.insert_or_assign(ActionID("layout.place.custom.C"), LibraryRuntimeSnapshot::CustomLayout{"C", GridRect(0, 6, 12, 2), 1, 1});
       }, true},
      {"a custom layout outside the grid", [](auto& s) {
         // It starts at column 20 of a grid of twelve, so the snapshot holds it but the catalogue
         // must not list it. The next step mends the same key, and only then does the entry
         // appear.
         s.customLayouts.insert_or_assign(ActionID("layout.place.custom.D"), LibraryRuntimeSnapshot::CustomLayout{"D", GridRect(20, 0, 6, 6), 8, 8});
       }, true},
      {"that layout mended", [](auto& s) { s.customLayouts[ActionID("layout.place.custom.D")].gridRect = GridRect(0, 0, 2, 2); }, true},
      {"a custom layout goes", [](auto& s) { s.customLayouts.erase(ActionID("layout.place.custom.A")); }, true},
      {"a custom layout saved again as it was", [](auto& s) { s.customLayouts[ActionID("layout.place.custom.B")].name = "Bee"; }, true},
      {"the clock moves while a custom layout changes", [&clock](auto& s) {
         clock = 3000;
         s.customLayouts[ActionID("layout.place.custom.C")].name = "Sea";
       }, true},
      {"a custom layout whose id is another's but for a trailing space", [](auto& s) {
         // The snapshot keeps the two keys apart, but trimming makes both of them
         // "layout.place.custom.C". With an id held twice, no layout is put in place until the
         // twin has gone.
         s.customLayouts.insert_or_assign(ActionID("layout.place.custom.C "), LibraryRuntimeSnapshot::CustomLayout{"C2", GridRect(0, 0, 3, 3), 9, 9});
       }, false},
      {"while two share an id, a custom layout changes", [](auto& s) { s.customLayouts[ActionID("layout.place.custom.B")].name = "B"; }, false},
      {"the twin layout goes", [](auto& s) { s.customLayouts.erase(ActionID("layout.place.custom.C ")); }, false},
      {"after it, a custom layout changes", [](auto& s) { s.customLayouts[ActionID("layout.place.custom.B")].name = "Be"; }, true},
      {"a custom layout changes with a cycle", [](auto& s) {
         s.customLayouts[ActionID("layout.place.custom.B")].name = "Bea";
         s.cycles[ActionID("layout.cycle.user-mine")].name = "Theirs";
       }, false},
      {"many workspaces change at once", [](auto& s) {
         // Eighty additions in one update are expected to be computed as a whole, and the single
         // rename that follows has to go back to splicing.
         for (int n = 200; n < 280; ++n) s.workspaces.push_back(workspace(n, 1000 + n, "Many"));
       }, false},
      {"after them, one changes", [](auto& s) { change(s, 16, [](auto& w) { w.name = "Sixteen"; }); }, true},
      {"every workspace goes", [](auto& s) { s.workspaces.clear(); }, false},
      {"the first workspace of an empty list", [](auto& s) { s.workspaces.push_back(workspace(300, 1, "Alone")); }, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    // Copies, since the update below changes the lists these are taken from.
    const std::vector<CatalogAction> listBefore = catalog->actions();
    const std::vector<ActionID> idsBefore = registry.registeredActionIDs();
    const auto idsRevision = registry.registeredIDsRevision();
    const auto wholeComputations = catalog->wholeComputationCount();
    const auto wholeRebuilds = registry.wholeRebuildCount();
    step.change(s);
    const bool changed = catalog->update(s);
    // The registry is rebuilt only when the catalogue says that something changed. The comparisons
    // below run either way, so a change that was wrongly denied shows up as a stale registry.
    if (changed) registry.rebuild();

    // A new catalogue whose built-in entries carry the time the first one was made at, as they do.
    auto fresh = std::make_shared<ActionCatalog>([&clock, made = false]() mutable {
      if (made) return clock;
      made = true;
      return 1000.0;
    });
    fresh->update(s);
    ActionRegistry freshRegistry(fresh);
    // Nothing below means much once the lists differ, so the test stops here. The NaN-aware
    // comparison is needed for the steps with a workspace that has no time.
    ASSERT_TRUE(sameEntries(catalog->actions(), fresh->actions()));
    EXPECT_EQ(catalog->actionsIndex(), fresh->actionsIndex());
    EXPECT_EQ(changed, listBefore != fresh->actions());  // (a NaN time is a change each time, as it is to the whole list)
    const auto& mine = registry.cachedAllActions();
    const auto& theirs = freshRegistry.cachedAllActions();
    ASSERT_EQ(mine.size(), theirs.size());
    for (std::size_t i = 0; i < mine.size(); ++i) {
      EXPECT_EQ(mine[i].id, theirs[i].id) << i;
      EXPECT_EQ(mine[i].action, theirs[i].action) << i;
      EXPECT_EQ(mine[i].displayName, theirs[i].displayName) << i;
      EXPECT_EQ(mine[i].defaultShortcut, theirs[i].defaultShortcut) << i;
    }
    for (const auto& id : freshRegistry.registeredActionIDs()) {
      ASSERT_NE(registry.find(id), nullptr) << id.rawValue();
      // The pointers lead into two different lists, so each is turned into a position by
      // subtracting the start of its own. This also shows that where two entries share an id, both
      // registries pick the same one.
      EXPECT_EQ(registry.find(id) - mine.data(), freshRegistry.find(id) - theirs.data()) << id.rawValue();
    }
    // Asks for the ids from before the step, so that one which has just been removed is seen to be
    // forgotten and not only missing from the list.
    for (const auto& id : idsBefore) EXPECT_EQ(registry.isRegistered(id), freshRegistry.isRegistered(id)) << id.rawValue();
    EXPECT_EQ(registry.registeredActionIDs(), freshRegistry.registeredActionIDs());
    // The revision follows the list of ids alone: a rename leaves it as it was, while an update
    // that adds or removes several ids still moves it by one.
    if (registry.registeredActionIDs() == idsBefore) {
      EXPECT_EQ(registry.registeredIDsRevision(), idsRevision);
    } else {
      EXPECT_EQ(registry.registeredIDsRevision(), idsRevision + 1);
      std::set<ActionID> before(idsBefore.begin(), idsBefore.end()), after(registry.registeredActionIDs().begin(), registry.registeredActionIDs().end());
      // Added ids are collected in the order of the new list and removed ones in the order of the
      // old. They are compared as vectors, so the reported order counts too.
      std::vector<ActionID> added, removed;
      for (const auto& id : registry.registeredActionIDs())
        if (!before.count(id)) added.push_back(id);
      for (const auto& id : idsBefore)
        if (!after.count(id)) removed.push_back(id);
      EXPECT_EQ(registry.lastIDChange().added, added);
      EXPECT_EQ(registry.lastIDChange().removed, removed);
    }
    // An update that changed nothing says nothing about how it was absorbed, so its counts are not
    // compared.
    if (!changed) continue;
    EXPECT_EQ(catalog->wholeComputationCount(), wholeComputations + (step.inPlace ? 0 : 1));
    EXPECT_EQ(registry.wholeRebuildCount(), wholeRebuilds + (step.registryInPlace.value_or(step.inPlace) ? 0 : 1));
  }
}


// A long run of saves, each put in place: the positions the index answers stay exact however many
// splices in a row moved them (the catalogue and the registry apply their shifts when read, and apply
// them all at once after some).
TEST(CatalogSpliceTest, ALongRunOfSplicesKeepsEveryPositionAsANewCatalogueHasIt) {
  // The time stands still here, so differences between the catalogues can only come from the
  // splices.
  const double clock = 1000;
  auto catalog = std::make_shared<ActionCatalog>([clock] { return clock; });
  ActionRegistry registry(catalog);
  LibraryRuntimeSnapshot s;
  // Equal creation times (a clock that stands still): the entries are in the order of their ids, so that
  // a new one goes anywhere in the group.
  for (int n = 0; n < 60; ++n) s.workspaces.push_back(workspace(2 * n + 1, 500, "W"));
  s.customLayouts.insert_or_assign(ActionID("layout.place.custom.A"), LibraryRuntimeSnapshot::CustomLayout{"A", GridRect(0, 0, 6, 6), 5, 5});
  s.cycles[ActionID("layout.cycle.user-mine")] = LibraryRuntimeSnapshot::CycleEntry{"Mine", {ActionID("layout.place.preset.fill")}, false, 3};
  catalog->update(s);
  registry.rebuild();
  // Taken after the setup, whose own whole computation must not count against the saves.
  const auto wholeComputations = catalog->wholeComputationCount();
  const auto wholeRebuilds = registry.wholeRebuildCount();

  struct Save {
    const char* what;
    std::function<void(LibraryRuntimeSnapshot&, int)> change;
  };
  // Seven kinds of save are taken in turn. The new ids are made from k, so no save reuses one, and
  // the layout that goes always has one added in the save before it.
  const std::vector<Save> saves = {
      {"a new workspace in the middle", [](auto& s, int k) { s.workspaces.push_back(workspace(60 + 2 * k, 500, "Middle")); }},
      {"a new workspace first", [](auto& s, int k) { s.workspaces.push_back(workspace(5000 + k, 100 - k, "First")); }},
      {"a new workspace last", [](auto& s, int k) { s.workspaces.push_back(workspace(1000 + k, 900 + k, "Last")); }},
      {"a workspace renamed", [](auto& s, int k) {
         // The index walks through the list with k and wraps at its end. The new name holds k, so
         // every rename is a real change, which the assertion on update below needs.
         const std::size_t i = static_cast<std::size_t>(k) % s.workspaces.size();
         auto w = s.workspaces[i];
         w.name = "Renamed " + std::to_string(k);
         s.workspaces.assign(i, std::move(w));
       }},
      {"a workspace goes", [](auto& s, int) { remove(s, s.workspaces[s.workspaces.size() / 2].actionID); }},
      {"a new custom layout", [](auto& s, int k) {
         // Creation times start at 6 and grow with k, so every new layout comes after A, which was
         // made at 5. Save 5, for example, adds L5 with the time 11.
         s.customLayouts.insert_or_assign(ActionID("layout.place.custom.L" + std::to_string(k)),
                                          LibraryRuntimeSnapshot::CustomLayout{"L", GridRect(0, 0, 3, 3), 6.0 + k, 6.0 + k});
       }},
      {"a custom layout goes", [](auto& s, int) { s.customLayouts.erase(s.customLayouts.begin()->first); }},
  };
  // Seventy saves make ten full turns of the seven kinds.
  for (int k = 0; k < 70; ++k) {
    const Save& save = saves[static_cast<std::size_t>(k) % saves.size()];
    SCOPED_TRACE(std::string(save.what) + " (save " + std::to_string(k) + ")");
    save.change(s, k);
    // Each save has to be a real change. One that changed nothing would leave the
    // whole-computation count alone without having tested a splice.
    ASSERT_TRUE(catalog->update(s));
    registry.rebuild();

    auto fresh = std::make_shared<ActionCatalog>([clock] { return clock; });
    fresh->update(s);
    ActionRegistry freshRegistry(fresh);
    ASSERT_TRUE(sameEntries(catalog->actions(), fresh->actions()));
    EXPECT_EQ(catalog->actionsIndex(), fresh->actionsIndex());
    for (const auto& entry : fresh->actions()) {
      // A missing entry would make the subtraction below meaningless, so the lookup is asserted
      // first.
      ASSERT_NE(catalog->action(entry.id), nullptr) << entry.id.rawValue();
      EXPECT_EQ(catalog->action(entry.id) - catalog->actions().data(), fresh->action(entry.id) - fresh->actions().data())
          << entry.id.rawValue();
    }
    ASSERT_EQ(registry.registeredActionIDs(), freshRegistry.registeredActionIDs());
    for (const auto& id : freshRegistry.registeredActionIDs()) {
      ASSERT_NE(registry.find(id), nullptr) << id.rawValue();
      EXPECT_EQ(registry.find(id) - registry.cachedAllActions().data(), freshRegistry.find(id) - freshRegistry.cachedAllActions().data())
          << id.rawValue();
    }
    // No save ever makes this id, so shifting positions must not have made an unknown one look
    // registered.
    EXPECT_FALSE(registry.isRegistered(workspaceID(99999)));
  }
  // Every save was put in place.
  EXPECT_EQ(catalog->wholeComputationCount(), wholeComputations);
  // Exact equality over the whole run: a single fallback to a full rebuild among the seventy saves
  // would raise the count, even if every list had matched.
  EXPECT_EQ(registry.wholeRebuildCount(), wholeRebuilds);
}

}  // namespace
}  // namespace quillmere
