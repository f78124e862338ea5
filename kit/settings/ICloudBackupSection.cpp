/*
 * Builds the iCloud part of the settings: the sync switch, the backup row and the restore row,
 * with their status texts, dimming and toasts. On each draw the views copy the model and the sync
 * service into plain state values, and rule functions turn these into texts and enabled flags, so
 * the rules need no live objects. Dates are worded by a small formatter that works from an
 * explicit clock, time zone and locale. Button presses and notifications start detached tasks on
 * the model, and outcomes come back as toast messages through one shared function.
 */
#include "kit/settings/ICloudBackupSection.h"

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <ctime>
#include <memory>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensTypography.h"
#include "core/appearance/TypeStyleModifier.h"
#include "core/services/AppEnvironment.h"
#include "kit/execution/Action.h"
#include "kit/library/icloud/CloudBackupAutomation.h"
#include "kit/settings/ConfigurationActionRow.h"
#include "kit/settings/MaintenanceActions.h"
#include "kit/settings/RestoreFromICloudSheet.h"
#include "kit/ui/HelpBadge.h"
#include "kit/ui/SettingSection.h"
#include "kit/ui/SettingsSwitchStyle.h"
#include "kit/ui/WarningBadge.h"
#include "platform/Platform.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/cloud/CloudKit.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/Detached.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using Clock = std::chrono::system_clock;

namespace {
// The English fallback for one key that is used twice, by the help badge of the sync row and by
// the tooltip while sync is off, so both show the same words.
constexpr const char* kSyncDescription =
    "Keeps layouts, workspaces, shortcuts and settings the same on every Mac signed in to your iCloud account";
}  // namespace

// The key is looked up first and the arguments are put in afterwards, so a translation must keep
// the %@ placeholders of the English text.
std::string LocalizedValue::text() const {
  return platform::Localizer::substitute(standardLocalize(key, english), arguments);
}

// ---- Calendar and dates

std::chrono::seconds ICloudCalendar::utcOffset(Clock::time_point at) const {
  // An empty zone name means the zone of the process, not UTC.
  if (timeZone.empty()) {
    // The C library's rules for TZ, at that date.
    std::time_t seconds = Clock::to_time_t(at);
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm_gmtoff counts seconds east of UTC with daylight saving included, for example 3600 for
    // Berlin in January and 7200 in July.
    return std::chrono::seconds(local.tm_gmtoff);
  }
  // createTimeZone hands over ownership, hence the unique_ptr. For a name it does not know, ICU
  // returns a zone at GMT rather than null, so such a name gives an offset of 0.
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
  if (!zone) return std::chrono::seconds(0);
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
  int32_t raw = 0, daylight = 0;
  UErrorCode status = U_ZERO_ERROR;
  // The false says that the time is UTC, not local wall time. ICU returns the standard offset and
  // the daylight part separately, in milliseconds: New York in July gives -18000000 and 3600000,
  // which add up to -14400 seconds.
  zone->getOffset(static_cast<UDate>(milliseconds), false, raw, daylight, status);
  if (U_FAILURE(status)) return std::chrono::seconds(0);
  return std::chrono::seconds((raw + daylight) / 1000);
}

// Reads the clock, calendar and locale together, so every text made from one context agrees on
// what "today" is.
ICloudTextContext ICloudTextContext::current() {
  ICloudTextContext context;
  context.now = backupClockNow();
  context.calendar = ICloudCalendar::current();
  const char* lang = std::getenv("LANG");
  // LANG such as "de_DE.UTF-8" is cut at the dot to "de_DE". Unset, empty, "C", "POSIX" and
  // "C.UTF-8" all end as "en_US"; the cut has to come before the comparison with "C" for the last
  // of these to match.
  std::string locale = lang && *lang ? lang : "en_US";
  if (auto dot = locale.find('.'); dot != std::string::npos) locale.resize(dot);
  context.locale = locale == "C" || locale == "POSIX" ? "en_US" : locale;
  return context;
}

