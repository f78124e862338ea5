// StoredWorkspace: a saved workspace as the workspace commands see it: its id (the full catalogue action
// id, "workspace.place." followed by the UUID), its name (may be empty) and its content. Fixed at creation;
// compared and hashed over all three fields.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/services/HashCombiner.h"
#include "kit/vocabulary/WorkspaceContent.h"

namespace quillmere {

struct StoredWorkspace {
  std::string id;
  std::string name;
  WorkspaceContent content;

  static constexpr std::string_view idPrefix = "workspace.place.";

  std::size_t hash() const {
    HashCombiner h;
    h.add(id).add(name).add(content);
    return h.value();
  }
  friend bool operator==(const StoredWorkspace&, const StoredWorkspace&) = default;
};

}  // namespace quillmere

template <>
struct std::hash<quillmere::StoredWorkspace> {
  std::size_t operator()(const quillmere::StoredWorkspace& w) const noexcept { return w.hash(); }
};
