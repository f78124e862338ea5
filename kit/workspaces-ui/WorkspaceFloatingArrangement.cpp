/*
 * Shows a floating copy of one display's arrangement in the bottom right corner while a slot is
 * hovered whose block is not fully visible. The overlay watches the router's hovered slot and
 * hands changes to the state object, which keeps the slot held for a short delay after the pointer
 * leaves. From the held slot, the last report, the available width and the current screens, a
 * static function works out a model, and the card draws from that model. The hold rules take the
 * time as an argument, so they need no running loop. The state's delayed release does need one,
 * and checks that the state still exists before touching it.
 */
#include "kit/workspaces-ui/WorkspaceFloatingArrangement.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/ui/LayoutViewConfiguration.h"
#include "kit/vocabulary/Localized.h"
#include "kit/workspaces-ui/WorkspaceArrangementCanvas.h"
#include "kit/workspaces-ui/WorkspaceCanvasFrame.h"
#include "kit/workspaces-ui/WorkspaceCurrentScreens.h"
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"
#include "kit/workspaces/WorkspaceSession.h"
#include "platform/Platform.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using Floating = WorkspaceFloatingArrangement;
using Geometry = WorkspaceCanvasGeometry;
using platform::Size;

// ---- Hold rules

void WorkspaceFloatingArrangement::HoverTracker::markLeft(const UUID& slot, platform::Duration at) {
  // Only the first leave of the tracked slot counts. A repeated leave does not extend the hold,
  // and a late leave of slot A after B took over is ignored, so B stays held.
  if (slotID && *slotID == slot && !leftAt) leftAt = at;
}

// A slot without a leave time is still under the pointer and is held without limit. After a leave
// it is held for less than releaseDelay: were the delay 0.3 s and the leave at 10.0 s, it would be
// held at 10.2 s and released at 10.3 s exactly.
std::optional<UUID> WorkspaceFloatingArrangement::HoverTracker::heldSlotID(platform::Duration at) const {
  if (!slotID) return std::nullopt;
  if (!leftAt) return slotID;
  if (at - *leftAt < releaseDelay) return slotID;
  return std::nullopt;
}

bool WorkspaceFloatingArrangement::isCardVisible(bool isHoveredBlockFullyVisible, const std::optional<UUID>& heldHoveredSlotID) {
  return heldHoveredSlotID.has_value() && !isHoveredBlockFullyVisible;
}

// ---- Card geometry

Size WorkspaceFloatingArrangement::frameSize(std::int64_t displayIndex, const WorkspaceContent& content) {
  // The index is checked while still signed, since a negative one would turn into a huge position
  // after the cast. An unknown display falls back to the full box.
  if (!content.displayTopology || displayIndex < 0 || displayIndex >= static_cast<std::int64_t>(content.displayTopology->displays.size()))
    return displayBox;
  const auto& frame = content.displayTopology->displays[static_cast<std::size_t>(displayIndex)].frame;
  // Written as a negated comparison so that NaN fails it as well as zero and negative heights. The
  // ratio below is tested the same way, which also catches an infinite one.
  if (!(frame.height() > 0)) return displayBox;
  const double ratio = frame.width() / frame.height();
  if (!std::isfinite(ratio) || !(ratio > 0)) return displayBox;
  // Fits the display into the box with its proportions kept. In a 200 by 100 box (ratio 2), a 3000
  // by 1000 display has ratio 3 and is bound by the width, giving 200 by about 67. A 1600 by 1000
  // display has ratio 1.6 and is bound by the height, giving 160 by 100.
  const double boxRatio = displayBox.width / displayBox.height;
  if (ratio >= boxRatio) return {displayBox.width, displayBox.width / ratio};
  return {displayBox.height * ratio, displayBox.height};
}

std::vector<Floating::StripItem> WorkspaceFloatingArrangement::strip(const std::vector<Geometry::Frame>& frames, std::int64_t currentDisplayIndex) {
  // A single display needs no strip to tell it apart, and the card leaves out an empty strip.
  if (frames.size() < 2) return {};
  double tallest = 0, minX = frames.front().origin.x, minY = frames.front().origin.y;
  for (const auto& f : frames) {
    tallest = std::max(tallest, f.size.height);
    minX = std::min(minX, f.origin.x);
    minY = std::min(minY, f.origin.y);
  }
  // Guards the division below when no frame has a height.
  if (!(tallest > 0)) return {};
  // One scale for all frames keeps their relative sizes and places, with the tallest becoming
  // stripHeight high. With heights 200 and 100 and a strip height of 20, the scale is 0.1. If the
  // leftmost frame starts at x = -300 and the other at 100, they land at 0 and 40. Displays
  // stacked above each other make the whole strip higher than stripHeight.
  const double k = stripHeight / tallest;
  std::vector<StripItem> items;
  for (const auto& f : frames)
    items.push_back(StripItem{f.displayIndex, {(f.origin.x - minX) * k, (f.origin.y - minY) * k}, {f.size.width * k, f.size.height * k},
                              f.displayIndex == currentDisplayIndex, f.isEmptyDesktop});
  return items;
}

