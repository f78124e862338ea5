// sim::Desktop's public face: its listeners, construction, the notification of changes, the pointer,
// the keyboard's modifiers, the grants and their permission store. Displays, the Dock, applications,
// windows and their elements, and the window server's list have files of their own.
#include "platform/sim/Desktop.h"

#include <sstream>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileLocations.h"

namespace quillmere::sim {

// ---- Listeners ------------------------------------------------------------------------------------------

class DesktopListeners {
 public:
  uint64_t add(std::function<void(const DesktopChange&)> listener) {
    uint64_t id = nextId_++;
    listeners_.emplace(id, std::move(listener));
    return id;
  }
  void remove(uint64_t id) { listeners_.erase(id); }
  void notify(const DesktopChange& change) {
    // A listener may drop itself or others while being told; walk ids, look each one up afresh.
    std::vector<uint64_t> ids;
    ids.reserve(listeners_.size());
    for (const auto& [id, listener] : listeners_) ids.push_back(id);
    for (uint64_t id : ids) {
      auto it = listeners_.find(id);
      if (it == listeners_.end()) continue;
      auto listener = it->second;  // a copy: the entry may go while it runs
      listener(change);
    }
  }

 private:
  uint64_t nextId_{1};
  std::map<uint64_t, std::function<void(const DesktopChange&)>> listeners_;
};

DesktopSubscription::DesktopSubscription(std::weak_ptr<DesktopListeners> listeners, uint64_t id)
    : listeners_(std::move(listeners)), id_(id) {}

DesktopSubscription::DesktopSubscription(DesktopSubscription&& other) noexcept
    : listeners_(std::move(other.listeners_)), id_(other.id_) {
  other.id_ = 0;
}

DesktopSubscription& DesktopSubscription::operator=(DesktopSubscription&& other) noexcept {
  if (this != &other) {
    reset();
    listeners_ = std::move(other.listeners_);
    id_ = other.id_;
    other.id_ = 0;
  }
  return *this;
}

DesktopSubscription::~DesktopSubscription() { reset(); }

void DesktopSubscription::reset() {
  if (auto l = listeners_.lock(); l && id_) l->remove(id_);
  listeners_.reset();
  id_ = 0;
}

// ---- Construction ---------------------------------------------------------------------------------------

Desktop::Desktop(platform::VirtualMainLoop& loop)
    : loop_(loop), listeners_(std::make_shared<DesktopListeners>()), alive_(std::make_shared<bool>(true)) {
  AppSpec dockSpec;
  dockSpec.bundleIdentifier = kDockBundleIdentifier;
  dockSpec.name = "Dock";
  dockSpec.policy = ActivationPolicy::accessory;
  makeApplication(dockSpec, kDockPid);
  AppSpec ownSpec;
  ownSpec.bundleIdentifier = kOwnBundleIdentifier;
  ownSpec.name = "Quillmere";
  ownSpec.policy = ActivationPolicy::accessory;
  makeApplication(ownSpec, kOwnPid);
  for (pid_t pid : {kDockPid, kOwnPid}) apps_[pid].finishedLaunching = true;
  dockStripNumber_ = nextSystemWindowNumber_++;
}

Desktop::~Desktop() {
  for (auto& [pid, timer] : launchTimers_) timer.cancel();
  for (auto& [number, timer] : fullScreenTimers_) timer.cancel();
  for (auto& timer : requestTimers_) timer.cancel();
}

DesktopSubscription Desktop::subscribe(std::function<void(const DesktopChange&)> listener) {
  return DesktopSubscription(listeners_, listeners_->add(std::move(listener)));
}

void Desktop::notify(DesktopChange change) {
  // Every change is told after it is made, so moving the generation on here keeps the window server's
  // list current, also for listeners that read it while being told.
  if (changesServerList(change.event)) ++serverGeneration_;
  listeners_->notify(change);
}

bool Desktop::changesServerList(DesktopEvent event) const {
  switch (event) {
    case DesktopEvent::modifiersChanged: return false;
    // The pointer only matters to a Dock that shows while the pointer is over its place.
    case DesktopEvent::pointerMoved: return dock_.autoHide;
    default: return true;
  }
}

// ---- Pointer, keyboard, grants --------------------------------------------------------------------------

void Desktop::movePointer(Point p) {
  pointerPlaced_ = true;
  if (pointer_ == p) return;
  pointer_ = p;
  notify({DesktopEvent::pointerMoved});
}

void Desktop::setModifierFlags(uint64_t flags) {
  if (modifierFlags_ == flags) return;
  modifierFlags_ = flags;
  notify({DesktopEvent::modifiersChanged});
}

void Desktop::setAccessibilityTrusted(bool trusted) {
  if (accessibilityTrusted_ == trusted) return;
  accessibilityTrusted_ = trusted;
  savePermissionStore();
  notify({DesktopEvent::grantsChanged});
}

void Desktop::setScreenCaptureGranted(bool granted) {
  if (screenCaptureGranted_ == granted) return;
  screenCaptureGranted_ = granted;
  savePermissionStore();
  notify({DesktopEvent::grantsChanged});
}

void Desktop::setPostEventGranted(bool granted) {
  if (postEventGranted_ == granted) return;
  postEventGranted_ = granted;
  savePermissionStore();
  notify({DesktopEvent::grantsChanged});
}

void Desktop::openURL(std::string url) {
  openedURLs_.push_back(url);
  systemSettings_->open(url);
}

// ---- The permission store: one "key 0|1" line per grant and listing -----------------------------------

void Desktop::attachPermissionStore(std::filesystem::path file) {
  permissionStore_ = std::move(file);
  auto contents = platform::readWholeFile(*permissionStore_);
  if (!contents) {
    savePermissionStore();
    return;
  }
  std::istringstream lines(contents.value());
  std::string key;
  int value = 0;
  while (lines >> key >> value) {
    const bool on = value != 0;
    if (key == "accessibility") accessibilityTrusted_ = on;
    else if (key == "screenRecording") screenCaptureGranted_ = on;
    else if (key == "postEvent") postEventGranted_ = on;
    else if (key == "listed.accessibility") systemSettings_->setOwnListed(PrivacyPane::accessibility, on);
    else if (key == "listed.screenRecording") systemSettings_->setOwnListed(PrivacyPane::screenRecording, on);
  }
}

void Desktop::savePermissionStore() const {
  if (!permissionStore_) return;
  std::ostringstream out;
  out << "accessibility " << accessibilityTrusted_ << "\nscreenRecording " << screenCaptureGranted_ << "\npostEvent "
      << postEventGranted_ << "\nlisted.accessibility " << systemSettings_->isOwnListed(PrivacyPane::accessibility)
      << "\nlisted.screenRecording " << systemSettings_->isOwnListed(PrivacyPane::screenRecording) << '\n';
  // Private whatever the umask: the folder is ROOT, which holds the registry of the program's processes.
  (void)platform::FileLocations::createDirectories(permissionStore_->parent_path());
  // A store that cannot be written leaves the grants of this desktop as they are.
  (void)platform::writeFileAtomically(*permissionStore_, out.str());
}

}  // namespace quillmere::sim
