/*
 * Runs script lines that press keys and move the pointer, and follows the resulting events to the
 * application that receives them. An event passes the program's taps first, where it can be seen
 * or swallowed, and what gets through is recorded with the pid it was delivered to. The tests
 * compare both ends, the tap's own list and that record. A line that can't be read must report an
 * error and deliver no key event. The last test builds its own host, because it also checks what
 * is left once the host is gone.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/sim/ScriptHost.h"
#include "platform/cg/KeyCodes.h"
#include "platform/cg/TapThread.h"
#include "platform/foundation/TemporaryDirectory.h"

namespace quillmere::simhost {
namespace {

using platform::Event;
using platform::EventFlags;
using platform::EventType;

// One application with one window, which covers x 100 to 700 and y 100 to 500, so key presses and
// a pointer inside that area have a single possible receiver.
class InputCommandsTest : public testing::Test {
 protected:
  InputCommandsTest() {
    run("display add 1440x900");
    run("app launch com.example.editor name \"Editor\"");
    run("window open com.example.editor \"Doc\" 100,100,600,400");
    // The pid exists only after the launch line above; the tests use it to pick this application's
    // events out of the record.
    editor = host.desktop().runningApplication("com.example.editor")->pid;
  }
  bool run(const std::string& line) { return host.runLine(line, ++lineNumber); }
  // Copies the key-down and key-up events delivered to one process, in delivery order. The record
  // grows until clearDelivered is called, so a test that counts presses one by one has to clear it
  // in between.
  std::vector<Event> keyEventsOf(pid_t pid) {
    std::vector<Event> out;
    for (const auto& d : host.platform().events().delivered())
      if (d.pid == pid && (d.event.type == EventType::keyDown || d.event.type == EventType::keyUp))
        out.push_back(d.event);
    return out;
  }
  static ScriptOptions options(const platform::TemporaryDirectory& dir) {
    ScriptOptions o;
    o.home = dir.path().string();
    return o;
  }

  platform::TemporaryDirectory home{"quillmere-input-test"};
  std::ostringstream out, err;
  ScriptHost host{out, err, options(home)};
  int lineNumber{0};
  pid_t editor{0};
};

TEST_F(InputCommandsTest, KeyReachesTheFocusedApplicationWithItsCodeAndFlags) {
  out.str("");
  ASSERT_TRUE(run("key cmd+shift+left")) << err.str();
  auto keys = keyEventsOf(editor);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].type, EventType::keyDown);
  EXPECT_EQ(keys[1].type, EventType::keyUp);
  for (const auto& k : keys) {
    EXPECT_EQ(k.keyCode(), platform::KeyCode::leftArrow);
    EXPECT_EQ(k.modifierFlags(), EventFlags::command | EventFlags::shift);
  }
  // Both events carried the modifiers, but none may stay down afterwards, or they would leak into
  // the next key line.
  EXPECT_EQ(host.platform().events().modifierFlags(), 0u);  // released again
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "");
}

TEST_F(InputCommandsTest, CombinationsMapToKeyCodesAndModifiers) {
  struct Case {
    const char* combo;
    uint16_t code;
    uint64_t modifiers;  // the four a shortcut compares
    // Kept apart from modifiers because modifierFlags() leaves this flag out: fn+delete gives
    // modifiers 0 with the function flag set. The flag also comes with f12 and forwarddelete,
    // where the line doesn't name fn.
    bool function;
  };
  const Case cases[] = {
      {"a", 0, 0, false},
      {"ctrl+opt+f12", 111, EventFlags::control | EventFlags::option, true},
      {"fn+delete", 51, 0, true},
      {"cmd+=", 24, EventFlags::command, false},
      {"cmd+-", 27, EventFlags::command, false},
      {"ctrl+opt+shift+cmd+return", 36, EventFlags::deviceIndependentModifiers, false},
      {"Cmd+Space", 49, EventFlags::command, false},
      {"forwarddelete", 117, 0, true},
  };
  for (const auto& c : cases) {
    // Without this the second case would find four events instead of two.
    host.platform().events().clearDelivered();
    ASSERT_TRUE(run(std::string("key ") + c.combo)) << c.combo << ": " << err.str();
    auto keys = keyEventsOf(editor);
    ASSERT_EQ(keys.size(), 2u) << c.combo;
    EXPECT_EQ(keys[0].keyCode(), c.code) << c.combo;
    EXPECT_EQ(keys[0].modifierFlags(), c.modifiers) << c.combo;
    EXPECT_EQ((keys[0].flags & EventFlags::function) != 0, c.function) << c.combo;
  }
}

TEST_F(InputCommandsTest, TheKeyPassesTheProgramsTapsFirst) {
  platform::TapThread thread("input-test");
  std::vector<uint16_t> tapped;
  auto& events = *platform::Platform::current().events;
  // The tap stands at the head with the default option, so its answer counts: returning false
  // stops the event before any application gets it.
  auto port = events.createTap(platform::TapLocation::session, platform::TapPlacement::headInsert,
                               platform::TapOptions::defaultTap,
                               platform::eventMask({EventType::keyDown, EventType::keyUp}),
                               [&](EventType, Event& e) {
                                 tapped.push_back(e.keyCode());
                                 return e.keyCode() != platform::KeyCode::q;  // swallows q
                               });
  ASSERT_TRUE(port);
  // The tap's source has to be on the running thread before the first key line, as the callback is
  // served from there.
  thread.add(port->createRunLoopSource());
  ASSERT_TRUE(run("key cmd+q"));
  ASSERT_TRUE(run("key w"));
  // Codes 12 and 13 are q and w, each seen once down and once up. The tap sees all four events,
  // but only the pair for w reaches the editor.
  EXPECT_EQ(tapped, (std::vector<uint16_t>{12, 12, 13, 13}));
  auto keys = keyEventsOf(editor);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].keyCode(), platform::KeyCode::w);
}

// The pointer moves as a mouse does: each move, a `pointer move` or a `dock hover`, posts one mouse-moved
// event where it lands, which the program's taps see and the application under it receives.
TEST_F(InputCommandsTest, APointerMovePostsOneMouseMovedEventAtItsDestination) {
  platform::TapThread thread("pointer-test");
  std::vector<platform::Point> tapped;
  auto& events = *platform::Platform::current().events;
  // This tap only listens, so the value its callback returns does not hold the move back from the
  // window.
  auto port = events.createTap(platform::TapLocation::session, platform::TapPlacement::tailAppend,
                               platform::TapOptions::listenOnly, platform::eventMask({EventType::mouseMoved}),
                               [&](EventType, Event& e) {
                                 tapped.push_back(e.location);
                                 return true;
                               });
  ASSERT_TRUE(port);
  thread.add(port->createRunLoopSource());
  host.platform().events().clearDelivered();
  ASSERT_TRUE(run("pointer move 300,250")) << err.str();
  ASSERT_TRUE(run("dock hover com.example.editor")) << err.str();
  // Two moves must give exactly two events, with no steps in between along the way.
  ASSERT_EQ(tapped.size(), 2u);
  EXPECT_EQ(tapped[0], (platform::Point{300, 250}));
  EXPECT_EQ(tapped[1], host.desktop().pointer()) << "the icon's centre";
  bool received = false;
  // Looks for the first move only: 300,250 lies inside the editor's window, while the second ends
  // on the Dock icon.
  for (const auto& d : host.platform().events().delivered())
    received = received || (d.pid == editor && d.event.type == EventType::mouseMoved && d.event.location == tapped[0]);
  EXPECT_TRUE(received) << "the window under the pointer hears of it";
}

TEST_F(InputCommandsTest, ABadCombinationIsALineError) {
  // Covers a missing combination, a missing key, a repeated or unknown modifier, an unknown key,
  // an empty part and a second argument.
  const char* bad[] = {"key",          "key cmd+",     "key cmd+cmd+a", "key hyper+a", "key f21",
                       "key +a",       "key cmd+shift", "key a b",       "key cmd++"};
  for (const char* line : bad) {
    err.str("");
    EXPECT_FALSE(run(line)) << line;
    EXPECT_NE(err.str().find("line "), std::string::npos) << line;
  }
  // err was cleared before each line, so this text belongs to the last one, key cmd++.
  EXPECT_NE(err.str().find("usage: key"), std::string::npos) << err.str();
  EXPECT_TRUE(keyEventsOf(editor).empty());
}

TEST(ScriptHostPlatform, TheHostInstallsItsPlatformForItsLifetimeWithHomeAsTheRoot) {
  platform::TemporaryDirectory home;
  // The streams stand outside the block because the host keeps writing to them until it is
  // destroyed.
  std::ostringstream out, err;
  {
    ScriptOptions options;
    options.home = home.path().string();
    options.flavour = "sandboxed";
    ScriptHost host(out, err, options);
    ASSERT_TRUE(platform::Platform::installed());
    EXPECT_EQ(&platform::Platform::current(), &host.platform().record());
    EXPECT_EQ(platform::Platform::current().files->root(), home.path());
    EXPECT_EQ(host.options().flavour, "sandboxed");
    host.platform().ownApplication().terminate();
    // After the program is told to terminate, a line still succeeds, and the request to quit shows
    // in quitRequested() rather than as a failed line.
    EXPECT_TRUE(host.runLine("wait 0", 1));
    EXPECT_TRUE(host.quitRequested());
  }
  // The platform is global to the process, so the host must take it away again for the next test
  // to install its own.
  EXPECT_FALSE(platform::Platform::installed());
}

}  // namespace
}  // namespace quillmere::simhost
