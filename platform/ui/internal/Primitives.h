// Primitive nodes the harness and accessibility read: text, images and shapes.
#pragma once

#include <string>

#include "platform/ui/TextEngine.h"
#include "platform/ui/Views.h"
#include "platform/ui/internal/Modifier.h"

namespace quillmere::platform::ui::internal {

class TextImpl final : public ViewImpl {
 public:
  std::string text;
  std::optional<Font> font;
  // The same for every text whatever its string or font; differences in those are for isEqual to
  // find.
  const void* kind() const override { return &typeid(TextImpl); }
  std::unique_ptr<Node> makeNode() const override;
  std::string typeName() const override { return "Text"; }
  std::string plainText() const override { return text; }
  bool isEqual(const ViewImpl& other) const override {
    auto* o = dynamic_cast<const TextImpl*>(&other);
    // The cast gives null for another kind of view, which compares unequal. Two unset fonts are
    // equal, while an unset font differs from any set one. A modifier's own isEqual calls this for
    // its content.
    return o && o->text == text && o->font == font;
  }
};

// Keeps no copy of the string, which is read from the current view each time; only the resolved
// attributes are stored.
class TextNode final : public Node {
 public:
  const std::string& text() const { return viewAs<TextImpl>().text; }
  // Read from its font and environment at its last update (each measure asks for them).
  const TextAttributes& attributes() const { return attributes_; }
  // The layout last drawn (or measured for the node's size).
  TextLayout currentLayout();
  RGBA color() const;
  std::string debugName() const override { return "Text(\"" + text() + "\")"; }
  unsigned traits() const override { return kTextBaseline; }
  void describeAccessibility(AXNodeInfo& info) override;

 protected:
  // The one place here that refreshes attributes_. A changed font or environment therefore shows
  // in measuring only after the node has been updated.
  void update(UpdatePass&) override { attributes_ = readAttributes(); }
  Size measure(const ProposedSize& p) override;
  std::optional<double> explicitAlignment(AlignmentID id, Size size) override;
  void draw(GraphicsContext& ctx, Size size) override;
  // The whole box of the text takes the hit, gaps between glyphs included.
  bool hitsSelf(Point, Size) const override { return true; }

 private:
  TextAttributes readAttributes() const;
  // Default-constructed until the first update, so an update has to come before anything that
  // relies on it.
  TextAttributes attributes_;
};

class ImageImpl final : public ViewImpl {
 public:
  ImageSource source;
  ImageOptions options;
  const void* kind() const override { return &typeid(ImageImpl); }
  std::unique_ptr<Node> makeNode() const override;
  std::string typeName() const override { return "Image"; }
  bool isEqual(const ViewImpl& other) const override {
    auto* o = dynamic_cast<const ImageImpl*>(&other);
    // The options are compared field by field, so an option added to ImageOptions that changes the
    // picture has to be added here too, or two differing images would count as equal.
    return o && o->source == source && o->options.resizable == options.resizable && o->options.pointSize == options.pointSize;
  }
};

class ImageNode final : public Node {
 public:
  // Refers into the view the node currently holds, so don't keep the reference across a change of
  // view.
  const ImageSource& source() const { return viewAs<ImageImpl>().source; }
  RGBA tint() const;
  std::string debugName() const override { return "Image(" + source().name + ")"; }
  void describeAccessibility(AXNodeInfo& info) override;

 protected:
  // Nothing to refresh: the source is read from the view on demand and the node stores no state of
  // its own.
  void update(UpdatePass&) override {}
  Size measure(const ProposedSize& p) override;
  void draw(GraphicsContext& ctx, Size size) override;
  bool hitsSelf(Point, Size) const override { return true; }
};

class ShapeImpl final : public ViewImpl {
 public:
  enum class Mode : uint8_t { fill, stroke, strokeBorder };
  Shape shape;
  Mode mode{Mode::fill};
  // Empty means no style of its own, which leaves resolvedStyle() to fall back.
  std::optional<ShapeStyle> style;
  StrokeStyle stroke;
  FillRule rule{FillRule::nonZero};
  const void* kind() const override { return &typeid(ShapeImpl); }
  std::unique_ptr<Node> makeNode() const override;
  std::string typeName() const override { return "Shape"; }
};

class ShapeNode final : public Node {
 public:
  const ShapeImpl& spec() const { return viewAs<ShapeImpl>(); }
  // The style it draws with (its own, else the foreground style, else the primary colour).
  ShapeStyle resolvedStyle() const;
  RGBA presentedColor() const;

 protected:
  void update(UpdatePass& pass) override;
  // A shape has no natural size and takes what it is offered, with 10 standing in for a dimension
  // left open: a proposal 200 wide with no height gives 200 by 10.
  Size measure(const ProposedSize& p) override { return p.replacingUnspecified({10, 10}); }
  void draw(GraphicsContext& ctx, Size size) override;
  // Depends on the point and the size, where text and images accept every point they are asked
  // about.
  bool hitsSelf(Point local, Size size) const override;

 private:
  Animated<RGBA> color_;
  bool seen_{false};
};

}  // namespace quillmere::platform::ui::internal
