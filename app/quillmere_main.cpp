// quillmere: the program. On Linux it runs on the simulated desktop in real time: the probe switch answers
// first, before any other start-up step, and creates no window, log file or service; otherwise the launch
// phases run ("Full activation", then "Updater start") and the application main takes over until the
// program quits or is told to end by SIGTERM, SIGINT or SIGHUP, which it turns into the ordinary termination.
//
//   quillmere [--home DIR]     the program's files under DIR (else QUILLMERE_HOME, else the XDG folders)
//             [--icloud DIR]   the iCloud container's folder (else ROOT/CloudKit/IDENTIFIER)
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/backends/WindowControlBackend.h"
#include "core/services/Logger.h"
#include "core/services/ScreenRecordingPermission.h"
#include "fullkit/AppUpdater.h"
#include "fullkit/QuillmereFull.h"
#include "fullkit/TerminationSignalSources.h"
#include "fullkit/UpdaterMenuExtension.h"
#include "kit/analytics/AnalyticsHTTPSession.h"
#include "kit/app/AppDependencyContainer.h"
#include "kit/app/LaunchPhases.h"
#include "kit/app/QuillmereApp.h"
#include "kit/library/icloud/CloudBackupAvailability.h"
#include "platform/Platform.h"
#include "platform/foundation/SharedStateResets.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/private/PrivateLoader.h"
#include "platform/runloop/RealMainLoop.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimApplicationHost.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/SimRealTime.h"
#include "platform/ui/Node.h"
#include "platform/update/SoftwareUpdater.h"

extern "C" {
// Process-lifetime caches of the font libraries that draw the program's views, not leaks of ours.
const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libpango\nleak:libglib\nleak:libgobject\nleak:libharfbuzz\nleak:libcairo\n";
}
}

namespace {

using namespace quillmere;

// Answers the screen-recording probe as the platform reports the permission to a fresh process.
int answerScreenRecordingProbe(const std::vector<std::string>& arguments) {
  platform::VirtualMainLoop loop;
  sim::Desktop desktop(loop);
  sim::SimPlatform::Options options;
  options.arguments = arguments;
  std::unique_ptr<platform::TemporaryDirectory> scratch;
  if (!platform::FileLocations::rootFromEnvironment()) {
    // Nothing is written for the probe; a root is only needed to build the platform.
    scratch = std::make_unique<platform::TemporaryDirectory>("quillmere-probe");
    options.root = scratch->path();
  }
  sim::SimPlatform platform(loop, desktop, std::move(options));
  platform::ScopedPlatform installed(platform.record());
  ScreenRecordingGrantProbe::answerIfRequested(arguments, std::cout);
  return 0;
}

constexpr const char* kUsage =
    "usage: quillmere [--home DIR] [--icloud DIR]\n"
    "Runs the window-arrangement program on its simulated desktop until it quits or is told to end\n"
    "(SIGTERM, SIGINT or SIGHUP run its ordinary termination).\n"
    "\n"
    "  --home DIR     keep the program's files under DIR (else QUILLMERE_HOME, else the XDG folders)\n"
    "  --icloud DIR   keep the simulated iCloud under DIR (else ROOT/CloudKit); two programs on one DIR\n"
    "                 are two computers on one account\n"
    "  --help, -h     print this text and exit\n";

struct CommandLine {
  std::optional<std::string> home;
  std::optional<std::string> icloud;
  bool help{false};
  std::string error;
};

CommandLine parse(const std::vector<std::string>& arguments) {
  CommandLine line;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == "--help" || arguments[i] == "-h") {
      line.help = true;
    } else if (arguments[i] == "--home" && i + 1 < arguments.size()) {
      line.home = arguments[++i];
    } else if (arguments[i] == "--home") {
      line.error = "--home takes a folder";
    } else if (arguments[i] == "--icloud" && i + 1 < arguments.size()) {
      line.icloud = arguments[++i];
    } else if (arguments[i] == "--icloud") {
      line.error = "--icloud takes a folder";
    } else {
      line.error = "unknown argument " + arguments[i] + " (usage: quillmere [--home DIR] [--icloud DIR])";
    }
  }
  return line;
}

// Holds the termination signals back (pending, never lost) from before this copy registers, where other
// copies can see it and send it SIGTERM, until their owner is installed; lets them through when it ends.
class HeldTerminationSignals {
 public:
  HeldTerminationSignals() {
    sigemptyset(&set_);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set_, signal);
    ::pthread_sigmask(SIG_BLOCK, &set_, nullptr);
  }
  ~HeldTerminationSignals() { release(); }
  HeldTerminationSignals(const HeldTerminationSignals&) = delete;
  HeldTerminationSignals& operator=(const HeldTerminationSignals&) = delete;
  void release() {
    if (released_) return;
    released_ = true;
    ::pthread_sigmask(SIG_UNBLOCK, &set_, nullptr);
  }

 private:
  sigset_t set_{};
  bool released_{false};
};

