/*
 * Records usage events: record() tests enablement, merges the common properties with the event's
 * own and passes the result to sendEvent. The common properties draw on the observation held in
 * memory, so a change to it shows in the events that follow. saveObservation() writes that
 * observation to the user defaults as JSON bytes, and loadObservation() reads them back. The
 * shared recorder is wired to the HTTP client, the preferences and the live permission probes,
 * while other recorders get their sources through Dependencies.
 */
#include "kit/analytics/ProductAnalytics.h"

#include <chrono>

#include "core/services/AppEnvironment.h"
#include "core/services/AppPreferences.h"
#include "core/services/ExecutionAvailability.h"
#include "core/services/Logger.h"
#include "core/services/ScreenRecordingPermission.h"
#include "kit/analytics/AnalyticsCustomizationSnapshot.h"
#include "kit/analytics/AnalyticsLibraryGraph.h"
#include "kit/analytics/AnalyticsPlatformReads.h"
#include "kit/analytics/MixpanelEventClient.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "kit/library/store/SnapshotBox.h"
#include "kit/vocabulary/UUID.h"
#include "platform/foundation/UserDefaults.h"

namespace quillmere {

namespace {

// "unknown" is what bundleInfoText() gives for a missing text; commonProperties() leaves such a
// version or build out.
bool isKnown(const std::string& value) { return !value.empty() && value != "unknown"; }

}  // namespace

ProductAnalytics::ProductAnalytics() : ProductAnalytics(Dependencies{}) {}

ProductAnalytics::ProductAnalytics(Dependencies d)
    : sendEvent(std::move(d.sendEvent)),
      configurations(std::move(d.configurations)),
      isEnabled(std::move(d.isEnabled)),
      stateProvider(std::move(d.stateProvider)),
      elapsedSeconds(std::move(d.elapsedSeconds)),
      now(std::move(d.now)),
      launchID_(d.launchID ? *d.launchID : UUID::random().uppercaseText()),
      appVersion_(std::move(d.appVersion)),
      appBuild_(std::move(d.appBuild)),
      defaults_(std::move(d.defaults)) {
  // A recorder without a test counts as disabled. record() calls isEnabled without checking that
  // it is set, so a replacement must be callable.
  if (!isEnabled) isEnabled = [] { return false; };
  if (!elapsedSeconds) {
    // The start is captured by value, so the count runs from construction; fractions are dropped,
    // and 59.9 seconds give 59.
    platform::Duration start = analytics_platform::continuous();
    elapsedSeconds = [start] {
      return std::chrono::duration_cast<std::chrono::seconds>(analytics_platform::continuous() - start).count();
    };
  }
  if (!now) now = [] { return analytics_platform::now(); };
}

ProductAnalytics& ProductAnalytics::shared() {
  static ProductAnalytics* recorder = [] {
    Dependencies d;
    // The client is looked up when an event is sent, so making the recorder does not itself make
    // the client.
    d.sendEvent = [](const Event& event) { MixpanelEventClient::shared().send(event); };
    d.configurations = [] { return AnalyticsCustomizationSnapshot::configurations(*LibraryRuntimeSnapshot::current()); };
    d.isEnabled = [] { return liveIsEnabled(); };
    d.defaults = AppPreferences::defaults();
    d.stateProvider = []() -> std::optional<RuntimeState> { return liveRuntimeState(); };
    d.appVersion = analytics_platform::bundleInfoText("CFBundleShortVersionString");
    d.appBuild = analytics_platform::bundleInfoText("CFBundleVersion");
    return new ProductAnalytics(std::move(d));  // process lifetime, never destroyed
  }();
  return *recorder;
}

bool ProductAnalytics::liveIsEnabled() {
  if (TestProcess::isActive()) return false;
  // A temporary library graph binds its own snapshot box to the work it runs.
  if (&SnapshotBox::forCurrentContext() != &SnapshotBox::shared()) return false;
  return AnalyticsLibraryGraph::isLive();
}

ProductAnalytics::RuntimeState ProductAnalytics::liveRuntimeState() {
  RuntimeState state;
  state.accessibility = PermissionCapability(PermissionCapability::accessibility).isGranted()
                            ? PermissionStatus::granted
                            : PermissionStatus::notGranted;
  // Asked first, so a grant that still waits for a relaunch is reported as such, whatever the
  // plain probe would say.
  if (ScreenRecordingRequestSession::shared().isGrantedPendingRelaunch().peek()) {
    state.screenRecording = PermissionStatus::grantedPendingRelaunch;
  } else {
    state.screenRecording = ScreenRecordingPermission::isGranted() ? PermissionStatus::granted : PermissionStatus::notGranted;
  }
  state.appEnabled = AppPreferences::isEnabled();
  state.windowContentsEnabled = AppPreferences::dockPreviewThumbnailsEnabled();
  return state;
}

AnalyticsConfigurationStore& ProductAnalytics::versions() {
  if (!versions_) versions_ = std::make_unique<AnalyticsConfigurationStore>(defaults_);
  return *versions_;
}

std::int64_t ProductAnalytics::nowSeconds() const { return analytics_platform::unixSeconds(now()); }

// A source that runs backwards gives 0 instead of a negative time.
std::int64_t ProductAnalytics::elapsed() const {
  std::int64_t seconds = elapsedSeconds();
  return seconds < 0 ? 0 : seconds;
}

void ProductAnalytics::record(EventName event, const Properties& properties) {
  // Tested before the thread check, so a disabled recorder does not trip the assertion when called
  // from another thread. isEnabled itself therefore runs on whatever thread the caller uses.
  if (!isEnabled()) return;
  analytics_platform::assertMainThread();
  // The common properties go in first so that the loop below can overwrite them with the event's
  // values.
  Properties merged = commonProperties();
  for (const auto& [key, value] : properties) merged[key] = value;
  if (sendEvent) sendEvent(Event{event, std::move(merged)});
}

// Translates the name and leaves the enablement test to the other overload, so an unknown name is
// logged even while recording is off.
void ProductAnalytics::record(std::string_view event, const Properties& properties) {
  auto name = EventName::fromRawValue(event);
  if (!name) {
    Logger::warning("[ProductAnalytics] Dropping an event outside the vocabulary: " + std::string(event));
    return;
  }
  record(*name, properties);
}

ProductAnalytics::Properties ProductAnalytics::commonProperties() const {
  Properties p;
  p["launch_id"] = launchID_;
  p["process_elapsed_seconds"] = elapsed();
  if (isKnown(appVersion_)) p["app_version"] = appVersion_;
  if (isKnown(appBuild_)) p["app_build"] = appBuild_;
  // Left out while undecided, which keeps "not known yet" apart from false.
  if (isFirstObservation_) p["is_first_observation"] = *isFirstObservation_;
  if (observation_.firstObservedAt) {
    p["first_observed_at"] = *observation_.firstObservedAt;
    // First observed at 1000 and now 1600 gives an age of 600. If the wall clock was set back to
    // 900, the difference of -100 is sent as 0.
    std::int64_t age = nowSeconds() - *observation_.firstObservedAt;
    p["observation_age_seconds"] = age < 0 ? std::int64_t{0} : age;
  }
  if (observation_.origin) p["observation_origin"] = *observation_.origin;
  if (observation_.accessibility) p["accessibility_status"] = std::string(observation_.accessibility->rawValue());
  if (observation_.screenRecording) p["screen_recording_status"] = std::string(observation_.screenRecording->rawValue());
  if (observation_.appEnabled) p["app_enabled"] = *observation_.appEnabled;
  if (observation_.windowContentsEnabled) p["dock_window_contents_enabled"] = *observation_.windowContentsEnabled;
  return p;
}

void ProductAnalytics::saveObservation() {
  // Avoids rewriting the defaults when nothing has changed since the last successful save.
  if (savedObservation_ && observation_ == *savedObservation_) return;
  if (defaults_) {
    std::string text;
    try {
      text = observation_.toJSON().dump();
    } catch (const nlohmann::json::exception&) {
      Logger::warning("[ProductAnalytics] Could not encode observation");
      // Returns before savedObservation_ is updated, so the next call tries again.
      return;
    }
    // Stored as data, not as a text, because loadObservation() asks for data under this key.
    defaults_->set(observationDefaultsKey, platform::DefaultsValue::Data(text.begin(), text.end()));
  }
  // Without defaults the observation still counts as saved, in memory only.
  savedObservation_ = observation_;
}

void ProductAnalytics::recordProcessSummary(bool exitObserved) {
  // Must precede the save, which compares the whole observation with the last one saved. The
  // summary carries the current elapsed and wall seconds, so it describes the moment of this call.
  observation_.process = ProcessSummary{launchID_, elapsed(), nowSeconds(), exitObserved};
  saveObservation();
}

// Only returns what was stored; observation_ stays as it is until a caller assigns the result.
std::optional<ProductAnalytics::Observation> ProductAnalytics::loadObservation() const {
  if (!defaults_) return std::nullopt;
  auto data = defaults_->dataForKey(observationDefaultsKey);
  if (!data) return std::nullopt;
  // Damaged bytes do not throw here; they reach fromJSON() as a discarded value.
  auto json = nlohmann::json::parse(data->begin(), data->end(), nullptr, /*allow_exceptions=*/false);
  return Observation::fromJSON(json);
}

}  // namespace quillmere
