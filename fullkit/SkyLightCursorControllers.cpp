#include "fullkit/SkyLightCursorControllers.h"

#include <cassert>

#include "fullkit/MainThread.h"
#include "platform/Platform.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/MainLoop.h"

namespace quillmere {

using platform::PrivateLoader;
using platform::SystemCursor;
namespace priv = platform::priv;

namespace {

struct ConnectionState {
  bool decided{false};
  std::optional<std::uint32_t> connection;
};

ConnectionState& connectionState() {
  static ConnectionState state;
  return state;
}

platform::Cursor* publicCursor() { return platform::Platform::installed() ? platform::Platform::current().cursor : nullptr; }

double absoluteNow() {
  if (platform::Platform::installed() && platform::Platform::current().clock) {
    return platform::Platform::current().clock->absoluteTime();
  }
  return platform::SystemClock().absoluteTime();
}

// CGDisplayHideCursor / CGDisplayShowCursor on the null display; a missing function counts as refused.
std::int32_t displayCursorCall(const char* name) {
  auto call = platform::resolveDefaultSymbol<priv::CGDisplayCursorFn>(PrivateLoader::current(), name);
  return call ? (*call)(priv::kCGNullDirectDisplay) : -1;
}

}  // namespace

std::optional<std::uint32_t> backgroundCursorConnection() {
  ConnectionState& state = connectionState();
  if (state.decided) return state.connection;
  state.decided = true;

  PrivateLoader& loader = PrivateLoader::current();
  auto defaultConnection = platform::resolveDefaultSymbol<priv::CGSDefaultConnectionFn>(loader, "_CGSDefaultConnection");
  auto setProperty = platform::resolveDefaultSymbol<priv::CGSSetConnectionPropertyFn>(loader, "CGSSetConnectionProperty");
  if (!defaultConnection || !setProperty) {
    auto library = loader.open(priv::kSkyLightPath, platform::kLoadNow);
    if (!library) return std::nullopt;
    defaultConnection = platform::resolveSymbol<priv::CGSDefaultConnectionFn>(loader, *library, "_CGSDefaultConnection");
    setProperty = platform::resolveSymbol<priv::CGSSetConnectionPropertyFn>(loader, *library, "CGSSetConnectionProperty");
    if (!defaultConnection || !setProperty) return std::nullopt;
  }
  std::uint32_t connection = (*defaultConnection)();
  if ((*setProperty)(connection, connection, platform::DefaultsValue("SetsCursorInBackground"),
                     platform::DefaultsValue(true)) == 0) {
    state.connection = connection;
  }
  return state.connection;
}

void resetBackgroundCursorConnectionForTesting() { connectionState() = {}; }

// ---- Shape ---------------------------------------------------------------------------------------------

SkyLightCursorShapeController::SkyLightCursorShapeController()
    : arrow_(std::make_shared<const SystemCursor>(SystemCursor::arrow())) {}

void SkyLightCursorShapeController::showSplitCursor(SplitCursorAxis axis, SplitCursorDirections directions) {
  ShapeKey key{axis, directions};
  auto it = cursors_.find(key);
  if (it == cursors_.end()) {
    auto made = std::make_shared<const SystemCursor>(SplitCursor::systemCursor(axis, directions));
    it = cursors_.emplace(key, std::move(made)).first;
  }
  apply(it->second);
}

void SkyLightCursorShapeController::showArrow() { apply(arrow_); }

CursorObject SkyLightCursorShapeController::cursor(ShapeKey key) const {
  auto it = cursors_.find(key);
  return it == cursors_.end() ? nullptr : it->second;
}

void SkyLightCursorShapeController::apply(const CursorObject& cursor) {
  if (auto connection = backgroundCursorConnection()) {
    if (auto set = resolveCoreCursorSet()) {
      if (auto type = coreType(cursor)) {
        if ((*set)(*connection, *type) == 0) return;
      }
    }
  }
  if (auto* system = publicCursor()) system->set(*cursor);
}

std::optional<std::function<priv::CoreCursorSetFn>> SkyLightCursorShapeController::resolveCoreCursorSet() {
  assert(isOnMainThread());
  if (didResolveCoreCursorSet_) return coreCursorSet_;
  didResolveCoreCursorSet_ = true;
  PrivateLoader& loader = PrivateLoader::current();
  coreCursorSet_ = platform::resolveDefaultSymbol<priv::CoreCursorSetFn>(loader, "CoreCursorSet");
  if (!coreCursorSet_) {
    hiServicesHandle_ = loader.open(priv::kHIServicesPath, platform::kLoadNow);
    if (hiServicesHandle_) {
      coreCursorSet_ = platform::resolveSymbol<priv::CoreCursorSetFn>(loader, *hiServicesHandle_, "CoreCursorSet");
    }
  }
  return coreCursorSet_;
}

std::optional<std::int32_t> SkyLightCursorShapeController::coreType(const CursorObject& cursor) {
  if (auto it = coreTypes_.find(cursor.get()); it != coreTypes_.end()) return it->second;
  std::optional<std::int32_t> result;
  const platform::PrivateClass* cursorClass = PrivateLoader::current().lookUpClass(priv::kCursorClassName);
  auto read = cursorClass ? cursorClass->instanceMethod(priv::kCoreCursorTypeSelector) : std::nullopt;
  auto typeOf = read ? read->as<priv::CoreCursorTypeFn>() : std::nullopt;
  if (typeOf) {
    if (auto value = (*typeOf)(*cursor)) {
      std::optional<std::int64_t> number = value->getInteger();
      if (!number && value->getDouble()) number = static_cast<std::int64_t>(*value->getDouble());
      if (number) {
        auto type = static_cast<std::int32_t>(*number);
        // The arrow's type is 0 on some systems; any other cursor with 0 has no usable type.
        if (type > 0 || cursor == arrow_) result = type;
      }
    }
  }
  coreTypes_.emplace(cursor.get(), result);
  return result;
}

// ---- Visibility -----------------------------------------------------------------------------------------

void SkyLightCursorVisibilityController::issueHide() {
  if (canControlCursorInBackground_ && displayCursorCall("CGDisplayHideCursor") == 0) {
    activeBackend_ = Backend::coreGraphics;
    ++coreGraphicsHides_;
  } else {
    if (auto* cursor = publicCursor()) cursor->hide();
    activeBackend_ = Backend::appKit;
  }
  ++osAssertCount_;
}

void SkyLightCursorVisibilityController::hide() {
  if (hideCount_ == 0) {
    canControlCursorInBackground_ = backgroundCursorConnection().has_value();
    issueHide();
  }
  ++hideCount_;
}

void SkyLightCursorVisibilityController::reassert() {
  if (hideCount_ <= 0) return;
  double now = absoluteNow();
  if (now - lastReassertTime_ < reassertInterval_) return;
  lastReassertTime_ = now;
  issueHide();
}

void SkyLightCursorVisibilityController::showAll() {
  // Each hide is shown again through the mechanism that issued it: a period that began on the display
  // cursor and fell back to the cursor class would otherwise leave display hides unbalanced.
  while (osAssertCount_ > 0) {
    if (coreGraphicsHides_ > 0) {
      displayCursorCall("CGDisplayShowCursor");
      --coreGraphicsHides_;
    } else if (auto* cursor = publicCursor()) {
      cursor->unhide();
    }
    --osAssertCount_;
  }
  coreGraphicsHides_ = 0;
  activeBackend_ = Backend::coreGraphics;
}

void SkyLightCursorVisibilityController::unhide() {
  if (hideCount_ <= 0) return;
  --hideCount_;
  if (hideCount_ == 0) showAll();
}

void SkyLightCursorVisibilityController::reset() {
  if (hideCount_ <= 0) return;
  hideCount_ = 0;
  showAll();
}

}  // namespace quillmere
