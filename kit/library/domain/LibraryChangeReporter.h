// LibraryChangeReporter: who hears of the library's customisation changes. The change frame asks it to
// describe the library before the writes and hands that description the library after them; product
// analytics implements it, so the library itself holds no analytics code.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "kit/library/store/LibraryRuntimeSnapshot.h"

namespace quillmere {

class LibraryChangeReporter {
 public:
  struct Change {
    // The keys of the configurations the change meant to touch; none, or none answered: all of them.
    std::function<std::optional<std::set<std::string>>()> affectedKeys;
    std::optional<std::string> operation;
    std::string source;
    std::optional<std::string> cascadeSource;
  };
  // Reports the change against the library as it is after the writes.
  using Report = std::function<void(const LibraryRuntimeSnapshot& after, const Change& change)>;

  virtual ~LibraryChangeReporter() = default;
  // The description of `before` the report compares with; throws when the library cannot be described
  // (the change then goes unreported).
  virtual Report beginReport(const LibraryRuntimeSnapshot& before) = 0;
};

}  // namespace quillmere
