/*
 * Drives the simulated accessibility service against a simulated desktop that holds one
 * application with two overlapping windows. Tests act on one side and check the other: they write
 * through the service and look at the desktop, or change the desktop and read it back through the
 * service. Time is virtual, so latency, transitions and launch delays show on the loop's clock
 * without real waiting. Observer tests must also run the loop before they look, since
 * notifications are queued and not called from within the change. The fixture's helpers change one
 * rule or fault at a time and leave the others as they were.
 */
#include "platform/sim/SimAccessibility.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace quillmere::platform {
// GoogleTest finds these by argument-dependent lookup, so they must stand in the namespace of the
// types they print. Without them a failed comparison could show raw bytes instead of the element,
// value or error name.
void PrintTo(const AXValue& value, std::ostream* os) { *os << value.description(); }
void PrintTo(const AXElement& element, std::ostream* os) { *os << element.description(); }
void PrintTo(AXError error, std::ostream* os) { *os << axErrorName(error); }
}  // namespace quillmere::platform

namespace quillmere::sim {
namespace {

using platform::AXElement;
using platform::AXError;
using platform::AXObserver;
using platform::AXValue;
using platform::seconds;

// The state each test starts from: Editor is frontmost, and its Front window lies over Back and is
// main.
class SimAccessibilityTest : public testing::Test {
 protected:
  // Back is opened first so that Front ends up on top. Back covers x 100 to 900 and y 100 to 700,
  // Front x 200 to 800 and y 150 to 550, so (300, 300) lies in both and (150, 300) in Back alone.
  // The hit tests rely on these numbers.
  SimAccessibilityTest() {
    desktop.addDisplay({1920, 1080});
    AppSpec spec;
    spec.bundleIdentifier = "com.example.editor";
    spec.name = "Editor";
    pid = desktop.launchApplication(spec);
    WindowSpec back;
    back.title = "Back";
    back.frame = {100, 100, 800, 600};
    backWindow = desktop.openWindow(pid, back);
    WindowSpec front;
    front.title = "Front";
    front.frame = {200, 150, 600, 400};
    frontWindow = desktop.openWindow(pid, front);
  }

  // Builds the handle from its parts without asking the service, so it also works for a window
  // that is already closed. Handles compare by value, so the result can be checked against one the
  // service returned.
  AXElement windowElement(uint32_t number) { return AXElement(AXElement::Kind::window, pid, number); }
  // Checks the error code on the way, so a call whose result is dropped is still a test. It uses
  // EXPECT because ASSERT cannot return from a function that gives a value; after a failure the
  // caller goes on with whatever v holds.
  AXValue read(const AXElement& e, const std::string& name, AXError expected = AXError::success) {
    AXValue v;
    EXPECT_EQ(ax.copyAttribute(e, name, v), expected) << name;
    return v;
  }
  // The window must still be open: the desktop gives a null pointer for a closed one, and this
  // does not check for it.
  Rect frameOf(uint32_t number) { return desktop.window(number)->frame; }
  // Changes a copy of the present rules and sets it back, so rules set earlier in the same test
  // stay in force.
  void setRules(uint32_t number, const std::function<void(WindowRules&)>& change) {
    WindowRules rules = desktop.window(number)->rules;
    change(rules);
    desktop.setWindowRules(number, rules);
  }
  // Like setRules, keeps the application's other faults and replaces only the latency.
  void setLatency(double s) {
    AppFaults faults = desktop.application(pid)->faults;
    faults.latency = seconds(s);
    desktop.setApplicationFaults(pid, faults);
  }

