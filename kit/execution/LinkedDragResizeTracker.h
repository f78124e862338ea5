// LinkedDragResizeTracker: linked resizing while the user drags the border between two windows with the
// mouse. The drag belongs to another application and the system is told nothing about it, so the tracker
// watches from the outside: it gets the press, the drag movements and the release of the left button from
// the window drag watcher, finds from the window list which window's border was pressed, recognises from
// that window's changing frame which edges are dragged, links the neighbours on those edges, keeps them
// following at the display's frame rate while the drag lasts, and after the release settles every
// neighbour exactly and records the change for undo.
//
//   auto tracker = LinkedDragResizeTracker::make({});   // the live host, coordinator and history
//   tracker->mouseDown(p); tracker->mouseDragged(q); ...; tracker->mouseUp(r);
//
// Main thread only; no locks. The periodic work runs in short main-loop turns (posted work and timers on
// the loop clock's uptime) that hold the tracker weakly and carry the number of their press (`session`):
// work of an earlier press, or of a tracker that is gone, does nothing. The tracker writes no log lines
// of its own; the coordinator logs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <variant>
#include <vector>

#include "kit/execution/ActionWindowHistory.h"
#include "kit/execution/AdjacentEdgeGeometry.h"
#include "kit/execution/DragResizeDetection.h"
#include "kit/execution/LinkedResizeCoordinator.h"
#include "platform/foundation/Geometry.h"
#include "platform/runloop/MainLoop.h"
#include "platform/runloop/Task.h"

namespace quillmere {

// Whether linked resizing may run now: the feature is available, the library's behaviour switch is on
// and the user's global switch is on. Read afresh at every call; main thread.
bool linkedResizeIsActive();

// What the window drag watcher knows of the tracker.
class LinkedDragTracking {
 public:
  virtual ~LinkedDragTracking() = default;
  // The left button went down / moved with the button down / was released; global top-left coordinates.
  virtual void mouseDown(platform::Point point) = 0;
  virtual void mouseDragged(platform::Point point) = 0;
  virtual void mouseUp(platform::Point point) = 0;
  // Linked resizing is no longer wanted; a followed drag is still settled.
  virtual void stop() = 0;
  // The linked edges while a drag is followed; empty otherwise.
  virtual AdjacentEdgeGeometry::EdgeSet followedEdges() const = 0;
  // The dragged window and every linked window while a drag is followed; empty otherwise.
  virtual std::set<std::uint32_t> followedWindowIDs() const = 0;
};

class LinkedDragResizeTracker final : public LinkedDragTracking,
                                      public std::enable_shared_from_this<LinkedDragResizeTracker> {
  struct Passkey {};

 public:
  using Candidate = AdjacentEdgeGeometry::Candidate;
  using Detection = DragResizeDetection::Detection;
  using DragLink = LinkedResizeCoordinator::DragLink;

  // Where the current press stands.
  struct Idle {};      // no press is tracked
  struct Pressed {};   // accepted; the candidates are not computed yet
  struct Detecting {   // the press lay on these windows' borders (at most 8); waiting for one to change
    std::vector<Candidate> candidates;
  };
  struct Unlinked {    // a window is resized by these edges, but no neighbour could be linked yet
    Detection detection;
  };
  struct Following {   // the neighbours are linked and follow the leader
    DragLink link;
  };
  struct Stopped {};   // not a linked border drag; nothing more until the next press
  using Phase = std::variant<Detecting, Unlinked, Following, Idle, Pressed, Stopped>;

  // Paces the periodic step: at most one step per interval, never two at once, and a request during a
  // step is remembered once.
  struct LiveFollowThrottle {
    double interval{1.0 / 60.0};        // seconds between the starts of two steps
    std::optional<double> lastStart;    // uptime of the last step's start
    bool isQueued{false};               // a step is scheduled
    bool isRunning{false};              // a step is running
    bool hasPending{false};             // a step was requested while one ran
    friend bool operator==(const LiveFollowThrottle&, const LiveFollowThrottle&) = default;
  };

  struct Dependencies {
    std::shared_ptr<DragResizeHost> host;     // null: a LiveDragResizeHost
    LinkedResizeCoordinator* coordinator{nullptr};  // null: the shared one
    WindowHistory* history{nullptr};          // null: the shared one
    std::function<bool()> isActive;           // empty: linkedResizeIsActive
    platform::MainLoop* loop{nullptr};        // null: the installed platform's
  };

  static constexpr double dragThreshold = 8.0;     // points from the press before the drag clock starts
  static constexpr double detectionWindow = 1.5;   // seconds after which a border that did not move is no drag
  static constexpr double edgeTolerance = 12.0;

  static std::shared_ptr<LinkedDragResizeTracker> make(Dependencies dependencies);
  LinkedDragResizeTracker(Passkey, Dependencies dependencies);
  ~LinkedDragResizeTracker() override;

  // LinkedDragTracking
  void mouseDown(platform::Point point) override;
  void mouseDragged(platform::Point point) override;
  void mouseUp(platform::Point point) override;
  void stop() override;
  AdjacentEdgeGeometry::EdgeSet followedEdges() const override;
  std::set<std::uint32_t> followedWindowIDs() const override;

  // State, for the watcher and tests.
  const Phase& phase() const { return phase_; }
  const LiveFollowThrottle& throttle() const { return throttle_; }
  std::int64_t session() const { return session_; }
  const std::optional<platform::Point>& pressPoint() const { return pressPoint_; }
  const std::optional<double>& dragStart() const { return dragStart_; }
  bool hasFinalResizeTask() const { return finalResizeTask_.valid() && !finalResizeTask_.done(); }

 private:
  double now() const;
  void reset();
  void requestStep();
  void schedule(double delay);
  void runStep(std::int64_t session);
  void performStep();
  // Steps 1 to 5 of beginning to follow: the link of a recognised resize, or none (the drag stays
  // unlinked). Sets the throttle's interval from the display's frame rate once the display is known.
  std::optional<DragLink> beginLink(const Detection& detection, platform::Point pointer);
  void beginFollowing(const Detection& detection);
  // The wrap-up of a release (or stop) in the phase that was left; runs on a later turn.
  void startWrapUp(Phase phase, std::optional<platform::Point> press, bool moved, bool tooLong);
  void wrapUp(const Phase& phase, std::optional<platform::Point> press);
  void settleNewDrag(const Detection& detection, platform::Point press);
  void startFinalResizeTask(const Detection& detection, platform::Point press);

  friend struct FinalResize;

  // In declaration order as the tracker's record has them.
  std::shared_ptr<DragResizeHost> host_;
  LinkedResizeCoordinator& coordinator_;
  WindowHistory& history_;
  std::function<bool()> isActive_;
  Phase phase_{Idle{}};
  LiveFollowThrottle throttle_;
  std::int64_t session_{0};
  std::optional<platform::Point> pressPoint_;
  std::optional<double> dragStart_;
  platform::TaskHandle finalResizeTask_;
  platform::MainLoop& loop_;
  platform::ScopedTimer stepTimer_;
};

}  // namespace quillmere
