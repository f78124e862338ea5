/*
 * Maps the flavour's text to its enum value and finds a module's resource folder on disk. kit()
 * calls require() once, which gathers the live places, and locate() tests them in order until one
 * holds the folder.
 */
#include "kit/app/ProductVariant.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/Platform.h"

namespace quillmere {

std::optional<ProductVariant> productVariantFromRawValue(std::string_view rawValue) {
  if (rawValue == "full") return ProductVariant::full;
  if (rawValue == "lite") return ProductVariant::lite;
  return std::nullopt;
}

std::vector<std::filesystem::path> ResourceBundles::Candidates::inOrder() const {
  std::vector<std::filesystem::path> places;
  for (const auto* place : {&mainResources, &moduleResources, &mainBundle}) {
    if (*place) places.push_back(**place);
  }
  return places;
}

ResourceBundles::Candidates ResourceBundles::liveCandidates() {
  Candidates c;
  if (platform::Platform::installed() && platform::Platform::current().bundle) {
    c.mainResources = platform::Platform::current().bundle->resourcesDirectory();
  }
  // The module's code is linked into the program, so its bundle's resources are the program's own.
  c.moduleResources = platform::Bundle::locateResources();
  std::error_code error;
  auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  // If the link can't be read, this place stays empty and the search goes on with the others.
  if (!error) c.mainBundle = executable.parent_path();
  return c;
}

std::optional<platform::Bundle> ResourceBundles::locate(std::string_view name, const Candidates& candidates) {
  std::string folder = std::string(name) + ".bundle";
  for (const auto& place : candidates.inOrder()) {
    std::error_code error;
    auto path = place / folder;
    // The error-code overload reports failure without throwing: a missing or unreadable place
    // counts as no match, and the next is tried.
    if (std::filesystem::is_directory(path, error)) return platform::Bundle({}, path);
  }
  return std::nullopt;
}

platform::Bundle ResourceBundles::require(std::string_view name) {
  if (auto bundle = locate(name, liveCandidates())) return std::move(*bundle);
  // A string_view need not end in a zero byte, so its length is passed with the text.
  std::fprintf(stderr, "Fatal error: unable to find bundle named %.*s\n", static_cast<int>(name.size()), name.data());
  std::fflush(stderr);
  std::abort();
}

const platform::Bundle& ResourceBundles::kit() {
  // Kept for the rest of the process, so callers may hold the returned reference until static
  // destruction at exit.
  static const platform::Bundle bundle = require(kitBundleName);  // thread-safe once-initialisation
  return bundle;
}

}  // namespace quillmere
