/*
 * Turns a library snapshot into the analytics configurations for its custom items and its
 * departures from the defaults, and finds which of them may differ between two snapshots. Each
 * kind of item has its own adding function; configurationsFor runs them over one SnapshotView with
 * one KeyFilter and sorts the result by key. A full computation uses a filter that wants
 * everything, while a difference first derives a filter with changedKeys and then computes both
 * snapshots under it. Feature keys depend on what an id currently names, so a change of kind
 * spreads to the bindings, palette and cycles that may mention it.
 */
#include "kit/analytics/AnalyticsCustomizationSnapshot.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/backends/WindowControlBackend.h"
#include "kit/analytics/AnalyticsLibraryGraph.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "kit/vocabulary/AnalyticsActionNames.h"
#include "kit/vocabulary/BuiltinCycle.h"
#include "kit/vocabulary/DefaultPaletteActions.h"
#include "kit/vocabulary/DefaultShortcuts.h"
#include "kit/vocabulary/GestureVocabulary.h"
#include "kit/vocabulary/SwitcherShortcut.h"
#include "kit/vocabulary/WorkspaceContent.h"

namespace quillmere {

namespace {

using Configuration = AnalyticsConfiguration;
using Role = AnalyticsConfigurationRole;
using Value = AnalyticsPropertyValue;

// The trigger set's members other than the display switch, in case order, with their analytics words.
constexpr std::pair<WorkspaceTrigger, const char*> listedTriggers[] = {
    {WorkspaceTrigger::login, "login"},
    {WorkspaceTrigger::wake, "wake"},
    {WorkspaceTrigger::unlock, "unlock"},
    {WorkspaceTrigger::appLaunch, "app_launch"},
    {WorkspaceTrigger::windowOpens, "window_opens"},
};

bool hasTrigger(const WorkspaceContent& content, WorkspaceTrigger trigger) {
  return content.triggers && content.triggers->count(trigger) > 0;
}

std::string policyAnalyticsName(WorkspaceNonMemberPolicy policy) {
  return snakeCased(rawValue(policy));
}

// Reports a range instead of the exact count: 4 windows give "2_4", 5 give "5_9" and 10 or more
// give "10_plus".
std::string windowCountBucket(std::size_t count) {
  if (count == 0) return "0";
  if (count == 1) return "1";
  if (count <= 4) return "2_4";
  if (count <= 9) return "5_9";
  return "10_plus";
}

Value stringArray(const std::vector<std::string>& texts) { return Value::strings(texts); }

// The keys a computation makes configurations for: every key, or the listed ones (with every gesture
// key, or every cycle's, when those are asked for whole).
struct KeyFilter {
  bool all{false};
  bool gestures{false};
  bool cycles{false};
  std::set<std::string, std::less<>> keys;

  // Looks at `all` and the listed keys only. The gesture and cycle flags are tested by
  // addGestureBindings and addCycles themselves, so a new caller must do the same.
  bool wants(std::string_view key) const { return all || keys.count(key) != 0; }
};

using Workspace = LibraryRuntimeSnapshot::Workspace;
using IDCounts = std::unordered_map<std::string, std::size_t>;

// Uses find because operator[] would add a zero entry for each id asked about, and an id with no
// workspace must stay absent from the counts.
std::size_t countOf(const IDCounts& counts, const std::string& id) {
  auto it = counts.find(id);
  return it == counts.end() ? 0 : it->second;
}

// One snapshot as a computation reads it: its workspaces from `begin` to `end` are the stretch in which
// it differs from the other snapshot of a difference (the whole list without one), and `count` answers
// how many of all its workspaces have an action id.
struct SnapshotView {
  // Held by reference, as are the counts captured by the `count` functions built below, so a view
  // must not outlive the snapshot or the maps it was made over.
  const LibraryRuntimeSnapshot& s;
  std::size_t begin{0};
  std::size_t end{0};
  std::function<std::size_t(const std::string&)> count;
};

// What an id does (AnalyticsCustomizationSnapshot::featureKey), whether a workspace has it read from the view.
std::string featureKeyIn(const ActionID& id, const SnapshotView& v) {
  if (v.s.customLayouts.count(id)) return "custom_layout";
  if (v.count(id.rawValue()) != 0) return "workspace_restore";
  if (auto cycle = v.s.cycles.find(id); cycle != v.s.cycles.end()) return cycle->second.isBuiltin ? "cycle" : "custom_cycle";
  if (id.rawValue() == ActionID::gestureDisabledSentinel) return "disabled";
  if (AnalyticsLibraryGraph::isRegistered(id)) {
    if (auto name = AnalyticsAction(id).analyticsName()) return *name;
  }
  return "unknown";
}

// Keeps a shortcut's key apart from the key of the action it triggers, since a custom layout,
// cycle or workspace uses its raw id as its key.
constexpr std::string_view kShortcutKeyPrefix = "shortcut:";

nlohmann::json idArray(const std::vector<ActionID>& ids) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& id : ids) out.push_back(id.rawValue());
  return out;
}

