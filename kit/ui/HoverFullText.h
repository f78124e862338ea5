// The truncation reveal: a one-line label that the layout cut short by more than half a point shows its
// whole text in a hover popover (wrapped at 260 points); a label that fits shows a tooltip instead (the
// complete help text when given, else the text). The label reports its width and the width it would
// take whole: its own ideal width, or that of the uncut copy given for a label whose frame fixes its
// width. When the label stops being cut while its popover is open, the popover closes at once. Main thread.
//
//   hoverFullText(Text(name).lineLimit(1), name, std::nullopt)
//   hoverFullText(Text(name).lineLimit(1).frame(120, 18), name, std::nullopt, Text(name))
#pragma once

#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace quillmere {

// Widths differing by more than this count as cut.
inline constexpr double truncationTolerance = 0.5;
inline bool isTruncated(double visibleWidth, double fullWidth) { return fullWidth - visibleWidth > truncationTolerance; }

platform::ui::View hoverFullText(platform::ui::View label, std::string text, std::optional<std::string> completeHelp,
                                 std::optional<platform::ui::View> uncut = std::nullopt);

}  // namespace quillmere
