// ShortcutInputs: what the shortcut manager reads of two neighbours through narrow seams: whether a
// shortcut recorder is recording (the recorder's coordinator) and whether the workspaces window shows a
// slot's window-details sheet (its router). Each neighbour installs its process-wide source when it
// starts; until one is installed nothing is recorded and no sheet is open. Main loop.
#pragma once

#include <functional>

#include "platform/runloop/Subscription.h"

namespace quillmere {

class ShortcutRecordingSource {
 public:
  virtual ~ShortcutRecordingSource() = default;
  // True while a recorder has an active recorder id.
  virtual bool isRecording() const = 0;
  // Calls `onChange` after each change of isRecording(), until the subscription is dropped.
  virtual platform::Subscription observeRecording(std::function<void()> onChange) = 0;
  // True while the recorder records one of the window switcher's shortcuts. Each change posts
  // kSwitcherRecordingDidChange on the default notification centre.
  virtual bool isRecordingSwitcherShortcut() const = 0;
  static constexpr const char* kSwitcherRecordingDidChange = "ShortcutRecordingCoordinator.switcherRecordingDidChange";

  // The installed source (non-owning), or null. Installing replaces the earlier one; null uninstalls.
  static ShortcutRecordingSource* installed();
  static void install(ShortcutRecordingSource* source);
};

class WindowDetailsSheetSource {
 public:
  virtual ~WindowDetailsSheetSource() = default;
  // True while the workspaces window shows a slot's window-details sheet.
  virtual bool isWindowDetailsOpen() const = 0;

  static WindowDetailsSheetSource* installed();
  static void install(WindowDetailsSheetSource* source);
};

}  // namespace quillmere
