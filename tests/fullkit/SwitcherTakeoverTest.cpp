/*
 * Drives the takeover of the system's switching keys through a fake system that logs each switch
 * call and can make chosen keys fail. Asking for a set of shortcuts writes a record of the
 * affected keys to the defaults, switches them off and installs signal hooks; giving them back
 * undoes all three. The record is what a later launch repairs from, so most tests compare three
 * things that must agree: the calls made, the stored record and whether the hooks are installed.
 * Release, launch restore, the signal path and the quit notification are each tried as ways back.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "FullKitFixture.h"
#include "fullkit/SymbolicHotKeySwitcherTakeover.h"
#include "platform/foundation/UserDefaults.h"

namespace quillmere::testing {
namespace {

using Shortcuts = std::set<SystemSwitcherShortcut>;
// Command-Tab stands for two system keys, 1 and its Shift variant 2, while Command-grave stands
// for key 27 alone.
constexpr auto kTab = SystemSwitcherShortcut::commandTab;
constexpr auto kGrave = SystemSwitcherShortcut::commandGrave;

struct Call {
  std::int32_t key;
  bool enabled;
  friend bool operator==(const Call&, const Call&) = default;
};

// The system's hot keys as the takeover sees them, with calls that can fail.
struct FakeSystem {
  std::map<std::int32_t, bool> enabled{{1, true}, {2, true}, {27, true}};
  std::map<std::int32_t, std::int32_t> failures;  // key -> error code of every call
  std::vector<Call> calls;
  int installs{0};
  int uninstalls{0};
  std::function<void()> restore;

  // The returned functions hold a pointer to this object, so it has to outlive the takeover that
  // uses them. Without `withIsEnabled` the test function stays empty, as when the system does not
  // offer it.
  SymbolicHotKeyFunctions functions(bool withIsEnabled = true) {
    SymbolicHotKeyFunctions f;
    f.setEnabled = [this](std::int32_t key, bool on) -> std::int32_t {
      // Logged before the failure check, so a failing call still appears in `calls` while
      // `enabled` keeps its old value.
      calls.push_back({key, on});
      if (auto it = failures.find(key); it != failures.end()) return it->second;
      enabled[key] = on;
      return 0;
    };
    if (withIsEnabled) f.isEnabled = [this](std::int32_t key) { return enabled[key]; };
    return f;
  }
  // Installing hands over the restore function and gets back the function that uninstalls.
  // `restore` is kept even after uninstalling, so a test can play the signal by calling it
  // directly.
  TerminationSignalHooks hooks() {
    return {[this](std::function<void()> r) -> std::function<void()> {
      ++installs;
      restore = std::move(r);
      return [this] { ++uninstalls; };
    }};
  }
};

class SwitcherTakeoverTest : public FullKitTest {
 protected:
  std::shared_ptr<SymbolicHotKeySwitcherTakeover> make(bool withIsEnabled = true) {
    return std::make_shared<SymbolicHotKeySwitcherTakeover>(system.functions(withIsEnabled), defaults(), system.hooks());
  }
  // Keeps "no record" (nullopt) apart from an empty list, because a finished restore must remove
  // the entry and not store an empty one. An element that is no integer shows as -1.
  std::optional<std::vector<std::int64_t>> record() {
    auto stored = defaults().arrayForKey(SymbolicHotKeySwitcherTakeover::recordKey);
    if (!stored) return std::nullopt;
    std::vector<std::int64_t> keys;
    for (const auto& v : *stored) keys.push_back(v.getInteger().value_or(-1));
    return keys;
  }
  FakeSystem system;
};

TEST_F(SwitcherTakeoverTest, TakesAndHandsBackTheSwitcherKeysInOrder) {
  auto takeover = make();
  takeover->setTakenOver({kTab});
  EXPECT_EQ(system.calls, (std::vector<Call>{{1, false}, {2, false}}));
  EXPECT_EQ(record(), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(system.installs, 1);

  system.calls.clear();
  takeover->setTakenOver({kGrave});
  // The new key goes off before the old ones come back on.
  EXPECT_EQ(system.calls, (std::vector<Call>{{27, false}, {1, true}, {2, true}}));
  EXPECT_EQ(record(), (std::vector<std::int64_t>{27}));
  // Going from one set to another never leaves all keys on, so the hooks from the first takeover
  // stay in place and are not installed again.
  EXPECT_EQ(system.installs, 1);

  system.calls.clear();
  takeover->setTakenOver({});
  EXPECT_EQ(system.calls, (std::vector<Call>{{27, true}}));
  EXPECT_EQ(record(), std::nullopt);
  EXPECT_EQ(system.uninstalls, 1);
  EXPECT_FALSE(takeover->signalHooksInstalled());
}

TEST_F(SwitcherTakeoverTest, TheSameSetTwiceChangesNothing) {
  auto takeover = make();
  takeover->setTakenOver({kTab, kGrave});
  system.calls.clear();
  // Deleting the record behind the takeover's back is a probe: if the second request, the same set
  // in another order, wrote anything, the record would reappear.
  defaults().remove(SymbolicHotKeySwitcherTakeover::recordKey);
  takeover->setTakenOver({kGrave, kTab});
  EXPECT_TRUE(system.calls.empty());
  EXPECT_EQ(record(), std::nullopt);  // nothing was written again
}

// A key that is already off is neither switched nor recorded. If it were recorded, the release
// would turn on a key the user had turned off. With nothing taken, no hooks are needed either.
TEST_F(SwitcherTakeoverTest, AKeyTheUserHasOffIsLeftAlone) {
  system.enabled[27] = false;
  auto takeover = make();
  takeover->setTakenOver({kGrave});
  EXPECT_TRUE(system.calls.empty());
  EXPECT_EQ(record(), std::nullopt);
  EXPECT_EQ(system.installs, 0);
  takeover->setTakenOver({});
  EXPECT_TRUE(system.calls.empty());
  EXPECT_FALSE(system.enabled[27]);
}

// With no way to ask, the takeover assumes the key is on and sends the switch-off even though key
// 27 is already off.
TEST_F(SwitcherTakeoverTest, WithoutTheTestCallEveryKeyCountsAsOn) {
  system.enabled[27] = false;
  auto takeover = make(/*withIsEnabled=*/false);
  takeover->setTakenOver({kGrave});
  EXPECT_EQ(system.calls, (std::vector<Call>{{27, false}}));
}

