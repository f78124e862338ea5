// The display restore picker's controller on a virtual clock, without windows: offers and their ends, the
// hide timer and hovering, keeping the offer current, choosing, and the restore's summary and result with
// their timers, clicks and yielding.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../../support/RunTask.h"
#include "core/appearance/AppearanceSettings.h"
#include "core/services/Logger.h"
#include "kit/workspaces/WorkspaceDisplayPickerController.h"
#include "tests/support/CapturedLog.h"
#include "platform/runloop/Promise.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "WorkspaceTestSupport.h"

namespace quillmere {
namespace {

using Info = DisplayTopology::DisplayInfo;
using platform::Rect;

// The workspaces below are saved for kHere, and the fixture starts on it. kElsewhere differs in
// its frame, which makes it another topology; a different name alone would not, as the rename case
// of the refresh test shows.
const std::vector<Info> kHere{{Rect(0, 0, 1728, 1117), true, std::string("A"), std::nullopt, std::nullopt}};
const std::vector<Info> kElsewhere{{Rect(0, 0, 2560, 1440), true, std::string("C"), std::nullopt, std::nullopt}};

// Builds a workspace saved for kHere. For example, workspace("2", "Sofa", false, 3) has the id
// "workspace.place.2" and slots for com.example.0, com.example.1 and com.example.2. With
// `autoApply` set it restores by itself on kHere, so the picker leaves it out.
CatalogAction workspace(const std::string& id, std::string name, bool autoApply = false, int slots = 1) {
  WorkspaceContent content;
  for (int i = 0; i < slots; ++i) content.slots.push_back(workspace_test::slot("com.example." + std::to_string(i)));
  content.displayTopology = DisplayTopology{kHere};
  content.autoApplyOnTopologyMatch = autoApply;
  return CatalogAction{ActionID("workspace.place." + id), std::move(name), CatalogActionContent(std::move(content)), 0, 0};
}

// Turns a future into the task that the restore callback has to return. The future is taken by
// value so that it lives in the coroutine's frame while the task is suspended.
platform::Task<bool> awaitAnswer(platform::Future<bool> answer) {
  const bool value = co_await answer;
  co_return value;
}

// Writes to `out` only after choose() has returned, so an empty slot means that the restore is
// still waiting. The picker, id and slot are held by value because the caller's own copies may be
// gone by the time the coroutine resumes.
platform::Task<void> runChoice(std::shared_ptr<WorkspaceDisplayPickerController> picker, std::string id,
                               std::shared_ptr<std::optional<bool>> out) {
  const bool started = co_await picker->choose(std::move(id));
  *out = started;
}

// The "[WorkspacePicker] Restore opportunity ended (REASON)" lines, as their reasons.
class PickerLog : public testing::CapturedLog {
 public:
  // The 1 drops the closing parenthesis after the reason, which leaves "replaced" rather than
  // "replaced)".
  std::vector<std::string> lines() const { return after("[WorkspacePicker] Restore opportunity ended (", 1); }
};

// The controller gets its surroundings through closures that read this fixture's members when they
// are called, so a test changes `displays`, `available` or `actions` and the controller sees the
// change the next time it asks. The members are public because the case lambdas in the refresh
// test reach them through a PickerControllerTest reference, which protected access would not allow
// from the derived test class.
class PickerControllerTest : public ::testing::Test {
 public:
  PickerControllerTest() {
    actions = {workspace("1", "Desk"), workspace("2", "Sofa", false, 3)};
    WorkspaceDisplayPickerController::Dependencies d;
    d.isAvailable = [this] { return available; };
    d.currentTopology = [this] { return DisplayTopology{displays}; };
    d.currentWorkspaces = [this] { return actions; };
    d.dismissRuntimeToast = [this] { ++toastDismissals; };
    d.loop = &loop;
    picker = WorkspaceDisplayPickerController::make(std::move(d));
  }