void addCustomLayouts(const SnapshotView& v, const KeyFilter& filter, std::vector<Configuration>& out) {
  const auto add = [&](const ActionID& id, const LibraryRuntimeSnapshot::CustomLayout& layout) {
    const GridRect& r = layout.gridRect;
    out.emplace_back(id.rawValue(), "layout", Role::action,
                     AnalyticsProperties{{"grid_x", r.x}, {"grid_y", r.y}, {"grid_width", r.width}, {"grid_height", r.height}});
  };
  // Each layout has a key of its own, so the keys asked for are looked up rather than every layout.
  if (filter.all) {
    for (const auto& [id, layout] : v.s.customLayouts) add(id, layout);
    return;
  }
  // The filter mixes keys of several kinds, so a key that names no custom layout is simply passed
  // over here.
  for (const auto& key : filter.keys)
    if (auto it = v.s.customLayouts.find(ActionID(key)); it != v.s.customLayouts.end()) add(it->first, it->second);
}

void addShortcuts(const SnapshotView& v, const KeyFilter& filter, std::vector<Configuration>& out) {
  const LibraryRuntimeSnapshot& s = v.s;
  // The table that restoring the default shortcuts writes: the actions' defaults and the switcher's two.
  std::map<ActionID, KeyboardShortcut> defaults;
  for (const auto& [id, shortcut] : DefaultShortcuts::defaultKeyBindings()) defaults.emplace(id, shortcut);
  // emplace keeps the first value for an id, so an action's own default would win over a switcher
  // binding of the same name.
  for (const auto& b : SwitcherShortcut::defaultBindings())
    defaults.emplace(ActionID(b.name), KeyboardShortcut{b.keyCode, b.modifierFlags});
  std::set<ActionID> candidates;
  if (filter.all) {
    // Both sources are needed: the bindings show added and changed shortcuts, while the defaults
    // show the ones that were removed and so have no binding left. The set visits an id found in
    // both once.
    for (const auto& [id, _] : s.shortcutBindings) candidates.insert(id);
    for (const auto& [id, _] : defaults) candidates.insert(id);
  } else {
    // Only keys with the shortcut prefix concern this function; "shortcut:abc" yields the
    // candidate "abc".
    for (const auto& key : filter.keys)
      if (key.rfind(kShortcutKeyPrefix, 0) == 0) candidates.insert(ActionID(key.substr(kShortcutKeyPrefix.size())));
  }

  for (const auto& id : candidates) {
    auto bound = s.shortcutBindings.find(id);
    auto byDefault = defaults.find(id);
    bool isBound = bound != s.shortcutBindings.end();
    bool hasDefault = byDefault != defaults.end();
    // Happens for filtered runs: a non-default shortcut removed between two snapshots is still a
    // candidate in the later one, and an id whose kind changed may never have had a shortcut.
    if (!isBound && !hasDefault) continue;
    // A binding equal to its default is no customisation and is left out. An id with a default but
    // no binding goes on and is reported with "enabled" false and without key or modifiers.
    if (isBound && hasDefault && bound->second.keyCode == byDefault->second.keyCode &&
        bound->second.modifierFlags == byDefault->second.modifierFlags)
      continue;
    AnalyticsProperties values{{"feature_key", featureKeyIn(id, v)}, {"enabled", isBound}};
    std::optional<std::string> signature;
    if (isBound) {
      values["key_code"] = static_cast<std::int64_t>(bound->second.keyCode);
      values["modifiers"] = stringArray(AnalyticsCustomizationSnapshot::modifierNames(bound->second.modifierFlags));
      // The names cover just five modifier bits, so the raw flags are fingerprinted as well; two
      // bindings that differ in another bit would otherwise have the same values.
      signature = AnalyticsCustomizationSnapshot::fingerprint(nlohmann::json::array({bound->second.modifierFlags}));
    }
    out.emplace_back(std::string(kShortcutKeyPrefix) + id.rawValue(), "shortcut", Role::binding, std::move(values), signature);
  }
}

