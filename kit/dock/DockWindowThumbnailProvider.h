// DockWindowThumbnailProvider: single-window images for the Dock preview cards and the switcher's cards.
// It keeps a short-lived cache per window, shares one capture of a window among every caller that wants
// that size or a smaller one, runs at most four captures at once (first in, first out), lets the captures
// that start while a snapshot of the capturable windows is fetched, or within 1 s after it was published,
// share that snapshot (the pass), bounds each screenshot by a 2-second time-out with one retry on a newer
// pass, and drops work that nobody waits for any more. Nothing is captured without the screen-recording
// permission, and an image captured while it went away is neither cached nor handed on.
//
//   auto provider = DockWindowThumbnailProvider::make();
//   std::optional<TaskHandle> load = provider->load(requests, pid, [] { done(); },
//       [](std::uint32_t windowID, const CapturedImage& image) { show(windowID, image); });
//   ...
//   provider->cancelLoads(pid);   // no more images, no completion
//
// Callbacks of one load: first, inside the call, onImage for each request the cache answers, in order;
// later onImage for each other window whose capture delivers an image, as captures finish; then onComplete
// once, unless the load was cancelled. When nothing has to be captured (or there is no permission) the
// completion comes inside the call and no task is returned.
//
// Main thread: all state, the callbacks and the capture, load and pass tasks live on the main loop; only
// the time-out race is shared with the capture layer's threads, under its own lock. Times are seconds of
// the provider's clock (the system uptime by default). Tasks keep the provider alive while they run.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "kit/dock/DockWindowCapturer.h"
#include "platform/capture/CapturedImage.h"
#include "platform/foundation/Geometry.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/Promise.h"
#include "platform/runloop/Task.h"

namespace quillmere {

class DockWindowThumbnailProvider : public std::enable_shared_from_this<DockWindowThumbnailProvider> {
  struct Passkey {};

 public:
  static constexpr double cacheFreshness = 30;  // seconds
  static constexpr double passReuse = 1;        // seconds
  static constexpr int concurrentCaptures = 4;
  static constexpr platform::Duration captureTimeout = platform::seconds(2);

  struct Request {
    std::uint32_t windowID{0};
    platform::Size pixelSize;
    friend bool operator==(const Request&, const Request&) = default;
  };
  struct Entry {
    platform::CapturedImage image;
    pid_t pid{0};
    platform::Size pixelSize;  // what was asked of the capture, not the image's own size
    double capturedAt{0};
  };
  using OnImage = std::function<void(std::uint32_t windowID, const platform::CapturedImage& image)>;
  using OnComplete = std::function<void()>;

  // The defaults: the screen-capture capturer, the screen-recording preflight and the platform's uptime.
  static std::shared_ptr<DockWindowThumbnailProvider> make();
  static std::shared_ptr<DockWindowThumbnailProvider> make(std::shared_ptr<DockWindowCapturing> capturer,
                                                           std::function<bool()> isPermissionGranted,
                                                           std::function<double()> now);
  DockWindowThumbnailProvider(Passkey, std::shared_ptr<DockWindowCapturing> capturer,
                              std::function<bool()> isPermissionGranted, std::function<double()> now);
  ~DockWindowThumbnailProvider();
  DockWindowThumbnailProvider(const DockWindowThumbnailProvider&) = delete;
  DockWindowThumbnailProvider& operator=(const DockWindowThumbnailProvider&) = delete;

  // The task of the load, or none when nothing had to be captured. Cancelling it ends the load.
  std::optional<platform::TaskHandle> load(const std::vector<Request>& requests, pid_t pid, OnComplete onComplete,
                                           OnImage onImage);
  // Captures into the cache only; such captures live until cancelPrefetch(pid:) unless a load joins them.
  void prefetch(const std::vector<Request>& requests, pid_t pid);
  void cancelPrefetch(pid_t pid);
  // Ends every load waiting for a capture of `pid` (no further images, no completion).
  void cancelLoads(pid_t pid);
  // Drops the process's cache entries.
  void invalidate(pid_t pid);
  // Drops the entries that are no longer fresh.
  void pruneCache();
  // Empties the cache and drops the shared pass: after a desktop change every picture and the window
  // snapshot may be out of date.
  void discardCacheAndPass();
  // The image of a fresh entry at least as large as the request, or none.
  std::optional<platform::CapturedImage> cachedImage(const Request& request) const;

