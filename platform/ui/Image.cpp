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
#include "platform/ui/ApplicationIconStore.h"
#include "platform/ui/PixelCompositor.h"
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
  if (side <= 0 || m.b != 0 || m.c != 0 || m.a != m.d || scale <= 0 || side * scale > ApplicationIconStore::kLargestPixels)
    return ApplicationIconStore::drawShapes(ctx, name, rect);
  // Not kept past the composition: the store may let it go at its next drawing.
  KeptApplicationIcon& icon = ApplicationIconStore::shared().icon(name, side, scale);
  const Bitmap& pixels = icon.pixels;
  const Rect square{rect.midX() - side / 2, rect.midY() - side / 2, side, side};
  // On whole device pixels, so the pixels are copied rather than resampled; an icon that sits between
  // pixels (while a scale animates) moves by less than half of one.
  const double device = ctx.displayScale();
  auto snapped = [&](double user, double offset) {
    return (std::round((user * m.a + offset) * device) / device - offset) / m.a;
  };
  const double x = snapped(square.minX() - icon.margin, m.tx), y = snapped(square.minY() - icon.margin, m.ty);
  ctx.drawImage(pixels, Rect{x + icon.left / scale, y + icon.top / scale, pixels.pixelWidth() / scale, pixels.pixelHeight() / scale},
                icon.rows);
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
