/*
 * Assembles the running program and drives it from start to end. main() fills in live defaults for
 * the factories its caller left empty, constructs the object, launches its delegate and stays in
 * the run loop until the host has terminated. The constructor ties the delegate, icon label and
 * status menu together, with callbacks that read the enabled preference at each call.
 */
#include "kit/app/QuillmereApp.h"

#include "core/services/AppEnvironment.h"
#include "core/services/AppPreferences.h"
#include "kit/app/SettingsWindowController.h"
#include "kit/app/StatusMenuWorkspacesSection.h"
#include "kit/permissions/PermissionGrantState.h"
#include "kit/permissions/PermissionOnboardingWindow.h"
#include "kit/workspaces-ui/WorkspaceQuitConfirmation.h"
#include "kit/workspaces/WorkspaceSession.h"
#include "platform/Platform.h"
#include "platform/appkit/OwnApplication.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Node.h"
#include "platform/ui/PixelMemoryPool.h"

namespace quillmere {

// The menu-bar extra's callbacks hold `this`, so the object must stay at one address. extra_ is
// declared last and therefore destroyed first, before the label and menu its callbacks read.
QuillmereApp::QuillmereApp(AppDependencyContainer dependencies, AppDelegate::Environment environment,
                           StatusBarMenuView menu)
    : delegate_(std::make_unique<AppDelegate>(std::move(dependencies), std::move(environment))), menu_(std::move(menu)) {
  platform::ui::PixelMemoryPool::tuneAllocator();
  if (platform::Platform::installed() && platform::Platform::current().defaults)
    platform::Platform::current().defaults->standard().set(displayCycleAssertKey, platform::DefaultsValue(false));
  // A restore asks here before it quits the applications outside its workspace.
  WorkspaceSession::shared().quitConfirmationHandler = [](WorkspaceQuitConfirmationRequest request) {
    return confirmQuit(std::move(request));
  };
  label_.enabled = [] { return AppPreferences::isEnabled(); };
  // Taken from the member, since the `menu` parameter has been moved from by now. Label and menu
  // share one grant state.
  label_.grants = menu_.grants;
  // The label reads the switch and the grants at every draw, so the icon follows both at once.
  extra_ = std::make_unique<platform::ui::MenuBarExtra>(
      AppDisplayName::current(), std::function<platform::ui::View()>([this] { return label_.body(); }),
      [this] { return menu_.body(); });
}

StatusMenu::Inputs QuillmereApp::liveMenuInputs() {
  StatusMenu::Inputs in;
  in.isEnabled = [] { return AppPreferences::isEnabled(); };
  in.setEnabled = [](bool value) { AppPreferences::setEnabled(value); };
  in.showSettings = [] { SettingsWindowController::shared().show(); };
  in.quit = [] {
    if (platform::Platform::installed() && platform::Platform::current().ownApplication)
      platform::Platform::current().ownApplication->terminate();
  };
  // The name is read once, when the inputs are made; the enabled state and the workspaces section
  // are fetched when their functions are called.
  in.appName = AppDisplayName::current();
  in.workspacesSection = [] { return StatusMenuWorkspacesSection::items(StatusMenuWorkspacesSection::live()); };
  return in;
}

StatusBarMenuView QuillmereApp::statusMenu(std::function<StatusMenu::Inputs()> inputs) {
  StatusBarMenuView menu;
  menu.inputs = std::move(inputs);
  menu.grants = &PermissionGrantState::shared();
  menu.showPermissionOnboarding = [] { PermissionOnboardingWindow::shared().show(); };
  return menu;
}

int QuillmereApp::main(Application application) {
  // host, launch and run must be set, as they are used without a test; the two factories and
  // menuInputs may be empty.
  auto dependencies = application.dependencies ? application.dependencies() : AppDependencyContainer::live();
  auto environment = application.environment ? application.environment(*application.host)
                                             : AppDelegate::Environment::live(*application.host);
  auto inputs = application.menuInputs ? application.menuInputs : std::function<StatusMenu::Inputs()>(liveMenuInputs);
  // Copied here, as is the service list below, because both sources are moved into the app before
  // the line is printed.
  const auto printLine = environment.printLine;
  const std::string services = dependencies.serviceList();
  QuillmereApp app(std::move(dependencies), std::move(environment), statusMenu(std::move(inputs)));
  application.launch(app.delegate());
  // What the program was assembled with, after the launch line; quillmere-sim's `services` prints the same.
  if (printLine) printLine("[Quillmere] services: " + services);
  platform::ApplicationHost* host = application.host;
  // `app` lives in this stack frame, so the delegate given to launch() stays alive until the loop
  // returns.
  application.run([host] { return host->phase() == platform::ApplicationHost::Phase::terminated; });
  return 0;
}

}  // namespace quillmere
