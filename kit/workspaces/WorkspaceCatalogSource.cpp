#include "kit/workspaces/WorkspaceCatalogSource.h"

#include "kit/actions/ActionCatalog.h"
#include "kit/library/store/LibraryRuntimeSnapshot.h"

namespace quillmere {

namespace {

std::function<std::vector<CatalogAction>()>& provider() {
  static std::function<std::vector<CatalogAction>()> installed;
  return installed;
}

}  // namespace

std::vector<CatalogAction> WorkspaceCatalogSource::workspaceActions() {
  if (const auto& installed = provider()) return installed();
  const auto snapshot = LibraryRuntimeSnapshot::current();
  if (!snapshot) return {};
  ActionCatalog catalog;
  catalog.update(*snapshot);
  return catalog.workspaceActions();
}

void WorkspaceCatalogSource::install(std::function<std::vector<CatalogAction>()> installed) {
  provider() = std::move(installed);
}

}  // namespace quillmere
