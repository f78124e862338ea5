// The texts and rules of the Configuration pane's iCloud views, with locale, calendar and now given: the
// timestamp text (today, yesterday, this year, earlier years, other locales and time zones), the unavailable
// reasons and store errors, the backup row's trailing text, enablement and description, the sync row's
// status, tooltip, switch and opacity, and the toast of every outcome.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "kit/settings/ICloudBackupSection.h"
#include "platform/ui/Node.h"

namespace quillmere {
namespace {

using namespace std::chrono;
using Status = LibrarySync::Status;
using Reason = CloudBackupUnavailableReason;

// Takes its fields as UTC. An expected text in another zone is therefore this time moved by that
// zone's offset.
system_clock::time_point at(int y, unsigned m, unsigned d, int hour, int minute) {
  return sys_days(year_month_day(year(y), month(m), day(d))) + hours(hour) + minutes(minute);
}

// Fixes now at 15:00 UTC on 10 March 2026, so the words for today and yesterday depend neither on
// the clock nor on the locale of the machine that runs the tests.
ICloudTextContext context(std::string locale = "en_US", std::string zone = "UTC") {
  ICloudTextContext c;
  c.locale = std::move(locale);
  c.calendar = ICloudCalendar::inZone(std::move(zone));
  c.now = at(2026, 3, 10, 15, 0);
  return c;
}

// TZ set for the life of the scope, then the one before.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    // Copied into a string before setenv runs, because the pointer from getenv may not survive the
    // change.
    if (const char* old = std::getenv("TZ")) previous_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  // An unset TZ and an empty one are different settings, so a variable that was not there is
  // removed again and not set to an empty value. tzset makes the C library take up the change.
  ~ScopedTimeZone() {
    if (previous_) ::setenv("TZ", previous_->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }
  // A copy would put the old zone back a second time, at the end of its own life.
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> previous_;
};

TEST(ICloudTexts, TimestampsNameTodayAndYesterdayElseTheDateWithTheYearOnlyWhenNotThisYear) {
  struct Case {
    const char* name;
    system_clock::time_point date;
    ICloudTextContext context;
    const char* expected;
  };
  // Days are counted by the calendar and not in hours. 23:59 on 8 March is only 39 hours before
  // now, yet two dates back, so it gets its date; 23:59 on the 9th is 15 hours back and counts as
  // yesterday. In another locale the day word and the date's form change, while the joining "at"
  // stays.
  const Case cases[] = {
      {"today", at(2026, 3, 10, 9, 5), context(), "Today at 09:05"},
      {"yesterday", at(2026, 3, 9, 23, 59), context(), "Yesterday at 23:59"},
      {"just before midnight two days ago", at(2026, 3, 8, 23, 59), context(), "Mar 8 at 23:59"},
      {"earlier this year", at(2026, 1, 2, 10, 0), context(), "Jan 2 at 10:00"},
      {"3 March of last year", at(2025, 3, 3, 8, 0), context(), "Mar 3, 2025 at 08:00"},
      {"British order", at(2025, 3, 3, 8, 0), context("en_GB"), "3 Mar 2025 at 08:00"},
      {"German words", at(2026, 3, 10, 9, 5), context("de_DE"), "Heute at 09:05"},
      {"German date", at(2026, 1, 2, 10, 0), context("de_DE"), "2. Jan. at 10:00"},
      // In Berlin, an hour east in March, 23:30 UTC of the 9th is 00:30 of the 10th: today.
      {"the calendar's zone decides the day", at(2026, 3, 9, 23, 30), context("en_US", "Europe/Berlin"), "Today at 00:30"},
      // New York is on summer time from 8 March 2026: four hours west, not five.
      {"and the hour, by the zone's rules at that date", at(2026, 3, 10, 9, 5), context("en_US", "America/New_York"), "Today at 05:05"},
      {"a date before the change keeps its winter hour", at(2026, 3, 7, 9, 5), context("en_US", "America/New_York"), "Mar 7 at 04:05"},
  };
  for (const Case& c : cases) EXPECT_EQ(ICloudTexts::timestampText(c.date, c.context), c.expected) << c.name;
}

TEST(ICloudTexts, TheProcesssZoneGivesEachDateItsOwnOffset) {
  // In June Berlin is two hours east of UTC, on New Year's Day one.
  ScopedTimeZone berlin("Europe/Berlin");
  ICloudTextContext june = context();
  // current() goes by the process's zone, which is why the TZ scope has to be in place first.
  june.calendar = ICloudCalendar::current();
  june.now = at(2026, 6, 15, 12, 0);
  // Midnight UTC is 01:00 in Berlin in winter. With the offset of now, which is in June, it would
  // read 02:00.
  EXPECT_EQ(ICloudTexts::timestampText(at(2026, 1, 1, 0, 0) + seconds(3), june), "Jan 1 at 01:00");
  EXPECT_EQ(ICloudTexts::timestampText(at(2026, 6, 15, 9, 5), june), "Today at 11:05");
  // Yesterday is the calendar's day before, also on the day the clocks go forward (23 hours long).
  ICloudTextContext change = june;
  change.now = at(2026, 3, 29, 22, 30);  // 00:30 of 30 March in Berlin
  // 23:30 UTC on 28 March is 00:30 on the 29th in Berlin, still one hour ahead then, and exactly
  // 23 hours before now. Taking 24 hours off now would land at 23:30 on the 28th and name the
  // wrong day as yesterday.
  EXPECT_EQ(ICloudTexts::timestampText(at(2026, 3, 28, 23, 30), change), "Yesterday at 00:30");
}

TEST(ICloudTexts, ReasonsAndStoreErrorsThatMeanTheSameReadTheSame) {
  // Each of these three pairs ties a store error to the unavailable reason that means the same, so
  // a change to one text alone is caught here. For network the whole messages are compared, in the
  // next two pairs their keys.
  EXPECT_EQ(ICloudTexts::unavailableReasonText(Reason::failed(CloudBackupStoreError::network)),
            ICloudTexts::storeErrorMessage(CloudBackupStoreError::network));
  EXPECT_EQ(ICloudTexts::storeErrorMessage(CloudBackupStoreError::notSignedIn).key,
            ICloudTexts::unavailableReasonText(Reason::of(Reason::Kind::notSignedIn)).key);
  EXPECT_EQ(ICloudTexts::storeErrorMessage(CloudBackupStoreError::accountNeedsAttention).key,
            ICloudTexts::unavailableReasonText(Reason::of(Reason::Kind::temporarilyUnavailable)).key);
  EXPECT_EQ(ICloudTexts::unavailableReasonText(Reason::of(Reason::Kind::buildWithoutICloud)).key,
            "settings.configuration.icloud.unavailable.build");
  // The key ends in a placeholder, as this text takes an argument; the placeholder is part of the
  // key and must match.
  EXPECT_EQ(ICloudTexts::restoreFailureMessage(MaintenanceActions::ImportFailure::otherVersion).key,
            "settings.configuration.icloud.restore.otherVersion %@");
  EXPECT_EQ(ICloudTexts::restoreFailureMessage(MaintenanceActions::ImportFailure::other).key, "settings.configuration.icloud.restore.unchanged");
}

// Only the device and the date vary, as the row's text uses these two of the metadata.
CloudBackupSummary summary(const char* device, system_clock::time_point created) {
  return CloudBackupSummary{"ID", CloudBackupMetadata{created, device, "Quillix", "0.1.0", 1}};
}

TEST(ICloudBackupRules, TheBackupRowsTrailingTextTakesTheFirstRuleThatApplies) {
  struct Case {
    const char* name;
    // Changes a fresh state, so a case names just what differs from a new one.
    std::function<void(ICloudBackupState&)> set;
    std::optional<ICloudTrailingText> expected;
  };
  const auto available = [](ICloudBackupState& s) { s.availability = CloudBackupAvailability::available(); };
  // Several cases also set facts that a later rule would pick up, so the order is tested: a last
  // backup wins over saving, and saving over refreshing. A state as it is made counts as checking
  // the account, and while it does a recorded error is not shown.
  const Case cases[] = {
      {"a last backup, even while saving",
       [&](ICloudBackupState& s) {
         available(s);
         s.isSaving = true;
         s.lastBackup = summary("Studio", at(2026, 3, 10, 9, 5));
       },
       ICloudTrailingText{"Last backup Today at 09:05 on Studio", false}},
      {"saving", [&](ICloudBackupState& s) { available(s); s.isSaving = true; s.isRefreshing = true; }, ICloudTrailingText{"Backing up…", false}},
      {"refreshing", [&](ICloudBackupState& s) { available(s); s.isRefreshing = true; }, ICloudTrailingText{"Checking iCloud…", false}},
      {"loading the list", [&](ICloudBackupState& s) { available(s); s.backups = CloudBackupListState::Kind::loading; },
       ICloudTrailingText{"Checking iCloud…", false}},
      {"checking the account", [](ICloudBackupState& s) { s.latestBackupError = CloudBackupStoreError::network; },
       ICloudTrailingText{"Checking iCloud…", false}},
      {"a failed check, in the warning colour",
       [](ICloudBackupState& s) {
         // The same error as in the case before. It shows now because the check has ended in
         // unavailable, and the second field of the expected text turns on the warning colour.
         s.availability = CloudBackupAvailability::unavailable(Reason::failed(CloudBackupStoreError::network));
         s.latestBackupError = CloudBackupStoreError::network;
       },
       ICloudTrailingText{"iCloud could not be reached; check the network connection", true}},
      {"available without backups", available, ICloudTrailingText{"No backups yet", false}},
      {"unavailable without an error", [](ICloudBackupState& s) { s.availability = CloudBackupAvailability::unavailable(Reason::Kind::notSignedIn); },
       std::nullopt},
  };
  for (const Case& c : cases) {
    ICloudBackupState state;
    c.set(state);
    EXPECT_EQ(ICloudBackupRules::backupStatusText(state, context()), c.expected) << c.name;
  }
}

TEST(ICloudBackupRules, BackingUpWaitsForASwitchedOnSyncToBeCurrentRestoringDoesNot) {
  struct Case {
    const char* name;
    CloudBackupAvailability availability;
    bool working;
    bool hasSync;
    bool syncOn;
    Status status;
    bool backup;
    bool restore;
    // True where the description has to tell the user to wait for the sync. It is not simply the
    // opposite of backup: a running job or unavailable iCloud also disables the button but keeps
    // the ordinary description.
    bool waits;
    double opacity;
  };
  const auto ok = CloudBackupAvailability::available();
  // With sync on, backing up is enabled for the status current and disabled for syncing and
  // waiting; restoring looks at the availability and the running job alone, so it stays enabled in
  // these rows. Checking disables both without dimming, and 0.45 is kept for unavailable.
  const Case cases[] = {
      {"no sync", ok, false, false, false, Status::off, true, true, false, 1},
      {"sync off", ok, false, true, false, Status::off, true, true, false, 1},
      {"sync current", ok, false, true, true, Status::current, true, true, false, 1},
      {"sync syncing", ok, false, true, true, Status::syncing, false, true, true, 1},
      {"sync waiting", ok, false, true, true, Status::waiting, false, true, true, 1},
      {"working", ok, true, false, false, Status::off, false, false, false, 1},
      {"checking: full opacity, disabled", CloudBackupAvailability::checking(), false, false, false, Status::off, false, false, false, 1},
      {"unavailable: dimmed, disabled", CloudBackupAvailability::unavailable(Reason::Kind::buildWithoutICloud), false, false, false,
       Status::off, false, false, false, 0.45},
  };
  for (const Case& c : cases) {
    ICloudBackupState s;
    s.availability = c.availability;
    s.isWorking = c.working;
    s.hasSync = c.hasSync;
    s.syncEnabled = c.syncOn;
    s.syncStatus = c.status;
    EXPECT_EQ(ICloudBackupRules::backupEnabled(s), c.backup) << c.name;
    EXPECT_EQ(ICloudBackupRules::restoreEnabled(s), c.restore) << c.name;
    EXPECT_EQ(ICloudBackupRules::backupDescriptionKey(s), c.waits ? "settings.configuration.icloud.backup.waitForSync"
                                                                  : "settings.configuration.icloud.backup.description")
        << c.name;
    EXPECT_EQ(ICloudBackupRules::rowsOpacity(s.availability), c.opacity) << c.name;
  }
}

TEST(ICloudSyncRules, StatusTooltipSwitchAndOpacityFollowTheSyncsState) {
  using S = ICloudSyncRules::SyncState;
  const auto ok = CloudBackupAvailability::available();
  const auto signedOut = CloudBackupAvailability::unavailable(Reason::Kind::notSignedIn);
  // The day before the now of context(), so the texts read Yesterday at 18:30.
  const auto earlier = std::optional<system_clock::time_point>(at(2026, 3, 9, 18, 30));
  struct Case {
    const char* name;
    S state;
    ICloudTrailingText status;
    std::string tooltip;
    bool switchEnabled;
    double opacity;
  };
  const std::string description =
      "Keeps layouts, workspaces, shortcuts and settings the same on every Mac signed in to your iCloud account";
  // In these rows the switch is disabled only while sync is off and iCloud is unavailable, since a
  // sync that is on must stay possible to switch off. The tooltip takes the first that applies:
  // the description while off, the reason iCloud is unavailable, the failure, then the last sync
  // or that there was none.
  const Case cases[] = {
      {"off, available", S{false, Status::off, ok, std::nullopt}, {"Off", false}, description, true, 1},
      {"off, signed out: the description comes before the reason", S{false, Status::off, signedOut, std::nullopt}, {"Off", false}, description,
       false, 0.45},
      {"on, signed out: it can always be switched off", S{true, Status::waiting, signedOut, earlier}, {"Waiting for iCloud", true},
       "Sign in to iCloud to use backups", true, 1},
      {"current, never synced", S{true, Status::current, ok, std::nullopt}, {"Up to date", false}, "Not synced with iCloud yet", true, 1},
      {"current after a sync", S{true, Status::current, ok, earlier}, {"Synced Yesterday at 18:30", false}, "Synced Yesterday at 18:30", true, 1},
      {"syncing after an earlier sync", S{true, Status::syncing, ok, earlier}, {"Syncing…", false}, "Synced Yesterday at 18:30", true, 1},
      {"checking", S{true, Status::checking, ok, earlier}, {"Checking…", false}, "Synced Yesterday at 18:30", true, 1},
      {"failed", S{true, Status::failed, ok, earlier}, {"Sync failed", true}, "The last sync did not finish; it is tried again on its own", true, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ICloudSyncRules::statusText(c.state, context()), c.status) << c.name;
    EXPECT_EQ(ICloudSyncRules::statusTooltip(c.state, context()), c.tooltip) << c.name;
    EXPECT_EQ(ICloudSyncRules::switchEnabled(c.state), c.switchEnabled) << c.name;
    EXPECT_EQ(ICloudSyncRules::opacity(c.state), c.opacity) << c.name;
  }
}

TEST(ICloudToasts, EveryOutcomeHasItsKindTitleAndSubtitle) {
  using F = MaintenanceActions::ImportFailure;
  struct Case {
    // The cases carry no name; the outcome's own description() labels a failure.
    CloudBackupOutcome outcome;
    InlineToastMessage::Kind kind;
    std::string title;
    std::optional<std::string> subtitle;
  };
  const auto success = InlineToastMessage::Kind::success;
  const auto failure = InlineToastMessage::Kind::failure;
  // The count of skipped references decides the subtitle of a restore: 0 gives none, 1 the
  // singular and 3 the plural.
  const Case cases[] = {
      {CloudBackupOutcome::saved(), success, "Backed up to iCloud", std::nullopt},
      {CloudBackupOutcome::backupFailed(CloudBackupFailure::cloud(CloudBackupStoreError::quotaExceeded)), failure, "Backup failed",
       "Your iCloud storage is full"},
      {CloudBackupOutcome::backupFailed(CloudBackupFailure::exportFailed()), failure, "Backup failed",
       "The library could not be written for the backup"},
      {CloudBackupOutcome::backupFailed(CloudBackupFailure::libraryNotReady()), failure, "Backup failed",
       "The library is not ready yet; try again in a moment"},
      {CloudBackupOutcome::restored("Studio", 0), success, "Restored the backup from Studio", std::nullopt},
      {CloudBackupOutcome::restored("Studio", 1), success, "Restored the backup from Studio", "1 reference to missing actions was left out"},
      {CloudBackupOutcome::restored("Studio", 3), success, "Restored the backup from Studio", "3 references to missing actions were left out"},
      {CloudBackupOutcome::restoreFailed(CloudRestoreFailure::cloud(CloudBackupStoreError::backupMissing)), failure, "Restore failed",
       "The backup is no longer in iCloud"},
      {CloudBackupOutcome::restoreFailed(CloudRestoreFailure::library(F::backupFailed)), failure, "Restore failed",
       "The safety copy of the current library could not be written"},
  };
  for (const Case& c : cases) {
    const InlineToastMessage first = toastMessage(c.outcome);
    EXPECT_EQ(first.kind, c.kind) << c.outcome.description();
    EXPECT_EQ(first.title, c.title) << c.outcome.description();
    EXPECT_EQ(first.subtitle, c.subtitle) << c.outcome.description();
    // Equality takes in more than kind, title and subtitle, which is why these are compared one by
    // one above. Two messages for the same outcome differ, so a repeated outcome counts as a new
    // toast.
    EXPECT_FALSE(first == toastMessage(c.outcome)) << "each message is new";
  }
}

}  // namespace
}  // namespace quillmere
