/*
 * Drives the thumbnail provider against a simulated screen capture on a virtual main loop, so
 * delays, timeouts and cache ages pass in virtual time. A test starts work through load(), which
 * gathers the callbacks in a Log, then lets settle() run the loop and move the clock. It then
 * compares the delivered images with the provider's cache, queue and shared pass, and with the
 * requests that the simulated capture counted. The callbacks hold a reference to the Log, so it
 * has to outlive the work that was started with it.
 */
#include "kit/dock/DockWindowThumbnailProvider.h"

#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"
#include "tests/support/CapturedLog.h"

namespace quillmere::testing {
namespace {

using platform::CapturedImage;
using platform::seconds;
using Request = DockWindowThumbnailProvider::Request;

// The provider with its defaults over the simulated desktop's screen capture, with the permission granted.
class ThumbnailProviderTest : public ::testing::Test {
 protected:
  // The launch only takes effect as the loop runs, so the loop is drained before the window
  // numbers are read. The provider already exists at this point, because member initialisers run
  // before this body.
  ThumbnailProviderTest() : sim(loop, desktop, options()), installed(sim.record()) {
    desktop.addDisplay({1440, 900});
    desktop.setScreenCaptureGranted(true);
    sim.windowServer().grantReachesRunningProgram();
    sim::AppSpec app;
    app.bundleIdentifier = "com.example.notes";
    app.windows = {window("One"), window("Two"), window("Three"), window("Four"), window("Five"), window("Six")};
    pid = desktop.launchApplication(app);
    loop.runUntilIdle();
    for (const sim::AppWindow* w : desktop.windowsOf(pid)) numbers.push_back(w->number);
  }
  static sim::WindowSpec window(std::string title) {
    sim::WindowSpec s;
    s.title = std::move(title);
    s.frame = {100, 100, 600, 400};
    return s;
  }
  // Called from the constructor's initialiser list, so it may read only members declared before
  // sim; home is one of them.
  sim::SimPlatform::Options options() {
    sim::SimPlatform::Options o;
    o.root = home.path();
    return o;
  }
  sim::SimScreenCapture& capture() { return sim.screenCapture(); }
  // The index goes through at(), so a missing window throws instead of reading past the end of
  // numbers.
  Request request(std::size_t i, double w = 288, double h = 180) { return Request{numbers.at(i), {w, h}}; }

  // A load's callbacks, as they come.
  struct Log {
    std::vector<std::uint32_t> images;
    std::vector<CapturedImage> pictures;
    int completions{0};
  };
  // The result is empty when no work is left after the call, as when the cache answers everything.
  // Many tests drop the returned handle and still get their images, so dropping it does not cancel
  // the load.
  std::optional<platform::TaskHandle> load(const std::vector<Request>& requests, Log& log) {
    return provider->load(
        requests, pid, [&log] { ++log.completions; },
        [&log](std::uint32_t id, const CapturedImage& image) {
          log.images.push_back(id);
          log.pictures.push_back(image);
        });
  }
  // The first run lets newly started work set its timers before the clock moves; the last one
  // handles what the advance made due. With 0 the clock stays where it is, which tests use to
  // start a capture without finishing it.
  void settle(double s = 0) {
    loop.runUntilIdle();
    if (s > 0) loop.advance(seconds(s));
    loop.runUntilIdle();
  }

