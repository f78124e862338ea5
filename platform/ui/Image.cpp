// Images: the built-in vector symbols, assets, bitmaps and the simulated application and file icons.
//
// Each symbol name has a drawing of its own (internal/SymbolArt.h); a name without one draws a dashed
// square.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include "quillmere_source_dir.h"
#include <filesystem>
#include <map>
#include <numbers>
#include <sstream>

#include "platform/Platform.h"
#include "platform/appkit/ApplicationColour.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/appkit/Workspace.h"
#include "platform/foundation/Bundle.h"
#include "platform/services/ProcessLauncher.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/FadedPixels.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/KeptLayerCache.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/internal/Primitives.h"
#include "platform/ui/internal/SymbolArt.h"

namespace quillmere::platform::ui {

using namespace internal;

namespace {

// Draws a symbol in `r` (a square) with `color`.
void drawSymbol(GraphicsContext& ctx, const std::string& name, const Rect& r, const RGBA& color) { drawSymbolArt(ctx, name, r, color); }

std::map<std::string, Bitmap>& assets() {
  static std::map<std::string, Bitmap> a;
  return a;
}

// A stable colour for a text (application icons), the one the simulated desktop gives the application.
RGBA hashColor(const std::string& s) {
  const ApplicationColour c = applicationColour(s);
  return {c.red, c.green, c.blue, 1};
}

// The font of the initial on an application icon of side `s`.
Font applicationIconInitialFont(double s) { return Font::system(s * 0.45, FontWeight::semibold); }

// A rounded tile in a colour of the identifier, with the name's initial as a white mark, drawn as vectors.
void drawApplicationIconShapes(GraphicsContext& ctx, const std::string& name, const Rect& rect) {
  const double s = std::min(rect.width(), rect.height());
  const Rect tile{rect.midX() - s * 0.45, rect.midY() - s * 0.45, s * 0.9, s * 0.9};
  const RGBA base = hashColor(name);
  ctx.saveGState();
  ctx.setShadow({0, s * 0.02}, s * 0.06, RGBA{0, 0, 0, 0.3});
  ctx.fill(Path::roundedRect(tile, s * 0.2), base, FillRule::nonZero);
  ctx.restoreGState();
  const std::string last = name.substr(name.rfind('.') == std::string::npos ? 0 : name.rfind('.') + 1);
  TextAttributes a;
  a.font = applicationIconInitialFont(s);
  a.lineLimit = 1;
  const std::string initial = last.empty() ? "?" : std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(last[0]))));
  TextEngine& engine = pangoTextEngine();
  const TextLayout l = engine.layout(initial, a, std::nullopt, std::nullopt);
  engine.draw(ctx, l, initial, a, {tile.midX() - l.size.width / 2, tile.midY() - l.size.height / 2}, RGBA{1, 1, 1, 0.95});
}

// Application icons drawn once per side and device scale: a grid of cells (the switcher's) draws the same
// few icons many times, and each drawing from the shapes blurs a shadow and lays out a text. A kept icon
// carries a margin wide enough for its shadow. Per thread; at most kIconCacheBytes, the least recently
// used icon leaves first.
struct KeptIcon {
  std::string name;
  double side{0};
  double scale{0};
  // Only the pixels the drawing reached: the margin's outer part, which the shadow does not reach, is
  // left off, so that every drawing composes fewer pixels (they would leave what is under them as it is).
  Bitmap pixels;
  // Its rows' runs: most of an icon is its opaque tile or clear margin, copied or left out as it is drawn;
  // and its last composition, copied where it is drawn again on the same backdrop.
  PictureRows rows;
  double margin{0};
  // Where `pixels` lie in the drawing with its margin, in device pixels.
  int left{0}, top{0};
  std::uint64_t lastUse{0};
};
constexpr std::size_t kIconCacheBytes = 8u << 20;
constexpr double kIconLargestPixels = 1024;

struct KeptIcons {
  std::vector<KeptIcon> icons;
  std::size_t bytes{0};
  std::uint64_t clock{0};
};

KeptIcons& keptIcons() {
  thread_local KeptIcons cache;
  return cache;
}

std::size_t bytesOf(const Bitmap& b) { return static_cast<std::size_t>(b.pixelWidth()) * b.pixelHeight() * 4; }
// An icon's pixels with room for its last composition (the backdrop under it and what it gave).
std::size_t keptBytes(const KeptIcon& icon) { return 3 * bytesOf(icon.pixels); }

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

