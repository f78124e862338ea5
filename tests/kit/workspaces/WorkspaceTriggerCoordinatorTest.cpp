// The trigger coordinator on the virtual uptime clock against a scripted environment: when passes run,
// what they decide and log, busy retries, pauses, the wake cycle, and the per-application triggers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TriggerTestSupport.h"
#include "WorkspaceTestSupport.h"

namespace quillmere::trigger_test {
namespace {

using Info = DisplayTopology::DisplayInfo;
using T = WorkspaceTrigger;
using Event = WorkspaceSystemEvent;
using platform::Rect;

// The string "A" is the display's uuid, by which a display is recognised even when its frame
// changes: a laptop resized to 1512x982 still counts as the same one. The primary flag and the
// bounds also go into the logged text.
const Info kLaptop{Rect(0, 0, 1728, 1117), true, std::string("A"), std::nullopt, std::nullopt};
// Its left edge at x = 1728 is the laptop's width, so the two frames touch without overlapping.
const Info kMonitor{Rect(1728, 0, 2560, 1440), false, std::string("B"), std::nullopt, std::nullopt};
// The exact form in which passes log a display: uuid, then origin and size, then role, parted by
// bars. Displays are joined with "; ", so a change to that format breaks the log expectations
// throughout these tests.
const std::string kLaptopText = "A|0,0,1728x1117|primary";
const std::string kBothText = "A|0,0,1728x1117|primary; B|1728,0,2560x1440|secondary";

const std::string kDeskID = "workspace.place.11111111-1111-4111-8111-111111111111";
const std::string kHomeID = "workspace.place.22222222-2222-4222-8222-222222222222";

// Builds a catalog workspace bound to the given displays, with one slot per entry in bundleIDs, so
// a repeated bundle id gives several slots of one application. Slot ids are random on each call:
// two workspaces built from the same arguments share the action id but no slot ids.
CatalogAction workspace(const std::string& id, const std::string& name, std::vector<Info> displays, bool autoApply,
                        std::set<T> triggers, double updatedAt = 0,
                        std::vector<std::string> bundleIDs = {"com.example.editor"}) {
  WorkspaceContent content;
  for (const auto& b : bundleIDs) content.slots.push_back(workspace_test::slot(b));
  content.displayTopology = DisplayTopology{std::move(displays)};
  content.autoApplyOnTopologyMatch = autoApply;
  // An empty set leaves the triggers unset instead of storing an empty set. Such a workspace can
  // still restore on a display change through autoApply, or be offered when autoApply is off.
  if (!triggers.empty()) content.triggers = std::move(triggers);
  return CatalogAction{ActionID(id), name, CatalogActionContent(std::move(content)), 0, updatedAt};
}

// Starts each test with the laptop alone. No coordinator exists until a test calls makeCoordinator
// or startNormally, so the environment can be scripted first.
class TriggerCoordinatorTest : public CoordinatorTest {
 protected:
  TriggerCoordinatorTest() { environment->displays = {kLaptop}; }
  // Starts without a login pass. The displays present now become the handled baseline, and a later
  // pass sees a display change only against them, so actions and displays belonging to the
  // starting state must be set before this call.
  void startNormally() {
    makeCoordinator();
    coordinator->start(false);
  }
  // The displays are replaced before the event is sent, because the event carries no display data
  // and the coordinator has to read the new set from the environment.
  void connectMonitor() {
    environment->displays = {kLaptop, kMonitor};
    coordinator->handle(Event::screenParametersChanged);
  }
  void disconnectMonitor() {
    environment->displays = {kLaptop};
    coordinator->handle(Event::screenParametersChanged);
  }
};

// ---- Display changes ----------------------------------------------------------------------------------------

TEST_F(TriggerCoordinatorTest, ABurstOfDisplayChangesIsOnePassOneSecondAfterTheLast) {
  // An empty trigger set with autoApply on means that only the display change itself can cause
  // this restore.
  environment->actions = {workspace(kDeskID, "Desk", {kLaptop, kMonitor}, true, {})};
  startNormally();
  EXPECT_EQ(coordinator->lastHandledSignature(), WorkspaceDisplaySignature({kLaptop})) << "start counts as handled";
  connectMonitor();
  advance(0.4);
  coordinator->handle(Event::screenParametersChanged);
  advance(0.4);
  coordinator->handle(Event::screenParametersChanged);
  // Each event restarts the one-second debounce. The events come at 0, 0.4 and 0.8 s, so the pass
  // is due at 1.8 s; this step stops at 1.79 s, where a debounce counted from the first event
  // would already have fired.
  advance(0.99);
  EXPECT_TRUE(environment->applies.empty());
  advance(0.01);
  ASSERT_EQ(environment->applies.size(), 1u) << "at 1.8 s";
  EXPECT_EQ(environment->applies[0].workspaceID, kDeskID);
  EXPECT_EQ(environment->applies[0].source, TriggerSource::displayTopologyChange);
  EXPECT_FALSE(environment->applies[0].waitsForAppWindows);
  EXPECT_EQ(environment->applies[0].slotIDs, std::nullopt);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"displayConfiguration (" + kBothText + "); applying 'Desk'"}));
  EXPECT_EQ(coordinator->passCount(), 1);
  // Advancing by zero runs the work already due without moving the clock. The apply's completion
  // is delivered through the loop, so the in-flight count is read only after this.
  advance(0);
  EXPECT_EQ(coordinator->inFlightCount(), 0u) << "the finished apply leaves inFlight";
}