int runProgram(const std::vector<std::string>& arguments, const CommandLine& line) {
  HeldTerminationSignals held;
  platform::RealMainLoop real;
  platform::VirtualMainLoop loop;
  sim::Desktop desktop(loop);
  desktop.addDisplay({1440, 900});
  sim::SimPlatform::Options options;
  if (line.home) options.root = *line.home;
  options.arguments = arguments;
  // Other copies on the same home see this one, and the newest asks the older ones to quit.
  options.registersProcess = true;
  sim::SimPlatform platform(loop, desktop, std::move(options));
  if (line.icloud) platform.cloud().setRoot(*line.icloud);
  // The program is the full flavour, signed for its iCloud container: it syncs and backs up.
  platform.ownApplication().setEntitlement("com.apple.developer.icloud-container-identifiers",
                                           platform::DefaultsValue(std::vector<std::string>{kICloudContainerIdentifier}));
  platform.ownApplication().setEntitlement("com.apple.developer.icloud-services",
                                           platform::DefaultsValue(std::vector<std::string>{"CloudKit"}));
  platform::ScopedPlatform installed(platform.record());
  // Usage events go to the analytics service of the settings, over libcurl.
  AnalyticsHTTPSession analytics(loop);
  AnalyticsHTTPSession::ScopedShared analyticsInstalled(analytics);

  // The one owner of SIGTERM, SIGINT and SIGHUP, from before the launch phases (the switcher takeover of
  // the full flavour registers its emergency restore with it): a signal runs the ordinary termination, as
  // the menu's Quit does, on the main loop.
  TerminationSignalOwner::Options signalOptions;
  signalOptions.mainLoop = &real;
  // Set by the loop's first turn, and by the start of the termination, read by the signals' thread.
  std::atomic<bool> loopTurned{false};
  std::atomic<bool> terminating{false};
  signalOptions.hasMainLoopTurned = [&loopTurned] { return loopTurned.load(); };
  signalOptions.isTerminating = [&terminating] { return terminating.load(); };
  auto removeSignalOwner = TerminationSignalOwner::install(
      [&platform] { platform.ownApplication().terminate(); }, std::move(signalOptions));
  struct RemoveOnExit {
    std::function<void()> remove;
    ~RemoveOnExit() { remove(); }
  } signalOwner{std::move(removeSignalOwner)};
  // A signal sent since this copy registered reaches the owner now.
  held.release();

  // The simulated system's private functions and update feed stand in for the real ones.
  ScopedWindowControlBackend backend(WindowControlBackend::current());
  platform::ScopedPrivateLoader loader(platform.privateFunctions());
  platform::UpdateFeed::install(&platform.updateFeed());
  LaunchPhases::run([] { QuillmereFull::activate(); },
                    [] { AppUpdater::start(UpdaterMenuExtension::liveEnvironment()); });

  sim::SimApplicationHost app(platform);
  // The application's terminate() (the menu's Quit, a newer copy's request, a signal) ends the program on
  // the next turn through the host's shut-down: the delegate's termination, then the will-terminate
  // observers.
  platform.ownApplication().setTerminationHandler([&app, &terminating] {
    terminating = true;
    app.terminate();
  });
  sim::SimRealTimeDriver driver(real, loop);

  QuillmereApp::Application application;
  application.host = &app.host();
  application.launch = [&](platform::ApplicationDelegate& delegate) { app.launch(delegate); };
  application.run = [&](const std::function<bool()>& terminated) {
    driver.start();
    // The line a watcher waits for before it signals: from here a signal is answered at once.
    real.post([&loopTurned] {
      loopTurned = true;
      std::cout << "[Quillmere] main loop running" << std::endl;
    });
    while (!terminated()) real.runOnce(platform::seconds(1));
    driver.stop();
  };
  // The services the delegate starts live in this scope, so that they end before the platform they use.
  // The library opens on first use, in the delegate's library bootstrap.
  application.dependencies = [] { return AppDependencyContainer::make(); };
  int status = QuillmereApp::main(std::move(application));
  // Events still in flight (the clean-exit record among them) get a bounded time to arrive.
  analytics.waitForRequestsInFlight(std::chrono::seconds(2));
  loop.runUntilIdle();
  // The process's shared objects let go of this platform, its loop and its host while they are still here.
  platform::SharedStateResets::resetAll();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Under a file-size limit a write past it fails with EFBIG, which every writer reports as a full disk;
  // the signal's default would end the process with nothing said.
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> arguments(argv, argv + argc);
  if (ScreenRecordingGrantProbe::isRequested(arguments)) {
    try {
      return answerScreenRecordingProbe(arguments);
    } catch (const std::exception& error) {
      // The probe's reader treats anything but "1" or "0" as unknown.
      std::cerr << "quillmere: " << error.what() << '\n';
      return 1;
    }
  }
  CommandLine line = parse(arguments);
  if (line.help) {
    std::cout << kUsage;
    return 0;
  }
  if (!line.error.empty()) {
    std::cerr << "quillmere: " << line.error << '\n';
    return 2;
  }
  try {
    return runProgram(arguments, line);
  } catch (const std::exception& error) {
    std::cerr << "quillmere: " << error.what() << '\n';
    return 1;
  }
}
