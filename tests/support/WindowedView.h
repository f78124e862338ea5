// A view shown in a window of the program on its own simulated desktop (ViewWindowsFixture), driven as
// the simulated user drives it: clicks, moves, drags and keys are the hardware's events, which the window
// server hands to the window under the pointer (a popover's or sheet's window as much as the view's own)
// and the keys to the key window, past the local monitors. A ViewHarness over the window's host finds
// views and presentations (in the host's coordinates); pictures come from the desktop's renderer, so that
// they show the view's presentations where their windows are.
//
//   WindowedView w(VStack({Button("Info", [] {}).popover(shown.binding(), content)}), Size{300, 200});
//   w.click(w.harness().find("Info"));
//   const Bitmap picture = w.render(40);   // the window and 40 points around it
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/sim/DesktopRenderer.h"
#include "platform/ui/EventDispatch.h"
#include "platform/ui/PlatformView.h"
#include "tests/support/ViewHarness.h"
#include "tests/support/ViewWindowsFixture.h"

namespace quillmere::testing {

class WindowedView {
 public:
  // `environment`: the host's own values (a colour scheme, a text engine), kept over the system's.
  WindowedView(platform::ui::View root, platform::Size size, platform::Point topLeft = {200, 200},
               platform::ui::EnvironmentValues environment = {})
      : WindowedView(size, topLeft) {
    show(std::move(root), std::move(environment));
  }
  // A window not showing anything yet, for a view that needs the loop (show it then).
  explicit WindowedView(platform::Size size, platform::Point topLeft = {200, 200}) {
    sim_.ownApplication().activate(true);
    window_ = std::make_unique<platform::ui::Window>(platform::Rect{0, 0, size.width, size.height}, platform::ui::kTitled, false, &bridge_);
    window_->setGlobalFrame(platform::Rect{topLeft.x, topLeft.y, size.width, size.height});
  }
  void show(platform::ui::View root, platform::ui::EnvironmentValues environment = {}) {
    harness_.reset();
    platform::ui::ViewHostOptions options;
    options.loop = &loop_;
    options.environment = environment.setting(platform::ui::env::displayScale, window_->backingScaleFactor());
    auto hosting = std::make_unique<platform::ui::HostingView>(std::move(root), std::move(options));
    hosting_ = hosting.get();
    window_->setContentView(std::move(hosting));
    window_->makeKeyAndOrderFront();
    settle();
    harness_ = std::make_unique<platform::ui::ViewHarness>(hosting_->host(), &loop_);
  }
  ~WindowedView() {
    harness_.reset();
    window_.reset();
    settle();
  }
  WindowedView(const WindowedView&) = delete;
  WindowedView& operator=(const WindowedView&) = delete;

  platform::ui::ViewHarness& harness() { return *harness_; }
  platform::ui::Window& window() { return *window_; }
  platform::ui::ViewHost& host() { return hosting_->host(); }
  platform::VirtualMainLoop& loop() { return loop_; }
  sim::Desktop& desktop() { return desktop_; }
  sim::SimPlatform& simulated() { return sim_; }

  // A point of the host (its content's coordinates) on the desktop.
  platform::Point global(platform::Point inHost) const {
    const platform::Rect g = window_->globalFrame(), at = hosting_->rectInWindow();
    return {g.minX() + at.minX() + inHost.x, g.minY() + at.minY() + inHost.y};
  }
  platform::Rect global(const platform::Rect& inHost) const {
    const platform::Point o = global(platform::Point{inHost.minX(), inHost.minY()});
    return {o.x, o.y, inHost.width(), inHost.height()};
  }

  // A point of any host shown in a window (the view's own, or a presentation's content) on the desktop.
  static platform::Point global(platform::ui::ViewHost& host, platform::Point inHost) {
    platform::ui::PlatformView* hosting = host.hostingView();
    platform::ui::Window* w = hosting ? hosting->window() : nullptr;
    if (!w) return inHost;
    const platform::Rect g = w->globalFrame(), at = hosting->rectInWindow();
    const platform::Point origin = host.originInHostingView();
    return {g.minX() + at.minX() + origin.x + inHost.x, g.minY() + at.minY() + origin.y + inHost.y};
  }

  // ---- The simulated user's input, at points of the host (which may lie beyond the window).
  void click(platform::Point inHost) { clickGlobal(global(inHost)); }
  void click(const platform::ui::NodeRef& node) { click(node.frame().center()); }
  // A click on the view found by `query` in `in`, a harness over any host shown in a window.
  void click(platform::ui::ViewHarness& in, const std::string& query) {
    clickGlobal(global(in.host(), in.find(query).frame().center()));
  }
  void clickGlobal(platform::Point at) {
    sim_.events().click(at);
    settle();
  }
  void moveMouse(platform::Point inHost) { moveGlobal(global(inHost)); }
  void moveGlobal(platform::Point at) {
    sim_.events().moveMouse(at);
    settle();
  }
  void press(platform::Point inHost) {
    sim_.events().moveMouse(global(inHost));
    sim_.events().pressButton(platform::MouseButton::left);
    settle();
  }
  // A move with the button held.
  void dragTo(platform::Point inHost) { moveMouse(inHost); }
  // Moves there first unless the pointer is there already.
  void release(platform::Point inHost) {
    if (!(desktop_.pointer() == global(inHost))) sim_.events().moveMouse(global(inHost));
    sim_.events().releaseButton(platform::MouseButton::left);
    settle();
  }
  void key(const std::string& name, uint64_t modifiers = 0) {
    const platform::ui::KeyEvent e = platform::ui::KeyEvent::named(name, modifiers);
    sim_.events().pressKey(e.keyCode, modifiers, e.characters);
    settle();
  }
  // The program the window server gave the last event to is this one.
  bool lastEventReachedTheProgram() { return sim_.events().lastTarget() == desktop_.ownPid(); }

  // ---- Time
  void settle() {
    for (int i = 0; i < 3; ++i) loop_.runUntilIdle();
  }
  void advance(double seconds) {
    loop_.advance(platform::seconds(seconds));
    settle();
  }

  // ---- Pictures: the desktop's drawing of the window's area grown by `margin` points on each side, at
  // `scale`; a point of the host at `p` is at `p + margin` in it.
  platform::ui::Bitmap render(double margin = 0, double scale = 2) {
    settle();
    sim::DesktopRenderOptions options(scale);
    options.area = global(platform::Rect{{0, 0}, hosting_->frame().size}).insetBy(-margin, -margin);
    return sim::renderDesktop(desktop_, options);
  }

 private:
  ViewWindowsFixture desk_;
  platform::VirtualMainLoop& loop_{desk_.loop};
  sim::Desktop& desktop_{desk_.desktop};
  sim::SimPlatform& sim_{desk_.sim};
  sim::SimWindowBridge& bridge_{desk_.bridge};
  platform::ui::ScopedEventDispatch dispatch_{sim_.events()};
  std::unique_ptr<platform::ui::Window> window_;
  platform::ui::HostingView* hosting_{nullptr};
  std::unique_ptr<platform::ui::ViewHarness> harness_;
};

}  // namespace quillmere::testing
