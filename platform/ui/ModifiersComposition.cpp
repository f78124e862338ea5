// The composition modifiers: a secondary view laid behind (background) or over (overlay) the main one,
// sized by it and aligned in its bounds.
#include "platform/ui/Views.h"
#include "platform/ui/internal/Nodes.h"

namespace quillmere::platform::ui {

using namespace internal;

namespace {

// Lays a second view behind or over a main one, as two keyed children of a single node. An update
// lists the children back to front, measuring asks the main child alone, and layout then gives the
// main child the full bounds and aligns the secondary within them. The View methods at the end
// choose the side by a flag, and turn styles and shapes into views first.
struct OverlayParams {
  View secondary;
  Alignment alignment;
  bool background{false};
};
class OverlayNode final : public Node {
 public:
  using Params = OverlayParams;
  static constexpr const char* kName = "Overlay";
  bool rendersChildrenAsIs() const override { return true; }
  static const Identity* identityOf(const OverlayParams&) { return nullptr; }
  std::string debugName() const override { return viewAs<Mod<OverlayNode>>().params.background ? "Background" : "Overlay"; }

 protected:
  const OverlayParams& params() const { return viewAs<Mod<OverlayNode>>().params; }
  // Children being removed stay in the list for a while, so they are skipped; null means there is
  // no live main child.
  Node* main() const {
    for (const auto& c : children())
      if (c->key() == kMain && !c->isRemoving()) return c.get();
    return nullptr;
  }
  Node* secondary() const {
    for (const auto& c : children())
      if (c->key() == kSecondary && !c->isRemoving()) return c.get();
    return nullptr;
  }
  void update(UpdatePass& pass) override {
    ElementList list;
    const View& content = viewAs<Mod<OverlayNode>>().content;
    if (params().background) {
      list.push_back({params().secondary, kSecondary});
      list.push_back({content, kMain});
    } else {
      // The keys stay the same in either order, so each child is matched by its role and not by
      // its position.
      list.push_back({content, kMain});
      list.push_back({params().secondary, kSecondary});
    }
    reconcile(list, environment(), pass);
  }
  Size measure(const ProposedSize& p) override {
    Node* m = main();
    return m ? m->sizeThatFits(p) : Size{};
  }
  void layoutContents(Size size, UpdatePass* pass) override {
    if (Node* m = main()) m->place(Rect{0, 0, size.width, size.height}, pass);
    if (Node* s = secondary()) {
      // The secondary is offered the final size, not the original proposal, and may answer with
      // another. Centred in 100 by 40, a 20 by 10 secondary starts at (40, 15).
      const Size ss = s->sizeThatFits(size);
      const Point o = alignedOrigin(s, ss, size, params().alignment);
      s->place(Rect{o.x, o.y, ss.width, ss.height}, pass);
    }
  }
  // Guides come from the main child only, so adding a background or overlay does not shift how the
  // view aligns with others.
  std::optional<double> explicitAlignment(AlignmentID id, Size size) override {
    Node* m = main();
    return m ? m->alignmentGuide(id, size) : std::nullopt;
  }
  double layoutPriority() override {
    // The subtree flag spares asking down the tree when nothing below sets a priority.
    if (!subtreeHas(kLayoutPriority)) return 0;
    Node* m = main();
    return m ? m->layoutPriority() : 0;
  }

 private:
  static constexpr uint64_t kMain = 1, kSecondary = 2;
};

}  // namespace

View View::background(View content, Alignment alignment) const {
  return modify<OverlayNode>(*this, {std::move(content), alignment, true});
}
View View::background(ShapeStyle style) const { return background(StyleView(std::move(style))); }
View View::background(ShapeStyle style, Shape shape) const { return background(Fill(std::move(shape), std::move(style))); }
View View::overlay(View content, Alignment alignment) const {
  return modify<OverlayNode>(*this, {std::move(content), alignment, false});
}
View View::overlay(ShapeStyle style, Shape shape) const { return overlay(Fill(std::move(shape), std::move(style))); }

}  // namespace quillmere::platform::ui
