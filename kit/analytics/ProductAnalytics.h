// ProductAnalytics: the one object through which the program records usage events. It decides whether
// anything may be recorded, adds the common properties to every event and hands it to its sendEvent
// dependency (the HTTP client in the running program); it keeps the observation of the installation in
// the user defaults ("product_analytics_observation") so that the next launch can tell what changed and
// whether this run ended in an orderly way; and it names customisations in events by version ids from
// its configuration store.
//
//   auto& analytics = ProductAnalytics::shared();
//   analytics.recordAppStarted(launchedAtLogin);                 // once, after the library bootstrap
//   auto context = analytics.executionContext(action, TriggerSource::keyboard);
//   ... run the action ...
//   analytics.recordActionExecuted("success", context);
//
// Enablement: isEnabled() is asked anew before anything is recorded; the live test is false in a test
// host, until the program's library graph is live (AnalyticsLibraryGraph), and inside a temporary graph.
// Launch, permission, settings, heartbeat and feature events also need isConfigured, which only the
// launch event sets; action and customisation events need only isEnabled().
//
// Main thread only (the main actor): no lock. Nothing here waits for the network; the client sends from
// its own worker.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/services/TriggerVocabulary.h"
#include "kit/analytics/AnalyticsConfigurationStore.h"
#include "kit/analytics/AnalyticsObservation.h"
#include "kit/library/domain/LibraryChangeReporter.h"
#include "kit/vocabulary/AnalyticsActionNames.h"
#include "kit/vocabulary/AnalyticsConfiguration.h"
#include "kit/vocabulary/AnalyticsExecutionContext.h"
#include "kit/vocabulary/AnalyticsVocabulary.h"
#include "platform/runloop/Clock.h"

namespace quillmere {

class AnalyticsWorkspaceIDCounts;
class PermissionCapability;

namespace platform {
class UserDefaults;
}

class ProductAnalytics : public LibraryChangeReporter {
 public:
  using EventName = AnalyticsEventName;
  using PropertyValue = AnalyticsPropertyValue;
  using Properties = AnalyticsProperties;
  using Event = AnalyticsEvent;
  using PermissionStatus = AnalyticsPermissionStatus;
  using Configuration = AnalyticsConfiguration;
  using ConfigurationRole = AnalyticsConfigurationRole;
  using ConfigurationReference = AnalyticsConfigurationReference;
  using ExecutionContext = AnalyticsExecutionContext;
  using RuntimeState = AnalyticsRuntimeState;
  using Observation = AnalyticsObservation;
  using ProcessSummary = AnalyticsProcessSummary;
  using Guide = AnalyticsGuide;
  using TrackedSetting = AnalyticsTrackedSetting;

  static constexpr const char* observationDefaultsKey = "product_analytics_observation";

  // The raw value of an event name ("customization_changed").
  static const char* name(EventName event) { return event.rawValue().data(); }

  struct Dependencies {
    std::function<void(const Event&)> sendEvent;
    std::function<std::vector<Configuration>()> configurations;
    std::function<bool()> isEnabled;
    // Holds the observation and the configuration versions; none keeps both in memory.
    std::shared_ptr<platform::UserDefaults> defaults;
    std::function<std::optional<RuntimeState>()> stateProvider;
    std::string appVersion{"unknown"};
    std::string appBuild{"unknown"};
    // Whole seconds since the recorder was made; none: the installed platform's continuous clock.
    std::function<std::int64_t()> elapsedSeconds;
    // The wall date; none: the installed platform's clock (the host's without one).
    std::function<platform::WallTime()> now;
    // None: a new random UUID.
    std::optional<std::string> launchID;
  };

  // A recorder that records nothing: never enabled, no defaults (what the library's change frame sees
  // when nobody installed one).
  ProductAnalytics();
  explicit ProductAnalytics(Dependencies dependencies);
  virtual ~ProductAnalytics() = default;
  ProductAnalytics(const ProductAnalytics&) = delete;
  ProductAnalytics& operator=(const ProductAnalytics&) = delete;

  // The process-wide recorder, made on first use with the live dependencies: the shared HTTP client, the
  // current library graph's configurations, the live enablement test, the preferences' user defaults,
  // liveRuntimeState(), the bundle's version and build. Never destroyed.
  static ProductAnalytics& shared();
  // The live enablement test: not a test host, the library graph is live, and the work is not bound to a
  // temporary graph's snapshot box.
  static bool liveIsEnabled();
  // The permission probes and the two preferences, now.
  static RuntimeState liveRuntimeState();

  // The dependencies; set at construction, replaceable (tests, hosts).
  std::function<void(const Event&)> sendEvent;
  std::function<std::vector<Configuration>()> configurations;
  std::function<bool()> isEnabled;
  std::function<std::optional<RuntimeState>()> stateProvider;
  std::function<std::int64_t()> elapsedSeconds;
  std::function<platform::WallTime()> now;

  // False until the launch event was recorded while enabled.
  bool isConfigured{false};
  // The settings section last reported as viewed; the settings window controller clears it.
  std::optional<std::string> visibleSettingsSection;
  // Counts screen-recording reports, so that a probe answer made stale by a report in between is dropped.
  std::int64_t screenRecordingObservationRevision{0};

