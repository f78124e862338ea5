// What the library needs of the action registry: the registered actions in registry order, and whether
// an id is registered. The action registry implements it; StaticActionRegistry is a fixed list (the
// built-in actions plus the library's own layouts, workspaces and cycles) for hosts without one.
#pragma once

#include <cstdint>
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

  // Counts the changes of registeredActionIDs() (0: not counted, so a reader cannot tell what changed);
  // the ids the last change added and removed go with it. A reader that saw the revision before lets
  // these stand for the whole list.
  virtual std::uint64_t registeredIDsRevision() const { return 0; }
  struct IDChange {
    std::vector<ActionID> added;
    std::vector<ActionID> removed;
  };
  virtual const IDChange& lastIDChange() const {
    static const IDChange none;
    return none;
  }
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
