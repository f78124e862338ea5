// AnalyticsHTTPSession: sends HTTP requests for analytics with libcurl on one worker thread, so that the
// main loop never waits for the network. Several requests may be in flight at once; each one's answer
// (or transport error) is handed to its completion on the main loop's thread, in whatever order they
// arrive. TLS peers are verified; redirects are not followed; only http and https are spoken; answers
// larger than maximumResponseBytes fail.
//
//   AnalyticsHTTPSession session(loop);
//   session.load(request, [](AnalyticsHTTPResult result) { ... });   // main thread, later
//   session.waitForRequestsInFlight(std::chrono::seconds(2));        // at termination
//
// Time: each request's time-out is real time, measured by libcurl. With a VirtualMainLoop every request
// in flight is owed work, so virtual time does not move past it until it has answered (or exhausted the
// loop's real-work bound).
//
// Lifetime: the session must be destroyed before its loop. Destroying it abandons what is still in
// flight: those completions never run. load() and the destructor belong to the loop's thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/runloop/Clock.h"

namespace quillmere {

namespace platform {
class MainLoop;
}

struct AnalyticsHTTPRequest {
  std::string method{"POST"};
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  platform::Duration timeout{std::chrono::seconds(60)};
};

struct AnalyticsHTTPResponse {
  long statusCode{0};  // 0: the answer was not HTTP
  std::string body;
};

// An answer, or the transport error's description.
struct AnalyticsHTTPResult {
  std::optional<AnalyticsHTTPResponse> response;
  std::string error;  // set exactly when there is no response
};

class AnalyticsHTTPSession {
 public:
  using Completion = std::function<void(AnalyticsHTTPResult)>;

  struct Options {
    // Requests beyond this many in flight fail at once instead of queueing without bound.
    std::size_t maximumRequestsInFlight{32};
    std::size_t maximumResponseBytes{1 << 20};
  };

  explicit AnalyticsHTTPSession(platform::MainLoop& loop);
  AnalyticsHTTPSession(platform::MainLoop& loop, Options options);
  ~AnalyticsHTTPSession();
  AnalyticsHTTPSession(const AnalyticsHTTPSession&) = delete;
  AnalyticsHTTPSession& operator=(const AnalyticsHTTPSession&) = delete;

  // Starts the request; `completion` runs on the loop's thread once the answer is in. Returns at once.
  void load(AnalyticsHTTPRequest request, Completion completion);
  // Blocks the caller (real time, at most `limit`) until no request is in flight; true when none is.
  // Completions of the requests that finished meanwhile are posted to the loop, not run here.
  bool waitForRequestsInFlight(std::chrono::milliseconds limit);
  std::size_t requestsInFlight() const;

  // The process's session, when its host installed one (the analytics client's default transport uses it).
  static AnalyticsHTTPSession* shared();
  // Installs `session` as shared() for the life of the scope.
  class ScopedShared {
   public:
    explicit ScopedShared(AnalyticsHTTPSession& session);
    ~ScopedShared();
    ScopedShared(const ScopedShared&) = delete;
    ScopedShared& operator=(const ScopedShared&) = delete;

   private:
    AnalyticsHTTPSession* previous_;
  };

 private:
  struct Job;
  struct Worker;

  // At the first request: the network library loads its TLS stack as it starts, 3 MB that would stay
  // resident in a program that may never send anything.
  void startWorker();
  void run();
  void finish(Job& job, AnalyticsHTTPResult result);

  platform::MainLoop& loop_;
  const Options options_;
  std::unique_ptr<Worker> worker_;  // null until the first request
  mutable std::mutex mutex_;
  std::condition_variable drained_;
  std::deque<std::unique_ptr<Job>> incoming_;  // guarded by mutex_
  std::size_t inFlight_{0};                    // guarded by mutex_: incoming plus active
  bool stopping_{false};                       // guarded by mutex_
  std::thread thread_;
};

}  // namespace quillmere
