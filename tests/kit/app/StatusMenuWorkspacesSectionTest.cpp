// The status menu's Workspaces section: its items for each model, the Option alternates on systems 14 and
// 15, the workspaces' key equivalents, the auto-apply and pending-restore items, and which command each
// item runs with which workspace; over the shared store, session, runner and display picker, which items
// are there and enabled as the workspaces, the one in use, the undoable operation and a pending display
// restore change.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/services/AppPreferences.h"
#include "kit/app/StatusMenu.h"
#include "kit/app/StatusMenuWorkspacesSection.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/workspaces-ui/WorkspaceCatalogStore.h"
#include "kit/workspaces/CurrentDisplayTopology.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "kit/workspaces/WorkspaceDisplayPickerController.h"
#include "kit/workspaces/WorkspaceLibrary.h"
#include "kit/workspaces/WorkspaceSession.h"
#include "tests/kit/app/LibraryGraphFixture.h"

namespace quillmere {
namespace {

using Section = StatusMenuWorkspacesSection;
using Source = WorkspaceMenuBarModel::Source;

// Feeds the section from plain fields instead of the shared store and session. A test sets the
// fields, then calls lines() or choose(); commands only append to `ran`, so choosing an item
// leaves the state the next build sees unchanged.
struct SectionFixture : ::testing::Test {
  Section::Inputs inputs() {
    Section::Inputs in;
    in.model = [this] { return WorkspaceMenuBarModel(shows, sources, inUse, undoTitle); };
    in.hasPendingRestore = [this] { return pendingRestore; };
    // Just ws.a has a shortcut; for other ids the empty optional leaves the item without a key
    // equivalent.
    in.shortcut = [](const std::string& id) -> std::optional<platform::HotKeyShortcut> {
      if (id == "ws.a") return platform::HotKeyShortcut(18, platform::HotKeyShortcut::controlFlag |
                                                               platform::HotKeyShortcut::optionFlag |
                                                               platform::HotKeyShortcut::commandFlag);  // the 1 key
      return std::nullopt;
    };
    // From 15 on, alternates hang under their item; with 14 they become items of their own, which
    // changes the indexes in lines().
    in.attachesAlternates = [this] { return systemMajor >= 15; };
    in.showPendingRestore = [this] { ran.push_back("pendingRestore"); };
    in.apply = [this](const std::string& id) { ran.push_back("apply " + id); };
    // A missing id is logged as "none", so a command that runs without a workspace in use is
    // visible in `ran`.
    in.updatePositions = [this](const std::optional<std::string>& id) { ran.push_back("update " + id.value_or("none")); };
    in.updateFrontmostPosition = [this](const std::optional<std::string>& id) {
      ran.push_back("updateFrontmost " + id.value_or("none"));
    };
    in.undoLastOperation = [this] { ran.push_back("undo"); };
    in.saveAllWindows = [this] { ran.push_back("save"); };
    in.saveCurrentAppWindows = [this] { ran.push_back("saveApp"); };
    // `on` is the state to be written, not the current one, and it is logged ahead of the id.
    in.setRestoresOnDisplays = [this](bool on, const std::optional<std::string>& id) {
      ran.push_back(std::string("autoApply ") + (on ? "on " : "off ") + id.value_or("none"));
    };
    in.openWorkspacesSettings = [this] { ran.push_back("manage"); };
    return in;
  }
  // One line per item: identifier, title, state; alternates indented; separators as "---".
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (const auto& item : Section::items(inputs())) {
      if (item.isSeparator()) {
        out.push_back("---");
        continue;
      }
      // Suffixes come in a fixed order: disabled, checked, key. An entry with a shortcut reads:
      // menu.workspace.item.ws.a "Desk" key ctrl+opt+cmd+1.
      out.push_back(item.identifier + " \"" + item.title + "\"" + (item.enabled ? "" : " disabled") +
                    (item.checked ? " checked" : "") + (item.keyEquivalent.empty() ? "" : " key " + item.keyEquivalent));
      for (const auto& alt : item.alternates)
        out.push_back("  alt " + alt.identifier + (alt.enabled ? "" : " disabled"));
    }
    return out;
  }
  // Rebuilds the items on each call, so the enabling that counts is that of the fields at the
  // moment of choosing. The result is false when the item is disabled, and then nothing is added
  // to `ran`.
  bool choose(const std::string& identifier) { return StatusMenu::choose(Section::items(inputs()), identifier); }

