#include "kit/library/store/LibrarySnapshotStore.h"

namespace quillmere {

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
  // The fields always equal *published_, so it stands for reading them all.
  if (*published_ == *next) return false;
  published_ = next;
  const auto& n = *next;
  if (!(triggerSettings_.peek() == n.triggerSettings)) triggerSettings_.set(n.triggerSettings);
  if (!(behavior_.peek() == n.behavior)) behavior_.set(n.behavior);
  if (!(gestureLevels_.peek() == n.gestureLevels)) gestureLevels_.set(n.gestureLevels);
  if (!(gestureMappings_.peek() == n.gestureMappings)) gestureMappings_.set(n.gestureMappings);
  if (!(shortcutBindings_.peek() == n.shortcutBindings)) shortcutBindings_.set(n.shortcutBindings);
  if (!(paletteConfig_.peek() == n.paletteConfig)) paletteConfig_.set(n.paletteConfig);
  if (!(customLayouts_.peek() == n.customLayouts)) customLayouts_.set(n.customLayouts);
  if (!(cycles_.peek() == n.cycles)) cycles_.set(n.cycles);
  if (!(workspaces_.peek() == n.workspaces)) workspaces_.set(n.workspaces);
  box_.store(std::move(next));
  return true;
}

}  // namespace quillmere
