// WorkspaceCardIconRow: the apps of a workspace card's chosen desktop as a wrapped row of icons; hovering
// an icon names the app, lights a soft square behind it and tells the card, whose miniature raises that
// app's windows. WorkspaceIconFlowLayout places the icons in rows that fill the width;
// WorkspaceIconRowLayout holds the arithmetic. Main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Geometry.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace platform::ui {
class BodyContext;
}

struct WorkspaceIconRowLayout {
  struct Style {
    double iconSize{40};
    double gap{2};
    double rowGap{4};
    friend bool operator==(const Style&, const Style&) = default;
  };
  struct Result {
    std::vector<platform::Point> positions;
    platform::Size size;
  };
  // An infinite width puts every icon on one row; a width narrower than one icon still gives one column.
  static Result layout(int count, double width, const Style& style);
};

class WorkspaceIconFlowLayout final : public platform::ui::Layout {
 public:
  explicit WorkspaceIconFlowLayout(WorkspaceIconRowLayout::Style style) : style_(style) {}
  platform::Size sizeThatFits(const platform::ui::ProposedSize& proposal, const platform::ui::LayoutSubviews& subviews) const override;
  void placeSubviews(const platform::Rect& bounds, const platform::ui::ProposedSize& proposal,
                     const platform::ui::LayoutSubviews& subviews) const override;

 private:
  WorkspaceIconRowLayout::Style style_;
};

struct WorkspaceCardIconRow {
  std::vector<std::string> bundleIdentifiers;
  WorkspaceIconRowLayout::Style style;
  platform::ui::Binding<std::optional<std::string>> hoveredBundleID;

  // A leave clears the hover only while it still names that app.
  static void hover(const platform::ui::Binding<std::optional<std::string>>& hovered, const std::string& bundleID, bool inside);

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
