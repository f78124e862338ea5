// The shortcut projection over a live registry: after each change of the library, the registrar holds
// what a projection that reconciles every name each time writes, whether the change was reconciled name
// by name (the ids and bindings as before, or new or gone names that hold no shortcut) or whole; a
// name-by-name reconcile looks at the bound names and the new ones only.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kit/actions/ActionCatalog.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/library/store/LibraryShortcutProjection.h"
#include "tests/support/MemoryShortcutStore.h"

namespace quillmere {
namespace {

using testing_support::MemoryShortcutStore;

// The number is padded to twelve digits, so the ids sort as text in the order of their numbers: 3
// comes before 102. The step about the id that sorts first relies on this.
ActionID workspaceID(int n) {
  char text[64];
  std::snprintf(text, sizeof text, "workspace.place.00000000-0000-4000-8000-%012d", n);
  return ActionID(text);
}

// Adds workspace n, or replaces it in its place when the id is already there, so an id appears
// once. The times depend on n alone, so putting the same number again with another name changes
// nothing but the name.
void putWorkspace(LibraryRuntimeSnapshot& s, int n, const std::string& name) {
  LibraryRuntimeSnapshot::Workspace w;
  w.actionID = workspaceID(n);
  w.name = name;
  w.createdAt = n;
  w.updatedAt = n;
  for (std::size_t i = 0; i < s.workspaces.size(); ++i)
    if (s.workspaces[i].actionID == w.actionID) {
      s.workspaces.assign(i, std::move(w));
      return;
    }
  s.workspaces.push_back(std::move(w));
}

void removeWorkspace(LibraryRuntimeSnapshot& s, int n) {
  for (auto it = s.workspaces.begin(); it != s.workspaces.end(); ++it)
    if (it->actionID == workspaceID(n)) {
      // The walk ends at the erase, so the iterator is not used after it. A number that is not in
      // the snapshot changes nothing.
      s.workspaces.erase(it);
      return;
    }
}

// The registry as one that does not count its changes: its projection reconciles every name each time.
class UncountedRegistry final : public LibraryActionRegistry {
 public:
  // Holds a reference and forwards the two lookups, so both projections of the fixture see the
  // same actions at the same moment. The wrapped registry has to outlive it, which the order of
  // the fixture's members ensures.
  explicit UncountedRegistry(const LibraryActionRegistry& registry) : registry_(registry) {}
  const std::vector<ActionID>& registeredActionIDs() const override { return registry_.registeredActionIDs(); }
  bool isRegistered(const ActionID& id) const override { return registry_.isRegistered(id); }

 private:
  const LibraryActionRegistry& registry_;
};

// One change of the library and what the reconcile after it may cost. The change runs twice, on
// different snapshots and stores, so it must depend on nothing but its arguments.
struct Step {
  const char* what;
  std::function<void(LibraryRuntimeSnapshot&, MemoryShortcutStore&)> change;  // the store: each registrar, as another writer
  bool nameByName;  // reconciled by the bound and new names alone
  bool switcher{true};
};

class RegistryProjectionTest : public ::testing::Test {
 protected:
  // The names come from the bindings and not from the workspaces, so a binding whose workspace is
  // gone still counts as bound here.
  std::set<std::string> bound(const LibraryRuntimeSnapshot& s) {
    std::set<std::string> names;
    for (const auto& [id, shortcut] : s.shortcutBindings) names.insert(id.rawValue());
    return names;
  }
  // One full pass: the bindings are reconciled first, then the entries outside the bound names are
  // cleared. The reads of both calls count towards the limits the tests check.
  void project(LibraryShortcutProjection& projection, const LibraryRuntimeSnapshot& s, bool switcher) {
    projection.reconcile(s.shortcutBindings, switcher, [](Feature) { return true; });
    projection.clearOrphanShortcuts(bound(s));
  }
  void publish(const LibraryRuntimeSnapshot& s) {
    // The registry is rebuilt only when the catalogue reports that the snapshot changed something.
    if (catalog->update(s)) registry.rebuild();
  }

