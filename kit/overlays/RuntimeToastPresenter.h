// RuntimeToastPresenter: the single road by which the program shows a runtime toast. Every engine hands
// it a content, or a result to turn into one; it picks the screen (the one the result happened on while
// it is attached, else the main screen), keeps the one toast window for the life of the process, makes
// room first (the display restore picker and a finished restore's capsule give way; a live restore's
// progress stays), announces every toast to VoiceOver, and offers undo toasts with a countdown.
//
// A toast replaces the one on screen; a replaced undo toast finishes its countdown, so its undo can no
// longer run. Nothing is shown while runtime surfaces are suppressed (a test host). Main thread.
//
//   RuntimeToastPresenter::shared().presentFeedback(result, TriggerSource::keyboard);
//   auto id = RuntimeToastPresenter::shared().presentUndoToast("Deleted “Left”", screen, kFloatingWindowLevel, undo);
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/services/TriggerVocabulary.h"
#include "kit/execution/ActionResult.h"
#include "kit/overlays/RuntimeToastContent.h"
#include "kit/overlays/RuntimeToastWindow.h"
#include "platform/appkit/Screens.h"

namespace quillmere {

class RuntimeToastPresenter {
 public:
  // The workspace apply feedback a toast makes room in: its display picker and its capsule.
  class ProgressCapsule {
   public:
    virtual ~ProgressCapsule() = default;
    // The display restore picker gives way, then a capsule showing a restored summary or a result hides;
    // one showing a running restore stays.
    virtual void yieldToOrdinaryFeedback() = 0;
  };

  enum class FeedbackDecision { nothingToShow, suppressed, show };

  static RuntimeToastPresenter& shared();

  // Reports an action's result; true when a toast is shown now or had already been shown for it.
  bool presentFeedback(const ActionResult& result, TriggerSource source);
  // Shows the content unless the source reports elsewhere; true exactly when a toast was shown.
  bool presentActionResult(const std::optional<RuntimeToastContent>& content, std::optional<platform::Screen> screen,
                           TriggerSource source);
  // Shows the content; its presentation id, none when nothing was shown.
  std::optional<UUID> present(const RuntimeToastContent& content, std::optional<platform::Screen> screen);
  // An info toast with a countdown and an Undo button; `level` is the floating level (3) except for the
  // on-screen workspace editor (1001). The undo runs at most once, only while this toast is on screen.
  std::optional<UUID> presentUndoToast(const std::string& title, std::optional<platform::Screen> screen, int level,
                                       std::function<void()> undo);
  // Withdraws the undo toast with this id if it is still the one shown.
  void dismissUndoToast(const UUID& presentationID);

  // The preferred screen while it is attached, else the main screen, else the first.
  static std::optional<platform::Screen> presentationScreen(const std::optional<platform::Screen>& preferring);
  static FeedbackDecision feedbackDecision(const std::optional<RuntimeToastContent>& content, TriggerSource source);

  // The toast window, once a toast made it.
  const std::shared_ptr<RuntimeToastWindow>& window() const { return window_; }
  // The workspace apply feedback to clear first; none until the workspace feedback installs itself.
  std::function<ProgressCapsule*()> progressPanel;

  // Drops the window, as the end of the process does; the next toast makes a new one.
  void dropWindow();

 private:
  // Steps 1 to 5 of every presentation: room made, the screen chosen and the window made.
  std::optional<platform::Screen> prepare(const std::optional<platform::Screen>& screen);

  std::shared_ptr<RuntimeToastWindow> window_;
};

}  // namespace quillmere
