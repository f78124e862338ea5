// Presentations of views shown in a window, each in a window of its own on the simulated desktop: a
// popover beside its anchor, drawn beyond the edge of the view and window that present it and wrapping
// its text within its width; a sheet that keeps its window from taking clicks; an alert drawn with its
// texts and buttons and answered by a click, by Return and by Escape.
#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/AlertPanel.h"
#include "platform/ui/Controls.h"
#include "platform/sim/DesktopRenderer.h"
#include "platform/sim/SimWindowBridge.h"
#include "platform/ui/EventDispatch.h"
#include "platform/ui/PresentationFrame.h"
#include "platform/ui/PresentationWindow.h"
#include "platform/ui/TextEngine.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"

namespace quillmere::platform::ui {
namespace {

class PresentationWindowTest : public ::testing::Test {
 protected:
  PresentationWindowTest() {
    Window::setDefaultBridge(&bridge);
    simulated.ownApplication().activate(true);
  }
  ~PresentationWindowTest() override { Window::setDefaultBridge(nullptr); }
  static sim::Desktop& withDisplay(sim::Desktop& d) {
    d.addDisplay({1440, 900});
    return d;
  }
  TemporaryDirectory home;
  VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform simulated{loop, withDisplay(desktop), sim::SimPlatform::Options{home.path(), {"quillmere"}, std::nullopt, false}};
  ScopedPlatform installed{simulated.record()};
  sim::SimWindowBridge bridge{desktop, &simulated.notifications()};
  // The simulated user's clicks reach the program's windows through the window server's hit test.
  ScopedEventDispatch dispatch{simulated.events()};