void addGestureBindings(const SnapshotView& v, const KeyFilter& filter, std::vector<Configuration>& out) {
  const LibraryRuntimeSnapshot& s = v.s;
  // Gestures are computed all together or not at all; single gesture keys in the filter are not
  // looked at.
  if (!filter.all && !filter.gestures) return;
  const GestureTriggerModifier trigger = s.triggerSettings.gestureTriggerModifier;
  const auto& levels = s.gestureLevels.levels;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const auto level = static_cast<std::int64_t>(i);
    // The first level has no auxiliary modifier whatever is stored there, the second has control
    // by default, and later levels have no default one.
    std::optional<GestureTriggerModifier> aux = i == 0 ? std::nullopt : levels[i].aux;
    std::optional<GestureTriggerModifier> defaultAux =
        i == 1 ? std::optional<GestureTriggerModifier>(GestureTriggerModifier::control) : std::nullopt;
    // Equal when both are absent or both hold the same value. The presence test comes first, so
    // `defaultAux` is dereferenced only when it is known to hold a value.
    bool auxIsDefault = aux.has_value() == defaultAux.has_value() &&
                        (!aux || static_cast<GestureTriggerModifier::Value>(*aux) ==
                                     static_cast<GestureTriggerModifier::Value>(*defaultAux));
    // Decided for each level. A trigger other than option makes every level customised, whereas a
    // changed auxiliary modifier affects its own level alone.
    bool customised = trigger != GestureTriggerModifier::option || !auxIsDefault;

    for (GestureType gesture : GestureType::allCases) {
      // Three cases follow. On a customised level each gesture with a binding or a default is
      // reported, because the keys that perform it have changed even where the action has not. On
      // an untouched level only a binding that differs from the default is reported. For example,
      // a gesture bound to its default action is skipped there, but appears once the trigger
      // modifier moves away from option.
      std::optional<ActionID> byDefault = GestureLevels::defaultActionID(gesture, level);
      std::optional<ActionID> bound;
      if (auto g = s.gestureMappings.find(std::string(gesture.rawValue())); g != s.gestureMappings.end()) {
        if (auto l = g->second.find(level); l != g->second.end()) bound = l->second;
      }
      std::optional<ActionID> effective;
      if (customised) {
        effective = bound ? bound : byDefault;
      } else if (bound && (!byDefault || *bound != *byDefault)) {
        effective = bound;
      }
      if (!effective) continue;

      AnalyticsProperties values{
          {"gesture", std::string(analyticsName(gesture))},
          {"level", level},
          {"feature_key", featureKeyIn(*effective, v)},
          {"trigger_modifier", std::string(trigger.rawValue())},
          {"aux_modifier", aux ? std::string(aux->rawValue()) : std::string("none")},
      };
      // The property is added only for a gesture switched off explicitly; for other gestures it is
      // absent, not true.
      if (bound && bound->rawValue() == ActionID::gestureDisabledSentinel) values["binding_enabled"] = false;
      // The values carry only a feature key, and two custom layouts share "custom_layout"; the raw
      // id in the signature tells them apart.
      auto signature = AnalyticsCustomizationSnapshot::fingerprint(nlohmann::json::array({effective->rawValue()}));
      out.emplace_back("gesture:" + std::string(gesture.rawValue()) + ":" + std::to_string(level), "gesture",
                       Role::binding, std::move(values), signature);
    }
  }
}

