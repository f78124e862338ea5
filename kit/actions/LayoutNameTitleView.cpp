/*
 * Shows and edits the layout name by keeping a small state value and pushing it into four
 * subviews. beginEditing and endEditing change the state, then call refreshName for the text,
 * updateTitleConstraints for the readout and frames, and updateChrome for the capsule and pencil.
 * layout computes the frames, and editingHitRect derives from them the one area that hovering, the
 * cursor, hit testing and accessibility share.
 */
#include "kit/actions/LayoutNameTitleView.h"

#include <algorithm>
#include <cmath>

#include "core/appearance/DesignTokensColor.h"
#include "core/appearance/DesignTokensTypography.h"
#include "kit/actions/LayoutNaming.h"
#include "kit/ui/IconControls.h"
#include "kit/vocabulary/Localized.h"
#include "kit/vocabulary/Trimmed.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/TextEngine.h"
#include "platform/ui/Window.h"

namespace quillmere {

namespace ui = platform::ui;
using platform::Point;
using platform::Rect;

namespace {

ui::Font titleFont() { return ui::Font::system(DesignTokens::Typography::sheetTitle.size, ui::FontWeight::bold); }
// Digits of equal width keep the readout from jittering as its numbers change.
ui::Font readoutFont() { return ui::Font::system(DesignTokens::Typography::callout.size).monospacedDigit(); }

// The 13 x 13 pencil beside an editable name: the shared pencil template image, tinted with the
// secondary label colour.
class PencilView final : public ui::PlatformView {
 public:
  // layout() has the same 13 as a plain number, so the two must change together.
  static constexpr double kSide = 13;
  bool isFlipped() const override { return true; }
  void draw(ui::GraphicsContext& ctx, const Rect&) override {
    ctx.drawTemplateImage(image_, bounds(), ui::Color::secondary().resolve(ctx.appearance()));
  }

