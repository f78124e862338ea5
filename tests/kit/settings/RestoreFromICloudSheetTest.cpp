// The restore sheet over a started library with its sync and the cloud stand-in, opened from the iCloud
// section's restore row as a user would: no default selection, the arrow keys over restorable rows only,
// the list's heights, what is disabled while a restore runs, one outcome per restore (the sheet closes,
// then the section shows one toast), and a reload clearing the selection.
#include <gtest/gtest.h>

#include "../library/icloud/ICloudTestSupport.h"
#include "../library/store/StoreTestSupport.h"
#include "kit/library/backup/LibraryBackup.h"
#include "kit/library/domain/LibraryHost.h"
#include "kit/library/icloud/CloudBackupAutomation.h"
#include "kit/library/icloud/CloudBackupModel.h"
#include "kit/library/icloud/CloudBackupStore.h"
#include "kit/settings/ICloudBackupSection.h"
#include "kit/settings/RestoreFromICloudSheet.h"
#include "platform/ui/Node.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"

namespace quillmere {
namespace {

namespace ui = platform::ui;
using testing_support::ICloudTest;

// Drives the real CloudBackupModel and settings section against a CloudKitBackupStore over the
// simulated cloud. The first tests call RestoreSelection's functions directly. The fixture tests
// save backups through the store, mount the section in a view harness and act on the sheet it
// presents. The store, model and toast list are shared between fixture and section, so a test can
// check an outcome in the views, in the model and in the recorded toasts. Work runs on the test's
// loop, so a save, load or restore gets further only when a test advances or settles it.
std::optional<platform::DefaultsValue> entitled(const std::string& key) {
  if (key == "com.apple.developer.icloud-container-identifiers")
    return platform::DefaultsValue(std::vector<std::string>{kICloudContainerIdentifier});
  // Whichever other key is asked for gets the CloudKit service list, so the model sees the app as
  // entitled.
  return platform::DefaultsValue(std::vector<std::string>{"CloudKit"});
}

// The section in a form, as the pane shows it, reporting into the test's toast list.
struct SectionUnderTest {
  std::shared_ptr<CloudBackupModel> model;
  std::shared_ptr<LibrarySync> sync;
  // Shared with the fixture, so the messages can still be read after the section is rebuilt or its
  // sheet has closed.
  std::shared_ptr<std::vector<InlineToastMessage>> toasts;
  ui::View body(ui::BodyContext& ctx) const {
    auto list = toasts;
    // The getter answers "no toast" whatever was written, so a recorded message is never fed back
    // into the section.
    ui::Binding<std::optional<InlineToastMessage>> toast([] { return std::optional<InlineToastMessage>(); },
                                                          [list](std::optional<InlineToastMessage> m) {
                                                            // Clearing the toast writes nullopt; dropping that
                                                            // keeps the list's size equal to the number of
                                                            // messages reported.
                                                            if (m) list->push_back(*m);
                                                          });
    return ui::Form({ICloudBackupSection{model, sync, toast}.section(ctx)});
  }
};

TEST(RestoreSelection, ArrowsMoveOverRestorableBackupsOnlyAndStopAtTheEnds) {
  // Only the id and the format vary. Format 1 can be restored here, while 2 and 3 stand for
  // backups this build cannot read.
  auto backup = [](const char* id, int format) { return CloudBackupSummary{id, CloudBackupMetadata{{}, "Mac", "Quillix", "0.1.0", format}}; };
  const auto six = CloudBackupListState::loaded(
      {backup("a", 1), backup("b", 1), backup("c", 1), backup("d", 1), backup("e", 1), backup("f", 1)});
  const auto middleUnreadable = CloudBackupListState::loaded({backup("a", 1), backup("b", 2), backup("c", 1)});
  const auto unreadable = CloudBackupListState::loaded({backup("a", 2), backup("b", 3)});
  using D = ui::MoveDirection;
  struct Case {
    const char* name;
    CloudBackupListState list;
    std::optional<std::string> selected;
    D direction;
    bool working;
    // nullopt means the key press selects nothing, which differs from staying put: down on the
    // last row "f" answers "f" again, but the same key while working answers nullopt.
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"down without a selection: the first", six, std::nullopt, D::down, false, "a"},
      {"up without a selection: the last", six, std::nullopt, D::up, false, "f"},
      {"down", six, "c", D::down, false, "d"},
      {"down at the end stays", six, "f", D::down, false, "f"},
      {"up at the start stays", six, "a", D::up, false, "a"},
      {"over an unreadable backup", middleUnreadable, "a", D::down, false, "c"},
      {"back over it", middleUnreadable, "c", D::up, false, "a"},
      {"nothing restorable", unreadable, std::nullopt, D::down, false, std::nullopt},
      {"while working", six, "a", D::down, true, std::nullopt},
      {"sideways", six, "a", D::right, false, std::nullopt},
      {"while loading", CloudBackupListState::loading(), std::nullopt, D::down, false, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RestoreSelection::moveSelection(c.list, c.selected, c.direction, c.working), c.expected) << c.name;
  EXPECT_FALSE(RestoreSelection::selectedBackup(middleUnreadable, std::string("b"))) << "an unreadable backup is never the selected one";
  // While loading there are no backups to match, so even an id that was valid before gives no
  // selected backup.
  EXPECT_FALSE(RestoreSelection::selectedBackup(CloudBackupListState::loading(), std::string("a")));
}

TEST(RestoreSelection, TheListShowsUpToFourRows) {
  // A row adds 68 points to a fixed 4: one row is 72, three are 3 * 68 + 4 = 208, four are 276.
  // Six and ten rows stay at 276 and have to scroll.
  const std::pair<std::size_t, double> cases[] = {{1, 72}, {2, 140}, {3, 208}, {4, 276}, {6, 276}, {10, 276}};
  for (auto [count, height] : cases) EXPECT_EQ(RestoreSelection::listHeight(count), height) << count;
}

// Members are built in the order they are declared and destroyed in reverse, and several rely on
// it: the host needs the Mac, the binding needs the host, and the store needs the staging folder.
// The section comes last so that its views go away before the things they show. The model is made
// in the constructor body, when the store already exists.
class RestoreFromICloudSheetTest : public ICloudTest {
 protected:
  RestoreFromICloudSheetTest() {
    runSync(*mac);
    // Starts from the live collaborators and replaces just the entitlements, the store and the
    // clock.
    CloudBackupModel::Collaborators c = CloudBackupModel::Collaborators::live();
    c.entitlements = entitled;
    // Hands out the same store that existing() saves to, so the sheet lists those backups.
    c.makeStore = [this] { return store; };
    c.now = [this] { return std::chrono::time_point_cast<std::chrono::milliseconds>(loop.now()); };
    model = CloudBackupModel::make(c);
  }

