// LibraryRuntimeSnapshot: the whole layout library as one immutable, typed value: trigger settings,
// behaviour switches, gesture levels and bindings, shortcut bindings, the palette, custom layouts,
// cycles and workspaces. The repository reads it from the database after every committed write, the
// store publishes it, and every engine and view reads it instead of the database. Equality is memberwise;
// maps compare whatever their order, lists element by element.
//
// Engines read the published value through LibraryRuntimeSnapshot::current(), from any thread: a shared,
// immutable snapshot, so a read costs one lock and one reference count, never a copy of the collections.
// The large collections (workspaces, custom layouts, shortcut bindings) are shared between copies of a
// snapshot (SharedCollections.h): copying a snapshot, as each rebuild and many readers do, copies none of
// their elements.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/appearance/GridRect.h"
#include "kit/library/LibrarySettings.h"
#include "kit/library/store/SharedCollections.h"
#include "kit/windows/TriggerExecutionSettings.h"
#include "kit/vocabulary/ActionID.h"
#include "kit/vocabulary/GestureVocabulary.h"
#include "kit/vocabulary/KeyboardShortcut.h"
#include "kit/vocabulary/WorkspaceContent.h"

namespace quillmere {

struct LibraryRuntimeSnapshot {
  using TriggerSettings = quillmere::TriggerSettings;
  using Behavior = BehaviorSettings;

  struct PaletteConfig {
    std::vector<ActionID> orderedActionIDs;
    double customRelativeX{0.5};
    double customRelativeY{0.0};
    bool followsMouse{false};
    friend bool operator==(const PaletteConfig&, const PaletteConfig&) = default;
  };

  struct CustomLayout {
    std::string name;
    GridRect gridRect;
    double createdAt{0};  // seconds since 1970
    double updatedAt{0};
    friend bool operator==(const CustomLayout&, const CustomLayout&) = default;
  };

  struct CycleEntry {
    std::string name;
    std::vector<ActionID> memberIDs;
    bool isBuiltin{false};
    std::int64_t sortOrder{0};
    friend bool operator==(const CycleEntry&, const CycleEntry&) = default;
  };

  struct Workspace {
    ActionID actionID;
    std::string name;
    WorkspaceContent content;
    double createdAt{0};  // seconds since 1970
    double updatedAt{0};
    friend bool operator==(const Workspace&, const Workspace&) = default;
  };

  using GestureMappings = GestureBindingTable;
  using ShortcutBindings = SharedMap<ActionID, KeyboardShortcut>;
  using CustomLayouts = SharedMap<ActionID, CustomLayout>;
  using Cycles = std::unordered_map<ActionID, CycleEntry>;
  using Workspaces = SharedList<Workspace>;

  TriggerSettings triggerSettings;
  Behavior behavior;
  GestureLevels gestureLevels{{GestureLevelConfig{}, GestureLevelConfig{GestureTriggerModifier::control}}};
  GestureMappings gestureMappings;
  ShortcutBindings shortcutBindings;
  PaletteConfig paletteConfig;
  CustomLayouts customLayouts;
  Cycles cycles;
  Workspaces workspaces;

  // The defaults, made once.
  static const LibraryRuntimeSnapshot& empty();

  // The snapshot the engines read: the published one of the library graph bound to this thread's current
  // work, or else the process-wide box's. Any thread; never waits for the main thread.
  static std::shared_ptr<const LibraryRuntimeSnapshot> current();
  // The current snapshot's presentation choices, as every engine acts on them (each instant while no
  // snapshot is published); no global resize animation.
  static TriggerExecutionSettings currentExecutionSettings();

  friend bool operator==(const LibraryRuntimeSnapshot&, const LibraryRuntimeSnapshot&) = default;
};

}  // namespace quillmere
