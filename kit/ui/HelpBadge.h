// The help badge beside a pane title, a section header, a row label or a footnote: a click opens a
// popover with the help text, or, when the surrounding view names a help demo (`helpDemo`) and a demo
// player is installed, a play symbol whose popover plays the demo. BadgeButton is what the help and the
// warning badge share: the glyph, the click popover with its 0.3 s reopen guard, Escape through a key
// monitor that lives only while the popover is open, the accessibility label and hint. Main thread.
//
//   HStack({Text(title), HelpBadge{helpText, BadgeSize::title}}, 6)
#pragma once

#include <array>
#include <optional>
#include <string>

#include "kit/vocabulary/HelpDemo.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

namespace quillmere {

enum class BadgeSize { title, sectionHeader, rowLabel, footnote };
inline constexpr std::array<BadgeSize, 4> allBadgeSizes{BadgeSize::title, BadgeSize::sectionHeader,
                                                        BadgeSize::rowLabel, BadgeSize::footnote};

// The symbol's point size (15, 14, 13, 12) and the square hit area: the larger of 20 points and the
// symbol plus 6.
double badgeSymbolSize(BadgeSize size);
double badgeHitSize(BadgeSize size);

struct BadgeButton {
  std::string symbol;
  std::optional<platform::ui::Color> tint;
  BadgeSize size{BadgeSize::rowLabel};
  std::string accessibilityLabel;
  std::string message;
  std::optional<HelpDemo> demo;

  // Help popovers wrap their text at this width.
  static constexpr double messageMaxWidth = 260;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct HelpBadge {
  std::string text;
  BadgeSize size{BadgeSize::rowLabel};

  // The button a help badge shows for a demo (none: the plain help badge). A demo counts only while a
  // player is installed.
  static BadgeButton button(const std::string& text, BadgeSize size, std::optional<HelpDemo> demo);

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const HelpBadge&, const HelpBadge&) = default;
};

}  // namespace quillmere
