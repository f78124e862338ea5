// quillmere: the program. On Linux it runs on the simulated desktop in real time: the probe switch answers
// first, before any other start-up step, and creates no window, log file or service; otherwise the launch
// phases run ("Full activation", then "Updater start") and the application main takes over until the
// program quits or is told to end by SIGTERM or SIGINT, which it turns into the ordinary termination.
//
//   quillmere [--home DIR]     the program's files under DIR (else QUILLMERE_HOME, else the XDG folders)
#include <atomic>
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
#include "kit/app/AppDependencyContainer.h"
#include "kit/app/LaunchPhases.h"
#include "kit/app/LibraryGraph.h"
#include "kit/app/MenuBarExtensions.h"
#include "kit/app/QuillmereApp.h"
#include "kit/permissions/PermissionGrantState.h"
#include "platform/Platform.h"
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

struct CommandLine {
  std::optional<std::string> home;
  std::string error;
};

CommandLine parse(const std::vector<std::string>& arguments) {
  CommandLine line;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == "--home" && i + 1 < arguments.size()) {
      line.home = arguments[++i];
    } else if (arguments[i] == "--home") {
      line.error = "--home takes a folder";
    } else {
      line.error = "unknown argument " + arguments[i] + " (usage: quillmere [--home DIR])";
    }
  }
  return line;
}

int runProgram(const std::vector<std::string>& arguments, const CommandLine& line) {
  platform::RealMainLoop real;
  platform::VirtualMainLoop loop;
  sim::Desktop desktop(loop);
  desktop.addDisplay({1440, 900});
  sim::SimPlatform::Options options;
  if (line.home) options.root = *line.home;
  options.arguments = arguments;
  sim::SimPlatform platform(loop, desktop, std::move(options));
  platform::ScopedPlatform installed(platform.record());

  // The simulated system's private functions and update feed stand in for the real ones.
  ScopedWindowControlBackend backend(WindowControlBackend::current());
  platform::ScopedPrivateLoader loader(platform.privateFunctions());
  platform::UpdateFeed::install(&platform.updateFeed());
  LaunchPhases::run([] { QuillmereFull::activate(); },
                    [] { AppUpdater::start(UpdaterMenuExtension::liveEnvironment()); });

  sim::SimApplicationHost app(platform);
  // The application's terminate() (the menu's Quit, a newer copy's request) ends the program on the next
  // turn through the host's shut-down: the delegate's termination, then the will-terminate observers.
  platform.ownApplication().setTerminationHandler([&app] { app.terminate(); });
  sim::SimRealTimeDriver driver(real, loop);
  // A termination signal only raises a flag (the signal queue's thread); the main thread quits on its next
  // tick through the application's terminate(), so the delegate's termination runs as for the menu's Quit.
  auto endRequested = std::make_shared<std::atomic<bool>>(false);
  TerminationSignalOptions signalOptions;
  signalOptions.signals = {SIGTERM, SIGINT};
  signalOptions.mainLoop = &real;
  signalOptions.end = [](int) {};
  signalOptions.log = [](const std::string& text) { Logger::info("[Launch] " + text); };
  auto removeSignalSources = makeSignalSources([endRequested] { endRequested->store(true); }, signalOptions);
  driver.setAfterTick([&] {
    if (endRequested->exchange(false)) platform.ownApplication().terminate();
  });

  QuillmereApp::Application application;
  application.host = &app.host();
  application.launch = [&](platform::ApplicationDelegate& delegate) { app.launch(delegate); };
  application.run = [&](const std::function<bool()>& terminated) {
    driver.start();
    while (!terminated()) real.runOnce(platform::seconds(1));
    driver.stop();
  };
  // The services the delegate starts live in this scope, so that they end before the platform they use.
  LibraryGraph::installShared(LibraryGraph::open());
  application.dependencies = [] { return AppDependencyContainer::make(); };
  int status = QuillmereApp::main(std::move(application));
  removeSignalSources();
  PermissionGrantState::resetShared();
  LibraryGraph::installShared(nullptr);
  AppUpdater::resetSharedForTesting();
  MenuBarExtensions::removeAll();
  QuillmereFull::resetHooks();
  platform::UpdateFeed::install(nullptr);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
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
