// HapticsToggleRow: the settings row that switches haptic feedback on or off for one place of the
// program (window gestures, the palette, Dock gestures, Dock previews). Each place has its own flag in
// the synchronised behaviour record; the row shows the published flag and writes that one column. The
// help badge plays the demo the enclosing pane sets; the row sets none. Main thread.
//
//   HapticsToggleRow{HapticPlace::dockGesture, &store}
#pragma once

#include "core/services/HapticFeedback.h"
#include "kit/library/store/LibrarySnapshotStore.h"
#include "kit/settings/LibraryPreferenceBindings.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/View.h"

namespace quillmere {

struct HapticsToggleRow {
  HapticPlace place{HapticPlace::windowGesture};
  const LibrarySnapshotStore* snapshotStore{nullptr};

  // The place's behaviour flag and the key of its help text.
  static BehaviorFlag flag(HapticPlace place);
  static const char* helpKey(HapticPlace place);
  // The localised texts of the switch and of a place's help.
  static std::string title();
  static std::string helpText(HapticPlace place);

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const HapticsToggleRow&, const HapticsToggleRow&) = default;
};

}  // namespace quillmere
