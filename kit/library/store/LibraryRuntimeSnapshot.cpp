/*
 * Gives the shared default snapshot, the published one, and the execution settings taken from the
 * published one.
 */
#include "kit/library/store/LibraryRuntimeSnapshot.h"

#include "kit/library/store/SnapshotBox.h"

namespace quillmere {

const LibraryRuntimeSnapshot& LibraryRuntimeSnapshot::empty() {
  // Never deleted, so the reference stays valid even while other statics are destroyed at exit.
  static const LibraryRuntimeSnapshot* value = new LibraryRuntimeSnapshot();
  return *value;
}

std::shared_ptr<const LibraryRuntimeSnapshot> LibraryRuntimeSnapshot::current() {
  return SnapshotBox::forCurrentContext().load();
}

TriggerExecutionSettings LibraryRuntimeSnapshot::currentExecutionSettings() {
  TriggerExecutionSettings settings;
  // With none published, the presentations keep the defaults of TriggerExecutionSettings.
  if (auto snapshot = current()) {
    settings.gesturePresentation = snapshot->triggerSettings.gesturePresentation;
    settings.keyboardPresentation = snapshot->triggerSettings.keyboardPresentation;
    settings.palettePresentation = snapshot->triggerSettings.palettePresentation;
  }
  settings.isGlobalResizeAnimationEnabled = false;
  return settings;
}

}  // namespace quillmere