  // The order of these three matters: the desktop is built on the loop and the service on the
  // desktop, and they are destroyed the other way round.
  platform::VirtualMainLoop loop;
  Desktop desktop{loop};
  SimAccessibility ax{desktop};
  pid_t pid{0};
  uint32_t backWindow{0};
  uint32_t frontWindow{0};
};

TEST(AXElementTest, HandlesToTheSameElementAreEqualAndHashAlike) {
  AXElement a(AXElement::Kind::window, 42, 7), b(AXElement::Kind::window, 42, 7);
  AXElement button(AXElement::Kind::button, 42, 7, kCloseButton);
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<AXElement>{}(a), std::hash<AXElement>{}(b));
  EXPECT_NE(a, button);
  // Four handles go in and three stay, because a and b are equal. The button differs from its
  // window although process and number are the same.
  std::unordered_set<AXElement> set{a, b, button, AXElement::application(42)};
  EXPECT_EQ(set.size(), 3u);
  EXPECT_TRUE(AXElement().isNull());
}

TEST(AXValueTest, ValuesCompareDeeplyAndListElements) {
  AXValue list(std::vector<AXValue>{AXElement::application(3), AXElement::systemWide()});
  EXPECT_TRUE(list.isElementList());
  EXPECT_EQ(list.elements().size(), 2u);
  EXPECT_EQ(list, AXValue(std::vector<AXValue>{AXElement::application(3), AXElement::systemWide()}));
  // A number and a truth value stay apart even where C++ would convert one to the other.
  EXPECT_NE(AXValue(1), AXValue(true));
  EXPECT_EQ(*AXValue(7).get<int64_t>(), 7);
  // Being a list is not enough: the entries must be elements too.
  EXPECT_FALSE(AXValue(std::vector<AXValue>{AXValue(1)}).isElementList());
  EXPECT_EQ(AXValue(Point{1, 2}).description(), "(1, 2)");
}

TEST_F(SimAccessibilityTest, WindowAttributesReadAsTheSystemNamesThem) {
  AXElement w = windowElement(frontWindow);
  EXPECT_EQ(read(w, "AXRole"), AXValue("AXWindow"));
  EXPECT_EQ(read(w, "AXSubrole"), AXValue("AXStandardWindow"));
  EXPECT_EQ(read(w, "AXTitle"), AXValue("Front"));
  EXPECT_EQ(read(w, "AXPosition"), AXValue(Point{200, 150}));
  EXPECT_EQ(read(w, "AXSize"), AXValue(Size{600, 400}));
  EXPECT_EQ(read(w, "AXMain"), AXValue(true));
  EXPECT_EQ(read(windowElement(backWindow), "AXMain"), AXValue(false));
  EXPECT_EQ(read(w, "AXMinimized"), AXValue(false));
  EXPECT_EQ(read(w, "AXFullScreen"), AXValue(false));
  EXPECT_EQ(read(w, "AXParent"), AXValue(AXElement::application(pid)));
  // Two kinds of absence: a known attribute that has nothing to give here is noValue, and a name
  // the element does not know is attributeUnsupported.
  read(w, "AXDocument", AXError::noValue);
  read(w, "AXNoSuchThing", AXError::attributeUnsupported);

  AXValue close = read(w, "AXCloseButton");
  ASSERT_TRUE(close.is<AXElement>());
  EXPECT_EQ(read(*close.get<AXElement>(), "AXSubrole"), AXValue("AXCloseButton"));
  EXPECT_EQ(read(*close.get<AXElement>(), "AXParent"), AXValue(w));
  auto children = read(w, "AXChildren").elements();
  ASSERT_EQ(children.size(), 4u);
  // The child and the AXCloseButton attribute lead to equal handles, so a caller may reach the
  // button either way.
  EXPECT_EQ(children[0], *close.get<AXElement>());
  EXPECT_EQ(ax.windowNumber(w), frontWindow);
  // A button belongs to a window but is not one, so it has no window number to give.
  EXPECT_EQ(ax.windowNumber(children[0]), std::nullopt);
}

TEST_F(SimAccessibilityTest, ApplicationAndSystemWideAttributes) {
  AXElement app = ax.application(pid);
  auto windows = read(app, "AXWindows").elements();
  // The list goes front to back, the reverse of the order in which the windows were opened.
  EXPECT_EQ(windows, (std::vector<AXElement>{windowElement(frontWindow), windowElement(backWindow)}));
  EXPECT_EQ(read(app, "AXFocusedWindow"), AXValue(windowElement(frontWindow)));
  EXPECT_EQ(read(app, "AXFrontmost"), AXValue(true));
  EXPECT_EQ(read(app, "AXTitle"), AXValue("Editor"));
  EXPECT_EQ(read(ax.systemWide(), "AXFocusedApplication"), AXValue(app));
  pid_t out = 0;
  // The process id comes back through the second argument; the return value tells only whether the
  // call worked.
  EXPECT_EQ(ax.pid(windows[1], out), AXError::success);
  EXPECT_EQ(out, pid);
}

// The call as a whole succeeds even if single attributes fail. A failure takes the slot of its
// name as an error value, so values[i] belongs to names[i] and a reader must look at each slot.
TEST_F(SimAccessibilityTest, BatchedReadsReportFailuresPerAttribute) {
  std::vector<std::string> names{"AXRole", "AXDocument", "AXTitle", "AXBogus"};
  std::vector<AXValue> values;
  ASSERT_EQ(ax.copyAttributes(windowElement(frontWindow), names, values), AXError::success);
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[0], AXValue("AXWindow"));
  EXPECT_EQ(values[1], AXValue(AXError::noValue));
  EXPECT_EQ(values[2], AXValue("Front"));
  EXPECT_EQ(values[3], AXValue(AXError::attributeUnsupported));
}

