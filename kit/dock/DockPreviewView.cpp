/*
 * Draws the Dock preview panel from the values of a DockPreviewModel. DockPreviewView copies them
 * into a DockPreviewPanelFace, which lays the cards out in rows of DockPreviewPanelCard, and each
 * of those builds a DockPreviewCardView with its title row and preview area. Hovers and clicks
 * travel back through callbacks that hold the model weakly and name the window they concern. Face
 * and card compare by value so that equal ones can reuse earlier work, which means that anything
 * that alters their drawing has to be a field that their operator== compares.
 */
#include "kit/dock/DockPreviewView.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "core/appearance/AppearanceEnvironment.h"
#include "core/appearance/AppearanceSettings.h"
#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/DesignTokensTypography.h"
#include "core/appearance/SmoothRoundedRectangle.h"
#include "kit/dock/DockPreviewPanel.h"
#include "kit/ui/GlassEffectBackground.h"
#include "kit/ui/VisualEffectBackground.h"
#include "kit/vocabulary/Localized.h"
#include "platform/ui/Animation.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Transaction.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using platform::Rect;
using platform::Size;
using ui::View;

namespace {

constexpr double kTitleIconSide = 14;
constexpr double kThumbnailRadius = 4;
constexpr double kBadgeInset = 6;
// Three buttons of kButtonWidth make 42, and the padding of -2 on both sides of their row brings
// it to 38. The title row subtracts this width too, so the numbers have to change together.
constexpr double kStripWidth = 38;
constexpr double kButtonWidth = 14;
constexpr double kDotSide = 10;
constexpr double kControlCircleSide = 18;
constexpr double kCoveredIconDuration = 0.15;

// The color is built on the first call and kept, so the returned reference stays valid; the other
// color functions here work the same way.
const ui::Color& placeholderFill() {
  static const ui::Color c = ui::Color::dynamic(ui::Color::gray(0, 0.03), ui::Color::gray(1, 0.05));
  return c;
}
const ui::Color& unlitDotColor() {
  static const ui::Color c = ui::Color::dynamic(ui::Color::gray(0.867), ui::Color::gray(1, 0.2));
  return c;
}
const ui::Color& controlCircleForeground() {
  static const ui::Color c = ui::Color::dynamic(ui::Color::gray(1), ui::Color::gray(0));
  return c;
}
const ui::Color& controlCircleBackground() {
  static const ui::Color c = ui::Color::dynamic(ui::Color::rgb8(29, 29, 31, 0.75), ui::Color::gray(0.961, 0.75));
  return c;
}

ui::Shape rounded(double radius) { return ui::Shape::roundedRectangle(radius, ui::RoundedCornerStyle::continuous); }

}  // namespace

// The first source that applies wins: an application icon by bundle identifier, then an empty
// bitmap as a clear area, then the bitmap's own pixels. An image with a bundle identifier
// therefore never shows its bitmap.
View dockPreviewPicture(const DockPreviewImage& image) {
  // Every frame around a picture sizes it: icons stretch to their squares, thumbnails to their slots.
  if (!image.bundleIdentifier.empty())
    return ui::Image::applicationIcon(image.bundleIdentifier, ui::ImageOptions::resizableImage());
  const auto& bitmap = image.bitmap;
  // An empty image still takes the room it is framed to, as an image view does.
  if (bitmap.isEmpty()) return ui::ColorView(ui::Color::clear());
  // Pixels per point: a bitmap 400 pixels wide for a size of 200 points gives 2. A width of zero
  // falls back to 1 instead of dividing by it.
  const double scale = image.size.width > 0 ? bitmap.width() / image.size.width : 1;
  return ui::Image::bitmap(ui::Bitmap::fromPremultipliedARGB(bitmap.width(), bitmap.height(), bitmap.pixels(),
                                                            scale > 0 ? scale : 1),
                           ui::ImageOptions::resizableImage());
}

