// The simulated system for the linked-resize tests: the window tests' desktop (one 1440 x 900 display,
// its safe frame (0, 24, 1440, 812)), a coordinator over the live window list that is always authorised,
// an empty window history, and helpers that open tiled windows and read frames back.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/services/ScreenUtility.h"
#include "kit/execution/ActionWindowHistory.h"
#include "kit/execution/LinkedResizeCoordinator.h"
#include "kit/execution/ScreenSafeFrame.h"
#include "tests/kit/windows/WindowsFixture.h"

namespace quillmere::testing {

// A helper that answers from the simulated desktop: facts of a window, and frame writes that the
// application carries out by its own rules.
struct FakeWindowHelper {
  sim::Desktop* desktop{nullptr};
  std::vector<std::uint32_t> writes;   // window numbers, in order
  std::vector<std::uint32_t> queried;  // facts asked for
  std::function<void(std::uint32_t)> onFacts;
  std::function<void(std::uint32_t)> onWrite;
  std::optional<WindowWriteResult> factsFailure;
  std::optional<platform::Duration> delay;  // each facts request first waits this long
  int interruptedWaits{0};                  // waits a cancellation cut short

  platform::Task<LinkedResizeEnvironment::WindowFacts> facts(pid_t, std::uint32_t id) {
    queried.push_back(id);
    if (onFacts) onFacts(id);
    if (delay) {
      const bool slept = co_await platform::sleep(*delay, platform::OnCancel::Return);
      if (!slept) ++interruptedWaits;
    }
    if (factsFailure) co_return platform::unexpected(*factsFailure);
    const sim::AppWindow* w = desktop->window(id);
    if (!w) co_return std::optional<WindowHelperWindowFacts>{};
    WindowHelperWindowFacts f;
    f.token = "w" + std::to_string(id);
    f.windowID = id;
    f.subrole = w->subrole;
    f.frame = w->frame;
    f.isMinimized = w->minimized;
    f.isFullScreen = w->fullScreen;
    f.isMovable = w->rules.positionSettable;
    f.isResizable = w->rules.sizeSettable;
    co_return std::optional<WindowHelperWindowFacts>(f);
  }

  platform::Task<LinkedResizeEnvironment::ConfirmedFrame> write(Rect frame, pid_t, std::string token,
                                                                 std::function<bool()> shouldExecute) {
    const auto id = static_cast<std::uint32_t>(std::stoul(token.substr(1)));
    if (shouldExecute && !shouldExecute()) co_return platform::unexpected(WindowWriteResult(WindowWriteResult::superseded));
    writes.push_back(id);
    if (desktop->window(id)->rules.refuseWrites) co_return desktop->window(id)->frame;  // the window ignored it
    desktop->requestWindowSize(id, frame.size);
    desktop->requestWindowPosition(id, frame.origin);
    if (onWrite) onWrite(id);
    co_return desktop->window(id)->frame;
  }
};

class LinkedResizeTest : public WindowsTest {
 protected:
  using Coordinator = LinkedResizeCoordinator;
  using Edge = AdjacentEdgeGeometry::Edge;
  using EdgeSet = AdjacentEdgeGeometry::EdgeSet;

  static constexpr Rect kSafe{0, 24, 1440, 812};

  Coordinator::Screen screenOf(const Rect& frame) const {
    auto s = ScreenUtility::screen(frame);
    return Coordinator::Screen{ScreenGeometry::globalFrame(*s), safeFrame(*s)};
  }
  Coordinator::Screen screen() const { return screenOf(Rect{0, 24, 100, 100}); }

  // Opens one window per frame in an application of its own (front to back in the order given: the
  // first frame's window ends frontmost); answers their numbers in the order given.
  std::vector<std::uint32_t> open(const std::vector<Rect>& frames, sim::WindowRules rules = {}) {
    std::vector<std::uint32_t> numbers(frames.size());
    for (std::size_t i = frames.size(); i-- > 0;) {
      sim::WindowSpec s = spec("W" + std::to_string(i), frames[i]);
      s.rules = rules;
      pid_t pid = launch("com.example.app" + std::to_string(next_++), {s});
      numbers[i] = firstWindow(pid);
    }
    WindowUtil::invalidateCache();
    return numbers;
  }
  void userMoves(std::uint32_t number, Rect frame) {
    desktop.setWindowFrame(number, frame);
    WindowUtil::invalidateCache();
  }
  // The windows whose frame the program wrote, in order (consecutive writes to one window counted once).
  std::vector<std::uint32_t> writtenWindows() const {
    std::vector<std::uint32_t> out;
    for (const auto& w : recorder.writes) {
      if (w.element.kind() != AXElement::Kind::window || (w.name != "AXPosition" && w.name != "AXSize")) continue;
      const auto n = static_cast<std::uint32_t>(w.element.id());
      if (out.empty() || out.back() != n) out.push_back(n);
    }
    return out;
  }
  // The attribute names written to one window, in order.
  std::vector<std::string> writesTo(std::uint32_t number) const {
    std::vector<std::string> out;
    for (const auto& w : recorder.writes)
      if (w.element.kind() == AXElement::Kind::window && w.element.id() == number) out.push_back(w.name);
    return out;
  }

  // Routes the coordinator's helper requests to `helper`.
  void installFakeHelper() {
    helper.desktop = &desktop;
    LinkedResizeEnvironment env = LinkedResizeEnvironment::live();
    env.windowFactsReader = [this](pid_t pid, std::uint32_t id) { return helper.facts(pid, id); };
    env.confirmedFrameWriter = [this](Rect frame, pid_t pid, std::string token, std::function<bool()> should) {
      return helper.write(frame, pid, std::move(token), std::move(should));
    };
    coordinator.environment = env;
  }

  Coordinator coordinator{LinkedResizeEnvironment::live(), [] { return true; }};
  FakeWindowHelper helper;
  WindowHistory history;
  int next_{1};
};

}  // namespace quillmere::testing
