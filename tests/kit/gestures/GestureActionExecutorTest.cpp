// The gesture action executor with a recording apply handler and preview: the commit road and its one
// usage record, a cancelled gesture's "cancelled" record and empty dispatch list, the preview identity
// rule, live apply that follows the selection and collapses to the newest write, and rapid fire.
#include <gtest/gtest.h>

#include "GestureTestFixture.h"

#include "kit/execution/PresetLayout.h"
#include "kit/gestures/GestureActionExecutor.h"
#include "platform/runloop/Task.h"

namespace quillmere {
namespace {

using platform::Rect;

struct RecordingPreview final : PreviewControlling {
  int opens{0};
  int closes{0};
  void open(const platform::Screen&, const WindowRef&, const Action&, std::optional<Rect>) override { ++opens; }
  void close() override { ++closes; }
  void setAction(std::optional<Action>, std::optional<PreviewPlan>, bool) override {}
};

struct HandlerLog {
  std::vector<ActionExecutionRequest> requests;
};

platform::Task<ActionResult> recordRequest(HandlerLog* log, ActionExecutionRequest request) {
  log->requests.push_back(std::move(request));
  co_return ActionResult::of(ActionResult::Outcome::success);
}

class GestureActionExecutorTest : public SimDesktopTest {
 protected:
  GestureActionExecutorTest() {
    ProductAnalytics::Dependencies a;
    a.sendEvent = [this](const AnalyticsEvent& e) {
      if (e.name.rawValue() == "action_executed") records.push_back(e);
    };
    a.isEnabled = [] { return true; };
    a.configurations = [] { return std::vector<AnalyticsConfiguration>{}; };
    analytics = std::make_unique<ProductAnalytics>(a);

    GestureActionExecutor::Dependencies d;
    d.previewController = preview;
    d.executionSettingsProvider = [this] { return settings; };
    d.actionApplyHandler = [this](ActionExecutionRequest r) { return recordRequest(&log, std::move(r)); };
    d.isFullscreenProvider = [](const Window&) { return false; };
    d.screenProvider = [this](const WindowRef&) { return screen; };
    d.windowFrameProvider = [](const Window&) { return Rect{100, 100, 700, 600}; };
    d.mouseLocationProvider = [] { return platform::Point{400, 400}; };
    d.warpCursor = [](platform::Point) {};
    d.haptic = [this] { ++haptics; };
    d.activateWindow = [](const WindowRef&) {};
    d.now = [this] { return platform::toSeconds(loop.uptime()); };
    d.productAnalytics = analytics.get();
    d.loop = &loop;
    executor = GestureActionExecutor::make(std::move(d));
  }

  static Action preset(PresetLayout p) { return Action(LayoutAction(PlacementSpec(p))); }
  std::string outcome(std::size_t i) const {
    const auto& v = records.at(i).properties.at("outcome");
    return v == AnalyticsPropertyValue("success") ? "success" : v == AnalyticsPropertyValue("cancelled") ? "cancelled" : "other";
  }

