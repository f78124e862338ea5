#include "kit/settings/LayoutSettingsWindowManager.h"

#include <algorithm>
#include <chrono>

#include "core/backends/WindowControlBackend.h"
#include "core/services/ErrorDescription.h"
#include "core/services/FeatureGate.h"
#include "core/services/Logger.h"
#include "kit/actions/ActionCatalog.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"
#include "kit/ui/ActionViewDescriptor.h"
#include "kit/ui/LibraryWriteFeedback.h"
#include "kit/vocabulary/Localized.h"
#include "platform/Platform.h"
#include "platform/runloop/Clock.h"

namespace quillmere {

namespace {

constexpr const char* kFile = "LayoutsSettingsView";

std::optional<std::size_t> indexOf(const std::vector<ActionID>& ids, const ActionID& id) {
  const auto it = std::find(ids.begin(), ids.end(), id);
  if (it == ids.end()) return std::nullopt;
  return static_cast<std::size_t>(it - ids.begin());
}

double nowSeconds() {
  auto now = platform::Platform::installed() && platform::Platform::current().clock ? platform::Platform::current().clock->now()
                                                                                    : std::chrono::system_clock::now();
  return std::chrono::duration<double>(now.time_since_epoch()).count();
}

}  // namespace

LayoutSettingsWindowManager::Operations LayoutSettingsWindowManager::Operations::live() {
  Operations o;
  o.paletteActionIDs = [] {
    const auto snapshot = LibraryRuntimeSnapshot::current();
    return snapshot ? snapshot->paletteConfig.orderedActionIDs : std::vector<ActionID>{};
  };
  o.setPaletteActions = [](const std::vector<ActionID>& ids) { LibraryServices::updatePaletteActions(ids); };
  o.defaultPaletteActionIDs = [] { return ActionCatalog::defaultPaletteActionIDs(WindowControlBackend::isSystemEvents()); };
  return o;
}

std::shared_ptr<LayoutSettingsWindowManager> LayoutSettingsWindowManager::make(Operations operations) {
  return std::make_shared<LayoutSettingsWindowManager>(std::move(operations));
}

SelectorGridConfiguration LayoutSettingsWindowManager::configuration(std::string selectedID,
                                                                     std::optional<SelectorGridSection> extra,
                                                                     std::function<void(const std::string&)> onSelect) const {
  SelectorGridConfiguration c;
  c.title = appshell::localized("settings.selector.selectAction", "Select Action");
  c.selectedOptionID = std::move(selectedID);
  c.allowsCustomLayoutCreation = FeatureGate::isAvailable(Feature::customLayouts);
  const auto ids = operations_.paletteActionIDs();
  const std::unordered_set<ActionID> prioritized(ids.begin(), ids.end());
  c.loadSections = [prioritized, extra] { return loadSelectorGridSections(prioritized, extra, TriggerSource::palette); };
  c.onSelect = std::move(onSelect);
  return c;
}

void LayoutSettingsWindowManager::showLayoutSelector() {
  const std::weak_ptr<LayoutSettingsWindowManager> weak = weak_from_this();
  setSelectorRequest(ActionSelectorRequest{UUID::random(), configuration("", std::nullopt, [weak](const std::string& id) {
                                             if (auto m = weak.lock()) m->add(ActionID(id));
                                           })});
}

void LayoutSettingsWindowManager::add(const ActionID& id) {
  const auto ids = operations_.paletteActionIDs();
  if (indexOf(ids, id)) {
    Logger::info("Ignored palette action selection for " + id.rawValue() + ": already in palette", kFile, "showLayoutSelector()");
    return;
  }
  if (ids.size() > maxPaletteActions - 1) {
    Logger::info("Ignored palette action selection for " + id.rawValue() + ": palette is full (" +
                     std::to_string(maxPaletteActions) + ")",
                 kFile, "showLayoutSelector()");
    return;
  }
  auto next = ids;
  next.push_back(id);
  const bool stored = LibraryWrite::perform("palette add failed", LibraryWriteFeedback::shared(), nullptr,
                                            [&] { operations_.setPaletteActions(next); });
  if (stored) Logger::info("Added action " + id.rawValue() + " to palette", kFile, "showLayoutSelector()");
}

std::pair<SelectorGridSection, std::string> LayoutSettingsWindowManager::paletteBindingSection(
    std::optional<std::size_t> index, const ActionID& current, const std::vector<ActionID>& defaults) {
  SelectorGridSection section{bindingSectionID, "", {}};
  std::string selected = current.rawValue();
  if (index && *index < defaults.size()) {
    const ActionID& d = defaults[*index];
    SelectorGridOption option;
    option.id = defaultOptionID;
    option.title = appshell::localized("settings.gestures.binding.default", "Default");
    const ActionRegistry* registry = ActionRegistry::current();
    const auto registered = registry ? registry->registeredAction(d) : std::nullopt;
    if (registered) option.descriptor = ActionViewDescriptor::make(registered->action);
    option.accessibilityLabel = registered ? registered->displayName : d.rawValue();
    option.caption = option.accessibilityLabel;
    section.options.push_back(std::move(option));
    if (current == d) selected = defaultOptionID;
  }
  SelectorGridOption off;
  off.id = offOptionID;
  off.title = appshell::localized("settings.gestures.binding.off", "Off");
  off.accessibilityLabel = off.title;
  section.options.push_back(std::move(off));
  return {std::move(section), selected};
}

void LayoutSettingsWindowManager::showReplaceSelector(const Action& action) {
  const ActionID old = action.actionID();
  const auto ids = operations_.paletteActionIDs();
  const auto index = indexOf(ids, old);
  std::optional<SelectorGridSection> extra;
  std::string selected = old.rawValue();
  if (index) {
    auto [section, id] = paletteBindingSection(index, old, operations_.defaultPaletteActionIDs());
    extra = std::move(section);
    selected = std::move(id);
  }
  const std::weak_ptr<LayoutSettingsWindowManager> weak = weak_from_this();
  setSelectorRequest(ActionSelectorRequest{UUID::random(), configuration(selected, extra, [weak, old](const std::string& id) {
                                             if (auto m = weak.lock()) m->handleReplaceSelection(id, old);
                                           })});
}

void LayoutSettingsWindowManager::handleReplaceSelection(const std::string& optionID, const ActionID& old) {
  if (optionID == offOptionID) {
    remove(old);
    return;
  }
  if (optionID == defaultOptionID) {
    const auto index = indexOf(operations_.paletteActionIDs(), old);
    if (!index) return;
    const auto defaults = operations_.defaultPaletteActionIDs();
    if (*index < defaults.size()) replace(old, defaults[*index]);
    return;
  }
  replace(old, ActionID(optionID));
}

void LayoutSettingsWindowManager::remove(const ActionID& id) {
  const auto ids = operations_.paletteActionIDs();
  if (!indexOf(ids, id) || ids.size() < 2) {
    Logger::info("Palette removal of " + id.rawValue() + " changes nothing", kFile, "remove(_:)");
    return;
  }
  std::vector<ActionID> next;
  for (const auto& entry : ids)
    if (entry != id) next.push_back(entry);
  LibraryWrite::perform("palette remove failed", LibraryWriteFeedback::shared(), nullptr,
                        [&] { operations_.setPaletteActions(next); });
}

void LayoutSettingsWindowManager::replace(const ActionID& old, const ActionID& replacement) {
  auto ids = operations_.paletteActionIDs();
  const auto i = indexOf(ids, old);
  bool changed = false;
  if (i && ids[*i] != replacement) {
    if (const auto j = indexOf(ids, replacement))
      std::swap(ids[*i], ids[*j]);  // the two cards swap places: no action twice
    else
      ids[*i] = replacement;
    changed = true;
  }
  if (!changed) {
    Logger::info("Palette replace of " + old.rawValue() + " with " + replacement.rawValue() + " changes nothing", kFile,
                 "replace(_:with:)");
    return;
  }
  try {
    operations_.setPaletteActions(ids);
    Logger::info("Replaced palette action " + old.rawValue() + " with " + replacement.rawValue(), kFile, "replace(_:with:)");
  } catch (...) {
    Logger::error("palette replace failed: " + describeError(std::current_exception()), kFile, "replace(_:with:)");
  }
}

void LayoutSettingsWindowManager::editLayout(const Action& action) {
  const PlacementSpec* placement = action.placement();
  if (!placement) return;
  auto session = LayoutEditorSession::customPlacement(*placement, nowSeconds());
  if (!session) return;
  if (operations_.presentEditor) {
    operations_.presentEditor(*session);
    return;
  }
  setEditorSession(std::move(session));
}

}  // namespace quillmere
