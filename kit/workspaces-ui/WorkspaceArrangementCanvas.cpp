#include "kit/workspaces-ui/WorkspaceArrangementCanvas.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "core/appearance/DesignTokensTypography.h"
#include "core/appearance/TypeStyleModifier.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/execution/Action.h"
#include "kit/ui/IconControls.h"
#include "kit/ui/LayoutViewConfiguration.h"
#include "kit/ui/WorkspaceLinkPointerStyle.h"
#include "kit/vocabulary/Localized.h"
#include "kit/workspaces-ui/WorkspaceCanvasFrame.h"
#include "kit/workspaces-ui/WorkspaceCurrentScreens.h"
#include "kit/workspaces-ui/WorkspaceOnScreenEditorGeometry.h"
#include "kit/workspaces-ui/WorkspacePresentation.h"
#include "platform/Platform.h"
#include "platform/appkit/Screens.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using Canvas = WorkspaceArrangementCanvas;
using Geometry = WorkspaceCanvasGeometry;
using platform::Rect;

std::vector<Canvas::DesktopRow> WorkspaceArrangementCanvas::recomputeRows(const WorkspaceContent& content, const std::set<UUID>& failedSlotIDs,
                                                                         const std::set<UUID>& movedSlotIDs,
                                                                         const std::vector<WorkspaceScreenSnapshot>& screens,
                                                                         double availableWidth) {
  const auto disconnected = Geometry::disconnectedDisplayIndexes(content.displayTopology, screens);
  // Only the layouts the slots refer to are looked up: the rows read no other.
  std::set<ActionID> layoutIDs;
  for (const auto& slot : content.slots)
    if (slot.placementLayoutID) layoutIDs.insert(*slot.placementLayoutID);
  const ActionRegistry* registry = ActionRegistry::current();
  const auto layoutRects = registry && !layoutIDs.empty() ? ActionRegistry::unitRectsByActionID(*registry, layoutIDs) : Geometry::LayoutRects{};
  return Geometry::desktopRows(content, failedSlotIDs, movedSlotIDs, disconnected, layoutRects, availableWidth);
}

bool WorkspaceArrangementCanvas::isEditable(const WorkspaceContent& content, const std::vector<WorkspaceScreenSnapshot>& screens) {
  return !WorkspaceOnScreenEditorGeometry::displays(content, screens, {}).empty();
}

std::set<std::int64_t> WorkspaceArrangementCanvas::removableDesktops(const WorkspaceContent& content) {
  const auto ordinals = WorkspaceDesktopPresentation::desktopOrdinals(content);
  return {ordinals.begin(), ordinals.end()};
}

void WorkspaceArrangementCanvas::rowTapped(const DesktopRow& row, bool editable, const std::function<void()>& onEdit,
                                           const std::function<void(const UUID&)>& onShowDetails) {
  if (row.fullScreenSlotID) {
    if (onShowDetails) onShowDetails(*row.fullScreenSlotID);
    return;
  }
  canvasTapped(editable, onEdit);
}

void WorkspaceArrangementCanvas::canvasTapped(bool editable, const std::function<void()>& onEdit) {
  if (editable && onEdit) onEdit();
}

std::optional<bool> WorkspaceArrangementCanvas::trackedBlockVisibility(const std::optional<UUID>& trackedSlotID, const DesktopRow& row,
                                                                       platform::Point origin, double viewportHeight) {
  if (!trackedSlotID) return std::nullopt;
  const auto rect = Geometry::windowRect(*trackedSlotID, row.layout.frames, origin);
  if (!rect) return std::nullopt;
  return rect->minY() >= 0 && rect->maxY() <= viewportHeight;
}

std::optional<std::string> WorkspaceArrangementCanvas::detailsText(const Geometry::Frame& frame) {
  std::vector<std::string> parts;
  if (frame.resolution) parts.push_back(*frame.resolution);
  if (!frame.isConnected) parts.push_back(appshell::localized("settings.workspaces.canvas.notConnected", "Not connected"));
  if (frame.hiddenCount >= 1)
    parts.push_back(appshell::localizedFormat("settings.workspaces.canvas.hidden", "%d hidden", {}, {frame.hiddenCount}));
  if (parts.empty()) return std::nullopt;
  std::string joined = parts.front();
  for (std::size_t i = 1; i < parts.size(); ++i) joined += " \u00B7 " + parts[i];
  return joined;
}

