#include <gtest/gtest.h>

#include <set>

#include "AnalyticsTestSupport.h"
#include "LoopbackHTTPServer.h"
#include "core/backends/WindowControlBackend.h"
#include "kit/analytics/AnalyticsHTTPSession.h"
#include "kit/analytics/AnalyticsServiceSettings.h"
#include "kit/analytics/MixpanelEventClient.h"
#include "platform/runloop/VirtualMainLoop.h"

namespace quillmere {
namespace {

using analytics_testing::CapturedLog;
using analytics_testing::DefaultsFolder;
using analytics_testing::LoopbackHTTPServer;
using Reply = LoopbackHTTPServer::Reply;
using Verdict = MixpanelEventClient::Verdict;

constexpr const char* kFailed = "[ProductAnalytics] Mixpanel event request failed";
constexpr const char* kRejected = "[ProductAnalytics] Mixpanel rejected an event";

// A client posting through a real session to a server on loopback, on a virtual main loop.
class HTTPClientTest : public ::testing::Test {
 protected:
  MixpanelEventClient::Dependencies dependencies(const std::string& baseURL) {
    MixpanelEventClient::Dependencies d;
    d.transport = [this](AnalyticsHTTPRequest request) { MixpanelEventClient::post(std::move(request), session); };
    d.installationID = [this] { return MixpanelEventClient::installationID(folder.defaults().get()); };
    d.productVariant = [] { return ProductVariant::current(); };
    d.settings = [baseURL] {
      AnalyticsServiceSettings s;
      s.serviceURL = baseURL;
      return s;
    };
    d.now = [this] { return loop.now(); };
    d.appVersion = "1.4.0";
    d.timeout = std::chrono::milliseconds(400);
    return d;
  }
  AnalyticsEvent event(AnalyticsProperties properties = {}) {
    return AnalyticsEvent{AnalyticsEventName::actionExecuted, std::move(properties)};
  }
  // Sends one event and waits (real time, bounded) until its verdict is in.
  std::vector<std::string> sendOne(MixpanelEventClient& client, const AnalyticsEvent& e) {
    CapturedLog log;
    client.send(e);
    loop.runUntilSettled();
    EXPECT_EQ(session.requestsInFlight(), 0u);
    return log.warnings();
  }
  static nlohmann::json body(const LoopbackHTTPServer::Request& request) { return nlohmann::json::parse(request.body); }
  static nlohmann::json properties(const LoopbackHTTPServer::Request& request) { return body(request)[0]["properties"]; }

  ScopedWindowControlBackend backend{WindowControlBackend::accessibility};
  DefaultsFolder folder;
  platform::VirtualMainLoop loop;
  AnalyticsHTTPSession session{loop};
};

TEST_F(HTTPClientTest, TheServiceAnswerDecidesTheVerdict) {
  struct Case {
    const char* name;
    Reply reply;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"plain one", {200, "1\n"}, {}},
      {"json status one", {200, R"({"status":1})"}, {}},
      {"json status zero", {200, R"({"status":0})"}, {kRejected}},
      {"plain zero", {200, "0"}, {kRejected}},
      {"no content", {204, ""}, {kFailed}},
      {"server error", {500, "1"}, {kFailed}},
  };
  LoopbackHTTPServer server;
  MixpanelEventClient client(dependencies(server.baseURL()));
  for (const auto& c : cases) {
    server.enqueue(c.reply);
    EXPECT_EQ(sendOne(client, event()), c.warnings) << c.name;
  }
  EXPECT_EQ(server.requests().size(), std::size(cases));
}

TEST_F(HTTPClientTest, AClosedPortAndAStalledServerFailWithTheTransportsReason) {
  {
    MixpanelEventClient client(dependencies("http://127.0.0.1:" + std::to_string(LoopbackHTTPServer::closedPort())));
    auto warnings = sendOne(client, event());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind(std::string(kFailed) + ": ", 0), 0u) << warnings[0];
  }
  LoopbackHTTPServer server;
  server.enqueue({200, "", true});
  MixpanelEventClient client(dependencies(server.baseURL()));
  auto started = std::chrono::steady_clock::now();
  auto warnings = sendOne(client, event());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind(std::string(kFailed) + ": ", 0), 0u) << warnings[0];
  EXPECT_NE(warnings[0].find("timed out"), std::string::npos) << warnings[0];
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(HTTPClientTest, TheRequestCarriesOneHeaderAndTheDeliveryProperties) {
  LoopbackHTTPServer server;
  MixpanelEventClient client(dependencies(server.baseURL()));
  ASSERT_TRUE(sendOne(client, event({{"feature_key", "left_half"}, {"token", "mine"}, {"time", 1}, {"platform", "linux"}}))
                  .empty());
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.target, "/track?ip=0&verbose=1");
  std::map<std::string, std::string> headers(r.headers.begin(), r.headers.end());
  EXPECT_EQ(headers, (std::map<std::string, std::string>{{"host", "127.0.0.1:" + std::to_string(server.port())},
                                                         {"content-type", "application/json"},
                                                         {"content-length", std::to_string(r.body.size())}}));
  auto json = body(r);
  ASSERT_TRUE(json.is_array());
  ASSERT_EQ(json.size(), 1u);
  EXPECT_EQ(json[0].size(), 2u);
  EXPECT_EQ(json[0]["event"], "action_executed");
  auto p = json[0]["properties"];
  EXPECT_EQ(p["feature_key"], "left_half");
  EXPECT_EQ(p["token"], AnalyticsServiceSettings::Default::fullProjectToken);
  EXPECT_EQ(p["time"], std::chrono::duration_cast<std::chrono::seconds>(loop.now().time_since_epoch()).count());
  EXPECT_EQ(p["platform"], "macos");
  EXPECT_EQ(p["product_variant"], "full");
  EXPECT_EQ(p["app_version"], "1.4.0");
  EXPECT_EQ(p["distinct_id"].get<std::string>().size(), 36u);
  EXPECT_EQ(p["$insert_id"].get<std::string>().size(), 36u);
  EXPECT_EQ(p.size(), 8u);
}

