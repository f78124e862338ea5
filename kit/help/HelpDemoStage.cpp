/*
 * Draws the basic pieces the scenes are made of: desktop, window, dock, pointer, shortcut display
 * and outline, with the colours and icons they share. Desktop and window pass their values to a
 * comparable picture type, so an unchanged one can reuse its drawing. Icons, fonts and several
 * colours are set up on first use and then kept. Scenes put pieces on the canvas by rectangle
 * through placed(), which counts from the top-left corner, or by point through centred().
 */
#include "kit/help/HelpDemoStage.h"

#include <algorithm>
#include <cmath>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "kit/dock/DockPreviewPanel.h"
#include "platform/Platform.h"
#include "platform/appkit/Workspace.h"
#include "platform/ui/Path.h"
#include "platform/ui/Shape.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/TextEngine.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace HelpDemoStage {

Size canvasSize() { return {240, 150}; }
Size wideCanvasSize() { return {384, 136}; }

const std::array<ui::Color, 3>& trafficLightColors() {
  static const std::array<ui::Color, 3> colors{ui::Color::rgb8(255, 95, 87), ui::Color::rgb8(254, 188, 46),
                                               ui::Color::rgb8(40, 200, 64)};
  return colors;
}

const ui::Color& windowBackground() {
  static const ui::Color color = ui::Color::system(ui::SystemColor::windowBackground);
  return color;
}

// The position in this list is the icon index that cards and the dock use, so reordering it
// changes the icons in the scenes.
const std::array<std::string, 5>& appIconIdentifiers() {
  static const std::array<std::string, 5> ids{"com.apple.finder", "com.apple.Safari", "com.apple.Notes", "com.apple.mail",
                                              "com.apple.iCal"};
  return ids;
}

const std::array<ui::View, 5>& appIcons() {
  // Looked up once: an application installed or removed later does not change the demos.
  static const std::array<ui::View, 5> icons = [] {
    std::array<ui::View, 5> out;
    // Without an installed platform the workspace is null and all five icons become the generic
    // one. As the result is kept, the platform has to be installed before the first call.
    platform::Workspace* workspace = platform::Platform::installed() ? platform::Platform::current().workspace : nullptr;
    for (std::size_t i = 0; i < out.size(); ++i) {
      const std::string& id = appIconIdentifiers()[i];
      const bool found = workspace && workspace->urlForApplication(id).has_value();
      // An application that is not found gets the generic application icon, so no slot stays
      // empty.
      out[i] = ui::Image::applicationIcon(found ? id : std::string("public.application"), ui::ImageOptions::resizableImage());
    }
    return out;
  }();
  return icons;
}

int wrappedIconIndex(int index) {
  const int n = static_cast<int>(appIcons().size());
  // In C++ the remainder of a negative number is negative, so n is added before the second
  // remainder. With five icons, -1 becomes 4 and 7 becomes 2.
  return ((index % n) + n) % n;
}

ui::View appIcon(int index) { return appIcons()[static_cast<std::size_t>(wrappedIconIndex(index))]; }

}  // namespace HelpDemoStage

namespace HelpDemoColors {
// These three colours come from the dock preview panel's miniature, so a change there shows in the
// demos too.
const ui::Color& desktopTop() { return DockPreviewPanel::miniatureTopColor(); }
const ui::Color& desktopBottom() { return DockPreviewPanel::miniatureBottomColor(); }
const ui::Color& windowShadow() { return DockPreviewPanel::miniatureShadowColor(); }
}  // namespace HelpDemoColors

namespace {

ui::View hairline(const ui::Shape& shape) {
  return ui::StrokeBorder(shape, DesignTokens::Color::thumbnailStroke(), ui::StrokeStyle(DesignTokens::Border::hairlineWidth));
}

ui::LinearGradient desktopGradient() {
  return ui::LinearGradient{ui::Gradient{HelpDemoColors::desktopTop(), HelpDemoColors::desktopBottom()},
                            ui::UnitPoint::top(), ui::UnitPoint::bottom()};
}

}  // namespace

namespace {

// The desktop's picture at one corner radius. Its gradient is slow to fill and nothing a scene moves over
// it changes it, so one drawn again at the same place composes its kept layer.
struct HelpDemoDesktopPicture {
  double cornerRadius{4};
  friend bool operator==(const HelpDemoDesktopPicture&, const HelpDemoDesktopPicture&) = default;
  ui::View body(ui::BodyContext&) const {
    const ui::Shape shape = ui::Shape::roundedRectangle(cornerRadius, ui::RoundedCornerStyle::continuous);
    // Grouping turns fill and hairline into one layer before it is placed.
    return ui::Fill(shape, ui::ShapeStyle(desktopGradient())).overlay(hairline(shape)).compositingGroup();
  }
};

}  // namespace

