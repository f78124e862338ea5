/*
 * Draws a workspace's saved displays as a miniature, one desktop at a time, with buttons to page
 * between desktops. body() settles on a desktop, turns its content into displays with usable
 * rectangles and blocks, and gives them to a nested view that scales them to the width at hand.
 * That width arrives by a loop: a reporter behind the miniature writes it into a state after
 * layout, and the miniature is built again from it. The last width is also shared by all areas as
 * the starting value of new ones. Paging writes the selection binding, from which the next build
 * picks its desktop.
 */
#include "kit/workspaces-ui/WorkspaceListArrangementArea.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensTypography.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/execution/Action.h"
#include "kit/ui/AppMetadataCache.h"
#include "kit/workspaces-ui/WorkspaceCanvasOutline.h"
#include "kit/workspaces-ui/WorkspaceListPreview.h"
#include "platform/foundation/SharedStateResets.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using platform::Rect;
using RowID = WorkspaceListArrangementArea::RowID;

double WorkspaceListPreviewGeometry::labelHeight() {
  static const double height = DesignTokens::Typography::caption.lineHeight.value_or(14);
  return height;
}

// Scales the displays by one common factor, which keeps their relative sizes and places, insets
// each by 2 points a side, adds the labels and moves everything to start at 0,0. A single 1440 x
// 900 display with no width limit gets the factor 109/900 and becomes 170.4 x 105 points.
WorkspaceListPreviewGeometry::Layout WorkspaceListPreviewGeometry::layout(const std::vector<Rect>& usable, double availableWidth) {
  Layout result;
  if (usable.empty()) return result;
  // One display without a positive width and height empties the whole layout, since the sizes are
  // divided by below. The negated comparison also catches NaN, which a test for <= 0 would let
  // through.
  for (const Rect& r : usable)
    if (!(r.size.width > 0) || !(r.size.height > 0)) return result;
  Rect bounds = usable.front();
  double tallest = 0;
  for (const Rect& r : usable) {
    bounds = bounds.unionWith(r);
    tallest = std::max(tallest, r.size.height);
  }
  double scale = 109 / tallest;
  // A width of 0, the value before the first report, sets no limit, and neither does NaN or
  // infinity.
  if (std::isfinite(availableWidth) && availableWidth > 0) {
    // The 4 added points are the two outer insets, so the frames fill the width exactly: 1440 x
    // 900 in 100 points gets 104/1440 and is 100 wide. The other term is a floor that keeps the
    // tallest frame 60 points high even if the row then overflows: in 60 points the same display
    // gets 64/900 and is 98.4 wide.
    const double fit = std::max((availableWidth + 4) / bounds.size.width, 64 / tallest);
    scale = std::min(scale, fit);
  }
  // Comes last, so the height limit wins over the floor above. Two 900-high displays, one on top
  // of the other, would be 218 points high at 109/900; 160/1800 brings them to 80 each, 76 after
  // the insets.
  scale = std::min(160 / bounds.size.height, scale);
  // The insets leave 4 points between displays that touch in the saved arrangement. They are
  // subtracted after scaling, so a very small display can end up with a negative size, which the
  // drawing has to skip.
  for (const Rect& r : usable)
    result.frames.push_back(Rect{(r.minX() - bounds.minX()) * scale + 2, (r.minY() - bounds.minY()) * scale + 2,
                                 r.size.width * scale - 4, r.size.height * scale - 4});
  result.labels = WorkspaceCanvasGeometry::labelPlacements(result.frames, labelHeight(), labelGap);
  std::optional<Rect> content;
  for (std::size_t i = 0; i < result.frames.size(); ++i) {
    content = content ? content->unionWith(result.frames[i]) : result.frames[i];
    if (i < result.labels.size()) content = content->unionWith(result.labels[i].rect);
  }
  // Labels may reach above or left of the frames. The move to 0,0 is therefore measured on frames
  // and labels together, and has to be the same for both or the labels would part from their
  // displays.
  const double dx = -content->minX(), dy = -content->minY();
  for (Rect& f : result.frames) f = f.offsetBy(dx, dy);
  for (auto& l : result.labels) l.rect = l.rect.offsetBy(dx, dy);
  result.size = content->size;
  return result;
}

std::vector<RowID> WorkspaceListArrangementArea::desktopIDs(const std::optional<WorkspaceContent>& content) {
  std::vector<RowID> ids;
  if (!content) return ids;
  for (const auto& row : WorkspaceDesktopPresentation::rows(*content)) ids.push_back(row.id());
  return ids;
}

// A selection that names no desktop of this content, such as one left from before the content
// changed, gives way to the first desktop. The result is empty just when there are no desktops.
std::optional<RowID> WorkspaceListArrangementArea::effectiveDesktop(const std::optional<RowID>& selected, const std::vector<RowID>& ids) {
  if (selected && std::find(ids.begin(), ids.end(), *selected) != ids.end()) return selected;
  if (!ids.empty()) return ids.front();
  return std::nullopt;
}