  void advance(double seconds) { loop.advance(platform::seconds(seconds)); }
  // Offers `offered` with a restore that waits for `answer()` (or answers `answerAtOnce`).
  void offer(std::vector<CatalogAction> offered) {
    // The restore callback records the id before it answers, so `chosen` lists exactly the choices
    // that got past the controller's own checks. Each waiting restore adds one promise to
    // `pending`.
    picker->offer(
        offered,
        [this](WorkspaceDisplayPickerEntry entry) {
          chosen.push_back(entry.id);
          if (answerAtOnce) {
            platform::Promise<bool> now;
            now.set(*answerAtOnce);
            return awaitAnswer(now.future());
          }
          pending.emplace_back();
          return awaitAnswer(pending.back().future());
        },
        [this] { ++closes; });
  }
  void offerBoth() { offer(actions); }
  // Starts a choice; its answer lands in the returned slot when the restore returns.
  std::shared_ptr<std::optional<bool>> choose(const std::string& id) {
    // There are two levels to read: `*out` tells whether choose() has returned, and `**out` tells
    // what it returned. A choice that the controller refuses itself is filled in by the time the
    // loop is idle; one that reached the restore callback stays empty until answer().
    auto out = std::make_shared<std::optional<bool>>();
    platform::spawn(loop, runChoice(picker, id, out));
    loop.runUntilIdle();
    return out;
  }
  void answer(bool started) {
    // Settles the oldest waiting restore, so one must be waiting: front() on an empty deque is
    // undefined. The loop then runs so that the suspended choice has resumed before the test
    // checks anything.
    pending.front().set(started);
    pending.pop_front();
    loop.runUntilIdle();
  }
  // A restore of "Desk" chosen, its progress taken by the picker.
  std::shared_ptr<WorkspaceApplyProgress> restoring() {
    // The order matters, since the picker accepts a progress only while a restore chosen in it is
    // running. The restore is still unanswered on return, so its promise stays in `pending` until
    // answer() takes it out.
    offerBoth();
    choose("workspace.place.1");
    auto progress = std::make_shared<WorkspaceApplyProgress>("Desk", true);
    EXPECT_TRUE(picker->trackProgress(progress));
    return progress;
  }

  PickerLog log;
  platform::VirtualMainLoop loop;
  std::vector<Info> displays{kHere};
  std::vector<CatalogAction> actions;
  bool available{true};
  int toastDismissals{0};
  int closes{0};
  std::vector<std::string> chosen;
  std::optional<bool> answerAtOnce;
  std::deque<platform::Promise<bool>> pending;
  // Declared last, so the fixture lets go of it first, while the loop and the members its closures
  // read still exist.
  std::shared_ptr<WorkspaceDisplayPickerController> picker;
};

TEST_F(PickerControllerTest, OffersAndTheirEnds) {
  // The restore callback may be null here because an empty offer has nothing to choose. No offer
  // ever began, so onClose runs but no end is logged.
  picker->offer({}, nullptr, [this] { ++closes; });
  EXPECT_EQ(closes, 1) << "an empty offer closes at once";
  EXPECT_FALSE(picker->offerID());
  EXPECT_TRUE(log.lines().empty());

  offerBoth();
  ASSERT_TRUE(picker->offerID());
  EXPECT_TRUE(picker->isPresented().peek());
  ASSERT_EQ(picker->entries().peek().size(), 2u);
  EXPECT_EQ(picker->entries().peek()[1], (WorkspaceDisplayPickerEntry{"workspace.place.2", "Sofa", 3,
                                                                      {"com.example.0", "com.example.1", "com.example.2"}}));
  // Copied, because the next offer replaces this one and its id with it.
  const UUID first = *picker->offerID();
  offer({actions[0]});
  EXPECT_EQ(closes, 2) << "the replaced offer's own onClose ran";
  EXPECT_NE(picker->offerID(), first);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"replaced"}));

  picker->dismiss("ignored");
  picker->dismiss("ignored");
  EXPECT_EQ(closes, 3) << "a second dismissal is a no-op";
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"replaced", "ignored"}));
  EXPECT_TRUE(picker->entries().peek().empty());
  EXPECT_FALSE(picker->isPresented().peek());
  EXPECT_FALSE(picker->show()) << "nothing to show";

  // Workspaces that restore by themselves on these displays are never offered.
  actions = {workspace("1", "Desk", true)};
  // This list is not empty when it is passed in, but the filter leaves nothing of it. Unlike the
  // empty offer at the start, this end is logged with a reason.
  offer(actions);
  EXPECT_FALSE(picker->offerID());
  EXPECT_EQ(closes, 4);
  EXPECT_EQ(log.lines().back(), "candidates no longer available");
}

