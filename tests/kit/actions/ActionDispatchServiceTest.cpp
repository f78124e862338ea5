// The dispatch service's edge cases in one table: ids the registry does not hold (with and without
// analytics, the "unknown" context and the binding configuration), the log line's absent ids and display
// fallbacks, the outcome words with "refused" and "own_window", errors with their unwrapping, and the
// duration cut to whole milliseconds.
#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "kit/actions/ActionDispatchService.h"
#include "kit/analytics/ProductAnalytics.h"
#include "kit/vocabulary/PresetLayout.h"
#include "platform/runloop/Cancellation.h"
#include "tests/kit/windows/WindowsFixture.h"

namespace quillmere::testing {
namespace {

using Outcome = ActionResult::Outcome;

// Feeds a table of requests through the dispatch service and compares what the caller catches,
// what is logged and which analytics event is sent. For each row a new service is built around a
// resolver, an executor and a clock taken from the loop. The executor, runFor, plays the row's
// result or exception, and apply turns whatever leaves the service into a value the table can
// name. The logger, the analytics object and the event list are shared by the rows, so the loop
// clears or marks them before each run.
enum class Run { result, error, cancellation, wrappedError, wrappedCancellation };
// What the caller catches need not be what the executor threw: a wrapped error comes out as
// actionError when the run is recorded, and a wrapped cancellation comes out as failure when it is
// not.
enum class Thrown { nothing, actionNotFound, actionError, cancellation, failure };

// The table fills this struct by position, so a field that is added or moved shifts the values in
// the rows. Only the last field has a default.
struct Row {
  const char* name;
  bool resolves;
  bool recordsAnalytics;
  // Matches a configuration only when it equals the key given to the analytics object in the
  // fixture.
  std::optional<std::string> bindingKey;
  bool ownContext;                          // the request carries a context of its own
  bool withWindow;                          // the request names a window on the display
  // Having no screen and having a screen with id 0 are separate cases, hence the optional around a
  // number that may be 0.
  std::optional<std::uint32_t> screenID;    // the request's screen and its display id (0: unknown)
  Run run;
  ActionResult result;
  // Spent on the loop's clock. 0.0387 s must be logged as 38 and 0.0009 s as 0, which shows
  // cutting and not rounding.
  double seconds;                           // how long the run takes
  // What comes out.
  Thrown thrown;
  std::vector<std::string> logged;          // texts the one "[ActionApply]" line holds
  std::optional<std::string> outcome;       // the recorded "outcome"; none: nothing recorded
  std::optional<std::string> refusalReason;
  std::optional<std::string> featureKey;
  bool bindingConfigured{false};            // the event names the binding's configuration
};

// Sets no analytics words: both "refused" and "own_window" have to be derived from the outcome.
ActionResult refusedOwnWindow() { return ActionResult::of(Outcome::refusedOwnWindow); }
// The outcome says failed but the analytics words say otherwise; the event must carry the words.
ActionResult refusedWithReason() {
  ActionResult r = ActionResult::of(Outcome::failed);
  r.analyticsOutcome = "refused";
  r.analyticsRefusalReason = "not_movable";
  return r;
}
// Without a reason the event must leave out refusal_reason and not invent one.
ActionResult refusedWordOnly() {
  ActionResult r = ActionResult::of(Outcome::failed);
  r.analyticsOutcome = "refused";
  return r;
}
// This context must win over the one made for the action, so the event says "from_the_result" and
// not "left_half".
ActionResult withOwnContext() {
  ActionResult r = ActionResult::of(Outcome::success);
  AnalyticsExecutionContext context;
  context.featureKey = "from_the_result";
  r.analyticsContext = context;
  return r;
}

class ActionDispatchServiceTest : public WindowsTest {
 protected:
  ActionDispatchServiceTest() {
    ProductAnalytics::Dependencies d;
    // Keeps just the events under test, so that the check for one event per row is not upset by
    // others.
    d.sendEvent = [this](const AnalyticsEvent& e) {
      if (e.name.rawValue() == "action_executed") events.push_back(e);
    };
    d.isEnabled = [] { return true; };
    // One binding configuration, whose key equals the binding key of the first row. That row is
    // recorded, so its event names the configuration.
    d.configurations = [] {
      return std::vector<AnalyticsConfiguration>{
          AnalyticsConfiguration("shortcut:core.gone", "shortcut", AnalyticsConfigurationRole::binding, {})};
    };
    analytics = std::make_unique<ProductAnalytics>(d);
  }

  // A coroutine that holds the row by reference across a suspension, so the row must outlive the
  // run; the table in the test does.
  platform::Task<ActionResult> runFor(const Row& row, ResolvedActionExecutionRequest request) {
    // Stored before the sleep and the switch, so the test can see the context even when the run
    // ends in an exception.
    seenContext = request.analyticsContext;
    const bool slept = co_await platform::sleep(platform::seconds(row.seconds));
    (void)slept;
    // Used only by the two wrapped failures. Its feature key differs from the action's
    // "left_half", so the event shows which context was taken.
    AnalyticsExecutionContext carried;
    carried.featureKey = "carried_by_the_failure";
    switch (row.run) {
      case Run::result: co_return row.result;
      case Run::error: throw ActionError(ActionError::noTargetWindow);
      case Run::cancellation: throw platform::CancellationError();
      case Run::wrappedError:
        // The real error travels as an exception_ptr inside the failure, next to the context, so
        // the service has to unwrap it to find out what happened.
        throw ActionExecutionFailure(std::make_exception_ptr(ActionError(ActionError::noTargetWindow)), carried);
      case Run::wrappedCancellation:
        throw ActionExecutionFailure(std::make_exception_ptr(platform::CancellationError()), carried);
    }
    co_return row.result;
  }

