// WorkspaceApplyFeedbackPresenter: the one place where a finished workspace restore's result is shown.
// The engine hands it every report; it lets the deduplicator and the policy choose the surface, offers a
// runtime result to the progress capsule first (which may show it in place of the run's progress), shows
// it as a runtime toast on the right display otherwise, tells the capsule that the result was routed, and
// answers the surface. One shared instance; main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/services/TriggerVocabulary.h"
#include "kit/overlays/RuntimeToastContent.h"
#include "kit/vocabulary/WorkspaceApplyReport.h"
#include "kit/workspaces/WorkspaceApplyFeedback.h"
#include "platform/appkit/Screens.h"

namespace quillmere {

class WorkspaceApplyProgress;
class WorkspaceApplyProgressPanel;

class WorkspaceApplyFeedbackPresenter {
 public:
  struct Behaviours {
    std::function<WorkspaceApplyFeedbackPolicy::Context()> context;
    std::function<void(const RuntimeToastContent&, const std::optional<std::string>& displayUUID)> showRuntime;
    std::function<platform::WallTime()> now;
    // The progress capsule; none: results go straight to toasts.
    std::function<WorkspaceApplyProgressPanel*()> progressPanel;
    static Behaviours live();
  };

  explicit WorkspaceApplyFeedbackPresenter(Behaviours behaviours, double window = 60.0)
      : behaviours_(std::move(behaviours)), deduplicator_(window) {}
  static WorkspaceApplyFeedbackPresenter& shared();
  static void resetShared();

  WorkspaceApplyFeedbackSurface routeWorkspaceApplyFeedback(const WorkspaceApplyReport& report, TriggerSource source,
                                                            bool notesShownInCapsule);

  // The live runtime toast: the capsule yields, then the shared toast window shows the content on the
  // display with that UUID (else the presenter's preferred screen) and VoiceOver reads it.
  static void presentRuntimeFeedback(const RuntimeToastContent& content, const std::optional<std::string>& displayUUID);
  // The connected screen whose display has that UUID, else the first screen; none without screens.
  static std::optional<platform::Screen> screen(const std::optional<std::string>& displayUUID);

  Behaviours& behaviours() { return behaviours_; }

 private:
  Behaviours behaviours_;
  WorkspaceApplyFeedbackDeduplicator deduplicator_;
};

// The engine's presentFeedback: consumes the shared capsule's notes flag, then routes through the shared
// presenter.
WorkspaceApplyFeedbackSurface presentWorkspaceApplyFeedback(const WorkspaceApplyReport& report, TriggerSource source);

// Gives an engine the program's apply feedback: its progress goes to the shared capsule, its results to
// the shared presenter.
void connectWorkspaceApplyFeedback(std::function<void(WorkspaceApplyProgress&)>& progressDidStart,
                                   std::function<void(WorkspaceApplyProgress&, const WorkspaceApplyReport&, TriggerSource)>& progressDidFinish,
                                   std::function<WorkspaceApplyFeedbackSurface(const WorkspaceApplyReport&, TriggerSource)>& presentFeedback);

}  // namespace quillmere