// Works because strip() moves the leftmost and topmost edges to 0, so the farthest right and
// bottom edges are the size. An empty strip gives 0 by 0.
Size WorkspaceFloatingArrangement::stripSize(const std::vector<StripItem>& strip) {
  Size size{0, 0};
  for (const auto& item : strip) {
    size.width = std::max(size.width, item.origin.x + item.size.width);
    size.height = std::max(size.height, item.origin.y + item.size.height);
  }
  return size;
}

std::optional<Floating::Model> WorkspaceFloatingArrangement::model(const CatalogAction& workspace, const std::optional<UUID>& held,
                                                                  bool isHoveredBlockFullyVisible, double availableWidth,
                                                                  const std::optional<WorkspaceApplyReport>& lastReport,
                                                                  const std::vector<WorkspaceScreenSnapshot>& screens) {
  const WorkspaceContent* content = workspace.content.workspace();
  // Returns nothing for an entry that is not a workspace, for no held slot, and for a block that
  // can already be seen in full.
  if (!content || !held || !isCardVisible(isHoveredBlockFullyVisible, held)) return std::nullopt;
  std::set<UUID> failed;
  if (lastReport)
    for (const auto& s : lastReport->failedSlots()) failed.insert(s.slotID);
  const auto slot = std::find_if(content->slots.begin(), content->slots.end(), [&](const WorkspaceSlot& s) { return s.id == *held; });
  // The held slot may not belong to this workspace, or may have been removed while it was held.
  if (slot == content->slots.end()) return std::nullopt;
  const std::int64_t displayIndex = slot->displayIndex;
  // The rows are laid out again here from the same content, failed slots and width, so the card
  // does not depend on the main canvas having been drawn.
  const auto rows = WorkspaceArrangementCanvas::recomputeRows(*content, failed, {}, screens, availableWidth);
  for (const auto& row : rows) {
    for (const auto& frame : row.layout.frames) {
      if (frame.displayIndex != displayIndex) continue;
      // A matching display index is not enough: the frame must also hold the slot's block,
      // otherwise the search goes on through the remaining frames and rows.
      const bool found = std::any_of(frame.blocks.begin(), frame.blocks.end(), [&](const Geometry::Block& b) { return b.slotID == *held; });
      if (!found) continue;
      const Size size = frameSize(displayIndex, *content);
      // Scales the laid-out frame to the card's width. A frame without width keeps its scale,
      // which avoids dividing by zero.
      const double factor = frame.size.width > 0 ? size.width / frame.size.width : 1;
      Model m;
      m.frame = frame.scaled(factor);
      // The size is set outright after scaling, so the card gets exactly the proportions of the
      // stored display, whatever height the row layout had given the frame.
      m.frame.size = size;
      std::vector<std::string> parts;
      if (row.title) parts.push_back(*row.title);
      parts.push_back(frame.name);
      if (!frame.isConnected) parts.push_back(appshell::localized("settings.workspaces.canvas.notConnected", "Not connected"));
      // The frame's name is always added above, so there is a first part to read. With a row title
      // and a missing display, the text becomes title · name · Not connected.
      m.displayName = parts.front();
      for (std::size_t i = 1; i < parts.size(); ++i) m.displayName += " \u00B7 " + parts[i];
      m.strip = strip(row.layout.frames, displayIndex);
      m.focusedSlotID = *held;
      return m;
    }
  }
  return std::nullopt;
}

// ---- State

WorkspaceFloatingArrangementState::WorkspaceFloatingArrangementState(platform::MainLoop* loop)
    : loop_(loop ? loop : platform::Platform::current().mainLoop) {}

// The pending release holds a bare pointer to this object, so it must not go on once the object is
// destroyed.
WorkspaceFloatingArrangementState::~WorkspaceFloatingArrangementState() { releaseTask_.cancel(); }

