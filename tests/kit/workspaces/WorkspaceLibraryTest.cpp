/*
 * Covers what surrounds a saved workspace: the names it is given, the labels and desktop counts
 * shown for it, lookup and writing through the library, and the shortcut suggested for it. Naming
 * and suggestion are tested as plain functions on lists. The access and binding tests work on a
 * library fixture, where the loop is run until idle after a change and before the result is read
 * back. The binding test adds a simulated system whose hot keys can be switched on and off.
 */
#include <gtest/gtest.h>

#include "../library/store/StoreTestSupport.h"
#include "WorkspaceTestSupport.h"
#include "kit/workspaces/WorkspaceLibrary.h"
#include "kit/workspaces/WorkspaceShortcutSuggestion.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/sim/SimPlatform.h"

namespace quillmere {
namespace {

using namespace workspace_test;
using Names = std::vector<std::string>;

TEST(WorkspaceNamesTest, UniqueDefaultUntitledAndCopyNames) {
  // The first free number is used, so the gap at 2 is filled although 3 is taken. Numbering starts
  // at 2 because the bare name counts as the first.
  EXPECT_EQ(WorkspaceLibrary::uniqueWorkspaceName("Workspace", {"Workspace", "Workspace 3"}), "Workspace 2");
  EXPECT_EQ(WorkspaceLibrary::uniqueWorkspaceName("Work", {"Work", "Work"}), "Work 2") << "duplicates in the list";
  EXPECT_EQ(WorkspaceLibrary::defaultWorkspaceName(content({}), {"Workspace", "Workspace 2"}), "Workspace 3");
  EXPECT_EQ(WorkspaceLibrary::defaultWorkspaceName(content({}), {"Workspace 2"}), "Workspace");
  // Names are compared with case, so the lower-case one does not take the default.
  EXPECT_EQ(WorkspaceLibrary::defaultWorkspaceName(content({}), {"workspace"}), "Workspace");
  auto named = [](const char* name) { return slot(std::string("id.") + name, std::nullopt, std::string(name)); };
  // Repeated applications count once, in order of first appearance, and the name stops after
  // three: the second A is skipped and D is dropped.
  EXPECT_EQ(WorkspaceLibrary::defaultWorkspaceName(content({named("A"), named("B"), named("A"), named("C"), named("D")}), {}), "A + B + C");
  // Without an application name the bundle id stands in.
  EXPECT_EQ(WorkspaceLibrary::defaultWorkspaceName(content({slot("com.example.mail")}), {}), "com.example.mail");
  EXPECT_EQ(WorkspaceLibrary::untitledWorkspaceName({"Untitled Workspace"}), "Untitled Workspace 2");
  EXPECT_EQ(WorkspaceLibrary::duplicateWorkspaceName("Work", {}), "Work copy");
  EXPECT_EQ(WorkspaceLibrary::duplicateWorkspaceName("Work", {"Work copy"}), "Work copy 2");
  // An existing copy suffix is not recognised as such: the base becomes "Work copy copy", which is
  // free, not "Work copy 2".
  EXPECT_EQ(WorkspaceLibrary::duplicateWorkspaceName("Work copy", {"Work copy"}), "Work copy copy");
  EXPECT_EQ(WorkspaceLibrary::duplicateWorkspaceName("100%@", {}), "100%@ copy") << "the name is data, not a format";
}

TEST(WorkspaceNamesTest, DesktopCountsAndLabels) {
  auto on = [](std::int64_t display, std::optional<std::int64_t> ordinal) {
    auto s = slot("A");
    s.displayIndex = display;
    if (ordinal) s.desktop = WorkspaceDesktop{"u", *ordinal};
    return s;
  };
  // Counts distinct pairs of display and desktop: two desktops on display 0, and display 1 as one
  // more although its slot has no recorded desktop.
  const auto spread = content({on(0, 1), on(0, 2), on(1, std::nullopt)});
  EXPECT_EQ(desktopCount(spread), 3);
  EXPECT_TRUE(spansDesktops(spread));
  // Ordinals 0 and 1 land on the same desktop, since anything below 1 is raised to 1.
  const auto clamped = content({on(0, 0), on(0, 1)});
  EXPECT_EQ(desktopCount(clamped), 1);
  EXPECT_FALSE(spansDesktops(clamped));
  EXPECT_EQ(desktopCount(content({})), 0);

  auto w = window(1, "com.mail", std::string("Inbox"));
  w.appName = "Mail";
  EXPECT_EQ(windowLabel(w), "Mail \u2014 Inbox");
  // An empty title is treated like a missing one, so no dash is left hanging; without an
  // application name the label falls back to the bundle id.
  w.title = "";
  EXPECT_EQ(windowLabel(w), "Mail");
  w.appName.reset();
  EXPECT_EQ(windowLabel(w), "com.mail");
}

class WorkspaceLibraryAccessTest : public testing_support::LibraryFixture {
 protected:
  // Runs the loop before returning, so work queued by the creation is done when the test reads the
  // library.
  std::string create(const std::string& name) {
    auto id = LibraryServices::createWorkspace(name, content({slot("A")}));
    loop.runUntilIdle();
    return id.rawValue();
  }
};

TEST_F(WorkspaceLibraryAccessTest, LookupNamesAndWrites) {
  const auto first = create("Work");
  create("Work");
  // Creating does not make names unique: both workspaces keep the same one and differ by id.
  EXPECT_EQ(WorkspaceLibrary::savedWorkspaceNames(), (Names{"Work", "Work"}));
  auto stored = WorkspaceLibrary::storedWorkspaceSnapshot(first);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->id, first);
  EXPECT_EQ(stored->name, "Work");
  std::string lower = first;
  // The cast to unsigned char is needed because tolower is undefined for negative char values.
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_FALSE(WorkspaceLibrary::storedWorkspaceSnapshot(lower)) << "ids compare exactly";

