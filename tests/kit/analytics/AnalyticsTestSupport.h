// Shared helpers of the analytics tests: a captured log, user defaults in a private folder that can be
// "relaunched" (read again from disk), and a recorder wired to an event list.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/services/Logger.h"
#include "kit/analytics/ProductAnalytics.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/foundation/UserDefaults.h"

namespace quillmere::analytics_testing {

// Installs a logger that keeps every entry for the scope of a test.
class CapturedLog {
 public:
  CapturedLog() : logger_(options()), scope_(logger_) {}

  std::vector<std::string> warnings() const {
    std::vector<std::string> out;
    for (const auto& e : logger_.history())
      if (e.level == LogLevel::warning) out.push_back(e.message);
    return out;
  }

 private:
  static Logger::Options options() {
    Logger::Options o;
    o.debuggerAttached = true;  // keeps the in-memory history
    o.echoToStandardOutput = false;
    return o;
  }
  Logger logger_;
  Logger::ScopedShared scope_;
};

// The program's standard suite in a private folder; relaunch() drops it and reads the folder again, as
// the next process would.
class DefaultsFolder {
 public:
  DefaultsFolder() { relaunch(); }

  std::shared_ptr<platform::UserDefaults> defaults() const {
    return std::shared_ptr<platform::UserDefaults>(system_, &system_->standard());
  }
  void relaunch() {
    system_.reset();
    platform::UserDefaultsSystem::Options o;
    o.preferencesDirectory = folder_ / "Preferences";
    system_ = std::make_shared<platform::UserDefaultsSystem>(o);
  }

 private:
  platform::TemporaryDirectory folder_{"quillmere-analytics-test"};
  std::shared_ptr<platform::UserDefaultsSystem> system_;
};

// A recorder whose events land in `events`, enabled while `enabled` is true, on a clock the test sets.
struct RecorderFixture {
  std::vector<AnalyticsEvent> events;
  bool enabled{true};
  std::int64_t clockSeconds{1767225600};  // 2026-01-01T00:00:00Z
  std::int64_t elapsedSeconds{0};
  std::optional<AnalyticsRuntimeState> state;
  std::vector<AnalyticsConfiguration> library;

  ProductAnalytics::Dependencies dependencies(std::shared_ptr<platform::UserDefaults> defaults) {
    ProductAnalytics::Dependencies d;
    d.sendEvent = [this](const AnalyticsEvent& e) { events.push_back(e); };
    d.configurations = [this] { return library; };
    d.isEnabled = [this] { return enabled; };
    d.defaults = std::move(defaults);
    d.stateProvider = [this] { return state; };
    d.appVersion = "1.4.0";
    d.appBuild = "140";
    d.elapsedSeconds = [this] { return elapsedSeconds; };
    d.now = [this] { return platform::WallTime(std::chrono::seconds(clockSeconds)); };
    return d;
  }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : events) out.emplace_back(e.name.rawValue());
    return out;
  }
  const AnalyticsEvent& last() const { return events.back(); }
};

inline const AnalyticsPropertyValue* property(const AnalyticsEvent& event, const std::string& key) {
  auto it = event.properties.find(key);
  return it == event.properties.end() ? nullptr : &it->second;
}

}  // namespace quillmere::analytics_testing
