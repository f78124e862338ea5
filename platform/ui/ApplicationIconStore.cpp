// The kept application icons: drawn once per application, side and scale, ahead for the running
// applications at the program's sides.
#include "platform/ui/ApplicationIconStore.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "platform/Platform.h"
#include "platform/appkit/ApplicationColour.h"
#include "platform/appkit/Screens.h"
#include "platform/appkit/Workspace.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/KeptLayerCache.h"
#include "platform/ui/TextEngine.h"
#include "platform/ui/Path.h"

namespace quillmere::platform::ui {

namespace {

std::size_t bytesOf(const Bitmap& b) { return static_cast<std::size_t>(b.pixelWidth()) * b.pixelHeight() * 4; }
// An icon's pixels with room for its last composition (the backdrop under it and what it gave).
std::size_t keptBytes(const KeptApplicationIcon& icon) { return 3 * bytesOf(icon.pixels); }

// The box of the pixels that are not fully transparent, copied out (the bitmap itself when that is all
// of it); `left` and `top` say where the box starts. An empty drawing keeps one transparent pixel.
Bitmap croppedToDrawnPixels(const Bitmap& drawn, int& left, int& top) {
  cairo_surface_t* surface = drawn.surface();
  const int width = drawn.pixelWidth(), height = drawn.pixelHeight();
  const auto [x0, y0, right, bottom] = measureLayerPixels(surface).content;
  const int x1 = std::max(x0, right - 1), y1 = std::max(y0, bottom - 1);
  left = x0, top = y0;
  if (x0 == 0 && y0 == 0 && x1 == width - 1 && y1 == height - 1) return drawn;
  Bitmap box = Bitmap::withPixels(x1 + 1 - x0, y1 + 1 - y0, drawn.scale());
  cairo_t* cr = cairo_create(box.surface());
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, surface, -x0, -y0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(box.surface());
  return box;
}

// The identifier of an application whose icon the program may show beside its windows: one in the Dock
// and the switcher (a background or menu-bar application's, the Dock's or the program's own, is not).
std::optional<std::string> shownApplication(const RunningApplicationRef& app) {
  if (!app || app->activationPolicy() != ActivationPolicy::regular) return std::nullopt;
  std::optional<std::string> id = app->bundleIdentifier();
  if (!id || id->empty()) return std::nullopt;
  return id;
}

}  // namespace

Font ApplicationIconStore::initialFont(double side) { return Font::system(side * 0.45, FontWeight::semibold); }

ApplicationIconStore& ApplicationIconStore::shared() {
  thread_local ApplicationIconStore store;
  return store;
}

void ApplicationIconStore::drawShapes(GraphicsContext& ctx, const std::string& name, const Rect& rect) {
  const double s = std::min(rect.width(), rect.height());
  const Rect tile{rect.midX() - s * 0.45, rect.midY() - s * 0.45, s * 0.9, s * 0.9};
  const ApplicationColour c = applicationColour(name);
  const RGBA base{c.red, c.green, c.blue, 1};
  ctx.saveGState();
  ctx.setShadow({0, s * 0.02}, s * 0.06, RGBA{0, 0, 0, 0.3});
  ctx.fill(Path::roundedRect(tile, s * 0.2), base, FillRule::nonZero);
  ctx.restoreGState();
  const std::string last = name.substr(name.rfind('.') == std::string::npos ? 0 : name.rfind('.') + 1);
  TextAttributes a;
  a.font = initialFont(s);
  a.lineLimit = 1;
  const std::string initial = last.empty() ? "?" : std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(last[0]))));
  TextEngine& engine = pangoTextEngine();
  const TextLayout l = engine.layout(initial, a, std::nullopt, std::nullopt);
  engine.draw(ctx, l, initial, a, {tile.midX() - l.size.width / 2, tile.midY() - l.size.height / 2}, RGBA{1, 1, 1, 0.95});
}

KeptApplicationIcon* ApplicationIconStore::find(const std::string& name, double side, double scale) {
  for (auto& icon : icons_)
    if (icon.side == side && icon.scale == scale && icon.name == name) return &icon;
  return nullptr;
}

