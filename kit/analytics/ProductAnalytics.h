// ProductAnalytics: the sink that usage events go to, as the library's change frame reports to it. This
// is the interface with a default that records nothing: the shared sink is neither configured nor
// enabled until the analytics service is built, and its customisation bookkeeping does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quillmere {

class ProductAnalytics {
 public:
  using PropertyValue = std::variant<std::string, std::int64_t, bool, std::vector<std::string>>;
  using Properties = std::map<std::string, PropertyValue>;

  enum class EventName { customizationChanged };
  static const char* name(EventName event) {
    switch (event) {
      case EventName::customizationChanged: return "customization_changed";
    }
    return "";
  }

  // One analysed configuration of the library (a custom layout, a shortcut, a level's gesture bindings,
  // the palette, a cycle, a workspace).
  struct Configuration {
    std::string key;
    std::string type;
    std::string role;
    std::vector<std::string> values;
    std::string fingerprint;
    friend bool operator==(const Configuration&, const Configuration&) = default;
  };

  ProductAnalytics() = default;
  virtual ~ProductAnalytics() = default;
  ProductAnalytics(const ProductAnalytics&) = delete;
  ProductAnalytics& operator=(const ProductAnalytics&) = delete;

  // Where events go: the event name and its merged properties.
  std::function<void(const std::string& event, const Properties& properties)> sendEvent;
  // Asked on the main thread before anything is sent.
  std::function<bool()> isEnabled{[] { return false; }};
  bool isConfigured{false};

  // The process-wide sink, made on first use.
  static ProductAnalytics& shared();

  // Sends one "customization_changed" per configuration created, updated or deleted between the lists.
  virtual void recordCustomizationChanges(const std::vector<Configuration>& before, const std::vector<Configuration>& after,
                                          const std::optional<std::string>& operation, const std::string& source);
  // Remembers the fingerprints of configurations not known yet, sending nothing.
  virtual void adoptExistingConfigurations(const std::vector<Configuration>& configurations);
  // When enabled: the common properties merged with `properties` (the given ones win), handed to sendEvent.
  void record(const std::string& event, const Properties& properties);
  virtual Properties commonProperties() const { return {}; }
};

}  // namespace quillmere