namespace {

enum class Language { english, britishEnglish, german, french };

// German and French match by prefix, so "de_AT" and "fr_CA" count too. The day-first English
// locales must match exactly, and any other locale, English or not, gets American English dates.
Language languageOf(const std::string& locale) {
  if (locale.rfind("de", 0) == 0) return Language::german;
  if (locale.rfind("fr", 0) == 0) return Language::french;
  if (locale == "en_GB" || locale == "en_IE" || locale == "en_AU" || locale == "en_NZ") return Language::britishEnglish;
  return Language::english;
}

struct CivilDate {
  std::chrono::year_month_day day;
  int hour{0};
  int minute{0};
};

// Shifts the UTC instant by the zone's offset at that instant and then splits it as if it were
// UTC. With an offset of 3600, 23:30 UTC becomes 00:30 on the next day: days moves on by one and
// inDay is 30, giving hour 0 and minute 30.
CivilDate civil(Clock::time_point date, const ICloudCalendar& calendar) {
  const auto local = std::chrono::floor<std::chrono::seconds>(date) + calendar.utcOffset(date);
  // floor, unlike a cast that rounds towards zero, keeps the time within the day non-negative for
  // dates before 1970.
  const auto days = std::chrono::floor<std::chrono::days>(local);
  const auto inDay = std::chrono::duration_cast<std::chrono::minutes>(local - days).count();
  return {std::chrono::year_month_day(days), static_cast<int>(inDay / 60), static_cast<int>(inDay % 60)};
}

const char* monthName(Language language, unsigned month) {
  static const char* english[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  static const char* german[] = {"Jan.", "Feb.", "März", "Apr.", "Mai", "Juni", "Juli", "Aug.", "Sept.", "Okt.", "Nov.", "Dez."};
  static const char* french[] = {"janv.", "févr.", "mars", "avr.", "mai", "juin", "juil.", "août", "sept.", "oct.", "nov.", "déc."};
  // A month outside 1 to 12 is read as January, which keeps the index inside the arrays.
  const unsigned i = (month >= 1 && month <= 12 ? month : 1) - 1;
  switch (language) {
    case Language::german: return german[i];
    case Language::french: return french[i];
    default: return english[i];
  }
}

// The locale's pattern for a template (the three the texts use; any other is used as it is).
std::string patternFor(const std::string& dateTemplate, Language language) {
  // Times use the 24-hour clock in every language, so the language is not consulted here.
  if (dateTemplate == "HHmm") return "HH:mm";
  const bool dayFirst = language != Language::english;
  if (dateTemplate == "MMMd") return language == Language::german ? "d. MMM" : dayFirst ? "d MMM" : "MMM d";
  // For 5 March 2024 this leads to "Mar 5, 2024" in American English, "5 Mar 2024" in British
  // English, "5. März 2024" in German and "5 mars 2024" in French.
  if (dateTemplate == "yMMMd") return language == Language::german ? "d. MMM y" : dayFirst ? "d MMM y" : "MMM d, y";
  return dateTemplate;
}

std::string twoDigits(int value) {
  std::string text = std::to_string(value);
  return text.size() < 2 ? "0" + text : text;
}

// Walks the pattern in runs of one repeated character. H and m are padded to two digits when the
// run has two or more, while d, M and y give the same text whatever the run length. "HH:mm" at
// 9:05 gives "09:05". There is no quoting, so those five letters cannot appear as literal text.
std::string formatPattern(const std::string& pattern, const CivilDate& date, Language language) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size();) {
    // A run is at least 1, so the loop moves forward on every pass and ends.
    std::size_t run = 1;
    while (i + run < pattern.size() && pattern[i + run] == pattern[i]) ++run;
    const char c = pattern[i];
    if (c == 'H') out += run >= 2 ? twoDigits(date.hour) : std::to_string(date.hour);
    else if (c == 'm') out += run >= 2 ? twoDigits(date.minute) : std::to_string(date.minute);
    else if (c == 'd') out += std::to_string(static_cast<unsigned>(date.day.day()));
    else if (c == 'M') out += monthName(language, static_cast<unsigned>(date.day.month()));
    else if (c == 'y') out += std::to_string(static_cast<int>(date.day.year()));
    else out.append(run, c);
    // Skips the whole run; stepping by one would write the hour of "HH" twice.
    i += run;
  }
  return out;
}

// British English falls under the default here and below, since it differs from American English
// only in the order of day and month.
const char* todayWord(Language language) {
  switch (language) {
    case Language::german: return "Heute";
    case Language::french: return "aujourd\u2019hui";
    default: return "Today";
  }
}
const char* yesterdayWord(Language language) {
  switch (language) {
    case Language::german: return "Gestern";
    case Language::french: return "hier";
    default: return "Yesterday";
  }
}

}  // namespace

