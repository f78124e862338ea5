/*
 * Presents a simulated desktop as a platform workspace: each process is wrapped in a shared App
 * object, applications are started or brought forward on request, and desktop changes become
 * workspace notifications. An openApplication() request whose process is still launching waits in
 * pendingOpens_ until onDesktopChange() hears that the process finished launching or ended.
 * Notifications and completions are queued on the desktop's loop, so they arrive in the order they
 * were made. The queued closures hold a weak reference to alive_ and do nothing once the workspace
 * is destroyed.
 */
#include "platform/sim/SimWorkspace.h"

#include "platform/foundation/URLComponents.h"
#include "platform/sim/SimProcessRegistry.h"

#include <algorithm>
#include <cctype>

namespace quillmere::sim {

using platform::RunningApplicationRef;
using platform::WorkspaceError;

namespace {

// The cast carries the number over unchanged, so both enums must give the same policy the same
// value.
platform::ActivationPolicy toPlatform(ActivationPolicy p) { return static_cast<platform::ActivationPolicy>(p); }

}  // namespace

// One process as the workspace hands it out. Its reads go to the desktop; once the workspace (and with it
// the desktop it watched) is gone, it reads as terminated.
class SimWorkspace::App final : public platform::RunningApplication {
 public:
  // Identity is copied here so that it stays readable after the process or the workspace is gone.
  // State that can change, such as hidden or active, is read from the desktop on each call through
  // live().
  App(Desktop& desktop, std::weak_ptr<bool> alive, const Application& app)
      : desktop_(desktop),
        alive_(std::move(alive)),
        pid_(app.pid),
        bundleIdentifier_(app.bundleIdentifier),
        name_(app.name),
        url_(app.bundleURL),
        launchDate_(app.launchDate) {}

  pid_t processIdentifier() const override { return pid_; }
  // The desktop marks a missing identifier with an empty string, which becomes nullopt here; name
  // and URL follow the same rule.
  std::optional<std::string> bundleIdentifier() const override {
    if (bundleIdentifier_.empty()) return std::nullopt;
    return bundleIdentifier_;
  }
  std::optional<std::string> localizedName() const override {
    if (name_.empty()) return std::nullopt;
    return name_;
  }
  std::optional<std::string> bundleURL() const override {
    if (url_.empty()) return std::nullopt;
    return url_;
  }
  // A process that is gone reads as prohibited, so it cannot pass for a regular application in
  // menuBarOwningApplication().
  platform::ActivationPolicy activationPolicy() const override {
    const Application* a = live();
    return a ? toPlatform(a->policy) : platform::ActivationPolicy::prohibited;
  }
  std::optional<platform::WallTime> launchDate() const override { return launchDate_; }
  bool isFinishedLaunching() const override {
    const Application* a = live();
    return a && a->finishedLaunching;
  }
  bool isTerminated() const override { return live() == nullptr; }
  // live() comes first because it also tells whether desktop_ may still be used. With nobody
  // frontmost the optional is empty and compares unequal to pid_.
  bool isActive() const override { return live() && desktop_.frontmostPid() == pid_; }
  bool isHidden() const override {
    const Application* a = live();
    return a && a->hidden;
  }

  bool activate(uint32_t options) override {
    if (!live()) return false;
    if (options & platform::ActivationOptions::activateAllWindows) {
      // Every window comes forward, keeping their order among themselves.
      auto windows = desktop_.windowsOf(pid_);
      // Raising runs from the last window to the first, because each raised window lands in front
      // of the one before. With A, B, C listed front to back, raising C, B, A leaves A in front
      // again. Minimized windows stay minimized.
      for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (!(*it)->minimized) desktop_.raiseWindow((*it)->number);
    }
    return desktop_.activateApplication(pid_);
  }
  // The application carries these out after its own delays.
  bool hide() override { return live() && desktop_.requestApplicationHidden(pid_, true); }
  bool unhide() override { return live() && desktop_.requestApplicationHidden(pid_, false); }
  bool terminate() override { return live() && desktop_.requestQuit(pid_); }
  // Ends the process through quitApplication() at once, where terminate() files a request that the
  // application acts on.
  bool forceTerminate() override { return live() && desktop_.quitApplication(pid_); }

 private:
  // Gives the process record, or null when there is nothing to read. The order matters: desktop_
  // may dangle once alive_ has expired, so the token is tested before the reference is touched. A
  // record can outlast its process, hence the test of the terminated flag.
  const Application* live() const {
    if (alive_.expired()) return nullptr;
    const Application* a = desktop_.application(pid_);
    return a && !a->terminated ? a : nullptr;
  }

