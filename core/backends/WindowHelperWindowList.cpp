/*
 * Decodes the helper's window list from parsed JSON into typed records. The list decoder hands
 * each array element to the record decoder, which in turn uses decodeHelperFrame and the two key
 * readers. A violation at any level returns none up through the callers, so a caller gets a
 * complete list or nothing.
 */
#include "core/backends/WindowHelperWindowList.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace quillmere {

namespace {

using nlohmann::json;

// Reads an optional key: absent or null leaves `out` empty; a value of another type fails.
bool optionalString(const json& object, const char* key, std::optional<std::string>& out) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

// Stricter than optionalString: an absent key and a null both fail, so a missing flag is never
// taken for false.
bool requiredBool(const json& object, const char* key, bool& out) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_boolean()) return false;
  out = it->get<bool>();
  return true;
}

}  // namespace

std::optional<platform::Rect> decodeHelperFrame(const json& value) {
  if (!value.is_array() || value.size() != 4) return std::nullopt;
  double c[4];
  for (std::size_t i = 0; i < 4; ++i) {
    if (!value[i].is_number()) return std::nullopt;
    c[i] = value[i].get<double>();
    if (!std::isfinite(c[i])) return std::nullopt;
  }
  // Zero is refused as well as negative sizes: [10, 20, 0, 50] gives none, while a negative x or y
  // is accepted.
  if (!(c[2] > 0) || !(c[3] > 0)) return std::nullopt;
  return platform::Rect{c[0], c[1], c[2], c[3]};
}

bool WindowHelperWindowFacts::isRegularWindow() const {
  if (role != "AXWindow" || !subrole) return false;
  if (*subrole == "AXStandardWindow") return true;
  // A dialog counts only while minimised, and both limits are exclusive: a width of exactly 100 or
  // a height of exactly 50 is not enough.
  return isMinimized && hasMinimizeButton && *subrole == "AXDialog" && frame.width() > 100 && frame.height() > 50 &&
         isMovable;
}

std::optional<WindowHelperWindowFacts> WindowHelperWindowFacts::decode(const json& object) {
  if (!object.is_object()) return std::nullopt;
  WindowHelperWindowFacts facts;
  auto token = object.find("token");
  if (token == object.end() || !token->is_string()) return std::nullopt;
  facts.token = token->get<std::string>();

  if (auto id = object.find("windowID"); id != object.end() && !id->is_null()) {
    if (!id->is_number_integer()) return std::nullopt;
    // The JSON library keeps signed and unsigned integers apart. Each is read in its own type so
    // that the range check sees the true number: read as unsigned, -1 would wrap to a huge value,
    // and a huge unsigned value read as signed could turn negative. 4294967295 passes, 4294967296
    // does not. An id of 0 passes too and is left to isUsableIdentity.
    if (id->is_number_unsigned()) {
      auto v = id->get<std::uint64_t>();
      if (v > UINT32_MAX) return std::nullopt;
      facts.windowID = static_cast<std::uint32_t>(v);
    } else {
      auto v = id->get<std::int64_t>();
      if (v < 0 || v > UINT32_MAX) return std::nullopt;
      facts.windowID = static_cast<std::uint32_t>(v);
    }
  }
  if (!optionalString(object, "role", facts.role) || !optionalString(object, "subrole", facts.subrole) ||
      !optionalString(object, "title", facts.title))
    return std::nullopt;

  auto frame = object.find("frame");
  if (frame == object.end()) return std::nullopt;
  auto rect = decodeHelperFrame(*frame);
  if (!rect) return std::nullopt;  // "Invalid window frame"
  facts.frame = *rect;

  if (!requiredBool(object, "isMinimized", facts.isMinimized) ||
      !requiredBool(object, "isFullScreen", facts.isFullScreen) ||
      !requiredBool(object, "isMovable", facts.isMovable) || !requiredBool(object, "isResizable", facts.isResizable) ||
      !requiredBool(object, "hasCloseButton", facts.hasCloseButton) ||
      !requiredBool(object, "hasMinimizeButton", facts.hasMinimizeButton) ||
      !requiredBool(object, "hasZoomButton", facts.hasZoomButton))
    return std::nullopt;
  // Absent or null leaves isFocused empty, which keeps "not reported" distinct from a reported
  // false.
  if (auto focused = object.find("isFocused"); focused != object.end() && !focused->is_null()) {
    if (!focused->is_boolean()) return std::nullopt;
    facts.isFocused = focused->get<bool>();
  }
  return facts;
}

std::optional<WindowHelperWindowList> WindowHelperWindowList::decode(const json& object) {
  if (!object.is_object()) return std::nullopt;
  auto windows = object.find("windows");
  auto partial = object.find("isPartial");
  if (windows == object.end() || !windows->is_array() || partial == object.end() || !partial->is_boolean())
    return std::nullopt;
  WindowHelperWindowList list;
  list.isPartial = partial->get<bool>();
  list.windows.reserve(windows->size());
  for (const auto& window : *windows) {
    auto facts = WindowHelperWindowFacts::decode(window);
    // One bad record rejects the whole list. Skipping it would lose a window without isPartial
    // saying so, as that flag is taken from the helper unchanged.
    if (!facts) return std::nullopt;
    list.windows.push_back(std::move(*facts));
  }
  return list;
}

}  // namespace quillmere
