/*
 * Turns the library's shortcut bindings into writes to the hot-key registrar. reconcile first
 * tries reconcileChangedNames, which works from the inputs and the per-name decisions the last run
 * left; when that answers false, the whole pass settles which id gets each combination and
 * compares every known name with its last decision. Both passes write names that end with no
 * shortcut before names that receive one, and record in lastAppliedBindings_ what they wrote.
 * Writes go through the caller's setter, or through the ShortcutStoring, which
 * RegistrarShortcutStore puts over the platform's registrar. clearOrphanShortcuts works on the
 * store alone and leaves those records as they are.
 */
#include "kit/library/store/LibraryShortcutProjection.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include "core/services/Logger.h"
#include "kit/vocabulary/SwitcherShortcut.h"
#include "platform/Platform.h"

namespace quillmere {

namespace {

std::string sampleList(const std::vector<std::string>& names) {
  std::string out = "[";
  for (std::size_t i = 0; i < names.size(); ++i) out += (i ? ", \"" : "\"") + names[i] + "\"";
  return out + "]";
}

// A shortcut that cannot be bound globally reaches the registrar as none, though the records keep
// it as the library's decision.
std::optional<platform::HotKeyShortcut> registrarValue(const std::optional<KeyboardShortcut>& desired) {
  if (!desired || !desired->isGloballyBindable()) return std::nullopt;
  return desired->registrarShortcut();
}

}  // namespace

RegistrarShortcutStore::RegistrarShortcutStore(platform::HotKeys* registrar) : registrar_(registrar) {}

// Looked up at each call rather than once, so a store made without a registrar follows whichever
// platform is installed at that moment.
platform::HotKeys& RegistrarShortcutStore::registrar() const {
  if (registrar_) return *registrar_;
  if (platform::Platform::installed() && platform::Platform::current().hotKeys) return *platform::Platform::current().hotKeys;
  throw std::logic_error("RegistrarShortcutStore: no hot-key registrar is installed");
}

std::vector<std::string> RegistrarShortcutStore::storedNames() const { return registrar().storedNames(); }

std::optional<platform::HotKeyShortcut> RegistrarShortcutStore::storedShortcut(const std::string& name) const {
  return registrar().shortcut(name);
}

void RegistrarShortcutStore::setStoredShortcut(const std::optional<platform::HotKeyShortcut>& shortcut, const std::string& name) {
  registrar().declare(name);
  registrar().setShortcut(shortcut, name);
}

LibraryShortcutProjection::LibraryShortcutProjection(const LibraryActionRegistry& registry, ShortcutStoring& store)
    : registry_(&registry), store_(store) {}

void LibraryShortcutProjection::reconcile(const Bindings& bindings, bool isSwitcherEnabled,
                                          const std::function<bool(Feature)>& isFeatureAvailable) {
  reconcile(
      bindings, isSwitcherEnabled, isFeatureAvailable,
      [this](const std::string& name, const std::optional<platform::HotKeyShortcut>& s) { store_.setStoredShortcut(s, name); },
      [this](const std::string& name, const std::optional<platform::HotKeyShortcut>& s) {
        return store_.storedShortcut(name) == s;
      });
}

void LibraryShortcutProjection::reconcile(const Bindings& bindings, bool isSwitcherEnabled,
                                          const std::function<bool(Feature)>& isFeatureAvailable, const Setter& setter,
                                          const InSync& isInSync) {
  Inputs inputs;
  inputs.switcherAvailable = isSwitcherEnabled && isFeatureAvailable(Feature::switcher);
  for (auto feature : Feature::allCases)
    if (isFeatureAvailable(feature)) inputs.availableFeatures |= 1u << Feature(feature).ordinal();
  inputs.idsRevision = registry_->registeredIDsRevision();
  if (reconcileChangedNames(bindings, inputs, setter, isInSync)) return;

  // 1. Known names; 2. available names.
  std::vector<std::string> known;
  std::unordered_set<std::string> available;
  // An unavailable name still goes into known, so that a shortcut it held before is written away.
  for (const auto& id : registry_->registeredActionIDs()) {
    known.push_back(id.rawValue());
    auto feature = id.requiredFeature();
    if (!feature || isFeatureAvailable(*feature)) available.insert(id.rawValue());
  }
  const bool switcherAvailable = isSwitcherEnabled && isFeatureAvailable(Feature::switcher);
  for (auto s : SwitcherShortcut::allCases) {
    known.push_back(SwitcherShortcut(s).name());
    if (switcherAvailable) available.insert(SwitcherShortcut(s).name());
  }

  // 3. Claims, in ascending id order: the first id to claim a combination keeps it.
  std::vector<const ActionID*> keys;
  keys.reserve(bindings.size());
  for (const auto& [id, shortcut] : bindings) keys.push_back(&id);
  std::sort(keys.begin(), keys.end(), [](const ActionID* a, const ActionID* b) { return a->rawValue() < b->rawValue(); });
  std::unordered_set<KeyboardShortcut> claimed;
  std::unordered_set<std::string> accepted;
  for (const auto* id : keys) {
    // Skipped before it claims, so an unavailable action does not keep a combination from a later
    // id that can use it.
    if (!available.count(id->rawValue())) continue;
    const auto& shortcut = bindings.at(*id);
    // If a and b bind the same combination, a is inserted first and b stays out of accepted, so b
    // is written as none.
    if (claimed.insert(shortcut).second) accepted.insert(id->rawValue());
  }

  // 4. Names that lose their shortcut are written before names that receive one (from both ends).
  if (!known.empty()) {
    // Swaps a receiving name at the front with a losing one at the back: with A and C accepted, A
    // B C D becomes D B C A. The order inside each part is not kept. A combination whose old owner
    // ends with none is thus released before its new owner gets it.
    std::size_t front = 0, back = known.size() - 1;
    while (true) {
      while (front < known.size() && !accepted.count(known[front])) ++front;
      while (back > 0 && accepted.count(known[back])) --back;
      if (front >= known.size() || front >= back) break;
      std::swap(known[front], known[back]);
    }
  }

  // 5. Apply what changed.
  std::size_t applied = 0, firstApply = 0, changed = 0, skipped = 0;
  std::vector<std::string> samples;
  for (const auto& name : known) {
    std::optional<KeyboardShortcut> desired;
    if (accepted.count(name)) desired = bindings.at(ActionID(name));
    const auto value = registrarValue(desired);
    auto last = lastAppliedBindings_.find(name);
    if (last == lastAppliedBindings_.end()) {
      ++firstApply;
    } else if (last->second != desired) {
      ++changed;
    } else if (isInSync(name, value)) {
      ++skipped;
      continue;
    } else {
      // The decision is the same, but the registrar holds something else, so it is written again.
      ++changed;
    }
    setter(name, value);
    lastAppliedBindings_[name] = desired;
    ++applied;
    if (samples.size() < 8) samples.push_back(name);
  }

  Logger::info("[LibraryShortcutProjection] reconcile knownIDs=" + std::to_string(known.size()) + " applied=" +
               std::to_string(applied) + " (firstApply=" + std::to_string(firstApply) + " changed=" + std::to_string(changed) +
               ") skipped=" + std::to_string(skipped) + " samples=" + sampleList(samples));
  // Kept only after every write, so the next short run compares with a finished one.
  inputs.bindings = bindings;
  lastInputs_ = std::move(inputs);
}

bool LibraryShortcutProjection::reconcileChangedNames(const Bindings& bindings, const Inputs& inputs, const Setter& setter,
                                                      const InSync& isInSync) {
  // Without an earlier run, or with a registry that does not count its changes, there is nothing
  // to compare with.
  if (!lastInputs_ || inputs.idsRevision == 0) return false;
  Inputs& last = *lastInputs_;
  if (last.switcherAvailable != inputs.switcherAvailable || last.availableFeatures != inputs.availableFeatures) return false;
  // A name that no binding names and that holds no shortcut decides no claim: its coming or going
  // changes no other name's shortcut.
  auto quiet = [&](const ActionID& id) {
    if (bindings.count(id) || last.bindings.count(id)) return false;
    auto applied = lastAppliedBindings_.find(id.rawValue());
    return applied == lastAppliedBindings_.end() || !applied->second;
  };
  const std::vector<ActionID>* added = nullptr;
  if (inputs.idsRevision != last.idsRevision) {
    // lastIDChange covers one step only: from 7 to 8 it tells the whole difference, from 7 to 9
    // the change made at 8 is unknown.
    if (inputs.idsRevision != last.idsRevision + 1) return false;
    const auto& change = registry_->lastIDChange();
    if (!std::all_of(change.added.begin(), change.added.end(), quiet) ||
        !std::all_of(change.removed.begin(), change.removed.end(), quiet))
      return false;
    added = &change.added;
  }
  if (!(bindings == last.bindings)) return false;

  // Every decision stands; what is owed is a first write of each new name and a write of each bound
  // name the registrar no longer holds as written. Names that lose their shortcut are written first.
  std::vector<std::pair<const std::string*, std::optional<KeyboardShortcut>>> losing, receiving;
  std::size_t firstApply = 0, changed = 0;
  if (added)
    for (const auto& id : *added) {
      const std::string& name = id.rawValue();
      // A name that left and came back still has its record, so it is written only when the
      // registrar holds an entry for it.
      if (!lastAppliedBindings_.count(name)) ++firstApply;
      else if (isInSync(name, std::nullopt)) continue;
      else ++changed;
      losing.emplace_back(&name, std::nullopt);
    }
  std::unordered_set<std::string> switcherNames;
  for (auto s : SwitcherShortcut::allCases) switcherNames.insert(SwitcherShortcut(s).name());
  for (const auto& [id, shortcut] : bindings) {
    const std::string& name = id.rawValue();
    // The whole pass never writes a binding whose name is neither registered nor the switcher's,
    // so neither does this one.
    if (!registry_->isRegistered(id) && !switcherNames.count(name)) continue;
    auto applied = lastAppliedBindings_.find(name);
    // Writes start only after both loops, so giving up here leaves nothing half done.
    if (applied == lastAppliedBindings_.end()) return false;  // a known name never written: the whole reconcile
    // Compares with the recorded decision, not with the binding: a binding that lost its claim, or
    // whose feature is unavailable, has none recorded and must stay without.
    if (isInSync(name, registrarValue(applied->second))) continue;
    ++changed;
    (applied->second ? receiving : losing).emplace_back(&name, applied->second);
  }
  std::vector<std::string> samples;
  for (auto* list : {&losing, &receiving})
    for (const auto& [name, desired] : *list) {
      setter(*name, registrarValue(desired));
      lastAppliedBindings_[*name] = desired;
      if (samples.size() < 8) samples.push_back(*name);
    }
  const std::size_t applied = losing.size() + receiving.size();
  const std::size_t knownCount = registry_->registeredActionIDs().size() + std::size(SwitcherShortcut::allCases);
  Logger::info("[LibraryShortcutProjection] reconcile knownIDs=" + std::to_string(knownCount) + " applied=" +
               std::to_string(applied) + " (firstApply=" + std::to_string(firstApply) + " changed=" + std::to_string(changed) +
               ") skipped=" + std::to_string(knownCount - applied) + " samples=" + sampleList(samples));
  // The other inputs were just found equal to the last ones, so only the revision moves on.
  last.idsRevision = inputs.idsRevision;
  return true;
}

void LibraryShortcutProjection::clearOrphanShortcuts(const std::set<std::string>& boundRawIDs) {
  std::vector<std::string> orphans;
  for (const auto& name : store_.storedNames()) {
    if (boundRawIDs.count(name) || name.rfind("temp_layout_editor_", 0) == 0) continue;
    orphans.push_back(name);
  }
  if (orphans.empty()) return;
  // A cleared name that was last written with a shortcut then fails the store's in-sync check, and
  // the next reconcile writes it again if the decision still stands.
  for (const auto& name : orphans) store_.setStoredShortcut(std::nullopt, name);
  std::vector<std::string> samples(orphans.begin(), orphans.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(8, orphans.size())));
  Logger::info("[LibraryShortcutProjection] clearOrphanShortcuts cleared=" + std::to_string(orphans.size()) +
               " samples=" + sampleList(samples));
}

}  // namespace quillmere