void addPalette(const SnapshotView& v, const KeyFilter& filter, std::vector<Configuration>& out) {
  const LibraryRuntimeSnapshot& s = v.s;
  if (!filter.wants("palette")) return;
  const auto& p = s.paletteConfig;
  // The default palette depends on the active backend, read now and not from the snapshot, so the
  // same snapshot can count as customised under one backend and not under the other.
  bool isLite = WindowControlBackend::isSystemEvents();
  // Order matters: the same actions rearranged count as a change. The expected position is 0.5
  // across and 0.0 down, without following the mouse.
  bool differs = p.orderedActionIDs != DefaultPaletteActions::defaultPaletteActionIDs(isLite) ||
                 p.customRelativeX != 0.5 || p.customRelativeY != 0.0 || p.followsMouse;
  if (!differs) return;
  std::vector<std::string> features;
  features.reserve(p.orderedActionIDs.size());
  for (const auto& id : p.orderedActionIDs) features.push_back(featureKeyIn(id, v));
  AnalyticsProperties values{
      {"ordered_features", stringArray(features)},
      {"position_column", AnalyticsCustomizationSnapshot::gridPosition(p.customRelativeX)},
      {"position_row", AnalyticsCustomizationSnapshot::gridPosition(p.customRelativeY)},
      {"follows_mouse", p.followsMouse},
  };
  // The values round the position to twelfths and reduce actions to feature keys, so the signature
  // holds the exact ones. Moving from 0.50 to 0.51 keeps column 6 (0.51 * 12 = 6.12) but changes
  // the signature. Following the mouse is not part of it, being reported exactly in the values.
  auto signature = AnalyticsCustomizationSnapshot::fingerprint(
      AnalyticsCustomizationSnapshot::PaletteSignature{p.orderedActionIDs, p.customRelativeX, p.customRelativeY});
  out.emplace_back("palette", "palette", Role::binding, std::move(values), signature);
}

// Compares the members in order with the built-in's defaults. An id that matches no built-in
// returns false, so custom cycles are always reported.
bool isUnchangedBuiltinCycle(const ActionID& id, const LibraryRuntimeSnapshot::CycleEntry& cycle) {
  for (const auto& builtin : BuiltinCycle::all()) {
    if (builtin.actionID() == id) return cycle.memberIDs == builtin.defaultMemberIDs();
  }
  return false;
}

void addCycles(const SnapshotView& v, const KeyFilter& filter, std::vector<Configuration>& out) {
  for (const auto& [id, cycle] : v.s.cycles) {
    // `filter.cycles` asks for every cycle because a member's feature key can change while the
    // cycle itself stays the same.
    if (!filter.cycles && !filter.wants(id.rawValue())) continue;
    if (isUnchangedBuiltinCycle(id, cycle)) continue;
    std::vector<std::string> features;
    features.reserve(cycle.memberIDs.size());
    for (const auto& member : cycle.memberIDs) features.push_back(featureKeyIn(member, v));
    AnalyticsProperties values{
        {"is_builtin", cycle.isBuiltin},
        {"member_features", stringArray(features)},
        {"member_count", static_cast<std::int64_t>(cycle.memberIDs.size())},
    };
    auto signature = AnalyticsCustomizationSnapshot::fingerprint(idArray(cycle.memberIDs));
    out.emplace_back(id.rawValue(), "cycle", Role::cycle, std::move(values), signature);
  }
}

void addWorkspace(const Workspace& workspace, std::vector<Configuration>& out) {
  const WorkspaceContent& c = workspace.content;
  std::vector<std::string> triggers;
  // The display trigger comes from the auto-apply flag and not from the trigger set, which is why
  // the table of listed triggers leaves it out.
  if (c.autoApplyOnTopologyMatch) triggers.emplace_back("display_configuration");
  for (const auto& [trigger, word] : listedTriggers)
    if (hasTrigger(c, trigger)) triggers.emplace_back(word);
  AnalyticsProperties values{
      {"window_count_bucket", windowCountBucket(c.slots.size())},
      {"display_count", static_cast<std::int64_t>(c.displayTopology ? c.displayTopology->displays.size() : 0)},
      {"launch_missing_apps", c.launchMissingApps.value_or(false)},
      {"non_member_policy", policyAnalyticsName(c.effectiveNonMemberPolicy())},
      {"triggers", stringArray(triggers)},
  };
  auto signature = AnalyticsCustomizationSnapshot::fingerprint(AnalyticsCustomizationSnapshot::WorkspaceSignature(c));
  out.emplace_back(workspace.actionID.rawValue(), "workspace", Role::action, std::move(values), signature);
}

