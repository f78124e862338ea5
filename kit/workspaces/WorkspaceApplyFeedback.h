// Where the result of a finished workspace restore is shown, and whether at all: the decision rules
// (WorkspaceApplyFeedbackPolicy: a runtime toast on a chosen display, inline in the open Workspaces
// settings pane, or nothing) and the memory that keeps an automatic restore that ends the same way again
// within 60 seconds from being shown twice (WorkspaceApplyFeedbackDeduplicator). Pure values; the
// context read is main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/services/TriggerVocabulary.h"
#include "kit/vocabulary/WorkspaceApplyReport.h"
#include "kit/workspaces/WorkspaceApplyFeedbackSurface.h"
#include "platform/runloop/Clock.h"

namespace quillmere {

struct WorkspaceApplyFeedbackPolicy {
  struct Context {
    bool isSettingsOpen{false};            // the settings window exists and is visible
    bool isWorkspacesPaneSelected{false};  // its selected pane is the built-in Workspaces pane
    friend bool operator==(const Context&, const Context&) = default;
  };

  // The surface for a finished apply; `notesShownInCapsule` says a capsule already showed its notes.
  static WorkspaceApplyFeedbackSurface surface(const WorkspaceApplyReport& report, TriggerSource source,
                                               const Context& context, bool notesShownInCapsule);
  // Whether the outcome is a plain success: nothing failed, everything placed, not cancelled, written, and
  // not an empty workspace.
  static bool isClean(const WorkspaceApplyOutcome& outcome);
  // The settings window as it is now, as the app shell reports it (nothing installed: closed, another
  // pane). The shell sits above this layer, so it installs the reader at launch.
  static Context currentContext();
  static void installContextReader(std::function<Context()> reader);
};

class WorkspaceApplyFeedbackDeduplicator {
 public:
  struct Key {
    std::optional<std::string> workspaceID;
    std::vector<std::string> failures;  // "SLOT-UUID:reason", sorted
    std::vector<std::string> notes;     // the success note lines, in order

    explicit Key(const WorkspaceApplyReport& report);
    friend bool operator==(const Key&, const Key&) = default;
    friend auto operator<=>(const Key&, const Key&) = default;
  };
  struct Last {
    Key key;
    platform::WallTime date;
  };

  explicit WorkspaceApplyFeedbackDeduplicator(double window = 60.0) : window_(window) {}

  // False for a result that is not noteworthy (and the memory is cleared), or for an automatic one equal
  // to the last automatic result let through less than `window` seconds before `now`.
  bool shouldPresent(const WorkspaceApplyReport& report, bool isAutomatic, platform::WallTime now);

  double window() const { return window_; }
  const std::optional<Last>& last() const { return last_; }

  // A failure reason as the key writes it: the case name, with its values in parentheses when it has any.
  static std::string reasonText(const WorkspaceApplyOutcome::Reason& reason);

 private:
  double window_;
  std::optional<Last> last_;
};

}  // namespace quillmere