  bool shows{true};
  std::vector<Source> sources;
  std::optional<std::string> inUse;
  std::optional<std::string> undoTitle;
  bool pendingRestore{false};
  int systemMajor{15};
  std::vector<std::string> ran;
};

TEST_F(SectionFixture, WithoutWorkspacesSaveUpdateUndoAndManageStandAlone) {
  // With no entries there is also no separator above Save, and with no workspace in use the
  // auto-apply switch is absent, not disabled. That leaves a single separator, before Manage.
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "menu.workspace.save \"Save Windows\"",
                         "  alt menu.workspace.saveApp",
                         "menu.workspace.update \"Update Positions of Current Workspace\" disabled",
                         "  alt menu.workspace.updateFrontmost disabled",
                         "menu.workspace.undo \"Undo\" disabled",
                         "---",
                         "menu.workspace.manage \"Manage Workspaces\"",
                     }));
  shows = false;
  EXPECT_TRUE(Section::items(inputs()).empty()) << "the feature gate hides the whole section";
}

TEST_F(SectionFixture, EntriesCarryTheirShortcutsTheInUseCheckAndTheAutoApplySwitch) {
  // The third value is the workspace's auto-apply state: ws.b is in use with false, so the switch
  // below is listed without a check. The empty name of ws.b shows as "Untitled Workspace", both in
  // its entry and inside the Update title.
  sources = {{"ws.a", "Desk", true}, {"ws.b", "", false}};
  inUse = "ws.b";
  undoTitle = "Undo Restore \u201CDesk\u201D";
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "menu.workspace.item.ws.a \"Desk\" key ctrl+opt+cmd+1",
                         "menu.workspace.item.ws.b \"Untitled Workspace\" checked",
                         "---",
                         "menu.workspace.save \"Save Windows\"",
                         "  alt menu.workspace.saveApp",
                         "menu.workspace.update \"Update Positions of \u201CUntitled Workspace\u201D\"",
                         "  alt menu.workspace.updateFrontmost",
                         "menu.workspace.undo \"Undo Restore \u201CDesk\u201D\"",
                         "---",
                         "menu.workspace.autoApply \"Restore When Back on These Displays\"",
                         "---",
                         "menu.workspace.manage \"Manage Workspaces\"",
                     }));
  // A dormant in-use workspace (its displays gone) checks nothing and drops the switch with its separator.
  inUse.reset();
  // Now two entries, a separator, Save with its alternate, Update with its alternate, Undo, a
  // separator, Manage. Update is therefore at index 5, and the separators fall from three to two
  // because the switch took one with it.
  const auto dormant = lines();
  EXPECT_EQ(dormant[1], "menu.workspace.item.ws.b \"Untitled Workspace\"");
  EXPECT_EQ(std::count(dormant.begin(), dormant.end(), "---"), 2);
  EXPECT_EQ(dormant[5], "menu.workspace.update \"Update Positions of Current Workspace\" disabled");
}

TEST_F(SectionFixture, OnSystem14TheAlternatesAreOrdinaryItemsAfterTheirOwn) {
  systemMajor = 14;
  const auto out = lines();
  // Comparing the first four lines is enough to show that each former alternate directly follows
  // its own item and keeps its own enabling: saveApp is enabled, updateFrontmost is disabled like
  // Update. None of them is indented, since lines() indents attached alternates only.
  EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + 4),
            (std::vector<std::string>{"menu.workspace.save \"Save Windows\"",
                                      "menu.workspace.saveApp \"Save Windows of Current App Only\"",
                                      "menu.workspace.update \"Update Positions of Current Workspace\" disabled",
                                      "menu.workspace.updateFrontmost \"Update Only the Frontmost Window\u2019s Position\" disabled"}));
}

