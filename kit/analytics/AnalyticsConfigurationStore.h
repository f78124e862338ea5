// AnalyticsConfigurationStore: the version id of every analytics configuration, kept across launches in
// the user defaults ("product_analytics_configuration_versions", one data value holding a JSON object
// from configuration key to {"id", "fingerprint", "origin"}). A version id stands for exactly one
// fingerprint of one key: when the fingerprint moves, the key gets a new id.
//
// Loaded once at construction and written only by save(), and only when something changed. Without user
// defaults it lives in memory. Main thread; owned by the analytics recorder.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "kit/vocabulary/AnalyticsConfiguration.h"

namespace quillmere {

namespace platform {
class UserDefaults;
}

class AnalyticsConfigurationStore {
 public:
  static constexpr const char* defaultsKey = "product_analytics_configuration_versions";

  struct Entry {
    std::string id;           // upper-case UUID text
    std::string fingerprint;  // the configuration fingerprint this version stands for
    std::string origin;       // "existing", "modified" or the change source
    friend bool operator==(const Entry&, const Entry&) = default;
  };

  // Reads the stored entries; anything missing or unreadable gives an empty store, silently.
  explicit AnalyticsConfigurationStore(std::shared_ptr<platform::UserDefaults> defaults);

  const std::map<std::string, Entry>& entries() const { return entries_; }
  bool hasChanges() const { return hasChanges_; }

  // The entry of the configuration's key when it holds the same fingerprint; otherwise a new version
  // (origin "existing") replaces it.
  Entry entry(const AnalyticsConfiguration& configuration);
  // A new version of `key` for `fingerprint`, recorded with `origin`.
  Entry recordNewVersion(const std::string& key, const std::string& fingerprint, const std::string& origin);
  void removeEntry(const std::string& key);
  void removeEntries(const std::set<std::string>& keepingKeys);
  // Writes the whole dictionary when something changed. Without defaults it only clears hasChanges; when
  // the entries cannot be encoded it logs a warning and keeps hasChanges for the next try.
  void save();

  // A new random version id.
  static std::string newVersionID();

 private:
  std::shared_ptr<platform::UserDefaults> defaults_;
  std::map<std::string, Entry> entries_;
  bool hasChanges_{false};
};

}  // namespace quillmere
