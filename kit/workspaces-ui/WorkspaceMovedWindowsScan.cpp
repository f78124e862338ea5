/*
 * Works out which of a workspace's slots have windows away from their saved places, and draws the
 * pane row and icon badge that show it. A refresh pauses, builds a fresh environment and hands
 * over to the scan, which reads the running apps and compares one inventory with the workspace
 * content. The caller's previous sets travel along, so a refused or partial read can give them
 * back instead of losing them. The two update commands go through the shared command runner, and
 * each path through them ends in one notice on the router.
 */
#include "kit/workspaces-ui/WorkspaceMovedWindowsScan.h"

#include <cmath>

#include "core/appearance/DesignTokensMetrics.h"
#include "kit/execution/Action.h"
#include "kit/overlays/RuntimeToastContent.h"
#include "kit/ui/ControlButtonStyle.h"
#include "kit/ui/HelpBadge.h"
#include "kit/vocabulary/Localized.h"
#include "kit/vocabulary/WorkspaceResultTexts.h"
#include "kit/workspaces-ui/WorkspacePresentation.h"
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "kit/workspaces/WorkspaceMovedWindows.h"
#include "kit/workspaces/WorkspaceWindowReader.h"
#include "platform/Platform.h"
#include "platform/ax/Accessibility.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using Kind = InlineToastMessage::Kind;

namespace {

// Answers false when no platform is installed or it has no accessibility service, so the scan
// treats both the same as a missing permission.
bool processTrusted() {
  return platform::Platform::installed() && platform::Platform::current().accessibility &&
         platform::Platform::current().accessibility->isProcessTrusted(false);
}

WorkspaceSettingsRouter& routerOrShared(WorkspaceSettingsRouter* router) { return router ? *router : WorkspaceSettingsRouter::shared(); }

// All four toast kinds are listed without a default; done leaves the switch and becomes success,
// while partial is shown as a warning rather than a failure.
Kind noticeKind(RuntimeToastContent::Kind kind) {
  switch (kind) {
    case RuntimeToastContent::Kind::info: return Kind::info;
    case RuntimeToastContent::Kind::partial: return Kind::warning;
    case RuntimeToastContent::Kind::failed: return Kind::failure;
    case RuntimeToastContent::Kind::done: break;
  }
  return Kind::success;
}

}  // namespace

platform::Task<std::optional<WorkspaceMovedWindowsScan::Result>> WorkspaceMovedWindowsScan::scan(
    WorkspaceContent content, std::shared_ptr<LiveWorkspaceWindowEnvironment> environment, std::set<UUID> moved,
    std::optional<std::set<UUID>> open) {
  // Returns before any window is read. Open is left unknown instead of empty, because nothing was
  // looked at and an empty set would claim that no slot has a window.
  if (content.slots.empty() || !processTrusted()) co_return Result{{}, std::nullopt};
  std::set<std::string> bundleIDs;
  // A set, since several slots may belong to the same app; the filter below then keeps each
  // running process with a wanted bundle ID, so one app can contribute more than one process.
  for (const auto& slot : content.slots) bundleIDs.insert(slot.app.bundleID);
  std::vector<WorkspaceRunningApp> kept;
  for (auto& app : WorkspaceRunningApp::currentApps())
    if (bundleIDs.count(app.bundleID)) kept.push_back(std::move(app));

  LiveWorkspaceWindowReader reader;
  // Named locals: g++ 12 destroys a temporary written inside a co_await expression twice.
  std::optional<Window::WindowIDLookup> lookup;
  // Stays nullopt when there is no lookup to use, so the reader is told so plainly instead of
  // being given an empty one.
  if (Window::windowIDLookup()) lookup = Window::windowIDLookup();
  // A copy goes to the reader because kept is needed again below, for the inventory and for
  // finding the apps that timed out.
  std::vector<WorkspaceRunningApp> apps = kept;
  std::optional<WorkspaceWindowReadResult> read;
  try {
    read = co_await reader.readWindows(std::move(apps), std::move(lookup));
  } catch (...) {
    // None means there is no answer and the caller keeps what it shows. An empty Result would
    // instead clear its moved marks.
    co_return std::nullopt;
  }
  const bool cancelled = co_await platform::isCancelled();
  // The windows may have taken a while to read; a task cancelled meanwhile must not deliver an
  // answer for content that is no longer shown.
  if (cancelled) co_return std::nullopt;
  // A refused read says nothing about the windows, so the caller's own sets go back unchanged.
  // They are moved from only on this returning path and are still intact for the merge below.
  if (read->refusal != WindowWriteResult::success) co_return Result{std::move(moved), std::move(open)};

  // The environment reads the desktop layout once and each listed window's desktops once, and assembles
  // the current desktops' windows.
  const WorkspaceWindowInventory inventory = environment->inventory(*read, kept, kept, true);
  // Both sets come from the same inventory, so they describe the same moment.
  Result result{WorkspaceMovedWindows::movedSlotIDs(content, inventory), matchedSlotIDs(content, inventory)};

  // Apps whose windows were read only in part keep what was shown for them.
  std::set<std::string> incomplete;
  // Timeouts are known per process but kept per bundle ID, as slots name only the app. If
  // processes 10 and 11 share a bundle ID and only 11 times out, all slots of that app count as
  // incomplete.
  for (const auto& app : kept)
    if (read->timedOutPIDs.count(app.pid)) incomplete.insert(app.bundleID);
  for (const auto& slot : content.slots) {
    if (!incomplete.count(slot.app.bundleID)) continue;
    // The old state is forced in both directions: a slot that was moved stays moved, and one that
    // was not is taken out even if the partial read put it in.
    if (moved.count(slot.id)) result.moved.insert(slot.id);
    else result.moved.erase(slot.id);
    // With open {A}, an incomplete slot B is removed from the new set and A is put in. With open
    // unknown, both are put in, so a slow app is not presented as having no window.
    if (!open || open->count(slot.id)) result.open->insert(slot.id);
    else result.open->erase(slot.id);
  }
  co_return result;
}

