// Bundle: the program's identity and resources: identifier, names, version, build number, the info values
// by key ("CFBundleIdentifier", "CFBundleName", "CFBundleDisplayName", "CFBundleShortVersionString",
// "CFBundleVersion", "LSUIElement"), and files in the resources folder. Immutable; any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/DefaultsValue.h"

namespace quillmere::platform {

class Bundle {
 public:
  // The program's own bundle: the info values below and the resources folder from locateResources().
  Bundle();
  // Any info values and resources folder (tests).
  Bundle(DefaultsValue::Dictionary info, std::filesystem::path resourcesDirectory);

  // The info value's text, else the empty text.
  std::string identifier() const;
  // "CFBundleDisplayName" when a non-empty text, else "CFBundleName", else the empty text.
  std::string displayName() const;
  std::string version() const;      // "CFBundleShortVersionString"
  std::string buildNumber() const;  // "CFBundleVersion"

  const DefaultsValue::Dictionary& infoDictionary() const { return info_; }
  std::optional<DefaultsValue> infoValue(std::string_view key) const;

  const std::filesystem::path& resourcesDirectory() const { return resources_; }
  // An existing file or folder under the resources folder: `name` (plus "." `extension` when given) in
  // `subdirectory`. None when missing, or when a part would leave the resources folder ("..", absolute).
  std::optional<std::filesystem::path> resourcePath(std::string_view name, std::string_view extension = {},
                                                    std::string_view subdirectory = {}) const;

  // QUILLMERE_RESOURCES when set and non-empty; else the source tree's resources/ when it exists; else
  // "resources" beside the executable (also ../share/quillmere/resources for an installed layout).
  static std::filesystem::path locateResources();
  // The program's info values.
  static DefaultsValue::Dictionary ownInfo();

  static constexpr const char* kIdentifier = "com.brindlow.quillmere";
  static constexpr const char* kName = "Quillmere";

 private:
  std::string infoString(std::string_view key) const;
  DefaultsValue::Dictionary info_;
  std::filesystem::path resources_;
};

}  // namespace quillmere::platform
