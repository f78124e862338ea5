// WorkspaceDisplayPickerEntry: one workspace offered by the display restore picker — its catalogue id,
// name, window count and the first three different applications of its slots, for the picker's icons.
// A value, rebuilt from the catalogue whenever the offer is checked again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/actions/CatalogAction.h"

namespace quillmere {

struct WorkspaceDisplayPickerEntry {
  std::string id;  // "workspace.place.<UUID>"
  std::string name;
  std::int64_t windowCount{0};
  std::vector<std::string> bundleIDs;  // at most three, in slot order

  WorkspaceDisplayPickerEntry() = default;
  WorkspaceDisplayPickerEntry(std::string id, std::string name, std::int64_t windowCount, std::vector<std::string> bundleIDs)
      : id(std::move(id)), name(std::move(name)), windowCount(windowCount), bundleIDs(std::move(bundleIDs)) {}
  // From a workspace action: its slot count and first applications; 0 and none for any other content.
  explicit WorkspaceDisplayPickerEntry(const CatalogAction& action);

  friend bool operator==(const WorkspaceDisplayPickerEntry&, const WorkspaceDisplayPickerEntry&) = default;
};

}  // namespace quillmere
