// ActionPickerSectionHeader: the 18-point header above each titled section of action cards, its title
// (an accessibility header) at the leading end and an optional accessory at the trailing end; 28 points
// of space above it unless it heads the first section, 6 below.
#pragma once

#include <optional>
#include <string>

#include "platform/ui/BodyContext.h"
#include "platform/ui/View.h"

namespace quillmere {

struct ActionPickerSectionHeader {
  // A key of the main string table; a title that is no key shows as written.
  std::string title;
  bool isLeading{false};
  // None: nothing at the trailing end.
  std::optional<platform::ui::View> accessory;

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
