/*
 * Each transition stores the new input first (hovered icon, pointer flag) and then picks the next
 * phase from the current one. The changes that hover, pointer and unpin start are only waits;
 * effects come from timerFired, applicationEnded and showNow. A phase that waits carries the time
 * its wait began, and deadline() and timerFired() add the same delay to it, so a timer set for the
 * deadline passes the check when it fires.
 */
#include "kit/dock/DockPreviewSession.h"

namespace quillmere {

using Kind = DockPreviewSession::Phase::Kind;
using Phase = DockPreviewSession::Phase;
using Effect = DockPreviewSession::Effect;

DockPreviewSession::Effects DockPreviewSession::hoverChanged(std::optional<std::int32_t> pid, double at) {
  // A repeated report of the same icon must not reach the switch below, where it would restart the
  // running wait.
  if (pid == hoveredPID) return {};
  hoveredPID = pid;
  if (isPinned) return {};
  // Leaving every icon keeps a panel the pointer is in; otherwise it starts to close.
  auto leave = [&](std::int32_t shown) { return isPointerInPanel ? Phase::visible(shown) : Phase::closing(shown, at); };
  switch (phase.kind) {
    case Kind::pending:
      // Another icon restarts the wait: with showDelay 0.2, pending since 10.0 and moved to a new
      // icon at 10.1, the panel is due at 10.3.
      phase = pid ? Phase::pending(*pid, at) : Phase::hidden();
      break;
    case Kind::visible:
      if (!pid) phase = leave(phase.pid);
      else if (*pid != phase.pid) phase = Phase::switching(phase.pid, *pid, at);
      break;
    case Kind::switching:
      if (!pid) phase = leave(phase.pid);
      else if (*pid == phase.pid) phase = Phase::visible(phase.pid);
      else phase = Phase::switching(phase.pid, *pid, at);
      break;
    case Kind::closing:
      if (!pid) break;
      phase = *pid == phase.pid ? Phase::visible(phase.pid) : Phase::switching(phase.pid, *pid, at);
      break;
    case Kind::hidden:
      if (pid) phase = Phase::pending(*pid, at);
      break;
  }
  return {};
}

DockPreviewSession::Effects DockPreviewSession::pointerInPanelChanged(bool inside, double at) {
  if (inside == isPointerInPanel) return {};
  isPointerInPanel = inside;
  if (isPinned) return {};
  switch (phase.kind) {
    case Kind::visible:
      // The panel stays while its own icon is hovered, even though the pointer has left it.
      if (!inside && hoveredPID != phase.pid) phase = Phase::closing(phase.pid, at);
      break;
    case Kind::switching:
    case Kind::closing:
      // Entering the panel cancels a running switch or close, and the shown application stays.
      if (inside) phase = Phase::visible(phase.pid);
      break;
    case Kind::pending:
    case Kind::hidden:
      break;
  }
  return {};
}

DockPreviewSession::Effects DockPreviewSession::applicationEnded(std::int32_t pid) {
  if (hoveredPID == pid) hoveredPID.reset();
  // Only the application waiting to be shown has ended; the panel still belongs to phase.pid, so
  // the switch is dropped without an effect.
  if (phase.kind == Kind::switching && phase.to == pid) {
    phase = Phase::visible(phase.pid);
    return {};
  }
  if (phase.kind == Kind::hidden || phase.pid != pid) return {};
  const bool wasShown = phase.kind != Kind::pending;
  phase = Phase::hidden();
  isPointerInPanel = false;
  isPinned = false;
  if (!wasShown) return {};
  return {Effect::hide(false)};
}

DockPreviewSession::Effects DockPreviewSession::timerFired(double at) {
  switch (phase.kind) {
    case Kind::pending:
      // A timer that fires early changes nothing; one that fires exactly at the deadline counts as
      // due.
      if (at < phase.since + showDelay) return {};
      phase = Phase::visible(phase.pid);
      return {Effect::show(phase.pid)};
    case Kind::switching:
      if (at < phase.since + switchDelay) return {};
      phase = Phase::visible(phase.to);
      return {Effect::show(phase.pid)};
    case Kind::closing:
      if (at < phase.since + closeDelay) return {};
      phase = Phase::hidden();
      isPointerInPanel = false;
      isPinned = false;
      return {Effect::hide(true)};
    case Kind::visible:
    case Kind::hidden:
      return {};
  }
  return {};
}

DockPreviewSession::Effects DockPreviewSession::unpin(double at) {
  if (!isPinned) return {};
  isPinned = false;
  if (phase.kind != Kind::visible) return {};
  if (hoveredPID && *hoveredPID != phase.pid) phase = Phase::switching(phase.pid, *hoveredPID, at);
  else if (!hoveredPID && !isPointerInPanel) phase = Phase::closing(phase.pid, at);
  return {};
}

DockPreviewSession::Effects DockPreviewSession::showNow(std::int32_t pid) {
  // While switching, phase.pid is still the shown application, so its panel needs no second show
  // effect.
  const bool alreadyShown = (phase.kind == Kind::visible || phase.kind == Kind::switching || phase.kind == Kind::closing) &&
                            phase.pid == pid;
  hoveredPID = pid;
  phase = Phase::visible(pid);
  if (alreadyShown) return {};
  return {Effect::show(pid)};
}

std::optional<double> DockPreviewSession::deadline() const {
  switch (phase.kind) {
    case Kind::pending: return phase.since + showDelay;
    case Kind::switching: return phase.since + switchDelay;
    case Kind::closing: return phase.since + closeDelay;
    case Kind::visible:
    case Kind::hidden: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace quillmere