ui::View HelpDemoDesktop::body(ui::BodyContext&) const { return ui::View(HelpDemoDesktopPicture{cornerRadius}).reusingDrawing(); }

namespace {

// The window's picture at one size. Equal pictures draw the same pixels, so one that stands still from
// frame to frame (the windows behind the one that moves) composes its kept layer instead of drawing again.
struct HelpDemoWindowPicture {
  HelpDemoWindow window;
  Size size;
  // Size takes part in the comparison because body derives the line widths, sidebar and title bar
  // from it; a resized window therefore counts as a different picture.
  friend bool operator==(const HelpDemoWindowPicture&, const HelpDemoWindowPicture&) = default;
  ui::View body(ui::BodyContext&) const;
};

}  // namespace

ui::View HelpDemoWindow::body(ui::BodyContext&) const {
  // The closure holds a copy instead of this, so it stays valid if the reader calls it after body
  // has returned.
  const HelpDemoWindow window = *this;
  // The picture needs its actual size, which is known only at layout, so the reader passes it on.
  return ui::GeometryReader([window](const ui::GeometryProxy& proxy) {
    return ui::View(HelpDemoWindowPicture{window, proxy.size()}).reusingDrawing();
  });
}

namespace {

ui::View HelpDemoWindowPicture::body(ui::BodyContext&) const {
  {
    const double w = size.width, h = size.height;
    std::vector<ui::View> lights;
    for (const ui::Color& color : HelpDemoStage::trafficLightColors()) {
      // An inactive window shows grey lights, which is how the stack marks the windows behind the
      // front one.
      const ui::Color fill = window.isActive ? color : ui::Color::secondary().opacity(0.35);
      lights.push_back(ui::Fill(ui::Shape::circle(), fill).frame(4, 4));
    }
    // The spacer takes up the remaining width and keeps the lights at the left edge.
    lights.push_back(ui::Spacer(0));
    ui::View titleBar = ui::HStack(std::move(lights), ui::VerticalAlignment::center(), 2.5)
                            .padding(ui::Edges::leading, 4)
                            .frame(std::nullopt, HelpDemoWindow::titleBarHeight(h));
    const ui::Color lineColor = ui::Color::secondary().opacity(0.25);
    // Widths are clamped at zero, so a window shrunk to nothing never asks for a negative frame.
    auto line = [&](double width) {
      return ui::Fill(ui::Shape::capsule(ui::RoundedCornerStyle::continuous), lineColor).frame(std::max(0.0, width), 2.5);
    };
    // Two lines of 45% and one of 30% of the window's width: 45, 45 and 30 for a window 100 wide.
    ui::View lines = ui::VStack({line(w * 0.45), line(w * 0.45), line(w * 0.3)}, ui::HorizontalAlignment::leading(), 3)
                         .padding(ui::Edges::top, 2);
    std::vector<ui::View> body;
    // The sidebar rounds its own corner with the window's: no clip, whose mask every fill of the window
    // would otherwise be drawn through.
    if (window.showsSidebar(w))
      body.push_back(ui::Fill(ui::Shape::unevenRoundedRectangle(ui::RectangleCornerRadii{0, 4, 0, 0}, ui::RoundedCornerStyle::continuous),
                              window.tint.opacity(0.22))
                         .frame(w * 0.26, std::nullopt));
    body.push_back(lines);
    body.push_back(ui::Spacer(0));
    // The row grows to fill the height below the title bar, so the background covers the whole
    // window and the sidebar, which has no height of its own, reaches the bottom.
    ui::View bodyRow = ui::HStack(std::move(body), ui::VerticalAlignment::top(), 4)
                           .frame(ui::FlexibleFrame().maxHeight(ui::kInfinity).alignment(ui::Alignment::top()));
    // The radius matches the 4 of the sidebar's rounded corner; changing one alone would let the
    // sidebar's corner stick out or leave a gap.
    const ui::Shape shape = ui::Shape::roundedRectangle(4, ui::RoundedCornerStyle::continuous);
    return ui::VStack({titleBar, bodyRow}, ui::HorizontalAlignment::center(), 0)
        .background(ui::Fill(shape, HelpDemoStage::windowBackground()))
        .overlay(hairline(shape))
        .shadow(HelpDemoColors::windowShadow(), 3, 0, 1);
  }
}

}  // namespace

// An icon grows by up to a fifth: the highlighted one at amount 0.5 is drawn at 1.1, the others at
// 1.
double HelpDemoDock::iconScale(int i) const {
  if (highlight && highlight->index == i) return 1 + 0.2 * highlight->amount;
  return 1;
}

