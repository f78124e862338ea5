/*
 * Exercises the LibraryServices calls that edit the library: each is expected to do its work as
 * one write, then rebuild the published snapshot once and report the change to analytics, even
 * when the write fails. Tests make a write fail with a SQLite trigger named refuse, then check
 * that nothing was half stored. Analytics are observed by binding a recorder through
 * ScopedAnalytics before the call under test. Other tests cover the rules for input, such as
 * names, bounds, cycle members and gesture levels, and the agreement between the shortcut
 * registrar and the stored bindings.
 */
#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "../store/StoreTestSupport.h"
#include "kit/analytics/ProductAnalytics.h"

namespace quillmere::testing_support {
namespace {

// Records what the change frame hands to analytics.
class RecordingAnalytics final : public ProductAnalytics {
 public:
  // The sink is configured and enabled so that events reach sendEvent. The lambda holds this, so a
  // copy of the recorder would still add its events to the original.
  RecordingAnalytics() {
    isConfigured = true;
    isEnabled = [] { return true; };
    sendEvent = [this](const AnalyticsEvent& e) { events.push_back(e); };
  }
  // Keeps the operation and the source and ignores the configurations; KeyRecordingAnalytics looks
  // at those instead.
  void recordCustomizationChanges(const std::vector<Configuration>&, const std::vector<Configuration>&,
                                  const std::optional<std::string>& operation, const std::string& source) override {
    changes.emplace_back(operation, source);
  }
  // Both kinds of adoption raise the same counter, so a test can tell how many took place but not
  // which kind.
  void adoptExistingConfigurations(const std::vector<Configuration>&) override { ++adoptions; }
  void adoptChangedConfigurations(const std::vector<Configuration>&, const std::vector<Configuration>&) override { ++adoptions; }