// Each case starts on the laptop, switches to the displays in "after" and compares the complete
// log of the pass. In the rearranged case autoApply is on, yet nothing restores, since the uuid
// set is unchanged and only the bounds differ. In the last case the update times 1 and 2 decide
// for 'Home', although 'Desk' comes first in the catalog.
TEST_F(TriggerCoordinatorTest, PassLogLines) {
  struct Case {
    const char* name;
    std::vector<CatalogAction> actions;
    std::vector<Info> after;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"other displays, nothing saved for them", {workspace(kDeskID, "Desk", {kLaptop}, true, {})}, {kLaptop, kMonitor},
       {"displayConfiguration (" + kBothText + "); no workspace bound to these displays has it on"}},
      {"the same displays rearranged",
       {workspace(kDeskID, "Desk", {kLaptop}, true, {T::wake})},
       {Info{Rect(0, 0, 1512, 982), true, std::string("A"), std::nullopt, std::nullopt}},
       {"Same displays with new bounds or arrangement (A|0,0,1512x982|primary); not restoring"}},
      {"several bound: the most recently updated wins",
       {workspace(kDeskID, "Desk", {kLaptop, kMonitor}, true, {}, 1), workspace(kHomeID, "Home", {kLaptop, kMonitor}, true, {}, 2)},
       {kLaptop, kMonitor},
       {"Several workspaces are bound to these displays; using most recently updated 'Home' over 'Desk'",
        "displayConfiguration (" + kBothText + "); applying 'Home'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A log for each case, so that lines of earlier cases do not enter the whole-list comparison
    // below.
    TriggerLog caseLog;
    environment->actions = c.actions;
    environment->displays = {kLaptop};
    // Makes a new coordinator for each case, after the displays are back to the laptop. Otherwise
    // the displays handled in the previous case would be the baseline of this one.
    startNormally();
    environment->displays = c.after;
    coordinator->handle(Event::screenParametersChanged);
    advance(1);
    EXPECT_EQ(caseLog.lines(), c.lines);
  }
}

// An offer belongs to the displays it was made for. The coordinator has to tell a close of the
// current offer from a close of one it has already dismissed, or a late callback would clear the
// newer offer's state.
TEST_F(TriggerCoordinatorTest, AnOfferIsDismissedWhenTheDisplaysChangeAndALateCloseOfAnOlderOfferKeepsTheNewer) {
  // 'Home' has a wake trigger, but no wake happens here, so it does not restore by itself and is
  // offered along with 'Desk'.
  environment->actions = {workspace(kDeskID, "Desk", {kLaptop, kMonitor}, false, {}),
                          workspace(kHomeID, "Home", {kLaptop, kMonitor}, false, {T::wake})};
  startNormally();
  connectMonitor();
  advance(1);
  ASSERT_EQ(environment->offers.size(), 1u);
  EXPECT_EQ(environment->offers[0].size(), 2u);
  EXPECT_EQ(log.lines().back(), "displayConfiguration (" + kBothText +
                                    "); 2 workspace(s) saved for these displays, none restores automatically; offering 'Desk', 'Home'");
  EXPECT_EQ(coordinator->offeredPickerSignature(), WorkspaceDisplaySignature({kLaptop, kMonitor}));
  // Kept aside because the second offer replaces the environment's closeOffer. Calling this copy
  // later stands for the first picker reporting its close too late.
  auto firstClose = environment->closeOffer;

  // The dismissal comes from the event itself and does not wait for the debounced pass, so a
  // picker for displays that are gone does not linger for another second.
  disconnectMonitor();
  EXPECT_EQ(environment->dismissals, (std::vector<std::string>{"displays changed or triggers paused"})) << "at once";
  EXPECT_EQ(coordinator->offeredPickerSignature(), std::nullopt);
  advance(1);
  connectMonitor();
  advance(1);
  ASSERT_EQ(environment->offers.size(), 2u);
  EXPECT_EQ(coordinator->pickerOfferCount(), 2);
  firstClose();  // the first offer's close, late
  EXPECT_TRUE(coordinator->offeredPickerSignature().has_value());
  environment->closeOffer();
  EXPECT_FALSE(coordinator->offeredPickerSignature().has_value());
}

// ---- Login ----------------------------------------------------------------------------------------------------

TEST_F(TriggerCoordinatorTest, TheLoginPassRunsAtTheFirstStableCheckAndWaitsForWindows) {
  // autoApply is off, so the login trigger alone can restore. 'Desk' is bound to the laptop only
  // and must lose once the monitor is there.
  environment->actions = {workspace(kDeskID, "Desk", {kLaptop}, false, {T::login})};
  makeCoordinator();
  coordinator->start(true);
  EXPECT_TRUE(coordinator->isLoginPassPending());
  // A display change during the login wait only changes state: the login pass sees it.
  environment->displays = {kLaptop, kMonitor};
  // The login wait compares the displays once a second and needs two equal readings in a row. The
  // change falls before the check at 1 s, so that check fails and the pass runs at the one at 2 s.
  coordinator->handle(Event::screenParametersChanged);
  advance(1);
  EXPECT_TRUE(environment->applies.empty()) << "the first check saw a change";
  // Added between the two checks: the pass reads the catalog when it runs, not when the
  // coordinator starts.
  environment->actions.push_back(workspace(kHomeID, "Home", {kLaptop, kMonitor}, false, {T::login}));
  advance(1);
  ASSERT_EQ(environment->applies.size(), 1u);
  EXPECT_EQ(environment->applies[0].workspaceID, kHomeID);
  EXPECT_TRUE(environment->applies[0].waitsForAppWindows);
  EXPECT_EQ(environment->applies[0].source, TriggerSource::workspaceAutomation);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"login launch, login (" + kBothText + "); applying 'Home'"}))
      << "the first pass has no previous displays: login, not a display change";
  EXPECT_FALSE(coordinator->isLoginPassPending());
}

