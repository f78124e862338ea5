// WorkspaceCatalogSource: the workspace entries of the live action catalogue, in catalogue order, for the
// workspace code that sits below the library graph (the triggers, the links): the catalogue of the
// registry the library graph of the moment installed; without one, the entries computed from the
// published library snapshot. Main thread.
#pragma once

#include <vector>

#include "kit/actions/CatalogAction.h"

namespace quillmere {

struct WorkspaceCatalogSource {
  WorkspaceCatalogSource() = delete;

  static std::vector<CatalogAction> workspaceActions();
};

}  // namespace quillmere
