// DockPreviewSession: when the Dock preview panel appears, moves to another application and disappears.
// A value with transition functions: each takes one event and the caller's time (seconds of its uptime
// clock), changes the session in place and answers the effects the caller must carry out. It reads no
// clock, starts no timer and touches no window; the preview service runs a deadline timer while the
// session waits (pending, switching, closing) and calls timerFired(at:) when it fires.
//
//   DockPreviewSession session;
//   session.hoverChanged(pid, now);                    // hidden -> pending(pid, now)
//   for (const auto& effect : session.timerFired(now + 0.25)) apply(effect);   // show(pid)
//
// While `isPinned` (a Dock gesture holds the panel) hover and pointer changes are recorded but move no
// phase; unpin(at:) then applies them, starting its wait at the unpin time.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmere {

struct DockPreviewSession {
  static constexpr double switchDelay = 0.2;  // hovering another icon while a panel shows
  static constexpr double closeDelay = 0.25;  // nothing that keeps the panel is hovered

  struct Phase {
    enum class Kind { pending, visible, switching, closing, hidden };
    Kind kind{Kind::hidden};
    std::int32_t pid{0};  // pending, visible and closing: the application; switching: the shown one
    std::int32_t to{0};   // switching: the application hovered now
    double since{0};      // pending, switching and closing: when the wait began

    static Phase pending(std::int32_t pid, double since) { return {Kind::pending, pid, 0, since}; }
    static Phase visible(std::int32_t pid) { return {Kind::visible, pid, 0, 0}; }
    static Phase switching(std::int32_t shown, std::int32_t to, double since) { return {Kind::switching, shown, to, since}; }
    static Phase closing(std::int32_t pid, double since) { return {Kind::closing, pid, 0, since}; }
    static Phase hidden() { return {}; }
    friend bool operator==(const Phase&, const Phase&) = default;
  };

  struct Effect {
    enum class Kind { show, hide };
    Kind kind{Kind::show};
    std::int32_t pid{0};  // show
    bool fades{false};    // hide

    static Effect show(std::int32_t pid) { return {Kind::show, pid, false}; }
    static Effect hide(bool fades) { return {Kind::hide, 0, fades}; }
    friend bool operator==(const Effect&, const Effect&) = default;
  };
  using Effects = std::vector<Effect>;

  double showDelay{0.2};
  Phase phase{};
  std::optional<std::int32_t> hoveredPID;
  bool isPointerInPanel{false};
  bool isPinned{false};

  // The hovered Dock icon changed (none: no icon). Answers no effects.
  Effects hoverChanged(std::optional<std::int32_t> pid, double at);
  // The pointer entered (true) or left the panel. Answers no effects.
  Effects pointerInPanelChanged(bool inside, double at);
  // An application ended: hides at once (without fading) when its panel shows.
  Effects applicationEnded(std::int32_t pid);
  // The deadline timer fired: shows, switches or hides when the current wait has passed.
  Effects timerFired(double at);
  // The Dock gesture that pinned the panel ended. Answers no effects.
  Effects unpin(double at);
  // Shows this application's panel at once (a Dock gesture began on its icon).
  Effects showNow(std::int32_t pid);

  // When the current wait ends on the caller's clock; none unless pending, switching or closing.
  std::optional<double> deadline() const;

  friend bool operator==(const DockPreviewSession&, const DockPreviewSession&) = default;
};

}  // namespace quillmere