namespace {

View pictureOf(const DockPreviewImage& image) { return dockPreviewPicture(image); }

// Makes a text that changes with the rectangle, for use as a view identity: origin 4, 8 and size
// 120 by 80 gives "4,8,120,80".
std::string rectText(const Rect& r) {
  std::ostringstream s;
  s << r.minX() << ',' << r.minY() << ',' << r.width() << ',' << r.height();
  return s.str();
}

}  // namespace

View dockPreviewControlCircle(const std::string& symbol) {
  return ui::ZStack({ui::Fill(ui::Shape::circle(), ui::ShapeStyle(controlCircleBackground())),
                     ui::Image::system(symbol)
                         .font(ui::Font::system(10, ui::FontWeight::semibold))
                         .foregroundStyle(controlCircleForeground())})
      .frame(kControlCircleSide, kControlCircleSide);
}

namespace {

View controlCircle(const std::string& symbol) { return dockPreviewControlCircle(symbol); }

}  // namespace

// ---- Background ---------------------------------------------------------------------------------------

View DockPreviewBackground::body(ui::BodyContext& ctx) const {
  const AppearanceSettings appearance = ctx.environment(env::appearanceSettings);
  const double length = ui::pixelLengthOf(ctx.environmentValues());
  // One shape, snapped to the pixel length, both clips the material and carries the border, so the
  // two edges coincide.
  const ui::Shape shape = DesignTokens::SmoothRoundedRectangle::snapped(cornerRadius, length).shape();
  const bool glass = ctx.environment(ui::env::systemVersion).atLeast(26);
  View material = glass ? View(GlassEffectBackground{cornerRadius, appearance.glassTintNSColor()})
                        : View(VisualEffectBackground{ui::Material::menu, VisualEffectBlendingMode::behindWindow});
  const DockPreviewAppearance& p = appearance.dockPreview;
  const AppearanceShadow& s = p.shadow;
  // The shadow comes after the clip; applied before it, the part outside the shape would be cut
  // away.
  return material.clipShape(shape)
      .overlay(ui::Stroke(shape, p.border.color.color(), ui::StrokeStyle(appearance.scaled(p.border.width))))
      .shadow(s.color.color(), appearance.scaled(s.radius), appearance.scaled(s.offsetX), appearance.scaled(s.offsetY));
}

// ---- Window buttons -----------------------------------------------------------------------------------

const char* DockPreviewTrafficLights::key(DockPreviewTrafficLight light) {
  // The string is used twice in body: for the localized label and as the start of the button's
  // accessibility identifier, which ends in the window's id. Changing one here changes both.
  switch (light) {
    case DockPreviewTrafficLight::close: return "dock.preview.close";
    case DockPreviewTrafficLight::minimize: return "dock.preview.minimize";
    case DockPreviewTrafficLight::fullScreen:
    default: return "dock.preview.fullScreen";
  }
}

ui::Color DockPreviewTrafficLights::litColor(DockPreviewTrafficLight light) {
  switch (light) {
    case DockPreviewTrafficLight::close: return ui::Color::rgb8(255, 95, 87);
    case DockPreviewTrafficLight::minimize: return ui::Color::rgb8(254, 188, 46);
    case DockPreviewTrafficLight::fullScreen:
    default: return ui::Color::rgb8(40, 200, 64);
  }
}

const char* DockPreviewTrafficLights::glyph(DockPreviewTrafficLight light) {
  switch (light) {
    case DockPreviewTrafficLight::close: return "xmark";
    case DockPreviewTrafficLight::minimize: return "minus";
    case DockPreviewTrafficLight::fullScreen:
    default: return "arrow.up.left.and.arrow.down.right";
  }
}

DockPreviewCardAction DockPreviewTrafficLights::action(DockPreviewTrafficLight light) {
  switch (light) {
    case DockPreviewTrafficLight::close: return DockPreviewCardAction::close;
    case DockPreviewTrafficLight::minimize: return DockPreviewCardAction::minimize;
    case DockPreviewTrafficLight::fullScreen:
    default: return DockPreviewCardAction::fullScreen;
  }
}

