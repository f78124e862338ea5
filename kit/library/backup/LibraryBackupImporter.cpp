/*
 * Turns the bytes of a backup file into a LibraryBackup in stages that share no state beyond the
 * values passed between them. Decoding tests size and nesting before parsing, and the version
 * before the content, so a refusal names the first of these that fails. Pruning works on a copy
 * and removes what this installation cannot resolve, but leaves references to the file's own
 * layouts, workspaces and cycles for validation to judge. Name cleaning edits the backup in place,
 * and validation changes nothing: it either returns or throws a LibraryBackupError.
 */
#include "kit/library/backup/LibraryBackupImporter.h"

#include <cmath>

#include "kit/vocabulary/ActionID.h"
#include "kit/vocabulary/BuiltinCycle.h"
#include "kit/vocabulary/LibraryNames.h"
#include "kit/vocabulary/UUID.h"
#include "kit/vocabulary/WorkspaceBounds.h"
#include "platform/foundation/JSONNesting.h"

namespace quillmere {

namespace {

// A text shorter than the prefix compares unequal, because substr stops at the end of the text
// instead of throwing.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

nlohmann::json parseDocument(std::string_view bytes) {
  // Both limits are inclusive: exactly 64 MiB and exactly 64 levels pass. They are tested on the
  // raw bytes, so a refused file never becomes a document tree in memory.
  if (bytes.size() > LibraryBackupImporter::maximumFileSize)
    throw LibraryBackupError::malformed("it is larger than " + std::to_string(LibraryBackupImporter::maximumFileSize / (1024 * 1024)) + " MiB");
  if (platform::jsonNestingDepth(bytes, LibraryBackupImporter::maximumNestingDepth) > LibraryBackupImporter::maximumNestingDepth)
    throw LibraryBackupError::malformed("it is nested deeper than " + std::to_string(LibraryBackupImporter::maximumNestingDepth) + " levels");
  try {
    // Numbers that overflow a double (1e999) fail to parse, and so do texts that are not UTF-8.
    return nlohmann::json::parse(bytes.begin(), bytes.end());
  } catch (const std::exception& error) {
    // The parser's own exception type is replaced here, so that callers who sort failures by
    // LibraryBackupError see bad JSON as an invalid file.
    throw LibraryBackupError::malformed(std::string("it is not JSON (") + error.what() + ")");
  }
}

}  // namespace

bool LibraryBackupImporter::isBuiltinCycleID(std::string_view id) { return BuiltinCycle::isBuiltinCycleID(id); }

bool LibraryBackupImporter::isFileReference(std::string_view id) {
  if (startsWith(id, ActionID::customLayoutPrefix) || startsWith(id, ActionID::workspacePrefix)) return true;
  // User cycles and built-in cycles share one prefix, so the prefix alone does not settle it. A
  // built-in cycle is looked up among the known actions instead, since no file has to define it.
  return startsWith(id, ActionID::cyclePrefix) && !isBuiltinCycleID(id);
}

LibraryBackup LibraryBackupImporter::decode(std::string_view bytes) {
  const nlohmann::json doc = parseDocument(bytes);
  VersionProbe probe;
  {
    if (!doc.is_object()) throw LibraryBackupError::malformed("it is not a JSON object");
    // The version is read straight from the document, ahead of fromJSON(), so a file of another
    // version is reported as such even when its other members would not fit this one.
    auto it = doc.find("version");
    // is_number_integer() holds for signed and unsigned values but not for 1.0, which is refused.
    // An unsigned value above INT64_MAX is refused too, because get<std::int64_t>() would turn it
    // into a different number.
    if (it == doc.end() || !it->is_number_integer() ||
        (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)))
      throw LibraryBackupError::malformed("it has no whole-number \"version\"");
    probe.version = it->get<std::int64_t>();
  }
  if (probe.version != LibraryBackup::currentVersion)
    throw LibraryBackupError::unsupportedVersion(probe.version, LibraryBackup::currentVersion);
  try {
    return LibraryBackup::fromJSON(doc);
  } catch (const std::exception& error) {
    // Whatever standard exception fromJSON() raises over a missing or ill-typed member leaves as
    // malformed, with its text kept as the reason.
    throw LibraryBackupError::malformed(error.what());
  }
}

