/*
 * Maps trigger values to their stored and analytics names and back. Each table is indexed by the
 * numeric enum value, so reading a name is a single array access, while parsing searches the table
 * and turns the position found into the enum value. The tables and the enums must therefore keep
 * the same order, with values starting at 0 and no gaps.
 */
#include "core/services/TriggerVocabulary.h"

#include <iterator>

namespace quillmere {

namespace {

constexpr std::string_view sourceRawValues[] = {
    "trackpadGesture",       "keyboard",            "hotkeyMouseDrag",   "hotkeyMouseScroll", "hotkeyMouseButton",
    "hotkeyTrackpadGesture", "palette",             "dockGesture",       "menuBar",           "displayTopologyChange",
    "workspaceAutomation",   "workspaceSwitcher",   "settingsPane",      "externalURL",       "unknown"};
constexpr std::string_view sourceAnalyticsNames[] = {
    "trackpad_gesture",        "keyboard",             "hotkey_mouse_drag", "hotkey_mouse_scroll", "hotkey_mouse_button",
    "hotkey_trackpad_gesture", "palette",              "dock_gesture",      "menu_bar",            "display_topology_change",
    "workspace_automation",    "workspace_switcher",   "settings_pane",     "external_url",        "unknown"};
constexpr std::string_view presentationRawValues[] = {"instant", "animated", "previewFirst"};
constexpr std::string_view modifierRawValues[] = {"option", "control", "shift", "command"};

// These compare counts only. Two swapped names would still compile, so a new case must go at the
// same position in the enum, allCases and both tables.
static_assert(std::size(sourceRawValues) == std::size(TriggerSource::allCases));
static_assert(std::size(sourceAnalyticsNames) == std::size(TriggerSource::allCases));

template <typename Type, std::size_t N>
std::optional<Type> lookUp(const std::string_view (&names)[N], std::string_view rawValue) {
  for (std::size_t i = 0; i < N; ++i) {
    // The position is the value: "keyboard" is found at index 1, which is TriggerSource::keyboard.
    // Unrecognised text gives none, not the unknown case; only the text "unknown" gives that.
    if (names[i] == rawValue) return Type(static_cast<typename Type::Value>(i));
  }
  return std::nullopt;
}

}  // namespace

std::optional<TriggerSource> TriggerSource::fromRawValue(std::string_view rawValue) {
  return lookUp<TriggerSource>(sourceRawValues, rawValue);
}
std::string_view TriggerSource::rawValue() const { return sourceRawValues[value_]; }
std::string_view TriggerSource::analyticsName() const { return sourceAnalyticsNames[value_]; }

std::optional<TriggerPresentation> TriggerPresentation::fromRawValue(std::string_view rawValue) {
  return lookUp<TriggerPresentation>(presentationRawValues, rawValue);
}
std::string_view TriggerPresentation::rawValue() const { return presentationRawValues[value_]; }

std::optional<GestureTriggerModifier> GestureTriggerModifier::fromRawValue(std::string_view rawValue) {
  return lookUp<GestureTriggerModifier>(modifierRawValues, rawValue);
}
std::string_view GestureTriggerModifier::rawValue() const { return modifierRawValues[value_]; }

}  // namespace quillmere
