/*
 * Turns one reading of the current screens into a display topology.
 */
#include "kit/workspaces/CurrentDisplayTopology.h"

#include "kit/workspaces/WorkspaceWindowInventory.h"

namespace quillmere {

DisplayTopology currentDisplayTopology() { return displayTopologyOf(WorkspaceScreenSnapshot::currentScreens()); }

}  // namespace quillmere
