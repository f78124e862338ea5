// The truncation reveal: a one-line label that the layout cut short by more than half a point shows its
// whole text in a hover popover (wrapped at 260 points); a label that fits shows a tooltip instead (the
// complete help text when given, else the text). The label and an uncut copy of it report their widths;
// when the label stops being cut while its popover is open, the popover closes at once. Main thread.
//
//   hoverFullText(Text(name).lineLimit(1), name, std::nullopt, Text(name))
#pragma once

#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace quillmere {

// Widths differing by more than this count as cut.
inline constexpr double truncationTolerance = 0.5;
inline bool isTruncated(double visibleWidth, double fullWidth) { return fullWidth - visibleWidth > truncationTolerance; }

platform::ui::View hoverFullText(platform::ui::View label, std::string text, std::optional<std::string> completeHelp,
                                 platform::ui::View uncut);

}  // namespace quillmere