void addWorkspaces(const SnapshotView& v, const KeyFilter& filter, std::vector<Configuration>& out) {
  const auto& list = v.s.workspaces;
  std::size_t first = 0;
  std::size_t last = list.size();
  if (!filter.all) {
    // The stretch alone, when it holds every workspace of every key asked for (they come in list order
    // either way).
    std::unordered_map<std::string_view, std::size_t> inStretch;
    for (std::size_t i = v.begin; i < v.end; ++i)
      if (filter.wants(list[i].actionID.rawValue())) ++inStretch[list[i].actionID.rawValue()];
    // Ids can repeat, and each workspace of a wanted key must be reported. If a key has two
    // workspaces and only one lies in the stretch, the counts are 2 and 1 and the whole list is
    // scanned. Keys of other kinds, such as "palette", normally count 0 on both sides and do not
    // force a scan.
    const bool stretchHoldsAll = std::all_of(filter.keys.begin(), filter.keys.end(), [&](const std::string& key) {
      auto it = inStretch.find(key);
      return v.count(key) == (it == inStretch.end() ? 0 : it->second);
    });
    if (stretchHoldsAll) {
      first = v.begin;
      last = v.end;
    }
  }
  for (std::size_t i = first; i < last; ++i)
    if (filter.wants(list[i].actionID.rawValue())) addWorkspace(list[i], out);
}

}  // namespace

nlohmann::json AnalyticsCustomizationSnapshot::PaletteSignature::toJSON() const {
  return nlohmann::json{{"actionIDs", idArray(actionIDs)}, {"x", x}, {"y", y}};
}

AnalyticsCustomizationSnapshot::WorkspaceSignature::WorkspaceSignature(const WorkspaceContent& content)
    : autoApply(content.autoApplyOnTopologyMatch),
      launchMissingApps(content.launchMissingApps.value_or(false)),
      policy(rawValue(content.effectiveNonMemberPolicy())) {
  // Encoding can throw for numbers JSON cannot hold; such a slot is kept as null here and the whole
  // signature then refuses to encode in toJSON(), so the workspace simply has no signature.
  for (WorkspaceSlot slot : content.slots) {
    // Gives every slot the same id, so slots that differ only by identity produce the same
    // signature.
    slot.id = UUID();
    auto& selector = slot.windowSelector;
    // Keeps only the title text that belongs to the match mode. For "contains" that is the
    // pattern, or the snapshot title when no pattern is set, so an implicit pattern and the same
    // one written out sign alike. In the other modes a leftover pattern is dropped.
    if (selector.titleMatch == WindowSelector::TitleMatch::contains) {
      if (!selector.titlePattern) selector.titlePattern = selector.titleSnapshot;
      selector.titleSnapshot.reset();
    } else {
      selector.titlePattern.reset();
    }
    slot.isFullScreen.reset();
    try {
      slots.push_back(slot.encode());
    } catch (const std::exception&) {
      slots.emplace_back(nullptr);
      encodable_ = false;
    }
  }
  if (content.displayTopology) {
    DisplayTopology topology = *content.displayTopology;
    // Display names are left out, so a renamed display does not change the signature.
    for (auto& display : topology.displays) display.name.reset();
    try {
      this->topology = topology.encode();
    } catch (const std::exception&) {
      encodable_ = false;
    }
  }
  if (content.autoApplyOnTopologyMatch) triggers.emplace_back(rawValue(WorkspaceTrigger::displayConfiguration));
  // Walking the fixed table gives the triggers one stable order; the order of a JSON array would
  // otherwise affect the fingerprint.
  for (const auto& [trigger, word] : listedTriggers)
    if (hasTrigger(content, trigger)) triggers.emplace_back(rawValue(trigger));
}

std::optional<nlohmann::json> AnalyticsCustomizationSnapshot::WorkspaceSignature::toJSON() const {
  if (!encodable_) return std::nullopt;
  nlohmann::json out{{"slots", slots},
                     {"autoApply", autoApply},
                     {"launchMissingApps", launchMissingApps},
                     {"triggers", triggers},
                     {"policy", policy}};
  // Added only when present, so a workspace without a topology has no such member rather than a
  // null one.
  if (topology) out["topology"] = *topology;
  return out;
}

