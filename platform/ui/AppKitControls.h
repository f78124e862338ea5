// AppKit-style controls as platform views: a single-line text field with a field editor and delegate
// callbacks (NSTextField), a segmented control (NSSegmentedControl) and a progress indicator
// (NSProgressIndicator).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Environment.h"
#include "platform/ui/FieldEditor.h"
#include "platform/ui/Font.h"
#include "platform/ui/PlatformView.h"

namespace quillmere::platform::ui {

class TextFieldView : public PlatformView {
 public:
  explicit TextFieldView(std::string text = {}, Rect frame = {});

  const std::string& stringValue() const;
  void setStringValue(std::string text);
  void setPlaceholderString(std::string p) { placeholder_ = std::move(p); setNeedsDisplay(); }
  void setFont(Font f) { font_ = std::move(f); setNeedsDisplay(); }
  const Font& font() const { return font_; }
  void setEditable(bool on) { editable_ = on; }
  void setBezeled(bool on) { bezeled_ = on; }
  // Where text wider than the field is cut outside editing (the middle unless set).
  void setTruncation(TruncationMode mode) { truncation_ = mode; setNeedsDisplay(); }

  // Delegate: a command the field editor met ("insertNewline:", "cancelOperation:", "insertTab:",
  // "insertBacktab:"); answer true when handled. Editing ended (focus left, or Return without a handler).
  std::function<bool(const std::string& selector)> doCommand;
  std::function<void()> onEndEditing;
  std::function<void(const std::string&)> onTextChange;
  std::function<void(TextFieldView&)> onMoveToWindow;

  // The field editor while editing (the field is first responder), else null.
  FieldEditor* currentEditor() { return editing_ ? &editor_ : nullptr; }
  bool isEditing() const { return editing_; }

  bool isFlipped() const override { return true; }
  Size intrinsicContentSize() const override;
  bool acceptsFirstResponder() const override { return editable_; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  void keyDown(const KeyEvent& e) override;
  void mouseDown(const MouseEvent& e) override;
  void draw(GraphicsContext& ctx, const Rect& dirty) override;
  void resetCursorRects() override { addCursorRect(bounds(), Cursor::iBeam); }
  void viewDidMoveToWindow() override {
    if (onMoveToWindow) onMoveToWindow(*this);
  }
  // A field that takes no typing is a label, read as static text.
  std::string accessibilityRole() const override { return editable_ ? "AXTextField" : "AXStaticText"; }
  std::string accessibilityValue() const override { return stringValue(); }
  bool isAccessibilityElement() const override { return true; }

 private:
  std::string text_;
  std::string placeholder_;
  Font font_{Font::body()};
  FieldEditor editor_;
  bool editing_{false};
  bool editable_{true};
  bool bezeled_{true};
  TruncationMode truncation_{TruncationMode::middle};
};

class SegmentedControl : public PlatformView {
 public:
  struct Segment {
    std::string label;
    std::string symbol;  // a symbol name instead of (or beside) the label
    bool enabled{true};
    std::string toolTip;
  };
  explicit SegmentedControl(std::vector<Segment> segments, Rect frame = {});

  enum class Distribution : uint8_t { fit, fillEqually };

  int segmentCount() const { return static_cast<int>(segments_.size()); }
  // Segments added at the end have no label; a smaller count drops the last ones.
  void setSegmentCount(int count);
  const std::string& label(int i) const { return segment(i).label; }
  void setLabel(std::string label, int i);
  void setSegmentDistribution(Distribution d) { distribution_ = d; setNeedsDisplay(); }
  Distribution segmentDistribution() const { return distribution_; }
  // The fill of the selected segment; none: the system's control colour.
  void setSelectedSegmentBezelColor(std::optional<Color> color) { bezel_ = std::move(color); setNeedsDisplay(); }
  const std::optional<Color>& selectedSegmentBezelColor() const { return bezel_; }
  // Auto Layout's horizontal hugging and compression resistance (kept for the layouts that ask).
  void setHorizontalPriorities(double hugging, double compressionResistance) {
    hugging_ = hugging;
    compressionResistance_ = compressionResistance;
  }
  double horizontalHuggingPriority() const { return hugging_; }
  double horizontalCompressionResistancePriority() const { return compressionResistance_; }
  int selectedSegment() const { return selected_; }
  void setSelectedSegment(int index);
  void setEnabled(int segment, bool enabled);
  const Segment& segment(int i) const { return segments_.at(static_cast<std::size_t>(i)); }
  // The segment under a local point, or -1.
  int segmentAt(Point local) const;
  Rect segmentRect(int i) const;
  // Runs after the user selects a segment.
  std::function<void(int)> action;

  bool isFlipped() const override { return true; }
  Size intrinsicContentSize() const override;
  // As a represented view, the width follows the priorities as Auto Layout's would: a hugging
  // priority below 251 takes a wider offer, a compression resistance below 750 gives way to a narrower one.
  Size sizeThatFits(const ProposedSize& proposal) const override;
  void mouseDown(const MouseEvent& e) override;
  void draw(GraphicsContext& ctx, const Rect& dirty) override;
  std::string accessibilityRole() const override { return "AXRadioGroup"; }
  std::string accessibilityValue() const override;
  bool isAccessibilityElement() const override { return true; }

 private:
  std::vector<Segment> segments_;
  int selected_{-1};
  Distribution distribution_{Distribution::fit};
  std::optional<Color> bezel_;
  double hugging_{250};
  double compressionResistance_{750};
};

class ProgressIndicator : public PlatformView {
 public:
  enum class Style : uint8_t { bar, spinning };
  explicit ProgressIndicator(Style style = Style::bar, Rect frame = {});
  void startAnimation() { animating_ = true; setNeedsDisplay(); }
  void stopAnimation() { animating_ = false; setNeedsDisplay(); }
  bool isAnimating() const { return animating_; }

  bool isFlipped() const override { return true; }
  Size intrinsicContentSize() const override;
  void draw(GraphicsContext& ctx, const Rect& dirty) override;
  std::string accessibilityRole() const override { return "AXProgressIndicator"; }
  std::string accessibilityValue() const override;

 private:
  Style style_;
  double min_{0}, max_{100}, value_{0};
  bool indeterminate_{false};
  bool animating_{false};
  double phase_{0};
};

}  // namespace quillmere::platform::ui
