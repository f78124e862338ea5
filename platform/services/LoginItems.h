// LoginItems: the system's login-item registration of the main application (Service Management's main
// app service): its status, register, unregister, and the Login Items page of System Settings.
// SimLoginItems keeps the registration in memory and lets tests make the system refuse or ask for the
// user's approval. Thread-safe: the status may be read off the main thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Expected.h"

namespace quillmere::platform {

// The system's status values.
struct LoginItemStatusValue {
  static constexpr int notRegistered = 0;
  static constexpr int enabled = 1;
  static constexpr int requiresApproval = 2;
  static constexpr int notFound = 3;
};

class LoginItems {
 public:
  virtual ~LoginItems() = default;
  virtual int status() const = 0;
  // The error's description on failure.
  virtual Expected<void, std::string> registerMainApp() = 0;
  virtual Expected<void, std::string> unregisterMainApp() = 0;
  virtual void openSystemSettingsLoginItems() = 0;
};

class SimLoginItems final : public LoginItems {
 public:
  int status() const override;
  Expected<void, std::string> registerMainApp() override;
  Expected<void, std::string> unregisterMainApp() override;
  void openSystemSettingsLoginItems() override;

  // The simulated system's side.
  void setStatus(int status);
  // A register answers requiresApproval instead of enabled (the user must allow the item).
  void setRequiresApproval(bool requiresApproval);
  // The next registers (or unregisters) fail with this description; none: they succeed.
  int registerCount() const;
  int openSettingsCount() const;

 private:
  mutable std::mutex mutex_;
  // Guarded by mutex_.
  int status_{LoginItemStatusValue::notRegistered};
  bool requiresApproval_{false};
  std::optional<std::string> registerError_;
  std::optional<std::string> unregisterError_;
  int registerCount_{0};
  int unregisterCount_{0};
  int openSettingsCount_{0};
};

}  // namespace quillmere::platform
