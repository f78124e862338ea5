// The action library: every bindable action in the sections of the layout selector, with the active
// palette's actions first in theirs, each option joined to the registered action it came from and to its
// catalogue entry when there is one. ActionLibraryViewModel builds it on the first read, rebuilds it on
// catalogue and palette changes, and counts each published change in an observed revision; a rebuild that
// yields equal sections publishes nothing. Main thread.
//
//   ActionLibraryViewModel model;
//   for (const auto& section : model.sections()) ...     // the reader now observes sectionsRevision
//   model.rebuildSections();                              // on "actionCatalogDidChange"
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "kit/actions/ActionRegistry.h"
#include "kit/actions/CatalogAction.h"
#include "kit/actions/SelectorGrid.h"
#include "platform/runloop/Observable.h"

namespace quillmere {

struct ActionLibraryDisplayItem {
  RegisteredAction registeredAction;
  SelectorGridOption selectorOption;
  std::optional<CatalogAction> catalogAction;

  const ActionID& id() const { return registeredAction.id; }
  // By the registered action's id (its other fields are not compared), the option and the entry.
  friend bool operator==(const ActionLibraryDisplayItem& a, const ActionLibraryDisplayItem& b) {
    return a.registeredAction.id == b.registeredAction.id && a.selectorOption == b.selectorOption &&
           a.catalogAction == b.catalogAction;
  }
};

struct ActionLibrarySection {
  std::string id;
  std::string title;
  std::vector<ActionLibraryDisplayItem> items;
  friend bool operator==(const ActionLibrarySection&, const ActionLibrarySection&) = default;
};

using CatalogActionResolver = std::function<std::optional<CatalogAction>(const ActionID&)>;

// The selector's sections over `actions` (no trigger source, no feature hooks), each option joined to
// its registered action; an option without one is skipped after an error line, and a section left empty
// is dropped. No resolver: the current registry's catalogue.
std::vector<ActionLibrarySection> buildActionLibrarySections(const std::vector<RegisteredAction>& actions,
                                                             const std::unordered_set<ActionID>& prioritizedActionIDs,
                                                             const CatalogActionResolver& catalogActionResolver = {});

class ActionLibraryViewModel {
 public:
  // What the model reads: the registered actions and the palette's action ids. Defaults: the current
  // registry, and the palette of the published library snapshot.
  struct Sources {
    std::function<const std::vector<RegisteredAction>*()> registeredActions;
    std::function<std::unordered_set<ActionID>()> paletteActionIDs;
    CatalogActionResolver catalogActionResolver;
    static Sources current();
  };

  explicit ActionLibraryViewModel(Sources sources = Sources::current());
  ActionLibraryViewModel(const ActionLibraryViewModel&) = delete;
  ActionLibraryViewModel& operator=(const ActionLibraryViewModel&) = delete;

  // Builds on the first read without touching the revision; the reader observes sectionsRevision.
  const std::vector<ActionLibrarySection>& sections();
  // The same sections, shared: views hold them without copying; a rebuild makes a new list and leaves
  // this one as it was.
  std::shared_ptr<const std::vector<ActionLibrarySection>> sharedSections();
  int sectionsRevision() const { return sectionsRevision_.get(); }
  const std::unordered_set<ActionID>& paletteActionIDs() const { return paletteActionIDs_; }

  // Builds again and publishes (one revision) only when the sections differ.
  void rebuildSections();
  // Re-reads the palette's ids; rebuilds when they changed, or when there is nothing to show.
  void refreshPaletteActionIDs();

 private:
  std::vector<ActionLibrarySection> build() const;

  Sources sources_;
  std::shared_ptr<const std::vector<ActionLibrarySection>> builtSections_;
  platform::Observable<int> sectionsRevision_{0};
  std::unordered_set<ActionID> paletteActionIDs_;
};

}  // namespace quillmere