// Moving straight from one slot to another switches the card at once, without a delay. Only a move
// to no slot starts the delayed release.
void WorkspaceFloatingArrangementState::hoveredSlotChanged(const std::optional<UUID>& from, const std::optional<UUID>& to) {
  if (to) {
    tracker_.slotID = to;
    // Clearing the leave time is what makes the slot held again. Even a release that still got to
    // run would find it held and publish the same slot.
    tracker_.leftAt.reset();
    heldHoveredSlotID_.set(to);
    releaseTask_.cancel();
    return;
  }
  if (from) hoverEnded(*from);
}

platform::Task<void> releaseHeldSlot(platform::MainLoop& loop, std::weak_ptr<bool> alive, WorkspaceFloatingArrangementState* state) {
  const bool slept = co_await platform::sleep(loop, WorkspaceFloatingArrangement::releaseDelay);
  // The state pointer may be used only after these checks. The sleep can end early, the task can
  // be cancelled once awake, and the state can be gone, which the expired token shows.
  if (!slept) co_return;
  const bool cancelled = co_await platform::isCancelled();
  if (cancelled || alive.expired()) co_return;
  state->releaseIfStillLeft();
}

void WorkspaceFloatingArrangementState::hoverEnded(const UUID& slotID) {
  if (!loop_) return;
  // The leave is stamped before the sleep begins, so that the full delay has passed when the task
  // wakes and asks the tracker. Cancelling the earlier task leaves one release pending at a time.
  tracker_.markLeft(slotID, loop_->clock().uptime());
  releaseTask_.cancel();
  releaseTask_ = platform::spawn(*loop_, releaseHeldSlot(*loop_, alive_, this));
}

void WorkspaceFloatingArrangementState::releaseIfStillLeft() {
  // Asks the tracker again instead of simply clearing the slot, so a slot hovered again in the
  // meantime remains. Only the published value changes; the tracker keeps its last slot and leave
  // time.
  const auto copy = tracker_;
  heldHoveredSlotID_.set(copy.heldSlotID(loop_->clock().uptime()));
}

// ---- Views

ui::View WorkspaceFloatingArrangementCard::body(ui::BodyContext&) const {
  std::vector<ui::View> parts;
  if (!model.strip.empty()) {
    const ui::Shape itemShape = ui::Shape::roundedRectangle(Floating::stripCornerRadius, ui::RoundedCornerStyle::continuous);
    std::vector<ui::View> items;
    for (const auto& item : model.strip) {
      // An empty desktop is drawn as a dashed outline without a fill, and this goes before the
      // current mark: an empty current display gets the outline, not the accent tint.
      ui::Color fill = item.isEmptyDesktop ? ui::Color::clear()
                       : item.isCurrent    ? DesignTokens::Color::accentTint()
                                           : ui::Color::primary().opacity(0.08);
      ui::View border = item.isEmptyDesktop
                            ? ui::StrokeBorder(itemShape, ui::ShapeStyle(ui::Color::primary().opacity(0.3)),
                                               ui::StrokeStyle(1, ui::LineCap::butt, ui::LineJoin::miter, 10,
                                                               {DesignTokens::Border::dash[0] / 2, DesignTokens::Border::dash[1] / 2}, 0))
                            : ui::StrokeBorder(itemShape, ui::ShapeStyle(item.isCurrent ? ui::Color::accent() : ui::Color::clear()),
                                               ui::StrokeStyle(1));
      items.push_back(ui::ZStack({ui::Fill(itemShape, ui::ShapeStyle(fill)), border})
                          .frame(item.size.width, item.size.height)
                          .offset(item.origin.x, item.origin.y)
                          .id(ui::Identity(item.displayIndex)));
    }
    // The item offsets count from the strip's top left corner, so the stack and its frame are both
    // aligned there. The frame is given the measured size so that the strip takes up the room its
    // shifted items cover.
    const Size stripSize = Floating::stripSize(model.strip);
    parts.push_back(ui::ZStack(std::move(items), ui::Alignment::topLeading())
                        .frame(stripSize.width, stripSize.height, ui::Alignment::topLeading())
                        .accessibilityHidden(true));
  }
  // A display that is not connected is drawn at half strength, in step with the note in the name
  // below it.
  parts.push_back(ui::View(WorkspaceCanvasFrame{model.frame.raising(model.focusedSlotID), model.focusedSlotID,
                                                LayoutViewConfiguration::workspaceCanvas(), true})
                      .frame(model.frame.size.width, model.frame.size.height)
                      .opacity(model.frame.isConnected ? 1.0 : 0.5));
  // Limited to the frame's width, so a long name is cut off at its end instead of widening the
  // card.
  parts.push_back(ui::Text(model.displayName)
                      .font(ui::Font::system(11))
                      .foregroundStyle(ui::Color::tertiary())
                      .lineLimit(1)
                      .truncationMode(ui::TruncationMode::tail)
                      .frame(ui::FlexibleFrame().maxWidth(model.frame.size.width)));
  const ui::Shape shape = ui::Shape::roundedRectangle(Floating::cornerRadius, ui::RoundedCornerStyle::continuous);
  ui::View background = ui::ZStack({ui::Fill(shape, ui::ShapeStyle(DesignTokens::Color::surfaceSecondary())),
                                    ui::StrokeBorder(shape, ui::ShapeStyle(ui::Color::primary().opacity(0.1)), ui::StrokeStyle(0.5))})
                            .shadow(DesignTokens::Color::panelShadow(), DesignTokens::Shadow::panelRadius, DesignTokens::Shadow::panelOffset.width,
                                    DesignTokens::Shadow::panelOffset.height);
  // The card takes no hits. Otherwise it could take the hover from what lies beneath it and so end
  // the very hover that keeps it shown.
  return ui::VStack(std::move(parts), ui::HorizontalAlignment::center(), Floating::spacing)
      .padding(Floating::innerMargin)
      .background(background)
      .allowsHitTesting(false)
      .accessibilityElement(ui::AccessibilityChildBehavior::contain)
      .accessibilityLabel(appshell::localized("settings.workspaces.detail.arrangementSection", "Arrangement"))
      .accessibilityIdentifier("workspace.detail.floatingArrangement");
}