ICloudDateFormatter ICloudDateFormatter::fromTemplate(const std::string& dateTemplate, ICloudCalendar calendar,
                                                      const std::string& locale) {
  ICloudDateFormatter formatter;
  // The language is resolved here for the pattern, and string() derives it again from the stored
  // locale for the month names. Both must come from the same locale, or the order and the names
  // would not match.
  formatter.pattern_ = patternFor(dateTemplate, languageOf(locale));
  formatter.calendar_ = calendar;
  formatter.locale_ = locale;
  return formatter;
}

// Setting relativeTo_ is what turns on the words for today and yesterday; other days still use the
// medium date pattern.
ICloudDateFormatter ICloudDateFormatter::relativeMediumDate(ICloudCalendar calendar, const std::string& locale, Clock::time_point now) {
  ICloudDateFormatter formatter = fromTemplate("yMMMd", calendar, locale);
  formatter.relativeTo_ = now;
  return formatter;
}

// With a reference time, today and the day before are replaced by a word. Other days, tomorrow
// included, go through the pattern.
std::string ICloudDateFormatter::string(Clock::time_point date) const {
  const Language language = languageOf(locale_);
  const CivilDate day = civil(date, calendar_);
  if (relativeTo_) {
    // Both instants are turned into days in the same calendar before they are compared, so the
    // local midnight decides and not the hours between them. sys_days makes the subtraction cross
    // month ends: with today at 1 March 2024, 29 February is yesterday.
    const auto today = std::chrono::sys_days(civil(*relativeTo_, calendar_).day);
    const auto that = std::chrono::sys_days(day.day);
    if (that == today) return todayWord(language);
    if (that == today - std::chrono::days(1)) return yesterdayWord(language);
  }
  return formatPattern(pattern_, day, language);
}

ICloudDateFormatter makeDateFormatter(const std::string& dateTemplate, ICloudCalendar calendar, const std::string& locale) {
  return ICloudDateFormatter::fromTemplate(dateTemplate, calendar, locale);
}