namespace {

std::vector<Configuration> configurationsFor(const SnapshotView& snapshot, const KeyFilter& filter) {
  std::vector<Configuration> out;
  addCustomLayouts(snapshot, filter, out);
  addShortcuts(snapshot, filter, out);
  addGestureBindings(snapshot, filter, out);
  addPalette(snapshot, filter, out);
  addCycles(snapshot, filter, out);
  addWorkspaces(snapshot, filter, out);
  // Stable, so that two configurations of one key (two workspaces of one id) keep the snapshot's order.
  std::stable_sort(out.begin(), out.end(), [](const Configuration& a, const Configuration& b) { return a.key < b.key; });
  return out;
}

// The keys whose configuration may differ between two snapshots, found by what they do not share: the
// views' stretches of workspaces are where the lists differ.
KeyFilter changedKeys(const SnapshotView& b, const SnapshotView& a) {
  const LibraryRuntimeSnapshot& before = b.s;
  const LibraryRuntimeSnapshot& after = a.s;
  KeyFilter filter;
  // Ids whose kind (custom layout, workspace, cycle or built-in cycle) may differ: featureKey reads it, so
  // every configuration naming one may differ.
  std::set<std::string> kinds;

  // Maps that share their storage cannot differ, so the entry-by-entry comparison is skipped for
  // them; the shortcut bindings below do likewise.
  if (!before.customLayouts.shares(after.customLayouts)) {
    for (const auto& [id, layout] : before.customLayouts) {
      auto other = after.customLayouts.find(id);
      if (other == after.customLayouts.end()) kinds.insert(id.rawValue());
      // A layout with a new rectangle needs its own key only. Its id still names a custom layout,
      // so feature keys elsewhere stay the same and `kinds` is left alone.
      if (other == after.customLayouts.end() || !(other->second == layout)) filter.keys.insert(id.rawValue());
    }
    for (const auto& [id, layout] : after.customLayouts)
      if (!before.customLayouts.count(id)) {
        kinds.insert(id.rawValue());
        filter.keys.insert(id.rawValue());
      }
  }

  // A workspace's configuration is its own: only the elements of the stretches that the other does not
  // share can differ.
  const auto& wb = before.workspaces;
  const auto& wa = after.workspaces;
  // Elements are matched by address: a workspace both lists share is one object. One that merely
  // moved within the stretch is thus found on both sides and not reported, while a rewritten one
  // is a new object and puts its id in both sets below.
  std::unordered_set<const Workspace*> inBefore, inAfter;
  for (std::size_t i = b.begin; i < b.end; ++i) inBefore.insert(&wb[i]);
  for (std::size_t i = a.begin; i < a.end; ++i) inAfter.insert(&wa[i]);
  std::set<std::string> onlyBefore, onlyAfter;  // the ids of the elements one list holds alone
  for (std::size_t i = b.begin; i < b.end; ++i)
    if (!inAfter.count(&wb[i])) onlyBefore.insert(wb[i].actionID.rawValue());
  for (std::size_t i = a.begin; i < a.end; ++i)
    if (!inBefore.count(&wa[i])) onlyAfter.insert(wa[i].actionID.rawValue());
  for (const auto* ids : {&onlyBefore, &onlyAfter})
    for (const auto& id : *ids) {
      filter.keys.insert(id);
      // An id changes kind only when its last workspace goes or its first one comes. If two
      // workspaces have an id and one is deleted, the counts are 2 and 1, so the id still names a
      // workspace and only its own key is listed.
      if (onlyBefore.count(id) != onlyAfter.count(id) && (b.count(id) != 0) != (a.count(id) != 0)) kinds.insert(id);
    }

  if (!(before.cycles == after.cycles)) {
    for (const auto& [id, cycle] : before.cycles) {
      auto other = after.cycles.find(id);
      // Turning from built-in to custom, or back, is a change of kind too, since the feature key
      // moves between "cycle" and "custom_cycle".
      if (other == after.cycles.end() || other->second.isBuiltin != cycle.isBuiltin) kinds.insert(id.rawValue());
      if (other == after.cycles.end() || !(other->second == cycle)) filter.keys.insert(id.rawValue());
    }
    for (const auto& [id, cycle] : after.cycles)
      if (!before.cycles.count(id)) {
        kinds.insert(id.rawValue());
        filter.keys.insert(id.rawValue());
      }
  }

  if (!before.shortcutBindings.shares(after.shortcutBindings)) {
    for (const auto& [id, shortcut] : before.shortcutBindings) {
      auto other = after.shortcutBindings.find(id);
      if (other == after.shortcutBindings.end() || !(other->second == shortcut))
        filter.keys.insert(std::string(kShortcutKeyPrefix) + id.rawValue());
    }
    for (const auto& [id, shortcut] : after.shortcutBindings)
      if (!before.shortcutBindings.count(id)) filter.keys.insert(std::string(kShortcutKeyPrefix) + id.rawValue());
  }
  // A shortcut's configuration holds the feature key of its action, so it can change although the
  // binding did not. Ids without a shortcut do no harm: addShortcuts skips them.
  for (const auto& id : kinds) filter.keys.insert(std::string(kShortcutKeyPrefix) + id);

  // Any change of kind brings in all gestures, the palette and all cycles without searching which
  // of them name the id. This may select too much but leaves out none that does.
  filter.gestures = !kinds.empty() || before.triggerSettings.gestureTriggerModifier != after.triggerSettings.gestureTriggerModifier ||
                    !(before.gestureLevels == after.gestureLevels) || !(before.gestureMappings == after.gestureMappings);
  if (!kinds.empty() || !(before.paletteConfig == after.paletteConfig)) filter.keys.insert("palette");
  filter.cycles = !kinds.empty();
  return filter;
}

}  // namespace