  // Turns the exception types the table knows into values. A type not listed here is not caught
  // and leaves the coroutine.
  platform::Task<Thrown> apply(ActionDispatchService& service, ActionExecutionRequest request) {
    try {
      co_await service.apply(std::move(request));
      co_return Thrown::nothing;
    } catch (const ActionDispatchError&) {
      co_return Thrown::actionNotFound;
    } catch (const ActionError&) {
      co_return Thrown::actionError;
    } catch (const platform::CancellationError&) {
      co_return Thrown::cancellation;
    } catch (const ActionExecutionFailure&) {
      co_return Thrown::failure;
    }
  }

  // Reads the latest event. No event, a missing key and a value that is not a string all give
  // nullopt, which is how the table states an absent property.
  std::optional<std::string> property(const std::string& key) const {
    if (events.empty()) return std::nullopt;
    auto it = events.back().properties.find(key);
    if (it == events.back().properties.end() || !it->second.string()) return std::nullopt;
    return *it->second.string();
  }

  std::unique_ptr<ProductAnalytics> analytics;
  std::vector<AnalyticsEvent> events;
  std::optional<AnalyticsExecutionContext> seenContext;
};

TEST_F(ActionDispatchServiceTest, EdgeCases) {
  // The rows come in groups: unknown ids, then the display shown in the log, then outcome words,
  // then errors. For the display, a known id such as 77 is logged as it is. Id 0 gives nil without
  // a window, but with a window it gives the display that the window is on.
  const Row rows[] = {
      {"an unknown id, recorded", false, true, std::string("shortcut:core.gone"), false, false, std::nullopt, Run::result,
       ActionResult::of(Outcome::success), 0, Thrown::actionNotFound, {"actionID=core.gone result=actionNotFound"},
       "failed", std::nullopt, "unknown", true},
      {"an unknown id without a binding key", false, true, std::nullopt, false, false, std::nullopt, Run::result,
       ActionResult::of(Outcome::success), 0, Thrown::actionNotFound, {"result=actionNotFound"}, "failed", std::nullopt,
       "unknown", false},
      {"an unknown id, not recorded", false, false, std::string("shortcut:core.gone"), false, false, std::nullopt,
       Run::result, ActionResult::of(Outcome::success), 0, Thrown::actionNotFound, {"result=actionNotFound"},
       std::nullopt, std::nullopt, std::nullopt, false},
      {"an unknown id with the request's own context", false, true, std::nullopt, true, false, std::nullopt, Run::result,
       ActionResult::of(Outcome::success), 0, Thrown::actionNotFound, {"result=actionNotFound"}, "failed", std::nullopt,
       "the_requests_own", false},
      {"no window and no screen", true, true, std::nullopt, false, false, std::nullopt, Run::result,
       ActionResult::of(Outcome::success), 0.0009, Thrown::nothing,
       {"source=keyboard windowID=nil displayID=nil durationMs=0 result=ActionResult("}, "success", std::nullopt,
       "left_half", false},
      {"a screen the display does not know, no window", true, true, std::nullopt, false, false, 0u, Run::result,
       ActionResult::of(Outcome::success), 0.0387, Thrown::nothing, {"displayID=nil durationMs=38 "}, "success",
       std::nullopt, "left_half", false},
      {"a screen the display does not know, a window", true, true, std::nullopt, false, true, 0u, Run::result,
       ActionResult::of(Outcome::noOp), 0, Thrown::nothing, {"displayID=display"}, "no_op", std::nullopt, "left_half",
       false},
      {"a known screen", true, true, std::nullopt, false, false, 77u, Run::result, ActionResult::of(Outcome::partial), 0,
       Thrown::nothing, {"windowID=nil displayID=77 "}, "partial", std::nullopt, "left_half", false},
      {"an own-window refusal", true, true, std::nullopt, false, false, std::nullopt, Run::result, refusedOwnWindow(), 0,
       Thrown::nothing, {"result=ActionResult("}, "refused", "own_window", "left_half", false},
      {"a refusal with its reason", true, true, std::nullopt, false, false, std::nullopt, Run::result,
       refusedWithReason(), 0, Thrown::nothing, {}, "refused", "not_movable", "left_half", false},
      {"the refused word alone", true, true, std::nullopt, false, false, std::nullopt, Run::result, refusedWordOnly(), 0,
       Thrown::nothing, {}, "refused", std::nullopt, "left_half", false},
      {"the result's own context", true, true, std::nullopt, false, false, std::nullopt, Run::result, withOwnContext(), 0,
       Thrown::nothing, {}, "success", std::nullopt, "from_the_result", false},
      {"a plain error", true, true, std::nullopt, false, false, std::nullopt, Run::error, {}, 0, Thrown::actionError,
       {"result=error("}, "failed", std::nullopt, "left_half", false},
      {"a cancellation", true, true, std::nullopt, false, false, std::nullopt, Run::cancellation, {}, 0,
       Thrown::cancellation, {"result=error("}, "cancelled", std::nullopt, "left_half", false},
      {"a wrapped cancellation, recorded", true, true, std::nullopt, false, false, std::nullopt, Run::wrappedCancellation,
       {}, 0, Thrown::cancellation, {"result=error("}, "cancelled", std::nullopt, "carried_by_the_failure", false},
      {"a wrapped error, recorded", true, true, std::nullopt, false, false, std::nullopt, Run::wrappedError, {}, 0,
       Thrown::actionError, {"result=error("}, "failed", std::nullopt, "carried_by_the_failure", false},
      {"a wrapped cancellation, not recorded", true, false, std::nullopt, false, false, std::nullopt,
       Run::wrappedCancellation, {}, 0, Thrown::failure, {"result=error("}, std::nullopt, std::nullopt, std::nullopt,
       false},
  };
  // One window serves the whole table. It lies on the simulated display, which lets the row with
  // an unknown screen and a window fall back to that display.
  const pid_t pid = launch("com.example.editor", {spec("Doc", Rect{100, 100, 600, 400})});
  const std::uint32_t number = firstWindow(pid);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Events and the seen context must not carry over from the row before, or a row that records
    // nothing would find an old event.
    events.clear();
    seenContext.reset();
    // The log is not cleared; its length is noted so that only lines added by this row are
    // counted.
    const std::size_t before = logger.history().size();
    ActionDispatchService service(
        [&row](const ActionID&) -> std::optional<Action> {
          if (!row.resolves) return std::nullopt;
          // Every id that resolves gives the same preset, which is where the "left_half" feature
          // key in the table comes from.
          return Action(PresetLayout::leftHalf);
        },
        [this, &row](ResolvedActionExecutionRequest r) { return runFor(row, std::move(r)); }, analytics.get(),
        [this] { return platform::toSeconds(loop.uptime()); });
    ActionExecutionRequest request;
    request.actionID = ActionID(row.resolves ? "layout.place.preset.leftHalf" : "core.gone");
    request.source = TriggerSource::keyboard;
    request.bindingKey = row.bindingKey;
    request.recordsAnalytics = row.recordsAnalytics;
    // For an unknown id this context replaces the "unknown" feature key that the event would
    // otherwise have.
    if (row.ownContext) {
      AnalyticsExecutionContext own;
      own.featureKey = "the_requests_own";
      request.analyticsContext = own;
    }
    // The window is looked up by number for the row that asks for it; the others keep the request
    // without one, which is logged as windowID=nil.
    if (row.withWindow) request.window = window(number);
    if (row.screenID) {
      platform::Screen screen;
      screen.displayID = *row.screenID;
      request.screen = screen;
    }
    auto thrown = run(apply(service, std::move(request)));
    ASSERT_TRUE(thrown);
    EXPECT_EQ(*thrown, row.thrown);

    // Exactly one line of its own, at error level for errors and unknown ids.
    std::vector<LogEntry> lines;
    const auto history = logger.history();
    // Starts at the noted length and picks lines by prefix, so log output from other parts during
    // the run does not count.
    for (std::size_t i = before; i < history.size(); ++i)
      if (history[i].message.rfind("[ActionApply]", 0) == 0) lines.push_back(history[i]);
    ASSERT_EQ(lines.size(), 1u);
    // An unknown id counts as an error here too, since it reaches the caller as actionNotFound.
    const bool isError = row.thrown != Thrown::nothing;
    EXPECT_EQ(lines[0].level, isError ? LogLevel::error : LogLevel::info);
    // Taken by value because the next line may rewrite the text, and the table is const.
    for (std::string text : row.logged) {
      // The table cannot hold the display's number, which belongs to the fixture, so its
      // placeholder is replaced here.
      if (text == "displayID=display") text = "displayID=" + std::to_string(display);
      EXPECT_NE(lines[0].message.find(text), std::string::npos) << lines[0].message << "\nwants: " << text;
    }

    // No expected outcome means that no event at all may have been sent, so there are no
    // properties to compare.
    if (!row.outcome) {
      EXPECT_TRUE(events.empty());
      continue;
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(property("outcome"), row.outcome);
    EXPECT_EQ(property("refusal_reason"), row.refusalReason);
    EXPECT_EQ(property("feature_key"), row.featureKey);
    // Only the presence of the configuration's id is compared, not its value.
    EXPECT_EQ(property("binding_config_id").has_value(), row.bindingConfigured);
    EXPECT_EQ(property("trigger_source").has_value(), true);
    // A resolved run always hands the executor a context, whether or not it records.
    if (row.resolves) {
      EXPECT_TRUE(seenContext);
    }
  }
}

}  // namespace
}  // namespace quillmere::testing