TEST_F(SimAccessibilityTest, WritesAreClampedByTheApplicationsRules) {
  setRules(frontWindow, [](WindowRules& r) {
    r.minimumSize = {400, 300};
    r.sizeStep = {10, 20};
  });
  AXElement w = windowElement(frontWindow);
  struct Case {
    Size requested;
    Size expected;
  };
  // A size below the minimum is raised to it. Steps round down: 455 becomes 450 in steps of 10,
  // and 355 becomes 340 in steps of 20, although 360 would be nearer. 1000 by 700 already fits
  // both steps and passes unchanged.
  const Case cases[] = {{{100, 100}, {400, 300}}, {{455, 355}, {450, 340}}, {{1000, 700}, {1000, 700}}};
  for (const auto& c : cases) {
    EXPECT_EQ(ax.setAttribute(w, "AXSize", c.requested), AXError::success);
    EXPECT_EQ(frameOf(frontWindow).size, c.expected) << c.requested;
  }
  EXPECT_EQ(ax.setAttribute(w, "AXPosition", Point{-50, 700}), AXError::success);
  EXPECT_EQ(frameOf(frontWindow).origin, (Point{-50, 700}));  // no max frame: anywhere
  // The argument's type is checked as well: a point holds two numbers like a size, but is refused
  // and not converted.
  EXPECT_EQ(ax.setAttribute(w, "AXSize", Point{1, 2}), AXError::illegalArgument);
}

TEST_F(SimAccessibilityTest, UnsettableAndRefusedWritesChangeNothing) {
  AXElement w = windowElement(frontWindow);
  setRules(frontWindow, [](WindowRules& r) { r.sizeSettable = false; });
  // Starts as the opposite of the expected answer, so a call that left it untouched would fail the
  // test.
  bool settable = true;
  ASSERT_EQ(ax.isSettable(w, "AXSize", settable), AXError::success);
  EXPECT_FALSE(settable);
  ASSERT_EQ(ax.isSettable(w, "AXPosition", settable), AXError::success);
  EXPECT_TRUE(settable);
  EXPECT_EQ(ax.setAttribute(w, "AXSize", Size{10, 10}), AXError::attributeUnsupported);
  // A title can be read but not written, whatever the window's rules say.
  EXPECT_EQ(ax.setAttribute(w, "AXTitle", "New"), AXError::attributeUnsupported);

  // The rule's code must come back as the matching error. The frame is still the one from the
  // fixture, as no write in this test has gone through.
  for (int32_t code : {kAXFailure, kAXCannotComplete, kAXAttributeUnsupported}) {
    setRules(frontWindow, [&](WindowRules& r) { r.refuseWrites = code; });
    EXPECT_EQ(ax.setAttribute(w, "AXPosition", Point{0, 0}), platform::axErrorFromCode(code));
    EXPECT_EQ(frameOf(frontWindow), (Rect{200, 150, 600, 400}));
  }
}

