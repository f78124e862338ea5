// GeometryReader: a view whose content is built from the size and place its parent gives it.
#include "platform/ui/ViewHost.h"
#include "platform/ui/Views.h"
#include "platform/ui/internal/Nodes.h"

namespace quillmere::platform::ui {

using namespace internal;

Rect GeometryProxy::frame(const CoordinateSpace& space) const {
  if (!node_) return Rect{0, 0, size_.width, size_.height};
  // What is built from a place is not a function of the subtree's inputs and size alone.
  node_->noteReadsPlace();
  return node_->frameIn(space);
}

namespace {

class GeometryImpl final : public ViewImpl {
 public:
  std::function<View(const GeometryProxy&)> content;
  const void* kind() const override { return &typeid(GeometryImpl); }
  std::unique_ptr<Node> makeNode() const override;
  std::string typeName() const override { return "GeometryReader"; }
};

class GeometryNode final : public Node {
 public:
  void enclosingScrollDidMove() override {
    markDirty();
    Node::enclosingScrollDidMove();
  }

 protected:
  // The content is made from the size: not before the first layout gives one. Made at mount, it would
  // be made for a size the reader never has and at once again for its own, and what it does on
  // appearing would see that size.
  void update(UpdatePass& pass) override {
    if (built_) rebuild(pass, lastSize_);
  }
  void rebuild(UpdatePass& pass, Size size) {
    const auto& fn = viewAs<GeometryImpl>().content;
    lastSize_ = size;
    View body = fn ? tracker_.track([&] { return fn(GeometryProxy(this, size)); }, [this] { markDirty(); }) : View();
    EnvironmentValues e = environment();
    if (e.get(env::stackAxis) != LayoutAxis::none) e = e.setting(env::stackAxis, LayoutAxis::none);
    reconcile(ElementList{{body, 0}}, e, pass);
  }
  Size measure(const ProposedSize& p) override {
    Size s = p.replacingUnspecified({10, 10});
    if (std::isinf(s.width)) s.width = 10;
    if (std::isinf(s.height)) s.height = 10;
    return s;
  }
  void layoutContents(Size size, UpdatePass* pass) override {
    if (!(size == lastSize_) || !built_) {
      built_ = true;
      // Its size is the proposal's whatever it holds: rebuilding its content changes nothing above it.
      LayoutScope scope(*this);
      if (pass) {
        rebuild(*pass, size);
      } else {
        UpdatePass local;
        local.host = host();
        local.now = now();
        rebuild(local, size);
        for (auto& fn : local.after) fn();
      }
    }
    for (Node* c : layoutChildren()) {
      const Size s = c->sizeThatFits(size);
      c->place(Rect{0, 0, s.width, s.height}, pass);
    }
  }

 private:
  Size lastSize_{};
  bool built_{false};
};

std::unique_ptr<Node> GeometryImpl::makeNode() const { return std::make_unique<GeometryNode>(); }

}  // namespace

View GeometryReader(std::function<View(const GeometryProxy&)> content) {
  auto impl = std::make_shared<GeometryImpl>();
  impl->content = std::move(content);
  return View(std::move(impl));
}

}  // namespace quillmere::platform::ui
