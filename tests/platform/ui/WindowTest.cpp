// Windows and panels on the simulated desktop, platform views (drawing, mouse, tracking areas, cursor
// rectangles, first responder), hosting in both directions, AppKit-style controls, undo managers, the
// menu-bar extra, the desktop drawn to an image and the backing store's memory coming in ahead of a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimPlatform.h"
#include "platform/ui/AppKitControls.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Controls.h"
#include "platform/sim/DesktopRenderer.h"
#include "platform/sim/SimWindowBridge.h"
#include "platform/ui/EventMonitor.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/MenuBarExtra.h"
#include "platform/ui/PixelMemoryPool.h"
#include "tests/support/ViewHarness.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"
#include "tests/support/BitmapBytes.h"

namespace quillmere::platform::ui {
namespace {

class WindowTest : public ::testing::Test {
 protected:
  WindowTest() { desktop.addDisplay({1440, 900}); }
  VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  NotificationCenter notifications;
  sim::SimWindowBridge bridge{desktop, &notifications};
};

TEST_F(WindowTest, PanelShowsOnTheDesktopWithItsAttributes) {
  Window panel(Rect{100, 700, 240, 52}, kBorderless | kNonactivatingPanel, true, &bridge);
  panel.setLevel(kStatusWindowLevel);
  panel.setCollectionBehavior(collection::canJoinAllSpaces | collection::fullScreenAuxiliary);
  panel.setIgnoresMouseEvents(true);
  panel.setRuntimeSurface(true);
  panel.orderFrontRegardless();
  const sim::OwnWindow* w = desktop.ownWindow(panel.windowNumber());
  ASSERT_NE(w, nullptr);
  // AppKit y-up 700..752 on a 900-high primary display is global y 148.
  EXPECT_EQ(w->frame, Rect(100, 148, 240, 52));
  EXPECT_EQ(w->level, kStatusWindowLevel);
  EXPECT_TRUE(w->visible);
  EXPECT_TRUE(w->ignoresMouse);
  EXPECT_TRUE(w->runtimeSurface);
  EXPECT_EQ(w->collectionBehavior, collection::canJoinAllSpaces | collection::fullScreenAuxiliary);
  panel.orderOut();
  EXPECT_FALSE(desktop.ownWindow(panel.windowNumber())->visible);
}

// A deferred window is numbered and listed by the window server when it is first ordered in, as the
// system does: made and drawn while hidden, it takes no number from the windows shown before it and shows
// in none of the desktop's lists.
TEST_F(WindowTest, ADeferredWindowIsNumberedAndListedWhenFirstShown) {
  auto listed = [&](uint32_t number) {
    const auto server = desktop.windowServerList();
    const bool inServer = std::any_of(server.begin(), server.end(), [&](const sim::ServerWindow& s) { return s.number == number; });
    EXPECT_EQ(inServer, desktop.ownWindow(number) != nullptr);
    return inServer;
  };
  const size_t ownBefore = desktop.ownWindows().size();
  Window deferred(Rect{100, 100, 120, 40}, kBorderless | kNonactivatingPanel, true, &bridge, true);
  deferred.setContentRootView(Text("Ahead", Font::system(13)));
  EXPECT_FALSE(deferred.render(2).isEmpty());
  EXPECT_EQ(deferred.windowNumber(), 0u);
  EXPECT_EQ(Window::withNumber(0), nullptr);
  EXPECT_EQ(desktop.ownWindows().size(), ownBefore);
  Window plain(Rect{300, 300, 200, 100}, kTitled, false, &bridge);
  const uint32_t plainNumber = plain.windowNumber();
  EXPECT_NE(plainNumber, 0u) << "numbered as it is made";
  EXPECT_TRUE(listed(plainNumber));
  deferred.orderOut();
  EXPECT_EQ(deferred.windowNumber(), 0u) << "ordered out before any show, still unnumbered";
  deferred.orderFront();
  EXPECT_EQ(deferred.windowNumber(), plainNumber + 1);
  EXPECT_EQ(Window::withNumber(deferred.windowNumber()), &deferred);
  ASSERT_TRUE(listed(deferred.windowNumber()));
  EXPECT_TRUE(desktop.ownWindow(deferred.windowNumber())->visible);
  EXPECT_EQ(bridge.frontToBack().front(), deferred.windowNumber());
  deferred.orderOut();
  EXPECT_TRUE(listed(deferred.windowNumber())) << "once shown, listed while hidden";
  EXPECT_FALSE(desktop.ownWindow(deferred.windowNumber())->visible);
  {
    Window neverShown(Rect{0, 0, 50, 50}, kBorderless, true, &bridge, true);
  }
  EXPECT_EQ(desktop.ownWindows().size(), ownBefore + 2) << "a deferred window never shown leaves nothing behind";
}

// A view that notes the count it is built with.
struct CountShown {
  std::shared_ptr<Observable<int>> count;
  std::shared_ptr<std::vector<int>> built;
  View body(BodyContext&) const {
    built->push_back(count->get());
    return ColorView(Color::white());
  }
  friend bool operator==(const CountShown&, const CountShown&) = default;
};

// A hidden window laid out ahead of its show builds what changed in its hosted view then, with no turn of
// the loop and nothing drawn or shown; its drawing after finds it built.
TEST_F(WindowTest, AHiddenWindowLaidOutAheadBuildsItsHostedViewsChangesAtOnce) {
  CountShown view{std::make_shared<Observable<int>>(0), std::make_shared<std::vector<int>>()};
  Window window(Rect{100, 100, 400, 300}, kBorderless, false, &bridge);
  window.setContentView(std::make_unique<HostingView>(View(view)));
  loop.runUntilIdle();
  view.built->clear();
  view.count->set(1);
  EXPECT_TRUE(view.built->empty()) << "a change waits for the loop's turn";
  window.layoutIfNeeded();
  EXPECT_EQ(*view.built, std::vector<int>{1});
  EXPECT_FALSE(window.isVisible());
  view.built->clear();
  (void)window.render(1);
  EXPECT_TRUE(view.built->empty()) << "its drawing finds it built";
}

TEST_F(WindowTest, HostedViewSizesTheWindowAndKeyChangesNotify) {
  std::vector<std::string> posted;
  auto token = notifications.addObserver("", [&](const Notification& n) { posted.push_back(n.name); });
  Window window(Rect{200, 200, 10, 10}, kTitled | kClosable, false, &bridge);
  window.setContentRootView(Text("Hello", Font::system(20)).padding(10));
  const Size fit = window.fittingSize();
  EXPECT_GT(fit.width, 60);
  window.setContentSize(fit);
  EXPECT_EQ(window.frame().size, fit);
  EXPECT_EQ(window.frame().maxY(), 210);  // the top edge stays
  window.makeKeyAndOrderFront();
  EXPECT_TRUE(desktop.ownWindow(window.windowNumber())->key);
  Window other(Rect{0, 0, 50, 50}, kTitled, false, &bridge);
  other.makeKeyAndOrderFront();
  EXPECT_FALSE(window.isKeyWindow());
  window.close();
  EXPECT_EQ(posted, (std::vector<std::string>{Window::kDidBecomeKeyNotification, Window::kDidResignKeyNotification,
                                              Window::kDidBecomeKeyNotification, Window::kWillCloseNotification}));
}

// A y-up canvas that records what it gets.
class Canvas final : public PlatformView {
 public:
  std::vector<Point> downs;
  int entered = 0, exited = 0;
  Canvas() : PlatformView(Rect{0, 0, 100, 80}) { addTrackingArea(Rect{0, 0, 50, 80}, kTrackingMouseEnteredAndExited | kTrackingActiveAlways); }
  void draw(GraphicsContext& ctx, const Rect&) override { ctx.fill(Rect{0, 0, 100, 20}, RGBA{1, 0, 0, 1}); }
  void mouseDown(const MouseEvent& e) override { downs.push_back(convertFromWindow(e.location)); }
  void mouseEntered(const MouseEvent&, const TrackingArea&) override { ++entered; }
  void mouseExited(const MouseEvent&, const TrackingArea&) override { ++exited; }
  void resetCursorRects() override { addCursorRect(Rect{50, 0, 50, 80}, Cursor::crosshair); }
  bool acceptsFirstResponder() const override { return true; }
};

TEST_F(WindowTest, PlatformViewIsYUpAndGetsMouseTrackingAndCursorRects) {
  Window window(Rect{0, 0, 100, 80}, kTitled, false, &bridge);
  auto canvas = std::make_unique<Canvas>();
  Canvas* c = canvas.get();
  window.setContentView(std::move(canvas));
  c->invalidateCursorRects();
  window.orderFront();
  window.sendMouse({MouseEvent::Type::moved, MouseButton::left, {10, 10}, 0, 0});
  window.sendMouse({MouseEvent::Type::moved, MouseButton::left, {80, 10}, 0, 0});
  EXPECT_EQ(c->entered, 1);
  EXPECT_EQ(c->exited, 1);
  EXPECT_EQ(window.cursor(), std::optional<Cursor>(Cursor::crosshair));
  window.sendMouse({MouseEvent::Type::down, MouseButton::left, {10, 70}, 1, 0});
  ASSERT_EQ(c->downs.size(), 1u);
  EXPECT_EQ(c->downs[0], (Point{10, 10}));  // 70 from the top is 10 from the bottom
  EXPECT_EQ(window.firstResponder(), c);
  // Drawing: the red band at y 0...20 (from the bottom) shows at the bottom of the image.
  const Bitmap b = window.render(1);
  EXPECT_EQ(b.colorAt({50, 75}), (RGBA{1, 0, 0, 1}));
  EXPECT_NE(b.colorAt({50, 5}), (RGBA{1, 0, 0, 1}));
}

// Fills the window with a canvas that can take the focus and, beside it, a hosting view that presents
// `sheet` while `shown` is true; shows the window as key and answers the canvas.
Canvas* focusBesideASheet(VirtualMainLoop& loop, Window& window, State<bool>& shown, std::function<View()> sheet) {
  auto content = std::make_unique<PlatformView>(Rect{0, 0, 400, 300});
  auto behind = std::make_unique<Canvas>();
  Canvas* b = behind.get();
  ViewHostOptions options;
  options.loop = &loop;
  auto hosting = std::make_unique<HostingView>(ColorView(Color::white()).frame(300, 300).sheet(shown.binding(), std::move(sheet)), options);
  hosting->setFrame(Rect{100, 0, 300, 300});
  content->addSubview(std::move(behind));
  content->addSubview(std::move(hosting));
  window.setContentView(std::move(content));
  window.makeKeyAndOrderFront();
  return b;
}

// A sheet presented by one hosting view of a window answers Return and Escape while the focus is
// elsewhere in the window (a sibling view is first responder, as after a press by accessibility): its
// default and cancel buttons act, whatever holds focus inside it, and nothing behind it sees the key.
TEST_F(WindowTest, FrontSheetTakesReturnAndEscapeWhateverHoldsFocus) {
  Window window(Rect{0, 0, 400, 300}, kTitled, false, &bridge);
  State<bool> shown(false);
  std::vector<std::string> acts;
  View sheetContent = VStack({Button("Other", [&] { acts.push_back("other"); }).accessibilityIdentifier("other"),
                              Button("Cancel", [&] { acts.push_back("cancel"); shown.set(false); }, ButtonRole::cancel)
                                  .keyboardShortcut(KeyboardShortcut::cancelAction()),
                              Button("Save", [&] { acts.push_back("save"); shown.set(false); })
                                  .keyboardShortcut(KeyboardShortcut::defaultAction())});
  Canvas* b = focusBesideASheet(loop, window, shown, [sheetContent] { return sheetContent; });
  ASSERT_TRUE(window.makeFirstResponder(b));
  for (const char* key : {"return", "escape"}) {
    shown.set(true);
    loop.runUntilIdle();
    window.sendKey(KeyEvent::named(key));
    loop.runUntilIdle();
    EXPECT_FALSE(shown.peek()) << key << " closes the sheet";
  }
  EXPECT_EQ(acts, (std::vector<std::string>{"save", "cancel"}));
  EXPECT_EQ(window.firstResponder(), b) << "the focus behind the sheet stays where it was";
}

// A sheet whose content is a platform view with buttons of its own (an editor's Save and Cancel) gets
// Return and Escape as soon as it opens, while the focus is still behind it and nothing in the sheet was
// clicked: the view the sheet shows takes the key, and nothing behind the sheet sees it.
TEST_F(WindowTest, FrontSheetOfAPlatformViewTakesItsKeysBeforeAnyClick) {
  class KeyedEditor final : public PlatformView {
   public:
    explicit KeyedEditor(std::vector<std::string>& keys) : PlatformView(Rect{0, 0, 200, 120}), keys_(keys) {}
    bool acceptsFirstResponder() const override { return true; }
    // Its Save and Cancel: key equivalents, which no focus inside the sheet is needed for.
    bool performKeyEquivalent(const KeyEvent& e) override {
      keys_.push_back(e.charactersIgnoringModifiers);
      return true;
    }

   private:
    std::vector<std::string>& keys_;
  };
  Window window(Rect{0, 0, 400, 300}, kTitled, false, &bridge);
  State<bool> shown(false);
  std::vector<std::string> keys;
  Canvas* b = focusBesideASheet(loop, window, shown, [&keys] {
    return PlatformViewRepresentable([&keys] { return std::make_unique<KeyedEditor>(keys); }).frame(200, 120);
  });
  ASSERT_TRUE(window.makeFirstResponder(b));
  shown.set(true);
  loop.runUntilIdle();
  window.sendKey(KeyEvent::named("escape"));
  window.sendKey(KeyEvent::named("return"));
  loop.runUntilIdle();
  EXPECT_EQ(keys, (std::vector<std::string>{"\x1b", "\r"}));
  EXPECT_EQ(window.firstResponder(), b) << "the focus behind the sheet stays where it was";
}

// A platform view in a sheet closes the sheet from its own key handling (an editor's Save on Return)
// while it is the first responder of the sheet's window, the keys sent to the sheet's parent: the sheet's content, the view among it, goes in the host's next update,
// which the same key's way up to the host runs (at once, or at its key-up), with the view's handlers still
// on the stack. They finish on a live view, the view goes once the key is over, the window forgets it as
// first responder, and later keys touch nothing of it.
TEST_F(WindowTest, ARepresentedViewWhoseSheetClosesDuringItsKeyIsNotTouchedAfterwards) {
  struct Probe {
    bool passesItsKeyUp{false};
    std::function<void()> close;
    int rootsAlive{0};
  };
  // The editor's responder: Return closes the sheet, and the key goes on up (or only its key-up does).
  class Responder final : public PlatformView {
   public:
    explicit Responder(Probe& p) : PlatformView(Rect{0, 0, 100, 40}), probe_(p) {}
    bool acceptsFirstResponder() const override { return true; }
    void keyDown(const KeyEvent& e) override {
      if (e.charactersIgnoringModifiers == "\r") probe_.close();
      if (!probe_.passesItsKeyUp) PlatformView::keyDown(e);
    }

   private:
    Probe& probe_;
  };
  // The editor's root writes its own state after the key it passed on came back, as a container does.
  class Root final : public PlatformView {
   public:
    explicit Root(Probe& p) : PlatformView(Rect{0, 0, 200, 120}), probe_(p) {
      ++probe_.rootsAlive;
      addSubview(std::make_unique<Responder>(p));
    }
    ~Root() override { --probe_.rootsAlive; }
    PlatformView* responder() const { return subviews().front().get(); }
    void keyDown(const KeyEvent& e) override {
      ++passing_;
      PlatformView::keyDown(e);
      --passing_;
    }
    void keyUp(const KeyEvent& e) override {
      ++passing_;
      PlatformView::keyUp(e);
      --passing_;
    }

   private:
    Probe& probe_;
    int passing_{0};
  };
  for (const bool keyUpPasses : {false, true}) {
    SCOPED_TRACE(keyUpPasses ? "the key-up passes to the host" : "the key down passes to the host");
    Window window(Rect{0, 0, 400, 300}, kTitled, false, &bridge);
    State<bool> shown(false);
    Probe probe;
    probe.passesItsKeyUp = keyUpPasses;
    probe.close = [&shown] { shown.set(false); };
    Root* root = nullptr;
    (void)focusBesideASheet(loop, window, shown, [&] {
      return PlatformViewRepresentable([&] {
               auto r = std::make_unique<Root>(probe);
               root = r.get();
               return r;
             }).frame(200, 120);
    });
    shown.set(true);
    loop.runUntilIdle();
    ASSERT_NE(root, nullptr);
    PlatformView* responder = root->responder();
    // The sheet is a window of its own, which the keys sent to its parent reach.
    Window* sheetWindow = responder->window();
    ASSERT_NE(sheetWindow, nullptr);
    ASSERT_NE(sheetWindow, &window);
    ASSERT_TRUE(sheetWindow->makeFirstResponder(responder));
    KeyEvent down = KeyEvent::named("return");
    KeyEvent up = down;
    up.isDown = false;
    window.sendKey(down);
    window.sendKey(up);
    loop.runUntilIdle();
    EXPECT_FALSE(shown.peek());
    EXPECT_EQ(probe.rootsAlive, 0) << "the view went with its sheet";
    EXPECT_NE(window.firstResponder(), responder);
    // Later keys go to what the window has left, never the view that went.
    window.sendKey(down);
    window.sendKey(up);
    loop.runUntilIdle();
    EXPECT_NE(window.firstResponder(), responder);
  }
}

// An opaque window's frame starts as its background in the pass that clears the pixels, on memory the
// last frame of the same size just gave back: every pixel must be the background filled over transparent,
// as a clear and a fill make it, with nothing of the frame before; an edge inside a pixel stays shaded.
TEST_F(WindowTest, OpaqueFrameIsItsBackgroundWithNothingOfTheFrameBefore) {
  struct Case {
    const char* name;
    Size size;
    double scale;
    RGBA background;
  };
  const Case cases[] = {
      {"whole pixels", {300, 200}, 2, {0.93, 0.93, 0.94, 1}},
      {"translucent background", {300, 200}, 2, {0.2, 0.5, 0.9, 0.6}},
      {"edge inside a pixel", {300.25, 200}, 2, {0.93, 0.93, 0.94, 1}},
      {"odd size at one and a half", {301, 201}, 1.5, {0.1, 0.7, 0.3, 1}},
  };
  for (const Case& c : cases) {
    {
      // A frame of another colour, with drawing, leaves its memory to the pool.
      Window before(Rect{0, 0, c.size.width, c.size.height}, kBorderless, false, &bridge);
      before.setBackgroundColor(Color::sRGB(1, 0, 0));
      (void)before.render(c.scale);
    }
    Window window(Rect{0, 0, c.size.width, c.size.height}, kBorderless, false, &bridge);
    window.setBackgroundColor(Color::sRGB(c.background.red, c.background.green, c.background.blue, c.background.alpha));
    const Bitmap drawn = window.render(c.scale);
    Bitmap expected(c.size, c.scale);
    {
      GraphicsContext ctx(expected);
      ctx.fill(Rect{0, 0, c.size.width, c.size.height}, c.background);
    }
    ASSERT_EQ(drawn.pixelWidth(), expected.pixelWidth()) << c.name;
    ASSERT_EQ(drawn.pixelHeight(), expected.pixelHeight()) << c.name;
    int differing = 0;
    for (int y = 0; y < drawn.pixelHeight(); ++y)
      for (int x = 0; x < drawn.pixelWidth(); ++x)
        if (!(drawn.pixel(x, y) == expected.pixel(x, y))) ++differing;
    EXPECT_EQ(differing, 0) << c.name;
    EXPECT_NE(drawn.pixel(drawn.pixelWidth() / 2, drawn.pixelHeight() / 2), (RGBA{1, 0, 0, 1})) << c.name;
  }
}

// The window server makes a window's backing store as it takes the window in, as the window comes on
// screen and as its size changes there: the memory of the first frame starts coming in then, while the
// content is built, and the frame is drawn on it. A hidden window's new size waits for its showing.
TEST_F(WindowTest, AWindowsBackingStoreComesInBeforeItsFirstFrame) {
  PixelMemoryPool& pool = PixelMemoryPool::shared();
  pool.removeAll();
  Window window(Rect{0, 0, 1040, 640}, kTitled, false, &bridge);
  const double scale = window.backingScaleFactor();
  ASSERT_GE(1040 * 640 * scale * scale * 4, PixelMemoryPool::kOwnMappingBytes);
  EXPECT_EQ(pool.count(), 1u) << "taken into the window server";
  {
    const Bitmap frame = window.render(scale);
    EXPECT_EQ(pool.count(), 0u) << "the first frame is drawn on it";
  }
  window.setFrame(Rect{0, 0, 1400, 880});
  EXPECT_EQ(pool.count(), 1u) << "off screen: the new size waits";
  window.orderFront();
  EXPECT_EQ(pool.count(), 2u) << "shown at a size the kept buffer cannot hold";
  window.setFrame(Rect{0, 0, 1400, 900});
  EXPECT_EQ(pool.count(), 2u) << "a like size is served by what is kept";
  pool.removeAll();
  Window small(Rect{0, 0, 240, 52}, kBorderless, true, &bridge);
  small.orderFront();
  EXPECT_EQ(pool.count(), 0u) << "small bitmaps come from the allocator as they are drawn";
}

TEST_F(WindowTest, PlatformViewInsideDeclarativeViews) {
  VirtualMainLoop l;
  Canvas* canvas = nullptr;
  ViewHarness h(l,
                VStack({Text("top").frame(100, 20),
                        PlatformViewRepresentable([&] {
                          auto c = std::make_unique<Canvas>();
                          canvas = c.get();
                          return c;
                        }).frame(100, 80).accessibilityIdentifier("canvas")},
                       0),
                HarnessOptions(std::nullopt));
  ASSERT_NE(canvas, nullptr);
  h.click(Point{20, 20 + 60});
  ASSERT_EQ(canvas->downs.size(), 1u);
  EXPECT_EQ(canvas->downs[0], (Point{20, 20}));
  h.moveMouse({20, 30});
  EXPECT_EQ(canvas->entered, 1);
  h.moveMouse({80, 30});
  EXPECT_EQ(canvas->exited, 1);
  EXPECT_EQ(h.host().cursor(), std::optional<Cursor>(Cursor::crosshair));
}

TEST_F(WindowTest, TheMainWindowIsTheKeyWindowWhenItCanBeElseTheFrontmostOrdinaryOne) {
  EXPECT_EQ(Window::mainWindow(), nullptr);
  Window back(Rect{0, 0, 200, 100}, kTitled, false, &bridge);
  Window front(Rect{20, 20, 200, 100}, kTitled, false, &bridge);
  Window panel(Rect{40, 40, 100, 60}, kTitled | kUtilityWindow, true, &bridge);
  Window sheet(Rect{60, 60, 100, 60}, kTitled, false, &bridge);
  sheet.setSheet(true);
  Window borderless(Rect{0, 0, 50, 50}, kBorderless, false, &bridge);
  EXPECT_FALSE(panel.canBecomeMainWindow());
  EXPECT_FALSE(sheet.canBecomeMainWindow());
  EXPECT_FALSE(borderless.canBecomeMainWindow());
  EXPECT_EQ(Window::mainWindow(), nullptr) << "no window is visible";
  back.makeKeyAndOrderFront();
  front.orderFront();
  EXPECT_EQ(Window::mainWindow(), &back) << "the key window, though another is in front";
  panel.makeKeyAndOrderFront();
  EXPECT_EQ(Window::mainWindow(), &front) << "a key panel: the frontmost ordinary window";
  back.orderFront();
  sheet.makeKeyAndOrderFront();
  EXPECT_EQ(Window::mainWindow(), &back);
  back.orderOut();
  front.orderOut();
  EXPECT_EQ(Window::mainWindow(), nullptr);
}

TEST_F(WindowTest, TextFieldViewEditsWithItsFieldEditorAndDelegate) {
  Window window(Rect{0, 0, 200, 30}, kTitled, false, &bridge);
  auto field = std::make_unique<TextFieldView>("Home", Rect{0, 0, 200, 30});
  TextFieldView* f = field.get();
  std::vector<std::string> commands;
  int ended = 0;
  f->doCommand = [&](const std::string& s) {
    commands.push_back(s);
    return s == "cancelOperation:";
  };
  f->onEndEditing = [&] { ++ended; };
  window.setContentView(std::move(field));
  window.orderFront();
  ASSERT_TRUE(window.makeFirstResponder(f));
  ASSERT_NE(f->currentEditor(), nullptr);
  EXPECT_EQ(f->currentEditor()->selectedRange(), (TextRange{0, 4}));  // all selected
  for (const char* k : {"W", "o", "r", "k"}) window.sendKey(KeyEvent::typing(k));
  window.sendKey(KeyEvent::named("escape"));
  EXPECT_EQ(f->stringValue(), "Work");
  EXPECT_EQ(ended, 0);
  window.sendKey(KeyEvent::named("return"));
  EXPECT_EQ(commands, (std::vector<std::string>{"cancelOperation:", "insertNewline:"}));
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(window.firstResponder(), nullptr);
  EXPECT_EQ(f->stringValue(), "Work");
  f->setAccessibilityIdentifier("workspace.rename.field");
  const AXElement tree = accessibilityTree(window);
  ASSERT_NE(tree.find("workspace.rename.field"), nullptr);
  EXPECT_EQ(tree.find("workspace.rename.field")->value, "Work");
}

TEST_F(WindowTest, AClickInATextFieldViewPutsTheInsertionPointWhereItLands) {
  Window window(Rect{0, 0, 200, 30}, kTitled, false, &bridge);
  auto field = std::make_unique<TextFieldView>("Home", Rect{0, 0, 200, 30});
  TextFieldView* f = field.get();
  window.setContentView(std::move(field));
  window.orderFront();
  // The first click focuses the field and puts the insertion point after the text it lands right of.
  window.sendMouse({MouseEvent::Type::down, MouseButton::left, {150, 15}, 1, 0});
  window.sendMouse({MouseEvent::Type::up, MouseButton::left, {150, 15}, 1, 0});
  ASSERT_NE(f->currentEditor(), nullptr);
  EXPECT_EQ(f->currentEditor()->selectedRange(), (TextRange{4, 0}));
  window.sendKey(KeyEvent::typing("s"));
  // A click left of the text's start puts it first.
  window.sendMouse({MouseEvent::Type::down, MouseButton::left, {2, 15}, 1, 0});
  window.sendMouse({MouseEvent::Type::up, MouseButton::left, {2, 15}, 1, 0});
  window.sendKey(KeyEvent::typing("A"));
  window.sendKey(KeyEvent::named("return"));
  EXPECT_EQ(f->stringValue(), "AHomes");
}

TEST_F(WindowTest, ATextFieldHoldsValidUTF8WhateverBytesItsKeysBring) {
  Window window(Rect{0, 0, 200, 30}, kTitled, false, &bridge);
  auto field = std::make_unique<TextFieldView>("", Rect{0, 0, 200, 30});
  TextFieldView* f = field.get();
  window.setContentView(std::move(field));
  window.orderFront();
  ASSERT_TRUE(window.makeFirstResponder(f));
  // A lone continuation byte, a truncated sequence and an overlong encoding: each becomes U+FFFD.
  for (const char* k : {"A", "\x80", "\xC3", "\xC0\xAF", "\xC3\xA9"}) window.sendKey(KeyEvent::typing(k));
  window.sendKey(KeyEvent::named("return"));
  EXPECT_EQ(f->stringValue(), "A\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xC3\xA9");
}

TEST_F(WindowTest, LocalMonitorsSeeWindowEventsFirst) {
  Window window(Rect{0, 0, 100, 80}, kTitled, false, &bridge);
  auto canvas = std::make_unique<Canvas>();
  Canvas* c = canvas.get();
  window.setContentView(std::move(canvas));
  window.orderFront();
  std::vector<uint32_t> seen;
  Subscription m = LocalEventMonitors::shared().addMouseMonitor(kLeftMouseDownMask, [&](const MouseEvent& e, uint32_t number) -> std::optional<MouseEvent> {
    seen.push_back(number);
    return e;  // passed on unchanged
  });
  window.sendMouse({MouseEvent::Type::down, MouseButton::left, {10, 10}, 1, 0});
  EXPECT_EQ(seen, std::vector<uint32_t>{window.windowNumber()});
  EXPECT_EQ(c->downs.size(), 1u);
}

TEST_F(WindowTest, SegmentedControlSelectsByClick) {
  Window window(Rect{0, 0, 200, 22}, kTitled, false, &bridge);
  auto seg = std::make_unique<SegmentedControl>(std::vector<SegmentedControl::Segment>{{"One", "", true, ""}, {"Two", "", true, ""}},
                                                Rect{0, 0, 200, 22});
  SegmentedControl* s = seg.get();
  int chosen = -1;
  s->action = [&](int i) { chosen = i; };
  window.setContentView(std::move(seg));
  window.orderFront();
  window.sendMouse({MouseEvent::Type::down, MouseButton::left, {150, 10}, 1, 0});
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(s->selectedSegment(), 1);
}

TEST_F(WindowTest, UndoManagerGroupsUndoesAndRedoes) {
  UndoManager undo;
  int value = 0;
  std::function<void(int)> setValue = [&](int v) {
    const int old = value;
    value = v;
    undo.registerUndo([&, old] { setValue(old); });
  };
  undo.beginUndoGrouping();
  setValue(1);
  setValue(2);
  undo.setActionName("Move");
  undo.endUndoGrouping();
  EXPECT_EQ(undo.undoActionName(), "Move");
  undo.undo();
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(undo.canRedo());
  undo.redo();
  EXPECT_EQ(value, 2);
}

// Removing one target's actions leaves the others, and a group left empty is no undo step any more.
TEST_F(WindowTest, UndoManagerRemovesTheActionsOfOneTarget) {
  UndoManager undo;
  int a = 0, b = 0;
  const int targetA = 0, targetB = 0;
  undo.registerUndo(&targetA, [&] { ++a; });
  undo.registerUndo(&targetB, [&] { ++b; });
  undo.beginUndoGrouping();
  undo.registerUndo(&targetA, [&] { ++a; });
  undo.registerUndo([&] { ++b; });
  undo.endUndoGrouping();
  undo.removeAllActions(nullptr);  // no target: nothing goes
  undo.removeAllActions(&targetA);
  undo.undo();  // the group keeps its untargeted action
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  undo.undo();
  EXPECT_EQ(b, 2);
  EXPECT_FALSE(undo.canUndo()) << "the first step held only target A's action";
}

TEST_F(WindowTest, MenuBarExtraMenuAndTheDesktopSnapshot) {
  int opened = 0;
  MenuBarExtra extra("Quillmere", "square.grid.2x2", [&] {
    return std::vector<View>{Button("Settings…", [&] { ++opened; }), Divider(), Button("Quit", [] {})};
  });
  EXPECT_EQ(dumpMenu(extra.menuItems()), "Settings…\n---\nQuit\n");
  EXPECT_TRUE(extra.choose("Settings…"));
  EXPECT_EQ(opened, 1);

  desktop.addDisplay({1024, 768}, std::nullopt, 1);
  sim::AppSpec app;
  app.bundleIdentifier = "com.example.editor";
  app.name = "Editor";
  const pid_t pid = desktop.launchApplication(app);
  sim::WindowSpec spec;
  spec.title = "Notes";
  spec.frame = Rect{100, 100, 600, 400};
  desktop.openWindow(pid, spec);
  Window panel(Rect{900, 700, 200, 60}, kBorderless | kNonactivatingPanel, true, &bridge);
  panel.setContentRootView(Text("Toast").padding().background(Color::system(SystemColor::systemGreen)));
  panel.setHasShadow(false);
  panel.orderFrontRegardless();
  loop.runUntilIdle();
  const Bitmap whole = sim::renderDesktop(desktop, sim::DesktopRenderOptions(1));
  EXPECT_EQ(whole.pixelWidth(), 1440 + 1024 + 40);
  EXPECT_EQ(whole.pixelHeight(), 900 + 40);
  const Bitmap first = sim::renderDesktop(desktop, sim::DesktopRenderOptions(1, 1));
  EXPECT_EQ(first.pixelWidth(), 1440);
  // The panel's green background shows at its place (global 900, 140), on top of everything.
  const RGBA green = Color::system(SystemColor::systemGreen).resolve(Appearance::aqua);
  EXPECT_NEAR(first.colorAt({905, 145}).green, green.green, 0.02);
  // The window's title bar is light, the wallpaper around it is not.
  EXPECT_GT(first.colorAt({250, 104}).red, 0.85);
  EXPECT_TRUE(sim::renderDesktop(desktop, sim::DesktopRenderOptions(1, 99)).isEmpty());
}

// A window's views see it key while the program is in front, inactive while another application is,
// and active (not key) under another window of the program.
// A desktop of one display with the program's own application on it, for its windows' activation.
struct ActivationDesk {
  TemporaryDirectory home;
  VirtualMainLoop loop;
  sim::Desktop desktop{loop};
  sim::SimPlatform simulated{loop, (desktop.addDisplay({1440, 900}), desktop),
                             sim::SimPlatform::Options{home.path(), {"quillmere"}, std::nullopt, false}};
  ScopedPlatform installed{simulated.record()};
  sim::SimWindowBridge bridge{desktop, &simulated.notifications()};
};

struct ActiveStateProbe {
  std::shared_ptr<ControlActiveState> seen;
  View body(BodyContext& ctx) const {
    *seen = ctx.environment(env::controlActiveState);
    return ColorView(Color::clear());
  }
};

TEST(WindowActivationTest, AWindowsViewsFollowItsKeyStateAndTheProgramsActivation) {
  ActivationDesk desk;
  VirtualMainLoop& loop = desk.loop;
  sim::Desktop& desktop = desk.desktop;
  sim::SimPlatform& simulated = desk.simulated;
  sim::SimWindowBridge& bridge = desk.bridge;
  auto seen = std::make_shared<ControlActiveState>(ControlActiveState::key);
  simulated.ownApplication().activate(true);
  Window window(Rect{100, 100, 400, 300}, kTitled, false, &bridge);
  window.setContentRootView(View(ActiveStateProbe{seen}));
  window.makeKeyAndOrderFront();
  auto state = [&] {
    loop.runUntilIdle();
    window.hostingView()->host().updateIfNeeded();
    return *seen;
  };
  EXPECT_EQ(state(), ControlActiveState::key);
  sim::AppSpec editor;
  editor.bundleIdentifier = "com.example.editor";
  editor.windows = {sim::WindowSpec{.title = "Doc", .frame = {600, 500, 400, 300}}};
  desktop.activateApplication(desktop.launchApplication(editor));
  EXPECT_EQ(state(), ControlActiveState::inactive);
  simulated.ownApplication().activate(true);
  EXPECT_EQ(state(), ControlActiveState::key);
  Window other(Rect{200, 200, 300, 200}, kTitled, false, &bridge);
  other.makeKeyAndOrderFront();
  EXPECT_EQ(state(), ControlActiveState::active);
}

// What a view gets from the window it joins (the undo manager, then the key state once the window is
// made key) reaches its views in one pass, not one pass over every view for each value.
struct WindowValuesProbe {
  std::shared_ptr<int> bodies;
  std::shared_ptr<ControlActiveState> seen;
  std::shared_ptr<std::shared_ptr<UndoManager>> undo;
  View body(BodyContext& ctx) const {
    ++*bodies;
    *seen = ctx.environment(env::controlActiveState);
    *undo = ctx.environment(env::undoManager);
    return ColorView(Color::clear());
  }
};

TEST(WindowActivationTest, TheWindowsValuesReachAJoiningViewInOnePass) {
  ActivationDesk desk;
  VirtualMainLoop& loop = desk.loop;
  sim::SimPlatform& simulated = desk.simulated;
  sim::SimWindowBridge& bridge = desk.bridge;
  simulated.ownApplication().activate(true);
  WindowValuesProbe probe{std::make_shared<int>(0), std::make_shared<ControlActiveState>(ControlActiveState::inactive),
                          std::make_shared<std::shared_ptr<UndoManager>>()};
  Window window(Rect{100, 100, 400, 300}, kTitled, false, &bridge);
  window.setContentView(std::make_unique<HostingView>(View(probe)));
  const int before = *probe.bodies;
  window.makeKeyAndOrderFront();
  loop.runUntilIdle();
  EXPECT_EQ(*probe.bodies, before + 1);
  EXPECT_EQ(*probe.seen, ControlActiveState::key);
  EXPECT_EQ(*probe.undo, window.undoManagerPointer());
  // A drawing asked for before the loop's turn sees the values too.
  window.orderOut();
  loop.runUntilIdle();
  Window other(Rect{200, 200, 300, 200}, kTitled, false, &bridge);
  other.makeKeyAndOrderFront();
  window.makeKeyAndOrderFront();
  (void)window.render(1);
  EXPECT_EQ(*probe.seen, ControlActiveState::key);
}

// A window off screen shows no key state: made key as it is shown, it updates nothing; shown without
// becoming key, it is drawn with the state it has then.
TEST(WindowActivationTest, AWindowTakesItsKeyStateWhenShownNotWhileOffScreen) {
  ActivationDesk desk;
  VirtualMainLoop& loop = desk.loop;
  desk.simulated.ownApplication().activate(true);
  WindowValuesProbe probe{std::make_shared<int>(0), std::make_shared<ControlActiveState>(ControlActiveState::inactive),
                          std::make_shared<std::shared_ptr<UndoManager>>()};
  Window window(Rect{100, 100, 400, 300}, kTitled, false, &desk.bridge);
  window.setContentView(std::make_unique<HostingView>(View(probe)));
  loop.runUntilIdle();
  const int before = *probe.bodies;
  window.makeKeyAndOrderFront();
  loop.runUntilIdle();
  EXPECT_EQ(*probe.bodies, before);
  EXPECT_EQ(*probe.seen, ControlActiveState::key);

  WindowValuesProbe second{std::make_shared<int>(0), std::make_shared<ControlActiveState>(ControlActiveState::inactive),
                           std::make_shared<std::shared_ptr<UndoManager>>()};
  Window behind(Rect{200, 200, 300, 200}, kTitled, false, &desk.bridge);
  behind.setContentView(std::make_unique<HostingView>(View(second)));
  behind.orderFront();
  (void)behind.render(1);
  EXPECT_EQ(*second.seen, ControlActiveState::active);
}

// A hidden panel laid out ahead as shown key builds its content in the state a show that makes it key
// gives it (key while the program is in front, inactive while another application is), so that the show
// and its drawing build nothing again.
TEST(WindowActivationTest, APanelLaidOutAheadAsShownKeyIsBuiltInTheStateItsShowGivesIt) {
  struct Case {
    bool programActive;
    ControlActiveState shown;
  };
  for (const Case& c : {Case{false, ControlActiveState::inactive}, Case{true, ControlActiveState::key}}) {
    ActivationDesk desk;
    if (c.programActive) {
      desk.simulated.ownApplication().activate(true);
    } else {
      sim::AppSpec editor;
      editor.bundleIdentifier = "com.example.editor";
      editor.windows = {sim::WindowSpec{.title = "Doc", .frame = {600, 500, 400, 300}}};
      desk.desktop.activateApplication(desk.desktop.launchApplication(editor));
    }
    WindowValuesProbe probe{std::make_shared<int>(0), std::make_shared<ControlActiveState>(ControlActiveState::active),
                            std::make_shared<std::shared_ptr<UndoManager>>()};
    Window panel(Rect{100, 100, 400, 300}, kBorderless | kNonactivatingPanel, true, &desk.bridge);
    panel.setBecomesKeyOnlyIfNeeded(false);
    panel.setContentView(std::make_unique<HostingView>(View(probe)));
    desk.loop.runUntilIdle();
    panel.layoutIfNeeded(true);
    EXPECT_EQ(*probe.seen, c.shown) << "program active: " << c.programActive;
    EXPECT_FALSE(panel.isVisible());
    const int built = *probe.bodies;
    panel.orderFrontRegardless();
    panel.makeKey();
    desk.loop.runUntilIdle();
    (void)panel.render(1);
    EXPECT_EQ(*probe.bodies, built) << "the show and its drawing find it built; program active: " << c.programActive;
    EXPECT_EQ(*probe.seen, c.shown);
  }
}

TEST_F(WindowTest, TheDesktopSnapshotDrawsTheProgramsWindowsInTheWindowServersOrder) {
  // Two windows of one level overlap; the one made first is brought to the front afterwards, so the
  // creation order and the stacking order disagree.
  Window first(Rect{100, 300, 400, 300}, kBorderless, false, &bridge);
  first.setContentRootView(Spacer().frame(400, 300).background(Color::system(SystemColor::systemGreen)));
  first.setHasShadow(false);
  first.orderFront();
  Window second(Rect{300, 300, 400, 300}, kBorderless, false, &bridge);
  second.setContentRootView(Spacer().frame(400, 300).background(Color::system(SystemColor::systemRed)));
  second.setHasShadow(false);
  second.orderFront();
  loop.runUntilIdle();
  const RGBA green = Color::system(SystemColor::systemGreen).resolve(Appearance::aqua);
  const RGBA red = Color::system(SystemColor::systemRed).resolve(Appearance::aqua);
  // AppKit y 300..600 on a 900-high display is global y 300..600 too; the overlap is x 300..500.
  const Point overlap{400, 450};
  Bitmap shot = sim::renderDesktop(desktop, sim::DesktopRenderOptions(1, 1));
  EXPECT_NEAR(shot.colorAt(overlap).red, red.red, 0.02) << "the window made last is in front";
  first.orderFront();
  loop.runUntilIdle();
  ASSERT_EQ(desktop.ownWindowsFrontToBack().front()->number, first.windowNumber());
  shot = sim::renderDesktop(desktop, sim::DesktopRenderOptions(1, 1));
  EXPECT_NEAR(shot.colorAt(overlap).green, green.green, 0.02) << "the window brought to the front is drawn in front";
  EXPECT_NEAR(shot.colorAt(overlap).red, green.red, 0.02);
  // A higher level stays above whatever was ordered front last.
  second.setLevel(kFloatingWindowLevel);
  first.orderFront();
  loop.runUntilIdle();
  shot = sim::renderDesktop(desktop, sim::DesktopRenderOptions(1, 1));
  EXPECT_NEAR(shot.colorAt(overlap).red, red.red, 0.02);
}

// Other applications' windows, the Dock and the menu bar are drawn where the window server stacks them
// among the program's windows: a program window behind another application's window, or under the menu
// bar and the Dock, is covered where they lie.
TEST_F(WindowTest, TheDesktopSnapshotDrawsOtherApplicationsTheDockAndTheMenuBarInTheServersOrder) {
  Window own(Rect{0, 0, 1440, 900}, kBorderless, false, &bridge);
  own.setContentRootView(Spacer().frame(1440, 900).background(Color::system(SystemColor::systemGreen)));
  own.setHasShadow(false);
  own.orderFront();
  sim::AppSpec spec;
  spec.bundleIdentifier = "com.example.notes";
  spec.name = "Notes";
  spec.windows = {sim::WindowSpec{.title = "Note", .frame = {600, 300, 400, 300}}};
  const pid_t notes = desktop.launchApplication(spec);
  loop.runUntilIdle();
  const RGBA green = Color::system(SystemColor::systemGreen).resolve(Appearance::aqua);
  const auto isGreen = [&](const Bitmap& shot, Point p) {
    const RGBA c = shot.colorAt(p);
    return std::abs(c.red - green.red) < 0.03 && std::abs(c.green - green.green) < 0.03 && std::abs(c.blue - green.blue) < 0.03;
  };
  const Point inNote{800, 500}, inMenuBar{700, 12}, inDock = desktop.dockStripFrame()->center(), elsewhere{200, 500};
  Bitmap shot = sim::renderDesktop(desktop, sim::DesktopRenderOptions(1, 1));
  EXPECT_FALSE(isGreen(shot, inNote)) << "the note opened last is in front of the program's window";
  EXPECT_FALSE(isGreen(shot, inMenuBar)) << "the menu bar lies above ordinary windows";
  EXPECT_FALSE(isGreen(shot, inDock)) << "so does the Dock";
  EXPECT_TRUE(isGreen(shot, elsewhere));
  // Brought forward, the program's window covers the note, and still lies under the Dock and the menu bar.
  own.orderFront();
  loop.runUntilIdle();
  shot = sim::renderDesktop(desktop, sim::DesktopRenderOptions(1, 1));
  EXPECT_TRUE(isGreen(shot, inNote));
  EXPECT_FALSE(isGreen(shot, inMenuBar));
  EXPECT_FALSE(isGreen(shot, inDock));
  // The note focused again comes back in front.
  desktop.focusWindow(desktop.windowsOf(notes).front()->number);
  loop.runUntilIdle();
  EXPECT_FALSE(isGreen(sim::renderDesktop(desktop, sim::DesktopRenderOptions(1, 1)), inNote));
}

// A window's bitmap starts unset: what its drawing leaves uncovered is its background (transparent for a
// window that is not opaque), whichever parts the drawing covers, skips or leaves, and however often a
// kept layer in it is drawn again.
class Painting : public PlatformView {
 public:
  explicit Painting(std::function<void(GraphicsContext&)> paint) : PlatformView(Rect{0, 0, 200, 120}), paint_(std::move(paint)) {}
  void draw(GraphicsContext& ctx, const Rect&) override { paint_(ctx); }

