/*
 * Turns screen points into windows on a simulated desktop and checks which window comes back.
 * Resolution tries the accessibility hit test, then a search of the window list, and ends at the
 * front window if the caller allows it. Several tests make one step fail through the recorder so
 * that the next has to answer, and logged texts confirm which path ran. The shortcut tests reuse
 * the same desktop and weigh a recorded window against the current pointer and frontmost process.
 */
#include <gtest/gtest.h>

#include "WindowsFixture.h"
#include "kit/windows/ShortcutTargetPolicy.h"
#include "kit/windows/Window.h"
#include "platform/sim/SimAccessibility.h"

namespace quillmere::testing {
namespace {

// Notes spans x 100 to 500 and Mail x 700 to 1100, both y 100 to 400, so {300, 200} hits Notes,
// {900, 200} hits Mail and {600, 700} hits neither. Mail is launched last, which makes it the
// front window.
class WindowResolutionTest : public WindowsTest {
 protected:
  WindowResolutionTest() {
    notes = launch("com.example.notes", {spec("Note", {100, 100, 400, 300})});
    mail = launch("com.example.mail", {spec("Mail", {700, 100, 400, 300})});
    noteWindow = firstWindow(notes);
    mailWindow = firstWindow(mail);
  }
  // A chain of `depth` elements inside the window, the deepest covering `frame`; its id.
  uint32_t nest(uint32_t number, int depth, Rect frame) {
    // The first element has parent 0, and each later one names the id returned for the element
    // before it.
    uint32_t parent = 0;
    for (int i = 0; i < depth; ++i) {
      sim::UIElement e;
      e.parent = parent;
      e.frame = frame;
      parent = desktop.addWindowElement(number, e);
    }
    return parent;
  }
  // Refuses the direct read of the window from a nested element, while windows and applications
  // keep answering, so the hit test has to climb the parents. An empty optional lets a read go
  // through.
  void withoutWindowAttribute() {
    recorder.readFault = [](const AXElement& e, std::string_view name) -> std::optional<AXError> {
      if (e.kind() == AXElement::Kind::other && name == "AXWindow") return AXError::attributeUnsupported;
      return std::nullopt;
    };
  }
  // Gives 0 for a null window as well as for one without an id, so neither can pass for a real
  // window number.
  uint32_t idOf(const WindowRef& w) { return w && w->windowId() ? *w->windowId() : 0; }

  pid_t notes{0}, mail{0};
  uint32_t noteWindow{0}, mailWindow{0};
};

TEST_F(WindowResolutionTest, TheWindowUnderAPoint) {
  EXPECT_EQ(idOf(Window::resolveWindow({300, 200}, false)), noteWindow);
  EXPECT_EQ(idOf(Window::resolveWindow({900, 200}, false)), mailWindow);
  EXPECT_EQ(Window::resolveWindow({600, 700}, false), nullptr);
  EXPECT_EQ(idOf(Window::resolveWindow({600, 700}, true)), mailWindow) << "the front window";
  EXPECT_TRUE(logged("Falling back to front window"));
}

TEST_F(WindowResolutionTest, AButtonInTheTitleBarNamesItsWindow) {
  const Rect close = sim::SimAccessibility::buttonFrame(*desktop.window(noteWindow), sim::kCloseButton);
  // The element under this point is the button, but the result must be the window that holds it.
  auto w = Window::windowViaAXHitTest(close.center());
  ASSERT_TRUE(w);
  EXPECT_EQ(w->element()->element(), element(noteWindow));
}

TEST_F(WindowResolutionTest, WithoutAWindowAttributeTheParentChainIsWalkedTwentyDeep) {
  withoutWindowAttribute();
  nest(noteWindow, 5, {200, 200, 50, 50});
  auto found = Window::windowViaAXHitTest({210, 210});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->element()->element(), element(noteWindow));
  EXPECT_TRUE(logged("Found window via parent traversal"));

