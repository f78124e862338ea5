/*
 * Joins the selector's sections to their registered actions and catalogue entries, and keeps the
 * result for the views that show it. The view model feeds the join from its sources, holds the
 * list behind a shared pointer and raises a revision when a rebuild gives different sections.
 * Palette ids are read at construction and again in refreshPaletteActionIDs, so a plain rebuild
 * works with the ids read last.
 */
#include "kit/actions/ActionLibrary.h"

#include <unordered_map>

#include "core/services/Logger.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"

namespace quillmere {

std::vector<ActionLibrarySection> buildActionLibrarySections(const std::vector<RegisteredAction>& actions,
                                                             const std::unordered_set<ActionID>& prioritizedActionIDs,
                                                             const CatalogActionResolver& catalogActionResolver) {
  auto selector = buildSelectorGridSections(actions, prioritizedActionIDs);
  // One entry per id is enough here: the registry lists each id once.
  std::unordered_map<ActionID, const RegisteredAction*> index;
  index.reserve(actions.size());
  // The index points into the caller's vector, which must stay unchanged during the call. If an id
  // came twice, emplace would keep the first.
  for (const RegisteredAction& action : actions) index.emplace(action.id, &action);
  // With neither a resolver nor a current registry, the items are still built, just without
  // catalogue entries.
  const ActionRegistry* registry = catalogActionResolver ? nullptr : ActionRegistry::current();

  std::vector<ActionLibrarySection> out;
  for (SelectorGridSection& section : selector) {
    ActionLibrarySection built{std::move(section.id), std::move(section.title), {}};
    built.items.reserve(section.options.size());
    for (SelectorGridOption& option : section.options) {
      const ActionID id(option.id);
      const auto found = index.find(id);
      if (found == index.end()) {
        Logger::error("Failed to resolve registered action for action library id '" + option.id + "'");
        continue;
      }
      std::optional<CatalogAction> entry;
      if (catalogActionResolver) {
        entry = catalogActionResolver(id);
      } else if (registry) {
        if (const CatalogAction* a = registry->catalog().action(id)) entry = *a;
      }
      // The registered action is copied, so an item outlives a rebuild of the registry's list. The
      // option is moved last, after its id has served the lookup and the error line.
      built.items.push_back(ActionLibraryDisplayItem{*found->second, std::move(option), std::move(entry)});
    }
    if (!built.items.empty()) out.push_back(std::move(built));
  }
  return out;
}

ActionLibraryViewModel::Sources ActionLibraryViewModel::Sources::current() {
  Sources s;
  s.registeredActions = []() -> const std::vector<RegisteredAction>* {
    const ActionRegistry* registry = ActionRegistry::current();
    // Null tells build that there is no registry, and the sections are then empty.
    return registry ? &registry->cachedAllActions() : nullptr;
  };
  s.paletteActionIDs = [] {
    // Held in a local because ids refers into the snapshot until the set has been copied.
    const auto snapshot = LibraryRuntimeSnapshot::current();
    const auto& ids = snapshot->paletteConfig.orderedActionIDs;
    return std::unordered_set<ActionID>(ids.begin(), ids.end());
  };
  return s;
}

ActionLibraryViewModel::ActionLibraryViewModel(Sources sources) : sources_(std::move(sources)) {
  if (sources_.paletteActionIDs) paletteActionIDs_ = sources_.paletteActionIDs();
}

std::vector<ActionLibrarySection> ActionLibraryViewModel::build() const {
  const std::vector<RegisteredAction>* actions = sources_.registeredActions ? sources_.registeredActions() : nullptr;
  if (!actions) return {};
  return buildActionLibrarySections(*actions, paletteActionIDs_, sources_.catalogActionResolver);
}

const std::vector<ActionLibrarySection>& ActionLibraryViewModel::sections() { return *sharedSections(); }

std::shared_ptr<const std::vector<ActionLibrarySection>> ActionLibraryViewModel::sharedSections() {
  // Read even when the list is already built, so that the reader is registered for later changes.
  sectionsRevision_.get();
  if (!builtSections_) builtSections_ = std::make_shared<const std::vector<ActionLibrarySection>>(build());
  return builtSections_;
}

void ActionLibraryViewModel::rebuildSections() {
  auto fresh = build();
  // With nothing built yet, even an empty result is published, taking the revision from 0 to 1.
  if (builtSections_ && *builtSections_ == fresh) return;
  // The list is replaced before the revision changes, so an observer that reads at once gets the
  // new sections.
  builtSections_ = std::make_shared<const std::vector<ActionLibrarySection>>(std::move(fresh));
  sectionsRevision_.set(sectionsRevision_.peek() + 1);
}

void ActionLibraryViewModel::refreshPaletteActionIDs() {
  auto ids = sources_.paletteActionIDs ? sources_.paletteActionIDs() : std::unordered_set<ActionID>{};
  if (ids == paletteActionIDs_) {
    // The palette is unchanged, but an earlier build may have come out empty for want of a
    // registry, so an empty list is built once more.
    if (!sections().empty()) return;
    rebuildSections();
    return;
  }
  paletteActionIDs_ = std::move(ids);
  rebuildSections();
}

}  // namespace quillmere
