// AppRelaunch: starts a fresh copy of the program and, once it is launched, ends this one. Permissions
// such as screen recording reach a process only when it starts, so settings and toasts offer this after a
// grant. Main thread; with the default launcher the completion and `terminate` run on the main loop.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace quillmere {

struct AppRelaunch {
  enum class Outcome { launched, notAnAppBundle, failed };
  using LaunchCompletion = std::function<void(std::optional<std::string> error)>;
  using Launcher = std::function<void(const std::filesystem::path& bundle, LaunchCompletion completion)>;

  // Defaults: the program's bundle, the platform's launcher with a new instance, the application's
  // terminate.
  AppRelaunch();
  AppRelaunch(std::filesystem::path bundleURL, Launcher launcher, std::function<void()> terminate);

  // The path's extension, in any capitalisation, is "app".
  static bool isAppBundle(const std::filesystem::path& bundleURL);

  // Refuses a path that is not an application bundle; otherwise launches a new instance and, only when
  // that succeeded, reports `launched` and then terminates this one.
  void relaunch(std::function<void(Outcome)> completion = {}) const;

  std::filesystem::path bundleURL;
  Launcher launcher;
  std::function<void()> terminate;
};

}  // namespace quillmere
