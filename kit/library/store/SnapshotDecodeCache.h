// SnapshotDecodeCache: the JSON columns one library read decoded, by their text, so that the next read
// after a commit decodes only the texts that changed; almost every row of a rebuild is the same as last
// time, and decoding its JSON is most of the cost of reading it. Each round keeps exactly the texts it
// met (the previous round's others go), so the cache is no larger than the library, and a text that
// failed to decode is not kept, so its failure is seen and reported every time.
//
// Used by one reader at a time (the library's rebuild, on the database queue); no lock.
#pragma once

#include <string>
#include <unordered_map>
#include <utility>

#include "core/appearance/GridRect.h"
#include "kit/library/WorkspaceSlotPlacementPayload.h"
#include "kit/windows/AppIdentifier.h"
#include "kit/workspaces/DisplayTopology.h"
#include "kit/workspaces/WorkspaceBehavior.h"

namespace quillmere {

template <typename T>
class DecodedTexts {
 public:
  // The value of `text`: from this round or the last when either met it, else `decode(text)`, which
  // may throw (then nothing is kept).
  template <typename Decode>
  const T& get(const std::string& text, Decode&& decode) {
    if (auto it = current_.find(text); it != current_.end()) return it->second;
    if (auto it = previous_.find(text); it != previous_.end()) return current_.insert(previous_.extract(it)).position->second;
    return current_.emplace(text, decode(text)).first->second;
  }
  void endRound() {
    previous_ = std::move(current_);
    current_.clear();
  }

 private:
  std::unordered_map<std::string, T> previous_, current_;
};

struct SnapshotDecodeCache {
  DecodedTexts<AppIdentifier> apps;
  DecodedTexts<WorkspaceSlotPlacementPayload> placements;
  DecodedTexts<WindowSelector> windowSelectors;
  DecodedTexts<DisplayTopology> topologies;
  DecodedTexts<WorkspaceBehavior> behaviors;
  DecodedTexts<GridRect> gridRects;

  void endRound() {
    apps.endRound();
    placements.endRound();
    windowSelectors.endRound();
    topologies.endRound();
    behaviors.endRound();
    gridRects.endRound();
  }
};

}  // namespace quillmere
