// Images: the built-in vector symbols, assets, bitmaps and the simulated application and file icons.
//
// A symbol name is read as parts: an optional enclosure ("circle", "square", "app", "rectangle"),
// "fill" (a filled enclosure with the glyph cut out of it), and a glyph ("info", "xmark", "chevron" with
// a direction, "arrow" with directions, ...). Names the set does not know draw a dashed square.
#include <cmath>
#include "quillmere_source_dir.h"
#include <filesystem>
#include <map>
#include <numbers>
#include <sstream>

#include "platform/sim/ApplicationColour.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/internal/Primitives.h"

namespace quillmere::platform::ui {

using namespace internal;

namespace {

std::vector<std::string> parts(const std::string& name) {
  std::vector<std::string> out;
  std::stringstream ss(name);
  std::string p;
  while (std::getline(ss, p, '.')) out.push_back(p);
  return out;
}

bool has(const std::vector<std::string>& v, const char* s) { return std::find(v.begin(), v.end(), s) != v.end(); }

const std::vector<std::string>& knownGlyphs() {
  static const std::vector<std::string> g = {
      "info", "exclamationmark", "xmark", "checkmark", "plus", "minus", "questionmark", "chevron", "arrow",
      "arrowshape", "play", "pause", "gear", "gearshape", "trash", "pencil", "magnifyingglass", "eye", "1", "2",
      "3", "square", "circle", "rectangle", "app", "macwindow", "hand", "cursorarrow", "line", "keyboard", "command",
      "star", "heart", "bell", "lock", "folder", "doc", "sidebar", "pinch", "ellipsis", "sparkles", "bolt",
      "triangle", "uturn", "clockwise", "counterclockwise", "squarepath", "swap", "stack", "badge", "dashed",
      "inset", "filled", "on", "and", "grid", "2x2", "3x3", "horizontal", "vertical", "decrease", "slash", "draw", "click", "3d", "layers",
      "top", "indicator", "close", "backward", "forward", "up", "down", "left", "right", "fill", "2", "icloud",
      "display"};
  return g;
}

// Draws a symbol in `r` (a square) with `color`.
void drawSymbol(GraphicsContext& ctx, const std::string& name, const Rect& r, const RGBA& color) {
  const auto p = parts(name);
  const double s = std::min(r.width(), r.height());
  const Point c = r.center();
  const double lw = std::max(1.0, s * 0.09);
  const bool filled = has(p, "fill");
  const std::string first = p.empty() ? "" : p.front();
  StrokeStyle line(lw, LineCap::round, LineJoin::round);

  // The enclosure.
  std::optional<Path> enclosure;
  const std::string last = p.size() >= 2 && p.back() == "fill" ? p[p.size() - 2] : (p.empty() ? "" : p.back());
  const bool enclosed = (last == "circle" || last == "square" || last == "app") && first != "circle" && first != "square";
  const double inner = enclosed ? s * 0.42 : s * 0.8;
  if (enclosed) {
    const Rect box{c.x - s * 0.46, c.y - s * 0.46, s * 0.92, s * 0.92};
    enclosure = last == "circle" ? Path::ellipse(box) : Path::roundedRect(box, s * 0.22);
  }
  RGBA glyphColor = color;
  if (enclosure) {
    if (filled) {
      ctx.fill(*enclosure, color);
      glyphColor = RGBA{1, 1, 1, color.alpha};
    } else {
      ctx.stroke(*enclosure, color, line);
    }
  }
  const double g = inner / 2;  // glyph half-size
  Path path;
  bool strokeGlyph = true;
  auto chevron = [&](double dx, double dy) {
    // An open angle pointing along (dx, dy).
    const double a = g * 0.55;
    const Point tip{c.x + dx * a, c.y + dy * a};
    const Point b1{c.x - dx * a + dy * a * 1.6, c.y - dy * a + dx * a * 1.6};
    const Point b2{c.x - dx * a - dy * a * 1.6, c.y - dy * a - dx * a * 1.6};
    path.move(b1);
    path.addLine(tip);
    path.addLine(b2);
  };
  auto arrow = [&](double dx, double dy) {
    const double len = g * 0.95;
    const Point from{c.x - dx * len, c.y - dy * len}, to{c.x + dx * len, c.y + dy * len};
    path.move(from);
    path.addLine(to);
    const double h = g * 0.5;
    path.move({to.x - dx * h + dy * h, to.y - dy * h + dx * h});
    path.addLine(to);
    path.addLine({to.x - dx * h - dy * h, to.y - dy * h - dx * h});
  };
  auto direction = [&](std::size_t from) -> std::pair<double, double> {
    double dx = 0, dy = 0;
    for (std::size_t i = from; i < p.size(); ++i) {
      if (p[i] == "up") dy = -1;
      if (p[i] == "down") dy = 1;
      if (p[i] == "left" || p[i] == "backward") dx = -1;
      if (p[i] == "right" || p[i] == "forward") dx = 1;
      if (dx != 0 || dy != 0) break;
    }
    if (dx == 0 && dy == 0) dx = 1;
    const double n = std::hypot(dx, dy);
    return {dx / n, dy / n};
  };

  if (first == "info") {
    path.move({c.x, c.y - g * 0.1});
    path.addLine({c.x, c.y + g * 0.7});
    ctx.fill(Path::ellipse({c.x - lw * 0.7, c.y - g * 0.65 - lw * 0.7, lw * 1.4, lw * 1.4}), glyphColor);
  } else if (first == "exclamationmark") {
    if (last == "triangle") {
      Path tri;
      tri.move({c.x, c.y - s * 0.42});
      tri.addLine({c.x + s * 0.46, c.y + s * 0.38});
      tri.addLine({c.x - s * 0.46, c.y + s * 0.38});
      tri.closeSubpath();
      if (filled) {
        ctx.fill(tri, color);
        glyphColor = RGBA{1, 1, 1, color.alpha};
      } else {
        ctx.stroke(tri, color, line);
      }
    }
    path.move({c.x, c.y - g * 0.7});
    path.addLine({c.x, c.y + g * 0.25});
    ctx.fill(Path::ellipse({c.x - lw * 0.7, c.y + g * 0.65 - lw * 0.7, lw * 1.4, lw * 1.4}), glyphColor);
  } else if (first == "xmark") {
    path.move({c.x - g * 0.6, c.y - g * 0.6});
    path.addLine({c.x + g * 0.6, c.y + g * 0.6});
    path.move({c.x + g * 0.6, c.y - g * 0.6});
    path.addLine({c.x - g * 0.6, c.y + g * 0.6});
  } else if (first == "checkmark") {
    path.move({c.x - g * 0.65, c.y + g * 0.05});
    path.addLine({c.x - g * 0.15, c.y + g * 0.55});
    path.addLine({c.x + g * 0.7, c.y - g * 0.55});
  } else if (first == "plus" || first == "minus") {
    path.move({c.x - g * 0.7, c.y});
    path.addLine({c.x + g * 0.7, c.y});
    if (first == "plus") {
      path.move({c.x, c.y - g * 0.7});
      path.addLine({c.x, c.y + g * 0.7});
    }
  } else if (first == "questionmark") {
    path.addArc({c.x, c.y - g * 0.3}, g * 0.4, Angle::degrees(180), Angle::degrees(90), false);
    path.addLine({c.x, c.y + g * 0.3});
    ctx.fill(Path::ellipse({c.x - lw * 0.7, c.y + g * 0.7 - lw * 0.7, lw * 1.4, lw * 1.4}), glyphColor);
  } else if (first == "chevron") {
    if (has(p, "up") && has(p, "down")) {
      const double h = g * 0.45;
      path.move({c.x - h, c.y - h * 0.4});
      path.addLine({c.x, c.y - h * 1.4});
      path.addLine({c.x + h, c.y - h * 0.4});
      path.move({c.x - h, c.y + h * 0.4});
      path.addLine({c.x, c.y + h * 1.4});
      path.addLine({c.x + h, c.y + h * 0.4});
    } else {
      auto [dx, dy] = direction(1);
      chevron(dx, dy);
    }
  } else if (first == "arrowshape") {
    // A block arrow: a broad head on a short shaft, filled or outlined.
    const auto way = direction(1);
    const double dx = way.first, dy = way.second;
    const double px = -dy, py = dx;  // across the arrow
    auto at = [&](double along, double across) {
      return Point{c.x + dx * along * g + px * across * g, c.y + dy * along * g + py * across * g};
    };
    path.move(at(0.95, 0));
    path.addLine(at(0.05, 0.85));
    path.addLine(at(0.05, 0.38));
    path.addLine(at(-0.95, 0.38));
    path.addLine(at(-0.95, -0.38));
    path.addLine(at(0.05, -0.38));
    path.addLine(at(0.05, -0.85));
    path.closeSubpath();
    strokeGlyph = !filled;
  } else if (first == "hand") {
    // An open hand: a palm, four fingers and a thumb; "draw" adds the stroke it traces.
    const double u = g / 10;
    Path hand;
    hand.addRoundedRect(Rect{c.x - 4.2 * u, c.y - 1.5 * u, 8.4 * u, 8.5 * u}, Size{2.6 * u, 2.6 * u});
    const double tops[4] = {-7.5, -9.5, -9, -7};
    for (int i = 0; i < 4; ++i) {
      const double x = c.x - 4.2 * u + i * 2.15 * u;
      hand.addRoundedRect(Rect{x, c.y + tops[i] * u, 1.95 * u, (1.5 - tops[i]) * u}, Size{0.97 * u, 0.97 * u});
    }
    Path thumb;
    thumb.move({c.x - 3.8 * u, c.y + 4.5 * u});
    thumb.addLine({c.x - 8 * u, c.y + 0.5 * u});
    ctx.fill(hand, glyphColor, FillRule::nonZero);
    ctx.stroke(thumb, glyphColor, StrokeStyle(1.9 * u, LineCap::round, LineJoin::round));
    if (has(p, "draw")) {
      Path trace;
      trace.move({c.x + 4.5 * u, c.y + 9 * u});
      trace.addCurve({c.x + 9.5 * u, c.y + 7 * u}, {c.x + 6.5 * u, c.y + 6 * u}, {c.x + 8.5 * u, c.y + 10 * u});
      ctx.stroke(trace, glyphColor, StrokeStyle(std::max(1.0, 1.2 * u), LineCap::round, LineJoin::round));
    }
    return;
  } else if (first == "arrow") {
    if (has(p, "clockwise") || has(p, "counterclockwise") || has(p, "uturn") || has(p, "squarepath")) {
      path.addArc(c, g * 0.75, Angle::degrees(has(p, "counterclockwise") ? 200 : -20),
                  Angle::degrees(has(p, "counterclockwise") ? -80 : 260), has(p, "counterclockwise"));
    } else {
      auto [dx, dy] = direction(1);
      arrow(dx, dy);
    }
  } else if (first == "icloud") {
    // A cloud of three lobes over a flat base; "and.arrow.up|down" adds a short arrow inside it.
    Path cloud;
    const double base = c.y + g * 0.55;
    cloud.move({c.x - g * 0.6, base});
    cloud.addArc({c.x - g * 0.6, c.y + g * 0.15}, g * 0.4, Angle::degrees(90), Angle::degrees(200), false);
    cloud.addArc({c.x - g * 0.1, c.y - g * 0.2}, g * 0.55, Angle::degrees(190), Angle::degrees(330), false);
    cloud.addArc({c.x + g * 0.55, c.y + g * 0.15}, g * 0.4, Angle::degrees(260), Angle::degrees(450), false);
    cloud.closeSubpath();
    ctx.stroke(cloud, glyphColor, StrokeStyle(lw * 0.8, LineCap::round, LineJoin::round));
    if (has(p, "arrow")) {
      const double dy = has(p, "down") ? 1 : -1;
      const double len = g * 0.35, h = g * 0.22;
      const Point to{c.x, c.y + g * 0.15 + dy * len};
      path.move({c.x, c.y + g * 0.15 - dy * len});
      path.addLine(to);
      path.move({to.x - h, to.y - dy * h});
      path.addLine(to);
      path.addLine({to.x + h, to.y - dy * h});
      line = StrokeStyle(lw * 0.8, LineCap::round, LineJoin::round);
    }
  } else if (first == "play") {
    path.move({c.x - g * 0.5, c.y - g * 0.7});
    path.addLine({c.x + g * 0.7, c.y});
    path.addLine({c.x - g * 0.5, c.y + g * 0.7});
    path.closeSubpath();
    strokeGlyph = false;
  } else if (first == "pause") {
    path.addRect({c.x - g * 0.55, c.y - g * 0.7, g * 0.35, g * 1.4});
    path.addRect({c.x + g * 0.2, c.y - g * 0.7, g * 0.35, g * 1.4});
    strokeGlyph = false;
  } else if (first == "magnifyingglass" || (p.size() > 1 && p[1] == "magnifyingglass")) {
    path.addEllipse({c.x - g * 0.75, c.y - g * 0.75, g * 1.2, g * 1.2});
    path.move({c.x + g * 0.3, c.y + g * 0.3});
    path.addLine({c.x + g * 0.8, c.y + g * 0.8});
  } else if (first == "gear" || first == "gearshape") {
    path.addEllipse({c.x - g * 0.5, c.y - g * 0.5, g, g});
    for (int i = 0; i < 8; ++i) {
      const double a = i * std::numbers::pi / 4;
      path.move({c.x + std::cos(a) * g * 0.55, c.y + std::sin(a) * g * 0.55});
      path.addLine({c.x + std::cos(a) * g * 0.85, c.y + std::sin(a) * g * 0.85});
    }
  } else if (has(p, "grid")) {
    // A grid of small tiles: square.grid.2x2, square.grid.3x3.
    const int n = has(p, "3x3") ? 3 : 2;
    const double gap = s * 0.1, tile = (s * 0.84 - gap * (n - 1)) / n;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const Rect t{c.x - s * 0.42 + i * (tile + gap), c.y - s * 0.42 + j * (tile + gap), tile, tile};
        if (filled) ctx.fill(Path::roundedRect(t, tile * 0.25), color);
        else ctx.stroke(Path::roundedRect(t.insetBy(lw / 2, lw / 2), tile * 0.25), color, StrokeStyle(lw * 0.8));
      }
    return;
  } else if (first == "circle" || first == "square" || first == "rectangle" || first == "macwindow" || first == "app") {
    const Rect box = first == "circle" || first == "square" || first == "app"
                         ? Rect{c.x - s * 0.42, c.y - s * 0.42, s * 0.84, s * 0.84}
                         : Rect{c.x - s * 0.46, c.y - s * 0.32, s * 0.92, s * 0.64};
    Path shape = first == "circle" ? Path::ellipse(box) : Path::roundedRect(box, s * 0.12);
    if (filled) ctx.fill(shape, color);
    else if (has(p, "dashed")) ctx.stroke(shape, color, StrokeStyle(lw, LineCap::butt, LineJoin::miter, 10, {lw * 2, lw * 1.5}));
    else ctx.stroke(shape, color, line);
    if (has(p, "on") || has(p, "stack") || has(p, "2")) {
      ctx.stroke(Path::roundedRect(box.offsetBy(s * 0.12, -s * 0.12), s * 0.12), color, line);
    }
    if (first == "macwindow") ctx.stroke(Path(Rect{box.minX(), box.minY() + s * 0.14, box.width(), 0}), color, line);
    return;
  } else if (first == "display") {
    // A monitor: the screen and its stand.
    const Rect screen{c.x - s * 0.46, c.y - s * 0.38, s * 0.92, s * 0.6};
    ctx.stroke(Path::roundedRect(screen, s * 0.08), color, line);
    path.move({c.x, screen.maxY()});
    path.addLine({c.x, c.y + s * 0.36});
    path.move({c.x - s * 0.2, c.y + s * 0.36});
    path.addLine({c.x + s * 0.2, c.y + s * 0.36});
  } else if (first == "1" || first == "2" || first == "3") {
    // Numbered badges: the digit as bars, legible enough at small sizes.
    path.move({c.x, c.y - g * 0.7});
    path.addLine({c.x, c.y + g * 0.7});
    if (first != "1") {
      path.move({c.x - g * 0.4, c.y - g * 0.7});
      path.addLine({c.x + g * 0.4, c.y - g * 0.7});
    }
  } else if (first == "ellipsis") {
    for (int i = -1; i <= 1; ++i)
      ctx.fill(Path::ellipse({c.x + i * g * 0.7 - lw, c.y - lw, lw * 2, lw * 2}), glyphColor);
    return;
  } else if (Image::hasSymbol(name)) {
    // A known symbol without a drawing of its own: its enclosure and a dot.
    ctx.fill(Path::ellipse({c.x - g * 0.3, c.y - g * 0.3, g * 0.6, g * 0.6}), glyphColor);
    if (!enclosure) ctx.stroke(Path::roundedRect(Rect{c.x - s * 0.42, c.y - s * 0.42, s * 0.84, s * 0.84}, s * 0.15), color, line);
    return;
  } else {
    ctx.stroke(Path::roundedRect(Rect{c.x - s * 0.42, c.y - s * 0.42, s * 0.84, s * 0.84}, s * 0.1), color,
               StrokeStyle(lw * 0.7, LineCap::butt, LineJoin::miter, 10, {lw, lw}));
    return;
  }
  if (strokeGlyph) ctx.stroke(path, glyphColor, line);
  else ctx.fill(path, glyphColor);
}

std::map<std::string, Bitmap>& assets() {
  static std::map<std::string, Bitmap> a;
  return a;
}

// A stable colour for a text (application icons), the one the simulated desktop gives the application.
RGBA hashColor(const std::string& s) {
  const sim::ApplicationColour c = sim::applicationColour(s);
  return {c.red, c.green, c.blue, 1};
}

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
  a.font = Font::system(s * 0.45, FontWeight::semibold);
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
  Bitmap pixels;
  double margin{0};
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

const KeptIcon* keptIcon(const std::string& name, double side, double scale) {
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
  icon.pixels = Bitmap::withPixels(pixels, pixels, scale);
  {
    GraphicsContext drawing(icon.pixels);
    drawApplicationIconShapes(drawing, name, Rect{icon.margin, icon.margin, side, side});
  }
  const std::size_t bytes = bytesOf(icon.pixels);
  while (!cache.icons.empty() && cache.bytes + bytes > kIconCacheBytes) {
    auto oldest = std::min_element(cache.icons.begin(), cache.icons.end(),
                                   [](const KeptIcon& a, const KeptIcon& b) { return a.lastUse < b.lastUse; });
    cache.bytes -= bytesOf(oldest->pixels);
    cache.icons.erase(oldest);
  }
  icon.lastUse = ++cache.clock;
  cache.bytes += bytes;
  cache.icons.push_back(std::move(icon));
  return &cache.icons.back();
}

// Composes the kept pixels where the shapes would fall: one device pixel of the icon is one of the target
// when the drawing is not rotated, skewed or stretched, and the shapes are drawn directly when it is.
void drawApplicationIcon(GraphicsContext& ctx, const std::string& name, const Rect& rect) {
  const double side = std::min(rect.width(), rect.height());
  const AffineTransform m = ctx.ctm();
  const double scale = m.a * ctx.displayScale();
  if (side <= 0 || m.b != 0 || m.c != 0 || m.a != m.d || scale <= 0 || side * scale > kIconLargestPixels)
    return drawApplicationIconShapes(ctx, name, rect);
  const KeptIcon* icon = keptIcon(name, side, scale);
  const Bitmap& pixels = icon->pixels;
  const Rect square{rect.midX() - side / 2, rect.midY() - side / 2, side, side};
  // On whole device pixels, so the pixels are copied rather than resampled; an icon that sits between
  // pixels (while a scale animates) moves by less than half of one.
  const double device = ctx.displayScale();
  auto snapped = [&](double user, double offset) {
    return (std::round((user * m.a + offset) * device) / device - offset) / m.a;
  };
  const double x = snapped(square.minX() - icon->margin, m.tx), y = snapped(square.minY() - icon->margin, m.ty);
  ctx.drawImage(pixels, Rect{x, y, pixels.pixelWidth() / scale, pixels.pixelHeight() / scale});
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

bool Image::hasSymbol(const std::string& name) {
  const auto p = parts(name);
  if (p.empty()) return false;
  for (const auto& part : p)
    if (std::find(knownGlyphs().begin(), knownGlyphs().end(), part) == knownGlyphs().end()) return false;
  return true;
}

void Image::registerAsset(std::string name, Bitmap bitmap) { assets()[std::move(name)] = std::move(bitmap); }

Size Image::naturalSize(const ImageSource& source, double pointSize) {
  switch (source.kind) {
    case ImageSource::Kind::symbol: {
      const bool narrow = source.name.rfind("chevron", 0) == 0 && source.name.find("up.chevron") == std::string::npos;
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
      drawApplicationIcon(ctx, source.name, rect);
      return;
    case ImageSource::Kind::fileIcon: {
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
  info.label = source().name;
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

View Image::system(std::string name, ImageOptions options) { return image(ImageSource::Kind::symbol, std::move(name), options); }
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