TEST_F(SimAccessibilityTest, ACallChargesTheLatencyCappedAtTheMessagingTimeout) {
  AXElement w = windowElement(frontWindow);
  setLatency(0.3);
  auto before = loop.uptime();
  read(w, "AXTitle");
  EXPECT_EQ(loop.uptime() - before, seconds(0.3));

  // The caller waits no longer than the time-out: of the 10 seconds of latency 6 are charged, and
  // the read fails.
  setLatency(10);
  before = loop.uptime();
  read(w, "AXTitle", AXError::cannotComplete);
  EXPECT_EQ(loop.uptime() - before, seconds(6));  // the process default

  // A time-out on the system-wide element becomes the default of the process, and one on a single
  // element overrides it there. So the front window gives up after 0.25 seconds, and the back
  // window, which has none of its own, after 1.
  ASSERT_EQ(ax.setMessagingTimeout(ax.systemWide(), 1.0f), AXError::success);
  ASSERT_EQ(ax.setMessagingTimeout(w, 0.25f), AXError::success);
  before = loop.uptime();
  read(w, "AXTitle", AXError::cannotComplete);
  EXPECT_EQ(loop.uptime() - before, seconds(0.25));
  before = loop.uptime();
  read(windowElement(backWindow), "AXTitle", AXError::cannotComplete);
  EXPECT_EQ(loop.uptime() - before, seconds(1.0));

  // A latency equal to the time-out still answers.
  setLatency(0.25);
  read(w, "AXTitle");
  // Zero removes the element's own time-out. What it falls back to is the 1 second set on the
  // system-wide element above, not the 6 seconds the process began with.
  ASSERT_EQ(ax.setMessagingTimeout(w, 0.0f), AXError::success);  // back to the default
  EXPECT_FLOAT_EQ(ax.messagingTimeout(w), 1.0f);
  EXPECT_EQ(ax.setMessagingTimeout(w, -1.0f), AXError::illegalArgument);
}

// Unlike a slow application, one that does not answer costs no time: the error is the same as for
// a time-out, but the clock stands still.
TEST_F(SimAccessibilityTest, AnApplicationThatDoesNotAnswerFailsAtOnce) {
  AppFaults faults;
  faults.answersAccessibility = false;
  desktop.setApplicationFaults(pid, faults);
  auto before = loop.uptime();
  read(windowElement(frontWindow), "AXTitle", AXError::cannotComplete);
  EXPECT_EQ(loop.uptime(), before);
}

TEST_F(SimAccessibilityTest, ElementsGoStaleWhenTheirWindowClosesOrTheApplicationQuits) {
  AXElement w = windowElement(frontWindow);
  AXValue close = read(w, "AXCloseButton");
  // Pressing the button closes the window on the desktop at once, without a turn of the loop.
  ASSERT_EQ(ax.performAction(*close.get<AXElement>(), "AXPress"), AXError::success);
  EXPECT_EQ(desktop.window(frontWindow), nullptr);
  // The handle is a plain value and outlives its window; each later use reports that the element
  // is gone.
  read(w, "AXTitle", AXError::invalidUIElement);
  EXPECT_EQ(ax.setAttribute(w, "AXPosition", Point{0, 0}), AXError::invalidUIElement);
  EXPECT_EQ(ax.windowNumber(w), std::nullopt);

  AXElement back = windowElement(backWindow);
  desktop.quitApplication(pid);
  read(back, "AXTitle", AXError::invalidUIElement);
  // The application's own element goes stale with the process, not just those of its windows.
  read(ax.application(pid), "AXWindows", AXError::invalidUIElement);
}

// A prompt is counted only when the caller asks for one and trust is missing: the count stays 0
// after false, goes to 1 after true, and stays 1 once trust is given.
TEST_F(SimAccessibilityTest, WithoutTrustEveryCallIsDisabled) {
  desktop.setAccessibilityTrusted(false);
  read(windowElement(frontWindow), "AXTitle", AXError::apiDisabled);
  EXPECT_FALSE(ax.isProcessTrusted(false));
  EXPECT_EQ(desktop.accessibilityPrompts(), 0);
  EXPECT_FALSE(ax.isProcessTrusted(true));
  EXPECT_EQ(desktop.accessibilityPrompts(), 1);
  desktop.setAccessibilityTrusted(true);
  EXPECT_TRUE(ax.isProcessTrusted(true));
  EXPECT_EQ(desktop.accessibilityPrompts(), 1);
}

