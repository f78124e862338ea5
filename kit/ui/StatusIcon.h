// StatusIcon: the filled circle symbol that marks a message's kind (success, warning, failure, info),
// drawn monochrome at a point size in a tint, or in the kind's own colour without one.
#pragma once

#include <optional>
#include <string_view>

#include "kit/ui/InlineToastMessage.h"
#include "platform/ui/View.h"

namespace quillmere {

struct StatusIcon {
  InlineToastMessage::Kind kind{InlineToastMessage::Kind::info};
  double size{14};
  std::optional<platform::ui::Color> tint;

  explicit StatusIcon(InlineToastMessage::Kind kind, double size = 14, std::optional<platform::ui::Color> tint = std::nullopt)
      : kind(kind), size(size), tint(std::move(tint)) {}

  static std::string_view symbolName(InlineToastMessage::Kind kind);
  // The colour of a kind when no tint is given.
  static platform::ui::Color kindColor(InlineToastMessage::Kind kind);
  // What the icon is filled with.
  platform::ui::Color fill() const { return tint ? *tint : kindColor(kind); }

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const StatusIcon&, const StatusIcon&) = default;
};

}  // namespace quillmere
