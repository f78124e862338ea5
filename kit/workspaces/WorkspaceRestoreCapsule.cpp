/*
 * Lays out a capsule from a leading view, a text and an optional trailing view, and supplies the
 * surface and button look that go with it. The layout finds its children by position, so they must
 * come in that order. Sizing adds the fixed parts to the text's ideal width, and placing subtracts
 * the same parts from the final width. The surface reports the measured width upwards through a
 * preference.
 */
#include "kit/workspaces/WorkspaceRestoreCapsule.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/appearance/AppearanceEnvironment.h"
#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensTypography.h"
#include "kit/overlays/RuntimeSurfacePanel.h"
#include "kit/ui/ToastCapsule.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"

namespace quillmere {

namespace ui = platform::ui;

ui::View WorkspaceRestoreCapsuleLayout::make(WorkspaceRestoreCapsuleGeometry geometry, std::optional<double> available,
                                             std::vector<ui::View> children) {
  return ui::CustomLayout(std::make_shared<const WorkspaceRestoreCapsuleLayout>(geometry, available), std::move(children));
}

// All of the width that is not text. textWidth() subtracts the same amounts, so the two must
// change together.
double WorkspaceRestoreCapsuleLayout::chrome() const {
  const double lead = leadingInset + geometry_.leadingColumnWidth + columnSpacing;
  if (geometry_.trailingWidth > 0) return lead + columnSpacing + geometry_.trailingWidth + trailingInset;
  // Equal margins on both sides keep the text centred.
  return 2 * lead;
}

// The limit also caps the preferred minimum. With a limit of 300, a preferred minimum of 320, text
// of 100 and 80 of chrome, the result is min(300, max(180, 300)) = 300.
double WorkspaceRestoreCapsuleLayout::capsuleWidth(double textWidth) const {
  const double a = std::min(available_.value_or(std::numeric_limits<double>::infinity()), maximumWidth);
  return std::min(a, std::max(std::ceil(textWidth) + chrome(), std::min(a, preferredMinimumWidth)));
}

double WorkspaceRestoreCapsuleLayout::textWidth(double width) const {
  const double lead = geometry_.leadingColumnWidth + leadingInset;
  const double trail = geometry_.trailingWidth > 0 ? width - trailingInset - geometry_.trailingWidth : width - lead;
  // Clamped at zero for a capsule narrower than its fixed parts.
  return std::max(0.0, trail - lead - 2 * columnSpacing);
}

ui::Size WorkspaceRestoreCapsuleLayout::sizeThatFits(const ui::ProposedSize&, const ui::LayoutSubviews& subviews) const {
  if (subviews.size() < 2) return ui::Size{0, 0};
  // Asks for the text's ideal width and ignores the proposal; the limit comes from available_
  // instead.
  const double t = subviews[1].sizeThatFits(ui::ProposedSize::unspecified()).width;
  return ui::Size{capsuleWidth(t), capsuleHeight};
}

void WorkspaceRestoreCapsuleLayout::placeSubviews(const ui::Rect& b, const ui::ProposedSize&,
                                                  const ui::LayoutSubviews& subviews) const {
  if (subviews.size() < 2) return;
  const double midY = b.midY();
  subviews[0].place(ui::Point{b.minX() + leadingInset, midY}, ui::UnitPoint::leading());
  const double lead = geometry_.leadingColumnWidth + leadingInset;
  const double trail = geometry_.trailingWidth > 0 ? b.width() - trailingInset - geometry_.trailingWidth : b.width() - lead;
  // Centres the text between the two side columns. Without a trailing column, lead and trail add
  // up to the full width, so this is the capsule's own centre.
  subviews[1].place(ui::Point{b.minX() + (lead + trail) / 2, midY}, ui::UnitPoint::center(),
                    ui::ProposedSize(textWidth(b.width()), b.height()));
  if (subviews.size() == 3) subviews[2].place(ui::Point{b.maxX() - trailingInset, midY}, ui::UnitPoint::trailing());
}

// When trailing is given, geometry must carry its width: the layout reserves that room without
// measuring the view.
ui::View workspaceRestoreCapsule(WorkspaceRestoreCapsuleGeometry geometry, std::optional<double> available,
                                 ui::View leading, ui::View text, std::optional<ui::View> trailing) {
  std::vector<ui::View> children{std::move(leading), std::move(text)};
  if (trailing) children.push_back(std::move(*trailing));
  return WorkspaceRestoreCapsuleLayout::make(geometry, available, std::move(children));
}

// Keeps the largest width reported, starting from 0.
const ui::PreferenceKey<double> kWorkspaceRestoreCapsuleWidthKey{0.0, [](double& a, const double& b) { a = std::max(a, b); }};

ui::View workspaceRestoreSurface(ui::View content) {
  return ui::View::component("WorkspaceRestoreSurface", [content](ui::BodyContext& ctx) -> ui::View {
    const AppearanceSettings appearance = ctx.environment(quillmere::env::appearanceSettings);
    // The capsule's own width, measured behind it, before the shadow margin is added.
    ui::View measured = content.background(ui::GeometryReader([](const ui::GeometryProxy& proxy) {
      // The clear colour draws nothing and only carries the preference.
      return ui::ColorView(ui::Color::clear()).preference(kWorkspaceRestoreCapsuleWidthKey, proxy.size().width);
    }));
    return runtimeSurfaceShadow(toastChrome(measured), appearance);
  });
}

ui::View WorkspaceRestoreActionButtonStyle::makeBody(const ui::ButtonStyleConfiguration& c) const {
  const ui::Shape capsule = ui::Shape::capsule(ui::RoundedCornerStyle::continuous);
  // Every role other than affirmative gets the danger colour.
  const ui::Color fill = role_ == Role::affirmative ? DesignTokens::Color::applySuccess() : DesignTokens::Color::danger();
  return c.label.font(ui::Font::system(DesignTokens::Typography::control.size, ui::FontWeight::medium))
      .foregroundStyle(ui::Color::white())
      .lineLimit(1)
      .padding(ui::Edges::horizontal, 12)
      .frame(width, height)
      .background(ui::ShapeStyle(fill), capsule)
      .contentShape(capsule)
      .opacity(c.isPressed ? 0.75 : 1.0)
      .opacity(c.isEnabled ? 1.0 : 0.4);
}

}  // namespace quillmere