KeptIcon* keptIcon(const std::string& name, double side, double scale) {
  KeptIcons& cache = keptIcons();
  for (auto& icon : cache.icons)
    if (icon.side == side && icon.scale == scale && icon.name == name) {
      icon.lastUse = ++cache.clock;
      return &icon;
    }
  KeptIcon icon;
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
    drawApplicationIconShapes(drawing, name, Rect{icon.margin, icon.margin, side, side});
  }
  icon.pixels = croppedToDrawnPixels(drawn, icon.left, icon.top);
  icon.rows = PictureRows::of(icon.pixels.surface());
  const std::size_t bytes = keptBytes(icon);
  while (!cache.icons.empty() && cache.bytes + bytes > kIconCacheBytes) {
    auto oldest = std::min_element(cache.icons.begin(), cache.icons.end(),
                                   [](const KeptIcon& a, const KeptIcon& b) { return a.lastUse < b.lastUse; });
    cache.bytes -= keptBytes(*oldest);
    cache.icons.erase(oldest);
  }
  icon.lastUse = ++cache.clock;
  cache.bytes += bytes;
  cache.icons.push_back(std::move(icon));
  return &cache.icons.back();
}

// An application that is neither installed nor running has no icon: the system finds no bundle to take
// it from. Without an installed system (views drawn on their own) every identifier has its tile; the
// generic application icon is always there.
Bitmap loadAsset(const std::string& name);

// The application of a bundle path ("/Applications/Editor.app"): the program's own bundle carries the
// icon image the program gave itself; another application is known by its bundle's identifier.
struct BundleApplication {
  std::string identifier;
  Bitmap ownIcon;
};
std::optional<BundleApplication> applicationOfBundle(const std::string& path) {
  std::filesystem::path p = std::filesystem::path(path).lexically_normal();
  if (p.filename().empty()) p = p.parent_path();
  if (p.extension() != ".app" || !Platform::installed()) return std::nullopt;
  const Platform& platform = Platform::current();
  if (platform.processLauncher && platform.processLauncher->mainBundlePath().lexically_normal() == p) {
    BundleApplication own{Bundle::kIdentifier, {}};
    if (platform.ownApplication && !platform.ownApplication->applicationIconImageName().empty())
      own.ownIcon = loadAsset(platform.ownApplication->applicationIconImageName());
    return own;
  }
  if (!platform.workspace) return std::nullopt;
  // The workspace knows bundles by their file URLs.
  const auto bundle = platform.workspace->bundle("file://" + p.string() + "/");
  if (!bundle || bundle->identifier().empty()) return std::nullopt;
  return BundleApplication{bundle->identifier(), {}};
}

bool hasApplicationIcon(const std::string& bundleID) {
  if (bundleID == "public.application" || !Platform::installed()) return true;
  Workspace* workspace = Platform::current().workspace;
  return !workspace || workspace->urlForApplication(bundleID).has_value();
}

// Composes the kept pixels where the shapes would fall: one device pixel of the icon is one of the target
// when the drawing is not rotated, skewed or stretched, and the shapes are drawn directly when it is.
void drawApplicationIcon(GraphicsContext& ctx, const std::string& name, const Rect& rect) {
  const double side = std::min(rect.width(), rect.height());
  const AffineTransform m = ctx.ctm();
  const double scale = m.a * ctx.displayScale();
  if (side <= 0 || m.b != 0 || m.c != 0 || m.a != m.d || scale <= 0 || side * scale > kIconLargestPixels)
    return drawApplicationIconShapes(ctx, name, rect);
  KeptIcon* icon = keptIcon(name, side, scale);
  const Bitmap& pixels = icon->pixels;
  const Rect square{rect.midX() - side / 2, rect.midY() - side / 2, side, side};
  // On whole device pixels, so the pixels are copied rather than resampled; an icon that sits between
  // pixels (while a scale animates) moves by less than half of one.
  const double device = ctx.displayScale();
  auto snapped = [&](double user, double offset) {
    return (std::round((user * m.a + offset) * device) / device - offset) / m.a;
  };
  const double x = snapped(square.minX() - icon->margin, m.tx), y = snapped(square.minY() - icon->margin, m.ty);
  ctx.drawImage(pixels, Rect{x + icon->left / scale, y + icon->top / scale, pixels.pixelWidth() / scale, pixels.pixelHeight() / scale},
                icon->rows);
}

