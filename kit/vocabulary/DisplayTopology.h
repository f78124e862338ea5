// DisplayTopology: the displays a workspace was saved on, in the order the system listed them (the
// menu-bar screen first), with their bounds in global top-left coordinates. Its JSON form is shared by
// the library's "displayTopologyJSON" column and the workspace content of a backup: {"displays": [...]},
// each display with "frame" and "isPrimary" required and "uuid", "name", "visibleFrame" optional; a
// rectangle is [[x, y], [width, height]]. Reading the connected displays and comparing topologies belong
// to the workspace triggers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Geometry.h"

namespace quillmere {


struct DisplayTopology {
  struct DisplayInfo {
    platform::Rect frame;
    bool isPrimary{false};
    std::optional<std::string> uuid;
    std::optional<std::string> name;
    std::optional<platform::Rect> visibleFrame;
    friend bool operator==(const DisplayInfo&, const DisplayInfo&) = default;
  };

  std::vector<DisplayInfo> displays;

  // Throws DecodingError when a rectangle holds a number that is not finite (JSON cannot hold it).
  nlohmann::json encode() const;
  // Throws DecodingError on a missing "displays", "frame" or "isPrimary", a value of the wrong type, or a
  // rectangle that is not two pairs of numbers.
  static DisplayTopology decode(const nlohmann::json& json);

  friend bool operator==(const DisplayTopology&, const DisplayTopology&) = default;
};

// [[x, y], [width, height]]; the encoder throws DecodingError for a number that is not finite.
nlohmann::json encodeRect(const platform::Rect& rect, const char* path);
platform::Rect decodeRect(const nlohmann::json& json, const char* path);

}  // namespace quillmere
