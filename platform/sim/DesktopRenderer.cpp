/*
 * Paints the simulated desktop into a bitmap. drawnSurfaces reverses and filters the window
 * server's front-to-back list, and renderDesktop then paints backdrop, wallpapers and those
 * surfaces in order, with one drawing function for each kind of surface. The drawing functions
 * work in global coordinates, because renderDesktop shifts the context once at the start. The menu
 * bar's drawing and menuBarExtraFrame share extraPlaces, so an extra is drawn and found by the
 * same layout. Graphics state such as clips, shadows and alpha is held between save and restore
 * pairs, which must stay balanced.
 */
#include "platform/sim/DesktopRenderer.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "platform/sim/Desktop.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/MenuBarExtra.h"
#include "platform/ui/TextEngine.h"
#include "platform/ui/Views.h"
#include "platform/ui/Window.h"

namespace quillmere::sim {

using namespace platform::ui;

namespace {

constexpr double kTitleBar = 28;

// Draws one line with `at.y` as its vertical middle, not its top or baseline. `at.x` is the left
// edge, or the left edge of the box when a width is given.
void text(GraphicsContext& ctx, const std::string& s, Point at, const Font& font, RGBA color, std::optional<double> width = {},
          TextAlignment align = TextAlignment::leading) {
  TextAttributes a;
  a.font = font;
  a.lineLimit = 1;
  TextEngine& engine = pangoTextEngine();
  const TextLayout l = engine.layout(s, a, width, std::nullopt);
  double x = at.x;
  if (width && align == TextAlignment::center) x += (*width - l.size.width) / 2;
  engine.draw(ctx, l, s, a, {x, at.y - l.size.height / 2}, color);
}

void drawWallpaper(GraphicsContext& ctx, const Rect& r, uint32_t id) {
  const RGBA tops[] = {{0.24, 0.36, 0.58, 1}, {0.30, 0.45, 0.40, 1}, {0.45, 0.33, 0.52, 1}};
  const RGBA bottoms[] = {{0.55, 0.42, 0.62, 1}, {0.20, 0.30, 0.42, 1}, {0.70, 0.48, 0.40, 1}};
  Gradient g;
  // The display's id picks one of three colour pairs, so neighbours with ids 1 and 2 look
  // different, while ids 1 and 4 look the same.
  const std::size_t i = id % 3;
  g.stops = {{Color::sRGB(tops[i].red, tops[i].green, tops[i].blue), 0}, {Color::sRGB(bottoms[i].red, bottoms[i].green, bottoms[i].blue), 1}};
  ctx.saveGState();
  // The gradient's options extend it past both ends, so the clip is what keeps it within this
  // display.
  ctx.clipToRect(r);
  ctx.drawLinearGradient(g, r.origin, {r.maxX(), r.maxY()}, kDrawsBeforeStart | kDrawsAfterEnd);
  ctx.restoreGState();
}

std::string clockText(const Desktop& desktop) {
  // The time comes from the desktop's own loop and is formatted as UTC, so the picture does not
  // depend on the host's time zone.
  const std::time_t t = std::chrono::system_clock::to_time_t(desktop.loop().now());
  std::tm tm{};
  gmtime_r(&t, &tm);
  char clock[32];
  std::strftime(clock, sizeof clock, "%a %H:%M", &tm);
  return clock;
}

// The status area, right to left: the clock, then the program's extras.
double clockX(const Desktop& desktop, const Rect& bar) {
  // The clock's right edge stays 12 from the bar's end, so a wider text moves its left edge, and
  // with it the extras laid out from there.
  return bar.maxX() - 12 - pangoTextEngine().width(clockText(desktop), Font::system(13));
}

// One extra's place for a single layout pass. The extra is borrowed from MenuBarExtra::all(), so a
// place should not be kept beyond the pass.
struct ExtraPlace {
  const MenuBarExtra* extra;
  Rect label;  // where the label is drawn
  Bitmap image;
};

std::vector<ExtraPlace> extraPlaces(const Desktop& desktop, const Rect& bar, const RGBA& foreground, double scale) {
  std::vector<ExtraPlace> out;
  // x is the left edge of what has been placed so far, beginning with the clock.
  double x = clockX(desktop, bar);
  const double mid = bar.midY();
  for (const MenuBarExtra* extra : MenuBarExtra::all()) {
    if (!extra->isInserted()) continue;
    // The label at the image's scale, fitted into the bar's height (never enlarged), right to left.
    const double maxHeight = bar.height() - 6;
    Bitmap label = extra->labelImage(scale, foreground);
    // An extra with an empty label still takes a 16 by 16 place, so it keeps a frame that can be
    // clicked although no image is drawn for it.
    Size size = label.isEmpty() ? Size{16, 16} : label.size();
    // Scales both sides by the same factor. In a bar 24 high the limit is 18, so a label of 36 by
    // 24 becomes 27 by 18.
    if (size.height > maxHeight) size = Size{size.width * maxHeight / size.height, maxHeight};
    // The 14 is the gap to the right-hand neighbour: with the clock at 1000, a label 20 wide
    // starts at 966 and ends at 986.
    x -= size.width + 14;
    out.push_back({extra, Rect{x, mid - size.height / 2, size.width, size.height}, std::move(label)});
  }
  return out;
}

void drawMenuBar(GraphicsContext& ctx, const Desktop& desktop, const Display& d) {
  const Rect bar = desktop.menuBarFrame(d);
  ctx.fill(bar, RGBA{0.96, 0.96, 0.97, 0.86});
  ctx.fill(Rect{bar.minX(), bar.maxY() - 0.5, bar.width(), 0.5}, RGBA{0, 0, 0, 0.15});
  const double mid = bar.midY();
  // The system menu, then the frontmost application's name in bold.
  ctx.fill(Path::ellipse(Rect{bar.minX() + 16, mid - 6, 12, 12}), RGBA{0.1, 0.1, 0.1, 1});
  // This name stands when nothing is frontmost, when the pid has no application, or when the Dock
  // itself is frontmost.
  std::string front = "Finder";
  if (auto pid = desktop.frontmostPid())
    if (const Application* app = desktop.application(*pid); app && app->pid != desktop.dockPid()) front = app->name;
  text(ctx, front, {bar.minX() + 40, mid}, Font::system(13, FontWeight::bold), {0, 0, 0, 0.9});
  const std::string clock = clockText(desktop);
  text(ctx, clock, {clockX(desktop, bar), mid}, Font::system(13), {0, 0, 0, 0.9});
  const RGBA foreground{0, 0, 0, 0.85};
  // Labels are requested at a scale of at least 2, even when the context's own scale is 1.
  for (const ExtraPlace& place : extraPlaces(desktop, bar, foreground, std::max(2.0, ctx.displayScale()))) {
    const Rect& r = place.label;
    // The highlight goes under the image and reaches 4 past the label on both sides, the same
    // width that menuBarExtraFrame reports.
    if (place.extra->isMenuOpen())
      ctx.fill(Path::roundedRect(Rect{r.minX() - 4, bar.minY() + 3, r.width() + 8, bar.height() - 6}, 4), RGBA{0, 0, 0, 0.12});
    if (!place.image.isEmpty()) ctx.drawImage(place.image, r);
  }
}

void drawDock(GraphicsContext& ctx, const Desktop& desktop) {
  const auto strip = desktop.dockStripFrame();
  // This check also hides the icons: dockItems still gives frames for an auto-hidden Dock, so they
  // must not be drawn without the strip.
  if (!strip) return;
  const Rect r = strip->insetBy(4, 4);
  // The shadow is confined to this fill. Without the restore, the outline, icons and dots would
  // cast it too.
  ctx.saveGState();
  ctx.setShadow({0, 2}, 10, RGBA{0, 0, 0, 0.25});
  ctx.fill(Path::roundedRect(r, 16), RGBA{0.92, 0.92, 0.94, 0.7});
  ctx.restoreGState();
  ctx.stroke(Path::roundedRect(r, 16), RGBA{1, 1, 1, 0.5}, StrokeStyle(1));
  for (const auto& item : desktop.dockItems()) {
    // Without a frame there is nowhere to draw the icon.
    if (item.frame.isEmpty()) continue;
    ImageSource src;
    src.kind = ImageSource::Kind::applicationIcon;
    src.name = item.bundleIdentifier;
    // The icon fills 80 percent of its square, so a frame of 48 gives an icon of 38.4, centred.
    const double s = std::min(item.frame.width(), item.frame.height()) * 0.8;
    Image::drawSource(ctx, src, Rect{item.frame.midX() - s / 2, item.frame.midY() - s / 2, s, s}, {0, 0, 0, 1});
    if (item.running) {
      // The running dot sits 2 in from the frame edge nearest the display's edge, so it moves with
      // the side the Dock is on.
      const bool bottom = desktop.dock().side == DockSide::bottom;
      const Point dot = bottom ? Point{item.frame.midX(), item.frame.maxY() - 2}
                               : (desktop.dock().side == DockSide::left ? Point{item.frame.minX() + 2, item.frame.midY()}
                                                                             : Point{item.frame.maxX() - 2, item.frame.midY()});
      ctx.fill(Path::ellipse(Rect{dot.x - 2, dot.y - 2, 4, 4}), RGBA{0, 0, 0, 0.7});
    }
  }
}

// The parts of a window a script added that a user would see: tab strips with their tabs, and sheets with
// their buttons. Element frames are global, like the window's.
void drawWindowElements(GraphicsContext& ctx, const AppWindow& w) {
  // Elements are painted in list order. addWindowElement accepts a child only after its parent, so
  // strips and sheets come before, and lie under, their tabs and buttons.
  const Font label = Font::system(11);
  for (const UIElement& e : w.elements) {
    const Rect r = e.frame;
    if (e.role == "AXTabGroup") {
      ctx.fill(r, RGBA{0.88, 0.88, 0.9, 1});
      ctx.fill(Rect{r.minX(), r.maxY() - 0.5, r.width(), 0.5}, RGBA{0, 0, 0, 0.12});
    } else if (e.role == "AXRadioButton") {
      ctx.fill(r.insetBy(1, 3), e.selected ? RGBA{0.985, 0.985, 0.985, 1} : RGBA{0.84, 0.84, 0.86, 1});
      // The title starts at 24 to clear the close button, which addTabGroup places from 6 to 20
      // within the tab.
      text(ctx, e.title, {r.minX() + 24, r.midY()}, label, {0, 0, 0, e.selected ? 0.8 : 0.55}, std::max(0.0, r.width() - 30));
    } else if (e.role == "AXButton" && e.description == "close tab") {
      text(ctx, e.title, {r.minX(), r.midY()}, label, {0, 0, 0, 0.5}, r.width(), TextAlignment::center);
    } else if (e.role == "AXSheet") {
      ctx.saveGState();
      ctx.setShadow({0, 6}, 16, RGBA{0, 0, 0, 0.25});
      ctx.fill(Path::roundedRect(r, 8), RGBA{0.96, 0.96, 0.97, 1});
      ctx.restoreGState();
      text(ctx, e.title, {r.minX() + 16, r.minY() + 24}, Font::system(13, FontWeight::semibold), {0, 0, 0, 0.8},
           std::max(0.0, r.width() - 32));
    } else if (e.role == "AXButton" && e.closes != 0 && e.description != "close tab") {
      // Only buttons that close something are painted here. Other buttons, and roles not named in
      // this chain, leave no mark.
      ctx.fill(Path::roundedRect(r, 5), RGBA{0.2, 0.47, 0.96, 1});
      text(ctx, e.title, {r.minX(), r.midY()}, label, {1, 1, 1, 1}, r.width(), TextAlignment::center);
    }
  }
}

void drawAppWindow(GraphicsContext& ctx, const Desktop& desktop, const DrawnSurface& w) {
  // This is null for a listed window that the desktop has no AppWindow for. It is then drawn
  // unfocused and without elements.
  const AppWindow* aw = desktop.window(w.number);
  const Rect f = w.frame;
  const bool focused = aw && desktop.keyWindow() == w.number;
  ctx.saveGState();
  ctx.setAlpha(w.alpha);
  ctx.setShadow({0, 8}, focused ? 30 : 18, RGBA{0, 0, 0, focused ? 0.35 : 0.22});
  ctx.fill(Path::roundedRect(f, 10), RGBA{0.985, 0.985, 0.985, 1});
  // The shadow belongs to the window's body alone. It is cleared before the nested save, so the
  // later restore does not bring it back for the border and texts.
  ctx.clearShadow();
  ctx.saveGState();
  // Square fills such as the title bar would otherwise stick out of the rounded corners. The
  // nested state ends this clip before the border is stroked.
  ctx.clip(Path::roundedRect(f, 10));
  // A window shorter than the title bar gets a bar no taller than itself.
  ctx.fill(Rect{f.minX(), f.minY(), f.width(), std::min(kTitleBar, f.height())}, focused ? RGBA{0.93, 0.93, 0.94, 1} : RGBA{0.96, 0.96, 0.96, 1});
  ctx.fill(Rect{f.minX(), f.minY() + kTitleBar - 0.5, f.width(), 0.5}, RGBA{0, 0, 0, 0.12});
  // Placeholder lines for the application's content.
  for (double y = f.minY() + kTitleBar + 18; y < f.maxY() - 14; y += 22)
    ctx.fill(Rect{f.minX() + 18, y, std::max(0.0, std::min(f.width() - 36, f.width() * (0.45 + 0.4 * std::fmod(y * 0.37, 1.0)))), 6},
             RGBA{0, 0, 0, 0.06});
  // Elements come after the placeholder lines so that they cover them, and inside the clip so that
  // they stay within the window.
  if (aw) drawWindowElements(ctx, *aw);
  ctx.restoreGState();
  ctx.stroke(Path::roundedRect(f.insetBy(0.25, 0.25), 10), RGBA{0, 0, 0, 0.2}, StrokeStyle(0.5));
  // Traffic lights, then the title centred.
  const RGBA lights[] = {{1, 0.37, 0.34, 1}, {1, 0.74, 0.18, 1}, {0.16, 0.78, 0.25, 1}};
  // The lights start at 12, 32 and 52 and end at 64, which leaves them clear of the title's box
  // starting at 80.
  for (int i = 0; i < 3; ++i)
    ctx.fill(Path::ellipse(Rect{f.minX() + 12 + i * 20, f.minY() + kTitleBar / 2 - 6, 12, 12}),
             focused ? lights[i] : RGBA{0.8, 0.8, 0.8, 1});
  std::string title = w.title;
  if (aw && aw->minimized) title += " (minimised)";
  // The box leaves out 80 on both sides, so the title is centred on the whole window and not on
  // the space beside the lights. Below a width of 160 the box is empty.
  text(ctx, title, {f.minX() + 80, f.minY() + kTitleBar / 2}, Font::system(13, FontWeight::semibold), {0, 0, 0, focused ? 0.85 : 0.5},
       std::max(0.0, f.width() - 160), TextAlignment::center);
  text(ctx, w.owner, {f.minX() + 18, f.maxY() - 12}, Font::system(10), {0, 0, 0, 0.35});
  ctx.restoreGState();
}

void drawOwnWindow(GraphicsContext& ctx, const OwnWindow& w, double scale) {
  const Rect f = w.frame;
  ctx.saveGState();
  ctx.setAlpha(w.alpha);
  // A number with no live Window behind it is drawn as a tinted box with its title, or its number
  // when the title is empty.
  if (Window* win = Window::withNumber(w.number)) {
    const Bitmap content = win->render(scale);
    if (win->hasShadow()) {
      ctx.setShadow({0, 6}, 20, RGBA{0, 0, 0, 0.3});
      // The layer makes the shadow follow the composited content as one shape, including its
      // transparent parts.
      ctx.beginTransparencyLayer();
      ctx.drawImage(content, f);
      ctx.endTransparencyLayer();
    } else {
      ctx.drawImage(content, f);
    }
  } else {
    ctx.fill(Path::roundedRect(f, 8), RGBA{0.2, 0.4, 0.9, 0.25});
    ctx.stroke(Path::roundedRect(f, 8), RGBA{0.2, 0.4, 0.9, 0.8}, StrokeStyle(1));
    text(ctx, w.title.empty() ? "window " + std::to_string(w.number) : w.title, {f.minX() + 8, f.minY() + 12}, Font::system(11),
         {0, 0, 0, 0.8});
  }
  ctx.restoreGState();
}

}  // namespace

std::vector<DrawnSurface> drawnSurfaces(const Desktop& desktop) {
  std::vector<DrawnSurface> out;
  const auto list = desktop.windowServerSnapshot();  // front to back
  // The snapshot lists the front window first, while painting needs the back one first so that
  // nearer windows cover it.
  for (auto it = list->rbegin(); it != list->rend(); ++it) {
    const ServerWindow& w = *it;
    if (!w.onScreen || w.desktopElement || w.alpha <= 0) continue;
    DrawnSurface s{DrawnSurface::Kind::applicationWindow, w.number, w.bounds, w.title, w.ownerName, w.alpha};
    // The order of these tests matters: the program's own windows, the menu bars and the Dock are
    // recognised first, and what remains is treated as an application window.
    if (w.pid == desktop.ownPid()) {
      const OwnWindow* own = desktop.ownWindow(w.number);
      // renderDesktop relies on this check: it dereferences the OwnWindow of a programWindow
      // surface without testing for null.
      if (!own || !own->visible) continue;
      s.kind = DrawnSurface::Kind::programWindow;
    } else if (w.pid == Desktop::kWindowServerPid) {
      s.kind = DrawnSurface::Kind::menuBar;
    } else if (w.pid == desktop.dockPid() && w.layer == kDockWindowLayer) {
      s.kind = DrawnSurface::Kind::dock;
    } else if (const AppWindow* aw = desktop.window(w.number); aw && !desktop.isOnScreen(*aw)) {
      continue;
    }
    out.push_back(std::move(s));
  }
  return out;
}

std::optional<Rect> menuBarExtraFrame(const Desktop& desktop, const MenuBarExtra& extra, uint32_t display) {
  const Display* d = desktop.display(display);
  if (!d) return std::nullopt;
  const Rect bar = desktop.menuBarFrame(*d);
  // Repeats the bar's layout and finds the extra by its address. The colour is only needed to make
  // the label images; the result spans the bar's full height, with 4 added on either side.
  for (const ExtraPlace& place : extraPlaces(desktop, bar, RGBA{0, 0, 0, 1}, 2))
    if (place.extra == &extra) return Rect{place.label.minX() - 4, bar.minY(), place.label.width() + 8, bar.height()};
  return std::nullopt;
}

Bitmap renderDesktop(const Desktop& desktop, const DesktopRenderOptions& options) {
  const auto& displays = desktop.displays();
  if (displays.empty()) return {};
  Rect area;
  double margin = options.margin;
  // An explicit area wins over a display when choosing the canvas, and both drop the margin. If a
  // display is given as well, it still limits which wallpapers and menu bars are drawn.
  if (options.area) {
    area = *options.area;
    margin = 0;
  } else if (options.display) {
    const Display* d = desktop.display(*options.display);
    if (!d) return {};
    area = d->frame;
    margin = 0;
  } else {
    area = displays.front().frame;
    // The union covers gaps in the arrangement too, and these show the dark backdrop.
    for (const auto& d : displays) area = area.unionWith(d.frame);
  }
  // A negative inset grows the rectangle: 1440 by 900 with a margin of 20 gives a canvas of 1480
  // by 940 points.
  const Rect canvas = area.insetBy(-margin, -margin);
  Bitmap bitmap(canvas.size, options.scale);
  GraphicsContext ctx(bitmap);
  // The backdrop is filled before the shift, so it uses the canvas's own coordinates, starting at
  // 0, 0.
  ctx.fill(Rect{0, 0, canvas.width(), canvas.height()}, RGBA{0.12, 0.12, 0.13, 1});
  // From here on, global coordinates can be drawn directly. With an area at 0, 0 and a margin of
  // 20, the canvas starts at -20, so the global origin lands at 20, 20.
  ctx.translateBy(-canvas.minX(), -canvas.minY());

  for (const auto& d : displays) {
    if (options.display && d.id != *options.display) continue;
    drawWallpaper(ctx, d.frame, d.id);
  }
  // Clip everything else to the displays: windows off screen are not seen.
  ctx.saveGState();
  Path screens;
  for (const auto& d : displays) screens.addRect(d.frame);
  ctx.clip(screens);
  // Every window the server lists, back to front: other applications' windows, the Dock, each display's
  // menu bar and the program's own windows and panels each where the server stacks them, so that the
  // picture shows what hit testing finds.
  for (const DrawnSurface& surface : drawnSurfaces(desktop)) {
    switch (surface.kind) {
      case DrawnSurface::Kind::programWindow: {
        const OwnWindow* own = desktop.ownWindow(surface.number);
        const Display* d = desktop.displayFor(own->frame);
        // The content is rendered at the image's scale or the display's, whichever is larger, with
        // the display's part capped at 2. An image scale of 1 on a display of 3 gives 2; a window
        // on no display counts as 1.
        drawOwnWindow(ctx, *own, std::max(options.scale, d ? std::min(d->scale, 2.0) : 1.0));
        break;
      }
      case DrawnSurface::Kind::menuBar:
        // A surface does not say which display it belongs to, so its menu bar's frame is compared
        // with each display's.
        for (const auto& d : displays)
          if ((!options.display || d.id == *options.display) && desktop.menuBarFrame(d) == surface.frame) drawMenuBar(ctx, desktop, d);
        break;
      case DrawnSurface::Kind::dock: drawDock(ctx, desktop); break;
      case DrawnSurface::Kind::applicationWindow: drawAppWindow(ctx, desktop, surface); break;
    }
  }
  // The clip must end here, because the display labels are written below the displays, in the
  // margin, where it would hide them.
  ctx.restoreGState();
  // Display outlines and numbers, so that the arrangement reads at a glance.
  for (const auto& d : displays) {
    if (options.area || (options.display && d.id != *options.display)) continue;
    ctx.stroke(Path(d.frame.insetBy(0.5, 0.5)), RGBA{1, 1, 1, 0.3}, StrokeStyle(1));
    if (!options.display)
      text(ctx, "display " + std::to_string(d.id) + (d.main ? " (main)" : ""), {d.frame.minX() + 6, d.frame.maxY() + 10},
           Font::system(11), {1, 1, 1, 0.7});
  }
  return bitmap;
}

}  // namespace quillmere::sim
