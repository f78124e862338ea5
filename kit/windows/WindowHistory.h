// WindowHistory: the program's in-memory record of what it did to each window, keyed by the window's
// window-server id: the restore frame (where "initial frame" brings the window back), an undo stack of at
// most 20 layout records (newest first), the last layout record, and at most one apply in flight (a frame
// write recorded but not yet read back, committed or rolled back once it has been). Nothing is persisted.
//
// The history is generic over the action model, which lives with the action engine: the model names its
// action and placement types and says what kind of action a value is.
//
//   struct Model {
//     using Action = quillmere::Action;  using PlacementSpec = quillmere::PlacementSpec;
//     static WindowHistoryActionKind kind(const Action&);
//     static std::optional<PlacementSpec> placement(const Action&);   // for layout -> place
//   };
//   using WindowHistory = BasicWindowHistory<Model>;
//   WindowHistory::shared().record(action, id, target, frameBefore, safeFrame, {});
//
// Main thread only; no locks. Timestamps are wall dates from the platform clock, issued strictly
// increasing by each history, so that an entry is identified by its time even when two recordings fall in
// one clock tick (or the clock is set back).
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/services/Geometry.h"
#include "core/services/Logger.h"
#include "kit/vocabulary/UUID.h"
#include "platform/Platform.h"
#include "platform/foundation/Geometry.h"
#include "platform/foundation/SharedStateResets.h"
#include "platform/runloop/Clock.h"

namespace quillmere {

// What the history needs to know of an action: its case and, for layouts, the nested case.
enum class WindowHistoryActionKind {
  placeFixedPreset,  // layout -> place -> a preset with a fixed unit rectangle
  placeOpenPreset,   // layout -> place -> a preset without one
  placeCustom,       // layout -> place -> custom
  placeInline,       // layout -> place -> inline
  resize,            // layout -> resize
  move,              // layout -> move
  screen,            // a move to the neighbouring display
  restoreUndo,
  restoreInitialFrame,
  windowControl,
  focus,
  quick,
  workspace,
  cycle,
};

// Whether an entry made by an action of this kind keeps its frame normalised to the safe frame.
constexpr bool keepsNormalizedFrame(WindowHistoryActionKind kind) {
  switch (kind) {
    case WindowHistoryActionKind::placeFixedPreset:
    case WindowHistoryActionKind::placeCustom:
    case WindowHistoryActionKind::resize:
    case WindowHistoryActionKind::move:
    case WindowHistoryActionKind::screen:
      return true;
    default:
      return false;
  }
}

constexpr bool isPlacement(WindowHistoryActionKind kind) {
  return kind == WindowHistoryActionKind::placeFixedPreset || kind == WindowHistoryActionKind::placeOpenPreset ||
         kind == WindowHistoryActionKind::placeCustom || kind == WindowHistoryActionKind::placeInline;
}

template <typename M>
concept WindowHistoryActionModel = requires(const typename M::Action& action) {
  typename M::PlacementSpec;
  { M::kind(action) } -> std::same_as<WindowHistoryActionKind>;
  { M::placement(action) } -> std::same_as<std::optional<typename M::PlacementSpec>>;
  { action == action } -> std::convertible_to<bool>;
};

// One neighbour moved by linked resizing together with a window.
struct LinkedFrameChange {
  std::uint32_t windowID{0};
  platform::Rect frameBefore;
  platform::Rect frameAfter;
  friend bool operator==(const LinkedFrameChange&, const LinkedFrameChange&) = default;
};

// `frame` as fractions of the safe frame; none without a safe frame or with an empty one. Not clamped.
inline std::optional<platform::Rect> normalizedFrame(const platform::Rect& f, const std::optional<platform::Rect>& s) {
  if (!s || !(s->width() > 0) || !(s->height() > 0)) return std::nullopt;
  return platform::Rect{(f.minX() - s->minX()) / s->width(), (f.minY() - s->minY()) / s->height(),
                        f.width() / s->width(), f.height() / s->height()};
}

// One entry of a window's history. `layout`, `frame`, `normalizedFrameInSafeArea` and `timestamp` never
// change in an entry; `linkedChanges` and `frameBefore` may.
template <typename Action>
struct BasicWindowLayoutRecord {
  std::optional<Action> layout;  // none for a change that no action made
  platform::Rect frame;          // after the change; while the apply is in flight, its target
  std::optional<platform::Rect> normalizedFrameInSafeArea;
  platform::WallTime timestamp;
  std::vector<LinkedFrameChange> linkedChanges;
  std::optional<platform::Rect> frameBefore;

