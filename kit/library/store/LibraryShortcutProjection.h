// LibraryShortcutProjection keeps the global hot-key registrar in line with the library: after each
// publish it writes, for every name the program knows (each registered action's id text, and the
// switcher's two shortcuts), the shortcut the library binds to it or none, and removes registrar entries
// that no binding owns. A name is written only when the library's decision for it changed or the
// registrar no longer holds what was last written. When the bindings, the switcher, the available
// features and the registry's ids are as at the last reconcile, or the ids changed only by names that no
// binding names and that hold no shortcut, only those names and the bound ones are looked at: the others
// keep no shortcut, and a registrar entry for one of them is an orphan, which clearOrphanShortcuts
// removes. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/services/FeatureGate.h"
#include "kit/library/store/LibraryActionRegistry.h"
#include "kit/vocabulary/ActionID.h"
#include "kit/vocabulary/KeyboardShortcut.h"
#include "platform/appkit/HotKeys.h"

namespace quillmere {

// The projection's view of the registrar.
class ShortcutStoring {
 public:
  virtual ~ShortcutStoring() = default;
  virtual std::vector<std::string> storedNames() const = 0;
  virtual std::optional<platform::HotKeyShortcut> storedShortcut(const std::string& name) const = 0;
  // None removes the name's entry.
  virtual void setStoredShortcut(const std::optional<platform::HotKeyShortcut>& shortcut, const std::string& name) = 0;
};

// Over the installed platform's registrar (or the given one).
class RegistrarShortcutStore final : public ShortcutStoring {
 public:
  explicit RegistrarShortcutStore(platform::HotKeys* registrar = nullptr);
  std::vector<std::string> storedNames() const override;
  std::optional<platform::HotKeyShortcut> storedShortcut(const std::string& name) const override;
  void setStoredShortcut(const std::optional<platform::HotKeyShortcut>& shortcut, const std::string& name) override;

 private:
  platform::HotKeys& registrar() const;
  platform::HotKeys* registrar_;
};

class LibraryShortcutProjection {
 public:
  using Bindings = std::unordered_map<ActionID, KeyboardShortcut>;
  using Setter = std::function<void(const std::string& name, const std::optional<platform::HotKeyShortcut>& shortcut)>;
  using InSync = std::function<bool(const std::string& name, const std::optional<platform::HotKeyShortcut>& shortcut)>;

  LibraryShortcutProjection(const LibraryActionRegistry& registry, ShortcutStoring& store);

  void reconcile(const Bindings& bindings, bool isSwitcherEnabled, const std::function<bool(Feature)>& isFeatureAvailable,
                 const Setter& setter, const InSync& isInSync);
  // reconcile() with the store as setter and as the in-sync check.
  void reconcile(const Bindings& bindings, bool isSwitcherEnabled, const std::function<bool(Feature)>& isFeatureAvailable);
  void clearOrphanShortcuts(const std::set<std::string>& boundRawIDs);


 private:
  // What the last reconcile read.
  struct Inputs {
    Bindings bindings;
    bool switcherAvailable{false};
    std::uint32_t availableFeatures{0};
    std::uint64_t idsRevision{0};
  };
  // The reconcile of names only, when `inputs` allow it; false: the whole reconcile is owed.
  bool reconcileChangedNames(const Bindings& bindings, const Inputs& inputs, const Setter& setter, const InSync& isInSync);

  const LibraryActionRegistry* registry_;
  ShortcutStoring& store_;
  std::unordered_map<std::string, std::optional<KeyboardShortcut>> lastAppliedBindings_;
  std::optional<Inputs> lastInputs_;
};

}  // namespace quillmere