TEST_F(SimAccessibilityTest, ElementAtPositionFindsTheTopmostWindowItsButtonsAndTheDock) {
  AXElement hit;
  ASSERT_EQ(ax.elementAtPosition(ax.systemWide(), 300, 300, hit), AXError::success);
  EXPECT_EQ(hit, windowElement(frontWindow));
  ASSERT_EQ(ax.elementAtPosition(ax.systemWide(), 150, 300, hit), AXError::success);
  EXPECT_EQ(hit, windowElement(backWindow));
  // The point (210, 158) is near the front window's top left corner, where its close button lies.
  // The button is found before the window that holds it.
  ASSERT_EQ(ax.elementAtPosition(ax.systemWide(), 200 + 10, 150 + 8, hit), AXError::success);
  EXPECT_EQ(read(hit, "AXSubrole"), AXValue("AXCloseButton"));
  EXPECT_EQ(ax.elementAtPosition(ax.systemWide(), 1800, 900, hit), AXError::noValue);  // the bare desktop

  // The running application has an item in the Dock, and its centre is taken from the desktop so
  // that the test does not depend on the Dock's layout.
  auto items = desktop.dockItems();
  ASSERT_EQ(items.size(), 1u);
  Point icon = items[0].frame.center();
  ASSERT_EQ(ax.elementAtPosition(ax.systemWide(), static_cast<float>(icon.x), static_cast<float>(icon.y), hit),
            AXError::success);
  EXPECT_EQ(read(hit, "AXSubrole"), AXValue("AXApplicationDockItem"));
  EXPECT_EQ(read(hit, "AXTitle"), AXValue("Editor"));
  AXValue list = read(hit, "AXParent");
  EXPECT_EQ(read(*list.get<AXElement>(), "AXRole"), AXValue("AXList"));
  EXPECT_EQ(read(*list.get<AXElement>(), "AXParent"), AXValue(AXElement::application(desktop.dockPid())));
  // Two points in from the strip's corner is inside the strip but on no icon, so the list itself
  // is hit.
  auto strip = *desktop.dockStripFrame();
  ASSERT_EQ(ax.elementAtPosition(ax.systemWide(), static_cast<float>(strip.x() + 2), static_cast<float>(strip.y() + 2), hit),
            AXError::success);
  EXPECT_EQ(hit, *list.get<AXElement>());
}

TEST_F(SimAccessibilityTest, HitTestsChargeTheApplicationUnderThePoint) {
  setLatency(3);
  // A hit test on the system-wide element goes by that element's time-out, while the latency is
  // that of the application whose window is found there.
  ax.setMessagingTimeout(ax.systemWide(), 0.1f);
  AXElement hit;
  auto before = loop.uptime();
  EXPECT_EQ(ax.elementAtPosition(ax.systemWide(), 300, 300, hit), AXError::cannotComplete);
  // The expected time is made from the same float that was set, because 0.1f widened to double is
  // not equal to 0.1.
  EXPECT_EQ(loop.uptime() - before, seconds(0.1f));
  // A failed hit test leaves no element behind, so a caller cannot go on with an old one.
  EXPECT_TRUE(hit.isNull());
}

TEST_F(SimAccessibilityTest, FullScreenWritesTakeTheTransitionDelay) {
  AXElement w = windowElement(frontWindow);
  // The write succeeds at once, but the attribute changes later: it is still false after 0.5
  // seconds and true after 0.7.
  ASSERT_EQ(ax.setAttribute(w, "AXFullScreen", true), AXError::success);
  loop.advance(seconds(0.5));
  EXPECT_EQ(read(w, "AXFullScreen"), AXValue(false));
  loop.advance(seconds(0.2));
  EXPECT_EQ(read(w, "AXFullScreen"), AXValue(true));
  EXPECT_EQ(read(w, "AXSize"), AXValue(Size{1920, 1080}));
  // The green button leaves full screen again.
  AXValue zoom = read(w, "AXZoomButton");
  ASSERT_EQ(ax.performAction(*zoom.get<AXElement>(), "AXPress"), AXError::success);
  loop.advance(seconds(0.7));
  EXPECT_EQ(read(w, "AXFullScreen"), AXValue(false));
  // Leaving full screen brings back the frame the window had before, not one derived from the
  // display.
  EXPECT_EQ(frameOf(frontWindow), (Rect{200, 150, 600, 400}));
}

TEST_F(SimAccessibilityTest, ActivationWritesBringTheWindowForward) {
  AXElement app = ax.application(pid);
  AXElement back = windowElement(backWindow);
  // The window is raised and then made main in two calls, after which it leads the desktop's list,
  // which goes front to back.
  EXPECT_EQ(ax.performAction(back, "AXRaise"), AXError::success);
  EXPECT_EQ(ax.setAttribute(back, "AXMain", true), AXError::success);
  EXPECT_EQ(desktop.windows().front()->number, backWindow);
  EXPECT_EQ(read(app, "AXMainWindow"), AXValue(back));
  EXPECT_EQ(ax.setAttribute(app, "AXFocusedWindow", windowElement(frontWindow)), AXError::success);
  EXPECT_EQ(desktop.keyWindow(), frontWindow);
  // The value is an element, as the attribute wants, but an application cannot be the focused
  // window.
  EXPECT_EQ(ax.setAttribute(app, "AXFocusedWindow", AXElement::application(pid)), AXError::illegalArgument);
  // Actions depend on the kind of element: a window can be raised but not pressed.
  EXPECT_EQ(ax.performAction(back, "AXPress"), AXError::actionUnsupported);
  EXPECT_EQ(ax.setAttribute(windowElement(frontWindow), "AXMinimized", true), AXError::success);
  EXPECT_TRUE(desktop.window(frontWindow)->minimized);
}

