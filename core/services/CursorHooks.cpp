#include "core/services/CursorHooks.h"

#include "platform/Platform.h"
#include "platform/runloop/Clock.h"

namespace quillmere {

using platform::Platform;
using platform::SystemCursor;

namespace {

platform::Cursor* systemCursorObject() { return Platform::installed() ? Platform::current().cursor : nullptr; }

std::shared_ptr<CursorShapeControlling>& shapeController() {
  static std::shared_ptr<CursorShapeControlling> controller = std::make_shared<NoCursorShapeController>();
  return controller;
}

std::shared_ptr<CursorVisibilityControlling>& visibilityController() {
  static std::shared_ptr<CursorVisibilityControlling> controller = std::make_shared<SystemCursorVisibilityController>();
  return controller;
}

std::function<void()>& hideHandler() {
  static std::function<void()> handler;
  return handler;
}

std::function<void()>& unhideHandler() {
  static std::function<void()> handler;
  return handler;
}

double absoluteNow() {
  if (Platform::installed() && Platform::current().clock) return Platform::current().clock->absoluteTime();
  return platform::SystemClock().absoluteTime();
}

}  // namespace

SystemCursor SplitCursor::systemCursor(SplitCursorAxis axis, SplitCursorDirections directions) {
  auto* cursor = systemCursorObject();
  return systemCursor(axis, directions, cursor ? cursor->hasFrameResizeCursors() : true);
}

SystemCursor SplitCursor::systemCursor(SplitCursorAxis axis, SplitCursorDirections directions,
                                       bool hasFrameResizeCursors) {
  bool vertical = axis == SplitCursorAxis::vertical;
  if (!hasFrameResizeCursors) {
    return {vertical ? SystemCursor::Kind::resizeUpDown : SystemCursor::Kind::resizeLeftRight, 0};
  }
  std::uint8_t first = vertical ? SystemCursor::up : SystemCursor::left;
  std::uint8_t second = vertical ? SystemCursor::down : SystemCursor::right;
  std::uint8_t bits = 0;
  if (directions.contains(SplitCursorDirections::leftOrUp())) bits |= first;
  if (directions.contains(SplitCursorDirections::rightOrDown())) bits |= second;
  if (bits == 0) bits = first | second;
  return {vertical ? SystemCursor::Kind::rowResize : SystemCursor::Kind::columnResize, bits};
}

CursorShapeControlling& CursorShape::controller() { return *shapeController(); }

void CursorShape::setController(std::shared_ptr<CursorShapeControlling> controller) {
  shapeController() = controller ? std::move(controller) : std::make_shared<NoCursorShapeController>();
}

CursorVisibilityControlling& CursorVisibility::controller() { return *visibilityController(); }

void CursorVisibility::setController(std::shared_ptr<CursorVisibilityControlling> controller) {
  visibilityController() = controller ? std::move(controller) : std::make_shared<SystemCursorVisibilityController>();
}

void CursorVisibilityController::callHide() {
  if (hideHandler()) {
    hideHandler()();
  } else if (auto* cursor = systemCursorObject()) {
    cursor->hide();
  }
}

void CursorVisibilityController::callUnhide() {
  if (unhideHandler()) {
    unhideHandler()();
  } else if (auto* cursor = systemCursorObject()) {
    cursor->unhide();
  }
}

void CursorVisibilityController::hide() {
  if (hideCount_ == 0) {
    callHide();
    ++osAssertCount_;
  }
  ++hideCount_;
}

void CursorVisibilityController::reassert() {
  if (hideCount_ < 1) return;
  double now = absoluteNow();
  if (now - lastReassertTime_ < reassertInterval) return;
  lastReassertTime_ = now;
  callHide();
  ++osAssertCount_;
}

void CursorVisibilityController::unhide() {
  if (hideCount_ <= 0) return;
  --hideCount_;
  if (hideCount_ == 0) {
    while (osAssertCount_ > 0) {
      callUnhide();
      --osAssertCount_;
    }
  }
}

void CursorVisibilityController::reset() {
  if (hideCount_ <= 0) return;
  hideCount_ = 0;
  while (osAssertCount_ > 0) {
    callUnhide();
    --osAssertCount_;
  }
}

void CursorVisibilityController::setHideHandler(std::function<void()> handler) { hideHandler() = std::move(handler); }
void CursorVisibilityController::setUnhideHandler(std::function<void()> handler) {
  unhideHandler() = std::move(handler);
}

void CursorVisibilityController::resetForTesting() {
  hideCount_ = 0;
  osAssertCount_ = 0;
  lastReassertTime_ = 0;
  hideHandler() = nullptr;
  unhideHandler() = nullptr;
}

}  // namespace quillmere
