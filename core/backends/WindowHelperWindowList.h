// WindowHelperWindowFacts and WindowHelperWindowList: the windows of a "listWindows" answer, one record per
// window as the helper script sees it. `token` is the helper's strict identity of a window (the JSON text
// of [pid, launch time, window number]), passed back unchanged with every token operation on it. Values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/foundation/Geometry.h"

namespace quillmere {

struct WindowHelperWindowFacts {
  std::string token;
  std::optional<std::uint32_t> windowID;  // none when it matched no single window-server window
  std::optional<std::string> role;
  std::optional<std::string> subrole;
  std::optional<std::string> title;
  platform::Rect frame;  // global top-left coordinates; finite, width and height above 0
  bool isMinimized{false};
  bool isFullScreen{false};
  std::optional<bool> isFocused;
  bool isMovable{false};
  bool isResizable{false};
  bool hasCloseButton{false};
  bool hasMinimizeButton{false};
  bool hasZoomButton{false};

  // A record without a token, or without a window id (or with id 0), cannot serve as a window's identity.
  bool isUsableIdentity() const { return !token.empty() && windowID && *windowID != 0; }
  // A window that can stand for its application: role "AXWindow" and either subrole "AXStandardWindow", or
  // a minimised, movable "AXDialog" with a minimize button, wider than 100 and taller than 50 points.
  bool isRegularWindow() const;

  // Strict decoding by key: required keys present with their types, optional ones of their type or null,
  // unknown keys ignored; none on any violation.
  static std::optional<WindowHelperWindowFacts> decode(const nlohmann::json& object);

  friend bool operator==(const WindowHelperWindowFacts&, const WindowHelperWindowFacts&) = default;
};

struct WindowHelperWindowList {
  std::vector<WindowHelperWindowFacts> windows;  // in the helper's order
  bool isPartial{false};  // some windows could not be read consistently and were left out

  static std::optional<WindowHelperWindowList> decode(const nlohmann::json& object);

  friend bool operator==(const WindowHelperWindowList&, const WindowHelperWindowList&) = default;
};

// A JSON frame of exactly four finite numbers with width and height above 0; none otherwise.
std::optional<platform::Rect> decodeHelperFrame(const nlohmann::json& value);

}  // namespace quillmere