TEST_F(SectionFixture, APendingRestoreOfferComesFirstWithItsSeparator) {
  pendingRestore = true;
  const auto out = lines();
  EXPECT_EQ(out[0], "menu.workspace.pendingRestore \"Restore Workspace\"");
  EXPECT_EQ(out[1], "---");
  EXPECT_EQ(out[2], "menu.workspace.save \"Save Windows\"");
  // Choosing the offer calls its own closure once and no workspace command, as the single entry in
  // `ran` shows.
  EXPECT_TRUE(choose("menu.workspace.pendingRestore"));
  EXPECT_EQ(ran, (std::vector<std::string>{"pendingRestore"}));
}

TEST_F(SectionFixture, EachItemRunsItsCommandWithTheWorkspaceInUse) {
  sources = {{"ws.a", "Desk", true}, {"ws.b", "Code", false}};
  inUse = "ws.a";
  // The fixture stands at system 15 here, so saveApp and updateFrontmost are attached alternates;
  // choosing them works only because choose() also looks inside an item's alternates.
  const char* chosen[] = {"menu.workspace.item.ws.a", "menu.workspace.item.ws.b", "menu.workspace.save",
                          "menu.workspace.saveApp",   "menu.workspace.update",   "menu.workspace.updateFrontmost",
                          "menu.workspace.autoApply", "menu.workspace.manage"};
  for (const char* identifier : chosen) EXPECT_TRUE(choose(identifier)) << identifier;
  EXPECT_FALSE(choose("menu.workspace.undo")) << "nothing to undo: disabled";
  // ws.a was built with auto-apply true, so choosing the switch asks for false and logs "autoApply
  // off ws.a". The refused Undo leaves no entry between the others.
  EXPECT_EQ(ran, (std::vector<std::string>{"apply ws.a", "apply ws.b", "save", "saveApp", "update ws.a",
                                           "updateFrontmost ws.a", "autoApply off ws.a", "manage"}))
      << "the checked entry restores again; the switch writes the opposite of the state it was built with";
  // Without a workspace in use both update commands are refused, so their closures are not reached
  // with an empty id.
  inUse.reset();
  EXPECT_FALSE(choose("menu.workspace.update"));
  EXPECT_FALSE(choose("menu.workspace.updateFrontmost"));
}

TEST_F(SectionFixture, TheSectionStandsBetweenTheToggleAndSettingsWithOneSeparator) {
  // Only the section is supplied; the toggle, Settings and Quit are listed even though their
  // inputs are unset.
  StatusMenu::Inputs menu;
  menu.workspacesSection = [this] { return Section::items(inputs()); };
  std::vector<std::string> out;
  // Top-level identifiers only, so the alternates of Save and Update do not appear in the expected
  // list. The separator before Manage is the section's own; those around the section come from the
  // menu.
  for (const auto& item : StatusMenu::build(menu)) out.push_back(item.isSeparator() ? "---" : item.identifier);
  EXPECT_EQ(out, (std::vector<std::string>{"menu.enabled", "---", "menu.workspace.save", "menu.workspace.update",
                                           "menu.workspace.undo", "---", "menu.workspace.manage", "---",
                                           "menu.settings", "---", "menu.quit"}));
}

TEST(StatusMenuWorkspacesSectionKeys, KeyEquivalentsOfShortcuts) {
  using S = platform::HotKeyShortcut;
  // The key is given as a key code, not a character: 18 gives "1" and 2 gives "d". Modifiers are
  // written before the key, with cmd last. A key without a menu character gives an empty string
  // even though it has a modifier.
  const std::pair<S, std::string> cases[] = {
      {S(18, S::controlFlag | S::optionFlag | S::commandFlag), "ctrl+opt+cmd+1"},
      {S(2, S::shiftFlag | S::commandFlag), "shift+cmd+d"},
      {S(96, S::commandFlag), ""},  // F5 types nothing a menu shows
  };
  for (const auto& [shortcut, text] : cases) EXPECT_EQ(Section::keyEquivalentText(shortcut), text) << text;
}