TEST_F(TriggerCoordinatorTest, DisplaysStillChangingAtTheLoginDeadlineContinueAfterTenSeconds) {
  environment->actions = {workspace(kDeskID, "Desk", {kLaptop}, false, {T::login})};
  makeCoordinator();
  coordinator->start(true);
  // Widens the laptop every half second without sending an event, so each one-second check finds a
  // frame different from the last and the wait can end only at its deadline.
  auto flicker = loop.every(platform::seconds(0.5), [&] {
    environment->displays[0].frame.size.width += 1;
  });
  advance(9.99);
  EXPECT_TRUE(environment->applies.empty());
  advance(0.01);
  flicker.cancel();
  EXPECT_EQ(log.lines().front(), "Displays still changing at the login deadline; continuing");
  EXPECT_EQ(environment->applies.size(), 1u) << "the resized laptop keeps its uuid: the same displays";
  EXPECT_FALSE(coordinator->isLoginPassPending());
}

// A login pass that finds the triggers unavailable is used up, not postponed. Its displays still
// count as handled, so once the reasons clear, the same displays are no change and autoApply has
// nothing to act on.
TEST_F(TriggerCoordinatorTest, UnavailableAtLoginSkipsTheLoginPassForGood) {
  environment->actions = {workspace(kDeskID, "Desk", {kLaptop}, true, {T::login})};
  environment->reasons = {"Accessibility not trusted"};
  makeCoordinator();
  coordinator->start(true);
  advance(1);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"Login pass skipped: Accessibility not trusted"}));
  EXPECT_EQ(coordinator->lastHandledSignature(), WorkspaceDisplaySignature({kLaptop}));
  // With several reasons the log lists them in the order given, joined by commas. The prefix is
  // now the plain "Skipped", since the login pass is already over.
  environment->reasons = {"global switch off", "Accessibility not trusted"};
  coordinator->handle(Event::screenParametersChanged);
  advance(1);
  EXPECT_EQ(log.lines().back(), "Skipped: global switch off, Accessibility not trusted");
  environment->reasons.clear();
  coordinator->handle(Event::screenParametersChanged);
  advance(1);
  EXPECT_TRUE(environment->applies.empty()) << "no later pass is a login pass";
}

// A restore the user asked for takes precedence over the automatic one: the pending login pass is
// dropped at once, with a log line. The two seconds that follow run past the stable check at 1 s
// that would have applied 'Desk'.
TEST_F(TriggerCoordinatorTest, AnExplicitRestoreCancelsTheLoginPass) {
  environment->actions = {workspace(kDeskID, "Desk", {kLaptop}, false, {T::login})};
  makeCoordinator();
  coordinator->start(true);
  coordinator->explicitRestoreDidRun();
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"Login pass cancelled: an explicit restore ran first"}));
  advance(2);
  EXPECT_TRUE(environment->applies.empty());
}

// ---- Busy ---------------------------------------------------------------------------------------------------

TEST_F(TriggerCoordinatorTest, APassWhileApplyingRepeatsAfterASecondAndKeepsTheLoginPrefix) {
  // The environment reports a running apply before the pass is due. The pass at 1 s and its repeat
  // at 2 s find it busy and decide nothing, and the third at 3 s applies. The login state has to
  // outlive these repeats, or the last pass would have neither the login trigger nor its log
  // prefix.
  environment->actions = {workspace(kDeskID, "Desk", {kLaptop}, false, {T::login})};
  environment->applying = true;
  makeCoordinator();
  coordinator->start(true);
  advance(1);
  EXPECT_TRUE(environment->applies.empty());
  EXPECT_EQ(coordinator->passCount(), 0) << "a busy pass does not count";
  advance(1);
  EXPECT_TRUE(environment->applies.empty());
  environment->applying = false;
  advance(1);
  ASSERT_EQ(environment->applies.size(), 1u);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"login launch, login (" + kLaptopText + "); applying 'Desk'"}));
}