// Defined here and not in the header, so the constructor and destructor are written below it,
// where the type is complete.
struct AnalyticsWorkspaceIDCounts::State {
  LibraryRuntimeSnapshot::Workspaces elements;  // the list counted, shared with it
  IDCounts counts;                              // by raw action id
};

AnalyticsWorkspaceIDCounts::AnalyticsWorkspaceIDCounts() : state(std::make_unique<State>()) {}
AnalyticsWorkspaceIDCounts::~AnalyticsWorkspaceIDCounts() = default;

namespace {

IDCounts countIDs(const LibraryRuntimeSnapshot::Workspaces& list, std::size_t begin, std::size_t end) {
  IDCounts counts;
  for (std::size_t i = begin; i < end; ++i) ++counts[list[i].actionID.rawValue()];
  return counts;
}

// Tests whether the counts belong to this very list, by shared elements and not by comparing
// contents.
bool counted(const AnalyticsWorkspaceIDCounts::State& state, const LibraryRuntimeSnapshot::Workspaces& list) {
  return LibraryRuntimeSnapshot::Workspaces::sharesAll(state.elements, list);
}

// Leaves `state` counting `after`: from `before` by the stretch in which the two differ, when it counted
// that; else from the whole list.
void countAfter(AnalyticsWorkspaceIDCounts::State& state, const LibraryRuntimeSnapshot::Workspaces& before,
                const LibraryRuntimeSnapshot::Workspaces& after, std::size_t head, std::size_t tail) {
  if (counted(state, after)) return;
  if (counted(state, before)) {
    // Takes out the old stretch, then adds the new one. With [A, B, C] becoming [A, D, C], head
    // and tail are 1, so B is removed and D added. The sizes are unsigned, so head plus tail must
    // not exceed the length of either list.
    for (std::size_t i = head; i < before.size() - tail; ++i) {
      // The lookup needs no check because the state counted `before`, so each id in it is present.
      // Ids that reach zero are erased so the map does not grow with deleted workspaces.
      auto it = state.counts.find(before[i].actionID.rawValue());
      if (--it->second == 0) state.counts.erase(it);
    }
    for (std::size_t i = head; i < after.size() - tail; ++i) ++state.counts[after[i].actionID.rawValue()];
  } else {
    state.counts = countIDs(after, 0, after.size());
  }
  // Done last, and needed by the next call: it recognises the counted list by these elements.
  // Counts and elements must change together.
  state.elements = after;
}

}  // namespace

std::vector<AnalyticsConfiguration> AnalyticsCustomizationSnapshot::configurations(const LibraryRuntimeSnapshot& snapshot) {
  KeyFilter everything;
  everything.all = true;
  const IDCounts counts = countIDs(snapshot.workspaces, 0, snapshot.workspaces.size());
  // With no other snapshot to compare to, the stretch is the whole list.
  const SnapshotView view{snapshot, 0, snapshot.workspaces.size(), [&](const std::string& id) { return countOf(counts, id); }};
  return configurationsFor(view, everything);
}