  // -- State, for diagnostics and tests
  const std::map<std::uint32_t, Entry>& cache() const { return cache_; }
  std::size_t queuedCaptures() const { return queue_.size(); }
  int runningCaptures() const { return runningCaptures_; }
  std::size_t pendingCaptures() const { return captures_.size(); }
  bool isPrefetching(std::uint32_t windowID) const;
  std::uint64_t passGeneration() const { return passGeneration_; }
  bool hasSharedPass() const { return sharedPass_.has_value(); }

 private:
  struct Capture;
  struct LoadSession;
  struct SharedPass {
    std::shared_ptr<DockWindowCapturePass> pass;
    std::uint64_t generation{0};
    double madeAt{0};
  };
  struct PassFetch {
    platform::TaskHandle task;
    platform::Promise<std::optional<SharedPass>> result;
    std::uint64_t requestGeneration{0};
  };
  struct GotPass {
    SharedPass pass;
    bool madeForThisCall{false};
  };
  using Self = std::shared_ptr<DockWindowThumbnailProvider>;

  bool isFresh(const Entry& entry, double now) const { return now - entry.capturedAt < cacheFreshness; }
  const Entry* freshHit(const Request& request) const;
  std::shared_ptr<Capture> coveringCapture(const Request& request) const;
  std::shared_ptr<Capture> enqueue(const Request& request, pid_t pid, bool prefetched);
  void startQueuedCaptures();
  void releaseIfUnused(const std::shared_ptr<Capture>& capture);
  void finishCapture(const std::shared_ptr<Capture>& capture, std::optional<platform::CapturedImage> image, bool cancelled);
  void store(const platform::CapturedImage& image, std::uint32_t windowID, pid_t pid, platform::Size pixelSize);
  void receive(const std::shared_ptr<LoadSession>& session, const std::shared_ptr<Capture>& capture,
               const std::optional<platform::CapturedImage>& image);
  void endSession(const std::shared_ptr<LoadSession>& session);
  platform::MainLoop& loop() const;

  platform::Task<void> runCapture(std::shared_ptr<Capture> capture, Self keepAlive);
  platform::Task<std::optional<platform::CapturedImage>> captureImage(std::shared_ptr<Capture> capture);
  platform::Task<std::optional<GotPass>> sharedPass(std::optional<std::uint64_t> newerThan);
  platform::Task<void> makeSharedPass(std::uint64_t requestGeneration, platform::Promise<std::optional<SharedPass>> result,
                                      Self keepAlive);
  platform::Task<void> runLoad(std::shared_ptr<LoadSession> session, Self keepAlive);

  std::shared_ptr<DockWindowCapturing> capturer_;
  std::function<bool()> isPermissionGranted_;
  std::function<double()> now_;
  std::map<std::uint32_t, Entry> cache_;
  // The newest capture of each window while it is queued or running.
  std::map<std::uint32_t, std::shared_ptr<Capture>> captures_;
  std::deque<std::shared_ptr<Capture>> queue_;
  int runningCaptures_{0};
  std::optional<SharedPass> sharedPass_;
  std::shared_ptr<PassFetch> passFetch_;  // at most one fetch at a time
  std::uint64_t passGeneration_{0};
  std::uint64_t passRequestGeneration_{0};
};

// The race of one screenshot against the time-out and the caller's cancellation: the first of the three
// decides; a late screenshot is ignored. Runs on the calling task's loop; the pass may answer from any thread.
platform::Task<std::optional<platform::CapturedImage>> captureWithTimeout(DockWindowThumbnailProvider::Request request,
                                                                        std::shared_ptr<DockWindowCapturePass> pass,
                                                                        platform::Duration timeout);

}  // namespace quillmere
