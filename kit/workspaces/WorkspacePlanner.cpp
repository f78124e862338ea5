/*
 * Turns saved slots and one inventory of live windows into one plan per slot. plan() first fixes
 * each slot's screen, frame and desktop, then ranks the windows of the slot's application by an
 * AssignmentKey, hands them out greedily, and last writes the targets, notes or failure. Titles
 * are compared through interned bigrams, so two titles can be compared only if the same Interner
 * numbered them. Windows travel as indices into input.windows, which keeps the inventory order at
 * hand for breaking ties.
 */
#include "kit/workspaces/WorkspacePlanner.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "kit/vocabulary/Trimmed.h"
#include "platform/foundation/UnicodeText.h"
#include "kit/workspaces/WorkspaceDisplayMapper.h"

namespace quillmere {

namespace {

// Scores and distances closer than this count as equal, so that rounding noise does not decide a
// ranking before the later fields are read.
constexpr double kEpsilon = 1e-9;
// How far a saved display's width and height may each differ from the live screen's for a recorded
// frame to be reused at its own size.
constexpr double kDisplaySizeTolerance = 8;

// A normalised title as text and as its characters, with its bigrams as interned pairs, sorted.
struct Title {
  std::string text;
  std::vector<std::string> characters;
  // similarity() relies on the sorting. Duplicates are kept, so a repeated pair counts as often as
  // it occurs.
  std::vector<std::uint64_t> bigrams;
};

class Interner {
 public:
  // ids_.size() is read before the insertion, so new strings are numbered 0, 1, 2 and so on, while
  // a known string keeps its number.
  std::uint32_t id(const std::string& s) { return ids_.try_emplace(s, static_cast<std::uint32_t>(ids_.size())).first->second; }

