// MixpanelEventClient: delivers finished usage events to the analytics service's track interface, one
// POST per event, fire and forget. It adds the identity and delivery properties every request carries
// (project token, installation id, time, a per-request insert id, version, platform, flavour), writes the
// JSON body ([{"event": ..., "properties": {...}}]) and hands the request to its transport. The answer is
// judged and a failure logged as a warning; nothing is retried or queued.
//
//   client.send(event);   // main thread; returns at once
//
// The process-wide client (shared()) posts through the host's AnalyticsHTTPSession; without one (a host
// that installed none) its events are dropped. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/analytics/AnalyticsHTTPSession.h"
#include "kit/analytics/AnalyticsServiceSettings.h"
#include "kit/vocabulary/AnalyticsVocabulary.h"
#include "platform/runloop/Clock.h"

namespace quillmere {

namespace platform {
class UserDefaults;
}

class MixpanelEventClient {
 public:
  using Transport = std::function<void(AnalyticsHTTPRequest request)>;

  struct Dependencies {
    Transport transport;
    std::function<std::string()> installationID;
    std::function<ProductVariant()> productVariant;
    // The address and tokens, read once, on the first send.
    std::function<AnalyticsServiceSettings()> settings;
    // The wall date; none: the installed platform's clock (the host's without one).
    std::function<platform::WallTime()> now;
    std::string appVersion{"unknown"};
    platform::Duration timeout{std::chrono::seconds(60)};
  };

  explicit MixpanelEventClient(Dependencies dependencies);
  MixpanelEventClient(const MixpanelEventClient&) = delete;
  MixpanelEventClient& operator=(const MixpanelEventClient&) = delete;

  // The process's client: the shared session as transport, the installation id of the preferences,
  // the flavour of the window-control backend, the settings in force, the bundle's version. Never destroyed.
  static MixpanelEventClient& shared();

  // Builds the request and hands it to the transport. Nothing is sent when the service address is not
  // usable (logged once) or the body cannot be written (logged).
  void send(const AnalyticsEvent& event);
  // The request send() would hand over; none in the same two cases.
  std::optional<AnalyticsHTTPRequest> makeRequest(const AnalyticsEvent& event);
  // The track URL, made once from the settings on first use; none when the address is not usable.
  const std::optional<std::string>& trackURL();

  // Performs the request through `session` and logs the verdict on the main thread when it arrives.
  static void post(AnalyticsHTTPRequest request, AnalyticsHTTPSession& session);

  enum class Verdict { delivered, rejected, failed };
  struct Judgement {
    Verdict verdict{Verdict::failed};
    std::string warning;  // empty when delivered
  };
  // Only HTTP 200 with a body whose status is 1 ({"status": 1} or the plain text "1") is delivered.
  static Judgement judge(const AnalyticsHTTPResult& result);

  // The installation's id in `defaults` under "productAnalyticsDistinctID"; made (a new upper-case UUID)
  // and stored when absent. Without defaults a new id each call.
  static std::string installationID(platform::UserDefaults* defaults);

 private:
  void resolveSettings();

  Dependencies dependencies_;
  std::optional<AnalyticsServiceSettings> settings_;
  std::optional<std::string> trackURL_;
};

}  // namespace quillmere
