// The descriptions of forms and sections, which menus and form styles decompose.
#pragma once

#include <optional>
#include <vector>

#include "platform/ui/View.h"

namespace quillmere::platform::ui::internal {

class SectionImpl final : public ViewImpl {
 public:
  std::vector<View> content;
  std::optional<View> header, footer;
  const void* kind() const override { return &typeid(SectionImpl); }
  std::unique_ptr<Node> makeNode() const override;
  std::string typeName() const override { return "Section"; }
};

class FormImpl final : public ViewImpl {
 public:
  std::vector<View> content;
  const void* kind() const override { return &typeid(FormImpl); }
  std::unique_ptr<Node> makeNode() const override;
  std::string typeName() const override { return "Form"; }
};

}  // namespace quillmere::platform::ui::internal
