// AppearanceSettings: the one record of every appearance value of the runtime surfaces (colour scheme,
// accent, glass tint, size scale and the six sections), and Appearance, the process-wide store that holds
// the record in force. The store starts with AppearanceSettings::standard(), the application delegate
// applies it once at launch, and nothing writes another record: the default record is in force for the
// whole run. No appearance value is stored on disk.
//
// Threads: the store may be read from any thread; each read takes a lock only for the copy of one record
// (no references inside, nothing allocated), so a reader never sees a mix of two records.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "core/appearance/AppearanceSections.h"
#include "core/appearance/ColorAlpha.h"
#include "core/appearance/AppearanceValues.h"

namespace quillmere {

struct AppearanceSettings {
  // The application's appearance, in this order (also the order of allCases()).
  enum class ColorScheme { automatic, light, dark };

  class Accent {
   public:
    struct System {
      friend bool operator==(const System&, const System&) = default;
    };
    struct Custom {
      AppearanceColor::RGBA light;
      AppearanceColor::RGBA dark;
      friend bool operator==(const Custom&, const Custom&) = default;
    };

    constexpr Accent() = default;  // system
    static constexpr Accent system() { return Accent(); }
    static constexpr Accent custom(AppearanceColor::RGBA light, AppearanceColor::RGBA dark) {
      return Accent(Custom{light, dark});
    }

    bool isSystem() const { return std::holds_alternative<System>(value_); }
    const Custom* asCustom() const { return std::get_if<Custom>(&value_); }

    // system: the accent colour; custom: `dark` in dark appearances, `light` otherwise.
    platform::ui::Color color() const;
    platform::ui::Color nsColor() const;

    // {"system": {}} or {"custom": {"light": {RGBA}, "dark": {RGBA}}}; exactly one of the two keys.
    static Accent decode(const nlohmann::json& json, const std::string& path = {});  // throws DecodingError
    nlohmann::json encode() const;

    friend bool operator==(const Accent&, const Accent&) = default;

   private:
    constexpr explicit Accent(Custom custom) : value_(custom) {}
    std::variant<System, Custom> value_;
  };

  // The glass tint's alpha is glassTint times this factor.
  static constexpr double glassTintOpacityFactor = 0.6;

  ColorScheme colorScheme{ColorScheme::automatic};
  Accent accentColor;
  double glassTint{0};  // 0 or less (or not a number): no tint
  double sizeScale{1};  // applied to the runtime surfaces' lengths
  MotionAppearance motion;
  PreviewAppearance preview;
  PaletteAppearance palette;
  ToastAppearance toast;
  DockBubbleAppearance dockBubble;
  DockPreviewAppearance dockPreview;

  // The default record, made once on first use (after the toast and Dock bubble standards it copies).
  static const AppearanceSettings& standard();

  // A length of a runtime surface at the size scale.
  double scaled(double length) const { return length * sizeScale; }
  // The alpha of the window-background glass tint: glassTint x 0.6, not clamped; none (a clear colour)
  // when glassTint is not greater than 0.
  std::optional<double> glassTintAlpha() const;
  // The window background at glassTintAlpha(), or clear. The Dock bubble and toast chrome take the view
  // colour, the palette container and Dock preview background the window-server colour (the same here).
  platform::ui::Color glassTintColor() const { return glassTintNSColor(); }
  platform::ui::Color glassTintNSColor() const;

  static AppearanceSettings decode(const nlohmann::json& json, const std::string& path = {});  // throws DecodingError
  nlohmann::json encode() const;

  friend bool operator==(const AppearanceSettings&, const AppearanceSettings&) = default;
};

std::string_view rawValue(AppearanceSettings::ColorScheme scheme);
std::optional<AppearanceSettings::ColorScheme> colorSchemeFromRawValue(std::string_view raw);
// automatic, light, dark.
const std::array<AppearanceSettings::ColorScheme, 3>& allColorSchemes();
// The platform appearance name the scheme sets: none for automatic (follow the system),
// "NSAppearanceNameAqua" for light, "NSAppearanceNameDarkAqua" for dark.
std::optional<std::string_view> appearanceName(AppearanceSettings::ColorScheme scheme);

inline constexpr std::string_view kAppearanceNameAqua = "NSAppearanceNameAqua";
inline constexpr std::string_view kAppearanceNameDarkAqua = "NSAppearanceNameDarkAqua";

// The process-wide store and the launch-time apply.
class Appearance {
 public:
  Appearance() = delete;

  // A whole copy of the record in force.
  static AppearanceSettings current();
  // Replaces the record; readers see it at their next read. Nothing is notified.
  static void setCurrent(const AppearanceSettings& settings);

  // Sets the application's appearance: a platform appearance name, or none to follow the system.
  using ApplicationAppearanceSetter = std::function<void(std::optional<std::string_view> appearanceName)>;
  // Launch, main thread: puts `settings` into the store, then sets the application's appearance from its
  // colour scheme (automatic: none, light: aqua, dark: dark aqua) through `setApplicationAppearance`, which
  // the caller takes from the application object.
  static void apply(const AppearanceSettings& settings, const ApplicationAppearanceSetter& setApplicationAppearance);
};

// Where views find the record when nothing was placed in their environment: the store, read afresh.
struct AppearanceSettingsKey {
  static AppearanceSettings defaultValue() { return Appearance::current(); }
};

// Conversions into the view layer's colours (defined here: only code that converts links the view layer).
inline platform::ui::Color AppearanceSettings::Accent::color() const {
  if (const Custom* c = asCustom()) return AppearanceColor::adaptiveNSColor(c->light, c->dark);
  return platform::ui::Color::accent();
}

inline platform::ui::Color AppearanceSettings::Accent::nsColor() const { return color(); }

inline platform::ui::Color AppearanceSettings::glassTintNSColor() const {
  auto alpha = glassTintAlpha();
  if (!alpha) return platform::ui::Color::clear();
  return withAlphaComponent(platform::ui::Color::system(platform::ui::SystemColor::windowBackground), *alpha);
}

void to_json(nlohmann::json& json, const AppearanceSettings& value);
void from_json(const nlohmann::json& json, AppearanceSettings& value);
void to_json(nlohmann::json& json, const AppearanceSettings::Accent& value);
void from_json(const nlohmann::json& json, AppearanceSettings::Accent& value);

}  // namespace quillmere