namespace {

// Returns a copy of the row, not a pointer to it, because displays() passes in a temporary list
// that is gone after the call.
std::optional<WorkspaceDesktopPresentation::Row> chosenRow(const std::vector<WorkspaceDesktopPresentation::Row>& rows,
                                                           const std::optional<RowID>& desktop) {
  if (!desktop) return std::nullopt;
  for (const auto& row : rows)
    if (row.id() == *desktop) return row;
  return std::nullopt;
}

}  // namespace

// Keeps the order of the slots and drops repeats: slots of apps A, B, A give A, B. Content without
// desktop rows counts all its slots; with rows but no matching desktop the list is empty.
std::vector<std::string> WorkspaceListArrangementArea::appBundleIDs(const std::optional<WorkspaceContent>& content,
                                                                    const std::optional<RowID>& desktop) {
  std::vector<std::string> ids;
  if (!content) return ids;
  const auto rows = WorkspaceDesktopPresentation::rows(*content);
  const auto chosen = chosenRow(rows, desktop);
  std::set<std::string> seen;
  for (const auto& slot : content->slots) {
    const bool qualifies = rows.empty() || (chosen && chosen->contains(slot));
    if (!qualifies) continue;
    if (seen.insert(slot.app.bundleID).second) ids.push_back(slot.app.bundleID);
  }
  return ids;
}

// The blocks come from the canvas geometry, while the rectangle to scale comes from the saved
// topology, found by display index. No frames at all gives no value instead of an empty list.
std::optional<std::vector<WorkspaceListPreviewGeometry::Display>> WorkspaceListArrangementArea::displays(
    const std::optional<WorkspaceContent>& content, const WorkspaceCanvasGeometry::LayoutRects& placementLayouts, const std::optional<RowID>& desktop) {
  if (!content) return std::nullopt;
  const auto chosen = chosenRow(WorkspaceDesktopPresentation::rows(*content), desktop);
  const auto layout = WorkspaceCanvasGeometry::layout(*content, {}, {}, {}, chosen, placementLayouts, 0);
  static const std::vector<DisplayTopology::DisplayInfo> none;
  const auto& saved = content->displayTopology ? content->displayTopology->displays : none;
  double offset = 0;
  std::vector<WorkspaceListPreviewGeometry::Display> result;
  for (const auto& frame : layout.frames) {
    Rect usable;
    if (frame.displayIndex >= 0 && static_cast<std::size_t>(frame.displayIndex) < saved.size()) {
      const auto& d = saved[static_cast<std::size_t>(frame.displayIndex)];
      usable = d.visibleFrame ? *d.visibleFrame : d.frame;
    } else {
      usable = Rect{offset, 0, 1.6, 1.0};
      offset += 184.0 / 105.0;
    }
    WorkspaceListPreviewGeometry::Display display;
    display.displayIndex = frame.displayIndex;
    display.name = frame.name;
    display.usable = usable;
    display.blocks = frame.blocks;
    display.isEmptyDesktop = frame.isEmptyDesktop;
    result.push_back(std::move(display));
  }
  if (result.empty()) return std::nullopt;
  return result;
}

// The registry is asked just for the layouts the slots refer to; without a registry or any such
// slot the result is empty.
WorkspaceCanvasGeometry::LayoutRects WorkspaceListArrangementArea::placementLayoutsOf(const WorkspaceContent& content,
                                                                                   const ActionRegistry* registry) {
  std::set<ActionID> ids;
  for (const auto& slot : content.slots)
    if (slot.placementLayoutID) ids.insert(*slot.placementLayoutID);
  return registry && !ids.empty() ? ActionRegistry::unitRectsByActionID(*registry, ids) : WorkspaceCanvasGeometry::LayoutRects{};
}

// The position is computed signed, so that a step back from the first desktop is negative and
// rejected, not wrapped to a huge index. Of A, B, C, the neighbour of B at +1 is C, and C at +1
// has none.
std::optional<RowID> WorkspaceListArrangementArea::neighbourDesktop(const RowID& id, int offset, const std::vector<RowID>& ids) {
  const auto found = std::find(ids.begin(), ids.end(), id);
  if (found == ids.end()) return std::nullopt;
  const auto position = static_cast<std::ptrdiff_t>(found - ids.begin()) + offset;
  if (position < 0 || position >= static_cast<std::ptrdiff_t>(ids.size())) return std::nullopt;
  return ids[static_cast<std::size_t>(position)];
}