// Here the pass itself ran and only its apply was turned down. The coordinator puts the handled
// displays back to the laptop, so a second later laptop plus monitor is again a display change.
// Without that, the retry would see no difference and the restore would be lost.
TEST_F(TriggerCoordinatorTest, ABusyRefusalRetriesTheSameChangeOneSecondLater) {
  environment->actions = {workspace(kDeskID, "Desk", {kLaptop, kMonitor}, true, {})};
  environment->applyAnswers = {WorkspaceApplyRefusal::busy};
  startNormally();
  connectMonitor();
  advance(1);
  ASSERT_EQ(environment->applies.size(), 1u);
  EXPECT_EQ(log.lines().back(), "'Desk' not applied: another apply was running; retrying");
  EXPECT_EQ(coordinator->lastHandledSignature(), WorkspaceDisplaySignature({kLaptop})) << "set back";
  advance(1);
  ASSERT_EQ(environment->applies.size(), 2u) << "the retry sees the same change";
  EXPECT_EQ(environment->applies[1].source, TriggerSource::displayTopologyChange);

  // Other refusals are not the coordinator's business.
  environment->applyAnswers = {WorkspaceApplyRefusal::notFound};
  disconnectMonitor();
  advance(1);
  connectMonitor();
  advance(1);
  advance(5);
  EXPECT_EQ(environment->applies.size(), 3u);
}

// A busy refusal is retried only while its pass is still the latest. Pass 1 applied 'Desk' for
// both displays and pass 2 has since applied 'Home' for the laptop; retrying pass 1 would undo the
// newer decision with a workspace for displays that are gone.
TEST_F(TriggerCoordinatorTest, ALateBusyRefusalOfAnOlderPassDoesNothing) {
  environment->actions = {workspace(kDeskID, "Desk", {kLaptop, kMonitor}, true, {}),
                          workspace(kHomeID, "Home", {kLaptop}, true, {})};
  // Applies stay unanswered until releaseApply, which answers the oldest first, so both passes can
  // be in flight together.
  environment->holdApplies = true;
  startNormally();
  connectMonitor();
  advance(1);
  disconnectMonitor();
  advance(1);
  ASSERT_EQ(environment->applies.size(), 2u);
  EXPECT_EQ(coordinator->inFlightCount(), 2u);
  environment->releaseApply(WorkspaceApplyRefusal::busy);  // pass 1's apply
  // Three seconds is well beyond the one-second retry delay, so a retry wrongly scheduled would
  // show up as a third apply.
  advance(3);
  EXPECT_EQ(environment->applies.size(), 2u);
  EXPECT_EQ(log.lines().size(), 2u) << "no retry line";
  environment->releaseApply(WorkspaceApplyReport{});
  advance(0);
  EXPECT_EQ(coordinator->inFlightCount(), 0u);
}

// One pass can carry login and wake together, and a busy refusal must restore all it used up: the
// pending login pass, the wake triggers and the wake cycle. Were any of these lost, the retry
// would run without the window wait or without its wake trigger.
TEST_F(TriggerCoordinatorTest, ABusyRefusalOfALoginAndWakePassRetriesItAsALoginPassWithItsWakeTriggers) {
  environment->actions = {workspace(kDeskID, "Desk", {kLaptop}, false, {T::login, T::wake})};
  environment->applyAnswers = {WorkspaceApplyRefusal::busy};
  makeCoordinator();
  coordinator->start(true);
  coordinator->handle(Event::didWake);  // during the login wait: only state
  advance(1);
  ASSERT_EQ(environment->applies.size(), 1u);
  EXPECT_TRUE(environment->applies[0].waitsForAppWindows);
  EXPECT_FALSE(coordinator->isWakeCycleConsumed()) << "the refused restore gives the wake cycle back";
  EXPECT_TRUE(coordinator->isLoginPassPending());
  EXPECT_EQ(coordinator->pendingWakeTriggers(), (std::set<T>{T::wake}));

  // The debounce, then one stability check (the wake deadline is now): a second later each.
  advance(1.99);
  // The refusal came at 1 s. One second of debounce and one of stability check put the retry at 3
  // s, so at 2.99 s there is still only the first apply.
  EXPECT_EQ(environment->applies.size(), 1u);
  advance(0.01);
  ASSERT_EQ(environment->applies.size(), 2u);
  EXPECT_TRUE(environment->applies[1].waitsForAppWindows);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"login launch, login+wake (" + kLaptopText + "); applying 'Desk'",
                                                   "'Desk' not applied: another apply was running; retrying",
                                                   "login launch, login+wake (" + kLaptopText + "); applying 'Desk'"}));
  EXPECT_TRUE(coordinator->isWakeCycleConsumed());
  EXPECT_FALSE(coordinator->isLoginPassPending());
}

// ---- Wake, unlock and sleep -----------------------------------------------------------------------------------