TEST_F(HTTPClientTest, InsertIDsDifferPerRequestAndTheInstallationIDSurvivesARelaunch) {
  LoopbackHTTPServer server;
  {
    MixpanelEventClient client(dependencies(server.baseURL()));
    for (int i = 0; i < 3; ++i) client.send(event());
    loop.runUntilSettled();
  }
  folder.relaunch();
  {
    MixpanelEventClient client(dependencies(server.baseURL()));
    sendOne(client, event());
  }
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 4u);
  std::set<std::string> insertIDs, distinctIDs, times;
  for (const auto& r : requests) {
    insertIDs.insert(properties(r)["$insert_id"].get<std::string>());
    distinctIDs.insert(properties(r)["distinct_id"].get<std::string>());
    times.insert(properties(r)["time"].dump());
  }
  EXPECT_EQ(insertIDs.size(), 4u);
  EXPECT_EQ(distinctIDs.size(), 1u);
  EXPECT_EQ(times.size(), 1u) << "the same second";
  EXPECT_EQ(folder.defaults()->stringForKey("productAnalyticsDistinctID"), std::optional<std::string>(*distinctIDs.begin()));
}

TEST_F(HTTPClientTest, TheBackendChoosesFlavourAndToken) {
  LoopbackHTTPServer server;
  MixpanelEventClient client(dependencies(server.baseURL()));
  {
    ScopedWindowControlBackend lite(WindowControlBackend::systemEvents);
    sendOne(client, event());
  }
  sendOne(client, event());
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(properties(requests[0])["product_variant"], "lite");
  EXPECT_EQ(properties(requests[0])["token"], AnalyticsServiceSettings::Default::liteProjectToken);
  EXPECT_EQ(properties(requests[1])["product_variant"], "full");
  EXPECT_EQ(properties(requests[1])["token"], AnalyticsServiceSettings::Default::fullProjectToken);
}

TEST_F(HTTPClientTest, UnencodableEventsAndUnusableAddressesSendNothing) {
  int handed = 0;
  auto d = dependencies("http://127.0.0.1:9");
  d.transport = [&](AnalyticsHTTPRequest) { ++handed; };
  {
    CapturedLog log;
    MixpanelEventClient client(d);
    client.send(event({{"title", "\xff\xfe"}}));
    EXPECT_EQ(handed, 0);
    EXPECT_EQ(log.warnings(), std::vector<std::string>{"[ProductAnalytics] Could not encode a Mixpanel event"});
  }
  d.settings = [] {
    AnalyticsServiceSettings s;
    s.serviceURL = "http://analytics.example.com";
    return s;
  };
  CapturedLog log;
  MixpanelEventClient client(d);
  client.send(event());
  client.send(event());
  EXPECT_EQ(handed, 0);
  EXPECT_EQ(log.warnings().size(), 1u) << "said once, when the address is first used";
}

TEST_F(HTTPClientTest, TerminationWaitsABoundedTimeForRequestsInFlight) {
  LoopbackHTTPServer server;
  server.enqueue({200, "", true});
  MixpanelEventClient client(dependencies(server.baseURL()));
  client.send(event());
  EXPECT_EQ(session.requestsInFlight(), 1u);
  EXPECT_FALSE(session.waitForRequestsInFlight(std::chrono::milliseconds(50))) << "still stalled";
  EXPECT_TRUE(session.waitForRequestsInFlight(std::chrono::seconds(2))) << "the 400 ms time-out ends it";
  CapturedLog log;
  loop.runUntilIdle();
  EXPECT_EQ(log.warnings().size(), 1u) << "its verdict is delivered on the loop";
}

