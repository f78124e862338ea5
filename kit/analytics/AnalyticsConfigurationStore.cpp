/*
 * Keeps one version entry per configuration key in memory and mirrors the whole map to the user
 * defaults as JSON text. The constructor decodes what is stored, lookups and removals then work on
 * the map alone, and hasChanges_ records that it has moved away from the stored copy. Changes
 * reach the defaults only when save() runs, so a caller that skips it loses them at exit.
 */
#include "kit/analytics/AnalyticsConfigurationStore.h"

#include <nlohmann/json.hpp>

#include "core/services/Logger.h"
#include "kit/vocabulary/UUID.h"
#include "platform/foundation/UserDefaults.h"

namespace quillmere {

namespace {

std::map<std::string, AnalyticsConfigurationStore::Entry> decodeEntries(const platform::DefaultsValue::Data& data) {
  auto json = nlohmann::json::parse(data.begin(), data.end(), nullptr, /*allow_exceptions=*/false);
  // With exceptions off, a failed parse gives a discarded value, which is not an object and so
  // ends here too.
  if (!json.is_object()) return {};
  std::map<std::string, AnalyticsConfigurationStore::Entry> entries;
  for (const auto& [key, value] : json.items()) {
    // One malformed entry drops the whole map, including entries already decoded, so a partly read
    // store is never returned.
    if (!value.is_object()) return {};
    auto id = value.find("id"), fingerprint = value.find("fingerprint"), origin = value.find("origin");
    if (id == value.end() || fingerprint == value.end() || origin == value.end() || !id->is_string() ||
        !fingerprint->is_string() || !origin->is_string())
      return {};
    entries[key] = {id->get<std::string>(), fingerprint->get<std::string>(), origin->get<std::string>()};
  }
  return entries;
}

}  // namespace

AnalyticsConfigurationStore::AnalyticsConfigurationStore(std::shared_ptr<platform::UserDefaults> defaults)
    : defaults_(std::move(defaults)) {
  if (!defaults_) return;
  if (auto data = defaults_->dataForKey(defaultsKey)) entries_ = decodeEntries(*data);
}

std::string AnalyticsConfigurationStore::newVersionID() { return UUID::random().uppercaseText(); }

AnalyticsConfigurationStore::Entry AnalyticsConfigurationStore::entry(const AnalyticsConfiguration& configuration) {
  auto it = entries_.find(configuration.key);
  // A known key with another fingerprint falls through to a new id; reusing the old one would let
  // a version stand for two fingerprints.
  if (it != entries_.end() && it->second.fingerprint == configuration.fingerprint) return it->second;
  return recordNewVersion(configuration.key, configuration.fingerprint, "existing");
}

AnalyticsConfigurationStore::Entry AnalyticsConfigurationStore::recordNewVersion(const std::string& key,
                                                                                 const std::string& fingerprint,
                                                                                 const std::string& origin) {
  Entry e{newVersionID(), fingerprint, origin};
  entries_[key] = e;
  hasChanges_ = true;
  return e;
}

void AnalyticsConfigurationStore::removeEntry(const std::string& key) {
  if (entries_.erase(key) > 0) hasChanges_ = true;
}

void AnalyticsConfigurationStore::removeEntries(const std::set<std::string>& keepingKeys) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (keepingKeys.count(it->first)) {
      ++it;
    } else {
      // erase returns the next element; advancing the erased iterator instead would be undefined.
      it = entries_.erase(it);
      hasChanges_ = true;
    }
  }
}

void AnalyticsConfigurationStore::save() {
  if (!hasChanges_) return;
  if (!defaults_) {
    hasChanges_ = false;
    return;
  }
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [key, e] : entries_)
    json[key] = {{"id", e.id}, {"fingerprint", e.fingerprint}, {"origin", e.origin}};
  std::string text;
  try {
    // dump throws when a string is not valid UTF-8, and keys and fingerprints come from callers.
    text = json.dump();
  } catch (const nlohmann::json::exception&) {
    Logger::warning("[ProductAnalytics] Could not encode configuration versions");
    return;
  }
  defaults_->set(defaultsKey, platform::DefaultsValue::Data(text.begin(), text.end()));
  hasChanges_ = false;
}

}  // namespace quillmere
