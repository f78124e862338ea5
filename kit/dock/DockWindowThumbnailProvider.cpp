/*
 * Turns load and prefetch requests into queued captures and hands the results back to the sessions
 * that wait for them. A request is answered from the cache, joined to a pending capture of
 * sufficient size, or enqueued; finishCapture then stores the image, tells the attached sessions
 * and starts what is next in the queue. Captures and sessions point at each other, and a capture
 * with neither a session nor a prefetch mark is dropped. Before a screenshot, captureImage asks
 * sharedPass, which reuses a recent pass, joins a fetch in flight or starts one. Callbacks may
 * call back into the provider, so lists are copied or moved out before they are walked.
 */
#include "kit/dock/DockWindowThumbnailProvider.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "core/services/ScreenRecordingPermission.h"
#include "platform/Platform.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere {

using platform::CapturedImage;
using platform::TaskHandle;

namespace {

double area(platform::Size s) { return s.width * s.height; }

// Both sides must be large enough: 400x300 covers 400x200, but 800x200 does not cover 400x300.
bool covers(platform::Size have, platform::Size want) { return have.width >= want.width && have.height >= want.height; }

// One screenshot attempt: whichever of the screenshot, the time-out and the caller's cancellation comes
// first decides. The lock guards only the fields; tasks are cancelled and the waiter completed outside it.
struct CaptureRace {
  std::mutex lock;
  // Set once, by the first finish. From then on both handle slots stay empty, because store
  // cancels a handle instead of keeping it.
  bool isFinished{false};
  platform::Promise<std::optional<CapturedImage>> waiter;
  TaskHandle timer;
  TaskHandle capture;

  void finish(std::optional<CapturedImage> image) {
    // std::mutex is not recursive, so a cancel or a waiter that led back into finish under the
    // lock would lock it twice on one thread. Moving the handles into locals lets that work happen
    // after the guard is gone.
    TaskHandle t, c;
    {
      std::lock_guard guard(lock);
      // The losers leave here, so the waiter is set once and a late image is dropped.
      if (isFinished) return;
      isFinished = true;
      t = std::exchange(timer, {});
      c = std::exchange(capture, {});
    }
    t.cancel();
    c.cancel();
    waiter.set(std::move(image));
  }
  // Stores a task's handle, or cancels the task when the race is already over.
  void store(TaskHandle CaptureRace::*slot, TaskHandle handle) {
    {
      // finish may have run before the handle arrives, for instance through a cancellation during
      // the spawn. A handle stored after that would be cancelled by nobody.
      std::lock_guard guard(lock);
      if (!isFinished) {
        this->*slot = std::move(handle);
        return;
      }
    }
    handle.cancel();
  }
};

platform::Task<void> raceTimer(std::shared_ptr<CaptureRace> race, platform::Duration timeout) {
  // A sleep that is cut short gives false, so a timer cancelled by finish does not call finish
  // again.
  const bool elapsed = co_await platform::sleep(timeout, platform::OnCancel::Return);
  if (elapsed) race->finish(std::nullopt);
  co_return;
}

platform::Task<void> raceCapture(std::shared_ptr<CaptureRace> race, std::shared_ptr<DockWindowCapturePass> pass,
                                 DockWindowThumbnailProvider::Request request) {
  // Race, pass and request are by-value parameters: the coroutine frame keeps them alive when
  // captureWithTimeout has already returned after a time-out.
  std::optional<CapturedImage> image = co_await pass->capture(request.windowID, request.pixelSize);
  race->finish(std::move(image));
}

}  // namespace

platform::Task<std::optional<CapturedImage>> captureWithTimeout(DockWindowThumbnailProvider::Request request,
                                                                std::shared_ptr<DockWindowCapturePass> pass,
                                                                platform::Duration timeout) {
  // Shared by the cancellation handler, both tasks and this frame, since a losing task may outlast
  // the call.
  auto race = std::make_shared<CaptureRace>();
  platform::CancellationToken token = co_await platform::currentCancellation();
  // Registered before the tasks are spawned: a cancellation in between finishes the race, and
  // store then cancels each handle as it comes in.
  platform::CancellationRegistration registration = token.onCancel([race] { race->finish(std::nullopt); });
  platform::MainLoop& loop = co_await platform::currentLoop();
  race->store(&CaptureRace::timer, platform::spawn(loop, raceTimer(race, timeout)));
  race->store(&CaptureRace::capture, platform::spawn(loop, raceCapture(race, std::move(pass), request)));
  platform::Future<std::optional<CapturedImage>> result = race->waiter.future();
  co_return co_await result;
}