View DockPreviewTrafficLights::body(ui::BodyContext& ctx) const {
  // One flag for the whole strip: the pointer over any part of it shows the glyphs of every lit
  // dot, not just of the one beneath it.
  auto isPointerOver = ctx.state(false);
  const double rowHeight = DockPreviewStyle::titleRowHeight();
  std::vector<View> buttons;
  for (DockPreviewTrafficLight light : kDockPreviewTrafficLights) {
    const bool enabled = isEnabled(light, window);
    // Color needs both a highlighted card and a button that the window allows, so a disabled
    // button stays gray on a highlighted card as well.
    const bool lit = isCardHighlighted && enabled;
    const bool showsGlyph = lit && isPointerOver.get();
    View dot = ui::Fill(ui::Shape::circle(), ui::ShapeStyle(lit ? litColor(light) : unlitDotColor())).frame(kDotSide, kDotSide);
    // Only lit dots get the thin dark rim; it is laid over the fill and leaves the dot's size
    // alone.
    if (lit) {
      dot = dot.overlay(ui::StrokeBorder(ui::Shape::circle(), ui::Color::gray(0, 0.12),
                                         ui::StrokeStyle(DesignTokens::Border::hairlineWidth)));
    }
    if (showsGlyph) {
      dot = ui::ZStack({dot, ui::Image::system(glyph(light))
                                 .font(ui::Font::system(6.5, ui::FontWeight::bold))
                                 .minimumScaleFactor(0.5)
                                 .foregroundStyle(ui::Color::gray(0, 0.5))});
    }
    const std::string label = appshell::localized(key(light), key(light));
    // The button's closure takes copies of the callback, action and enabled flag, so it doesn't
    // depend on this view value still existing when it runs.
    auto send = onAction;
    const DockPreviewCardAction sent = action(light);
    // The dot is 10 points wide, but the button is framed to 14 by the full row height, and the
    // rectangular content shape makes all of that clickable. The buttons are set without spacing,
    // so no gap lies between them.
    buttons.push_back(ui::Button(dot.frame(kButtonWidth, rowHeight).contentShape(ui::Shape::rectangle()),
                                 [send, sent, enabled] {
                                   if (enabled && send) send(sent);
                                 })
                          .disabled(!enabled)
                          .help(label)
                          .accessibilityLabel(label)
                          .accessibilityIdentifier(std::string(key(light)) + "." + std::to_string(window.id)));
  }
  // One style for the three buttons, set around them.
  return ui::HStack(std::move(buttons), ui::VerticalAlignment::center(), 0)
      .buttonStyle(ui::plainButtonStyle())
      .padding(ui::Edges::horizontal, -2)
      .frame(kStripWidth, rowHeight)
      .contentShape(ui::Shape::rectangle())
      .onTapGesture([] {})  // clicks beside the dots never select the card
      .onHover([isPointerOver](bool over) mutable { isPointerOver.set(over); });
}

// ---- Card ---------------------------------------------------------------------------------------------

std::string dockPreviewTitle(const DockPreviewWindow& window) {
  // Looked up on the first call and kept from then on.
  static const std::string untitled = appshell::localized("dock.preview.untitled", "Untitled Window",
                                                          "Dock window preview: title of a window that has none");
  return window.title.empty() ? untitled : window.title;
}

std::optional<std::string> dockPreviewStatusText(const DockPreviewWindow& window) {
  // Minimized is tested first, so a window that is minimized while its application is hidden reads
  // as "Minimized". statusBadge() keeps the same order, so the badge and the text agree.
  if (window.isMinimized) {
    return appshell::localized("dock.preview.minimized", "Minimized", "Dock window preview: badge on a minimized window");
  }
  if (window.isAppHidden) {
    return appshell::localized("dock.preview.hidden", "Hidden", "Dock window preview: badge on a window of a hidden app");
  }
  return std::nullopt;
}

