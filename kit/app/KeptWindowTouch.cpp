/*
 * Records a window's state for later comparison and walks its view tree to reach the declarative
 * hosts in it. Summing marks and holding content use the same recursive walk, so both reach the
 * same hosts.
 */
#include "kit/app/KeptWindowTouch.h"

#include "platform/ui/Accessibility.h"
#include "platform/ui/PlatformView.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/Window.h"

namespace quillmere {

namespace ui = platform::ui;

KeptWindowTouch KeptWindowTouch::of(const ui::Window& window, uint64_t marks) {
  KeptWindowTouch touch;
  touch.marks = marks;
  touch.events = window.eventsHandled() + ui::accessibilityActionsPerformed();
  touch.frame = window.frame();
  touch.scale = window.backingScaleFactor();
  touch.appearance = window.effectiveAppearance();
  return touch;
}

void forEachHost(ui::PlatformView& view, const std::function<void(ui::ViewHost&)>& visit) {
  // The walk goes on below a host too, so one nested in another's views is visited as well, after
  // the outer one.
  if (auto* hosting = dynamic_cast<ui::HostingView*>(&view)) visit(hosting->host());
  for (const auto& subview : view.subviews()) forEachHost(*subview, visit);
}

uint64_t contentMarks(const ui::Window& window) {
  uint64_t marks = 0;
  if (ui::PlatformView* content = window.contentView()) forEachHost(*content, [&](ui::ViewHost& host) { marks += host.marks(); });
  return marks;
}

void holdContent(ui::Window& window, bool held) {
  if (ui::PlatformView* content = window.contentView()) forEachHost(*content, [held](ui::ViewHost& host) { host.setHeld(held); });
}

}  // namespace quillmere