TEST_F(SimAccessibilityTest, ElementsInsideAWindowAreHitDeepestFirstAndKnowTheirParents) {
  UIElement toolbar;
  toolbar.role = "AXToolbar";
  toolbar.frame = {200, 170, 600, 40};
  // The toolbar has to be added first, since its id is what the field names as its parent. Both
  // frames are in screen coordinates, not relative to the window.
  uint32_t toolbarId = desktop.addWindowElement(frontWindow, toolbar);
  UIElement field;
  field.role = "AXTextField";
  field.parent = toolbarId;
  field.frame = {300, 180, 100, 20};
  field.enabled = false;
  uint32_t fieldId = desktop.addWindowElement(frontWindow, field);
  AXElement hit;
  // The point (310, 185) lies in the window, the toolbar and the field; the innermost of the three
  // wins.
  ASSERT_EQ(ax.elementAtPosition(ax.systemWide(), 310, 185, hit), AXError::success);
  EXPECT_EQ(hit, AXElement(AXElement::Kind::other, pid, frontWindow, fieldId));
  EXPECT_EQ(read(hit, "AXEnabled"), AXValue(false));
  AXValue parent = read(hit, "AXParent");
  EXPECT_EQ(read(*parent.get<AXElement>(), "AXRole"), AXValue("AXToolbar"));
  // The toolbar was given no enabled state, so the attribute is unsupported there and does not
  // read as true or false.
  read(*parent.get<AXElement>(), "AXEnabled", AXError::attributeUnsupported);
  EXPECT_EQ(read(*parent.get<AXElement>(), "AXParent"), AXValue(windowElement(frontWindow)));
  EXPECT_EQ(read(hit, "AXWindow"), AXValue(windowElement(frontWindow)));
  // The point (250, 190) is at the field's height but left of its edge at 300, so the toolbar is
  // hit. Asking through the application's element works as the system-wide one does.
  ASSERT_EQ(ax.elementAtPosition(ax.application(pid), 250, 190, hit), AXError::success);
  EXPECT_EQ(hit, *parent.get<AXElement>());
}

TEST_F(SimAccessibilityTest, ApplicationFlagsAndAMaxFrameClampWrites) {
  AXElement app = ax.application(pid);
  EXPECT_EQ(read(app, "AXEnhancedUserInterface"), AXValue(false));
  ASSERT_EQ(ax.setAttribute(app, "AXEnhancedUserInterface", true), AXError::success);
  EXPECT_TRUE(desktop.application(pid)->enhancedUserInterface);
  Rect visible = desktop.visibleFrame(*desktop.mainDisplay());
  setRules(frontWindow, [&](WindowRules& r) { r.maxFrame = visible; });
  AXElement w = windowElement(frontWindow);
  // The window is 600 wide, so its left edge can go no further right than the visible frame's
  // right edge less 600. The requested y of 0 comes down to the top of the visible frame.
  ASSERT_EQ(ax.setAttribute(w, "AXPosition", Point{1700, 0}), AXError::success);
  EXPECT_EQ(frameOf(frontWindow).origin, (Point{visible.maxX() - 600, visible.y()}));
  // The size is cut to the visible frame, and the origin moves as well: the window stood at the
  // right edge and could not fill the frame from there.
  ASSERT_EQ(ax.setAttribute(w, "AXSize", Size{5000, 5000}), AXError::success);
  EXPECT_EQ(frameOf(frontWindow), visible);
  // Another application taking the front through "AXFrontmost".
  AppSpec other;
  other.bundleIdentifier = "com.example.other";
  // Launching an application brings it to the front, which gives the write below something to
  // undo.
  pid_t otherPid = desktop.launchApplication(other);
  EXPECT_EQ(desktop.frontmostPid(), otherPid);
  ASSERT_EQ(ax.setAttribute(app, "AXFrontmost", true), AXError::success);
  EXPECT_EQ(desktop.frontmostPid(), pid);
}