// Joins the parts that have text with ", ": an application name, a title and no status give "Name,
// Title", with no trailing separator. Missing and empty parts are treated alike.
std::string dockPreviewAccessibilityText(std::initializer_list<std::optional<std::string>> parts) {
  std::string text;
  for (const std::optional<std::string>& part : parts) {
    if (!part || part->empty()) continue;
    if (!text.empty()) text += ", ";
    text += *part;
  }
  return text;
}

std::string DockPreviewCardView::displayTitle() const { return dockPreviewTitle(card.window); }

std::optional<std::string> DockPreviewCardView::statusText() const { return dockPreviewStatusText(card.window); }

std::string DockPreviewCardView::accessibilityText() const {
  return dockPreviewAccessibilityText({appName, displayTitle(), statusText()});
}

// At most 40 points and never larger than the slot's shorter side: 100 by 60 gives 40, 30 by 24
// gives 24. A negative side gives 0, so the frame made from it stays valid.
double DockPreviewCardView::placeholderIconSide(Size size) {
  return std::max(0.0, std::min({40.0, size.width, size.height}));
}

// Adds up what body() lays around the slot: the padding on both sides, the title row and the
// spacing below it. DockPreviewPanelCard frames the card to this result, so a change to the layout
// in body() has to be made here as well.
Size DockPreviewCardView::outerSize(Size slot) {
  return Size{slot.width + 2 * DockPreviewStyle::cardPadding,
              slot.height + DockPreviewStyle::titleRowHeight() + DockPreviewStyle::cardSpacing + 2 * DockPreviewStyle::cardPadding};
}

// statusText() is dereferenced without a check because it returns a text whenever one of the two
// flags tested here is set. The badge is hidden from accessibility, since accessibilityText()
// already speaks the status.
View DockPreviewCardView::statusBadge() const {
  // Inset from the picture's corner; no badge, nothing to inset.
  if (card.window.isMinimized) return controlCircle("minus").help(*statusText()).accessibilityHidden().padding(kBadgeInset);
  if (card.window.isAppHidden) return controlCircle("eye.slash").help(*statusText()).accessibilityHidden().padding(kBadgeInset);
  return ui::EmptyView();
}

View DockPreviewCardView::placeholderView(Size size) const {
  std::vector<View> layers{ui::Fill(rounded(kThumbnailRadius), ui::ShapeStyle(placeholderFill())).frame(size.width, size.height)};
  if (appIcon) {
    const double side = placeholderIconSide(size);
    // A covered icon becomes transparent instead of being left out, so the layers stay the same
    // and body() can animate the change of isIconCovered.
    layers.push_back(pictureOf(*appIcon).frame(side, side).opacity(isIconCovered ? 0 : 1));
  }
  return ui::ZStack(std::move(layers));
}

// Adds what every kind of preview shares: the opacity, one accessibility element that acts as a
// button, and the badge. The opacity is applied before the badge is laid over, so an inactive
// window's picture changes while its badge keeps full strength. The accessibility action sends the
// same select as a click on the card.
View DockPreviewCardView::decorated(View picture) const {
  const AppearanceSettings appearance = Appearance::current();
  auto send = onAction;
  return picture.opacity(appearance.dockPreview.thumbnailOpacity(isInactive()))
      .accessibilityElement()
      .accessibilityLabel(accessibilityText())
      .accessibilityAddTraits(ui::kTraitButton)
      .accessibilityAction([send] {
        if (send) send(DockPreviewCardAction::select);
      })
      .overlay(statusBadge(), ui::Alignment::bottomTrailing());
}