// Reduced motion drops the scaling and keeps the fade. Leaving is a plain fade in both cases, with
// a duration of its own.
ui::Transition WorkspaceFloatingArrangementOverlay::cardTransition(bool reduceMotion) {
  ui::Transition insertion = ui::Transition::opacity();
  if (!reduceMotion) insertion = insertion.combined(ui::Transition::scale(Floating::entryScale));
  return ui::Transition::asymmetric(insertion.animation(ui::Animation::easeOut(DesignTokens::Animation::fastDuration)),
                                    ui::Transition::opacity().animation(ui::Animation::easeOut(Floating::exitDuration)));
}

std::optional<Floating::Model> WorkspaceFloatingArrangementOverlay::model() const {
  // Without a state there is no held slot and so no card. A missing session or report only means
  // that no slot counts as failed.
  if (!state) return std::nullopt;
  std::optional<WorkspaceApplyReport> report;
  if (session) {
    const auto& reports = session->lastReports().get();
    if (auto it = reports.find(workspace.id.rawValue()); it != reports.end()) report = it->second;
  }
  return Floating::model(workspace, state->heldHoveredSlotID(), state->isHoveredBlockFullyVisible(), state->availableWidth(), report,
                         WorkspaceCurrentScreens::shared().screens());
}

ui::View WorkspaceFloatingArrangementOverlay::body(ui::BodyContext& ctx) const {
  const bool reduceMotion = ctx.environment(ui::env::reduceMotion);
  const auto m = model();
  ui::View card = m ? ui::View(WorkspaceFloatingArrangementCard{*m}).padding(Floating::margin).transition(cardTransition(reduceMotion))
                    : ui::EmptyView();
  // The stack fills the space it is offered, which puts the card in the corner. The animation
  // follows whether there is a model at all, so the card animates in and out, but a change from
  // one slot to another does not trigger it.
  ui::View overlay = ui::ZStack({card}, ui::Alignment::bottomTrailing())
                         .frame(ui::FlexibleFrame().maxWidth(ui::kInfinity).maxHeight(ui::kInfinity).alignment(ui::Alignment::bottomTrailing()))
                         .allowsHitTesting(false)
                         .animation(ui::Animation::easeOut(DesignTokens::Animation::fastDuration), m.has_value());
  if (!router || !state) return overlay;
  auto* s = state;
  // This is where hover changes enter the state. The handler captures the state pointer and not
  // this view value, so the state has to outlive the view.
  return overlay.onChange<std::optional<UUID>>(router->hoveredSlotID(), [s](const std::optional<UUID>& from, const std::optional<UUID>& to) {
    s->hoveredSlotChanged(from, to);
  });
}

}  // namespace quillmere