 private:
  std::unordered_map<std::string, std::uint32_t> ids_;
};

// Packs each pair of neighbouring characters into one integer, the first id in the upper 32 bits
// and the second in the lower. "abc" gives two entries, for "ab" and "bc".
Title makeTitle(std::string text, Interner& interner) {
  Title t;
  // Must run before the next line moves text away.
  t.characters = platform::UnicodeText::graphemeClusters(text);
  t.text = std::move(text);
  const auto& c = t.characters;
  // A string of fewer than two characters is its own single bigram (the empty one included).
  if (c.empty()) {
    // Two empty strings share this marker, so bigramSimilarity() of them is 2 * 1 / 2 = 1. score()
    // returns 0 for empty titles before it gets that far.
    t.bigrams.push_back(~std::uint64_t{0});
  } else if (c.size() == 1) {
    // The filled lower half takes the place of a second id, so "a" does not match the pair "ab".
    t.bigrams.push_back(std::uint64_t{interner.id(c[0])} << 32 | 0xFFFFFFFFu);
  } else {
    t.bigrams.reserve(c.size() - 1);
    for (std::size_t i = 0; i + 1 < c.size(); ++i) t.bigrams.push_back(std::uint64_t{interner.id(c[i])} << 32 | interner.id(c[i + 1]));
  }
  std::sort(t.bigrams.begin(), t.bigrams.end());
  return t;
}

// Walks both sorted lists in step. An equal pair uses up one entry on each side, so duplicates
// match one for one. "night" and "nacht" have four bigrams each and share only "ht": 2 * 1 / 8 =
// 0.25.
double similarity(const Title& a, const Title& b) {
  const std::size_t total = a.bigrams.size() + b.bigrams.size();
  if (total == 0) return 0.0;
  std::size_t shared = 0;
  auto i = a.bigrams.begin();
  auto j = b.bigrams.begin();
  while (i != a.bigrams.end() && j != b.bigrams.end()) {
    if (*i < *j) {
      ++i;
    } else if (*j < *i) {
      ++j;
    } else {
      ++shared;
      ++i;
      ++j;
    }
  }
  return 2.0 * static_cast<double>(shared) / static_cast<double>(total);
}

// Compares whole grapheme clusters, so a plain letter is not found inside a cluster that adds a
// combining accent to it.
bool containsCharacters(const std::vector<std::string>& haystack, const std::vector<std::string>& needle) {
  if (needle.empty()) return true;
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// The kinds of match fall into separate bands: equal titles give 1, containment gives more than
// 0.5 and less than 0.9, and anything else at most 0.5. "notes" in "notes draft" gives 0.5 + 0.4 *
// 5 / 11, about 0.68, which beats any score from bigrams alone.
double score(const Title& a, const Title& b) {
  if (a.text.empty() || b.text.empty()) return 0.0;
  if (a.text == b.text) return 1.0;
  const Title& shorter = a.characters.size() <= b.characters.size() ? a : b;
  const Title& longer = &shorter == &a ? b : a;
  if (containsCharacters(longer.characters, shorter.characters))
    return 0.5 + 0.4 * (static_cast<double>(shorter.characters.size()) / static_cast<double>(longer.characters.size()));
  return 0.5 * similarity(a, b);
}

// Drops at most one suffix, for the first separator that fits: "Draft - Notes" with the name
// "notes" becomes "draft". Without an application name the title is only trimmed and lower-cased.
std::string normalize(const std::optional<std::string>& title, const std::optional<std::string>& appName) {
  std::string t = trimmed(title.value_or(""));
  if (!appName || appName->empty()) return platform::UnicodeText::lowercased(t);
  std::string lower = platform::UnicodeText::lowercased(t);
  const std::string lowerName = platform::UnicodeText::lowercased(*appName);
  for (const char* separator : {" - ", " \u2013 ", " \u2014 "}) {
    // The cheap test first: does the lower-cased title end with the lower-cased suffix?
    const std::string lowerSuffix = separator + lowerName;
    if (lower.size() < lowerSuffix.size() || lower.compare(lower.size() - lowerSuffix.size(), lowerSuffix.size(), lowerSuffix) != 0)
      continue;
    // The cut is made in characters of the title as written. Lower-casing can change byte lengths,
    // so an offset found in lower need not fit t.
    const auto characters = platform::UnicodeText::graphemeClusters(t);
    const auto suffixCharacters = platform::UnicodeText::graphemeClusters(separator + *appName).size();
    // Keeps a title that the cut would leave empty.
    if (suffixCharacters >= characters.size()) continue;
    std::string kept;
    for (std::size_t i = 0; i < characters.size() - suffixCharacters; ++i) kept += characters[i];
    return platform::UnicodeText::lowercased(kept);
  }
  return lower;
}

// The title filter's pattern of a `contains` selector, trimmed and lower-cased, as characters; none for
// `similar` or an empty pattern (no filter).
std::optional<std::vector<std::string>> filterPattern(const WindowSelector& selector) {
  if (selector.titleMatch != WindowSelector::TitleMatch::contains) return std::nullopt;
  // A titlePattern that is set but blank does not fall back to the snapshot. It ends as an empty
  // pattern, which means no filter.
  const std::string raw = selector.titlePattern ? *selector.titlePattern : selector.titleSnapshot.value_or("");
  std::string pattern = platform::UnicodeText::lowercased(trimmed(raw));
  if (pattern.empty()) return std::nullopt;
  return platform::UnicodeText::graphemeClusters(pattern);
}

bool passesFilter(const std::optional<std::vector<std::string>>& pattern, const std::vector<std::string>& lowerTitle) {
  return !pattern || containsCharacters(lowerTitle, *pattern);
}

// A full-screen window counts even when it reports that it cannot be moved.
bool placeable(const WorkspaceWindowSnapshot& w) { return w.isMovable || w.isFullScreen; }

bool precedes(const WorkspacePlanner::AssignmentKey& a, const WorkspacePlanner::AssignmentKey& b) { return a < b; }

// Leaves zIndex out on purpose of the result: a tie means that only the window order separates the
// two, which plan() reports as assignedByWindowOrder.
bool ties(const WorkspacePlanner::AssignmentKey& a, const WorkspacePlanner::AssignmentKey& b) {
  return std::abs(a.titleScore - b.titleScore) <= kEpsilon && a.minimizedPenalty == b.minimizedPenalty &&
         a.desktopPenalty == b.desktopPenalty && std::abs(a.distance - b.distance) <= kEpsilon;
}

// What the plan needs of the input, computed once.
class Planning {
 public:
  explicit Planning(const WorkspacePlannerInput& input) : input_(input) {
    for (const auto& app : input.runningApps) {
      runningBundles_.insert(app.bundleID);
      if (app.name) runningNames_.insert(*app.name);
    }
    // Indices are added in ascending order, so each application's list is in inventory order.
    for (std::size_t i = 0; i < input.windows.size(); ++i) byBundle_[input.windows[i].bundleID].push_back(i);
  }

  // The windows of the slot's application, in inventory order: by bundle identifier, or by name when no
  // running application has the slot's bundle identifier.
  std::vector<std::size_t> belonging(const WorkspaceSlot& slot) const {
    auto it = byBundle_.find(slot.app.bundleID);
    std::vector<std::size_t> out = it == byBundle_.end() ? std::vector<std::size_t>{} : it->second;
    if (!runningBundles_.count(slot.app.bundleID) && slot.app.fallbackName) {
      for (std::size_t i = 0; i < input_.windows.size(); ++i) {
        const auto& w = input_.windows[i];
        // Windows with the slot's own bundle identifier are already in the list, so skipping them
        // here prevents duplicates.
        if (w.bundleID != slot.app.bundleID && w.appName && *w.appName == *slot.app.fallbackName) out.push_back(i);
      }
      // Restores inventory order across both groups, which the stable sort in plan() falls back on
      // when keys are equal.
      std::sort(out.begin(), out.end());
    }
    return out;
  }

  // A match by name is enough, so a slot whose bundle identifier is not running can still be
  // reported as lacking a window instead of lacking its application.
  bool isRunning(const WorkspaceSlot& slot) const {
    return runningBundles_.count(slot.app.bundleID) || (slot.app.fallbackName && runningNames_.count(*slot.app.fallbackName));
  }

 private:
  // Held by reference: the input must outlive this object.
  const WorkspacePlannerInput& input_;
  std::unordered_set<std::string> runningBundles_;
  std::unordered_set<std::string> runningNames_;
  std::unordered_map<std::string, std::vector<std::size_t>> byBundle_;
};

// `belonging`: the windows of the slot's application (assigned ones included).
std::optional<WorkspaceWindowShortfall> shortfallOf(const WorkspaceSlot& slot, const WorkspacePlannerInput& input,
                                                    const std::vector<std::size_t>& belonging) {
  // Compares the number of slots with this bundle identifier to the number of placeable windows,
  // whatever their titles and whether or not they are assigned. Three slots with two such windows
  // give {2, 3}; with three windows there is no shortfall.
  std::int64_t entries = 0;
  for (const auto& s : input.content.slots)
    if (s.app.bundleID == slot.app.bundleID) ++entries;
  std::int64_t open = 0;
  for (std::size_t i : belonging)
    if (placeable(input.windows[i])) ++open;
  if (open < entries) return WorkspaceWindowShortfall{open, entries};
  return std::nullopt;
}

// Picks the screen first, since each way to get a frame depends on it. A named layout wins, then
// the recorded frame if the display is unmapped and nearly the saved size, and otherwise the saved
// fraction of the visible frame. The caller guarantees that primary is a valid index.
WorkspacePlanner::SlotPlacement placement(const WorkspaceSlot& slot, const WorkspacePlannerInput& input,
                                          const std::vector<WorkspaceDisplayMapper::Mapping>& mappings, std::size_t primary) {
  const auto& screens = input.screens;
  const auto& topology = input.content.displayTopology;
  // The primary screen, marked as mapped, stands when displayIndex lies outside the saved
  // displays.
  WorkspacePlanner::SlotPlacement p{screens[primary], {}, true};
  const DisplayTopology::DisplayInfo* saved = nullptr;
  if (!topology) {
    // Without saved displays the slot stays on the primary screen, and only index 0 counts as
    // unmapped there.
    p.isMapped = slot.displayIndex != 0;
  } else if (slot.displayIndex >= 0 && slot.displayIndex < static_cast<std::int64_t>(topology->displays.size())) {
    // Needs one mapping per saved display, in the same order, each with a valid screenIndex.
    const auto& m = mappings[static_cast<std::size_t>(slot.displayIndex)];
    p.screen = screens[static_cast<std::size_t>(m.screenIndex)];
    p.isMapped = m.isMapped;
    saved = &topology->displays[static_cast<std::size_t>(slot.displayIndex)];
  }
  const WorkspacePlacementLayouts::Layout* layout = slot.placementLayoutID ? input.placementLayouts.layout(*slot.placementLayoutID) : nullptr;
  if (layout) {
    p.frame = layout->rect.frame(p.screen.visibleFrame);
  } else if (slot.recordedFrame && saved && !p.isMapped &&
             std::abs(saved->frame.width() - p.screen.frame.width()) <= kDisplaySizeTolerance &&
             std::abs(saved->frame.height() - p.screen.frame.height()) <= kDisplaySizeTolerance) {
    const auto& r = *slot.recordedFrame;
    // The recorded origin is an offset from the screen's full frame, not the visible one. An
    // offset of (100, 50) on a screen whose origin is (1920, 0) gives (2020, 50), with the size
    // unchanged.
    p.frame = platform::Rect(r.x() + p.screen.frame.x(), r.y() + p.screen.frame.y(), r.width(), r.height());
  } else {
    p.frame = slot.frameFraction.frame(p.screen.visibleFrame);
  }
  return p;
}

}  // namespace

// The first field that differs decides. With equal titles, a visible window far away precedes a
// minimised one close by, because distance is read only after both penalties.
bool operator<(const WorkspacePlanner::AssignmentKey& a, const WorkspacePlanner::AssignmentKey& b) {
  if (std::abs(a.titleScore - b.titleScore) > kEpsilon) return a.titleScore > b.titleScore;
  if (a.minimizedPenalty != b.minimizedPenalty) return a.minimizedPenalty < b.minimizedPenalty;
  if (a.desktopPenalty != b.desktopPenalty) return a.desktopPenalty < b.desktopPenalty;
  if (std::abs(a.distance - b.distance) > kEpsilon) return a.distance < b.distance;
  return a.zIndex < b.zIndex;
}

std::string WorkspacePlanner::normalizedTitle(const std::optional<std::string>& title, const std::optional<std::string>& appName) {
  return normalize(title, appName);
}

// Takes the strings as given, without trimming or lower-casing, so case matters. Both go through
// one Interner because ids from two would not be comparable.
double WorkspacePlanner::bigramSimilarity(const std::string& a, const std::string& b) {
  Interner interner;
  return similarity(makeTitle(a, interner), makeTitle(b, interner));
}

double WorkspacePlanner::titleScore(const WindowSelector& selector, const std::optional<std::string>& appName,
                                    const WorkspaceWindowSnapshot& window) {
  // The pattern is not tested here; plan() applies it separately, as a filter on the candidates.
  if (selector.titleMatch == WindowSelector::TitleMatch::contains) return 1.0;
  Interner interner;
  return score(makeTitle(normalize(window.title, window.appName), interner), makeTitle(normalize(selector.titleSnapshot, appName), interner));
}

// A window that cannot be resized takes only the frame's origin: an 800 by 600 window sent to a
// 1000 by 700 frame stays 800 by 600.
WorkspaceWindowTarget WorkspacePlanner::target(const WorkspaceWindowSnapshot& window, const platform::Rect& frame) {
  WorkspaceWindowTarget t{window, platform::Rect(frame.origin, window.isResizable ? frame.size : window.frame.size), {}};
  if (window.isMinimized) t.notes.insert(WorkspacePlacementNote::unminimize);
  if (window.isAppHidden) t.notes.insert(WorkspacePlacementNote::unhide);
  if (!window.isResizable) t.notes.insert(WorkspacePlacementNote::moveOnly);
  return t;
}

std::optional<WorkspaceWindowShortfall> WorkspacePlanner::shortfall(const WorkspaceSlot& slot, const WorkspacePlannerInput& input) {
  // Indexes the whole input for this one slot. plan() calls shortfallOf() with the list it already
  // has.
  return shortfallOf(slot, input, Planning(input).belonging(slot));
}

std::vector<WorkspaceSlotPlan> WorkspacePlanner::plan(const WorkspacePlannerInput& input) {
  const auto& slots = input.content.slots;
  std::vector<WorkspaceSlotPlan> plans;
  plans.reserve(slots.size());
  // The code below indexes screens[primary], so it needs at least one screen.
  if (input.screens.empty()) {
    for (const auto& slot : slots) {
      WorkspaceSlotPlan p;
      p.slot = slot;
      p.failure = WorkspaceSlotFailure::displayMissing;
      plans.push_back(std::move(p));
    }
    return plans;
  }
  if (slots.empty()) return plans;

  // The first screen flagged as primary wins, and index 0 stands in when none is flagged.
  std::size_t primary = 0;
  for (std::size_t j = 0; j < input.screens.size(); ++j)
    if (input.screens[j].isPrimary) {
      primary = j;
      break;
    }
  // The list stays empty without a saved topology, in which case placement() does not index it.
  const auto mappings = input.content.displayTopology ? WorkspaceDisplayMapper::mappings(input.content.displayTopology->displays, input.screens)
                                                      : std::vector<WorkspaceDisplayMapper::Mapping>{};
  std::vector<SlotPlacement> placements;
  std::vector<std::optional<WorkspaceDesktopTarget>> desktops;
  placements.reserve(slots.size());
  desktops.reserve(slots.size());
  for (const auto& slot : slots) {
    placements.push_back(placement(slot, input, mappings, primary));
    const auto& p = placements.back();
    std::optional<WorkspaceDesktopTarget> d;
    if (input.spaces) {
      // The saved desktop is passed on only for a slot that is unmapped and not full screen.
      // Otherwise desktopTarget() gets just the screen's uuid.
      const bool ignoreSaved = p.isMapped || slot.isFullScreen.value_or(false);
      d = input.spaces->desktopTarget(ignoreSaved ? std::nullopt : slot.desktop, p.screen.uuid);
    }
    desktops.push_back(d);
  }

  const Planning planning(input);
  // Shared by all window and slot titles of this plan, so that their bigrams can be compared.
  Interner interner;
  // Per window: its normalised title, and its lower-cased title for the title filter.
  std::vector<std::optional<std::vector<std::string>>> patterns(slots.size());
  bool anyPattern = false;
  for (std::size_t s = 0; s < slots.size(); ++s) {
    patterns[s] = filterPattern(slots[s].windowSelector);
    anyPattern = anyPattern || patterns[s].has_value();
  }
  // Per window: its normalised title, and (only when some slot filters) its lower-cased title.
  std::vector<Title> windowTitles;
  std::vector<std::vector<std::string>> lowerTitles(input.windows.size());
  windowTitles.reserve(input.windows.size());
  for (std::size_t i = 0; i < input.windows.size(); ++i) {
    const auto& w = input.windows[i];
    windowTitles.push_back(makeTitle(normalize(w.title, w.appName), interner));
    // Uses the whole title, with the application suffix still on it, so the pattern "notes" also
    // matches "Draft - Notes". The entries stay empty when no slot filters, and passesFilter()
    // does not look at them then.
    if (anyPattern) lowerTitles[i] = platform::UnicodeText::graphemeClusters(platform::UnicodeText::lowercased(w.title.value_or("")));
  }

  struct Candidate {
    std::size_t window;
    AssignmentKey key;
  };
  std::vector<std::vector<std::size_t>> belonging(slots.size());
  std::vector<std::vector<Candidate>> candidates(slots.size());
  for (std::size_t s = 0; s < slots.size(); ++s) {
    const auto& slot = slots[s];
    belonging[s] = planning.belonging(slot);
    const bool contains = slot.windowSelector.titleMatch == WindowSelector::TitleMatch::contains;
    std::optional<Title> snapshot;
    // Set exactly when the score below reads it, as both depend on the same flag.
    if (!contains) snapshot = makeTitle(normalize(slot.windowSelector.titleSnapshot, slot.app.fallbackName), interner);
    const auto& p = placements[s];
    // The screen's perimeter, which makes distances comparable between screens of different sizes;
    // the lower bound prevents a division by zero. On a 1000 by 500 screen, a window 30 too far
    // right is off by 30 on two edges: 60 / 3000 = 0.02.
    const double scale = std::max(2 * (p.screen.frame.width() + p.screen.frame.height()), 1.0);
    for (std::size_t i : belonging[s]) {
      const auto& w = input.windows[i];
      if (!placeable(w) || !passesFilter(patterns[s], lowerTitles[i])) continue;
      AssignmentKey key;
      key.titleScore = contains ? 1.0 : score(windowTitles[i], *snapshot);
      // Being both minimised and hidden costs no more than either alone.
      key.minimizedPenalty = w.isMinimized || w.isAppHidden ? 1 : 0;
      // A window without a known space keeps penalty 0. Otherwise it is compared with the slot's
      // target desktop or, if there is none, with whether its space is current.
      if (w.space) {
        if (desktops[s])
          key.desktopPenalty = w.space->spaceID != desktops[s]->spaceID ? 1 : 0;
        else if (input.spaces)
          key.desktopPenalty = w.space->isCurrent ? 0 : 1;
      }
      key.distance = (std::abs(w.frame.minX() - p.frame.minX()) + std::abs(w.frame.minY() - p.frame.minY()) +
                      std::abs(w.frame.maxX() - p.frame.maxX()) + std::abs(w.frame.maxY() - p.frame.maxY())) /
                     scale;
      // Windows without a z-index rank behind those that have one.
      key.zIndex = w.zIndex.value_or(std::numeric_limits<std::int64_t>::max());
      candidates[s].push_back({i, key});
    }
    // Stable, so candidates with equal keys stay in inventory order.
    std::stable_sort(candidates[s].begin(), candidates[s].end(), [](const Candidate& a, const Candidate& b) { return precedes(a.key, b.key); });
  }

  // Greedy passes: each takes the best remaining pair across all pending slots.
  std::vector<bool> used(input.windows.size(), false);
  // Windows never become free again, so these positions only move forward.
  std::vector<std::size_t> next(slots.size(), 0);  // the first candidate not yet known to be used
  std::vector<std::optional<std::size_t>> assigned(slots.size());
  std::vector<bool> byOrder(slots.size(), false);
  std::vector<std::size_t> pending(slots.size());
  for (std::size_t s = 0; s < slots.size(); ++s) pending[s] = s;
  // Each pass fills one slot and never revisits it. If slot A rates window x 1.0 and y 0.6, while
  // slot B has only x at 0.9, A takes x in the first pass and B drops out of the second
  // unassigned.
  while (!pending.empty()) {
    std::optional<std::size_t> bestSlot;
    // Points into candidates, which must not change while the passes run.
    const Candidate* best = nullptr;
    bool bestTie = false;
    std::vector<std::size_t> stillPending;
    stillPending.reserve(pending.size());
    for (std::size_t s : pending) {
      auto& list = candidates[s];
      while (next[s] < list.size() && used[list[next[s]].window]) ++next[s];
      if (next[s] == list.size()) continue;  // no candidates: leaves pending, unassigned
      stillPending.push_back(s);
      const Candidate& first = list[next[s]];
      std::size_t second = next[s] + 1;
      while (second < list.size() && used[list[second].window]) ++second;
      // Judged against the windows still free in this pass, so one that was taken earlier cannot
      // cause a tie.
      const bool tie = second < list.size() && ties(first.key, list[second].key);
      // The comparison is strict and pending stays in slot order, so the earlier slot wins when
      // keys are equal.
      if (!best || precedes(first.key, best->key)) {
        best = &first;
        bestSlot = s;
        bestTie = tie;
      }
    }
    if (!best) break;
    assigned[*bestSlot] = best->window;
    used[best->window] = true;
    byOrder[*bestSlot] = bestTie;
    // The search succeeds because the best slot was added to stillPending in this same pass.
    stillPending.erase(std::find(stillPending.begin(), stillPending.end(), *bestSlot));
    pending = std::move(stillPending);
  }

  for (std::size_t s = 0; s < slots.size(); ++s) {
    const auto& slot = slots[s];
    const auto& p = placements[s];
    WorkspaceSlotPlan plan;
    plan.slot = slot;
    plan.screen = p.screen;
    plan.frame = p.frame;
    plan.desktop = desktops[s];
    if (p.isMapped) plan.notes.insert(WorkspacePlacementNote::mapped);
    if (desktops[s] && desktops[s]->isFallback) plan.notes.insert(WorkspacePlacementNote::desktopNotFound);
    if (assigned[s]) {
      if (byOrder[s]) plan.notes.insert(WorkspacePlacementNote::assignedByWindowOrder);
      plan.targets.push_back(target(input.windows[*assigned[s]], p.frame));
    } else if (!planning.isRunning(slot)) {
      plan.failure = WorkspaceSlotFailure::appNotRunning;
    } else {
      // allUnplaceable starts out true and proves nothing without a matching window, so both flags
      // are needed to report windowNotMovable.
      bool anyMatching = false;
      bool allUnplaceable = true;
      for (std::size_t i : belonging[s]) {
        if (!passesFilter(patterns[s], lowerTitles[i])) continue;
        anyMatching = true;
        if (placeable(input.windows[i])) allUnplaceable = false;
      }
      if (anyMatching && allUnplaceable) {
        plan.failure = WorkspaceSlotFailure::windowNotMovable;
      } else {
        // Also reached when matching windows exist but other slots took them.
        plan.failure = WorkspaceSlotFailure::noMatchingWindow;
        plan.shortfall = shortfallOf(slot, input, belonging[s]);
      }
    }
    plans.push_back(std::move(plan));
  }
  return plans;
}

std::set<WorkspacePlacementNote> WorkspaceSlotPlan::allNotes() const {
  std::set<WorkspacePlacementNote> out = notes;
  // A note carried by both the plan and a target appears once in the set.
  for (const auto& t : targets) out.insert(t.notes.begin(), t.notes.end());
  return out;
}

namespace {
// The position is the enum's numeric value in both directions, so the order must follow
// WorkspacePlacementNote, and a new note needs its name at the same position.
constexpr std::string_view kNoteNames[] = {"mapped", "assignedByWindowOrder", "unminimize", "moveOnly", "unhide", "desktopNotFound", "desktopMoveFailed"};
}

// There is no range check: the note's value must have an entry in the table.
std::string_view rawValue(WorkspacePlacementNote note) { return kNoteNames[static_cast<std::size_t>(note)]; }

// The match is exact, including case; an unknown name gives nullopt.
std::optional<WorkspacePlacementNote> workspacePlacementNoteFromRawValue(std::string_view text) {
  for (std::size_t i = 0; i < std::size(kNoteNames); ++i)
    if (kNoteNames[i] == text) return static_cast<WorkspacePlacementNote>(i);
  return std::nullopt;
}

}  // namespace quillmere
