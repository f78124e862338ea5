/*
 * Finds how deep sheets are stacked by two nested recursions: one walks a window's view tree to
 * its hosting views, the other goes from a host through its presented sheets into their content
 * hosts. The window's depth is the greatest found at a hosting view, and the front host is the one
 * where that chain is longest. Nothing is kept between calls, so the answer reflects the
 * presentations as they stand.
 */
#include "platform/ui/AttachedSheets.h"

#include <algorithm>

#include "platform/ui/PlatformView.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/Window.h"

namespace quillmere::platform::ui {

std::size_t attachedSheetDepth(ViewHost& host) {
  std::size_t depth = 0;
  for (const auto& presentation : host.presentations()) {
    if (!presentation || presentation->kind() != Presentation::Kind::sheet || !presentation->isPresented()) continue;
    ViewHost* content = presentation->contentHost();
    // A sheet without a content host counts 1; one whose content presents another sheet counts 1 +
    // 1 = 2. Sheets side by side on one host do not add up.
    depth = std::max(depth, 1 + (content ? attachedSheetDepth(*content) : 0));
  }
  return depth;
}

namespace {
std::size_t deepestIn(PlatformView& view) {
  std::size_t depth = 0;
  if (auto* hosting = dynamic_cast<HostingView*>(&view)) depth = attachedSheetDepth(hosting->host());
  for (const auto& child : view.subviews())
    if (child) depth = std::max(depth, deepestIn(*child));
  return depth;
}

void deepestHostIn(PlatformView& view, HostingView*& best, std::size_t& bestDepth) {
  // A hidden view takes its whole subtree out of this search; deepestIn has no such test and
  // counts sheets there too.
  if (view.isHidden()) return;
  if (auto* hosting = dynamic_cast<HostingView*>(&view)) {
    const std::size_t depth = attachedSheetDepth(hosting->host());
    // Strictly greater, so a host with no sheet (depth 0) is not chosen and the first one met wins
    // a tie.
    if (depth > bestDepth) {
      best = hosting;
      bestDepth = depth;
    }
  }
  for (const auto& child : view.subviews())
    if (child) deepestHostIn(*child, best, bestDepth);
}
}  // namespace

HostingView* frontSheetHost(Window& window) {
  PlatformView* content = window.contentView();
  HostingView* best = nullptr;
  std::size_t depth = 0;
  if (content) deepestHostIn(*content, best, depth);
  return best;
}

std::size_t attachedSheetDepth(Window& window) {
  PlatformView* content = window.contentView();
  return content ? deepestIn(*content) : 0;
}

}  // namespace quillmere::platform::ui