Bitmap loadAsset(const std::string& name) {
  auto it = assets().find(name);
  if (it != assets().end()) return it->second;
  const char* res = std::getenv("QUILLMERE_RESOURCES");
  std::filesystem::path dir = res ? res : QUILLMERE_SOURCE_DIR "/resources";
  const auto file = dir / "images" / (name + ".png");
  if (std::filesystem::exists(file)) {
    Bitmap b = Bitmap::readPNG(file.string(), 2);
    assets()[name] = b;
    return b;
  }
  return {};
}

}  // namespace

Bitmap Image::asset(const std::string& name) { return loadAsset(name); }

bool Image::hasSymbol(const std::string& name) { return hasSymbolArt(name); }

std::vector<std::string> Image::symbolNames() { return symbolArtNames(); }

std::vector<std::string> Image::missingSymbolNames() { return internal::missingSymbolNames(); }

void Image::clearMissingSymbolNames() { internal::clearMissingSymbolNames(); }

void Image::registerAsset(std::string name, Bitmap bitmap) { assets()[std::move(name)] = std::move(bitmap); }

void Image::prepareApplicationIcons(const std::vector<double>& sides) {
  std::vector<Font> fonts;
  for (const double side : sides) fonts.push_back(applicationIconInitialFont(side));
  // An initial is a capital, or the mark of a nameless application.
  pangoTextEngine().prepareFonts(fonts, "ABCDEFGHIJKLMNOPQRSTUVWXYZ?");
}

Size Image::naturalSize(const ImageSource& source, double pointSize) {
  switch (source.kind) {
    case ImageSource::Kind::symbol: {
      lookUpSymbolArt(source.name);
      // A single chevron is narrower than it is tall; the pair of the pop-up is square.
      const bool narrow = source.name.starts_with("chevron.") && source.name != "chevron.up.chevron.down";
      return {narrow ? std::round(pointSize * 0.65) : pointSize, pointSize};
    }
    case ImageSource::Kind::asset: {
      const Bitmap b = loadAsset(source.name);
      return b.isEmpty() ? Size{16, 16} : b.size();
    }
    case ImageSource::Kind::bitmap: return source.bitmap.size();
    case ImageSource::Kind::applicationIcon:
    case ImageSource::Kind::fileIcon: return {32, 32};
  }
  return {16, 16};
}

void Image::drawSource(GraphicsContext& ctx, const ImageSource& source, const Rect& rect, const RGBA& tint) {
  switch (source.kind) {
    case ImageSource::Kind::symbol: {
      const double s = std::min(rect.width(), rect.height());
      const Rect box{rect.midX() - s / 2, rect.midY() - s / 2, s, s};
      if (ctx.alpha() < 1 || ctx.hasShadow() || ctx.compositingOperation() != CompositingOperation::sourceOver) {
        drawSymbol(ctx, source.name, box, tint);
        return;
      }
      // A symbol is stroked and filled afresh at each draw; one drawn again alike at the same place on the
      // pixel grid composes the picture kept from before. Its lines reach a little beyond its box.
      struct Key {
        std::string name;
        Rect box;
        RGBA tint;
      };
      const auto previous = ctx.setLayerKey(GraphicsContext::LayerKey{
          std::make_shared<const Key>(Key{source.name, box, tint}), [](const void* a, const void* b) {
            const auto& x = *static_cast<const Key*>(a);
            const auto& y = *static_cast<const Key*>(b);
            return x.box == y.box && x.tint == y.tint && x.name == y.name;
          }});
      if (ctx.beginReusableTransparencyLayer(box.insetBy(-(s * 0.25 + 2), -(s * 0.25 + 2)))) drawSymbol(ctx, source.name, box, tint);
      ctx.endTransparencyLayer();
      ctx.setLayerKey(previous);
      return;
    }
    case ImageSource::Kind::asset: {
      const Bitmap b = loadAsset(source.name);
      if (!b.isEmpty()) ctx.drawImage(b, rect);
      else drawSymbol(ctx, "questionmark.square.dashed", rect, tint);
      return;
    }
    case ImageSource::Kind::bitmap:
      if (source.isTemplate) ctx.drawTemplateImage(source.bitmap, rect, tint);
      else ctx.drawImage(source.bitmap, rect);
      return;
    case ImageSource::Kind::applicationIcon:
      if (hasApplicationIcon(source.name)) drawApplicationIcon(ctx, source.name, rect);
      return;
    case ImageSource::Kind::fileIcon: {
      // An application bundle shows its application's icon, as the workspace gives it for the file.
      if (const auto bundle = applicationOfBundle(source.name)) {
        if (!bundle->ownIcon.isEmpty()) ctx.drawImage(bundle->ownIcon, rect);
        else drawApplicationIcon(ctx, bundle->identifier, rect);
        return;
      }
      const double s = std::min(rect.width(), rect.height());
      const Rect page{rect.midX() - s * 0.34, rect.midY() - s * 0.44, s * 0.68, s * 0.88};
      ctx.fill(Path::roundedRect(page, s * 0.06), RGBA{0.98, 0.98, 0.98, 1});
      ctx.stroke(Path::roundedRect(page, s * 0.06), RGBA{0, 0, 0, 0.25}, StrokeStyle(std::max(0.5, s * 0.02)));
      for (int i = 0; i < 4; ++i)
        ctx.fill(Rect{page.minX() + s * 0.1, page.minY() + s * (0.22 + i * 0.14), page.width() - s * 0.2, s * 0.05},
                 RGBA{0.6, 0.6, 0.65, 1});
      return;
    }
  }
}

