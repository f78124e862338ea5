// PermissionFlowPanelView: the content of the guide panel: an animated arrow, one sentence naming the
// application and the permission, a button that brings System Settings back while it is not in front, a
// back button that ends the flow, and the application drag card. It holds no state of its own: it renders
// the flow controller's observable state and calls its operations. Main thread.
#pragma once

#include <optional>
#include <string>

#include "core/services/ExecutionAvailability.h"
#include "platform/ui/View.h"

namespace quillmere {

class PermissionFlowController;
namespace platform::ui {
class BodyContext;
}

struct PermissionFlowPanelView {
  PermissionFlowController* controller{nullptr};

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const PermissionFlowPanelView&, const PermissionFlowPanelView&) = default;

  // The sentence before Markdown parsing: the program's name and the permission's name in the hint.
  static std::string instructionText(std::optional<PermissionCapability> capability);
  // The two drag-card handlers, acting on the controller and its panel.
  static void dragActiveChanged(PermissionFlowController& controller, bool active);
  static void requestAccess(PermissionFlowController& controller);
};

platform::ui::View makePermissionFlowPanelView(PermissionFlowController& controller);

}  // namespace quillmere