  // The declaration order matters: the desktop needs the loop, the platform needs both and the
  // directory, and the provider is made once the platform is installed. Destruction runs
  // backwards, so the provider goes while its platform is still in place.
  platform::TemporaryDirectory home{"quillmere-thumbnails-test"};
  platform::VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform sim;
  platform::ScopedPlatform installed;
  pid_t pid{0};
  std::vector<std::uint32_t> numbers;
  std::shared_ptr<DockWindowThumbnailProvider> provider = DockWindowThumbnailProvider::make();
};

TEST_F(ThumbnailProviderTest, ALoadDeliversImagesAtTheRequestedSizeThenCompletes) {
  Log log;
  auto task = load({request(0), request(1, 200, 200)}, log);
  ASSERT_TRUE(task);
  // Nothing is cached yet, so no image can arrive before the loop runs.
  EXPECT_TRUE(log.images.empty());
  settle();
  EXPECT_EQ(log.images, (std::vector<std::uint32_t>{numbers[0], numbers[1]}));
  EXPECT_EQ(log.completions, 1);
  // The window is 600 x 400, a ratio of 1.5, while 288 x 180 has a ratio of 1.6: the picture takes
  // the size of the request, not the shape of the window.
  EXPECT_EQ(log.pictures[0].width(), 288);
  EXPECT_EQ(log.pictures[0].height(), 180);
  EXPECT_EQ(log.pictures[1].width(), 200);
  EXPECT_TRUE(task->done());
  EXPECT_EQ(capture().shareableContentRequests(), 1);  // one pass for both
  ASSERT_EQ(capture().captureRequests().size(), 2u);
  const auto& c = capture().captureRequests()[0].configuration;
  EXPECT_TRUE(c.scalesToFit && c.preservesAspectRatio && c.ignoreShadowsSingleWindow && !c.showsCursor);
  EXPECT_EQ(provider->cache().size(), 2u);
}

TEST_F(ThumbnailProviderTest, FreshCachedImagesAnswerInsideTheCall) {
  Log first;
  load({request(0)}, first);
  settle();
  Log second;
  // The cached 288 x 180 image covers 200 x 120, so window 0 needs no capture. Window 1 does, and
  // the single completion waits for it.
  auto task = load({request(0, 200, 120), request(1)}, second);
  EXPECT_EQ(second.images, (std::vector<std::uint32_t>{numbers[0]}));  // before load returns
  ASSERT_TRUE(task);
  settle();
  EXPECT_EQ(second.images, (std::vector<std::uint32_t>{numbers[0], numbers[1]}));
  EXPECT_EQ(second.completions, 1);

  Log all;
  // With both windows cached there is nothing to wait for: the completion also runs inside the
  // call, and no task comes back.
  EXPECT_FALSE(load({request(0), request(1)}, all));
  EXPECT_EQ(all.images.size(), 2u);
  EXPECT_EQ(all.completions, 1);
  EXPECT_TRUE(provider->cachedImage(request(0)));
  EXPECT_FALSE(provider->cachedImage(request(0, 400, 180)));  // larger than the entry
}

// The age limit is exclusive: at 29.9 s pruning keeps the entry, and at 29.9 + 0.1 = 30 s it no
// longer counts as fresh. A lookup refuses the old entry even before pruning removes it.
TEST_F(ThumbnailProviderTest, FreshnessEndsAtThirtySeconds) {
  Log log;
  load({request(0)}, log);
  settle();
  settle(29.9);
  provider->pruneCache();
  EXPECT_EQ(provider->cache().size(), 1u);
  settle(0.1);
  EXPECT_FALSE(provider->cachedImage(request(0)));
  provider->pruneCache();
  EXPECT_TRUE(provider->cache().empty());
}

TEST_F(ThumbnailProviderTest, ALargerFreshEntryStaysAndAnOldOneIsReplaced) {
  capture().setCaptureDelay(seconds(1));
  Log small;
  load({request(0, 200, 150)}, small);
  // Starts the small capture while the delay is still one second; changing the delay first would
  // let it finish at once.
  settle();
  capture().setCaptureDelay(seconds(0));
  Log large;
  load({request(0, 400, 300)}, large);  // larger: a capture of its own, which finishes first
  settle();
  ASSERT_EQ(large.images.size(), 1u);
  settle(1.5);
  EXPECT_EQ(small.images.size(), 1u);  // the slower capture still serves its load
  // The small capture ended at 1 s, after the large one, but did not overwrite the larger entry
  // while that was fresh.
  EXPECT_EQ(provider->cache().at(numbers[0]).pixelSize, (platform::Size{400, 300}));

  settle(30);  // the entry is no longer fresh: a smaller capture replaces it
  Log later;
  load({request(0, 200, 150)}, later);
  settle();
  EXPECT_EQ(provider->cache().at(numbers[0]).pixelSize, (platform::Size{200, 150}));
}

// The second load joins the capture already under way for the same size. 576 x 360 is larger than
// that capture will deliver, so the third load needs its own, which makes two captures for three
// loads.
TEST_F(ThumbnailProviderTest, LoadsShareACaptureAndALargerSizeStartsAnother) {
  capture().setCaptureDelay(seconds(0.5));
  Log a, b, c;
  load({request(0)}, a);
  load({request(0)}, b);
  load({request(0, 576, 360)}, c);
  settle(1);
  EXPECT_EQ(capture().captureRequests().size(), 2u);
  EXPECT_EQ(a.images.size(), 1u);
  EXPECT_EQ(b.images.size(), 1u);
  EXPECT_EQ(a.pictures[0].width(), 288);
  EXPECT_EQ(c.pictures.at(0).width(), 576);
}

TEST_F(ThumbnailProviderTest, AtMostFourCapturesRunAtOnce) {
  capture().setCaptureDelay(seconds(1));
  Log log;
  load({request(0), request(1), request(2), request(3), request(4), request(5)}, log);
  settle(0.1);
  EXPECT_EQ(provider->runningCaptures(), 4);
  EXPECT_EQ(provider->queuedCaptures(), 2u);
  EXPECT_EQ(capture().captureRequests().size(), 4u);
  // At 1.1 s the first four captures, due at 1 s, have freed their places and the two queued ones
  // have started. Those end at 2 s, before the last check at 2.1 s.
  settle(1);
  EXPECT_EQ(capture().captureRequests().size(), 6u);
  settle(1);
  EXPECT_EQ(log.images.size(), 6u);
  EXPECT_EQ(log.completions, 1);
}

TEST_F(ThumbnailProviderTest, CancellingALoadDropsItsQueuedCapturesAndItsCompletion) {
  capture().setCaptureDelay(seconds(1));
  Log log;
  auto task = load({request(0), request(1), request(2), request(3), request(4)}, log);
  settle(0.1);
  task->cancel();
  // The clock stands at 0.1 s, so no capture has finished: the queue is empty because of the
  // cancellation, not because a place came free.
  settle();
  EXPECT_EQ(provider->queuedCaptures(), 0u);
  settle(2);
  EXPECT_TRUE(log.images.empty());
  EXPECT_EQ(log.completions, 0);
  EXPECT_EQ(capture().captureRequests().size(), 4u);  // the fifth never started
  EXPECT_TRUE(provider->cache().empty());              // cancelled captures store nothing
  EXPECT_EQ(provider->runningCaptures(), 0);
}

TEST_F(ThumbnailProviderTest, APrefetchOutlivesALoadThatJoinedIt) {
  capture().setCaptureDelay(seconds(0.5));
  provider->prefetch({request(0)}, pid);
  Log log;
  auto task = load({request(0)}, log);
  settle(0.1);
  // Ends the load without an image or a completion, but the capture goes on because the prefetch
  // holds it too.
  provider->cancelLoads(pid);
  settle(1);
  EXPECT_TRUE(log.images.empty());
  EXPECT_EQ(log.completions, 0);
  EXPECT_TRUE(provider->cachedImage(request(0)));  // the prefetch still wanted it

  // The loop does not run between this prefetch and its cancellation, so both have to take effect
  // inside their calls.
  provider->prefetch({request(1), request(2), request(3), request(4), request(5)}, pid);
  EXPECT_TRUE(provider->isPrefetching(numbers[5]));
  provider->cancelPrefetch(pid);
  EXPECT_EQ(provider->queuedCaptures(), 0u);
  EXPECT_EQ(provider->pendingCaptures(), 0u);
}

TEST_F(ThumbnailProviderTest, CapturesCloseTogetherShareOnePass) {
  Log a, b, c;
  load({request(0)}, a);
  settle();
  settle(0.5);
  load({request(1)}, b);
  settle();
  EXPECT_EQ(capture().shareableContentRequests(), 1);
  // A pass is reused after 0.5 s and replaced after 1.5 s, so the limit lies between the two; the
  // test does not pin it down further.
  settle(1.0);  // 1.5 s after the publication
  load({request(2)}, c);
  settle();
  EXPECT_EQ(capture().shareableContentRequests(), 2);
  EXPECT_EQ(provider->passGeneration(), 2u);
  EXPECT_EQ(c.images.size(), 1u);
}

TEST_F(ThumbnailProviderTest, AWindowMissingFromAReusedPassRetriesOnceWithANewerOne) {
  Log a;
  load({request(0)}, a);
  settle();
  sim::WindowSpec late = window("Late");
  // Opened after the pass was published, and the clock does not move before the next load. That
  // load therefore reuses a pass that lacks the window and has to fetch a second one.
  const std::uint32_t number = desktop.openWindow(pid, late);
  settle();
  Log b;
  load({Request{number, {288, 180}}}, b);
  settle();
  EXPECT_EQ(b.images, (std::vector<std::uint32_t>{number}));
  EXPECT_EQ(capture().shareableContentRequests(), 2);

  // A capture that fails on the pass made for it does not retry.
  capture().setCaptureError(numbers[3], platform::CaptureError{platform::CaptureError::internalError, "broken"});
  // Lets the second pass grow too old, so that the next load makes its own. The count of three
  // then shows that the failure led to no further fetch.
  settle(2);
  Log c;
  load({request(3)}, c);
  settle();
  EXPECT_TRUE(c.images.empty());
  EXPECT_EQ(c.completions, 1);
  EXPECT_EQ(capture().shareableContentRequests(), 3);
}

// At 2.1 s the load has given up on window 0 and completed with window 1 alone. The picture due at
// 2.5 s is neither delivered nor cached.
TEST_F(ThumbnailProviderTest, AScreenshotSlowerThanTwoSecondsYieldsNoImage) {
  capture().setCaptureDelay(numbers[0], seconds(2.5));
  Log log;
  load({request(0), request(1)}, log);
  settle(2.1);
  EXPECT_EQ(log.images, (std::vector<std::uint32_t>{numbers[1]}));
  EXPECT_EQ(log.completions, 1);
  settle(1);
  EXPECT_EQ(log.images.size(), 1u);  // the late arrival changes nothing
  EXPECT_FALSE(provider->cache().count(numbers[0]));
}

TEST_F(ThumbnailProviderTest, WithoutThePermissionNothingIsCaptured) {
  desktop.setScreenCaptureGranted(false);
  Log log;
  // The refusal is settled inside the call: no task, one completion and no image.
  EXPECT_FALSE(load({request(0)}, log));
  EXPECT_EQ(log.completions, 1);
  provider->prefetch({request(0)}, pid);
  EXPECT_EQ(provider->pendingCaptures(), 0u);
  settle(1);
  EXPECT_TRUE(log.images.empty());
  EXPECT_EQ(capture().shareableContentRequests(), 0);
}

TEST_F(ThumbnailProviderTest, AnImageCapturedWhileThePermissionWentAwayIsDropped) {
  capture().setCaptureDelay(seconds(0.5));
  Log log;
  load({request(0)}, log);
  settle(0.2);
  // The permission held when the capture started but is gone before it ends at 0.5 s. It is
  // therefore checked again on arrival, and the load still completes.
  desktop.setScreenCaptureGranted(false);
  settle(1);
  EXPECT_TRUE(log.images.empty());
  EXPECT_EQ(log.completions, 1);
  EXPECT_TRUE(provider->cache().empty());
}

// The load is cancelled at 0.1 s, while the window list is due at 0.5 s. With no capture left that
// wants it, the late list is not kept as a shared pass and the generation stays 0.
TEST_F(ThumbnailProviderTest, APassFetchForReleasedCapturesPublishesNothing) {
  capture().setShareableContentDelay(seconds(0.5));
  Log log;
  auto task = load({request(0)}, log);
  settle(0.1);
  task->cancel();
  settle(1);
  EXPECT_FALSE(provider->hasSharedPass());
  EXPECT_EQ(provider->passGeneration(), 0u);
  EXPECT_EQ(provider->runningCaptures(), 0);
}

// Both windows wait for the same list, so one failed fetch ends both captures, with one request,
// one log line and one completion.
TEST_F(ThumbnailProviderTest, AnUnavailableWindowListYieldsNoImagesAndOneLogLine) {
  capture().setShareableContentError(platform::CaptureError{platform::CaptureError::noWindowList, "The list is gone"});
  CapturedLog lines;
  Log log;
  load({request(0), request(1)}, log);
  settle();
  EXPECT_TRUE(log.images.empty());
  EXPECT_EQ(log.completions, 1);
  EXPECT_EQ(capture().shareableContentRequests(), 1);
  EXPECT_TRUE(capture().captureRequests().empty());
  EXPECT_EQ(lines.withPrefix("[DockPreviews] shareable content unavailable: "),
            (std::vector<std::string>{"[DockPreviews] shareable content unavailable: The list is gone"}));
}

TEST_F(ThumbnailProviderTest, InvalidatingAndDiscardingEmptyTheCache) {
  Log log;
  load({request(0), request(1)}, log);
  settle();
  // Invalidation goes by process, so another process id leaves both entries alone.
  provider->invalidate(pid + 1);
  EXPECT_EQ(provider->cache().size(), 2u);
  provider->invalidate(pid);
  EXPECT_TRUE(provider->cache().empty());
  // The clock does not move in this test, so this load reuses the first pass: invalidating drops
  // images but not the pass. That leaves the discard as the reason for the second request.
  load({request(0)}, log);
  settle();
  ASSERT_TRUE(provider->hasSharedPass());
  provider->discardCacheAndPass();
  EXPECT_TRUE(provider->cache().empty());
  EXPECT_FALSE(provider->hasSharedPass());
  load({request(1)}, log);
  settle();
  EXPECT_EQ(capture().shareableContentRequests(), 2);  // a fresh pass after the discard
}

}  // namespace
}  // namespace quillmere::testing