// Runs the section's live inputs over the shared store, session, runner and picker, to show that
// the items follow real state changes and not just a model made by hand.
class LiveSectionTest : public testing::LibraryGraphTest {
 protected:
  LiveSectionTest() {
    // The three shared objects live as long as the process, so they are reset on both sides of a
    // test: here against state left by earlier tests, in the destructor for later ones. The
    // derived destructor runs before the base's, while the fixture's loop and desktop still exist.
    resetShared();
    desktop.setAccessibilityTrusted(true);
    AppPreferences::setEnabled(true);  // a display restore is offered only while the program is on
  }
  ~LiveSectionTest() override { resetShared(); }
  static void resetShared() {
    WorkspaceSession::resetShared();
    WorkspaceCommandRunner::resetShared();
    WorkspaceDisplayPickerController::resetShared();
  }
  // Stores a workspace with one slot and returns its id. The id is what the session, the undo
  // records and the item identifiers refer to, so the name may change without breaking them.
  std::string save(const std::string& name) {
    WorkspaceContent content;
    content.displayTopology = currentDisplayTopology();  // a display restore may offer it
    WorkspaceSlot slot;
    slot.id = UUID::random();
    slot.app.bundleID = "com.example.editor";
    slot.frameFraction = NormalizedRect{0, 0, 0.5, 1};
    content.slots.push_back(slot);
    const std::string id = LibraryServices::createWorkspace(name, content).rawValue();
    loop.runUntilIdle();
    loop.advance(platform::seconds(1));  // created a second apart: listed in that order
    return id;
  }
  // "identifier [disabled] [checked]" per item, alternates indented, separators "---".
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    // live() is taken anew for each listing, so successive calls show the state after each step of
    // the test. Titles are left out here; title() reads them.
    for (const auto& item : Section::items(Section::live())) {
      if (item.isSeparator()) {
        out.push_back("---");
        continue;
      }
      out.push_back(item.identifier + (item.enabled ? "" : " disabled") + (item.checked ? " checked" : ""));
      for (const auto& alt : item.alternates) out.push_back("  " + alt.identifier + (alt.enabled ? "" : " disabled"));
    }
    return out;
  }
  // Searches top-level items, not alternates. A missing item gives "(none)", which makes a failed
  // comparison tell absence from a wrong title.
  std::string title(const std::string& identifier) {
    for (const auto& item : Section::items(Section::live()))
      if (item.identifier == identifier) return item.title;
    return "(none)";
  }
  // Compares whole lines, so the suffixes count: "menu.workspace.update" does not match
  // "menu.workspace.update disabled". Finding the bare line thus proves that the item is there,
  // enabled and unchecked. Alternates need their two leading spaces.
  static bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
};

