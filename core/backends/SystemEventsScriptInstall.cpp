// The helper script's file: where it lies, whether it is installed, current or outdated, whether it is
// safe to run, and its installation through the save panel.
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "core/backends/SystemEventsBridgeInternal.h"
#include "core/backends/SystemEventsWindowBridge.h"
#include "core/backends/WindowControlScriptAsset.h"
#include "core/services/AppEnvironment.h"
#include "core/services/Logger.h"
#include "platform/Platform.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/appkit/SavePanel.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileLocations.h"
#include "platform/foundation/Localizer.h"

namespace quillmere::SystemEventsWindowBridge {

std::optional<std::filesystem::path> applicationScriptsFolder() {
  // With no platform or no file locations there is no folder, which the install state then reports
  // as `missing`.
  if (!platform::Platform::installed() || !platform::Platform::current().files) return std::nullopt;
  return platform::Platform::current().files->applicationScriptsPath();
}

std::optional<std::filesystem::path> installedScriptURL(const std::optional<std::filesystem::path>& folder) {
  if (!folder) return std::nullopt;
  std::filesystem::path url = *folder / scriptFileName;
  std::error_code ec;
  // The overload with an error code does not throw: a lookup that fails, for instance on an
  // unreadable folder, reads as not installed.
  if (!std::filesystem::exists(url, ec)) return std::nullopt;
  return url;
}

bool isScriptFileSafe(const std::filesystem::path& url) {
  struct stat info {};
  // lstat looks at the entry itself, so a symbolic link fails the regular-file test even when its
  // target would pass.
  if (::lstat(url.c_str(), &info) != 0) return false;
  if (!S_ISREG(info.st_mode)) return false;
  if (info.st_uid != ::geteuid()) return false;
  // Mode 0755 passes, while 0775 is refused for the group's write bit.
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return false;
  // Whoever may write the folder may put another file in the script's place between this check and the run.
  struct stat folder {};
  // A bare file name has an empty parent path, which stat would reject, so the current folder is
  // checked instead.
  const std::filesystem::path parent = url.has_parent_path() ? url.parent_path() : std::filesystem::path(".");
  if (::stat(parent.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) return false;
  return (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool isScriptCurrent(const std::filesystem::path& url, std::string_view expected) {
  auto contents = platform::readWholeFile(url);
  // Compared byte for byte, so even an added newline makes the script outdated.
  if (!contents || *contents != expected) return false;
  return ::access(url.c_str(), X_OK) == 0 && isScriptFileSafe(url);
}

ScriptInstallState scriptInstallState(const std::optional<std::filesystem::path>& folder, std::string_view expected) {
  auto url = installedScriptURL(folder);
  if (!url) return ScriptInstallState::missing;
  // A file that matches but is not executable, or fails the ownership and mode checks, also counts
  // as outdated: reinstalling is what repairs it.
  return isScriptCurrent(*url, expected) ? ScriptInstallState::installed : ScriptInstallState::outdated;
}

ScriptInstallState scriptInstallState() {
  return scriptInstallState(applicationScriptsFolder(), WindowControlScriptAsset::data());
}

platform::Expected<void, platform::FileError> writeScript(std::string_view bytes, const std::filesystem::path& url) {
  auto written = platform::writeFileAtomically(url, bytes);
  if (!written) return written;
  std::error_code ec;
  // Replaces the whole mode rather than adding bits, since isScriptCurrent() needs the execute bit
  // and refuses write access for group or others. If this step fails, the written file stays in
  // place but the caller gets the error.
  std::filesystem::permissions(url, static_cast<std::filesystem::perms>(0755), std::filesystem::perm_options::replace,
                               ec);
  if (ec) return platform::unexpected(platform::FileError{url, ec, "set the permissions of"});
  return {};
}

bool installScript() {
  auto folder = applicationScriptsFolder();
  // A current script ends the call with true before the app is activated or a panel shown, so
  // calling this repeatedly is harmless.
  if (auto url = installedScriptURL(folder); url && isScriptCurrent(*url, WindowControlScriptAsset::data())) return true;

  platform::Platform& p = platform::Platform::current();
  if (p.ownApplication) p.ownApplication->activate(true);

  platform::Localizer fallback;
  const platform::Localizer& localizer = p.localizer ? *p.localizer : fallback;
  platform::SavePanelOptions options;
  options.directory = folder;
  options.nameFieldStringValue = scriptFileName;
  options.canCreateDirectories = true;
  options.title = localizer.string("bridge.installScript.title", "Install Window Control Script",
                                   "Script install panel title");
  options.message = localizer.format(
      "bridge.installScript.message",
      "%@ needs a small script in this folder to move windows\nIt\u2019s a one-time setup\nKeep the file name and "
      "click \u201cInstall\u201d",
      "Script install panel message; the first argument is the app name", {AppDisplayName::current()});
  options.prompt = localizer.string("bridge.installScript.prompt", "Install", "Script install panel confirm button");

  // Runs modally: the call does not return until the user has answered the panel.
  platform::SavePanelResult answer = platform::SavePanel::shared().runModal(options);
  if (answer.response != platform::ModalResponse::ok || !answer.url) {
    Logger::info("[SE] install cancelled by user", __FILE__, "installScript()");
    return false;
  }
  auto written = writeScript(WindowControlScriptAsset::data(), *answer.url);
  if (!written) {
    Logger::warning("[SE] install write failed: " + written.error().description(), __FILE__, "installScript()");
    return false;
  }
  Logger::info("[SE] installed window helper at " + answer.url->string(), __FILE__, "installScript()");
  shutDown();  // the next operation starts the new file, after a new version check
  // The path is usually the same as before, so without this the gate would take the new file for
  // the one already checked.
  internal::forgetVerifiedScript();
  // Checks the expected folder and name again, not the chosen URL. A script saved elsewhere or
  // under another name is written successfully, yet the result is false.
  return scriptInstallState() == ScriptInstallState::installed;
}

}  // namespace quillmere::SystemEventsWindowBridge