namespace ICloudTexts {

// Picks one of three forms. With now at 3 January 2025 in American English, 2 January at 14:05
// gives "Yesterday at 14:05", 1 January gives "Jan 1 at 14:05", and 20 December 2024 gives "Dec
// 20, 2024 at 14:05".
std::string timestampText(Clock::time_point date, const ICloudTextContext& context) {
  const std::string time = makeDateFormatter("HHmm", context.calendar, context.locale).string(date);
  const auto day = civil(date, context.calendar).day;
  const auto today = civil(context.now, context.calendar).day;
  // The calendar's day before today: a day across a daylight-saving change is not 24 hours.
  const auto yesterday = std::chrono::year_month_day(std::chrono::sys_days(today) - std::chrono::days(1));
  if (day == today || day == yesterday) {
    const std::string relative = ICloudDateFormatter::relativeMediumDate(context.calendar, context.locale, context.now).string(date);
    // The relative form has its own key although the English is the same, so a translation can
    // word "Yesterday at" differently from a date.
    return LocalizedValue{"settings.configuration.icloud.timestamp.relative %@ %@", "%@ at %@", {relative, time}}.text();
  }
  // The year is left out only when it is the current year in the context's calendar.
  const char* dateTemplate = day.year() == today.year() ? "MMMd" : "yMMMd";
  const std::string datePart = makeDateFormatter(dateTemplate, context.calendar, context.locale).string(date);
  return LocalizedValue{"settings.configuration.icloud.timestamp %@ %@", "%@ at %@", {datePart, time}}.text();
}

// Reads a fresh context on each call. Callers that make several texts for one draw should pass
// their own context instead, so that midnight cannot fall between them.
std::string timestampText(Clock::time_point date) { return timestampText(date, ICloudTextContext::current()); }

// The switch has no default label, so a compiler can warn when an enumerator is added. The case
// other leaves the switch and shares the general message after it.
LocalizedValue storeErrorMessage(CloudBackupStoreError error) {
  switch (error) {
    case CloudBackupStoreError::network:
      return {"settings.configuration.icloud.error.network", "iCloud could not be reached; check the network connection", {}};
    case CloudBackupStoreError::quotaExceeded:
      return {"settings.configuration.icloud.error.quota", "Your iCloud storage is full", {}};
    // This case and the next use the same keys as unavailableReasonText, so a failed request and
    // an account check describe the same trouble in the same words.
    case CloudBackupStoreError::notSignedIn:
      return {"settings.configuration.icloud.unavailable.signIn", "Sign in to iCloud to use backups", {}};
    case CloudBackupStoreError::accountNeedsAttention:
      return {"settings.configuration.icloud.unavailable.checkAccount", "Your iCloud account needs attention in System Settings", {}};
    case CloudBackupStoreError::backupMissing:
      return {"settings.configuration.icloud.error.missing", "The backup is no longer in iCloud", {}};
    case CloudBackupStoreError::serviceUnavailable:
      return {"settings.configuration.icloud.error.busy", "iCloud is busy; try again in a moment", {}};
    case CloudBackupStoreError::other:
      break;
  }
  return {"settings.configuration.icloud.error.other", "Something went wrong with iCloud", {}};
}

// Says why iCloud cannot be used. The kind failed has no text of its own: it carries a store
// error, which storeErrorMessage words.
LocalizedValue unavailableReasonText(const CloudBackupUnavailableReason& reason) {
  using Kind = CloudBackupUnavailableReason::Kind;
  switch (reason.kind) {
    case Kind::buildWithoutICloud:
      return {"settings.configuration.icloud.unavailable.build", "This build cannot use iCloud", {}};
    case Kind::notSignedIn:
      return {"settings.configuration.icloud.unavailable.signIn", "Sign in to iCloud to use backups", {}};
    case Kind::restricted:
      return {"settings.configuration.icloud.unavailable.restricted", "iCloud is restricted on this Mac", {}};
    case Kind::temporarilyUnavailable:
      return {"settings.configuration.icloud.unavailable.checkAccount", "Your iCloud account needs attention in System Settings", {}};
    case Kind::couldNotDetermine:
      return {"settings.configuration.icloud.unavailable.unknown", "The iCloud account could not be checked", {}};
    case Kind::failed:
      break;
  }
  return storeErrorMessage(reason.failure);
}

// Words a restore that failed on the library side; failures of iCloud itself go through
// storeErrorMessage. The program's name is an argument, not part of the key or the translation.
LocalizedValue restoreFailureMessage(MaintenanceActions::ImportFailure failure) {
  using F = MaintenanceActions::ImportFailure;
  switch (failure) {
    case F::otherVersion:
      return {"settings.configuration.icloud.restore.otherVersion %@", "The backup was made by another version of %@",
              {AppDisplayName::current()}};
    case F::invalidFile:
      return {"settings.configuration.icloud.restore.invalid %@", "The backup is not a library %@ can read", {AppDisplayName::current()}};
    case F::backupFailed:
      return {"settings.configuration.icloud.restore.copyFailed", "The safety copy of the current library could not be written", {}};
    case F::other:
      break;
  }
  return {"settings.configuration.icloud.restore.unchanged", "The library is unchanged", {}};
}

}  // namespace ICloudTexts

// ---- The section's rules

ICloudBackupState ICloudBackupState::of(const CloudBackupModel& model, const LibrarySync* sync) {
  ICloudBackupState state;
  state.availability = model.availability();
  state.lastBackup = model.lastBackup();
  state.backups = model.backups().kind();
  state.isWorking = model.isWorking();
  state.isSaving = model.isSaving();
  state.isRefreshing = model.isRefreshing();
  state.latestBackupError = model.latestBackupError();
  // sync may be null. The sync fields then keep their defaults and hasSync tells the rules to
  // ignore them.
  if (sync) {
    state.hasSync = true;
    state.syncEnabled = sync->isEnabled();
    state.syncStatus = sync->status();
  }
  return state;
}