TEST_F(TriggerCoordinatorTest, WakeThenUnlockIsOnePassAfterTheDebounceAndAStableCheck) {
  // Both triggers are on, so two separate passes would give two applies. The unlock at 0.5 s
  // restarts the debounce, which ends at 1.5 s, and the stability check follows at 2.5 s.
  environment->actions = {workspace(kDeskID, "Desk", {kLaptop}, false, {T::wake, T::unlock})};
  startNormally();
  coordinator->handle(Event::didWake);
  advance(0.5);
  coordinator->handle(Event::unlocked);
  advance(1.99);
  EXPECT_TRUE(environment->applies.empty());
  advance(0.01);
  ASSERT_EQ(environment->applies.size(), 1u) << "about 2.5 s after the wake";
  EXPECT_EQ(environment->applies[0].source, TriggerSource::workspaceAutomation);
  // Triggers are not logged in order of arrival: the wake came first, yet "unlock" is written
  // before it.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"unlock+wake (" + kLaptopText + "); applying 'Desk'"}));
  EXPECT_TRUE(coordinator->isWakeCycleConsumed());

  // The cycle is consumed: another wake runs a pass without wake triggers, which does nothing.
  coordinator->handle(Event::didWake);
  advance(3);
  EXPECT_EQ(environment->applies.size(), 1u);
  // After lock and unlock, wake triggers count again.
  coordinator->handle(Event::willSleepOrLock);
  coordinator->handle(Event::unlocked);
  // One second of debounce and one of stability check after the unlock.
  advance(2);
  EXPECT_EQ(environment->applies.size(), 2u);
}

// The deadline counts from the wake event, so the debounce is part of the ten seconds and not
// added to them. Displays that never settle therefore delay the restore but cannot block it.
TEST_F(TriggerCoordinatorTest, TheWakeWaitEndsAtTheDeadlineTenSecondsAfterTheFirstWake) {
  environment->actions = {workspace(kDeskID, "Desk", {kLaptop}, false, {T::wake})};
  startNormally();
  coordinator->handle(Event::didWake);
  // Moves the laptop down by a point every half second, so no two successive stability checks
  // agree.
  auto flicker = loop.every(platform::seconds(0.5), [&] { environment->displays[0].name = "x"; ++environment->displays[0].frame.origin.y; });
  advance(9.99);
  EXPECT_TRUE(environment->applies.empty());
  advance(0.01);
  flicker.cancel();
  EXPECT_EQ(log.lines().front(), "Displays still changing at the wake deadline; continuing");
  EXPECT_EQ(environment->applies.size(), 1u) << "the first check at the deadline, 10 s after the wake";
}

TEST_F(TriggerCoordinatorTest, SleepDuringAWakeWaitDropsTheWakeButNotAPendingDisplayChange) {
  environment->actions = {workspace(kDeskID, "Desk", {kLaptop}, false, {T::wake}),
                          workspace(kHomeID, "Home", {kLaptop, kMonitor}, true, {})};
  startNormally();
  coordinator->handle(Event::didWake);
  // The debounce of the wake ended at 1 s and its first stability check is due at 2 s, so the
  // monitor and the sleep both arrive in the middle of the wait.
  advance(1.5);  // the stability wait runs
  connectMonitor();
  coordinator->handle(Event::willSleepOrLock);
  EXPECT_TRUE(coordinator->pendingWakeTriggers().empty());
  // The display change at 1.5 s leads to a pass at 2.5 s. 'Home' restores through autoApply alone,
  // and the log names no wake because the sleep cleared that trigger.
  advance(1);
  ASSERT_EQ(environment->applies.size(), 1u);
  EXPECT_EQ(environment->applies[0].workspaceID, kHomeID);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"displayConfiguration (" + kBothText + "); applying 'Home'"}));
}

// A wake that restored nothing is kept as unused, and an explicit restore limits where it may
// still act: it must not overwrite the displays the user has just arranged, even if a workspace
// bound to them gets a wake trigger afterwards.
TEST_F(TriggerCoordinatorTest, UnusedWakeTriggersDoNotFireOnTheDisplaysOfAnExplicitRestore) {
  // Wake on the laptop with only an offerable workspace: nothing restores, the wake stays unused.
  environment->actions = {workspace(kDeskID, "Desk", {kLaptop}, false, {})};
  startNormally();
  coordinator->handle(Event::didWake);
  // The wake pass runs at 2 s, after debounce and stability check. It makes no offer, as the
  // displays did not change.
  advance(2);
  EXPECT_EQ(coordinator->unusedWakeTriggers(), (std::set<T>{T::wake}));
  EXPECT_EQ(log.lines().back(), "wake (" + kLaptopText + "); no workspace bound to these displays has it on");
  coordinator->explicitRestoreDidRun();
  // From now on 'Desk' would accept a wake on the laptop. Connecting and disconnecting the monitor
  // brings a pass on exactly those displays, the one case where the kept wake could fire.
  environment->actions = {workspace(kDeskID, "Desk", {kLaptop}, false, {T::wake})};
  connectMonitor();
  advance(1);
  disconnectMonitor();
  advance(1);
  EXPECT_TRUE(environment->applies.empty()) << "the unused wake does not fire on the explicitly restored displays";
}

// ---- Pauses -------------------------------------------------------------------------------------------------

