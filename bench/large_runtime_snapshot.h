// The published library the catalogue benchmarks read: custom layouts and workspaces in numbers, each
// with its own id and creation time.
#pragma once

#include <string>

#include "kit/library/store/LibraryRuntimeSnapshot.h"

namespace quillmere::bench {

inline LibraryRuntimeSnapshot largeRuntimeSnapshot(int layouts, int workspaces) {
  LibraryRuntimeSnapshot snapshot;
  for (int i = 0; i < layouts; ++i)
    snapshot.customLayouts.emplace(ActionID("layout.place.custom.l" + std::to_string(i)),
                                   LibraryRuntimeSnapshot::CustomLayout{"L" + std::to_string(i), GridRect{0, 0, 6, 12}, double(i), double(i)});
  for (int i = 0; i < workspaces; ++i)
    snapshot.workspaces.push_back(LibraryRuntimeSnapshot::Workspace{ActionID("workspace.place.w" + std::to_string(i)), "W", {}, double(i), double(i)});
  return snapshot;
}

}  // namespace quillmere::bench
