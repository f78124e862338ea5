/*
 * Runs typed reads, batched reads, writes, actions and time-outs of accessibility elements against
 * a simulated desktop with one application and one window. Where a test needs a certain answer, it
 * passes its own copy function in place of the real call, so that the mapping from AXError and
 * AXValue to a typed result is checked by itself. A read has two layers: the outer result says
 * whether it failed, and the optional inside says whether there was a value.
 */
#include "core/services/AXAccess.h"

#include <gtest/gtest.h>

#include "ServicesFixture.h"
#include "core/services/Logger.h"

namespace quillmere {
namespace {

using platform::AXElement;
using platform::Point;
using platform::Rect;
using platform::Size;

class AXAccessTest : public ServicesTest {
 protected:
  // The steps depend on each other: the window needs the pid of the launched application, and the
  // element needs the open window. The loop runs until idle after the launch and after the
  // opening, so queued work is finished before the next step.
  AXAccessTest() {
    desktop.addDisplay({1920, 1080});
    sim::AppSpec app;
    app.bundleIdentifier = "com.example.editor";
    app.name = "Editor";
    pid = desktop.launchApplication(app);
    loop.runUntilIdle();
    sim::WindowSpec spec;
    spec.title = "Notes";
    spec.frame = Rect{100, 100, 800, 600};
    number = desktop.openWindow(pid, spec);
    loop.runUntilIdle();
    window = AXUIElement(sim::SimAccessibility::windowElement(*desktop.window(number)));
    logger.emplace([this] {
      Logger::Options o;
      o.systemLog = &sim.systemLog();
      o.echoToStandardOutput = false;
      return o;
    }());
    scope.emplace(*logger);
  }

  // A copy function that answers one fixed result.
  static AXCopyAttributeFunction answering(AXError error, AXValue value = {}) {
    // Captures by copy, since the function is used after answering() has returned and its
    // parameters are gone.
    return [=](const AXElement&, std::string_view, AXValue& out) {
      out = value;
      return error;
    };
  }