ui::View workspaceDesktopPagerButton(const std::string& symbol, const std::string& helpKey, const std::string& identifier,
                                     std::function<void()> action) {
  static const auto style = ui::makeButtonStyle([](const ui::ButtonStyleConfiguration& c) {
    return c.label.foregroundStyle(ui::Color::primary())
        .frame(24, 24)
        .background(ui::Fill(ui::Shape::circle(), ui::ShapeStyle(DesignTokens::Color::controlRaised()))
                        .shadow(DesignTokens::Color::panelShadow(), 2, 0, 1))
        .contentShape(ui::Shape::circle())
        .opacity(c.isPressed ? 0.75 : 1);
  });
  const std::string text = standardLocalize(helpKey, "");
  return ui::Button(ui::Image::system(symbol).font(ui::Font::system(12, ui::FontWeight::medium)), std::move(action))
      .buttonStyle(style)
      .padding(ui::Edges::horizontal, 10)
      .help(text)
      .accessibilityLabel(text)
      .accessibilityIdentifier(identifier);
}

namespace {

// The width an arrangement area last reported. A new area starts its miniature at it: the pane opened
// again at the same size then reports an equal width, which builds nothing again, and the miniature is
// built and laid out once instead of first at no width and then at its own.
double& lastReportedWidth() {
  static double width = 0;
  // The static initialiser runs once, on the first call, so the reset is registered a single time.
  // It returns the width to 0, which the layout takes as no limit.
  [[maybe_unused]] static const bool registered =
      platform::SharedStateResets::addForProgramRun("WorkspaceListArrangementArea", [] { width = 0; });
  return width;
}

// Draws nothing; hands its width to `store` when first laid out and on every change. Its content is
// built once before any layout, at no size: that is no width to report.
ui::View widthReporter(ui::Binding<double> store) {
  return ui::GeometryReader([store](const ui::GeometryProxy& proxy) {
    const double width = proxy.size().width;
    auto report = [store](double now) {
      lastReportedWidth() = now;
      store.set(now);
    };
    return ui::ColorView(ui::Color::clear())
        .onAppear([report, width] {
          if (width > 0) report(width);
        })
        .onChange<double>(width, [report](const double&, const double& now) { report(now); });
  });
}

ui::View miniature(const std::vector<WorkspaceListPreviewGeometry::Display>& displays, double availableWidth,
                   const std::optional<std::string>& raisedBundleID) {
  std::vector<Rect> usable;
  for (const auto& d : displays) usable.push_back(d.usable);
  const auto layout = WorkspaceListPreviewGeometry::layout(usable, availableWidth);
  std::vector<ui::View> entries;
  // A layout refused for a display without size has no frames, so the second bound ends the loop
  // at once and the miniature is empty.
  for (std::size_t i = 0; i < displays.size() && i < layout.frames.size(); ++i) {
    const Rect& f = layout.frames[i];
    const auto& label = layout.labels[i];
    std::vector<ui::View> parts;
    // A placeholder beside real displays can scale below its inset: such a frame is not drawn.
    if (f.size.width > 0 && f.size.height > 0) {
      ui::View display = displays[i].isEmptyDesktop
                             ? ui::View(WorkspaceCanvasOutline{Rect{0, 0, f.size.width, f.size.height}, {8, 8, 8, 8}, 8,
                                                               WorkspaceCanvasOutline::Style::placeholder})
                                   .frame(f.size.width, f.size.height)
                             // Its blocks, icons and shadows are drawn once and composed again while
                             // the card shows the same desktop.
                             : ui::View(WorkspaceListPreview{displays[i].blocks, f.size, raisedBundleID,
                                                             AppMetadataCache::shared().generation()})
                                   .reusingDrawing();
      parts.push_back(display.offset(f.minX(), f.minY()));
    }
    // The text is aligned to the edge of its box nearest the display: to the top when it stands
    // below, to the bottom when it stands above.
    const bool below = label.placement == WorkspaceCanvasGeometry::LabelPlacement::below;
    parts.push_back(ui::Text(displays[i].name)
                        .font(ui::Font::system(11, ui::FontWeight::medium))
                        .foregroundStyle(ui::Color::secondary())
                        .lineLimit(1)
                        .truncationMode(ui::TruncationMode::tail)
                        .frame(label.rect.size.width, label.rect.size.height, below ? ui::Alignment::topLeading() : ui::Alignment::bottomLeading())
                        .offset(label.rect.minX(), label.rect.minY()));
    entries.push_back(ui::ZStack(std::move(parts), ui::Alignment::topLeading()).id(ui::Identity(static_cast<int64_t>(i))));
  }
  return ui::ZStack(std::move(entries), ui::Alignment::topLeading())
      .frame(layout.size.width, layout.size.height, ui::Alignment::topLeading());
}

// The area's translucent wash, of the shape the area clips its content to. A fill clipped to its own
// outline lays down what it lays down unclipped: the wash is not clipped, which would cost a pass of the
// outline against the clip for each part of its edges drawn.
struct ArrangementWash {
  ui::View body(ui::BodyContext&) const {
    const ui::Shape shape = ui::Shape::roundedRectangle(WorkspaceListArrangementArea::backgroundCornerRadius);
    return ui::Fill(shape, ui::ShapeStyle(DesignTokens::Color::fillFaint()));
  }
  friend bool operator==(const ArrangementWash&, const ArrangementWash&) = default;
};

// The miniature at the width its area reports once laid out: the report builds the miniature again, not
// the area around it, whose displays are worked out once for its content.
struct ArrangementMiniature {
  std::vector<WorkspaceListPreviewGeometry::Display> displays;
  std::optional<std::string> raisedBundleID;
  ui::State<double> availableWidth;

