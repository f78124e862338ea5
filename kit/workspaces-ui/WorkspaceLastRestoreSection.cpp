/*
 * Decides whether a finished restore has something to tell, builds the section for it and starts
 * the retry. section() asks isShown() first and relies on its answer for the report being there.
 * Its button calls retryFailedWindows(), which spawns a coroutine on the main loop and does not
 * wait for it; the coroutine awaits the runner and passes a refusal on to the router. Nothing is
 * stored here, as the report comes in as an argument with each build.
 */
#include "kit/workspaces-ui/WorkspaceLastRestoreSection.h"

#include <utility>
#include <variant>
#include <vector>

#include "core/appearance/DesignTokensMetrics.h"
#include "kit/ui/ControlButtonStyle.h"
#include "kit/ui/WideGroupedFormStyle.h"
#include "kit/vocabulary/Localized.h"
#include "kit/vocabulary/WorkspaceResultTexts.h"
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"
#include "kit/workspaces/WorkspaceCommandRunner.h"
#include "platform/Platform.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

// One failed slot is enough, whatever nonMembers holds. Without failed slots the answer rests on
// nonMembers: when it is absent, or present without a declined quit, the section stays hidden.
bool WorkspaceLastRestoreSection::isShown(const CatalogAction& workspace, const std::optional<WorkspaceApplyReport>& lastReport) {
  if (!workspace.content.workspace() || !lastReport) return false;
  if (!lastReport->failedSlots().empty()) return true;
  return lastReport->nonMembers && lastReport->nonMembers->wasDeclined;
}

std::string WorkspaceLastRestoreSection::summaryText(const WorkspaceApplyReport& report) {
  return appshell::localizedFormat("settings.workspaces.result.summary", "Last restore: %d of %d windows placed", {},
                                   {report.placedWindowCount(), report.totalWindowCount()});
}

namespace {

// The ID is taken by value because the coroutine needs it after the caller's string is gone. The
// router and the runner are plain pointers, so both have to live until the awaited retry has come
// back.
platform::Task<void> retry(std::string workspaceID, WorkspaceSettingsRouter* router, WorkspaceCommandRunner* runner) {
  WorkspaceApplyCommandResult result = co_await runner->retryFailed(std::move(workspaceID), TriggerSource::settingsPane);
  if (const auto* refusal = std::get_if<WorkspaceApplyRefusal>(&result))
    router->post({InlineToastMessage::Kind::failure, refusal->localizedMessage(), std::nullopt});
}

}  // namespace

void WorkspaceLastRestoreSection::retryFailedWindows(const ActionID& workspaceID, WorkspaceSettingsRouter& router,
                                                     WorkspaceCommandRunner* runner) {
  // Without a platform or its main loop nothing can run the coroutine, and the call ends without a
  // notice. The test comes before the runner is chosen, so the shared runner is not asked for in
  // that case.
  if (!platform::Platform::installed() || !platform::Platform::current().mainLoop) return;
  WorkspaceCommandRunner* r = runner ? runner : &WorkspaceCommandRunner::shared();
  platform::spawn(*platform::Platform::current().mainLoop, retry(workspaceID.rawValue(), &router, r));
}

ui::View WorkspaceLastRestoreSection::section(const CatalogAction& workspace, const std::optional<WorkspaceApplyReport>& lastReport,
                                              bool isApplying, WorkspaceSettingsRouter& router) {
  // Past this line lastReport holds a value, which the dereferences below need.
  if (!isShown(workspace, lastReport)) return ui::EmptyView();
  std::vector<ui::View> summary{ui::Text(summaryText(*lastReport)).accessibilityIdentifier("workspace.detail.resultSummary"), ui::Spacer(8)};
  // A section shown for a declined quit alone has a summary but no button, as there is no failed
  // slot to retry.
  if (!lastReport->failedSlots().empty()) {
    const std::string label = appshell::localized("settings.workspaces.detail.retryFailed", "Try the Failed Windows Again");
    // A click comes after this function has returned, so the action owns a copy of the ID; the
    // router is captured by address and has to outlive the button.
    const ActionID id = workspace.id;
    WorkspaceSettingsRouter* r = &router;
    summary.push_back(ui::Button(ui::Image::system("arrow.clockwise"), [id, r] { retryFailedWindows(id, *r); })
                          .buttonStyle(ControlButtonStyle::make(ControlButtonStyle::Size::regular, ControlButtonStyle::Role::secondary, true,
                                                                std::nullopt, false))
                          .help(label)
                          .accessibilityLabel(label)
                          .accessibilityIdentifier("workspace.detail.retryFailed")
                          .disabled(isApplying));
  }
  std::vector<ui::View> rows{ui::HStack(std::move(summary), ui::VerticalAlignment::center(), 8)};
  // The row depends on the text alone, not on a declined quit: a section shown for failed slots
  // gets it too whenever there is a text.
  if (auto text = nonMemberResultText(lastReport->nonMembers)) {
    rows.push_back(ui::HStack({ui::Image::system("square.3.layers.3d")
                                   .font(ui::Font::system(DesignTokens::ControlHeight::small))
                                   .foregroundStyle(ui::Color::secondary())
                                   .accessibilityHidden(true),
                               ui::Text(*text)},
                              ui::VerticalAlignment::center(), 10)
                       .accessibilityElement(ui::AccessibilityChildBehavior::combine)
                       .accessibilityIdentifier("workspace.detail.nonMembers"));
  }
  // The wide form of later systems opens a new group with it; the older form ignores the mark.
  return ui::Section(std::move(rows)).containerValue(settingsFormSectionStartsGroup, true);
}

}  // namespace quillmere
