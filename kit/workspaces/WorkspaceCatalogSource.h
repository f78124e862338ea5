// WorkspaceCatalogSource: the workspace entries of the live action catalogue, in catalogue order, for the
// workspace code that sits below the library graph (the triggers, the links). The composition root
// installs the open library graph's catalogue; until then the entries are computed from the published
// library snapshot. Main thread.
#pragma once

#include <functional>
#include <vector>

#include "kit/actions/CatalogAction.h"

namespace quillmere {

struct WorkspaceCatalogSource {
  WorkspaceCatalogSource() = delete;

  static std::vector<CatalogAction> workspaceActions();
  // An empty provider puts the snapshot-computed default back.
  static void install(std::function<std::vector<CatalogAction>()> provider);
};

}  // namespace quillmere
