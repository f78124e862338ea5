/*
 * Lists the workspace actions from the current registry's catalog or, without a registry, from a
 * temporary catalog filled from the current library snapshot.
 */
#include "kit/workspaces/WorkspaceCatalogSource.h"

#include "kit/actions/ActionCatalog.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"

namespace quillmere {

std::vector<CatalogAction> WorkspaceCatalogSource::workspaceActions() {
  if (const ActionRegistry* registry = ActionRegistry::current()) return registry->catalog().workspaceActions();
  const auto snapshot = LibraryRuntimeSnapshot::current();
  // With neither source the list is empty.
  if (!snapshot) return {};
  ActionCatalog catalog;
  catalog.update(*snapshot);
  return catalog.workspaceActions();
}

}  // namespace quillmere