std::string WorkspaceArrangementCanvas::rowIdentifier(const DesktopRow& row) {
  if (row.fullScreenSlotID) return "workspace.canvas.fullScreenRow." + row.fullScreenSlotID->uppercaseText();
  return "workspace.canvas.desktopRow." + (row.ordinal ? std::to_string(*row.ordinal) : std::string("current"));
}

namespace {

// What a rebuild of the rows depends on besides the action registry.
// The content is shared with the body's closures: the key is kept and compared at every evaluation.
struct RebuildKey {
  std::shared_ptr<const WorkspaceContent> content;
  std::set<UUID> failed;
  std::set<UUID> moved;
  double width{0};
  std::vector<WorkspaceScreenSnapshot> screens;
  // The width reader has reported the width offered (until then the width is not known).
  bool widthRead{false};
  friend bool operator==(const RebuildKey& a, const RebuildKey& b) {
    return (a.content == b.content || (a.content && b.content && *a.content == *b.content)) && a.failed == b.failed &&
           a.moved == b.moved && a.width == b.width && a.screens == b.screens && a.widthRead == b.widthRead;
  }
};

// The key the rows shown were made for: a change that ends at the same key (the screens read as the
// canvas appears, then the width) makes them once.
struct RowsMadeFor {
  std::optional<RebuildKey> key;
};

// Whether one of the frame's blocks is the slot's.
bool holdsSlot(const Geometry::Frame& frame, const UUID& slotID) {
  return std::any_of(frame.blocks.begin(), frame.blocks.end(), [&](const Geometry::Block& b) { return b.slotID == slotID; });
}

// A display's name and details lines in the label's box: a value, so that a label that stays as it is
// (in a row a new selection reaches) is neither evaluated nor measured again.
struct CanvasDisplayLabel {
  std::string name;
  std::optional<std::string> details;
  platform::Size size;
  bool below{true};

  ui::View body(ui::BodyContext&) const {
    std::vector<ui::View> lines{typeStyle(ui::Text(name), DesignTokens::Typography::emphasis, false, true)
                                    .lineLimit(1)
                                    .truncationMode(ui::TruncationMode::tail)};
    if (details)
      lines.push_back(typeStyle(ui::Text(*details), DesignTokens::Typography::callout, false, true)
                          .lineLimit(1)
                          .truncationMode(ui::TruncationMode::tail));
    return ui::VStack(std::move(lines), ui::HorizontalAlignment::center(), 2)
        .frame(size.width, size.height, below ? ui::Alignment::top() : ui::Alignment::bottom());
  }
  friend bool operator==(const CanvasDisplayLabel&, const CanvasDisplayLabel&) = default;
};

ui::View nameLabel(const Geometry::Frame& frame) {
  const auto details = Canvas::detailsText(frame);
  const Rect& box = frame.label.rect;
  const bool below = frame.label.placement == Geometry::LabelPlacement::below;
  return ui::View(CanvasDisplayLabel{frame.name, details, box.size, below})
      .help(details ? frame.name + "\n" + *details : frame.name)
      .offset(box.minX(), box.minY());
}

// Where the rows report the tracked block's visibility: the canvas's latest callback, set at each of its
// evaluations, so that a row holds no callback of its own and stays equal to the one drawn before.
struct VisibilityReport {
  std::function<void(bool)> report;
};

// The displays of one row, with the tracked block's visibility reported from their place in the pane.
// A value: a row whose displays, raised slot and tracked slot stay as they are (every row but the one or
// two a new selection reaches) is neither evaluated nor laid out again.
struct CanvasDisplayArea {
  using G = WorkspaceCanvasGeometry;
  Geometry::DesktopRow row;
  // Only a row that holds the raised slot hears of it.
  std::optional<UUID> raisedSlotID;
  std::optional<UUID> trackedSlotID;
  WorkspaceViewportHeight viewportHeight;
  bool hasNoSlots{false};
  std::shared_ptr<const VisibilityReport> onVisibility;

  friend bool operator==(const CanvasDisplayArea&, const CanvasDisplayArea&) = default;

