/*
 * Turns a pointer to a member of a snapshot record into a reader, a writer or a two-way binding
 * for a settings control. Readers go to the store on each call, while writers run a library update
 * inside a guarded write and never touch the store. A control built on a binding therefore shows a
 * new value only once the store has published it.
 */
#include "kit/settings/LibraryPreferenceBindings.h"

#include "kit/library/domain/LibraryServices.h"
#include "kit/ui/LibraryWriteFeedback.h"

namespace quillmere {

namespace ui = platform::ui;

// The caller's member pointer picks the field, so a new bool setting needs no reader of its own.
// The value is returned as a copy, and nothing keeps a reference into the snapshot.
bool behaviorFlag(const LibrarySnapshotStore& store, BehaviorFlag field) { return store.behavior().get().*field; }
double behaviorNumber(const LibrarySnapshotStore& store, BehaviorNumber field) { return store.behavior().get().*field; }
bool triggerFlag(const LibrarySnapshotStore& store, TriggerFlag field) { return store.triggerSettings().get().*field; }
TriggerPresentation triggerPresentation(const LibrarySnapshotStore& store, TriggerPresentationField field) {
  return store.triggerSettings().get().*field;
}

// The writes resolve the current library themselves, not the store the control reads.
void setBehaviorFlag(bool value, BehaviorFlag field) {
  // The lambda captures this function's parameters by reference, so it must run before perform
  // returns and must not be stored.
  LibraryWrite::perform(behaviorWriteFailedLabel, LibraryWriteFeedback::shared(), {},
                        [&] { LibraryServices::updateBehavior(field, value); });
}
void setBehaviorNumber(double value, BehaviorNumber field) {
  LibraryWrite::perform(behaviorWriteFailedLabel, LibraryWriteFeedback::shared(), {},
                        [&] { LibraryServices::updateBehavior(field, value); });
}
void setTriggerFlag(bool value, TriggerFlag field) {
  LibraryWrite::perform(triggerSettingWriteFailedLabel, LibraryWriteFeedback::shared(), {},
                        [&] { LibraryServices::updateTriggerSetting(field, value); });
}
void setTriggerPresentation(TriggerPresentation value, TriggerPresentationField field) {
  LibraryWrite::perform(triggerSettingWriteFailedLabel, LibraryWriteFeedback::shared(), {},
                        [&] { LibraryServices::updateTriggerSetting(field, value); });
}

ui::Binding<bool> behaviorFlagBinding(const LibrarySnapshotStore& store, BehaviorFlag field) {
  // The getter holds a pointer because capturing `store` by value would read from a copy instead
  // of the live store. The setter needs only the field.
  const LibrarySnapshotStore* s = &store;
  return ui::Binding<bool>([s, field] { return behaviorFlag(*s, field); }, [field](bool v) { setBehaviorFlag(v, field); });
}
ui::Binding<double> behaviorNumberBinding(const LibrarySnapshotStore& store, BehaviorNumber field) {
  const LibrarySnapshotStore* s = &store;
  return ui::Binding<double>([s, field] { return behaviorNumber(*s, field); },
                             [field](double v) { setBehaviorNumber(v, field); });
}
ui::Binding<bool> triggerFlagBinding(const LibrarySnapshotStore& store, TriggerFlag field) {
  const LibrarySnapshotStore* s = &store;
  return ui::Binding<bool>([s, field] { return triggerFlag(*s, field); }, [field](bool v) { setTriggerFlag(v, field); });
}

}  // namespace quillmere
