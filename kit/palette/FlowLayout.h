// FlowLayout: the wrapping row layout of palette cards. Children go left to right at their ideal sizes,
// `spacing` apart, and wrap to a new row when the next one would pass the proposed width (a child ending
// exactly at it stays); without a proposed width it never wraps and reports a width of 0. Keeps no cache.
#pragma once

#include <vector>

#include "platform/ui/Views.h"

namespace quillmere {

class FlowLayout final : public platform::ui::Layout {
 public:
  struct Element {
    std::size_t index{0};  // the child's position among the subviews
    double x{0};
    double y{0};
  };
  struct Row {
    std::vector<Element> elements;
    double maxY{0};
  };

  explicit FlowLayout(double spacing) : spacing_(spacing) {}
  double spacing() const { return spacing_; }

  // The rows for children of these sizes under a proposed width (none: unbounded).
  std::vector<Row> rows(const std::vector<platform::Size>& sizes, std::optional<double> proposedWidth) const;

  platform::Size sizeThatFits(const platform::ui::ProposedSize& proposal,
                              const platform::ui::LayoutSubviews& subviews) const override;
  void placeSubviews(const platform::Rect& bounds, const platform::ui::ProposedSize& proposal,
                     const platform::ui::LayoutSubviews& subviews) const override;

 private:
  static std::vector<platform::Size> idealSizes(const platform::ui::LayoutSubviews& subviews);
  double spacing_;
};

}  // namespace quillmere