namespace ICloudBackupRules {

// The first match wins. A known last backup comes before everything else, so its date stays
// visible during a save, a refresh or after an error. With no last backup the order is saving,
// checking, error, then empty.
std::optional<ICloudTrailingText> backupStatusText(const ICloudBackupState& state, const ICloudTextContext& context) {
  const LocalizedValue checking{"settings.configuration.icloud.backup.checking", "Checking iCloud…", {}};
  if (state.lastBackup) {
    return ICloudTrailingText{LocalizedValue{"settings.configuration.icloud.lastBackup %@ %@", "Last backup %@ on %@",
                                             {ICloudTexts::timestampText(state.lastBackup->metadata.createdAt, context),
                                              state.lastBackup->metadata.deviceName}}
                                  .text(),
                              false};
  }
  if (state.isSaving) return ICloudTrailingText{LocalizedValue{"settings.configuration.icloud.backup.saving", "Backing up…", {}}.text(), false};
  // Stands before the error test, so an earlier error is not shown while a new answer is on its
  // way.
  if (state.isRefreshing || state.backups == CloudBackupListState::Kind::loading ||
      state.availability.kind() == CloudBackupAvailability::Kind::checking)
    return ICloudTrailingText{checking.text(), false};
  // The one status in this function that is marked as a warning.
  if (state.latestBackupError) return ICloudTrailingText{ICloudTexts::storeErrorMessage(*state.latestBackupError).text(), true};
  if (state.availability.isAvailable())
    return ICloudTrailingText{LocalizedValue{"settings.configuration.icloud.backup.empty", "No backups yet", {}}.text(), false};
  // Reached when there is no backup and no error and iCloud is unavailable. The row then has no
  // trailing text, and the reason appears as a badge in the section header.
  return std::nullopt;
}

// True while sync is switched on but has not reached the current state, which covers waiting and
// failed as well as syncing. Without a sync service, or with sync switched off, nothing is waited
// for.
bool waitsForSync(const ICloudBackupState& state) {
  return state.hasSync && state.syncEnabled && state.syncStatus != LibrarySync::Status::current;
}

// A backup needs an available account, no other work in progress and a library that is not still
// syncing. If sync has failed, the button stays off until sync is current or is switched off.
bool backupEnabled(const ICloudBackupState& state) {
  return state.availability.isAvailable() && !state.isWorking && !waitsForSync(state);
}

// Unlike a backup, a restore does not wait for sync.
bool restoreEnabled(const ICloudBackupState& state) { return state.availability.isAvailable() && !state.isWorking; }

double rowsOpacity(const CloudBackupAvailability& availability) {
  // Only a definite "unavailable" dims the rows; during the check they stay at full strength, so
  // they do not flicker when the account turns out to be fine.
  return availability.kind() == CloudBackupAvailability::Kind::unavailable ? 0.45 : 1.0;
}

// Uses the same test as backupEnabled, so the description explains the wait whenever sync is what
// holds the button back.
std::string backupDescriptionKey(const ICloudBackupState& state) {
  return waitsForSync(state) ? "settings.configuration.icloud.backup.waitForSync" : "settings.configuration.icloud.backup.description";
}

}  // namespace ICloudBackupRules

namespace ICloudSyncRules {

SyncState SyncState::of(const LibrarySync& sync) {
  // The values are given by position and must follow the order of the fields in SyncState.
  return {sync.isEnabled(), sync.status(), sync.availability(), sync.lastSyncDate()};
}

// Only waiting and failed are warnings. Every other state gives plain text, including off.
ICloudTrailingText statusText(const SyncState& state, const ICloudTextContext& context) {
  using S = LibrarySync::Status;
  switch (state.status) {
    case S::off: return {LocalizedValue{"settings.configuration.sync.status.off", "Off", {}}.text(), false};
    case S::checking: return {LocalizedValue{"settings.configuration.sync.status.checking", "Checking…", {}}.text(), false};
    case S::syncing: return {LocalizedValue{"settings.configuration.sync.status.syncing", "Syncing…", {}}.text(), false};
    case S::current:
      // The current state may come without a date, so the time is shown only when there is one and
      // "Up to date" stands in otherwise.
      if (state.lastSyncDate)
        return {LocalizedValue{"settings.configuration.sync.lastSync %@", "Synced %@", {ICloudTexts::timestampText(*state.lastSyncDate, context)}}.text(),
                false};
      return {LocalizedValue{"settings.configuration.sync.status.current", "Up to date", {}}.text(), false};
    case S::waiting: return {LocalizedValue{"settings.configuration.sync.status.waiting", "Waiting for iCloud", {}}.text(), true};
    case S::failed: return {LocalizedValue{"settings.configuration.sync.status.failed", "Sync failed", {}}.text(), true};
  }
  return {"", false};
}

// Gives the longer explanation, with the most useful cause first. Off explains what sync does;
// after that an account problem comes before a failed sync, because it tells the user what to look
// at. What remains shows the last sync time, or says that there has been none.
std::string statusTooltip(const SyncState& state, const ICloudTextContext& context) {
  if (state.status == LibrarySync::Status::off) return LocalizedValue{"settings.configuration.sync.description", kSyncDescription, {}}.text();
  if (const auto& reason = state.availability.reason()) return ICloudTexts::unavailableReasonText(*reason).text();
  if (state.status == LibrarySync::Status::failed)
    return LocalizedValue{"settings.configuration.sync.help.failed", "The last sync did not finish; it is tried again on its own", {}}.text();
  if (!state.lastSyncDate)
    return LocalizedValue{"settings.configuration.sync.help.waiting", "Not synced with iCloud yet", {}}.text();
  return LocalizedValue{"settings.configuration.sync.lastSync %@", "Synced %@", {ICloudTexts::timestampText(*state.lastSyncDate, context)}}.text();
}

// A switch that is on stays usable even when iCloud is unavailable, so the user can still turn
// sync off. A switch that is off is blocked only by "unavailable", not by a check that is still
// running.
bool switchEnabled(const SyncState& state) {
  return state.isEnabled || state.availability.kind() != CloudBackupAvailability::Kind::unavailable;
}

// Follows the switch rather than the account: with sync on and iCloud unavailable the row stays at
// full strength, while the backup and restore rows are dimmed.
double opacity(const SyncState& state) { return switchEnabled(state) ? 1.0 : 0.45; }

}  // namespace ICloudSyncRules