  // Saves a backup through the store and runs the loop until it is done, so the caller gets a
  // finished summary with its id. The content is the current library whatever the format, so
  // format 2 makes a backup unreadable through its metadata alone.
  CloudBackupSummary existing(const char* device, int format = 1) {
    CloudBackupMetadata metadata{std::chrono::time_point_cast<std::chrono::milliseconds>(loop.now()), device, "Quillix", "0.1.0", format};
    platform::Promise<CloudBackupSummary> promise;
    auto future = promise.future();
    platform::spawn(loop, store->save(exported(), metadata), promise);
    loop.advanceUntil([&] { return future.ready(); }, platform::seconds(60));
    // Moves the clock on so that the next backup gets a later date; the newest-first order of the
    // list depends on distinct dates.
    loop.advance(platform::seconds(1));
    return future.get();
  }
  std::string exported() { return LibraryBackup(host->library().snapshotStore().snapshot()).encoded(); }

  // Mounts the section and opens the sheet with its restore row.
  std::unique_ptr<ui::ViewHarness> openSheet() {
    // Kept in the fixture because tests go on advancing the section, and asking it whether the
    // sheet is still up, after this method returns.
    section = std::make_unique<ui::ViewHarness>(loop, ui::View(SectionUnderTest{model, mac->sync, toasts}),
                                                ui::HarnessOptions(ui::Size{760, 480}));
    section->advance(2);
    section->click(section->find("configuration.icloud.restore"));
    section->advance(1);
    return section->presentedContent();
  }

