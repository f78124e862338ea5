// What analytics asks of the running program's library graph: whether it is live (analytics records
// only for the live graph, never for a temporary one or before the graph exists), and whether an action
// id is registered in its action registry (the feature key of an id nobody registered is "unknown").
//
// The library graph installs both when it starts. Until then the graph is not live, so nothing is
// recorded, and the registry is the fixed list of built-in actions. Thread-safe; the predicates are
// called on the calling thread (analytics calls them on the main thread).
#pragma once

#include <functional>

#include "kit/vocabulary/ActionID.h"

namespace quillmere {

struct AnalyticsLibraryGraph {
  AnalyticsLibraryGraph() = delete;

  // Installs the live test (none: not live).
  static void setLivePredicate(std::function<bool()> predicate);
  // The installed test's answer; false without one.
  static bool isLive();

  // Installs the registry lookup (none: the 108 fixed actions).
  static void setRegistryLookup(std::function<bool(const ActionID&)> isRegistered);
  static bool isRegistered(const ActionID& id);

  // Installs both for a scope and puts the previous ones back (tests).
  class Scoped {
   public:
    Scoped(std::function<bool()> live, std::function<bool(const ActionID&)> isRegistered = {});
    ~Scoped();
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

   private:
    std::function<bool()> previousLive_;
    std::function<bool(const ActionID&)> previousRegistry_;
  };
};

}  // namespace quillmere
