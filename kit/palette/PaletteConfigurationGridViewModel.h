// PaletteConfigurationGridViewModel: the settings' palette section as a model. It shows the palette's
// resolved layouts, follows every change of the palette and of the action catalogue, persists a new
// order once per drag while keeping the ids it cannot show in their slots, ignores the change
// notification its own write causes, and removes a layout but never the last one: a removal is allowed
// only while the stored palette holds at least two distinct ids (otherwise the minimum-count alert).
// Failed writes are logged and reported through the library write feedback. Main thread.
#pragma once

#include <optional>
#include <vector>

#include "kit/execution/Action.h"
#include "kit/palette/PaletteLibrary.h"
#include "kit/ui/LibraryWriteFeedback.h"
#include "platform/runloop/Observable.h"

namespace quillmere {

class PaletteConfigurationGridViewModel {
 public:
  explicit PaletteConfigurationGridViewModel(PaletteLibrary library = PaletteLibrary::live(),
                                             LibraryWriteFeedback& feedback = LibraryWriteFeedback::shared());
  PaletteConfigurationGridViewModel(const PaletteConfigurationGridViewModel&) = delete;
  PaletteConfigurationGridViewModel& operator=(const PaletteConfigurationGridViewModel&) = delete;

  const std::vector<Action>& allLayouts() const { return allLayouts_.get(); }
  bool isShowingMinimumLayoutAlert() const { return isShowingMinimumLayoutAlert_.get(); }
  void setShowingMinimumLayoutAlert(bool showing) { isShowingMinimumLayoutAlert_.set(showing); }
  const std::optional<std::vector<ActionID>>& pendingInternalReorderedActionIDs() const { return pending_; }
  const platform::Observable<std::vector<Action>>& observedLayouts() const { return allLayouts_; }
  const platform::Observable<bool>& observedMinimumLayoutAlert() const { return isShowingMinimumLayoutAlert_; }

  void reloadLayouts();
  void handlePaletteConfigDidChange();
  void applyReorderedLayouts(const std::vector<Action>& layouts);
  void requestRemoval(const Action& action);
  void removeLayout(const Action& action);

  // The stored order with the visible ids poured, in their new order, into the visible slots.
  static std::vector<ActionID> mergeVisibleOrder(const std::vector<ActionID>& visible, const std::vector<ActionID>& stored);
  // The palette after replacing the item at `index` (swapping when the id is elsewhere); none when there
  // is nothing to write.
  static std::optional<std::vector<ActionID>> replacingPaletteAction(std::size_t index, const ActionID& replacement,
                                                                      const std::vector<ActionID>& ids);

 private:
  PaletteLibrary library_;
  LibraryWriteFeedback& feedback_;
  platform::Observable<std::vector<Action>> allLayouts_{std::vector<Action>{}};
  platform::Observable<bool> isShowingMinimumLayoutAlert_{false};
  std::optional<std::vector<ActionID>> pending_;
};

}  // namespace quillmere