  // The normalised frame mapped into `safeFrame`; the stored frame without either, or for an empty one.
  platform::Rect resolvedFrame(const std::optional<platform::Rect>& safeFrame) const {
    const auto& n = normalizedFrameInSafeArea;
    const auto& s = safeFrame;
    if (!n || !s || !(s->width() > 0) || !(s->height() > 0)) return frame;
    return platform::Rect{s->minX() + n->minX() * s->width(), s->minY() + n->minY() * s->height(),
                          n->width() * s->width(), n->height() * s->height()};
  }
};

// An apply recorded but not yet read back; fixed when made.
template <typename Action>
struct BasicInFlightApply {
  UUID token;  // new for every apply
  platform::Rect target;
  std::optional<platform::Rect> safeFrame;
  // The timestamp of the window's newest entry right after the apply was recorded; none for an empty history.
  std::optional<platform::WallTime> latestEntry;
  // Whether the recording left the apply's own entry at the front (false for undo, which removed one).
  bool updatesLatestEntry{true};
  std::vector<BasicWindowLayoutRecord<Action>> historyBefore;
  std::optional<platform::Rect> restoreFrameBefore;
};

template <WindowHistoryActionModel Model>
class BasicWindowHistory {
 public:
  using Action = typename Model::Action;
  using PlacementSpec = typename Model::PlacementSpec;
  using Record = BasicWindowLayoutRecord<Action>;
  using InFlightApply = BasicInFlightApply<Action>;
  using WindowID = std::uint32_t;

  static constexpr std::size_t maximumEntries = 20;
  static constexpr std::size_t trimThreshold = 120;  // more windows with restore frames than this trims
  static constexpr std::size_t keptAfterTrim = 50;

  // The process-wide history, made empty on first use.
  static BasicWindowHistory& shared() {
    static BasicWindowHistory history;
    static const bool registered = platform::SharedStateResets::add("WindowHistory", [] { history.removeAll(); });
    (void)registered;
    return history;
  }

  // -- Reads
  std::optional<platform::Rect> restoreFrame(WindowID id) const { return find(restoreFrames_, id); }

  std::optional<Record> lastLayoutRecord(WindowID id) const {
    if (auto it = actionHistoryByWindow_.find(id); it != actionHistoryByWindow_.end() && !it->second.empty()) {
      return it->second.front();
    }
    return find(lastWindowLayoutRecords_, id);
  }

  std::optional<Record> previousLayoutRecord(WindowID id) const {
    auto it = actionHistoryByWindow_.find(id);
    if (it == actionHistoryByWindow_.end() || it->second.size() < 2) return std::nullopt;
    return it->second[1];
  }

  bool lastLayoutRecordMatches(WindowID id, const platform::Rect& frame) const {
    auto it = lastWindowLayoutRecords_.find(id);
    return it != lastWindowLayoutRecords_.end() && isApproximatelyEqual(it->second.frame, frame, 2.0);
  }

  std::vector<LinkedFrameChange> linkedChanges(WindowID id, const platform::Rect& frame) const {
    auto record = lastLayoutRecord(id);
    if (!record || !isApproximatelyEqual(record->frame, frame, 2.0)) return {};
    return record->linkedChanges;
  }

  platform::Rect inFlightTarget(WindowID id, const platform::Rect& fallback) const {
    auto it = inFlightApplies_.find(id);
    return it == inFlightApplies_.end() ? fallback : it->second.target;
  }