namespace internal {

std::unique_ptr<Node> ImageImpl::makeNode() const { return std::make_unique<ImageNode>(); }

RGBA ImageNode::tint() const {
  const EnvironmentValues& e = environment();
  const Appearance ap = appearanceOf(e);
  RGBA c = e.get(env::foregroundStyle) ? e.get(env::foregroundStyle)->representativeColor(ap) : Color::primary().resolve(ap);
  if (!e.get(env::isEnabled)) c.alpha *= 0.5;
  return c;
}

Size ImageNode::measure(const ProposedSize& p) {
  const auto& impl = viewAs<ImageImpl>();
  const double pointSize = impl.options.pointSize.value_or(environment().get(env::font).value_or(Font::body()).pointSize());
  const Size natural = Image::naturalSize(impl.source, pointSize);
  if (!impl.options.resizable) return natural;
  return p.replacingUnspecified(natural);
}

void ImageNode::draw(GraphicsContext& ctx, Size size) {
  Image::drawSource(ctx, source(), Rect{0, 0, size.width, size.height}, tint());
}

void ImageNode::describeAccessibility(AXNodeInfo& info) {
  info.role = "AXImage";
  info.traits |= kTraitImage;
  // A symbol's name is no description: a symbol reads only by the label its view gives it, so that a
  // combined label holds only the words around it.
  if (source().kind != ImageSource::Kind::symbol) info.label = source().name;
}

}  // namespace internal

namespace {
View image(ImageSource::Kind kind, std::string name, ImageOptions options, Bitmap bitmap = {}) {
  auto impl = std::make_shared<ImageImpl>();
  impl->source.kind = kind;
  impl->source.name = std::move(name);
  impl->source.bitmap = std::move(bitmap);
  impl->options = options;
  return View(std::move(impl));
}
}  // namespace

View Image::system(std::string name, ImageOptions options) {
  lookUpSymbolArt(name);
  return image(ImageSource::Kind::symbol, std::move(name), options);
}
View Image::named(std::string name, ImageOptions options) { return image(ImageSource::Kind::asset, std::move(name), options); }
View Image::bitmap(Bitmap bitmap, ImageOptions options) { return image(ImageSource::Kind::bitmap, "bitmap", options, std::move(bitmap)); }
View Image::templateBitmap(Bitmap bitmap, ImageOptions options) {
  View v = image(ImageSource::Kind::bitmap, "bitmap", options, std::move(bitmap));
  auto impl = std::make_shared<ImageImpl>(static_cast<const ImageImpl&>(v.impl()));
  impl->source.isTemplate = true;
  return View(std::move(impl));
}
View Image::applicationIcon(std::string bundleIdentifier, ImageOptions options) {
  return image(ImageSource::Kind::applicationIcon, std::move(bundleIdentifier), options);
}
View Image::fileIcon(std::string path, ImageOptions options) { return image(ImageSource::Kind::fileIcon, std::move(path), options); }

}  // namespace quillmere::platform::ui
