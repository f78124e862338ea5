// The view windows' desktop with no main menu, the shared menus and an analytics recorder for a settings
// window controller that a test makes itself; the controller goes first when the fixture ends, and the
// main menu is taken away again.
#pragma once

#include <memory>

#include "kit/analytics/ProductAnalytics.h"
#include "kit/app/AppEditMenu.h"
#include "kit/app/SettingsWindowController.h"
#include "platform/ui/NativeMenu.h"
#include "tests/support/ViewWindowsFixture.h"

namespace quillmere::testing {

struct SettingsWindowFixture : ViewWindowsFixture {
  SettingsWindowFixture() { platform::ui::setMainMenu(nullptr); }
  ~SettingsWindowFixture() {
    controller.reset();
    loop.runUntilIdle();
    platform::ui::setMainMenu(nullptr);
  }
  SettingsWindowFixture(const SettingsWindowFixture&) = delete;
  SettingsWindowFixture& operator=(const SettingsWindowFixture&) = delete;

  // The installed platform's environment, reporting to `analytics` and holding `menus`.
  SettingsWindowController::Environment environment() {
    auto env = SettingsWindowController::Environment::live();
    env.analytics = [this] { return analytics.get(); };
    env.editMenu = [this] { return &menus; };
    return env;
  }

  AppEditMenu menus;
  std::unique_ptr<ProductAnalytics> analytics;
  std::unique_ptr<SettingsWindowController> controller;
};

}  // namespace quillmere::testing
