// A gesture feedback presenter that records what it is asked to show, and hands each action to the card
// feedback it was given (as the real presenter does), for the Dock preview and switcher tests.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "kit/dock/DockGestureFeedbackPresenter.h"

namespace quillmere::testing {

class RecordingFeedbackPresenter final : public DockGestureFeedbackPresenting {
 public:
  std::int64_t begin(const platform::Rect& frame, std::shared_ptr<DockGestureCardFeedback> c) override {
    frames.push_back(frame);
    card = std::move(c);
    return ++sessions;
  }
  std::int64_t begin(std::optional<platform::Rect>, DockGestureBubblePlacement) override { return ++sessions; }
  void update(const std::optional<ActionID>& id) override {
    updates.push_back(id);
    if (card) card->showAction(id);
  }
  void markLaunching() override {}
  void hide(std::int64_t s) override { hidden.push_back(s); }
  void dismiss(std::int64_t s) override { dismissed.push_back(s); }

  std::int64_t sessions{0};
  std::vector<platform::Rect> frames;
  std::shared_ptr<DockGestureCardFeedback> card;
  std::vector<std::optional<ActionID>> updates;
  std::vector<std::int64_t> hidden, dismissed;
};

}  // namespace quillmere::testing