TEST_F(SwitcherTakeoverTest, TheRecordIsWrittenBeforeAnyKeyGoesOff) {
  std::optional<std::vector<std::int64_t>> seen;
  SymbolicHotKeyFunctions f = system.functions();
  auto inner = f.setEnabled;
  // Looks at the record from inside the switch-off call, before passing it on. Both keys must
  // already be listed when key 1 goes off, because a process killed between the two steps would
  // otherwise leave keys off with nothing to repair them from.
  f.setEnabled = [&, inner](std::int32_t key, bool on) {
    if (!seen) seen = record();
    return inner(key, on);
  };
  auto takeover = std::make_shared<SymbolicHotKeySwitcherTakeover>(f, defaults(), system.hooks());
  takeover->setTakenOver({kTab});
  EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2}));
}

TEST_F(SwitcherTakeoverTest, LaunchRestoreRepairsWhatAnEarlierRunLeftOff) {
  struct Case {
    const char* name;
    platform::DefaultsValue stored;
    std::vector<Call> expected;
  };
  using Array = platform::DefaultsValue::Array;
  // One text element voids the whole list, so key 1 is not touched either, whereas a number too
  // large for a 32-bit key (2 to the power of 40) is dropped by itself and key 27 is still
  // repaired.
  const Case cases[] = {
      {"a record of two keys", Array{1, 2}, {{1, true}, {2, true}}},
      {"a record with a text element is ignored", Array{1, "2"}, {}},
      {"a key beyond 32 bits is dropped", Array{27, std::int64_t{1} << 40}, {{27, true}}},
      {"not an array", platform::DefaultsValue("1,2"), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    system.calls.clear();
    defaults().set(SymbolicHotKeySwitcherTakeover::recordKey, c.stored);
    // A new takeover has switched nothing off itself, so it can only work from the stored record,
    // as after a new launch.
    auto takeover = make();
    takeover->restoreIfNeeded();
    EXPECT_EQ(system.calls, c.expected);
    // Holds for the malformed values too: an unusable record is removed, not left to be read again
    // at each launch.
    EXPECT_EQ(record(), std::nullopt);
  }
}

// A switch-on that fails leaves the key in the record, so that a later restore (or the next launch)
// still repairs it; before, the key was dropped and the record removed.
TEST_F(SwitcherTakeoverTest, AKeyThatDoesNotComeBackOnStaysInTheRecord) {
  auto takeover = make();
  takeover->setTakenOver({kTab});
  // Set after the takeover, so both keys really went off; on release key 1 comes back and only key
  // 2 fails.
  system.failures[2] = 1000;
  takeover->setTakenOver({});
  EXPECT_EQ(record(), (std::vector<std::int64_t>{2}));
  EXPECT_EQ(takeover->disabled(), (std::set<std::int32_t>{2}));
  // The hooks stay as long as any key is still off, even though no shortcut is requested any more,
  // so a signal can still try to restore it.
  EXPECT_TRUE(takeover->signalHooksInstalled());
  EXPECT_EQ(messages(LogLevel::warning), (std::vector<std::string>{"Re-enabling system hot key 2 failed: CGError 1000"}));

  takeover->restoreIfNeeded();  // still failing
  EXPECT_EQ(record(), (std::vector<std::int64_t>{2}));

  // Once the call works again, the same restore empties the record and only then uninstalls the
  // hooks, once in all.
  system.failures.clear();
  takeover->restoreIfNeeded();
  EXPECT_EQ(record(), std::nullopt);
  EXPECT_TRUE(system.enabled[2]);
  EXPECT_FALSE(takeover->signalHooksInstalled());
  EXPECT_EQ(system.uninstalls, 1);
}

// An error from the switch-off does not remove the key from the books. It stays in the record and
// in `disabled()`, so giving the keys back will still try to switch it on.
TEST_F(SwitcherTakeoverTest, AFailedSwitchOffStillCountsAsOff) {
  system.failures[27] = 1001;
  auto takeover = make();
  takeover->setTakenOver({kGrave});
  EXPECT_EQ(takeover->disabled(), (std::set<std::int32_t>{27}));
  EXPECT_EQ(record(), (std::vector<std::int64_t>{27}));
  EXPECT_EQ(messages(LogLevel::warning), (std::vector<std::string>{"Disabling system hot key 27 failed: CGError 1001"}));
}

TEST_F(SwitcherTakeoverTest, TheSignalPathRestoresFromTheSnapshotOnce) {
  auto takeover = make();
  takeover->setTakenOver({kTab});
  ASSERT_TRUE(system.restore);
  system.calls.clear();
  // Called straight from the test's main thread, which is why the log lines say "main thread:
  // true". The second call must add neither a switch call nor a log line.
  system.restore();
  system.restore();  // the late main-thread block finds nothing left
  EXPECT_EQ(system.calls, (std::vector<Call>{{1, true}, {2, true}}));
  EXPECT_EQ(record(), std::nullopt);
  auto info = messages(LogLevel::info);
  EXPECT_EQ(info, (std::vector<std::string>{"[SwitcherTakeover] re-enabled system hot key 1 (main thread: true): CGError 0",
                                            "[SwitcherTakeover] re-enabled system hot key 2 (main thread: true): CGError 0",
                                            "[SwitcherTakeover] cleared the record of disabled hot keys"}));
}

// The signal path shortens the record in the same way as a release: keys 1 and 2 come back and
// leave it, while key 27 fails and stays for the next launch.
TEST_F(SwitcherTakeoverTest, TheSignalPathKeepsKeysThatStayOff) {
  auto takeover = make();
  takeover->setTakenOver({kTab, kGrave});
  system.failures[27] = 1000;
  system.restore();
  EXPECT_EQ(record(), (std::vector<std::int64_t>{27}));
}

TEST_F(SwitcherTakeoverTest, QuitRestoresThroughTheTerminationObserver) {
  auto takeover = make();
  takeover->installTerminationObserver(sim.notifications());
  takeover->setTakenOver({kTab});
  sim.notifications().post(SymbolicHotKeySwitcherTakeover::willTerminateNotification);
  EXPECT_TRUE(system.enabled[1]);
  EXPECT_TRUE(system.enabled[2]);
  // The notification also clears the request itself, so it acts as a full release and not only as
  // a switch-on of the keys.
  EXPECT_TRUE(takeover->requested().empty());
  EXPECT_EQ(record(), std::nullopt);
}

TEST_F(SwitcherTakeoverTest, MadeFromTheWindowServerLibrary) {
  // The function that tests a key is optional: without it the factory still builds a takeover, and
  // the switch-off reaches the simulated system.
  priv().removeName("CGSIsSymbolicHotKeyEnabled");
  auto takeover = SymbolicHotKeySwitcherTakeover::make(priv(), defaults(), system.hooks());
  ASSERT_TRUE(takeover);
  takeover->setTakenOver({kGrave});
  EXPECT_EQ(priv().hotKeyCalls(), (std::vector<sim::SimPrivate::HotKeyCall>{{27, false}}));
  EXPECT_EQ(sim.hotKeys().isSymbolicHotKeyEnabled(27), false);
}

// The function that sets a key is required, since nothing could be taken or given back without it.
// The factory answers null and leaves one warning that says what the user will notice.
TEST_F(SwitcherTakeoverTest, NoneWithoutTheSetCall) {
  priv().removeName("CGSSetSymbolicHotKeyEnabled");
  EXPECT_EQ(SymbolicHotKeySwitcherTakeover::make(priv(), defaults(), system.hooks()), nullptr);
  EXPECT_EQ(messages(LogLevel::warning),
            (std::vector<std::string>{"CGSSetSymbolicHotKeyEnabled is unavailable; the system \u2318Tab and \u2318` "
                                      "shortcuts stay on"}));
}

}  // namespace
}  // namespace quillmere::testing