// Builds the picture or its placeholder at the given size. A miniature's picture fills its frame
// and may lose its edges to the clip, while an ordinary thumbnail fits inside its frame whole.
View DockPreviewCardView::thumbnailView(bool isMiniature, Size size) const {
  // A placeholder takes the size of its fill, framed to it already; a picture is framed to it.
  View content = image ? pictureOf(*image)
                             .aspectRatio(std::nullopt, isMiniature ? ui::ContentMode::fill : ui::ContentMode::fit)
                             .frame(size.width, size.height)
                       : placeholderView(size);
  // A placeholder fills its own rounded shape, and its icon keeps clear of the corners but in the
  // smallest slots: only a picture, or an icon near the corners, needs the clip.
  const double iconMargin = (std::min(size.width, size.height) - placeholderIconSide(size)) / 2;
  // The limit is 8 points, twice the radius. A 100 by 60 placeholder has a 40 point icon with a
  // margin of 10 and goes unclipped; at 50 by 50 the margin is 5, so it is clipped.
  if (image || (appIcon && iconMargin < 2 * kThumbnailRadius)) content = content.clipShape(rounded(kThumbnailRadius));
  // The hairline is added after the clip, so it lies on top of the picture's edge.
  View framed = std::move(content)
                    .overlay(ui::StrokeBorder(rounded(kThumbnailRadius), DesignTokens::Color::thumbnailStroke(),
                                              ui::StrokeStyle(DesignTokens::Border::hairlineWidth)));
  return decorated(std::move(framed));
}

// Chooses one of three forms, in this order: a miniature of the display with the window on it, a
// bare icon when there is no picture but an icon size is set, and otherwise the thumbnail or its
// placeholder. Each comes out framed to the slot, which outerSize() relies on.
View DockPreviewCardView::previewArea(ui::BodyContext& ctx) const {
  if (card.miniature) {
    const DockCardMiniature& miniature = *card.miniature;
    auto shownTarget = ctx.state<std::optional<Rect>>(gesturePreview ? std::optional<Rect>(gesturePreview->target) : std::nullopt);
    // Holds the preview that the last run saw, so that a new one can be told apart. Both states
    // start from the current gesturePreview, so the first run finds no difference and the window
    // appears in place without an animation.
    auto lastPreview = ctx.state<std::optional<DockCardGesturePreview>>(gesturePreview);
    if (lastPreview.get() != gesturePreview) {
      const bool reduceMotion = ctx.environment(ui::env::reduceMotion);
      const double duration = Appearance::current().dockBubble.appearDuration;
      const auto animation = reduceMotion ? ui::Animation::easeInOut(0.12) : ui::Animation::easeOut(duration);
      // Recorded before the target moves; without this every later run would see the same
      // difference and start the animation again.
      lastPreview.set(gesturePreview);
      auto target = gesturePreview ? std::optional<Rect>(gesturePreview->target) : std::nullopt;
      // Only the target changes inside the animation. When the preview ends it becomes empty, and
      // the window moves back to its own frame through the fallback below.
      ui::withAnimation(animation, [&] { shownTarget.set(target); });
    }
    const Rect shown = shownTarget.get().value_or(miniature.window);
    // This decides the window's identity below. With reduced motion the identity is the text of
    // its rectangle, so a new target makes a new view in place of the old one; otherwise it is
    // constant and the same view moves and resizes.
    const bool reduceMotion = ctx.environment(ui::env::reduceMotion);
    View display = ui::Fill(rounded(kThumbnailRadius),
                            ui::ShapeStyle(ui::LinearGradient{ui::Gradient{DockPreviewPanel::miniatureTopColor(),
                                                                           DockPreviewPanel::miniatureBottomColor()}}))
                       .overlay(ui::StrokeBorder(rounded(kThumbnailRadius), DesignTokens::Color::thumbnailStroke(),
                                                 ui::StrokeStyle(DesignTokens::Border::hairlineWidth)))
                       .frame(miniature.display.width(), miniature.display.height())
                       .offset(miniature.display.minX(), miniature.display.minY());
    // The picture is built at the target's size and then offset by its origin. The stack aligns at
    // the top leading corner, so these coordinates, like the display's, count from the slot's
    // corner.
    View window = thumbnailView(true, shown.size)
                      .shadow(DockPreviewPanel::miniatureShadowColor(), 3, 0, 1)
                      .offset(shown.minX(), shown.minY())
                      .id(reduceMotion ? ui::Identity(rectText(shown)) : ui::Identity(std::string("window")));
    // A window that reaches past the slot is cut off here, so a target near the edge doesn't draw
    // over the title row or the next card.
    return ui::ZStack({display, window}, ui::Alignment::topLeading())
        .frame(slot.width, slot.height, ui::Alignment::topLeading())
        .clipped();
  }
  if (!image && bareIconSize) {
    // Without an icon the slot stays, empty, so the card keeps its size and its hit shape.
    View icon = appIcon ? pictureOf(*appIcon).frame(*bareIconSize, *bareIconSize).opacity(isIconCovered ? 0 : 1)
                        : ui::ColorView(ui::Color::clear()).frame(*bareIconSize, *bareIconSize);
    // The icon covers only part of the slot; the rectangular content shape makes the room around
    // it respond as well.
    return decorated(icon.frame(slot.width, slot.height).contentShape(ui::Shape::rectangle()));
  }
  // The picture keeps the card's own thumbnail size, and the outer frame brings the area to the
  // slot, so cards with the same slot are equally large whatever the shape of their windows.
  return thumbnailView(false, card.thumbnailSize).frame(slot.width, slot.height);
}

