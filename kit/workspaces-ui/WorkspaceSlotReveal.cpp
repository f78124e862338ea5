/*
 * Takes a pending reveal request from the router and turns it into one scroll posted to the main
 * loop. Both entry points meet in revealSlotIfPending, where takeFocus decides whether this call
 * gets the request.
 */
#include "kit/workspaces-ui/WorkspaceSlotReveal.h"

#include "core/services/Logger.h"
#include "kit/workspaces-ui/WorkspaceSettingsRouter.h"
#include "platform/Platform.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/Node.h"
#include "platform/ui/Transaction.h"

namespace quillmere {

namespace ui = platform::ui;

ui::Identity slotScrollIdentity(const UUID& slotID) { return ui::Identity("workspace.slot.anchor." + slotID.uppercaseText()); }

bool revealSlotIfPending(const UUID& slotID, WorkspaceSettingsRouter& router, const SlotRevealTarget& target) {
  Logger::debug([&] { return "Workspace slot row appeared: " + slotID.uppercaseText(); });
  // The focus is gone before the scroll runs, so a second appearance in between scrolls nothing.
  if (!router.takeFocus(slotID)) return false;
  // Without a main loop nothing scrolls, and the request is used up all the same.
  if (!platform::Platform::installed() || !platform::Platform::current().mainLoop) return false;
  // The id and target are captured by value, since the caller's references need not last until the
  // posted work runs.
  platform::Platform::current().mainLoop->post([slotID, target] {
    if (target.hostAlive.expired()) return;
    Logger::debug([&] { return "Workspace reveal scrollTo: " + slotID.uppercaseText(); });
    std::optional<ui::Animation> animation;
    if (!target.reduceMotion) animation = ui::Animation::easeOut(0.15);
    ui::withAnimation(animation, [&] { target.proxy.scrollTo(slotScrollIdentity(slotID), ui::UnitPoint::center()); });
  });
  return true;
}

bool revealFocusedSlot(WorkspaceSettingsRouter& router, const CatalogAction& workspace, const SlotRevealTarget& target) {
  const auto focused = router.focusedSlotID();
  if (!focused) return false;
  const WorkspaceContent* content = workspace.content.workspace();
  if (!content) return false;
  // When this workspace lacks the slot, takeFocus is not reached and the request stays pending in
  // the router.
  for (const auto& slot : content->slots)
    if (slot.id == *focused) return revealSlotIfPending(*focused, router, target);
  return false;
}

}  // namespace quillmere
