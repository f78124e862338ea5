// Drag resize detection: recognising, from the outside, that the user is dragging another application's
// window by its border. The system only sees mouse events and, by reading the window list, frames that
// change; this unit says which windows could be the one pressed on (their border lies near the press),
// which edges of a window lie near a point, and whether the frame changes seen so far are a resize of a
// candidate by the pressed edges or a plain move of it.
//
//   auto candidates = DragResizeDetection::candidates(host.windows(), press, 12);
//   auto outcome = DragResizeDetection::detect(candidates, host.frames(ids), press);
//   if (outcome.isDetection()) follow(*outcome.detection());
//
// Global top-left coordinates, as the window list has them. Pure functions, any thread; the live host
// reads the window list on the main thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "core/backends/WindowInfo.h"
#include "kit/execution/AdjacentEdgeGeometry.h"
#include "platform/foundation/Geometry.h"

namespace quillmere {

// The window list as the drag tracker and the split cursor read it.
class DragResizeHost {
 public:
  virtual ~DragResizeHost() = default;
  // The on-screen windows, front to back, without the program's own.
  virtual std::vector<WindowInfo> windows() = 0;
  // The current frame of each listed window (one window-list query per number); unlisted numbers are
  // absent.
  virtual std::map<std::uint32_t, platform::Rect> frames(std::span<const std::uint32_t> ids) = 0;
  // The frame of one window; none when unlisted or empty.
  virtual std::optional<platform::Rect> frame(std::uint32_t id);
};

// Reads the system's window list (WindowUtil). Main thread.
class LiveDragResizeHost final : public DragResizeHost {
 public:
  std::vector<WindowInfo> windows() override;
  std::map<std::uint32_t, platform::Rect> frames(std::span<const std::uint32_t> ids) override;
};

namespace DragResizeDetection {

// A recognised resize of one window by some of its edges.
struct Detection {
  std::uint32_t id{0};
  AdjacentEdgeGeometry::EdgeSet edges;  // the edges the user drags
  platform::Rect start;                 // the window's frame at the press (its candidate frame)
  platform::Rect current;               // its frame when recognised, or later refreshed
  friend bool operator==(const Detection&, const Detection&) = default;
};

// The answer of the detection test: a resize, a move (a candidate was moved rather than resized), or no
// decision yet.
class Outcome {
 public:
  static Outcome undecided() { return Outcome{}; }
  static Outcome move() {
    Outcome o;
    o.moved_ = true;
    return o;
  }
  static Outcome detected(Detection d) {
    Outcome o;
    o.detection_ = d;
    return o;
  }
  bool isMove() const { return moved_; }
  bool isDetection() const { return detection_.has_value(); }
  const std::optional<Detection>& detection() const { return detection_; }
  friend bool operator==(const Outcome&, const Outcome&) = default;

 private:
  bool moved_{false};
  std::optional<Detection> detection_;
};

inline constexpr std::size_t maximumCandidates = 8;
inline constexpr double edgeTolerance = 12;        // points around a border that count as on it
inline constexpr double frameChangeTolerance = 2;  // points a frame edge may wander without counting

// The first eight normal-level windows (front to back) whose border lies within `tolerance` of the point,
// on either side; a window no wider or taller than twice the tolerance is border everywhere.
std::vector<AdjacentEdgeGeometry::Candidate> candidates(const std::vector<WindowInfo>& windows, platform::Point point,
                                                        double tolerance);
// The edges whose line lies within the tolerance of the point (the other coordinate is not checked).
AdjacentEdgeGeometry::EdgeSet edges(platform::Point point, const platform::Rect& rect, double tolerance);
// Walks the candidates in order: the first that moved decides, either as a move (both edges of an axis
// moved) or, when its resized edges lie near the press, as a detection.
Outcome detect(const std::vector<AdjacentEdgeGeometry::Candidate>& candidates,
               const std::map<std::uint32_t, platform::Rect>& frames, platform::Point pressPoint);

}  // namespace DragResizeDetection

}  // namespace quillmere
