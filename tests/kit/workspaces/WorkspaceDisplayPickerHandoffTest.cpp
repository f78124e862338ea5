// The progress capsule and the display restore picker together, on the simulated desktop: a restore the
// user chose in the picker shows its progress, summary or result in the picker's capsule instead of the
// progress capsule; a restore from elsewhere hides the offer; ordinary feedback makes a shown outcome
// give way; Escape follows the phase; and timers and callbacks of an ended offer or showing do nothing.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../overlays/OverlaysFixture.h"
#include "core/services/Logger.h"
#include "kit/workspaces/WorkspaceApplyProgressPanel.h"
#include "kit/workspaces/WorkspaceDisplayPickerController.h"
#include "kit/workspaces/WorkspaceDisplayPickerPanel.h"
#include "kit/workspaces/CurrentDisplayTopology.h"
#include "platform/runloop/Promise.h"
#include "WorkspaceTestSupport.h"
#include "tests/support/CapturedLog.h"

namespace quillmere {
namespace {

platform::Task<bool> awaitAnswer(platform::Future<bool> answer) {
  const bool value = co_await answer;
  co_return value;
}

// The answer is dropped because these tests judge a restore by what the picker and the capsule
// show. The shared pointer and the id are held by value so that they outlive the suspension.
platform::Task<void> runChoice(std::shared_ptr<WorkspaceDisplayPickerController> picker, std::string id) {
  const bool started = co_await picker->choose(std::move(id));
  (void)started;
}

// Reports one slot with one target window: placed 1 of 1, or failed with 0 of 1 because the
// application is not running. The slot id is random, so two calls give different reports, and a
// test that hands a report over in several steps must keep and reuse the same one.
WorkspaceApplyReport report(bool failed) {
  WorkspaceApplyReport r;
  r.workspaceID = "workspace.place.1";
  r.workspaceName = "Desk";
  WorkspaceApplyReport::SlotResult slot;
  slot.slotID = UUID::random();
  slot.appName = "Mail";
  slot.status = failed ? WorkspaceApplyReport::Status::failed : WorkspaceApplyReport::Status::placed;
  if (failed) slot.reason = WorkspaceApplyOutcome::Reason(WorkspaceApplyOutcome::Reason::Kind::appNotRunning);
  slot.placedWindowCount = failed ? 0 : 1;
  slot.targetWindowCount = 1;
  r.slots.push_back(slot);
  return r;
}

// Joins a real picker controller and a real progress capsule on the simulated desktop. The tests
// drive the capsule as a running restore would, with begin(), finish() and feedbackRouted(), and
// then check which of the two surfaces took over.
class PickerHandoffTest : public OverlaysTest {
 protected:
  PickerHandoffTest() {
    WorkspaceDisplayPickerController::Dependencies d;
    d.isAvailable = [] { return true; };
    d.currentTopology = [] { return currentDisplayTopology(); };
    d.currentWorkspaces = [this] { return actions; };
    d.dismissRuntimeToast = [] {};
    d.loop = &loop;
    picker = WorkspaceDisplayPickerController::make(std::move(d));
    // The capsule reaches the shared picker as the program's does.
    WorkspaceDisplayPickerController::installShared(picker);
    capsule = WorkspaceApplyProgressPanel::make(WorkspaceApplyProgressPanel::Behaviours::live());

    WorkspaceContent content;
    content.slots.push_back(workspace_test::slot("com.example.mail"));
    // Taken from the same source as the controller's currentTopology, so both workspaces fit the
    // displays the picker compares them with.
    content.displayTopology = currentDisplayTopology();
    actions = {CatalogAction{ActionID("workspace.place.1"), "Desk", CatalogActionContent(content), 0, 0},
               CatalogAction{ActionID("workspace.place.2"), "Sofa", CatalogActionContent(content), 0, 0}};
  }

  // The shared picker outlives a single test, while its closures point to this fixture. It is
  // taken down here, before the members they read are destroyed.
  ~PickerHandoffTest() override { WorkspaceDisplayPickerController::resetShared(); }

  std::vector<std::string> ends() const { return log_.after("[WorkspacePicker] Restore opportunity ended (", 1); }