Size HelpDemoDock::size() const {
  const int n = std::max(0, iconCount);
  // Five icons of 20 give 5 * 20 + 4 * 3 = 112, plus padding 6, so 118 x 26. The 3 and 6 repeat
  // body's spacing and padding. An enlarged icon is not counted, and a negative count is treated
  // as zero.
  const double row = n * iconSize + std::max(0, n - 1) * 3.0;
  return {row + 6, iconSize + 6};
}

ui::View HelpDemoDock::body(ui::BodyContext&) const {
  std::vector<ui::View> icons;
  for (int i = 0; i < std::max(0, iconCount); ++i) {
    // Scaling from the bottom edge makes a highlighted icon rise out of the dock while its
    // neighbours stay put. From the sixth icon on, the pictures repeat.
    icons.push_back(HelpDemoStage::appIcon(i).frame(iconSize, iconSize).scaleEffect(iconScale(i), ui::UnitPoint::bottom()));
  }
  const ui::Shape shape = ui::Shape::roundedRectangle(6, ui::RoundedCornerStyle::continuous);
  return ui::HStack(std::move(icons), ui::VerticalAlignment::center(), 3)
      .padding(3)
      .background(ui::Fill(shape, ui::ShapeStyle(ui::Material::regular)).overlay(hairline(shape)));
}

HelpDemoPointer::Image HelpDemoPointer::image(Kind kind) {
  // The vector cursors below are drawn in these boxes; the hot spot is what the cursor points with.
  switch (kind) {
    // The first pair is the box size and the second the hot spot inside it. Both are in the units
    // of the points in cursorPath, so a redrawn cursor needs its pair adjusted.
    case Kind::arrow: return {{17, 23}, {4, 3}};
    case Kind::closedHand: return {{16, 16}, {8, 8}};
    case Kind::resizeLeftRight: return {{24, 16}, {12, 8}};
  }
  return {{17, 23}, {4, 3}};
}

Point HelpDemoPointer::imageOrigin() const {
  const Image img = image(kind);
  // Gives the image's top-left corner relative to the point aimed at: an arrow at scale 0.75
  // starts at (-3, -2.25).
  return {-img.hotSpot.x * scale, -img.hotSpot.y * scale};
}

namespace {

ui::Path cursorPath(HelpDemoPointer::Kind kind, const Rect& r, double s) {
  ui::Path path;
  // Turns box coordinates into canvas ones by scaling them and adding the rectangle's origin.
  auto p = [&](double x, double y) { return Point{r.origin.x + x * s, r.origin.y + y * s}; };
  switch (kind) {
    case HelpDemoPointer::Kind::arrow:
      // The outline starts at (4, 3), the arrow's tip and also its hot spot.
      path.addLines({p(4, 3), p(4, 19), p(8, 15.5), p(10.5, 21), p(13, 20), p(10.6, 14.6), p(15.5, 14.5)});
      path.closeSubpath();
      break;
    case HelpDemoPointer::Kind::closedHand:
      path = ui::Path::roundedRect(Rect{p(2.5, 4).x, p(2.5, 4).y, 11 * s, 10 * s}, 3.5 * s, ui::RoundedCornerStyle::continuous);
      break;
    case HelpDemoPointer::Kind::resizeLeftRight:
      path.addLines({p(1, 8), p(7, 3), p(7, 6), p(17, 6), p(17, 3), p(23, 8), p(17, 13), p(17, 10), p(7, 10), p(7, 13)});
      path.closeSubpath();
      break;
  }
  return path;
}

}  // namespace

ui::View HelpDemoPointer::body(ui::BodyContext&) const {
  const Image img = image(kind);
  const Kind k = kind;
  const double s = scale;
  ui::View drawing = ui::Canvas([k, s](ui::GraphicsContext& ctx, Size) {
                       const ui::Path path = cursorPath(k, Rect{0, 0, 0, 0}, s);
                       // The white stroke goes first and the black fill covers its inner half,
                       // which leaves a white rim 0.75 * s wide that keeps the cursor visible on
                       // dark ground.
                       ctx.stroke(path, ui::RGBA{1, 1, 1, 1}, ui::StrokeStyle(1.5 * s, ui::LineCap::round, ui::LineJoin::round));
                       ctx.fill(path, ui::RGBA{0, 0, 0, 1}, ui::FillRule::nonZero);
                     }).frame(img.size.width * scale, img.size.height * scale);
  // Shifts the drawing so that the hot spot, not the middle of the box, lies at the centre of the
  // layout frame. At scale 1 the arrow moves by (4.5, 8.5) and the hand not at all. With
  // centred(), the given point is then where the cursor points.
  return drawing.offset((img.size.width / 2 - img.hotSpot.x) * scale, (img.size.height / 2 - img.hotSpot.y) * scale);
}