AnalyticsCustomizationSnapshot::Difference AnalyticsCustomizationSnapshot::changedConfigurations(const LibraryRuntimeSnapshot& before,
                                                                                                 const LibraryRuntimeSnapshot& after,
                                                                                                 AnalyticsWorkspaceIDCounts* counts) {
  // A write leaves the lists alike but for a stretch (the rows it touched): the shared start and end are
  // passed over by position.
  const auto& wb = before.workspaces;
  const auto& wa = after.workspaces;
  const auto [head, tail] = LibraryRuntimeSnapshot::Workspaces::sharedEnds(wb, wa);
  AnalyticsWorkspaceIDCounts::State own;
  // A caller that passes the same counts to successive differences pays only for the stretch that
  // changed, as long as each `before` is the previous `after`. Without them a fresh state is
  // filled for this call and dropped.
  AnalyticsWorkspaceIDCounts::State& state = counts ? *counts->state : own;
  // Must come before the views are used, as both of their count functions expect the state to
  // describe `after`.
  countAfter(state, wb, wa, head, tail);
  // The list before holds what the list after holds, but for the two stretches.
  const IDCounts stretchBefore = countIDs(wb, head, wb.size() - tail);
  const IDCounts stretchAfter = countIDs(wa, head, wa.size() - tail);
  const SnapshotView b{before, head, wb.size() - tail, [&](const std::string& id) {
                         // Works back from the later list. If the stretch [x] became [y], x counts
                         // 0 - 0 + 1 = 1 before and y counts 1 - 1 + 0 = 0. The subtraction cannot
                         // go below zero, since the stretch is part of the list counted.
                         return countOf(state.counts, id) - countOf(stretchAfter, id) + countOf(stretchBefore, id);
                       }};
  const SnapshotView a{after, head, wa.size() - tail, [&](const std::string& id) { return countOf(state.counts, id); }};
  const KeyFilter filter = changedKeys(b, a);
  // Both sides use one filter, which names what may differ, so a key can come out with equal
  // configurations on both sides. One that appears on a single side was added or removed.
  return Difference{configurationsFor(b, filter), configurationsFor(a, filter)};
}

std::string AnalyticsCustomizationSnapshot::featureKey(const ActionID& id, const LibraryRuntimeSnapshot& snapshot) {
  // Counts by walking the list, and only when the id is not a custom layout; for a single question
  // that avoids building a map of all ids.
  const SnapshotView view{snapshot, 0, snapshot.workspaces.size(), [&](const std::string& raw) {
                            return static_cast<std::size_t>(std::count_if(snapshot.workspaces.begin(), snapshot.workspaces.end(),
                                                                          [&](const Workspace& w) { return w.actionID.rawValue() == raw; }));
                          }};
  return featureKeyIn(id, view);
}

std::optional<std::string> AnalyticsCustomizationSnapshot::fingerprint(const nlohmann::json& value) {
  // Hashing the canonical text makes equal values give equal fingerprints; a value without such a
  // text has none.
  auto text = canonicalJSON(value);
  if (!text) return std::nullopt;
  return sha256Hex(*text);
}

std::optional<std::string> AnalyticsCustomizationSnapshot::fingerprint(const PaletteSignature& signature) {
  // JSON has no form for a non-finite number.
  if (!std::isfinite(signature.x) || !std::isfinite(signature.y)) return std::nullopt;
  return fingerprint(signature.toJSON());
}

std::optional<std::string> AnalyticsCustomizationSnapshot::fingerprint(const WorkspaceSignature& signature) {
  auto json = signature.toJSON();
  if (!json) return std::nullopt;
  return fingerprint(*json);
}

// Names follow the order of the table and not of the bits: flags with bits 17 and 20 set give
// "shift", "command". Other bits are ignored.
std::vector<std::string> AnalyticsCustomizationSnapshot::modifierNames(std::uint64_t flags) {
  static constexpr std::pair<int, const char*> bits[] = {
      {18, "control"}, {19, "option"}, {17, "shift"}, {20, "command"}, {23, "function"}};
  std::vector<std::string> names;
  for (const auto& [bit, name] : bits)
    if (flags & (std::uint64_t{1} << bit)) names.emplace_back(name);
  return names;
}

std::int64_t AnalyticsCustomizationSnapshot::gridPosition(double value) {
  // Infinity and NaN become 0 as well, so positive infinity does not land at the far edge as a
  // large finite value does. The test also keeps NaN out of the integer conversion.
  if (!std::isfinite(value) || value < 0) return 0;
  // Gives a step from 0 to 12: 0.5 becomes 6, 0.3 becomes 4 (3.6 rounded), and 1.7 is first cut to
  // 1.0 and becomes 12.
  return static_cast<std::int64_t>(std::round(std::min(value, 1.0) * 12.0));
}

}  // namespace quillmere
