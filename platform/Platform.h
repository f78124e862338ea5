// Platform: the one record through which program code reaches every platform interface. A process installs
// one at start-up (quillmere-sim and tests install the simulated desktop's); code reads Platform::current().
#pragma once

#include <memory>

namespace quillmere::platform {

class Clock;
class MainLoop;
// platform/foundation
class UserDefaultsSystem;
class NotificationCenter;
class DistributedNotificationCenter;
class FileLocations;
class Bundle;
class Localizer;
// platform/log
class SystemLog;
// platform/ax
class Accessibility;
// platform/cg
class WindowServer;
class EventSystem;
// platform/appkit
class Workspace;
class Screens;
class OwnApplication;
class Cursor;
class Sound;
class Pasteboard;
class HotKeys;
// platform/services
class LoginItems;
class IORegistry;
class Haptics;
class ProcessLauncher;
// platform/cloud
class CloudKit;
// platform/capture
class ScreenCapture;

struct Platform {
  // Non-owning: whoever installs the record keeps these alive for as long as it is installed.
  MainLoop* mainLoop{nullptr};
  const Clock* clock{nullptr};
  UserDefaultsSystem* defaults{nullptr};
  NotificationCenter* notifications{nullptr};
  DistributedNotificationCenter* distributedNotifications{nullptr};
  FileLocations* files{nullptr};
  Bundle* bundle{nullptr};
  Localizer* localizer{nullptr};
  SystemLog* systemLog{nullptr};
  Accessibility* accessibility{nullptr};
  WindowServer* windowServer{nullptr};
  EventSystem* events{nullptr};
  Workspace* workspace{nullptr};
  Screens* screens{nullptr};
  OwnApplication* ownApplication{nullptr};
  Cursor* cursor{nullptr};
  Sound* sound{nullptr};
  Pasteboard* pasteboard{nullptr};
  HotKeys* hotKeys{nullptr};
  LoginItems* loginItems{nullptr};
  IORegistry* ioRegistry{nullptr};
  Haptics* haptics{nullptr};
  ProcessLauncher* processLauncher{nullptr};
  CloudKit* cloud{nullptr};
  ScreenCapture* screenCapture{nullptr};

  // The installed record. Calling it before install() is a programming error (asserts).
  static Platform& current();
  static bool installed();
  // Installs `platform` for the process; pass nullptr to uninstall. Main thread, at start-up or in tests.
  static void install(Platform* platform);
  // The installed record's string table; one without a table (English defaults) when none is installed.
  static const Localizer& currentLocalizer();
};

// Installs a record for the life of a scope and puts the previous one back (tests).
class ScopedPlatform {
 public:
  explicit ScopedPlatform(Platform& platform);
  ~ScopedPlatform();
  ScopedPlatform(const ScopedPlatform&) = delete;
  ScopedPlatform& operator=(const ScopedPlatform&) = delete;

 private:
  Platform* previous_;
};

}  // namespace quillmere::platform
