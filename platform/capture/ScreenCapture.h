// ScreenCapture: the screen-capture framework as the program calls it: the list of shareable windows and
// single-window screenshots through a filter that shows one window alone, independent of any display.
//
//   capture.getShareableContent(false, false, [](Expected<ShareableContent, CaptureError> content) { ... });
//   StreamConfiguration configuration;
//   configuration.width = 288; configuration.height = 180; configuration.scalesToFit = true;
//   capture.captureImage(ContentFilter::desktopIndependentWindow(window), configuration, completion);
//
// Both calls need the screen-recording permission (the window server's preflight); without it they fail.
// Completion handlers run once, later, on whatever thread the framework chooses (never inside the call);
// callers hop to their own loop. Nothing here bounds how long an answer takes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/capture/CapturedImage.h"
#include "platform/foundation/Expected.h"
#include "platform/foundation/Geometry.h"

namespace quillmere::platform {

// A failure of the framework: its code and the localized description the system gives it.
struct CaptureError {
  static constexpr int userDeclined = -3801;      // no screen-recording permission
  static constexpr int failedToStart = -3802;
  static constexpr int missingEntitlements = -3803;
  static constexpr int noWindowList = -3805;      // the shareable content could not be read
  static constexpr int internalError = -3821;

  int code{0};
  std::string localizedDescription;
};

// One window of the shareable content.
struct ShareableWindow {
  std::uint32_t windowID{0};
  pid_t ownerPID{0};
  std::string ownerName;
  std::string title;
  Rect frame;  // global top-left coordinates, points
  int windowLayer{0};
  bool isOnScreen{false};
};

struct ShareableContent {
  std::vector<ShareableWindow> windows;  // front to back
};

// What a screenshot shows: here one window alone, whatever display or desktop it is on.
struct ContentFilter {
  ShareableWindow window;
  static ContentFilter desktopIndependentWindow(ShareableWindow window) { return ContentFilter{std::move(window)}; }
};

// The output of a screenshot, with the framework's defaults.
struct StreamConfiguration {
  int width{0};    // pixels; 0: the window's size in points
  int height{0};
  bool scalesToFit{false};            // scale the content to the output size
  bool preservesAspectRatio{true};    // keep its aspect inside that size (letterboxed)
  bool ignoreShadowsSingleWindow{false};
  bool showsCursor{true};
};

class ScreenCapture {
 public:
  virtual ~ScreenCapture() = default;

  using ContentCompletion = std::function<void(Expected<ShareableContent, CaptureError>)>;
  using ImageCompletion = std::function<void(Expected<CapturedImage, CaptureError>)>;

  // The windows that can be captured: desktop windows left out when asked, off-screen windows (minimised,
  // hidden, on another desktop) included unless `onScreenWindowsOnly`.
  virtual void getShareableContent(bool excludingDesktopWindows, bool onScreenWindowsOnly, ContentCompletion completion) = 0;
  // One screenshot of what `filter` shows, at the configuration's size.
  virtual void captureImage(const ContentFilter& filter, const StreamConfiguration& configuration,
                            ImageCompletion completion) = 0;
};

}  // namespace quillmere::platform
