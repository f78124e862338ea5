/*
 * Points the engines' callbacks at the shared toast presenter, so that core code can report a
 * problem without depending on the toast window. The callbacks capture nothing: the presenter and
 * the main screen are looked up when a report arrives, not at installation.
 */
#include "kit/overlays/RuntimeToastFeedback.h"

#include "core/backends/SystemEventsWindowBridge.h"
#include "kit/execution/WorkspaceActionApplier.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/overlays/RuntimeToastPresenter.h"

namespace quillmere {

void RuntimeToastFeedback::install() {
  auto& hooks = SystemEventsWindowBridge::hooks();
  hooks.onScriptMissing = [] {
    RuntimeToastPresenter::shared().present(RuntimeToastContent::windowControlScriptNotInstalled(),
                                            OverlayPlatform::mainScreen());
  };
  hooks.onScriptOutdated = [] {
    RuntimeToastPresenter::shared().present(RuntimeToastContent::windowControlScriptOutOfDate(),
                                            OverlayPlatform::mainScreen());
  };
  // The refusal brings its own localized text, which becomes the toast's only message, unlike the
  // two script hooks with their fixed contents.
  WorkspaceActionApplier::refusalPresenter() = [](WorkspaceApplyRefusal refusal) {
    RuntimeToastPresenter::shared().present(RuntimeToastContent(RuntimeToastContent::Kind::failed, refusal.localizedMessage()),
                                            OverlayPlatform::mainScreen());
  };
}

void RuntimeToastFeedback::uninstall() {
  WorkspaceActionApplier::refusalPresenter() = nullptr;
  SystemEventsWindowBridge::restoreDefaultHooks();
}

}  // namespace quillmere
