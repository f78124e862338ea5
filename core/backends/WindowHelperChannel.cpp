/*
 * Runs a request and answer exchange with one helper process at a time, each helper known by a
 * generation number. A request becomes a Pending entry, transmit() writes its line and starts its
 * timer, and output comes back through receive() to handleLine(), which finds the entry by id.
 * Process and time-out callbacks carry the generation they were made for, so those of a replaced
 * helper do nothing. An exit, a time-out and an overlong line all end in helperExited(), which
 * resends or fails what was outstanding. Completions may call back into the channel, so an entry
 * leaves pending_ before its completion runs.
 */
#include "core/backends/WindowHelperChannel.h"

#include <cassert>
#include <system_error>
#include <vector>

#include "core/services/Logger.h"
#include "platform/Platform.h"
#include "platform/foundation/FileLocations.h"

namespace quillmere {

namespace {

constexpr const char* kSessionDomain = "Quillmere.WindowHelper.Session";

// Resolves symbolic links in the part of each path that exists, so a linked and a direct path to
// one folder compare equal. If either cannot be resolved, both are compared by spelling after "."
// and ".." parts are folded.
bool sameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec1, ec2;
  auto ca = std::filesystem::weakly_canonical(a, ec1);
  auto cb = std::filesystem::weakly_canonical(b, ec2);
  if (ec1 || ec2) return a.lexically_normal() == b.lexically_normal();
  return ca == cb;
}

}  // namespace

const DomainError& WindowHelperChannel::sessionUnavailableError() {
  static const DomainError error(kSessionDomain, 1, "The console session is unavailable.");
  return error;
}

DomainError WindowHelperChannel::channelError(ErrorCode code) { return DomainError(errorDomain, static_cast<int>(code)); }

bool WindowHelperChannel::isLookup(std::string_view op) {
  return op == "version" || op == "ping" || op == "prepareProcess" || op == "listWindows";
}

platform::Duration WindowHelperChannel::defaultTimeout(std::string_view op) {
  return platform::seconds(op == "version" || op == "ping" ? 5.0 : 30.0);
}

WindowHelperChannel::Launcher WindowHelperChannel::defaultLauncher() {
  return [](const std::filesystem::path& url,
            WindowHelperProcessEvents events) -> platform::Expected<std::shared_ptr<WindowHelperProcess>, DomainError> {
    // A user script task runs only scripts from the program's own Application Scripts folder.
    if (platform::Platform::installed() && platform::Platform::current().files) {
      auto folder = platform::Platform::current().files->applicationScriptsPath();
      if (!sameFolder(url.parent_path(), folder)) {
        return platform::unexpected(DomainError(
            DomainError::posixDomain, EPERM,
            "The window helper must be in the program\u2019s Application Scripts folder: " + url.string()));
      }
    }
    auto process = UserUnixTaskHelperProcess::start(url, std::move(events));
    if (!process) return platform::unexpected(process.error());
    return std::shared_ptr<WindowHelperProcess>(std::move(process.value()));
  };
}

std::shared_ptr<WindowHelperChannel> WindowHelperChannel::make(std::filesystem::path url, Launcher launcher,
                                                               Timeout timeout, platform::MainLoop* loop) {
  if (!loop) loop = platform::Platform::current().mainLoop;
  return std::make_shared<WindowHelperChannel>(Token{}, std::move(url), std::move(launcher), std::move(timeout), *loop);
}

WindowHelperChannel::WindowHelperChannel(Token, std::filesystem::path url, Launcher launcher, Timeout timeout,
                                         platform::MainLoop& loop)
    : url_(std::move(url)), launcher_(std::move(launcher)), timeout_(std::move(timeout)), loop_(loop) {
  lastActivity_ = now();
}

// shutDown() can run from here because it takes no shared pointer to the channel;
// shared_from_this() would throw once the last owner is gone.
WindowHelperChannel::~WindowHelperChannel() {
  // Every accepted request completes, even when the channel goes without a shut-down.
  if (process_ || !pending_.empty()) shutDown();
}

