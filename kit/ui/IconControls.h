// The small icon controls beside IconButtonStyle and DismissButton: the row delete button (a trash can
// in the danger colour), the more menu behind an ellipsis, the label of menu items with a symbol or the
// pencil, the in-use checkmark, the disclosure chevron (a quarter turn when expanded, animated unless
// reduce motion is on), the pencil edit icon and its template image, and the label of a button that
// removes a named item. Main thread; the only state kept is the more menu's hover flag.
//
//   RowDeleteButton{removeNamedLabel(name), [=] { remove(name); }}
//   MoreMenu{"More", {Button("Duplicate", duplicate), Button("Delete", remove, ButtonRole::destructive)}}
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Bitmap.h"
#include "platform/ui/View.h"

namespace quillmere {

// The glyph of a menu item or toolbar segment: a system symbol or the pencil.
struct IconGlyph {
  enum class Kind { symbol, edit };
  Kind kind{Kind::symbol};
  std::string name;
  static IconGlyph symbol(std::string name) { return {Kind::symbol, std::move(name)}; }
  static IconGlyph edit() { return {Kind::edit, {}}; }
  friend bool operator==(const IconGlyph&, const IconGlyph&) = default;
};

// "Remove “NAME”" (key "common.removeNamed"); the name is an argument of the text, never its format.
std::string removeNamedLabel(const std::string& name);

// A side x side template image of the pencil: the bundle's "RenamePencil" when it has one, else the
// pencil glyph stroked in black at side / 12. Drawn as a template it takes the colour of where it is.
platform::ui::Bitmap pencilTemplateImage(double side);

struct RowDeleteButton {
  std::string label;
  std::function<void()> action;
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct MoreMenuGlyph {
  bool isHovered{false};
  static constexpr double side = 24;
  static double circleOpacity(bool hovered) { return hovered ? 0.08 : 0; }
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const MoreMenuGlyph&, const MoreMenuGlyph&) = default;
};

struct MoreMenu {
  std::string accessibilityLabel;
  std::vector<platform::ui::View> items;
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct MenuItemLabel {
  std::string title;
  IconGlyph icon;
  // The label as a plain view, whose text a menu reads for its item's title.
  platform::ui::View view() const;
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct InUseCheckmark {
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const InUseCheckmark&, const InUseCheckmark&) = default;
};

struct DisclosureChevron {
  struct Style {
    enum class Kind { expandable, detail };
    Kind kind{Kind::expandable};
    bool isExpanded{false};
    static Style expandable(bool isExpanded) { return {Kind::expandable, isExpanded}; }
    static Style detail() { return {Kind::detail, false}; }
    friend bool operator==(const Style&, const Style&) = default;
  };
  Style style;

  static double pointSize(const Style& style);
  // The turn in radians: a quarter (pointing down) when expanded, else none.
  static double rotation(const Style& style);
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const DisclosureChevron&, const DisclosureChevron&) = default;
};

struct EditIcon {
  double size{16};
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const EditIcon&, const EditIcon&) = default;
};

// The view of a glyph: a system symbol at `pointSize`, or the pencil of that side.
platform::ui::View iconGlyphImage(const IconGlyph& glyph, double pointSize);

}  // namespace quillmere
