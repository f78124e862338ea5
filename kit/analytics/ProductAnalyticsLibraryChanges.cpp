// The report of one library change as "customization_changed" events: the configurations before and
// after, split into the change's own keys and the cascade, and the gesture levels that changed.
#include "kit/analytics/AnalyticsCustomizationSnapshot.h"
#include "kit/analytics/ProductAnalytics.h"

namespace quillmere {

namespace {

using Configurations = std::vector<ProductAnalytics::Configuration>;

// Reports one library change in two steps: beginReport keeps the snapshot from before the change,
// and the function it returns is called with the snapshot from after it. That function sends the
// configuration differences, then the gesture levels, compared position by position here, and
// finally adopts the new library as the known state. adoptLibrary itself sends no events and only
// brings the known state and its version records up to date.
void reportGestureLevels(ProductAnalytics& sink, const GestureLevels& before, const GestureLevels& after,
                         const std::optional<std::string>& operation, const std::string& source,
                         const std::optional<std::string>& cascadeSource) {
  const auto& b = before.levels;
  const auto& a = after.levels;
  const std::size_t count = std::max(b.size(), a.size());
  auto auxName = [](const GestureLevelConfig& c) { return c.aux ? std::string(c.aux->rawValue()) : std::string("none"); };
  // Levels are matched by index alone: removing the first of three different levels gives updates
  // at 0 and 1 and a delete at 2.
  for (std::size_t i = 0; i < count; ++i) {
    std::string computed;
    if (i >= b.size())
      computed = "create";
    else if (i >= a.size())
      computed = "delete";
    else if (b[i] == a[i])
      continue;
    else
      computed = "update";
    if (!sink.isConfigured || !sink.isEnabled || !sink.isEnabled()) continue;
    // A given operation replaces the computed one, so it may not fit the level, for example
    // "update" for an added one; the size checks below keep the reads in range.
    const std::string sent = operation.value_or(computed);
    ProductAnalytics::Properties p;
    p["customization_type"] = std::string("gesture_level");
    p["operation"] = sent;
    p["level"] = static_cast<std::int64_t>(i);
    p["before_level_count"] = static_cast<std::int64_t>(b.size());
    p["after_level_count"] = static_cast<std::int64_t>(a.size());
    p["change_source"] = cascadeSource.value_or(source);
    if (sent != "create" && i < b.size()) p["before_aux_modifier"] = auxName(b[i]);
    if (sent != "delete" && i < a.size()) p["after_aux_modifier"] = auxName(a[i]);
    sink.record(ProductAnalytics::EventName::customizationChanged, p);
  }
}

}  // namespace

AnalyticsWorkspaceIDCounts& ProductAnalytics::workspaceIDCounts() {
  if (!workspaceIDCounts_) workspaceIDCounts_ = std::make_shared<AnalyticsWorkspaceIDCounts>();
  return *workspaceIDCounts_;
}

// The returned function holds this as a plain pointer, so the recorder must outlive it.
LibraryChangeReporter::Report ProductAnalytics::beginReport(const LibraryRuntimeSnapshot& before) {
  // The snapshot shares its collections, so keeping it costs little; the configurations are made at the
  // report, and only for what the change did not leave shared.
  return [this, before](const LibraryRuntimeSnapshot& after, const Change& change) {
    const auto difference = AnalyticsCustomizationSnapshot::changedConfigurations(before, after, &workspaceIDCounts());
    const Configurations& beforeConfigurations = difference.before;
    const Configurations& afterConfigurations = difference.after;
    auto keys = change.affectedKeys ? change.affectedKeys() : std::nullopt;
    // Without a key set, the whole difference is reported as the change's own.
    if (!keys) {
      recordCustomizationChanges(beforeConfigurations, afterConfigurations, change.operation, change.source);
    } else {
      Configurations beforeIn, beforeOut, afterIn, afterOut;
      for (const auto& c : beforeConfigurations) (keys->count(c.key) ? beforeIn : beforeOut).push_back(c);
      for (const auto& c : afterConfigurations) (keys->count(c.key) ? afterIn : afterOut).push_back(c);
      recordCustomizationChanges(beforeIn, afterIn, change.operation, change.source);
      // For keys outside the set the operation is worked out per key, and "cascade" is also stored
      // as the origin of their new versions.
      recordCustomizationChanges(beforeOut, afterOut, std::nullopt, "cascade");
    }
    reportGestureLevels(*this, before.gestureLevels, after.gestureLevels, change.operation, change.source,
                        change.cascadeSource);
    // Adoption follows the events: run earlier, it would enter the new configurations before
    // recordNewVersion could store them with their origin.
    adoptLibrary(after);
  };
}

void ProductAnalytics::adoptLibrary(const LibraryRuntimeSnapshot& library) {
  if (!isEnabled()) return;
  if (!adoptedLibrary_) {
    adoptExistingConfigurations(AnalyticsCustomizationSnapshot::configurations(library));
  } else {
    const auto difference = AnalyticsCustomizationSnapshot::changedConfigurations(*adoptedLibrary_, library, &workspaceIDCounts());
    adoptChangedConfigurations(difference.before, difference.after);
  }
  // Set after the branch, because adoptExistingConfigurations clears it. The next call can then
  // work from the difference alone.
  adoptedLibrary_ = library;
}

}  // namespace quillmere
