#include "kit/actions/CustomLayoutEditorViewController.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensMetrics.h"
#include "core/appearance/DesignTokensTypography.h"
#include "core/services/ErrorDescription.h"
#include "core/services/Logger.h"
#include "core/services/PixelGrid.h"
#include "kit/actions/ActionRegistry.h"
#include "kit/actions/LayoutNaming.h"
#include "kit/actions/ShortcutRecorder.h"
#include "kit/library/domain/LibraryServices.h"
#include "kit/overlays/DeletionUndoOffer.h"
#include "kit/ui/HelpBadge.h"
#include "kit/ui/LibraryWriteFeedback.h"
#include "kit/ui/ModalAlert.h"
#include "kit/vocabulary/Localized.h"
#include "kit/vocabulary/Trimmed.h"
#include "kit/vocabulary/UUID.h"
#include "platform/Platform.h"
#include "platform/appkit/HotKeys.h"
#include "platform/ui/Window.h"

namespace quillmere {

namespace ui = platform::ui;
using platform::Rect;

namespace {

platform::HotKeys* registrar() { return platform::Platform::installed() ? platform::Platform::current().hotKeys : nullptr; }

std::optional<KeyboardShortcut> storedShortcut(const std::string& name) {
  const platform::HotKeys* keys = registrar();
  if (!keys) return std::nullopt;
  auto s = keys->shortcut(name);
  if (!s) return std::nullopt;
  return KeyboardShortcut{s->keyCode(), s->modifierFlags()};
}

void storeShortcut(const std::optional<KeyboardShortcut>& shortcut, const std::string& name) {
  platform::HotKeys* keys = registrar();
  if (!keys) return;
  std::optional<platform::HotKeyShortcut> s;
  if (shortcut) s = platform::HotKeyShortcut(shortcut->keyCode, shortcut->modifierFlags);
  keys->setShortcut(s, name);
}

const ActionCatalog* currentCatalog() {
  const ActionRegistry* registry = ActionRegistry::current();
  return registry ? &registry->catalog() : nullptr;
}

std::vector<CatalogAction> customLayouts() {
  const ActionCatalog* catalog = currentCatalog();
  return catalog ? catalog->customPlacementActions() : std::vector<CatalogAction>{};
}

// A shortcut recorder chip with staged storage, in the declarative views.
struct EditorShortcutRecorderView {
  std::string shortcutName;
  ActionID ownerActionID;
  bool readOnly{false};

  ui::View body(ui::BodyContext&) const {
    ShortcutRecorder recorder;
    recorder.shortcutName = shortcutName;
    recorder.storage = ShortcutRecorderStorage::staged(ownerActionID);
    return ui::View(recorder).disabled(readOnly);
  }
  friend bool operator==(const EditorShortcutRecorderView&, const EditorShortcutRecorderView&) = default;
};

struct PreviewHelpBadge {
  ui::View body(ui::BodyContext&) const {
    return ui::View(HelpBadge{appshell::localized("settings.library.previewMode.message", "",
                                                  "This layout is built-in and cannot be edited."),
                              BadgeSize::title});
  }
  friend bool operator==(const PreviewHelpBadge&, const PreviewHelpBadge&) = default;
};

}  // namespace

// The sheet's root: its background; its buttons answer their key equivalents themselves.
class EditorSheetRootView final : public EditorSheetFillView {
 public:
  explicit EditorSheetRootView(CustomLayoutEditorViewController& owner)
      : EditorSheetFillView(DesignTokens::Color::surface(), 0), owner_(owner), alive_(owner.alive_) {}
  bool isFlipped() const override { return true; }
  void layout() override {
    if (!alive_.expired()) owner_.layoutSheet();
  }

