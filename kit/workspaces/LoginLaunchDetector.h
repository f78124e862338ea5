// Whether this launch is a login-item launch, read from the Apple event that launched the application:
// the open-application event carries a property parameter marking a login-item launch. Meaningful only
// while the launch event is current (during did-finish-launching); elsewhere the answer is false.
#pragma once

namespace quillmere {

class LoginLaunchDetecting {
 public:
  virtual ~LoginLaunchDetecting() = default;
  virtual bool isLaunchedAtLogin() const = 0;
};

struct LiveLoginLaunchDetector final : LoginLaunchDetecting {
  bool isLaunchedAtLogin() const override;
};

}  // namespace quillmere
