#include "kit/overlays/RuntimeToastFeedback.h"

#include "core/backends/SystemEventsWindowBridge.h"
#include "kit/execution/WorkspaceActionApplier.h"
#include "kit/overlays/OverlayServices.h"
#include "kit/overlays/RuntimeToastPresenter.h"
#include "platform/Platform.h"
#include "platform/foundation/Bundle.h"

namespace quillmere {

namespace {

std::string applicationName() {
  if (platform::Platform::installed() && platform::Platform::current().bundle) {
    std::string name = platform::Platform::current().bundle->displayName();
    if (!name.empty()) return name;
  }
  return "Quillmere";
}

}  // namespace

std::string RuntimeToastFeedback::refusalMessage(WorkspaceApplyRefusal refusal) {
  switch (refusal) {
    case WorkspaceApplyRefusal::disabled:
      return localizedFormat("workspace.url.disabled", "%@ is off; turn it on in General",
                             "Refusal: a workspace command while the app is turned off; the first argument is the app name",
                             {platform::LocalizedArgument(applicationName())});
    case WorkspaceApplyRefusal::noAccessibility:
      return localizedFormat("workspace.url.noAccessibility", "%@ needs Accessibility access to move windows",
                             "Refusal: a workspace command before Accessibility permission is granted; the first "
                             "argument is the app name",
                             {platform::LocalizedArgument(applicationName())});
    case WorkspaceApplyRefusal::busy:
      return localizedString("workspace.url.busy", "Another workspace is still being restored",
                             "Refusal: a workspace command while another apply is running");
    case WorkspaceApplyRefusal::notFound:
      return localizedString("workspace.refusal.notFound", "This workspace doesn\u2019t exist",
                             "Refusal: the workspace was deleted");
  }
  return {};
}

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
  WorkspaceActionApplier::refusalPresenter() = [](WorkspaceApplyRefusal refusal) {
    RuntimeToastPresenter::shared().present(RuntimeToastContent(RuntimeToastContent::Kind::failed, refusalMessage(refusal)),
                                            OverlayPlatform::mainScreen());
  };
}

void RuntimeToastFeedback::uninstall() {
  WorkspaceActionApplier::refusalPresenter() = nullptr;
  SystemEventsWindowBridge::restoreDefaultHooks();
}

}  // namespace quillmere