// The steps share one session and build on each other: each puts back or replaces what the
// previous one set, so their order matters.
TEST_F(LiveSectionTest, ItemsAndTheirEnablingFollowTheSharedState) {
  const std::string desk = save("Desk"), code = save("Code");
  auto& session = WorkspaceSession::shared();
  const std::string item = Section::itemIdentifierPrefix;
  const auto none = lines();
  EXPECT_TRUE(has(none, item + desk));
  EXPECT_TRUE(has(none, item + code));
  EXPECT_TRUE(has(none, "menu.workspace.update disabled"));
  EXPECT_TRUE(has(none, "menu.workspace.undo disabled"));
  EXPECT_FALSE(has(none, "menu.workspace.pendingRestore"));

  // In use: checked, Update and its alternate enabled; dormant (its displays gone): neither.
  session.setCurrentWorkspaceID(desk);
  const auto inUse = lines();
  EXPECT_TRUE(has(inUse, item + desk + " checked"));
  EXPECT_TRUE(has(inUse, "menu.workspace.update"));
  EXPECT_TRUE(has(inUse, "  menu.workspace.updateFrontmost"));
  EXPECT_EQ(title("menu.workspace.update"), "Update Positions of \u201CDesk\u201D");
  // Replaces the session's display check with one that says no. The refresh is what makes the
  // session ask again; the current workspace id is not touched, and the entry stays listed but
  // loses its check.
  session.displaysMatchInUse = [](const std::string&) { return false; };
  session.refreshInUseDormancy();
  const auto dormant = lines();
  EXPECT_TRUE(has(dormant, item + desk));
  EXPECT_TRUE(has(dormant, "menu.workspace.update disabled"));
  EXPECT_TRUE(has(dormant, "  menu.workspace.updateFrontmost disabled"));
  // Dropping the override and refreshing once more ends the forced dormancy, so the undo steps do
  // not run under it.
  session.displaysMatchInUse = nullptr;
  session.refreshInUseDormancy();

  // Undo: a restore's batch is undoable under the stored name, which follows a rename.
  WorkspaceUndoBatch batch;
  // The batch records the name "Code" and is not set again after the rename, so the title "Build"
  // further down can only come from looking the workspace up by its id.
  batch.workspaceID = code;
  batch.workspaceName = "Code";
  session.setLastUndoable(WorkspaceUndoableOperation::restore(batch));
  EXPECT_TRUE(has(lines(), "menu.workspace.undo"));
  EXPECT_EQ(title("menu.workspace.undo"), "Undo Restore \u201CCode\u201D");
  // Renames only: the content passed is the one already stored. Dereferencing the snapshot relies
  // on the workspace having been saved above.
  LibraryServices::updateWorkspace(ActionID(code), std::string("Build"), WorkspaceLibrary::storedWorkspaceSnapshot(code)->content);
  loop.runUntilIdle();
  EXPECT_EQ(title("menu.workspace.undo"), "Undo Restore \u201CBuild\u201D");
  EXPECT_EQ(title(item + code), "Build");

  // An update's undo holds only while the stored workspace is still what the update wrote.
  WorkspacePositionsChange change;
  change.workspaceID = desk;
  change.workspaceName = "Desk";
  // `after` equals what is stored now, which is the condition for the undo to be enabled. `before`
  // differs in one value, the first of the slot's frame, 0.5 instead of 0.
  change.after = WorkspaceLibrary::storedWorkspaceSnapshot(desk)->content;
  change.before = change.after;
  change.before.slots[0].frameFraction = NormalizedRect{0.5, 0, 0.5, 1};
  session.setLastUndoable(WorkspaceUndoableOperation::positions(change));
  EXPECT_TRUE(has(lines(), "menu.workspace.undo"));
  // Writing `before` makes the stored content differ from `after`, so the recorded change no
  // longer describes the workspace and Undo is disabled, although the session was not told to
  // forget it.
  ASSERT_TRUE(WorkspaceLibrary::write(change.before, desk));
  loop.runUntilIdle();
  EXPECT_TRUE(has(lines(), "menu.workspace.undo disabled")) << "written again since: nothing to undo";

  // A pending display restore offer: the first item, enabled, until the offer ends.
  auto& picker = WorkspaceDisplayPickerController::shared();
  std::vector<CatalogAction> candidates;
  for (const auto& a : WorkspaceCatalogStore::shared().workspaces()) candidates.push_back(a);
  picker.offer(candidates, [](WorkspaceDisplayPickerEntry) -> platform::Task<bool> { co_return true; }, [] {});
  loop.runUntilIdle();
  // Stops here if the picker kept no candidate, since the menu item could not be expected then.
  ASSERT_FALSE(picker.entries().peek().empty());
  const auto offered = lines();
  // Guards the two index reads that follow.
  ASSERT_GE(offered.size(), 2u);
  EXPECT_EQ(offered[0], "menu.workspace.pendingRestore");
  EXPECT_EQ(offered[1], "---");
  // Ends the offer without choosing a workspace; the item must leave the menu once the loop has
  // run.
  picker.dismiss("test");
  loop.runUntilIdle();
  EXPECT_FALSE(has(lines(), "menu.workspace.pendingRestore"));
}

}  // namespace
}  // namespace quillmere
