// The iCloud section of the Configuration pane and the texts every iCloud view of the pane shares.
//
// ICloudBackupSection: whether iCloud can be used (a warning badge in the header), the sync switch row
// when the library has a sync, the back-up-now and restore rows, and the restore sheet. It reads the
// pane's CloudBackupModel and the sync, and reports outcomes as inline toasts through the pane's binding.
// ICloudSyncRow: the sync switch with the sync's state in one line and a tooltip that explains it.
// ICloudTexts: the timestamp text (today and yesterday by their words, else the date), the unavailable
// reasons, store errors and failed restores, all pure functions of their input, the locale, the calendar
// and now (ICloudTextContext, injected). Main thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/library/icloud/CloudBackupModel.h"
#include "kit/library/icloud/LibrarySync.h"
#include "kit/ui/InlineToastMessage.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

namespace quillmere {

// A text of the application's table: its key, English default and arguments, looked up when shown.
struct LocalizedValue {
  std::string key;
  std::string english;
  std::vector<platform::LocalizedArgument> arguments;

  std::string text() const;
  friend bool operator==(const LocalizedValue&, const LocalizedValue&) = default;
};

// The calendar the texts count days in and its time zone, whose offset from UTC is taken at each date
// by the zone's rules (a date in winter and one in summer may differ by the daylight-saving hour).
struct ICloudCalendar {
  // A zone of the time zone database ("Europe/Berlin"); empty: the process's zone (TZ).
  std::string timeZone;
  std::chrono::seconds utcOffset(std::chrono::system_clock::time_point at) const;
  // The process's calendar.
  static ICloudCalendar current() { return {}; }
  static ICloudCalendar inZone(std::string zone) { return {std::move(zone)}; }
  friend bool operator==(const ICloudCalendar&, const ICloudCalendar&) = default;
};

// What the date texts read besides the date: locale ("en_US", "en_GB", "de_DE", "fr_FR"; others read as
// en_US), calendar and now.
struct ICloudTextContext {
  std::string locale{"en_US"};
  ICloudCalendar calendar;
  std::chrono::system_clock::time_point now;
  // The process's: LANG's locale, the TZ calendar and the installed platform's clock.
  static ICloudTextContext current();
};

// A formatter made from a template ("HHmm", "MMMd", "yMMMd"): the locale's pattern for it, in the
// calendar's time zone; or the medium date style with relative days.
class ICloudDateFormatter {
 public:
  static ICloudDateFormatter fromTemplate(const std::string& dateTemplate, ICloudCalendar calendar, const std::string& locale);
  static ICloudDateFormatter relativeMediumDate(ICloudCalendar calendar, const std::string& locale,
                                                std::chrono::system_clock::time_point now);
  const std::string& pattern() const { return pattern_; }
  std::string string(std::chrono::system_clock::time_point date) const;

 private:
  std::string pattern_;
  ICloudCalendar calendar_;
  std::string locale_;
  std::optional<std::chrono::system_clock::time_point> relativeTo_;
};

ICloudDateFormatter makeDateFormatter(const std::string& dateTemplate, ICloudCalendar calendar, const std::string& locale);

namespace ICloudTexts {
std::string timestampText(std::chrono::system_clock::time_point date, const ICloudTextContext& context);
std::string timestampText(std::chrono::system_clock::time_point date);
LocalizedValue unavailableReasonText(const CloudBackupUnavailableReason& reason);
LocalizedValue storeErrorMessage(CloudBackupStoreError error);
LocalizedValue restoreFailureMessage(MaintenanceActions::ImportFailure failure);
}  // namespace ICloudTexts

// What the section's rows and texts are made from: the model's and the sync's observable values.
struct ICloudBackupState {
  CloudBackupAvailability availability{CloudBackupAvailability::checking()};
  std::optional<CloudBackupSummary> lastBackup;
  CloudBackupListState::Kind backups{CloudBackupListState::Kind::idle};
  bool isWorking{false};
  bool isSaving{false};
  bool isRefreshing{false};
  std::optional<CloudBackupStoreError> latestBackupError;
  // The sync when there is one: switched on, and its status.
  bool hasSync{false};
  bool syncEnabled{false};
  LibrarySync::Status syncStatus{LibrarySync::Status::off};

  static ICloudBackupState of(const CloudBackupModel& model, const LibrarySync* sync);
};

struct ICloudTrailingText {
  std::string text;
  bool isWarning{false};
  friend bool operator==(const ICloudTrailingText&, const ICloudTrailingText&) = default;
};

namespace ICloudBackupRules {
// The backup row's trailing text (first rule that applies); none: the row shows no trailing text.
std::optional<ICloudTrailingText> backupStatusText(const ICloudBackupState& state, const ICloudTextContext& context);
// Sync present, switched on and not current: back up only once sync has caught up.
bool waitsForSync(const ICloudBackupState& state);
bool backupEnabled(const ICloudBackupState& state);
bool restoreEnabled(const ICloudBackupState& state);
// 1 while checking or available, 0.45 while unavailable.
double rowsOpacity(const CloudBackupAvailability& availability);
std::string backupDescriptionKey(const ICloudBackupState& state);
}  // namespace ICloudBackupRules

namespace ICloudSyncRules {
struct SyncState {
  bool isEnabled{false};
  LibrarySync::Status status{LibrarySync::Status::off};
  CloudBackupAvailability availability{CloudBackupAvailability::checking()};
  std::optional<std::chrono::system_clock::time_point> lastSyncDate;
  static SyncState of(const LibrarySync& sync);
};
ICloudTrailingText statusText(const SyncState& state, const ICloudTextContext& context);
std::string statusTooltip(const SyncState& state, const ICloudTextContext& context);
bool switchEnabled(const SyncState& state);
double opacity(const SyncState& state);
}  // namespace ICloudSyncRules

// The toast of a back-up or restore outcome (fresh id, texts localised now).
InlineToastMessage toastMessage(const CloudBackupOutcome& outcome);

struct ICloudSyncRow {
  std::shared_ptr<LibrarySync> sync;
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct ICloudBackupSection {
  std::shared_ptr<CloudBackupModel> model;
  std::shared_ptr<LibrarySync> sync;  // none without an iCloud sync
  platform::ui::Binding<std::optional<InlineToastMessage>> toast;

  // Assigns the outcome's toast to `toast`.
  static void presentOutcome(const platform::ui::Binding<std::optional<InlineToastMessage>>& toast,
                             const CloudBackupOutcome& outcome);
  platform::ui::View section(platform::ui::BodyContext& ctx) const;
};

// The section as a view of its own (the pane's form decomposes it as a section).
struct ICloudBackupSectionView {
  ICloudBackupSection section;
  platform::ui::View body(platform::ui::BodyContext& ctx) const { return section.section(ctx); }
};

}  // namespace quillmere
