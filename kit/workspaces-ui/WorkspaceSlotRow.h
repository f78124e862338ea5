// WorkspaceSlotRow: one saved window of a workspace drawn as a card of the window list: the app's icon,
// its name and window title, the desktop it belongs to, the moved mark (whose popover offers to take the
// window's current position), the mark of the last restore's result, the remove and details buttons,
// and the open mark at the leading edge. It only draws and forwards: texts and flags come ready in its
// fields, every action is one of its closures. WorkspaceSlotIcon is the slot's app icon. Main thread.
//
//   WorkspaceSlotRow{slot, text, false, isMoved, isOpen, [=] { update(slot.id); }, [=] { remove(slot); },
//                    [=] { details(slot.id); }}
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "kit/vocabulary/WorkspaceContent.h"
#include "kit/workspaces-ui/WorkspacePresentation.h"
#include "platform/ui/View.h"

namespace quillmere {

namespace platform::ui {
class BodyContext;
}

// The app icon of a slot: the application's icon, else the "app.dashed" symbol in the secondary colour.
// Resizable; the caller gives the size.
struct WorkspaceSlotIcon {
  WorkspaceSlot slot;
  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

struct WorkspaceSlotRow {
  static constexpr double height = 48;
  static constexpr double cornerRadius = 14;
  static constexpr double iconSide = 22;
  // The icon of a slot whose window is known not to be open.
  static constexpr double closedIconOpacity = 0.4;

  WorkspaceSlot slot;
  WorkspaceSlotRowText text;
  bool isHighlighted{false};
  bool isMoved{false};
  std::optional<bool> isOpen;  // none: not determined
  std::function<void()> onUpdatePosition;
  std::function<void()> onRemove;  // none: no remove button
  std::function<void()> onDetails;

  // "workspace.slot." and the slot id in upper case, then the suffix (".remove", ".moved", ...).
  static std::string identifier(const UUID& slotID, const std::string& suffix = {});
  // The shown text: the app name, then " — " and the title when there is one.
  static std::string shownText(const WorkspaceSlotRowText& text);
  // The shown text, then " — " and "Open" or "Not open" once the open state is known.
  static std::string fullText(const WorkspaceSlotRowText& text, std::optional<bool> isOpen);
  // "This window isn't open" when known closed, else empty.
  static std::string cardHelp(std::optional<bool> isOpen);

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
};

}  // namespace quillmere
