// Node kinds that several parts of the layer look for (the host's input routing, accessibility, the
// harness): components, transitions, named coordinate spaces, and the list views.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/BodyContext.h"
#include "platform/ui/internal/Modifier.h"

namespace quillmere::platform::ui::internal {

// The node and its ancestors up to the root, nearest first: the responder chain of declarative views.
inline std::vector<Node*> chainFrom(Node* n) {
  std::vector<Node*> out;
  for (; n; n = n->parent()) out.push_back(n);
  return out;
}

class ComponentNode final : public PassThroughNode {
 public:
  std::string debugName() const override;
  const StateSlots& slots() const { return slots_; }
  bool rendersChildrenAsIs() const override { return true; }

 protected:
  void update(UpdatePass& pass) override;
  bool drawsOnlyChildren() const override { return true; }

 private:
  StateSlots slots_;
  std::vector<uint32_t> reads_;
  View lastView_;
  EnvironmentValues lastEnv_;
  bool evaluated_{false};
};

struct TransitionParams {
  Transition transition;
  friend bool operator==(const TransitionParams&, const TransitionParams&) = default;
};
class TransitionNode final : public ModifierNode<TransitionNode, TransitionParams> {
 public:
  static constexpr const char* kName = "Transition";
  const Transition& transition() const { return params().transition; }

 protected:
  // Its drawing is its content's, which stays as it is while nothing below animates (ModifiersEffects.cpp).
  bool keyFadingDrawing(GraphicsContext& ctx, Size size) const override;
  bool drawsOnlyChildren() const override { return true; }
};

struct CoordinateSpaceParams {
  std::string name;
};
class CoordinateSpaceNode final : public ModifierNode<CoordinateSpaceNode, CoordinateSpaceParams> {
 public:
  static constexpr const char* kName = "CoordinateSpace";
  bool rendersChildrenAsIs() const override { return true; }
  const std::string& name() const { return params().name; }
};

// A list view's elements as a view: Group, ForEach and conditional content.
class ListImpl final : public ViewImpl {
 public:
  struct Item {
    Identity id;  // empty: positional
    View view;
  };
  ListImpl(std::string name, std::vector<Item> items, bool identified)
      : name_(std::move(name)), items_(std::move(items)), identified_(identified) {}
  const void* kind() const override { return &typeid(ListImpl); }
  std::unique_ptr<Node> makeNode() const override;
  bool isList() const override { return true; }
  void appendElements(ElementList& out, uint64_t prefix) const override;
  std::string typeName() const override { return name_; }
  std::string plainText() const override {
    std::string out;
    for (const auto& i : items_) {
      const std::string t = i.view.impl().plainText();
      if (t.empty()) continue;
      if (!out.empty()) out += ' ';
      out += t;
    }
    return out;
  }
  const std::vector<Item>& items() const { return items_; }

 private:
  std::string name_;
  std::vector<Item> items_;
  bool identified_;
};

// Where a list view stands alone (the root, a modifier's content): its elements stacked in one node.
class ListNode final : public Node {
 public:
  std::string debugName() const override { return "Group"; }

 protected:
  void update(UpdatePass& pass) override;
};

// Lazy stacks and grids in a scroll view mount only the elements in reach of its visible part.
// The nearest enclosing scroll view's visible rect in host coordinates, when it scrolls along the axis.
std::optional<Rect> enclosingScrollViewport(const Node* node, bool horizontal);
// Lazy containers under `node` look again at what they must mount for their scroll view's viewport.
void noteScrollViewportChanged(Node* node);
// Every lazy container of the host mounts all its elements (accessibility queries, lookups by identity),
// and the host updates.
void buildAllLazyContent(ViewHost& host);

}  // namespace quillmere::platform::ui::internal