// A title icon takes the place of the window buttons, so a card that has one offers no close,
// minimize or full screen. The title is hidden from accessibility because the preview area's label
// already contains it.
View DockPreviewCardView::titleRow() const {
  const auto& style = DesignTokens::Typography::captionRegular;
  View leading = titleIcon ? pictureOf(*titleIcon).frame(kTitleIconSide, kTitleIconSide).accessibilityHidden()
                           : View(DockPreviewTrafficLights{card.window, isHighlighted, onAction});
  // The title takes the row's width beside the leading view, each framed to its own width.
  const double leadingWidth = titleIcon ? kTitleIconSide : kStripWidth;
  // With a slot of 200 and the button strip of 38, the title gets 162 less the spacing. In a slot
  // narrower than that the width stops at 0 instead of going negative.
  View title = ui::Text(displayTitle(), DesignTokens::Typography::font(style.size, style.weight))
                   .lineLimit(1)
                   .truncationMode(ui::TruncationMode::middle)
                   .frame(std::max(0.0, slot.width - leadingWidth - DockPreviewStyle::cardSpacing), std::nullopt, ui::Alignment::leading())
                   .accessibilityHidden();
  return ui::HStack({leading, title}, ui::VerticalAlignment::center(), DockPreviewStyle::cardSpacing);
}

View DockPreviewCardView::body(ui::BodyContext& ctx) const {
  const AppearanceSettings appearance = ctx.environment(env::appearanceSettings);
  const bool reduceMotion = ctx.environment(ui::env::reduceMotion);
  // Reduced motion replaces only the length of the hover animation; the highlight still changes
  // through one.
  const double hoverDuration = reduceMotion ? DesignTokens::Animation::reducedMotionDuration : appearance.dockPreview.hoverDuration;
  const double rowHeight = DockPreviewStyle::titleRowHeight();
  auto hover = onHover;
  auto send = onAction;
  // The preview area is framed to the slot already, whichever it shows.
  View stack = ui::VStack({titleRow().frame(slot.width, rowHeight), previewArea(ctx)},
                          ui::HorizontalAlignment::center(), DockPreviewStyle::cardSpacing);
  // The padding comes before the background, so the highlight covers the insets too. The content
  // shape then keeps the whole rounded card clickable while its background is clear.
  return stack.padding(DockPreviewStyle::cardPadding)
      .background(ui::Fill(rounded(DockPreviewStyle::cardCornerRadius),
                           ui::ShapeStyle(isHighlighted ? DesignTokens::Color::accentTintHover() : ui::Color::clear())))
      .contentShape(rounded(DockPreviewStyle::cardCornerRadius))
      .onTapGesture([send] {
        if (send) send(DockPreviewCardAction::select);
      })
      .onHover([hover, hoverDuration](bool inside) {
        if (!hover) return;
        // The callback runs inside the animation, so the highlight that follows from the state it
        // changes fades instead of jumping.
        ui::withAnimation(ui::Animation::easeOut(hoverDuration), [&] { hover(inside); });
      })
      .help(displayTitle())
      .animation(ui::Animation::easeOut(kCoveredIconDuration), isIconCovered);
}