  auto changed = stored->content;
  changed.autoApplyOnTopologyMatch = true;
  // A write replaces the content alone; the name is checked below to have stayed.
  EXPECT_TRUE(WorkspaceLibrary::write(changed, first));
  loop.runUntilIdle();
  EXPECT_EQ(WorkspaceLibrary::storedWorkspaceSnapshot(first)->content, changed);
  EXPECT_EQ(WorkspaceLibrary::storedWorkspaceSnapshot(first)->name, "Work");

  const std::string gone = "workspace.place.00000000-0000-0000-0000-000000000000";
  // The id has the right form but belongs to no workspace: the write reports false and leaves
  // exactly one error in the log.
  EXPECT_FALSE(WorkspaceLibrary::write(changed, gone));
  ASSERT_EQ(log.errors().size(), 1u);
  EXPECT_EQ(log.errors()[0].rfind("[Workspace] updateWorkspace " + gone + " failed: ", 0), 0u) << log.errors()[0];
}

TEST(ShortcutSuggestionTest, TheFirstFreeDigit) {
  using Bindings = LibraryRuntimeSnapshot::ShortcutBindings;
  const std::uint64_t coc = 0x1C0000;
  struct Case {
    const char* name;
    Bindings bindings;
    std::vector<KeyboardShortcut> system;
    std::optional<KeyboardShortcut> expected;
  };
  Bindings all;
  // These are the key codes of the digits 1 to 9 in that order. They do not ascend: 5 is 23 and 6
  // is 22, while 9 is 25 and comes after 26 and 28.
  for (std::uint16_t key : {18, 19, 20, 21, 23, 22, 26, 28, 25}) all[ActionID("other." + std::to_string(key))] = {key, coc};
  Bindings eightTaken = all;
  eightTaken.erase(ActionID("other.25"));
  // A digit counts as taken when key and modifiers both match, with caps lock left out of the
  // comparison: key 18 with caps lock still blocks 1, so 2 is offered, whereas 18 with shift is
  // another shortcut and leaves 1 free. A workspace that already has a shortcut gets no
  // suggestion, even when that shortcut is unrelated and all nine digits are free.
  const Case cases[] = {
      {"nothing taken", {}, {}, KeyboardShortcut{18, coc}},
      {"1 bound elsewhere", {{ActionID("x"), {18, coc}}}, {}, KeyboardShortcut{19, coc}},
      {"shift-1 does not block 1", {{ActionID("x"), {18, coc | 0x20000}}}, {}, KeyboardShortcut{18, coc}},
      {"caps lock does not count", {{ActionID("x"), {18, coc | 0x10000}}}, {}, KeyboardShortcut{19, coc}},
      {"an enabled system hot key blocks", {}, {{18, coc}}, KeyboardShortcut{19, coc}},
      {"the workspace already has one", {{ActionID("workspace.place.W"), {1, 0x100000}}}, {}, std::nullopt},
      {"all nine taken", all, {}, std::nullopt},
      {"only 9 left, out of numeric order", eightTaken, {}, KeyboardShortcut{25, coc}},
  };
  for (const auto& c : cases) {
    auto got = WorkspaceShortcutSuggestion::suggestedShortcut("workspace.place.W", [&] { return c.bindings; }, [&] { return c.system; });
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

}  // namespace
}  // namespace quillmere

namespace quillmere {
namespace {

// The library of the fixture and the simulated system's hot keys together.
class BindSuggestedShortcutTest : public testing_support::LibraryFixture {
 protected:
  // The order of these members matters: the platform is built from the directory and the desktop,
  // and the scoped installation from the platform. Destruction runs the other way, so the
  // installation is undone first.
  platform::TemporaryDirectory home{"quillmere-suggestion"};
  sim::Desktop desktop{loop};
  sim::SimPlatform sim{loop, desktop, sim::SimPlatform::Options{home.path(), {"quillmere"}, std::nullopt, false}};
  platform::ScopedPlatform installed{sim.record()};