  std::unique_ptr<Mac> mac = makeMac("A");
  SnapshotBox box;
  testing_support::MemoryShortcutStore shortcuts;
  // The host is started inside its initializer, so the library already runs when the binding and
  // the constructor body use it.
  std::unique_ptr<LibraryHost> host = [this] {
    // The options hold plain pointers to the loop, the notifications and the shortcut store, which
    // must outlive the host. The host shares the Mac's database and sync.
    auto made = std::make_unique<LibraryHost>(mac->database, std::nullopt, box,
                                              LibraryHost::Options{&loop, &sim.notifications(), &shortcuts, mac->sync});
    made->start();
    return made;
  }();
  LibraryEnvironment::ScopedBinding binding{*host};
  platform::TemporaryDirectory staging{"quillmere-sheet-staging"};
  std::shared_ptr<CloudBackupStore> store = std::make_shared<CloudKitBackupStore>(cloud, staging.path());
  std::shared_ptr<CloudBackupModel> model;
  std::shared_ptr<std::vector<InlineToastMessage>> toasts = std::make_shared<std::vector<InlineToastMessage>>();
  std::unique_ptr<ui::ViewHarness> section;
};

TEST_F(RestoreFromICloudSheetTest, AnEmptyListSaysSoAndNothingCanBeRestored) {
  auto sheet = openSheet();
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(sheet->has("configuration.icloud.sheet.empty"));
  EXPECT_GE(sheet->find("configuration.icloud.sheet.empty").frame().height(), 64);
  EXPECT_FALSE(sheet->find("configuration.icloud.sheet.restore").isEnabled());
  EXPECT_EQ(sheet->find("configuration.icloud.sheet").frame().width(), 420);
}

TEST_F(RestoreFromICloudSheetTest, NothingIsChosenAtFirstAndTheArrowsSkipAnUnreadableBackup) {
  const auto oldest = existing("Old");
  const auto unreadable = existing("Future", 2);
  const auto newest = existing("New");
  auto sheet = openSheet();
  ASSERT_TRUE(sheet && sheet->has("configuration.icloud.sheet.list"));
  // Three rows, 3 * 68 + 4: the unreadable backup still takes up a row although it cannot be
  // chosen.
  EXPECT_EQ(sheet->find("configuration.icloud.sheet.list").frame().height(), 208);
  EXPECT_FALSE(sheet->find("configuration.icloud.sheet.restore").isEnabled()) << "no default selection";
  EXPECT_FALSE(sheet->find("configuration.icloud.sheet.backup." + unreadable.id + ".select").isEnabled());

  sheet->click(sheet->find("configuration.icloud.sheet.backup." + newest.id + ".select"));
  EXPECT_TRUE(sheet->find("configuration.icloud.sheet.restore").isEnabled());
  sheet->key("down");
  sheet->settle();
  // The newest first: New, Future (unreadable), Old. Down from New lands on Old.
  sheet->key("return");
  // Return has only started the restore; the loop needs time to carry it out before the sheet
  // closes and the toast arrives.
  section->advance(5);
  EXPECT_FALSE(section->sheet()) << "a finished restore closes the sheet";
  ASSERT_EQ(toasts->size(), 1u) << "one outcome, one toast";
  EXPECT_EQ(toasts->front().title, "Restored the backup from Old");
  (void)oldest;
}

TEST_F(RestoreFromICloudSheetTest, WhileARestoreRunsNothingInTheSheetTakesInputAndItEndsWithOneOutcome) {
  const auto backup = existing("Studio");
  auto sheet = openSheet();
  ASSERT_TRUE(sheet && sheet->has("configuration.icloud.sheet.list"));
  const std::string row = "configuration.icloud.sheet.backup." + backup.id + ".select";
  sheet->click(sheet->find(row));
  // Set after the list has loaded and a row is chosen, so only the restore is slowed. With three
  // seconds of latency it is still running at the checks made after one second.
  cloud->setLatency(platform::seconds(3));
  sheet->click(sheet->find("configuration.icloud.sheet.restore"));
  sheet->advance(1);
  ASSERT_TRUE(model->isWorking());
  EXPECT_FALSE(sheet->find("configuration.icloud.sheet.cancel").isEnabled());
  EXPECT_FALSE(sheet->find("configuration.icloud.sheet.restore").isEnabled());
  EXPECT_FALSE(sheet->find(row).isEnabled());
  sheet->key("escape");
  // Return must not start a second restore; the single toast at the end shows that it did not.
  sheet->key("return");
  sheet->settle();
  EXPECT_TRUE(section->sheet()) << "Escape does not close the sheet while it works";
  section->advance(30);
  EXPECT_FALSE(model->isWorking());
  EXPECT_FALSE(section->sheet());
  ASSERT_EQ(toasts->size(), 1u);
  EXPECT_EQ(toasts->front().kind, InlineToastMessage::Kind::success);
  EXPECT_EQ(toasts->front().title, "Restored the backup from Studio");
  EXPECT_FALSE(toasts->front().subtitle);
}

TEST_F(RestoreFromICloudSheetTest, AReloadOfTheListClearsTheSelection) {
  const auto backup = existing("Studio");
  auto sheet = openSheet();
  ASSERT_TRUE(sheet && sheet->has("configuration.icloud.sheet.list"));
  sheet->click(sheet->find("configuration.icloud.sheet.backup." + backup.id + ".select"));
  ASSERT_TRUE(sheet->find("configuration.icloud.sheet.restore").isEnabled());
  // Reloads from outside the sheet. The chosen backup is still in the cloud, so the selection goes
  // because of the reload and not because its row is missing.
  platform::spawn(loop, model->loadBackups());
  section->advance(2);
  EXPECT_FALSE(sheet->find("configuration.icloud.sheet.restore").isEnabled());
  sheet->click(sheet->find("configuration.icloud.sheet.cancel"));
  section->settle();
  EXPECT_FALSE(section->sheet());
  EXPECT_TRUE(toasts->empty()) << "Cancel reports nothing";
}

// A backup saved elsewhere in the process (the automatic backups) reaches the row through
// "cloudBackupDidSave"; a notification without a summary changes nothing.
TEST_F(RestoreFromICloudSheetTest, TheSectionTakesEverySavedBackupAnnouncedInTheProcess) {
  section = std::make_unique<ui::ViewHarness>(loop, ui::View(SectionUnderTest{model, mac->sync, toasts}), ui::HarnessOptions(ui::Size{760, 480}));
  section->advance(2);
  EXPECT_TRUE(section->has("No backups yet"));
  // The key is the expected one but the value is a string instead of a CloudBackupSummary, so the
  // model has to check the type before taking it.
  sim.notifications().post(CloudBackupAutomation::kDidSaveNotification, nullptr, {{"backup", std::string("not a summary")}});
  section->settle();
  EXPECT_TRUE(section->has("No backups yet"));
  // This summary is never saved to the cloud, so the model can only have learned of it from the
  // notification.
  const CloudBackupSummary saved{"SAVED", CloudBackupMetadata{std::chrono::time_point_cast<std::chrono::milliseconds>(backupClockNow()),
                                                               "Laptop", "Quillix", "0.1.0", 1}};
  sim.notifications().post(CloudBackupAutomation::kDidSaveNotification, nullptr, {{"backup", saved}});
  section->settle();
  ASSERT_TRUE(model->lastBackup());
  EXPECT_EQ(model->lastBackup()->id, "SAVED");
  // Builds the expected date with the section's own formatter, so the test does not fix how a
  // timestamp is written.
  EXPECT_TRUE(section->has("Last backup " + ICloudTexts::timestampText(saved.metadata.createdAt) + " on Laptop"));
}

}  // namespace
}  // namespace quillmere
