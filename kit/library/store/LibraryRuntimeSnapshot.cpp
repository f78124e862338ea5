#include "kit/library/store/LibraryRuntimeSnapshot.h"

#include "kit/library/store/SnapshotBox.h"

namespace quillmere {

bool LibraryRuntimeSnapshot::Behavior::isHapticsEnabled(HapticPlace place) const {
  switch (place) {
    case HapticPlace::windowGesture: return gestureHapticsEnabled;
    case HapticPlace::palette: return paletteHapticsEnabled;
    case HapticPlace::dockGesture: return dockGestureHapticsEnabled;
    case HapticPlace::dockPreview: return dockPreviewHapticsEnabled;
  }
  return false;
}

const LibraryRuntimeSnapshot& LibraryRuntimeSnapshot::empty() {
  static const LibraryRuntimeSnapshot* value = new LibraryRuntimeSnapshot();
  return *value;
}

std::shared_ptr<const LibraryRuntimeSnapshot> LibraryRuntimeSnapshot::current() {
  return SnapshotBox::forCurrentContext().load();
}

}  // namespace quillmere
