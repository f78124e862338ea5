// A started in-memory library bound to the test, under a simulated platform (its virtual loop, notification
// centre, user defaults and the simulated desktop's window server, which answers the screen-capture
// preflight), for the settings panes that read and write library settings; plus helpers that read the
// controls of a pane as assistive technology sees them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../library/store/StoreTestSupport.h"
#include "core/backends/WindowControlBackend.h"
#include "core/services/AppPreferences.h"
#include "kit/ui/LibraryWriteFeedback.h"
#include "platform/Platform.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/SimWindowServer.h"
#include "platform/ui/Accessibility.h"
#include "tests/support/ViewHarness.h"

namespace quillmere::testing_support {

class SettingsPanesFixture : public LibraryFixture {
 protected:
  SettingsPanesFixture() {
    record.mainLoop = &loop;
    record.clock = &loop;
    record.notifications = &notifications;
    record.defaults = &defaults;
    record.windowServer = &windowServer;
    AppPreferences::setDefaults(nullptr);
    LibraryWriteFeedback::shared().setMessage(std::nullopt);
  }
  ~SettingsPanesFixture() override { LibraryWriteFeedback::shared().setMessage(std::nullopt); }

  // The screen-capture grant as the program sees it from now on (as after a relaunch).
  void grantScreenRecording(bool granted) {
    desktop.setScreenCaptureGranted(granted);
    windowServer.programDidStart();
  }

  LibrarySnapshotStore& store() { return library().snapshotStore(); }
  platform::ui::HarnessOptions options(double width = 621, double height = 640) {
    return platform::ui::HarnessOptions(platform::ui::Size{width, height});
  }
  // Changes the stored behaviour row under the library, as another process or the sync would, without
  // publishing it.
  void storeUnderneath(const std::string& assignment) {
    write([&](DatabaseConnection& db) { db.execute("UPDATE behaviorRecord SET " + assignment); });
  }
  void refuseBehaviorWrites() {
    write([](DatabaseConnection& db) {
      db.execute("CREATE TRIGGER refuse BEFORE UPDATE ON behaviorRecord BEGIN SELECT RAISE(ABORT, 'refused'); END");
    });
  }

  // The labels of the elements of `role`, in tree order.
  static std::vector<std::string> labels(const platform::ui::AXElement& tree, const std::string& role) {
    std::vector<std::string> out;
    for (const auto* e : tree.all())
      if (e->role == role) out.push_back(e->label);
    return out;
  }
  // The value of the switch titled `label`, or "absent".
  static std::string switchValue(const platform::ui::AXElement& tree, const std::string& label) {
    const platform::ui::AXElement* e = control(tree, "AXCheckBox", label);
    return e ? e->value : "absent";
  }
  static const platform::ui::AXElement* control(const platform::ui::AXElement& tree, const std::string& role,
                                                const std::string& label) {
    for (const auto* e : tree.all())
      if (e->role == role && e->label == label) return e;
    return nullptr;
  }

  platform::TemporaryDirectory prefsFolder{"quillmere-settings-panes"};
  platform::UserDefaultsSystem defaults{{prefsFolder.path() / "Preferences", &loop, &notifications, nullptr}};
  sim::Desktop desktop{loop};
  sim::SimWindowServer windowServer{desktop};
  platform::Platform record;
  platform::ScopedPlatform installed{record};
  ScopedWindowControlBackend backend{WindowControlBackend::accessibility};
};

}  // namespace quillmere::testing_support
