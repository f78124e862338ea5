// LibrarySnapshotStore: the published library on the main thread, as nine separately observable fields,
// so that a view that shows shortcuts is told only about shortcut changes. publish() writes the fields
// that changed (each observer told once, in field order), then refreshes the hot-path box that the
// engines read from any thread.
#pragma once

#include <memory>

#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "kit/library/store/SnapshotBox.h"
#include "platform/runloop/Observable.h"

namespace quillmere {

// "librarySnapshotDidChange": posted by the library graph after a publish that changed something.
inline constexpr const char* kLibrarySnapshotDidChangeNotification = "librarySnapshotDidChange";

class LibrarySnapshotStore {
 public:
  // Sets the fields from `initial` and resets the box to it.
  LibrarySnapshotStore(const LibraryRuntimeSnapshot& initial, SnapshotBox& hotPathBox);
  LibrarySnapshotStore(const LibrarySnapshotStore&) = delete;
  LibrarySnapshotStore& operator=(const LibrarySnapshotStore&) = delete;

  // The fields: get() inside a tracking scope registers the reader for that field alone; observe() is told
  // after each change of that field. Only publish() writes them.
  const platform::Observable<LibraryRuntimeSnapshot::TriggerSettings>& triggerSettings() const { return triggerSettings_; }
  const platform::Observable<LibraryRuntimeSnapshot::Behavior>& behavior() const { return behavior_; }
  const platform::Observable<GestureLevels>& gestureLevels() const { return gestureLevels_; }
  const platform::Observable<LibraryRuntimeSnapshot::GestureMappings>& gestureMappings() const { return gestureMappings_; }
  const platform::Observable<LibraryRuntimeSnapshot::ShortcutBindings>& shortcutBindings() const { return shortcutBindings_; }
  const platform::Observable<LibraryRuntimeSnapshot::PaletteConfig>& paletteConfig() const { return paletteConfig_; }
  const platform::Observable<LibraryRuntimeSnapshot::CustomLayouts>& customLayouts() const { return customLayouts_; }
  const platform::Observable<LibraryRuntimeSnapshot::Cycles>& cycles() const { return cycles_; }
  const platform::Observable<LibraryRuntimeSnapshot::Workspaces>& workspaces() const { return workspaces_; }

  SnapshotBox& hotPathBox() const { return box_; }

  // The whole snapshot assembled from the nine fields (a reader is registered for all nine).
  LibraryRuntimeSnapshot snapshot() const;
  // The published snapshot as the box holds it, without copying the fields.
  std::shared_ptr<const LibraryRuntimeSnapshot> sharedSnapshot() const { return published_; }

  // Writes the changed fields and refreshes the box; false (nothing written, nobody told, box untouched)
  // when `snapshot` equals what the store holds.
  bool publish(const LibraryRuntimeSnapshot& snapshot);
  bool publish(std::shared_ptr<const LibraryRuntimeSnapshot> snapshot);

 private:
  platform::Observable<LibraryRuntimeSnapshot::TriggerSettings> triggerSettings_;
  platform::Observable<LibraryRuntimeSnapshot::Behavior> behavior_;
  platform::Observable<GestureLevels> gestureLevels_;
  platform::Observable<LibraryRuntimeSnapshot::GestureMappings> gestureMappings_;
  platform::Observable<LibraryRuntimeSnapshot::ShortcutBindings> shortcutBindings_;
  platform::Observable<LibraryRuntimeSnapshot::PaletteConfig> paletteConfig_;
  platform::Observable<LibraryRuntimeSnapshot::CustomLayouts> customLayouts_;
  platform::Observable<LibraryRuntimeSnapshot::Cycles> cycles_;
  platform::Observable<LibraryRuntimeSnapshot::Workspaces> workspaces_;
  SnapshotBox& box_;
  std::shared_ptr<const LibraryRuntimeSnapshot> published_;
};

}  // namespace quillmere