  const std::string& launchID() const { return launchID_; }
  const std::string& appVersion() const { return appVersion_; }
  const std::string& appBuild() const { return appBuild_; }
  const std::shared_ptr<platform::UserDefaults>& defaults() const { return defaults_; }
  const Observation& observation() const { return observation_; }
  const std::set<Guide>& openGuides() const { return openGuides_; }
  // Made from defaults() on first use.
  AnalyticsConfigurationStore& versions();
  const std::optional<std::map<std::string, Configuration>>& currentConfigurations() const {
    return currentConfigurations_;
  }

  // --- Recording (any event) -------------------------------------------------------------------------
  // When enabled: the common properties merged with `properties` (the event's values win), to sendEvent.
  void record(EventName event, const Properties& properties);
  // The same by raw name; a name outside the vocabulary is dropped (and logged).
  void record(std::string_view event, const Properties& properties);
  Properties commonProperties() const;
  // Writes the observation when it differs from what was last written.
  void saveObservation();
  // Replaces the observation's process summary with this process's, and saves. Callers check enablement.
  void recordProcessSummary(bool exitObserved);

  // --- Launch, permissions, settings (need isConfigured and isEnabled) ------------------------------
  // Once per process: loads the observation, reports "app_started" with what changed since the last
  // run, then the permission and setting changes found at launch. Sets isConfigured.
  void recordAppStarted(bool launchedAtLogin);
  void refreshRuntimeState(const std::string& source, std::optional<PermissionStatus> screenRecording);
  void recordPermissionStatusChange(PermissionCapability permission, PermissionStatus status, const std::string& source);
  void recordPermissionRequested(PermissionCapability permission, const std::string& source, const std::string& method);
  void recordPermissionGuideViewed(PermissionCapability permission, const std::string& surface, const std::string& source);
  void recordPermissionGuideDismissed(PermissionCapability permission, const std::string& surface,
                                      const std::string& reason);
  void recordSettingsViewed(const std::string& section);
  void recordSettingChanged(TrackedSetting setting, bool isOn, const std::string& source);

  // --- Action runs (need isEnabled) ---------------------------------------------------------------------
  // Without a binding key: "shortcut:" + the id for the keyboard, "palette" for the palette, none else.
  // Looks configurations up (which may record versions); sends nothing.
  ExecutionContext executionContext(const AnalyticsAction& action, TriggerSource source,
                                    std::optional<std::string> bindingKey = std::nullopt);
  // A cycle's context once it resolved to `member`: the member's name as resolved feature key, and the
  // member's configuration and details in place of the cycle's; everything else kept.
  ExecutionContext contextForCycleMember(const ExecutionContext& cycleContext, const AnalyticsAction& member);
  // The context of an action id that could not be resolved: feature key "unknown", nothing else.
  static ExecutionContext unresolvedContext(TriggerSource source);
  // One "action_executed"; the refusal reason is sent only with the outcome "refused".
  void recordActionExecuted(const std::string& outcome, const ExecutionContext& context,
                            const std::optional<std::string>& refusalReason = std::nullopt);

  // --- Customisations (need isEnabled) -------------------------------------------------------------------
  // One "customization_changed" per configuration created, updated or deleted between the two lists, in
  // key order, with version ids; `operation` replaces the computed operation name.
  virtual void recordCustomizationChanges(const std::vector<Configuration>& before, const std::vector<Configuration>& after,
                                          const std::optional<std::string>& operation, const std::string& source);
  // Takes `configurations` as the known state without sending anything.
  virtual void adoptExistingConfigurations(const std::vector<Configuration>& configurations);
  // The same for the configurations of keys that changed since the known state, as a Difference gives
  // them: the keys of `after` are taken as they are there, the keys only `before` has are dropped.
  virtual void adoptChangedConfigurations(const std::vector<Configuration>& before, const std::vector<Configuration>& after);
  // Takes `library`'s configurations as the known state: all of them the first time (and after a list
  // was adopted), afterwards those of what changed since the library last adopted.
  void adoptLibrary(const LibraryRuntimeSnapshot& library);
  // The report of one library change: the configuration changes, then the gesture levels that changed,
  // then the state after the change adopted.
  Report beginReport(const LibraryRuntimeSnapshot& before) override;
  // The role, version id and origin of the current configuration with `key`; none when analytics is off
  // or no configuration has it.
  std::optional<ConfigurationReference> configurationReference(const std::string& key);

 private:
  std::int64_t nowSeconds() const;
  std::int64_t elapsed() const;
  void ensureCurrentConfigurations();
  bool isConfiguredAndEnabled() const { return isConfigured && isEnabled && isEnabled(); }
  std::optional<Observation> loadObservation() const;
  void applyRuntimeState(const RuntimeState& state, bool includingScreenRecording);
  void reportStateChanges(const Observation& before, const std::string& source);

  std::string launchID_;
  std::string appVersion_;
  std::string appBuild_;
  std::shared_ptr<platform::UserDefaults> defaults_;
  std::unique_ptr<AnalyticsConfigurationStore> versions_;
  std::optional<std::map<std::string, Configuration>> currentConfigurations_;
  // The library whose configurations the store and currentConfigurations_ hold, when one did.
  std::optional<LibraryRuntimeSnapshot> adoptedLibrary_;
  // What the differences of library changes keep from one to the next (made at the first).
  std::shared_ptr<AnalyticsWorkspaceIDCounts> workspaceIDCounts_;
  AnalyticsWorkspaceIDCounts& workspaceIDCounts();
  Observation observation_;
  std::optional<Observation> savedObservation_;
  std::optional<bool> isFirstObservation_;
  std::set<Guide> openGuides_;
};

}  // namespace quillmere