  // From the deepest element the window is 25 steps up, past the limit of 20; in the chain of 5 it
  // was within reach.
  nest(mailWindow, 25, {800, 200, 50, 50});
  EXPECT_EQ(Window::windowViaAXHitTest({810, 210}), nullptr) << "the window lies beyond 20 elements";
  EXPECT_EQ(idOf(Window::resolveWindow({810, 210}, false)), mailWindow) << "the list search finds it";
}

TEST_F(WindowResolutionTest, TheListSearchMatchesByIdThenByFrameThenByStacking) {
  recorder.hitTestFault = AXError::cannotComplete;
  EXPECT_EQ(idOf(Window::resolveWindow({300, 200}, false)), noteWindow) << "by id";

  // The rewrite captures offset by reference, so a later assignment moves the reported window
  // without a new hook. At 9.9 the accessibility x is 109.9 against 100 in the list, which passes
  // as the same frame.
  double offset = 9.9;
  recorder.readRewrite = [&](const AXElement& e, std::string_view name, AXValue& value) {
    if (e == element(noteWindow) && name == "AXPosition") value = AXValue(Point{100 + offset, 100});
  };
  WindowUtil::invalidateCache();
  auto byFrame = Window::windowViaWindowList({300, 200});
  ASSERT_TRUE(byFrame);
  EXPECT_EQ(byFrame->element()->element(), element(noteWindow));
  EXPECT_TRUE(logged("Found window via fuzzy frame match"));

  // A difference of 10 is too much for the frame match. The window now reports x 110 to 510, which
  // contains 300, so containment decides. The point at 105 is inside the listed frame but outside
  // the reported one.
  offset = 10;
  auto byStacking = Window::windowViaWindowList({300, 200});
  ASSERT_TRUE(byStacking);
  EXPECT_EQ(byStacking->element()->element(), element(noteWindow));
  EXPECT_TRUE(logged("Found window via z-order-aware containment fallback"));

  EXPECT_EQ(Window::windowViaWindowList({105, 200}), nullptr) << "the shifted window does not contain the point";
}

TEST_F(WindowResolutionTest, TheProgramsProtectedWindowsResolveToNothing) {
  sim::OwnWindow settings;
  // Covers x 250 to 550 and y 150 to 350, on top of Notes at {300, 200}. Resolution must stop here
  // and not hand back the window beneath.
  settings.frame = Rect{250, 150, 300, 200};
  settings.title = "Settings";
  desktop.addOwnWindow(settings);
  EXPECT_EQ(Window::resolveWindow({300, 200}, false), nullptr);
  EXPECT_EQ(Window::resolveWindow({300, 200}, true), nullptr) << "no front-window fallback either";
  EXPECT_EQ(idOf(Window::resolveWindow({150, 120}, false)), noteWindow) << "beside it";
}

TEST_F(WindowResolutionTest, SystemSurfacesAreNeverTheFrontWindowFallback) {
  pid_t controlCenter = launch("com.apple.controlcenter", {spec("Panel", {1100, 30, 300, 300})});
  desktop.activateApplication(controlCenter);
  EXPECT_EQ(Window::getFrontWindow(), nullptr);
  EXPECT_EQ(Window::resolveWindow({600, 700}, true), nullptr);
  EXPECT_TRUE(logged("Ignored frontmost application fallback: bundleIdentifier=com.apple.controlcenter"));

  desktop.activateApplication(sim::Desktop::kOwnPid);
  EXPECT_EQ(Window::getFrontApplicationElement(), nullptr) << "the program itself";
}

TEST_F(WindowResolutionTest, ThePointerPathsUseTheShortTimeout) {
  // An answer would take 2 s, yet 0.1 s passes on the virtual clock: the hit test gives up at the
  // short limit, not at the 1 s default.
  desktop.setApplicationFaults(notes, sim::AppFaults{.latency = platform::seconds(2)});
  const auto start = loop.uptime();
  EXPECT_EQ(Window::windowViaAXHitTest({300, 200}), nullptr);
  EXPECT_NEAR(platform::toSeconds(loop.uptime() - start), 0.1, 1e-6);
}

TEST_F(WindowResolutionTest, WithSystemEventsTheBridgeAnswers) {
  ScopedWindowControlBackend systemEvents(WindowControlBackend::systemEvents);
  auto ops = SystemEventsWindowOperations::unavailable();
  std::optional<SystemEventsWindowTarget> hit;
  // The lambda reads hit on each call, so the test can change the bridge's answer after the
  // operations are installed.
  ops.windowTarget = [&](Point) { return hit; };
  ops.targetPID = [&] { return std::optional<pid_t>(mail); };
  ScopedSystemEventsWindowOperations installedOps(ops);

  hit = SystemEventsWindowTarget{notes, noteWindow};
  auto w = Window::resolveWindow({300, 200}, false);
  ASSERT_TRUE(w);
  EXPECT_EQ(*w, *Window::make(notes, noteWindow));

  hit.reset();
  EXPECT_EQ(Window::resolveWindow({600, 700}, false), nullptr);
  // The fallback window carries neither pid nor number, even though targetPID answers with Mail.
  auto fallback = Window::resolveWindow({600, 700}, true);
  ASSERT_TRUE(fallback);
  EXPECT_EQ(*fallback, *Window::make(std::nullopt, std::nullopt)) << "the target process's front window";
}

// ---- Shortcut targeting -----------------------------------------------------------------------------------

class ShortcutTargetingTest : public WindowResolutionTest {
 protected:
  ShortcutTargetPolicy::WindowRecord recordAt(Point pointer, uint32_t number) {
    return {pointer, window(number), desktop.frontmostPid()};
  }
  // Other kinds of result become 0, so a refusal can't be mistaken for a window.
  uint32_t targetOf(const Window::TargetResolution& r) {
    return r.kind() == Window::TargetResolution::Kind::window ? idOf(r.target()) : 0;
  }
};

TEST_F(ShortcutTargetingTest, AnUnmovedPointerActsOnTheRecordedWindowAgain) {
  const Point pointer{300, 200};  // over the notes window
  // The record names Mail while Notes lies under the pointer, so the result shows which rule won.
  // A move of 2 points counts as unmoved, one of 2.01 does not.
  auto record = recordAt({302, 200}, mailWindow);
  EXPECT_EQ(targetOf(ShortcutTargetPolicy::resolve(pointer, record)), mailWindow) << "exactly 2 points";

  record.pointer = Point{302.01, 200};
  EXPECT_EQ(targetOf(ShortcutTargetPolicy::resolve(pointer, record)), noteWindow) << "moved: the window under it";
  EXPECT_EQ(targetOf(ShortcutTargetPolicy::resolve(pointer, std::nullopt)), noteWindow);
}

TEST_F(ShortcutTargetingTest, AClosedOrChangedRecordFallsToTheFrontWindow) {
  const Point pointer{300, 200};
  auto record = recordAt(pointer, noteWindow);
  desktop.closeWindow(noteWindow);
  EXPECT_EQ(targetOf(ShortcutTargetPolicy::resolve(pointer, record)), mailWindow) << "the front window";

  record = recordAt(pointer, mailWindow);
  // Makes the record agree with the activation of Notes below; setting it to Mail later breaks
  // that agreement.
  record.frontmostPID = notes;
  // Spans y 500 to 800 and misses the pointer, so a result of Other can't come from the window
  // under the point.
  const uint32_t other = desktop.openWindow(notes, spec("Other", {100, 500, 300, 200}));
  desktop.activateApplication(notes);
  WindowUtil::invalidateCache();  // as the window-change observer does
  EXPECT_EQ(targetOf(ShortcutTargetPolicy::resolve(pointer, record)), mailWindow) << "frontmost unchanged";
  record.frontmostPID = mail;
  EXPECT_EQ(targetOf(ShortcutTargetPolicy::resolve(pointer, record)), other) << "frontmost changed: front window";

  EXPECT_EQ(targetOf(ShortcutTargetPolicy::resolve(std::nullopt, record)), other) << "no pointer";
}

TEST_F(ShortcutTargetingTest, APointerOverAProtectedWindowIsRefused) {
  sim::OwnWindow settings;
  settings.frame = Rect{250, 150, 300, 200};
  desktop.addOwnWindow(settings);
  // Without the protected window this record would win, as its pointer is unmoved and its window
  // open. Protection therefore outranks the record.
  auto record = recordAt({300, 200}, mailWindow);
  EXPECT_EQ(ShortcutTargetPolicy::resolve(Point{300, 200}, record).kind(),
            Window::TargetResolution::Kind::protectedWindow);
}

}  // namespace
}  // namespace quillmere::testing