// Turns the outcome of a backup or restore into a toast. A failure has a fixed title and a
// subtitle with the cause; a success has a subtitle only when there is something to add.
InlineToastMessage toastMessage(const CloudBackupOutcome& outcome) {
  using K = CloudBackupOutcome::Kind;
  using Kind = InlineToastMessage::Kind;
  const LocalizedValue backupFailed{"settings.configuration.icloud.toast.backupFailed", "Backup failed", {}};
  const LocalizedValue restoreFailed{"settings.configuration.icloud.toast.restoreFailed", "Restore failed", {}};
  switch (outcome.kind()) {
    case K::saved:
      return {Kind::success, LocalizedValue{"settings.configuration.icloud.toast.saved", "Backed up to iCloud", {}}.text()};
    case K::backupFailed: {
      // The pointer is dereferenced without a check: an outcome of this kind must carry its
      // failure. The same holds for restoreFailure() below.
      const CloudBackupFailure& failure = *outcome.backupFailure();
      // Starts from the cloud error and replaces it for the two kinds that arise before anything
      // reaches iCloud. cloudError() is called for every kind, so it must be callable for those
      // two as well.
      LocalizedValue subtitle = ICloudTexts::storeErrorMessage(failure.cloudError());
      if (failure.kind() == CloudBackupFailure::Kind::exportFailed)
        subtitle = {"settings.configuration.icloud.backup.exportFailed", "The library could not be written for the backup", {}};
      else if (failure.kind() == CloudBackupFailure::Kind::libraryNotReady)
        subtitle = {"settings.configuration.icloud.backup.notReady", "The library is not ready yet; try again in a moment", {}};
      return {Kind::failure, backupFailed.text(), subtitle.text()};
    }
    case K::restored: {
      std::optional<std::string> subtitle;
      // The subtitle stays empty when no reference was skipped, and the toast then shows the title
      // alone.
      if (outcome.skippedReferenceCount() != 0)
        subtitle = MaintenanceActions::skippedReferencesText(outcome.skippedReferenceCount());
      return {Kind::success,
              LocalizedValue{"settings.configuration.icloud.toast.restored %@", "Restored the backup from %@", {outcome.deviceName()}}.text(),
              subtitle};
    }
    case K::restoreFailed: {
      const CloudRestoreFailure& failure = *outcome.restoreFailure();
      // The kind decides which of the two error fields is read: the cloud error when iCloud
      // failed, otherwise the import error.
      const LocalizedValue subtitle = failure.kind == CloudRestoreFailure::Kind::cloud ? ICloudTexts::storeErrorMessage(failure.cloudError)
                                                                                       : ICloudTexts::restoreFailureMessage(failure.importFailure);
      return {Kind::failure, restoreFailed.text(), subtitle.text()};
    }
  }
  return {Kind::info, ""};
}

// ---- Views

