// What a workspace holds: its window slots in order, the displays it was saved on, the display-change
// switch, whether a restore launches missing applications, and the workspace behaviour (triggers, the
// policy for other applications, the automatic-name mark). Plain values compared field by field without
// tolerance. The JSON form is the "content" of a workspace in a backup file; the library keeps the same
// fields in its own columns instead.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/appearance/GridRect.h"
#include "kit/vocabulary/ActionID.h"
#include "kit/vocabulary/AppIdentifier.h"
#include "kit/vocabulary/DisplayTopology.h"
#include "kit/vocabulary/UUID.h"
#include "kit/vocabulary/WorkspaceBehavior.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

struct WorkspaceDesktop {
  std::string uuid;
  std::int64_t ordinal{0};  // 1-based among the display's ordinary desktops
  friend bool operator==(const WorkspaceDesktop&, const WorkspaceDesktop&) = default;
};

struct WorkspaceSlot {
  UUID id;
  AppIdentifier app;
  NormalizedRect frameFraction;
  std::int64_t displayIndex{0};
  WindowSelector windowSelector;
  std::optional<platform::Rect> recordedFrame;
  std::optional<ActionID> placementLayoutID;
  std::optional<WorkspaceDesktop> desktop;
  std::optional<bool> isFullScreen;

  // "id" as the upper-case UUID text; optional members only when present. Throws DecodingError for a
  // number that is not finite.
  nlohmann::json encode() const;
  static WorkspaceSlot decode(const nlohmann::json& json);

  friend bool operator==(const WorkspaceSlot&, const WorkspaceSlot&) = default;
};

struct WorkspaceContent {
  std::vector<WorkspaceSlot> slots;
  std::optional<DisplayTopology> displayTopology;
  bool autoApplyOnTopologyMatch{false};
  std::optional<bool> launchMissingApps;
  std::optional<std::set<WorkspaceTrigger>> triggers;
  std::optional<WorkspaceNonMemberPolicy> nonMemberPolicy;
  std::optional<bool> automaticName;

  WorkspaceBehavior behavior() const { return {triggers, nonMemberPolicy, automaticName}; }

  bool restoresWhenAppsOpen() const;
  void setRestoresWhenAppsOpen(bool on);
  // Drops displayConfiguration, sets or clears `trigger`, stores an empty set as absent.
  void setTrigger(WorkspaceTrigger trigger, bool isOn);
  WorkspaceNonMemberPolicy effectiveNonMemberPolicy() const {
    return nonMemberPolicy.value_or(WorkspaceNonMemberPolicy::leave);
  }

  // Throws DecodingError for a number that is not finite; decoding throws DecodingError (or the
  // application identifier's JSON error) for a missing required member or a value of the wrong type.
  nlohmann::json encode() const;
  static WorkspaceContent decode(const nlohmann::json& json);

  friend bool operator==(const WorkspaceContent&, const WorkspaceContent&) = default;
};

}  // namespace quillmere
