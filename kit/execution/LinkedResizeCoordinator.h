// LinkedResizeCoordinator: linked resizing of adjacent windows. When a window (the leader) is resized, the
// windows that share an edge with it (its neighbours) follow, so that a tiled arrangement stays closed.
// This is the one object that finds those neighbours, decides which of them may be moved, reads and
// writes their frames on either window-control backend, carries a leader's change over to them (apply),
// keeps them following a border the user drags (drag links), links them once after a gesture applied a
// layout live, and puts them back on undo.
//
//   auto& c = LinkedResizeCoordinator::shared();
//   auto linking = c.findLinking(id, {Edge::maxX}, screen, before, 0);
//   auto outcome = co_await c.apply(leader, linking, before, target, std::nullopt, true, screen, 0);
//   if (!outcome) ... the caller places the leader alone
//
// The pure geometry is AdjacentEdgeGeometry's. All frames are global top-left coordinates (points).
// Main thread only; no locks. The asynchronous operations are tasks on the main loop; the loops over the
// helper's windows test the task's cancellation and `authorization` between steps, so a task replaced by
// a newer action stops between two writes. Nothing is thrown: Accessibility reads that fail count as
// absent or false, and the helper's failures come back as WindowWriteResult values.
//
// Log lines carry the prefix "[LinkedResize]".
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "core/backends/WindowHelperWindowList.h"
#include "core/backends/WindowInfo.h"
#include "core/backends/WindowWriteResult.h"
#include "kit/execution/ActionWindowHistory.h"
#include "kit/execution/AdjacentEdgeGeometry.h"
#include "kit/windows/Window.h"
#include "platform/foundation/Expected.h"
#include "platform/foundation/Geometry.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/Task.h"

namespace quillmere {

// The window the coordinator moves: a Window (either backing).
using LinkedResizeWindow = WindowRef;

// The coordinator's access to the window list and to the window helper. The live one reads the system's
// window list and goes through the System Events bridge; tests give their own.
struct LinkedResizeEnvironment {
  using WindowFacts = platform::Expected<std::optional<WindowHelperWindowFacts>, WindowWriteResult>;
  using ConfirmedFrame = platform::Expected<platform::Rect, WindowWriteResult>;
  using ShouldExecute = std::function<bool()>;

  // Without numbers: the on-screen list, front to back (desktop elements left out). With one number: the
  // list query that includes that window.
  std::function<std::vector<WindowInfo>(const std::optional<std::vector<std::uint32_t>>& ids)> publicWindowReader;
  // The helper's facts of one window of a process (none when the helper does not list it), or a failure.
  std::function<platform::Task<WindowFacts>(pid_t pid, std::uint32_t windowID)> windowFactsReader;
  // The helper's confirmed frame write by window token, or a failure.
  std::function<platform::Task<ConfirmedFrame>(platform::Rect frame, pid_t pid, std::string token,
                                               ShouldExecute shouldExecute)>
      confirmedFrameWriter;

  // WindowUtil's list; SystemEventsWindowBridge's facts and confirmed writes.
  static LinkedResizeEnvironment live();
};

class LinkedResizeCoordinator {
 public:
  using Edge = AdjacentEdgeGeometry::Edge;
  using EdgeSet = AdjacentEdgeGeometry::EdgeSet;
  using Candidate = AdjacentEdgeGeometry::Candidate;
  using NeighborMap = AdjacentEdgeGeometry::NeighborMap;
  using Plan = AdjacentEdgeGeometry::Plan;
  using WindowID = std::uint32_t;
  using Rect = platform::Rect;
  using FrameMap = std::map<WindowID, Rect>;

  // The display of the leader: its frame and its usable area (the safe frame).
  struct Screen {
    Rect displayBounds;
    Rect safeFrame;
    friend bool operator==(const Screen&, const Screen&) = default;
  };

  // The neighbours found for a leader. A window adjacent along two edges stands in both edge lists and
  // once in `windows`.
  struct Linking {
    NeighborMap edges;  // in discovery order; an edge without a neighbour has no entry
    std::map<WindowID, LinkedResizeWindow> windows;
    bool empty() const { return edges.empty(); }
    // The numbers of the linked windows, ascending.
    std::vector<WindowID> windowIDs() const;
  };

