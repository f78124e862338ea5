#include "core/services/AppEnvironment.h"

#include <cstdlib>
#include <cstring>

#include "platform/Platform.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileLocations.h"

namespace quillmere {

namespace {
std::optional<std::string> nonEmptyText(const platform::DefaultsValue::Dictionary& info, const char* key) {
  auto it = info.find(key);
  if (it == info.end()) return std::nullopt;
  const std::string* text = it->second.getString();
  if (!text || text->empty()) return std::nullopt;
  return *text;
}
}  // namespace

std::optional<std::string> AppDisplayName::declared(const platform::DefaultsValue::Dictionary& infoDictionary) {
  if (auto name = nonEmptyText(infoDictionary, "CFBundleDisplayName")) return name;
  return nonEmptyText(infoDictionary, "CFBundleName");
}

std::string AppDisplayName::resolve(const platform::DefaultsValue::Dictionary* infoDictionary) {
  if (!infoDictionary) return fallbackName;
  if (auto name = declared(*infoDictionary)) return *name;
  return fallbackName;
}

std::string AppDisplayName::current() {
  if (!platform::Platform::installed() || !platform::Platform::current().bundle) return resolve(nullptr);
  return resolve(&platform::Platform::current().bundle->infoDictionary());
}

std::string AppDisplayName::format(std::string_view format, const std::vector<platform::LocalizedArgument>& arguments) {
  return AppDisplayName::format(format, arguments, current());
}

std::string AppDisplayName::format(std::string_view format, const std::vector<platform::LocalizedArgument>& arguments,
                                   const std::string& name) {
  std::vector<platform::LocalizedArgument> all;
  all.reserve(arguments.size() + 1);
  all.emplace_back(name);
  all.insert(all.end(), arguments.begin(), arguments.end());
  return platform::Localizer::substitute(format, all);
}

platform::Expected<std::filesystem::path, platform::FileError> AppSupportDirectory::url(
    const std::optional<std::filesystem::path>& base) {
  if (base) return *base / folderName;
  if (!platform::Platform::installed() || !platform::Platform::current().files) {
    return platform::unexpected(platform::FileError{{}, std::make_error_code(std::errc::no_such_file_or_directory),
                                                    "find the application-support directory"});
  }
  auto support = platform::Platform::current().files->applicationSupportDirectory();
  if (!support) return platform::unexpected(support.error());
  return *support / folderName;
}

bool TestProcess::isActive(const std::function<const char*(const char*)>& getenv) {
  const char* value = getenv(environmentVariable);
  return value && *value && std::strcmp(value, "0") != 0;
}

bool TestProcess::isActive() {
  static const bool active = isActive([](const char* name) { return std::getenv(name); });
  return active;
}

}  // namespace quillmere
