// Library preference bindings: the two-way bindings through which settings controls edit the library's
// synchronised settings (the behaviour record and the trigger settings). A read takes the field from the
// published snapshot in the store, inside the caller's tracking scope, so a publication redraws the
// control; a write goes through the library as one column of one write transaction and, when it fails,
// logs "<label>: <error>" and shows the shared write-failure toast, leaving the store (and so the control)
// at the stored value. Nothing is cached. Main thread.
//
//   Toggle(title, behaviorFlagBinding(store, &LibraryRuntimeSnapshot::Behavior::linkedResizeEnabled))
#pragma once

#include "kit/library/store/LibrarySnapshotStore.h"
#include "platform/ui/State.h"

namespace quillmere {

using BehaviorFlag = bool LibraryRuntimeSnapshot::Behavior::*;
using BehaviorNumber = double LibraryRuntimeSnapshot::Behavior::*;
using TriggerFlag = bool LibraryRuntimeSnapshot::TriggerSettings::*;
using TriggerPresentationField = TriggerPresentation LibraryRuntimeSnapshot::TriggerSettings::*;

inline constexpr const char* behaviorWriteFailedLabel = "behavior write failed";
inline constexpr const char* triggerSettingWriteFailedLabel = "triggerSetting write failed";

bool behaviorFlag(const LibrarySnapshotStore& store, BehaviorFlag field);
double behaviorNumber(const LibrarySnapshotStore& store, BehaviorNumber field);
bool triggerFlag(const LibrarySnapshotStore& store, TriggerFlag field);
TriggerPresentation triggerPresentation(const LibrarySnapshotStore& store, TriggerPresentationField field);

// Each is one write and one republish, also for an unchanged value; never throws.
void setBehaviorFlag(bool value, BehaviorFlag field);
void setBehaviorNumber(double value, BehaviorNumber field);
void setTriggerFlag(bool value, TriggerFlag field);
void setTriggerPresentation(TriggerPresentation value, TriggerPresentationField field);

// The store must outlive the bindings (the library graph's store lives for the process).
platform::ui::Binding<bool> behaviorFlagBinding(const LibrarySnapshotStore& store, BehaviorFlag field);
platform::ui::Binding<double> behaviorNumberBinding(const LibrarySnapshotStore& store, BehaviorNumber field);
platform::ui::Binding<bool> triggerFlagBinding(const LibrarySnapshotStore& store, TriggerFlag field);

}  // namespace quillmere
