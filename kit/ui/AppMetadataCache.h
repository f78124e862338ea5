// AppMetadataCache: the process-wide memory of two lookups the workspace views, the apply engine and the
// settings window make again and again while they redraw: an application's icon and its display name, by
// bundle identifier. Each identifier is asked of the system once and its answer kept, an absent one too,
// until removeAll() (each showing of the settings window) asks every one afresh. Main thread; no lock.
//
//   if (auto name = AppMetadataCache::shared().displayName("com.example.mail")) label = *name;
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Bundle.h"
#include "platform/ui/View.h"

namespace quillmere {

class AppMetadataCache {
 public:
  using IconResolver = std::function<std::optional<platform::ui::View>(const std::string& bundleID)>;
  using DisplayNameResolver = std::function<std::optional<std::string>(const std::string& bundleID)>;

  // Created on first use, with the system resolvers below.
  static AppMetadataCache& shared();
  // Empty caches over other resolvers (tests).
  AppMetadataCache(IconResolver resolveIcon, DisplayNameResolver resolveDisplayName);
  AppMetadataCache(const AppMetadataCache&) = delete;
  AppMetadataCache& operator=(const AppMetadataCache&) = delete;

  // The icon as a resizable image; none when no such application is installed.
  std::optional<platform::ui::View> icon(std::string_view bundleID);
  // The bundle's "CFBundleDisplayName", else its "CFBundleName" (an empty text as it is); none when no
  // such application is installed, its bundle does not open, or it declares neither. Callers bring their
  // own fallback.
  std::optional<std::string> displayName(std::string_view bundleID);
  // Asks every identifier asked before afresh (an identifier not asked before is asked when it is).
  void removeAll();
  // Forgets every identifier and answer without asking (a run of the program on another machine).
  void forgetAll();
  // Counts the removeAll() calls after which some answer differed from the one given before: between two
  // changes every answer stays as it was, so a drawing made from the cache's answers is keyed by their
  // identifiers and this number.
  std::uint64_t generation() const { return generation_; }

  // The system's answers: the icon of the application the workspace finds for the identifier, and the
  // names in the info values of the bundle at its URL.
  static std::optional<platform::ui::View> resolveIcon(const std::string& bundleID);
  static std::optional<std::string> resolveDisplayName(const std::string& bundleID);
  // A bundle's "CFBundleDisplayName" when it is a text, else its "CFBundleName" when that is, else none.
  static std::optional<std::string> bundleDisplayName(const platform::Bundle& bundle);

 private:
  std::map<std::string, std::optional<platform::ui::View>, std::less<>> iconCache_;
  std::map<std::string, std::optional<std::string>, std::less<>> displayNameCache_;
  IconResolver resolveIcon_;
  DisplayNameResolver resolveDisplayName_;
  std::uint64_t generation_{0};
};

}  // namespace quillmere