  ui::View body(ui::BodyContext&) const { return miniature(displays, availableWidth.get(), raisedBundleID); }
  friend bool operator==(const ArrangementMiniature&, const ArrangementMiniature&) = default;
};

}  // namespace

ui::View WorkspaceListArrangementArea::body(ui::BodyContext& ctx) const {
  // The state is handed on without being read here. Reading it in this body would tie the whole
  // area to the width and work the displays out again with each report.
  auto availableWidth = ctx.state(lastReportedWidth());
  const auto ids = desktopIDs(content);
  // The fallback is not written to the binding: a selection that no longer fits stays there until
  // a pager button replaces it.
  const auto desktop = effectiveDesktop(selectedSpaceID.get(), ids);
  std::optional<std::string> title;
  if (desktop)
    for (const auto& row : WorkspaceDesktopPresentation::rows(content))
      if (row.id() == *desktop) {
        title = row.title();
        break;
      }
  // The ready-made displays serve only content without desktops; otherwise they are worked out for
  // the desktop. No displays become an empty list, which lays out to nothing.
  const auto shown = !desktop && everySlotDisplays
                         ? *everySlotDisplays
                         : displays(content, placementLayouts, desktop).value_or(std::vector<WorkspaceListPreviewGeometry::Display>{});
  const bool hasDesktops = desktop.has_value();

  // The order of the modifiers matters. The reporter sits behind the stretched frame and inside
  // the padding, so it measures the room left for the displays, not the miniature's own width.
  // With desktops, each side keeps 44 points free, just what a pager button takes with its 24
  // points and 10 of padding on either side, and the top keeps 34 for the title. The wash follows
  // the clip and so is not clipped by it.
  ui::View area = ui::View(ArrangementMiniature{shown, raisedBundleID, availableWidth})
                      .allowsHitTesting(false)
                      .accessibilityHidden(true)
                      .frame(ui::FlexibleFrame().maxWidth(std::numeric_limits<double>::infinity()))
                      .background(widthReporter(availableWidth.binding()))
                      .padding(ui::EdgeInsets{hasDesktops ? 34.0 : 14.0, hasDesktops ? 44.0 : 10.0, 10, hasDesktops ? 44.0 : 10.0})
                      .frame(ui::FlexibleFrame().maxWidth(std::numeric_limits<double>::infinity()))
                      .clipShape(ui::Shape::roundedRectangle(backgroundCornerRadius))
                      .background(ui::View(ArrangementWash{}));
  if (title)
    area = area.overlay(ui::Text(*title)
                            .font(ui::Font::system(12, ui::FontWeight::medium))
                            .foregroundStyle(ui::Color::secondary())
                            .lineLimit(1)
                            .padding(ui::EdgeInsets{10, 12, 0, 0})
                            .allowsHitTesting(false)
                            .accessibilityElement(ui::AccessibilityChildBehavior::ignore)
                            .accessibilityLabel(*title)
                            .accessibilityIdentifier("workspace.row.desktop.label"),
                        ui::Alignment::topLeading());
  const auto binding = selectedSpaceID;
  // The buttons are laid on after the clip, and one without a neighbour is left out, not disabled:
  // the first desktop has no left button, the last no right one, a lone desktop neither. Each
  // action owns its copy of the binding and of the target's ID, since it runs after this build.
  if (desktop) {
    if (auto previous = neighbourDesktop(*desktop, -1, ids))
      area = area.overlay(workspaceDesktopPagerButton("chevron.left", "settings.workspaces.desktop.previous", "workspace.row.desktop.previous",
                                                      [binding, id = *previous] { binding.set(id); }),
                          ui::Alignment::leading());
    if (auto next = neighbourDesktop(*desktop, 1, ids))
      area = area.overlay(workspaceDesktopPagerButton("chevron.right", "settings.workspaces.desktop.next", "workspace.row.desktop.next",
                                                      [binding, id = *next] { binding.set(id); }),
                          ui::Alignment::trailing());
  }
  return area;
}

}  // namespace quillmere
