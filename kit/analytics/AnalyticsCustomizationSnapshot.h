// The analytics configurations of a library snapshot: every customisation that differs from the shipped
// defaults, described by coarse values and a fingerprint (custom layouts, keyboard shortcuts, gesture
// bindings per level, the palette, cycles, workspaces), sorted by key. The library never leaves the
// program; only these descriptions and their version ids do.
//
// Pure functions of the snapshot and the process-wide defaults (default shortcuts, default gesture
// actions and palette of the running flavour, the action registry). Main thread, like its callers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/vocabulary/ActionID.h"
#include "kit/vocabulary/AnalyticsConfiguration.h"

namespace quillmere {

struct LibraryRuntimeSnapshot;
struct WorkspaceContent;

// The action ids of the workspaces of the last list a difference was made for, counted: kept by a caller
// of changedConfigurations from one call to the next, so that each call costs what changed and not what
// the library holds. It holds that list's elements (so that an address it knows never names another).
// Main thread, like its callers.
class AnalyticsWorkspaceIDCounts {
 public:
  AnalyticsWorkspaceIDCounts();
  ~AnalyticsWorkspaceIDCounts();
  AnalyticsWorkspaceIDCounts(const AnalyticsWorkspaceIDCounts&) = delete;
  AnalyticsWorkspaceIDCounts& operator=(const AnalyticsWorkspaceIDCounts&) = delete;

  struct State;  // AnalyticsCustomizationSnapshot's own
  std::unique_ptr<State> state;
};

struct AnalyticsCustomizationSnapshot {
  AnalyticsCustomizationSnapshot() = delete;

  // The extra detail of a palette configuration: {"actionIDs": [...], "x": x, "y": y}.
  struct PaletteSignature {
    std::vector<ActionID> actionIDs;
    double x{0};
    double y{0};
    nlohmann::json toJSON() const;
  };

  // The extra detail of a workspace, normalised so that re-capturing the same windows (new slot ids,
  // renamed displays, a full-screen reading) does not change it.
  struct WorkspaceSignature {
    explicit WorkspaceSignature(const WorkspaceContent& content);
    // {"slots", "topology" (left out without one), "autoApply", "launchMissingApps", "triggers",
    // "policy"}; none when a slot or display holds a number that JSON cannot hold.
    std::optional<nlohmann::json> toJSON() const;

    std::vector<nlohmann::json> slots;  // each slot's own JSON form, normalised
    std::optional<nlohmann::json> topology;
    bool autoApply{false};
    bool launchMissingApps{false};
    std::vector<std::string> triggers;  // raw values, in case order
    std::string policy;

   private:
    bool encodable_{true};
  };

  // Sorted by key (plain string order; two of one key in the snapshot's order). Never fails.
  static std::vector<AnalyticsConfiguration> configurations(const LibraryRuntimeSnapshot& snapshot);

  // The configurations of two snapshots whose keys may differ between them, each list as configurations()
  // gives it with the other keys left out: every key whose configurations differ is in, with all its
  // configurations on each side. Made from what the snapshots do not share (a snapshot after a write
  // shares everything else with the one before), so it costs what changed. The action registry that
  // featureKey consults is read as it is now for both.
  struct Difference {
    std::vector<AnalyticsConfiguration> before;
    std::vector<AnalyticsConfiguration> after;
  };
  // `counts`, when given, is where the previous call left the ids it counted (of its `after` or `before`),
  // and where this one leaves them.
  static Difference changedConfigurations(const LibraryRuntimeSnapshot& before, const LibraryRuntimeSnapshot& after,
                                          AnalyticsWorkspaceIDCounts* counts = nullptr);

  // What an action id does, by the first rule that holds: a custom layout of the snapshot
  // "custom_layout", a workspace "workspace_restore", a cycle "cycle" (built in) or "custom_cycle", the
  // disabled-gesture sentinel "disabled", a registered action its analytics name, else "unknown".
  static std::string featureKey(const ActionID& id, const LibraryRuntimeSnapshot& snapshot);

  // SHA-256 of the canonical JSON of `value`; none when it cannot be written.
  static std::optional<std::string> fingerprint(const nlohmann::json& value);
  static std::optional<std::string> fingerprint(const PaletteSignature& signature);
  static std::optional<std::string> fingerprint(const WorkspaceSignature& signature);

  // "control" (bit 18), "option" (19), "shift" (17), "command" (20), "function" (23), in that order, for
  // each flag set; other bits ignored.
  static std::vector<std::string> modifierNames(std::uint64_t flags);
  // A relative position in twelfths: non-finite or negative 0, capped at 1.0, rounded half away from zero.
  static std::int64_t gridPosition(double value);
};

}  // namespace quillmere
