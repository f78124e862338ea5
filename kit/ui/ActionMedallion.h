// The medallion pictures of actions that have no layout: a coloured disc with a white system symbol
// (sometimes with a small badge symbol at its lower right) for nudges, resizes, moves to a display, undo
// and restore, focus, quick actions and opening an application; a traffic-light disc with its glyph for
// the window controls. Contents without a medallion draw nothing.
#pragma once

#include <optional>
#include <string>

#include "kit/ui/ActionViewConfiguration.h"
#include "kit/ui/ActionViewDescriptor.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

namespace quillmere {

// How a symbol medallion looks.
struct SymbolActionPresentation {
  std::string primarySymbolName;
  std::optional<std::string> secondarySymbolName;  // the badge's symbol
  platform::ui::Color accentColor;
  platform::ui::Color primarySymbolColor;
  platform::ui::Color secondarySymbolColor;
  std::string title;

  // The presentation of a content with a symbol medallion; none for the others.
  static std::optional<SymbolActionPresentation> make(const ActionViewContent& content, std::string title);
  friend bool operator==(const SymbolActionPresentation&, const SymbolActionPresentation&) = default;
};

struct WindowControlStyle {
  platform::ui::Color circleColor;
  std::optional<std::string> symbolName;  // none: the zoom triangles
  double glyphSize{0};                    // at scale 1: the symbol's point size, or the triangles' square
  platform::ui::Color glyphColor;
  friend bool operator==(const WindowControlStyle&, const WindowControlStyle&) = default;
};
WindowControlStyle windowControlStyle(WindowControlAction action);

struct ActionMedallion {
  ActionViewDescriptor descriptor;
  ActionViewConfiguration::MedallionMetrics metrics;

  // Whether the descriptor's content is drawn as a medallion.
  static bool hasMedallion(const ActionViewContent& content);
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
