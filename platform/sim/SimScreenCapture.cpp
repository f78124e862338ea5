/*
 * Answers content and screenshot requests from the desktop's window-server snapshot, drawing each
 * window with Cairo and Pango. Both request methods start from a refusal, which an injected error
 * or a granted preflight replaces, and settle the answer before handing it to deliver(), so a
 * delay postpones the callback but not the state it reports. draw() changes no member and can be
 * called directly, in which case neither permission nor injected errors are consulted.
 */
#include "platform/sim/SimScreenCapture.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/appkit/ApplicationColour.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimWindowServer.h"

namespace quillmere::sim {

using platform::CaptureError;
using platform::CapturedImage;
using platform::ShareableWindow;
using platform::StreamConfiguration;

namespace {

constexpr double kTitleBar = 28;     // points
constexpr double kCornerRadius = 10;
constexpr double kShadowMargin = 16;  // points around a window whose shadow is captured

CaptureError declined() {
  return {CaptureError::userDeclined, "The user declined TCCs for application, window, display capture"};
}

// Traces four corner arcs; cairo_arc adds the straight sides between them. The radius is held
// between zero and half the shorter side, so a 12 by 40 rectangle asked for radius 10 gets 6
// instead of overlapping corners.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  r = std::max(0.0, std::min({r, w / 2, h / 2}));
  // Drops the current point, which the first arc would otherwise be joined to by a stray line.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -std::numbers::pi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, std::numbers::pi / 2);
  cairo_arc(cr, x + r, y + h - r, r, std::numbers::pi / 2, std::numbers::pi);
  cairo_arc(cr, x + r, y + r, r, std::numbers::pi, 3 * std::numbers::pi / 2);
  cairo_close_path(cr);
}

// Centres the text between x and x + width, with y as its vertical middle rather than its top.
// Text that is too wide ends in an ellipsis; a width of zero or less draws nothing, which draw()
// relies on for windows of 160 points or narrower.
void centredText(cairo_t* cr, const std::string& text, double x, double y, double width, double size) {
  if (text.empty() || width <= 0 || size <= 0) return;
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, "DejaVu Sans");
  pango_font_description_set_weight(font, PANGO_WEIGHT_SEMIBOLD);
  pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, text.c_str(), -1);
  pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
  pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
  pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  cairo_move_to(cr, x, y - h / 2.0);
  pango_cairo_show_layout(cr, layout);
  pango_font_description_free(font);
  g_object_unref(layout);
}

}  // namespace

SimScreenCapture::SimScreenCapture(Desktop& desktop, SimWindowServer& windowServer)
    : desktop_(desktop), windowServer_(windowServer) {}

// Answers still queued on the loop see this flag, or an expired pointer, and drop their
// completion.
SimScreenCapture::~SimScreenCapture() { *alive_ = false; }

// Passing no error removes only this window's entry, so a general capture error, if one is set,
// applies to it again.
void SimScreenCapture::setCaptureError(std::uint32_t window, std::optional<CaptureError> error) {
  if (error) windowErrors_[window] = *error;
  else windowErrors_.erase(window);
}

// Wraps the answer in the alive_ check and queues it. Requests are not kept in order: one delayed
// 50 ms followed by one delayed 10 ms is answered second.
void SimScreenCapture::deliver(platform::Duration delay, std::function<void()> answer) {
  std::weak_ptr<bool> alive = alive_;
  auto run = [alive, answer = std::move(answer)] {
    if (auto a = alive.lock(); a && *a) answer();
  };
  if (delay <= platform::Duration{0}) desktop_.loop().post(std::move(run));
  else desktop_.loop().after(delay, std::move(run));
}

void SimScreenCapture::getShareableContent(bool excludingDesktopWindows, bool onScreenWindowsOnly,
                                           ContentCompletion completion) {
  ++contentRequests_;
  // An injected error wins even when permission is missing; otherwise the refusal stands unless
  // the preflight grants access.
  platform::Expected<platform::ShareableContent, CaptureError> answer = platform::unexpected(declined());
  if (contentError_) {
    answer = platform::unexpected(*contentError_);
  } else if (windowServer_.preflightScreenCapture()) {
    platform::ShareableContent content;
    for (const ServerWindow& w : *desktop_.windowServerSnapshot()) {
      if (excludingDesktopWindows && w.desktopElement) continue;
      if (onScreenWindowsOnly && !w.onScreen) continue;
      content.windows.push_back({w.number, w.pid, w.ownerName, w.title, w.bounds, w.layer, w.onScreen});
    }
    answer = std::move(content);
  }
  deliver(contentDelay_, [completion = std::move(completion), answer = std::move(answer)] { completion(answer); });
}

void SimScreenCapture::captureImage(const platform::ContentFilter& filter, const StreamConfiguration& configuration,
                                    ImageCompletion completion) {
  const std::uint32_t number = filter.window.windowID;
  // Recorded before the outcome is known, so refused and failing requests are listed too.
  captureRequests_.push_back({number, configuration});
  platform::Expected<CapturedImage, CaptureError> answer = platform::unexpected(declined());
  // The window's own error comes first, then the general one, then the permission.
  if (auto e = windowErrors_.find(number); e != windowErrors_.end()) {
    answer = platform::unexpected(e->second);
  } else if (captureError_) {
    answer = platform::unexpected(*captureError_);
  } else if (windowServer_.preflightScreenCapture()) {
    CapturedImage image = draw(filter.window, configuration);
    // draw() gives an empty image for a window that is no longer listed or has no area; it becomes
    // an error here, so a success is not an empty picture.
    if (image.isEmpty()) answer = platform::unexpected(CaptureError{CaptureError::internalError, "The window is gone"});
    else answer = std::move(image);
  }
  auto delay = windowDelays_.find(number);
  deliver(delay != windowDelays_.end() ? delay->second : captureDelay_,
          [completion = std::move(completion), answer = std::move(answer)] { completion(answer); });
}

