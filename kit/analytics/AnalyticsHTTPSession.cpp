/*
 * Runs libcurl transfers on one worker thread and hands each answer back through the main loop.
 * load() wraps a request in a Job and queues it under mutex_; run() moves it into the worker's own
 * table of active transfers, and finish() posts the completion and counts the request out. That
 * count spans queueing to finish(), and both the limit in load() and the blocking wait read it.
 * Once queued, a Job is touched by the worker thread alone, so its libcurl handle needs no lock.
 */
#include "kit/analytics/AnalyticsHTTPSession.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>

#include "platform/runloop/MainLoop.h"

namespace quillmere {

namespace {

std::atomic<AnalyticsHTTPSession*> sharedSession{nullptr};

void initialiseCurlOnce() {
  // curl_global_init is not thread-safe in every libcurl build: do it once, before any worker starts.
  static const bool initialised = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  (void)initialised;
}

}  // namespace

// One request with everything its transfer points into. libcurl keeps raw pointers to the body,
// the header list, the error buffer and the Job itself, so the Job must stay at one heap address
// while its unique_ptr moves from queue to table.
struct AnalyticsHTTPSession::Job {
  AnalyticsHTTPRequest request;
  Completion completion;
  platform::PendingWork owed;
  std::size_t maximumResponseBytes{0};
  CURL* easy{nullptr};
  curl_slist* headers{nullptr};
  std::string response;
  bool tooLarge{false};
  char errorBuffer[CURL_ERROR_SIZE]{};

  // The easy handle goes first because it still refers to the header list.
  ~Job() {
    if (easy) curl_easy_cleanup(easy);
    if (headers) curl_slist_free_all(headers);
  }

  // Called by libcurl on the worker for each piece of the body. With the default limit a body of
  // exactly 1048576 bytes passes; a piece that would bring it to 1048577 ends the transfer.
  static size_t write(char* data, size_t size, size_t count, void* context) {
    auto* job = static_cast<Job*>(context);
    size_t bytes = size * count;
    if (job->response.size() + bytes > job->maximumResponseBytes) {
      job->tooLarge = true;
      return 0;  // aborts the transfer
    }
    job->response.append(data, bytes);
    return bytes;
  }

