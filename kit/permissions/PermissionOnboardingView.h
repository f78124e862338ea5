// PermissionOnboardingView: the content of both permission windows: the application icon and a heading;
// one row per listed capability (a badge on each granted one) or, once all are granted and the content
// asks for it, a row about the window-control helper script; a primary button that starts the guided flow
// for the first missing capability or installs the script; optionally a quit button; a close button in the
// top-leading corner. It follows the grant state and the coordinator's script state, reports its height,
// and is built afresh after each action. Main thread.
#pragma once

#include <functional>
#include <optional>

#include "kit/permissions/PermissionWindowContent.h"
#include "kit/ui/SidebarGlyph.h"
#include "platform/ui/View.h"

namespace quillmere {

class PermissionFlowController;
class PermissionGrantState;
namespace platform::ui {
class BodyContext;
}

struct PermissionOnboardingView {
  static constexpr double width = 340;

  PermissionFlowController* flowController{nullptr};
  PermissionWindowContent content;
  std::function<void()> onAuthorize;
  std::function<void()> onClose;
  std::function<void(double)> onContentHeightChange;
  PermissionGrantState* grants{nullptr};

  platform::ui::View body(platform::ui::BodyContext& ctx) const;
  friend bool operator==(const PermissionOnboardingView& a, const PermissionOnboardingView& b) {
    return a.flowController == b.flowController && a.content == b.content && a.grants == b.grants;
  }

  // The grant as the view shows it: from the observed list for a required capability, else asked now.
  bool isGranted(PermissionCapability capability) const;
  std::optional<PermissionCapability> firstMissingCapability() const;

  // The glyph art of the rows, parsed once for the life of the process.
  static const SidebarGlyphArt& accessibilityArt();
  static const SidebarGlyphArt& screenRecordingArt();
  static const SidebarGlyphArt& windowControlScriptArt();
  static platform::ui::Color tintBlue();
};

}  // namespace quillmere
