// ActionRegistry: every action the program can run, each with its id, executable Action, display name and
// default shortcut: the 35 core actions (display moves, resize steps, nudges, undo and restore, window
// control, quick actions, focus), then one entry per catalogue entry that resolves. Every trigger turns an
// id into something runnable by one hash lookup here. One per opened library. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kit/actions/ActionCatalog.h"
#include "kit/actions/PositionIndex.h"
#include "kit/execution/Action.h"
#include "kit/library/store/LibraryActionRegistry.h"
#include "kit/vocabulary/KeyboardShortcut.h"
#include "platform/appkit/HotKeys.h"

namespace quillmere {

// Equal, and hashed, by id alone.
enum class ActionPresentationGroup : std::uint8_t;

struct RegisteredAction {
  ActionID id;
  Action action;
  std::string displayName;
  std::optional<platform::HotKeyShortcut> defaultShortcut;

  // The picker group of the action, by its kind alone.
  ActionPresentationGroup presentationGroup() const;

  friend bool operator==(const RegisteredAction& a, const RegisteredAction& b) { return a.id == b.id; }
};

class ActionRegistry final : public LibraryActionRegistry {
 public:
  static constexpr std::size_t coreActionCount = 35;

  // Holds the catalogue for its whole life; builds the core actions and the first list at once.
  explicit ActionRegistry(std::shared_ptr<ActionCatalog> catalog);

  // Appends the core action table (creation calls it once).
  void buildCoreActions();
  // Brings the list and the index up to the catalogue's entries: when the catalogue's one change since
  // the last rebuild replaced some workspaces' or custom layouts' entries, only theirs are made again and
  // put in place;
  // otherwise every entry is. Either way the result is what a whole rebuild makes.
  void rebuild();
  // The rebuilds that made every entry again.
  std::uint64_t wholeRebuildCount() const { return wholeRebuilds_; }

  // None when no action has exactly this id; never logs.
  std::optional<RegisteredAction> registeredAction(const ActionID& id) const;
  // The entry without a copy (valid until the next rebuild).
  const RegisteredAction* find(const ActionID& id) const;

  const ActionCatalog& catalog() const { return *catalog_; }
  const std::vector<RegisteredAction>& coreActions() const { return coreActions_; }
  const std::vector<RegisteredAction>& cachedAllActions() const { return cachedAllActions_; }

  // The default shortcut table, as the registry declares it.
  static const std::vector<std::pair<ActionID, platform::HotKeyShortcut>>& defaultShortcutTable();
  static const std::unordered_map<ActionID, platform::HotKeyShortcut>& defaultShortcuts();
  static const std::vector<std::pair<ActionID, KeyboardShortcut>>& defaultKeyBindings();

  // Display name and unit rectangle of every placement with a fixed rectangle (presets and custom layouts).
  static std::unordered_map<ActionID, std::pair<std::string, NormalizedRect>> unitRectsByActionID(const ActionRegistry& registry);
  // The same for the given ids alone (those a workspace's slots refer to), found without a walk of them all.
  static std::unordered_map<ActionID, std::pair<std::string, NormalizedRect>> unitRectsByActionID(const ActionRegistry& registry,
                                                                                                 const std::set<ActionID>& ids);

  // The registry of the library graph of the moment (the graph installs the provider); null without one.
  static ActionRegistry* current();
  static void setCurrentProvider(std::function<ActionRegistry*()> provider);

  // LibraryActionRegistry
  const std::vector<ActionID>& registeredActionIDs() const override { return registeredIDs_; }
  bool isRegistered(const ActionID& id) const override { return actionIndex_.contains(id); }
  std::uint64_t registeredIDsRevision() const override { return idsRevision_; }
  const IDChange& lastIDChange() const override { return lastIDChange_; }

 private:
  std::shared_ptr<ActionCatalog> catalog_;
  std::vector<RegisteredAction> coreActions_;
  PositionIndex actionIndex_;
  std::vector<RegisteredAction> cachedAllActions_;
  std::vector<ActionID> registeredIDs_;
  std::uint64_t idsRevision_{1};
  IDChange lastIDChange_;
  // The catalogue's revision the list was last brought up to.
  std::uint64_t catalogRevision_{0};
  // Whether entries can be put in place by the catalogue's positions: every catalogue entry resolved
  // and no two entries share an id.
  bool placeable_{false};
  std::uint64_t wholeRebuilds_{0};

  void rebuildWhole();
  // Replaces the entries of the catalogue's last splice; false (nothing done) when it cannot.
  bool rebuildSplice();
};

}  // namespace quillmere

template <>
struct std::hash<quillmere::RegisteredAction> {
  std::size_t operator()(const quillmere::RegisteredAction& a) const noexcept { return std::hash<quillmere::ActionID>()(a.id); }
};