TEST_F(TriggerCoordinatorTest, PausesAreCountedAndOnlyTheLastResumeRunsTheDeferredPass) {
  // Two pauses for the same reason need two resumes. The display change made meanwhile is
  // remembered, and its pass is due one second after the second resume, not at once and not
  // counted from the change.
  environment->actions = {workspace(kDeskID, "Desk", {kLaptop, kMonitor}, true, {})};
  startNormally();
  coordinator->pause(WorkspaceTriggerPauseReason::onScreenEditor);
  coordinator->pause(WorkspaceTriggerPauseReason::onScreenEditor);
  connectMonitor();
  advance(2);
  EXPECT_TRUE(environment->applies.empty());
  coordinator->resume(WorkspaceTriggerPauseReason::onScreenEditor);
  advance(2);
  EXPECT_TRUE(coordinator->isPaused());
  EXPECT_TRUE(environment->applies.empty());
  coordinator->resume(WorkspaceTriggerPauseReason::onScreenEditor);
  coordinator->resume(WorkspaceTriggerPauseReason::onScreenEditor);  // without a pause: nothing
  advance(0.99);
  EXPECT_TRUE(environment->applies.empty());
  advance(0.01);
  EXPECT_EQ(environment->applies.size(), 1u) << "1.0 s after the last resume";
}

// A picker must not stay open over whatever caused the pause. The dismissal text is the same one a
// display change gives.
TEST_F(TriggerCoordinatorTest, APauseDismissesTheOffer) {
  environment->actions = {workspace(kDeskID, "Desk", {kLaptop, kMonitor}, false, {})};
  startNormally();
  connectMonitor();
  advance(1);
  ASSERT_EQ(environment->offers.size(), 1u);
  coordinator->pause(WorkspaceTriggerPauseReason::onScreenEditor);
  EXPECT_EQ(environment->dismissals, (std::vector<std::string>{"displays changed or triggers paused"}));
}

// ---- Application launches ---------------------------------------------------------------------------------

class AppTriggerTest : public TriggerCoordinatorTest {
 protected:
  // Two editor slots and one mail slot, with the workspace already in use, which the launch and
  // window triggers need. The coordinator is running when the test body begins, and what the tests
  // change in the environment afterwards is picked up when an event or timer reads it.
  AppTriggerTest() {
    environment->actions = {workspace(kDeskID, "Desk", {kLaptop}, false, {T::appLaunch, T::windowOpens}, 0,
                                      {"com.example.editor", "com.example.editor", "com.example.mail"})};
    environment->inUse = kDeskID;
    startNormally();
  }
  // Slot ids are random, so expectations look them up here. It reads the first action as it stands
  // at the call: after a test replaces the actions, the result holds the ids of the new workspace.
  std::set<UUID> slotsOf(const std::string& bundleID) const {
    std::set<UUID> out;
    for (const auto& s : environment->actions[0].content.workspace()->slots)
      if (s.app.bundleID == bundleID) out.insert(s.id);
    return out;
  }
};

TEST_F(AppTriggerTest, ALaunchIsPolledEveryQuarterSecondAndAppliesItsSlotsOnceAWindowShows) {
  coordinator->applicationLaunched(std::string("com.example.editor"), 501, true);
  // The first check, at 0.25 s, finds no window and the poll stays pending. The window set below
  // exists before the check at 0.5 s, but nothing is applied at 0.49 s because only a check looks
  // for it.
  advance(0.25);
  EXPECT_EQ(coordinator->pendingLaunchPollCount(), 1u);
  environment->pidsWithWindows = {501};
  advance(0.24);
  EXPECT_TRUE(environment->applies.empty());
  advance(0.01);
  ASSERT_EQ(environment->applies.size(), 1u) << "the second check, at 0.5 s";
  EXPECT_EQ(environment->applies[0].slotIDs, slotsOf("com.example.editor"));
  // No window filter: a launch places the application's slots as a whole, whereas a new window
  // names the windows it may move.
  EXPECT_EQ(environment->applies[0].onlyWindowIDs, std::nullopt);
  EXPECT_EQ(environment->applies[0].source, TriggerSource::workspaceAutomation);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"com.example.editor launched; applying its 2 slot(s) of 'Desk'"}));
}

