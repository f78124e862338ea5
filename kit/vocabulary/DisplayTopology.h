// DisplayTopology: the displays a workspace was saved on, in the order the system listed them (the
// menu-bar screen first), with their bounds in global top-left coordinates. Its JSON form is shared by
// the library's "displayTopologyJSON" column and the workspace content of a backup: {"displays": [...]},
// each display with "frame" and "isPrimary" required and "uuid", "name", "visibleFrame" optional; a
// rectangle is [[x, y], [width, height]]. Whether two topologies are the same displays, and the
// configuration signature by which the on-screen editor notices display changes, are pure functions here;
// reading the connected displays belongs to the workspace inventory.
#pragma once

#include <cstddef>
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

  // The displays' uuids, frames (exactly) and primary marks, sorted: a primary entry first, then by uuid
  // (absent before every present one), x, y, width and height.
  struct ConfigurationSignature {
    struct Entry {
      std::optional<std::string> uuid;
      double x{0}, y{0}, width{0}, height{0};
      bool isPrimary{false};
      friend bool operator==(const Entry&, const Entry&) = default;
      friend bool operator<(const Entry& a, const Entry& b);
    };
    std::vector<Entry> entries;
    std::size_t hash() const;
    friend bool operator==(const ConfigurationSignature&, const ConfigurationSignature&) = default;
  };

  // Geometry pairs displays when their frames differ by at most this much in each value.
  static constexpr double kSameDisplayTolerance = 8.0;

  std::vector<DisplayInfo> displays;

  // Same count, and the same uuids when every display on both sides has one; otherwise (or when the uuids
  // differ) each display of `saved`, in order, pairs with the first unpaired display here within the
  // tolerance and with the same primary mark. Names and visible frames never count.
  bool hasSameDisplays(const DisplayTopology& saved) const;
  ConfigurationSignature configurationSignature() const;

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