// Cycles are settled before the palette, shortcuts and gestures, because dropping a cycle also
// makes the references to it in those places invalid. The backup passed in stays untouched.
LibraryBackupImporter::PrunedBackup LibraryBackupImporter::pruneReferences(const LibraryBackup& backup,
                                                                          const KnownActionIDs& known) {
  PrunedBackup out{backup, {}};
  LibraryBackup& b = out.backup;
  auto& skipped = out.skippedReferences;

  // 1. Dock gestures go silently.
  for (auto it = b.gestures.bindings.begin(); it != b.gestures.bindings.end();)
    it = startsWith(it->first, "dock.") ? b.gestures.bindings.erase(it) : std::next(it);

  // 2. Cycles.
  std::unordered_set<std::string> droppedCycles;
  std::vector<LibraryBackup::CycleDTO> keptCycles;
  for (const auto& cycle : b.cycles) {
    LibraryBackup::CycleDTO kept{cycle.actionID, cycle.name, cycle.sortOrder, {}};
    for (const auto& m : cycle.members) {
      // A reference to something the file should define is kept even if the file lacks it. Pruning
      // forgives only actions unknown here; validate() later refuses the dangling one.
      if (isFileReference(m) || known.count(m))
        kept.members.push_back(m);
      else
        skipped.push_back(m);
    }
    // Members that are cycles do not count towards the minimum, as in validate(). With one known
    // action, one unknown action and one user cycle as members, the unknown one is skipped,
    // nonCycle is 1 and the whole cycle is dropped.
    std::size_t nonCycle = 0;
    for (const auto& m : kept.members)
      if (!startsWith(m, ActionID::cyclePrefix)) ++nonCycle;
    // The dropped cycle's own id is not added to the skipped list here; it appears there once for
    // each place below that pointed to it.
    if (nonCycle < 2)
      droppedCycles.insert(cycle.actionID);
    else
      keptCycles.push_back(std::move(kept));
  }
  b.cycles = std::move(keptCycles);

  // The dropped cycles must be tested first: their ids still look like file references, so the
  // second test would keep them and validate() would then refuse the whole backup as dangling.
  auto keeps = [&](const std::string& id) {
    if (droppedCycles.count(id)) return false;
    return isFileReference(id) || known.count(id) > 0;
  };

  // 3. Palette.
  std::vector<std::string> actions;
  for (const auto& a : b.palette.actions) {
    if (keeps(a))
      actions.push_back(a);
    else
      skipped.push_back(a);
  }
  b.palette.actions = std::move(actions);

  // 4. Shortcuts, judged by their key.
  for (auto it = b.shortcuts.begin(); it != b.shortcuts.end();) {
    if (keeps(it->first)) {
      ++it;
    } else {
      // The key is copied before the erase, which destroys the entry that holds it. erase()
      // returns the next entry, so the loop must not advance again.
      skipped.push_back(it->first);
      it = b.shortcuts.erase(it);
    }
  }

  // 5. Gesture bindings, judged by their action.
  for (auto& [gesture, levels] : b.gestures.bindings) {
    for (auto it = levels.begin(); it != levels.end();) {
      if (keeps(it->second)) {
        ++it;
      } else {
        skipped.push_back(it->second);
        // Only the level is removed. A gesture that loses its last level stays in the map with no
        // levels, and validate() has nothing to check in it.
        it = levels.erase(it);
      }
    }
  }
  return out;
}