  ui::View body(ui::BodyContext&) const {
    std::vector<ui::View> frames;
    for (const auto& frame : row.layout.frames) {
      std::vector<ui::View> parts;
      // A tile draws from its value alone: an unchanged tile is composed again from its kept layer, kept
      // with its shadow as one picture from its first frame on (the others stay as they are while one fades).
      // Only the tile that holds the raised block hears of it, so that the others stay equal and keep their layers.
      const std::optional<UUID> raised = raisedSlotID && holdsSlot(frame, *raisedSlotID) ? raisedSlotID : std::nullopt;
      ui::View tile =
          ui::View(WorkspaceCanvasFrame{frame.raising(raised), raised, LayoutViewConfiguration::workspaceCanvas(), false}).reusingDrawingFromFirstDraw();
      // A display not connected is faded: the faded picture is kept as well, so that it is not faded anew.
      if (!frame.isConnected) tile = tile.opacity(0.5).reusingDrawing();
      parts.push_back(tile.offset(frame.origin.x, frame.origin.y));
      if (hasNoSlots)
        parts.push_back(typeStyle(ui::Text(appshell::localized("settings.workspaces.canvas.noWindows", "No windows")),
                                  DesignTokens::Typography::caption, false, true)
                            .frame(frame.size.width, frame.size.height)
                            .offset(frame.origin.x, frame.origin.y)
                            .accessibilityIdentifier("workspace.detail.canvas.noWindows"));
      parts.push_back(nameLabel(frame));
      frames.push_back(ui::Group(std::move(parts)).id(ui::Identity(frame.displayIndex)));
    }
    const auto tracked = trackedSlotID;
    const auto rowValue = row;
    const WorkspaceViewportHeight viewport = viewportHeight;
    const auto report = onVisibility;
    ui::View reader = ui::GeometryReader([tracked, rowValue, viewport, report](const ui::GeometryProxy& proxy) {
      const auto origin = proxy.frame(ui::CoordinateSpace::named(Canvas::scrollSpace)).origin;
      // Read here alone: a new height lays out this reader again, nothing around it.
      const auto visible = Canvas::trackedBlockVisibility(tracked, rowValue, origin, viewport.get());
      return ui::ColorView(ui::Color::clear()).onChange<std::optional<bool>>(visible, [report](const auto&, const auto& now) {
        if (now && report && report->report) report->report(*now);
      });
    });
    return ui::ZStack(std::move(frames), ui::Alignment::topLeading())
        .frame(row.layout.size.width, row.layout.size.height, ui::Alignment::topLeading())
        .background(reader);
  }
};

}  // namespace

