// LayoutNameTitleView: the title of the custom layout editor sheet: the layout's name in large type,
// renamed in place. It shows the automatic name until the user types one; beside a typed name it shows
// the size readout. Editable, hovering shows a capsule and a pencil and a click turns the name into a
// field (Return or leaving keeps the text, Escape drops it); in preview mode it is a plain label.
// LayoutNameTitleState is its value: the automatic name, the typed one and the edit in progress.
// Main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/actions/CatalogAction.h"
#include "kit/ui/EditorSheetControls.h"
#include "platform/ui/AppKitControls.h"
#include "platform/ui/PlatformView.h"

namespace quillmere {

struct LayoutNameTitleState {
  std::string defaultName;
  std::optional<std::string> customName;
  bool isEditing{false};
  std::string startName;

  // The typed name, else the automatic one.
  const std::string& shownName() const { return customName ? *customName : defaultName; }
  // The editor's first state: the automatic name of the layout's rectangle among `customLayouts` (its own
  // entry not counted), and its stored name as the typed one unless it is exactly that automatic name.
  static LayoutNameTitleState make(const std::optional<CatalogAction>& layout, const std::vector<CatalogAction>& customLayouts);
  // Ends an edit with the typed text: trimmed, kept when not empty and not the name the edit began with.
  void commitEdit(const std::string& text);

  friend bool operator==(const LayoutNameTitleState&, const LayoutNameTitleState&) = default;
};

class LayoutNameTitleView final : public platform::ui::PlatformView {
 public:
  // The name field: an accessibility element of its own only while it is edited.
  class NameField final : public platform::ui::TextFieldView {
   public:
    bool exposed{false};
    bool isAccessibilityElement() const override { return exposed; }
    std::string accessibilityLabel() const override { return exposed ? PlatformView::accessibilityLabel() : std::string(); }
  };

  explicit LayoutNameTitleView(LayoutNameTitleState state);

  LayoutNameTitleState state;
  bool isEditable() const { return editable_; }
  void setEditable(bool editable) { editable_ = editable; }
  bool isHovered() const { return hovered_; }

  NameField& nameField() { return *nameField_; }
  platform::ui::TextFieldView& sizeLabel() { return *sizeLabel_; }
  const EditorSheetFillView& capsule() const { return *capsule_; }
  const platform::ui::PlatformView& pencilView() const { return *pencil_; }
  bool isSizeReadoutShown() const;

  void beginEditing();
  void endEditing(bool commit);
  void refreshName();
  void updateTitleConstraints();
  void updateChrome();
  // From the left edge to 12 points past the pencil (editable), the readout (shown) or the name.
  platform::Rect editingHitRect() const;

  // PlatformView
  bool isFlipped() const override { return true; }
  platform::Size intrinsicContentSize() const override { return {-1, 32}; }
  void layout() override;
  void resetCursorRects() override;
  void updateTrackingAreas() override;
  void mouseEntered(const platform::ui::MouseEvent& e, const platform::ui::TrackingArea& area) override;
  void mouseMoved(const platform::ui::MouseEvent& e) override;
  void mouseExited(const platform::ui::MouseEvent& e, const platform::ui::TrackingArea& area) override;
  void mouseDown(const platform::ui::MouseEvent& e) override;
  PlatformView* hitTest(platform::Point pointInSuperview) override;
  bool isAccessibilityElement() const override { return !state.isEditing; }
  std::string accessibilityRole() const override { return editable_ ? "AXButton" : "AXStaticText"; }
  std::string accessibilityLabel() const override { return state.shownName(); }
  std::string accessibilityHelp() const override;
  bool hasAccessibilityPress() const override { return editable_ && !state.isEditing; }
  // Where a click starts a rename (or the label's text in a preview), as the hit test has it.
  platform::Rect accessibilityFrame() const override { return editingHitRect(); }
  bool accessibilityPerformPress() override;

 private:
  double nameTextWidth() const;
  void hover(const platform::ui::MouseEvent& e);

  bool editable_{true};
  bool hovered_{false};
  EditorSheetFillView* capsule_{nullptr};
  NameField* nameField_{nullptr};
  platform::ui::TextFieldView* sizeLabel_{nullptr};
  platform::ui::PlatformView* pencil_{nullptr};
};

}  // namespace quillmere