 private:
  std::function<void(GraphicsContext&)> paint_;
};

void keptWash(GraphicsContext& ctx, const Rect& r) {
  ctx.setLayerKey(GraphicsContext::LayerKey{std::make_shared<const int>(3), [](const void* a, const void* b) {
                                              return *static_cast<const int*>(a) == *static_cast<const int*>(b);
                                            }});
  if (ctx.beginReusableTransparencyLayer(r)) ctx.fill(Path::roundedRect(r, 12), RGBA{0.1, 0.4, 0.9, 0.06});
  ctx.endTransparencyLayer();
}

TEST_F(WindowTest, WhatTheDrawingLeavesOfTheBitmapIsTheWindowsBackground) {
  const RGBA paper{1, 1, 1, 1};
  struct Case {
    const char* name;
    bool opaque;
    std::function<void(GraphicsContext&)> paint;
    std::vector<Point> uncovered;  // points of the bitmap (from its top left) that nothing draws over; the view is y-up
  };
  const Case cases[] = {
      {"a rounded panel in a transparent window", false,
       [](GraphicsContext& ctx) { ctx.fill(Path::roundedRect(Rect{10, 10, 150, 100}, 16), RGBA{0.2, 0.3, 0.4, 1}); },
       {{2, 2}, {11, 11}, {180, 60}, {100, 115}}},
      {"a kept wash over a side fill of the window's own colour", true,
       [paper](GraphicsContext& ctx) {
         ctx.fill(Rect{0, 0, 60, 120}, paper);
         ctx.fill(Rect{60, 0, 1, 120}, RGBA{0.9, 0.9, 0.9, 1});
         ctx.fill(Rect{61, 0, 139, 120}, paper);
         keptWash(ctx, Rect{70, 10, 100, 60});
         ctx.stroke(Path::roundedRect(Rect{70.5, 10.5, 99, 59}, 12), RGBA{0.1, 0.4, 0.9, 0.15}, StrokeStyle(1));
         ctx.fill(Path::ellipse(Rect{20, 80, 30, 30}), RGBA{0.8, 0.2, 0.1, 0.5});
       },
       {{5, 5}, {190, 110}, {120, 20}}},
      {"a first fill off the pixel grid, then a kept wash", true,
       [](GraphicsContext& ctx) {
         ctx.fill(Rect{0.25, 0, 40, 120}, RGBA{0.95, 0.95, 0.95, 1});
         keptWash(ctx, Rect{50, 20, 120, 80});
       },
       {{45, 5}, {195, 5}, {100, 110}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window window(Rect{0, 0, 200, 120}, kBorderless, false, &bridge);
    window.setOpaque(c.opaque);
    window.setBackgroundColor(c.opaque ? Color::white() : Color::clear());
    window.setContentView(std::make_unique<Painting>(c.paint));
    for (const double scale : {1.0, 2.0}) {
      SCOPED_TRACE(scale);
      // The same drawing over a bitmap that holds the background already.
      Bitmap filled = c.opaque ? Bitmap(Size{200, 120}, scale, paper) : Bitmap(Size{200, 120}, scale);
      {
        GraphicsContext ctx(filled);
        window.contentView()->display(ctx);
      }
      // The first drawing keeps the wash, the next ones compose it again.
      for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const Bitmap drawn = window.render(scale);
        for (const Point& p : c.uncovered) EXPECT_EQ(drawn.colorAt(p), c.opaque ? paper : (RGBA{0, 0, 0, 0})) << p.x << "," << p.y;
        EXPECT_EQ(quillmere::testing::bitmapBytes(drawn), quillmere::testing::bitmapBytes(filled));
      }
    }
  }
}

}  // namespace
}  // namespace quillmere::platform::ui
