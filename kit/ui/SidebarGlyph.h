// SidebarGlyph: the settings sidebar's own vector glyphs, as layered path art in a 24 × 24 design space
// (SidebarGlyphArt), the three styles that colour them (SidebarGlyphStyle) and the icon value that names
// either a built-in glyph, caller-supplied art or a system symbol (SidebarIcon). Values only; the views
// that draw them are in SidebarGlyphView.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/ui/Path.h"

namespace quillmere {

enum class SidebarGlyphStyle : std::uint8_t { duotone, tintedHierarchical, monochromeHierarchical };

inline constexpr SidebarGlyphStyle kAllSidebarGlyphStyles[] = {
    SidebarGlyphStyle::duotone, SidebarGlyphStyle::tintedHierarchical, SidebarGlyphStyle::monochromeHierarchical};

// "duotone", "tintedHierarchical", "monochromeHierarchical".
std::string_view rawValue(SidebarGlyphStyle style);
// None for any other text.
std::optional<SidebarGlyphStyle> sidebarGlyphStyleFromRawValue(std::string_view rawValue);

struct SidebarGlyphArt {
  struct Layer {
    enum class Role : std::uint8_t { outline, accent };
    struct Paint {
      // A fill at `opacity`, or a stroke with the glyph's stroke style.
      enum class Kind : std::uint8_t { fill, stroke };
      Kind kind{Kind::stroke};
      double opacity{1};  // meaningful for fills only

      static Paint fill(double opacity) { return Paint{Kind::fill, opacity}; }
      static Paint stroke() { return Paint{Kind::stroke, 1}; }
      friend bool operator==(const Paint& a, const Paint& b) {
        return a.kind == b.kind && (a.kind == Kind::stroke || a.opacity == b.opacity);
      }
    };

    Role role{Role::outline};
    Paint paint{};
    platform::ui::Path path;  // design-space units

    friend bool operator==(const Layer&, const Layer&) = default;
  };

  std::vector<Layer> layers;  // back to front
  double opticalScale{1};     // about the design centre (12, 12)

  friend bool operator==(const SidebarGlyphArt&, const SidebarGlyphArt&) = default;
};

class SidebarGlyph {
 public:
  enum Value : std::uint8_t { general, gestures, palette, actions, workspaces, dock, switcher, labs, configuration, about };
  static constexpr Value allCases[] = {general, gestures, palette,  actions, workspaces,
                                       dock,    switcher, labs,     configuration, about};

  constexpr SidebarGlyph(Value value) : value_(value) {}  // NOLINT: used like an enumeration
  constexpr operator Value() const { return value_; }    // NOLINT

  // The case name, for logs and test messages.
  std::string_view name() const;
  // From a table built once for all glyphs (path data parsed then, never on redraw). Thread-safe.
  const SidebarGlyphArt& art() const;

 private:
  Value value_;
};

// What a sidebar row draws: a built-in glyph, art of the caller's, or a named system symbol.
struct SidebarIcon {
  struct Glyph {
    SidebarGlyph glyph;
    friend bool operator==(const Glyph&, const Glyph&) = default;
  };
  struct Custom {
    SidebarGlyphArt art;
    friend bool operator==(const Custom&, const Custom&) = default;
  };
  struct Symbol {
    std::string name;
    friend bool operator==(const Symbol&, const Symbol&) = default;
  };
  std::variant<Glyph, Custom, Symbol> value;

  static SidebarIcon glyph(SidebarGlyph g) { return SidebarIcon{Glyph{g}}; }
  static SidebarIcon custom(SidebarGlyphArt art) { return SidebarIcon{Custom{std::move(art)}}; }
  static SidebarIcon symbol(std::string name) { return SidebarIcon{Symbol{std::move(name)}}; }

  friend bool operator==(const SidebarIcon&, const SidebarIcon&) = default;
};

}  // namespace quillmere