  void offer() {
    picker->offer(
        actions,
        [this](WorkspaceDisplayPickerEntry) {
          pending.emplace_back();
          return awaitAnswer(pending.back().future());
        },
        [this] { ++closes; });
    loop.runUntilIdle();
  }
  // The user chooses Desk; its restore starts and reports its progress to the capsule.
  std::shared_ptr<WorkspaceApplyProgress> chooseDesk() {
    // The choice has to be running before the capsule begins. The picker then takes the progress
    // as its own; without a running choice, begin() would hide the offer and show the progress in
    // the capsule.
    platform::spawn(loop, runChoice(picker, "workspace.place.1"));
    loop.runUntilIdle();
    auto progress = std::make_shared<WorkspaceApplyProgress>("Desk", true);
    capsule->begin(progress);
    loop.runUntilIdle();
    return progress;
  }
  void restoreReturns() {
    // Lets the oldest waiting restore succeed. At least one must be waiting, and the loop runs
    // afterwards so that the picker has handled the answer before any check.
    pending.front().set(true);
    pending.pop_front();
    loop.runUntilIdle();
  }
  WorkspaceDisplayPickerPanel& pickerPanel() { return *picker->panel(); }

  testing::CapturedLog log_;
  std::vector<CatalogAction> actions;
  std::shared_ptr<WorkspaceDisplayPickerController> picker;
  std::shared_ptr<WorkspaceApplyProgressPanel> capsule;
  std::deque<platform::Promise<bool>> pending;
  int closes{0};
};

TEST_F(PickerHandoffTest, ACleanRestoreChosenInThePickerShowsItsSummaryThere) {
  offer();
  auto progress = chooseDesk();
  EXPECT_EQ(picker->trackedProgress(), progress);
  EXPECT_EQ(pickerPanel().state().progress(), progress) << "the picker's capsule shows the progress";
  EXPECT_EQ(capsule->phase().kind, WorkspaceApplyProgressPanel::Phase::Kind::hidden);
  EXPECT_EQ(capsule->progress(), progress) << "the capsule keeps the run while hidden";

  // The report comes before the restore returns, so the summary is already up when the answer
  // arrives and keeps the offer from ending at once.
  capsule->finish(*progress, report(false), TriggerSource::menuBar);
  ASSERT_TRUE(pickerPanel().state().restored.peek());
  EXPECT_EQ(pickerPanel().state().restored.peek()->title, "Restored \u201CDesk\u201D");
  EXPECT_EQ(capsule->phase().kind, WorkspaceApplyProgressPanel::Phase::Kind::hidden);
  restoreReturns();
  EXPECT_TRUE(picker->offerID()) << "the summary holds the offer";
  advance(WorkspaceDisplayPickerController::kSummaryDelay + 0.1);
  EXPECT_FALSE(picker->offerID());
  EXPECT_EQ(ends(), (std::vector<std::string>{"restore completed"}));
  EXPECT_EQ(closes, 1);
}

TEST_F(PickerHandoffTest, AFailedRestoreShowsItsResultInThePickerAndEscapeDismissesIt) {
  offer();
  auto progress = chooseDesk();
  // Escape while the picker shows the progress cancels the run and leaves both surfaces as they are.
  pickerPanel().handleEscape(*pickerPanel().presentationID());
  // Cancelling only marks the progress. The run still reports through finish() below, which is
  // what moves the picker on to its next phase.
  EXPECT_TRUE(progress->isCancelled.peek());
  EXPECT_TRUE(picker->offerID());

  const WorkspaceApplyReport failed = report(true);
  capsule->finish(*progress, failed, TriggerSource::menuBar);
  EXPECT_EQ(capsule->pendingReport(), failed) << "no summary: the capsule waits for the routing";
  const RuntimeToastContent content(RuntimeToastContent::Kind::failed, "Restored 0 of 1 windows", "Mail isn’t open");
  // The result has to be shown before feedbackRouted(): the routing then finds it in the picker
  // and leaves the offer open. The next test leaves this step out and the offer ends.
  EXPECT_TRUE(capsule->presentResult(content, failed));
  EXPECT_EQ(pickerPanel().state().result.peek(), content);
  capsule->feedbackRouted(failed);
  EXPECT_TRUE(picker->offerID()) << "the routing found the result shown";
  restoreReturns();

  // The same key now meets a result instead of a progress, so it ends the offer where it cancelled
  // the run before.
  pickerPanel().handleEscape(*pickerPanel().presentationID());
  EXPECT_FALSE(picker->offerID());
  EXPECT_EQ(ends(), (std::vector<std::string>{"result dismissed"}));
}

TEST_F(PickerHandoffTest, FeedbackRoutedElsewhereEndsTheOffer) {
  offer();
  auto progress = chooseDesk();
  const WorkspaceApplyReport failed = report(true);
  capsule->finish(*progress, failed, TriggerSource::menuBar);
  capsule->feedbackRouted(failed);  // the result went to a runtime toast, or nowhere
  EXPECT_FALSE(picker->offerID());
  EXPECT_EQ(ends(), (std::vector<std::string>{"feedback routed elsewhere"}));
  // The restore's answer arrives after its offer has ended, so onClose must not run a second time.
  restoreReturns();
  EXPECT_EQ(closes, 1) << "the returning restore changes nothing more";
}

TEST_F(PickerHandoffTest, ARestoreFromElsewhereHidesTheOfferAndTheCapsuleShowsIt) {
  offer();
  auto other = std::make_shared<WorkspaceApplyProgress>("Sofa", true);
  // Nothing was chosen in the picker, so it does not accept this progress and the capsule shows it
  // itself.
  capsule->begin(other);
  EXPECT_FALSE(picker->isPresented().peek()) << "the offer gives the screen to the capsule";
  EXPECT_TRUE(picker->offerID()) << "and stays for the status menu";
  EXPECT_EQ(capsule->phase().kind, WorkspaceApplyProgressPanel::Phase::Kind::progress);
  EXPECT_EQ(picker->trackedProgress(), nullptr);
  EXPECT_TRUE(picker->show());
}

TEST_F(PickerHandoffTest, OrdinaryFeedbackEndsAShownOutcomeOnly) {
  offer();
  // The same call is made in three phases: while the offer lists workspaces, while a progress is
  // shown, and once a summary is up. Only the last one gives way.
  capsule->yieldToOrdinaryFeedback();
  EXPECT_TRUE(picker->offerID()) << "an offer that only lists workspaces stays";
  auto progress = chooseDesk();
  capsule->yieldToOrdinaryFeedback();
  EXPECT_TRUE(picker->offerID()) << "a shown progress stays";
  capsule->finish(*progress, report(false), TriggerSource::menuBar);
  capsule->yieldToOrdinaryFeedback();  // another toast is about to show
  EXPECT_FALSE(picker->offerID());
  EXPECT_EQ(ends(), (std::vector<std::string>{"replaced by ordinary feedback"}));
  restoreReturns();
}

TEST_F(PickerHandoffTest, TimersAndCallbacksOfAnEndedOfferDoNothing) {
  offer();
  // Kept so that events of this showing can be sent after another one has taken its place.
  const UUID firstShowing = *pickerPanel().presentationID();
  auto progress = chooseDesk();
  capsule->finish(*progress, report(false), TriggerSource::menuBar);
  // The summary now holds the first offer open with its timer running, which is the state that the
  // next offer cuts short.
  restoreReturns();
  // A new offer replaces the one whose summary timer is pending.
  offer();
  EXPECT_EQ(ends(), (std::vector<std::string>{"replaced"}));
  advance(WorkspaceDisplayPickerController::kSummaryDelay + 0.1);
  EXPECT_TRUE(picker->offerID()) << "the old summary's timer found another offer";
  pickerPanel().handleEscape(firstShowing);
  // An accepted choice would have called the restore callback and added a promise, so the empty
  // `pending` below proves that the outdated showing id was turned away.
  pickerPanel().contentChose(firstShowing, WorkspaceDisplayPickerEntry(actions[0]));
  loop.runUntilIdle();
  EXPECT_TRUE(picker->isPresented().peek()) << "the first showing's Escape and choice are inert";
  EXPECT_TRUE(pending.empty());
  // The clock has now moved kSummaryDelay + 10.2 seconds since the second offer appeared, past its
  // 10 seconds. It hides but stays on offer, as an untouched picker does.
  advance(10.1);
  EXPECT_FALSE(picker->isPresented().peek()) << "the new showing's own timer runs";
  EXPECT_TRUE(picker->offerID());
}

}  // namespace
}  // namespace quillmere