platform::Duration WindowHelperChannel::now() const { return loop_.clock().continuous(); }

platform::Expected<void, DomainError> WindowHelperChannel::send(WindowHelperRequest request, Completion completion) {
  assert(loop_.onMainThread());
  // Encodes the id that ++nextID_ assigns below, after the helper is known to run, so a failed
  // send uses up no number. The two must stay equal, or the answer would find no entry.
  auto line = request.encodedLine(nextID_ + 1);
  if (!line) {
    // Nothing the helper could read: fail now rather than after the op's time-out.
    DomainError error = WindowHelperProtocol::error(WindowHelperProtocol::paramError,
                                                    "The request could not be encoded for the window helper.");
    // Posted rather than called, so the completion does not run inside send(). It captures nothing
    // of the channel and so still runs if the channel is gone by then.
    loop_.post([completion = std::move(completion), error = std::move(error)] { completion(std::nullopt, error); });
    return {};
  }
  auto generation = ensureProcess();
  if (!generation) return platform::unexpected(generation.error());
  lastActivity_ = now();
  std::int64_t id = ++nextID_;
  Pending entry;
  entry.request = std::move(request);
  entry.line = std::move(*line);
  entry.completion = std::move(completion);
  entry.generation = generation.value();
  pending_.emplace(id, std::move(entry));
  // The entry must be in the map first: transmit() looks it up by id and keeps the timer and the
  // owed work in it.
  transmit(id);
  return {};
}

platform::Expected<void, DomainError> WindowHelperChannel::sendForValue(WindowHelperRequest request,
                                                                        ValueCompletion completion) {
  return send(std::move(request), [completion = std::move(completion)](std::optional<Response> response,
                                                                         std::optional<DomainError> error) {
    std::optional<std::int64_t> value;
    if (response && response->result.isSuccess()) value = response->result.value();
    completion(value, std::move(error));
  });
}

platform::Expected<std::int64_t, DomainError> WindowHelperChannel::ensureProcess() {
  if (process_) return generation_;
  // The number is raised even if the launch then fails, so late callbacks of that attempt cannot
  // match a later helper.
  ++generation_;
  framer_.reset();  // a partial line of an earlier helper is discarded
  std::int64_t g = generation_;
  // The callbacks hold the channel weakly. The channel owns the process and the process keeps the
  // events, so a strong pointer would close a cycle and the destructor would not run.
  std::weak_ptr<WindowHelperChannel> weak = weak_from_this();
  WindowHelperProcessEvents events;
  events.output = [weak, g](std::string chunk) {
    if (auto self = weak.lock()) self->receive(chunk, g);
  };
  events.exit = [weak, g] {
    if (auto self = weak.lock()) self->helperExited(g);
  };
  auto process = launcher_(url_, std::move(events));
  if (!process) return platform::unexpected(process.error());
  process_ = std::move(process.value());
  return g;
}

// Serves first writes and resends. It does nothing if the entry is gone or belongs to another
// helper, which happens when a completion run by helperExited() shuts the channel down before a
// resend is written.
void WindowHelperChannel::transmit(std::int64_t id) {
  auto it = pending_.find(id);
  if (it == pending_.end()) return;
  Pending& entry = it->second;
  if (entry.generation != generation_ || !process_) return;
  entry.timeout.cancel();
  platform::Duration duration = timeout_(entry.request.op);
  std::weak_ptr<WindowHelperChannel> weak = weak_from_this();
  std::int64_t g = entry.generation;
  // The time counts from this write, so a resend gets the full span again: with the default of 5
  // s, a ping written again after 4 s may keep its caller waiting 9 s.
  entry.timeout = loop_.after(duration, [weak, id, g] {
    if (auto self = weak.lock()) self->timedOut(id, g);
  });
  // Kept in the entry; each path that takes the entry out of pending_ must also finish it.
  entry.owed = process_->expectAnswer();
  process_->write(entry.line);
}