// Adds an observer and a log of what it heard. The log is a member so that the callback can reach
// it whenever the loop delivers.
class SimObserverTest : public SimAccessibilityTest {
 protected:
  AXObserver makeObserver() {
    auto observer = ax.createObserver(pid, [this](AXObserver&, const AXElement& e, const std::string& n, void* refcon) {
      // An entry reads as name@id, for example AXWindowMoved@ and the window's number. A '?' comes
      // in between if the pointer handed back is not the registered one, so the comparisons also
      // check that pointer.
      heard.push_back(n + (refcon == &marker ? "" : "?") + "@" + std::to_string(e.id()));
    });
    EXPECT_TRUE(observer.hasValue());
    return observer.value();
  }
  // Just its address is used, as the pointer given at registration; the value means nothing.
  int marker{0};
  std::vector<std::string> heard;
};

TEST_F(SimObserverTest, NotificationsArePostedNeverInline) {
  AXObserver observer = makeObserver();
  AXElement w = windowElement(frontWindow);
  ASSERT_EQ(ax.addNotification(observer, w, "AXWindowMoved", &marker), AXError::success);
  ASSERT_EQ(ax.addNotification(observer, ax.application(pid), "AXWindowCreated", &marker), AXError::success);
  desktop.moveWindow(frontWindow, {0, 30});
  uint32_t third = desktop.openWindow(pid, WindowSpec{.title = "Third", .frame = {0, 30, 100, 100}});
  desktop.moveWindow(backWindow, {0, 30});  // not registered for this window
  // Three changes have been made and nothing is heard yet, since delivery waits for the loop. A
  // caller can therefore finish a series of changes before its callback runs.
  EXPECT_TRUE(heard.empty());
  loop.runUntilIdle();
  EXPECT_EQ(heard, (std::vector<std::string>{"AXWindowMoved@" + std::to_string(frontWindow),
                                             "AXWindowCreated@" + std::to_string(third)}));
}

TEST_F(SimObserverTest, ARegistrationRemovedBeforeDeliveryHearsNothing) {
  AXObserver observer = makeObserver();
  AXElement w = windowElement(frontWindow);
  ASSERT_EQ(ax.addNotification(observer, w, "AXWindowResized", &marker), AXError::success);
  EXPECT_EQ(ax.addNotification(observer, w, "AXWindowResized", &marker), AXError::notificationAlreadyRegistered);
  EXPECT_EQ(ax.addNotification(observer, w, "AXNoSuchNotification", &marker), AXError::notificationUnsupported);
  // The resize happens while the registration stands, so a notification is due. Removing the
  // registration before the loop runs must drop it.
  desktop.resizeWindow(frontWindow, {300, 300});
  ASSERT_EQ(ax.removeNotification(observer, w, "AXWindowResized"), AXError::success);
  EXPECT_EQ(ax.removeNotification(observer, w, "AXWindowResized"), AXError::notificationNotRegistered);
  loop.runUntilIdle();
  EXPECT_TRUE(heard.empty());
}

TEST_F(SimObserverTest, ApplicationRegistrationsHearEveryWindowAndDroppingTheObserverEndsThem) {
  AXObserver observer = makeObserver();
  AXElement app = ax.application(pid);
  // Registered once on the application, these reach the observer for either window; the id in each
  // entry tells which one it was about.
  for (const char* n : {"AXUIElementDestroyed", "AXFocusedWindowChanged", "AXMainWindowChanged", "AXWindowMiniaturized",
                        "AXApplicationActivated", "AXTitleChanged"})
    ASSERT_EQ(ax.addNotification(observer, app, n, &marker), AXError::success) << n;
  desktop.setWindowTitle(backWindow, "Renamed");
  // The expected order is that of the causes: first the window is miniaturized, then the other
  // becomes main, then focused.
  desktop.minimizeWindow(frontWindow);  // the back window becomes main and focused
  loop.runUntilIdle();
  std::string back = std::to_string(backWindow);
  EXPECT_EQ(heard, (std::vector<std::string>{"AXTitleChanged@" + back, "AXWindowMiniaturized@" + std::to_string(frontWindow),
                                             "AXMainWindowChanged@" + back, "AXFocusedWindowChanged@" + back}));
  heard.clear();
  desktop.closeWindow(backWindow);
  loop.runUntilIdle();
  // Looks at the first entry only, so other notifications that follow the closing do not matter
  // here.
  EXPECT_EQ(heard.front(), "AXUIElementDestroyed@" + back);

  heard.clear();
  desktop.closeWindow(frontWindow);
  // The window was closed just before, with the loop not yet run, so this also covers a
  // notification already due when the observer goes.
  observer.reset();  // the last handle: pending deliveries go too
  loop.runUntilIdle();
  EXPECT_TRUE(heard.empty());
}