// Each case breaks a single condition of a launch that would otherwise apply. The process already
// has a window, so only the rule under test can prevent the apply, and no poll may be left behind.
TEST_F(AppTriggerTest, LaunchesThatDoNotConcernTheWorkspaceInUseAreIgnored) {
  struct Case {
    const char* name;
    std::optional<std::string> bundleID;
    bool isRegular;
    std::function<void(ScriptedEnvironment&)> setUp;
  };
  const Case cases[] = {
      {"no bundle id", std::nullopt, true, [](ScriptedEnvironment&) {}},
      {"not regular", std::string("com.example.editor"), false, [](ScriptedEnvironment&) {}},
      {"no slot of it", std::string("com.example.other"), true, [](ScriptedEnvironment&) {}},
      {"applying", std::string("com.example.editor"), true, [](ScriptedEnvironment& e) { e.applying = true; }},
      {"dormant", std::string("com.example.editor"), true, [](ScriptedEnvironment& e) { e.dormant = true; }},
      {"no workspace in use", std::string("com.example.editor"), true, [](ScriptedEnvironment& e) { e.inUse.reset(); }},
      {"unavailable", std::string("com.example.editor"), true, [](ScriptedEnvironment& e) { e.reasons = {"global switch off"}; }},
      {"without appLaunch", std::string("com.example.editor"), true,
       [](ScriptedEnvironment& e) { e.actions = {workspace(kDeskID, "Desk", {kLaptop}, false, {T::windowOpens})}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The coordinator is shared by the cases, so the whole environment is copied here and put back
    // at the end of each; otherwise one case's change would hide the next one's result.
    auto saved = *environment;
    c.setUp(*environment);
    environment->pidsWithWindows = {501};
    coordinator->applicationLaunched(c.bundleID, 501, c.isRegular);
    advance(1);
    EXPECT_TRUE(environment->applies.empty());
    EXPECT_EQ(coordinator->pendingLaunchPollCount(), 0u);
    *environment = saved;
  }
}

TEST_F(AppTriggerTest, NoWindowWithinSixSecondsIsLoggedAndAQuitEndsThePollSilently) {
  coordinator->applicationLaunched(std::string("com.example.editor"), 501, true);
  advance(5.99);
  EXPECT_TRUE(log.lines().empty());
  // Checks fall on quarter seconds. This brings the clock to 6.26 s, past those at 6.0 and 6.25 s,
  // so the timeout is logged whichever of them notices it.
  advance(0.27);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"No window from pid=501 within 6.0s; not applying"}));
  EXPECT_TRUE(environment->applies.empty());

  coordinator->applicationLaunched(std::string("com.example.mail"), 502, true);
  advance(1);
  coordinator->applicationTerminated(502);
  // The window appears only after the quit. A poll still alive would apply the mail slot, or, had
  // it found nothing, log a second timeout within the ten seconds.
  environment->pidsWithWindows = {502};
  advance(10);
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(environment->applies.empty());
}

// Polls are kept per process, so a repeated notification restarts the one for 501 instead of
// adding another. The poll also belongs to the workspace in use at the launch: when that changes,
// it ends without an apply or a log line, even though the window is there.
TEST_F(AppTriggerTest, ASecondLaunchNotificationReplacesThePollAndAnotherWorkspaceInUseStopsIt) {
  coordinator->applicationLaunched(std::string("com.example.editor"), 501, true);
  advance(0.1);
  coordinator->applicationLaunched(std::string("com.example.editor"), 501, true);
  EXPECT_EQ(coordinator->pendingLaunchPollCount(), 1u);
  environment->pidsWithWindows = {501};
  environment->inUse = kHomeID;  // another workspace became the one in use meanwhile
  advance(1);
  EXPECT_TRUE(environment->applies.empty());
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(AppTriggerTest, ALaunchDuringAPauseIsReplayedAndPolledAfreshAtTheLastResume) {
  coordinator->pause(WorkspaceTriggerPauseReason::onScreenEditor);
  coordinator->applicationLaunched(std::string("com.example.editor"), 501, true);
  coordinator->applicationLaunched(std::string("com.example.mail"), 502, true);
  // Ten seconds exceeds the six-second limit of a poll. The launches still count, because their
  // time starts at the resume and not at the launch.
  advance(10);
  EXPECT_EQ(coordinator->pendingLaunchPollCount(), 0u);
  coordinator->resume(WorkspaceTriggerPauseReason::onScreenEditor);
  EXPECT_EQ(coordinator->pendingLaunchPollCount(), 2u);
  environment->pidsWithWindows = {501, 502};
  advance(0.25);
  ASSERT_EQ(environment->applies.size(), 2u);
  EXPECT_EQ(environment->applies[0].slotIDs, slotsOf("com.example.editor")) << "ascending process ids";
  EXPECT_EQ(environment->applies[1].slotIDs, slotsOf("com.example.mail"));
}

// Unlike a display or login pass, a launch apply is tried once. Five seconds is far longer than
// the one-second delay after which a pass would have been retried.
TEST_F(AppTriggerTest, ABusyRefusalOfALaunchApplyIsNotRetried) {
  environment->applyAnswers = {WorkspaceApplyRefusal::busy};
  environment->pidsWithWindows = {501};
  coordinator->applicationLaunched(std::string("com.example.editor"), 501, true);
  advance(5);
  EXPECT_EQ(environment->applies.size(), 1u);
}

// ---- New windows ------------------------------------------------------------------------------------------

TEST_F(AppTriggerTest, WindowsOfABurstAreOnePlacementOfTheMatchedWindows) {
  EXPECT_EQ(coordinator->windowWatchList(), (std::set<std::string>{"com.example.editor", "com.example.mail"}));
  const auto slots = slotsOf("com.example.editor");
  // The scripted answer gives one of the two editor slots and windows 4021 and 4022. Window 4023
  // is left without a slot, which leads to the "not placed" line.
  environment->targets = {{*slots.begin()}, {4021, 4022}};
  coordinator->windowOpened(std::string("com.example.editor"), 4022u);
  advance(0.1);
  coordinator->windowOpened(std::string("com.example.editor"), 4023u);
  advance(0.1);
  coordinator->windowOpened(std::string("com.example.editor"), 4021u);
  coordinator->windowOpened(std::string("com.example.other"), 9u);
  coordinator->windowOpened(std::string("com.example.editor"), std::nullopt);
  // The batch closes 0.3 s after its first window, and later ones do not extend it, unlike the
  // display debounce. The clock stands at 0.29 s here; the last window came at 0.2 s and is still
  // included.
  advance(0.09);
  EXPECT_TRUE(environment->targetQueries.empty());
  advance(0.01);
  ASSERT_EQ(environment->targetQueries.size(), 1u) << "0.3 s after the first";
  // The ids are asked for in ascending order although they arrived as 4022, 4023, 4021. The window
  // of an application outside the watch list and the one without an id are absent.
  EXPECT_EQ(environment->targetQueries[0], (std::vector<std::uint32_t>{4021, 4022, 4023}));
  ASSERT_EQ(environment->applies.size(), 1u);
  EXPECT_EQ(environment->applies[0].slotIDs, (std::set<UUID>{*slots.begin()}));
  EXPECT_EQ(environment->applies[0].onlyWindowIDs, (std::set<std::uint32_t>{4021, 4022}));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "New com.example.editor window(s) [4023] not placed: no matching slot",
                             "New com.example.editor window(s) [4021, 4022]; placing into 1 slot(s) of 'Desk'"}));
  advance(0);
  EXPECT_EQ(coordinator->inFlightCount(), 0u);
}