  std::shared_ptr<ActionCatalog> catalog = std::make_shared<ActionCatalog>([] { return 1000.0; });
  ActionRegistry registry{catalog};
  MemoryShortcutStore store;
  LibraryShortcutProjection projection{registry, store};
  UncountedRegistry uncounted{registry};
  MemoryShortcutStore wholeStore;
  // The reference for the comparison: the same registry behind the uncounted wrapper, with a
  // registrar of its own, so neither projection sees what the other wrote.
  LibraryShortcutProjection whole{uncounted, wholeStore};
};

TEST_F(RegistryProjectionTest, EveryChangeLeavesTheRegistrarAsAFreshProjectionWritesIt) {
  LibraryRuntimeSnapshot s;
  for (int n = 0; n < 40; ++n) putWorkspace(s, n, "Workspace " + std::to_string(n));
  s.shortcutBindings[workspaceID(3)] = {0, 0x100000};
  s.shortcutBindings[ActionID("layout.place.preset.leftHalf")] = {1, 0x100000};
  s.shortcutBindings[ActionID("switcher.allWindows")] = {48, 0x100000};
  publish(s);
  project(projection, s, true);
  project(whole, s, true);

  // The steps build on each other: the snapshot and both registrars carry over from one to the
  // next. Workspace 102, bound in one step, is the one whose combination workspace 0 takes in the
  // following step, so the order matters.
  const std::vector<Step> steps = {
      {"a workspace's content changes", [](auto& s, auto&) { putWorkspace(s, 5, "Renamed"); }, true},
      {"a bound workspace changes", [](auto& s, auto&) { putWorkspace(s, 3, "Bound, renamed"); }, true},
      {"an unbound workspace is added", [](auto& s, auto&) { putWorkspace(s, 100, "New"); }, true},
      {"an unbound workspace goes", [](auto& s, auto&) { removeWorkspace(s, 7); }, true},
      {"one added and one gone at once", [](auto& s, auto&) {
         putWorkspace(s, 101, "Newer");
         removeWorkspace(s, 8);
       }, true},
      {"a workspace is added with a binding", [](auto& s, auto&) {
         putWorkspace(s, 102, "Bound at once");
         s.shortcutBindings[workspaceID(102)] = {2, 0x100000};
       }, false},
      {"a workspace whose id sorts first takes a bound combination", [](auto& s, auto&) {
         putWorkspace(s, 0, "Takes");
         // Workspace 0 existed unbound until now. Its binding equals that of workspace 102, and
         // both projections have to settle the clash in the same way.
         s.shortcutBindings[workspaceID(0)] = {2, 0x100000};
       }, false},
      {"a bound workspace goes and its binding stays", [](auto& s, auto&) { removeWorkspace(s, 3); }, false},
      {"the binding of a workspace that is gone is dropped", [](auto& s, auto&) { s.shortcutBindings.erase(workspaceID(3)); },
       false},
      {"the registrar loses a bound name", [](auto& s, auto& store) {
         // Another writer removes the entry while the binding stays in the snapshot. Touching
         // workspace 9 gives the registry a change to publish, so the reconcile has a content
         // change to handle as well.
         store.setStoredShortcut(std::nullopt, "layout.place.preset.leftHalf");
         putWorkspace(s, 9, "Touched");
       }, true},
      {"the registrar holds a shortcut of its own for a bound name", [](auto& s, auto& store) {
         store.setStoredShortcut(platform::HotKeyShortcut(40, 0x100000), workspaceID(0).rawValue());
         putWorkspace(s, 10, "Touched");
       }, true},
      {"the registrar holds an entry for a name with no binding", [](auto& s, auto& store) {
         store.setStoredShortcut(platform::HotKeyShortcut(41, 0x100000), workspaceID(11).rawValue());
         putWorkspace(s, 11, "Touched");
       }, true},
      {"the registrar loses a bound name while an unbound workspace is added", [](auto& s, auto& store) {
         store.setStoredShortcut(std::nullopt, "switcher.allWindows");
         putWorkspace(s, 103, "New");
       }, true},
      {"the switcher is turned off", [](auto& s, auto&) { putWorkspace(s, 12, "Touched"); }, false, false},
      {"the switcher is turned on", [](auto&, auto&) {}, false, true},
      {"nothing changes", [](auto&, auto&) {}, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    // The copy is taken before the change, so the second call has a snapshot to alter that is then
    // thrown away. Its purpose is to give the reference registrar the same outside writes, without
    // applying the library change to s twice.
    LibraryRuntimeSnapshot unused = s;
    step.change(s, store);
    step.change(unused, wholeStore);
    publish(s);
    // Counted from after the change and the publishing, so the difference holds the reads of this
    // one projection.
    const int readsBefore = store.reads;
    project(projection, s, step.switcher);
    const int reads = store.reads - readsBefore;
    project(whole, s, step.switcher);
    // Compared after each step, so a divergence is reported under the step that caused it and not
    // at the end.
    EXPECT_EQ(store.byName(), wholeStore.byName());
    // A whole reconcile reads the registrar for each of the more than a hundred names it knows.
    if (step.nameByName) EXPECT_LE(reads, 8);
    else EXPECT_GT(reads, 100);
  }
}

TEST_F(RegistryProjectionTest, TwoRegistryChangesBetweenReconcilesAreReconciledWhole) {
  LibraryRuntimeSnapshot s;
  for (int n = 0; n < 5; ++n) putWorkspace(s, n, "Workspace");
  s.shortcutBindings[workspaceID(2)] = {0, 0x100000};
  publish(s);
  project(projection, s, true);
  project(whole, s, true);
  // Two rebuilds, each of quiet names: the second's change alone does not say what the first did.
  putWorkspace(s, 50, "Between");
  // Published without a projection in between. Workspace 50 comes with this rebuild and goes with
  // the next, so the projection meets two changes at once. Either alone would be of the kind that
  // the test above reconciles name by name.
  publish(s);
  removeWorkspace(s, 50);
  putWorkspace(s, 51, "After");
  publish(s);
  const int readsBefore = store.reads;
  project(projection, s, true);
  // There are only a handful of workspaces here; the rest of the names read are the other actions
  // of the registry. More than 100 reads therefore shows that the whole list was walked.
  EXPECT_GT(store.reads - readsBefore, 100);
  project(whole, s, true);
  EXPECT_EQ(store.byName(), wholeStore.byName());
}

}  // namespace
}  // namespace quillmere