// ---- Captures and load sessions -------------------------------------------------------------------------

struct DockWindowThumbnailProvider::Capture {
  Request request;
  // Comes from the load or prefetch that enqueued the capture. A later request that joins does not
  // change it, and cancelPrefetch and cancelLoads select by it.
  pid_t pid{0};
  // Keeps the capture wanted without any session. A prefetch that meets a pending capture sets it,
  // and cancelPrefetch clears it.
  bool isPrefetched{false};
  std::vector<std::shared_ptr<LoadSession>> sessions;  // in attach order
  // Once true, the capture is out of queue_ and counted in runningCaptures_.
  bool isStarted{false};
  TaskHandle task;
};

// One load that has to wait. receive takes finished captures out of pending and completes the
// session when none is left; endSession ends it early, without a completion. The same capture can
// stand in pending twice when a window was requested twice, and receive then erases both entries
// together.
struct DockWindowThumbnailProvider::LoadSession {
  std::vector<std::shared_ptr<Capture>> pending;
  OnImage onImage;
  OnComplete onComplete;
  platform::Promise<void> done;  // the parked load task waits for it
  TaskHandle task;
  bool isEnded{false};

  // Acts once. The completion counts only for a session that completed and whose task was not cancelled.
  void end(bool completed) {
    if (isEnded) return;
    // Has to be read while the handle is still there; task is emptied below.
    const bool counts = completed && !task.isCancelled();
    isEnded = true;
    // Clearing pending breaks the pointer cycle with the captures, and done releases the parked
    // runLoad. The callback comes last, when the session already counts as ended, so a callback
    // that cancels loads cannot end it a second time.
    pending.clear();
    done.set();
    task = {};
    if (counts && onComplete) onComplete();
  }
};

// ---- Construction -----------------------------------------------------------------------------------------

std::shared_ptr<DockWindowThumbnailProvider> DockWindowThumbnailProvider::make() {
  // The permission is passed as a function and asked again at each check, because it can change
  // while captures wait.
  return make(std::make_shared<ScreenCaptureKitWindowCapturer>(), [] { return ScreenRecordingPermission::isGranted(); },
              [] { return platform::toSeconds(platform::Platform::current().clock->uptime()); });
}

std::shared_ptr<DockWindowThumbnailProvider> DockWindowThumbnailProvider::make(std::shared_ptr<DockWindowCapturing> capturer,
                                                                               std::function<bool()> isPermissionGranted,
                                                                               std::function<double()> now) {
  // std::make_shared needs a public constructor; the Passkey argument marks it as meant for make.
  // The provider has to be owned by a shared_ptr, since load and the spawned tasks use
  // shared_from_this.
  return std::make_shared<DockWindowThumbnailProvider>(Passkey{}, std::move(capturer), std::move(isPermissionGranted),
                                                       std::move(now));
}

DockWindowThumbnailProvider::DockWindowThumbnailProvider(Passkey, std::shared_ptr<DockWindowCapturing> capturer,
                                                         std::function<bool()> isPermissionGranted,
                                                         std::function<double()> now)
    : capturer_(std::move(capturer)), isPermissionGranted_(std::move(isPermissionGranted)), now_(std::move(now)) {}

DockWindowThumbnailProvider::~DockWindowThumbnailProvider() {
  // Captures and sessions point at each other until they finish; break what is left.
  auto unlink = [](const std::shared_ptr<Capture>& capture) {
    for (auto& session : capture->sessions) session->pending.clear();
    capture->sessions.clear();
  };
  // Both containers are walked because a queued capture that was replaced by a larger one is still
  // in queue_ but no longer in captures_.
  for (auto& [id, capture] : captures_) unlink(capture);
  for (auto& capture : queue_) unlink(capture);
}

platform::MainLoop& DockWindowThumbnailProvider::loop() const { return *platform::Platform::current().mainLoop; }

// ---- The cache ----------------------------------------------------------------------------------------------

const DockWindowThumbnailProvider::Entry* DockWindowThumbnailProvider::freshHit(const Request& request) const {
  // A cached picture that is too small is no hit, so the request leads to a new capture. The
  // pointer refers into cache_ and is good until the entry is erased, so callers use it at once.
  auto found = cache_.find(request.windowID);
  if (found == cache_.end() || !isFresh(found->second, now_()) || !covers(found->second.pixelSize, request.pixelSize))
    return nullptr;
  return &found->second;
}