  // Valid only while alive_ has not expired; reach it after live() has answered.
  Desktop& desktop_;
  std::weak_ptr<bool> alive_;
  const pid_t pid_;
  const std::string bundleIdentifier_;
  const std::string name_;
  const std::string url_;
  const platform::WallTime launchDate_;
};

// The callback captures this, so the subscription must not outlive the workspace. alive_ and the
// other members are already initialised when this body runs, so a change reported from here on
// finds them ready.
SimWorkspace::SimWorkspace(Desktop& desktop) : desktop_(desktop), center_(&desktop.loop()) {
  subscription_ = desktop_.subscribe([this](const DesktopChange& change) { onDesktopChange(change); });
}

// Members are destroyed in reverse order of declaration, so alive_ expires before objects_,
// subscription_ and center_ go. App objects that callers still hold read as terminated from that
// moment.
SimWorkspace::~SimWorkspace() = default;

// Hands out one shared object per pid, so repeated lookups give the same pointer. Entries are kept
// after the process ends, which means a pid has to stand for one process for the workspace's whole
// life. The record is looked up before objects_ is indexed, since indexing would insert an empty
// slot for an unknown pid.
RunningApplicationRef SimWorkspace::object(pid_t pid) {
  const Application* app = desktop_.application(pid);
  if (!app) return nullptr;
  auto& slot = objects_[pid];
  if (!slot) slot = std::make_shared<App>(desktop_, alive_, *app);
  return slot;
}

std::vector<RunningApplicationRef> SimWorkspace::runningApplications() {
  std::vector<RunningApplicationRef> out;
  for (const Application* app : desktop_.runningApplications()) out.push_back(object(app->pid));
  return out;
}

// Refuses a terminated process, while object() accepts one as long as the desktop keeps its
// record; post() relies on that to attach the application to a termination notice.
RunningApplicationRef SimWorkspace::runningApplication(pid_t pid) {
  const Application* app = desktop_.application(pid);
  if (!app || app->terminated) return nullptr;
  return object(pid);
}

std::vector<RunningApplicationRef> SimWorkspace::runningApplications(std::string_view bundleIdentifier) {
  std::vector<RunningApplicationRef> out;
  for (const Application* app : desktop_.runningApplications())
    if (app->bundleIdentifier == bundleIdentifier) out.push_back(object(app->pid));
  // Only this lookup by identifier asks the registry. The full list and the lookup by pid stay
  // with the desktop's own processes.
  if (otherProcesses_)
    for (auto& other : otherProcesses_->others(bundleIdentifier)) out.push_back(std::move(other));
  return out;
}

RunningApplicationRef SimWorkspace::frontmostApplication() {
  // Goes through runningApplication(), so a frontmost pid whose process has ended gives null.
  auto pid = desktop_.frontmostPid();
  return pid ? runningApplication(*pid) : nullptr;
}

RunningApplicationRef SimWorkspace::menuBarOwningApplication() {
  // An accessory application that is active shows no menu bar of its own.
  auto front = frontmostApplication();
  if (front && front->activationPolicy() == platform::ActivationPolicy::regular) return front;
  return nullptr;
}

std::optional<std::string> SimWorkspace::urlForApplication(std::string_view bundleIdentifier) {
  // Applications without an identifier carry an empty string, so an empty query could match one of
  // them by accident.
  if (bundleIdentifier.empty()) return std::nullopt;
  // A running copy decides the URL, even when an installed one has the same identifier.
  if (const Application* app = desktop_.runningApplication(bundleIdentifier)) return app->bundleURL;
  const AppSpec* spec = desktop_.installedApplication(bundleIdentifier);
  if (!spec) return std::nullopt;
  return Desktop::bundleURL(*spec);
}

// Compares URLs as exact strings and takes the first match. Unless a new instance is asked for, a
// running process at that URL is reused and nothing is launched. A URL that matches nothing is
// ignored, as there is no completion to report to.
void SimWorkspace::openApplicationAt(std::string_view bundleURL, platform::OpenConfiguration configuration) {
  if (!configuration.createsNewApplicationInstance) {
    for (const Application* app : desktop_.runningApplications()) {
      if (app->bundleURL != bundleURL) continue;
      if (configuration.activates) desktop_.activateApplication(app->pid);
      return;
    }
  }
  for (const AppSpec* installed : desktop_.installedApplications()) {
    if (Desktop::bundleURL(*installed) != bundleURL) continue;
    // Works on a copy, so this launch's activation choice does not alter the installed spec.
    AppSpec spec = *installed;
    spec.activateOnLaunch = configuration.activates && !configuration.hides;
    desktop_.launchApplication(std::move(spec));
    return;
  }
}

namespace {

// The info values a bundle declares: its identifier, names and the ones its AppSpec adds (LSUIElement ...).
platform::Bundle bundleOf(const std::string& identifier, const std::string& name,
                          const std::optional<std::string>& displayName, const AppSpec* spec) {
  // The standard keys go in first and the spec's values are assigned over them, so a spec that
  // declares CFBundleName itself replaces the name given here.
  platform::DefaultsValue::Dictionary info{{"CFBundleIdentifier", identifier}, {"CFBundleName", name}};
  if (displayName) info.emplace("CFBundleDisplayName", *displayName);
  // The spec is null for an application that runs from a URL where nothing is installed.
  if (spec)
    for (const auto& [key, value] : spec->info)
      std::visit([&, &key = key](const auto& v) { info.insert_or_assign(key, platform::DefaultsValue(v)); }, value);
  return platform::Bundle(std::move(info), {});
}

}  // namespace

std::optional<platform::Bundle> SimWorkspace::bundle(std::string_view url) {
  // Two copies of one application live at two URLs: the bundle is the one installed there.
  const AppSpec* installed = nullptr;
  // The installed spec is only remembered at this point: a running application at the same URL
  // takes precedence, but still needs the spec for its extra info values.
  for (const AppSpec* spec : desktop_.installedApplications())
    if (Desktop::bundleURL(*spec) == url) {
      installed = spec;
      break;
    }
  for (const Application* app : desktop_.runningApplications())
    if (app->bundleURL == url) return bundleOf(app->bundleIdentifier, app->name, app->displayName, installed);
  if (installed) {
    // The bundle's name is the one its folder carries: "file:///Applications/<name>.app/".
    std::string name(url);
    if (name.size() > 5 && name.ends_with(".app/")) name.resize(name.size() - 5);
    // The split comes before the decoding, so an encoded slash inside the name is not taken for a
    // separator. Without a slash, rfind gives npos, and adding one wraps to 0, which keeps the
    // whole string.
    name = name.substr(name.rfind('/') + 1);
    // The URL is percent-encoded; the folder's name is not.
    if (auto decoded = platform::URLComponents::percentDecoded(name)) name = *decoded;
    return bundleOf(installed->bundleIdentifier, name, installed->displayName, installed);
  }
  return std::nullopt;
}

// Reuses a running process or launches the installed application. The result is queued at once
// when the process is up or nothing could be started; otherwise the completion waits in
// pendingOpens_ for completeOpens(). The completion may be empty.
void SimWorkspace::openApplication(std::string_view bundleIdentifier, platform::OpenConfiguration configuration,
                                   platform::OpenApplicationCompletion completion) {
  std::weak_ptr<bool> alive = alive_;
  // Uses this only during the call, to reach the loop. The queued closure keeps just the token,
  // the completion and the result, and drops the completion if the workspace is gone by then.
  auto finishLater = [this, alive](platform::OpenApplicationCompletion done,
                                   platform::Expected<RunningApplicationRef, WorkspaceError> result) {
    desktop_.loop().post([alive, done = std::move(done), result = std::move(result)] {
      if (alive.expired() || !done) return;
      done(result);
    });
  };
  pid_t pid = 0;
  if (const Application* running = desktop_.runningApplication(bundleIdentifier)) {
    pid = running->pid;
    // A process that is still launching skips this block and keeps its pid, so a second request
    // joins the wait below instead of starting a second copy.
    if (running->finishedLaunching) {
      if (configuration.activates) desktop_.activateApplication(pid);
      // Hiding follows activation, so a request for both ends hidden.
      if (configuration.hides) desktop_.setApplicationHidden(pid, true);
      finishLater(std::move(completion), object(pid));
      return;
    }
  } else if (const AppSpec* installed = desktop_.installedApplication(bundleIdentifier)) {
    AppSpec spec = *installed;
    spec.activateOnLaunch = configuration.activates && !configuration.hides;
    pid = desktop_.launchApplication(std::move(spec));
  }
  // Covers both an unknown identifier and a launch that gave no process, since launchApplication()
  // answers 0 for failure.
  if (pid == 0) {
    finishLater(std::move(completion),
                platform::unexpected(WorkspaceError{WorkspaceError::applicationNotFound,
                                                    "no application with the identifier \"" +
                                                        std::string(bundleIdentifier) + "\" is installed"}));
    return;
  }
  const Application* app = desktop_.application(pid);
  // The report that launching finished may already have passed for this process, so an entry in
  // pendingOpens_ could wait in vain.
  if (app && app->finishedLaunching) {
    // Launched at once (no delay).
    if (configuration.hides) desktop_.setApplicationHidden(pid, true);
    finishLater(std::move(completion), object(pid));
    return;
  }
  if (configuration.hides) {
    // Hidden as soon as it has launched.
    auto hideAfter = [this, pid, done = std::move(completion)](platform::Expected<RunningApplicationRef, WorkspaceError> r) {
      // Runs inside the closure that completeOpens() queues, after its check of alive, so this is
      // still valid. The application is hidden before the caller hears of it; a failed launch has
      // nothing to hide.
      if (r) desktop_.setApplicationHidden(pid, true);
      if (done) done(std::move(r));
    };
    pendingOpens_.push_back({pid, std::move(hideAfter)});
  } else {
    pendingOpens_.push_back({pid, std::move(completion)});
  }
}

// Takes out the entries waiting for this pid and queues the same outcome for each, in the order
// they were requested. An entry is answered once because it leaves pendingOpens_ here.
void SimWorkspace::completeOpens(pid_t pid, bool launched) {
  std::vector<PendingOpen> done;
  for (auto it = pendingOpens_.begin(); it != pendingOpens_.end();) {
    if (it->pid == pid) {
      done.push_back(std::move(*it));
      it = pendingOpens_.erase(it);
    } else {
      ++it;
    }
  }
  std::weak_ptr<bool> alive = alive_;
  for (auto& open : done) {
    platform::Expected<RunningApplicationRef, WorkspaceError> result =
        launched ? platform::Expected<RunningApplicationRef, WorkspaceError>(object(pid))
                 : platform::unexpected(WorkspaceError{WorkspaceError::launchFailed,
                                                       "the application ended before it finished launching"});
    desktop_.loop().post([alive, done = std::move(open.completion), result = std::move(result)] {
      if (alive.expired() || !done) return;
      done(result);
    });
  }
}

bool SimWorkspace::openURL(std::string_view url) {
  // A URL has a scheme: letters first, then letters, digits, "+", "-" or ".", then ":".
  auto colon = url.find(':');
  // Turns away an empty scheme and also makes sure that url[0] exists for the next test.
  if (colon == std::string_view::npos || colon == 0) return false;
  // The cast is needed because isalpha() is undefined for negative char values, which bytes
  // outside ASCII can be.
  if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
  for (size_t i = 1; i < colon; ++i) {
    char c = url[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  if (!desktop_.opensURLs()) return false;
  desktop_.openURL(std::string(url));
  return true;
}

bool SimWorkspace::isVoiceOverEnabled() const { return desktop_.voiceOverEnabled(); }

// Queues a notification with this workspace as its sender; a pid of 0 means that no application
// belongs to it. The application object is fetched now rather than at delivery, so it is attached
// even if the record disappears in between.
void SimWorkspace::post(const char* name, pid_t pid) {
  platform::Notification n;
  n.name = name;
  n.object = this;
  if (pid != 0)
    if (auto app = object(pid)) n.userInfo[kApplicationKey] = app;
  // On the main loop's own queue, so that notifications and completions keep the order they were made in.
  std::weak_ptr<bool> alive = alive_;
  desktop_.loop().post([this, alive, n = std::move(n)] {
    if (alive.expired()) return;
    center_.post(n);
  });
}

void SimWorkspace::onDesktopChange(const DesktopChange& change) {
  switch (change.event) {
    case DesktopEvent::applicationLaunched:
      post(kWillLaunchApplication, change.pid);
      break;
    case DesktopEvent::applicationFinishedLaunching:
      // Posted before the opens are completed, so observers learn of the launch before the
      // caller's completion runs.
      post(kDidLaunchApplication, change.pid);
      completeOpens(change.pid, true);
      break;
    case DesktopEvent::applicationTerminated:
      post(kDidTerminateApplication, change.pid);
      // Finds entries only if the process ended while launching; those of a finished launch were
      // taken out earlier.
      completeOpens(change.pid, false);
      break;
    case DesktopEvent::applicationActivated:
      post(kDidActivateApplication, change.pid);
      break;
    case DesktopEvent::applicationDeactivated:
      post(kDidDeactivateApplication, change.pid);
      break;
    case DesktopEvent::applicationHidden:
      post(kDidHideApplication, change.pid);
      break;
    case DesktopEvent::applicationShown:
      post(kDidUnhideApplication, change.pid);
      break;
    case DesktopEvent::windowFullScreenEntered:
    case DesktopEvent::windowFullScreenExited:
      // A full-screen window lives on a Space of its own: entering and leaving it switches Spaces.
      post(kActiveSpaceDidChange);
      break;
    default:
      break;
  }
}

void SimWorkspace::simulateSleep(Duration duration) {
  post(kWillSleep);
  std::weak_ptr<bool> alive = alive_;
  // The sleep is queued behind "will sleep", so observers hear of it before the clocks move. "Did
  // wake" is posted only after sleepMachine() returns.
  desktop_.loop().post([this, alive, duration] {
    if (alive.expired()) return;
    desktop_.loop().sleepMachine(duration);
    post(kDidWake);
  });
}

void SimWorkspace::simulateScreensSleep() { post(kScreensDidSleep); }

}  // namespace quillmere::sim