TEST_F(SimObserverTest, ObserversNeedALiveElementOfTheirOwnApplication) {
  AXObserver observer = makeObserver();
  // The Dock's element is alive, but the observer was made for Editor's process, so the
  // registration is refused as a wrong argument.
  EXPECT_EQ(ax.addNotification(observer, AXElement::application(desktop.dockPid()), "AXWindowCreated", nullptr),
            AXError::illegalArgument);
  AXElement w = windowElement(frontWindow);
  desktop.closeWindow(frontWindow);
  // Here the process is the right one and the window is gone, which is a different error from the
  // one above.
  EXPECT_EQ(ax.addNotification(observer, w, "AXWindowMoved", nullptr), AXError::invalidUIElement);
  // An observer built without createObserver stands for nothing, and registering with it is an
  // error, not a silent success.
  AXObserver empty;
  EXPECT_EQ(ax.addNotification(empty, ax.application(pid), "AXWindowCreated", nullptr),
            AXError::invalidUIElementObserver);
  EXPECT_FALSE(ax.createObserver(99999, [](AXObserver&, const AXElement&, const std::string&, void*) {}).hasValue());
}

TEST_F(SimObserverTest, QueuedWindowsOfASlowLaunchArriveAfterTheDelay) {
  AppSpec spec;
  spec.bundleIdentifier = "com.example.slow";
  spec.launchDelay = seconds(3);
  spec.windows.push_back(WindowSpec{.title = "Late", .frame = {0, 30, 300, 300}});
  pid_t slow = desktop.launchApplication(spec);
  std::vector<std::string> created;
  auto observer = ax.createObserver(slow, [&](AXObserver&, const AXElement& e, const std::string& n, void*) {
    AXValue title;
    // Reads the title from inside the callback, which shows that the new window can already be
    // queried when its creation is announced.
    ax.copyAttribute(e, "AXTitle", title);
    created.push_back(n + ":" + *title.get<std::string>());
  });
  ASSERT_TRUE(observer.hasValue());
  ASSERT_EQ(ax.addNotification(observer.value(), ax.application(slow), "AXWindowCreated", nullptr), AXError::success);
  AXValue windows;
  // The application answers during its launch delay, so an observer can be registered in time, but
  // its window list is still empty.
  ASSERT_EQ(ax.copyAttribute(ax.application(slow), "AXWindows", windows), AXError::success);
  EXPECT_TRUE(windows.elements().empty());
  // Stops just short of the 3 seconds of launch delay; the next 0.1 completes them and the window
  // appears within that step.
  loop.advance(seconds(2.9));
  EXPECT_TRUE(created.empty());
  loop.advance(seconds(0.1));
  EXPECT_EQ(created, (std::vector<std::string>{"AXWindowCreated:Late"}));
}

TEST_F(SimObserverTest, TheDockListTellsWhenTheItemUnderThePointerChanges) {
  auto observer = ax.createObserver(desktop.dockPid(), [&](AXObserver&, const AXElement&, const std::string& n, void*) {
    heard.push_back(n);
  });
  ASSERT_TRUE(observer.hasValue());
  // The notification is registered on the Dock's list and not on an item, and the items under the
  // pointer are then read from the list.
  AXElement list = ax.dockListElement();
  ASSERT_EQ(ax.addNotification(observer.value(), list, "AXSelectedChildrenChanged", nullptr), AXError::success);
  // With the pointer not yet on an icon the selection is empty but can be read, so no item is no
  // error.
  EXPECT_TRUE(read(list, "AXSelectedChildren").elements().empty());
  desktop.movePointer(desktop.dockItems()[0].frame.center());
  loop.runUntilIdle();
  EXPECT_EQ(heard, (std::vector<std::string>{"AXSelectedChildrenChanged"}));
  auto selected = read(list, "AXSelectedChildren").elements();
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(read(selected[0], "AXTitle"), AXValue("Editor"));
}

}  // namespace
}  // namespace quillmere::sim