  // What an apply did when neighbours were handled.
  struct Outcome {
    Rect plannedLeaderFrame;  // the leader frame of the plan that was applied
    Rect leaderFrame;         // the leader's frame afterwards
    std::vector<LinkedFrameChange> linkedChanges;  // one per neighbour that really moved, in plan order
    WindowWriteResult writeResult{WindowWriteResult::success};
  };

  // A drag of a window's border from its recognition to its release. Invariant: the keys of
  // linking.edges lie in searchedEdges, which lies in draggableEdges.
  struct DragLink {
    WindowID leaderID{0};
    LinkedResizeWindow leader;
    Rect leaderStart;
    Linking linking;
    EdgeSet draggableEdges;  // the leader edges under the pointer at the press; only these are searched
    EdgeSet searchedEdges;   // searched already, each once per drag
    Screen screen;
    double gap{0};
    FrameMap liveFrames;  // the frame last written to each neighbour by the live follow
  };

  struct LinkingResult {
    Linking linking;
    WindowWriteResult result{WindowWriteResult::success};
  };
  struct WindowResult {
    LinkedResizeWindow window;
    WindowWriteResult result{WindowWriteResult::success};
  };
  struct FrameResult {
    std::optional<Rect> frame;
    WindowWriteResult result{WindowWriteResult::success};
  };
  struct SizeLimits {
    std::optional<platform::Size> leaderMinSize;
    std::vector<Candidate> candidates;  // the movable matches, each with its minimum size
  };
  struct RestoreResult {
    std::vector<WindowID> restored;
    std::vector<WindowID> skipped;
  };
  struct LinkedRestoreResult {
    std::vector<WindowID> restored;
    std::vector<WindowID> skipped;
    WindowWriteResult result{WindowWriteResult::success};
    // The changes still to undo when the operation stopped early (the change being written carries the
    // frame its window reached as its frame after).
    std::vector<LinkedFrameChange> remaining;
  };
  // The leader's frame and the neighbours' known frames through a helper-backed apply.
  struct HelperFrames {
    Rect leaderFrame;
    FrameMap known;
  };

  static constexpr double frameTolerance = 2.0;

  // `authorization` is asked, with the task's cancellation, before a helper-backed apply and before each
  // step of the helper-backed loops.
  LinkedResizeCoordinator(LinkedResizeEnvironment environment, std::function<bool()> authorization);

  // The process-wide coordinator: the live environment, authorised while the linkedResize feature is
  // available.
  static LinkedResizeCoordinator& shared();

  LinkedResizeEnvironment environment;
  std::function<bool()> authorization;

  // 0.015 x the smaller side of the safe frame, at least 8 and at most 24 points.
  static double adjacencyTolerance(const Rect& safeFrame);

  // -- Discovery and window access
  // The neighbours on the edges, found in the on-screen list; only windows that linked resizing may move.
  Linking findLinking(WindowID leaderID, EdgeSet edges, const Screen& screen, const Rect& leaderFrame,
                      double gap) const;
  // The edges that really moved (among the allowed), searched on either backend.
  platform::Task<LinkingResult> resolveLinking(WindowID leaderID, EdgeSet allowedEdges, Rect leaderStart,
                                               Rect leaderCurrent, Screen screen, double gap);
  // Normal-level windows other than the leader, non-empty, centred on the display, not the program's own.
  std::vector<Candidate> linkCandidates(const std::vector<WindowInfo>& windows, WindowID leaderID,
                                        const Screen& screen) const;
  // The one normal-level, on-screen entry with that number; none when absent or listed twice.
  std::optional<WindowInfo> windowInfo(WindowID id) const;
  // The Accessibility window of that number when linked resizing may move it (a standard, movable,
  // resizable window of another application, neither minimised nor in full screen); none with the System
  // Events backend.
  LinkedResizeWindow linkableWindow(WindowID id) const;
  // The same on either backend; with System Events the helper checks the window.
  platform::Task<WindowResult> resolveLinkableWindow(WindowID id);
  platform::Task<FrameResult> readFrame(LinkedResizeWindow window);
  platform::Task<FrameResult> writeFrame(Rect target, LinkedResizeWindow window);
  bool mayWriteHelperWindow(pid_t pid, WindowID windowID) const;
  // For the split cursor: the leader's and the movable neighbours' minimum sizes; none when the leader
  // may not be moved.
  std::optional<SizeLimits> sizeLimits(WindowID leaderID, const std::vector<Candidate>& matches) const;
  // The minimum size linked resizing counts with: none for a System Events window, "AXMinSize", else
  // "AXMinimumSize".
  static std::optional<platform::Size> minimumSize(const LinkedResizeWindow& window);

