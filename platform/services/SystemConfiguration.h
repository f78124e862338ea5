// SystemConfiguration: the system's configuration store as the program reads it: the computer's name as
// the user set it in the system settings (SCDynamicStoreCopyComputerName without a store), which can be
// missing or empty. The process reads the installed one (current()); SimSystemConfiguration holds a name
// that tests and quillmere-sim set, and a default one stands in while none is installed. Thread-safe.
#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace quillmere::platform {

class SystemConfiguration {
 public:
  virtual ~SystemConfiguration() = default;
  // None when the system answers nothing.
  virtual std::optional<std::string> computerName() const = 0;

  // The installed configuration, else a simulated machine with the default name.
  static const SystemConfiguration& current();
  // Installs `configuration` for the process (none: uninstalls); the caller keeps it alive meanwhile.
  static void install(SystemConfiguration* configuration);
  static SystemConfiguration* installed();
};

class SimSystemConfiguration final : public SystemConfiguration {
 public:
  static constexpr const char* kDefaultComputerName = "Simulated Mac";

  std::optional<std::string> computerName() const override;
  void setComputerName(std::optional<std::string> name);

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> computerName_{kDefaultComputerName};  // guarded by mutex_
};

// Installs a configuration for the life of a scope and puts the previous one back.
class ScopedSystemConfiguration {
 public:
  explicit ScopedSystemConfiguration(SystemConfiguration& configuration);
  ~ScopedSystemConfiguration();
  ScopedSystemConfiguration(const ScopedSystemConfiguration&) = delete;
  ScopedSystemConfiguration& operator=(const ScopedSystemConfiguration&) = delete;

 private:
  SystemConfiguration* previous_;
};

}  // namespace quillmere::platform
