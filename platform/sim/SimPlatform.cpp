/*
 * Builds the simulated services around one desktop and one virtual loop, then copies their
 * addresses into the Platform record that the program reads. Construction order matters, because
 * later services take references or pointers to earlier ones: defaults need the files,
 * notifications and log, and the private functions need hot keys, cursor and accessibility.
 * Desktop activation changes flow back out as application notifications, and locking the screen
 * goes out on the distributed centre. The destructor withdraws whatever this object still has
 * installed globally.
 */
#include "platform/sim/SimPlatform.h"

#include <algorithm>
#include <iterator>

#include <stdexcept>

namespace quillmere::sim {

namespace {

// The system's own switching keys: 1 (Command-Tab) brings forward the application used last before the
// front one, 2 (Command-Shift-Tab) the one used longest ago, both judged by their windows' stacking;
// 27 (Command-grave) brings the front application's back-most window forward.
void systemSwitch(Desktop& desktop, int hotKey) {
  const std::optional<pid_t> front = desktop.frontmostPid();
  if (hotKey == 27) {
    if (!front) return;
    auto windows = desktop.windowsOf(*front);
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
      // The walk starts at the back, and the second test leaves out the window already in front.
      // With windows 10, 11, 12 from front to back and 12 minimized, 11 is focused; with a single
      // window nothing happens.
      if (!(*it)->minimized && it != std::prev(windows.rend())) {
        desktop.focusWindow((*it)->number);
        return;
      }
    }
    return;
  }
  if (hotKey != 1 && hotKey != 2) return;
  std::vector<pid_t> order;
  auto consider = [&](pid_t pid) {
    const Application* app = desktop.application(pid);
    if (!app || app->terminated || app->policy != ActivationPolicy::regular || (front && pid == *front)) return;
    if (std::find(order.begin(), order.end(), pid) == order.end()) order.push_back(pid);
  };
  // Applications with windows come first, in stacking order, and those without follow. With
  // windows of pids 5, 7, 9, 7, pid 5 in front and a windowless 11 also running, the order is 7,
  // 9, 11: key 1 activates 7 and key 2 activates 11.
  for (const AppWindow* window : desktop.windows()) consider(window->pid);
  for (const Application* app : desktop.runningApplications()) consider(app->pid);
  if (order.empty()) return;
  desktop.activateApplication(hotKey == 2 ? order.back() : order.front());
}

}  // namespace

namespace {

// A given root wins without a look at the environment. The throw leaves the constructor before
// anything is written to the record.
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
  // The defaults keep working through the loop, centre and log made above, so those three have to
  // exist by now.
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
    // Made after the workspace but declared before it, so the workspace, which is handed this raw
    // pointer, is destroyed first.
    processes_ = std::make_unique<SimProcessRegistry>(files_->root() / "Processes", bundle_->identifier());
    workspace_->setOtherProcesses(processes_.get());
  }
  screens_ = std::make_unique<SimScreens>(desktop_, notifications_.get());
  // An environment given as an empty map stays empty; only nullopt falls back to the environment
  // of this process.
  ownApplication_ = std::make_unique<SimOwnApplication>(
      desktop_, *bundle_, std::move(options.arguments),
      options.environment ? std::move(*options.environment) : SimOwnApplication::currentEnvironment());
  cursor_ = std::make_unique<platform::SimCursor>();
  sound_ = std::make_unique<platform::SimSound>();
  pasteboard_ = std::make_unique<platform::SimPasteboard>();
  loginItems_ = std::make_unique<platform::SimLoginItems>();
  ioRegistry_ = std::make_unique<platform::SimIORegistry>();
  ioRegistry_->addEntry(platform::SimIORegistry::forceTouchTrackpad());
  haptics_ = std::make_unique<platform::SimHaptics>();
  processLauncher_ = std::make_unique<platform::SimProcessLauncher>(loop_);
  cloud_ = std::make_unique<SimCloudKit>(files_->root() / "CloudKit", loop_,
                                         notifications_.get());
  screenCapture_ = std::make_unique<SimScreenCapture>(desktop_, *windowServer_);
  hotKeys_ = std::make_unique<SimHotKeys>(defaults_->standard(), loop_);
  events_->setHotKeys(hotKeys_.get());
  private_ = std::make_unique<SimPrivate>(desktop_, *hotKeys_, *cursor_, *accessibility_);
  // The capture refers to the desktop itself and not to this object, so the action depends only on
  // the desktop's lifetime.
  hotKeys_->systemHotKeyAction = [&desktop = desktop_](int hotKey) { systemSwitch(desktop, hotKey); };

  // The record owns nothing: these are plain addresses of members, filled in once they all exist.
  // One loop serves as both main loop and clock.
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
  record_.pasteboard = pasteboard_.get();
  record_.loginItems = loginItems_.get();
  record_.ioRegistry = ioRegistry_.get();
  record_.haptics = haptics_.get();
  record_.processLauncher = processLauncher_.get();
  record_.cloud = cloud_.get();
  record_.screenCapture = screenCapture_.get();
  record_.hotKeys = hotKeys_.get();

  // The subscription is the last member and so is destroyed first, while the notification centre
  // its callback uses is still there.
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
  // The flag changes before the post, so an observer reached by it already sees the screen as
  // locked. A repeated call returns above and posts nothing.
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

// This has to happen in the body, because the members are destroyed right after it. The address
// comparisons leave alone a record, loader or feed that someone else has installed in the
// meantime.
SimPlatform::~SimPlatform() {
  // Uninstall a record that is about to dangle.
  if (platform::Platform::installed() && &platform::Platform::current() == &record_) platform::Platform::install(nullptr);
  if (platform::PrivateLoader::installed() == private_.get()) platform::PrivateLoader::install(nullptr);
  if (platform::UpdateFeed::installed() == updateFeed_.get()) platform::UpdateFeed::install(nullptr);
}

}  // namespace quillmere::sim
