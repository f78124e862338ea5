// The launch, permission, settings and guide events of the recorder, and the observation they keep.
#include <utility>

#include "core/services/AppPreferences.h"
#include "core/services/ExecutionAvailability.h"
#include "kit/analytics/AnalyticsPlatformReads.h"
#include "kit/analytics/ProductAnalytics.h"
#include "platform/foundation/UserDefaults.h"

namespace quillmere {

namespace {

// Keeps one observation of permissions, settings and the program's version, and sends an event
// when a known value changes. recordAppStarted comes first: it loads the stored observation,
// merges the current state into it and reports what differs from the earlier run. After that,
// refreshRuntimeState and the single-value methods compare against observation_ and report under
// the caller's source. A value seen for the first time becomes the baseline without a change
// event. Guide and settings views are tracked apart from the observation, so that repeated views
// are not sent again.
bool isKnown(const std::string& value) { return !value.empty() && value != "unknown"; }

// Returns a reference, so an assignment through it writes into the observation. A permission other
// than accessibility selects screenRecording.
std::optional<AnalyticsPermissionStatus>& statusField(AnalyticsObservation& o, PermissionCapability permission) {
  return permission == PermissionCapability::accessibility ? o.accessibility : o.screenRecording;
}

std::optional<bool>& settingField(AnalyticsObservation& o, AnalyticsTrackedSetting setting) {
  return setting == AnalyticsTrackedSetting::appEnabled ? o.appEnabled : o.windowContentsEnabled;
}

const std::optional<AnalyticsPermissionStatus>& statusField(const AnalyticsObservation& o, PermissionCapability permission) {
  return permission == PermissionCapability::accessibility ? o.accessibility : o.screenRecording;
}

const std::optional<bool>& settingField(const AnalyticsObservation& o, AnalyticsTrackedSetting setting) {
  return setting == AnalyticsTrackedSetting::appEnabled ? o.appEnabled : o.windowContentsEnabled;
}

AnalyticsProperties statusChange(PermissionCapability permission, AnalyticsPermissionStatus before,
                                 AnalyticsPermissionStatus after, const std::string& source) {
  return {{"permission", std::string(analyticsName(permission))},
          {"previous_status", std::string(before.rawValue())},
          {"status", std::string(after.rawValue())},
          {"source", source}};
}

AnalyticsProperties settingChange(AnalyticsTrackedSetting setting, bool before, bool after, const std::string& source) {
  return {{"setting", std::string(setting.analyticsName())}, {"before", before}, {"after", after}, {"source", source}};
}

}  // namespace

// With the flag false, the screen-recording status already held survives while the other three
// fields are overwritten.
void ProductAnalytics::applyRuntimeState(const RuntimeState& state, bool includingScreenRecording) {
  observation_.accessibility = state.accessibility;
  if (includingScreenRecording) observation_.screenRecording = state.screenRecording;
  observation_.appEnabled = state.appEnabled;
  observation_.windowContentsEnabled = state.windowContentsEnabled;
}

// "permission_status_changed" and "setting_changed" for every state that was known before and differs now.
void ProductAnalytics::reportStateChanges(const Observation& before, const std::string& source) {
  for (PermissionCapability permission : PermissionCapability::allCases) {
    const auto& old = statusField(before, permission);
    const auto& now = statusField(std::as_const(observation_), permission);
    // A side without a value is not known, so nothing is sent for it: granted to notGranted is
    // reported, unset to granted is not.
    if (old && now && *old != *now) record(EventName::permissionStatusChanged, statusChange(permission, *old, *now, source));
  }
  for (TrackedSetting setting : {TrackedSetting::appEnabled, TrackedSetting::dockWindowContentsEnabled}) {
    const auto& old = settingField(before, setting);
    const auto& now = settingField(std::as_const(observation_), setting);
    if (old && now && *old != *now) record(EventName::settingChanged, settingChange(setting, *old, *now, source));
  }
}

void ProductAnalytics::recordAppStarted(bool launchedAtLogin) {
  analytics_platform::assertMainThread();
  // A second call does nothing once the first has passed. While recording is disabled isConfigured
  // stays false, so a later call can still start it.
  if (isConfigured || !isEnabled()) return;
  isConfigured = true;

  if (auto stored = loadObservation()) {
    observation_ = *stored;
    savedObservation_ = *stored;
  }
  // Copied after loading and before this launch writes into observation_; the comparisons and the
  // previous_ properties below depend on that.
  const Observation previous = observation_;
  // Must be worked out before the next line fills firstObservedAt.
  isFirstObservation_ = !observation_.firstObservedAt.has_value();
  if (!observation_.firstObservedAt) observation_.firstObservedAt = nowSeconds();
  // An origin already in the observation is kept. Otherwise a distinct ID of string type in the
  // defaults marks an existing identity.
  if (!observation_.origin) {
    bool hasIdentity = false;
    if (defaults_) {
      auto id = defaults_->objectForKey(AppPreferences::Key::productAnalyticsDistinctID);
      hasIdentity = id && id->isString();
    }
    observation_.origin = hasIdentity ? "existing_analytics_identity" : "new_analytics_identity";
  }
  if (stateProvider) {
    // The launch takes screen recording too, which is how a pending grant from the earlier run
    // gets resolved.
    if (auto state = stateProvider()) applyRuntimeState(*state, true);
  }

  Properties properties{{"launched_at_login", launchedAtLogin}};
  // From 1.2 to 1.3 counts as changed; an empty or "unknown" current version, or none stored, does
  // not.
  bool versionChanged = isKnown(appVersion_) && previous.appVersion && *previous.appVersion != appVersion_;
  bool buildChanged = isKnown(appBuild_) && previous.appBuild && *previous.appBuild != appBuild_;
  properties["app_version_changed"] = versionChanged || buildChanged;
  if (previous.appVersion) properties["previous_app_version"] = *previous.appVersion;
  if (previous.appBuild) properties["previous_app_build"] = *previous.appBuild;
  if (previous.process) {
    properties["previous_launch_id"] = previous.process->launchID;
    properties["previous_process_elapsed_seconds"] = previous.process->elapsedSeconds;
    properties["previous_launch_exit_observed"] = previous.process->exitObserved;
    properties["previous_process_last_observed_at"] = previous.process->observedAt;
  }
  // An unknown version leaves the earlier one in place, so a later launch can still compare with
  // the last known version.
  if (isKnown(appVersion_)) observation_.appVersion = appVersion_;
  if (isKnown(appBuild_)) observation_.appBuild = appBuild_;

  record(EventName::appStarted, properties);
  reportStateChanges(previous, "launch");
  recordProcessSummary(false);
}

void ProductAnalytics::refreshRuntimeState(const std::string& source, std::optional<PermissionStatus> screenRecording) {
  if (!isConfiguredAndEnabled()) return;
  const Observation old = observation_;
  if (stateProvider) {
    // The provider's screen-recording status is taken only while none is known. After that it
    // changes here only through the argument, for example with a probe's result.
    if (auto state = stateProvider()) applyRuntimeState(*state, !observation_.screenRecording.has_value());
  }
  if (screenRecording) observation_.screenRecording = *screenRecording;
  reportStateChanges(old, source);
  saveObservation();
}

void ProductAnalytics::recordPermissionStatusChange(PermissionCapability permission, PermissionStatus status,
                                                    const std::string& source) {
  if (!isConfiguredAndEnabled()) return;
  auto& field = statusField(observation_, permission);
  if (permission == PermissionCapability::screenRecording) {
    // Counted for each screen-recording report, even one that changes nothing. The probe remembers
    // the number at its start and drops its result if it has moved: started at 4, it is ignored
    // once a report has made it 5.
    ++screenRecordingObservationRevision;
    // A pending grant stays pending until the next launch reads the state afresh.
    if (field == PermissionStatus::grantedPendingRelaunch && status != PermissionStatus::grantedPendingRelaunch) return;
  }
  // field refers into observation_, so the old value is copied before the assignment.
  std::optional<PermissionStatus> previous = field;
  field = status;
  if (!previous) {
    saveObservation();
    return;
  }
  if (*previous == status) return;
  record(EventName::permissionStatusChanged, statusChange(permission, *previous, status, source));
  saveObservation();
}

void ProductAnalytics::recordPermissionRequested(PermissionCapability permission, const std::string& source,
                                                 const std::string& method) {
  if (!isConfiguredAndEnabled()) return;
  record(EventName::permissionRequested,
         {{"permission", std::string(analyticsName(permission))}, {"source", source}, {"method", method}});
}

void ProductAnalytics::recordPermissionGuideViewed(PermissionCapability permission, const std::string& surface,
                                                   const std::string& source) {
  if (!isConfiguredAndEnabled()) return;
  Guide guide{std::string(analyticsName(permission)), surface};
  // Permission and surface together identify a guide. insert fails while that pair is open, so a
  // repeated call sends nothing; the same permission on another surface counts as a separate view.
  if (!openGuides_.insert(guide).second) return;
  record(EventName::permissionGuideViewed, {{"permission", guide.permission}, {"surface", surface}, {"source", source}});
}

void ProductAnalytics::recordPermissionGuideDismissed(PermissionCapability permission, const std::string& surface,
                                                      const std::string& reason) {
  if (!isConfiguredAndEnabled()) return;
  Guide guide{std::string(analyticsName(permission)), surface};
  // A dismissal without a recorded view is dropped. Erasing the pair lets the next view be sent
  // again.
  if (openGuides_.erase(guide) == 0) return;
  record(EventName::permissionGuideDismissed, {{"permission", guide.permission}, {"surface", surface}, {"reason", reason}});
}

void ProductAnalytics::recordSettingsViewed(const std::string& section) {
  if (!isConfiguredAndEnabled()) return;
  // An unset optional never equals a string, so the first section viewed gets past this check.
  if (visibleSettingsSection == section) return;
  Properties properties{{"section", section}};
  if (visibleSettingsSection) properties["previous_section"] = *visibleSettingsSection;
  record(EventName::settingsViewed, properties);
  // Set last, because previous_section above reads the old value.
  visibleSettingsSection = section;
}

void ProductAnalytics::recordSettingChanged(TrackedSetting setting, bool isOn, const std::string& source) {
  if (!isConfiguredAndEnabled()) return;
  auto& field = settingField(observation_, setting);
  std::optional<bool> previous = field;
  field = isOn;
  if (!previous) {
    saveObservation();
    return;
  }
  if (*previous == isOn) return;
  record(EventName::settingChanged, settingChange(setting, *previous, isOn, source));
  saveObservation();
}

}  // namespace quillmere
