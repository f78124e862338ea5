/*
 * Turns an event into a JSON POST and judges the answer. send() relies on makeRequest(), which
 * resolves the settings and track URL on first use and keeps them, so later changes to the
 * defaults or the override do not reach a client that has resolved. The request goes to the
 * transport, which for the shared client is post(); its completion runs judge() and logs any
 * warning. Other absent dependencies have a fallback, but without a transport the finished request
 * is discarded.
 */
#include "kit/analytics/MixpanelEventClient.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "core/services/AppPreferences.h"
#include "core/services/Logger.h"
#include "kit/analytics/AnalyticsPlatformReads.h"
#include "kit/vocabulary/Trimmed.h"
#include "kit/vocabulary/UUID.h"
#include "platform/foundation/UserDefaults.h"

namespace quillmere {

namespace {

std::optional<std::int64_t> statusFromJSON(const std::string& body) {
  // With exceptions off, a malformed body gives a discarded value, which is not an object. The
  // plain body "1" is valid JSON but no object either, so it too yields none and is left to
  // statusFromText().
  auto json = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return std::nullopt;
  auto status = json.find("status");
  if (status == json.end() || !status->is_number_integer()) return std::nullopt;
  // The parser keeps non-negative integers as unsigned; one above INT64_MAX would not survive the
  // conversion below.
  if (status->is_number_unsigned() && status->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
    return std::nullopt;
  return status->get<std::int64_t>();
}

// The body trimmed of white space and line breaks, read as an optional sign followed by digits only.
std::optional<std::int64_t> statusFromText(std::string_view text) {
  // Holds the trimmed text for the whole function, because body is only a view into it.
  const std::string kept = trimmed(text);
  std::string_view body = kept;
  if (body.empty()) return std::nullopt;
  bool negative = false;
  if (body.front() == '+' || body.front() == '-') {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  if (body.empty()) return std::nullopt;
  for (char ch : body)
    if (ch < '0' || ch > '9') return std::nullopt;
  // from_chars takes a minus but no plus, so the sign was cut off and only a minus is put back:
  // "+1" is read as "1", "-1" as "-1".
  std::string digits = (negative ? "-" : "") + std::string(body);
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Digits too large for 64 bits set ec and so count as no status.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace

MixpanelEventClient::MixpanelEventClient(Dependencies dependencies) : dependencies_(std::move(dependencies)) {}

MixpanelEventClient& MixpanelEventClient::shared() {
  static MixpanelEventClient* client = [] {
    Dependencies d;
    d.transport = [](AnalyticsHTTPRequest request) {
      // Looked up for each event, so a session that appears later is used from then on.
      if (AnalyticsHTTPSession* session = AnalyticsHTTPSession::shared()) {
        post(std::move(request), *session);
      } else {
        Logger::debug("[ProductAnalytics] No network session; the event is dropped");
      }
    };
    d.installationID = [] { return installationID(AppPreferences::defaults().get()); };
    d.productVariant = [] { return ProductVariant::current(); };
    d.settings = [] { return AnalyticsServiceSettings::current(); };
    d.appVersion = analytics_platform::bundleInfoText("CFBundleShortVersionString");
    return new MixpanelEventClient(std::move(d));  // process lifetime
  }();
  return *client;
}

std::string MixpanelEventClient::installationID(platform::UserDefaults* defaults) {
  if (defaults) {
    if (auto stored = defaults->objectForKey(AppPreferences::Key::productAnalyticsDistinctID)) {
      // An empty text or a value of another type counts as absent and is overwritten with a new
      // id.
      if (const std::string* text = stored->getString(); text && !text->empty()) return *text;
    }
  }
  std::string id = UUID::random().uppercaseText();
  if (defaults) defaults->set(AppPreferences::Key::productAnalyticsDistinctID, id);
  return id;
}

void MixpanelEventClient::resolveSettings() {
  // The settings mark the work as done even when the address is unusable. trackURL_ then stays
  // empty, the warning is not repeated, and later events are dropped silently.
  if (settings_) return;
  settings_ = dependencies_.settings ? dependencies_.settings() : AnalyticsServiceSettings{};
  auto url = AnalyticsServiceSettings::trackURL(settings_->serviceURL);
  if (url) {
    trackURL_ = *url;
  } else {
    Logger::warning("[ProductAnalytics] The analytics service address is not usable, so no event is sent: " +
                    url.error());
  }
}

const std::optional<std::string>& MixpanelEventClient::trackURL() {
  resolveSettings();
  return trackURL_;
}

std::optional<AnalyticsHTTPRequest> MixpanelEventClient::makeRequest(const AnalyticsEvent& event) {
  resolveSettings();
  if (!trackURL_) return std::nullopt;
  std::string distinctID = dependencies_.installationID ? dependencies_.installationID() : installationID(nullptr);
  ProductVariant variant = dependencies_.productVariant ? dependencies_.productVariant() : ProductVariant::current();
  platform::WallTime now = dependencies_.now ? dependencies_.now() : analytics_platform::now();

  // The client's keys are assigned last, on a copy, so they replace equal keys of the event, such
  // as the app_version that ProductAnalytics may have added.
  AnalyticsProperties properties = event.properties;
  properties["token"] = settings_->projectToken(variant);
  properties["distinct_id"] = distinctID;
  properties["time"] = analytics_platform::unixSeconds(now);
  // Drawn for each request, so building the same event twice gives two different ids.
  properties["$insert_id"] = UUID::random().uppercaseText();
  properties["app_version"] = dependencies_.appVersion.empty() ? std::string("unknown") : dependencies_.appVersion;
  properties["platform"] = "macos";
  properties["product_variant"] = std::string(variant.rawValue());

  // The explicit array() keeps the outer level a list of one element; the inner braces, pairs that
  // start with a string, become an object.
  nlohmann::json payload = nlohmann::json::array(
      {nlohmann::json{{"event", std::string(event.name.rawValue())}, {"properties", toJSON(properties)}}});
  AnalyticsHTTPRequest request;
  request.method = "POST";
  request.url = *trackURL_;
  request.headers = {{"Content-Type", "application/json"}};
  request.timeout = dependencies_.timeout;
  // dump() throws when a text is not valid UTF-8; that costs this one event instead of unwinding
  // into the caller of send().
  try {
    request.body = payload.dump();
  } catch (const nlohmann::json::exception&) {
    Logger::warning("[ProductAnalytics] Could not encode a Mixpanel event", __builtin_FILE(), "send(_:)");
    return std::nullopt;
  }
  return request;
}

void MixpanelEventClient::send(const AnalyticsEvent& event) {
  auto request = makeRequest(event);
  if (!request) return;
  if (dependencies_.transport) dependencies_.transport(std::move(*request));
}

MixpanelEventClient::Judgement MixpanelEventClient::judge(const AnalyticsHTTPResult& result) {
  if (!result.response) return {Verdict::failed, "[ProductAnalytics] Mixpanel event request failed: " + result.error};
  const AnalyticsHTTPResponse& response = *result.response;
  // Other success codes, such as 204, count as failed too.
  if (response.statusCode != 200) return {Verdict::failed, "[ProductAnalytics] Mixpanel event request failed"};
  std::optional<std::int64_t> status = statusFromJSON(response.body);
  if (!status) status = statusFromText(response.body);
  // An empty optional is unequal to 1, so an unreadable body is rejected just like a status of 0.
  if (status != 1) return {Verdict::rejected, "[ProductAnalytics] Mixpanel rejected an event"};
  return {Verdict::delivered, {}};
}

void MixpanelEventClient::post(AnalyticsHTTPRequest request, AnalyticsHTTPSession& session) {
  // The callback captures nothing, so no client has to outlive the request.
  session.load(std::move(request), [](AnalyticsHTTPResult result) {
    Judgement judgement = judge(result);
    if (!judgement.warning.empty()) Logger::warning(judgement.warning, __builtin_FILE(), "post(_:session:)");
  });
}

}  // namespace quillmere
