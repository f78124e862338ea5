/*
 * Sits between the grid's observable list and the stored palette ids. A reorder updates the list
 * first, then merges it with the stored order and writes the result, remembering that order in
 * pending_. When the change notification comes back, a match with pending_ means the list is
 * already current; any other order causes a reload. Removal sets no pending order and reloads
 * directly.
 */
#include "kit/palette/PaletteConfigurationGridViewModel.h"

#include <algorithm>
#include <set>

#include "core/services/Logger.h"
#include "kit/palette/PaletteGridState.h"

namespace quillmere {

namespace {

std::vector<ActionID> idsOf(const std::vector<Action>& actions) {
  std::vector<ActionID> ids;
  ids.reserve(actions.size());
  for (const auto& a : actions) ids.push_back(a.actionID());
  return ids;
}

}  // namespace

PaletteConfigurationGridViewModel::PaletteConfigurationGridViewModel(PaletteLibrary library, LibraryWriteFeedback& feedback)
    : library_(std::move(library)), feedback_(feedback) {
  reloadLayouts();
}

void PaletteConfigurationGridViewModel::reloadLayouts() {
  const std::vector<ActionID> stored = library_.storedActionIDs();
  Logger::debug([&] { return "[PaletteDragFlow] viewModel.reloadLayouts activeActionIDs=" + joinedActionIDs(stored); });
  if (allLayouts_.set(library_.resolvedActions())) {
    Logger::debug([&] {
      return "[PaletteDragFlow] viewModel.reloadLayouts applied count=" + std::to_string(allLayouts_.peek().size());
    });
  }
}

void PaletteConfigurationGridViewModel::handlePaletteConfigDidChange() {
  const std::vector<ActionID> stored = library_.storedActionIDs();
  // Compares whole id lists, order included. The match is good for one notification, since
  // pending_ is cleared on both paths; a later change to the same order reloads as usual.
  if (pending_ && *pending_ == stored) {
    Logger::debug([&] { return "[PaletteDragFlow] viewModel.handlePaletteConfigDidChange suppressed echo=" + joinedActionIDs(stored); });
    pending_.reset();
    return;
  }
  pending_.reset();
  reloadLayouts();
}

std::vector<ActionID> PaletteConfigurationGridViewModel::mergeVisibleOrder(const std::vector<ActionID>& visible,
                                                                         const std::vector<ActionID>& stored) {
  // Stored ids missing from visible keep their place, and the others are taken as slots to fill.
  // With stored [a, x, b, c] and visible [c, a, b], the result is [c, x, a, b].
  const std::set<ActionID> shown(visible.begin(), visible.end());
  std::vector<ActionID> merged;
  std::size_t p = 0;
  for (const auto& id : stored) {
    if (shown.count(id)) {
      // A repeated stored id makes more slots than there are visible ids; the surplus slots are
      // dropped. Stored [a, a, b] with visible [b, a] gives [b, a].
      if (p < visible.size()) merged.push_back(visible[p++]);
    } else {
      merged.push_back(id);
    }
  }
  // Visible ids left over once the slots run out, such as ones not stored yet, go to the end.
  merged.insert(merged.end(), visible.begin() + static_cast<std::ptrdiff_t>(p), visible.end());
  return merged;
}

void PaletteConfigurationGridViewModel::applyReorderedLayouts(const std::vector<Action>& layouts) {
  const std::vector<ActionID> visible = idsOf(layouts);
  Logger::debug([&] { return "[PaletteDragFlow] viewModel.applyReorderedLayouts incoming=" + joinedActionIDs(visible); });
  if (allLayouts_.set(layouts)) Logger::debug("[PaletteDragFlow] viewModel.applyReorderedLayouts updated local allLayouts");
  const std::vector<ActionID> stored = library_.storedActionIDs();
  const std::vector<ActionID> merged = mergeVisibleOrder(visible, stored);
  Logger::debug([&] { return "[PaletteDragFlow] viewModel.applyReorderedLayouts currentConfig=" + joinedActionIDs(stored); });
  if (merged == stored) {
    // Nothing is written here, so no echo is expected; an old pending order left in place could
    // swallow a later, genuine change.
    pending_.reset();
    Logger::debug("[PaletteDragFlow] viewModel.applyReorderedLayouts skipped persistence (same order)");
    return;
  }
  // Set before the write, so a notification posted during it already finds the order to compare
  // with.
  pending_ = merged;
  bool written = false;
  LibraryWrite::perform("palette reorder failed", feedback_, nullptr, [&] {
    library_.updatePaletteActions(merged);
    // Reached only if the update did not throw, which keeps the success log from following a
    // failed write.
    written = true;
  });
  if (written) Logger::debug("[PaletteDragFlow] viewModel.applyReorderedLayouts persisted to PaletteConfigManager");
}

void PaletteConfigurationGridViewModel::requestRemoval(const Action& action) {
  // Counting distinct ids: a stored [a, a] is one layout, and removing it would empty the palette.
  const std::vector<ActionID> stored = library_.storedActionIDs();
  const std::set<ActionID> distinct(stored.begin(), stored.end());
  if (distinct.size() >= 2) {
    removeLayout(action);
    return;
  }
  isShowingMinimumLayoutAlert_.set(true);
}

// Does not check the minimum itself; requestRemoval does that before calling it. Every occurrence
// of the id goes, so removing a from [a, b, a] leaves [b].
void PaletteConfigurationGridViewModel::removeLayout(const Action& action) {
  const ActionID id = action.actionID();
  std::vector<ActionID> kept = library_.storedActionIDs();
  kept.erase(std::remove(kept.begin(), kept.end(), id), kept.end());
  LibraryWrite::perform("palette remove failed", feedback_, nullptr, [&] { library_.updatePaletteActions(kept); });
  // Reads the library back instead of editing the list, so the grid shows what is stored even if
  // the write failed.
  reloadLayouts();
}

// For [a, b, c] and index 0, replacing with c swaps the two and gives [c, b, a], while replacing
// with an absent d gives [d, b, c]. Swapping keeps the replacement from appearing twice. An index
// past the end or the id already there gives none.
std::optional<std::vector<ActionID>> PaletteConfigurationGridViewModel::replacingPaletteAction(
    std::size_t index, const ActionID& replacement, const std::vector<ActionID>& ids) {
  if (index >= ids.size()) return std::nullopt;
  if (ids[index] == replacement) return std::nullopt;
  std::vector<ActionID> result = ids;
  const auto it = std::find(ids.begin(), ids.end(), replacement);
  if (it != ids.end()) {
    std::swap(result[index], result[static_cast<std::size_t>(it - ids.begin())]);
  } else {
    result[index] = replacement;
  }
  return result;
}

}  // namespace quillmere
