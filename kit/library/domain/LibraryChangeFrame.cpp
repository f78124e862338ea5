// The change frame round library writes, and its report to product analytics.
#include "core/services/AppEnvironment.h"
#include "kit/analytics/AnalyticsCustomizationSnapshot.h"
#include "kit/library/domain/LibraryEnvironment.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/library/sqlite/DatabaseQueue.h"

namespace quillmere {

namespace {
thread_local ProductAnalytics* boundAnalytics = nullptr;

using Configurations = std::vector<ProductAnalytics::Configuration>;

void reportGestureLevels(ProductAnalytics& sink, const GestureLevels& before, const GestureLevels& after,
                         const std::optional<std::string>& operation, const std::string& source,
                         const std::optional<std::string>& cascadeSource) {
  const auto& b = before.levels;
  const auto& a = after.levels;
  const std::size_t count = std::max(b.size(), a.size());
  auto auxName = [](const GestureLevelConfig& c) { return c.aux ? std::string(c.aux->rawValue()) : std::string("none"); };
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

void finish(SQLiteLibrary& library, ProductAnalytics* sink, const std::optional<Configurations>& beforeConfigurations,
            const std::optional<LibraryRuntimeSnapshot>& beforeSnapshot, const LibraryServices::AffectedKeys& affectedKeys,
            const std::optional<std::string>& operation, const std::string& source,
            const std::optional<std::string>& cascadeSource) {
  library.rebuildAndPublish();
  if (!sink || !beforeConfigurations || !beforeSnapshot) return;
  const LibraryRuntimeSnapshot after = library.snapshotStore().snapshot();
  const Configurations afterConfigurations = AnalyticsCustomizationSnapshot::configurations(after);
  auto keys = affectedKeys ? affectedKeys() : std::nullopt;
  if (!keys) {
    sink->recordCustomizationChanges(*beforeConfigurations, afterConfigurations, operation, source);
  } else {
    Configurations beforeIn, beforeOut, afterIn, afterOut;
    for (const auto& c : *beforeConfigurations) (keys->count(c.key) ? beforeIn : beforeOut).push_back(c);
    for (const auto& c : afterConfigurations) (keys->count(c.key) ? afterIn : afterOut).push_back(c);
    sink->recordCustomizationChanges(beforeIn, afterIn, operation, source);
    sink->recordCustomizationChanges(beforeOut, afterOut, std::nullopt, "cascade");
  }
  reportGestureLevels(*sink, beforeSnapshot->gestureLevels, after.gestureLevels, operation, source, cascadeSource);
  sink->adoptExistingConfigurations(afterConfigurations);
}
}  // namespace

LibraryServicesError::LibraryServicesError(Kind kind, std::string actionID, std::int64_t minimum)
    : std::runtime_error(kind == Kind::notFound             ? "notFound(" + actionID + ")"
                         : kind == Kind::cycleTooFewMembers ? "cycleTooFewMembers(minimum: " + std::to_string(minimum) + ")"
                                                            : std::string("cycleDuplicateMembers")),
      kind_(kind),
      actionID_(std::move(actionID)),
      minimum_(minimum) {}

LibraryServices::ScopedAnalytics::ScopedAnalytics(ProductAnalytics& sink) : previous_(boundAnalytics) { boundAnalytics = &sink; }
LibraryServices::ScopedAnalytics::~ScopedAnalytics() { boundAnalytics = previous_; }
ProductAnalytics* LibraryServices::taskLocalAnalytics() { return boundAnalytics; }

LibraryServices::Finisher LibraryServices::beginCustomizationChange(const std::string& source, std::optional<std::string> operation,
                                                                    AffectedKeys affectedKeys,
                                                                    std::optional<std::string> cascadeSource) {
  LibraryEnvironment& environment = LibraryEnvironment::current();
  SQLiteLibrary& library = environment.library();
  ProductAnalytics* sink = boundAnalytics;
  if (!sink && &environment.hotPathBox() == &SnapshotBox::shared() && !TestProcess::isActive()) sink = &ProductAnalytics::shared();

  std::optional<LibraryRuntimeSnapshot> beforeSnapshot;
  std::optional<Configurations> beforeConfigurations;
  if (sink) {
    try {
      beforeSnapshot = library.readSnapshot();
      beforeConfigurations = AnalyticsCustomizationSnapshot::configurations(*beforeSnapshot);
    } catch (const std::exception&) {
      beforeSnapshot.reset();
      beforeConfigurations.reset();
    }
  }
  auto done = std::make_shared<bool>(false);
  return [&library, sink, beforeConfigurations = std::move(beforeConfigurations), beforeSnapshot = std::move(beforeSnapshot),
          affectedKeys = std::move(affectedKeys), operation = std::move(operation), source,
          cascadeSource = std::move(cascadeSource), done] {
    if (*done) return;  // exactly once, even if called again
    *done = true;
    finish(library, sink, beforeConfigurations, beforeSnapshot, affectedKeys, operation, source, cascadeSource);
  };
}

void LibraryServices::commitCustomizationChange(SQLiteLibrary& library, ProductAnalytics* analytics,
                                                const std::optional<Configurations>& beforeConfigurations,
                                                const std::optional<LibraryRuntimeSnapshot>& beforeSnapshot,
                                                const std::optional<std::string>& operation, const std::string& source,
                                                const std::optional<std::string>& cascadeSource) {
  finish(library, analytics, beforeConfigurations, beforeSnapshot, {}, operation, source, cascadeSource);
}

}  // namespace quillmere