// ---- Panel content ------------------------------------------------------------------------------------

namespace {

// One card of the panel as a value: equal cards of one model draw and act alike (their callbacks report to
// that model for that window), so a card that a change of the panel leaves as it was (another card
// highlighted, the card moved along its row) keeps its views without its body running again.
struct DockPreviewPanelCard {
  // Held weakly so that a card doesn't keep the model alive; the callbacks lock it when they run
  // and do nothing once it is gone.
  std::weak_ptr<DockPreviewModel> model;  // compared by identity
  DockPreviewCard card{DockPreviewWindow{}, {}, {}};
  std::optional<DockPreviewImage> image;
  std::optional<DockPreviewImage> appIcon;
  Size slot;
  bool isHighlighted{false};
  std::optional<DockCardGesturePreview> gesturePreview;
  bool isIconCovered{false};

  // Copies the fields into the card view and adds the callbacks. A new field that affects the
  // drawing has to be copied here and compared in operator== below, or a changed card would pass
  // for an equal one.
  View body(ui::BodyContext&) const {
    DockPreviewCardView view;
    view.card = card;
    view.image = image;
    view.appIcon = appIcon;
    view.slot = slot;
    view.isHighlighted = isHighlighted;
    view.gesturePreview = gesturePreview;
    view.isIconCovered = isIconCovered;
    const std::int64_t id = card.id();
    std::weak_ptr<DockPreviewModel> weak = model;
    view.onHover = [weak, id](bool inside) {
      if (auto m = weak.lock()) m->setHovered(inside, id);
    };
    // The callbacks capture the id and the window by value, so they report this card's window even
    // after the model's list of cards has changed.
    const DockPreviewWindow window = card.window;
    view.onAction = [weak, window](DockPreviewCardAction action) {
      if (auto m = weak.lock()) m->onAction(action, window);
    };
    // Framed to the size it takes (its slot and insets are whole points): its row asks this frame for the
    // card's size instead of the card's every layer.
    const Size outer = DockPreviewCardView::outerSize(slot);
    return View(std::move(view)).frame(outer.width, outer.height);
  }

  // Neither pointer ordered before the other means that both share one owner. This needs no lock
  // and still works after the model is gone. The callbacks aren't compared, since they follow from
  // the model and the card.
  friend bool operator==(const DockPreviewPanelCard& a, const DockPreviewPanelCard& b) {
    return !a.model.owner_before(b.model) && !b.model.owner_before(a.model) && a.card == b.card && a.image == b.image &&
           a.appIcon == b.appIcon && a.slot == b.slot && a.isHighlighted == b.isHighlighted &&
           a.gesturePreview == b.gesturePreview && a.isIconCovered == b.isIconCovered;
  }
};

// The panel's cards on their background as one value: equal faces draw alike, so the panel keeps the
// drawing of the last one and shows it again for an equal one without drawing a card.
struct DockPreviewPanelFace {
  std::weak_ptr<DockPreviewModel> model;  // the cards report hovers and actions to it; compared by identity
  DockPreviewGrid grid;
  std::vector<DockPreviewCard> cards;
  std::map<std::int64_t, DockPreviewImage> images;
  std::optional<DockPreviewImage> appIcon;
  // Names two cards independently: cardID is the one that shows the gesture's target, coveredID
  // the one whose icon is made transparent.
  DockCardGesturePreviews<std::int64_t> previews;
  std::optional<std::int64_t> highlighted;