  // The frame undo brings the window back to, or none.
  std::optional<platform::Rect> restoreTarget(const platform::Rect& current, WindowID id,
                                              const std::optional<platform::Rect>& safeFrame) const {
    auto last = lastLayoutRecord(id);
    if (last && last->frameBefore) return last->frameBefore;
    if (auto previous = previousLayoutRecord(id)) return previous->resolvedFrame(safeFrame);
    if (auto restore = restoreFrame(id)) return restore;
    if (last) {
      platform::Rect f = last->resolvedFrame(safeFrame);
      if (isApproximatelyEqual(f, current, 1.0)) return std::nullopt;
      return f;
    }
    return std::nullopt;
  }

  // The placement still in effect on the window: the newest entry's when it is a placement and the window
  // is still where it put it (moves to other displays are looked through); none while an apply is in flight.
  std::optional<PlacementSpec> placementInEffect(WindowID id, const platform::Rect& current) const {
    if (inFlightApplies_.count(id)) return std::nullopt;
    auto it = actionHistoryByWindow_.find(id);
    if (it == actionHistoryByWindow_.end()) return std::nullopt;
    platform::Rect f = current;
    for (const Record& entry : it->second) {
      if (!isApproximatelyEqual(entry.frame, f, 2.0)) return std::nullopt;
      if (!entry.layout) return std::nullopt;
      const WindowHistoryActionKind kind = Model::kind(*entry.layout);
      if (kind == WindowHistoryActionKind::screen) {
        if (!entry.frameBefore) return std::nullopt;
        f = *entry.frameBefore;
        continue;
      }
      if (isPlacement(kind)) return Model::placement(*entry.layout);
      return std::nullopt;
    }
    return std::nullopt;
  }

  // The window's entries, newest first (empty when it has none).
  std::vector<Record> history(WindowID id) const {
    auto it = actionHistoryByWindow_.find(id);
    return it == actionHistoryByWindow_.end() ? std::vector<Record>{} : it->second;
  }
  std::optional<InFlightApply> inFlightApply(WindowID id) const { return find(inFlightApplies_, id); }
  std::size_t restoreFrameCount() const { return restoreFrames_.size(); }

  // -- Writes
  void recordRestoreFrame(const platform::Rect& frame, WindowID id) {
    trimIfNeeded();
    restoreFrames_[id] = frame;
    Logger::info("Recorded restore frame for window " + std::to_string(id));
  }

  void record(const Action& action, WindowID id, const platform::Rect& frame,
              const std::optional<platform::Rect>& frameBefore, const std::optional<platform::Rect>& safeFrame,
              std::vector<LinkedFrameChange> linkedChanges) {
    trimIfNeeded();
    const WindowHistoryActionKind kind = Model::kind(action);
    if (kind == WindowHistoryActionKind::restoreUndo) {
      popLatestRecord(id);
      return;
    }
    Record entry{action, frame, keepsNormalizedFrame(kind) ? normalizedFrame(frame, safeFrame) : std::nullopt,
                 issueTimestamp(), std::move(linkedChanges), frameBefore};
    std::vector<Record>& h = actionHistoryByWindow_[id];
    if (!h.empty() && isRepeat(h.front(), action, frame, frameBefore)) {
      // The repeat replaces the entry it repeats, keeping where the first of them started from.
      Record& e = h.front();
      entry.frameBefore = e.frameBefore;
      if (entry.linkedChanges.empty()) entry.linkedChanges = e.linkedChanges;
      e = std::move(entry);
    } else {
      h.insert(h.begin(), std::move(entry));
      if (h.size() > maximumEntries) h.resize(maximumEntries);
    }
    lastWindowLayoutRecords_[id] = h.front();
  }

  void updateLatestRecord(WindowID id, const platform::Rect& frame, std::vector<LinkedFrameChange> linkedChanges,
                          const std::optional<platform::Rect>& safeFrame) {
    auto it = actionHistoryByWindow_.find(id);
    if (it == actionHistoryByWindow_.end() || it->second.empty()) return;
    Record& e = it->second.front();
    Record updated{e.layout, frame, e.normalizedFrameInSafeArea ? normalizedFrame(frame, safeFrame) : std::nullopt,
                   e.timestamp, std::move(linkedChanges), e.frameBefore};
    e = std::move(updated);
    lastWindowLayoutRecords_[id] = e;
  }