platform::Task<std::optional<WorkspaceMovedWindowsScan::Result>> WorkspaceMovedWindowsScan::refresh(std::optional<WorkspaceContent> content,
                                                                                                    std::set<UUID> moved,
                                                                                                    std::optional<std::set<UUID>> open,
                                                                                                    std::function<void()> reading) {
  // Without content there is nothing to scan and no burst to absorb, so this path skips the pause
  // but still answers none when the task was cancelled.
  if (!content) {
    if (reading) reading();
    const bool cancelled = co_await platform::isCancelled();
    if (cancelled) co_return std::nullopt;
    co_return Result{{}, std::nullopt};
  }
  // Each change of what the pane shows cancels the sleeping refresh, so a burst costs one scan.
  const bool slept = co_await platform::sleep(platform::seconds(refreshDelay), platform::OnCancel::Return);
  // With OnCancel::Return the sleep ends with false when cancelled; a superseded refresh stops
  // here, before it has called reading or touched a window.
  if (!slept) co_return std::nullopt;
  if (reading) reading();
  // The environment keeps the desktop layout it has read, so each refresh needs its own; a reused
  // one would compare against an old layout.
  auto environment = std::make_shared<LiveWorkspaceWindowEnvironment>();
  WorkspaceContent scanned = std::move(*content);
  std::optional<Result> answer = co_await scan(std::move(scanned), environment, std::move(moved), std::move(open));
  // scan() returns without a cancellation check when there are no slots, no permission or a
  // refused read, so the check is made here for all of its answers.
  const bool cancelled = co_await platform::isCancelled();
  if (cancelled) co_return std::nullopt;
  co_return answer;
}

// The count phrase is built first and then placed in the outer text. Only exactly 1 takes the
// singular: 3 gives "3 windows moved" and 0 gives "0 windows moved".
std::string movedWindowsCountText(std::size_t count) {
  const std::string windows =
      count == 1 ? standardLocalize("settings.workspaces.count.oneWindow", "1 window")
                 : appshell::localizedFormat("settings.workspaces.count.windows", "%d windows", {}, {static_cast<std::int64_t>(count)});
  return appshell::localizedFormat("settings.workspaces.detail.movedCount", "%@ moved", {}, {windows});
}

platform::Task<void> WorkspaceMovedWindowsSection::updatePositions(ActionID workspaceID, WorkspaceSettingsRouter* router) {
  WorkspaceSettingsRouter& r = routerOrShared(router);
  WorkspaceCommandRunner& runner = WorkspaceCommandRunner::shared();
  // A refusal is reported and nothing is awaited or written; the runner is asked first so that its
  // own reason reaches the user instead of the general failure text.
  if (auto refusal = runner.applyRefusal()) {
    r.post({Kind::failure, refusal->localizedMessage(), std::nullopt});
    co_return;
  }
  std::string id = workspaceID.rawValue();
  const WorkspaceContentEditKind kind = WorkspaceContentEditKind::updatePositions();
  std::optional<WorkspaceUpdateResult> result = co_await runner.updateWorkspace(std::move(id), kind);
  if (!result) {
    r.post({Kind::failure, standardLocalize("settings.workspaces.update.failed", "Couldn’t update this workspace; try again"), std::nullopt});
    co_return;
  }
  r.post({Kind::success, updatePositionsResultText(*result), std::nullopt});
}