  std::vector<std::pair<std::optional<std::string>, std::string>> changes;
  std::vector<AnalyticsEvent> events;
  int adoptions{0};
};

class LibraryServicesTest : public LibraryFixture {};

TEST_F(LibraryServicesTest, AFailedWriteStillPublishesThenRethrows) {
  RecordingAnalytics analytics;
  // Declared after the recorder and so destroyed before it, which keeps the recorder alive for as
  // long as it is bound.
  LibraryServices::ScopedAnalytics scoped(analytics);
  write([](DatabaseConnection& db) {
    db.execute("CREATE TRIGGER refuse BEFORE INSERT ON shortcutBindingRecord BEGIN SELECT RAISE(ABORT, 'no'); END");
  });
  // Setting up may already have rebuilt the snapshot, so the tests compare with a count taken just
  // before the call.
  const auto rebuilds = library().snapshotRebuildCount();
  EXPECT_THROW(LibraryServices::bindShortcut(ActionID("core.quick.hide"), {4, 0x1C0000}), DatabaseError);
  // The rebuild and the report are expected although the write threw: closing the change frame
  // does not depend on success.
  EXPECT_EQ(library().snapshotRebuildCount(), rebuilds + 1);
  ASSERT_EQ(analytics.changes.size(), 1u);
  EXPECT_EQ(analytics.changes[0].second, "user");
  EXPECT_EQ(analytics.adoptions, 1);
}

TEST_F(LibraryServicesTest, GestureLevelChangesAreReported) {
  RecordingAnalytics analytics;
  LibraryServices::ScopedAnalytics scoped(analytics);
  // Levels count from 0, and level 0 has no extra modifier. One event is expected, for the shift
  // level: it is new, so it has an after value and no before value.
  LibraryServices::updateGestureLevels(GestureLevels{{{}, {GestureTriggerModifier::control}, {GestureTriggerModifier::shift}}});
  ASSERT_EQ(analytics.events.size(), 1u);
  auto props = analytics.events[0].properties;
  EXPECT_EQ(props.at("operation"), AnalyticsPropertyValue("create"));
  EXPECT_EQ(props.at("after_aux_modifier"), AnalyticsPropertyValue("shift"));
  EXPECT_EQ(props.count("before_aux_modifier"), 0u);

  // Cleared so that the removal is counted alone. It mirrors the creation, with a before value and
  // no after value.
  analytics.events.clear();
  LibraryServices::removeHighestGestureLevel();
  ASSERT_EQ(analytics.events.size(), 1u);
  props = analytics.events[0].properties;
  EXPECT_EQ(props.at("operation"), AnalyticsPropertyValue("delete"));
  EXPECT_EQ(props.at("level"), AnalyticsPropertyValue(std::int64_t{2}));
  EXPECT_EQ(props.at("before_aux_modifier"), AnalyticsPropertyValue("shift"));
  EXPECT_EQ(props.count("after_aux_modifier"), 0u);
}

TEST_F(LibraryServicesTest, DeletionReportsOtherChangesAsCascade) {
  RecordingAnalytics analytics;
  LibraryServices::ScopedAnalytics scoped(analytics);
  LibraryServices::deleteAction(ActionID("layout.place.preset.fill"));
  // One call gives two reports in a fixed order: first the deletion itself as "user", then what
  // changed because of it as "cascade", which carries no operation.
  ASSERT_EQ(analytics.changes.size(), 2u);
  EXPECT_EQ(analytics.changes[0].second, "user");
  EXPECT_EQ(analytics.changes[1], (std::pair<std::optional<std::string>, std::string>{std::nullopt, "cascade"}));
}

TEST_F(LibraryServicesTest, AGraphOfItsOwnReportsNothingWithoutABoundSink) {
  // No recorder is bound in this test; the change must still be stored and published.
  auto rebuilds = library().snapshotRebuildCount();
  LibraryServices::setPaletteFollowsMouse(true);
  EXPECT_EQ(library().snapshotRebuildCount(), rebuilds + 1);
  EXPECT_TRUE(published().paletteConfig.followsMouse);
}

TEST_F(LibraryServicesTest, Workspaces) {
  const auto id = LibraryServices::createWorkspace("Desk", makeContent({makeSlot("a")}));
  // Workspace ids use upper-case hex digits, whereas the ids of user cycles, checked in
  // CycleRules, are lower case and start with "user-".
  EXPECT_TRUE(std::regex_match(id.rawValue(), std::regex("workspace\\.place\\.[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")));
  // A missing name means keep the name, while the content is replaced, here by one without slots.
  LibraryServices::updateWorkspace(id, std::nullopt, makeContent({}));
  EXPECT_EQ(published().workspaces.at(0).name, "Desk");
  const auto rebuilds = library().snapshotRebuildCount();
  try {
    LibraryServices::updateWorkspace(ActionID("workspace.place.none"), std::string("x"), makeContent({}));
    // FAIL records the failure and returns from the test instead of throwing, so the catch below
    // cannot swallow it.
    FAIL();
  } catch (const LibraryServicesError& e) {
    EXPECT_EQ(e, LibraryServicesError::notFound("workspace.place.none"));
  }
  EXPECT_EQ(library().snapshotRebuildCount(), rebuilds + 1) << "the finisher ran";
  EXPECT_EQ(published().workspaces.size(), 1u);
}

TEST_F(LibraryServicesTest, SeveralWorkspacesAreOneWriteThatChangesAllOrNone) {
  const auto desk = LibraryServices::createWorkspace("Desk", makeContent({makeSlot("a")}));
  const auto work = LibraryServices::createWorkspace("Work", makeContent({makeSlot("b")}));
  auto on = [](WorkspaceContent c) {
    c.autoApplyOnTopologyMatch = true;
    return c;
  };
  const auto rebuilds = library().snapshotRebuildCount();
  LibraryServices::updateWorkspaces({{desk, on(makeContent({makeSlot("a")}))}, {work, on(makeContent({makeSlot("b")}))}});
  // Two workspaces change but the count rises by one; a loop over updateWorkspace() would raise it
  // by two.
  EXPECT_EQ(library().snapshotRebuildCount(), rebuilds + 1) << "one change frame";
  for (const auto& w : published().workspaces) EXPECT_TRUE(w.content.autoApplyOnTopologyMatch) << w.name;
  EXPECT_EQ(published().workspaces.at(0).name, "Desk") << "names are kept";

  // An unknown id refuses the whole write before anything is stored.
  try {
    // The valid entry comes first and is passed without on(), so storing entries one at a time
    // would already have changed "Desk" when the unknown id is met.
    LibraryServices::updateWorkspaces({{desk, makeContent({makeSlot("a")})}, {ActionID("workspace.place.none"), makeContent({})}});
    FAIL();
  } catch (const LibraryServicesError& e) {
    EXPECT_EQ(e, LibraryServicesError::notFound("workspace.place.none"));
  }
  for (const auto& w : published().workspaces) EXPECT_TRUE(w.content.autoApplyOnTopologyMatch) << w.name;
}

TEST_F(LibraryServicesTest, GestureLevelTextsAndTriggerModifierChanges) {
  // "0" and "+1" read as levels 0 and 1, while "x" is no number and is dropped, which leaves two
  // entries.
  LibraryServices::setGestureBinding("swipeUp", {{"0", ActionID("a")}, {"+1", ActionID("b")}, {"x", ActionID("c")}});
  const auto mapping = published().gestureMappings.at("swipeUp");
  EXPECT_EQ(mapping.size(), 2u);
  EXPECT_EQ(mapping.at(1), ActionID("b"));

  LibraryServices::updateGestureLevels(GestureLevels{{{}, {GestureTriggerModifier::control}, {GestureTriggerModifier::shift}}});
  // Level 2 uses shift, so making shift the trigger modifier takes it away from that level. Level
  // 1, with control, is not in conflict and stays.
  LibraryServices::updateTriggerSettings([](auto& s) { s.gestureTriggerModifier = GestureTriggerModifier::shift; });
  auto s = published();
  EXPECT_EQ(s.triggerSettings.gestureTriggerModifier, GestureTriggerModifier::shift);
  EXPECT_FALSE(s.gestureLevels.levels[2].aux) << "a level may not use the trigger modifier";
  EXPECT_EQ(*s.gestureLevels.levels[1].aux, GestureTriggerModifier::control);
}

TEST_F(LibraryServicesTest, TriggerSettingsAndLevelsAreOneWrite) {
  // Level 1 holds the very modifier that is chosen as the trigger below, so a successful update
  // would have to clear it.
  LibraryServices::updateGestureLevels(GestureLevels{{{}, {GestureTriggerModifier::control}}});
  write([](DatabaseConnection& db) {
    db.execute("CREATE TRIGGER refuse BEFORE UPDATE ON triggerSettingsRecord BEGIN SELECT RAISE(ABORT, 'no'); END");
  });
  EXPECT_THROW(LibraryServices::updateTriggerSettings([](auto& s) { s.gestureTriggerModifier = GestureTriggerModifier::control; }),
               DatabaseError);
  // A failed write publishes as well, so this reads the state after the rollback and not a stale
  // snapshot.
  EXPECT_EQ(*published().gestureLevels.levels[1].aux, GestureTriggerModifier::control) << "the levels rolled back too";
}

TEST_F(LibraryServicesTest, PaletteNormalisation) {
  std::vector<ActionID> ids;
  // Of these fifteen names the unknown one and the second "fill" are dropped. That makes
  // "topThird" the thirteenth, and it is not kept, so the list ends with "rightThird".
  for (const char* p : {"fill", "center", "unknown", "leftHalf", "fill", "rightHalf", "topHalf", "bottomHalf", "topLeftQuarter",
                        "topRightQuarter", "bottomLeftQuarter", "bottomRightQuarter", "leftThird", "rightThird", "topThird"})
    ids.emplace_back(std::string("layout.place.preset.") + p);
  auto kept = LibraryServices::normalizedPaletteActionIDs(ids);
  // An assertion that stops the test, because the lines after it index into the list.
  ASSERT_EQ(kept.size(), 12u);
  EXPECT_EQ(kept[2], ActionID("layout.place.preset.leftHalf"));
  EXPECT_EQ(kept.back(), ActionID("layout.place.preset.rightThird"));
  LibraryServices::updatePaletteActions(ids);
  // The raw list was passed in, so updatePaletteActions() applies the same normalisation itself
  // and callers need not do it first.
  EXPECT_EQ(published().paletteConfig.orderedActionIDs, kept);
  LibraryServices::restoreDefaultPaletteLayouts();
  EXPECT_EQ(published().paletteConfig.orderedActionIDs.size(), 12u);
}

TEST_F(LibraryServicesTest, CycleRules) {
  const ActionID fill("layout.place.preset.fill"), center("layout.place.preset.center");
  const auto first = LibraryServices::createCycle("New Cycle", {fill, center});
  // The same members are allowed twice; only the name has to be unique, and numbering starts at 2
  // for the second cycle.
  const auto second = LibraryServices::createCycle("New Cycle", {fill, center});
  const auto third = LibraryServices::createCycle("New Cycle", {center, fill});
  auto cycles = published().cycles;
  EXPECT_EQ(cycles.at(second).name, "New Cycle 2");
  EXPECT_EQ(cycles.at(third).name, "New Cycle 3");
  EXPECT_EQ(cycles.at(first).sortOrder, 12) << "after the twelve built-ins";
  EXPECT_TRUE(std::regex_match(first.rawValue(), std::regex("layout\\.cycle\\.user-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));

  // The inner function returns the error that was thrown. If none is thrown it returns a notFound
  // error, which cannot equal the expected one. The cycle among the members does not count, so one
  // of the two is left, below the minimum of two.
  EXPECT_EQ(([&] {
              try {
                LibraryServices::createCycle("X", {fill, ActionID("layout.cycle.maximize")});
              } catch (const LibraryServicesError& e) {
                return e;
              }
              return LibraryServicesError::notFound("");
            }()),
            LibraryServicesError::cycleTooFewMembers(2));
  // In a user's cycle a repeated layout counts once, so {fill, fill} has too few members. A
  // built-in cycle is exempt and stores the same list with its duplicate.
  EXPECT_THROW(LibraryServices::setCycleMembers(first, {fill, fill}), LibraryServicesError);
  LibraryServices::setCycleMembers(ActionID("layout.cycle.maximize"), {fill, fill});
  EXPECT_EQ(published().cycles.at(ActionID("layout.cycle.maximize")).memberIDs, (std::vector<ActionID>{fill, fill}));

  // The stored name is trimmed, so the next rename to "Focus" finds it taken and becomes "Focus
  // 2".
  LibraryServices::renameCycle(first, "  Focus  ");
  LibraryServices::renameCycle(second, "Focus");
  EXPECT_EQ(published().cycles.at(first).name, "Focus");
  EXPECT_EQ(published().cycles.at(second).name, "Focus 2");
  // Renaming a built-in cycle is ignored without an error, so the call must not throw.
  LibraryServices::renameCycle(ActionID("layout.cycle.left"), "Mine");
  EXPECT_EQ(published().cycles.at(ActionID("layout.cycle.left")).name, "Cycle Left") << "built-ins keep their names";
}

TEST_F(LibraryServicesTest, AWorkspaceBeyondItsBoundIsNeverWritten) {
  std::vector<WorkspaceSlot> slots;
  // 0 to 1000 makes 1,001 slots, one past the bound. The content is built from them before
  // pop_back() brings the list down to exactly 1,000.
  for (int i = 0; i < 1001; ++i) slots.push_back(makeSlot(("app" + std::to_string(i)).c_str()));
  const WorkspaceContent tooMany = makeContent(slots);
  slots.pop_back();
  const WorkspaceContent enough = makeContent(slots);
  WorkspaceContent longTitle = makeContent({makeSlot("a")});
  // 1,025 characters, one more than a title may have.
  longTitle.slots[0].windowSelector.titleSnapshot = std::string(1025, 't');

  // A stored workspace at the bound gives the updates something to overwrite: had the content with
  // the long title been written, its single slot would replace the 1,000.
  const auto desk = LibraryServices::createWorkspace("Desk", enough);
  EXPECT_EQ(published().workspaces.at(0).content.slots.size(), 1000u) << "the bound itself is within it";
  struct Case {
    const char* what;
    std::function<void()> write;
    std::string reason;
  };
  // The lambdas refer to the locals above and run only in the loop below, while those are still
  // alive. The message numbers windows from 1, so slots[0] is reported as window 1.
  const Case cases[] = {
      {"a save", [&] { LibraryServices::createWorkspace("More", tooMany); }, "the workspace has 1,001 windows (at most 1,000)"},
      {"an update", [&] { LibraryServices::updateWorkspace(desk, std::nullopt, tooMany); }, "the workspace has 1,001 windows (at most 1,000)"},
      {"several updates", [&] { LibraryServices::updateWorkspaces({{desk, tooMany}}); }, "the workspace has 1,001 windows (at most 1,000)"},
      {"a title past its bound", [&] { LibraryServices::updateWorkspace(desk, std::nullopt, longTitle); },
       "the workspace has window 1 with a title that has 1,025 characters (at most 1,024)"},
  };
  for (const auto& c : cases) {
    try {
      c.write();
      ADD_FAILURE() << c.what << " was written";
    } catch (const LibraryServicesError& e) {
      // Both the kind and the full text are compared, including the thousands separators, so a
      // change in wording has to be made here too.
      EXPECT_EQ(e.kind(), LibraryServicesError::Kind::workspaceTooLarge) << c.what;
      EXPECT_EQ(std::string(e.what()), c.reason) << c.what;
    }
    ASSERT_EQ(published().workspaces.size(), 1u) << c.what;
    EXPECT_EQ(published().workspaces.at(0).content.slots.size(), 1000u) << c.what;
  }
}

TEST_F(LibraryServicesTest, NamesAreStoredCleanAndWithinTheirBound) {
  const ActionID fill("layout.place.preset.fill"), center("layout.place.preset.center");
  // "é" as e and a combining accent: one character of three bytes, never cut in two.
  std::string accented;
  // The bound counts characters as a reader sees them, so 300 of these make 900 bytes and the cut
  // falls at 256 * 3 = 768.
  for (int i = 0; i < 300; ++i) accented += "e\xCC\x81";
  const auto blank = LibraryServices::createCycle(" \n\t ", {fill, center});
  const auto trimmed = LibraryServices::createCycle("  Focus\x1B\n ", {fill, center});
  const auto longName = LibraryServices::createCycle(accented, {fill, center});
  const auto again = LibraryServices::createCycle(accented, {fill, center});
  auto cycles = published().cycles;
  EXPECT_EQ(cycles.at(blank).name, "New Cycle") << "a blank name is the automatic one";
  EXPECT_EQ(cycles.at(trimmed).name, "Focus") << "trimmed and without control characters, as a rename is";
  EXPECT_EQ(cycles.at(longName).name, accented.substr(0, 256 * 3)) << "cut after the 256th whole character";
  // The cut makes both names equal, so the second needs a number. Room for " 2" is taken from the
  // name: 254 characters and 2 more are 256.
  EXPECT_EQ(cycles.at(again).name, accented.substr(0, 254 * 3) + " 2") << "the number stays within the bound";
  LibraryServices::renameCycle(trimmed, std::string(400, 'r'));
  EXPECT_EQ(published().cycles.at(trimmed).name, std::string(256, 'r'));

  // The length 6 is given because the text contains a zero byte, at which a plain C string would
  // end: four letters, the zero and one more control character.
  const auto desk = LibraryServices::createWorkspace(std::string("Desk\0\x07", 6) + std::string(300, 'd'), makeContent({makeSlot("a")}));
  // 4 + 252 = 256: the two control characters are removed before the cut. Cutting first would have
  // left only 250 of the d's.
  EXPECT_EQ(published().workspaces.at(0).name, "Desk" + std::string(252, 'd'));
  // The invalid byte is replaced and not removed, so the space after it is no longer at the start
  // of the name and survives the trimming.
  LibraryServices::updateWorkspace(desk, std::string("\xFF Home"), makeContent({makeSlot("a")}));
  EXPECT_EQ(published().workspaces.at(0).name, "\xEF\xBF\xBD Home") << "bytes that are not UTF-8 become U+FFFD";
}

TEST_F(LibraryServicesTest, CreatingACycleIsOneWrite) {
  write([](DatabaseConnection& db) {
    // The trigger refuses the steps and not the cycle's own row, so the row can be absent
    // afterwards only if both belong to one write.
    db.execute("CREATE TRIGGER refuse BEFORE INSERT ON cycleStepRecord BEGIN SELECT RAISE(ABORT, 'no'); END");
  });
  const auto before = published().cycles.size();
  EXPECT_THROW(LibraryServices::createCycle("C", {ActionID("layout.place.preset.fill"), ActionID("layout.place.preset.center")}),
               DatabaseError);
  EXPECT_EQ(published().cycles.size(), before) << "no cycle row without its steps";
}

TEST_F(LibraryServicesTest, ClearingAShortcutClearsTheRegistrarAndTheLibrary) {
  const ActionID fill("layout.place.preset.fill");
  // The test needs a shortcut that the registrar already holds; without one the clearing below
  // would prove nothing.
  ASSERT_TRUE(shortcuts.storedShortcut(fill.rawValue()));
  LibraryServices::deleteShortcutBindingAndClearCache(fill, "user");
  EXPECT_FALSE(shortcuts.storedShortcut(fill.rawValue()));
  EXPECT_EQ(published().shortcutBindings.count(fill), 0u);
}

TEST_F(LibraryServicesTest, AFailedClearLeavesRegistrarAndLibraryAgreeing) {
  const ActionID fill("layout.place.preset.fill");
  // The whole value is kept, not just whether there is one, so a shortcut put back with another
  // key would be noticed.
  const auto stored = shortcuts.storedShortcut(fill.rawValue());
  write([](DatabaseConnection& db) {
    db.execute("CREATE TRIGGER refuse BEFORE DELETE ON shortcutBindingRecord BEGIN SELECT RAISE(ABORT, 'no'); END");
  });
  EXPECT_THROW(LibraryServices::deleteShortcutBindingAndClearCache(fill, "user"), DatabaseError);
  // The registrar must still hold the shortcut that the library failed to delete; otherwise the
  // key would be dead while the library lists it as bound.
  EXPECT_EQ(shortcuts.storedShortcut(fill.rawValue()), stored);
  EXPECT_EQ(published().shortcutBindings.count(fill), 1u);
  ASSERT_FALSE(log.errors().empty());
  EXPECT_EQ(log.errors().back().rfind("Failed to delete shortcut binding for layout.place.preset.fill: ", 0), 0u);
}

TEST_F(LibraryServicesTest, RestoringDefaultShortcutsProjectsThem) {
  // Unbinding also empties the registrar, so the value found after the restore must have been put
  // there by the restore itself.
  LibraryServices::unbindShortcut(ActionID("layout.place.preset.fill"), "user");
  EXPECT_FALSE(shortcuts.storedShortcut("layout.place.preset.fill"));
  LibraryServices::restoreDefaultShortcuts();
  // Restoring has to write the default into the registrar as well as into the library's own
  // records.
  EXPECT_EQ(shortcuts.storedShortcut("layout.place.preset.fill"), platform::HotKeyShortcut(36, 0xC0000));
  EXPECT_FALSE(shortcuts.storedShortcut("switcher.allWindows")) << "the switcher is off";
}

}  // namespace
}  // namespace quillmere::testing_support

namespace quillmere::testing_support {
namespace {

// Which configuration keys each part of a change's report carries, by its source.
class KeyRecordingAnalytics final : public ProductAnalytics {
 public:
  KeyRecordingAnalytics() {
    isConfigured = true;
    isEnabled = [] { return true; };
    sendEvent = [](const AnalyticsEvent&) {};
  }
  void recordCustomizationChanges(const std::vector<Configuration>& before, const std::vector<Configuration>& after,
                                  const std::optional<std::string>&, const std::string& source) override {
    // Keys gather over all reports of a source, so each measured change needs a fresh recorder.
    std::set<std::string>& keys = bySource[source];
    // A removed binding appears only in the before list and an added one only in the after list;
    // taking both catches either.
    for (const auto& c : before) keys.insert(c.key);
    for (const auto& c : after) keys.insert(c.key);
  }
  void adoptExistingConfigurations(const std::vector<Configuration>&) override {}
  void adoptChangedConfigurations(const std::vector<Configuration>&, const std::vector<Configuration>&) override {}
  std::map<std::string, std::set<std::string>> bySource;
};

TEST_F(LibraryServicesTest, ReassigningAShortcutIsOneWriteWithTheRemovedBindingsAsItsCascade) {
  const ActionID left("layout.place.preset.leftHalf"), right("layout.place.preset.rightHalf");
  const KeyboardShortcut combination{124, 0x40000 | 0x80000};
  {
    // A recorder for the set-up alone. It is unbound at the closing brace, so this binding does
    // not show up among the keys checked at the end.
    KeyRecordingAnalytics analytics;
    LibraryServices::ScopedAnalytics scoped(analytics);
    LibraryServices::bindShortcut(right, combination);
  }
  // A refused write changes no binding: the right half keeps the combination.
  write([](DatabaseConnection& db) {
    db.execute("CREATE TRIGGER refuse BEFORE INSERT ON shortcutBindingRecord BEGIN SELECT RAISE(ABORT, 'no'); END");
  });
  // The insert for the left half is refused, and the removal of the right half's binding must be
  // undone with it. As two writes, the combination could end up bound to nothing.
  EXPECT_THROW(LibraryServices::reassignShortcut(left, combination, {right}), DatabaseError);
  EXPECT_EQ(published().shortcutBindings.at(right), combination);
  // The trigger would refuse the second attempt as well, so it has to go first.
  write([](DatabaseConnection& db) { db.execute("DROP TRIGGER refuse"); });

  KeyRecordingAnalytics analytics;
  LibraryServices::ScopedAnalytics scoped(analytics);
  const auto rebuilds = library().snapshotRebuildCount();
  LibraryServices::reassignShortcut(left, combination, {right});
  EXPECT_EQ(library().snapshotRebuildCount(), rebuilds + 1) << "one change frame";
  const auto bindings = published().shortcutBindings;
  EXPECT_EQ(bindings.at(left), combination);
  EXPECT_EQ(bindings.count(right), 0u);
  // The set must match exactly: the user's change is the new binding and nothing else. For the
  // cascade only the presence of the removed binding is checked.
  EXPECT_EQ(analytics.bySource["user"], std::set<std::string>{"shortcut:" + left.rawValue()});
  EXPECT_EQ(analytics.bySource["cascade"].count("shortcut:" + right.rawValue()), 1u);
}

}  // namespace
}  // namespace quillmere::testing_support
