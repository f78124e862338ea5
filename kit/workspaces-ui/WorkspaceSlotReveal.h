// The reveal of a slot in a workspace window: when the router was asked to reveal a slot (a runtime
// toast's open action), the first of the slot's card coming on screen and the router's focus moving to a
// slot that the window's workspace holds consumes the request and scrolls the detail form to the card,
// centred, eased over 0.15 s (a jump with reduced motion) on a later turn of the main loop. Main thread.
//
//   ScrollViewReader([=](const ScrollViewProxy& proxy) {
//     SlotRevealTarget target{proxy, ctx.host().aliveToken(), ctx.environment(env::reduceMotion)};
//     ... onSlotRowAppear = [=](UUID id) { revealSlotIfPending(id, router, target); }
//     ... .onChange(router.focusedSlotID(), [=] { revealFocusedSlot(router, workspace, target); })
//   })
#pragma once

#include <memory>
#include <optional>

#include "kit/actions/CatalogAction.h"
#include "kit/vocabulary/UUID.h"
#include "platform/ui/Views.h"

namespace quillmere {

class WorkspaceSettingsRouter;

// The scroll identity of a slot's card (the clear background the window list gives every card).
platform::ui::Identity slotScrollIdentity(const UUID& slotID);

struct SlotRevealTarget {
  platform::ui::ScrollViewProxy proxy;
  // The window's view host: a scroll that comes after the window went away does nothing.
  std::weak_ptr<bool> hostAlive;
  bool reduceMotion{false};
};

// The slot's card came on screen (or the focus moved to it): logs, consumes the router's focus when it is
// this slot (else nothing more), then scrolls on a later turn. Answers whether a scroll was scheduled.
bool revealSlotIfPending(const UUID& slotID, WorkspaceSettingsRouter& router, const SlotRevealTarget& target);
// The router's focus changed: reveals it when the workspace holds the focused slot.
bool revealFocusedSlot(WorkspaceSettingsRouter& router, const CatalogAction& workspace, const SlotRevealTarget& target);

}  // namespace quillmere
