/*
 * Keeps two lists with the most recent entry first, and a map from window to process by which an
 * application's windows are found in the window list. The note and remove methods edit these in
 * place. The two sorting methods turn the lists into ranks and leave the state as it was.
 */
#include "kit/switcher/SwitcherRecencyOrder.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <tuple>
#include <unordered_map>

namespace quillmere {

namespace {

// Maps each value to its index, so that sorting needs no scan of the list for each item.
template <typename T>
std::unordered_map<T, std::size_t> ranks(const std::vector<T>& list) {
  std::unordered_map<T, std::size_t> result;
  for (std::size_t i = 0; i < list.size(); ++i) result.emplace(list[i], i);
  return result;
}

// An unknown key gets the largest size_t, which sorts behind the real indices.
template <typename T>
std::size_t rankOf(const std::unordered_map<T, std::size_t>& ranks, T key) {
  auto found = ranks.find(key);
  return found == ranks.end() ? std::numeric_limits<std::size_t>::max() : found->second;
}

// The value is taken by copy: a reference into the list would not survive the erase.
template <typename T>
void moveToFront(std::vector<T>& list, T value) {
  std::erase(list, value);
  list.insert(list.begin(), value);
}

}  // namespace

void SwitcherRecencyOrder::seed(const std::vector<std::pair<std::uint32_t, std::int32_t>>& entries) {
  for (const auto& [window, pid] : entries) {
    // emplace reports whether the window was new; a known one keeps its place and owner. Seeding
    // 10 and 11 over a list of 11 gives 11, 10.
    if (windowApps.emplace(window, pid).second) windows.push_back(window);
  }
  for (const auto& entry : entries) {
    if (std::find(apps.begin(), apps.end(), entry.second) == apps.end()) apps.push_back(entry.second);
  }
}

void SwitcherRecencyOrder::noteAppActivated(std::int32_t pid) {
  moveToFront(apps, pid);
  auto first = std::find_if(windows.begin(), windows.end(), [&](std::uint32_t w) {
    auto owner = windowApps.find(w);
    return owner != windowApps.end() && owner->second == pid;
  });
  // Only this one window moves: with 7 as the application's most recent window, 5, 6, 7 becomes 7,
  // 5, 6.
  if (first != windows.end()) std::rotate(windows.begin(), first, first + 1);
}

void SwitcherRecencyOrder::noteWindowFocused(std::uint32_t windowID, std::int32_t pid, bool isFrontmost) {
  windowApps[windowID] = pid;
  if (isFrontmost) {
    moveToFront(apps, pid);
    moveToFront(windows, windowID);
    return;
  }
  // Taken out first, so the search below cannot find the window itself. With a1, b1, b2, focusing
  // b2 in the background gives a1, b2, b1. If the application has no other window, the search ends
  // at the end of the list and the window goes last.
  std::erase(windows, windowID);
  auto firstOfApp = std::find_if(windows.begin(), windows.end(), [&](std::uint32_t w) {
    auto owner = windowApps.find(w);
    return owner != windowApps.end() && owner->second == pid;
  });
  windows.insert(firstOfApp, windowID);
  if (std::find(apps.begin(), apps.end(), pid) == apps.end()) apps.push_back(pid);
}

void SwitcherRecencyOrder::removeApp(std::int32_t pid) {
  std::erase(apps, pid);
  // Must run before windowApps is cleared, since this test reads the owners from it.
  std::erase_if(windows, [&](std::uint32_t w) {
    auto owner = windowApps.find(w);
    return owner != windowApps.end() && owner->second == pid;
  });
  std::erase_if(windowApps, [&](const auto& entry) { return entry.second == pid; });
}

void SwitcherRecencyOrder::prune(const std::set<std::uint32_t>& keeping) {
  std::erase_if(windows, [&](std::uint32_t w) { return !keeping.contains(w); });
  std::erase_if(windowApps, [&](const auto& entry) { return !keeping.contains(entry.first); });
}

std::vector<SwitcherItem> SwitcherRecencyOrder::ordered(std::vector<SwitcherItem> items) const {
  const auto windowRanks = ranks(windows);
  const auto appRanks = ranks(apps);
  struct Keyed {
    std::size_t windowRank, appRank, position;
  };
  std::vector<Keyed> keys;
  keys.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& window = items[i].window.windowID;
    keys.push_back({window ? rankOf(windowRanks, *window) : std::numeric_limits<std::size_t>::max(),
                    rankOf(appRanks, items[i].pid), i});
  }
  // The position makes the keys distinct, so the unstable std::sort still keeps the given order on
  // ties.
  std::sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
    return std::tie(a.windowRank, a.appRank, a.position) < std::tie(b.windowRank, b.appRank, b.position);
  });
  std::vector<SwitcherItem> result;
  result.reserve(items.size());
  for (const auto& key : keys) result.push_back(std::move(items[key.position]));
  return result;
}

std::vector<std::int32_t> SwitcherRecencyOrder::orderedApps(std::vector<std::int32_t> pids) const {
  const auto appRanks = ranks(apps);
  // Pairs compare by rank, then by position, the same tie rule as in ordered.
  std::vector<std::pair<std::size_t, std::size_t>> keys;
  for (std::size_t i = 0; i < pids.size(); ++i) keys.emplace_back(rankOf(appRanks, pids[i]), i);
  std::sort(keys.begin(), keys.end());
  std::vector<std::int32_t> result;
  result.reserve(pids.size());
  for (const auto& key : keys) result.push_back(pids[key.second]);
  return result;
}

}  // namespace quillmere