platform::Task<void> WorkspaceMovedWindowsSection::updateSlotPosition(ActionID workspaceID, std::string workspaceName, UUID slotID,
                                                                      WorkspaceSettingsRouter* router) {
  WorkspaceSettingsRouter& r = routerOrShared(router);
  WorkspaceCommandRunner& runner = WorkspaceCommandRunner::shared();
  if (auto refusal = runner.applyRefusal()) {
    r.post({Kind::failure, refusal->localizedMessage(), std::nullopt});
    co_return;
  }
  std::string id = workspaceID.rawValue();
  // Unlike updatePositions() there is no empty result to handle: the update value carries its own
  // outcome, and the toast made from it supplies both the text and the kind of the notice.
  WorkspacePositionUpdate update = co_await runner.updateSlotPosition(std::move(id), slotID);
  const RuntimeToastContent toast = RuntimeToastContent::updateOnePositionResult(update, workspaceName);
  std::string text = toast.primaryMessage;
  // A notice has one line of text, so the toast's two messages are joined: "A" and "B" become "A ·
  // B", and an empty first message leaves just "B" without a separator.
  if (toast.secondaryMessage) text = text.empty() ? *toast.secondaryMessage : text + " · " + *toast.secondaryMessage;
  r.post({noticeKind(toast.kind), text, std::nullopt});
}

ui::View WorkspaceMovedWindowsSection::section() const {
  using Style = ControlButtonStyle;
  const ActionID id = workspace.id;
  WorkspaceSettingsRouter* r = router;
  ui::View symbol = ui::Image::system("arrow.up.and.down.and.arrow.left.and.right")
                        .font(ui::Font::system(DesignTokens::ControlHeight::small))
                        .foregroundStyle(ui::Color::secondary())
                        .accessibilityHidden(true);
  ui::View count = ui::Text(movedWindowsCountText(movedCount)).accessibilityIdentifier("workspace.detail.movedCount");
  ui::View help = ui::View(HelpBadge{standardLocalize("settings.workspaces.detail.moved.help",
                                                      "These windows are no longer where the workspace puts them. Update "
                                                      "Positions saves where they are now; Restore puts them back."),
                                     BadgeSize::rowLabel});
  ui::View button = ui::Button(standardLocalize("settings.workspaces.detail.updatePositions", "Update Positions"),
                               [id, r] {
                                 if (!platform::Platform::installed() || !platform::Platform::current().mainLoop) return;
                                 platform::spawn(*platform::Platform::current().mainLoop, updatePositions(id, r));
                               })
                        .buttonStyle(Style::make(Style::Size::regular, Style::Role::secondary, false, std::nullopt, false))
                        .accessibilityIdentifier("workspace.detail.updatePositions");
  ui::View row = ui::HStack({symbol, count, help, ui::Spacer(8), button}, ui::VerticalAlignment::center(), 6);
  return ui::Section({row}).id(ui::Identity("workspace.detail.moved"));
}

// A 22-point icon gets a badge of 12 and an offset of 3. At 32 the side is 17.45, rounded to 17,
// while the offset stays unrounded at about 4.36.
double WorkspaceMovedBadge::side(double iconSide) { return std::round(iconSide * 12 / 22); }
double WorkspaceMovedBadge::offset(double iconSide) { return iconSide * 3 / 22; }

// Disc, glyph and offset all derive from iconSide, so the mark keeps its proportions at other icon
// sizes. It is hidden from accessibility.
ui::View WorkspaceMovedBadge::body(ui::BodyContext&) const {
  const ui::Shape circle = ui::Shape::circle();
  const double s = side(iconSide);
  ui::View disc = ui::Fill(circle, ui::ShapeStyle(ui::Color::system(ui::SystemColor::controlBackground)))
                      .overlay(ui::StrokeBorder(circle, ui::ShapeStyle(ui::Color::accent().opacity(0.4)), ui::StrokeStyle(0.5)))
                      .shadow(ui::Color::black().opacity(DesignTokens::Shadow::Medallion::ambientOpacity), DesignTokens::Shadow::Medallion::ambientRadius)
                      .shadow(ui::Color::black().opacity(DesignTokens::Shadow::Medallion::keyOpacity), DesignTokens::Shadow::Medallion::keyRadius, 0,
                              DesignTokens::Shadow::Medallion::keyOffsetY);
  ui::View glyph = ui::Image::system("arrow.up.and.down.and.arrow.left.and.right")
                       .font(ui::Font::system(iconSide * 7 / 22, ui::FontWeight::heavy))
                       .foregroundStyle(ui::Color::accent());
  return ui::ZStack({disc, glyph}).frame(s, s).offset(offset(iconSide), offset(iconSide)).accessibilityHidden(true);
}

}  // namespace quillmere