namespace {

// Only plain text has the last style argument set. A warning has it off and takes the warning
// colour instead.
ui::View colouredCallout(const ICloudTrailingText& text) {
  ui::View view = typeStyle(ui::Text(text.text), DesignTokens::Typography::callout, false, !text.isWarning);
  if (text.isWarning) view = view.foregroundStyle(ui::ShapeStyle(DesignTokens::Color::warning()));
  return view;
}

// For a change of account: the model is told first, and sync checks its availability once that has
// finished. The pointers are taken by value, so the coroutine keeps both objects alive while it is
// suspended, even if the section is gone by then.
platform::Task<void> resetThenRefresh(std::shared_ptr<CloudBackupModel> model, std::shared_ptr<LibrarySync> sync) {
  co_await model->accountDidChange();
  if (sync) co_await sync->refreshAvailability();
}

// For the return to the foreground: sync goes first here and the model is refreshed after it. sync
// may be null in both helpers.
platform::Task<void> refreshBoth(std::shared_ptr<CloudBackupModel> model, std::shared_ptr<LibrarySync> sync) {
  if (sync) co_await sync->refreshAvailability();
  co_await model->refresh();
}

platform::Task<void> backUp(std::shared_ptr<CloudBackupModel> model, ui::Binding<std::optional<InlineToastMessage>> toast) {
  // An empty result means there is no outcome to report, so no toast is shown.
  std::optional<CloudBackupOutcome> outcome = co_await model->backUpNow();
  if (outcome) ICloudBackupSection::presentOutcome(toast, *outcome);
}

}  // namespace

// Needs a non-null sync; section() adds this row only when it has one. The status text and its
// tooltip are made from the same state and context, so they cannot disagree within one draw.
ui::View ICloudSyncRow::body(ui::BodyContext&) const {
  const auto state = ICloudSyncRules::SyncState::of(*sync);
  const auto context = ICloudTextContext::current();
  const std::string title = standardLocalize("settings.configuration.sync.title", "Sync with iCloud");
  ui::View titleGroup = ui::HStack({typeStyle(ui::Text(title), DesignTokens::Typography::rowLabel, false, true),
                                    ui::View(HelpBadge{standardLocalize("settings.configuration.sync.description", kSyncDescription),
                                                       BadgeSize::rowLabel})},
                                   ui::VerticalAlignment::center(), 6);
  auto s = sync;
  // Reads and writes the live service, not the state copied above, so the switch shows the present
  // setting even between draws. The closures hold their own copy of the pointer and do not depend
  // on this row value.
  ui::Binding<bool> isOn([s] { return s->isEnabled(); }, [s](bool on) { s->setEnabled(on); });
  return ui::HStack({std::move(titleGroup), ui::Spacer(12),
                     colouredCallout(ICloudSyncRules::statusText(state, context))
                         .lineLimit(1)
                         .truncationMode(ui::TruncationMode::middle)
                         .help(ICloudSyncRules::statusTooltip(state, context))
                         .accessibilityIdentifier("configuration.sync.status"),
                     ui::Toggle(title, isOn)
                         .toggleStyle(SettingsSwitchStyle::shared())
                         .labelsHidden()
                         .disabled(!ICloudSyncRules::switchEnabled(state))
                         .accessibilityIdentifier("configuration.sync.toggle")},
                    ui::VerticalAlignment::center(), 10)
      .accessibilityElement(ui::AccessibilityChildBehavior::contain)
      .opacity(ICloudSyncRules::opacity(state))
      .task([s]() -> platform::Task<void> { co_await s->refreshAvailability(); });
}

// The single way from an outcome to the toast, shared by the backup task and the restore sheet, so
// both report results in the same words.
void ICloudBackupSection::presentOutcome(const ui::Binding<std::optional<InlineToastMessage>>& toast, const CloudBackupOutcome& outcome) {
  toast.set(toastMessage(outcome));
}

