// A simulated platform for the settings views: a virtual main loop, a notification centre and a standard
// user-defaults suite in a temporary folder, installed for the test and used by AppPreferences.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/backends/WindowControlBackend.h"
#include "core/services/AppPreferences.h"
#include "platform/Platform.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TemporaryDirectory.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runloop/VirtualMainLoop.h"
#include "tests/support/ViewHarness.h"

namespace quillmere::testing {

class SettingsViewsFixture : public ::testing::Test {
 protected:
  SettingsViewsFixture() {
    record.mainLoop = &loop;
    record.clock = &loop;
    record.notifications = &center;
    record.defaults = &defaults;
    AppPreferences::setDefaults(nullptr);
  }

  platform::UserDefaults& standard() { return defaults.standard(); }
  std::string stored() { return AppPreferences::selectedSettingsPrimaryTab(); }
  platform::ui::HarnessOptions options(double width = 700, double height = 640) {
    return platform::ui::HarnessOptions(platform::ui::Size{width, height});
  }

  platform::VirtualMainLoop loop;
  platform::TemporaryDirectory folder;
  platform::NotificationCenter center{&loop};
  platform::UserDefaultsSystem defaults{{folder.path() / "Preferences", &loop, &center, nullptr}};
  platform::Platform record;
  platform::ScopedPlatform installed{record};
  ScopedWindowControlBackend backend{WindowControlBackend::accessibility};
};

}  // namespace quillmere::testing
