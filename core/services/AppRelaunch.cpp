#include "core/services/AppRelaunch.h"

#include <algorithm>
#include <cctype>

#include "core/services/Logger.h"
#include "platform/Platform.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/services/ProcessLauncher.h"

namespace quillmere {

using platform::Platform;

namespace {

std::filesystem::path defaultBundle() {
  if (Platform::installed() && Platform::current().processLauncher) {
    return Platform::current().processLauncher->mainBundlePath();
  }
  return {};
}

void defaultLauncher(const std::filesystem::path& bundle, AppRelaunch::LaunchCompletion completion) {
  if (!Platform::installed() || !Platform::current().processLauncher) {
    completion(std::string("No application launcher is available."));
    return;
  }
  platform::BundleOpenConfiguration configuration;
  configuration.createsNewApplicationInstance = true;
  Platform::current().processLauncher->openApplication(bundle, configuration, std::move(completion));
}

void defaultTerminate() {
  if (Platform::installed() && Platform::current().ownApplication) Platform::current().ownApplication->terminate();
}

}  // namespace

AppRelaunch::AppRelaunch() : AppRelaunch(defaultBundle(), defaultLauncher, defaultTerminate) {}

AppRelaunch::AppRelaunch(std::filesystem::path bundleURL, Launcher launcher, std::function<void()> terminate)
    : bundleURL(std::move(bundleURL)), launcher(std::move(launcher)), terminate(std::move(terminate)) {}

bool AppRelaunch::isAppBundle(const std::filesystem::path& bundleURL) {
  // A trailing separator ("Quillmere.app/") still names the bundle.
  std::filesystem::path path = bundleURL;
  if (!path.empty() && !path.has_filename()) path = path.parent_path();
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".app";
}

void AppRelaunch::relaunch(std::function<void(Outcome)> completion) const {
  if (!completion) completion = [](Outcome) {};
  if (!isAppBundle(bundleURL)) {
    Logger::info("[AppRelaunch] Not an app bundle, not relaunching: " + bundleURL.string());
    completion(Outcome::notAnAppBundle);
    return;
  }
  launcher(bundleURL, [completion, terminate = terminate](std::optional<std::string> error) {
    if (error) {
      Logger::warning("[AppRelaunch] Launching a new instance failed, keeping this one: " + *error);
      completion(Outcome::failed);
      return;
    }
    Logger::info("[AppRelaunch] New instance launched; terminating this one");
    completion(Outcome::launched);
    if (terminate) terminate();
  });
}

}  // namespace quillmere
