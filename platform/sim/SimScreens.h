// SimScreens: the simulated desktop's displays as AppKit screens, display links ticking on the virtual
// main loop at each display's refresh rate, and the screen-parameters notification when the screens change.
#pragma once

#include <memory>
#include <vector>

#include "platform/appkit/Screens.h"
#include "platform/sim/Desktop.h"

namespace quillmere::platform {
class NotificationCenter;
}

namespace quillmere::sim {

class SimScreens final : public platform::Screens {
 public:
  // `notifications` is the process's centre, on which the screen-parameters notification is posted; null:
  // none is posted.
  SimScreens(Desktop& desktop, platform::NotificationCenter* notifications);
  ~SimScreens() override;

  std::vector<platform::Screen> screens() override;
  std::optional<platform::Screen> mainScreen() override;
  std::optional<platform::Screen> screen(uint32_t displayID) override;
  std::unique_ptr<platform::DisplayLink> makeDisplayLink(
      uint32_t displayID, std::function<void(const platform::DisplayLinkFrame&)> callback) override;
  bool screensHaveSeparateSpaces() override { return desktop_.screensHaveSeparateSpaces(); }

 private:
  class Link;
  platform::Screen makeScreen(const Display& display, double primaryHeight) const;
  void onDesktopChange(const DesktopChange& change);

  Desktop& desktop_;
  platform::NotificationCenter* notifications_;
  DesktopSubscription subscription_;
  std::vector<platform::Screen> last_;
  bool checkPosted_{false};
  std::shared_ptr<bool> alive_{std::make_shared<bool>(true)};
};

}  // namespace quillmere::sim