void WindowHelperChannel::receive(const std::string& chunk, std::int64_t generation) {
  if (generation != generation_) return;
  auto self = shared_from_this();  // a completion may drop the channel
  // append() returns a vector of its own, so a completion that starts a new helper, and thereby
  // resets the framer, does not disturb this loop. The lines left over then match no entry of this
  // generation.
  for (const std::string& line : framer_.append(chunk)) handleLine(line, generation);
  // The generation is tested again because a completion in the loop may have replaced the helper;
  // the new one must not be retired for the old one's long line.
  if (framer_.overflowed() && generation == generation_) {
    Logger::warning("[SE] window helper answer is longer than " +
                    std::to_string(framer_.maximumLineLength() / (1024 * 1024)) + " MiB; retiring it");
    helperExited(generation);
  }
  armIdleRetirement();
}

void WindowHelperChannel::handleLine(const std::string& line, std::int64_t generation) {
  auto response = WindowHelperProtocol::decodeResponse(line);
  if (!response) return;
  auto it = pending_.find(response->id);
  // A resent lookup keeps its id, so the id alone does not tell which helper an answer belongs to.
  if (it == pending_.end() || it->second.generation != generation) return;
  Pending entry = std::move(it->second);
  // Erased before the completion runs, so a completion that shuts the channel down cannot complete
  // this request a second time.
  pending_.erase(it);
  entry.timeout.cancel();
  entry.owed.finish();
  if (!response->eventTimes.empty()) {
    // Times of 3 and 12 are logged as "3+12ms".
    std::string times;
    for (std::size_t i = 0; i < response->eventTimes.size(); ++i) {
      if (i) times += "+";
      times += std::to_string(response->eventTimes[i]);
    }
    Logger::info("[SE] helper " + entry.request.op + " Apple events: " + times + "ms");
  }
  if (!response->result.isSuccess()) {
    DomainError error = response->isSessionUnavailable
                            ? sessionUnavailableError()
                            : WindowHelperProtocol::error(response->result.code(), response->result.message());
    entry.completion(std::nullopt, std::move(error));
  } else {
    entry.completion(std::move(*response), std::nullopt);
  }
}

void WindowHelperChannel::armIdleRetirement() {
  lastActivity_ = now();
  // A running timer is left alone: idleCheck() reads lastActivity_ and waits for whatever time
  // remains. With requests pending no timer is needed, since their time-outs watch the helper.
  if (!process_ || !pending_.empty() || idleTimer_.isActive()) return;
  idleGeneration_ = generation_;
  std::weak_ptr<WindowHelperChannel> weak = weak_from_this();
  idleTimer_ = loop_.after(platform::seconds(idleTime), [weak] {
    if (auto self = weak.lock()) self->idleCheck();
  });
}

void WindowHelperChannel::idleCheck() {
  if (generation_ != idleGeneration_) return;
  if (!pending_.empty()) return;  // the next answer arms a new check
  // If the timer was set at 10.0 s and another answer came at 10.6 s, the check at 11.0 s finds a
  // deadline of 11.6 s and waits 0.6 s more.
  platform::Duration deadline = lastActivity_ + platform::seconds(idleTime);
  platform::Duration current = now();
  if (current >= deadline) {
    // Nothing is pending at this point, so this only ends the helper and fails no request.
    shutDown();
    return;
  }
  // A request was sent or output arrived meanwhile.
  std::weak_ptr<WindowHelperChannel> weak = weak_from_this();
  idleTimer_ = loop_.after(deadline - current, [weak] {
    if (auto self = weak.lock()) self->idleCheck();
  });
}