  void recordLiveResize(platform::WallTime startTime, WindowID id, const platform::Rect& frame,
                        const std::optional<platform::Rect>& frameBefore, std::vector<LinkedFrameChange> linkedChanges,
                        const std::optional<platform::Rect>& safeFrame) {
    std::optional<Action> inherited;
    if (auto it = actionHistoryByWindow_.find(id);
        it != actionHistoryByWindow_.end() && !it->second.empty() && it->second.front().timestamp >= startTime) {
      inherited = it->second.front().layout;
    }
    trimIfNeeded();
    std::vector<Record>& h = actionHistoryByWindow_[id];
    auto firstOlder = std::find_if(h.begin(), h.end(), [&](const Record& r) { return r.timestamp < startTime; });
    h.erase(h.begin(), firstOlder);
    const bool keeps = inherited && keepsNormalizedFrame(Model::kind(*inherited));
    Record entry{std::move(inherited), frame, keeps ? normalizedFrame(frame, safeFrame) : std::nullopt,
                 issueTimestamp(), std::move(linkedChanges), frameBefore};
    h.insert(h.begin(), std::move(entry));
    if (h.size() > maximumEntries) h.resize(maximumEntries);
    lastWindowLayoutRecords_[id] = h.front();
  }

  void recordUserResize(WindowID id, const platform::Rect& frame, const platform::Rect& frameBefore,
                        std::vector<LinkedFrameChange> linkedChanges) {
    if (!restoreFrames_.count(id)) recordRestoreFrame(frameBefore, id);
    trimIfNeeded();
    std::vector<Record>& h = actionHistoryByWindow_[id];
    h.insert(h.begin(), Record{std::nullopt, frame, std::nullopt, issueTimestamp(), std::move(linkedChanges), frameBefore});
    if (h.size() > maximumEntries) h.resize(maximumEntries);
    lastWindowLayoutRecords_[id] = h.front();
  }

  void beginInFlightApply(InFlightApply apply, WindowID id) { inFlightApplies_.insert_or_assign(id, std::move(apply)); }

  // Ends an apply with the frame read back (none when it could not be read). The registration goes only
  // when it is still this apply's; the history steps run in either case, guarded by the latestEntry checks
  // so that an entry recorded after the apply is never overwritten or rolled back.
  void completeInFlightApply(const InFlightApply& apply, WindowID id, bool committing,
                             const std::optional<platform::Rect>& finalFrame) {
    if (auto it = inFlightApplies_.find(id); it != inFlightApplies_.end() && it->second.token == apply.token) {
      inFlightApplies_.erase(it);
    }
    auto historyIt = actionHistoryByWindow_.find(id);
    std::vector<Record> empty;
    std::vector<Record>& h = historyIt == actionHistoryByWindow_.end() ? empty : historyIt->second;

    if (finalFrame) {
      const std::optional<platform::WallTime> newest =
          h.empty() ? std::nullopt : std::optional<platform::WallTime>(h.front().timestamp);
      if (newest != apply.latestEntry) return;
      if (committing) {
        if (!apply.updatesLatestEntry || h.empty()) return;
        Record& e = h.front();
        Record updated{e.layout, *finalFrame,
                       e.normalizedFrameInSafeArea ? normalizedFrame(*finalFrame, apply.safeFrame) : std::nullopt,
                       e.timestamp, e.linkedChanges, e.frameBefore};
        e = std::move(updated);
        lastWindowLayoutRecords_[id] = e;
        return;
      }
      if (apply.historyBefore.empty()) {
        actionHistoryByWindow_.erase(id);
        lastWindowLayoutRecords_.erase(id);
      } else {
        actionHistoryByWindow_[id] = apply.historyBefore;
        lastWindowLayoutRecords_[id] = apply.historyBefore.front();
      }
      if (apply.restoreFrameBefore) {
        restoreFrames_[id] = *apply.restoreFrameBefore;
      } else {
        restoreFrames_.erase(id);
      }
      return;
    }

    if (committing || !apply.updatesLatestEntry || h.size() < 2 || h[1].timestamp != apply.latestEntry) return;
    // A newer entry covers the failed apply's own: drop it, so that undoing the newer change skips it.
    std::optional<platform::Rect> skippedFrom = h[1].frameBefore;
    h.erase(h.begin() + 1);
    h.front().frameBefore = skippedFrom;
    lastWindowLayoutRecords_[id] = h.front();
  }