  View body(ui::BodyContext&) const {
    std::vector<View> rows;
    // At least 1, because a step of 0 would keep the loop below from ever ending.
    const std::size_t columns = static_cast<std::size_t>(std::max(grid.columns, 1));
    // Takes the cards in order, one row per step: five cards in two columns start at 0, 2 and 4
    // and give rows of two, two and one. Without cards there are no rows, but the frame and
    // background are still drawn.
    for (std::size_t start = 0; start < cards.size(); start += columns) {
      std::vector<std::size_t> row;
      for (std::size_t i = start; i < std::min(start + columns, cards.size()); ++i) row.push_back(i);
      // Each card by its window: a card that moves along its row keeps its views.
      View cells = ui::ForEach(row, [&](std::size_t i) { return cards[i].id(); }, [&](std::size_t i) {
        const DockPreviewCard& card = cards[i];
        const std::int64_t id = card.id();
        DockPreviewPanelCard view;
        view.model = model;
        view.card = card;
        // A window without a picture leaves the field empty, and its card falls back to the
        // placeholder.
        if (auto it = images.find(id); it != images.end()) view.image = it->second;
        view.appIcon = appIcon;
        view.slot = grid.thumbnailSlot;
        // Comparing the optional with an id is false when it is empty, so no card is highlighted
        // then.
        view.isHighlighted = highlighted == id;
        if (previews.cardID == id) view.gesturePreview = previews.preview;
        view.isIconCovered = previews.coveredID == id;
        // The ForEach gives each card its window's identity.
        return View(std::move(view));
      });
      rows.push_back(ui::HStack({std::move(cells)}, ui::VerticalAlignment::top(), 0));
    }
    // The frame lies outside the inset padding, so contentSize() stands for the cards together
    // with their insets.
    const Size content = grid.contentSize();
    return ui::VStack(std::move(rows), ui::HorizontalAlignment::leading(), 0)
        .padding(DockPreviewStyle::contentInset)
        .frame(content.width, content.height, ui::Alignment::topLeading())
        .background(View(DockPreviewBackground{DockPreviewStyle::panelCornerRadius}));
  }

  // Two faces are equal only if everything that the cards and their layout are built from is
  // equal, because an equal face is shown from the kept drawing.
  friend bool operator==(const DockPreviewPanelFace& a, const DockPreviewPanelFace& b) {
    return !a.model.owner_before(b.model) && !b.model.owner_before(a.model) && a.grid == b.grid && a.cards == b.cards &&
           a.images == b.images && a.appIcon == b.appIcon && a.previews == b.previews && a.highlighted == b.highlighted;
  }
};

}  // namespace

// Reads the model's current values into one face. The model is dereferenced without a check, so
// the view needs one that is set.
View DockPreviewView::body(ui::BodyContext&) const {
  DockPreviewPanelFace face;
  face.model = model;
  face.grid = model->grid.get();
  face.cards = model->cards.get();
  face.images = model->images.get();
  face.appIcon = model->appIcon.get();
  face.previews = model->gesturePreviews.get();
  // The face holds the highlighted card worked out from the hovered id and the current cards, not
  // the hovered id itself. A hover change that leads to the same highlight therefore leaves the
  // face equal.
  face.highlighted = DockPreviewModel::highlightedCardID(model->hoveredCardID.get(), face.cards);
  // Kept out of the face on purpose of reuse: a change of scale leaves the face equal, so its
  // drawing can serve at each step. The shadow margin is added outside the scaling and doesn't
  // shrink or grow with it.
  const double scale = model->scale.get();
  return View(std::move(face)).reusingDrawingOnClearTarget().scaleEffect(scale).padding(DockPreviewStyle::shadowMargin);
}

}  // namespace quillmere