  pid_t pid{0};
  std::uint32_t number{0};
  AXUIElement window;
  std::optional<Logger> logger;
  // Declared after `logger` and so destroyed before it: the scope refers to that logger and must
  // end while it still exists.
  std::optional<Logger::ScopedShared> scope;
};

TEST_F(AXAccessTest, TypedReadsOfTheSimulatedWindow) {
  auto position = window.attribute<Point>("AXPosition");
  ASSERT_TRUE(position.hasValue());
  EXPECT_EQ(*position, (std::optional<Point>(Point{100, 100})));
  auto title = window.attribute<std::string>("AXTitle");
  ASSERT_TRUE(title.hasValue());
  EXPECT_EQ(*title, std::optional<std::string>("Notes"));
  auto minimized = window.attribute<bool>("AXMinimized");
  ASSERT_TRUE(minimized.hasValue());
  EXPECT_EQ(*minimized, std::optional<bool>(false));
}

TEST_F(AXAccessTest, ErrorMappingOfReads) {
  struct Case {
    const char* name;
    AXError error;
    AXValue value;
    bool fails;
    std::optional<AXError> failure;
  };
  // A missing or unsupported attribute, or success with an empty value, is an ordinary "none". A
  // time-out, or a value of another type, is a failure, so callers can tell "not there" from
  // "could not be read".
  const Case cases[] = {
      {"no value answers none", AXError::noValue, {}, false, {}},
      {"unsupported answers none", AXError::attributeUnsupported, {}, false, {}},
      {"success without a value answers none", AXError::success, {}, false, {}},
      {"a time-out fails", AXError::cannotComplete, {}, true, AXError::cannotComplete},
      {"another type fails as illegal argument", AXError::success, AXValue(std::string("text")), true,
       AXError::illegalArgument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = window.attribute<Point>("AXPosition", answering(c.error, c.value));
    EXPECT_EQ(read.hasValue(), !c.fails);
    if (!c.fails) {
      EXPECT_FALSE(read->has_value());
    } else {
      EXPECT_EQ(read.error(), *c.failure);
    }
  }
  // The same rules hold without a replaced copy function: the position is a Point and not a text,
  // so this read fails, while the unknown attribute below succeeds with none.
  EXPECT_EQ(window.attribute<std::string>("AXPosition").error(), AXError::illegalArgument);
  EXPECT_FALSE(*window.attribute<Point>("AXNoSuchAttribute"));
}

TEST_F(AXAccessTest, NumbersAndBooleansBridgeOnlyWhenExact) {
  // A conversion must lose nothing. 1 reads as true but 2 is no boolean; 3.0 reads as 3 but 2.5 is
  // no integer; 300 does not fit a std::uint8_t, which ends at 255.
  EXPECT_EQ(*window.attribute<bool>("X", answering(AXError::success, AXValue(std::int64_t{1}))), std::optional<bool>(true));
  EXPECT_FALSE(window.attribute<bool>("X", answering(AXError::success, AXValue(std::int64_t{2}))).hasValue());
  EXPECT_EQ(*window.attribute<int>("X", answering(AXError::success, AXValue(3.0))), std::optional<int>(3));
  EXPECT_FALSE(window.attribute<int>("X", answering(AXError::success, AXValue(2.5))).hasValue());
  EXPECT_EQ(*window.attribute<double>("X", answering(AXError::success, AXValue(std::int64_t{4}))),
            std::optional<double>(4.0));
  EXPECT_FALSE(window.attribute<std::uint8_t>("X", answering(AXError::success, AXValue(std::int64_t{300}))).hasValue());
}

TEST_F(AXAccessTest, NonElementReceiverLogsOnceAndFails) {
  // Wraps a string where an element belongs. Reads then fail with illegalArgument, and children()
  // comes back empty.
  AXUIElement text = AXUIElement::fromObject(AXValue(std::string("not an element")));
  auto read = text.attribute<std::string>("AXTitle");
  ASSERT_FALSE(read.hasValue());
  EXPECT_EQ(read.error(), AXError::illegalArgument);
  EXPECT_TRUE(text.children().empty());
  auto entries = sim.systemLog().entries("app");
  // Two entries for the two calls above, the attribute read and children().
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_NE(entries[0].message.find("[ERROR]"), std::string::npos);
  EXPECT_NE(entries[0].message.find("Expected an AXUIElement, got CF type 7"), std::string::npos) << entries[0].message;
}

TEST_F(AXAccessTest, BatchedReadLeavesOutFailingNames) {
  // AXTitle is asked for twice on purpose, to show which answer wins.
  std::vector<std::string> names{"AXTitle", "AXPosition", "AXBroken", "AXTitle"};
  auto copy = [](const AXElement&, std::span<const std::string> n, std::vector<AXValue>& out) {
    // The values answer the names by position. A name that fails does so through an AXValue
    // holding an AXError, while the call as a whole still succeeds.
    out = {AXValue("first"), AXValue(Point{1, 2}), AXValue(AXError::noValue), AXValue("last")};
    EXPECT_EQ(n.size(), 4u);
    return AXError::success;
  };
  auto values = window.attributeValues(names, copy);
  ASSERT_TRUE(values.hasValue());
  // Four names leave two entries: AXBroken is left out, and the second AXTitle replaces the first.
  EXPECT_EQ(values->size(), 2u);
  EXPECT_EQ(values->at("AXTitle"), AXValue("last"));
  EXPECT_EQ(values->count("AXBroken"), 0u);

  // When the call itself fails, there is no partial map, only its error.
  auto failing = window.attributeValues(names, [](const AXElement&, std::span<const std::string>, std::vector<AXValue>&) {
    return AXError::cannotComplete;
  });
  EXPECT_EQ(failing.error(), AXError::cannotComplete);

  auto live = window.attributeValues(std::vector<std::string>{"AXTitle", "AXSize", "AXNope"});
  ASSERT_TRUE(live.hasValue());
  EXPECT_EQ(live->at("AXSize"), AXValue(Size{800, 600}));
  EXPECT_EQ(live->count("AXNope"), 0u);
}

TEST_F(AXAccessTest, WritesActionsHitTestingAndChildren) {
  ASSERT_TRUE(window.setAttribute("AXPosition", Point{300, 200}).hasValue());
  // Compares with the simulator's own window, so the write is seen to arrive there and not just to
  // report success.
  EXPECT_EQ(desktop.window(number)->frame.origin, (Point{300, 200}));
  EXPECT_TRUE(*window.isAttributeSettable("AXSize"));
  EXPECT_EQ(window.setAttribute("AXTitle", std::string("x")).error(), AXError::attributeUnsupported);
  EXPECT_EQ(*window.pid(), pid);

  // The window now covers x from 300 to 1100 and y from 200 to 800, so this point lies inside it.
  auto hit = AXUIElement::systemWide().element(Point{400.5, 300.25});
  ASSERT_TRUE(hit.hasValue());
  ASSERT_TRUE(hit->has_value());
  EXPECT_EQ((*hit)->attribute<pid_t>("AXNone").hasValue(), true);
  EXPECT_EQ(*(*hit)->pid(), pid);

  EXPECT_TRUE(window.performAction("AXRaise").hasValue());
  EXPECT_FALSE(window.children().empty());
  // children() has no way to report an error: both a failed read and a value that is not a list
  // give an empty vector.
  EXPECT_TRUE(window.children(answering(AXError::cannotComplete)).empty());
  EXPECT_TRUE(window.children(answering(AXError::success, AXValue("x"))).empty());
}

TEST_F(AXAccessTest, WithTimeoutRestoresOneSecondEvenWhenTheBodyThrows) {
  auto app = AXUIElement(AXElement::application(pid));
  int answer = AXTimeoutPolicy::withTimeout(AXTimeoutPolicy::pointerTimeout, app, [&] {
    EXPECT_FLOAT_EQ(sim.accessibility().messagingTimeout(app.element()), 0.1f);
    return 42;
  });
  EXPECT_EQ(answer, 42);
  EXPECT_FLOAT_EQ(sim.accessibility().messagingTimeout(app.element()), 1.0f);

  struct Boom {};
  // Sets 5 s first, to show that withTimeout() goes back to the fixed 1 s and not to the value it
  // found.
  AXTimeoutPolicy::setTimeout(5.0f, app);
  // The exception must pass through to the caller, and the time-out must be reset on that way out
  // too.
  EXPECT_THROW(AXTimeoutPolicy::withTimeout(0.25f, app, []() -> int { throw Boom{}; }), Boom);
  EXPECT_FLOAT_EQ(sim.accessibility().messagingTimeout(app.element()), 1.0f);
}

TEST_F(AXAccessTest, SystemWideDefaultIsOneSecond) {
  AXTimeoutPolicy::configureSystemWideDefault();
  // The test sets no time-out on the window itself, so the value read here is the system-wide one.
  EXPECT_FLOAT_EQ(sim.accessibility().messagingTimeout(window.element()), 1.0f);
  EXPECT_EQ(AXUIElement::fullScreenAttribute(), "AXFullScreen");
  EXPECT_EQ(AXUIElement::minimumSizeAttribute(), "AXMinimumSize");
}

}  // namespace
}  // namespace quillmere