void LibraryBackupImporter::cleanNames(LibraryBackup& backup) {
  // Each family's blank names become its untitled name, numbered past the names the file already has.
  auto clean = [](auto& entries, const std::string& automatic) {
    // Two passes are needed: all existing names are collected before a blank is filled, so a blank
    // entry cannot take a name that a later entry already has. If the automatic name is X, the
    // names blank, X, blank become X 2, X, X 3. Repeated names that are not blank stay as they
    // are.
    std::unordered_set<std::string> taken;
    for (auto& e : entries) {
      // validate() refuses a name over the bound by its size alone; cleaning megabytes is what it avoids.
      if (e.name.size() > LibraryNames::maximumBytes) continue;
      e.name = LibraryNames::cleanedKeepingLength(e.name);
      if (!e.name.empty()) taken.insert(e.name);
    }
    for (auto& e : entries) {
      if (!e.name.empty()) continue;
      std::string name = automatic;
      for (int n = 2; taken.count(name); ++n) name = automatic + " " + std::to_string(n);
      taken.insert(name);
      e.name = std::move(name);
    }
  };
  // Each call has its own set of taken names, so a layout and a workspace may bear the same name.
  clean(backup.layouts, LibraryNames::automaticLayoutName());
  clean(backup.workspaces, LibraryNames::automaticWorkspaceName());
  clean(backup.cycles, LibraryNames::automaticCycleName());
}

