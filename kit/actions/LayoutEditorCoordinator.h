// LayoutEditorCoordinator: what a Save of the custom layout editor means. The conflict rules (a name
// another custom layout has, an area a registered action already covers), the handling of the sheet's
// Save that reports a LayoutEditorCompletion to the opener, and the standard save into the library as one
// write. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/actions/ActionCatalog.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/actions/CatalogAction.h"
#include "kit/actions/LayoutEditorSession.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/vocabulary/KeyboardShortcut.h"

namespace quillmere {

class CustomLayoutEditorViewController;

struct LayoutEditorSaveConflict {
  enum class Kind { duplicateName, duplicateGeometry };
  Kind kind{Kind::duplicateName};
  // duplicateName: the candidate's name; duplicateGeometry: the matching actions' names, once each.
  std::vector<std::string> names;

  static LayoutEditorSaveConflict duplicateName(std::string name) { return {Kind::duplicateName, {std::move(name)}}; }
  static LayoutEditorSaveConflict duplicateGeometry(std::vector<std::string> names) {
    return {Kind::duplicateGeometry, std::move(names)};
  }
  // "duplicateName:<name>" or "duplicateGeometry:<a>|<b>".
  std::string id() const;
  std::string title() const;
  std::string message() const;
  // Shows the conflict over the editor, which stays open (one OK button, through ModalAlert); `onAnswered`
  // runs on the main loop once the alert is dismissed.
  void showAlert(std::function<void()> onAnswered) const;
  friend bool operator==(const LayoutEditorSaveConflict&, const LayoutEditorSaveConflict&) = default;
};

struct LayoutEditorCompletion {
  enum class Kind { saved, duplicateConflict, cancelled };
  Kind kind{Kind::cancelled};
  std::optional<CatalogAction> savedAction;
  std::optional<LayoutEditorSaveConflict> conflict;

  static LayoutEditorCompletion saved(CatalogAction a) { return {Kind::saved, std::move(a), std::nullopt}; }
  static LayoutEditorCompletion duplicateConflict(LayoutEditorSaveConflict c) {
    return {Kind::duplicateConflict, std::nullopt, std::move(c)};
  }
  static LayoutEditorCompletion cancelled() { return {}; }
  friend bool operator==(const LayoutEditorCompletion&, const LayoutEditorCompletion&) = default;
};

// What the sheet's Save handler decided.
enum class LayoutEditorSaveDisposition { closeEditor, keepEditing, saveFailed };

struct LayoutEditorCoordinator {
  // Writes one save; throws on failure, having written nothing.
  using Save = std::function<void(const LibraryServices::CustomLayoutSave&)>;

  // The conflict a save of `candidate` in `session` would run into, over the given catalogue and registry.
  static std::optional<LayoutEditorSaveConflict> saveConflict(const CatalogAction& candidate,
                                                              const LayoutEditorSession& session,
                                                              const ActionCatalog& catalog,
                                                              const ActionRegistry& registry);
  // The display names of the registered placements on the candidate's area, once each, in registry order.
  static std::vector<std::string> matchingGeometryNames(const CatalogAction& candidate,
                                                        const std::optional<ActionID>& excluding,
                                                        const ActionRegistry& registry);

  // The sheet's Save: refused with duplicateConflict (keepEditing), failed (saveFailed, logged, the opener
  // told nothing) or written and reported as saved (closeEditor). `reassigning` are the actions whose
  // binding the staged shortcut takes; `clearsShortcut` removes the candidate's own binding. Both are
  // written in the same write as the layout.
  static LayoutEditorSaveDisposition handleSave(const LayoutEditorSession& session, const CatalogAction& candidate,
                                                const std::optional<KeyboardShortcut>& shortcut,
                                                const std::vector<ActionID>& reassigning, bool clearsShortcut,
                                                const ActionCatalog& catalog, const ActionRegistry& registry,
                                                const std::function<void(const LayoutEditorCompletion&)>& onComplete,
                                                const Save& save);

  // The sheet for one session: its Save goes through handleSave over the current registry and catalogue,
  // its Cancel reports cancelled. Later changes to the opener's session do not reach the sheet.
  static std::unique_ptr<CustomLayoutEditorViewController> makeViewController(
      const LayoutEditorSession& session, std::function<void(const LayoutEditorCompletion&)> onComplete, Save save);

  // The standard save: LibraryServices::saveCustomLayout.
  static void saveToLibrary(const LibraryServices::CustomLayoutSave& request);
};

}  // namespace quillmere
