#include "kit/gestures/ExplicitGestureTarget.h"

#include <algorithm>

namespace quillmere {

ExplicitGesture ExplicitGesture::make(GestureType gesture, TriggerSource source) {
  if (gesture == GestureType::forceClick && source == TriggerSource::hotkeyMouseButton) return middleClick();
  return ExplicitGesture::gesture(gesture);
}

std::size_t ExplicitGesture::hash() const {
  if (!gesture_) return std::hash<int>{}(1);
  std::size_t h = std::hash<int>{}(0);
  return h ^ (std::hash<std::string_view>{}(gesture_->rawValue()) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

namespace {

bool inRects(const std::vector<platform::Rect>& rects, platform::Point p) {
  return std::any_of(rects.begin(), rects.end(), [&](const platform::Rect& r) { return r.contains(p); });
}

}  // namespace

ExplicitGestureHit ExplicitGestureTargets::hit(ExplicitGestureTargetProviding* surface, platform::Point point) {
  if (!surface) return ExplicitGestureHit::none();
  if (auto target = surface->explicitTarget(point)) return ExplicitGestureHit::of(std::move(*target));
  if (auto frame = surface->explicitSurfaceFrame(); frame && frame->contains(point)) return ExplicitGestureHit::region();
  if (inRects(surface->explicitTargetRects(), point)) return ExplicitGestureHit::region();
  return ExplicitGestureHit::none();
}

bool ExplicitGestureTargets::containsExplicitSurface(const ExplicitGestureTargetProviding* surface, platform::Point point) {
  if (!surface) return false;
  if (auto frame = surface->explicitSurfaceFrame(); frame && frame->contains(point)) return true;
  return inRects(surface->explicitTargetRects(), point);
}

}  // namespace quillmere
