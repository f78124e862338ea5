// SimPlatform: every platform interface implemented over one simulated desktop and one virtual main loop,
// assembled into a Platform record. Tests and quillmere-sim make one, install record() for as long as it
// lives, and drive the desktop and the loop.
//
//   VirtualMainLoop loop;
//   Desktop desktop(loop);
//   SimPlatform sim(loop, desktop, {.root = temporaryFolder});
//   ScopedPlatform installed(sim.record());
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileLocations.h"
#include "platform/foundation/Localizer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/log/SystemLog.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/appkit/AppleEvents.h"
#include "platform/appkit/Cursor.h"
#include "platform/appkit/Pasteboard.h"
#include "platform/appkit/Sound.h"
#include "platform/services/Haptics.h"
#include "platform/services/IORegistry.h"
#include "platform/services/LoginItems.h"
#include "platform/services/ProcessLauncher.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimCloudKit.h"
#include "platform/sim/SimEvents.h"
#include "platform/sim/SimHotKeys.h"
#include "platform/sim/SimOwnApplication.h"
#include "platform/sim/SimPrivate.h"
#include "platform/sim/SimProcessRegistry.h"
#include "platform/update/SoftwareUpdater.h"
#include "platform/sim/SimScreenCapture.h"
#include "platform/sim/SimScreens.h"
#include "platform/sim/SimWindowServer.h"
#include "platform/sim/SimWorkspace.h"

namespace quillmere::sim {

class SimPlatform {
 public:
  // The permission store's file under ROOT.
  static constexpr const char* permissionStoreName = "System Permissions";

  struct Options {
    // ROOT of the program's files. Empty: from the environment (QUILLMERE_HOME, XDG_DATA_HOME, HOME).
    std::filesystem::path root;
    // The program's arguments, its path first.
    std::vector<std::string> arguments{"quillmere"};
    // The program's environment; nullopt: this process's.
    std::optional<std::map<std::string, std::string>> environment;
    // The desktop starts the program as a login item (its launch event carries the login marker).
    bool launchedAtLogin{false};
    // This process is a running copy of the program: it registers under ROOT/Processes, so that other
    // copies on the same ROOT list it among their running applications (and it lists them).
    bool registersProcess{false};
  };

  // Throws std::runtime_error when no root is given and the environment names none.
  SimPlatform(platform::VirtualMainLoop& loop, Desktop& desktop, Options options);
  SimPlatform(platform::VirtualMainLoop& loop, Desktop& desktop) : SimPlatform(loop, desktop, Options{}) {}
  ~SimPlatform();
  SimPlatform(const SimPlatform&) = delete;
  SimPlatform& operator=(const SimPlatform&) = delete;

  // Every field filled; valid for the life of this object.
  platform::Platform& record() { return record_; }

  platform::VirtualMainLoop& loop() { return loop_; }
  Desktop& desktop() { return desktop_; }
  platform::NotificationCenter& notifications() { return *notifications_; }
  platform::DistributedNotificationCenter& distributedNotifications() { return *distributedNotifications_; }
  platform::SystemLog& systemLog() { return *systemLog_; }
  platform::FileLocations& files() { return *files_; }
  platform::UserDefaultsSystem& defaults() { return *defaults_; }
  platform::Bundle& bundle() { return *bundle_; }
  platform::Localizer& localizer() { return *localizer_; }
  SimAccessibility& accessibility() { return *accessibility_; }
  SimWindowServer& windowServer() { return *windowServer_; }
  SimEvents& events() { return *events_; }
  SimWorkspace& workspace() { return *workspace_; }
  SimScreens& screens() { return *screens_; }
  SimOwnApplication& ownApplication() { return *ownApplication_; }
  platform::SimCursor& cursor() { return *cursor_; }
  platform::SimSound& sound() { return *sound_; }
  platform::SimPasteboard& pasteboard() { return *pasteboard_; }
  SimHotKeys& hotKeys() { return *hotKeys_; }
  // The private window-server and application-services functions; not in the record: the full flavour
  // installs it as the process's PrivateLoader.
  SimPrivate& privateFunctions() { return *private_; }
  // The product's update feed as the simulated network answers it; installed by whoever starts the updater.
  platform::SimUpdateFeed& updateFeed() { return *updateFeed_; }
  // The open-application event the application host makes current while it delivers the launch.
  const platform::AppleEvent& launchEvent() const { return launchEvent_; }
  platform::SimLoginItems& loginItems() { return *loginItems_; }
  platform::SimIORegistry& ioRegistry() { return *ioRegistry_; }
  platform::SimHaptics& haptics() { return *haptics_; }
  platform::SimProcessLauncher& processLauncher() { return *processLauncher_; }
  // The cloud service; its containers live under ROOT/CloudKit unless moved (SimCloudKit::setRoot).
  SimCloudKit& cloud() { return *cloud_; }
  // Screenshots of the desktop's windows, gated by the window server's screen-capture preflight.
  SimScreenCapture& screenCapture() { return *screenCapture_; }

  // The user locks and unlocks the screen: the system posts "com.apple.screenIsLocked" and
  // "com.apple.screenIsUnlocked" on the distributed centre. False when the screen already is in that state.
  bool lockScreen();
  bool unlockScreen();
  bool isScreenLocked() const { return screenLocked_; }

 private:
  platform::VirtualMainLoop& loop_;
  Desktop& desktop_;
  // Declared in the order they are made; destroyed the other way round.
  std::unique_ptr<platform::NotificationCenter> notifications_;
  std::unique_ptr<platform::DistributedNotificationCenter> distributedNotifications_;
  std::unique_ptr<platform::SystemLog> systemLog_;
  std::unique_ptr<platform::FileLocations> files_;
  std::unique_ptr<platform::UserDefaultsSystem> defaults_;
  std::unique_ptr<platform::Bundle> bundle_;
  std::unique_ptr<platform::Localizer> localizer_;
  std::unique_ptr<SimAccessibility> accessibility_;
  std::unique_ptr<SimWindowServer> windowServer_;
  std::unique_ptr<SimEvents> events_;
  std::unique_ptr<SimProcessRegistry> processes_;  // before the workspace, which reads it
  std::unique_ptr<SimWorkspace> workspace_;
  std::unique_ptr<SimScreens> screens_;
  std::unique_ptr<SimOwnApplication> ownApplication_;
  std::unique_ptr<platform::SimCursor> cursor_;
  std::unique_ptr<platform::SimSound> sound_;
  std::unique_ptr<platform::SimPasteboard> pasteboard_;
  std::unique_ptr<platform::SimLoginItems> loginItems_;
  std::unique_ptr<platform::SimIORegistry> ioRegistry_;
  std::unique_ptr<platform::SimHaptics> haptics_;
  std::unique_ptr<platform::SimProcessLauncher> processLauncher_;
  std::unique_ptr<SimCloudKit> cloud_;
  std::unique_ptr<SimScreenCapture> screenCapture_;
  std::unique_ptr<SimHotKeys> hotKeys_;
  std::unique_ptr<SimPrivate> private_;
  std::unique_ptr<platform::SimUpdateFeed> updateFeed_{std::make_unique<platform::SimUpdateFeed>()};
  platform::AppleEvent launchEvent_;
  bool screenLocked_{false};
  platform::Platform record_;
  // Turns the program's own activation on the desktop into the application's did-become-active and
  // did-resign-active notifications (on the next turn, as the system delivers them).
  DesktopSubscription ownActivation_;
};

}  // namespace quillmere::sim