void WindowHelperChannel::timedOut(std::int64_t id, std::int64_t generation) {
  if (generation != generation_) return;
  auto it = pending_.find(id);
  if (it == pending_.end() || it->second.generation != generation) return;
  auto self = shared_from_this();
  Pending entry = std::move(it->second);
  // Taken out before helperExited(), which would otherwise resend a lookup that has just used up
  // its time. Other pending lookups are still resent.
  pending_.erase(it);
  entry.owed.finish();
  Logger::warning("[SE] helper did not answer " + entry.request.op + " in time; retiring it");
  // Retired before the completion runs, so a request sent from the completion goes to a new helper
  // and not to the stuck one.
  helperExited(generation);
  entry.completion(std::nullopt, WindowHelperProtocol::error(WindowHelperProtocol::timeoutError,
                                                             "The window helper did not answer in time."));
  // `entry.timeout` is the timer that called this; it goes with `entry`.
}

void WindowHelperChannel::helperExited(std::int64_t generation) {
  // A second report about the same helper stops here, for instance its exit arriving after a
  // time-out has already retired it.
  if (generation != generation_ || !process_) return;
  auto self = shared_from_this();
  idleTimer_.cancel();
  std::shared_ptr<WindowHelperProcess> old = std::move(process_);
  process_.reset();
  // Raised before terminate() and the completions, so whatever the old helper still reports is
  // ignored.
  ++generation_;

  std::vector<std::pair<std::int64_t, Pending>> orphans;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->second.generation == generation) {
      it->second.timeout.cancel();
      it->second.owed.finish();
      orphans.emplace_back(it->first, std::move(it->second));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  old->terminate();

  // The resent flag allows one resend; a lookup that loses a second helper fails with code 1.
  // Other ops are not repeated because the helper may have carried them out before it ended.
  auto eligible = [](const Pending& p) { return isLookup(p.request.op) && !p.resent; };
  bool anyEligible = false;
  for (const auto& [id, entry] : orphans) anyEligible = anyEligible || eligible(entry);
  std::optional<DomainError> restartError;
  if (anyEligible) {
    Logger::warning("[SE] window helper exited; restarting it for unanswered lookups");
    // Takes a further number: if helper 1 exits, the channel moves to 2 and the restarted helper
    // is 3, which the resent entries carry.
    auto restarted = ensureProcess();
    if (!restarted) {
      restartError = restarted.error();
    } else {
      for (auto& [id, entry] : orphans) {
        if (!eligible(entry)) continue;
        Pending again;
        // Copied, not moved: eligible() reads the op again in the loop below, where the orphan
        // must still count as a lookup.
        again.request = entry.request;
        again.line = entry.line;
        again.completion = std::move(entry.completion);
        again.generation = restarted.value();
        again.resent = true;
        // Goes back under its old id, because the stored line contains that number. All resends
        // are back in the map before any completion runs, so a shut-down from a completion fails
        // them too.
        pending_.emplace(id, std::move(again));
      }
    }
  }
  for (auto& [id, entry] : orphans) {
    if (eligible(entry)) {
      if (restartError) {
        entry.completion(std::nullopt, *restartError);
      } else {
        transmit(id);
      }
    } else {
      entry.completion(std::nullopt, channelError(ErrorCode::exited));
    }
  }
}

void WindowHelperChannel::shutDown() {
  idleTimer_.cancel();
  std::shared_ptr<WindowHelperProcess> old = std::move(process_);
  process_.reset();
  ++generation_;
  // Moved to a local map, so a completion that sends at once starts a new helper and adds to an
  // empty pending_, not to the map being walked.
  std::map<std::int64_t, Pending> entries = std::move(pending_);
  pending_.clear();
  for (auto& [id, entry] : entries) {
    entry.timeout.cancel();
    entry.owed.finish();
  }
  if (old) old->terminate();
  // This loop uses only locals and a static function, so a completion may drop the last owner of
  // the channel. Do not touch members after it.
  for (auto& [id, entry] : entries) entry.completion(std::nullopt, channelError(ErrorCode::shutDown));
}

}  // namespace quillmere
