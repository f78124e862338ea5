// What the program knows about its own bundle and process: the name it shows itself under
// (AppDisplayName), its folder in the application-support directory (AppSupportDirectory) and whether the
// process is a test host (TestProcess), so that components keep away from the user's real environment.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/DefaultsValue.h"
#include "platform/foundation/Expected.h"
#include "platform/foundation/FileError.h"
#include "platform/foundation/Localizer.h"

namespace quillmere {

struct AppDisplayName {
  static constexpr const char* fallbackName = "Quillix";

  // A bundle's own name: "CFBundleDisplayName" when a non-empty text, else "CFBundleName" when one.
  static std::optional<std::string> declared(const platform::DefaultsValue::Dictionary& infoDictionary);
  // declared() of the dictionary, else "Quillix".
  static std::string resolve(const platform::DefaultsValue::Dictionary* infoDictionary);
  // resolve() of the installed platform's bundle, read at each call ("Quillix" without a platform).
  static std::string current();
  // `format` (already localised) with the name as its first argument and `arguments` after it. Arguments
  // are data: a name holding "%@" stays as it is.
  static std::string format(std::string_view format, const std::vector<platform::LocalizedArgument>& arguments = {});
  static std::string format(std::string_view format, const std::vector<platform::LocalizedArgument>& arguments,
                            const std::string& name);
};

struct AppSupportDirectory {
  static constexpr const char* folderName = "Quillmere";

  // `base` (or, without one, the platform's application-support directory, created when missing) plus
  // "Quillmere". The "Quillmere" folder itself is not created.
  static platform::Expected<std::filesystem::path, platform::FileError> url(
      const std::optional<std::filesystem::path>& base = std::nullopt);
};

struct TestProcess {
  // The variable the test main sets; any non-empty value other than "0" marks a test host.
  static constexpr const char* environmentVariable = "QUILLMERE_TEST_HOST";

  // Computed once, on first read, from the process environment.
  static bool isActive();
  // The rule, over any environment lookup (tests).
  static bool isActive(const std::function<const char*(const char*)>& getenv);
};

}  // namespace quillmere
