/*
 * Holds each snapshot twice: split into nine observable fields, and whole in `published_`, the
 * same shared object that goes into the box. The constructor fills all of these from `initial`.
 * After that, publish() compares the incoming snapshot with `published_`, swaps that pointer, sets
 * the fields that differ and stores the box last.
 */
#include "kit/library/store/LibrarySnapshotStore.h"

#include <algorithm>
#include <iterator>

namespace quillmere {

// The shared empty snapshot is wrapped with a deleter that does nothing, as the pointer does not
// own it; any other `initial` is copied and need not outlive the call.
LibrarySnapshotStore::LibrarySnapshotStore(const LibraryRuntimeSnapshot& initial, SnapshotBox& hotPathBox)
    : triggerSettings_(initial.triggerSettings),
      behavior_(initial.behavior),
      gestureLevels_(initial.gestureLevels),
      gestureMappings_(initial.gestureMappings),
      shortcutBindings_(initial.shortcutBindings),
      paletteConfig_(initial.paletteConfig),
      customLayouts_(initial.customLayouts),
      cycles_(initial.cycles),
      workspaces_(initial.workspaces),
      box_(hotPathBox),
      published_(&initial == &LibraryRuntimeSnapshot::empty()
                     ? std::shared_ptr<const LibraryRuntimeSnapshot>(&LibraryRuntimeSnapshot::empty(),
                                                                     [](const LibraryRuntimeSnapshot*) {})
                     : std::make_shared<const LibraryRuntimeSnapshot>(initial)) {
  box_.store(published_);
}

LibraryRuntimeSnapshot LibrarySnapshotStore::snapshot() const {
  LibraryRuntimeSnapshot s;
  s.triggerSettings = triggerSettings_.get();
  s.behavior = behavior_.get();
  s.gestureLevels = gestureLevels_.get();
  s.gestureMappings = gestureMappings_.get();
  s.shortcutBindings = shortcutBindings_.get();
  s.paletteConfig = paletteConfig_.get();
  s.customLayouts = customLayouts_.get();
  s.cycles = cycles_.get();
  s.workspaces = workspaces_.get();
  return s;
}

bool LibrarySnapshotStore::publish(const LibraryRuntimeSnapshot& snapshot) {
  return publish(std::make_shared<const LibraryRuntimeSnapshot>(snapshot));
}

bool LibrarySnapshotStore::publish(std::shared_ptr<const LibraryRuntimeSnapshot> next) {
  if (!next) return false;
  // The fields always equal *published_, so it stands for reading them all; each field is compared
  // once, and the whole snapshot not again.
  const auto& was = *published_;
  const auto& n = *next;
  // All nine comparisons are finished before `published_` is replaced: `was` refers into the old
  // snapshot, which that assignment may free.
  const bool changed[] = {
      !(was.triggerSettings == n.triggerSettings), !(was.behavior == n.behavior),
      !(was.gestureLevels == n.gestureLevels),     !(was.gestureMappings == n.gestureMappings),
      !(was.shortcutBindings == n.shortcutBindings), !(was.paletteConfig == n.paletteConfig),
      !(was.customLayouts == n.customLayouts),     !(was.cycles == n.cycles),
      !(was.workspaces == n.workspaces)};
  if (std::none_of(std::begin(changed), std::end(changed), [](bool c) { return c; })) return false;
  // Observers told of a field may read the whole snapshot: it is the new one from the first on.
  published_ = next;
  // The indexes follow the order of `changed`: when only the cycles differ, changed[7] alone is
  // true and cycles_ alone is set.
  if (changed[0]) triggerSettings_.set(n.triggerSettings);
  if (changed[1]) behavior_.set(n.behavior);
  if (changed[2]) gestureLevels_.set(n.gestureLevels);
  if (changed[3]) gestureMappings_.set(n.gestureMappings);
  if (changed[4]) shortcutBindings_.set(n.shortcutBindings);
  if (changed[5]) paletteConfig_.set(n.paletteConfig);
  if (changed[6]) customLayouts_.set(n.customLayouts);
  if (changed[7]) cycles_.set(n.cycles);
  if (changed[8]) workspaces_.set(n.workspaces);
  // Code that runs during the sets above still finds the previous snapshot in the box, while
  // sharedSnapshot() already gives the new one.
  box_.store(std::move(next));
  return true;
}

}  // namespace quillmere
