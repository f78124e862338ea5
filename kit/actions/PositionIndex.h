// PositionIndex: the positions of a list's entries by id, for a list that changes by splices (a stretch
// replaced by one of another length). A splice moves every entry after it; rewriting each of their
// positions would walk the whole index, so the move is kept as a step and applied when a position is read,
// and only after a few steps are they applied in one walk. A read answers the position the entry has now.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kit/vocabulary/ActionID.h"

namespace quillmere {

class PositionIndex {
 public:
  // Past this many steps kept, the next shift applies them all.
  static constexpr std::size_t kMostSteps = 16;

  std::size_t size() const { return map_.size(); }
  bool empty() const { return map_.empty(); }
  bool contains(const ActionID& id) const { return map_.count(id) != 0; }
  std::optional<std::size_t> find(const ActionID& id) const {
    auto it = map_.find(id);
    if (it == map_.end()) return std::nullopt;
    return resolved(it->second);
  }

  void clear() {
    map_.clear();
    steps_.clear();
  }
  void reserve(std::size_t n) { map_.reserve(n); }
  // Files `id` at `position` unless it is filed already (the first entry of an id is the one kept).
  bool emplace(const ActionID& id, std::size_t position) { return map_.try_emplace(id, here(position)).second; }
  void insert_or_assign(const ActionID& id, std::size_t position) { map_.insert_or_assign(id, here(position)); }
  void erase(const ActionID& id) { map_.erase(id); }

  // The entries at `from` and after it (as the list is numbered now) move by `by` places.
  void shift(std::size_t from, std::ptrdiff_t by) {
    if (by == 0) return;
    if (steps_.size() >= kMostSteps) {
      for (auto& [id, entry] : map_) entry = Entry{resolved(entry), 0};
      steps_.clear();
    }
    steps_.push_back(Step{from, by});
  }

  // Every id with its position now.
  std::unordered_map<ActionID, std::size_t> positions() const {
    std::unordered_map<ActionID, std::size_t> out;
    out.reserve(map_.size());
    for (const auto& [id, entry] : map_) out.emplace(id, resolved(entry));
    return out;
  }

 private:
  struct Step {
    std::size_t from;
    std::ptrdiff_t by;
  };
  struct Entry {
    std::size_t position;  // as numbered when the first `steps` steps had been taken
    std::uint32_t steps;
  };
  Entry here(std::size_t position) const { return Entry{position, static_cast<std::uint32_t>(steps_.size())}; }
  std::size_t resolved(const Entry& entry) const {
    std::size_t p = entry.position;
    for (std::size_t k = entry.steps; k < steps_.size(); ++k)
      if (p >= steps_[k].from) p = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(p) + steps_[k].by);
    return p;
  }

  std::unordered_map<ActionID, Entry> map_;
  std::vector<Step> steps_;
};

}  // namespace quillmere
