// QuillmereApp: the program's application type. Creating it makes the one AppDelegate and writes the
// process-wide settings of the application's start; its scene is the single menu-bar extra, whose label is
// the menu-bar icon and whose content is the status menu. No window is opened by the scene itself: the
// settings, workspace and onboarding windows belong to their controllers.
//
//   QuillmereApp app(dependencies, environment, menu);   // the delegate, the defaults write, the scene
//   host.launch(app.delegate());
//
// main() is the application main of the running program: it creates the type over the application object
// it is given, launches it and runs the main loop until the application has terminated. Main thread.
#pragma once

#include <functional>
#include <memory>

#include "kit/app/AppDelegate.h"
#include "kit/app/MenuBarIcon.h"
#include "kit/app/StatusBarMenuView.h"
#include "platform/ui/MenuBarExtra.h"

namespace quillmere {

class QuillmereApp {
 public:
  static constexpr const char* displayCycleAssertKey = "NSWindowAssertWhenDisplayCycleLimitReached";

  // The application object as the application main drives it.
  struct Application {
    platform::ApplicationHost* host{nullptr};
    // Delivers the launch to the delegate (will-finish, queued links, did-finish with the launch event).
    std::function<void(platform::ApplicationDelegate&)> launch;
    // Runs the main loop until `terminated()` holds.
    std::function<void(const std::function<bool()>& terminated)> run;
    // The delegate's environment and the composition root for this application.
    std::function<AppDependencyContainer()> dependencies;
    std::function<AppDelegate::Environment(platform::ApplicationHost&)> environment;
    // The status menu's inputs; none: the live ones (see liveMenuInputs()).
    std::function<StatusMenu::Inputs()> menuInputs;
  };

  // Builds the delegate over `dependencies` and `environment`, sets "NSWindowAssertWhenDisplayCycleLimitReached"
  // to false in the standard defaults (at every launch), then the scene.
  QuillmereApp(AppDependencyContainer dependencies, AppDelegate::Environment environment, StatusBarMenuView menu);
  QuillmereApp(const QuillmereApp&) = delete;
  QuillmereApp& operator=(const QuillmereApp&) = delete;

  AppDelegate& delegate() { return *delegate_; }
  const MenuBarIconLabel& label() const { return label_; }
  const StatusBarMenuView& statusMenu() const { return menu_; }
  platform::ui::MenuBarExtra& menuBarExtra() { return *extra_; }

  // The status menu's live inputs: the "enabled" default, the settings window and the application's terminate.
  static StatusMenu::Inputs liveMenuInputs();
  // The status menu over `inputs` and the shared grant state.
  static StatusBarMenuView statusMenu(std::function<StatusMenu::Inputs()> inputs);

  // Creates the type (delegate and scene), launches it and runs until the application terminated; 0.
  static int main(Application application);

 private:
  std::unique_ptr<AppDelegate> delegate_;
  MenuBarIconLabel label_;
  StatusBarMenuView menu_;
  std::unique_ptr<platform::ui::MenuBarExtra> extra_;
};

}  // namespace quillmere
