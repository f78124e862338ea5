// WorkspaceSlotPlacementPayload: a workspace slot's placement, held as one JSON text in the slot row's
// placementJSON column: the frame as fractions of the display's usable frame, and the recorded frame,
// placement layout, desktop and full-screen state when known. Absent members are left out of the text
// (never written as null); readers take missing or null as absent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/appearance/DecodingError.h"
#include "platform/foundation/Expected.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

struct WorkspaceSlot;

struct WorkspaceSlotPlacementPayload {
  // The desktop (Space) a window belongs to; in JSON {"uuid": text, "ordinal": integer}.
  struct Desktop {
    std::string uuid{};
    std::int64_t ordinal{0};
    friend bool operator==(const Desktop&, const Desktop&) = default;
  };

  double x{0};
  double y{0};
  double width{0};
  double height{0};
  std::optional<platform::Rect> recordedFrame{};  // JSON [[x, y], [width, height]]
  std::optional<std::string> placementLayoutID{};  // an action id's text
  std::optional<Desktop> desktop{};
  std::optional<bool> isFullScreen{};

  // The placement members of a slot, as every writer of slot rows stores them.
  static WorkspaceSlotPlacementPayload of(const WorkspaceSlot& slot);
  // of(slot).encoded(), throwing its DecodingError: the text a slot row's placementJSON holds.
  static std::string encodedFor(const WorkspaceSlot& slot);

  // The compact JSON text; fails (DecodingError::dataCorrupted naming the member) when a number is not
  // finite, since JSON cannot hold it.
  platform::Expected<std::string, DecodingError> encoded() const;
  // Reads a text: the four numbers are required, every other member optional; any member of the wrong
  // form, or text that is not a JSON object, fails the whole payload.
  static platform::Expected<WorkspaceSlotPlacementPayload, DecodingError> decode(const std::string& text);

  // Numbers by value (a NaN equals nothing).
  friend bool operator==(const WorkspaceSlotPlacementPayload&, const WorkspaceSlotPlacementPayload&) = default;
};

}  // namespace quillmere