 private:
  ui::Bitmap image_ = pencilTemplateImage(kSide);
};

// The text field's own inset of its text.
constexpr double kFieldTextInset = 6;

}  // namespace

LayoutNameTitleState LayoutNameTitleState::make(const std::optional<CatalogAction>& layout,
                                                const std::vector<CatalogAction>& customLayouts) {
  std::optional<GridRect> rect;
  if (layout)
    if (const auto* custom = layout->content.customPlacement()) rect = custom->gridRect;
  LayoutNameTitleState s;
  s.defaultName = defaultLayoutName(rect, layout ? std::optional<ActionID>(layout->id) : std::nullopt, customLayouts);
  // A stored name equal to the automatic one leaves customName empty, so the title counts as
  // automatic and gets no size readout.
  if (layout && layout->name != s.defaultName) s.customName = layout->name;
  return s;
}

void LayoutNameTitleState::commitEdit(const std::string& text) {
  if (!isEditing) return;
  isEditing = false;
  const std::string t = trimmed(text);
  // Blank or unchanged text leaves customName as it was and does not clear it. With "Wide" typed
  // earlier, committing "  " keeps "Wide", while " Desk " stores "Desk". Opening and leaving an
  // automatic name does not turn it into a typed one.
  if (!t.empty() && t != startName) customName = t;
}

// Adds the subviews back to front, the capsule first so that the texts and pencil lie over it.
// addSubview takes ownership; the raw pointers kept here are valid while those views remain
// subviews.
LayoutNameTitleView::LayoutNameTitleView(LayoutNameTitleState initial) : PlatformView(Rect{}), state(std::move(initial)) {
  auto capsule = std::make_unique<EditorSheetFillView>(DesignTokens::Color::surfaceSecondary(), 16);
  capsule->setHidden(true);
  capsule_ = static_cast<EditorSheetFillView*>(addSubview(std::move(capsule)));

  auto field = std::make_unique<NameField>();
  field->setBezeled(false);
  field->setEditable(false);
  field->setTruncation(ui::TruncationMode::tail);
  field->setFont(titleFont());
  field->setPlaceholderString(appshell::localized("editor.name.placeholder", "", "Enter layout name"));
  field->setAccessibilityLabel(appshell::localized("editor.name", "", "Layout name label"));
  field->doCommand = [this](const std::string& selector) {
    if (selector == "insertNewline:") {
      endEditing(true);
      return true;
    }
    if (selector == "cancelOperation:") {
      endEditing(false);
      return true;
    }
    // Other commands are left to the field's own handling.
    return false;
  };
  field->onEndEditing = [this] { endEditing(true); };
  nameField_ = static_cast<NameField*>(addSubview(std::move(field)));

  auto size = std::make_unique<ui::TextFieldView>();
  size->setBezeled(false);
  size->setEditable(false);
  size->setFont(readoutFont());
  size->setAccessibilityIdentifier("layoutEditor.sizeReadout");
  sizeLabel_ = static_cast<ui::TextFieldView*>(addSubview(std::move(size)));

  auto pencil = std::make_unique<PencilView>();
  pencil->setHidden(true);
  pencil_ = addSubview(std::move(pencil));

  refreshName();
  updateTitleConstraints();
}

double LayoutNameTitleView::nameTextWidth() const {
  // A point to spare: the field's own measure rounds differently.
  return std::ceil(ui::pangoTextEngine().width(state.shownName(), titleFont())) + 1;
}

// Whoever changes the readout's text must call updateTitleConstraints afterwards, since the hidden
// flag and the frame are worked out there.
bool LayoutNameTitleView::isSizeReadoutShown() const {
  return state.customName && !state.isEditing && !sizeLabel_->stringValue().empty();
}

void LayoutNameTitleView::refreshName() {
  // During an edit the field holds what the user is typing, which must not be overwritten.
  if (!state.isEditing) nameField_->setStringValue(state.shownName());
  setNeedsLayout();
  setNeedsDisplay();
}

void LayoutNameTitleView::updateTitleConstraints() {
  sizeLabel_->setHidden(!isSizeReadoutShown());
  setNeedsLayout();
  // Runs at once, after the hidden flag it reads has been set, so the new frames are in place
  // before the cursor areas are invalidated.
  layout();
  invalidateCursorRects();
}

void LayoutNameTitleView::updateChrome() {
  capsule_->setHidden(!(state.isEditing || (editable_ && hovered_)));
  pencil_->setHidden(!(editable_ && hovered_ && !state.isEditing));
  setNeedsDisplay();
}

// Places the pieces from left to right. With width 300, a name of 100 and a readout of 60, the
// limit is 288 and the name may take up to 187. It ends at 112, the readout spans 120 to 180, the
// pencil starts at 188 and an editable capsule ends at 213.
void LayoutNameTitleView::layout() {
  const Rect b = bounds();
  const double h = b.height();
  const double limit = std::max(0.0, b.width() - 12);  // trailing limit of every piece
  const double fieldHeight = nameField_->intrinsicContentSize().height;
  // The readout does not give way and the pencil keeps its place after it (or after the name): what
  // they take from the trailing limit is what the name may not have, so a long name truncates its tail
  // before them.
  const bool readoutShown = !sizeLabel_->isHidden();
  const double readoutWidth = readoutShown ? std::ceil(ui::pangoTextEngine().width(sizeLabel_->stringValue(), readoutFont())) : 0;
  // The pencil's 8 + 13 is reserved even while it is hidden, so the name does not change width
  // when the pointer enters.
  const double trailingRoom = (readoutShown ? 8 + readoutWidth : 0) + 8 + 13;
  double nameRight;
  if (state.isEditing) {
    // The frame starts one inset to the left so that the text itself begins at 12, editing or not.
    // While editing, the field runs to the limit, as readout and pencil are hidden.
    nameField_->setFrame(Rect{12 - kFieldTextInset, (h - fieldHeight) / 2, std::max(0.0, limit - 12 + kFieldTextInset), fieldHeight});
    nameRight = limit;
  } else {
    const double width = std::min(nameTextWidth(), std::max(0.0, limit - 12 - trailingRoom));
    nameField_->setFrame(Rect{12 - kFieldTextInset, (h - fieldHeight) / 2, width + 2 * kFieldTextInset, fieldHeight});
    nameRight = 12 + width;
  }
  double anchorRight = nameRight;
  if (readoutShown) {
    const double readoutHeight = sizeLabel_->intrinsicContentSize().height;
    const double width = readoutWidth;
    // The limit takes effect only in a view too narrow for everything, where the name has already
    // shrunk to nothing.
    const double x = std::min(nameRight + 8, limit - width);
    // On the name's baseline: both fields centre their text, so the smaller one sits lower by the
    // difference of their descents.
    sizeLabel_->setFrame(Rect{x - kFieldTextInset, (h - fieldHeight) / 2 + (fieldHeight - readoutHeight) - 2,
                              width + 2 * kFieldTextInset, readoutHeight});
    anchorRight = x + width;
  }
  const double pencilX = std::min(anchorRight + 8, limit - 13);
  pencil_->setFrame(Rect{pencilX, (h - 13) / 2, 13, 13});
  double capsuleRight;
  if (state.isEditing) capsuleRight = b.width();
  else if (editable_) capsuleRight = pencilX + 13 + 12;
  else capsuleRight = anchorRight + 12;
  capsule_->setFrame(Rect{0, 0, std::min(capsuleRight, b.width()), h});
}

// Lays out first because a pending layout would leave old frames to measure. Both text frames
// reach one inset past their text, so that is taken off again; the pencil has none.
Rect LayoutNameTitleView::editingHitRect() const {
  const_cast<LayoutNameTitleView*>(this)->layout();
  double right;
  if (editable_) right = pencil_->frame().maxX();
  else if (!sizeLabel_->isHidden()) right = sizeLabel_->frame().maxX() - kFieldTextInset;
  else right = nameField_->frame().maxX() - kFieldTextInset;
  return Rect{0, 0, std::min(right + 12, bounds().width()), bounds().height()};
}

void LayoutNameTitleView::resetCursorRects() {
  if (editable_ && !state.isEditing) addCursorRect(editingHitRect(), ui::Cursor::pointingHand);
}

// Clears the old areas first, or every call would add another and events would arrive several
// times.
void LayoutNameTitleView::updateTrackingAreas() {
  while (!trackingAreas().empty()) removeTrackingArea(trackingAreas().front().id);
  addTrackingArea(bounds(), ui::kTrackingMouseEnteredAndExited | ui::kTrackingMouseMoved | ui::kTrackingActiveInKeyWindow |
                                ui::kTrackingInVisibleRect);
}

// The tracking area covers the whole bounds while the clickable part can be narrower, so the
// pointer is tested again on each move.
void LayoutNameTitleView::hover(const ui::MouseEvent& e) {
  hovered_ = editingHitRect().contains(convertFromWindow(e.location));
  updateChrome();
}

void LayoutNameTitleView::mouseEntered(const ui::MouseEvent& e, const ui::TrackingArea&) { hover(e); }
void LayoutNameTitleView::mouseMoved(const ui::MouseEvent& e) { hover(e); }
void LayoutNameTitleView::mouseExited(const ui::MouseEvent&, const ui::TrackingArea&) {
  hovered_ = false;
  updateChrome();
}

void LayoutNameTitleView::mouseDown(const ui::MouseEvent&) { beginEditing(); }

// Editing keeps the normal result, so clicks reach the field. A preview takes no clicks at all.
// Otherwise the view answers for its subviews, which brings the click to mouseDown.
ui::PlatformView* LayoutNameTitleView::hitTest(Point pointInSuperview) {
  ui::PlatformView* hit = PlatformView::hitTest(pointInSuperview);
  if (state.isEditing || !hit) return hit;
  if (!editable_) return nullptr;
  // Converts to this view's top-down coordinates. For a frame from y 100 to 132, a point at y 110
  // becomes 10 in a flipped superview and 22 in one whose y axis runs upwards.
  const Point local = superview() ? Point{pointInSuperview.x - frame().minX(),
                                          superview()->isFlipped() ? pointInSuperview.y - frame().minY()
                                                                   : frame().maxY() - pointInSuperview.y}
                                  : pointInSuperview;
  return editingHitRect().contains(local) ? this : nullptr;
}

void LayoutNameTitleView::beginEditing() {
  if (!editable_ || state.isEditing) return;
  state.startName = state.shownName();
  // Must run before isEditing is set, because refreshName leaves the field's text alone during an
  // edit.
  refreshName();
  state.isEditing = true;
  nameField_->setEditable(true);
  nameField_->exposed = true;
  updateTitleConstraints();
  updateChrome();
  // Focus comes last, once the field is editable and has its editing frame.
  if (ui::Window* w = window()) w->makeFirstResponder(nameField_);
  else nameField_->becomeFirstResponder();
}

void LayoutNameTitleView::endEditing(bool commit) {
  if (!state.isEditing) return;
  // commitEdit clears isEditing itself; the cancelling branch has to do it here.
  if (commit) state.commitEdit(nameField_->stringValue());
  else state.isEditing = false;
  // The field resigns after the state has left editing, so its end-of-editing call does nothing.
  if (nameField_->isEditing()) {
    if (ui::Window* w = window(); w && w->firstResponder() == nameField_) w->makeFirstResponder(nullptr);
    else nameField_->resignFirstResponder();
  }
  nameField_->setEditable(false);
  nameField_->exposed = false;
  // With isEditing now false, this writes the shown name back into the field, which discards the
  // typed text after a cancel and shows the trimmed name after a commit.
  refreshName();
  updateTitleConstraints();
  updateChrome();
}

std::string LayoutNameTitleView::accessibilityHelp() const {
  if (!editable_) return {};
  return appshell::localized("editor.name.rename", "Rename", "Starts renaming the custom layout in the editor title");
}

bool LayoutNameTitleView::accessibilityPerformPress() {
  // False tells the caller that the press did nothing.
  if (!editable_ || state.isEditing) return false;
  beginEditing();
  return true;
}

}  // namespace quillmere