std::optional<CapturedImage> DockWindowThumbnailProvider::cachedImage(const Request& request) const {
  if (const Entry* hit = freshHit(request)) return hit->image;
  return std::nullopt;
}

void DockWindowThumbnailProvider::pruneCache() {
  const double now = now_();
  // The limit is strict: an entry captured at 100 s is still fresh at 129.9 s and goes at 130 s.
  std::erase_if(cache_, [&](const auto& entry) { return !isFresh(entry.second, now); });
}

void DockWindowThumbnailProvider::invalidate(pid_t pid) {
  // Touches finished pictures only; pending captures of the process are the business of
  // cancelLoads and cancelPrefetch.
  std::erase_if(cache_, [&](const auto& entry) { return entry.second.pid == pid; });
}

void DockWindowThumbnailProvider::discardCacheAndPass() {
  cache_.clear();
  // A capture that already got a pass holds its own copy of the shared pointer, so the pass stays
  // alive until that attempt is over.
  sharedPass_.reset();
}

void DockWindowThumbnailProvider::store(const CapturedImage& image, std::uint32_t windowID, pid_t pid,
                                        platform::Size pixelSize) {
  // A fresh picture taken at a larger size stays: it serves this size as well.
  if (auto found = cache_.find(windowID);
      found != cache_.end() && isFresh(found->second, now_()) && area(found->second.pixelSize) > area(pixelSize))
    return;
  // Reached when the window has no entry, an outdated one, or one of equal or smaller area. A
  // second 400x300 picture therefore replaces a fresh 400x300 one and restarts its 30 seconds.
  cache_[windowID] = Entry{image, pid, pixelSize, now_()};
}

// ---- Loads and prefetches -------------------------------------------------------------------------------

std::shared_ptr<DockWindowThumbnailProvider::Capture> DockWindowThumbnailProvider::coveringCapture(const Request& request) const {
  // Looks at the newest capture of the window; one that was replaced takes no new waiters. A
  // pending 400x300 capture serves a request for 200x150, while 800x600 needs a capture of its
  // own.
  auto found = captures_.find(request.windowID);
  if (found == captures_.end() || !covers(found->second->request.pixelSize, request.pixelSize)) return nullptr;
  return found->second;
}

// Registers the capture twice: in captures_ for joining and cancelling, in queue_ for its turn. It
// starts nothing; callers run startQueuedCaptures afterwards, which lets load attach its session
// first.
std::shared_ptr<DockWindowThumbnailProvider::Capture> DockWindowThumbnailProvider::enqueue(const Request& request, pid_t pid,
                                                                                           bool prefetched) {
  auto capture = std::make_shared<Capture>();
  capture->request = request;
  capture->pid = pid;
  capture->isPrefetched = prefetched;
  // A capture this one replaces keeps its place and still serves the loads that wait for it.
  captures_[request.windowID] = capture;
  queue_.push_back(capture);
  return capture;
}

std::optional<TaskHandle> DockWindowThumbnailProvider::load(const std::vector<Request>& requests, pid_t pid,
                                                            OnComplete onComplete, OnImage onImage) {
  // Without the permission the load completes with no images at all, not even cached ones.
  if (!isPermissionGranted_()) {
    if (onComplete) onComplete();
    return std::nullopt;
  }
  pruneCache();
  std::vector<std::shared_ptr<Capture>> awaited;
  for (const Request& request : requests) {
    if (const Entry* hit = freshHit(request)) {
      // A copy, because onImage may call invalidate or discardCacheAndPass, which would destroy
      // the entry that hit points to.
      const CapturedImage image = hit->image;
      if (onImage) onImage(request.windowID, image);
    } else if (auto running = coveringCapture(request)) {
      // The match can be a capture enqueued earlier in this same loop: one window asked for at
      // 400x300 and then at 200x150 gives one capture, listed twice in awaited.
      awaited.push_back(std::move(running));
    } else {
      awaited.push_back(enqueue(request, pid, false));
    }
  }
  if (awaited.empty()) {
    if (onComplete) onComplete();
    return std::nullopt;
  }
  auto session = std::make_shared<LoadSession>();
  session->pending = awaited;
  session->onImage = std::move(onImage);
  session->onComplete = std::move(onComplete);
  // The set attaches the session once per capture even if awaited repeats it, so finishCapture
  // reports to the session once.
  std::set<Capture*> attached;
  for (const auto& capture : awaited)
    if (attached.insert(capture.get()).second) capture->sessions.push_back(session);
  session->task = platform::spawn(loop(), runLoad(session, shared_from_this()));
  // Copied before anything is started, because a session that has ended empties its own task.
  TaskHandle handle = session->task;
  // Comes after the sessions are attached, so that a finishing capture finds its waiters.
  startQueuedCaptures();
  return handle;
}