ui::View ICloudBackupSection::section(ui::BodyContext& ctx) const {
  // Set to true by the restore row at the end of this function and read by the sheet attached to
  // the header.
  auto presentsRestoreSheet = ctx.state(false);
  const ICloudBackupState state = ICloudBackupState::of(*model, sync.get());
  const auto context = ICloudTextContext::current();
  // Copies for the closures below, which can run after this section value has been destroyed and
  // so must not capture this.
  auto m = model;
  auto s = sync;
  auto t = toast;

  std::vector<ui::View> headerItems{ui::Text(standardLocalize("settings.configuration.icloud.header", "iCloud"))};
  // The warning badge appears only when availability gives a reason, which also feeds the tooltip
  // of the sync row.
  if (const auto& reason = state.availability.reason())
    headerItems.push_back(ui::View(WarningBadge{WarningBadge::Content::verbatim(ICloudTexts::unavailableReasonText(*reason).text()),
                                                BadgeSize::sectionHeader})
                              .accessibilityIdentifier("configuration.icloud.warning"));
  // Without an installed platform there is no notification center. The section is still drawn, but
  // it does not follow account changes, automatic backups or activation.
  platform::NotificationCenter* center =
      platform::Platform::installed() ? platform::Platform::current().notifications : nullptr;
  // The first refresh, the sheet and the notification handlers all hang on the header, which is
  // present whichever rows are shown.
  ui::View header = ui::HStack(std::move(headerItems), ui::VerticalAlignment::center(), 6)
                        .task([m]() -> platform::Task<void> { co_await m->refresh(); })
                        .sheet(presentsRestoreSheet.binding(), [m, t] {
                          return ui::View(RestoreFromICloudSheet{m, [t](const CloudBackupOutcome& outcome) {
                                                                   ICloudBackupSection::presentOutcome(t, outcome);
                                                                 }});
                        });
  if (center) {
    // Three events keep the section up to date. An account change resets the model and then
    // rechecks sync, a finished automatic backup is applied directly from its notification, and
    // becoming active refreshes both, since the account may have changed in System Settings
    // meanwhile.
    header = header
                 .onReceive(*center, platform::kCloudAccountChangedNotification,
                            [m, s](const platform::Notification&) { platform::runDetached(resetThenRefresh(m, s)); })
                 .onReceive(*center, CloudBackupAutomation::kDidSaveNotification,
                            [m](const platform::Notification& n) {
                              // A notification without a summary under this key is ignored, and
                              // the shown backup stays as it was.
                              if (const auto* summary = n.info<CloudBackupSummary>(CloudBackupAutomation::kBackupKey))
                                m->applySavedBackup(*summary);
                            })
                 .onReceive(*center, platform::OwnApplication::didBecomeActiveNotification,
                            [m, s](const platform::Notification&) { platform::runDetached(refreshBoth(m, s)); });
  }

  std::optional<ICloudTrailingText> trailing = ICloudBackupRules::backupStatusText(state, context);
  const double opacity = ICloudBackupRules::rowsOpacity(state.availability);
  std::vector<ui::View> rows;
  // The sync row comes first and sets its own opacity, so the dimming of the two rows below is not
  // applied to it.
  if (sync) rows.push_back(ui::View(ICloudSyncRow{sync}));
  // The trailing text is converted only when there is one. Pressing the button starts a detached
  // task, so the press returns at once; the result arrives later as a toast.
  rows.push_back(ui::View(ConfigurationActionRow{"settings.configuration.icloud.backup.title",
                                                 ICloudBackupRules::backupDescriptionKey(state),
                                                 ConfigurationActionRow::Glyph::symbol("icloud.and.arrow.up"),
                                                 "settings.configuration.icloud.backup.button",
                                                 trailing ? std::optional<ConfigurationActionRow::Trailing>(
                                                                ConfigurationActionRow::Trailing{trailing->text, trailing->isWarning})
                                                          : std::nullopt,
                                                 state.isSaving,
                                                 ICloudBackupRules::backupEnabled(state),
                                                 [m, t] { platform::runDetached(backUp(m, t)); },
                                                 "configuration.icloud.backup"})
                     .opacity(opacity));
  // The restore button only opens the sheet, so this row has no trailing status and no progress of
  // its own. The outcome comes back through the callback given to the sheet above.
  rows.push_back(ui::View(ConfigurationActionRow{"settings.configuration.icloud.restore.title",
                                                 "settings.configuration.icloud.restore.description",
                                                 ConfigurationActionRow::Glyph::symbol("icloud.and.arrow.down"),
                                                 "settings.configuration.icloud.restore.button",
                                                 std::nullopt,
                                                 false,
                                                 ICloudBackupRules::restoreEnabled(state),
                                                 [presentsRestoreSheet] { presentsRestoreSheet.set(true); },
                                                 "configuration.icloud.restore"})
                     .opacity(opacity));
  return SettingSection{std::move(header), ui::EmptyView(), std::move(rows)};
}

}  // namespace quillmere
