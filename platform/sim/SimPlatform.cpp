#include "platform/sim/SimPlatform.h"

#include <stdexcept>

namespace quillmere::sim {

namespace {

std::filesystem::path resolveRoot(const std::filesystem::path& given) {
  if (!given.empty()) return given;
  auto root = platform::FileLocations::rootFromEnvironment();
  if (!root) throw std::runtime_error("no folder for the program's files: " + root.error().description());
  return root.value();
}

}  // namespace

SimPlatform::SimPlatform(platform::VirtualMainLoop& loop, Desktop& desktop, Options options)
    : loop_(loop), desktop_(desktop) {
  notifications_ = std::make_unique<platform::NotificationCenter>(&loop_);
  distributedNotifications_ = std::make_unique<platform::DistributedNotificationCenter>(loop_);
  systemLog_ = std::make_unique<platform::SystemLog>(&loop_);
  launchEvent_ = platform::AppleEvent::openApplication(options.launchedAtLogin);
  files_ = std::make_unique<platform::FileLocations>(resolveRoot(options.root));
  // The privacy grants live with the machine, not the process: every process of the program under this
  // ROOT (the screen-recording probe, a relaunch) reads the same store.
  if (!desktop_.permissionStore()) desktop_.attachPermissionStore(files_->root() / permissionStoreName);
  platform::UserDefaultsSystem::Options defaultsOptions;
  defaultsOptions.preferencesDirectory = files_->preferencesPath();
  defaultsOptions.mainLoop = &loop_;
  defaultsOptions.notificationCenter = notifications_.get();
  defaultsOptions.log = systemLog_.get();
  defaults_ = std::make_unique<platform::UserDefaultsSystem>(std::move(defaultsOptions));
  bundle_ = std::make_unique<platform::Bundle>();
  localizer_ = std::make_unique<platform::Localizer>(platform::Localizer::forBundle(*bundle_));
  accessibility_ = std::make_unique<SimAccessibility>(desktop_);
  windowServer_ = std::make_unique<SimWindowServer>(desktop_);
  events_ = std::make_unique<SimEvents>(desktop_);
  workspace_ = std::make_unique<SimWorkspace>(desktop_);
  if (options.registersProcess) {
    processes_ = std::make_unique<SimProcessRegistry>(files_->root() / "Processes", bundle_->identifier());
    workspace_->setOtherProcesses(processes_.get());
  }
  screens_ = std::make_unique<SimScreens>(desktop_, notifications_.get());
  ownApplication_ = std::make_unique<SimOwnApplication>(
      desktop_, *bundle_, std::move(options.arguments),
      options.environment ? std::move(*options.environment) : SimOwnApplication::currentEnvironment());
  cursor_ = std::make_unique<platform::SimCursor>();
  sound_ = std::make_unique<platform::SimSound>();
  loginItems_ = std::make_unique<platform::SimLoginItems>();
  ioRegistry_ = std::make_unique<platform::SimIORegistry>();
  ioRegistry_->addEntry(platform::SimIORegistry::forceTouchTrackpad());
  haptics_ = std::make_unique<platform::SimHaptics>();
  processLauncher_ = std::make_unique<platform::SimProcessLauncher>(loop_);
  cloud_ = std::make_unique<SimCloudKit>(files_->root() / "CloudKit", loop_,
                                         notifications_.get());
  hotKeys_ = std::make_unique<SimHotKeys>(defaults_->standard(), loop_);
  private_ = std::make_unique<SimPrivate>(desktop_, *hotKeys_, *cursor_, *accessibility_);

  record_.mainLoop = &loop_;
  record_.clock = &loop_;
  record_.defaults = defaults_.get();
  record_.notifications = notifications_.get();
  record_.distributedNotifications = distributedNotifications_.get();
  record_.files = files_.get();
  record_.bundle = bundle_.get();
  record_.localizer = localizer_.get();
  record_.systemLog = systemLog_.get();
  record_.accessibility = accessibility_.get();
  record_.windowServer = windowServer_.get();
  record_.events = events_.get();
  record_.workspace = workspace_.get();
  record_.screens = screens_.get();
  record_.ownApplication = ownApplication_.get();
  record_.cursor = cursor_.get();
  record_.sound = sound_.get();
  record_.loginItems = loginItems_.get();
  record_.ioRegistry = ioRegistry_.get();
  record_.haptics = haptics_.get();
  record_.processLauncher = processLauncher_.get();
  record_.cloud = cloud_.get();
  record_.hotKeys = hotKeys_.get();

  ownActivation_ = desktop_.subscribe([this](const DesktopChange& change) {
    if (change.pid != desktop_.ownPid()) return;
    if (change.event == DesktopEvent::applicationActivated)
      notifications_->postOnMainLoop(platform::Notification(platform::OwnApplication::didBecomeActiveNotification));
    else if (change.event == DesktopEvent::applicationDeactivated)
      notifications_->postOnMainLoop(platform::Notification(platform::OwnApplication::didResignActiveNotification));
  });
}

bool SimPlatform::lockScreen() {
  if (screenLocked_) return false;
  screenLocked_ = true;
  distributedNotifications_->post(platform::DistributedNotificationCenter::kScreenIsLocked);
  return true;
}

bool SimPlatform::unlockScreen() {
  if (!screenLocked_) return false;
  screenLocked_ = false;
  distributedNotifications_->post(platform::DistributedNotificationCenter::kScreenIsUnlocked);
  return true;
}

SimPlatform::~SimPlatform() {
  // Uninstall a record that is about to dangle.
  if (platform::Platform::installed() && &platform::Platform::current() == &record_) platform::Platform::install(nullptr);
  if (platform::PrivateLoader::installed() == private_.get()) platform::PrivateLoader::install(nullptr);
  if (platform::UpdateFeed::installed() == updateFeed_.get()) platform::UpdateFeed::install(nullptr);
}

}  // namespace quillmere::sim
