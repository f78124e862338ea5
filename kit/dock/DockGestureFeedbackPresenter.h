// The feedback of a gesture on a Dock icon, a Dock preview card or a switcher cell: a bubble that names
// the action the gesture would perform. DockGestureFeedbackPresenting is what every client drives (begin a
// session, update the action, mark that an application is launching, hide after success, dismiss
// otherwise); DockGestureFeedbackState decides which effects follow; LiveDockGestureFeedbackPresenter
// applies them, finds where the bubble goes (beside the icon, or centred on a card, possibly found only
// asynchronously), offers each action to a card that can show it itself, and drives the bubble controller.
//
// Every deferred step (the effects' hop through the main queue, the show and placement tasks) re-checks
// the session number, so late work of a replaced session does nothing. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kit/dock/DockGestureBubbleController.h"
#include "kit/vocabulary/ActionID.h"
#include "platform/foundation/Geometry.h"
#include "platform/runloop/Promise.h"
#include "platform/runloop/Task.h"

namespace quillmere {

// A card that can show the action itself (a Dock preview card, a switcher cell).
class DockGestureCardFeedback {
 public:
  virtual ~DockGestureCardFeedback() = default;
  // True when the card shows the action, so that the bubble stays hidden. None clears the card (the answer
  // is then ignored).
  virtual bool showAction(const std::optional<ActionID>& actionID) = 0;
};

struct DockGestureBubbleAnchor {
  platform::Rect anchorFrame;
  std::shared_ptr<DockGestureCardFeedback> card;
  friend bool operator==(const DockGestureBubbleAnchor& a, const DockGestureBubbleAnchor& b) {
    return a.anchorFrame == b.anchorFrame && a.card == b.card;
  }
};

// Asks, asynchronously, where a Dock icon's bubble should anchor (none: beside the icon).
using DockGestureBubblePlacement = std::function<platform::Task<std::optional<DockGestureBubbleAnchor>>()>;

class DockGestureFeedbackPresenting {
 public:
  virtual ~DockGestureFeedbackPresenting() = default;
  // A card session: the bubble is centred on the frame and the card is offered each action first.
  virtual std::int64_t begin(const platform::Rect& anchorFrame, std::shared_ptr<DockGestureCardFeedback> card) = 0;
  // A Dock icon session. (Pass the frame as an optional: a bare rectangle with a null second argument
  // picks the card form.)
  virtual std::int64_t begin(std::optional<platform::Rect> iconFrame, DockGestureBubblePlacement placement) = 0;
  virtual void update(const std::optional<ActionID>& actionID) = 0;
  virtual void markLaunching() = 0;
  virtual void hide(std::int64_t session) = 0;
  virtual void dismiss(std::int64_t session) = 0;
};

struct DockGestureFeedbackState {
  struct Effect {
    enum class Kind : std::uint8_t { show, change, hide, dismiss };
    Kind kind{Kind::hide};
    std::optional<ActionID> actionID;       // show, change
    std::optional<platform::Rect> iconFrame;  // show
    static Effect show(ActionID id, std::optional<platform::Rect> frame) { return {Kind::show, std::move(id), frame}; }
    static Effect change(ActionID id) { return {Kind::change, std::move(id), std::nullopt}; }
    static Effect hide() { return {Kind::hide, std::nullopt, std::nullopt}; }
    static Effect dismiss() { return {Kind::dismiss, std::nullopt, std::nullopt}; }
    friend bool operator==(const Effect&, const Effect&) = default;
  };

  bool isOpen{false};
  std::int64_t session{0};  // sessions begun over the holder's life
  std::optional<platform::Rect> iconFrame;
  std::optional<ActionID> shown;
  bool isLaunching{false};  // updates are ignored from then on

  // Opens the next session; answers its number.
  std::int64_t begin(std::optional<platform::Rect> frame);
  // At most one effect. An action the registry does not know counts as none.
  std::vector<Effect> update(const std::optional<ActionID>& actionID);
  void markLaunching();
  // Closes the session when `number` is the open one: one effect (`closing`) when an action was shown.
  std::vector<Effect> finish(std::int64_t number, Effect::Kind closing);

  friend bool operator==(const DockGestureFeedbackState&, const DockGestureFeedbackState&) = default;
};

class LiveDockGestureFeedbackPresenter final : public DockGestureFeedbackPresenting,
                                               public std::enable_shared_from_this<LiveDockGestureFeedbackPresenter> {
 public:
  // `rendersWindows` false (a test host): no panel is ever made; everything else runs as usual.
  static std::shared_ptr<LiveDockGestureFeedbackPresenter> make(bool rendersWindows,
                                                                std::function<bool()> isReduceMotionEnabled);
  ~LiveDockGestureFeedbackPresenter() override;

  std::int64_t begin(const platform::Rect& anchorFrame, std::shared_ptr<DockGestureCardFeedback> card) override;
  std::int64_t begin(std::optional<platform::Rect> iconFrame, DockGestureBubblePlacement placement) override;
  void update(const std::optional<ActionID>& actionID) override;
  void markLaunching() override;
  void hide(std::int64_t session) override;
  void dismiss(std::int64_t session) override;

  const DockGestureFeedbackState& state() const { return state_; }
  bool isBubbleShown() const { return isBubbleShown_; }
  bool isCardShown() const { return isCardShown_; }
  bool rendersWindows() const { return rendersWindows_; }
  // The controller, once made (only while rendering windows).
  DockGestureBubbleController* bubble() const { return bubble_.get(); }

 private:
  struct Target {
    std::optional<platform::Rect> frame;
    bool centresOnCard{false};
  };
  using AnchorResult = std::optional<DockGestureBubbleAnchor>;

  LiveDockGestureFeedbackPresenter(bool rendersWindows, std::function<bool()> isReduceMotionEnabled);
  void beginSession(bool centresOnCard, std::shared_ptr<DockGestureCardFeedback> card);
  void finish(std::int64_t session, DockGestureFeedbackState::Effect::Kind effect);
  void deliver(std::vector<DockGestureFeedbackState::Effect> effects);
  void apply(const std::vector<DockGestureFeedbackState::Effect>& effects, bool centresOnCard);
  void present(const ActionID& action, bool reduceMotion);
  void dismissBubble(bool reduceMotion);
  void cancelTasks();
  DockGestureBubbleController& controller();
  // The placement of this session: the provider's answer, made at most once.
  platform::Future<AnchorResult> placementFuture();
  friend platform::Task<void> runDockBubbleShow(std::weak_ptr<LiveDockGestureFeedbackPresenter> weak,
                                                std::int64_t session, std::optional<platform::Rect> frame,
                                                bool centresOnCard, bool reduceMotion);

  DockGestureFeedbackState state_;
  bool rendersWindows_;
  std::function<bool()> isReduceMotionEnabled_;
  std::shared_ptr<DockGestureBubbleController> bubble_;
  bool centresOnCard_{false};
  DockGestureBubblePlacement placement_;
  std::optional<AnchorResult> resolvedPlacement_;
  platform::TaskHandle placementTask_;
  std::optional<platform::Future<AnchorResult>> placementResult_;
  platform::TaskHandle showTask_;
  std::shared_ptr<DockGestureCardFeedback> card_;
  std::optional<Target> presentedTarget_;
  bool isBubbleShown_{false};
  bool isCardShown_{false};
  bool isCardHandedAction_{false};
};

}  // namespace quillmere