void DockWindowThumbnailProvider::prefetch(const std::vector<Request>& requests, pid_t pid) {
  if (!isPermissionGranted_()) return;
  pruneCache();
  for (const Request& request : requests) {
    if (freshHit(request)) continue;
    // The mark keeps a capture that a load asked for running even when that load is cancelled
    // later.
    if (auto running = coveringCapture(request)) running->isPrefetched = true;
    else enqueue(request, pid, true);
  }
  startQueuedCaptures();
}

void DockWindowThumbnailProvider::cancelPrefetch(pid_t pid) {
  // Collected first, because releaseIfUnused erases from captures_ and would invalidate the
  // iterator of this loop.
  std::vector<std::shared_ptr<Capture>> prefetched;
  for (const auto& [id, capture] : captures_)
    if (capture->pid == pid && capture->isPrefetched) prefetched.push_back(capture);
  for (const auto& capture : prefetched) {
    // Has to be cleared before the call, which keeps marked captures. A capture that a load also
    // waits for survives through its session.
    capture->isPrefetched = false;
    releaseIfUnused(capture);
  }
}

bool DockWindowThumbnailProvider::isPrefetching(std::uint32_t windowID) const {
  auto found = captures_.find(windowID);
  return found != captures_.end() && found->second->isPrefetched;
}

void DockWindowThumbnailProvider::cancelLoads(pid_t pid) {
  // Gathered first, because endSession changes both captures_ and the session lists walked here.
  // The search lists a session once even if it waits for several captures, and the session then
  // ends as a whole.
  std::vector<std::shared_ptr<LoadSession>> sessions;
  for (const auto& [id, capture] : captures_) {
    if (capture->pid != pid) continue;
    for (const auto& session : capture->sessions)
      if (std::find(sessions.begin(), sessions.end(), session) == sessions.end()) sessions.push_back(session);
  }
  for (const auto& session : sessions) endSession(session);
}

// The parked task that stands for a load: it does no capturing, but load returns its handle, and
// cancelling that handle leads to endSession. It returns when the session's end sets done, and
// until then keepAlive holds the provider.
platform::Task<void> DockWindowThumbnailProvider::runLoad(std::shared_ptr<LoadSession> session, Self keepAlive) {
  // A cancelled load ends its session on the main loop; the handler may run on any thread.
  std::weak_ptr<LoadSession> weakSession = session;
  std::weak_ptr<DockWindowThumbnailProvider> weakSelf = keepAlive;
  platform::MainLoop* mainLoop = &loop();
  platform::CancellationToken token = co_await platform::currentCancellation();
  platform::CancellationRegistration registration = token.onCancel([weakSession, weakSelf, mainLoop] {
    mainLoop->postFromAnyThread([weakSession, weakSelf] {
      // The posted block may run after the session or the provider is gone, hence the weak
      // pointers. If the session has merely ended, its pending list is empty and endSession
      // changes nothing.
      auto s = weakSession.lock();
      auto self = weakSelf.lock();
      if (s && self) self->endSession(s);
    });
  });
  platform::Future<void> ended = session->done.future();
  co_await ended;
}

void DockWindowThumbnailProvider::receive(const std::shared_ptr<LoadSession>& session, const std::shared_ptr<Capture>& capture,
                                          const std::optional<CapturedImage>& image) {
  if (session->isEnded) return;
  // Happens with or without an image, since a failed capture counts as done: a load of three
  // windows with one failure gives two images and then its completion.
  std::erase(session->pending, capture);
  if (image && !session->task.isCancelled() && session->onImage) session->onImage(capture->request.windowID, *image);
  // onImage may have cancelled this load, which also empties pending. end then returns at once,
  // and no completion follows.
  if (session->pending.empty()) session->end(true);
}

