/*
 * Turns the system's list of shareable windows into a pass, then takes screenshots of single
 * windows from it by id. makePass() fetches the list and copies it into the pass; capture() looks
 * the id up there, builds a configuration and asks the framework for the image. Both bridge the
 * framework's callbacks to coroutines through a promise that the callback sets and the task
 * awaits. Failures end as a null pass or an empty image, never as an error passed to the caller.
 */
#include "kit/dock/DockWindowCapturer.h"

#include <cmath>

#include "core/services/Logger.h"
#include "platform/Platform.h"
#include "platform/runloop/Promise.h"

namespace quillmere {

namespace {

// The largest pixel count a dimension may ask for; beyond it the request is refused rather than rounded.
constexpr double kLargestDimension = 1 << 24;

platform::ScreenCapture* installedCapture() {
  return platform::Platform::installed() ? platform::Platform::current().screenCapture : nullptr;
}

std::optional<int> pixelCount(double value) {
  if (!std::isfinite(value) || value > kLargestDimension) return std::nullopt;
  return std::max<long long>(1, std::llround(std::max(0.0, value)));
}

}  // namespace

ScreenCaptureKitCapturePass::ScreenCaptureKitCapturePass(const std::vector<platform::ShareableWindow>& windows) {
  for (const auto& w : windows) windows_.emplace(w.windowID, w);
}

std::optional<platform::StreamConfiguration> ScreenCaptureKitCapturePass::configuration(platform::Size pixelSize) {
  auto width = pixelCount(pixelSize.width);
  auto height = pixelCount(pixelSize.height);
  if (!width || !height) return std::nullopt;
  platform::StreamConfiguration c;
  c.width = *width;
  c.height = *height;
  c.scalesToFit = true;
  c.preservesAspectRatio = true;
  c.ignoreShadowsSingleWindow = true;
  c.showsCursor = false;
  return c;
}

platform::Task<std::optional<platform::CapturedImage>> ScreenCaptureKitCapturePass::capture(std::uint32_t windowID,
                                                                                             platform::Size pixelSize) {
  // Lookup, capturer and configuration are all settled before the framework is asked, so an
  // unknown id or an unusable size costs no screenshot.
  auto found = windows_.find(windowID);
  platform::ScreenCapture* capture = installedCapture();
  const auto configuration = ScreenCaptureKitCapturePass::configuration(pixelSize);
  if (found == windows_.end() || !capture || !configuration) co_return std::nullopt;
  platform::Promise<std::optional<platform::CapturedImage>> answer;
  capture->captureImage(platform::ContentFilter::desktopIndependentWindow(found->second), *configuration,
                        [answer](platform::Expected<platform::CapturedImage, platform::CaptureError> image) {
                          // Both branches set the promise: a failure left unset would keep the
                          // awaiting task suspended.
                          if (image) answer.set(std::optional<platform::CapturedImage>(std::move(*image)));
                          else answer.set(std::optional<platform::CapturedImage>());
                        });
  co_return co_await answer.future();
}

platform::Task<std::shared_ptr<DockWindowCapturePass>> ScreenCaptureKitWindowCapturer::makePass() {
  platform::ScreenCapture* capture = installedCapture();
  if (!capture) {
    Logger::info("[DockPreviews] shareable content unavailable: no screen capture", __builtin_FILE(), "makePass()");
    co_return nullptr;
  }
  using Content = platform::Expected<platform::ShareableContent, platform::CaptureError>;
  platform::Promise<Content> answer;
  // Neither filter is switched on, so desktop and off-screen windows stay in the list and can be
  // found by id later.
  capture->getShareableContent(false, false, [answer](Content content) { answer.set(std::move(content)); });
  const Content content = co_await answer.future();
  if (!content) {
    Logger::info("[DockPreviews] shareable content unavailable: " + content.error().localizedDescription, __builtin_FILE(),
                 "makePass()");
    co_return nullptr;
  }
  // The constructor copies the windows into its map, so the pass does not depend on the content,
  // which ends with this coroutine.
  co_return std::make_shared<ScreenCaptureKitCapturePass>(content->windows);
}

}  // namespace quillmere