  // A window of `size` at the global point `topLeft`, showing `root`.
  std::unique_ptr<Window> window(Point topLeft, Size size, View root) {
    auto w = std::make_unique<Window>(Rect{0, 0, size.width, size.height}, kTitled, false, &bridge);
    w->setGlobalFrame(Rect{topLeft.x, topLeft.y, size.width, size.height});
    w->setContentRootView(std::move(root));
    w->makeKeyAndOrderFront();
    settle();
    return w;
  }
  void settle() {
    for (int i = 0; i < 3; ++i) loop.runUntilIdle();
  }
  // The front presentation of the window's content.
  Presentation* presented(Window& w) {
    settle();
    const auto& all = w.hostingView()->host().presentations();
    return all.empty() ? nullptr : all.back().get();
  }
  // A left click at a global point, as the simulated user clicks: the window server sends it to the
  // window it finds there. True when that is a window of the program.
  bool clickAt(Point global) {
    simulated.events().click(global);
    settle();
    return simulated.events().lastTarget() == desktop.ownPid();
  }
  void key(const std::string& name) {
    Window* w = Window::keyWindow();
    ASSERT_NE(w, nullptr);
    w->sendKey(KeyEvent::named(name));
    KeyEvent up = KeyEvent::named(name);
    up.isDown = false;
    if (Window* still = Window::keyWindow()) still->sendKey(up);
    settle();
  }
  // The element of that label in the window's accessibility tree, with its frame made global.
  std::optional<Rect> globalFrameOf(Window& w, const std::string& label) {
    const AXElement tree = accessibilityTree(w);
    const AXElement* e = tree.findByLabel(label);
    if (!e) return std::nullopt;
    const Rect g = w.globalFrame();
    return e->frame.offsetBy(g.minX(), g.minY());
  }
};

bool isWallpaper(RGBA c) { return c.blue > c.red + 0.05; }

TEST_F(PresentationWindowTest, APopoverIsAChildWindowDrawnBeyondTheEdgeOfWhatPresentsIt) {
  State<bool> shown(true);
  // A narrow window whose button presents a popover much wider than the window.
  auto w = window(Point{300, 300}, Size{120, 60},
                  VStack({Button("Info", [] {}).popover(shown.binding(),
                                                        [] { return Text("A popover wider than its window").padding(12); },
                                                        Edge::bottom),
                          Spacer()})
                      .frame(120, 60));
  Presentation* p = presented(*w);
  ASSERT_NE(p, nullptr);
  auto* pw = dynamic_cast<PresentationWindow*>(p->window());
  ASSERT_NE(pw, nullptr);
  EXPECT_EQ(pw->parentWindow(), w.get());
  EXPECT_TRUE(pw->isVisible());
  EXPECT_FALSE(pw->canBecomeKeyWindow());
  EXPECT_TRUE(w->isKeyWindow()) << "the presenter keeps the keys";
  const Rect presenter = w->globalFrame(), popover = pw->globalFrame();
  EXPECT_GT(popover.width(), presenter.width());
  EXPECT_LT(popover.minX(), presenter.minX());
  EXPECT_GT(popover.maxX(), presenter.maxX());
  // Its body lies under the button, the arrow between them.
  const Rect body = pw->contentFrame().offsetBy(popover.minX(), popover.minY());
  EXPECT_EQ(pw->arrowSide(), Edge::bottom);
  EXPECT_GT(body.minY(), presenter.minY());
  // The accessibility reading finds its content where it is drawn, in the presenter's coordinates.
  EXPECT_EQ(presentationFrame(w->hostingView()->host(), *p), body.offsetBy(-presenter.minX(), -presenter.minY()));

  // Drawn on the desktop beyond the window on both sides: the body's colour, not the wallpaper.
  const Bitmap picture = sim::renderDesktop(desktop, sim::DesktopRenderOptions(1, desktop.displays().front().id));
  const double y = body.midY();
  const RGBA left = picture.pixel(static_cast<int>(body.minX() + 6), static_cast<int>(y));
  const RGBA right = picture.pixel(static_cast<int>(body.maxX() - 6), static_cast<int>(y));
  const RGBA beyond = picture.pixel(static_cast<int>(body.maxX() + 30), static_cast<int>(y));
  EXPECT_FALSE(isWallpaper(left)) << left;
  EXPECT_FALSE(isWallpaper(right)) << right;
  EXPECT_TRUE(isWallpaper(beyond)) << beyond;

  // It moves with its window.
  w->setFrameOrigin(Point{w->frame().minX() + 40, w->frame().minY() - 20});
  EXPECT_EQ(pw->globalFrame(), popover.offsetBy(40, 20));
}

TEST_F(PresentationWindowTest, APopoverClosesOnAClickOutsideItThatStillReachesWhereItLands) {
  State<bool> shown(true);
  int behind = 0, inside = 0;
  auto w = window(Point{300, 300}, Size{300, 200},
                  ZStack({ColorView(Color::white()).onTapGesture([&] { ++behind; }),
                          Text("anchor").popover(shown.binding(), [&] { return Button("In", [&] { ++inside; }).padding(); })})
                      .frame(300, 200));
  auto* pw = dynamic_cast<PresentationWindow*>(presented(*w)->window());
  ASSERT_NE(pw, nullptr);
  const auto button = globalFrameOf(*pw, "In");
  ASSERT_TRUE(button);
  ASSERT_TRUE(clickAt(Point{button->midX(), button->midY()}));
  EXPECT_EQ(inside, 1);
  EXPECT_TRUE(shown.peek()) << "a click inside keeps it";
  const Rect g = w->globalFrame();
  ASSERT_TRUE(clickAt(Point{g.minX() + 10, g.maxY() - 10}));
  EXPECT_FALSE(shown.peek());
  EXPECT_EQ(behind, 1);
  EXPECT_TRUE(w->hostingView()->host().presentations().empty());
}

TEST_F(PresentationWindowTest, APopoverClosesOnAClickInAnotherApplication) {
  sim::AppSpec spec;
  spec.bundleIdentifier = "com.example.editor";
  spec.name = "Editor";
  spec.windows = {sim::WindowSpec{.title = "Doc", .frame = {800, 500, 300, 200}}};
  desktop.launchApplication(spec);
  settle();
  simulated.ownApplication().activate(true);
  State<bool> shown(true);
  auto w = window(Point{300, 300}, Size{300, 200}, Text("anchor").popover(shown.binding(), [] { return Text("Info").padding(); }));
  ASSERT_NE(dynamic_cast<PresentationWindow*>(presented(*w)->window()), nullptr);
  EXPECT_FALSE(clickAt(Point{900, 600})) << "the editor's window takes the click";
  EXPECT_NE(desktop.frontmostPid(), desktop.ownPid());
  EXPECT_FALSE(shown.peek());
  EXPECT_TRUE(w->hostingView()->host().presentations().empty());
}

TEST_F(PresentationWindowTest, APopoversContentIsMeasuredAtTheWidthItTakesSoItsTextWraps) {
  State<bool> shown(true);
  const std::string text = "Not at its saved position, so it can be moved back";
  const double capped = 160;
  auto w = window(Point{300, 300}, Size{300, 200},
                  VStack({Text("anchor").popover(shown.binding(),
                                                 [&] {
                                                   return HStack({Text(text), Spacer(8), Button("Update Position", [] {})},
                                                                 VerticalAlignment::center(), 8)
                                                       .frame(FlexibleFrame().maxWidth(capped));
                                                 }),
                          Spacer()})
                      .frame(300, 200));
  Presentation* p = presented(*w);
  ASSERT_NE(p, nullptr);
  auto* pw = dynamic_cast<PresentationWindow*>(p->window());
  ASSERT_NE(pw, nullptr);
  EXPECT_EQ(pw->contentFrame().width(), capped);
  // The text takes more than one line, and nothing of it is cut: it is as tall as its text laid out at
  // the width it has.
  const AXElement tree = accessibilityTree(*p->contentHost());
  const AXElement* label = tree.findByLabel(text);
  ASSERT_NE(label, nullptr);
  const double oneLine = p->contentHost()->textEngine().layout("A", TextAttributes{}, std::nullopt, std::nullopt).size.height;
  EXPECT_GT(label->frame.height(), 1.5 * oneLine);
  EXPECT_LE(label->frame.maxX(), capped);
  const AXElement* button = tree.findByLabel("Update Position");
  ASSERT_NE(button, nullptr);
  EXPECT_LE(button->frame.maxX(), capped);
  EXPECT_GT(button->frame.width(), 60) << "the button keeps its title";
}

TEST_F(PresentationWindowTest, ASheetIsASheetWindowAndItsWindowTakesNoClickUntilItEnds) {
  State<bool> shown(false);
  int behind = 0;
  auto w = window(Point{200, 100}, Size{600, 400},
                  ZStack({ColorView(Color::white()).onTapGesture([&] { ++behind; }),
                          Button("Open", [shown] { shown.set(true); })})
                      .sheet(shown.binding(), [shown] {
                        return VStack({Text("In the sheet"), Button("Done", [shown] { shown.set(false); })}).padding(20);
                      })
                      .frame(600, 400));
  const Rect g = w->globalFrame();
  ASSERT_TRUE(clickAt(Point{g.midX(), g.midY()}));
  EXPECT_EQ(behind, 0) << "the press reached the button";
  Presentation* p = presented(*w);
  ASSERT_NE(p, nullptr);
  auto* sheet = dynamic_cast<PresentationWindow*>(p->window());
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(w->attachedSheet(), sheet);
  EXPECT_TRUE(sheet->isKeyWindow());
  EXPECT_EQ(sheet->globalFrame().minY(), g.minY());
  EXPECT_NEAR(sheet->globalFrame().midX(), g.midX(), 0.5);
  // A click on the window beside the sheet does nothing.
  ASSERT_TRUE(clickAt(Point{g.minX() + 10, g.maxY() - 10}));
  EXPECT_EQ(behind, 0);
  EXPECT_TRUE(shown.peek());
  const auto done = globalFrameOf(*sheet, "Done");
  ASSERT_TRUE(done);
  ASSERT_TRUE(clickAt(Point{done->midX(), done->midY()}));
  EXPECT_FALSE(shown.peek());
  EXPECT_EQ(w->attachedSheet(), nullptr);
  EXPECT_TRUE(w->isKeyWindow());
  ASSERT_TRUE(clickAt(Point{g.minX() + 10, g.maxY() - 10}));
  EXPECT_EQ(behind, 1);
}

TEST_F(PresentationWindowTest, AnAlertIsDrawnWithItsTextsAndButtonsAndAnsweredByClickReturnAndEscape) {
  State<bool> asking(true);
  std::vector<std::string> log;
  auto w = window(Point{200, 100}, Size{600, 400},
                  ColorView(Color::white())
                      .alert("Delete the workspace?", asking.binding(),
                             {Button("Cancel", [&] { log.push_back("kept"); }, ButtonRole::cancel),
                              Button("Delete", [&] { log.push_back("deleted"); }, ButtonRole::destructive)},
                             Text("This cannot be undone."))
                      .frame(600, 400));
  Presentation* p = presented(*w);
  ASSERT_NE(p, nullptr);
  auto* alert = dynamic_cast<PresentationWindow*>(p->window());
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(w->attachedSheet(), alert);
  EXPECT_TRUE(alert->isKeyWindow());
  // Its message, informative text and buttons, each with a frame inside the alert.
  const Rect a = alert->globalFrame();
  for (const char* label : {"Delete the workspace?", "This cannot be undone.", "Cancel", "Delete"}) {
    const auto f = globalFrameOf(*alert, label);
    ASSERT_TRUE(f) << label;
    EXPECT_GT(f->width(), 10) << label;
    EXPECT_TRUE(a.contains(*f)) << label << " " << *f << " in " << a;
  }
  // Drawn: the alert's background over the window, and ink where its message is.
  const Bitmap picture = sim::renderDesktop(desktop, sim::DesktopRenderOptions(1, desktop.displays().front().id));
  const auto message = globalFrameOf(*alert, "Delete the workspace?");
  int ink = 0;
  for (int x = static_cast<int>(message->minX()); x < static_cast<int>(message->maxX()); ++x)
    if (picture.pixel(x, static_cast<int>(message->midY())).red < 0.5) ++ink;
  EXPECT_GT(ink, 10);
  // Return presses the default button (the first not of the cancel role).
  key("return");
  EXPECT_EQ(log, std::vector<std::string>{"deleted"});
  EXPECT_FALSE(asking.peek());
  EXPECT_EQ(w->attachedSheet(), nullptr);
  // Escape the cancel button.
  asking.set(true);
  settle();
  key("escape");
  EXPECT_EQ(log.back(), "kept");
  // A click presses the button under it.
  asking.set(true);
  settle();
  auto* again = dynamic_cast<PresentationWindow*>(presented(*w)->window());
  ASSERT_NE(again, nullptr);
  const auto del = globalFrameOf(*again, "Delete");
  ASSERT_TRUE(del);
  ASSERT_TRUE(clickAt(Point{del->midX(), del->midY()}));
  EXPECT_EQ(log, (std::vector<std::string>{"deleted", "kept", "deleted"}));
  EXPECT_FALSE(asking.peek());
}

TEST_F(PresentationWindowTest, AnAlertsLoneButtonAnswersReturnAndEscapeWhateverItsRole) {
  State<bool> asking(true);
  auto w = window(Point{200, 100}, Size{400, 300},
                  ColorView(Color::white()).alert("Already in the Cycle", asking.binding(), {}).frame(400, 300));
  key("return");
  EXPECT_FALSE(asking.peek()) << "the OK button, of the cancel role, answers Return";
  asking.set(true);
  settle();
  key("escape");
  EXPECT_FALSE(asking.peek());
}

TEST_F(PresentationWindowTest, AModalAlertPanelIsDrawnCentredAndAnswered) {
  std::vector<std::string> log;
  bool escaped = false;
  auto panel = makeAlertPanel("Replace the library?", "Your changes are kept in a backup.",
                              {{"Replace", ButtonRole::none, true, [&] { log.push_back("replace"); }},
                               {"Keep", ButtonRole::none, true, [&] { log.push_back("keep"); }}},
                              [&] { escaped = true; });
  settle();
  EXPECT_EQ(panel->level(), kModalPanelWindowLevel);
  EXPECT_TRUE(panel->isKeyWindow());
  const Rect g = panel->globalFrame();
  EXPECT_NEAR(g.midX(), 720, 1);
  const auto keep = globalFrameOf(*panel, "Keep");
  ASSERT_TRUE(keep);
  ASSERT_TRUE(clickAt(Point{keep->midX(), keep->midY()}));
  EXPECT_EQ(log, std::vector<std::string>{"keep"});
  key("return");
  EXPECT_EQ(log.back(), "replace");
  key("escape");
  EXPECT_TRUE(escaped) << "without a cancel button, Escape runs the panel's escape";
}

}  // namespace
}  // namespace quillmere::platform::ui
