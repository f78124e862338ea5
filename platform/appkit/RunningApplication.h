// RunningApplication: one process of the workspace (NSRunningApplication). A reference with identity: the
// workspace hands out one object per process, and its reads are live (a terminated application reads so).
// Main thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/runloop/Clock.h"

namespace quillmere::platform {

// Raw values as the system's.
enum class ActivationPolicy { regular = 0, accessory = 1, prohibited = 2 };

// Options of activate().
struct ActivationOptions {
  static constexpr uint32_t activateAllWindows = 1;
  static constexpr uint32_t activateIgnoringOtherApps = 2;
};

class RunningApplication {
 public:
  virtual ~RunningApplication() = default;

  virtual pid_t processIdentifier() const = 0;
  virtual std::optional<std::string> bundleIdentifier() const = 0;
  virtual std::optional<std::string> localizedName() const = 0;
  // "file:///Applications/<name>.app/"
  virtual std::optional<std::string> bundleURL() const = 0;
  virtual ActivationPolicy activationPolicy() const = 0;
  virtual std::optional<WallTime> launchDate() const = 0;
  virtual bool isFinishedLaunching() const = 0;
  virtual bool isTerminated() const = 0;
  virtual bool isActive() const = 0;
  virtual bool isHidden() const = 0;

  // Each answers whether the request was made (false for a terminated application, or one that cannot
  // take it); the effects and their notifications follow.
  virtual bool activate(uint32_t options = 0) = 0;  // ActivationOptions bits
  virtual bool hide() = 0;
  virtual bool unhide() = 0;
  virtual bool terminate() = 0;
  virtual bool forceTerminate() = 0;
};

using RunningApplicationRef = std::shared_ptr<RunningApplication>;

}  // namespace quillmere::platform
