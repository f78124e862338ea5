// WarningBadge: the warning counterpart of the help badge, an exclamation mark in the attention colour
// whose click popover explains a problem (a localisation key's text, or a text shown as it is). It never
// plays a demo. Main thread.
//
//   WarningBadge{WarningBadge::Content::verbatim(reason), BadgeSize::rowLabel}
#pragma once

#include <string>

#include "kit/ui/HelpBadge.h"

namespace quillmere {

struct WarningBadge {
  struct Content {
    enum class Kind { key, verbatim };
    Kind kind{Kind::verbatim};
    std::string text;
    static Content key(std::string key) { return {Kind::key, std::move(key)}; }
    static Content verbatim(std::string text) { return {Kind::verbatim, std::move(text)}; }
    // The text shown: a key's localised text, a verbatim text unchanged.
    std::string message() const;
    friend bool operator==(const Content&, const Content&) = default;
  };

  Content content;
  BadgeSize size{BadgeSize::rowLabel};

  BadgeButton button() const;
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const WarningBadge&, const WarningBadge&) = default;
};

}  // namespace quillmere
