// The undo of linked changes: each neighbour that a linked resize moved goes back where it was, but only
// while it still stands where the resize left it; one the user moved, resized or closed since is skipped.
#include <algorithm>

#include "core/backends/WindowControlBackend.h"
#include "core/services/Geometry.h"
#include "core/services/Logger.h"
#include "kit/execution/LinkedResizeCoordinator.h"

namespace quillmere {

namespace G = AdjacentEdgeGeometry;
using platform::Rect;

namespace {

// 2.0 itself still counts as in place.
bool stillInPlace(const Rect& current, const Rect& frameAfter) {
  // Used in both directions: against frameAfter to see that the window was left alone, and in the
  // awaited path against frameBefore to confirm that it went back.
  return G::approximatelyEqual(current, frameAfter, LinkedResizeCoordinator::frameTolerance);
}

void removeChangesOf(std::vector<LinkedFrameChange>& remaining, std::uint32_t windowID) {
  std::erase_if(remaining, [&](const LinkedFrameChange& c) { return c.windowID == windowID; });
}

}  // namespace

LinkedResizeCoordinator::RestoreResult LinkedResizeCoordinator::restore(const std::vector<LinkedFrameChange>& changes) {
  RestoreResult result;
  for (const LinkedFrameChange& change : changes) {
    LinkedResizeWindow window = linkableWindow(change.windowID);
    // The null test comes first because a window that can no longer be found has no frame to ask
    // for.
    if (!window || !stillInPlace(window->frame(), change.frameAfter)) {
      result.skipped.push_back(change.windowID);
      continue;
    }
    writeAccessibilityFrame(*window, change.frameBefore);
    result.restored.push_back(change.windowID);
  }
  if (!result.skipped.empty())
    Logger::info("[LinkedResize] undo skipped windows moved or closed since: " + describeIDs(result.skipped));
  return result;
}

platform::Task<LinkedResizeCoordinator::LinkedRestoreResult> LinkedResizeCoordinator::restoreLinkedChanges(
    std::vector<LinkedFrameChange> changes) {
  LinkedRestoreResult result;
  // Backends other than System Events use the synchronous restore, which leaves `remaining` empty.
  if (!WindowControlBackend::isSystemEvents()) {
    RestoreResult done = restore(changes);
    result.restored = std::move(done.restored);
    result.skipped = std::move(done.skipped);
    co_return result;
  }
  // Starts as the full list and shrinks as windows are settled. If 7 is restored and reading 8
  // fails in a list of 7, 8, 9, then 8 and 9 end up in both `skipped` and `remaining`, so the
  // caller can tell them from windows dropped for good.
  result.remaining = changes;
  // Stops at change i: every number from it to the end is skipped, the changes stay for the caller.
  auto stop = [&](std::size_t i, WindowWriteResult why) {
    for (std::size_t j = i; j < changes.size(); ++j) result.skipped.push_back(changes[j].windowID);
    result.result = why;
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const LinkedFrameChange change = changes[i];
    const bool cancelled = co_await platform::isCancelled();
    if (!mayContinue(cancelled)) {
      stop(i, WindowWriteResult::superseded);
      co_return result;
    }
    WindowResult found = co_await resolveLinkableWindow(change.windowID);
    // Checked again after the lookup, and once more after the read, because the request may be
    // superseded during either suspension and no write may follow then.
    const bool cancelledWhileResolving = co_await platform::isCancelled();
    if (!mayContinue(cancelledWhileResolving)) {
      stop(i, WindowWriteResult::superseded);
      co_return result;
    }
    if (found.result != WindowWriteResult::success) {
      stop(i, found.result);
      co_return result;
    }
    // A successful lookup without a window settles this change for good, so the loop goes on; a
    // failed lookup above says nothing about the window and stops the run.
    if (!found.window) {
      result.skipped.push_back(change.windowID);
      removeChangesOf(result.remaining, change.windowID);
      continue;
    }
    auto reading = readFrame(found.window);  // made first: see the g++ note in Task.h
    FrameResult read = co_await std::move(reading);
    if (read.result != WindowWriteResult::success) {
      stop(i, read.result);
      co_return result;
    }
    const bool cancelledWhileReading = co_await platform::isCancelled();
    if (!mayContinue(cancelledWhileReading)) {
      stop(i, WindowWriteResult::superseded);
      co_return result;
    }
    // A window moved since the resize is dropped from `remaining` too, so a later attempt will not
    // pull it back.
    if (!read.frame || !stillInPlace(*read.frame, change.frameAfter)) {
      result.skipped.push_back(change.windowID);
      removeChangesOf(result.remaining, change.windowID);
      continue;
    }
    auto writing = writeFrame(change.frameBefore, found.window);
    FrameResult written = co_await std::move(writing);
    if (written.frame) {
      auto first = std::find_if(result.remaining.begin(), result.remaining.end(),
                                [&](const LinkedFrameChange& c) { return c.windowID == change.windowID; });
      // Keeps a retry possible when the write lands short. If a window at x = 400 should return to
      // 300 but stops at 320, frameAfter becomes 320; with 400 still there, the next attempt would
      // take the window for one the user had moved. This has to precede the result checks, which
      // may return.
      if (first != result.remaining.end()) first->frameAfter = *written.frame;
    }
    if (written.result != WindowWriteResult::success) {
      stop(i, written.result);
      co_return result;
    }
    // A write counts as a restore only once the reported frame matches frameBefore; otherwise the
    // change stays in `remaining`.
    if (!written.frame || !stillInPlace(*written.frame, change.frameBefore)) {
      stop(i, WindowWriteResult::failed);
      co_return result;
    }
    result.restored.push_back(change.windowID);
    removeChangesOf(result.remaining, change.windowID);
  }
  // Reaching the end is a success even if some windows were skipped on the way.
  result.result = WindowWriteResult::success;
  co_return result;
}

}  // namespace quillmere