ui::View WorkspaceArrangementCanvas::body(ui::BodyContext& ctx) const {
  auto availableWidth = ctx.state(0.0);
  // The screens of the canvas's first evaluation: read again as it appears, they are the same and change
  // nothing, where an empty start would make it evaluate once more before its width is read.
  auto screens = *ctx.stateObject<ui::State<std::vector<WorkspaceScreenSnapshot>>>(
      [] { return std::make_shared<ui::State<std::vector<WorkspaceScreenSnapshot>>>(WorkspaceScreenSnapshot::currentScreens()); });
  auto rows = ctx.state(std::vector<DesktopRow>{});
  auto widthRead = ctx.state(false);
  auto madeFor = ctx.stateObject<RowsMadeFor>([] { return std::make_shared<RowsMadeFor>(); });
  auto visibility = ctx.stateObject<VisibilityReport>([] { return std::make_shared<VisibilityReport>(); });
  visibility->report = onTrackedBlockVisibilityChange;

  const bool editable = isEditable(content, WorkspaceCurrentScreens::shared().screens());
  const auto removable = removableDesktops(content);
  const bool hasNoSlots = content.slots.empty();

  std::vector<ui::View> rowViews;
  for (const auto& row : rows.get()) {
    const std::optional<UUID> raised =
        raisedSlotID && std::any_of(row.layout.frames.begin(), row.layout.frames.end(),
                                    [&](const Geometry::Frame& frame) { return holdsSlot(frame, *raisedSlotID); })
            ? raisedSlotID
            : std::nullopt;
    ui::View area = ui::View(CanvasDisplayArea{row, raised, trackedSlotID, viewportHeight, hasNoSlots, visibility});
    if (!row.title) {
      rowViews.push_back(area.id(ui::makeIdentity(std::string("untitled"))));
      continue;
    }
    std::vector<ui::View> header{typeStyle(ui::Text(*row.title), DesignTokens::Typography::sectionHeader, false, true).accessibilityHidden(true)};
    if (row.ordinal && onRemoveDesktop && removable.count(*row.ordinal)) {
      const std::int64_t n = *row.ordinal;
      const auto remove = onRemoveDesktop;
      const std::string prefix = "workspace.canvas.desktop." + std::to_string(n);
      ui::View item = ui::Button(ui::Label(appshell::localized("settings.workspaces.desktop.removeWindows", "Remove Windows on This Desktop"),
                                           "rectangle.badge.minus"),
                                 [remove, n] { remove(n); })
                          .accessibilityIdentifier(prefix + ".remove");
      header.push_back(ui::View(MoreMenu{standardLocalize("settings.card.more", "More") + ", " + *row.title, {item}})
                           .accessibilityIdentifier(prefix + ".more")
                           .frame(std::nullopt, 0));
    }
    const auto edit = onEdit;
    const auto details = onShowDetails;
    const auto tappedRow = row;
    ui::View titled = ui::VStack({ui::HStack(std::move(header), ui::VerticalAlignment::center(), 6)
                                      .padding(ui::Edges::leading, 10)
                                      .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).alignment(ui::Alignment::leading())),
                                  area.frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).alignment(ui::Alignment::center()))},
                                 ui::HorizontalAlignment::leading(), 12)
                          .contentShape(ui::Shape::rectangle())
                          .onTapGesture([tappedRow, editable, edit, details] { rowTapped(tappedRow, editable, edit, details); })
                          .accessibilityElement(ui::AccessibilityChildBehavior::contain)
                          .accessibilityLabel(*row.title)
                          .accessibilityIdentifier(rowIdentifier(row));
    rowViews.push_back(titled.id(ui::makeIdentity(rowIdentifier(row))));
  }

  const auto c = std::make_shared<const WorkspaceContent>(content);
  const std::set<UUID> failed = failedSlotIDs, moved = movedSlotIDs;
  auto make = [rows, madeFor](const RebuildKey& key) {
    rows.set(recomputeRows(*key.content, key.failed, key.moved, key.screens, key.width));
    madeFor->key = key;
  };
  // The rows are made once the width is known (the key's change then makes them); a change of the screens
  // once it is makes them again at once, as the registry's layouts may have changed too.
  auto rebuildWithCurrentScreens = [c, failed, moved, screens, availableWidth, widthRead, make] {
    screens.set(WorkspaceScreenSnapshot::currentScreens());
    if (widthRead.peek()) make(RebuildKey{c, failed, moved, availableWidth.peek(), screens.peek(), true});
  };
  // The first width read makes the rows at once: the evaluation it causes shows them, rather than a
  // second evaluation and layout after the key's change.
  ui::View widthReader = ui::GeometryReader([availableWidth, widthRead, c, failed, moved, screens, make](const ui::GeometryProxy& proxy) {
    const double width = proxy.size().width;
    return ui::ColorView(ui::Color::clear())
        .onAppear([availableWidth, widthRead, width, c, failed, moved, screens, make] {
          availableWidth.set(width);
          widthRead.set(true);
          make(RebuildKey{c, failed, moved, width, screens.peek(), true});
        })
        .onChange<double>(width, [availableWidth](const double&, const double& now) { availableWidth.set(now); });
  });
  const auto edit = onEdit;
  ui::View canvas = ui::VStack(std::move(rowViews), ui::HorizontalAlignment::center(), rowSpacing)
                        .padding(ui::Edges::vertical, verticalPadding)
                        // Offered no width, the canvas keeps the width it last read: its rows, fitted a little
                        // inside any width, would otherwise narrow it at every read, a layout each time.
                        .frame(ui::FlexibleFrame().idealWidth(availableWidth.get()).maxWidth(ui::kInfinity).alignment(ui::Alignment::center()))
                        .background(widthReader)
                        .contentShape(ui::Shape::rectangle())
                        .onTapGesture([editable, edit] { canvasTapped(editable, edit); });
  canvas = WorkspaceLinkPointerStyle{editable}.apply(canvas);
  canvas = canvas.accessibilityElement(ui::AccessibilityChildBehavior::contain)
               .accessibilityAddTraits(ui::kTraitButton)
               .accessibilityLabel(appshell::localized("settings.workspaces.detail.editOnScreen", "Edit on Screen"))
               .accessibilityAction([editable, edit] { canvasTapped(editable, edit); })
               .accessibilityIdentifier("workspace.detail.canvas.edit")
               .disabled(!editable);
  canvas = canvas.onAppear(rebuildWithCurrentScreens)
               .onChange<RebuildKey>(RebuildKey{c, failedSlotIDs, movedSlotIDs, availableWidth.get(), screens.get(), widthRead.get()},
                                     [make, madeFor](const RebuildKey&, const RebuildKey& now) {
                                       if (now.widthRead && !(madeFor->key && *madeFor->key == now)) make(now);
                                     });
  if (auto* center = platform::Platform::current().notifications)
    canvas = canvas.onReceive(*center, platform::Screens::kDidChangeScreenParametersNotification,
                              [rebuildWithCurrentScreens](const platform::Notification&) { rebuildWithCurrentScreens(); });
  return canvas;
}

}  // namespace quillmere