// Sizes come first, then repeats, the form of the ids, and finally the references, which rely on
// the ids collected before. Run it after pruning and name cleaning, since it refuses what they
// would have mended.
void LibraryBackupImporter::validate(const PrunedBackup& pruned, const KnownActionIDs* known) {
  const LibraryBackup& b = pruned.backup;
  if (b.version != LibraryBackup::currentVersion)
    throw LibraryBackupError::unsupportedVersion(b.version, LibraryBackup::currentVersion);

  auto noRepeats = [](const std::vector<std::string>& texts) {
    std::unordered_set<std::string> seen;
    for (const auto& t : texts)
      if (!seen.insert(t).second) throw LibraryBackupError::duplicate(t);
  };
  std::vector<std::string> layoutIDs, workspaceIDs, cycleIDs, slotIDs;
  auto boundedName = [](const std::string& actionID, const std::string& name) {
    if (auto refused = LibraryNames::lengthRefusal(name)) throw LibraryBackupError::textTooLong(actionID, "the name of " + actionID, *refused);
  };
  for (const auto& l : b.layouts) boundedName(l.actionID, l.name);
  for (const auto& w : b.workspaces) boundedName(w.actionID, w.name);
  for (const auto& c : b.cycles) boundedName(c.actionID, c.name);
  for (const auto& l : b.layouts) layoutIDs.push_back(l.actionID);
  for (const auto& w : b.workspaces) {
    // The counts are checked before the contents are examined and before slot ids are collected,
    // so an oversized workspace is refused without walking its slots here.
    if (w.content.slots.size() > WorkspaceBounds::maximumSlots)
      throw LibraryBackupError::workspaceTooLarge(w.actionID, "slots", static_cast<std::int64_t>(w.content.slots.size()),
                                                  static_cast<std::int64_t>(WorkspaceBounds::maximumSlots));
    if (w.content.displayTopology && w.content.displayTopology->displays.size() > WorkspaceBounds::maximumDisplays)
      throw LibraryBackupError::workspaceTooLarge(w.actionID, "displays",
                                                  static_cast<std::int64_t>(w.content.displayTopology->displays.size()),
                                                  static_cast<std::int64_t>(WorkspaceBounds::maximumDisplays));
    if (auto refused = WorkspaceBounds::refusal(w.content)) throw LibraryBackupError::textTooLong(w.actionID, "workspace " + w.actionID, *refused);
    workspaceIDs.push_back(w.actionID);
    // Slot ids of all workspaces go into one list, so the same slot id in two different workspaces
    // is a duplicate. The uppercase text gives each id one spelling to compare.
    for (const auto& s : w.content.slots) slotIDs.push_back(s.id.uppercaseText());
  }
  for (const auto& c : b.cycles) cycleIDs.push_back(c.actionID);
  noRepeats(layoutIDs);
  noRepeats(workspaceIDs);
  noRepeats(cycleIDs);
  noRepeats(slotIDs);
  noRepeats(b.palette.actions);

  // Twelve palette actions pass and a thirteenth is refused. The count is taken on the pruned
  // backup, so skipped actions do not use up places.
  if (b.palette.actions.size() > 12) throw LibraryBackupError::malformed();
  for (const auto& id : layoutIDs)
    if (!startsWith(id, ActionID::customLayoutPrefix)) throw LibraryBackupError::malformed();
  for (const auto& id : workspaceIDs)
    if (!startsWith(id, ActionID::workspacePrefix)) throw LibraryBackupError::malformed();
  if (!std::isfinite(b.palette.customRelativeX) || !std::isfinite(b.palette.customRelativeY))
    throw LibraryBackupError::malformed();
  // A file may not define a cycle under a built-in id, since references to that id are resolved
  // against the known actions and not against the file.
  for (const auto& id : cycleIDs)
    if (!startsWith(id, ActionID::cyclePrefix) || isBuiltinCycleID(id)) throw LibraryBackupError::malformed();
  // An id that is nothing but its prefix passes the prefix tests above, so it needs a test of its
  // own.
  for (const auto* ids : {&layoutIDs, &workspaceIDs, &cycleIDs})
    for (const auto& id : *ids)
      if (id == ActionID::customLayoutPrefix || id == ActionID::workspacePrefix || id == ActionID::cyclePrefix)
        throw LibraryBackupError::emptyIdentifier(id);
  // Outside data: a rectangle off the grid would place a window at no size, off every screen.
  for (const auto& l : b.layouts)
    if (!l.gridRect.isWithinGrid()) throw LibraryBackupError::layoutOutsideGrid(l.actionID);

  // The three families share one set because a reference may point to any of them; their prefixes
  // tell them apart.
  std::unordered_set<std::string> defined(layoutIDs.begin(), layoutIDs.end());
  defined.insert(workspaceIDs.begin(), workspaceIDs.end());
  defined.insert(cycleIDs.begin(), cycleIDs.end());
  // A file reference must be defined in this backup whether or not known is given. Any other id, a
  // built-in cycle included, is checked only against known, and passes when known is null.
  auto check = [&](const std::string& ref) {
    if (isFileReference(ref)) {
      if (!defined.count(ref)) throw LibraryBackupError::danglingReference(ref);
    } else if (known && !known->count(ref)) {
      throw LibraryBackupError::danglingReference(ref);
    }
  };
  for (const auto& a : b.palette.actions) check(a);
  for (const auto& [id, s] : b.shortcuts) check(id);
  for (const auto& [gesture, levels] : b.gestures.bindings)
    for (const auto& [level, id] : levels) check(id);
  for (const auto& c : b.cycles) {
    std::vector<std::string> members;
    for (const auto& m : c.members)
      if (!startsWith(m, ActionID::cyclePrefix)) members.push_back(m);
    for (const auto& m : members) check(m);
    std::unordered_set<std::string> distinct(members.begin(), members.end());
    // Repeats are refused here although pruning counts them: a cycle holding the same action twice
    // survives pruning with a count of 2, then fails because only one distinct member remains.
    if (members.size() < 2 || distinct.size() != members.size()) throw LibraryBackupError::malformed();
  }

  const auto levelCount = static_cast<std::int64_t>(b.gestures.levels.size());
  for (const auto& [gesture, levels] : b.gestures.bindings) {
    // The level key must name a position in the backup's list of levels. With three levels, 0 to 2
    // pass and 3 is refused; with none, every key is refused.
    for (const auto& [levelText, id] : levels) {
      // A decimal integer: optional sign, digits only.
      std::string_view t = levelText;
      bool negative = false;
      if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
      }
      if (t.empty() || t.find_first_not_of("0123456789") != std::string_view::npos) throw LibraryBackupError::malformed();
      // Leading zeros are dropped before the length is judged, so +007 becomes 7 and a text of
      // zeros becomes a single 0. Having at most three digits left also means stoll cannot
      // overflow.
      std::size_t significant = t.find_first_not_of('0');
      std::string_view digits = significant == std::string_view::npos ? std::string_view("0") : t.substr(significant);
      if (digits.size() > 3) throw LibraryBackupError::malformed();  // far beyond any level
      std::int64_t n = std::stoll(std::string(digits));
      if (negative) n = -n;
      // The sign is applied before the range test, so -0 passes as 0 while -1 is refused.
      if (n < 0 || n >= levelCount) throw LibraryBackupError::malformed();
    }
  }
}

}  // namespace quillmere
