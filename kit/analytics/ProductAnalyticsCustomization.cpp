// The customisation events: changes between two configuration lists, adoption of the known state, and
// the configuration references of action events, with their version bookkeeping.
#include <set>

#include "kit/analytics/ProductAnalytics.h"

namespace quillmere {

namespace {

// Compares configuration lists key by key and turns each difference into a customization event,
// while keeping two records in step: the version entries and currentConfigurations_, the known
// configuration per key. The two adopt methods bring those records up to date without sending
// events, one from a full list and one from a difference. configurationReference looks a key up in
// that state and gives action events the role, id and origin of its version. When a list holds a
// key twice, the map built here keeps the first, because emplace does not overwrite.
std::map<std::string, AnalyticsConfiguration> indexed(const std::vector<AnalyticsConfiguration>& list) {
  std::map<std::string, AnalyticsConfiguration> out;
  for (const auto& configuration : list) out.emplace(configuration.key, configuration);
  return out;
}

}  // namespace

void ProductAnalytics::ensureCurrentConfigurations() {
  // Fills the map on first need, with an empty one when no configurations callback is set, so
  // callers may dereference the optional afterwards.
  if (!currentConfigurations_) currentConfigurations_ = indexed(configurations ? configurations() : std::vector<Configuration>{});
}

void ProductAnalytics::recordCustomizationChanges(const std::vector<Configuration>& before,
                                                  const std::vector<Configuration>& after,
                                                  const std::optional<std::string>& operation,
                                                  const std::string& source) {
  if (!isEnabled()) return;
  auto beforeByKey = indexed(before);
  auto afterByKey = indexed(after);
  ensureCurrentConfigurations();

  // The sorted union of both key sets visits a key once, and events go out in key order.
  std::set<std::string> keys;
  for (const auto& [key, _] : beforeByKey) keys.insert(key);
  for (const auto& [key, _] : afterByKey) keys.insert(key);

  for (const auto& key : keys) {
    auto b = beforeByKey.find(key);
    auto a = afterByKey.find(key);
    const Configuration* B = b == beforeByKey.end() ? nullptr : &b->second;
    const Configuration* A = a == afterByKey.end() ? nullptr : &a->second;
    if (B && A && *B == *A) continue;

    std::optional<std::string> previousID;
    // Read before the branches below, which remove or replace the entry for this key.
    if (B) previousID = versions().entry(*B).id;

    std::string id;
    if (!A) {
      versions().removeEntry(key);
      currentConfigurations_->erase(key);
      // A key without an after side came from the before side, so previousID is set here.
      id = *previousID;
    } else {
      // A change by the user is stored with the origin "modified"; another source, such as
      // "cascade", becomes the origin itself.
      std::string origin = source == "user" ? std::string("modified") : source;
      id = versions().recordNewVersion(key, A->fingerprint, origin).id;
      (*currentConfigurations_)[key] = *A;
    }

    const Configuration& described = A ? *A : *B;
    Properties properties{
        {"customization_type", described.type},
        {"operation", operation ? *operation : std::string(!B ? "create" : !A ? "delete" : "update")},
        {"change_source", source},
        {std::string(described.role.rawValue()) + "_config_id", id},
    };
    if (B && A) properties["previous_config_id"] = *previousID;

    std::set<std::string> names;
    if (B) for (const auto& [name, _] : B->values) names.insert(name);
    if (A) for (const auto& [name, _] : A->values) names.insert(name);
    std::vector<std::string> changed;
    // With before {a: 1, b: 2} and after {b: 3, c: 4}, this sends before_a, before_b, after_b and
    // after_c, and changed_fields lists a, b and c.
    for (const auto& name : names) {
      const PropertyValue* bv = nullptr;
      const PropertyValue* av = nullptr;
      if (B) if (auto it = B->values.find(name); it != B->values.end()) bv = &it->second;
      if (A) if (auto it = A->values.find(name); it != A->values.end()) av = &it->second;
      if (bv && av && *bv == *av) continue;
      if (bv) properties["before_" + name] = *bv;
      if (av) properties["after_" + name] = *av;
      changed.push_back(name);
    }
    // The configurations differ although their values match, so the difference lies outside values
    // and is named as a whole.
    if (changed.empty()) changed.emplace_back("structure");
    properties["changed_fields"] = PropertyValue::strings(changed);

    record(EventName::customizationChanged, properties);
  }
  versions().save();
}

void ProductAnalytics::adoptExistingConfigurations(const std::vector<Configuration>& list) {
  if (!isEnabled()) return;
  auto byKey = indexed(list);
  std::set<std::string> keys;
  for (const auto& configuration : list) {
    versions().entry(configuration);  // keeps a matching entry, else records an "existing" version
    keys.insert(configuration.key);
  }
  versions().removeEntries(keys);
  versions().save();
  currentConfigurations_ = std::move(byKey);
  adoptedLibrary_.reset();  // the known state is this list, whatever library it came from
}

void ProductAnalytics::adoptChangedConfigurations(const std::vector<Configuration>& before, const std::vector<Configuration>& after) {
  if (!isEnabled()) return;
  // Starts empty instead of calling configurations: the lists describe a difference, and keys in
  // neither of them stay as they are.
  if (!currentConfigurations_) currentConfigurations_.emplace();
  std::set<std::string> kept;
  for (const auto& configuration : after) {
    versions().entry(configuration);
    if (kept.insert(configuration.key).second) (*currentConfigurations_)[configuration.key] = configuration;
  }
  for (const auto& configuration : before) {
    if (kept.count(configuration.key)) continue;
    versions().removeEntry(configuration.key);
    currentConfigurations_->erase(configuration.key);
  }
  versions().save();
}

std::optional<ProductAnalytics::ConfigurationReference> ProductAnalytics::configurationReference(const std::string& key) {
  if (!isEnabled()) return std::nullopt;
  ensureCurrentConfigurations();
  auto it = currentConfigurations_->find(key);
  if (it == currentConfigurations_->end()) return std::nullopt;
  // entry can record a version when it finds no match, so the store is saved even on this lookup.
  auto entry = versions().entry(it->second);
  versions().save();
  return ConfigurationReference{it->second.role, entry.id, entry.origin};
}

}  // namespace quillmere
