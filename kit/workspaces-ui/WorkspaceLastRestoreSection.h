// WorkspaceLastRestoreSection: the detail pane's section about a restore that did not go fully to plan:
// "Last restore: N of M windows placed", a button that restores the failed windows again (disabled
// while a restore runs), and what was done with the other applications' windows. Shown only after a
// restore with a failed window or a declined quit. The retry's refusal becomes the router's failure
// notice; its report needs nothing more, since the section always shows the session's report. Main
// thread.
#pragma once

#include <optional>
#include <string>

#include "kit/actions/CatalogAction.h"
#include "kit/vocabulary/ActionID.h"
#include "kit/vocabulary/WorkspaceApplyReport.h"
#include "platform/ui/View.h"

namespace quillmere {

class WorkspaceSettingsRouter;
class WorkspaceCommandRunner;

struct WorkspaceLastRestoreSection {
  // A workspace with a report that has a failed slot or a declined quit.
  static bool isShown(const CatalogAction& workspace, const std::optional<WorkspaceApplyReport>& lastReport);
  static std::string summaryText(const WorkspaceApplyReport& report);

  // The form section, or an empty view when it is not shown.
  static platform::ui::View section(const CatalogAction& workspace, const std::optional<WorkspaceApplyReport>& lastReport,
                                    bool isApplying, WorkspaceSettingsRouter& router);

  // Starts the retry of the failed slots on the main loop (`runner` none: the shared runner).
  static void retryFailedWindows(const ActionID& workspaceID, WorkspaceSettingsRouter& router, WorkspaceCommandRunner* runner = nullptr);
};

}  // namespace quillmere
