// The repository's one read: the twelve tables into one LibraryRuntimeSnapshot.
#include <algorithm>
#include <stdexcept>
#include <unordered_map>

#include "core/services/Logger.h"
#include "kit/library/LibraryBindingRecords.h"
#include "kit/library/LibraryLayoutRecords.h"
#include "kit/library/LibrarySettingsRecords.h"
#include "kit/library/LibraryWorkspaceRecords.h"
#include "kit/library/WorkspaceSlotPlacementPayload.h"
#include "kit/library/store/SQLiteLibraryRepository.h"
#include "kit/library/store/SnapshotDecodeCache.h"
#include "kit/library/store/TolerantFetch.h"

namespace quillmere {

namespace {

template <typename R>
std::vector<R> readTable(DatabaseConnection& db, std::string_view orderBy = {}) {
  return fetchRowsSkippingDecodeFailures<R>(R::tableName, db, orderBy);
}

GestureTriggerModifier modifierOr(const std::string& text, GestureTriggerModifier fallback) {
  auto m = GestureTriggerModifier::fromRawValue(text);
  return m ? *m : fallback;
}

TriggerPresentation presentationOr(const std::string& text, TriggerPresentation fallback) {
  auto p = TriggerPresentation::fromRawValue(text);
  return p ? *p : fallback;
}

// A slot row's three JSON columns as a slot; the first column that does not decode gives its error.
std::optional<WorkspaceSlot> decodeSlot(const WorkspaceSlotRecord& row, SnapshotDecodeCache& cache, std::string& error) {
  WorkspaceSlot slot;
  slot.id = row.id();
  const WorkspaceSlotPlacementPayload* payload = nullptr;
  try {
    slot.app = cache.apps.get(row.appJSON, [](const std::string& text) { return nlohmann::json::parse(text).get<AppIdentifier>(); });
    payload = &cache.placements.get(row.placementJSON, [](const std::string& text) {
      auto decoded = WorkspaceSlotPlacementPayload::decode(text);
      if (!decoded) throw std::runtime_error(decoded.error().what());
      return std::move(*decoded);
    });
    slot.windowSelector = cache.windowSelectors.get(
        row.windowSelectorJSON, [](const std::string& text) { return WindowSelector::decode(nlohmann::json::parse(text)); });
  } catch (const std::exception& e) {
    error = e.what();
    return std::nullopt;
  }
  const auto& p = *payload;
  auto nonNegative = [](double v) { return v >= 0 ? v : 0.0; };  // NaN fails the test and becomes 0 too
  slot.frameFraction = NormalizedRect(p.x, p.y, nonNegative(p.width), nonNegative(p.height));
  slot.displayIndex = row.displayIndex;
  slot.recordedFrame = p.recordedFrame;
  if (p.placementLayoutID) slot.placementLayoutID = ActionID(*p.placementLayoutID);
  if (p.desktop) slot.desktop = WorkspaceDesktop{p.desktop->uuid, p.desktop->ordinal};
  slot.isFullScreen = p.isFullScreen;
  return slot;
}

}  // namespace

LibraryRuntimeSnapshot SQLiteLibraryRepository::snapshot(DatabaseConnection& db) {
  SnapshotDecodeCache cache;
  return snapshot(db, cache);
}

LibraryRuntimeSnapshot SQLiteLibraryRepository::snapshot(DatabaseConnection& db, SnapshotDecodeCache& cache) {
  LibraryRuntimeSnapshot s;

  auto triggerRows = readTable<TriggerSettingsRecord>(db);
  if (!triggerRows.empty()) {
    const auto& r = triggerRows.front();
    auto& t = s.triggerSettings;
    t.gestureTriggerModifier = modifierOr(r.gestureTriggerModifier, GestureTriggerModifier::option);
    t.triggerKeyboardEnabled = r.triggerKeyboardEnabled;
    t.triggerHotkeyEnabled = r.triggerHotkeyEnabled;
    t.triggerTrackpadGestureEnabled = r.triggerTrackpadGestureEnabled;
    t.triggerMouseGestureEnabled = r.triggerMouseGestureEnabled;
    t.triggerPaletteEnabled = r.triggerPaletteEnabled;
    t.gesturePresentation = presentationOr(r.gesturePresentation, TriggerPresentation::animated);
    t.keyboardPresentation = presentationOr(r.keyboardPresentation, TriggerPresentation::animated);
    t.palettePresentation = presentationOr(r.palettePresentation, TriggerPresentation::previewFirst);
  }

  auto behaviorRows = readTable<BehaviorRecord>(db);
  if (!behaviorRows.empty()) {
    const auto& r = behaviorRows.front();
    auto& b = s.behavior;
    b.linkedResizeEnabled = r.linkedResizeEnabled;
    b.pinchToCloseEnabled = r.pinchToCloseEnabled;
    b.dockGesturesEnabled = r.dockGesturesEnabled;
    b.dockPreviewsEnabled = r.dockPreviewsEnabled;
    b.gestureHapticsEnabled = r.gestureHapticsEnabled;
    b.paletteHapticsEnabled = r.paletteHapticsEnabled;
    b.dockGestureHapticsEnabled = r.dockGestureHapticsEnabled;
    b.dockPreviewHapticsEnabled = r.dockPreviewHapticsEnabled;
    b.dockPreviewShowDelay = r.dockPreviewShowDelay > 0 ? std::min(r.dockPreviewShowDelay, 1.0) : 0.0;
    b.switcherEnabled = r.switcherEnabled;
  }

  auto levelRows = readTable<GestureLevelRecord>(db);
  std::stable_sort(levelRows.begin(), levelRows.end(), [](const GestureLevelRecord& a, const GestureLevelRecord& b) {
    if (a.levelIndex != b.levelIndex) return a.levelIndex < b.levelIndex;
    return a.id() < b.id();
  });
  std::vector<GestureLevelConfig> levels;
  for (const auto& r : levelRows) {
    if (r.levelIndex < 0 || r.levelIndex >= static_cast<std::int64_t>(GestureLevels::maximumCount) ||
        r.levelIndex < static_cast<std::int64_t>(levels.size()))
      continue;
    while (static_cast<std::int64_t>(levels.size()) < r.levelIndex) levels.push_back({});
    GestureLevelConfig config;
    if (r.aux)
      if (auto m = GestureTriggerModifier::fromRawValue(*r.aux)) config.aux = *m;
    levels.push_back(config);
  }
  if (!levels.empty()) s.gestureLevels.levels = GestureLevels::normalized(std::move(levels));

  const auto levelCount = static_cast<std::int64_t>(s.gestureLevels.levels.size());
  for (auto& r : readTable<GestureBindingRecord>(db)) {
    if (r.levelIndex < 0 || r.levelIndex >= levelCount) continue;
    s.gestureMappings[r.gesture].insert_or_assign(r.levelIndex, ActionID(std::move(r.actionID)));
  }

  for (auto& r : readTable<ShortcutBindingRecord>(db)) {
    const std::int64_t key = std::clamp<std::int64_t>(r.keyCode, 0, 65535);
    s.shortcutBindings.insert_or_assign(
        ActionID(std::move(r.actionID)),
        KeyboardShortcut{static_cast<std::uint16_t>(key), static_cast<std::uint64_t>(r.modifierFlags)});
  }

  auto items = readTable<PaletteItemRecord>(db, "ORDER BY \"positionIndex\" ASC, \"actionID\" ASC");
  s.paletteConfig.orderedActionIDs.reserve(items.size());
  for (auto& r : items) s.paletteConfig.orderedActionIDs.emplace_back(std::move(r.actionID));

  auto prefs = readTable<PaletteLayoutPrefRecord>(db);
  if (!prefs.empty()) {
    s.paletteConfig.customRelativeX = prefs.front().customRelativeX;
    s.paletteConfig.customRelativeY = prefs.front().customRelativeY;
    s.paletteConfig.followsMouse = prefs.front().followsMouse;
  }

  auto layoutRows = readTable<LayoutRecord>(db);
  s.customLayouts.reserve(layoutRows.size());
  for (auto& r : layoutRows) {
    const GridRect* rect = nullptr;
    try {
      rect = &cache.gridRects.get(r.gridRectJSON, [](const std::string& text) {
        auto decoded = GridRect::fromJSONText(text);
        if (!decoded) throw std::runtime_error("grid rectangle");
        return *decoded;
      });
    } catch (const std::exception&) {
      continue;  // left out without a log line
    }
    s.customLayouts.insert_or_assign(ActionID(std::move(r.actionID)),
                                     LibraryRuntimeSnapshot::CustomLayout{std::move(r.name), *rect, r.createdAt, r.updatedAt});
  }

  auto cycleRows = readTable<CycleRecord>(db);
  auto stepRows = readTable<CycleStepRecord>(db);
  std::unordered_map<std::string, std::vector<const CycleStepRecord*>> stepsByCycle;
  for (const auto& step : stepRows) stepsByCycle[step.cycleActionID].push_back(&step);
  for (auto& r : cycleRows) {
    LibraryRuntimeSnapshot::CycleEntry entry{std::move(r.name), {}, r.isBuiltin != 0, r.sortOrder};
    if (auto it = stepsByCycle.find(r.actionID); it != stepsByCycle.end()) {
      auto steps = it->second;
      std::stable_sort(steps.begin(), steps.end(), [](const CycleStepRecord* a, const CycleStepRecord* b) {
        if (a->positionIndex != b->positionIndex) return a->positionIndex < b->positionIndex;
        return a->memberActionID < b->memberActionID;
      });
      entry.memberIDs.reserve(steps.size());
      for (const auto* step : steps) entry.memberIDs.emplace_back(step->memberActionID);
    }
    s.cycles.insert_or_assign(ActionID(std::move(r.actionID)), std::move(entry));
  }

  auto workspaceRows = readTable<WorkspaceRecord>(db);
  auto slotRows = readTable<WorkspaceSlotRecord>(db);
  std::unordered_map<UUID, std::vector<const WorkspaceSlotRecord*>> slotsByWorkspace;
  for (const auto& slot : slotRows) slotsByWorkspace[slot.workspaceID].push_back(&slot);
  s.workspaces.reserve(workspaceRows.size());
  for (auto& r : workspaceRows) {
    LibraryRuntimeSnapshot::Workspace w;
    w.actionID = ActionID(std::move(r.actionID));
    w.name = std::move(r.name);
    if (auto it = slotsByWorkspace.find(r.id()); it != slotsByWorkspace.end()) {
      auto slots = it->second;
      std::stable_sort(slots.begin(), slots.end(), [](const WorkspaceSlotRecord* a, const WorkspaceSlotRecord* b) {
        if (a->positionIndex != b->positionIndex) return a->positionIndex < b->positionIndex;
        return a->id() < b->id();
      });
      w.content.slots.reserve(slots.size());
      for (std::size_t index = 0; index < slots.size(); ++index) {
        std::string error;
        if (auto slot = decodeSlot(*slots[index], cache, error)) {
          w.content.slots.push_back(std::move(*slot));
        } else {
          Logger::error("SQLiteLibraryRepository.snapshot(): dropped an undecodable slot (workspace=" + r.id().uppercaseText() +
                        ", slotIndex=" + std::to_string(index) + "): " + error);
        }
      }
    }
    if (r.displayTopologyJSON) {
      try {
        w.content.displayTopology = cache.topologies.get(
            *r.displayTopologyJSON, [](const std::string& text) { return DisplayTopology::decode(nlohmann::json::parse(text)); });
      } catch (const std::exception&) {
        // A topology that does not decode leaves the workspace without one, silently.
      }
    }
    if (r.behaviorJSON) {
      try {
        const WorkspaceBehavior& b = cache.behaviors.get(
            *r.behaviorJSON, [](const std::string& text) { return WorkspaceBehavior::decode(nlohmann::json::parse(text)); });
        w.content.triggers = b.triggers;
        w.content.nonMemberPolicy = b.nonMemberPolicy;
        w.content.automaticName = b.automaticName;
      } catch (const std::exception& e) {
        Logger::error("SQLiteLibraryRepository.snapshot(): ignored undecodable workspace behavior (workspace=" +
                      r.id().uppercaseText() + "): " + e.what());
      }
    }
    w.content.autoApplyOnTopologyMatch = r.autoApplyOnTopologyMatch;
    w.content.launchMissingApps = r.launchMissingApps;
    w.createdAt = r.createdAt;
    w.updatedAt = r.updatedAt;
    s.workspaces.push_back(std::move(w));
  }
  cache.endRound();
  return s;
}

}  // namespace quillmere