// Matches one whole glyph; letters and joined glyphs have no name.
std::optional<std::string> HelpDemoShortcutHUD::modifierName(const std::string& glyph) {
  if (glyph == "\u2303") return "control";
  if (glyph == "\u2325") return "option";
  if (glyph == "\u2318") return "command";
  if (glyph == "\u21E7") return "shift";
  return std::nullopt;
}

const ui::Font& HelpDemoShortcutHUD::glyphFont() {
  static const ui::Font font = ui::Font::system(11, ui::FontWeight::semibold);
  return font;
}

const ui::Font& HelpDemoShortcutHUD::captionFont() {
  static const ui::Font font = ui::Font::system(10, ui::FontWeight::medium);
  return font;
}

const ui::Color& HelpDemoShortcutHUD::fill() {
  static const ui::Color color = ui::Color::dynamic(ui::Color::gray(0.96), ui::Color::gray(0.26));
  return color;
}

std::optional<std::string> HelpDemoShortcutHUD::caption(const std::vector<Key>& keys) {
  // A caption appears for a single modifier key alone: Shift by itself reads "shift", while Shift
  // with another key shows glyphs only.
  if (keys.size() != 1) return std::nullopt;
  return modifierName(keys.front().glyph);
}

// Measures with the fonts body draws with. Glyph widths 9.2 and 7.5 plus a gap of 3 make 19.7,
// rounded up to 20, and the side padding of 8 twice gives 36. No glyphs give 16 x 20. The growth
// of a pressed key is left out.
Size HelpDemoShortcutHUD::size(const std::vector<std::string>& glyphs) {
  ui::TextEngine& engine = ui::pangoTextEngine();
  double sum = 0;
  for (const std::string& g : glyphs) sum += engine.width(g, glyphFont());
  if (!glyphs.empty()) sum += 3.0 * static_cast<double>(glyphs.size() - 1);
  if (glyphs.size() == 1) {
    if (auto name = modifierName(glyphs.front())) sum += 3 + engine.width(*name, captionFont());
  }
  return {std::ceil(sum) + 16, 20};
}

ui::View HelpDemoShortcutHUD::body(ui::BodyContext&) const {
  const std::optional<std::string> captionText = caption(keys);
  std::vector<ui::View> caps;
  for (const Key& key : keys) {
    std::vector<ui::View> cap{ui::Text(key.glyph, glyphFont())};
    if (captionText) cap.push_back(ui::Text(*captionText, captionFont()));
    // A pressed key is slightly enlarged and opaque, a released one faint. Scaling leaves the
    // layout alone, so the capsule keeps its width as keys go down.
    caps.push_back(ui::HStack(std::move(cap), ui::VerticalAlignment::center(), 3)
                       .scaleEffect(key.isDown ? 1.08 : 1)
                       .opacity(key.isDown ? 1 : 0.3));
  }
  const ui::Shape capsule = ui::Shape::capsule(ui::RoundedCornerStyle::continuous);
  // The texts keep their natural width, so a narrow container does not shorten them; padding and
  // capsule are then built around that width.
  return ui::HStack(std::move(caps), ui::VerticalAlignment::center(), 3)
      .foregroundStyle(ui::Color::primary())
      .lineLimit(1)
      .fixedSize()
      .padding(ui::Edges::horizontal, 8)
      .frame(std::nullopt, 20)
      .background(ui::Fill(capsule, fill()).overlay(ui::StrokeBorder(capsule, ui::Color::separator(), ui::StrokeStyle(0.5))))
      .shadow(ui::Color::black().opacity(0.12), 3, 0, 1);
}

ui::View HelpDemoOutline::body(ui::BodyContext&) const {
  const ui::Shape shape = ui::Shape::roundedRectangle(4, ui::RoundedCornerStyle::continuous);
  // The outline has no size of its own and fills the frame it is given, with its border drawn
  // inside the edge.
  return ui::Fill(shape, ui::Color::accent().opacity(0.18))
      .overlay(ui::StrokeBorder(shape, ui::Color::accent().opacity(0.9), ui::StrokeStyle(1.5)));
}

// The origin stays where it is: {10, 20, -5, 30} becomes {10, 20, 0, 30}. Interpolated rectangles
// can thus be used as frames even when a side falls below zero.
Rect nonNegative(const Rect& rect) {
  return {rect.origin.x, rect.origin.y, std::max(0.0, rect.size.width), std::max(0.0, rect.size.height)};
}

// The offset counts from where the container puts the piece, so the container must align
// top-leading for rect to be in its coordinates, as the window stack does.
ui::View placed(ui::View piece, const Rect& rect) {
  const Rect r = nonNegative(rect);
  return piece.frame(r.size.width, r.size.height).offset(r.origin.x, r.origin.y);
}

// Here the point is the middle of the piece, unlike in placed(), where the rectangle's corner
// counts.
ui::View centred(ui::View piece, Point point) { return piece.position(point.x, point.y); }

}  // namespace quillmere
