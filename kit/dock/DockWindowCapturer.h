// The capture layer under the window thumbnail provider. A DockWindowCapturing makes a pass: a snapshot of
// every window that can be captured. A pass (DockWindowCapturePass) captures one window of its snapshot, by
// its window-server id, as an image of a requested pixel size. Fetching the window list is apart from
// taking a screenshot, so one pass serves the captures that start close together.
//
// ScreenCaptureKitWindowCapturer is the live capturer over the screen-capture framework (platform/capture):
// shareable content with desktop and off-screen windows included; a screenshot of one window alone,
// scaled to fit the size with its aspect kept, without its shadow and without the pointer.
//
// Callers must hold the screen-recording permission. Nothing here bounds how long the framework takes;
// the provider bounds every screenshot and ignores late answers. Operations suspend their task until the
// framework answers, on any thread, and resume on the task's loop. A pass never changes once made.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/capture/CapturedImage.h"
#include "platform/capture/ScreenCapture.h"
#include "platform/foundation/Geometry.h"
#include "platform/runloop/Task.h"

namespace quillmere {

class DockWindowCapturePass {
 public:
  virtual ~DockWindowCapturePass() = default;
  // The window's image at `pixelSize`; none when the window is not in the snapshot or the screenshot fails.
  virtual platform::Task<std::optional<platform::CapturedImage>> capture(std::uint32_t windowID, platform::Size pixelSize) = 0;
};

class DockWindowCapturing {
 public:
  virtual ~DockWindowCapturing() = default;
  // A pass over the windows that can be captured now; none when the list is unavailable.
  virtual platform::Task<std::shared_ptr<DockWindowCapturePass>> makePass() = 0;
};

class ScreenCaptureKitCapturePass final : public DockWindowCapturePass {
 public:
  // Each window under its id; of two windows with one id, the first in the list wins.
  explicit ScreenCaptureKitCapturePass(const std::vector<platform::ShareableWindow>& windows);

  platform::Task<std::optional<platform::CapturedImage>> capture(std::uint32_t windowID, platform::Size pixelSize) override;

  const std::map<std::uint32_t, platform::ShareableWindow>& windows() const { return windows_; }
  // The screenshot configuration for a pixel size: width and height rounded (halves away from zero), at
  // least 1; scaled to fit with the aspect kept, no shadow, no cursor. None for a size that is not finite
  // or too large to be a pixel count.
  static std::optional<platform::StreamConfiguration> configuration(platform::Size pixelSize);

 private:
  std::map<std::uint32_t, platform::ShareableWindow> windows_;
};

class ScreenCaptureKitWindowCapturer final : public DockWindowCapturing {
 public:
  // Logs "[DockPreviews] shareable content unavailable: <description>" when the list cannot be had.
  platform::Task<std::shared_ptr<DockWindowCapturePass>> makePass() override;
};

}  // namespace quillmere