TEST_F(PickerControllerTest, AnUntouchedPickerHidesAfterTenSecondsAndComesBack) {
  offerBoth();
  // Two ids are in play: offerID() stands for the offer and presentationID() for one showing of
  // it. Hiding clears the second and keeps the first, and showing again gives a new presentation
  // id under the same offer.
  const UUID shown = *picker->presentationID();
  advance(9.9);
  EXPECT_TRUE(picker->isPresented().peek());
  // 9.9 + 0.2 = 10.1 seconds, just past the limit. The pair of steps shows that the picker hides
  // neither early nor late.
  advance(0.2);
  EXPECT_FALSE(picker->isPresented().peek());
  EXPECT_TRUE(picker->offerID()) << "the offer stays";
  EXPECT_FALSE(picker->presentationID());

  EXPECT_TRUE(picker->show());  // the status menu's item
  EXPECT_NE(picker->presentationID(), shown);
  advance(9.9);
  EXPECT_TRUE(picker->isPresented().peek()) << "a fresh 10 seconds";

  picker->setHovered(true);
  advance(30);
  EXPECT_TRUE(picker->isPresented().peek()) << "hovering holds it";
  picker->setHovered(false);
  advance(9.9);
  EXPECT_TRUE(picker->isPresented().peek()) << "leaving starts a full 10 seconds";
  advance(0.2);
  EXPECT_FALSE(picker->isPresented().peek());
  // Hiding is not an end: onClose has not run and no reason was logged, although the picker went
  // away twice.
  EXPECT_EQ(closes, 0);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(PickerControllerTest, RefreshKeepsTheOfferCurrent) {
  struct Case {
    const char* name;
    std::function<void(PickerControllerTest&)> change;
    std::optional<std::string> endReason;  // none: the offer stays
  };
  // Each change is made after the offer is up and is noticed through refreshCandidates(). A new
  // display name keeps the offer; other displays or a picker switched off end it as a changed
  // context, and a list with nothing left to offer ends it for lack of candidates.
  const std::vector<Case> cases{
      {"same displays, renamed display", [](PickerControllerTest& t) { t.displays[0].name = "Renamed"; }, std::nullopt},
      {"other displays", [](PickerControllerTest& t) { t.displays = kElsewhere; }, "context changed"},
      {"switched off", [](PickerControllerTest& t) { t.available = false; }, "context changed"},
      {"all deleted", [](PickerControllerTest& t) { t.actions.clear(); }, "candidates no longer available"},
      {"all made automatic",
       [](PickerControllerTest& t) { t.actions = {workspace("1", "Desk", true), workspace("2", "Sofa", true)}; },
       "candidates no longer available"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PickerControllerTest& t = *this;
    t.displays = kHere;
    t.available = true;
    t.actions = {workspace("1", "Desk"), workspace("2", "Sofa", false, 3)};
    // The first case leaves its offer open. Without this dismissal offerBoth() would replace it
    // and run its onClose after `closesBefore` was read, and the next case would count one close
    // too many.
    t.picker->dismiss("reset");
    const int closesBefore = t.closes;
    t.offerBoth();
    const std::size_t linesBefore = log.lines().size();
    c.change(t);
    t.picker->refreshCandidates();
    if (c.endReason) {
      EXPECT_FALSE(t.picker->offerID());
      EXPECT_EQ(t.closes, closesBefore + 1);
      ASSERT_EQ(log.lines().size(), linesBefore + 1);
      EXPECT_EQ(log.lines().back(), *c.endReason);
    } else {
      EXPECT_TRUE(t.picker->offerID());
      EXPECT_EQ(log.lines().size(), linesBefore);
    }
  }

  // A rename re-presents a shown picker with the new name; one workspace gone only drops its entry.
  picker->dismiss("reset");
  displays = kHere;
  available = true;
  actions = {workspace("1", "Desk"), workspace("2", "Sofa")};
  offerBoth();
  const UUID shown = *picker->presentationID();
  actions[0].name = "Desk at home";
  picker->refreshCandidates();
  EXPECT_EQ(picker->entries().peek()[0].name, "Desk at home");
  // A new presentation id means that anything still tied to the earlier showing no longer matches.
  EXPECT_NE(picker->presentationID(), shown);
  actions.erase(actions.begin());
  picker->refreshCandidates();
  ASSERT_EQ(picker->entries().peek().size(), 1u);
  EXPECT_EQ(picker->entries().peek()[0].name, "Sofa");
}

TEST_F(PickerControllerTest, ChoosingRestoresThroughTheOffer) {
  offerBoth();
  // An id that is not among the entries is refused before the restore callback is called, which is
  // why `chosen` below holds only the second choice.
  auto unknown = choose("workspace.place.9");
  ASSERT_TRUE(*unknown);
  EXPECT_FALSE(**unknown);

  auto result = choose("workspace.place.2");
  EXPECT_EQ(chosen, (std::vector<std::string>{"workspace.place.2"}));
  EXPECT_TRUE(picker->isRestoring().peek());
  EXPECT_FALSE(picker->hasDismissalTimer());
  EXPECT_TRUE(picker->show()) << "shows nothing new while restoring";
  picker->hidePresentation();
  EXPECT_TRUE(picker->isPresented().peek()) << "not hidden while restoring";
  auto again = choose("workspace.place.1");
  // The slot is filled although nobody called answer(), so the controller itself refused the
  // choice and no second promise is waiting.
  ASSERT_TRUE(*again);
  EXPECT_FALSE(**again) << "one restore at a time";
  advance(30);
  EXPECT_TRUE(picker->isPresented().peek()) << "no hide timer while restoring";

  answer(false);  // refused: the offer stays up with a fresh 10 seconds
  ASSERT_TRUE(*result);
  EXPECT_FALSE(**result);
  EXPECT_FALSE(picker->isRestoring().peek());
  EXPECT_TRUE(picker->isPresented().peek());
  EXPECT_EQ(picker->entries().peek().size(), 2u);
  EXPECT_TRUE(picker->hasDismissalTimer());
  EXPECT_EQ(closes, 0);

  // No progress was handed to the picker in this test, so there is no summary or result to keep
  // the offer open, and a successful answer ends it at once.
  auto done = choose("workspace.place.1");
  answer(true);  // nothing shown in the picker: the offer ends
  ASSERT_TRUE(*done);
  EXPECT_TRUE(**done);
  EXPECT_FALSE(picker->offerID());
  // One line for two restores: the refused one did not end the offer and so logged nothing.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"restore completed"}));
  EXPECT_EQ(closes, 1);
}

TEST_F(PickerControllerTest, AnOfferEndedWhileItsRestoreRunsIsLeftAlone) {
  offerBoth();
  auto result = choose("workspace.place.1");
  picker->dismiss("displays changed or triggers paused");
  offer({actions[1]});
  const auto newOffer = picker->offerID();
  // This answers the restore of the dismissed offer. A refusal normally brings its own offer back
  // with a fresh timer, so the controller has to notice that the current offer is a different one.
  answer(false);
  ASSERT_TRUE(*result);
  EXPECT_FALSE(**result);
  EXPECT_EQ(picker->offerID(), newOffer);
  EXPECT_TRUE(picker->isPresented().peek());
  // The one close comes from the dismissal. The late answer neither closes the old offer again nor
  // closes the new one.
  EXPECT_EQ(closes, 1);
}

TEST_F(PickerControllerTest, FeedbackOnlyForTheRestoreChosenHere) {
  auto other = std::make_shared<WorkspaceApplyProgress>("Other", true);
  offerBoth();
  EXPECT_FALSE(picker->trackProgress(other)) << "not restoring";
  // This replaces the offer above and starts a restore in the new one, so from here on the picker
  // tracks `progress` and not `other`.
  auto progress = restoring();
  EXPECT_EQ(picker->trackedProgress(), progress);
  const WorkspaceRestoredSummary summary("Desk", 1, {});
  // Outcomes are matched by the progress they belong to. `other` is not the tracked one, so both
  // calls return false and no toast is cleared to make room.
  EXPECT_FALSE(picker->presentRestoredSummary(summary, *other));
  EXPECT_FALSE(picker->presentResult(RuntimeToastContent(RuntimeToastContent::Kind::failed, "x"), *other));
  EXPECT_EQ(toastDismissals, 0);
  picker->yieldToOrdinaryFeedback();
  EXPECT_TRUE(picker->offerID()) << "a shown progress does not yield";
}

TEST_F(PickerControllerTest, SummaryEndsTheOfferAfterItsDelay) {
  const double twoLines = Appearance::current().toast.dismissDelay(true, false);
  for (const bool notes : {false, true}) {
    SCOPED_TRACE(notes ? "with notes" : "without notes");
    auto progress = restoring();
    const WorkspaceRestoredSummary summary("Desk", 2, notes ? std::vector<std::string>{"moved"} : std::vector<std::string>{});
    ASSERT_TRUE(picker->presentRestoredSummary(summary, *progress));
    // A successful answer would end the offer if nothing were shown. The virtual clock has not
    // moved since the summary appeared, so the delay below still counts from that moment.
    answer(true);
    EXPECT_TRUE(picker->offerID()) << "the summary holds the offer";
    picker->setHovered(true);  // the pointer does not hold a summary
    const double delay = notes ? twoLines : WorkspaceDisplayPickerController::kSummaryDelay;
    advance(delay - 0.1);
    EXPECT_TRUE(picker->offerID());
    advance(0.2);
    EXPECT_FALSE(picker->offerID());
    EXPECT_EQ(log.lines().back(), "restore completed");
  }
  EXPECT_EQ(toastDismissals, 2) << "an ordinary toast is cleared first";
  EXPECT_EQ(closes, 2);
}

TEST_F(PickerControllerTest, ResultTimersClicksAndYielding) {
  const auto& toast = Appearance::current().toast;
  const RuntimeToastContent oneLine(RuntimeToastContent::Kind::failed, "Restored 1 of 2 windows");
  const RuntimeToastContent twoLines(RuntimeToastContent::Kind::partial, "Restored 1 of 2 windows", "Mail didn’t open");
  const RuntimeToastContent clickable(RuntimeToastContent::Kind::partial, "Restored 1 of 2 windows", std::nullopt,
                                      RuntimeToastContent::OpenTarget::workspace("workspace.place.1"));
  struct Case {
    const char* name;
    RuntimeToastContent content;
    double delay;
  };
  // The delays are read from the current appearance rather than written as seconds, so the cases
  // hold for whatever values it has. Each is bracketed by 0.1 second on both sides.
  for (const Case& c : {Case{"one line", oneLine, toast.oneLineDismissDelay}, Case{"two lines", twoLines, toast.twoLineDismissDelay},
                        Case{"clickable", clickable, toast.clickableDismissDelay}}) {
    SCOPED_TRACE(c.name);
    auto progress = restoring();
    ASSERT_TRUE(picker->presentResult(c.content, *progress));
    answer(true);
    advance(c.delay - 0.1);
    EXPECT_TRUE(picker->offerID());
    advance(0.2);
    EXPECT_FALSE(picker->offerID());
    EXPECT_EQ(log.lines().back(), "result completed");
  }

  // A clickable result under the pointer stays until the pointer leaves, then the hover-exit delay.
  auto progress = restoring();
  // The pointer is already over the picker when the result arrives, and that counts as hovering
  // the result: it outlasts 60 seconds without a timer ending it.
  picker->setHovered(true);
  ASSERT_TRUE(picker->presentResult(clickable, *progress));
  answer(true);
  advance(60);
  EXPECT_TRUE(picker->offerID());
  picker->setHovered(false);
  advance(toast.hoverExitDismissDelay - 0.1);
  EXPECT_TRUE(picker->offerID());
  advance(0.2);
  EXPECT_EQ(log.lines().back(), "result completed");

  // Hovering a result that cannot be clicked does not hold it.
  progress = restoring();
  ASSERT_TRUE(picker->presentResult(oneLine, *progress));
  picker->setHovered(true);
  advance(toast.oneLineDismissDelay + 0.1);
  EXPECT_FALSE(picker->offerID());
  // The result's timer ended the offer while the restore was still waiting. Its promise must be
  // taken out now, because answer() settles the oldest one and would otherwise reach this restore
  // instead of the next.
  answer(true);

  // Clicks: only a shown result with a target ends the offer.
  progress = restoring();
  ASSERT_TRUE(picker->presentResult(clickable, *progress));
  // A click carries the content it was made on, and one that differs from the shown result is
  // ignored.
  picker->activateResult(oneLine);
  EXPECT_TRUE(picker->offerID()) << "not the shown result";
  picker->activateResult(clickable);
  EXPECT_FALSE(picker->offerID());
  EXPECT_EQ(log.lines().back(), "result opened");
  answer(true);
  progress = restoring();
  ASSERT_TRUE(picker->presentResult(oneLine, *progress));
  picker->activateResult(oneLine);
  EXPECT_TRUE(picker->offerID()) << "a result without a target ignores clicks";

  // Any ordinary toast ends a shown outcome; an offer that only lists workspaces stays.
  picker->yieldToOrdinaryFeedback();
  EXPECT_FALSE(picker->offerID());
  EXPECT_EQ(log.lines().back(), "replaced by ordinary feedback");
  answer(true);
  offerBoth();
  picker->yieldToOrdinaryFeedback();
  EXPECT_TRUE(picker->offerID());

  const std::size_t ended = log.lines().size();
  // Seven offers end in this test: three in the loop, one after hovering, one by its timer, one by
  // a click and one by yielding. The last offer is still open and counts in neither number. No
  // empty offer is made here, which would have closed without a line.
  EXPECT_EQ(static_cast<std::size_t>(closes), ended) << "one onClose per ended offer, one line each";
}

}  // namespace
}  // namespace quillmere
