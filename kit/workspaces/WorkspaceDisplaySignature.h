// WorkspaceDisplaySignature: a comparable fingerprint of a set of displays: one "uuid|x,y,wxh|primary"
// entry per display (frame made integral outwards), sorted, so the order of the displays does not count
// and names and visible frames do not take part.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "kit/vocabulary/DisplayTopology.h"
#include "kit/vocabulary/WorkspaceBehavior.h"

namespace quillmere {

struct WorkspaceDisplaySignature {
  std::vector<std::string> entries;

  WorkspaceDisplaySignature() = default;
  explicit WorkspaceDisplaySignature(const std::vector<DisplayTopology::DisplayInfo>& displays);

  static std::string entry(const DisplayTopology::DisplayInfo& display);
  // The entries joined with "; ".
  std::string description() const;
  std::size_t hash() const;

  friend bool operator==(const WorkspaceDisplaySignature&, const WorkspaceDisplaySignature&) = default;
};

// The triggers that restore a workspace when it is back on the same displays: displayConfiguration, wake,
// unlock.
const std::set<WorkspaceTrigger>& restoreOnDisplaysTriggers();

}  // namespace quillmere

template <>
struct std::hash<quillmere::WorkspaceDisplaySignature> {
  std::size_t operator()(const quillmere::WorkspaceDisplaySignature& s) const noexcept { return s.hash(); }
};