void DockWindowThumbnailProvider::endSession(const std::shared_ptr<LoadSession>& session) {
  // Copied before end clears pending, and without repeats, so that each capture is released once.
  // A capture that another load or a prefetch still needs goes on.
  std::vector<std::shared_ptr<Capture>> waitedFor;
  for (const auto& capture : session->pending)
    if (std::find(waitedFor.begin(), waitedFor.end(), capture) == waitedFor.end()) waitedFor.push_back(capture);
  session->end(false);
  for (const auto& capture : waitedFor) {
    std::erase(capture->sessions, session);
    releaseIfUnused(capture);
  }
}

// ---- Running captures -------------------------------------------------------------------------------------

void DockWindowThumbnailProvider::startQueuedCaptures() {
  // With three captures running and five queued, one starts and four wait. The count goes up here
  // and down in finishCapture.
  while (runningCaptures_ < concurrentCaptures && !queue_.empty()) {
    std::shared_ptr<Capture> capture = queue_.front();
    queue_.pop_front();
    // Marked and counted before the spawn, so releaseIfUnused treats the capture as running from
    // the moment its task exists.
    capture->isStarted = true;
    ++runningCaptures_;
    capture->task = platform::spawn(loop(), runCapture(capture, shared_from_this()));
  }
}

void DockWindowThumbnailProvider::releaseIfUnused(const std::shared_ptr<Capture>& capture) {
  if (capture->isPrefetched || !capture->sessions.empty()) return;
  // The window may already have a newer capture under the same id; the comparison keeps that one
  // in the map.
  if (auto found = captures_.find(capture->request.windowID); found != captures_.end() && found->second == capture)
    captures_.erase(found);
  // A started capture frees its slot when its task ends; a queued one never starts.
  if (capture->isStarted) capture->task.cancel();
  else std::erase(queue_, capture);
  // Captures of other windows may still need the pass being fetched.
  if (!captures_.empty()) return;
  // Nobody waits for a pass any more: an outdated fetch publishes nothing.
  ++passRequestGeneration_;
  // The empty result wakes the captures that wait for this fetch, and they end without an image.
  // Resetting passFetch_ makes the next capture start a new fetch instead of joining the cancelled
  // one.
  if (passFetch_) {
    passFetch_->task.cancel();
    passFetch_->result.set(std::nullopt);
    passFetch_.reset();
  }
}

platform::Task<void> DockWindowThumbnailProvider::runCapture(std::shared_ptr<Capture> capture, Self) {
  // g++ 12 destroys by-value arguments twice when the call sits inside a co_await: call first, then await.
  platform::Task<std::optional<CapturedImage>> attempt = captureImage(capture);
  std::optional<CapturedImage> image = co_await std::move(attempt);
  // Asked after the attempt, because a release can come while the screenshot runs. finishCapture
  // is called in either case, since it gives the slot back.
  const bool cancelled = co_await platform::isCancelled();
  finishCapture(capture, std::move(image), cancelled);
}

platform::Task<std::optional<CapturedImage>> DockWindowThumbnailProvider::captureImage(std::shared_ptr<Capture> capture) {
  const platform::CancellationToken token = co_await platform::currentCancellation();
  // Checked again after each wait, as both the permission and the task's state can change during
  // it.
  auto usable = [&] { return !token.isCancelled() && isPermissionGranted_(); };
  if (!usable()) co_return std::nullopt;
  std::optional<GotPass> got = co_await sharedPass(std::nullopt);
  if (!got || !usable()) co_return std::nullopt;
  platform::Task<std::optional<CapturedImage>> first = captureWithTimeout(capture->request, got->pass.pass, captureTimeout);
  std::optional<CapturedImage> image = co_await std::move(first);
  if (image) {
    if (usable()) co_return image;
    co_return std::nullopt;
  }
  // A reused or joined pass may predate the window: one more try on a newer one.
  if (got->madeForThisCall || !usable()) co_return std::nullopt;
  // Asks for a pass above the one just tried. After a failure on pass 7, pass 7 no longer
  // qualifies, but a pass 8 published meanwhile for another capture does while it is recent
  // enough.
  std::optional<GotPass> newer = co_await sharedPass(got->pass.generation);
  if (!newer || !usable()) co_return std::nullopt;
  platform::Task<std::optional<CapturedImage>> retry = captureWithTimeout(capture->request, newer->pass.pass, captureTimeout);
  image = co_await std::move(retry);
  if (image && usable()) co_return image;
  co_return std::nullopt;
}