  TriggerExecutionSettings settings{TriggerPresentation::previewFirst, TriggerPresentation::instant,
                                    TriggerPresentation::instant, false};
  std::optional<platform::Screen> screen = platform::Screen{1, Rect{0, 0, 1440, 900}, Rect{0, 25, 1440, 875}, 2.0, 60, "Main"};
  std::shared_ptr<RecordingPreview> preview = std::make_shared<RecordingPreview>();
  HandlerLog log;
  std::vector<AnalyticsEvent> records;
  std::unique_ptr<ProductAnalytics> analytics;
  int haptics{0};
  WindowRef window = Window::make(4242, 77u);
  std::shared_ptr<GestureActionExecutor> executor;
  const TriggerSource source = TriggerSource::trackpadGesture;
};

TEST_F(GestureActionExecutorTest, CommitDispatchesOnceAndRecordsOnce) {
  const Action left = preset(PresetLayout::leftHalf);
  executor->sessionStarted(window, source);
  executor->preview(left, window, source);
  EXPECT_EQ(preview->opens, 1);
  executor->commit(left, window, source);
  loop.runUntilIdle();
  ASSERT_EQ(log.requests.size(), 1u);
  EXPECT_EQ(log.requests[0].actionID, left.actionID());
  EXPECT_EQ(log.requests[0].window, window);
  EXPECT_EQ(log.requests[0].source, source);
  EXPECT_FALSE(log.requests[0].recordsAnalytics);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(outcome(0), "success");
  executor->endSession(true);
  loop.runUntilIdle();
  EXPECT_EQ(records.size(), 1u);  // nothing open to record
}

TEST_F(GestureActionExecutorTest, CancelledGestureDispatchesNothingAndRecordsCancelled) {
  executor->sessionStarted(window, source);
  executor->preview(preset(PresetLayout::rightHalf), window, source);
  executor->endSession(true);
  loop.runUntilIdle();
  EXPECT_TRUE(log.requests.empty());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(outcome(0), "cancelled");
}

TEST_F(GestureActionExecutorTest, SupersedingSessionFinishesTheOpenRecordAsCancelled) {
  executor->sessionStarted(window, source);
  executor->preview(preset(PresetLayout::rightHalf), window, source);
  executor->sessionStarted(window, source);
  loop.runUntilIdle();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(outcome(0), "cancelled");
}

TEST_F(GestureActionExecutorTest, RepeatedPreviewOfTheSameTargetIsFree) {
  executor->sessionStarted(window, source);
  executor->preview(preset(PresetLayout::leftHalf), window, source);
  executor->preview(preset(PresetLayout::leftHalf), window, source);
  EXPECT_EQ(haptics, 1);
  EXPECT_EQ(preview->opens, 1);
  executor->preview(preset(PresetLayout::rightHalf), window, source);
  EXPECT_EQ(haptics, 2);
  // A cleared preview closes after a short delay, so a flicker between selections does not close it.
  const int closes = preview->closes;
  executor->preview(std::nullopt, window, source);
  EXPECT_TRUE(executor->hasPendingPreviewClose());
  executor->preview(preset(PresetLayout::leftHalf), window, source);
  loop.advance(std::chrono::milliseconds(200));
  EXPECT_EQ(preview->closes, closes);
}

TEST_F(GestureActionExecutorTest, LiveApplyFollowsTheNewestSelectionAndCommitAddsNothing) {
  settings.gesturePresentation = TriggerPresentation::animated;
  executor->sessionStarted(window, source);
  executor->preview(preset(PresetLayout::leftHalf), window, source);
  executor->preview(preset(PresetLayout::fill), window, source);
  executor->preview(preset(PresetLayout::rightHalf), window, source);
  EXPECT_EQ(executor->resizeToken(), 3);
  loop.runUntilIdle();
  // Only the newest live apply reached the handler.
  ASSERT_EQ(log.requests.size(), 1u);
  EXPECT_EQ(log.requests[0].actionID, preset(PresetLayout::rightHalf).actionID());
  executor->commit(preset(PresetLayout::rightHalf), window, source);
  loop.runUntilIdle();
  EXPECT_EQ(log.requests.size(), 1u);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(outcome(0), "success");
}

TEST_F(GestureActionExecutorTest, DiscreteCommitOnlyNeverAppliesLive) {
  settings.gesturePresentation = TriggerPresentation::animated;
  GestureActionExecutor::Dependencies d;
  d.previewController = preview;
  d.executionSettingsProvider = [this] { return settings; };
  d.actionApplyHandler = [this](ActionExecutionRequest r) { return recordRequest(&log, std::move(r)); };
  d.discreteCommitOnlyProvider = [] { return true; };
  d.isFullscreenProvider = [](const Window&) { return false; };
  d.screenProvider = [this](const WindowRef&) { return screen; };
  d.haptic = [] {};
  d.activateWindow = [](const WindowRef&) {};
  d.productAnalytics = analytics.get();
  d.loop = &loop;
  auto discrete = GestureActionExecutor::make(std::move(d));
  discrete->sessionStarted(window, source);
  discrete->preview(preset(PresetLayout::leftHalf), window, source);
  loop.runUntilIdle();
  EXPECT_TRUE(log.requests.empty());
  discrete->commit(preset(PresetLayout::leftHalf), window, source);
  loop.runUntilIdle();
  EXPECT_EQ(log.requests.size(), 1u);
}

TEST_F(GestureActionExecutorTest, RapidFireCountsCommitsWithinHalfASecond) {
  const Action left = preset(PresetLayout::leftHalf);
  executor->sessionStarted(window, source);
  executor->commit(left, window, source);
  loop.advance(std::chrono::milliseconds(200));
  executor->commit(left, window, source);
  loop.advance(std::chrono::milliseconds(200));
  executor->commit(left, window, source);
  EXPECT_EQ(executor->rapidFireCount(), 2);
  loop.advance(std::chrono::milliseconds(600));
  executor->commit(left, window, source);
  EXPECT_EQ(executor->rapidFireCount(), 0);
  loop.runUntilIdle();
  EXPECT_EQ(log.requests.size(), 4u);
  EXPECT_EQ(records.size(), 4u);
}

}  // namespace
}  // namespace quillmere
