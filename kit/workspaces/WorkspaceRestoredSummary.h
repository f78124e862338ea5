// WorkspaceRestoredSummary: the short confirmation of a fully successful workspace restore that the
// progress capsule and the display restore picker show for a moment — "Restored “NAME”" over the window
// count, or over the restore's success notes — and speak to VoiceOver. An immutable value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/vocabulary/WorkspaceApplyReport.h"

namespace quillmere {

struct WorkspaceRestoredSummary {
  std::string title;
  std::string subtitle;  // the notes joined by " · ", else the window count
  bool hasNotes{false};

  WorkspaceRestoredSummary(std::string workspaceName, std::int64_t windowCount, const std::vector<std::string>& notes);
  // None unless the restore fully succeeded: no failures, every window placed, not cancelled, the window
  // write allowed, and not an empty workspace. The notes join the subtitle only when `includesNotes`.
  static std::optional<WorkspaceRestoredSummary> fromReport(const WorkspaceApplyReport& report,
                                                            const std::string& workspaceName, bool includesNotes);

  // VoiceOver hears the title and the subtitle on two lines (nothing while runtime surfaces are off).
  void announce() const;

  friend bool operator==(const WorkspaceRestoredSummary&, const WorkspaceRestoredSummary&) = default;
};

}  // namespace quillmere
