/*
 * Decides which settings tabs can be shown, turns a stored identifier into one of them, and reads
 * the app's version text. The visible list is filtered afresh on each call and handed to resolve,
 * which knows of hidden tabs only through it. A list is therefore a snapshot, to be fetched again
 * after a feature or the backend changes.
 */
#include "kit/settings/SettingsPane.h"

#include "core/backends/WindowControlBackend.h"
#include "core/services/FeatureGate.h"
#include "platform/Platform.h"
#include "platform/foundation/Bundle.h"

namespace quillmere {

namespace {

bool anyAvailable(std::initializer_list<Feature> features) {
  for (Feature f : features) {
    if (FeatureGate::isAvailable(f)) return true;
  }
  return false;
}

bool isVisible(SettingsPrimaryTab tab) {
  switch (tab) {
    case SettingsPrimaryTab::general:
    case SettingsPrimaryTab::gestures:
    case SettingsPrimaryTab::actions:
    case SettingsPrimaryTab::about:
      return true;
    case SettingsPrimaryTab::palette:
      return FeatureGate::isAvailable(Feature::dragToPalette);
    case SettingsPrimaryTab::workspaces:
      return FeatureGate::isAvailable(Feature::workspaces);
    case SettingsPrimaryTab::dock:
      // One available feature is enough: with only dockPreviews available the tab still shows.
      return anyAvailable({Feature::dockLock, Feature::dockGestures, Feature::dockPreviews});
    case SettingsPrimaryTab::switcher:
      return FeatureGate::isAvailable(Feature::switcher);
    case SettingsPrimaryTab::labs:
      return anyAvailable({Feature::linkedResize, Feature::pinchToClose});
    case SettingsPrimaryTab::advanced:
      return WindowControlBackend::current() == WindowControlBackend::accessibility;
  }
  // Reached only by a value without a case above, which stays hidden. Leaving out a default lets
  // the compiler warn when a new tab is not handled.
  return false;
}

}  // namespace

std::vector<SettingsPane> SettingsPane::visiblePanes() {
  std::vector<SettingsPane> panes;
  for (SettingsPrimaryTab tab : SettingsPrimaryTab::allCases) {
    if (isVisible(tab)) panes.push_back(builtIn(tab));
  }
  return panes;
}

SettingsPane SettingsPane::resolve(const std::optional<std::string>& rawID, const std::vector<SettingsPane>& visible) {
  if (rawID) {
    for (const SettingsPane& pane : visible) {
      if (pane.tab_.rawValue() == *rawID) return pane;
    }
  }
  // Also runs when there is no identifier. The exact match goes first, so the mapping matters only
  // for ids that name no visible pane.
  const SettingsPrimaryTab mapped = SettingsPrimaryTab::fromStoredRawValue(rawID);
  for (const SettingsPane& pane : visible) {
    if (pane.tab_ == mapped) return pane;
  }
  // Returned even if `visible` is empty or lacks General, so the result need not be in the list.
  return builtIn(SettingsPrimaryTab::general);
}

std::string appShortVersionString(const platform::DefaultsValue::Dictionary* infoDictionary) {
  if (infoDictionary && !infoDictionary->empty()) {
    auto it = infoDictionary->find("CFBundleShortVersionString");
    if (it != infoDictionary->end()) {
      if (const std::string* version = it->second.getString()) return *version;
    }
  }
  return "Unknown";
}

std::string appShortVersionString() {
  if (!platform::Platform::installed() || !platform::Platform::current().bundle) return appShortVersionString(nullptr);
  return appShortVersionString(&platform::Platform::current().bundle->infoDictionary());
}

}  // namespace quillmere