  // Removes the entry an undo undid; the restore frame stays.
  void popLatestRecord(WindowID id) {
    auto it = actionHistoryByWindow_.find(id);
    if (it == actionHistoryByWindow_.end()) {
      lastWindowLayoutRecords_.erase(id);
      return;
    }
    std::vector<Record>& h = it->second;
    if (!h.empty()) h.erase(h.begin());
    if (h.empty()) {
      actionHistoryByWindow_.erase(it);
      lastWindowLayoutRecords_.erase(id);
    } else {
      lastWindowLayoutRecords_[id] = h.front();
    }
  }

  // Forgets everything (tests).
  void removeAll() {
    restoreFrames_.clear();
    lastWindowLayoutRecords_.clear();
    actionHistoryByWindow_.clear();
    inFlightApplies_.clear();
  }

 private:
  template <typename Map>
  static std::optional<typename Map::mapped_type> find(const Map& map, WindowID id) {
    auto it = map.find(id);
    if (it == map.end()) return std::nullopt;
    return it->second;
  }

  static bool isRepeat(const Record& e, const Action& action, const platform::Rect& frame,
                       const std::optional<platform::Rect>& frameBefore) {
    if (!e.layout || !(*e.layout == action)) return false;
    if (!isApproximatelyEqual(e.frame, frame, 1.0)) return false;
    return !frameBefore || isApproximatelyEqual(*frameBefore, e.frame, 2.0);
  }

  // Over 120 windows with restore frames, only the 50 laid out most recently keep anything; applies in
  // flight stay.
  void trimIfNeeded() {
    if (restoreFrames_.size() <= trimThreshold) return;
    std::vector<std::pair<platform::WallTime, WindowID>> byTime;
    byTime.reserve(lastWindowLayoutRecords_.size());
    for (const auto& [id, record] : lastWindowLayoutRecords_) byTime.emplace_back(record.timestamp, id);
    const std::size_t kept = std::min(keptAfterTrim, byTime.size());
    std::partial_sort(byTime.begin(), byTime.begin() + static_cast<std::ptrdiff_t>(kept), byTime.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
    std::unordered_set<WindowID> keep;
    for (std::size_t i = 0; i < kept; ++i) keep.insert(byTime[i].second);
    std::erase_if(restoreFrames_, [&](const auto& item) { return !keep.count(item.first); });
    std::erase_if(lastWindowLayoutRecords_, [&](const auto& item) { return !keep.count(item.first); });
    std::erase_if(actionHistoryByWindow_, [&](const auto& item) { return !keep.count(item.first); });
  }

  platform::WallTime issueTimestamp() {
    platform::WallTime now = platform::Platform::installed() && platform::Platform::current().clock
                                 ? platform::Platform::current().clock->now()
                                 : std::chrono::system_clock::now();
    if (lastIssued_ && now <= *lastIssued_) now = *lastIssued_ + std::chrono::nanoseconds(1);
    lastIssued_ = now;
    return now;
  }

  // Invariants: lastWindowLayoutRecords_ has an entry exactly when actionHistoryByWindow_ has one, equal
  // to its first entry; a stored history is never empty, holds at most 20 entries, newest first; a window
  // has at most one apply in flight.
  std::unordered_map<WindowID, platform::Rect> restoreFrames_;
  std::unordered_map<WindowID, Record> lastWindowLayoutRecords_;
  std::unordered_map<WindowID, std::vector<Record>> actionHistoryByWindow_;
  std::unordered_map<WindowID, InFlightApply> inFlightApplies_;
  std::optional<platform::WallTime> lastIssued_;
};

}  // namespace quillmere
