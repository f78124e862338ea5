// BoundedCache: what painting keeps to draw again (glyph images, covers of outlines, shadow masks, a
// gradient's colours, icons, a text's layout), in one kind of store: values found by a hash and a match,
// bounded by the bytes each instance is given, the least recently used leaving first, and emptied by one
// reset per name registered with platform::SharedStateResets.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <list>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillmere::platform::ui {

// FNV-1a over words: the hash a kept value is first told apart by.
struct CacheHash {
  std::uint64_t value{0xcbf29ce484222325ull};
  void mix(std::uint64_t v) { value = (value ^ v) * 0x100000001b3ull; }
  void mixBits(double d) {
    std::uint64_t v = 0;
    std::memcpy(&v, &d, sizeof v);
    mix(v);
  }
};

// The part of a cache that the resets reach. Every instance of a name is listed while it lives; the reset
// registered for the name empties each. A thread-local instance belongs to its thread: the reset empties
// it at once where it runs on that thread, else it marks it, and the instance empties itself at its next
// use on its own thread, before it answers anything (so nothing kept before the reset is found after it).
class ResettableCache {
 public:
  ResettableCache(const ResettableCache&) = delete;
  ResettableCache& operator=(const ResettableCache&) = delete;

  const std::string& name() const { return name_; }
  std::size_t byteBound() const { return byteBound_; }
  // For an instance that several threads use under a lock of its user's: a reset only marks it, whatever
  // thread it runs on, and it empties itself at its next use, under that lock.
  void emptyAtNextUseAfterReset() { markedOnly_ = true; }

 protected:
  ResettableCache(std::string name, std::size_t byteBound);
  ~ResettableCache();
  // Empties the cache where a reset marked it since its last use.
  void takeReset() {
    if (resetAsked_.load(std::memory_order_acquire)) {
      resetAsked_.store(false, std::memory_order_relaxed);
      removeAll();
    }
  }
  virtual void removeAll() = 0;

 private:
  friend struct CacheInstances;
  std::string name_;
  std::size_t byteBound_;
  std::thread::id owner_;
  std::atomic<bool> markedOnly_{false};
  std::atomic<bool> resetAsked_{false};
};

template <class Value>
class BoundedCache : public ResettableCache {
 public:
  // A cache named `name` (the name its reset is registered under; instances of one name share the reset)
  // holding at most `byteBound` bytes, and at most `mostValues` values where that is given.
  BoundedCache(std::string name, std::size_t byteBound, std::size_t mostValues = SIZE_MAX)
      : ResettableCache(std::move(name), byteBound), mostValues_(mostValues) {}
  ~BoundedCache() = default;

  // A value kept under `hash` that `matches`, made the most recently used; null where none is.
  template <class Matches>
  Value* find(std::uint64_t hash, const Matches& matches) {
    takeReset();
    const auto [from, to] = index_.equal_range(hash);
    for (auto it = from; it != to; ++it)
      if (matches(static_cast<const Value&>(it->second->value))) {
        entries_.splice(entries_.begin(), entries_, it->second);
        return &it->second->value;
      }
    return nullptr;
  }

  // The most recently used value that `matches`, whatever its hash, used or not: a walk along all of them.
  template <class Matches>
  Value* findRecent(const Matches& matches) {
    takeReset();
    for (Entry& e : entries_)
      if (matches(static_cast<const Value&>(e.value))) return &e.value;
    return nullptr;
  }

  // Each value kept, the most recently used first, for a search of its own (the best fit of several).
  template <class Visit>
  void forEach(const Visit& visit) {
    takeReset();
    for (Entry& e : entries_) visit(e.value);
  }

  // Keeps `value` under `hash`, taking `bytes`, as the most recently used; the least recently used leave
  // until what is kept fits the bounds, into `pushedOut` where it is given (to be let go of later, outside
  // a lock). A value larger than the whole bound is not kept: null, and it goes to `pushedOut` too.
  Value* keep(std::uint64_t hash, Value value, std::size_t bytes, std::vector<Value>* pushedOut = nullptr) {
    takeReset();
    if (bytes > byteBound()) {
      if (pushedOut) pushedOut->push_back(std::move(value));
      return nullptr;
    }
    while (!entries_.empty() && (bytes_ + bytes > byteBound() || entries_.size() >= mostValues_)) {
      if (pushedOut) pushedOut->push_back(std::move(entries_.back().value));
      dropLeastRecent();
    }
    entries_.push_front(Entry{hash, bytes, std::move(value)});
    index_.emplace(hash, entries_.begin());
    bytes_ += bytes;
    return &entries_.front().value;
  }

  // `value` (kept here) taken out: no longer kept, and handed over.
  Value take(Value* value) {
    const auto at = positionOf(value);
    unindex(at);
    bytes_ -= at->bytes;
    Value out = std::move(at->value);
    entries_.erase(at);
    ++dropped_;
    return out;
  }

  // `value` (kept here) changed in place: now found under `hash` and taking `bytes`, the most recently used.
  void rekeep(Value* value, std::uint64_t hash, std::size_t bytes) {
    const auto at = positionOf(value);
    unindex(at);
    bytes_ = bytes_ - at->bytes + bytes;
    at->hash = hash, at->bytes = bytes;
    entries_.splice(entries_.begin(), entries_, at);
    index_.emplace(hash, at);
    while (bytes_ > byteBound() && entries_.size() > 1) dropLeastRecent();
  }

  std::size_t count() const { return entries_.size(); }
  std::size_t bytes() const { return bytes_; }
  // How many values have left, pushed out or emptied: a value found stays where it is while this holds.
  std::uint64_t dropped() const { return dropped_; }
  void clear() {
    dropped_ += entries_.size();
    index_.clear();
    entries_.clear();
    bytes_ = 0;
  }

 private:
  struct Entry {
    std::uint64_t hash;
    std::size_t bytes;
    Value value;
  };
  using Position = typename std::list<Entry>::iterator;

  void removeAll() override { clear(); }
  // A walk: a value changes in place seldom (a mask worked out again where a drawing changed a little).
  Position positionOf(Value* value) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (&it->value == value) return it;
    return entries_.end();
  }
  void unindex(Position at) {
    const auto [from, to] = index_.equal_range(at->hash);
    for (auto it = from; it != to; ++it)
      if (it->second == at) {
        index_.erase(it);
        return;
      }
  }
  void dropLeastRecent() {
    const Position last = std::prev(entries_.end());
    unindex(last);
    bytes_ -= last->bytes;
    entries_.erase(last);
    ++dropped_;
  }

  std::list<Entry> entries_;  // the most recently used first
  std::unordered_multimap<std::uint64_t, Position> index_;
  std::size_t bytes_{0};
  std::uint64_t dropped_{0};
  std::size_t mostValues_;
};

}  // namespace quillmere::platform::ui
