/*
 * Records which values a piece of code reads and calls back when one changes. A read goes through
 * noteRead() to the thread's innermost scope; arm() then registers one shared arm with each
 * registrar recorded, and the first notify() to reach it unregisters it everywhere. Scopes are
 * linked through currentScope, so they must end in the reverse order of their creation.
 */
#include "platform/runloop/Observable.h"

#include <algorithm>

namespace quillmere::platform::detail {

namespace {
thread_local TrackingScope* currentScope = nullptr;
}  // namespace

uint64_t ObservationRegistrar::add(std::function<void()> callback) {
  const uint64_t id = nextId_++;
  auto entry = std::make_shared<Entry>();
  entry->id = id;
  entry->callback = std::move(callback);
  entries_.push_back(std::move(entry));
  return id;
}

void ObservationRegistrar::remove(uint64_t id) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [id](const auto& e) { return e->id == id; });
  if (it == entries_.end()) return;
  (*it)->active = false;
  // A notify() under way may still hold the entry in its snapshot; the cleared flag makes it skip
  // the callback.
  entries_.erase(it);
}

void ObservationRegistrar::noteRead() {
  if (currentScope) currentScope->record(shared_from_this());
}

void ObservationRegistrar::notify() {
  // Callbacks may add, remove or notify again: walk a snapshot and skip what was removed meanwhile.
  // Reads made by callbacks belong to no enclosing track().
  auto keepAlive = shared_from_this();
  UntrackedScope untracked;
  const auto snapshot = entries_;
  for (const auto& entry : snapshot) {
    if (!entry->active) continue;
    auto callback = entry->callback;  // the entry may be removed (and its callback destroyed) while it runs
    callback();
  }
}

void ObservationRegistrar::invalidate() {
  for (auto& entry : entries_) entry->active = false;
  entries_.clear();
}

void TrackingArm::addSite(std::weak_ptr<ObservationRegistrar> registrar, uint64_t id) {
  sites_.emplace_back(std::move(registrar), id);
}

void TrackingArm::disarm() {
  armed_ = false;
  // Moved to a local because remove() can release the entries that keep this arm alive.
  auto sites = std::move(sites_);
  sites_.clear();
  for (auto& [weak, id] : sites) {
    if (auto registrar = weak.lock()) registrar->remove(id);
  }
}

void TrackingArm::fire() {
  if (!armed_) return;
  auto onChange = std::move(onChange_);
  onChange_ = nullptr;
  // The entry being run holds this arm alive until fire() returns.
  disarm();
  // Runs last, once the arm is off its registrars, so a set() inside onChange cannot fire it
  // again.
  if (onChange) onChange();
}

TrackingScope::TrackingScope() : outer_(currentScope) { currentScope = this; }

TrackingScope::~TrackingScope() {
  currentScope = outer_;
  if (outer_) {
    for (auto& registrar : reads_) outer_->record(registrar);
  }
}

void TrackingScope::record(const std::shared_ptr<ObservationRegistrar>& registrar) {
  // Kept once, so a value read ten times gets a single registration.
  if (std::find(reads_.begin(), reads_.end(), registrar) == reads_.end()) reads_.push_back(registrar);
}

std::shared_ptr<TrackingArm> TrackingScope::arm(std::function<void()> onChange) {
  if (reads_.empty()) return nullptr;
  auto arm = std::make_shared<TrackingArm>(std::move(onChange));
  for (auto& registrar : reads_) {
    // The callback shares ownership of the arm, which keeps it alive without a Tracker; the arm
    // holds registrars weakly, so no ownership cycle forms.
    const uint64_t id = registrar->add([arm] { arm->fire(); });
    arm->addSite(registrar, id);
  }
  return arm;
}

UntrackedScope::UntrackedScope() : saved_(currentScope) { currentScope = nullptr; }
UntrackedScope::~UntrackedScope() { currentScope = saved_; }

}  // namespace quillmere::platform::detail
