// Labelled content: a label and its content in a row, or as the environment's labelled content style
// lays them out.
#include "platform/ui/Controls.h"

#include <functional>

#include "platform/ui/Views.h"
#include "platform/ui/internal/Handlers.h"
#include "platform/ui/internal/Nodes.h"

namespace quillmere::platform::ui {

using namespace internal;

namespace {

// Pairs a label with its content and leaves the layout to the environment. LabeledContent() fills
// the impl; at each update its node builds one body, from the environment's style or as a plain
// row, and reconciles it as its single child. The plain text is the label's alone.
class LabeledContentImpl final : public ViewImpl {
 public:
  View label, content;
  const void* kind() const override { return &typeid(LabeledContentImpl); }
  std::unique_ptr<Node> makeNode() const override;
  std::string typeName() const override { return "LabeledContent"; }
  std::string plainText() const override { return label.impl().plainText(); }
};

class LabeledContentNode final : public Node {
 protected:
  void update(UpdatePass& pass) override {
    const auto& impl = viewAs<LabeledContentImpl>();
    auto style = environment().get(env::labeledContentStyle);
    // The configuration is filled by position, so the label must come first. Without a style, the
    // spacer takes the free width and pushes label and content to opposite ends of the row.
    View body = style ? style->makeBody({impl.label, impl.content}) : HStack({impl.label, Spacer(), impl.content});
    reconcileSingle(body, environment(), pass);
  }
};

std::unique_ptr<Node> LabeledContentImpl::makeNode() const { return std::make_unique<LabeledContentNode>(); }

}  // namespace

View LabeledContent(View label, View content) {
  auto impl = std::make_shared<LabeledContentImpl>();
  impl->label = std::move(label);
  impl->content = std::move(content);
  return View(std::move(impl));
}
View LabeledContent(std::string label, View content) { return LabeledContent(Text(std::move(label)), std::move(content)); }

}  // namespace quillmere::platform::ui
