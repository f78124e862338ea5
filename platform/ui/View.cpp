// Views, list views, components and the body context: the values views are made of and the nodes that
// run a component's body.
#include <cstring>

#include "platform/Platform.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/ViewHost.h"
#include "platform/ui/Views.h"
#include "platform/ui/internal/Nodes.h"

namespace quillmere::platform::ui {

uint32_t nextKeyId() {
  static std::atomic<uint32_t> next{1};
  return next.fetch_add(1);
}

namespace {
const std::shared_ptr<const ViewImpl>& emptyImpl() {
  static const std::shared_ptr<const ViewImpl> impl =
      std::make_shared<internal::ListImpl>("EmptyView", std::vector<internal::ListImpl::Item>{}, false);
  return impl;
}

// A component whose body is a function; its kind is its name.
class FunctionComponent final : public detail::ComponentBase {
 public:
  FunctionComponent(std::string name, std::function<View(BodyContext&)> body)
      : name_(std::move(name)), body_(std::move(body)) {}
  const void* kind() const override { return kindFor(name_); }
  View evaluate(BodyContext& ctx) const override { return body_ ? body_(ctx) : View(); }
  std::string typeName() const override { return name_; }

 private:
  static const void* kindFor(const std::string& name) {
    static std::map<std::string, std::unique_ptr<char>> kinds;
    auto& slot = kinds[name];
    if (!slot) slot = std::make_unique<char>('k');
    return slot.get();
  }
  std::string name_;
  std::function<View(BodyContext&)> body_;
};
}  // namespace

View::View() : impl_(emptyImpl()) {}

View View::component(std::string name, std::function<View(BodyContext&)> body) {
  return View(std::make_shared<FunctionComponent>(std::move(name), std::move(body)));
}

uint64_t combineKey(uint64_t prefix, uint64_t component) {
  uint64_t h = prefix ^ 0x9e3779b97f4a7c15ull;
  h ^= component + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return h;
}

uint64_t combineKey(uint64_t prefix, const Identity& id) { return combineKey(prefix ^ 0x1d, id.hash()); }

void flattenInto(ElementList& out, const View& view, uint64_t key) {
  if (view.impl().isList())
    view.impl().appendElements(out, key);
  else
    out.push_back({view, key});
}

namespace {
// A view in a list keeps its node by its place there, unless it is given an id of its own: a list built
// from items, each view with its item's id, then keeps each item's node (its state, its kept drawing, no
// insertion or removal) wherever the item moves, as a ForEach over the items would.
uint64_t elementKey(uint64_t prefix, const View& view, std::size_t place) {
  if (const Identity* id = view.impl().explicitIdentity()) return combineKey(prefix, *id);
  return combineKey(prefix, place);
}
}  // namespace

ElementList flatten(const std::vector<View>& views) {
  ElementList out;
  out.reserve(views.size());
  for (std::size_t i = 0; i < views.size(); ++i) flattenInto(out, views[i], elementKey(0, views[i], i));
  return out;
}

// ---- Lists -------------------------------------------------------------------------------------------

namespace internal {

std::unique_ptr<Node> ListImpl::makeNode() const { return std::make_unique<ListNode>(); }

void ListImpl::appendElements(ElementList& out, uint64_t prefix) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (identified_) {
      // The element carries its id, so that scroll views and subview lists can find it.
      flattenInto(out, items_[i].view.id(items_[i].id), combineKey(prefix, items_[i].id));
    } else {
      flattenInto(out, items_[i].view, elementKey(prefix, items_[i].view, i));
    }
  }
}

void ListNode::update(UpdatePass& pass) {
  ElementList elements;
  view().impl().appendElements(elements, 0);
  reconcile(elements, environment(), pass);
}

// ---- Components --------------------------------------------------------------------------------------

std::string ComponentNode::debugName() const { return view().typeName(); }

void ComponentNode::update(UpdatePass& pass) {
  const View& v = view();
  bool needs = !evaluated_ || isDirty();
  if (!needs) {
    const bool sameView = lastView_.implPointer() == v.implPointer() || v.impl().isEqual(lastView_.impl());
    needs = !sameView;
  }
  if (!needs && !lastEnv_.identical(environment())) {
    for (uint32_t id : reads_)
      if (!lastEnv_.sameValue(id, environment())) {
        needs = true;
        break;
      }
  }
  if (!needs) {
    // Same inputs: hand the new environment to the subtree without running the body.
    if (!lastEnv_.identical(environment()))
      for (auto& c : mutableChildren()) c->receive(c->view(), environment(), pass);
    lastView_ = v;
    lastEnv_ = environment();
    return;
  }
  reads_.clear();
  BodyContext ctx(*this, slots_, reads_);
  const auto& impl = viewAs<detail::ComponentBase>();
  View body = tracker_.track([&] { return impl.evaluate(ctx); }, [this] { markDirty(); });
  evaluated_ = true;
  lastView_ = v;
  lastEnv_ = environment();
  if (host()) host()->noteEvaluation();
  reconcileSingle(body, environment(), pass);
}

}  // namespace internal

std::unique_ptr<Node> detail::makeComponentNode() { return std::make_unique<internal::ComponentNode>(); }

// ---- Body context ------------------------------------------------------------------------------------

const EnvironmentValues& BodyContext::environmentValues() const { return node_.environment(); }
ViewHost& BodyContext::host() const { return *node_.host(); }
MainLoop* BodyContext::loop() const { return node_.host() ? node_.host()->loop() : nullptr; }
UserDefaults* BodyContext::defaultSuite() const { return node_.host() ? node_.host()->defaults() : nullptr; }

// ---- Builders ----------------------------------------------------------------------------------------

View Group(std::vector<View> content) {
  std::vector<internal::ListImpl::Item> items;
  items.reserve(content.size());
  for (auto& v : content) items.push_back({Identity(), std::move(v)});
  return View(std::make_shared<internal::ListImpl>("Group", std::move(items), false));
}

View EmptyView() { return View(); }

View ViewIf(bool condition, View then, View otherwise) {
  // The branches are distinct identities, as if/else content is.
  std::vector<internal::ListImpl::Item> items;
  items.push_back({Identity(condition ? 1 : 2), condition ? std::move(then) : std::move(otherwise)});
  return View(std::make_shared<internal::ListImpl>("ConditionalContent", std::move(items), true));
}

View detail::makeForEach(std::vector<std::pair<Identity, View>> items) {
  std::vector<internal::ListImpl::Item> list;
  list.reserve(items.size());
  for (auto& [id, v] : items) list.push_back({std::move(id), std::move(v)});
  return View(std::make_shared<internal::ListImpl>("ForEach", std::move(list), true));
}

}  // namespace quillmere::platform::ui
