#include "kit/workspaces-ui/WorkspaceDetailSection.h"

#include "core/appearance/DesignTokensMetrics.h"
#include "kit/actions/ShortcutRecorder.h"
#include "kit/execution/Action.h"
#include "kit/ui/ControlButtonStyle.h"
#include "kit/ui/HelpBadge.h"
#include "kit/vocabulary/Localized.h"
#include "kit/vocabulary/WorkspaceResultTexts.h"
#include "kit/workspaces-ui/WorkspaceArrangementSection.h"
#include "kit/workspaces-ui/WorkspaceDetailMenu.h"
#include "kit/workspaces-ui/WorkspaceLastRestoreSection.h"
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"
#include "kit/workspaces/WorkspaceSession.h"
#include "platform/Platform.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using Kind = InlineToastMessage::Kind;
using platform::LocalizedArgument;

namespace {

void runDetached(platform::Task<void> task) {
  if (!platform::Platform::installed() || !platform::Platform::current().mainLoop) return;
  platform::spawn(*platform::Platform::current().mainLoop, std::move(task));
}

std::string updateFailedText() { return standardLocalize("settings.workspaces.update.failed", "Couldn’t update this workspace; try again"); }

ui::View shortcutSection(const CatalogAction& workspace) {
  ui::View label = ui::HStack({ui::Text(standardLocalize("settings.workspaces.detail.shortcut", "Shortcut")),
                               ui::View(HelpBadge{standardLocalize("settings.workspaces.detail.shortcut.help",
                                                                   "Press this shortcut anywhere to restore the workspace."),
                                                  BadgeSize::rowLabel})},
                              ui::VerticalAlignment::center(), 6);
  ui::View recorder = ui::View(ShortcutRecorder{workspace.id.rawValue(), ShortcutRecorderStorage::library(), false, nullptr}).accessibilityIdentifier("shortcut." + workspace.id.rawValue());
  return ui::Section({ui::LabeledContent(label, recorder)});
}

}  // namespace

std::string WorkspaceDetailSection::movedCountText(std::size_t count) {
  return appshell::localizedFormat("settings.workspaces.detail.movedCount", "%@ moved", "",
                                   {LocalizedArgument(workspaceWindowCountText(static_cast<std::int64_t>(count)))});
}

InlineToastMessage::Kind WorkspaceDetailSection::noticeKind(RuntimeToastContent::Kind kind) {
  switch (kind) {
    case RuntimeToastContent::Kind::info: return Kind::info;
    case RuntimeToastContent::Kind::partial: return Kind::warning;
    case RuntimeToastContent::Kind::failed: return Kind::failure;
    case RuntimeToastContent::Kind::done: return Kind::success;
  }
  return Kind::info;
}

platform::Task<void> WorkspaceDetailSection::updatePositions(ActionID workspaceID, WorkspaceSettingsRouter* router) {
  WorkspaceCommandRunner& runner = WorkspaceCommandRunner::shared();
  if (auto refusal = runner.applyRefusal()) {
    router->post({Kind::failure, refusal->localizedMessage(), std::nullopt});
    co_return;
  }
  std::optional<WorkspaceUpdateResult> result = co_await runner.updateWorkspace(workspaceID.rawValue(), WorkspaceContentEditKind::updatePositions());
  if (result) router->post({Kind::success, updatePositionsResultText(*result), std::nullopt});
  else router->post({Kind::failure, updateFailedText(), std::nullopt});
}

platform::Task<void> WorkspaceDetailSection::updateSlotPosition(CatalogAction workspace, UUID slotID, WorkspaceSettingsRouter* router) {
  WorkspaceCommandRunner& runner = WorkspaceCommandRunner::shared();
  if (auto refusal = runner.applyRefusal()) {
    router->post({Kind::failure, refusal->localizedMessage(), std::nullopt});
    co_return;
  }
  WorkspacePositionUpdate update = co_await runner.updateSlotPosition(workspace.id.rawValue(), slotID);
  const RuntimeToastContent toast = RuntimeToastContent::updateOnePositionResult(update, workspace.name);
  std::string text = toast.primaryMessage;
  if (toast.secondaryMessage) text += (text.empty() ? "" : " · ") + *toast.secondaryMessage;
  router->post({noticeKind(toast.kind), text, std::nullopt});
}

ui::View WorkspaceDetailSection::body(ui::BodyContext& ctx) const {
  auto moved = ctx.state(MovedState{});
  const WorkspaceContent* content = workspace.content.workspace();
  WorkspaceSettingsRouter* r = router;

  std::optional<WorkspaceApplyReport> lastReport;
  std::set<UUID> failedSlotIDs;
  if (session) {
    const auto& reports = session->lastReports().get();
    if (auto it = reports.find(workspace.id.rawValue()); it != reports.end()) {
      lastReport = it->second;
      for (const auto& failed : it->second.failedSlots()) failedSlotIDs.insert(failed.slotID);
    }
  }
  std::set<UUID> visibleMoved;
  for (const UUID& id : moved.get().movedSlotIDs)
    if (!failedSlotIDs.count(id)) visibleMoved.insert(id);

  std::vector<ui::View> sections;
  sections.push_back(shortcutSection(workspace));
  if (content) {
    if (r) {
      sections.push_back(WorkspaceLastRestoreSection::section(workspace, lastReport, session && session->isApplying().get(), *r));
      WorkspaceArrangementSection::Inputs arrangement;
      arrangement.workspace = workspace;
      arrangement.router = r;
      arrangement.failedSlotIDs = failedSlotIDs;
      arrangement.movedSlotIDs = moved.get().movedSlotIDs;
      arrangement.viewportHeight = viewportHeight;
      arrangement.onHoveredBlockVisibilityChange = onHoveredBlockVisibilityChange;
      arrangement.onArrangementWidthChange = onArrangementWidthChange;
      sections.push_back(WorkspaceArrangementSection::section(arrangement));
    }
    // The list of the workspace's windows goes here, when it has slots.
  }
  if (!visibleMoved.empty()) {
    const ActionID id = workspace.id;
    ui::View update = ui::Button(standardLocalize("settings.workspaces.detail.updatePositions", "Update Positions"),
                                 [id, r] { runDetached(updatePositions(id, r)); })
                          .buttonStyle(ControlButtonStyle::make(ControlButtonStyle::Size::regular, ControlButtonStyle::Role::secondary,
                                                                false, std::nullopt, false))
                          .accessibilityIdentifier("workspace.detail.updatePositions");
    std::vector<ui::View> row{ui::Image::system("arrow.up.and.down.and.arrow.left.and.right")
             .font(ui::Font::system(DesignTokens::ControlHeight::small))
             .foregroundStyle(ui::Color::secondary())
             .accessibilityHidden(),
         ui::Text(movedCountText(moved.get().movedSlotIDs.size())).accessibilityIdentifier("workspace.detail.movedCount"),
         ui::View(HelpBadge{standardLocalize("settings.workspaces.detail.moved.help",
                                             "These windows stand away from where the workspace places them."),
                            BadgeSize::rowLabel}),
         ui::Spacer(8), update};
    sections.push_back(ui::Section({ui::HStack(std::move(row), ui::VerticalAlignment::center(), 6)}));
  }
  // The restore section closes the pane.
  return ui::Group(std::move(sections));
}

}  // namespace quillmere
