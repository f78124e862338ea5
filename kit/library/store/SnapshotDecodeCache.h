// SnapshotDecodeCache: the JSON columns one library read decoded, by their text, so that the next read
// after a commit decodes only the texts that changed; almost every row of a rebuild is the same as last
// time, and decoding its JSON is most of the cost of reading it. Each round keeps exactly the texts it
// met (the previous round's others go), so the cache is no larger than the library, and a text that
// failed to decode is not kept, so its failure is seen and reported every time.
//
// A reader that reads only some rows (the snapshot model after a commit) ends the rounds of the texts it
// reads row by row when they grow past a bound instead, so that a row written again with the texts it had
// is not decoded again.
//
// Used by one reader at a time (the library's rebuild, on the database queue); no lock.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/appearance/GridRect.h"
#include "kit/library/WorkspaceSlotPlacementPayload.h"
#include "kit/vocabulary/AppIdentifier.h"
#include "kit/vocabulary/DisplayTopology.h"
#include "kit/vocabulary/WorkspaceBehavior.h"

namespace quillmere {

template <typename T>
class DecodedTexts {
 public:
  // The value of `text`: from this round or the last when either met it, else `decode(const
  // std::string&)`, which may throw (then nothing is kept). Looked up by view, so a reader can pass a
  // column's text straight from the statement; only a text not met before is copied. The reference
  // stays valid until the end of the next round.
  template <typename Decode>
  const T& get(std::string_view text, Decode&& decode) {
    if (auto it = current_.find(text); it != current_.end()) return it->second;
    if (auto it = previous_.find(text); it != previous_.end()) return current_.insert(previous_.extract(it)).position->second;
    std::string key(text);
    T value = decode(key);
    return current_.emplace(std::move(key), std::move(value)).first->second;
  }
  void endRound() {
    previous_ = std::move(current_);
    current_.clear();
  }
  // The texts held, from this round and the last.
  std::size_t size() const { return previous_.size() + current_.size(); }

 private:
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
  };
  std::unordered_map<std::string, T, TextHash, std::equal_to<>> previous_, current_;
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
