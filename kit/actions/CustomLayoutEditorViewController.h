// CustomLayoutEditorViewController: the sheet of the custom layout editor. The user draws one rectangle
// on the grid, names it in the title, records a shortcut and saves; an existing custom layout can be
// deleted here, with undo. A built-in action opens in a read-only preview of its rectangle. The recorded
// shortcut lives under a staged registrar name ("temp_layout_editor_...") until a save closes the sheet,
// and that name is cleared however the sheet goes. The opener installs onSave and onCancel
// (LayoutEditorCoordinator); every other hook keeps its default outside tests. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/actions/CatalogAction.h"
#include "kit/actions/LayoutEditorCoordinator.h"
#include "kit/actions/LayoutNameTitleView.h"
#include "kit/library/LibraryDeletion.h"
#include "kit/ui/EditorSheetControls.h"
#include "kit/ui/GridEditorView.h"
#include "kit/vocabulary/KeyboardShortcut.h"
#include "platform/ui/ViewController.h"

namespace quillmere {

struct DeletionUndoOffer;
class LibraryWriteFeedback;

enum class EditorSheetSection { title, grid, buttons };

class CustomLayoutEditorViewController : public platform::ui::ViewController {
 public:
  static constexpr double sheetWidth = 600;
  static constexpr std::string_view stagedShortcutPrefix = "temp_layout_editor_";

  // What Save hands the opener: the candidate, the staged shortcut (none: the layout has none), the
  // actions whose binding the shortcut takes, and whether the layout's own binding is to go.
  using SaveHandler = std::function<LayoutEditorSaveDisposition(const CatalogAction& candidate,
                                                                const std::optional<KeyboardShortcut>& shortcut,
                                                                const std::vector<ActionID>& reassigning,
                                                                bool clearsShortcut)>;

  CustomLayoutEditorViewController(std::optional<CatalogAction> layout, bool allowsLayoutEditing);
  ~CustomLayoutEditorViewController() override;

  // ---- Hooks
  SaveHandler onSave;
  std::function<void()> onCancel;
  std::function<LibraryDeletion(const ActionID&)> deleteAction;
  std::function<void(const LibraryDeletion&)> restoreDeletion;
  std::function<DeletionUndoOffer&()> undoOffer;
  std::function<LibraryWriteFeedback&()> restoreFailureFeedback;
  std::function<void(std::function<void(bool)>)> confirmDiscard;
  // Closes the sheet's window (default: the view's window closes).
  std::function<void()> closeWindow;
  // The time stamps of a candidate (seconds since 1970).
  std::function<double()> now;

  // ---- State
  const std::string& stagedShortcutName() const { return stagedShortcutName_; }
  bool isPreviewMode() const;
  bool canDeleteLayout() const;
  bool hasUnsavedChanges() const;
  std::string defaultName(const std::optional<GridRect>& rect) const;

  // ---- Views (made with the view)
  GridEditorView& gridEditorView() { return *grid_; }
  LayoutNameTitleView& titleView() { return *title_; }
  EditorSheetButton& saveButton() { return *save_; }
  EditorSheetButton& cancelButton() { return *cancel_; }
  EditorSheetButton& deleteButton() { return *delete_; }
  platform::ui::PlatformView& previewHelpHostingView() { return *help_; }
  platform::ui::PlatformView& recorderHostingView() { return *recorder_; }

  // ---- Operations
  void selectionChanged(const std::optional<GridRect>& rect);
  void applyEditingMode();
  void saveCustomLayout();
  void deleteButtonClicked();
  void cancelEditing();
  void presentDiscardConfirmation(std::function<void(bool)> completion);
  void showAlert(const std::string& title, const std::string& message);
  // The window (by number) whose last sheet shows the editor's alerts.
  std::uint32_t alertWindow();
  // Clears the staged shortcut; the sheet's window runs it as it goes.
  void viewWillDisappear();

  static std::string stagedShortcutName(const std::optional<CatalogAction>& layout);
  static std::optional<NormalizedRect> previewRect(const std::optional<CatalogAction>& layout);
  // Where a band starts, from the sheet's top: title 24, grid 68, buttons 429; the sheet is 477 high.
  static double editorSheetSectionTop(EditorSheetSection section);
  static double sheetHeight() { return editorSheetSectionTop(EditorSheetSection::buttons) + 48; }

 protected:
  std::unique_ptr<platform::ui::PlatformView> loadView() override;

 private:
  void configureViews();
  void layoutSheet();
  void finishSave(const CatalogAction& candidate);
  void commitSave(const CatalogAction& candidate, const std::optional<KeyboardShortcut>& shortcut,
                  const std::vector<ActionID>& reassigning);
  std::optional<KeyboardShortcut> stagedShortcut() const;
  void close();

  std::optional<CatalogAction> editingLayout_;
  bool allowsLayoutEditing_;
  std::string stagedShortcutName_;
  std::optional<std::string> candidateLayoutID_;
  std::string initialName_;
  std::optional<GridRect> initialGridRect_;
  std::optional<KeyboardShortcut> initialStagedShortcut_;
  bool closed_{false};

  GridEditorView* grid_{nullptr};
  LayoutNameTitleView* title_{nullptr};
  EditorSheetButton* save_{nullptr};
  EditorSheetButton* cancel_{nullptr};
  EditorSheetButton* delete_{nullptr};
  platform::ui::PlatformView* help_{nullptr};
  platform::ui::PlatformView* recorder_{nullptr};
  std::shared_ptr<bool> alive_{std::make_shared<bool>(true)};
  friend class EditorSheetRootView;
};

}  // namespace quillmere