KeptApplicationIcon ApplicationIconStore::draw(const std::string& name, double side, double scale) {
  KeptApplicationIcon icon;
  icon.name = name;
  icon.side = side;
  icon.scale = scale;
  // The shadow reaches three deviations (1.5 blur radii) and its offset past the tile: 0.06 of the side
  // past the square, well inside the margin.
  icon.margin = std::ceil(side * 0.15 * scale) / scale;
  const double extent = side + 2 * icon.margin;
  const int pixels = static_cast<int>(std::ceil(extent * scale - 1e-9));
  Bitmap drawn = Bitmap::withPixels(pixels, pixels, scale);
  {
    GraphicsContext drawing(drawn);
    drawShapes(drawing, name, Rect{icon.margin, icon.margin, side, side});
  }
  icon.pixels = croppedToDrawnPixels(drawn, icon.left, icon.top);
  icon.rows = PictureRows::of(icon.pixels.surface());
  ++drawn_;
  return icon;
}

void ApplicationIconStore::keep(KeptApplicationIcon icon) {
  const std::size_t bytes = keptBytes(icon);
  while (!icons_.empty() && bytes_ + bytes > kByteLimit) {
    auto oldest = std::min_element(icons_.begin(), icons_.end(),
                                   [](const KeptApplicationIcon& a, const KeptApplicationIcon& b) { return a.lastUse < b.lastUse; });
    bytes_ -= keptBytes(*oldest);
    icons_.erase(oldest);
  }
  icon.lastUse = ++clock_;
  bytes_ += bytes;
  icons_.push_back(std::move(icon));
}

KeptApplicationIcon& ApplicationIconStore::icon(const std::string& name, double side, double scale) {
  if (KeptApplicationIcon* kept = find(name, side, scale)) {
    kept->lastUse = ++clock_;
    return *kept;
  }
  keep(draw(name, side, scale));
  return icons_.back();
}

void ApplicationIconStore::prepareApplication(const std::string& name) {
  if (sides_.empty() || !Platform::installed() || !Platform::current().screens) return;
  std::vector<double> scales;
  for (const Screen& screen : Platform::current().screens->screens())
    if (std::find(scales.begin(), scales.end(), screen.backingScaleFactor) == scales.end()) scales.push_back(screen.backingScaleFactor);
  for (const double scale : scales)
    for (const double side : sides_) {
      if (side <= 0 || scale <= 0 || side * scale > kLargestPixels || find(name, side, scale)) continue;
      KeptApplicationIcon icon = draw(name, side, scale);
      ++drawnAhead_;
      if (bytes_ + keptBytes(icon) > kByteLimit) return;
      keep(std::move(icon));
    }
}

void ApplicationIconStore::prepareLater(const std::string& name) {
  if (std::find(pending_.begin(), pending_.end(), name) == pending_.end()) pending_.push_back(name);
  scheduleAhead();
}

void ApplicationIconStore::scheduleAhead() {
  if (pending_.empty() || !Platform::installed() || !Platform::current().mainLoop) return;
  MainLoop* loop = Platform::current().mainLoop;
  if (loop == aheadLoop_ && ahead_.isActive()) return;
  aheadLoop_ = loop;
  ahead_ = loop->after(kAheadInterval, [this] {
    if (pending_.empty()) return;
    const std::string name = pending_.front();
    pending_.erase(pending_.begin());
    prepareApplication(name);
    scheduleAhead();
  });
}

void ApplicationIconStore::observe(Workspace& workspace) {
  if (observed_ == &workspace && launches_.isActive()) return;
  observed_ = &workspace;
  // Another desktop: the applications of the last are no longer to be drawn.
  pending_.clear();
  launches_ = workspace.notificationCenter().addObserver(Workspace::kDidLaunchApplication, [this](const Notification& n) {
    if (const auto* app = n.info<RunningApplicationRef>(Workspace::kApplicationKey))
      if (const auto id = shownApplication(*app)) prepareLater(*id);
  });
}

void ApplicationIconStore::prepare(const std::vector<double>& sides) {
  for (const double side : sides)
    if (std::find(sides_.begin(), sides_.end(), side) == sides_.end()) sides_.push_back(side);
  if (!Platform::installed() || !Platform::current().workspace) return;
  Workspace& workspace = *Platform::current().workspace;
  observe(workspace);
  for (const RunningApplicationRef& app : workspace.runningApplications())
    if (const auto id = shownApplication(app)) prepareLater(*id);
}

ApplicationIconStatistics ApplicationIconStore::statistics() const {
  return {icons_.size(), bytes_, kByteLimit, drawn_, drawnAhead_};
}

}  // namespace quillmere::platform::ui
