// The machinery of modifier views and nodes: a modifier is a description with one content view and
// parameters, and a node with one child. Modifiers applied to a list view (a Group, a ForEach) apply to
// each of its elements, as containers see them.
#pragma once

#include <concepts>
#include <memory>
#include <string>
#include <typeinfo>

#include "platform/ui/Node.h"
#include "platform/ui/View.h"

namespace quillmere::platform::ui::internal {

class ModifierImplBase : public ViewImpl {
 public:
  View content;
  bool isList() const override { return content.impl().isList(); }
  void appendElements(ElementList& out, uint64_t prefix) const override {
    ElementList inner;
    content.impl().appendElements(inner, prefix);
    for (auto& e : inner) out.push_back({rewrap(e.view), e.key});
  }
  virtual View rewrap(View newContent) const = 0;
  std::string plainText() const override { return content.impl().plainText(); }
};

template <class NodeT>
class Mod final : public ModifierImplBase {
 public:
  using Params = typename NodeT::Params;
  Mod(View c, Params p) : params(std::move(p)) { content = std::move(c); }
  Params params;
  const void* kind() const override { return &typeid(Mod); }
  std::unique_ptr<Node> makeNode() const override { return std::make_unique<NodeT>(); }
  View rewrap(View c) const override { return View(std::make_shared<Mod>(std::move(c), params)); }
  const Identity* explicitIdentity() const override { return NodeT::identityOf(params); }
  std::string typeName() const override { return NodeT::kName; }
  // Equal where its parameters can say so (a kept drawing is found by its content's equality).
  bool isEqual(const ViewImpl& other) const override {
    if constexpr (std::equality_comparable<Params>) {
      auto* o = dynamic_cast<const Mod*>(&other);
      return o && o->params == params && content.impl().isEqual(o->content.impl());
    } else {
      return false;
    }
  }
};

template <class NodeT>
View modify(const View& content, typename NodeT::Params params) {
  return View(std::make_shared<Mod<NodeT>>(content, std::move(params)));
}

// Where a child of `child` size goes in `size` for an alignment (a frame's child, an overlay's view).
inline Point alignedOrigin(Node* child, Size childSize, Size size, const Alignment& a) {
  const ViewDimensions d(child, childSize);
  const double x = a.horizontal.key.defaultValue(size) - d[a.horizontal];
  const double y = a.vertical.key.defaultValue(size) - d[a.vertical];
  return {x, y};
}

// A node with one child that sizes, places and aligns exactly as its child.
class PassThroughNode : public Node {
 protected:
  void layoutContents(Size size, UpdatePass* pass) override {
    if (Node* c = child()) c->place(Rect{0, 0, size.width, size.height}, pass);
  }
  std::optional<double> explicitAlignment(AlignmentID id, Size size) override {
    Node* c = child();
    return c ? c->alignmentGuide(id, size) : std::nullopt;
  }
  double layoutPriority() override {
    if (!subtreeHas(kLayoutPriority)) return 0;
    Node* c = child();
    return c ? c->layoutPriority() : 0;
  }
  bool isSpacer() const override {
    if (!subtreeHas(kSpacer)) return false;
    Node* c = child();
    return c && c->isSpacer();
  }

 private:
  // Private, so that an override cannot call it: reached only for a kind that keeps its child's size,
  // which from then on hands every proposal straight to its child (whose sizes are cached).
  Size measure(const ProposedSize& p) override {
    keepChildSize();
    Node* c = child();
    return c ? c->sizeThatFits(p) : Size{};
  }
};

// A node with one child that, unless a subclass says otherwise, lays out and draws exactly as its child.
template <class Self, class P>
class ModifierNode : public PassThroughNode {
 public:
  using Params = P;
  static const Identity* identityOf(const P&) { return nullptr; }
  std::string debugName() const override { return Self::kName; }

 protected:
  const P& params() const { return viewAs<Mod<Self>>().params; }
  const View& content() const { return viewAs<Mod<Self>>().content; }
  // Called before the child is updated.
  virtual void onUpdate(UpdatePass& /*pass*/) {}
  virtual EnvironmentValues childEnvironment() { return environment(); }
  void update(UpdatePass& pass) override {
    onUpdate(pass);
    reconcileSingle(content(), childEnvironment(), pass);
  }
  double zIndex() const override {
    if (!subtreeHas(kZIndex)) return 0;
    Node* c = child();
    return c ? c->zIndex() : 0;
  }
};

}  // namespace quillmere::platform::ui::internal