 private:
  CustomLayoutEditorViewController& owner_;
  std::weak_ptr<bool> alive_;
};

CustomLayoutEditorViewController::CustomLayoutEditorViewController(std::optional<CatalogAction> layout, bool allowsLayoutEditing)
    : editingLayout_(std::move(layout)), allowsLayoutEditing_(allowsLayoutEditing) {
  stagedShortcutName_ = stagedShortcutName(editingLayout_);
  deleteAction = [](const ActionID& id) { return LibraryServices::deleteAction(id); };
  restoreDeletion = [](const LibraryDeletion& deletion) { LibraryServices::restoreDeletion(deletion); };
  undoOffer = []() -> DeletionUndoOffer& { return DeletionUndoOffer::shared(); };
  restoreFailureFeedback = []() -> LibraryWriteFeedback& { return LibraryWriteFeedback::shared(); };
  std::weak_ptr<bool> alive = alive_;
  confirmDiscard = [this, alive](std::function<void(bool)> completion) {
    if (!alive.expired()) presentDiscardConfirmation(std::move(completion));
  };
  now = [] {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  };
}

CustomLayoutEditorViewController::~CustomLayoutEditorViewController() {
  // However the sheet went, nothing stays under its staged name.
  if (!closed_) viewWillDisappear();
}

std::string CustomLayoutEditorViewController::stagedShortcutName(const std::optional<CatalogAction>& layout) {
  return std::string(stagedShortcutPrefix) + (layout ? layout->id.rawValue() : std::string("new"));
}

double CustomLayoutEditorViewController::editorSheetSectionTop(EditorSheetSection section) {
  const double titleHeight = DesignTokens::Typography::sheetTitle.lineHeight.value_or(24);
  const double gridHeight = roundHalfAwayFromZero(552 / DesignTokens::Layout::previewAspectRatio);
  struct Band {
    EditorSheetSection section;
    double spacingBefore, height;
  };
  const Band bands[] = {{EditorSheetSection::title, 24, titleHeight},
                        {EditorSheetSection::grid, 20, gridHeight},
                        {EditorSheetSection::buttons, 16, 48}};
  double top = 0;
  for (const Band& band : bands) {
    top += band.spacingBefore;
    if (band.section == section) return top;
    top += band.height;
  }
  return top;
}

bool CustomLayoutEditorViewController::isPreviewMode() const {
  if (!allowsLayoutEditing_) return true;
  return editingLayout_ && !editingLayout_->content.customPlacement();
}

bool CustomLayoutEditorViewController::canDeleteLayout() const { return !isPreviewMode() && editingLayout_.has_value(); }

std::optional<KeyboardShortcut> CustomLayoutEditorViewController::stagedShortcut() const {
  return storedShortcut(stagedShortcutName_);
}

bool CustomLayoutEditorViewController::hasUnsavedChanges() const {
  if (!title_) return false;
  if (title_->state.shownName() != initialName_) return true;
  if (grid_->selectedGridRect != initialGridRect_) return true;
  return stagedShortcut() != initialStagedShortcut_;
}

std::string CustomLayoutEditorViewController::defaultName(const std::optional<GridRect>& rect) const {
  return defaultLayoutName(rect, editingLayout_ ? std::optional<ActionID>(editingLayout_->id) : std::nullopt, customLayouts());
}

std::optional<NormalizedRect> CustomLayoutEditorViewController::previewRect(const std::optional<CatalogAction>& layout) {
  if (!layout) return std::nullopt;
  if (const auto* custom = layout->content.customPlacement()) return custom->gridRect.normalized();
  if (layout->id.hasPrefix(ActionID::presetPrefix)) {
    auto preset = PresetLayout::fromRawValue(layout->id.rawValue().substr(ActionID::presetPrefix.size()));
    if (!preset) return std::nullopt;
    if (*preset == PresetLayout::center) return NormalizedRect{0.25, 0.25, 0.5, 0.5};
    return preset->unitRect();
  }
  constexpr std::string_view movePrefix = "layout.move.position.";
  if (layout->id.hasPrefix(movePrefix)) {
    auto position = MovePosition::fromRawValue(layout->id.rawValue().substr(movePrefix.size()));
    if (!position) return std::nullopt;
    const Rect f = position->frame(0.5, 0.5, Rect{0, 0, 1, 1});
    return NormalizedRect{f.minX(), f.minY(), f.width(), f.height()};
  }
  return std::nullopt;
}

// ---- Load ---------------------------------------------------------------------------------------------

std::unique_ptr<ui::PlatformView> CustomLayoutEditorViewController::loadView() {
  auto root = std::make_unique<EditorSheetRootView>(*this);
  root->setFrame(Rect{0, 0, sheetWidth, sheetHeight()});

  title_ = static_cast<LayoutNameTitleView*>(
      root->addSubview(std::make_unique<LayoutNameTitleView>(LayoutNameTitleState::make(editingLayout_, customLayouts()))));
  help_ = root->addSubview(std::make_unique<ui::HostingView>(ui::View(PreviewHelpBadge{})));
  grid_ = static_cast<GridEditorView*>(root->addSubview(std::make_unique<GridEditorView>()));
  delete_ = static_cast<EditorSheetButton*>(root->addSubview(std::make_unique<EditorSheetButton>()));
  const ActionID owner = editingLayout_ ? editingLayout_->id : ActionID(stagedShortcutName_);
  recorder_ = root->addSubview(
      std::make_unique<ui::HostingView>(ui::View(EditorShortcutRecorderView{stagedShortcutName_, owner, isPreviewMode()})));
  cancel_ = static_cast<EditorSheetButton*>(root->addSubview(
      std::make_unique<EditorSheetButton>(appshell::localized("editor.cancel", "Cancel", "Cancel"))));
  save_ = static_cast<EditorSheetButton*>(
      root->addSubview(std::make_unique<EditorSheetButton>(appshell::localized("editor.save", "Save", "Save"))));

  // The layout's own shortcut is what the recorder starts from.
  storeShortcut(editingLayout_ ? storedShortcut(editingLayout_->id.rawValue()) : std::nullopt, stagedShortcutName_);
  configureViews();
  if (editingLayout_)
    if (const auto* custom = editingLayout_->content.customPlacement()) {
      grid_->selectedGridRect = custom->gridRect;
      grid_->setNeedsDisplay();
      grid_->invalidateCursorRects();
      if (grid_->onSelectionChanged) grid_->onSelectionChanged(grid_->selectedGridRect);
    }
  applyEditingMode();
  initialName_ = title_->state.shownName();
  initialGridRect_ = grid_->selectedGridRect;
  initialStagedShortcut_ = stagedShortcut();
  ui::PlatformView* rootView = root.get();
  std::unique_ptr<ui::PlatformView> out = std::move(root);
  rootView->layout();
  return out;
}

void CustomLayoutEditorViewController::layoutSheet() {
  if (!title_) return;
  const double W = sheetWidth;
  const double P = DesignTokens::Grid::editorPadding;
  const double titleTop = editorSheetSectionTop(EditorSheetSection::title);
  const double titleHeight = DesignTokens::Typography::sheetTitle.lineHeight.value_or(24);
  const double titleCentre = titleTop + titleHeight * 0.5;
  title_->setFrame(Rect{12, titleCentre - 16, W - 24, 32});
  title_->layout();
  const Rect nameField = title_->nameField().frame();
  const ui::Size badge = static_cast<ui::HostingView*>(help_)->fittingSize();
  // The badge sits 2 points after the name's text (the field insets its text by 6).
  help_->setFrame(Rect{12 + nameField.maxX() - 6 + 2, titleCentre - badge.height / 2, badge.width, badge.height});
  const double gridTop = editorSheetSectionTop(EditorSheetSection::grid);
  const double gridHeight = roundHalfAwayFromZero(552 / DesignTokens::Layout::previewAspectRatio);
  grid_->setFrame(Rect{24 - P, gridTop - P, W - 2 * (24 - P), gridHeight + 2 * P});
  const double buttonsCentre = editorSheetSectionTop(EditorSheetSection::buttons) + 14;
  auto place = [buttonsCentre](ui::PlatformView& v, double x, double width, double height) {
    v.setFrame(Rect{x, buttonsCentre - height / 2, width, height});
  };
  const ui::Size saveSize = save_->intrinsicContentSize();
  const double saveWidth = std::max(80.0, saveSize.width);
  place(*save_, W - 24 - saveWidth, saveWidth, saveSize.height);
  const ui::Size cancelSize = cancel_->intrinsicContentSize();
  const double cancelWidth = std::max(80.0, cancelSize.width);
  place(*cancel_, save_->frame().minX() - 8 - cancelWidth, cancelWidth, cancelSize.height);
  const ui::Size deleteSize = delete_->intrinsicContentSize();
  const double deleteWidth = std::max(80.0, deleteSize.width);
  place(*delete_, 24, deleteWidth, deleteSize.height);
  const ui::Size recorderSize = static_cast<ui::HostingView*>(recorder_)->fittingSize();
  const double recorderLeftLimit = canDeleteLayout() ? delete_->frame().maxX() + 8 : 24;
  const double recorderRight = cancel_->frame().minX() - 8;
  const double recorderWidth = std::min(recorderSize.width, std::max(0.0, recorderRight - recorderLeftLimit));
  place(*recorder_, recorderRight - recorderWidth, recorderWidth, recorderSize.height);
}

void CustomLayoutEditorViewController::configureViews() {
  std::weak_ptr<bool> alive = alive_;
  auto isTyping = [this, alive] { return !alive.expired() && title_ && title_->state.isEditing; };
  save_->setKeyEquivalent("\r");
  save_->yieldsKeyEquivalent = isTyping;
  save_->action = [this, alive] {
    if (!alive.expired()) saveCustomLayout();
  };
  save_->setAccessibilityIdentifier("layoutEditor.save");
  cancel_->setKeyEquivalent("\x1b");
  cancel_->yieldsKeyEquivalent = isTyping;
  cancel_->action = [this, alive] {
    if (!alive.expired()) cancelEditing();
  };
  cancel_->setAccessibilityIdentifier("layoutEditor.cancel");
  delete_->setAttributedTitle(appshell::localized("settings.card.delete", "Delete", "Delete this custom action"),
                              ui::Font::system(DesignTokens::Typography::control.size), DesignTokens::Color::danger());
  delete_->action = [this, alive] {
    if (!alive.expired()) deleteButtonClicked();
  };
  delete_->setAccessibilityIdentifier("layoutEditor.delete");
  delete_->setHidden(!canDeleteLayout());
  grid_->enablesLiveSelectionPreview = true;
  grid_->setAccessibilityIdentifier("layoutEditor.grid");
  grid_->onSelectionChanged = [this, alive](const std::optional<GridRect>& rect) {
    if (!alive.expired()) selectionChanged(rect);
  };
  grid_->accessibilityValueProvider = [this, alive](const std::optional<GridRect>& rect) -> std::string {
    if (!rect || alive.expired()) return {};
    const std::string& field = title_->nameField().stringValue();
    return field.empty() ? defaultName(rect) : field;
  };
  title_->setAccessibilityIdentifier("layoutEditor.title");
  selectionChanged(grid_->selectedGridRect);
}

void CustomLayoutEditorViewController::selectionChanged(const std::optional<GridRect>& rect) {
  title_->endEditing(true);
  title_->sizeLabel().setStringValue(layoutSizeText(rect));
  title_->state.defaultName = defaultName(rect);
  if (!title_->state.isEditing) title_->refreshName();
  title_->updateTitleConstraints();
  save_->setEnabled(isPreviewMode() || rect.has_value());
  layoutSheet();
}

void CustomLayoutEditorViewController::applyEditingMode() {
  if (isPreviewMode()) {
    title_->endEditing(false);
    title_->setEditable(false);
    title_->updateTitleConstraints();
    title_->updateChrome();
    grid_->isInteractionEnabled = false;
    grid_->visualStyle = GridEditorView::VisualStyle::readOnlyPreview;
    grid_->showsSelectionHandles = false;
    grid_->enablesLiveSelectionPreview = false;
    grid_->previewRect = previewRect(editingLayout_);
    grid_->setNeedsDisplay();
    help_->setHidden(false);
  } else {
    grid_->isInteractionEnabled = true;
    grid_->visualStyle = GridEditorView::VisualStyle::editable;
    grid_->showsSelectionHandles = true;
    grid_->enablesLiveSelectionPreview = true;
    title_->setEditable(true);
    title_->updateTitleConstraints();
    title_->updateChrome();
    help_->setHidden(true);
  }
}

// ---- Save ---------------------------------------------------------------------------------------------

void CustomLayoutEditorViewController::saveCustomLayout() {
  const std::string failedTitle = appshell::localized("editor.alert.saveFailed.title", "Can\u2019t Save Layout", "Layout can\u2019t be saved");
  if (isPreviewMode()) {
    if (!editingLayout_) {
      std::weak_ptr<bool> alive = alive_;
      if (onCancel) onCancel();
      if (!alive.expired()) close();
      return;
    }
    // The shortcut row is read-only in preview: Save hands on the unchanged layout and changes nothing.
    commitSave(*editingLayout_, initialStagedShortcut_, {});
    return;
  }
  title_->endEditing(true);
  const std::string name = trimmed(title_->state.shownName());
  const auto invalid = [&](const char* key, const char* comment) { showAlert(failedTitle, appshell::localized(key, "", comment)); };
  if (name.empty()) return invalid("editor.error.emptyName", "Please enter a layout name");
  const auto rect = grid_->selectedGridRect;
  if (!rect) return invalid("editor.error.noSelection", "Please select an area on the grid");
  if (!rect->isWithinGrid()) return invalid("editor.error.invalidSelection", "Invalid selection");

  // A new layout keeps the id its first attempt chose, so a retry rewrites the same layout.
  std::string id;
  if (editingLayout_ && editingLayout_->customLayoutID()) id = *editingLayout_->customLayoutID();
  else {
    if (!candidateLayoutID_) candidateLayoutID_ = UUID::random().uppercaseText();
    id = *candidateLayoutID_;
  }
  id = trimmed(id);
  if (id.empty()) return invalid("editor.error.invalidSelection", "Invalid selection");
  const double stamp = now ? now() : 0;
  CatalogAction candidate;
  candidate.id = ActionID(std::string(ActionID::customLayoutPrefix) + id);
  candidate.name = name;
  candidate.content = CustomPlacementContent{*rect};
  candidate.createdAt = editingLayout_ ? editingLayout_->createdAt : stamp;
  candidate.updatedAt = stamp;
  finishSave(candidate);
}

void CustomLayoutEditorViewController::finishSave(const CatalogAction& candidate) {
  const auto staged = stagedShortcut();
  std::vector<ActionID> reassigning;
  if (staged && staged != initialStagedShortcut_) {
    if (const ActionRegistry* registry = ActionRegistry::current()) {
      for (const auto& action : registry->cachedAllActions()) {
        if (action.id == candidate.id) continue;
        if (storedShortcut(action.id.rawValue()) == staged) reassigning.push_back(action.id);
      }
    }
  }
  commitSave(candidate, staged, reassigning);
}

void CustomLayoutEditorViewController::commitSave(const CatalogAction& candidate,
                                                  const std::optional<KeyboardShortcut>& shortcut,
                                                  const std::vector<ActionID>& reassigning) {
  if (onSave) {
    // The removals (the reassigned bindings as "cascade", a cleared shortcut as the user's) are written
    // by the handler in the same write as the layout: a refused or failed save leaves every binding.
    const bool clears = !shortcut && !isPreviewMode();
    std::weak_ptr<bool> alive = alive_;
    const std::string staged = stagedShortcutName_;
    const auto disposition = onSave(candidate, shortcut, reassigning, clears);
    // The opener may have dropped the sheet while it was told: then only the staged name is left to clear.
    if (alive.expired()) {
      if (disposition == LayoutEditorSaveDisposition::closeEditor) storeShortcut(std::nullopt, staged);
      return;
    }
    if (disposition == LayoutEditorSaveDisposition::keepEditing) return;
    if (disposition == LayoutEditorSaveDisposition::saveFailed) {
      showAlert(appshell::localized("editor.alert.saveFailed.title", "Can\u2019t Save Layout", "Layout can\u2019t be saved"),
                appshell::localizedFormat("editor.error.saveFailed", "Couldn\u2019t save \u201c%@\u201d\nTry again",
                                          "Custom layout save failed", {candidate.name}));
      return;
    }
  }
  storeShortcut(std::nullopt, stagedShortcutName_);
  close();
}

// ---- Cancel, discard, alerts --------------------------------------------------------------------------

void CustomLayoutEditorViewController::cancelEditing() {
  std::weak_ptr<bool> alive = alive_;
  if (!hasUnsavedChanges()) {
    if (onCancel) onCancel();
    if (!alive.expired()) close();
    return;
  }
  auto completion = [this, alive](bool discard) {
    if (!discard || alive.expired()) return;
    if (onCancel) onCancel();
    if (!alive.expired()) close();
  };
  if (confirmDiscard) confirmDiscard(completion);
}

void CustomLayoutEditorViewController::presentDiscardConfirmation(std::function<void(bool)> completion) {
  ModalAlert::Request request;
  request.style = ModalAlert::Style::warning;
  request.messageText = appshell::localized("editor.discard.title", "Discard Changes",
                                            "Layout editor \u00b7 confirmation before closing with unsaved edits");
  request.informativeText = appshell::localized("editor.discard.message", "Your changes to this layout will be lost",
                                                "Layout editor \u00b7 confirmation message");
  request.buttons = {appshell::localized("editor.discard.keep", "Keep Editing",
                                         "Layout editor \u00b7 discard confirmation \u00b7 keep the editor open"),
                     appshell::localized("editor.discard.confirm", "Discard",
                                         "Layout editor \u00b7 discard confirmation \u00b7 close and lose the edits")};
  request.destructiveButton = 1;
  request.sheetOn = alertWindow();
  auto answer = ModalAlert::run(std::move(request));
  if (!platform::Platform::installed() || !platform::Platform::current().mainLoop) return;
  answer.onReady(*platform::Platform::current().mainLoop, [answer, completion = std::move(completion)] {
    completion(answer.error() == nullptr && answer.get() == 1);
  });
}

void CustomLayoutEditorViewController::showAlert(const std::string& title, const std::string& message) {
  ModalAlert::Request request;
  request.style = ModalAlert::Style::warning;
  request.messageText = title;
  request.informativeText = message;
  request.buttons = {appshell::localized("Close", "Close", "Dismiss the alert")};
  request.sheetOn = alertWindow();
  (void)ModalAlert::run(std::move(request));
}

std::uint32_t CustomLayoutEditorViewController::alertWindow() {
  // The window the editor shows in (the alert attaches to its last sheet), else the key window.
  if (ui::Window* w = isViewLoaded() ? view().window() : nullptr) return w->windowNumber();
  return ModalAlert::keyWindow();
}

// ---- Delete -------------------------------------------------------------------------------------------

void CustomLayoutEditorViewController::deleteButtonClicked() {
  if (!canDeleteLayout()) return;
  const CatalogAction layout = *editingLayout_;
  std::optional<platform::Screen> screen;
  if (ui::Window* w = isViewLoaded() ? view().window() : nullptr) screen = w->screen();
  LibraryDeletion deletion;
  try {
    deletion = deleteAction(layout.id);
  } catch (...) {
    Logger::error("CustomLayoutEditorViewController delete failed for " + layout.id.rawValue() + ": " +
                      describeError(std::current_exception()),
                  "CustomLayoutEditorViewController", "deleteButtonClicked()");
    showAlert(appshell::localized("editor.alert.title", "", "Notice"),
              appshell::localizedFormat("editor.error.deleteFailed", "Couldn\u2019t delete \u201c%@\u201d\nTry again",
                                        "Custom layout delete failed", {layout.name}));
    return;
  }
  // The hooks outlive the sheet: the offer runs after the window (and maybe this controller) went.
  auto restore = restoreDeletion;
  DeletionUndoOffer& offer = undoOffer();
  LibraryWriteFeedback& feedback = restoreFailureFeedback();
  std::weak_ptr<bool> alive = alive_;
  if (onCancel) onCancel();
  if (!alive.expired()) close();
  offer.offer(std::move(deletion), DeletionUndoOffer::deletedTitle(layout.name), layout.name, screen, feedback,
              [restore](const LibraryDeletion& d) {
                if (d.isEmpty()) return;
                restore(d);
              });
}

// ---- Closing ------------------------------------------------------------------------------------------

void CustomLayoutEditorViewController::close() {
  if (closed_) return;
  if (closeWindow) {
    auto run = closeWindow;
    run();
  } else if (ui::Window* w = isViewLoaded() ? view().window() : nullptr) {
    w->close();
  }
  viewWillDisappear();
}

void CustomLayoutEditorViewController::viewWillDisappear() {
  closed_ = true;
  storeShortcut(std::nullopt, stagedShortcutName_);
}

}  // namespace quillmere