  // -- Linked apply
  // Plans the neighbours for the leader's change and writes leader and neighbours in an order that keeps
  // them from overlapping, verifies, corrects once. None: nothing linked was done (no neighbour in the
  // plan, or the leader cannot keep its target with the neighbours following); the caller applies the
  // leader alone.
  platform::Task<std::optional<Outcome>> apply(LinkedResizeWindow leader, Linking linking, Rect leaderBefore,
                                               Rect leaderTarget, std::optional<Rect> leaderCurrent,
                                               bool keepsLeaderTarget, Screen screen, double gap);
  // The Accessibility form of apply, run whatever the leader's backing; never suspends.
  std::optional<Outcome> applySynchronously(const LinkedResizeWindow& leader, const Linking& linking,
                                            const Rect& leaderBefore, const Rect& leaderTarget,
                                            const std::optional<Rect>& leaderCurrent, bool keepsLeaderTarget,
                                            const Screen& screen, double gap);
  void writeNeighbors(const Plan& plan, const FrameMap& observed,
                      const std::map<WindowID, LinkedResizeWindow>& windows, double tolerance);
  // `frames` is read and updated in place; it must outlive the task (the caller awaits it).
  platform::Task<WindowWriteResult> writeNeighborsConfirmed(Plan plan, LinkedResizeWindow leader, HelperFrames& frames,
                                                            std::map<WindowID, LinkedResizeWindow> windows);
  FrameMap observeNeighborFrames(const Plan& plan, const std::map<WindowID, LinkedResizeWindow>& windows) const;

  // -- The gesture path
  // Links the neighbours of a window that a gesture applied live, once, from its frame before the first
  // live write (`leaderBefore`) to where it is now. No drag prepared the linking, so it is derived: the
  // leader's edges that moved by more than 2 points, searched for neighbours adjacent to `leaderBefore`.
  // The history gets the resize: with a start time and neighbours moved, one live-resize record dated at
  // that time; otherwise the leader's newest record takes its frame and the linked changes. None: nothing
  // was linked (no window number, a leader not backed by Accessibility - live apply does not exist with
  // System Events - no edge moved, or no neighbour found or able to follow). `history` must outlive the
  // task (the shared history does).
  platform::Task<std::optional<Outcome>> applyLive(LinkedResizeWindow leader, Rect leaderBefore, Rect leaderCurrent,
                                                   Screen screen, WindowHistory& history,
                                                   std::optional<platform::WallTime> startedAt);

  // -- Drag links
  std::optional<DragLink> beginDragLink(WindowID leaderID, const Rect& leaderStart, const Rect& leaderCurrent,
                                        EdgeSet draggableEdges, const Screen& screen, double gap);
  // Links the neighbours of edges that started moving since (each edge once per drag).
  void extendDragLink(DragLink& link, const Rect& leaderFrame);
  // Live follow: writes the neighbours (never the leader), without reading back.
  void followDragLink(DragLink& link, const Rect& leaderFrame);
  // At the release: places leader and neighbours exactly and records the resize for undo when neighbours
  // moved.
  std::optional<Outcome> settleDragLink(const DragLink& link, const Rect& leaderFrame, WindowHistory& history);

  // -- Undo of linked changes
  // Puts each neighbour back when it still stands where the linked resize left it (within 2 points).
  RestoreResult restore(const std::vector<LinkedFrameChange>& changes);
  platform::Task<LinkedRestoreResult> restoreLinkedChanges(std::vector<LinkedFrameChange> changes);

 private:
  // Writes a frame through Accessibility; when it did not land within 2 points, the position and then
  // the size once more. Answers the frame read afterwards.
  static Rect writeAccessibilityFrame(Window& window, const Rect& target);
  bool mayContinue(bool cancelled) const { return !cancelled && (!authorization || authorization()); }
};

// "(x, y, width, height)" and "[1, 2, 3]" as the log lines write them.
std::string describeRect(const platform::Rect& r);
std::string describeIDs(const std::vector<std::uint32_t>& ids);

}  // namespace quillmere