  // False when libcurl refused an option (the request then fails with that reason).
  bool configure(std::string& failure) {
    easy = curl_easy_init();
    if (!easy) {
      failure = "could not start a transfer";
      return false;
    }
    for (const auto& [name, value] : request.headers) headers = curl_slist_append(headers, (name + ": " + value).c_str());
    // libcurl adds these on its own; the request carries only the headers it was given.
    headers = curl_slist_append(headers, "Accept:");
    headers = curl_slist_append(headers, "Expect:");
    // Truncation to milliseconds can give 0, which libcurl takes as no time-out at all, so 400
    // microseconds becomes 1 ms.
    long timeoutMs = static_cast<long>(std::max<std::int64_t>(
        1, std::chrono::duration_cast<std::chrono::milliseconds>(request.timeout).count()));
    CURLcode code = CURLE_OK;
    // The first refused option stays in code and later calls do nothing, so one check at the end
    // covers them all.
    auto set = [&](CURLoption option, auto value) {
      if (code == CURLE_OK) code = curl_easy_setopt(easy, option, value);
    };
    set(CURLOPT_ERRORBUFFER, errorBuffer);
    set(CURLOPT_URL, request.url.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_TIMEOUT_MS, timeoutMs);
    set(CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    set(CURLOPT_HTTPHEADER, headers);
    if (request.method == "POST") {
      set(CURLOPT_POST, 1L);
      set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
      set(CURLOPT_POSTFIELDS, request.body.data());
    } else {
      set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    set(CURLOPT_WRITEFUNCTION, &Job::write);
    set(CURLOPT_WRITEDATA, static_cast<void*>(this));
    set(CURLOPT_PRIVATE, static_cast<void*>(this));
    if (code != CURLE_OK) {
      failure = curl_easy_strerror(code);
      return false;
    }
    return true;
  }

  AnalyticsHTTPResult result(CURLcode code) const {
    AnalyticsHTTPResult r;
    if (code != CURLE_OK) {
      // Tested first, since libcurl reports a transfer stopped by the write callback only as a
      // general write error.
      if (tooLarge) {
        r.error = "the answer is larger than " + std::to_string(maximumResponseBytes) + " bytes";
      } else {
        r.error = errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(code));
      }
      return r;
    }
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    r.response = AnalyticsHTTPResponse{status, response};
    return r;
  }
};

struct AnalyticsHTTPSession::Worker {
  CURLM* multi{nullptr};
  Worker() : multi(curl_multi_init()) {}
  ~Worker() {
    if (multi) curl_multi_cleanup(multi);
  }
};

AnalyticsHTTPSession::AnalyticsHTTPSession(platform::MainLoop& loop) : AnalyticsHTTPSession(loop, Options{}) {}

AnalyticsHTTPSession::AnalyticsHTTPSession(platform::MainLoop& loop, Options options)
    : loop_(loop), options_(options) {}

// Called only from load(), on the loop's thread, so worker_ is tested without the lock. The thread
// starts last because run() reads worker_ at once.
void AnalyticsHTTPSession::startWorker() {
  if (worker_) return;
  initialiseCurlOnce();
  worker_ = std::make_unique<Worker>();
  thread_ = std::thread([this] { run(); });
}

AnalyticsHTTPSession::~AnalyticsHTTPSession() {
  if (worker_) {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    // Cuts short the poll in run(), which could otherwise hold up the join for as long as a
    // second.
    if (worker_->multi) curl_multi_wakeup(worker_->multi);
    thread_.join();
  }
  AnalyticsHTTPSession* self = this;
  // Clears the shared pointer only while it still names this session; another one installed since
  // then stays.
  sharedSession.compare_exchange_strong(self, nullptr);
}

void AnalyticsHTTPSession::load(AnalyticsHTTPRequest request, Completion completion) {
  startWorker();
  auto job = std::make_unique<Job>();
  job->request = std::move(request);
  job->completion = std::move(completion);
  job->maximumResponseBytes = options_.maximumResponseBytes;
  {
    std::lock_guard lock(mutex_);
    if (!stopping_ && worker_->multi && inFlight_ < options_.maximumRequestsInFlight) {
      // Token and count are taken under the lock that publishes the job, so the worker cannot
      // finish it before both exist. The move leaves job null, which is how the code below tells
      // acceptance from refusal.
      job->owed = loop_.expectWork();
      incoming_.push_back(std::move(job));
      ++inFlight_;
    }
  }
  if (job) {
    // Refused: answer on a later turn, like every other completion.
    AnalyticsHTTPResult refused;
    refused.error = worker_->multi ? "too many requests in flight" : "the network session could not start";
    loop_.post([completion = std::move(job->completion), refused = std::move(refused)]() mutable {
      completion(std::move(refused));
    });
    return;
  }
  curl_multi_wakeup(worker_->multi);
}

bool AnalyticsHTTPSession::waitForRequestsInFlight(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return drained_.wait_for(lock, limit, [this] { return inFlight_ == 0; });
}

std::size_t AnalyticsHTTPSession::requestsInFlight() const {
  std::lock_guard lock(mutex_);
  return inFlight_;
}

void AnalyticsHTTPSession::finish(Job& job, AnalyticsHTTPResult result) {
  // Post, count the request out, and only then release the owed-work token: a virtual loop that sees the
  // token finished finds the answer queued and the request no longer in flight.
  loop_.postFromAnyThread([completion = std::move(job.completion), result = std::move(result)]() mutable {
    completion(std::move(result));
  });
  {
    std::lock_guard lock(mutex_);
    --inFlight_;
    if (inFlight_ == 0) drained_.notify_all();
  }
  job.owed.finish();
}

void AnalyticsHTTPSession::run() {
  CURLM* multi = worker_->multi;
  if (!multi) return;
  std::map<CURL*, std::unique_ptr<Job>> active;
  for (;;) {
    std::deque<std::unique_ptr<Job>> arrived;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
      arrived.swap(incoming_);
    }
    for (auto& job : arrived) {
      std::string failure;
      if (!job->configure(failure) || curl_multi_add_handle(multi, job->easy) != CURLM_OK) {
        AnalyticsHTTPResult r;
        r.error = failure.empty() ? "could not start the transfer" : failure;
        // This job never reached the active table but is already counted, so it too must leave
        // through finish().
        finish(*job, std::move(r));
        continue;
      }
      CURL* easy = job->easy;
      active.emplace(easy, std::move(job));
    }

    int running = 0;
    curl_multi_perform(multi, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      // Handle and code are copied out now, because removing the handle invalidates the message.
      CURL* easy = message->easy_handle;
      CURLcode code = message->data.result;
      auto it = active.find(easy);
      curl_multi_remove_handle(multi, easy);
      if (it == active.end()) continue;
      std::unique_ptr<Job> job = std::move(it->second);
      active.erase(it);
      finish(*job, job->result(code));
    }
    // Sleeps until a socket is ready, a libcurl timer is due, a second has passed or a wakeup
    // comes. A wakeup sent before the poll begins makes it return at once, so a request queued
    // just after the swap above does not wait.
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  // Stopping: what is still in flight is abandoned; its owed-work tokens end with the jobs.
  for (auto& [easy, job] : active) curl_multi_remove_handle(multi, easy);
  active.clear();
  std::lock_guard lock(mutex_);
  // Zeroing the count lets a blocked waitForRequestsInFlight() return although these requests got
  // no answer.
  incoming_.clear();
  inFlight_ = 0;
  drained_.notify_all();
}

AnalyticsHTTPSession* AnalyticsHTTPSession::shared() { return sharedSession.load(); }

AnalyticsHTTPSession::ScopedShared::ScopedShared(AnalyticsHTTPSession& session)
    : previous_(sharedSession.exchange(&session)) {}

AnalyticsHTTPSession::ScopedShared::~ScopedShared() { sharedSession.store(previous_); }

}  // namespace quillmere
