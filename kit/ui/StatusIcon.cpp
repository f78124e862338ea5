/*
 * Maps a message kind to a symbol name and a colour, and draws that symbol at the icon's size. The
 * fill comes from the caller's tint if there is one, else from kindColor.
 */
#include "kit/ui/StatusIcon.h"

#include <string>

#include "core/appearance/DesignTokensColor.h"
#include "platform/ui/Views.h"
#include "platform/ui/BodyContext.h"
#include "platform/ui/Node.h"

namespace quillmere {

using namespace platform::ui;

std::string_view StatusIcon::symbolName(InlineToastMessage::Kind kind) {
  switch (kind) {
    case InlineToastMessage::Kind::success: return "checkmark.circle.fill";
    case InlineToastMessage::Kind::warning: return "exclamationmark.circle.fill";
    case InlineToastMessage::Kind::failure: return "xmark.circle.fill";
    case InlineToastMessage::Kind::info: return "info.circle.fill";
  }
  // Reached only by a value outside the enumeration, which is shown as info; kindColor falls back
  // the same way, so symbol and colour still agree. A new kind needs a case in both switches.
  return "info.circle.fill";
}

Color StatusIcon::kindColor(InlineToastMessage::Kind kind) {
  switch (kind) {
    case InlineToastMessage::Kind::success: return Color::system(SystemColor::systemGreen);
    case InlineToastMessage::Kind::warning: return DesignTokens::Color::attention();
    case InlineToastMessage::Kind::failure: return Color::system(SystemColor::systemRed);
    case InlineToastMessage::Kind::info: return Color::accent();
  }
  return Color::accent();
}

View StatusIcon::body(BodyContext&) const {
  return Image::system(std::string(symbolName(kind)), ImageOptions(false, size))
      .font(Font::system(size))
      .foregroundStyle(fill());
}

}  // namespace quillmere
