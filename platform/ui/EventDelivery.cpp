#include "platform/ui/EventDelivery.h"

#include <vector>

#include "platform/ui/PlatformView.h"
#include "platform/ui/Window.h"

namespace quillmere::platform::ui {

namespace {
int& depth() {
  static int d = 0;
  return d;
}
// Empty whenever no delivery is under way, so a new run starts with nothing held.
std::vector<std::unique_ptr<PlatformView>>& held() {
  static std::vector<std::unique_ptr<PlatformView>> views;
  return views;
}
std::vector<std::unique_ptr<Window>>& heldWindows() {
  static std::vector<std::unique_ptr<Window>> windows;
  return windows;
}
}  // namespace

EventDelivery::EventDelivery() { ++depth(); }

EventDelivery::~EventDelivery() {
  if (--depth() > 0) return;
  // Views that go may let others go in turn; with no delivery under way those go at once.
  std::vector<std::unique_ptr<PlatformView>> views = std::move(held());
  held().clear();
  views.clear();
  std::vector<std::unique_ptr<Window>> windows = std::move(heldWindows());
  heldWindows().clear();
  windows.clear();
}

void EventDelivery::release(std::unique_ptr<PlatformView> view) {
  if (depth() > 0) held().push_back(std::move(view));
  else view.reset();
}

void EventDelivery::release(std::unique_ptr<Window> window) {
  if (depth() > 0) heldWindows().push_back(std::move(window));
  else window.reset();
}

}  // namespace quillmere::platform::ui