// A window that opens during a restore is dropped on arrival and not queued, so ending the restore
// does not bring it back. The second window meets a workspace without the windowOpens trigger,
// where the watch list is empty.
TEST_F(AppTriggerTest, NewWindowsAreIgnoredWhileARestoreRunsAndWithoutTheTrigger) {
  environment->applying = true;
  coordinator->windowOpened(std::string("com.example.editor"), 1u);
  environment->applying = false;
  environment->actions = {workspace(kDeskID, "Desk", {kLaptop}, false, {T::appLaunch})};
  EXPECT_TRUE(coordinator->windowWatchList().empty());
  coordinator->windowOpened(std::string("com.example.editor"), 2u);
  advance(1);
  EXPECT_TRUE(environment->targetQueries.empty());
}

// Finding the targets takes time, and the workspace can be edited before the answer comes. The
// answer then names slots of the old content, so the placement is dropped without a log line and
// must also leave the in-flight set.
TEST_F(AppTriggerTest, AnEditWhileTheTargetsAreReadDropsThePlacement) {
  environment->targets = {slotsOf("com.example.mail"), {7}};
  environment->holdTargets = true;
  coordinator->windowOpened(std::string("com.example.mail"), 7u);
  advance(0.3);
  ASSERT_EQ(environment->targetQueries.size(), 1u);
  // Same id and name, but one editor slot fewer and new random slot ids, so the mail slot named in
  // the held answer no longer exists.
  auto edited = workspace(kDeskID, "Desk", {kLaptop}, false, {T::appLaunch, T::windowOpens}, 0,
                          {"com.example.editor", "com.example.mail"});
  environment->actions = {edited};
  environment->releaseTargets();
  advance(0);
  EXPECT_TRUE(environment->applies.empty());
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(coordinator->inFlightCount(), 0u);
}

// Windows opened during a pause are collected, not dropped as they are during a restore. The 0.3 s
// of the batch begin at the resume, and both windows go into a single query and a single
// placement.
TEST_F(AppTriggerTest, NewWindowsDuringAPauseWaitForTheLastResume) {
  environment->targets = {slotsOf("com.example.mail"), {7, 8}};
  coordinator->pause(WorkspaceTriggerPauseReason::onScreenEditor);
  coordinator->windowOpened(std::string("com.example.mail"), 7u);
  coordinator->windowOpened(std::string("com.example.mail"), 8u);
  advance(1);
  EXPECT_TRUE(environment->targetQueries.empty());
  coordinator->resume(WorkspaceTriggerPauseReason::onScreenEditor);
  advance(0.3);
  ASSERT_EQ(environment->targetQueries.size(), 1u);
  EXPECT_EQ(environment->targetQueries[0], (std::vector<std::uint32_t>{7, 8}));
  EXPECT_EQ(environment->applies.size(), 1u);
}

// Leaves a launch poll, a window batch and a wake wait pending, then destroys their owner. Twelve
// seconds pass all their times: 0.25 s for the first poll, 0.3 s for the batch and 10 s for the
// wake deadline. A timer that outlived the coordinator would call into a destroyed object.
TEST_F(AppTriggerTest, NothingRunsOnceTheCoordinatorIsGone) {
  environment->pidsWithWindows = {501};
  coordinator->applicationLaunched(std::string("com.example.editor"), 501, true);
  coordinator->windowOpened(std::string("com.example.mail"), 7u);
  coordinator->handle(Event::didWake);
  coordinator.reset();
  advance(12);
  EXPECT_TRUE(environment->applies.empty());
  EXPECT_TRUE(environment->targetQueries.empty());
}

}  // namespace
}  // namespace quillmere::trigger_test