  // Reads the binding back from the published snapshot and returns a copy, or nothing if the
  // action has none.
  std::optional<KeyboardShortcut> bound(const std::string& id) {
    const auto& bindings = library().snapshotStore().shortcutBindings().get();
    auto it = bindings.find(ActionID(id));
    if (it == bindings.end()) return std::nullopt;
    return it->second;
  }
};

TEST_F(BindSuggestedShortcutTest, SystemHotKeysOnAndOff) {
  const std::uint64_t coc = 0x1C0000;
  // Control-Option-Command-1 as a system hot key: Carbon control 4096, option 2048, command 256.
  sim.hotKeys().defineSymbolicHotKey(90, 18, 4096 | 2048 | 256, true);
  const auto first = LibraryServices::createWorkspace("One", workspace_test::content({})).rawValue();
  loop.runUntilIdle();
  // The system holds digit 1, so the suggestion moves on to 2, key code 19.
  EXPECT_EQ(bindSuggestedShortcut(first), (KeyboardShortcut{19, coc}));
  loop.runUntilIdle();
  EXPECT_EQ(bound(first), (KeyboardShortcut{19, coc}));
  EXPECT_FALSE(bindSuggestedShortcut(first)) << "an existing shortcut is never replaced";

  // With the system hot key off, 1 is free again, while 2 now belongs to the first workspace.
  ASSERT_TRUE(sim.hotKeys().setSymbolicHotKeyEnabled(90, false));
  const auto second = LibraryServices::createWorkspace("Two", workspace_test::content({})).rawValue();
  loop.runUntilIdle();
  EXPECT_EQ(bindSuggestedShortcut(second), (KeyboardShortcut{18, coc})) << "a disabled system hot key does not block";
  EXPECT_TRUE(log.errors().empty());
}

}  // namespace
}  // namespace quillmere
