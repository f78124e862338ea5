// SimScreenCapture: the screen-capture framework of the simulated desktop. Its shareable content is the
// window server's list (every application window with its number: on screen, minimised, of a hidden
// application or on another desktop; the program's windows and the system's surfaces too). A screenshot
// draws the one window alone: its application's colour, its title bar and title, scaled to the requested
// pixel size with its aspect kept when asked; a shadow margin and the pointer only when the configuration
// asks for them. Both calls need the screen-recording permission as the window server's preflight sees it.
//
// Answers arrive on the main loop after the configured delay (at the next turn without one), never inside
// the call; the window is drawn as it is when asked. Tests inject failures and slow answers. Main thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/capture/ScreenCapture.h"
#include "platform/runloop/Clock.h"

namespace quillmere::sim {

class Desktop;
class SimWindowServer;

class SimScreenCapture final : public platform::ScreenCapture {
 public:
  SimScreenCapture(Desktop& desktop, SimWindowServer& windowServer);
  ~SimScreenCapture() override;
  SimScreenCapture(const SimScreenCapture&) = delete;
  SimScreenCapture& operator=(const SimScreenCapture&) = delete;

  void getShareableContent(bool excludingDesktopWindows, bool onScreenWindowsOnly, ContentCompletion completion) override;
  void captureImage(const platform::ContentFilter& filter, const platform::StreamConfiguration& configuration,
                    ImageCompletion completion) override;

  // -- Faults and delays (the tests' side)
  // The shareable content fails with this error (none: it works).
  void setShareableContentError(std::optional<platform::CaptureError> error) { contentError_ = std::move(error); }
  // Every screenshot, or one window's, fails with this error.
  void setCaptureError(std::optional<platform::CaptureError> error) { captureError_ = std::move(error); }
  void setCaptureError(std::uint32_t window, std::optional<platform::CaptureError> error);
  // How long answers take on the virtual clock; a window's own delay wins over the general one.
  void setShareableContentDelay(platform::Duration delay) { contentDelay_ = delay; }
  void setCaptureDelay(platform::Duration delay) { captureDelay_ = delay; }
  void setCaptureDelay(std::uint32_t window, platform::Duration delay) { windowDelays_[window] = delay; }

  // -- What the program asked
  struct CaptureRequest {
    std::uint32_t windowID{0};
    platform::StreamConfiguration configuration;
  };
  int shareableContentRequests() const { return contentRequests_; }
  const std::vector<CaptureRequest>& captureRequests() const { return captureRequests_; }

  // The picture of one window at a pixel size, as a screenshot with that configuration draws it; empty for
  // an unknown window. Exposed so that tests can compare.
  platform::CapturedImage draw(const platform::ShareableWindow& window, const platform::StreamConfiguration& configuration) const;

 private:
  void deliver(platform::Duration delay, std::function<void()> answer);

  Desktop& desktop_;
  SimWindowServer& windowServer_;
  std::optional<platform::CaptureError> contentError_;
  std::optional<platform::CaptureError> captureError_;
  std::map<std::uint32_t, platform::CaptureError> windowErrors_;
  platform::Duration contentDelay_{0};
  platform::Duration captureDelay_{0};
  std::map<std::uint32_t, platform::Duration> windowDelays_;
  int contentRequests_{0};
  std::vector<CaptureRequest> captureRequests_;
  std::shared_ptr<bool> alive_{std::make_shared<bool>(true)};
};

}  // namespace quillmere::sim
