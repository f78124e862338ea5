// What the library needs of the action registry: the registered actions in registry order, and whether
// an id is registered. The action registry implements it; StaticActionRegistry is a fixed list (the
// built-in actions plus the library's own layouts, workspaces and cycles) for hosts without one.
#pragma once

#include <unordered_set>
#include <vector>

#include "kit/vocabulary/ActionID.h"

namespace quillmere {

struct LibraryRuntimeSnapshot;

class LibraryActionRegistry {
 public:
  virtual ~LibraryActionRegistry() = default;
  virtual const std::vector<ActionID>& registeredActionIDs() const = 0;
  virtual bool isRegistered(const ActionID& id) const = 0;
};

class StaticActionRegistry final : public LibraryActionRegistry {
 public:
  explicit StaticActionRegistry(std::vector<ActionID> ids = {});
  // The 108 fixed actions and the built-in cycles, then the snapshot's custom layouts, workspaces and
  // cycles (each group sorted by id).
  static StaticActionRegistry forSnapshot(const LibraryRuntimeSnapshot& snapshot);

  const std::vector<ActionID>& registeredActionIDs() const override { return ids_; }
  bool isRegistered(const ActionID& id) const override { return set_.count(id) > 0; }

  friend bool operator==(const StaticActionRegistry& a, const StaticActionRegistry& b) { return a.ids_ == b.ids_; }

 private:
  std::vector<ActionID> ids_;
  std::unordered_set<ActionID> set_;
};

}  // namespace quillmere