void DockWindowThumbnailProvider::finishCapture(const std::shared_ptr<Capture>& capture, std::optional<CapturedImage> image,
                                                bool cancelled) {
  if (auto found = captures_.find(capture->request.windowID); found != captures_.end() && found->second == capture)
    captures_.erase(found);
  // The slot is freed before the callbacks run, because they may call load, which starts captures
  // itself.
  --runningCaptures_;
  if (image && !cancelled && isPermissionGranted_())
    store(*image, capture->request.windowID, capture->pid, capture->request.pixelSize);
  // Moved out before the walk, since a callback can end sessions and endSession erases from this
  // list. It also breaks the pointer cycle.
  std::vector<std::shared_ptr<LoadSession>> sessions = std::exchange(capture->sessions, {});
  capture->task = {};
  for (const auto& session : sessions) receive(session, capture, image);
  // Runs after the callbacks, so queued captures that they cancelled no longer take a slot.
  startQueuedCaptures();
}

// ---- The shared pass ----------------------------------------------------------------------------------------

platform::Task<std::optional<DockWindowThumbnailProvider::GotPass>> DockWindowThumbnailProvider::sharedPass(
    std::optional<std::uint64_t> newerThan) {
  // Answers are built in named locals: g++ 12 mishandles temporaries of aggregates in co_return and co_await.
  std::optional<GotPass> answer;
  const bool cancelledNow = co_await platform::isCancelled();
  if (cancelledNow || !isPermissionGranted_()) co_return answer;
  // Published generations start at 1, so a floor of 0 accepts any pass.
  const std::uint64_t floor = newerThan.value_or(0);
  // A pass made at 10.0 s is reused at 10.9 s but not at 11.0 s.
  if (sharedPass_ && sharedPass_->generation > floor && now_() - sharedPass_->madeAt < passReuse) {
    answer.emplace();
    answer->pass = *sharedPass_;
    co_return answer;
  }
  // A local owner, because passFetch_ may be reset during the wait. A fetch in flight needs no
  // check against floor: its pass gets a higher number than those already published.
  std::shared_ptr<PassFetch> fetch = passFetch_;
  const bool joins = fetch != nullptr;
  if (!joins) {
    fetch = std::make_shared<PassFetch>();
    // The number tells a current fetch from an outdated one. If fetch 3 is dropped by
    // releaseIfUnused, the counter moves to 4 and the next fetch is 5; when 3 comes back, it
    // neither publishes nor clears passFetch_.
    fetch->requestGeneration = ++passRequestGeneration_;
    passFetch_ = fetch;
    platform::Task<void> making = makeSharedPass(fetch->requestGeneration, fetch->result, shared_from_this());
    fetch->task = platform::spawn(loop(), std::move(making));
  }
  platform::Future<std::optional<SharedPass>> result = fetch->result.future();
  std::optional<SharedPass> pass = co_await result;
  if (!pass) co_return answer;
  answer.emplace();
  answer->pass = std::move(*pass);
  // False for a joined fetch, which may have begun before the window appeared; captureImage then
  // allows itself the second try.
  answer->madeForThisCall = !joins;
  co_return answer;
}

platform::Task<void> DockWindowThumbnailProvider::makeSharedPass(std::uint64_t requestGeneration,
                                                                 platform::Promise<std::optional<SharedPass>> result, Self) {
  std::optional<SharedPass> published;
  bool cancelledNow = co_await platform::isCancelled();
  if (!cancelledNow && isPermissionGranted_()) {
    std::shared_ptr<DockWindowCapturePass> pass = co_await capturer_->makePass();
    cancelledNow = co_await platform::isCancelled();
    if (!cancelledNow && isPermissionGranted_() && requestGeneration == passRequestGeneration_ && pass) {
      // The number is taken at publication, so a failed or outdated fetch uses none up.
      sharedPass_ = SharedPass{std::move(pass), ++passGeneration_, now_()};
      published = sharedPass_;
    }
  }
  // Cleared before the result is set, so that a woken capture asking for a newer pass does not
  // join this finished fetch.
  if (requestGeneration == passRequestGeneration_) passFetch_.reset();
  // Set on the failing paths too, with an empty value, so that waiting captures go on.
  result.set(std::move(published));
}

}  // namespace quillmere
