// FrameTransitionTarget: what a frame transition needs of the window it moves: a frame read, position and
// size writes and the window id it registers under. Window adopts it; tests drive transitions on fakes.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/foundation/Geometry.h"

namespace quillmere {

class FrameTransitionTarget {
 public:
  virtual ~FrameTransitionTarget() = default;
  virtual platform::Rect frame() const = 0;
  virtual void setPosition(platform::Point position) = 0;
  virtual void setSize(platform::Size size) = 0;
  virtual std::optional<std::uint32_t> windowId() const = 0;
};

}  // namespace quillmere
