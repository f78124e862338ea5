// The full flavour's cursor controllers. The program is usually not the active application while the
// user drags or gestures over other windows, and a background process cannot change or hide the cursor
// through the public calls alone; both controllers go through the window server's background cursor
// connection when it exists, and fall back to the public cursor calls when it or a private function is
// missing or refuses.
//  - SkyLightCursorShapeController shows the split-resize cursor over a border shared by two windows;
//  - SkyLightCursorVisibilityController hides the pointer while a gesture preview is shown.
// Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/services/CursorHooks.h"
#include "platform/appkit/Cursor.h"
#include "platform/private/PrivateFunctions.h"
#include "platform/private/PrivateLoader.h"

namespace quillmere {

// The process's window-server connection with "SetsCursorInBackground" on, decided on first use and kept
// for the process (a refusal then holds too); none when it cannot be had.
std::optional<std::uint32_t> backgroundCursorConnection();
// Forgets the decision (tests).
void resetBackgroundCursorConnectionForTesting();

// A cursor object: the shape with an identity of its own, as the cursor class's objects have.
using CursorObject = std::shared_ptr<const platform::SystemCursor>;

class SkyLightCursorShapeController final : public CursorShapeControlling {
 public:
  struct ShapeKey {
    SplitCursorAxis axis{SplitCursorAxis::horizontal};
    SplitCursorDirections directions;
    friend bool operator==(const ShapeKey&, const ShapeKey&) = default;
    friend bool operator<(const ShapeKey& a, const ShapeKey& b) {
      if (a.axis != b.axis) return a.axis < b.axis;
      return a.directions.rawValue < b.directions.rawValue;
    }
  };

  SkyLightCursorShapeController();

  void showSplitCursor(SplitCursorAxis axis, SplitCursorDirections directions) override;
  void showArrow() override;

  // The cursor made for a shape, once made (tests).
  CursorObject cursor(ShapeKey key) const;

 private:
  void apply(const CursorObject& cursor);
  std::optional<std::function<platform::priv::CoreCursorSetFn>> resolveCoreCursorSet();
  std::optional<std::int32_t> coreType(const CursorObject& cursor);

  bool didResolveCoreCursorSet_{false};
  std::optional<std::function<platform::priv::CoreCursorSetFn>> coreCursorSet_;
  std::optional<platform::LibraryHandle> hiServicesHandle_;
  std::map<ShapeKey, CursorObject> cursors_;
  CursorObject arrow_;
  std::map<const platform::SystemCursor*, std::optional<std::int32_t>> coreTypes_;
};

class SkyLightCursorVisibilityController final : public CursorVisibilityControlling {
 public:
  enum class Backend { coreGraphics, appKit };

  void hide() override;
  void reassert() override;
  bool isHidden() const override { return hideCount_ > 0; }
  void unhide() override;
  void reset() override;

  std::int64_t hideCount() const { return hideCount_; }
  std::int64_t osAssertCount() const { return osAssertCount_; }
  Backend activeBackend() const { return activeBackend_; }
  bool canControlCursorInBackground() const { return canControlCursorInBackground_; }

 private:
  void issueHide();
  void showAll();

  // Invariant: neither count is negative; osAssertCount_ is 0 once unhide() or reset() brings hideCount_ to 0.
  std::int64_t hideCount_{0};
  std::int64_t osAssertCount_{0};
  std::int64_t coreGraphicsHides_{0};  // of osAssertCount_, those issued on the display cursor
  double lastReassertTime_{0};
  double reassertInterval_{0.15};
  Backend activeBackend_{Backend::coreGraphics};
  bool canControlCursorInBackground_{false};
};

}  // namespace quillmere