CapturedImage SimScreenCapture::draw(const ShareableWindow& window, const StreamConfiguration& configuration) const {
  // The window as it is now; the snapshot's record may be stale.
  std::optional<ServerWindow> live;
  for (const ServerWindow& w : *desktop_.windowServerSnapshot())
    if (w.number == window.windowID) live = w;
  if (!live || live->bounds.width() <= 0 || live->bounds.height() <= 0) return {};
  const Rect frame = live->bounds;
  const double margin = configuration.ignoreShadowsSingleWindow ? 0 : kShadowMargin;
  const double contentW = frame.width() + 2 * margin;
  const double contentH = frame.height() + 2 * margin;
  // A configured size of zero or less falls back to the content size in points, rounded up: a
  // 300.5 by 200 window gives 301 by 200 without the shadow and 333 by 232 with it.
  const int width = std::max(1, configuration.width > 0 ? configuration.width : static_cast<int>(std::ceil(contentW)));
  const int height = std::max(1, configuration.height > 0 ? configuration.height : static_cast<int>(std::ceil(contentH)));

  // Points to pixels: scaled to the output when asked, keeping the aspect (centred) when asked too.
  double sx = 1, sy = 1, ox = 0, oy = 0;
  // Without scaling, one point is one pixel from the top left: larger content is cropped and
  // smaller content leaves transparent space.
  if (configuration.scalesToFit) {
    sx = width / contentW;
    sy = height / contentH;
    if (configuration.preservesAspectRatio) {
      // The smaller factor fits both axes and the remainder is split evenly. An 800 by 600 window
      // without shadow in a 400 by 400 image has factors 0.5 and 0.67, uses 0.5, and leaves 50
      // transparent pixels above and below.
      sx = sy = std::min(sx, sy);
      ox = (width - contentW * sx) / 2;
      oy = (height - contentH * sy) / 2;
    }
  }

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  // Cairo applies the transform added last to a point first: margin, then scale, then offset. The
  // margin is therefore in points and the offset in pixels, and swapping these calls would mix the
  // units.
  cairo_translate(cr, ox, oy);
  cairo_scale(cr, sx, sy);
  cairo_translate(cr, margin, margin);
  const double w = frame.width(), h = frame.height();
  if (margin > 0) {
    // A soft shadow: rings of falling alpha around the window, a little lower than it.
    for (int i = 8; i >= 1; --i) {
      // Growth runs from 16 points down to 2. Each ring is filled whole, so the faint layers add
      // up towards the window.
      const double grow = margin * i / 8.0;
      roundedRect(cr, -grow, -grow + 4, w + 2 * grow, h + 2 * grow, kCornerRadius + grow);
      cairo_set_source_rgba(cr, 0, 0, 0, 0.035);
      cairo_fill(cr);
    }
  }
  roundedRect(cr, 0, 0, w, h, kCornerRadius);
  cairo_save(cr);
  // Keeps the body and title bar inside the rounded outline. The matching restore comes before the
  // pointer is drawn, so the corners do not cut it.
  cairo_clip(cr);
  const Application* app = desktop_.application(live->pid);
  // The colour follows the bundle identifier, or the owner's name when the desktop knows no
  // application for the process.
  const platform::ApplicationColour colour = platform::applicationColour(app ? app->bundleIdentifier : live->ownerName);
  cairo_set_source_rgb(cr, colour.red, colour.green, colour.blue);
  cairo_paint(cr);
  cairo_rectangle(cr, 0, 0, w, std::min(kTitleBar, h));
  cairo_set_source_rgb(cr, 0.93, 0.93, 0.94);
  cairo_fill(cr);
  const double lights[3][3] = {{1, 0.37, 0.34}, {1, 0.74, 0.18}, {0.16, 0.78, 0.25}};
  for (int i = 0; i < 3; ++i) {
    cairo_arc(cr, 18 + i * 20, kTitleBar / 2, 6, 0, 2 * std::numbers::pi);
    cairo_set_source_rgb(cr, lights[i][0], lights[i][1], lights[i][2]);
    cairo_fill(cr);
  }
  cairo_set_source_rgba(cr, 0, 0, 0, 0.85);
  // Leaves 80 points clear on each side; the last light ends at 18 + 40 + 6 = 64, so the title
  // cannot run into it.
  centredText(cr, live->title, 80, kTitleBar / 2, w - 160, 13);
  cairo_restore(cr);
  if (configuration.showsCursor) {
    const Point p = desktop_.pointer();
    if (frame.contains(p)) {
      const double x = p.x - frame.minX(), y = p.y - frame.minY();
      cairo_move_to(cr, x, y);
      cairo_line_to(cr, x, y + 16);
      cairo_line_to(cr, x + 4.5, y + 12);
      cairo_line_to(cr, x + 11, y + 12);
      cairo_close_path(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
      // Keeps the path so that the white outline is stroked along the same shape.
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
    }
  }
  cairo_destroy(cr);
  // Pending drawing must reach the surface's memory before its bytes are read below.
  cairo_surface_flush(surface);

  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  const unsigned char* data = cairo_image_surface_get_data(surface);
  // Rows are copied one at a time because Cairo's stride may be larger than width * 4. The pixels
  // stay in Cairo's layout: native-endian 32-bit words with premultiplied alpha.
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y)
    std::memcpy(&pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)], data + static_cast<std::ptrdiff_t>(y) * stride,
                static_cast<std::size_t>(width) * 4);
  cairo_surface_destroy(surface);
  return CapturedImage(width, height, std::move(pixels));
}

}  // namespace quillmere::sim
