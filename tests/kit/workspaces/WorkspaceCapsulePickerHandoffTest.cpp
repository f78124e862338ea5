// A restore chosen in the display restore picker: the picker's own capsule follows it, the progress
// capsule stays hidden, and a result routed elsewhere ends the picker's offer.
#include <gtest/gtest.h>

#include "kit/workspaces/WorkspaceApplyProgressPanel.h"
#include "kit/workspaces/WorkspaceDisplayPickerController.h"
#include "tests/kit/overlays/OverlaysFixture.h"

namespace quillmere {
namespace {

using Kind = WorkspaceApplyProgressPanel::Phase::Kind;

// Sleeps on the given loop's virtual time and hands on the sleep's own answer. It takes its
// arguments by value, so they live in the coroutine frame while it is suspended.
platform::Task<bool> sleepOn(platform::MainLoop* loop, double seconds) {
  const bool slept = co_await platform::sleep(*loop, platform::seconds(seconds), platform::OnCancel::Return);
  co_return slept;
}

// The restore the picker's choice starts: the engine's run begins (the capsule hears of it) and lasts a
// second; its end is left to the test.
platform::Task<bool> restoreChosen(platform::MainLoop* loop, WorkspaceApplyProgressPanel* capsule,
                                   std::shared_ptr<WorkspaceApplyProgress> progress) {
  // Runs before the first suspension, so the capsule has heard of the run by the time choose()
  // returns.
  capsule->begin(progress);
  const bool slept = co_await sleepOn(loop, 1);
  co_return slept;
}

// Joins a real picker to a real capsule. The picker is installed as the shared one before the
// capsule is made with its live behaviours, which is how the capsule finds it; the panel's own
// tests clear that link instead.
class CapsulePickerHandoffTest : public OverlaysTest {
 protected:
  CapsulePickerHandoffTest() {
    topology.displays.push_back({platform::Rect{0, 0, 1440, 900}, true, std::string("D-1"), std::string("Built-in"), std::nullopt});
    WorkspaceContent content;
    WorkspaceSlot slot;
    slot.id = UUID::random();
    slot.app = AppIdentifier{"com.example.editor", std::nullopt};
    content.slots = {slot};
    // The workspace records the same topology that currentTopology returns, so it fits the
    // displays now attached and the picker can offer it.
    content.displayTopology = topology;
    action = CatalogAction{ActionID("workspace.place.11111111-1111-1111-1111-111111111111"), "Desk", content};
    WorkspaceDisplayPickerController::Dependencies d;
    d.isAvailable = [] { return true; };
    d.currentTopology = [this] { return topology; };
    d.currentWorkspaces = [this] { return std::vector<CatalogAction>{action}; };
    // The picker's delays run on the test's loop as well, so its offer does not run out unless a
    // test moves the time.
    d.sleep = [this](double seconds) { return sleepOn(&loop, seconds); };
    d.loop = &loop;
    picker = WorkspaceDisplayPickerController::make(d);
    WorkspaceDisplayPickerController::installShared(picker);
    capsule = WorkspaceApplyProgressPanel::make(WorkspaceApplyProgressPanel::Behaviours::live());
  }
  // Takes the picker out of the shared slot, since its dependencies capture this and must not be
  // called once the fixture is gone.
  ~CapsulePickerHandoffTest() override { WorkspaceDisplayPickerController::installShared(nullptr); }

  // Offers the workspace and chooses it, then returns with the restore begun and suspended in its
  // one-second sleep, so each test can decide how the run ends.
  void choose() {
    auto* c = capsule.get();
    auto p = progress;
    platform::MainLoop* l = &loop;
    picker->offer({action}, [l, c, p](WorkspaceDisplayPickerEntry) { return restoreChosen(l, c, p); }, {});
    // The lambda captures nothing and gets the picker and the ID as arguments. The closure is a
    // temporary that is gone after this statement, while parameters are kept in the coroutine
    // frame; captures would dangle at the first suspension.
    platform::spawn(loop, [](std::shared_ptr<WorkspaceDisplayPickerController> pc, std::string id) -> platform::Task<void> {
      co_await pc->choose(std::move(id));
    }(picker, action.id.rawValue()));
    loop.runUntilIdle();
  }

  // Declared ahead of the picker and the capsule, so surfaces are already suppressed when those
  // are built and stay so until they are destroyed.
  ScopedRuntimeSurfaces off{false};
  DisplayTopology topology;
  CatalogAction action{ActionID("workspace.place.x"), "", CatalogActionContent()};
  std::shared_ptr<WorkspaceDisplayPickerController> picker;
  std::shared_ptr<WorkspaceApplyProgressPanel> capsule;
  std::shared_ptr<WorkspaceApplyProgress> progress = std::make_shared<WorkspaceApplyProgress>("Desk", true);
};

// A report for the workspace that choose() offers: one slot with either 1 of 1 windows placed, or
// 0 of 1 and a launch timeout.
WorkspaceApplyReport placedReport(bool failing) {
  WorkspaceApplyReport r;
  r.workspaceID = "workspace.place.11111111-1111-1111-1111-111111111111";
  r.workspaceName = "Desk";
  WorkspaceApplyReport::SlotResult s;
  s.slotID = UUID::random();
  s.appName = "Editor";
  s.status = failing ? WorkspaceApplyReport::Status::failed : WorkspaceApplyReport::Status::placed;
  if (failing) s.reason = WorkspaceApplyOutcome::Reason::Kind::launchTimedOut;
  s.placedWindowCount = failing ? 0 : 1;
  s.targetWindowCount = 1;
  r.slots = {s};
  return r;
}

TEST_F(CapsulePickerHandoffTest, ThePickerShowsTheSummaryOfItsRestoreAndTheCapsuleStaysHidden) {
  choose();
  EXPECT_EQ(picker->trackedProgress(), progress);
  EXPECT_EQ(capsule->phase().kind, Kind::hidden);
  EXPECT_EQ(capsule->progress(), progress);  // kept while hidden, for the run's end
  // The capsule passes the end of the run on to the picker, which shows the summary in its place.
  capsule->finish(*progress, placedReport(false), TriggerSource::menuBar);
  EXPECT_EQ(capsule->phase().kind, Kind::hidden);
  ASSERT_TRUE(picker->restoredSummary());
  EXPECT_EQ(picker->restoredSummary()->title, "Restored “Desk”");
}

TEST_F(CapsulePickerHandoffTest, AResultRoutedElsewhereEndsTheOffer) {
  choose();
  const auto failing = placedReport(true);
  capsule->finish(*progress, failing, TriggerSource::menuBar);
  // Although hidden, the capsule keeps a failing report as pending. That lets feedbackRouted
  // recognise it below, end the picker's offer and release the progress.
  EXPECT_TRUE(capsule->pendingReport());
  ASSERT_TRUE(picker->offerID());
  capsule->feedbackRouted(failing);
  EXPECT_FALSE(picker->offerID());
  EXPECT_EQ(capsule->phase().kind, Kind::hidden);
  EXPECT_FALSE(capsule->progress());
}

}  // namespace
}  // namespace quillmere
