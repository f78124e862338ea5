// Creating user cycles, setting a cycle's members and renaming user cycles, under the rules on members
// and names. Checks read the published cycles.
#include <algorithm>
#include <cctype>

#include "kit/library/domain/LibraryEnvironment.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/library/sqlite/DatabaseQueue.h"
#include "kit/vocabulary/LibraryNames.h"
#include "platform/foundation/UnicodeText.h"

namespace quillmere {

namespace {

constexpr std::int64_t kMinimumMembers = 2;

// The members in order without cycles (a cycle never holds a cycle); throws when too few are left or,
// where repeats are not allowed, when one repeats.
std::vector<ActionID> preparedMembers(const std::vector<ActionID>& memberIDs, bool allowRepeats) {
  std::vector<ActionID> kept;
  for (const auto& m : memberIDs)
    if (!m.hasPrefix(ActionID::cyclePrefix)) kept.push_back(m);
  // Counted after cycles are removed but before repeats are looked at: two actions and a cycle
  // pass with 2, one action and a cycle fail.
  if (static_cast<std::int64_t>(kept.size()) < kMinimumMembers) throw LibraryServicesError::cycleTooFewMembers(kMinimumMembers);
  if (!allowRepeats) {
    std::unordered_set<ActionID> seen;
    for (const auto& m : kept)
      if (!seen.insert(m).second) throw LibraryServicesError::cycleDuplicateMembers();
  }
  return kept;
}

std::string lowercased(std::string text) {
  // tolower is undefined for negative values, which a plain char can hold, hence the cast.
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}


}  // namespace

// Returns the name itself when it is free, otherwise the first free number from 2 up. If Focus and
// Focus 2 are taken, the result is Focus 3.
std::string LibraryServices::uniqueCycleName(const std::string& name, const std::unordered_set<std::string>& taken) {
  if (!taken.count(name)) return name;
  for (std::int64_t n = 2;; ++n) {
    // The number stays whole within the name's bound: the name gives way.
    const std::string suffix = " " + std::to_string(n);
    // The suffix is plain ASCII, so its size counts as both characters and bytes and can be taken
    // off both bounds.
    std::string candidate =
        platform::UnicodeText::prefix(name, LibraryNames::maximumCharacters - suffix.size(), LibraryNames::maximumBytes - suffix.size()) + suffix;
    if (!taken.count(candidate)) return candidate;
  }
}

ActionID LibraryServices::createCycle(const std::string& name, const std::vector<ActionID>& memberIDs) {
  auto finish = beginCustomizationChange("user");
  try {
    SQLiteLibrary& library = LibraryEnvironment::current().library();
    const auto& cycles = library.snapshotStore().cycles().peek();
    std::unordered_set<std::string> names;
    // Starting at -1 gives the first cycle sort order 0; later ones go after the highest, so
    // orders 0 and 3 lead to 4.
    std::int64_t highest = -1;
    for (const auto& [id, c] : cycles) {
      names.insert(c.name);
      highest = std::max(highest, c.sortOrder);
    }
    std::string cleaned = LibraryNames::cleaned(name);
    if (cleaned.empty()) cleaned = LibraryNames::automaticCycleName();
    const std::string uniqueName = uniqueCycleName(cleaned, names);
    ActionID id;
    do {
      // A new id is drawn as long as a published cycle already has it.
      id = ActionID(std::string(ActionID::cyclePrefix) + "user-" + lowercased(UUID::random().uppercaseText()));
    } while (cycles.count(id));
    const std::int64_t sortOrder = highest + 1;
    // Throws before the write begins, so a refused member list stores nothing.
    const auto members = preparedMembers(memberIDs, false);
    // One write: a cycle row never stands without its steps.
    library.repository().database().write([&](DatabaseConnection& db) {
      SQLiteLibraryRepository::saveCycle(db, id, uniqueName, false, sortOrder);
      SQLiteLibraryRepository::setCycleSteps(db, members, id);
    });
    finish();
    return id;
  } catch (...) {
    // The frame is closed on failure too, which republishes the library. If the finish() above was
    // what threw, this call does nothing and the first error is passed on.
    finish();
    throw;
  }
}

void LibraryServices::setCycleMembers(const ActionID& cycleActionID, const std::vector<ActionID>& memberIDs) {
  auto finish = beginCustomizationChange("user");
  try {
    SQLiteLibrary& library = LibraryEnvironment::current().library();
    const auto& cycles = library.snapshotStore().cycles().peek();
    auto it = cycles.find(cycleActionID);
    const bool builtin = it != cycles.end() && it->second.isBuiltin;
    // Built-in cycles may repeat a member, user cycles may not. An id that is not among the
    // published cycles is held to the stricter rule.
    const auto members = preparedMembers(memberIDs, builtin);
    library.repository().database().write(
        [&](DatabaseConnection& db) { SQLiteLibraryRepository::setCycleSteps(db, members, cycleActionID); });
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void LibraryServices::renameCycle(const ActionID& actionID, const std::string& name) {
  const std::string newName = LibraryNames::cleaned(name);
  SQLiteLibrary& library = LibraryEnvironment::current().library();
  const auto& cycles = library.snapshotStore().cycles().peek();
  auto it = cycles.find(actionID);
  // A blank name, an unknown or built-in cycle and an unchanged name are ignored without an error
  // or a write.
  if (newName.empty() || it == cycles.end() || it->second.isBuiltin || newName == it->second.name) return;
  std::unordered_set<std::string> others;
  for (const auto& [id, c] : cycles)
    if (id != actionID) others.insert(c.name);
  const std::string uniqueName = uniqueCycleName(newName, others);
  // saveCycle() is given the sort order along with the name, so the present one is passed back to
  // keep the cycle in its place.
  const std::int64_t sortOrder = it->second.sortOrder;
  library.repository().database().write(
      [&](DatabaseConnection& db) { SQLiteLibraryRepository::saveCycle(db, actionID, uniqueName, false, sortOrder); });
  // A rename opens no change frame, so it publishes the library itself and no reporter hears of it
  // from here.
  library.rebuildAndPublish();
}

}  // namespace quillmere
