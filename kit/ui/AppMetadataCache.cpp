#include "kit/ui/AppMetadataCache.h"

#include "platform/Platform.h"
#include "platform/appkit/Workspace.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;

namespace {

platform::Workspace* workspace() {
  return platform::Platform::installed() ? platform::Platform::current().workspace : nullptr;
}

// A stored entry's value, even an absent one; else the resolver's answer, stored.
template <class Value, class Resolver>
std::optional<Value> cached(std::map<std::string, std::optional<Value>, std::less<>>& cache, std::string_view key,
                            const Resolver& resolve) {
  if (auto found = cache.find(key); found != cache.end()) return found->second;
  std::string id(key);
  std::optional<Value> value = resolve ? resolve(id) : std::nullopt;
  cache.emplace(std::move(id), value);
  return value;
}

}  // namespace

AppMetadataCache& AppMetadataCache::shared() {
  static AppMetadataCache instance(&AppMetadataCache::resolveIcon, &AppMetadataCache::resolveDisplayName);
  return instance;
}

AppMetadataCache::AppMetadataCache(IconResolver resolveIcon, DisplayNameResolver resolveDisplayName)
    : resolveIcon_(std::move(resolveIcon)), resolveDisplayName_(std::move(resolveDisplayName)) {}

std::optional<ui::View> AppMetadataCache::icon(std::string_view bundleID) {
  return cached(iconCache_, bundleID, resolveIcon_);
}

std::optional<std::string> AppMetadataCache::displayName(std::string_view bundleID) {
  return cached(displayNameCache_, bundleID, resolveDisplayName_);
}

namespace {

bool sameIcon(const std::optional<ui::View>& a, const std::optional<ui::View>& b) {
  return a.has_value() == b.has_value() && (!a || a->impl().isEqual(b->impl()));
}

}  // namespace

void AppMetadataCache::removeAll() {
  // Every identifier asked before is asked afresh now. The generation moves on only when an answer
  // differs from the one given before: drawings made from unchanged answers (a workspace card's miniature
  // shown again in a settings window opened anew) stay good.
  bool changed = false;
  for (auto& [id, value] : iconCache_) {
    std::optional<ui::View> fresh = resolveIcon_ ? resolveIcon_(id) : std::nullopt;
    changed = changed || !sameIcon(value, fresh);
    value = std::move(fresh);
  }
  for (auto& [id, value] : displayNameCache_) {
    std::optional<std::string> fresh = resolveDisplayName_ ? resolveDisplayName_(id) : std::nullopt;
    changed = changed || value != fresh;
    value = std::move(fresh);
  }
  if (changed) ++generation_;
}

void AppMetadataCache::forgetAll() {
  iconCache_.clear();
  displayNameCache_.clear();
  ++generation_;
}

std::optional<ui::View> AppMetadataCache::resolveIcon(const std::string& bundleID) {
  auto* ws = workspace();
  if (!ws || !ws->urlForApplication(bundleID)) return std::nullopt;
  // The view layer draws an installed application's icon from the bundle at its URL, which it knows by
  // the bundle's identifier.
  return ui::Image::applicationIcon(bundleID, ui::ImageOptions::resizableImage());
}

std::optional<std::string> AppMetadataCache::resolveDisplayName(const std::string& bundleID) {
  auto* ws = workspace();
  if (!ws) return std::nullopt;
  const auto url = ws->urlForApplication(bundleID);
  if (!url) return std::nullopt;
  const auto bundle = ws->bundle(*url);
  return bundle ? bundleDisplayName(*bundle) : std::nullopt;
}

std::optional<std::string> AppMetadataCache::bundleDisplayName(const platform::Bundle& bundle) {
  // Unlike Bundle::displayName(), an empty display name is an answer of its own.
  for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
    if (auto value = bundle.infoValue(key); value && value->getString()) return *value->getString();
  }
  return std::nullopt;
}

}  // namespace quillmere