TEST_F(HTTPClientTest, TheSessionBoundsWhatIsInFlightAndAbandonsItWhenDestroyed) {
  LoopbackHTTPServer server;
  server.setDefaultReply({200, "", true});
  AnalyticsHTTPSession::Options options;
  options.maximumRequestsInFlight = 1;
  int completions = 0;
  AnalyticsHTTPResult refused;
  {
    AnalyticsHTTPSession bounded(loop, options);
    AnalyticsHTTPRequest request;
    request.url = server.baseURL() + "/track";
    request.timeout = std::chrono::seconds(30);
    bounded.load(request, [&](AnalyticsHTTPResult) { ++completions; });
    bounded.load(request, [&](AnalyticsHTTPResult r) {
      ++completions;
      refused = std::move(r);
    });
    loop.runUntilIdle();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(refused.error, "too many requests in flight");
  }
  loop.runUntilIdle();
  EXPECT_EQ(completions, 1) << "the abandoned request's completion never runs";
}

TEST(MixpanelVerdicts, OnlyStatusOneOfAn200IsDelivered) {
  auto answer = [](long status, std::string body) {
    AnalyticsHTTPResult r;
    r.response = AnalyticsHTTPResponse{status, std::move(body)};
    return MixpanelEventClient::judge(r).verdict;
  };
  EXPECT_EQ(answer(200, " +1 \r\n"), Verdict::delivered);
  EXPECT_EQ(answer(200, R"({"status": 1, "error": null})"), Verdict::delivered);
  EXPECT_EQ(answer(200, R"({"status": "1"})"), Verdict::rejected);
  EXPECT_EQ(answer(200, "1.0"), Verdict::rejected);
  EXPECT_EQ(answer(200, ""), Verdict::rejected);
  EXPECT_EQ(answer(200, "-"), Verdict::rejected);
  EXPECT_EQ(answer(200, "99999999999999999999"), Verdict::rejected);
  EXPECT_EQ(answer(201, "1"), Verdict::failed);
  EXPECT_EQ(answer(0, "1"), Verdict::failed) << "not an HTTP answer";
  AnalyticsHTTPResult offline;
  offline.error = "Could not connect to server";
  auto j = MixpanelEventClient::judge(offline);
  EXPECT_EQ(j.verdict, Verdict::failed);
  EXPECT_EQ(j.warning, std::string(kFailed) + ": Could not connect to server");
}

TEST(AnalyticsServiceSettings, AddressesAreCheckedBeforeUse) {
  const std::pair<const char*, const char*> accepted[] = {
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/track?ip=0&verbose=1"},
      {"http://localhost:5/", "http://localhost:5/track?ip=0&verbose=1"},
      {"http://[::1]:9", "http://[::1]:9/track?ip=0&verbose=1"},
      {"https://api.example.com", "https://api.example.com/track?ip=0&verbose=1"},
      {"https://api.example.com:8443/", "https://api.example.com:8443/track?ip=0&verbose=1"},
  };
  for (const auto& [in, out] : accepted) {
    auto url = AnalyticsServiceSettings::trackURL(in);
    ASSERT_TRUE(url) << in << ": " << url.error();
    EXPECT_EQ(*url, out);
  }
  const char* refused[] = {"http://analytics.example.com", "http://10.0.0.1:80", "ftp://127.0.0.1",
                           "https://user:secret@api.example.com", "https://api.example.com/track",
                           "https://api.example.com?x=1", "127.0.0.1:8080", "", "https://"};
  for (const char* in : refused) EXPECT_FALSE(AnalyticsServiceSettings::trackURL(in)) << in;
}

TEST(AnalyticsServiceSettings, StoredSettingsOverTheDefaultsAndTheOverrideOverAll) {
  DefaultsFolder folder;
  auto defaults = folder.defaults();
  auto s = AnalyticsServiceSettings::read(defaults.get());
  EXPECT_EQ(s.serviceURL, AnalyticsServiceSettings::Default::serviceURL);
  EXPECT_TRUE(AnalyticsServiceSettings::isProjectToken(s.fullProjectToken));
  EXPECT_TRUE(AnalyticsServiceSettings::isProjectToken(s.liteProjectToken));

  defaults->set(AnalyticsServiceSettings::Key::serviceURL, "http://127.0.0.1:7000");
  defaults->set(AnalyticsServiceSettings::Key::fullProjectToken, "0123456789abcdef0123456789abcdef");
  defaults->set(AnalyticsServiceSettings::Key::liteProjectToken, "NOT-A-TOKEN");
  CapturedLog log;
  s = AnalyticsServiceSettings::read(defaults.get());
  EXPECT_EQ(s.serviceURL, "http://127.0.0.1:7000");
  EXPECT_EQ(s.projectToken(ProductVariant::full), "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(s.projectToken(ProductVariant::lite), AnalyticsServiceSettings::Default::liteProjectToken);
  EXPECT_EQ(log.warnings().size(), 1u);

  AnalyticsServiceSettings::setServiceURLOverride("http://127.0.0.1:7100");
  EXPECT_EQ(AnalyticsServiceSettings::read(defaults.get()).serviceURL, "http://127.0.0.1:7100");
  AnalyticsServiceSettings::setServiceURLOverride(std::nullopt);
  EXPECT_EQ(AnalyticsServiceSettings::read(defaults.get()).serviceURL, "http://127.0.0.1:7000");
}

}  // namespace
}  // namespace quillmere
