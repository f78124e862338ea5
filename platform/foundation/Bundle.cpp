/*
 * Holds the program's info values and finds files in its resources folder. The default constructor
 * fills both members from two static functions, and the other takes them ready-made. Lookups by
 * text key go through infoString, which folds a missing key into the empty text, while infoValue
 * keeps that case apart. File lookups build a relative path, refuse one that could climb out, and
 * then ask the file system on each call.
 */
#include "platform/foundation/Bundle.h"
#include "quillmere_source_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace quillmere::platform {

namespace fs = std::filesystem;

#ifndef QUILLMERE_VERSION
// Stands in when the build defines no version, so ownInfo has a text to give.
#define QUILLMERE_VERSION "0.0.0"
#endif
#ifndef QUILLMERE_BUILD_NUMBER
#define QUILLMERE_BUILD_NUMBER "1"
#endif

namespace {

// A relative path that stays inside its base: no root, no "..".
bool staysInside(const fs::path& relative) {
  // Joining a rooted path with / would replace the base, so it is refused before resourcePath
  // joins it.
  if (relative.has_root_path()) return false;
  for (const auto& part : relative) {
    // Refuses even a ".." that would cancel out, such as "a/../b".
    if (part == "..") return false;
  }
  return true;
}

std::optional<fs::path> executableFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::nullopt;
  return exe.parent_path();
}

}  // namespace

Bundle::Bundle() : Bundle(ownInfo(), locateResources()) {}

Bundle::Bundle(DefaultsValue::Dictionary info, fs::path resourcesDirectory)
    : info_(std::move(info)), resources_(std::move(resourcesDirectory)) {}

DefaultsValue::Dictionary Bundle::ownInfo() {
  return DefaultsValue::Dictionary{
      {"CFBundleIdentifier", kIdentifier},
      {"CFBundleName", kName},
      {"CFBundleDisplayName", kName},
      {"CFBundleExecutable", "quillmere"},
      {"CFBundleShortVersionString", QUILLMERE_VERSION},
      {"CFBundleVersion", QUILLMERE_BUILD_NUMBER},
      {"CFBundlePackageType", "APPL"},
      // A menu-bar program: no Dock icon, no main menu of its own.
      {"LSUIElement", true},
  };
}

fs::path Bundle::locateResources() {
  // Taken as it stands, without checking that the folder exists.
  if (const char* env = std::getenv("QUILLMERE_RESOURCES"); env && *env) return fs::path(env);
  std::error_code ec;
  fs::path source = fs::path(QUILLMERE_SOURCE_DIR) / "resources";
  if (fs::is_directory(source, ec)) return source;
  if (auto folder = executableFolder()) {
    fs::path beside = *folder / "resources";
    if (fs::is_directory(beside, ec)) return beside;
    // With the program in /usr/bin this gives /usr/share/quillmere/resources.
    fs::path installed = (*folder / ".." / "share" / "quillmere" / "resources").lexically_normal();
    if (fs::is_directory(installed, ec)) return installed;
    // Neither folder exists, yet a path is still returned; resourcePath then finds nothing under
    // it.
    return beside;
  }
  // Relative to the working directory, used when the executable's link can't be read.
  return fs::path("resources");
}

std::string Bundle::infoString(std::string_view key) const {
  auto it = info_.find(key);
  if (it == info_.end()) return {};
  // A value of another kind also reads as empty: "LSUIElement" is a boolean, so its text is "".
  const std::string* s = it->second.getString();
  return s ? *s : std::string();
}

std::string Bundle::identifier() const { return infoString("CFBundleIdentifier"); }

std::string Bundle::displayName() const {
  std::string display = infoString("CFBundleDisplayName");
  return display.empty() ? infoString("CFBundleName") : display;
}

std::string Bundle::version() const { return infoString("CFBundleShortVersionString"); }
std::string Bundle::buildNumber() const { return infoString("CFBundleVersion"); }

std::optional<DefaultsValue> Bundle::infoValue(std::string_view key) const {
  auto it = info_.find(key);
  if (it == info_.end()) return std::nullopt;
  return it->second;
}

std::optional<fs::path> Bundle::resourcePath(std::string_view name, std::string_view extension,
                                             std::string_view subdirectory) const {
  if (name.empty()) return std::nullopt;
  std::string file(name);
  if (!extension.empty()) {
    // "png" and ".png" both turn "icon" into "icon.png".
    if (extension.front() != '.') file += '.';
    file += extension;
  }
  fs::path relative = fs::path(subdirectory) / file;
  if (!staysInside(relative)) return std::nullopt;
  fs::path path = resources_ / relative;
  std::error_code ec;
  if (!fs::exists(path, ec)) return std::nullopt;
  return path;
}

}  // namespace quillmere::platform
